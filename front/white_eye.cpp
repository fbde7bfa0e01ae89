// The white and blue-bright path: a disc in the colour of the eye around the pupil.

#include <android/log.h>
#include <praxon/ZanFlashEyes.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/saturate.h"

namespace android {
namespace {

// A small pupil is repainted when at least this many of its pixels, and half of its area, are lowered.
constexpr int kMinLowered = 40;
constexpr int kMinRedInRing = 8;  // a ring with no more red than this is the eye's colour
constexpr int kMinSamples = 8;
constexpr float kCoreShare = 0.7f;  // the core's luma, of the way from the target to the ceiling

struct Box {
  int32_t minX, maxX, minY, maxY;
  int32_t width() const { return maxX - minX; }
  int32_t height() const { return maxY - minY; }
  int32_t halfSize() const { return std::max((width() + 1) >> 1, (height() + 1) >> 1); }
  Box grown(int32_t by, int32_t side) const {
    return {std::max(minX - by, 0), std::min(maxX + by, side - 1), std::max(minY - by, 0),
            std::min(maxY + by, side - 1)};
  }
};

void subtract(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(a[i] - b[i]);
}

}  // namespace

void ZanFlashEyes::ProcessForReplacementWhite(uint8_t* inner, uint8_t* luma, uint8_t* cr, uint8_t* cb,
                                              int32_t cols, int32_t rows, const roiData_t* pupil,
                                              int32_t whiteFloor, uint8_t* temp, uint8_t* ring,
                                              uint8_t* outer, int* outcome, const bool& sizeOk, int32_t q,
                                              int32_t sizeHint, int32_t redResult,
                                              const int32_t* growthLimit) {
  const flashEyeInputParams_t& p = *p_;
  const roiData_t& P = *pupil;
  *outcome = 0;
  if (cols <= 0 || rows <= 0) return;
  const int32_t side = cols;
  const size_t n = static_cast<size_t>(rows) * cols;
  auto at = [cols](int32_t x, int32_t y) { return static_cast<ptrdiff_t>(y) * cols + x; };
  const Box record{P.minX, P.maxX, P.minY, P.maxY};

  if (!sizeOk) {
    // Too small to paint: only its brightness is held down.
    int lowered = 0;
    for (int32_t y = std::max(record.minY, 0); y <= std::min(record.maxY, rows - 1); ++y) {
      for (int32_t x = std::max(record.minX, 0); x <= std::min(record.maxX, cols - 1); ++x) {
        const ptrdiff_t i = at(x, y);
        if (inner[i] == 0) continue;
        const int tested = redResult == 1 ? inner[i] : luma[i];
        if (tested <= p.maxLumaIntensity) continue;
        luma[i] = praxon::saturateCast<uint8_t>(p.maxLumaIntensity);
        ++lowered;
      }
    }
    *outcome = lowered >= kMinLowered && 2 * lowered >= P.area ? 1 : 0;
    return;
  }

  const int32_t c = praxon::saturateCast<int32_t>(P.meanCr - 128);
  const int32_t boost = c > 6 ? std::min(c - 6, 6) : 0;
  const int32_t limit = *growthLimit;
  Box box = record;
  const int32_t h = box.halfSize();
  const int32_t g = (limit - h - 1) >> 1;
  auto dilateInPlace = [&](uint8_t* image) {
    dilate5C(image, temp, rows, cols);
    std::memcpy(image, temp, n);
  };
  if (g >= 1 && h + 1 < limit) {
    box = record.grown(2, side);
    if (box.halfSize() + 1 < limit)
      for (int32_t k = 0; k < g; ++k) dilateInPlace(inner);
  }
  dilate5C(inner, outer, rows, cols);
  subtract(outer, inner, ring, n);

  const bool blueMode = blueBright_ && redResult == 0;
  int32_t budget = std::max(box.width(), box.height()) >> 2;
  int32_t samples = 0;
  int64_t sumY = 0, sumCr = 0, sumCb = 0;
  do {
    if (box.minX < 0 || box.minY < 0 ||
        static_cast<int64_t>(rows) * cols < static_cast<int64_t>(box.maxY) * box.maxX) {
      __android_log_print(ANDROID_LOG_ERROR, "ZanFlashEyes", "%s: Region Error X %d %d Y %d %d",
                          "ProcessForReplacementWhite", box.minX, box.maxX, box.minY, box.maxY);
      return;
    }
    if (box.minY > box.maxY) return;
    samples = 0;
    sumY = sumCr = sumCb = 0;
    int reds = 0;
    for (int32_t y = box.minY; y <= box.maxY && y < rows; ++y) {
      for (int32_t x = box.minX; x <= box.maxX && x < cols; ++x) {
        const ptrdiff_t i = at(x, y);
        if (ring[i] == 0) continue;
        const int Y = luma[i], R = cr[i], B = cb[i];
        bool sample;
        if (blueMode) {
          sample =
              !(R > boost + p.minCRDetectionRED2 && R - Y > p.minDeltaYCRRED2 && R - B > p.minDeltaCBCRRED2);
          reds += !sample;
        } else {
          sample = Y >= whiteFloor;
          reds += !sample && R > boost + p.minCRDetectRED && R - B > p.minDeltaCBCRRED &&
                  R - Y > p.minDeltaYCRRED;
        }
        if (!sample) continue;
        ++samples;
        sumY += Y, sumCr += R, sumCb += B;
      }
    }
    if (reds <= kMinRedInRing ||
        samples >= std::max(3 * (std::min(box.width(), box.height()) >> 1), kMinSamples))
      break;
    if (std::max(box.width(), box.height()) >= sizeHint) break;
    dilate5C(outer, temp, rows, cols);
    std::memcpy(outer, temp, n);
    dilateInPlace(inner);
    subtract(outer, inner, ring, n);
    box = box.grown(2, side);
    --budget;
  } while (sizeHint > std::max(box.width(), box.height()) && budget > 0);
  if (samples == 0) return;

  const float meanY = std::ceil(static_cast<float>(sumY) / static_cast<float>(samples));
  const float meanCr = std::ceil(static_cast<float>(sumCr) / static_cast<float>(samples));
  const float meanCb = std::ceil(static_cast<float>(sumCb) / static_cast<float>(samples));
  const float target = whiteFloor < meanY && !blueBright_ ? static_cast<float>(whiteFloor) : meanY;
  const float offsets[2] = {static_cast<float>(praxon::saturateCast<int32_t>(meanCr - 128)),
                            static_cast<float>(praxon::saturateCast<int32_t>(meanCb - 128))};
  *outcome = 1;

  const float R = static_cast<float>(box.halfSize() + 1);
  const float cx = static_cast<float>(P.cx), cy = static_cast<float>(P.cy), Q = static_cast<float>(q);
  const float ceiling = static_cast<float>(p.maxLumaIntensity);
  const float core = static_cast<float>(
      std::min(praxon::saturateCast<int32_t>(kCoreShare * (ceiling + target)), p.maxLumaIntensity));
  uint8_t* const chroma[2] = {cr, cb};
  uint8_t before[2][3] = {};  // left and right references (luma, Cr, Cb) of the row above
  bool first = true;
  for (int32_t y = std::max(box.minY, 0); y <= std::min(box.maxY, rows - 1); ++y) {
    const int32_t half =
        praxon::saturateCast<int32_t>(std::sqrt(std::max(R * R - (cy - y) * (cy - y), 0.0f)) + 0.5f);
    const int32_t xL = std::max(P.cx - half, 0), xR = std::min(P.cx + half, side - 1);
    const int32_t refX[2] = {xL < 2 ? 0 : xL - 1, std::min(xR + 1, side - 1)};
    uint8_t now[2][3];
    for (int k = 0; k < 2; ++k) {
      now[k][0] = luma[at(refX[k], y)];
      now[k][1] = cr[at(refX[k], y)];
      now[k][2] = cb[at(refX[k], y)];
    }
    if (first) std::memcpy(before, now, sizeof now);
    first = false;
    for (int32_t x = xL; x <= xR; ++x) {
      const ptrdiff_t i = at(x, y);
      const float dist = std::sqrt((cx - x) * (cx - x) + (cy - y) * (cy - y));
      const float t =
          xR > xL ? std::clamp(static_cast<float>(x - xL) / static_cast<float>(xR - xL), 0.0f, 1.0f) : 0.0f;
      float Y;
      float C[2];
      if (dist > Q) {
        const float a = std::min((dist - Q) / (R - Q), 1.0f);
        Y = a / 2 * ((1 - t) * (now[0][0] + before[0][0]) + t * (now[1][0] + before[1][0])) +
            (1 - a) * target;
        for (int k = 0; k < 2; ++k) {
          const float l = static_cast<float>(now[0][k + 1] - 128 + before[0][k + 1] - 128);
          const float r = static_cast<float>(now[1][k + 1] - 128 + before[1][k + 1] - 128);
          C[k] = 128 + a / 2 * ((1 - t) * l + t * r) + (1 - a) / 2 * offsets[k];
        }
      } else {
        float k = (dist - 1) / Q;
        if (!(k >= 0)) k = 0;
        Y = core * (1 - k) + target * k;
        for (int j = 0; j < 2; ++j) C[j] = 128 + k / 2 * offsets[j];
      }
      luma[i] = praxon::saturateCast<uint8_t>(std::min(praxon::saturateCast<int32_t>(Y), p.maxLumaIntensity));
      for (int j = 0; j < 2; ++j) chroma[j][i] = praxon::saturateCast<uint8_t>(C[j]);
    }
    std::memcpy(before, now, sizeof now);
  }
}

}  // namespace android
