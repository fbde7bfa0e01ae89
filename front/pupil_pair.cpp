// Choosing the pupil of each eye so that the two eyes match.

#include <praxon/ZanFlashEyes.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace android {
namespace {

using Candidates = Vector<ZanFlashEyes::roiData_t>;

// Candidates this much darker than an eye's brightest are dropped.
constexpr float kMeanSpread = 10;
// The two eyes' brightest means differ by more than this: the pair must agree in redness.
constexpr float kMeanGap = 10;
constexpr float kMaxCrGap = 8;
constexpr float kMinRange = 30;
constexpr float kCloseSecond = 5;  // an outer runner-up this close to the top makes the choice harder
constexpr float kCircularityGap = 0.5f;
constexpr float kRoundness = 1.5f;
constexpr double kCentral = 0.2;  // of the side, for a candidate near the window's centre
constexpr float kOppositeSides = 0.5f;
constexpr float kFirstBest = 3.0f, kWorstAccepted = 1.5f;
// Two areas pair when they differ by at most this share of the smaller one, or by kAreaSlack pixels.
constexpr double kAreaSpread = 0.8, kAreaSlack = 8.0;
constexpr float kShapeWeight = 0.5f;  // of a candidate's lack of roundness below kRoundness

void sortAndPrune(Candidates& list) {
  if (list.size() <= 1) return;
  list.sort(ZanFlashEyes::compareMean);
  const float top = list[0].meanLuma;
  for (size_t k = list.size() - 1; k >= 1; --k)
    if (top - list[k].meanLuma > kMeanSpread) list.removeAt(k);
}

// What a pair is measured against: f counts what makes the choice harder (eyes that differ in
// brightness; a close runner-up), range is the spread of the brightest means.
struct PairTerms {
  int f;
  float range;
  int32_t rows, cols;
};

// Whether a candidate lies within kCentral of the window's side from its centre.
bool nearCentre(const ZanFlashEyes::roiData_t& c, const PairTerms& t, bool strict) {
  const int halfCols = t.cols / 2, halfRows = t.rows / 2;
  const double dx = std::abs(c.cx - halfCols), dy = std::abs(c.cy - halfRows);
  return strict ? dx < kCentral * t.cols && dy < kCentral * t.rows
                : dx <= kCentral * t.cols && dy <= kCentral * t.rows;
}

// The score of outer candidate o with inner candidate i, lower for a better pair (a darker inner eye,
// like areas, a round inner eye, near positions on the same side), and whether their shapes differ.
// False when the two cannot pair.
bool pairScore(const ZanFlashEyes::roiData_t& o, const ZanFlashEyes::roiData_t& i, const PairTerms& t,
               float* score, int* mismatch) {
  if (t.f != 0 && !(i.meanCr - o.meanCr <= kMaxCrGap)) return false;
  const int32_t dA = std::abs(o.area - i.area);
  if (!(dA <= std::max(kAreaSpread * std::min(o.area, i.area), kAreaSlack))) return false;
  const float shape = std::max(kRoundness - i.circularity, 0.0f);
  *mismatch = 0;
  if (std::fabs(i.circularity - o.circularity) > kCircularityGap) {
    if (t.f == 2) return false;
    *mismatch = 1;
  }
  float position =
      static_cast<float>(std::abs(i.cx - o.cx) + std::abs(i.cy - o.cy)) / static_cast<float>(t.cols + t.rows);
  if (!(nearCentre(o, t, true) && nearCentre(i, t, false))) {
    const int halfCols = t.cols / 2, halfRows = t.rows / 2;
    const bool oppositeX = (i.cx - halfCols) * (o.cx - halfCols) < 0;
    const bool oppositeY = (i.cy - halfRows) * (o.cy - halfRows) < 0;
    if (oppositeX || oppositeY) position += kOppositeSides;
  }
  *score = (o.meanLuma - i.meanLuma) / t.range +
           static_cast<float>(dA) / static_cast<float>(o.area + i.area) + kShapeWeight * shape + position;
  return true;
}

}  // namespace

int ZanFlashEyes::compareMean(const roiData_t* a, const roiData_t* b) {
  return a->meanLuma < b->meanLuma ? 1 : 0;
}

void ZanFlashEyes::SelectBlobPair(roiData_t* first, roiData_t* second, int32_t rows, int32_t cols) {
  first->index = -1;
  second->index = -1;
  Candidates& a = candidates1_;
  Candidates& b = candidates2_;
  if (a.isEmpty() || b.isEmpty()) return;
  sortAndPrune(b);
  sortAndPrune(a);

  const float mA = a[0].meanLuma, mB = b[0].meanLuma;
  const float hi = std::max(mA, mB), lo = std::min(mA, mB);
  const float range = std::max(hi - lo + 1, kMinRange);
  int f = hi - lo > kMeanGap ? 1 : 0;
  const bool firstOuter = mA >= mB;
  const Candidates& outer = firstOuter ? a : b;
  const Candidates& inner = firstOuter ? b : a;
  if (outer.size() >= 3 && hi - outer[1].meanLuma < kCloseSecond) ++f;

  const PairTerms terms{f, range, rows, cols};
  float best = kFirstBest;
  int bestOuter = -1, bestInner = -1, bestMismatch = 0;
  for (size_t io = 0; io < outer.size(); ++io) {
    for (size_t ii = 0; ii < inner.size(); ++ii) {
      float score = 0;
      int mismatch = 0;
      if (!pairScore(outer[io], inner[ii], terms, &score, &mismatch)) continue;
      if (score < best) {
        best = score;
        bestOuter = static_cast<int>(io);
        bestInner = static_cast<int>(ii);
        bestMismatch = mismatch;
      }
    }
  }
  if (bestOuter < 0 || best > kWorstAccepted || bestMismatch + f > 2) return;
  roiData_t* outerChosen = firstOuter ? first : second;
  roiData_t* innerChosen = firstOuter ? second : first;
  *outerChosen = outer[bestOuter];
  outerChosen->index = bestOuter;
  *innerChosen = inner[bestInner];
  innerChosen->index = bestInner;
}

int ZanFlashEyes::SelectBlob(const BlobList& blobs, const uint8_t* luma, int32_t stride, roiData_t* out,
                             int32_t maxArea) {
  constexpr int32_t kMinArea = 5;
  int best = -1;
  float bestMean = 0, secondMean = 0;
  // The fields of the record that a choice sets; label, mean Cr and circularity stay the caller's.
  struct Choice {
    int32_t cx, cy, area, maxX, maxY, minX, minY;
  } found{};
  for (size_t b = 0; b < blobs.size(); ++b) {
    const Blob& blob = blobs[b];
    const int32_t n = static_cast<int32_t>(blob.size());
    if (n < kMinArea || n > maxArea) continue;
    int64_t sum = 0;
    int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
    for (int32_t k = 0; k < n; ++k) {
      const point2D q = blob[k];
      sum += luma[static_cast<ptrdiff_t>(q.y) * stride + q.x];
      minX = std::min(minX, q.x);
      maxX = std::max(maxX, q.x);
      minY = std::min(minY, q.y);
      maxY = std::max(maxY, q.y);
    }
    const float mean = static_cast<float>(sum) / static_cast<float>(n);
    if (best < 0 || mean > bestMean) {
      if (best >= 0) secondMean = bestMean;
      best = static_cast<int>(b);
      bestMean = mean;
      found = {(maxX + minX + 1) >> 1, (maxY + minY + 1) >> 1, n, maxX, maxY, minX, minY};
    } else if (mean > secondMean) {
      secondMean = mean;
    }
  }
  if (best < 0 || bestMean - secondMean < p_->minLumaDeltaIntensity) {
    out->index = -1;
    return -1;
  }
  out->cx = found.cx;
  out->cy = found.cy;
  out->area = found.area;
  out->index = best;
  out->maxX = found.maxX;
  out->maxY = found.maxY;
  out->minX = found.minX;
  out->minY = found.minY;
  out->meanLuma = bestMean;
  return best;
}

}  // namespace android
