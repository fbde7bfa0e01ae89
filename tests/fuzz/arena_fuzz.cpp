// The two kits' heaps over a caller's buffer, as their users may call them: allocations of any size,
// releases of live blocks in any order, releases of blocks already given back, of addresses inside a
// block and of NULL. Checked: blocks lie inside the buffer, apart and aligned; their contents survive
// the other calls; a release that the header refuses changes nothing; and the heap ends whole and
// empty once every live block is back.

#include <cstring>
#include <map>

#include "denoiser/runtime/heap.h"
#include "fuzz/fuzz.h"
#include "kit/runtime/env.h"

namespace praxon::fuzz {
namespace {

// The blocks that a heap handed out, each filled with its own byte.
struct Live {
  std::map<uint8_t*, int32_t> blocks;  // address, bytes asked
  std::vector<uint8_t*> released;      // given back once, not handed out again since

  void add(uint8_t* p, int32_t n, const uint8_t* lo, const uint8_t* hi, int align) {
    FUZZ_CHECK(p >= lo && p + n <= hi, "a block of %d bytes outside the buffer", n);
    FUZZ_CHECK(reinterpret_cast<uintptr_t>(p) % align == 0, "a block at %p, not aligned to %d",
               static_cast<void*>(p), align);
    auto next = blocks.lower_bound(p);
    if (next != blocks.end()) FUZZ_CHECK(p + n <= next->first, "a block of %d bytes overlaps the next", n);
    if (next != blocks.begin()) {
      auto prev = std::prev(next);
      FUZZ_CHECK(prev->first + prev->second <= p, "a block overlaps the one before");
    }
    blocks[p] = n;
    std::memset(p, static_cast<int>(reinterpret_cast<uintptr_t>(p) >> 4), static_cast<size_t>(n));
    std::erase(released, p);
  }
  void verify() const {
    for (const auto& [p, n] : blocks)
      for (int32_t i = 0; i < n; ++i)
        FUZZ_CHECK(p[i] == static_cast<uint8_t>(reinterpret_cast<uintptr_t>(p) >> 4),
                   "byte %d of a live block of %d changed", i, n);
  }
};

int32_t anySize(FuzzedDataProvider& in) {
  if (in.ConsumeIntegralInRange<int>(0, 9) == 0)
    return edgy(in, {-1, 0, INT32_MIN, INT32_MAX, 1 << 20, 65536});
  return in.ConsumeIntegralInRange<int32_t>(1, in.ConsumeBool() ? 64 : 4096);
}

// The multi-frame kit's heap: 16-byte blocks; a refused release is STATUS_BAD_STATE.
struct KitHeap {
  static constexpr int kAlign = 16;
  static constexpr KitStatus kRefused = STATUS_BAD_STATE;
  qrv_istab4_Heap2 heap{};
  explicit KitHeap(std::vector<uint8_t>& b) {
    FUZZ_CHECK(qrv_istab4_construct_Heap2(&heap, b.data(), static_cast<int32_t>(b.size())) == 0, "no heap");
  }
  void* alloc(int32_t n) { return qrv_istab4_Heap2_malloc(&heap, n); }
  KitStatus release(void* p) { return qrv_istab4_Heap2_free(&heap, p); }
  bool intact() const { return qrv_istab4_Heap2_checks(&heap) == 1; }
  // What a refused release must leave as it was.
  std::vector<intptr_t> state() const {
    return {heap.bytesInUse, heap.blockCount, reinterpret_cast<intptr_t>(heap.root)};
  }
  bool emptyAtEnd(size_t) { return qrv_istab4_destruct_Heap2(&heap) == 0; }
};

// The spatial kit's heap: 4-byte blocks; a refused release is STATUS_FAILED.
struct SpatialHeap {
  static constexpr int kAlign = 4;
  static constexpr KitStatus kRefused = STATUS_FAILED;
  qrv_nr_Heap heap{};
  explicit SpatialHeap(std::vector<uint8_t>& b) {
    FUZZ_CHECK(qrv_nr_construct_Heap(&heap, b.data(), static_cast<uint32_t>(b.size())) == 0, "no heap");
  }
  void* alloc(int32_t n) { return qrv_nr_Heap_malloc(&heap, static_cast<uint32_t>(n)); }
  KitStatus release(void* p) { return qrv_nr_Heap_free(&heap, p); }
  bool intact() const { return qrv_nr_Heap_checks(&heap) == 1; }
  std::vector<intptr_t> state() const { return {reinterpret_cast<intptr_t>(heap.freeHead)}; }
  // Empty again: half the buffer in one block.
  bool emptyAtEnd(size_t bytes) {
    void* half = qrv_nr_Heap_malloc(&heap, static_cast<uint32_t>(bytes / 2));
    qrv_nr_Heap_free(&heap, half);
    qrv_nr_destruct_Heap(&heap);
    return bytes < 256 || half != nullptr;
  }
};

template <class Heap>
void run(FuzzedDataProvider& in, std::vector<uint8_t>& buffer) {
  Heap heap(buffer);
  Live live;
  const uint8_t* lo = buffer.data();
  const uint8_t* hi = buffer.data() + buffer.size();
  for (int step = 0; step < 64 && in.remaining_bytes() > 0; ++step) {
    const int what = in.ConsumeIntegralInRange<int>(0, 5);
    if (what <= 1 || live.blocks.empty()) {
      const int32_t n = anySize(in);
      auto* p = static_cast<uint8_t*>(heap.alloc(n));
      if (p && n > 0) live.add(p, n, lo, hi, Heap::kAlign);
    } else {
      uint8_t* p = nullptr;
      bool livePick = false;
      if (what == 2 && !live.released.empty()) {
        p = live.released[in.ConsumeIntegralInRange<size_t>(0, live.released.size() - 1)];
      } else {
        auto it =
            std::next(live.blocks.begin(), in.ConsumeIntegralInRange<size_t>(0, live.blocks.size() - 1));
        p = it->first;
        livePick = true;
        if (what == 3) {  // an address inside the block
          p += in.ConsumeIntegralInRange<int32_t>(1, std::max(1, it->second - 1));
          livePick = false;
          if (live.blocks.count(p)) p = nullptr;
        }
      }
      if (!p) continue;
      const std::vector<intptr_t> before = heap.state();
      const KitStatus s = heap.release(p);
      if (livePick) {
        FUZZ_CHECK(s == 0, "the release of a live block gave 0x%08x", s);
        live.blocks.erase(p);
        live.released.push_back(p);
      } else {
        // Already free, or no block: refused, and nothing changed.
        FUZZ_CHECK(s == Heap::kRefused, "the release of %s gave 0x%08x",
                   what == 2 ? "a freed block" : "no block", s);
        FUZZ_CHECK(heap.state() == before, "a refused release changed the heap");
      }
      FUZZ_CHECK(heap.intact(), "the heap is damaged");
    }
    live.verify();
  }
  for (const auto& [p, n] : live.blocks) FUZZ_CHECK(heap.release(p) == 0, "a live block refused");
  FUZZ_CHECK(heap.intact(), "the heap is damaged at the end");
  FUZZ_CHECK(heap.emptyAtEnd(buffer.size()), "the heap is not whole and empty at the end");
}

}  // namespace
}  // namespace praxon::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace praxon::fuzz;
  if (size < 1) return 0;
  FuzzedDataProvider in(data + 1, size - 1);
  std::vector<uint8_t> buffer(in.ConsumeIntegralInRange<size_t>(0, 1) == 0
                                  ? in.ConsumeIntegralInRange<size_t>(16, 512)
                                  : in.ConsumeIntegralInRange<size_t>(512, 65536));
  if (data[0] & 1)
    run<SpatialHeap>(in, buffer);
  else
    run<KitHeap>(in, buffer);
  return 0;
}
