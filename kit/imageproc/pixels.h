#pragma once
// What every operation needs to reach pixels: rows through the pitch, the dispatch key and the checks of
// the exported entries.

#include <cstddef>
#include <cstdint>
#include <limits>

#include "common/status.h"
#include "kit/image/element_check.h"
#include "kit/image/image.h"
#include "kit/image/image_size.h"
#include "kit/image/pixel_format.h"
#include "kit/imageproc/image_proc.h"
#include "kit/runtime/arena_block.h"

namespace praxon {

// A plane's first row and the bytes from one row to the next.
struct PlaneAt {
  uint8_t* data;
  int32_t pitch;
};
inline PlaneAt planeAt(const qrv_istab4_Image& image, int plane = 0) {
  return {image.planes[plane].data, image.planes[plane].pitch};
}

// The same with the number of elements and rows that an operation reads or writes there.
struct PassPlane {
  uint8_t* data;
  int32_t pitch;
  int32_t width;
  int32_t height;
};
inline PassPlane passPlane(const qrv_istab4_Image& image, int plane = 0) {
  return {image.planes[plane].data, image.planes[plane].pitch, image.width, image.height};
}

// The interleaved chroma pairs of a 4:2:0 frame: ceil(w / 2) x ceil(h / 2), at the chroma pitch.
inline PassPlane chromaPlane(const qrv_istab4_Image& image) {
  return {image.planes[1].data, image.planes[1].pitch, halfUp(image.width), halfUp(image.height)};
}

// Destination format x 256 + source format.
constexpr int32_t key(int32_t dstFormat, int32_t srcFormat) { return dstFormat * 256 + srcFormat; }
inline int32_t keyOf(const qrv_istab4_Image& dst, const qrv_istab4_Image& src) {
  return key(dst.format, src.format);
}

// Whether `source` covers the destination's rows and columns with elements of the same width.
inline bool covers(const qrv_istab4_Image& source, const qrv_istab4_Image& dst, int32_t bytes) {
  return source.width >= dst.width && source.height >= dst.height && elementBytes(source.format) == bytes;
}

// Alignment that the elements of plane 0 need to be read as numbers: 16-bit and 32-bit formats.
inline uintptr_t elementAlignment(int32_t format) {
  switch (format) {
    case FORMAT_UINT16:
    case FORMAT_RGB161616:
    case FORMAT_INT16:
      return 2;
    case FORMAT_INT32:
    case FORMAT_FLOAT:
      return 4;
    default:
      return 1;
  }
}

// Whether a caller's band may read `src` and write `dst` as groups of `count` elements of T, the
// destination at least as large as the source.
template <class T>
bool bandImagesFit(const qrv_istab4_Image& dst, const qrv_istab4_Image& src, int32_t count = 1) {
  return holdsElements<T>(dst, count) && holdsElements<T>(src, count) && dst.width >= src.width &&
         dst.height >= src.height;
}

// An image whose plane 0 can be read: a descriptor with a plane whose elements and rows are aligned to
// the element, or one without pixels.
inline bool usable(const qrv_istab4_Image* image) {
  if (!image || image->width < 0 || image->height < 0) return false;
  if (image->width == 0 || image->height == 0) return true;
  const uintptr_t align = elementAlignment(image->format);
  return image->planes[0].data && reinterpret_cast<uintptr_t>(image->planes[0].data) % align == 0 &&
         static_cast<uint32_t>(image->planes[0].pitch) % align == 0;
}

// The argument check of the exported entries: a context and images that can be read.
template <class... Images>
inline bool validArguments(const qrv_istab4_ImageProc* ctx, const Images*... images) {
  return ctx && (usable(images) && ...);
}

// A view descriptor over part of a caller's image, released when its scope ends; it owns nothing.
class ScopedView {
 public:
  explicit ScopedView(qrv_istab4_Env* env) { qrv_istab4_construct_Image(&image_, env); }
  ScopedView(const ScopedView&) = delete;
  ScopedView& operator=(const ScopedView&) = delete;
  ~ScopedView() { qrv_istab4_Image_init(&image_, 0, 0, nullptr, FORMAT_NONE); }
  qrv_istab4_Image* get() { return &image_; }
  qrv_istab4_Image& operator*() { return image_; }

  // An external w x h image of `format` over one plane with its own pitch.
  KitStatus overPlane(uint8_t* data, int32_t pitch, int32_t width, int32_t height, int32_t format) {
    qrv_istab4_PlaneSlot slots[2];
    slots[0].address = data;
    slots[1].pitch = pitch;
    return qrv_istab4_Image_initWithPitch(&image_, width, height, slots, format);
  }

 private:
  qrv_istab4_Image image_;
};

}  // namespace praxon
