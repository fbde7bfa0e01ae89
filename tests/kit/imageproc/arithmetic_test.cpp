// Arithmetic of images with images and with scalars, colour differences and blending.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "proc_fixture.h"

namespace praxon {
namespace {

using PaddedImage = test::TestImage;
using test::ProcContext;

using Binary = KitStatus (*)(qrv_istab4_ImageProc*, qrv_istab4_Image*, qrv_istab4_Image*, qrv_istab4_Image*);

// Runs one two-source operation on images a single row high and returns the destination's row. The
// width comes from a alone, so b and a non-empty initial must hold as many elements. S is deduced
// from the vectors but D has to be named, and both must fit the format numbers: 56 goes with
// uint8_t, 57 with int32_t, 60 with uint16_t and 62 with float.
template <class D, class S>
std::vector<D> binary(Binary op, int32_t df, int32_t sf, std::vector<S> a, std::vector<S> b, ProcContext& pc,
                      std::vector<D> initial = {}) {
  const int32_t w = static_cast<int32_t>(a.size());
  PaddedImage x(sf, w, 1), y(sf, w, 1), d(df, w, 1);
  test::setPixels(*x.get(), a);
  test::setPixels(*y.get(), b);
  // Needed for an operation that reads its destination, as the multiply-accumulate does; the other
  // calls leave initial empty.
  if (!initial.empty()) test::setPixels(*d.get(), initial);
  // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value.
  EXPECT_EQ(op(pc.ctx(), d.get(), x.get(), y.get()), 0u);
  EXPECT_TRUE(d.guardsIntact());
  return test::pixels<D>(*d);
}

// Pins the overflow, sign and NaN rule of each element type, and repeats it on every runner so
// that no execution path may round, wrap or saturate differently from another.
TEST(Arithmetic, ElementRulesOnEveryRunner) {
  const float nan = std::nanf("");
  const int32_t imin = std::numeric_limits<int32_t>::min(), imax = std::numeric_limits<int32_t>::max();
  for (const auto& runner : test::kRunners) {
    ProcContext pc(runner);
    using V8 = std::vector<uint8_t>;
    using V16 = std::vector<uint16_t>;
    using V32 = std::vector<int32_t>;
    using VF = std::vector<float>;
    // UINT8 sums wrap: 200 + 100 = 300, and 300 - 256 = 44.
    EXPECT_EQ(binary<uint8_t>(qrv_istab4_ImageProc_add, 56, 56, V8{200, 1}, V8{100, 2}, pc), (V8{44, 3}));
    // The same bytes into an INT32 destination keep the full 300, so the sum must be formed wider
    // than a byte.
    EXPECT_EQ(binary<int32_t>(qrv_istab4_ImageProc_add, 57, 56, V8{200}, V8{100}, pc), (V32{300}));
    EXPECT_EQ(binary<int32_t>(qrv_istab4_ImageProc_add, 57, 57, V32{imax}, V32{1}, pc), (V32{imin}));
    // Subtraction stops at zero where addition wraps: 3 - 10 gives 0, not 249.
    EXPECT_EQ(binary<uint8_t>(qrv_istab4_ImageProc_sub, 56, 56, V8{3, 10}, V8{10, 3}, pc), (V8{0, 7}));
    // The stop at zero follows the UINT8 sources, not the destination: INT32 could hold -7, yet 0
    // is expected.
    EXPECT_EQ(binary<int32_t>(qrv_istab4_ImageProc_sub, 57, 56, V8{3}, V8{10}, pc), (V32{0}));
    // INT32 sources are signed and wrap, so 3 - 10 is -7 and the lowest value less 1 becomes the
    // highest.
    EXPECT_EQ(binary<int32_t>(qrv_istab4_ImageProc_sub, 57, 57, V32{3, imin}, V32{10, 1}, pc),
              (V32{-7, imax}));
    // The UINT16 difference is not cut at 255.
    EXPECT_EQ(binary<uint16_t>(qrv_istab4_ImageProc_sub, 60, 60, V16{1000, 300, 10}, V16{10, 100, 1000}, pc),
              (V16{990, 200, 0}));
    // UINT8 products wrap: 16 * 17 = 272, which leaves 16.
    EXPECT_EQ(binary<uint8_t>(qrv_istab4_ImageProc_mul, 56, 56, V8{16}, V8{17}, pc), (V8{16}));
    // UINT16 products saturate instead: 300 * 300 = 90000 is held at 65535, while 7 * 9 = 63
    // passes unchanged.
    EXPECT_EQ(binary<uint16_t>(qrv_istab4_ImageProc_mul, 60, 60, V16{300, 65535, 7}, V16{300, 65535, 9}, pc),
              (V16{65535, 65535, 63}));
    EXPECT_EQ(binary<int32_t>(qrv_istab4_ImageProc_mul, 57, 56, V8{255}, V8{255}, pc), (V32{65025}));
    // Quotients are cut towards zero, so 7 / -2 and -7 / 2 both give -3. A zero divisor gives the
    // highest value for a positive dividend, the lowest for a negative one and 0 for 0. The lowest
    // value over -1 has no positive counterpart in 32 bits and stays as it is.
    EXPECT_EQ(binary<int32_t>(qrv_istab4_ImageProc_div, 57, 57, V32{7, -7, 5, -5, 0, imin, 9},
                              V32{-2, 2, 0, 0, 0, -1, 3}, pc),
              (V32{-3, -3, imax, imin, 0, imin, 3}));
    // FLOAT division follows IEEE rules, so a zero divisor gives infinity and not a replacement
    // value.
    EXPECT_EQ(binary<float>(qrv_istab4_ImageProc_div, 62, 62, VF{1.0f}, VF{0.0f}, pc),
              (VF{std::numeric_limits<float>::infinity()}));
    // The operand order matters with NaN: the second source is taken whenever the comparison
    // fails. A NaN in the first source therefore yields 5, and a NaN in the second is passed on.
    // Swapping the operands inside an implementation would break one of the two.
    const auto mx =
        binary<float>(qrv_istab4_ImageProc_max, 62, 62, VF{nan, 1.0f, 2.0f}, VF{5.0f, nan, 1.0f}, pc);
    EXPECT_EQ(mx[0], 5.0f);
    // NaN is unequal to itself, so an equality check could not pass here.
    EXPECT_TRUE(std::isnan(mx[1]));
    EXPECT_EQ(mx[2], 2.0f);
    // Together the two elements ask for the rule "first if first <= second, else second". A strict
    // < would also give 5 for the NaN, but would return +0.0 for the second element.
    const auto mn = binary<float>(qrv_istab4_ImageProc_min, 62, 62, VF{nan, -0.0f}, VF{5.0f, 0.0f}, pc);
    EXPECT_EQ(mn[0], 5.0f);
    // The sign bit is tested because -0.0 == 0.0 holds, so comparing values could not tell which
    // source was taken.
    EXPECT_TRUE(std::signbit(mn[1]));  // equal elements: the first source's
    EXPECT_EQ(binary<int32_t>(qrv_istab4_ImageProc_min, 57, 57, V32{-4, 9}, V32{3, 2}, pc), (V32{-4, 2}));
    EXPECT_EQ(binary<uint8_t>(qrv_istab4_ImageProc_max, 56, 56, V8{4, 9}, V8{3, 200}, pc), (V8{4, 200}));
    // The destination's old 1 is part of the result: 1 + 2 * 3 = 7.
    EXPECT_EQ(binary<float>(qrv_istab4_ImageProc_mla, 62, 62, VF{2.0f}, VF{3.0f}, pc, VF{1.0f}), (VF{7.0f}));
    EXPECT_EQ(binary<float>(qrv_istab4_ImageProc_sub, 62, 62, VF{0.5f}, VF{2.0f}, pc), (VF{-1.5f}));
  }
}

// Works in place, with the destination also the first source, so expected values are copied out
// before each call. The refusals at the end must leave the destination as it was.
TEST(Arithmetic, PlanesTallImagesAndRefusals) {
  ProcContext pc(3, 64, true);
  // The luma of a frame: chroma untouched; a tall FLOAT image on fixed bands and INT32 on capacity bands.
  PaddedImage frame(FORMAT_YUV420_SEMIPLANAR, 5, 3), other(FORMAT_YUV420_SEMIPLANAR, 5, 3);
  test::fillPattern(*frame, 1);
  test::fillPattern(*other, 2);
  // A 5 x 3 frame rounds up to 3 chroma pairs by 2 rows, hence 6 bytes across and 2 rows in plane
  // 1.
  const auto chroma = test::pixels<uint8_t>(*frame, 1, 6, 2);
  const auto a = test::pixels<uint8_t>(*frame), b = test::pixels<uint8_t>(*other);
  EXPECT_EQ(qrv_istab4_ImageProc_add(pc.ctx(), frame.get(), frame.get(), other.get()), 0u);
  const auto sum = test::pixels<uint8_t>(*frame);
  // a was copied before the call because frame has been overwritten by now. The cast wraps the
  // expected sum to a byte, as UINT8 addition does.
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(sum[i], static_cast<uint8_t>(a[i] + b[i]));
  EXPECT_EQ(test::pixels<uint8_t>(*frame, 1, 6, 2), chroma);
  PaddedImage f1(FORMAT_FLOAT, 3, 37), f2(FORMAT_FLOAT, 3, 37), i1(FORMAT_INT32, 3, 37);
  std::vector<float> v1, v2;
  // 3 x 37 pixels make 111 elements. The largest product is 110 * 221 = 24310, which a float holds
  // exactly, so the results can be compared without a tolerance.
  for (int i = 0; i < 111; ++i) v1.push_back(float(i)), v2.push_back(float(2 * i + 1));
  test::setPixels(*f1.get(), v1);
  test::setPixels(*f2.get(), v2);
  EXPECT_EQ(qrv_istab4_ImageProc_mul(pc.ctx(), f1.get(), f1.get(), f2.get()), 0u);
  const auto prod = test::pixels<float>(*f1);
  for (int i = 0; i < 111; ++i) ASSERT_EQ(prod[i], float(i) * float(2 * i + 1));
  test::setPixels(*i1.get(), std::vector<int32_t>(111, 5));
  PaddedImage i2(FORMAT_INT32, 3, 37);
  test::setPixels(*i2.get(), std::vector<int32_t>(111, -5));
  EXPECT_EQ(qrv_istab4_ImageProc_min(pc.ctx(), i1.get(), i1.get(), i2.get()), 0u);
  EXPECT_EQ(test::pixels<int32_t>(*i1), std::vector<int32_t>(111, -5));
  // u8 and before receive the same pattern, so before serves as the reference for the refused
  // calls that name u8 as destination.
  PaddedImage u8(FORMAT_UINT8, 4, 2), u16(FORMAT_UINT16, 4, 2), before(FORMAT_UINT8, 4, 2);
  test::fillPattern(*u8, 3);
  test::fillPattern(*before, 3);
  // Which formats are accepted depends on the operation: UINT8 is refused by division and
  // multiply-accumulate, and UINT16 by addition, although subtraction and multiplication take
  // UINT16.
  EXPECT_EQ(qrv_istab4_ImageProc_div(pc.ctx(), u8.get(), u8.get(), u8.get()), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_ImageProc_add(pc.ctx(), u16.get(), u16.get(), u16.get()), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_ImageProc_mla(pc.ctx(), u8.get(), u8.get(), u8.get()), STATUS_BAD_ARGUMENT);
  // A second source of wider elements than the first, or smaller than the destination.
  EXPECT_EQ(qrv_istab4_ImageProc_add(pc.ctx(), u8.get(), u8.get(), u16.get()), STATUS_BAD_ARGUMENT);
  // One column narrower than the 4 x 2 destination, which is enough for a refusal.
  PaddedImage small(FORMAT_UINT8, 3, 2);
  EXPECT_EQ(qrv_istab4_ImageProc_sub(pc.ctx(), u8.get(), u8.get(), small.get()), STATUS_BAD_ARGUMENT);
  EXPECT_TRUE(test::samePixels(*u8, *before));
}

TEST(Arithmetic, Magnitudes) {
  ProcContext pc;
  // The element types come from the two vectors, while df and sf name the formats, so each pair
  // must agree. It returns whether the pixels match, and the caller has to assert that result.
  auto magnitude = [&](int32_t df, int32_t sf, auto in, auto expected) {
    using S = typename decltype(in)::value_type;
    using D = typename decltype(expected)::value_type;
    PaddedImage s(sf, static_cast<int32_t>(in.size()), 1), d(df, static_cast<int32_t>(in.size()), 1);
    test::setPixels<S>(*s.get(), in);
    EXPECT_EQ(qrv_istab4_ImageProc_abs(pc.ctx(), d.get(), s.get()), 0u);
    return test::pixels<D>(*d) == expected;
  };
  const int32_t imin = std::numeric_limits<int32_t>::min();
  // The lowest INT32 has no positive counterpart and comes back unchanged, so a result of this
  // operation can still be negative.
  EXPECT_TRUE(magnitude(57, 57, std::vector<int32_t>{-5, imin, 7}, std::vector<int32_t>{5, imin, 7}));
  // Narrowing keeps the low byte after the magnitude is taken: 300 - 256 = 44, with no stop at
  // 255.
  EXPECT_TRUE(magnitude(56, 57, std::vector<int32_t>{-300}, std::vector<uint8_t>{44}));
  EXPECT_TRUE(magnitude(57, 56, std::vector<uint8_t>{250}, std::vector<int32_t>{250}));
  PaddedImage f(62, 1, 1), g(62, 1, 1);
  test::setPixels(*f.get(), std::vector<float>{-0.0f});
  EXPECT_EQ(qrv_istab4_ImageProc_abs(pc.ctx(), g.get(), f.get()), 0u);
  // Compares bits because -0.0f equals 0.0f; the sign bit itself must be cleared.
  EXPECT_EQ(std::bit_cast<uint32_t>(test::pixels<float>(*g)[0]), 0u);
  PaddedImage u16(60, 2, 2);
  EXPECT_EQ(qrv_istab4_ImageProc_abs(pc.ctx(), u16.get(), u16.get()), STATUS_BAD_ARGUMENT);
}

// A 2 x 2 pair of frames that differ by dY in luma and by dU, dV in their one chroma pair.
uint8_t colourDifference(int32_t format, int dY, int dU, int dV, int32_t w = 2, int32_t h = 2) {
  ProcContext pc(2, 64);
  PaddedImage a(format, w, h), b(format, w, h), d(FORMAT_UINT8, w, h);
  // Chroma is handed to the clearing call in the format's own order, V before U here, so dU and dV
  // keep their meaning for both formats.
  const bool vFirst = format == FORMAT_YVU420_SEMIPLANAR;
  qrv_istab4_ImageYuv420Semiplanar_clear(a.get(), 100, 128, 128);
  // b is a less the wanted differences: dV = -10 gives b a V of 138. Callers must keep 100 - dY
  // and the two chroma values within a byte.
  qrv_istab4_ImageYuv420Semiplanar_clear(b.get(), 100 - dY, vFirst ? 128 - dV : 128 - dU,
                                         vFirst ? 128 - dU : 128 - dV);
  EXPECT_EQ(qrv_istab4_ImageProc_abssub(pc.ctx(), d.get(), a.get(), b.get()), 0u);
  EXPECT_TRUE(d.guardsIntact());
  const auto out = test::pixels<uint8_t>(*d);
  // Uniform frames must give a uniform map. A pixel at an odd edge that picked up the wrong chroma
  // pair would stand out here.
  for (uint8_t v : out) EXPECT_EQ(v, out[0]);
  return out[0];
}

// The expected numbers match the largest absolute difference among red, green and blue under
// full-range BT.601 weights. For dV = 10, red moves by 1.402 * 10 = 14.02, giving 14 for either
// sign.
TEST(ColourDifference, WorkedDifferences) {
  for (int32_t f : {FORMAT_YUV420_SEMIPLANAR, FORMAT_YVU420_SEMIPLANAR}) {
    EXPECT_EQ(colourDifference(f, 10, 0, 0), 10);
    EXPECT_EQ(colourDifference(f, 0, 0, 10), 14);
    EXPECT_EQ(colourDifference(f, 0, 0, -10), 14);
    // Blue moves by 1.772 * 10 = 17.72, which rounds to 18; truncation would give 17.
    EXPECT_EQ(colourDifference(f, 0, 10, 0), 18);
    // Green decides here: a falling V raises it, so 20 + 0.714 * 10 = 27.14, while red moves by
    // only 20 - 14.02 = 5.98.
    EXPECT_EQ(colourDifference(f, 20, 0, -10), 27);
    EXPECT_EQ(colourDifference(f, 0, 0, 0), 0);
    // Odd sizes, one pixel wide included.
    EXPECT_EQ(colourDifference(f, 0, 10, 0, 5, 5), 18);
    EXPECT_EQ(colourDifference(f, 0, 10, 0, 1, 3), 18);
  }
  ProcContext pc;
  PaddedImage a(FORMAT_YUV420_SEMIPLANAR, 2, 2), b(FORMAT_YUV420_SEMIPLANAR, 2, 2), d(FORMAT_UINT8, 2, 2);
  // Luma and V both differ by 255, so red would move far beyond a byte and the map must saturate
  // at 255.
  qrv_istab4_ImageYuv420Semiplanar_clear(a.get(), 255, 128, 255);
  qrv_istab4_ImageYuv420Semiplanar_clear(b.get(), 0, 128, 0);
  EXPECT_EQ(qrv_istab4_ImageProc_abssub(pc.ctx(), d.get(), a.get(), b.get()), 0u);
  EXPECT_EQ(test::pixels<uint8_t>(*d), std::vector<uint8_t>(4, 255));
  PaddedImage yvu(FORMAT_YVU420_SEMIPLANAR, 2, 2), mixed(FORMAT_YUV420_SEMIPLANAR, 2, 2);
  // Two V-first sources do not fit a U-first destination frame; the accepted calls above write a
  // UINT8 map.
  EXPECT_EQ(qrv_istab4_ImageProc_abssub(pc.ctx(), mixed.get(), yvu.get(), yvu.get()), STATUS_BAD_ARGUMENT);
}

TEST(ColourDifference, PlainPairs) {
  ProcContext pc;
  using V32 = std::vector<int32_t>;
  // The distance has no sign and no stop at zero: 3 and 10 give 7, where plain subtraction gives
  // 0.
  EXPECT_EQ(binary<uint8_t>(qrv_istab4_ImageProc_abssub, 56, 56, std::vector<uint8_t>{3},
                            std::vector<uint8_t>{10}, pc),
            (std::vector<uint8_t>{7}));
  EXPECT_EQ(binary<uint16_t>(qrv_istab4_ImageProc_abssub, 60, 60, std::vector<uint16_t>{10},
                             std::vector<uint16_t>{1000}, pc),
            (std::vector<uint16_t>{990}));
  // 2147483647 - (-1) wraps to the lowest INT32, whose magnitude is again itself, so the distance
  // comes out negative.
  EXPECT_EQ(binary<int32_t>(qrv_istab4_ImageProc_abssub, 57, 57, V32{-5, 2147483647}, V32{7, -1}, pc),
            (V32{12, std::numeric_limits<int32_t>::min()}));
  EXPECT_EQ(binary<float>(qrv_istab4_ImageProc_abssub, 62, 62, std::vector<float>{-0.5f},
                          std::vector<float>{0.25f}, pc),
            (std::vector<float>{0.75f}));
}

}  // namespace
}  // namespace praxon

namespace praxon {
namespace {

using PaddedImage = test::TestImage;
using test::ProcContext;
using Scalar = KitStatus (*)(qrv_istab4_ImageProc*, qrv_istab4_Image*, qrv_istab4_Image*, float);

// The scalar counterpart of binary: a one-row image, a float operand whatever the element type,
// and a context of its own for each call. D must again be named and agree with df.
template <class D, class S>
std::vector<D> withScalar(Scalar op, int32_t df, int32_t sf, std::vector<S> in, float value) {
  ProcContext pc(2, 64);
  const int32_t w = static_cast<int32_t>(in.size());
  PaddedImage s(sf, w, 1), d(df, w, 1);
  test::setPixels(*s.get(), in);
  EXPECT_EQ(op(pc.ctx(), d.get(), s.get(), value), 0u);
  EXPECT_TRUE(d.guardsIntact());
  return test::pixels<D>(*d);
}

// Each operation has its own way of turning the float operand into element arithmetic, and its own
// overflow rule, so one shared conversion for all of them would fail here.
TEST(ScalarArithmetic, WorkedElements) {
  using V8 = std::vector<uint8_t>;
  using V16 = std::vector<uint16_t>;
  using V32 = std::vector<int32_t>;
  EXPECT_EQ(withScalar<uint8_t>(qrv_istab4_ImageProc_n_sub, 56, 56, V8{2, 200}, 3.0f), (V8{0, 197}));
  // A whole negative value stays whole: -3.0 subtracts -3 and -1.0 adds 1.
  EXPECT_EQ(withScalar<uint8_t>(qrv_istab4_ImageProc_n_sub, 56, 56, V8{200}, -3.0f), (V8{203}));
  EXPECT_EQ(withScalar<uint8_t>(qrv_istab4_ImageProc_n_add, 56, 56, V8{200, 7}, -1.0f), (V8{199, 6}));
  // A sum truncated after adding -0.5 would turn 200 into 199; the elements must stay unchanged
  // instead.
  EXPECT_EQ(withScalar<uint8_t>(qrv_istab4_ImageProc_n_add, 56, 56, V8{200, 9}, -0.5f), (V8{200, 9}));
  // The operands are reversed, value less element: 10 - 3 = 7, and 10 - 30 stops at 0 for UINT8.
  // INT32 keeps the -20 below.
  EXPECT_EQ(withScalar<uint8_t>(qrv_istab4_ImageProc_n_subr, 56, 56, V8{3, 30}, 10.0f), (V8{7, 0}));
  EXPECT_EQ(withScalar<int32_t>(qrv_istab4_ImageProc_n_subr, 57, 57, V32{30}, 10.0f), (V32{-20}));
  // UINT8 saturates here, unlike the addition of two images, where 200 + 100 wraps to 44.
  EXPECT_EQ(withScalar<uint8_t>(qrv_istab4_ImageProc_n_add, 56, 56, V8{200, 255}, 100.0f), (V8{255, 255}));
  // UINT16 wraps where UINT8 saturates: 65600 - 65536 = 64.
  EXPECT_EQ(withScalar<uint16_t>(qrv_istab4_ImageProc_n_add, 60, 60, V16{65500}, 100.0f), (V16{64}));
  EXPECT_EQ(withScalar<uint16_t>(qrv_istab4_ImageProc_n_sub, 60, 60, V16{50}, 100.0f), (V16{0}));
  EXPECT_EQ(withScalar<uint16_t>(qrv_istab4_ImageProc_n_mul, 60, 60, V16{30000, 3}, 3.0f), (V16{65535, 9}));
  // The factor loses its fraction before multiplying, so 0.5 acts as 0 and 200 does not become
  // 100.
  EXPECT_EQ(withScalar<uint8_t>(qrv_istab4_ImageProc_n_mul, 56, 56, V8{200, 5}, 0.5f), (V8{0, 0}));
  // The factor counts as 2, not 3: 5 gives 10, and 200 * 2 = 400 saturates at 255.
  EXPECT_EQ(withScalar<uint8_t>(qrv_istab4_ImageProc_n_mul, 56, 56, V8{200, 5}, 2.9999998f), (V8{255, 10}));
  // Addition treats the same operand as 3, giving 8 where a truncated operand would give 7.
  EXPECT_EQ(withScalar<uint8_t>(qrv_istab4_ImageProc_n_add, 56, 56, V8{5}, 2.9999998f), (V8{8}));
  EXPECT_EQ(withScalar<uint8_t>(qrv_istab4_ImageProc_n_mul, 56, 56, V8{200}, -2.0f), (V8{0}));
  EXPECT_EQ(withScalar<int32_t>(qrv_istab4_ImageProc_n_add, 57, 57, V32{2147483647}, 1.0f),
            (V32{std::numeric_limits<int32_t>::min()}));
  // With an INT32 destination the result may go below zero, in contrast to the subtraction of two
  // UINT8 images, which gives 0.
  EXPECT_EQ(withScalar<int32_t>(qrv_istab4_ImageProc_n_sub, 57, 56, V8{3}, 10.0f), (V32{-7}));
  // max and min stay inside the element's range.
  EXPECT_EQ(withScalar<uint8_t>(qrv_istab4_ImageProc_n_max, 56, 56, V8{10, 250}, 300.0f), (V8{255, 255}));
  // The operand -2 acts as 0, the lowest UINT16, so every element becomes 0 rather than wrapping
  // to 65534.
  EXPECT_EQ(withScalar<uint16_t>(qrv_istab4_ImageProc_n_min, 60, 60, V16{10, 65535}, -2.0f), (V16{0, 0}));
  EXPECT_EQ(withScalar<uint8_t>(qrv_istab4_ImageProc_n_min, 56, 56, V8{10}, -1.0f), (V8{0}));
  EXPECT_EQ(withScalar<uint8_t>(qrv_istab4_ImageProc_n_max, 56, 56, V8{10, 100}, 50.0f), (V8{50, 100}));
  // A NaN element gives way to the scalar, so all expected values are numbers and the vectors can
  // be compared directly.
  const auto f = withScalar<float>(qrv_istab4_ImageProc_n_max, 62, 62,
                                   std::vector<float>{std::nanf(""), 1.0f, 9.0f}, 2.0f);
  EXPECT_EQ(f, (std::vector<float>{2.0f, 2.0f, 9.0f}));
  EXPECT_EQ(withScalar<float>(qrv_istab4_ImageProc_n_mul, 62, 62, std::vector<float>{3.0f}, 0.5f),
            (std::vector<float>{1.5f}));
}

TEST(ScalarArithmetic, InPlaceAndRefusals) {
  ProcContext pc;
  PaddedImage img(FORMAT_UINT8, 4, 3);
  // 254 reaches 255 exactly and 255 stays there, so the first row shows both sides of the
  // saturation in place.
  test::setPixels(*img.get(), std::vector<uint8_t>{0, 1, 254, 255, 7, 7, 7, 7, 9, 9, 9, 9});
  EXPECT_EQ(qrv_istab4_ImageProc_n_add(pc.ctx(), img.get(), img.get(), 1.0f), 0u);
  EXPECT_EQ(test::pixels<uint8_t>(*img), (std::vector<uint8_t>{1, 2, 255, 255, 8, 8, 8, 8, 10, 10, 10, 10}));
  PaddedImage u16(FORMAT_UINT16, 2, 2), yuv(FORMAT_YUV420_SEMIPLANAR, 2, 2), f(FORMAT_FLOAT, 2, 2);
  // Reversed subtraction refuses UINT16 although the scalar addition, subtraction and
  // multiplication accept it.
  EXPECT_EQ(qrv_istab4_ImageProc_n_subr(pc.ctx(), u16.get(), u16.get(), 1.0f), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_ImageProc_n_add(pc.ctx(), yuv.get(), yuv.get(), 1.0f), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_ImageProc_n_add(pc.ctx(), f.get(), u16.get(), 1.0f), STATUS_BAD_ARGUMENT);
}

TEST(Blend, FormsPathsAndWeights) {
  ProcContext pc(3, 64, true);
  // w = 64 of 255 and 0: truncated on the calling-thread paths, rounded in the banded ones.
  auto uniform = [&](int32_t format, int32_t w, int32_t h, uint8_t a, uint8_t b, uint8_t weight,
                     bool wrapper) {
    // The wrapper takes its weights for RGB as an RGB888 image of three equal channels; the direct
    // call takes one UINT8 weight per pixel.
    PaddedImage x(format, w, h), y(format, w, h), d(format, w, h), m(wrapper && format == 1 ? 1 : 56, w, h);
    if (format == 1) {
      qrv_istab4_ImageRgb888_clear(x.get(), a, a, a);
      qrv_istab4_ImageRgb888_clear(y.get(), b, b, b);
    } else if (format == 56) {
      qrv_istab4_ImageUint8_clear(x.get(), a);
      qrv_istab4_ImageUint8_clear(y.get(), b);
    } else {
      qrv_istab4_ImageYuv420Semiplanar_clear(x.get(), a, a, a);
      qrv_istab4_ImageYuv420Semiplanar_clear(y.get(), b, b, b);
    }
    if (wrapper && format == 1)
      qrv_istab4_ImageRgb888_clear(m.get(), weight, weight, weight);
    else
      qrv_istab4_ImageUint8_clear(m.get(), weight);
    // The four zeros sit where a band task finds its rectangle. The wrapper must cover the whole
    // image regardless.
    qrv_istab4_BlendJob job{pc.ctx(), d.get(), x.get(), y.get(), m.get(), 0, 0, 0, 0};
    EXPECT_EQ(wrapper ? qrv_istab4_ImageProc_blendImageWrapper(&job)
                      : qrv_istab4_ImageProc_blend(pc.ctx(), d.get(), x.get(), y.get(), m.get()),
              0u);
    EXPECT_TRUE(d.guardsIntact());
    // An RGB888 row has three bytes per pixel, so it is read as 3 * w bytes.
    std::vector<uint8_t> all = test::pixels<uint8_t>(*d, 0, format == 1 ? 3 * w : w, h);
    if (format == 26 || format == 28) {
      // Chroma is appended to the luma so that the uniformity check below also catches a plane
      // blended by another rule.
      const auto c = test::pixels<uint8_t>(*d, 1, 2 * ((w + 1) / 2), (h + 1) / 2);
      all.insert(all.end(), c.begin(), c.end());
    }
    for (uint8_t v : all) EXPECT_EQ(v, all[0]) << format;
    return all[0];
  };
  // A weight of 128 stands for the whole of the first source, so 255 * 64 / 128 = 127.5: 127 when
  // truncated, 128 when rounded.
  EXPECT_EQ(uniform(56, 5, 3, 255, 0, 64, false), 127);
  EXPECT_EQ(uniform(1, 5, 3, 255, 0, 64, false), 127);
  EXPECT_EQ(uniform(26, 5, 3, 255, 0, 64, false), 128);
  EXPECT_EQ(uniform(28, 6, 20, 255, 0, 64, false), 128);
  // The same RGB blend gives 128 through the wrapper and 127 through the direct call.
  EXPECT_EQ(uniform(1, 7, 3, 255, 0, 64, true), 128);
  EXPECT_EQ(uniform(56, 4, 2, 1, 0, 64, false), 0);
  EXPECT_EQ(uniform(26, 4, 2, 1, 0, 64, false), 1);
  // Weights above 128 act as 128: 200 must return the first source's 90, not a value beyond it.
  for (int32_t f : {56, 1, 26})
    for (uint8_t w : {uint8_t{128}, uint8_t{200}}) EXPECT_EQ(uniform(f, 4, 4, 90, 20, w, false), 90);
  for (int32_t f : {56, 1, 28}) EXPECT_EQ(uniform(f, 4, 4, 90, 20, 0, false), 20);

  // Odd rows' weights reach the luma only.
  PaddedImage x(26, 4, 2), y(26, 4, 2), d(26, 4, 2), m(56, 4, 2);
  qrv_istab4_ImageYuv420Semiplanar_clear(x.get(), 200, 200, 200);
  qrv_istab4_ImageYuv420Semiplanar_clear(y.get(), 0, 0, 0);
  // The first row alternates full and zero weight and the second holds half weight, so each row
  // leaves a distinct trace.
  test::setPixels(*m.get(), std::vector<uint8_t>{128, 0, 128, 0, 64, 64, 64, 64});
  EXPECT_EQ(qrv_istab4_ImageProc_blend(pc.ctx(), d.get(), x.get(), y.get(), m.get()), 0u);
  EXPECT_EQ(test::pixels<uint8_t>(*d), (std::vector<uint8_t>{200, 0, 200, 0, 100, 100, 100, 100}));
  // Each chroma byte takes the weight of its own column in the even row, so U gets 128 and V gets
  // 0 within one pair. Any use of the second row would pull the values towards 100.
  EXPECT_EQ(test::pixels<uint8_t>(*d, 1, 4, 1), (std::vector<uint8_t>{200, 0, 200, 0}));

  PaddedImage u16(60, 2, 2), yvu(28, 2, 2), u8(56, 2, 2);
  EXPECT_EQ(qrv_istab4_ImageProc_blend(pc.ctx(), u16.get(), u16.get(), u16.get(), u8.get()),
            STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_ImageProc_blend(pc.ctx(), x.get(), yvu.get(), yvu.get(), u8.get()),
            STATUS_BAD_ARGUMENT);
  // The wrapper refuses UINT8 images, which the direct call blends.
  qrv_istab4_BlendJob job{pc.ctx(), u8.get(), u8.get(), u8.get(), u8.get(), 0, 0, 0, 0};
  EXPECT_EQ(qrv_istab4_ImageProc_blendImageWrapper(&job), STATUS_BAD_ARGUMENT);
}

}  // namespace
}  // namespace praxon
