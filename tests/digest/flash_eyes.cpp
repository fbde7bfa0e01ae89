// The flash-eye corrector: drawn red, white and blue-bright eyes on textured skin, upright and turned.

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "digest/digest.h"
#include "front/drawn_eyes.h"

namespace praxon::digest {

// Prints one line for each of six cases, three pupil kinds each upright and turned.
void flashEyes() {
  using praxon::test::Pupil;
  const struct {
    const char* name;
    Pupil pupil;
  } kinds[] = {{"red", Pupil::Red}, {"white", Pupil::White}, {"blue-bright", Pupil::BlueBright}};
  for (const auto& kind : kinds) {
    for (const bool upright : {true, false}) {
      test::Scene scene = test::skinScene(240, 200);
      // Seeded anew for every case, so that no case depends on those before it. The top two bits
      // add 0 to 3 to each luma sample.
      Sequence s{31};
      for (int i = 0; i < scene.width * scene.height; ++i)
        scene.bytes[i] += static_cast<uint8_t>(s.next() >> 30);
      // Upright eyes share a row and turned ones a column, 80 pixels apart either way.
      const test::DrawnEye a = upright ? test::DrawnEye{80, 80, 1, 0} : test::DrawnEye{110, 50};
      const test::DrawnEye b = upright ? test::DrawnEye{160, 80, 0, 1} : test::DrawnEye{110, 130};
      test::drawEye(scene, a, kind.pupil);
      test::drawEye(scene, b, kind.pupil);
      // The box comes as top, left, width and height, followed by the eye centres. Upright it is
      // 50, 50, 140, 90; turned it is 20, 80, 60, 170.
      Vq_faceEyes_t face{std::min(a.y, b.y) - 30,
                         std::min(a.x, b.x) - 30,
                         std::abs(b.x - a.x) + 60,
                         std::abs(b.y - a.y) + 90,
                         a.x,
                         a.y,
                         b.x,
                         b.y};
      Vq_frameFaces_t faces{};
      faces.count = 1;
      faces.orientation = upright ? 0 : 90;
      faces.faces = &face;
      android::ZanFlashEyes::ZSLBuffers_t frame = scene.buffers();
      int convert, process;
      {
        // The corrector works on the scene through `frame` and ends with this block, so the digest
        // below also covers anything its destructor does to the bytes.
        android::ZanFlashEyes corrector(test::drawnEyeParams(), &faces, &frame);
        convert = corrector.roiSelectAndConvertTo444();
        process = corrector.process();
        corrector.convertColorsToSPu8();
      }
      std::printf("flash eyes %s %s: %d %d", kind.name, upright ? "upright" : "at 90", convert, process);
      for (size_t i = 0; i < faces.outcomes.size(); ++i) std::printf(" %d", faces.outcomes[i]);
      std::printf(" %016" PRIx64 "\n", fnv(scene.bytes));
    }
  }
}

}  // namespace praxon::digest
