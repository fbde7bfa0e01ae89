#pragma once
// The engine's image header and the matrix header that views an image as rows and columns.
//
// These are the layouts that the engine's C functions exchange; on the 32-bit target every field is
// one 32-bit word.

#include <plinth/mmem.h>

#include <cstdint>

extern "C" {

struct AGEGENDER_qvkSize {
  int32_t width;
  int32_t height;
};

struct AGEGENDER_qvkImage {
  int32_t headerTag;  // kImageTag: tells an image from a matrix header
  int32_t width;
  int32_t height;
  uint32_t depth;  // bits per sample, with kDepthSigned for signed samples
  int32_t channels;
  int32_t pitch;  // bytes per row, a multiple of 4
  uint8_t* data;
};

struct AGEGENDER_qvkMat {
  uint32_t type;  // kMatMagic | kMatContinuous when rows follow each other | element type
  int32_t step;   // bytes from one row to the next; 0 for a single row
  int32_t* refcount;
  uint8_t* data;
  int32_t rows;
  int32_t cols;
};

}  // extern "C"

namespace praxon::agegender {

// The image header's size on the 32-bit target, which is what its tag has always held.
inline constexpr int32_t kImageTag = 28;
inline constexpr uint32_t kDepthSigned = 0x80000000u;
inline constexpr uint32_t kDepth8U = 8;
inline constexpr uint32_t kDepth32S = kDepthSigned | 32;

inline constexpr uint32_t kMatMagic = 0x42420000u;
inline constexpr uint32_t kMatMagicMask = 0xFFFF0000u;
inline constexpr uint32_t kMatContinuous = 0x200;
inline constexpr uint32_t kMatTypeMask = 31;
// Element types: depth type + (channels - 1) * 8.
inline constexpr int32_t kType8UC1 = 0;
inline constexpr int32_t kType32SC1 = 3;
inline constexpr int32_t kDepthTypeInvalid = 7;

#if defined(__arm__)
static_assert(sizeof(AGEGENDER_qvkImage) == 28 && sizeof(AGEGENDER_qvkMat) == 24);
#endif

constexpr int32_t depthTypeOf(uint32_t matType) { return static_cast<int32_t>(matType & 7); }
constexpr int32_t channelsOf(uint32_t matType) { return static_cast<int32_t>(((matType >> 3) & 3) + 1); }
// Bytes per element of a matrix type; 0 for the invalid depth type.
int32_t elementSize(uint32_t matType);
// The depth type of an image depth code, or -1 for a depth that has none.
int32_t depthTypeOfImageDepth(uint32_t depth);
// Bytes per row of an image: rows padded to a multiple of 4 bytes; -1 when that does not fit 31 bits.
int32_t imagePitch(int32_t width, int32_t channels, uint32_t depth);

bool isImage(const void* p);
bool isMat(const void* p);

AGEGENDER_qvkImage* createImageHeader(AGEGENDER_qvkSize size, uint32_t depth, int32_t channels, void* data,
                                      MHandle manager);
AGEGENDER_qvkImage* createImage(AGEGENDER_qvkSize size, uint32_t depth, int32_t channels, MHandle manager);
void releaseImage(AGEGENDER_qvkImage** cell, MHandle manager);
AGEGENDER_qvkSize getSize(const void* imageOrMat);
// Fills `header` with a view of `data` and returns it, or null for a null header, an invalid type,
// rows or columns below 1, or an explicit negative step or one below a row's bytes; a single row takes
// any step that is not negative, and is given step 0. A step of 0 or 0x7FFFFFFF asks for contiguous
// rows.
AGEGENDER_qvkMat* initMatHeader(AGEGENDER_qvkMat* header, int32_t rows, int32_t cols, uint32_t type,
                                void* data, int32_t step);
AGEGENDER_qvkMat* createMatHeader(int32_t rows, int32_t cols, uint32_t type, MHandle manager);
// A matrix is returned as it is (null without data); an image is viewed through `header`; anything
// else, or an image that cannot be viewed, gives null.
AGEGENDER_qvkMat* getMat(void* imageOrMat, AGEGENDER_qvkMat* header, int32_t* coi);

// Integral (and, when `squaredSum` is given, squared integral) of an 8-bit one-channel source into
// 32-bit signed tables one row and one column larger. Mismatched arguments compute nothing.
void integral(const void* source, void* sum, void* squaredSum);

}  // namespace praxon::agegender
