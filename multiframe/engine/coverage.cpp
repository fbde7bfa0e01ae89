// The coverage test shared by ordering, solving and the motion query.

#include "multiframe/engine/coverage.h"

#include "common/saturate.h"

namespace praxon {

CoverageBox coverageBox(const qrv_istab4_ImageStab4& engine, const qrv_istab4_Mvec8Real& motion) {
  const double w = engine.width;
  const double h = engine.height;
  qrv_istab4_Mvec8Real inverse;
  qrv_istab4_Mvec8Real_inv(&inverse, &motion);  // a singular motion gives the identity
  double x[4], y[4];
  const double cx[4] = {0, 0, w, w};
  const double cy[4] = {0, h, 0, h};
  for (int i = 0; i < 4; ++i) qrv_istab4_Mvec8Real_trans2DReal(&inverse, &x[i], &y[i], cx[i], cy[i]);
  const auto trunc = [](double v) { return saturateCast<int32_t>(v); };
  // Corner 0 is the top left, 1 the bottom left, 2 the top right, 3 the bottom right.
  CoverageBox box;
  const int32_t l = x[0] > 0 ? trunc(x[0]) : 0;
  box.left = l < x[1] ? trunc(x[1]) : l;
  const int32_t t = y[0] > 0 ? trunc(y[0]) : 0;
  box.top = t < y[2] ? trunc(y[2]) : t;
  const int32_t b = h > y[1] ? trunc(y[1]) : engine.height;
  box.bottom = b > y[3] ? trunc(y[3]) : b;
  const int32_t r = w > x[2] ? trunc(x[2]) : engine.width;
  box.right = r > x[3] ? trunc(x[3]) : r;
  return box;
}

bool coversEnough(const qrv_istab4_ImageStab4& engine, const CoverageBox& box) {
  // Two negative extents would make a positive area: an inverted box never covers anything.
  const int64_t across = int64_t{box.right} - box.left;
  const int64_t down = int64_t{box.bottom} - box.top;
  if (across <= 0 || down <= 0) return false;
  const int64_t threshold = int64_t{engine.params.coveragePercent} * engine.width * engine.height / 100;
  return across * down >= threshold;
}

}  // namespace praxon

extern "C" int32_t qrv_istab4_ImageStab4_checkCoverage(const qrv_istab4_ImageStab4* engine,
                                                       const qrv_istab4_Mvec8Real* motion) {
  if (!engine || !motion) return 0;
  return praxon::coversEnough(*engine, praxon::coverageBox(*engine, *motion)) ? 1 : 0;
}
