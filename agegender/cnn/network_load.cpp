// Building a network from its layer list and weights inside the engine's memory manager.

#include "agegender/cnn/network.h"
#include "agegender/core/aligned_alloc.h"
#include "agegender/core/codes.h"

#include "common/saturate.h"

#include <cmath>
#include <cstring>

namespace praxon::agegender {
namespace {

constexpr int32_t kMaxLayers = 1024;
constexpr int32_t kMaxDimension = 1 << 16;

// One layer as the list gives it, with the shapes that the loader derives.
struct LayerPlan {
  int32_t code = 0;
  int32_t p[5] = {};  // the integer parameters, in the list's order
  float scale = 0;
  // Incoming shape (from the input layer's size) and buffer side (from 64).
  int32_t channels = 0, rows = 0, cols = 0, count = 0, side = 0;
  int32_t outChannels = 0, outRows = 0, outCols = 0, outSide = 0;
  int64_t weights = 0, biases = 0, outputFloats = 0, columnFloats = 0;
};

int32_t parameterCount(int32_t code) {
  switch (code) {
    case kLayerInput:
      return 4;
    case kLayerConvolution:
      return 5;
    case kLayerPooling:
      return 3;
    case kLayerInnerProduct:
      return 2;
    default:
      return 0;
  }
}

int32_t convolved(int32_t n, int32_t kernel, int32_t stride) { return (n - kernel) / stride + 1; }
int32_t pooled(int32_t n, int32_t kernel, int32_t stride) {
  return static_cast<int32_t>(std::ceil(static_cast<float>(n - kernel) / static_cast<float>(stride))) + 1;
}

bool positive(int32_t v) { return v > 0 && v <= kMaxDimension; }

// The output shape and the sizes of each kind of layer, from its parameters and its input shape. False
// for a parameter that would make a shape empty or divide by zero.
bool planInput(LayerPlan* plan) {
  const int32_t height = plan->p[0], width = plan->p[1], channels = plan->p[2];
  if (!positive(height) || !positive(width) || !positive(channels) || height > kBufferSide ||
      width > kBufferSide) {
    return false;
  }
  plan->outChannels = channels;
  plan->outRows = height;
  plan->outCols = width;
  plan->count = channels * height * width;
  plan->outSide = kBufferSide;
  plan->outputFloats = int64_t{channels} * kBufferSide * kBufferSide;
  return true;
}

bool planConvolution(LayerPlan* plan) {
  const int32_t group = plan->p[0], numOutput = plan->p[1], kernel = plan->p[2], stride = plan->p[3];
  if (!positive(group) || !positive(numOutput) || !positive(kernel) || !positive(stride) ||
      !positive(plan->channels) || plan->channels % group || numOutput % group || kernel > plan->rows ||
      kernel > plan->cols || kernel > plan->side) {
    return false;
  }
  plan->outChannels = numOutput;
  plan->outRows = convolved(plan->rows, kernel, stride);
  plan->outCols = convolved(plan->cols, kernel, stride);
  plan->outSide = convolved(plan->side, kernel, stride);
  plan->count = numOutput * plan->outRows * plan->outCols;
  plan->weights = int64_t{numOutput} * (plan->channels / group) * kernel * kernel;
  plan->biases = plan->p[4] == 1 ? numOutput : 0;
  const int64_t area = int64_t{plan->outSide} * plan->outSide;
  plan->outputFloats = area * numOutput;
  plan->columnFloats = area * kernel * kernel * plan->channels;
  return true;
}

bool planPooling(LayerPlan* plan) {
  const int32_t kernel = plan->p[0], stride = plan->p[1];
  if (!positive(kernel) || !positive(stride) || !positive(plan->channels) || kernel > plan->rows ||
      kernel > plan->cols || kernel > plan->side) {
    return false;
  }
  plan->outRows = pooled(plan->rows, kernel, stride);
  plan->outCols = pooled(plan->cols, kernel, stride);
  plan->outSide = pooled(plan->side, kernel, stride);
  plan->count = plan->channels * plan->outRows * plan->outCols;
  plan->outputFloats = int64_t{plan->channels} * plan->outSide * plan->outSide;
  return true;
}

bool planInnerProduct(LayerPlan* plan) {
  const int32_t numOutput = plan->p[0];
  if (!positive(numOutput) || plan->count < 1) return false;
  plan->weights = int64_t{numOutput} * plan->count;
  plan->biases = plan->p[1] == 1 ? numOutput : 0;
  plan->outputFloats = numOutput;
  plan->count = numOutput;
  return true;
}

// ReLU and softmax keep their input's shape; argmax and regression give one value.
bool planElementwise(LayerPlan* plan, int64_t outputFloats) {
  if (plan->count < 1) return false;
  plan->outputFloats = outputFloats;
  return true;
}

// The layer's code and parameters at proto word *word, which moves past them.
void readParameters(const float* proto, int32_t* word, LayerPlan* plan) {
  plan->code = saturateCast<int32_t>(proto[(*word)++]);
  const int32_t n = parameterCount(plan->code);
  for (int32_t i = 0; i < n; ++i) {
    const float v = proto[(*word)++];
    if (plan->code == kLayerInput && i == 3)
      plan->scale = v;
    else
      plan->p[i] = saturateCast<int32_t>(v);
  }
}

// The input shape is the output of the layer before; the first layer starts on the whole buffer. The
// output shape starts as the input's.
void inheritShape(LayerPlan* plan, const LayerPlan* before) {
  if (before) {
    plan->channels = before->outChannels;
    plan->rows = before->outRows;
    plan->cols = before->outCols;
    plan->count = before->count;
    plan->side = before->outSide;
  } else {
    plan->side = kBufferSide;
  }
  plan->outChannels = plan->channels;
  plan->outRows = plan->rows;
  plan->outCols = plan->cols;
  plan->outSide = plan->side;
}

// Reads the layer at proto word *word and derives its shapes from the layer before it (null for the
// first). False for a malformed layer; a layer of unknown kind gets code 0.
bool planLayer(const float* proto, int32_t* word, LayerPlan* plan, const LayerPlan* before) {
  readParameters(proto, word, plan);
  inheritShape(plan, before);
  switch (plan->code) {
    case kLayerInput:
      return planInput(plan);
    case kLayerConvolution:
      return planConvolution(plan);
    case kLayerPooling:
      return planPooling(plan);
    case kLayerInnerProduct:
      return planInnerProduct(plan);
    case kLayerReLU:
    case kLayerSoftmax:
      return planElementwise(plan, plan->count);
    case kLayerArgmax:
    case kLayerRegression:
      return planElementwise(plan, 1);
    default:
      plan->code = 0;
      return true;
  }
}

// Walks the whole list; calls `each(index, plan)` per layer. False for a malformed list.
template <class F>
bool planNetwork(const float* proto, int32_t* words, int64_t* modelFloats, F each) {
  const int32_t count = saturateCast<int32_t>(proto[0]);
  if (count < 1 || count > kMaxLayers) return false;
  int32_t word = 1;
  int64_t floats = 0;
  LayerPlan previous;
  bool havePrevious = false;
  for (int32_t i = 0; i < count; ++i) {
    LayerPlan plan;
    if (!planLayer(proto, &word, &plan, havePrevious ? &previous : nullptr)) return false;
    if (!havePrevious && plan.code != kLayerInput) return false;  // shapes start at the input layer
    floats += plan.weights + plan.biases;
    if (!each(i, plan)) return false;
    previous = plan;
    havePrevious = true;
  }
  *words = word;
  *modelFloats = floats;
  return true;
}

float* allocFloats(int64_t n, MHandle manager) {
  if (n < 1 || n > static_cast<int64_t>(kAlignedAllocLimit / sizeof(float))) return nullptr;
  return allocCleared<float>(static_cast<size_t>(n) * sizeof(float), manager);
}

template <class T>
T* allocRecord(MHandle manager) {
  return allocCleared<T>(sizeof(T), manager);
}

// Frees a layer's record of type `code` and its buffers, and clears the cell; an empty cell is left alone.
void freeLayer(int32_t code, void** cell, MHandle manager) {
  void* layer = *cell;
  if (!layer) return;
  switch (code) {
    case kLayerInput:
      freeCell(&static_cast<vkq_caffecnn_input_layer*>(layer)->output, manager);
      break;
    case kLayerConvolution: {
      auto* l = static_cast<vkq_caffecnn_conv_layer*>(layer);
      freeCell(&l->weights, manager);
      freeCell(&l->biases, manager);
      freeCell(&l->output, manager);
      freeCell(&l->columns, manager);
      break;
    }
    case kLayerPooling:
      freeCell(&static_cast<vkq_caffecnn_pool_layer*>(layer)->output, manager);
      break;
    case kLayerInnerProduct: {
      auto* l = static_cast<vkq_caffecnn_inner_layer*>(layer);
      freeCell(&l->weights, manager);
      freeCell(&l->biases, manager);
      freeCell(&l->output, manager);
      break;
    }
    case kLayerReLU:
    case kLayerSoftmax:
      freeCell(&static_cast<vkq_caffecnn_vector_layer*>(layer)->output, manager);
      break;
    default:
      freeCell(&static_cast<vkq_caffecnn_result_layer*>(layer)->output, manager);
      break;
  }
  freeCell(cell, manager);
}

// The layer when all its buffers were had; otherwise null, its record and buffers given back.
void* whole(bool complete, int32_t code, void* layer, MHandle manager) {
  if (complete) return layer;
  freeLayer(code, &layer, manager);
  return nullptr;
}

// The next n floats of the model into dst.
void takeWeights(float* dst, int64_t n, const float** model) {
  std::memcpy(dst, *model, static_cast<size_t>(n) * sizeof(float));
  *model += n;
}

// Each kind's record with its buffers, its weights copied from *model; null, with everything given
// back, when out of memory.
void* buildInput(const LayerPlan& plan, vkq_caffecnn_net* net, MHandle manager) {
  auto* l = allocRecord<vkq_caffecnn_input_layer>(manager);
  if (!l) return nullptr;
  l->channels = plan.outChannels;
  l->height = plan.outRows;
  l->width = plan.outCols;
  l->scale = plan.scale;
  l->output = allocFloats(plan.outputFloats, manager);
  if (!net->input) net->input = allocFloats(plan.outputFloats, manager);
  return whole(l->output && net->input, plan.code, l, manager);
}

// Blocks for the weights and, when the layer has them, the biases of a layer that learns.
template <class Layer>
bool allocParameters(Layer* l, const LayerPlan& plan, MHandle manager) {
  l->weights = allocFloats(plan.weights, manager);
  if (plan.biases) l->biases = allocFloats(plan.biases, manager);
  return l->weights && (!plan.biases || l->biases);
}

// The weights, then the biases, read from the model in the order it stores them.
template <class Layer>
void takeParameters(Layer* l, const LayerPlan& plan, const float** model) {
  takeWeights(l->weights, plan.weights, model);
  if (plan.biases) takeWeights(l->biases, plan.biases, model);
}

void* buildConvolution(const LayerPlan& plan, const float** model, MHandle manager) {
  auto* l = allocRecord<vkq_caffecnn_conv_layer>(manager);
  if (!l) return nullptr;
  l->inChannels = plan.channels;
  l->inRows = plan.rows;
  l->inCols = plan.cols;
  l->group = plan.p[0];
  l->numOutput = plan.p[1];
  l->kernel = plan.p[2];
  l->stride = plan.p[3];
  l->biasTerm = plan.p[4];
  l->outRows = plan.outRows;
  l->outCols = plan.outCols;
  l->outputsPerGroup = l->numOutput / l->group;
  l->weightsPerOutput = l->inChannels * l->kernel * l->kernel / l->group;
  l->positions = l->outRows * l->outCols;
  const bool parameters = allocParameters(l, plan, manager);
  l->output = allocFloats(plan.outputFloats, manager);
  l->columns = allocFloats(plan.columnFloats, manager);
  if (!parameters || !l->output || !l->columns) return whole(false, plan.code, l, manager);
  takeParameters(l, plan, model);
  return l;
}

void* buildPooling(const LayerPlan& plan, MHandle manager) {
  auto* l = allocRecord<vkq_caffecnn_pool_layer>(manager);
  if (!l) return nullptr;
  l->channels = plan.channels;
  l->inRows = plan.rows;
  l->inCols = plan.cols;
  l->outRows = plan.outRows;
  l->outCols = plan.outCols;
  l->kernel = plan.p[0];
  l->stride = plan.p[1];
  l->type = plan.p[2];
  l->output = allocFloats(plan.outputFloats, manager);
  return whole(l->output != nullptr, plan.code, l, manager);
}

void* buildInnerProduct(const LayerPlan& plan, const float** model, MHandle manager) {
  auto* l = allocRecord<vkq_caffecnn_inner_layer>(manager);
  if (!l) return nullptr;
  l->numOutput = plan.p[0];
  l->inputCount = static_cast<int32_t>(plan.weights / plan.p[0]);
  l->biasTerm = plan.p[1];
  const bool parameters = allocParameters(l, plan, manager);
  l->output = allocFloats(plan.outputFloats, manager);
  if (!parameters || !l->output) return whole(false, plan.code, l, manager);
  takeParameters(l, plan, model);
  return l;
}

// ReLU and softmax: a vector of the input's size.
void* buildVector(const LayerPlan& plan, MHandle manager) {
  auto* l = allocRecord<vkq_caffecnn_vector_layer>(manager);
  if (!l) return nullptr;
  l->count = plan.count;
  l->output = allocFloats(plan.outputFloats, manager);
  return whole(l->output != nullptr, plan.code, l, manager);
}

// Argmax and regression: one value.
void* buildResult(const LayerPlan& plan, MHandle manager) {
  auto* l = allocRecord<vkq_caffecnn_result_layer>(manager);
  if (!l) return nullptr;
  l->count = plan.count;
  l->outputCount = 1;
  l->output = allocFloats(1, manager);
  return whole(l->output != nullptr, plan.code, l, manager);
}

// Builds one layer's record with its buffers; copies its weights from *model. Null when out of memory.
void* buildLayer(const LayerPlan& plan, const float** model, vkq_caffecnn_net* net, MHandle manager) {
  switch (plan.code) {
    case kLayerInput:
      return buildInput(plan, net, manager);
    case kLayerConvolution:
      return buildConvolution(plan, model, manager);
    case kLayerPooling:
      return buildPooling(plan, manager);
    case kLayerInnerProduct:
      return buildInnerProduct(plan, model, manager);
    case kLayerReLU:
    case kLayerSoftmax:
      return buildVector(plan, manager);
    case kLayerArgmax:
    case kLayerRegression:
      return buildResult(plan, manager);
    default:
      return nullptr;
  }
}

}  // namespace

bool protoExtent(const float* proto, int32_t protoWords, int32_t* wordsUsed, int32_t* modelFloats) {
  if (!proto || protoWords < 1) return false;
  int32_t words = 0;
  int64_t floats = 0;
  if (!planNetwork(proto, &words, &floats, [](int32_t, const LayerPlan&) { return true; })) return false;
  if (words > protoWords || floats > INT32_MAX) return false;
  *wordsUsed = words;
  *modelFloats = static_cast<int32_t>(floats);
  return true;
}

}  // namespace praxon::agegender

using namespace praxon::agegender;

extern "C" int32_t vkq_caffecnn_load(vkq_caffecnn_net** cell, const float* proto, const float* model,
                                     MHandle manager) {
  if (!cell || !proto || !model) return kBadArgument;
  int32_t words = 0;
  int64_t floats = 0;
  if (!planNetwork(proto, &words, &floats, [](int32_t, const LayerPlan&) { return true; }))
    return kBadArgument;
  auto* net = allocCleared<vkq_caffecnn_net>(sizeof(vkq_caffecnn_net), manager);
  if (!net) return kNoMemory;
  net->layerCount = praxon::saturateCast<int32_t>(proto[0]);
  net->layers = allocCleared<void*>(sizeof(void*) * static_cast<size_t>(net->layerCount), manager);
  net->codes = allocCleared<int32_t>(sizeof(int32_t) * static_cast<size_t>(net->layerCount), manager);
  if (!net->layers || !net->codes) {
    vkq_caffecnn_release(&net, manager);
    return kNoMemory;
  }
  const float* weights = model;
  const bool built = planNetwork(proto, &words, &floats, [&](int32_t i, const LayerPlan& plan) {
    net->codes[i] = plan.code;
    if (plan.code == 0) return true;
    net->layers[i] = buildLayer(plan, &weights, net, manager);
    return net->layers[i] != nullptr;
  });
  if (!built) {
    vkq_caffecnn_release(&net, manager);
    return kNoMemory;
  }
  *cell = net;
  return kOk;
}

extern "C" int32_t vkq_caffecnn_release(vkq_caffecnn_net** cell, MHandle manager) {
  if (!cell || !*cell) return kOk;
  vkq_caffecnn_net* net = *cell;
  for (int32_t i = 0; net->layers && net->codes && i < net->layerCount; ++i) {
    freeLayer(net->codes[i], &net->layers[i], manager);
  }
  freeCell(&net->input, manager);
  freeCell(&net->layers, manager);
  freeCell(&net->codes, manager);
  freeCell(cell, manager);
  return kOk;
}
