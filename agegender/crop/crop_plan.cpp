// Where a crop samples the frame: the converter's angle, centres and scales for an eye pair or a
// rectangle, evaluated in the precisions that the networks were trained with.

#include "agegender/crop/face_crop.h"

#include "agegender/crop/rotate_converters.h"

#include "common/saturate.h"

#include <algorithm>
#include <cmath>

namespace praxon::agegender {
namespace {

// Indexed by orientation code, and not in angle order: code 2 is 90, 3 is 270, 4 is 180. Entry 0
// only fills the slot, since degreesOf() admits codes 1 to 12.
constexpr int32_t kDegrees[13] = {0, 0, 90, 270, 180, 30, 60, 120, 150, 210, 240, 300, 330};

int32_t degreesOf(int32_t orientation) {
  return orientation >= 1 && orientation <= 12 ? kDegrees[orientation] : 0;
}

enum class Turn { kUpright, kQuarter90, kHalf, kQuarter270, kNone };

// Groups the codes by the nearest quarter turn, each within 30 degrees of it by kDegrees: codes 1,
// 5 and 12 stand for 0, 30 and 330. A code outside 1 to 12 has no nominal direction and gives
// kNone.
Turn turnOf(int32_t orientation) {
  switch (orientation) {
    case 1:
    case 5:
    case 12:
      return Turn::kUpright;
    case 2:
    case 6:
    case 7:
      return Turn::kQuarter90;
    case 4:
    case 8:
    case 9:
      return Turn::kHalf;
    case 3:
    case 10:
    case 11:
      return Turn::kQuarter270;
    default:
      return Turn::kNone;
  }
}

// The extra width of an output wider than 60, as a share of each side.
float marginOf(int32_t outW) { return (static_cast<float>(outW - 60) / 60.0f) * 0.5f; }

int32_t clampToInt(int64_t v) { return saturateCast<int32_t>(v); }

// trunc(atan(num / den) * factor / divisor + offset), with the precisions of the crop's formula: a
// single-precision quotient, a double arc tangent taken back to single precision and multiplied by
// a single-precision factor, then the division and offset in double.
int32_t angleOf(int64_t num, int64_t den, float factor, double divisor, double offset) {
  // The result is truncated to whole degrees, so a change of precision or of operation order here
  // can move it by a full degree. A zero den with a nonzero num gives an infinite quotient and
  // thus a quarter turn.
  const float q = static_cast<float>(num) / static_cast<float>(den);
  const float a = static_cast<float>(std::atan(static_cast<double>(q))) * factor;
  return saturateCast<int32_t>(static_cast<double>(a) / divisor + offset);
}

}  // namespace

CropPlan eyeAlignedPlan(int32_t xA, int32_t yA, int32_t xB, int32_t yB, int32_t orientation, int32_t outW,
                        int32_t outH, int32_t channels) {
  constexpr double kPi = 3.141592653589793;
  // Widened first: the difference of two 32-bit coordinates may need 33 bits, and its square may
  // exceed 64, hence the doubles below.
  int64_t dx = int64_t{xA} - xB, dy = int64_t{yA} - yB;
  const int32_t distance = saturateCast<int32_t>(std::sqrt(
      static_cast<double>(dx) * static_cast<double>(dx) + static_cast<double>(dy) * static_cast<double>(dy)));
  CropPlan plan{};
  plan.srcCx = clampToInt((int64_t{xA} + xB) / 2);
  plan.srcCy = clampToInt((int64_t{yA} + yB) / 2);
  // Orient the eye vector along the group's nominal direction, then take its angle.
  switch (turnOf(orientation)) {
    case Turn::kUpright:
      if (xB > xA) dx = -dx, dy = -dy;
      // For A (140, 110) and B (100, 100), dy / dx is 10 / 40 and the angle -14.04, truncated to
      // -14. Naming the eyes the other way round negates both parts and gives the same angle while
      // dx is not 0.
      plan.degrees = angleOf(dy, dx, -180.0f, kPi, 0.0);
      break;
    case Turn::kQuarter90:
      if (yB < yA) dx = -dx, dy = -dy;
      // The eye line is near vertical here, so dy is the divisor and the quotient stays small.
      // With dx / dy = 0.25 the angle is 14.04 + 90, cut to 104.
      plan.degrees = angleOf(dx, dy, 180.0f, kPi, 90.0);
      break;
    case Turn::kHalf:
      if (xB < xA) dx = -dx, dy = -dy;
      // Truncation comes after the offset: a slope of 0.25 gives 180 - 14.04 = 165.96, hence 165.
      plan.degrees = angleOf(dy, dx, 180.0f, -kPi, 180.0);
      break;
    case Turn::kQuarter270:
      if (yB > yA) dx = -dx, dy = -dy;
      plan.degrees = angleOf(dx, dy, 180.0f, kPi, 270.0);
      break;
    case Turn::kNone:
      plan.degrees = 0;
      break;
  }
  const float m = marginOf(outW);
  const float widen = (m + m) + 1.0f;
  plan.dstCx = outW / 2;
  if (channels == 1) {
    // Gray shows a square of two eye distances. For a 60 x 60 output and distance 30 the side is
    // 60, the scale 1 and the eye row 60 * 0.2 = 12.
    const int32_t side = saturateCast<int32_t>(static_cast<float>(2 * int64_t{distance}) * widen);
    const float s = std::min(static_cast<float>(outW) / static_cast<float>(side),
                             static_cast<float>(outH) / static_cast<float>(side));
    // renderCrop() hands the gray converter xScale alone, so the two must stay equal; the smaller
    // ratio keeps the square inside both dimensions.
    plan.xScale = plan.yScale = s;
    plan.dstCy = saturateCast<int32_t>(static_cast<float>(outH) * (m + 0.2f) / widen);
  } else {
    const float half = static_cast<float>(static_cast<double>(distance) * 0.5);
    // Half the square, 1.1 distances, cut to whole pixels; the + 1 below keeps the side above zero
    // for a tiny distance. Distance 40 at outW 60 gives t = 44, side 90 and xScale 60 / 90.
    const int32_t t = saturateCast<int32_t>(static_cast<double>(half) * 2.2);
    const int32_t side = saturateCast<int32_t>(widen * static_cast<float>(2 * (int64_t{t} + 1)));
    plan.xScale = static_cast<float>(outW) / static_cast<float>(side);
    plan.yScale = static_cast<float>(outH) / static_cast<float>(side);
    plan.dstCy = saturateCast<int32_t>((static_cast<double>(m) + 0.25) * static_cast<double>(outH) /
                                       static_cast<double>(widen));
  }
  return plan;
}

CropPlan rectanglePlan(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t orientation,
                       int32_t outW, int32_t outH) {
  const float m = marginOf(outW);
  // Both edges belong to the face, so left 10 and right 69 make a width of 60.
  const int64_t w = int64_t{right} + 1 - left, h = int64_t{bottom} + 1 - top;
  const float mw = m * static_cast<float>(w), mh = m * static_cast<float>(h);
  const int32_t wc = saturateCast<int32_t>(static_cast<float>(w) + (mw + mw));
  const int32_t hc = saturateCast<int32_t>(static_cast<float>(h) + (mh + mh));
  CropPlan plan{};
  // A 60 x 80 face in a 120 x 120 output has m = 0.5, so wc = 120 and hc = 160; the smaller ratio,
  // 0.75, shows the full height.
  plan.xScale = plan.yScale = std::min(static_cast<float>(outW) / static_cast<float>(wc),
                                       static_cast<float>(outH) / static_cast<float>(hc));
  plan.degrees = degreesOf(orientation);
  plan.srcCx = clampToInt((int64_t{left} + right) / 2);
  plan.srcCy = clampToInt((int64_t{top} + bottom) / 2);
  plan.dstCx = outW / 2;
  plan.dstCy = outH / 2;
  return plan;
}

int32_t renderCrop(const TQVL_OFFSCREEN* frame, const CropPlan& plan, AGEGENDER_qvkImage* image) {
  // Must precede the conversion: a converter that rejects the frame's format writes nothing, and
  // the image then stays black instead of keeping an earlier face.
  MMemSet(image->data, 0, static_cast<size_t>(image->height) * static_cast<size_t>(image->pitch));
  if (image->channels == 1) {
    return qvkSizeColorRotate_ToGray8(image->data, image->width, image->height, image->pitch, frame, 0,
                                      plan.degrees, plan.srcCx, plan.srcCy, plan.dstCx, plan.dstCy,
                                      plan.xScale, nullptr, nullptr, nullptr, nullptr);
  }
  return qvkSizeColorRotate_ToBGR888(image->data, image->width, image->height, image->pitch, frame, 0,
                                     plan.degrees, plan.srcCx, plan.srcCy, plan.dstCx, plan.dstCy,
                                     plan.xScale, plan.yScale);
}

}  // namespace praxon::agegender
