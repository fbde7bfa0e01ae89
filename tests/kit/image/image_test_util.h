#pragma once
// Test images: the bytes that hold the pixels of each plane, written out per range of format codes,
// images padded between rows with guard bytes, and patterns to fill and compare them with.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "kit/image/image.h"
#include "support/guarded_buffer.h"

namespace praxon::test {

struct PlaneExtent {
  int64_t rowBytes;  // bytes of a row that hold pixels
  int64_t rows;
};

inline bool isPlanar(int32_t f) { return f == 23 || f == 25 || f == 35; }
inline bool isSemiplanar(int32_t f) { return f == 24 || f == 26 || f == 27 || f == 28; }

// The pixel bytes of every plane of a w x h image, by the storage of each format.
inline std::vector<PlaneExtent> pixelExtents(int32_t f, int64_t w, int64_t h) {
  const int64_t halfW = (w + 1) / 2;
  const int64_t halfH = (h + 1) / 2;
  const bool subsampledRows = f == 25 || f == 26 || f == 28;
  if (isPlanar(f)) {
    const int64_t cw = f == 35 ? w : halfW;
    const int64_t ch = subsampledRows ? halfH : h;
    return {{w, h}, {cw, ch}, {cw, ch}};
  }
  if (isSemiplanar(f)) return {{w, h}, {2 * halfW, subsampledRows ? halfH : h}};
  int64_t row = 0;
  if (f >= 15 && f <= 22)
    row = 4 * halfW;
  else if (f >= 44 && f <= 47)
    row = 5 * w / 4;
  else if ((f >= 36 && f <= 39) || f == 56)
    row = w;
  else if (f == 0 || (f >= 40 && f <= 55) || f == 60 || f == 63 || f == 64)
    row = 2 * w;
  else if (f == 1 || f == 2 || f == 58 || (f >= 29 && f <= 34))
    row = 3 * w;
  else if ((f >= 3 && f <= 14) || f == 57 || f == 62)
    row = 4 * w;
  else if (f == 61)
    row = 6 * w;
  else if (f == 59)
    row = 12 * w;
  return {{row, h}};
}

inline uint8_t patternByte(uint32_t seed, int plane, int64_t row, int64_t col) {
  uint32_t v = seed ^ (static_cast<uint32_t>(plane) * 0x9E3779B9u) ^
               (static_cast<uint32_t>(row) * 0x85EBCA6Bu) ^ (static_cast<uint32_t>(col) * 0xC2B2AE35u);
  v ^= v >> 15;
  v *= 0x2C1B3C6Du;
  v ^= v >> 12;
  return static_cast<uint8_t>(v);
}

// Writes a pattern into the pixel bytes of every plane.
inline void fillPattern(const qrv_istab4_Image& image, uint32_t seed) {
  const auto extents = pixelExtents(image.format, image.width, image.height);
  for (size_t k = 0; k < extents.size(); ++k)
    for (int64_t r = 0; r < extents[k].rows; ++r)
      for (int64_t c = 0; c < extents[k].rowBytes; ++c)
        image.planes[k].data[r * image.planes[k].pitch + c] = patternByte(seed, static_cast<int>(k), r, c);
}

// Whether the pixel bytes of the two images agree (same format and size).
inline ::testing::AssertionResult samePixels(const qrv_istab4_Image& a, const qrv_istab4_Image& b) {
  if (a.format != b.format || a.width != b.width || a.height != b.height)
    return ::testing::AssertionFailure() << "different descriptions";
  const auto extents = pixelExtents(a.format, a.width, a.height);
  for (size_t k = 0; k < extents.size(); ++k)
    for (int64_t r = 0; r < extents[k].rows; ++r)
      for (int64_t c = 0; c < extents[k].rowBytes; ++c)
        if (a.planes[k].data[r * a.planes[k].pitch + c] != b.planes[k].data[r * b.planes[k].pitch + c])
          return ::testing::AssertionFailure() << "plane " << k << " row " << r << " byte " << c;
  return ::testing::AssertionSuccess();
}

// An external image whose rows are `padding` bytes longer than their pixels, the padding filled with a
// guard byte, and whose last plane ends flush against an unreadable page.
class PaddedImage {
 public:
  static constexpr uint8_t kGuard = 0xE7;

  PaddedImage(int32_t format, int32_t width, int32_t height, int32_t padding = 5) {
    const auto extents = pixelExtents(format, width, height);
    int64_t total = 0;
    for (const PlaneExtent& e : extents) total += (e.rowBytes + padding) * e.rows;
    buffer_ = std::make_unique<GuardedBuffer>(static_cast<size_t>(total > 0 ? total : 1), kGuard);
    qrv_istab4_construct_Image(&image_, nullptr);
    qrv_istab4_PlaneSlot slots[6] = {};
    const size_t n = extents.size();
    uint8_t* p = buffer_->data() + (buffer_->size() - static_cast<size_t>(total > 0 ? total : 1));
    for (size_t k = 0; k < n; ++k) {
      slots[k].address = p;
      slots[n + k].pitch = extents[k].rowBytes + padding;
      p += (extents[k].rowBytes + padding) * extents[k].rows;
    }
    if (!slots[0].address) slots[0].address = buffer_->data();
    EXPECT_EQ(qrv_istab4_Image_initWithPitch(&image_, width, height, slots, format), 0u);
    padding_ = padding;
  }

  qrv_istab4_Image* get() { return &image_; }
  const qrv_istab4_Image& operator*() const { return image_; }

  // True when every padding byte still holds the guard and nothing in front of the buffer was written.
  bool guardsIntact() const {
    if (!buffer_->frontIntact()) return false;
    const auto extents = pixelExtents(image_.format, image_.width, image_.height);
    for (size_t k = 0; k < extents.size(); ++k)
      for (int64_t r = 0; r < extents[k].rows; ++r)
        for (int64_t c = extents[k].rowBytes; c < extents[k].rowBytes + padding_; ++c)
          if (image_.planes[k].data[r * image_.planes[k].pitch + c] != kGuard) return false;
    return true;
  }

 private:
  std::unique_ptr<GuardedBuffer> buffer_;
  qrv_istab4_Image image_;
  int32_t padding_ = 0;
};

// A frame without columns of any height, described over a few caller bytes: every plane's rows lie
// on the same bytes (pitch 0), which an operation must leave as they are.
inline qrv_istab4_Image columnlessFrame(uint8_t* bytes, int32_t height, int32_t format) {
  qrv_istab4_Image i{};
  i.height = height;
  i.format = format;
  i.external = 1;
  for (qrv_istab4_ImagePlane& plane : i.planes) plane = {bytes, 0};
  return i;
}

}  // namespace praxon::test
