#pragma once
// The device's offline face detector: create a detector, run it over 8-bit luma planes, destroy it.
// The handle points at the detector's result block, which each successful QcFdProcess rewrites.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// One face as the detector reports it (60 bytes).
typedef struct QcFdFace {
  uint32_t id;
  uint8_t kind;
  uint8_t pad[3];
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
  uint32_t points[3][2];  // three landmarks, x then y
  uint8_t attributes[12];
} QcFdFace;

// As many faces as the count byte can state.
#define QCFD_MAX_FACES 255

// The block that a handle points at: the number of faces of the last frame, then that many faces.
typedef struct QcFdResult {
  uint32_t reserved;
  uint8_t faceCount;
  uint8_t pad[3];
  QcFdFace faces[QCFD_MAX_FACES];
} QcFdResult;

typedef void* QcFdHandle;

enum { QCFD_OK = 0, QCFD_BAD_ARGUMENT = 1, QCFD_NO_MEMORY = 2 };

// Creates a detector with the configuration word at *config; *handle is NULL on failure.
int32_t QcFdCreate(QcFdHandle* handle, const uint32_t* config, int32_t reserved);
// Detects the faces of a luma plane of `width` x `height` bytes (row pitch = width).
int32_t QcFdProcess(QcFdHandle handle, const uint8_t* luma, int32_t width, int32_t height);
// Releases the detector and sets *handle to NULL.
void QcFdDestroy(QcFdHandle* handle);

#ifdef __cplusplus
}
#endif
