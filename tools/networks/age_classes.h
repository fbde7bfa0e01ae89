#pragma once
// The seven age classes of the age network and the engine's reading of its output as years.

#include <array>

#include "tools/support/dataset.h"

namespace praxon::tools {

struct AgeClass {
  int lowest, highest;
  float centre;  // 0 where the class has none
  float spread;
};
inline constexpr std::array<AgeClass, 7> kAgeClasses{{{1, 5, 0.0f, 4.0f},
                                                      {6, 15, 10.5f, 5.0f},
                                                      {16, 25, 20.5f, 5.0f},
                                                      {26, 35, 30.5f, 5.0f},
                                                      {36, 48, 42.0f, 12.0f},
                                                      {49, 60, 54.0f, 11.0f},
                                                      {61, 80, 0.0f, 19.0f}}};

// Years from the winning class and the softmax, as the engine decodes them.
int decodeAge(const float* prob, int cls);

// The share of each class in a labelled range, every whole year of the range counting alike (the
// open range above 70 counts as 70 to 79).
std::array<float, 7> ageTarget(int ageRange);

// A target that the engine's decoding reads as the middle of a labelled range: the class holding the
// middle year gets the probability whose decoded offset from the class's centre reaches that year
// (at least one year, as the decoding rounds small offsets up), the rest goes to the neighbour on
// its side. The open range above 70 counts as 70 to 79.
std::array<float, 7> decodedAgeTarget(int ageRange);

// A target that the engine's decoding reads inside a labelled range with the widest margin: of the
// targets with p on one class and 1 - p on a neighbour (p from 0.5 to 0.95), those whose decoded age
// lies inside the range form runs of p; the target takes the middle, in logits, of the widest run.
std::array<float, 7> marginAgeTarget(int ageRange);

// A loss on the age that the engine reads from a softmax `prob`: with the winning class's decoding
// taken as smooth (centre or start plus or minus spread * (1 - p) / p, without the rounding up of
// small offsets and the clamp), how far it lies outside the labelled range less half a year at
// either end, in units of the class's spread. Zero where the winning class cannot decode into the
// range at all (the cross-entropy moves such answers). Adds the gradient with respect to the seven
// logits, times `weight`, to `dz`.
float decodedAgeLoss(const float* prob, int ageRange, float weight, float* dz);

// Whether a decoded age lies inside the labelled range, or within `slack` years of it.
bool ageWithin(int age, int ageRange, int slack);

}  // namespace praxon::tools
