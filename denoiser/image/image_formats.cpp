// Format names and plane sizes.

#include "denoiser/image/image_formats.h"

#include <cstring>

#include "common/format_names.h"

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

// Any count above this does not fit the 32-bit answer. Sides below 2^31 keep every product of two of
// them, and the 4:2:0 total, inside 63 bits; only the bytes per pixel of a packed format can carry a
// pixel count beyond, so that count is tested first.
constexpr int64_t kTooLarge = int64_t{UINT32_MAX} + 1;

int64_t packedBytes(int64_t pixels, int64_t bytesPerPixel) {
  return pixels > int64_t{UINT32_MAX} / bytesPerPixel ? kTooLarge : pixels * bytesPerPixel;
}

int64_t sizeOf(int64_t w, int64_t h, int32_t format, int32_t selector) {
  const FormatRow row = rowOf(format);
  const bool yuv = row.layout == Layout::Planar420 || row.layout == Layout::Semiplanar420;
  const bool planar = row.layout == Layout::Planar420;
  const bool semi = row.layout == Layout::Semiplanar420;
  switch (selector) {
    case 0:
      if (yuv) return w * h + (evenUp(h) * evenUp(w) >> 1);
      return row.layout == Layout::Packed ? packedBytes(w * h, row.bytesPerPixel) : 0;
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

const char* const qrv_nr_ImageFormatStrings[63] = {PRAXON_FORMAT_NAMES_0_TO_62};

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
