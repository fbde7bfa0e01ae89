// Trains the eye cascades by boosting 48-bin lookup-table features, stage by stage, on eyes of the
// frontal training faces against other regions of the faces and photographs; each stage's
// negatives are the windows that the stages before it let through.
//
//   praxon-train-cascades --data DIR --cascade open|closed|coarse [--work DIR] [--threads N]
//                         [--seed N] [--photos DIR] [--preview FILE.png] [--nv21-share P] [--fresh]
//                         [--positives N] [--negatives N] [--pool N]
//
// Only left eyes (as seen in the picture) are trained; right eyes enter the views mirrored, as the
// detectors mirror them. Each face or photograph is shown in a B, G, R frame or, with probability P
// (--nv21-share, 0 by default), in an NV21 frame made from it, and its views are cut by the engine's
// own resamplers: the gray is the one that the detectors see in that format (a mix of B, G and R, or
// the luma plane; I420 frames have the same luma as NV21 ones). Closed eyes are drawn over the open
// eyes of the same faces. The coarse run also writes the coarse cascade restated in the fine
// detector's form.
// After every stage the work folder keeps a checkpoint: the options and data that the run depends on,
// the stages so far and the state of the boosting's generator, so that a stopped run started again
// with the same options goes on as if it had not stopped. A checkpoint of other options or data is
// refused, unless --fresh starts afresh.

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <stb_image_write.h>

#include "tools/cascades/haar.h"
#include "tools/cascades/views.h"
#include "tools/networks/samples.h"
#include "tools/support/archive.h"
#include "tools/support/camera.h"
#include "tools/support/dataset.h"
#include "tools/support/options.h"
#include "tools/support/run_key.h"

namespace praxon::tools {
namespace {

struct Target {
  std::string name, file;  // the file under the name that the engine embeds
  Family family;
  int windowW, windowH;
  std::vector<int> stageSizes;
  int extraBudget;             // extra offset words over all features
  int typeFour;                // features of type 4, or -1 for any number
  int types;                   // feature types of the family
  double widthPerEyeDistance;  // window width of an eye, in eye distances
  int centreDrop;              // window centre below the eye centre, view pixels
  bool closed;
  size_t bytes;
};

Target targetOf(const std::string& name) {
  if (name == "open")
    return {"open", kOpenFile, Family::kFine, 19,   12, {10, 20, 25, 30, 35, 40, 50, 60, 70, 24}, 161, -1, 13,
            0.55,   0,         false,         76332};
  if (name == "closed")
    return {"closed", kClosedFile, Family::kFine,
            24,       17,          {3, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100},
            294,      -1,          13,
            0.65,     4,           true,
            115704};
  if (name == "coarse")
    return {"coarse", kCoarseFile, Family::kCoarse, 20,   20, {5, 10, 20, 30, 40, 50, 60, 70}, 114, 7, 11,
            0.85,     0,           false,           59740};
  throw std::runtime_error("--cascade is open, closed or coarse");
}

struct Options {
  std::string data, work = "build/train/cascades", photos = "/usr/share/backgrounds", preview;
  std::string cascade = "open";
  int threads = 3;
  uint32_t seed = 7;
  int positives = 12000, negatives = 12000, pool = 3000;
  double hitRate = 0.995;
  double nv21Share = 0;
  bool fresh = false;  // a checkpoint in the work folder is set aside, not resumed
};

Options parse(int argc, char** argv) {
  Options o;
  OptionReader r(argc, argv);
  while (r.next()) {
    if (r.is("--data"))
      o.data = r.text();
    else if (r.is("--cascade"))
      o.cascade = r.choice({"open", "closed", "coarse"});
    else if (r.is("--work"))
      o.work = r.text();
    else if (r.is("--photos"))
      o.photos = r.text();
    else if (r.is("--preview"))
      o.preview = r.text();
    else if (r.is("--threads"))
      o.threads = int(r.integer(1, 256));
    else if (r.is("--seed"))
      o.seed = r.seed();
    else if (r.is("--positives"))
      o.positives = int(r.integer(1, 10000000));
    else if (r.is("--negatives"))
      o.negatives = int(r.integer(1, 10000000));
    else if (r.is("--pool"))
      o.pool = int(r.integer(1, 10000000));
    else if (r.is("--nv21-share"))
      o.nv21Share = r.number(0, 1);
    else if (r.is("--fresh"))
      o.fresh = true;
    else
      r.unknown();
  }
  if (o.data.empty()) throw std::runtime_error("--data DIR is required");
  r.unusedUnless(o.preview.empty(), {"--work", "--fresh", "--positives", "--negatives", "--pool"},
                 "is an option of a training run, not of --preview");
  return o;
}

uint32_t mix(uint32_t a, uint32_t b) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

// ---- Views of faces, with the eye that each should find ----

struct View {
  GrayImage image;
  double eyeX = -1, eyeY = -1, eyeDistance = 0;  // the eye to find (view pixels); none when eyeX < 0
  double otherX = -1, otherY = -1;               // the other eye when it lies in the view
};

// One face shown to the engine: its frame in the format drawn for it, rectangle and eyes in the frame.
struct FaceShot {
  CameraFrame frame;
  Rect rect;
  double eyes[4];  // left eye x, y, right eye x, y as seen
  double distance;
};

FaceShot shoot(const Face& face, std::mt19937& rng, bool closed, FrameKind kind) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Augment a = drawAugment(rng, 0.0f);
  FaceShot s;
  BgrFrame picture = framedFace(face, a);
  double lx = kLeftEyeX, rx = kRightEyeX;
  if (a.mirror) lx = kFaceSide - 1 - kRightEyeX, rx = kFaceSide - 1 - kLeftEyeX;
  s.eyes[0] = lx + kFrameMargin;
  s.eyes[1] = kEyeY + kFrameMargin;
  s.eyes[2] = rx + kFrameMargin;
  s.eyes[3] = kEyeY + kFrameMargin;
  s.distance = rx - lx;
  if (closed) drawClosedLids(picture, s.eyes, s.distance, rng);
  s.frame = cameraFrame(picture, kind);
  // The whole picture is the face, shifted and scaled by up to a tenth.
  const double side = kFaceSide * (1.0 + 0.1 * u(rng));
  const double cx = kFrameMargin + kFaceSide / 2.0 + 0.1 * kFaceSide * u(rng);
  const double cy = kFrameMargin + kFaceSide / 2.0 + 0.1 * kFaceSide * u(rng);
  s.rect = {int(std::lround(cx - side / 2)), int(std::lround(cy - side / 2)),
            int(std::lround(cx + side / 2)) - 1, int(std::lround(cy + side / 2)) - 1};
  return s;
}

// The views that a target's detector searches for this face.
std::vector<View> faceViews(const Target& t, const FaceShot& s, std::mt19937& rng) {
  std::vector<View> out;
  const Rect r = enlargedForSearch(s.rect, s.frame.width, s.frame.height);
  auto add = [&](int l, int tp, int w, int h, int dw, int dh, bool mirror, bool coarse) {
    View v;
    v.image = resampleRegion(s.frame, l, tp, w, h, dw, dh, mirror, coarse);
    const int own = mirror ? 2 : 0, other = mirror ? 0 : 2;
    const ViewPoint e = toView(s.eyes[own], s.eyes[own + 1], l, tp, w, h, dw, dh, mirror);
    const ViewPoint o = toView(s.eyes[other], s.eyes[other + 1], l, tp, w, h, dw, dh, mirror);
    v.eyeX = e.x;
    v.eyeY = e.y;
    v.eyeDistance = s.distance * double(dw) / w;
    if (o.x >= 0 && o.x < dw && o.y >= 0 && o.y < dh) v.otherX = o.x, v.otherY = o.y;
    out.push_back(std::move(v));
  };
  if (t.family == Family::kCoarse) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int rw = 3 * w / 4, rh = 3 * h / 4;
    add(r.left, r.top, rw, rh, 80, 80, false, true);
    add(r.left + w / 4, r.top, rw, rh, 80, 80, true, true);
    return out;
  }
  const int w = r.right + 1 - r.left, h = r.bottom + 1 - r.top;
  // Without a coarse pair: the two halves of the upper face.
  add(r.left, r.top, w / 2, 3 * h / 5, 90, 108, false, false);
  add(r.left + w / 2, r.top, w / 2, 3 * h / 5, 90, 108, true, false);
  // Around a coarse pair, which scatters about the true eyes.
  std::normal_distribution<double> n(0.0, 0.06 * s.distance);
  for (int e = 0; e < 2; ++e) {
    const int cx = int(std::lround(s.eyes[2 * e] + n(rng))),
              cy = int(std::lround(s.eyes[2 * e + 1] + n(rng)));
    int l = cx - w / 4, tp = cy - 9 * h / 50;
    if (l < 0) l = 0;
    if (tp < 0) tp = 0;
    if (cx + w / 4 >= s.frame.width) l = s.frame.width - 1 - w / 2;
    if (cy + 9 * h / 50 >= s.frame.height) tp = s.frame.height - 1 - 9 * h / 25;
    add(l, tp, w / 2, 9 * h / 25, 90, 65, e == 1, false);
  }
  return out;
}

// ---- Photographs ----

// Each photograph in both formats, cut to even sides for NV21. All four are needed: without one, a
// run would mine other negatives and train other cascades.
struct Photo {
  CameraFrame bgr, nv21;
  const CameraFrame& in(FrameKind kind) const { return kind == FrameKind::kNv21 ? nv21 : bgr; }
};

constexpr const char* kPhotoNames[] = {"seeding_by_Clements_Engelhardt.jpg",
                                       "picosdeeuropa_by_Aitzol_Berasategi.jpg",
                                       "life_by_Aitzol_Berasategi.jpg", "sunset_by_Aitzol_Berasategi.jpg"};

std::vector<Photo> loadPhotos(const std::string& folder) {
  std::vector<Photo> out;
  for (const char* name : kPhotoNames) {
    const std::string path = folder + "/" + name;
    if (!std::filesystem::exists(path))
      throw std::runtime_error(path + " is missing (Debian's lomiri-wallpapers-16.04 holds it)");
    const BgrFrame f = decodeBgr(readFile(path), true);
    if (f.bgr.empty()) throw std::runtime_error("cannot decode " + path);
    out.push_back({cameraFrame(f, FrameKind::kBgr), cameraFrame(f, FrameKind::kNv21)});
  }
  return out;
}

View photoView(const Target& t, const std::vector<Photo>& photos, std::mt19937& rng, FrameKind kind) {
  const CameraFrame& f = photos[rng() % photos.size()].in(kind);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const int dw = t.family == Family::kCoarse ? 80 : 90;
  const int dh = t.family == Family::kCoarse ? 80 : (u(rng) < 0.5 ? 108 : 65);
  const int w = int(40 + u(rng) * std::min(600, f.width / 2));
  const int h = std::max(2, w * dh / dw);
  View v;
  const int l = int(u(rng) * (f.width - w - 2)), tp = int(u(rng) * (f.height - h - 2));
  v.image = resampleRegion(f, l, tp, w, h, dw, dh, u(rng) < 0.5, t.family == Family::kCoarse);
  return v;
}

// ---- Samples: one window each, cut out with its scale ----

struct Sample {
  int scale;
  Integral integral;
};

Sample cutSample(const GrayImage& image, int x, int y, int scale, const Scale& sc) {
  return {scale, integralOf(cutOut(image, x, y, sc.windowW + 2, sc.windowH + 2))};
}

// Grid of window origins that the scanner of the family visits at one scale (before its skips).
std::vector<std::pair<int, int>> scanGrid(Family family, const Scale& sc, int W, int H) {
  std::vector<std::pair<int, int>> out;
  if (family == Family::kFine) {
    const int nx = int(((W - sc.windowW) - 2 * sc.s) / sc.s + 0.5),
              ny = int(((H - sc.windowH) - sc.s) / sc.s + 0.5);
    for (int j = 0; j < ny; ++j) {
      for (int i = 0; i < nx; ++i) out.emplace_back(int(i * sc.s + 0.5), int(j * sc.s + 0.5));
    }
    return out;
  }
  const double step = sc.s > 2.0 ? sc.s : 2.0;
  const int st = int(1024 * step);
  const int rows = ((H - sc.windowH) * 1024 - st / 2) / st, cols = ((W - sc.windowW) * 1024 - st / 2) / st;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) out.emplace_back((c * st + 512) >> 10, (512 + r * st) >> 10);
  }
  return out;
}

enum class Label { kPositive, kIgnore, kNegative };

Label labelOf(const Target& t, const View& v, const Scale& sc, int x, int y) {
  if (v.eyeX < 0) return Label::kNegative;
  const double cx = x + sc.windowW / 2.0, cy = y + sc.windowH / 2.0;
  const double want = t.widthPerEyeDistance * v.eyeDistance;
  const double ratio = std::abs(std::log(sc.windowW / want));
  const double ex = v.eyeX, ey = v.eyeY + t.centreDrop;
  const double ddx = std::abs(cx - ex), ddy = std::abs(cy - ey);
  if (ddx <= 0.1 * sc.windowW + 1 && ddy <= 0.1 * sc.windowH + 1 && ratio < std::log(1.2))
    return Label::kPositive;
  if (ddx <= 0.35 * sc.windowW && ddy <= 0.35 * sc.windowH && ratio < std::log(1.6)) return Label::kIgnore;
  return Label::kNegative;
}

// ---- Features ----

Feature randomFeature(const Target& t, std::mt19937& rng) {
  const int W = t.windowW, H = t.windowH;
  auto pick = [&rng](int lo, int hi) { return hi <= lo ? lo : lo + int(rng() % uint32_t(hi - lo + 1)); };
  for (;;) {
    Feature f;
    f.type = int(rng() % uint32_t(t.types));
    const int mx[13] = {2, 1, 3, 1, 2, 1, 1, 3, 1, 4, 1, 2, 1};
    const int my[13] = {1, 2, 1, 3, 2, 1, 1, 1, 3, 1, 4, 1, 2};
    const int w = pick(1, W / mx[f.type]), h = pick(1, H / my[f.type]);
    const int x = pick(0, W - mx[f.type] * w), y = pick(0, H - my[f.type] * h);
    auto set = [&f](std::initializer_list<int> v) {
      int i = 0;
      for (int b : v) f.g[i++] = uint8_t(b);
    };
    if (t.family == Family::kFine) {
      switch (f.type) {
        case 0:
          set({x, y, 2 * w, h, x + w, y, w, h});
          break;
        case 1:
          set({x, y, w, 2 * h, x, y + h, w, h});
          break;
        case 2:
          set({x, y, 3 * w, h, x + w, y, w, h});
          break;
        case 3:
          set({x, y, w, 3 * h, x, y + h, w, h});
          break;
        case 4:
          set({x, y, 2 * w, 2 * h, x, y, w, h});
          break;
        case 5:
          set({x, y, w, h, pick(0, W - w), pick(0, H - h), w, h});
          break;
        case 6: {
          if (h > W || w > H) continue;
          set({x, y, w, h, pick(0, W - h), pick(0, H - w), h, w});
          break;
        }
        case 7:
        case 9:
        case 11:
          set({x, y, mx[f.type] * w, h, pick(0, W - w), y, w, h});
          break;
        default:
          set({x, y, w, my[f.type] * h, x, pick(0, H - h), w, h});
          break;
      }
    } else {
      switch (f.type) {
        case 0:
          set({x, y, 2 * w, h, x + w, y, w, h});
          break;
        case 1:
          set({x, y, w, 2 * h, x, y + h, w, h});
          break;
        case 2:
          set({x, y, 3 * w, h, x + w, y, w, h});
          break;
        case 3:
          set({x, y, w, 3 * h, x, y + h, w, h});
          break;
        case 4:
          set({x, y, 2 * w, 2 * h, x + w, y + h, w, h});
          break;
        case 5: {
          // Two boxes of one size, one above the other or side by side.
          if (rng() % 2) {
            const int y2 = pick(0, H - h);
            if (y2 == y) continue;
            set({x, y, w, h, x, y2, w, h});
          } else {
            const int x2 = pick(0, W - w);
            if (x2 == x) continue;
            set({x, y, w, h, x2, y, w, h});
          }
          break;
        }
        case 6: {
          // A box and the same box transposed at its lower right corner.
          if (w == h || x + w + h > W || y + h + w > H) continue;
          set({x, y, w, h, x + w, y + h, h, w});
          break;
        }
        case 7:
        case 9:
          set({x, y, mx[f.type] * w, h, pick(0, W - w), y, w, h});
          break;
        default:
          set({x, y, w, my[f.type] * h, x, pick(0, H - h), w, h});
          break;
      }
    }
    return f;
  }
}

// Whether a feature of `type` can come next and the remaining features still meet the budgets. The
// free features take 0, 1 or 3 extra words each, so n of them can use up any number from 0 to 3n but
// 3n - 1: that one would end in a last feature that needs 2.
bool budgetAllows(const Target& t, int type, int remaining, int extraLeft, int fourLeft) {
  const int e = extraLeft - extraWords(type);
  const int r = remaining - 1;
  int four = fourLeft;
  if (t.typeFour >= 0) {
    if (type == 4) --four;
    if (four < 0 || four > r) return false;
  } else {
    four = 0;
  }
  const int free = r - four;
  return e >= 0 && e <= 3 * free && (free == 0 || e != 3 * free - 1);
}

// ---- Boosting one stage ----

struct StageResult {
  Stage stage;
  double hit, falseAlarm;
};

StageResult boostStage(const Target& t, const std::vector<Sample>& pos, const std::vector<Sample>& neg,
                       const std::vector<Scale>& scales, int size, int& featuresLeft, int& extraLeft,
                       int& fourLeft, const Options& o, std::mt19937& rng) {
  const size_t P = pos.size(), N = neg.size(), total = P + N;
  auto sampleAt = [&](size_t i) -> const Sample& { return i < P ? pos[i] : neg[i - P]; };
  std::vector<Feature> pool;
  while (int(pool.size()) < o.pool) {
    Feature f = randomFeature(t, rng);
    bool ok = true;
    for (const auto& sc : scales)
      ok = ok && fits(t.family, f.type, place(t.family, f, sc), sc.windowW + 2, sc.windowH + 2);
    if (ok) pool.push_back(f);
  }
  std::vector<int32_t> norms(total);
  for (size_t i = 0; i < total; ++i) {
    const Sample& s = sampleAt(i);
    norms[i] = windowNorm(t.family, scales[s.scale], s.integral, 0, 0);
  }
  // Bins of every candidate for every sample, with binning pairs chosen from the spread of values.
  std::vector<uint8_t> bins(pool.size() * total);
  std::vector<int32_t> as(pool.size()), bs(pool.size());
#pragma omp parallel num_threads(o.threads)
  {
    std::vector<int32_t> raw(total);
    std::vector<int64_t> pre(total);
#pragma omp for schedule(dynamic, 16)
    for (size_t f = 0; f < pool.size(); ++f) {
      std::vector<Placed> placed;
      placed.reserve(scales.size());
      for (const auto& sc : scales) placed.push_back(place(t.family, pool[f], sc));
      for (size_t i = 0; i < total; ++i) {
        const Sample& s = sampleAt(i);
        raw[i] = rawValue(t.family, pool[f].type, placed[s.scale], s.integral, 0, 0);
        pre[i] = preBin(raw[i], norms[i]);
      }
      std::vector<int64_t> sorted = pre;
      const size_t lo = total / 50, hi = total - 1 - total / 50;
      std::nth_element(sorted.begin(), sorted.begin() + long(lo), sorted.end());
      const int64_t vlo = sorted[lo];
      std::nth_element(sorted.begin(), sorted.begin() + long(hi), sorted.end());
      const int64_t vhi = std::max(sorted[hi], vlo + 1);
      const double unit = t.family == Family::kFine ? 1048576.0 : 2097152.0;
      const int64_t a = std::clamp<int64_t>(-vlo * 16384, -(int64_t(1) << 30), int64_t(1) << 30);
      const int64_t b = std::clamp<int64_t>(int64_t(47.0 * unit / double(vhi - vlo)), 1, int64_t(1) << 24);
      as[f] = int32_t(a);
      bs[f] = int32_t(b);
      for (size_t i = 0; i < total; ++i)
        bins[f * total + i] = uint8_t(binOf(t.family, raw[i], norms[i], as[f], bs[f]));
    }
  }
  std::vector<double> w(total);
  for (size_t i = 0; i < total; ++i) w[i] = i < P ? 0.5 / P : 0.5 / N;
  std::vector<int64_t> score(total, 0);
  Stage stage;
  constexpr double kLutUnit = 4194304.0;  // 1.0 in the tables
  for (int k = 0; k < size; ++k) {
    double bestZ = 1e300;
    size_t best = pool.size();
    std::vector<double> zs(pool.size(), 1e300);
#pragma omp parallel for num_threads(o.threads) schedule(static)
    for (size_t f = 0; f < pool.size(); ++f) {
      if (!budgetAllows(t, pool[f].type, featuresLeft, extraLeft, fourLeft)) continue;
      double wp[48] = {}, wn[48] = {};
      const uint8_t* b = &bins[f * total];
      for (size_t i = 0; i < P; ++i) wp[b[i]] += w[i];
      for (size_t i = P; i < total; ++i) wn[b[i]] += w[i];
      double z = 0;
      for (int j = 0; j < 48; ++j) z += std::sqrt(wp[j] * wn[j]);
      zs[f] = z;
    }
    for (size_t f = 0; f < pool.size(); ++f) {
      if (zs[f] < bestZ) bestZ = zs[f], best = f;
    }
    if (best == pool.size()) throw std::runtime_error("no candidate fits the type budget");
    double wp[48] = {}, wn[48] = {};
    const uint8_t* b = &bins[best * total];
    for (size_t i = 0; i < P; ++i) wp[b[i]] += w[i];
    for (size_t i = P; i < total; ++i) wn[b[i]] += w[i];
    TrainedFeature tf;
    tf.f = pool[best];
    tf.a = as[best];
    tf.b = bs[best];
    const double eps = 0.1 / double(total);
    for (int j = 0; j < 48; ++j) {
      const double h = std::clamp(0.5 * std::log((wp[j] + eps) / (wn[j] + eps)), -3.0, 3.0);
      tf.table[j] = int32_t(std::lround(h * kLutUnit));
    }
    double sum = 0;
    for (size_t i = 0; i < total; ++i) {
      const int32_t v = tf.table[b[i]];
      score[i] += v;
      w[i] *= std::exp((i < P ? -1.0 : 1.0) * v / kLutUnit);
      sum += w[i];
    }
    for (double& x : w) x /= sum;
    stage.features.push_back(tf);
    extraLeft -= extraWords(tf.f.type);
    if (tf.f.type == 4) --fourLeft;
    --featuresLeft;
  }
  std::vector<int64_t> ps(score.begin(), score.begin() + long(P));
  std::sort(ps.begin(), ps.end());
  const size_t cut = size_t(std::floor((1.0 - o.hitRate) * double(P)));
  stage.threshold = int32_t(ps[cut] - 1);
  size_t hits = 0, alarms = 0;
  for (size_t i = 0; i < total; ++i) {
    const bool pass = score[i] > stage.threshold;
    (i < P ? hits : alarms) += pass;
  }
  return {stage, double(hits) / P, double(alarms) / N};
}

// ---- Collecting samples ----

struct Sources {
  const Target* t;
  const std::vector<Face>* faces;
  const std::vector<Photo>* photos;
  std::vector<Scale> scales;
  double nv21Share;
};

std::vector<View> randomViews(const Sources& s, uint32_t seed, bool withPhotos) {
  std::mt19937 rng(seed);
  // The format comes from a draw of its own, so that the other draws do not depend on the share.
  const FrameKind kind = double(mix(seed, 0x4E563231u) >> 8) < s.nv21Share * double(1u << 24)
                             ? FrameKind::kNv21
                             : FrameKind::kBgr;
  if (withPhotos && !s.photos->empty() && rng() % 10 < 3) return {photoView(*s.t, *s.photos, rng, kind)};
  const Face& f = (*s.faces)[rng() % s.faces->size()];
  const FaceShot shot = shoot(f, rng, s.t->closed, kind);
  return faceViews(*s.t, shot, rng);
}

std::vector<Sample> collectPositives(const Sources& s, const Cascade& c, int want, uint32_t seed,
                                     const Options& o) {
  std::vector<Sample> out;
  uint32_t round = 0;
  while (int(out.size()) < want && round < 200) {
    std::vector<std::vector<Sample>> found(256);
#pragma omp parallel for num_threads(o.threads) schedule(dynamic, 4)
    for (int k = 0; k < 256; ++k) {
      std::mt19937 rng(mix(seed, round * 256 + k));
      for (const View& v : randomViews(s, mix(seed + 1, round * 256 + k), false)) {
        const double want = s.t->widthPerEyeDistance * v.eyeDistance;
        for (size_t si = 0; si < s.scales.size(); ++si) {
          const Scale& sc = s.scales[si];
          if (std::abs(std::log(sc.windowW / want)) > std::log(1.2)) continue;
          const int x = int(std::lround(v.eyeX - sc.windowW / 2.0 + (int(rng() % 3) - 1)));
          const int y = int(std::lround(v.eyeY + s.t->centreDrop - sc.windowH / 2.0 + (int(rng() % 3) - 1)));
          if (x < 0 || y < 0 || x + sc.windowW + 2 > v.image.width || y + sc.windowH + 2 > v.image.height)
            continue;
          Sample smp = cutSample(v.image, x, y, int(si), sc);
          const auto placed = placeAll(c, sc);
          if (runCascade(c, placed, sc, smp.integral, 0, 0, nullptr, int(c.stages.size())) == -1 ||
              c.stages.empty())
            found[k].push_back(std::move(smp));
        }
      }
    }
    for (auto& f : found) {
      for (auto& smp : f) {
        if (int(out.size()) < want) out.push_back(std::move(smp));
      }
    }
    ++round;
  }
  return out;
}

// Windows that every stage so far accepts and that hold no eye: the next stage's negatives.
std::vector<Sample> mineNegatives(const Sources& s, const Cascade& c, int want, uint32_t seed,
                                  const Options& o, double& acceptance) {
  std::vector<Sample> out;
  long scanned = 0, accepted = 0;
  uint32_t round = 0;
  std::vector<std::vector<std::vector<Placed>>> placed;
  for (const auto& sc : s.scales) placed.push_back(placeAll(c, sc));
  while (int(out.size()) < want && round < 60) {
    std::vector<std::vector<Sample>> found(256);
    std::vector<long> sc(256, 0), ac(256, 0);
#pragma omp parallel for num_threads(o.threads) schedule(dynamic, 4)
    for (int k = 0; k < 256; ++k) {
      std::mt19937 rng(mix(seed, round * 256 + k));
      for (const View& v : randomViews(s, mix(seed + 7, round * 256 + k), true)) {
        const Integral in = integralOf(v.image);
        std::vector<std::pair<int, std::pair<int, int>>> passing;
        for (size_t si = 0; si < s.scales.size(); ++si) {
          const Scale& scale = s.scales[si];
          for (const auto& [x, y] : scanGrid(s.t->family, scale, v.image.width, v.image.height)) {
            if (x + scale.windowW + 2 > v.image.width || y + scale.windowH + 2 > v.image.height) continue;
            if (labelOf(*s.t, v, scale, x, y) != Label::kNegative) continue;
            ++sc[k];
            if (!c.stages.empty() &&
                runCascade(c, placed[si], scale, in, x, y, nullptr, int(c.stages.size())) != -1)
              continue;
            ++ac[k];
            passing.push_back({int(si), {x, y}});
          }
        }
        std::shuffle(passing.begin(), passing.end(), rng);
        if (passing.size() > 24) passing.resize(24);
        for (const auto& [si, xy] : passing)
          found[k].push_back(cutSample(v.image, xy.first, xy.second, si, s.scales[si]));
      }
    }
    for (int k = 0; k < 256; ++k) {
      scanned += sc[k];
      accepted += ac[k];
      for (auto& smp : found[k]) {
        if (int(out.size()) < want) out.push_back(std::move(smp));
      }
    }
    ++round;
  }
  acceptance = scanned ? double(accepted) / double(scanned) : 0;
  return out;
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  writeFile(path, bytes.data(), bytes.size());
}

void writePreview(const Options& o, const Sources& s) {
  std::vector<Sample> none;
  const Cascade empty{s.t->family, s.t->windowW, s.t->windowH, {}};
  std::vector<View> views;
  for (uint32_t k = 0; views.size() < 16; ++k) {
    for (auto& v : randomViews(s, mix(o.seed, k), k % 4 == 3)) views.push_back(std::move(v));
  }
  const int cw = 90, ch = 108, cols = 8;
  std::vector<uint8_t> sheet(size_t(cols * cw) * 2 * ch * 3, 0);
  for (int k = 0; k < 16; ++k) {
    const View& v = views[k];
    for (int y = 0; y < v.image.height && y < ch; ++y) {
      for (int x = 0; x < v.image.width && x < cw; ++x) {
        uint8_t* d = &sheet[((size_t(k / cols) * ch + y) * cols * cw + (k % cols) * cw + x) * 3];
        d[0] = d[1] = d[2] = v.image.at(x, y);
        const bool mark =
            v.eyeX >= 0 && std::abs(x - v.eyeX) < 1 && std::abs(y - v.eyeY - s.t->centreDrop) < 1;
        if (mark) d[0] = 255, d[1] = d[2] = 0;
      }
    }
  }
  if (!stbi_write_png(o.preview.c_str(), cols * cw, 2 * ch, 3, sheet.data(), cols * cw * 3))
    throw std::runtime_error("cannot write " + o.preview);
  std::printf("wrote %s\n", o.preview.c_str());
}

// What a run's cascade depends on: the threads only share the work out.
RunKey runKey(const Options& o) {
  RunKey key;
  key.add("--cascade", o.cascade);
  key.add("--seed", double(o.seed));
  key.add("--positives", double(o.positives));
  key.add("--negatives", double(o.negatives));
  key.add("--pool", double(o.pool));
  key.add("--nv21-share", o.nv21Share);
  key.add("the faces' files", facesFingerprint(o.data));
  std::vector<std::string> photos;
  for (const char* name : kPhotoNames) photos.push_back(o.photos + "/" + name);
  key.add("the photographs", filesFingerprint(photos));
  return key;
}

// A checkpoint: the key's lines, "stages<TAB>N", "generator<TAB>" and the generator's state, a line
// "cascade", then the stages in the family's stored form.
void saveCheckpoint(const std::string& path, const RunKey& key, const Target& t, const Cascade& c,
                    const std::mt19937& rng) {
  std::ostringstream head;
  head << key.text() << "stages\t" << c.stages.size() << "\ngenerator\t" << rng << "\ncascade\n";
  const std::string text = head.str();
  std::vector<uint8_t> bytes(text.begin(), text.end());
  const auto stored = t.family == Family::kFine ? storeFine(c) : storeCoarse(c);
  bytes.insert(bytes.end(), stored.begin(), stored.end());
  writeBytes(path, bytes);
}

void loadCheckpoint(const std::string& path, const RunKey& key, const Target& t, Cascade& c,
                    std::mt19937& rng) {
  const std::vector<uint8_t> bytes = readFile(path);
  const std::string all(bytes.begin(), bytes.end());
  const size_t at = all.find("\ncascade\n");
  const size_t stagesAt = all.find("stages\t"), generatorAt = all.find("\ngenerator\t");
  if (at == std::string::npos || stagesAt == std::string::npos || generatorAt == std::string::npos ||
      stagesAt > generatorAt || generatorAt > at)
    throw std::runtime_error(path + " is no checkpoint of this trainer");
  key.check(all.substr(0, stagesAt), path, "--fresh starts afresh");
  std::istringstream generator(all.substr(generatorAt + 11, at - generatorAt - 11));
  generator >> rng;
  const long stages = std::strtol(all.c_str() + stagesAt + 7, nullptr, 10);
  c = loadStored(t.family, std::vector<uint8_t>(bytes.begin() + long(at) + 9, bytes.end()));
  if (generator.fail() || long(c.stages.size()) != stages || c.stages.size() > t.stageSizes.size())
    throw std::runtime_error(path + " is damaged (--fresh starts afresh)");
}

int run(const Options& o) {
  const Target t = targetOf(o.cascade);
  std::vector<Face> all = loadFaces(o.data, Split::kTraining, o.threads);
  std::vector<Face> frontal;
  for (auto& f : all) {
    if (f.frontal) frontal.push_back(std::move(f));
  }
  all.clear();
  if (frontal.empty())
    throw std::runtime_error("no frontal training faces in " + o.data + "/faces/frontal.txt");
  const std::vector<Photo> photos = loadPhotos(o.photos);
  std::printf(
      "%s cascade: %zu frontal training faces, %zu photographs, %.0f%% of the views from NV21 frames\n",
      t.name.c_str(), frontal.size(), photos.size(), 100.0 * o.nv21Share);
  std::fflush(stdout);
  Sources s{&t, &frontal, &photos,
            t.family == Family::kFine ? fineScales(t.windowW, t.windowH) : coarseScales(t.windowW, t.windowH),
            o.nv21Share};
  if (!o.preview.empty()) {
    writePreview(o, s);
    return 0;
  }
  std::filesystem::create_directories(o.work);
  const std::string stem = o.work + "/" + t.file;
  Cascade c{t.family, t.windowW, t.windowH, {}};
  int featuresLeft = std::accumulate(t.stageSizes.begin(), t.stageSizes.end(), 0);
  int extraLeft = t.extraBudget, fourLeft = std::max(t.typeFour, 0);
  // An uninterrupted run draws the boosting's features from one generator through all stages; a
  // checkpoint keeps its state.
  std::mt19937 rng(mix(o.seed, 0));
  const std::string checkpoint = stem + ".checkpoint";
  if (std::filesystem::exists(stem + ".partial")) {
    if (!o.fresh)
      throw std::runtime_error(stem +
                               ".partial holds stages of a run whose options it does not record: "
                               "remove it, or give --fresh");
    std::filesystem::remove(stem + ".partial");
  }
  const RunKey key = runKey(o);
  if (o.fresh) std::filesystem::remove(checkpoint);
  if (std::filesystem::exists(checkpoint)) {
    loadCheckpoint(checkpoint, key, t, c, rng);
    for (const auto& st : c.stages) {
      for (const auto& f : st.features) {
        --featuresLeft;
        extraLeft -= extraWords(f.f.type);
        fourLeft -= f.f.type == 4;
      }
    }
    std::printf("resuming from %s after %zu stages\n", checkpoint.c_str(), c.stages.size());
  }
  for (size_t k = c.stages.size(); k < t.stageSizes.size(); ++k) {
    const auto start = std::chrono::steady_clock::now();
    const auto pos = collectPositives(s, c, o.positives, mix(o.seed, 1000 + uint32_t(k)), o);
    double acceptance = 0;
    const auto neg = mineNegatives(s, c, o.negatives, mix(o.seed, 2000 + uint32_t(k)), o, acceptance);
    std::printf("stage %zu: %zu positives, %zu negatives (the stages so far pass %.3g of non-eye windows)\n",
                k + 1, pos.size(), neg.size(), acceptance);
    std::fflush(stdout);
    // Once the stages so far pass almost nothing, the rest of the negatives are plain windows.
    auto negatives = neg;
    if (int(negatives.size()) < o.negatives) {
      const Cascade none{t.family, t.windowW, t.windowH, {}};
      double ignored = 0;
      auto more = mineNegatives(s, none, o.negatives - int(negatives.size()), mix(o.seed, 3000 + uint32_t(k)),
                                o, ignored);
      for (auto& m : more) negatives.push_back(std::move(m));
    }
    if (pos.empty() || negatives.empty())
      throw std::runtime_error(
          "stage " + std::to_string(k + 1) + " found no " +
          (pos.empty() ? "eye windows in the frontal training faces" : "windows without an eye"));
    const StageResult r =
        boostStage(t, pos, negatives, s.scales, t.stageSizes[k], featuresLeft, extraLeft, fourLeft, o, rng);
    c.stages.push_back(r.stage);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("stage %zu: %d features, threshold %d, hit %.4f, false alarm %.4f (%.0f s)\n", k + 1,
                t.stageSizes[k], r.stage.threshold, r.hit, r.falseAlarm, secs);
    std::fflush(stdout);
    saveCheckpoint(checkpoint, key, t, c, rng);
  }
  const auto bytes = t.family == Family::kFine ? storeFine(c) : storeCoarse(c);
  if (bytes.size() != t.bytes)
    throw std::runtime_error("stored cascade has " + std::to_string(bytes.size()) + " bytes, not " +
                             std::to_string(t.bytes));
  writeBytes(o.work + "/" + t.file, bytes);
  std::printf("wrote %s/%s (%zu bytes)\n", o.work.c_str(), t.file.c_str(), bytes.size());
  if (t.family == Family::kCoarse) {
    const auto restated = storeFine(fineFromCoarse(c));
    writeBytes(o.work + "/" + kLocationFile, restated);
    std::printf("wrote %s/%s (%zu bytes)\n", o.work.c_str(), kLocationFile, restated.size());
  }
  return 0;
}

}  // namespace
}  // namespace praxon::tools

int main(int argc, char** argv) {
  try {
    return praxon::tools::run(praxon::tools::parse(argc, argv));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "praxon-train-cascades: %s\n", e.what());
    return 1;
  }
}
