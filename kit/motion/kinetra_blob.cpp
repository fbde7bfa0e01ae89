// The feature-data blob: what the tracker learnt from its base frame, as little-endian 32-bit words and
// packed aligner templates, without a header:
//   L; per level n_l and n_l templates; F; if F: n_f and n_f templates; I; if I: the w x h pixels of the
//   coarsest base level.

#include <algorithm>
#include <cstring>

#include "kit/motion/kinetra.h"

using namespace praxon;

namespace {

// Level sizes halve from one level to the next, so an int32 size gives fewer levels than this.
constexpr int32_t kMaxLevels = 32;

int32_t packedSizeOf(int32_t kind) {
  qrv_istab4_KinetraBlockFuncTbl t;
  if (failed(qrv_istab4_KinetraBlock_getFuncTbl(&t, kind))) return 0;
  return t.getPackedSize(nullptr);
}

const qrv_istab4_Image& coarsest(const qrv_istab4_Kinetra* tr) { return tr->basePyramid[tr->levelNum - 1]; }

int32_t pixelBytes(const qrv_istab4_Kinetra* tr) { return coarsest(tr).width * coarsest(tr).height; }

// A reader over the caller's bytes that refuses to read past their end.
struct Reader {
  const uint8_t* p;
  int64_t left;
  bool word(int32_t* v) {
    if (left < 4) return false;
    *v = getLe32(p);
    p += 4;
    left -= 4;
    return true;
  }
  bool skip(int64_t n) {
    if (n < 0 || left < n) return false;
    p += n;
    left -= n;
    return true;
  }
};

// Checks one list's templates: every one unpacks into a plain template with a position of the level.
bool validTemplates(const uint8_t* in, int32_t count, int32_t kind, int32_t packed, int32_t width,
                    int32_t height) {
  qrv_istab4_KinetraBlockFuncTbl t;
  qrv_istab4_KinetraBlock_getFuncTbl(&t, kind);
  qrv_istab4_KinetraBlockHybrid slot;
  for (int32_t i = 0; i < count; ++i, in += packed) {
    int32_t x, y, score;
    if (t.unpack(&slot, &x, &y, &score, in) != STATUS_OK) return false;
    if (x < 0 || y < 0 || x > 32767 || y > 32767 || x >= width || y >= height) return false;
  }
  return true;
}

struct ListSpan {
  int32_t count;
  const uint8_t* templates;
};

// Walks the whole blob before anything is changed; false for anything that does not fit the tracker.
bool parse(const qrv_istab4_Kinetra* tr, Reader r, int32_t* levels, ListSpan* spans, ListSpan* full,
           int32_t* fullFlag, const uint8_t** pixels) {
  const int32_t packed = packedSizeOf(tr->alignerKind);
  if (packed <= 0 || !r.word(levels) || *levels < 0 || *levels > tr->levelNum) return false;
  // Positions lie on their level (the full-resolution list's on the frame).
  auto list = [&](ListSpan* s, int32_t width, int32_t height) {
    if (!r.word(&s->count) || s->count < 0) return false;
    s->templates = r.p;
    return r.skip(int64_t{s->count} * packed) &&
           validTemplates(s->templates, s->count, tr->alignerKind, packed, width, height);
  };
  for (int32_t l = 0; l < *levels; ++l)
    if (!list(&spans[l], tr->basePyramid[l].width, tr->basePyramid[l].height)) return false;
  if (!r.word(fullFlag)) return false;
  // The refinement needs its solver, which only an init with the refinement on prepares.
  if (*fullFlag && (!tr->fullResSolver.lsm || !list(full, tr->width, tr->height))) return false;
  int32_t withImage;
  if (!r.word(&withImage)) return false;
  *pixels = nullptr;
  if (withImage) {
    *pixels = r.p;
    if (!r.skip(pixelBytes(tr))) return false;
  }
  return true;
}

}  // namespace

extern "C" {

KitStatus qrv_istab4_Kinetra_getFeatDataSize(const qrv_istab4_Kinetra* tr, int32_t* size, int32_t withImage) {
  if (!tr || !size) return STATUS_BAD_ARGUMENT;
  if (tr->state != KINETRA_BASE_SET) return STATUS_BAD_STATE;
  KitStatus st = STATUS_OK;
  int64_t total = 4 * (int64_t{tr->levelNum} + 1) + 4 + 4;
  for (int32_t l = 0; l < tr->levelNum; ++l) {
    int32_t d = 0;
    st |= qrv_istab4_KinetraFPList_getDumpSize(&tr->pointLists[l], &d);
    total += d;
  }
  if (tr->fullResEnabled) {
    int32_t d = 0;
    st |= qrv_istab4_KinetraFPList_getDumpSize(&tr->fullResList, &d);
    total += 4 + d;
  }
  if (withImage) total += (int64_t{pixelBytes(tr)} + 3) & ~int64_t{3};
  if (total > INT32_MAX) return STATUS_BAD_ARGUMENT;
  *size = static_cast<int32_t>(total);
  return st;
}

KitStatus qrv_istab4_Kinetra_dumpFeatData(const qrv_istab4_Kinetra* tr, uint8_t* buf, int32_t withImage) {
  if (!tr || !buf) return STATUS_BAD_ARGUMENT;
  if (tr->state != KINETRA_BASE_SET) return STATUS_BAD_STATE;
  int32_t size = 0;
  KitStatus st = qrv_istab4_Kinetra_getFeatDataSize(tr, &size, withImage);
  PRAXON_TRY(st);
  // Bytes that no field fills (padding, a short template in a long slot) are zero on every build.
  std::memset(buf, 0, static_cast<size_t>(size));
  uint8_t* p = buf;
  auto dumpList = [&](const qrv_istab4_KinetraFPList* list) {
    putLe32(p, list->count);
    p += 4;
    int32_t d = 0;
    st |= qrv_istab4_KinetraFPList_getDumpSize(list, &d) | qrv_istab4_KinetraFPList_dumpPacked(list, p);
    p += d;
  };
  putLe32(p, tr->levelNum);
  p += 4;
  for (int32_t l = 0; l < tr->levelNum; ++l) dumpList(&tr->pointLists[l]);
  putLe32(p, tr->fullResEnabled);
  p += 4;
  if (tr->fullResEnabled) dumpList(&tr->fullResList);
  putLe32(p, withImage ? 1 : 0);
  p += 4;
  if (withImage) {
    const qrv_istab4_Image& c = coarsest(tr);
    for (int32_t y = 0; y < c.height; ++y, p += c.width)
      std::memcpy(p, c.planes[0].data + static_cast<ptrdiff_t>(y) * c.planes[0].pitch,
                  static_cast<size_t>(c.width));
  }
  return st;
}

KitStatus qrv_istab4_Kinetra_loadFeatData(qrv_istab4_Kinetra* tr, const uint8_t* buf, int32_t size) {
  if (!tr || !buf || size < 0) return STATUS_BAD_ARGUMENT;
  if (tr->state == KINETRA_CONSTRUCTED || tr->levelNum < 1) return STATUS_BAD_STATE;
  int32_t levels = 0, fullFlag = 0;
  ListSpan spans[kMaxLevels] = {}, full = {};
  const uint8_t* pixels = nullptr;
  if (tr->levelNum > kMaxLevels || !parse(tr, Reader{buf, size}, &levels, spans, &full, &fullFlag, &pixels))
    return STATUS_BAD_ARGUMENT;
  KitStatus st = STATUS_OK;
  for (int32_t l = 0; l < levels; ++l)
    st |= qrv_istab4_KinetraFPList_loadPacked(&tr->pointLists[l], spans[l].count, spans[l].templates,
                                              tr->alignerKind);
  if (fullFlag)
    st |= qrv_istab4_KinetraFPList_loadPacked(&tr->fullResList, full.count, full.templates, tr->alignerKind);
  if (failed(st)) return st;  // out of memory: the lists are empty and the state stays
  tr->fullResEnabled = fullFlag ? 1 : 0;
  if (pixels) {
    qrv_istab4_Image& c = tr->basePyramid[tr->levelNum - 1];
    for (int32_t y = 0; y < c.height; ++y, pixels += c.width)
      std::memcpy(c.planes[0].data + static_cast<ptrdiff_t>(y) * c.planes[0].pitch, pixels,
                  static_cast<size_t>(c.width));
    tr->baseCoarseValid = 1;
  }
  tr->state = KINETRA_BASE_SET;
  return STATUS_OK;
}

}  // extern "C"
