// Ages in years from the age classes: the class's centre, moved towards the more likely neighbour by
// the class's spread times the odds against the class.

#include "agegender/cnn/network.h"

#include "common/saturate.h"

#include <algorithm>

namespace {

struct AgeClass {
  int32_t lower;
  float centre;  // unused by the open-ended classes 0 and 6
  int32_t upper;
  float spread;
};

constexpr AgeClass kAgeClasses[7] = {
    {1, 0.0f, 5, 4.0f},     {6, 10.5f, 15, 5.0f},   {16, 20.5f, 25, 5.0f}, {26, 30.5f, 35, 5.0f},
    {36, 42.0f, 48, 12.0f}, {49, 54.0f, 60, 11.0f}, {61, 0.0f, 80, 19.0f},
};

}  // namespace

extern "C" int32_t vkq_caffecnn_age_from_probs(void*, const vkq_caffecnn_net* net, int32_t c) {
  int32_t count = 0;
  const float* p = net ? praxon::agegender::softmaxOutput(net, &count) : nullptr;
  if (!p || c < 0 || c > 6 || count < 7) return 0;
  const AgeClass& k = kAgeClasses[c];
  float offset = k.spread * (1.0f - p[c]) / p[c];
  if (offset < 1.0f) offset = k.spread * static_cast<float>(static_cast<double>(1.0f - p[c]) + 0.1) / p[c];
  if (c == 0 || c == 6) {
    return std::min(praxon::saturateCast<int32_t>(static_cast<float>(k.lower) + offset), k.upper);
  }
  // The younger side on a tie.
  const float value = p[c - 1] < p[c + 1] ? k.centre + offset : k.centre - offset;
  return std::clamp(praxon::saturateCast<int32_t>(value), k.lower, k.upper);
}
