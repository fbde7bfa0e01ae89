// One table over the operations: the same bytes with no executor, on pools of every band count, into
// packed and padded images and in place; no byte outside the pixels changes; an arena too small for
// the work gives the full result or STATUS_NO_MEMORY and leaks nothing; a pool that refuses work reports it.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "kit/image/scoped_image.h"
#include "kit/runtime/executor.h"
#include "proc_fixture.h"

namespace praxon {
namespace {

using test::ProcContext;
using test::TestImage;
using Run =
    std::function<KitStatus(qrv_istab4_ImageProc*, qrv_istab4_Image*, qrv_istab4_Image*, qrv_istab4_Image*)>;

// Drives the image operations through one table, so that a new operation gets the whole set of
// checks by adding a row. A row holds formats, sizes and a callable with a common signature;
// Images builds its operands from fixed seeds, which makes separate runs comparable byte for byte.
// The first test takes a run without an executor as the reference and compares it with the runners
// of the fixture, then compares in-place runs with separate destinations. The second computes an
// expected result with ample memory and repeats the operation with small arenas and with a pool
// that has been shut down.
struct Case {
  const char* name;
  int32_t dstFormat, srcFormat;
  int32_t dw, dh, sw, sh;
  bool inPlace;
  Run run;  // (ctx, dst, src, second source)
};

// Patterns that every operation takes: finite floats, 16-bit samples in the filters' range.
void fill(qrv_istab4_Image& image, uint32_t seed) {
  // The general pattern covers the whole image first; the loop then replaces plane 0 of the two
  // formats that need limits. Arbitrary bytes read as floats could be NaN or infinite.
  test::fillPattern(image, seed);
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x) {
      // The pitch counts bytes, so the row is found on a byte pointer and only then cast to the
      // element type and indexed by x.
      uint8_t* p = image.planes[0].data + y * image.planes[0].pitch;
      // The remainder is 0 to 100, so the samples run from -20 to 80 and include negative values.
      if (image.format == FORMAT_FLOAT)
        reinterpret_cast<float*>(p)[x] = float((x * 37 + y * 11 + seed) % 101) - 20.0f;
      // The mask keeps 14 bits, so the largest sample is 16383.
      if (image.format == FORMAT_UINT16) reinterpret_cast<uint16_t*>(p)[x] &= 0x3FFF;
    }
}

std::vector<Case> cases() {
  using I = qrv_istab4_Image;
  using C = qrv_istab4_ImageProc;
  // Adapts an operation with one source to the four-argument signature of Run; the second source
  // is dropped.
  auto unary = [](auto op) { return [op](C* c, I* d, I* s, I*) { return op(c, d, s); }; };
  const int32_t Y = FORMAT_UINT8, F = FORMAT_FLOAT, U16 = FORMAT_UINT16, I32 = FORMAT_INT32,
                YVU = FORMAT_YVU420_SEMIPLANAR, YUV = FORMAT_YUV420_SEMIPLANAR, RGB = FORMAT_RGB888;
  // The columns are name, destination and source format, destination width and height, source
  // width and height, inPlace, and the call. A row may set inPlace only if both formats and both
  // sizes agree, because the test then passes the source as destination and also copies source
  // pixels into a separate destination.
  return {
      {"resize y", Y, Y, 41, 9, 23, 17, false, unary(qrv_istab4_ImageProc_resizeImage)},
      {"resize frame", YVU, YVU, 13, 31, 40, 30, false, unary(qrv_istab4_ImageProc_resizeImage)},
      {"resize float", F, F, 17, 12, 9, 20, false, unary(qrv_istab4_ImageProc_resizeImage)},
      {"resize rgb", RGB, RGB, 10, 7, 21, 13, false, unary(qrv_istab4_ImageProc_resizeImage)},
      {"cvt float", F, Y, 19, 11, 19, 11, false, unary(qrv_istab4_ImageProc_cvt)},
      {"cvt frame", YUV, YUV, 9, 7, 9, 7, false, unary(qrv_istab4_ImageProc_cvt)},
      {"cvt rgb", RGB, YUV, 9, 7, 9, 7, false, unary(qrv_istab4_ImageProc_cvt)},
      {"gauss7 y", Y, Y, 37, 23, 37, 23, true,
       [](C* c, I* d, I* s, I*) { return qrv_istab4_ImageProc_filterGaussianBlur7x7_uint8(c, d, s, 1.2); }},
      {"gauss7 pairs", FORMAT_UINT88, FORMAT_UINT88, 20, 9, 20, 9, true,
       [](C* c, I* d, I* s, I*) { return qrv_istab4_ImageProc_filterGaussianBlur7x7_uint88(c, d, s, 1.2); }},
      {"gauss5 u16", U16, U16, 26, 9, 26, 9, true,
       [](C* c, I* d, I* s, I*) { return qrv_istab4_ImageProc_filterGaussianBlur5x5_uint16(c, d, s, 1.0); }},
      {"gauss3 u16", U16, U16, 26, 9, 26, 9, true,
       [](C* c, I* d, I* s, I*) { return qrv_istab4_ImageProc_filterGaussianBlur3x3_uint16(c, d, s, 0.7); }},
      {"gauss any frame", YUV, YUV, 30, 22, 30, 22, true,
       [](C* c, I* d, I* s, I*) { return qrv_istab4_ImageProc_gaussBlur2(c, d, s, 3.0); }},
      {"gauss any rgb", RGB, RGB, 21, 15, 21, 15, true,
       [](C* c, I* d, I* s, I*) { return qrv_istab4_ImageProc_gaussBlur2(c, d, s, 2.5); }},
      {"gauss any pairs", FORMAT_UINT88, FORMAT_UINT88, 21, 15, 21, 15, true,
       [](C* c, I* d, I* s, I*) { return qrv_istab4_ImageProc_gaussBlur2(c, d, s, 4.0); }},
      {"pyramid frame", YVU, YVU, 70, 40, 70, 40, true,
       [](C* c, I* d, I* s, I*) { return qrv_istab4_ImageProc_pgaussBlur(c, d, s, 4.0); }},
      {"box sum float", F, F, 19, 13, 19, 13, true,
       [](C* c, I* d, I* s, I*) { return qrv_istab4_ImageProc_boxSum(c, d, s, 5); }},
      {"box sum rgb", FORMAT_RGB161616, RGB, 19, 13, 19, 13, false,
       [](C* c, I* d, I* s, I*) { return qrv_istab4_ImageProc_boxSum2(c, d, s, 5, 9); }},
      {"box blur frame", YUV, YUV, 23, 15, 23, 15, true,
       [](C* c, I* d, I* s, I*) { return qrv_istab4_ImageProc_boxBlur2(c, d, s, 7); }},
      {"box blur int32", I32, I32, 23, 15, 23, 15, true,
       [](C* c, I* d, I* s, I*) { return qrv_istab4_ImageProc_boxBlur(c, d, s, 3); }},
      {"sharpen", YVU, YVU, 19, 14, 19, 14, true,
       [](C* c, I* d, I* s, I*) { return qrv_istab4_ImageProc_filterSharpen(c, d, s, 900); }},
      {"mean", Y, Y, 19, 14, 19, 14, true, unary(qrv_istab4_ImageProc_filterAveraging3x3)},
      {"laplacian", F, F, 19, 14, 19, 14, true, unary(qrv_istab4_ImageProc_filterLaplacian)},
      {"ada sharp", Y, Y, 29, 17, 29, 17, true,
       [](C* c, I* d, I* s, I*) {
         return qrv_istab4_ImageProc_filterAdaSharp7x7_uint8(c, d, s, 1.0, 2.0, -1.5);
       }},
      {"ada sharp uyvy", FORMAT_YUV422_UYVY, FORMAT_YUV422_UYVY, 29, 17, 29, 17, true,
       [](C* c, I* d, I* s, I*) {
         return qrv_istab4_ImageProc_filterAdaSharp7x7_uint8(c, d, s, 1.0, 2.0, -1.5);
       }},
      {"rank max", Y, Y, 19, 14, 19, 14, true, unary(qrv_istab4_ImageProc_filterRankMax3x3)},
      {"rank min float", F, F, 19, 14, 19, 14, true, unary(qrv_istab4_ImageProc_filterRankMin3x3)},
      {"rank max 5", Y, Y, 19, 14, 19, 14, true, unary(qrv_istab4_ImageProc_filterRankMax5x5)},
      {"shrink frame", YUV, YUV, 9, 7, 30, 20, false, unary(qrv_istab4_ImageProc_shrinkImage)},
      {"shrink int32", I32, I32, 9, 7, 30, 20, false, unary(qrv_istab4_ImageProc_shrinkImage)},
      {"normalise", Y, I32, 9, 7, 9, 7, false,
       [](C* c, I* d, I* s, I*) { return qrv_istab4_ImageProc_ImageInt32_toUint8(c, d, s, 0, 0); }},
      {"mul float", F, F, 9, 37, 9, 37, true,
       [](C* c, I* d, I* s, I* t) { return qrv_istab4_ImageProc_mul(c, d, s, t); }},
      {"min u16", U16, U16, 9, 37, 9, 37, true,
       [](C* c, I* d, I* s, I* t) { return qrv_istab4_ImageProc_min(c, d, s, t); }},
      {"colour difference", Y, YVU, 9, 7, 9, 7, false,
       [](C* c, I* d, I* s, I* t) { return qrv_istab4_ImageProc_abssub(c, d, s, t); }},
      {"blend frame", YUV, YUV, 9, 7, 9, 7, true,
       [](C* c, I* d, I* s, I* t) { return qrv_istab4_ImageProc_blend(c, d, s, t, t); }},
      {"add scalar", Y, Y, 9, 7, 9, 7, true,
       [](C* c, I* d, I* s, I*) { return qrv_istab4_ImageProc_n_add(c, d, s, 7.0f); }},
      {"shift", Y, U16, 9, 10, 9, 10, false,
       [](C* c, I* d, I* s, I*) { return qrv_istab4_ImageProc_n_shift(c, d, s, 3); }},
      {"clear", YVU, YVU, 9, 7, 9, 7, true,
       [](C* c, I* d, I*, I*) { return qrv_istab4_ImageProc_clear(c, d, 0, 128, 128); }},
  };
}

// The pixel bytes of every plane, whatever the pitches (the image layer copies no "RGB161616").
void copyPixels(qrv_istab4_Image& dst, const qrv_istab4_Image& src) {
  // The extents come from src alone, so dst must have the same format and size. Copying row by row
  // with each image's own pitch lets packed and padded images exchange pixels without touching the
  // padding.
  const auto extents = test::pixelExtents(src.format, src.width, src.height);
  for (size_t k = 0; k < extents.size(); ++k)
    for (int64_t r = 0; r < extents[k].rows; ++r)
      std::copy_n(src.planes[k].data + r * src.planes[k].pitch, extents[k].rowBytes,
                  dst.planes[k].data + r * dst.planes[k].pitch);
}

// dst, src and a second source of the case, padded, filled from fixed seeds.
struct Images {
  // The second source shares the format and size of the first.
  std::unique_ptr<TestImage> dst, src, second;
  explicit Images(const Case& c) {
    dst = std::make_unique<TestImage>(c.dstFormat, c.dw, c.dh);
    src = std::make_unique<TestImage>(c.srcFormat, c.sw, c.sh);
    second = std::make_unique<TestImage>(c.srcFormat, c.sw, c.sh);
    // The destination is filled too: bytes that an operation leaves alone then hold the same
    // values in separate runs and do not show up as differences. The three seeds differ so that a
    // mix-up of the images changes the result.
    fill(*dst->get(), 77);
    fill(*src->get(), 5);
    fill(*second->get(), 9);
  }
};

// An ASSERT that fails leaves the whole test, so the remaining rows of the table are not run; a
// failed EXPECT lets them continue.
TEST(OperationTable, SameBytesEverywhere) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    // Reference: packed images of the arena, no executor.
    ProcContext alone;
    // The context is declared before the images built on its arena, so it is destroyed after them.
    ScopedImage dst(alone.env()), src(alone.env()), second(alone.env());
    ASSERT_EQ(dst.init(c.dw, c.dh, c.dstFormat), 0u);
    ASSERT_EQ(src.init(c.sw, c.sh, c.srcFormat), 0u);
    ASSERT_EQ(second.init(c.sw, c.sh, c.srcFormat), 0u);
    Images pattern(c);
    copyPixels(*dst.get(), **pattern.dst);
    copyPixels(*src.get(), **pattern.src);
    copyPixels(*second.get(), **pattern.second);
    // The three images already occupy the arena, so the count is taken after their creation, and
    // the operation has to return to this value and not to zero.
    const int32_t before = alone.bytesInUse();
    ASSERT_EQ(c.run(alone.ctx(), dst.get(), src.get(), second.get()), 0u);
    EXPECT_EQ(alone.bytesInUse(), before);
    for (const auto& runner : test::kRunners) {
      SCOPED_TRACE(runner.name);
      ProcContext pc(runner);
      // New images for each runner, since the run overwrites the destination. They start with the
      // pixels that were copied into the packed reference.
      Images padded(c);
      ASSERT_EQ(c.run(pc.ctx(), padded.dst->get(), padded.src->get(), padded.second->get()), 0u);
      EXPECT_TRUE(test::samePixels(**padded.dst, *dst.get()));
      // The source guards are checked as well, which catches a write through the wrong image.
      EXPECT_TRUE(padded.dst->guardsIntact() && padded.src->guardsIntact());
      if (c.inPlace) {
        // Against a separate destination that starts as the source (luma-only filters keep the rest).
        Images same(c), apart(c);
        // Replaces the seed 77 pattern with the source pixels. In place, samples that the
        // operation skips still hold the source, so the separate destination must hold them too
        // for the comparison to be fair.
        copyPixels(*apart.dst->get(), **apart.src);
        ASSERT_EQ(c.run(pc.ctx(), apart.dst->get(), apart.src->get(), apart.second->get()), 0u);
        // The source serves as destination here, so this has to be the last use of its original
        // pixels.
        ASSERT_EQ(c.run(pc.ctx(), same.src->get(), same.src->get(), same.second->get()), 0u);
        EXPECT_TRUE(test::samePixels(**same.src, **apart.dst));
        EXPECT_TRUE(same.src->guardsIntact());
      }
    }
  }
}

// Success and a clean refusal are both accepted, because whether an operation needs memory or
// forks depends on the row. A reported success must still deliver the complete result.
TEST(OperationTable, StarvedArenasAndRefusingPools) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    // These images take no arena, so the expected pixels outlive the context in the block below.
    Images expected(c);
    {
      ProcContext pc;
      ASSERT_EQ(c.run(pc.ctx(), expected.dst->get(), expected.src->get(), expected.second->get()), 0u);
    }
    // The steps go from no memory at all to 20000 bytes, so that allocation can fail at different
    // points of an operation.
    for (int32_t bytes : {0, 200, 2000, 20000}) {
      ProcContext starved(-1, 64, false, bytes);
      Images images(c);
      const KitStatus s = c.run(starved.ctx(), images.dst->get(), images.src->get(), images.second->get());
      EXPECT_TRUE(s == 0u || s == STATUS_NO_MEMORY) << bytes << " " << std::hex << s;
      if (s == 0u) {
        EXPECT_TRUE(test::samePixels(**images.dst, **expected.dst)) << bytes;
      }
      // Neither the images nor a pool live in this arena, so zero is the right count after success
      // and after failure alike.
      EXPECT_EQ(starved.bytesInUse(), 0) << bytes;
    }
    // A pool that has been shut down takes no task: an operation that forks reports it.
    ProcContext pc(2, 64);
    // The pool stays attached to the context while it refuses tasks; the context's destructor
    // still destructs it afterwards.
    qrv_istab4_ParallelExecutor_shutdown(pc.ctx()->executor);
    Images images(c);
    const KitStatus s = c.run(pc.ctx(), images.dst->get(), images.src->get(), images.second->get());
    // Tests the bit and not the whole value, so a status that carries further bits beside the
    // cancellation also passes.
    EXPECT_TRUE(s == 0u || (s & STATUS_CANCELLED)) << std::hex << s;
    if (s == 0u) {
      EXPECT_TRUE(test::samePixels(**images.dst, **expected.dst));
    }
  }
}

}  // namespace
}  // namespace praxon
