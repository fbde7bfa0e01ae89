// praxon age-gender IN --face LEFT,TOP,WIDTH,HEIGHT: the age and gender of one face of a picture,
// through TellanAgeGenderPreview as a camera stack drives it, one preview frame after another.

#include <praxon/TellanAgeGenderPreview.h>
#include <sys/mman.h>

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

std::string tooLarge(int width, int height) {
  return "the estimator ran out of memory: a " + sizeText(width, height) +
         " frame does not fit its block beside the engine (about 8.5 megapixels at most)";
}

// The engine's description of an NV21 frame of packed rows: the luma, then the V, U rows.
TQVL_OFFSCREEN nv21Screen(uint8_t* luma, int width, int height) {
  return {TQAE_FORMAT_NV21,
          width,
          height,
          {luma, luma + static_cast<size_t>(width) * height, nullptr, nullptr},
          {width, width, 0, 0}};
}

// Whether a frame of this size fits the estimator's block beside the engine, asked before the picture
// is decoded of an estimator of its own: the engine copies a frame into its block at its first call,
// and fails at once when the copy does not fit. The frame shown to it is of pages that are only read,
// all zero, which take no memory.
bool fitsBesideTheEngine(int width, int height, TQAE_RECT face) {
  const size_t bytes = static_cast<size_t>(width) * height / 2 * 3;
  if (bytes > android::TellanAgeGenderPreview::kMemoryBytes) return false;
  void* zeros = mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (zeros == MAP_FAILED) return true;  // the estimator tells when it runs
  TQVL_OFFSCREEN offscreen = nv21Screen(static_cast<uint8_t*>(zeros), width, height);
  int32_t orientation = 1;
  TQAE_FACEINPUT faces{&face, &orientation, 1};
  TQAE_AGEGENDERRESULT result{};
  bool fits = true;
  {
    android::TellanAgeGenderPreview probe;
    if (probe.init() == 0) fits = probe.detectAGender(&offscreen, &faces, &result) != 4;
  }  // waits for the run on the zeros
  munmap(zeros, bytes);
  return fits;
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
  // The engine's rectangles are inclusive of their right column and bottom row.
  TQAE_RECT rect{face.left, face.top, static_cast<int32_t>(face.right() - 1),
                 static_cast<int32_t>(face.bottom() - 1)};
  if (!fitsBesideTheEngine(w, h, rect)) throw UsageError(tooLarge(w, h));
  Frame frame = input.read();

  TQVL_OFFSCREEN offscreen = nv21Screen(frame.luma(), frame.width, frame.height);
  TQAE_FACEINPUT faces{&rect, &orientation, 1};
  TQAE_AGEGENDERRESULT result{};
  android::TellanAgeGenderPreview estimator;
  int status = estimator.init();
  if (status != 0) throw UsageError("cannot start the estimator: " + statusText(status));
  // The estimates arrive a few preview frames late: offer the same frame until the face is decided.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  do {
    status = estimator.detectAGender(&offscreen, &faces, &result);
    if (status == 4) throw UsageError(tooLarge(w, h));
    if (status != 0) throw UsageError("the estimator failed: " + statusText(status));
    if (result.gender[0] != -1) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < deadline);
  if (result.gender[0] == -1) throw UsageError("no estimate within 30 seconds");
  std::printf("%s, age %d\n", genderWord(result.gender[0]), result.age[0]);
  return 0;
}

}  // namespace praxon::host
