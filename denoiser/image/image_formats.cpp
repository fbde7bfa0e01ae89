// Format names and plane sizes.

#include "denoiser/image/image_formats.h"

#include <cstring>

namespace praxon::nr {
namespace {

enum class Layout : uint8_t { Unsized, Packed, Planar420, Semiplanar420 };

struct FormatRow {
  Layout layout;
  uint8_t bytesPerPixel;  // Packed only
};

// Sizes by code; the names are in the exported table below. Four-byte formats have no size here.
constexpr FormatRow rowOf(int32_t code) {
  switch (code) {
    case kFormatRgb888:
      return {Layout::Packed, 3};
    case kFormatYuv420Planar:
      return {Layout::Planar420, 0};
    case kFormatYuv420Semiplanar:
    case kFormatYvu420Semiplanar:
      return {Layout::Semiplanar420, 0};
    case kFormatUint8:
      return {Layout::Packed, 1};
    case kFormatInt32:
      return {Layout::Packed, 4};
    case kFormatUint16:
      return {Layout::Packed, 2};
    case kFormatRgb161616:
      return {Layout::Packed, 6};
    case kFormatFloat:
      return {Layout::Packed, 4};
    default:
      return {Layout::Unsized, 0};
  }
}

constexpr int64_t evenUp(int64_t v) { return (v + 1) & ~int64_t{1}; }

int64_t sizeOf(int64_t w, int64_t h, int32_t format, int32_t selector) {
  const FormatRow row = rowOf(format);
  const bool yuv = row.layout == Layout::Planar420 || row.layout == Layout::Semiplanar420;
  const bool planar = row.layout == Layout::Planar420;
  const bool semi = row.layout == Layout::Semiplanar420;
  switch (selector) {
    case 0:
      if (yuv) return w * h + (evenUp(h) * evenUp(w) >> 1);
      return row.layout == Layout::Packed ? w * h * row.bytesPerPixel : 0;
    case 1:
    case 3:
      return h;
    case 2:
      return yuv ? w * h : 0;
    case 4:
      return yuv ? w : 0;
    case 5:
    case 8:
      return planar ? evenUp(h) * w >> 2 : 0;
    case 6:
    case 9:
    case 12:
      return yuv ? (h + 1) >> 1 : h;
    case 7:
    case 10:
      return planar ? w >> 1 : 0;
    case 11:
      return semi ? evenUp(h) * w >> 1 : 0;
    case 13:
      return semi ? w : 0;
    default:
      return 0;
  }
}

}  // namespace
}  // namespace praxon::nr

using namespace praxon::nr;

extern "C" {

const char* const qrv_nr_ImageFormatStrings[63] = {
    "RGB565",
    "RGB888",
    "BGR888",
    "BGRA8888",
    "BRGA8888",
    "GBRA8888",
    "GRBA8888",
    "RBGA8888",
    "RGBA8888",
    "ABGR8888",
    "ABRG8888",
    "AGBR8888",
    "AGRB8888",
    "ARBG8888",
    "ARGB8888",
    "YUV422_YUYV",
    "YUV422_YVYU",
    "YUV422_YYUV",
    "YUV422_YYVU",
    "YUV422_VYUY",
    "YUV422_UYVY",
    "YUV422_VUYY",
    "YUV422_UVYY",
    "YUV422_PLANAR",
    "YUV422_SEMIPLANAR",
    "YUV420_PLANAR",
    "YUV420_SEMIPLANAR",
    "YVU422_SEMIPLANAR",
    "YVU420_SEMIPLANAR",
    "YUV444_YUV",
    "YUV444_YVU",
    "YUV444_UYV",
    "YUV444_VYU",
    "YUV444_UVY",
    "YUV444_VUY",
    "YUV444_PLANAR",
    "BAYER8_RGGB",
    "BAYER8_GRBG",
    "BAYER8_GBRG",
    "BAYER8_BGGR",
    "BAYER10_UNPACKED_RGGB",
    "BAYER10_UNPACKED_GRBG",
    "BAYER10_UNPACKED_GBRG",
    "BAYER10_UNPACKED_BGGR",
    "BAYER10_M8L2PACKED_RGGB",
    "BAYER10_M8L2PACKED_GRBG",
    "BAYER10_M8L2PACKED_GBRG",
    "BAYER10_M8L2PACKED_BGGR",
    "BAYER12_UNPACKED_RGGB",
    "BAYER12_UNPACKED_GRBG",
    "BAYER12_UNPACKED_GBRG",
    "BAYER12_UNPACKED_BGGR",
    "BAYER16_RGGB",
    "BAYER16_GRBG",
    "BAYER16_GBRG",
    "BAYER16_BGGR",
    "UINT8",
    "INT32",
    "HSV",
    "LAB",
    "UINT16",
    "RGB161616",
    "FLOAT",
};

int32_t qrv_nr_Image_getImageFormat(const char* name) {
  if (!name) return kFormatNone;
  for (int32_t code = 0; code < 63; ++code) {
    if (std::strcmp(qrv_nr_ImageFormatStrings[code], name) == 0) return code;
  }
  return kFormatNone;
}

const char* qrv_nr_Image_getImageFormatStr(int32_t code) {
  return code >= 0 && code < 63 ? qrv_nr_ImageFormatStrings[code] : nullptr;
}

int32_t qrv_nr_Image_isRgb(int32_t code) { return code == kFormatRgb888; }
int32_t qrv_nr_Image_isYuv420(int32_t code) {
  return code == kFormatYuv420Planar || code == kFormatYuv420Semiplanar;
}
int32_t qrv_nr_Image_isYvu420(int32_t code) { return code == kFormatYvu420Semiplanar; }
int32_t qrv_nr_Image_isYuvPlanar(int32_t code) { return code == kFormatYuv420Planar; }
int32_t qrv_nr_Image_isYuvSemiplanar(int32_t code) { return code == kFormatYuv420Semiplanar; }
int32_t qrv_nr_Image_isYvuSemiplanar(int32_t code) { return code == kFormatYvu420Semiplanar; }
int32_t qrv_nr_Image_isUint8888(int32_t) { return 0; }

uint32_t qrv_nr_Image_getSize(int32_t width, int32_t height, int32_t format, int32_t selector) {
  if (width < 0 || height < 0) return 0;
  const int64_t n = sizeOf(width, height, format, selector);
  return n >= 0 && n <= int64_t{UINT32_MAX} ? static_cast<uint32_t>(n) : 0;
}

}  // extern "C"
