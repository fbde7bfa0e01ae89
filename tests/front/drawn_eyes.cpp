/*
 * Draws synthetic eyes into a YVU 4:2:0 frame and supplies matching corrector settings. A scene
 * starts as uniform skin, and an eye is then painted over it as concentric discs from the largest
 * to the smallest, each covering the middle of the one before. The painting order therefore
 * decides which rings stay visible.
 */
#include "drawn_eyes.h"

namespace praxon::test {

void paintDisc(Scene& s, int cx, int cy, int r, Colour c) {
  for (int y = cy - r; y <= cy + r; ++y)
    for (int x = cx - r; x <= cx + r; ++x) {
      // Pixels outside the frame are skipped, so an eye may overlap its edge.
      if (x < 0 || y < 0 || x >= s.width || y >= s.height ||
          (x - cx) * (x - cx) + (y - cy) * (y - cy) > r * r)
        continue;
      s.bytes[static_cast<size_t>(y) * s.width + x] = c.y;
      // Four pixels share one Cr, Cb pair: x = 13, y = 7 writes bytes 12 and 13 of chroma row 3. A
      // disc's colour can thus spill one pixel past its edge, and the last disc painted wins.
      uint8_t* pair = s.chroma() + (y / 2) * s.width + x / 2 * 2;
      pair[0] = c.cr;
      pair[1] = c.cb;
    }
}

Scene skinScene(int width, int height) {
  Scene s{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3 / 2)};
  for (int i = 0; i < width * height; ++i) s.bytes[i] = kSkin.y;
  for (int i = 0; i < width * height / 2; i += 2) s.chroma()[i] = kSkin.cr, s.chroma()[i + 1] = kSkin.cb;
  return s;
}

void drawEye(Scene& s, const DrawnEye& e, Pupil pupil) {
  const int px = e.x + e.pupilDx, py = e.y + e.pupilDy;
  paintDisc(s, px, py, 10, {205, 128, 128});
  paintDisc(s, px, py, 7, {40, 128, 128});  // the dark rim of the iris
  paintDisc(s, px, py, 6, {90, 132, 122});
  switch (pupil) {
    case Pupil::Red:
      paintDisc(s, px, py, kPupilRadius, {90, 200, 100});
      paintDisc(s, px, py, 1, {250, 128, 128});
      break;
    case Pupil::White:
      paintDisc(s, px, py, kPupilRadius, {230, 128, 128});
      break;
    case Pupil::BlueBright:
      // Covers the ordinary iris at the same radius, leaving the dark rim.
      paintDisc(s, px, py, 6, {110, 118, 175});  // a bright blue iris
      paintDisc(s, px, py, kPupilRadius, {225, 124, 140});
      break;
  }
}

flashEyeInputParams_t drawnEyeParams() {
  // Zeroes every field that is not set below.
  flashEyeInputParams_t p{};
  p.flashEyeEnable = 1;
  p.maxNumFaces = 4;
  p.blueBrightDetectEnable = 1;
  p.redEyeCorrectEnable = 1;
  p.whiteEyeCorrectiEnable = 1;
  p.blueBrightCorrectionEnable = 1;
  p.roiRatio = 0.4f;
  p.maxRoiSide = 64;
  p.minRoiSide = 20;
  p.maxDetectThreshold = 160;
  p.minDetectThreshold = 80;
  p.maxLumaIntensity = 60;
  p.minLumaDeltaIntensity = 20;
  p.maxAngleError = 10;
  p.minCRDetectRED = 140;
  p.minDeltaYCRRED = 10;
  p.minDeltaCBCRRED = 30;
  p.minCRDetectionRED2 = 160;
  p.minDeltaYCRRED2 = 30;
  p.minDeltaCBCRRED2 = 50;
  p.minCBDetectBLUE = 150;
  p.minDeltaCBCRBLUE = 30;
  p.maxLumaHistIntensity = 100;
  return p;
}

}  // namespace praxon::test
