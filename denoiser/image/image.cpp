// Image descriptors: initialisation over caller planes or an owned block, and copies.

#include "denoiser/image/image.h"

#include <cstring>

using praxon::KitStatus;
using namespace praxon::nr;

namespace praxon::nr {
namespace {

struct Planes {
  uint8_t* p0 = nullptr;
  uint8_t* p1 = nullptr;
  uint8_t* p2 = nullptr;
};

Planes planesOf(void* planes, int32_t format) {
  if (!planes) return {};
  if (format == kFormatYuv420Planar) {
    auto* const* p = static_cast<uint8_t* const*>(planes);
    return {p[0], p[1], p[2]};
  }
  if (isSemiplanar420(format)) {
    auto* const* p = static_cast<uint8_t* const*>(planes);
    return {p[0], p[1], nullptr};
  }
  return {static_cast<uint8_t*>(planes), nullptr, nullptr};
}

void forgetPlanes(qrv_nr_Image* image) { image->plane0 = image->plane1 = image->plane2 = nullptr; }

KitStatus initImage(qrv_nr_Image* image, int32_t width, int32_t height, const Planes* given, int32_t format) {
  if (width < 0 || height < 0) return STATUS_BAD_ARGUMENT;
  const uint32_t newSize = qrv_nr_Image_getSize(width, height, format, kTotalBytes);
  // A size that does not fit in 32 bits reads as 0; refuse it rather than describe too few bytes.
  if (newSize == 0 && width > 0 && height > 0 && qrv_nr_Image_getSize(1, 1, format, kTotalBytes) != 0) {
    return STATUS_BAD_ARGUMENT;
  }
  const uint32_t oldSize = qrv_nr_Image_getSize(image->width, image->height, image->format, kTotalBytes);
  if (image->external) {
    forgetPlanes(image);
    image->external = 0;
  } else if (image->plane0 && (given || oldSize != newSize)) {
    // Caller planes replace an owned block whatever its size; keeping it would leak it.
    qrv_nr_Heap_free(&image->env->heap, image->plane0);
    forgetPlanes(image);
  }
  if (given) {
    image->external = 1;
    image->plane0 = given->p0;
    image->plane1 = given->p1;
    image->plane2 = given->p2;
  } else if (newSize > 0 && !image->plane0) {
    image->plane0 = static_cast<uint8_t*>(qrv_nr_Heap_malloc(&image->env->heap, newSize));
    if (!image->plane0) return STATUS_NO_MEMORY;
  }
  if (!given && image->plane0) {
    image->plane1 = image->plane2 = nullptr;
    if (isProcessed(format))
      image->plane1 = image->plane0 + qrv_nr_Image_getSize(width, height, format, kLumaBytes);
    if (format == kFormatYuv420Planar)
      image->plane2 = image->plane1 + qrv_nr_Image_getSize(width, height, format, kUBytes);
  }
  image->width = width;
  image->height = height;
  image->format = format;
  return STATUS_OK;
}

}  // namespace
}  // namespace praxon::nr

extern "C" {

KitStatus qrv_nr_construct_Image(qrv_nr_Image* image, qrv_nr_Environment* env) {
  *image = qrv_nr_Image{};
  image->format = kFormatNone;
  image->env = env;
  return praxon::STATUS_OK;
}

KitStatus qrv_nr_Image_init(qrv_nr_Image* image, int32_t width, int32_t height, void* planes,
                            int32_t format) {
  if (!image) return praxon::STATUS_BAD_ARGUMENT;
  if (isSemiplanar420(format)) {
    return qrv_nr_Image_initSemiplanar(image, width, height, static_cast<uint8_t* const*>(planes), format);
  }
  const Planes given = planesOf(planes, format);
  return initImage(image, width, height, planes ? &given : nullptr, format);
}

KitStatus qrv_nr_Image_initSemiplanar(qrv_nr_Image* image, int32_t width, int32_t height,
                                      uint8_t* const* planes, int32_t format) {
  if (!image) return praxon::STATUS_BAD_ARGUMENT;
  const Planes given = planesOf(const_cast<uint8_t**>(planes), format);
  return initImage(image, width, height, planes ? &given : nullptr, format);
}

KitStatus qrv_nr_Image_copy(qrv_nr_Image* dst, const qrv_nr_Image* src) {
  if (!dst || !src || dst == src) return praxon::STATUS_BAD_ARGUMENT;
  if (!dst->plane0) {
    qrv_nr_Image_init(dst, src->width, src->height, nullptr, src->format);
    if (!dst->plane0) return praxon::STATUS_NO_MEMORY;
  }
  // Byte counts come from the source: a destination of another shape would be overrun or short.
  if (dst->width != src->width || dst->height != src->height || dst->format != src->format) {
    return praxon::STATUS_BAD_ARGUMENT;
  }
  const int32_t w = src->width, h = src->height, f = src->format;
  if (dst->format == kFormatYuv420Planar) {
    if (!dst->plane1 || !dst->plane2 || !src->plane1 || !src->plane2) return praxon::STATUS_NO_MEMORY;
    std::memcpy(dst->plane0, src->plane0, qrv_nr_Image_getSize(w, h, f, kLumaBytes));
    std::memcpy(dst->plane1, src->plane1, qrv_nr_Image_getSize(w, h, f, kUBytes));
    std::memcpy(dst->plane2, src->plane2, qrv_nr_Image_getSize(w, h, f, kVBytes));
  } else if (isSemiplanar420(dst->format)) {
    if (!dst->plane1 || !src->plane1) return praxon::STATUS_NO_MEMORY;
    std::memcpy(dst->plane0, src->plane0, qrv_nr_Image_getSize(w, h, f, kLumaBytes));
    std::memcpy(dst->plane1, src->plane1, qrv_nr_Image_getSize(w, h, f, kChromaBytes));
  } else {
    const uint32_t total = qrv_nr_Image_getSize(w, h, f, kTotalBytes);
    // Nothing to copy for a format without a size: not a success.
    if (total == 0 && w > 0 && h > 0) return praxon::STATUS_UNSUPPORTED;
    if (total) std::memcpy(dst->plane0, src->plane0, total);
  }
  return praxon::STATUS_OK;
}

}  // extern "C"
