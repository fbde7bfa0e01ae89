#pragma once
// What the fine and the coarse scans share in grouping the windows that a cascade accepted: the
// partition into classes of alike windows and each class's sums, from which its mean rectangle comes.

#include <plinth/mmem.h>

#include "agegender/core/aligned_alloc.h"
#include "agegender/core/storage.h"

#include "common/saturate.h"

#include <cstdint>

namespace praxon::agegender {

inline int32_t roundHalf(double v) { return saturateCast<int32_t>(v + 0.5); }

// The sums over one class of windows.
struct WindowClass {
  int64_t x, y, width, height, margin;
  int32_t count;
};

// sum / count, rounded half up.
inline int32_t meanOf(int64_t sum, int32_t count) {
  return static_cast<int32_t>((count + 2 * sum) / (2 * int64_t{count}));
}

// Partitions `windows`, elements of type W, by `alike` and sums each class, the margins combined by
// `combine(sum, margin)`. The array of *classes sums, which the caller frees, or null when out of
// memory.
template <class W, class Combine>
WindowClass* sumClasses(const AGEGENDER_qvkSeq* windows, AGEGENDER_qvkMemStorage* child,
                        AGEGENDER_qvkCmpFunc alike, Combine combine, MHandle manager, int32_t* classes) {
  AGEGENDER_qvkSeq* labels = nullptr;
  *classes = partitionSeq(windows, child, &labels, alike, nullptr, 0, manager);
  if (!labels) return nullptr;
  auto* sums = allocCleared<WindowClass>(sizeof(WindowClass) * static_cast<size_t>(*classes), manager);
  if (!sums) return nullptr;
  for (int32_t i = 0; i < windows->total; ++i) {
    const auto* w = static_cast<const W*>(getSeqElem(windows, i, nullptr));
    WindowClass& c = sums[*static_cast<const int32_t*>(getSeqElem(labels, i, nullptr))];
    c.x += w->x, c.y += w->y, c.width += w->width, c.height += w->height;
    c.margin = combine(c.margin, w->margin);
    ++c.count;
  }
  return sums;
}

}  // namespace praxon::agegender
