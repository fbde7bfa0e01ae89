// Blobs of an eye window, and the ones that may be a pupil.

#include <fastcv/fastcv.h>
#include <praxon/ZanFlashEyes.h>

#include <algorithm>
#include <cstring>

#include "common/scoped.h"

namespace android {
namespace {

// Splits a binary window into connected blobs and measures those that could be a pupil. FindBlobs
// turns foreground pixels of 1 into label values, both in the mask and in a separate label image,
// and lists the points of each blob. SelectBlobCandidates reads that label image again, so it must
// run before the buffer is reused. The two share one numbering: the blob at position b of the list
// carries label b + 2.
constexpr int kFirstLabel = 2;  // 0 is background, 1 foreground not yet labelled
// Labels are stored in bytes, so one window yields at most 254 blobs, labelled 2 to 255.
// Foreground left after that keeps the value 1 in the mask, for the caller to handle.
constexpr int kLastLabel = 255;
constexpr double kFourPi = 12.5663706;
// A pupil is at most this share of the eye distance across, and its centre lies inside the middle
// 80 % of the window, edges included.
constexpr double kMaxExtent = 0.16;
constexpr double kCentreLow = 0.1, kCentreHigh = 0.9;

struct FreeFastcv {
  void operator()(void* p) const { fcvMemFree(p); }
};

}  // namespace

// Changes the mask as well as the labels. Blobs under minSize are erased from both.
void ZanFlashEyes::FindBlobs(uint8_t* mask, uint8_t* labels, int32_t rows, int32_t cols, BlobList& blobs,
                             uint32_t minSize) {
  blobs.clear();
  if (rows <= 0 || cols <= 0) return;
  const size_t n = static_cast<size_t>(rows) * cols;
  praxon::Scoped lineBuffer(static_cast<uint8_t*>(fcvMemAlloc(3u * std::max(rows, cols) * 16u, 16)),
                            FreeFastcv{});
  std::memset(labels, 0, n);
  int label = kFirstLabel;
  for (int32_t y = 0; y < rows && label <= kLastLabel; ++y) {
    for (int32_t x = 0; x < cols && label <= kLastLabel; ++x) {
      if (mask[static_cast<ptrdiff_t>(y) * cols + x] != 1) continue;
      fcvFillRegion box{};
      // The 8 makes diagonal neighbours part of the same blob. The box that comes back limits the
      // search for the blob's points.
      fcvFloodfillSimpleu8(mask, cols, rows, cols, labels, cols, x, y, static_cast<uint8_t>(label), &box, 8,
                           lineBuffer.get());
      Blob points;
      for (uint32_t by = box.y; by < box.y + box.height; ++by) {
        for (uint32_t bx = box.x; bx < box.x + box.width; ++bx) {
          const ptrdiff_t at = static_cast<ptrdiff_t>(by) * cols + bx;
          // Boxes of different blobs can overlap, so the label decides which pixels belong to this
          // one.
          if (labels[at] != label) continue;
          points.add(point2D{static_cast<int32_t>(bx), static_cast<int32_t>(by)});
          // Once repainted, the pixel is no longer 1 and the scan will not start another fill from
          // it.
          mask[at] = static_cast<uint8_t>(label);
        }
      }
      if (points.size() < minSize) {
        for (size_t k = 0; k < points.size(); ++k) {
          const ptrdiff_t at = static_cast<ptrdiff_t>(points[k].y) * cols + points[k].x;
          mask[at] = 0;
          labels[at] = 0;
        }
        // A fill that reached nothing (it cannot, from a seed of 1) would otherwise repeat forever.
        if (points.isEmpty()) mask[static_cast<ptrdiff_t>(y) * cols + x] = 0;
        // The label is not advanced, so the next blob reuses it and the numbering has no gaps: if
        // a 3-pixel blob with label 2 is dropped, the next kept blob is still label 2 at position
        // 0.
        continue;
      }
      blobs.add(points);
      ++label;
    }
  }
}

int ZanFlashEyes::SelectBlobCandidates(const BlobList& blobs, Vector<roiData_t>& candidates,
                                       const uint8_t* thresholded, const uint8_t* labels, int32_t rows,
                                       int32_t cols, int32_t minArea, int32_t maxArea,
                                       const uint8_t* /*luma*/, const uint8_t* cr, const uint8_t* /*cb*/) {
  int added = 0;
  for (size_t b = 0; b < blobs.size(); ++b) {
    const Blob& blob = blobs[b];
    const int32_t n = static_cast<int32_t>(blob.size());
    // The test for 0 is needed because minArea can be 0, while the first point and the divisions
    // by n need a pixel.
    if (n < minArea || n > maxArea || n == 0) continue;
    const point2D* pts = blob.array();
    const int label = labels[static_cast<ptrdiff_t>(pts[0].y) * cols + pts[0].x];
    int64_t sumLuma = 0, sumCr = 0;
    int32_t perimeter = 0, minX = cols, minY = rows, maxX = -1, maxY = -1;
    auto other = [&](int32_t x, int32_t y) { return labels[static_cast<ptrdiff_t>(y) * cols + x] != label; };
    for (int32_t k = 0; k < n; ++k) {
      const int32_t x = pts[k].x, y = pts[k].y;
      const ptrdiff_t at = static_cast<ptrdiff_t>(y) * cols + x;
      sumLuma += thresholded[at];
      sumCr += cr[at];
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
      // A pixel counts towards the perimeter when it touches the window's edge or has a neighbour
      // above, below, left or right outside the blob. The edge tests come first, so other() is
      // never asked about a position outside the window.
      if (x == 0 || y == 0 || x == cols - 1 || y == rows - 1 || other(x - 1, y) || other(x + 1, y) ||
          other(x, y - 1) || other(x, y + 1))
        ++perimeter;
    }
    const int32_t extent = std::max(maxX - minX, maxY - minY) + 1;
    // eyeDistance_ must be set for the current face beforehand. At a distance of 100 the limit is
    // 16: an extent of 17 is dropped, 15 goes on.
    if (extent > kMaxExtent * eyeDistance_) continue;
    // The midpoint rounds up: columns 4 to 7 give 6.
    const int32_t cx = (maxX + minX + 1) >> 1, cy = (maxY + minY + 1) >> 1;
    if (cy < kCentreLow * rows || cy > kCentreHigh * rows) continue;
    if (cx < kCentreLow * cols || cx > kCentreHigh * cols) continue;
    roiData_t c{};
    c.cx = cx;
    c.cy = cy;
    c.area = n;
    c.index = label - kFirstLabel;
    c.label = label;
    c.maxX = maxX;
    c.maxY = maxY;
    c.minX = minX;
    c.minY = minY;
    c.meanLuma = static_cast<float>(sumLuma) / static_cast<float>(n);
    c.meanCr = static_cast<float>(sumCr) / static_cast<float>(n);
    // Area times 4 pi over the squared perimeter. With perimeter counted in pixels, values above 1
    // occur: a 3 x 3 square has area 9 and perimeter 8, giving about 1.77.
    c.circularity = static_cast<float>(n * kFourPi / (static_cast<double>(perimeter) * perimeter));
    candidates.add(c);
    ++added;
  }
  return added;
}

}  // namespace android
