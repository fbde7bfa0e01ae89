#pragma once
// A temporary image that is released when its scope ends, so that an early return leaks no block:
//
//   ScopedImage half(env);
//   PRAXON_TRY(half.init(src.width / 2, src.height / 2, src.format));

#include "common/status.h"
#include "kit/image/image.h"

namespace praxon {

class [[nodiscard]] ScopedImage {
 public:
  explicit ScopedImage(qrv_istab4_Env* env) { qrv_istab4_construct_Image(&image_, env); }
  ScopedImage(const ScopedImage&) = delete;
  ScopedImage& operator=(const ScopedImage&) = delete;
  ~ScopedImage() { qrv_istab4_Image_init(&image_, 0, 0, nullptr, FORMAT_NONE); }

  // An owned width x height image of the format (Image_init with no caller planes).
  KitStatus init(int32_t width, int32_t height, int32_t format) {
    return qrv_istab4_Image_init(&image_, width, height, nullptr, format);
  }

  qrv_istab4_Image* get() { return &image_; }
  const qrv_istab4_Image* get() const { return &image_; }
  qrv_istab4_Image* operator->() { return &image_; }
  const qrv_istab4_Image* operator->() const { return &image_; }

 private:
  qrv_istab4_Image image_;
};

}  // namespace praxon
