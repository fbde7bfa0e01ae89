#pragma once
// What made a checkpoint: the options and the data that decide what a training run computes, one
// "name<TAB>value" line each. A run resumes only from a checkpoint whose key is its own.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace praxon::tools {

class RunKey {
 public:
  void add(const std::string& name, const std::string& value);
  // Numbers in the fewest digits that read back as the same value.
  void add(const std::string& name, double value);
  void add(const std::string& name, float value);
  std::string text() const;
  // Throws one line that names the first entry whose value differs from the key `stored` (a text()
  // kept in `file`), or that it lacks, with `remedy` in brackets after it unless it is empty.
  void check(const std::string& stored, const std::string& file, const std::string& remedy) const;

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

// 64-bit FNV-1a of the bytes of the files, in order, as 16 hexadecimal digits. Throws on a missing
// file.
std::string filesFingerprint(const std::vector<std::string>& paths);
// The same of bytes in memory.
uint64_t fingerprint(const void* bytes, size_t size, uint64_t hash = 0xCBF29CE484222325ull);
std::string hexText(uint64_t v);

}  // namespace praxon::tools
