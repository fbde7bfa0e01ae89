#pragma once
// Whole files, and the regular files of a gzip-compressed tar archive, read into memory.

#include <cstdint>
#include <string>
#include <vector>

namespace praxon::tools {

struct ArchiveEntry {
  std::string name;
  std::vector<uint8_t> bytes;
};

std::vector<uint8_t> readFile(const std::string& path);
// Writes the bytes to PATH.tmp and renames it to `path`, so that `path` holds either its old bytes or
// all of the new ones. Throws std::runtime_error when it cannot.
void writeFile(const std::string& path, const void* bytes, size_t size);
// Every regular file of the archive, in archive order. Throws std::runtime_error on damage.
std::vector<ArchiveEntry> readTarGz(const std::string& path);

}  // namespace praxon::tools
