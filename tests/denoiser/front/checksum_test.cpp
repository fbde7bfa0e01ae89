// Digests of whole frames denoised by QuorviSpatialNR, recorded once: a faster kernel or a different
// split of the work across threads must give exactly these bytes, on every build.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <vector>

#include "praxon/QuorviSpatialNR.h"

namespace praxon::test {
namespace {

using android::QuorviSpatialNR;

// FNV-1a over the bytes.
uint64_t digest(const std::vector<uint8_t>& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

// A gradient under a texture from a linear congruential sequence: the same bytes on every build.
std::vector<uint8_t> scene(int width, int height) {
  std::vector<uint8_t> v(static_cast<size_t>(width) * height * 3 / 2);
  uint32_t s = 2024;
  for (size_t i = 0; i < v.size(); ++i) {
    s = s * 1103515245u + 12345u;
    const size_t x = i % static_cast<size_t>(width), y = i / static_cast<size_t>(width);
    v[i] = static_cast<uint8_t>(30 + x * 97 / static_cast<size_t>(width) + y % 90 + (s >> 26));
  }
  return v;
}

struct Case {
  int width, height;
  QuorviSpatialNR::quorvi_pass_t pass;
  uint64_t expected;
};

// Small sizes whose rows end in part groups of eight, a full-HD frame and a 12-megapixel
// one; the levels cover both luma filters, every chroma pass count, spike on and off.
constexpr Case kCases[] = {
    {102, 70, {1, 1, 0}, 0x7e92ad051d5110a7ull},    {102, 70, {4, 3, 1}, 0xd393258d01b3811bull},
    {226, 134, {2, 2, 1}, 0xe123c90ce0636377ull},   {226, 134, {3, 0, 1}, 0x1d627276ac52c182ull},
    {226, 134, {0, 3, 0}, 0x9fac93b016a4bb5aull},   {1000, 750, {2, 2, 1}, 0xcca81106d8ba4f46ull},
    {1000, 750, {4, 1, 0}, 0xab0782a6c215e639ull},  {1920, 1080, {2, 2, 1}, 0xfaace6ae6539462dull},
    {1920, 1080, {3, 3, 1}, 0xa9387b7deade466bull}, {4000, 3000, {2, 2, 1}, 0xc887954be76ee76dull},
};

TEST(SpatialDenoiserChecksums, WholeFramesGiveTheRecordedBytes) {
  for (const Case& c : kCases) {
    std::vector<uint8_t> f = scene(c.width, c.height);
    QuorviSpatialNR nr(nullptr, nullptr);
    QuorviSpatialNR::quorvi_input_t p{c.width, c.height, 0, 1, {c.pass}};
    ASSERT_EQ(nr.init(p), 0);
    QuorviSpatialNR::ZSLBuffer_t in{c.width, c.height, c.width, f.data(), f.data() + c.width * c.height},
        none{0, 0, 0, nullptr, nullptr};
    ASSERT_EQ(nr.processImage(in, none), 0);
    ASSERT_EQ(nr.deinit(), 0);
    EXPECT_EQ(digest(f), c.expected) << c.width << " x " << c.height << " levels " << c.pass.ylevel << " "
                                     << c.pass.clevel << " " << c.pass.spike << ": 0x" << std::hex
                                     << digest(f);
  }
}

}  // namespace
}  // namespace praxon::test
