// praxon age-gender IN --face L,T,R,B: the age and gender class of one face of a picture, through
// TellanAgeGenderPreview as a camera stack drives it, one preview frame after another.

#include <praxon/TellanAgeGenderPreview.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "frame_io.h"

namespace praxon::host {

int runAgeGender(const Args& args) {
  args.allowOnly({"face", "orientation", "raw"});
  if (args.positional().size() != 1 || !args.has("face")) throw UsageError("needs IN and --face L,T,R,B");
  std::optional<std::pair<int, int>> raw;
  if (args.has("raw")) raw = args.size("raw");
  Frame frame = readFrame(args.positional()[0], raw);
  const std::vector<int> f = args.integers("face", 4);
  if (f[0] < 0 || f[1] < 0 || f[2] >= frame.width || f[3] >= frame.height || f[0] >= f[2] || f[1] >= f[3]) {
    throw UsageError("the face must lie inside the " + std::to_string(frame.width) + " x " +
                     std::to_string(frame.height) + " picture with left < right and top < bottom");
  }
  int32_t orientation = args.integer("orientation", 1);
  if (orientation < 1 || orientation > 12) throw UsageError("--orientation takes 1 to 12");

  TQVL_OFFSCREEN offscreen{TQAE_FORMAT_NV21,
                           frame.width,
                           frame.height,
                           {frame.luma(), frame.chroma(), nullptr, nullptr},
                           {frame.stride(), frame.stride(), 0, 0}};
  TQAE_RECT rect{f[0], f[1], f[2], f[3]};
  TQAE_FACEINPUT faces{&rect, &orientation, 1};
  TQAE_AGEGENDERRESULT result{};
  android::TellanAgeGenderPreview estimator;
  int status = estimator.init();
  if (status != 0) throw UsageError("cannot start the estimator: " + std::to_string(status));
  // The estimates arrive a few preview frames late: offer the same frame until the face is decided.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  do {
    status = estimator.detectAGender(&offscreen, &faces, &result);
    if (status != 0) throw UsageError("the estimator failed: " + std::to_string(status));
    if (result.gender[0] != -1) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < deadline);
  if (result.gender[0] == -1) throw UsageError("no estimate within 30 seconds");
  std::printf("age %d, gender class %d\n", result.age[0], result.gender[0]);
  return 0;
}

}  // namespace praxon::host
