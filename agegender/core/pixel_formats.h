#pragma once
// The frame format codes that the engine's image functions read (which of them each function takes
// is told with the function), and the addressing of a frame's planes.

#include <praxon/host_types.h>

#include <cstddef>
#include <cstdint>

namespace praxon::agegender {

inline constexpr uint32_t kFormatBGR888 = 0x201;
inline constexpr uint32_t kFormatRGB888 = 0x204;
inline constexpr uint32_t kFormatBGRX8888 = 0x302;
inline constexpr uint32_t kFormatYUYV = 0x501;
inline constexpr uint32_t kFormatYUYVLumaEven = 0x502;
inline constexpr uint32_t kFormatLumaOdd1 = 0x503;
inline constexpr uint32_t kFormatLumaOdd2 = 0x504;
inline constexpr uint32_t kFormatI420 = 0x601;
inline constexpr uint32_t kFormatLuma602 = 0x602;
inline constexpr uint32_t kFormatLuma603 = 0x603;
inline constexpr uint32_t kFormatYV12 = 0x605;
inline constexpr uint32_t kFormatGray = 0x701;
inline constexpr uint32_t kFormatNV12 = 0x801;
inline constexpr uint32_t kFormatNV21 = 0x802;
inline constexpr uint32_t kFormatLuma803 = 0x803;

inline constexpr uint32_t kFormatRGB565 = 0x101;  // 5, 6, 5 bits, red in the low five
inline constexpr uint32_t kFormatBGR565 = 0x105;  // red in the high five

// Row y of plane k, which is always addressed with pitch k.
inline const uint8_t* planeRow(const TQVL_OFFSCREEN* f, int plane, int32_t y) {
  return f->planes[plane] + static_cast<ptrdiff_t>(y) * f->pitches[plane];
}

}  // namespace praxon::agegender
