#include "tools/support/run_key.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace praxon::tools {

void RunKey::add(const std::string& name, const std::string& value) { entries_.emplace_back(name, value); }

void RunKey::add(const std::string& name, double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  add(name, std::string(text, end));
}

void RunKey::add(const std::string& name, float value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  add(name, std::string(text, end));
}

std::string RunKey::text() const {
  std::string out;
  for (const auto& [name, value] : entries_) out += name + "\t" + value + "\n";
  return out;
}

void RunKey::check(const std::string& stored, const std::string& file, const std::string& remedy) const {
  std::vector<std::pair<std::string, std::string>> old;
  std::istringstream in(stored);
  for (std::string line; std::getline(in, line);) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) old.emplace_back(line.substr(0, tab), line.substr(tab + 1));
  }
  const std::string afresh = remedy.empty() ? std::string() : " (" + remedy + ")";
  for (const auto& [name, value] : entries_) {
    const std::string* was = nullptr;
    for (const auto& [n, v] : old)
      if (n == name) was = &v;
    if (!was) throw std::runtime_error(file + " does not record " + name + afresh);
    if (*was != value)
      throw std::runtime_error(file + " was made with " + name + " " + *was + ", not " + value + afresh);
  }
}

uint64_t fingerprint(const void* bytes, size_t size, uint64_t hash) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 0x100000001B3ull;
  return hash;
}

std::string hexText(uint64_t v) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

std::string filesFingerprint(const std::vector<std::string>& paths) {
  uint64_t hash = 0xCBF29CE484222325ull;
  std::vector<char> buffer(size_t{1} << 20);
  for (const std::string& path : paths) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    while (in) {
      in.read(buffer.data(), std::streamsize(buffer.size()));
      hash = fingerprint(buffer.data(), size_t(in.gcount()), hash);
    }
  }
  return hexText(hash);
}

}  // namespace praxon::tools
