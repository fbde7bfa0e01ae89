#pragma once
/* The device's memory library, as the age/gender engine uses it: managers carved out of a block that
   the caller owns, and plain copy and fill.

   A manager hands out blocks aligned to 16 bytes from the caller's block until it is destroyed;
   destroying it ends every block at once. A null manager means the system heap. Out of memory is a
   null result. One manager may be used from several threads, one at a time or concurrently. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void* MHandle;

/* A manager over `size` bytes at `block` (the caller keeps owning the block), or NULL when the block is
   null or too small to hold the manager's own records. */
MHandle MMemMgrCreate(void* block, size_t size);
/* Ends the manager; the block is the caller's again. A null manager is ignored. */
void MMemMgrDestroy(MHandle manager);

/* `size` bytes from the manager (or from the system heap for a null manager), or NULL. */
void* MMemAlloc(MHandle manager, size_t size);
/* Gives a block back to where it came from; a null block is ignored. */
void MMemFree(MHandle manager, void* block);

void MMemSet(void* block, int value, size_t size);
/* The areas must not overlap. */
void MMemCpy(void* destination, const void* source, size_t size);

#ifdef __cplusplus
}
#endif
