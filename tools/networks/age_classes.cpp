#include "tools/networks/age_classes.h"

#include <algorithm>
#include <cmath>

namespace praxon::tools {

int decodeAge(const float* p, int c) {
  const AgeClass& k = kAgeClasses[c];
  float offset = k.spread * (1.0f - p[c]) / p[c];
  if (offset < 1.0f) offset = k.spread * float(double(1.0f - p[c]) + 0.1) / p[c];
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
  const float n = float(highest - r.lowest + 1);
  for (float& v : t) v /= n;
  return t;
}

bool ageWithin(int age, int ageRange, int slack) {
  const AgeRange& r = kAgeRanges[ageRange];
  const int highest = ageRange + 1 == int(kAgeRanges.size()) ? 1000 : r.highest;
  return age >= r.lowest - slack && age <= highest + slack;
}

}  // namespace praxon::tools
