#pragma once
// Frames of the engine's formats for the age/gender tests, drawn from functions of the pixel position.

#include <praxon/host_types.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace praxon::test {

struct TestFrame {
  std::vector<uint8_t> plane[3];
  TQVL_OFFSCREEN f{};

  TestFrame() = default;
  TestFrame(const TestFrame&) = delete;
  TestFrame& operator=(const TestFrame&) = delete;
  TestFrame(TestFrame&& o) noexcept { *this = std::move(o); }
  TestFrame& operator=(TestFrame&& o) noexcept {
    for (int i = 0; i < 3; ++i) plane[i] = std::move(o.plane[i]);
    f = o.f;
    for (int i = 0; i < 3; ++i) f.planes[i] = plane[i].empty() ? nullptr : plane[i].data();
    return *this;
  }
  const TQVL_OFFSCREEN* get() const { return &f; }
};

using ByteAt = std::function<uint8_t(int32_t x, int32_t y)>;

// Sets up plane k with `rows` rows of `pitch` bytes.
inline void addPlane(TestFrame& t, int k, int32_t pitch, int32_t rows) {
  t.plane[k].assign(static_cast<size_t>(pitch) * rows, 0);
  t.f.planes[k] = t.plane[k].data();
  t.f.pitches[k] = pitch;
}

// One byte per pixel (0x701 gray, or the luma-only formats), rows padded by `pad` bytes.
inline TestFrame grayFrame(int32_t w, int32_t h, const ByteAt& luma, uint32_t format = 0x701,
                           int32_t pad = 3) {
  TestFrame t;
  t.f.format = format;
  t.f.width = w;
  t.f.height = h;
  addPlane(t, 0, w + pad, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) t.plane[0][y * (w + pad) + x] = luma(x, y);
  return t;
}

inline TestFrame bgrFrame(int32_t w, int32_t h, const ByteAt& b, const ByteAt& g, const ByteAt& r,
                          uint32_t format = 0x201) {
  TestFrame t;
  t.f.format = format;
  t.f.width = w;
  t.f.height = h;
  addPlane(t, 0, 3 * w + 1, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = &t.plane[0][y * (3 * w + 1) + 3 * x];
      p[0] = format == 0x201 ? b(x, y) : r(x, y);
      p[1] = g(x, y);
      p[2] = format == 0x201 ? r(x, y) : b(x, y);
    }
  return t;
}

// A YUV frame of format 0x501, 0x601, 0x605, 0x801 or 0x802; u and v are given per chroma sample
// (half resolution; for 0x501 per pixel pair).
inline TestFrame yuvFrame(uint32_t format, int32_t w, int32_t h, const ByteAt& y, const ByteAt& u,
                          const ByteAt& v) {
  TestFrame t;
  t.f.format = format;
  t.f.width = w;
  t.f.height = h;
  const int32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
  if (format == 0x501) {
    addPlane(t, 0, 4 * cw + 4, h);
    for (int32_t r = 0; r < h; ++r)
      for (int32_t c = 0; c < cw; ++c) {
        uint8_t* p = &t.plane[0][r * t.f.pitches[0] + 4 * c];
        p[0] = y(2 * c, r);
        p[1] = u(c, r);
        p[2] = y(2 * c + 1, r);
        p[3] = v(c, r);
      }
    return t;
  }
  addPlane(t, 0, w + 2, h);
  for (int32_t r = 0; r < h; ++r)
    for (int32_t c = 0; c < w; ++c) t.plane[0][r * (w + 2) + c] = y(c, r);
  if (format == 0x601 || format == 0x605) {
    addPlane(t, 1, cw + 1, ch);
    addPlane(t, 2, cw + 1, ch);
    const int ui = format == 0x601 ? 1 : 2, vi = 3 - ui;
    for (int32_t r = 0; r < ch; ++r)
      for (int32_t c = 0; c < cw; ++c) {
        t.plane[ui][r * (cw + 1) + c] = u(c, r);
        t.plane[vi][r * (cw + 1) + c] = v(c, r);
      }
  } else {
    addPlane(t, 1, w + 2, ch);
    for (int32_t r = 0; r < ch; ++r)
      for (int32_t c = 0; c < cw; ++c) {
        uint8_t* p = &t.plane[1][r * (w + 2) + 2 * c];
        p[0] = format == 0x801 ? u(c, r) : v(c, r);
        p[1] = format == 0x801 ? v(c, r) : u(c, r);
      }
  }
  return t;
}

}  // namespace praxon::test
