// The element-wise band tasks over callers' jobs: only the job's rectangle is written, by the rule of
// the operation.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "proc_fixture.h"

namespace praxon {
namespace {

using PaddedImage = test::TestImage;
using test::ProcContext;

// Whether exactly the rectangle [x0, x1) x [y0, y1) of `after` differs from `before` as `changed` says.
template <class T, class Changed>
void expectRectangle(const std::vector<T>& before, const std::vector<T>& after, int32_t w, int32_t x0,
                     int32_t y0, int32_t x1, int32_t y1, Changed changed) {
  // Both vectors are row by row without padding, w elements to a row, so the index yields x and y.
  // changed receives that same index and can look up the matching source element; before must be
  // as long as after.
  for (size_t i = 0; i < after.size(); ++i) {
    const int32_t x = static_cast<int32_t>(i) % w, y = static_cast<int32_t>(i) / w;
    if (x >= x0 && x < x1 && y >= y0 && y < y1)
      EXPECT_EQ(after[i], changed(i)) << x << "," << y;
    else
      EXPECT_EQ(after[i], before[i]) << x << "," << y;
  }
}

// The tasks run one after another on the same images, so a fresh copy is taken before each call
// that follows. Reordering the steps would leave a later comparison with stale values.
TEST(BandTasks, ConversionsArithmeticShiftsAndFills) {
  ProcContext pc;
  PaddedImage f(FORMAT_FLOAT, 6, 5), y(FORMAT_UINT8, 6, 5), g(FORMAT_FLOAT, 6, 5), u16(FORMAT_UINT16, 6, 5);
  std::vector<float> values;
  // Within the rectangle lie elements 7 to 9 and 13 to 15, with values from 56.5 to 132.5. The
  // fraction is dropped, so 56.5 becomes 56.
  for (int i = 0; i < 30; ++i) values.push_back(float(i) * 9.5f - 10.0f);
  test::setPixels(*f.get(), values);
  test::fillPattern(*y, 1);
  const auto before = test::pixels<uint8_t>(*y);
  qrv_istab4_ImageProcBandJob cvt{pc.ctx(), y.get(), f.get(), 1, 1, 4, 3};
  EXPECT_EQ(qrv_istab4_ImageProc_cvtWorkerFloatToUint8(&cvt), 0u);
  expectRectangle(before, test::pixels<uint8_t>(*y), 6, 1, 1, 4, 3,
                  [&](size_t i) { return static_cast<uint8_t>(std::clamp(values[i], 0.0f, 255.0f)); });

  test::setPixels(*g.get(), std::vector<float>(30, 2.0f));
  // f is both destination and first source below, so the expected products need this copy.
  const auto fb = test::pixels<float>(*f);
  qrv_istab4_ImageProcBandJob2 mul{pc.ctx(), f.get(), f.get(), g.get(), 0, 2, 6, 5};
  EXPECT_EQ(qrv_istab4_ImageProc_mulWorkerFloat(&mul), 0u);
  expectRectangle(fb, test::pixels<float>(*f), 6, 0, 2, 6, 5, [&](size_t i) { return fb[i] * 2.0f; });

  std::vector<uint16_t> w16;
  for (int i = 0; i < 30; ++i) w16.push_back(static_cast<uint16_t>(i * 1000));
  test::setPixels(*u16.get(), w16);
  const auto yb = test::pixels<uint8_t>(*y);
  // The right edge of 99 lies beyond the 6 columns and must be cut to the image, which is why the
  // check uses 6. A shift by 7 divides by 128: 2000 becomes 15.
  qrv_istab4_ImageProcShiftJob shift{pc.ctx(), y.get(), u16.get(), 7, 2, 0, 99, 2};
  EXPECT_EQ(qrv_istab4_ImageProc_n_shiftWorkerUint8FromUint16Right(&shift), 0u);
  expectRectangle(yb, test::pixels<uint8_t>(*y), 6, 2, 0, 6, 2,
                  [&](size_t i) { return static_cast<uint8_t>(w16[i] >> 7); });

  const auto yc = test::pixels<uint8_t>(*y);
  // The fill value is wider than the element and its low byte is stored: 0x1234 writes 0x34.
  qrv_istab4_ImageProcFillValueJob fill{pc.ctx(), y.get(), 0x1234, 0, 4, 3, 5};
  EXPECT_EQ(qrv_istab4_ImageProc_clearYWorkerUint8(&fill), 0u);
  expectRectangle(yc, test::pixels<uint8_t>(*y), 6, 0, 4, 3, 5, [](size_t) { return uint8_t{0x34}; });
  const auto yd = test::pixels<uint8_t>(*y);
  // A rectangle one column wide at the right edge, where a write too far would reach the guards
  // checked below.
  qrv_istab4_ImageProcFillJob gray{pc.ctx(), y.get(), 5, 0, 6, 5};
  EXPECT_EQ(qrv_istab4_ImageProc_clearWorkerUint8Gray(&gray), 0u);
  expectRectangle(yd, test::pixels<uint8_t>(*y), 6, 5, 0, 6, 5, [](size_t) { return uint8_t{0x80}; });
  EXPECT_TRUE(y.guardsIntact() && f.guardsIntact());
  // A null job must be refused before any field is read.
  EXPECT_EQ(qrv_istab4_ImageProc_cvtWorkerUint8Copy(nullptr), STATUS_BAD_ARGUMENT);
}

}  // namespace
}  // namespace praxon

namespace praxon {
namespace {

using PaddedImage = test::TestImage;
using test::ProcContext;

// Each task is compared with the whole operation on the same input, so a caller splitting the work
// gets identical pixels. The odd width of 7 leaves a last chroma pair that serves one column.
TEST(BandTasks, ConversionsDifferencesBlendsAndResizes) {
  ProcContext pc(2, 64);
  PaddedImage frame(FORMAT_YUV420_SEMIPLANAR, 7, 6), other(FORMAT_YUV420_SEMIPLANAR, 7, 6);
  test::fillPattern(*frame, 3);
  test::fillPattern(*other, 4);
  // Row pairs 2 and 4 of the conversion, and the whole of it through the operation.
  PaddedImage rgb(FORMAT_RGB888, 7, 6), whole(FORMAT_RGB888, 7, 6);
  // Both destinations start from the same pattern, so a difference can come only from what the
  // conversions write.
  test::fillPattern(*rgb, 5);
  test::fillPattern(*whole, 5);
  ASSERT_EQ(qrv_istab4_ImageProc_cvtImageYuv420(pc.ctx(), whole.get(), frame.get()), 0u);
  // Bands go by two rows because one chroma row serves two luma rows; the three jobs together
  // cover all 6 rows.
  for (int32_t y0 : {0, 2, 4}) {
    qrv_istab4_ImageProcRowPairJob job{rgb.get(), frame.get(), y0, y0 + 2};
    EXPECT_EQ(qrv_istab4_ImageProc_cvtImageYuv420WorkerRgb888(&job), 0u);
  }
  EXPECT_TRUE(test::samePixels(*rgb, *whole));
  PaddedImage map(FORMAT_UINT8, 7, 6), mapWhole(FORMAT_UINT8, 7, 6);
  ASSERT_EQ(qrv_istab4_ImageProc_abssub(pc.ctx(), mapWhole.get(), frame.get(), other.get()), 0u);
  // This job puts its row range, 0 to 6, before the images, unlike the rectangle jobs.
  qrv_istab4_ImageProcColourJob colour{pc.ctx(), 0, 6, map.get(), frame.get(), other.get()};
  EXPECT_EQ(qrv_istab4_ImageProc_abssubWorkerYuv420(&colour), 0u);
  EXPECT_TRUE(test::samePixels(*map, *mapWhole));
  PaddedImage blended(FORMAT_YUV420_SEMIPLANAR, 7, 6), blendedWhole(FORMAT_YUV420_SEMIPLANAR, 7, 6),
      w(FORMAT_UINT8, 7, 6);
  test::fillPattern(*w, 6);
  // Keeps every weight at 127 or less, below the 128 that stands for the whole first source. Rows
  // are stepped by pitch, which may exceed the width.
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 7; ++x) (*w).planes[0].data[y * (*w).planes[0].pitch + x] &= 127;
  ASSERT_EQ(qrv_istab4_ImageProc_blend(pc.ctx(), blendedWhole.get(), frame.get(), other.get(), w.get()), 0u);
  // Here the rectangle must be filled in, because the task works on what the job names.
  qrv_istab4_BlendJob blend{pc.ctx(), blended.get(), frame.get(), other.get(), w.get(), 0, 0, 7, 6};
  EXPECT_EQ(qrv_istab4_ImageProc_blendWorkerYuv420(&blend), 0u);
  EXPECT_TRUE(test::samePixels(*blended, *blendedWhole));
  PaddedImage small(FORMAT_UINT8, 13, 5), smallWhole(FORMAT_UINT8, 13, 5), luma(FORMAT_UINT8, 7, 6);
  // The wrapper takes the frame itself, so its reference is built in two steps: extract the luma,
  // then resize it. Going from 7 x 6 to 13 x 5 enlarges one axis and shrinks the other.
  ASSERT_EQ(qrv_istab4_ImageProc_cvt(pc.ctx(), luma.get(), frame.get()), 0u);
  ASSERT_EQ(qrv_istab4_ImageProc_resizeImage(pc.ctx(), smallWhole.get(), luma.get()), 0u);
  EXPECT_EQ(qrv_istab4_ImageProc_resizerImageUint8Wrapper(pc.ctx(), small.get(), frame.get()), 0u);
  EXPECT_TRUE(test::samePixels(*small, *smallWhole));
}

}  // namespace
}  // namespace praxon

namespace praxon {
namespace {

using PaddedImage = test::TestImage;
using test::ProcContext;

// Two passes that each transpose bring the image back upright, so the intermediate image is h x w
// with 16-bit elements. The second task reads what the first wrote, and their order is fixed.
TEST(BandTasks, TransposingAndBoxPasses) {
  ProcContext pc;
  const int32_t w = 11, h = 7;
  PaddedImage src(FORMAT_UINT8, w, h), temp(FORMAT_UINT16, h, w), out(FORMAT_UINT8, w, h),
      whole(FORMAT_UINT8, w, h);
  test::fillPattern(*src, 2);
  ASSERT_EQ(qrv_istab4_ImageProc_boxBlur2(pc.ctx(), whole.get(), src.get(), 5), 0u);
  qrv_istab4_ImageProcWindowJob first{pc.ctx(), temp.get(), src.get(), 5, 0, 0, w, h};
  // The rectangle is in the coordinates of the pass's source, hence h by w here and w by h in the
  // first job.
  qrv_istab4_ImageProcWindowJob second{pc.ctx(), out.get(), temp.get(), 5, 0, 0, h, w};
  EXPECT_EQ(qrv_istab4_ImageProc_boxBlur2WorkerUint8T(&first), 0u);
  EXPECT_EQ(qrv_istab4_ImageProc_boxBlur2WorkerUint8Back(&second), 0u);
  EXPECT_TRUE(test::samePixels(*out, *whole));
  // A Gaussian of three taps, 1/4 1/2 1/4, through the two Gaussian tasks.
  const int32_t taps[3] = {8192, 16384, 8192};
  // The pointer goes to the centre tap, so a radius of 1 reaches taps[0] to taps[2]. The taps sum
  // to 32768, which stands for 1; the array must outlive both jobs.
  qrv_istab4_ImageProcKernelJob g1{pc.ctx(), temp.get(), src.get(), 1, taps + 1, 0, 0, w, h};
  qrv_istab4_ImageProcKernelJob g2{pc.ctx(), out.get(), temp.get(), 1, taps + 1, 0, 0, h, w};
  EXPECT_EQ(qrv_istab4_ImageProc_gaussBlur2WorkerUint8T(&g1), 0u);
  EXPECT_EQ(qrv_istab4_ImageProc_gaussBlur2WorkerUint8Back(&g2), 0u);
  const auto in = test::pixels<uint8_t>(*src), got = test::pixels<uint8_t>(*out);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // The reference is the full two-dimensional sum, with the edge pixels repeated outside the
      // image. The centre weighs 1/4 and each corner 1/16.
      double s = 0;
      for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i)
          s += (i ? 0.25 : 0.5) * (j ? 0.25 : 0.5) *
               in[std::clamp(y + j, 0, h - 1) * w + std::clamp(x + i, 0, w - 1)];
      // Rounding to nearest costs up to 0.5; the other 0.02 leaves room for precision lost between
      // the two passes.
      EXPECT_LE(std::abs(got[y * w + x] - s), 0.52) << x << "," << y;
    }
  PaddedImage f(FORMAT_FLOAT, w, h), rows(FORMAT_FLOAT, w, h), sums(FORMAT_FLOAT, w, h),
      fw(FORMAT_FLOAT, w, h);
  std::vector<float> v;
  // Small whole numbers keep the sums exact in float, so the order of additions cannot make the
  // two results differ.
  for (int i = 0; i < w * h; ++i) v.push_back(float(i % 13));
  test::setPixels(*f.get(), v);
  ASSERT_EQ(qrv_istab4_ImageProc_boxSum(pc.ctx(), fw.get(), f.get(), 4), 0u);
  // A size of 4 in the operation corresponds to a radius of 2 here. Unlike the blur tasks these
  // keep the orientation, so the image of row sums is w x h as well.
  qrv_istab4_ImageProcRadiusJob r1{rows.get(), f.get(), 2, 0, 0, w, h};
  qrv_istab4_ImageProcRadiusJob r2{sums.get(), rows.get(), 2, 0, 0, w, h};
  EXPECT_EQ(qrv_istab4_ImageProc_boxSumWorkerFloatH(&r1), 0u);
  EXPECT_EQ(qrv_istab4_ImageProc_boxSumWorkerFloatV(&r2), 0u);
  EXPECT_TRUE(test::samePixels(*sums, *fw));
  qrv_istab4_ImageProcWindowJob bad{pc.ctx(), out.get(), src.get(), 5, 0, 0, w, h};
  EXPECT_EQ(qrv_istab4_ImageProc_boxBlur2WorkerUint8T(&bad), STATUS_BAD_ARGUMENT);  // not transposed
}

}  // namespace
}  // namespace praxon

namespace praxon {
namespace {

// The destination has the right transposed shape, 3 x 5 for a 5 x 3 source, so the width of its
// elements is the sole reason to refuse.
TEST(BandTasks, PassesRefuseNarrowerElements) {
  test::ProcContext pc;
  test::TestImage src(FORMAT_UINT8, 5, 3), narrow(FORMAT_UINT8, 3, 5);
  qrv_istab4_ImageProcWindowJob job{pc.ctx(), narrow.get(), src.get(), 3, 0, 0, 5, 3};
  EXPECT_EQ(qrv_istab4_ImageProc_boxBlur2WorkerUint8T(&job), STATUS_BAD_ARGUMENT);  // 16-bit results
  EXPECT_TRUE(narrow.guardsIntact());
}

// Tasks that read or write 2- or 4-byte elements, handed "UINT8" images of 1-byte elements: each is
// refused before it reads or writes past the rows of a plane.
TEST(BandTasks, TasksOfWideElementsRefuseBytePlanes) {
  test::ProcContext pc;
  using Task = KitStatus (*)(void*);
  // A real buffer and real taps are supplied so that a refusal cannot be put down to a missing
  // pointer.
  std::vector<int16_t> buffer(4096);
  const int16_t taps[8] = {1, 2, 3, 4, 3, 2, 1, 0};
  // Every task takes a void pointer, so the compiler cannot check the job type. Each list must
  // hold only tasks that read the job built in its loop.
  for (const Task task :
       {qrv_istab4_ImageProc_boxSumWorkerFloatH, qrv_istab4_ImageProc_boxSumWorkerFloatV,
        qrv_istab4_ImageProc_boxSumWorkerInt32H, qrv_istab4_ImageProc_boxSumWorkerInt32V,
        qrv_istab4_ImageProc_boxSumWorkerUint16H, qrv_istab4_ImageProc_boxSumWorkerUint16V}) {
    // Fresh images for each task, so a damaged guard points to the task that has just run.
    test::TestImage src(FORMAT_UINT8, 8, 6), dst(FORMAT_UINT8, 8, 6);
    qrv_istab4_ImageProcRadiusJob job{dst.get(), src.get(), 1, 0, 0, 8, 6};
    EXPECT_EQ(task(&job), STATUS_BAD_ARGUMENT);
    EXPECT_TRUE(dst.guardsIntact());
  }
  for (const Task task : {qrv_istab4_ImageProc_gauss7PrepareUint16, qrv_istab4_ImageProc_gauss7RunUint16,
                          qrv_istab4_ImageProc_gauss5PrepareUint16, qrv_istab4_ImageProc_gauss3RunUint16,
                          qrv_istab4_ImageProc_gauss7PrepareUint88, qrv_istab4_ImageProc_gauss7RunUint88}) {
    test::TestImage src(FORMAT_UINT8, 8, 6), dst(FORMAT_UINT8, 8, 6);
    // taps + 3 is the centre value 4, with three taps on either side for the widest kernel. The
    // last two arguments are the row range.
    qrv_istab4_ImageProcHaloJob job{dst.get(), src.get(), buffer.data(), taps + 3, 0, 6};
    EXPECT_EQ(task(&job), STATUS_BAD_ARGUMENT);
    EXPECT_TRUE(dst.guardsIntact());
  }
  for (const Task task :
       {qrv_istab4_ImageProc_shrinkaverageImageInt32, qrv_istab4_ImageProc_shrinkaverageImageUint16,
        qrv_istab4_ImageProc_shrinkaverageImageUV}) {
    test::TestImage src(FORMAT_UINT8, 8, 6), dst(FORMAT_UINT8, 4, 3);
    // The destination is exactly half the source and the rectangle spans it, so the sizes give no
    // cause for refusal.
    qrv_istab4_ImageProcBandJob job{pc.ctx(), dst.get(), src.get(), 0, 0, 4, 3};
    EXPECT_EQ(task(&job), STATUS_BAD_ARGUMENT);
    EXPECT_TRUE(dst.guardsIntact());
  }
  test::TestImage bytes(FORMAT_UINT8, 8, 6);
  EXPECT_EQ(qrv_istab4_ImageProc_ImageFloat_clearY(pc.ctx(), bytes.get(), 1.0f), STATUS_BAD_ARGUMENT);
  EXPECT_TRUE(bytes.guardsIntact());
}

}  // namespace
}  // namespace praxon

namespace praxon {
namespace {

// Resizing in bands must give the same pixels as the whole operation, wherever the cuts fall.
TEST(BandTasks, ResizeBandsOfACaller) {
  test::ProcContext pc;
  test::TestImage src(FORMAT_UINT16, 9, 6), dst(FORMAT_UINT16, 20, 13), whole(FORMAT_UINT16, 20, 13);
  test::fillPattern(*src, 3);
  ASSERT_EQ(qrv_istab4_ImageProc_resizeImage(pc.ctx(), whole.get(), src.get()), 0u);
  // Two row buffers with one element for each of the 20 destination columns. The bands share them,
  // so each call starts with whatever the previous one left there.
  std::vector<uint16_t> a(20), b(20);
  // The cuts are uneven, 5, 1 and 7 rows, so a band may be a single row and may start between
  // source rows.
  for (const auto& [y0, y1] : {std::pair{0, 5}, std::pair{5, 6}, std::pair{6, 13}}) {
    qrv_istab4_ImageProcResizeJob job{pc.ctx(), dst.get(), src.get(), a.data(), b.data(), 0, y0, 20, y1};
    EXPECT_EQ(qrv_istab4_ImageProc_resizerImageUint16(&job), 0u);
  }
  EXPECT_TRUE(test::samePixels(*dst, *whole));
  // Starting at column 3 is refused: a band of this task must span the full width, though its rows
  // may be chosen freely.
  qrv_istab4_ImageProcResizeJob part{pc.ctx(), dst.get(), src.get(), a.data(), b.data(), 3, 0, 20, 13};
  EXPECT_EQ(qrv_istab4_ImageProc_resizerImageUint16(&part), STATUS_BAD_ARGUMENT);
}

}  // namespace
}  // namespace praxon
