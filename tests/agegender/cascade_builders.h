#pragma once
// Small cascades in the two stored formats, built by the tests.

#include <cstdint>
#include <cstring>
#include <vector>

namespace praxon::test {

struct CascadeFeature {
  int32_t type;
  uint8_t rect[12];  // eight bytes for the fine format; two or three packed rectangles for the coarse
  int32_t a, b;
  int32_t table[48];
};

struct CascadeStage {
  int32_t threshold;
  std::vector<CascadeFeature> features;  // in type order
};

inline void putWord(std::vector<uint8_t>& out, int32_t v) {
  uint8_t b[4];
  std::memcpy(b, &v, 4);
  out.insert(out.end(), b, b + 4);
}

// The fine detector's format.
inline std::vector<uint8_t> saveMemCascade(int32_t ww, int32_t wh, const std::vector<CascadeStage>& stages) {
  int32_t features = 0, offsetWords = 0;
  for (const auto& s : stages) {
    for (const auto& f : s.features) offsetWords += f.type == 6 ? 6 : (f.type == 5 || f.type >= 7) ? 4 : 3;
    features += static_cast<int32_t>(s.features.size());
  }
  std::vector<uint8_t> out;
  putWord(out, 200 * features + 4 * offsetWords);
  putWord(out, static_cast<int32_t>(stages.size()));
  putWord(out, features);
  putWord(out, ww);
  putWord(out, wh);
  for (const auto& s : stages) {
    putWord(out, static_cast<int32_t>(s.features.size()));
    for (int32_t t = 0; t < 13; ++t) {
      int32_t n = 0;
      for (const auto& f : s.features) n += f.type == t;
      putWord(out, n);
    }
    putWord(out, s.threshold);
    for (const auto& f : s.features) putWord(out, f.a), putWord(out, f.b);
    for (const auto& f : s.features)
      for (int32_t v : f.table) putWord(out, v);
    for (const auto& f : s.features) out.insert(out.end(), f.rect, f.rect + 8);
  }
  return out;
}

// The coarse detector's format; `a` is stored as 8192 - a.
inline std::vector<uint8_t> lutCascade(int32_t ww, int32_t wh, const std::vector<CascadeStage>& stages) {
  std::vector<uint8_t> out;
  putWord(out, 0);
  putWord(out, static_cast<int32_t>(stages.size()));
  putWord(out, ww);
  putWord(out, wh);
  for (const auto& s : stages) {
    putWord(out, static_cast<int32_t>(s.features.size()));
    for (int32_t t = 0; t < 11; ++t) {
      int32_t n = 0;
      for (const auto& f : s.features) n += f.type == t;
      putWord(out, n);
    }
    putWord(out, s.threshold);
    for (const auto& f : s.features) {
      out.insert(out.end(), f.rect, f.rect + (f.type == 4 ? 12 : 8));
      for (int32_t v : f.table) putWord(out, v);
      putWord(out, 8192 - f.a);
      putWord(out, f.b);
    }
  }
  return out;
}

}  // namespace praxon::test
