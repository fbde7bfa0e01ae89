#pragma once
// The spatial kit's pixel formats: 63 names whose index is the code, and the byte counts of a frame's
// planes. The kit processes only the three YUV 4:2:0 formats; the others have names and, for a few
// single-plane formats, sizes.

#include <cstdint>

extern "C" {

extern const char* const qrv_nr_ImageFormatStrings[63];

// Code of the name (exact, case-sensitive), or 255 for an unknown name or NULL.
int32_t qrv_nr_Image_getImageFormat(const char* name);
// Name of codes 0 to 62, NULL for any other value.
const char* qrv_nr_Image_getImageFormatStr(int32_t code);

int32_t qrv_nr_Image_isRgb(int32_t code);            // 1 "RGB888"
int32_t qrv_nr_Image_isYuv420(int32_t code);         // 25 or 26
int32_t qrv_nr_Image_isYvu420(int32_t code);         // 28
int32_t qrv_nr_Image_isYuvPlanar(int32_t code);      // 25
int32_t qrv_nr_Image_isYuvSemiplanar(int32_t code);  // 26
int32_t qrv_nr_Image_isYvuSemiplanar(int32_t code);  // 28
int32_t qrv_nr_Image_isUint8888(int32_t code);       // 0 for every code in this kit

// Byte and row counts of a width x height image, by selector:
//   0 total bytes           1, 3 rows               2 luma bytes           4 luma width
//   5, 8 U, V plane bytes   6, 9, 12 chroma rows    7, 10 U, V plane width
//   11 interleaved chroma bytes                     13 interleaved chroma width
// 0 for a selector above 13, a negative size, or a count that does not fit in 32 bits.
uint32_t qrv_nr_Image_getSize(int32_t width, int32_t height, int32_t format, int32_t selector);

}  // extern "C"

namespace praxon::nr {

inline constexpr int32_t kFormatRgb888 = 1;
inline constexpr int32_t kFormatYuv422Yuyv = 15;    // the first of the eight interleaved 4:2:2 layouts
inline constexpr int32_t kFormatYuv422Uvyy = 22;    // the last of them
inline constexpr int32_t kFormatYuv422Planar = 23;  // the first of the six formats with a luma plane
inline constexpr int32_t kFormatYuv420Planar = 25;
inline constexpr int32_t kFormatYuv420Semiplanar = 26;
inline constexpr int32_t kFormatYvu420Semiplanar = 28;
inline constexpr int32_t kFormatUint8 = 56;
inline constexpr int32_t kFormatInt32 = 57;
inline constexpr int32_t kFormatUint16 = 60;
inline constexpr int32_t kFormatRgb161616 = 61;
inline constexpr int32_t kFormatFloat = 62;
inline constexpr int32_t kFormatNone = 255;

enum SizeSelector : int32_t {
  kTotalBytes = 0,
  kLumaBytes = 2,
  kUBytes = 5,
  kVBytes = 8,
  kChromaBytes = 11,
};

constexpr bool isFourByte(int32_t code) { return code >= 3 && code <= 14; }
constexpr bool isSemiplanar420(int32_t code) {
  return code == kFormatYuv420Semiplanar || code == kFormatYvu420Semiplanar;
}
constexpr bool isProcessed(int32_t code) { return code == kFormatYuv420Planar || isSemiplanar420(code); }
constexpr bool isInterleaved422(int32_t code) {
  return code >= kFormatYuv422Yuyv && code <= kFormatYuv422Uvyy;
}
// "YUV422_PLANAR" to "YVU420_SEMIPLANAR": the planar and semiplanar 4:2:2 and 4:2:0 formats.
constexpr bool hasLumaPlane(int32_t code) {
  return code >= kFormatYuv422Planar && code <= kFormatYvu420Semiplanar;
}
// 8-bit samples read from plane 0: an 8-bit image, or the luma of a semiplanar 4:2:0 frame.
constexpr bool hasByteLuma(int32_t code) { return code == kFormatUint8 || isSemiplanar420(code); }

}  // namespace praxon::nr
