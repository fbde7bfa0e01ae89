// The offline face-detection front: detector results to host face records.

#include <facedetect/qc_fd_offline.h>
#include <praxon/FaceDetectOffline2.h>

#include <cstdint>
#include <cstring>

#include "common/saturate.h"
#include "common/scoped.h"

namespace android {

static_assert(sizeof(VQ_cam_face_detection_info_t) == 64);
static_assert(sizeof(QcFdFace) == 60);
static_assert(QCFD_MAX_FACES == UINT8_MAX, "the result block holds every face that its count can state");
static_assert(sizeof(void*) != 4 || sizeof(FaceDetectOffline2::iBuffers_t) == 24);

namespace {

// The detector's boxes are a little tight for the host's use; mapped faces are widened by this much.
constexpr double kMappedScale = 1.00573;

VQ_cam_face_detection_info_t copied(const QcFdFace& f) {
  VQ_cam_face_detection_info_t r{};
  r.id = f.id;
  r.kind = f.kind;
  r.x = f.x;
  r.y = f.y;
  r.width = f.width;
  r.height = f.height;
  std::memcpy(r.points, f.points, sizeof r.points);
  std::memcpy(r.attributes, f.attributes, sizeof r.attributes);
  return r;
}

// Positions scale about the frame's centre onto the output's centre, sizes by the same factors.
VQ_cam_face_detection_info_t mapped(const QcFdFace& f, int32_t w, int32_t h, int32_t outW, int32_t outH) {
  VQ_cam_face_detection_info_t r = copied(f);
  const double sx = outW * kMappedScale / w, sy = outH * kMappedScale / h;
  const double cx = outW / 2.0, cy = outH / 2.0, fx = w / 2.0, fy = h / 2.0;
  r.x = praxon::saturateCast<int32_t>(cx + sx * (f.x - fx));
  r.y = praxon::saturateCast<int32_t>(cy + sy * (f.y - fy));
  r.width = praxon::saturateCast<int32_t>(sx * f.width);
  r.height = praxon::saturateCast<int32_t>(sy * f.height);
  for (int k = 0; k < 3; ++k) {
    r.points[k][0] = praxon::saturateCast<uint32_t>(cx + sx * (f.points[k][0] - fx));
    r.points[k][1] = praxon::saturateCast<uint32_t>(cy + sy * (f.points[k][1] - fy));
  }
  return r;
}

}  // namespace

// Out of line, so that the library exports them to hosts whose header declares them.
FaceDetectOffline2::FaceDetectOffline2() = default;
FaceDetectOffline2::~FaceDetectOffline2() = default;

int FaceDetectOffline2::init() { return 0; }

const char* FaceDetectOffline2::getVersion() const { return "FaceDetectionOff 2: ver 00.00.00"; }

// The interface takes the frame list by value.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
int FaceDetectOffline2::processImages(Vector<iBuffers_t> frames, Vector<oFaceInfo_t>& out,
                                      iParams_t& params) {
  uint32_t config = params.detectorConfig;
  QcFdHandle raw = nullptr;
  if (QcFdCreate(&raw, &config, 0) != QCFD_OK || !raw) return 1;
  praxon::Scoped detector(raw, [](QcFdHandle h) { QcFdDestroy(&h); });
  const bool mapping = params.outWidth > 0 && params.outHeight > 0;

  int result = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    const iBuffers_t& frame = frames[i];
    if (QcFdProcess(detector.get(), frame.luma, frame.width, frame.height) != QCFD_OK) {
      result = 1;
      continue;
    }
    const QcFdResult* found = static_cast<const QcFdResult*>(detector.get());
    oFaceInfo_t entry;
    entry.frameId = frame.frameId;
    // Every face that the block states: its count is a byte, and the block has room for 255.
    for (uint32_t k = 0; k < found->faceCount; ++k) {
      const QcFdFace& f = found->faces[k];
      entry.faces.add(mapping ? mapped(f, frame.width, frame.height, params.outWidth, params.outHeight)
                              : copied(f));
    }
    out.add(entry);
  }
  return result;
}

}  // namespace android
