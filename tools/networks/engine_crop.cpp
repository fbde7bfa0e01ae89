/*
 * Describes a tool-side frame as a camera frame and passes it to the engineCrop overload for such
 * descriptions.
 */
#include "tools/networks/engine_crop.h"

#include "tools/support/camera.h"

namespace praxon::tools {

void engineCrop(const BgrFrame& frame, int xA, int yA, int xB, int yB, int side, uint8_t* out) {
  const CameraFrame f{FrameKind::kBgr, frame.width, frame.height, frame.bgr};
  engineCrop(f.describe(), xA, yA, xB, yB, side, out);
}

}  // namespace praxon::tools
