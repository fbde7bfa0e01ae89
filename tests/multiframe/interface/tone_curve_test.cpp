// What gain and gamma do to a pixel: flat grey frames through a whole request, the output's level and
// the level of every frame handed back, against values worked out from the curve.
//
// The curve of a request with gain g and gamma c (percent) is sampled at the levels 8i, i = 0 .. 32:
// t[i] = 255 (g / 100) (8i / 255)^(c / 100), truncated and limited to 0 .. 255, with the kit's own power
// function, which falls just short of some whole numbers (at gain 150, t[8] = 95 and t[11] = 131; at
// gain 120, t[15] = 143). A grey level x becomes T(x) = (t[x / 8] (8 - x % 8) + t[x / 8 + 1] (x % 8) + 4)
// / 8 in R, G and B alike, and back in YUV the luma is (rd(16T, 4898) + rd(16T, 9617) + rd(16T, 1867) + 4)
// / 8 with rd(a, k) = (a k + 16384) / 32768, which gives T again for every T; the chroma stays 128. For
// gain 150 on 60: T(60) = (84 4 + 95 4 + 4) / 8 = 90 at intake, T(90) = (131 6 + 144 2 + 4) / 8 = 134
// in the merge. For gamma 50 on 64: t[8] = 127, then T(127) = (174 + 180 7 + 4) / 8 = 179.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "praxon/QuorviTrivane.h"
#include "praxon/quorvi_image_stabilizer4.h"

namespace {

constexpr int32_t kW = 480, kH = 320;  // frames this small are merged without registration
constexpr int32_t kFrames = 3;
constexpr size_t kLuma = static_cast<size_t>(kW) * kH;

struct Row {
  int32_t gain, gamma;  // percent; a gamma below 0 is never set
  int level;            // of the flat frames
  int once, twice;      // after the curve at intake, and once more in the merge
  bool host;            // through the host class as well
};

const Row kRows[] = {
    {200, 100, 50, 100, 200, false},   // gain g scales by about (g / 100)^2
    {150, -1, 60, 90, 134, false},     // a gamma never set counts as 100
    {50, 100, 100, 50, 25, false},     // darker
    {100, 200, 64, 16, 1, true},       // (64 / 255)^4 of 255
    {120, 100, 100, 120, 143, true},   // t[15] = 143, not 144
    {100, 50, 64, 127, 179, false},    // a gamma below 100 brightens
    {300, 100, 200, 255, 255, false},  // limited to 255
    {0, 200, 64, 64, 64, true},        // a gain of 0: no curve
    {100, 100, 64, 64, 64, false},     // both 100: no curve
};

std::vector<uint8_t> flat(int level) {
  std::vector<uint8_t> f(kLuma * 3 / 2, 128);
  std::fill(f.begin(), f.begin() + kLuma, static_cast<uint8_t>(level));
  return f;
}

// Every luma byte at `level` and every chroma byte at 128.
::testing::AssertionResult greyAt(const std::vector<uint8_t>& f, int level) {
  for (size_t i = 0; i < f.size(); ++i) {
    const int want = i < kLuma ? level : 128;
    if (f[i] != want)
      return ::testing::AssertionFailure() << "byte " << i << " is " << int{f[i]} << ", not " << want;
  }
  return ::testing::AssertionSuccess();
}

// Two of three frames merged: the merged frames carry the curve twice, the third once.
TEST(ToneCurve, FlatFramesThroughTheInterface) {
  std::vector<uint8_t> buffer(quorvi_ImageStabilizer4_getBufferSize(kW, kH, kFrames, "YVU420_SEMIPLANAR"));
  for (const Row& r : kRows) {
    SCOPED_TRACE(testing::Message() << "gain " << r.gain << ", gamma " << r.gamma << ", level " << r.level);
    quorvi_ImageStabilizer4 cell = nullptr;
    ASSERT_EQ(quorvi_ImageStabilizer4_initialize(&cell, buffer.data(), static_cast<int32_t>(buffer.size())),
              0u);
    ASSERT_EQ(quorvi_ImageStabilizer4_setNumberOfMergeImages(&cell, 2), 0u);
    ASSERT_EQ(quorvi_ImageStabilizer4_setGain(&cell, r.gain), 0u);
    if (r.gamma >= 0) {
      ASSERT_EQ(quorvi_ImageStabilizer4_setGamma(&cell, r.gamma), 0u);
    }
    std::vector<uint8_t> out(kLuma * 3 / 2, 0);
    std::vector<std::vector<uint8_t>> frames(kFrames, flat(r.level));
    auto describe = [](std::vector<uint8_t>& f) {
      return quorvi_ImageDataEx{kW, kH, {f.data(), f.data() + kLuma, nullptr}, {kW, kW, 0}};
    };
    quorvi_ImageDataEx o = describe(out);
    ASSERT_EQ(quorvi_ImageStabilizer4_startEx(&cell, &o, kFrames, 2, 0), 0u);
    for (auto& f : frames) {
      quorvi_ImageDataEx in = describe(f);
      ASSERT_EQ(quorvi_ImageStabilizer4_addImageEx(&cell, &in), 0u);
      EXPECT_TRUE(greyAt(f, r.once)) << "after addImage";
    }
    ASSERT_EQ(quorvi_ImageStabilizer4_getResult(&cell), 0u);
    EXPECT_TRUE(greyAt(out, r.twice)) << "output";
    int32_t mergedFrames = 0;
    for (int32_t i = 0; i < kFrames; ++i) {
      int32_t merged = -1;
      uint32_t bits = 0;
      ASSERT_EQ(quorvi_ImageStabilizer4_getFrameStatus(&cell, i, &merged, &bits), 0u);
      mergedFrames += merged;
      EXPECT_TRUE(greyAt(frames[static_cast<size_t>(i)], merged ? r.twice : r.once)) << "frame " << i;
    }
    EXPECT_EQ(mergedFrames, 2);
    EXPECT_EQ(quorvi_ImageStabilizer4_finalize(&cell), 0u);
  }
}

// The host-facing class merges every frame, so every frame it hands back carries the curve twice.
TEST(ToneCurve, FlatFramesThroughTheHostClass) {
  using android::QuorviTrivane;
  std::vector<unsigned> released;
  auto release = [](void* host, void*, unsigned id) {
    static_cast<std::vector<unsigned>*>(host)->push_back(id);
  };
  for (const Row& r : kRows) {
    if (!r.host) continue;
    SCOPED_TRACE(testing::Message() << "gain " << r.gain << ", gamma " << r.gamma << ", level " << r.level);
    released.clear();
    QuorviTrivane t(&released, nullptr, nullptr, release);
    QuorviTrivane::quorvi_input_t request{};
    request.numImages = kFrames;
    request.width = kW;
    request.height = kH;
    request.blurCorrectLevel = request.lumaNoiseReductionLevel = request.chromaNoiseReductionLevel = -1;
    request.saturation = request.unsharpMaskWeight = -1;
    request.unsharpMaskEnable = request.autoScalingEnable = 1;
    request.gain = r.gain;
    request.gamma = r.gamma;
    ASSERT_EQ(t.init(request), 0);
    std::vector<std::vector<uint8_t>> bytes(kFrames, flat(r.level));
    std::vector<uint8_t> outBytes(kLuma * 3 / 2, 0);
    android::Vector<QuorviTrivane::ZSLBuffers_t> frames;
    for (unsigned i = 0; i < kFrames; ++i)
      frames.add({i + 1, kW, kH, kW, bytes[i].data(), bytes[i].data() + kLuma});
    QuorviTrivane::ZSLBuffers_t out{9, kW, kH, kW, outBytes.data(), outBytes.data() + kLuma};
    QuorviTrivane::ZSLBuffers_t scratch{};
    ASSERT_EQ(t.processImages(frames, scratch, out), 0);
    EXPECT_EQ(released, (std::vector<unsigned>{1, 2, 3}));
    EXPECT_TRUE(greyAt(outBytes, r.twice)) << "output";
    for (int32_t i = 0; i < kFrames; ++i)
      EXPECT_TRUE(greyAt(bytes[static_cast<size_t>(i)], r.twice)) << "frame " << i;
  }
}

}  // namespace
