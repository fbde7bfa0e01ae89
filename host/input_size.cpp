#include "input_size.h"

#include "frame_io.h"

namespace praxon::host {

std::optional<std::pair<int, int>> statedSize(const Args& args) {
  if (!args.has("size")) return std::nullopt;
  return args.size("size");
}

std::pair<int, int> inputSize(const std::string& path, const std::optional<std::pair<int, int>>& stated) {
  const auto size = frameSize(path, stated);
  if (stated && size != *stated)
    throw UsageError(path + " gives frames of " + sizeText(size.first, size.second) + ", not of --size " +
                     sizeText(stated->first, stated->second));
  return size;
}

}  // namespace praxon::host
