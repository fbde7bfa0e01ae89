/*
 * Passes the size that --size states to FrameReader, then compares it with the size the reader
 * reports, so a mismatch ends in a UsageError before read() decodes any pixels.
 */
#include "input_size.h"

namespace praxon::host {

std::optional<std::pair<int, int>> statedSize(const Args& args) {
  if (!args.has("size")) return std::nullopt;
  return args.size("size");
}

FrameReader openInput(const std::string& path, const std::optional<std::pair<int, int>>& stated) {
  FrameReader input(path, stated);
  const auto size = input.size();
  if (stated && size != *stated)
    throw UsageError(path + " gives frames of " + sizeText(size.first, size.second) + ", not of --size " +
                     sizeText(stated->first, stated->second));
  return input;
}

}  // namespace praxon::host
