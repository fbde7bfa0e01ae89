#include <facedetect/qc_fd_offline.h>
#include <lustra/lustra_algorithm.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(DetectorStandIn, ReportsNoFacesAndChecksItsArguments) {
  const uint32_t config = 0;
  QcFdHandle h = nullptr;
  EXPECT_NE(QcFdCreate(nullptr, &config, 0), QCFD_OK);
  EXPECT_NE(QcFdCreate(&h, nullptr, 0), QCFD_OK);
  EXPECT_EQ(h, nullptr);
  ASSERT_EQ(QcFdCreate(&h, &config, 0), QCFD_OK);
  ASSERT_NE(h, nullptr);
  std::vector<uint8_t> luma(64 * 48, 128);
  // A count left at 3 would show that the call did not write the result.
  static_cast<QcFdResult*>(h)->faceCount = 3;
  EXPECT_EQ(QcFdProcess(h, luma.data(), 64, 48), QCFD_OK);
  EXPECT_EQ(static_cast<const QcFdResult*>(h)->faceCount, 0);
  EXPECT_NE(QcFdProcess(h, nullptr, 64, 48), QCFD_OK);
  EXPECT_NE(QcFdProcess(h, luma.data(), 0, 48), QCFD_OK);
  EXPECT_NE(QcFdProcess(nullptr, luma.data(), 64, 48), QCFD_OK);
  QcFdDestroy(&h);
  EXPECT_EQ(h, nullptr);
  // The handle is already null here; destroying it again, or passing no handle at all, must simply
  // return.
  QcFdDestroy(&h);
  QcFdDestroy(nullptr);
}

TEST(BeautifierStandIn, KeepsTheTableCopiesTheFrameAndSaysWhatItIs) {
  Lustra_Algorithm* a = nullptr;
  EXPECT_NE(Create_Lustra_Algorithm(0, nullptr), 0);
  ASSERT_EQ(Create_Lustra_Algorithm(0, &a), 0);
  ASSERT_NE(a, nullptr);
  const LustraOps& ops = *a->ops;
  EXPECT_NE(std::string(ops.version(a)).find("stand-in"), std::string::npos);

  // The stride exceeds the width, which leaves two padding bytes in each row.
  const int w = 6, h = 4, stride = 8;
  std::vector<uint8_t> in(stride * h * 3 / 2), out(in.size(), 0);
  // Values 1 to 48 are never zero, so a copied byte differs from the cleared output.
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i + 1);
  TQVL_OFFSCREEN src{
      LUSTRA_FORMAT_YVU420_SEMIPLANAR, w, h, {in.data(), in.data() + stride * h}, {stride, stride}};
  TQVL_OFFSCREEN dst{
      LUSTRA_FORMAT_YVU420_SEMIPLANAR, w, h, {out.data(), out.data() + stride * h}, {stride, stride}};
  LustraFaceInfo faces{};
  faces.count = 1;
  EXPECT_NE(ops.process(a, &src, &dst), 0) << "not initialised";
  ASSERT_EQ(ops.init(a, 1), 0);
  EXPECT_EQ(ops.skinSoften.set(a, 0, 50), 0);
  EXPECT_NE(ops.dePouch.set(a, 32, 50), 0);
  EXPECT_NE(ops.skinWhiten.set(a, -1, 50), 0);
  EXPECT_EQ(ops.setFaceInfo(a, &src, &faces), 0);
  faces.count = 33;
  EXPECT_NE(ops.setFaceInfo(a, &src, &faces), 0);
  TQVL_OFFSCREEN wrong = src;
  wrong.format = 0x801;
  EXPECT_NE(ops.process(a, &wrong, &dst), 0);
  ASSERT_EQ(ops.process(a, &src, &dst), 0);
  // Six rows: four of luma, then two of interleaved chroma at the same stride.
  for (int y = 0; y < h * 3 / 2; ++y)
    for (int x = 0; x < w; ++x) ASSERT_EQ(out[y * stride + x], in[y * stride + x]);
  // The input holds 7 here, so copying whole strides would show.
  EXPECT_EQ(out[w], 0) << "bytes beyond the width are left alone";
  ops.uninit(a);
  ops.release(a);
}

}  // namespace
