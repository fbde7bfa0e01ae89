// The white and blue-bright path: a disc in the colour of the eye around the pupil.

#include <android/log.h>
#include <praxon/ZanFlashEyes.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/saturate.h"
#include "front/flash_eye_log.h"

namespace android {
namespace {

using roiData_t = ZanFlashEyes::roiData_t;

// A small pupil is repainted when at least this many of its pixels, and half of its area, are lowered.
constexpr int kMinLowered = 40;
constexpr int kMinRedInRing = 8;  // a ring with no more red than this is the eye's colour
constexpr int kMinSamples = 8;
constexpr float kCoreShare = 0.7f;  // the core's luma, of the way from the target to the ceiling
// A pupil redder than 128 + kBoostFrom on average raises the red tests' Cr floor, by at most kMaxBoost.
constexpr int32_t kBoostFrom = 6, kMaxBoost = 6;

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

// Pixels of the ring in the eye's colour: their count and sums.
struct Samples {
  int32_t n = 0;
  int64_t y = 0, cr = 0, cb = 0;
};

// One eye's window and the images that the path works in; `inner` starts as the pupil's thresholded
// luma and grows with the ring, `outer` is inner dilated once more, `ring` their difference.
class WhitePupil {
 public:
  WhitePupil(const flashEyeInputParams_t& p, bool blueBright, uint8_t* const window[3], int32_t side,
             const roiData_t& pupil, uint8_t* inner, uint8_t* outer, uint8_t* ring, uint8_t* temp)
      : p_(p),
        blueBright_(blueBright),
        luma_(window[0]),
        cr_(window[1]),
        cb_(window[2]),
        side_(side),
        n_(static_cast<size_t>(side) * side),
        pupil_(pupil),
        inner_(inner),
        outer_(outer),
        ring_(ring),
        temp_(temp) {}

  int dimSmallPupil(int32_t redResult);
  Box prepareRing(int32_t growthLimit);
  bool growUntilEyeColour(Box& box, int32_t whiteFloor, int32_t sizeHint, bool redDone, Samples* samples);
  void paintDisc(const Box& box, float target, const float offsets[2], int32_t q);

 private:
  ptrdiff_t at(int32_t x, int32_t y) const { return static_cast<ptrdiff_t>(y) * side_ + x; }
  void dilateInPlace(uint8_t* image) {
    ZanFlashEyes::dilate5C(image, temp_, side_, side_);
    std::memcpy(image, temp_, n_);
  }
  void updateRing() {
    for (size_t i = 0; i < n_; ++i) ring_[i] = static_cast<uint8_t>(outer_[i] - inner_[i]);
  }
  Samples sampleRing(const Box& box, int32_t whiteFloor, bool blueMode, int* reds) const;

  const flashEyeInputParams_t& p_;
  const bool blueBright_;
  uint8_t *luma_, *cr_, *cb_;
  const int32_t side_;
  const size_t n_;
  const roiData_t& pupil_;
  uint8_t *inner_, *outer_, *ring_, *temp_;
};

// Too small to paint: only the pupil's brightness is held down. Returns the outcome.
int WhitePupil::dimSmallPupil(int32_t redResult) {
  int lowered = 0;
  for (int32_t y = std::max(pupil_.minY, 0); y <= std::min(pupil_.maxY, side_ - 1); ++y) {
    for (int32_t x = std::max(pupil_.minX, 0); x <= std::min(pupil_.maxX, side_ - 1); ++x) {
      const ptrdiff_t i = at(x, y);
      if (inner_[i] == 0) continue;
      const int tested = redResult == 1 ? inner_[i] : luma_[i];
      if (tested <= p_.maxLumaIntensity) continue;
      luma_[i] = praxon::saturateCast<uint8_t>(p_.maxLumaIntensity);
      ++lowered;
    }
  }
  return lowered >= kMinLowered && 2 * lowered >= pupil_.area ? 1 : 0;
}

// The first ring around the pupil, after growing the pupil towards the other eye's size.
Box WhitePupil::prepareRing(int32_t growthLimit) {
  const Box record{pupil_.minX, pupil_.maxX, pupil_.minY, pupil_.maxY};
  Box box = record;
  const int32_t h = box.halfSize();
  const int32_t g = (growthLimit - h - 1) >> 1;
  if (g >= 1 && h + 1 < growthLimit) {
    box = record.grown(2, side_);
    if (box.halfSize() + 1 < growthLimit)
      for (int32_t k = 0; k < g; ++k) dilateInPlace(inner_);
  }
  ZanFlashEyes::dilate5C(inner_, outer_, side_, side_);
  updateRing();
  return box;
}

// The ring's pixels of the eye's colour; *reds counts those that are still red.
Samples WhitePupil::sampleRing(const Box& box, int32_t whiteFloor, bool blueMode, int* reds) const {
  const int32_t c = praxon::saturateCast<int32_t>(pupil_.meanCr - 128);
  const int32_t boost = c > kBoostFrom ? std::min(c - kBoostFrom, kMaxBoost) : 0;
  Samples s;
  *reds = 0;
  for (int32_t y = box.minY; y <= box.maxY && y < side_; ++y) {
    for (int32_t x = box.minX; x <= box.maxX && x < side_; ++x) {
      const ptrdiff_t i = at(x, y);
      if (ring_[i] == 0) continue;
      const int Y = luma_[i], R = cr_[i], B = cb_[i];
      bool sample;
      if (blueMode) {
        sample =
            !(R > boost + p_.minCRDetectionRED2 && R - Y > p_.minDeltaYCRRED2 && R - B > p_.minDeltaCBCRRED2);
        *reds += !sample;
      } else {
        sample = Y >= whiteFloor;
        *reds += !sample && R > boost + p_.minCRDetectRED && R - B > p_.minDeltaCBCRRED &&
                 R - Y > p_.minDeltaYCRRED;
      }
      if (!sample) continue;
      ++s.n;
      s.y += Y, s.cr += R, s.cb += B;
    }
  }
  return s;
}

// Grows the ring outwards until it holds the eye's colour, the size hint is reached or the budget is
// spent. False when the box has left the window (then nothing may be painted).
bool WhitePupil::growUntilEyeColour(Box& box, int32_t whiteFloor, int32_t sizeHint, bool redDone,
                                    Samples* samples) {
  const bool blueMode = blueBright_ && !redDone;
  int32_t budget = std::max(box.width(), box.height()) >> 2;
  do {
    if (box.minX < 0 || box.minY < 0 ||
        static_cast<int64_t>(side_) * side_ < static_cast<int64_t>(box.maxY) * box.maxX) {
      __android_log_print(ANDROID_LOG_ERROR, praxon::kFlashEyesTag, "%s: Region Error X %d %d Y %d %d",
                          "ProcessForReplacementWhite", box.minX, box.maxX, box.minY, box.maxY);
      return false;
    }
    if (box.minY > box.maxY) return false;
    int reds = 0;
    *samples = sampleRing(box, whiteFloor, blueMode, &reds);
    if (reds <= kMinRedInRing ||
        samples->n >= std::max(3 * (std::min(box.width(), box.height()) >> 1), kMinSamples))
      break;
    if (std::max(box.width(), box.height()) >= sizeHint) break;
    ZanFlashEyes::dilate5C(outer_, temp_, side_, side_);
    std::memcpy(outer_, temp_, n_);
    dilateInPlace(inner_);
    updateRing();
    box = box.grown(2, side_);
    --budget;
  } while (sizeHint > std::max(box.width(), box.height()) && budget > 0);
  return true;
}

// A disc over the pupil: a core fading from dark to the target luma within q of the centre, then a
// ring fading to the references just outside each row.
void WhitePupil::paintDisc(const Box& box, float target, const float offsets[2], int32_t q) {
  const float R = static_cast<float>(box.halfSize() + 1);
  const float cx = static_cast<float>(pupil_.cx), cy = static_cast<float>(pupil_.cy),
              Q = static_cast<float>(q);
  const float ceiling = static_cast<float>(p_.maxLumaIntensity);
  const float core = static_cast<float>(
      std::min(praxon::saturateCast<int32_t>(kCoreShare * (ceiling + target)), p_.maxLumaIntensity));
  uint8_t* const chroma[2] = {cr_, cb_};
  uint8_t before[2][3] = {};  // left and right references (luma, Cr, Cb) of the row above
  bool first = true;
  for (int32_t y = std::max(box.minY, 0); y <= std::min(box.maxY, side_ - 1); ++y) {
    const int32_t half =
        praxon::saturateCast<int32_t>(std::sqrt(std::max(R * R - (cy - y) * (cy - y), 0.0f)) + 0.5f);
    const int32_t xL = std::max(pupil_.cx - half, 0), xR = std::min(pupil_.cx + half, side_ - 1);
    const int32_t refX[2] = {xL < 2 ? 0 : xL - 1, std::min(xR + 1, side_ - 1)};
    uint8_t now[2][3];
    for (int k = 0; k < 2; ++k) {
      now[k][0] = luma_[at(refX[k], y)];
      now[k][1] = cr_[at(refX[k], y)];
      now[k][2] = cb_[at(refX[k], y)];
    }
    if (first) std::memcpy(before, now, sizeof now);
    first = false;
    for (int32_t x = xL; x <= xR; ++x) {
      const ptrdiff_t i = at(x, y);
      const float dist = std::sqrt((cx - x) * (cx - x) + (cy - y) * (cy - y));
      // A span of one pixel has no width to share out: it takes the left-hand references.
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
      luma_[i] =
          praxon::saturateCast<uint8_t>(std::min(praxon::saturateCast<int32_t>(Y), p_.maxLumaIntensity));
      for (int j = 0; j < 2; ++j) chroma[j][i] = praxon::saturateCast<uint8_t>(C[j]);
    }
    std::memcpy(before, now, sizeof now);
  }
}

}  // namespace

void ZanFlashEyes::ProcessForReplacementWhite(uint8_t* inner, uint8_t* luma, uint8_t* cr, uint8_t* cb,
                                              int32_t cols, int32_t rows, const roiData_t* pupil,
                                              int32_t whiteFloor, uint8_t* temp, uint8_t* ring,
                                              uint8_t* outer, int* outcome, const bool& sizeOk, int32_t q,
                                              int32_t sizeHint, int32_t redResult,
                                              const int32_t* growthLimit) {
  *outcome = 0;
  // Windows are square; a window that is not is taken as its smaller square.
  const int32_t side = std::min(cols, rows);
  if (side <= 0) return;
  uint8_t* const window[3] = {luma, cr, cb};
  WhitePupil white(*p_, blueBright_ != 0, window, side, *pupil, inner, outer, ring, temp);
  if (!sizeOk) {
    *outcome = white.dimSmallPupil(redResult);
    return;
  }
  Box box = white.prepareRing(*growthLimit);
  Samples s;
  if (!white.growUntilEyeColour(box, whiteFloor, sizeHint, redResult != 0, &s) || s.n == 0) return;

  const float meanY = std::ceil(static_cast<float>(s.y) / static_cast<float>(s.n));
  const float meanCr = std::ceil(static_cast<float>(s.cr) / static_cast<float>(s.n));
  const float meanCb = std::ceil(static_cast<float>(s.cb) / static_cast<float>(s.n));
  // The disc takes the white floor as its luma unless the eye around it is darker, or bluish.
  const float target = whiteFloor < meanY && !blueBright_ ? static_cast<float>(whiteFloor) : meanY;
  const float offsets[2] = {static_cast<float>(praxon::saturateCast<int32_t>(meanCr - 128)),
                            static_cast<float>(praxon::saturateCast<int32_t>(meanCb - 128))};
  *outcome = 1;
  white.paintDisc(box, target, offsets, q);
}

}  // namespace android
