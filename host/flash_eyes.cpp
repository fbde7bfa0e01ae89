// praxon flash-eyes IN -o OUT --face LEFT,TOP,WIDTH,HEIGHT --eyes X1,Y1,X2,Y2: repaints flash-red,
// white and blue-bright pupils of one face.

#include <praxon/ZanFlashEyes.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "frame_io.h"
#include "input_size.h"
#include "picture_writer.h"
#include "records.h"

namespace praxon::host {
namespace {

constexpr int kNarrowFace = 100;  // faces up to this wide may have eye windows below minRoiSide

// Each eye must lie inside the picture, and inside the face's box or near it: within half the face's
// width or height of the box.
void checkFace(const Rect& face, const std::vector<int>& eyes, int width, int height) {
  for (int k = 0; k < 2; ++k) {
    const long long x = eyes[2 * k], y = eyes[2 * k + 1];
    const std::string point =
        "eye " + std::to_string(k + 1) + " at " + std::to_string(x) + "," + std::to_string(y);
    if (x < 0 || y < 0 || x >= width || y >= height)
      throw UsageError(point + " lies outside the " + sizeText(width, height) + " picture");
    if (x < static_cast<long long>(face.left) - face.width / 2 || x >= face.right() + face.width / 2 ||
        y < static_cast<long long>(face.top) - face.height / 2 || y >= face.bottom() + face.height / 2)
      throw UsageError(point + " lies far outside the face");
  }
  if (eyes[0] == eyes[2] && eyes[1] == eyes[3]) throw UsageError("the two eye points are the same");
}

}  // namespace

int runFlashEyes(const Args& args) {
  args.expectPositional(1, 1, "IN");
  args.require("o", "-o OUT");
  args.require("face", "--face LEFT,TOP,WIDTH,HEIGHT");
  args.require("eyes", "--eyes X1,Y1,X2,Y2");
  const std::string out = args.text("o");
  checkOutputName(out);
  const Rect box = args.rect("face");
  const std::vector<int> eyes = args.integers("eyes", 4);
  FrameReader input = openInput(args.positional()[0], statedSize(args));
  const auto [w, h] = input.size();
  checkOutputSize(out, w, h);
  checkFace(box, eyes, w, h);
  // The starting parameters documented with ZanFlashEyes.h for the distance between the eye points
  // (checked above to lie inside the picture, so well inside 32 bits).
  const double eyeDistance = std::hypot(double(eyes[2]) - eyes[0], double(eyes[3]) - eyes[1]);
  flashEyeInputParams_t params = flashEyeStartingParams(static_cast<int32_t>(eyeDistance));
  if (args.has("white")) params.whiteEyeCorrectiEnable = 1;
  // The eye windows are roiRatio of the eye distance, at least minRoiSide on faces wider than
  // kNarrowFace: a window without pixels leaves the corrector nothing to search.
  if (box.width <= kNarrowFace &&
      static_cast<int>(static_cast<float>(static_cast<int32_t>(eyeDistance)) * params.roiRatio) < 1) {
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%g", static_cast<double>(params.roiRatio));
    throw UsageError("the eye points lie too close together: on a face up to " + std::to_string(kNarrowFace) +
                     " pixels wide the eye windows are " + ratio +
                     " of their distance, which leaves them no pixel");
  }
  Frame frame = input.read();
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
    if (status != 0) throw UsageError("cannot convert the faces' region: " + statusText(status));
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
