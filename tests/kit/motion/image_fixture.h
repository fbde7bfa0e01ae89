#pragma once
// Small 8-bit luma images for the point, aligner and pyramid tests, rows packed.

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "kit/image/image.h"

namespace praxon::test {

class LumaImage {
 public:
  LumaImage(int32_t w, int32_t h, uint8_t fill = 0)
      : w_(w), h_(h), pixels_(static_cast<size_t>(w) * h, fill) {
    qrv_istab4_construct_Image(&image_, nullptr);
    qrv_istab4_Image_init(&image_, w, h, pixels_.data(), FORMAT_UINT8);
  }
  LumaImage(int32_t w, int32_t h, const std::function<int(int, int)>& f) : LumaImage(w, h) {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) at(x, y) = static_cast<uint8_t>(f(x, y));
  }
  LumaImage(const LumaImage&) = delete;
  LumaImage& operator=(const LumaImage&) = delete;

  uint8_t& at(int32_t x, int32_t y) { return pixels_[static_cast<size_t>(y) * w_ + x]; }
  qrv_istab4_Image* get() { return &image_; }
  int32_t width() const { return w_; }
  int32_t height() const { return h_; }

 private:
  int32_t w_, h_;
  std::vector<uint8_t> pixels_;
  qrv_istab4_Image image_;
};

// A smooth texture with detail in both directions, value 0 .. 255 at any real position.
inline double texture(double x, double y) {
  return 128 +
         60 * std::sin(x * 0.37 + 0.5 * std::cos(y * 0.21)) * std::cos(y * 0.29 + 0.3 * std::sin(x * 0.13)) +
         30 * std::sin((x + y) * 0.11);
}

}  // namespace praxon::test
