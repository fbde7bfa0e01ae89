// praxon compare RESULT --dir DIR -o PICTURE: how much cleaner the result of a burst made by
// `praxon shake` is than its frames. The result is registered to one frame of the burst, the one it
// matches best; the gain is its luma PSNR over that frame's own, away from the borders. PICTURE shows
// a part of that noisy frame (the middle, or --crop) beside the same part of the result, pixel for pixel.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "frame_io.h"
#include "input_size.h"
#include "picture_writer.h"

namespace praxon::host {
namespace {

// The band along the frames' edges that the PSNR leaves out; frames need more than twice it.
constexpr int kBorder = 32;

double lumaPsnr(const Frame& a, const Frame& b) {
  const int border = kBorder;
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

// The white gap between the two halves of the picture.
constexpr int kGap = 4;

int sideBySideWidth(const Rect& crop) { return 2 * crop.width + kGap; }

// The same rectangle of `before` and of `after`, side by side at full size.
void sideBySide(const std::string& path, const Frame& before, const Frame& after, const Rect& crop) {
  std::vector<uint8_t> a(static_cast<size_t>(before.width) * 3), b(a.size());
  const size_t left = static_cast<size_t>(crop.left) * 3, part = static_cast<size_t>(crop.width) * 3;
  writeRgb(path, sideBySideWidth(crop), crop.height, [&](int y, uint8_t* row) {
    frameRowToRgb(before, crop.top + y, a.data());
    frameRowToRgb(after, crop.top + y, b.data());
    std::copy_n(a.data() + left, part, row);
    std::fill_n(row + part, kGap * 3, 255);
    std::copy_n(b.data() + left, part, row + part + kGap * 3);
  });
}

// --crop, or the middle square of --side (a side beyond the frames' shorter side takes the whole of it).
Rect cropOf(const Args& args, std::pair<int, int> size) {
  const auto [w, h] = size;
  if (args.has("crop")) {
    if (args.has("side")) throw UsageError("takes --crop or --side, not both");
    const Rect r = args.rect("crop");
    if (r.left < 0 || r.top < 0 || r.right() > w || r.bottom() > h)
      throw UsageError("--crop " + args.text("crop") + " does not lie inside the " + sizeText(w, h) +
                       " frames");
    return r;
  }
  const int side = std::min(args.integer("side", 480, 2, 65534), std::min(w, h));
  return {(w - side) / 2, (h - side) / 2, side, side};
}

}  // namespace

int runCompare(const Args& args) {
  args.expectPositional(1, 1, "RESULT");
  args.require("dir", "--dir DIR");
  args.require("size", "--size WxH");
  const auto size = args.size("size");
  if (size.first <= 2 * kBorder || size.second <= 2 * kBorder)
    throw UsageError("frames of " + sizeText(size.first, size.second) +
                     " leave nothing to measure: the PSNR leaves out " + std::to_string(kBorder) +
                     " pixels along each edge, so the frames need sides above " +
                     std::to_string(2 * kBorder));
  const int frames = args.integer("frames", 6, 1, 10);
  const Rect crop = cropOf(args, size);
  if (args.has("o")) {
    checkOutputName(args.text("o"));
    checkOutputSize(args.text("o"), sideBySideWidth(crop), crop.height);
  }
  const std::string dir = args.text("dir");
  // Every file is opened and sized before any is read.
  FrameReader resultFile = openInput(args.positional()[0], size);
  std::vector<FrameReader> cleanFiles, noisyFiles;
  for (int k = 0; k < frames; ++k) {
    cleanFiles.emplace_back(dir + "/clean-" + std::to_string(k) + ".nv21", size);
    noisyFiles.emplace_back(dir + "/frame-" + std::to_string(k) + ".nv21", size);
  }
  const Frame result = resultFile.read();
  int best = 0;
  double bestPsnr = -1;
  std::vector<Frame> clean;
  for (int k = 0; k < frames; ++k) {
    clean.push_back(cleanFiles[static_cast<size_t>(k)].read());
    const double p = lumaPsnr(clean.back(), result);
    if (p > bestPsnr) {
      bestPsnr = p;
      best = k;
    }
  }
  const Frame noisy = noisyFiles[static_cast<size_t>(best)].read();
  const double before = lumaPsnr(clean[static_cast<size_t>(best)], noisy);
  std::printf("base frame %d: luma PSNR %.2f dB -> %.2f dB, a gain of %.2f dB\n", best, before, bestPsnr,
              bestPsnr - before);
  if (args.has("o")) sideBySide(args.text("o"), noisy, result, crop);
  return 0;
}

}  // namespace praxon::host
