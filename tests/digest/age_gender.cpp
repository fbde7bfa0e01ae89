// The age/gender engine: drawn faces in three formats and several orientations, through the still
// image call (the answers) and the two estimators (the networks' probabilities as bits).

#include <plinth/mmem.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "agegender/engine/engine_context.h"
#include "agegender/test_frames.h"
#include "digest/digest.h"
#include "praxon/TellanAgeGenderPreview.h"
#include "praxon/tqae_age_gender.h"

namespace praxon::digest {
namespace {

// A light face with two dark eyes, brows and a mouth on a darker textured ground; the face's box is
// (60, 40) to (179, 199).
uint8_t face(int32_t x, int32_t y) {
  // Offsets from the face's centre at (120, 120).
  const int32_t dx = x - 120, dy = y - 120;
  // The products wrap as unsigned numbers, and the shift keeps the top three bits, a texture of 0
  // to 7.
  const auto texture = static_cast<uint8_t>(((x * 73856093u) ^ (y * 19349663u)) >> 29);
  // Outside an ellipse with half-axes 55 and 75, scaled by 64 to stay in integers. On the centre
  // row, dx = 55 gives 64 and is still face; dx = 56 gives 66 and is ground.
  if (dx * dx * 64 / 55 / 55 + dy * dy * 64 / 75 / 75 > 64) return static_cast<uint8_t>(60 + texture + y / 8);
  for (const int32_t ex : {95, 145}) {
    const int32_t ax = x - ex, ay = y - 100;
    // The eye reaches 10 pixels to each side and 5 up and down; the brow below covers rows 84 to
    // 88.
    if (ax * ax + ay * ay * 4 < 120) return 30;
    if (ay >= -16 && ay <= -12 && ax >= -14 && ax <= 14) return 70;
  }
  // The mouth covers rows 160 to 166 and columns 98 to 142.
  if (dy >= 40 && dy <= 46 && dx >= -22 && dx <= 22) return 90;
  return static_cast<uint8_t>(170 + texture + dx / 16);
}
uint8_t chromaU(int32_t x, int32_t y) { return static_cast<uint8_t>(112 + (x + y) % 7); }
uint8_t chromaV(int32_t x, int32_t y) { return static_cast<uint8_t>(150 - (x * 3 + y) % 9); }

// Copies the bits unchanged, so that printing them in hex shows a difference that rounded decimals
// could hide.
uint32_t bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

}  // namespace

void ageGender() {
  std::vector<uint8_t> block(android::TellanAgeGenderPreview::kMemoryBytes);  // as the class has it
  MHandle manager = MMemMgrCreate(block.data(), block.size());
  void* engine = nullptr;
  std::printf("age/gender init: %d\n", TQAE_InitAgeGenderEngine(manager, &engine));
  // Blue is dimmed and red raised to tint the drawing: a skin level of 176 gives blue 154 and red
  // 206.
  const auto b = [](int32_t x, int32_t y) { return static_cast<uint8_t>(face(x, y) * 7 / 8); };
  const auto r = [](int32_t x, int32_t y) { return static_cast<uint8_t>(std::min(255, face(x, y) + 30)); };
  for (const uint32_t format : {0x201u, 0x802u, 0x601u}) {
    const test::TestFrame frame = format == 0x201 ? test::bgrFrame(240, 240, b, face, r)
                                                  : test::yuvFrame(format, 240, 240, face, chromaU, chromaV);
    // The same face three times: its tight box, one 10 pixels wider on every side, and the whole
    // frame with inclusive ends, each with another orientation.
    TQAE_RECT rects[3] = {{60, 40, 179, 199}, {50, 30, 189, 209}, {0, 0, 239, 239}};
    int32_t orientations[3] = {1, 5, 2};
    TQAE_FACEINPUT faces{rects, orientations, 3};
    // Starts with a count of zero, so a call that fails without filling it prints no faces.
    TQAE_AGEGENDERRESULT result{};
    const int32_t status =
        TQAE_AgeGenderEstimation_StaticImage(manager, engine, frame.get(), &faces, &result);
    std::printf("age/gender still %03x: %d", format, status);
    for (int32_t i = 0; i < result.count; ++i) std::printf(" (%d %d)", result.age[i], result.gender[i]);
    std::printf("\n");
    auto* context = static_cast<TQAE_ENGINE*>(engine);
    for (int32_t i = 0; i < 3; ++i) {
      const TQAE_RECT& f = rects[i];
      int32_t gender[2], age[2];
      float p0[2], p1[2];
      // Both estimators get the same box and orientation; this one writes to slot 0 and the other
      // to slot 1, so one printed line sets them side by side.
      const int32_t single =
          vkagDetectAgeGender_Single(manager, context, frame.get(), f.left, f.top, f.right, f.bottom,
                                     orientations[i], &gender[0], &age[0], &p0[0], &p1[0], 0);
      const int32_t multi = vkagDetectAgeGender_Single_MultiPosition2(
          manager, context, frame.get(), f.left, f.top, f.right, f.bottom, orientations[i], &gender[1],
          &age[1], &p0[1], &p1[1], 0);
      std::printf("age/gender face %03x %d: %d %d %d %08x %08x; %d %d %d %08x %08x\n", format, i, single,
                  gender[0], age[0], bits(p0[0]), bits(p1[0]), multi, gender[1], age[1], bits(p0[1]),
                  bits(p1[1]));
    }
  }
  // The engine goes before the manager it was made with, and the manager before the block it
  // manages.
  std::printf("age/gender uninit: %d\n", TQAE_UninitAgeGenderEngine(manager, &engine));
  MMemMgrDestroy(manager);
}

}  // namespace praxon::digest
