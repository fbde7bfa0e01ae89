// The spatial denoiser's programming interface as a caller may drive it: a work buffer of the size
// asked (or another), the format, the settings and levels with any values, start with a frame of a
// chosen size, zoom rectangles, then reduceNoise and enhanceImage on frames of the started format and
// size, and finalize. Checked: every code is one of the header's, getters write only on success, a
// refused setter keeps the old value, a started frame is filtered, and finalize succeeds.

#include <cstring>

#include "fuzz/fuzz.h"
#include "praxon/quorvi_noise_reduction.h"

namespace praxon::fuzz {
namespace {

// The first three values match the first three format names in the fuzz entry point, which casts
// the name index to this type. Reordering either list would build frames of the wrong layout.
enum Layout { Planar, UV, VU, Other };

// A frame with packed rows: Y, then U and V of half width (planar) or one plane of pairs (semiplanar),
// each of half the rows rounded up.
struct Frame {
  int32_t width = 0, height = 0;
  Plane planes[3];
  Frame(int32_t w, int32_t h, Layout layout, Pattern p, uint32_t seed) : width(w), height(h) {
    // An odd height needs the extra chroma row: 5 luma rows give 3, where plain halving would give
    // 2.
    const int32_t ch = (h + 1) / 2;
    planes[0] = Plane(w, w, h, p, seed, 0, 0);
    if (layout == Planar) {
      planes[1] = Plane(w / 2, w / 2, ch, p, seed + 1, 0, 0);
      planes[2] = Plane(w / 2, w / 2, ch, p, seed + 2, 0, 0);
    } else {
      // Other takes this branch too, so an unsupported format still gets two filled planes;
      // planes[2] stays default-constructed.
      planes[1] = Plane(w, w, ch, p, seed + 1, 0, 0);
    }
  }
  quorvi_ImageData data() { return {width, height, {planes[0].data(), planes[1].data(), planes[2].data()}}; }
};

using IntSet = uint32_t (*)(void**, int32_t);
using IntGet = uint32_t (*)(void**, int32_t*);

void anySetting(FuzzedDataProvider& in, void** cell) {
  struct Pair {
    IntSet set;
    IntGet get;
    // Both limits are inclusive, and a setter that takes a value outside them fails the run.
    int32_t lo, hi;
  };
  static const Pair pairs[] = {
      {quorvi_NoiseReduction_setGain, quorvi_NoiseReduction_getGain, 1, 25500},
      {quorvi_NoiseReduction_setSaturationCorrection, quorvi_NoiseReduction_getSaturationCorrection, 1,
       25500},
      {quorvi_NoiseReduction_setLumaNoiseReductionLevel, quorvi_NoiseReduction_getLumaNoiseReductionLevel, 0,
       4},
      {quorvi_NoiseReduction_setChromaNoiseReductionLevel, quorvi_NoiseReduction_getChromaNoiseReductionLevel,
       0, 3},
      {quorvi_NoiseReduction_setRemoveSpikeNoise, quorvi_NoiseReduction_getRemoveSpikeNoise, 0, 1},
      {quorvi_NoiseReduction_setUnSharpMaskThreshold, quorvi_NoiseReduction_getUnSharpMaskThreshold, 0, 255},
      {quorvi_NoiseReduction_setUnSharpMaskWeight, quorvi_NoiseReduction_getUnSharpMaskWeight, 0, 1200},
  };
  // The upper bound is one past the last row on purpose: that value selects gamma, whose three
  // linked values do not fit the table.
  const size_t which = in.ConsumeIntegralInRange<size_t>(0, std::size(pairs));
  if (which == std::size(pairs)) {
    const int32_t g = edgy(in, {-1, 0, 100, 500, 501}), lo = edgy(in, {-1, 0, 10, 100}),
                  hi = edgy(in, {0, 10, 100, 101});
    // -7 lies outside the accepted range of all three values, so it cannot be mistaken for a
    // stored setting.
    int32_t before[3] = {-7, -7, -7}, after[3] = {-7, -7, -7};
    const uint32_t got =
        CHECK_CODE(quorvi_NoiseReduction_getGammaCorrection(cell, &before[0], &before[1], &before[2]));
    if (got != 0)
      FUZZ_CHECK(before[0] == -7 && before[1] == -7 && before[2] == -7, "gamma getter wrote on failure");
    // The low limit must be strictly below the high one: 10 and 100 may be taken, while 100 and
    // 100, or a high limit of 101, must be refused.
    const uint32_t code = CHECK_CODE(quorvi_NoiseReduction_setGammaCorrection(cell, g, lo, hi));
    if (code == 0)
      FUZZ_CHECK(g >= 0 && g <= 500 && lo >= 0 && lo < hi && hi <= 100, "gamma %d %d %d taken", g, lo, hi);
    else if (got == 0)
      FUZZ_CHECK(quorvi_NoiseReduction_getGammaCorrection(cell, &after[0], &after[1], &after[2]) == 0 &&
                     std::memcmp(before, after, sizeof before) == 0,
                 "a refused gamma changed the setting");
    return;
  }
  const Pair& s = pairs[which];
  // Half of the draws go at most one step past the range, so gain gets 0 to 25501 and both edges
  // are tried; the others are extreme values.
  const int32_t v = in.ConsumeBool() ? in.ConsumeIntegralInRange<int32_t>(s.lo - 1, s.hi + 1)
                                     : edgy(in, {-1, 0, 1, 100, INT32_MIN, INT32_MAX});
  int32_t before = 0x5A5A5A5A, after = 0x5A5A5A5A;
  const uint32_t got = CHECK_CODE(s.get(cell, &before));
  if (got != 0) FUZZ_CHECK(before == 0x5A5A5A5A, "a getter wrote on failure 0x%08x", got);
  const uint32_t code = CHECK_CODE(s.set(cell, v));
  // The check runs one way: taking a value outside the range is an error, but refusing one inside
  // it is not reported.
  if (code == 0)
    FUZZ_CHECK(v >= s.lo && v <= s.hi, "setter %zu took %d outside %d ... %d", which, v, s.lo, s.hi);
  if (code != 0 && got == 0)
    FUZZ_CHECK(CHECK_CODE(s.get(cell, &after)) == 0 && after == before,
               "setter %zu refused %d and changed %d to %d", which, v, before, after);
}

}  // namespace
}  // namespace praxon::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace praxon::fuzz;
  FuzzedDataProvider in(data, size);

  static const char* const names[] = {
      "YUV420_PLANAR", "YUV420_SEMIPLANAR", "YVU420_SEMIPLANAR", "YUV422_YUYV", "RGB888", "", nullptr};
  const size_t formatIndex = in.ConsumeIntegralInRange<size_t>(0, std::size(names) - 1);
  const char* format = names[formatIndex];
  // Indexes 0 to 2 become Planar, UV and VU; the unsupported, empty and null names become Other.
  const Layout layout = formatIndex < 3 ? static_cast<Layout>(formatIndex) : Other;
  int32_t w, h;
  if (in.ConsumeIntegralInRange<int>(0, 15) == 0) {
    w = edgy(in, {0, -1, 1, 2, 65535, 1 << 16, INT32_MAX});
    h = edgy(in, {0, -1, 1, 2, 65535, 1 << 16, INT32_MAX});
  } else {
    w = in.ConsumeIntegralInRange<int32_t>(1, in.ConsumeBool() ? 48 : 200);
    h = in.ConsumeIntegralInRange<int32_t>(1, in.ConsumeBool() ? 48 : 200);
  }
  // fair means that real planes can be allocated: both sides positive and at most 40000 pixels.
  // 200 x 200 passes and 1 x 65535 does not. The product is 64-bit because two sides of 65536
  // would overflow.
  const bool fair = w > 0 && h > 0 && int64_t{w} * h <= 200 * 200;
  const int32_t asked = quorvi_NoiseReduction_getBufferSize(w, h, format);
  FUZZ_CHECK(asked >= 0, "getBufferSize(%d, %d) gave %d", w, h, asked);
  // A size of 0 or above 64 MiB is replaced by that of a 64 x 64 planar frame, so the later calls
  // can still be tried with the odd w and h.
  const int32_t sized =
      asked > 0 && asked <= (64 << 20) ? asked : quorvi_NoiseReduction_getBufferSize(64, 64, "YUV420_PLANAR");
  int32_t bufferSize = sized;
  if (in.ConsumeIntegralInRange<int>(0, 11) == 0) bufferSize = pick(in, {sized / 2, sized / 8, 256, 1, 0});
  // The comparison is with asked, not sized, so a fallback buffer does not bring in the promise
  // that started frames are filtered.
  const bool fullBuffer = bufferSize == asked;
  std::vector<uint8_t> buffer(static_cast<size_t>(bufferSize > 0 ? bufferSize : 1));
  void* cell = nullptr;
  const uint32_t init = CHECK_CODE(quorvi_NoiseReduction_initialize(&cell, buffer.data(), bufferSize));
  if (init != 0) {
    FUZZ_CHECK(cell == nullptr, "a failed initialize set the handle");
    return 0;
  }
  // One run in eight skips this call and leaves the instance with the format it has after
  // initialize.
  if (in.ConsumeIntegralInRange<int>(0, 7) != 0)
    CHECK_CODE(quorvi_NoiseReduction_setImageFormat(&cell, format));

  const uint32_t seed = in.ConsumeIntegral<uint32_t>();
  const Pattern pattern = anyPattern(in);
  bool started = false;
  for (int step = 0; step < 20 && in.remaining_bytes() > 0; ++step) {
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
      case 0:
      case 1:
        anySetting(in, &cell);
        break;
      case 2: {
        char text[32];
        std::memset(text, 0x7E, sizeof text);
        // These sizes surround the names: YUV420_PLANAR needs 14 bytes with its NUL and the
        // semiplanar names need 18. A size of 32 fills the whole array.
        const int32_t n = pick(in, {1, 2, 8, 13, 14, 18, 19, 32, 0, -1});
        const uint32_t code = CHECK_CODE(quorvi_NoiseReduction_getImageFormat(&cell, text, n));
        const int32_t limit = code == 0 && n > 0 ? n : 0;
        for (int32_t i = limit; i < static_cast<int32_t>(sizeof text); ++i)
          FUZZ_CHECK(text[i] == 0x7E, "getImageFormat(%d) gave 0x%08x and wrote byte %d", n, code, i);
        if (code == 0) FUZZ_CHECK(std::memchr(text, 0, n) != nullptr, "format name without NUL");
        break;
      }
      case 3: {
        // For a size that is not fair the planes are 1 x 1 while the descriptor claims the full w
        // and h, so start must judge the size without reading pixels. The frame dies with this
        // step, so start must not keep its pointers either.
        Frame f(fair ? w : 1, fair ? h : 1, layout, pattern, seed);
        quorvi_ImageData d = f.data();
        d.width = w;
        d.height = h;
        const uint32_t code = CHECK_CODE(quorvi_NoiseReduction_start(&cell, &d));
        if (started) FUZZ_CHECK(code == 0x80000002u, "a second start gave 0x%08x", code);
        if (code == 0) started = true;
        break;
      }
      case 4: {
        quorvi_NoiseReductionRect r;
        // The corners run from -2 to one past the size. The right and bottom edges are inclusive,
        // so for a width of 48 the last valid right is 47, and both 48 and 49 must be refused.
        const int32_t xs = fair ? w + 1 : 4097, ys = fair ? h + 1 : 4097;
        r.left = in.ConsumeIntegralInRange<int32_t>(-2, xs);
        r.top = in.ConsumeIntegralInRange<int32_t>(-2, ys);
        r.right = in.ConsumeIntegralInRange<int32_t>(-2, xs);
        r.bottom = in.ConsumeIntegralInRange<int32_t>(-2, ys);
        const uint32_t code = CHECK_CODE(quorvi_NoiseReduction_setZoomRect(&cell, r));
        if (code == 0)
          FUZZ_CHECK(started && r.left >= 0 && r.top >= 0 && r.right < w && r.bottom < h,
                     "zoom rectangle %d %d %d %d taken for %d x %d (started %d)", r.left, r.top, r.right,
                     r.bottom, w, h, started);
        break;
      }
      default: {
        if (!fair) break;  // only frames of the started size, which must exist
        // Adding the step gives each frame other content, and the planes are made anew because the
        // filters may write into them.
        Frame f(w, h, layout, pattern, seed + static_cast<uint32_t>(step));
        quorvi_ImageData d = f.data();
        const bool missing = in.ConsumeIntegralInRange<int>(0, 15) == 0;
        // Planar frames can lose any of three planes, the others one of two, since their third is
        // not in use and dropping it would prove nothing.
        if (missing) d.dat[in.ConsumeIntegralInRange<int>(0, layout == Planar ? 2 : 1)] = nullptr;
        const bool enhance = in.ConsumeIntegralInRange<int>(0, 3) == 0;
        const uint32_t code = enhance ? CHECK_CODE(quorvi_NoiseReduction_enhanceImage(&cell, &d))
                                      : CHECK_CODE(quorvi_NoiseReduction_reduceNoise(&cell, &d));
        // Before start a frame must be refused. After it, success is demanded only with the full
        // buffer and all planes present, because a smaller buffer or a null plane may rightly
        // fail.
        if (!started) FUZZ_CHECK(code != 0, "a frame filtered before start");
        // A frame that start took, in a buffer of the size asked, is filtered.
        if (started && fullBuffer && !missing)
          FUZZ_CHECK(code == 0, "%s of a started %d x %d %s frame gave 0x%08x",
                     enhance ? "enhanceImage" : "reduceNoise", w, h, format, code);
        break;
      }
    }
  }
  // This runs after any mix of steps, even when start never succeeded, and it must succeed and
  // clear the handle each time.
  const uint32_t fin = CHECK_CODE(quorvi_NoiseReduction_finalize(&cell));
  FUZZ_CHECK(fin == 0, "finalize gave 0x%08x", fin);
  FUZZ_CHECK(cell == nullptr, "finalize left the handle set");
  return 0;
}
