#pragma once
// The labelled face collection: 96 x 96 colour faces with an age range, a gender and a group, read
// from the folder that holds `faces/` (four tar.gz archives, labels.csv, frontal.txt).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace praxon::tools {

inline constexpr int kFaceSide = 96;

// The age ranges of the labels, youngest first; bounds in whole years.
struct AgeRange {
  const char* label;
  int lowest;
  int highest;
};
inline constexpr std::array<AgeRange, 9> kAgeRanges{{{"0-2", 0, 2},
                                                     {"3-9", 3, 9},
                                                     {"10-19", 10, 19},
                                                     {"20-29", 20, 29},
                                                     {"30-39", 30, 39},
                                                     {"40-49", 40, 49},
                                                     {"50-59", 50, 59},
                                                     {"60-69", 60, 69},
                                                     {"more than 70", 70, 90}}};

inline constexpr std::array<const char*, 7> kGroups{
    "Black", "East Asian", "Indian", "Latino_Hispanic", "Middle Eastern", "Southeast Asian", "White"};

struct Face {
  int id = 0;            // the number in the file name
  int ageRange = 0;      // index into kAgeRanges
  int gender = 0;        // 0 male, 1 female
  int group = 0;         // index into kGroups
  bool frontal = false;  // listed in frontal.txt
  bool validation = false;
  std::vector<uint8_t> rgb;  // 96 x 96 x 3, R, G, B
};

// Faces whose number is a multiple of ten are the validation split: the trainers measure on them and
// train on them only when asked to train on every face.
inline bool isValidationFace(int id) { return id % 10 == 0; }

enum class Split { kTraining, kValidation, kAll };

// Loads the faces of the split (decoding only those), in ascending number. Throws one line on a
// missing file, a malformed or repeated label, a labelled face stored twice or in no archive, and a
// split without faces.
std::vector<Face> loadFaces(const std::string& dataFolder, Split split, int threads);

// A fingerprint of the collection's files (archives, labels, frontal list), for the keys of checkpoints.
std::string facesFingerprint(const std::string& dataFolder);

}  // namespace praxon::tools
