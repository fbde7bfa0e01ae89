// Construction and (re)initialisation of image descriptors.

#include <climits>

#include "kit/image/image.h"
#include "kit/image/image_planes.h"
#include "kit/image/image_size.h"

namespace praxon {
namespace {

void clearPlanes(qrv_istab4_Image& image) {
  for (qrv_istab4_ImagePlane& p : image.planes) p = {};
}

void freeBlock(qrv_istab4_Image& image) {
  if (image.env) qrv_istab4_Heap2_free(&image.env->heap, image.planes[0].data);
  clearPlanes(image);
}

uint8_t* allocate(qrv_istab4_Image& image, int64_t bytes) {
  if (!image.env) return nullptr;
  return static_cast<uint8_t*>(qrv_istab4_Heap2_malloc(&image.env->heap, static_cast<int32_t>(bytes)));
}

// Packed pitches and plane offsets of an owned w x h image: planes back to back, Y first. Planar and
// semiplanar rows have an even number of luma bytes, except "YUV444_PLANAR", whose planes are w bytes
// wide so that its rows fit its planes at odd widths too.
struct PackedLayout {
  int32_t pitch[3];
  int64_t offset[3];
};

PackedLayout packedLayout(int32_t width, int32_t height, int32_t format) {
  PackedLayout l{};
  const FormatInfo* f = formatInfo(format);
  if (!f || f->layout == PlaneLayout::Single) {
    l.pitch[0] = static_cast<int32_t>(singleRowBytes(width, format));
    return l;
  }
  const int64_t lumaPitch = f->chromaXShift ? roundUpEven(width) : width;
  const int64_t chromaPitch = (lumaPitch >> f->chromaXShift) * f->chromaBytes;
  const int64_t lumaBytes = lumaPitch * imageSize(width, height, format, SIZE_Y_ROWS);
  const int64_t chromaBytes = chromaPitch * imageSize(width, height, format, SIZE_U_ROWS);
  l.pitch[0] = static_cast<int32_t>(lumaPitch);
  l.pitch[1] = static_cast<int32_t>(chromaPitch);
  l.offset[1] = lumaBytes;
  if (f->layout == PlaneLayout::Planar) {
    l.pitch[2] = static_cast<int32_t>(chromaPitch);
    l.offset[2] = lumaBytes + chromaBytes;
  }
  return l;
}

// Sizes whose bytes, or whose row of bytes, do not fit the 32-bit counts of the descriptor.
bool tooLarge(int32_t width, int32_t height, int32_t format) {
  return imageSize(width, height, format, SIZE_TOTAL) > INT32_MAX ||
         imageSize(width, 2, format, SIZE_TOTAL) > INT32_MAX;
}

}  // namespace

void releasePlanes(qrv_istab4_Image& image) {
  if (ownsBlock(image)) freeBlock(image);
  clearPlanes(image);
  image.external = 0;
}

void describeExternal(qrv_istab4_Image& image, int32_t width, int32_t height, int32_t format,
                      uint8_t* const data[3], const int32_t pitch[3]) {
  releasePlanes(image);
  const int n = planeCountOf(format);
  for (int k = 0; k < n; ++k) image.planes[k] = {data[k], pitch[k]};
  image.external = 1;
  image.width = width;
  image.height = height;
  image.format = format;
}

}  // namespace praxon

using namespace praxon;

extern "C" {

KitStatus qrv_istab4_construct_Image(qrv_istab4_Image* image, qrv_istab4_Env* env) {
  if (!image) return STATUS_BAD_ARGUMENT;
  *image = qrv_istab4_Image{};
  image->format = FORMAT_NONE;
  image->env = env;
  return STATUS_OK;
}

KitStatus qrv_istab4_Image_init(qrv_istab4_Image* image, int32_t width, int32_t height, void* data,
                                int32_t format) {
  if (!image || width < 0 || height < 0 || tooLarge(width, height, format)) return STATUS_BAD_ARGUMENT;
  const int64_t bytes = imageSize(width, height, format, SIZE_TOTAL);
  const int64_t oldBytes = imageSize(image->width, image->height, image->format, SIZE_TOTAL);
  uint8_t* block = nullptr;
  if (!data && bytes > 0 && bytes == oldBytes && ownsBlock(*image)) {
    block = image->planes[0].data;  // same size: the block serves the new description, contents and all
  } else {
    releasePlanes(*image);
  }
  const PackedLayout l = packedLayout(width, height, format);
  if (data) {
    uint8_t* planes[3] = {static_cast<uint8_t*>(data)};
    if (planeLayoutOf(format) != PlaneLayout::Single) {
      uint8_t* const* array = static_cast<uint8_t* const*>(data);
      for (int k = 0; k < planeCountOf(format); ++k) planes[k] = array[k];
    }
    describeExternal(*image, width, height, format, planes, l.pitch);
    return STATUS_OK;
  }
  if (!block && bytes > 0) {
    block = allocate(*image, bytes);
    if (!block) return STATUS_NO_MEMORY;
  }
  image->planes[0] = {block, l.pitch[0]};
  for (int k = 1; k < planeCountOf(format); ++k)
    image->planes[k] = {block ? block + l.offset[k] : nullptr, l.pitch[k]};
  for (int k = planeCountOf(format); k < 3; ++k) image->planes[k] = {};
  image->width = width;
  image->height = height;
  image->format = format;
  return STATUS_OK;
}

KitStatus qrv_istab4_Image_initWithPitch(qrv_istab4_Image* image, int32_t width, int32_t height,
                                         const qrv_istab4_PlaneSlot* planes, int32_t format) {
  if (!image || width < 0 || height < 0) return STATUS_BAD_ARGUMENT;
  const int n = planeCountOf(format);
  if (!planes) {
    // What the image held goes as it would for a new owned description; a block of the same total size
    // is still held.
    const bool sameSize = imageSize(width, height, format, SIZE_TOTAL) ==
                          imageSize(image->width, image->height, image->format, SIZE_TOTAL);
    if (!(ownsBlock(*image) && sameSize)) releasePlanes(*image);
    return STATUS_BAD_ARGUMENT;
  }
  int32_t pitch[3] = {};
  for (int k = 0; k < n; ++k) {
    const intptr_t p = planes[n + k].pitch;
    if (p < INT32_MIN || p > INT32_MAX) return STATUS_BAD_ARGUMENT;
    pitch[k] = static_cast<int32_t>(p);
  }
  if (planes[0].address) {
    uint8_t* data[3] = {};
    for (int k = 0; k < n; ++k) data[k] = static_cast<uint8_t*>(planes[k].address);
    describeExternal(*image, width, height, format, data, pitch);
    return STATUS_OK;
  }
  // Own planes, each pitch x rows bytes, back to back (none for a zero sum); the block is never smaller
  // than the format's total, so that a later re-initialisation that keeps it finds the bytes it
  // describes.
  const int32_t rowQueries[3] = {SIZE_Y_ROWS, SIZE_U_ROWS, SIZE_V_ROWS};
  int64_t offset[3] = {};
  int64_t sum = 0;
  for (int k = 0; k < n; ++k) {
    if (pitch[k] < 0) return STATUS_BAD_ARGUMENT;
    offset[k] = sum;
    sum += int64_t{pitch[k]} * imageSize(1, height, format, n == 1 ? SIZE_ROWS : rowQueries[k]);
  }
  const int64_t total = imageSize(width, height, format, SIZE_TOTAL);
  const int64_t bytes = sum == 0 ? 0 : sum > total ? sum : total;
  if (bytes > INT32_MAX) return STATUS_BAD_ARGUMENT;
  releasePlanes(*image);
  uint8_t* block = nullptr;
  if (bytes > 0) {
    block = allocate(*image, bytes);
    if (!block) return STATUS_NO_MEMORY;
  }
  for (int k = 0; k < 3; ++k)
    image->planes[k] = k < n ? qrv_istab4_ImagePlane{block ? block + offset[k] : nullptr, pitch[k]}
                             : qrv_istab4_ImagePlane{};
  image->width = width;
  image->height = height;
  image->format = format;
  return STATUS_OK;
}

}  // extern "C"
