// Unnormalised box sums: a row pass into a temporary and a column pass into the destination (or, for
// "RGB888", two transposing passes), both on the running window sum.

#include <algorithm>

#include "kit/image/scoped_image.h"
#include "kit/imageproc/box_line.h"
#include "kit/imageproc/transpose_pass.h"

namespace praxon {
namespace {

// Sums held as T itself: "FLOAT" in single precision, "INT32" wrapping modulo 2^32, "UINT16" modulo
// 65536.
template <class T>
using SumOf = std::conditional_t<std::is_same_v<T, float>, float,
                                 std::conditional_t<std::is_same_v<T, int32_t>, uint32_t, uint16_t>>;

template <class T>
struct RowJob {
  PassPlane in, out;
  int32_t r;
  int32_t y0, y1;
};

template <class T>
KitStatus rowSums(RowJob<T>& job) {
  for (int32_t y = job.y0; y < job.y1; ++y) {
    const T* in = reinterpret_cast<const T*>(job.in.data + ptrdiff_t{y} * job.in.pitch);
    T* out = reinterpret_cast<T*>(job.out.data + ptrdiff_t{y} * job.out.pitch);
    // With r = 1 the row 1 2 3 gives 1 + 1 + 2 = 4, then 6, then 2 + 3 + 3 = 8. The element
    // leaving the window lies r + 1 behind x, where results are already stored, so `out` must not
    // be the row being read.
    runningSum<SumOf<T>, 1>(in, job.in.width, job.r,
                            [&](int32_t x, int, SumOf<T> s) { out[x] = static_cast<T>(s); });
  }
  return STATUS_OK;
}

// One band of the column pass, cut by columns x0 up to but not including x1. Each row is built
// from the finished row above it in the same columns, so column bands do not depend on each other,
// whereas row bands would.
template <class T>
struct ColumnJob {
  PassPlane in, out;
  int32_t r;
  int32_t x0, x1;
};

// Each destination row from the one above it. In single precision the columns of whole groups of
// eight add (entering - leaving) to the row above, the rest subtract first and add after.
template <class T>
KitStatus columnSums(ColumnJob<T>& job) {
  using S = SumOf<T>;
  // `grouped` comes from the whole width, not from the band, so the float formula of a column does
  // not change with the way the columns are split. A width of 21 gives 16: columns 0 to 15 are
  // grouped, 16 to 20 are the rest.
  const int32_t h = job.in.height, r = job.r, grouped = job.in.width & ~7;
  auto in = [&](int64_t y) {
    return reinterpret_cast<const T*>(job.in.data + std::clamp<int64_t>(y, 0, h - 1) * job.in.pitch);
  };
  auto out = [&](int32_t y) { return reinterpret_cast<T*>(job.out.data + ptrdiff_t{y} * job.out.pitch); };
  T* d0 = out(0);
  // With h = 3 and r = 5 the first window takes row 0 six times, rows 1 and 2 once each and then
  // row 2 three times more: 11 rows, which is 2 r + 1.
  const int32_t inside = std::min(r, h - 1);  // rows below the first that the first window reaches
  for (int32_t x = job.x0; x < job.x1; ++x) {
    S s = static_cast<S>(static_cast<S>(int64_t{r} + 1) * static_cast<S>(in(0)[x]));
    for (int32_t i = 1; i <= inside; ++i) s = static_cast<S>(s + static_cast<S>(in(i)[x]));
    d0[x] = static_cast<T>(addCopies(s, static_cast<S>(in(h - 1)[x]), static_cast<uint64_t>(r - inside)));
  }
  // Rows go from top to bottom because each one reads its predecessor back from the destination.
  // For r = 1 and a column 1, 2, 3, row 0 holds 4, row 1 gets 4 + 3 - 1 = 6 and row 2 gets 6 + 3 -
  // 1 = 8.
  for (int32_t y = 1; y < h; ++y) {
    const T* enter = in(int64_t{y} + r);
    const T* leave = in(int64_t{y} - r - 1);
    const T* prev = out(y - 1);
    T* d = out(y);
    for (int32_t x = job.x0; x < job.x1; ++x) {
      const S p = static_cast<S>(prev[x]), e = static_cast<S>(enter[x]), l = static_cast<S>(leave[x]);
      // The two float orders can round differently: with p = 16777218 and e = l = 1 the first
      // gives 16777218, the second 16777216.
      if constexpr (std::is_same_v<T, float>)
        d[x] = x < grouped ? p + (e - l) : (p - l) + e;
      else
        d[x] = static_cast<T>(static_cast<S>(p + static_cast<S>(e - l)));
    }
  }
  return STATUS_OK;
}

template <class T>
KitStatus separableSums(const qrv_istab4_ImageProc& ctx, qrv_istab4_Image& dst, const qrv_istab4_Image& src,
                        int32_t rx, int32_t ry) {
  // The temporary is needed since columnSums still reads rows up to ry + 1 above the one it
  // writes.
  ScopedImage temp(ctx.arena);
  if (failed(temp.init(dst.width, dst.height, dst.format))) return STATUS_NO_MEMORY;
  const PassPlane in = passPlane(src), t = passPlane(*temp.get()), out = passPlane(dst);
  const KitStatus rows =
      runRowBands<rowSums<T>>(ctx.executor, BandPlan::fixed(t.height), RowJob<T>{in, t, rx, 0, 0});
  if (failed(rows)) return rows;
  // The row pass has to be complete by now: over its whole height a column band reads every row of
  // the temporary.
  const BandPlan columns = BandPlan::columns(out.width);
  return rows | runBands<columnSums<T>>(ctx.executor, columns, [&](int32_t, Rows band) {
           return ColumnJob<T>{t, out, ry, band.begin, band.end};
         });
}

// Per-channel sums of three-channel lines, stored modulo 65536, written transposed.
template <class InT>
struct RgbSumLine {
  using In = InT;
  using Out = uint16_t;
  static constexpr int kChannels = 3;
  int32_t r;
  // Element x of the line goes x pitches down, so a row becomes a column. Dropping the high bits
  // does not alter the next pass modulo 65536, as the low 16 bits of a sum depend only on the low
  // 16 bits of its terms.
  void apply(const In* row, int32_t n, uint8_t* column, int32_t pitch) const {
    runningSum<uint32_t, 3>(row, n, r, [&](int32_t x, int c, uint32_t s) {
      reinterpret_cast<uint16_t*>(column + ptrdiff_t{x} * pitch)[c] = static_cast<uint16_t>(s);
    });
  }
};

KitStatus rgbSums(const qrv_istab4_ImageProc& ctx, qrv_istab4_Image& dst, const qrv_istab4_Image& src,
                  int32_t rx, int32_t ry) {
  ScopedImage temp(ctx.arena);
  // Width and height are swapped: a 640 x 480 source needs a temporary 480 wide and 640 high. The
  // second pass sums along its lines, which are the source's columns, and turns the image upright
  // again.
  if (failed(temp.init(src.height, src.width, FORMAT_RGB161616))) return STATUS_NO_MEMORY;
  const PassPlane t = passPlane(*temp.get());
  const KitStatus first = transposePass(ctx.executor, RgbSumLine<uint8_t>{rx}, passPlane(src), t);
  if (failed(first)) return first;
  return first | transposePass(ctx.executor, RgbSumLine<uint16_t>{ry}, t, passPlane(dst));
}

// kx, ky the window sizes, twoSizes for boxSum2, whose limits and members differ.
KitStatus boxSums(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst, const qrv_istab4_Image* src, int32_t kx,
                  int32_t ky, bool twoSizes) {
  if (!validArguments(ctx, dst, src)) return STATUS_BAD_ARGUMENT;
  const int32_t k = keyOf(*dst, *src);
  if (k == key(FORMAT_RGB161616, FORMAT_RGB888)) {
    // At 15 x 15 the largest sum, 225 * 255 = 57375, fits 16 bits; at 25 x 25 it can reach 159375,
    // which is stored as 28303.
    const int32_t limit = twoSizes ? 25 : 15;
    // Sizes below 1 give a negative radius; they are refused before k - 1 is formed.
    if (kx < 1 || ky < 1 || kx > limit || ky > limit) return STATUS_BAD_ARGUMENT;
    // An even size counts as the odd size below it: 4 gives radius 1, a window of 3.
    const int32_t rx = (kx - 1) >> 1, ry = (ky - 1) >> 1;
    if (dst->width != src->width || dst->height != src->height) return STATUS_BAD_ARGUMENT;
    if (dst->width == 0 || dst->height == 0) return STATUS_OK;
    return rgbSums(*ctx, *dst, *src, rx, ry);
  }
  // Here an even size counts as the odd size above it: 4 gives radius 2, a window of 5.
  const int32_t rx = kx / 2, ry = ky / 2;
  const bool accepted = k == key(FORMAT_FLOAT, FORMAT_FLOAT) || k == key(FORMAT_INT32, FORMAT_INT32) ||
                        (!twoSizes && k == key(FORMAT_UINT16, FORMAT_UINT16));
  if (!accepted || rx < 0 || ry < 0) return STATUS_BAD_ARGUMENT;
  if (dst->width != src->width || dst->height != src->height) return STATUS_BAD_ARGUMENT;
  // Must come before the passes: columnSums reads row 0 and clamps to h - 1, which needs at least
  // one row.
  if (dst->width == 0 || dst->height == 0) return STATUS_OK;
  switch (dst->format) {
    case FORMAT_FLOAT:
      return separableSums<float>(*ctx, *dst, *src, rx, ry);
    case FORMAT_INT32:
      return separableSums<int32_t>(*ctx, *dst, *src, rx, ry);
    default:
      return separableSums<uint16_t>(*ctx, *dst, *src, rx, ry);
  }
}

template <class T>
KitStatus rowBand(void* payload) {
  const auto* j = static_cast<const qrv_istab4_ImageProcRadiusJob*>(payload);
  if (!j || j->r < 0 || !usable(j->dst) || !usable(j->src)) return STATUS_BAD_ARGUMENT;
  if (!bandImagesFit<T>(*j->dst, *j->src)) return STATUS_BAD_ARGUMENT;
  // The band is clipped to the source's rows; one that ends up empty succeeds and writes nothing.
  RowJob<T> job{passPlane(*j->src), passPlane(*j->dst), j->r, std::max(j->y0, 0),
                std::min(j->y1, j->src->height)};
  return job.y0 < job.y1 && job.in.width > 0 ? rowSums<T>(job) : STATUS_OK;
}

// The column sums read the source's rows (the row pass's output) and write those of the destination.
template <class T>
KitStatus columnBand(void* payload) {
  const auto* j = static_cast<const qrv_istab4_ImageProcRadiusJob*>(payload);
  if (!j || j->r < 0 || !usable(j->dst) || !usable(j->src)) return STATUS_BAD_ARGUMENT;
  if (j->dst->width > j->src->width || j->dst->height > j->src->height) return STATUS_BAD_ARGUMENT;
  if (!holdsElements<T>(*j->dst) || !holdsElements<T>(*j->src)) return STATUS_BAD_ARGUMENT;
  // The input is cut to the destination's size, so the lower border repeats the last row the
  // destination has. With 10 source rows, 6 destination rows and r = 2, the window at row 5 takes
  // row 5 three times and does not reach rows 6 and 7.
  PassPlane in = passPlane(*j->src);
  in.width = j->dst->width;
  in.height = j->dst->height;
  ColumnJob<T> job{in, passPlane(*j->dst), j->r, std::max(j->x0, 0), std::min(j->x1, j->dst->width)};
  return job.x0 < job.x1 && in.height > 0 ? columnSums<T>(job) : STATUS_OK;
}

template <class In>
KitStatus rgbBand(void* payload) {
  const auto* j = static_cast<const qrv_istab4_ImageProcWindowJob*>(payload);
  if (!j || j->k < 1) return STATUS_BAD_ARGUMENT;
  // One call sums in one direction and transposes, so a full box takes two, the second with 16-bit
  // input.
  return callerPass(RgbSumLine<In>{(j->k - 1) >> 1}, j->src, j->dst, j->y0, j->y1);
}

}  // namespace
}  // namespace praxon

using namespace praxon;

extern "C" {
KitStatus qrv_istab4_ImageProc_boxSumWorkerFloatH(void* j) { return rowBand<float>(j); }
KitStatus qrv_istab4_ImageProc_boxSumWorkerInt32H(void* j) { return rowBand<int32_t>(j); }
KitStatus qrv_istab4_ImageProc_boxSumWorkerUint16H(void* j) { return rowBand<uint16_t>(j); }
KitStatus qrv_istab4_ImageProc_boxSumWorkerFloatV(void* j) { return columnBand<float>(j); }
KitStatus qrv_istab4_ImageProc_boxSumWorkerInt32V(void* j) { return columnBand<int32_t>(j); }
KitStatus qrv_istab4_ImageProc_boxSumWorkerUint16V(void* j) { return columnBand<uint16_t>(j); }
KitStatus qrv_istab4_ImageProc_boxSumWorkerRgb888T(void* j) { return rgbBand<uint8_t>(j); }
KitStatus qrv_istab4_ImageProc_boxSumWorkerRgb161616T(void* j) { return rgbBand<uint16_t>(j); }
}  // extern "C"

extern "C" {

KitStatus qrv_istab4_ImageProc_boxSum(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                      const qrv_istab4_Image* src, int32_t k) {
  return boxSums(ctx, dst, src, k, k, false);
}

// Refuses "UINT16", which boxSum takes, but allows "RGB888" windows up to 25 rather than 15.
KitStatus qrv_istab4_ImageProc_boxSum2(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                       const qrv_istab4_Image* src, int32_t kx, int32_t ky) {
  return boxSums(ctx, dst, src, kx, ky, true);
}

}  // extern "C"
