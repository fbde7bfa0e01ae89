#include "tools/networks/engine_crop.h"

#include "agegender/crop/face_crop.h"

namespace praxon::tools {

void engineCrop(const BgrFrame& frame, int xA, int yA, int xB, int yB, int side, uint8_t* out) {
  TQVL_OFFSCREEN f{};
  f.format = 0x201;
  f.width = frame.width;
  f.height = frame.height;
  f.planes[0] = const_cast<uint8_t*>(frame.bgr.data());
  f.pitches[0] = frame.width * 3;
  AGEGENDER_qvkImage image{};
  image.width = side;
  image.height = side;
  image.depth = 8;
  image.channels = 3;
  image.pitch = side * 3;
  image.data = out;
  const agegender::CropPlan plan = agegender::eyeAlignedPlan(xA, yA, xB, yB, 1, side, side, 3);
  agegender::renderCrop(&f, plan, &image);
}

}  // namespace praxon::tools
