#pragma once
// What the hostile sweeps share: a random source with a few picks, host frames whose planes end flush
// against unreadable memory and whose row padding holds a pattern, and frame contents from a scene to
// flat, saturated and pure noise.

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "support/guarded_buffer.h"
#include "support/seed.h"

namespace praxon::test {

class Picks {
 public:
  explicit Picks(uint32_t seed) : rng_(seed) {}
  // A value of [lo, hi], either way round.
  int between(int lo, int hi) {
    return std::uniform_int_distribution<int>(std::min(lo, hi), std::max(lo, hi))(rng_);
  }
  bool chance(int percent) { return between(0, 99) < percent; }
  template <class T>
  T oneOf(std::initializer_list<T> values) {
    return values.begin()[between(0, static_cast<int>(values.size()) - 1)];
  }
  uint8_t byte() { return static_cast<uint8_t>(rng_()); }
  uint32_t word() { return static_cast<uint32_t>(rng_()); }

 private:
  std::mt19937 rng_;
};

enum class Fill { Flat, Black, Saturated, Noise, Ramp };

constexpr uint8_t kPadding = 0xEE;

// One plane of `rows` rows of `width` bytes at `pitch`; the last row ends at the end of the mapping.
// Padding between rows holds kPadding.
class GuardedPlane {
 public:
  GuardedPlane(int32_t width, int32_t rows, int32_t pitch)
      : width_(width), rows_(rows), pitch_(pitch), bytes_(bytesFor(width, rows, pitch), kPadding) {}
  static size_t bytesFor(int32_t width, int32_t rows, int32_t pitch) {
    if (width <= 0 || rows <= 0 || pitch < width) return 1;
    return static_cast<size_t>(pitch) * (rows - 1) + width;
  }
  uint8_t* data() { return bytes_.data(); }
  uint8_t* row(int32_t r) { return bytes_.data() + static_cast<size_t>(r) * pitch_; }
  void fill(Fill how, Picks& picks, uint8_t flat = 128) {
    for (int32_t r = 0; r < rows_; ++r)
      for (int32_t c = 0; c < width_; ++c) row(r)[c] = value(how, picks, r, c, flat);
  }
  bool paddingIntact() const {
    if (!bytes_.frontIntact()) return false;
    for (int32_t r = 0; r + 1 < rows_; ++r)
      for (int32_t c = width_; c < pitch_; ++c)
        if (bytes_.data()[static_cast<size_t>(r) * pitch_ + c] != kPadding) return false;
    return true;
  }
  std::vector<uint8_t> pixels() const {
    std::vector<uint8_t> out;
    for (int32_t r = 0; r < rows_; ++r) {
      const uint8_t* p = bytes_.data() + static_cast<size_t>(r) * pitch_;
      out.insert(out.end(), p, p + width_);
    }
    return out;
  }

 private:
  static uint8_t value(Fill how, Picks& picks, int32_t r, int32_t c, uint8_t flat) {
    switch (how) {
      case Fill::Flat:
        return flat;
      case Fill::Black:
        return 0;
      case Fill::Saturated:
        return 255;
      case Fill::Noise:
        return picks.byte();
      case Fill::Ramp:
        return static_cast<uint8_t>(r * 3 + c * 5 + picks.between(0, 12));
    }
    return 0;
  }
  int32_t width_, rows_, pitch_;
  GuardedBuffer bytes_;
};

// A YVU 4:2:0 semiplanar frame: a luma plane and height / 2 rows of V, U pairs, one pitch for both,
// each plane in a guarded mapping of its own. Sizes beyond what a test should map, and broken ones,
// get planes of one byte (`real` false): only a call that must refuse the size before it reads may
// see such a frame.
struct GuardedFrame {
  static constexpr int64_t kMostBytes = int64_t{1} << 26;
  int32_t width, height, pitch;
  bool real;
  std::unique_ptr<GuardedPlane> luma, chroma;

  GuardedFrame(int32_t w, int32_t h, int32_t p)
      : width(w), height(h), pitch(p), real(w > 0 && h > 0 && p >= w && int64_t{p} * h <= kMostBytes) {
    const bool sane = real;
    luma = std::make_unique<GuardedPlane>(sane ? w : 1, sane ? h : 1, sane ? p : 1);
    chroma = std::make_unique<GuardedPlane>(sane ? w : 1, sane ? h / 2 : 1, sane ? p : 1);
  }
  // Whether a call that cannot know the planes' extent may be given this frame: a real one, or one
  // whose geometry is broken on its face.
  bool fair() const { return real || width <= 0 || height <= 0 || pitch < width; }
  void fill(Fill how, Picks& picks) {
    luma->fill(how, picks);
    chroma->fill(how == Fill::Ramp ? Fill::Flat : how, picks, 128);
  }
  bool intact() const { return luma->paddingIntact() && chroma->paddingIntact(); }
};

inline Fill anyFill(Picks& p) {
  return p.oneOf({Fill::Flat, Fill::Black, Fill::Saturated, Fill::Noise, Fill::Ramp});
}

// The threads of this process as the kernel lists them.
inline int threadsOfThisProcess() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (const dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

// A joined thread can stay listed for a moment after its join has returned, longer on a loaded
// machine. The count once such threads have gone: the least seen over a tenth of a second.
inline int settledThreads() {
  int n = threadsOfThisProcess();
  for (int look = 0; look < 10; ++look) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    n = std::min(n, threadsOfThisProcess());
  }
  return n;
}

// Whether the threads have come down to `before` (a settled count) within two seconds.
inline bool threadsBackTo(int before) {
  for (int wait = 0; wait < 200; ++wait) {
    if (threadsOfThisProcess() <= before) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// v + d, held inside the range of int32_t.
inline int32_t near(int32_t v, int32_t d) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{v} + d, INT32_MIN, INT32_MAX));
}

// Widths and heights from broken to huge, around `usual`.
inline int32_t hostileSize(Picks& p, int32_t usual) {
  switch (p.between(0, 9)) {
    case 0:
      return p.oneOf({-2, -1, 0});
    case 1:
      return p.between(1, 8);
    case 2:
      return near(usual, p.between(-3, 3));
    case 3:
      return p.oneOf({1 << 16, 1 << 20, INT32_MAX, INT32_MIN});
    default:
      return usual;
  }
}

inline int32_t hostilePitch(Picks& p, int32_t width) {
  switch (p.between(0, 7)) {
    case 0:
      return near(width, -p.between(1, 4));
    case 1:
      return near(width, p.between(1, 40));
    case 2:
      return p.oneOf({0, -1, INT32_MAX});
    default:
      return width;
  }
}

}  // namespace praxon::test
