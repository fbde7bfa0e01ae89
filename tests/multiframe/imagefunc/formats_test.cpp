// The image functions' checks of the formats and planes of their images, at the entries and at the
// exported band functions, which ask what their entries ask.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "func_fixture.h"
#include "kit/image/image_test_util.h"
#include "multiframe/imagefunc/image_func.h"

namespace praxon {
namespace {

// The unit matrix with a zero offset keeps every position inside the frame, so in the warp cases
// the planes and sizes of the images decide the outcome and not the geometry.
constexpr qrv_istab4_Mvec8Real kIdentity{{1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}};

// One call that must be refused. The struct owns nothing: `written` points at an image of the test
// body, and `call` holds references to the test's locals, so a list of cases has to be run while
// those locals are alive.
struct Refusal {
  const char* name;
  qrv_istab4_Image* written;  // its luma must keep its bytes
  std::function<KitStatus()> call;
};

// Presets the luma of the output to 77, makes the call, then looks for 77 in the first and last
// pixel. Only plane 0 is touched, so an image whose chroma pointer is null can be passed. The
// image needs at least one column and one row.
void expectRefused(const std::vector<Refusal>& cases) {
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    qrv_istab4_Image& out = *c.written;
    // The fill comes directly before each call because one image may serve several cases, as
    // output in one and as source in another. After a list has run, the luma of every listed
    // output is 77 and no longer what the test painted.
    for (int32_t y = 0; y < out.height; ++y)
      for (int32_t x = 0; x < out.width; ++x) test::px(out, 0, x, y) = 77;
    // EXPECT and not ASSERT, so a case that fails is reported under its name and the rest of the
    // list still runs.
    EXPECT_EQ(c.call(), STATUS_BAD_ARGUMENT);
    EXPECT_EQ(test::px(out, 0, 0, 0), 77);
    EXPECT_EQ(test::px(out, 0, out.width - 1, out.height - 1), 77);
  }
}

// Images that lack a plane the function reads or writes (a luma-only image where chroma pairs are
// written or read, a semiplanar frame whose chroma plane is missing): refused before anything is
// written, where the missing plane was once reached through a NULL pointer.
TEST(ImageFormats, EntriesRefuseImagesWithoutThePlanesTheyReach) {
  // Two pool workers and three scheduler participants, because the cases mix entries that take a
  // pool with entries that take the scheduler.
  test::Rig rig(2, 64, 3);
  ScopedImage frame(rig.env()), luma(rig.env()), half(rig.env()), halfLuma(rig.env()), quarterLuma(rig.env());
  ScopedImage weights(rig.env());
  // The sizes fit each other exactly: 16 x 8 halves to 8 x 4 and quarters to 4 x 2. A shrink below
  // can therefore not be refused for its dimensions, only for its planes.
  ASSERT_EQ(frame.init(16, 8, FORMAT_YVU420_SEMIPLANAR), 0u);
  ASSERT_EQ(luma.init(16, 8, FORMAT_UINT8), 0u);
  ASSERT_EQ(half.init(8, 4, FORMAT_YVU420_SEMIPLANAR), 0u);
  ASSERT_EQ(halfLuma.init(8, 4, FORMAT_UINT8), 0u);
  ASSERT_EQ(quarterLuma.init(4, 2, FORMAT_UINT8), 0u);
  ASSERT_EQ(weights.init(4, 2, FORMAT_UINT8), 0u);
  test::paintRandom(*frame.get(), 3);
  test::paintRandom(*luma.get(), 4);
  test::paint(*weights.get(), [](int, int32_t, int32_t) { return 0; });
  // These are shallow copies that share their bytes with `frame` and `half`, so the 77 fill of a
  // copy also lands in the original's luma. Clearing the chroma pointer changes the copy alone;
  // the originals keep their second plane for the other cases.
  qrv_istab4_Image frameWithoutChroma = *frame.get(), halfWithoutChroma = *half.get();
  // The format still says semiplanar, which is what makes the null plane an error. An image marked
  // FORMAT_UINT8 promises no chroma, and the shrinks at the end of this test accept it as a
  // destination.
  frameWithoutChroma.planes[1].data = nullptr;
  halfWithoutChroma.planes[1].data = nullptr;
  // The tone tests run the same three numbers with success, so a refusal here comes from the
  // images and not from the curve.
  const double c[3] = {1.2, 1.0, 0.0};
  const qrv_istab4_ImageStab4GammaCurve up{1.2, 1.0, 0.0, 0.0};
  qrv_istab4_ParallelExecutor* pool = rig.pool();

  expectRefused({
      {"4:1 shrink into a luma-only image", quarterLuma.get(),
       [&] { return qrv_istab4_ImageStab4ImageFunc_shrink4(pool, quarterLuma.get(), frame.get()); }},
      {"2:1 shrink into a frame without chroma", &halfWithoutChroma,
       [&] { return qrv_istab4_ImageStab4ImageFunc_shrink2(pool, &halfWithoutChroma, frame.get()); }},
      {"2:1 shrink from a frame without chroma", half.get(),
       [&] { return qrv_istab4_ImageStab4ImageFunc_shrink2(pool, half.get(), &frameWithoutChroma); }},
      {"scheduled 2:1 shrink from a luma-only image", half.get(),
       [&] { return qrv_istab4_ImageStab4ImageFunc_shrink2_PEL(rig.pel(), half.get(), luma.get()); }},
      {"tone curve into a luma-only image", luma.get(),
       [&] { return qrv_istab4_ImageStab4ImageFunc_gamma(pool, luma.get(), frame.get(), c); }},
      {"tone curve from a frame without chroma", half.get(),
       [&] { return qrv_istab4_ImageStab4ImageFunc_gamma(pool, half.get(), &frameWithoutChroma, c); }},
      {"three curves into a luma-only image", luma.get(),
       [&] {
         return qrv_istab4_ImageStab4ImageFunc_gammaRGB(nullptr, luma.get(), frame.get(), &up, &up, &up);
       }},
      {"scheduled warp into a frame without chroma", &frameWithoutChroma,
       [&] {
         return qrv_istab4_ImageStab4ImageFunc_render(rig.pel(), rig.env(), &frameWithoutChroma, frame.get(),
                                                      &kIdentity);
       }},
      {"banded warp into a frame without chroma", &frameWithoutChroma,
       [&] {
         return qrv_istab4_ImageStab4ImageFunc_accumWithLuminanceCorrection(
             pool, rig.env(), &frameWithoutChroma, frame.get(), 0, 0, &kIdentity);
       }},
      {"weighted warp into a luma-only image", luma.get(),
       [&] {
         return qrv_istab4_ImageStab4ImageFunc_renderAccum(rig.pel(), rig.env(), luma.get(), frame.get(),
                                                           &kIdentity, weights.get());
       }},
      {"update of a frame toward a luma-only image", frame.get(),
       [&] {
         return qrv_istab4_ImageStab4ImageFunc_updateImage(pool, rig.env(), frame.get(), luma.get(),
                                                           weights.get(), nullptr);
       }},
  });
  // A warp into a luma-only image writes no chroma; a source without chroma gives the neutral one.
  EXPECT_EQ(qrv_istab4_ImageStab4ImageFunc_render(rig.pel(), rig.env(), luma.get(), frame.get(), &kIdentity),
            STATUS_OK);
  EXPECT_EQ(qrv_istab4_ImageStab4ImageFunc_render(rig.pel(), rig.env(), frame.get(), luma.get(), &kIdentity),
            STATUS_OK);
  // The chroma of `frame` held random bytes up to the last warp, since the 77 fill reaches luma
  // only, so a 128 here was written by that warp. Byte 3 of row 2 is the second byte of pair 1.
  EXPECT_EQ(test::px(*frame.get(), 1, 3, 2), 128);
  // A 2:1 shrink into a luma-only image writes no chroma and takes a luma-only source as well.
  EXPECT_EQ(qrv_istab4_ImageStab4ImageFunc_shrink2_PEL(rig.pel(), halfLuma.get(), luma.get()), STATUS_OK);
  EXPECT_EQ(qrv_istab4_ImageStab4ImageFunc_shrink2(pool, halfLuma.get(), frame.get()), STATUS_OK);
}

// The band functions, called with records no entry made: images without the planes they reach,
// sources (and destinations) flush against unreadable memory that lack a row the band would read (or
// write), a band of the mapped form without its map. Refused as their entries refuse them.
TEST(ImageFormats, BandFunctionsAskWhatTheirEntriesAsk) {
  // No pool and no scheduler: the band functions are called directly on the test's own thread,
  // with the job records filled by hand.
  test::Rig rig;
  ScopedImage frame(rig.env()), tall(rig.env()), luma(rig.env()), tallLuma(rig.env()), quarterLuma(rig.env());
  ScopedImage half(rig.env()), weights(rig.env());
  ASSERT_EQ(frame.init(16, 8, FORMAT_YVU420_SEMIPLANAR), 0u);
  ASSERT_EQ(tall.init(16, 10, FORMAT_YVU420_SEMIPLANAR), 0u);
  ASSERT_EQ(luma.init(16, 8, FORMAT_UINT8), 0u);
  ASSERT_EQ(tallLuma.init(16, 10, FORMAT_UINT8), 0u);
  ASSERT_EQ(quarterLuma.init(4, 2, FORMAT_UINT8), 0u);
  ASSERT_EQ(half.init(8, 4, FORMAT_YVU420_SEMIPLANAR), 0u);
  ASSERT_EQ(weights.init(4, 2, FORMAT_UINT8), 0u);
  test::paintRandom(*frame.get(), 5);
  test::paintRandom(*luma.get(), 6);
  test::paint(*weights.get(), [](int, int32_t, int32_t) { return 0; });
  // With no padding, a band that went past the last row would fault at once and not quietly read
  // stray bytes.
  test::PaddedImage shortFrame(FORMAT_YVU420_SEMIPLANAR, 16, 8, 0), shortLuma(FORMAT_UINT8, 16, 8, 0);
  test::PaddedImage shallowLuma(FORMAT_UINT8, 16, 4, 0);
  test::fillPattern(*shortFrame.get(), 7);
  test::fillPattern(*shortLuma.get(), 8);

  uint8_t curve[33] = {};
  qrv_istab4_ImageStab4GammaJob tone{};
  tone.dst = tall.get();
  tone.src = shortFrame.get();
  // Ten rows suit the 16 x 10 destination, but the source holds eight, so rows 8 and 9 of the band
  // would have nothing to read.
  tone.y1 = 10;
  tone.curve = curve;
  qrv_istab4_ImageStab4GammaJob toneIntoLuma = tone;
  toneIntoLuma.dst = luma.get();
  toneIntoLuma.src = frame.get();
  // Eight rows exist in both images now, which leaves the luma-only destination as the one thing
  // wrong with this job.
  toneIntoLuma.y1 = 8;

  // The two numbers are the first and the end row in the destination. Both jobs cover their whole
  // source, 4 x 2 = 8 rows here and 2 x 4 = 8 in the next, so the row range is no ground for
  // refusal.
  const qrv_istab4_ShrinkRowsJob quarterIntoLuma{quarterLuma.get(), frame.get(), 0, 2};
  const qrv_istab4_ShrinkRowsJob halfFromLuma{half.get(), luma.get(), 0, 4};

  // Four scratch rows of 16 bytes, one byte per column of the widest image. The plain update uses
  // the first two, the mapped one all four, at offsets 0, 16, 32 and 48.
  std::vector<uint8_t> rows(4 * 16);
  qrv_istab4_ImageStab4ImageFunc_UpdateImageArgs update{
      tallLuma.get(), shortLuma.get(), weights.get(), rows.data(), rows.data() + 16, 0, 10};
  // Rows 0 to 8 exist on both sides; what is lacking is the chroma of the source.
  qrv_istab4_ImageStab4ImageFunc_UpdateImageArgs updateFromLuma{
      frame.get(), luma.get(), weights.get(), rows.data(), rows.data() + 16, 0, 8};
  // Images, weights, rows and scratch are all present, so the null pointer is the only gap.
  qrv_istab4_ImageStab4ImageFunc_UpdateImageMapArgs updateWithoutMap{
      luma.get(), luma.get(),  weights.get(),    nullptr,          0,
      8,          rows.data(), rows.data() + 16, rows.data() + 32, rows.data() + 48};

  const qrv_istab4_Rect all{0, 0, 16, 8};
  // Four columns of weights against an output of sixteen: column 4 already lies outside the map.
  test::PaddedImage narrowWeights(FORMAT_UINT8, 4, 2, 0);
  test::paint(*narrowWeights.get(), [](int, int32_t, int32_t) { return 64; });
  // The weighted row function takes its range through pointers, so these need addresses and must
  // live until the call.
  const int32_t firstRow = 0, endRow = 8;

  // One value per pixel of the tallest image, 16 x 10, so the same buffers serve both sharpening
  // records.
  std::vector<int16_t> bufferA(10 * 16), bufferB(10 * 16);
  int16_t kernel[8] = {0, 0, 0, 32767, 0, 0, 0, 0};
  // The band asks for rows 0 to 8, which the source has and the four-row destination does not.
  qrv_istab4_ImageStab4ImageFunc_AdaSharpArgs sharpen{
      shallowLuma.get(), luma.get(), nullptr, bufferA.data(), bufferB.data(), kernel, kernel, 256, 0, 8};
  qrv_istab4_ImageStab4ImageFunc_AdaSharpArgs sharpenWithoutMap = sharpen;
  // With the ten-row image on both sides and ten rows asked for, the row counts agree, and the
  // null map copied from `sharpen` is what remains to be refused.
  sharpenWithoutMap.dst = tallLuma.get();
  sharpenWithoutMap.src = tallLuma.get();
  sharpenWithoutMap.y1 = 10;

  expectRefused({
      {"4:1 band into a luma-only image", quarterLuma.get(),
       [&] { return qrv_istab4_ImageStab4ImageFunc_shrink4Rows(&quarterIntoLuma); }},
      {"2:1 band from a luma-only image", half.get(),
       [&] { return qrv_istab4_ImageStab4ImageFunc_shrink2Rows(&halfFromLuma); }},
      {"tone band from a source with fewer rows", tall.get(), [&] { return dogamma_yvu420sp(&tone); }},
      {"tone band of U-first frames from a source with fewer rows", tall.get(),
       [&] { return dogamma_yuv420sp(&tone); }},
      {"three-table band into a luma-only image", luma.get(),
       [&] { return dogamma_yvu420sp_rgb(&toneIntoLuma); }},
      {"warp rows with chroma into a luma-only image", luma.get(),
       [&] {
         // The render entry accepts a luma-only output and leaves chroma out, but this row
         // function is the form that writes chroma, so it has to refuse the same image.
         return qrv_istab4_ImageStab4ImageFunc_renderRowsSemiplanar(luma.get(), &all, frame.get(),
                                                                    &kIdentity);
       }},
      {"weighted warp rows with a map narrower than the output", frame.get(),
       [&] {
         return qrv_istab4_ImageStab4ImageFunc_renderAccumRows(frame.get(), &firstRow, &endRow, frame.get(),
                                                               &kIdentity, narrowWeights.get());
       }},
      {"update band from an image with fewer rows", tallLuma.get(),
       [&] { return qrv_istab4_ImageStab4ImageFunc_updateImageBand(&update); }},
      {"update band of a frame toward a luma-only image", frame.get(),
       [&] { return qrv_istab4_ImageStab4ImageFunc_updateImageBand(&updateFromLuma); }},
      {"mapped update band without its map", luma.get(),
       [&] { return qrv_istab4_ImageStab4ImageFunc_updateImageBandWithMap(&updateWithoutMap); }},
      {"sharpening pass into a destination with fewer rows", shallowLuma.get(),
       [&] { return qrv_istab4_ImageStab4ImageFunc_adaSharpBandPass2(&sharpen); }},
      {"first sharpening pass of the same", shallowLuma.get(),
       [&] { return qrv_istab4_ImageStab4ImageFunc_adaSharpBandPass1(&sharpen); }},
      {"mapped sharpening pass without its map", tallLuma.get(),
       [&] { return qrv_istab4_ImageStab4ImageFunc_adaSharpBandPass2WithMap(&sharpenWithoutMap); }},
  });
}

}  // namespace
}  // namespace praxon
