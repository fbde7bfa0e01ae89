// praxon compare RESULT --dir DIR -o PICTURE: how much cleaner the result of a burst made by
// `praxon shake` is than its frames. The result is registered to one frame of the burst, the one it
// matches best; the gain is its luma PSNR over that frame's own, away from the borders. PICTURE shows
// the middle of that noisy frame beside the same part of the result.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "frame_io.h"

namespace praxon::host {
namespace {

double lumaPsnr(const Frame& a, const Frame& b) {
  const int border = 32;
  double sum = 0;
  long n = 0;
  for (int y = border; y < a.height - border; ++y)
    for (int x = border; x < a.width - border; ++x, ++n) {
      const double d =
          a.luma()[static_cast<size_t>(y) * a.width + x] - b.luma()[static_cast<size_t>(y) * b.width + x];
      sum += d * d;
    }
  return 10 * std::log10(255.0 * 255.0 * n / std::max(sum, 1e-9));
}

// `before` and `after` side by side, each the middle `side` x `side` square of its frame.
void sideBySide(const std::string& path, const Frame& before, const Frame& after, int side) {
  const std::vector<uint8_t> a = toRgb(before), b = toRgb(after);
  const int gap = 4, width = 2 * side + gap;
  std::vector<uint8_t> out(static_cast<size_t>(width) * side * 3, 255);
  const int x0 = (before.width - side) / 2, y0 = (before.height - side) / 2;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      for (int c = 0; c < 3; ++c) {
        const size_t from = (static_cast<size_t>(y0 + y) * before.width + x0 + x) * 3 + c;
        out[(static_cast<size_t>(y) * width + x) * 3 + c] = a[from];
        out[(static_cast<size_t>(y) * width + side + gap + x) * 3 + c] = b[from];
      }
  writeRgb(path, out.data(), width, side);
}

}  // namespace

int runCompare(const Args& args) {
  args.allowOnly({"o", "dir", "frames", "size", "side"});
  if (args.positional().size() != 1 || !args.has("dir") || !args.has("size"))
    throw UsageError("needs RESULT, --dir DIR and --size WxH");
  const auto size = args.size("size");
  const int frames = args.integer("frames", 6, 1, 10);
  // A side beyond the frames' shorter side takes the whole of it.
  const int side = std::min(args.integer("side", 480, 2, 65534), std::min(size.first, size.second));
  if (args.has("o")) checkOutputName(args.text("o"));
  const std::string dir = args.text("dir");
  for (int k = 0; k < frames; ++k) {
    frameSize(dir + "/clean-" + std::to_string(k) + ".nv21", size);
    frameSize(dir + "/frame-" + std::to_string(k) + ".nv21", size);
  }
  const Frame result = readFrame(args.positional()[0], size);
  int best = 0;
  double bestPsnr = -1;
  std::vector<Frame> clean;
  for (int k = 0; k < frames; ++k) {
    clean.push_back(readFrame(dir + "/clean-" + std::to_string(k) + ".nv21", size));
    const double p = lumaPsnr(clean.back(), result);
    if (p > bestPsnr) {
      bestPsnr = p;
      best = k;
    }
  }
  const Frame noisy = readFrame(dir + "/frame-" + std::to_string(best) + ".nv21", size);
  const double before = lumaPsnr(clean[static_cast<size_t>(best)], noisy);
  std::printf("base frame %d: luma PSNR %.2f dB -> %.2f dB, a gain of %.2f dB\n", best, before, bestPsnr,
              bestPsnr - before);
  if (args.has("o")) sideBySide(args.text("o"), noisy, result, side);
  return 0;
}

}  // namespace praxon::host
