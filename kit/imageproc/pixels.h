#pragma once
// What every operation needs to reach pixels: rows through the pitch, the dispatch key, the checks of
// the exported entries, and arena blocks that are given back when their scope ends.

#include <cstddef>
#include <cstdint>
#include <limits>

#include "common/status.h"
#include "kit/image/image.h"
#include "kit/image/pixel_format.h"
#include "kit/imageproc/image_proc.h"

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
  return {image.planes[1].data, image.planes[1].pitch, (image.width + 1) / 2, (image.height + 1) / 2};
}

// Destination format x 256 + source format.
constexpr int32_t key(int32_t dstFormat, int32_t srcFormat) { return dstFormat * 256 + srcFormat; }
inline int32_t keyOf(const qrv_istab4_Image& dst, const qrv_istab4_Image& src) {
  return key(dst.format, src.format);
}

// Bytes of one element of plane 0 (1 for the luma of planar and semiplanar layouts); 0 for no format.
inline int32_t elementBytes(int32_t format) {
  const FormatInfo* f = formatInfo(format);
  if (!f) return 0;
  if (f->layout != PlaneLayout::Single) return 1;
  return f->unitPixels ? f->unitBytes / f->unitPixels : 0;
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

// Whether plane 0 and its rows start on multiples of `bytes` (a power of two), so that elements of
// that width can be read from them (unaligned reads fault on the device).
inline bool planeAlignedTo(const qrv_istab4_Image& image, int32_t bytes) {
  const auto mask = static_cast<uintptr_t>(bytes - 1);
  return (reinterpret_cast<uintptr_t>(image.planes[0].data) & mask) == 0 &&
         (static_cast<uint32_t>(image.planes[0].pitch) & mask) == 0;
}

// Whether `image` can be read or written as groups of `count` elements of T: its elements are that
// wide at least and its plane and rows are aligned to T.
template <class T>
bool holdsElements(const qrv_istab4_Image& image, int32_t count = 1) {
  return elementBytes(image.format) >= count * int32_t{sizeof(T)} &&
         (image.width <= 0 || image.height <= 0 || planeAlignedTo(image, int32_t{sizeof(T)}));
}

// Whether a caller's band may read `src` and write `dst` as elements of `bytes` bytes: both that wide
// at least and aligned to them, the destination at least as large as the source.
inline bool bandImagesFit(const qrv_istab4_Image& dst, const qrv_istab4_Image& src, int32_t bytes) {
  return elementBytes(dst.format) >= bytes && elementBytes(src.format) >= bytes &&
         planeAlignedTo(dst, bytes) && planeAlignedTo(src, bytes) && dst.width >= src.width &&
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

// A block of the context's arena, given back when the scope ends.
class WorkBlock {
 public:
  WorkBlock(qrv_istab4_Env* env, int64_t bytes) : env_(env) {
    if (bytes >= 0 && bytes <= std::numeric_limits<int32_t>::max() && env)
      data_ = qrv_istab4_Heap2_malloc(&env->heap, static_cast<int32_t>(bytes));
  }
  WorkBlock(const WorkBlock&) = delete;
  WorkBlock& operator=(const WorkBlock&) = delete;
  ~WorkBlock() {
    if (data_) qrv_istab4_Heap2_free(&env_->heap, data_);
  }
  explicit operator bool() const { return data_ != nullptr; }
  template <class T>
  T* as() const {
    return static_cast<T*>(data_);
  }

 private:
  qrv_istab4_Env* env_;
  void* data_ = nullptr;
};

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
