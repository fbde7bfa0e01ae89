// The host program's frame reader: PNG and JPEG pictures and raw .nv21 frames of a stated size, as a
// user hands them to `praxon`. The input is the file's bytes behind a choice of the name's extension
// (and, for a raw frame, of the size). Checked: a file that is read gives a frame of the size that
// the opened reader announced, of even sides and of the bytes that its size takes; every other file ends in
// the program's one-line error.

#include <unistd.h>

#include <cstdio>
#include <string>

#include "fuzz/fuzz.h"
#include "host/cli.h"
#include "host/frame_io.h"

// 4096 x 4096: read in about two seconds with the sanitizers.
constexpr long long kLargestReadPixels = 1 << 24;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace praxon::fuzz;
  FuzzedDataProvider in(data, size);
  static const std::string folder = [] {
    const char* t = std::getenv("TMPDIR");
    return std::string(t && *t ? t : "/tmp");
  }();
  const std::string ext = pick<const char*>(in, {"png", "jpg", "nv21", "PNG", "jpeg", "bmp", ""});
  std::optional<std::pair<int, int>> rawSize;
  if (in.ConsumeIntegralInRange<int>(0, 3) != 0) {
    // As the command line gives it: both at least 1.
    const int w = in.ConsumeIntegralInRange<int>(1, in.ConsumeBool() ? 64 : INT32_MAX);
    const int h = in.ConsumeIntegralInRange<int>(1, in.ConsumeBool() ? 64 : INT32_MAX);
    rawSize = std::make_pair(w, h);
  }
  const std::vector<uint8_t> bytes = in.ConsumeRemainingBytes<uint8_t>();
  const std::string path =
      folder + "/praxon-fuzz-" + std::to_string(getpid()) + (ext.empty() ? "" : "." + ext);
  FILE* f = std::fopen(path.c_str(), "wb");
  FUZZ_CHECK(f != nullptr, "cannot write %s", path.c_str());
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  try {
    // The program opens the file and asks its size first, then reads the same open file.
    praxon::host::FrameReader reader(path, rawSize);
    const std::pair<int, int> announced = reader.size();
    // A few hundred bytes of progressive JPEG can cover a picture of any size up to the program's limit
    // with runs of empty blocks: the time that takes follows the stated size, which is not a fault, but
    // would pass the per-input time limit. Larger pictures are sized, not read.
    if (static_cast<long long>(announced.first) * announced.second <= kLargestReadPixels) {
      const praxon::host::Frame frame = reader.read();
      FUZZ_CHECK(frame.width == announced.first && frame.height == announced.second,
                 "the reader said %d x %d, then gave %d x %d", announced.first, announced.second, frame.width,
                 frame.height);
      FUZZ_CHECK(frame.width >= 2 && frame.height >= 2 && frame.width % 2 == 0 && frame.height % 2 == 0,
                 "a %s file gave a %d x %d frame", ext.c_str(), frame.width, frame.height);
      FUZZ_CHECK(frame.bytes.size() == static_cast<size_t>(frame.width) * frame.height * 3 / 2,
                 "a %d x %d frame of %zu bytes", frame.width, frame.height, frame.bytes.size());
    }
  } catch (const praxon::host::UsageError&) {
    // The program's error: one line, then exit.
  }
  std::remove(path.c_str());
  return 0;
}
