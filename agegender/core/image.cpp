#include "agegender/core/image.h"

#include "agegender/core/aligned_alloc.h"

#include <cstddef>
#include <limits>

namespace praxon::agegender {
namespace {

// Bytes per sample of each depth type.
constexpr int32_t kDepthBytes[8] = {1, 1, 2, 4, 4, 8, 8, 0};
// Depth type of an image depth, indexed by ((depth >> 2) & 63) + 1 for signed depths, + 0 otherwise.
constexpr uint8_t kNoType = 255;
constexpr uint8_t kDepthTypes[18] = {kNoType, kNoType, 0,       1,       kNoType, 2,
                                     kNoType, kNoType, 4,       3,       kNoType, kNoType,
                                     kNoType, kNoType, kNoType, kNoType, 5,       6};
constexpr int32_t kStepAuto = 0x7FFFFFFF;

}  // namespace

int32_t elementSize(uint32_t matType) { return kDepthBytes[depthTypeOf(matType)] * channelsOf(matType); }

int32_t depthTypeOfImageDepth(uint32_t depth) {
  const uint32_t index = ((depth >> 2) & 63) + ((depth & kDepthSigned) ? 1 : 0);
  if (index >= sizeof kDepthTypes) return -1;
  return kDepthTypes[index] == kNoType ? -1 : kDepthTypes[index];
}

int32_t imagePitch(int32_t width, int32_t channels, uint32_t depth) {
  const int64_t bits = static_cast<int64_t>(width) * channels * (depth & ~kDepthSigned);
  const int64_t pitch = (bits + 31) / 32 * 4;
  return pitch > std::numeric_limits<int32_t>::max() ? -1 : static_cast<int32_t>(pitch);
}

bool isImage(const void* p) { return p && static_cast<const AGEGENDER_qvkImage*>(p)->headerTag == kImageTag; }
bool isMat(const void* p) {
  return p && (static_cast<const AGEGENDER_qvkMat*>(p)->type & kMatMagicMask) == kMatMagic;
}

namespace {

bool validImageShape(AGEGENDER_qvkSize size, uint32_t depth, int32_t channels) {
  return size.width > 0 && size.height > 0 && channels > 0 && channels <= 4 && (depth & ~kDepthSigned) > 0 &&
         imagePitch(size.width, channels, depth) > 0;
}

void fillHeader(AGEGENDER_qvkImage* h, AGEGENDER_qvkSize size, uint32_t depth, int32_t channels, void* data) {
  h->headerTag = kImageTag;
  h->width = size.width;
  h->height = size.height;
  h->depth = depth;
  h->channels = channels;
  h->pitch = imagePitch(size.width, channels, depth);
  h->data = static_cast<uint8_t*>(data);
}

}  // namespace

AGEGENDER_qvkImage* createImageHeader(AGEGENDER_qvkSize size, uint32_t depth, int32_t channels, void* data,
                                      MHandle manager) {
  if (!validImageShape(size, depth, channels)) return nullptr;
  auto* h = allocCleared<AGEGENDER_qvkImage>(sizeof(AGEGENDER_qvkImage), manager);
  if (h) fillHeader(h, size, depth, channels, data);
  return h;
}

AGEGENDER_qvkImage* createImage(AGEGENDER_qvkSize size, uint32_t depth, int32_t channels, MHandle manager) {
  if (!validImageShape(size, depth, channels)) return nullptr;
  const uint64_t pixels = static_cast<uint64_t>(size.height) * imagePitch(size.width, channels, depth);
  if (pixels > kAlignedAllocLimit) return nullptr;
  const size_t bytes = sizeof(AGEGENDER_qvkImage) + static_cast<size_t>(pixels);
  auto* h = allocCleared<AGEGENDER_qvkImage>(bytes, manager);
  if (h) fillHeader(h, size, depth, channels, reinterpret_cast<uint8_t*>(h) + sizeof(AGEGENDER_qvkImage));
  return h;
}

void releaseImage(AGEGENDER_qvkImage** cell, MHandle manager) {
  if (cell) freeCell(cell, manager);
}

AGEGENDER_qvkSize getSize(const void* p) {
  if (isMat(p)) {
    const auto* m = static_cast<const AGEGENDER_qvkMat*>(p);
    return {m->cols, m->rows};
  }
  if (isImage(p)) {
    const auto* i = static_cast<const AGEGENDER_qvkImage*>(p);
    return {i->width, i->height};
  }
  return {0, 0};
}

AGEGENDER_qvkMat* initMatHeader(AGEGENDER_qvkMat* header, int32_t rows, int32_t cols, uint32_t type,
                                void* data, int32_t step) {
  type &= kMatTypeMask;
  if (!header || depthTypeOf(type) == kDepthTypeInvalid || rows < 1 || cols < 1) return nullptr;
  const int64_t rowBytes = static_cast<int64_t>(elementSize(type)) * cols;
  if (rowBytes > std::numeric_limits<int32_t>::max()) return nullptr;
  const int32_t minStep = rows == 1 ? 0 : static_cast<int32_t>(rowBytes);
  bool continuous;
  if (step == 0 || step == kStepAuto) {
    step = minStep;
    continuous = true;
  } else {
    if (step < minStep) return nullptr;  // a single row needs no step
    if (rows == 1) step = 0;
    continuous = step == minStep;
  }
  header->type = kMatMagic | (continuous ? kMatContinuous : 0) | type;
  header->step = step;
  header->refcount = nullptr;
  header->data = static_cast<uint8_t*>(data);
  header->rows = rows;
  header->cols = cols;
  return header;
}

AGEGENDER_qvkMat* createMatHeader(int32_t rows, int32_t cols, uint32_t type, MHandle manager) {
  type &= kMatTypeMask;
  const int64_t rowBytes = static_cast<int64_t>(elementSize(type)) * cols;
  if (rows < 1 || cols < 1 || rowBytes <= 0 || rowBytes > std::numeric_limits<int32_t>::max() - 3)
    return nullptr;
  auto* m = static_cast<AGEGENDER_qvkMat*>(alignedAlloc(sizeof(AGEGENDER_qvkMat), manager));
  if (!m) return nullptr;
  const int32_t step = static_cast<int32_t>((rowBytes + 3) & ~int64_t{3});
  const bool continuous = rows == 1 || step == rowBytes;
  m->type = kMatMagic | (continuous ? kMatContinuous : 0) | type;
  m->step = rows == 1 ? 0 : step;
  m->refcount = nullptr;
  m->data = nullptr;
  m->rows = rows;
  m->cols = cols;
  return m;
}

AGEGENDER_qvkMat* getMat(void* p, AGEGENDER_qvkMat* header, int32_t* coi) {
  if (coi) *coi = 0;
  if (isMat(p)) {
    auto* m = static_cast<AGEGENDER_qvkMat*>(p);
    return m->data ? m : nullptr;
  }
  if (!isImage(p)) return nullptr;
  const auto* image = static_cast<const AGEGENDER_qvkImage*>(p);
  const int32_t depthType = depthTypeOfImageDepth(image->depth);
  if (!image->data || depthType < 0 || image->channels < 1 || image->channels > 4) return nullptr;
  const uint32_t type = static_cast<uint32_t>(depthType + (image->channels - 1) * 8);
  return initMatHeader(header, image->height, image->width, type, image->data, image->pitch);
}

void integral(const void* source, void* sum, void* squaredSum) {
  AGEGENDER_qvkMat srcView, sumView, sqView;
  const AGEGENDER_qvkMat* src = getMat(const_cast<void*>(source), &srcView, nullptr);
  const AGEGENDER_qvkMat* s = getMat(sum, &sumView, nullptr);
  if (!src || !s) return;
  if ((src->type & kMatTypeMask) != kType8UC1 || (s->type & kMatTypeMask) != kType32SC1 ||
      s->rows != src->rows + 1 || s->cols != src->cols + 1) {
    return;
  }
  const AGEGENDER_qvkMat* sq = nullptr;
  if (squaredSum) {
    sq = getMat(squaredSum, &sqView, nullptr);  // null for a squared sum without data: skipped
    if (sq && ((sq->type & kMatTypeMask) != kType32SC1 || sq->rows != s->rows || sq->cols != s->cols)) return;
  }
  // The sums wrap in unsigned arithmetic beyond the sizes that they are exact for (2^31 / 255^2 pixels).
  const auto rowOf = [](const AGEGENDER_qvkMat* m, int32_t y) {
    const ptrdiff_t step = m->step ? m->step : static_cast<ptrdiff_t>(elementSize(m->type)) * m->cols;
    return reinterpret_cast<uint32_t*>(m->data + y * step);
  };
  const ptrdiff_t srcStep = src->step ? src->step : src->cols;
  for (int32_t x = 0; x <= src->cols; ++x) {
    rowOf(s, 0)[x] = 0;
    if (sq) rowOf(sq, 0)[x] = 0;
  }
  for (int32_t y = 0; y < src->rows; ++y) {
    const uint8_t* in = src->data + y * srcStep;
    const uint32_t* above = rowOf(s, y);
    uint32_t* out = rowOf(s, y + 1);
    uint32_t run = 0;
    out[0] = 0;
    for (int32_t x = 0; x < src->cols; ++x) {
      run += in[x];
      out[x + 1] = above[x + 1] + run;
    }
    if (sq) {
      const uint32_t* sqAbove = rowOf(sq, y);
      uint32_t* sqOut = rowOf(sq, y + 1);
      uint32_t sqRun = 0;
      sqOut[0] = 0;
      for (int32_t x = 0; x < src->cols; ++x) {
        sqRun += static_cast<uint32_t>(in[x]) * in[x];
        sqOut[x + 1] = sqAbove[x + 1] + sqRun;
      }
    }
  }
}

}  // namespace praxon::agegender
