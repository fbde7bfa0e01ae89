// The two face-region resamplers. They differ in the codes and formats they take and in their edge
// test: the fine one blends up to the region's far column and row, the coarse one strictly inside.
// Every read is clamped into the frame, so a region that ends one pixel outside it reads the edge.

#include "agegender/eyes/region_resampler.h"

#include "agegender/core/codes.h"
#include "agegender/core/pixel_formats.h"

#include <algorithm>
#include <cstddef>

namespace praxon::agegender {
namespace {

enum class Turn { kUpright, kClockwise, kCounterClockwise, kHalf };

// Channels of one frame pixel as the resamplers weigh them.
struct Pixel {
  int32_t c[3];
};

// Reads frame pixels by their layout; `channels` of them, combined by `gray` with the resamplers'
// weights (BT.601 in 1/1024 for 16-bit pixels, BT.709 in 1/65536 for byte triples).
struct Reader {
  const TQVL_OFFSCREEN* f;
  Layout layout;
  int32_t channels;

  Pixel at(int32_t x, int32_t y) const {
    x = std::clamp(x, 0, f->width - 1);
    y = std::clamp(y, 0, f->height - 1);
    const uint8_t* p = planeRow(f, 0, y) + static_cast<ptrdiff_t>(x) * bytesPerPixel(layout);
    switch (layout) {
      case Layout::kRgb565:
      case Layout::kBgr565: {
        const uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8);
        return {{static_cast<int32_t>((v & 31) * 8), static_cast<int32_t>(((v >> 5) & 63) * 4),
                 static_cast<int32_t>(((v >> 11) & 31) * 8)}};
      }
      case Layout::kBgr:
      case Layout::kRgb:
      case Layout::kBgrx:
        return {{p[0], p[1], p[2]}};
      default:
        return {{p[lumaByte(layout)], 0, 0}};
    }
  }

  // Gray from the channels in stored order: the 5-6-5 forms by the BT.601 weights in Q10 (0.299,
  // 0.587, 0.114), the byte forms by the BT.709 weights in Q16 (0.2127, 0.7152, 0.0722).
  int32_t gray(const int32_t v[3]) const {
    switch (layout) {
      case Layout::kRgb565:
        return (306 * v[0] + 601 * v[1] + 117 * v[2]) >> 10;
      case Layout::kBgr565:
        return (306 * v[2] + 601 * v[1] + 117 * v[0]) >> 10;
      case Layout::kBgr:
      case Layout::kBgrx:
        return (4730 * v[0] + 46869 * v[1] + 13938 * v[2]) >> 16;
      case Layout::kRgb:
        return (4730 * v[2] + 46869 * v[1] + 13938 * v[0]) >> 16;
      default:
        return v[0];
    }
  }
};

Reader readerOf(const TQVL_OFFSCREEN* f, const PixelFormat& format) {
  const bool colour = format.layout == Layout::kRgb565 || format.layout == Layout::kBgr565 ||
                      format.layout == Layout::kBgr || format.layout == Layout::kRgb ||
                      format.layout == Layout::kBgrx;
  return {f, format.layout, colour ? 3 : 1};
}

// One channel blended: rows first, then columns, each kept to a byte as the fixed-point steps do.
int32_t blendChannel(int32_t p00, int32_t p10, int32_t p01, int32_t p11, int32_t fx, int32_t fy) {
  const int32_t top = ((p00 * 65536 + fx * (p10 - p00)) >> 16) & 255;
  const int32_t bottom = ((p01 * 65536 + fx * (p11 - p01)) >> 16) & 255;
  return (top * 65536 + fy * (bottom - top)) >> 16;
}

struct Region {
  int32_t l, t, w, h;
};

enum class EdgeRule { kFine, kCoarse, kNone, kPerAxis };

// Where destination row j starts in the frame and how it steps per column, in 16.16, by turn.
struct RowWalk {
  int64_t X, Y, dX, dY;
};

RowWalk rowWalk(Turn turn, const Region& r, int32_t j, int32_t stepX, int32_t stepY) {
  const int64_t left = int64_t{r.l} * 65536, top = int64_t{r.t} * 65536;
  const int64_t right = int64_t{r.l + r.w} * 65536, bottom = int64_t{r.t + r.h} * 65536;
  switch (turn) {
    case Turn::kUpright:
      return {left, top + int64_t{j} * stepY, stepX, 0};
    case Turn::kClockwise:
      return {left + int64_t{j} * stepY, bottom, 0, -stepX};
    case Turn::kCounterClockwise:
      return {right - int64_t{j} * stepY, top, 0, stepX};
    default:
      return {right, bottom - int64_t{j} * stepY, -stepX, 0};
  }
}

// The gray value at 16.16 position (X, Y): blended from its four neighbours, or the pixel itself
// where the edge rule says the neighbours lie outside the region.
int32_t sampleAt(const Reader& read, const Region& r, EdgeRule edge, int64_t X, int64_t Y) {
  int32_t x0 = static_cast<int32_t>(X >> 16), y0 = static_cast<int32_t>(Y >> 16);
  int32_t fx = static_cast<int32_t>(X - int64_t{x0} * 65536),
          fy = static_cast<int32_t>(Y - int64_t{y0} * 65536);
  bool blendIt;
  switch (edge) {
    case EdgeRule::kFine:
      blendIt = x0 + 1 <= r.l + r.w && y0 + 1 <= r.t + r.h;
      break;
    case EdgeRule::kCoarse:
      blendIt = x0 + 1 < r.l + r.w && y0 + 1 < r.t + r.h;
      break;
    case EdgeRule::kNone:
      blendIt = true;
      break;
    default: {  // each axis clamped to the region's last column and row by itself
      blendIt = true;
      if (x0 - r.l >= r.w - 1) x0 = r.l + r.w - 1, fx = 0;
      if (y0 - r.t >= r.h - 1) y0 = r.t + r.h - 1, fy = 0;
      break;
    }
  }
  const Pixel p00 = read.at(x0, y0);
  if (!blendIt) return read.gray(p00.c);
  // A neighbour of weight 0 is not read.
  const Pixel p10 = fx ? read.at(x0 + 1, y0) : p00;
  const Pixel p01 = fy ? read.at(x0, y0 + 1) : p00;
  const Pixel p11 = (fx && fy) ? read.at(x0 + 1, y0 + 1) : (fx ? p10 : p01);
  int32_t v[3] = {};
  for (int32_t c = 0; c < read.channels; ++c)
    v[c] = blendChannel(p00.c[c], p10.c[c], p01.c[c], p11.c[c], fx, fy);
  return read.gray(v);
}

void resample(const Reader& read, AGEGENDER_qvkImage* dst, Region r, bool mirror, Turn turn, EdgeRule edge) {
  const int32_t dstW = dst->width, dstH = dst->height;
  if (dstH < 1 || dstW < 1) return;
  const bool quarter = turn == Turn::kClockwise || turn == Turn::kCounterClockwise;
  const int64_t spanX = quarter ? r.h : r.w, spanY = quarter ? r.w : r.h;
  const int32_t stepX = static_cast<int32_t>((spanX * 65536) / dstW);
  const int32_t stepY = static_cast<int32_t>((spanY * 65536) / dstH);
  for (int32_t j = 0; j < dstH; ++j) {
    RowWalk w = rowWalk(turn, r, j, stepX, stepY);
    uint8_t* out = dst->data + static_cast<ptrdiff_t>(j) * dst->pitch;
    for (int32_t i = 0; i < dstW; ++i, w.X += w.dX, w.Y += w.dY)
      out[mirror ? dstW - 1 - i : i] = static_cast<uint8_t>(sampleAt(read, r, edge, w.X, w.Y));
  }
}

bool usable(const AGEGENDER_qvkImage* dst, const TQVL_OFFSCREEN* f) {
  return dst && dst->data && f && f->planes[0] && f->width > 0 && f->height > 0;
}

}  // namespace
}  // namespace praxon::agegender

using namespace praxon::agegender;

namespace {

bool turnOf(int32_t orientation, Turn* turn) {
  switch (orientation) {
    case 1:
    case 5:
    case 12:
      *turn = Turn::kUpright;
      return true;
    case 2:
    case 6:
    case 7:
      *turn = Turn::kClockwise;
      return true;
    case 3:
    case 10:
    case 11:
      *turn = Turn::kCounterClockwise;
      return true;
    default:
      return false;  // half turns and unknown codes draw nothing
  }
}

// The fine resampler's format row and its edge rule; null for what it does not draw.
const PixelFormat* fineRule(uint32_t code, bool mirror, int32_t orientation, EdgeRule* edge) {
  const PixelFormat* f = formatFor(code, kFineResampler);
  if (!f) return nullptr;
  if (mirror && (f->users & kFineNoMirror)) return nullptr;
  if (mirror && (f->users & kFineMirrorUpright) && orientation > 3) return nullptr;
  *edge = (!mirror && (f->users & kFineBlendAlways)) ? EdgeRule::kNone : EdgeRule::kFine;
  return f;
}

}  // namespace

bool praxon::agegender::fineResamplerDraws(uint32_t format, int32_t mirror, int32_t orientation) {
  Turn turn;
  EdgeRule edge;
  return turnOf(orientation, &turn) && fineRule(format, mirror != 0, orientation, &edge) != nullptr;
}

extern "C" int32_t AGEGENDER_vkCvtSizeColor(AGEGENDER_qvkImage* dst, int32_t l, int32_t t, int32_t w,
                                            int32_t h, const TQVL_OFFSCREEN* frame, int32_t mirror,
                                            int32_t orientation) {
  if (!usable(dst, frame)) return kOk;
  Turn turn;
  EdgeRule edge;
  if (!turnOf(orientation, &turn)) return kOk;
  const PixelFormat* format = fineRule(frame->format, mirror != 0, orientation, &edge);
  if (!format) return kOk;
  resample(readerOf(frame, *format), dst, {l, t, w, h}, mirror != 0, turn, edge);
  return kOk;
}

extern "C" int32_t AGEGENDER_ecl_vkCvtSizeColor(const TQVL_OFFSCREEN* frame, AGEGENDER_qvkImage* dst,
                                                int32_t l, int32_t t, int32_t w, int32_t h, int32_t mirror,
                                                int32_t turnCode) {
  if (!frame) return kBadArgument;
  const PixelFormat* format = formatFor(frame->format, kCoarseResampler);
  if (!format) return kUnsupportedFormat;
  if (turnCode < 1 || turnCode > 4 || !usable(dst, frame)) return kOk;
  const Turn turn = static_cast<Turn>(turnCode - 1);
  // Four-byte pixels clamp each axis to the region by itself.
  const EdgeRule edge = format->layout == Layout::kBgrx ? EdgeRule::kPerAxis : EdgeRule::kCoarse;
  resample(readerOf(frame, *format), dst, {l, t, w, h}, mirror != 0, turn, edge);
  return kOk;
}
