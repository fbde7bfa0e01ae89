// The spatial denoiser: the class over every level, and the kit's filters and tone enhancement.

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "denoiser/engine/tone_enhancement.h"
#include "denoiser/filters/gaussian_filters.h"
#include "denoiser/filters/neighbourhood_filters.h"
#include "digest/digest.h"
#include "praxon/QuorviSpatialNR.h"

namespace praxon::digest {
namespace {

uint64_t digest(const std::vector<uint8_t>& bytes) { return fnv(bytes); }

// A gradient with a fixed pseudo-random texture.
std::vector<uint8_t> scene(size_t n, int width) {
  std::vector<uint8_t> v(n);
  // The generator restarts from one seed on each call, so equal sizes give identical bytes and a
  // changed digest points at the processing, not at the input.
  Sequence s{12345};
  for (size_t i = 0; i < n; ++i)
    v[i] = static_cast<uint8_t>(40 + (i % width) / 2 + (i / width) % 60 + (s.next() >> 27));
  return v;
}

// Runs 5 x 4 x 2 = 40 settings, each on a new frame and a new instance, so no result depends on an
// earlier one.
void frames() {
  const int w = 102, h = 70;
  for (int y = 0; y <= 4; ++y) {
    for (int c = 0; c <= 3; ++c) {
      for (int s = 0; s <= 1; ++s) {
        // 102 x 70 x 3 / 2 = 10710 bytes: 7140 of luma, then 3570 of chroma from offset w * h.
        std::vector<uint8_t> f = scene(static_cast<size_t>(w * h * 3 / 2), w);
        android::QuorviSpatialNR nr(nullptr, nullptr);
        // The second triple repeats c and inverts s, so the two triples differ for every setting.
        android::QuorviSpatialNR::quorvi_input_t p{w, h, 0, 2, {{y, c, s}, {c, c, 1 - s}}};
        nr.init(p);
        android::QuorviSpatialNR::ZSLBuffer_t in{w, h, w, f.data(), f.data() + w * h},
            none{0, 0, 0, nullptr, nullptr};
        // The output buffer is empty, and the digest is taken from f, the input's own memory.
        const int status = nr.processImage(in, none);
        nr.deinit();
        std::printf("frame %d %d %d: %d %016" PRIx64 "\n", y, c, s, status, digest(f));
      }
    }
  }
}

void filters() {
  // Declared before env, which works on this memory, so that it is destroyed after it.
  std::vector<uint8_t> heap(1 << 22);
  qrv_nr_Environment env;
  qrv_nr_construct_Environment(&env, heap.data(), static_cast<uint32_t>(heap.size()));
  qrv_nr_ImageProc ctx;
  qrv_nr_construct_ImageProc(&ctx, &env);
  const int w = 77, h = 45;
  // Format 28 is handed an array of two plane pointers, any other format the pixel pointer itself.
  auto image = [&](std::vector<uint8_t>& px, int format) {
    qrv_nr_Image i;
    qrv_nr_construct_Image(&i, &env);
    uint8_t* planes[2] = {px.data(), px.data() + w * h};
    qrv_nr_Image_init(&i, w, h, format == 28 ? static_cast<void*>(planes) : px.data(), format);
    return i;
  };
  // Kept as whole hundredths for printing; the filter receives 0, 1.5 and 12.
  for (const int amount : {0, 150, 1200}) {
    std::vector<uint8_t> px = scene(qrv_nr_Image_getSize(w, h, 28, 0), w);
    qrv_nr_Image i = image(px, 28);
    qrv_nr_ImageProc_filterAdaSharp7x7_uint8(&ctx, &i, &i, 0.9, 0.7, amount / 100.0, 3);
    std::printf("sharpen %d: %016" PRIx64 "\n", amount, digest(px));
  }
  std::vector<uint8_t> bytes = scene(static_cast<size_t>(w * h), w);
  qrv_nr_Image b = image(bytes, 56);
  qrv_nr_ImageProc_filterGaussianBlur7x7_uint8(&ctx, &b, &b, 1.3);
  // Averages the already blurred pixels in place, so one digest covers both filters.
  qrv_nr_ImageProc_filterAveraging3x3(&ctx, &b, &b);
  std::printf("gaussian and average: %016" PRIx64 "\n", digest(bytes));
  std::vector<uint8_t> wide(static_cast<size_t>(w * h * 2));
  // Two bytes per sample, built from the filtered 8-bit pixels: 100 becomes the bytes 100 and 25.
  // A change in the 8-bit filters therefore alters this digest too.
  for (size_t i = 0; i < wide.size(); i += 2)
    wide[i] = bytes[i / 2], wide[i + 1] = static_cast<uint8_t>(bytes[i / 2] >> 2);
  qrv_nr_Image s = image(wide, 60);
  qrv_nr_ImageProc_filterGaussianBlur5x5_uint16(&ctx, &s, &s, 0.8);
  std::printf("gaussian 16-bit: %016" PRIx64 "\n", digest(wide));
  qrv_nr_DeNoise engine;
  qrv_nr_construct_DeNoise(&engine, &env);
  engine.unsharpWeight = 700;
  engine.unsharpThreshold = 2;
  // dst starts as zeros, so pixels that the enhancement leaves unwritten still digest the same
  // each run.
  std::vector<uint8_t> src = scene(qrv_nr_Image_getSize(w, h, 28, 0), w), dst(src.size());
  qrv_nr_Image si = image(src, 28), di = image(dst, 28);
  qrv_nr_Denoise_enhanceImage(&engine, &di, &si);
  qrv_nr_destruct_DeNoise(&engine);
  std::printf("tone: %016" PRIx64 "\n", digest(dst));
}

}  // namespace

void spatial() {
  frames();
  filters();
}

}  // namespace praxon::digest
