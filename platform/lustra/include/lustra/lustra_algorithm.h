#pragma once
// The device's beautification library: one interface object, reached through a table of operations
// whose order is fixed. Every operation takes the interface first. Operation results are 0 on success
// and the library's own error code otherwise.

#include <praxon/host_types.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LUSTRA_MAX_FACES 32

// The faces of one frame: rectangles {left, top, right, bottom}, their count and their orientation
// in degrees (0, 90, 180, 270 or one of the eight angles between, in steps of 30).
typedef struct LustraFaceInfo {
  int32_t rects[LUSTRA_MAX_FACES][4];
  int32_t count;
  int32_t angles[LUSTRA_MAX_FACES];
} LustraFaceInfo;

typedef struct Lustra_Algorithm Lustra_Algorithm;
typedef int32_t (*LustraSetter)(Lustra_Algorithm* self, int32_t face, int32_t strength);
typedef int32_t (*LustraReserved)(Lustra_Algorithm* self);

// One effect: its per-face strength setter, followed by a slot that is not used here.
typedef struct LustraEffectOps {
  LustraSetter set;
  LustraReserved reserved;
} LustraEffectOps;

typedef struct LustraOps {
  LustraReserved reserved[3];
  void (*release)(Lustra_Algorithm* self);
  int32_t (*init)(Lustra_Algorithm* self, int32_t dataType);
  void (*uninit)(Lustra_Algorithm* self);
  LustraEffectOps skinSoften;
  LustraEffectOps skinWhiten;
  LustraEffectOps slenderFace;
  LustraEffectOps eyeEnlarge;
  LustraEffectOps eyeBrighten;
  LustraEffectOps teethWhiten;
  LustraEffectOps antiShine;
  LustraEffectOps tZoneHighlight;
  LustraEffectOps deBlemish;
  LustraEffectOps dePouch;
  int32_t (*setFaceInfo)(Lustra_Algorithm* self, const TQVL_OFFSCREEN* input, const LustraFaceInfo* faces);
  int32_t (*process)(Lustra_Algorithm* self, const TQVL_OFFSCREEN* input, TQVL_OFFSCREEN* output);
  const char* (*version)(Lustra_Algorithm* self);
} LustraOps;

struct Lustra_Algorithm {
  const LustraOps* ops;
};

// The library's image format of a YVU 4:2:0 semi-planar frame: planes {luma, chroma}, pitches
// {stride, stride}.
#define LUSTRA_FORMAT_YVU420_SEMIPLANAR 0x802u

// Creates an interface in *algorithm (NULL on failure); the interface is released through its own
// `release` operation.
int32_t Create_Lustra_Algorithm(int32_t reserved, Lustra_Algorithm** algorithm);

#ifdef __cplusplus
}
#endif
