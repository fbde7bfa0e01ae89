// QuorviSpatialNR as a host drives it.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "praxon/QuorviSpatialNR.h"
#include "support/seed.h"

namespace praxon::test {
namespace {

using android::QuorviSpatialNR;
using Frame = QuorviSpatialNR::ZSLBuffer_t;
using Params = QuorviSpatialNR::quorvi_input_t;

constexpr int kAbandoned = static_cast<int>(0xC0000000u);

// A host frame with `pad` bytes of padding per row, filled with a noisy gradient; the padding holds 0xEE.
struct HostFrame {
  int width, height, stride;
  std::vector<uint8_t> luma, chroma;
  HostFrame(int w, int h, int pad, uint32_t seed) : width(w), height(h), stride(w + pad) {
    luma.assign(static_cast<size_t>(stride * h), 0xEE);
    chroma.assign(static_cast<size_t>(stride * (h / 2)), 0xEE);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        luma[static_cast<size_t>(y * stride + x)] = static_cast<uint8_t>(40 + x + y + rng() % 17);
    for (int y = 0; y < h / 2; ++y)
      for (int x = 0; x < w; ++x)
        chroma[static_cast<size_t>(y * stride + x)] = static_cast<uint8_t>(110 + rng() % 19);
  }
  Frame frame() { return {width, height, stride, luma.data(), chroma.data()}; }
  // The pixels without the padding.
  std::vector<uint8_t> packed() const {
    std::vector<uint8_t> out;
    for (int y = 0; y < height; ++y)
      out.insert(out.end(), &luma[static_cast<size_t>(y * stride)],
                 &luma[static_cast<size_t>(y * stride + width)]);
    for (int y = 0; y < height / 2; ++y)
      out.insert(out.end(), &chroma[static_cast<size_t>(y * stride)],
                 &chroma[static_cast<size_t>(y * stride + width)]);
    return out;
  }
  bool paddingIntact() const {
    for (int y = 0; y < height; ++y)
      for (int x = width; x < stride; ++x)
        if (luma[static_cast<size_t>(y * stride + x)] != 0xEE) return false;
    for (int y = 0; y < height / 2; ++y)
      for (int x = width; x < stride; ++x)
        if (chroma[static_cast<size_t>(y * stride + x)] != 0xEE) return false;
    return true;
  }
};

Params params(int w, int h, int passes, std::initializer_list<QuorviSpatialNR::quorvi_pass_t> p) {
  Params q{w, h, 0, passes, {}};
  int i = 0;
  for (const auto& e : p) q.pass[i++] = e;
  return q;
}

// Denoises a frame with a fresh object; returns the status.
int denoise(HostFrame& f, Params p, Frame* out = nullptr) {
  QuorviSpatialNR nr(nullptr, nullptr);
  EXPECT_EQ(nr.init(p), 0);
  Frame in = f.frame();
  Frame none{0, 0, 0, nullptr, nullptr};
  const int status = nr.processImage(in, out ? *out : none);
  EXPECT_EQ(nr.deinit(), 0);
  return status;
}

TEST(DenoiserFront, PaddedFramesGiveThePixelsOfPackedOnes) {
  const Params p = params(102, 70, 2, {{2, 1, 1}, {3, 2, 0}});
  HostFrame packed(102, 70, 0, testSeed());
  ASSERT_EQ(denoise(packed, p), 0);
  HostFrame padded(102, 70, 26, testSeed());
  ASSERT_EQ(denoise(padded, p), 0);
  EXPECT_EQ(padded.packed(), packed.packed());
  EXPECT_TRUE(padded.paddingIntact());
  // Into the host's output planes: the same result in `in`, and the packed result in `out`.
  HostFrame viaOut(102, 70, 26, testSeed());
  std::vector<uint8_t> outLuma(102 * 70), outChroma(102 * 35);
  Frame out{102, 70, 102, outLuma.data(), outChroma.data()};
  ASSERT_EQ(denoise(viaOut, p, &out), 0);
  EXPECT_EQ(viaOut.packed(), packed.packed());
  outLuma.insert(outLuma.end(), outChroma.begin(), outChroma.end());
  EXPECT_EQ(outLuma, packed.packed());
  // An `out` that shares in's planes, or has another size, is not used: the result stays sound.
  HostFrame shared(102, 70, 26, testSeed());
  Frame alias = shared.frame();
  alias.stride = 102;
  ASSERT_EQ(denoise(shared, p, &alias), 0);
  EXPECT_EQ(shared.packed(), packed.packed());
  EXPECT_TRUE(shared.paddingIntact());
  HostFrame other(102, 70, 26, testSeed());
  std::vector<uint8_t> small(50 * 70), smallChroma(50 * 35);
  Frame wrongSize{50, 70, 50, small.data(), smallChroma.data()};
  ASSERT_EQ(denoise(other, p, &wrongSize), 0);
  EXPECT_EQ(other.packed(), packed.packed());
}

TEST(DenoiserFront, PassesRunInOrderAndAreNotTheSameAsOne) {
  HostFrame once(96, 64, 0, 5), twice(96, 64, 0, 5);
  ASSERT_EQ(denoise(once, params(96, 64, 1, {{4, 3, 1}})), 0);
  ASSERT_EQ(denoise(twice, params(96, 64, 2, {{4, 3, 1}, {4, 3, 1}})), 0);
  HostFrame again = once;
  ASSERT_EQ(denoise(again, params(96, 64, 1, {{4, 3, 1}})), 0);
  EXPECT_EQ(twice.packed(), again.packed());
  EXPECT_NE(twice.packed(), once.packed());
}

TEST(DenoiserFront, RefusalsAndTheirLogs) {
  HostFrame f(96, 64, 0, 1);
  const auto before = f.packed();
  Frame in = f.frame(), none{0, 0, 0, nullptr, nullptr};
  {
    // numPasses 4 and -1 store no pass: nothing is logged and the snapshot stays empty.
    for (const int passes : {4, -1}) {
      QuorviSpatialNR nr(nullptr, nullptr);
      Params p = params(96, 64, passes, {{2, 2, 0}});
      ASSERT_EQ(nr.init(p), 0);
      testing::internal::CaptureStderr();
      EXPECT_EQ(nr.processImage(in, none), kAbandoned);
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
      QuorviSpatialNR::spatialNrLog_t log;
      nr.getLogInfo(log);
      EXPECT_EQ(log.params.width, 0);
      nr.deinit();
    }
  }
  {
    QuorviSpatialNR nr(nullptr, nullptr);
    Params p = params(96, 64, 1, {{5, 1, 0}});
    ASSERT_EQ(nr.init(p), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(nr.processImage(in, none), static_cast<int>(0x80000001u));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "E/QuorviSpatialNR: processImage: luma noise reduction level, ret=0x80000001\n");
    nr.deinit();
  }
  {
    QuorviSpatialNR nr(nullptr, nullptr);
    Params p = params(96, 64, 1, {{1, 1, 0}});
    ASSERT_EQ(nr.init(p), 0);
    HostFrame g(96, 64, 0, 1);
    Frame other = g.frame();
    ASSERT_EQ(nr.processImage(other, none), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(nr.processImage(other, none), static_cast<int>(0x80000002u));  // started once already
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "E/QuorviSpatialNR: processImage: start, ret=0x80000002\n");
    nr.deinit();
  }
  {
    QuorviSpatialNR nr(nullptr, nullptr);
    Frame noLuma = in;
    noLuma.Y = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_EQ(nr.processImage(noLuma, none), kAbandoned);
    EXPECT_EQ(nr.processImage(in, none), kAbandoned);
    Params bad = params(0, 64, 1, {{1, 1, 0}});
    EXPECT_EQ(nr.init(bad), static_cast<int>(0x80000001u));
    EXPECT_EQ(nr.processImage(in, none), kAbandoned);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "E/QuorviSpatialNR: processImage: Frame NULL\n"
              "E/QuorviSpatialNR: processImage: Instance NULL\n"
              "E/QuorviSpatialNR: init: initialize error, -2147483647\n"
              "E/QuorviSpatialNR: processImage: Instance NULL\n");
  }
  EXPECT_EQ(f.packed(), before);
}

struct ExitAfter {
  int calls = 0, limit = 0;
  static bool ask(void* self) {
    auto* e = static_cast<ExitAfter*>(self);
    return ++e->calls > e->limit;
  }
};

TEST(DenoiserFront, EarlyExitLeavesThePaddedFrameAndKeepsPassesDoneInPlace) {
  const Params p = params(96, 64, 2, {{2, 1, 1}, {4, 3, 0}});
  // init polls three times; processImage polls before each pass, after start, after the reduction and
  // at the end. Exit at the poll after the first pass's reduction.
  for (const int pad : {0, 12}) {
    HostFrame f(96, 64, pad, 9);
    const auto before = f.packed();
    ExitAfter exit{0, 5};
    QuorviSpatialNR nr(&exit, ExitAfter::ask);
    Params q = p;
    ASSERT_EQ(nr.init(q), 0);
    Frame in = f.frame(), none{0, 0, 0, nullptr, nullptr};
    EXPECT_EQ(nr.processImage(in, none), kAbandoned);
    nr.deinit();
    if (pad) {
      EXPECT_EQ(f.packed(), before);
      EXPECT_TRUE(f.paddingIntact());
    } else {
      HostFrame onePass(96, 64, 0, 9);
      ASSERT_EQ(denoise(onePass, params(96, 64, 1, {{2, 1, 1}})), 0);
      EXPECT_EQ(f.packed(), onePass.packed());
    }
  }
  ExitAfter now{0, 0};
  QuorviSpatialNR nr(&now, ExitAfter::ask);
  Params q = p;
  EXPECT_EQ(nr.init(q), kAbandoned);
}

TEST(DenoiserFront, DebugRecords) {
  QuorviSpatialNR nr(nullptr, nullptr);
  android::Vector<VqStatsData::VqGenericDataPair_t> records;
  nr.genExifPairs(records);
  ASSERT_EQ(records.size(), 12u);
  const char* keys[12] = {"vendorCode", "version",   "numPasses", "ylevel[0]", "clevel[0]", "spike[0]",
                          "ylevel[1]",  "clevel[1]", "spike[1]",  "ylevel[2]", "clevel[2]", "spike[2]"};
  for (size_t i = 0; i < 12; ++i) {
    EXPECT_STREQ(records[i].key, keys[i]);
    if (i == 1) {
      EXPECT_EQ(records[i].type, 8);
      EXPECT_STREQ(records[i].format, "%s");
      EXPECT_STREQ(records[i].value.s, "Quorvi Denoiser Ver.1.2.1 2014/02/27");
    } else {
      EXPECT_EQ(records[i].type, 5);
      EXPECT_STREQ(records[i].format, "%d");
      EXPECT_EQ(records[i].value.i, 0);
    }
  }
  HostFrame f(96, 64, 0, 2);
  Params p = params(96, 64, 2, {{3, 2, 1}, {1, 0, 0}});
  ASSERT_EQ(nr.init(p), 0);
  Frame in = f.frame(), none{0, 0, 0, nullptr, nullptr};
  ASSERT_EQ(nr.processImage(in, none), 0);
  QuorviSpatialNR::spatialNrLog_t log;
  nr.getLogInfo(log);
  // The kit's settings as they were before the passes: its defaults.
  EXPECT_EQ(log.lumaLevel * 10000 + log.chromaLevel * 1000 + log.spike * 100, 11000);
  EXPECT_EQ(log.unsharpMaskThreshold, 10);
  EXPECT_EQ(log.unsharpMaskWeight, 100);
  android::Vector<VqStatsData::VqGenericDataPair_t> after;
  nr.genExifPairs(after);
  const int values[12] = {0, 0, 2, 3, 2, 1, 1, 0, 0, 0, 0, 0};
  for (size_t i = 0; i < 12; ++i) {
    if (i != 1) {
      EXPECT_EQ(after[i].value.i, values[i]) << keys[i];
    }
  }
  nr.deinit();
}

TEST(DenoiserFront, DestructionAndASecondInitWithoutDeinitStopTheKitFirst) {
  HostFrame f(96, 64, 0, 3);
  Frame in = f.frame(), none{0, 0, 0, nullptr, nullptr};
  Params p = params(96, 64, 1, {{2, 2, 0}});
  {
    QuorviSpatialNR nr(nullptr, nullptr);
    ASSERT_EQ(nr.init(p), 0);
    ASSERT_EQ(nr.init(p), 0);  // the first kit is finalized before its buffer is reused
    ASSERT_EQ(nr.processImage(in, none), 0);
  }  // destroyed without deinit
  EXPECT_EQ(std::string(QuorviSpatialNR(nullptr, nullptr).getVersion()),
            "Quorvi Denoiser Ver.1.2.1 2014/02/27");
}

}  // namespace
}  // namespace praxon::test
