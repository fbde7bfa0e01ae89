#include "kit/motion/camera_model.h"

#include "kit/motion/mvec.h"
#include "kit/runtime/kit_math.h"

namespace praxon {

namespace {
constexpr double kPi = 3.141592653589793;
}

Camera cameraOf(int32_t w, int32_t h, double fovDeg) {
  // The squared diagonal is a 32-bit integer, as the stored calibrations assume.
  const auto diag2 = static_cast<int32_t>(static_cast<uint32_t>(w) * static_cast<uint32_t>(w) +
                                          static_cast<uint32_t>(h) * static_cast<uint32_t>(h));
  const double f = 0.5 * qrv_istab4_RawDouble_sqrt(static_cast<double>(diag2)) /
                   qrv_istab4_RawDouble_tan(fovDeg * kPi / 180.0 * 0.5);
  return {f, 0.5 * w, 0.5 * h};
}

namespace {

void rotX(double r[9], double t) {
  const double c = qrv_istab4_RawDouble_cos(t), s = qrv_istab4_RawDouble_sin(t);
  const double m[9] = {1, 0, 0, 0, c, -s, 0, s, c};
  for (int i = 0; i < 9; ++i) r[i] = m[i];
}
void rotY(double r[9], double t) {
  const double c = qrv_istab4_RawDouble_cos(t), s = qrv_istab4_RawDouble_sin(t);
  const double m[9] = {c, 0, s, 0, 1, 0, -s, 0, c};
  for (int i = 0; i < 9; ++i) r[i] = m[i];
}
void rotZ(double r[9], double t) {
  const double c = qrv_istab4_RawDouble_cos(t), s = qrv_istab4_RawDouble_sin(t);
  const double m[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) r[i] = m[i];
}

}  // namespace

void rotationFromAngles(double r[9], double a, double b, double c) {
  double x[9], y[9], z[9];
  rotX(x, b);
  rotY(y, a);
  rotZ(z, c);
  multiply3x3(r, x, y);
  multiply3x3(r, z, r);
}

void inverseRotationFromAngles(double r[9], double a, double b, double c) {
  double x[9], y[9], z[9];
  rotX(x, -b);
  rotY(y, -a);
  rotZ(z, -c);
  multiply3x3(r, x, z);
  multiply3x3(r, y, r);
}

void rotationalHomography(double h[9], const double r[9], const Camera& cam) {
  const double f = cam.f, cx = cam.cx, cy = cam.cy;
  const double m8 = f * r[8] - cx * r[6] - cy * r[7];
  h[0] = f * r[0] + cx * r[6];
  h[1] = f * r[1] + cx * r[7];
  h[2] = cx * m8 + f * (f * r[2] - cx * r[0] - cy * r[1]);
  h[3] = f * r[3] + cy * r[6];
  h[4] = f * r[4] + cy * r[7];
  h[5] = cy * m8 + f * (f * r[5] - cx * r[3] - cy * r[4]);
  h[6] = r[6];
  h[7] = r[7];
  h[8] = m8;
}

}  // namespace praxon
