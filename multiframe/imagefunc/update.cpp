// Image update: an image blended in place toward another by a smaller weight image stretched
// bilinearly (centre-aligned), with an optional offset map that shifts the other image's luma; and the
// deconvolution entry, which only reserves and gives back its working memory.

#include <algorithm>
#include <utility>

#include "kit/image/image.h"
#include "kit/image/pixel_format.h"
#include "kit/image/scoped_image.h"
#include "kit/imageproc/image_proc.h"
#include "multiframe/imagefunc/engine_bands.h"
#include "multiframe/imagefunc/image_func.h"

namespace praxon {
namespace {

// The two stretched rows around the current output row of one small image, reused from row to row.
class StretchedPair {
 public:
  // The caller owns a and b; each must hold w bytes, since every stretch fills a whole output row.
  StretchedPair(const qrv_istab4_Image* small, uint8_t* a, uint8_t* b, int32_t w)
      : small_(small), a_(a), b_(b), w_(w) {
    // Source columns per output column in Q15. Stretching 4 columns to 16 gives 4 * 32768 / 16 =
    // 8192, a quarter column. The floor of 1 keeps the division for bound_ from dividing by zero
    // when the small image is extremely narrow.
    step_ = std::max<int32_t>(static_cast<int32_t>(int64_t{small->width} * 32768 / w), 1);
    // Centre alignment puts output column 0 at (small width / w - 1) / 2 source columns. For 4 to
    // 16 that is -12 * 32768 / 32 = -12288, or -0.375 of a column, so the start is negative
    // whenever the image is enlarged.
    start_ = static_cast<int32_t>((int64_t{small->width - w} * 32768) / (int64_t{2} * w));
    // 262144 is eight source columns in Q15, so bound_ lies as many output columns before the end
    // of the row as eight source columns cover.
    bound_ = w - 262144 / step_;
  }
  // Output rows that fall between the same two small rows cost no stretching.
  void moveTo(int32_t r0, int32_t r1) {
    if (r0 == r0_ && r1 == r1_) return;
    // One step down, say from (0, 1) to (1, 2): the old lower row is already the new upper one, so
    // only row 2 is stretched, over the outdated upper buffer, and the pointers trade places. The
    // order matters, because swapping first would overwrite the row being kept.
    if (r0 == r1_) {
      stretch(a_, r1);
      std::swap(a_, b_);
    } else {
      stretch(a_, r0);
      stretch(b_, r1);
    }
    r0_ = r0, r1_ = r1;
  }
  const uint8_t* upper() const { return a_; }
  const uint8_t* lower() const { return b_; }

 private:
  void stretch(uint8_t* out, int32_t row) const {
    qrv_istab4_ImageProc_resizerLineUint8(out, w_, bound_, small_, row, step_, start_);
  }
  const qrv_istab4_Image* small_;
  uint8_t *a_, *b_;
  int32_t w_, step_, start_, bound_;
  // No clamped row is -1, so the first moveTo always stretches both rows.
  int32_t r0_ = -1, r1_ = -1;
};

// Whether img can be blended toward other through the weights and the optional offset map. Each pixel
// of img that is blended (an odd last row is not) takes other's at the same place, chroma too unless
// img is luma only; the weights and offsets are bytes, the offsets read on the weights' rows.
bool updateTakes(const qrv_istab4_Image* img, const qrv_istab4_Image* other, const qrv_istab4_Image* weights,
                 const qrv_istab4_Image* map) {
  // The weights need at least one row, or the clamp to [0, sh - 1] in updateRows would have an
  // empty range.
  if (!img || !other || !weights || weights->width < 1 || weights->height < 1) return false;
  // The map needs the weights' row count but only one column, because it is stretched across by
  // its own width.
  if (!spansAtLeast(*other, img->width, img->height & ~1) || (map && !spansAtLeast(*map, 1, weights->height)))
    return false;
  return framesHold(*img, *other, img->format != FORMAT_UINT8) && holdsFrame(*weights, false) &&
         (!map || holdsFrame(*map, false));
}

// rows holds the upper and lower weight rows, then the upper and lower offset rows. The blend
// overwrites img, so each row must be handled exactly once.
template <bool WithOffsets>
KitStatus updateRows(qrv_istab4_Image& img, const qrv_istab4_Image& other, const qrv_istab4_Image& weights,
                     const qrv_istab4_Image* offsets, int32_t y0, int32_t y1, uint8_t* rows[4]) {
  const int32_t w = img.width, h = img.height, sh = weights.height;
  const bool chroma = img.format != FORMAT_UINT8;
  StretchedPair wPair(&weights, rows[0], rows[1], w);
  // Without offsets this pair is only a placeholder: it is never moved, so it writes nothing and
  // its rows are never read.
  StretchedPair mPair(WithOffsets ? offsets : &weights, rows[2], rows[3], w);
  for (int32_t y = y0; y < y1; ++y) {
    // Centre-aligned row position in Q15, (y + 1/2) * sh / h - 1/2. With sh = 2 and h = 8, row 3
    // gives 12288: i0 = 0 and wy = 48, so the lower row counts 48/128 and the upper 80/128. Row 0
    // gives -12288: i0 = -1, and the clamp makes both rows row 0.
    const int64_t p = ((int64_t{2 * y + 1} * sh - h) * 32768) / (int64_t{2} * h);
    const int32_t i0 = static_cast<int32_t>(p >> 15), wy = static_cast<int32_t>(((p & 32767) + 128) >> 8);
    const int32_t r0 = std::clamp(i0, 0, sh - 1), r1 = std::clamp(i0 + 1, 0, sh - 1);
    wPair.moveTo(r0, r1);
    if (WithOffsets) mPair.moveTo(r0, r1);
    uint8_t* luma = rowOf(img, 0, y);
    const uint8_t* otherLuma = rowOf(other, 0, y);
    // A chroma row is blended once per two luma rows, on the odd one and with that row's weights.
    // Bands must therefore start and end on even rows.
    uint8_t* c = chroma && (y & 1) ? rowOf(img, 1, y >> 1) : nullptr;
    const uint8_t* otherC = c ? rowOf(other, 1, y >> 1) : nullptr;
    const uint8_t *A = wPair.upper(), *B = wPair.lower(), *P = mPair.upper(), *Q = mPair.lower();
    for (int32_t x = 0; x < w; ++x) {
      // m is img's share in 128ths: 128 keeps img and 0 takes the other image. With m = 96, luma
      // 100 against 60 becomes (9600 + 1920 + 64) >> 7 = 90.
      const int32_t m = (wy * B[x] + (128 - wy) * A[x] + 64) >> 7;
      int32_t o = otherLuma[x];
      // A map byte of 128 means no shift; 138 brightens the other luma by 10. Chroma is not
      // shifted.
      if (WithOffsets) o = std::clamp(o + ((wy * Q[x] + (128 - wy) * P[x] + 64) >> 7) - 128, 0, 255);
      luma[x] = static_cast<uint8_t>(std::min((m * luma[x] + (128 - m) * o + 64) >> 7, 255));
      if (c) c[x] = static_cast<uint8_t>((m * c[x] + (128 - m) * otherC[x] + 64) >> 7);
    }
  }
  return STATUS_OK;
}

}  // namespace
}  // namespace praxon

using praxon::KitStatus;

extern "C" {

KitStatus qrv_istab4_ImageStab4ImageFunc_updateImageBand(qrv_istab4_ImageStab4ImageFunc_UpdateImageArgs* a) {
  if (!a || !praxon::updateTakes(a->img, a->other, a->weights, nullptr)) return praxon::STATUS_BAD_ARGUMENT;
  // The weight rows also fill the offset slots, which updateRows<false> leaves untouched.
  uint8_t* rows[4] = {a->rowA, a->rowB, a->rowA, a->rowB};
  return praxon::updateRows<false>(*a->img, *a->other, *a->weights, nullptr, a->y0, a->y1, rows);
}

KitStatus qrv_istab4_ImageStab4ImageFunc_updateImageBandWithMap(
    qrv_istab4_ImageStab4ImageFunc_UpdateImageMapArgs* a) {
  if (!a || !a->map || !praxon::updateTakes(a->img, a->other, a->weights, a->map))
    return praxon::STATUS_BAD_ARGUMENT;
  uint8_t* rows[4] = {a->rowA, a->rowB, a->mapA, a->mapB};
  return praxon::updateRows<true>(*a->img, *a->other, *a->weights, a->map, a->y0, a->y1, rows);
}

KitStatus qrv_istab4_ImageStab4ImageFunc_updateImage(qrv_istab4_ParallelExecutor* executor,
                                                     qrv_istab4_Env* env, qrv_istab4_Image* img,
                                                     const qrv_istab4_Image* other,
                                                     const qrv_istab4_Image* weights,
                                                     const qrv_istab4_Image* map) {
  using namespace praxon;
  if (!env || !updateTakes(img, other, weights, map)) return STATUS_BAD_ARGUMENT;
  const int32_t n = bandCount(executor), w = img->width, h = img->height;
  // Each band gets its own two rows of w bytes, or four with a map, so that bands running together
  // share no scratch. The product is formed in 64 bits because the allocator takes a 32-bit size;
  // a larger request is reported as STATUS_NO_MEMORY.
  const int64_t bytes = int64_t{std::max(n, 0)} * w * (map ? 4 : 2);
  uint8_t* block =
      bytes <= INT32_MAX
          ? static_cast<uint8_t*>(qrv_istab4_Heap2_malloc(&env->heap, static_cast<int32_t>(bytes)))
          : nullptr;
  if (!block) return STATUS_NO_MEMORY;
  auto row = [&](int64_t k) { return block + k * w; };
  KitStatus status;
  if (n < 1) {
    status = qrv_istab4_ParallelExecutor_join(executor);
  } else if (map) {
    status = forkBands<qrv_istab4_ImageStab4ImageFunc_UpdateImageMapArgs,
                       qrv_istab4_ImageStab4ImageFunc_updateImageBandWithMap>(executor, n, [&](int32_t i) {
      // Weight rows fill the first 2n slots and map rows the next 2n: with n = 4, band 1 uses rows
      // 2 and 3, then 10 and 11.
      return qrv_istab4_ImageStab4ImageFunc_UpdateImageMapArgs{img,
                                                               other,
                                                               weights,
                                                               map,
                                                               evenEdge(i, n, h),
                                                               evenEdge(i + 1, n, h),
                                                               row(2 * i),
                                                               row(2 * i + 1),
                                                               row(2 * int64_t{n} + 2 * i),
                                                               row(2 * int64_t{n} + 2 * i + 1)};
    });
  } else {
    status = forkBands<qrv_istab4_ImageStab4ImageFunc_UpdateImageArgs,
                       qrv_istab4_ImageStab4ImageFunc_updateImageBand>(executor, n, [&](int32_t i) {
      // Here the row pointers come before the row range, the reverse of the map variant's argument
      // order.
      return qrv_istab4_ImageStab4ImageFunc_UpdateImageArgs{
          img, other, weights, row(2 * i), row(2 * i + 1), evenEdge(i, n, h), evenEdge(i + 1, n, h)};
    });
  }
  // The bands' arguments point into the block, so it is given back only after the fork or join
  // call has returned, whatever the status.
  qrv_istab4_Heap2_free(&env->heap, block);
  return status;
}

KitStatus qrv_istab4_ImageStab4ImageFunc_deconv_withmap(qrv_istab4_ParallelExecutor*, qrv_istab4_Env* env,
                                                        qrv_istab4_Image*, qrv_istab4_Image* imageB, int32_t,
                                                        int32_t, double, double) {
  using namespace praxon;
  // Of the images only imageB is used, and only for its width.
  if (!env || !imageB) return STATUS_BAD_ARGUMENT;
  // Two sets of five 32-row images, reserved in turn and all given back.
  ScopedImage images[10] = {ScopedImage(env), ScopedImage(env), ScopedImage(env), ScopedImage(env),
                            ScopedImage(env), ScopedImage(env), ScopedImage(env), ScopedImage(env),
                            ScopedImage(env), ScopedImage(env)};
  // Indices alternate between the two sets: 0, 5, 1, 6, and so on to 4, 9.
  for (int32_t i = 0; i < 10; ++i)
    PRAXON_TRY(images[(i & 1) * 5 + i / 2].init(imageB->width, 32, FORMAT_UINT16));
  return STATUS_OK;
}

}  // extern "C"
