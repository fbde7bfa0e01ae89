// Linear stretch of one 8-bit row at Q15 source positions.

#include "kit/imageproc/row_stretch.h"
#include "common/simd.h"
#include "kit/imageproc/image_proc.h"
#include "kit/imageproc/pixels.h"

namespace praxon {

void stretchGroupUint8(uint8_t* out, const uint8_t* r, const uint16_t* offsets, int32_t fraction) {
  using namespace simd;
  // Lane j of the group lies (fraction >> 8) + offsets[j] 128ths of a pixel past r[0].
  const u16x8 t = load<u16x8>(offsets) + splat<u16x8>(fraction >> 8);
  const u8x8 whole = __builtin_convertvector(t >> 7, u8x8);
  const u16x8 weight = t & splat<u16x8>(127);
  const u16x8 left = widen(lookup8(r, whole));
  const u16x8 right = widen(lookup8(r + 1, whole));
  const u16x8 sum = left * (splat<u16x8>(128) - weight) + right * weight + splat<u16x8>(64);
  store(out, __builtin_convertvector(sum >> 7, u8x8));
}

}  // namespace praxon

extern "C" praxon::KitStatus qrv_istab4_ImageProc_resizerLineUint8(uint8_t* out, int32_t n, int32_t nvec,
                                                                   const qrv_istab4_Image* image, int32_t row,
                                                                   int32_t step, int32_t start) {
  using namespace praxon;
  // A step back would carry the positions below the row's start.
  if (!out || step < 0 || !image || !image->planes[0].data || image->width < 1 || row < 0 ||
      row >= image->height)
    return STATUS_BAD_ARGUMENT;
  const int32_t w = image->width;
  const uint8_t* r = rowOf<const uint8_t>(*image, 0, row);
  const int64_t last = int64_t{w - 1} * 32768;
  int64_t pos = start;
  int32_t i = 0;
  for (; i < n && pos < 0; ++i, pos += step) out[i] = r[0];
  // Enlarging: a group of eight needs r[b] ... r[b + 8]; its lanes step less than a pixel each.
  if (w <= n && step > 0 && step <= 32768) {
    uint16_t offsets[8];
    for (int j = 0; j < 8; ++j) offsets[j] = static_cast<uint16_t>((128 + j * step) >> 8);
    while (i < nvec && i <= n - 8 && pos >= 0 && (pos >> 15) + 8 <= w - 1) {  // n >= w >= 1: no wrap
      stretchGroupUint8(out + i, r + (pos >> 15), offsets, static_cast<int32_t>(pos & 32767));
      i += 8;
      pos += int64_t{8} * step;
    }
  }
  for (; i < n && pos < last; ++i, pos += step) {
    const int64_t b = pos >> 15, f = pos & 32767;
    out[i] = static_cast<uint8_t>(((32768 - f) * r[b] + f * r[b + 1] + 16384) >> 15);
  }
  for (; i < n; ++i) out[i] = r[w - 1];
  return STATUS_OK;
}
