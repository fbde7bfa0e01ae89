// Hostile requests to the beautification and face-detection fronts over the device libraries'
// stand-ins: faces out of range, outside or across the frame, levels and modes out of range, missing
// planes, tiny and odd frames, calls before init. Every call ends in a documented code and no byte
// outside the frames' pixels changes.

#include <gtest/gtest.h>

#include <algorithm>

#include "hostile/hostile.h"
#include "praxon/FaceDetectOffline2.h"
#include "praxon/TellanLustra.h"

namespace praxon::test {
namespace {

using android::TellanLustra;

TEST(HostileFronts, BeautificationRequestsEndInACode) {
  Picks p(testSeed() + 6);
  const int rounds = testRounds(100);
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round << " seed " << testSeed());
    TellanLustra lustra(p.between(0, 2), nullptr, nullptr);
    // Nine sizes in ten are even and small, 2 to 80 by 2 to 60; the rest come from hostileSize,
    // odd, broken and huge ones among them.
    const int32_t w = p.chance(10) ? hostileSize(p, 64) : p.between(1, 40) * 2;
    const int32_t h = p.chance(10) ? hostileSize(p, 48) : p.between(1, 30) * 2;
    GuardedFrame in(w, h, hostilePitch(p, w));
    // Skips frames that look valid but are too big to map, such as a width of INT32_MAX with 48
    // rows: their planes hold one byte, and the front has no way to know. The skip must stay ahead
    // of CaptureStderr, or the capture would be left open for the next round.
    if (!in.fair()) continue;
    testing::internal::CaptureStderr();
    const bool ready = p.chance(90) && lustra.init() == 1;
    in.fill(anyFill(p), p);
    GuardedFrame other(w, h, w);
    TellanLustra::ZSLBuffers_t src{in.width, in.height, in.pitch, in.luma->data(), in.chroma->data()};
    // Done before dst is chosen, so a request in place lacks the same plane on both sides.
    if (p.chance(5)) (p.chance(50) ? src.luma : src.chroma) = nullptr;
    TellanLustra::ZSLBuffers_t dst =
        p.chance(50) ? src : TellanLustra::ZSLBuffers_t{w, h, w, other.luma->data(), other.chroma->data()};

    // Faces around a frame of at most 4096 pixels a side.
    const int32_t fw = std::clamp(w, 1, 4096), fh = std::clamp(h, 1, 4096);
    if (p.chance(50)) {
      TellanLustra::faceData_t faces{};
      // The count may disagree with the arrays, but the loop below fills all kMaxFaces entries
      // whatever it is.
      faces.faceCount = p.chance(10) ? p.oneOf({-1, 33, INT32_MAX}) : p.between(0, 6);
      for (int i = 0; i < TellanLustra::kMaxFaces; ++i) {
        // The four values are drawn apart, so rectangles may be inverted or empty. fw is at most
        // 4096, which keeps 2 * fw from overflowing.
        faces.rect[i] = {p.between(-fw, 2 * fw), p.between(-fh, 2 * fh), p.between(-fw, 2 * fw),
                         p.between(-fh, 2 * fh)};
        faces.faceAngle[i] = p.between(-1, 14);
        faces.age[i] = p.oneOf({-100, -1, 0, 9, 35, 69, 70, 1000, INT32_MAX});
        faces.gender[i] = p.between(-1, 2);
      }
      lustra.setFaceData(&faces, p.chance(30), p.oneOf({0.0, 0.5, 2.0, -1.0, 1e12}),
                         p.oneOf({1.0, 3.0, -2.0}));
    } else {
      VQ_cam_face_detection_data_t faces{};
      faces.faceCount = static_cast<uint8_t>(p.oneOf({0, 1, 5, 6, 255}));
      for (auto& f : faces.faces) {
        f.x = p.between(-fw, 2 * fw);
        f.y = p.between(-fh, 2 * fh);
        f.width = p.between(-10, 2 * fw);
        f.height = p.between(-10, 2 * fh);
        f.attributes[0] = p.byte();
        f.attributes[6] = p.byte();
      }
      lustra.setFaceData(&faces, p.chance(30), 1.5, 0.5);
    }
    // The count goes up to 1000 while only 5 ages and genders are filled in.
    VQ_age_gender_t ag{p.oneOf({-1, 0, 3, 5, 6, 1000}), {}, {}};
    for (int i = 0; i < 5; ++i) ag.age[i] = p.between(-5, 200), ag.gender[i] = p.between(-1, 2);
    if (p.chance(50)) lustra.setAgeGender(&ag);
    const VQ_beauty_params_t mode{p.between(-1, 3), p.between(-1, 9), 0};
    lustra.setBeautyModeParam(&mode);
    const int status = lustra.processImages(src, dst);
    // The records are asked for after failed requests too. Their contents are not checked, only
    // that the calls return.
    android::Vector<VqStatsData::VqGenericDataPair_t> records;
    lustra.genExifPairs(records);
    lustra.genFaceExifPairs(records);
    lustra.genEffectExifPairs(records);
    testing::internal::GetCapturedStderr();
    // Without an interface the front answers 5; otherwise its codes 0, 1, 2 or whatever the library
    // answers, which the front hands on.
    if (!ready) {
      EXPECT_EQ(status, 5);
    }
    EXPECT_TRUE(in.intact());
    EXPECT_TRUE(other.intact());
  }
}

TEST(HostileFronts, FaceDetectionRequestsEndInACode) {
  Picks p(testSeed() + 7);
  const int rounds = testRounds(100);
  // One detector serves all rounds, so each request also meets whatever the earlier ones left in
  // it.
  android::FaceDetectOffline2 fd;
  ASSERT_EQ(fd.init(), 0);
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round << " seed " << testSeed());
    // Held by pointer, so the planes stay put as the vector grows, and declared outside the loop,
    // so they outlive processImages.
    std::vector<std::unique_ptr<GuardedPlane>> planes;
    android::Vector<android::FaceDetectOffline2::iBuffers_t> frames;
    for (int k = p.between(0, 4); k > 0; --k) {
      const int32_t w = p.chance(10) ? p.oneOf({-1, 0}) : p.between(1, 90);
      const int32_t h = p.chance(10) ? p.oneOf({-1, 0}) : p.between(1, 70);
      // A broken size still gets a plane of at least one pixel, while the request below carries
      // the -1 or 0 itself.
      planes.push_back(std::make_unique<GuardedPlane>(std::max(w, 1), std::max(h, 1), std::max(w, 1)));
      planes.back()->fill(anyFill(p), p);
      frames.add({static_cast<uint32_t>(k), p.chance(5) ? nullptr : planes.back()->data(), 0, w, h, 0});
    }
    android::Vector<android::FaceDetectOffline2::oFaceInfo_t> out;
    android::FaceDetectOffline2::iParams_t params{p.word(), p.between(-1, 2000), p.between(-1, 2000)};
    const int status = fd.processImages(frames, out, params);
    EXPECT_TRUE(status == 0 || status == 1) << status;
    EXPECT_LE(out.size(), frames.size());
    // Success means one answer for each frame, so an empty request that succeeds gives an empty
    // list.
    if (status == 0) {
      EXPECT_EQ(out.size(), frames.size());
    }
    for (const auto& plane : planes) EXPECT_TRUE(plane->paddingIntact());
  }
}

}  // namespace
}  // namespace praxon::test
