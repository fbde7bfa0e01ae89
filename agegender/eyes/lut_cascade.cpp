// Loading the coarse detector's cascade, its geometry per scale, and the detection itself.

#include "agegender/eyes/lut_cascade.h"

#include "agegender/core/aligned_alloc.h"
#include "agegender/core/image.h"
#include "agegender/eyes/haar_windows.h"
#include "agegender/eyes/savemem_cascade.h"
#include "agegender/eyes/window_groups.h"

#include "common/saturate.h"

#include <algorithm>
#include <cstring>

extern "C" const int32_t AGEGENDER_ecl_vkSquareRootTable[292] = {
    0,   16,  22,  27,  32,  35,  39,  42,  45,  48,  50,  53,  55,  57,  59,  61,  64,  65,  67,  69,  71,
    73,  75,  76,  78,  80,  81,  83,  84,  86,  87,  89,  90,  91,  93,  94,  96,  97,  98,  99,  101, 102,
    103, 104, 106, 107, 108, 109, 110, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125,
    126, 128, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143, 144, 144, 145,
    146, 147, 148, 149, 150, 150, 151, 152, 153, 154, 155, 155, 156, 157, 158, 159, 160, 160, 161, 162, 163,
    163, 164, 165, 166, 167, 167, 168, 169, 170, 170, 171, 172, 173, 173, 174, 175, 176, 176, 177, 178, 178,
    179, 180, 181, 181, 182, 183, 183, 184, 185, 185, 186, 187, 187, 188, 189, 189, 190, 191, 192, 192, 193,
    193, 194, 195, 195, 196, 197, 197, 198, 199, 199, 200, 201, 201, 202, 203, 203, 204, 204, 205, 206, 206,
    207, 208, 208, 209, 209, 210, 211, 211, 212, 212, 213, 214, 214, 215, 215, 216, 217, 217, 218, 218, 219,
    219, 220, 221, 221, 222, 222, 223, 224, 224, 225, 225, 226, 226, 227, 227, 228, 229, 229, 230, 230, 231,
    231, 232, 232, 233, 234, 234, 235, 235, 236, 236, 237, 237, 238, 238, 239, 240, 240, 241, 241, 242, 242,
    243, 243, 244, 244, 245, 245, 246, 246, 247, 247, 248, 248, 249, 249, 250, 250, 251, 251, 252, 252, 253,
    253, 254, 254, 255, 0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0};

namespace praxon::agegender {
namespace {

constexpr int32_t kTypes = 11;
constexpr int32_t kTableSize = kHaarTableSize;
constexpr int32_t kWordsPerFeature = 6;  // room for the largest feature (type 6)
constexpr int32_t kMaxStages = 64;
constexpr int32_t kMaxFeatures = 1 << 16;
constexpr int32_t kBinShift = 21;  // the binning's scale b is Q21

// The stored form (lut_cascade.h): the stages start after a header of four words; a stage's header is
// its feature count, the counts by type and the threshold; a feature's rectangles take 8 bytes (12 for
// type 4, whose third is unused), then come its table, the stored offset and the scale.
constexpr int32_t kStageCountAt = 4, kWindowWidthAt = 8, kWindowHeightAt = 12, kStagesAt = 16;
constexpr int32_t kTypeCountsAt = 4;
constexpr int32_t kThresholdAt = kTypeCountsAt + 4 * kTypes;
constexpr int32_t kStageHeaderBytes = kThresholdAt + 4;
constexpr int32_t kRectBytes = 8;
constexpr int32_t kBinningOffsetBase = 8192;  // the binning offset a is this less the stored one
int32_t rectBytesOf(int32_t type) { return type == 4 ? 12 : kRectBytes; }
constexpr int32_t kMaxScales = 16;
constexpr double kSmallestScale = 1.3225;
constexpr double kScaleStep = 1.2;
// The detection walks the ladder down from its largest scale by 1 / 1.2 (as a double), and stops below
// a bound just under the smallest scale, so that the repeated products' rounding never loses it.
constexpr double kScaleStepDown = 0.8333333333333334;
constexpr double kLadderBottom = 1.3224;

int32_t featureBytes(int32_t type) { return rectBytesOf(type) + 4 * kTableSize + 2 * 4; }

// The layout a feature of a stored type uses, or -1 for one that has none.
int32_t layoutOf(int32_t type, const uint8_t* r) {
  const bool level = r[3] == r[7];
  switch (type) {
    case 0:
    case 1:
      return level ? 0 : 1;
    case 2:
    case 3:
      return level ? 2 : 3;
    case 7:
    case 8:
      return level ? 7 : 8;
    case 9:
    case 10:
      return level ? 9 : 10;
    case 5:
      return r[2] == r[6] ? 5 : -1;
    case 6:
      return r[2] != r[6] ? 6 : -1;
    default:
      return 4;
  }
}

// The offset words of one feature at Q10 scale q: P, dx, dy x row, then Q, then Q's dx2, dy2 x row.
void featureOffsets(const AGEGENDER_ecl_LUTFeature& f, int32_t q, int32_t row, int32_t* o) {
  // v at the scale, rounded; a third of that (1365 / 4096), rounded; half of 2 v at the scale, rounded up.
  const auto S = [q](int32_t v) { return (v * q + 512) >> 10; };
  const auto T = [&](int32_t v) { return (S(v) * 1365 + 2048) >> 12; };
  const auto H = [&](int32_t v) { return (S(2 * v) + 1) >> 1; };
  const int32_t x1 = f.rects[0], y1 = f.rects[1], w1 = f.rects[2], h1 = f.rects[3];
  const int32_t x2 = f.rects[4], y2 = f.rects[5], w2 = f.rects[6];
  int32_t px = S(x1), py = S(y1), dx = 0, dy = 0, qx = 0, qy = 0, dx2 = 0, dy2 = 0;
  switch (f.layout) {
    case 0:
      dx = (S(w1) + 1) >> 1, dy = S(h1);
      break;
    case 1:
      dx = S(w2), dy = (S(h1) + 1) >> 1;
      break;
    case 2:
      dx = T(w1), dy = S(h1);
      break;
    case 3:
      dx = S(w2), dy = T(h1);
      break;
    case 4:
      dx = (S(w1) + 1) >> 1, dy = (S(h1) + 1) >> 1;
      break;
    case 5:
      dx = H(w1), dy = H(h1);
      if (x1 == x2)
        qx = S(x1), qy = S(y2);
      else if (y1 == y2)
        qx = S(x2), qy = S(y1);
      else if (y2 - y1 == (h1 >> 1))
        qx = S(x2), qy = S(y2);
      else if (x1 < x2)
        qx = px + dx, qy = py + dy;
      else
        px = S(x2) + dy, qx = S(x2), qy = S(y1) + dy;  // the height, not the width, moves the column
      break;
    case 6:
      dx = S(w1), dy = S(h1), dx2 = S(h1), dy2 = S(w1);
      if (x2 <= x1)
        px = S(x2) + S(h1), qx = S(x2), qy = S(y1) + S(h1);
      else
        qx = S(x1) + S(w1), qy = S(y1) + S(h1);
      break;
    case 7:
      dx = T(w1), dy = S(h1), qx = S(x2), qy = S(y1);
      break;
    case 8:
      dx = S(w2), dy = T(h1), qx = S(x1), qy = S(y2);
      break;
    case 9:
      dx = (w1 * q + 512) >> 12, dy = S(h1), qx = S(x2), qy = S(y1);
      break;
    default:
      dx = S(w2), dy = (h1 * q + 512) >> 12, qx = S(x1), qy = S(y2);
      break;
  }
  o[0] = px + py * row;
  o[1] = dx;
  o[2] = dy * row;
  o[3] = qx + qy * row;
  o[4] = dx2;
  o[5] = dy2 * row;
}

// Whether every box of a feature lies inside the window at scale 1.
bool insideWindow(const AGEGENDER_ecl_LUTFeature& f, int32_t ww, int32_t wh) {
  int32_t o[kWordsPerFeature];
  const int32_t row = 1 << 10;  // a row length that keeps x and y apart in the offsets
  featureOffsets(f, 1024, row, o);
  const int32_t px = o[0] % row, py = o[0] / row, qx = o[3] % row, qy = o[3] / row;
  const int32_t dx = o[1], dy = o[2] / row;
  const bool ownQ = f.layout == 6;  // else Q has P's size
  int32_t ex, ey;
  featureExtent(f.layout, {px, py, dx, dy, qx, qy, ownQ ? o[4] : dx, ownQ ? o[5] / row : dy}, &ex, &ey);
  return px >= 0 && py >= 0 && ex <= ww && ey <= wh && dx > 0 && dy > 0;
}

// The ladder: 1.3225 x 1.2^j, built by repeated multiplication, entry n - 1 - j.
void ladder(int32_t n, double* scales) {
  double s = kSmallestScale;
  for (int32_t j = 0; j < n; ++j, s *= kScaleStep) scales[n - 1 - j] = s;
}

}  // namespace
}  // namespace praxon::agegender

using namespace praxon;
using namespace praxon::agegender;

namespace praxon::agegender {
namespace {

// Counts the features of the stages that start at p and checks every count and feature against a
// window of ww x wh, before anything is allocated, so that a cascade is built whole or not at all.
// -1 for a malformed cascade.
int64_t checkedFeatureCount(const uint8_t* p, int32_t stages, int32_t ww, int32_t wh) {
  int64_t features = 0;
  for (int32_t s = 0; s < stages; ++s) {
    const int32_t n = readCascadeWord(p);
    int32_t sum = 0;
    if (n < 1 || n > kMaxFeatures) return -1;
    const uint8_t* f = p + kStageHeaderBytes;
    for (int32_t type = 0; type < kTypes; ++type) {
      const int32_t count = readCascadeWord(p + kTypeCountsAt + 4 * type);
      if (count < 0 || count > n - sum) return -1;
      sum += count;
      for (int32_t k = 0; k < count; ++k) {
        AGEGENDER_ecl_LUTFeature probe{};
        probe.layout = layoutOf(type, f);
        std::memcpy(probe.rects, f, kRectBytes);
        if (probe.layout < 0 || !insideWindow(probe, ww, wh)) return -1;
        f += featureBytes(type);
      }
    }
    if (sum != n) return -1;
    features += n;
    if (features > kMaxFeatures) return -1;
    p = f;
  }
  return features;
}

// The area of the window less its one-pixel border at each scale of the ladder.
void fillAreas(AGEGENDER_ecl_LUTHidCascade* c, int64_t* areas) {
  double scales[kMaxScales];
  ladder(c->scaleCount, scales);
  for (int32_t k = 0; k < c->scaleCount; ++k) {
    areas[k] = int64_t{saturateCast<int32_t>((c->windowWidth - 2) * scales[k] + 0.5)} *
               saturateCast<int32_t>((c->windowHeight - 2) * scales[k] + 0.5);
  }
}

// The stages read from p, their features into `feature` and room for their offsets at every scale
// from `offsets`.
void fillStages(AGEGENDER_ecl_LUTHidCascade* c, const uint8_t* p, AGEGENDER_ecl_LUTFeature* feature,
                int32_t* offsets) {
  for (int32_t s = 0; s < c->stageCount; ++s) {
    AGEGENDER_ecl_LUTStage& stage = c->stages[s];
    stage.featureCount = readCascadeWord(p);
    for (int32_t type = 0; type < kTypes; ++type)
      stage.typeCounts[type] = readCascadeWord(p + kTypeCountsAt + 4 * type);
    stage.threshold = readCascadeWord(p + kThresholdAt);
    stage.features = feature;
    stage.offsets = offsets;
    offsets += kWordsPerFeature * c->scaleCount * stage.featureCount;
    const uint8_t* f = p + kStageHeaderBytes;
    for (int32_t type = 0; type < kTypes; ++type) {
      for (int32_t k = 0; k < stage.typeCounts[type]; ++k, ++feature) {
        std::memcpy(feature->rects, f, kRectBytes);
        feature->layout = layoutOf(type, f);
        const uint8_t* rest = f + rectBytesOf(type);
        std::memcpy(feature->table, rest, 4 * kTableSize);
        // The binning adds a modulo 2^32 (see haar_windows.h), so a stored word of any value is a
        // value of a.
        feature->a = wrappingSub(kBinningOffsetBase, readCascadeWord(rest + 4 * kTableSize));
        feature->b = readCascadeWord(rest + 4 * kTableSize + 4);
        f += featureBytes(type);
      }
    }
    p = f;
  }
}

}  // namespace
}  // namespace praxon::agegender

extern "C" AGEGENDER_ecl_LUTHidCascade* AGEGENDER_ecl_LoadLUTHidCascade(MHandle manager, const uint8_t* data,
                                                                        int32_t scaleCount, int32_t) {
  if (!data || scaleCount < 1 || scaleCount > kMaxScales) return nullptr;
  const int32_t stages = readCascadeWord(data + kStageCountAt), ww = readCascadeWord(data + kWindowWidthAt),
                wh = readCascadeWord(data + kWindowHeightAt);
  // A window keeps a pixel of border on each side, and byte rectangles address at most 255 pixels.
  if (stages < 1 || stages > kMaxStages || ww < 3 || wh < 3 || ww > 255 || wh > 255) return nullptr;
  const int64_t features = checkedFeatureCount(data + kStagesAt, stages, ww, wh);
  if (features < 0) return nullptr;
  // One block: the header, the areas, the stages, the features and their offsets at every scale.
  const size_t bytes = sizeof(AGEGENDER_ecl_LUTHidCascade) + sizeof(int64_t) * scaleCount +
                       sizeof(AGEGENDER_ecl_LUTStage) * stages +
                       sizeof(AGEGENDER_ecl_LUTFeature) * static_cast<size_t>(features) +
                       sizeof(int32_t) * kWordsPerFeature * scaleCount * static_cast<size_t>(features);
  auto* c = allocCleared<AGEGENDER_ecl_LUTHidCascade>(bytes, manager);
  if (!c) return nullptr;
  c->stagesInUse = c->stageCount = stages;
  c->scaleCount = scaleCount;
  c->windowWidth = ww;
  c->windowHeight = wh;
  auto* areas = reinterpret_cast<int64_t*>(c + 1);
  c->areas = areas;
  fillAreas(c, areas);
  c->stages = reinterpret_cast<AGEGENDER_ecl_LUTStage*>(areas + scaleCount);
  auto* feature = reinterpret_cast<AGEGENDER_ecl_LUTFeature*>(c->stages + stages);
  fillStages(c, data + kStagesAt, feature, reinterpret_cast<int32_t*>(feature + features));
  return c;
}

namespace praxon::agegender {
namespace {

struct Candidate {
  int32_t x, y, width, height, zero, margin;
};
static_assert(sizeof(Candidate) == sizeof(AGEGENDER_ecl_Detection));

// sigma from the square-root table, reduced by powers of four; exact beyond 2^31.
uint32_t approximateRoot(int64_t v) {
  if (v >= (int64_t{1} << 31)) return AGEGENDER_vkSqrt_64(static_cast<uint64_t>(v));
  const auto T = [](int64_t i) { return static_cast<uint32_t>(AGEGENDER_ecl_vkSquareRootTable[i]); };
  if (v < (1 << 8)) return T(v) >> 4;
  // Each range of two more bits shifts the index by two and the result by one.
  int32_t k = 1;
  while (k < 12 && v >= (int64_t{1} << (8 + 2 * k))) ++k;
  const uint32_t t = T(v >> (2 * k));
  return k <= 4 ? t >> (4 - k) : t << (k - 4);
}

// Runs the stages on the window at base; returns the columns to skip and sets *accepted.
int32_t evaluate(const AGEGENDER_ecl_LUTHidCascade* c, const IntegralSums& sum, const IntegralSums& sq,
                 int32_t k, int32_t base, int32_t* margin, bool* accepted) {
  *accepted = false;
  const int64_t v = windowVariance(sum, base, c->corners, sq, base, c->squaredCorners, c->areas[k]);
  if (v <= 0) return 2;  // a flat window
  const uint32_t sigma = std::max(approximateRoot(v), 1u);
  const uint32_t norm = (1u << 28) / sigma;
  int32_t total = 0;
  for (int32_t st = 0; st < c->stagesInUse && st < c->stageCount; ++st) {
    const AGEGENDER_ecl_LUTStage& stage = c->stages[st];
    const int32_t* o = stage.offsets + kWordsPerFeature * stage.featureCount * k;
    int64_t stageSum = 0;
    for (int32_t i = 0; i < stage.featureCount; ++i, o += kWordsPerFeature) {
      const AGEGENDER_ecl_LUTFeature& f = stage.features[i];
      stageSum += f.table[haarTableBin(haarFeatureValue(sum, f.layout, o, base), norm, f.a, f.b, kBinShift)];
    }
    const int64_t over = stageSum - stage.threshold;
    if (over < 1) return st == 0 ? 2 : 1;
    total += static_cast<int32_t>(over >> 10);
  }
  *margin = total;
  *accepted = true;
  return 2;
}

// Every scale's feature offsets in an integral image of `row` words a row, the largest scale first,
// down the ladder to its bottom; the scales into `scales`. Returns how many there are.
int32_t placeFeatures(AGEGENDER_ecl_LUTHidCascade* c, int32_t row, double* scales) {
  ladder(c->scaleCount, scales);
  double s = scales[0];
  int32_t n = 0;
  for (; n < c->scaleCount && s >= kLadderBottom; ++n, s *= kScaleStepDown) {
    scales[n] = s;
    const int32_t q = saturateCast<int32_t>(1024 * s);
    for (int32_t st = 0; st < c->stageCount; ++st) {
      const AGEGENDER_ecl_LUTStage& stage = c->stages[st];
      for (int32_t i = 0; i < stage.featureCount; ++i) {
        featureOffsets(stage.features[i], q, row,
                       stage.offsets + kWordsPerFeature * (stage.featureCount * n + i));
      }
    }
  }
  return n;
}

// Slides the window of scale k (s times the cascade's window) over a W x H image in steps of s, at
// least 2 pixels, in Q10, and pushes every window that passes all stages into `into`. False when the
// sequence cannot grow.
bool scanScale(AGEGENDER_ecl_LUTHidCascade* c, const IntegralSums& sum, const IntegralSums& sq, int32_t k,
               double s, int32_t W, int32_t H, AGEGENDER_qvkSeq* into, MHandle manager) {
  const int32_t row = W + 1;
  const int32_t sw = roundHalf(c->windowWidth * s), sh = roundHalf(c->windowHeight * s);
  const int32_t st = saturateCast<int32_t>(1024 * (s > 2.0 ? s : 2.0));
  const int32_t rows = ((H - sh) * 1024 - st / 2) / st, cols = ((W - sw) * 1024 - st / 2) / st;
  if (rows <= 0 || cols <= 0) return true;
  const int32_t b = saturateCast<int32_t>(s + 0.5);
  const int32_t iw = roundHalf((c->windowWidth - 2) * s), ih = roundHalf((c->windowHeight - 2) * s);
  setWindowCorners(c->corners, row, b, iw, ih);
  setWindowCorners(c->squaredCorners, row, b, iw, ih);
  for (int32_t r = 0; r < rows; ++r) {
    const int32_t y = (512 + r * st) >> 10;
    int32_t position = 0;
    for (int32_t column = 0; column < cols;) {
      const int32_t x = (position + 512) >> 10;
      int32_t margin = 0;
      bool accepted = false;
      const int32_t skip = evaluate(c, sum, sq, k, x + y * row, &margin, &accepted);
      if (accepted) {
        const Candidate cand{x, y, sw, sh, 0, margin};
        if (!seqPush(into, &cand, manager)) return false;
      }
      column += skip;
      position += st * skip;
    }
  }
  return true;
}

int32_t alike(const void* pa, const void* pb, void*) {
  const auto& a = *static_cast<const Candidate*>(pa);
  const auto& b = *static_cast<const Candidate*>(pb);
  const int32_t dx = roundHalf(0.2 * a.width), dy = roundHalf(0.2 * a.height);
  return b.x >= a.x - dx && b.x <= a.x + dx && b.y >= a.y - dy && b.y <= a.y + dy &&
         b.width <= roundHalf(1.2 * a.width) && a.width <= roundHalf(1.2 * b.width);
}

bool group(AGEGENDER_qvkSeq* candidates, AGEGENDER_qvkMemStorage* child, AGEGENDER_qvkSeq* elements,
           AGEGENDER_qvkSeq* result, int32_t minGroup, MHandle manager) {
  int32_t classes = 0;
  const auto total = [](int64_t a, int64_t b) { return a + b; };
  WindowClass* acc = sumClasses<Candidate>(candidates, child, alike, total, manager, &classes);
  if (!acc) return false;
  int32_t largest = 0;
  for (int32_t k = 0; k < classes; ++k) largest = std::max(largest, acc[k].count);
  bool ok = true;
  for (int32_t k = 0; k < classes && ok; ++k) {
    const WindowClass& a = acc[k];
    if (a.count < minGroup || a.count != largest) continue;
    const AGEGENDER_ecl_Detection d{meanOf(a.x, a.count),
                                    meanOf(a.y, a.count),
                                    meanOf(a.width, a.count),
                                    meanOf(a.height, a.count),
                                    a.count,
                                    static_cast<int32_t>(a.margin / a.count)};
    ok = seqPush(elements, &d, manager) != nullptr;
  }
  freeCell(&acc, manager);
  // Drop an element that another one encloses within a fifth of its size and outweighs.
  for (int32_t i = 0; i < elements->total && ok; ++i) {
    const auto* e = static_cast<const AGEGENDER_ecl_Detection*>(getSeqElem(elements, i, nullptr));
    bool enclosed = false;
    for (int32_t j = 0; j < elements->total && !enclosed; ++j) {
      if (j == i) continue;
      const auto* o = static_cast<const AGEGENDER_ecl_Detection*>(getSeqElem(elements, j, nullptr));
      const int32_t dx = roundHalf(0.2 * o->width), dy = roundHalf(0.2 * o->height);
      enclosed = o->x - dx <= e->x && o->y - dy <= e->y && e->x + e->width <= o->x + o->width + dx &&
                 e->y + e->height <= o->y + o->height + dy &&
                 (o->count > std::max(e->count, 3) || e->count < 3);
    }
    if (!enclosed) ok = seqPush(result, e, manager) != nullptr;
  }
  return ok;
}

}  // namespace
}  // namespace praxon::agegender

extern "C" uint32_t AGEGENDER_ecl_vkSqrt_32(uint32_t value) { return AGEGENDER_vkSqrt_64(value); }

extern "C" AGEGENDER_qvkSeq* AGEGENDER_ecl_HaarDetectObjects(AGEGENDER_qvkImage* image,
                                                             AGEGENDER_ecl_LUTHidCascade* c,
                                                             AGEGENDER_qvkMemStorage* storage,
                                                             MHandle manager, int32_t minGroup) {
  if (!image || !image->data || !c || !storage || image->channels != 1 || image->depth != kDepth8U)
    return nullptr;
  const int32_t W = image->width, H = image->height;
  AGEGENDER_qvkImage* sums = createImage({W + 1, H + 1}, kDepth32S, 1, manager);
  AGEGENDER_qvkImage* squares = createImage({W + 1, H + 1}, kDepth32S, 1, manager);
  AGEGENDER_qvkMemStorage* child = createChildMemStorage(storage, manager);
  AGEGENDER_qvkSeq* candidates =
      child ? createSeq(0, sizeof(AGEGENDER_qvkSeq), sizeof(Candidate), child, manager) : nullptr;
  AGEGENDER_qvkSeq* elements =
      child ? createSeq(0, sizeof(AGEGENDER_qvkSeq), sizeof(AGEGENDER_ecl_Detection), child, manager)
            : nullptr;
  AGEGENDER_qvkSeq* result =
      createSeq(0, sizeof(AGEGENDER_qvkSeq), sizeof(AGEGENDER_ecl_Detection), storage, manager);
  bool ok = sums && squares && candidates && elements && result;
  if (ok) {
    integral(image, sums, squares);
    getMat(sums, &c->integral, nullptr);
    getMat(squares, &c->squaredIntegral, nullptr);
    AGEGENDER_qvkSeq* into = minGroup > 0 ? candidates : result;
    const int32_t row = W + 1;
    double scales[kMaxScales];
    const int32_t n = placeFeatures(c, row, scales);
    const IntegralSums sum{reinterpret_cast<const int32_t*>(sums->data)};
    const IntegralSums sq{reinterpret_cast<const int32_t*>(squares->data)};
    for (int32_t k = 0; k < n && ok; ++k) ok = scanScale(c, sum, sq, k, scales[k], W, H, into, manager);
    if (ok && minGroup > 0 && candidates->total > 0)
      ok = group(candidates, child, elements, result, minGroup, manager);
  }
  releaseMemStorage(&child, manager);
  releaseImage(&sums, manager);
  releaseImage(&squares, manager);
  return ok ? result : nullptr;
}
