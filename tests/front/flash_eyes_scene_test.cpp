// The corrector on whole frames with drawn eyes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "drawn_eyes.h"

namespace {

using android::ZanFlashEyes;
using praxon::test::DrawnEye;
using praxon::test::Pupil;
using praxon::test::Scene;

struct Outcome {
  int convert = -1, process = -1;
  std::vector<int> outcomes;
  std::string log;
};

Outcome correct(Scene& scene, std::vector<Vq_faceEyes_t> faceList, const flashEyeInputParams_t& params,
                int orientation = 0) {
  Vq_frameFaces_t faces{};
  faces.count = static_cast<int32_t>(faceList.size());
  faces.orientation = orientation;
  faces.faces = faceList.data();
  ZanFlashEyes::ZSLBuffers_t frame = scene.buffers();
  Outcome r;
  testing::internal::CaptureStderr();
  {
    ZanFlashEyes fe(params, &faces, &frame);
    r.convert = fe.roiSelectAndConvertTo444();
    r.process = fe.process();
    fe.convertColorsToSPu8();
  }
  r.log = testing::internal::GetCapturedStderr();
  for (size_t i = 0; i < faces.outcomes.size(); ++i) r.outcomes.push_back(faces.outcomes[i]);
  return r;
}

Vq_faceEyes_t faceOf(const DrawnEye& a, const DrawnEye& b) {
  const int left = std::min(a.x, b.x) - 30, top = std::min(a.y, b.y) - 30;
  const int right = std::max(a.x, b.x) + 30, bottom = std::max(a.y, b.y) + 60;
  return {top, left, right - left, bottom - top, a.x, a.y, b.x, b.y};
}

// Every pixel farther than `reach` from both eye points is as it was (chroma pairs by their pixels).
void expectUnchangedAway(const Scene& before, const Scene& after, const DrawnEye& a, const DrawnEye& b,
                         int reach) {
  auto near = [&](int x, int y) {
    return (std::abs(x - a.x) <= reach && std::abs(y - a.y) <= reach) ||
           (std::abs(x - b.x) <= reach && std::abs(y - b.y) <= reach);
  };
  int changed = 0;
  for (int y = 0; y < before.height; ++y)
    for (int x = 0; x < before.width; ++x) {
      if (near(x, y)) continue;
      changed += before.y(x, y) != after.y(x, y) || before.cr(x, y) != after.cr(x, y) ||
                 before.cb(x, y) != after.cb(x, y);
    }
  EXPECT_EQ(changed, 0);
}

struct Case {
  const char* name;
  Pupil pupil;
  bool upright;
  flashEyeInputParams_t params = praxon::test::drawnEyeParams();
};

// Red pupils by the red path alone: the white path would ask them for a white ring around as well.
flashEyeInputParams_t redOnly() {
  flashEyeInputParams_t p = praxon::test::drawnEyeParams();
  p.whiteEyeCorrectiEnable = 0;
  return p;
}

class DrawnEyes : public testing::TestWithParam<Case> {};

TEST_P(DrawnEyes, ArePaintedDarkAndNothingElseChanges) {
  const Case c = GetParam();
  Scene scene = praxon::test::skinScene(240, 200);
  const DrawnEye a = c.upright ? DrawnEye{80, 80} : DrawnEye{110, 50};
  const DrawnEye b = c.upright ? DrawnEye{160, 80} : DrawnEye{110, 130};
  praxon::test::drawEye(scene, a, c.pupil);
  praxon::test::drawEye(scene, b, c.pupil);
  const Scene before = scene;
  const Outcome r = correct(scene, {faceOf(a, b)}, c.params, c.upright ? 0 : 90);
  EXPECT_EQ(r.convert, 0);
  ASSERT_EQ(r.process, 0) << r.log << " outcomes " << (r.outcomes.empty() ? -1 : r.outcomes[0])
                          << (r.outcomes.size() > 1 ? r.outcomes[1] : -1);
  EXPECT_EQ(r.outcomes, (std::vector<int>{1, 1}));
  for (const DrawnEye& e : {a, b}) {
    EXPECT_LT(scene.y(e.x, e.y), 80) << "the pupil is dark";
    EXPECT_LT(scene.cr(e.x, e.y), 150) << "and not red";
  }
  // A window is 0.4 x 80 = 32 pixels wide, around each eye point; chroma pairs reach one more.
  expectUnchangedAway(before, scene, a, b, 18);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DrawnEyes,
                         testing::Values(Case{"RedUpright", Pupil::Red, true, redOnly()},
                                         Case{"RedAt90", Pupil::Red, false, redOnly()},
                                         Case{"RedAndWhitePaths", Pupil::Red, true},
                                         Case{"WhiteUpright", Pupil::White, true},
                                         Case{"WhiteAt90", Pupil::White, false},
                                         Case{"BlueBrightUpright", Pupil::BlueBright, true}),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(DrawnEyesTilted, AreLeftAloneWithTheAngleMessageAndTheirOutcomes) {
  Scene scene = praxon::test::skinScene(240, 200);
  const DrawnEye a{80, 80, 0, -7}, b{160, 80, 0, 7};  // the pupils' line is 10 degrees off the eyes'
  praxon::test::drawEye(scene, a, Pupil::Red);
  praxon::test::drawEye(scene, b, Pupil::Red);
  const Scene before = scene;
  flashEyeInputParams_t params = redOnly();
  params.maxAngleError = 5;
  const Outcome r = correct(scene, {faceOf(a, b)}, params);
  EXPECT_EQ(r.process, 2);
  EXPECT_NE(
      r.log.find("E/ZanFlashEyes: process False risk due to angle difference on face 0 - do not replace"),
      std::string::npos)
      << r.log;
  EXPECT_EQ(r.outcomes, (std::vector<int>{1, 1}));
  EXPECT_EQ(scene.bytes, before.bytes);
}

// Eye points far beyond the frame, millions of pixels apart: the windows are pushed to the region's
// two ends, and every size taken from the eye distance is far above the window's, so the corrector
// works alike for each such distance. The smallest pupil then has 40 points: the drawn glints (5
// points) and the red pupils around them are no candidates, and nothing is repainted.
TEST(FlashEyesFar, EyePointsMillionsApartAreTreatedAlike) {
  // Face box over the whole 160 x 96 frame: region 144 x 94; 64 x 64 windows at columns 0 and 79,
  // rows 15 to 78, the drawn eyes at their centres.
  flashEyeInputParams_t params = redOnly();
  params.blueBrightDetectEnable = 0;
  struct Run {
    Outcome outcome;
    std::vector<uint8_t> bytes;
  };
  auto run = [&](int64_t x1, int64_t x2) {
    Scene scene = praxon::test::skinScene(160, 96);
    praxon::test::drawEye(scene, {32, 47}, Pupil::Red);
    praxon::test::drawEye(scene, {111, 47}, Pupil::Red);
    const Vq_faceEyes_t face{0, 0, 160, 96, static_cast<int32_t>(x1), 47, static_cast<int32_t>(x2), 47};
    Run r{correct(scene, {face}, params), {}};
    r.bytes = scene.bytes;
    return r;
  };
  const Run base = run(-15000, 15000);
  EXPECT_EQ(base.outcome.process, 2);
  EXPECT_EQ(base.outcome.outcomes, (std::vector<int>{0, 0}));
  for (auto [x1, x2] :
       {std::pair<int64_t, int64_t>{-1500000, 1500000}, {-3000000, 40000000}, {INT32_MIN, INT32_MAX}}) {
    SCOPED_TRACE(testing::Message() << "eyes at " << x1 << " and " << x2);
    const Run far = run(x1, x2);
    EXPECT_EQ(far.outcome.process, base.outcome.process);
    EXPECT_EQ(far.outcome.outcomes, base.outcome.outcomes);
    EXPECT_TRUE(far.bytes == base.bytes) << "the frames differ";
  }
}

TEST(FlashEyesFrames, FacesInTheCornersOfASmallFrameStayInside) {
  // Regions and windows that would leave a 50 x 38 frame; the frame ends flush against its buffer.
  for (int32_t side : {16, 40, 200}) {
    Scene scene = praxon::test::skinScene(50, 38);
    praxon::test::drawEye(scene, {3, 3}, Pupil::Red);
    praxon::test::drawEye(scene, {47, 35}, Pupil::White);
    flashEyeInputParams_t params = praxon::test::drawnEyeParams();
    params.maxRoiSide = side;
    params.minRoiSide = side;
    const std::vector<Vq_faceEyes_t> faces = {
        {-10, -10, 30, 30, 3, 3, 20, 2}, {20, 30, 40, 40, 47, 35, 60, 36}, {0, 0, 50, 38, -5, -5, 55, 43}};
    const Outcome r = correct(scene, faces, params);
    EXPECT_EQ(r.convert, 0);
    EXPECT_NE(r.process, 1) << r.log;
    EXPECT_EQ(r.outcomes.size(), 6u);
  }
}

// A frame whose faces make a region of more than 2^31 - 1 pixels: refused as a region whose planes
// cannot be had, before any pixel is read (the planes here are far smaller than the sizes claim).
TEST(FlashEyesFrames, ARegionBeyond2To31PixelsIsRefusedUntouched) {
  for (int32_t side : {46400, 70000, 200000}) {
    SCOPED_TRACE(side);
    std::vector<uint8_t> bytes(64, 7);
    ZanFlashEyes::ZSLBuffers_t frame{side, side, side, bytes.data(), bytes.data() + 32};
    Vq_faceEyes_t face{0, 0, side, side, 10, 10, side - 10, 10};
    Vq_frameFaces_t faces{};
    faces.count = 1;
    faces.faces = &face;
    ZanFlashEyes fe(praxon::test::drawnEyeParams(), &faces, &frame);
    EXPECT_EQ(fe.roiSelectAndConvertTo444(), 1);
    EXPECT_EQ(fe.process(), 1);
    fe.convertColorsToSPu8();
    EXPECT_EQ(bytes, std::vector<uint8_t>(64, 7));
  }
}

TEST(FlashEyesCalls, NoFaceAndCallsOutOfOrderAreHandled) {
  Scene scene = praxon::test::skinScene(64, 48);
  const Scene before = scene;
  ZanFlashEyes::ZSLBuffers_t frame = scene.buffers();
  Vq_frameFaces_t none{};
  {
    ZanFlashEyes fe(praxon::test::drawnEyeParams(), &none, &frame);
    EXPECT_EQ(fe.roiSelectAndConvertTo444(), 0);
    EXPECT_EQ(fe.process(), 2);
    fe.convertColorsToSPu8();
  }
  Vq_faceEyes_t face{10, 10, 40, 30, 20, 20, 40, 20};
  Vq_frameFaces_t one{};
  one.count = 1;
  one.faces = &face;
  {
    ZanFlashEyes fe(praxon::test::drawnEyeParams(), &one, &frame);
    EXPECT_EQ(fe.process(), 1) << "not converted";
    fe.convertColorsToSPu8();
    EXPECT_EQ(fe.roiSelectAndConvertTo444(), 0);
    EXPECT_EQ(fe.roiSelectAndConvertTo444(), 0) << "a second conversion releases the first";
    fe.init();
  }
  {
    ZanFlashEyes fe;
    EXPECT_EQ(fe.roiSelectAndConvertTo444(), 0);
    EXPECT_EQ(fe.process(), 2);
    fe.convertColorsToSPu8();
    android::Vector<VqStatsData::VqGenericDataPair_t> records;
    fe.genExifPairs(records);
    EXPECT_EQ(records.size(), 26u);
  }
  EXPECT_EQ(scene.bytes, before.bytes);
}

TEST(FlashEyesCalls, AWindowOfSideZeroEndsTheCall) {
  Scene scene = praxon::test::skinScene(64, 48);
  flashEyeInputParams_t params = praxon::test::drawnEyeParams();
  params.roiRatio = 0;
  const Outcome r = correct(scene, {{10, 10, 40, 30, 20, 20, 40, 20}}, params);
  EXPECT_EQ(r.process, 1);
  EXPECT_EQ(r.log, "E/ZanFlashEyes: process: error on size 0 X 0 Y 0\n");
  EXPECT_TRUE(r.outcomes.empty());
}

TEST(FlashEyesRecords, ParametersInOrderThenEveryOutcome) {
  flashEyeInputParams_t params = praxon::test::drawnEyeParams();
  params.roiRatio = 0.375f;
  params.maxLumaHistIntensity = 77;
  Vq_faceEyes_t face{};
  Vq_frameFaces_t faces{};
  faces.count = 1;
  faces.faces = &face;
  faces.outcomes.add(1);
  faces.outcomes.add(0);
  ZanFlashEyes::ZSLBuffers_t frame{};
  ZanFlashEyes fe(params, &faces, &frame);
  android::Vector<VqStatsData::VqGenericDataPair_t> records;
  VqStatsData::VqGenericDataPair_t earlier{"earlier", "%d", VqStatsData::kVqInt, {}};
  records.add(earlier);
  fe.genExifPairs(records);
  ASSERT_EQ(records.size(), 1u + 26u + 2u);
  EXPECT_STREQ(records[1].key, "flashEyeEnable");
  EXPECT_STREQ(records[8].key, "whiteEyeCorrectiEnable");
  EXPECT_STREQ(records[10].key, "roiRatio");
  EXPECT_STREQ(records[10].format, "%.3f");
  EXPECT_EQ(records[10].type, VqStatsData::kVqFloat);
  EXPECT_EQ(records[10].value.f, 0.375f);
  EXPECT_STREQ(records[26].key, "maxLumaHistIntensity");
  EXPECT_EQ(records[26].value.i, 77);
  EXPECT_STREQ(records[27].key, "AlgR");
  EXPECT_EQ(records[28].value.i, 0);
  EXPECT_STREQ(fe.getVersion(), "ZanFlashEye: ver 00.00.02");
}

}  // namespace
