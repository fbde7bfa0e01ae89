#pragma once
// The trained data compiled into the library: the weights of the two networks and the four eye
// cascades, each embedded from its file in this folder as it stands.

#include <cstdint>

extern "C" {

// Weights of the gender and the age network, in the order that their layer lists consume them.
extern const float vkgd_caffe_cnn_model[335326];
extern const float vkae_caffe_cnn_model[427131];

// Lookup-table cascades in the fine detector's format: open eyes, closed eyes, and an eye-location
// cascade that the library does not use.
extern const uint8_t AGEGENDER_TQEL_cascBlink_Save_Mem_Eye_Open[76332];
extern const uint8_t AGEGENDER_TQEL_cascBlink_Save_Mem_Eye_Close[115704];
extern const uint8_t AGEGENDER_TQEL_cascBlink_Save_Mem_Eye_Location[59780];
// The coarse detector's cascade.
extern const uint8_t cascade_eyelocation_v14[59740];

}  // extern "C"
