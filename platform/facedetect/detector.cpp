// Stand-in for the device's face detector: the interface and its argument checks, and no faces. Faces
// are detected only with the device's own library.

#include <facedetect/qc_fd_offline.h>

#include <cstddef>
#include <cstdlib>

static_assert(sizeof(QcFdFace) == 60);
static_assert(offsetof(QcFdResult, faceCount) == 4 && offsetof(QcFdResult, faces) == 8);

extern "C" int32_t QcFdCreate(QcFdHandle* handle, const uint32_t* config, int32_t /*reserved*/) {
  if (!handle) return QCFD_BAD_ARGUMENT;
  *handle = nullptr;
  if (!config) return QCFD_BAD_ARGUMENT;
  void* block = std::calloc(1, sizeof(QcFdResult));
  if (!block) return QCFD_NO_MEMORY;
  *handle = block;
  return QCFD_OK;
}

extern "C" int32_t QcFdProcess(QcFdHandle handle, const uint8_t* luma, int32_t width, int32_t height) {
  if (!handle || !luma || width <= 0 || height <= 0) return QCFD_BAD_ARGUMENT;
  static_cast<QcFdResult*>(handle)->faceCount = 0;
  return QCFD_OK;
}

extern "C" void QcFdDestroy(QcFdHandle* handle) {
  if (!handle) return;
  std::free(*handle);
  *handle = nullptr;
}
