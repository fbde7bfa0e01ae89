// The blur score: the difference-of-Gaussians energy of plane 0, band by band.

#include <cstdlib>

#include "kit/image/image.h"
#include "kit/imageproc/image_proc.h"
#include "kit/runtime/arena_block.h"
#include "multiframe/imagefunc/engine_bands.h"
#include "multiframe/imagefunc/image_func.h"
#include "multiframe/imagefunc/seven_tap_bands.h"

namespace praxon {
namespace {

// Sums the absolute difference of two seven-tap Gaussian smoothings over plane 0, splitting the
// rows into bands. evalBlur reserves the row buffers, builds both kernels and one record per band,
// then forks the bands twice: pass 1 fills each band's halo rows, pass 2 slides two row windows
// down the band and writes its partial sum. The partial sums live on evalBlur's stack, so both
// forks have to be joined before it returns.
constexpr int32_t kMaxBands = 64;  // the partial sums of one call

}  // namespace

bool blurScoreTakes(int32_t width, int32_t height) { return sevenTapBandsTake(width, height); }

}  // namespace praxon

using praxon::KitStatus;

extern "C" {

KitStatus qrv_istab4_ImageStab4ImageFunc_evalBlurBandPass1(qrv_istab4_ImageStab4ImageFunc_EvalBlurArgs* a) {
  using namespace praxon;
  PRAXON_TRY(saveHaloRows(a->buffer1, *a->image, a->y0, a->y1, SevenTaps(a->kernel1)));
  return saveHaloRows(a->buffer2, *a->image, a->y0, a->y1, SevenTaps(a->kernel2));
}

KitStatus qrv_istab4_ImageStab4ImageFunc_evalBlurBandPass2(qrv_istab4_ImageStab4ImageFunc_EvalBlurArgs* a) {
  using namespace praxon;
  const qrv_istab4_Image& image = *a->image;
  // Columns below the last multiple of eight take vertical16 and the rest verticalExact: a width
  // of 1003 splits into 1000 and 3.
  const int32_t w = image.width, w8 = w & ~7;
  const SevenTaps t1(a->kernel1), t2(a->kernel2);
  RowWindow7 win1(a->buffer1, w, a->y1), win2(a->buffer2, w, a->y1);
  // Unsigned, so a very large sum wraps instead of overflowing a signed integer.
  uint32_t sum = 0;
  for (int32_t y = a->y0; y < a->y1; ++y) {
    win1.bringIn(image, y, t1);
    win2.bringIn(image, y, t2);
    for (int32_t x = 0; x < w8; ++x)
      sum += static_cast<uint32_t>(std::abs(vertical16(win1, x, t1) - vertical16(win2, x, t2)));
    for (int32_t x = w8; x < w; ++x)
      sum += static_cast<uint32_t>(std::abs(verticalExact(win1, x, t1) - verticalExact(win2, x, t2)));
    win1.advance();
    win2.advance();
  }
  *a->partial = static_cast<int32_t>(sum);
  return STATUS_OK;
}

KitStatus qrv_istab4_ImageStab4ImageFunc_evalBlur(qrv_istab4_ParallelExecutor* executor, qrv_istab4_Env* env,
                                                  int32_t* score, const qrv_istab4_Image* image, int32_t,
                                                  double sigma1, double sigma2) {
  using namespace praxon;
  if (!env || !score || !image) return STATUS_BAD_ARGUMENT;
  // Capped because each band needs its own slot in the fixed partial array.
  const int32_t n = std::min(bandCount(executor), kMaxBands), w = image->width, h = image->height;
  int32_t partial[kMaxBands] = {};
  *score = 0;
  // 40 bytes per column and band: two kernels, ten rows each, two bytes per sample.
  ArenaBlock buffers(env, int64_t{std::max(n, 0)} * w * 40);
  if (!buffers) return STATUS_NO_MEMORY;
  int16_t kernel1[8] = {}, kernel2[8] = {};
  const int32_t taps = 7;
  qrv_istab4_ImageProc_makeGaussianKernelQ15(kernel1, &taps, sigma1);
  qrv_istab4_ImageProc_makeGaussianKernelQ15(kernel2, &taps, sigma2);
  ArenaBlock records(env, int64_t{std::max(n, 0)} *
                              static_cast<int64_t>(sizeof(qrv_istab4_ImageStab4ImageFunc_EvalBlurArgs)));
  if (!records) return STATUS_NO_MEMORY;
  // Leaves before edge could divide by a zero band count.
  if (n < 1) return qrv_istab4_ParallelExecutor_join(executor);
  auto* bands = records.as<qrv_istab4_ImageStab4ImageFunc_EvalBlurArgs>();
  auto* rows = buffers.as<int16_t>();
  // Rounds i * h / n up, so neighbouring bands share an edge and no row is counted twice: h = 10,
  // n = 4 gives 0, 3, 5, 8, 10.
  auto edge = [&](int32_t i) {
    return std::min(h, std::max(0, static_cast<int32_t>((int64_t{i} * h + n - 1) / n)));
  };
  // The buffers for kernel 1 of all bands come first, then those for kernel 2.
  for (int32_t i = 0; i < n; ++i)
    bands[i] = {image,
                rows + int64_t{i} * 10 * w,
                rows + (int64_t{n} + i) * 10 * w,
                kernel1,
                kernel2,
                &partial[i],
                edge(i),
                edge(i + 1)};
  using Args = qrv_istab4_ImageStab4ImageFunc_EvalBlurArgs;
  PRAXON_TRY((forkBands<Args, qrv_istab4_ImageStab4ImageFunc_evalBlurBandPass1>(
      executor, n, [&](int32_t i) { return bands[i]; })));
  // Starts only after the join inside the first forkBands, since a band's windows read what pass 1
  // stored.
  PRAXON_TRY((forkBands<Args, qrv_istab4_ImageStab4ImageFunc_evalBlurBandPass2>(
      executor, n, [&](int32_t i) { return bands[i]; })));
  uint32_t total = 0;
  for (int32_t i = 0; i < n; ++i) total += static_cast<uint32_t>(partial[i]);
  *score = static_cast<int32_t>(total);
  return STATUS_OK;
}

}  // extern "C"
