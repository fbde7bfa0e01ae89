#pragma once
// Network inputs made from the labelled faces: each face is set in a larger grey frame, as the
// evaluation shows it to the engine, and cut out by the eye-aligned crop from eye centres that
// scatter as a located pair does; training adds mirroring and changes of light.

#include <cstdint>
#include <random>

#include "tools/support/bgr_frame.h"
#include "tools/support/dataset.h"

namespace praxon::tools {

// Where the alignment of the collection puts the eyes of a frontal face, in picture pixels.
inline constexpr float kLeftEyeX = 30.0f, kRightEyeX = 66.0f, kEyeY = 29.0f;
// The margin of grey around the picture in the frame.
inline constexpr int kFrameMargin = 48;
inline constexpr uint8_t kFrameGrey = 128;

struct Augment {
  bool mirror = false;
  float gain[3] = {1, 1, 1};  // per channel B, G, R
  float offset = 0;
  float gamma = 1;
  float shiftX = 0, shiftY = 0;          // of the eye midpoint, pixels
  float eyeJitter[4] = {0, 0, 0, 0};     // per eye coordinate, pixels
  float scale = 1, rotationDegrees = 0;  // of the eye pair about its midpoint
};

// Draws a training augmentation; `scatter` scales the eye scatter.
Augment drawAugment(std::mt19937& rng, float scatter);

// The face set in its frame (after the light change and mirroring of `a`).
BgrFrame framedFace(const Face& face, const Augment& a);

// The 60 x 60 (or 64 x 64) crop for the network, the eyes where the alignment puts them moved by the
// scatter of `a`.
void makeSample(const Face& face, const Augment& a, int side, uint8_t* out);
// The same from eye centres in frame pixels (A the left-hand eye).
void makeSampleAt(const Face& face, const Augment& a, const int eyes[4], int side, uint8_t* out);

}  // namespace praxon::tools
