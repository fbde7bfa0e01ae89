#ifndef PRAXON_QUORVI_IMAGE_DATA_H
#define PRAXON_QUORVI_IMAGE_DATA_H
/* The image structures of the programming interfaces of both noise-reduction engines.
 *
 * The caller owns the planes; an engine only reads or writes them during a call. Planar formats use
 * dat[0..2] for Y, U and V; semiplanar formats dat[0] for Y and dat[1] for the interleaved chroma;
 * every other format dat[0] alone. Entries that a format does not use are ignored. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Planes with packed rows: each plane's pitch follows from the width and the pixel format. */
typedef struct quorvi_ImageData {
  int32_t width;  /* pixels */
  int32_t height; /* rows */
  uint8_t* dat[3];
} quorvi_ImageData;

/* Planes with explicit pitches: pitch[i] is the number of bytes from one row of dat[i] to the next. */
typedef struct quorvi_ImageDataEx {
  int32_t width;  /* pixels */
  int32_t height; /* rows */
  uint8_t* dat[3];
  int32_t pitch[3];
} quorvi_ImageDataEx;

#ifdef __cplusplus
}
#define PRAXON_IMAGE_DATA_ASSERT(c, m) static_assert(c, m)
#else
#define PRAXON_IMAGE_DATA_ASSERT(c, m) _Static_assert(c, m)
#endif

PRAXON_IMAGE_DATA_ASSERT(sizeof(void*) != 4 || sizeof(quorvi_ImageData) == 20, "five words on the target");
PRAXON_IMAGE_DATA_ASSERT(sizeof(void*) != 4 || sizeof(quorvi_ImageDataEx) == 32, "eight words on the target");
#undef PRAXON_IMAGE_DATA_ASSERT

#endif /* PRAXON_QUORVI_IMAGE_DATA_H */
