// Measures the flash-eye corrector on the flash photographs of red-eye/, at their own size and scaled
// up as a phone's photograph shows a face: the eye points are the centres of the red pupils, found in
// the photograph; each scale runs the corrector with the starting parameters for its eye distance (or
// a fixed set, or with one parameter changed), and each eye is judged by the pixels of its pupil
// that a person sees as red before and after, bright or dark, and by the pixels darkened outside its
// pupil. A face loses all its red, keeps a red rim or crescent by the dark disc painted on a pupil,
// or keeps a red pupil left alone; dark painted outside the pupil is counted apart from these.
//
//   praxon-measure-flash-eyes --data DIR [--scales 1,2,4,8] [--fixed] [--set NAME=VALUE ...]
//                             [--sheet PREFIX] [--diagnose] [--quiet]
//
// --fixed runs the single starting point chosen before for some 85 pixels between the eyes (roiRatio
// 0.56, maxRoiSide 128, detection thresholds 76 to 110, blue-bright Cr - Cb 24) at every scale;
// --set changes one parameter after the starting point is made (roiRatio, maxRoiSide, minRoiSide,
// maxDetectThreshold, minDetectThreshold, minCRDetectRED, minDeltaYCRRED, minDeltaCBCRRED, the same
// three for blue-bright faces (minCRDetectionRED2, minDeltaYCRRED2, minDeltaCBCRRED2), minCBDetectBLUE,
// minDeltaCBCRBLUE, maxLumaHistIntensity, blueBrightDetectEnable);
// --sheet writes PREFIX-<scale>x.png, a row per face: each eye before, after, and after with the red
// that is left marked cyan and the dark outside the pupil yellow;
// --diagnose adds, per face, what the corrector's steps find in each eye's window and where the red
// that is left lies: inside the painted disc (its ring took the colour of red pixels beside it) or
// outside it.

#include <praxon/ZanFlashEyes.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/evaluate/seen_red.h"
#include "tools/support/options.h"

namespace praxon::tools {
namespace {

struct Photo {
  std::string name;
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  double eyes[4] = {};  // centres of the red pupils, first the left-hand one
  bool frontal = false;
};

uint8_t clampByte(double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

// Full-range BT.601, as `praxon flash-eyes` converts a photograph.
void ycc(const uint8_t* p, double& y, double& cr, double& cb) {
  y = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
  cr = 128 + 0.5 * p[0] - 0.418688 * p[1] - 0.081312 * p[2];
  cb = 128 - 0.168736 * p[0] - 0.331264 * p[1] + 0.5 * p[2];
}

// A reddish pixel, for finding the pupils.
bool isReddish(double y, double cr, double cb) {
  const double r = y + 1.402 * (cr - 128), g = y - 0.344136 * (cb - 128) - 0.714136 * (cr - 128),
               b = y + 1.772 * (cb - 128);
  return r >= 90 && r >= 1.8 * std::max(g, b);
}

// A pixel that a person sees as red (see looksRed). Of the pixels 0.2 to 0.4 eye distances from the
// pupils of the photographs, at their size and twice it, under 3 % pass on every face but one with
// dark skin (14 %); judge takes a pupil as the red connected to its centre, which keeps those out.
bool isRed(double y, double cr, double cb) {
  return looksRed(y + 1.402 * (cr - 128), y - 0.344136 * (cb - 128) - 0.714136 * (cr - 128),
                  y + 1.772 * (cb - 128));
}

// Frontal photographs have their eyes near these points; the pupil is the centre of the red pixels
// within 14 pixels of each.
constexpr double kNominal[4] = {69, 68, 154, 68};
constexpr int kSearch = 14, kMinRed = 12;

Photo loadPhoto(const std::filesystem::path& path) {
  Photo p;
  p.name = path.stem().string();
  int n;
  stbi_uc* px = stbi_load(path.string().c_str(), &p.width, &p.height, &n, 3);
  if (!px) throw std::runtime_error("cannot read " + path.string());
  if (p.width < 2 || p.height < 2) {
    stbi_image_free(px);
    throw std::runtime_error(path.string() + " is smaller than 2 x 2 pixels");
  }
  p.rgb.assign(px, px + size_t(p.width) * p.height * 3);
  stbi_image_free(px);
  // Three of the photographs show faces turned away, judged by eye.
  p.frontal = p.name != "train_20520" && p.name != "train_23832" && p.name != "train_4127";
  for (int e = 0; e < 2; ++e) {
    double sx = 0, sy = 0;
    int count = 0;
    for (int y = int(kNominal[2 * e + 1]) - kSearch; y <= int(kNominal[2 * e + 1]) + kSearch; ++y) {
      for (int x = int(kNominal[2 * e]) - kSearch; x <= int(kNominal[2 * e]) + kSearch; ++x) {
        if (x < 0 || y < 0 || x >= p.width || y >= p.height) continue;
        double Y, cr, cb;
        ycc(&p.rgb[(size_t(y) * p.width + x) * 3], Y, cr, cb);
        if (isReddish(Y, cr, cb)) sx += x, sy += y, ++count;
      }
    }
    if (count < kMinRed) {
      p.frontal = false;
      continue;
    }
    p.eyes[2 * e] = sx / count;
    p.eyes[2 * e + 1] = sy / count;
  }
  return p;
}

// Bilinear enlargement by a whole factor, pixel centres aligned.
std::vector<uint8_t> enlarged(const Photo& p, int s) {
  const int w = p.width * s, h = p.height * s;
  std::vector<uint8_t> out(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    const double fy = std::clamp((y + 0.5) / s - 0.5, 0.0, p.height - 1.0);
    const int y0 = std::min(int(fy), p.height - 2);
    const double ty = fy - y0;
    for (int x = 0; x < w; ++x) {
      const double fx = std::clamp((x + 0.5) / s - 0.5, 0.0, p.width - 1.0);
      const int x0 = std::min(int(fx), p.width - 2);
      const double tx = fx - x0;
      for (int c = 0; c < 3; ++c) {
        auto at = [&](int xx, int yy) { return double(p.rgb[(size_t(yy) * p.width + xx) * 3 + c]); };
        out[(size_t(y) * w + x) * 3 + c] =
            clampByte((1 - ty) * ((1 - tx) * at(x0, y0) + tx * at(x0 + 1, y0)) +
                      ty * ((1 - tx) * at(x0, y0 + 1) + tx * at(x0 + 1, y0 + 1)));
      }
    }
  }
  return out;
}

struct Frame {
  int width = 0, height = 0;
  std::vector<uint8_t> bytes;  // luma rows, then V, U rows
  uint8_t* luma() { return bytes.data(); }
  uint8_t* chroma() { return bytes.data() + size_t(width) * height; }
  double y(int x, int yy) const { return bytes[size_t(yy) * width + x]; }
  double cr(int x, int yy) const { return bytes[size_t(width) * height + size_t(yy / 2) * width + (x & ~1)]; }
  double cb(int x, int yy) const {
    return bytes[size_t(width) * height + size_t(yy / 2) * width + (x & ~1) + 1];
  }
};

Frame toFrame(const std::vector<uint8_t>& rgb, int w, int h) {
  Frame f{w, h, std::vector<uint8_t>(size_t(w) * h * 3 / 2)};
  for (size_t i = 0; i < size_t(w) * h; ++i) {
    double Y, cr, cb;
    ycc(&rgb[i * 3], Y, cr, cb);
    f.bytes[i] = clampByte(Y);
  }
  for (int y = 0; y < h / 2; ++y) {
    for (int x = 0; x < w / 2; ++x) {
      double sum[3] = {0, 0, 0};
      for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 3; ++c) sum[c] += rgb[(size_t(2 * y + k / 2) * w + 2 * x + k % 2) * 3 + c] / 4.0;
      const uint8_t avg[3] = {clampByte(sum[0]), clampByte(sum[1]), clampByte(sum[2])};
      double Y, cr, cb;
      ycc(avg, Y, cr, cb);
      uint8_t* vu = f.chroma() + size_t(y) * w + 2 * x;
      vu[0] = clampByte(cr);
      vu[1] = clampByte(cb);
    }
  }
  return f;
}

void toRgb(const Frame& f, int x, int y, uint8_t* out) {
  const double l = f.y(x, y), v = f.cr(x, y) - 128, u = f.cb(x, y) - 128;
  out[0] = clampByte(l + 1.402 * v);
  out[1] = clampByte(l - 0.344136 * u - 0.714136 * v);
  out[2] = clampByte(l + 1.772 * u);
}

struct Options {
  std::string data, sheet, photos;
  std::vector<int> scales{1, 2, 4, 8};
  bool fixed = false, quiet = false, diagnose = false;
  std::vector<std::pair<std::string, double>> set;
};

void apply(flashEyeInputParams_t& p, const std::string& name, double v) {
  if (name == "roiRatio")
    p.roiRatio = float(v);
  else if (name == "maxRoiSide")
    p.maxRoiSide = int32_t(v);
  else if (name == "minRoiSide")
    p.minRoiSide = int32_t(v);
  else if (name == "maxDetectThreshold")
    p.maxDetectThreshold = int32_t(v);
  else if (name == "minDetectThreshold")
    p.minDetectThreshold = int32_t(v);
  else if (name == "minCRDetectRED")
    p.minCRDetectRED = int32_t(v);
  else if (name == "minDeltaYCRRED")
    p.minDeltaYCRRED = int32_t(v);
  else if (name == "minDeltaCBCRRED")
    p.minDeltaCBCRRED = int32_t(v);
  else if (name == "minCRDetectionRED2")
    p.minCRDetectionRED2 = int32_t(v);
  else if (name == "minDeltaYCRRED2")
    p.minDeltaYCRRED2 = int32_t(v);
  else if (name == "minDeltaCBCRRED2")
    p.minDeltaCBCRRED2 = int32_t(v);
  else if (name == "minCBDetectBLUE")
    p.minCBDetectBLUE = int32_t(v);
  else if (name == "minDeltaCBCRBLUE")
    p.minDeltaCBCRBLUE = int32_t(v);
  else if (name == "maxLumaHistIntensity")
    p.maxLumaHistIntensity = int32_t(v);
  else if (name == "blueBrightDetectEnable")
    p.blueBrightDetectEnable = uint8_t(v != 0);
  else
    throw std::runtime_error("--set does not know " + name);
}

// One eye judged in a disc of 0.15 eye distances about its point. Its pupil is the red seen there
// before that belongs to the eye: the pixels 8-connected through red ones to the red within 0.05 eye
// distances of the point (the glint at the centre is not red), so that reddish skin or an eyelid's
// rim beside the eye is not counted. redAfter counts the pupil's pixels still red after, redInDisc
// those of them that the corrector painted (a ring that took the colour of red pixels beside it);
// painted counts the pupil's pixels whose luma it changed.
// darkOutside counts the pixels of the eye's window, 0.4 eye distances about the point, darkened by
// more than 30 levels outside the pupil grown by a thirtieth of the eye distance. `marks` covers the
// window from (left, top): 1 where red is left, 2 where it was darkened outside the pupil.
struct EyeJudgement {
  int redBefore = 0, redAfter = 0, redInDisc = 0, darkOutside = 0, painted = 0;
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> marks;
  uint8_t mark(int x, int y) const {
    return x < left || y < top || x >= left + width || y >= top + height
               ? 0
               : marks[size_t(y - top) * width + x - left];
  }
};

EyeJudgement judge(const Frame& before, const Frame& after, double ex, double ey, double d) {
  EyeJudgement j;
  const int wr = int(std::ceil(0.4 * d));
  j.left = std::max(0, int(ex) - wr), j.top = std::max(0, int(ey) - wr);
  j.width = std::min(before.width - 1, int(ex) + wr) - j.left + 1;
  j.height = std::min(before.height - 1, int(ey) + wr) - j.top + 1;
  const int w = j.width, h = j.height;
  j.marks.assign(size_t(w) * h, 0);
  const double r = std::ceil(0.15 * d), seed = std::max(1.5, 0.05 * d);
  auto within = [&](int x, int y, double radius) {
    const double dx = j.left + x - ex, dy = j.top + y - ey;
    return dx * dx + dy * dy <= radius * radius;
  };
  // 1: red before inside the disc; 2: of the pupil.
  std::vector<uint8_t> pupil(size_t(w) * h, 0);
  std::vector<int> todo;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int fx = j.left + x, fy = j.top + y;
      if (!within(x, y, r) || !isRed(before.y(fx, fy), before.cr(fx, fy), before.cb(fx, fy))) continue;
      pupil[size_t(y) * w + x] = 1;
      if (within(x, y, seed)) todo.push_back(y * w + x);
    }
  for (int at : todo) pupil[size_t(at)] = 2;
  while (!todo.empty()) {
    const int at = todo.back(), x = at % w, y = at / w;
    todo.pop_back();
    for (int yy = std::max(0, y - 1); yy <= std::min(h - 1, y + 1); ++yy)
      for (int xx = std::max(0, x - 1); xx <= std::min(w - 1, x + 1); ++xx)
        if (pupil[size_t(yy) * w + xx] == 1) pupil[size_t(yy) * w + xx] = 2, todo.push_back(yy * w + xx);
  }
  const int grow = std::max(2, int(std::lround(d / 30)));
  std::vector<uint8_t> grown(size_t(w) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (pupil[size_t(y) * w + x] != 2) continue;
      const int fx = j.left + x, fy = j.top + y;
      ++j.redBefore;
      j.painted += after.y(fx, fy) != before.y(fx, fy);
      if (isRed(after.y(fx, fy), after.cr(fx, fy), after.cb(fx, fy))) {
        ++j.redAfter;
        j.redInDisc += after.y(fx, fy) != before.y(fx, fy);
        j.marks[size_t(y) * w + x] = 1;
      }
      for (int yy = std::max(0, y - grow); yy <= std::min(h - 1, y + grow); ++yy)
        for (int xx = std::max(0, x - grow); xx <= std::min(w - 1, x + grow); ++xx)
          grown[size_t(yy) * w + xx] = 1;
    }
  // Darkening anywhere in the eye's window, not only near the pupil.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int fx = j.left + x, fy = j.top + y;
      if (!grown[size_t(y) * w + x] && after.y(fx, fy) < before.y(fx, fy) - 30) {
        ++j.darkOutside;
        j.marks[size_t(y) * w + x] = 2;
      }
    }
  return j;
}

// What a person sees left of an eye's red. None: at most 5 % of its pupil's red pixels stay red, a
// trace on the edge of the painted disc (a ring a pixel wide about a pupil 10 pixels in radius
// would be 20 %). A rim: more stay about or beside the dark disc painted on the pupil (a ring, or a
// crescent where the disc is off its centre). Else the red pupil, which the corrector left alone
// (it painted under a tenth of it); so is an eye with no red seen before, which cannot be judged and
// must not pass as corrected.
enum class RedLeft { none, rim, pupil };
RedLeft redLeft(const EyeJudgement& j) {
  if (j.redBefore == 0) return RedLeft::pupil;
  if (j.redAfter * 100 <= j.redBefore * 5) return RedLeft::none;
  return j.painted * 10 >= j.redBefore ? RedLeft::rim : RedLeft::pupil;
}
// Dark painted outside the pupil: more than a tenth of the pupil's red pixels (more than a thin edge
// of the painted disc) darkened outside it.
bool darkOutside(const EyeJudgement& j) { return j.darkOutside * 10 > j.redBefore; }

// What the corrector's steps find in each eye's window of the frame before: the pupil threshold, the
// blobs above it, the pupil candidates among them, the blob nearest the eye point and the red pixels
// of the window. The corrector has run, so that it knows the eye distance.
// Returns what stops the pair, judged from the nearest blobs: "no candidate" (an eye has none), "glint
// merged" (the blob at an eye point is larger than a pupil may be), "areas differ" (the two eyes'
// blobs differ by more than 80 % of the smaller one and more than 8 pixels, so that they cannot
// pair), or "" when none of these.
std::string diagnose(android::ZanFlashEyes& fe, const flashEyeInputParams_t& p, const Frame& f,
                     const double eyes[4], double d, int w, int h) {
  int areas[2] = {0, 0};
  bool merged = false, none = false;
  int32_t s = int32_t(float(int32_t(d)) * p.roiRatio);
  if (w > 100 && s < p.minRoiSide) s = p.minRoiSide;
  s = std::min({s, p.maxRoiSide, w - 1, h - 1});
  const int n = s * s, q = int(d) / 60;
  const int minArea = std::min(q * q, 40), maxArea = int(int64_t(d) * int64_t(d) / 80);
  for (int e = 0; e < 2; ++e) {
    const int row = std::clamp(int(std::lround(eyes[2 * e + 1])) - s / 2, 0, h - 1 - s),
              col = std::clamp(int(std::lround(eyes[2 * e])) - s / 2, 0, w - 1 - s);
    std::vector<uint8_t> luma(n), cr(n), cb(n), thr(n), bin(n), labels(n), mask(n);
    for (int y = 0; y < s; ++y)
      for (int x = 0; x < s; ++x) {
        luma[y * s + x] = uint8_t(f.y(col + x, row + y));
        cr[y * s + x] = uint8_t(f.cr(col + x, row + y));
        cb[y * s + x] = uint8_t(f.cb(col + x, row + y));
      }
    int32_t hist[64], dark, bright;
    int32_t t = fe.calculateLumaThreshold(luma.data(), n, hist, &dark, &bright);
    if (bright - 24 > p.maxDetectThreshold) t = bright - 24;
    fe.threshold2val(luma.data(), thr.data(), n, t);
    fe.threshold2bin(thr.data(), bin.data(), n, t, 1);
    android::ZanFlashEyes::BlobList blobs;
    fe.FindBlobs(bin.data(), labels.data(), s, s, blobs, 5);
    for (int i = 0; i < n; ++i)
      if (bin[i] == 1) bin[i] = thr[i] = 0;
    android::Vector<android::ZanFlashEyes::roiData_t> cands;
    fe.SelectBlobCandidates(blobs, cands, thr.data(), labels.data(), s, s, minArea, maxArea, luma.data(),
                            cr.data(), cb.data());
    // The blob nearest the eye point.
    const int ex = int(std::lround(eyes[2 * e])) - col, ey = int(std::lround(eyes[2 * e + 1])) - row;
    int best = -1;
    double bestDist = 1e9;
    int area = 0, extent = 0;
    for (size_t b = 0; b < blobs.size(); ++b)
      for (size_t k = 0; k < blobs[b].size(); ++k) {
        const double dd = std::hypot(blobs[b][k].x - ex, blobs[b][k].y - ey);
        if (dd < bestDist) bestDist = dd, best = int(b);
      }
    double meanCr = 0;
    if (best >= 0) {
      const auto& blob = blobs[size_t(best)];
      int x0 = s, x1 = -1, y0 = s, y1 = -1;
      for (size_t k = 0; k < blob.size(); ++k) {
        x0 = std::min(x0, blob[k].x), x1 = std::max(x1, blob[k].x);
        y0 = std::min(y0, blob[k].y), y1 = std::max(y1, blob[k].y);
        meanCr += cr[size_t(blob[k].y) * s + blob[k].x];
      }
      area = int(blob.size());
      extent = std::max(x1 - x0, y1 - y0) + 1;
      meanCr /= double(area);
    }
    const int red = fe.detectRed(luma.data(), cr.data(), cb.data(), mask.data(), n, float(meanCr));
    areas[e] = area;
    none = none || cands.isEmpty();
    merged = merged || extent > 0.16 * d || area > maxArea;
    std::printf(
        "      eye %d: side %d threshold %d (bright %d)  blobs %zu  candidates %zu  nearest blob: "
        "area %d [%d, %d] extent %d [<= %.0f] at %.0f px  red %d [> area or > %.0f]\n",
        e + 1, s, t, bright, blobs.size(), cands.size(), area, minArea, maxArea, extent, 0.16 * d, bestDist,
        red, 0.06 * n);
  }
  if (none) return "no candidate";
  if (merged) return "glint merged";
  const int lo = std::min(areas[0], areas[1]), diff = std::abs(areas[0] - areas[1]);
  if (diff > std::max(0.8 * lo, 8.0)) return "areas differ";
  return "";
}

int run(const Options& o) {
  std::vector<Photo> photos;
  std::vector<std::filesystem::path> paths;
  for (const auto& e : std::filesystem::directory_iterator(o.data + "/red-eye"))
    if (e.path().extension() == ".jpg") paths.push_back(e.path());
  std::sort(paths.begin(), paths.end());
  std::vector<Photo> all;
  for (const auto& p : paths) {
    all.push_back(loadPhoto(p));
    if (all.back().frontal) photos.push_back(all.back());
  }
  if (all.empty()) throw std::runtime_error("no photographs (.jpg) in " + o.data + "/red-eye");
  if (!o.photos.empty()) {
    // Every photograph, seven to a row, with its name's order.
    constexpr int kSide = 224, kCols = 7;
    const int rows = int(all.size() + kCols - 1) / kCols;
    std::vector<uint8_t> sheet(size_t(kCols * kSide) * rows * kSide * 3, 255);
    for (size_t i = 0; i < all.size(); ++i)
      for (int y = 0; y < std::min(kSide, all[i].height); ++y)
        std::memcpy(&sheet[((size_t(i / kCols) * kSide + y) * kCols * kSide + (i % kCols) * kSide) * 3],
                    &all[i].rgb[size_t(y) * all[i].width * 3], size_t(std::min(kSide, all[i].width)) * 3);
    if (!stbi_write_png(o.photos.c_str(), kCols * kSide, rows * kSide, 3, sheet.data(), kCols * kSide * 3))
      throw std::runtime_error("cannot write " + o.photos);
    for (size_t i = 0; i < all.size(); ++i) std::printf("%zu %s\n", i, all[i].name.c_str());
    return 0;
  }
  if (photos.empty())
    throw std::runtime_error("no frontal photograph with two red pupils in " + o.data + "/red-eye");
  std::printf("%zu frontal photographs\n", photos.size());
  for (int s : o.scales) {
    // Faces by what is left of their red (none, a rim, a pupil), those with dark outside the pupil, and
    // those whose red is gone with nothing dark outside.
    int left[3] = {0, 0, 0}, dark = 0, corrected = 0, eyesClean = 0;
    constexpr int kCell = 96, kCells = 6;
    std::vector<uint8_t> sheet(size_t(kCells * kCell) * kCell * photos.size() * 3, 255);
    for (size_t i = 0; i < photos.size(); ++i) {
      const Photo& ph = photos[i];
      const int w = ph.width * s, h = ph.height * s;
      double eyes[4];
      for (int k = 0; k < 4; ++k) eyes[k] = ph.eyes[k] * s + (s - 1) / 2.0;
      const Frame before = toFrame(enlarged(ph, s), w, h);
      Frame after = before;
      const double d = std::hypot(eyes[2] - eyes[0], eyes[3] - eyes[1]);
      flashEyeInputParams_t params = flashEyeStartingParams(o.fixed ? 85 : int32_t(std::lround(d)));
      if (o.fixed) {  // the single starting point of before
        params.roiRatio = 0.56f;
        params.minDeltaCBCRRED2 = 24;
      }
      for (const auto& [name, v] : o.set) apply(params, name, v);
      Vq_faceEyes_t face{0,
                         0,
                         w,
                         h,
                         int32_t(std::lround(eyes[0])),
                         int32_t(std::lround(eyes[1])),
                         int32_t(std::lround(eyes[2])),
                         int32_t(std::lround(eyes[3]))};
      Vq_frameFaces_t faces{};
      faces.count = 1;
      faces.faces = &face;
      android::ZanFlashEyes::ZSLBuffers_t buffers{w, h, w, after.luma(), after.chroma()};
      int status;
      std::string why;
      {
        android::ZanFlashEyes corrector(params, &faces, &buffers);
        status = corrector.roiSelectAndConvertTo444();
        if (status == 0) status = corrector.process();
        corrector.convertColorsToSPu8();
        if (o.diagnose) why = diagnose(corrector, params, before, eyes, d, w, h);
      }
      const int out1 = faces.outcomes.size() > 0 ? faces.outcomes[0] : -1,
                out2 = faces.outcomes.size() > 1 ? faces.outcomes[1] : -1;
      const EyeJudgement a = judge(before, after, eyes[0], eyes[1], d),
                         b = judge(before, after, eyes[2], eyes[3], d);
      const RedLeft seen = std::max(redLeft(a), redLeft(b));
      const bool spilt = darkOutside(a) || darkOutside(b);
      ++left[int(seen)];
      eyesClean += (redLeft(a) == RedLeft::none) + (redLeft(b) == RedLeft::none);
      dark += spilt;
      corrected += seen == RedLeft::none && !spilt;
      static const char* const kLeft[3] = {"red gone", "RED RIM", "RED PUPIL"};  // by RedLeft
      if (!o.quiet)
        std::printf(
            "  %dx %-12s d %5.1f window %3d  status %d (eyes %d %d)  red %4d->%-4d %4d->%-4d  dark outside "
            "%4d %4d  %s%s %s\n",
            s, ph.name.c_str(), d,
            std::min(params.maxRoiSide, std::max(int(d * params.roiRatio), params.minRoiSide)), status, out1,
            out2, a.redBefore, a.redAfter, b.redBefore, b.redAfter, a.darkOutside, b.darkOutside,
            kLeft[int(seen)], spilt ? ", DARK OUTSIDE" : "", why.c_str());
      if (o.diagnose && !o.quiet)
        std::printf(
            "      red left in the painted disc / outside it: eye 1 %d / %d, eye 2 %d / %d; pupil painted: "
            "eye 1 %d, eye 2 %d\n",
            a.redInDisc, a.redAfter - a.redInDisc, b.redInDisc, b.redAfter - b.redInDisc, a.painted,
            b.painted);
      // Each eye before, after, and after with what was counted marked (red left cyan, dark outside the
      // pupil yellow), a square of half the eye distance about its point.
      for (int cell = 0; cell < kCells; ++cell) {
        const Frame& f = cell % 3 ? after : before;
        const EyeJudgement& judged = cell < 3 ? a : b;
        const double cx = eyes[2 * (cell / 3)], cy = eyes[2 * (cell / 3) + 1], side = 0.5 * d;
        for (int y = 0; y < kCell; ++y)
          for (int x = 0; x < kCell; ++x) {
            const int sx = std::clamp(int(cx - side / 2 + (x + 0.5) * side / kCell), 0, w - 1);
            const int sy = std::clamp(int(cy - side / 2 + (y + 0.5) * side / kCell), 0, h - 1);
            uint8_t* px = &sheet[((i * kCell + y) * kCells * kCell + cell * kCell + x) * 3];
            toRgb(f, sx, sy, px);
            static const uint8_t kMarked[3][3] = {{0, 0, 0}, {0, 255, 255}, {255, 255, 0}};
            const uint8_t m = cell % 3 == 2 ? judged.mark(sx, sy) : 0;
            if (m) std::memcpy(px, kMarked[m], 3);
          }
      }
    }
    std::printf(
        "%dx: of %zu faces %d lose all their red, %d keep a red rim by a dark disc, %d keep a red pupil left "
        "alone; "
        "%d have dark outside the pupil; %d lose all their red with nothing dark outside (eyes: %d of %zu "
        "lose all their red)\n",
        s, photos.size(), left[0], left[1], left[2], dark, corrected, eyesClean, 2 * photos.size());
    if (!o.sheet.empty()) {
      const std::string path = o.sheet + "-" + std::to_string(s) + "x.png";
      if (!stbi_write_png(path.c_str(), kCells * kCell, int(kCell * photos.size()), 3, sheet.data(),
                          kCells * kCell * 3))
        throw std::runtime_error("cannot write " + path);
    }
  }
  return 0;
}

}  // namespace
}  // namespace praxon::tools

int main(int argc, char** argv) {
  try {
    praxon::tools::Options o;
    praxon::tools::OptionReader r(argc, argv, {"--set"});
    while (r.next()) {
      if (r.is("--data"))
        o.data = r.text();
      else if (r.is("--sheet"))
        o.sheet = r.text();
      else if (r.is("--photos"))
        o.photos = r.text();
      else if (r.is("--fixed"))
        o.fixed = true;
      else if (r.is("--diagnose"))
        o.diagnose = true;
      else if (r.is("--quiet"))
        o.quiet = true;
      else if (r.is("--scales")) {
        o.scales = r.integers(1, 16);
      } else if (r.is("--set")) {
        const std::string v = r.text();
        const size_t eq = v.find('=');
        if (eq == std::string::npos) throw std::runtime_error("--set NAME=VALUE");
        // Whole parameters take the value's integer part, as an int32_t holds it.
        o.set.emplace_back(v.substr(0, eq),
                           praxon::tools::parseFinite(v.substr(eq + 1), -2147483648.0, 2147483647.0,
                                                      "--set " + v.substr(0, eq)));
      } else
        r.unknown();
    }
    if (o.data.empty()) throw std::runtime_error("--data DIR is required");
    r.unusedUnless(o.photos.empty(), {"--sheet", "--scales", "--fixed", "--set", "--diagnose", "--quiet"},
                   "is an option of the measurement, not of --photos");
    return praxon::tools::run(o);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "praxon-measure-flash-eyes: %s\n", e.what());
    return 1;
  }
}
