// praxon denoise IN -o OUT: single-frame spatial noise reduction of one picture.

#include <praxon/QuorviSpatialNR.h>
#include <praxon/quorvi_noise_reduction.h>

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

constexpr int kLeastSide = 10;
constexpr int kLeastSideWithChroma = 40;

// "Y,C,S": luma level 0-4, chroma level 0-3, spike removal 0 or 1.
android::QuorviSpatialNR::quorvi_pass_t passOption(const Args& args, const std::string& name,
                                                   const std::vector<int>& fallback) {
  // An empty fallback is allowed only when the option is known to be present, as for pass2 and
  // pass3 below; otherwise v[0] would read an empty list. From the command line, integers()
  // guarantees exactly three values.
  const std::vector<int> v = args.has(name) ? args.integers(name, 3) : fallback;
  if (v[0] < 0 || v[0] > 4 || v[1] < 0 || v[1] > 3 || v[2] < 0 || v[2] > 1)
    throw UsageError("--" + name + " " + args.text(name) +
                     ": the luma level takes 0-4, the chroma level 0-3, spike removal 0 or 1");
  return {v[0], v[1], v[2]};
}

}  // namespace

// The output name and the passes are checked before the input is opened, and the frame's size
// before its pixels are read.
int runDenoise(const Args& args) {
  args.expectPositional(1, 1, "IN");
  args.require("o", "-o OUT");
  const std::string out = args.text("o");
  checkOutputName(out);
  // The pass count starts at 1 because pass1 is used even when it is not given.
  android::QuorviSpatialNR::quorvi_input_t params{0, 0, 0, 1, {}};
  params.pass[0] = passOption(args, "pass1", {2, 2, 1});
  // Passes are packed without gaps: --pass3 without --pass2 lands in pass[1] and makes two passes.
  if (args.has("pass2")) params.pass[params.numPasses++] = passOption(args, "pass2", {});
  if (args.has("pass3")) params.pass[params.numPasses++] = passOption(args, "pass3", {});
  FrameReader input = openInput(args.positional()[0], statedSize(args));
  const auto [w, h] = input.size();
  checkOutputSize(out, w, h);
  // The denoiser's filters need a side of 40 pixels when any pass filters the chroma, else of 10.
  bool chroma = false;
  // The default first pass has chroma level 2, so a plain run needs sides of 40. With --pass1
  // 2,0,1 and no other pass, 10 is enough.
  for (int k = 0; k < params.numPasses; ++k) chroma = chroma || params.pass[k].clevel > 0;
  const int least = chroma ? kLeastSideWithChroma : kLeastSide;
  if (w < least || h < least)
    throw UsageError("frames of " + sizeText(w, h) + " are too small: the denoiser takes sides of at least " +
                     std::to_string(least) + " pixels" + (chroma ? " when a pass filters the chroma" : ""));
  // The denoiser's own limit, known from the size before any pixel is decoded.
  if (quorvi_NoiseReduction_getBufferSize(w, h, "YVU420_SEMIPLANAR") == 0)
    throw UsageError("frames of " + sizeText(w, h) +
                     " are too large: the denoiser's work buffer would exceed 2 GiB");
  Frame frame = input.read();
  params.width = frame.width;
  params.height = frame.height;

  android::QuorviSpatialNR denoiser(nullptr, nullptr);
  int status = denoiser.init(params);
  if (status != 0) throw UsageError("cannot initialise the denoiser: " + statusText(status));
  android::QuorviSpatialNR::ZSLBuffer_t in{frame.width, frame.height, frame.stride(), frame.luma(),
                                           frame.chroma()};
  // The second buffer is left empty; the result is taken from `frame` itself, whose input pixels
  // are overwritten.
  android::QuorviSpatialNR::ZSLBuffer_t none{0, 0, 0, nullptr, nullptr};
  status = denoiser.processImage(in, none);
  // Called before the status is tested, so that a failed run is shut down too.
  denoiser.deinit();
  if (status != 0) throw UsageError("the denoiser failed: " + statusText(status));
  writeFrame(out, frame);
  if (args.has("records")) printRecordsOf(denoiser);
  return 0;
}

}  // namespace praxon::host
