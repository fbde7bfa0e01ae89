#pragma once
// The pinhole camera of the rotational motions: focal length from the image diagonal and the diagonal
// field of view, principal point at the image centre. A camera rotation R gives the homography
// K R K^-1, here scaled by f.

#include <cstdint>

namespace praxon {

struct Camera {
  double f;   // focal length in pixels
  double cx;  // principal point in pixels
  double cy;
};

Camera cameraOf(int32_t w, int32_t h, double fovDeg);

// R = Rz(c) (Rx(b) Ry(a)), row-major.
void rotationFromAngles(double r[9], double a, double b, double c);
// Ry(-a) (Rx(-b) Rz(-c)), the inverse of rotationFromAngles(a, b, c).
void inverseRotationFromAngles(double r[9], double a, double b, double c);
// f K R K^-1, unnormalised.
void rotationalHomography(double h[9], const double r[9], const Camera& cam);

}  // namespace praxon
