/*
 * Makes bursts whose true content and motion are known, and measures how close two images are.
 * makeBurst renders a luma and two chroma scenes through each frame's motion, packs them into one
 * clean frame and adds noise to a copy. A single seeded generator supplies both the drawn motions
 * and the pixel noise, so an extra draw anywhere changes everything drawn after it.
 */
#include "support/burst.h"

#include <algorithm>
#include <cmath>

#include "support/scene.h"

namespace praxon::test {
namespace {

struct Gaussian {
  uint64_t s;
  explicit Gaussian(uint32_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 7) {}
  double uniform() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    // The added half keeps zero out, whose logarithm next() could not use.
    return (static_cast<double>(s >> 11) + 0.5) / 9007199254740992.0;  // (0, 1)
  }
  // Box-Muller: two uniform draws become one value with mean 0 and deviation 1.
  double next() { return std::sqrt(-2 * std::log(uniform())) * std::cos(6.283185307179586 * uniform()); }
};

// Clamping comes before the cast because a double outside the byte range has no defined
// conversion: -3.2 becomes 0, 260 becomes 255.
uint8_t clampByte(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0l, 255l)); }

void paintBlock(std::vector<uint8_t>& frame, int32_t width, int32_t height, int32_t x0, int32_t y0) {
  constexpr int32_t kSide = 96;
  for (int32_t y = std::max(y0, 0); y < std::min(y0 + kSide, height); ++y)
    for (int32_t x = std::max(x0, 0); x < std::min(x0 + kSide, width); ++x)
      frame[static_cast<size_t>(y) * width + x] = 235;
}

}  // namespace

Burst makeBurst(const BurstPlan& plan) {
  Burst b;
  b.width = plan.width;
  b.height = plan.height;
  double shift = plan.maxShift, degrees = std::abs(plan.maxDegrees);
  for (const BurstPlan::Shake& s : plan.shakes) {
    shift = std::max({shift, std::abs(s.dx), std::abs(s.dy)});
    degrees = std::max(degrees, std::abs(s.degrees));
  }
  // No corner is farther than (width + height) / 2 from the centre, so angle times that bounds the
  // movement by roll. At 1280 x 1024, 1 degree gives 20.1 pixels; with a shift of 16 the margin is
  // 36 + 16 = 52.
  const double roll = degrees * 3.14159265358979 / 180 * (plan.width + plan.height) / 2;
  const int32_t margin = static_cast<int32_t>(shift + roll) + 16;
  const Scene luma = makeRectangleScene(plan.width, plan.height, margin, plan.seed, 900, 0.8);
  const Scene u = makeRectangleScene(plan.width, plan.height, margin, plan.seed + 101, 600, 0.35);
  const Scene v = makeRectangleScene(plan.width, plan.height, margin, plan.seed + 202, 600, 0.35);
  Gaussian noise(plan.seed * 31 + 5);
  const size_t lumaBytes = b.lumaBytes();
  for (int32_t i = 0; i < plan.frames; ++i) {
    double motion[9];
    if (i == 0) {
      rotationAndShift(motion, plan.width, plan.height, 0, 0, 0);
    } else if (!plan.shakes.empty()) {
      // Frame 1 takes the first shake, and the list repeats when it is shorter than the burst:
      // with two shakes, frame 3 takes the first again.
      const BurstPlan::Shake& s = plan.shakes[(i - 1) % plan.shakes.size()];
      rotationAndShift(motion, plan.width, plan.height, s.degrees, s.dx, s.dy);
    } else {
      const auto draw = [&] {
        const double d = (2 * noise.uniform() - 1) * plan.maxShift;
        return plan.shiftStep > 0 ? plan.shiftStep * std::round(d / plan.shiftStep) : d;
      };
      // Separate statements fix the order of the draws, dx before dy.
      const double dx = draw();
      const double dy = draw();
      const double deg = (2 * noise.uniform() - 1) * plan.maxDegrees;
      rotationAndShift(motion, plan.width, plan.height, deg, dx, dy);
    }
    b.motions.emplace_back(motion, motion + 9);
    std::vector<uint8_t> y = renderFrame(luma, motion, 0, 0);
    const std::vector<uint8_t> fu = renderFrame(u, motion, 0, 0);
    const std::vector<uint8_t> fv = renderFrame(v, motion, 0, 0);
    // Painted after rendering, in frame coordinates, so the square does not follow the frame's own
    // motion. Only luma changes.
    if (plan.movingBlock) paintBlock(y, plan.width, plan.height, plan.blockX + 48 * i, plan.blockY);
    std::vector<uint8_t> clean(lumaBytes * 3 / 2);
    std::copy(y.begin(), y.end(), clean.begin());
    for (int32_t r = 0; r < plan.height / 2; ++r)
      for (int32_t c = 0; c < plan.width / 2; ++c) {
        // Averages 2 x 2 full-size samples, rounding to nearest: 10, 10, 11 and 11 sum to 42, and
        // 44 / 4 is 11.
        const auto mean = [&](const std::vector<uint8_t>& p) {
          const size_t at = static_cast<size_t>(2 * r) * plan.width + 2 * c;
          return (p[at] + p[at + 1] + p[at + plan.width] + p[at + plan.width + 1] + 2) / 4;
        };
        uint8_t* pair = &clean[lumaBytes + static_cast<size_t>(r) * plan.width + 2 * c];
        pair[0] = static_cast<uint8_t>(mean(fv));
        pair[1] = static_cast<uint8_t>(mean(fu));
      }
    std::vector<uint8_t> noisy(clean.size());
    for (size_t k = 0; k < clean.size(); ++k)
      noisy[k] = clampByte(clean[k] + noise.next() * plan.noiseSigma * (k < lumaBytes ? 1.0 : 0.5));
    b.clean.push_back(std::move(clean));
    b.noisy.push_back(std::move(noisy));
  }
  return b;
}

double psnr(const uint8_t* a, const uint8_t* b, int32_t stride, int32_t x0, int32_t y0, int32_t x1,
            int32_t y1) {
  double sum = 0;
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = x0; x < x1; ++x) {
      const double d = a[static_cast<size_t>(y) * stride + x] - b[static_cast<size_t>(y) * stride + x];
      sum += d * d;
    }
  const double mse = sum / (static_cast<double>(x1 - x0) * (y1 - y0));
  // Equal areas have no error to divide by and get 99. A mean squared error of 100 gives about
  // 28.1 dB.
  return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99.0;
}

}  // namespace praxon::test
