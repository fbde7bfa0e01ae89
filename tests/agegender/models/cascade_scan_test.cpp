// The compiled-in cascades, run by the library's own scans: a drawn eye is found where it was drawn,
// a flat image gives nothing.

#include <gtest/gtest.h>

#include "agegender/coarse_scan.h"
#include "agegender/core/core_api.h"
#include "agegender/eyes/lut_cascade.h"
#include "agegender/eyes/savemem_cascade.h"
#include "agegender/managed_memory.h"
#include "agegender/models/models.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

using praxon::test::expectFlatFindsNothingThenRelease;
using praxon::test::ManagedMemory;
using namespace praxon::agegender;

// An open eye centred at (cx, cy), `d` pixels being the distance between the eyes of its face: skin
// with a little shading, a white almond with a dark rim, iris and pupil, and a brow above.
void drawEye(AGEGENDER_qvkImage* image, double cx, double cy, double d) {
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      double v = 170 - 0.3 * (y - cy);
      const double ex = (x - cx) / (0.27 * d), ey = (y - cy) / (0.11 * d);
      const double almond = ex * ex + ey * ey * (1 + 0.3 * ex);
      if (almond < 1.0) v = 215;
      if (std::abs(almond - 1.0) < 0.25) v = 90;
      const double r = std::hypot(x - cx, y - cy);
      if (r < 0.11 * d && almond < 1.2) v = 60;
      if (r < 0.05 * d) v = 20;
      const double brow = cy - 0.35 * d + 0.08 * d * std::pow((x - cx) / (0.35 * d), 2);
      if (std::abs(x - cx) < 0.4 * d && std::abs(y - brow) < 0.06 * d) v = 80;
      image->data[y * image->pitch + x] = static_cast<uint8_t>(std::lround(std::fmin(255, std::fmax(0, v))));
    }
  }
}

TEST(CompiledInCascades, OpenEyeCascadeFindsADrawnEyeAndNothingInAFlatImage) {
  ManagedMemory mem;
  AGEGENDER_vkHidScaledHaarCascade* c =
      AGEGENDER_vkLoadHidScaledHaarCascade_SAVEMEM(AGEGENDER_TQEL_cascBlink_Save_Mem_Eye_Open, 6, mem.get());
  ASSERT_NE(c, nullptr);
  AGEGENDER_qvkImage* sums = AGEGENDER_qvkCreateImage({91, 109}, kDepth32S, 1, mem.get());
  AGEGENDER_qvkImage* squares = AGEGENDER_qvkCreateImage({91, 109}, kDepth32S, 1, mem.get());
  AGEGENDER_qvkMemStorage* storage = AGEGENDER_qvkCreateMemStorage(0, mem.get());
  c->integral = *sums;
  c->squaredIntegral = *squares;
  // The left half of an upright face as the fine detector sees it without coarse eyes (seven
  // stages, pairs of detections), then around coarse eyes (nine stages, threes).
  for (const auto [height, stages, group, eyeY] : {std::array{108, 7, 2, 57}, std::array{65, 9, 3, 32}}) {
    AGEGENDER_qvkImage* image = AGEGENDER_qvkCreateImage({90, height}, kDepth8U, 1, mem.get());
    for (double d : {55.0, 62.0, 70.0}) {
      SCOPED_TRACE(d);
      drawEye(image, 58, eyeY, d);
      c->stagesInUse = stages;
      AGEGENDER_qvkSeq* found = AGEGENDER_vkEyeFeatureDetection_SaveMem(
          image, sums, squares, c, storage, mem.get(), group, 0, nullptr, nullptr);
      ASSERT_NE(found, nullptr);
      ASSERT_EQ(found->total, 1);
      const auto* r = static_cast<const AGEGENDER_vkRect*>(AGEGENDER_qvkGetSeqElem(found, 0, nullptr));
      EXPECT_NEAR(r->x + r->width / 2, 58, 4);
      EXPECT_NEAR(r->y + r->height / 2, eyeY, 4);
      AGEGENDER_qvkClearMemStorage(storage, mem.get());
    }
    std::memset(image->data, 128, static_cast<size_t>(image->pitch) * height);
    for (const uint8_t* data :
         {AGEGENDER_TQEL_cascBlink_Save_Mem_Eye_Open, AGEGENDER_TQEL_cascBlink_Save_Mem_Eye_Close}) {
      AGEGENDER_vkHidScaledHaarCascade* any =
          AGEGENDER_vkLoadHidScaledHaarCascade_SAVEMEM(data, 6, mem.get());
      ASSERT_NE(any, nullptr);
      any->integral = *sums;
      any->squaredIntegral = *squares;
      AGEGENDER_qvkSeq* none = AGEGENDER_vkEyeFeatureDetection_SaveMem(image, sums, squares, any, storage,
                                                                       mem.get(), 0, 0, nullptr, nullptr);
      ASSERT_NE(none, nullptr);
      EXPECT_EQ(none->total, 0);
      AGEGENDER_qvkClearMemStorage(storage, mem.get());
      void* cell = any;
      AGEGENDER_qvkFree(&cell, mem.get());
    }
    AGEGENDER_qvkReleaseImage(&image, mem.get());
  }
  AGEGENDER_qvkReleaseMemStorage(&storage, mem.get());
  AGEGENDER_qvkReleaseImage(&sums, mem.get());
  AGEGENDER_qvkReleaseImage(&squares, mem.get());
  void* cell = c;
  AGEGENDER_qvkFree(&cell, mem.get());
}

TEST(CompiledInCascades, CoarseCascadeFindsADrawnEyeAndNothingInAFlatView) {
  ManagedMemory mem;
  AGEGENDER_ecl_LUTHidCascade* c = AGEGENDER_ecl_LoadLUTHidCascade(mem.get(), cascade_eyelocation_v14, 6, 1);
  ASSERT_NE(c, nullptr);
  c->stagesInUse = c->stageCount;
  AGEGENDER_qvkMemStorage* storage = AGEGENDER_qvkCreateMemStorage(0, mem.get());
  AGEGENDER_qvkImage* view = AGEGENDER_qvkCreateImage({80, 80}, kDepth8U, 1, mem.get());
  // The eye of the left-hand view of the upper face, at three sizes of face.
  for (double d : {30.0, 37.0, 45.0}) {
    SCOPED_TRACE(d);
    drawEye(view, 35, 34, d);
    AGEGENDER_qvkSeq* found = AGEGENDER_ecl_HaarDetectObjects(view, c, storage, mem.get(), 3);
    ASSERT_NE(found, nullptr);
    ASSERT_GE(found->total, 1);
    const AGEGENDER_ecl_Detection* best = nullptr;
    for (int32_t i = 0; i < found->total; ++i) {
      const auto* e = static_cast<const AGEGENDER_ecl_Detection*>(AGEGENDER_qvkGetSeqElem(found, i, nullptr));
      if (!best || e->width * e->height > best->width * best->height) best = e;
    }
    EXPECT_NEAR(best->x + best->width / 2, 35, 4);
    EXPECT_NEAR(best->y + best->height / 2, 34, 4);
    AGEGENDER_qvkClearMemStorage(storage, mem.get());
  }
  expectFlatFindsNothingThenRelease(view, c, storage, mem.get(), 128, 0);
}

}  // namespace
