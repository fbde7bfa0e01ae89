// Shifts between integer element types.

#include <gtest/gtest.h>

#include <vector>

#include "kit/image/image_test_util.h"
#include "proc_fixture.h"

namespace praxon {
namespace {

using PaddedImage = test::TestImage;
using test::ProcContext;

// Shifts a one-row image and returns the result, with n > 0 shifting right and n < 0 left. D and S
// must be the element types of the formats df and sf, since the pixels are copied by type: 56 goes
// with uint8_t, 57 with int32_t and 60 with uint16_t.
template <class D, class S>
std::vector<D> shifted(int32_t df, int32_t sf, std::vector<S> in, int32_t n, ProcContext& pc) {
  const int32_t w = static_cast<int32_t>(in.size());
  PaddedImage src(sf, w, 1), dst(df, w, 1);
  test::setPixels(*src.get(), in);
  EXPECT_EQ(qrv_istab4_ImageProc_n_shift(pc.ctx(), dst.get(), src.get(), n), 0u)
      << df << " " << sf << " " << n;
  EXPECT_TRUE(dst.guardsIntact());
  return test::pixels<D>(*dst);
}

// Results that do not fit are cut to their low bits, not saturated, and right shifts of negative
// values round down. Every runner must give the same values.
TEST(Shift, ElementRules) {
  for (const auto& runner : test::kRunners) {
    ProcContext pc(runner);
    // 300 keeps its low byte, 300 - 256 = 44.
    EXPECT_EQ((shifted<uint8_t, int32_t>(56, 57, {-1, 300}, 0, pc)), (std::vector<uint8_t>{255, 44}));
    EXPECT_EQ((shifted<uint16_t, int32_t>(60, 57, {-1, -2}, 0, pc)), (std::vector<uint16_t>{65535, 65534}));
    // 0xABCD >> 4 is 0xABC, stored as 0xBC: the shift comes before the narrowing.
    EXPECT_EQ((shifted<uint8_t, uint16_t>(56, 60, {0xABCD, 0x0FF0}, 4, pc)),
              (std::vector<uint8_t>{0xBC, 0xFF}));
    EXPECT_EQ((shifted<uint8_t, uint16_t>(56, 60, {0x0FF0}, 2, pc)), (std::vector<uint8_t>{0xFC}));
    EXPECT_EQ((shifted<uint8_t, uint8_t>(56, 56, {200, 100}, -1, pc)), (std::vector<uint8_t>{144, 200}));
    EXPECT_EQ((shifted<uint8_t, uint8_t>(56, 56, {100}, -2, pc)), (std::vector<uint8_t>{144}));
    // The element is widened before the left shift, so 400 survives here, while the UINT8
    // destination above keeps only 144.
    EXPECT_EQ((shifted<uint16_t, uint8_t>(60, 56, {200}, -1, pc)), (std::vector<uint16_t>{400}));
    // -7 / 2 = -3.5 becomes -4, where a division in C++ would give -3.
    EXPECT_EQ((shifted<int32_t, int32_t>(57, 57, {-7, -9, 9, -3}, 1, pc)),
              (std::vector<int32_t>{-4, -5, 4, -2}));
    EXPECT_EQ((shifted<int32_t, int32_t>(57, 57, {-9, 9}, 3, pc)), (std::vector<int32_t>{-2, 1}));
    EXPECT_EQ((shifted<int32_t, int32_t>(57, 57, {-3}, -4, pc)), (std::vector<int32_t>{-48}));
    EXPECT_EQ((shifted<uint16_t, uint16_t>(60, 60, {0x8001}, -1, pc)), (std::vector<uint16_t>{2}));
    // Counts of 32 and more: the sign for right shifts, 0 for left shifts.
    EXPECT_EQ((shifted<int32_t, int32_t>(57, 57, {-9, 9}, 40, pc)), (std::vector<int32_t>{-1, 0}));
    // C++ leaves shifts by the full width or more undefined, so such counts need their own
    // handling in the library.
    EXPECT_EQ((shifted<int32_t, int32_t>(57, 57, {-9, 9}, -40, pc)), (std::vector<int32_t>{0, 0}));
  }
}

TEST(Shift, BandsLumaSourcesAndRefusals) {
  ProcContext pc(3, 64, true);
  // The engine's pair: UINT16 down to UINT8 on 64 bands of a 10-row image, every row once.
  PaddedImage src(FORMAT_UINT16, 9, 10), dst(FORMAT_UINT8, 9, 10);
  std::vector<uint16_t> values;
  // The values reach 89 * 37 = 3293. From i = 56 on the shifted value passes 255 (2072 >> 3 = 259,
  // stored as 3), so the bands meet the cut to the low byte too.
  for (int i = 0; i < 90; ++i) values.push_back(static_cast<uint16_t>(i * 37));
  test::setPixels(*src.get(), values);
  EXPECT_EQ(qrv_istab4_ImageProc_n_shift(pc.ctx(), dst.get(), src.get(), 3), 0u);
  const auto got = test::pixels<uint8_t>(*dst);
  for (int i = 0; i < 90; ++i) ASSERT_EQ(got[i], static_cast<uint8_t>(values[i] >> 3)) << i;
  EXPECT_TRUE(dst.guardsIntact());
  // The luma of a frame into INT32 reads plane 0 only.
  PaddedImage frame(FORMAT_YVU420_SEMIPLANAR, 6, 4), wide(FORMAT_INT32, 6, 4);
  test::fillPattern(*frame, 9);
  EXPECT_EQ(qrv_istab4_ImageProc_n_shift(pc.ctx(), wide.get(), frame.get(), -2), 0u);
  const auto luma = test::pixels<uint8_t>(*frame);
  const auto out = test::pixels<int32_t>(*wide);
  for (size_t i = 0; i < luma.size(); ++i) EXPECT_EQ(out[i], luma[i] * 4);
  // Support is not symmetric: INT32 to UINT16 works in the test above, but UINT16 to INT32, the
  // pair 57 and 60, is refused.
  const std::pair<int32_t, int32_t> refused[] = {{56, 26}, {57, 60}, {62, 62}, {63, 63}, {26, 26}};
  for (const auto& [d, s] : refused) {
    // The destination and its twin get the same pattern, which lets the last check show that a
    // refused call wrote nothing.
    PaddedImage dd(d, 4, 2), ss(s, 4, 2), before(d, 4, 2);
    test::fillPattern(*dd, 3);
    test::fillPattern(*before, 3);
    EXPECT_EQ(qrv_istab4_ImageProc_n_shift(pc.ctx(), dd.get(), ss.get(), 1), STATUS_BAD_ARGUMENT)
        << d << " " << s;
    EXPECT_TRUE(test::samePixels(*dd, *before));
  }
}

}  // namespace
}  // namespace praxon
