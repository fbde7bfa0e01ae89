// praxon flash-eyes IN -o OUT --face LEFT,TOP,WIDTH,HEIGHT --eyes X1,Y1,X2,Y2: repaints flash-red,
// white and blue-bright pupils of one face.

#include <praxon/ZanFlashEyes.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "frame_io.h"
#include "records.h"

namespace praxon::host {
namespace {

// The starting point documented with ZanFlashEyes.h, chosen on flash photographs of frontal faces
// some 85 pixels between the eyes.
flashEyeInputParams_t startingParams() {
  flashEyeInputParams_t p{};
  p.flashEyeEnable = 1;
  p.replace = 1;
  p.maxNumFaces = 10;
  p.blueBrightDetectEnable = 1;
  p.redEyeCorrectEnable = 1;
  p.whiteEyeCorrectiEnable = 0;
  p.blueBrightCorrectionEnable = 1;
  p.roiRatio = 0.56f;
  p.maxRoiSide = 128;
  p.minRoiSide = 40;
  p.maxDetectThreshold = 110;
  p.minDetectThreshold = 76;
  p.maxLumaIntensity = 60;
  p.minLumaDeltaIntensity = 20;
  p.maxAngleError = 10;
  p.minCRDetectRED = 144;
  p.minDeltaYCRRED = 29;
  p.minDeltaCBCRRED = 38;
  p.minCRDetectionRED2 = 145;
  p.minDeltaYCRRED2 = 32;
  p.minDeltaCBCRRED2 = 24;
  p.minCBDetectBLUE = 146;
  p.minDeltaCBCRBLUE = 30;
  p.maxLumaHistIntensity = 51;
  return p;
}

// Each eye must lie inside the picture, and inside the face's box or near it: within half the face's
// width or height of the box.
void checkFace(const Rect& face, const std::vector<int>& eyes, int width, int height) {
  for (int k = 0; k < 2; ++k) {
    const long long x = eyes[2 * k], y = eyes[2 * k + 1];
    const std::string point =
        "eye " + std::to_string(k + 1) + " at " + std::to_string(x) + "," + std::to_string(y);
    if (x < 0 || y < 0 || x >= width || y >= height)
      throw UsageError(point + " lies outside the " + sizeText(width, height) + " picture");
    if (x < face.left - face.width / 2 || x >= face.right() + face.width / 2 ||
        y < face.top - face.height / 2 || y >= face.bottom() + face.height / 2)
      throw UsageError(point + " lies far outside the face");
  }
  if (eyes[0] == eyes[2] && eyes[1] == eyes[3]) throw UsageError("the two eye points are the same");
}

}  // namespace

int runFlashEyes(const Args& args) {
  args.allowOnly({"o", "face", "eyes", "size", "white", "records"});
  if (args.positional().size() != 1 || !args.has("o") || !args.has("face") || !args.has("eyes"))
    throw UsageError("needs IN, -o OUT, --face and --eyes");
  const std::string out = args.text("o");
  checkOutputName(out);
  const Rect box = args.rect("face");
  const std::vector<int> eyes = args.integers("eyes", 4);
  std::optional<std::pair<int, int>> raw;
  if (args.has("size")) raw = args.size("size");
  const auto [w, h] = frameSize(args.positional()[0], raw);
  checkFace(box, eyes, w, h);
  Frame frame = readFrame(args.positional()[0], raw);

  flashEyeInputParams_t params = startingParams();
  if (args.has("white")) params.whiteEyeCorrectiEnable = 1;
  Vq_faceEyes_t face{box.top, box.left, box.width, box.height, eyes[0], eyes[1], eyes[2], eyes[3]};
  Vq_frameFaces_t faces{};
  faces.count = 1;
  faces.faces = &face;
  android::ZanFlashEyes::ZSLBuffers_t buffers{frame.width, frame.height, frame.stride(), frame.luma(),
                                              frame.chroma()};
  android::Vector<VqStatsData::VqGenericDataPair_t> records;
  int status;
  {
    android::ZanFlashEyes corrector(params, &faces, &buffers);
    status = corrector.roiSelectAndConvertTo444();
    if (status != 0) throw UsageError("cannot convert the faces' region: " + std::to_string(status));
    status = corrector.process();
    corrector.convertColorsToSPu8();
    corrector.genExifPairs(records);
  }
  if (status == 1) throw UsageError("the corrector failed");
  writeFrame(out, frame);
  std::printf("%s\n", status == 0 ? "corrected" : "nothing corrected");
  if (args.has("records")) printRecords(records);
  return 0;
}

}  // namespace praxon::host
