// Luma levels of an eye window and the thresholds cut from them.

#include <praxon/ZanFlashEyes.h>

#include <algorithm>
#include <cstring>

namespace android {
namespace {

constexpr int kBins = 64;  // of four luma values each
// Without a histogram the dark level is a typical iris.
constexpr int32_t kDefaultDarkLevel = 70;
// Share of the pixels that lie below the dark level; three times as many lie above the bright level.
constexpr double kDarkShare = 0.03;

}  // namespace

int32_t ZanFlashEyes::calculateLumaThreshold(const uint8_t* luma, int32_t n, int32_t* histogram,
                                             int32_t* darkLevel, int32_t* brightLevel) {
  const double share = static_cast<float>(n) * kDarkShare;
  if (!histogram) {
    *darkLevel = kDefaultDarkLevel;
    return p_->minDetectThreshold;
  }
  std::memset(histogram, 0, kBins * sizeof(int32_t));
  for (int32_t i = 0; i < n; ++i) ++histogram[luma[i] >> 2];

  int32_t bright = -8;
  int64_t sum = 0;
  for (int b = kBins - 1; b >= 0; --b) {
    sum += histogram[b];
    if (static_cast<double>(sum) > 3 * share) {
      bright = 4 * b - 4;
      break;
    }
  }
  *brightLevel = bright;
  const int32_t threshold = std::max(std::min(bright, p_->maxDetectThreshold), p_->minDetectThreshold);

  int32_t dark = 260;
  sum = 0;
  for (int b = 0; b < kBins; ++b) {
    sum += histogram[b];
    if (static_cast<double>(sum) > share) {
      dark = 4 * b + 4;
      break;
    }
  }
  *darkLevel = dark;
  return threshold;
}

int32_t ZanFlashEyes::threshold2val(const uint8_t* src, uint8_t* dst, int32_t n, int32_t threshold) {
  int32_t kept = 0;
  for (int32_t i = 0; i < n; ++i) {
    const bool above = src[i] > threshold;
    dst[i] = above ? src[i] : 0;
    kept += above && dst[i] != 0;
  }
  return kept;
}

void ZanFlashEyes::threshold2bin(const uint8_t* src, uint8_t* dst, int32_t n, int32_t threshold,
                                 uint8_t value) {
  for (int32_t i = 0; i < n; ++i) dst[i] = src[i] > threshold ? value : 0;
}

}  // namespace android
