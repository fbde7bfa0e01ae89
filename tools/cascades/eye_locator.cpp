/*
 * Finds the two eyes of an upright face by running trained cascades over grey views cut from the
 * frame, and falls back to a search for dark horizontal bands when they give no usable pair.
 * loadCascades supplies the cascades; locateEyes then runs coarseDetect on two overlapping views
 * and fineDetect on two smaller regions, and maps the hits back to the frame. Both detectors
 * collect accepted windows at several scales and merge them with partition and classesOf. The
 * right-hand view is mirrored so that one cascade serves both sides, which means its x positions
 * must be mirrored back before use.
 */
#include "tools/cascades/eye_locator.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "tools/support/archive.h"

namespace praxon::tools {

namespace {

// True when the shared area exceeds a tenth of both boxes, with edges counted inclusively. Two
// boxes from 0 to 20 have 441 pixels each: shifted sideways by 18 they share 3 * 21 = 63 and
// overlap, shifted by 19 they share 42 and do not.
bool overlapping(int l1, int t1, int r1, int b1, int l2, int t2, int r2, int b2) {
  if (std::max(t1, t2) >= std::min(b1, b2) || std::max(l1, l2) >= std::min(r1, r2)) return false;
  const int64_t a1 = int64_t(r1 + 1 - l1) * (b1 + 1 - t1), a2 = int64_t(r2 + 1 - l2) * (b2 + 1 - t2);
  const int64_t inter =
      int64_t(std::min(r1, r2) + 1 - std::max(l1, l2)) * (std::min(b1, b2) - std::max(t1, t2) + 1);
  return inter > a1 / 10 && inter > a2 / 10;
}

// Equivalence classes under `alike`, numbered in the order of their first member.
template <class Alike>
std::vector<int> partition(const std::vector<Detection>& d, Alike alike) {
  // Union-find over all pairs, so the cost grows with the square of the detections. Likeness
  // chains: if a matches b and b matches c, all three share a class even when a and c do not
  // match.
  std::vector<int> parent(d.size());
  std::iota(parent.begin(), parent.end(), 0);
  auto find = [&](int i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  for (size_t i = 0; i < d.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      // The later detection is passed first. The predicates take their tolerance from the first
      // argument, so swapping the two can change the classes.
      if (alike(d[i], d[j])) parent[find(int(i))] = find(int(j));
    }
  }
  std::vector<int> label(d.size(), -1), rootLabel(d.size(), -1);
  int next = 0;
  for (size_t i = 0; i < d.size(); ++i) {
    const int r = find(int(i));
    if (rootLabel[r] < 0) rootLabel[r] = next++;
    label[i] = rootLabel[r];
  }
  return label;
}

struct Class {
  int64_t sx = 0, sy = 0, sw = 0, sh = 0, margin = 0, marginSum = 0;
  int count = 0;
  Detection rect() const {
    // Rounds the mean to the nearest integer with halves going up: a sum of 5 over 2 members gives
    // (2 + 10) / 4 = 3. The count must not be zero, which holds because partition hands out
    // consecutive labels.
    auto mean = [this](int64_t s) { return int((count + 2 * s) / (2 * count)); };
    return {mean(sx), mean(sy), mean(sw), mean(sh), margin, count};
  }
};

std::vector<Class> classesOf(const std::vector<Detection>& d, const std::vector<int>& label) {
  const int n = label.empty() ? 0 : *std::max_element(label.begin(), label.end()) + 1;
  std::vector<Class> c(n);
  for (size_t i = 0; i < d.size(); ++i) {
    Class& k = c[label[i]];
    k.sx += d[i].x, k.sy += d[i].y, k.sw += d[i].w, k.sh += d[i].h, ++k.count;
    k.margin = std::max(k.margin, d[i].margin);
    k.marginSum += d[i].margin;
  }
  return c;
}

}  // namespace

// The coarse detector's scan and grouping in an 80 x 80 view.
std::vector<Detection> coarseDetect(const Cascade& c, const GrayImage& image, int minGroup) {
  const Integral in = integralOf(image);
  std::vector<Detection> cand;
  for (const Scale& sc : coarseScales(c.windowW, c.windowH)) {
    const auto placed = placeAll(c, sc);
    // Positions advance in 1/1024 pixel, by the scale but by at least 2 pixels. With a 26-pixel
    // window and step 2, an 80-pixel side gives (54 * 1024 - 1024) / 2048 = 26 positions.
    const double step = sc.s > 2.0 ? sc.s : 2.0;
    const int st = int(1024 * step);
    const int rows = ((image.height - sc.windowH) * 1024 - st / 2) / st;
    const int cols = ((image.width - sc.windowW) * 1024 - st / 2) / st;
    if (rows <= 0 || cols <= 0) continue;
    for (int r = 0; r < rows; ++r) {
      const int y = (512 + r * st) >> 10;
      int pos = 0;
      for (int col = 0; col < cols;) {
        const int x = (pos + 512) >> 10;
        int64_t margin = 0;
        const int res = runCascade(c, placed, sc, in, x, y, &margin, int(c.stages.size()));
        // A window that passed at least one stage before failing moves the scan by one step, so
        // its neighbourhood is searched densely. Flat windows, first-stage failures and accepted
        // windows skip a position.
        int skip = 2;
        if (res == -1)
          cand.push_back({x, y, sc.windowW, sc.windowH, margin});
        else if (res > 1)
          skip = 1;
        pos += st * skip;
        col += skip;
      }
    }
  }
  if (minGroup == 0) return cand;
  // Alike means corners within a fifth of a's size and widths within a factor of 1.2 either way.
  // For a 30-pixel box that is 6 pixels and a width of up to 36.
  const auto label = partition(cand, [](const Detection& a, const Detection& b) {
    const int dx = int(0.2 * a.w + 0.5), dy = int(0.2 * a.h + 0.5);
    return b.x >= a.x - dx && b.x <= a.x + dx && b.y >= a.y - dy && b.y <= a.y + dy &&
           b.w <= int(1.2 * a.w + 0.5) && a.w <= int(1.2 * b.w + 0.5);
  });
  const auto classes = classesOf(cand, label);
  int most = 0;
  for (const auto& k : classes) most = std::max(most, k.count);
  std::vector<Detection> el;
  for (const auto& k : classes) {
    // Just the classes tied for the largest count go on, so a smaller class is lost even if it
    // reaches minGroup.
    if (k.count >= minGroup && k.count == most) {
      Detection d = k.rect();
      // rect() carries the best margin of the class; the coarse detector reports the mean instead.
      d.margin = k.marginSum / k.count;
      el.push_back(d);
    }
  }
  std::vector<Detection> out;
  for (size_t i = 0; i < el.size(); ++i) {
    bool dropped = false;
    for (size_t j = 0; j < el.size() && !dropped; ++j) {
      if (i == j) continue;
      const int dx = int(0.2 * el[j].w + 0.5), dy = int(0.2 * el[j].h + 0.5);
      if (el[j].x - dx <= el[i].x && el[j].y - dy <= el[i].y && el[i].x + el[i].w <= el[j].x + el[j].w + dx &&
          el[i].y + el[i].h <= el[j].y + el[j].h + dy &&
          (el[j].count > std::max(el[i].count, 3) || el[i].count < 3))
        dropped = true;
    }
    if (!dropped) out.push_back(el[i]);
  }
  return out;
}

// The fine detector's scan: at most one grouped rectangle.
bool fineDetect(const Cascade& c, int stages, const GrayImage& image, int minGroup, Detection& found) {
  const Integral in = integralOf(image);
  std::vector<Detection> cand;
  for (const Scale& sc : fineScales(c.windowW, c.windowH)) {
    Cascade use = c;
    // Keeps the leading stages. A request beyond the cascade's length, such as the 100 used for
    // closed eyes, means all of them.
    use.stages.resize(std::min<size_t>(stages, c.stages.size()));
    const auto placed = placeAll(use, sc);
    const int nx = int(((image.width - sc.windowW) - 2 * sc.s) / sc.s + 0.5);
    const int ny = int(((image.height - sc.windowH) - sc.s) / sc.s + 0.5);
    for (int j = 0; j < ny; ++j) {
      for (int i = 0; i < nx; ++i) {
        const int x = int(i * sc.s + 0.5), y = int(j * sc.s + 0.5);
        int64_t margin = 0;
        if (runCascade(use, placed, sc, in, x, y, &margin, int(use.stages.size())) == -1)
          cand.push_back({x, y, sc.windowW, sc.windowH, margin});
      }
    }
  }
  if (cand.empty()) return false;
  const auto label = partition(cand, [](const Detection& a, const Detection& b) {
    const int d = int(0.2 * a.w + 0.5);
    return b.x >= a.x - d && b.x <= a.x + d && b.y >= a.y - d && b.y <= a.y + d &&
           b.w <= int(1.2 * a.w + 0.5) && a.w <= int(1.2 * b.w + 0.5);
  });
  const auto classes = classesOf(cand, label);
  int bestCount = -1;
  Detection best{0, 0, 0, 0, 0};
  bool any = false;
  for (const auto& k : classes) {
    // Classes of 8 or more compete first. Among separate ones the one further right wins, which is
    // nearer the middle of the face in both halves because the second is mirrored; among
    // overlapping ones the larger count wins.
    if (k.count < 8) continue;
    const Detection r = k.rect();
    const bool ov =
        any && overlapping(r.x, r.y, r.x + r.w, r.y + r.h, best.x, best.y, best.x + best.w, best.y + best.h);
    if ((!ov && r.x + r.w / 2 > best.x + best.w / 2) || (ov && k.count > bestCount)) {
      best = r, bestCount = k.count, any = true;
    }
  }
  // The choice is passed on as a count, not as a class. Without a class of 8 the largest count
  // serves, and minGroup still applies to it.
  int reference = bestCount;
  if (!any) {
    reference = 0;
    for (const auto& k : classes) reference = std::max(reference, k.count);
  }
  int64_t top = 0;
  bool got = false;
  for (const auto& k : classes) {
    // Equal counts are settled by the larger margin, which must be positive. When nothing
    // qualifies, found is left untouched.
    if (k.count >= minGroup && k.count == reference && k.margin > top) {
      top = k.margin;
      found = k.rect();
      got = true;
    }
  }
  return got;
}

EyeCascades loadCascades(const std::string& folder) {
  EyeCascades c;
  // The coarse file has its own byte layout, so the family given here must match the file. A
  // closed cascade without stages is accepted and turns off that fallback in locateEyes.
  c.coarse = loadStored(Family::kCoarse, readFile(folder + "/" + kCoarseFile));
  c.open = loadStored(Family::kFine, readFile(folder + "/" + kOpenFile));
  c.closed = loadStored(Family::kFine, readFile(folder + "/" + kClosedFile));
  return c;
}

EyePair bandEstimate(const BgrFrame& frame, Rect face) {
  const int fw = face.right - face.left, fh = face.bottom - face.top;
  // The band leaves out a tenth of the face on each side, starts 16% down and is 36% high.
  const int bl = face.left + fw / 10, bt = face.top + 4 * fh / 25, bw = 4 * fw / 5, bh = 9 * fh / 25;
  const GrayImage band = resampleRegion(frame, bl, bt, bw, bh, 100, 45, false, false);
  const Integral in = integralOf(band);
  std::vector<int32_t> resp(100 * 45, 0);
  int32_t top = 0;
  for (int y = 4; y <= 42; ++y) {
    for (int x = 2; x <= 97; ++x) {
      const int32_t outer = in.box(x - 2, y - 4, 4, 6), middle = in.box(x - 2, y - 2, 4, 2);
      // Positive where the two middle rows are darker than the two above and the two below. With
      // 100 around a middle of 50 this is 2000 - 3 * 400 = 800.
      const int32_t r = outer - 3 * middle;
      if (r > 0) resp[(y - 1) * 100 + x] = r, top = std::max(top, r);
    }
  }
  std::vector<int> norm(100 * 45);
  for (size_t i = 0; i < norm.size(); ++i)
    norm[i] = std::min<int64_t>(int64_t(resp[i]) * 255 / (top + 1), 255);
  int c[4] = {25, 22, 75, 22};
  // Two-means clustering weighted by the response, with city-block distance and ties going to the
  // second centre. It stops once the truncated centres repeat, or after 100 rounds.
  for (int round = 0; round < 100; ++round) {
    int64_t sw[2] = {0, 0}, sx[2] = {0, 0}, sy[2] = {0, 0};
    for (int y = 0; y < 45; ++y) {
      for (int x = 0; x < 100; ++x) {
        const int v = norm[y * 100 + x];
        const int d0 = std::abs(x - c[0]) + std::abs(y - c[1]), d1 = std::abs(x - c[2]) + std::abs(y - c[3]);
        const int k = d0 < d1 ? 0 : 1;
        sw[k] += v, sx[k] += int64_t(v) * x, sy[k] += int64_t(v) * y;
      }
    }
    int n[4];
    for (int k = 0; k < 2; ++k) {
      // A cluster without any response would divide by zero; with the 1 its centre becomes 0, 0.
      const int64_t w = sw[k] == 0 ? 1 : sw[k];
      n[2 * k] = int(sx[k] / w), n[2 * k + 1] = int(sy[k] / w);
    }
    if (std::equal(n, n + 4, c)) break;
    std::copy(n, n + 4, c);
  }
  // One 16.16 ratio serves both axes. A 200 x 200 face has a band of 160 x 72, and 160 / 100 and
  // 72 / 45 are both 1.6.
  const int64_t s16 = (int64_t(std::max(bw, bh)) << 16) / 100;
  const int e = fw >> 4;
  auto box = [&](int cx, int cy) {
    EyeBox b;
    const int x = bl + int((cx * s16) >> 16), y = bt + int((cy * s16) >> 16);
    b.x = x - e < 0 ? 0 : (x + e >= frame.width ? frame.width - 1 - e : x - e);
    b.y = y - e < 0 ? 0 : (y + e >= frame.height ? frame.height - 1 - e : y - e);
    b.w = b.h = 2 * e;
    return b;
  };
  return {box(c[0], c[1]), box(c[2], c[3]), 3};
}

EyePair locateEyes(const EyeCascades& cs, const BgrFrame& frame, Rect given) {
  const Rect r = enlargedForSearch(given, frame.width, frame.height);
  // Coarse: one eye in each of two views of the upper face.
  bool coarsePair = false;
  EyeBox coarse[2];
  {
    const int w = r.right - r.left, h = r.bottom - r.top;
    // Each view covers three quarters of the face, the second starting a quarter further right, so
    // they share the middle half.
    const int rw = 3 * w / 4, rh = 3 * h / 4;
    int got = 0;
    for (int v = 0; v < 2 && rw > 0 && rh > 0; ++v) {
      const int rl = v == 0 ? r.left : r.left + w / 4, rt = r.top;
      const GrayImage view = resampleRegion(frame, rl, rt, rw, rh, 80, 80, v == 1, true);
      const auto found = coarseDetect(cs.coarse, view, 3);
      if (found.empty()) continue;
      const Detection* best = &found[0];
      for (const auto& d : found) {
        if (int64_t(d.w) * d.h > int64_t(best->w) * best->h) best = &d;
      }
      const int sx = (rw << 16) / 80, sy = (rh << 16) / 80;
      // Undoes the mirroring: a box at x 10 and 20 wide in the mirrored view starts at 80 - 10 -
      // 20 = 50.
      const int xp = v == 1 ? 80 - best->x - best->w : best->x;
      coarse[v] = {rl + ((xp * sx) >> 16), rt + ((best->y * sy) >> 16), (best->w * sx) >> 16,
                   (best->h * sy) >> 16};
      ++got;
    }
    coarsePair = got == 2;
  }
  // Fine.
  const int w = r.right + 1 - r.left, h = r.bottom + 1 - r.top;
  int region[2][4];
  int expect[2][2];
  int height, stages, group;
  if (!coarsePair) {
    for (int v = 0; v < 2; ++v) {
      region[v][0] = r.left + v * (w / 2), region[v][1] = r.top, region[v][2] = w / 2,
      region[v][3] = 3 * h / 5;
      expect[v][0] = r.left + v * (w / 2) + w / 4, expect[v][1] = r.top + 3 * h / 10;
    }
    // Both set-ups keep about the same pixel scale: a 200 x 200 face gives regions of 100 x 120
    // sampled to 90 x 108 here, and 100 x 72 sampled to 90 x 65 below. Without coarse eyes the
    // region is larger.
    height = 108, stages = 7, group = 2;
  } else {
    for (int v = 0; v < 2; ++v) {
      const int cx = coarse[v].x + coarse[v].w / 2, cy = coarse[v].y + coarse[v].h / 2;
      expect[v][0] = cx, expect[v][1] = cy;
      int l = cx - w / 4, t = cy - 9 * h / 50;
      // At the frame's edge the region is shifted, not cut, so its size still fits the mapping
      // back.
      if (l < 0) l = 0;
      if (t < 0) t = 0;
      if (cx + w / 4 >= frame.width) l = frame.width - 1 - w / 2;
      if (cy + 9 * h / 50 >= frame.height) t = frame.height - 1 - 9 * h / 25;
      region[v][0] = l, region[v][1] = t, region[v][2] = w / 2, region[v][3] = 9 * h / 25;
    }
    height = 65, stages = 9, group = 3;
  }
  GrayImage half[2];
  for (int v = 0; v < 2; ++v)
    half[v] = resampleRegion(frame, region[v][0], region[v][1], region[v][2], region[v][3], 90, height,
                             v == 1, false);
  Detection det[2];
  bool got[2];
  bool closed = false;
  for (int v = 0; v < 2; ++v) got[v] = fineDetect(cs.open, stages, half[v], group, det[v]);
  // Closed eyes are tried just when neither half shows an open one, so the two cascades are not
  // mixed within a pair.
  if (!got[0] && !got[1] && !cs.closed.stages.empty()) {
    closed = true;
    for (int v = 0; v < 2; ++v) got[v] = fineDetect(cs.closed, 100, half[v], group, det[v]);
  }
  int centre[2][2], size[2][2];
  for (int v = 0; v < 2; ++v) {
    if (!got[v]) continue;
    const int col = v == 0 ? det[v].x + det[v].w / 2 : 90 - det[v].x - det[v].w / 2;
    const int row = det[v].y + det[v].h / 2 - (closed ? 4 : 0);
    centre[v][0] = region[v][0] + col * region[v][2] / 90;
    centre[v][1] = region[v][1] + row * region[v][3] / height;
    size[v][0] = det[v].w * region[v][2] / 90;
    size[v][1] = det[v].h * region[v][3] / height;
  }
  const bool pair = coarsePair || (got[0] && got[1]);
  // Past this point a half can lack a fine hit only if both coarse boxes exist, so the code below
  // may read coarse[v].
  if (!pair) return bandEstimate(frame, r);
  for (int v = 0; v < 2; ++v) {
    if (got[v]) continue;
    const int o = 1 - v;
    if (got[o]) {
      size[v][0] = size[o][0], size[v][1] = size[o][1];
      // The missing eye takes over the vertical error of the other: if that one lay 4 pixels below
      // its expected row, this one moves down 4 as well.
      centre[v][1] = expect[v][1] + (centre[o][1] - expect[o][1]);
      centre[v][0] = coarsePair ? expect[v][0] : 2 * r.left + w - centre[o][0];
    } else {
      centre[v][0] = expect[v][0], centre[v][1] = expect[v][1];
      size[v][0] = coarse[v].w, size[v][1] = coarse[v].h;
    }
  }
  EyePair p;
  EyeBox* out[2] = {&p.first, &p.second};
  for (int v = 0; v < 2; ++v) {
    const int bw = int(size[v][0]), bh = int(size[v][1]);
    out[v]->x = std::max(0, int(centre[v][0]) - bw / 2);
    out[v]->y = std::max(0, int(centre[v][1]) - bh / 2);
    out[v]->w = bw, out[v]->h = bh;
  }
  const double dx = p.first.cx() - p.second.cx(), dy = p.first.cy() - p.second.cy();
  // Rejects pairs closer than a twelfth of the face width, compared in squares to avoid a root: a
  // width of 240 needs 20 pixels between the centres.
  if (double(w) * w > 144.0 * (dx * dx + dy * dy)) return bandEstimate(frame, r);
  p.stage = coarsePair ? 1 : 2;
  return p;
}

}  // namespace praxon::tools
