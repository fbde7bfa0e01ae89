#pragma once
// A plain per-pixel model of the spatial denoiser's filters, written from their definitions and not
// from the kernels: every pixel of a group of eight is computed from the plane as it stood before the
// group, the rest of a row pixel by pixel.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace praxon::test {

struct LumaPlane {
  int width, height;
  std::vector<uint8_t> px;
  uint8_t& at(int x, int y) { return px[static_cast<size_t>(y) * width + x]; }
};

struct LumaSettings {
  int threshold, shift;
};

enum class LumaFilter { Spike, K3, K5 };

void modelLumaRect(LumaPlane& p, LumaFilter f, LumaSettings s, int x0, int y0, int x1, int y1);
void modelLumaBorder(LumaPlane& p, LumaFilter f, LumaSettings s, int left, int top, int right, int bottom);

// A 4:2:0 frame held as separate U and V grids of width/2 x height/2 and the full luma plane.
struct ChromaFrame {
  int width, height;  // luma
  std::vector<uint8_t> y, u, v;
  int cw() const { return width / 2; }
  int ch() const { return height / 2; }
};

struct Sample {
  int dx, dy;
};

void modelChromaRect(ChromaFrame& f, const Sample* table, int threshold, int x0, int y0, int x1, int y1);
void modelChromaBorder(ChromaFrame& f, const Sample* t0, const Sample* xPos, const Sample* yPos,
                       const Sample* xNeg, const Sample* yNeg, int threshold, int left, int top, int right,
                       int bottom);

}  // namespace praxon::test
