#pragma once
// The programming interface's image structures and format names, translated to image descriptors,
// and the resolution classes of image sizes.

#include <cstdint>

#include "common/status.h"
#include "kit/image/image.h"
#include "praxon/quorvi_image_data.h"

extern "C" {

// Byte counts of an image of a named format: total, Y plane, U plane, V plane, interleaved chroma
// plane (getSize queries 0, 2, 5, 8 and 11); 0 for a name that is no format.
int32_t qrv_istab4_IF_getImageSize(int32_t width, int32_t height, const char* format);
int32_t qrv_istab4_IF_getImageSizeY(int32_t width, int32_t height, const char* format);
int32_t qrv_istab4_IF_getImageSizeU(int32_t width, int32_t height, const char* format);
int32_t qrv_istab4_IF_getImageSizeV(int32_t width, int32_t height, const char* format);
int32_t qrv_istab4_IF_getImageSizeUV(int32_t width, int32_t height, const char* format);

// Makes `image` describe the structure's planes (packed rows, or the given pitches), through
// Image_init and Image_initWithPitch; their status. STATUS_BAD_ARGUMENT for NULL pointers.
praxon::KitStatus qrv_istab4_IF_initImage(qrv_istab4_Image* image, const quorvi_ImageData* data,
                                          int32_t format);
praxon::KitStatus qrv_istab4_IF_initImageEx(qrv_istab4_Image* image, const quorvi_ImageDataEx* data,
                                            int32_t format);
// Writes the image's size and the plane addresses of its layout into `data`; other entries are left
// alone. STATUS_BAD_ARGUMENT for NULL pointers.
praxon::KitStatus qrv_istab4_IF_initImageData(quorvi_ImageData* data, const qrv_istab4_Image* image);

// Resolution class of width x height pixels: 0 (33177600 pixels, the largest) to 22 (12288), the first
// class no larger than the image; 23 below the smallest, 24 above the largest.
int32_t qrv_istab4_IF_getDisplayMode(int32_t width, int32_t height);
// Pixel count of a class 0 to 22, else 0.
int32_t qrv_istab4_IF_getPixelSize(int32_t displayMode);

}  // extern "C"
