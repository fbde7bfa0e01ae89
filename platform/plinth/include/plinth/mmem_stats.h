#pragma once
/* What the stand-in tells about a manager, for tests; the device's library has no such call. */

#include <plinth/mmem.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Bytes handed out and not yet freed (as requested), and the number of such blocks. */
size_t MMemMgrUsedBytes(MHandle manager);
size_t MMemMgrUsedBlocks(MHandle manager);

#ifdef __cplusplus
}
#endif
