#pragma once
// The small result codes of the age/gender engine. The engine's own calls return 0, 2 and 4; the steps
// inside it report the others, and the per-face estimation turns them into "unknown" for that face.

#include <cstdint>

namespace praxon::agegender {

inline constexpr int32_t kOk = 0;
inline constexpr int32_t kBadArgument = 2;
inline constexpr int32_t kUnsupportedFormat = 3;
inline constexpr int32_t kNoMemory = 4;
inline constexpr int32_t kNoEyes = 5;
inline constexpr int32_t kNoWorkImage = 6;

}  // namespace praxon::agegender
