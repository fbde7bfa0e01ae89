#include <fastcv/fastcv.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "support/seed.h"

namespace {

TEST(FastcvStandIn, AllocatesAlignedBlocksAndRefusesBadAlignments) {
  for (uint32_t align : {1u, 2u, 16u, 64u, 4096u}) {
    void* p = fcvMemAlloc(100, align);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u);
    fcvMemFree(p);
  }
  // An alignment of 3 is no power of two; like a size of 0, it yields null. Freeing null must do
  // nothing.
  EXPECT_EQ(fcvMemAlloc(100, 3), nullptr);
  EXPECT_EQ(fcvMemAlloc(0, 16), nullptr);
  fcvMemFree(nullptr);
}

struct Planes {
  int w, h, stride;
  std::vector<uint8_t> luma, chroma;
};

// The chroma plane has (h + 1) / 2 rows, so an odd height of 5 gets 3. The row padding is random
// too, which lets a comparison of whole planes notice writes into it.
Planes randomFrame(int w, int h, int stride, std::mt19937& rng) {
  Planes f{w, h, stride, std::vector<uint8_t>(static_cast<size_t>(stride) * h),
           std::vector<uint8_t>(static_cast<size_t>(stride) * ((h + 1) / 2))};
  for (auto& v : f.luma) v = static_cast<uint8_t>(rng());
  for (auto& v : f.chroma) v = static_cast<uint8_t>(rng());
  return f;
}

TEST(FastcvStandIn, ChromaGoesUpByRepetitionAndComesBackExactly) {
  std::mt19937 rng(praxon::test::testSeed());
  for (auto [w, h] : {std::pair{16, 8}, {7, 5}, {1, 1}, {34, 3}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    // The padding also makes room for the last pair of an odd width: at w = 7 the pixel x = 6 uses
    // bytes 6 and 7.
    const int stride = w + 5;
    Planes f = randomFrame(w, h, stride, rng);
    const Planes before = f;
    std::vector<uint8_t> v(w * h), u(w * h);
    // The luma plane is source and destination at once, hence the copy taken before.
    fcvColorYCbCr420PseudoPlanarToYCbCr444Planaru8(f.luma.data(), f.chroma.data(), w, h, stride, stride,
                                                   f.luma.data(), v.data(), u.data(), stride, w, w);
    EXPECT_EQ(f.luma, before.luma);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        ASSERT_EQ(v[y * w + x], before.chroma[(y / 2) * stride + x / 2 * 2]);
        ASSERT_EQ(u[y * w + x], before.chroma[(y / 2) * stride + x / 2 * 2 + 1]);
      }
    std::vector<uint8_t> luma(static_cast<size_t>(stride) * h), chroma(before.chroma.size(), 0);
    // The pixels of each block now hold the same chroma value, so their mean is that value and the
    // round trip is exact.
    fcvColorYCbCr444PlanarToYCbCr420PseudoPlanaru8(f.luma.data(), v.data(), u.data(), w, h, stride, w, w,
                                                   luma.data(), chroma.data(), stride, stride);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(luma[y * stride + x], before.luma[y * stride + x]);
    // Covers the partial blocks at odd edges: 7 x 5 compares 3 rows of 8 bytes.
    for (int y = 0; y < (h + 1) / 2; ++y)
      for (int x = 0; x < (w + 1) / 2 * 2; ++x)
        ASSERT_EQ(chroma[y * stride + x], before.chroma[y * stride + x]);
  }
}

// Rounding to nearest amounts to (sum + 2) / 4: 103 / 4 gives 25 for V, and 4 / 4 gives 1 for U.
TEST(FastcvStandIn, ChromaComesDownAsTheRoundedMeanOfEachFourPixels) {
  const uint8_t luma[4] = {1, 2, 3, 4};
  const uint8_t v[4] = {10, 20, 30, 41};  // sum 101: 25.25
  const uint8_t u[4] = {0, 0, 1, 1};      // sum 2: 0.5 rounds up
  uint8_t outLuma[4] = {}, outChroma[2] = {};
  fcvColorYCbCr444PlanarToYCbCr420PseudoPlanaru8(luma, v, u, 2, 2, 2, 2, 2, outLuma, outChroma, 2, 2);
  EXPECT_EQ(outChroma[0], 25);
  EXPECT_EQ(outChroma[1], 1);
  EXPECT_EQ(outLuma[3], 4);
}

// One fault per call: a luma stride of 4 below the width of 8, a null chroma plane, and a height
// of 0. The first two would write v and u, the third chroma.
TEST(FastcvStandIn, ConversionsWriteNothingWithBadArguments) {
  std::vector<uint8_t> luma(64, 7), chroma(32, 7), v(64, 9), u(64, 9);
  fcvColorYCbCr420PseudoPlanarToYCbCr444Planaru8(luma.data(), chroma.data(), 8, 8, 4, 8, luma.data(),
                                                 v.data(), u.data(), 8, 8, 8);
  fcvColorYCbCr420PseudoPlanarToYCbCr444Planaru8(luma.data(), nullptr, 8, 8, 8, 8, luma.data(), v.data(),
                                                 u.data(), 8, 8, 8);
  fcvColorYCbCr444PlanarToYCbCr420PseudoPlanaru8(luma.data(), v.data(), u.data(), 8, 0, 8, 8, 8, luma.data(),
                                                 chroma.data(), 8, 8);
  EXPECT_EQ(v, std::vector<uint8_t>(64, 9));
  EXPECT_EQ(chroma, std::vector<uint8_t>(32, 7));
}

std::vector<uint8_t> parse(const std::vector<const char*>& rows) {
  std::vector<uint8_t> out;
  for (const char* r : rows)
    for (const char* c = r; *c; ++c) out.push_back(*c == '#' ? 1 : 0);
  return out;
}

TEST(FastcvStandIn, FillFollowsDiagonalsOnlyWithConnectivityEight) {
  const std::vector<uint8_t> src = parse({
      "#.....",
      ".#..#.",
      "..#.#.",
      "......",
  });
  // From the seed (1, 1), eight neighbours reach (0, 0) and (2, 2), so the area is 3 in a 3 x 3
  // box; four neighbours reach nothing else.
  for (auto [connectivity, area, width, height] : {std::tuple{8, 3u, 3u, 3u}, {4, 1u, 1u, 1u}}) {
    std::vector<uint8_t> dst(src.size(), 0);
    fcvFillRegion region{};
    // The seed is x = 1, y = 1, and 9 is the value written to reached pixels.
    fcvFloodfillSimpleu8(src.data(), 6, 4, 6, dst.data(), 6, 1, 1, 9, &region,
                         static_cast<uint8_t>(connectivity), nullptr);
    EXPECT_EQ(region.area, area);
    EXPECT_EQ(region.width, width);
    EXPECT_EQ(region.height, height);
    EXPECT_EQ(dst[1 * 6 + 4], 0) << "a separate region is not reached";
    EXPECT_EQ(dst[1 * 6 + 1], 9);
  }
}

TEST(FastcvStandIn, FillsALongSerpentineWithoutRecursion) {
  // A one-pixel path that snakes through every other row of a 512 x 512 image.
  const int n = 512;
  std::vector<uint8_t> src(n * n, 0), dst(n * n, 0);
  uint32_t expected = 0;
  // Full rows alternate with rows holding a single link, at the right end after row 0, the left
  // after row 2, and so on. The rows touch nowhere else, so the fill must walk the whole path of
  // 256 x 512 + 256 = 131328 pixels, too deep for one call per pixel.
  for (int y = 0; y < n; y += 2) {
    for (int x = 0; x < n; ++x) src[y * n + x] = 1, ++expected;
    if (y + 1 < n) {
      src[(y + 1) * n + ((y / 2) % 2 ? 0 : n - 1)] = 1;
      ++expected;
    }
  }
  fcvFillRegion region{};
  fcvFloodfillSimpleu8(src.data(), n, n, n, dst.data(), n, 0, 0, 2, &region, 8, nullptr);
  EXPECT_EQ(region.area, expected);
  EXPECT_EQ(region.x, 0u);
  EXPECT_EQ(region.width, static_cast<uint32_t>(n));
  EXPECT_EQ(region.height, static_cast<uint32_t>(n));
}

TEST(FastcvStandIn, FillRefusesBadArguments) {
  std::vector<uint8_t> src(16, 1), dst(16, 0);
  // Starts as ones so that the zero area proves the refused call reset it.
  fcvFillRegion region{1, 1, 1, 1, 1};
  fcvFloodfillSimpleu8(src.data(), 4, 4, 4, dst.data(), 4, 4, 0, 2, &region, 8, nullptr);  // seed outside
  EXPECT_EQ(region.area, 0u);
  fcvFloodfillSimpleu8(src.data(), 4, 4, 4, dst.data(), 4, 0, 0, 2, &region, 6, nullptr);  // connectivity
  fcvFloodfillSimpleu8(src.data(), 4, 4, 3, dst.data(), 4, 0, 0, 2, &region, 8, nullptr);  // stride
  // Checked once for all three refused calls.
  EXPECT_EQ(dst, std::vector<uint8_t>(16, 0));
}

}  // namespace
