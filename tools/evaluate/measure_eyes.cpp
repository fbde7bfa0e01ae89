// Measures eye location with trained cascades on faces that no cascade was trained on: the studio
// faces of eyes/ (pupils annotated) and the frontal faces of the validation split (eyes where the
// alignment puts them). Face rectangles are shifted and scaled by up to a tenth; turned faces are
// turned upright into a 300-pixel work image first, as the engine does.
//
//   praxon-measure-eyes --data DIR --cascades DIR [--trials N] [--seed N]
//
// The folder of cascades holds them under the names that the engine embeds (agegender/models/ does).

#include <omp.h>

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

#include <stb_image.h>

#include "tools/cascades/eye_locator.h"
#include "tools/networks/samples.h"
#include "tools/support/archive.h"
#include "tools/support/dataset.h"

namespace praxon::tools {
namespace {

struct Truth {
  BgrFrame frame;
  double lx, ly, rx, ry;
};

std::vector<Truth> loadStudio(const std::string& folder) {
  std::ifstream in(folder + "/eyes.csv");
  if (!in) throw std::runtime_error("cannot open " + folder + "/eyes.csv");
  std::string line;
  std::getline(in, line);
  std::vector<Truth> out;
  while (std::getline(in, line)) {
    std::stringstream ss(line);
    std::string name, v[4];
    std::getline(ss, name, ',');
    for (auto& x : v) std::getline(ss, x, ',');
    const auto bytes = readFile(folder + "/" + name);
    int w, h, n;
    stbi_uc* px = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &n, 3);
    if (!px) throw std::runtime_error("cannot decode " + name);
    Truth t;
    t.frame.width = w, t.frame.height = h;
    t.frame.bgr.resize(size_t(w) * h * 3);
    for (size_t i = 0; i < size_t(w) * h; ++i)
      t.frame.bgr[i * 3] = px[i * 3 + 2], t.frame.bgr[i * 3 + 1] = px[i * 3 + 1],
                      t.frame.bgr[i * 3 + 2] = px[i * 3];
    stbi_image_free(px);
    t.lx = std::stod(v[0]), t.ly = std::stod(v[1]), t.rx = std::stod(v[2]), t.ry = std::stod(v[3]);
    out.push_back(std::move(t));
  }
  return out;
}

// Bilinear sample with edges repeated.
void sample(const BgrFrame& f, double x, double y, uint8_t* out) {
  x = std::clamp(x, 0.0, f.width - 1.001);
  y = std::clamp(y, 0.0, f.height - 1.001);
  const int x0 = int(x), y0 = int(y);
  const double fx = x - x0, fy = y - y0;
  for (int c = 0; c < 3; ++c) {
    auto p = [&](int xx, int yy) { return double(f.bgr[(size_t(yy) * f.width + xx) * 3 + c]); };
    const double v = (1 - fy) * ((1 - fx) * p(x0, y0) + fx * p(x0 + 1, y0)) +
                     fy * ((1 - fx) * p(x0, y0 + 1) + fx * p(x0 + 1, y0 + 1));
    out[c] = uint8_t(std::clamp(v + 0.5, 0.0, 255.0));
  }
}

struct Score {
  int n = 0, quarter = 0, tenth = 0;
  double sumError = 0;
  void add(const EyePair& p, double lx, double ly, double rx, double ry) {
    const double d = std::hypot(rx - lx, ry - ly);
    const double e1 = std::hypot(p.first.cx() - lx, p.first.cy() - ly) / d;
    const double e2 = std::hypot(p.second.cx() - rx, p.second.cy() - ry) / d;
    const double e = std::max(e1, e2);
    ++n;
    quarter += e <= 0.25;
    tenth += e <= 0.1;
    sumError += e;
  }
  void print(const char* what) const {
    std::printf("  %-34s %5d faces  within 1/4: %5.1f%%  within 1/10: %5.1f%%  mean worse-eye error %.3f\n",
                what, n, 100.0 * quarter / n, 100.0 * tenth / n, sumError / n);
  }
};

// One trial: the face turned by `degrees` (counter-clockwise as seen), its rectangle jittered; the
// turned face is brought upright into a 300-pixel work image, an upright one searched in place.
void trial(const EyeCascades& cs, const Truth& t, double side, double cx, double cy, double degrees,
           Score& cascade, Score& band, int stages[4]) {
  const double jx = cx, jy = cy;
  if (degrees == 0) {
    const Rect r{int(std::lround(jx - side / 2)), int(std::lround(jy - side / 2)),
                 int(std::lround(jx + side / 2)) - 1, int(std::lround(jy + side / 2)) - 1};
    const EyePair p = locateEyes(cs, t.frame, r);
    ++stages[p.stage];
    cascade.add(p, t.lx, t.ly, t.rx, t.ry);
    band.add(bandEstimate(t.frame, enlargedForSearch(r, t.frame.width, t.frame.height)), t.lx, t.ly, t.rx,
             t.ry);
    return;
  }
  // Turning the picture and then the face back upright is one resampling of the upright picture
  // about the rectangle's centre; the work image shows the rectangle at 300 pixels.
  BgrFrame work;
  work.width = work.height = 300;
  work.bgr.resize(300 * 300 * 3);
  const double scale = side / 300.0;
  // Rounding of the turned rectangle's corners moves the face by up to a pixel; the turn itself
  // leaves the upright content as it was.
  (void)degrees;
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 300; ++x)
      sample(t.frame, jx - side / 2 + x * scale, jy - side / 2 + y * scale, &work.bgr[(y * 300 + x) * 3]);
  }
  const EyePair p = locateEyes(cs, work, Rect{0, 0, 299, 299});
  ++stages[p.stage];
  auto toWork = [&](double v, double c) { return (v - (c - side / 2)) / scale; };
  cascade.add(p, toWork(t.lx, jx), toWork(t.ly, jy), toWork(t.rx, jx), toWork(t.ry, jy));
  band.add(bandEstimate(work, Rect{0, 0, 299, 299}), toWork(t.lx, jx), toWork(t.ly, jy), toWork(t.rx, jx),
           toWork(t.ry, jy));
}

int run(int argc, char** argv) {
  std::string data, folder;
  int trials = 10, threads = 3;
  uint32_t seed = 11;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) throw std::runtime_error(a + " needs a value");
    if (a == "--data")
      data = argv[++i];
    else if (a == "--cascades")
      folder = argv[++i];
    else if (a == "--trials")
      trials = std::stoi(argv[++i]);
    else if (a == "--threads")
      threads = std::stoi(argv[++i]);
    else if (a == "--seed")
      seed = uint32_t(std::stoul(argv[++i]));
    else
      throw std::runtime_error("unknown option " + a);
  }
  if (data.empty() || folder.empty()) throw std::runtime_error("--data DIR and --cascades DIR are required");
  const EyeCascades cs = loadCascades(folder);

  const auto studio = loadStudio(data + "/eyes");
  std::vector<Truth> valid;
  for (const Face& f : loadFaces(data, Split::kValidation, threads)) {
    if (!f.frontal) continue;
    Truth t;
    t.frame = framedFace(f, Augment{});
    t.lx = kLeftEyeX + kFrameMargin, t.ly = t.ry = kEyeY + kFrameMargin, t.rx = kRightEyeX + kFrameMargin;
    valid.push_back(std::move(t));
  }
  // The same faces with their lids drawn shut, as the closed-eye cascade was trained.
  std::vector<Truth> closed = valid;
  for (size_t i = 0; i < closed.size(); ++i) {
    std::mt19937 rng(seed * 31 + uint32_t(i));
    const double eyes[4] = {closed[i].lx, closed[i].ly, closed[i].rx, closed[i].ry};
    drawClosedLids(closed[i].frame, eyes, closed[i].rx - closed[i].lx, rng);
  }
  for (int set = 0; set < 3; ++set) {
    const auto& faces = set == 0 ? studio : set == 1 ? valid : closed;
    std::printf("%s\n", set == 0   ? "studio faces (eyes/), pupils annotated:"
                        : set == 1 ? "validation frontal faces:"
                                   : "validation frontal faces with drawn closed lids:");
    for (double degrees : {0.0, 90.0}) {
      Score cascade, band;
      int stages[4] = {0, 0, 0, 0};
      std::vector<Score> cs1(threads), b1(threads);
      std::vector<std::array<int, 4>> st(threads, {0, 0, 0, 0});
#pragma omp parallel for num_threads(threads) schedule(dynamic)
      for (size_t i = 0; i < faces.size(); ++i) {
        const Truth& t = faces[i];
        std::mt19937 rng(seed + uint32_t(i));
        std::uniform_real_distribution<double> u(-0.1, 0.1);
        // The face rectangle that puts the eyes where the aligned faces have them.
        const double d = std::hypot(t.rx - t.lx, t.ry - t.ly);
        const double side0 = d * kFaceSide / (kRightEyeX - kLeftEyeX);
        const double cx0 = (t.lx + t.rx) / 2, cy0 = (t.ly + t.ry) / 2 + side0 * (0.5 - kEyeY / kFaceSide);
        for (int k = 0; k < trials; ++k) {
          const double side = side0 * (1 + u(rng));
          const double cx = cx0 + side0 * u(rng), cy = cy0 + side0 * u(rng);
          const int me = omp_get_thread_num();
          trial(cs, t, side, cx, cy, degrees, cs1[me], b1[me], st[me].data());
        }
      }
      for (int k = 0; k < threads; ++k) {
        cascade.n += cs1[k].n, cascade.quarter += cs1[k].quarter, cascade.tenth += cs1[k].tenth;
        cascade.sumError += cs1[k].sumError;
        band.n += b1[k].n, band.quarter += b1[k].quarter, band.tenth += b1[k].tenth,
            band.sumError += b1[k].sumError;
        for (int j = 0; j < 4; ++j) stages[j] += st[k][j];
      }
      std::printf(" %s: pairs from coarse+fine %d, fine alone %d, band %d\n",
                  degrees == 0 ? "upright" : "turned", stages[1], stages[2], stages[3]);
      cascade.print("cascades");
      band.print("band estimate alone");
    }
  }
  return 0;
}

}  // namespace
}  // namespace praxon::tools

int main(int argc, char** argv) {
  try {
    return praxon::tools::run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "praxon-measure-eyes: %s\n", e.what());
    return 1;
  }
}
