// Measures the engine end to end through its still-image call, with the models compiled into the
// library: age and gender of the validation faces (each 96-pixel picture set in a larger grey frame,
// the face rectangle being the whole picture), by labelled group; and the engine's eye location on
// the studio faces of eyes/ in B, G, R and NV21 frames, face rectangles shifted and scaled by up to a
// tenth, upright and turned, against the band estimate alone; and how far the eyes located in an NV21
// frame of each validation face lie from those located in its B, G, R frame.
//
//   praxon-measure-estimates --data DIR [--trials N] [--seed N] [--sheet FILE.png] [--estimates-only 1]
//                            [--format BGR|NV21|I420]
//
// The faces are measured in B, G, R, NV21 and I420 frames made from the same pictures (--format BGR,
// NV21 or I420: in that one only, and the studio faces too when it is BGR or NV21). --sheet only
// draws a sheet of located eyes and crops to look at; --estimates-only 1 leaves out the eyes.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <plinth/mmem.h>
#include <praxon/tqae_age_gender.h>
#include <stb_image_write.h>

#include "agegender/crop/face_crop.h"
#include "agegender/eyes/eye_engine.h"
#include "agegender/eyes/eye_location.h"
#include "tools/cascades/views.h"
#include "tools/networks/age_classes.h"
#include "tools/networks/samples.h"
#include "tools/support/archive.h"
#include "tools/support/camera.h"
#include "tools/support/dataset.h"
#include "tools/support/options.h"

namespace praxon::tools {
namespace {

TQVL_OFFSCREEN describe(const BgrFrame& f) {
  TQVL_OFFSCREEN o{};
  o.format = TQAE_FORMAT_BGR888;
  o.width = f.width;
  o.height = f.height;
  o.planes[0] = const_cast<uint8_t*>(f.bgr.data());
  o.pitches[0] = f.width * 3;
  return o;
}

struct Tally {
  int n = 0, gender = 0, inRange = 0, within10 = 0, unknown = 0;
};

void print(const char* name, const Tally& t) {
  if (t.n == 0) return;
  std::printf("  %-16s %5d faces  gender right %6.2f%%  age in range %6.2f%%  within 10 years %6.2f%%%s\n",
              name, t.n, 100.0 * t.gender / t.n, 100.0 * t.inRange / t.n, 100.0 * t.within10 / t.n,
              t.unknown ? (" (" + std::to_string(t.unknown) + " unknown)").c_str() : "");
}

void measureEstimates(const std::vector<Face>& faces, FrameKind kind, MHandle mem, void* engine) {
  Tally all, byGender[2], byGroup[7], byAge[9];
  for (const Face& f : faces) {
    const CameraFrame frame = cameraFrame(framedFace(f, Augment{}), kind);
    const TQVL_OFFSCREEN o = frame.describe();
    TQAE_RECT rect{kFrameMargin, kFrameMargin, kFrameMargin + kFaceSide - 1, kFrameMargin + kFaceSide - 1};
    int32_t orientation = 1;
    TQAE_FACEINPUT in{&rect, &orientation, 1};
    TQAE_AGEGENDERRESULT out{};
    const int32_t code = TQAE_AgeGenderEstimation_StaticImage(mem, engine, &o, &in, &out);
    if (code != 0) throw std::runtime_error("still-image call failed with " + std::to_string(code));
    Tally one;
    one.n = 1;
    one.unknown = out.gender[0] < 0;
    one.gender = out.gender[0] == f.gender;
    one.inRange = ageWithin(out.age[0], f.ageRange, 0);
    one.within10 = ageWithin(out.age[0], f.ageRange, 10);
    for (Tally* t : {&all, &byGender[f.gender], &byGroup[f.group], &byAge[f.ageRange]}) {
      t->n += one.n, t->gender += one.gender, t->inRange += one.inRange, t->within10 += one.within10;
      t->unknown += one.unknown;
    }
  }
  std::printf("validation faces in %s frames through the still-image call:\n", frameKindName(kind));
  print("all", all);
  print("male", byGender[0]);
  print("female", byGender[1]);
  for (int i = 0; i < 7; ++i) print(kGroups[i], byGroup[i]);
  for (int i = 0; i < 9; ++i) print(kAgeRanges[i].label, byAge[i]);
}

struct Studio {
  BgrFrame frame;
  double eyes[4];
};

// The studio faces of eyes.csv: "file,left_x,left_y,right_x,right_y" after a header line, the
// pupils in picture pixels.
std::vector<Studio> loadStudio(const std::string& folder) {
  const std::string path = folder + "/eyes.csv";
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::string line;
  std::getline(in, line);
  std::vector<Studio> out;
  for (int number = 2; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const std::string at = path + " line " + std::to_string(number);
    std::vector<std::string> cells;
    std::stringstream ss(line);
    for (std::string cell; std::getline(ss, cell, ',');) cells.push_back(cell);
    if (cells.size() != 5 || cells[0].empty())
      throw std::runtime_error(at + ": not file,left_x,left_y,right_x,right_y: " + line);
    Studio s;
    static const char* const kColumns[4] = {"left_x", "left_y", "right_x", "right_y"};
    for (int k = 0; k < 4; ++k)
      s.eyes[k] = parseFinite(cells[size_t(k) + 1], -1e6, 1e6, at + ", " + kColumns[k]);
    if (s.eyes[0] == s.eyes[2] && s.eyes[1] == s.eyes[3])
      throw std::runtime_error(at + ": both eyes at one point");
    s.frame = decodeBgr(readFile(folder + "/" + cells[0]));
    if (s.frame.bgr.empty()) throw std::runtime_error(at + ": cannot decode " + cells[0]);
    out.push_back(std::move(s));
  }
  if (out.empty()) throw std::runtime_error("no studio faces in " + path);
  return out;
}

// The frame turned by `quarters` quarter turns counter-clockwise, and where a point goes.
BgrFrame turn(const BgrFrame& f, int quarters) {
  BgrFrame t = f;
  for (int q = 0; q < quarters; ++q) {
    BgrFrame n;
    n.width = t.height, n.height = t.width;
    n.bgr.resize(t.bgr.size());
    for (int y = 0; y < t.height; ++y) {
      for (int x = 0; x < t.width; ++x) {
        // (x, y) -> (y, width - 1 - x): the top of the picture goes to the left.
        const int nx = y, ny = t.width - 1 - x;
        std::copy_n(&t.bgr[(size_t(y) * t.width + x) * 3], 3, &n.bgr[(size_t(ny) * n.width + nx) * 3]);
      }
    }
    t = std::move(n);
  }
  return t;
}

void turnPoint(double& x, double& y, int width, int height, int quarters) {
  for (int q = 0; q < quarters; ++q) {
    const double nx = y, ny = width - 1 - x;
    x = nx, y = ny;
    std::swap(width, height);
  }
}

// The frame turned by `degrees` counter-clockwise about its centre (bilinear, edges repeated), and
// where a point goes.
BgrFrame turnBy(const BgrFrame& f, double degrees) {
  BgrFrame t;
  t.width = f.width, t.height = f.height;
  t.bgr.resize(f.bgr.size());
  const double a = degrees * 3.141592653589793 / 180.0, c = std::cos(a), s = std::sin(a);
  const double cx = (f.width - 1) / 2.0, cy = (f.height - 1) / 2.0;
  for (int y = 0; y < f.height; ++y) {
    for (int x = 0; x < f.width; ++x) {
      const double dx = x - cx, dy = y - cy;
      const double sx = std::clamp(cx + dx * c - dy * s, 0.0, f.width - 1.001);
      const double sy = std::clamp(cy + dx * s + dy * c, 0.0, f.height - 1.001);
      const int x0 = int(sx), y0 = int(sy);
      const double fx = sx - x0, fy = sy - y0;
      for (int k = 0; k < 3; ++k) {
        auto p = [&](int xx, int yy) { return double(f.bgr[(size_t(yy) * f.width + xx) * 3 + k]); };
        const double v = (1 - fy) * ((1 - fx) * p(x0, y0) + fx * p(x0 + 1, y0)) +
                         fy * ((1 - fx) * p(x0, y0 + 1) + fx * p(x0 + 1, y0 + 1));
        t.bgr[(size_t(y) * f.width + x) * 3 + k] = uint8_t(std::clamp(v + 0.5, 0.0, 255.0));
      }
    }
  }
  return t;
}

void turnPointBy(double& x, double& y, int width, int height, double degrees) {
  const double a = degrees * 3.141592653589793 / 180.0, c = std::cos(a), s = std::sin(a);
  const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0, dx = x - cx, dy = y - cy;
  x = cx + dx * c + dy * s;
  y = cy - dx * s + dy * c;
}

struct EyeScore {
  int n = 0, quarter = 0, tenth = 0;
  void add(double e) { ++n, quarter += e <= 0.25, tenth += e <= 0.1; }
  void print(const char* what) const {
    if (n == 0) {
      std::printf("  %-38s no faces\n", what);
      return;
    }
    std::printf("  %-38s %4d faces  within 1/4: %5.1f%%  within 1/10: %5.1f%%\n", what, n,
                100.0 * quarter / n, 100.0 * tenth / n);
  }
};

// The worse eye's distance from its pupil in eye distances, over both ways of pairing the boxes.
double pairError(const TQEL_EYERECORD& r, const double truth[4]) {
  const int ax = r.firstX + r.firstWidth / 2, ay = r.firstY + r.firstHeight / 2;
  const int bx = r.secondX + r.secondWidth / 2, by = r.secondY + r.secondHeight / 2;
  const double a[2] = {double(ax), double(ay)}, b[2] = {double(bx), double(by)};
  const double d = std::hypot(truth[2] - truth[0], truth[3] - truth[1]);
  auto err = [d](const double* p, double x, double y) { return std::hypot(p[0] - x, p[1] - y) / d; };
  const double one = std::max(err(a, truth[0], truth[1]), err(b, truth[2], truth[3]));
  const double two = std::max(err(b, truth[0], truth[1]), err(a, truth[2], truth[3]));
  return std::min(one, two);
}

void measureEyes(const std::string& data, FrameKind kind, MHandle mem, int trials, uint32_t seed) {
  const auto studio = loadStudio(data + "/eyes");
  void* locator = nullptr;
  if (TQEL_InitialEngine_AGEGENDER(mem, &locator) != 0) throw std::runtime_error("no eye-location engine");
  std::printf("studio faces (eyes/) in %s frames through the engine's eye location:\n", frameKindName(kind));
  // Quarter turns counter-clockwise and the orientation code of a face so turned.
  const std::array<std::pair<int, int>, 4> turns{{{0, 1}, {1, 2}, {2, 4}, {3, 3}}};
  for (const auto& [quarters, code] : turns) {
    EyeScore engineScore, bandScore;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-0.1, 0.1);
    for (const Studio& s : studio) {
      const CameraFrame f = cameraFrame(turn(s.frame, quarters), kind);
      const TQVL_OFFSCREEN o = f.describe();
      double truth[4];
      std::copy_n(s.eyes, 4, truth);
      turnPoint(truth[0], truth[1], s.frame.width, s.frame.height, quarters);
      turnPoint(truth[2], truth[3], s.frame.width, s.frame.height, quarters);
      // The rectangle that puts the eyes where the aligned faces have them, in the upright picture.
      const double d = std::hypot(s.eyes[2] - s.eyes[0], s.eyes[3] - s.eyes[1]);
      const double side0 = d * kFaceSide / (kRightEyeX - kLeftEyeX);
      const double cx0 = (s.eyes[0] + s.eyes[2]) / 2,
                   cy0 = (s.eyes[1] + s.eyes[3]) / 2 + side0 * (0.5 - kEyeY / kFaceSide);
      for (int k = 0; k < trials; ++k) {
        const double side = side0 * (1 + u(rng)), cx = cx0 + side0 * u(rng), cy = cy0 + side0 * u(rng);
        double l = cx - side / 2, t = cy - side / 2, r = cx + side / 2 - 1, b = cy + side / 2 - 1;
        turnPoint(l, t, s.frame.width, s.frame.height, quarters);
        turnPoint(r, b, s.frame.width, s.frame.height, quarters);
        TQAE_RECT rect{int(std::lround(std::min(l, r))), int(std::lround(std::min(t, b))),
                       int(std::lround(std::max(l, r))), int(std::lround(std::max(t, b)))};
        rect.left = std::max(rect.left, 0), rect.top = std::max(rect.top, 0);
        rect.right = std::min(rect.right, f.width - 1), rect.bottom = std::min(rect.bottom, f.height - 1);
        int32_t orientation = code;
        TQAE_FACEINPUT in{&rect, &orientation, 1};
        TQEL_EYERESULT out{};
        if (TQEL_EyeCenterLocation_AGEGENDER(mem, locator, &o, &in, &out, nullptr, nullptr) != 0 ||
            out.found[0] != 1)
          engineScore.add(1e9);
        else
          engineScore.add(pairError(out.records[0], truth));
        if (quarters == 0) {
          const Rect r = enlargedForSearch({rect.left, rect.top, rect.right, rect.bottom}, f.width, f.height);
          TQEL_EYERECORD rec{};
          int32_t found = 0;
          TQEL_EYERESULT band{&rec, &found, 1, 0};
          if (TQEL_EyeCenterLocation_Band_AGEGENDER(&o, r.left, r.top, r.right, r.bottom, 1, &band, mem) != 0)
            throw std::runtime_error("the band estimate failed");
          bandScore.add(pairError(rec, truth));
        }
      }
    }
    const std::string what =
        "turned " + std::to_string(90 * quarters) + " degrees (code " + std::to_string(code) + ")";
    engineScore.print(what.c_str());
    if (quarters == 0) bandScore.print("  band estimate alone, upright");
  }
  // Turned by 30 degrees either way: the rectangle keeps its size about the turned centre.
  for (const auto& [degrees, code] : std::array<std::pair<double, int>, 2>{{{30.0, 5}, {330.0, 12}}}) {
    EyeScore score;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-0.1, 0.1);
    for (const Studio& s : studio) {
      const CameraFrame f = cameraFrame(turnBy(s.frame, degrees), kind);
      const TQVL_OFFSCREEN o = f.describe();
      double truth[4];
      std::copy_n(s.eyes, 4, truth);
      turnPointBy(truth[0], truth[1], f.width, f.height, degrees);
      turnPointBy(truth[2], truth[3], f.width, f.height, degrees);
      const double d = std::hypot(s.eyes[2] - s.eyes[0], s.eyes[3] - s.eyes[1]);
      const double side0 = d * kFaceSide / (kRightEyeX - kLeftEyeX);
      double cx0 = (s.eyes[0] + s.eyes[2]) / 2,
             cy0 = (s.eyes[1] + s.eyes[3]) / 2 + side0 * (0.5 - kEyeY / kFaceSide);
      turnPointBy(cx0, cy0, f.width, f.height, degrees);
      for (int k = 0; k < trials; ++k) {
        const double side = side0 * (1 + u(rng)), cx = cx0 + side0 * u(rng), cy = cy0 + side0 * u(rng);
        TQAE_RECT rect{std::max(0, int(std::lround(cx - side / 2))),
                       std::max(0, int(std::lround(cy - side / 2))),
                       std::min(f.width - 1, int(std::lround(cx + side / 2)) - 1),
                       std::min(f.height - 1, int(std::lround(cy + side / 2)) - 1)};
        int32_t orientation = code;
        TQAE_FACEINPUT in{&rect, &orientation, 1};
        TQEL_EYERESULT out{};
        if (TQEL_EyeCenterLocation_AGEGENDER(mem, locator, &o, &in, &out, nullptr, nullptr) != 0 ||
            out.found[0] != 1)
          score.add(1e9);
        else
          score.add(pairError(out.records[0], truth));
      }
    }
    const std::string what =
        "turned " + std::to_string(int(degrees)) + " degrees (code " + std::to_string(code) + ")";
    score.print(what.c_str());
  }
  TQEL_UnInitialEngine_AGEGENDER(mem, locator);
}

// How far the pair that the engine locates in an NV21 frame of each validation face lies from the
// pair it locates in the B, G, R frame of the same picture: the share of faces whose pairs differ at
// all, whose worse eye moves by more than 1, 2 and 5 pixels. And on the frontal ones, in each format,
// how near the located eyes come to where the alignment puts the eyes (both within a quarter and a
// tenth of the eye distance).
void measureAgreement(const std::vector<Face>& faces, MHandle mem) {
  void* locator = nullptr;
  if (TQEL_InitialEngine_AGEGENDER(mem, &locator) != 0) throw std::runtime_error("no eye-location engine");
  int differ = 0, beyond1 = 0, beyond2 = 0, far = 0, missing = 0;
  double worst = 0;
  EyeScore frontal[2];
  const double aligned[4] = {kLeftEyeX + kFrameMargin, kEyeY + kFrameMargin, kRightEyeX + kFrameMargin,
                             kEyeY + kFrameMargin};
  for (const Face& f : faces) {
    const BgrFrame picture = framedFace(f, Augment{});
    TQAE_RECT rect{kFrameMargin, kFrameMargin, kFrameMargin + kFaceSide - 1, kFrameMargin + kFaceSide - 1};
    int32_t orientation = 1;
    TQAE_FACEINPUT in{&rect, &orientation, 1};
    int centres[2][4] = {};  // whole pixels, as the records' boxes give them
    bool found = true;
    for (const FrameKind kind : {FrameKind::kBgr, FrameKind::kNv21}) {
      const CameraFrame frame = cameraFrame(picture, kind);
      const TQVL_OFFSCREEN o = frame.describe();
      TQEL_EYERESULT out{};
      if (TQEL_EyeCenterLocation_AGEGENDER(mem, locator, &o, &in, &out, nullptr, nullptr) != 0 ||
          out.found[0] != 1) {
        found = false;
        break;
      }
      const TQEL_EYERECORD& r = out.records[0];
      if (f.frontal) frontal[kind == FrameKind::kNv21].add(pairError(r, aligned));
      int* c = centres[kind == FrameKind::kNv21];
      c[0] = r.firstX + r.firstWidth / 2, c[1] = r.firstY + r.firstHeight / 2;
      c[2] = r.secondX + r.secondWidth / 2, c[3] = r.secondY + r.secondHeight / 2;
    }
    if (!found) {
      ++missing;
      continue;
    }
    const double moved = std::max(std::hypot(centres[0][0] - centres[1][0], centres[0][1] - centres[1][1]),
                                  std::hypot(centres[0][2] - centres[1][2], centres[0][3] - centres[1][3]));
    differ += moved > 0;
    beyond1 += moved > 1;
    beyond2 += moved > 2;
    far += moved > 5;
    worst = std::max(worst, moved);
  }
  TQEL_UnInitialEngine_AGEGENDER(mem, locator);
  const double n = double(faces.size());
  std::printf(
      "validation faces, eyes located in NV21 against B, G, R frames: %zu faces, pair differs %.2f%%, "
      "worse eye more than 1 pixel away %.2f%%, more than 2 %.2f%%, more than 5 %.2f%%, farthest %.1f "
      "pixels%s\n",
      faces.size(), 100.0 * differ / n, 100.0 * beyond1 / n, 100.0 * beyond2 / n, 100.0 * far / n, worst,
      missing ? (" (" + std::to_string(missing) + " without a pair)").c_str() : "");
  std::printf("frontal validation faces against the alignment's eye positions:\n");
  frontal[0].print("B, G, R frames");
  frontal[1].print("NV21 frames");
}

// A sheet to look at: validation faces with the eye boxes that the engine locates, each beside the
// crop that the engine cuts for its networks.
void writeSheet(const std::string& data, const std::string& path, MHandle mem) {
  const auto faces = loadFaces(data, Split::kValidation, 1);
  void* locator = nullptr;
  if (TQEL_InitialEngine_AGEGENDER(mem, &locator) != 0) throw std::runtime_error("no eye-location engine");
  constexpr int kCols = 4, kRows = 6, kFrame = kFaceSide + 2 * kFrameMargin, kCell = kFrame + 60 * 2;
  std::vector<uint8_t> sheet(size_t(kCols * kCell) * kRows * kFrame * 3, 255);
  for (int k = 0; k < kCols * kRows; ++k) {
    BgrFrame f = framedFace(faces[size_t(k) * 37 % faces.size()], Augment{});
    const TQVL_OFFSCREEN o = describe(f);
    TQAE_RECT rect{kFrameMargin, kFrameMargin, kFrameMargin + kFaceSide - 1, kFrameMargin + kFaceSide - 1};
    int32_t orientation = 1;
    TQAE_FACEINPUT in{&rect, &orientation, 1};
    TQEL_EYERESULT out{};
    std::vector<uint8_t> crop(60 * 60 * 3, 0);
    AGEGENDER_qvkImage image{};
    image.width = image.height = 60, image.depth = 8, image.channels = 3, image.pitch = 180,
    image.data = crop.data();
    vkagCropSmallImageForCaffe(mem, locator, &o, rect.left, rect.top, rect.right, rect.bottom, 1, &image, 1);
    if (TQEL_EyeCenterLocation_AGEGENDER(mem, locator, &o, &in, &out, nullptr, nullptr) == 0) {
      const TQEL_EYERECORD& r = out.records[0];
      for (const auto [x, y, w, h] : {std::array{r.firstX, r.firstY, r.firstWidth, r.firstHeight},
                                      std::array{r.secondX, r.secondY, r.secondWidth, r.secondHeight}}) {
        for (int i = 0; i <= w; ++i) {
          for (int j : {y, y + h}) {
            uint8_t* p =
                &f.bgr[(size_t(std::clamp(j, 0, kFrame - 1)) * kFrame + std::clamp(x + i, 0, kFrame - 1)) *
                       3];
            p[0] = 0, p[1] = 0, p[2] = 255;
          }
        }
        for (int j = 0; j <= h; ++j) {
          for (int i : {x, x + w}) {
            uint8_t* p =
                &f.bgr[(size_t(std::clamp(y + j, 0, kFrame - 1)) * kFrame + std::clamp(i, 0, kFrame - 1)) *
                       3];
            p[0] = 0, p[1] = 0, p[2] = 255;
          }
        }
      }
    }
    const int ox = (k % kCols) * kCell, oy = (k / kCols) * kFrame;
    auto put = [&](int x, int y, const uint8_t* bgr) {
      uint8_t* d = &sheet[(size_t(oy + y) * kCols * kCell + ox + x) * 3];
      d[0] = bgr[2], d[1] = bgr[1], d[2] = bgr[0];
    };
    for (int y = 0; y < kFrame; ++y) {
      for (int x = 0; x < kFrame; ++x) put(x, y, &f.bgr[(size_t(y) * kFrame + x) * 3]);
    }
    for (int y = 0; y < 120; ++y) {
      for (int x = 0; x < 120; ++x) put(kFrame + x, y + 36, &crop[((y / 2) * 60 + x / 2) * 3]);
    }
  }
  TQEL_UnInitialEngine_AGEGENDER(mem, locator);
  if (!stbi_write_png(path.c_str(), kCols * kCell, kRows * kFrame, 3, sheet.data(), kCols * kCell * 3))
    throw std::runtime_error("cannot write " + path);
  std::printf("wrote %s\n", path.c_str());
}

int run(int argc, char** argv) {
  std::string data, sheet;
  int trials = 10;
  uint32_t seed = 11;
  bool estimatesOnly = false;
  std::string format;
  OptionReader r(argc, argv);
  while (r.next()) {
    if (r.is("--data"))
      data = r.text();
    else if (r.is("--trials"))
      trials = int(r.integer(1, 1000000));
    else if (r.is("--sheet"))
      sheet = r.text();
    else if (r.is("--seed"))
      seed = r.seed();
    else if (r.is("--estimates-only"))
      estimatesOnly = r.integer(0, 1) == 1;
    else if (r.is("--format"))
      format = r.choice(
          {frameKindName(FrameKind::kBgr), frameKindName(FrameKind::kNv21), frameKindName(FrameKind::kI420)});
    else
      r.unknown();
  }
  if (data.empty()) throw std::runtime_error("--data DIR is required");
  // Options that the chosen measurement would take and ignore are refused.
  r.unusedUnless(sheet.empty(), {"--trials", "--seed", "--estimates-only", "--format"},
                 "is an option of the measurements, not of --sheet");
  r.unusedUnless(!estimatesOnly, {"--trials", "--seed"},
                 "is an option of the eyes, which --estimates-only 1 leaves out");
  r.unusedUnless(format != frameKindName(FrameKind::kI420), {"--trials", "--seed"},
                 "is an option of the studio faces' eyes, which --format I420 leaves out");
  std::vector<uint8_t> block(size_t{24117248});
  MHandle mem = MMemMgrCreate(block.data(), block.size());
  void* engine = nullptr;
  if (TQAE_InitAgeGenderEngine(mem, &engine) != 0) throw std::runtime_error("the engine does not start");
  if (!sheet.empty()) {
    writeSheet(data, sheet, mem);
    TQAE_UninitAgeGenderEngine(mem, &engine);
    MMemMgrDestroy(mem);
    return 0;
  }
  if (!estimatesOnly) {
    for (const FrameKind kind : {FrameKind::kBgr, FrameKind::kNv21})
      if (format.empty() || format == frameKindName(kind)) measureEyes(data, kind, mem, trials, seed);
  }
  const auto faces = loadFaces(data, Split::kValidation, 3);
  if (!estimatesOnly && format.empty()) measureAgreement(faces, mem);
  for (const FrameKind kind : {FrameKind::kBgr, FrameKind::kNv21, FrameKind::kI420})
    if (format.empty() || format == frameKindName(kind)) measureEstimates(faces, kind, mem, engine);
  TQAE_UninitAgeGenderEngine(mem, &engine);
  MMemMgrDestroy(mem);
  return 0;
}

}  // namespace
}  // namespace praxon::tools

int main(int argc, char** argv) {
  try {
    return praxon::tools::run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "praxon-measure-estimates: %s\n", e.what());
    return 1;
  }
}
