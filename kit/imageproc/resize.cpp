// Bilinear resize with pixel centres aligned, in Q15 positions. A band interpolates each source row it
// needs once into one of its two row buffers and blends the pair vertically for every destination row
// that lies between them.

#include <algorithm>
#include <limits>

#include "kit/image/pixel_format.h"
#include "kit/imageproc/bands.h"
#include "kit/imageproc/pixels.h"

namespace praxon {
namespace {

// Width in samples (pairs for the chroma path).
PassPlane planeOf(const qrv_istab4_Image& image, int plane, int32_t width, int32_t height) {
  return {image.planes[plane].data, image.planes[plane].pitch, width, height};
}

// Horizontal positions of one call: destination column i samples start + i step.
struct Positions {
  // Q15 distance between neighbouring destination columns: 32768 is one source sample, so doubling
  // the width gives 16384.
  int32_t step;
  // Q15 position of column 0. It can be negative only when the destination is wider than the
  // source.
  int32_t start;
  int32_t limit;  // outputs from a group start below it come in groups of eight
};

// Both dw and the resulting step are divisors, so neither may be 0; resizable() rules that out.
// For 4 samples to 8 columns, step is 4 * 32768 / 8 = 16384 and start is -4 * 32768 / 16 = -8192:
// column 0 lies a quarter sample before sample 0, column 1 a quarter after it.
Positions positionsOf(int32_t sw, int32_t dw) {
  Positions p;
  p.step = static_cast<int32_t>(int64_t{sw} * 32768 / dw);
  // The product stays within 32 bits because resizable() caps both sides at 65535: 65534 * 32768 =
  // 2147418112 is just below 2^31.
  p.start = ((sw - dw) * 32768) / (2 * dw);
  // 262144 is eight source samples in Q15, so the quotient is the number of columns they spread
  // over. A step of 16384 gives 16, and no group then starts in the last 16 columns.
  p.limit = dw + (-262144 / p.step);
  return p;
}

// Row y of the destination lies between source rows row0 and row1, f / 32768 of the way.
struct Between {
  int32_t row0, row1, f;
};
// The position is computed afresh from y, so no error builds up over the rows and a band gets the
// same answer wherever it starts. For 4 rows to 8, y = 1 gives (3 * 4 - 8) * 32768 / 16 = 8192:
// rows 0 and 1, a quarter of the way.
Between verticalOf(int32_t y, int32_t sh, int32_t dh) {
  const int64_t fy = ((int64_t{2 * y + 1} * sh - dh) * 32768) / (int64_t{2} * dh);
  // The shift rounds down, so y = 0 of that example, at -8192, gives r = -1. Clamping makes both
  // rows 0, and f then blends a row with itself; below the last centre the same happens with row
  // sh - 1.
  const int64_t r = fy >> 15;
  return {static_cast<int32_t>(std::clamp<int64_t>(r, 0, sh - 1)),
          static_cast<int32_t>(std::clamp<int64_t>(r + 1, 0, sh - 1)), static_cast<int32_t>(fy & 32767)};
}

// ---- Row interpolators, one per sample type --------------------------------------------------------

// The groups of eight of the 16-bit rows weight the high and the low byte apart, in 1/128.
template <class T>
void interpolateRow(T* out, int32_t n, const T* s, int32_t sw, const Positions& p) {
  // The per-column loop reads sample x + 1 and so has to stop before this position; from here on
  // the last sample is repeated. A source one sample wide gives 0, and that loop never runs.
  const int64_t last = int64_t{sw - 1} * 32768;
  int64_t pos = p.start;
  int32_t i = 0;
  for (; i < n && pos < 0; ++i, pos += p.step) out[i] = s[0];
  if constexpr (std::is_same_v<T, uint16_t>) {
    // With a step of at most 32768, o below is at most 7, so s[b + 8] is the furthest read; the
    // loop condition keeps it inside the row.
    if (sw <= n && p.step <= 32768) {
      while (i < p.limit && i <= n - 8 && (pos >> 15) + 8 <= sw - 1) {  // n >= sw >= 1: no wrap
        const int64_t b = pos >> 15, g = pos & 32767;
        for (int32_t k = 0; k < 8; ++k) {
          // Distance from sample b in 1/128: o is its whole part and w the weight of the right
          // neighbour. g = 8192, step = 16384 and k = 3 give 32 + 192 = 224, so o = 1 and w = 96.
          const int32_t q = static_cast<int32_t>(g >> 8) + ((128 + k * p.step) >> 8);
          const int32_t o = q >> 7, w = q & 127;
          const uint32_t a = s[b + o], c = s[b + o + 1];
          // The weights add up to 128, so doubling the high bytes' sum restores their factor 256
          // without rounding; only the low bytes are rounded. Samples 256 and 512 with w = 64 give
          // 2 * (64 + 128) + 0 = 384.
          out[i + k] = static_cast<uint16_t>(2 * ((a >> 8) * (128 - w) + (c >> 8) * w) +
                                             (((a & 255) * (128 - w) + (c & 255) * w + 64) >> 7));
        }
        i += 8;
        // pos moves by the full Q15 step, so the 1/128 rounding inside a group is not carried into
        // the next one.
        pos += int64_t{8} * p.step;
      }
    }
  }
  for (; i < n && pos < last; ++i, pos += p.step) {
    const int64_t x = pos >> 15, g = pos & 32767;
    if constexpr (std::is_same_v<T, float>) {
      out[i] = (static_cast<float>(g) * s[x + 1] + static_cast<float>(32768 - g) * s[x]) * (1.0f / 32768.0f);
    } else {
      // INT32 samples beyond 16 bits would overflow a 32-bit sum; 64 bits keep every sample exact.
      out[i] = static_cast<T>((g * int64_t{s[x + 1]} + (32768 - g) * int64_t{s[x]} + 16384) >> 15);
    }
  }
  for (; i < n; ++i) out[i] = s[sw - 1];
}

// Interleaved byte pairs into Q5 values (the sample times 32), each channel on its own. `first` is the
// pair at max(start >> 15, 0) of the row and `last` the row's last pair.
void interpolatePairs(int16_t* out, int32_t n, const uint8_t* first, const uint8_t* last, int32_t step,
                      int32_t start) {
  // Counted in pairs, not bytes. The blending loop reads pair + 1, so it may run only while pair
  // is below this.
  const ptrdiff_t lastPair = (last - first) / 2;
  ptrdiff_t pair = 0;
  // `first` already stands at the whole part of start, so only the fraction is kept. A negative
  // start stays as it is and repeats the first pair until g reaches 0.
  int64_t g = start < 32768 ? start : (start & 32767);
  int32_t i = 0;
  for (; i < n && g < 0; ++i, g += step) {
    out[2 * i] = static_cast<int16_t>(first[0] * 32);
    out[2 * i + 1] = static_cast<int16_t>(first[1] * 32);
  }
  for (; i < n && pair < lastPair; ++i) {
    const uint8_t* c = first + 2 * pair;
    // The weights add up to 32768, so a shift by 10 instead of 15 leaves the factor 32. Bytes 100
    // and 200 at g = 8192 give 4000 = 125 * 32; the largest result, 255 * 32 = 8160, fits int16_t.
    out[2 * i] = static_cast<int16_t>((c[0] * (32768 - g) + c[2] * g + 512) >> 10);
    out[2 * i + 1] = static_cast<int16_t>((c[1] * (32768 - g) + c[3] * g + 512) >> 10);
    // When shrinking, this can skip several pairs and pass lastPair; the loop then ends and the
    // last pair fills the rest.
    pair += static_cast<ptrdiff_t>((g + step) >> 15);
    g = (g + step) & 32767;
  }
  for (; i < n; ++i) {
    out[2 * i] = static_cast<int16_t>(last[0] * 32);
    out[2 * i + 1] = static_cast<int16_t>(last[1] * 32);
  }
}

// ---- Paths: buffer type, row interpolation and vertical blend ----------------------------------------

// Sample: the element type that a path reads from its planes, kValuesPerSample of them a pixel.
struct Uint8Path {
  using Buffer = uint8_t;
  using Sample = uint8_t;
  static constexpr int kValuesPerSample = 1;
  static void interpolate(Buffer* out, const PassPlane& src, int32_t row, int32_t n, const Positions& p) {
    // The row function takes an image, so the plane is shown to it through a descriptor on the
    // stack that points at the same pixels.
    qrv_istab4_Image view;
    qrv_istab4_construct_Image(&view, nullptr);
    view.width = src.width;
    view.height = src.height;
    view.format = FORMAT_UINT8;
    view.external = 1;
    view.planes[0] = {src.data, src.pitch};
    qrv_istab4_ImageProc_resizerLineUint8(out, n, p.limit, &view, row, p.step, p.start);
  }
  // Columns in whole groups of eight take 1/128 weights, the rest 1/32768.
  static void blend(uint8_t* d, const Buffer* a, const Buffer* b, int32_t f, int32_t n) {
    // f is rounded to the nearest 1/128 for the groups, so they can differ from the tail. With f =
    // 100, w7 is 0 and samples 0 and 255 give 0, while the tail gives (25500 + 16384) >> 15 = 1. A
    // row of 20 columns has 16 in groups and 4 in the tail.
    const int32_t w7 = (f + 128) >> 8, vec = n & ~7;
    for (int32_t x = 0; x < vec; ++x) d[x] = static_cast<uint8_t>((a[x] * (128 - w7) + b[x] * w7 + 64) >> 7);
    for (int32_t x = vec; x < n; ++x)
      d[x] = static_cast<uint8_t>((a[x] * (32768 - f) + b[x] * f + 16384) >> 15);
  }
};

// Path for one number a pixel. The buffers hold the sample type itself, so integers are rounded
// once along the row and again in the vertical blend.
template <class T>
struct ScalarPath {
  using Buffer = T;
  using Sample = T;
  static constexpr int kValuesPerSample = 1;
  static void interpolate(Buffer* out, const PassPlane& src, int32_t row, int32_t n, const Positions& p) {
    interpolateRow(out, n, reinterpret_cast<const T*>(src.data + ptrdiff_t{row} * src.pitch), src.width, p);
  }
  static void blend(uint8_t* d, const Buffer* a, const Buffer* b, int32_t f, int32_t n) {
    T* out = reinterpret_cast<T*>(d);
    if constexpr (std::is_same_v<T, float>) {
      const float t = static_cast<float>(f) * (1.0f / 32768.0f);
      for (int32_t x = 0; x < n; ++x) out[x] = a[x] * (1.0f - t) + b[x] * t;
    } else {
      // A 32-bit sample times a Q15 weight needs 64 bits; 16384 is half the divisor and rounds to
      // nearest.
      for (int32_t x = 0; x < n; ++x)
        out[x] = static_cast<T>((a[x] * int64_t{32768 - f} + b[x] * int64_t{f} + 16384) >> 15);
    }
  }
};

// Path for two interleaved bytes a pixel. Its row buffers keep Q5 values, so the horizontal pass
// does not round to whole bytes before the vertical blend.
struct PairPath {
  using Buffer = int16_t;
  using Sample = uint8_t;
  static constexpr int kValuesPerSample = 2;
  static void interpolate(Buffer* out, const PassPlane& src, int32_t row, int32_t n, const Positions& p) {
    const uint8_t* s = src.data + ptrdiff_t{row} * src.pitch;
    // A negative start is held at pair 0, so the pointer never falls before the row. The width
    // counts pairs, hence the factor 2.
    interpolatePairs(out, n, s + 2 * std::max(p.start >> 15, 0), s + 2 * (src.width - 1), p.step, p.start);
  }
  // Bytes in whole groups of eight take 1/16384 weights truncated per term, the rest 1/32768.
  static void blend(uint8_t* d, const Buffer* a, const Buffer* b, int32_t f, int32_t n) {
    // A Q5 value times a 1/16384 weight, shifted by 15, is in Q4, which (v + 8) >> 4 rounds to a
    // byte. With 3200 (byte 100) in both rows and f = 8192, w14 is 4097 and the terms are 1199 +
    // 400 = 1599, giving 100 again.
    const int32_t bytes = 2 * n, vec = bytes & ~7, w14 = (f + 2) >> 1;
    for (int32_t x = 0; x < vec; ++x) {
      const int32_t v = ((a[x] * (16384 - w14)) >> 15) + ((b[x] * w14) >> 15);
      d[x] = static_cast<uint8_t>(std::clamp((v + 8) >> 4, 0, 255));
    }
    // Q5 values with Q15 weights are in Q20, where 524288 is one half.
    for (int32_t x = vec; x < bytes; ++x)
      d[x] = static_cast<uint8_t>((a[x] * (32768 - f) + b[x] * f + 524288) >> 20);
  }
};

// Work for destination rows y0 to y1 - 1. a and b must each hold dst.width * kValuesPerSample
// values and belong to this band alone, since resizeBand overwrites them.
template <class Path>
struct ResizeJob {
  PassPlane dst, src;
  typename Path::Buffer* a;
  typename Path::Buffer* b;
  int32_t y0, y1;
};

// Positions come from the full plane sizes and the absolute y, so the split into bands does not
// change the output.
template <class Path>
KitStatus resizeBand(ResizeJob<Path>& job) {
  const PassPlane& d = job.dst;
  const PassPlane& s = job.src;
  const Positions p = positionsOf(s.width, d.width);
  auto* a = job.a;
  auto* b = job.b;
  // The source rows now held in a and b; -1 means that nothing is loaded yet.
  int32_t c0 = -1, c1 = -1;
  for (int32_t y = job.y0; y < job.y1; ++y) {
    const Between v = verticalOf(y, s.height, d.height);
    if (v.row0 != c0 || v.row1 != c1) {
      // The old lower row becomes the upper one: going from rows 3 and 4 to 4 and 5, row 5
      // overwrites row 3 in a, and the swap makes a the upper row again. A larger jump fills both
      // buffers.
      if (c0 >= 0 && c1 == v.row0) {
        Path::interpolate(a, s, v.row1, d.width, p);
        std::swap(a, b);
      } else {
        Path::interpolate(a, s, v.row0, d.width, p);
        Path::interpolate(b, s, v.row1, d.width, p);
      }
      c0 = v.row0;
      c1 = v.row1;
    }
    Path::blend(d.data + ptrdiff_t{y} * d.pitch, a, b, v.f, d.width);
  }
  return STATUS_OK;
}

// Capacity bands of destination rows, two row buffers each.
template <class Path>
KitStatus resizePlane(const qrv_istab4_ImageProc& ctx, const PassPlane& dst, const PassPlane& src) {
  if (dst.height <= 0 || dst.width <= 0) return STATUS_OK;
  const BandPlan plan = BandPlan::capacity(ctx, dst.height, BandPlan::Edges::Ceil);
  const int64_t rowValues = int64_t{dst.width} * Path::kValuesPerSample;
  // One block serves all bands: band i uses the 2 * rowValues values from 2 * rowValues * i on, so
  // no two bands share a buffer. It must live until runBands returns.
  ArenaBlock buffers(ctx.arena,
                     int64_t{plan.count()} * 2 * rowValues * int64_t{sizeof(typename Path::Buffer)});
  if (!buffers) return STATUS_NO_MEMORY;
  auto* base = buffers.template as<typename Path::Buffer>();
  return runBands<resizeBand<Path>>(ctx.executor, plan, [&](int32_t i, Rows rows) {
    auto* pair = base + 2 * rowValues * i;
    return ResizeJob<Path>{dst, src, pair, pair + rowValues, rows.begin, rows.end};
  });
}

// "RGB888" on the calling thread: each channel blended vertically first, in Q5 between columns.
void resizeRgb888(const qrv_istab4_Image& dst, const qrv_istab4_Image& src) {
  const int32_t sw = src.width, sh = src.height, dw = dst.width, dh = dst.height;
  const Positions p = positionsOf(sw, dw);
  for (int32_t y = 0; y < dh; ++y) {
    const Between v = verticalOf(y, sh, dh);
    const int32_t g = 32768 - v.f;
    const uint8_t* r0 = rowOf<const uint8_t>(src, 0, v.row0);
    const uint8_t* r1 = rowOf<const uint8_t>(src, 0, v.row1);
    uint8_t* out = rowOf<uint8_t>(dst, 0, y);
    // The result is still scaled by 32768; at most 255 * 32768, it fits 32 bits.
    auto column = [&](int32_t x, int c) { return g * r0[3 * x + c] + v.f * r1[3 * x + c]; };
    int32_t x0 = std::max(p.start >> 15, 0);
    int64_t fx = p.start < 32768 ? p.start : (p.start & 32767);
    int32_t i = 0;
    // start is negative only for a wider destination, whose step is below 32768, so fx lies in 0
    // to 32767 once these columns are done.
    for (; i < dw && fx < 0; ++i, fx += p.step)
      for (int c = 0; c < 3; ++c) out[3 * i + c] = static_cast<uint8_t>(column(x0, c) >> 15);
    // Source columns x0 and x0 + 1 in Q5. They are recomputed only when x0 moves, so an
    // enlargement reuses them for several outputs.
    int32_t k[3] = {}, nx[3] = {};
    auto load = [&] {
      for (int c = 0; c < 3; ++c) {
        k[c] = column(x0, c) >> 10;
        nx[c] = column(x0 + 1, c) >> 10;
      }
    };
    // load reads column x0 + 1, which must exist. With a single source column the middle loop is
    // skipped and the last loop writes what is left.
    if (sw >= 2 && x0 < sw - 1) load();
    for (; i < dw && x0 < sw - 1; ++i) {
      // Q5 times Q15 is Q20, and the shift truncates: 100 and 201 at fx = 16384 give 150, not 151.
      for (int c = 0; c < 3; ++c)
        out[3 * i + c] = static_cast<uint8_t>(((32768 - fx) * k[c] + fx * nx[c]) >> 20);
      fx += p.step;
      if (fx >= 32768) {
        // When shrinking, fx can span several columns: x0 = 2 with fx = 81920 moves on to x0 = 4
        // with fx = 16384.
        x0 += static_cast<int32_t>(fx >> 15);
        fx &= 32767;
        if (x0 < sw - 1) load();
      }
    }
    for (; i < dw; ++i)
      for (int c = 0; c < 3; ++c) out[3 * i + c] = static_cast<uint8_t>(column(sw - 1, c) >> 15);
  }
}

// Every Q15 position of a side of up to 65535 pixels fits 32 bits; a destination more than 32768 times
// wider than its source would have no step.
bool resizable(const qrv_istab4_Image& dst, const qrv_istab4_Image& src) {
  constexpr int32_t kMaxSide = 65535;
  // Empty images are refused, so the entries that ask here report STATUS_FAILED for them rather
  // than success.
  if (src.width <= 0 || src.height <= 0 || dst.width <= 0 || dst.height <= 0) return false;
  if (src.width > kMaxSide || src.height > kMaxSide || dst.width > kMaxSide || dst.height > kMaxSide)
    return false;
  // Exactly the condition for a step of at least 1: from one column, 32768 are accepted, while
  // 32769 would give step 0 and a division by it. Heights need no such test, as verticalOf divides
  // by dh alone.
  return int64_t{src.width} * 32768 >= dst.width;
}

// The chroma pairs of a semiplanar image: ceil(w / 2) a row, in ceil(h / 2) rows for 4:2:0.
PassPlane chromaOf(const qrv_istab4_Image& image) {
  const FormatInfo* f = formatInfo(image.format);
  // Source and destination may differ in vertical subsampling; the chroma is then scaled by
  // another vertical ratio than the luma. A 5 x 5 image in 4:2:0 has 3 rows of 3 pairs.
  const int32_t rows = f && f->chromaYShift ? halfUp(image.height) : image.height;
  return planeOf(image, 1, halfUp(image.width), rows);
}

// Runs one band of a job laid out by the caller, on the calling thread. The caller's a and b must
// each have room for a destination row of Path::Buffer values.
template <class Path>
KitStatus callerBand(void* payload) {
  const auto* j = static_cast<const qrv_istab4_ImageProcResizeJob*>(payload);
  if (!j || !j->a || !j->b || !usable(j->dst) || !usable(j->src)) return STATUS_BAD_ARGUMENT;
  using Sample = typename Path::Sample;
  if (!holdsElements<Sample>(*j->dst, Path::kValuesPerSample) ||
      !holdsElements<Sample>(*j->src, Path::kValuesPerSample))
    return STATUS_BAD_ARGUMENT;
  // Only whole rows are accepted, and x1 is exclusive, as y1 is.
  if (j->x0 != 0 || j->x1 != j->dst->width) return STATUS_BAD_ARGUMENT;
  if (!resizable(*j->dst, *j->src)) return STATUS_FAILED;
  ResizeJob<Path> job{planeOf(*j->dst, 0, j->dst->width, j->dst->height),
                      planeOf(*j->src, 0, j->src->width, j->src->height),
                      static_cast<typename Path::Buffer*>(j->a),
                      static_cast<typename Path::Buffer*>(j->b),
                      std::max(j->y0, 0),
                      std::min(j->y1, j->dst->height)};
  // The rows were clipped to the destination above, so a band wholly outside it succeeds without
  // writing.
  return job.y0 < job.y1 ? resizeBand<Path>(job) : STATUS_OK;
}

// A caller's row of `image` at positions start + i step: elements at least as wide as T, aligned to it.
template <class T>
KitStatus callerRow(T* out, int32_t n, int32_t limit, const qrv_istab4_Image* image, int32_t row,
                    int32_t step, int32_t start) {
  // A negative step is refused because the interpolation only guards the right end once pos has
  // reached 0. A step of 0 is allowed and repeats one position.
  if (!out || n < 0 || step < 0 || !image || image->width < 1 || row < 0 || row >= image->height)
    return STATUS_BAD_ARGUMENT;
  const auto& plane = image->planes[0];
  if (!plane.data || !holdsElements<T>(*image)) return STATUS_BAD_ARGUMENT;
  // Positions takes step, start and limit in this order, unlike the parameters here.
  interpolateRow(out, n, rowOf<const T>(*image, 0, row), image->width, Positions{step, start, limit});
  return STATUS_OK;
}

}  // namespace
}  // namespace praxon

using namespace praxon;

extern "C" {
KitStatus qrv_istab4_ImageProc_resizerImageUint8(void* j) { return callerBand<Uint8Path>(j); }
KitStatus qrv_istab4_ImageProc_resizerImageUV(void* j) { return callerBand<PairPath>(j); }
KitStatus qrv_istab4_ImageProc_resizerImageUint16(void* j) { return callerBand<ScalarPath<uint16_t>>(j); }
KitStatus qrv_istab4_ImageProc_resizerImageInt32(void* j) { return callerBand<ScalarPath<int32_t>>(j); }
KitStatus qrv_istab4_ImageProc_resizerImageFloat(void* j) { return callerBand<ScalarPath<float>>(j); }

KitStatus qrv_istab4_ImageProc_resizerLineUint16(uint16_t* out, int32_t n, int32_t nvec,
                                                 const qrv_istab4_Image* image, int32_t row, int32_t step,
                                                 int32_t start) {
  return callerRow(out, n, nvec, image, row, step, start);
}
KitStatus qrv_istab4_ImageProc_resizerLineInt32(int32_t* out, int32_t n, const qrv_istab4_Image* image,
                                                int32_t row, int32_t step, int32_t start) {
  // Only uint16_t rows have groups of eight, so the limit of 0 has no effect.
  return callerRow(out, n, 0, image, row, step, start);
}
KitStatus qrv_istab4_ImageProc_resizerLineFloat(float* out, int32_t n, const qrv_istab4_Image* image,
                                                int32_t row, int32_t step, int32_t start) {
  return callerRow(out, n, 0, image, row, step, start);
}

// `values` counts int16_t outputs, two for each pair, and so must be even. `first` must already
// stand at the whole part of start.
KitStatus qrv_istab4_ImageProc_resizerLineUV(int16_t* out, int32_t values, const uint8_t* first,
                                             const uint8_t* last, int32_t pairs, int32_t step,
                                             int32_t start) {
  if (!out || values < 0 || values % 2 != 0 || step < 0 || !first || !last || last < first || pairs < 1)
    return STATUS_BAD_ARGUMENT;
  // The two pointers must be whole pairs apart and no further than a row of `pairs` pairs allows.
  if ((last - first) % 2 != 0 || (last - first) / 2 > pairs - 1) return STATUS_BAD_ARGUMENT;
  interpolatePairs(out, values / 2, first, last, step, start);
  return STATUS_OK;
}
}  // extern "C"

extern "C" KitStatus qrv_istab4_ImageProc_resizerImageUint8Wrapper(qrv_istab4_ImageProc* ctx,
                                                                   qrv_istab4_Image* dst,
                                                                   const qrv_istab4_Image* src) {
  if (!validArguments(ctx, dst, src)) return STATUS_BAD_ARGUMENT;
  if (!resizable(*dst, *src)) return STATUS_FAILED;
  return resizePlane<Uint8Path>(*ctx, planeOf(*dst, 0, dst->width, dst->height),
                                planeOf(*src, 0, src->width, src->height));
}

extern "C" KitStatus qrv_istab4_ImageProc_resizerImageUVWrapper(qrv_istab4_ImageProc* ctx,
                                                                qrv_istab4_Image* dst,
                                                                const qrv_istab4_Image* src) {
  if (!validArguments(ctx, dst, src)) return STATUS_BAD_ARGUMENT;
  if (elementBytes(dst->format) < 2 || elementBytes(src->format) < 2) return STATUS_UNSUPPORTED;
  if (!resizable(*dst, *src)) return STATUS_FAILED;
  return resizePlane<PairPath>(*ctx, planeOf(*dst, 0, dst->width, dst->height),
                               planeOf(*src, 0, src->width, src->height));
}

extern "C" KitStatus qrv_istab4_ImageProc_resizeImage(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                                      const qrv_istab4_Image* src) {
  if (!validArguments(ctx, dst, src)) return STATUS_BAD_ARGUMENT;
  // Equal sizes need no interpolation. As this comes before resizable(), equal empty images also
  // go to the copy or the conversion.
  if (dst->width == src->width && dst->height == src->height)
    return dst->format == src->format ? qrv_istab4_Image_copy(dst, src)
                                      : qrv_istab4_ImageProc_cvt(ctx, dst, src);
  // The source's plane 0 is read with the destination's samples: narrower ones would be overrun, and
  // numbers are read on their own alignment.
  bool readable = false;
  // Settled before any path runs, so a refused format leaves the destination as it was.
  switch (dst->format) {
    case FORMAT_RGB888:
      readable = holdsElements<uint8_t>(*src, 3);
      break;
    case FORMAT_UINT8:
    case FORMAT_YUV420_SEMIPLANAR:
    case FORMAT_YVU420_SEMIPLANAR:
      readable = holdsElements<uint8_t>(*src);
      break;
    case FORMAT_UINT88:
      readable = holdsElements<uint8_t>(*src, 2);
      break;
    case FORMAT_UINT16:
      readable = holdsElements<uint16_t>(*src);
      break;
    case FORMAT_INT32:
      readable = holdsElements<int32_t>(*src);
      break;
    case FORMAT_FLOAT:
      readable = holdsElements<float>(*src);
      break;
    default:
      return STATUS_UNSUPPORTED;
  }
  if (!readable) return STATUS_UNSUPPORTED;
  if (!resizable(*dst, *src)) return STATUS_FAILED;
  const PassPlane d = planeOf(*dst, 0, dst->width, dst->height);
  const PassPlane s = planeOf(*src, 0, src->width, src->height);
  switch (dst->format) {
    case FORMAT_RGB888:
      resizeRgb888(*dst, *src);
      return STATUS_OK;
    case FORMAT_UINT8:
      return resizePlane<Uint8Path>(*ctx, d, s);
    case FORMAT_YUV420_SEMIPLANAR:
    case FORMAT_YVU420_SEMIPLANAR: {
      // The source's chroma is checked only after this, so a source without it gives STATUS_FAILED
      // with the luma already resized.
      const KitStatus luma = resizePlane<Uint8Path>(*ctx, d, s);
      if (failed(luma)) return luma;
      const FormatInfo* sf = formatInfo(src->format);
      if (!sf || sf->layout != PlaneLayout::Semiplanar || !src->planes[1].data || !dst->planes[1].data)
        return luma | STATUS_FAILED;
      return luma | resizePlane<PairPath>(*ctx, chromaOf(*dst), chromaOf(*src));
    }
    case FORMAT_UINT88:
      return resizePlane<PairPath>(*ctx, d, s);
    case FORMAT_UINT16:
      return resizePlane<ScalarPath<uint16_t>>(*ctx, d, s);
    case FORMAT_INT32:
      return resizePlane<ScalarPath<int32_t>>(*ctx, d, s);
    // Only FORMAT_FLOAT gets here; the first switch has returned for formats that it does not
    // list. A format added there needs its own case here too.
    default:
      return resizePlane<ScalarPath<float>>(*ctx, d, s);
  }
}
