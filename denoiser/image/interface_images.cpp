// Adapters between the programming interface's image data and the kit's images, and display modes.

#include <iterator>

#include "common/saturate.h"
#include "denoiser/image/image.h"

using praxon::KitStatus;
using namespace praxon::nr;

namespace {

// Pixel counts of the display modes, largest first; the index is the mode.
constexpr int32_t kDisplayModePixels[] = {
    33177600, 12000000, 10077696, 7990272, 7680000, 5038848, 3981312, 3145728,
    2073600,  1920000,  1470000,  1310720, 1228800, 1049088, 995328,  921600,
    786432,   480000,   307200,   76800,   57600,   25344,   12288,
};
constexpr int32_t kModeAboveAll = 24;
constexpr int32_t kModeBelowAll = 23;

}  // namespace

extern "C" {

KitStatus qrv_nr_IF_initImage(qrv_nr_Image* image, const quorvi_ImageData* data, int32_t format) {
  if (!image || !data || !data->dat[0]) return praxon::STATUS_BAD_ARGUMENT;
  if (format == kFormatYuv420Planar) {
    if (!data->dat[1] || !data->dat[2]) return praxon::STATUS_BAD_ARGUMENT;
    uint8_t* planes[3] = {data->dat[0], data->dat[1], data->dat[2]};
    return qrv_nr_Image_init(image, data->width, data->height, planes, format);
  }
  if (isSemiplanar420(format)) {
    if (!data->dat[1]) return praxon::STATUS_BAD_ARGUMENT;
    uint8_t* planes[2] = {data->dat[0], data->dat[1]};
    return qrv_nr_Image_init(image, data->width, data->height, planes, format);
  }
  return qrv_nr_Image_init(image, data->width, data->height, data->dat[0], format);
}

KitStatus qrv_nr_IF_initImageData(quorvi_ImageData* data, const qrv_nr_Image* image) {
  data->width = image->width;
  data->height = image->height;
  data->dat[0] = image->plane0;
  data->dat[1] =
      image->format == kFormatYuv420Planar || isSemiplanar420(image->format) ? image->plane1 : nullptr;
  data->dat[2] = image->format == kFormatYuv420Planar ? image->plane2 : nullptr;
  return praxon::STATUS_OK;
}

uint32_t qrv_nr_IF_getImageSize(int32_t width, int32_t height, const char* format) {
  return qrv_nr_Image_getSize(width, height, qrv_nr_Image_getImageFormat(format), kTotalBytes);
}
uint32_t qrv_nr_IF_getImageSizeY(int32_t width, int32_t height, const char* format) {
  return qrv_nr_Image_getSize(width, height, qrv_nr_Image_getImageFormat(format), kLumaBytes);
}
uint32_t qrv_nr_IF_getImageSizeU(int32_t width, int32_t height, const char* format) {
  return qrv_nr_Image_getSize(width, height, qrv_nr_Image_getImageFormat(format), kUBytes);
}
uint32_t qrv_nr_IF_getImageSizeV(int32_t width, int32_t height, const char* format) {
  return qrv_nr_Image_getSize(width, height, qrv_nr_Image_getImageFormat(format), kVBytes);
}
uint32_t qrv_nr_IF_getImageSizeUV(int32_t width, int32_t height, const char* format) {
  return qrv_nr_Image_getSize(width, height, qrv_nr_Image_getImageFormat(format), kChromaBytes);
}

int32_t qrv_nr_IF_getDisplayMode(int32_t width, int32_t height) {
  const int32_t n = praxon::wrappingMul(width, height);
  if (n > kDisplayModePixels[0]) return kModeAboveAll;
  for (int32_t mode = 0; mode < static_cast<int32_t>(std::size(kDisplayModePixels)); ++mode) {
    if (kDisplayModePixels[mode] <= n) return mode;
  }
  return kModeBelowAll;
}

int32_t qrv_nr_IF_getPixelSize(int32_t mode) {
  return mode >= 0 && mode < static_cast<int32_t>(std::size(kDisplayModePixels)) ? kDisplayModePixels[mode]
                                                                                 : 0;
}

}  // extern "C"
