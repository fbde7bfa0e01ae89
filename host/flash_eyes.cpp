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
#include "records.h"

namespace praxon::host {
namespace {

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
  FrameReader input(args.positional()[0], raw);
  const auto [w, h] = input.size();
  checkFace(box, eyes, w, h);
  Frame frame = input.read();

  // The starting parameters documented with ZanFlashEyes.h for the distance between the eye points
  // (checked above to lie inside the picture, so well inside 32 bits).
  const double eyeDistance = std::hypot(double(eyes[2]) - eyes[0], double(eyes[3]) - eyes[1]);
  flashEyeInputParams_t params = flashEyeStartingParams(static_cast<int32_t>(eyeDistance));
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
