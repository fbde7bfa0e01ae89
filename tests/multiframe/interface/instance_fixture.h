#pragma once
// An initialised instance of the programming interface over a work buffer of its own, with an output
// frame for start.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "multiframe/interface/image_stabilizer4.h"

namespace praxon::test {

class InstanceFixture : public ::testing::Test {
 protected:
  static constexpr int32_t kWidth = 480;  // the smallest 5:3 frames are 480 x 288
  static constexpr int32_t kHeight = 320;

  void SetUp() override {
    buffer.resize(quorvi_ImageStabilizer4_getBufferSize(kWidth, kHeight, 3, "YVU420_SEMIPLANAR"));
    ASSERT_EQ(quorvi_ImageStabilizer4_initialize(&cell, buffer.data(), static_cast<int32_t>(buffer.size())),
              0u);
    frame.assign(kWidth * kHeight * 3 / 2, 128);
    output = {kWidth, kHeight, {frame.data(), frame.data() + kWidth * kHeight, nullptr}, {kWidth, kWidth, 0}};
  }
  void TearDown() override {
    if (cell) {
      EXPECT_EQ(quorvi_ImageStabilizer4_finalize(&cell), 0u);
    }
  }
  qrv_istab4_ImageStabilizer4& instance() { return *static_cast<qrv_istab4_ImageStabilizer4*>(cell); }

  std::vector<uint8_t> buffer;
  std::vector<uint8_t> frame;
  quorvi_ImageDataEx output{};
  quorvi_ImageStabilizer4 cell = nullptr;
};

}  // namespace praxon::test
