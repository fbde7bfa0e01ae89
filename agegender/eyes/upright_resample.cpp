// Turning a face upright into the locator's work image: the rectangle's top edge, found by turning
// its corners about the centre, becomes the work image's first row; each work row is sampled along
// the span of positions that lie inside the frame, the rest staying white.

#include "agegender/core/aligned_alloc.h"
#include "agegender/core/codes.h"
#include "agegender/core/pixel_formats.h"
#include "agegender/eyes/eye_engine.h"

#include "common/saturate.h"

#include <algorithm>
#include <cstring>

namespace praxon::agegender {
namespace {

// Finds the mapping from a work image to a turned frame rectangle, fills the work image by
// bilinear sampling and carries boxes found there back to the frame. Positions are Q15 fixed
// point: column c of work row r lies at X = X0 + r B + c A, Y = Y0 + r A - c B. topEdge and
// mappingOf derive those four numbers, rowSpans bounds each row with them, and sampleSpans writes
// the pixels within the bounds. resampleUpright must run before mapRecordToFrame, which needs the
// UprightMapping that it fills.
struct Rotation {
  double sine, cosine;
  int32_t sineQ15, cosineQ15;
};

// Codes 2 to 12 (the upright code 1 is never turned).
constexpr Rotation kRotations[13] = {
    {0, 1, 0, 32768},
    {0, 1, 0, 32768},
    {0.9999999999999971, 7.549789954891874e-8, 32768, 0},
    {-0.9999999999999999, 1.1924880454806035e-8, -32768, 0},
    {1.5099579909783707e-7, -0.9999999999999886, 0, -32768},
    {0.5000000126183913, 0.8660253964992068, 16384, 28377},
    {0.8660254183549017, 0.499999974763217, 28377, 16383},
    {0.8660253746435105, -0.5000000504735648, 28377, -16384},
    {0.5000000401463156, -0.8660253806059512, 16384, -28377},
    {-0.49999998509046656, -0.8660254123924617, -16383, -28377},
    {-0.8660254620662861, -0.49999989905286546, -28377, -16383},
    {-0.8660254501414079, 0.4999999197073655, -28377, 16383},
    {-0.5000001709125043, 0.8660253051080358, -16384, 28377},
};

// The last column and row count as outside because the sampler also reads x + 1 and y + 1: in a
// frame 640 wide, x may reach 638. The region is convex, so the inside part of a work row is one
// unbroken run, which a start and an end describe fully.
bool inside(int64_t X, int64_t Y, int32_t width, int32_t height) {
  return X >= 0 && Y >= 0 && (X >> 15) < width - 1 && (Y >> 15) < height - 1;
}

// Takes the position of column 0, which the caller has already found outside, and so steps once
// before the first test. Y falls as the column grows, hence the minus sign.
int32_t findStart(int64_t x, int64_t y, int64_t stepX, int64_t stepY, int32_t dstWidth, int32_t width,
                  int32_t height) {
  if (dstWidth < 2) return 1;
  for (int32_t c = 1; c < dstWidth; ++c) {
    x += stepX;
    y -= stepY;
    if (inside(x, y, width, height)) return c;
  }
  // A start past the last column makes the span empty, since rowSpans never sets an end above
  // dstWidth - 1.
  return dstWidth;
}

// The mirror of findStart: it takes the position of the last column, already known to be outside,
// and walks back no further than start.
int32_t findEnd(int64_t x, int64_t y, int64_t stepX, int64_t stepY, int32_t start, int32_t dstWidth,
                int32_t width, int32_t height) {
  if (dstWidth - 2 < start) return dstWidth - 2;
  for (int32_t c = dstWidth - 2; c >= start; --c) {
    x -= stepX;
    y += stepY;
    if (inside(x, y, width, height)) return c;
  }
  // With nothing inside, the end falls just before the start, so the sampling loop does not run
  // for this row.
  return start - 1;
}

// Gray of frame pixel (x, y), with this sampler's own integer weights for byte triples.
int32_t grayAt(const uint8_t* src, int32_t stride, Layout layout, int32_t x, int32_t y) {
  const uint8_t* p =
      src + static_cast<ptrdiff_t>(y) * stride + static_cast<ptrdiff_t>(x) * bytesPerPixel(layout);
  switch (layout) {
    case Layout::kBgr:
      // The three weights sum to 32768, so white (255, 255, 255) stays exactly 255 after the
      // shift.
      return (2365 * p[0] + 23434 * p[1] + 6969 * p[2]) >> 15;
    case Layout::kRgb:
      return (6969 * p[0] + 23434 * p[1] + 2365 * p[2]) >> 15;
    default:
      return p[lumaByte(layout)];
  }
}

// Here height comes before width, the reverse of inside and the span searches. An unknown format
// is refused before any pixel is written. Columns outside the spans are left untouched, so the
// caller fills the background first.
int32_t sampleSpans(const uint8_t* src, int32_t stride, int32_t height, int32_t width, uint32_t format,
                    uint8_t* dst, int32_t dstStride, int32_t dstHeight, const int32_t* starts,
                    const int32_t* ends, int64_t A, int64_t B, int64_t X0, int64_t Y0) {
  const PixelFormat* rule = formatFor(format, kUprightGray);
  if (!rule) return kUnsupportedFormat;
  const Layout layout = rule->layout;
  for (int32_t r = 0; r < dstHeight; ++r) {
    uint8_t* out = dst + static_cast<ptrdiff_t>(r) * dstStride;
    for (int32_t c = std::max(starts[r], 0); c <= ends[r]; ++c) {
      const int64_t X = X0 + r * B + c * A, Y = Y0 + r * A - c * B;
      if (!inside(X, Y, width, height)) continue;  // the spans say so already; kept as a bound on reads
      const int32_t x = static_cast<int32_t>(X >> 15), y = static_cast<int32_t>(Y >> 15);
      const int32_t fx = static_cast<int32_t>(X & 32767), fy = static_cast<int32_t>(Y & 32767);
      // Each weight is rounded down, so the four can sum to slightly less than 32768: fx = fy = 1
      // gives 32766, 0, 0 and 0. The 16384 added below rounds to nearest and absorbs that loss, so
      // a flat area of 255 still comes out as 255.
      const int32_t wTL = ((32768 - fx) * (32768 - fy)) >> 15, wBL = (fy * (32768 - fx)) >> 15;
      const int32_t wBR = (fx * fy) >> 15, wTR = (fx * (32768 - fy)) >> 15;
      const int64_t v = int64_t{wTL} * grayAt(src, stride, layout, x, y) +
                        int64_t{wBL} * grayAt(src, stride, layout, x, y + 1) +
                        int64_t{wBR} * grayAt(src, stride, layout, x + 1, y + 1) +
                        int64_t{wTR} * grayAt(src, stride, layout, x + 1, y) + 16384;
      out[c] = static_cast<uint8_t>(std::min<int64_t>(v >> 15, 255));
    }
  }
  return kOk;
}

// The two ends of the turned rectangle's top edge, (x0, y0) and (x1, y1), in frame pixels within the
// frame (whose last column and row are Wm and Hm).
struct TopEdge {
  int32_t x0, y0, x1, y1;
};

// The size w x h is that of the given rectangle, but the centre is that of the enlarged one. For
// code 2 (sine 1, cosine 0), centre (100, 100), w = 80 and h = 100, the edge runs from about (50,
// 140) up to (50, 60). Clamping moves a corner that falls outside the frame, which can change the
// edge's length and with it the scale.
TopEdge topEdge(const Rotation& rot, int64_t w, int64_t h, const TQAE_RECT& enlarged, int32_t Wm,
                int32_t Hm) {
  const int64_t cx = (int64_t{enlarged.left} + enlarged.right) / 2,
                cy = (int64_t{enlarged.top} + enlarged.bottom) / 2;
  const auto corner = [](double v, int32_t limit) { return std::clamp(saturateCast<int32_t>(v), 0, limit); };
  return {corner(cx - 0.5 * w * rot.cosine - 0.5 * h * rot.sine + 0.5, Wm),
          corner(cy + 0.5 * w * rot.sine - 0.5 * h * rot.cosine + 0.5, Hm),
          corner(cx + 0.5 * w * rot.cosine - 0.5 * h * rot.sine + 0.5, Wm),
          corner(cy - 0.5 * w * rot.sine - 0.5 * h * rot.cosine + 0.5, Hm)};
}

// The mapping of a work image ww pixels wide whose first row runs along the top edge; M is the
// rectangle's longer side.
UprightMapping mappingOf(const Rotation& rot, const TopEdge& e, int32_t ww, int32_t Wm, int32_t Hm,
                         int64_t M) {
  const int64_t Sq = rot.sineQ15, Cq = rot.cosineQ15;
  // The edge's length along the turned row direction, in Q15. Divided by ww it gives s, the frame
  // pixels per work pixel: the edge from (50, 140) to (50, 60) under code 2 has length 80, so ww =
  // 40 gives s = 2, A = 0 and B = 65536. Each column then moves two pixels up the frame and each
  // row two pixels right.
  const int64_t L = Sq * e.y0 - Cq * e.x0 + Cq * e.x1 - Sq * e.y1;
  const float s = static_cast<float>(static_cast<double>(L) / (ww * 32768.0));
  const float sc = s * static_cast<float>(rot.cosine), ss = s * static_cast<float>(rot.sine);
  const int64_t A = saturateCast<int32_t>(32768 * sc), B = saturateCast<int32_t>(32768 * ss);
  // The first corner in Q15, turned about the frame centre and back, as the stored mappings were made.
  const float rs = 1.0f / s;
  // a and b belong to the inverse mapping, from frame to work scale, hence the division by s.
  const int64_t a = saturateCast<int32_t>(rs * static_cast<float>(Cq)),
                b = saturateCast<int32_t>(rs * static_cast<float>(Sq));
  const int64_t U = saturateCast<int32_t>(static_cast<float>(16384 * int64_t{Wm}) +
                                          rs * static_cast<float>(((Hm * Sq) >> 1) - ((Wm * Cq) >> 1))) +
                    a * e.x0;
  const int64_t F = (int64_t{Wm} << 15) - 2 * (U - b * e.y0);
  const int64_t G = (int64_t{Hm} << 15) -
                    2 * (a * e.y0 + b * e.x0 + (int64_t{Hm} << 14) - ((Wm * b) >> 1) - ((Hm * a) >> 1));
  const auto prod = [](float f, int64_t v) {
    return static_cast<int64_t>(saturateCast<int32_t>(f * static_cast<float>(v)));
  };
  // F and G are minus twice the corner's offset from the frame centre at work scale, and this
  // turns them back. Algebraically the result is just x0 and y0 in Q15, but float keeps 24
  // significant bits, so the low bits can differ from a plain shift. Simplifying the arithmetic
  // would shift the sampled positions slightly.
  const int64_t X0 = ((int64_t{Wm} << 15) - prod(sc, F) - prod(ss, G)) >> 1;
  const int64_t Y0 = (prod(ss, F) + (int64_t{Hm} << 15) - prod(sc, G)) >> 1;
  return {A, B, X0, Y0, static_cast<int32_t>(std::min<int64_t>(M, INT32_MAX))};
}

// The first and last column of each of the wh work rows that lie inside a W x H frame; only rows whose
// ends leave the frame are searched.
void rowSpans(const UprightMapping& m, int32_t ww, int32_t wh, int32_t W, int32_t H, int32_t* starts,
              int32_t* ends) {
  const int64_t A = m.A, B = m.B;
  const auto rowStartX = [&](int32_t r) { return m.X0 + r * B; };
  const auto rowStartY = [&](int32_t r) { return m.Y0 + r * A; };
  const auto lastX = [&](int32_t r) { return rowStartX(r) + int64_t{ww - 1} * A; };
  const auto lastY = [&](int32_t r) { return rowStartY(r) - int64_t{ww - 1} * B; };
  // The first column's positions lie on a straight line, so if its top and bottom ends are inside
  // the frame, every row between them is too and needs no test. The same holds for the last
  // column.
  const bool firstColumnOut =
      !inside(rowStartX(0), rowStartY(0), W, H) || !inside(rowStartX(wh - 1), rowStartY(wh - 1), W, H);
  const bool lastColumnOut = !inside(lastX(0), lastY(0), W, H) || !inside(lastX(wh - 1), lastY(wh - 1), W, H);
  for (int32_t r = 0; r < wh; ++r) {
    starts[r] = 0;
    ends[r] = ww - 1;
    if (firstColumnOut && !inside(rowStartX(r), rowStartY(r), W, H)) {
      starts[r] = findStart(rowStartX(r), rowStartY(r), A, B, ww, W, H);
    }
    if (lastColumnOut && !inside(lastX(r), lastY(r), W, H)) {
      // starts[r] must be final by now, because it limits the backward search.
      ends[r] = findEnd(lastX(r), lastY(r), A, B, starts[r], ww, W, H);
    }
  }
}

}  // namespace

// The orientation indexes kRotations directly and must lie within the table. The work header is
// already changed when a thin rectangle is refused, and the mapping and white background are
// already written when the format is refused, so the results count only when kOk is returned.
int32_t resampleUpright(TQEL_ENGINE* engine, const TQVL_OFFSCREEN* frame, const TQAE_RECT& given,
                        const TQAE_RECT& enlarged, int32_t orientation, UprightMapping* mapping,
                        MHandle manager) {
  const Rotation& rot = kRotations[orientation];
  const int64_t w = int64_t{given.right} + 1 - given.left, h = int64_t{given.bottom} + 1 - given.top;
  const TopEdge edge = topEdge(rot, w, h, enlarged, frame->width - 1, frame->height - 1);

  // The longer side becomes kWorkSide and the other keeps the proportion, rounded down; a side can
  // therefore reach 0 when the rectangle is very narrow.
  const int64_t M = std::max(w, h);
  const int32_t ww = static_cast<int32_t>(kWorkSide * w / M), wh = static_cast<int32_t>(kWorkSide * h / M);
  AGEGENDER_qvkImage& work = engine->workHeader;
  work.width = ww;
  work.height = wh;
  work.pitch = (ww + 3) & ~3;
  if (ww < 1 || wh < 1) return kBadArgument;  // too thin to turn: nothing to sample

  auto* starts = static_cast<int32_t*>(alignedAlloc(sizeof(int32_t) * wh, manager));
  if (!starts) return kNoMemory;
  auto* ends = static_cast<int32_t*>(alignedAlloc(sizeof(int32_t) * wh, manager));
  if (!ends) {
    freeCell(&starts, manager);
    return kNoMemory;
  }
  *mapping = mappingOf(rot, edge, ww, frame->width - 1, frame->height - 1, M);
  const UprightMapping& m = *mapping;
  const int32_t W = frame->width, H = frame->height;
  rowSpans(m, ww, wh, W, H, starts, ends);
  // The spans may leave out parts of a row or whole rows, so the white must be laid down before
  // sampling. The buffer is the engine's own and must already hold wh rows of the pitch set above.
  std::memset(work.data, 255, static_cast<size_t>(wh) * work.pitch);
  const int32_t code = sampleSpans(frame->planes[0], frame->pitches[0], H, W, frame->format, work.data,
                                   work.pitch, wh, starts, ends, m.A, m.B, m.X0, m.Y0);
  freeCell(&starts, manager);
  freeCell(&ends, manager);
  return code;
}

// Each box is read as four consecutive int32 values, x, y, width and height, starting at firstX
// and secondX, so the record's field order matters. The box's centre goes through the mapping,
// while its sides are only scaled: the result stays axis-aligned, and its width and height are not
// swapped for a quarter turn.
void mapRecordToFrame(const UprightMapping& m, TQEL_EYERECORD* record) {
  for (int32_t* box : {&record->firstX, &record->secondX}) {
    const int64_t u = box[0] + (box[2] >> 1), v = box[1] + (box[3] >> 1);
    const int64_t X = (m.X0 + u * m.A + v * m.B) >> 15, Y = (m.Y0 - u * m.B + v * m.A) >> 15;
    // With A = 0, B = 65536, X0 and Y0 standing for (50, 140) and M twice kWorkSide, the box (8,
    // 18, 4, 4) has its centre at (10, 20), which maps to (90, 120). Its sides become 8, giving
    // (86, 116, 8, 8).
    const int32_t width = static_cast<int32_t>(int64_t{box[2]} * m.M / kWorkSide);
    const int32_t height = static_cast<int32_t>(int64_t{box[3]} * m.M / kWorkSide);
    box[0] = saturateCast<int32_t>(X - (width >> 1));
    box[1] = saturateCast<int32_t>(Y - (height >> 1));
    box[2] = width;
    box[3] = height;
  }
}

}  // namespace praxon::agegender

using namespace praxon::agegender;

// x and y are the Q15 position of column 0, which is itself not tested. The search runs in 64
// bits, so repeated steps do not overflow the 32-bit arguments.
extern "C" int32_t AGEGENDER_TQML_FindStartX(int32_t x, int32_t y, int32_t stepX, int32_t stepY,
                                             int32_t dstWidth, int32_t frameWidth, int32_t frameHeight) {
  return findStart(x, y, stepX, stepY, dstWidth, frameWidth, frameHeight);
}

// x and y are the position of the last column, not of the row's start.
extern "C" int32_t AGEGENDER_TQML_FindEndX(int32_t x, int32_t y, int32_t stepX, int32_t stepY, int32_t start,
                                           int32_t dstWidth, int32_t frameWidth, int32_t frameHeight) {
  return findEnd(x, y, stepX, stepY, start, dstWidth, frameWidth, frameHeight);
}

// Fills the spans that the caller gives with the mapping A, B, X0, Y0, and returns kBadArgument
// for a null pointer. The frame's height comes before its width, unlike in the two searches above.
extern "C" int32_t AGEGENDER_TQEL_CvtSetDstImg(const uint8_t* source, int32_t sourceStride,
                                               int32_t frameHeight, int32_t frameWidth, uint32_t format,
                                               uint8_t* dst, int32_t dstStride, int32_t dstHeight,
                                               const int32_t* starts, const int32_t* ends, int32_t A,
                                               int32_t B, int32_t X0, int32_t Y0) {
  if (!source || !dst || !starts || !ends) return kBadArgument;
  return sampleSpans(source, sourceStride, frameHeight, frameWidth, format, dst, dstStride, dstHeight, starts,
                     ends, A, B, X0, Y0);
}
