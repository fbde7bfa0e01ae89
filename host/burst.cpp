// praxon burst FRAME... -o OUT: multi-frame noise reduction of a burst of pictures of one scene.

#include <praxon/QuorviTrivane.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "frame_io.h"
#include "records.h"

namespace praxon::host {
namespace {

int level(const Args& args, const std::string& name, int fallback, int highest) {
  const int v = args.integer(name, fallback);
  if (v < 0 || v > highest) throw UsageError("--" + name + " takes 0 to " + std::to_string(highest));
  return v;
}

std::vector<Frame> readBurst(const Args& args) {
  std::optional<std::pair<int, int>> raw;
  if (args.has("size")) raw = args.size("size");
  std::vector<Frame> frames;
  for (const std::string& path : args.positional()) {
    frames.push_back(readFrame(path, raw));
    if (frames.back().width != frames[0].width || frames.back().height != frames[0].height)
      throw UsageError(path + " is not the size of " + args.positional()[0]);
  }
  return frames;
}

android::QuorviTrivane::quorvi_input_t requestOf(const Args& args, const Frame& first, int count) {
  android::QuorviTrivane::quorvi_input_t r{};
  r.numImages = count;
  r.width = first.width;
  r.height = first.height;
  r.blurCorrectLevel = level(args, "ghost", 3, 7);
  r.lumaNoiseReductionLevel = level(args, "luma", 2, 7);
  r.chromaNoiseReductionLevel = level(args, "chroma", 2, 7);
  r.gain = r.saturation = r.gamma = -1;
  const int sharpness = level(args, "sharpness", 1200, 10000);
  r.unsharpMaskEnable = sharpness > 0;
  r.unsharpMaskWeight = sharpness;
  r.autoScalingEnable = !args.has("no-auto-scaling");
  r.numThreads = level(args, "threads", 4, 17);
  return r;
}

}  // namespace

int runBurst(const Args& args) {
  args.allowOnly(
      {"o", "size", "ghost", "luma", "chroma", "sharpness", "no-auto-scaling", "threads", "records"});
  if (args.positional().empty() || !args.has("o")) throw UsageError("needs FRAME... and -o OUT");
  if (args.positional().size() > 10) throw UsageError("takes at most 10 frames");
  const std::string out = args.text("o");
  checkOutputName(out);
  std::vector<Frame> frames = readBurst(args);
  const int count = static_cast<int>(frames.size());
  android::QuorviTrivane::quorvi_input_t request = requestOf(args, frames[0], count);

  android::QuorviTrivane engine(nullptr, nullptr, nullptr, nullptr);
  int status = engine.init(request);
  if (status != 0)
    throw UsageError("cannot start on frames of " + std::to_string(frames[0].width) + "x" +
                     std::to_string(frames[0].height) + ": " + statusText(status));
  android::Vector<android::QuorviTrivane::ZSLBuffers_t> inputs;
  for (int i = 0; i < count; ++i) {
    Frame& f = frames[static_cast<size_t>(i)];
    inputs.add({static_cast<uint32_t>(i + 1), f.width, f.height, f.stride(), f.luma(), f.chroma()});
  }
  Frame result = makeFrame(frames[0].width, frames[0].height);
  android::QuorviTrivane::ZSLBuffers_t output{
      0, result.width, result.height, result.stride(), result.luma(), result.chroma()};
  android::QuorviTrivane::ZSLBuffers_t noScratch{};
  status = engine.processImages(inputs, noScratch, output);
  if (status != 0) throw UsageError("the burst failed: " + statusText(status));
  writeFrame(out, result);
  if (args.has("records")) printRecordsOf(engine);
  return 0;
}

}  // namespace praxon::host
