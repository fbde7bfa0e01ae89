/*
 * Builds a grey texture larger than the frame, then samples it through the inverse of a known
 * motion, so that a test knows the true displacement of each frame. The scene is drawn once and
 * only read by renderFrame, so several frames can share it. rotationAndShift supplies a matrix in
 * the form that renderFrame takes. All randomness comes from the seeds passed in, one for the
 * scene and one for the noise of a frame.
 */
#include "support/scene.h"

#include <algorithm>
#include <cmath>

namespace praxon::test {

namespace {

// A 64-bit linear congruential generator; unsigned overflow wraps and is part of the step. next()
// keeps the top 31 bits, so dividing by 2^31 stays below 1.
struct Random {
  uint64_t s;
  explicit Random(uint32_t seed) : s(seed * 2654435761ull + 12345) {}
  uint32_t next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(s >> 33);
  }
  double uniform() { return next() / 2147483648.0; }  // [0, 1)
};

// Inverse by adjugate over determinant, so m must not be singular. The adjugate is complete before
// r is written, so r may be the same array as m.
void invert3(const double m[9], double r[9]) {
  const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], i = m[8];
  const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  const double adj[9] = {e * i - f * h, c * h - b * i, b * f - c * e, f * g - d * i, a * i - c * g,
                         c * d - a * f, d * h - e * g, b * g - a * h, a * e - b * d};
  for (int k = 0; k < 9; ++k) r[k] = adj[k] / det;
}

}  // namespace

Scene makeRectangleScene(int32_t width, int32_t height, int32_t margin, uint32_t seed, int rectangles,
                         double contrast, bool extremes) {
  Scene s;
  s.width = width;
  s.height = height;
  s.margin = margin;
  const int32_t tw = width + 2 * margin, th = height + 2 * margin;
  std::vector<double> t(static_cast<size_t>(tw) * th);
  Random rnd(seed);
  // A soft background texture, then rectangles with sharp corners.
  for (int32_t y = 0; y < th; ++y)
    for (int32_t x = 0; x < tw; ++x)
      t[static_cast<size_t>(y) * tw + x] = 128 + 25 * std::sin(x * 0.05 + 1.3 * std::sin(y * 0.031)) *
                                                     std::cos(y * 0.043 + 0.7 * std::sin(x * 0.017));
  for (int k = 0; k < rectangles; ++k) {
    // Rectangles are 6 to 45 pixels a side, so the texture must be at least 45 each way for them
    // all to lie inside it.
    const int32_t w = 6 + static_cast<int32_t>(rnd.uniform() * 40),
                  h = 6 + static_cast<int32_t>(rnd.uniform() * 40);
    const int32_t x0 = static_cast<int32_t>(rnd.uniform() * (tw - w)),
                  y0 = static_cast<int32_t>(rnd.uniform() * (th - h));
    const double u = rnd.uniform();
    // With extremes the level falls in 10 to 50 or 205 to 245, otherwise in 20 to 235.
    const double v = extremes ? (u < 0.5 ? 10 + 80 * u : 165 + 80 * u) : 20 + 215 * u;
    for (int32_t y = y0; y < y0 + h; ++y)
      for (int32_t x = x0; x < x0 + w; ++x) t[static_cast<size_t>(y) * tw + x] = v;
  }
  s.texture.resize(t.size());
  // A 3 x 3 box blur against aliasing, and the contrast about mid-grey.
  for (int32_t y = 0; y < th; ++y)
    for (int32_t x = 0; x < tw; ++x) {
      double sum = 0;
      int n = 0;
      for (int32_t v = std::max(y - 1, 0); v <= std::min(y + 1, th - 1); ++v)
        for (int32_t u = std::max(x - 1, 0); u <= std::min(x + 1, tw - 1); ++u, ++n)
          sum += t[static_cast<size_t>(v) * tw + u];
      const double value = 128 + (sum / n - 128) * contrast;
      s.texture[static_cast<size_t>(y) * tw + x] = static_cast<uint8_t>(std::clamp(value + 0.5, 0.0, 255.0));
    }
  return s;
}

std::vector<uint8_t> renderFrame(const Scene& scene, const double motion[9], double noise, uint32_t seed) {
  double inv[9];
  invert3(motion, inv);
  const int32_t tw = scene.width + 2 * scene.margin, th = scene.height + 2 * scene.margin;
  std::vector<uint8_t> out(static_cast<size_t>(scene.width) * scene.height);
  Random rnd(seed);
  for (int32_t y = 0; y < scene.height; ++y)
    for (int32_t x = 0; x < scene.width; ++x) {
      const double d = inv[6] * x + inv[7] * y + inv[8];
      const double u = (inv[0] * x + inv[1] * y + inv[2]) / d + scene.margin;
      const double v = (inv[3] * x + inv[4] * y + inv[5]) / d + scene.margin;
      // Stopping at tw - 2 keeps p[1] and p[tw + 1] inside the texture. With the fractions clamped
      // too, a point beyond the border takes the edge value: u = -3 gives iu 0 and fu 0.
      const int32_t iu = std::clamp(static_cast<int32_t>(std::floor(u)), 0, tw - 2);
      const int32_t iv = std::clamp(static_cast<int32_t>(std::floor(v)), 0, th - 2);
      const double fu = std::clamp(u - iu, 0.0, 1.0), fv = std::clamp(v - iv, 0.0, 1.0);
      const uint8_t* p = scene.texture.data() + static_cast<size_t>(iv) * tw + iu;
      const double value =
          (1 - fv) * ((1 - fu) * p[0] + fu * p[1]) + fv * ((1 - fu) * p[tw] + fu * p[tw + 1]);
      const double n = (rnd.uniform() * 2 - 1) * noise;
      out[static_cast<size_t>(y) * scene.width + x] =
          static_cast<uint8_t>(std::clamp(value + n + 0.5, 0.0, 255.0));
    }
  return out;
}

void rotationAndShift(double out[9], int32_t width, int32_t height, double degrees, double dx, double dy) {
  const double t = degrees * M_PI / 180, c = std::cos(t), s = std::sin(t);
  const double cx = width * 0.5, cy = height * 0.5;
  // The last column is centre - R * centre + shift, which sends the centre to itself plus (dx,
  // dy).
  const double m[9] = {c, -s, cx - c * cx + s * cy + dx, s, c, cy - s * cx - c * cy + dy, 0, 0, 1};
  std::copy(m, m + 9, out);
}

}  // namespace praxon::test
