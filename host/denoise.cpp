// praxon denoise IN -o OUT: single-frame spatial noise reduction of one picture.

#include <praxon/QuorviSpatialNR.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "frame_io.h"
#include "records.h"

namespace praxon::host {
namespace {

// "Y,C,S": luma level 0-4, chroma level 0-3, spike removal 0 or 1.
android::QuorviSpatialNR::quorvi_pass_t passOption(const Args& args, const std::string& name,
                                                   const std::vector<int>& fallback) {
  const std::vector<int> v = args.has(name) ? args.integers(name, 3) : fallback;
  if (v[0] < 0 || v[0] > 4 || v[1] < 0 || v[1] > 3 || v[2] < 0 || v[2] > 1)
    throw UsageError("--" + name + " " + args.text(name) +
                     ": the luma level takes 0-4, the chroma level 0-3, spike removal 0 or 1");
  return {v[0], v[1], v[2]};
}

}  // namespace

int runDenoise(const Args& args) {
  args.allowOnly({"o", "pass1", "pass2", "pass3", "size", "records"});
  if (args.positional().size() != 1 || !args.has("o")) throw UsageError("needs IN and -o OUT");
  const std::string out = args.text("o");
  checkOutputName(out);
  android::QuorviSpatialNR::quorvi_input_t params{0, 0, 0, 1, {}};
  params.pass[0] = passOption(args, "pass1", {2, 2, 1});
  if (args.has("pass2")) params.pass[params.numPasses++] = passOption(args, "pass2", {});
  if (args.has("pass3")) params.pass[params.numPasses++] = passOption(args, "pass3", {});
  std::optional<std::pair<int, int>> raw;
  if (args.has("size")) raw = args.size("size");
  Frame frame = readFrame(args.positional()[0], raw);
  params.width = frame.width;
  params.height = frame.height;

  android::QuorviSpatialNR denoiser(nullptr, nullptr);
  int status = denoiser.init(params);
  if (status != 0) throw UsageError("cannot initialise the denoiser: " + statusText(status));
  android::QuorviSpatialNR::ZSLBuffer_t in{frame.width, frame.height, frame.stride(), frame.luma(),
                                           frame.chroma()};
  android::QuorviSpatialNR::ZSLBuffer_t none{0, 0, 0, nullptr, nullptr};
  status = denoiser.processImage(in, none);
  denoiser.deinit();
  if (status != 0) throw UsageError("the denoiser failed: " + statusText(status));
  writeFrame(out, frame);
  if (args.has("records")) printRecordsOf(denoiser);
  return 0;
}

}  // namespace praxon::host
