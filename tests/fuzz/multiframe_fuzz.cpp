// The multi-frame programming interface as a caller may drive it: a work buffer of the size asked
// (or another), settings with any values, start or startEx with an output of a chosen size, pitches,
// frame count and threads, then frames, results, resets and getters in any order, and finalize.
// Checked: every code is one of the header's, getters write only on success, a refused setter keeps
// the old value, the format name stays inside its buffer, a refused start takes no frames, and
// finalize finds the arena clean.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "fuzz/fuzz.h"
#include "praxon/quorvi_image_stabilizer4.h"

namespace praxon::fuzz {
namespace {

// A frame: luma rows and half-height chroma rows, each plane exactly as large as its pitch times rows.
struct Frame {
  // ex() and packed() hand out raw pointers into these two planes, so a Frame must stay alive for
  // as long as the engine may use a descriptor made from it.
  int32_t width, height;
  Plane luma, chroma;
  quorvi_ImageDataEx ex() {
    return {width, height, {luma.data(), chroma.data(), nullptr}, {luma.pitch, chroma.pitch, 0}};
  }
  // This form has no pitches, so it is true only when both pitches equal the width. The callers
  // keep to that by using the width as pitch whenever they take the call without Ex.
  quorvi_ImageData packed() { return {width, height, {luma.data(), chroma.data(), nullptr}}; }
};

// Sizes near the smallest that the tracker takes, a few odd or hostile ones, and the thin strips that
// pass the pixel count but have no rows at a quarter of the size.
void pickSize(FuzzedDataProvider& in, int32_t& w, int32_t& h) {
  // Values 3 to 9 reach the default, so seven draws in ten give ordinary sizes and one in ten goes
  // to each special group.
  switch (in.ConsumeIntegralInRange<int>(0, 9)) {
    case 0:
      // These widths divide 138240, the area of 480 x 288, so the strip keeps that pixel count:
      // 17280 gives 8 rows and 4 gives 34560. Width 138240 gives 1 row, which is raised to 2 so
      // that half-height chroma still has a row.
      w = pick(in, {69120, 34560, 17280, 138240, 2, 4, 8});
      h = 138240 / w;
      if (h < 2) h = 2;
      if (h % 2) ++h;
      return;
    case 1:
      // Width and height are drawn apart, so a good side can meet a bad one, and 65536 x 65536
      // overflows a 32-bit area.
      w = pick(in, {0, -2, 1, 3, 479, 481, 65536, INT32_MAX});
      h = pick(in, {0, -2, 1, 287, 288, 289, 65536, INT32_MAX});
      return;
    case 2:
      w = 2 * in.ConsumeIntegralInRange<int32_t>(1, 400);
      h = 2 * in.ConsumeIntegralInRange<int32_t>(1, 400);
      return;
    default:
      // The pairs fall on both sides of 138240 pixels: 384 x 240 is 92160 and 640 x 384 is 245760.
      w = pick(in, {480, 512, 576, 640, 384, 432});
      h = pick(in, {288, 320, 270, 240, 360, 384});
      return;
  }
}

// Pitch of a plane with `width` bytes a row: packed, padded, short or absurd.
int32_t pickPitch(FuzzedDataProvider& in, int32_t width) {
  // Twelve draws in sixteen keep the packed width; otherwise most frames would be refused for
  // their pitch and the filtering would seldom be reached.
  switch (in.ConsumeIntegralInRange<int>(0, 15)) {
    case 0:
      return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, int64_t{width} - pick(in, {1, 2, 16})));
    case 1:
      return pick(in, {0, -1, INT32_MIN, INT32_MAX, 1 << 24});
    case 2:
    case 3:
      // The width may be INT32_MAX, and adding 16 to that in 32 bits would be undefined, so the
      // sum is formed in 64 bits and clamped.
      return static_cast<int32_t>(std::min<int64_t>(INT32_MAX, int64_t{width} + pick(in, {2, 16, 33, 64})));
    default:
      return width;
  }
}

// A frame of the given size whose planes are allocated for what it describes; a description too large
// to allocate keeps one-byte planes (the engine must refuse it before reading).
std::unique_ptr<Frame> makeFrame(int32_t w, int32_t h, int32_t lumaPitch, int32_t chromaPitch, Pattern p,
                                 uint32_t seed, int32_t dx, int32_t dy) {
  auto f = std::make_unique<Frame>();
  f->width = w;
  f->height = h;
  // The products need 64 bits: a pitch of 65536 with 65536 rows is 2^32 bytes. Even INT32_MAX for
  // both pitches and the rows totals about 1.5 * 2^62, which still fits.
  const int64_t lumaBytes = static_cast<int64_t>(lumaPitch) * h;
  const int64_t chromaBytes = static_cast<int64_t>(chromaPitch) * (h / 2);
  // Allocation needs positive sizes and pitches and at most 8 MiB in all. A packed 480 x 288 frame
  // takes 138240 + 69120 = 207360 bytes. A pitch shorter than the width passes too, and the plane
  // then has only pitch times rows bytes.
  if (w > 0 && h > 0 && lumaPitch > 0 && chromaPitch > 0 && lumaBytes + chromaBytes <= (8 << 20)) {
    // The chroma rows are half as many, so dy is halved, while dx stays whole because a pair of
    // chroma bytes spans two luma columns. With dx 4 and dy 6 the chroma offset is 4 bytes and 3
    // rows.
    f->luma = Plane(w, lumaPitch, h, p, seed, dx, dy);
    f->chroma = Plane(w, chromaPitch, h / 2, p, seed + 1, dx, dy / 2);
  } else {
    // Width and height keep the values asked for, so the descriptor still shows the engine the
    // impossible size; only the storage behind it is tiny.
    f->luma = Plane(1, 1, 1, p, seed, 0, 0);
    f->chroma = Plane(1, 1, 1, p, seed, 0, 0);
  }
  return f;
}

using Cell = quorvi_ImageStabilizer4;

// One setter with a value from its edges; the getter before and after shows that a refusal kept the
// old value. Negative values are out of range for every integer setter.
void anySetter(FuzzedDataProvider& in, Cell* cell) {
  // Both values are drawn before the setter is chosen, so each call uses up input for both even
  // though no setter needs the pair. Moving a draw changes what saved inputs mean.
  const int32_t v = edgy(in, {-1, 0, 1, 2, 3, 7, 8, 10, 11, 100, 1000, 1001, 1024, 4096, 4097, 10000, 10001,
                              INT32_MIN, INT32_MAX});
  const double d = pick<double>(in, {-1.0, 0.0, 0.5, 1.0, 3.0, 7.0, 8.0, 1e9, -1e300, INFINITY, NAN});
  using IntSet = uint32_t (*)(Cell*, int32_t);
  using IntGet = uint32_t (*)(Cell*, int32_t*);
  // ranged: the setter has a range, which the header checks unsigned; the switches and the internal
  // pass counts take any value.
  struct IntPair {
    IntSet set;
    IntGet get;
    const char* name;
    bool ranged;
  };
  // Each row must pair a setter with its own getter, because the checks below read the setting
  // back through the same row. A crossed pair would compare an untouched setting and never notice
  // a change.
  static const IntPair ints[] = {
      {quorvi_ImageStabilizer4_setNumberOfMergeImages, quorvi_ImageStabilizer4_getNumberOfMergeImages,
       "merge", true},
      {quorvi_ImageStabilizer4_setAutoScaling, quorvi_ImageStabilizer4_getAutoScaling, "scaling", false},
      {quorvi_ImageStabilizer4_setAutoSorting, quorvi_ImageStabilizer4_getAutoSorting, "sorting", false},
      {quorvi_ImageStabilizer4_setObjBlurCorrectionLevel, quorvi_ImageStabilizer4_getObjBlurCorrectionLevel,
       "blur", true},
      {quorvi_ImageStabilizer4_setLumaNoiseReductionLevel, quorvi_ImageStabilizer4_getLumaNoiseReductionLevel,
       "luma", true},
      {quorvi_ImageStabilizer4_setChromaNoiseReductionLevel,
       quorvi_ImageStabilizer4_getChromaNoiseReductionLevel, "chroma", true},
      {quorvi_ImageStabilizer4_setSaturationLevel, quorvi_ImageStabilizer4_getSaturationLevel, "saturation",
       true},
      {quorvi_ImageStabilizer4_setGain, quorvi_ImageStabilizer4_getGain, "gain", true},
      {quorvi_ImageStabilizer4_setGamma, quorvi_ImageStabilizer4_getGamma, "gamma", true},
      {quorvi_ImageStabilizer4_setSharpnessEnhanceLevel, quorvi_ImageStabilizer4_getSharpnessEnhanceLevel,
       "sharpness", true},
      {quorvi_ImageStabilizer4_setLumaNoiseReductionTimes_internal,
       quorvi_ImageStabilizer4_getLumaNoiseReductionTimes_internal, "luma times", false},
      {quorvi_ImageStabilizer4_setChromaNoiseReductionTimes_internal,
       quorvi_ImageStabilizer4_getChromaNoiseReductionTimes_internal, "chroma times", false},
      {quorvi_ImageStabilizer4_setRemoveSpikeNoiseLevel_internal,
       quorvi_ImageStabilizer4_getRemoveSpikeNoiseLevel_internal, "spike", false},
  };
  using DoubleSet = uint32_t (*)(Cell*, double);
  using DoubleGet = uint32_t (*)(Cell*, double*);
  struct DoublePair {
    DoubleSet set;
    DoubleGet get;
  };
  static const DoublePair doubles[] = {
      {quorvi_ImageStabilizer4_setObjBlurCorrectionLevel_internal,
       quorvi_ImageStabilizer4_getObjBlurCorrectionLevel_internal},
      {quorvi_ImageStabilizer4_setLumaNoiseReductionLevel_internal,
       quorvi_ImageStabilizer4_getLumaNoiseReductionLevel_internal},
      {quorvi_ImageStabilizer4_setChromaNoiseReductionLevel_internal,
       quorvi_ImageStabilizer4_getChromaNoiseReductionLevel_internal},
  };
  // The upper bound is inclusive. With 13 integer rows and 3 double rows the draw runs from 0 to
  // 17: 0 to 12 are integers, 13 to 15 doubles, 16 the sigma pair and 17 the format.
  const size_t which = in.ConsumeIntegralInRange<size_t>(0, std::size(ints) + std::size(doubles) + 1);
  if (which < std::size(ints)) {
    const IntPair& s = ints[which];
    // The marker shows whether a getter wrote: after a failed call it must still be there.
    int32_t before = 0x5A5A5A5A, after = 0x5A5A5A5A;
    const uint32_t got = CHECK_CODE(s.get(cell, &before));
    if (got != 0) FUZZ_CHECK(before == 0x5A5A5A5A, "the %s getter wrote on failure", s.name);
    const uint32_t code = CHECK_CODE(s.set(cell, v));
    FUZZ_TRACE("set %s %d: 0x%08x", s.name, v, code);
    if (code == 0) {
      // Read as unsigned, -1 becomes 4294967295, so a single upper-limit comparison refuses
      // negatives as well. Rows that are not ranged skip this check, as they may accept -1.
      if (s.ranged) FUZZ_CHECK(v >= 0, "the %s setter took the negative value %d", s.name, v);
      if (s.set == quorvi_ImageStabilizer4_setNumberOfMergeImages)
        FUZZ_CHECK(v >= 1, "the merge count %d was taken", v);
    }
    // The old value is known only if the first read worked; otherwise before holds just the marker
    // and there is nothing to compare.
    if (got == 0 && code != 0) {
      FUZZ_CHECK(CHECK_CODE(s.get(cell, &after)) == 0 && after == before,
                 "the %s setter refused %d (0x%08x) and changed %d to %d", s.name, v, code, before, after);
    }
  } else if (which < std::size(ints) + std::size(doubles)) {
    const DoublePair& s = doubles[which - std::size(ints)];
    double before = 0, after = 0;
    const uint32_t got = CHECK_CODE(s.get(cell, &before));
    const uint32_t code = CHECK_CODE(s.set(cell, d));
    if (got == 0 && code != 0) {
      // The bytes are compared because a stored NaN is not equal to itself, and == would then
      // report a change that never happened.
      FUZZ_CHECK(CHECK_CODE(s.get(cell, &after)) == 0 && std::memcmp(&after, &before, sizeof before) == 0,
                 "a refused level changed the setting");
    }
  } else if (which == std::size(ints) + std::size(doubles)) {
    // Both sigmas go in with one call, and just the returned codes are checked here, not whether a
    // refusal kept the old pair.
    double a = 0, b = 0;
    CHECK_CODE(quorvi_ImageStabilizer4_setSharpnessEnhanceSigma_internal(
        cell, d, pick<double>(in, {1.0, 0.0, -1.0, NAN})));
    CHECK_CODE(quorvi_ImageStabilizer4_getSharpnessEnhanceSigma_internal(cell, &a, &b));
  } else {
    CHECK_CODE(quorvi_ImageStabilizer4_setImageFormat(
        cell, pick<const char*>(in, {"YVU420_SEMIPLANAR", "YUV420_SEMIPLANAR", "YUV420_PLANAR", "BAYER8_RGGB",
                                     "YUV422_YUYV", "", "YVU420_SEMIPLANARX", nullptr})));
  }
}

// afterResult changes no check; it is printed with a bad scaling ratio to tell in which phase it
// was seen.
void anyGetter(FuzzedDataProvider& in, Cell* cell, bool afterResult) {
  switch (in.ConsumeIntegralInRange<int>(0, 2)) {
    case 0: {
      // The array is 8 bytes longer than the largest size passed, so a write past a size of 32
      // still lands on marker bytes where the loop can see it.
      char text[40];
      std::memset(text, 0x7E, sizeof text);
      // YVU420_SEMIPLANAR has 17 characters, so 17 leaves no room for the NUL and 18 is the exact
      // fit.
      const int32_t size = pick(in, {-1, 0, 1, 2, 8, 17, 18, 32});
      const uint32_t code = CHECK_CODE(quorvi_ImageStabilizer4_getImageFormat(cell, text, size));
      // On success the first size bytes may change; on failure the limit is 0 and all 40 must
      // still hold the marker.
      const int32_t limit = code == 0 && size > 0 ? size : 0;
      for (int32_t i = limit; i < static_cast<int32_t>(sizeof text); ++i)
        FUZZ_CHECK(text[i] == 0x7E, "getImageFormat(size %d) gave 0x%08x and wrote byte %d", size, code, i);
      if (code == 0 && size > 0) FUZZ_CHECK(std::memchr(text, 0, size) != nullptr, "format name without NUL");
      break;
    }
    case 1: {
      // The marker is below 1.0, so a getter that reports success without writing fails the ratio
      // check too.
      double ratio = -12345;
      const uint32_t code = CHECK_CODE(quorvi_ImageStabilizer4_getAutoScalingRatio(cell, &ratio));
      if (code == 0)
        FUZZ_CHECK(ratio >= 1.0, "auto-scaling ratio %g (after a result: %d)", ratio, afterResult);
      else
        FUZZ_CHECK(ratio == -12345, "getAutoScalingRatio wrote on failure 0x%08x", code);
      break;
    }
    default: {
      int32_t level = 0x5A5A5A5A;
      const uint32_t code = CHECK_CODE(quorvi_ImageStabilizer4_getLumaNoiseReductionLevel(cell, &level));
      if (code != 0) FUZZ_CHECK(level == 0x5A5A5A5A, "a failing getter wrote");
      break;
    }
  }
}

}  // namespace
}  // namespace praxon::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace praxon::fuzz;
  FuzzedDataProvider in(data, size);

  int32_t w = 480, h = 288;
  pickSize(in, w, h);
  // One run in sixteen uses an edge count; the rest use 1 to 3 frames, which keeps a run short.
  const int32_t count = in.ConsumeIntegralInRange<int>(0, 15) == 0 ? edgy(in, {-1, 0, 11, INT32_MAX})
                                                                   : in.ConsumeIntegralInRange<int32_t>(1, 3);
  const char* format = pick<const char*>(in, {"YVU420_SEMIPLANAR", "YUV420_SEMIPLANAR"});
  // A count outside 1 to 10 is sized as 1, so that the buffer can still be usable when start is
  // given the bad count.
  uint32_t want = quorvi_ImageStabilizer4_getBufferSize(w, h, count > 0 && count <= 10 ? count : 1, format);
  // An unsupported size (0) or one above 160 MiB falls back to a buffer for two 480 x 288 frames.
  // w and h stay as drawn, so start still meets the odd size.
  if (want == 0 || want > (160u << 20))
    want = quorvi_ImageStabilizer4_getBufferSize(480, 288, 2, "YVU420_SEMIPLANAR");
  // Mostly the size asked, sometimes less (the arena runs out) or too little for the instance.
  int64_t bufferSize = want;
  switch (in.ConsumeIntegralInRange<int>(0, 11)) {
    case 0:
      bufferSize = want / pick(in, {2, 4, 16});
      break;
    case 1:
      bufferSize = pick(in, {0, 1, 64, 4096});
      break;
    default:
      break;
  }
  // An empty vector may have a null data pointer, so one byte is kept; initialize is still told
  // the drawn size, even 0.
  std::vector<uint8_t> buffer(static_cast<size_t>(bufferSize > 0 ? bufferSize : 1));
  Cell cell = nullptr;
  const uint32_t init =
      CHECK_CODE(quorvi_ImageStabilizer4_initialize(&cell, buffer.data(), static_cast<int32_t>(bufferSize)));
  FUZZ_TRACE("initialize %lld bytes (asked %u for %d x %d, %d frames): 0x%08x",
             static_cast<long long>(bufferSize), want, w, h, count, init);
  // No instance exists after a failure, so the run ends without finalize.
  if (init != 0) {
    FUZZ_CHECK(cell == nullptr, "a failed initialize left the cell set");
    return 0;
  }

  std::unique_ptr<Frame> output;
  std::vector<std::unique_ptr<Frame>> inputs;  // valid until finalize, as the header asks
  // started and startRefused are never cleared, not even by a reset; the checks below rely on them
  // as a record of the whole run.
  bool started = false, startRefused = false, result = false;
  int added = 0;
  // All input frames share this seed and pattern, so they differ by their shifts, like one scene
  // seen from a moving camera.
  const uint32_t seed = in.ConsumeIntegral<uint32_t>();
  const Pattern pattern = anyPattern(in);

  for (int step = 0; step < 24 && in.remaining_bytes() > 0; ++step) {
    switch (in.ConsumeIntegralInRange<int>(0, 9)) {
      case 0:
      case 1:
        anySetter(in, &cell);
        break;
      case 2: {  // start or startEx
        // One start in eight redraws the output size, so that it may not match the size the work
        // buffer was made for.
        int32_t ow = w, oh = h;
        if (in.ConsumeIntegralInRange<int>(0, 7) == 0) pickSize(in, ow, oh);
        const bool ex = in.ConsumeBool();
        const int32_t lp = ex ? pickPitch(in, ow) : ow;
        const int32_t cp = ex ? (in.ConsumeBool() ? lp : pickPitch(in, ow)) : ow;
        auto out = makeFrame(ow, oh, lp, cp, Pattern::Noise, seed ^ 0x55u, 0, 0);
        const int32_t n =
            in.ConsumeIntegralInRange<int>(0, 7) == 0 ? edgy(in, {-1, 0, 11, INT32_MAX}) : count;
        const int32_t threads = pick(in, {1, 2, 3, 0, -1, 4, 16, 17, 18, 40, INT32_MIN, INT32_MAX});
        const uint32_t mask = in.ConsumeBool() ? 0u : in.ConsumeIntegral<uint32_t>();
        quorvi_ImageDataEx d = out->ex();
        // Only the descriptor loses its plane pointer; the Frame still owns the storage.
        if (in.ConsumeIntegralInRange<int>(0, 15) == 0) d.dat[in.ConsumeIntegralInRange<int>(0, 1)] = nullptr;
        quorvi_ImageData p = out->packed();
        if (ex && d.dat[0] == nullptr) p.dat[0] = nullptr;
        const uint32_t code = ex ? CHECK_CODE(quorvi_ImageStabilizer4_startEx(&cell, &d, n, threads, mask))
                                 : CHECK_CODE(quorvi_ImageStabilizer4_start(&cell, &p, n, threads, mask));
        FUZZ_TRACE("start%s %d x %d pitches %d %d, %d frames, %d threads, mask %x: 0x%08x", ex ? "Ex" : "",
                   ow, oh, lp, cp, n, threads, mask, code);
        // Once started, this one code is required whatever the other arguments are, so an engine
        // that judges a bad pitch or count first would fail here.
        if (started) FUZZ_CHECK(code == 0x80000002u, "a second start gave 0x%08x", code);
        if (code == 0) {
          FUZZ_CHECK(!started, "started twice");
          started = true;
          // Moving the unique_ptr leaves the Frame where it is, so the pointers that the engine
          // got from the descriptor stay valid.
          output = std::move(out);
          added = 0;
        } else if (!started) {
          startRefused = true;
          if (output == nullptr) output = std::move(out);  // kept until finalize, in case it was taken
        }
        break;
      }
      case 3:
      case 4:
      case 5: {  // addImage or addImageEx, mostly of the output's geometry
        // output may also come from a refused start; later frames then copy the refused geometry,
        // which tests that the engine does not take them.
        int32_t fw = output ? output->width : w, fh = output ? output->height : h;
        if (in.ConsumeIntegralInRange<int>(0, 9) == 0) pickSize(in, fw, fh);
        const bool ex = in.ConsumeBool();
        int32_t lp = fw, cp = fw;
        if (ex && output && in.ConsumeIntegralInRange<int>(0, 3) != 0) {
          lp = output->luma.pitch;
          cp = output->chroma.pitch;
        } else if (ex) {
          lp = pickPitch(in, fw);
          cp = in.ConsumeBool() ? lp : pickPitch(in, fw);
        }
        const int32_t dx = in.ConsumeIntegralInRange<int32_t>(-6, 6),
                      dy = in.ConsumeIntegralInRange<int32_t>(-6, 6);
        // The frame is stored before the call and kept even if refused. When the vector grows it
        // moves only the owning pointers, so f and the plane addresses stay valid.
        inputs.push_back(makeFrame(fw, fh, lp, cp, pattern, seed, dx, dy));
        Frame& f = *inputs.back();
        quorvi_ImageDataEx d = f.ex();
        quorvi_ImageData p = f.packed();
        if (in.ConsumeIntegralInRange<int>(0, 15) == 0) {
          const int plane = in.ConsumeIntegralInRange<int>(0, 1);
          d.dat[plane] = nullptr;
          p.dat[plane] = nullptr;
        }
        FUZZ_TRACE("addImage%s %d x %d pitches %d %d", ex ? "Ex" : "", fw, fh, lp, cp);
        const uint32_t code = ex ? CHECK_CODE(quorvi_ImageStabilizer4_addImageEx(&cell, &d))
                                 : CHECK_CODE(quorvi_ImageStabilizer4_addImage(&cell, &p));
        FUZZ_TRACE("addImage: 0x%08x", code);
        if (!started && startRefused)
          FUZZ_CHECK(code != 0, "a frame was taken for a request whose start was refused");
        if (!started && !startRefused) FUZZ_CHECK(code != 0, "a frame was taken before start");
        if (code == 0) ++added;
        break;
      }
      case 6: {
        FUZZ_TRACE("getResult");
        const uint32_t code = CHECK_CODE(quorvi_ImageStabilizer4_getResult(&cell));
        FUZZ_TRACE("getResult: 0x%08x", code);
        if (!started) FUZZ_CHECK(code != 0, "a result without a start");
        // A later failing call sets this back to false, so it reflects the latest attempt and not
        // any earlier success.
        result = code == 0;
        break;
      }
      case 7: {
        const uint32_t code = CHECK_CODE(quorvi_ImageStabilizer4_reset(&cell));
        FUZZ_TRACE("reset: 0x%08x", code);
        // started stays true here: after a reset the engine must still answer another start with
        // 0x80000002.
        if (code == 0) {
          added = 0;
          result = false;
        }
        break;
      }
      default:
        anyGetter(in, &cell, result);
        break;
    }
  }
  (void)added;
  // The work buffer, output and inputs are all locals of this function and still alive here; they
  // are freed after the engine has let go of them.
  const uint32_t fin = CHECK_CODE(quorvi_ImageStabilizer4_finalize(&cell));
  FUZZ_CHECK(fin == 0, "finalize gave 0x%08x: the arena leaked or was damaged", fin);
  FUZZ_CHECK(cell == nullptr, "finalize left the cell set");
  return 0;
}
