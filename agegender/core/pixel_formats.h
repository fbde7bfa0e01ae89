#pragma once
// The frame formats that the engine's image functions read: one row per format code with its layout
// and the functions that take it. The rules that turn pixels into gray (each function has its own
// weights) read the layout; no function keeps a list of codes of its own.

#include <praxon/host_types.h>

#include <cstddef>
#include <cstdint>

namespace praxon::agegender {

// How plane 0 (and the chroma planes) hold a pixel.
enum class Layout : uint8_t {
  kRgb565,     // 16 bits, red in the low five
  kBgr565,     // 16 bits, red in the high five
  kBgr,        // B, G, R bytes
  kRgb,        // R, G, B bytes
  kBgrx,       // B, G, R and a byte that is not read
  kYuyv,       // pairs Y0 U Y1 V
  kLumaEven,   // two bytes per pixel, luma first; chroma not read
  kLumaOdd,    // two bytes per pixel, luma second; chroma not read
  kYuvPlanes,  // planes Y, U, V; chroma of half width and height
  kYvuPlanes,  // planes Y, V, U
  kNv12,       // luma plane and a plane of U, V pairs at half width and height
  kNv21,       // the same with V before U
  kLuma,       // luma (or gray) in plane 0 only
};

// Who reads a format.
enum FormatUser : uint16_t {
  kEngineFormat = 1 << 0,       // the programming interface accepts frames of it
  kRotateGray = 1 << 1,         // the rotating gray converters
  kRotateBgr = 1 << 2,          // the rotating B, G, R converter
  kFineResampler = 1 << 3,      // AGEGENDER_vkCvtSizeColor
  kFineBlendAlways = 1 << 4,    //   which blends every unmirrored sample of it without an edge test
  kFineMirrorUpright = 1 << 5,  //   which mirrors it for codes 1 to 3 only
  kFineNoMirror = 1 << 6,       //   which does not mirror it at all
  kCoarseResampler = 1 << 7,    // AGEGENDER_ecl_vkCvtSizeColor
  kUprightGray = 1 << 8,        // the sampler that turns faces upright
};

struct PixelFormat {
  uint32_t code;
  Layout layout;
  uint16_t users;
};

inline constexpr uint32_t kFormatI420 = 0x601;
inline constexpr uint32_t kFormatYUYV = 0x501;
inline constexpr uint32_t kFormatGray = 0x701;

inline constexpr PixelFormat kPixelFormats[] = {
    {0x101, Layout::kRgb565, kCoarseResampler},
    {0x105, Layout::kBgr565, kCoarseResampler},
    {0x201, Layout::kBgr,
     kEngineFormat | kRotateGray | kRotateBgr | kFineResampler | kCoarseResampler | kUprightGray},
    {0x204, Layout::kRgb, kFineResampler | kCoarseResampler | kUprightGray},
    {0x302, Layout::kBgrx, kCoarseResampler},
    {0x501, Layout::kYuyv,
     kEngineFormat | kRotateGray | kRotateBgr | kFineResampler | kFineMirrorUpright | kCoarseResampler |
         kUprightGray},
    {0x502, Layout::kLumaEven, kRotateGray},
    {0x503, Layout::kLumaOdd, kFineResampler | kFineNoMirror | kCoarseResampler},
    {0x504, Layout::kLumaOdd, kFineResampler | kFineNoMirror | kCoarseResampler},
    {0x601, Layout::kYuvPlanes,
     kEngineFormat | kRotateGray | kRotateBgr | kFineResampler | kFineBlendAlways | kCoarseResampler |
         kUprightGray},
    {0x602, Layout::kLuma, kFineResampler | kFineBlendAlways},
    {0x603, Layout::kLuma, kRotateGray},
    {0x605, Layout::kYvuPlanes,
     kEngineFormat | kRotateGray | kRotateBgr | kFineResampler | kFineBlendAlways | kUprightGray},
    {0x701, Layout::kLuma, kRotateGray | kFineResampler | kCoarseResampler | kUprightGray},
    {0x801, Layout::kNv12,
     kEngineFormat | kRotateGray | kRotateBgr | kFineResampler | kFineBlendAlways | kCoarseResampler |
         kUprightGray},
    {0x802, Layout::kNv21,
     kEngineFormat | kRotateGray | kRotateBgr | kFineResampler | kFineBlendAlways | kCoarseResampler |
         kUprightGray},
    {0x803, Layout::kLuma, kRotateGray | kFineResampler | kFineBlendAlways},
};

// The row of a format code, or null for a code that no function reads.
constexpr const PixelFormat* pixelFormat(uint32_t code) {
  for (const PixelFormat& f : kPixelFormats) {
    if (f.code == code) return &f;
  }
  return nullptr;
}

// The row of a format that `user` reads, or null.
constexpr const PixelFormat* formatFor(uint32_t code, FormatUser user) {
  const PixelFormat* f = pixelFormat(code);
  return (f && (f->users & user)) ? f : nullptr;
}

// Bytes of plane 0 per pixel, and the byte of a pixel that holds its luma (or its first channel).
constexpr int32_t bytesPerPixel(Layout l) {
  switch (l) {
    case Layout::kBgr:
    case Layout::kRgb:
      return 3;
    case Layout::kBgrx:
      return 4;
    case Layout::kRgb565:
    case Layout::kBgr565:
    case Layout::kYuyv:
    case Layout::kLumaEven:
    case Layout::kLumaOdd:
      return 2;
    default:
      return 1;
  }
}
constexpr int32_t lumaByte(Layout l) { return l == Layout::kLumaOdd ? 1 : 0; }

// Row y of plane k, which is always addressed with pitch k.
inline const uint8_t* planeRow(const TQVL_OFFSCREEN* f, int plane, int32_t y) {
  return f->planes[plane] + static_cast<ptrdiff_t>(y) * f->pitches[plane];
}

}  // namespace praxon::agegender
