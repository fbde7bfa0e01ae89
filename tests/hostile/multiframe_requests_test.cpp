// Hostile requests to the multi-frame engine, through its programming interface and its host class:
// broken and huge sizes, short and long pitches, missing planes, counts and levels out of range,
// calls out of order, flat, saturated and noise frames. Every call ends in a documented code, the
// arena ends clean, no byte outside an output's pixels changes, and a flat burst gives a flat picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "hostile/hostile.h"
#include "praxon/QuorviTrivane.h"
#include "praxon/quorvi_image_stabilizer4.h"

namespace praxon::test {
namespace {

constexpr int32_t kW = 480, kH = 320;  // the smallest frames the tracker takes

bool documented(uint32_t code) {
  static const std::set<uint32_t> codes = {0u,          0x80000000u, 0x80000001u, 0x80000002u,
                                           0x80000004u, 0x80000010u, 0xC0000000u};
  return codes.count(code) != 0;
}

quorvi_ImageDataEx describe(GuardedFrame& f) {
  return {f.width, f.height, {f.luma->data(), f.chroma->data(), nullptr}, {f.pitch, f.pitch, 0}};
}

// A frame of the usual size, or with one hostile change.
std::unique_ptr<GuardedFrame> hostileFrame(Picks& p, int hostilePercent) {
  if (!p.chance(hostilePercent)) return std::make_unique<GuardedFrame>(kW, kH, kW + p.oneOf({0, 0, 16, 33}));
  const int32_t w = hostileSize(p, kW), h = hostileSize(p, kH);
  return std::make_unique<GuardedFrame>(w, h, hostilePitch(p, w));
}

// One setter with a value inside, at the edge of or far outside its range.
uint32_t anySetter(quorvi_ImageStabilizer4* cell, Picks& p, bool& toneTouched) {
  const int32_t v = p.oneOf({-1, 0, 1, 3, 7, 8, 100, 1024, 4096, 4097, 10000, 10001, INT32_MIN, INT32_MAX});
  const double d = p.oneOf({-1.0, 0.0, 0.5, 3.0, 7.0, 1e9, -1e300});
  switch (p.between(0, 14)) {
    case 0:
      return quorvi_ImageStabilizer4_setNumberOfMergeImages(cell, v);
    case 1:
      return quorvi_ImageStabilizer4_setAutoScaling(cell, v);
    case 2:
      return quorvi_ImageStabilizer4_setAutoSorting(cell, v);
    case 3:
      return quorvi_ImageStabilizer4_setObjBlurCorrectionLevel(cell, v);
    case 4:
      return quorvi_ImageStabilizer4_setLumaNoiseReductionLevel(cell, v);
    case 5:
      return quorvi_ImageStabilizer4_setChromaNoiseReductionLevel(cell, v);
    case 6:
      toneTouched = true;
      return quorvi_ImageStabilizer4_setSaturationLevel(cell, v);
    case 7:
      toneTouched = true;
      return quorvi_ImageStabilizer4_setGain(cell, v);
    case 8:
      toneTouched = true;
      return quorvi_ImageStabilizer4_setGamma(cell, v);
    case 9:
      return quorvi_ImageStabilizer4_setSharpnessEnhanceLevel(cell, v);
    case 10:
      return quorvi_ImageStabilizer4_setLumaNoiseReductionLevel_internal(cell, d);
    case 11:
      return quorvi_ImageStabilizer4_setChromaNoiseReductionTimes_internal(cell, v);
    case 12:
      return quorvi_ImageStabilizer4_setRemoveSpikeNoiseLevel_internal(cell, v);
    case 13:
      return quorvi_ImageStabilizer4_setSharpnessEnhanceSigma_internal(cell, d, d / 2);
    default:
      return quorvi_ImageStabilizer4_setImageFormat(
          cell, p.oneOf<const char*>({"YVU420_SEMIPLANAR", "YUV420_SEMIPLANAR", "YUV420_PLANAR", "BAYER_RGGB",
                                      "", "YVU420_SEMIPLANARX", nullptr}));
  }
}

// Every luma and chroma byte of the picture within `tolerance` of `level`.
bool flatAt(GuardedFrame& f, int level, int tolerance) {
  for (GuardedPlane* plane : {f.luma.get(), f.chroma.get()}) {
    const std::vector<uint8_t> px = plane->pixels();
    for (const uint8_t v : px)
      if (std::abs(v - level) > tolerance) return false;
  }
  return true;
}

TEST(HostileMultiFrame, InterfaceRequestsEndInACodeAndStayInsideTheirFrames) {
  Picks p(testSeed());
  const int rounds = testRounds(10);
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round << " seed " << testSeed());
    const int32_t frames = p.between(1, 4);
    std::vector<uint8_t> buffer(quorvi_ImageStabilizer4_getBufferSize(kW, kH, frames, "YVU420_SEMIPLANAR"));
    ASSERT_FALSE(buffer.empty());
    quorvi_ImageStabilizer4 cell = nullptr;
    ASSERT_EQ(quorvi_ImageStabilizer4_initialize(&cell, buffer.data(), static_cast<int32_t>(buffer.size())),
              0u);

    // Calls out of order before the request.
    GuardedFrame early(kW, kH, kW);
    quorvi_ImageDataEx earlyFrame = describe(early);
    double ratio = 0;
    for (uint32_t code :
         {quorvi_ImageStabilizer4_addImageEx(&cell, &earlyFrame), quorvi_ImageStabilizer4_getResult(&cell),
          quorvi_ImageStabilizer4_reset(&cell), quorvi_ImageStabilizer4_getAutoScalingRatio(&cell, &ratio)})
      EXPECT_NE(code, 0u);

    bool toneTouched = false;
    for (int s = p.between(0, 4); s > 0; --s) EXPECT_TRUE(documented(anySetter(&cell, p, toneTouched)));

    std::unique_ptr<GuardedFrame> out = hostileFrame(p, 25);
    out->fill(Fill::Noise, p);
    quorvi_ImageDataEx outDesc = describe(*out);
    if (p.chance(5)) outDesc.dat[p.between(0, 1)] = nullptr;
    // A chroma pitch of its own that no plane of the output has: each is refused.
    if (p.chance(5)) {
      outDesc.pitch[1] = p.oneOf({near(outDesc.width, -2), 0, -1, INT32_MAX});
    }
    const int32_t count = p.chance(15) ? p.oneOf({-1, 0, 11, INT32_MAX}) : frames;
    const int32_t threads = p.oneOf({-3, 0, 1, 2, 4, 40});
    const uint32_t started =
        p.chance(20) && outDesc.pitch[0] == outDesc.width && outDesc.pitch[1] == outDesc.width
            ? quorvi_ImageStabilizer4_start(&cell, reinterpret_cast<quorvi_ImageData*>(&outDesc), count,
                                            threads, p.chance(20) ? p.word() : 0u)
            : quorvi_ImageStabilizer4_startEx(&cell, &outDesc, count, threads, p.chance(20) ? p.word() : 0u);
    EXPECT_TRUE(documented(started)) << std::hex << started;
    // After a start that took the request, a second start and the setters are out of order.
    if (p.chance(10) && started == 0) {
      EXPECT_EQ(quorvi_ImageStabilizer4_startEx(&cell, &outDesc, count, threads, 0), 0x80000002u);
    }
    if (p.chance(10) && started == 0) {
      EXPECT_NE(anySetter(&cell, p, toneTouched), 0u);
    }

    const Fill fill = p.chance(40) ? Fill::Flat : anyFill(p);
    bool allFlat = fill == Fill::Flat;
    std::vector<std::unique_ptr<GuardedFrame>> inputs;
    const int adds = p.between(0, frames + 1);
    for (int k = 0; k < adds; ++k) {
      inputs.push_back(hostileFrame(p, 10));
      GuardedFrame& in = *inputs.back();
      const Fill f = p.chance(85) ? fill : anyFill(p);
      allFlat &= f == Fill::Flat;
      in.fill(f, p);
      quorvi_ImageDataEx d = describe(in);
      if (p.chance(4)) d.dat[p.between(0, 1)] = nullptr;
      const uint32_t code = quorvi_ImageStabilizer4_addImageEx(&cell, &d);
      EXPECT_TRUE(documented(code)) << std::hex << code;
    }
    const uint32_t result = quorvi_ImageStabilizer4_getResult(&cell);
    EXPECT_TRUE(documented(result)) << std::hex << result;
    EXPECT_TRUE(documented(quorvi_ImageStabilizer4_getAutoScalingRatio(&cell, &ratio)));
    if (started == 0 && result == 0 && allFlat && !toneTouched) {
      EXPECT_TRUE(flatAt(*out, 128, 2)) << "a flat burst gave another picture";
    }
    if (started == 0 && p.chance(30)) {
      EXPECT_EQ(quorvi_ImageStabilizer4_reset(&cell), 0u);
      EXPECT_TRUE(documented(quorvi_ImageStabilizer4_getResult(&cell)));
    }
    EXPECT_EQ(quorvi_ImageStabilizer4_finalize(&cell), 0u);
    EXPECT_EQ(cell, nullptr);
    EXPECT_TRUE(out->intact());
    for (const auto& in : inputs) EXPECT_TRUE(in->intact());
  }
}

// Every call with no cell, with a cell that holds no instance, and with no place for its answer, on a
// live instance: a bad argument each time, and nothing written.
TEST(HostileMultiFrame, EveryCallRefusesMissingCellsAndPointers) {
  std::vector<uint8_t> buffer(quorvi_ImageStabilizer4_getBufferSize(kW, kH, 3, "YVU420_SEMIPLANAR"));
  quorvi_ImageStabilizer4 live = nullptr;
  ASSERT_EQ(quorvi_ImageStabilizer4_initialize(&live, buffer.data(), static_cast<int32_t>(buffer.size())),
            0u);
  quorvi_ImageStabilizer4 empty = nullptr;
  using Call = std::function<uint32_t(quorvi_ImageStabilizer4*)>;
  const std::vector<Call> anyCell = {
      [](auto* c) { return quorvi_ImageStabilizer4_finalize(c); },
      [](auto* c) { return quorvi_ImageStabilizer4_startEx(c, nullptr, 3, 1, 0); },
      [](auto* c) { return quorvi_ImageStabilizer4_start(c, nullptr, 3, 1, 0); },
      [](auto* c) { return quorvi_ImageStabilizer4_reset(c); },
      [](auto* c) { return quorvi_ImageStabilizer4_addImage(c, nullptr); },
      [](auto* c) { return quorvi_ImageStabilizer4_addImageEx(c, nullptr); },
      [](auto* c) { return quorvi_ImageStabilizer4_getResult(c); },
      [](auto* c) { return quorvi_ImageStabilizer4_setImageFormat(c, nullptr); },
      [](auto* c) { return quorvi_ImageStabilizer4_setGain(c, 100); },
      [](auto* c) { return quorvi_ImageStabilizer4_setSharpnessEnhanceSigma_internal(c, 1, 1); },
  };
  const std::vector<Call> noAnswer = {
      [](auto* c) { return quorvi_ImageStabilizer4_getImageFormat(c, nullptr, 8); },
      [](auto* c) { return quorvi_ImageStabilizer4_getNumberOfMergeImages(c, nullptr); },
      [](auto* c) { return quorvi_ImageStabilizer4_getAutoScaling(c, nullptr); },
      [](auto* c) { return quorvi_ImageStabilizer4_getAutoSorting(c, nullptr); },
      [](auto* c) { return quorvi_ImageStabilizer4_getObjBlurCorrectionLevel(c, nullptr); },
      [](auto* c) { return quorvi_ImageStabilizer4_getLumaNoiseReductionLevel(c, nullptr); },
      [](auto* c) { return quorvi_ImageStabilizer4_getChromaNoiseReductionLevel(c, nullptr); },
      [](auto* c) { return quorvi_ImageStabilizer4_getSaturationLevel(c, nullptr); },
      [](auto* c) { return quorvi_ImageStabilizer4_getGain(c, nullptr); },
      [](auto* c) { return quorvi_ImageStabilizer4_getGamma(c, nullptr); },
      [](auto* c) { return quorvi_ImageStabilizer4_getSharpnessEnhanceLevel(c, nullptr); },
      [](auto* c) { return quorvi_ImageStabilizer4_getObjBlurCorrectionLevel_internal(c, nullptr); },
      [](auto* c) { return quorvi_ImageStabilizer4_getLumaNoiseReductionLevel_internal(c, nullptr); },
      [](auto* c) { return quorvi_ImageStabilizer4_getChromaNoiseReductionLevel_internal(c, nullptr); },
      [](auto* c) { return quorvi_ImageStabilizer4_getLumaNoiseReductionTimes_internal(c, nullptr); },
      [](auto* c) { return quorvi_ImageStabilizer4_getChromaNoiseReductionTimes_internal(c, nullptr); },
      [](auto* c) { return quorvi_ImageStabilizer4_getRemoveSpikeNoiseLevel_internal(c, nullptr); },
      [](auto* c) { return quorvi_ImageStabilizer4_getSharpnessEnhanceSigma_internal(c, nullptr, nullptr); },
      [](auto* c) { return quorvi_ImageStabilizer4_getAutoScalingRatio(c, nullptr); },
  };
  for (size_t i = 0; i < anyCell.size() + noAnswer.size(); ++i) {
    const Call& call = i < anyCell.size() ? anyCell[i] : noAnswer[i - anyCell.size()];
    EXPECT_EQ(call(nullptr), 0x80000001u) << "call " << i;
    EXPECT_EQ(call(&empty), 0x80000001u) << "call " << i;
    EXPECT_EQ(empty, nullptr);
  }
  for (size_t i = 0; i < noAnswer.size(); ++i) {
    const uint32_t code = noAnswer[i](&live);
    EXPECT_TRUE(code == 0x80000001u || code == 0x80000002u) << "call " << i << std::hex << " " << code;
  }
  EXPECT_EQ(quorvi_ImageStabilizer4_finalize(&live), 0u);
}

// The internal pass counts take any value: a chroma count beyond what the work buffer could hold ends
// the burst as out of memory.
TEST(HostileMultiFrame, ChromaPassCountBeyondTheBufferIsOutOfMemory) {
  Picks p(testSeed());
  std::vector<uint8_t> buffer(quorvi_ImageStabilizer4_getBufferSize(kW, kH, 3, "YVU420_SEMIPLANAR"));
  for (const int32_t times : {INT32_MAX, 1 << 24}) {
    quorvi_ImageStabilizer4 cell = nullptr;
    ASSERT_EQ(quorvi_ImageStabilizer4_initialize(&cell, buffer.data(), static_cast<int32_t>(buffer.size())),
              0u);
    ASSERT_EQ(quorvi_ImageStabilizer4_setChromaNoiseReductionTimes_internal(&cell, times), 0u);
    GuardedFrame out(kW, kH, kW);
    quorvi_ImageDataEx outDesc = describe(out);
    ASSERT_EQ(quorvi_ImageStabilizer4_startEx(&cell, &outDesc, 3, 2, 0), 0u);
    std::vector<std::unique_ptr<GuardedFrame>> frames;
    for (int k = 0; k < 3; ++k) {
      frames.push_back(std::make_unique<GuardedFrame>(kW, kH, kW));
      frames.back()->fill(Fill::Ramp, p);
      quorvi_ImageDataEx d = describe(*frames.back());
      ASSERT_EQ(quorvi_ImageStabilizer4_addImageEx(&cell, &d), 0u);
    }
    EXPECT_EQ(quorvi_ImageStabilizer4_getResult(&cell), 0x80000004u) << times;
    EXPECT_EQ(quorvi_ImageStabilizer4_finalize(&cell), 0u);
    EXPECT_TRUE(out.intact());
  }
}

// A start with two faults, a thread count beyond the scheduler's and an output larger than the
// buffer was sized for, is refused for the first before anything changes; with a thread count that the
// scheduler takes, the start and a reset end in the code of the second alone.
TEST(HostileMultiFrame, AStartWithTwoFaultsGivesOneCode) {
  std::vector<uint8_t> buffer(quorvi_ImageStabilizer4_getBufferSize(kW, kH, 2, "YVU420_SEMIPLANAR"));
  quorvi_ImageStabilizer4 cell = nullptr;
  ASSERT_EQ(quorvi_ImageStabilizer4_initialize(&cell, buffer.data(), static_cast<int32_t>(buffer.size())),
            0u);
  // Too large to map: planes of one byte, which neither call reads.
  GuardedFrame out(1 << 14, 1 << 14, 1 << 14);
  quorvi_ImageDataEx outDesc = describe(out);
  EXPECT_EQ(quorvi_ImageStabilizer4_startEx(&cell, &outDesc, 2, 40, 0), 0x80000001u);
  EXPECT_EQ(quorvi_ImageStabilizer4_reset(&cell), 0x80000002u);
  EXPECT_EQ(quorvi_ImageStabilizer4_startEx(&cell, &outDesc, 2, 2, 0), 0x80000004u);
  EXPECT_EQ(quorvi_ImageStabilizer4_reset(&cell), 0x80000004u);
  EXPECT_EQ(quorvi_ImageStabilizer4_finalize(&cell), 0u);
  EXPECT_TRUE(out.intact());
}

struct Host {
  std::vector<unsigned> released;
  int polls = 0;
  int exitAt = -1;
  static bool earlyExit(void* h) {
    Host& host = *static_cast<Host*>(h);
    return host.exitAt >= 0 && host.polls++ >= host.exitAt;
  }
  static void release(void* h, void*, unsigned id) { static_cast<Host*>(h)->released.push_back(id); }
};

TEST(HostileMultiFrame, HostClassRequestsEndInACodeAndReleaseOnlyInputs) {
  Picks p(testSeed() + 1);
  const int rounds = testRounds(10);
  using android::QuorviTrivane;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round << " seed " << testSeed());
    Host host;
    QuorviTrivane t(&host, nullptr, Host::earlyExit, Host::release);
    QuorviTrivane::quorvi_input_t r{};
    r.numImages = p.chance(15) ? p.oneOf({-1, 0, 1, 11}) : p.between(2, 4);
    r.width = p.chance(10) ? hostileSize(p, kW) : kW;
    r.height = p.chance(10) ? hostileSize(p, kH) : kH;
    r.autoScalingEnable = p.byte();
    r.unsharpMaskEnable = p.byte();
    r.blurCorrectLevel = p.between(-2, 9);
    r.lumaNoiseReductionLevel = p.between(-2, 9);
    r.chromaNoiseReductionLevel = p.between(-2, 9);
    r.gain = p.chance(80) ? -1 : p.oneOf({0, 100, 1000, 1001});
    r.saturation = p.chance(80) ? -1 : p.oneOf({0, 1024, 4097});
    r.gamma = p.chance(80) ? -1 : p.oneOf({0, 100, 1001});
    r.unsharpMaskWeight = p.oneOf({-1, 0, 1200, 10001});
    r.numThreads = p.oneOf({-1, 0, 1, 3, 17, 18, 64});
    r.affinityMask = p.chance(20) ? p.word() : 0u;
    testing::internal::CaptureStderr();
    const int init = t.init(r);
    EXPECT_TRUE(documented(static_cast<uint32_t>(init))) << std::hex << init;

    const int n = p.chance(10) ? p.oneOf({0, 11}) : std::max(1, r.numImages);
    std::vector<std::unique_ptr<GuardedFrame>> frames;
    android::Vector<QuorviTrivane::ZSLBuffers_t> inputs;
    const Fill fill = anyFill(p);
    for (int k = 0; k < n && k < 12; ++k) {
      frames.push_back(hostileFrame(p, 10));
      // The class cannot know a frame's extent: one too big to map would be the host's to give.
      if (!frames.back()->fair()) frames.back() = std::make_unique<GuardedFrame>(kW, kH, kW);
      GuardedFrame& f = *frames.back();
      f.fill(fill, p);
      QuorviTrivane::ZSLBuffers_t z{
          static_cast<uint32_t>(k + 1), f.width, f.height, f.pitch, f.luma->data(), f.chroma->data()};
      if (p.chance(4)) (p.chance(50) ? z.y : z.uv) = nullptr;
      inputs.add(z);
    }
    GuardedFrame outFrame(kW, kH, kW + p.oneOf({0, 8}));
    QuorviTrivane::ZSLBuffers_t out{
        100, outFrame.width, outFrame.height, outFrame.pitch, outFrame.luma->data(), outFrame.chroma->data()};
    // A scratch frame of the first input's geometry, for when that input is also the output.
    GuardedFrame scratchFrame(frames.empty() ? kW : frames[0]->width, frames.empty() ? kH : frames[0]->height,
                              frames.empty() ? kW : frames[0]->pitch);
    QuorviTrivane::ZSLBuffers_t scratch{0, 0, 0, 0, nullptr, nullptr};
    bool outIsInput = false;
    if (!inputs.isEmpty() && p.chance(25)) {
      out = inputs[0];  // written in place, through the scratch frame
      outIsInput = true;
      if (p.chance(80))
        scratch = {0,
                   scratchFrame.width,
                   scratchFrame.height,
                   scratchFrame.pitch,
                   scratchFrame.luma->data(),
                   scratchFrame.chroma->data()};
    }
    const int status = t.processImages(inputs, scratch, out);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(documented(static_cast<uint32_t>(status))) << std::hex << status;
    // Each input that is not the output comes back once, after a success only.
    std::vector<unsigned> want;
    if (status == 0)
      for (size_t k = 0; k < inputs.size(); ++k)
        if (!outIsInput || inputs[k].id != out.id) want.push_back(inputs[k].id);
    EXPECT_EQ(host.released, want);
    EXPECT_TRUE(outFrame.intact());
    EXPECT_TRUE(scratchFrame.intact());
    for (const auto& f : frames) EXPECT_TRUE(f->intact());
    // A second processImages without init is refused and releases nothing.
    testing::internal::CaptureStderr();
    const int again = t.processImages(inputs, scratch, out);
    testing::internal::GetCapturedStderr();
    if (!inputs.isEmpty()) {
      EXPECT_NE(again, 0);
    }
    EXPECT_EQ(host.released, want);
  }
}

}  // namespace
}  // namespace praxon::test
