#pragma once
// Fixtures of the denoiser tests: an arena with a scheduler of a chosen number of participants, owned
// "YVU420_SEMIPLANAR" frames and "UINT8" maps in it, random and flat contents.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "kit/image/pixel_format.h"
#include "kit/image/scoped_image.h"
#include "kit/runtime/pel.h"
#include "support/test_arena.h"

namespace praxon::test {

// A scheduler over its own arena; the scheduler is too large for the stack.
class PelRig {
 public:
  explicit PelRig(int32_t participants, int32_t arenaBytes = 1 << 25) : arena_(arenaBytes) {
    EXPECT_EQ(qrv_istab4_construct_Pel(pel_.get(), arena_.env()), 0u);
    pel_->requested.participants = participants;
    if (participants > 0) {
      EXPECT_EQ(qrv_istab4_Pel_init(pel_.get()), 0u);
    }
  }
  ~PelRig() { qrv_istab4_destruct_Pel(pel_.get()); }
  PelRig(const PelRig&) = delete;
  PelRig& operator=(const PelRig&) = delete;

  qrv_istab4_Pel* pel() { return pel_.get(); }
  qrv_istab4_Env* env() { return arena_.env(); }
  int32_t bytesInUse() const { return arena_.bytesInUse(); }

 private:
  TestArena arena_;
  std::unique_ptr<qrv_istab4_Pel> pel_ = std::make_unique<qrv_istab4_Pel>();
};

inline uint8_t* lumaRow(qrv_istab4_Image& f, int32_t y) {
  return f.planes[0].data + y * static_cast<ptrdiff_t>(f.planes[0].pitch);
}
inline uint8_t* chromaRow(qrv_istab4_Image& f, int32_t r) {
  return f.planes[1].data + r * static_cast<ptrdiff_t>(f.planes[1].pitch);
}

// Every byte of every plane from `rng`, or `value`.
inline void fillRandom(qrv_istab4_Image& f, uint32_t seed, int planes) {
  std::mt19937 rng(seed);
  for (int k = 0; k < planes; ++k) {
    const int32_t rows = k == 0 ? f.height : (f.height + 1) / 2;
    for (int32_t y = 0; y < rows; ++y)
      for (int32_t x = 0; x < f.planes[k].pitch; ++x)
        f.planes[k].data[y * f.planes[k].pitch + x] = static_cast<uint8_t>(rng());
  }
}

// Noisy smooth content: a gradient with +-amplitude of noise, so that the filters take most taps.
inline void fillNoisy(qrv_istab4_Image& f, uint32_t seed, int planes, int amplitude) {
  std::mt19937 rng(seed);
  for (int k = 0; k < planes; ++k) {
    const int32_t rows = k == 0 ? f.height : (f.height + 1) / 2;
    for (int32_t y = 0; y < rows; ++y)
      for (int32_t x = 0; x < f.planes[k].pitch; ++x) {
        const int base = k == 0 ? 60 + (x + y) % 120 : 100 + (x / 2 + y) % 50 + (x & 1) * 20;
        const int v = base + static_cast<int>(rng() % (2 * amplitude + 1)) - amplitude;
        f.planes[k].data[y * f.planes[k].pitch + x] = static_cast<uint8_t>(std::clamp(v, 0, 255));
      }
  }
}

inline bool samePlanes(const qrv_istab4_Image& a, const qrv_istab4_Image& b, int planes) {
  for (int k = 0; k < planes; ++k) {
    const int32_t rows = k == 0 ? a.height : (a.height + 1) / 2;
    for (int32_t y = 0; y < rows; ++y)
      if (std::memcmp(a.planes[k].data + y * a.planes[k].pitch, b.planes[k].data + y * b.planes[k].pitch,
                      static_cast<size_t>(a.width)) != 0)
        return false;
  }
  return true;
}

}  // namespace praxon::test
