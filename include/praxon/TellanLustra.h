#pragma once
// TellanLustra: beautifies the faces of one YVU 4:2:0 frame through the device's beautification
// library. The class turns the host's faces into the library's face information, chooses ten effect
// strengths per face from the process-wide level tables (by beauty level, or by each face's age decade
// and gender) and lets the library process the frame.
//
// Calls: construct; init(); then any number of rounds of setFaceData (either form), optionally
// setAgeGender, setBeautyModeParam and processImages; the debug records and getVersion at any time;
// destroy. Face data, mode and strengths persist from round to round until replaced. The host owns
// every structure that it passes; the class copies what it keeps and holds no pointer after a call.
// init, getVersion, processImages and the destructor are serialised by a mutex; the other methods
// are called from the thread that owns the object. Failures are logged with the tag "TellanLustra".

#include <praxon/host_types.h>
#include <stdint.h>
#include <utils/Vector.h>

#include <mutex>

struct Lustra_Algorithm;

// The host's camera face list: the number of faces, then at most five records.
struct VQ_cam_face_detection_data_t {
  uint32_t reserved;  // not read
  uint8_t faceCount;
  VQ_cam_face_detection_info_t faces[5];
};

// Age and gender of up to five faces; gender 0 is male, any other value female.
struct VQ_age_gender_t {
  int32_t count;
  int32_t age[5];
  int32_t gender[5];
};

// beautyMode 1: every face gets the row beautyLevel (1 to 7) of beautyLevelArray. beautyMode 2: each
// face gets the row of its age decade in the table of its gender.
struct VQ_beauty_params_t {
  int32_t beautyMode;
  int32_t beautyLevel;
  int32_t reserved;  // kept, not read
};

// The host's configuration block, of which only the three level tables are read: each is replaced
// when its flag byte is non-zero.
struct VQ_praxonConfig_t {
  uint8_t other[1842];
  uint8_t beautyLevelFlag;
  uint16_t beautyLevel[7][10];
  uint8_t beautyMaleFlag;
  uint16_t beautyMale[7][10];
  uint8_t beautyFemaleFlag;
  uint16_t beautyFemale[7][10];
};

namespace android {

// Process-wide effect strengths, 7 rows of 10, shared by every object and replaced by
// setBeautyEffectConfig. Columns: skinSoften, skinWhiten, antiShine, teethWhiten, eyeEnlarge,
// eyeBrighten, tZoneHighlight, slenderFace, deBlemish, dePouch. Rows: beauty level - 1, or age decade
// (0 below 10 years, 6 from 60).
extern uint16_t beautyLevelArray[7][10];
extern uint16_t beautyArrayForMale[7][10];
extern uint16_t beautyArrayForFemale[7][10];

class TellanLustra {
 public:
  static constexpr int kMaxFaces = 32;
  static constexpr int kEffects = 10;

  struct ZSLBuffers_t {
    int32_t width;
    int32_t height;
    int32_t stride;  // bytes per row of both planes
    uint8_t* luma;
    uint8_t* chroma;  // height / 2 rows of V, U pairs
  };

  // The faces of a frame. faceAngle holds orientation codes: 1 to 4 for 0, 90, 270 and 180 degrees,
  // 5 to 12 for 30, 60, 120, 150, 210, 240, 300 and 330.
  struct faceData_t {
    int32_t faceCount;
    struct {
      int32_t left, top, right, bottom;
    } rect[kMaxFaces];
    int32_t faceAngle[kMaxFaces];
    int32_t age[kMaxFaces];
    int32_t gender[kMaxFaces];
    int32_t smileDegree[kMaxFaces];
  };

  // dataType 1 applies all ten effects, any other value only skinSoften and skinWhiten. The early-exit
  // function, when it and the context are both set, is asked between the steps of processImages.
  TellanLustra(int dataType, void* earlyExitContext, earlyExitCallback_t earlyExit);
  TellanLustra(const TellanLustra&) = delete;
  TellanLustra& operator=(const TellanLustra&) = delete;
  // Uninitialises and releases the library's interface.
  ~TellanLustra();

  // 1 when the library's interface is ready (also when it already was), 0 when creating or
  // initialising it failed; a failed init leaves no interface, so the next init tries again.
  int init();
  // The library's version text, or "Unknown" without an interface.
  const char* getVersion();
  int getMinNumSamples() const;  // 1: one frame
  // False when the function or the context is NULL, else the host's answer.
  bool checkEarlyExit() const;

  void setBeautyModeParam(const VQ_beauty_params_t* params);
  // Replaces the process-wide tables whose flags are set; affects every object.
  void setBeautyEffectConfig(VQ_praxonConfig_t* config);
  // Copies the host's face data (at most 32 faces are used); with `scale`, left and right are
  // multiplied by xScale, top and bottom by yScale.
  void setFaceData(const faceData_t* faces, bool scale, double xScale, double yScale);
  // Takes the camera's faces (at most five): rectangles {x, y, x + width, y + height}, scaled as above
  // and held to the 32-bit range, smile degrees and orientation codes from the roll (within 23
  // degrees: 1; -68 to -24: 2; 24 to 68: 3; beyond: 4). Ages and genders are kept.
  void setFaceData(const VQ_cam_face_detection_data_t* faces, bool scale, double xScale, double yScale);
  // Sets the age and gender of the first min(count, 5) faces.
  void setAgeGender(const VQ_age_gender_t* ageGender);
  void getFaceData(faceData_t* out) const;
  // The object's own face data, valid while the object lives; setFaceData and setAgeGender change it.
  faceData_t* getFaceDataPtr();

  // The library's descriptor of a frame: format 0x802, planes {luma, chroma}, pitches {stride, stride}.
  void convertImageData(ZSLBuffers_t& frame, TQVL_OFFSCREEN* out);

  // Beautifies `in` into `out` (both host-owned; they may be the same frame). Returns 0; the library's
  // own non-zero code when it rejects the faces or the frame; 1 no face; 2 mode 1 with a level below
  // 1; 5 no interface (init not called or failed); 6 abandoned by the early-exit callback. With more
  // than three faces, skinWhiten is lowered to 42 and skinSoften to 50, and they stay lowered.
  int processImages(ZSLBuffers_t& in, ZSLBuffers_t& out);

  // Debug records, appended at the end of `records`: "vendorCode", "version", "beautyMode",
  // "beautyLevel", "faceNumber"; per face "age", "gender", "smileDegree", "faceAngle", "left", "top",
  // "right", "bottom"; per face its ten strengths under the column names above.
  void genExifPairs(Vector<VqStatsData::VqGenericDataPair_t>& records);
  void genFaceExifPairs(Vector<VqStatsData::VqGenericDataPair_t>& records);
  void genEffectExifPairs(Vector<VqStatsData::VqGenericDataPair_t>& records);

 private:
  int faceCount() const;

  Lustra_Algorithm* algorithm_ = nullptr;
  int dataType_;
  earlyExitCallback_t earlyExit_;
  void* earlyExitContext_;
  faceData_t faces_{};
  VQ_beauty_params_t beauty_{};
  int32_t strengths_[kMaxFaces][kEffects]{};
  std::mutex mutex_;
};

}  // namespace android
