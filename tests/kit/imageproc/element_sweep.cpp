// Not a test: every image operation and band task of the kit, the conversions, copies and fills of
// the image layer beneath and the tracker's image entries, over every pair of formats from a list,
// widths 1 to 9, planes at even and odd addresses with even and odd pitches. One line a case:
//   name|dst-format|src-format|width|offset|pad|status|inside|hash
// `inside` is 1 when every byte around the pixels of every image (before a plane, after its rows'
// pixels, after its last row) still holds its guard, and the case run again over other guard bytes
// gives the same pixels (so that nothing outside was read either, as far as it shows); `hash` covers
// every byte of every buffer of the first run. compare-sweeps compares the lines of two builds.

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "digest/digest.h"
#include "kit/image/bayer_rgb.h"
#include "kit/image/channel_map.h"
#include "kit/image/fill.h"
#include "kit/image/image.h"
#include "kit/image/image_test_util.h"
#include "kit/image/repack.h"
#include "kit/image/rgb_to_yuv.h"
#include "kit/image/shrink_to_luma.h"
#include "kit/image/yuv_to_rgb.h"
#include "kit/imageproc/image_proc.h"
#include "kit/motion/kinetra.h"
#include "kit/motion/kinetra_util.h"
#include "kit/motion/luma_prep.h"
#include "kit/runtime/env.h"

namespace {
using namespace praxon;

// Both values are read when a Picture is constructed, so they must be set before the images of a
// pass are built. They are variables because the second pass runs over different guards. The step
// changes as well as the base: with a fixed step the difference between two images' guards would
// be the same in both passes, and an operation that subtracts two sources could read outside them
// unnoticed.
uint8_t kGuard = 0xE7, kGuardStep = 1;
// Guard bytes before and after each plane. An access further out than this leaves the buffer and
// is not seen by the guard check. The front is a multiple of 16, so it keeps the buffer's own
// alignment and only the offset shifts the plane.
constexpr int32_t kFront = 32, kBack = 32;

// An external image over buffers of its own, one a plane, each starting `offset` bytes past a 16-byte
// boundary, its rows `pad` bytes longer than their pixels.
struct Picture {
  // Owns the planes' memory; the image descriptor only points into it. The four vectors run in
  // step, with one entry a plane in each.
  std::vector<std::unique_ptr<uint8_t[]>> buffers;
  std::vector<size_t> sizes;
  std::vector<praxon::test::PlaneExtent> extents;
  // Bytes from one row to the next, padding included: a UINT8 row of five pixels with a pad of 1
  // has a pitch of 6.
  std::vector<int64_t> pitches;
  int32_t offset = 0;
  // For seeds 12 and 13 the guards are 0xF3 and 0xF4 in the first pass, a difference of 1, and
  // 0x90 and 0x97 in the second, a difference of 7.
  uint8_t guard = 0;  // differs from image to image, so that a difference of two reads it too
  qrv_istab4_Image image{};

  // Builds the buffers plane by plane: guards everywhere first, then random bytes over the pixels
  // alone. The pixels depend only on the format, the size and the seed, not on the guards or the
  // placement of the rows, which is what lets two passes over different guards be compared.
  Picture(int32_t format, int32_t w, int32_t h, int32_t off, int32_t pad, uint32_t seed)
      : offset(off), guard(static_cast<uint8_t>(kGuard + seed * kGuardStep)) {
    extents = praxon::test::pixelExtents(format, w, h);
    // The first n slots carry the plane addresses and the next n the pitches, so three planes need
    // all six. For a two-plane format the addresses are in slots 0 and 1 and the pitches in 2 and
    // 3.
    qrv_istab4_PlaneSlot slots[6] = {};
    const size_t n = extents.size();
    // One generator runs on through all the planes, so two planes of an image get different bytes.
    // The standard fixes the output of mt19937 for a given seed, so two builds of the sweep start
    // from the same pixels.
    std::mt19937 rng(seed);
    for (size_t k = 0; k < n; ++k) {
      const int64_t pitch = extents[k].rowBytes + pad;
      // The pitch is counted for every row, so the last row has its padding too and the back guard
      // begins after it.
      const size_t size = static_cast<size_t>(kFront + off + pitch * extents[k].rows + kBack);
      buffers.emplace_back(new uint8_t[size]);
      sizes.push_back(size);
      pitches.push_back(pitch);
      uint8_t* b = buffers.back().get();
      // The whole buffer gets the guard before the pixels are written; filling in the other order
      // would wipe them out.
      std::memset(b, guard, size);
      // The offset is added after the front guard. With an offset of 3 the plane starts 35 bytes
      // into its buffer, and those 35 bytes all hold guards.
      uint8_t* p = b + kFront + off;
      for (int64_t r = 0; r < extents[k].rows; ++r)
        for (int64_t c = 0; c < extents[k].rowBytes; ++c) p[r * pitch + c] = static_cast<uint8_t>(rng());
      slots[k].address = p;
      slots[n + k].pitch = static_cast<int32_t>(pitch);
    }
    // A format for which no extents are listed has no buffer, and its first slot gets this static
    // address instead of null. The bytes here are outside the guard check and both hashes.
    static uint8_t none[16];
    if (n == 0) slots[0].address = none;
    qrv_istab4_construct_Image(&image, nullptr);
    qrv_istab4_Image_initWithPitch(&image, w, h, slots, format);
  }
  // The destructor's body runs before the members are destroyed, so the descriptor is reset to an
  // empty image while the buffers it points to still exist.
  ~Picture() { qrv_istab4_Image_init(&image, 0, 0, nullptr, FORMAT_NONE); }

  // Looks through three zones of each plane: the bytes before the first row, the padding after
  // each row's pixels, and everything after the last row. It stops at the first byte that has
  // changed. A stray write of exactly the guard's value cannot be seen here, but the second pass,
  // with another guard, shows it.
  bool inside() const {
    for (size_t k = 0; k < buffers.size(); ++k) {
      const uint8_t* b = buffers[k].get();
      const int64_t start = kFront + offset, pitch = pitches[k];
      for (int64_t i = 0; i < start; ++i)
        if (b[i] != guard) return false;
      // With a pad of 0 the pitch equals the row's bytes and the inner loop has nothing to check:
      // a write past the end of a row then lands in the next row's pixels, where the hash shows
      // it.
      for (int64_t r = 0; r < extents[k].rows; ++r)
        for (int64_t c = extents[k].rowBytes; c < pitch; ++c)
          if (b[start + r * pitch + c] != guard) return false;
      // Starts where a further row would begin, so the padding of the last row belongs to the loop
      // above and no byte is left out between the two.
      for (size_t i = static_cast<size_t>(start + pitch * extents[k].rows); i < sizes[k]; ++i)
        if (b[i] != guard) return false;
    }
    return true;
  }
  // Continues from the value in h, so calling it for several images in turn gives one hash that
  // depends on their order. Guards and padding are included, which ties the result to the guard
  // bytes in use.
  void hash(uint64_t& h) const {
    for (size_t k = 0; k < buffers.size(); ++k) h = digest::fnv(buffers[k].get(), sizes[k], h);
  }
  // Covers the pixels alone, row by row, so the result does not change with the guards or the
  // padding. That makes it the one to compare between the two passes.
  void hashPixels(uint64_t& h) const {
    for (size_t k = 0; k < buffers.size(); ++k)
      for (int64_t r = 0; r < extents[k].rows; ++r)
        h = digest::fnv(buffers[k].get() + kFront + offset + r * pitches[k],
                        static_cast<size_t>(extents[k].rowBytes), h);
  }
};

// How the destination's size follows the source's w x h.
enum class Size { Same, Half, Larger, Transposed };

// Everything an entry may need for one case, whether it uses it or not. The pointers are borrowed
// from the caller and are valid only during the run. w and h are the source's size; an entry whose
// destination differs in size reads that from dst itself. src2 has the source's format, p1 and p2
// have the destination's, and weight is UINT8.
struct Images {
  qrv_istab4_ImageProc* ctx;
  qrv_istab4_Image *dst, *src, *src2, *weight, *p1, *p2;
  int32_t w, h;
};
using Run = std::function<praxon::KitStatus(Images&)>;

// The name is the first field of each printed line and the key by which a case is recognised, so
// renaming an entry makes its lines look new to a comparison. It has to outlive the list, which
// holds for the string literals used here.
struct Entry {
  const char* name;
  Size size;
  Run run;
};

// What an entry returns besides its status and images, mixed into its case's hash when not 0.
uint64_t gReturned = 0;

// Work memory that the caller's tasks take: large enough for any band of these small images.
alignas(16) int16_t gBufferA[1 << 16];
// A second buffer, for the jobs that take two work areas at once and must not have them overlap.
alignas(16) int16_t gBufferB[1 << 16];
// The taps are symmetric and sum to 32768: twice 1024 + 4096 + 7168 is 24576, plus 8192 in the
// middle.
alignas(16) int16_t gTaps7[7] = {1024, 4096, 7168, 8192, 7168, 4096, 1024};
// These sum to 32768 as well, in 32-bit elements.
alignas(16) int32_t gTaps3[3] = {8192, 16384, 8192};
// The same shape in floating point, with a sum of 1.
alignas(16) float gTapsF[3] = {0.25f, 0.5f, 0.25f};

// Zeroes all 128 KiB before each use. Without this, a task that reads a part of the buffer nobody
// has filled would see what an earlier case left there, and its line would depend on the order of
// the entries and on the range chosen on the command line.
void* clearedA() {
  std::memset(gBufferA, 0, sizeof gBufferA);
  return gBufferA;
}
// As for the first buffer; the void pointer lets each job cast it to the element type it wants.
void* clearedB() {
  std::memset(gBufferB, 0, sizeof gBufferB);
  return gBufferB;
}

using Task = praxon::KitStatus (*)(void*);

// The conversions, copies and fills of the image layer beneath, over the same cases.
void imageEntries(std::vector<Entry>& e) {
  // These calls take no context and return their status directly. Each is run over every pair of
  // formats, so most of its cases are pairs that its name does not mention; how it answers those
  // is part of the record.
  e.push_back({"ImageUint8_toUint16", Size::Same,
               [](Images& i) { return qrv_istab4_ImageUint8_toUint16(i.dst, i.src); }});
  e.push_back({"ImageUint16_toUint8", Size::Same,
               [](Images& i) { return qrv_istab4_ImageUint16_toUint8(i.dst, i.src); }});
  e.push_back({"ImageRgb888_toRgb161616", Size::Same,
               [](Images& i) { return qrv_istab4_ImageRgb888_toRgb161616(i.dst, i.src); }});
  e.push_back({"ImageRgb565_toRgb888", Size::Same,
               [](Images& i) { return qrv_istab4_ImageRgb565_toRgb888(i.dst, i.src); }});
  e.push_back({"ImageRgb565_toUint8888", Size::Same,
               [](Images& i) { return qrv_istab4_ImageRgb565_toUint8888(i.dst, i.src); }});
  e.push_back({"ImageRgb888_toRgb565", Size::Same,
               [](Images& i) { return qrv_istab4_ImageRgb888_toRgb565(i.dst, i.src); }});
  e.push_back({"ImageRgb888_toUint8888", Size::Same,
               [](Images& i) { return qrv_istab4_ImageRgb888_toUint8888(i.dst, i.src); }});
  e.push_back({"ImageUint8888_toRgb888", Size::Same,
               [](Images& i) { return qrv_istab4_ImageUint8888_toRgb888(i.dst, i.src); }});
  e.push_back({"ImageUint8888_toRgb565", Size::Same,
               [](Images& i) { return qrv_istab4_ImageUint8888_toRgb565(i.dst, i.src); }});
  e.push_back({"Image_copy", Size::Same, [](Images& i) { return qrv_istab4_Image_copy(i.dst, i.src); }});
  e.push_back({"ImageBayer16_toRgb888", Size::Same,
               [](Images& i) { return qrv_istab4_ImageBayer16_toRgb888(i.dst, i.src); }});
  e.push_back({"ImageBayer8_toRgb888", Size::Same,
               [](Images& i) { return qrv_istab4_ImageBayer8_toRgb888(i.dst, i.src); }});
  e.push_back({"ImageRgb888_toBayer8", Size::Same,
               [](Images& i) { return qrv_istab4_ImageRgb888_toBayer8(i.dst, i.src); }});
  e.push_back({"ImageRgb888_toBayer16", Size::Same,
               [](Images& i) { return qrv_istab4_ImageRgb888_toBayer16(i.dst, i.src); }});
  e.push_back({"Image_conv_Rgb888ToBayer16", Size::Same,
               [](Images& i) { return qrv_istab4_Image_conv_Rgb888ToBayer16(i.dst, i.src); }});
  e.push_back({"ImageYuv444Interleaved_toBayer8", Size::Same,
               [](Images& i) { return qrv_istab4_ImageYuv444Interleaved_toBayer8(i.dst, i.src); }});
  e.push_back({"ImageYuv420Planar_toRgb888", Size::Same,
               [](Images& i) { return qrv_istab4_ImageYuv420Planar_toRgb888(i.dst, i.src); }});
  e.push_back({"ImageYuv420Semiplanar_toRgb888", Size::Same,
               [](Images& i) { return qrv_istab4_ImageYuv420Semiplanar_toRgb888(i.dst, i.src); }});
  e.push_back({"ImageYuv420Planar_toUint8888", Size::Same,
               [](Images& i) { return qrv_istab4_ImageYuv420Planar_toUint8888(i.dst, i.src); }});
  e.push_back({"ImageYuv420Semiplanar_toUint8888", Size::Same,
               [](Images& i) { return qrv_istab4_ImageYuv420Semiplanar_toUint8888(i.dst, i.src); }});
  e.push_back({"ImageYuv422Interleaved_toRgb888", Size::Same,
               [](Images& i) { return qrv_istab4_ImageYuv422Interleaved_toRgb888(i.dst, i.src); }});
  e.push_back({"ImageYuv422Interleaved_toUint8888", Size::Same,
               [](Images& i) { return qrv_istab4_ImageYuv422Interleaved_toUint8888(i.dst, i.src); }});
  e.push_back({"ImageYuv444Interleaved_toRgb888", Size::Same,
               [](Images& i) { return qrv_istab4_ImageYuv444Interleaved_toRgb888(i.dst, i.src); }});
  e.push_back({"ImageRgb888_toYuv422Planar", Size::Same,
               [](Images& i) { return qrv_istab4_ImageRgb888_toYuv422Planar(i.dst, i.src); }});
  e.push_back({"ImageRgb888_toYuv422Semiplanar", Size::Same,
               [](Images& i) { return qrv_istab4_ImageRgb888_toYuv422Semiplanar(i.dst, i.src); }});
  e.push_back({"ImageRgb888_toYvu422Semiplanar", Size::Same,
               [](Images& i) { return qrv_istab4_ImageRgb888_toYvu422Semiplanar(i.dst, i.src); }});
  e.push_back({"ImageRgb888_toYuv420Planar", Size::Same,
               [](Images& i) { return qrv_istab4_ImageRgb888_toYuv420Planar(i.dst, i.src); }});
  e.push_back({"ImageRgb888_toYuv420Semiplanar", Size::Same,
               [](Images& i) { return qrv_istab4_ImageRgb888_toYuv420Semiplanar(i.dst, i.src); }});
  e.push_back({"ImageRgb888_toYvu420Semiplanar", Size::Same,
               [](Images& i) { return qrv_istab4_ImageRgb888_toYvu420Semiplanar(i.dst, i.src); }});
  e.push_back({"ImageRgb888_toYuv422Interleaved", Size::Same,
               [](Images& i) { return qrv_istab4_ImageRgb888_toYuv422Interleaved(i.dst, i.src); }});
  e.push_back({"ImageRgb888_toYuv444Interleaved", Size::Same,
               [](Images& i) { return qrv_istab4_ImageRgb888_toYuv444Interleaved(i.dst, i.src); }});
  e.push_back({"ImageRgb888_toYuv444Planar", Size::Same,
               [](Images& i) { return qrv_istab4_ImageRgb888_toYuv444Planar(i.dst, i.src); }});
  e.push_back({"ImageUint8888_toYuv422Planar", Size::Same,
               [](Images& i) { return qrv_istab4_ImageUint8888_toYuv422Planar(i.dst, i.src); }});
  e.push_back({"ImageUint8888_toYuv422Semiplanar", Size::Same,
               [](Images& i) { return qrv_istab4_ImageUint8888_toYuv422Semiplanar(i.dst, i.src); }});
  e.push_back({"ImageUint8888_toYvu422Semiplanar", Size::Same,
               [](Images& i) { return qrv_istab4_ImageUint8888_toYvu422Semiplanar(i.dst, i.src); }});
  e.push_back({"ImageUint8888_toYuv420Planar", Size::Same,
               [](Images& i) { return qrv_istab4_ImageUint8888_toYuv420Planar(i.dst, i.src); }});
  e.push_back({"ImageUint8888_toYuv420Semiplanar", Size::Same,
               [](Images& i) { return qrv_istab4_ImageUint8888_toYuv420Semiplanar(i.dst, i.src); }});
  e.push_back({"ImageUint8888_toYvu420Semiplanar", Size::Same,
               [](Images& i) { return qrv_istab4_ImageUint8888_toYvu420Semiplanar(i.dst, i.src); }});
  e.push_back({"ImageUint8888_toYuv444Interleaved", Size::Same,
               [](Images& i) { return qrv_istab4_ImageUint8888_toYuv444Interleaved(i.dst, i.src); }});
  e.push_back({"ImageUint8888_toYuv444Planar", Size::Same,
               [](Images& i) { return qrv_istab4_ImageUint8888_toYuv444Planar(i.dst, i.src); }});
  // The rectangle covers the whole source, and the factor of 2 goes with a destination of half
  // size rounded up: a source of 5 x 5 gets a destination of 3 x 3. Odd widths therefore leave a
  // last column without a partner.
  e.push_back({"Image_toYUint8Shrink", Size::Half, [](Images& i) {
                 const qrv_istab4_Rect r{0, 0, i.w, i.h};
                 return qrv_istab4_Image_toYUint8Shrink(i.dst, i.src, &r, 2);
               }});
  e.push_back({"ImageRgb565_toYUint8Shrink", Size::Half, [](Images& i) {
                 const qrv_istab4_Rect r{0, 0, i.w, i.h};
                 return qrv_istab4_ImageRgb565_toYUint8Shrink(i.dst, i.src, &r, 2);
               }});
  e.push_back({"ImageRgb888_toYUint8Shrink", Size::Half, [](Images& i) {
                 const qrv_istab4_Rect r{0, 0, i.w, i.h};
                 return qrv_istab4_ImageRgb888_toYUint8Shrink(i.dst, i.src, &r, 2);
               }});
  e.push_back({"ImageUint8888_toYUint8Shrink", Size::Half, [](Images& i) {
                 const qrv_istab4_Rect r{0, 0, i.w, i.h};
                 return qrv_istab4_ImageUint8888_toYUint8Shrink(i.dst, i.src, &r, 2);
               }});
  e.push_back({"ImageYuv422Interleaved_toYUint8Shrink", Size::Half, [](Images& i) {
                 const qrv_istab4_Rect r{0, 0, i.w, i.h};
                 return qrv_istab4_ImageYuv422Interleaved_toYUint8Shrink(i.dst, i.src, &r, 2);
               }});
  e.push_back({"ImageYuvPlanarSemiplanar_toYUint8Shrink", Size::Half, [](Images& i) {
                 const qrv_istab4_Rect r{0, 0, i.w, i.h};
                 return qrv_istab4_ImageYuvPlanarSemiplanar_toYUint8Shrink(i.dst, i.src, &r, 2);
               }});
  e.push_back({"ImageYuv444Interleaved_toYUint8Shrink", Size::Half, [](Images& i) {
                 const qrv_istab4_Rect r{0, 0, i.w, i.h};
                 return qrv_istab4_ImageYuv444Interleaved_toYUint8Shrink(i.dst, i.src, &r, 2);
               }});
  e.push_back({"ImageUint8_toYUint8Shrink", Size::Half, [](Images& i) {
                 const qrv_istab4_Rect r{0, 0, i.w, i.h};
                 return qrv_istab4_ImageUint8_toYUint8Shrink(i.dst, i.src, &r, 2);
               }});
  e.push_back({"ImageBayer8_toYUint8Shrink", Size::Half, [](Images& i) {
                 const qrv_istab4_Rect r{0, 0, i.w, i.h};
                 return qrv_istab4_ImageBayer8_toYUint8Shrink(i.dst, i.src, &r, 2);
               }});
  e.push_back({"ImageBayer10Unpacked_toYUint8Shrink", Size::Half, [](Images& i) {
                 const qrv_istab4_Rect r{0, 0, i.w, i.h};
                 return qrv_istab4_ImageBayer10Unpacked_toYUint8Shrink(i.dst, i.src, &r, 2);
               }});
  e.push_back({"ImageBayer12Unpacked_toYUint8Shrink", Size::Half, [](Images& i) {
                 const qrv_istab4_Rect r{0, 0, i.w, i.h};
                 return qrv_istab4_ImageBayer12Unpacked_toYUint8Shrink(i.dst, i.src, &r, 2);
               }});
  e.push_back({"ImageBayer16_toYUint8Shrink", Size::Half, [](Images& i) {
                 const qrv_istab4_Rect r{0, 0, i.w, i.h};
                 return qrv_istab4_ImageBayer16_toYUint8Shrink(i.dst, i.src, &r, 2);
               }});
  e.push_back({"ImageBayer10M8L2Packed_toYUint8Shrink", Size::Half, [](Images& i) {
                 const qrv_istab4_Rect r{0, 0, i.w, i.h};
                 return qrv_istab4_ImageBayer10M8L2Packed_toYUint8Shrink(i.dst, i.src, &r, 2);
               }});
  // The rectangle is a new local variable in each run, so nothing a call might do to it can carry
  // over to the next case or to the second pass. It covers the full image here too.
  e.push_back({"ImageRgb888_toRgb565_withRect", Size::Same, [](Images& i) {
                 qrv_istab4_Rect r{0, 0, i.w, i.h};
                 return qrv_istab4_ImageRgb888_toRgb565_withRect(i.dst, i.src, &r);
               }});
  e.push_back({"ImageRgb888_toUint8888_withRect", Size::Same, [](Images& i) {
                 qrv_istab4_Rect r{0, 0, i.w, i.h};
                 return qrv_istab4_ImageRgb888_toUint8888_withRect(i.dst, i.src, &r);
               }});
  e.push_back({"ImageYuv420Planar_toRgb888_withRect", Size::Same, [](Images& i) {
                 qrv_istab4_Rect r{0, 0, i.w, i.h};
                 return qrv_istab4_ImageYuv420Planar_toRgb888_withRect(i.dst, i.src, &r);
               }});
  e.push_back({"ImageYuv420Semiplanar_toRgb888_withRect", Size::Same, [](Images& i) {
                 qrv_istab4_Rect r{0, 0, i.w, i.h};
                 return qrv_istab4_ImageYuv420Semiplanar_toRgb888_withRect(i.dst, i.src, &r);
               }});
  e.push_back({"ImageYuv444Interleaved_toRgb888_withRect", Size::Same, [](Images& i) {
                 qrv_istab4_Rect r{0, 0, i.w, i.h};
                 return qrv_istab4_ImageYuv444Interleaved_toRgb888_withRect(i.dst, i.src, &r);
               }});
  e.push_back({"ImageRgb888_toYuv422Planar_withRect", Size::Same, [](Images& i) {
                 qrv_istab4_Rect r{0, 0, i.w, i.h};
                 return qrv_istab4_ImageRgb888_toYuv422Planar_withRect(i.dst, i.src, &r);
               }});
  e.push_back({"ImageRgb888_toYuv422Semiplanar_withRect", Size::Same, [](Images& i) {
                 qrv_istab4_Rect r{0, 0, i.w, i.h};
                 return qrv_istab4_ImageRgb888_toYuv422Semiplanar_withRect(i.dst, i.src, &r);
               }});
  e.push_back({"ImageRgb888_toYvu422Semiplanar_withRect", Size::Same, [](Images& i) {
                 qrv_istab4_Rect r{0, 0, i.w, i.h};
                 return qrv_istab4_ImageRgb888_toYvu422Semiplanar_withRect(i.dst, i.src, &r);
               }});
  e.push_back({"ImageRgb888_toYuv420Planar_withRect", Size::Same, [](Images& i) {
                 qrv_istab4_Rect r{0, 0, i.w, i.h};
                 return qrv_istab4_ImageRgb888_toYuv420Planar_withRect(i.dst, i.src, &r);
               }});
  e.push_back({"ImageRgb888_toYuv420Semiplanar_withRect", Size::Same, [](Images& i) {
                 qrv_istab4_Rect r{0, 0, i.w, i.h};
                 return qrv_istab4_ImageRgb888_toYuv420Semiplanar_withRect(i.dst, i.src, &r);
               }});
  e.push_back({"ImageRgb888_toYvu420Semiplanar_withRect", Size::Same, [](Images& i) {
                 qrv_istab4_Rect r{0, 0, i.w, i.h};
                 return qrv_istab4_ImageRgb888_toYvu420Semiplanar_withRect(i.dst, i.src, &r);
               }});
  e.push_back({"ImageRgb888_toYuv422Interleaved_withRect", Size::Same, [](Images& i) {
                 qrv_istab4_Rect r{0, 0, i.w, i.h};
                 return qrv_istab4_ImageRgb888_toYuv422Interleaved_withRect(i.dst, i.src, &r);
               }});
  e.push_back({"ImageUint8888_toYuv422Interleaved", Size::Same, [](Images& i) {
                 qrv_istab4_Rect r{0, 0, i.w, i.h};
                 return qrv_istab4_ImageUint8888_toYuv422Interleaved(i.dst, i.src, &r);
               }});
  e.push_back({"ImageRgb565_toYuv422Interleaved", Size::Same, [](Images& i) {
                 qrv_istab4_Rect r{0, 0, i.w, i.h};
                 return qrv_istab4_ImageRgb565_toYuv422Interleaved(i.dst, i.src, &r);
               }});
  // The fills take only a destination. The loop over source formats still runs, so their cases
  // repeat with a source that is not passed to the call but is still guarded and hashed.
  e.push_back(
      {"ImageUint8_clear", Size::Same, [](Images& i) { return qrv_istab4_ImageUint8_clear(i.dst, 7); }});
  e.push_back(
      {"ImageRgb565_clear", Size::Same, [](Images& i) { return qrv_istab4_ImageRgb565_clear(i.dst, 7); }});
  e.push_back({"ImageBayerUnpacked_clear", Size::Same,
               [](Images& i) { return qrv_istab4_ImageBayerUnpacked_clear(i.dst, 7); }});
  e.push_back(
      {"ImageUint16_clear", Size::Same, [](Images& i) { return qrv_istab4_ImageUint16_clear(i.dst, 7); }});
  e.push_back(
      {"ImageInt32_clear", Size::Same, [](Images& i) { return qrv_istab4_ImageInt32_clear(i.dst, 7); }});
  // The value is passed as the bits of a float: 0x40200000 is 2.5.
  e.push_back({"ImageFloat_clear", Size::Same,
               [](Images& i) { return qrv_istab4_ImageFloat_clear(i.dst, 0x40200000u); }});
  // The components get different values so that a swap of two of them changes the hash.
  e.push_back({"ImageRgb888_clear", Size::Same,
               [](Images& i) { return qrv_istab4_ImageRgb888_clear(i.dst, 1, 2, 3); }});
  e.push_back({"ImageUint8888_clear", Size::Same,
               [](Images& i) { return qrv_istab4_ImageUint8888_clear(i.dst, 1, 2, 3, 4); }});
  e.push_back({"ImageYuv422Interleaved_clear_sub", Size::Same,
               [](Images& i) { return qrv_istab4_ImageYuv422Interleaved_clear_sub(i.dst, 1, 2, 3, 4); }});
  e.push_back({"ImageYuv444Interleaved_clear_sub", Size::Same,
               [](Images& i) { return qrv_istab4_ImageYuv444Interleaved_clear_sub(i.dst, 1, 2, 3); }});
  e.push_back({"ImageYuv420Planar_clear", Size::Same,
               [](Images& i) { return qrv_istab4_ImageYuv420Planar_clear(i.dst, 1, 2, 3); }});
  e.push_back({"ImageYuv420Semiplanar_clear", Size::Same,
               [](Images& i) { return qrv_istab4_ImageYuv420Semiplanar_clear(i.dst, 1, 2, 3); }});
}

// The tracker's image entries: luma preparation, its shrinks and the pre-alignment costs.
void motionEntries(std::vector<Entry>& e) {
  e.push_back({"ImageUint8_calcLocalY", Size::Same,
               [](Images& i) { return qrv_istab4_ImageUint8_calcLocalY(i.dst, i.src); }});
  e.push_back({"ImageUint8_normForMvecDetect", Size::Same,
               [](Images& i) { return qrv_istab4_ImageUint8_normForMvecDetect(i.dst, i.src); }});
  // The null arguments leave out everything optional that this call could be given; the other
  // entries of this group that take a trailing pointer pass null as well.
  e.push_back({"KinetraUtil_normalizeImage", Size::Same, [](Images& i) {
                 return qrv_istab4_KinetraUtil_normalizeImage(i.dst, i.src, nullptr, nullptr, 4, nullptr);
               }});
  e.push_back({"ImageUint8_shrink2ForMvecDetect", Size::Half,
               [](Images& i) { return qrv_istab4_ImageUint8_shrink2ForMvecDetect(i.dst, i.src); }});
  e.push_back({"KinetraUtil_shrink2ForMvecDetect", Size::Half,
               [](Images& i) { return qrv_istab4_KinetraUtil_shrink2ForMvecDetect(i.dst, i.src, nullptr); }});
  e.push_back({"KinetraUtil_shrinkImage", Size::Half, [](Images& i) {
                 const qrv_istab4_Rect r{0, 0, i.w, i.h};
                 return qrv_istab4_KinetraUtil_shrinkImage(i.dst, i.src, &r, 16384, nullptr);
               }});
  // What a cost returns besides its status goes into the case's hash (gReturned).
  using Cost = praxon::KitStatus (*)(const qrv_istab4_Image*, const qrv_istab4_Image*, int32_t, int32_t,
                                     int32_t*, int32_t*, uint32_t*, uint32_t*);
  // A structured binding cannot be captured by name in a lambda before C++20, so the function
  // pointer is copied into a capture of its own. The copy is also needed because the list it comes
  // from is gone once the loop ends.
  for (const auto& [name, cost] : std::initializer_list<std::pair<const char*, Cost>>{
           {"Kinetra_prealignCostUint8", qrv_istab4_Kinetra_prealignCostUint8},
           {"Kinetra_prealignCostInt32", qrv_istab4_Kinetra_prealignCostInt32}})
    e.push_back({name, Size::Same, [cost = cost](Images& i) {
                   // Starting values that make untouched outputs visible: a call that returns
                   // early without writing them puts 7, 7, UINT32_MAX and 1 into the hash, and one
                   // that writes zeros does not.
                   int32_t dx = 7, dy = 7;
                   uint32_t sum = UINT32_MAX, count = 1;
                   // The two sources are compared and the destination is not passed, so for these
                   // entries the interesting result is in the four numbers and not in any pixels.
                   const praxon::KitStatus s = cost(i.src2, i.src, 1, 1, &dx, &dy, &sum, &count);
                   // Folds the four outputs into one word. The casts to uint32_t are required
                   // because the braces reject a signed value as narrowing; an offset of -1 then
                   // sets the top 16 bits of the word. The final 1 keeps four zero outputs from
                   // folding to 0, which main reads as nothing returned.
                   gReturned = (uint64_t{static_cast<uint32_t>(dx)} << 48) ^
                               (uint64_t{static_cast<uint32_t>(dy)} << 32) ^ (uint64_t{sum} << 8) ^ count ^ 1;
                   return s;
                 }});
}

// Entries before this index are the kit's operations and tasks; the image layer's follow.
size_t gOperations = 0;

// Builds the list in a fixed order. FIRST and LAST on the command line are positions in it, so an
// entry added in the middle moves all those after it; each entry's lines are still recognised by
// name. Nothing is run here: the lambdas are called later, once for each case and pass.
std::vector<Entry> entries() {
  std::vector<Entry> e;
  // Wraps a call on context, destination and source. The function object is captured by value
  // because op2 has returned, and its parameter is gone, long before the entry is run.
  auto op2 = [&](const char* name, Size size, auto f) {
    e.push_back({name, size, [f](Images& i) { return f(i.ctx, i.dst, i.src); }});
  };
  // Two strengths of the same blur are swept as separate entries, so each has its own name in the
  // output.
  op2("gaussBlur2 1.0", Size::Same,
      [](auto c, auto d, auto s) { return qrv_istab4_ImageProc_gaussBlur2(c, d, s, 1.0); });
  op2("gaussBlur2 3.0", Size::Same,
      [](auto c, auto d, auto s) { return qrv_istab4_ImageProc_gaussBlur2(c, d, s, 3.0); });
  op2("pgaussBlur 4.0", Size::Same,
      [](auto c, auto d, auto s) { return qrv_istab4_ImageProc_pgaussBlur(c, d, s, 4.0); });
  op2("gauss7x7_uint8", Size::Same,
      [](auto c, auto d, auto s) { return qrv_istab4_ImageProc_filterGaussianBlur7x7_uint8(c, d, s, 1.2); });
  op2("gauss7x7_uint88", Size::Same,
      [](auto c, auto d, auto s) { return qrv_istab4_ImageProc_filterGaussianBlur7x7_uint88(c, d, s, 1.2); });
  op2("gauss7x7_uint16", Size::Same,
      [](auto c, auto d, auto s) { return qrv_istab4_ImageProc_filterGaussianBlur7x7_uint16(c, d, s, 1.2); });
  op2("gauss5x5_uint16", Size::Same,
      [](auto c, auto d, auto s) { return qrv_istab4_ImageProc_filterGaussianBlur5x5_uint16(c, d, s, 1.0); });
  op2("gauss3x3_uint16", Size::Same,
      [](auto c, auto d, auto s) { return qrv_istab4_ImageProc_filterGaussianBlur3x3_uint16(c, d, s, 0.8); });
  op2("boxSum 3", Size::Same, [](auto c, auto d, auto s) { return qrv_istab4_ImageProc_boxSum(c, d, s, 3); });
  op2("boxSum2 3 5", Size::Same,
      [](auto c, auto d, auto s) { return qrv_istab4_ImageProc_boxSum2(c, d, s, 3, 5); });
  op2("boxBlur2 3", Size::Same,
      [](auto c, auto d, auto s) { return qrv_istab4_ImageProc_boxBlur2(c, d, s, 3); });
  op2("boxBlur 5", Size::Same,
      [](auto c, auto d, auto s) { return qrv_istab4_ImageProc_boxBlur(c, d, s, 5); });
  op2("filterSharpen", Size::Same,
      [](auto c, auto d, auto s) { return qrv_istab4_ImageProc_filterSharpen(c, d, s, 300); });
  op2("filterAveraging3x3", Size::Same,
      [](auto c, auto d, auto s) { return qrv_istab4_ImageProc_filterAveraging3x3(c, d, s); });
  op2("filterLaplacian", Size::Same,
      [](auto c, auto d, auto s) { return qrv_istab4_ImageProc_filterLaplacian(c, d, s); });
  op2("filterAdaSharp7x7", Size::Same, [](auto c, auto d, auto s) {
    return qrv_istab4_ImageProc_filterAdaSharp7x7_uint8(c, d, s, 1.0, 2.0, 0.5);
  });
  op2("filterAdaSharp7x7Ycyc", Size::Same, [](auto c, auto d, auto s) {
    return qrv_istab4_ImageProc_filterAdaSharp7x7_uint8Ycyc(c, d, s, 1.0, 2.0, 0.5);
  });
  op2("rankMax3x3", Size::Same,
      [](auto c, auto d, auto s) { return qrv_istab4_ImageProc_filterRankMax3x3(c, d, s); });
  op2("rankMin3x3", Size::Same,
      [](auto c, auto d, auto s) { return qrv_istab4_ImageProc_filterRankMin3x3(c, d, s); });
  op2("rankMax5x5", Size::Same,
      [](auto c, auto d, auto s) { return qrv_istab4_ImageProc_filterRankMax5x5(c, d, s); });
  // The destination is three columns wider and two rows higher than the source, so a width of 1
  // grows to 4. The next entry runs the same call with equal sizes.
  op2("resizeImage", Size::Larger,
      [](auto c, auto d, auto s) { return qrv_istab4_ImageProc_resizeImage(c, d, s); });
  op2("resizeImage same", Size::Same,
      [](auto c, auto d, auto s) { return qrv_istab4_ImageProc_resizeImage(c, d, s); });
  op2("resizerUint8Wrapper", Size::Larger,
      [](auto c, auto d, auto s) { return qrv_istab4_ImageProc_resizerImageUint8Wrapper(c, d, s); });
  op2("resizerUVWrapper", Size::Larger,
      [](auto c, auto d, auto s) { return qrv_istab4_ImageProc_resizerImageUVWrapper(c, d, s); });
  op2("shrinkImage", Size::Half,
      [](auto c, auto d, auto s) { return qrv_istab4_ImageProc_shrinkImage(c, d, s); });
  op2("shrinkaverageInt32Wrapper", Size::Half,
      [](auto c, auto d, auto s) { return qrv_istab4_ImageProc_shrinkaverageImageInt32Wrapper(c, d, s); });
  op2("shrinkaverageUint8Wrapper", Size::Half,
      [](auto c, auto d, auto s) { return qrv_istab4_ImageProc_shrinkaverageImageUint8Wrapper(c, d, s); });
  op2("cvt", Size::Same, [](auto c, auto d, auto s) { return qrv_istab4_ImageProc_cvt(c, d, s); });
  op2("cvtImageYuv420", Size::Same,
      [](auto c, auto d, auto s) { return qrv_istab4_ImageProc_cvtImageYuv420(c, d, s); });
  op2("cvtImageYvu420", Size::Same,
      [](auto c, auto d, auto s) { return qrv_istab4_ImageProc_cvtImageYvu420(c, d, s); });
  op2("cvtImageRgb888", Size::Same,
      [](auto c, auto d, auto s) { return qrv_istab4_ImageProc_cvtImageRgb888(c, d, s); });
  op2("Int32_toUint8", Size::Same,
      [](auto c, auto d, auto s) { return qrv_istab4_ImageProc_ImageInt32_toUint8(c, d, s, -100, 900); });
  op2("Float_toUint8", Size::Same,
      [](auto c, auto d, auto s) { return qrv_istab4_ImageProc_ImageFloat_toUint8(c, d, s, -100, 900); });
  op2("abs", Size::Same, [](auto c, auto d, auto s) { return qrv_istab4_ImageProc_abs(c, d, s); });
  op2("n_sub", Size::Same, [](auto c, auto d, auto s) { return qrv_istab4_ImageProc_n_sub(c, d, s, 3.5f); });
  op2("n_subr", Size::Same,
      [](auto c, auto d, auto s) { return qrv_istab4_ImageProc_n_subr(c, d, s, 3.5f); });
  op2("n_add", Size::Same, [](auto c, auto d, auto s) { return qrv_istab4_ImageProc_n_add(c, d, s, 3.5f); });
  op2("n_mul", Size::Same, [](auto c, auto d, auto s) { return qrv_istab4_ImageProc_n_mul(c, d, s, 1.5f); });
  op2("n_max", Size::Same, [](auto c, auto d, auto s) { return qrv_istab4_ImageProc_n_max(c, d, s, 100.f); });
  op2("n_min", Size::Same, [](auto c, auto d, auto s) { return qrv_istab4_ImageProc_n_min(c, d, s, 100.f); });
  // The same operation with a shift of each sign, since the amount is a signed argument here; the
  // band tasks further down have a function for each direction.
  op2("n_shift 2", Size::Same,
      [](auto c, auto d, auto s) { return qrv_istab4_ImageProc_n_shift(c, d, s, 2); });
  op2("n_shift -2", Size::Same,
      [](auto c, auto d, auto s) { return qrv_istab4_ImageProc_n_shift(c, d, s, -2); });
  // As op2 but with two sources of the same format and size. Their pixels come from different
  // seeds, so exchanging the operands of sub or div changes the result.
  auto op3 = [&](const char* name, auto f) {
    e.push_back({name, Size::Same, [f](Images& i) { return f(i.ctx, i.dst, i.src, i.src2); }});
  };
  op3("add", [](auto c, auto d, auto a, auto b) { return qrv_istab4_ImageProc_add(c, d, a, b); });
  op3("sub", [](auto c, auto d, auto a, auto b) { return qrv_istab4_ImageProc_sub(c, d, a, b); });
  op3("mul", [](auto c, auto d, auto a, auto b) { return qrv_istab4_ImageProc_mul(c, d, a, b); });
  op3("div", [](auto c, auto d, auto a, auto b) { return qrv_istab4_ImageProc_div(c, d, a, b); });
  op3("max", [](auto c, auto d, auto a, auto b) { return qrv_istab4_ImageProc_max(c, d, a, b); });
  op3("min", [](auto c, auto d, auto a, auto b) { return qrv_istab4_ImageProc_min(c, d, a, b); });
  op3("mla", [](auto c, auto d, auto a, auto b) { return qrv_istab4_ImageProc_mla(c, d, a, b); });
  op3("abssub", [](auto c, auto d, auto a, auto b) { return qrv_istab4_ImageProc_abssub(c, d, a, b); });
  e.push_back({"blend", Size::Same,
               [](Images& i) { return qrv_istab4_ImageProc_blend(i.ctx, i.dst, i.src, i.src2, i.weight); }});
  // Here the job is filled in by hand and the band is the whole destination, from 0, 0 to its
  // width and height.
  e.push_back({"blendImageWrapper", Size::Same, [](Images& i) {
                 qrv_istab4_BlendJob j{i.ctx, i.dst, i.src,        i.src2,       i.weight,
                                       0,     0,     i.dst->width, i.dst->height};
                 return qrv_istab4_ImageProc_blendImageWrapper(&j);
               }});
  // Writes three images, which is why p1 and p2 are built with the destination's format and not
  // the source's.
  e.push_back({"split2rgb888", Size::Same,
               [](Images& i) { return qrv_istab4_ImageProc_split2rgb888(i.ctx, i.dst, i.p1, i.p2, i.src); }});
  e.push_back(
      {"clear", Size::Same, [](Images& i) { return qrv_istab4_ImageProc_clear(i.ctx, i.dst, 7, 9, 11); }});
  e.push_back({"clear neutral", Size::Same,
               [](Images& i) { return qrv_istab4_ImageProc_clear(i.ctx, i.dst, 0, 128, 128); }});
  e.push_back(
      {"clearY", Size::Same, [](Images& i) { return qrv_istab4_ImageProc_clearY(i.ctx, i.dst, 77); }});
  e.push_back({"ImageFloat_clearY", Size::Same,
               [](Images& i) { return qrv_istab4_ImageProc_ImageFloat_clearY(i.ctx, i.dst, 2.5f); }});

  // Makes one entry of each task in the list, all sharing the same job builder. Tasks take a void
  // pointer, so the compiler cannot tell whether a job has the layout a task expects: a task must
  // be listed in the group whose builder makes its own job type. The job lives on the stack of the
  // builder, which calls the task directly and returns only when it is done.
  auto tasks = [&](Size size, std::initializer_list<std::pair<const char*, Task>> list, auto make) {
    for (const auto& [name, task] : list)
      e.push_back({name, size, [task = task, make](Images& i) { return make(i, task); }});
  };
  tasks(Size::Same,
        {{"cvtWorkerUint8Copy", qrv_istab4_ImageProc_cvtWorkerUint8Copy},
         {"cvtWorkerUint16ToUint8", qrv_istab4_ImageProc_cvtWorkerUint16ToUint8},
         {"cvtWorkerFloatToUint8", qrv_istab4_ImageProc_cvtWorkerFloatToUint8},
         {"cvtWorkerUint8ToInt32", qrv_istab4_ImageProc_cvtWorkerUint8ToInt32},
         {"cvtWorkerInt32Copy", qrv_istab4_ImageProc_cvtWorkerInt32Copy},
         {"cvtWorkerFloatToInt32", qrv_istab4_ImageProc_cvtWorkerFloatToInt32},
         {"cvtWorkerUint8ToUint16", qrv_istab4_ImageProc_cvtWorkerUint8ToUint16},
         {"cvtWorkerUint16Copy", qrv_istab4_ImageProc_cvtWorkerUint16Copy},
         {"cvtWorkerFloatToUint16", qrv_istab4_ImageProc_cvtWorkerFloatToUint16},
         {"cvtWorkerUint8ToFloat", qrv_istab4_ImageProc_cvtWorkerUint8ToFloat},
         {"cvtWorkerInt32ToFloat", qrv_istab4_ImageProc_cvtWorkerInt32ToFloat},
         {"cvtWorkerUint16ToFloat", qrv_istab4_ImageProc_cvtWorkerUint16ToFloat},
         {"cvtWorkerUvCopy", qrv_istab4_ImageProc_cvtWorkerUvCopy},
         {"cvtWorkerUint8ToRgb888", qrv_istab4_ImageProc_cvtWorkerUint8ToRgb888}},
        [](Images& i, Task t) {
          // One band that spans the image: it begins at 0, 0 and ends at the exclusive width and
          // height. No edge between bands is tested this way, only the edges of the image.
          qrv_istab4_ImageProcBandJob j{i.ctx, i.dst, i.src, 0, 0, i.w, i.h};
          return t(&j);
        });
  tasks(Size::Half,
        {{"shrinkaverageUint8", qrv_istab4_ImageProc_shrinkaverageImageUint8},
         {"shrinkaverageUint16", qrv_istab4_ImageProc_shrinkaverageImageUint16},
         {"shrinkaverageInt32", qrv_istab4_ImageProc_shrinkaverageImageInt32},
         {"shrinkaverageUV", qrv_istab4_ImageProc_shrinkaverageImageUV}},
        [](Images& i, Task t) {
          // The band is measured in destination pixels, not source pixels. For a source width of 5
          // the end is 3; passing i.w would send the task beyond the destination's rows.
          qrv_istab4_ImageProcBandJob j{i.ctx, i.dst, i.src, 0, 0, i.dst->width, i.dst->height};
          return t(&j);
        });
  tasks(Size::Same,
        {{"boxSumWorkerFloatH", qrv_istab4_ImageProc_boxSumWorkerFloatH},
         {"boxSumWorkerFloatV", qrv_istab4_ImageProc_boxSumWorkerFloatV},
         {"boxSumWorkerInt32H", qrv_istab4_ImageProc_boxSumWorkerInt32H},
         {"boxSumWorkerInt32V", qrv_istab4_ImageProc_boxSumWorkerInt32V},
         {"boxSumWorkerUint16H", qrv_istab4_ImageProc_boxSumWorkerUint16H},
         {"boxSumWorkerUint16V", qrv_istab4_ImageProc_boxSumWorkerUint16V}},
        [](Images& i, Task t) {
          // This job has no context field and starts with the destination. The 1 is the radius, so
          // each sum spans up to three elements.
          qrv_istab4_ImageProcRadiusJob j{i.dst, i.src, 1, 0, 0, i.w, i.h};
          return t(&j);
        });
  tasks(Size::Transposed,
        {{"boxSumWorkerRgb888T", qrv_istab4_ImageProc_boxSumWorkerRgb888T},
         {"boxSumWorkerRgb161616T", qrv_istab4_ImageProc_boxSumWorkerRgb161616T},
         {"boxBlur2WorkerUint8T", qrv_istab4_ImageProc_boxBlur2WorkerUint8T},
         {"boxBlur2WorkerUint8Back", qrv_istab4_ImageProc_boxBlur2WorkerUint8Back},
         {"boxBlur2WorkerRgb888T", qrv_istab4_ImageProc_boxBlur2WorkerRgb888T},
         {"boxBlur2WorkerRgb161616T", qrv_istab4_ImageProc_boxBlur2WorkerRgb161616T},
         {"boxBlur2WorkerUvT", qrv_istab4_ImageProc_boxBlur2WorkerUvT},
         {"boxBlur2WorkerUvBack", qrv_istab4_ImageProc_boxBlur2WorkerUvBack},
         {"boxBlur2WorkerUint16T", qrv_istab4_ImageProc_boxBlur2WorkerUint16T},
         {"boxBlur2WorkerInt32T", qrv_istab4_ImageProc_boxBlur2WorkerInt32T},
         {"boxBlur2WorkerFloatT", qrv_istab4_ImageProc_boxBlur2WorkerFloatT}},
        [](Images& i, Task t) {
          // The band is given in source coordinates while the destination has width and height
          // exchanged: a source of 9 x 5 is written to an image of 5 x 9. The 3 is the window's
          // width.
          qrv_istab4_ImageProcWindowJob j{i.ctx, i.dst, i.src, 3, 0, 0, i.w, i.h};
          return t(&j);
        });
  tasks(Size::Transposed,
        {{"gaussBlur2WorkerUint8T", qrv_istab4_ImageProc_gaussBlur2WorkerUint8T},
         {"gaussBlur2WorkerUint8Back", qrv_istab4_ImageProc_gaussBlur2WorkerUint8Back},
         {"gaussBlur2WorkerRgb888T", qrv_istab4_ImageProc_gaussBlur2WorkerRgb888T},
         {"gaussBlur2WorkerRgb161616T", qrv_istab4_ImageProc_gaussBlur2WorkerRgb161616T},
         {"gaussBlur2WorkerUvT", qrv_istab4_ImageProc_gaussBlur2WorkerUvT},
         {"gaussBlur2WorkerUvBack", qrv_istab4_ImageProc_gaussBlur2WorkerUvBack},
         {"gaussBlur2WorkerUint16T", qrv_istab4_ImageProc_gaussBlur2WorkerUint16T}},
        [](Images& i, Task t) {
          // The pointer goes to the middle tap, and the radius of 1 leaves one tap on each side of
          // it. Passing the start of the array would put the window one tap off and read past its
          // end.
          qrv_istab4_ImageProcKernelJob j{i.ctx, i.dst, i.src, 1, gTaps3 + 1, 0, 0, i.w, i.h};
          return t(&j);
        });
  // Kept apart from the group above because its taps are floats, which the job's untyped pointer
  // would not reveal if the integer ones were passed by mistake.
  e.push_back({"gaussBlur2WorkerFloatT", Size::Transposed, [](Images& i) {
                 qrv_istab4_ImageProcKernelJob j{i.ctx, i.dst, i.src, 1, gTapsF + 1, 0, 0, i.w, i.h};
                 return qrv_istab4_ImageProc_gaussBlur2WorkerFloatT(&j);
               }});
  // The prepare tasks fill the caller's buffer and the run tasks read it: each is run after its prepare.
  auto halo = [&](const char* name, Task prepare, Task run) {
    // Both steps use the same job, so the run step finds in the buffer what the prepare step put
    // there. If prepare refuses the images, its status is the entry's status and run is not called
    // on a buffer that was never filled.
    e.push_back({name, Size::Same, [prepare, run](Images& i) {
                   qrv_istab4_ImageProcHaloJob j{i.dst,  i.src, static_cast<int16_t*>(clearedA()),
                                                 gTaps7, 0,     i.h};
                   const praxon::KitStatus s = prepare(&j);
                   return s != 0 ? s : run(&j);
                 }});
  };
  halo("gauss7Uint8 tasks", qrv_istab4_ImageProc_gauss7PrepareUint8, qrv_istab4_ImageProc_gauss7RunUint8);
  halo("gauss7Uint88 tasks", qrv_istab4_ImageProc_gauss7PrepareUint88, qrv_istab4_ImageProc_gauss7RunUint88);
  halo("gauss7Uint16 tasks", qrv_istab4_ImageProc_gauss7PrepareUint16, qrv_istab4_ImageProc_gauss7RunUint16);
  // The 5 and 3 tasks are handed the same seven-element array as the 7 tasks.
  halo("gauss5Uint16 tasks", qrv_istab4_ImageProc_gauss5PrepareUint16, qrv_istab4_ImageProc_gauss5RunUint16);
  halo("gauss3Uint16 tasks", qrv_istab4_ImageProc_gauss3PrepareUint16, qrv_istab4_ImageProc_gauss3RunUint16);
  // Prepare and run again share one job, with 300 as the same amount that the filterSharpen entry
  // passes. The buffer is cast to unsigned 16-bit elements here, where the Gaussian tasks take
  // signed ones.
  e.push_back({"sharpen tasks", Size::Same, [](Images& i) {
                 qrv_istab4_ImageProcSharpenJob j{i.dst, i.src, static_cast<uint16_t*>(clearedA()),
                                                  300,   0,     i.h};
                 const praxon::KitStatus s = qrv_istab4_ImageProc_filterSharpenPrepare(&j);
                 return s != 0 ? s : qrv_istab4_ImageProc_filterSharpenRun(&j);
               }});
  // The same order holds here: the run step is reached only after a successful prepare.
  e.push_back({"averaging tasks", Size::Same, [](Images& i) {
                 qrv_istab4_ImageProcAveragingJob j{i.dst, i.src, static_cast<uint16_t*>(clearedA()), 0, i.h};
                 const praxon::KitStatus s = qrv_istab4_ImageProc_filterAveraging3x3Prepare(&j);
                 return s != 0 ? s : qrv_istab4_ImageProc_filterAveraging3x3Run(&j);
               }});
  // Five run tasks share one prepare task and one kind of job. Each entry repeats the prepare
  // step, as the buffers are cleared when its job is built and nothing may be carried over from
  // the entry before.
  for (const auto& [name, run] : std::initializer_list<std::pair<const char*, Task>>{
           {"adaSharp tasks Y", qrv_istab4_ImageProc_filterAdaSharpRunY},
           {"adaSharp tasks Y02", qrv_istab4_ImageProc_filterAdaSharpRunYuv422Y02},
           {"adaSharp tasks Y01", qrv_istab4_ImageProc_filterAdaSharpRunYuv422Y01},
           {"adaSharp tasks Y13", qrv_istab4_ImageProc_filterAdaSharpRunYuv422Y13},
           {"adaSharp tasks Y23", qrv_istab4_ImageProc_filterAdaSharpRunYuv422Y23}})
    e.push_back({name, Size::Same, [run = run](Images& i) {
                   // Two separate buffers are needed at the same time, and the same taps are
                   // passed for both kernels.
                   qrv_istab4_ImageProcAdaSharpJob j{i.dst,
                                                     i.src,
                                                     static_cast<int16_t*>(clearedA()),
                                                     static_cast<int16_t*>(clearedB()),
                                                     gTaps7,
                                                     gTaps7,
                                                     128,
                                                     0,
                                                     i.h};
                   const praxon::KitStatus s = qrv_istab4_ImageProc_filterAdaSharpPrepare(&j);
                   return s != 0 ? s : run(&j);
                 }});
  tasks(Size::Same,
        {{"rankMax3x3Worker", qrv_istab4_ImageProc_filterRankMax3x3Worker},
         {"rankMin3x3Worker", qrv_istab4_ImageProc_filterRankMin3x3Worker}},
        [](Images& i, Task t) {
          // The field order differs from the other jobs: the source comes before the destination,
          // and the bounds are w - 1 and h - 1, the last column and row, instead of the counts. A
          // width of 1 is thus passed as 0.
          qrv_istab4_ImageProcRankJob j{0, i.src, i.dst, 0, 0,          i.w - 1, i.h - 1,
                                        0, 0,     0,     0, clearedA(), nullptr};
          return t(&j);
        });
  tasks(Size::Larger,
        {{"resizerUint8", qrv_istab4_ImageProc_resizerImageUint8},
         {"resizerUV", qrv_istab4_ImageProc_resizerImageUV},
         {"resizerUint16", qrv_istab4_ImageProc_resizerImageUint16},
         {"resizerInt32", qrv_istab4_ImageProc_resizerImageInt32},
         {"resizerFloat", qrv_istab4_ImageProc_resizerImageFloat}},
        [](Images& i, Task t) {
          // The band again follows the destination, which is the larger image: 12 x 7 for the
          // widest source of 9 x 5. Both work buffers are cleared for each case, and each job gets
          // its own pair of pointers to them.
          qrv_istab4_ImageProcResizeJob j{i.ctx, i.dst, i.src,        clearedA(),   clearedB(),
                                          0,     0,     i.dst->width, i.dst->height};
          return t(&j);
        });
  tasks(Size::Same,
        {{"cvtImageYuv420WorkerRgb888", qrv_istab4_ImageProc_cvtImageYuv420WorkerRgb888},
         {"cvtImageYvu420WorkerRgb888", qrv_istab4_ImageProc_cvtImageYvu420WorkerRgb888},
         {"cvtImageYuv420WorkerBgr888", qrv_istab4_ImageProc_cvtImageYuv420WorkerBgr888},
         {"cvtImageYuv420WorkerArgb8888", qrv_istab4_ImageProc_cvtImageYuv420WorkerArgb8888},
         {"cvtImageYuv420WorkerBgra8888", qrv_istab4_ImageProc_cvtImageYuv420WorkerBgra8888},
         {"cvtImageYuv420WorkerRgba8888", qrv_istab4_ImageProc_cvtImageYuv420WorkerRgba8888},
         {"cvtImageRgb888WorkerYuv420", qrv_istab4_ImageProc_cvtImageRgb888WorkerYuv420}},
        [](Images& i, Task t) {
          // This job is cut by rows alone and has no column bounds. The sweep's height of 5 is
          // odd, so the last row has no partner to share its chroma with.
          qrv_istab4_ImageProcRowPairJob j{i.dst, i.src, 0, i.h};
          return t(&j);
        });
  // The three outputs form an array inside the job, in the same order as in the split2rgb888
  // entry.
  e.push_back({"split2rgb888Worker", Size::Same, [](Images& i) {
                 qrv_istab4_ImageProcSplitJob j{{i.dst, i.p1, i.p2}, i.src, 0, i.h};
                 return qrv_istab4_ImageProc_split2rgb888Worker(&j);
               }});
  tasks(Size::Same,
        {{"addWorkerFloat", qrv_istab4_ImageProc_addWorkerFloat},
         {"subWorkerFloat", qrv_istab4_ImageProc_subWorkerFloat},
         {"mulWorkerFloat", qrv_istab4_ImageProc_mulWorkerFloat},
         {"divWorkerFloat", qrv_istab4_ImageProc_divWorkerFloat},
         {"mlaWorkerFloat", qrv_istab4_ImageProc_mlaWorkerFloat},
         {"minWorkerUint8", qrv_istab4_ImageProc_minWorkerUint8},
         {"minWorkerInt32", qrv_istab4_ImageProc_minWorkerInt32},
         {"minWorkerUint16", qrv_istab4_ImageProc_minWorkerUint16},
         {"minWorkerFloat", qrv_istab4_ImageProc_minWorkerFloat}},
        [](Images& i, Task t) {
          // The second source sits between the first one and the band; otherwise the fields are
          // those of the job for one source.
          qrv_istab4_ImageProcBandJob2 j{i.ctx, i.dst, i.src, i.src2, 0, 0, i.w, i.h};
          return t(&j);
        });
  tasks(Size::Same,
        {{"abssubWorkerYuv420", qrv_istab4_ImageProc_abssubWorkerYuv420},
         {"abssubWorkerYvu420", qrv_istab4_ImageProc_abssubWorkerYvu420}},
        [](Images& i, Task t) {
          // In this job the rows come before the images, and there are no column bounds.
          qrv_istab4_ImageProcColourJob j{i.ctx, 0, i.h, i.dst, i.src, i.src2};
          return t(&j);
        });
  tasks(Size::Same,
        {{"blendWorkerYuv420", qrv_istab4_ImageProc_blendWorkerYuv420},
         {"blendWorkerRgb888", qrv_istab4_ImageProc_blendWorkerRgb888}},
        [](Images& i, Task t) {
          // Blend tasks read four images with the destination's counted, and all have the same
          // size. The weight stays UINT8 whatever pair of formats is being swept.
          qrv_istab4_BlendJob j{i.ctx, i.dst, i.src, i.src2, i.weight, 0, 0, i.w, i.h};
          return t(&j);
        });
  tasks(Size::Same,
        {{"n_shiftWorkerUint16FromUint8Right", qrv_istab4_ImageProc_n_shiftWorkerUint16FromUint8Right},
         {"n_shiftWorkerUint16FromUint8Left", qrv_istab4_ImageProc_n_shiftWorkerUint16FromUint8Left},
         {"n_shiftWorkerUint8FromUint16Right", qrv_istab4_ImageProc_n_shiftWorkerUint8FromUint16Right},
         {"n_shiftWorkerUint8FromUint16Left", qrv_istab4_ImageProc_n_shiftWorkerUint8FromUint16Left},
         {"n_shiftWorkerUint16Right", qrv_istab4_ImageProc_n_shiftWorkerUint16Right},
         {"n_shiftWorkerUint16Left", qrv_istab4_ImageProc_n_shiftWorkerUint16Left}},
        [](Images& i, Task t) {
          // The amount is a positive 2 for both directions, because the direction is chosen by the
          // task and not by a sign.
          qrv_istab4_ImageProcShiftJob j{i.ctx, i.dst, i.src, 2, 0, 0, i.w, i.h};
          return t(&j);
        });
  tasks(Size::Same,
        {{"clearWorkerUint8Zero", qrv_istab4_ImageProc_clearWorkerUint8Zero},
         {"clearWorkerUint8Gray", qrv_istab4_ImageProc_clearWorkerUint8Gray},
         {"clearWorkerUvGray", qrv_istab4_ImageProc_clearWorkerUvGray},
         {"clearYWorkerUint16Zero", qrv_istab4_ImageProc_clearYWorkerUint16Zero},
         {"clearYWorkerInt32Zero", qrv_istab4_ImageProc_clearYWorkerInt32Zero},
         {"clearYWorkerFloatZero", qrv_istab4_ImageProc_clearYWorkerFloatZero}},
        [](Images& i, Task t) {
          // There is no value in this job: each task writes the constant built into it.
          qrv_istab4_ImageProcFillJob j{i.ctx, i.dst, 0, 0, i.w, i.h};
          return t(&j);
        });
  tasks(Size::Same,
        {{"clearYWorkerUint8", qrv_istab4_ImageProc_clearYWorkerUint8},
         {"clearYWorkerUint16", qrv_istab4_ImageProc_clearYWorkerUint16},
         {"clearYWorkerInt32", qrv_istab4_ImageProc_clearYWorkerInt32},
         {"clearYWorkerFloat", qrv_istab4_ImageProc_clearYWorkerFloat}},
        [](Images& i, Task t) {
          // One 32-bit pattern goes to all four element types; as a float it is 2.5.
          qrv_istab4_ImageProcFillValueJob j{i.ctx, i.dst, 0x40200000u, 0, 0, i.w, i.h};
          return t(&j);
        });
  // Has to stand after the last operation and before the image layer's entries. main takes this
  // index as the default end of its range, so an operation appended below this line would be left
  // out of a run without arguments.
  gOperations = e.size();
  imageEntries(e);
  motionEntries(e);
  return e;
}

// Each entry runs over every ordered pair from this list: 23 formats give 529 pairs, and with nine
// widths and six placements 28566 lines an entry. Adding a format adds a case for each pairing
// with the others, in both roles. The formats are printed as numbers, so the output depends on the
// values of these constants.
constexpr int32_t kSweptFormats[] = {FORMAT_UINT8,
                                     FORMAT_INT32,
                                     FORMAT_UINT16,
                                     FORMAT_FLOAT,
                                     FORMAT_UINT88,
                                     FORMAT_INT16,
                                     FORMAT_RGB161616,
                                     FORMAT_RGB888,
                                     FORMAT_BGR888,
                                     FORMAT_RGBA8888,
                                     FORMAT_BGRA8888,
                                     FORMAT_ARGB8888,
                                     FORMAT_YUV420_SEMIPLANAR,
                                     FORMAT_YVU420_SEMIPLANAR,
                                     FORMAT_YUV420_PLANAR,
                                     FORMAT_YUV422_YUYV,
                                     FORMAT_YUV422_UYVY,
                                     FORMAT_RGB565,
                                     FORMAT_YUV422_PLANAR,
                                     FORMAT_YUV422_SEMIPLANAR,
                                     FORMAT_YUV444_YUV,
                                     FORMAT_BAYER8_RGGB,
                                     FORMAT_BAYER16_RGGB};
// Plane addresses past a 16-byte boundary and row lengths past the pixels: even and odd, and 2 for
// elements aligned to two bytes but not four.
constexpr int32_t kPlacements[][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 2}, {3, 5}};

}  // namespace

// Images without pixels whose other extent is the largest int or one below, over a one-byte plane:
// every entry over every pair of formats, each case timed. Prints the cases that took longer than
// `limit` seconds (none should: an image without pixels has nothing to step through).
int extents(qrv_istab4_ImageProc& ctx, const std::vector<Entry>& all, double limit, size_t first,
            size_t last) {
  // The bounds are clamped to the list, so a LAST beyond its end means up to the end. The two form
  // an iterator range, so first may not lie past last.
  const std::vector<Entry> list(all.begin() + std::min(first, all.size()),
                                all.begin() + std::min(last, all.size()));
  // All images point into this one small buffer. That is enough because an image without pixels
  // gives an operation nothing to read or write.
  static uint8_t plane[64];
  // Fills in the descriptor by hand, without buffers and without passing through the init call
  // that Picture uses. Sizes come in as 64-bit numbers and are capped here: a width of INT32_MAX +
  // 3 becomes INT32_MAX.
  auto image = [](int32_t format, int64_t w, int64_t h) {
    qrv_istab4_Image im{};
    qrv_istab4_construct_Image(&im, nullptr);
    im.width = static_cast<int32_t>(std::min<int64_t>(w, INT32_MAX));
    im.height = static_cast<int32_t>(std::min<int64_t>(h, INT32_MAX));
    im.format = format;
    im.external = 1;
    // Every plane gets the same address and a pitch of 1, whatever the format.
    for (auto& p : im.planes) p = {plane, 1};
    return im;
  };
  int slow = 0;
  for (const Entry& entry : list)
    for (const int32_t df : kSweptFormats)
      for (const int32_t sf : kSweptFormats)
        for (const int32_t big : {INT32_MAX, INT32_MAX - 1})
          for (const bool tall : {true, false}) {
            // Exactly one of the two extents is 0. They are held in 64 bits so that the roundings
            // below cannot overflow: (INT32_MAX + 1) / 2 is 1073741824 here, whereas the sum would
            // overflow an int32_t.
            const int64_t w = tall ? 0 : big, h = tall ? big : 0;
            int64_t dw = w, dh = h;
            if (entry.size == Size::Half) dw = (w + 1) / 2, dh = (h + 1) / 2;
            // An extent of 0 has to stay 0. Adding 3 to it would give the destination three
            // columns and up to INT32_MAX rows, and it would no longer be an image without pixels.
            if (entry.size == Size::Larger) dw = w ? w + 3 : 0, dh = h ? h + 2 : 0;
            // The empty extent changes sides with the rest, so the destination has no pixels
            // either.
            if (entry.size == Size::Transposed) dw = h, dh = w;
            auto dst = image(df, dw, dh), src = image(sf, w, h), src2 = image(sf, w, h),
                 weight = image(FORMAT_UINT8, w, h), p1 = image(df, w, h), p2 = image(df, w, h);
            Images images{
                &ctx, &dst, &src, &src2, &weight, &p1, &p2, static_cast<int32_t>(w), static_cast<int32_t>(h)};
            // The steady clock cannot be set back or forward during a case, so the difference is a
            // true duration.
            const auto t0 = std::chrono::steady_clock::now();
            const praxon::KitStatus s = entry.run(images);
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            // Only slow cases are printed, with their status; a refusal counts as good as a
            // success as long as it comes quickly.
            if (seconds > limit) {
              std::printf("%s|%d|%d|%lld x %lld|%08x|%.2f s\n", entry.name, df, sf, static_cast<long long>(w),
                          static_cast<long long>(h), s, seconds);
              // Flushed at once, so that the line is already out if a later case runs so long that
              // the program is stopped.
              std::fflush(stdout);
              ++slow;
            }
          }
  std::printf("%d slow cases\n", slow);
  // A separate exit code, so that a script can tell slow cases from a failed start, which is 1.
  return slow ? 3 : 0;
}

// element_sweep [FIRST LAST]: the entries FIRST to LAST - 1 (the kit's operations and tasks by default;
// the image layer's conversions and fills follow them, then the tracker's image entries).
// element_sweep extents [LIMIT [FIRST LAST]]: the timed cases of images without pixels (0.05 s by
// default).
int main(int argc, char** argv) {
  // All memory of the environment comes from these 8 MiB. The vector is static and outlives both
  // the environment and the context.
  static std::vector<uint8_t> arena(8 << 20);
  qrv_istab4_Env env{};
  if (qrv_istab4_construct_Env(&env, arena.data(), static_cast<int32_t>(arena.size())) != 0) return 1;
  qrv_istab4_ImageProc ctx{};
  // The environment must be constructed first, since the context keeps a pointer to it.
  qrv_istab4_construct_ImageProc(&ctx, &env);
  qrv_istab4_ImageProc_init(&ctx);
  // This call also sets gOperations, so it has to come before the default range is worked out
  // below.
  const auto list = entries();
  // Has to be tested before the numeric arguments, as stoul would throw on this word. A range is
  // read only when both of its ends are given; otherwise all entries are timed, including the
  // image layer's and the tracker's, which the plain sweep leaves out by default.
  if (argc > 1 && std::string(argv[1]) == "extents")
    return extents(ctx, list, argc > 2 ? std::stod(argv[2]) : 0.05, argc > 4 ? std::stoul(argv[3]) : 0,
                   argc > 4 ? std::stoul(argv[4]) : list.size());
  // The range counts only when both numbers are given; a single one is ignored and the default
  // applies.
  const size_t first = argc > 2 ? std::stoul(argv[1]) : 0,
               last = argc > 2 ? std::stoul(argv[2]) : gOperations;
  // Odd, so that layouts sharing chroma between two rows end with an unpaired one, and halving has
  // to round: 5 rows give 3.
  constexpr int32_t kHeight = 5;
  // A LAST beyond the list is harmless, and an empty or reversed range prints nothing.
  for (size_t n = first; n < last && n < list.size(); ++n) {
    const Entry& entry = list[n];
    for (const int32_t df : kSweptFormats)
      for (const int32_t sf : kSweptFormats)
        for (int32_t w = 1; w <= 9; ++w)
          for (const auto& placement : kPlacements) {
            const int32_t off = placement[0], pad = placement[1], h = kHeight;
            // The destination starts at the source's size and is then adapted. For a width of 9,
            // Half gives 5 x 3, Larger 12 x 7 and Transposed 5 x 9.
            int32_t dw = w, dh = h;
            if (entry.size == Size::Half) dw = (w + 1) / 2, dh = (h + 1) / 2;
            if (entry.size == Size::Larger) dw = w + 3, dh = h + 2;
            if (entry.size == Size::Transposed) dw = h, dh = w;
            praxon::KitStatus s = 0;
            bool inside = true;
            // Both pixel hashes start from the same value, so they are equal at the end when the
            // two passes left the same pixels.
            uint64_t hash = 1469598103934665603ull, pixels[2] = {hash, hash};
            // The same case runs twice on the same pixels, with only the guards changed. Anything
            // that differs afterwards must have come from bytes outside the pixels or from state
            // kept between runs.
            for (int pass = 0; pass < 2; ++pass) {
              // Set before the images are built, because each takes its guard in its constructor.
              kGuard = pass == 0 ? 0xE7 : 0x3C;
              kGuardStep = pass == 0 ? 1 : 7;
              // The seeds are fixed and differ from image to image, so each pass starts from the
              // same pixels and no two images have the same guard. The destination is filled with
              // noise too: pixels that an operation leaves alone keep known bytes, so a row it
              // skips shows in the hash.
              Picture dst(df, dw, dh, off, pad, 11), src(sf, w, h, off, pad, 12),
                  src2(sf, w, h, off, pad, 13);
              // p1 and p2 follow the source's size, not dw x dh, which suits the one operation and
              // the one task that write to them, both with a destination of equal size.
              Picture weight(FORMAT_UINT8, w, h, off, pad, 14), p1(df, w, h, off, pad, 15),
                  p2(df, w, h, off, pad, 16);
              Images images{&ctx,      &dst.image, &src.image, &src2.image, &weight.image, &p1.image,
                            &p2.image, w,          h};
              s = entry.run(images);
              // The inputs are checked and hashed along with the outputs, so an operation that
              // alters one of its sources is noticed. The order of this list is part of the hash.
              for (const Picture* p : {&dst, &src, &src2, &weight, &p1, &p2}) {
                inside = inside && p->inside();
                // Taken in both passes, each into its own slot, for the comparison after the loop.
                p->hashPixels(pixels[pass]);
                // Only the first pass counts here: this hash covers the guards, and those are
                // different in the second.
                if (pass == 0) p->hash(hash);
              }
              // Mixes in the numbers that the cost entries return, with one exclusive or and one
              // multiplication. For the other entries the value is 0 and the hash stays as it is.
              if (pass == 0 && gReturned) hash = (hash ^ gReturned) * 1099511628211ull;
              // Cleared after each pass, so that a value cannot reach the next case or an entry
              // that returns no numbers.
              gReturned = 0;
            }
            // The guards alone show only writes. Should an operation let a guard byte flow into
            // its result, that byte differs between the passes and so, as a rule, do the pixels,
            // which turns the field to 0.
            inside = inside && pixels[0] == pixels[1];
            // One line for each case, refusals included, in an order given by the loops alone, so
            // that two outputs can be set side by side.
            std::printf("%s|%d|%d|%d|%d|%d|%08x|%d|%016llx\n", entry.name, df, sf, w, off, pad, s,
                        inside ? 1 : 0, static_cast<unsigned long long>(hash));
          }
  }
  // Taken down in the reverse order of construction, because the context refers to the
  // environment. The environment's own status decides the exit code: 2 when it is not 0.
  qrv_istab4_destruct_ImageProc(&ctx);
  return qrv_istab4_destruct_Env(&env) == 0 ? 0 : 2;
}
