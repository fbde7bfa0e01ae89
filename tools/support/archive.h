#pragma once
// Reading the regular files of a gzip-compressed tar archive into memory.

#include <cstdint>
#include <string>
#include <vector>

namespace praxon::tools {

struct ArchiveEntry {
  std::string name;
  std::vector<uint8_t> bytes;
};

std::vector<uint8_t> readFile(const std::string& path);
// Every regular file of the archive, in archive order. Throws std::runtime_error on damage.
std::vector<ArchiveEntry> readTarGz(const std::string& path);

}  // namespace praxon::tools
