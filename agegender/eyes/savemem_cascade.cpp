// Loading, scaling and evaluating the fine detector's cascades.

#include "agegender/eyes/savemem_cascade.h"

#include "agegender/core/aligned_alloc.h"
#include "agegender/eyes/haar_windows.h"

#include "common/saturate.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace praxon::agegender {
namespace {

static_assert(std::endian::native == std::endian::little, "stored cascades are read in place");

constexpr int32_t kTypes = 13;
constexpr int32_t kTableSize = kHaarTableSize;
constexpr int32_t kHeaderBytes = 20;
// Feature count at byte 0, thirteen type counts from byte 4, the threshold at byte 56.
constexpr int32_t kStageHeaderBytes = 60;
constexpr int32_t kFeatureBytes = 8 + 4 * kTableSize + 8;
constexpr int32_t kMaxStages = 64;
constexpr int32_t kMaxFeatures = 1 << 16;
constexpr int32_t kBinShift = 20;  // the binning's scale b is Q20

// Words one feature takes in the offset area. This has to match what AGEGENDER_vkScaleHaarFeatures
// writes: three for every type, a fourth from type 5 on and two more for type 6.
int32_t offsetWordsOf(int32_t type) { return type == 6 ? 6 : (type == 5 || type >= 7) ? 4 : 3; }

// A feature's geometry: the points and sizes of its type at Q24 factor f.
struct Geometry {
  int32_t px, py, dx, dy, qx, qy;
};

// Rounds to nearest with halves going up: 3 at a factor of 1.5 gives 5.
int32_t scaled(int32_t v, int32_t f) { return static_cast<int32_t>((int64_t{v} * f + 0x800000) >> 24); }

// The eight bytes are two rectangles of x, y, width and height. Unless the type says otherwise, P
// takes its corner from the first and its size from the second.
Geometry geometryOf(int32_t type, const uint8_t* b, int32_t f) {
  const auto S = [f](int32_t v) { return scaled(v, f); };
  Geometry g{S(b[0]), S(b[1]), S(b[6]), S(b[7]), 0, 0};
  switch (type) {
    case 2:
      // Both terms are scaled before the subtraction, so P's right edge lands exactly on the
      // second rectangle's scaled x. Scaling the difference instead could leave a gap or overlap
      // of one pixel.
      g.px = S(b[4]) - S(b[6]), g.py = S(b[5]);
      break;
    case 3:
      g.px = S(b[4]), g.py = S(b[5]) - S(b[7]);
      break;
    case 5:
    case 6:
      g.dx = S(b[2]), g.dy = S(b[3]), g.qx = S(b[4]), g.qy = S(b[5]);
      break;
    case 7:
    case 9:
    case 11:
      g.qx = S(b[4]), g.qy = S(b[1]);
      break;
    case 8:
    case 10:
    case 12:
      g.qx = S(b[0]), g.qy = S(b[5]);
      break;
    default:
      break;
  }
  return g;
}

// The far corner (exclusive) of everything that a feature reads, relative to the window. Type 6's Q box
// turns P's.
void extentOf(int32_t type, const Geometry& g, int32_t* ex, int32_t* ey) {
  const bool turned = type == 6;
  featureExtent(type, {g.px, g.py, g.dx, g.dy, g.qx, g.qy, turned ? g.dy : g.dx, turned ? g.dx : g.dy}, ex,
                ey);
}

// Visits each feature of a stage with its type, in the stored order.
template <class F>
void forEachFeature(const AGEGENDER_vkHaarStage& stage, F f) {
  // Types differ in size, so a feature's word cannot be computed from its index alone: two
  // features of type 4 and then two of type 5 start at words 0, 3, 6 and 10.
  int32_t index = 0, word = 0;
  for (int32_t type = 0; type < kTypes; ++type) {
    for (int32_t k = 0; k < stage.typeCounts[type]; ++k, ++index) {
      f(type, index, word);
      word += offsetWordsOf(type);
    }
  }
}

}  // namespace
}  // namespace praxon::agegender

using namespace praxon::agegender;

// Works in two passes over the data: the first checks it and sizes the block, the second copies
// it. Null data, failed checks and a failed allocation all give null. The result keeps no pointer
// into the data.
extern "C" AGEGENDER_vkHidScaledHaarCascade* AGEGENDER_vkLoadHidScaledHaarCascade_SAVEMEM(const uint8_t* data,
                                                                                          int32_t scaleCount,
                                                                                          MHandle manager) {
  if (!data) return nullptr;
  const int32_t stages = readCascadeWord(data + 4), features = readCascadeWord(data + 8);
  const int32_t ww = readCascadeWord(data + 12), wh = readCascadeWord(data + 16);
  if (stages < 1 || stages > kMaxStages || features < 1 || features > kMaxFeatures || ww < 3 || wh < 3 ||
      ww > 255 || wh > 255) {
    return nullptr;
  }
  // Check the counts and rectangles and count the offset words before anything is allocated.
  int64_t offsetWords = 0, total = 0;
  const uint8_t* p = data + kHeaderBytes;
  for (int32_t s = 0; s < stages; ++s) {
    const int32_t n = readCascadeWord(p);
    // The total is 64-bit, so a huge n cannot wrap past this test, and the bound keeps the int
    // products below in range.
    if (n < 1 || total + n > features) return nullptr;
    int32_t sum = 0;
    const uint8_t* rects = p + kStageHeaderBytes + (8 + 4 * kTableSize) * n;
    int32_t index = 0;
    for (int32_t type = 0; type < kTypes; ++type) {
      const int32_t count = readCascadeWord(p + 4 + 4 * type);
      // Comparing with what is left of n keeps the sum from overflowing and the rectangle index
      // below n.
      if (count < 0 || count > n - sum) return nullptr;
      sum += count;
      offsetWords += int64_t{count} * offsetWordsOf(type);
      for (int32_t k = 0; k < count; ++k, ++index) {
        // Every box starts inside the window (types 2 and 3 place P before their given corner) and
        // ends inside it.
        const Geometry g = geometryOf(type, rects + 8 * index, 1 << 24);
        int32_t ex, ey;
        extentOf(type, g, &ex, &ey);
        if (g.px < 0 || g.py < 0 || ex > ww || ey > wh) return nullptr;
      }
    }
    if (sum != n) return nullptr;
    total += n;
    p += kStageHeaderBytes + int64_t{kFeatureBytes} * n;
  }
  // The block is sized by the header's feature count, so the copies below fit only if the stages
  // add up to it.
  if (total != features) return nullptr;

  // One block holds the header, stages, pairs, tables, rectangles and offsets in that order. Eight
  // rectangle bytes per feature keep the offsets after them aligned to four bytes.
  const size_t bytes = sizeof(AGEGENDER_vkHidScaledHaarCascade) + sizeof(AGEGENDER_vkHaarStage) * stages +
                       sizeof(int32_t) * (2 + kTableSize) * static_cast<size_t>(features) + 8 * features +
                       sizeof(int32_t) * static_cast<size_t>(offsetWords);
  auto* c = allocCleared<AGEGENDER_vkHidScaledHaarCascade>(bytes, manager);
  if (!c) return nullptr;
  c->stagesInUse = c->stageCount = stages;
  c->featureCount = features;
  c->scaleCount = scaleCount;
  c->windowWidth = ww;
  c->windowHeight = wh;
  c->stages = reinterpret_cast<AGEGENDER_vkHaarStage*>(c + 1);
  auto* pairs = reinterpret_cast<int32_t*>(c->stages + stages);
  int32_t* tables = pairs + 2 * features;
  auto* rects = reinterpret_cast<uint8_t*>(tables + kTableSize * features);
  // There is one offset area for all scales, and it holds no geometry until
  // AGEGENDER_vkScaleHaarFeatures fills it.
  auto* offsets = reinterpret_cast<int32_t*>(rects + 8 * features);
  p = data + kHeaderBytes;
  for (int32_t s = 0; s < stages; ++s) {
    AGEGENDER_vkHaarStage& stage = c->stages[s];
    const int32_t n = readCascadeWord(p);
    stage.featureCount = n;
    for (int32_t type = 0; type < kTypes; ++type) stage.typeCounts[type] = readCascadeWord(p + 4 + 4 * type);
    stage.threshold = readCascadeWord(p + 56);
    stage.pairs = pairs;
    stage.tables = tables;
    stage.rects = rects;
    stage.offsets = offsets;
    // A stage stores all its pairs, then all its tables, then all its rectangles, not one feature
    // after another.
    std::memcpy(pairs, p + kStageHeaderBytes, 8 * static_cast<size_t>(n));
    std::memcpy(tables, p + kStageHeaderBytes + 8 * n, 4 * kTableSize * static_cast<size_t>(n));
    std::memcpy(rects, p + kStageHeaderBytes + (8 + 4 * kTableSize) * n, 8 * static_cast<size_t>(n));
    pairs += 2 * n;
    tables += kTableSize * n;
    rects += 8 * n;
    forEachFeature(stage, [&](int32_t type, int32_t, int32_t) { offsets += offsetWordsOf(type); });
    p += kStageHeaderBytes + kFeatureBytes * n;
  }
  return c;
}

// Prepares the variance window, which is two stored pixels smaller than the detection window on
// each axis. The corners depend on the integrals' widths, so both headers have to be set first.
extern "C" void AGEGENDER_vkSetHaarCascadeScale(AGEGENDER_vkHidScaledHaarCascade* c, double scale) {
  if (!c) return;
  const int32_t b = praxon::saturateCast<int32_t>(scale + 0.5);
  const int32_t w = praxon::saturateCast<int32_t>((c->windowWidth - 2) * scale + 0.5);
  const int32_t h = praxon::saturateCast<int32_t>((c->windowHeight - 2) * scale + 0.5);
  c->innerArea = w * h;
  setWindowCorners(c->squaredCorners, c->squaredIntegral.width, b, w, h);
  setWindowCorners(c->corners, c->integral.width, b, w, h);
}

// Rewrites the offsets for Q24 factor f, which has to describe the same scale as the last
// AGEGENDER_vkSetHaarCascadeScale. Stages beyond stagesInUse keep their old offsets, so raising
// that count calls for another run.
extern "C" void AGEGENDER_vkScaleHaarFeatures(AGEGENDER_vkHidScaledHaarCascade* c, int32_t f) {
  if (!c) return;
  const int32_t row = c->integral.width;
  for (int32_t s = 0; s < c->stagesInUse && s < c->stageCount; ++s) {
    AGEGENDER_vkHaarStage& stage = c->stages[s];
    forEachFeature(stage, [&](int32_t type, int32_t index, int32_t word) {
      const Geometry g = geometryOf(type, stage.rects + 8 * index, f);
      int32_t* o = stage.offsets + word;
      // Vertical distances are stored as element counts: with rows of 81, P at (2, 3) gives 245
      // and a height of 4 gives 324.
      o[0] = g.px + g.py * row;
      o[1] = g.dx;
      o[2] = g.dy * row;
      if (type >= 5) o[3] = g.qx + g.qy * row;
      if (type == 6) {
        o[4] = g.dy;
        o[5] = g.dx * row;
      }
    });
  }
}

// Returns -1 when the window passes, the number of the rejecting stage counted from 1, or 0 when
// it cannot be judged; margin is written except in the last case. The scaled window has to lie
// inside both integrals.
extern "C" int32_t AGEGENDER_vkRunLUTHaarCascade(const AGEGENDER_vkHidScaledHaarCascade* c, int32_t x,
                                                 int32_t y, int64_t* margin) {
  if (!c || !c->integral.data || !c->squaredIntegral.data) return 0;
  const IntegralSums sum{reinterpret_cast<const int32_t*>(c->integral.data)};
  const IntegralSums sq{reinterpret_cast<const int32_t*>(c->squaredIntegral.data)};
  const int32_t base = x + y * c->integral.width, sqBase = x + y * c->squaredIntegral.width;
  const int64_t v = windowVariance(sum, base, c->corners, sq, sqBase, c->squaredCorners, c->innerArea);
  // The variance is signed, and a negative one would turn into a huge unsigned value. A root of 0,
  // as in a flat window, ends the run before the division below.
  const uint32_t r = v > 0 ? AGEGENDER_vkSqrt_64(static_cast<uint64_t>(v)) : 0;
  if (r < 1) return 0;
  const uint32_t norm = (1u << 27) / r;
  int64_t total = 0;
  for (int32_t k = 0; k < c->stagesInUse && k < c->stageCount; ++k) {
    const AGEGENDER_vkHaarStage& stage = c->stages[k];
    int64_t stageSum = 0;
    forEachFeature(stage, [&](int32_t type, int32_t index, int32_t word) {
      const int32_t raw = haarFeatureValue(sum, type, stage.offsets + word, base);
      const int32_t a = stage.pairs[2 * index], b = stage.pairs[2 * index + 1];
      stageSum += stage.tables[kTableSize * index + haarTableBin(raw, norm, a, b, kBinShift)];
    });
    // The margin adds up over the stages and includes the failing one: stages at +30 and -5 return
    // 2 with a margin of 25. A sum equal to its threshold fails.
    total += stageSum - stage.threshold;
    if (stageSum <= stage.threshold) {
      if (margin) *margin = total;
      return k + 1;
    }
  }
  if (margin) *margin = total;
  return -1;
}

// Gives the root rounded down, and 0 for 0. It is always below 2^32, so the final cast loses
// nothing.
extern "C" uint32_t AGEGENDER_vkSqrt_64(uint64_t value) {
  // Digit by digit, two bits of the value per bit of the root.
  uint64_t root = 0, bit = uint64_t{1} << 62;
  while (bit > value) bit >>= 2;
  while (bit) {
    // For 10, bit starts at 4: the value drops to 6 and root becomes 4. With bit 1, 6 >= 5 leaves
    // 1 and root becomes 3, the result.
    if (value >= root + bit) {
      value -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
    bit >>= 2;
  }
  return static_cast<uint32_t>(root);
}
