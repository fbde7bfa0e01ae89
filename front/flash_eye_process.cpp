// The flash-eye corrector's per-face recipe: windows around the eyes, pupils, the red and white
// paths, and the decision to write a face back.

#include <android/log.h>
#include <fastcv/fastcv.h>
#include <praxon/ZanFlashEyes.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/saturate.h"
#include "front/flash_eye_log.h"

namespace praxon {
namespace {

using android::ZanFlashEyes;
using roiData_t = ZanFlashEyes::roiData_t;

// Finds the two pupils of each face, repaints them on copies of the image and writes a face back
// only if the result is accepted. FlashEyeRun::run allocates its buffers once, then takes each
// face through cutting, thresholding, blob search, pupil choice, the red path and the white path.
// The steps hand results on through the two Eye records and the per-face sizes, and they share one
// label buffer, so their order is fixed. The region's planes must have been prepared beforehand.
enum Result { kCorrected = 0, kFailed = 1, kNothingCorrected = 2 };

constexpr int kNarrowFace = 100;  // faces up to this wide may have windows below minRoiSide
constexpr int kGlareMargin = 24;  // a bright level this far above the threshold's ceiling wins
constexpr int kMinWhiteFloor = 30;
constexpr uint32_t kMinPupilBlob = 5, kMinRedBlob = 10;
constexpr int kMaxMinPupilArea = 40;
constexpr int kPupilAreaDivisor = 80, kRedAreaDivisor = 50;  // of the squared eye distance
constexpr int64_t kSmallRedDistance2 = 24999;
constexpr int kSmallMaxRedArea = 500;
constexpr double kRedShare = 0.06;    // of the window, red pixels that call for the red path
constexpr float kMaxPupilRatio = 20;  // eye distance / pupil diameter above this: too small
constexpr int kLargeEyes = 200;       // eye distance from which the wider dilation is used
constexpr int kSmallWindow = 10000, kBlueShareDivisor = 100, kMinBlueCount = 100;
constexpr double kPi = 3.14159265;

}  // namespace

// One object serves one call. It works on the ZanFlashEyes it refers to and owns raw blocks that
// its destructor frees on each way out of run, which is why copying is disabled.
class FlashEyeRun {
 public:
  explicit FlashEyeRun(ZanFlashEyes& fe) : fe_(fe), p_(*fe.p_) {}
  FlashEyeRun(const FlashEyeRun&) = delete;
  FlashEyeRun& operator=(const FlashEyeRun&) = delete;
  ~FlashEyeRun();
  int run();

 private:
  // One eye's windows (side x side, pitch side) and what is found in them.
  struct Eye {
    uint8_t *thresholded = nullptr, *luma = nullptr, *cr = nullptr, *cb = nullptr;  // system blocks
    uint8_t *binary = nullptr, *redMask = nullptr;                                  // aligned blocks
    ZanFlashEyes::BlobList blobs, redBlobs;
    // Borrowed, like chosen below: both point at storage of the ZanFlashEyes, so the destructor
    // leaves them alone.
    android::Vector<roiData_t>* candidates = nullptr;
    roiData_t* chosen = nullptr;
    int32_t row = 0, col = 0;
    int32_t threshold = 0, dark = 0, bright = 0;
    int32_t outcome = 0, red = 0, radius = 0;
    bool sizeOk = true;
    // An index of -1 stands for no pupil. chosen must have been set by run before this is asked.
    bool hasPupil() const { return chosen->index != -1; }
  };
  bool allocate();
  bool sizeWindows(const Vq_faceEyes_t& face);
  void placeWindow(Eye& eye, int32_t x, int32_t y);
  void cutWindows();
  void thresholdWindows();
  void testBlueBright();
  void findCandidates();
  void choosePupils();
  void keepChosenBlobs();
  void checkPupilSizes();
  void repaintRed();
  int replaceRed(Eye& eye);
  void repaintWhite();
  bool accepted() const;
  bool pupilsAlongEyeLine(const Vq_faceEyes_t& face) const;
  void writeBack();

  ZanFlashEyes& fe_;
  const flashEyeInputParams_t& p_;
  Eye eyes_[2];
  uint8_t *scratch1_ = nullptr, *scratch2_ = nullptr;  // system blocks
  uint8_t* labels_ = nullptr;                          // an aligned block
  int32_t histogram_[64] = {};
  size_t bufferSide_ = 0;
  // The face being processed.
  int32_t d_ = 0, side_ = 0, n_ = 0, q_ = 0, whiteFloor_ = 0;
  int32_t minPupilArea_ = 0, maxPupilArea_ = 0, maxRedArea_ = 0;
};

FlashEyeRun::~FlashEyeRun() {
  for (Eye& e : eyes_) {
    for (uint8_t* b : {e.thresholded, e.luma, e.cr, e.cb}) std::free(b);
    fcvMemFree(e.binary);
    fcvMemFree(e.redMask);
  }
  std::free(scratch1_);
  std::free(scratch2_);
  fcvMemFree(labels_);
}

// Work buffers are sized once for the largest window that fits the region.
bool FlashEyeRun::allocate() {
  // The side stays at least one below the region's width and height, which placeWindow relies on.
  // In a region of 640 x 480 with maxRoiSide 600 the side is 479.
  const int64_t side = std::min<int64_t>({p_.maxRoiSide, fe_.regionWidth_ - 1, fe_.regionHeight_ - 1});
  if (side < 1) return true;  // every window has side 0
  bufferSide_ = static_cast<size_t>(side);
  const size_t m = bufferSide_ * bufferSide_;
  bool ok = true;
  // ok comes last in the expression so that each allocation is still made and stored after an
  // earlier one failed, and the failure is not forgotten.
  auto system = [&](uint8_t*& b) { ok = (b = static_cast<uint8_t*>(std::malloc(m))) != nullptr && ok; };
  auto aligned = [&](uint8_t*& b) {
    ok = (b = static_cast<uint8_t*>(fcvMemAlloc(static_cast<uint32_t>(m), 16))) != nullptr && ok;
  };
  for (Eye& e : eyes_) {
    for (uint8_t** b : {&e.thresholded, &e.luma, &e.cr, &e.cb}) system(*b);
    aligned(e.binary);
    aligned(e.redMask);
  }
  system(scratch1_);
  system(scratch2_);
  aligned(labels_);
  return ok;
}

// The eye distance and the window side of one face; false when the side comes out as 0.
bool FlashEyeRun::sizeWindows(const Vq_faceEyes_t& face) {
  const double dx = static_cast<double>(face.eye2X) - face.eye1X,
               dy = static_cast<double>(face.eye2Y) - face.eye1Y;
  d_ = saturateCast<int32_t>(std::sqrt(dx * dx + dy * dy));
  // Published in the shared object because SelectBlobCandidates takes its size limit from there.
  fe_.eyeDistance_ = d_;
  // Eyes 60 apart across and 80 down give a distance of 100, and a roiRatio of 0.5 a side of 50.
  // With minRoiSide 64 a face 300 wide gets 64, but a bufferSide_ of 48 brings it down to 48. The
  // buffer limit is applied last because no window may outgrow the blocks.
  int32_t s = saturateCast<int32_t>(static_cast<float>(d_) * p_.roiRatio);
  if (face.width > kNarrowFace && s < p_.minRoiSide) s = p_.minRoiSide;
  s = std::min<int64_t>(s, static_cast<int64_t>(bufferSide_));
  // A negative side becomes 0, so that the square below cannot turn it into a plausible pixel
  // count.
  side_ = std::max(s, 0);
  n_ = side_ * side_;
  return n_ != 0;
}

// A window centred on the eye point where the region allows, else moved inside it.
void FlashEyeRun::placeWindow(Eye& eye, int32_t x, int32_t y) {
  const int64_t s = side_;
  // Eye points are in frame coordinates; subtracting the region's origin makes the window's
  // position relative to the region.
  int64_t row = std::max<int64_t>(0, int64_t{y} - s / 2 - fe_.regionTop_);
  int64_t col = std::max<int64_t>(0, int64_t{x} - s / 2 - fe_.regionLeft_);
  // The window always ends before the region's last row: with height 480 and side 100, row 430
  // becomes 379, and so does row 380. As the side is at most height - 1, the result is never
  // negative.
  if (row + s >= fe_.regionHeight_) row = fe_.regionHeight_ - 1 - s;
  if (col + s >= fe_.regionWidth_) col = fe_.regionWidth_ - 1 - s;
  eye.row = static_cast<int32_t>(row);
  eye.col = static_cast<int32_t>(col);
}

void FlashEyeRun::cutWindows() {
  for (Eye& e : eyes_) {
    // Luma is copied twice: thresholded is about to be overwritten, while luma keeps the picture
    // that the repainting works on. Luma uses the frame's stride, the packed chroma planes the
    // region's width.
    fe_.copy2Droi(fe_.regionLuma_, e.thresholded, fe_.stride_, e.row, e.col, side_, side_);
    fe_.copy2Droi(fe_.regionLuma_, e.luma, fe_.stride_, e.row, e.col, side_, side_);
    fe_.copy2Droi(fe_.crPlane_, e.cr, fe_.regionWidth_, e.row, e.col, side_, side_);
    fe_.copy2Droi(fe_.cbPlane_, e.cb, fe_.regionWidth_, e.row, e.col, side_, side_);
  }
}

// Each eye's pupil threshold, and the white floor under which the white path takes no sample.
void FlashEyeRun::thresholdWindows() {
  whiteFloor_ = kMinWhiteFloor;
  for (Eye& e : eyes_) {
    e.threshold = fe_.calculateLumaThreshold(e.luma, n_, histogram_, &e.dark, &e.bright);
    // With maxDetectThreshold at 200, a bright level of 240 gives 216 and replaces the threshold,
    // while 220 gives 196 and leaves it.
    if (e.bright - kGlareMargin > p_.maxDetectThreshold) e.threshold = e.bright - kGlareMargin;
    // Both eyes share one floor, the highest of 30 and the two dark levels.
    whiteFloor_ = std::max(whiteFloor_, e.dark);
  }
  for (Eye& e : eyes_) {
    // This rewrites thresholded in place, then the binary image is made from the result, with 1 as
    // the foreground value that FindBlobs starts from.
    fe_.threshold2val(e.thresholded, e.thresholded, n_, e.threshold);
    fe_.threshold2bin(e.thresholded, e.binary, n_, e.threshold, 1);
  }
  q_ = d_ / 60;
  const int64_t d2 = int64_t{d_} * d_;
  // For an eye distance of 300, q_ is 5 and a pupil must have 25 to 1125 pixels, a red blob at
  // most 1800. Below 60, q_ is 0 and so is the minimum; from 420 on the minimum stays at 40.
  minPupilArea_ = static_cast<int32_t>(std::min<int64_t>(int64_t{q_} * q_, kMaxMinPupilArea));
  maxPupilArea_ = saturateCast<int32_t>(d2 / kPupilAreaDivisor);
  // A distance of 158 squares to 24964 and gets the fixed 500; 159 squares to 25281 and gets 505.
  maxRedArea_ = d2 <= kSmallRedDistance2 ? kSmallMaxRedArea : saturateCast<int32_t>(d2 / kRedAreaDivisor);
}

// Bright irises in both eyes, or many dark blue pixels in one, make the face blue-bright.
void FlashEyeRun::testBlueBright() {
  if (!p_.blueBrightDetectEnable) return;
  if (eyes_[0].dark >= p_.maxLumaHistIntensity && eyes_[1].dark >= p_.maxLumaHistIntensity)
    fe_.blueBright_ = 1;
  int most = 0;
  for (Eye& e : eyes_) most = std::max(most, fe_.detectBlue(e.luma, e.cr, e.cb, n_, e.threshold));
  // The count must exceed the limit: more than 100 pixels in a 90 x 90 window, more than 144 in
  // one of 120 x 120.
  if (most > (n_ < kSmallWindow ? kMinBlueCount : n_ / kBlueShareDivisor)) fe_.blueBright_ = 1;
}

void FlashEyeRun::findCandidates() {
  for (Eye& e : eyes_) {
    uint8_t* bin = e.binary;
    uint8_t* thr = e.thresholded;
    fe_.FindBlobs(bin, labels_, side_, side_, e.blobs, kMinPupilBlob);
    // Left unlabelled when the labels ran out.
    for (int32_t i = 0; i < n_; ++i)
      if (bin[i] == 1) bin[i] = thr[i] = 0;
    // Must follow FindBlobs within the same pass, because the second eye's search overwrites
    // labels_.
    fe_.SelectBlobCandidates(e.blobs, *e.candidates, thr, labels_, side_, side_, minPupilArea_, maxPupilArea_,
                             e.luma, e.cr, e.cb);
  }
}

void FlashEyeRun::choosePupils() {
  // The candidates are not passed: they lie in the object's own vectors, which findCandidates
  // filled through the Eye pointers.
  fe_.SelectBlobPair(eyes_[0].chosen, eyes_[1].chosen, side_, side_);
  for (Eye& e : eyes_) {
    const float m = e.chosen->meanLuma;
    // Written as a negated range so that a NaN mean, which fails both comparisons, also counts as
    // no pupil.
    if (!(m >= 0 && m <= 255)) e.chosen->index = -1;
  }
}

// The thresholded luma keeps only the chosen pupil's blob, found by its label.
void FlashEyeRun::keepChosenBlobs() {
  for (Eye& e : eyes_) {
    // Label 5 means position 3 in the blob list. Without a pupil, -1 matches no position and the
    // listed blobs are all blanked.
    const int keep = e.hasPupil() ? e.chosen->label - 2 : -1;
    for (size_t b = 0; b < e.blobs.size(); ++b) {
      if (static_cast<int>(b) == keep) continue;
      const ZanFlashEyes::Blob& blob = e.blobs[b];
      for (size_t k = 0; k < blob.size(); ++k)
        e.thresholded[static_cast<ptrdiff_t>(blob[k].y) * side_ + blob[k].x] = 0;
    }
  }
}

// A pupil tiny against the eye distance is only dimmed by the white path; both eyes are treated
// alike unless both are tiny.
void FlashEyeRun::checkPupilSizes() {
  for (Eye& e : eyes_) {
    e.sizeOk = true;
    e.radius = 0;
    if (!e.hasPupil()) continue;
    // The mean of the box's width and height, each less one. Columns 10 to 13 and rows 20 to 23
    // give 3, hence a radius of 2.
    const int32_t extent = ((e.chosen->maxX - e.chosen->minX) + (e.chosen->maxY - e.chosen->minY)) >> 1;
    e.radius = (extent + 2) >> 1;
    // The divisor is twice the mean diameter. A pupil 4 pixels across gives 8, so it is too small
    // at an eye distance of 200 (25) but not at 100 (12.5).
    if (static_cast<float>(d_) / static_cast<float>(2 * (extent + 1)) > kMaxPupilRatio) e.sizeOk = false;
  }
  // An eye without a pupil has sizeOk true and so also overrules a tiny partner.
  if (eyes_[0].sizeOk != eyes_[1].sizeOk) eyes_[0].sizeOk = eyes_[1].sizeOk = true;
  // The lists can go only now that keepChosenBlobs has used them; the later steps need just the
  // chosen records.
  for (Eye& e : eyes_) {
    e.blobs.clear();
    e.candidates->clear();
  }
}

// Grows the red mask, joins it with the pupil and repaints the blob that SelectBlobRed picks.
// Returns 1 when it repainted, 0 when no blob qualified, in which case the colours are untouched.
int FlashEyeRun::replaceRed(Eye& eye) {
  uint8_t* mask = eye.redMask;
  uint8_t* labels = labels_;
  if (d_ <= kLargeEyes)
    ZanFlashEyes::dilate3x3(mask, labels, side_, side_);
  else
    ZanFlashEyes::dilate5C(mask, labels, side_, side_);
  const uint8_t* pupil = eye.binary;
  // labels_ holds the dilated mask for a moment. By now binary holds blob labels of 2 and up, so
  // they are reduced to 1, the only value from which FindBlobs starts a blob; that call then
  // overwrites labels_.
  for (int32_t i = 0; i < n_; ++i) mask[i] = labels[i] | (pupil[i] != 0 ? 1 : 0);
  fe_.FindBlobs(mask, labels, side_, side_, eye.redBlobs, kMinRedBlob);
  if (eye.redBlobs.isEmpty()) return 0;
  const roiData_t& P = *eye.chosen;
  roiData_t region{};
  region.minX = P.minX, region.maxX = P.maxX, region.minY = P.minY, region.maxY = P.maxY;
  region.index = -1;
  int chosen = -1;
  fe_.SelectBlobRed(eye.redBlobs, &region, &chosen, maxRedArea_, &P, mask, side_);
  eye.redBlobs.clear();
  if (chosen < 0) return 0;
  // FindBlobs left each listed blob in the mask as its position plus 2, so this keeps the chosen
  // one alone and also drops any leftover 1.
  for (int32_t i = 0; i < n_; ++i)
    if (mask[i] != chosen + 2) mask[i] = 0;
  fe_.ProcessForReplacementRed(mask, eye.luma, eye.cr, eye.cb, side_, side_, &region, &P);
  return 1;
}

void FlashEyeRun::repaintRed() {
  if (!(eyes_[0].hasPupil() && eyes_[1].hasPupil() && p_.redEyeCorrectEnable)) return;
  for (Eye& e : eyes_) {
    const int c = fe_.detectRed(e.luma, e.cr, e.cb, e.redMask, n_, e.chosen->meanCr);
    // In a 100 x 100 window the second limit is 600. With a pupil of 300 pixels, 350 red ones are
    // enough; with a pupil of 900, it takes more than 600.
    if (c > e.chosen->area || c > kRedShare * n_) e.red = replaceRed(e);
  }
}

void FlashEyeRun::repaintWhite() {
  if (!(eyes_[0].hasPupil() && eyes_[1].hasPupil() && p_.whiteEyeCorrectiEnable)) return;
  // At an eye distance of 240 the hint is 8 when both eyes had red repainted, otherwise 20.
  const int32_t hint = eyes_[0].red == 1 && eyes_[1].red == 1 ? q_ + 4 : d_ / 12;
  const int32_t limit = std::max(eyes_[0].radius, eyes_[1].radius) + 2;
  // The eye with the larger radius goes first, the first eye on a tie. With radii 3 and 5, limit
  // is 7, the second eye starts and gets the hint, and the other gets 9.
  const int firstEye = eyes_[1].radius > eyes_[0].radius ? 1 : 0;
  for (int k = 0; k < 2; ++k) {
    Eye& e = eyes_[k == 0 ? firstEye : 1 - firstEye];
    // labels_ serves as plain work space here, as its blob labels are no longer needed.
    fe_.ProcessForReplacementWhite(e.thresholded, e.luma, e.cr, e.cb, side_, side_, e.chosen, whiteFloor_,
                                   labels_, scratch1_, scratch2_, &e.outcome, e.sizeOk, q_,
                                   k == 0 ? hint : limit + 2, e.red, &limit);
  }
}

// Both eyes agree on red, and each was repainted (or is a tiny pupil whose red was repainted).
bool FlashEyeRun::accepted() const {
  // Red repainted in one eye only would leave the eyes unlike each other, so the face is rejected.
  if (eyes_[0].red != eyes_[1].red) return false;
  for (const Eye& e : eyes_)
    if (!(e.outcome == 1 || (!e.sizeOk && e.red == 1))) return false;
  return true;
}

bool FlashEyeRun::pupilsAlongEyeLine(const Vq_faceEyes_t& face) const {
  auto angle = [](double x1, double y1, double x2, double y2) {
    return x1 == x2 ? 0.0 : std::atan((y1 - y2) / (x1 - x2));
  };
  const double a1 = angle(face.eye1X, face.eye1Y, face.eye2X, face.eye2Y);
  const Eye &a = eyes_[0], &b = eyes_[1];
  // Relies on accepted() having passed: outcomes and red marks are set only when both eyes have a
  // pupil. Pupil positions are relative to the region and the face's are not, but only the slope
  // counts, so the offset cancels.
  const double a2 =
      angle(a.col + a.chosen->cx, a.row + a.chosen->cy, b.col + b.chosen->cx, b.row + b.chosen->cy);
  // Dividing by pi and by 180 puts both sides in half turns. On a level eye line, pupils 100 apart
  // and 10 off level differ by about 5.7 degrees: a maxAngleError of 10 accepts them, 5 does not.
  return static_cast<float>(std::fabs(a1 - a2) / kPi) < static_cast<float>(p_.maxAngleError) / 180.0f;
}

void FlashEyeRun::writeBack() {
  for (Eye& e : eyes_) {
    // regionLuma_ lies in the frame itself, so luma changes there at once; the chroma reaches the
    // frame only through convertColorsToSPu8.
    fe_.copy2DfromRoi(fe_.regionLuma_, e.luma, fe_.stride_, e.row, e.col, side_, side_);
    fe_.copy2DfromRoi(fe_.crPlane_, e.cr, fe_.regionWidth_, e.row, e.col, side_, side_);
    fe_.copy2DfromRoi(fe_.cbPlane_, e.cb, fe_.regionWidth_, e.row, e.col, side_, side_);
  }
}

int FlashEyeRun::run() {
  Vq_frameFaces_t* faces = fe_.faces_;
  // Tested before the planes, because without faces the conversion succeeds and leaves no planes;
  // that case is nothing corrected, not a failure.
  if (!faces || faces->count < 1 || !faces->faces) return kNothingCorrected;
  if (!fe_.regionLuma_ || !fe_.crPlane_ || !fe_.cbPlane_ || !fe_.chosen1_ || !fe_.chosen2_) return kFailed;
  if (!allocate()) return kFailed;
  eyes_[0].chosen = fe_.chosen1_, eyes_[0].candidates = &fe_.candidates1_;
  eyes_[1].chosen = fe_.chosen2_, eyes_[1].candidates = &fe_.candidates2_;

  int written = 0;
  for (int32_t i = 0; i < faces->count; ++i) {
    const Vq_faceEyes_t& face = faces->faces[i];
    for (Eye& e : eyes_) {
      // Cleared per face, since the repaint steps return early without a pupil pair and would
      // otherwise leave the previous face's results.
      e.outcome = e.red = 0;
      e.candidates->clear();
    }
    fe_.blueBright_ = 0;
    if (!sizeWindows(face)) {
      __android_log_print(ANDROID_LOG_ERROR, kFlashEyesTag, "%s: error on size %d X %d Y %d", "process", n_,
                          side_, side_);
      // Ends the whole run: faces already written stay written, and this one adds no outcomes.
      return kFailed;
    }
    placeWindow(eyes_[0], face.eye1X, face.eye1Y);
    placeWindow(eyes_[1], face.eye2X, face.eye2Y);
    cutWindows();
    thresholdWindows();
    testBlueBright();
    findCandidates();
    choosePupils();
    keepChosenBlobs();
    checkPupilSizes();
    repaintRed();
    // Cleared only here, so the flag stands as detected during the red path and is off for the
    // white path.
    if (!p_.blueBrightCorrectionEnable) fe_.blueBright_ = 0;
    repaintWhite();
    // With the white path off nothing else sets outcome, so the red result stands in for it and
    // accepted() can pass.
    if (!p_.whiteEyeCorrectiEnable && p_.redEyeCorrectEnable)
      for (Eye& e : eyes_) e.outcome = e.red;
    if (accepted()) {
      if (pupilsAlongEyeLine(face)) {
        writeBack();
        ++written;
      } else {
        __android_log_print(ANDROID_LOG_ERROR, kFlashEyesTag,
                            "%s False risk due to angle difference on face %d - do not replace", "process",
                            i);
      }
    }
    // Recorded whether or not the face was written back, two entries per face in eye order, as
    // genExifPairs lists them.
    faces->outcomes.add(eyes_[0].outcome);
    faces->outcomes.add(eyes_[1].outcome);
  }
  return written > 0 ? kCorrected : kNothingCorrected;
}

}  // namespace praxon

namespace android {

// The run is a temporary, so its buffers are freed before this returns.
int ZanFlashEyes::process() { return praxon::FlashEyeRun(*this).run(); }

}  // namespace android
