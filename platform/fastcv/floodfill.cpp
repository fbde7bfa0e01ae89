// A flood fill without recursion: an explicit stack of pixels, grown on demand.

#include <fastcv/fastcv.h>

#include <cstddef>
#include <cstdlib>

namespace {

struct Pixel {
  uint32_t x, y;
};

// Owns one heap block, freed by the destructor. Copying is deleted because two owners would free
// the same block.
class PixelStack {
 public:
  PixelStack() = default;
  PixelStack(const PixelStack&) = delete;
  PixelStack& operator=(const PixelStack&) = delete;
  ~PixelStack() { std::free(items_); }

  bool push(Pixel p) {
    if (size_ == capacity_) {
      // Doubling (256, 512, 1024 and so on) keeps the copying done by realloc small per push.
      const size_t grown = capacity_ ? capacity_ * 2 : 256;
      // The result goes to a separate pointer because a failed realloc leaves the old block
      // allocated; items_ must still hold it for the destructor.
      void* more = std::realloc(items_, grown * sizeof(Pixel));
      if (!more) return false;
      items_ = static_cast<Pixel*>(more);
      capacity_ = grown;
    }
    items_[size_++] = p;
    return true;
  }
  bool empty() const { return size_ == 0; }
  // The stack must not be empty; the fill loop tests that first.
  Pixel pop() { return items_[--size_]; }

 private:
  Pixel* items_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace

extern "C" void fcvFloodfillSimpleu8(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                                     uint8_t* dst, uint32_t dstStride, uint32_t seedX, uint32_t seedY,
                                     uint8_t newValue, fcvFillRegion* region, uint8_t connectivity,
                                     void* /*lineBuffer*/) {
  // Cleared before any check, so each early return leaves an area of 0.
  if (region) *region = fcvFillRegion{};
  if (!src || !dst || !region || width == 0 || height == 0 || srcStride < width || dstStride < width ||
      seedX >= width || seedY >= height || (connectivity != 4 && connectivity != 8))
    return;
  auto at = [](auto* plane, uint32_t stride, uint32_t x, uint32_t y) {
    return plane + static_cast<ptrdiff_t>(y) * stride + x;
  };
  const uint8_t value = *at(src, srcStride, seedX, seedY);
  if (*at(dst, dstStride, seedX, seedY) == newValue) return;

  // The bounds are inclusive, hence the + 1 at the end: columns 3 to 5 give a width of 3.
  uint32_t minX = seedX, maxX = seedX, minY = seedY, maxY = seedY, area = 0;
  PixelStack stack;
  // A pixel is marked and counted when it is pushed, so that none is pushed twice. When memory runs
  // out the fill ends where it has got to, and the region describes what was marked.
  bool full = false;
  auto mark = [&](uint32_t x, uint32_t y) {
    *at(dst, dstStride, x, y) = newValue;
    ++area;
    if (x < minX) minX = x;
    if (x > maxX) maxX = x;
    if (y < minY) minY = y;
    if (y > maxY) maxY = y;
    // After a failed push nothing more is pushed, but the current pixel's remaining neighbours are
    // still marked and counted.
    full = full || !stack.push({x, y});
  };
  mark(seedX, seedY);
  while (!stack.empty() && !full) {
    const Pixel p = stack.pop();
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if ((dx == 0 && dy == 0) || (connectivity == 4 && dx != 0 && dy != 0)) continue;
        // Signed 64-bit arithmetic lets column 0 step to -1 and be rejected instead of wrapping
        // round.
        const int64_t nx = static_cast<int64_t>(p.x) + dx, ny = static_cast<int64_t>(p.y) + dy;
        if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
        const uint32_t x = static_cast<uint32_t>(nx), y = static_cast<uint32_t>(ny);
        // The source decides membership, while newValue in the destination serves as the visited
        // mark.
        if (*at(src, srcStride, x, y) == value && *at(dst, dstStride, x, y) != newValue) mark(x, y);
      }
    }
  }
  *region = fcvFillRegion{area, minX, minY, maxX - minX + 1, maxY - minY + 1};
}
