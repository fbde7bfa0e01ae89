// The eye band estimate: the band where eyes lie in an upright face, resampled to 100 x 45, filtered
// for dark horizontal bars, and split into two weighted clusters whose centres are the eyes.

#include "agegender/core/aligned_alloc.h"
#include "agegender/core/codes.h"
#include "agegender/core/image.h"
#include "agegender/eyes/eye_engine.h"
#include "agegender/eyes/region_resampler.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace praxon::agegender {
namespace {

constexpr int32_t kBandW = 100, kBandH = 45;
constexpr int32_t kMaxRounds = 100;  // two-means can cycle; it settles long before this

struct Centre {
  int32_t x, y;
  bool operator==(const Centre&) const = default;
};

// Weighted two-means of the response image from centres a quarter and three quarters across.
void twoMeans(const AGEGENDER_qvkImage* image, Centre* first, Centre* second) {
  Centre c[2] = {{kBandW / 4, kBandH / 2}, {3 * kBandW / 4, kBandH / 2}};
  for (int32_t round = 0; round < kMaxRounds; ++round) {
    int64_t sx[2] = {}, sy[2] = {}, sw[2] = {};
    for (int32_t y = 0; y < kBandH; ++y) {
      const uint8_t* row = image->data + static_cast<ptrdiff_t>(y) * image->pitch;
      for (int32_t x = 0; x < kBandW; ++x) {
        const int32_t d0 = std::abs(x - c[0].x) + std::abs(y - c[0].y);
        const int32_t d1 = std::abs(x - c[1].x) + std::abs(y - c[1].y);
        const int k = d0 < d1 ? 0 : 1;
        sx[k] += int64_t{row[x]} * x;
        sy[k] += int64_t{row[x]} * y;
        sw[k] += row[x];
      }
    }
    Centre next[2];
    for (int k = 0; k < 2; ++k) {
      const int64_t weight = sw[k] ? sw[k] : 1;
      next[k] = {static_cast<int32_t>(sx[k] / weight), static_cast<int32_t>(sy[k] / weight)};
    }
    const bool settled = next[0] == c[0] && next[1] == c[1];
    c[0] = next[0];
    c[1] = next[1];
    if (settled) break;
  }
  *first = c[0];
  *second = c[1];
}

// The dark-bar response of the band into `normalised`, scaled so that the strongest is 255: at each
// position, the pairs of rows above and below minus twice the middle pair, over four columns, from
// the integral image `sums`; positions without a positive response stay 0.
void darkBars(const AGEGENDER_qvkImage* sums, int32_t* responses, AGEGENDER_qvkImage* normalised) {
  const auto* I = reinterpret_cast<const int32_t*>(sums->data);
  const int32_t row = kBandW + 1;
  const auto box = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {  // inclusive corners
    return I[(y1 + 1) * row + x1 + 1] - I[y0 * row + x1 + 1] - I[(y1 + 1) * row + x0] + I[y0 * row + x0];
  };
  int32_t most = 0;
  for (int32_t y = 4; y <= kBandH - 3; ++y) {
    for (int32_t x = 2; x <= kBandW - 3; ++x) {
      const int32_t outer = box(x - 2, y - 4, x + 1, y + 1), middle = box(x - 2, y - 2, x + 1, y - 1);
      const int32_t response = outer - 3 * middle;
      if (response > 0) {
        responses[(y - 1) * kBandW + x] = response;
        most = std::max(most, response);
      }
    }
  }
  for (int32_t y = 0; y < kBandH; ++y) {
    uint8_t* out = normalised->data + static_cast<ptrdiff_t>(y) * normalised->pitch;
    for (int32_t x = 0; x < kBandW; ++x) {
      out[x] = static_cast<uint8_t>(
          std::min<int64_t>(int64_t{responses[y * kBandW + x]} * 255 / (int64_t{most} + 1), 255));
    }
  }
}

// Where the band lies in the face: a tenth in from each side, from 4/25 to 13/25 of the height.
struct Band {
  int32_t left, top, width, height;
};
Band bandOf(int32_t left, int32_t top, int32_t fw, int32_t fh) {
  return {left + fw / 10, top + 4 * fh / 25, 4 * fw / 5, 9 * fh / 25};
}

// The pair of eye boxes, each an eighth of the face wide and high, centred on the two cluster centres
// mapped back into the frame and pushed inside it.
TQEL_EYERECORD eyeBoxes(const Band& b, Centre first, Centre second, int32_t fw, int32_t frameW,
                        int32_t frameH) {
  const int64_t s16 = (int64_t{std::max(b.width, b.height)} << 16) / kBandW;
  const int32_t e = fw >> 4;
  const auto place = [&](int32_t centre, int32_t limit) {
    if (centre - e < 0) return 0;
    if (centre + e >= limit) return limit - 1 - e;
    return centre - e;
  };
  const int32_t x1 = b.left + static_cast<int32_t>((first.x * s16) >> 16);
  const int32_t y1 = b.top + static_cast<int32_t>((first.y * s16) >> 16);
  const int32_t x2 = b.left + static_cast<int32_t>((second.x * s16) >> 16);
  const int32_t y2 = b.top + static_cast<int32_t>((second.y * s16) >> 16);
  return {place(x1, frameW),
          place(y1, frameH),
          2 * e,
          2 * e,
          place(x2, frameW),
          place(y2, frameH),
          2 * e,
          2 * e,
          2};
}

}  // namespace
}  // namespace praxon::agegender

using namespace praxon::agegender;

extern "C" int32_t TQEL_EyeCenterLocation_Band_AGEGENDER(const TQVL_OFFSCREEN* frame, int32_t left,
                                                         int32_t top, int32_t right, int32_t bottom,
                                                         int32_t orientation, TQEL_EYERESULT* result,
                                                         MHandle manager) {
  if (!frame || !result || !result->records || !result->found) return kBadArgument;
  const int32_t fw = right - left, fh = bottom - top;
  const Band b = bandOf(left, top, fw, fh);
  AGEGENDER_qvkImage* band = createImage({kBandW, kBandH}, kDepth8U, 1, manager);
  AGEGENDER_qvkImage* normalised = createImage({kBandW, kBandH}, kDepth8U, 1, manager);
  auto* responses = allocCleared<int32_t>(sizeof(int32_t) * kBandW * kBandH, manager);
  AGEGENDER_qvkImage* sums = createImage({kBandW + 1, kBandH + 1}, kDepth32S, 1, manager);
  const auto release = [&] {
    releaseImage(&band, manager);
    releaseImage(&normalised, manager);
    releaseImage(&sums, manager);
    freeCell(&responses, manager);
  };
  if (!band || !normalised || !responses || !sums) {
    release();
    return kNoMemory;
  }
  AGEGENDER_vkCvtSizeColor(band, b.left, b.top, b.width, b.height, frame, 0, orientation);
  integral(band, sums, nullptr);
  darkBars(sums, responses, normalised);
  Centre first, second;
  twoMeans(normalised, &first, &second);
  release();

  result->records[0] = eyeBoxes(b, first, second, fw, frame->width, frame->height);
  result->found[0] = 1;
  result->foundCount = 1;
  result->faceCount = 1;
  return kOk;
}
