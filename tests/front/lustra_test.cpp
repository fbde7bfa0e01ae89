// TellanLustra against a recording beautifier: the test defines the library's creation call and a
// table of operations that writes down every call.

#include <lustra/lustra_algorithm.h>
#include <praxon/TellanLustra.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One line of the recording. Entries that aren't effect setters reuse the two numbers for whatever
// they have, or leave 0. The defaulted comparison lets whole vectors of calls be checked with one
// EXPECT_EQ, order included.
struct Call {
  std::string op;
  int32_t face, strength;
  bool operator==(const Call&) const = default;
};

// The single global instance is how the operations reach the test: they are plain function
// pointers, can't capture anything, and ignore the algorithm pointer they are given.
struct Recorder {
  Lustra_Algorithm base;
  std::vector<Call> calls;
  // Set by a test to make that step of the library fail; 0 is success.
  int32_t createCode = 0, initCode = 0, faceInfoCode = 0, processCode = 0;
  int creates = 0, releases = 0;
  LustraFaceInfo faces{};
  TQVL_OFFSCREEN input{}, output{};
} rec;

// A string literal can't be a template argument, so the names are constexpr arrays below. Each
// name then yields its own function with the signature that the table wants.
template <const char* Name>
int32_t setter(Lustra_Algorithm*, int32_t face, int32_t strength) {
  rec.calls.push_back({Name, face, strength});
  return 0;
}
// Returns 0 so that the code under test carries on after the failure has been noted.
int32_t unused(Lustra_Algorithm*) {
  ADD_FAILURE() << "an unused slot was called";
  return 0;
}
constexpr char kSoften[] = "skinSoften", kWhiten[] = "skinWhiten", kSlender[] = "slenderFace",
               kEnlarge[] = "eyeEnlarge", kBrighten[] = "eyeBrighten", kTeeth[] = "teethWhiten",
               kShine[] = "antiShine", kTZone[] = "tZoneHighlight", kBlemish[] = "deBlemish",
               kPouch[] = "dePouch";

// Filled by position, so the order must follow the members of LustraOps. The setters share one
// signature: two of them swapped would still compile and would record each other's names.
const LustraOps kOps = {
    {unused, unused, unused},
    [](Lustra_Algorithm*) { ++rec.releases; },
    [](Lustra_Algorithm*, int32_t type) {
      // The type lands in the face field, so an "init" entry of type 1 would pass for a setter
      // call on face 1. Tests that read setterCalls() clear the list after init().
      rec.calls.push_back({"init", type, 0});
      return rec.initCode;
    },
    [](Lustra_Algorithm*) {
      rec.calls.push_back({"uninit", 0, 0});
    },
    {setter<kSoften>, unused},
    {setter<kWhiten>, unused},
    {setter<kSlender>, unused},
    {setter<kEnlarge>, unused},
    {setter<kBrighten>, unused},
    {setter<kTeeth>, unused},
    {setter<kShine>, unused},
    {setter<kTZone>, unused},
    {setter<kBlemish>, unused},
    {setter<kPouch>, unused},
    [](Lustra_Algorithm*, const TQVL_OFFSCREEN* in, const LustraFaceInfo* faces) {
      // Copied because the tests look at the descriptors after the request has returned. The plane
      // pointers inside still point at the test's own frame.
      rec.input = *in;
      rec.faces = *faces;
      rec.calls.push_back({"faces", faces->count, 0});
      return rec.faceInfoCode;
    },
    [](Lustra_Algorithm*, const TQVL_OFFSCREEN*, TQVL_OFFSCREEN* out) {
      rec.output = *out;
      rec.calls.push_back({"process", 0, 0});
      return rec.processCode;
    },
    [](Lustra_Algorithm*) { return "recorder 1.0"; },
};

}  // namespace

// Has C linkage and stands outside the unnamed namespace, so that the wrapper's call links to this
// definition. Failed attempts count as creations too, and they hand back a null algorithm.
extern "C" int32_t Create_Lustra_Algorithm(int32_t, Lustra_Algorithm** algorithm) {
  ++rec.creates;
  *algorithm = rec.createCode == 0 ? &rec.base : nullptr;
  return rec.createCode;
}

namespace {

using android::TellanLustra;

class Lustra : public testing::Test {
 protected:
  void SetUp() override {
    // The recorder outlives each test, so codes, counters and calls must be reset here. The
    // operations table is attached afterwards, because the reset wipes it.
    rec = Recorder{};
    rec.base.ops = &kOps;
  }
  // Fills every slot whatever n is, so n may exceed the capacity to test the bound. Face i gets
  // left 10i and top 20i, each edge pair 5 apart; face 3 is 30, 60, 35, 65.
  static TellanLustra::faceData_t faces(int n) {
    TellanLustra::faceData_t f{};
    f.faceCount = n;
    for (int i = 0; i < TellanLustra::kMaxFaces; ++i) {
      f.rect[i] = {10 * i, 20 * i, 10 * i + 5, 20 * i + 5};
      f.faceAngle[i] = 1;
    }
    return f;
  }
  // Runs one whole request and returns its code. Faces and beauty mode go in first, then the list
  // is cleared, so that it holds just what processImages() itself called.
  int process(TellanLustra& l, int mode, int level, int n) {
    const TellanLustra::faceData_t f = faces(n);
    l.setFaceData(&f, false, 1, 1);
    const VQ_beauty_params_t b{mode, level, 0};
    l.setBeautyModeParam(&b);
    rec.calls.clear();
    TellanLustra::ZSLBuffers_t in{64, 48, 64, frame_, frame_ + 64 * 48},
        out{64, 48, 64, out_, out_ + 64 * 48};
    return l.processImages(in, out);
  }
  // The setter calls for one face, in the order made. "faces" and "process" are left out by name,
  // since their face field holds a count or 0 and could match.
  std::vector<Call> setterCalls(int face) const {
    std::vector<Call> r;
    for (const Call& c : rec.calls)
      if (c.face == face && c.op != "faces" && c.op != "process") r.push_back(c);
    return r;
  }
  // 48 rows of luma and 24 of chroma at a pitch of 64, hence 72 rows.
  uint8_t frame_[64 * 72] = {}, out_[64 * 72] = {};
};

TEST_F(Lustra, BeforeInitThereIsNoInterface) {
  TellanLustra l(1, nullptr, nullptr);
  EXPECT_STREQ(l.getVersion(), "Unknown");
  // 5 is the answer while there is no interface.
  EXPECT_EQ(process(l, 1, 3, 1), 5);
  EXPECT_EQ(l.init(), 1);
  // A second init() succeeds without creating another algorithm, as the count of 1 shows.
  EXPECT_EQ(l.init(), 1);
  EXPECT_EQ(rec.creates, 1);
  EXPECT_STREQ(l.getVersion(), "recorder 1.0");
}

TEST_F(Lustra, AFailedInitReleasesTheInterfaceAndTheNextOneTriesAgain) {
  TellanLustra l(1, nullptr, nullptr);
  rec.initCode = 7;
  testing::internal::CaptureStderr();
  EXPECT_EQ(l.init(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "E/TellanLustra: init: Error initializing module, 7\n");
  EXPECT_EQ(rec.releases, 1);
  // Back to 5: the interface whose initialisation failed is not kept for later requests.
  EXPECT_EQ(process(l, 1, 3, 1), 5);
  rec.createCode = 3;
  testing::internal::CaptureStderr();
  EXPECT_EQ(l.init(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "E/TellanLustra: init: Error creating module, 3\n");
  rec.createCode = rec.initCode = 0;
  EXPECT_EQ(l.init(), 1);
  // One creation whose init failed, one that failed itself, and one that worked.
  EXPECT_EQ(rec.creates, 3);
}

TEST_F(Lustra, FourFacesAtLevelSevenAreHeldDownAndStayHeldDown) {
  TellanLustra l(1, nullptr, nullptr);
  ASSERT_EQ(l.init(), 1);
  ASSERT_EQ(process(l, 1, 7, 4), 0);
  for (int i = 0; i < 4; ++i) {
    // Level 7 is 74, 48, 43, 25, 43, 50, 43, 43, 1, 0; the two skin effects come first.
    const std::vector<Call> expected = {
        {kWhiten, i, 42},   {kSoften, i, 50}, {kShine, i, 43},   {kTeeth, i, 25},  {kEnlarge, i, 43},
        {kBrighten, i, 50}, {kTZone, i, 43},  {kSlender, i, 43}, {kBlemish, i, 1}, {kPouch, i, 0}};
    // With four faces, whitening falls from 48 to 42 and softening from 74 to 50; the other eight
    // strengths are those of the table.
    EXPECT_EQ(setterCalls(i), expected) << "face " << i;
  }
  EXPECT_EQ(rec.calls.back().op, "process");
  android::Vector<VqStatsData::VqGenericDataPair_t> records;
  l.genEffectExifPairs(records);
  // Ten effects for each of four faces. The records list softening before whitening, the reverse
  // of the order in which the setters are called.
  ASSERT_EQ(records.size(), 40u);
  EXPECT_STREQ(records[0].key, "skinSoften");
  EXPECT_EQ(records[0].value.i, 50);
  EXPECT_EQ(records[1].value.i, 42);
  // A level beyond the table keeps the stored, lowered strengths.
  ASSERT_EQ(process(l, 1, 8, 1), 0);
  // This request has a single face, yet the strengths are still those lowered for four.
  EXPECT_EQ(setterCalls(0)[0], (Call{kWhiten, 0, 42}));
  EXPECT_EQ(setterCalls(0)[1], (Call{kSoften, 0, 50}));
}

// Ages outside the table fall to its nearest end: -5 gives the same strengths as 9, and 130 the
// same as 65.
TEST_F(Lustra, AgeAndGenderChooseTheRow) {
  struct Case {
    int age, gender, soften, whiten;
  } cases[] = {
      {9, 0, 10, 0},  {25, 0, 40, 20}, {65, 0, 30, 10}, {130, 0, 30, 10},
      {-5, 0, 10, 0}, {9, 1, 20, 10},  {45, 7, 40, 30}, {59, 1, 40, 20},
  };
  TellanLustra l(0, nullptr, nullptr);
  ASSERT_EQ(l.init(), 1);
  for (const Case& c : cases) {
    const TellanLustra::faceData_t f = faces(1);
    l.setFaceData(&f, false, 1, 1);
    const VQ_age_gender_t ag{1, {c.age}, {c.gender}};
    l.setAgeGender(&ag);
    // In mode 2 the strengths come from age and gender, so level 0 is no obstacle here; in mode 1
    // it ends the request with code 2.
    const VQ_beauty_params_t b{2, 0, 0};
    l.setBeautyModeParam(&b);
    rec.calls.clear();
    TellanLustra::ZSLBuffers_t in{64, 48, 64, frame_, frame_ + 64 * 48};
    ASSERT_EQ(l.processImages(in, in), 0);
    // Data type 0: the two skin effects only.
    EXPECT_EQ(setterCalls(0), (std::vector<Call>{{kWhiten, 0, c.whiten}, {kSoften, 0, c.soften}}))
        << "age " << c.age << " gender " << c.gender;
  }
}

TEST_F(Lustra, CameraFacesGiveRectanglesAndCodesFromTheRoll) {
  VQ_cam_face_detection_data_t cam{};
  cam.faceCount = 9;  // more than the list holds: five are taken
  // Both sides of the first limit: 23 still gives code 1, while 24 gives 3 and -24 gives 2. At 69
  // the sign no longer matters, and both give 4.
  const int8_t rolls[5] = {-24, 23, 69, 24, -69};
  for (int i = 0; i < 5; ++i) {
    cam.faces[i].x = 100 + i;
    cam.faces[i].y = 50;
    cam.faces[i].width = 40;
    cam.faces[i].height = 20;
    cam.faces[i].attributes[0] = static_cast<uint8_t>(60 + i);
    // The roll is a signed value kept in an unsigned byte: -24 is stored as 232 and must be read
    // back as signed.
    cam.faces[i].attributes[6] = static_cast<uint8_t>(rolls[i]);
  }
  TellanLustra l(1, nullptr, nullptr);
  l.setFaceData(&cam, true, 2.0, 0.5);
  TellanLustra::faceData_t f{};
  l.getFaceData(&f);
  EXPECT_EQ(f.faceCount, 5);
  EXPECT_EQ(f.faceAngle[0], 2);
  EXPECT_EQ(f.faceAngle[1], 1);
  EXPECT_EQ(f.faceAngle[2], 4);
  EXPECT_EQ(f.faceAngle[3], 3);
  EXPECT_EQ(f.faceAngle[4], 4);
  EXPECT_EQ(f.smileDegree[2], 62);
  // Face 1 is x 101, y 50, 40 by 20. Scaled by 2 across and 0.5 down: 101 * 2 = 202, 50 * 0.5 =
  // 25, 141 * 2 = 282, 70 * 0.5 = 35.
  EXPECT_EQ(f.rect[1].left, 202);
  EXPECT_EQ(f.rect[1].top, 25);
  EXPECT_EQ(f.rect[1].right, 282);
  EXPECT_EQ(f.rect[1].bottom, 35);
}

// A camera face whose far edges lie past the 32-bit range: each edge is the true x + width (y +
// height), scaled when asked, then held to the range.
TEST_F(Lustra, CameraFacesAtTheEndOfTheRangeKeepTheirTrueEdges) {
  constexpr int32_t kMax = INT32_MAX, kMin = INT32_MIN;
  // Scaling comes before the limit: holding 2^31 + 89 to the range first would give 1073741823,
  // not 1073741868. Fractions are dropped toward zero, so -536870912.25 becomes -536870912.
  struct Case {
    int32_t x, y, width, height;
    bool scale;  // by 0.5 across, 0.25 down
    int32_t left, top, right, bottom;
  } cases[] = {
      {kMax - 10, kMax - 5, 100, 200, false, kMax - 10, kMax - 5, kMax, kMax},
      // (2^31 - 11) / 2 = 1073741818.5, (2^31 - 6) / 4 = 536870910.5, (2^31 + 89) / 2 = 1073741868.5,
      // (2^31 + 194) / 4 = 536870960.5.
      {kMax - 10, kMax - 5, 100, 200, true, 1073741818, 536870910, 1073741868, 536870960},
      {kMin + 10, kMin, -100, -1, false, kMin + 10, kMin, kMin, kMin},
      // (-2^31 + 10) / 2, -2^31 / 4, (-2^31 - 90) / 2, (-2^31 - 1) / 4 = -536870912.25.
      {kMin + 10, kMin, -100, -1, true, -1073741819, -536870912, -1073741869, -536870912},
      // (2^32 - 2) / 2 is the largest value again; (2^31 - 1) / 4 = 536870911.75.
      {kMax, 0, kMax, kMax, true, 1073741823, 0, kMax, 536870911},
  };
  for (const Case& c : cases) {
    VQ_cam_face_detection_data_t cam{};
    cam.faceCount = 1;
    cam.faces[0].x = c.x, cam.faces[0].y = c.y, cam.faces[0].width = c.width, cam.faces[0].height = c.height;
    TellanLustra l(1, nullptr, nullptr);
    // The factors are passed in the unscaled cases too, which shows that they have no effect
    // unless scaling is asked for.
    l.setFaceData(&cam, c.scale, 0.5, 0.25);
    const auto& r = l.getFaceDataPtr()->rect[0];
    SCOPED_TRACE(testing::Message() << c.x << " + " << c.width << ", " << c.y << " + " << c.height
                                    << (c.scale ? " scaled" : ""));
    EXPECT_EQ(r.left, c.left);
    EXPECT_EQ(r.top, c.top);
    EXPECT_EQ(r.right, c.right);
    EXPECT_EQ(r.bottom, c.bottom);
  }
}

TEST_F(Lustra, OrientationCodesBecomeDegreesAndCountsAreBounded) {
  TellanLustra l(1, nullptr, nullptr);
  ASSERT_EQ(l.init(), 1);
  TellanLustra::faceData_t f = faces(40);
  // Codes 1 to 12 each have their own angle. 0 and 13 lie just outside them and both give 270, the
  // same as code 3.
  const int expected[14] = {270, 0, 90, 270, 180, 30, 60, 120, 150, 210, 240, 300, 330, 270};
  for (int code = 0; code < 14; ++code) f.faceAngle[code] = code;
  l.setFaceData(&f, false, 1, 1);
  const VQ_beauty_params_t b{1, 1, 0};
  l.setBeautyModeParam(&b);
  TellanLustra::ZSLBuffers_t in{64, 48, 64, frame_, frame_ + 64 * 48};
  ASSERT_EQ(l.processImages(in, in), 0);
  EXPECT_EQ(rec.faces.count, 32);
  for (int code = 0; code < 14; ++code) EXPECT_EQ(rec.faces.angles[code], expected[code]) << "code " << code;
  // The right edge of the last face kept: 10 * 31 + 5.
  EXPECT_EQ(rec.faces.rects[31][2], 315);
  EXPECT_EQ(rec.input.format, 0x802u);
  EXPECT_EQ(rec.input.pitches[1], 64);
  EXPECT_EQ(rec.input.planes[1], frame_ + 64 * 48);
  // Chroma is one plane with the luma's pitch, so the third plane stays null.
  EXPECT_EQ(rec.input.planes[2], nullptr);
}

TEST_F(Lustra, ReportsItsOwnCodesAndTheLibrarys) {
  TellanLustra l(1, nullptr, nullptr);
  ASSERT_EQ(l.init(), 1);
  EXPECT_EQ(process(l, 1, 3, 0), 1);
  // Level 0 in mode 1 leaves nothing to apply: 2, where a request without faces gives 1.
  EXPECT_EQ(process(l, 1, 0, 1), 2);
  rec.faceInfoCode = -9;
  testing::internal::CaptureStderr();
  EXPECT_EQ(process(l, 1, 3, 1), -9);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "E/TellanLustra: facebeauty setFaceinfo error =-9\n");
  // Must be cleared first: the face information is handed over before processing, so its error
  // would end the request before processCode could matter.
  rec.faceInfoCode = 0;
  rec.processCode = 11;
  testing::internal::CaptureStderr();
  EXPECT_EQ(process(l, 1, 3, 1), 11);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "E/TellanLustra: facebeauty_Process error =11\n");
}

TEST_F(Lustra, AnEarlyExitAtEachPollAbandonsTheRequest) {
  struct Poll {
    int answerTrueAt, calls = 0;
  };
  auto ask = [](void* ctx) {
    Poll* p = static_cast<Poll*>(ctx);
    // Counts every poll and answers true at exactly one of them. The count is at least 1 when
    // compared, so an answerTrueAt of 0 never matches.
    return ++p->calls == p->answerTrueAt;
  };
  // Polls: before the faces, before the face information, per face (two), before processing.
  for (int at = 1; at <= 5; ++at) {
    Poll poll{at};
    TellanLustra l(1, &poll, ask);
    ASSERT_EQ(l.init(), 1);
    EXPECT_EQ(process(l, 1, 3, 2), 6) << "poll " << at;
    // An exit at the first poll leaves the list empty, which is why back() is guarded.
    EXPECT_TRUE(rec.calls.empty() || rec.calls.back().op != "process");
  }
  Poll never{0};
  TellanLustra l(1, &never, ask);
  ASSERT_EQ(l.init(), 1);
  EXPECT_EQ(process(l, 1, 3, 2), 0);
  // With two faces: 1 + 1 + 2 + 1. Init ran with the same callback, so this also shows that it
  // doesn't poll.
  EXPECT_EQ(never.calls, 5);
  TellanLustra noContext(1, nullptr, ask);
  // Without a context the callback isn't asked; this one would dereference the null pointer.
  EXPECT_FALSE(noContext.checkEarlyExit());
}

TEST_F(Lustra, DebugRecordsFollowWhatIsThere) {
  TellanLustra l(1, nullptr, nullptr);
  ASSERT_EQ(l.init(), 1);
  ASSERT_EQ(process(l, 1, 2, 2), 0);
  android::Vector<VqStatsData::VqGenericDataPair_t> records;
  VqStatsData::VqGenericDataPair_t first{"earlier", "%d", VqStatsData::kVqInt, {}};
  // Put in beforehand to show that both calls append to the list and leave earlier records in
  // place.
  records.add(first);
  l.genExifPairs(records);
  l.genFaceExifPairs(records);
  const char* keys[] = {"earlier",    "vendorCode", "version", "beautyMode",  "beautyLevel",
                        "faceNumber", "age",        "gender",  "smileDegree", "faceAngle",
                        "left",       "top",        "right",   "bottom"};
  // One earlier record and five for the request, then eight for each of the two faces.
  ASSERT_EQ(records.size(), 6u + 16u);
  for (size_t i = 0; i < 14; ++i) EXPECT_STREQ(records[i].key, keys[i]);
  EXPECT_STREQ(records[2].value.s, "recorder 1.0");
  EXPECT_EQ(records[2].type, VqStatsData::kVqText);
  EXPECT_EQ(records[4].value.i, 2);
  EXPECT_EQ(records[5].value.i, 2);
  EXPECT_EQ(records[6 + 8 + 4].value.i, 10);  // the second face's left
}

TEST_F(Lustra, ConfigurationReplacesOnlyTheFlaggedTables) {
  uint16_t level[7][10], male[7][10], female[7][10];
  // The tables are globals shared by every test in this program, so their contents are saved
  // before the configuration is applied.
  std::memcpy(level, android::beautyLevelArray, sizeof level);
  std::memcpy(male, android::beautyArrayForMale, sizeof male);
  std::memcpy(female, android::beautyArrayForFemale, sizeof female);
  VQ_praxonConfig_t config{};
  config.beautyMaleFlag = 1;
  for (int r = 0; r < 7; ++r)
    for (int k = 0; k < 10; ++k)
      config.beautyMale[r][k] = static_cast<uint16_t>(r * 10 + k), config.beautyLevel[r][k] = 99;
  TellanLustra l(1, nullptr, nullptr);
  l.setBeautyEffectConfig(&config);
  // Row 6, column 9 of the flagged table: 6 * 10 + 9. The level table was filled with 99 but not
  // flagged, so it keeps its 74.
  EXPECT_EQ(android::beautyArrayForMale[6][9], 69);
  EXPECT_EQ(android::beautyLevelArray[6][0], 74);
  EXPECT_EQ(std::memcmp(android::beautyArrayForFemale, female, sizeof female), 0);
  // Puts the male table back for the tests that follow. The checks above are EXPECTs, not ASSERTs,
  // so a failure among them doesn't skip this line.
  std::memcpy(android::beautyArrayForMale, male, sizeof male);
}

}  // namespace
