// Stand-in for the device's beautification library: the interface with its argument checks, and a
// frame copied unchanged. Faces are beautified only with the device's own library.

#include <lustra/lustra_algorithm.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

enum : int32_t { kOk = 0, kBadArgument = -2, kBadState = -3, kNoMemory = -4 };

struct StandIn {
  Lustra_Algorithm base;  // first, so that the interface's address is the object's
  bool initialised;
};

StandIn* self(Lustra_Algorithm* a) { return reinterpret_cast<StandIn*>(a); }

int32_t reserved(Lustra_Algorithm*) { return kOk; }

void release(Lustra_Algorithm* a) {
  if (a) std::free(self(a));
}

int32_t init(Lustra_Algorithm* a, int32_t /*dataType*/) {
  if (!a) return kBadArgument;
  self(a)->initialised = true;
  return kOk;
}

void uninit(Lustra_Algorithm* a) {
  if (a) self(a)->initialised = false;
}

int32_t setStrength(Lustra_Algorithm* a, int32_t face, int32_t strength) {
  if (!a || face < 0 || face >= LUSTRA_MAX_FACES || strength < 0) return kBadArgument;
  return self(a)->initialised ? kOk : kBadState;
}

bool validFrame(const TQVL_OFFSCREEN* f) {
  return f && f->format == LUSTRA_FORMAT_YVU420_SEMIPLANAR && f->width > 0 && f->height > 0 && f->planes[0] &&
         f->planes[1] && f->pitches[0] >= f->width && f->pitches[1] >= f->width;
}

int32_t setFaceInfo(Lustra_Algorithm* a, const TQVL_OFFSCREEN* input, const LustraFaceInfo* faces) {
  if (!a || !validFrame(input) || !faces || faces->count < 0 || faces->count > LUSTRA_MAX_FACES)
    return kBadArgument;
  return self(a)->initialised ? kOk : kBadState;
}

void copyPlane(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, int32_t width,
               int32_t rows) {
  for (int32_t y = 0; y < rows; ++y)
    std::memmove(dst + static_cast<ptrdiff_t>(y) * dstPitch, src + static_cast<ptrdiff_t>(y) * srcPitch,
                 static_cast<size_t>(width));
}

int32_t process(Lustra_Algorithm* a, const TQVL_OFFSCREEN* input, TQVL_OFFSCREEN* output) {
  if (!a || !validFrame(input) || !validFrame(output) || input->width != output->width ||
      input->height != output->height)
    return kBadArgument;
  if (!self(a)->initialised) return kBadState;
  copyPlane(input->planes[0], input->pitches[0], output->planes[0], output->pitches[0], input->width,
            input->height);
  copyPlane(input->planes[1], input->pitches[1], output->planes[1], output->pitches[1], input->width,
            input->height / 2);
  return kOk;
}

const char* version(Lustra_Algorithm*) { return "Tellan Lustra stand-in 0.1 (copies the frame)"; }

constexpr LustraEffectOps kEffect = {setStrength, reserved};

constexpr LustraOps kOps = {
    {reserved, reserved, reserved},
    release,
    init,
    uninit,
    kEffect,
    kEffect,
    kEffect,
    kEffect,
    kEffect,
    kEffect,
    kEffect,
    kEffect,
    kEffect,
    kEffect,
    setFaceInfo,
    process,
    version,
};

}  // namespace

extern "C" int32_t Create_Lustra_Algorithm(int32_t /*reserved*/, Lustra_Algorithm** algorithm) {
  if (!algorithm) return kBadArgument;
  *algorithm = nullptr;
  void* raw = std::calloc(1, sizeof(StandIn));
  if (!raw) return kNoMemory;
  StandIn* s = new (raw) StandIn{{&kOps}, false};
  *algorithm = &s->base;
  return kOk;
}
