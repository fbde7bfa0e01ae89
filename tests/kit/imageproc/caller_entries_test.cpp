// The row interpolators of the resize and the bands of the 3 x 3 rank filters, called directly: each
// gives what the operation that runs it computes, and writes nothing beyond what it is given.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "proc_fixture.h"
#include "support/seed.h"

namespace praxon {
namespace {

using PaddedImage = test::TestImage;
using test::ProcContext;

constexpr uint8_t kGuard = 0xA5;
constexpr size_t kGuardBytes = 32;

// A block of `bytes` bytes, aligned for any sample, followed by guard bytes.
class GuardedRow {
 public:
  explicit GuardedRow(size_t bytes) : bytes_(bytes), words_((bytes + kGuardBytes) / 8 + 1) {
    std::memset(words_.data(), kGuard, words_.size() * 8);
  }
  void* data() { return words_.data(); }
  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(words_.data()); }
  bool same(const GuardedRow& other) const { return std::memcmp(bytes(), other.bytes(), bytes_) == 0; }
  bool guardIntact() const {
    return std::all_of(bytes() + bytes_, bytes() + bytes_ + kGuardBytes,
                       [](uint8_t b) { return b == kGuard; });
  }

 private:
  size_t bytes_;
  std::vector<uint64_t> words_;
};

// Random samples in the pixel bytes of plane 0; finite values for "FLOAT".
void randomise(qrv_istab4_Image& image, std::mt19937& rng) {
  const test::PlaneExtent pixels = test::pixelExtents(image.format, image.width, image.height)[0];
  test::randomBytes(image, rng(), 0, static_cast<int32_t>(pixels.rowBytes), image.height);
  if (image.format != FORMAT_FLOAT) return;
  std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x)
      reinterpret_cast<float*>(image.planes[0].data + y * image.planes[0].pitch)[x] = value(rng);
}

struct Positions {
  int32_t step, start, nvec;
};
Positions positionsOf(int32_t sw, int32_t dw) {
  const int32_t step = static_cast<int32_t>(int64_t{sw} * 32768 / dw);
  return {step, ((sw - dw) * 32768) / (2 * dw), dw - 262144 / step};
}

// One sample type of the resize: its format, the bytes of one destination column in a row buffer, the
// band task, and its row interpolator called as an outside caller would.
struct ResizeEntry {
  const char* name;
  int32_t format;
  size_t columnBytes;
  KitStatus (*band)(void*);
  KitStatus (*line)(void* out, int32_t n, const qrv_istab4_Image& src, int32_t row, const Positions& p);
};

const ResizeEntry kResizeEntries[] = {
    {"uint8", FORMAT_UINT8, 1, qrv_istab4_ImageProc_resizerImageUint8,
     [](void* out, int32_t n, const qrv_istab4_Image& s, int32_t row, const Positions& p) {
       return qrv_istab4_ImageProc_resizerLineUint8(static_cast<uint8_t*>(out), n, p.nvec, &s, row, p.step,
                                                    p.start);
     }},
    {"uint16", FORMAT_UINT16, 2, qrv_istab4_ImageProc_resizerImageUint16,
     [](void* out, int32_t n, const qrv_istab4_Image& s, int32_t row, const Positions& p) {
       return qrv_istab4_ImageProc_resizerLineUint16(static_cast<uint16_t*>(out), n, p.nvec, &s, row, p.step,
                                                     p.start);
     }},
    {"int32", FORMAT_INT32, 4, qrv_istab4_ImageProc_resizerImageInt32,
     [](void* out, int32_t n, const qrv_istab4_Image& s, int32_t row, const Positions& p) {
       return qrv_istab4_ImageProc_resizerLineInt32(static_cast<int32_t*>(out), n, &s, row, p.step, p.start);
     }},
    {"float", FORMAT_FLOAT, 4, qrv_istab4_ImageProc_resizerImageFloat,
     [](void* out, int32_t n, const qrv_istab4_Image& s, int32_t row, const Positions& p) {
       return qrv_istab4_ImageProc_resizerLineFloat(static_cast<float*>(out), n, &s, row, p.step, p.start);
     }},
    {"pairs", FORMAT_UINT88, 4, qrv_istab4_ImageProc_resizerImageUV,
     [](void* out, int32_t n, const qrv_istab4_Image& s, int32_t row, const Positions& p) {
       const uint8_t* r = s.planes[0].data + row * s.planes[0].pitch;
       return qrv_istab4_ImageProc_resizerLineUV(static_cast<int16_t*>(out), 2 * n,
                                                 r + 2 * std::max(p.start >> 15, 0), r + 2 * (s.width - 1),
                                                 s.width, p.step, p.start);
     }},
};

// A band task given one destination row leaves the interpolations of the two source rows it blended
// in its row buffers; with the source's height kept, row y lies on source row y, and the row below it
// is the next one, or row y again at the bottom. Widths: one and two pixels, enlargements wide enough
// for groups of eight, shrinks, and both sides of the group limit.
TEST(CallerEntries, RowInterpolatorsGiveTheBandTasksRows) {
  const std::pair<int32_t, int32_t> widths[] = {{1, 7}, {2, 5},   {13, 40}, {16, 24},
                                                {9, 8}, {37, 11}, {64, 17}};
  constexpr int32_t kRows = 4;
  std::mt19937 rng(test::testSeed());
  ProcContext pc;
  for (const ResizeEntry& e : kResizeEntries)
    for (const auto& [sw, dw] : widths) {
      SCOPED_TRACE(testing::Message() << e.name << " " << sw << " -> " << dw);
      PaddedImage src(e.format, sw, kRows), dst(e.format, dw, kRows);
      randomise(*src.get(), rng);
      const Positions p = positionsOf(sw, dw);
      const size_t rowBytes = e.columnBytes * static_cast<size_t>(dw);
      for (int32_t y = 0; y < kRows; ++y) {
        GuardedRow a(rowBytes), b(rowBytes), lineA(rowBytes), lineB(rowBytes);
        qrv_istab4_ImageProcResizeJob job{pc.ctx(), dst.get(), src.get(), a.data(), b.data(),
                                          0,        y,         dw,        y + 1};
        ASSERT_EQ(e.band(&job), 0u);
        EXPECT_EQ(e.line(lineA.data(), dw, *src, y, p), 0u);
        EXPECT_EQ(e.line(lineB.data(), dw, *src, std::min(y + 1, kRows - 1), p), 0u);
        EXPECT_TRUE(lineA.same(a)) << "row " << y;
        EXPECT_TRUE(lineB.same(b)) << "row " << y;
        EXPECT_TRUE(lineA.guardIntact() && lineB.guardIntact());
      }
    }
}

TEST(CallerEntries, RowInterpolatorsRefuseWhatTheyCannotRead) {
  PaddedImage bytes(FORMAT_UINT8, 8, 2), words(FORMAT_UINT16, 8, 2), floats(FORMAT_FLOAT, 8, 2);
  uint16_t u16[8];
  int32_t i32[8];
  float f32[8];
  int16_t q5[16];
  const uint8_t* row = bytes.get()->planes[0].data;
  EXPECT_EQ(qrv_istab4_ImageProc_resizerLineUint16(u16, 8, 0, bytes.get(), 0, 32768, 0), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_ImageProc_resizerLineInt32(i32, 8, words.get(), 0, 32768, 0), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_ImageProc_resizerLineFloat(f32, 8, floats.get(), 2, 32768, 0), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_ImageProc_resizerLineFloat(f32, 8, floats.get(), 0, -4096, 0), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_ImageProc_resizerLineUint8(reinterpret_cast<uint8_t*>(u16), 8, 0, bytes.get(), 0,
                                                  -4096, 98304),
            STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_ImageProc_resizerLineUV(q5, 15, row, row + 6, 4, 16384, 0), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_ImageProc_resizerLineUV(q5, 16, row + 6, row, 4, 16384, 0), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_ImageProc_resizerLineUV(q5, 16, row, row + 8, 4, 16384, 0), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_ImageProc_resizerLineUV(q5, 16, row, row + 6, 4, 16384, 0), 0u);
}

// Bands cut as a caller may cut them, an empty one among them, give the operation's result: on the
// source itself, or on a copy of it while the destination is the source (the operation's own way),
// rows at both edges of the image and images one or two samples wide included.
TEST(CallerEntries, RankBandsGiveTheOperationsResult) {
  struct Key {
    int32_t dst, src;
  };
  const Key keys[] = {
      {FORMAT_UINT8, FORMAT_UINT8}, {FORMAT_UINT8, FORMAT_YVU420_SEMIPLANAR}, {FORMAT_FLOAT, FORMAT_FLOAT}};
  using Operation = KitStatus (*)(qrv_istab4_ImageProc*, qrv_istab4_Image*, const qrv_istab4_Image*);
  const std::pair<Operation, KitStatus (*)(void*)> filters[] = {
      {qrv_istab4_ImageProc_filterRankMax3x3, qrv_istab4_ImageProc_filterRankMax3x3Worker},
      {qrv_istab4_ImageProc_filterRankMin3x3, qrv_istab4_ImageProc_filterRankMin3x3Worker}};
  const std::pair<int32_t, int32_t> sizes[] = {{1, 1}, {2, 5}, {17, 9}};
  std::mt19937 rng(test::testSeed());
  ProcContext pc;
  for (const Key& k : keys)
    for (const auto& [operation, worker] : filters)
      for (const auto& [w, h] : sizes)
        for (bool inPlace : {false, true}) {
          SCOPED_TRACE(testing::Message() << k.dst << " from " << k.src << ", " << w << " x " << h
                                          << (inPlace ? ", over a copy" : ""));
          PaddedImage src(k.src, w, h), expected(k.dst, w, h), out(k.dst, w, h), copy(k.dst, w, h);
          randomise(*src.get(), rng);
          ASSERT_EQ(operation(pc.ctx(), expected.get(), src.get()), 0u);
          const size_t sample = k.dst == FORMAT_FLOAT ? 4 : 1;
          for (int32_t y = 0; y < h; ++y)
            std::memcpy(copy.get()->planes[0].data + y * copy.get()->planes[0].pitch,
                        src.get()->planes[0].data + y * src.get()->planes[0].pitch, sample * w);
          // In place only where the key lets the source be the destination.
          const bool overSource = inPlace && k.dst == k.src;
          qrv_istab4_Image* target = overSource ? src.get() : out.get();
          const int32_t cut = h / 2;
          for (const auto& [y0, y1] :
               {std::pair{0, cut - 1}, std::pair{cut, cut - 1}, std::pair{cut, h - 1}}) {
            GuardedRow ring(3 * (static_cast<size_t>(w) + 2) * sample);
            qrv_istab4_ImageProcRankJob job{0,
                                            src.get(),
                                            target,
                                            0,
                                            y0,
                                            w - 1,
                                            y1,
                                            0,
                                            y0,
                                            w - 1,
                                            y1,
                                            ring.data(),
                                            inPlace ? copy.get() : nullptr};
            EXPECT_EQ(worker(&job), 0u);
            EXPECT_TRUE(ring.guardIntact());
          }
          EXPECT_TRUE(test::samePixels(overSource ? *src : *out, *expected));
          EXPECT_TRUE(src.guardsIntact() && out.guardsIntact());
        }
}

TEST(CallerEntries, RankBandsRefuseOtherKeysAndWidths) {
  PaddedImage bytes(FORMAT_UINT8, 6, 4), floats(FORMAT_FLOAT, 6, 4);
  float ring[3 * 8];
  auto job = [&](qrv_istab4_Image* dst, const qrv_istab4_Image* src, int32_t x1, void* r) {
    return qrv_istab4_ImageProcRankJob{0, src, dst, 0, 0, x1, 3, 0, 0, x1, 3, r, nullptr};
  };
  auto fine = job(bytes.get(), bytes.get(), 5, ring);
  EXPECT_EQ(qrv_istab4_ImageProc_filterRankMax3x3Worker(&fine), 0u);
  for (auto bad : {job(floats.get(), bytes.get(), 5, ring), job(bytes.get(), bytes.get(), 3, ring),
                   job(bytes.get(), bytes.get(), 5, nullptr)}) {
    EXPECT_EQ(qrv_istab4_ImageProc_filterRankMax3x3Worker(&bad), STATUS_BAD_ARGUMENT);
    EXPECT_EQ(qrv_istab4_ImageProc_filterRankMin3x3Worker(&bad), STATUS_BAD_ARGUMENT);
  }
}

}  // namespace
}  // namespace praxon
