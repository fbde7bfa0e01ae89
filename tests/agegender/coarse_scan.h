#pragma once
// How a test of the coarse cascade's scan ends: a flat view holds no window, then the view, the
// storage and the cascade go back to the memory manager.

#include "agegender/core/core_api.h"
#include "agegender/eyes/lut_cascade.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace praxon::test {

// Fills the whole of `view` with `value` and scans it with `minGroup`: nothing may be found. Then
// gives back the view, the storage and the cascade.
inline void expectFlatFindsNothingThenRelease(AGEGENDER_qvkImage* view, AGEGENDER_ecl_LUTHidCascade* cascade,
                                              AGEGENDER_qvkMemStorage* storage, MHandle manager,
                                              uint8_t value, int32_t minGroup) {
  std::memset(view->data, value, static_cast<size_t>(view->pitch) * static_cast<size_t>(view->height));
  AGEGENDER_qvkSeq* none = AGEGENDER_ecl_HaarDetectObjects(view, cascade, storage, manager, minGroup);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->total, 0);
  AGEGENDER_qvkReleaseImage(&view, manager);
  AGEGENDER_qvkReleaseMemStorage(&storage, manager);
  void* cell = cascade;
  AGEGENDER_qvkFree(&cell, manager);
}

}  // namespace praxon::test
