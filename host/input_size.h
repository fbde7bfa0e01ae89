#pragma once
// The size of a command's input picture, from its file and the command's --size.

#include <optional>
#include <string>
#include <utility>

#include "cli.h"

namespace praxon::host {

// --size WxH when given: the size of raw .nv21 inputs.
std::optional<std::pair<int, int>> statedSize(const Args& args);

// The frame size of `path` (frameSize), which must be `stated` when a size was stated: a PNG or JPEG
// picture of another size is refused rather than taken at its own size in silence.
std::pair<int, int> inputSize(const std::string& path, const std::optional<std::pair<int, int>>& stated);

}  // namespace praxon::host
