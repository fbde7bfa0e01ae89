#include "tools/support/dataset.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>

#include <stb_image.h>

#include "tools/support/archive.h"
#include "tools/support/run_key.h"

namespace praxon::tools {

namespace {

const char* label(const AgeRange& r) { return r.label; }
const char* label(const char* s) { return s; }

int indexOf(const std::string& value, const auto& table) {
  for (size_t i = 0; i < table.size(); ++i) {
    if (value == label(table[i])) return int(i);
  }
  throw std::runtime_error("unknown label " + value);
}

// "train/123.jpg" or "./train/123.jpg" -> 123; -1 for anything else.
int faceNumber(std::string name) {
  if (name.rfind("./", 0) == 0) name = name.substr(2);
  const size_t slash = name.rfind('/');
  const size_t dot = name.rfind(".jpg");
  if (dot == std::string::npos) return -1;
  const std::string digits = name.substr(slash == std::string::npos ? 0 : slash + 1, dot - slash - 1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stoi(digits);
}

std::string trim(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

std::vector<Face> loadFaces(const std::string& dataFolder, Split split, int threads) {
  const std::string faces = dataFolder + "/faces/";
  std::map<int, Face> byId;
  {
    std::ifstream in(faces + "labels.csv");
    if (!in) throw std::runtime_error("cannot open " + faces + "labels.csv");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
      line = trim(line);
      if (line.empty()) continue;
      std::vector<std::string> cells;
      size_t from = 0, comma;
      while ((comma = line.find(',', from)) != std::string::npos) {
        cells.push_back(line.substr(from, comma - from));
        from = comma + 1;
      }
      cells.push_back(line.substr(from));
      if (cells.size() != 4) throw std::runtime_error("bad label line: " + line);
      Face f;
      f.id = faceNumber(cells[0]);
      if (f.id < 0) throw std::runtime_error("bad file name: " + cells[0]);
      f.ageRange = indexOf(cells[1], kAgeRanges);
      if (cells[2] != "Male" && cells[2] != "Female") throw std::runtime_error("bad gender: " + cells[2]);
      f.gender = cells[2] == "Female" ? 1 : 0;
      f.group = indexOf(cells[3], kGroups);
      f.validation = isValidationFace(f.id);
      byId[f.id] = std::move(f);
    }
  }
  {
    std::ifstream in(faces + "frontal.txt");
    std::string line;
    while (std::getline(in, line)) {
      const int id = faceNumber(trim(line));
      if (auto it = byId.find(id); it != byId.end()) it->second.frontal = true;
    }
  }
  auto wanted = [split](const Face& f) {
    return split == Split::kAll || (split == Split::kValidation) == f.validation;
  };
  std::vector<ArchiveEntry> entries;
  for (int part = 0; part < 4; ++part) {
    auto some = readTarGz(faces + "train-" + std::to_string(part) + ".tar.gz");
    for (auto& e : some) {
      const int id = faceNumber(e.name);
      auto it = byId.find(id);
      if (it != byId.end() && wanted(it->second)) entries.push_back(std::move(e));
    }
  }
  std::vector<Face> out;
  out.reserve(entries.size());
  for (const auto& e : entries) out.push_back(byId.at(faceNumber(e.name)));
  std::vector<std::string> errors(entries.size());
#pragma omp parallel for num_threads(threads) schedule(dynamic, 64)
  for (size_t i = 0; i < entries.size(); ++i) {
    int w = 0, h = 0, n = 0;
    stbi_uc* px = stbi_load_from_memory(entries[i].bytes.data(), int(entries[i].bytes.size()), &w, &h, &n, 3);
    if (px == nullptr || w != kFaceSide || h != kFaceSide) {
      errors[i] = entries[i].name + ": not a 96 x 96 picture";
    } else {
      out[i].rgb.assign(px, px + kFaceSide * kFaceSide * 3);
    }
    stbi_image_free(px);
  }
  for (const auto& e : errors) {
    if (!e.empty()) throw std::runtime_error(e);
  }
  std::sort(out.begin(), out.end(), [](const Face& a, const Face& b) { return a.id < b.id; });
  size_t expected = 0;
  for (const auto& [id, f] : byId) expected += wanted(f);
  if (out.size() != expected) throw std::runtime_error("archives lack some labelled faces");
  return out;
}

std::string facesFingerprint(const std::string& dataFolder) {
  const std::string faces = dataFolder + "/faces/";
  std::vector<std::string> paths{faces + "labels.csv", faces + "frontal.txt"};
  for (int part = 0; part < 4; ++part) paths.push_back(faces + "train-" + std::to_string(part) + ".tar.gz");
  return filesFingerprint(paths);
}

}  // namespace praxon::tools
