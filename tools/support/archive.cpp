/*
 * Moves whole files between disk and memory, and unpacks a gzip-compressed tar without writing to
 * disk. readTarGz loads the archive with readFile, gzipPayloadStart finds where the deflate data
 * begins, stb_image's zlib decoder inflates it in one piece, and a loop walks the tar's 512-byte
 * blocks. The compressed file, the inflated tar and the entries copied out of it are in memory
 * together.
 */
#include "tools/support/archive.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include <stb_image.h>

namespace praxon::tools {

std::vector<uint8_t> readFile(const std::string& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!f) throw std::runtime_error("cannot open " + path);
  std::vector<uint8_t> bytes;
  uint8_t chunk[1 << 16];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  return bytes;
}

void writeFile(const std::string& path, const void* bytes, size_t size) {
  const std::string tmp = path + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + tmp);
  const bool ok = std::fwrite(bytes, 1, size, f) == size;
  // Buffered bytes may reach the disk only in fclose, so its result counts as much as fwrite's. It
  // stands first in the condition: the file is closed before either failure throws, and the throw
  // keeps the rename from replacing `path`.
  if (std::fclose(f) != 0 || !ok) throw std::runtime_error("cannot write " + tmp);
  std::filesystem::rename(tmp, path);
}

namespace {

// The deflate stream of a gzip member starts after a header of variable length (RFC 1952).
size_t gzipPayloadStart(const std::vector<uint8_t>& gz, const std::string& path) {
  // The fixed header takes 10 bytes and the trailer 8, hence at least 18. This also keeps the two
  // length bytes of the extra field, read below, inside the data.
  if (gz.size() < 18 || gz[0] != 0x1f || gz[1] != 0x8b || gz[2] != 8)
    throw std::runtime_error(path + ": not gzip");
  const uint8_t flags = gz[3];
  size_t at = 10;
  // Length bytes 5 and 1 mean 5 + 256 = 261 extra bytes, so `at` becomes 10 + 2 + 261 = 273.
  if (flags & 4) at += 2 + (gz[at] | (gz[at + 1] << 8));
  for (int bit : {8, 16}) {
    if (flags & bit) {
      while (at < gz.size() && gz[at] != 0) ++at;
      ++at;
    }
  }
  if (flags & 2) at += 2;
  if (at >= gz.size()) throw std::runtime_error(path + ": truncated gzip header");
  return at;
}

uint64_t octal(const uint8_t* field, size_t length) {
  uint64_t v = 0;
  for (size_t i = 0; i < length && field[i] >= '0' && field[i] <= '7'; ++i) v = v * 8 + (field[i] - '0');
  return v;
}

}  // namespace

std::vector<ArchiveEntry> readTarGz(const std::string& path) {
  const std::vector<uint8_t> gz = readFile(path);
  const size_t start = gzipPayloadStart(gz, path);
  // The uncompressed size modulo 2^32 closes the member.
  const uint32_t expected = gz[gz.size() - 4] | (gz[gz.size() - 3] << 8) | (gz[gz.size() - 2] << 16) |
                            (uint32_t(gz[gz.size() - 1]) << 24);
  int length = 0;
  char* raw = stbi_zlib_decode_noheader_malloc(reinterpret_cast<const char*>(gz.data() + start),
                                               int(gz.size() - start), &length);
  if (raw == nullptr) throw std::runtime_error(path + ": cannot inflate");
  std::unique_ptr<char, void (*)(void*)> owner(raw, std::free);
  if (uint32_t(length) != expected) throw std::runtime_error(path + ": size does not match the gzip trailer");

  std::vector<ArchiveEntry> entries;
  const auto* tar = reinterpret_cast<const uint8_t*>(raw);
  size_t at = 0;
  while (at + 512 <= size_t(length)) {
    const uint8_t* header = tar + at;
    if (header[0] == 0) break;
    const uint64_t size = octal(header + 124, 12);
    const char type = char(header[156]);
    // A name that fills its 100 bytes has no terminating zero, so strnlen bounds the read.
    std::string name(reinterpret_cast<const char*>(header),
                     strnlen(reinterpret_cast<const char*>(header), 100));
    if (std::memcmp(header + 257, "ustar", 5) == 0 && header[345] != 0)
      name = std::string(reinterpret_cast<const char*>(header + 345),
                         strnlen(reinterpret_cast<const char*>(header + 345), 155)) +
             "/" + name;
    at += 512;
    if (at + size > size_t(length)) throw std::runtime_error(path + ": truncated entry " + name);
    if (type == '0' || type == 0) entries.push_back({name, std::vector<uint8_t>(tar + at, tar + at + size)});
    // Data is padded to whole blocks: 1000 bytes take (1000 + 511) / 512 * 512 = 1024. Entries of
    // other types are stepped over in the same way.
    at += (size + 511) / 512 * 512;
  }
  return entries;
}

}  // namespace praxon::tools
