/*
 * Turns pictures into camera-like frames and runs the engine's eye location and crop on them. A
 * picture decoded by decodeBgr can be degraded by throughPreview with settings from drawPreview,
 * then converted by cameraFrame to the wanted pixel layout. CameraFrame::describe wraps those
 * bytes in the engine's descriptor, which EngineEyes::locate passes to the engine and engineCrop
 * accepts from its caller. Random effects draw from the caller's generator, so the order of the
 * draws is part of a reproducible result.
 */
#include "tools/support/camera.h"

#include <praxon/tqae_age_gender.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "agegender/crop/face_crop.h"
#include "agegender/eyes/eye_location.h"

namespace praxon::tools {

const char* frameKindName(FrameKind k) {
  return k == FrameKind::kNv21 ? "NV21" : k == FrameKind::kI420 ? "I420" : "BGR";
}

// The descriptor borrows `bytes` and owns nothing: it is valid only while this frame lives and its
// vector is not resized. The const_cast is there because the descriptor's plane pointers are not
// const. For a 4 x 2 I420 frame luma is 8, so U starts at byte 8 and V at byte 10.
TQVL_OFFSCREEN CameraFrame::describe() const {
  TQVL_OFFSCREEN o{};
  o.width = width;
  o.height = height;
  uint8_t* base = const_cast<uint8_t*>(bytes.data());
  const size_t luma = size_t(width) * height;
  switch (kind) {
    case FrameKind::kBgr:
      o.format = TQAE_FORMAT_BGR888;
      o.planes[0] = base;
      o.pitches[0] = width * 3;
      break;
    case FrameKind::kNv21:
      o.format = TQAE_FORMAT_NV21;
      o.planes[0] = base;
      o.planes[1] = base + luma;
      o.pitches[0] = o.pitches[1] = width;
      break;
    case FrameKind::kI420:
      o.format = TQAE_FORMAT_I420;
      o.planes[0] = base;
      o.planes[1] = base + luma;
      o.planes[2] = base + luma + luma / 4;
      o.pitches[0] = width;
      o.pitches[1] = o.pitches[2] = width / 2;
      break;
  }
  return o;
}

namespace {

uint8_t clampByte(double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

CameraFrame cameraFrame(const BgrFrame& picture, FrameKind kind) {
  CameraFrame f;
  f.kind = kind;
  f.width = picture.width;
  f.height = picture.height;
  if (kind == FrameKind::kBgr) {
    f.bytes = picture.bgr;
    return f;
  }
  // Each chroma sample covers a full 2 x 2 block; with an odd side the plane sizes and the offsets
  // in describe would no longer agree with the picture.
  if (f.width % 2 || f.height % 2) throw std::runtime_error("a YUV frame needs even sides");
  const size_t luma = size_t(f.width) * f.height;
  f.bytes.resize(luma + luma / 2);
  for (size_t i = 0; i < luma; ++i) {
    const uint8_t* p = &picture.bgr[i * 3];
    f.bytes[i] = clampByte(0.114 * p[0] + 0.587 * p[1] + 0.299 * p[2]);
  }
  const int cw = f.width / 2;
  for (int y = 0; y < f.height / 2; ++y) {
    for (int x = 0; x < cw; ++x) {
      double b = 0, g = 0, r = 0;
      // k runs through the block row by row: k / 2 is the row offset and k % 2 the column offset.
      for (int k = 0; k < 4; ++k) {
        const uint8_t* p = &picture.bgr[(size_t(2 * y + k / 2) * f.width + 2 * x + k % 2) * 3];
        b += p[0], g += p[1], r += p[2];
      }
      b /= 4, g /= 4, r /= 4;
      // Clamping matters at the ends of the range: pure blue gives 128 + 0.5 * 255 = 255.5, which
      // rounds to 256 and would wrap to 0 in a byte.
      const uint8_t u = clampByte(128 - 0.168736 * r - 0.331264 * g + 0.5 * b);
      const uint8_t v = clampByte(128 + 0.5 * r - 0.418688 * g - 0.081312 * b);
      // NV21 interleaves the chroma with V first, so its rows are as long as the luma rows; I420
      // keeps U and V in separate planes with rows of half that length.
      if (kind == FrameKind::kNv21) {
        f.bytes[luma + size_t(y) * f.width + 2 * x] = v;
        f.bytes[luma + size_t(y) * f.width + 2 * x + 1] = u;
      } else {
        f.bytes[luma + size_t(y) * cw + x] = u;
        f.bytes[luma + luma / 4 + size_t(y) * cw + x] = v;
      }
    }
  }
  return f;
}

BgrFrame decodeBgr(const std::vector<uint8_t>& bytes, bool evenSides) {
  BgrFrame f;
  int w = 0, h = 0, n = 0;
  stbi_uc* px = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &n, 3);
  if (!px) return f;
  // Clearing the lowest bit drops an odd last column: 97 becomes 96. The copy below still steps
  // through the source by the undiminished `w`, or the rows would shear.
  f.width = evenSides ? w & ~1 : w;
  f.height = evenSides ? h & ~1 : h;
  f.bgr.resize(size_t(f.width) * f.height * 3);
  for (int y = 0; y < f.height; ++y) {
    for (int x = 0; x < f.width; ++x) {
      const stbi_uc* p = &px[(size_t(y) * w + x) * 3];
      uint8_t* d = &f.bgr[(size_t(y) * f.width + x) * 3];
      d[0] = p[2], d[1] = p[1], d[2] = p[0];
    }
  }
  stbi_image_free(px);
  return f;
}

// Each effect is switched on by a draw of its own, and its strength is drawn only if it is on, so
// the number of values taken from `rng` varies from call to call. Adding or reordering a draw
// changes all later previews of the same seed.
Preview drawPreview(std::mt19937& rng) {
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  Preview p;
  if (u(rng) < 0.5f) p.blurSigma = 0.3f + 1.0f * u(rng);
  if (u(rng) < 0.4f) p.resolution = 1.0f + 1.0f * u(rng);
  if (u(rng) < 0.6f) {
    p.readNoise = 1.0f + 3.0f * u(rng);
    p.shotNoise = 0.05f + 0.25f * u(rng);
  }
  if (u(rng) < 0.5f) p.jpegQuality = 50 + int(45 * u(rng));
  return p;
}

namespace {

// A separable Gaussian: one pass along the rows, one along the columns. The first pass stays in
// float so that rounding happens once, at the end. Positions outside the picture repeat its edge
// pixel. A sigma of 1.3 gives ceil(3.25) = 4, so nine taps.
BgrFrame blurred(const BgrFrame& in, float sigma) {
  const int radius = std::max(1, int(std::ceil(2.5f * sigma)));
  std::vector<float> k(size_t(2 * radius + 1));
  float* const tap = k.data() + radius;  // tap[i] for i from -radius to radius
  float sum = 0;
  for (int i = -radius; i <= radius; ++i) sum += tap[i] = std::exp(-0.5f * i * i / (sigma * sigma));
  // With weights that sum to 1, an even area keeps its level.
  for (float& v : k) v /= sum;
  const int w = in.width, h = in.height;
  std::vector<float> across(in.bgr.size());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 3; ++c) {
        float v = 0;
        for (int i = -radius; i <= radius; ++i)
          v += tap[i] * in.bgr[(size_t(y) * w + std::clamp(x + i, 0, w - 1)) * 3 + c];
        across[(size_t(y) * w + x) * 3 + c] = v;
      }
    }
  }
  BgrFrame out = in;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 3; ++c) {
        float v = 0;
        for (int i = -radius; i <= radius; ++i)
          v += tap[i] * across[(size_t(std::clamp(y + i, 0, h - 1)) * w + x) * 3 + c];
        out.bgr[(size_t(y) * w + x) * 3 + c] = clampByte(v);
      }
    }
  }
  return out;
}

// Bilinear resampling to another size (pixel centres aligned).
BgrFrame resized(const BgrFrame& in, int w, int h) {
  BgrFrame out;
  out.width = w, out.height = h;
  out.bgr.resize(size_t(w) * h * 3);
  const double sx = double(in.width) / w, sy = double(in.height) / h;
  for (int y = 0; y < h; ++y) {
    const double fy = std::clamp((y + 0.5) * sy - 0.5, 0.0, in.height - 1.0);
    // Stopping at the last but one row keeps y0 + 1 inside the picture; on the last row ty is then
    // 1. The input therefore needs at least two pixels on each side. Halving a side of 4 puts
    // output 0 at 0.5 * 2 - 0.5 = 0.5, midway between pixels 0 and 1.
    const int y0 = std::min(int(fy), in.height - 2);
    const double ty = fy - y0;
    for (int x = 0; x < w; ++x) {
      const double fx = std::clamp((x + 0.5) * sx - 0.5, 0.0, in.width - 1.0);
      const int x0 = std::min(int(fx), in.width - 2);
      const double tx = fx - x0;
      for (int c = 0; c < 3; ++c) {
        auto p = [&](int xx, int yy) { return double(in.bgr[(size_t(yy) * in.width + xx) * 3 + c]); };
        out.bgr[(size_t(y) * w + x) * 3 + c] =
            clampByte((1 - ty) * ((1 - tx) * p(x0, y0) + tx * p(x0 + 1, y0)) +
                      ty * ((1 - tx) * p(x0, y0 + 1) + tx * p(x0 + 1, y0 + 1)));
      }
    }
  }
  return out;
}

// stb_image_write hands over the JPEG in pieces, so each call appends to the vector passed as
// context.
void appendBytes(void* context, void* data, int size) {
  auto* v = static_cast<std::vector<uint8_t>*>(context);
  v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

BgrFrame jpegRoundTrip(const BgrFrame& in, int quality) {
  std::vector<uint8_t> rgb(in.bgr.size()), jpeg;
  for (size_t i = 0; i < rgb.size(); i += 3)
    rgb[i] = in.bgr[i + 2], rgb[i + 1] = in.bgr[i + 1], rgb[i + 2] = in.bgr[i];
  if (!stbi_write_jpg_to_func(appendBytes, &jpeg, in.width, in.height, 3, rgb.data(), quality))
    throw std::runtime_error("JPEG encoding failed");
  BgrFrame out = decodeBgr(jpeg);
  // decodeBgr reports failure as a frame of no pixels, which this comparison catches too.
  if (out.width != in.width || out.height != in.height) throw std::runtime_error("JPEG decoding failed");
  return out;
}

}  // namespace

BgrFrame throughPreview(const BgrFrame& picture, const Preview& p, std::mt19937& rng) {
  BgrFrame f = picture;
  if (p.blurSigma > 0) f = blurred(f, p.blurSigma);
  if (p.resolution > 1) {
    const int w = std::max(8, int(std::lround(f.width / p.resolution))),
              h = std::max(8, int(std::lround(f.height / p.resolution)));
    f = resized(resized(f, w, h), picture.width, picture.height);
  }
  // Noise comes after the resampling, which would smooth it, and before the JPEG step, which has
  // to encode it. Shot noise takes effect only together with read noise. With read 2, shot 0.2 and
  // level 100 the deviation is sqrt(4 + 20), about 4.9.
  if (p.readNoise > 0) {
    std::normal_distribution<float> n(0.0f, 1.0f);
    for (uint8_t& v : f.bgr) {
      const float sd = std::sqrt(p.readNoise * p.readNoise + p.shotNoise * v);
      v = clampByte(v + sd * n(rng));
    }
  }
  if (p.jpegQuality > 0) f = jpegRoundTrip(f, p.jpegQuality);
  return f;
}

EngineEyes::EngineEyes() : block_(size_t{8} << 20) {
  mem_ = MMemMgrCreate(block_.data(), block_.size());
  if (!mem_ || TQEL_InitialEngine_AGEGENDER(mem_, &locator_) != 0)
    throw std::runtime_error("the engine's eye location does not start");
}

EngineEyes::~EngineEyes() {
  // The locator goes before the memory manager it was created with; block_, which the manager was
  // given, is freed only after this body.
  TQEL_UnInitialEngine_AGEGENDER(mem_, locator_);
  MMemMgrDestroy(mem_);
}

bool EngineEyes::locate(const CameraFrame& frame, int left, int top, int right, int bottom, int eyes[4]) {
  // The rectangle is inclusive, so the last valid column is width - 1: in a frame 96 wide, a right
  // edge of 100 becomes 95. `eyes` is written only when the result is true.
  TQAE_RECT rect{std::max(left, 0), std::max(top, 0), std::min(right, frame.width - 1),
                 std::min(bottom, frame.height - 1)};
  int32_t orientation = 1;
  TQAE_FACEINPUT in{&rect, &orientation, 1};
  TQEL_EYERESULT out{};
  const TQVL_OFFSCREEN o = frame.describe();
  if (TQEL_EyeCenterLocation_AGEGENDER(mem_, locator_, &o, &in, &out, nullptr, nullptr) != 0 ||
      out.found[0] != 1)
    return false;
  const TQEL_EYERECORD& r = out.records[0];
  eyes[0] = r.firstX + r.firstWidth / 2;
  eyes[1] = r.firstY + r.firstHeight / 2;
  eyes[2] = r.secondX + r.secondWidth / 2;
  eyes[3] = r.secondY + r.secondHeight / 2;
  return true;
}

void engineCrop(const TQVL_OFFSCREEN& frame, int xA, int yA, int xB, int yB, int side, uint8_t* out) {
  AGEGENDER_qvkImage image{};
  image.width = side;
  image.height = side;
  image.depth = 8;
  image.channels = 3;
  image.pitch = side * 3;
  // The result goes straight into the caller's buffer, which must hold side * side * 3 bytes.
  image.data = out;
  const agegender::CropPlan plan = agegender::eyeAlignedPlan(xA, yA, xB, yB, 1, side, side, 3);
  agegender::renderCrop(&frame, plan, &image);
}

}  // namespace praxon::tools
