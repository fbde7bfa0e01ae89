// What the element check asks of a plane: numbers on their own alignment, byte groups (a pixel of three
// bytes, an interleaved pair) anywhere, and nothing of an image without pixels.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <vector>

#include "kit/image/repack.h"
#include "kit/image/rgb_to_yuv.h"
#include "kit/image/yuv_to_rgb.h"
#include "proc_fixture.h"

namespace praxon {
namespace {

using test::ProcContext;

// An external image whose planes start `offset` bytes into a buffer of their own and whose rows are
// `pad` bytes longer than their pixels, filled with a pattern of `seed` (guards of 0xE7 after).
class PlacedImage {
 public:
  PlacedImage(int32_t format, int32_t width, int32_t height, int32_t offset, int32_t pad, uint32_t seed)
      : format_(format), width_(width), height_(height) {
    const auto extents = test::pixelExtents(format, width, height);
    qrv_istab4_PlaneSlot slots[6] = {};
    const size_t n = extents.size();
    for (size_t k = 0; k < n; ++k) {
      const int64_t pitch = extents[k].rowBytes + pad;
      buffers_[k].assign(static_cast<size_t>(pitch * extents[k].rows + offset + 16), 0xE7);
      uint8_t* p = buffers_[k].data() + offset;
      slots[k].address = p;
      slots[n + k].pitch = static_cast<int32_t>(pitch);
      std::mt19937 rng(seed + static_cast<uint32_t>(k));
      for (int64_t r = 0; r < extents[k].rows; ++r)
        for (int64_t c = 0; c < extents[k].rowBytes; ++c) p[r * pitch + c] = static_cast<uint8_t>(rng());
    }
    qrv_istab4_construct_Image(&image_, nullptr);
    EXPECT_EQ(qrv_istab4_Image_initWithPitch(&image_, width, height, slots, format), 0u);
  }
  ~PlacedImage() { qrv_istab4_Image_init(&image_, 0, 0, nullptr, FORMAT_NONE); }
  qrv_istab4_Image* get() { return &image_; }
  // The pixels of every plane, row after row, without padding.
  std::vector<uint8_t> pixelBytes() const {
    std::vector<uint8_t> all;
    const auto extents = test::pixelExtents(format_, width_, height_);
    for (size_t k = 0; k < extents.size(); ++k)
      for (int64_t r = 0; r < extents[k].rows; ++r) {
        const uint8_t* row = image_.planes[k].data + r * image_.planes[k].pitch;
        all.insert(all.end(), row, row + extents[k].rowBytes);
      }
    return all;
  }
  std::vector<uint8_t> everything() const {
    std::vector<uint8_t> all;
    for (const auto& b : buffers_) all.insert(all.end(), b.begin(), b.end());
    return all;
  }

 private:
  int32_t format_, width_, height_;
  std::vector<uint8_t> buffers_[3];
  qrv_istab4_Image image_{};
};

using Operation = std::function<KitStatus(qrv_istab4_ImageProc*, qrv_istab4_Image*, qrv_istab4_Image*)>;

KitStatus bandTask(KitStatus (*task)(void*), qrv_istab4_ImageProc* c, qrv_istab4_Image* d,
                   qrv_istab4_Image* s) {
  qrv_istab4_ImageProcBandJob job{c, d, s, 0, 0, d->width, d->height};
  return task(&job);
}

// Operations on byte groups, each run on planes at odd addresses with odd pitches and on aligned ones:
// both succeed with the same pixels.
TEST(ElementAlignment, ByteGroupsAreReadAtAnyAddress) {
  const struct {
    const char* name;
    int32_t dstFormat, srcFormat, width, height;
    Operation run;
  } cases[] = {
      {"grey to RGB888 task", FORMAT_RGB888, FORMAT_UINT8, 5, 3,
       [](auto* c, auto* d, auto* s) {
         return bandTask(qrv_istab4_ImageProc_cvtWorkerUint8ToRgb888, c, d, s);
       }},
      {"pair copy task", FORMAT_UINT88, FORMAT_UINT88, 7, 4,
       [](auto* c, auto* d, auto* s) { return bandTask(qrv_istab4_ImageProc_cvtWorkerUvCopy, c, d, s); }},
      {"7 x 7 pairs", FORMAT_UINT88, FORMAT_UINT88, 9, 8,
       [](auto* c, auto* d, auto* s) {
         return qrv_istab4_ImageProc_filterGaussianBlur7x7_uint88(c, d, s, 1.2);
       }},
      {"blur of a frame, sigma 1", FORMAT_YVU420_SEMIPLANAR, FORMAT_YVU420_SEMIPLANAR, 16, 16,
       [](auto* c, auto* d, auto* s) { return qrv_istab4_ImageProc_gaussBlur2(c, d, s, 1.0); }},
      {"blur of a frame, sigma 3", FORMAT_YVU420_SEMIPLANAR, FORMAT_YVU420_SEMIPLANAR, 16, 16,
       [](auto* c, auto* d, auto* s) { return qrv_istab4_ImageProc_gaussBlur2(c, d, s, 3.0); }},
      {"copy of a frame", FORMAT_YUV420_SEMIPLANAR, FORMAT_YUV420_SEMIPLANAR, 7, 5,
       [](auto* c, auto* d, auto* s) { return qrv_istab4_ImageProc_cvt(c, d, s); }},
      {"resize of pairs", FORMAT_UINT88, FORMAT_UINT88, 6, 5,
       [](auto* c, auto* d, auto* s) { return qrv_istab4_ImageProc_resizerImageUVWrapper(c, d, s); }},
      {"box mean of RGB888", FORMAT_RGB888, FORMAT_RGB888, 5, 4,
       [](auto* c, auto* d, auto* s) { return qrv_istab4_ImageProc_boxBlur2(c, d, s, 3); }},
  };
  for (const auto& c : cases) {
    ProcContext pc(2, 16);
    const int32_t baseline = pc.bytesInUse();
    PlacedImage alignedSrc(c.srcFormat, c.width, c.height, 0, 0, 5),
        alignedDst(c.dstFormat, c.width, c.height, 0, 0, 9);
    PlacedImage oddSrc(c.srcFormat, c.width, c.height, 3, 1, 5),
        oddDst(c.dstFormat, c.width, c.height, 1, 3, 9);
    ASSERT_EQ(c.run(pc.ctx(), alignedDst.get(), alignedSrc.get()), 0u) << c.name;
    ASSERT_EQ(c.run(pc.ctx(), oddDst.get(), oddSrc.get()), 0u) << c.name;
    EXPECT_EQ(oddDst.pixelBytes(), alignedDst.pixelBytes()) << c.name;
    EXPECT_EQ(pc.bytesInUse(), baseline) << c.name;
  }
  // The grey pixels themselves: each byte three times.
  ProcContext pc;
  PlacedImage grey(FORMAT_UINT8, 5, 2, 1, 0, 3), rgb(FORMAT_RGB888, 5, 2, 1, 0, 4);
  ASSERT_EQ(bandTask(qrv_istab4_ImageProc_cvtWorkerUint8ToRgb888, pc.ctx(), rgb.get(), grey.get()), 0u);
  const auto g = grey.pixelBytes(), out = rgb.pixelBytes();
  for (size_t i = 0; i < g.size(); ++i)
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 3 * i, out.begin() + 3 * i + 3),
              std::vector<uint8_t>(3, g[i]));
}

// Numbers at an odd address or with an odd pitch are refused before anything is written; the same
// descriptors without pixels are never read and pass.
TEST(ElementAlignment, NumbersNeedTheirOwnAlignment) {
  const struct {
    const char* name;
    int32_t format;
    Operation run;
  } cases[] = {
      {"7 x 7 UINT16", FORMAT_UINT16,
       [](auto* c, auto* d, auto* s) {
         return qrv_istab4_ImageProc_filterGaussianBlur7x7_uint16(c, d, s, 1.0);
       }},
      {"INT32 row sums", FORMAT_INT32,
       [](auto*, auto* d, auto* s) {
         qrv_istab4_ImageProcRadiusJob job{d, s, 1, 0, 0, s->width, s->height};
         return qrv_istab4_ImageProc_boxSumWorkerInt32H(&job);
       }},
      {"FLOAT column sums", FORMAT_FLOAT,
       [](auto*, auto* d, auto* s) {
         qrv_istab4_ImageProcRadiusJob job{d, s, 1, 0, 0, s->width, s->height};
         return qrv_istab4_ImageProc_boxSumWorkerFloatV(&job);
       }},
      {"UINT16 resize task", FORMAT_UINT16,
       [](auto* c, auto* d, auto* s) {
         std::vector<uint16_t> a(64), b(64);
         qrv_istab4_ImageProcResizeJob job{c, d, s, a.data(), b.data(), 0, 0, d->width, d->height};
         return qrv_istab4_ImageProc_resizerImageUint16(&job);
       }},
      {"INT32 fill task", FORMAT_INT32,
       [](auto*, auto* d, auto*) {
         qrv_istab4_ImageProcFillValueJob job{nullptr, d, 77, 0, 0, d->width, d->height};
         return qrv_istab4_ImageProc_clearYWorkerInt32(&job);
       }},
  };
  for (const auto& c : cases) {
    ProcContext pc;
    for (const auto& [offset, pad] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{2, 2}}) {
      if (c.format != FORMAT_UINT16 && offset == 2) continue;  // 2-byte steps keep 16-bit elements aligned
      PlacedImage src(c.format, 5, 4, offset, pad, 1), dst(c.format, 5, 4, offset, pad, 2);
      const auto before = dst.everything();
      const KitStatus s = c.run(pc.ctx(), dst.get(), src.get());
      if (c.format == FORMAT_UINT16 && offset == 2 && pad == 2) {
        EXPECT_EQ(s, 0u) << c.name;
      } else {
        EXPECT_EQ(s, STATUS_BAD_ARGUMENT) << c.name << " offset " << offset << " pad " << pad;
        EXPECT_EQ(dst.everything(), before) << c.name;
      }
    }
    // Without pixels the answer is that of the same extents on aligned planes.
    for (const auto& [w, h] : {std::pair{0, 3}, std::pair{4, 0}}) {
      PlacedImage src(c.format, w, h, 1, 1, 1), dst(c.format, w, h, 1, 1, 2);
      PlacedImage alignedSrc(c.format, w, h, 0, 0, 1), alignedDst(c.format, w, h, 0, 0, 2);
      const KitStatus aligned = c.run(pc.ctx(), alignedDst.get(), alignedSrc.get());
      EXPECT_NE(aligned, STATUS_BAD_ARGUMENT) << c.name << " " << w << " x " << h;
      EXPECT_EQ(c.run(pc.ctx(), dst.get(), src.get()), aligned) << c.name << " " << w << " x " << h;
    }
    EXPECT_EQ(pc.bytesInUse(), 0) << c.name;
  }
}

// Interleaved chroma pairs are read and written only in semiplanar layouts: a planar 4:2:0 frame's
// chroma rows hold half as many bytes, and its V plane is elsewhere. Each such case is refused with
// nothing written.
TEST(ElementAlignment, ChromaPairsOnlyInSemiplanarFrames) {
  ProcContext pc;
  const struct {
    const char* name;
    int32_t dstFormat, srcFormat;
    Operation run;
  } cases[] = {
      {"RGB to a planar frame", FORMAT_YUV420_PLANAR, FORMAT_RGB888,
       [](auto*, auto* d, auto* s) {
         qrv_istab4_ImageProcRowPairJob job{d, s, 0, d->height};
         return qrv_istab4_ImageProc_cvtImageRgb888WorkerYuv420(&job);
       }},
      {"a planar frame to RGB", FORMAT_RGB888, FORMAT_YUV420_PLANAR,
       [](auto* c, auto* d, auto* s) { return qrv_istab4_ImageProc_cvtImageYuv420(c, d, s); }},
      {"blend into a planar frame", FORMAT_YUV420_PLANAR, FORMAT_YUV420_SEMIPLANAR,
       [](auto* c, auto* d, auto* s) {
         PlacedImage weight(FORMAT_UINT8, s->width, s->height, 0, 0, 3);
         qrv_istab4_BlendJob job{c, d, s, s, weight.get(), 0, 0, d->width, d->height};
         return qrv_istab4_ImageProc_blendWorkerYuv420(&job);
       }},
      {"colour difference of planar frames", FORMAT_UINT8, FORMAT_YUV420_PLANAR,
       [](auto* c, auto* d, auto* s) {
         qrv_istab4_ImageProcColourJob job{c, 0, d->height, d, s, s};
         return qrv_istab4_ImageProc_abssubWorkerYuv420(&job);
       }},
      {"RGB from two-byte pixels", FORMAT_YUV420_SEMIPLANAR, FORMAT_YUV422_YUYV,
       [](auto* c, auto* d, auto* s) { return qrv_istab4_ImageProc_cvtImageRgb888(c, d, s); }},
  };
  for (const auto& c : cases) {
    PlacedImage src(c.srcFormat, 6, 5, 0, 0, 1), dst(c.dstFormat, 6, 5, 0, 0, 2);
    const auto before = dst.everything();
    EXPECT_EQ(c.run(pc.ctx(), dst.get(), src.get()), STATUS_BAD_ARGUMENT) << c.name;
    EXPECT_EQ(dst.everything(), before) << c.name;
  }
}

// The area shrink reads any four-byte pixels as 32-bit numbers: on their alignment only.
TEST(ElementAlignment, FourBytePixelsShrunkAsNumbers) {
  ProcContext pc;
  for (const int32_t offset : {0, 1, 2}) {
    PlacedImage src(FORMAT_RGBA8888, 6, 4, offset, 0, 1), dst(FORMAT_RGBA8888, 3, 2, 0, 0, 2);
    const auto before = dst.everything();
    const KitStatus s = qrv_istab4_ImageProc_shrinkaverageImageInt32Wrapper(pc.ctx(), dst.get(), src.get());
    EXPECT_EQ(s, offset == 0 ? STATUS_OK : STATUS_BAD_ARGUMENT) << offset;
    if (offset != 0) {
      EXPECT_EQ(dst.everything(), before) << offset;
    }
  }
}

// A descriptor of extents near INT32_MAX over a one-byte plane: nothing of it may be read or written.
qrv_istab4_Image emptyFrame(int32_t format, int32_t width, int32_t height, uint8_t* byte) {
  qrv_istab4_Image image;
  qrv_istab4_construct_Image(&image, nullptr);
  image.width = width;
  image.height = height;
  image.format = format;
  image.external = 1;
  for (auto& p : image.planes) p = {byte, 1};
  return image;
}

// Frames without pixels whose other extent is the largest int, or one below: every operation returns at
// once (a row loop stepping two from INT32_MAX - 1 would wrap and never end).
TEST(ElementAlignment, FramesWithoutPixelsOfTheLargestExtents) {
  ProcContext pc(2, 16);
  const int32_t baseline = pc.bytesInUse();
  uint8_t byte = 0x5A;
  for (const int32_t big : {INT32_MAX, INT32_MAX - 1}) {
    for (const auto& [w, h] : {std::pair{0, big}, std::pair{big, 0}}) {
      auto yuv = emptyFrame(FORMAT_YUV420_SEMIPLANAR, w, h, &byte);
      auto yvu = emptyFrame(FORMAT_YVU420_SEMIPLANAR, w, h, &byte);
      auto rgb = emptyFrame(FORMAT_RGB888, w, h, &byte);
      auto luma = emptyFrame(FORMAT_UINT8, w, h, &byte);
      auto pairs88 = emptyFrame(FORMAT_UINT88, w, h, &byte);
      auto* c = pc.ctx();
      EXPECT_EQ(qrv_istab4_ImageProc_cvtImageYuv420(c, &rgb, &yuv), 0u) << w << " x " << h;
      EXPECT_EQ(qrv_istab4_ImageProc_cvtImageYvu420(c, &rgb, &yvu), 0u) << w << " x " << h;
      EXPECT_EQ(qrv_istab4_ImageProc_cvtImageRgb888(c, &yuv, &rgb), 0u) << w << " x " << h;
      EXPECT_EQ(qrv_istab4_ImageProc_abssub(c, &luma, &yuv, &yuv), 0u) << w << " x " << h;
      EXPECT_EQ(qrv_istab4_ImageProc_split2rgb888(c, &luma, &luma, &luma, &yuv), 0u) << w << " x " << h;
      EXPECT_EQ(qrv_istab4_ImageProc_clear(c, &yuv, 0, 128, 128), 0u) << w << " x " << h;
      EXPECT_EQ(qrv_istab4_ImageProc_clear(c, &yvu, 7, 9, 11), 0u) << w << " x " << h;
      qrv_istab4_ImageProcRowPairJob pairs{&rgb, &yuv, 0, big};
      EXPECT_EQ(qrv_istab4_ImageProc_cvtImageYuv420WorkerRgb888(&pairs), 0u);
      qrv_istab4_ImageProcRowPairJob back{&yuv, &rgb, 0, big};
      EXPECT_EQ(qrv_istab4_ImageProc_cvtImageRgb888WorkerYuv420(&back), 0u);
      qrv_istab4_ImageProcColourJob colour{c, 0, big, &luma, &yuv, &yuv};
      EXPECT_EQ(qrv_istab4_ImageProc_abssubWorkerYuv420(&colour), 0u);
      qrv_istab4_ImageProcFillJob uv{c, &pairs88, 0, 0, big, big};
      EXPECT_EQ(qrv_istab4_ImageProc_clearWorkerUvGray(&uv), 0u);
      // A caller's pass over rows without elements, and a caller's blend band.
      auto transposed = emptyFrame(FORMAT_UINT16, h, w, &byte);
      qrv_istab4_ImageProcWindowJob window{c, &transposed, &luma, 3, 0, 0, w, big};
      EXPECT_EQ(qrv_istab4_ImageProc_boxBlur2WorkerUint8T(&window), 0u);
      qrv_istab4_BlendJob blend{c, &yuv, &yuv, &yuv, &luma, 0, 0, w, big};
      EXPECT_EQ(qrv_istab4_ImageProc_blendWorkerYuv420(&blend), 0u);
      // The image layer's conversions beneath.
      auto yuyv = emptyFrame(FORMAT_YUV422_YUYV, w, h, &byte);
      auto yuv422 = emptyFrame(FORMAT_YUV422_SEMIPLANAR, w, h, &byte);
      EXPECT_EQ(qrv_istab4_ImageYuv422Interleaved_toRgb888(&rgb, &yuyv), 0u) << w << " x " << h;
      EXPECT_EQ(qrv_istab4_ImageRgb888_toYuv422Semiplanar(&yuv422, &rgb), 0u) << w << " x " << h;
    }
  }
  EXPECT_EQ(byte, 0x5A);
  EXPECT_EQ(pc.bytesInUse(), baseline);
}

}  // namespace
}  // namespace praxon
