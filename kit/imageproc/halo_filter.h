#pragma once
// The one prepare/run driver of the separable filters that may write over their source.
//
// Each band keeps a rolling window of 2r + 1 row-filtered rows in slots of its own buffer. A prepare
// task per band filters the rows that the band needs from outside itself, and its own first rows:
// source rows y0 - r ... y0 + r - 1 into slots 0 ... 2r - 1 and rows y1 ... y1 + r - 1 into slots
// 2r + 1 ... 3r (rows clamped to the image, so that its edge rows repeat). All prepare tasks end
// before any run task starts; a run task then filters its own rows y + r as it goes down, always rows
// it has not yet written, and writes row y from the window. Slot 2r is the first free slot. No row is
// copied; the slots rotate.
//
// A filter F provides:
//   using Slot                                 the element of a row-filtered row
//   static constexpr int kRadius, kLayers      window radius; windows kept side by side (two kernels)
//   int32_t height() const; int32_t slotValues() const
//   void filterRow(int32_t row, Slot* const* out) const          one slot per layer
//   void writeRow(int32_t y, const Slot* const* window) const    kLayers x (2r + 1) rows, layer-major

#include <algorithm>
#include <cstdint>

#include "kit/imageproc/bands.h"
#include "kit/imageproc/pixels.h"

namespace praxon {

template <class F>
struct HaloJob {
  const F* filter;
  typename F::Slot* slots[F::kLayers];  // 3r + 1 slots of this band for each layer
  int32_t y0, y1;
};

template <class F>
struct HaloLayout {
  static constexpr int kSlots = 3 * F::kRadius + 1;
  static typename F::Slot* slot(const HaloJob<F>& job, int layer, int index) {
    return job.slots[layer] + ptrdiff_t{index} * job.filter->slotValues();
  }
  static void filterInto(const HaloJob<F>& job, int32_t row, int index) {
    typename F::Slot* out[F::kLayers];
    for (int l = 0; l < F::kLayers; ++l) out[l] = slot(job, l, index);
    job.filter->filterRow(std::clamp(row, 0, job.filter->height() - 1), out);
  }
};

template <class F>
KitStatus haloPrepare(HaloJob<F>& job) {
  using L = HaloLayout<F>;
  constexpr int r = F::kRadius;
  for (int j = 0; j < 2 * r; ++j) L::filterInto(job, job.y0 - r + j, j);
  for (int j = 0; j < r; ++j) L::filterInto(job, job.y1 + j, 2 * r + 1 + j);
  return STATUS_OK;
}

template <class F>
KitStatus haloRun(HaloJob<F>& job) {
  using L = HaloLayout<F>;
  using Slot = typename F::Slot;
  constexpr int r = F::kRadius, n = 2 * r + 1;
  int index[n];  // slot of window row j, for rows y - r ... y + r
  for (int j = 0; j < 2 * r; ++j) index[j] = j;
  int spare = 2 * r;
  for (int32_t y = job.y0; y < job.y1; ++y) {
    if (y + r >= job.y1) {
      index[n - 1] = 2 * r + 1 + (y + r - job.y1);
    } else {
      L::filterInto(job, y + r, spare);
      index[n - 1] = spare;
    }
    const Slot* window[F::kLayers * n];
    for (int l = 0; l < F::kLayers; ++l)
      for (int j = 0; j < n; ++j) window[l * n + j] = L::slot(job, l, index[j]);
    job.filter->writeRow(y, window);
    spare = index[0];
    for (int j = 0; j + 1 < n; ++j) index[j] = index[j + 1];
  }
  return STATUS_OK;
}

// Both phases on the bands of the plan, joined apart; a failed prepare phase skips the run phase. One
// block holds the slots of every band, layer after layer.
template <class F>
KitStatus runHaloFilter(const qrv_istab4_ImageProc& ctx, const BandPlan& plan, const F& filter) {
  if (filter.height() <= 0 || filter.slotValues() <= 0) return STATUS_OK;
  const int64_t bandValues = int64_t{HaloLayout<F>::kSlots} * filter.slotValues();
  ArenaBlock block(ctx.arena,
                   int64_t{F::kLayers} * plan.count() * bandValues * int64_t{sizeof(typename F::Slot)});
  if (!block) return STATUS_NO_MEMORY;
  auto* base = block.as<typename F::Slot>();
  auto make = [&](int32_t i, Rows rows) {
    HaloJob<F> job{&filter, {}, rows.begin, rows.end};
    for (int l = 0; l < F::kLayers; ++l) job.slots[l] = base + (int64_t{l} * plan.count() + i) * bandValues;
    return job;
  };
  const KitStatus prepared = runBands<haloPrepare<F>>(ctx.executor, plan, make);
  if (failed(prepared)) return prepared;
  return prepared | runBands<haloRun<F>>(ctx.executor, plan, make);
}

// One phase of one band of a caller's job: the filter, one slot buffer per layer, the band's rows.
template <class F, bool Prepare>
KitStatus haloBandOf(const F& filter, void* const* buffers, int32_t y0, int32_t y1) {
  if (filter.height() <= 0 || filter.slotValues() <= 0) return STATUS_OK;
  HaloJob<F> band{&filter, {}, std::clamp(y0, 0, filter.height()), std::clamp(y1, 0, filter.height())};
  for (int l = 0; l < F::kLayers; ++l) band.slots[l] = static_cast<typename F::Slot*>(buffers[l]);
  return Prepare ? haloPrepare(band) : (band.y0 < band.y1 ? haloRun(band) : STATUS_OK);
}

// Q15 taps as the filters read them: 0 ... 32768, so that the lone centre tap 0x8000 stands for 1.0.
inline int32_t tapOf(int16_t entry) { return static_cast<uint16_t>(entry); }

}  // namespace praxon
