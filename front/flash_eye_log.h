#pragma once
// The tag under which every part of the flash-eye corrector logs its failures.

namespace praxon {

inline constexpr char kFlashEyesTag[] = "ZanFlashEyes";

}  // namespace praxon
