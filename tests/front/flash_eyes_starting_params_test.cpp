// The documented starting parameters, for the eye distance, on a drawn face at the size of a small
// picture and at the size of a phone's photograph.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "drawn_eyes.h"

namespace {

using android::ZanFlashEyes;
using praxon::test::Colour;
using praxon::test::paintDisc;
using praxon::test::Scene;

// Two eyes `d` pixels apart on skin, each drawn in proportion to the eye distance: a white of 0.17 d,
// an iris of 0.1 d with a dark rim, a flash-red pupil of 0.065 d with a glint of 0.02 d.
struct DrawnFace {
  Scene scene;
  int d, y, x1, x2;
  int pupil() const { return static_cast<int>(std::lround(0.065 * d)); }
};

DrawnFace drawnFace(int d) {
  const int width = 2 * d + 2 * (d / 4), height = d + d / 2;
  DrawnFace f{praxon::test::skinScene(width + width % 2, height + height % 2), d, d / 2, d / 2 + d / 4,
              d / 2 + d / 4 + d};
  for (int x : {f.x1, f.x2}) {
    auto at = [&](double share) { return std::max(1, static_cast<int>(std::lround(share * d))); };
    paintDisc(f.scene, x, f.y, at(0.17), {205, 128, 128});
    paintDisc(f.scene, x, f.y, at(0.115), {40, 128, 128});
    paintDisc(f.scene, x, f.y, at(0.1), {90, 132, 122});
    paintDisc(f.scene, x, f.y, f.pupil(), {90, 200, 100});
    paintDisc(f.scene, x, f.y, at(0.02), {250, 128, 128});
  }
  return f;
}

struct Result {
  int process = -1;
  int redLeft = 0;      // pupil pixels whose Cr still reads red
  int changedAway = 0;  // pixels changed beyond the iris
};

Result correct(DrawnFace& f, const flashEyeInputParams_t& params) {
  const Scene before = f.scene;
  Vq_faceEyes_t face{0, 0, f.scene.width, f.scene.height, f.x1, f.y, f.x2, f.y};
  Vq_frameFaces_t faces{};
  faces.count = 1;
  faces.faces = &face;
  ZanFlashEyes::ZSLBuffers_t frame = f.scene.buffers();
  Result r;
  testing::internal::CaptureStderr();
  {
    ZanFlashEyes fe(params, &faces, &frame);
    EXPECT_EQ(fe.roiSelectAndConvertTo444(), 0);
    r.process = fe.process();
    fe.convertColorsToSPu8();
  }
  testing::internal::GetCapturedStderr();
  const int iris = static_cast<int>(std::lround(0.12 * f.d));
  for (int y = 0; y < f.scene.height; ++y)
    for (int x = 0; x < f.scene.width; ++x) {
      const int dx = std::min(std::abs(x - f.x1), std::abs(x - f.x2)), dy = std::abs(y - f.y);
      const int r2 = dx * dx + dy * dy;
      if (r2 <= f.pupil() * f.pupil())
        r.redLeft += f.scene.cr(x, y) > 170;
      else if (r2 > iris * iris)
        r.changedAway += before.y(x, y) != f.scene.y(x, y) || before.cr(x, y) != f.scene.cr(x, y) ||
                         before.cb(x, y) != f.scene.cb(x, y);
    }
  return r;
}

// At 85 pixels between the eyes, the size of a small picture, and at 680, a face of a phone's
// photograph, where a window capped at 128 pixels no longer holds the red pupil.
TEST(FlashEyesStartingParams, CorrectDrawnFaceAtTwoScales) {
  for (const int d : {85, 680}) {
    SCOPED_TRACE(d);
    DrawnFace f = drawnFace(d);
    const Result r = correct(f, flashEyeStartingParams(d));
    EXPECT_EQ(r.process, 0);
    EXPECT_EQ(r.redLeft, 0);
    EXPECT_EQ(r.changedAway, 0);
  }
}

// The parameters grow with the eye distance, and the work buffers with them: the eye window is
// the documented share of the distance, never below what the small faces need.
TEST(FlashEyesStartingParams, WindowFollowsEyeDistance) {
  for (const int d : {40, 85, 170, 340, 700}) {
    SCOPED_TRACE(d);
    const flashEyeInputParams_t p = flashEyeStartingParams(d);
    EXPECT_GE(p.maxRoiSide, static_cast<int32_t>(d * p.roiRatio));
    EXPECT_GE(p.maxRoiSide, p.minRoiSide);
  }
}

}  // namespace
