// The colour rule that judges what a flash-eye correction leaves: CIELAB of known sRGB colours, and
// which colours around a repainted pupil look red.

#include "tools/evaluate/seen_red.h"

#include <gtest/gtest.h>

namespace praxon::tools {
namespace {

TEST(SeenRed, LabOfKnownColours) {
  // Published CIELAB (D65) values of the sRGB primaries, white and mid grey.
  struct Case {
    double r, g, b, lightness, chroma, hue;
  };
  const Case cases[] = {
      {255, 0, 0, 53.24, 104.55, 39.99},  {0, 255, 0, 87.73, 119.78, 136.02},
      {0, 0, 255, 32.30, 133.81, -53.72}, {255, 255, 255, 100.0, 0.0, 0.0},
      {128, 128, 128, 53.59, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    const Seen s = seenRgb(c.r, c.g, c.b);
    EXPECT_NEAR(s.lightness, c.lightness, 0.05) << c.r << "," << c.g << "," << c.b;
    EXPECT_NEAR(s.chroma, c.chroma, 0.1) << c.r << "," << c.g << "," << c.b;
    if (c.chroma > 0) {
      EXPECT_NEAR(s.hue, c.hue, 0.1) << c.r << "," << c.g << "," << c.b;
    }
  }
}

TEST(SeenRed, RimsLookRedSkinAndPaintedPupilsDoNot) {
  struct Case {
    double r, g, b;
    bool red;
    const char* what;
  };
  const Case cases[] = {
      {230, 60, 60, true, "flash-red pupil"},
      {186, 85, 103, true, "pink rim (under twice green and blue)"},
      {95, 44, 51, true, "dark-red rim"},
      {150, 30, 90, true, "crimson"},
      {220, 170, 150, false, "fair skin"},
      {95, 55, 43, false, "dark brown skin"},
      {30, 30, 30, false, "pupil painted grey"},
      {40, 20, 20, false, "near black"},
      {112, 69, 14, false, "orange-brown"},
      {200, 50, 200, false, "magenta"},
      {300, -20, -20, true, "channels beyond 0 to 255 are clamped"},
  };
  for (const Case& c : cases) EXPECT_EQ(looksRed(c.r, c.g, c.b), c.red) << c.what;
}

}  // namespace
}  // namespace praxon::tools
