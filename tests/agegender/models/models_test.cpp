// The compiled-in models: they have their stated sizes and stored forms, they load, and they are
// trained values rather than a constant answer.

#include <gtest/gtest.h>

#include "agegender/cnn/network.h"
#include "agegender/managed_memory.h"
#include "agegender/models/models.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using praxon::test::ManagedMemory;

// Copying through memcpy lets the tests read at any byte offset without an aligned pointer. The
// value comes out in the host's byte order, and the caller must keep at + 4 within the array.
uint32_t word(const uint8_t* data, size_t at) {
  uint32_t v;
  std::memcpy(&v, data + at, 4);
  return v;
}

// One 60 x 60 colour crop, B, G, R: a flat grey one or a lit face-like pattern.
std::vector<uint8_t> crop(bool pattern) {
  std::vector<uint8_t> px(60 * 60 * 3, 128);
  if (!pattern) return px;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 60; ++x) {
      const bool eye = (y >= 12 && y < 18) && ((x >= 12 && x < 22) || (x >= 38 && x < 48));
      const bool mouth = y >= 42 && y < 46 && x >= 20 && x < 40;
      // Skin brightens from 150 at the left edge to 179 at x = 59. The darkest byte is 40 - 20 =
      // 20, in channel 2 of an eye or the mouth, so the subtraction below cannot wrap.
      const uint8_t v = eye || mouth ? 40 : uint8_t(150 + x / 2);
      for (int c = 0; c < 3; ++c) px[(y * 60 + x) * 3 + c] = uint8_t(v - 10 * c);
    }
  }
  return px;
}

TEST(CompiledInNetworks, LoadWithTheirSizesAndAnswerByTheirInput) {
  static_assert(sizeof(vkgd_caffe_cnn_model) == 335326 * 4);
  static_assert(sizeof(vkae_caffe_cnn_model) == 427131 * 4);
  for (float v : vkgd_caffe_cnn_model) ASSERT_TRUE(std::isfinite(v));
  for (float v : vkae_caffe_cnn_model) ASSERT_TRUE(std::isfinite(v));

  // Both networks are held at once, so this manager gets 16 MiB instead of the default 8.
  ManagedMemory mem(size_t{16} << 20);
  vkq_caffecnn_net* gender = nullptr;
  vkq_caffecnn_net* age = nullptr;
  ASSERT_EQ(vkq_caffecnn_load(&gender, vkgd_caffe_cnn_proto, vkgd_caffe_cnn_model, mem.get()), 0);
  ASSERT_EQ(vkq_caffecnn_load(&age, vkae_caffe_cnn_proto, vkae_caffe_cnn_model, mem.get()), 0);
  float genderProb[2], ageProb[2];
  for (int k = 0; k < 2; ++k) {
    const auto px = crop(k == 1);
    // The -1 in years fails the range check below if the age call returns 0 without writing it.
    // cls is shared: the age call starts with the gender class still in it.
    int32_t cls = -1, years = -1;
    // 180 is the row length in bytes, 60 pixels of 3 channels, as crop() packs rows without
    // padding.
    ASSERT_EQ(vkq_caffecnn_predict_gender(gender, px.data(), 60, 60, 180, 3, &cls, &genderProb[k], mem.get()),
              0);
    EXPECT_TRUE(cls == 0 || cls == 1);
    ASSERT_EQ(vkq_caffecnn_predict_age(nullptr, age, px.data(), 60, 60, 180, 3, &cls, &ageProb[k], &years,
                                       mem.get()),
              0);
    EXPECT_GE(cls, 0);
    EXPECT_LE(cls, 6);
    EXPECT_GE(years, 1);
    EXPECT_LE(years, 80);
  }
  // Trained weights answer differently for different faces; a constant model would not.
  EXPECT_NE(genderProb[0], genderProb[1]);
  EXPECT_NE(ageProb[0], ageProb[1]);
  // Both networks must go back before mem is destroyed, since its destructor expects no used
  // blocks.
  vkq_caffecnn_release(&gender, mem.get());
  vkq_caffecnn_release(&age, mem.get());
}

// What one stored cascade should contain. stageSizes holds the feature count of each stage in
// stored order and adds up to features: the last table entry's eight stages sum to 285.
struct FineCascade {
  const uint8_t* data;
  size_t bytes;
  uint32_t extra, stages, features, width, height;
  std::vector<uint32_t> stageSizes;
};

TEST(CompiledInCascades, FineCascadesHaveTheirStoredForm) {
  const FineCascade cascades[] = {
      {AGEGENDER_TQEL_cascBlink_Save_Mem_Eye_Open,
       sizeof(AGEGENDER_TQEL_cascBlink_Save_Mem_Eye_Open),
       77812,
       10,
       364,
       19,
       12,
       {10, 20, 25, 30, 35, 40, 50, 60, 70, 24}},
      {AGEGENDER_TQEL_cascBlink_Save_Mem_Eye_Close,
       sizeof(AGEGENDER_TQEL_cascBlink_Save_Mem_Eye_Close),
       118412,
       11,
       553,
       24,
       17,
       {3, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
      {AGEGENDER_TQEL_cascBlink_Save_Mem_Eye_Location,
       sizeof(AGEGENDER_TQEL_cascBlink_Save_Mem_Eye_Location),
       60876,
       8,
       285,
       20,
       20,
       {5, 10, 20, 30, 40, 50, 60, 70}},
  };
  for (const auto& c : cascades) {
    SCOPED_TRACE(c.features);
    EXPECT_EQ(word(c.data, 0), c.extra);
    EXPECT_EQ(word(c.data, 4), c.stages);
    EXPECT_EQ(word(c.data, 8), c.features);
    EXPECT_EQ(word(c.data, 12), c.width);
    EXPECT_EQ(word(c.data, 16), c.height);
    // Stages follow a 20-byte header of five words. at walks the bytes, while offsetWords adds up
    // words by feature type for the final check against extra.
    size_t at = 20, offsetWords = 0;
    for (uint32_t n : c.stageSizes) {
      ASSERT_LE(at + 60, c.bytes);
      EXPECT_EQ(word(c.data, at), n);
      uint32_t sum = 0;
      for (int t = 0; t < 13; ++t) {
        const uint32_t count = word(c.data, at + 4 + 4 * t);
        sum += count;
        // Types 0 to 4 count 3 words each, type 6 counts 6, and type 5 and those from 7 up count
        // 4.
        offsetWords += count * (3 + (t == 6 ? 3 : t >= 5 ? 1 : 0));
      }
      EXPECT_EQ(sum, n);
      // Behind the 60-byte stage header come 8 bytes per feature, then 48 signed words per
      // feature, then 8 bytes per feature that begin with its rectangle. That makes 208 per
      // feature: a stage of 10 takes 60 + 2080 = 2140 bytes.
      for (uint32_t k = 0; k < 48 * n; ++k) {
        const int32_t entry = int32_t(word(c.data, at + 60 + 8 * n + 4 * k));
        ASSERT_LE(std::abs(entry), 0x02222222);
      }
      // Every rectangle lies inside the window.
      for (uint32_t k = 0; k < n; ++k) {
        const uint8_t* r = c.data + at + 60 + 200 * n + 8 * k;
        EXPECT_LE(r[0] + r[2], int(c.width));
        EXPECT_LE(r[1] + r[3], int(c.height));
      }
      at += 60 + 208 * n;
    }
    // Ending exactly on the array's size shows that the layout accounts for each stored byte.
    EXPECT_EQ(at, c.bytes);
    // For the first cascade 200 * 364 = 72800, so its type counts must yield 1253 words to reach
    // 77812.
    EXPECT_EQ(200 * c.features + 4 * offsetWords, c.extra);
  }
}

TEST(CompiledInCascades, CoarseCascadeHasItsStoredForm) {
  const uint8_t* d = cascade_eyelocation_v14;
  EXPECT_EQ(word(d, 4), 8u);
  EXPECT_EQ(word(d, 8), 20u);
  EXPECT_EQ(word(d, 12), 20u);
  size_t at = 16;
  uint32_t features = 0;
  for (uint32_t n : {5u, 10u, 20u, 30u, 40u, 50u, 60u, 70u}) {
    ASSERT_LE(at + 52, sizeof(cascade_eyelocation_v14));
    EXPECT_EQ(word(d, at), n);
    std::vector<int> types;
    // Expands the per-type counts into one type per record, in stored order: counts 2, 0, 1 give
    // 0, 0, 2. The walk needs this because a record's length depends on its type.
    for (int t = 0; t < 11; ++t) types.insert(types.end(), word(d, at + 4 + 4 * t), t);
    ASSERT_EQ(types.size(), n);
    at += 52;
    for (int t : types) {
      const uint8_t* r = d + at;
      // Type 5 pairs boxes of one width, type 6 a box with its transpose.
      if (t == 5) {
        EXPECT_EQ(r[2], r[6]);
      } else if (t == 6) {
        // A transposed box changes width unless it is square, so this also rules out square boxes
        // for type 6.
        EXPECT_NE(r[2], r[6]);
      }
      // Type 4 records are 4 bytes longer, so one misjudged type would shift the records after it
      // and the final offset.
      at += t == 4 ? 212 : 208;
    }
    features += n;
  }
  EXPECT_EQ(features, 285u);
  EXPECT_EQ(at, sizeof(cascade_eyelocation_v14));
}

}  // namespace
