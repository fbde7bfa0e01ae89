// The host-facing class: the request's defaults, the release callback, an output that is also an
// input, early exits, failures that are reported, and the debug records.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "praxon/QuorviTrivane.h"
#include "support/burst.h"

namespace {

using android::QuorviTrivane;
using Frame = QuorviTrivane::ZSLBuffers_t;

// What the host's callbacks saw.
struct Host {
  std::vector<unsigned> released;
  int exitAfterPolls = -1;  // answers true from that poll on; -1 never
  int polls = 0;
  static bool earlyExit(void* h) {
    Host& host = *static_cast<Host*>(h);
    return host.exitAfterPolls >= 0 && host.polls++ >= host.exitAfterPolls;
  }
  static void release(void* h, void*, unsigned id) { static_cast<Host*>(h)->released.push_back(id); }
};

QuorviTrivane::quorvi_input_t request(int32_t n, int32_t w, int32_t h) {
  QuorviTrivane::quorvi_input_t r{};
  r.numImages = n;
  r.width = w;
  r.height = h;
  r.blurCorrectLevel = r.lumaNoiseReductionLevel = r.chromaNoiseReductionLevel = -1;
  r.gain = r.saturation = r.gamma = r.unsharpMaskWeight = -1;
  r.autoScalingEnable = 1;
  r.unsharpMaskEnable = 1;
  r.lux = 77;
  return r;
}

// Three frames of a small burst in buffers of a wider stride, with the host's ids.
struct HostBurst {
  static constexpr int32_t kW = 640, kH = 480, kStride = 656;
  std::vector<std::vector<uint8_t>> buffers;
  android::Vector<Frame> frames;
  explicit HostBurst(std::vector<unsigned> ids) {
    praxon::test::BurstPlan plan;
    plan.width = kW;
    plan.height = kH;
    plan.frames = static_cast<int32_t>(ids.size());
    plan.maxShift = 4;
    plan.shiftStep = 4;
    const praxon::test::Burst b = praxon::test::makeBurst(plan);
    for (size_t i = 0; i < ids.size(); ++i) buffers.push_back(padded(b.noisy[i].data()));
    for (size_t i = 0; i < ids.size(); ++i) frames.add(frameOf(ids[i], buffers[i]));
  }
  static std::vector<uint8_t> padded(const uint8_t* packed) {
    std::vector<uint8_t> out(static_cast<size_t>(kStride) * kH * 3 / 2, 0xEE);
    for (int32_t r = 0; r < kH * 3 / 2; ++r)
      std::memcpy(&out[static_cast<size_t>(r) * kStride], packed + r * kW, kW);
    return out;
  }
  static Frame frameOf(unsigned id, std::vector<uint8_t>& bytes) {
    return {id, kW, kH, kStride, bytes.data(), bytes.data() + static_cast<size_t>(kStride) * kH};
  }
};

TEST(Trivane, RequestDefaults) {
  QuorviTrivane t(nullptr, nullptr, nullptr, nullptr);
  QuorviTrivane::quorvi_input_t r = request(3, 640, 480);
  t.setParameters(&r);
  QuorviTrivane::quorvi_input_t p{};
  t.getParameters(&p);
  EXPECT_EQ(p.blurCorrectLevel, 3);
  EXPECT_EQ(p.lumaNoiseReductionLevel, 2);
  EXPECT_EQ(p.chromaNoiseReductionLevel, 2);
  EXPECT_EQ(p.gain, 100);
  EXPECT_EQ(p.saturation, 1024);
  EXPECT_EQ(p.gamma, 100);
  EXPECT_EQ(p.unsharpMaskWeight, 1200);
  EXPECT_EQ(p.numThreads, 4);
  r.unsharpMaskEnable = 0;
  r.unsharpMaskWeight = 900;
  t.setParameters(&r);
  t.getParameters(&p);
  EXPECT_EQ(p.unsharpMaskWeight, 0);
  EXPECT_EQ(t.getMinNumSamples(), 3);
  EXPECT_FALSE(t.preserveInputBuffer());
  EXPECT_STREQ(t.getVersion(), "Quorvi Trivane Ver.4.0.0 KR-07 2015/09/17");
}

TEST(Trivane, RecordsBeforeAnyRequest) {
  QuorviTrivane t(nullptr, nullptr, nullptr, nullptr);
  android::Vector<VqStatsData::VqGenericDataPair_t> records;
  records.add({"earlier", "%d", VqStatsData::kVqInt, {0}});
  t.genExifPairs(records);
  ASSERT_EQ(records.size(), 17u);
  const char* keys[16] = {"vendorCode",
                          "version",
                          "lux",
                          "autoScalingEnable",
                          "blurCorrectLevel",
                          "lumaNoiseReductionLevel",
                          "chromaNoiseReductionLevel",
                          "unsharpMaskWeight",
                          "saturation",
                          "gain",
                          "gamma",
                          "blockSize",
                          "outMotionCodeBF",
                          "outAutoScalingRatio",
                          "numThreads",
                          "affinityMask"};
  for (int i = 0; i < 16; ++i) {
    const auto& r = records[i + 1];
    EXPECT_STREQ(r.key, keys[i]);
    if (i == 1) {
      EXPECT_EQ(r.type, VqStatsData::kVqText);
      EXPECT_STREQ(r.value.s, "Quorvi Trivane Ver.4.0.0 KR-07 2015/09/17");
    } else {
      EXPECT_EQ(r.value.i, 0) << r.key;
    }
  }
  EXPECT_EQ(records[13].type, VqStatsData::kVqHex);
  EXPECT_STREQ(records[14].format, "%.3f");
  EXPECT_EQ(records[14].type, VqStatsData::kVqFloat);
}

TEST(Trivane, NothingToDo) {
  Host host;
  QuorviTrivane t(&host, nullptr, Host::earlyExit, Host::release);
  android::Vector<Frame> none;
  Frame out{}, scratch{};
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(t.processImages(none, scratch, out), static_cast<int>(0xC0000000u));
  HostBurst burst({1, 2, 3});
  EXPECT_EQ(t.processImages(burst.frames, scratch, out), static_cast<int>(0xC0000000u));
  // An early exit before the buffer is allocated leaves no cell either.
  host.exitAfterPolls = 0;
  QuorviTrivane::quorvi_input_t r = request(3, HostBurst::kW, HostBurst::kH);
  EXPECT_EQ(t.init(r), static_cast<int>(0xC0000000u));
  EXPECT_EQ(t.processImages(burst.frames, scratch, out), static_cast<int>(0xC0000000u));
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("E/QuorviTrivane: processImages: No input frames"), std::string::npos) << log;
  EXPECT_NE(log.find("E/QuorviTrivane: processImages: Instance NULL"), std::string::npos) << log;
  EXPECT_TRUE(host.released.empty());
}

TEST(Trivane, OutputAmongTheInputs) {
  Host host;
  QuorviTrivane t(&host, nullptr, Host::earlyExit, Host::release);
  HostBurst burst({7, 8, 9});
  QuorviTrivane::quorvi_input_t r = request(3, HostBurst::kW, HostBurst::kH);
  r.autoScalingEnable = 0;
  ASSERT_EQ(t.init(r), 0);
  std::vector<uint8_t> scratchBytes(static_cast<size_t>(HostBurst::kW) * HostBurst::kH * 3 / 2);
  Frame scratch{0,
                HostBurst::kW,
                HostBurst::kH,
                HostBurst::kW,
                scratchBytes.data(),
                scratchBytes.data() + HostBurst::kW * HostBurst::kH};
  Frame out = burst.frames[1];
  const std::vector<uint8_t> frame8 = burst.buffers[1];
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(t.processImages(burst.frames, scratch, out), 0);  // auto scaling off has no ratio: no failure
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("processImages: Error getting scaling ratio"), std::string::npos) << log;
  EXPECT_EQ(host.released, (std::vector<unsigned>{7, 9}));
  // The result, made in the scratch buffer, is frame 8's now, row by row at each stride; the padding
  // of frame 8's rows is untouched.
  const uint8_t* o = burst.buffers[1].data();
  for (int32_t row = 0; row < HostBurst::kH * 3 / 2; ++row) {
    ASSERT_EQ(
        std::memcmp(o + row * HostBurst::kStride, scratchBytes.data() + row * HostBurst::kW, HostBurst::kW),
        0)
        << row;
    ASSERT_EQ(o[row * HostBurst::kStride + HostBurst::kW], 0xEE) << row;
  }
  EXPECT_NE(burst.buffers[1], frame8);
  // The engine is finalized: another request needs init.
  EXPECT_EQ(t.processImages(burst.frames, scratch, out), static_cast<int>(0x80000001u));
}

TEST(Trivane, ResultRecordsAndRatio) {
  Host host;
  QuorviTrivane t(&host, nullptr, Host::earlyExit, Host::release);
  HostBurst burst({0, 2, 3});
  QuorviTrivane::quorvi_input_t r = request(3, HostBurst::kW, HostBurst::kH);
  r.numThreads = 2;
  r.affinityMask = 0;
  ASSERT_EQ(t.init(r), 0);
  std::vector<uint8_t> outBytes(static_cast<size_t>(HostBurst::kStride) * HostBurst::kH * 3 / 2);
  Frame out = HostBurst::frameOf(0, outBytes);
  Frame scratch{};
  // Frames this small are merged as they lie: all three, none with tracker bits.
  QuorviTrivane::frameStatus_t frames[3] = {{-1, 99}, {-1, 99}, {-1, 99}};
  EXPECT_EQ(t.processImages(burst.frames, scratch, out, frames), 0);
  for (const auto& f : frames) {
    EXPECT_EQ(f.merged, 1);
    EXPECT_EQ(f.trackerBits, 0u);
  }
  // An id of 0 is never the output's, though the output's id is 0 too: every input goes back.
  EXPECT_EQ(host.released, (std::vector<unsigned>{0, 2, 3}));
  QuorviTrivane::quorvi_output_t result{};
  t.getOutput(result);
  EXPECT_GE(result.outAutoScalingRatio, 1.0f);
  EXPECT_LT(result.outAutoScalingRatio, 1.05f);
  QuorviTrivane::trivaneLog_t log{};
  t.getLogInfo(log);
  EXPECT_EQ(log.lumaNoiseReductionLevel, 2);
  EXPECT_EQ(log.unsharpMaskWeight, 1200);
  EXPECT_EQ(log.params.lux, 77);
  android::Vector<VqStatsData::VqGenericDataPair_t> records;
  t.genExifPairs(records);
  ASSERT_EQ(records.size(), 16u);
  EXPECT_EQ(records[2].value.i, 77);
  EXPECT_EQ(records[4].value.i, 3);
  EXPECT_EQ(records[13].value.f, result.outAutoScalingRatio);
  EXPECT_EQ(records[14].value.i, 2);
}

TEST(Trivane, FailuresAreReportedAndTheEngineFinalized) {
  Host host;
  QuorviTrivane t(&host, nullptr, Host::earlyExit, Host::release);
  HostBurst burst({1, 2, 3});
  std::vector<uint8_t> outBytes(static_cast<size_t>(HostBurst::kStride) * HostBurst::kH * 3 / 2);
  Frame out = HostBurst::frameOf(50, outBytes);
  Frame scratch{};
  QuorviTrivane::quorvi_input_t r = request(3, HostBurst::kW, HostBurst::kH);
  ::testing::internal::CaptureStderr();
  // A frame without its chroma plane.
  ASSERT_EQ(t.init(r), 0);
  burst.frames.editItemAt(1).uv = nullptr;
  EXPECT_EQ(t.processImages(burst.frames, scratch, out), static_cast<int>(0x80000001u));
  burst.frames.editItemAt(1).uv =
      burst.buffers[1].data() + static_cast<size_t>(HostBurst::kStride) * HostBurst::kH;
  // Eleven frames are more than the engine holds.
  android::Vector<Frame> eleven;
  for (int i = 0; i < 11; ++i) eleven.add(burst.frames[i % 3]);
  ASSERT_EQ(t.init(r), 0);
  EXPECT_EQ(t.processImages(eleven, scratch, out), static_cast<int>(0x80000001u));
  // An output among the inputs with a scratch buffer of another size.
  ASSERT_EQ(t.init(r), 0);
  std::vector<uint8_t> small(320 * 240 * 3 / 2);
  Frame tiny{0, 320, 240, 320, small.data(), small.data() + 320 * 240};
  Frame self = burst.frames[0];
  EXPECT_EQ(t.processImages(burst.frames, tiny, self), static_cast<int>(0x80000001u));
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("processImages: Input buffers NULL, 1"), std::string::npos) << log;
  EXPECT_TRUE(host.released.empty());
  // A second init over the engine left by the refusal, then a whole request.
  ASSERT_EQ(t.init(r), 0);
  EXPECT_EQ(t.processImages(burst.frames, scratch, out), 0);
  EXPECT_EQ(host.released.size(), 3u);
}

// Frames two rows high have quarter-size copies without rows: the request is refused at its start,
// nothing is read, and the frames stay with the host.
TEST(Trivane, FramesTwoRowsHighAreRefused) {
  Host host;
  QuorviTrivane t(&host, nullptr, Host::earlyExit, Host::release);
  constexpr int32_t kW = 34560, kH = 2;
  std::vector<std::vector<uint8_t>> bytes(4, std::vector<uint8_t>(static_cast<size_t>(kW) * kH * 3 / 2, 100));
  android::Vector<Frame> frames;
  for (unsigned i = 0; i < 3; ++i)
    frames.add({i + 1, kW, kH, kW, bytes[i].data(), bytes[i].data() + kW * kH});
  Frame out{9, kW, kH, kW, bytes[3].data(), bytes[3].data() + kW * kH};
  Frame scratch{};
  QuorviTrivane::quorvi_input_t r = request(3, kW, kH);
  ASSERT_EQ(t.init(r), 0);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(t.processImages(frames, scratch, out), static_cast<int>(0x80000001u));
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("processImages: Error in start, -2147483647"), std::string::npos) << log;
  EXPECT_TRUE(host.released.empty());
}

// A side of 65,536 or more is refused by init, which then keeps neither buffer nor engine.
TEST(Trivane, SidesBeyondTheLongestAreRefusedAtInit) {
  for (const auto& [w, h] : {std::pair{64, 65536}, std::pair{65536, 64}, std::pair{200, 66000}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    Host host;
    QuorviTrivane t(&host, nullptr, Host::earlyExit, Host::release);
    QuorviTrivane::quorvi_input_t r = request(3, w, h);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(t.init(r), static_cast<int>(0x80000001u));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("init: Error frame size, -2147483647"), std::string::npos) << log;
    android::Vector<Frame> frames;
    frames.add({1, w, h, w, nullptr, nullptr});
    Frame out{}, scratch{};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(t.processImages(frames, scratch, out), static_cast<int>(0xC0000000u));  // no init
    ::testing::internal::GetCapturedStderr();
  }
  Host host;
  QuorviTrivane t(&host, nullptr, Host::earlyExit, Host::release);
  QuorviTrivane::quorvi_input_t r = request(3, 64, 65534);
  EXPECT_EQ(t.init(r), 0);
}

TEST(Trivane, EarlyExitDuringTheRelease) {
  Host host;
  QuorviTrivane t(&host, nullptr, Host::earlyExit, Host::release);
  HostBurst burst({1, 2, 3});
  std::vector<uint8_t> outBytes(static_cast<size_t>(HostBurst::kStride) * HostBurst::kH * 3 / 2);
  Frame out = HostBurst::frameOf(50, outBytes);
  Frame scratch{};
  QuorviTrivane::quorvi_input_t r = request(3, HostBurst::kW, HostBurst::kH);
  ASSERT_EQ(t.init(r), 0);
  // processImages polls before each of the three frames, before and after the result, then after each
  // released frame: the sixth poll, after the first release, stops the request.
  host.exitAfterPolls = 5;
  host.polls = 0;
  EXPECT_EQ(t.processImages(burst.frames, scratch, out), 0);
  EXPECT_EQ(host.released, (std::vector<unsigned>{1}));
}

}  // namespace
