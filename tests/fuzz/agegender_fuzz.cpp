// The age/gender engine's programming interface and the eye-centre locator beneath it, as a caller may
// drive them: a memory manager that may refuse from a chosen allocation on, frames of every format
// code (and others) with chosen sizes, pitches and missing planes, faces with any rectangles, counts and
// orientation codes, preview and still calls in any order. Checked: every code is one the headers
// name, answers are in their ranges and of the call's face count, the caller's frame keeps its
// padding, and uninitialising gives every block back to the manager.

#include <plinth/mmem.h>
#include <plinth/mmem_stats.h>

#include <algorithm>
#include <memory>

#include "agegender/eyes/eye_location.h"
#include "fuzz/fuzz.h"
#include "praxon/tqae_age_gender.h"

namespace praxon::fuzz {
namespace {

// A frame whose planes end with their last row's pixels.
struct Offscreen {
  TQVL_OFFSCREEN f{};
  Plane planes[3];
  std::vector<uint8_t> before[3];

  Offscreen(FuzzedDataProvider& in, uint32_t format, int32_t w, int32_t h, Pattern p, uint32_t seed) {
    f.format = format;
    f.width = w;
    f.height = h;
    const int32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
    int32_t rowBytes[3] = {w, 0, 0}, rows[3] = {h, 0, 0};
    int count = 1;
    switch (format) {
      case TQAE_FORMAT_BGR888:
        rowBytes[0] = 3 * w;
        break;
      case TQAE_FORMAT_YUYV:
        rowBytes[0] = 4 * cw;
        break;
      case TQAE_FORMAT_I420:
      case TQAE_FORMAT_YV12:
        rowBytes[1] = rowBytes[2] = cw;
        rows[1] = rows[2] = ch;
        count = 3;
        break;
      default:
        rowBytes[1] = 2 * cw;
        rows[1] = ch;
        count = 2;
        break;
    }
    for (int k = 0; k < count; ++k) {
      const int32_t pad = in.ConsumeBool() ? 0 : in.ConsumeIntegralInRange<int32_t>(1, 17);
      const int32_t pitch = rowBytes[k] + pad;
      planes[k] = Plane(rowBytes[k], pitch, rows[k], p, seed + static_cast<uint32_t>(k), 0, 0, true);
      before[k] = planes[k].bytes;
      f.planes[k] = planes[k].data();
      f.pitches[k] = pitch;
      // A pitch below the row, or none: the caller's mistake that the engine must refuse.
      if (in.ConsumeIntegralInRange<int>(0, 19) == 0) f.pitches[k] = pick(in, {rowBytes[k] - 1, 0, -pitch});
      if (in.ConsumeIntegralInRange<int>(0, 29) == 0) f.planes[k] = nullptr;
    }
  }
  // Only the pixels may change, and this interface changes none of them.
  bool intact() const {
    for (int k = 0; k < 3; ++k)
      if (planes[k].bytes != before[k]) return false;
    return true;
  }
};

struct Faces {
  std::vector<TQAE_RECT> rects;
  std::vector<int32_t> codes;
  TQAE_FACEINPUT input{};

  Faces(FuzzedDataProvider& in, int32_t w, int32_t h) {
    const int32_t n = in.ConsumeIntegralInRange<int>(0, 15) == 0 ? edgy(in, {-1, 51, 50, 1000, INT32_MIN})
                                                                 : in.ConsumeIntegralInRange<int32_t>(0, 3);
    const size_t room = static_cast<size_t>(std::clamp(n, 0, 64));
    rects.resize(room);
    codes.resize(room);
    for (size_t i = 0; i < room; ++i) {
      switch (in.ConsumeIntegralInRange<int>(0, 7)) {
        case 0:  // anything
          rects[i] = {in.ConsumeIntegral<int32_t>(), in.ConsumeIntegral<int32_t>(),
                      in.ConsumeIntegral<int32_t>(), in.ConsumeIntegral<int32_t>()};
          break;
        case 1:
          rects[i] = {edgy(in, {INT32_MIN, -1, 0, INT32_MAX}), edgy(in, {INT32_MIN, -1, 0, INT32_MAX}),
                      edgy(in, {INT32_MIN, 0, w - 1, w, INT32_MAX}),
                      edgy(in, {INT32_MIN, 0, h - 1, h, INT32_MAX})};
          break;
        default: {  // a face inside the frame, as a detector gives it
          const int32_t most = std::max(1, std::min(w, h));
          const int32_t side = in.ConsumeIntegralInRange<int32_t>(1, most);
          const int32_t left = in.ConsumeIntegralInRange<int32_t>(0, std::max(0, w - side));
          const int32_t top = in.ConsumeIntegralInRange<int32_t>(0, std::max(0, h - side));
          rects[i] = {left, top, left + side - 1, top + side - 1};
          break;
        }
      }
      codes[i] = in.ConsumeIntegralInRange<int>(0, 9) == 0 ? edgy(in, {-1, 0, 13, INT32_MAX})
                                                           : in.ConsumeIntegralInRange<int32_t>(1, 12);
    }
    input = {rects.empty() ? nullptr : rects.data(), codes.empty() ? nullptr : codes.data(), n};
    if (in.ConsumeIntegralInRange<int>(0, 29) == 0) input.rects = nullptr;
    if (in.ConsumeIntegralInRange<int>(0, 29) == 0) input.orientations = nullptr;
    // The arrays must hold `count` entries: a count beyond them is the caller's mistake only when the
    // engine would read them, so larger counts go with arrays that are long enough or none.
    if (n > static_cast<int32_t>(room)) {
      input.rects = nullptr;
      input.orientations = nullptr;
    }
  }
};

uint32_t anyFormat(FuzzedDataProvider& in) {
  if (in.ConsumeIntegralInRange<int>(0, 9) == 0)
    return pick<uint32_t>(in, {0, 0x202, 0x701, 0x803, 0xFFFFFFFFu});
  return pick<uint32_t>(in, {TQAE_FORMAT_NV21, TQAE_FORMAT_NV12, TQAE_FORMAT_I420, TQAE_FORMAT_YV12,
                             TQAE_FORMAT_BGR888, TQAE_FORMAT_YUYV});
}

void checkAnswers(const char* call, int32_t code, const TQAE_FACEINPUT& faces,
                  const TQAE_AGEGENDERRESULT& r) {
  FUZZ_CHECK(code == 0 || code == 2 || code == 4, "%s gave %d", call, code);
  if (code != 0) return;
  FUZZ_CHECK(r.count == faces.count, "%s answered %d faces for %d", call, r.count, faces.count);
  for (int32_t i = 0; i < r.count; ++i) {
    FUZZ_CHECK(r.age[i] >= 0, "%s: face %d of age %d", call, i, r.age[i]);
    FUZZ_CHECK(r.gender[i] >= -1 && r.gender[i] <= 1, "%s: face %d of gender %d", call, i, r.gender[i]);
  }
}

int32_t abandonAfter(int32_t, void* context) {
  int* polls = static_cast<int*>(context);
  return --*polls < 0 ? 1 : 0;
}

}  // namespace
}  // namespace praxon::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace praxon::fuzz;
  FuzzedDataProvider in(data, size);
  static std::vector<uint8_t> block(24u << 20);
  MHandle manager = MMemMgrCreate(block.data(), block.size());
  // Sometimes the manager refuses from a chosen allocation on, through initialisation or later.
  const bool failing = in.ConsumeIntegralInRange<int>(0, 5) == 0;
  if (failing) MMemMgrRefuseAfter(manager, in.ConsumeIntegralInRange<size_t>(0, 400));

  const bool eyesOnly = in.ConsumeIntegralInRange<int>(0, 3) == 0;
  void* engine = nullptr;
  const int32_t init =
      eyesOnly ? TQEL_InitialEngine_AGEGENDER(manager, &engine) : TQAE_InitAgeGenderEngine(manager, &engine);
  FUZZ_CHECK(init == 0 || init == 2 || init == 4, "initialisation gave %d", init);
  if (init != 0) {
    FUZZ_CHECK(engine == nullptr, "a failed initialisation left the engine");
    FUZZ_CHECK(MMemMgrUsedBlocks(manager) == 0, "a failed initialisation kept %zu blocks",
               MMemMgrUsedBlocks(manager));
    MMemMgrDestroy(manager);
    return 0;
  }
  if (failing && in.ConsumeBool()) MMemMgrRefuseAfter(manager, in.ConsumeIntegralInRange<size_t>(0, 60));

  const uint32_t seed = in.ConsumeIntegral<uint32_t>();
  for (int step = 0; step < 6 && in.remaining_bytes() > 0; ++step) {
    const uint32_t format = anyFormat(in);
    int32_t w, h;
    if (in.ConsumeIntegralInRange<int>(0, 9) == 0) {
      w = edgy(in, {0, -1, 1, 2, 3, 7});
      h = edgy(in, {0, -1, 1, 2, 3, 7});
      if (w > 256 || h > 256 || int64_t{w} * h > 256 * 256) w = h = 0;  // no planes that large here
    } else {
      w = in.ConsumeIntegralInRange<int32_t>(8, 240);
      h = in.ConsumeIntegralInRange<int32_t>(8, 180);
    }
    const Pattern pattern = anyPattern(in);
    Offscreen frame(in, format, std::max(w, 0), std::max(h, 0), pattern, seed + static_cast<uint32_t>(step));
    frame.f.width = w;
    frame.f.height = h;
    Faces faces(in, std::max(w, 0), std::max(h, 0));
    if (eyesOnly) {
      TQEL_EYERESULT result{};
      int polls = in.ConsumeIntegralInRange<int>(-1, 40);
      const bool abandon = in.ConsumeBool();
      const int32_t code = TQEL_EyeCenterLocation_AGEGENDER(manager, engine, &frame.f, &faces.input, &result,
                                                            abandon ? abandonAfter : nullptr, &polls);
      FUZZ_CHECK(code == 0 || code == 2 || code == 3 || code == 4 || code == 6, "eye location gave %d", code);
      if (code == 0) {
        FUZZ_CHECK(result.faceCount == faces.input.count, "eye result of %d faces for %d", result.faceCount,
                   faces.input.count);
        FUZZ_CHECK(result.foundCount >= 0 && result.foundCount <= result.faceCount,
                   "%d eye pairs found of %d", result.foundCount, result.faceCount);
        for (int32_t i = 0; i < result.faceCount; ++i)
          FUZZ_CHECK(result.found[i] == 0 || result.found[i] == 1, "found flag %d", result.found[i]);
      }
    } else {
      TQAE_AGEGENDERRESULT result{};
      const bool still = in.ConsumeIntegralInRange<int>(0, 2) == 0;
      const int32_t code =
          still ? TQAE_AgeGenderEstimation_StaticImage(manager, engine, &frame.f, &faces.input, &result)
                : TQAE_AgeGenderEstimation_Preview(manager, engine, &frame.f, &faces.input, &result);
      checkAnswers(still ? "StaticImage" : "Preview", code, faces.input, result);
    }
    FUZZ_CHECK(frame.intact(), "the caller's frame changed");
    // A call with many faces takes seconds with the sanitizers: one of them ends the input, so that
    // six such calls do not pass the per-input time limit together.
    if (faces.input.count > 3) break;
  }
  const int32_t uninit = eyesOnly ? TQEL_UnInitialEngine_AGEGENDER(manager, engine)
                                  : TQAE_UninitAgeGenderEngine(manager, &engine);
  FUZZ_CHECK(uninit == 0, "uninitialisation gave %d", uninit);
  FUZZ_CHECK(MMemMgrUsedBlocks(manager) == 0, "the engine left %zu blocks in the manager",
             MMemMgrUsedBlocks(manager));
  MMemMgrDestroy(manager);
  return 0;
}
