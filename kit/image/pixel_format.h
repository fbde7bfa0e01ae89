#pragma once
// The 65 pixel formats: one table, a row a format, that answers names (those of
// common/format_names.h), predicates, sizes, plane layouts and channel maps. Every other part of the image
// layer reads this table instead of switching on the format code.
//
// A name reads in memory order: its first channel letter names the lowest address ("BGRA8888" holds
// blue in byte 0, "YUV422_UYVY" holds U, Y, V, Y in bytes 0 to 3 of a pixel pair).

#include <cstdint>

#include "common/format_names.h"

namespace praxon {

// The format codes of the descriptor's format field: a code is the index of its name in
// qrv_istab4_ImageFormatStrings.
enum qrv_istab4_ImageFormat : int32_t {
  FORMAT_RGB565 = 0,
  FORMAT_RGB888,
  FORMAT_BGR888,
  FORMAT_BGRA8888,
  FORMAT_BRGA8888,
  FORMAT_GBRA8888,
  FORMAT_GRBA8888,
  FORMAT_RBGA8888,
  FORMAT_RGBA8888,
  FORMAT_ABGR8888,
  FORMAT_ABRG8888,
  FORMAT_AGBR8888,
  FORMAT_AGRB8888,
  FORMAT_ARBG8888,
  FORMAT_ARGB8888,
  FORMAT_YUV422_YUYV,
  FORMAT_YUV422_YVYU,
  FORMAT_YUV422_YYUV,
  FORMAT_YUV422_YYVU,
  FORMAT_YUV422_VYUY,
  FORMAT_YUV422_UYVY,
  FORMAT_YUV422_VUYY,
  FORMAT_YUV422_UVYY,
  FORMAT_YUV422_PLANAR,
  FORMAT_YUV422_SEMIPLANAR,
  FORMAT_YUV420_PLANAR,
  FORMAT_YUV420_SEMIPLANAR,
  FORMAT_YVU422_SEMIPLANAR,
  FORMAT_YVU420_SEMIPLANAR,
  FORMAT_YUV444_YUV,
  FORMAT_YUV444_YVU,
  FORMAT_YUV444_UYV,
  FORMAT_YUV444_VYU,
  FORMAT_YUV444_UVY,
  FORMAT_YUV444_VUY,
  FORMAT_YUV444_PLANAR,
  FORMAT_BAYER8_RGGB,
  FORMAT_BAYER8_GRBG,
  FORMAT_BAYER8_GBRG,
  FORMAT_BAYER8_BGGR,
  FORMAT_BAYER10_UNPACKED_RGGB,
  FORMAT_BAYER10_UNPACKED_GRBG,
  FORMAT_BAYER10_UNPACKED_GBRG,
  FORMAT_BAYER10_UNPACKED_BGGR,
  FORMAT_BAYER10_M8L2PACKED_RGGB,
  FORMAT_BAYER10_M8L2PACKED_GRBG,
  FORMAT_BAYER10_M8L2PACKED_GBRG,
  FORMAT_BAYER10_M8L2PACKED_BGGR,
  FORMAT_BAYER12_UNPACKED_RGGB,
  FORMAT_BAYER12_UNPACKED_GRBG,
  FORMAT_BAYER12_UNPACKED_GBRG,
  FORMAT_BAYER12_UNPACKED_BGGR,
  FORMAT_BAYER16_RGGB,
  FORMAT_BAYER16_GRBG,
  FORMAT_BAYER16_GBRG,
  FORMAT_BAYER16_BGGR,
  FORMAT_UINT8,
  FORMAT_INT32,
  FORMAT_HSV,
  FORMAT_LAB,
  FORMAT_UINT16,
  FORMAT_RGB161616,
  FORMAT_FLOAT,
  FORMAT_UINT88,
  FORMAT_INT16,
  FORMAT_COUNT,
  FORMAT_NONE = 255,
};

// The groups that the per-format routines are chosen by.
enum class FormatFamily : uint8_t {
  Rgb565,
  ThreeByteRgb,       // RGB888, BGR888
  FourByte,           // the twelve orders of B, G, R and A
  Yuv422Interleaved,  // two pixels in a four-byte group
  YuvPlanar,          // planar and semiplanar YUV and YVU of every subsampling
  Yuv444Interleaved,
  Bayer8,
  Bayer10Unpacked,
  Bayer10Packed,
  Bayer12Unpacked,
  Bayer16,
  Uint8,
  Other,  // scalar and multi-channel formats without per-format routines of their own
};

enum class PlaneLayout : uint8_t { Single, Planar, Semiplanar };

// Bits answering the format predicates.
enum FormatTrait : uint32_t {
  TRAIT_RGB = 1u << 0,
  TRAIT_UINT8888 = 1u << 1,
  TRAIT_YUV = 1u << 2,
  TRAIT_YUV422_INTERLEAVED = 1u << 3,
  TRAIT_YUV422 = 1u << 4,
  TRAIT_YVU422 = 1u << 5,
  TRAIT_YUV420 = 1u << 6,
  TRAIT_YVU420 = 1u << 7,
  TRAIT_YUV444_INTERLEAVED = 1u << 8,
  TRAIT_YUV444 = 1u << 9,
  TRAIT_YUV_PLANAR = 1u << 10,
  TRAIT_YUV_SEMIPLANAR = 1u << 11,
  TRAIT_YVU_SEMIPLANAR = 1u << 12,
  TRAIT_BAYER8 = 1u << 13,
  TRAIT_BAYER10_UNPACKED = 1u << 14,
  TRAIT_BAYER10_PACKED = 1u << 15,
  TRAIT_BAYER12_UNPACKED = 1u << 16,
  TRAIT_BAYER16 = 1u << 17,
  TRAIT_BAYER_UNPACKED = 1u << 18,
};

struct FormatInfo {
  const char* name;
  FormatFamily family;
  PlaneLayout layout;
  uint32_t traits;
  // Total bytes: sizeNum / sizeDen bytes per pixel of a width (height) rounded up to even where
  // evenWidth (evenHeight) is set, the product rounded down. Zero for formats without storage.
  uint8_t sizeNum;
  uint8_t sizeDen;
  bool evenWidth;
  bool evenHeight;
  // Plane 0 stores unitBytes bytes for every unitPixels pixels of a row; a view or a copy starts at a
  // whole unit.
  uint8_t unitPixels;
  uint8_t unitBytes;
  // Chroma planes (planar and semiplanar layouts): a chroma sample covers 2^chromaXShift columns and
  // 2^chromaYShift rows and takes chromaBytes bytes (2 for an interleaved pair).
  uint8_t chromaXShift;
  uint8_t chromaYShift;
  uint8_t chromaBytes;
  // Partial copies start at multiples of these in both images.
  uint8_t alignX;
  uint8_t alignY;
  bool viewable;
  bool copyable;
  // Byte positions of the channels inside a pixel (a pixel pair for interleaved 4:2:2):
  // four-byte B, G, R, A; interleaved 4:2:2 Y0, Y1, U, V; interleaved 4:4:4 Y, U, V; three-byte R, G, B.
  uint8_t channels[4];
  // Bayer: the sample at (x, y) is green exactly when x + y + greenPhase is even; red sits at
  // (redSite & 1, redSite >> 1) of every 2 x 2 cell, blue at the other corner.
  uint8_t greenPhase;
  uint8_t redSite;
  // Bayer: right shift from a sample to 8 bits (the packed format reads its upper byte directly).
  uint8_t sampleShift;
};

namespace format_rows {

constexpr uint8_t indexOf(const char* s, char c, int nth = 0) {
  for (uint8_t i = 0; s[i]; ++i)
    if (s[i] == c && nth-- == 0) return i;
  return 0xFF;
}

constexpr FormatInfo single(qrv_istab4_ImageFormat code, FormatFamily family, uint32_t traits,
                            uint8_t unitPixels, uint8_t unitBytes, bool viewable, bool copyable) {
  FormatInfo f{};
  f.name = kFormatNames[code];
  f.family = family;
  f.layout = PlaneLayout::Single;
  f.traits = traits;
  f.sizeNum = unitBytes;
  f.sizeDen = unitPixels;
  f.unitPixels = unitPixels;
  f.unitBytes = unitBytes;
  f.alignX = 1;
  f.alignY = 1;
  f.viewable = viewable;
  f.copyable = copyable;
  return f;
}

constexpr FormatInfo threeByte(qrv_istab4_ImageFormat code) {
  const char* name = kFormatNames[code];
  FormatInfo f = single(code, FormatFamily::ThreeByteRgb, TRAIT_RGB, 1, 3, true, true);
  f.channels[0] = indexOf(name, 'R');
  f.channels[1] = indexOf(name, 'G');
  f.channels[2] = indexOf(name, 'B');
  return f;
}

constexpr FormatInfo fourByte(qrv_istab4_ImageFormat code) {
  const char* name = kFormatNames[code];
  FormatInfo f = single(code, FormatFamily::FourByte, TRAIT_UINT8888, 1, 4, true, true);
  f.channels[0] = indexOf(name, 'B');
  f.channels[1] = indexOf(name, 'G');
  f.channels[2] = indexOf(name, 'R');
  f.channels[3] = indexOf(name, 'A');
  return f;
}

// "YUV422_" and "YUV444_" are seven characters; the order of the channels follows.
constexpr FormatInfo yuv422Interleaved(qrv_istab4_ImageFormat code) {
  const char* name = kFormatNames[code];
  FormatInfo f = single(code, FormatFamily::Yuv422Interleaved,
                        TRAIT_YUV | TRAIT_YUV422_INTERLEAVED | TRAIT_YUV422, 2, 4, true, true);
  f.evenWidth = true;
  f.alignX = 2;
  f.channels[0] = indexOf(name + 7, 'Y', 0);
  f.channels[1] = indexOf(name + 7, 'Y', 1);
  f.channels[2] = indexOf(name + 7, 'U');
  f.channels[3] = indexOf(name + 7, 'V');
  return f;
}

constexpr FormatInfo yuv444Interleaved(qrv_istab4_ImageFormat code) {
  const char* name = kFormatNames[code];
  FormatInfo f = single(code, FormatFamily::Yuv444Interleaved,
                        TRAIT_YUV | TRAIT_YUV444_INTERLEAVED | TRAIT_YUV444, 1, 3, true, true);
  f.channels[0] = indexOf(name + 7, 'Y');
  f.channels[1] = indexOf(name + 7, 'U');
  f.channels[2] = indexOf(name + 7, 'V');
  return f;
}

constexpr FormatInfo yuvPlanes(qrv_istab4_ImageFormat code, PlaneLayout layout, uint32_t traits,
                               uint8_t xShift, uint8_t yShift) {
  FormatInfo f = single(code, FormatFamily::YuvPlanar, TRAIT_YUV | traits, 1, 1, true, true);
  f.layout = layout;
  f.chromaXShift = xShift;
  f.chromaYShift = yShift;
  f.chromaBytes = layout == PlaneLayout::Semiplanar ? 2 : 1;
  f.evenWidth = xShift != 0;
  f.evenHeight = yShift != 0;
  // Y plus two chroma planes of 1 / 2^(xShift + yShift) of its size each.
  f.sizeNum = yShift ? 3 : xShift ? 2 : 3;
  f.sizeDen = yShift ? 2 : 1;
  f.alignX = xShift ? 2 : 1;
  f.alignY = yShift ? 2 : 1;
  return f;
}

// The last four letters of a Bayer name give the phase of its top-left 2 x 2 cell.
constexpr const char* phaseOf(const char* name) {
  const char* s = name;
  while (*s) ++s;
  return s - 4;
}

// What the four phases of one sample depth share.
struct BayerDepth {
  FormatFamily family;
  uint32_t traits;
  uint8_t unitPixels;
  uint8_t unitBytes;
  uint8_t shift;  // from a sample to 8 bits
};

constexpr BayerDepth kBayer8{FormatFamily::Bayer8, TRAIT_BAYER8, 1, 1, 0};
constexpr BayerDepth kBayer10Unpacked{FormatFamily::Bayer10Unpacked,
                                      TRAIT_BAYER10_UNPACKED | TRAIT_BAYER_UNPACKED, 1, 2, 2};
constexpr BayerDepth kBayer10Packed{FormatFamily::Bayer10Packed, TRAIT_BAYER10_PACKED, 4, 5, 0};
constexpr BayerDepth kBayer12Unpacked{FormatFamily::Bayer12Unpacked,
                                      TRAIT_BAYER12_UNPACKED | TRAIT_BAYER_UNPACKED, 1, 2, 4};
constexpr BayerDepth kBayer16{FormatFamily::Bayer16, TRAIT_BAYER16 | TRAIT_BAYER_UNPACKED, 1, 2, 8};

constexpr FormatInfo bayer(qrv_istab4_ImageFormat code, const BayerDepth& d) {
  const char* name = kFormatNames[code];
  const bool whole = d.unitPixels == 1;
  FormatInfo f = single(code, d.family, d.traits, d.unitPixels, d.unitBytes, whole, whole);
  f.greenPhase = phaseOf(name)[0] == 'G' ? 0 : 1;
  f.redSite = indexOf(phaseOf(name), 'R');
  f.sampleShift = d.shift;
  if (d.unitPixels == 4) {  // five bytes for four samples: copies move whole groups and keep the phase
    f.viewable = false;
    f.copyable = true;
    f.alignX = 4;
    f.alignY = 2;
  }
  return f;
}

using L = PlaneLayout;

}  // namespace format_rows

inline constexpr FormatInfo kFormats[FORMAT_COUNT] = {
    format_rows::single(FORMAT_RGB565, FormatFamily::Rgb565, TRAIT_RGB, 1, 2, true, true),
    format_rows::threeByte(FORMAT_RGB888),
    format_rows::threeByte(FORMAT_BGR888),
    format_rows::fourByte(FORMAT_BGRA8888),
    format_rows::fourByte(FORMAT_BRGA8888),
    format_rows::fourByte(FORMAT_GBRA8888),
    format_rows::fourByte(FORMAT_GRBA8888),
    format_rows::fourByte(FORMAT_RBGA8888),
    format_rows::fourByte(FORMAT_RGBA8888),
    format_rows::fourByte(FORMAT_ABGR8888),
    format_rows::fourByte(FORMAT_ABRG8888),
    format_rows::fourByte(FORMAT_AGBR8888),
    format_rows::fourByte(FORMAT_AGRB8888),
    format_rows::fourByte(FORMAT_ARBG8888),
    format_rows::fourByte(FORMAT_ARGB8888),
    format_rows::yuv422Interleaved(FORMAT_YUV422_YUYV),
    format_rows::yuv422Interleaved(FORMAT_YUV422_YVYU),
    format_rows::yuv422Interleaved(FORMAT_YUV422_YYUV),
    format_rows::yuv422Interleaved(FORMAT_YUV422_YYVU),
    format_rows::yuv422Interleaved(FORMAT_YUV422_VYUY),
    format_rows::yuv422Interleaved(FORMAT_YUV422_UYVY),
    format_rows::yuv422Interleaved(FORMAT_YUV422_VUYY),
    format_rows::yuv422Interleaved(FORMAT_YUV422_UVYY),
    format_rows::yuvPlanes(FORMAT_YUV422_PLANAR, format_rows::L::Planar, TRAIT_YUV422 | TRAIT_YUV_PLANAR, 1,
                           0),
    format_rows::yuvPlanes(FORMAT_YUV422_SEMIPLANAR, format_rows::L::Semiplanar,
                           TRAIT_YUV422 | TRAIT_YUV_SEMIPLANAR, 1, 0),
    format_rows::yuvPlanes(FORMAT_YUV420_PLANAR, format_rows::L::Planar, TRAIT_YUV420 | TRAIT_YUV_PLANAR, 1,
                           1),
    format_rows::yuvPlanes(FORMAT_YUV420_SEMIPLANAR, format_rows::L::Semiplanar,
                           TRAIT_YUV420 | TRAIT_YUV_SEMIPLANAR, 1, 1),
    format_rows::yuvPlanes(FORMAT_YVU422_SEMIPLANAR, format_rows::L::Semiplanar,
                           TRAIT_YVU422 | TRAIT_YVU_SEMIPLANAR, 1, 0),
    format_rows::yuvPlanes(FORMAT_YVU420_SEMIPLANAR, format_rows::L::Semiplanar,
                           TRAIT_YVU420 | TRAIT_YVU_SEMIPLANAR, 1, 1),
    format_rows::yuv444Interleaved(FORMAT_YUV444_YUV),
    format_rows::yuv444Interleaved(FORMAT_YUV444_YVU),
    format_rows::yuv444Interleaved(FORMAT_YUV444_UYV),
    format_rows::yuv444Interleaved(FORMAT_YUV444_VYU),
    format_rows::yuv444Interleaved(FORMAT_YUV444_UVY),
    format_rows::yuv444Interleaved(FORMAT_YUV444_VUY),
    format_rows::yuvPlanes(FORMAT_YUV444_PLANAR, format_rows::L::Planar, TRAIT_YUV444 | TRAIT_YUV_PLANAR, 0,
                           0),
    format_rows::bayer(FORMAT_BAYER8_RGGB, format_rows::kBayer8),
    format_rows::bayer(FORMAT_BAYER8_GRBG, format_rows::kBayer8),
    format_rows::bayer(FORMAT_BAYER8_GBRG, format_rows::kBayer8),
    format_rows::bayer(FORMAT_BAYER8_BGGR, format_rows::kBayer8),
    format_rows::bayer(FORMAT_BAYER10_UNPACKED_RGGB, format_rows::kBayer10Unpacked),
    format_rows::bayer(FORMAT_BAYER10_UNPACKED_GRBG, format_rows::kBayer10Unpacked),
    format_rows::bayer(FORMAT_BAYER10_UNPACKED_GBRG, format_rows::kBayer10Unpacked),
    format_rows::bayer(FORMAT_BAYER10_UNPACKED_BGGR, format_rows::kBayer10Unpacked),
    format_rows::bayer(FORMAT_BAYER10_M8L2PACKED_RGGB, format_rows::kBayer10Packed),
    format_rows::bayer(FORMAT_BAYER10_M8L2PACKED_GRBG, format_rows::kBayer10Packed),
    format_rows::bayer(FORMAT_BAYER10_M8L2PACKED_GBRG, format_rows::kBayer10Packed),
    format_rows::bayer(FORMAT_BAYER10_M8L2PACKED_BGGR, format_rows::kBayer10Packed),
    format_rows::bayer(FORMAT_BAYER12_UNPACKED_RGGB, format_rows::kBayer12Unpacked),
    format_rows::bayer(FORMAT_BAYER12_UNPACKED_GRBG, format_rows::kBayer12Unpacked),
    format_rows::bayer(FORMAT_BAYER12_UNPACKED_GBRG, format_rows::kBayer12Unpacked),
    format_rows::bayer(FORMAT_BAYER12_UNPACKED_BGGR, format_rows::kBayer12Unpacked),
    format_rows::bayer(FORMAT_BAYER16_RGGB, format_rows::kBayer16),
    format_rows::bayer(FORMAT_BAYER16_GRBG, format_rows::kBayer16),
    format_rows::bayer(FORMAT_BAYER16_GBRG, format_rows::kBayer16),
    format_rows::bayer(FORMAT_BAYER16_BGGR, format_rows::kBayer16),
    format_rows::single(FORMAT_UINT8, FormatFamily::Uint8, 0, 1, 1, true, true),
    format_rows::single(FORMAT_INT32, FormatFamily::Other, 0, 1, 4, true, true),
    format_rows::single(FORMAT_HSV, FormatFamily::Other, 0, 1, 3, false, false),
    format_rows::single(FORMAT_LAB, FormatFamily::Other, 0, 1, 12, false, false),
    format_rows::single(FORMAT_UINT16, FormatFamily::Other, 0, 1, 2, true, true),
    format_rows::single(FORMAT_RGB161616, FormatFamily::Other, 0, 1, 6, true, false),
    format_rows::single(FORMAT_FLOAT, FormatFamily::Other, 0, 1, 4, true, true),
    format_rows::single(FORMAT_UINT88, FormatFamily::Other, 0, 1, 2, true, true),
    format_rows::single(FORMAT_INT16, FormatFamily::Other, 0, 1, 2, true, false),
};

// The rows stand in code order.
constexpr bool inCodeOrder() {
  for (int32_t code = 0; code < FORMAT_COUNT; ++code)
    if (kFormats[code].name != kFormatNames[code]) return false;
  return FORMAT_COUNT == kFormatNameCount;
}
static_assert(inCodeOrder());

// The row of a format code, or nullptr for 255 and every code outside the table.
constexpr const FormatInfo* formatInfo(int32_t code) {
  return static_cast<uint32_t>(code) < FORMAT_COUNT ? &kFormats[code] : nullptr;
}

constexpr bool hasTrait(int32_t code, uint32_t trait) {
  const FormatInfo* f = formatInfo(code);
  return f && (f->traits & trait) != 0;
}

// The two 4:2:0 layouts of one luma plane and one interleaved chroma plane, the formats that the
// multi-frame engine processes.
constexpr bool isSemiplanar420(int32_t code) {
  return code == FORMAT_YUV420_SEMIPLANAR || code == FORMAT_YVU420_SEMIPLANAR;
}

constexpr bool isFamily(int32_t code, FormatFamily family) {
  const FormatInfo* f = formatInfo(code);
  return f && f->family == family;
}

constexpr int planeCount(const FormatInfo& f) {
  return f.layout == PlaneLayout::Planar ? 3 : f.layout == PlaneLayout::Semiplanar ? 2 : 1;
}

}  // namespace praxon
