#pragma once
// The one element-wise map of the arithmetic, shift and conversion operations: a rule applied to every
// element of a rectangle of rows, from one or two source planes into a destination plane, on the rows
// of a band plan. A rule is a small copyable object; `rule(a)` or `rule(a, b, d)` gives the new element
// (d the destination element before the write, for accumulating rules). Each element is read before its
// own position is written and no other position is touched, so the destination may be a source of the
// same element type.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "kit/imageproc/bands.h"
#include "kit/imageproc/pixels.h"

namespace praxon {

template <class D, class S, class Rule>
struct MapJob1 {
  PlaneAt dst, src;
  int32_t width;
  Rule rule;
  int32_t y0, y1;
};

template <class D, class S, class Rule>
KitStatus mapTask1(MapJob1<D, S, Rule>& job) {
  for (int32_t y = job.y0; y < job.y1; ++y) {
    D* d = reinterpret_cast<D*>(job.dst.data + ptrdiff_t{y} * job.dst.pitch);
    const S* s = reinterpret_cast<const S*>(job.src.data + ptrdiff_t{y} * job.src.pitch);
    for (int32_t x = 0; x < job.width; ++x) d[x] = job.rule(s[x]);
  }
  return STATUS_OK;
}

template <class D, class S1, class S2, class Rule>
struct MapJob2 {
  PlaneAt dst, a, b;
  int32_t width;
  Rule rule;
  int32_t y0, y1;
};

template <class D, class S1, class S2, class Rule>
KitStatus mapTask2(MapJob2<D, S1, S2, Rule>& job) {
  for (int32_t y = job.y0; y < job.y1; ++y) {
    D* d = reinterpret_cast<D*>(job.dst.data + ptrdiff_t{y} * job.dst.pitch);
    const S1* a = reinterpret_cast<const S1*>(job.a.data + ptrdiff_t{y} * job.a.pitch);
    const S2* b = reinterpret_cast<const S2*>(job.b.data + ptrdiff_t{y} * job.b.pitch);
    for (int32_t x = 0; x < job.width; ++x) d[x] = job.rule(a[x], b[x], d[x]);
  }
  return STATUS_OK;
}

// width x plan.extent() elements of src through the rule into dst.
template <class D, class S, class Rule>
KitStatus mapPlane(qrv_istab4_ParallelExecutor* executor, const BandPlan& plan, PlaneAt dst, PlaneAt src,
                   int32_t width, Rule rule) {
  if (width <= 0 || plan.extent() <= 0) return STATUS_OK;
  return runRowBands<mapTask1<D, S, Rule>>(executor, plan, MapJob1<D, S, Rule>{dst, src, width, rule, 0, 0});
}

template <class D, class S1, class S2, class Rule>
KitStatus mapPlanes(qrv_istab4_ParallelExecutor* executor, const BandPlan& plan, PlaneAt dst, PlaneAt a,
                    PlaneAt b, int32_t width, Rule rule) {
  if (width <= 0 || plan.extent() <= 0) return STATUS_OK;
  return runRowBands<mapTask2<D, S1, S2, Rule>>(executor, plan,
                                                MapJob2<D, S1, S2, Rule>{dst, a, b, width, rule, 0, 0});
}

// A caller's band (qrv_istab4_ImageProcBandJob layout, or one with a second source): columns x0 to
// x1 - 1 of rows y0 to y1 - 1, limited to the destination and the sources.
template <class D, class S, class Rule>
KitStatus callerMap(const qrv_istab4_ImageProc* ctx, const qrv_istab4_Image* dst, const qrv_istab4_Image* src,
                    int32_t x0, int32_t y0, int32_t x1, int32_t y1, Rule rule) {
  (void)ctx;
  if (!usable(dst) || !usable(src)) return STATUS_BAD_ARGUMENT;
  if (!holdsElements<D>(*dst) || !holdsElements<S>(*src)) return STATUS_BAD_ARGUMENT;
  x0 = std::max(x0, 0), y0 = std::max(y0, 0);
  x1 = std::min({x1, dst->width, src->width}), y1 = std::min({y1, dst->height, src->height});
  if (x0 >= x1 || y0 >= y1) return STATUS_OK;
  MapJob1<D, S, Rule> job{{dst->planes[0].data + ptrdiff_t{x0} * int32_t{sizeof(D)}, dst->planes[0].pitch},
                          {src->planes[0].data + ptrdiff_t{x0} * int32_t{sizeof(S)}, src->planes[0].pitch},
                          x1 - x0,
                          rule,
                          y0,
                          y1};
  return mapTask1<D, S, Rule>(job);
}

template <class D, class S1, class S2, class Rule>
KitStatus callerMap2(const qrv_istab4_Image* dst, const qrv_istab4_Image* a, const qrv_istab4_Image* b,
                     int32_t x0, int32_t y0, int32_t x1, int32_t y1, Rule rule) {
  if (!usable(dst) || !usable(a) || !usable(b)) return STATUS_BAD_ARGUMENT;
  if (!holdsElements<D>(*dst) || !holdsElements<S1>(*a) || !holdsElements<S2>(*b)) return STATUS_BAD_ARGUMENT;
  x0 = std::max(x0, 0), y0 = std::max(y0, 0);
  x1 = std::min({x1, dst->width, a->width, b->width}), y1 = std::min({y1, dst->height, a->height, b->height});
  if (x0 >= x1 || y0 >= y1) return STATUS_OK;
  MapJob2<D, S1, S2, Rule> job{
      {dst->planes[0].data + ptrdiff_t{x0} * int32_t{sizeof(D)}, dst->planes[0].pitch},
      {a->planes[0].data + ptrdiff_t{x0} * int32_t{sizeof(S1)}, a->planes[0].pitch},
      {b->planes[0].data + ptrdiff_t{x0} * int32_t{sizeof(S2)}, b->planes[0].pitch},
      x1 - x0,
      rule,
      y0,
      y1};
  return mapTask2<D, S1, S2, Rule>(job);
}

}  // namespace praxon
