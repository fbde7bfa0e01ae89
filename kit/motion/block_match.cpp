// The 7 x 7 block matcher: zero-mean absolute differences in 16.16 over a spiral of whole-pixel
// candidates around the prediction.

#include <cstdlib>
#include <cstring>
#include <utility>

#include "kit/motion/block_aligner.h"
#include "kit/motion/spiral.h"

using namespace praxon;

namespace {

// 49 x 256 in 16.16: a mean difference of 256 a pixel, worse than any real candidate.
constexpr int32_t kWorstCost = 0x31000000;

// S x 65536 / 49, approximated in 32 bits.
int32_t meanOf(int32_t sum) { return 1337 * sum + ((15381 * sum) >> 15); }

const uint8_t* pixel(const qrv_istab4_Image* img, int32_t x, int32_t y) {
  return img->planes[0].data + static_cast<ptrdiff_t>(y) * img->planes[0].pitch + x;
}

// True when the 7 x 7 square around (x, y) lies in the image: three pixels are needed on each
// side, so x runs from 3 to width - 4.
bool inside(const qrv_istab4_Image* img, int32_t x, int32_t y) {
  return x > 2 && y > 2 && x < img->width - 3 && y < img->height - 3;
}

// A whole-pixel position with its 16.16 cost.
struct Candidate {
  int32_t x, y, cost;
};

// The start of a search and its radius; false when the search square does not fit the image.
bool startOf(const qrv_istab4_Image* img, const int32_t* xQ15, const int32_t* yQ15, const int32_t* radius,
             int32_t* x0, int32_t* y0, int32_t* r) {
  if (!img || !img->planes[0].data || !xQ15 || !yQ15 || !radius) return false;
  *x0 = *xQ15 >> 15;
  *y0 = *yQ15 >> 15;
  *r = *radius;
  // Every candidate of the square needs its own margin of three pixels. With width 20 and radius
  // 4, x0 may run from 7 to 12.
  return !(*y0 - *r < 3 || *y0 + 3 + *r >= img->height || *x0 - *r < 3 || *x0 + 3 + *r >= img->width);
}

}  // namespace

extern "C" {

KitStatus qrv_istab4_KinetraBlockBM7x7_init(qrv_istab4_KinetraBlockBM7x7* tpl, const qrv_istab4_Image* img,
                                            int32_t x, int32_t y, int32_t) {
  if (!tpl || !img || !img->planes[0].data || !inside(img, x, y)) return STATUS_FAILED;
  int32_t sum = 0;
  for (int i = 0; i < 7; ++i) {
    const uint8_t* row = pixel(img, x - 3, y - 3 + i);
    for (int j = 0; j < 7; ++j) sum += tpl->patch[7 * i + j] = row[j];
  }
  // The mean keeps 16 fraction bits: a patch of all 100 has sum 4900 and gives 6551300 + 2300 =
  // 6553600, which is 100 x 65536.
  tpl->mean = meanOf(sum);
  return STATUS_OK;
}

void qrv_istab4_KinetraBlockBM7x7_evalSad(const qrv_istab4_KinetraBlockBM7x7* tpl,
                                          const qrv_istab4_Image* img, int32_t x, int32_t y, int32_t best,
                                          int32_t* bestX, int32_t* bestY, int32_t* bestCost) {
  int32_t sum = 0;
  for (int i = 0; i < 7; ++i) {
    const uint8_t* row = pixel(img, x - 3, y - 3 + i);
    for (int j = 0; j < 7; ++j) sum += row[j];
  }
  // Added to patch minus row, this removes both means, so a uniform change of brightness costs
  // nothing: a candidate 10 brighter everywhere has differences of -10 and d of +10.
  const int64_t d = static_cast<int64_t>(meanOf(sum)) - tpl->mean;
  int64_t cost = 0;
  for (int i = 0; i < 7; ++i) {
    const uint8_t* row = pixel(img, x - 3, y - 3 + i);
    for (int j = 0; j < 7; ++j) cost += std::llabs((tpl->patch[7 * i + j] - row[j]) * int64_t{65536} + d);
    // The sum only grows, so a candidate that has reached best cannot win. On a tie the earlier
    // candidate stays, and a cost that gets past the last row is below best and so fits 32 bits.
    if (cost >= best) return;
  }
  *bestX = x;
  *bestY = y;
  *bestCost = static_cast<int32_t>(cost);
}

KitStatus qrv_istab4_KinetraBlockBM7x7_alignment(qrv_istab4_KinetraBlockBM7x7* tpl,
                                                 const qrv_istab4_Image* img, int32_t* xQ15, int32_t* yQ15,
                                                 const int32_t* radius, int32_t*) {
  int32_t x0, y0, r;
  // A search that cannot start still reports success and leaves the position as it was.
  if (!tpl || !startOf(img, xQ15, yQ15, radius, &x0, &y0, &r)) return STATUS_OK;
  // The prediction stays the answer, without its fraction, if no candidate costs less than
  // kWorstCost.
  Candidate best{x0, y0, kWorstCost};
  forEachSpiral(r, [&](int32_t dx, int32_t dy) {
    const int32_t x = x0 + dx, y = y0 + dy;
    if (inside(img, x, y))
      qrv_istab4_KinetraBlockBM7x7_evalSad(tpl, img, x, y, best.cost, &best.x, &best.y, &best.cost);
  });
  *xQ15 = best.x << 15;
  *yQ15 = best.y << 15;
  return STATUS_OK;
}

KitStatus qrv_istab4_KinetraBlockBM7x7_alignmentWithRel(qrv_istab4_KinetraBlockBM7x7* tpl,
                                                        const qrv_istab4_Image* img, int32_t* xQ15,
                                                        int32_t* yQ15, const int32_t* radius,
                                                        int32_t* reliability) {
  int32_t x0, y0, r;
  if (!tpl || !startOf(img, xQ15, yQ15, radius, &x0, &y0, &r)) return STATUS_OK;
  // Both start at the worst cost, and best.cost never exceeds second.cost after a step.
  Candidate best{x0, y0, kWorstCost}, second = best;
  forEachSpiral(r, [&](int32_t dx, int32_t dy) {
    const int32_t x = x0 + dx, y = y0 + dy;
    if (!inside(img, x, y)) return;
    // Scored against the runner-up, so that a candidate between the two is kept as well. With
    // costs 10 and 20, a candidate of 5 replaces the 20 and the swap leaves 5 and 10; one of 15
    // leaves 10 and 15.
    qrv_istab4_KinetraBlockBM7x7_evalSad(tpl, img, x, y, second.cost, &second.x, &second.y, &second.cost);
    if (second.cost < best.cost) std::swap(best, second);
  });
  *xQ15 = best.x << 15;
  *yQ15 = best.y << 15;
  if (reliability) {
    // The lead of the best over the runner-up, rounded up to whole grey levels summed over the
    // patch: any lead above zero gives at least 1, a tie gives 0. If a single candidate was
    // scored, second still holds kWorstCost.
    const int64_t gap = (static_cast<int64_t>(second.cost) - best.cost + 65535) >> 16;
    *reliability = static_cast<int32_t>(gap < 0 ? 0 : (gap > 255 ? 255 : gap));
  }
  return STATUS_OK;
}

int32_t qrv_istab4_KinetraBlockBM7x7_getPackedSize(const qrv_istab4_KinetraBlockBM7x7*) {
  // Must stay equal to the 68 bytes that pack writes: 49 of patch, 3 of zeros and four fields of
  // 4.
  return sizeof(qrv_istab4_KinetraBlockBM7x7);
}

KitStatus qrv_istab4_KinetraBlockBM7x7_pack(qrv_istab4_KinetraBlockBM7x7* tpl, uint8_t* out, int32_t x,
                                            int32_t y, int32_t score) {
  if (!tpl || !out) return STATUS_BAD_ARGUMENT;
  tpl->x = x;
  tpl->y = y;
  tpl->score = score;
  std::memcpy(out, tpl->patch, 49);
  // The gap is cleared so that equal templates pack to equal bytes.
  std::memset(out + 49, 0, 3);
  putLe32(out + 52, x);
  putLe32(out + 56, y);
  putLe32(out + 60, score);
  putLe32(out + 64, tpl->mean);
  return STATUS_OK;
}

KitStatus qrv_istab4_KinetraBlockBM7x7_unpack(qrv_istab4_KinetraBlockBM7x7* tpl, int32_t* x, int32_t* y,
                                              int32_t* score, const uint8_t* in) {
  if (!tpl || !in) return STATUS_BAD_ARGUMENT;
  std::memcpy(tpl->patch, in, 49);
  std::memset(tpl->padding, 0, sizeof(tpl->padding));
  tpl->x = getLe32(in + 52);
  tpl->y = getLe32(in + 56);
  tpl->score = getLe32(in + 60);
  // The mean is restored rather than recomputed, so an unpacked template can be searched for at
  // once, without its first image.
  tpl->mean = getLe32(in + 64);
  // Each output may be null; the template keeps the values anyway.
  if (x) *x = tpl->x;
  if (y) *y = tpl->y;
  if (score) *score = tpl->score;
  return STATUS_OK;
}

}  // extern "C"
