// The programming interface's image structures.

#include "kit/image/interface_image.h"

#include "kit/image/image_planes.h"
#include "kit/image/image_size.h"

namespace praxon {
namespace {

// Connects the interface's image structures and format names to the kit's descriptors and size
// queries, and sorts image sizes into classes by pixel count. The initialisers rearrange plane
// pointers into the argument that Image_init or Image_initWithPitch expects, and initImageData
// goes the other way. A display mode is an index into this table, whose entries must stay in
// descending order because the search stops at the first one that fits.
constexpr int32_t kClassPixels[] = {33177600, 12000000, 10077696, 7990272, 7680000, 5038848, 3981312, 3145728,
                                    2073600,  1920000,  1470000,  1310720, 1228800, 1049088, 995328,  921600,
                                    786432,   480000,   307200,   76800,   57600,   25344,   12288};
constexpr int32_t kClassCount = sizeof(kClassPixels) / sizeof(kClassPixels[0]);
constexpr int32_t kBelowSmallest = kClassCount;
// With 23 entries the classes are 0 to 22, 23 means below the smallest and 24 above the largest.
constexpr int32_t kAboveLargest = kClassCount + 1;

// An unknown name becomes FORMAT_NONE, for which the byte queries give 0.
int32_t namedSize(int32_t width, int32_t height, const char* name, int32_t query) {
  return qrv_istab4_Image_getSize(width, height, qrv_istab4_Image_getImageFormat(name), query);
}

}  // namespace
}  // namespace praxon

using namespace praxon;

extern "C" {

int32_t qrv_istab4_IF_getImageSize(int32_t width, int32_t height, const char* format) {
  return namedSize(width, height, format, SIZE_TOTAL);
}
int32_t qrv_istab4_IF_getImageSizeY(int32_t width, int32_t height, const char* format) {
  return namedSize(width, height, format, SIZE_Y_BYTES);
}
int32_t qrv_istab4_IF_getImageSizeU(int32_t width, int32_t height, const char* format) {
  return namedSize(width, height, format, SIZE_U_BYTES);
}
int32_t qrv_istab4_IF_getImageSizeV(int32_t width, int32_t height, const char* format) {
  return namedSize(width, height, format, SIZE_V_BYTES);
}
int32_t qrv_istab4_IF_getImageSizeUV(int32_t width, int32_t height, const char* format) {
  return namedSize(width, height, format, SIZE_UV_BYTES);
}

KitStatus qrv_istab4_IF_initImage(qrv_istab4_Image* image, const quorvi_ImageData* data, int32_t format) {
  if (!image || !data) return STATUS_BAD_ARGUMENT;
  uint8_t* planes[3] = {data->dat[0], data->dat[1], data->dat[2]};
  // A null single plane reaches Image_init as null data, which makes the image allocate its own
  // block.
  void* arg = planeLayoutOf(format) == PlaneLayout::Single ? static_cast<void*>(planes[0])
                                                           : static_cast<void*>(planes);
  return qrv_istab4_Image_init(image, data->width, data->height, arg, format);
}

KitStatus qrv_istab4_IF_initImageEx(qrv_istab4_Image* image, const quorvi_ImageDataEx* data, int32_t format) {
  if (!image || !data) return STATUS_BAD_ARGUMENT;
  const int n = planeCountOf(format);
  qrv_istab4_PlaneSlot slots[6] = {};
  for (int k = 0; k < n; ++k) {
    slots[k].address = data->dat[k];
    // Pitches start right after the last address, not at slot 3: two planes use slots 0 and 1,
    // then 2 and 3.
    slots[n + k].pitch = data->pitch[k];
  }
  return qrv_istab4_Image_initWithPitch(image, data->width, data->height, slots, format);
}

// Hands out the image's own plane pointers, so they last only as long as its planes; entries past
// the format's plane count keep their old values.
KitStatus qrv_istab4_IF_initImageData(quorvi_ImageData* data, const qrv_istab4_Image* image) {
  if (!data || !image) return STATUS_BAD_ARGUMENT;
  data->width = image->width;
  data->height = image->height;
  for (int k = 0; k < planeCountOf(image->format); ++k) data->dat[k] = image->planes[k].data;
  return STATUS_OK;
}

int32_t qrv_istab4_IF_getDisplayMode(int32_t width, int32_t height) {
  // Widened first, since 65536 x 65536 would overflow 32 bits.
  const int64_t p = int64_t{width} * height;
  if (p > kClassPixels[0]) return kAboveLargest;
  // Picks the largest class not above the count: 1000 x 1000 skips 1049088 and gives 14 (995328).
  for (int32_t k = 0; k < kClassCount; ++k)
    if (kClassPixels[k] <= p) return k;
  return kBelowSmallest;
}

int32_t qrv_istab4_IF_getPixelSize(int32_t displayMode) {
  return displayMode >= 0 && displayMode < kClassCount ? kClassPixels[displayMode] : 0;
}

}  // extern "C"
