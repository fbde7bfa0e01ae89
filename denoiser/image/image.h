#pragma once
// The spatial kit's image descriptor: packed rows (a plane's pitch is its width in bytes), up to three
// planes that either belong to the caller or sit in one block of the environment's heap.

#include <cstdint>

#include "common/status.h"
#include "denoiser/image/image_formats.h"
#include "denoiser/runtime/environment.h"
#include "praxon/quorvi_image_data.h"

extern "C" {

struct qrv_nr_Image {
  int32_t width;
  int32_t height;
  int32_t format;    // 0 to 62, 255 none
  int32_t external;  // 1: the planes are the caller's; 0: the image owns one heap block (or nothing)
  uint8_t* plane0;   // luma, or the only plane
  uint8_t* plane1;   // U (planar) or interleaved chroma (semiplanar)
  uint8_t* plane2;   // V (planar)
  qrv_nr_Environment* env;
};

// An empty image (0 x 0, format 255, no planes) over env; returns 0.
praxon::KitStatus qrv_nr_construct_Image(qrv_nr_Image* image, qrv_nr_Environment* env);
// Describes width x height pixels of `format`. `planes` is, by format, an array of three plane
// pointers {Y, U, V} (25), of two {Y, chroma} (26, 28), or the pixel buffer itself; NULL makes the
// image own one block of the format's size, kept when the size does not change. (0, 0, NULL, 255)
// empties the image and gives its block back. STATUS_BAD_ARGUMENT for a negative size or a size too
// large for 32 bits, STATUS_NO_MEMORY when no block is left (the image is then empty).
praxon::KitStatus qrv_nr_Image_init(qrv_nr_Image* image, int32_t width, int32_t height, void* planes,
                                    int32_t format);
// The branch of qrv_nr_Image_init for formats 26 and 28.
praxon::KitStatus qrv_nr_Image_initSemiplanar(qrv_nr_Image* image, int32_t width, int32_t height,
                                              uint8_t* const* planes, int32_t format);
// Copies the pixels of src into dst. A dst without planes first gets its own of src's size and
// format. STATUS_BAD_ARGUMENT for dst equal to src or a dst of another size or format (nothing is
// copied), STATUS_NO_MEMORY when dst cannot get its planes.
praxon::KitStatus qrv_nr_Image_copy(qrv_nr_Image* dst, const qrv_nr_Image* src);

// The caller's frame as an external image of `format` (planes {Y, U, V}, {Y, chroma} or one).
// STATUS_BAD_ARGUMENT for a missing plane the format needs.
praxon::KitStatus qrv_nr_IF_initImage(qrv_nr_Image* image, const quorvi_ImageData* data, int32_t format);
// The image's size and planes into data; returns 0.
praxon::KitStatus qrv_nr_IF_initImageData(quorvi_ImageData* data, const qrv_nr_Image* image);
// qrv_nr_Image_getSize for the named format with selectors 0, 2, 5, 8 and 11.
uint32_t qrv_nr_IF_getImageSize(int32_t width, int32_t height, const char* format);
uint32_t qrv_nr_IF_getImageSizeY(int32_t width, int32_t height, const char* format);
uint32_t qrv_nr_IF_getImageSizeU(int32_t width, int32_t height, const char* format);
uint32_t qrv_nr_IF_getImageSizeV(int32_t width, int32_t height, const char* format);
uint32_t qrv_nr_IF_getImageSizeUV(int32_t width, int32_t height, const char* format);
// Index of the display mode whose pixel count is the largest not above width x height: 24 above the
// largest mode, 23 below the smallest.
int32_t qrv_nr_IF_getDisplayMode(int32_t width, int32_t height);
// Pixel count of modes 0 to 22, else 0.
int32_t qrv_nr_IF_getPixelSize(int32_t mode);

}  // extern "C"

static_assert(sizeof(void*) != 4 || sizeof(qrv_nr_Image) == 32, "eight words on the target");
