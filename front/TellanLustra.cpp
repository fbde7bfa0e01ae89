// The beautification front: faces and strengths to the device's beautification library.

#include <android/log.h>
#include <lustra/lustra_algorithm.h>
#include <praxon/TellanLustra.h>

#include <cstddef>
#include <cstring>

#include "common/saturate.h"
#include "front/debug_records.h"
#include "front/face_orientation.h"

// The tables are copied out of the configuration as raw bytes, so their places must not move. The
// 140 bytes from 1844 to 1984 are seven rows of ten 16-bit strengths.
static_assert(offsetof(VQ_praxonConfig_t, beautyLevelFlag) == 1842 &&
              offsetof(VQ_praxonConfig_t, beautyLevel) == 1844 &&
              offsetof(VQ_praxonConfig_t, beautyMaleFlag) == 1984 &&
              offsetof(VQ_praxonConfig_t, beautyMale) == 1986 &&
              offsetof(VQ_praxonConfig_t, beautyFemaleFlag) == 2126 &&
              offsetof(VQ_praxonConfig_t, beautyFemale) == 2128);
// A count, 32 rectangles of four 32-bit edges, and four 32-bit values for each face.
static_assert(sizeof(android::TellanLustra::faceData_t) == 4 + 32 * 16 + 4 * 32 * 4);
static_assert(sizeof(VQ_cam_face_detection_data_t) == 8 + 5 * 64);
static_assert(sizeof(VQ_age_gender_t) == 44 && sizeof(VQ_beauty_params_t) == 12);
static_assert(sizeof(LustraFaceInfo) == 32 * 16 + 4 + 32 * 4);
// Records that hold pointers are checked only where pointers have four bytes; their size differs
// elsewhere.
static_assert(sizeof(void*) != 4 || sizeof(android::TellanLustra::ZSLBuffers_t) == 20);
static_assert(sizeof(void*) != 4 || sizeof(TQVL_OFFSCREEN) == 44);

namespace android {
namespace {

constexpr char kTag[] = "TellanLustra";

// The values are column numbers in the strength tables and indexes into kEffectKeys, so a change
// of order must be made in all of them together.
enum Effect {
  kSoften,
  kWhiten,
  kAntiShine,
  kTeeth,
  kEyeEnlarge,
  kEyeBrighten,
  kTZone,
  kSlender,
  kDeBlemish,
  kDePouch
};
constexpr const char* kEffectKeys[TellanLustra::kEffects] = {
    "skinSoften",  "skinWhiten",     "antiShine",   "teethWhiten", "eyeEnlarge",
    "eyeBrighten", "tZoneHighlight", "slenderFace", "deBlemish",   "dePouch"};

// What processImages answers by itself; a non-zero status from the library is passed on unchanged
// beside these.
enum Result { kDone = 0, kNoFace = 1, kBadLevel = 2, kNoInterface = 5, kAbandoned = 6 };
enum Mode { kByLevel = 1, kByAgeAndGender = 2 };
// Levels count from 1, so level 7 uses row 6.
constexpr int kLevels = 7;
constexpr int kFullEffects = 1;  // the data type for which all ten effects are applied
// With more than this many faces the two skin effects are held down, for the time that they take.
constexpr int kCrowd = 3;
constexpr int32_t kCrowdWhiten = 42, kCrowdSoften = 50;
// Faces of the camera's face list.
constexpr int kCameraFaces = 5;

// Scales in double and holds the result to the 32-bit range, so a huge edge ends at the limit
// instead of overflowing.
int32_t scaled(int64_t v, double scale) {
  return praxon::saturateCast<int32_t>(static_cast<double>(v) * scale);
}

// Copies one by one because the table's 16-bit entries widen to 32 bits.
void copyRow(const uint16_t (&row)[TellanLustra::kEffects], int32_t (&to)[TellanLustra::kEffects]) {
  for (int k = 0; k < TellanLustra::kEffects; ++k) to[k] = row[k];
}

// The first n faces' rectangles and angles as the beautifier takes them.
LustraFaceInfo faceInfoOf(const TellanLustra::faceData_t& faces, int n) {
  LustraFaceInfo info;
  // Entries from n on reach the library as zeros rather than as stack contents.
  std::memset(&info, 0, sizeof info);
  for (int i = 0; i < n; ++i) {
    const auto& r = faces.rect[i];
    info.rects[i][0] = r.left;
    info.rects[i][1] = r.top;
    info.rects[i][2] = r.right;
    info.rects[i][3] = r.bottom;
    info.angles[i] = praxon::orientationDegrees(faces.faceAngle[i]);
  }
  info.count = n;
  return info;
}

// Each face's strengths: the row of its gender and age decade (0 below 10 years, 6 from 60), or the
// row of the chosen level; a level beyond the table leaves them as they were.
void chooseStrengths(const VQ_beauty_params_t& beauty, const TellanLustra::faceData_t& faces, int n,
                     int32_t (&strengths)[TellanLustra::kMaxFaces][TellanLustra::kEffects]) {
  // Any other mode also leaves the strengths alone. By level, the caller must already have refused
  // levels below 1, as the row taken is level - 1.
  if (beauty.beautyMode == kByAgeAndGender) {
    for (int i = 0; i < n; ++i) {
      // Integer division: age 34 gives row 3, age 75 gives 7 and is held to 6, and a negative age
      // falls to row 0.
      const int decade = faces.age[i] / 10;
      const int row = decade <= 0 ? 0 : decade >= 6 ? 6 : decade;
      copyRow(faces.gender[i] == 0 ? beautyArrayForMale[row] : beautyArrayForFemale[row], strengths[i]);
    }
  } else if (beauty.beautyMode == kByLevel && beauty.beautyLevel <= kLevels) {
    for (int i = 0; i < n; ++i) copyRow(beautyLevelArray[beauty.beautyLevel - 1], strengths[i]);
  }
}

// The other eight effects, in the order in which they are handed over after the two skin effects.
struct EffectSetter {
  // Ties a column of the strength table to the member of the library's operation table that sets
  // it, so one loop can serve all of these effects.
  Effect effect;
  LustraEffectOps LustraOps::*ops;
};
constexpr EffectSetter kFurtherEffects[] = {
    {kAntiShine, &LustraOps::antiShine},   {kTeeth, &LustraOps::teethWhiten},
    {kEyeEnlarge, &LustraOps::eyeEnlarge}, {kEyeBrighten, &LustraOps::eyeBrighten},
    {kTZone, &LustraOps::tZoneHighlight},  {kSlender, &LustraOps::slenderFace},
    {kDeBlemish, &LustraOps::deBlemish},   {kDePouch, &LustraOps::dePouch},
};

}  // namespace

TellanLustra::TellanLustra(int dataType, void* earlyExitContext, earlyExitCallback_t earlyExit)
    : dataType_(dataType), earlyExit_(earlyExit), earlyExitContext_(earlyExitContext) {}

TellanLustra::~TellanLustra() {
  // Waits for a processImages still running, so the module is not torn down under it.
  std::lock_guard lock(mutex_);
  if (algorithm_) {
    algorithm_->ops->uninit(algorithm_);
    algorithm_->ops->release(algorithm_);
    algorithm_ = nullptr;
  }
}

// Answers 1 for success and 0 for failure, unlike processImages, where 0 is success. A repeated
// call keeps the existing module and answers 1.
int TellanLustra::init() {
  std::lock_guard lock(mutex_);
  if (algorithm_) return 1;
  Lustra_Algorithm* created = nullptr;
  const int32_t made = Create_Lustra_Algorithm(0, &created);
  if (made != 0 || !created) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "%s: Error creating module, %d", "init", made);
    // A failed creation may still have handed back an object. It is released without uninit, since
    // its init never ran.
    if (created) created->ops->release(created);
    return 0;
  }
  const int32_t ready = created->ops->init(created, dataType_);
  if (ready != 0) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "%s: Error initializing module, %d", "init", ready);
    created->ops->release(created);
    return 0;
  }
  // Stored only when both steps have succeeded, so elsewhere a non-null algorithm_ means a module
  // ready for use.
  algorithm_ = created;
  return 1;
}

const char* TellanLustra::getVersion() {
  std::lock_guard lock(mutex_);
  return algorithm_ ? algorithm_->ops->version(algorithm_) : "Unknown";
}

int TellanLustra::getMinNumSamples() const { return 1; }

// Without a context the callback is not consulted at all, and processing runs to its end.
bool TellanLustra::checkEarlyExit() const {
  return earlyExit_ && earlyExitContext_ && earlyExit_(earlyExitContext_);
}

void TellanLustra::setBeautyModeParam(const VQ_beauty_params_t* params) {
  if (params) beauty_ = *params;
}

void TellanLustra::setBeautyEffectConfig(VQ_praxonConfig_t* config) {
  if (!config) return;
  // Each table is replaced only when its own flag is set; the others keep what they held.
  if (config->beautyLevelFlag) std::memcpy(beautyLevelArray, config->beautyLevel, sizeof beautyLevelArray);
  if (config->beautyMaleFlag) std::memcpy(beautyArrayForMale, config->beautyMale, sizeof beautyArrayForMale);
  if (config->beautyFemaleFlag)
    std::memcpy(beautyArrayForFemale, config->beautyFemale, sizeof beautyArrayForFemale);
}

void TellanLustra::setFaceData(const faceData_t* faces, bool scale, double xScale, double yScale) {
  if (!faces) return;
  faces_ = *faces;
  // Clamped before the scaling loop, which indexes the 32 rectangles by this count.
  if (faces_.faceCount > kMaxFaces) faces_.faceCount = kMaxFaces;
  if (!scale) return;
  for (int i = 0; i < faces_.faceCount; ++i) {
    auto& r = faces_.rect[i];
    r = {scaled(r.left, xScale), scaled(r.top, yScale), scaled(r.right, xScale), scaled(r.bottom, yScale)};
  }
}

void TellanLustra::setFaceData(const VQ_cam_face_detection_data_t* faces, bool scale, double xScale,
                               double yScale) {
  if (!faces) return;
  // The camera record has room for five faces, whatever count it states. Age and gender are not
  // part of it and keep their former values until setAgeGender is called.
  faces_.faceCount = faces->faceCount < kCameraFaces ? faces->faceCount : kCameraFaces;
  for (int i = 0; i < faces_.faceCount; ++i) {
    const VQ_cam_face_detection_info_t& f = faces->faces[i];
    // The far edges are summed in 64 bits: a face near the end of the range reaches past 32 bits, and
    // is scaled from its true edge before it is held to the range.
    const int64_t right = int64_t{f.x} + f.width, bottom = int64_t{f.y} + f.height;
    // Unscaled edges take the same path with factor 1.0 and so are saturated too. With x =
    // 2147483000, width 1000 and scale 0.5, the right edge is 2147484000 before scaling and
    // 1073742000 after.
    faces_.rect[i] = {scaled(f.x, scale ? xScale : 1.0), scaled(f.y, scale ? yScale : 1.0),
                      scaled(right, scale ? xScale : 1.0), scaled(bottom, scale ? yScale : 1.0)};
    faces_.smileDegree[i] = f.attributes[0];
    // The cast reads the low eight bits as a signed roll: 0xF6 becomes -10.
    faces_.faceAngle[i] = praxon::orientationOfRoll(static_cast<int8_t>(f.attributes[6]));
  }
}

void TellanLustra::setAgeGender(const VQ_age_gender_t* ageGender) {
  if (!ageGender) return;
  // Entries are matched to the faces by index alone, and faceCount is not changed, so both lists
  // must have the same order.
  const int n = ageGender->count < kCameraFaces ? ageGender->count : kCameraFaces;
  for (int i = 0; i < n; ++i) {
    faces_.age[i] = ageGender->age[i];
    faces_.gender[i] = ageGender->gender[i];
  }
}

void TellanLustra::getFaceData(faceData_t* out) const {
  if (out) *out = faces_;
}

// Hands out the live record: edits through the pointer count for the next frame and bypass the
// clamping of setFaceData.
TellanLustra::faceData_t* TellanLustra::getFaceDataPtr() { return &faces_; }

// Only describes the frame; the planes stay the caller's and must outlive the use of out.
void TellanLustra::convertImageData(ZSLBuffers_t& frame, TQVL_OFFSCREEN* out) {
  if (!out) return;
  *out = TQVL_OFFSCREEN{};
  out->format = LUSTRA_FORMAT_YVU420_SEMIPLANAR;
  out->width = frame.width;
  out->height = frame.height;
  out->planes[0] = frame.luma;
  out->planes[1] = frame.chroma;
  out->pitches[0] = frame.stride;
  // Interleaved chroma has half as many samples across but two bytes for each, so a row is as long
  // as a luma row: 320 pairs fill 640 bytes.
  out->pitches[1] = frame.stride;
}

// Clamped again because the count can be changed through getFaceDataPtr.
int TellanLustra::faceCount() const { return faces_.faceCount < kMaxFaces ? faces_.faceCount : kMaxFaces; }

// Hands over the faces, then the strengths of each face, then runs the library once for the whole
// frame. The early exit is polled between these steps. Only the final process call receives the
// output frame, so every earlier return leaves the output without a result.
int TellanLustra::processImages(ZSLBuffers_t& in, ZSLBuffers_t& out) {
  std::lock_guard lock(mutex_);
  if (!algorithm_) return kNoInterface;
  const LustraOps& ops = *algorithm_->ops;
  TQVL_OFFSCREEN src, dst;
  convertImageData(in, &src);
  convertImageData(out, &dst);
  const int n = faceCount();
  if (checkEarlyExit()) return kAbandoned;
  if (n < 1) return kNoFace;

  // Has to precede chooseStrengths, where level 0 would select row -1. The other modes ignore the
  // level.
  if (beauty_.beautyMode == kByLevel && beauty_.beautyLevel < 1) return kBadLevel;
  const LustraFaceInfo info = faceInfoOf(faces_, n);
  if (checkEarlyExit()) return kAbandoned;
  const int32_t facesTaken = ops.setFaceInfo(algorithm_, &src, &info);
  // Done before the status is tested, so the effect records show this frame's choice even when the
  // library refuses the faces.
  chooseStrengths(beauty_, faces_, n, strengths_);
  if (facesTaken != 0) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "facebeauty setFaceinfo error =%ld",
                        static_cast<long>(facesTaken));
    return facesTaken;
  }

  for (int i = 0; i < n; ++i) {
    if (checkEarlyExit()) return kAbandoned;
    // A reference, so the limits below are written back and genEffectExifPairs reports the
    // strengths actually sent. With five faces a whitening of 80 becomes 42; with three it stays
    // 80.
    int32_t(&s)[kEffects] = strengths_[i];
    if (n > kCrowd) {
      if (s[kWhiten] > kCrowdWhiten) s[kWhiten] = kCrowdWhiten;
      if (s[kSoften] > kCrowdSoften) s[kSoften] = kCrowdSoften;
    }
    ops.skinWhiten.set(algorithm_, i, s[kWhiten]);
    ops.skinSoften.set(algorithm_, i, s[kSoften]);
    // Other data types get the two skin effects only, though the strengths of all ten remain in
    // the record.
    if (dataType_ != kFullEffects) continue;
    for (const EffectSetter& e : kFurtherEffects) (ops.*e.ops).set(algorithm_, i, s[e.effect]);
  }

  if (checkEarlyExit()) return kAbandoned;
  const int32_t processed = ops.process(algorithm_, &src, &dst);
  if (processed != 0) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "facebeauty_Process error =%ld",
                        static_cast<long>(processed));
    return processed;
  }
  return kDone;
}

void TellanLustra::genExifPairs(Vector<VqStatsData::VqGenericDataPair_t>& records) {
  praxon::appendInt(records, "vendorCode", 0);
  praxon::appendText(records, "version", getVersion());
  praxon::appendInt(records, "beautyMode", beauty_.beautyMode);
  praxon::appendInt(records, "beautyLevel", beauty_.beautyLevel);
  // The stored count, not the one clamped by faceCount().
  praxon::appendInt(records, "faceNumber", faces_.faceCount);
}

// The keys repeat for each face without an index, so the order of the records alone tells which
// face they belong to.
void TellanLustra::genFaceExifPairs(Vector<VqStatsData::VqGenericDataPair_t>& records) {
  for (int i = 0; i < faceCount(); ++i) {
    praxon::appendInt(records, "age", faces_.age[i]);
    praxon::appendInt(records, "gender", faces_.gender[i]);
    praxon::appendInt(records, "smileDegree", faces_.smileDegree[i]);
    praxon::appendInt(records, "faceAngle", faces_.faceAngle[i]);
    praxon::appendInt(records, "left", faces_.rect[i].left);
    praxon::appendInt(records, "top", faces_.rect[i].top);
    praxon::appendInt(records, "right", faces_.rect[i].right);
    praxon::appendInt(records, "bottom", faces_.rect[i].bottom);
  }
}

// Reports what the latest processImages left in strengths_, limits included. Faces set since then
// are listed with those older values.
void TellanLustra::genEffectExifPairs(Vector<VqStatsData::VqGenericDataPair_t>& records) {
  for (int i = 0; i < faceCount(); ++i)
    for (int k = 0; k < kEffects; ++k) praxon::appendInt(records, kEffectKeys[k], strengths_[i][k]);
}

}  // namespace android
