// praxon flash-eyes IN -o OUT --face LEFT,TOP,WIDTH,HEIGHT --eyes X1,Y1,X2,Y2: repaints flash-red,
// white and blue-bright pupils of one face.

#include <praxon/ZanFlashEyes.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "frame_io.h"
#include "records.h"

namespace praxon::host {

int runFlashEyes(const Args& args) {
  args.allowOnly({"o", "face", "eyes", "raw", "white", "records"});
  if (args.positional().size() != 1 || !args.has("o") || !args.has("face") || !args.has("eyes"))
    throw UsageError("needs IN, -o OUT, --face and --eyes");
  const std::string out = args.text("o");
  checkOutputName(out);
  const std::vector<int> box = args.integers("face", 4), eyes = args.integers("eyes", 4);
  if (box[2] <= 0 || box[3] <= 0) throw UsageError("--face needs a positive width and height");
  std::optional<std::pair<int, int>> raw;
  if (args.has("raw")) raw = args.size("raw");
  Frame frame = readFrame(args.positional()[0], raw);

  // The starting parameters documented with ZanFlashEyes.h for the distance between the eye points.
  const double eyeDistance = std::hypot(double(eyes[2]) - eyes[0], double(eyes[3]) - eyes[1]);
  flashEyeInputParams_t params = flashEyeStartingParams(static_cast<int32_t>(std::min(eyeDistance, 1e9)));
  if (args.has("white")) params.whiteEyeCorrectiEnable = 1;
  Vq_faceEyes_t face{box[1], box[0], box[2], box[3], eyes[0], eyes[1], eyes[2], eyes[3]};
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
