#pragma once
// Lookup-table cascades of the eye detectors as the engine reads them, in the tools' own terms:
// features, their evaluation at the scanners' scales with the engine's integer arithmetic, the
// cascades' stored forms and small gray images with their integrals.
//
// Two families: the fine detector's ("fine": 13 types, Q24 scale factors, the exact root of the
// variance) and the coarse detector's ("coarse": 11 types, Q10 scaling, a table root).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace praxon::tools {

// The files of a folder of cascades, named as the engine embeds them.
inline constexpr const char* kCoarseFile = "eyelocation_v14.lut";
inline constexpr const char* kOpenFile = "eye_open.savemem";
inline constexpr const char* kClosedFile = "eye_close.savemem";
inline constexpr const char* kLocationFile = "eye_location.savemem";

struct GrayImage {
  int width = 0, height = 0;
  std::vector<uint8_t> px;
  uint8_t at(int x, int y) const { return px[size_t(y) * width + x]; }
};

// Sums and squared sums of the pixels above and left of each point, (width + 1) x (height + 1).
struct Integral {
  int width = 0, height = 0;  // of the image
  std::vector<int32_t> sum, sq;
  int row() const { return width + 1; }
  int32_t box(int x, int y, int dx, int dy) const {
    const int r = row();
    return sum[size_t(y + dy) * r + x + dx] - sum[size_t(y) * r + x + dx] - sum[size_t(y + dy) * r + x] +
           sum[size_t(y) * r + x];
  }
  int64_t boxSq(int x, int y, int dx, int dy) const {
    const int r = row();
    return int64_t(sq[size_t(y + dy) * r + x + dx]) - sq[size_t(y) * r + x + dx] -
           sq[size_t(y + dy) * r + x] + sq[size_t(y) * r + x];
  }
};

Integral integralOf(const GrayImage& image);
// The part x .. x + w - 1, y .. y + h - 1 (edges repeated outside the image).
GrayImage cutOut(const GrayImage& image, int x, int y, int w, int h);

enum class Family { kFine, kCoarse };

// One feature: its type and its eight geometry bytes as the stored form packs them (fine: b0 .. b7;
// coarse: the two rectangles x, y, width, height).
struct Feature {
  int type = 0;
  std::array<uint8_t, 8> g{};
};

// Extra offset words that a feature of the type costs beyond three.
int extraWords(int type);

// A scale of a scanner.
struct Scale {
  double s = 1;
  int32_t factor = 1 << 24;  // fine: Q24 factor; coarse: q in Q10
  int windowW = 0, windowH = 0;
  int border = 0, innerW = 0, innerH = 0;
  int64_t area = 0;
};

// The six scales of each scanner, largest first.
std::vector<Scale> fineScales(int windowW, int windowH);
std::vector<Scale> coarseScales(int windowW, int windowH);

// A feature placed at one scale: up to two boxes with weights, as the engine sums them.
struct Placed {
  int px = 0, py = 0, dx = 0, dy = 0, qx = 0, qy = 0, qdx = 0, qdy = 0;
};
Placed place(Family family, const Feature& f, const Scale& scale);
// Raw value of a placed feature for a window at (x, y).
int32_t rawValue(Family family, int type, const Placed& p, const Integral& in, int x, int y);
// Whether the placed feature stays within w x h pixels from the window origin.
bool fits(Family family, int type, const Placed& p, int w, int h);

// Normalising multiplier of a window: 0 for a window without contrast.
int32_t windowNorm(Family family, const Scale& scale, const Integral& in, int x, int y);
// Pre-bin value without offset, (raw * norm) >> 14, exactly.
int64_t preBin(int32_t raw, int32_t norm);
// The table index with the stored binning pair, in the engine's 32-bit arithmetic.
int binOf(Family family, int32_t raw, int32_t norm, int32_t a, int32_t b);

struct TrainedFeature {
  Feature f;
  int32_t a = 0, b = 0;  // fine: offset as stored; coarse: offset in use (8192 minus the stored one)
  std::array<int32_t, 48> table{};
};

struct Stage {
  int32_t threshold = 0;
  std::vector<TrainedFeature> features;
};

struct Cascade {
  Family family = Family::kFine;
  int windowW = 0, windowH = 0;
  std::vector<Stage> stages;
};

// Passes every stage (-1), no contrast (0), or the 1-based stage that rejects; the margin is summed
// as each family sums it.
int runCascade(const Cascade& c, const std::vector<std::vector<Placed>>& placed, const Scale& scale,
               const Integral& in, int x, int y, int64_t* margin, int stages);
std::vector<std::vector<Placed>> placeAll(const Cascade& c, const Scale& scale);

// Stored forms: fine cascades in the layout that the fine loader reads, coarse ones in the layout of
// the coarse loader. Stages are written with their features in type order.
std::vector<uint8_t> storeFine(const Cascade& c);
std::vector<uint8_t> storeCoarse(const Cascade& c);
Cascade loadStored(Family family, const std::vector<uint8_t>& bytes);
// The coarse cascade restated in the fine family's stored form.
Cascade fineFromCoarse(const Cascade& coarse);

}  // namespace praxon::tools
