#pragma once
// Digests of the engines' outputs for fixed inputs, printed one line per case, so that two builds can
// be compared: the same lines mean the same bytes. Inputs are made with integer arithmetic alone, so
// that every build feeds the engines the same bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace praxon::digest {

// FNV-1a over the bytes.
inline uint64_t fnv(const uint8_t* bytes, size_t n, uint64_t h = 1469598103934665603ull) {
  for (size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  return h;
}
inline uint64_t fnv(const std::vector<uint8_t>& bytes) { return fnv(bytes.data(), bytes.size()); }

// A fixed pseudo-random sequence (a linear congruential one, the same on every build).
struct Sequence {
  uint32_t s;
  uint32_t next() { return s = s * 1103515245u + 12345u; }
};

void spatial();
void multiFrame();
void flashEyes();
void ageGender();

}  // namespace praxon::digest
