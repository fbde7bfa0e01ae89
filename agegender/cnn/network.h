#pragma once
// The feed-forward network interpreter and its two compiled-in networks.
//
// A network is a layer list (the proto array) and a weight array (the model array), both 32-bit
// little-endian floats. Proto word 0 is the layer count; each layer is its code followed by the
// code's parameters, all integers stored as floats except the input scale:
//
//   2 input          height, width, channels, scale
//   1 convolution    group, num_output, kernel, stride, bias_term   (no padding, square kernels)
//   8 pooling        kernel, stride, type (0 average, 1 maximum)   (windows clipped at the far border)
//   5 inner product  num_output, bias_term
//   9 ReLU, 10 softmax, 11 argmax, 12 regression: no parameters
//   any other code: an empty slot that the forward pass skips
//
// The model array holds, in layer order, each convolution's num_output x (channels / group) x kernel x
// kernel weights (output, input channel, kernel row, kernel column; the last fastest) and each inner
// product's num_output x K weights (output, then input in the planar channel, row, column order of
// the layer before), each followed by num_output biases when bias_term is 1; nothing else.
//
// Every buffer is sized at load time for a 64 x 64 input, so runs allocate nothing; the shapes kept in
// the layer records follow the input layer's own height and width.

#include <plinth/mmem.h>

#include <cstdint>

extern "C" {

struct vkq_caffecnn_net {
  void** layers;   // one record per layer, null for an empty slot
  int32_t* codes;  // 0 for an empty slot
  int32_t layerCount;
  float* input;  // channels x 64 x 64
};

struct vkq_caffecnn_input_layer {
  int32_t channels;
  int32_t height;
  int32_t width;
  float scale;
  float* output;
};

struct vkq_caffecnn_conv_layer {
  int32_t inChannels;
  int32_t inRows;
  int32_t inCols;
  int32_t kernel;
  int32_t stride;
  int32_t outRows;
  int32_t outCols;
  int32_t outputsPerGroup;
  int32_t weightsPerOutput;
  int32_t positions;
  int32_t group;
  int32_t numOutput;
  int32_t biasTerm;
  float* weights;
  float* biases;
  float* output;
  float* columns;
};

struct vkq_caffecnn_pool_layer {
  int32_t channels;
  int32_t inRows;
  int32_t inCols;
  int32_t outRows;
  int32_t outCols;
  int32_t kernel;
  int32_t stride;
  int32_t type;
  float* output;
};

struct vkq_caffecnn_inner_layer {
  int32_t numOutput;
  int32_t inputCount;
  int32_t biasTerm;
  float* weights;
  float* biases;
  float* output;
};

// ReLU and softmax.
struct vkq_caffecnn_vector_layer {
  int32_t count;
  float* output;
};

// Argmax and regression.
struct vkq_caffecnn_result_layer {
  int32_t count;
  int32_t outputCount;
  float* output;
};

// The layer lists of the compiled-in networks: gender (classes 0 and 1) and age (seven age classes).
// Their weights are trained data (agegender/models/models.h).
extern const float vkgd_caffe_cnn_proto[45];
extern const float vkae_caffe_cnn_proto[49];

// 0, 2 for a malformed layer list, or 4 out of memory (the cell is then left as it was and every block
// taken is given back).
int32_t vkq_caffecnn_load(vkq_caffecnn_net** cell, const float* proto, const float* model, MHandle manager);
int32_t vkq_caffecnn_release(vkq_caffecnn_net** cell, MHandle manager);
// Runs every layer on `input` (planes of rows x cols floats, at most 64 x 64). `result` receives the
// last argmax or regression output truncated, when such a layer ran. 0, or 2 for bad arguments.
int32_t vkq_caffecnn_forward(vkq_caffecnn_net* net, const float* input, int32_t rows, int32_t cols,
                             int32_t* result, MHandle manager);
int32_t vkq_caffecnn_forward_prefix(vkq_caffecnn_net* net, const uint8_t* pixels, int32_t width,
                                    int32_t height, int32_t pitch, int32_t channels, int32_t lastLayer,
                                    MHandle manager);
int32_t vkq_caffecnn_forward_convolution(vkq_caffecnn_conv_layer* layer, const float* input, int32_t* rows,
                                         int32_t* cols);
int32_t vkq_caffecnn_forward_pooling(vkq_caffecnn_pool_layer* layer, const float* input, int32_t* rows,
                                     int32_t* cols);
int32_t vkq_caffecnn_forward_innerproduct(vkq_caffecnn_inner_layer* layer, const float* input);
int32_t vkq_caffecnn_forward_softmax(vkq_caffecnn_vector_layer* layer, const float* input);
// The age in years of class c, from the output of the network's first softmax layer.
int32_t vkq_caffecnn_age_from_probs(void* engine, const vkq_caffecnn_net* net, int32_t c);

// Pixels are bytes, `channels` per pixel, rows `pitch` bytes apart. The probability is the first
// softmax output at the class (0 without a softmax layer).
int32_t vkq_caffecnn_predict_gender(vkq_caffecnn_net* net, const uint8_t* pixels, int32_t width,
                                    int32_t height, int32_t pitch, int32_t channels, int32_t* cls,
                                    float* probability, MHandle manager);
int32_t vkq_caffecnn_predict_age(void* engine, vkq_caffecnn_net* net, const uint8_t* pixels, int32_t width,
                                 int32_t height, int32_t pitch, int32_t channels, int32_t* cls,
                                 float* probability, int32_t* age, MHandle manager);
// Votes of the upper layers over every 60-sized window of a 64 x 64 image's intermediate feature map.
// 0, 2 for bad arguments, 4 when scratch memory (from the system heap) cannot be had.
int32_t vkq_caffecnn_predict_multiposition_gender(vkq_caffecnn_net* net, const uint8_t* pixels, int32_t width,
                                                  int32_t height, int32_t pitch, int32_t channels,
                                                  int32_t* cls, float* share, MHandle manager);
int32_t vkq_caffecnn_predict_multiposition_age(void* engine, vkq_caffecnn_net* net, const uint8_t* pixels,
                                               int32_t width, int32_t height, int32_t pitch, int32_t channels,
                                               int32_t* cls, float* share, int32_t* age, MHandle manager);

}  // extern "C"

namespace praxon::agegender {

enum LayerCode : int32_t {
  kLayerConvolution = 1,
  kLayerInput = 2,
  kLayerInnerProduct = 5,
  kLayerPooling = 8,
  kLayerReLU = 9,
  kLayerSoftmax = 10,
  kLayerArgmax = 11,
  kLayerRegression = 12,
};

inline constexpr int32_t kBufferSide = 64;   // the largest input the engine feeds
inline constexpr int32_t kTrainedSide = 60;  // the input the networks were trained on
inline constexpr int32_t kPoolAverage = 0;
inline constexpr int32_t kGenderModelFloats = 335326;
inline constexpr int32_t kAgeModelFloats = 427131;

// Words of the proto and floats of the model that a layer list consumes; false for a malformed list.
bool protoExtent(const float* proto, int32_t protoWords, int32_t* wordsUsed, int32_t* modelFloats);
// Runs layers first .. last on `data` (planes of rows x cols); returns the result pointer of the last
// argmax or regression layer that ran, or null.
const float* forwardLayers(vkq_caffecnn_net* net, const float* data, int32_t rows, int32_t cols,
                           int32_t first, int32_t last);
// The output of the network's first softmax layer and its length, or null.
const float* softmaxOutput(const vkq_caffecnn_net* net, int32_t* count);
// Writes pixels into the network's input buffer; false when they do not fit it.
bool convertInput(vkq_caffecnn_net* net, const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch,
                  int32_t channels);

}  // namespace praxon::agegender
