#pragma once
/* What the stand-in tells about a manager, for tests; the device's library has no such call. */

#include <plinth/mmem.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Bytes handed out and not yet freed (as requested), and the number of such blocks. */
size_t MMemMgrUsedBytes(MHandle manager);
size_t MMemMgrUsedBlocks(MHandle manager);
/* The manager grants `grants` more blocks and then refuses every request until it is called again;
   SIZE_MAX, as at creation, lifts the limit. */
void MMemMgrRefuseAfter(MHandle manager, size_t grants);

#ifdef __cplusplus
}
#endif
