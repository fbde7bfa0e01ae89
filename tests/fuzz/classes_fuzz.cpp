// The six host-facing classes as a camera stack may call them, one class per input (its first choice):
// frames with host-supplied sizes and strides, requests with any values, faces and eye points anywhere,
// early exits after a chosen number of questions. Checked: the codes that each header lists, the
// frames' padding untouched where a class only reads, the inputs handed back exactly as the header
// says, and a second burst without init refused as the header says.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "fuzz/fuzz.h"
#include "praxon/FaceDetectOffline2.h"
#include "praxon/QuorviSpatialNR.h"
#include "praxon/QuorviTrivane.h"
#include "praxon/TellanAgeGenderPreview.h"
#include "praxon/TellanLustra.h"
#include "praxon/ZanFlashEyes.h"

namespace praxon::fuzz {
namespace {

// A YVU 4:2:0 frame with one stride for both planes; planes of one byte when the description is too
// large to allocate (a class must refuse it before reading).
struct Nv21 {
  // The description is kept as passed, even when the planes hold one byte, because the callers
  // hand these numbers to the class under test.
  int32_t width, height, stride;
  Plane luma, chroma;
  bool real;
  // The chroma plane takes seed + 1 and half of dy, since it has one row for two luma rows; dx
  // stays whole because V and U alternate along a row of w bytes.
  Nv21(int32_t w, int32_t h, int32_t s, Pattern p, uint32_t seed, int32_t dx = 0, int32_t dy = 0)
      : width(w), height(h), stride(s) {
    // The product is taken in 64 bits: INT32_MAX times a height of 2 would overflow an int32_t.
    // The bound is 4194304 luma bytes, so a frame of 69120 x 2, at 138240 bytes, is allocated.
    real = w > 0 && h > 0 && s >= w && int64_t{s} * h <= (4 << 20);
    if (real) {
      luma = Plane(w, s, h, p, seed, dx, dy);
      // A height of 1 would give zero chroma rows, so one row is the least.
      chroma = Plane(w, s, h / 2 > 0 ? h / 2 : 1, p, seed + 1, dx, dy / 2);
    } else {
      luma = Plane(1, 1, 1, p, seed, 0, 0);
      chroma = Plane(1, 1, 1, p, seed, 0, 0);
    }
  }
};

// Picks a stride for a row of w pixels: 8 of the 12 choices give w itself, two give padding of 2,
// 16 or 64 bytes, one falls 1 or 2 short of w, and one is zero or negative. The sums run in 64
// bits and are clamped, so a w near INT32_MAX or INT32_MIN does not overflow here.
int32_t anyStride(FuzzedDataProvider& in, int32_t w) {
  switch (in.ConsumeIntegralInRange<int>(0, 11)) {
    case 0:
      return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, int64_t{w} - pick(in, {1, 2})));
    case 1:
      return pick(in, {0, -1, INT32_MIN});
    case 2:
    case 3:
      return static_cast<int32_t>(std::min<int64_t>(INT32_MAX, int64_t{w} + pick(in, {2, 16, 64})));
    default:
      return w;
  }
}

// Answers "abandon" to the question after `questions` others, once; below 0: never.
struct EarlyExit {
  // Counts down as the class asks, so its value after a call is what is left of the chosen number.
  int questions = -1;
  // Stays set once the exit was given; the checks read it to tell an abandoned call from one that
  // ran through.
  bool fired = false;
  // The context must point to an EarlyExit, since it is dereferenced without a test for null.
  static bool ask(void* context) {
    auto* e = static_cast<EarlyExit*>(context);
    // With questions = 2 the first two calls see 2 and 1 and go on, the third sees 0 and abandons.
    // The decrement leaves -1 behind, which makes later calls answer false.
    if (e->questions < 0 || e->questions-- != 0) return false;
    e->fired = true;
    return true;
  }
};

// ---- QuorviTrivane --------------------------------------------------------------------------------

// The host's context of both callbacks: the early exit comes first, so that it is the context of ask.
struct TrivaneHost {
  EarlyExit exit;
  std::vector<unsigned> ids;
  // Ids are kept in the order in which they come back, and trivane() compares that order too, not
  // just the set.
  static void back(void* context, void*, unsigned id) {
    static_cast<TrivaneHost*>(context)->ids.push_back(id);
  }
};

// Runs one burst through init, processImages, a second processImages and genExifPairs on a single
// object. A failed init does not end the run: the later calls must cope with it. The host's record
// of returned ids is what the checks on ownership rest on.
void trivane(FuzzedDataProvider& in) {
  // Declared before the engine, so it is destroyed after it and the context pointer stays valid
  // for the engine's whole life.
  TrivaneHost host;
  EarlyExit& exit = host.exit;
  std::vector<unsigned>& releasedIds = host.ids;
  if (in.ConsumeIntegralInRange<int>(0, 5) == 0) exit.questions = in.ConsumeIntegralInRange<int>(0, 30);
  android::QuorviTrivane t(&host, nullptr, EarlyExit::ask, TrivaneHost::back);
  android::QuorviTrivane::quorvi_input_t r{};
  // Nine requests in ten ask for 3 or 4 images; the tenth tries counts around the limits.
  r.numImages = in.ConsumeIntegralInRange<int>(0, 9) == 0 ? edgy(in, {-1, 0, 1, 2, 11})
                                                          : in.ConsumeIntegralInRange<int>(3, 4);
  struct Size {
    int32_t w, h;
  };
  // 480 x 288, 576 x 240 and 69120 x 2 all hold 138240 pixels, so they differ in shape alone. The
  // last three sizes are near misses of the first, one of them with an odd height.
  const Size size =
      pick<Size>(in, {{480, 288}, {576, 240}, {640, 320}, {69120, 2}, {482, 288}, {478, 290}, {480, 289}});
  const int32_t w = size.w, h = size.h;
  r.width = w;
  r.height = h;
  r.autoScalingEnable = in.ConsumeIntegral<uint8_t>();
  r.unsharpMaskEnable = in.ConsumeIntegral<uint8_t>();
  // The ranges of the levels reach below zero on purpose, so that init sees negative values as
  // well as ordinary ones.
  r.blurCorrectLevel = in.ConsumeIntegralInRange<int32_t>(-2, 9);
  r.lumaNoiseReductionLevel = in.ConsumeIntegralInRange<int32_t>(-2, 9);
  r.chromaNoiseReductionLevel = in.ConsumeIntegralInRange<int32_t>(-2, 9);
  r.gain = edgy(in, {-1, -1, 0, 100, 1000, 1001});
  r.saturation = edgy(in, {-1, -1, 0, 1024, 4096, 4097});
  r.gamma = edgy(in, {-1, -1, 0, 100, 1000, 1001});
  r.unsharpMaskWeight = edgy(in, {-1, 0, 1200, 10000, 10001});
  r.numThreads = pick(in, {1, 2, 0, -1, 3, 17, 18, 64});
  r.affinityMask = in.ConsumeBool() ? 0u : in.ConsumeIntegral<uint32_t>();
  // The status is kept for the messages only; processImages is called whatever it says.
  const int init = t.init(r);

  // Follows the request but stays within 1 to 10, with one frame too many in a tenth of the runs:
  // a numImages of -1 gives 1 or 2 frames, one of 11 gives 10 or 11. At least one frame must
  // exist, because frames[0] and inputs[0] are read below.
  const int n = std::clamp(r.numImages, 1, 10) + (in.ConsumeIntegralInRange<int>(0, 9) == 0 ? 1 : 0);
  const uint32_t seed = in.ConsumeIntegral<uint32_t>();
  const Pattern pattern = anyPattern(in);
  // Held by pointer so that a frame does not move when the vector grows; the descriptions in
  // `inputs` point into its planes.
  std::vector<std::unique_ptr<Nv21>> frames;
  android::Vector<android::QuorviTrivane::ZSLBuffers_t> inputs;
  // In a quarter of the runs all frames carry id 0, which cannot mark a frame as the output, so
  // the expectation below differs for them.
  const bool zeroIds = in.ConsumeIntegralInRange<int>(0, 3) == 0;
  for (int k = 0; k < n; ++k) {
    int32_t fw = w, fh = h;
    // One frame in twelve may have a size other than the one that init was told.
    if (in.ConsumeIntegralInRange<int>(0, 11) == 0) {
      fw = pick(in, {320, 482, 640});
      fh = pick(in, {240, 288});
    }
    const int32_t stride = in.ConsumeIntegralInRange<int>(0, 5) == 0 ? anyStride(in, fw) : fw;
    // All frames of a burst share pattern and seed and differ in their offsets of -4 to 4, and in
    // size or stride where those were varied.
    frames.push_back(std::make_unique<Nv21>(fw, fh, stride, pattern, seed,
                                            in.ConsumeIntegralInRange<int>(-4, 4),
                                            in.ConsumeIntegralInRange<int>(-4, 4)));
    Nv21& f = *frames.back();
    // Such a description is consistent in itself, so the class could not tell that the planes hold
    // only one byte and would read past them. Bad sizes and strides below the width do go on,
    // since they can be refused from the numbers alone.
    if (!f.real && f.stride >= f.width && f.width > 0 && f.height > 0)
      return;  // beyond what this target allocates
    // Ids count from 1, which leaves 0 free to mean no id.
    android::QuorviTrivane::ZSLBuffers_t z{zeroIds ? 0u : static_cast<uint32_t>(k + 1),
                                           f.width,
                                           f.height,
                                           f.stride,
                                           f.luma.data(),
                                           f.chroma.data()};
    // One frame in twenty loses one of its two planes.
    if (in.ConsumeIntegralInRange<int>(0, 19) == 0) (in.ConsumeBool() ? z.y : z.uv) = nullptr;
    FUZZ_TRACE("trivane input %u: %d x %d stride %d%s", z.id, z.width, z.height, z.stride,
               f.real ? "" : " (planes of one byte)");
    inputs.add(z);
  }
  // Sized by the request, not by the frames, and with 16 bytes of padding per row in half of the
  // runs.
  Nv21 outFrame(w, h, w + (in.ConsumeBool() ? 0 : 16), Pattern::Flat, 0);
  // The output's id: the host's buffer 100, or 0, which is never an input's.
  android::QuorviTrivane::ZSLBuffers_t out{
      in.ConsumeBool() ? 100u : 0u, outFrame.width,        outFrame.height, outFrame.stride,
      outFrame.luma.data(),         outFrame.chroma.data()};
  // The first frame's stride may be zero, negative or too short, so the scratch frame takes at
  // least the width.
  Nv21 scratchFrame(frames[0]->width, frames[0]->height, std::max(frames[0]->stride, frames[0]->width),
                    Pattern::Flat, 0);
  // Left empty unless the result replaces the first frame, and in one of five such runs even then,
  // so that the class also meets an in-place request without scratch memory.
  android::QuorviTrivane::ZSLBuffers_t scratch{0, 0, 0, 0, nullptr, nullptr};
  if (in.ConsumeIntegralInRange<int>(0, 3) == 0) {
    out = inputs[0];  // the result in place of the first frame, through a scratch frame
    if (in.ConsumeIntegralInRange<int>(0, 4) != 0)
      scratch = {0,
                 scratchFrame.width,
                 scratchFrame.height,
                 scratchFrame.stride,
                 scratchFrame.luma.data(),
                 scratchFrame.chroma.data()};
  }
  // The id counts as well as the address: when the first frame has id 0, it is expected back
  // although the result was written over it.
  const bool outputIsInput = out.id != 0 && out.y == inputs[0].y;
  FUZZ_TRACE("trivane init 0x%08x, request %d frames of %d x %d, %d threads; output %u %d x %d stride %d",
             init, r.numImages, r.width, r.height, r.numThreads, out.id, out.width, out.height, out.stride);
  const int status = t.processImages(inputs, scratch, out);
  // Taken before the second processImages, which may ask further questions and so could set the
  // flag itself.
  const bool exited = exit.fired;
  // Each frame that is not the output comes back once after a success, and none after a failure.
  if (!exited) {
    // With ids 1, 2, 3 and the result in frame 1, a success must hand back 2 and then 3; with a
    // separate output it must hand back 1, 2, 3. After a failure the list must be empty. Nothing
    // is expected of an abandoned run.
    std::vector<unsigned> want;
    if (status == 0)
      for (size_t k = 0; k < inputs.size(); ++k)
        if (!(outputIsInput && inputs[k].id == out.id)) want.push_back(inputs[k].id);
    FUZZ_CHECK(releasedIds == want, "init 0x%08x, processImages 0x%08x: %zu frames handed back, %zu expected",
               static_cast<unsigned>(init), static_cast<unsigned>(status), releasedIds.size(), want.size());
  }
  // processImages finalizes the engine: another without init is refused, 0xC0000000 when init never
  // succeeded and 0x80000001 after one, as the header says.
  const size_t before = releasedIds.size();
  // The same buffers are passed again, so the missing init is the only thing that changed between
  // the calls from the host's side.
  const int again = t.processImages(inputs, scratch, out);
  FUZZ_CHECK(again == static_cast<int>(0xC0000000u) || again == static_cast<int>(0x80000001u),
             "a second processImages without init gave 0x%08x", again);
  FUZZ_CHECK(releasedIds.size() == before, "a refused processImages handed frames back");
  android::Vector<VqStatsData::VqGenericDataPair_t> records;
  t.genExifPairs(records);
  // The number of records is fixed: it must be 16 after success, failure and early exit alike.
  FUZZ_CHECK(records.size() == 16, "%zu debug records", records.size());
}

// ---- QuorviSpatialNR ------------------------------------------------------------------------------

void spatialNr(FuzzedDataProvider& in) {
  // One countdown serves all rounds, so the exit may fall in a later round than the first.
  EarlyExit exit;
  if (in.ConsumeIntegralInRange<int>(0, 5) == 0) exit.questions = in.ConsumeIntegralInRange<int>(0, 10);
  android::QuorviSpatialNR nr(&exit, EarlyExit::ask);
  const uint32_t seed = in.ConsumeIntegral<uint32_t>();
  // The object is reused for up to three rounds, and deinit at the end of a round is left to
  // chance, so init also runs on an object that was not deinitialized.
  for (int round = in.ConsumeIntegralInRange<int>(1, 3); round > 0; --round) {
    android::QuorviSpatialNR::quorvi_input_t r{};
    // Doubling keeps the sides even: widths of 2 to 48 or 2 to 200, heights of 2 to 48 or 2 to
    // 160. Odd and extreme widths come from the line after next.
    r.width = 2 * in.ConsumeIntegralInRange<int32_t>(1, in.ConsumeBool() ? 24 : 100);
    r.height = 2 * in.ConsumeIntegralInRange<int32_t>(1, in.ConsumeBool() ? 24 : 80);
    if (in.ConsumeIntegralInRange<int>(0, 15) == 0) r.width = edgy(in, {0, -2, 1, 3, INT32_MAX});
    r.numPasses = in.ConsumeIntegralInRange<int>(0, 9) == 0 ? edgy(in, {-1, 0, 4})
                                                            : in.ConsumeIntegralInRange<int>(1, 3);
    // All entries are filled, also those beyond numPasses. Braces evaluate their values from left
    // to right, so the same input gives the same pass with every compiler.
    for (auto& p : r.pass)
      p = {in.ConsumeIntegralInRange<int32_t>(-1, 5), in.ConsumeIntegralInRange<int32_t>(-1, 4),
           in.ConsumeIntegralInRange<int32_t>(-1, 2)};
    const int init = nr.init(r);
    // One frame in ten is 2 pixels wider than init was told, such as 98 after 96; the test against
    // INT32_MAX - 2 keeps the sum from overflowing.
    const int32_t w =
        in.ConsumeIntegralInRange<int>(0, 9) == 0 && r.width < INT32_MAX - 2 ? r.width + 2 : r.width;
    // Unlike in trivane(), a size too large to allocate is passed on with planes of one byte, so
    // processImage has to refuse it before it touches a pixel.
    Nv21 frame(w, r.height, in.ConsumeIntegralInRange<int>(0, 4) == 0 ? anyStride(in, w) : w, anyPattern(in),
               seed);
    android::QuorviSpatialNR::ZSLBuffer_t f{frame.width, frame.height, frame.stride, frame.luma.data(),
                                            frame.chroma.data()};
    if (in.ConsumeIntegralInRange<int>(0, 19) == 0) (in.ConsumeBool() ? f.Y : f.UV) = nullptr;
    Nv21 other(frame.width, frame.height, std::max(frame.width, 1), Pattern::Flat, 0);
    android::QuorviSpatialNR::ZSLBuffer_t o{other.width, other.height, other.stride, other.luma.data(),
                                            other.chroma.data()};
    // In half of the rounds the result goes over the source; a plane set to null above is then
    // null in both.
    if (in.ConsumeBool()) o = f;
    const int status = nr.processImage(f, o);
    // This holds in later rounds too: an init that fails must not leave the settings of an earlier
    // one usable.
    if (init != 0) FUZZ_CHECK(status != 0, "processImage succeeded after init gave 0x%08x", init);
    // The kit starts once: a second processImage fails, unless the first was abandoned before it
    // started the kit.
    const bool abandoned = exit.fired;
    if (in.ConsumeBool()) {
      const int second = nr.processImage(f, o);
      if (!abandoned)
        FUZZ_CHECK(second != 0, "a second processImage without deinit and init succeeded (first 0x%08x)",
                   status);
    }
    android::Vector<VqStatsData::VqGenericDataPair_t> records;
    nr.genExifPairs(records);
    FUZZ_CHECK(records.size() == 12, "%zu debug records", records.size());
    if (in.ConsumeBool()) nr.deinit();
  }
}

// ---- TellanLustra ---------------------------------------------------------------------------------

void lustra(FuzzedDataProvider& in) {
  EarlyExit exit;
  if (in.ConsumeIntegralInRange<int>(0, 7) == 0) exit.questions = in.ConsumeIntegralInRange<int>(0, 6);
  android::TellanLustra l(in.ConsumeIntegralInRange<int>(0, 2), in.ConsumeBool() ? &exit : nullptr,
                          EarlyExit::ask);
  // In one run of ten init is skipped altogether, and a result other than 1 counts as not ready
  // too; both cases must end in status 5 below.
  const bool ready = in.ConsumeIntegralInRange<int>(0, 9) != 0 && l.init() == 1;
  const uint32_t seed = in.ConsumeIntegral<uint32_t>();
  for (int round = in.ConsumeIntegralInRange<int>(1, 3); round > 0; --round) {
    const int32_t w = 2 * in.ConsumeIntegralInRange<int32_t>(1, 48),
                  h = 2 * in.ConsumeIntegralInRange<int32_t>(1, 40);
    Nv21 frame(w, h, in.ConsumeIntegralInRange<int>(0, 5) == 0 ? anyStride(in, w) : w, anyPattern(in), seed);
    if (!frame.real) continue;  // the class cannot know a frame's extent
    // Whole copies, with the bytes between the rows, so the comparison after the call also catches
    // a write into the padding.
    const std::vector<uint8_t> lumaBefore = frame.luma.bytes, chromaBefore = frame.chroma.bytes;
    Nv21 other(w, h, w, Pattern::Flat, 0);
    android::TellanLustra::ZSLBuffers_t src{w, h, frame.stride, frame.luma.data(), frame.chroma.data()};
    if (in.ConsumeIntegralInRange<int>(0, 19) == 0) (in.ConsumeBool() ? src.luma : src.chroma) = nullptr;
    // The copy is made after a plane may have been set to null, so an in-place call has the same
    // hole on both sides.
    const bool sameFrame = in.ConsumeBool();
    android::TellanLustra::ZSLBuffers_t dst =
        sameFrame ? src
                  : android::TellanLustra::ZSLBuffers_t{w, h, w, other.luma.data(), other.chroma.data()};
    // The two branches reach the two overloads of setFaceData: this one describes a face by its
    // corners, the other by a corner and a size.
    if (in.ConsumeBool()) {
      android::TellanLustra::faceData_t faces{};
      // The count is chosen apart from the entries filled below, so it may be negative or claim
      // more faces than the arrays hold.
      faces.faceCount = in.ConsumeIntegralInRange<int>(0, 9) == 0 ? edgy(in, {-1, 33, INT32_MAX, INT32_MIN})
                                                                  : in.ConsumeIntegralInRange<int>(0, 5);
      // Once the input is used up the provider returns the lowest value of each range, so further
      // faces would all be alike; the rest stay zero.
      for (int i = 0; i < android::TellanLustra::kMaxFaces && in.remaining_bytes() > 0; ++i) {
        if (in.ConsumeIntegralInRange<int>(0, 7) == 0) {
          faces.rect[i] = {in.ConsumeIntegral<int32_t>(), in.ConsumeIntegral<int32_t>(),
                           in.ConsumeIntegral<int32_t>(), in.ConsumeIntegral<int32_t>()};
        } else {
          const int32_t x = in.ConsumeIntegralInRange<int32_t>(-w, 2 * w),
                        y = in.ConsumeIntegralInRange<int32_t>(-h, 2 * h);
          // The far corner may lie up to 4 pixels before the near one, which gives empty and
          // inverted rectangles.
          faces.rect[i] = {x, y, x + in.ConsumeIntegralInRange<int32_t>(-4, w),
                           y + in.ConsumeIntegralInRange<int32_t>(-4, h)};
        }
        faces.faceAngle[i] = in.ConsumeIntegralInRange<int32_t>(-1, 14);
        faces.age[i] = edgy(in, {-100, -1, 0, 9, 35, 69, 70, 1000, INT32_MAX, INT32_MIN});
        faces.gender[i] = in.ConsumeIntegralInRange<int32_t>(-1, 2);
        faces.smileDegree[i] = in.ConsumeIntegral<int32_t>();
      }
      // Zero, negative, huge and non-finite scales are included because a face coordinate
      // multiplied by them may have no int32_t value.
      const double sx = pick<double>(in, {1.0, 0.5, 2.0, 0.0, -1.0, 1e12, NAN, INFINITY});
      const double sy = pick<double>(in, {1.0, 3.0, -2.0, 1e-9, NAN});
      l.setFaceData(&faces, in.ConsumeBool(), sx, sy);
    } else {
      VQ_cam_face_detection_data_t faces{};
      faces.faceCount = in.ConsumeIntegral<uint8_t>() % 8;
      for (auto& f : faces.faces) {
        if (in.ConsumeIntegralInRange<int>(0, 5) == 0) {
          // A start of INT32_MAX - 1 with a width of INT32_MAX has its end outside int32_t, which
          // the class must allow for when it adds the two.
          f.x = edgy(in, {INT32_MAX, INT32_MAX - 1, INT32_MIN, 0});
          f.y = edgy(in, {INT32_MAX, INT32_MAX - 1, INT32_MIN, 0});
          f.width = edgy(in, {INT32_MAX, 1, 0, -1});
          f.height = edgy(in, {INT32_MAX, 1, 0, -1});
        } else {
          f.x = in.ConsumeIntegralInRange<int32_t>(-w, 2 * w);
          f.y = in.ConsumeIntegralInRange<int32_t>(-h, 2 * h);
          f.width = in.ConsumeIntegralInRange<int32_t>(-4, 2 * w);
          f.height = in.ConsumeIntegralInRange<int32_t>(-4, 2 * h);
        }
        f.attributes[0] = in.ConsumeIntegral<uint8_t>();
        f.attributes[6] = in.ConsumeIntegral<uint8_t>();
      }
      l.setFaceData(&faces, in.ConsumeBool(), pick<double>(in, {1.0, 1.5, 1e10, -3.0}),
                    pick<double>(in, {1.0, 0.5}));
    }
    if (in.ConsumeBool()) {
      // Only five entries are filled below, so counts of 6 and 1000 claim more people than there
      // is data for.
      VQ_age_gender_t ag{edgy(in, {-1, 0, 3, 5, 6, 1000}), {}, {}};
      for (int i = 0; i < 5; ++i) {
        ag.age[i] = edgy(in, {-5, 0, 9, 10, 59, 60, 200, INT32_MAX, INT32_MIN});
        ag.gender[i] = in.ConsumeIntegralInRange<int32_t>(-1, 2);
      }
      l.setAgeGender(&ag);
    }
    const VQ_beauty_params_t mode{in.ConsumeIntegralInRange<int32_t>(-1, 3),
                                  edgy(in, {-1, 0, 1, 4, 7, 8, INT32_MIN, INT32_MAX}), 0};
    l.setBeautyModeParam(&mode);
    const int status = l.processImages(src, dst);
    // Status 5 must come first whatever else is wrong with the call, null planes included.
    if (!ready) FUZZ_CHECK(status == 5, "processImages without an interface gave %d", status);
    // The source is only read when the result goes to another frame.
    if (!sameFrame)
      FUZZ_CHECK(frame.luma.bytes == lumaBefore && frame.chroma.bytes == chromaBefore,
                 "the source frame changed");
    android::Vector<VqStatsData::VqGenericDataPair_t> records;
    l.genExifPairs(records);
    l.genFaceExifPairs(records);
    l.genEffectExifPairs(records);
  }
}

// ---- ZanFlashEyes ---------------------------------------------------------------------------------

void flashEyes(FuzzedDataProvider& in) {
  flashEyeInputParams_t p{};
  p.flashEyeEnable = 1;
  p.replace = 1;
  p.maxNumFaces = 5;
  p.blueBrightDetectEnable = in.ConsumeBool();
  p.redEyeCorrectEnable = in.ConsumeIntegralInRange<int>(0, 3) != 0;
  p.whiteEyeCorrectiEnable = in.ConsumeBool();
  p.blueBrightCorrectionEnable = in.ConsumeBool();
  p.roiRatio = pick<float>(in, {0.56f, 1.0f, 0.1f, 0.0f, -1.0f, 1e9f, NAN, INFINITY});
  p.maxRoiSide = edgy(in, {128, 64, 40, 1, 0, -1, 4096});
  // Chosen apart from maxRoiSide, so the smallest side may exceed the largest, for example 200
  // against 1. The two detection thresholds below can cross in the same way.
  p.minRoiSide = edgy(in, {40, 8, 0, -1, 128, 200});
  p.maxDetectThreshold = edgy(in, {110, 255, 0, -1, 300});
  p.minDetectThreshold = edgy(in, {76, 0, 255, -1});
  p.maxLumaIntensity = edgy(in, {60, 0, 255, -5});
  p.minLumaDeltaIntensity = 20;
  p.maxAngleError = edgy(in, {10, 0, 90, 180, -1});
  p.minCRDetectRED = 144;
  p.minDeltaYCRRED = 29;
  p.minDeltaCBCRRED = 38;
  p.minCRDetectionRED2 = 145;
  p.minDeltaYCRRED2 = 32;
  p.minDeltaCBCRRED2 = 24;
  p.minCBDetectBLUE = 146;
  p.minDeltaCBCRBLUE = 30;
  p.maxLumaHistIntensity = edgy(in, {51, 0, 255});

  const int32_t w = 2 * in.ConsumeIntegralInRange<int32_t>(1, 120),
                h = 2 * in.ConsumeIntegralInRange<int32_t>(1, 90);
  // At most 256 bytes by 180 rows, so the planes are allocated in each run and `real` needs no
  // test. The padding is even, which keeps the V and U pairs aligned.
  Nv21 frame(w, h,
             in.ConsumeIntegralInRange<int>(0, 4) == 0 ? w + 2 * in.ConsumeIntegralInRange<int>(1, 8) : w,
             anyPattern(in), in.ConsumeIntegral<uint32_t>());
  // Red discs at a few places, so that some eyes have pupils to find.
  for (int spot = in.ConsumeIntegralInRange<int>(0, 4); spot > 0; --spot) {
    const int32_t cx = in.ConsumeIntegralInRange<int32_t>(0, w - 1),
                  cy = in.ConsumeIntegralInRange<int32_t>(0, h - 1);
    const int32_t r = in.ConsumeIntegralInRange<int32_t>(1, 8);
    // The loops are clipped to the frame, since a disc's centre may lie on its edge.
    for (int32_t y = std::max(0, cy - r); y <= std::min(h - 1, cy + r); ++y)
      for (int32_t x = std::max(0, cx - r); x <= std::min(w - 1, cx + r); ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) {
          // The centre pixel is bright, like a glint in a dark pupil.
          frame.luma.bytes[static_cast<size_t>(y) * frame.stride + x] = (x == cx && y == cy) ? 250 : 90;
          // Two rows and two columns share one pair of chroma bytes, and clearing the lowest bit
          // of x finds its first byte: the pixel at x = 5, y = 7 uses bytes 4 and 5 of chroma row
          // 3.
          uint8_t* vu = &frame.chroma.bytes[static_cast<size_t>(y / 2) * frame.stride + (x & ~1)];
          // V of 200 is above minCRDetectRED (144), and its distance of 90 from U is above
          // minDeltaCBCRRED (38), so the discs pass these two numbers.
          vu[0] = 200;
          vu[1] = 110;
        }
  }
  android::ZanFlashEyes::ZSLBuffers_t zsl{w, h, frame.stride, frame.luma.data(), frame.chroma.data()};
  if (in.ConsumeIntegralInRange<int>(0, 19) == 0) (in.ConsumeBool() ? zsl.luma : zsl.chroma) = nullptr;

  std::vector<Vq_faceEyes_t> faces(in.ConsumeIntegralInRange<size_t>(0, 4));
  for (auto& f : faces) {
    if (in.ConsumeIntegralInRange<int>(0, 5) == 0) {
      // Arbitrary values, so that sums such as left + width can leave int32_t.
      f = {in.ConsumeIntegral<int32_t>(), in.ConsumeIntegral<int32_t>(), in.ConsumeIntegral<int32_t>(),
           in.ConsumeIntegral<int32_t>(), in.ConsumeIntegral<int32_t>(), in.ConsumeIntegral<int32_t>(),
           in.ConsumeIntegral<int32_t>(), in.ConsumeIntegral<int32_t>()};
    } else {
      f.left = in.ConsumeIntegralInRange<int32_t>(-8, w);
      f.top = in.ConsumeIntegralInRange<int32_t>(-8, h);
      f.width = in.ConsumeIntegralInRange<int32_t>(-2, w);
      f.height = in.ConsumeIntegralInRange<int32_t>(-2, h);
      // Eye points are chosen independently of the face, so they may lie outside it and up to 8
      // pixels outside the frame.
      f.eye1X = in.ConsumeIntegralInRange<int32_t>(-8, w + 8);
      f.eye1Y = in.ConsumeIntegralInRange<int32_t>(-8, h + 8);
      f.eye2X = in.ConsumeIntegralInRange<int32_t>(-8, w + 8);
      f.eye2Y = in.ConsumeIntegralInRange<int32_t>(-8, h + 8);
    }
  }
  Vq_frameFaces_t list{};
  list.count = static_cast<int32_t>(faces.size());
  list.orientation = pick(in, {0, 90, 180, 270, -90, 45});
  list.faces = faces.empty() ? nullptr : faces.data();
  // Copied after the discs are drawn and before the class sees the frame; in another order the
  // comparison below would blame the class for the drawing or miss its writes.
  const std::vector<uint8_t> lumaBefore = frame.luma.bytes, chromaBefore = frame.chroma.bytes;
  // The class is given the addresses of the list and the frame description, so both are declared
  // earlier and outlive it.
  android::ZanFlashEyes z(p, &list, &zsl);
  const int region = z.roiSelectAndConvertTo444();
  FUZZ_CHECK(region == 0 || region == 1, "roiSelectAndConvertTo444 gave %d", region);
  const int processed = z.process();
  FUZZ_CHECK(processed >= 0 && processed <= 2, "process gave %d", processed);
  // Called before the comparison, so a result of 2 from process() obliges this step as well to
  // leave the frame alone.
  z.convertColorsToSPu8();
  // 2: no face was repainted. (A 1 may come after faces that were.)
  if (processed == 2)
    FUZZ_CHECK(frame.luma.bytes == lumaBefore && frame.chroma.bytes == chromaBefore,
               "no face was repainted, yet the frame changed");
  android::Vector<VqStatsData::VqGenericDataPair_t> records;
  z.genExifPairs(records);
}

// ---- FaceDetectOffline2 ---------------------------------------------------------------------------

void faceDetect(FuzzedDataProvider& in) {
  android::FaceDetectOffline2 fd;
  FUZZ_CHECK(fd.init() == 0, "init is always 0");
  std::vector<Plane> planes;
  // No more than four planes are added, so the vector does not reallocate while `frames` holds
  // pointers to their bytes.
  planes.reserve(5);
  android::Vector<android::FaceDetectOffline2::iBuffers_t> frames;
  const uint32_t seed = in.ConsumeIntegral<uint32_t>();
  // k runs downwards, so ids and seeds fall from the number of frames to 1, while planes and
  // frames keep the same order.
  for (int k = in.ConsumeIntegralInRange<int>(0, 4); k > 0; --k) {
    const int32_t w = in.ConsumeIntegralInRange<int>(0, 9) == 0 ? edgy(in, {-1, 0})
                                                                : in.ConsumeIntegralInRange<int32_t>(1, 120);
    const int32_t h = in.ConsumeIntegralInRange<int>(0, 9) == 0 ? edgy(in, {-1, 0})
                                                                : in.ConsumeIntegralInRange<int32_t>(1, 90);
    // Up to 10800 pixels get a plane of their own size; other descriptions are passed on with a
    // plane of one byte, and have to be refused without reading it.
    const bool fair = w > 0 && h > 0 && int64_t{w} * h <= 120 * 90;
    planes.emplace_back(fair ? w : 1, fair ? w : 1, fair ? h : 1, anyPattern(in),
                        seed + static_cast<uint32_t>(k), 0, 0);
    frames.add({static_cast<uint32_t>(k),
                in.ConsumeIntegralInRange<int>(0, 19) == 0 ? nullptr : planes.back().data(), 0, w, h, 0});
  }
  android::Vector<android::FaceDetectOffline2::oFaceInfo_t> out;
  // An entry that is already in the list shows whether the class appends to it or replaces it.
  const size_t kept = in.ConsumeBool() ? 1 : 0;
  for (size_t i = 0; i < kept; ++i) out.add(android::FaceDetectOffline2::oFaceInfo_t{});
  android::FaceDetectOffline2::iParams_t params{in.ConsumeIntegral<uint32_t>(),
                                                edgy(in, {0, -1, 1, 640, 4000, INT32_MAX}),
                                                edgy(in, {0, -1, 1, 480, 3000, INT32_MAX})};
  // Copies of the planes, not of the descriptions: even a frame that was passed with a null
  // pointer has a plane to compare.
  std::vector<std::vector<uint8_t>> before;
  for (const Plane& p : planes) before.push_back(p.bytes);
  const int status = fd.processImages(frames, out, params);
  FUZZ_CHECK(status == 0 || status == 1, "processImages gave %d", status);
  FUZZ_CHECK(out.size() <= kept + frames.size(), "%zu entries for %zu frames", out.size(), frames.size());
  // With one entry kept and four frames, a success must leave exactly five entries; a failure may
  // leave fewer, but the check above still forbids more.
  if (status == 0) FUZZ_CHECK(out.size() == kept + frames.size(), "a success left frames without an entry");
  for (size_t k = 0; k < planes.size(); ++k) FUZZ_CHECK(planes[k].bytes == before[k], "a frame changed");
}

// ---- TellanAgeGenderPreview -----------------------------------------------------------------------

void agePreview(FuzzedDataProvider& in) {
  android::TellanAgeGenderPreview preview;
  const uint32_t seed = in.ConsumeIntegral<uint32_t>();
  // One object lives through all rounds, so its state carries over from one to the next; the loop
  // also ends when the input runs out.
  for (int round = in.ConsumeIntegralInRange<int>(1, 6); round > 0 && in.remaining_bytes() > 0; --round) {
    // Four of the six choices call neither, so detectAGender also meets an object that was not yet
    // initialized or was shut down in an earlier round.
    switch (in.ConsumeIntegralInRange<int>(0, 5)) {
      case 0:
        FUZZ_CHECK(preview.uninit() == 0, "uninit is always 0");
        break;
      case 1: {
        const int32_t code = preview.init();
        FUZZ_CHECK(code == 0 || code == 2 || code == 4, "init gave %d", code);
        break;
      }
      default:
        break;
    }
    const int32_t w = in.ConsumeIntegralInRange<int32_t>(1, 160),
                  h = in.ConsumeIntegralInRange<int32_t>(1, 120);
    const uint32_t format = pick<uint32_t>(in, {0x802, 0x801, 0x601, 0x605, 0x201, 0x501, 0, 0x803});
    const bool packed = format == 0x201 || format == 0x501;
    // Bytes per row as this target lays them out: for w = 5, format 0x201 takes 15, format 0x501
    // takes 12 because a pair of pixels shares 4 bytes and the odd one is rounded up, and the
    // others take 5.
    const int32_t rowBytes = format == 0x201 ? 3 * w : format == 0x501 ? 4 * ((w + 1) / 2) : w;
    Plane y(rowBytes, rowBytes, h, anyPattern(in), seed, 0, 0, true);
    // For w = 5 the formats 0x601 and 0x605 get chroma rows of 3 bytes, one per pair of pixels,
    // and the others get 6, two per pair.
    const int32_t cw = format == 0x601 || format == 0x605 ? (w + 1) / 2 : 2 * ((w + 1) / 2);
    Plane u(cw, cw, (h + 1) / 2, Pattern::Flat, 0, 0, 0, true),
        v(cw, cw, (h + 1) / 2, Pattern::Flat, 0, 0, 0, true);
    TQVL_OFFSCREEN f{
        format, w, h, {y.data(), packed ? nullptr : u.data(), v.data(), nullptr}, {rowBytes, cw, cw, 0}};
    std::vector<TQAE_RECT> rects(in.ConsumeIntegralInRange<size_t>(0, 3));
    std::vector<int32_t> codes(rects.size());
    for (size_t i = 0; i < rects.size(); ++i) {
      const int32_t side = in.ConsumeIntegralInRange<int32_t>(1, std::max(1, std::min(w, h)));
      const int32_t x = in.ConsumeIntegralInRange<int32_t>(-4, w),
                    yy = in.ConsumeIntegralInRange<int32_t>(-4, h);
      // The right and bottom edges belong to the square, hence the -1: a side of 10 at x = -4
      // covers -4 to 5. Squares may reach beyond the frame on all four sides.
      rects[i] = {x, yy, x + side - 1, yy + side - 1};
      codes[i] = in.ConsumeIntegralInRange<int32_t>(0, 13);
    }
    // Without faces both pointers are null and the count is 0.
    TQAE_FACEINPUT faces{rects.empty() ? nullptr : rects.data(), codes.empty() ? nullptr : codes.data(),
                         static_cast<int32_t>(rects.size())};
    TQAE_AGEGENDERRESULT result{};
    const int32_t code = preview.detectAGender(&f, &faces, &result);
    FUZZ_CHECK(code == 0 || code == 2 || code == 4, "detectAGender gave %d", code);
    if (code == 0) {
      // Checked before the loop, which trusts result.count as its bound.
      FUZZ_CHECK(result.count == faces.count, "%d results for %d faces", result.count, faces.count);
      for (int32_t i = 0; i < result.count; ++i)
        FUZZ_CHECK(result.age[i] >= 0 && result.gender[i] >= -1 && result.gender[i] <= 1,
                   "face %d: age %d gender %d", i, result.age[i], result.gender[i]);
    }
  }
}

}  // namespace
}  // namespace praxon::fuzz

// Takes the first byte as the choice of class and gives the rest to that class's function, which
// builds its objects and drops them before returning, so no class object carries over to the next
// input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace praxon::fuzz;
  if (size < 1) return 0;
  // The choice stays outside the provider, so a change to how a function consumes its input leaves
  // the class the same.
  FuzzedDataProvider in(data + 1, size - 1);
  // A first byte of 4 or 10 selects faceDetect, and a remainder of 5 falls to the default. A
  // seventh class would change the divisor, and with it the class that many saved inputs reach.
  switch (data[0] % 6) {
    case 0:
      trivane(in);
      break;
    case 1:
      spatialNr(in);
      break;
    case 2:
      lustra(in);
      break;
    case 3:
      flashEyes(in);
      break;
    case 4:
      faceDetect(in);
      break;
    default:
      agePreview(in);
      break;
  }
  return 0;
}
