// Rotating converters to gray, in double precision and in 16.16 fixed point.

#include "agegender/core/codes.h"
#include "agegender/crop/rotate_converters.h"
#include "agegender/crop/rotate_sampling.h"

using namespace praxon;
using namespace praxon::agegender;

namespace {

// How a gray converter reads a frame: bytes per pixel of plane 0 and whether it holds B, G, R.
struct GrayRead {
  // Distance between neighbouring samples in a row; without colour, the byte at offset 0 of each
  // step is taken as the gray value.
  int32_t step;
  bool colour;
};

bool grayRead(uint32_t code, GrayRead* r) {
  const PixelFormat* f = formatFor(code, kRotateGray);
  if (!f) return false;
  *r = {bytesPerPixel(f->layout), f->layout == Layout::kBgr};
  return true;
}

bool usable(const uint8_t* dst, const TQVL_OFFSCREEN* f) {
  return dst && f && f->planes[0] && f->width > 0 && f->height > 0;
}

// What both converters do before they sample: read the format, build the mapping and give its 16.16
// words (a, b, x0, y0) to the caller, then check the sizes and the pointers. `code` is the converter's
// answer where `write` is false.
struct Start {
  int32_t code = kOk;
  bool write = false;
  GrayRead read{};
  RotateMapping m{};
  int32_t a = 0, b = 0, x0 = 0, y0 = 0;
};

// The order of the checks shows in the results. An unread format returns before the four words are
// written, while an empty output returns kOk with the words filled in, even for a null dst, so a
// caller can ask for the mapping alone.
Start start(const uint8_t* dst, int32_t dstW, int32_t dstH, const TQVL_OFFSCREEN* f, int32_t degrees,
            int32_t srcCx, int32_t srcCy, int32_t dstCx, int32_t dstCy, float scale, int32_t* aOut,
            int32_t* bOut, int32_t* x0Out, int32_t* y0Out) {
  Start s;
  if (!f || !grayRead(f->format, &s.read)) {
    s.code = kUnsupportedFormat;
    return s;
  }
  s.m = rotateMapping(degrees, srcCx, srcCy, dstCx, dstCy, scale, scale);
  const double angle = static_cast<double>(degrees) * 3.141592653589793 / 180.0;
  // One output column moves the frame position by (a, -b), one row by (b, a). At 0 degrees and
  // scale 0.5, a is 131072, two frame pixels, and b is 0; at 90 degrees and scale 1, a is 0 and b
  // is 65536.
  s.a = saturateCast<int32_t>(65536.0 * std::cos(angle) / scale);
  s.b = saturateCast<int32_t>(65536.0 * std::sin(angle) / scale);
  s.x0 = saturateCast<int32_t>(65536.0 * s.m.x0);
  s.y0 = saturateCast<int32_t>(65536.0 * s.m.y0);
  if (aOut) *aOut = s.a;
  if (bOut) *bOut = s.b;
  if (x0Out) *x0Out = s.x0;
  if (y0Out) *y0Out = s.y0;
  if (dstW <= 0 || dstH <= 0) return s;
  if (!usable(dst, f)) {
    s.code = kBadArgument;
    return s;
  }
  s.write = true;
  return s;
}

}  // namespace

extern "C" int32_t qvkSizeColorRotate_ToGray8(uint8_t* dst, int32_t dstW, int32_t dstH, int32_t dstPitch,
                                              const TQVL_OFFSCREEN* f, int32_t mirror, int32_t degrees,
                                              int32_t srcCx, int32_t srcCy, int32_t dstCx, int32_t dstCy,
                                              float scale, int32_t* aOut, int32_t* bOut, int32_t* x0Out,
                                              int32_t* y0Out) {
  const Start s =
      start(dst, dstW, dstH, f, degrees, srcCx, srcCy, dstCx, dstCy, scale, aOut, bOut, x0Out, y0Out);
  if (!s.write) return s.code;
  const GrayRead& read = s.read;
  forEachOutput(dst, dstW, dstH, dstPitch, 1, mirror != 0, s.m, [&](uint8_t* out, double xs, double ys) {
    // Computed once per output pixel and shared by the channels, which differ only in the byte
    // offset c.
    const Taps t = tapsAt(xs, ys, f->width, f->height);
    const auto channel = [&](int c) {
      return
          [&, c](int32_t x, int32_t y) { return static_cast<double>(planeRow(f, 0, y)[x * read.step + c]); };
    };
    if (read.colour) {
      const double b = blend(t, channel(0)), g = blend(t, channel(1)), r = blend(t, channel(2));
      *out = clampByte(0.587 * g + 0.299 * r + 0.114 * b);  // the BT.601 luma weights
    } else {
      *out = clampByte(blend(t, channel(0)));
    }
  });
  return kOk;
}

extern "C" int32_t qvkSizeColorRotate_ToGray8_Fix(uint8_t* dst, int32_t dstW, int32_t dstH, int32_t dstPitch,
                                                  const TQVL_OFFSCREEN* f, int32_t mirror, int32_t degrees,
                                                  int32_t srcCx, int32_t srcCy, int32_t dstCx, int32_t dstCy,
                                                  float scale, int32_t* aOut, int32_t* bOut, int32_t* x0Out,
                                                  int32_t* y0Out) {
  const Start s =
      start(dst, dstW, dstH, f, degrees, srcCx, srcCy, dstCx, dstCy, scale, aOut, bOut, x0Out, y0Out);
  if (!s.write) return s.code;
  const GrayRead& read = s.read;
  const int32_t a = s.a, b = s.b, x0 = s.x0, y0 = s.y0;
  const int32_t width = f->width, height = f->height;
  // Blends channel c of plane 0 at 16.16 position (X, Y); the result is 0 .. 255.
  const auto sample = [&](int32_t X, int32_t Y, int c) -> int32_t {
    // The shift rounds down, also below zero, so the fraction stays within 0 to 65535: X = -32768,
    // half a pixel left of the frame, gives xi = -1 and fx = 32768.
    const int32_t xi = X >> 16, yi = Y >> 16;
    const int32_t fx = X - xi * 65536, fy = Y - yi * 65536;
    int32_t ya, yb;
    if (yi < 0)
      ya = yb = 0;
    else if (yi < height - 1)
      ya = yi, yb = yi + 1;
    else
      ya = yb = height - 1;
    // Returns the row's value times 65536, keeping the fraction for the vertical blend. Bytes 10
    // and 20 with fx = 16384 give 819200, which is 12.5.
    const auto row = [&](int32_t y) -> int64_t {
      const uint8_t* p = planeRow(f, 0, y);
      if (xi >= 0 && xi < width - 1) {
        return int64_t{65536 - fx} * p[xi * read.step + c] + int64_t{fx} * p[(xi + 1) * read.step + c];
      }
      // Left of the frame or from the last column on, one edge pixel takes the full weight, so the
      // byte at xi + 1 is not read past the row.
      const int32_t x = xi < 0 ? 0 : width - 1;
      return int64_t{p[x * read.step + c]} * 65536;
    };
    const int64_t top = row(ya), bottom = row(yb);
    // Needs 64 bits, as fy times the difference can reach about 2^40. With top 12.5, bottom 20 and
    // fy = 32768 the blend is 16.25, stored as 16.
    const int64_t v = (top + ((int64_t{fy} * (bottom - top)) >> 16)) >> 16;
    return static_cast<int32_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
  };
  for (int32_t j = 0; j < dstH; ++j) {
    // Positions wrap in unsigned arithmetic where a mapping leaves the 16.16 range.
    uint32_t X = static_cast<uint32_t>(x0) + static_cast<uint32_t>(j) * static_cast<uint32_t>(b);
    // Each row starts from x0 and y0 afresh, so the steps taken along one row do not carry over
    // into the next.
    uint32_t Y = static_cast<uint32_t>(y0) + static_cast<uint32_t>(j) * static_cast<uint32_t>(a);
    uint8_t* row = dst + static_cast<ptrdiff_t>(j) * dstPitch;
    for (int32_t i = 0; i < dstW; ++i) {
      const int32_t xs = static_cast<int32_t>(X), ys = static_cast<int32_t>(Y);
      int32_t v;
      if (read.colour) {
        // Weights for R, G and B in units of 1 / 32768. They add up to 32766, so white, three
        // times 255, comes out as 254.
        v = (9797 * sample(xs, ys, 2) + 19234 * sample(xs, ys, 1) + 3735 * sample(xs, ys, 0)) >> 15;
      } else {
        v = sample(xs, ys, 0);
      }
      // Mirroring changes only where the byte is stored; the frame positions advance in the same
      // order.
      row[mirror ? dstW - 1 - i : i] = static_cast<uint8_t>(v);
      X += static_cast<uint32_t>(a);
      // Subtracted because an output row runs along (cos, -sin) in the frame, whose y grows
      // downwards.
      Y -= static_cast<uint32_t>(b);
    }
  }
  return kOk;
}
