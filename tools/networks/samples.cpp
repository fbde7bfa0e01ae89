/*
 * Turns a labelled face into the byte crop that a network reads. Mirroring and light are applied
 * while the face is copied into a grey frame; the eye scatter only moves the eye centres handed to
 * the engine's crop. Callers that already hold eye centres skip that second stage.
 */
#include "tools/networks/samples.h"

#include "tools/networks/engine_crop.h"

#include <algorithm>
#include <cmath>

namespace praxon::tools {

// The order of the draws matters: a take's mirroring is rebuilt from its seed alone, so reordered
// draws would no longer match eyes located earlier. A scatter of 0 leaves the eyes unmoved.
Augment drawAugment(std::mt19937& rng, float scatter) {
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  std::normal_distribution<float> n(0.0f, 1.0f);
  Augment a;
  a.mirror = u(rng) < 0.5f;
  const float gain = std::exp(0.25f * n(rng));
  for (float& g : a.gain) g = gain * std::exp(0.05f * n(rng));
  a.offset = 15.0f * n(rng);
  a.gamma = std::exp(0.15f * n(rng));
  a.shiftX = 2.0f * scatter * n(rng);
  a.shiftY = 2.0f * scatter * n(rng);
  for (float& j : a.eyeJitter) j = 1.2f * scatter * n(rng);
  a.scale = std::exp(0.07f * scatter * n(rng));
  a.rotationDegrees = 4.0f * scatter * n(rng);
  return a;
}

BgrFrame framedFace(const Face& face, const Augment& a) {
  BgrFrame f;
  f.width = f.height = kFaceSide + 2 * kFrameMargin;
  f.bgr.assign(size_t(f.width) * f.height * 3, kFrameGrey);
  uint8_t lut[3][256];
  for (int c = 0; c < 3; ++c) {
    for (int v = 0; v < 256; ++v) {
      const float x = 255.0f * std::pow(v / 255.0f, a.gamma) * a.gain[c] + a.offset;
      // Adding 0.5 before truncation rounds to nearest; clamping first keeps the conversion to a
      // byte in range.
      lut[c][v] = uint8_t(std::clamp(x + 0.5f, 0.0f, 255.0f));
    }
  }
  for (int y = 0; y < kFaceSide; ++y) {
    for (int x = 0; x < kFaceSide; ++x) {
      const int sx = a.mirror ? kFaceSide - 1 - x : x;
      const uint8_t* rgb = &face.rgb[(size_t(y) * kFaceSide + sx) * 3];
      uint8_t* bgr = &f.bgr[(size_t(y + kFrameMargin) * f.width + x + kFrameMargin) * 3];
      bgr[0] = lut[0][rgb[2]];
      bgr[1] = lut[1][rgb[1]];
      bgr[2] = lut[2][rgb[0]];
    }
  }
  return f;
}

void makeSample(const Face& face, const Augment& a, int side, uint8_t* out) {
  const BgrFrame frame = framedFace(face, a);
  // With a default `a` the midpoint is x 48 and `half` is 18, so the eyes land at x 78 and 114, y
  // 77 in the frame.
  const float mx = (kLeftEyeX + kRightEyeX) / 2 + a.shiftX, my = kEyeY + a.shiftY;
  const float half = (kRightEyeX - kLeftEyeX) / 2 * a.scale;
  const float r = a.rotationDegrees * 3.14159265f / 180.0f;
  const float ex = half * std::cos(r), ey = half * std::sin(r);
  auto at = [](float v) { return int(std::lround(v)) + kFrameMargin; };
  engineCrop(frame, at(mx - ex + a.eyeJitter[0]), at(my - ey + a.eyeJitter[1]), at(mx + ex + a.eyeJitter[2]),
             at(my + ey + a.eyeJitter[3]), side, out);
}

}  // namespace praxon::tools

namespace praxon::tools {

// Only the mirroring and light of `a` count here; `eyes` must already fit the mirrored picture.
void makeSampleAt(const Face& face, const Augment& a, const int eyes[4], int side, uint8_t* out) {
  engineCrop(framedFace(face, a), eyes[0], eyes[1], eyes[2], eyes[3], side, out);
}

}  // namespace praxon::tools
