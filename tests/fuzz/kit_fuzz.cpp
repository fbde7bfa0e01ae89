// The exported image operations of the multi-frame kit, and the size queries of both kits, as a table:
// each input is a short list of operations, each with images of chosen formats and sizes (planes of
// exactly their own size, now and then missing), sigmas, windows, strengths, factors and band
// rectangles. Checked: a status of the kit's own, a refusal that leaves the destination as it was, an
// arena given back whole after every operation, a flat picture that a mean or a blur keeps flat,
// sizes that do not wrap, and an arena that is clean at the end.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "denoiser/image/image.h"
#include "denoiser/image/image_formats.h"
#include "fuzz/fuzz.h"
#include "kit/image/yuv_to_rgb.h"
#include "kit/imageproc/image_proc.h"

namespace praxon::fuzz {
namespace {

bool known(KitStatus s) {
  switch (s) {
    case STATUS_OK:
    case STATUS_FAILED:
    case STATUS_BAD_ARGUMENT:
    case STATUS_BAD_STATE:
    case STATUS_NO_MEMORY:
    case STATUS_UNSUPPORTED:
    case STATUS_SYSTEM_ERROR:
      return true;
    default:
      return false;
  }
}

// An external image over planes of exactly the bytes that the kit's size queries give.
struct Picture {
  qrv_istab4_Image image{};
  std::vector<uint8_t> planes[3];
  bool ok = false;

  Picture(qrv_istab4_Env* env, int32_t w, int32_t h, int32_t format, Pattern p, uint32_t seed, uint8_t level,
          bool dropChroma) {
    qrv_istab4_construct_Image(&image, env);
    const int64_t total = qrv_istab4_Image_getSize(w, h, format, 0);
    if (total > (1 << 20)) return;  // too large to give planes to
    if (w < 0 || h < 0 || total <= 0) {
      // Nothing to allocate: the description alone, its planes over one byte.
      planes[0].assign(1, level);
      void* same[3] = {planes[0].data(), planes[0].data(), planes[0].data()};
      const bool several = qrv_istab4_Image_isYuvPlanar(format) || qrv_istab4_Image_isYuvSemiplanar(format) ||
                           qrv_istab4_Image_isYvuSemiplanar(format);
      ok = qrv_istab4_Image_init(&image, w, h, several ? static_cast<void*>(same) : planes[0].data(),
                                 format) == STATUS_OK;
      return;
    }
    auto fill = [&](std::vector<uint8_t>& v, int32_t bytes, uint32_t s) {
      v.resize(static_cast<size_t>(bytes));
      for (size_t i = 0; i < v.size(); ++i)
        v[i] = p == Pattern::Flat
                   ? level
                   : patternAt(p, s, static_cast<int32_t>(i % 97), static_cast<int32_t>(i / 97), 0, 0);
    };
    void* addresses[3] = {nullptr, nullptr, nullptr};
    if (qrv_istab4_Image_isYuvPlanar(format)) {
      fill(planes[0], qrv_istab4_Image_getSize(w, h, format, 2), seed);
      fill(planes[1], qrv_istab4_Image_getSize(w, h, format, 5), seed + 1);
      fill(planes[2], qrv_istab4_Image_getSize(w, h, format, 8), seed + 2);
      for (int k = 0; k < 3; ++k) addresses[k] = planes[k].empty() ? nullptr : planes[k].data();
      if (dropChroma) addresses[1] = addresses[2] = nullptr;
      ok = qrv_istab4_Image_init(&image, w, h, addresses, format) == STATUS_OK;
    } else if (qrv_istab4_Image_isYuvSemiplanar(format) || qrv_istab4_Image_isYvuSemiplanar(format)) {
      fill(planes[0], qrv_istab4_Image_getSize(w, h, format, 2), seed);
      fill(planes[1], qrv_istab4_Image_getSize(w, h, format, 11), seed + 1);
      for (int k = 0; k < 2; ++k) addresses[k] = planes[k].empty() ? nullptr : planes[k].data();
      if (dropChroma) addresses[1] = nullptr;
      ok = qrv_istab4_Image_init(&image, w, h, addresses, format) == STATUS_OK;
    } else {
      fill(planes[0], static_cast<int32_t>(total), seed);
      ok = qrv_istab4_Image_init(&image, w, h, planes[0].data(), format) == STATUS_OK;
    }
  }
  ~Picture() {
    // External: the release frees nothing of the arena.
    qrv_istab4_Image_init(&image, 0, 0, nullptr, FORMAT_NONE);
  }
  // The first sample (x, y, value) further than `tolerance` from `level`, or none.
  bool flatAt(uint8_t level, int tolerance, int32_t found[3]) const {
    if (image.format != FORMAT_UINT8 || image.width <= 0) return true;
    for (int32_t y = 0; y < image.height; ++y)
      for (int32_t x = 0; x < image.width; ++x) {
        const int32_t v = image.planes[0].data[static_cast<size_t>(y) * image.planes[0].pitch + x];
        if (std::abs(v - level) > tolerance) {
          found[0] = x, found[1] = y, found[2] = v;
          return false;
        }
      }
    return true;
  }
  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> all;
    for (const auto& p : planes) all.insert(all.end(), p.begin(), p.end());
    return all;
  }
};

int32_t anyFormat(FuzzedDataProvider& in) {
  if (in.ConsumeIntegralInRange<int>(0, 15) == 0) return in.ConsumeIntegralInRange<int32_t>(0, 70);
  return pick<int32_t>(in,
                       {FORMAT_UINT8, FORMAT_UINT8, FORMAT_INT32, FORMAT_UINT16, FORMAT_FLOAT, FORMAT_UINT88,
                        FORMAT_RGB888, FORMAT_RGB161616, FORMAT_YUV420_SEMIPLANAR, FORMAT_YVU420_SEMIPLANAR,
                        FORMAT_YUV420_PLANAR, FORMAT_INT16, FORMAT_BGRA8888, FORMAT_YUV422_YUYV});
}

double anySigma(FuzzedDataProvider& in) {
  if (in.ConsumeIntegralInRange<int>(0, 9) == 0)
    return pick<double>(in, {INFINITY, -INFINITY, NAN, 1e9, 7e7, 3000.0, -1.0, 0.0, 1e-300});
  return in.ConsumeFloatingPointInRange<double>(0.0, 12.0);
}

int32_t anyWindow(FuzzedDataProvider& in) {
  if (in.ConsumeIntegralInRange<int>(0, 7) == 0)
    return pick<int32_t>(in, {INT32_MIN, -1, 0, 1025, 1 << 15, 32769, 1 << 20, INT32_MAX});
  return in.ConsumeIntegralInRange<int32_t>(1, 40);
}

// The operations whose result on a flat "UINT8" picture is that picture.
enum class Keeps { Nothing, Flat };

}  // namespace
}  // namespace praxon::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace praxon::fuzz;
  using namespace praxon;
  FuzzedDataProvider in(data, size);
  static std::vector<uint8_t> arenaBytes(16u << 20);
  qrv_istab4_Env env{};
  FUZZ_CHECK(qrv_istab4_construct_Env(&env, arenaBytes.data(), static_cast<int32_t>(arenaBytes.size())) == 0,
             "the arena could not be built");
  qrv_istab4_ImageProc ctx{};
  qrv_istab4_construct_ImageProc(&ctx, &env);
  qrv_istab4_ImageProc_init(&ctx);
  const int32_t baseline = env.heap.bytesInUse;

  for (int step = 0; step < 6 && in.remaining_bytes() > 0; ++step) {
    const int op = in.ConsumeIntegralInRange<int>(0, 52);
    // Sizes of frames: small, with now and then an edge.
    int32_t w = in.ConsumeIntegralInRange<int32_t>(1, 40), h = in.ConsumeIntegralInRange<int32_t>(1, 40);
    if (in.ConsumeIntegralInRange<int>(0, 15) == 0) {
      w = edgy(in, {0, -1, 1, 2, 8, 4097});
      h = edgy(in, {0, -1, 1, 2, 8});
    }
    const int32_t srcFormat = anyFormat(in);
    const int32_t dstFormat = in.ConsumeIntegralInRange<int>(0, 3) == 0 ? anyFormat(in) : srcFormat;
    const bool flat = in.ConsumeIntegralInRange<int>(0, 2) == 0;
    const uint8_t level = flat ? pick<uint8_t>(in, {255, 0, 128, 1, 254}) : 0;
    const Pattern pattern = flat ? Pattern::Flat : anyPattern(in);
    const uint32_t seed = in.ConsumeIntegral<uint32_t>();
    const bool dropChroma = in.ConsumeIntegralInRange<int>(0, 19) == 0;
    int32_t dw = w, dh = h;
    if (in.ConsumeIntegralInRange<int>(0, 4) == 0) {
      dw = in.ConsumeIntegralInRange<int32_t>(1, 48);
      dh = in.ConsumeIntegralInRange<int32_t>(1, 48);
    }
    // A caller's band job covers its own images: the box and Gaussian tasks write the source's rows,
    // the shrink task reads an area of the source for each destination pixel.
    if (op == 45 || op == 47) {
      dw = w;
      dh = h;
    } else if (op == 46) {
      dw = std::min(dw, w);
      dh = std::min(dh, h);
    }
    Picture src(&env, w, h, srcFormat, pattern, seed, level, dropChroma);
    Picture src2(&env, w, h, srcFormat, pattern, seed + 7, level, false);
    Picture dst(&env, dw, dh, dstFormat, Pattern::Noise, seed + 9, 0, false);
    Picture weight(&env, w, h, FORMAT_UINT8, Pattern::Noise, seed + 11, 0, false);
    if (!src.ok || !dst.ok) continue;
    const bool inPlace =
        in.ConsumeIntegralInRange<int>(0, 5) == 0 && srcFormat == dstFormat && dw == w && dh == h;
    qrv_istab4_Image* d = inPlace ? &src.image : &dst.image;
    const std::vector<uint8_t> dstBefore = inPlace ? src.bytes() : dst.bytes();

    const double sigma = anySigma(in);
    const int32_t k = anyWindow(in), k2 = anyWindow(in);
    const int32_t i1 = in.ConsumeIntegral<int32_t>(), i2 = in.ConsumeIntegral<int32_t>();
    const float f = pick<float>(in, {0.0f, 1.0f, -1.0f, 0.5f, 255.0f, 1e30f, -1e30f, NAN, INFINITY});
    Keeps keeps = Keeps::Nothing;
    KitStatus s = STATUS_OK;
    const char* name = "?";
    switch (op) {
      case 0:
        name = "gaussBlur2";
        keeps = Keeps::Flat;
        s = qrv_istab4_ImageProc_gaussBlur2(&ctx, d, &src.image, sigma);
        break;
      case 1:
        name = "pgaussBlur";
        keeps = Keeps::Flat;
        s = qrv_istab4_ImageProc_pgaussBlur(&ctx, d, &src.image, sigma);
        break;
      case 2:
        name = "gauss7x7_uint8";
        keeps = Keeps::Flat;
        s = qrv_istab4_ImageProc_filterGaussianBlur7x7_uint8(&ctx, d, &src.image, sigma);
        break;
      case 3:
        name = "gauss7x7_uint88";
        s = qrv_istab4_ImageProc_filterGaussianBlur7x7_uint88(&ctx, d, &src.image, sigma);
        break;
      case 4:
        name = "gauss7x7_uint16";
        s = qrv_istab4_ImageProc_filterGaussianBlur7x7_uint16(&ctx, d, &src.image, sigma);
        break;
      case 5:
        name = "gauss5x5_uint16";
        s = qrv_istab4_ImageProc_filterGaussianBlur5x5_uint16(&ctx, d, &src.image, sigma);
        break;
      case 6:
        name = "gauss3x3_uint16";
        s = qrv_istab4_ImageProc_filterGaussianBlur3x3_uint16(&ctx, d, &src.image, sigma);
        break;
      case 7:
        name = "boxSum";
        s = qrv_istab4_ImageProc_boxSum(&ctx, d, &src.image, k);
        break;
      case 8:
        name = "boxSum2";
        s = qrv_istab4_ImageProc_boxSum2(&ctx, d, &src.image, k, k2);
        break;
      case 9:
        name = "boxBlur2";
        keeps = Keeps::Flat;
        s = qrv_istab4_ImageProc_boxBlur2(&ctx, d, &src.image, k);
        break;
      case 10:
        name = "boxBlur";
        keeps = Keeps::Flat;
        s = qrv_istab4_ImageProc_boxBlur(&ctx, d, &src.image, k);
        break;
      case 11:
        name = "filterSharpen";
        keeps = Keeps::Flat;
        s = qrv_istab4_ImageProc_filterSharpen(&ctx, d, &src.image, i1 % 4096);
        break;
      case 12:
        name = "filterAveraging3x3";
        keeps = Keeps::Flat;
        s = qrv_istab4_ImageProc_filterAveraging3x3(&ctx, d, &src.image);
        break;
      case 13:
        name = "filterLaplacian";
        s = qrv_istab4_ImageProc_filterLaplacian(&ctx, d, &src.image);
        break;
      case 14:
        name = "filterAdaSharp7x7";
        s = qrv_istab4_ImageProc_filterAdaSharp7x7_uint8(&ctx, d, &src.image, sigma, anySigma(in), f);
        break;
      case 15:
        name = "rankMax3x3";
        keeps = Keeps::Flat;
        s = qrv_istab4_ImageProc_filterRankMax3x3(&ctx, d, &src.image);
        break;
      case 16:
        name = "rankMin3x3";
        keeps = Keeps::Flat;
        s = qrv_istab4_ImageProc_filterRankMin3x3(&ctx, d, &src.image);
        break;
      case 17:
        name = "rankMax5x5";
        keeps = Keeps::Flat;
        s = qrv_istab4_ImageProc_filterRankMax5x5(&ctx, d, &src.image);
        break;
      case 18:
        name = "resizeImage";
        keeps = Keeps::Flat;
        s = qrv_istab4_ImageProc_resizeImage(&ctx, d, &src.image);
        break;
      case 19:
        name = "shrinkImage";
        keeps = Keeps::Flat;
        s = qrv_istab4_ImageProc_shrinkImage(&ctx, d, &src.image);
        break;
      case 20:
        name = "cvt";
        s = qrv_istab4_ImageProc_cvt(&ctx, d, &src.image);
        break;
      case 21:
        name = "Int32_toUint8";
        s = qrv_istab4_ImageProc_ImageInt32_toUint8(&ctx, d, &src.image, i1, i2);
        break;
      case 22:
        name = "Float_toUint8";
        s = qrv_istab4_ImageProc_ImageFloat_toUint8(&ctx, d, &src.image, i1, i2);
        break;
      case 23:
        name = "add";
        s = qrv_istab4_ImageProc_add(&ctx, d, &src.image, &src2.image);
        break;
      case 24:
        name = "sub";
        s = qrv_istab4_ImageProc_sub(&ctx, d, &src.image, &src2.image);
        break;
      case 25:
        name = "mul";
        s = qrv_istab4_ImageProc_mul(&ctx, d, &src.image, &src2.image);
        break;
      case 26:
        name = "div";
        s = qrv_istab4_ImageProc_div(&ctx, d, &src.image, &src2.image);
        break;
      case 27:
        name = "max";
        s = qrv_istab4_ImageProc_max(&ctx, d, &src.image, &src2.image);
        break;
      case 28:
        name = "min";
        s = qrv_istab4_ImageProc_min(&ctx, d, &src.image, &src2.image);
        break;
      case 29:
        name = "mla";
        s = qrv_istab4_ImageProc_mla(&ctx, d, &src.image, &src2.image);
        break;
      case 30:
        name = "abs";
        s = qrv_istab4_ImageProc_abs(&ctx, d, &src.image);
        break;
      case 31:
        name = "abssub";
        s = qrv_istab4_ImageProc_abssub(&ctx, d, &src.image, &src2.image);
        break;
      case 32:
        name = "blend";
        s = qrv_istab4_ImageProc_blend(&ctx, d, &src.image, &src2.image, &weight.image);
        break;
      case 33:
        name = "n_sub";
        s = qrv_istab4_ImageProc_n_sub(&ctx, d, &src.image, f);
        break;
      case 34:
        name = "n_subr";
        s = qrv_istab4_ImageProc_n_subr(&ctx, d, &src.image, f);
        break;
      case 35:
        name = "n_add";
        s = qrv_istab4_ImageProc_n_add(&ctx, d, &src.image, f);
        break;
      case 36:
        name = "n_mul";
        s = qrv_istab4_ImageProc_n_mul(&ctx, d, &src.image, f);
        break;
      case 37:
        name = "n_max";
        s = qrv_istab4_ImageProc_n_max(&ctx, d, &src.image, f);
        break;
      case 38:
        name = "n_min";
        s = qrv_istab4_ImageProc_n_min(&ctx, d, &src.image, f);
        break;
      case 39:
        name = "n_shift";
        s = qrv_istab4_ImageProc_n_shift(&ctx, d, &src.image, i1 % 40);
        break;
      case 40:
        name = "clear";
        s = qrv_istab4_ImageProc_clear(&ctx, d, i1, i2, i1 ^ i2);
        break;
      case 41:
        name = "clearY";
        s = qrv_istab4_ImageProc_clearY(&ctx, d, i1);
        break;
      case 42:
        name = "ImageFloat_clearY";
        s = qrv_istab4_ImageProc_ImageFloat_clearY(&ctx, d, f);
        break;
      case 43:
        name = "Yuv420Planar_toRgb888";
        s = qrv_istab4_ImageYuv420Planar_toRgb888(d, &src.image);
        break;
      case 44:
        name = "Yuv420Semiplanar_toRgb888";
        s = qrv_istab4_ImageYuv420Semiplanar_toRgb888(d, &src.image);
        break;
      case 45: {  // band tasks on a caller's job: rows or columns of the source's own extent
        name = "boxSum band task";
        qrv_istab4_ImageProcRadiusJob job{d, &src.image, in.ConsumeIntegralInRange<int32_t>(0, 8), 0, 0,
                                          w, h};
        s = pick(in,
                 {qrv_istab4_ImageProc_boxSumWorkerFloatH, qrv_istab4_ImageProc_boxSumWorkerFloatV,
                  qrv_istab4_ImageProc_boxSumWorkerInt32H, qrv_istab4_ImageProc_boxSumWorkerInt32V,
                  qrv_istab4_ImageProc_boxSumWorkerUint16H, qrv_istab4_ImageProc_boxSumWorkerUint16V})(&job);
        break;
      }
      case 46: {
        name = "shrink band task";
        qrv_istab4_ImageProcBandJob job{&ctx, d, &src.image, 0, 0, dw, dh};
        s = pick(
            in,
            {qrv_istab4_ImageProc_shrinkaverageImageUint8, qrv_istab4_ImageProc_shrinkaverageImageUint16,
             qrv_istab4_ImageProc_shrinkaverageImageInt32, qrv_istab4_ImageProc_shrinkaverageImageUV})(&job);
        break;
      }
      case 47: {
        name = "gauss prepare task";
        // The caller's buffer of ten rows of two kernels; the frames of this target are small, but the
        // size queries let the width grow to the largest int, which no buffer of the harness can hold.
        if (w > 65536) {
          s = STATUS_BAD_ARGUMENT;
          break;
        }
        std::vector<int16_t> buffer(static_cast<size_t>(std::max(w, 1)) * 2 * 10);
        int16_t kernel[7] = {0, 1024, 7168, 16384, 7168, 1024, 0};
        qrv_istab4_ImageProcHaloJob job{d, &src.image, buffer.data(), kernel, 0, h};
        s = pick(in, {qrv_istab4_ImageProc_gauss7PrepareUint8, qrv_istab4_ImageProc_gauss7PrepareUint88,
                      qrv_istab4_ImageProc_gauss7PrepareUint16})(&job);
        break;
      }
      case 48: {
        name = "kit sizes";
        const int32_t sw = in.ConsumeBool() ? i1 : w, sh = in.ConsumeBool() ? i2 : h;
        const int32_t fmt = anyFormat(in);
        const int32_t total = qrv_istab4_Image_getSize(sw, sh, fmt, 0);
        if (total > 0 && sw > 0 && sh > 0) {
          const int64_t pixels = int64_t{sw} * sh;
          FUZZ_CHECK(total >= std::min<int64_t>(pixels, INT32_MAX), "Image_getSize(%d, %d, %d) = %d", sw, sh,
                     fmt, total);
        }
        const int32_t rank = qrv_istab4_ImageProc_filterRank_getBufferSize(sw, sh, fmt);
        FUZZ_CHECK(rank >= 0, "filterRank_getBufferSize(%d, %d, %d) = %d", sw, sh, fmt, rank);
        int32_t ow = -7, oh = -7;
        qrv_istab4_ImageProc_getSizeFit(&ow, &oh, sw, sh, i2, i1);
        qrv_istab4_ImageProc_getSizeMax(&ow, &oh, sw, sh, i2, i1);
        qrv_istab4_ImageProc_getSizeArea(&ow, &oh, sw, sh, in.ConsumeIntegral<int32_t>());
        break;
      }
      case 49: {
        name = "spatial kit sizes";
        const int32_t sw = in.ConsumeBool() ? i1 : w, sh = in.ConsumeBool() ? i2 : h;
        const int32_t code = in.ConsumeIntegralInRange<int32_t>(0, 64);
        const char* fname = qrv_nr_Image_getImageFormatStr(code);
        const uint32_t total = qrv_nr_Image_getSize(sw, sh, code, 0);
        const uint32_t named = fname ? qrv_nr_IF_getImageSize(sw, sh, fname) : 0;
        for (const uint32_t t : {total, named})
          if (t != 0 && sw > 0 && sh > 0)
            FUZZ_CHECK(uint64_t{t} >= uint64_t(sw) * uint64_t(sh), "spatial size of %d x %d, format %d: %u",
                       sw, sh, code, t);
        for (int32_t sel = 0; sel < 15; ++sel) qrv_nr_Image_getSize(sw, sh, code, sel);
        break;
      }
      default: {
        name = "Yuv420Planar_toRgb888_withRect";
        // From just before the frame to just past it; the edges' sizes can be any int.
        const auto edge = [&in](int32_t side) {
          return in.ConsumeIntegralInRange<int32_t>(
              -2, static_cast<int32_t>(std::clamp<int64_t>(int64_t{side} + 2, -2, INT32_MAX)));
        };
        qrv_istab4_Rect r{edge(w), edge(h), edge(w), edge(h)};
        s = in.ConsumeBool() ? qrv_istab4_ImageYuv420Planar_toRgb888_withRect(d, &src.image, &r)
                             : qrv_istab4_ImageYuv420Semiplanar_toRgb888_withRect(d, &src.image, &r);
        break;
      }
    }
    FUZZ_CHECK(known(s), "%s gave 0x%08x", name, s);
    FUZZ_CHECK(env.heap.bytesInUse == baseline, "%s (0x%08x) kept %d bytes of the arena", name, s,
               env.heap.bytesInUse - baseline);
    if (s == STATUS_BAD_ARGUMENT || s == STATUS_UNSUPPORTED) {
      const std::vector<uint8_t> after = inPlace ? src.bytes() : dst.bytes();
      FUZZ_CHECK(after == dstBefore,
                 "%s refused (0x%08x) %d x %d format %d into format %d, yet wrote the destination", name, s,
                 w, h, srcFormat, dstFormat);
    }
    const bool sameSize = (dw == w && dh == h) || op == 18 || op == 19;
    if (s == STATUS_OK && keeps == Keeps::Flat && flat && srcFormat == FORMAT_UINT8 &&
        dstFormat == FORMAT_UINT8 && !inPlace && sameSize) {
      // The box means take a gain truncated to fixed point on each of their two passes, of 10 bits or
      // more: up to a window of 1024 a flat level v comes out at v (g w / 1024)^2 at the least,
      // g = floor(1024 / w), less the passes' own truncation. Beyond, a pass of a finer gain may keep
      // as little as half of v, as its rule says, so those windows are not checked.
      int tolerance = 1;
      const int64_t window = 2 * ((int64_t{k} - 1) >> 1) + 1;
      const bool boxMean = op == 9 || op == 10;
      if (boxMean) {
        const double kept = double(1024 / window * window) / 1024.0;
        tolerance = 2 + static_cast<int>(std::ceil(level * (1.0 - kept * kept)));
      }
      // The area shrink scales by a Q30 reciprocal of its window's weight, truncated, as long as that
      // reciprocal is at least 128: a flat level v may come out up to v / 128 lower, plus the rounding.
      if (op == 19) tolerance = 1 + static_cast<int>(std::ceil(level / 128.0));
      int32_t found[3] = {0, 0, 0};
      FUZZ_CHECK((boxMean && window > 1024) || dst.flatAt(level, tolerance, found),
                 "%s of a flat %d x %d picture at %d (sigma %g, window %d) is not flat: %d at (%d, %d)", name,
                 w, h, level, sigma, k, found[2], found[0], found[1]);
    }
  }
  qrv_istab4_destruct_ImageProc(&ctx);
  FUZZ_CHECK(qrv_istab4_destruct_Env(&env) == 0, "the arena leaked or was damaged");
  return 0;
}
