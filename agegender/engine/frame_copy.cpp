/*
 * Checks preview frames, allocates copies laid out like them and fills those copies with pixels.
 * One layout table, chosen by pixel format, gives the plane count, row bytes and rows to every
 * step. A frame has to pass validFrame first, because the later functions use its planes and
 * pitches unchecked. Pixels may be copied only into a copy for which sameLayout holds.
 */
#include "agegender/engine/frame_copy.h"

#include "agegender/core/aligned_alloc.h"
#include "agegender/core/pixel_formats.h"

#include <cstring>

namespace praxon::agegender {
namespace {

struct Planes {
  int32_t planes;
  int64_t rowBytes[3];  // the least pitch of each plane
  int64_t rows[3];
};

// The planes of the six formats. Chroma of 4:2:0 has (height + 1) / 2 rows, so that an odd height
// keeps its last chroma row.
bool layoutOf(const TQVL_OFFSCREEN* f, Planes* l) {
  const PixelFormat* format = formatFor(f->format, kEngineFormat);
  if (!format) return false;
  // Chroma width rounds up too: a width of 5 gives 3 chroma samples, so a YUYV row needs 12 bytes.
  const int64_t w = f->width, h = f->height, cw = (w + 1) / 2, ch = (h + 1) / 2;
  switch (format->layout) {
    case Layout::kBgr:
      *l = {1, {3 * w, 0, 0}, {h, 0, 0}};
      return true;
    case Layout::kYuyv:
      *l = {1, {4 * cw, 0, 0}, {h, 0, 0}};
      return true;
    case Layout::kYuvPlanes:
    case Layout::kYvuPlanes:
      *l = {3, {w, cw, cw}, {h, ch, ch}};
      return true;
    default:
      *l = {2, {w, 2 * cw, 0}, {h, ch, 0}};
      return true;  // the two semi-planar layouts
  }
}

// Counts the full pitch for the last row as well; the 64-bit row count keeps the product from
// overflowing.
int64_t planeBytes(const TQVL_OFFSCREEN* f, const Planes& l, int k) { return l.rows[k] * f->pitches[k]; }

}  // namespace

bool validFrame(const TQVL_OFFSCREEN* f) {
  Planes l{};
  if (!f || f->width < 1 || f->height < 1 || !layoutOf(f, &l)) return false;
  int64_t total = 0;
  for (int k = 0; k < l.planes; ++k) {
    if (!f->planes[k] || f->pitches[k] < l.rowBytes[k]) return false;
    total += planeBytes(f, l, k);
  }
  return total <= static_cast<int64_t>(kAlignedAllocLimit);
}

TQVL_OFFSCREEN* createFrameCopy(const TQVL_OFFSCREEN* frame, MHandle manager) {
  Planes l{};
  if (!layoutOf(frame, &l)) return nullptr;
  int64_t total = 0;
  for (int k = 0; k < l.planes; ++k) total += planeBytes(frame, l, k);
  // Header and planes share one block, so a single free releases both.
  auto* copy = allocCleared<TQVL_OFFSCREEN>(sizeof(TQVL_OFFSCREEN) + static_cast<size_t>(total), manager);
  if (!copy) return nullptr;
  copy->format = frame->format;
  copy->width = frame->width;
  copy->height = frame->height;
  uint8_t* p = reinterpret_cast<uint8_t*>(copy + 1);
  // Planes follow each other without gaps: with pitches of 8 and 4 luma rows, the second plane
  // starts 32 bytes in.
  for (int k = 0; k < l.planes; ++k) {
    copy->planes[k] = p;
    copy->pitches[k] = frame->pitches[k];
    p += planeBytes(frame, l, k);
  }
  return copy;
}

bool sameLayout(const TQVL_OFFSCREEN* copy, const TQVL_OFFSCREEN* frame) {
  if (copy->format != frame->format || copy->width != frame->width || copy->height != frame->height)
    return false;
  Planes l{};
  layoutOf(frame, &l);
  for (int k = 0; k < l.planes; ++k) {
    // Pitches count because copyFramePixels applies the frame's plane sizes to the copy.
    if (copy->pitches[k] != frame->pitches[k]) return false;
  }
  return true;
}

// The padding behind a plane's last row may not be the host's to read: it is left out.
void copyFramePixels(TQVL_OFFSCREEN* copy, const TQVL_OFFSCREEN* frame) {
  Planes l{};
  layoutOf(frame, &l);
  for (int k = 0; k < l.planes; ++k) {
    // With pitch 16, 10 row bytes and 4 rows this is 64 - 16 + 10 = 58 bytes.
    const int64_t bytes = planeBytes(frame, l, k) - frame->pitches[k] + l.rowBytes[k];
    std::memcpy(copy->planes[k], frame->planes[k], static_cast<size_t>(bytes));
  }
}

}  // namespace praxon::agegender
