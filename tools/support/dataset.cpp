/*
 * Loads the labelled faces and checks the collection against itself. loadFaces first builds a map
 * of faces from the labels, marks the frontal ones, then matches the archive entries to it by the
 * number in the file name. Only after each labelled face has proved to be stored exactly once are
 * the wanted pictures decoded, in parallel, and sorted. facesFingerprint covers the same files
 * without parsing them.
 */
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
// Both overloads have to stand before indexOf, since argument-dependent lookup finds nothing for a
// const char* when the template is instantiated.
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
  // Without a slash, `slash` is npos, the largest size_t, and dot - slash - 1 wraps round to
  // `dot`, so "123.jpg" still gives "123". The limit of 9 digits keeps std::stoi within an int.
  const std::string digits = name.substr(slash == std::string::npos ? 0 : slash + 1, dot - slash - 1);
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  return std::stoi(digits);
}

// Strips the carriage return of a CRLF file, which would otherwise stick to the last cell and make
// its label unknown.
std::string trim(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

std::vector<Face> loadFaces(const std::string& dataFolder, Split split, int threads) {
  const std::string faces = dataFolder + "/faces/";
  const std::string labels = faces + "labels.csv";
  std::map<int, Face> byId;
  std::map<int, int> labelLine;  // the line of labels.csv that labels each face
  {
    std::ifstream in(labels);
    if (!in) throw std::runtime_error("cannot open " + labels);
    std::string line;
    std::getline(in, line);
    for (int number = 2; std::getline(in, line); ++number) {
      line = trim(line);
      if (line.empty()) continue;
      const std::string at = labels + " line " + std::to_string(number) + ": ";
      std::vector<std::string> cells;
      size_t from = 0, comma;
      while ((comma = line.find(',', from)) != std::string::npos) {
        cells.push_back(line.substr(from, comma - from));
        from = comma + 1;
      }
      // The text after the last comma is a cell too; three commas make the four cells. Quotes have
      // no special meaning.
      cells.push_back(line.substr(from));
      if (cells.size() != 4) throw std::runtime_error(at + "not file,age,gender,race: " + line);
      Face f;
      f.id = faceNumber(cells[0]);
      if (f.id < 0) throw std::runtime_error(at + "bad file name: " + cells[0]);
      try {
        f.ageRange = indexOf(cells[1], kAgeRanges);
        f.group = indexOf(cells[3], kGroups);
      } catch (const std::runtime_error& e) {
        throw std::runtime_error(at + e.what());
      }
      if (cells[2] != "Male" && cells[2] != "Female")
        throw std::runtime_error(at + "bad gender: " + cells[2]);
      f.gender = cells[2] == "Female" ? 1 : 0;
      f.validation = isValidationFace(f.id);
      // A failed emplace leaves the earlier entry in place, so `it` still gives the line of the
      // first label.
      if (const auto [it, fresh] = labelLine.emplace(f.id, number); !fresh)
        throw std::runtime_error(at + "face " + std::to_string(f.id) +
                                 " is labelled a second time (first on line " + std::to_string(it->second) +
                                 ")");
      byId[f.id] = std::move(f);
    }
  }
  if (byId.empty()) throw std::runtime_error("no labelled faces in " + labels);
  {
    std::ifstream in(faces + "frontal.txt");
    std::string line;
    while (std::getline(in, line)) {
      // Lines that hold no face name give -1, which matches nothing because negative numbers were
      // refused above.
      const int id = faceNumber(trim(line));
      if (auto it = byId.find(id); it != byId.end()) it->second.frontal = true;
    }
  }
  auto wanted = [split](const Face& f) {
    return split == Split::kAll || (split == Split::kValidation) == f.validation;
  };
  // Every labelled face is stored once in the archives: a count alone would let a face stored twice
  // hide one that is missing.
  std::vector<ArchiveEntry> entries;
  // Filled for faces of every split, not just the wanted one, so a damaged collection is reported
  // whichever split is loaded.
  std::map<int, int> storedIn;  // the archive that holds each labelled face
  std::string twice;            // the first face stored a second time
  for (int part = 0; part < 4; ++part) {
    const std::string archive = "train-" + std::to_string(part) + ".tar.gz";
    auto some = readTarGz(faces + archive);
    for (auto& e : some) {
      const int id = faceNumber(e.name);
      auto it = byId.find(id);
      if (it == byId.end()) continue;
      if (const auto [at, fresh] = storedIn.emplace(id, part); !fresh) {
        // The first repeat is noted rather than thrown, so that one message can also name a
        // missing face.
        if (twice.empty())
          twice = faces + archive + " holds face " + std::to_string(id) + " a second time (" + e.name +
                  ", first in train-" + std::to_string(at->second) + ".tar.gz)";
        continue;
      }
      // Moved, not copied, as the entry holds the whole compressed picture; the rest of `some` is
      // freed before the next archive is read.
      if (wanted(it->second)) entries.push_back(std::move(e));
    }
  }
  std::string missing;  // the first labelled face that no archive holds
  // The map runs in ascending number, so the face reported is the lowest one missing.
  for (const auto& [id, f] : byId) {
    if (storedIn.count(id) == 0) {
      missing = "face " + std::to_string(id) + " of " + labels + " (line " +
                std::to_string(labelLine.at(id)) + ") is in none of the archives";
      break;
    }
  }
  if (!twice.empty() || !missing.empty())
    throw std::runtime_error(twice + (twice.empty() || missing.empty() ? "" : "; ") + missing);
  std::vector<Face> out;
  out.reserve(entries.size());
  // out[i] belongs to entries[i] until the decoding is done; sorting any earlier would give faces
  // the wrong pictures.
  for (const auto& e : entries) out.push_back(byId.at(faceNumber(e.name)));
  // An exception must not leave an OpenMP region, so each iteration writes its message to its own
  // slot. The first one in entry order is thrown afterwards, whatever the timing of the threads.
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
  // Possible for a single split only: with kAll, at least one labelled face exists and has been
  // found in an archive.
  if (out.empty())
    throw std::runtime_error(std::string("no ") + (split == Split::kValidation ? "validation" : "training") +
                             " faces in " + labels +
                             (split == Split::kValidation ? " (faces numbered by a multiple of ten)" : ""));
  return out;
}

std::string facesFingerprint(const std::string& dataFolder) {
  const std::string faces = dataFolder + "/faces/";
  // Has to list each file that loadFaces reads; a change to one left out would not alter the
  // fingerprint.
  std::vector<std::string> paths{faces + "labels.csv", faces + "frontal.txt"};
  for (int part = 0; part < 4; ++part) paths.push_back(faces + "train-" + std::to_string(part) + ".tar.gz");
  return filesFingerprint(paths);
}

}  // namespace praxon::tools
