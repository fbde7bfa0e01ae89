#pragma once
// Types that the host camera stack and the library exchange, shared by several classes.

#include <stdint.h>

#ifdef __cplusplus

namespace VqStatsData {

// Type codes of a debug record, with the printf format that the host's metadata writer applies.
enum VqGenericDataType : int32_t {
  kVqInt = 5,    // "%d"
  kVqFloat = 6,  // "%.3f", the value holds the float's bits
  kVqHex = 7,    // "%x"
  kVqText = 8,   // "%s", the value points at a static text
};

// One debug key/value record for the picture's metadata. Key, format and text values are static
// texts of the library and outlive every vector that holds them.
struct VqGenericDataPair_t {
  const char* key;
  const char* format;
  int32_t type;
  union {
    int32_t i;
    float f;
    const char* s;
  } value;
};

}  // namespace VqStatsData

// The host's early-exit function: receives the host's context and answers true to abandon the request.
typedef bool (*earlyExitCallback_t)(void* context);

#endif

#ifdef __cplusplus
extern "C" {
#endif

// A host frame as the age/gender engine and the beautification library take it. Plane k is addressed
// with pitch k (bytes from one row to the next). Format codes are listed with their users.
typedef struct __tag_TQVL_OFFSCREEN {
  uint32_t format;
  int32_t width;
  int32_t height;
  uint8_t* planes[4];
  int32_t pitches[4];
} TQVL_OFFSCREEN;

// One face of the host's camera face list, as the face-detection and beautification fronts exchange
// it (64 bytes).
typedef struct VQ_cam_face_detection_info_t {
  uint32_t id;
  uint8_t kind;  // carried over, not interpreted
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
  int32_t reserved;        // not filled by the library
  uint32_t points[3][2];   // three landmarks, x then y
  uint8_t attributes[12];  // byte 0: smile degree (unsigned); byte 6: face roll in degrees (signed)
} VQ_cam_face_detection_info_t;

#ifdef __cplusplus
}
#endif
