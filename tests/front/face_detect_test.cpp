// FaceDetectOffline2 against a scripted detector: the test defines the detector's three calls.

#include <facedetect/qc_fd_offline.h>
#include <praxon/FaceDetectOffline2.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// What the detector answers, frame by frame: a failure code or a list of faces.
struct ScriptedFrame {
  // Any code but QCFD_OK is returned as it stands, and the faces are then ignored.
  int32_t code = QCFD_OK;
  std::vector<QcFdFace> faces;
};

// The state shared by the tests and the three detector calls below: a test sets the answers first,
// the calls record what they were given, and the test then checks the counters and records.
struct Script {
  int32_t createCode = QCFD_OK;
  bool nullHandle = false;
  std::vector<ScriptedFrame> frames;
  // Index of the frame that the next QcFdProcess answers with; it advances on failures too.
  size_t next = 0;
  int creates = 0, destroys = 0;
  uint32_t config = 0;
  std::vector<const uint8_t*> lumas;
  // The memory the handle points to. It is reused for every frame, so faces of an earlier frame
  // remain beyond faceCount and must not be read.
  QcFdResult block{};
} script;

// Point 0 is the box's corner, point 1 the centre of a 640 x 480 frame and point 2 its origin, so
// a mapping about the centre moves each differently. The attributes run from 1 to 12, which
// exposes a shifted or shortened copy.
QcFdFace face(uint32_t id, int x, int y, int w, int h) {
  QcFdFace f{};
  f.id = id;
  f.kind = 3;
  f.x = x, f.y = y, f.width = w, f.height = h;
  f.points[0][0] = static_cast<uint32_t>(x), f.points[0][1] = static_cast<uint32_t>(y);
  f.points[1][0] = 320, f.points[1][1] = 240;
  f.points[2][0] = 0, f.points[2][1] = 0;
  for (int k = 0; k < 12; ++k) f.attributes[k] = static_cast<uint8_t>(k + 1);
  return f;
}

}  // namespace

// Counts the attempt even when it fails, and hands out a handle only if neither kind of failure is
// scripted.
extern "C" int32_t QcFdCreate(QcFdHandle* handle, const uint32_t* config, int32_t) {
  ++script.creates;
  script.config = *config;
  *handle = script.nullHandle || script.createCode != QCFD_OK ? nullptr : &script.block;
  return script.createCode;
}

extern "C" int32_t QcFdProcess(QcFdHandle handle, const uint8_t* luma, int32_t, int32_t) {
  EXPECT_EQ(handle, &script.block);
  script.lumas.push_back(luma);
  // at() throws if more frames are asked for than the test scripted.
  const ScriptedFrame& f = script.frames.at(script.next++);
  if (f.code != QCFD_OK) return f.code;
  // One byte holds the count, so a script can state 255 faces at most; 256 would wrap to 0.
  script.block.faceCount = static_cast<uint8_t>(f.faces.size());
  for (size_t k = 0; k < f.faces.size(); ++k) script.block.faces[k] = f.faces[k];
  return QCFD_OK;
}

extern "C" void QcFdDestroy(QcFdHandle* handle) {
  ++script.destroys;
  *handle = nullptr;
}

namespace {

using android::FaceDetectOffline2;
using android::Vector;

class FaceDetect : public testing::Test {
 protected:
  // The script is a global, so each test must start from a fresh one.
  void SetUp() override { script = Script{}; }
  // Builds frames numbered from 100, all 640 x 480, and returns what processImages returns. Each
  // luma pointer is one byte further into luma_, which makes the frames distinguishable; the
  // scripted detector records these pointers without reading them. Keep to 8 frames, the size of
  // luma_.
  int run(int frames, int outW = 0, int outH = 0) {
    Vector<FaceDetectOffline2::iBuffers_t> in;
    for (int i = 0; i < frames; ++i) in.add({static_cast<uint32_t>(100 + i), luma_ + i, 0, 640, 480, 0});
    FaceDetectOffline2::iParams_t params{0xC0FFEEu, outW, outH};
    return fd_.processImages(in, out_, params);
  }
  FaceDetectOffline2 fd_;
  // Results are appended, so a test that expects results from several runs clears it in between.
  Vector<FaceDetectOffline2::oFaceInfo_t> out_;
  uint8_t luma_[8] = {};
};

TEST_F(FaceDetect, EachFrameGetsAnEntryUnlessTheDetectorRejectsIt) {
  EXPECT_EQ(fd_.init(), 0);
  EXPECT_STREQ(fd_.getVersion(), "FaceDetectionOff 2: ver 00.00.00");
  script.frames = {
      {QCFD_OK, {face(7, 10, 20, 30, 40), face(8, 50, 60, 70, 80)}}, {QCFD_BAD_ARGUMENT, {}}, {QCFD_OK, {}}};
  // The rejected second frame turns the result into 1, yet the third frame is still processed.
  EXPECT_EQ(run(3), 1);
  EXPECT_EQ(script.creates, 1);
  EXPECT_EQ(script.destroys, 1);
  EXPECT_EQ(script.config, 0xC0FFEEu);
  EXPECT_EQ(script.lumas, (std::vector<const uint8_t*>{luma_, luma_ + 1, luma_ + 2}));
  ASSERT_EQ(out_.size(), 2u);
  EXPECT_EQ(out_[0].frameId, 100u);
  // Frame 101 has no entry, so positions in the output need not match those of the input; frameId
  // links them.
  EXPECT_EQ(out_[1].frameId, 102u);
  EXPECT_TRUE(out_[1].faces.isEmpty());
  ASSERT_EQ(out_[0].faces.size(), 2u);
  const VQ_cam_face_detection_info_t& f = out_[0].faces[1];
  EXPECT_EQ(f.id, 8u);
  EXPECT_EQ(f.kind, 3);
  EXPECT_EQ(f.x, 50);
  EXPECT_EQ(f.y, 60);
  EXPECT_EQ(f.width, 70);
  EXPECT_EQ(f.height, 80);
  EXPECT_EQ(f.reserved, 0);
  EXPECT_EQ(f.points[1][0], 320u);
  EXPECT_EQ(f.attributes[11], 12);
}

// The count is a byte: every face that it states comes back, in order, up to 255.
TEST_F(FaceDetect, EveryFaceThatTheCountStatesIsTaken) {
  for (int n : {32, 33, 255}) {
    // Without the reset, next would already stand past the single scripted frame.
    script = Script{};
    out_.clear();
    ScriptedFrame frame;
    for (int k = 0; k < n; ++k) frame.faces.push_back(face(static_cast<uint32_t>(1000 + k), k, 2 * k, 5, 6));
    script.frames = {frame};
    ASSERT_EQ(run(1), 0);
    ASSERT_EQ(out_.size(), 1u);
    ASSERT_EQ(out_[0].faces.size(), static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
      EXPECT_EQ(out_[0].faces[k].id, static_cast<uint32_t>(1000 + k)) << n;
      EXPECT_EQ(out_[0].faces[k].y, 2 * k) << n;
    }
  }
}

// The detector is created before the frames are looked at, and a run without frames still
// succeeds.
TEST_F(FaceDetect, AnEmptyListStillCreatesAndDestroysTheDetector) {
  EXPECT_EQ(run(0), 0);
  EXPECT_EQ(script.creates, 1);
  EXPECT_EQ(script.destroys, 1);
  EXPECT_TRUE(out_.isEmpty());
}

// Covers an error code as well as a success code that comes with a null handle. Both count as
// failure, and since no detector exists, none may be destroyed.
TEST_F(FaceDetect, ACreationFailureAppendsNothing) {
  for (bool nullHandle : {false, true}) {
    script = Script{};
    script.createCode = nullHandle ? QCFD_OK : QCFD_NO_MEMORY;
    script.nullHandle = nullHandle;
    EXPECT_EQ(run(2), 1);
    EXPECT_TRUE(out_.isEmpty());
    EXPECT_EQ(script.destroys, 0);
  }
}

// Positions are scaled as offsets from the input's centre and added to the output's centre, while
// widths and heights are only multiplied. Results drop their fraction, so 97.82 gives 97, and
// attributes pass through unscaled.
TEST_F(FaceDetect, MapsToTheOutputSizeAboutTheCentres) {
  // 640 x 480 to 1280 x 960: s = 2 x 1.00573 = 2.01146 on both axes.
  script.frames = {{QCFD_OK, {face(1, 100, 50, 60, 30)}}};
  EXPECT_EQ(run(1, 1280, 960), 0);
  const VQ_cam_face_detection_info_t& f = out_[0].faces[0];
  EXPECT_EQ(f.x, 197);      // 640 + 2.01146 x (100 - 320) = 197.48
  EXPECT_EQ(f.y, 97);       // 480 + 2.01146 x (50 - 240) = 97.82
  EXPECT_EQ(f.width, 120);  // 120.69
  EXPECT_EQ(f.height, 60);  // 60.34
  EXPECT_EQ(f.points[0][0], 197u);
  EXPECT_EQ(f.points[1][0], 640u);  // the centre stays the centre
  EXPECT_EQ(f.points[1][1], 480u);
  EXPECT_EQ(f.points[2][0], 0u);  // 640 - 643.67 is below 0
  EXPECT_EQ(f.attributes[0], 1);
}

// One side that is zero or negative turns the mapping off for both axes: x stays 100 and the
// centre point's y stays 240.
TEST_F(FaceDetect, CopiesUnlessBothOutputSidesAreSet) {
  for (auto [w, h] : {std::pair{0, 0}, {1280, 0}, {0, 960}, {-5, 960}}) {
    script = Script{};
    out_.clear();
    script.frames = {{QCFD_OK, {face(1, 100, 50, 60, 30)}}};
    EXPECT_EQ(run(1, w, h), 0);
    EXPECT_EQ(out_[0].faces[0].x, 100);
    EXPECT_EQ(out_[0].faces[0].points[1][1], 240u);
  }
}

// Equal input and output sizes are no shortcut to a plain copy; the factor 1.00573 still applies.
TEST_F(FaceDetect, OwnSizeScalesAboutTheCentreBy1_00573) {
  script.frames = {{QCFD_OK, {face(1, 20, 40, 200, 100)}}};
  EXPECT_EQ(run(1, 640, 480), 0);
  const VQ_cam_face_detection_info_t& f = out_[0].faces[0];
  EXPECT_EQ(f.x, 18);       // 320 - 300 x 1.00573 = 18.28
  EXPECT_EQ(f.y, 38);       // 240 - 200 x 1.00573 = 38.85
  EXPECT_EQ(f.width, 201);  // 201.15
  EXPECT_EQ(f.height, 100);
}

}  // namespace
