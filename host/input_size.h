#pragma once
// A command's input picture, opened with the size that the command's --size states.

#include <optional>
#include <string>
#include <utility>

#include "cli.h"
#include "frame_io.h"

namespace praxon::host {

// --size WxH when given: the size of raw .nv21 inputs.
std::optional<std::pair<int, int>> statedSize(const Args& args);

// `path` opened as a frame (FrameReader), which must be of `stated` when a size was stated: a PNG or
// JPEG picture of another size is refused rather than taken at its own size in silence.
FrameReader openInput(const std::string& path, const std::optional<std::pair<int, int>>& stated);

}  // namespace praxon::host
