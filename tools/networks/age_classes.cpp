/*
 * Reads whole years from a softmax over seven age classes, and builds soft targets and a loss from
 * the same reading. decodeAge holds the rule, decodedAgeTarget inverts it, and decodedAgeLoss
 * differentiates a smooth form of it, so a change to the rule must be carried into both by hand.
 * marginAgeTarget calls decodeAge itself and follows along.
 */
#include "tools/networks/age_classes.h"

#include <algorithm>
#include <cmath>

namespace praxon::tools {

// With p 0.8 on class 2 the offset is 5 * 0.2 / 0.8 = 1.25, giving 21 years if class 3 outweighs
// class 1, else 19; a tie goes down.
int decodeAge(const float* p, int c) {
  const AgeClass& k = kAgeClasses[c];
  float offset = k.spread * (1.0f - p[c]) / p[c];
  if (offset < 1.0f) offset = k.spread * float(double(1.0f - p[c]) + 0.1) / p[c];
  // A zero p[c] gives infinity, which cannot be converted to int; a large finite offset leaves the
  // result to the limits below.
  if (!std::isfinite(offset)) offset = 1e6f;
  if (c == 0) return std::min(int(1.0f + offset), 5);
  if (c == 6) return std::min(int(61.0f + offset), 80);
  const float value = p[c - 1] < p[c + 1] ? k.centre + offset : k.centre - offset;
  return std::clamp(int(value), k.lowest, k.highest);
}

std::array<float, 7> ageTarget(int ageRange) {
  std::array<float, 7> t{};
  const AgeRange& r = kAgeRanges[ageRange];
  const int highest = std::min(r.highest, 79);
  for (int year = r.lowest; year <= highest; ++year) {
    int c = 0;
    while (c < 6 && year > kAgeClasses[c].highest) ++c;
    t[c] += 1.0f;
  }
  // For a range of 25 to 32, one year falls in class 2 and seven in class 3: shares 1/8 and 7/8.
  const float n = float(highest - r.lowest + 1);
  for (float& v : t) v /= n;
  return t;
}

std::array<float, 7> decodedAgeTarget(int ageRange) {
  const AgeRange& r = kAgeRanges[ageRange];
  const float middle = 0.5f * float(r.lowest + std::min(r.highest, 79) + 1);
  int c = 0;
  while (c < 6 && middle > float(kAgeClasses[c].highest)) ++c;
  const AgeClass& k = kAgeClasses[c];
  // The first and last classes count their offset up from 1 and 61 years, the others either way
  // from their centre.
  const float from = c == 0 ? 1.0f : c == 6 ? 61.0f : k.centre;
  const float offset = std::max(std::abs(middle - from), 1.0f);
  // Solves offset = spread * (1 - p) / p for p. A range of 25 to 32 has its middle at 29, 1.5
  // below centre 30.5, so p = 5 / 6.5 = 0.77 and class 2 gets the rest.
  const float p = k.spread / (k.spread + offset);
  const int side = c == 0 ? 1 : c == 6 ? 5 : middle >= k.centre ? c + 1 : c - 1;
  std::array<float, 7> t{};
  t[c] = p;
  t[side] = 1.0f - p;
  return t;
}

float decodedAgeLoss(const float* prob, int ageRange, float weight, float* dz) {
  const int c = int(std::max_element(prob, prob + 7) - prob);
  const AgeClass& k = kAgeClasses[c];
  const AgeRange& r = kAgeRanges[ageRange];
  if (k.highest < r.lowest || k.lowest > r.highest) return 0.0f;
  const float p = prob[c];
  // The decoded age moves up from the start or the centre, or down from the centre, as 1/p grows.
  const float sign = c == 0 || c == 6 || prob[c - 1] < prob[c + 1] ? 1.0f : -1.0f;
  const float from = c == 0 ? 1.0f : c == 6 ? 61.0f : k.centre;
  const float age = from + sign * k.spread * (1.0f - p) / p;
  const float low = float(r.lowest) + 0.5f, high = float(r.highest) + 0.5f;
  float loss = 0.0f, slope = 0.0f;  // slope: d loss / d age
  if (age < low) loss = (low - age) / k.spread, slope = -1.0f / k.spread;
  if (age > high) loss = (age - high) / k.spread, slope = 1.0f / k.spread;
  if (slope == 0.0f) return 0.0f;
  // d age / d p = -sign * spread / p^2; d p / d z_j = p (delta_cj - p_j).
  const float dp = slope * -sign * k.spread / (p * p);
  // The gradient carries `weight`, the returned loss does not.
  for (int j = 0; j < 7; ++j) dz[j] += weight * dp * p * ((j == c ? 1.0f : 0.0f) - prob[j]);
  return loss;
}

std::array<float, 7> marginAgeTarget(int ageRange) {
  constexpr int kSteps = 900;  // p = 0.5 + (i + 0.5) / 2000, below 0.95
  auto logit = [](float p) { return std::log(p / (1.0f - p)); };
  std::array<float, 7> best{};
  float widest = -1.0f;
  for (int c = 0; c < 7; ++c) {
    for (const int side : {c - 1, c + 1}) {
      if (side < 0 || side > 6) continue;
      int start = -1;
      for (int i = 0; i <= kSteps; ++i) {
        const float p = 0.5f + (float(i) + 0.5f) / 2000.0f;
        std::array<float, 7> t{};
        t[c] = p;
        t[side] = 1.0f - p;
        // The extra step at kSteps counts as outside, which closes a run still open at the top.
        const bool inside = i < kSteps && ageWithin(decodeAge(t.data(), c), ageRange, 0);
        if (inside && start < 0) start = i;
        if (inside || start < 0) continue;
        // p is the first step outside, so one step of 0.0005 back is the last inside.
        const float low = logit(0.5f + (float(start) + 0.5f) / 2000.0f), high = logit(p - 0.0005f);
        if (high - low > widest) {
          widest = high - low;
          const float middle = 1.0f / (1.0f + std::exp(-0.5f * (low + high)));
          best = {};
          best[c] = middle;
          best[side] = 1.0f - middle;
        }
        start = -1;
      }
    }
  }
  return best;
}

bool ageWithin(int age, int ageRange, int slack) {
  const AgeRange& r = kAgeRanges[ageRange];
  // The last range is open above; 1000 stands for no limit.
  const int highest = ageRange + 1 == int(kAgeRanges.size()) ? 1000 : r.highest;
  return age >= r.lowest - slack && age <= highest + slack;
}

}  // namespace praxon::tools
