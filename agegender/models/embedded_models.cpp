// The files of this folder, embedded as they stand (the build refuses a file of the wrong size).
//
//   gender_model.f32, age_model.f32   little-endian 32-bit floats: each convolution's and inner
//       product's weights and then biases, in layer order (agegender/cnn/network.h); 335,326 and
//       427,131 floats.
//   eye_open.savemem, eye_close.savemem, eye_location.savemem   fine-detector cascades
//       (agegender/eyes/savemem_cascade.h): header, then per stage its counts, threshold, binning
//       pairs, 48-entry tables and packed rectangles.
//   eyelocation_v14.lut   the coarse detector's cascade (agegender/eyes/lut_cascade.h).
//
// Embedding runs nothing when the library loads.

#include "agegender/models/models.h"

// clang-format off
#define PRAXON_EMBED(symbol, file)                             \
  asm(".pushsection .rodata\n"                                \
      ".balign 16\n"                                          \
      ".globl " #symbol "\n"                                  \
      ".type " #symbol ", %object\n"                          \
      #symbol ":\n"                                           \
      ".incbin \"" PRAXON_AGEGENDER_MODELS_DIR "/" file "\"\n" \
      ".size " #symbol ", . - " #symbol "\n"                  \
      ".popsection\n")
// clang-format on

PRAXON_EMBED(vkgd_caffe_cnn_model, "gender_model.f32");
PRAXON_EMBED(vkae_caffe_cnn_model, "age_model.f32");
PRAXON_EMBED(AGEGENDER_TQEL_cascBlink_Save_Mem_Eye_Open, "eye_open.savemem");
PRAXON_EMBED(AGEGENDER_TQEL_cascBlink_Save_Mem_Eye_Close, "eye_close.savemem");
PRAXON_EMBED(AGEGENDER_TQEL_cascBlink_Save_Mem_Eye_Location, "eye_location.savemem");
PRAXON_EMBED(cascade_eyelocation_v14, "eyelocation_v14.lut");
