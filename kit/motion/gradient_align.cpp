// The gradient template: an inverse-compositional Gauss-Newton search for a translation with a
// diagonal Hessian, in steps of 1/32 pixel. The template keeps its gradients and, in place of its
// pixels, their dot products with the gradients.

#include <algorithm>
#include <cstring>

#include "kit/motion/block_aligner.h"

using namespace praxon;

namespace {

constexpr int32_t kMaxUpdates = 20;
constexpr int32_t kMinEnergy = 31;
constexpr int32_t kImpossible = INT32_MIN;

inline int32_t at(const qrv_istab4_Image* img, int32_t x, int32_t y) {
  return img->planes[0].data[static_cast<ptrdiff_t>(y) * img->planes[0].pitch + x];
}

// Dot products of the gradients with the window at the four integer offsets of a bilinear sample.
struct Sums {
  int32_t x[4];  // S00, S10, S01, S11 of the x gradient
  int32_t y[4];
};

Sums dotProducts(const qrv_istab4_KinetraBlockICIA7x7* t, const qrv_istab4_Image* img, int32_t left,
                 int32_t top) {
  Sums s{};
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 7; ++j) {
      const int32_t gx = t->gradients[2 * (7 * i + j)], gy = t->gradients[2 * (7 * i + j) + 1];
      const int32_t p[4] = {at(img, left + j, top + i), at(img, left + j + 1, top + i),
                            at(img, left + j, top + i + 1), at(img, left + j + 1, top + i + 1)};
      for (int k = 0; k < 4; ++k) {
        s.x[k] += gx * p[k];
        s.y[k] += gy * p[k];
      }
    }
  return s;
}

// 32 x the dot product of a gradient with the sampled window minus the template's, at (fx, fy) / 32.
int64_t misfit(const int32_t* s, int32_t fx, int32_t fy, int32_t templateDot) {
  const int64_t top = (static_cast<int64_t>(s[0]) * (32 - fx) + static_cast<int64_t>(s[1]) * fx) >> 5;
  const int64_t bottom = (static_cast<int64_t>(s[2]) * (32 - fx) + static_cast<int64_t>(s[3]) * fx) >> 5;
  return (32 - fy) * top + fy * bottom - templateDot;
}

int32_t stepOf(int64_t b, int32_t halfEnergy) {
  return static_cast<int32_t>(std::clamp<int64_t>(b / halfEnergy, -32, 32));
}

struct Range {
  int32_t lo, hi;
  bool contains(int32_t v) const { return v >= lo && v <= hi; }
};

}  // namespace

extern "C" {

KitStatus qrv_istab4_KinetraBlockICIA7x7_init(qrv_istab4_KinetraBlockICIA7x7* tpl,
                                              const qrv_istab4_Image* img, int32_t x, int32_t y, int32_t) {
  if (!tpl || !img || !img->planes[0].data) return STATUS_FAILED;
  // The gradients read the 9 x 9 pixels around the centre.
  if (x < 4 || y < 4 || x > img->width - 5 || y > img->height - 5) return STATUS_FAILED;
  int32_t sxx = 0, syy = 0;
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 7; ++j) {
      const int32_t c = x - 3 + j, r = y - 3 + i;
      const int32_t gx = at(img, c - 1, r) - at(img, c + 1, r);
      const int32_t gy = at(img, c, r - 1) - at(img, c, r + 1);
      tpl->gradients[2 * (7 * i + j)] = gx;
      tpl->gradients[2 * (7 * i + j) + 1] = gy;
      sxx += gx * gx;
      syy += gy * gy;
    }
  // The sums of template times gradient telescope to the products at the window's edges.
  int32_t a = 0, b = 0;
  for (int k = -3; k <= 3; ++k) {
    a += at(img, x - 4, y + k) * at(img, x - 3, y + k) - at(img, x + 3, y + k) * at(img, x + 4, y + k);
    b += at(img, x + k, y - 4) * at(img, x + k, y - 3) - at(img, x + k, y + 3) * at(img, x + k, y + 4);
  }
  // A flat patch or a plain edge: the two energies must lie within a factor of about 32.
  if (sxx <= kMinEnergy || syy <= kMinEnergy || syy < (sxx >> 5) || sxx < (syy >> 5)) return STATUS_FAILED;
  tpl->templateGx = a * 32;
  tpl->templateGy = b * 32;
  tpl->halfSxx = sxx >> 1;
  tpl->halfSyy = syy >> 1;
  return STATUS_OK;
}

KitStatus qrv_istab4_KinetraBlockICIA7x7_alignment(qrv_istab4_KinetraBlockICIA7x7* tpl,
                                                   const qrv_istab4_Image* img, int32_t* xQ15, int32_t* yQ15,
                                                   const int32_t* radius, int32_t*) {
  if (!tpl || !img || !img->planes[0].data || !xQ15 || !yQ15 || !radius) return STATUS_OK;
  int32_t left = (*xQ15 >> 15) - 3, top = (*yQ15 >> 15) - 3;
  int32_t fx = (*xQ15 & 0x7FFF) >> 10, fy = (*yQ15 & 0x7FFF) >> 10;
  const int32_t r = *radius;
  // The 8 x 8 pixels of a bilinear sample of the window stay inside, within r pixels of the start.
  const Range horizontal{std::max(left - r, 0), std::min(left + r, img->width - 8)};
  const Range vertical{std::max(top - r, 0), std::min(top + r, img->height - 8)};
  bool ok = false;
  if (horizontal.contains(left) && vertical.contains(top) && tpl->halfSxx > 0 && tpl->halfSyy > 0) {
    Sums s = dotProducts(tpl, img, left, top);
    int64_t prevX = kImpossible, prevY = kImpossible, prev2X = kImpossible, prev2Y = kImpossible;
    for (int32_t update = 1; update <= kMaxUpdates; ++update) {
      const int32_t dx = stepOf(misfit(s.x, fx, fy, tpl->templateGx), tpl->halfSxx);
      const int32_t dy = stepOf(misfit(s.y, fx, fy, tpl->templateGy), tpl->halfSyy);
      fx += dx;
      fy += dy;
      const int64_t px = int64_t{left} * 32 + fx, py = int64_t{top} * 32 + fy;
      if (px == prevX && py == prevY) {
        ok = true;
        break;
      }
      if (px == prev2X && py == prev2Y) break;  // oscillating between two positions
      prev2X = prevX;
      prev2Y = prevY;
      prevX = px;
      prevY = py;
      const int32_t oldLeft = left, oldTop = top;
      if (fx >= 32) {
        fx -= 32;
        ++left;
      } else if (fx < 0) {
        fx += 32;
        --left;
      }
      if (fy >= 32) {
        fy -= 32;
        ++top;
      } else if (fy < 0) {
        fy += 32;
        --top;
      }
      if (!horizontal.contains(left) || !vertical.contains(top)) break;
      if (left != oldLeft || top != oldTop) s = dotProducts(tpl, img, left, top);
    }
  }
  if (ok) {
    *xQ15 = (left + 3) * 32768 + fx * 1024;
    *yQ15 = (top + 3) * 32768 + fy * 1024;
  } else {
    *xQ15 = *yQ15 = FPLIST_NOT_ALIGNED;
  }
  return STATUS_OK;
}

int32_t qrv_istab4_KinetraBlockICIA7x7_getPackedSize(const qrv_istab4_KinetraBlockICIA7x7*) { return 136; }

KitStatus qrv_istab4_KinetraBlockICIA7x7_pack(qrv_istab4_KinetraBlockICIA7x7* tpl, uint8_t* out, int32_t x,
                                              int32_t y, int32_t score) {
  if (!tpl || !out) return STATUS_BAD_ARGUMENT;
  auto put16 = [](uint8_t* p, int32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> 8);
  };
  put16(out, x);
  put16(out + 2, y);
  put16(out + 4, score);
  out[6] = out[7] = 0;
  putLe32(out + 8, tpl->templateGx);
  putLe32(out + 12, tpl->templateGy);
  putLe32(out + 16, tpl->halfSxx);
  putLe32(out + 20, tpl->halfSyy);
  // Each gradient value in -256 .. 255 as its upper eight bits and, seven to a byte, its low bit.
  std::memset(out + 122, 0, 14);
  for (int g = 0; g < 98; ++g) {
    const int32_t v = tpl->gradients[g];
    out[24 + g] = static_cast<uint8_t>(static_cast<int8_t>(v >> 1));
    out[122 + g / 7] |= static_cast<uint8_t>((v & 1) << (6 - g % 7));
  }
  return STATUS_OK;
}

KitStatus qrv_istab4_KinetraBlockICIA7x7_unpack(qrv_istab4_KinetraBlockICIA7x7* tpl, int32_t* x, int32_t* y,
                                                int32_t* score, const uint8_t* in) {
  if (!tpl || !in) return STATUS_BAD_ARGUMENT;
  auto get16 = [](const uint8_t* p) { return static_cast<int32_t>(static_cast<int16_t>(p[0] | p[1] << 8)); };
  if (x) *x = get16(in);
  if (y) *y = get16(in + 2);
  if (score) *score = get16(in + 4);
  tpl->templateGx = getLe32(in + 8);
  tpl->templateGy = getLe32(in + 12);
  tpl->halfSxx = getLe32(in + 16);
  tpl->halfSyy = getLe32(in + 20);
  for (int g = 0; g < 98; ++g)
    tpl->gradients[g] = static_cast<int8_t>(in[24 + g]) * 2 + ((in[122 + g / 7] >> (6 - g % 7)) & 1);
  // The search divides by the energies; a template without them is not one that init makes.
  return tpl->halfSxx > 0 && tpl->halfSyy > 0 ? STATUS_OK : STATUS_BAD_ARGUMENT;
}

}  // extern "C"
