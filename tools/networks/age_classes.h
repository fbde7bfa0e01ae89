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

// Whether a decoded age lies inside the labelled range, or within `slack` years of it.
bool ageWithin(int age, int ageRange, int slack);

}  // namespace praxon::tools
