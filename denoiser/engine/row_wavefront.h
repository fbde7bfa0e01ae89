#pragma once
// In-place passes of filter kernels over a rectangle, one after the other, their rows shared out
// across a pool so that the bytes are those of one sweep per pass from top to bottom, pass by pass.
//
// The kernels read filtered rows above the current one, unfiltered rows below it, and within a row
// what the groups of eight to their left have written. Rows are therefore taken in order, and a row
// filters a chunk of columns only once the row above has finished the chunk after it: every row above
// is then ahead by at least that chunk, and every row below behind by a whole chunk. A chunk is wider
// than any kernel's reach (5 luma pixels, 10 chroma pixels), and a multiple of eight from the
// rectangle's left edge, so that each chunk holds whole groups and a row's groups are those of the
// whole row.
//
// A later pass follows its predecessor down the frame: it filters a chunk of row r only once the
// predecessor has finished that chunk's successor in row r + reach, below every row that the later
// pass reads there and every row whose predecessor pass still reads row r. The passes thus share the
// frame's rows while they are in the cache.

#include <cstddef>
#include <cstdint>

#include "common/runtime/progress_word.h"
#include "common/status.h"
#include "denoiser/engine/denoise_args.h"
#include "denoiser/runtime/executor.h"

namespace praxon::nr {

using RowKernel = int32_t (*)(void* args, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

struct WavePass {
  RowKernel kernel;
  void* args;
};

inline constexpr int32_t kMaxWavePasses = 4;

// Columns of a chunk, in the kernel's own pixels (luma pixels, or chroma pixels of two luma columns).
inline constexpr int32_t kWavefrontChunk = 64;

// How far one row of one pass has come: chunks finished, in a cache line of its own so that the row
// below, which watches it, does not share a line with the row above. A row that must wait for it
// sleeps after a short spin, leaving its processor to the thread it waits for.
struct alignas(64) RowProgress {
  rt::ProgressWord chunks;
};

// The progress records of `passes` passes over `rows` kernel rows.
constexpr size_t wavefrontRecords(int32_t passes, int32_t rows) {
  return static_cast<size_t>(passes) * static_cast<size_t>(rows);
}

// Filters `rect` (luma coordinates) with each pass in turn, kernel(args, x0, y0, x1, y1) called one
// kernel row and one chunk at a time; `unit` is 1 for luma kernels and 2 for chroma kernels, whose rows
// and columns are two luma pixels (rounded down, as the kernels round). `reach` is the most kernel rows
// that a kernel reads above or below its own. `progress` holds wavefrontRecords(count, rows) records
// for the rectangle's kernel rows. Without a pool or records, the passes run over the whole rectangle
// on the caller. The pool's status is returned; the kernels' are always 0.
KitStatus runWavefront(qrv_nr_ParallelExecutor* pool, const WavePass* passes, int32_t count,
                       const qrv_nr_Rect& rect, int32_t unit, int32_t reach, RowProgress* progress,
                       size_t progressRecords);

}  // namespace praxon::nr
