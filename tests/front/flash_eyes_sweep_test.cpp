// Random requests to the corrector: frames from 2 x 2 pixels, faces anywhere about the frame, eye
// points anywhere in the 32-bit range, any parameters. Each ends in a documented code, and nothing outside
// the frame is touched.

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

#include "drawn_eyes.h"
#include "support/guarded_buffer.h"
#include "support/seed.h"

namespace {

using android::ZanFlashEyes;

TEST(FlashEyesSweep, RandomRequestsEndInACodeAndStayInsideTheFrame) {
  std::mt19937 rng(praxon::test::testSeed());
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const int rounds = praxon::test::testRounds(200);
  for (int round = 0; round < rounds; ++round) {
    const int w = pick(1, 60) * 2, h = pick(1, 50) * 2;
    praxon::test::GuardedBuffer bytes(static_cast<size_t>(w) * h * 3 / 2);
    for (size_t i = 0; i < bytes.size(); ++i) bytes.data()[i] = static_cast<uint8_t>(rng());
    praxon::test::Scene eyes = praxon::test::skinScene(w, h);
    for (int k = 0; k < 2; ++k)
      praxon::test::drawEye(eyes, {pick(0, w), pick(0, h)}, praxon::test::Pupil::Red);
    // Noise, drawn eyes, flat grey or saturated white.
    if (round % 4 == 1) std::copy(eyes.bytes.begin(), eyes.bytes.end(), bytes.data());
    if (round % 4 >= 2) std::fill(bytes.data(), bytes.data() + bytes.size(), round % 4 == 2 ? 128 : 255);

    // Eye points near the frame, or anywhere in the 32-bit range: huge, negative, far apart.
    auto eye = [&](int extent) {
      switch (pick(0, 3)) {
        case 0:
          return pick(INT32_MIN, INT32_MAX);
        case 1:
          return pick(0, 1) ? pick(INT32_MAX - 100, INT32_MAX) : pick(INT32_MIN, INT32_MIN + 100);
        default:
          return pick(-40, extent + 40);
      }
    };
    std::vector<Vq_faceEyes_t> faceList(static_cast<size_t>(pick(0, 4)));
    for (Vq_faceEyes_t& f : faceList)
      f = {pick(-40, h + 40),
           pick(-40, w + 40),
           pick(-10, 150),
           pick(-10, 150),
           eye(w),
           eye(h),
           eye(w),
           eye(h)};
    flashEyeInputParams_t p = praxon::test::drawnEyeParams();
    p.roiRatio = static_cast<float>(pick(-5, 30)) / 10;
    p.maxRoiSide = pick(-5, 300);
    p.minRoiSide = pick(-5, 300);
    p.maxDetectThreshold = pick(-10, 300);
    p.minDetectThreshold = pick(-10, 300);
    p.maxLumaIntensity = pick(-10, 300);
    p.maxAngleError = pick(0, 180);
    p.whiteEyeCorrectiEnable = static_cast<uint8_t>(pick(0, 1));
    p.blueBrightCorrectionEnable = static_cast<uint8_t>(pick(0, 1));
    p.maxLumaHistIntensity = pick(0, 260);

    Vq_frameFaces_t faces{};
    faces.count = static_cast<int32_t>(faceList.size());
    faces.orientation = pick(0, 1) ? 90 : 0;
    faces.faces = faceList.data();
    ZanFlashEyes::ZSLBuffers_t frame{w, h, w, bytes.data(), bytes.data() + static_cast<size_t>(w) * h};
    testing::internal::CaptureStderr();
    // Now and then the steps out of order, or a frame without one of its planes.
    const bool early = pick(0, 9) == 0;
    const bool noPlane = pick(0, 19) == 0;
    if (noPlane) (pick(0, 1) ? frame.luma : frame.chroma) = nullptr;
    int convert, process, earlyProcess = 1;
    {
      ZanFlashEyes fe(p, &faces, &frame);
      if (early) {
        fe.convertColorsToSPu8();
        earlyProcess = fe.process();
      }
      convert = fe.roiSelectAndConvertTo444();
      process = fe.process();
      fe.convertColorsToSPu8();
    }
    testing::internal::GetCapturedStderr();
    SCOPED_TRACE(testing::Message() << "round " << round << ", " << w << " x " << h);
    EXPECT_TRUE(faceList.empty() ? earlyProcess == 1 || earlyProcess == 2 : earlyProcess == 1)
        << earlyProcess;
    if (noPlane) {
      EXPECT_TRUE(convert == 1 || (faceList.empty() && convert == 0)) << convert;
    } else {
      EXPECT_EQ(convert, 0);
    }
    EXPECT_TRUE(process >= 0 && process <= 2) << process;
    EXPECT_TRUE(bytes.frontIntact());
    EXPECT_TRUE(faces.outcomes.size() % 2 == 0 && faces.outcomes.size() <= 2 * faceList.size());
  }
}

}  // namespace
