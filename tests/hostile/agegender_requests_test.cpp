// Hostile requests to the age/gender engine, through its programming interface and its host class:
// every format code, odd and tiny sizes, short pitches, missing planes, face counts and orientation
// codes out of range, faces outside the frame or inverted, calls before init and after uninit, flat,
// saturated and noise frames. Every call ends in a documented code with answers in their ranges.

#include <gtest/gtest.h>

#include "hostile/hostile.h"
#include "praxon/TellanAgeGenderPreview.h"
#include "praxon/tqae_age_gender.h"

#include <plinth/mmem.h>
#include <plinth/mmem_stats.h>

namespace praxon::test {
namespace {

// A frame of any of the engine's formats, or another code, each plane ending flush.
struct HostileOffscreen {
  TQVL_OFFSCREEN f{};
  std::unique_ptr<GuardedPlane> plane[3];

  HostileOffscreen(Picks& p, uint32_t format, int32_t w, int32_t h) {
    f.format = format;
    f.width = w;
    f.height = h;
    const int32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
    struct Shape {
      int32_t rowBytes, rows;
    } shapes[3] = {};
    int planes = 1;
    switch (format) {
      case 0x201:
        shapes[0] = {3 * w, h};
        break;
      case 0x501:
        shapes[0] = {4 * cw, h};
        break;
      case 0x601:
      case 0x605:
        shapes[0] = {w, h};
        shapes[1] = shapes[2] = {cw, ch};
        planes = 3;
        break;
      default:
        shapes[0] = {w, h};
        shapes[1] = {2 * cw, ch};
        planes = 2;
        break;
    }
    const Fill fill = anyFill(p);
    for (int k = 0; k < planes; ++k) {
      const int32_t pitch = shapes[k].rowBytes + (p.chance(50) ? 0 : p.between(1, 9));
      plane[k] = std::make_unique<GuardedPlane>(shapes[k].rowBytes, shapes[k].rows, pitch);
      plane[k]->fill(fill, p);
      f.planes[k] = plane[k]->data();
      // A pitch below the row is the caller's mistake that the engine must refuse, not follow.
      f.pitches[k] = p.chance(5) ? shapes[k].rowBytes - p.between(1, 3) : pitch;
      if (p.chance(3)) f.planes[k] = nullptr;
    }
  }
  bool intact() const {
    for (const auto& pl : plane)
      if (pl && !pl->paddingIntact()) return false;
    return true;
  }
};

struct HostileFaces {
  std::vector<TQAE_RECT> rects;
  std::vector<int32_t> codes;
  TQAE_FACEINPUT input{};
  HostileFaces(Picks& p, int32_t w, int32_t h) {
    const int32_t n = p.chance(10) ? p.oneOf({-1, 51, 1000}) : p.between(0, p.chance(10) ? 50 : 4);
    const size_t room = static_cast<size_t>(std::max(n, 0));
    rects.resize(room);
    codes.resize(room);
    for (size_t i = 0; i < room; ++i) {
      int32_t left = p.between(-w, 2 * w), top = p.between(-h, 2 * h);
      int32_t side = p.oneOf({-5, 0, 1, 2, 20, 40, 80, 200, 5000});
      if (p.chance(50)) {  // a face inside the frame, as a detector would give it
        side = p.between(20, std::max(20, std::min(w, h)));
        left = p.between(0, std::max(0, w - side));
        top = p.between(0, std::max(0, h - side));
      }
      rects[i] = {left, top, left + side - 1, top + side - 1};
      if (p.chance(5)) std::swap(rects[i].left, rects[i].right);
      if (p.chance(3)) rects[i] = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
      codes[i] = p.chance(85) ? p.between(1, 12) : p.oneOf({-1, 0, 13, INT32_MAX});
    }
    input = {rects.empty() ? nullptr : rects.data(), codes.empty() ? nullptr : codes.data(), n};
    if (p.chance(3)) input.rects = nullptr;
    if (p.chance(3)) input.orientations = nullptr;
  }
};

uint32_t anyFormat(Picks& p) {
  return p.chance(90) ? p.oneOf<uint32_t>({0x201, 0x501, 0x601, 0x605, 0x801, 0x802})
                      : p.oneOf<uint32_t>({0, 0x202, 0x701, 0x803, 0xFFFFFFFFu});
}

void expectAnswers(int32_t code, const TQAE_FACEINPUT& faces, const TQAE_AGEGENDERRESULT& result) {
  EXPECT_TRUE(code == 0 || code == 2 || code == 4) << code;
  if (code != 0) return;
  ASSERT_EQ(result.count, faces.count);
  for (int32_t i = 0; i < result.count; ++i) {
    EXPECT_TRUE(result.gender[i] >= -1 && result.gender[i] <= 1) << result.gender[i];
    EXPECT_TRUE(result.age[i] >= 0 && result.age[i] <= 120) << result.age[i];
  }
}

TEST(HostileAgeGender, InterfaceRequestsEndInACodeWithAnswersInRange) {
  Picks p(testSeed() + 4);
  const int rounds = testRounds(60);
  std::vector<uint8_t> block(24u << 20);
  MHandle manager = MMemMgrCreate(block.data(), block.size());
  void* engine = nullptr;
  ASSERT_EQ(TQAE_InitAgeGenderEngine(manager, &engine), 0);
  EXPECT_EQ(TQAE_InitAgeGenderEngine(manager, &engine), 2) << "a cell that holds an engine";
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round << " seed " << testSeed());
    const int32_t w = p.chance(10) ? p.between(1, 8) : p.between(16, 240);
    const int32_t h = p.chance(10) ? p.between(1, 8) : p.between(16, 180);
    HostileOffscreen frame(p, anyFormat(p), w, h);
    HostileFaces faces(p, w, h);
    TQAE_AGEGENDERRESULT result{};
    const bool still = p.chance(40);
    const int32_t code =
        still ? TQAE_AgeGenderEstimation_StaticImage(manager, engine, &frame.f, &faces.input, &result)
              : TQAE_AgeGenderEstimation_Preview(manager, engine, &frame.f, &faces.input, &result);
    expectAnswers(code, faces.input, result);
    EXPECT_EQ(TQAE_AgeGenderEstimation_Preview(manager, engine, &frame.f, &faces.input, nullptr), 2);
    EXPECT_EQ(TQAE_AgeGenderEstimation_Preview(manager, nullptr, &frame.f, &faces.input, &result), 2);
    // The preview run works on a copy: the host's frame may go at once.
    EXPECT_TRUE(frame.intact());
    if (p.chance(5)) {
      ASSERT_EQ(TQAE_UninitAgeGenderEngine(manager, &engine), 0);
      EXPECT_EQ(MMemMgrUsedBlocks(manager), 0u) << "the engine left blocks in the manager";
      ASSERT_EQ(TQAE_InitAgeGenderEngine(manager, &engine), 0);
    }
  }
  EXPECT_EQ(TQAE_UninitAgeGenderEngine(manager, &engine), 0);
  EXPECT_EQ(engine, nullptr);
  EXPECT_EQ(TQAE_UninitAgeGenderEngine(manager, &engine), 2);
  EXPECT_EQ(MMemMgrUsedBlocks(manager), 0u);
  MMemMgrDestroy(manager);
}

// A preview run copies the host's frame: of each plane, the rows and the padding between them, but
// not the padding that a last row would have, which may lie beyond the host's buffer.
TEST(HostileAgeGender, PreviewCopyEndsWithTheLastRowsPixels) {
  Picks p(testSeed());
  std::vector<uint8_t> block(24u << 20);
  MHandle manager = MMemMgrCreate(block.data(), block.size());
  void* engine = nullptr;
  ASSERT_EQ(TQAE_InitAgeGenderEngine(manager, &engine), 0);
  for (const uint32_t format : {0x201u, 0x501u, 0x601u, 0x605u, 0x801u, 0x802u}) {
    const int32_t w = 81, h = 61, pad = 12;
    std::vector<std::unique_ptr<GuardedPlane>> planes;
    TQVL_OFFSCREEN f{format, w, h, {}, {}};
    const int32_t rowBytes[3] = {format == 0x201   ? 3 * w
                                 : format == 0x501 ? 4 * 41
                                                   : w,
                                 format == 0x601 || format == 0x605 ? 41 : 82, 41};
    const int32_t rows[3] = {h, 31, 31};
    const int n = format == 0x601 || format == 0x605 ? 3 : format == 0x801 || format == 0x802 ? 2 : 1;
    for (int k = 0; k < n; ++k) {
      planes.push_back(std::make_unique<GuardedPlane>(rowBytes[k], rows[k], rowBytes[k] + pad));
      planes.back()->fill(Fill::Ramp, p);
      f.planes[k] = planes.back()->data();
      f.pitches[k] = rowBytes[k] + pad;
    }
    TQAE_RECT rect{10, 10, 60, 60};
    int32_t code = 1;
    const TQAE_FACEINPUT faces{&rect, &code, 1};
    TQAE_AGEGENDERRESULT result{};
    EXPECT_EQ(TQAE_AgeGenderEstimation_Preview(manager, engine, &f, &faces, &result), 0)
        << std::hex << format;
  }
  EXPECT_EQ(TQAE_UninitAgeGenderEngine(manager, &engine), 0);
  MMemMgrDestroy(manager);
}

TEST(HostileAgeGender, HostClassAnswersBeforeInitAfterUninitAndInBetween) {
  Picks p(testSeed() + 5);
  const int rounds = testRounds(20);
  android::TellanAgeGenderPreview preview;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round << " seed " << testSeed());
    HostileOffscreen frame(p, anyFormat(p), p.between(16, 200), p.between(16, 160));
    HostileFaces faces(p, frame.f.width, frame.f.height);
    TQAE_AGEGENDERRESULT result{};
    switch (p.between(0, 5)) {
      case 0:
        EXPECT_EQ(preview.uninit(), 0);
        break;
      case 1:
        EXPECT_EQ(preview.init(), 0);
        break;
      default:
        break;
    }
    const int32_t code = preview.detectAGender(&frame.f, &faces.input, &result);
    expectAnswers(code, faces.input, result);
    EXPECT_EQ(preview.detectAGender(nullptr, &faces.input, &result), 2);
    EXPECT_TRUE(frame.intact());
  }
}

}  // namespace
}  // namespace praxon::test
