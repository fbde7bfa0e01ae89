#pragma once
// The names of the pixel formats, as hosts pass them: a format's code is the index of its name. Both
// kits take them from here; the spatial kit knows codes 0 to 62, the multi-frame kit two more.

#include <cstdint>
#include <iterator>

// The names of codes 0 to 62 in order, to initialise an array with.
#define PRAXON_FORMAT_NAMES_0_TO_62                                                                         \
  "RGB565", "RGB888", "BGR888", "BGRA8888", "BRGA8888", "GBRA8888", "GRBA8888", "RBGA8888", "RGBA8888",     \
      "ABGR8888", "ABRG8888", "AGBR8888", "AGRB8888", "ARBG8888", "ARGB8888", "YUV422_YUYV", "YUV422_YVYU", \
      "YUV422_YYUV", "YUV422_YYVU", "YUV422_VYUY", "YUV422_UYVY", "YUV422_VUYY", "YUV422_UVYY",             \
      "YUV422_PLANAR", "YUV422_SEMIPLANAR", "YUV420_PLANAR", "YUV420_SEMIPLANAR", "YVU422_SEMIPLANAR",      \
      "YVU420_SEMIPLANAR", "YUV444_YUV", "YUV444_YVU", "YUV444_UYV", "YUV444_VYU", "YUV444_UVY",            \
      "YUV444_VUY", "YUV444_PLANAR", "BAYER8_RGGB", "BAYER8_GRBG", "BAYER8_GBRG", "BAYER8_BGGR",            \
      "BAYER10_UNPACKED_RGGB", "BAYER10_UNPACKED_GRBG", "BAYER10_UNPACKED_GBRG", "BAYER10_UNPACKED_BGGR",   \
      "BAYER10_M8L2PACKED_RGGB", "BAYER10_M8L2PACKED_GRBG", "BAYER10_M8L2PACKED_GBRG",                      \
      "BAYER10_M8L2PACKED_BGGR", "BAYER12_UNPACKED_RGGB", "BAYER12_UNPACKED_GRBG", "BAYER12_UNPACKED_GBRG", \
      "BAYER12_UNPACKED_BGGR", "BAYER16_RGGB", "BAYER16_GRBG", "BAYER16_GBRG", "BAYER16_BGGR", "UINT8",     \
      "INT32", "HSV", "LAB", "UINT16", "RGB161616", "FLOAT"

namespace praxon {

inline constexpr const char* kFormatNames[] = {PRAXON_FORMAT_NAMES_0_TO_62, "UINT88", "INT16"};
inline constexpr int32_t kFormatNameCount = static_cast<int32_t>(std::size(kFormatNames));
static_assert(kFormatNameCount == 65);

}  // namespace praxon
