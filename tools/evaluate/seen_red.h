#pragma once
// Colour as a person sees it, for judging what a correction leaves: the CIELAB lightness, chroma and
// hue of an sRGB colour, and whether it looks red.

#include <algorithm>
#include <cmath>

namespace praxon::tools {

// CIELAB lightness (0 to 100), chroma and hue angle (degrees, -180 to 180) for a D65 white.
struct Seen {
  double lightness, chroma, hue;
};

// Channels 0 to 255, clamped.
inline Seen seenRgb(double r, double g, double b) {
  const double rgb[3] = {r, g, b};
  double lin[3];
  for (int c = 0; c < 3; ++c) {
    const double v = std::clamp(rgb[c], 0.0, 255.0) / 255;
    lin[c] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  }
  const double xyz[3] = {(0.4124 * lin[0] + 0.3576 * lin[1] + 0.1805 * lin[2]) / 0.95047,
                         0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2],
                         (0.0193 * lin[0] + 0.1192 * lin[1] + 0.9505 * lin[2]) / 1.08883};
  double f[3];
  for (int c = 0; c < 3; ++c)
    f[c] = xyz[c] > 216.0 / 24389 ? std::cbrt(xyz[c]) : (24389.0 / 27 * xyz[c] + 16) / 116;
  const double a = 500 * (f[0] - f[1]), bb = 200 * (f[1] - f[2]);
  return {116 * f[1] - 16, std::hypot(a, bb), std::atan2(bb, a) * 180 / 3.14159265358979};
}

// A colour that a person sees as red, bright or dark: a hue between crimson (-30 degrees) and scarlet
// (45; the sRGB primary lies at 40), a chroma of at least 20 and at least 0.85 times the lightness.
// The last keeps out most skin, sclera and iris about flash-lit eyes, dark and reddish skin
// included; the pink and dark-red rims that a repainted pupil may keep pass (186, 85, 103 and 95, 44,
// 51), and a repainted grey pupil has hardly any chroma.
inline bool looksRed(double r, double g, double b) {
  const Seen s = seenRgb(r, g, b);
  return s.hue >= -30 && s.hue <= 45 && s.chroma >= 20 && s.chroma >= 0.85 * s.lightness;
}

}  // namespace praxon::tools
