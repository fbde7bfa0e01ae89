// praxon age-gender IN --face LEFT,TOP,WIDTH,HEIGHT: the age and gender of one face of a picture,
// through TellanAgeGenderPreview as a camera stack drives it, one preview frame after another.

#include <praxon/TellanAgeGenderPreview.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "frame_io.h"
#include "input_size.h"

namespace praxon::host {

namespace {

// The gender network's classes, as its model was trained.
const char* genderWord(int32_t gender) {
  switch (gender) {
    case 0:
      return "male";
    case 1:
      return "female";
    default:
      return "unknown";
  }
}

}  // namespace

int runAgeGender(const Args& args) {
  args.expectPositional(1, 1, "IN");
  args.require("face", "--face LEFT,TOP,WIDTH,HEIGHT");
  const Rect face = args.rect("face");
  int32_t orientation = args.integer("orientation", 1, 1, 12);
  FrameReader input = openInput(args.positional()[0], statedSize(args));
  const auto [w, h] = input.size();
  if (face.left < 0 || face.top < 0 || face.right() > w || face.bottom() > h || face.width < 2 ||
      face.height < 2)
    throw UsageError("the face must lie inside the " + sizeText(w, h) +
                     " picture and be at least 2 pixels wide and high");
  Frame frame = input.read();

  TQVL_OFFSCREEN offscreen{TQAE_FORMAT_NV21,
                           frame.width,
                           frame.height,
                           {frame.luma(), frame.chroma(), nullptr, nullptr},
                           {frame.stride(), frame.stride(), 0, 0}};
  // The engine's rectangles are inclusive of their right column and bottom row.
  TQAE_RECT rect{face.left, face.top, static_cast<int32_t>(face.right() - 1),
                 static_cast<int32_t>(face.bottom() - 1)};
  TQAE_FACEINPUT faces{&rect, &orientation, 1};
  TQAE_AGEGENDERRESULT result{};
  android::TellanAgeGenderPreview estimator;
  int status = estimator.init();
  if (status != 0) throw UsageError("cannot start the estimator: " + statusText(status));
  // The estimates arrive a few preview frames late: offer the same frame until the face is decided.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  do {
    status = estimator.detectAGender(&offscreen, &faces, &result);
    if (status == 4)
      throw UsageError("the estimator ran out of memory: a " + sizeText(w, h) +
                       " frame does not fit its block beside the engine (about 8.5 megapixels at most)");
    if (status != 0) throw UsageError("the estimator failed: " + statusText(status));
    if (result.gender[0] != -1) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < deadline);
  if (result.gender[0] == -1) throw UsageError("no estimate within 30 seconds");
  std::printf("%s, age %d\n", genderWord(result.gender[0]), result.age[0]);
  return 0;
}

}  // namespace praxon::host
