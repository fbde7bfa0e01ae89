#pragma once
// The one way every scheduler kernel of the multi-frame engine runs its work items.
//
// A kernel claims items by an atomic increment of the shared cursor (every claim counts, the last
// unsuccessful one too, so the cursor ends above `end`), pins its thread to the CPU mask before the
// first item it runs when the scheduler could not (retrying on the next item after a refusal; the
// refusal never enters the result), runs the body on each claimed item and returns the OR of the
// bodies' statuses. The flag that says whether the thread is pinned goes back to the scheduler.
//
//   KitStatus body(Argument* argument, int32_t item, const qrv_istab4_PelContext& context);
//   extern "C" KitStatus qrv_istab4_Xxx_kernel(PRAXON_PEL_KERNEL_PARAMETERS) {
//     return runKernel<Argument, body>(PRAXON_PEL_KERNEL_ARGUMENTS);
//   }

#include <atomic>
#include <cstdint>

#include "common/status.h"
#include "kit/runtime/pel.h"
#include "kit/runtime/syscall.h"

#define PRAXON_PEL_KERNEL_PARAMETERS                                                                    \
  const qrv_istab4_PelContext *context, void *argument, int32_t *cursor, int32_t end, uint32_t cpuMask, \
      int32_t *pinned
#define PRAXON_PEL_KERNEL_ARGUMENTS context, argument, cursor, end, cpuMask, pinned

namespace praxon {

template <class Argument, KitStatus (*Body)(Argument*, int32_t, const qrv_istab4_PelContext&)>
KitStatus runKernel(const qrv_istab4_PelContext* context, void* argument, int32_t* cursor, int32_t end,
                    uint32_t cpuMask, int32_t* pinned) {
  int32_t onMask = *pinned;
  KitStatus result = STATUS_OK;
  for (;;) {
    const int32_t item = std::atomic_ref<int32_t>(*cursor).fetch_add(1);
    if (item >= end) break;
    if (!onMask) {
      if (cpuMask == 0)
        onMask = 1;
      else if (qrv_istab4_Syscall_setThreadAffinityMask(context->env, cpuMask) == STATUS_OK)
        onMask = 1;
    }
    result |= Body(static_cast<Argument*>(argument), item, *context);
  }
  *pinned = onMask;
  return result;
}

// A body that runs a tile or row function on the argument alone, the item index not passed on.
template <class Argument, KitStatus (*Step)(Argument*)>
KitStatus wholeArgument(Argument* argument, int32_t, const qrv_istab4_PelContext&) {
  return Step(argument);
}

}  // namespace praxon
