// The instance's life: sizing, initialize and finalize, start and its refusals, the state table and
// reset.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kit/image/pixel_format.h"
#include "tests/multiframe/interface/instance_fixture.h"

namespace {

using praxon::test::InstanceFixture;

constexpr uint32_t kInit = qrv_istab4_ImageStabilizer4_INIT;
constexpr uint32_t kStarted = qrv_istab4_ImageStabilizer4_STARTED;

TEST(InterfaceSizes, VersionAndBufferSize) {
  EXPECT_STREQ(quorvi_ImageStabilizer4_getVersion(), "Quorvi Trivane Ver.4.0.0 KR-07 2015/09/17");
  EXPECT_EQ(quorvi_ImageStabilizer4_getBufferSize(4000, 3000, 6, "YVU420_SEMIPLANAR"), 36754304u);
  // An unknown name counts as no format: the engine's share alone.
  EXPECT_EQ(quorvi_ImageStabilizer4_getBufferSize(4000, 3000, 6, "NV21"), 18754304u);
  EXPECT_EQ(quorvi_ImageStabilizer4_getBufferSize(4000, 3000, 6, nullptr), 18754304u);
  EXPECT_EQ(quorvi_ImageStabilizer4_getBufferSize(-4000, 3000, 6, "YVU420_SEMIPLANAR"), 0u);
  EXPECT_EQ(quorvi_ImageStabilizer4_getBufferSize(40000, 30000, 10, "YVU420_SEMIPLANAR"), 0u);
}

TEST(InterfaceInitialize, RefusedBuffers) {
  std::vector<uint8_t> buffer(sizeof(qrv_istab4_ImageStabilizer4) + 64);
  quorvi_ImageStabilizer4 cell = &buffer;  // anything but NULL
  EXPECT_EQ(quorvi_ImageStabilizer4_initialize(&cell, buffer.data(), 0), 0x80000001u);
  EXPECT_EQ(cell, &buffer);
  EXPECT_EQ(quorvi_ImageStabilizer4_initialize(&cell, nullptr, 100), 0x80000001u);
  EXPECT_EQ(quorvi_ImageStabilizer4_initialize(nullptr, buffer.data(), 100), 0x80000001u);
  EXPECT_EQ(quorvi_ImageStabilizer4_initialize(&cell, buffer.data(), sizeof(qrv_istab4_ImageStabilizer4) - 1),
            0xC0000000u);
  EXPECT_EQ(cell, nullptr);
  // Every call on the empty cell is refused as a bad argument.
  EXPECT_EQ(quorvi_ImageStabilizer4_finalize(&cell), 0x80000001u);
  EXPECT_EQ(quorvi_ImageStabilizer4_reset(&cell), 0x80000001u);
  EXPECT_EQ(quorvi_ImageStabilizer4_setGain(&cell, 100), 0x80000001u);
}

class Lifecycle : public InstanceFixture {};

TEST_F(Lifecycle, StartTakesTheRequest) {
  EXPECT_EQ(instance().state, kInit);
  ASSERT_EQ(quorvi_ImageStabilizer4_startEx(&cell, &output, 3, 0, 0), 0u);
  EXPECT_EQ(instance().state, kInit | kStarted);
  EXPECT_EQ(instance().format, 28);  // "YVU420_SEMIPLANAR" without setImageFormat
  EXPECT_EQ(instance().mergeCount, 3);
  EXPECT_EQ(instance().output.planes[0].data, frame.data());
  EXPECT_EQ(instance().engine.width, kWidth);
  EXPECT_EQ(instance().engine.currentOutput, &instance().engine.outputView);
  // Zero threads: one per processor in both pools.
  EXPECT_GT(instance().executor.started, 0);
  EXPECT_EQ(quorvi_ImageStabilizer4_startEx(&cell, &output, 3, 2, 0), 0x80000002u);
}

TEST_F(Lifecycle, StartRefusesWhatWouldOverrun) {
  struct Case {
    const char* what;
    int32_t count;
    quorvi_ImageDataEx frame;
  };
  const quorvi_ImageDataEx good = output;
  auto with = [&](auto change) {
    quorvi_ImageDataEx f = good;
    change(f);
    return f;
  };
  const Case cases[] = {
      {"no frames", 0, good},
      {"eleven frames", 11, good},
      {"no luma", 3, with([](quorvi_ImageDataEx& f) { f.dat[0] = nullptr; })},
      {"no chroma", 3, with([](quorvi_ImageDataEx& f) { f.dat[1] = nullptr; })},
      {"short luma rows", 3, with([](quorvi_ImageDataEx& f) { f.pitch[0] = kWidth - 2; })},
      {"short chroma rows", 3, with([](quorvi_ImageDataEx& f) { f.pitch[1] = kWidth / 2; })},
      {"odd width", 3, with([](quorvi_ImageDataEx& f) { f.width = kWidth - 1; })},
      {"odd height", 3, with([](quorvi_ImageDataEx& f) { f.height = kHeight - 1; })},
      {"too small to track", 3, with([](quorvi_ImageDataEx& f) { f.height = 286; })},  // 137,280 pixels
  };
  for (const Case& c : cases) {
    quorvi_ImageDataEx f = c.frame;
    EXPECT_EQ(quorvi_ImageStabilizer4_startEx(&cell, &f, c.count, 2, 0), 0x80000001u) << c.what;
    EXPECT_EQ(instance().state, kInit) << c.what;
  }
  EXPECT_EQ(quorvi_ImageStabilizer4_startEx(&cell, nullptr, 3, 2, 0), 0x80000001u);
  quorvi_ImageDataEx f = good;
  EXPECT_EQ(quorvi_ImageStabilizer4_startEx(&cell, &f, 10, 2, 0), 0u);
}

// Frames with a tiny side, a huge aspect ratio or a side beyond 65,534 pixels: start refuses, before
// anything changes, every size from which the engine could make no result with the request's settings
// (the tracker follows the quarter-size copy, which must hold its smallest level of 8,640 pixels; the
// ghost maps, an eighth of each side in steps of 4, need rows and columns; with sorting on, the blur
// score takes no copy narrower than 7; the warps reach no pixel beyond 65,535); the sizes it takes give
// a result.
TEST(InterfaceFrameSizes, TinyAndLongSidesAreRefusedOrGiveAResult) {
  struct Case {
    int32_t w, h;
    bool taken;
    int32_t sorting = 1;
  };
  const Case cases[] = {
      {69120, 2, false},   // a quarter-size copy without rows
      {34560, 4, false},   // 8640 x 1 copies, maps without rows
      {4, 34560, false},   // 1 x 8640 copies, maps without columns
      {23040, 6, false},   // 5760 x 1 copies: below the tracker's level
      {10000, 24, false},  // maps without rows
      {24, 10000, false},  // maps without columns
      {10000, 26, true},   // maps of 4 rows
      {28, 8000, true},    // maps of 4 columns, copies 7 wide
      {480, 288, true},    // 120 x 72 copies: 8,640 pixels (480 x 286 is refused above)
      {32, 65534, true},   // the longest side, down
      {65534, 32, true},   // and across
      {32, 65536, false},  // a side whose rows or columns end beyond the warps' positions
      {65536, 32, false},
      {26, 6000, false},  // maps of 4 columns, but copies 6 wide that the blur score does not take
      {26, 40000, false},
      {26, 6000, true, 0},  // the same frames unscored
      {26, 40000, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << ", sorting " << c.sorting);
    std::vector<uint8_t> buffer(quorvi_ImageStabilizer4_getBufferSize(c.w, c.h, 3, "YVU420_SEMIPLANAR"));
    ASSERT_FALSE(buffer.empty());
    quorvi_ImageStabilizer4 cell = nullptr;
    ASSERT_EQ(quorvi_ImageStabilizer4_initialize(&cell, buffer.data(), static_cast<int32_t>(buffer.size())),
              0u);
    ASSERT_EQ(quorvi_ImageStabilizer4_setAutoSorting(&cell, c.sorting), 0u);
    const size_t bytes = static_cast<size_t>(c.w) * c.h * 3 / 2;
    std::vector<uint8_t> out(bytes, 0), in(bytes);
    for (size_t i = 0; i < bytes; ++i) in[i] = static_cast<uint8_t>((i * 7) % 251);
    auto frame = [&](std::vector<uint8_t>& v) {
      return quorvi_ImageDataEx{
          c.w, c.h, {v.data(), v.data() + static_cast<size_t>(c.w) * c.h, nullptr}, {c.w, c.w, 0}};
    };
    quorvi_ImageDataEx o = frame(out);
    const uint32_t started = quorvi_ImageStabilizer4_startEx(&cell, &o, 3, 2, 0);
    auto& s = *static_cast<qrv_istab4_ImageStabilizer4*>(cell);
    if (!c.taken) {
      EXPECT_EQ(started, 0x80000001u);
      EXPECT_EQ(s.state, kInit);
    } else {
      ASSERT_EQ(started, 0u);
      for (int i = 0; i < 3; ++i) {
        quorvi_ImageDataEx f = frame(in);
        EXPECT_EQ(quorvi_ImageStabilizer4_addImageEx(&cell, &f), 0u);
      }
      EXPECT_EQ(quorvi_ImageStabilizer4_getResult(&cell), 0u);
    }
    EXPECT_EQ(quorvi_ImageStabilizer4_finalize(&cell), 0u);
  }
}

// The tile scheduler takes 16 workers beside the caller: more threads are refused before the request
// starts, so that no frame is taken (nor changed by a tone curve) for a request that cannot run.
TEST_F(Lifecycle, StartRefusesMoreThreadsThanTheSchedulerTakes) {
  ASSERT_EQ(quorvi_ImageStabilizer4_setGain(&cell, 150), 0u);
  for (int32_t threads : {18, 64, INT32_MAX}) {
    EXPECT_EQ(quorvi_ImageStabilizer4_startEx(&cell, &output, 3, threads, 0), 0x80000001u) << threads;
    EXPECT_EQ(instance().state, kInit) << threads;
    EXPECT_EQ(instance().executor.started, 0) << threads;
  }
  std::vector<uint8_t> in(kWidth * kHeight * 3 / 2, 90);
  quorvi_ImageDataEx f{
      kWidth, kHeight, {in.data(), in.data() + kWidth * kHeight, nullptr}, {kWidth, kWidth, 0}};
  EXPECT_EQ(quorvi_ImageStabilizer4_addImageEx(&cell, &f), 0x80000002u);
  EXPECT_EQ(in[0], 90);
  EXPECT_EQ(quorvi_ImageStabilizer4_getResult(&cell), 0x80000002u);
  // Settings may still change, and 17 threads start.
  EXPECT_EQ(quorvi_ImageStabilizer4_setGain(&cell, 0), 0u);
  EXPECT_EQ(quorvi_ImageStabilizer4_startEx(&cell, &output, 3, 17, 0), 0u);
}

TEST_F(Lifecycle, ResetKeepsTheRequest) {
  EXPECT_EQ(quorvi_ImageStabilizer4_reset(&cell), 0x80000002u);
  ASSERT_EQ(quorvi_ImageStabilizer4_startEx(&cell, &output, 4, 2, 0), 0u);
  instance().addedCount = 2;
  ASSERT_EQ(quorvi_ImageStabilizer4_reset(&cell), 0u);
  EXPECT_EQ(instance().state, kInit | kStarted);
  EXPECT_EQ(instance().addedCount, 0);
  EXPECT_EQ(instance().numImages, 4);
  EXPECT_EQ(instance().engine.frameCount, 4);
  EXPECT_EQ(instance().engine.executor, &instance().executor);
  EXPECT_EQ(instance().engine.pel, &instance().pel);
  EXPECT_EQ(instance().engine.output, &instance().output);
}

TEST_F(Lifecycle, FinalizeClearsAndChecksTheArena) {
  ASSERT_EQ(quorvi_ImageStabilizer4_startEx(&cell, &output, 3, 2, 0), 0u);
  // A block left in the arena is a leak: the instance stays, and can be finalized once it is gone.
  void* leak = qrv_istab4_Heap2_malloc(&instance().env.heap, 100);
  ASSERT_NE(leak, nullptr);
  qrv_istab4_ImageStabilizer4* s = &instance();
  EXPECT_EQ(quorvi_ImageStabilizer4_finalize(&cell), 0xC0000000u);
  EXPECT_EQ(cell, s);
  qrv_istab4_Heap2_free(&s->env.heap, leak);
  EXPECT_EQ(quorvi_ImageStabilizer4_finalize(&cell), 0u);
  EXPECT_EQ(cell, nullptr);
  EXPECT_EQ(s->state, 0u);
  EXPECT_EQ(quorvi_ImageStabilizer4_finalize(&cell), 0x80000001u);
}

}  // namespace

namespace {

constexpr uint32_t kHasImage = qrv_istab4_ImageStabilizer4_HAS_IMAGE;
constexpr uint32_t kDone = qrv_istab4_ImageStabilizer4_DONE;

class States : public InstanceFixture {
 protected:
  // Flat frames: the tracker finds nothing to follow in them, which leaves them out, and is no failure.
  std::vector<uint8_t> flat = std::vector<uint8_t>(kWidth * kHeight * 3 / 2, 90);
  quorvi_ImageDataEx frame(uint8_t* p) {
    return {kWidth, kHeight, {p, p + kWidth * kHeight, nullptr}, {kWidth, kWidth, 0}};
  }
};

TEST_F(States, ThroughARequest) {
  EXPECT_EQ(quorvi_ImageStabilizer4_getResult(&cell), 0x80000002u);
  quorvi_ImageDataEx f = frame(flat.data());
  EXPECT_EQ(quorvi_ImageStabilizer4_addImageEx(&cell, &f), 0x80000002u);  // before start
  ASSERT_EQ(quorvi_ImageStabilizer4_startEx(&cell, &output, 3, 2, 0), 0u);
  EXPECT_EQ(quorvi_ImageStabilizer4_getResult(&cell), 0x80000002u);  // no frame yet
  quorvi_ImageDataEx wrong = f;
  wrong.width = kWidth + 2;
  EXPECT_EQ(quorvi_ImageStabilizer4_addImageEx(&cell, &wrong), 0x80000001u);
  wrong = f;
  wrong.dat[1] = nullptr;
  EXPECT_EQ(quorvi_ImageStabilizer4_addImageEx(&cell, &wrong), 0x80000001u);
  EXPECT_EQ(instance().state, kInit | kStarted);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(quorvi_ImageStabilizer4_addImageEx(&cell, &f), 0u) << i;
  EXPECT_EQ(instance().state, kInit | kStarted | kHasImage);
  EXPECT_EQ(quorvi_ImageStabilizer4_addImageEx(&cell, &f), 0x80000001u);  // a fourth of three
  EXPECT_EQ(instance().addedCount, 3);
  double ratio = 0;
  EXPECT_EQ(quorvi_ImageStabilizer4_getAutoScalingRatio(&cell, &ratio), 0x80000002u);
  int32_t merged = -1;
  uint32_t bits = 0;
  EXPECT_EQ(quorvi_ImageStabilizer4_getFrameStatus(&cell, 0, &merged, &bits), 0x80000002u);
  EXPECT_EQ(quorvi_ImageStabilizer4_getResult(&cell), 0u);
  EXPECT_EQ(quorvi_ImageStabilizer4_getFrameStatus(&cell, 0, &merged, &bits), 0u);
  EXPECT_EQ(merged, 1);  // the base frame
  EXPECT_EQ(bits, 0u);
  EXPECT_EQ(quorvi_ImageStabilizer4_getFrameStatus(&cell, -1, &merged, &bits), 0x80000001u);
  EXPECT_EQ(quorvi_ImageStabilizer4_getFrameStatus(&cell, 0, nullptr, &bits), 0x80000001u);
  EXPECT_EQ(instance().state, kInit | kStarted | kHasImage | kDone);
  EXPECT_EQ(quorvi_ImageStabilizer4_getResult(&cell), 0x80000002u);
  EXPECT_EQ(quorvi_ImageStabilizer4_addImageEx(&cell, &f), 0x80000002u);
  EXPECT_EQ(quorvi_ImageStabilizer4_getAutoScalingRatio(&cell, &ratio), 0u);
  EXPECT_GE(ratio, 1.0);
  // The base frame alone, flat, comes out flat.
  for (size_t i = 0; i < static_cast<size_t>(kWidth * kHeight); ++i)
    ASSERT_EQ(InstanceFixture::frame[i], 90) << i;
  ASSERT_EQ(quorvi_ImageStabilizer4_reset(&cell), 0u);
  EXPECT_EQ(instance().state, kInit | kStarted);
}

// A step that fails once the base frame is in the output, as the stretch of the strength map did for
// frames with a side of 65,536: here the engine's weight sums are swapped for a map 65,536 wide, which
// the resize refuses. The output holds the base frame, so the code is not that of an output left
// unwritten, and no frame reads as merged into the result that was not made.
TEST_F(States, AFailureAfterTheBaseFrameIsPlaced) {
  ASSERT_EQ(quorvi_ImageStabilizer4_setNumberOfMergeImages(&cell, 1), 0u);
  ASSERT_EQ(quorvi_ImageStabilizer4_startEx(&cell, &output, 3, 2, 0), 0u);
  quorvi_ImageDataEx f = frame(flat.data());
  for (int i = 0; i < 3; ++i) ASSERT_EQ(quorvi_ImageStabilizer4_addImageEx(&cell, &f), 0u);
  ASSERT_EQ(qrv_istab4_Image_init(&instance().engine.weightSums, 65536, 1, nullptr, praxon::FORMAT_UINT16),
            0u);
  EXPECT_EQ(quorvi_ImageStabilizer4_getResult(&cell), 0xC0000000u);
  EXPECT_TRUE(InstanceFixture::frame == flat);  // the base frame, placed
  for (int32_t i = 0; i < 3; ++i) {
    int32_t merged = -1;
    uint32_t bits = 1;
    EXPECT_EQ(quorvi_ImageStabilizer4_getFrameStatus(&cell, i, &merged, &bits), 0u);
    EXPECT_EQ(merged, 0) << i;
    EXPECT_EQ(bits, 0u) << i;
  }
}

// The packed form describes its frame by its own size too: a smaller frame is refused, not read as
// one of the request's size past its planes.
TEST_F(States, PackedFramesOfAnotherSizeAreRefused) {
  quorvi_ImageData out{
      kWidth,
      kHeight,
      {InstanceFixture::frame.data(), InstanceFixture::frame.data() + kWidth * kHeight, nullptr}};
  ASSERT_EQ(quorvi_ImageStabilizer4_start(&cell, &out, 3, 2, 0), 0u);
  constexpr int32_t w = 320, h = 240;
  std::vector<uint8_t> small(w * h * 3 / 2, 90);
  quorvi_ImageData f{w, h, {small.data(), small.data() + w * h, nullptr}};
  EXPECT_EQ(quorvi_ImageStabilizer4_addImage(&cell, &f), 0x80000001u);
  f.width = kWidth;
  EXPECT_EQ(quorvi_ImageStabilizer4_addImage(&cell, &f), 0x80000001u);
  EXPECT_EQ(instance().addedCount, 0);
  EXPECT_EQ(instance().state, kInit | kStarted);
  // The request's size is taken.
  quorvi_ImageData whole{kWidth, kHeight, {flat.data(), flat.data() + kWidth * kHeight, nullptr}};
  EXPECT_EQ(quorvi_ImageStabilizer4_addImage(&cell, &whole), 0u);
  EXPECT_EQ(instance().addedCount, 1);
}

TEST_F(States, FormatsThatTheEngineDoesNotProcess) {
  // Accepted by the setter, refused with the frames: the engine would track unwritten copies.
  ASSERT_EQ(quorvi_ImageStabilizer4_setImageFormat(&cell, "YUV422_YUYV"), 0u);
  ASSERT_EQ(quorvi_ImageStabilizer4_startEx(&cell, &output, 3, 2, 0), 0u);
  quorvi_ImageDataEx f = frame(flat.data());
  EXPECT_EQ(quorvi_ImageStabilizer4_addImageEx(&cell, &f), 0x80000010u);
  EXPECT_EQ(instance().state, kInit | kStarted);
}

TEST_F(States, ToneCurveChangesTheCallersFrames) {
  ASSERT_EQ(quorvi_ImageStabilizer4_setGain(&cell, 150), 0u);
  ASSERT_EQ(quorvi_ImageStabilizer4_startEx(&cell, &output, 3, 2, 0), 0u);
  quorvi_ImageDataEx f = frame(flat.data());
  EXPECT_EQ(quorvi_ImageStabilizer4_addImageEx(&cell, &f), 0u);
  EXPECT_GT(flat[0], 90);  // brightened in place
}

TEST_F(States, DefaultsLeaveTheCallersFrames) {
  ASSERT_EQ(quorvi_ImageStabilizer4_startEx(&cell, &output, 3, 2, 0), 0u);
  quorvi_ImageDataEx f = frame(flat.data());
  EXPECT_EQ(quorvi_ImageStabilizer4_addImageEx(&cell, &f), 0u);
  for (uint8_t v : flat) ASSERT_EQ(v, 90);
}

}  // namespace
