// The multi-frame denoiser: one shaken, noisy burst through the C interface, with the default settings
// and with every optional step set.

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "digest/digest.h"
#include "praxon/quorvi_image_stabilizer4.h"

namespace praxon::digest {
namespace {

constexpr int32_t kWidth = 512, kHeight = 288;  // just above the engine's smallest frame
// The margin must exceed the largest shift in `burst`, 10 pixels, or a moved frame would read
// outside the scene.
constexpr int32_t kFrames = 4, kMargin = 16;

// A scene of textured rectangles on a gradient, larger than a frame by the margin on every side.
struct Scene {
  int32_t w = kWidth + 2 * kMargin, h = kHeight + 2 * kMargin;
  // `luma` has to be declared before `v` and `u`, whose sizes are computed from it. The scene is
  // 544 by 320, so each chroma plane holds a quarter of 174080 samples.
  std::vector<uint8_t> luma, v, u;  // u and v at half resolution
  Scene() : luma(static_cast<size_t>(w) * h), v(luma.size() / 4), u(luma.size() / 4) {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        luma[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(50 + (x + 2 * y) / 8);
    Sequence s{7};
    for (int k = 0; k < 40; ++k) {
      // The shift drops the low bits, which repeat quickly in such a sequence, and keeps the cast
      // value from going negative. The order of the draws fixes the scene, so reordering them
      // changes every digest.
      const int32_t x0 = static_cast<int32_t>(s.next() >> 8) % (w - 40),
                    y0 = static_cast<int32_t>(s.next() >> 8) % (h - 40);
      // The height is 12 to 71 and the width half as much again, up to 106. The loops below clip
      // whatever runs past the right or bottom edge.
      const int32_t side = 12 + static_cast<int32_t>(s.next() >> 8) % 60;
      const auto level = static_cast<uint8_t>(20 + (s.next() >> 24) % 215);
      const auto cv = static_cast<uint8_t>(90 + (s.next() >> 24) % 80),
                 cu = static_cast<uint8_t>(90 + (s.next() >> 24) % 80);
      for (int32_t y = y0; y < std::min(h, y0 + side); ++y)
        for (int32_t x = x0; x < std::min(w, x0 + side * 3 / 2); ++x) {
          luma[static_cast<size_t>(y) * w + x] = level;
          // Up to four luma pixels share this chroma sample; they all write the same value. Chroma
          // that no rectangle covers stays 0.
          v[static_cast<size_t>(y / 2) * (w / 2) + x / 2] = cv;
          u[static_cast<size_t>(y / 2) * (w / 2) + x / 2] = cu;
        }
    }
  }
};

// Noise of sigma 37 / divisor grey levels: the sum of four uniform draws of 0 to 63, centred.
uint8_t noisy(uint8_t value, Sequence& s, int32_t divisor) {
  // Four draws add up to at most 252, so starting at -126 gives a range of -126 to 126. Divisor 8
  // makes that -15 to 15, and divisor 16 makes it -7 to 7.
  int32_t n = -126;
  for (int i = 0; i < 4; ++i) n += static_cast<int32_t>(s.next() >> 26);
  const int32_t r = value + n / divisor;
  // Clamps instead of wrapping: 250 with noise of 15 becomes 255, not 9.
  return static_cast<uint8_t>(r < 0 ? 0 : r > 255 ? 255 : r);
}

// Frame i sees the scene moved by whole pixels (frame 0 unmoved), in YVU 4:2:0 semiplanar.
std::vector<std::vector<uint8_t>> burst() {
  const Scene scene;
  // All shifts are even, so the half-resolution chroma moves by whole samples too.
  const int32_t shifts[kFrames][2] = {{0, 0}, {6, -4}, {-8, 2}, {4, 10}};
  std::vector<std::vector<uint8_t>> frames;
  // One sequence runs through all the frames, so each gets different noise. The input bytes
  // therefore depend on the order in which samples are visited.
  Sequence s{99};
  for (const auto& d : shifts) {
    std::vector<uint8_t> f(static_cast<size_t>(kWidth) * kHeight * 3 / 2);
    const int32_t ox = kMargin + d[0], oy = kMargin + d[1];
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x)
        f[static_cast<size_t>(y) * kWidth + x] =
            noisy(scene.luma[static_cast<size_t>(y + oy) * scene.w + x + ox], s, 8);
    uint8_t* chroma = f.data() + static_cast<size_t>(kWidth) * kHeight;
    for (int32_t y = 0; y < kHeight / 2; ++y)
      for (int32_t x = 0; x < kWidth / 2; ++x) {
        // Frame 1 starts at (22, 12) in luma, hence at (11, 6) in chroma.
        const size_t at = static_cast<size_t>(y + oy / 2) * (scene.w / 2) + x + ox / 2;
        chroma[static_cast<size_t>(y) * kWidth + 2 * x] = noisy(scene.v[at], s, 16);
        chroma[static_cast<size_t>(y) * kWidth + 2 * x + 1] = noisy(scene.u[at], s, 16);
      }
    frames.push_back(std::move(f));
  }
  return frames;
}

// Takes the frames by value, because the engine gets writable pointers to them; each run thus
// starts from the same burst.
void run(const char* name, std::vector<std::vector<uint8_t>> frames, bool everyStep) {
  std::vector<uint8_t> buffer(
      quorvi_ImageStabilizer4_getBufferSize(kWidth, kHeight, kFrames, "YVU420_SEMIPLANAR"));
  std::vector<uint8_t> output(frames[0].size());
  quorvi_ImageStabilizer4 cell = nullptr;
  uint32_t status =
      quorvi_ImageStabilizer4_initialize(&cell, buffer.data(), static_cast<int32_t>(buffer.size()));
  // The settings are made after initialising and before the start, so they hold for the whole
  // burst.
  if (everyStep) {
    quorvi_ImageStabilizer4_setAutoScaling(&cell, 1);
    quorvi_ImageStabilizer4_setObjBlurCorrectionLevel(&cell, 5);
    quorvi_ImageStabilizer4_setLumaNoiseReductionLevel(&cell, 6);
    quorvi_ImageStabilizer4_setChromaNoiseReductionLevel(&cell, 4);
    quorvi_ImageStabilizer4_setSaturationLevel(&cell, 1300);
    quorvi_ImageStabilizer4_setGain(&cell, 130);
    quorvi_ImageStabilizer4_setGamma(&cell, 115);
    quorvi_ImageStabilizer4_setSharpnessEnhanceLevel(&cell, 700);
    quorvi_ImageStabilizer4_setRemoveSpikeNoiseLevel_internal(&cell, 1);
  }
  const size_t luma = static_cast<size_t>(kWidth) * kHeight;
  quorvi_ImageData out{kWidth, kHeight, {output.data(), output.data() + luma, nullptr}};
  // After a failure the remaining steps are skipped, so the status printed is that of the first
  // step that failed.
  if (!status) status = quorvi_ImageStabilizer4_start(&cell, &out, kFrames, 2, 0);
  for (auto& f : frames) {
    quorvi_ImageData in{kWidth, kHeight, {f.data(), f.data() + luma, nullptr}};
    if (!status) status = quorvi_ImageStabilizer4_addImage(&cell, &in);
  }
  if (!status) status = quorvi_ImageStabilizer4_getResult(&cell);
  double ratio = 0;
  // Kept apart from `status`, so that a refusal here does not hide how the burst itself went. The
  // ratio starts at 0 to have defined bits in any case.
  const uint32_t ratioStatus = quorvi_ImageStabilizer4_getAutoScalingRatio(&cell, &ratio);
  uint64_t ratioBits;
  std::memcpy(&ratioBits, &ratio, sizeof ratio);
  const uint32_t finalized = quorvi_ImageStabilizer4_finalize(&cell);
  std::printf("multi-frame %s: %08x %08x %016" PRIx64 " %08x %016" PRIx64 "\n", name, status, finalized,
              fnv(output), ratioStatus, ratioBits);
}

}  // namespace

void multiFrame() {
  const std::vector<std::vector<uint8_t>> frames = burst();
  // With no bytes this is just the hash's starting value. Each frame then continues from the last
  // result, so one number covers all four frames in order.
  uint64_t input = fnv(nullptr, 0);
  for (const auto& f : frames) input = fnv(f.data(), f.size(), input);
  std::printf("multi-frame burst: %016" PRIx64 "\n", input);
  run("defaults", frames, false);
  run("every step", frames, true);
}

}  // namespace praxon::digest
