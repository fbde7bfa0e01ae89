// The forward pass: each layer reads the current data and makes its output the current data.

#include "agegender/cnn/mcv.h"
#include "agegender/cnn/network.h"
#include "agegender/core/codes.h"

#include "common/saturate.h"
#include "common/simd.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace praxon::agegender {
namespace {

// Rounds up where the convolution rounds down, so the last window may reach past the border and
// the caller has to clip it. For n = 6, kernel 3 and stride 2 this gives ceil(1.5) + 1 = 3
// windows, starting at 0, 2 and 4.
int32_t pooled(int32_t n, int32_t kernel, int32_t stride) {
  return static_cast<int32_t>(std::ceil(static_cast<float>(n - kernel) / static_cast<float>(stride))) + 1;
}

// Eight positions at a time by the vector addition that reaches NEON; each sum as the scalar one.
void addBias(float* out, const float* bias, int32_t channels, int32_t positions) {
  // Outputs lie plane after plane, and one bias serves all positions of its plane. An inner
  // product passes positions = 1, so only the scalar loop runs for it.
  for (int32_t o = 0; o < channels; ++o) {
    float* row = out + static_cast<ptrdiff_t>(o) * positions;
    const simd::f32x8 b = simd::splatF32(bias[o]);
    int32_t p = 0;
    for (; p + 8 <= positions; p += 8) simd::store(row + p, simd::add(simd::loadF32(row + p), b));
    for (; p < positions; ++p) row[p] = row[p] + bias[o];
  }
}

}  // namespace

// No data is copied between layers: `data` is pointed at each layer's own output buffer in turn,
// and `rows` and `cols` are local copies that convolution and pooling update. A caller may start
// at a middle layer by passing the feature map that layer expects, with its size. The returned
// pointer also points into a layer's buffer, so the next run overwrites it.
const float* forwardLayers(vkq_caffecnn_net* net, const float* data, int32_t rows, int32_t cols,
                           int32_t first, int32_t last) {
  const float* result = nullptr;
  for (int32_t i = first; i <= last && i < net->layerCount; ++i) {
    void* layer = net->layers[i];
    // An empty slot leaves the data and its size as they are for the next layer.
    if (!layer) continue;
    switch (net->codes[i]) {
      case kLayerInput: {
        auto* l = static_cast<vkq_caffecnn_input_layer*>(layer);
        // The size comes from this call, not from the record's height and width, so planes are
        // packed for the actual image.
        const ptrdiff_t n = static_cast<ptrdiff_t>(l->channels) * rows * cols;
        for (ptrdiff_t k = 0; k < n; ++k) l->output[k] = data[k] * l->scale;
        data = l->output;
        break;
      }
      case kLayerConvolution: {
        auto* l = static_cast<vkq_caffecnn_conv_layer*>(layer);
        vkq_caffecnn_forward_convolution(l, data, &rows, &cols);
        data = l->output;
        break;
      }
      case kLayerPooling: {
        auto* l = static_cast<vkq_caffecnn_pool_layer*>(layer);
        vkq_caffecnn_forward_pooling(l, data, &rows, &cols);
        data = l->output;
        break;
      }
      case kLayerInnerProduct: {
        auto* l = static_cast<vkq_caffecnn_inner_layer*>(layer);
        // From here on the size is fixed by the record: the product reads inputCount floats
        // whatever `rows` and `cols` say, and neither is updated.
        vkq_caffecnn_forward_innerproduct(l, data);
        data = l->output;
        break;
      }
      case kLayerReLU: {
        auto* l = static_cast<vkq_caffecnn_vector_layer*>(layer);
        // The comparison is false for NaN, so NaN becomes 0 here.
        for (int32_t k = 0; k < l->count; ++k) l->output[k] = data[k] >= 0.0f ? data[k] : 0.0f;
        data = l->output;
        break;
      }
      case kLayerSoftmax: {
        auto* l = static_cast<vkq_caffecnn_vector_layer*>(layer);
        vkq_caffecnn_forward_softmax(l, data);
        data = l->output;
        break;
      }
      case kLayerArgmax: {
        auto* l = static_cast<vkq_caffecnn_result_layer*>(layer);
        int32_t best = 0;
        // Only a strictly larger value replaces the best, so the lowest index wins a tie: {0.2,
        // 0.4, 0.4} gives 1.
        for (int32_t k = 1; k < l->count; ++k) {
          if (data[k] > data[best]) best = k;
        }
        l->output[0] = static_cast<float>(best);
        data = result = l->output;
        break;
      }
      case kLayerRegression: {
        auto* l = static_cast<vkq_caffecnn_result_layer*>(layer);
        // Maps -0.5 .. 0.5 onto 0 .. 70, so 0.1 gives 42; values outside are clamped below. The
        // arithmetic is in double and rounded to float once.
        float v = static_cast<float>((static_cast<double>(data[0]) + 0.5) * 70.0);
        if (v < 0.0f) v = 0.0f;
        if (v > 70.0f) v = 70.0f;
        l->output[0] = v;
        data = result = l->output;
        break;
      }
      default:
        break;
    }
  }
  return result;
}

// The pointer leads into the layer's own buffer, so it shows the latest run and is meaningful only
// after a forward pass has reached that layer. When null is returned, `count` is not written.
const float* softmaxOutput(const vkq_caffecnn_net* net, int32_t* count) {
  for (int32_t i = 0; i < net->layerCount; ++i) {
    if (net->codes[i] == kLayerSoftmax && net->layers[i]) {
      const auto* l = static_cast<const vkq_caffecnn_vector_layer*>(net->layers[i]);
      if (count) *count = l->count;
      return l->output;
    }
  }
  return nullptr;
}

bool convertInput(vkq_caffecnn_net* net, const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch,
                  int32_t channels) {
  if (!net || !net->input || !pixels || width < 1 || height < 1 || width > kBufferSide ||
      height > kBufferSide || channels < 1 || pitch < width * channels) {
    return false;
  }
  // The pixels are only usable if the list begins with an input layer, which also sets how many
  // channels are accepted.
  const auto* input =
      net->codes[0] == kLayerInput ? static_cast<const vkq_caffecnn_input_layer*>(net->layers[0]) : nullptr;
  if (!input || channels > input->channels) return false;
  // Planes are packed at width x height, not at the buffer's 64 x 64, because the layers step from
  // plane to plane by rows * cols.
  const ptrdiff_t plane = static_cast<ptrdiff_t>(width) * height;
  for (int32_t c = 0; c < channels; ++c) {
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* row = pixels + static_cast<ptrdiff_t>(y) * pitch + c;
      float* out = net->input + c * plane + static_cast<ptrdiff_t>(y) * width;
      // Takes interleaved bytes apart into planes: with 3 channels, c = 1 and x = 2 read byte 7 of
      // the row. Values stay 0 .. 255; the input layer applies its scale later.
      for (int32_t x = 0; x < width; ++x) out[x] = row[x * channels];
    }
  }
  return true;
}

}  // namespace praxon::agegender

using namespace praxon::agegender;

extern "C" int32_t vkq_caffecnn_forward_convolution(vkq_caffecnn_conv_layer* l, const float* in,
                                                    int32_t* rows, int32_t* cols) {
  if (!l || !in || !rows || !cols) return kBadArgument;
  const int32_t k = l->kernel, s = l->stride;
  // There is no padding, and a remainder smaller than the stride is dropped: 60 rows with kernel 5
  // and stride 2 give 55 / 2 + 1 = 28.
  const int32_t outRows = (*rows - k) / s + 1, outCols = (*cols - k) / s + 1;
  if (outRows < 1 || outCols < 1) {  // an input smaller than the kernel: nothing to compute
    *rows = *cols = 0;
    return kOk;
  }
  const int32_t positions = outRows * outCols;
  // Uses the incoming size. *rows and *cols may be overwritten only after the copying below, which
  // still addresses the input through them.
  const ptrdiff_t inPlane = static_cast<ptrdiff_t>(*rows) * *cols;
  // Column matrix: row (c * k + ky) * k + kx holds the input under that kernel tap at every position.
  float* column = l->columns;
  // The loop order must match the order of the weights (channel, kernel row, kernel column), since
  // that is what turns the convolution into a plain matrix product. `column` just advances, so the
  // rows are written without gaps.
  for (int32_t c = 0; c < l->inChannels; ++c) {
    for (int32_t ky = 0; ky < k; ++ky) {
      for (int32_t kx = 0; kx < k; ++kx) {
        for (int32_t oy = 0; oy < outRows; ++oy) {
          const float* src = in + c * inPlane + static_cast<ptrdiff_t>(oy * s + ky) * *cols + kx;
          if (s == 1) {  // a run of the input row, copied whole
            std::memcpy(column, src, sizeof(float) * static_cast<size_t>(outCols));
            column += outCols;
            continue;
          }
          for (int32_t ox = 0; ox < outCols; ++ox) *column++ = src[ox * s];
        }
      }
    }
  }
  // Group g: its outputs from its share of the weights and its share of the column rows.
  for (int32_t g = 0; g < l->group; ++g) {
    // With 4 input channels, 2 groups and kernel 3, weightsPerOutput is 2 * 3 * 3 = 18, so group 1
    // starts at column row 18, the first tap of channel 2.
    float* out = l->output + static_cast<ptrdiff_t>(g) * l->outputsPerGroup * positions;
    const float* w = l->weights + static_cast<ptrdiff_t>(g) * l->outputsPerGroup * l->weightsPerOutput;
    const float* col = l->columns + static_cast<ptrdiff_t>(g) * l->weightsPerOutput * positions;
    mcvMatrixMulMatrixRowMajor_f32(out, w, col, l->outputsPerGroup, l->weightsPerOutput, positions);
  }
  // Added after the complete sum; starting the sums from the bias instead would change their
  // rounding.
  if (l->biasTerm == 1) addBias(l->output, l->biases, l->numOutput, positions);
  *rows = outRows;
  *cols = outCols;
  return kOk;
}

extern "C" int32_t vkq_caffecnn_forward_pooling(vkq_caffecnn_pool_layer* l, const float* in, int32_t* rows,
                                                int32_t* cols) {
  if (!l || !in || !rows || !cols) return kBadArgument;
  const int32_t k = l->kernel, s = l->stride;
  const int32_t outRows = pooled(*rows, k, s), outCols = pooled(*cols, k, s);
  const ptrdiff_t inPlane = static_cast<ptrdiff_t>(*rows) * *cols;
  float* out = l->output;
  for (int32_t c = 0; c < l->channels; ++c) {
    const float* plane = in + c * inPlane;
    for (int32_t oy = 0; oy < outRows; ++oy) {
      // Windows are cut at the far border, as pooled() may count one that overhangs it.
      const int32_t y0 = oy * s, y1 = std::min(y0 + k, *rows);
      for (int32_t ox = 0; ox < outCols; ++ox) {
        const int32_t x0 = ox * s, x1 = std::min(x0 + k, *cols);
        // The average divides by the cells really covered: a 3 x 3 window cut to 2 x 2 in the
        // corner divides by 4, not 9. Any other type takes the maximum.
        if (l->type == kPoolAverage) {
          float sum = 0.0f;
          for (int32_t y = y0; y < y1; ++y) {
            for (int32_t x = x0; x < x1; ++x) sum = sum + plane[static_cast<ptrdiff_t>(y) * *cols + x];
          }
          *out++ = sum / static_cast<float>((y1 - y0) * (x1 - x0));
        } else {
          // Starts from a cell of the window rather than 0, so a window of negative values keeps
          // its true maximum.
          float best = plane[static_cast<ptrdiff_t>(y0) * *cols + x0];
          for (int32_t y = y0; y < y1; ++y) {
            for (int32_t x = x0; x < x1; ++x)
              best = std::max(best, plane[static_cast<ptrdiff_t>(y) * *cols + x]);
          }
          *out++ = best;
        }
      }
    }
  }
  *rows = outRows;
  *cols = outCols;
  return kOk;
}

extern "C" int32_t vkq_caffecnn_forward_innerproduct(vkq_caffecnn_inner_layer* l, const float* in) {
  if (!l || !in) return kBadArgument;
  // The input is taken as one column of inputCount values, so each output is the dot product of
  // its row of weights with the whole input.
  mcvMatrixMulMatrixRowMajor_f32(l->output, l->weights, in, l->numOutput, l->inputCount, 1);
  if (l->biasTerm == 1) addBias(l->output, l->biases, l->numOutput, 1);
  return kOk;
}

extern "C" int32_t vkq_caffecnn_forward_softmax(vkq_caffecnn_vector_layer* l, const float* in) {
  if (!l || !in || l->count < 1) return kBadArgument;
  // Subtracting the maximum leaves the quotients unchanged but keeps every exponent at or below 0
  // for finite input, so exp cannot overflow. The largest element contributes exactly 1, so the
  // sum is never zero: {1000, 1000} gives 0.5 each.
  float m = in[0];
  for (int32_t i = 1; i < l->count; ++i) m = std::max(m, in[i]);
  double sum = 0.0;
  for (int32_t i = 0; i < l->count; ++i) {
    l->output[i] = static_cast<float>(std::exp(static_cast<double>(in[i] - m)));
    // Adds the value as rounded to float, so the division below uses the sum of what was stored.
    sum += l->output[i];
  }
  for (int32_t i = 0; i < l->count; ++i) l->output[i] = static_cast<float>(l->output[i] / sum);
  return kOk;
}

extern "C" int32_t vkq_caffecnn_forward(vkq_caffecnn_net* net, const float* input, int32_t rows, int32_t cols,
                                        int32_t* result, MHandle) {
  // The layers' buffers are sized for a 64 x 64 input, so anything larger must be refused before
  // the first layer writes.
  if (!net || !input || rows < 1 || cols < 1 || rows > kBufferSide || cols > kBufferSide) return kBadArgument;
  const float* r = forwardLayers(net, input, rows, cols, 0, net->layerCount - 1);
  // Without an argmax or regression layer *result keeps its old value and the call still returns
  // kOk.
  if (r && result) *result = praxon::saturateCast<int32_t>(*r);
  return kOk;
}

extern "C" int32_t vkq_caffecnn_forward_prefix(vkq_caffecnn_net* net, const uint8_t* pixels, int32_t width,
                                               int32_t height, int32_t pitch, int32_t channels,
                                               int32_t lastLayer, MHandle) {
  if (!convertInput(net, pixels, width, height, pitch, channels)) return kBadArgument;
  // Height goes in as rows and width as cols. `lastLayer` is included in the run, and one beyond
  // the list simply runs all layers. The outputs stay in the layer records for the caller to read.
  forwardLayers(net, net->input, height, width, 0, lastLayer);
  return kOk;
}
