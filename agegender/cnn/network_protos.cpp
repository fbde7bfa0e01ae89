// The layer lists of the two networks. Both read a 60 x 60 three-channel crop scaled by 1/256 and
// share their first nine layers; the gender network ends in two classes, the age network in seven.

#include "agegender/cnn/network.h"

extern "C" {

const float vkgd_caffe_cnn_proto[45] = {
    12,                              // layers
    2,  60,  60, 3, 0.00390625f,     // input: height, width, channels, scale
    1,  1,   24, 5, 1,           1,  // convolution: group, outputs, kernel, stride, bias
    8,  2,   2,  1,                  // pooling: kernel, stride, maximum
    1,  1,   50, 5, 1,           1,  //
    8,  2,   2,  1,                  //
    1,  1,   50, 5, 1,           1,  //
    8,  2,   2,  1,                  //
    5,  300, 1,                      // inner product: outputs, bias
    9,                               // ReLU
    5,  2,   1,                      //
    10,                              // softmax
    11,                              // argmax
};

const float vkae_caffe_cnn_proto[49] = {
    14,                              //
    2,  60,  60, 3, 0.00390625f,     //
    1,  1,   24, 5, 1,           1,  //
    8,  2,   2,  1,                  //
    1,  1,   50, 5, 1,           1,  //
    8,  2,   2,  1,                  //
    1,  1,   50, 5, 1,           1,  //
    8,  2,   2,  1,                  //
    5,  300, 1,                      //
    9,                               //
    5,  300, 1,                      //
    9,                               //
    5,  7,   1,                      //
    10,                              //
    11,                              //
};

}  // extern "C"
