/*
 * Picks one of six least-squares solvers by number at run time and routes each call to it through
 * a table of function pointers. Initialising gives back the previous solver, fills the table for
 * the new kind, takes memory for its object and then constructs and initialises it. From then on
 * the public functions check their state in one shared helper and call the slot with the held
 * object. Copying rebuilds the destination with the source's kind first, so both sides match in
 * type. The wrapper must be constructed before its first init, because init looks at the held
 * object.
 */
#include "kit/motion/milsm.h"

#include "kit/motion/arena_arrays.h"

using namespace praxon;

namespace {

// Adapts a kind's function to the table's untyped first argument.
template <auto F>
struct Thunk;
// Takes the kind's object type T and the other parameters from F itself. The generated function
// has exactly the slot's signature, so the table never calls a function through a mismatched
// pointer type; a kind function whose parameters differ from the slot's fails to compile.
template <class T, class... A, KitStatus (*F)(T*, A...)>
struct Thunk<F> {
  static KitStatus call(void* obj, A... a) { return F(static_cast<T*>(obj), a...); }
};
template <auto F>
struct CopyThunk;
// Copy needs its own adapter because its second argument is a typed object too, which Thunk would
// leave typed.
template <class T, KitStatus (*F)(T*, const T*)>
struct CopyThunk<F> {
  static KitStatus call(void* dst, const void* src) {
    return F(static_cast<T*>(dst), static_cast<const T*>(src));
  }
};

template <auto F>
constexpr auto slot = &Thunk<F>::call;

// Builds the function names from X, so a new kind must supply all twelve under this naming
// pattern. The output functions are assigned outside, as their names differ between kinds, and so
// are the operations that some kinds lack.
#define PRAXON_FILL_COMMON(obj, X)                               \
  (obj)->construct = slot<qrv_istab4_construct_##X>;             \
  (obj)->destruct = slot<qrv_istab4_destruct_##X>;               \
  (obj)->init = slot<qrv_istab4_##X##_init>;                     \
  (obj)->clear = slot<qrv_istab4_##X##_clear>;                   \
  (obj)->changeImageNum = slot<qrv_istab4_##X##_changeImageNum>; \
  (obj)->copy = &CopyThunk<qrv_istab4_##X##_copy>::call;         \
  (obj)->add = slot<qrv_istab4_##X##_add>;                       \
  (obj)->addF32 = slot<qrv_istab4_##X##_addF32>;                 \
  (obj)->addReal = slot<qrv_istab4_##X##_addReal>;               \
  (obj)->solve = slot<qrv_istab4_##X##_solve>;                   \
  (obj)->getFailureCode = slot<qrv_istab4_##X##_getFailureCode>; \
  (obj)->clearBlock = slot<qrv_istab4_##X##_clearBlock>

// Fills the table for a kind and gives the size of its object; 0 for an unknown kind.
size_t fillTable(qrv_istab4_MILsm* o, int32_t kind) {
  // Slots that a kind lacks are not written here, so the table must be cleared beforehand;
  // otherwise a slot of the previous kind would stay and be called with the wrong object.
  switch (kind) {
    case MILSM_KIND_RIGID:
      PRAXON_FILL_COMMON(o, MILsm3R);
      o->outputMvec = slot<qrv_istab4_MILsm3R_outputMvec8>;
      o->outputMvecReal = slot<qrv_istab4_MILsm3R_outputMvec8Real>;
      o->setInitialMvec = slot<qrv_istab4_MILsm3R_setInitialMvec>;
      o->setInitialMvecReal = slot<qrv_istab4_MILsm3R_setInitialMvecReal>;
      return sizeof(qrv_istab4_MILsm3R);
    case MILSM_KIND_SIMILARITY:
      // This kind takes neither starting motions nor camera parameters, so those three slots stay
      // empty.
      PRAXON_FILL_COMMON(o, MILsm4);
      o->outputMvec = slot<qrv_istab4_MILsm4_outputMvec8>;
      o->outputMvecReal = slot<qrv_istab4_MILsm4_outputMvec8Real>;
      return sizeof(qrv_istab4_MILsm4);
    case MILSM_KIND_HOMOGRAPHY:
      PRAXON_FILL_COMMON(o, MILsm8);
      o->outputMvec = slot<qrv_istab4_MILsm8_outputMvec>;
      o->outputMvecReal = slot<qrv_istab4_MILsm8_outputMvecReal>;
      o->setInitialMvec = slot<qrv_istab4_MILsm8_setInitialMvec>;
      o->setInitialMvecReal = slot<qrv_istab4_MILsm8_setInitialMvecReal>;
      return sizeof(qrv_istab4_MILsm8);
    case MILSM_KIND_RESTRAINED_HOMOGRAPHY:
      PRAXON_FILL_COMMON(o, MILsm8St);
      o->outputMvec = slot<qrv_istab4_MILsm8St_outputMvec>;
      o->outputMvecReal = slot<qrv_istab4_MILsm8St_outputMvecReal>;
      o->setInitialMvec = slot<qrv_istab4_MILsm8St_setInitialMvec>;
      o->setInitialMvecReal = slot<qrv_istab4_MILsm8St_setInitialMvecReal>;
      return sizeof(qrv_istab4_MILsm8St);
    case MILSM_KIND_ROTATION:
      PRAXON_FILL_COMMON(o, MILsm8R);
      o->outputMvec = slot<qrv_istab4_MILsm8R_outputMvec>;
      o->outputMvecReal = slot<qrv_istab4_MILsm8R_outputMvecReal>;
      o->setInitialMvec = slot<qrv_istab4_MILsm8R_setInitialMvec>;
      o->setInitialMvecReal = slot<qrv_istab4_MILsm8R_setInitialMvecReal>;
      // Only the two rotation kinds fill this slot.
      o->setCameraParam = slot<qrv_istab4_MILsm8R_setCameraParam>;
      return sizeof(qrv_istab4_MILsm8R);
    case MILSM_KIND_ROTATION_FIXED_POINT:
      PRAXON_FILL_COMMON(o, MILsm8RFixedPoint);
      o->outputMvec = slot<qrv_istab4_MILsm8RFixedPoint_outputMvec>;
      o->outputMvecReal = slot<qrv_istab4_MILsm8RFixedPoint_outputMvecReal>;
      o->setInitialMvec = slot<qrv_istab4_MILsm8RFixedPoint_setInitialMvec>;
      o->setInitialMvecReal = slot<qrv_istab4_MILsm8RFixedPoint_setInitialMvecReal>;
      o->setCameraParam = slot<qrv_istab4_MILsm8RFixedPoint_setCameraParam>;
      return sizeof(qrv_istab4_MILsm8RFixedPoint);
    default:
      return 0;
  }
}

#undef PRAXON_FILL_COMMON

// Resets the operations only; the object pointers, kind, imageNum and heap keep their values.
void clearTable(qrv_istab4_MILsm* o) {
  o->construct = nullptr;
  o->destruct = nullptr;
  o->init = nullptr;
  o->clear = nullptr;
  o->changeImageNum = nullptr;
  o->copy = nullptr;
  o->add = nullptr;
  o->addF32 = nullptr;
  o->addReal = nullptr;
  o->solve = nullptr;
  o->outputMvec = nullptr;
  o->outputMvecReal = nullptr;
  o->setInitialMvec = nullptr;
  o->setInitialMvecReal = nullptr;
  o->setCameraParam = nullptr;
  o->getFailureCode = nullptr;
  o->clearBlock = nullptr;
}

// The forwarding rule: no kind object or an empty slot is a wrong state, except for the optional slots.
template <class Fn, class... A>
KitStatus forward(qrv_istab4_MILsm* o, Fn qrv_istab4_MILsm::*fn, KitStatus emptySlot, A... a) {
  // The order of the tests matters: a missing kind object is reported even for the optional
  // operations, and emptySlot counts only once an object is held.
  if (!o) return STATUS_BAD_ARGUMENT;
  if (!o->lsm) return STATUS_BAD_STATE;
  if (!(o->*fn)) return emptySlot;
  return (o->*fn)(o->lsm, a...);
}

}  // namespace

extern "C" {

KitStatus qrv_istab4_construct_MILsm(qrv_istab4_MILsm* obj, qrv_istab4_Env* heap) {
  if (!obj) return STATUS_BAD_ARGUMENT;
  *obj = {};
  // The heap is kept for the wrapper's lifetime: init takes the kind object from it and memClear
  // returns it there.
  obj->heap = heap;
  return STATUS_OK;
}

KitStatus qrv_istab4_MILsm_memClear(qrv_istab4_MILsm* obj) {
  if (!obj) return STATUS_BAD_ARGUMENT;
  if (obj->lsm) {
    // The kind's destruct works on the object's own memory, so it has to run before that memory is
    // given back. Its status is not passed on.
    if (obj->destruct) obj->destruct(obj->lsm);
    giveBack(obj->heap, obj->lsm);
  }
  return STATUS_OK;
}

// Releases what the wrapper holds but not the wrapper itself, whose storage belongs to the caller.
KitStatus qrv_istab4_destruct_MILsm(qrv_istab4_MILsm* obj) { return qrv_istab4_MILsm_memClear(obj); }

KitStatus qrv_istab4_MILsm_init(qrv_istab4_MILsm* obj, int32_t kind, int32_t imageNum) {
  if (!obj) return STATUS_BAD_ARGUMENT;
  // The old object must go while the table still holds its destruct, so this comes before
  // clearTable.
  const KitStatus s = qrv_istab4_MILsm_memClear(obj);
  obj->kind = kind;
  obj->imageNum = imageNum;
  clearTable(obj);
  // The table is filled in a copy, so an unknown kind or a failed allocation leaves obj with empty
  // slots. The copy is made after kind and imageNum are set, so assigning it back keeps them.
  qrv_istab4_MILsm probe = *obj;
  const size_t size = fillTable(&probe, kind);
  if (size == 0) return s | STATUS_BAD_ARGUMENT;
  // The memory is raw bytes of the size that fillTable reported; the kind's construct, called
  // below, turns it into an object.
  void* lsm = takeArray<uint8_t>(obj->heap, size);
  if (!lsm) return s | STATUS_NO_MEMORY;
  *obj = probe;
  obj->handle = lsm;
  obj->lsm = lsm;
  const KitStatus c = obj->construct(lsm, obj->heap);
  const KitStatus i = obj->init(lsm, imageNum);
  if (failed(i)) {
    // A kind object without its arrays would be reached by every later call; give it up.
    qrv_istab4_MILsm_memClear(obj);
  }
  // The statuses are joined by OR, so a problem in any of the three steps reaches the caller.
  return i | c | s;
}

KitStatus qrv_istab4_MILsm_clear(qrv_istab4_MILsm* obj) {
  return forward(obj, &qrv_istab4_MILsm::clear, STATUS_BAD_STATE);
}

KitStatus qrv_istab4_MILsm_changeImageNum(qrv_istab4_MILsm* obj, int32_t imageNum) {
  const KitStatus st = forward(obj, &qrv_istab4_MILsm::changeImageNum, STATUS_BAD_STATE, imageNum);
  // The count is recorded whatever the kind object answered, and a later copy passes it to init
  // for its destination.
  if (obj) obj->imageNum = imageNum;
  return st;
}

KitStatus qrv_istab4_MILsm_copy(qrv_istab4_MILsm* dst, const qrv_istab4_MILsm* src) {
  if (!dst || !src) return STATUS_BAD_ARGUMENT;
  if (!src->lsm) return STATUS_BAD_STATE;
  // Whatever dst held is given back first, so dst must be a constructed object other than src. dst
  // keeps its own heap, and the new kind object is taken from there.
  const KitStatus init = qrv_istab4_MILsm_init(dst, src->kind, src->imageNum);
  if (!dst->lsm) return init | STATUS_BAD_STATE;
  if (failed(init)) return init;
  // Both objects now have the same kind, which the casts in the copy adapter depend on.
  return dst->copy(dst->lsm, src->lsm) | init;
}

KitStatus qrv_istab4_MILsm_add(qrv_istab4_MILsm* obj, int32_t i, int32_t xi, int32_t yi, int32_t j,
                               int32_t xj, int32_t yj, int32_t w) {
  return forward(obj, &qrv_istab4_MILsm::add, STATUS_BAD_STATE, i, xi, yi, j, xj, yj, w);
}

KitStatus qrv_istab4_MILsm_addF32(qrv_istab4_MILsm* obj, int32_t i, int32_t xi, int32_t yi, int32_t j,
                                  int32_t xj, int32_t yj, int32_t w) {
  return forward(obj, &qrv_istab4_MILsm::addF32, STATUS_BAD_STATE, i, xi, yi, j, xj, yj, w);
}

KitStatus qrv_istab4_MILsm_addReal(qrv_istab4_MILsm* obj, int32_t i, double xi, double yi, int32_t j,
                                   double xj, double yj, double w) {
  return forward(obj, &qrv_istab4_MILsm::addReal, STATUS_BAD_STATE, i, xi, yi, j, xj, yj, w);
}

// The status alone does not show a usable estimate; ask getFailureCode before reading the outputs.
KitStatus qrv_istab4_MILsm_solve(qrv_istab4_MILsm* obj) {
  return forward(obj, &qrv_istab4_MILsm::solve, STATUS_BAD_STATE);
}

KitStatus qrv_istab4_MILsm_outputMvec(qrv_istab4_MILsm* obj, qrv_istab4_Mvec8F32* out, int32_t image) {
  return forward(obj, &qrv_istab4_MILsm::outputMvec, STATUS_BAD_STATE, out, image);
}

KitStatus qrv_istab4_MILsm_outputMvecReal(qrv_istab4_MILsm* obj, qrv_istab4_Mvec8Real* out, int32_t image) {
  return forward(obj, &qrv_istab4_MILsm::outputMvecReal, STATUS_BAD_STATE, out, image);
}

KitStatus qrv_istab4_MILsm_setInitialMvec(qrv_istab4_MILsm* obj, const qrv_istab4_Mvec8F32* m,
                                          int32_t image) {
  // STATUS_OK for an empty slot lets a caller run the same sequence for every kind: with the
  // similarity kind the motion is ignored and solve proceeds without it.
  return forward(obj, &qrv_istab4_MILsm::setInitialMvec, STATUS_OK, m, image);
}

KitStatus qrv_istab4_MILsm_setInitialMvecReal(qrv_istab4_MILsm* obj, const qrv_istab4_Mvec8Real* m,
                                              int32_t image) {
  return forward(obj, &qrv_istab4_MILsm::setInitialMvecReal, STATUS_OK, m, image);
}

KitStatus qrv_istab4_MILsm_setCameraParam(qrv_istab4_MILsm* obj, int32_t width, int32_t height,
                                          double fovDeg) {
  // For the four kinds without a camera model this succeeds without effect. Init builds a new kind
  // object, so the parameters have to be given again after it.
  return forward(obj, &qrv_istab4_MILsm::setCameraParam, STATUS_OK, width, height, fovDeg);
}

KitStatus qrv_istab4_MILsm_getFailureCode(qrv_istab4_MILsm* obj, int32_t* code) {
  return forward(obj, &qrv_istab4_MILsm::getFailureCode, STATUS_BAD_STATE, code);
}

KitStatus qrv_istab4_MILsm_clearBlock(qrv_istab4_MILsm* obj, int32_t i, int32_t j) {
  return forward(obj, &qrv_istab4_MILsm::clearBlock, STATUS_BAD_STATE, i, j);
}

}  // extern "C"
