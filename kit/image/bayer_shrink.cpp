// Shrink to luma of Bayer mosaics: green samples only. One sampler per storage (8-bit, 16-bit
// elements, packed 10-bit) times the green rules of the factor.

#include <algorithm>

#include "kit/image/pixel_format.h"
#include "kit/image/shrink_job.h"
#include "kit/image/shrink_to_luma.h"

namespace praxon {
namespace {

struct Bayer8Sample {
  uint32_t operator()(const uint8_t* row, ptrdiff_t c) const { return row[c]; }
};

// A 16-bit little-endian element.
struct Bayer16Sample {
  uint32_t operator()(const uint8_t* row, ptrdiff_t c) const {
    return row[2 * c] | (uint32_t{row[2 * c + 1]} << 8);
  }
};

// The upper 8 bits of a packed 10-bit sample: groups of four samples take five bytes, the first four
// holding the upper bytes.
struct PackedSample {
  uint32_t operator()(const uint8_t* row, ptrdiff_t c) const { return row[(c >> 2) * 5 + (c & 3)]; }
};

enum class PairRule { Pairs, OwnOrRight };

struct Mosaic {
  ptrdiff_t width;  // of the source row
  int32_t phase;    // (x + y + phase) even: green
  int32_t shift;    // from a sample to 8 bits
  bool green(ptrdiff_t x, ptrdiff_t y) const { return ((x + y + phase) & 1) == 0; }
  // A green of row y next to column c (c itself when it is green): the one to the right, or at the end
  // of the row the one to the left; a row of one column has no other.
  ptrdiff_t greenNear(ptrdiff_t c, ptrdiff_t y) const {
    if (green(c, y)) return c;
    if (c + 1 < width) return c + 1;
    return c > 0 ? c - 1 : c;
  }
};

uint8_t to8(uint64_t v) { return static_cast<uint8_t>(std::min<uint64_t>(v, 255)); }

// The mosaic, the sampler and the width are held in locals, which stores through the output bytes
// cannot alias, so that the row loops vectorise.
template <PairRule kPairs, class Sample>
void shrinkGreens(const ShrinkJob& job, const Mosaic& mosaic, const Sample& sampler) {
  const Mosaic m = mosaic;
  const Sample sample = sampler;
  const ptrdiff_t s = job.s;
  const ptrdiff_t x0 = job.rect.x0;
  const ptrdiff_t width = job.width;
  for (int32_t y = 0; y < job.height; ++y) {
    const ptrdiff_t cy = job.rect.y0 + s * y;
    const uint8_t* r0 = job.sourceRow(cy);
    uint8_t* out = job.destinationRow(y);
    switch (s) {
      case 1:
        for (ptrdiff_t x = 0; x < width; ++x) {
          const ptrdiff_t c = kPairs == PairRule::Pairs ? x0 + (x & ~1) : x0 + x;
          out[x] = to8(sample(r0, m.greenNear(c, cy)) >> m.shift);
        }
        break;
      case 2: {
        // Each row of a 2 x 2 block holds one green, at the same offset in every block of the row.
        const uint8_t* r1 = job.sourceRow(cy + 1);
        const ptrdiff_t g0 = m.green(x0, cy) ? 0 : 1;
        const ptrdiff_t g1 = 1 - g0;
        for (ptrdiff_t x = 0; x < width; ++x) {
          const ptrdiff_t cx = x0 + 2 * x;
          out[x] = to8(((sample(r0, cx + g0) + sample(r1, cx + g1)) >> 1) >> m.shift);
        }
        break;
      }
      case 3: {
        const uint8_t* r1 = job.sourceRow(cy + 1);
        const uint8_t* r2 = job.sourceRow(cy + 2);
        for (ptrdiff_t x = 0; x < width; ++x) {
          const ptrdiff_t cx = x0 + 3 * x;
          const uint32_t sum =
              m.green(cx, cy) ? sample(r0, cx) + sample(r0, cx + 2) + sample(r2, cx) + sample(r2, cx + 2)
                              : sample(r0, cx + 1) + sample(r1, cx) + sample(r1, cx + 2) + sample(r2, cx + 1);
          out[x] = to8((sum >> 2) >> m.shift);
        }
        break;
      }
      case 4: {
        const uint8_t* r2 = job.sourceRow(cy + 2);
        const ptrdiff_t g = m.green(x0, cy) ? 0 : 1;
        for (ptrdiff_t x = 0; x < width; ++x) {
          const ptrdiff_t c = x0 + 4 * x + g;
          out[x] =
              to8(((sample(r0, c) + sample(r0, c + 2) + sample(r2, c) + sample(r2, c + 2)) >> 2) >> m.shift);
        }
        break;
      }
      default:
        for (ptrdiff_t x = 0; x < width; ++x) {
          const ptrdiff_t cx = x0 + s * x;
          uint64_t sum = 0;
          ptrdiff_t n = 0;
          for (ptrdiff_t r = cy; r < cy + s; ++r) {
            const uint8_t* row = job.sourceRow(r);
            for (ptrdiff_t c = cx + (m.green(cx, r) ? 0 : 1); c < cx + s; c += 2, ++n) sum += sample(row, c);
          }
          out[x] = to8((sum >> m.shift) / static_cast<uint64_t>(n));
        }
        break;
    }
  }
}

// The member's steps in the order that its group reports failures in.
template <PairRule kPairs, class Sample>
KitStatus runBayerShrink(qrv_istab4_Image* destination, const qrv_istab4_Image* source,
                         const qrv_istab4_Rect* rect, int32_t s, FormatFamily family, int64_t bytesPerSample,
                         bool formatFirst) {
  const bool known = source && isFamily(source->format, family);
  if (formatFirst && !known) return STATUS_BAD_ARGUMENT;
  ShrinkJob job;
  const int64_t width = source ? source->width : 0;
  const int64_t rowBytes = family == FormatFamily::Bayer10Packed ? width * 5 / 4 : width * bytesPerSample;
  PRAXON_TRY(checkShrink(job, destination, source, rect, s, rowBytes));
  PRAXON_TRY(prepareShrinkDestination(job));
  if (!known) return STATUS_BAD_ARGUMENT;
  const FormatInfo& f = *formatInfo(source->format);
  shrinkGreens<kPairs>(job, Mosaic{source->width, f.greenPhase, f.sampleShift}, Sample{});
  return STATUS_OK;
}

}  // namespace
}  // namespace praxon

using namespace praxon;

extern "C" {

KitStatus qrv_istab4_ImageBayer8_toYUint8Shrink(qrv_istab4_Image* destination, const qrv_istab4_Image* source,
                                                const qrv_istab4_Rect* rect, int32_t s) {
  return runBayerShrink<PairRule::Pairs, Bayer8Sample>(destination, source, rect, s, FormatFamily::Bayer8, 1,
                                                       false);
}

KitStatus qrv_istab4_ImageBayer10Unpacked_toYUint8Shrink(qrv_istab4_Image* destination,
                                                         const qrv_istab4_Image* source,
                                                         const qrv_istab4_Rect* rect, int32_t s) {
  return runBayerShrink<PairRule::Pairs, Bayer16Sample>(destination, source, rect, s,
                                                        FormatFamily::Bayer10Unpacked, 2, true);
}

KitStatus qrv_istab4_ImageBayer12Unpacked_toYUint8Shrink(qrv_istab4_Image* destination,
                                                         const qrv_istab4_Image* source,
                                                         const qrv_istab4_Rect* rect, int32_t s) {
  return runBayerShrink<PairRule::Pairs, Bayer16Sample>(destination, source, rect, s,
                                                        FormatFamily::Bayer12Unpacked, 2, true);
}

KitStatus qrv_istab4_ImageBayer16_toYUint8Shrink(qrv_istab4_Image* destination,
                                                 const qrv_istab4_Image* source, const qrv_istab4_Rect* rect,
                                                 int32_t s) {
  return runBayerShrink<PairRule::Pairs, Bayer16Sample>(destination, source, rect, s, FormatFamily::Bayer16,
                                                        2, true);
}

KitStatus qrv_istab4_ImageBayer10M8L2Packed_toYUint8Shrink(qrv_istab4_Image* destination,
                                                           const qrv_istab4_Image* source,
                                                           const qrv_istab4_Rect* rect, int32_t s) {
  return runBayerShrink<PairRule::OwnOrRight, PackedSample>(destination, source, rect, s,
                                                            FormatFamily::Bayer10Packed, 0, false);
}

}  // extern "C"
