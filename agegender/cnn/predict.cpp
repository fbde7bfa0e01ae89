// The predictors: one run on the whole crop, or the upper layers voted over shifted windows.

#include "agegender/cnn/network.h"
#include "agegender/core/codes.h"

#include "common/saturate.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace praxon::agegender {
namespace {

int32_t predictSingle(vkq_caffecnn_net* net, const uint8_t* pixels, int32_t width, int32_t height,
                      int32_t pitch, int32_t channels, int32_t* cls, float* probability) {
  if (!net || !cls || !probability) return kBadArgument;
  if (!convertInput(net, pixels, width, height, pitch, channels)) return kBadArgument;
  int32_t result = 0;
  vkq_caffecnn_forward(net, net->input, height, width, &result, nullptr);
  *cls = result;
  int32_t count = 0;
  const float* softmax = softmaxOutput(net, &count);
  *probability = (softmax && result >= 0 && result < count) ? softmax[result] : 0.0f;
  return kOk;
}

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using HeapArray = std::unique_ptr<T[], FreeDeleter>;

template <class T>
HeapArray<T> heapArray(size_t n) {
  return HeapArray<T>(static_cast<T*>(std::calloc(n ? n : 1, sizeof(T))));
}

// The layer after which the windows are cut: the first pooling layer, or the layer after it when the
// next layer but one is a convolution or a pooling layer.
int32_t splitLayer(const vkq_caffecnn_net* net) {
  int32_t p = 0;
  for (int32_t i = 0; i < net->layerCount; ++i) {
    if (net->codes[i] == kLayerPooling) {
      p = i;
      break;
    }
  }
  const int32_t after = p + 2 < net->layerCount ? net->codes[p + 2] : 0;
  return (after == kLayerConvolution || after == kLayerPooling) ? p + 1 : p;
}

// Carries a side through the shape rules of layers 0 .. split.
struct SplitShape {
  int32_t fullRows, fullCols, windowRows, windowCols, channels;
  const float* output;
};

bool splitShape(const vkq_caffecnn_net* net, int32_t split, SplitShape* s) {
  int32_t full = kBufferSide, window = kTrainedSide;
  s->channels = 0;
  s->output = nullptr;
  for (int32_t i = 0; i <= split; ++i) {
    const void* layer = net->layers[i];
    if (!layer) continue;
    switch (net->codes[i]) {
      case kLayerInput: {
        const auto* l = static_cast<const vkq_caffecnn_input_layer*>(layer);
        s->channels = l->channels;
        s->output = l->output;
        break;
      }
      case kLayerConvolution: {
        const auto* l = static_cast<const vkq_caffecnn_conv_layer*>(layer);
        full = (full - l->kernel) / l->stride + 1;
        window = (window - l->kernel) / l->stride + 1;
        s->channels = l->numOutput;
        s->output = l->output;
        break;
      }
      case kLayerPooling: {
        const auto* l = static_cast<const vkq_caffecnn_pool_layer*>(layer);
        const auto pool = [l](int32_t n) {
          return static_cast<int32_t>(
                     std::ceil(static_cast<float>(n - l->kernel) / static_cast<float>(l->stride))) +
                 1;
        };
        full = pool(full);
        window = pool(window);
        s->output = l->output;
        break;
      }
      default:
        return false;  // the windows are cut from a feature map, before any per-value layer
    }
  }
  s->fullRows = s->fullCols = full;
  s->windowRows = s->windowCols = window;
  return s->output && s->channels > 0 && window > 0 && full >= window;
}

struct Votes {
  int32_t positions = 0;
  int32_t classes = 0;
  HeapArray<int32_t> count;
  HeapArray<int32_t> ageSum;
};

// Runs the upper layers on every window and counts the class of each; with `engine` set, also sums
// the decoded ages per class.
int32_t voteWindows(void* engine, bool age, vkq_caffecnn_net* net, const uint8_t* pixels, int32_t width,
                    int32_t height, int32_t pitch, int32_t channels, Votes* votes) {
  if (!net || width != kBufferSide || height != kBufferSide) return kBadArgument;
  const int32_t split = splitLayer(net);
  SplitShape shape;
  if (!splitShape(net, split, &shape)) return kBadArgument;
  const int32_t last = net->codes[net->layerCount - 1];
  if (last != kLayerArgmax && last != kLayerRegression) return kBadArgument;
  votes->classes = static_cast<const vkq_caffecnn_result_layer*>(net->layers[net->layerCount - 1])->count;
  if (last == kLayerRegression) votes->classes = 71;  // a regression votes for its whole number of years
  const int32_t prefix =
      vkq_caffecnn_forward_prefix(net, pixels, width, height, pitch, channels, split, nullptr);
  if (prefix != kOk) return prefix;

  const int32_t dy = shape.fullRows - shape.windowRows, dx = shape.fullCols - shape.windowCols;
  const size_t windowFloats = static_cast<size_t>(shape.channels) * shape.windowRows * shape.windowCols;
  HeapArray<float> window = heapArray<float>(windowFloats);
  votes->count = heapArray<int32_t>(static_cast<size_t>(votes->classes));
  votes->ageSum = heapArray<int32_t>(static_cast<size_t>(votes->classes));
  if (!window || !votes->count || !votes->ageSum) return kNoMemory;
  for (int32_t y = 0; y <= dy; ++y) {
    for (int32_t x = 0; x <= dx; ++x) {
      float* w = window.get();
      for (int32_t c = 0; c < shape.channels; ++c) {
        const float* plane = shape.output + static_cast<ptrdiff_t>(c) * shape.fullRows * shape.fullCols;
        for (int32_t r = 0; r < shape.windowRows; ++r) {
          std::memcpy(w, plane + static_cast<ptrdiff_t>(y + r) * shape.fullCols + x,
                      sizeof(float) * static_cast<size_t>(shape.windowCols));
          w += shape.windowCols;
        }
      }
      const float* result = forwardLayers(net, window.get(), shape.windowRows, shape.windowCols, split + 1,
                                          net->layerCount - 1);
      const int32_t cls = result ? saturateCast<int32_t>(*result) : 0;
      ++votes->positions;
      if (cls < 0 || cls >= votes->classes) continue;
      ++votes->count[cls];
      if (age) votes->ageSum[cls] += vkq_caffecnn_age_from_probs(engine, net, cls);
    }
  }
  return kOk;
}

}  // namespace
}  // namespace praxon::agegender

using namespace praxon::agegender;

extern "C" int32_t vkq_caffecnn_predict_gender(vkq_caffecnn_net* net, const uint8_t* pixels, int32_t width,
                                               int32_t height, int32_t pitch, int32_t channels, int32_t* cls,
                                               float* probability, MHandle) {
  return predictSingle(net, pixels, width, height, pitch, channels, cls, probability);
}

extern "C" int32_t vkq_caffecnn_predict_age(void* engine, vkq_caffecnn_net* net, const uint8_t* pixels,
                                            int32_t width, int32_t height, int32_t pitch, int32_t channels,
                                            int32_t* cls, float* probability, int32_t* age, MHandle) {
  if (!age) return kBadArgument;
  const int32_t code = predictSingle(net, pixels, width, height, pitch, channels, cls, probability);
  if (code == kOk) *age = vkq_caffecnn_age_from_probs(engine, net, *cls);
  return code;
}

extern "C" int32_t vkq_caffecnn_predict_multiposition_gender(vkq_caffecnn_net* net, const uint8_t* pixels,
                                                             int32_t width, int32_t height, int32_t pitch,
                                                             int32_t channels, int32_t* cls, float* share,
                                                             MHandle) {
  if (!cls || !share) return kBadArgument;
  Votes votes;
  const int32_t code = voteWindows(nullptr, false, net, pixels, width, height, pitch, channels, &votes);
  if (code != kOk) return code;
  int32_t best = 0;  // the lower class on a tie
  for (int32_t c = 1; c < votes.classes; ++c) {
    if (votes.count[c] > votes.count[best]) best = c;
  }
  *cls = best;
  *share = static_cast<float>(static_cast<double>(votes.count[best]) / votes.positions);
  return kOk;
}

extern "C" int32_t vkq_caffecnn_predict_multiposition_age(void* engine, vkq_caffecnn_net* net,
                                                          const uint8_t* pixels, int32_t width,
                                                          int32_t height, int32_t pitch, int32_t channels,
                                                          int32_t* cls, float* share, int32_t* age, MHandle) {
  if (!cls || !share || !age) return kBadArgument;
  Votes votes;
  const int32_t code = voteWindows(engine, true, net, pixels, width, height, pitch, channels, &votes);
  if (code != kOk) return code;
  int32_t best = 0, bestVotes = 0;
  for (int32_t c = 0; c < votes.classes; ++c) {
    if (votes.count[c] > bestVotes) {
      best = c;
      bestVotes = votes.count[c];
    }
  }
  *cls = best;
  *share = static_cast<float>(static_cast<double>(bestVotes) / votes.positions);
  if (bestVotes > 0) *age = votes.ageSum[best] / bestVotes;
  return kOk;
}
