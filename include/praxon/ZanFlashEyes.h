#pragma once
// ZanFlashEyes: repaints eyes that a camera flash has turned red, white or blue-bright, in one YVU
// 4:2:0 frame, around the eye points of the host's faces.
//
// Calls, in this order: construct with the parameters, faces and frame; roiSelectAndConvertTo444()
// (takes the region that covers the faces to full-resolution chroma); process() (finds and repaints
// the pupils, face by face, and appends two outcomes per face to the face list); convertColorsToSPu8()
// (writes the region back into the frame); then genExifPairs() and getVersion() as wanted; destroy.
// The host owns the frame, the face list and its outcome vector, and keeps them alive until the last
// call; the object copies the parameters. process() changes the frame's luma inside the region at
// once; its chroma only with convertColorsToSPu8(). Only the eye windows of faces whose correction
// was accepted change; every other pixel of the frame comes back as it was. Failures are logged with
// the tag "ZanFlashEyes".
//
// The remaining public members are the steps of process(), offered for tests and tuning. Windows are
// square, side s, row pitch s, and come as a triple luma, Cr, Cb.
//
// Parameters are the host's. flashEyeStartingParams(d) below gives a starting point for faces whose
// eye points lie d pixels apart on the pupils (`praxon flash-eyes` uses it), chosen on flash
// photographs of frontal faces some 85 pixels between the eyes and on the same photographs enlarged
// two, four and eight times:
//
//   eye distance d     roiRatio   window side   maxRoiSide                 maxDetectThreshold
//   below 100          0.4        40 (*)        128                        110
//   100 to 119         0.4        0.4 d         128                        110
//   120 to 320         0.4        0.4 d         128                        140
//   above 320          0.4        0.4 d         0.4 d rounded up to 16     140
//   (*) minRoiSide, on faces wider than 100 pixels; 0.4 d on narrower ones
//
// and for every distance: the switches 1 except whiteEyeCorrectiEnable 0 (on red eyes the white path
// asks for a white ring that a repainted red pupil lacks, and refuses faces that the red path alone
// corrects well); minRoiSide 40; minDetectThreshold 76 (in a lit eye the threshold lies 24 below the
// level of its brightest 9 %); maxLumaIntensity 60; minLumaDeltaIntensity 20; maxAngleError 10; red:
// Cr above 144, Cr - Y above 29, Cr - Cb above 38; red on blue-bright faces: 145, 32, 31; blue: Cb
// above 146, Cb - Cr above 30; maxLumaHistIntensity 51 (faces whose eye windows are lit throughout
// take the second red test). roiRatio and maxDetectThreshold were chosen among 0.25 to 0.56 and 110
// to 230, with windows never capped by maxRoiSide, on those photographs, and the blue-bright Cr - Cb
// of 31 as the middle of the 30 to 32 that measured best at every scale, by a count that took an eye
// as corrected when under 15 % of its bright red (red at least twice green and blue) was left, so
// that a dark disc inside a pink or dark-red rim passed: by that count 24 corrected one face fewer at
// 2 and 4 times the size (pink skin joins the red pupil, so that the region grows past the largest
// red area allowed), 28 and 34 one fewer at two scales each. Counted by the red that a person sees
// (below), a blue-bright Cr - Cb of 24, 28, 30, 32 or 34, or ordinary red tests of 130 or 150 (Cr),
// 10 or 40 (Cr - Y) or 24 (Cr - Cb), change by at most one the faces repainted at a scale and the
// eyes that lose all their red, and make no face lose all its red.
//
// Memory: process() holds 15 buffers of b x b bytes, b the smaller of maxRoiSide and the region's
// shorter side less one (6 per eye, two scratch buffers and one of labels), and the blob points of
// both eyes' windows, 8 bytes a point with up to half as much again spare (at most some 24 bytes a
// window pixel, where a whole window lies above the pupil threshold); roiSelectAndConvertTo444()
// holds two full-resolution chroma planes of the region, which is the faces' box widened by 16
// pixels on the left, 32 on the right and 4 above and below, and at least maxRoiSide on a side:
// about 2 (w + 48) (h + 8) bytes for a box w x h inside the frame, some 8 d^2 for a box 2 d on a
// side. With
// the table the buffers take 0.25 MB up to d = 320, 0.38 MB at d = 400, 1.2 MB at d = 700 (window
// 280, maxRoiSide 288) and 2.4 MB at d = 1000. The whole, measured on the heap on the 11 photographs
// below enlarged, with face boxes 2 d on a side (cut by the frame at their own size):
//
//   eye distance d   buffers        chroma planes   blob points    whole
//   73 to 90         0.25 MB        0.06 to 0.08    0.01 to 0.03   0.32 to 0.35 MB
//   146 to 180       0.25           0.21 to 0.30    0.01 to 0.06   0.47 to 0.60
//   220 to 270       0.25           0.43 to 0.62    0.02 to 0.13   0.73 to 1.00
//   293 to 359       0.25 to 0.31   0.76 to 1.11    0.03 to 0.24   1.10 to 1.65
//   440 to 538       0.47 to 0.75   1.64 to 2.42    0.08 to 0.54   2.32 to 3.69
//   586 to 717       0.86 to 1.24   2.91 to 4.23    0.13 to 0.98   4.09 to 6.42
//   879 to 1076      1.86 to 2.80   6.39 to 9.51    0.29 to 2.21   9.15 to 14.3
//
// The most is taken on a pale face whose eye windows lie much above the pupil threshold (6.4 MB at
// d = 710, of which 0.98 MB blob points, against 4.1 to 6.1 MB on the other faces from d = 586 to
// 717).
//
// The pupil is found through its glint: eyes whose glint is under 5 pixels, merged into a larger
// reflection, or much brighter or redder than the other eye's find no pair and are left as they
// were. The pair also needs glints of like area (within 80 % of the smaller one, or 8 pixels): on
// small faces the 8 pixels forgive glints of different shape, on large ones only the share counts.
// Measured on 11 frontal flash photographs (eye points on the centres of the red pupils) at 1, 2, 4
// and 8 times their size, counting the red that a person sees, pink and dark red included, in the
// red of each pupil that is connected to its centre: these parameters paint a dark disc on both
// pupils of 6, 5, 5 and 6 faces and leave the others as they were, and no face loses all its red.
// Each repainted face keeps a red or dark-red rim about the disc, or a red crescent beside a disc off
// the pupil's centre; 2 of the 22 eyes lose all their red at each scale. One face, the same at every
// scale, also has a dark disc larger than its pupil, painted over the iris. The single starting point
// chosen before (roiRatio 0.56, maxRoiSide 128, detection thresholds 76 to 110, blue-bright Cr - Cb
// 24) repaints 6, 4, 2 and 4 faces, with no face losing all its red either. By the count that the
// parameters were chosen with (above) these parameters corrected 4, 3, 3 and 3 faces, 3, 2, 2 and 2
// with nothing dark outside the pupil, against 3, 1, 2, 1 and 2, 1, 2, 0 for that single point; at 1
// and 2 times the size the gain comes from the blue-bright Cr - Cb of 31 alone (with 31 the single
// point also corrects 4 and 3 faces, 3 and 2 with nothing dark outside), at 4 and 8 times from the
// windows and thresholds by eye distance. Of the windows (roiRatio 0.25 to 0.56, never capped) and
// thresholds (maxDetectThreshold 110 to 230) tried, some take all the red from one face, always the
// same, at one to three scales: roiRatio 0.25 with every threshold at 8 times and with 200 or more at
// 2 and 4 times, 0.5 and 0.56 with 110 to 170 at 8 times, 0.56 with 110 to 170 at 2 times; none
// takes it from two faces. Per scale 2 to 3 faces have glints of unlike area, 1 to 3 a glint merged
// into the white or the skin.
//
// What the parameters cannot change, measured on the same photographs: the red region is the
// dilated red mask joined with the pupil's blobs, cut to q = d / 12 on either side of the glint, and
// refused when it still holds d^2 / 50 points or more (500 up to d = 158, some d^2 / 14 at d = 85).
// A red region 0.08 d in radius holds 0.02 d^2 points, so that it passes at 85 pixels but not at 300
// once the dilation's rim is added; a nearby scrap of skin, or a blob the cut has emptied (its box is
// then the cut's), stands in for it, and the disc is painted off the pupil. The disc's radius is half
// the smaller side of the region's box, about the box's centre, so that a region cut to 2 q + 1 or
// longer one way than the other keeps red beyond the disc; and the disc's ring fades to the pixels
// just outside it, so that where those are red it keeps their red: a red rim. The dilation is 1 or 2
// pixels whatever d, so on large faces it no longer covers the soft edge of an enlarged red pupil.

#include <praxon/host_types.h>
#include <stdint.h>
#include <utils/Vector.h>

// The host's tuning of the corrector. Switches are true when non-zero. The first five fields and
// minLumaDeltaIntensity (read only by SelectBlob) are carried and reported, not used by process().
struct flashEyeInputParams_t {
  uint8_t flashEyeEnable;
  uint8_t replace;
  uint8_t dbgDrawFaces;
  uint8_t secondAlg;
  int32_t maxNumFaces;
  uint8_t blueBrightDetectEnable;      // look for blue-bright eyes on each face
  uint8_t redEyeCorrectEnable;         // repaint red pupils
  uint8_t whiteEyeCorrectiEnable;      // repaint white and pale pupils
  uint8_t blueBrightCorrectionEnable;  // when 0, blue-bright faces are repainted as ordinary ones
  float roiRatio;                      // eye window side / eye distance
  int32_t maxRoiSide;                  // largest eye window side; sizes the work buffers
  int32_t minRoiSide;                  // smallest window side, for faces wider than 100 pixels
  int32_t maxDetectThreshold;          // clamps of the pupil's luma threshold
  int32_t minDetectThreshold;
  int32_t maxLumaIntensity;       // brightest luma that a repainted white pupil keeps
  int32_t minLumaDeltaIntensity;  // SelectBlob: luma contrast between the best two blobs
  int32_t maxAngleError;          // degrees between the eye line and the line of the two pupils
  int32_t minCRDetectRED;         // red pixel: Cr, Cr - Y and Cr - Cb above these
  int32_t minDeltaYCRRED;
  int32_t minDeltaCBCRRED;
  int32_t minCRDetectionRED2;  // the same on blue-bright faces
  int32_t minDeltaYCRRED2;
  int32_t minDeltaCBCRRED2;
  int32_t minCBDetectBLUE;  // blue pixel: Cb and Cb - Cr above these
  int32_t minDeltaCBCRBLUE;
  int32_t maxLumaHistIntensity;  // both eyes' dark levels at least this: the face is blue-bright
};

// Starting parameters for faces whose eye points lie `eyeDistance` pixels apart (see above); distances
// beyond kFlashEyeLargestDistance are taken as that.
inline constexpr int32_t kFlashEyeLargestDistance = 4000;
inline flashEyeInputParams_t flashEyeStartingParams(int32_t eyeDistance) {
  const int32_t d = eyeDistance < 0                          ? 0
                    : eyeDistance > kFlashEyeLargestDistance ? kFlashEyeLargestDistance
                                                             : eyeDistance;
  flashEyeInputParams_t p{};
  p.flashEyeEnable = 1;
  p.replace = 1;
  p.maxNumFaces = 10;
  p.blueBrightDetectEnable = 1;
  p.redEyeCorrectEnable = 1;
  p.whiteEyeCorrectiEnable = 0;
  p.blueBrightCorrectionEnable = 1;
  p.roiRatio = 0.4f;
  const int32_t window = (d * 2 + 4) / 5;  // 0.4 d, rounded
  p.maxRoiSide = window <= 128 ? 128 : (window + 15) / 16 * 16;
  p.minRoiSide = 40;
  p.maxDetectThreshold = d < 120 ? 110 : 140;
  p.minDetectThreshold = 76;
  p.maxLumaIntensity = 60;
  p.minLumaDeltaIntensity = 20;
  p.maxAngleError = 10;
  p.minCRDetectRED = 144;
  p.minDeltaYCRRED = 29;
  p.minDeltaCBCRRED = 38;
  p.minCRDetectionRED2 = 145;
  p.minDeltaYCRRED2 = 32;
  p.minDeltaCBCRRED2 = 31;
  p.minCBDetectBLUE = 146;
  p.minDeltaCBCRBLUE = 30;
  p.maxLumaHistIntensity = 51;
  return p;
}

// One face: its box and its two eye points, in frame coordinates.
struct Vq_faceEyes_t {
  int32_t top;
  int32_t left;
  int32_t width;
  int32_t height;
  int32_t eye1X;
  int32_t eye1Y;
  int32_t eye2X;
  int32_t eye2Y;
};

// The host's faces. process() appends two outcomes per face to `outcomes` and never clears it.
struct Vq_frameFaces_t {
  int32_t count;
  int32_t orientation;  // degrees; 90 repaints red pupils column by column
  int32_t reserved0;
  Vq_faceEyes_t* faces;
  int32_t reserved1[3];
  android::Vector<int> outcomes;
};

struct point2D {
  int32_t x;
  int32_t y;
};

namespace praxon {
class FlashEyeRun;
struct FlashEyesProbe;
}  // namespace praxon

namespace android {

class ZanFlashEyes {
 public:
  struct ZSLBuffers_t {
    int32_t width;
    int32_t height;
    int32_t stride;  // bytes per row of both planes
    uint8_t* luma;
    uint8_t* chroma;  // height / 2 rows of V, U pairs
  };

  // A pupil candidate or a chosen pupil, in window coordinates.
  struct roiData_t {
    int32_t cx;  // (maxX + minX + 1) >> 1
    int32_t cy;
    int32_t area;   // points
    int32_t index;  // candidate: blob number (label - 2); chosen: place among the candidates; -1 none
    int32_t label;  // 2 and up
    int32_t maxX;
    int32_t maxY;
    int32_t minX;
    int32_t minY;
    float meanLuma;  // of the thresholded luma
    float meanCr;
    float circularity;  // 4 pi area / perimeter^2
  };

  using Blob = Vector<point2D>;
  using BlobList = Vector<Blob>;

  ZanFlashEyes();
  ZanFlashEyes(flashEyeInputParams_t params, Vq_frameFaces_t* faces, ZSLBuffers_t* frame);
  ZanFlashEyes(const ZanFlashEyes&) = delete;
  ZanFlashEyes& operator=(const ZanFlashEyes&) = delete;
  ~ZanFlashEyes();

  // Allocates the two chosen-pupil records (releasing any held) and forgets faces, frame and region.
  void init();
  // "ZanFlashEye: ver 00.00.02".
  const char* getVersion() const;

  // Chooses the region that covers every face (even, inside the frame, at least maxRoiSide on a side
  // where the frame allows) and converts its chroma to full resolution, luma in place. 0 on success,
  // also with no face (then nothing is converted); 1 when the frame has no planes, the region holds
  // more than 2^31 - 1 pixels, or a chroma plane cannot be allocated.
  int roiSelectAndConvertTo444();
  // 0 when at least one face was repainted; 1 when a work buffer could not be allocated, the region
  // was not converted, or an eye window has side 0 (later faces are then left alone); 2 when there
  // is no face or no face was repainted.
  int process();
  // Writes the region's chroma back into the frame; nothing without a converted region.
  void convertColorsToSPu8();
  // Appends one record per parameter, then one "AlgR" per outcome in the face list.
  void genExifPairs(Vector<VqStatsData::VqGenericDataPair_t>& records);

  // Packs `rows` rows of `cols` bytes at (row, col) of an image with pitch `stride` into `packed`, and
  // back.
  void copy2Droi(const uint8_t* image, uint8_t* packed, int32_t stride, int32_t row, int32_t col,
                 int32_t rows, int32_t cols);
  void copy2DfromRoi(uint8_t* image, const uint8_t* packed, int32_t stride, int32_t row, int32_t col,
                     int32_t rows, int32_t cols);

  // The pupil threshold: the level above which 9 % of the pixels lie, clamped to the parameters;
  // also the dark level (3 % below) and the bright level. `histogram` holds 64 bins.
  int32_t calculateLumaThreshold(const uint8_t* luma, int32_t n, int32_t* histogram, int32_t* darkLevel,
                                 int32_t* brightLevel);
  // Values above the threshold are kept, others become 0 (in place allowed); returns the non-zero count.
  int32_t threshold2val(const uint8_t* src, uint8_t* dst, int32_t n, int32_t threshold);
  // `value` where the source is above the threshold, else 0.
  void threshold2bin(const uint8_t* src, uint8_t* dst, int32_t n, int32_t threshold, uint8_t value);

  // Labels the 8-connected regions of a 0/1 mask (2, 3, ... in both images, at most 254), dropping
  // those smaller than minSize; blob k of the list has label k + 2.
  void FindBlobs(uint8_t* mask, uint8_t* labels, int32_t rows, int32_t cols, BlobList& blobs,
                 uint32_t minSize);
  // Appends the pupil-like blobs of one eye to `candidates`; returns how many.
  int SelectBlobCandidates(const BlobList& blobs, Vector<roiData_t>& candidates, const uint8_t* thresholded,
                           const uint8_t* labels, int32_t rows, int32_t cols, int32_t minArea,
                           int32_t maxArea, const uint8_t* luma, const uint8_t* cr, const uint8_t* cb);
  // Chooses one matching pupil per eye from the two candidate lists; index -1 when there is none.
  // Each list of more than one candidate is first sorted by decreasing mean luma (equal means keep
  // their order) and loses the candidates more than 10 below its brightest; index is then the place
  // in that list.
  void SelectBlobPair(roiData_t* first, roiData_t* second, int32_t rows, int32_t cols);
  // Sort key: 1 when a's mean luma is below b's, so that sorting gives decreasing means.
  static int compareMean(const roiData_t* a, const roiData_t* b);
  // The brightest blob, when it stands out by minLumaDeltaIntensity; its index, or -1. Fills the
  // record's centre, area, index, box and mean luma (only its index, -1, when there is none); the
  // label, mean Cr and circularity are left as they were.
  int SelectBlob(const BlobList& blobs, const uint8_t* luma, int32_t stride, roiData_t* out, int32_t maxArea);

  // Marks red pixels (1) in `mask`; returns their count.
  int detectRed(const uint8_t* luma, const uint8_t* cr, const uint8_t* cb, uint8_t* mask, int32_t n,
                float meanCr);
  // Counts dark blue pixels (luma below `threshold`).
  int detectBlue(const uint8_t* luma, const uint8_t* cr, const uint8_t* cb, int32_t n, int32_t threshold);
  // Grey-level dilations over a 3 x 3 square and a 5 x 5 square without corners, with zero borders;
  // src and dst are distinct.
  static void dilate3x3(const uint8_t* src, uint8_t* dst, int32_t rows, int32_t cols);
  static void dilate5C(const uint8_t* src, uint8_t* dst, int32_t rows, int32_t cols);
  // Chooses and trims the red region around the pupil; *blobIndex is its place in `blobs`, or -1.
  void SelectBlobRed(BlobList& blobs, roiData_t* red, int* blobIndex, int32_t maxRedArea,
                     const roiData_t* pupil, uint8_t* mask, int32_t side);
  // Paints a dark pupil with a soft ring over the red region.
  void ProcessForReplacementRed(const uint8_t* mask, uint8_t* luma, uint8_t* cr, uint8_t* cb, int32_t cols,
                                int32_t rows, const roiData_t* red, const roiData_t* pupil);
  // Repaints a white, pale or bluish pupil in the colour of its surroundings; *outcome is 1 when it did.
  void ProcessForReplacementWhite(uint8_t* inner, uint8_t* luma, uint8_t* cr, uint8_t* cb, int32_t cols,
                                  int32_t rows, const roiData_t* pupil, int32_t whiteFloor, uint8_t* temp,
                                  uint8_t* ring, uint8_t* outer, int* outcome, const bool& sizeOk, int32_t q,
                                  int32_t sizeHint, int32_t redResult, const int32_t* growthLimit);

 private:
  friend class praxon::FlashEyeRun;
  friend struct praxon::FlashEyesProbe;  // the tests' view of the candidate lists

  void releasePlanes();

  Vq_frameFaces_t* faces_;
  flashEyeInputParams_t params_;
  const flashEyeInputParams_t* p_;
  ZSLBuffers_t* frame_;
  roiData_t* chosen1_;
  roiData_t* chosen2_;
  int32_t frameWidth_;
  int32_t frameHeight_;
  int32_t regionWidth_;
  int32_t regionHeight_;
  int32_t stride_;
  int32_t regionTop_;
  int32_t regionLeft_;
  uint8_t* regionLuma_;       // the eye windows are cut from here
  uint8_t* regionLumaFrame_;  // the region's luma in the frame
  uint8_t* crPlane_;          // region width x region height, pitch region width
  uint8_t* cbPlane_;
  uint8_t blueBright_;
  int32_t eyeDistance_;
  Vector<roiData_t> candidates1_;
  Vector<roiData_t> candidates2_;
};

}  // namespace android
