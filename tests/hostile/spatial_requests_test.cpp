// Hostile requests to the spatial denoiser, through its programming interface and its host class:
// broken, odd and huge sizes, unknown formats, missing planes, levels out of range, frames of another
// size than the started one, calls out of order, flat, saturated and noise frames. Every call ends in
// a documented code, no byte outside a frame's pixels changes, and a flat frame stays flat.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "hostile/hostile.h"
#include "praxon/QuorviSpatialNR.h"
#include "praxon/quorvi_noise_reduction.h"

namespace praxon::test {
namespace {

bool documented(uint32_t code) {
  static const std::set<uint32_t> codes = {0u,          0x80000000u, 0x80000001u, 0x80000002u,
                                           0x80000004u, 0x80000010u, 0xC0000000u};
  return codes.count(code) != 0;
}

const char* const kFormats[] = {"YUV420_PLANAR", "YUV420_SEMIPLANAR", "YVU420_SEMIPLANAR"};

// A frame of one of the three formats with packed rows, each plane in a guarded mapping; one too big to
// map, or of no pixels, has planes of one byte (`real` false).
struct PackedFrame {
  int32_t width, height;
  bool planar;
  bool real;
  std::unique_ptr<GuardedPlane> plane[3];
  PackedFrame(int32_t w, int32_t h, bool isPlanar)
      : width(w),
        height(h),
        planar(isPlanar),
        real(w > 0 && h > 0 && int64_t{w} * h <= GuardedFrame::kMostBytes) {
    const bool sane = real;
    const int32_t cw = sane ? (planar ? w / 2 : w) : 1, ch = sane ? (h + 1) / 2 : 1;
    plane[0] = std::make_unique<GuardedPlane>(sane ? w : 1, sane ? h : 1, sane ? w : 1);
    for (int k = 1; k < (planar ? 3 : 2); ++k) plane[k] = std::make_unique<GuardedPlane>(cw, ch, cw);
  }
  void fill(Fill how, Picks& p) {
    plane[0]->fill(how, p);
    for (int k = 1; k < 3; ++k)
      if (plane[k]) plane[k]->fill(how == Fill::Ramp ? Fill::Flat : how, p);
  }
  quorvi_ImageData data() {
    quorvi_ImageData d{width, height, {nullptr, nullptr, nullptr}};
    for (int k = 0; k < 3; ++k) d.dat[k] = plane[k] ? plane[k]->data() : nullptr;
    return d;
  }
  bool intact() const {
    for (const auto& pl : plane)
      if (pl && !pl->paddingIntact()) return false;
    return true;
  }
  bool flatAt(int level, int tolerance) const {
    for (const auto& pl : plane)
      if (pl)
        for (const uint8_t v : pl->pixels())
          if (std::abs(v - level) > tolerance) return false;
    return true;
  }
};

uint32_t anySetter(void** cell, Picks& p) {
  const int32_t v = p.oneOf({-1, 0, 1, 2, 3, 4, 5, 100, 255, 256, 500, 1200, 1201, 25500, 25501, INT32_MIN});
  int32_t out = 0, a = 0, b = 0;
  switch (p.between(0, 9)) {
    case 0:
      return quorvi_NoiseReduction_setLumaNoiseReductionLevel(cell, v);
    case 1:
      return quorvi_NoiseReduction_setChromaNoiseReductionLevel(cell, v);
    case 2:
      return quorvi_NoiseReduction_setRemoveSpikeNoise(cell, v);
    case 3:
      return quorvi_NoiseReduction_setUnSharpMaskThreshold(cell, v);
    case 4:
      return quorvi_NoiseReduction_setUnSharpMaskWeight(cell, v);
    case 5:
      return quorvi_NoiseReduction_setGain(cell, v);
    case 6:
      return quorvi_NoiseReduction_setSaturationCorrection(cell, v);
    case 7:
      return quorvi_NoiseReduction_setGammaCorrection(cell, v, p.between(-1, 101), p.between(-1, 101));
    case 8:
      return quorvi_NoiseReduction_getGammaCorrection(cell, &out, &a, &b);
    default: {
      char text[8];
      return quorvi_NoiseReduction_getImageFormat(cell, text, p.between(1, 8));
    }
  }
}

TEST(HostileSpatial, InterfaceRequestsEndInACodeAndStayInsideTheirFrames) {
  Picks p(testSeed() + 2);
  const int rounds = testRounds(40);
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round << " seed " << testSeed());
    const int f = p.between(0, 2);
    const char* format = p.chance(90) ? kFormats[f] : p.oneOf<const char*>({"RGB888", "", "YVU420", nullptr});
    const int32_t w = p.chance(25) ? hostileSize(p, 70) : p.between(1, 90);
    const int32_t h = p.chance(25) ? hostileSize(p, 50) : p.between(1, 70);
    const int32_t size = quorvi_NoiseReduction_getBufferSize(w, h, format);
    EXPECT_GE(size, 0);
    std::vector<uint8_t> buffer(static_cast<size_t>(size > 0 ? size : p.between(1, 4096)));
    void* cell = nullptr;
    const uint32_t init =
        quorvi_NoiseReduction_initialize(&cell, buffer.data(), static_cast<int32_t>(buffer.size()));
    EXPECT_TRUE(documented(init)) << std::hex << init;
    if (init != 0) {
      EXPECT_EQ(cell, nullptr);
      continue;
    }
    PackedFrame early(8, 8, false);
    quorvi_ImageData earlyData = early.data();
    EXPECT_NE(quorvi_NoiseReduction_reduceNoise(&cell, &earlyData), 0u);
    EXPECT_NE(quorvi_NoiseReduction_setZoomRect(&cell, {0, 0, 1, 1}), 0u);
    const uint32_t formatSet = quorvi_NoiseReduction_setImageFormat(&cell, format);
    EXPECT_TRUE(documented(formatSet));
    for (int s = p.between(0, 5); s > 0; --s) EXPECT_TRUE(documented(anySetter(&cell, p)));

    const bool planar = f == 0;
    PackedFrame geometry(w, h, planar);
    quorvi_ImageData g = geometry.data();
    if (p.chance(5)) g.dat[0] = nullptr;
    const uint32_t started = quorvi_NoiseReduction_start(&cell, &g);
    EXPECT_TRUE(documented(started)) << std::hex << started;
    if (started == 0) {
      EXPECT_EQ(quorvi_NoiseReduction_start(&cell, &g), 0x80000002u);
    }
    if (p.chance(30)) {
      const int32_t zw = std::clamp(w, 1, 4096), zh = std::clamp(h, 1, 4096);
      const quorvi_NoiseReductionRect r{p.between(-5, zw + 5), p.between(-5, zh + 5), p.between(-5, zw + 5),
                                        p.between(-5, zh + 5)};
      EXPECT_TRUE(documented(quorvi_NoiseReduction_setZoomRect(&cell, r)));
    }
    std::vector<std::unique_ptr<PackedFrame>> frames;
    for (int k = p.between(0, 3); k > 0; --k) {
      const bool other = p.chance(15);
      frames.push_back(std::make_unique<PackedFrame>(other ? hostileSize(p, w) : w,
                                                     other ? hostileSize(p, h) : h, planar));
      PackedFrame& fr = *frames.back();
      // The interface cannot know the extent of a frame's planes: only a real one, or one of no
      // pixels, is handed to it.
      if (!fr.real && fr.width > 0 && fr.height > 0) continue;
      const Fill fill = anyFill(p);
      fr.fill(fill, p);
      quorvi_ImageData d = fr.data();
      if (p.chance(5)) d.dat[p.between(0, 2)] = nullptr;
      for (int s = p.between(0, 2); s > 0; --s) EXPECT_TRUE(documented(anySetter(&cell, p)));
      const uint32_t reduced = quorvi_NoiseReduction_reduceNoise(&cell, &d);
      EXPECT_TRUE(documented(reduced)) << std::hex << reduced;
      const uint32_t enhanced = quorvi_NoiseReduction_enhanceImage(&cell, &d);
      EXPECT_TRUE(documented(enhanced)) << std::hex << enhanced;
      const uint8_t level = fill == Fill::Black ? 0 : fill == Fill::Saturated ? 255 : 128;
      if (reduced == 0 && enhanced == 0 &&
          (fill == Fill::Flat || fill == Fill::Black || fill == Fill::Saturated)) {
        EXPECT_TRUE(fr.flatAt(level, 1)) << "a flat frame came back uneven";
      }
      EXPECT_TRUE(fr.intact());
    }
    EXPECT_EQ(quorvi_NoiseReduction_finalize(&cell), 0u);
    EXPECT_EQ(cell, nullptr);
    EXPECT_EQ(quorvi_NoiseReduction_finalize(&cell), 0x80000001u);
  }
}

// Every call with no handle, with a handle that holds no instance, and with no place for its answer,
// on a live instance: a bad argument or a wrong state each time, and nothing written.
TEST(HostileSpatial, EveryCallRefusesMissingHandlesAndPointers) {
  std::vector<uint8_t> buffer(static_cast<size_t>(quorvi_NoiseReduction_getBufferSize(64, 48, kFormats[2])));
  void* live = nullptr;
  ASSERT_EQ(quorvi_NoiseReduction_initialize(&live, buffer.data(), static_cast<int32_t>(buffer.size())), 0u);
  void* empty = nullptr;
  using Call = uint32_t (*)(void**);
  const Call anyHandle[] = {
      [](void** h) { return quorvi_NoiseReduction_finalize(h); },
      [](void** h) { return quorvi_NoiseReduction_setImageFormat(h, kFormats[0]); },
      [](void** h) { return quorvi_NoiseReduction_setGain(h, 100); },
      [](void** h) { return quorvi_NoiseReduction_setLumaNoiseReductionLevel(h, 1); },
      [](void** h) {
        return quorvi_NoiseReduction_setZoomRect(h, {0, 0, 1, 1});
      },
      [](void** h) { return quorvi_NoiseReduction_start(h, nullptr); },
      [](void** h) { return quorvi_NoiseReduction_reduceNoise(h, nullptr); },
      [](void** h) { return quorvi_NoiseReduction_enhanceImage(h, nullptr); },
  };
  const Call noAnswer[] = {
      [](void** h) { return quorvi_NoiseReduction_getImageFormat(h, nullptr, 8); },
      [](void** h) { return quorvi_NoiseReduction_getGain(h, nullptr); },
      [](void** h) { return quorvi_NoiseReduction_getSaturationCorrection(h, nullptr); },
      [](void** h) { return quorvi_NoiseReduction_getGammaCorrection(h, nullptr, nullptr, nullptr); },
      [](void** h) { return quorvi_NoiseReduction_getLumaNoiseReductionLevel(h, nullptr); },
      [](void** h) { return quorvi_NoiseReduction_getChromaNoiseReductionLevel(h, nullptr); },
      [](void** h) { return quorvi_NoiseReduction_getRemoveSpikeNoise(h, nullptr); },
      [](void** h) { return quorvi_NoiseReduction_getUnSharpMaskThreshold(h, nullptr); },
      [](void** h) { return quorvi_NoiseReduction_getUnSharpMaskWeight(h, nullptr); },
  };
  auto refused = [](uint32_t code) { return code == 0x80000001u || code == 0x80000002u; };
  for (const Call call : anyHandle) {
    EXPECT_TRUE(refused(call(nullptr)));
    EXPECT_TRUE(refused(call(&empty)));
    EXPECT_EQ(empty, nullptr);
  }
  for (const Call call : noAnswer) {
    EXPECT_TRUE(refused(call(nullptr)));
    EXPECT_TRUE(refused(call(&empty)));
    EXPECT_TRUE(refused(call(&live)));
  }
  EXPECT_EQ(quorvi_NoiseReduction_finalize(&live), 0u);
}

TEST(HostileSpatial, HostClassRequestsEndInACodeAndStayInsideTheirFrames) {
  using android::QuorviSpatialNR;
  Picks p(testSeed() + 3);
  const int rounds = testRounds(40);
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round << " seed " << testSeed());
    QuorviSpatialNR nr(nullptr, nullptr);
    const int32_t w = p.chance(20) ? hostileSize(p, 64) : p.between(1, 45) * 2;
    const int32_t h = p.chance(20) ? hostileSize(p, 48) : p.between(1, 35) * 2;
    QuorviSpatialNR::quorvi_input_t params{w, h, 0, p.chance(15) ? p.oneOf({-1, 0, 4}) : p.between(1, 3), {}};
    for (auto& pass : params.pass) pass = {p.between(-1, 6), p.between(-1, 5), p.between(-1, 2)};
    testing::internal::CaptureStderr();
    const int init = nr.init(params);
    EXPECT_TRUE(documented(static_cast<uint32_t>(init))) << std::hex << init;

    // A frame of another size than the request's is the host's to give; a broken one (no pixels, a
    // stride below the width) must be refused before it is read; one too big to map is not tried.
    const bool otherSize = p.chance(15);
    const int32_t fw = otherSize ? hostileSize(p, w) : w, fh = otherSize ? hostileSize(p, h) : h;
    const int32_t stride = hostilePitch(p, fw);
    if (fw > 0 && fh > 0 && stride >= fw && int64_t{stride} * fh > GuardedFrame::kMostBytes) {
      testing::internal::GetCapturedStderr();
      continue;
    }
    GuardedFrame in(fw, fh, stride);
    const Fill fill = anyFill(p);
    in.fill(fill, p);
    QuorviSpatialNR::ZSLBuffer_t inFrame{in.width, in.height, in.pitch, in.luma->data(), in.chroma->data()};
    if (p.chance(5)) (p.chance(50) ? inFrame.Y : inFrame.UV) = nullptr;
    GuardedFrame outBytes(fw, fh, fw);
    QuorviSpatialNR::ZSLBuffer_t out{0, 0, 0, nullptr, nullptr};
    switch (p.between(0, 3)) {
      case 0:
        out = {outBytes.width, outBytes.height, outBytes.pitch, outBytes.luma->data(),
               outBytes.chroma->data()};
        break;
      case 1:
        out = inFrame;
        break;
      case 2:
        out = {fw, fh, fw, nullptr, outBytes.chroma->data()};
        break;
      default:
        break;
    }
    const int status = nr.processImage(inFrame, out);
    EXPECT_TRUE(documented(static_cast<uint32_t>(status))) << std::hex << status;
    if (init == 0) {
      EXPECT_NE(nr.processImage(inFrame, out), 0) << "a second processImage without init";
    }
    const int deinit = nr.deinit();
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(documented(static_cast<uint32_t>(deinit)));
    const uint8_t level = fill == Fill::Black ? 0 : fill == Fill::Saturated ? 255 : 128;
    if (status == 0 && (fill == Fill::Flat || fill == Fill::Black || fill == Fill::Saturated) && fw == w &&
        fh == h) {
      for (GuardedPlane* plane : {in.luma.get(), in.chroma.get()})
        for (const uint8_t v : plane->pixels())
          ASSERT_LE(std::abs(v - level), 1) << "a flat frame came back uneven";
    }
    EXPECT_TRUE(in.intact());
    EXPECT_TRUE(outBytes.intact());
  }
}

// Frames whose rows are shorter than their width, or that have no pixels, are refused before a byte
// of them is read or written.
TEST(HostileSpatial, HostClassRefusesRowsShorterThanTheWidth) {
  using android::QuorviSpatialNR;
  Picks p(testSeed());
  struct Case {
    int32_t width, height, stride;
  } cases[] = {{64, 48, 63}, {64, 48, 0}, {64, 48, -64}, {0, 48, 0}, {64, -2, 64}};
  for (const Case& c : cases) {
    QuorviSpatialNR nr(nullptr, nullptr);
    QuorviSpatialNR::quorvi_input_t params{64, 48, 0, 1, {{2, 1, 0}}};
    ASSERT_EQ(nr.init(params), 0);
    GuardedPlane luma(1, 1, 1), chroma(1, 1, 1);
    QuorviSpatialNR::ZSLBuffer_t in{c.width, c.height, c.stride, luma.data(), chroma.data()};
    QuorviSpatialNR::ZSLBuffer_t out{0, 0, 0, nullptr, nullptr};
    testing::internal::CaptureStderr();
    EXPECT_EQ(nr.processImage(in, out), static_cast<int>(0x80000001u)) << c.width << " " << c.stride;
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(nr.deinit(), 0);
    EXPECT_TRUE(luma.paddingIntact() && chroma.paddingIntact());
  }
}

}  // namespace
}  // namespace praxon::test
