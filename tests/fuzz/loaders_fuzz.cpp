// The loaders of outside data: the tracker's feature-data blob and the two eye cascades. Each input
// edits a valid original (a blob dumped from a tracker that saw a textured frame, the built-in
// cascades), or, for the blob, is the data itself. Checked: a refusal leaves the tracker as it was, a
// loaded blob holds only template positions inside their level, a loaded cascade scans integral
// images of the caller's without reading outside them, and every block goes back to its arena or
// manager.

#include <plinth/mmem.h>
#include <plinth/mmem_stats.h>

#include <cstring>
#include <memory>

#include "agegender/core/core_api.h"
#include "agegender/eyes/lut_cascade.h"
#include "agegender/eyes/savemem_cascade.h"
#include "agegender/models/models.h"
#include "fuzz/fuzz.h"
#include "kit/motion/kinetra.h"

namespace praxon::fuzz {
namespace {

using agegender::kDepth32S;
using agegender::kDepth8U;
using agegender::kImageTag;

// One frame size serves the dumping tracker, the loading tracker and every texture, so a dumped
// blob fits the tracker that loads it.
constexpr int32_t kW = 320, kH = 240;

// The seed is fixed at 99, so two calls differ only by the shift: texture(3, 0) at x holds what
// texture(0, 0) holds at x + 3. That lets a tracker match one against the other.
std::vector<uint8_t> texture(int32_t dx, int32_t dy) {
  std::vector<uint8_t> px(static_cast<size_t>(kW) * kH);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x)
      px[static_cast<size_t>(y) * kW + x] = patternAt(Pattern::Blocks, 99, x, y, dx, dy);
  return px;
}

// Runs before Kinetra_init. Both trackers are set up here, because a blob dumped under one set of
// parameters is meant to be loaded under the same set.
void configure(qrv_istab4_Kinetra* t, qrv_istab4_Env* env) {
  qrv_istab4_construct_Kinetra(t, env);
  t->pixelBudget = kW * kH;
  t->minLevelArea = 8640;
  t->maxPoints = 96;
  t->solverKind = 3;
  t->solverMode = 3;
  t->prealignRange = 0;
  t->normalizeLevel0 = 0;
}

// The image is built over the caller's vector with no arena behind it, so px has to stay alive and
// keep its size while the image is in use.
qrv_istab4_Image view(std::vector<uint8_t>& px) {
  qrv_istab4_Image img;
  qrv_istab4_construct_Image(&img, nullptr);
  qrv_istab4_Image_init(&img, kW, kH, px.data(), FORMAT_UINT8);
  return img;
}

// Blobs of a tracker that saw the texture, with and without the coarsest level's pixels.
const std::vector<uint8_t>& originalBlob(int32_t withImage) {
  static std::vector<uint8_t> blobs[2];
  // The reference points into a static array, so the caller may hold it after the return. Any
  // nonzero withImage selects slot 1.
  std::vector<uint8_t>& blob = blobs[withImage ? 1 : 0];
  // The reference tracker runs once per variant; later inputs reuse the stored bytes, which is why
  // callers copy them before editing.
  if (blob.empty()) {
    static std::vector<uint8_t> arena(16 << 20);
    qrv_istab4_Env env{};
    qrv_istab4_construct_Env(&env, arena.data(), static_cast<int32_t>(arena.size()));
    qrv_istab4_Kinetra t{};
    configure(&t, &env);
    FUZZ_CHECK(qrv_istab4_Kinetra_init(&t, kW, kH) == 0, "the reference tracker could not start");
    std::vector<uint8_t> px = texture(0, 0);
    qrv_istab4_Image img = view(px);
    FUZZ_CHECK(qrv_istab4_Kinetra_setBaseImage(&t, &img) == 0, "the reference tracker took no base");
    int32_t size = 0;
    qrv_istab4_Kinetra_getFeatDataSize(&t, &size, withImage);
    // The dump call takes no length, so the buffer must first get the size queried with the same
    // withImage.
    blob.resize(static_cast<size_t>(size));
    FUZZ_CHECK(qrv_istab4_Kinetra_dumpFeatData(&t, blob.data(), withImage) == 0, "no dump");
    qrv_istab4_destruct_Kinetra(&t);
    qrv_istab4_destruct_Env(&env);
  }
  return blob;
}

// Overwrites one to four bytes at a chosen offset with a chosen or an edge value.
void edit(FuzzedDataProvider& in, std::vector<uint8_t>& data, size_t from, const std::vector<size_t>& keep) {
  // Also keeps size() - 1 below from wrapping on empty data.
  if (data.size() <= from) return;
  size_t at = in.ConsumeIntegralInRange<size_t>(from, data.size() - 1);
  // A hit on a kept word drops the edit instead of choosing another offset. The test precedes the
  // alignment below, yet suffices because kept offsets are multiples of 4: at = 27 with width 4
  // becomes 24 and writes 24 to 27, clear of a kept word at 20.
  for (size_t k : keep)
    if (at >= k && at < k + 4) return;
  const int width = pick(in, {1, 4, 2});
  const uint32_t value = in.ConsumeBool()
                             ? in.ConsumeIntegral<uint32_t>()
                             : pick<uint32_t>(in, {0, 1, 0xFF, 0x7FFF, 0x8000, 32000, 0x7FFFFFFF, 0x80000000u,
                                                   0xFFFFFFFFu, 320, 240, 160, 120});
  // Rounds down to a multiple of the width; the mask works only because the widths are powers of
  // two.
  at &= ~static_cast<size_t>(width - 1);
  // Low byte first: 0x7FFF at width 2 writes FF 7F. The size test cuts a write at the end, so with
  // 10 bytes and at = 8, width 4 changes only bytes 8 and 9.
  for (int b = 0; b < width && at + b < data.size(); ++b)
    data[at + b] = static_cast<uint8_t>(value >> (8 * b));
}

void blob(FuzzedDataProvider& in) {
  static std::vector<uint8_t> arena(16 << 20);
  qrv_istab4_Env env{};
  qrv_istab4_construct_Env(&env, arena.data(), static_cast<int32_t>(arena.size()));
  qrv_istab4_Kinetra t{};
  configure(&t, &env);
  FUZZ_CHECK(qrv_istab4_Kinetra_init(&t, kW, kH) == 0, "the tracker could not start");
  std::vector<uint8_t> data;
  // One choice in six feeds raw bytes. A spent input lands here too and gives an empty blob,
  // passed as a null pointer with length 0.
  if (in.ConsumeIntegralInRange<int>(0, 5) == 0) {
    data = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 4096));
  } else {
    data = originalBlob(in.ConsumeBool() ? 1 : 0);
    // No words are kept here, unlike in the cascades: this loader is told the length, so counts
    // may be damaged as well.
    for (int e = in.ConsumeIntegralInRange<int>(0, 6); e > 0; --e) edit(in, data, 0, {});
    // Now and then the blob is cut short, down to nothing, or grown by up to 8 zero bytes, so
    // length and content disagree.
    if (in.ConsumeIntegralInRange<int>(0, 7) == 0)
      data.resize(in.ConsumeIntegralInRange<size_t>(0, data.size() + 8));
  }
  const int32_t before = t.state;
  const KitStatus s = qrv_istab4_Kinetra_loadFeatData(&t, data.empty() ? nullptr : data.data(),
                                                      static_cast<int32_t>(data.size()));
  // Narrower than the kit's full list of codes: a general failure, for one, stops the run.
  FUZZ_CHECK(s == 0 || s == STATUS_BAD_ARGUMENT || s == STATUS_BAD_STATE || s == STATUS_NO_MEMORY,
             "loadFeatData gave 0x%08x", s);
  if (s != 0) {
    FUZZ_CHECK(t.state == before, "a refused blob changed the state from %d to %d", before, t.state);
  } else {
    // Upper bounds are exclusive: on a level 320 wide, x may reach 319.
    for (int32_t l = 0; l < t.levelNum; ++l) {
      const qrv_istab4_KinetraFPList& list = t.pointLists[l];
      const qrv_istab4_Image& level = t.basePyramid[l];
      for (int32_t i = 0; i < list.count; ++i)
        FUZZ_CHECK(list.x[i] >= 0 && list.x[i] < level.width && list.y[i] >= 0 && list.y[i] < level.height,
                   "level %d (%d x %d) took a template at (%d, %d)", l, level.width, level.height, list.x[i],
                   list.y[i]);
    }
    // The loaded tracker follows a moved frame.
    std::vector<uint8_t> px =
        texture(in.ConsumeIntegralInRange<int32_t>(-5, 5), in.ConsumeIntegralInRange<int32_t>(-5, 5));
    qrv_istab4_Image img = view(px);
    // No setBaseImage comes first, since the loaded blob takes the place of the base frame.
    // Running out of arena is the one failure accepted.
    const KitStatus added = qrv_istab4_Kinetra_addImage(&t, &img);
    FUZZ_CHECK(added == 0 || added == STATUS_NO_MEMORY, "addImage after a load gave 0x%08x", added);
  }
  // The tracker goes before the arena that it was built on, so that whatever it still holds shows
  // up in the arena's own check.
  FUZZ_CHECK(qrv_istab4_destruct_Kinetra(&t) == 0, "the tracker did not come apart");
  FUZZ_CHECK(qrv_istab4_destruct_Env(&env) == 0, "the tracker's arena leaked or was damaged");
}

// The stages' count words of the fine format: a stage is 60 + 208 n bytes.
std::vector<size_t> fineCounts(const std::vector<uint8_t>& d) {
  // Copies the word out, because a byte vector should not be read through an int pointer.
  auto word = [&](size_t at) {
    int32_t v;
    std::memcpy(&v, &d[at], 4);
    return v;
  };
  std::vector<size_t> counts = {4};
  size_t at = 20;
  // Expects unedited data, as the counts steer the walk. A first stage with n = 3 takes 60 + 208 *
  // 3 = 684 bytes, so the second starts at 20 + 684 = 704.
  for (int32_t s = 0, n = word(4); s < n && at + 4 <= d.size(); ++s) {
    counts.push_back(at);
    at += 60 + 208 * static_cast<size_t>(word(at));
  }
  return counts;
}

// Of the coarse format: 52 bytes a stage, then features of 200 bytes, 204 for type 4.
std::vector<size_t> coarseCounts(const std::vector<uint8_t>& d) {
  auto word = [&](size_t at) {
    int32_t v;
    std::memcpy(&v, &d[at], 4);
    return v;
  };
  std::vector<size_t> counts = {4};
  size_t at = 16;
  // The bound covers the stage's whole fixed part, so all eleven counts, the last at at + 44, can
  // be read.
  for (int32_t s = 0, n = word(4); s < n && at + 52 <= d.size(); ++s) {
    counts.push_back(at);
    for (int t = 0; t < 11; ++t) counts.push_back(at + 4 + 4 * static_cast<size_t>(t));
    size_t bytes = 52;
    // Two features of type 0 and one of type 4 make a stage of 52 + 2 * 200 + 204 = 656 bytes.
    for (int t = 0; t < 11; ++t) bytes += static_cast<size_t>(word(at + 4 + 4 * t)) * (t == 4 ? 204 : 200);
    at += bytes;
  }
  return counts;
}

void cascades(FuzzedDataProvider& in) {
  static std::vector<uint8_t> block(8u << 20);
  MHandle manager = MMemMgrCreate(block.data(), block.size());
  const bool fine = in.ConsumeBool();
  // The loaders take no length: an edit keeps the words that lay the data out, and the copy has room
  // after its end.
  std::vector<uint8_t> data =
      fine ? std::vector<uint8_t>(AGEGENDER_TQEL_cascBlink_Save_Mem_Eye_Open,
                                  AGEGENDER_TQEL_cascBlink_Save_Mem_Eye_Open +
                                      sizeof AGEGENDER_TQEL_cascBlink_Save_Mem_Eye_Open)
           : std::vector<uint8_t>(cascade_eyelocation_v14,
                                  cascade_eyelocation_v14 + sizeof cascade_eyelocation_v14);
  // Taken before the first edit, while the counts still describe the layout.
  const std::vector<size_t> keep = fine ? fineCounts(data) : coarseCounts(data);
  for (int e = in.ConsumeIntegralInRange<int>(1, 8); e > 0; --e) edit(in, data, 0, keep);
  // Grown only after the edits, so that they fall on real cascade bytes and not on the zero
  // padding.
  data.resize(data.size() + 65536, 0);
  const int32_t scales = pick(in, {6, 1, 0, -1, 12});
  if (fine) {
    AGEGENDER_vkHidScaledHaarCascade* c =
        AGEGENDER_vkLoadHidScaledHaarCascade_SAVEMEM(data.data(), scales, manager);
    // Null is an accepted answer to edited data; the block count at the end still applies to it.
    if (c != nullptr) {
      // Integral images of the caller's own, so that a read outside them is seen.
      const int32_t w = 64, h = 48;
      std::vector<uint8_t> gray(static_cast<size_t>(w) * h);
      for (size_t i = 0; i < gray.size(); ++i)
        gray[i] =
            patternAt(Pattern::Noise, 5, static_cast<int32_t>(i % w), static_cast<int32_t>(i / w), 0, 0);
      // Integral images have one more row and column than the picture: 65 x 49 here, with rows of
      // 260 bytes. The squares fit 32 bits, since 64 * 48 * 255 * 255 is 199,756,800.
      std::vector<int32_t> sums(static_cast<size_t>(w + 1) * (h + 1)), squares(sums.size());
      AGEGENDER_qvkImage image{kImageTag, w, h, kDepth8U, 1, w, gray.data()};
      AGEGENDER_qvkImage sum{
          kImageTag, w + 1, h + 1, kDepth32S, 1, (w + 1) * 4, reinterpret_cast<uint8_t*>(sums.data())};
      AGEGENDER_qvkImage square{
          kImageTag, w + 1, h + 1, kDepth32S, 1, (w + 1) * 4, reinterpret_cast<uint8_t*>(squares.data())};
      AGEGENDER_qvkIntegral(&image, &sum, &square);
      // The cascade now refers to the local vectors, so it has to be scanned and freed inside this
      // scope.
      c->integral = sum;
      c->squaredIntegral = square;
      // One index picks both the scale and its factor table, which belong together.
      const int32_t k = in.ConsumeIntegralInRange<int32_t>(0, 11);
      const double s = AGEGENDER_pre_scale115[k];
      AGEGENDER_vkSetHaarCascadeScale(c, s);
      AGEGENDER_vkScaleHaarFeatures(c, AGEGENDER_pre_factorTable115[k]);
      // The scaled window, rounded to nearest, plus 2 to spare. A window 20 wide at scale 1.15
      // gives 23 + 2 = 25, so x runs from 0 to 36 in steps of 3; a window too large for the
      // picture is never run.
      const int32_t span = static_cast<int32_t>(c->windowWidth * s + 0.5) + 2;
      const int32_t rows = static_cast<int32_t>(c->windowHeight * s + 0.5) + 2;
      for (int32_t y = 0; y + rows < h; y += 3)
        for (int32_t x = 0; x + span < w; x += 3) {
          // Result and margin are dropped: the scan is there for its memory reads.
          int64_t margin = 0;
          AGEGENDER_vkRunLUTHaarCascade(c, x, y, &margin);
        }
      void* cell = c;
      AGEGENDER_qvkFree(&cell, manager);
    }
  } else {
    // Only the cascade's own block is freed below, so anything else the loader leaves allocated is
    // counted at the end.
    AGEGENDER_ecl_LUTHidCascade* c = AGEGENDER_ecl_LoadLUTHidCascade(manager, data.data(), scales, 1);
    if (c != nullptr) {
      AGEGENDER_qvkMemStorage* storage = AGEGENDER_qvkCreateMemStorage(0, manager);
      AGEGENDER_qvkImage* v = AGEGENDER_qvkCreateImage({80, 80}, kDepth8U, 1, manager);
      // Either allocation may fail when the manager is full; detection is then skipped, and
      // whichever one succeeded is still released.
      if (storage && v) {
        for (int32_t i = 0; i < 80 * 80; ++i)
          v->data[i] = patternAt(Pattern::Blocks, 3, i % 80, i / 80, 0, 0);
        AGEGENDER_ecl_HaarDetectObjects(v, c, storage, manager, in.ConsumeIntegralInRange<int32_t>(0, 3));
      }
      if (v) AGEGENDER_qvkReleaseImage(&v, manager);
      if (storage) AGEGENDER_qvkReleaseMemStorage(&storage, manager);
      void* cell = c;
      AGEGENDER_qvkFree(&cell, manager);
    }
  }
  // Reached after refused loads too, so a loader that gives up halfway must have returned its
  // blocks. The count needs the manager alive, hence before the destroy.
  FUZZ_CHECK(MMemMgrUsedBlocks(manager) == 0, "the %s cascade left %zu blocks", fine ? "fine" : "coarse",
             MMemMgrUsedBlocks(manager));
  MMemMgrDestroy(manager);
}

}  // namespace
}  // namespace praxon::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace praxon::fuzz;
  // The first byte is read below, so an empty input has to leave here.
  if (size < 1) return 0;
  FuzzedDataProvider in(data + 1, size - 1);
  // The low bit of the first byte picks the loader, 0x03 the cascades and 0x02 the blob; the
  // provider starts after it, so changes to later bytes never switch loaders.
  if (data[0] & 1)
    cascades(in);
  else
    blob(in);
  return 0;
}
