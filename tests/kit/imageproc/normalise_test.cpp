// 32-bit images mapped onto 8 bits.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "proc_fixture.h"

namespace praxon {
namespace {

using PaddedImage = test::TestImage;
using test::ProcContext;

// Maps one-row images of integers or floats onto bytes and compares them with worked values.
// mapped() picks the INT32 or the float entry point from the format, so the vector's element type
// has to agree with it, and it checks the status and the guard bytes before handing back the
// pixels. When lo and hi are equal, the expected values follow the smallest and largest sample
// instead.
template <class S>
std::vector<uint8_t> mapped(int32_t format, std::vector<S> in, int32_t lo, int32_t hi) {
  ProcContext pc;
  const int32_t w = static_cast<int32_t>(in.size());
  PaddedImage src(format, w, 1), dst(FORMAT_UINT8, w, 1);
  test::setPixels(*src.get(), in);
  const KitStatus s = format == FORMAT_INT32
                          ? qrv_istab4_ImageProc_ImageInt32_toUint8(pc.ctx(), dst.get(), src.get(), lo, hi)
                          : qrv_istab4_ImageProc_ImageFloat_toUint8(pc.ctx(), dst.get(), src.get(), lo, hi);
  EXPECT_EQ(s, 0u);
  EXPECT_TRUE(dst.guardsIntact());
  return test::pixels<uint8_t>(*dst);
}

TEST(Normalise, IntegerRanges) {
  using V = std::vector<uint8_t>;
  using I = std::vector<int32_t>;
  // The width spans 256 steps: 999 gives 255.7, cut to 255, and 1000 is clamped. 500 lands just
  // below 128 and becomes 127.
  EXPECT_EQ(mapped(FORMAT_INT32, I{0, 500, 999, 1000, -1, 5000}, 0, 1000), (V{0, 127, 255, 255, 0, 255}));
  EXPECT_EQ(mapped(FORMAT_INT32, I{0, 128, 255, 256, 300}, 0, 256), (V{0, 128, 255, 255, 255}));
  EXPECT_EQ(mapped(FORMAT_INT32, I{10, 20, 30}, 0, 0), (V{0, 127, 255}));
  EXPECT_EQ(mapped(FORMAT_INT32, I{10, 20, 30}, 10, 10), (V{0, 127, 255}));
  EXPECT_EQ(mapped(FORMAT_INT32, I{7, 7, 7}, 0, 0), (V{0, 0, 0}));
  // Ranges wider than 2^20 keep their scale (from below, as the narrower ones) instead of going black.
  EXPECT_EQ(mapped(FORMAT_INT32, I{0, 1000000, 1999999, 2000000}, 0, 2000000), (V{0, 127, 255, 255}));
  // The width is 4294967295 here, more than a signed 32-bit difference can hold.
  EXPECT_EQ(mapped(FORMAT_INT32, I{-2147483647 - 1, 0, 2147483647}, 0, 0), (V{0, 128, 255}));
}

TEST(Normalise, FloatRanges) {
  using V = std::vector<uint8_t>;
  using F = std::vector<float>;
  // 254.7 stays 254, so floats scale by 255 over the width; 256 / 255 would lift it to 255.
  EXPECT_EQ(mapped(FORMAT_FLOAT, F{254.7f, 255.5f, -0.1f, std::nanf("")}, 0, 255), (V{254, 255, 0, 0}));
  EXPECT_EQ(mapped(FORMAT_FLOAT, F{1.0f, 2.0f, 3.0f}, 0, 0), (V{0, 127, 255}));
  EXPECT_EQ(mapped(FORMAT_FLOAT, F{4.0f, 4.0f}, 0, 0), (V{0, 0}));
  ProcContext pc;
  PaddedImage src(FORMAT_INT32, 3, 2), none(FORMAT_UINT8, 3, 0), u16(FORMAT_UINT16, 3, 2);
  EXPECT_EQ(qrv_istab4_ImageProc_ImageInt32_toUint8(pc.ctx(), none.get(), src.get(), 0, 0), 0u);
  // The source format is checked even though the destination has no rows to write.
  EXPECT_EQ(qrv_istab4_ImageProc_ImageInt32_toUint8(pc.ctx(), none.get(), u16.get(), 0, 0),
            STATUS_BAD_ARGUMENT);
}

}  // namespace
}  // namespace praxon
