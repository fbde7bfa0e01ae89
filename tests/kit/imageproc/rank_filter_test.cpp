// Rank filters.

#include <gtest/gtest.h>

#include <vector>

#include "proc_fixture.h"
#include "run_everywhere.h"

namespace praxon {
namespace {

using PaddedImage = test::TestImage;
using test::ProcContext;

// Checks the 3x3 and 5x5 maximum and minimum filters against small matrices worked by hand, then
// on luma, floats, refused formats and a small arena. filtered() takes w * h samples row by row,
// lets test::runEverywhere apply the filter and copies the resulting pixels out. The second test
// calls the operations directly on contexts of its own.
std::vector<uint8_t> filtered(const test::Filter& f, int32_t w, int32_t h, std::vector<uint8_t> in) {
  PaddedImage src(FORMAT_UINT8, w, h);
  test::setPixels(*src.get(), in);
  return test::pixels<uint8_t>(**test::runEverywhere(f, src));
}

TEST(RankFilter, WorkedMatrices) {
  const test::Filter max3 = [](auto* c, auto* d, auto* s) {
    return qrv_istab4_ImageProc_filterRankMax3x3(c, d, s);
  };
  const test::Filter min3 = [](auto* c, auto* d, auto* s) {
    return qrv_istab4_ImageProc_filterRankMin3x3(c, d, s);
  };
  const test::Filter max5 = [](auto* c, auto* d, auto* s) {
    return qrv_istab4_ImageProc_filterRankMax5x5(c, d, s);
  };
  const std::vector<uint8_t> m = {1, 5, 2, 7, 3, 4, 0, 9, 6};
  // The top-left window holds only 1, 5, 7 and 3, which gives 7; the top-right one holds 5, 2, 3
  // and 4, which gives 5.
  EXPECT_EQ(filtered(max3, 3, 3, m), (std::vector<uint8_t>{7, 7, 5, 9, 9, 9, 9, 9, 9}));
  EXPECT_EQ(filtered(min3, 3, 3, m), (std::vector<uint8_t>{1, 1, 2, 0, 0, 2, 0, 0, 3}));
  // The window reaches two columns to each side, so columns 0 to 2 see the 9 in column 0, and
  // columns 3 and 4 find 5 as their largest.
  EXPECT_EQ(filtered(max5, 5, 2, {1, 2, 3, 4, 5, 9, 0, 0, 0, 0}),
            (std::vector<uint8_t>{9, 9, 9, 5, 5, 9, 9, 9, 5, 5}));
  // Narrower than the window: the edge samples repeat.
  EXPECT_EQ(filtered(max5, 1, 3, {4, 1, 7}), (std::vector<uint8_t>{7, 7, 7}));
  EXPECT_EQ(filtered(min3, 1, 1, {42}), (std::vector<uint8_t>{42}));
}

TEST(RankFilter, LumaFloatAndRefusals) {
  ProcContext pc(3, 64, true);
  PaddedImage frame(FORMAT_YVU420_SEMIPLANAR, 6, 4), y(FORMAT_UINT8, 6, 4), z(FORMAT_UINT8, 6, 4);
  test::fillPattern(*frame, 1);
  const auto luma = test::pixels<uint8_t>(*frame);
  test::setPixels(*z.get(), luma);
  EXPECT_EQ(qrv_istab4_ImageProc_filterRankMax3x3(pc.ctx(), y.get(), frame.get()), 0u);
  EXPECT_EQ(qrv_istab4_ImageProc_filterRankMax3x3(pc.ctx(), z.get(), z.get()), 0u);
  // Filtering the frame into a luma image and filtering a copy of its luma in place must agree.
  EXPECT_EQ(test::pixels<uint8_t>(*y), test::pixels<uint8_t>(*z));
  PaddedImage f(FORMAT_FLOAT, 3, 1);
  test::setPixels(*f.get(), std::vector<float>{-1.5f, 2.5f, 0.0f});
  EXPECT_EQ(qrv_istab4_ImageProc_filterRankMin3x3(pc.ctx(), f.get(), f.get()), 0u);
  // The last sample sees only 2.5 and 0.0, so its minimum is 0.0.
  EXPECT_EQ(test::pixels<float>(*f), (std::vector<float>{-1.5f, -1.5f, 0.0f}));
  PaddedImage u16(FORMAT_UINT16, 4, 4), u8(FORMAT_UINT8, 4, 4);
  EXPECT_EQ(qrv_istab4_ImageProc_filterRankMax3x3(pc.ctx(), f.get(), u8.get()), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_ImageProc_filterRankMax5x5(pc.ctx(), u16.get(), u16.get()), STATUS_BAD_ARGUMENT);
  // The pool is set up in this same arena and has to succeed, so the size leaves room for it but
  // not for the filter's working memory.
  ProcContext starved(2, 8, false, 65536 + 4096);
  PaddedImage big(FORMAT_UINT8, 300, 300);
  EXPECT_EQ(qrv_istab4_ImageProc_filterRankMin3x3(starved.ctx(), big.get(), big.get()), STATUS_NO_MEMORY);
}

}  // namespace
}  // namespace praxon
