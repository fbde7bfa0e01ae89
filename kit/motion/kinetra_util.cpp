/*
 * Shrinks the luma of an image into smaller 8-bit images, works out shrink ratios and level
 * counts, and converts motion matrices between image sizes, crops and rotations. A shrink request
 * is checked first and then routed by its ratio: fractional ratios use nearest sampling, ratios 2
 * to 4 can run as four bands of rows on the executor, and larger ones take block means on the
 * calling thread. The bands share one job description and differ only in their row range, so they
 * write separate rows. The motion functions read their input before they write the result, which
 * lets input and output be the same matrix.
 */
#include "kit/motion/kinetra_util.h"

#include <algorithm>

#include "kit/image/channel_map.h"
#include "kit/image/shrink_to_luma.h"
#include "kit/motion/camera_model.h"
#include "kit/runtime/kit_math.h"

using namespace praxon;

namespace {

constexpr int32_t kOne = 32768;
// Bounds the search in calcResoNum, which would otherwise not end for a minimum area of 0 or less.
constexpr int kMaxLevels = 100;

bool isLumaPlane(int32_t format) {
  return qrv_istab4_Image_isYuvPlanar(format) || qrv_istab4_Image_isYuvSemiplanar(format) ||
         qrv_istab4_Image_isYvuSemiplanar(format) || format == FORMAT_UINT8;
}

// Rows count from the top of the crop, and the pointer starts at its left edge. The row is widened
// before the multiplication so that large planes do not overflow 32 bits.
inline const uint8_t* lumaRow(const qrv_istab4_KinetraShrinkJob* j, int32_t y) {
  return j->src->planes[0].data + static_cast<ptrdiff_t>(j->y0 + y) * j->src->planes[0].pitch + j->x0;
}
inline uint8_t* dstRow(const qrv_istab4_KinetraShrinkJob* j, int32_t r) {
  return j->dst->planes[0].data + static_cast<ptrdiff_t>(r) * j->dst->planes[0].pitch;
}

// Ratio 3 and 4 sample the corners of a 3 x 3 block of the s x s block.
template <int S>
KitStatus cornerShrink(void* payload) {
  // Columns and rows 0 and 2 of each block are read, so a ratio of at least 3 keeps the samples
  // inside their own block. The mean is truncated: 10, 11, 11 and 11 give 43 >> 2 = 10.
  const auto* j = static_cast<const qrv_istab4_KinetraShrinkJob*>(payload);
  for (int32_t r = j->firstRow; r < j->endRow; ++r) {
    const uint8_t* a = lumaRow(j, S * r);
    const uint8_t* b = lumaRow(j, S * r + 2);
    uint8_t* out = dstRow(j, r);
    for (int32_t c = 0; c < j->dst->width; ++c)
      out[c] = static_cast<uint8_t>((a[S * c] + a[S * c + 2] + b[S * c] + b[S * c + 2]) >> 2);
  }
  return STATUS_OK;
}

// Block mean for ratios of 5 and more, with a truncated Q22 reciprocal.
KitStatus meanShrink(const qrv_istab4_KinetraShrinkJob* j, int32_t s) {
  // Rounding the reciprocal down keeps the result within a byte. For s = 5 it is 167772, and a
  // block of 25 pixels at 255 gives 254, not 255.
  const int64_t reciprocal = 4194304 / (static_cast<int64_t>(s) * s);
  for (int32_t r = j->firstRow; r < j->endRow; ++r) {
    uint8_t* out = dstRow(j, r);
    for (int32_t c = 0; c < j->dst->width; ++c) {
      int64_t sum = 0;
      for (int32_t v = 0; v < s; ++v) {
        const uint8_t* row = lumaRow(j, s * r + v) + static_cast<ptrdiff_t>(s) * c;
        for (int32_t u = 0; u < s; ++u) sum += row[u];
      }
      out[c] = static_cast<uint8_t>((sum * reciprocal) >> 22);
    }
  }
  return STATUS_OK;
}

// Nearest sampling at truncated Q15 positions for a fractional ratio, into the caller's UINT8 dst.
KitStatus fractionalShrink(qrv_istab4_Image* dst, const qrv_istab4_Image* src, const qrv_istab4_Rect* rect,
                           int32_t ratio) {
  // The size of dst decides how many pixels are produced; the rectangle supplies just the origin.
  // Running past the source returns an error, with the rows done so far already written.
  if (!dst->planes[0].data || dst->format != FORMAT_UINT8) return STATUS_BAD_ARGUMENT;
  int32_t bytesPerPixel = 1, firstLuma = 0, secondLuma = 0, u, v;
  const bool interleaved = qrv_istab4_Image_isYuv422Interleaved(src->format);
  if (interleaved) {
    if (failed(qrv_istab4_ImageYuv422Interleaved_getYuvIndex(&firstLuma, &secondLuma, &u, &v, src->format)))
      return STATUS_UNSUPPORTED;
  } else if (src->format == FORMAT_YUV444_YUV) {
    // Three bytes per pixel with the luma first, so stepping by 3 picks out luma.
    bytesPerPixel = 3;
  } else if (!isLumaPlane(src->format)) {
    return STATUS_UNSUPPORTED;
  }
  const int64_t pairs = src->width / 2;
  for (int32_t r = 0; r < dst->height; ++r) {
    // A ratio of 1.5 is 49152 in Q15, so output rows 0, 1, 2 and 3 read source rows 0, 1, 3 and 4.
    const int64_t sy = rect->y0 + ((static_cast<int64_t>(r) * ratio) >> 15);
    if (sy >= src->height) return STATUS_BAD_ARGUMENT;
    const uint8_t* row = src->planes[0].data + sy * src->planes[0].pitch;
    uint8_t* out = dst->planes[0].data + static_cast<ptrdiff_t>(r) * dst->planes[0].pitch;
    const int32_t w = dst->width;
    if (!interleaved) {
      for (int32_t c = 0; c < w; ++c) {
        const int64_t sx = rect->x0 + ((static_cast<int64_t>(c) * ratio) >> 15);
        if (sx >= src->width) return STATUS_BAD_ARGUMENT;
        out[c] = row[sx * bytesPerPixel];
      }
      continue;
    }
    // Two pixels in four bytes: pairs counted from the rectangle's pair, both luma bytes of a pair
    // for the first pixels of a row, the first luma byte alone for the last ones.
    auto pairAt = [&](int64_t p) -> const uint8_t* {
      // An odd left edge is rounded down to the start of its pair. A null result means that the
      // position lies past the last whole pair, and the callers turn it into an error.
      const int64_t q = (rect->x0 >> 1) + p;
      return q < pairs ? row + 4 * q : nullptr;
    };
    // Widths below 5 have no whole pairs; a width of 8 has two, so pixels 0 to 3 come in pairs and
    // 4 to 7 singly.
    const int32_t wholePairs = w < 5 ? 0 : (w - 3) / 2;
    for (int32_t k = 0; k < wholePairs; ++k) {
      // Shifting by 16 instead of 15 also halves the position, turning pixels into pairs: at ratio
      // 1.5, output pixel 6 falls on source pixel 9, which is in pair 4.
      const uint8_t* p = pairAt((static_cast<int64_t>(2 * k) * ratio) >> 16);
      if (!p) return STATUS_BAD_ARGUMENT;
      out[2 * k] = p[firstLuma];
      out[2 * k + 1] = p[secondLuma];
    }
    for (int32_t c = 2 * wholePairs; c < w; ++c) {
      const uint8_t* p = pairAt((static_cast<int64_t>(c) * ratio) >> 16);
      if (!p) return STATUS_BAD_ARGUMENT;
      out[c] = p[firstLuma];
    }
  }
  return STATUS_OK;
}

// Cuts the rows into four adjoining bands without gaps: 10 rows become 0-2, 2-5, 5-7 and 7-10,
// with the end excluded. Fewer than four rows leave some bands empty, which the workers' loops
// accept.
KitStatus runBands(qrv_istab4_ParallelExecutor* executor, praxon::rt::TaskFunction task,
                   qrv_istab4_KinetraShrinkJob job) {
  const int32_t h = job.dst->height;
  KitStatus st = STATUS_OK;
  for (int32_t b = 0; b < 4; ++b) {
    job.firstRow = (h * b) / 4;
    job.endRow = (h * (b + 1)) / 4;
    st |= qrv_istab4_ParallelExecutor_fork(executor, task, &job, sizeof(job));
  }
  // The join is made even after a failed fork, so bands already started are waited for before the
  // caller goes on.
  return st | qrv_istab4_ParallelExecutor_join(executor);
}

}  // namespace

extern "C" {

// Finds the largest whole ratio whose shrunk area still meets the budget. For 640 x 480 and a
// budget of 20000, ratio 3 gives 213 * 160 = 34080 and ratio 4 gives 19200, so the answer is 3. It
// is a plain integer, whereas shrinkImage expects Q15.
KitStatus qrv_istab4_KinetraUtil_calcShrinkRatio(int32_t* ratio, int32_t budget, int32_t w, int32_t h) {
  if (!ratio) return STATUS_BAD_ARGUMENT;
  if (budget < 1) {
    // A budget of 0 would never stop the search.
    *ratio = 1;
    return STATUS_BAD_ARGUMENT;
  }
  if (static_cast<int64_t>(budget) > static_cast<int64_t>(w / 2) * (h / 2)) {
    *ratio = 1;
    return STATUS_OK;
  }
  // Ratio 2 is known to fit from the test above. The loop ends because the area falls to 0 while
  // the budget is at least 1.
  int32_t k = 2;
  while (static_cast<int64_t>(w / (k + 1)) * (h / (k + 1)) >= budget) ++k;
  *ratio = k;
  return STATUS_OK;
}

// Counts the halvings, starting with the full size, whose area still reaches minArea. For 320 x
// 240 and 1000 the areas are 76800, 19200, 4800, 1200 and 300, so there are 4 levels; an image
// already too small gets 0.
KitStatus qrv_istab4_KinetraUtil_calcResoNum(int32_t* levels, int32_t minArea, int32_t w, int32_t h) {
  if (!levels) return STATUS_BAD_ARGUMENT;
  for (int n = 0; n < kMaxLevels; ++n) {
    // Shifting a 32-bit value by 32 or more is undefined, so from n = 31 the size is taken as 0.
    const int64_t area = static_cast<int64_t>(n < 31 ? w >> n : 0) * (n < 31 ? h >> n : 0);
    if (area < minArea) {
      *levels = n;
      return STATUS_OK;
    }
  }
  return STATUS_BAD_ARGUMENT;
}

// Averages the upper left and lower right pixels of each 2 x 2 block, rounding down: 10 and 13
// give 11.
KitStatus qrv_istab4_KinetraUtil_shrinkImageWorker2(void* payload) {
  const auto* j = static_cast<const qrv_istab4_KinetraShrinkJob*>(payload);
  for (int32_t r = j->firstRow; r < j->endRow; ++r) {
    const uint8_t* a = lumaRow(j, 2 * r);
    const uint8_t* b = lumaRow(j, 2 * r + 1);
    uint8_t* out = dstRow(j, r);
    for (int32_t c = 0; c < j->dst->width; ++c) out[c] = static_cast<uint8_t>((a[2 * c] + b[2 * c + 1]) >> 1);
  }
  return STATUS_OK;
}

KitStatus qrv_istab4_KinetraUtil_shrinkImageWorker3(void* job) { return cornerShrink<3>(job); }
KitStatus qrv_istab4_KinetraUtil_shrinkImageWorker4(void* job) { return cornerShrink<4>(job); }

KitStatus qrv_istab4_KinetraUtil_shrinkImage(qrv_istab4_Image* dst, const qrv_istab4_Image* src,
                                             const qrv_istab4_Rect* rect, int32_t ratio,
                                             qrv_istab4_ParallelExecutor* executor) {
  if (!dst || !src || !rect || ratio <= 0 || !src->planes[0].data) return STATUS_BAD_ARGUMENT;
  // The crop must be non-empty and inside the source, since the row helpers and workers do no
  // checks of their own.
  if (rect->x0 < 0 || rect->y0 < 0 || rect->x1 > src->width || rect->y1 > src->height ||
      rect->x0 >= rect->x1 || rect->y0 >= rect->y1)
    return STATUS_BAD_ARGUMENT;
  if (ratio % kOne != 0) return fractionalShrink(dst, src, rect, ratio);
  const int32_t s = ratio >> 15;
  // Without bands, the image layer's sampling, which the bands reproduce for the ratios 2 to 4.
  if (!executor || !isLumaPlane(src->format) || s == 1)
    return qrv_istab4_Image_toYUint8Shrink(dst, src, rect, s);
  // Columns and rows that do not fill a whole block are dropped: a crop 103 wide at ratio 4 gives
  // 25 pixels.
  const int32_t w = (rect->x1 - rect->x0) / s, h = (rect->y1 - rect->y0) / s;
  // The band paths write into the caller's image of the shrunk size.
  if (dst->width != w || dst->height != h || dst->format != FORMAT_UINT8 || !dst->planes[0].data)
    return STATUS_BAD_ARGUMENT;
  qrv_istab4_KinetraShrinkJob job{dst, src, rect->x0, rect->y0, 0, h};
  if (s <= 4) {
    praxon::rt::TaskFunction task = s == 2   ? qrv_istab4_KinetraUtil_shrinkImageWorker2
                                    : s == 3 ? qrv_istab4_KinetraUtil_shrinkImageWorker3
                                             : qrv_istab4_KinetraUtil_shrinkImageWorker4;
    return runBands(executor, task, job);
  }
  return meanShrink(&job, s);
}

KitStatus qrv_istab4_KinetraUtil_similarTransform(qrv_istab4_Mvec8Real* out, const qrv_istab4_Mvec8Real* in,
                                                  const qrv_istab4_Rect* rect, double scale,
                                                  int32_t inverse) {
  if (!out || !in) return STATUS_BAD_ARGUMENT;
  const double x0 = rect ? rect->x0 : 0, y0 = rect ? rect->y0 : 0, s = scale;
  qrv_istab4_Mvec8Real S, Si;
  KitStatus st = qrv_istab4_Mvec8Real_setIdentity(&S) | qrv_istab4_Mvec8Real_setIdentity(&Si);
  // S takes cropped, shrunk coordinates to the full image and Si takes them back. With x0 = 100
  // and scale 4, position 10 goes to 140, and 140 / 4 - 25 is 10 again. The scale must not be 0.
  S.m[0] = S.m[4] = s;
  S.m[2] = x0;
  S.m[5] = y0;
  Si.m[0] = Si.m[4] = 1 / s;
  Si.m[2] = -x0 / s;
  Si.m[5] = -y0 / s;
  qrv_istab4_Mvec8Real t = *in;
  // Forward, a motion between shrunk crops becomes one between full images: enlarge, move, shrink,
  // with the matrices nested around the motion. The inverse swaps S and Si.
  if (!inverse) {
    st |= qrv_istab4_Mvec8Real_mult(&t, &S, &t);
    st |= qrv_istab4_Mvec8Real_mult(&t, &t, &Si);
  } else {
    st |= qrv_istab4_Mvec8Real_mult(&t, &Si, &t);
    st |= qrv_istab4_Mvec8Real_mult(&t, &t, &S);
  }
  qrv_istab4_Mvec8Real_normalize(&t, &t);
  *out = t;
  return st;
}

void qrv_istab4_KinetraUtil_rotationFromAngles(double r[9], double a, double b, double c) {
  rotationFromAngles(r, a, b, c);
}

KitStatus qrv_istab4_KinetraUtil_scaleMvec(qrv_istab4_Mvec8Real* out, const qrv_istab4_Mvec8Real* in,
                                           int32_t srcW, int32_t srcH, int32_t srcLevel, int32_t dstW,
                                           int32_t dstH, int32_t dstLevel, double fov, int32_t solverKind) {
  if (!out || !in) return STATUS_BAD_ARGUMENT;
  const qrv_istab4_Mvec8Real src = *in;
  *out = src;
  double* m = out->m;
  if (solverKind != 4) {
    double k;
    // Level numbers take precedence over widths. From level 3 to level 1 the factor is 4, and in
    // the other direction it is 1/4; the cap of 30 keeps the shift within an int.
    if (srcLevel >= 0 && dstLevel >= 0) {
      const int32_t d = srcLevel - dstLevel;
      const int32_t ad = std::min(d < 0 ? -d : d, 30);
      k = static_cast<double>(1 << ad);
      if (d <= 0) k = 1 / k;
    } else {
      k = static_cast<double>(dstW) / static_cast<double>(srcW);
    }
    // When coordinates grow by k, translations grow with them, the perspective terms, which
    // multiply coordinates, shrink by k, and the upper left 2 x 2 part stays the same.
    m[2] *= k;
    m[5] *= k;
    m[6] /= k;
    m[7] /= k;
    return STATUS_OK;
  }
  // The rotation model: the angles that the motion gives the centre and its right-hand neighbour.
  const Camera cam = cameraOf(dstW, dstH, fov);
  // A rotation's matrix depends on the focal length, so it is rebuilt for the target size from
  // recovered angles instead of being scaled entry by entry.
  const double f = cam.f;
  const int32_t cx = srcW / 2, cy = srcH / 2;
  qrv_istab4_Mvec8Real inv;
  KitStatus st = qrv_istab4_Mvec8Real_inv(&inv, &src);
  double p1x, p1y, p2x, p2y;
  st |= qrv_istab4_Mvec8Real_trans2DReal(&inv, &p1x, &p1y, cx, cy);
  // The centre alone fixes two angles; a second point beside it is needed to see the turn about
  // the viewing axis.
  st |= qrv_istab4_Mvec8Real_trans2DReal(&inv, &p2x, &p2y, cx + 1, cy);
  // Offsets from the centre, converted from source to target pixels to match the target's focal
  // length.
  const double ex1 = dstW * (p1x - cx) / srcW, ey1 = dstH * (p1y - cy) / srcH;
  const double ex2 = dstW * (p2x - cx) / srcW, ey2 = dstH * (p2y - cy) / srcH;
  const double a = qrv_istab4_RawDouble_atan2(-ex1, f);
  const double b =
      qrv_istab4_RawDouble_atan2(ey1, f * qrv_istab4_RawDouble_cos(a) - ex1 * qrv_istab4_RawDouble_sin(a));
  double r1[9], r[9];
  rotationFromAngles(r1, a, b, 0);
  // The first two angles are undone on the neighbour's ray, and the direction that remains gives
  // the third.
  const double c = qrv_istab4_RawDouble_atan2(-(r1[3] * ex2 + r1[4] * ey2 + r1[5] * f),
                                              r1[0] * ex2 + r1[1] * ey2 + r1[2] * f);
  rotationFromAngles(r, a, b, c);
  rotationalHomography(m, r, cam);
  return st;
}

KitStatus qrv_istab4_KinetraUtil_shift8R(qrv_istab4_Mvec8Real* out, const qrv_istab4_Mvec8Real* in, double dx,
                                         double dy, int32_t w, int32_t h, double fov) {
  if (!out || !in) return STATUS_BAD_ARGUMENT;
  const Camera cam = cameraOf(w, h, fov);
  double a, b, c;
  const KitStatus st = qrv_istab4_Mvec8Real_estimateRotationAngle(&a, &b, &c, in, w, h, fov);
  double r[9];
  // A pixel shift becomes an angle by the small-angle rule: 5 pixels at a focal length of 500 is
  // 0.01 radian. The vertical shift enters with the opposite sign.
  rotationFromAngles(r, a + dx / cam.f, b - dy / cam.f, c);
  rotationalHomography(out->m, r, cam);
  out->angle[0] = out->angle[1] = out->angle[2] = 0;
  return st;
}

}  // extern "C"
