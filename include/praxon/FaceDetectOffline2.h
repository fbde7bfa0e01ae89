#pragma once
// FaceDetectOffline2: runs the device's offline face detector over the luma planes of a list of
// frames and returns each frame's faces as the host's face records, optionally mapped to an output
// size.
//
// Use: construct, init(), then processImages() as often as wanted; the object keeps no state between
// calls, and each call creates and destroys its own detector. Nothing is logged.

#include <praxon/host_types.h>
#include <stdint.h>
#include <utils/Vector.h>

namespace android {

class FaceDetectOffline2 {
 public:
  // One input frame, owned by the host: 8-bit luma, row pitch = width.
  struct iBuffers_t {
    uint32_t frameId;
    uint8_t* luma;
    uint32_t reserved0;  // not read
    int32_t width;
    int32_t height;
    uint32_t reserved1;  // not read
  };

  struct iParams_t {
    uint32_t detectorConfig;  // handed to the detector, as it is, when it is created
    // When both are above 0, positions and sizes are mapped from each frame's size to this size.
    int32_t outWidth;
    int32_t outHeight;
  };

  // The faces of one frame.
  struct oFaceInfo_t {
    uint32_t frameId;
    Vector<VQ_cam_face_detection_info_t> faces;
  };

  FaceDetectOffline2();
  // Defined in the library, which exports it to hosts built against this header.
  ~FaceDetectOffline2();  // NOLINT(performance-trivially-destructible)

  // Always 0.
  int init();
  // "FaceDetectionOff 2: ver 00.00.00".
  const char* getVersion() const;

  // Appends one entry per frame that the detector processed, in frame order, to `out` (entries already
  // there are kept), with every face that the detector reported for it (up to 255, the most that its
  // count states), in its order. A frame that the detector rejects gets no entry. Returns 0 when every frame
  // was processed, 1 when the detector could not be created (nothing appended) or a frame was rejected. The
  // frames are only read, and only during the call.
  int processImages(Vector<iBuffers_t> frames, Vector<oFaceInfo_t>& out, iParams_t& params);
};

}  // namespace android
