/*
 * Runs and differentiates a small convolutional network on the CPU through BLAS, for one image at
 * a time. All weights and biases sit in one flat array, and netLayout gives the offsets by which
 * every pass finds them; gradients use the same offsets. loadInput fills the workspace, forward
 * leaves each layer's values, pooling indices and dropout masks there, and backward reads them, so
 * it must follow a forward pass with the same parameters, workspace and dropout. backward adds to
 * the gradient array, which the caller clears.
 */
#include "tools/networks/network.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include <cblas.h>

#include "tools/support/archive.h"

namespace praxon::tools {

namespace {

constexpr int kK = 5;
// Sides: 60 -conv-> 56 -pool-> 28 -conv-> 24 -pool-> 12 -conv-> 8 -pool-> 4.
constexpr int kS1 = 56, kP1 = 28, kS2 = 24, kP2 = 12, kS3 = 8;

// Lays out the 5 x 5 patches as a matrix, one row per channel and kernel position, one column per
// output position, so that a convolution becomes one matrix product. Three channels of side 60
// give 75 rows of 56 * 56 = 3136.
void im2col(const float* in, int channels, int side, float* col) {
  const int out = side - kK + 1;
  for (int c = 0; c < channels; ++c) {
    for (int ky = 0; ky < kK; ++ky) {
      for (int kx = 0; kx < kK; ++kx) {
        float* row = col + size_t((c * kK + ky) * kK + kx) * out * out;
        for (int oy = 0; oy < out; ++oy) {
          // Adjacent output positions read adjacent pixels, so a whole output line is copied at
          // once; kx + out never passes `side`.
          const float* src = in + (size_t(c) * side + oy + ky) * side + kx;
          std::memcpy(row + oy * out, src, sizeof(float) * out);
        }
      }
    }
  }
}

// The transpose of im2col: each input pixel collects the sum over all patches that covered it,
// hence the clearing first and the += below.
void col2im(const float* col, int channels, int side, float* in) {
  const int out = side - kK + 1;
  std::fill(in, in + size_t(channels) * side * side, 0.0f);
  for (int c = 0; c < channels; ++c) {
    for (int ky = 0; ky < kK; ++ky) {
      for (int kx = 0; kx < kK; ++kx) {
        const float* row = col + size_t((c * kK + ky) * kK + kx) * out * out;
        for (int oy = 0; oy < out; ++oy) {
          float* dst = in + (size_t(c) * side + oy + ky) * side + kx;
          const float* src = row + oy * out;
          for (int ox = 0; ox < out; ++ox) dst[ox] += src[ox];
        }
      }
    }
  }
}

void convForward(const float* w, const float* b, const float* in, int cin, int side, int cout, float* col,
                 float* out) {
  const int o = side - kK + 1, positions = o * o, depth = cin * kK * kK;
  im2col(in, cin, side, col);
  // Weights (cout x depth) times patches (depth x positions). The factor 0 overwrites `out`; the
  // biases are added afterwards, one per output channel.
  cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, cout, positions, depth, 1.0f, w, depth, col,
              positions, 0.0f, out, positions);
  for (int c = 0; c < cout; ++c) {
    float* p = out + size_t(c) * positions;
    for (int i = 0; i < positions; ++i) p[i] += b[c];
  }
}

// Gradients of weights and biases, and (when dIn is set) of the input.
void convBackward(const float* w, const float* col, const float* dOut, int cin, int side, int cout, float* dW,
                  float* dB, float* dCol, float* dIn) {
  const int o = side - kK + 1, positions = o * o, depth = cin * kK * kK;
  // `col` must still hold the patches from the forward pass. The factor 1 for dW adds to what is
  // there, so gradients of several samples can be summed.
  cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, cout, depth, positions, 1.0f, dOut, positions, col,
              positions, 1.0f, dW, depth);
  for (int c = 0; c < cout; ++c) {
    const float* p = dOut + size_t(c) * positions;
    float s = 0;
    for (int i = 0; i < positions; ++i) s += p[i];
    // One bias serves every position of its channel, so its gradient is the sum over them.
    dB[c] += s;
  }
  if (dIn == nullptr) return;
  cblas_sgemm(CblasRowMajor, CblasTrans, CblasNoTrans, depth, positions, cout, 1.0f, w, depth, dOut,
              positions, 0.0f, dCol, positions);
  col2im(dCol, cin, side, dIn);
}

void maxPool(const float* in, int channels, int side, float* out, int* index) {
  const int o = side / 2;
  for (int c = 0; c < channels; ++c) {
    for (int y = 0; y < o; ++y) {
      for (int x = 0; x < o; ++x) {
        // Indices count from the start of the whole input, channels included, as unpool needs. For
        // side 56, channel 0, y 1 and x 2 the window starts at 2 * 56 + 4 = 116.
        int best = (c * side + 2 * y) * side + 2 * x;
        for (int dy = 0; dy < 2; ++dy) {
          for (int dx = 0; dx < 2; ++dx) {
            const int at = (c * side + 2 * y + dy) * side + 2 * x + dx;
            // On equal values the first one stays, so exactly one input per window receives the
            // gradient.
            if (in[at] > in[best]) best = at;
          }
        }
        out[(c * o + y) * o + x] = in[best];
        index[(c * o + y) * o + x] = best;
      }
    }
  }
}

// Sends each gradient to the input that won its window; the other inputs stay at zero.
void unpool(const float* dOut, const int* index, int count, int inCount, float* dIn) {
  std::fill(dIn, dIn + inCount, 0.0f);
  for (int i = 0; i < count; ++i) dIn[index[i]] += dOut[i];
}

void dense(const float* w, const float* b, const float* in, int n, int k, float* out) {
  // The biases go in first and the product is added to them through the factor 1 for `out`.
  std::memcpy(out, b, sizeof(float) * n);
  cblas_sgemv(CblasRowMajor, CblasNoTrans, n, k, 1.0f, w, k, in, 1, 1.0f, out, 1);
}

void denseBackward(const float* w, const float* in, const float* dOut, int n, int k, float* dW, float* dB,
                   float* dIn) {
  // The weight gradient is the outer product of output gradient and input, added to dW; dIn, in
  // contrast, is overwritten.
  cblas_sger(CblasRowMajor, n, k, 1.0f, dOut, 1, in, 1, dW, k);
  for (int i = 0; i < n; ++i) dB[i] += dOut[i];
  if (dIn) cblas_sgemv(CblasRowMajor, CblasTrans, n, k, 1.0f, w, k, dOut, 1, 0.0f, dIn, 1);
}

void reluDropout(const float* in, int n, float dropout, std::mt19937* rng, float* out, uint8_t* keep) {
  // Kept values are scaled up so that the expected output matches a pass without dropout: at 0.5
  // they are doubled.
  const float gain = dropout > 0 ? 1.0f / (1.0f - dropout) : 1.0f;
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (int i = 0; i < n; ++i) {
    // The mask is stored because reluDropoutBackward must block the same units.
    keep[i] = dropout > 0 && rng ? uint8_t(u(*rng) >= dropout) : 1;
    out[i] = keep[i] && in[i] > 0 ? in[i] * gain : 0.0f;
  }
}

// Works in place on `d`, and needs the unrectified `in` to know which units were cut off at zero.
void reluDropoutBackward(const float* in, const uint8_t* keep, int n, float dropout, float* d) {
  const float gain = dropout > 0 ? 1.0f / (1.0f - dropout) : 1.0f;
  for (int i = 0; i < n; ++i) d[i] = keep[i] && in[i] > 0 ? d[i] * gain : 0.0f;
}

}  // namespace

NetLayout netLayout(NetKind kind, int widen) {
  NetLayout l{};
  l.kind = kind;
  l.c1 = 24 * widen;
  l.c2 = l.c3 = 50 * widen;
  l.hidden = 300 * widen;
  l.classes = kind == NetKind::kAge ? 7 : 2;
  size_t at = 0;
  // Hands out consecutive stretches. With widen 1, w1 takes 24 * 75 = 1800 floats, b1 starts at
  // 1800 and w2 at 1824. The order is the order of floats in a model file, so moving a call
  // changes how such files are read.
  auto take = [&at](size_t n) {
    const size_t here = at;
    at += n;
    return here;
  };
  l.w1 = take(l.c1 * 3 * kK * kK);
  l.b1 = take(l.c1);
  l.w2 = take(l.c2 * l.c1 * kK * kK);
  l.b2 = take(l.c2);
  l.w3 = take(l.c3 * l.c2 * kK * kK);
  l.b3 = take(l.c3);
  l.w4 = take(l.hidden * l.flat());
  l.b4 = take(l.hidden);
  if (kind == NetKind::kAge) {
    l.w5 = take(l.hidden * l.hidden);
    l.b5 = take(l.hidden);
    l.w6 = take(7 * l.hidden);
    l.b6 = take(7);
  } else {
    l.w5 = take(2 * l.hidden);
    l.b5 = take(2);
    // The gender network has no sixth layer; both offsets point at the end, marking an empty
    // stretch.
    l.w6 = l.b6 = at;
  }
  l.total = at;
  return l;
}

// Function-level statics, so the returned reference stays valid. backward adds a gradient for the
// last biases too; keeping them fixed is up to the code that applies it.
const std::vector<float>& fixedFinalBiases(NetKind kind) {
  static const std::vector<float> gender{0.061090f, -0.061091f};
  static const std::vector<float> age{-1.230715f, 0.160733f, 0.559618f, 0.528067f,
                                      0.448711f,  0.018409f, -0.484801f};
  return kind == NetKind::kAge ? age : gender;
}

void softmax(const float* z, int classes, float temperature, float* prob) {
  // With the largest logit subtracted no exponent is above zero, so nothing overflows and the sum
  // is at least 1. Logits 1000 and 998 give 1 and 0.135, hence 0.88 and 0.12.
  const float top = *std::max_element(z, z + classes);
  double sum = 0;
  for (int k = 0; k < classes; ++k) sum += prob[k] = float(std::exp(double(z[k] - top) / temperature));
  for (int k = 0; k < classes; ++k) prob[k] = float(prob[k] / sum);
}

// Members are initialised in the order of their declaration, so p1 to p3, a1 to a3 and col2 and
// col3 have to be declared before the members that take their sizes.
NetWorkspace::NetWorkspace(const NetLayout& layout)
    : in(3 * kInputSide * kInputSide),
      col1(size_t(3 * kK * kK) * kS1 * kS1),
      a1(layout.c1 * kS1 * kS1),
      p1(layout.c1 * kP1 * kP1),
      col2(size_t(layout.c1 * kK * kK) * kS2 * kS2),
      a2(layout.c2 * kS2 * kS2),
      p2(layout.c2 * kP2 * kP2),
      col3(size_t(layout.c2 * kK * kK) * kS3 * kS3),
      a3(layout.c3 * kS3 * kS3),
      p3(layout.flat()),
      h1(layout.hidden),
      r1(layout.hidden),
      h2(layout.hidden),
      r2(layout.hidden),
      z(layout.classes),
      prob(layout.classes),
      i1(p1.size()),
      i2(p2.size()),
      i3(p3.size()),
      keep1(layout.hidden),
      keep2(layout.hidden),
      d_p3(layout.flat()),
      d_a3(a3.size()),
      d_col3(col3.size()),
      d_p2(p2.size()),
      d_a2(a2.size()),
      d_col2(col2.size()),
      d_p1(p1.size()),
      d_a1(a1.size()),
      d_h1(layout.hidden),
      d_h2(layout.hidden) {}

void loadInput(NetWorkspace& ws, const uint8_t* bgr) {
  constexpr int n = kInputSide * kInputSide;
  for (int i = 0; i < n; ++i) {
    // Turns interleaved B, G, R bytes into three planes, B first, and scales by 1/256, so 255
    // becomes 0.996.
    for (int c = 0; c < 3; ++c) ws.in[c * n + i] = float(bgr[i * 3 + c]) * 0.00390625f;
  }
}

// The convolutions go straight into pooling without a ReLU; only the hidden dense layers have one.
// For the gender network h2, r2 and keep2 are left untouched.
void forward(const NetLayout& l, const float* p, NetWorkspace& ws, float dropout, std::mt19937* rng) {
  convForward(p + l.w1, p + l.b1, ws.in.data(), 3, kInputSide, l.c1, ws.col1.data(), ws.a1.data());
  maxPool(ws.a1.data(), l.c1, kS1, ws.p1.data(), ws.i1.data());
  convForward(p + l.w2, p + l.b2, ws.p1.data(), l.c1, kP1, l.c2, ws.col2.data(), ws.a2.data());
  maxPool(ws.a2.data(), l.c2, kS2, ws.p2.data(), ws.i2.data());
  convForward(p + l.w3, p + l.b3, ws.p2.data(), l.c2, kP2, l.c3, ws.col3.data(), ws.a3.data());
  maxPool(ws.a3.data(), l.c3, kS3, ws.p3.data(), ws.i3.data());
  dense(p + l.w4, p + l.b4, ws.p3.data(), l.hidden, l.flat(), ws.h1.data());
  reluDropout(ws.h1.data(), l.hidden, dropout, rng, ws.r1.data(), ws.keep1.data());
  if (l.kind == NetKind::kAge) {
    dense(p + l.w5, p + l.b5, ws.r1.data(), l.hidden, l.hidden, ws.h2.data());
    reluDropout(ws.h2.data(), l.hidden, dropout, rng, ws.r2.data(), ws.keep2.data());
    dense(p + l.w6, p + l.b6, ws.r2.data(), 7, l.hidden, ws.z.data());
  } else {
    dense(p + l.w5, p + l.b5, ws.r1.data(), 2, l.hidden, ws.z.data());
  }
  softmax(ws.z.data(), l.classes, 1.0f, ws.prob.data());
}

// Returns the cross-entropy against `target` for this sample, without averaging over a batch.
float backward(const NetLayout& l, const float* p, NetWorkspace& ws, const float* target, float dropout,
               float* g) {
  float loss = 0;
  float dz[7];
  for (int i = 0; i < l.classes; ++i) {
    // The gradient of softmax with cross-entropy by the logits, which holds for targets that sum
    // to 1.
    dz[i] = ws.prob[i] - target[i];
    // The floor keeps the logarithm finite when a probability has underflowed to zero.
    if (target[i] > 0) loss -= target[i] * std::log(std::max(ws.prob[i], 1e-12f));
  }
  if (l.kind == NetKind::kAge) {
    denseBackward(p + l.w6, ws.r2.data(), dz, 7, l.hidden, g + l.w6, g + l.b6, ws.d_h2.data());
    reluDropoutBackward(ws.h2.data(), ws.keep2.data(), l.hidden, dropout, ws.d_h2.data());
    denseBackward(p + l.w5, ws.r1.data(), ws.d_h2.data(), l.hidden, l.hidden, g + l.w5, g + l.b5,
                  ws.d_h1.data());
  } else {
    denseBackward(p + l.w5, ws.r1.data(), dz, 2, l.hidden, g + l.w5, g + l.b5, ws.d_h1.data());
  }
  reluDropoutBackward(ws.h1.data(), ws.keep1.data(), l.hidden, dropout, ws.d_h1.data());
  denseBackward(p + l.w4, ws.p3.data(), ws.d_h1.data(), l.hidden, l.flat(), g + l.w4, g + l.b4,
                ws.d_p3.data());
  unpool(ws.d_p3.data(), ws.i3.data(), l.flat(), int(ws.a3.size()), ws.d_a3.data());
  convBackward(p + l.w3, ws.col3.data(), ws.d_a3.data(), l.c2, kP2, l.c3, g + l.w3, g + l.b3,
               ws.d_col3.data(), ws.d_p2.data());
  unpool(ws.d_p2.data(), ws.i2.data(), int(ws.p2.size()), int(ws.a2.size()), ws.d_a2.data());
  convBackward(p + l.w2, ws.col2.data(), ws.d_a2.data(), l.c1, kP1, l.c2, g + l.w2, g + l.b2,
               ws.d_col2.data(), ws.d_p1.data());
  unpool(ws.d_p1.data(), ws.i1.data(), int(ws.p1.size()), int(ws.a1.size()), ws.d_a1.data());
  // Nothing lies below the first layer, so the null pointers skip the gradient of the pixels.
  convBackward(p + l.w1, ws.col1.data(), ws.d_a1.data(), 3, kInputSide, l.c1, g + l.w1, g + l.b1, nullptr,
               nullptr);
  return loss;
}

void initialiseParameters(const NetLayout& l, std::vector<float>& params, uint32_t seed) {
  params.assign(l.total, 0.0f);
  std::mt19937 rng(seed);
  auto fill = [&](size_t from, size_t count, int fanIn, float gain) {
    // The spread shrinks with the inputs per unit, keeping the size of the outputs steady: 1 /
    // sqrt(75) = 0.115 for the first layer.
    std::normal_distribution<float> n(0.0f, gain / std::sqrt(float(fanIn)));
    for (size_t i = 0; i < count; ++i) params[from + i] = n(rng);
  };
  // Each weight block ends where its biases begin, so the difference of the offsets is its size.
  // All fills share one generator, so their order decides what a seed produces.
  fill(l.w1, l.b1 - l.w1, 3 * kK * kK, 1.0f);
  fill(l.w2, l.b2 - l.w2, l.c1 * kK * kK, 1.0f);
  fill(l.w3, l.b3 - l.w3, l.c2 * kK * kK, 1.0f);
  // The gain of sqrt(2) makes up for the half that a ReLU cuts off; the last layer, with no ReLU
  // after it, starts smaller at 0.5.
  fill(l.w4, l.b4 - l.w4, l.flat(), 1.41421356f);
  if (l.kind == NetKind::kAge) {
    fill(l.w5, l.b5 - l.w5, l.hidden, 1.41421356f);
    fill(l.w6, l.b6 - l.w6, l.hidden, 0.5f);
  } else {
    fill(l.w5, l.b5 - l.w5, l.hidden, 0.5f);
  }
  const auto& last = fixedFinalBiases(l.kind);
  // Biases other than these stay at the zero set above.
  std::copy(last.begin(), last.end(), params.begin() + l.finalBias());
}

std::vector<float> readModel(const std::string& path, size_t count) {
  const auto bytes = readFile(path);
  // The file is bare floats without a header, so its size is the only sign of a model for another
  // layout.
  if (bytes.size() != count * sizeof(float))
    throw std::runtime_error(path + " does not hold " + std::to_string(count) + " floats");
  std::vector<float> v(count);
  std::memcpy(v.data(), bytes.data(), bytes.size());
  return v;
}

}  // namespace praxon::tools
