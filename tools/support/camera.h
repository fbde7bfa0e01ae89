#pragma once
// Frames as a phone's camera hands them to the engine: B, G, R, NV21 or I420 copies of a picture,
// optionally through what a preview does to it (blur, sensor noise, loss of resolution, a JPEG
// round trip); and the engine's own eye location and crop on such a frame.

#include <plinth/mmem.h>
#include <praxon/host_types.h>

#include <cstdint>
#include <random>
#include <vector>

#include "tools/support/bgr_frame.h"

namespace praxon::tools {

enum class FrameKind { kBgr, kNv21, kI420 };
const char* frameKindName(FrameKind k);

// A frame in one of the engine's formats; `describe` points into it.
struct CameraFrame {
  FrameKind kind = FrameKind::kBgr;
  int width = 0, height = 0;
  std::vector<uint8_t> bytes;  // B, G, R rows; or luma, then the chroma plane(s)
  TQVL_OFFSCREEN describe() const;
};

// The picture as the camera would deliver it in that format (full-range BT.601 luma and chroma,
// chroma averaged over each 2 x 2 block). Width and height must be even for the YUV formats.
CameraFrame cameraFrame(const BgrFrame& picture, FrameKind kind);

// A PNG or JPEG picture held in memory, as a B, G, R frame; with `evenSides` its last column and row
// are dropped where the side is odd, as the YUV formats need. A frame of no pixels if it cannot be
// decoded.
BgrFrame decodeBgr(const std::vector<uint8_t>& bytes, bool evenSides = false);

// What a phone's preview does to a picture, drawn at preview levels.
struct Preview {
  float blurSigma = 0;   // Gaussian blur, pixels
  float resolution = 1;  // shrunk by this factor and enlarged back (1 = kept)
  float readNoise = 0;   // sensor noise: standard deviation sqrt(read^2 + shot * level), levels
  float shotNoise = 0;
  int jpegQuality = 0;  // 0: no round trip
};
Preview drawPreview(std::mt19937& rng);
BgrFrame throughPreview(const BgrFrame& picture, const Preview& p, std::mt19937& rng);

// The engine's eye location with the cascades compiled into the library, one per thread.
class EngineEyes {
 public:
  EngineEyes();
  ~EngineEyes();
  EngineEyes(const EngineEyes&) = delete;
  EngineEyes& operator=(const EngineEyes&) = delete;
  // Centres of the two located eyes (first the left-hand one) for the inclusive face rectangle of an
  // upright face; false when the engine finds no pair.
  bool locate(const CameraFrame& frame, int left, int top, int right, int bottom, int eyes[4]);

 private:
  std::vector<uint8_t> block_;
  MHandle mem_ = nullptr;
  void* locator_ = nullptr;
};

// As the engine crops an upright face with eye centres A and B from a frame of any of its formats,
// into `side` x `side` x 3 B, G, R bytes.
void engineCrop(const TQVL_OFFSCREEN& frame, int xA, int yA, int xB, int yB, int side, uint8_t* out);

}  // namespace praxon::tools
