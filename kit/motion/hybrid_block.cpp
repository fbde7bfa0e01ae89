// The hybrid templates, which track weak features by block matching and strong ones by the gradient
// search, and the operation table of every aligner kind.

#include <cstring>

#include "kit/motion/block_aligner.h"

using namespace praxon;

namespace {

template <auto F>
struct Slot;
// The specialisation takes the function's own type apart, so the template type, result and
// arguments are deduced from F and the table entry cannot drift from the function it forwards to.
template <class T, class R, class... A, R (*F)(T*, A...)>
struct Slot<F> {
  static R call(void* tpl, A... a) { return F(static_cast<T*>(tpl), a...); }
};
template <auto F>
struct SizeSlot;
// The size query takes a const template, so its table entry has a const void pointer and needs a
// wrapper apart from Slot.
template <class T, int32_t (*F)(const T*)>
struct SizeSlot<F> {
  static int32_t call(const void* tpl) { return F(static_cast<const T*>(tpl)); }
};

// Four bytes of sub-kind followed by 136 for the sub-template's record, reported alike whichever
// matcher the template holds.
constexpr int32_t kHybridPackedSize = 140;
// These are kind numbers of qrv_istab4_KinetraBlock_getFuncTbl, and pack writes them into the
// record, so renumbering them would change how stored templates are read.
constexpr int32_t kGradient = 0, kBlock = 1, kBlockWithReliability = 3;

// The table has to be filled before the sub-template is initialised, because init is itself
// reached through it. Callers pass plain kinds only, so a hybrid never nests in a hybrid.
KitStatus initHybrid(qrv_istab4_KinetraBlockHybrid* tpl, const qrv_istab4_Image* img, int32_t x, int32_t y,
                     int32_t score, int32_t subKind) {
  if (!tpl) return STATUS_FAILED;
  tpl->subKind = subKind;
  qrv_istab4_KinetraBlock_getFuncTbl(&tpl->table, subKind);
  return tpl->table.init(&tpl->sub, img, x, y, score);
}

}  // namespace

extern "C" {

// The table is emptied before the kind is looked at, so an unknown kind leaves null entries, which
// the hybrid's alignment and pack test for. Kinds 1 and 3 differ only in their alignment, kinds 2
// and 4 only in their init.
KitStatus qrv_istab4_KinetraBlock_getFuncTbl(qrv_istab4_KinetraBlockFuncTbl* table, int32_t kind) {
  if (!table) return STATUS_BAD_ARGUMENT;
  *table = {};
  switch (kind) {
    case 0:
      *table = {Slot<qrv_istab4_KinetraBlockICIA7x7_init>::call,
                Slot<qrv_istab4_KinetraBlockICIA7x7_alignment>::call,
                SizeSlot<qrv_istab4_KinetraBlockICIA7x7_getPackedSize>::call,
                Slot<qrv_istab4_KinetraBlockICIA7x7_pack>::call,
                Slot<qrv_istab4_KinetraBlockICIA7x7_unpack>::call};
      return STATUS_OK;
    case 1:
    case 3:
      *table = {Slot<qrv_istab4_KinetraBlockBM7x7_init>::call,
                kind == 1 ? Slot<qrv_istab4_KinetraBlockBM7x7_alignment>::call
                          : Slot<qrv_istab4_KinetraBlockBM7x7_alignmentWithRel>::call,
                SizeSlot<qrv_istab4_KinetraBlockBM7x7_getPackedSize>::call,
                Slot<qrv_istab4_KinetraBlockBM7x7_pack>::call,
                Slot<qrv_istab4_KinetraBlockBM7x7_unpack>::call};
      return STATUS_OK;
    case 2:
    case 4:
      *table = {kind == 2 ? Slot<qrv_istab4_KinetraBlockHybrid_init>::call
                          : Slot<qrv_istab4_KinetraBlockHybrid_init2>::call,
                Slot<qrv_istab4_KinetraBlockHybrid_alignment>::call,
                SizeSlot<qrv_istab4_KinetraBlockHybrid_getPackedSize>::call,
                Slot<qrv_istab4_KinetraBlockHybrid_pack>::call,
                Slot<qrv_istab4_KinetraBlockHybrid_unpack>::call};
      return STATUS_OK;
    default:
      return STATUS_BAD_ARGUMENT;
  }
}

// The limit belongs to the block matcher: a score of 30 selects it, 31 the gradient search.
KitStatus qrv_istab4_KinetraBlockHybrid_init(qrv_istab4_KinetraBlockHybrid* tpl, const qrv_istab4_Image* img,
                                             int32_t x, int32_t y, int32_t score) {
  return initHybrid(tpl, img, x, y, score, score <= 30 ? kBlock : kGradient);
}

// As above with the limit at 50, and with the block matching that also reports a reliability.
KitStatus qrv_istab4_KinetraBlockHybrid_init2(qrv_istab4_KinetraBlockHybrid* tpl, const qrv_istab4_Image* img,
                                              int32_t x, int32_t y, int32_t score) {
  return initHybrid(tpl, img, x, y, score, score <= 50 ? kBlockWithReliability : kGradient);
}

KitStatus qrv_istab4_KinetraBlockHybrid_alignment(qrv_istab4_KinetraBlockHybrid* tpl,
                                                  const qrv_istab4_Image* img, int32_t* xQ15, int32_t* yQ15,
                                                  const int32_t* radius, int32_t* reliability) {
  // A template without a table is passed over with STATUS_OK, leaving the position and reliability
  // as the caller set them.
  if (!tpl || !radius || !tpl->table.alignment) return STATUS_OK;
  // The caller supplies two radii and the sub-aligner gets a pointer to its own: with {3, 1} the
  // gradient search sees 3 and block matching 1.
  const int32_t* r = tpl->subKind == kGradient ? &radius[0] : &radius[1];
  return tpl->table.alignment(&tpl->sub, img, xQ15, yQ15, r, reliability);
}

int32_t qrv_istab4_KinetraBlockHybrid_getPackedSize(const qrv_istab4_KinetraBlockHybrid*) {
  return kHybridPackedSize;
}

KitStatus qrv_istab4_KinetraBlockHybrid_pack(qrv_istab4_KinetraBlockHybrid* tpl, uint8_t* out, int32_t x,
                                             int32_t y, int32_t score) {
  if (!tpl || !out || !tpl->table.pack) return STATUS_BAD_ARGUMENT;
  // The sub-kind goes first because unpack must know it before it can choose who reads the rest;
  // out needs room for the full packed size.
  putLe32(out, tpl->subKind);
  return tpl->table.pack(&tpl->sub, out + 4, x, y, score);
}

KitStatus qrv_istab4_KinetraBlockHybrid_unpack(qrv_istab4_KinetraBlockHybrid* tpl, int32_t* x, int32_t* y,
                                               int32_t* score, const uint8_t* in) {
  if (!tpl || !in) return STATUS_BAD_ARGUMENT;
  const int32_t subKind = getLe32(in);
  // Only a plain template fits the storage of a sub-template.
  if (subKind != kGradient && subKind != kBlock && subKind != kBlockWithReliability)
    return STATUS_BAD_ARGUMENT;
  // Nothing in the template changes until the sub-kind has been accepted. The function pointers
  // are not part of the record and are looked up again here.
  tpl->subKind = subKind;
  qrv_istab4_KinetraBlock_getFuncTbl(&tpl->table, subKind);
  return tpl->table.unpack(&tpl->sub, x, y, score, in + 4);
}

}  // extern "C"
