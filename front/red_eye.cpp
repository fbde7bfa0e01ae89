// The red-eye path: red pixels, the red region around the pupil, and its repainting.

#include <praxon/ZanFlashEyes.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/saturate.h"

namespace android {
namespace {

// A pupil redder than this on average raises the red tests' Cr floor, by at most kMaxBoost.
constexpr int kBoostFrom = 134, kMaxBoost = 6;
constexpr int kMaxRedLuma = 150;  // brighter pixels are glints, not red pupil, on ordinary faces
// The painted core.
constexpr uint8_t kCoreLuma = 24, kCoreCr = 128, kRowCoreCb = 132, kColumnCoreCb = 131;
constexpr float kHalfWeight = 0.5f;

struct Box {
  int32_t minX, maxX, minY, maxY;
};

Box boxOf(const ZanFlashEyes::Blob& blob) {
  Box b{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};
  for (size_t k = 0; k < blob.size(); ++k) {
    b.minX = std::min(b.minX, blob[k].x);
    b.maxX = std::max(b.maxX, blob[k].x);
    b.minY = std::min(b.minY, blob[k].y);
    b.maxY = std::max(b.maxY, blob[k].y);
  }
  return b;
}

// Keeps the points for which `keep` holds and clears the others in the mask.
template <class Keep>
void trim(ZanFlashEyes::Blob& blob, uint8_t* mask, int32_t side, Keep keep) {
  ZanFlashEyes::Blob kept;
  for (size_t k = 0; k < blob.size(); ++k) {
    if (keep(blob[k]))
      kept.add(blob[k]);
    else
      mask[static_cast<ptrdiff_t>(blob[k].y) * side + blob[k].x] = 0;
  }
  blob = kept;
}

// Ring weights of the two references from a pixel's relative position u: all on the first reference
// before 0, all on the second after 1, shared between.
void ringWeights(float u, float* first, float* second) {
  if (u < 0) {
    *first = 1, *second = 0;
  } else if (u <= 1) {
    *first = 1 - u, *second = u;
  } else {
    *first = 0, *second = 1;
  }
}

// The two reference pixels (luma, Cr, Cb) just outside the span of the line being painted, and those
// of the line painted before it.
struct RingRefs {
  uint8_t now1[3], before1[3], now2[3], before2[3];
};

// One pixel of the ring: every channel moves from the core's dark towards the references' mean as
// the weight w grows to one half.
void paintRing(uint8_t* const planes[3], ptrdiff_t at, float w, float s1, float s2, const RingRefs& r) {
  planes[0][at] =
      praxon::saturateCast<uint8_t>(w * (s1 * (r.now1[0] + r.before1[0]) + s2 * (r.now2[0] + r.before2[0])));
  for (int c = 1; c < 3; ++c) {
    const float a = static_cast<float>(r.now1[c] - 128 + r.before1[c] - 128);
    const float b = static_cast<float>(r.now2[c] - 128 + r.before2[c] - 128);
    planes[c][at] = praxon::saturateCast<uint8_t>(128 + w * (s1 * a + s2 * b));
  }
}

float ringWeight(float dist, float r) {
  const float a = dist / r;
  return a <= 1 ? a / 2 : kHalfWeight;
}

// The disc that replaces a red region, painted line by line over the region's box and one line
// around it; each line's ring fades towards the two reference pixels just outside its span.
struct RedDisc {
  uint8_t* planes[3];  // luma, Cr, Cb
  int32_t cols, rows;
  float cx, cy, r;
  const ZanFlashEyes::roiData_t& region;

  void read(uint8_t (&to)[3], int32_t x, int32_t y) const {
    for (int c = 0; c < 3; ++c) to[c] = planes[c][static_cast<ptrdiff_t>(y) * cols + x];
  }
  static void remember(RingRefs& refs) {
    std::memcpy(refs.before1, refs.now1, 3);
    std::memcpy(refs.before2, refs.now2, 3);
  }
  void paintCore(ptrdiff_t at, uint8_t coreCb) const {
    planes[0][at] = kCoreLuma;
    planes[1][at] = kCoreCr;
    planes[2][at] = coreCb;
  }

  void paintByRows() const {
    const int32_t yStart = std::max(region.minY - 1, 0), yEnd = std::min(region.maxY + 1, rows - 1);
    RingRefs refs{};
    bool first = true;
    for (int32_t y = yStart; y <= yEnd; ++y) {
      if (!(cy - r <= y && y <= cy + r)) continue;
      const long half = std::lround(std::sqrt(std::max(r * r - (cy - y) * (cy - y), 0.0f)));
      const int32_t xL = std::max(praxon::saturateCast<int32_t>(cx - half), 0);
      const int32_t xR = std::min(praxon::saturateCast<int32_t>(cx + half), cols - 1);
      // The first reference of a row is on the right, the second on the left.
      read(refs.now1, std::min(xR + 1, cols - 1), y);
      read(refs.now2, xL == 0 ? 0 : xL - 1, y);
      if (first) remember(refs);
      first = false;
      const int32_t span = xL - xR + 1;
      for (int32_t x = xL; x < xR; ++x) {
        const ptrdiff_t at = static_cast<ptrdiff_t>(y) * cols + x;
        const float dist = std::sqrt((cx - x) * (cx - x) + (cy - y) * (cy - y) + 1);
        if (dist < r / 3) {
          paintCore(at, kRowCoreCb);
          continue;
        }
        // A span of one pixel has no width to share out: it takes the right-hand references.
        float sRight, sLeft;
        ringWeights(span != 0 ? (x - cx) / static_cast<float>(span) : 0.0f, &sRight, &sLeft);
        paintRing(planes, at, ringWeight(dist, r), sRight, sLeft, refs);
      }
      remember(refs);
    }
  }

  // For faces turned by 90 degrees; the references are fixed rows above and below the disc.
  void paintByColumns() const {
    const int32_t xStart = std::max(region.minX - 1, 0), yStart = std::max(region.minY - 1, 0);
    const int32_t xEnd = std::min(region.maxX + 1, cols - 1);
    const float xFrom =
        std::max(static_cast<float>(xStart), static_cast<float>(praxon::saturateCast<int32_t>(cx - r)));
    const int32_t up = std::clamp(
        praxon::saturateCast<int32_t>(std::max(cy - r, static_cast<float>(yStart))) + 1, 0, rows - 1);
    int32_t down = praxon::saturateCast<int32_t>(std::min(cy + r, static_cast<float>(region.maxY + 1))) - 1;
    down = std::clamp(down < 1 ? 0 : down, 0, rows - 1);
    RingRefs refs{};
    bool first = true;
    for (int32_t x = xStart; x <= xEnd; ++x) {
      if (!(xFrom <= x && x <= cx + r)) continue;
      const long half = std::lround(std::sqrt(std::max(r * r - (cx - x) * (cx - x), 0.0f)));
      const int32_t yT = std::max(praxon::saturateCast<int32_t>(cy - half), 0);
      const int32_t yB = std::min(praxon::saturateCast<int32_t>(cy + half), rows - 1);
      read(refs.now1, x, up);
      read(refs.now2, x, down);
      if (first) remember(refs);
      first = false;
      for (int32_t y = yT; y < yB; ++y) {
        const ptrdiff_t at = static_cast<ptrdiff_t>(y) * cols + x;
        const float dist = std::sqrt((cx - x) * (cx - x) + (cy - y) * (cy - y));
        if (dist < r / 2) {
          paintCore(at, kColumnCoreCb);
          continue;
        }
        float sUp, sDown;
        ringWeights((y - cy) / static_cast<float>(yB - yT + 1), &sUp, &sDown);
        paintRing(planes, at, ringWeight(dist, r), sUp, sDown, refs);
      }
      remember(refs);
    }
  }
};

}  // namespace

int ZanFlashEyes::detectRed(const uint8_t* luma, const uint8_t* cr, const uint8_t* cb, uint8_t* mask,
                            int32_t n, float meanCr) {
  if (n <= 0) return 0;
  std::memset(mask, 0, static_cast<size_t>(n));
  const int32_t m = praxon::saturateCast<int32_t>(meanCr);
  const int32_t boost = m > kBoostFrom ? std::min(m - kBoostFrom, kMaxBoost) : 0;
  const flashEyeInputParams_t& p = *p_;
  int count = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int y = luma[i], r = cr[i], b = cb[i];
    const bool red = blueBright_ ? r > boost + p.minCRDetectionRED2 && r - y > p.minDeltaYCRRED2 &&
                                       r - b > p.minDeltaCBCRRED2
                                 : r > boost + p.minCRDetectRED && r - y > p.minDeltaYCRRED &&
                                       y < kMaxRedLuma && r - b > p.minDeltaCBCRRED;
    mask[i] = red ? 1 : 0;
    count += red;
  }
  return count;
}

int ZanFlashEyes::detectBlue(const uint8_t* luma, const uint8_t* cr, const uint8_t* cb, int32_t n,
                             int32_t threshold) {
  int count = 0;
  for (int32_t i = 0; i < n; ++i)
    count += cb[i] > p_->minCBDetectBLUE && cb[i] - cr[i] > p_->minDeltaCBCRBLUE && luma[i] < threshold;
  return count;
}

void ZanFlashEyes::SelectBlobRed(BlobList& blobs, roiData_t* red, int* blobIndex, int32_t maxRedArea,
                                 const roiData_t* pupil, uint8_t* mask, int32_t side) {
  const roiData_t& P = *pupil;
  const int32_t q = eyeDistance_ / 12;
  int chosen = -1;
  int64_t chosenDistance = 0;
  Box chosenBox{};
  int32_t chosenArea = 0;
  for (size_t b = 0; b < blobs.size(); ++b) {
    if (blobs[b].isEmpty()) continue;
    Box box = boxOf(blobs[b]);
    if (!(box.minX <= P.minX && box.maxX >= P.maxX && box.minY <= P.minY && box.maxY >= P.maxY)) continue;
    if (static_cast<int64_t>(blobs[b].size()) <= P.area) continue;
    Blob& blob = blobs.editItemAt(b);
    // The region may spread along the eyelids; it is cut to the pupil's neighbourhood, the sides
    // never inside the pupil's box, the top and bottom about its centre.
    if (box.maxX - box.minX > std::max(P.maxX - P.minX + 3, q)) {
      const int32_t lo = std::min(std::max(P.cx - q, box.minX), P.minX);
      const int32_t hi = std::max(std::min(P.cx + q, box.maxX), P.maxX);
      trim(blob, mask, side, [&](point2D p) { return p.x >= lo && p.x <= hi; });
      box.minX = lo, box.maxX = hi;
    }
    if (box.maxY - box.minY > std::max(P.maxY - P.minY + 3, q)) {
      const int32_t lo = std::max(P.cy - q, box.minY);
      const int32_t hi = std::min(P.cy + q, box.maxY);
      trim(blob, mask, side, [&](point2D p) { return p.y >= lo && p.y <= hi; });
      box.minY = lo, box.maxY = hi;
    }
    if (static_cast<int64_t>(blob.size()) >= maxRedArea) continue;
    const int64_t distance = std::abs(static_cast<int64_t>(box.minX) - P.minX) +
                             std::abs(int64_t{box.maxX} - P.maxX) + std::abs(int64_t{box.minY} - P.minY) +
                             std::abs(int64_t{box.maxY} - P.maxY);
    if (chosen < 0 || distance < chosenDistance) {
      chosen = static_cast<int>(b);
      chosenDistance = distance;
      chosenBox = box;
      chosenArea = static_cast<int32_t>(blob.size());
    }
  }
  *blobIndex = chosen;
  if (chosen < 0) return;
  red->index = chosen;
  red->minX = chosenBox.minX;
  red->maxX = chosenBox.maxX;
  red->minY = chosenBox.minY;
  red->maxY = chosenBox.maxY;
  red->cx = (chosenBox.maxX + chosenBox.minX + 1) >> 1;
  red->cy = (chosenBox.maxY + chosenBox.minY + 1) >> 1;
  red->area = chosenArea;
}

void ZanFlashEyes::ProcessForReplacementRed(const uint8_t* /*mask*/, uint8_t* luma, uint8_t* cr, uint8_t* cb,
                                            int32_t cols, int32_t rows, const roiData_t* redRegion,
                                            const roiData_t* pupil) {
  const roiData_t& R = *redRegion;
  const roiData_t& P = *pupil;
  if (cols <= 0 || rows <= 0) return;
  // A red region larger than the eye distance allows is not trusted: the disc is then the pupil's.
  const int32_t e = std::min(R.maxX - R.minX, R.maxY - R.minY);
  const int32_t rr = (e + 1) >> 1;
  const bool fromPupil = rr > eyeDistance_ / 2;
  RedDisc disc{{luma, cr, cb},
               cols,
               rows,
               static_cast<float>(fromPupil ? P.cx : R.cx),
               static_cast<float>(fromPupil ? P.cy : R.cy),
               static_cast<float>(fromPupil ? eyeDistance_ / 2 : rr),
               R};
  if (faces_ && faces_->orientation == 90)
    disc.paintByColumns();
  else
    disc.paintByRows();
}

}  // namespace android
