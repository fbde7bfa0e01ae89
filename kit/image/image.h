#pragma once
// The image descriptor of the multi-frame kit, its initialisation, the format names, predicates and
// size queries, views and copies.
//
// An image either owns its planes, all of them in one block of its Env's arena, or describes a
// caller's memory (external). Release an owned image with Image_init(image, 0, 0, NULL, 255) before its
// Env is destroyed, or hold it in a ScopedImage.

#include <cstddef>
#include <cstdint>

#include "common/status.h"
#include "kit/image/pixel_format.h"
#include "kit/runtime/env.h"

extern "C" {

struct qrv_istab4_ImagePlane {
  uint8_t* data;
  int32_t pitch;  // bytes from one row to the next
};

// Planar formats hold Y, U, V in planes 0, 1, 2; semiplanar formats Y and the interleaved chroma in
// planes 0 and 1; every other format plane 0 alone.
struct qrv_istab4_Image {
  int32_t width;     // pixels
  int32_t height;    // rows
  int32_t format;    // a qrv_istab4_ImageFormat code, FORMAT_NONE for none
  int32_t external;  // 1: the planes belong to a caller; 0: the image owns its block, or has none
  qrv_istab4_ImagePlane planes[3];
  qrv_istab4_Env* env;  // where owned planes come from
};

// Columns x0 to x1 - 1 and rows y0 to y1 - 1.
struct qrv_istab4_Rect {
  int32_t x0;
  int32_t y0;
  int32_t x1;
  int32_t y1;
};

// One slot of the array that Image_initWithPitch takes: the plane addresses of the format's layout
// first, then their pitches.
union qrv_istab4_PlaneSlot {
  void* address;
  intptr_t pitch;
};

static_assert(sizeof(void*) != 4 || sizeof(qrv_istab4_Image) == 44, "eleven words on the target");
static_assert(sizeof(qrv_istab4_Rect) == 16, "four 32-bit words");
static_assert(sizeof(qrv_istab4_PlaneSlot) == sizeof(void*), "a slot holds an address");

// The 65 format names, a code's name at its index, exported as the spatial kit exports its own table.
extern const char* const qrv_istab4_ImageFormatStrings[praxon::FORMAT_COUNT];

// Names: the code whose name equals `name` exactly, FORMAT_NONE for NULL or no match; the name of a
// code 0 to 64, NULL for any other code.
int32_t qrv_istab4_Image_getImageFormat(const char* name);
const char* qrv_istab4_Image_getImageFormatStr(int32_t format);

// Predicates: 1 when the format code (compared as an unsigned number) belongs to the group, else 0.
int32_t qrv_istab4_Image_isRgb(int32_t format);                // 0-2
int32_t qrv_istab4_Image_isUint8888(int32_t format);           // 3-14
int32_t qrv_istab4_Image_isYuv(int32_t format);                // 15-35
int32_t qrv_istab4_Image_isYuv422Interleaved(int32_t format);  // 15-22
int32_t qrv_istab4_Image_isYuv422(int32_t format);             // 15-24; not YVU422_SEMIPLANAR
int32_t qrv_istab4_Image_isYvu422(int32_t format);             // 27
int32_t qrv_istab4_Image_isYuv420(int32_t format);             // 25, 26; not YVU420_SEMIPLANAR
int32_t qrv_istab4_Image_isYvu420(int32_t format);             // 28
int32_t qrv_istab4_Image_isYuv444Interleaved(int32_t format);  // 29-34
int32_t qrv_istab4_Image_isYuv444(int32_t format);             // 29-35
int32_t qrv_istab4_Image_isYuvPlanar(int32_t format);          // 23, 25, 35
int32_t qrv_istab4_Image_isYuvSemiplanar(int32_t format);      // 24, 26
int32_t qrv_istab4_Image_isYvuSemiplanar(int32_t format);      // 27, 28
int32_t qrv_istab4_Image_isBayer8(int32_t format);             // 36-39
int32_t qrv_istab4_Image_isBayer10Unpacked(int32_t format);    // 40-43
int32_t qrv_istab4_Image_isBayer10M8L2Packed(int32_t format);  // 44-47
int32_t qrv_istab4_Image_isBayer12Unpacked(int32_t format);    // 48-51
int32_t qrv_istab4_Image_isBayer16(int32_t format);            // 52-55
int32_t qrv_istab4_Image_isBayerUnpacked(int32_t format);      // 40-43, 48-55

// Byte and row counts of a width x height image. Queries: 0 total bytes; 1 rows; 2, 3, 4 bytes, rows
// and row bytes of the Y plane; 5, 6, 7 of the U plane; 8, 9, 10 of the V plane; 11, 12, 13 of the
// interleaved chroma plane. Planes that the format lacks, unknown formats and queries give 0, except
// the row counts 1, 3, 6, 9 and 12, which every format answers. 4:2:0 formats count an even number of
// rows and all YUV planes an even width ("YUV444_PLANAR" has w x h bytes a plane and even(w) row bytes).
// A count above INT32_MAX gives INT32_MAX; negative sizes give 0.
int32_t qrv_istab4_Image_getSize(int32_t width, int32_t height, int32_t format, int32_t query);

// An empty descriptor (0 x 0, FORMAT_NONE, no planes) that takes owned planes from `env`. Returns 0.
praxon::KitStatus qrv_istab4_construct_Image(qrv_istab4_Image* image, qrv_istab4_Env* env);

// (Re)describes the image. `data` is, by the format's layout, an array of three plane addresses
// (planar), of two (semiplanar), or the address of the single plane itself; the image then describes
// that memory with packed rows and becomes external. With data NULL the image takes one block of
// getSize(width, height, format, 0) bytes from its Env; a block that it already owns is kept, contents
// and all, when the total size is unchanged. A size of 0 (format FORMAT_NONE among others) leaves it
// without planes, so Image_init(image, 0, 0, NULL, 255) releases everything.
// STATUS_BAD_ARGUMENT for a NULL image, a negative size or a total above INT32_MAX, the image
// unchanged; STATUS_NO_MEMORY when the arena has no block, the image then without planes.
praxon::KitStatus qrv_istab4_Image_init(qrv_istab4_Image* image, int32_t width, int32_t height, void* data,
                                        int32_t format);

// The same with caller pitches: `planes` holds the addresses of the layout, then their pitches
// (planar {Y, U, V, pitch Y, pitch U, pitch V}; semiplanar {Y, chroma, pitch Y, pitch chroma};
// otherwise {plane, pitch}). A NULL first address makes the image allocate the planes, back to back,
// each pitch x rows bytes (pitches must then not be negative). Whatever the image held is released
// first. STATUS_BAD_ARGUMENT for a NULL image or array or a negative size; STATUS_NO_MEMORY.
praxon::KitStatus qrv_istab4_Image_initWithPitch(qrv_istab4_Image* image, int32_t width, int32_t height,
                                                 const qrv_istab4_PlaneSlot* planes, int32_t format);

// Views: `view` becomes an external image over the rectangle (x, y, w, h) of `source`, with the source's
// pitches; it owns nothing, and the source must outlive it. A view released by Image_init frees nothing.
// STATUS_BAD_ARGUMENT for NULL images, a rectangle that is empty or not inside the source, or a source
// without its planes; STATUS_UNSUPPORTED for formats without views. On failure the view is unchanged.
praxon::KitStatus qrv_istab4_Image_initSubImage(qrv_istab4_Image* view, const qrv_istab4_Image* source,
                                                int32_t x, int32_t y, int32_t w, int32_t h);
// "UINT8" view of the luma plane (planar and semiplanar formats).
praxon::KitStatus qrv_istab4_Image_initSubImageY(qrv_istab4_Image* view, const qrv_istab4_Image* source,
                                                 int32_t x, int32_t y, int32_t w, int32_t h);
// "UINT8" views of the U and V planes of the planar formats; the 4:2:x ones are w / 2 (and h / 2) big.
praxon::KitStatus qrv_istab4_Image_initSubImageU(qrv_istab4_Image* view, const qrv_istab4_Image* source,
                                                 int32_t x, int32_t y, int32_t w, int32_t h);
praxon::KitStatus qrv_istab4_Image_initSubImageV(qrv_istab4_Image* view, const qrv_istab4_Image* source,
                                                 int32_t x, int32_t y, int32_t w, int32_t h);
// "UINT88" view of the interleaved chroma of the semiplanar formats: w / 2 pairs a row, h / 2 rows for
// 4:2:0 and h rows for 4:2:2.
praxon::KitStatus qrv_istab4_Image_initSubImageUV(qrv_istab4_Image* view, const qrv_istab4_Image* source,
                                                  int32_t x, int32_t y, int32_t w, int32_t h);

// Copies the rectangle `rect` of the source to (dx, dy) of the destination, row by row at each image's
// pitch; both of one format. Interleaved and subsampled formats copy whole pixel pairs (chroma samples)
// and need even x0 and dx (and, for 4:2:0, even y0 and dy; packed Bayer: x0 and dx multiples of 4, y0
// and dy even). An empty rectangle copies nothing and returns 0.
// STATUS_BAD_ARGUMENT for a rectangle outside either image, another format, a broken parity rule or an
// image without its planes; STATUS_UNSUPPORTED for "HSV", "LAB", "RGB161616", "INT16" and codes
// without a format.
praxon::KitStatus qrv_istab4_Image_partialCopy(qrv_istab4_Image* destination, const qrv_istab4_Image* source,
                                               int32_t dx, int32_t dy, const qrv_istab4_Rect* rect);
// Copies the whole source. An owned destination (or one without planes) of another size is first
// described anew with the source's size and format; two descriptors over the same memory are a legal
// copy. STATUS_BAD_ARGUMENT for destination = source, and for an external destination of another size.
praxon::KitStatus qrv_istab4_Image_copy(qrv_istab4_Image* destination, const qrv_istab4_Image* source);

}  // extern "C"

namespace praxon {

// Row y of a plane, read as elements of T (bytes unless named): the plane's start and y pitches on.
template <class T = uint8_t>
inline T* rowOf(const qrv_istab4_Image& image, int plane, ptrdiff_t y) {
  return reinterpret_cast<T*>(image.planes[plane].data + y * image.planes[plane].pitch);
}

// The work items of a kernel that visits `count` rows (or row pairs) of the image: none when it has no
// columns, so that no row is visited for nothing; a negative count stays, for the scheduler to refuse.
inline int32_t rowItems(const qrv_istab4_Image& image, int32_t count) {
  return image.width > 0 || count < 0 ? count : 0;
}

}  // namespace praxon
