#include <praxon/TellanAgeGenderPreview.h>
#include <praxon/tqae_age_gender.h>

#include "agegender/engine/engine_context.h"

#include "agegender/managed_memory.h"
#include "agegender/test_frames.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <vector>

namespace {

using namespace praxon::agegender;
using namespace praxon::test;
using android::TellanAgeGenderPreview;

uint8_t skin(int32_t x, int32_t y) { return static_cast<uint8_t>(90 + (x * 7 + y * 3) % 60); }
uint8_t mid(int32_t, int32_t) { return 128; }

// An engine over its own 24 MiB manager, as the host class makes it.
struct Engine {
  ManagedMemory memory{TellanAgeGenderPreview::kMemoryBytes};
  void* engine = nullptr;
  Engine() { EXPECT_EQ(TQAE_InitAgeGenderEngine(memory.get(), &engine), 0); }
  ~Engine() { EXPECT_EQ(TQAE_UninitAgeGenderEngine(memory.get(), &engine), 0); }
  TQAE_ENGINE* context() const { return static_cast<TQAE_ENGINE*>(engine); }
  void waitForRun() const {
    while (loadState(context()->worker) == kRunning) sched_yield();
  }
  int32_t preview(const TestFrame& frame, TQAE_FACEINPUT* faces, TQAE_AGEGENDERRESULT* result) {
    return TQAE_AgeGenderEstimation_Preview(memory.get(), engine, frame.get(), faces, result);
  }
};

TEST(AgeGenderEngine, FiveEstimatesThenADecisionAndAResetOnAnEmptyCall) {
  Engine e;
  const TestFrame frame = yuvFrame(0x802, 320, 240, skin, mid, mid);
  TQAE_RECT rects[2] = {{100, 60, 199, 179}, {220, 20, 300, 110}};
  int32_t codes[2] = {1, 2};
  TQAE_FACEINPUT faces{rects, codes, 2};
  // Every run sees the same frame, so the five votes of a face are five equal estimates, and the
  // decision is that estimate.
  int32_t want[2][2];
  for (int i = 0; i < 2; ++i) {
    float p0, p1;
    const TQAE_RECT& r = rects[i];
    ASSERT_EQ(vkagDetectAgeGender_Single(e.memory.get(), e.context(), frame.get(), r.left, r.top, r.right,
                                         r.bottom, codes[i], &want[i][0], &want[i][1], &p0, &p1, 0),
              0);
    ASSERT_TRUE(want[i][0] == 0 || want[i][0] == 1);
    ASSERT_GE(want[i][1], 1);
  }
  TQAE_AGEGENDERRESULT result{};
  for (int call = 1; call <= 6; ++call) {
    ASSERT_EQ(e.preview(frame, &faces, &result), 0);
    ASSERT_EQ(result.count, 2);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(result.gender[i], call < 6 ? -1 : want[i][0]) << call;
      EXPECT_EQ(result.age[i], call < 6 ? 0 : want[i][1]) << call;
    }
    e.waitForRun();
  }
  TQAE_FACEINPUT none{rects, codes, 0};
  ASSERT_EQ(e.preview(frame, &none, &result), 0);
  EXPECT_EQ(result.count, 0);
  ASSERT_EQ(e.preview(frame, &faces, &result), 0);
  EXPECT_EQ(result.gender[0], -1);  // the tracking started afresh
  e.waitForRun();
  // A face that moved away is new.
  rects[0] = {10, 130, 90, 230};
  ASSERT_EQ(e.preview(frame, &faces, &result), 0);
  EXPECT_EQ(result.gender[0], -1);
  e.waitForRun();
}

// The rule for a decided face, with the smoothing factor of the engine's description:
// f x old in single precision, plus (1 - f) x estimate in double precision, rounded to single.
float blended(float old, int32_t estimate) {
  const float f = 0.9659363f;
  return static_cast<float>(static_cast<double>(f * old) + (1.0 - static_cast<double>(f)) * estimate);
}

// A face decided on one frame and then seen on another: the multi-position estimate of the second is
// blended in on the first run after the decision (run 6) and on every third run from there (9, 12,
// ...), while fewer than 180 runs have passed since the decision; then the entry no longer changes.
TEST(AgeGenderEngine, ADecidedFaceIsRefinedOnEveryThirdRunUntilTheCap) {
  Engine e;
  const TestFrame first = yuvFrame(0x802, 320, 240, skin, mid, mid);
  const TestFrame second = yuvFrame(
      0x802, 320, 240, [](int32_t x, int32_t y) { return static_cast<uint8_t>(40 + (x * 5 + y * 11) % 90); },
      [](int32_t x, int32_t) { return static_cast<uint8_t>(110 + x % 20); }, mid);
  TQAE_RECT rect{100, 60, 199, 179};
  int32_t code = 1;
  // What the estimators make of the face on each frame, eyes not required.
  int32_t voted[2], refined[2];
  float p0, p1;
  ASSERT_EQ(vkagDetectAgeGender_Single(e.memory.get(), e.context(), first.get(), rect.left, rect.top,
                                       rect.right, rect.bottom, code, &voted[0], &voted[1], &p0, &p1, 0),
            0);
  ASSERT_EQ(vkagDetectAgeGender_Single_MultiPosition2(e.memory.get(), e.context(), second.get(), rect.left,
                                                      rect.top, rect.right, rect.bottom, code, &refined[0],
                                                      &refined[1], &p0, &p1, 0),
            0);
  ASSERT_NE(refined[1], voted[1]) << "the frames must differ for the blend to show";

  TQAE_FACECOPY copy{};
  copy.rects[0] = rect;
  copy.orientations[0] = code;
  copy.faces = {copy.rects, copy.orientations, 1};
  TQAE_PREVIEWWORKER control{};
  control.manager = e.memory.get();
  control.engine = e.context();
  control.faces = &copy;
  TQAE_TRACKEDFACE& entry = table(e.context(), kWorkerTable)[0];
  auto run = [&](const TestFrame& frame) {
    control.frame = const_cast<TQVL_OFFSCREEN*>(frame.get());
    control.resultCode = -1;
    storeState(&control, kRunning);
    TQAE_AgeGenderEstimation_PreviewThread(&control);
    EXPECT_EQ(control.resultCode, 0);
    EXPECT_EQ(loadState(&control), kFinished);
  };
  for (int r = 1; r <= 5; ++r) {
    run(first);
    EXPECT_EQ(entry.decided, r == 5 ? 1 : 0) << r;
    EXPECT_EQ(entry.phase, 1) << "the phase stands still until the decision";
  }
  EXPECT_EQ(entry.age, static_cast<float>(voted[1]));
  EXPECT_EQ(entry.gender, static_cast<float>(voted[0]));

  float age = entry.age, gender = entry.gender;
  int blends = 0;
  for (int after = 1; after <= 186; ++after) {  // runs since the decision
    if (after == 11) {
      // The runs from the 11th to the 175th only repeat the pattern: the entry is moved on to its
      // 175th, in the phase that it has then.
      EXPECT_EQ(blends, 4);
      entry.runCounter = 175;
      after = 176;
    }
    run(second);
    if (after % 3 == 1 && after <= 180) {
      age = blended(age, refined[1]);
      gender = blended(gender, refined[0]);
      ++blends;
    }
    SCOPED_TRACE(testing::Message() << "run " << after << " after the decision");
    ASSERT_EQ(entry.runCounter, std::min(after, 180));
    ASSERT_EQ(entry.phase, (1 + after) % 3);
    ASSERT_EQ(entry.age, age);
    ASSERT_EQ(entry.gender, gender);
    ASSERT_EQ(entry.genderCopy, gender);
    ASSERT_EQ(entry.genderComplement, 1.0f - gender);
    if (after == 4) {
      EXPECT_EQ(blends, 2);  // runs 6 and 9
      EXPECT_NE(entry.age, static_cast<float>(voted[1]));
    }
  }
  EXPECT_EQ(blends, 5);  // the last at 178 runs after the decision
}

TEST(AgeGenderEngine, RefusesBadCallsBeforeTouchingTheWorker) {
  Engine e;
  TestFrame frame = yuvFrame(0x801, 64, 48, skin, mid, mid);
  TQAE_RECT rects[51] = {};
  int32_t codes[51] = {};
  for (int i = 0; i < 51; ++i) rects[i] = {1, 1, 30, 30}, codes[i] = 1;
  TQAE_AGEGENDERRESULT result{nullptr, nullptr, 77};
  TQAE_FACEINPUT faces{rects, codes, 51};
  EXPECT_EQ(e.preview(frame, &faces, &result), 2);
  faces.count = -1;
  EXPECT_EQ(e.preview(frame, &faces, &result), 2);
  faces.count = 1;
  faces.rects = nullptr;
  EXPECT_EQ(e.preview(frame, &faces, &result), 2);
  faces.rects = rects;
  frame.f.format = 0x302;
  EXPECT_EQ(e.preview(frame, &faces, &result), 2);
  frame.f.format = 0x801;
  frame.f.planes[1] = nullptr;
  EXPECT_EQ(e.preview(frame, &faces, &result), 2);
  frame.f.planes[1] = frame.plane[1].data();
  frame.f.height = 0;
  EXPECT_EQ(e.preview(frame, &faces, &result), 2);
  EXPECT_EQ(result.count, 77);  // untouched
  EXPECT_EQ(TQAE_AgeGenderEstimation_Preview(e.memory.get(), nullptr, frame.get(), &faces, &result), 2);
  void* taken = e.engine;
  EXPECT_EQ(TQAE_InitAgeGenderEngine(e.memory.get(), &taken), 2);  // the cell is not empty
  faces.count = 0;
  frame.f.height = 48;
  EXPECT_EQ(e.preview(frame, &faces, &result), 0);
  EXPECT_EQ(result.count, 0);
  EXPECT_EQ(loadState(e.context()->worker), kIdle);
}

TEST(AgeGenderEngine, StillImagesNeedTheirEyes) {
  Engine e;
  const TestFrame frame = bgrFrame(200, 160, skin, skin, skin);
  // The second face reaches past the frame, so no eyes are located for it.
  TQAE_RECT rects[2] = {{40, 30, 139, 149}, {150, 100, 260, 200}};
  int32_t codes[2] = {1, 1};
  TQAE_FACEINPUT faces{rects, codes, 2};
  TQAE_AGEGENDERRESULT result{};
  ASSERT_EQ(TQAE_AgeGenderEstimation_StaticImage(e.memory.get(), e.engine, frame.get(), &faces, &result), 0);
  EXPECT_TRUE(result.gender[0] == 0 || result.gender[0] == 1);
  EXPECT_GE(result.age[0], 1);
  EXPECT_LE(result.age[0], 80);
  EXPECT_EQ(result.gender[1], -1);
  EXPECT_EQ(result.age[1], 0);
}

TEST(AgeGenderEngine, EveryFormatOrientationAndBorderRunsClean) {
  Engine e;
  auto u = [](int32_t x, int32_t y) { return static_cast<uint8_t>(100 + x + y); };
  int32_t combination = 0;
  for (uint32_t format : {0x201u, 0x501u, 0x601u, 0x605u, 0x801u, 0x802u}) {
    for (int32_t h : {97, 96}) {
      const int32_t w = 131;
      const TestFrame frame =
          format == 0x201 ? bgrFrame(w, h, skin, mid, skin) : yuvFrame(format, w, h, skin, u, u);
      // Faces in every corner, the whole frame and slivers; the twelve orientation codes rotate over
      // the combinations of format and height.
      TQAE_RECT rects[6] = {{0, 0, 40, 50},         {w - 41, 0, w - 1, 50},
                            {0, h - 51, 40, h - 1}, {w - 41, h - 51, w - 1, h - 1},
                            {0, 0, w - 1, h - 1},   {1, 30, 3, 90}};
      int32_t codes[6];
      for (int32_t i = 0; i < 6; ++i) codes[i] = (combination * 6 + i) % 12 + 1;
      ++combination;
      TQAE_FACEINPUT faces{rects, codes, 6};
      TQAE_AGEGENDERRESULT result{};
      ASSERT_EQ(TQAE_AgeGenderEstimation_StaticImage(e.memory.get(), e.engine, frame.get(), &faces, &result),
                0)
          << std::hex << format;
      ASSERT_EQ(e.preview(frame, &faces, &result), 0);
      e.waitForRun();
    }
  }
}

TEST(AgeGenderEngine, AFullHdRunFitsTheBlock) {
  Engine e;
  const TestFrame frame = yuvFrame(0x802, 1920, 1080, skin, mid, mid);
  TQAE_RECT rect{800, 400, 1099, 759};
  int32_t code = 3;
  TQAE_FACEINPUT faces{&rect, &code, 1};
  TQAE_AGEGENDERRESULT result{};
  ASSERT_EQ(e.preview(frame, &faces, &result), 0);
  e.waitForRun();
  EXPECT_EQ(e.context()->worker->resultCode, 0);
  EXPECT_EQ(e.preview(frame, &faces, &result), 0);  // publishes the run, starts the next
  e.waitForRun();
}

TEST(AgeGenderEngine, EventsSignalAndTimeOut) {
  ManagedMemory memory;
  void* event = vkq_MEventCreate(memory.get());
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(vkq_MEventWait(event, 0), 0);  // nothing signalled: the wait times out, which is no failure
  EXPECT_EQ(vkq_MEventSignal(event), 0);
  EXPECT_EQ(vkq_MEventWait(event, 0xFFFFFFFFu), 0);  // returns at once, and clears the flag
  EXPECT_EQ(vkq_MEventSignal(nullptr), 2);
  EXPECT_EQ(vkq_MEventDestroy(memory.get(), event), 0);
  EXPECT_EQ(vkq_MThreadCreate(nullptr, nullptr), 0u);
  EXPECT_EQ(vkq_MThreadExit(0), 0);
}

TEST(TellanAgeGenderPreview, InitTwiceDetectAndDestroyDuringARun) {
  TellanAgeGenderPreview never;
  TQAE_AGEGENDERRESULT result{};
  TQAE_FACEINPUT none{nullptr, nullptr, 0};
  EXPECT_EQ(never.detectAGender(nullptr, &none, &result), 2);

  // A full-HD preview frame fits the object's block next to the engine.
  const TestFrame frame = yuvFrame(0x802, 1920, 1080, skin, mid, mid);
  TQAE_RECT rect{800, 400, 1099, 759};
  int32_t code = 1;
  TQAE_FACEINPUT faces{&rect, &code, 1};
  {
    TellanAgeGenderPreview p;
    EXPECT_EQ(p.init(), 0);
    EXPECT_EQ(p.init(), 0);
    EXPECT_EQ(p.detectAGender(const_cast<TQVL_OFFSCREEN*>(frame.get()), &faces, &result), 0);
    EXPECT_EQ(result.gender[0], -1);
    // Destroyed with the run most likely still going: the destructor waits for it.
  }
  TellanAgeGenderPreview again;
  EXPECT_EQ(again.init(), 0);
  EXPECT_EQ(again.uninit(), 0);
  EXPECT_EQ(again.detectAGender(const_cast<TQVL_OFFSCREEN*>(frame.get()), &faces, &result), 2);
  EXPECT_EQ(again.init(), 0);
  EXPECT_EQ(again.detectAGender(const_cast<TQVL_OFFSCREEN*>(frame.get()), &faces, &result), 0);
}

}  // namespace
