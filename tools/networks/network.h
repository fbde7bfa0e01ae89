#pragma once
// The two fixed networks in float, with their backward pass, for training. The parameter vector is
// laid out exactly as the model array that the engine loads: per layer the weights (output, input,
// kernel row, kernel column) and then the biases.
//
//   input 3 x 60 x 60 (bytes / 256)
//   conv 24 5x5 -> max 2/2 -> conv 50 5x5 -> max 2/2 -> conv 50 5x5 -> max 2/2 -> fc 300 -> relu
//   gender: fc 2                     age: fc 300 -> relu -> fc 7
// The convolutions have no activation of their own; the pooling is their only non-linearity.
// A network widened N times has N times the channels and hidden units in every layer: a teacher for
// distillation, which the engine cannot load.

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace praxon::tools {

enum class NetKind { kGender, kAge };

struct NetLayout {
  NetKind kind;
  int classes;
  int c1, c2, c3, hidden;  // channels of the convolutions, units of the hidden layers
  size_t w1, b1, w2, b2, w3, b3, w4, b4, w5, b5, w6, b6, total;  // float offsets; w6/b6 age only
  size_t finalBias() const { return kind == NetKind::kAge ? b6 : b5; }
  int flat() const { return c3 * 4 * 4; }  // the last pooling's outputs
};

NetLayout netLayout(NetKind kind, int widen = 1);

// The output biases that the stored models carry; training leaves them as they are.
const std::vector<float>& fixedFinalBiases(NetKind kind);

inline constexpr int kInputSide = 60;

// Buffers of one forward and backward pass of one sample.
struct NetWorkspace {
  explicit NetWorkspace(const NetLayout& layout);
  std::vector<float> in, col1, a1, p1, col2, a2, p2, col3, a3, p3, h1, r1, h2, r2, z, prob;
  std::vector<int> i1, i2, i3;
  std::vector<uint8_t> keep1, keep2;  // dropout masks of the hidden layers
  std::vector<float> d_p3, d_a3, d_col3, d_p2, d_a2, d_col2, d_p1, d_a1, d_h1, d_h2;
};

// Fills ws.in from interleaved B, G, R bytes of a 60 x 60 crop.
void loadInput(NetWorkspace& ws, const uint8_t* bgr);

// Runs the network on ws.in; ws.prob receives the softmax. With a dropout rate above 0 the hidden
// layers are thinned (scaled up by the kept share), as in training.
void forward(const NetLayout& layout, const float* params, NetWorkspace& ws, float dropout,
             std::mt19937* rng);

// The softmax of `classes` logits divided by `temperature`, as the engine computes it at 1:
// exponentials in double, stored as float.
void softmax(const float* z, int classes, float temperature, float* prob);

// Adds to `grad` the gradient of the cross-entropy against the target distribution `target`
// (classes values) for the pass last run in ws. Returns the loss.
float backward(const NetLayout& layout, const float* params, NetWorkspace& ws, const float* target,
               float dropout, float* grad);

void initialiseParameters(const NetLayout& layout, std::vector<float>& params, uint32_t seed);

// A model file as written by the trainer (little-endian floats); throws unless it holds `count` floats.
std::vector<float> readModel(const std::string& path, size_t count);

}  // namespace praxon::tools
