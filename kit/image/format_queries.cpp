// Format names and predicates, answered by the format table.

#include <cstring>

#include "kit/image/image.h"
#include "kit/image/pixel_format.h"

namespace praxon {
namespace {

// Answers what a format code is called and which groups it belongs to, without needing an image.
// Position in one table ties names to codes: a name becomes a code by a search through it, a code
// becomes a name by indexing it. The predicates hand their code and one trait constant to this
// helper, which turns the result into exactly 1 or 0 for C callers.
int32_t answer(int32_t format, uint32_t trait) { return hasTrait(format, trait) ? 1 : 0; }

}  // namespace
}  // namespace praxon

using namespace praxon;

extern "C" {

// The names of the format table, which takes them from the common list.
const char* const qrv_istab4_ImageFormatStrings[FORMAT_COUNT] = {
    PRAXON_FORMAT_NAMES_0_TO_62, kFormatNames[FORMAT_UINT88], kFormatNames[FORMAT_INT16]};

// A linear search by strcmp, so case counts: "uint8" does not find "UINT8". The lowest matching
// code wins.
int32_t qrv_istab4_Image_getImageFormat(const char* name) {
  // strcmp may not be given a null pointer, so this test has to come first.
  if (!name) return FORMAT_NONE;
  for (int32_t code = 0; code < FORMAT_COUNT; ++code)
    if (std::strcmp(qrv_istab4_ImageFormatStrings[code], name) == 0) return code;
  return FORMAT_NONE;
}

const char* qrv_istab4_Image_getImageFormatStr(int32_t format) {
  // The cast turns a negative code into a huge number (-1 becomes 4294967295), so one comparison
  // guards both ends of the table.
  return static_cast<uint32_t>(format) < FORMAT_COUNT ? qrv_istab4_ImageFormatStrings[format] : nullptr;
}

int32_t qrv_istab4_Image_isRgb(int32_t format) { return answer(format, TRAIT_RGB); }
int32_t qrv_istab4_Image_isUint8888(int32_t format) { return answer(format, TRAIT_UINT8888); }
int32_t qrv_istab4_Image_isYuv(int32_t format) { return answer(format, TRAIT_YUV); }
int32_t qrv_istab4_Image_isYuv422Interleaved(int32_t format) {
  return answer(format, TRAIT_YUV422_INTERLEAVED);
}
int32_t qrv_istab4_Image_isYuv422(int32_t format) { return answer(format, TRAIT_YUV422); }
int32_t qrv_istab4_Image_isYvu422(int32_t format) { return answer(format, TRAIT_YVU422); }
int32_t qrv_istab4_Image_isYuv420(int32_t format) { return answer(format, TRAIT_YUV420); }
int32_t qrv_istab4_Image_isYvu420(int32_t format) { return answer(format, TRAIT_YVU420); }
int32_t qrv_istab4_Image_isYuv444Interleaved(int32_t format) {
  return answer(format, TRAIT_YUV444_INTERLEAVED);
}
int32_t qrv_istab4_Image_isYuv444(int32_t format) { return answer(format, TRAIT_YUV444); }
int32_t qrv_istab4_Image_isYuvPlanar(int32_t format) { return answer(format, TRAIT_YUV_PLANAR); }
// Covers one chroma order only; a caller that accepts either order must ask isYvuSemiplanar too.
int32_t qrv_istab4_Image_isYuvSemiplanar(int32_t format) { return answer(format, TRAIT_YUV_SEMIPLANAR); }
int32_t qrv_istab4_Image_isYvuSemiplanar(int32_t format) { return answer(format, TRAIT_YVU_SEMIPLANAR); }
int32_t qrv_istab4_Image_isBayer8(int32_t format) { return answer(format, TRAIT_BAYER8); }
int32_t qrv_istab4_Image_isBayer10Unpacked(int32_t format) { return answer(format, TRAIT_BAYER10_UNPACKED); }
int32_t qrv_istab4_Image_isBayer10M8L2Packed(int32_t format) { return answer(format, TRAIT_BAYER10_PACKED); }
int32_t qrv_istab4_Image_isBayer12Unpacked(int32_t format) { return answer(format, TRAIT_BAYER12_UNPACKED); }
int32_t qrv_istab4_Image_isBayer16(int32_t format) { return answer(format, TRAIT_BAYER16); }
// Overlaps isBayer16: code 52 answers 1 to both.
int32_t qrv_istab4_Image_isBayerUnpacked(int32_t format) { return answer(format, TRAIT_BAYER_UNPACKED); }

}  // extern "C"
