// praxon burst FRAME... -o OUT: multi-frame noise reduction of a burst of pictures of one scene.

#include <praxon/QuorviTrivane.h>
#include <praxon/quorvi_image_stabilizer4.h>

#include <cstdint>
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

using Trivane = android::QuorviTrivane;

// runBurst holds the argument list to this before it opens a file.
constexpr int kMostFrames = 10;
// The engine tracks quarter-size copies of the frames, which must hold this many pixels (480x288
// frames do), and takes no frame with a side of kMostRefusedSide pixels or less. It also scores the
// quarter-size copies for sharpness, to put the sharpest frame first, which asks frames at least
// kLeastScoredWidth wide.
constexpr int kLeastQuarterPixels = 8640;
constexpr int kMostRefusedSide = 24;
constexpr int kLeastScoredWidth = 28;

// The frames' files, opened into `files`, and their common size from their headers or lengths,
// checked against what the engine takes before any frame is read.
std::pair<int, int> burstSize(const Args& args, std::vector<FrameReader>& files) {
  const auto raw = statedSize(args);
  const std::vector<std::string>& paths = args.positional();
  for (const std::string& path : paths) files.push_back(openInput(path, raw));
  // files[0] exists because runBurst has already refused an empty list. With a single frame the
  // loop below has nothing to compare.
  const auto first = files[0].size();
  for (size_t i = 1; i < paths.size(); ++i)
    if (files[i].size() != first)
      throw UsageError(paths[i] + " is not the size of " + paths[0] + " (" +
                       sizeText(first.first, first.second) + ")");
  const auto [w, h] = first;
  const std::string tooSmall = "frames of " + sizeText(w, h) + " are too small: the engine takes ";
  if (w <= kMostRefusedSide || h <= kMostRefusedSide)
    throw UsageError(tooSmall + "no frame with a side of " + std::to_string(kMostRefusedSide) +
                     " pixels or less");
  // Only widths of 25 or more get this far, so this refuses 25 to 27. The pixel count below would
  // let some of them through: a 27x8000 frame has a quarter-size copy of 6x2000, which is 12000
  // pixels.
  if (w < kLeastScoredWidth)
    throw UsageError(tooSmall + "frames at least " + std::to_string(kLeastScoredWidth) +
                     " pixels wide, whose quarter-size copies it can score for sharpness");
  // Each side is divided and rounded down on its own, so 483x291 counts like 480x288: 120 x 72 =
  // 8640, just enough. The product is taken in long long so that large sides cannot overflow an
  // int.
  if (static_cast<long long>(w / 4) * (h / 4) < kLeastQuarterPixels)
    throw UsageError(tooSmall + "frames whose quarter-size copy (here " + sizeText(w / 4, h / 4) +
                     ") holds at least " + std::to_string(kLeastQuarterPixels) + " pixels, as 480x288 does");
  // The number of frames goes into this question along with their size, and an answer of 0 is the
  // refusal.
  if (quorvi_ImageStabilizer4_getBufferSize(w, h, static_cast<int32_t>(paths.size()), "YVU420_SEMIPLANAR") ==
      0)
    throw UsageError("frames of " + sizeText(w, h) + " are too large: their work buffer would exceed 2 GiB");
  return first;
}

// Turns the options into the engine's request. The braces zero the whole request first, so a field
// not set here reaches init as 0. A level outside its range throws in Args::integer, so no
// half-checked request is returned.
Trivane::quorvi_input_t requestOf(const Args& args, std::pair<int, int> size, int count) {
  Trivane::quorvi_input_t r{};
  r.numImages = count;
  r.width = size.first;
  r.height = size.second;
  r.blurCorrectLevel = args.integer("ghost", 3, 0, 7);
  r.lumaNoiseReductionLevel = args.integer("luma", 2, 0, 7);
  r.chromaNoiseReductionLevel = args.integer("chroma", 2, 0, 7);
  r.gain = r.saturation = r.gamma = -1;
  const int sharpness = args.integer("sharpness", 1200, 0, 10000);
  // --sharpness 0 switches the mask off; without the option it is on with a weight of 1200.
  r.unsharpMaskEnable = sharpness > 0;
  r.unsharpMaskWeight = sharpness;
  r.autoScalingEnable = !args.has("no-auto-scaling");
  r.numThreads = args.integer("threads", 4, 1, 17);
  return r;
}

// Why the engine left a frame out, from the tracker's failure bits.
std::string whyLeftOut(uint32_t bits) {
  // Asked only about frames that were not merged, so a frame without a failure bit was dropped for
  // its coverage, not by the tracker.
  if (bits == 0) return "it covers too little of the base frame";
  static const struct {
    uint32_t bit;
    const char* text;
  } kReasons[] = {{1, "too few or weak feature points matched"},
                  {2, "a low match score"},
                  {4, "no motion solved"},
                  {8, "no rough pre-alignment"},
                  {16, "its fit not confirmed, most points moving when aligned again from it"}};
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(bits));
  std::string out = std::string("the tracker could not follow it (") + hex + ":";
  // Each reason ends in a comma, and the last character is then overwritten by the bracket. Bits
  // 0x3 end as "(0x3: too few or weak feature points matched, a low match score)". A bit outside
  // the table, such as 0x20, leaves just the colon to overwrite and gives "(0x20)".
  for (const auto& r : kReasons)
    if (bits & r.bit) out += std::string(" ") + r.text + ",";
  out.back() = ')';
  return out;
}

// Entry i of both lists must be the same frame. Frames are printed counting from 1, like the ids
// runBurst gives the engine.
void printFrameStatus(const std::vector<std::string>& paths,
                      const std::vector<Trivane::frameStatus_t>& status) {
  int merged = 0;
  for (const auto& s : status) merged += s.merged != 0;
  std::printf("merged %d of %zu frames\n", merged, status.size());
  for (size_t i = 0; i < status.size(); ++i) {
    if (status[i].merged)
      std::printf("  frame %zu (%s): merged\n", i + 1, paths[i].c_str());
    else
      std::printf("  frame %zu (%s): left out: %s\n", i + 1, paths[i].c_str(),
                  whyLeftOut(status[i].trackerBits).c_str());
  }
}

}  // namespace

int runBurst(const Args& args) {
  args.expectPositional(1, SIZE_MAX, "FRAME...");
  args.require("o", "-o OUT");
  const int count = static_cast<int>(args.positional().size());
  if (count > kMostFrames)
    throw UsageError("takes at most " + std::to_string(kMostFrames) + " frames, not " +
                     std::to_string(count));
  const std::string out = args.text("o");
  checkOutputName(out);
  std::vector<FrameReader> files;
  const auto size = burstSize(args, files);
  checkOutputSize(out, size.first, size.second);
  Trivane::quorvi_input_t request = requestOf(args, size, count);
  // These frames own the pixels; the engine's inputs below hold bare pointers into them. The list
  // must therefore stay alive and unchanged until processImages returns.
  std::vector<Frame> frames;
  frames.reserve(files.size());
  for (FrameReader& file : files) frames.push_back(file.read());

  Trivane engine(nullptr, nullptr, nullptr, nullptr);
  int status = engine.init(request);
  if (status != 0)
    throw UsageError("cannot start on frames of " + sizeText(size.first, size.second) + ": " +
                     statusText(status));
  android::Vector<Trivane::ZSLBuffers_t> inputs;
  for (int i = 0; i < count; ++i) {
    Frame& f = frames[static_cast<size_t>(i)];
    inputs.add({static_cast<uint32_t>(i + 1), f.width, f.height, f.stride(), f.luma(), f.chroma()});
  }
  Frame result = makeFrame(size.first, size.second);
  // The output carries id 0, which no input has, since theirs run from 1 to count. The engine
  // writes straight into the planes of `result`.
  Trivane::ZSLBuffers_t output{
      0, result.width, result.height, result.stride(), result.luma(), result.chroma()};
  Trivane::ZSLBuffers_t noScratch{};
  // The engine gets a bare pointer to this array, without a length, so it needs one entry for each
  // input frame.
  std::vector<Trivane::frameStatus_t> frameStatus(static_cast<size_t>(count));
  status = engine.processImages(inputs, noScratch, output, frameStatus.data());
  // This status has to be tested before the general one below, which would also catch it and
  // report a plain failure.
  if (status == static_cast<int>(0x80000000u))
    throw UsageError("no frame could be merged (" + statusText(status) + ")");
  if (status != 0) throw UsageError("the burst failed: " + statusText(status));
  // Reached only with status 0, so a failed burst never gets as far as writing OUT.
  writeFrame(out, result);
  printFrameStatus(args.positional(), frameStatus);
  if (args.has("records")) printRecordsOf(engine);
  return 0;
}

}  // namespace praxon::host
