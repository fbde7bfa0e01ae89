// The completion of the tiled denoiser's task graph: what the scheduler reports when the graph waits
// for its tasks and releases their events reaches the result, in both grids. This program links the
// two scheduler calls through stand-ins (see CMakeLists.txt) that add a chosen failure to what the
// scheduler answers once the tasks have run.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

#include "frame_fixture.h"
#include "multiframe/denoiser/denoiser.h"

using praxon::KitStatus;

namespace {
std::atomic<KitStatus> waitFailure{0};
std::atomic<KitStatus> releaseFailure{0};
}  // namespace

extern "C" {
KitStatus __real_qrv_istab4_Pel_waitForEvents(qrv_istab4_Pel* pel, int32_t count, const uint32_t* ids);
KitStatus __real_qrv_istab4_Pel_releaseEvent(qrv_istab4_Pel* pel, uint32_t id);

// A wait that timed out or failed is passed on as it is; a wait that saw every task complete reports
// the chosen failure.
KitStatus __wrap_qrv_istab4_Pel_waitForEvents(qrv_istab4_Pel* pel, int32_t count, const uint32_t* ids) {
  const KitStatus s = __real_qrv_istab4_Pel_waitForEvents(pel, count, ids);
  return s == praxon::STATUS_OK ? waitFailure.load() : s;
}
KitStatus __wrap_qrv_istab4_Pel_releaseEvent(qrv_istab4_Pel* pel, uint32_t id) {
  return __real_qrv_istab4_Pel_releaseEvent(pel, id) | releaseFailure.load();
}
}

namespace praxon {
namespace {

KitStatus denoise(test::PelRig& rig, ScopedImage& frame, ScopedImage& map, bool narrow) {
  const int32_t steps[3] = {3, 2, 1};
  const double strengths[3] = {5.0, 4.0, 4.0};
  auto* run =
      narrow ? qrv_istab4_ImageStab4Denoiser_denoiseInplace_nw : qrv_istab4_ImageStab4Denoiser_denoiseInplace;
  return run(rig.pel(), rig.env(), frame.get(), map.get(), 8, steps, 2, 3, strengths);
}

TEST(TileGraphCompletion, TheWaitsAndReleasesReachTheResultInBothGrids) {
  struct Case {
    KitStatus wait, release;
  };
  for (const bool narrow : {false, true}) {
    for (const Case c : {Case{STATUS_SYSTEM_ERROR, 0}, Case{0, STATUS_BAD_STATE}}) {
      test::PelRig rig(3);
      ScopedImage frame(rig.env()), map(rig.env()), clean(rig.env()), cleanMap(rig.env());
      for (ScopedImage* f : {&frame, &clean}) {
        ASSERT_EQ(f->init(384, 576, FORMAT_YVU420_SEMIPLANAR), 0u);
        test::fillNoisy(*f->get(), 9, 2, 12);
      }
      for (ScopedImage* m : {&map, &cleanMap}) {
        ASSERT_EQ(m->init(384, 576, FORMAT_UINT8), 0u);
        test::fillNoisy(*m->get(), 10, 1, 30);
      }
      ASSERT_EQ(denoise(rig, clean, cleanMap, narrow), 0u) << narrow;
      waitFailure = c.wait;
      releaseFailure = c.release;
      const KitStatus reported = denoise(rig, frame, map, narrow);
      waitFailure = 0;
      releaseFailure = 0;
      EXPECT_EQ(reported, c.wait | c.release) << (narrow ? "6 x 10" : "8 x 16");
      // The tasks ran all the same.
      EXPECT_TRUE(test::samePlanes(*frame.get(), *clean.get(), 2)) << narrow;
    }
  }
}

}  // namespace
}  // namespace praxon
