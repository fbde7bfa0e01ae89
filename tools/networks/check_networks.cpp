// Checks the trainer against the engine on validation faces: the trainer's forward pass against the
// engine's interpreter on the same weights and the engine's crop, class by class, in probability and
// in the decoded age. Exits 1 when any of them differs.
//
//   praxon-check-networks --data DIR --gender FILE --age FILE [--faces N]

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <plinth/mmem.h>

#include "agegender/cnn/network.h"
#include "tools/networks/age_classes.h"
#include "tools/networks/engine_crop.h"
#include "tools/networks/network.h"
#include "tools/networks/samples.h"
#include "tools/support/archive.h"
#include "tools/support/dataset.h"
#include "tools/support/options.h"

namespace praxon::tools {
namespace {

int run(int argc, char** argv) {
  std::string data, genderPath, agePath;
  int count = 500;
  OptionReader r(argc, argv);
  while (r.next()) {
    if (r.is("--data"))
      data = r.text();
    else if (r.is("--gender"))
      genderPath = r.text();
    else if (r.is("--age"))
      agePath = r.text();
    else if (r.is("--faces"))
      count = int(r.integer(1, 1000000));
    else
      r.unknown();
  }
  if (data.empty() || genderPath.empty() || agePath.empty())
    throw std::runtime_error("--data DIR, --gender FILE and --age FILE are required");
  const NetLayout gl = netLayout(NetKind::kGender), al = netLayout(NetKind::kAge);
  // The layout's total fixes the number of floats each file must hold, so the offsets used by
  // forward stay inside the arrays.
  const auto gp = readModel(genderPath, gl.total), ap = readModel(agePath, al.total);
  // Backing store for the engine's memory manager, 24 MiB; it has to outlive both networks and the
  // manager.
  std::vector<uint8_t> block(size_t{24} << 20);
  MHandle mem = MMemMgrCreate(block.data(), block.size());
  vkq_caffecnn_net *gnet = nullptr, *anet = nullptr;
  if (vkq_caffecnn_load(&gnet, vkgd_caffe_cnn_proto, gp.data(), mem) != 0 ||
      vkq_caffecnn_load(&anet, vkae_caffe_cnn_proto, ap.data(), mem) != 0)
    throw std::runtime_error("the engine cannot load the models");
  const auto faces = loadFaces(data, Split::kValidation, 3);
  NetWorkspace gws(gl), aws(al);
  std::vector<uint8_t> crop(60 * 60 * 3);
  long classDiffer = 0, ageDiffer = 0;
  double worstProb = 0;
  const int n = std::min<int>(count, int(faces.size()));
  for (int i = 0; i < n; ++i) {
    // Seeding with the face's index makes each face's augmentation and eye jitter repeatable,
    // whatever --faces says.
    std::mt19937 rng{uint32_t(i)};
    const Augment a = drawAugment(rng, 1.0f);
    const BgrFrame frame = framedFace(faces[i], a);
    // Each eye coordinate moves by -2 to 2 pixels, so xA runs from 76 to 80. The order of the
    // draws is part of what makes a run repeatable.
    const int xA = 78 + int(rng() % 5) - 2, yA = 77 + int(rng() % 5) - 2, xB = 114 + int(rng() % 5) - 2,
              yB = 77 + int(rng() % 5) - 2;
    engineCrop(frame, xA, yA, xB, yB, 60, crop.data());
    loadInput(gws, crop.data());
    // No dropout and no generator: the comparison needs the deterministic pass.
    forward(gl, gp.data(), gws, 0.0f, nullptr);
    loadInput(aws, crop.data());
    forward(al, ap.data(), aws, 0.0f, nullptr);
    // Starting at -1 lets the range check below catch a class that was never set, before it is
    // used as an index.
    int32_t gcls = -1, acls = -1, years = -1;
    float gprob = 0, aprob = 0;
    // Both interpreters get the very bytes that loadInput read; 180 is the 60 * 3 bytes of one
    // row.
    if (vkq_caffecnn_predict_gender(gnet, crop.data(), 60, 60, 180, 3, &gcls, &gprob, mem) != 0 ||
        vkq_caffecnn_predict_age(nullptr, anet, crop.data(), 60, 60, 180, 3, &acls, &aprob, &years, mem) !=
            0 ||
        gcls < 0 || gcls >= gl.classes || acls < 0 || acls >= al.classes)
      throw std::runtime_error("the engine's interpreter gives no class for validation face " +
                               std::to_string(faces[size_t(i)].id));
    const int myG = int(std::max_element(gws.prob.begin(), gws.prob.end()) - gws.prob.begin());
    const int myA = int(std::max_element(aws.prob.begin(), aws.prob.end()) - aws.prob.begin());
    // A face can add 0, 1 or 2, as gender and age count separately.
    classDiffer += (myG != gcls) + (myA != acls);
    // Compared at the engine's class, not the trainer's, so both numbers refer to the same class
    // even where the winners differ.
    worstProb = std::max(
        {worstProb, double(std::abs(gws.prob[gcls] - gprob)), double(std::abs(aws.prob[acls] - aprob))});
    // Uses the trainer's own class and probabilities. Years are cut to whole numbers, so a tiny
    // difference in probability can count here when the age lies next to a whole year.
    ageDiffer += decodeAge(aws.prob.data(), myA) != years;
  }
  std::printf(
      "%d validation faces: classes that differ %ld, decoded ages that differ %ld, largest probability "
      "difference %.3g\n",
      n, classDiffer, ageDiffer, worstProb);
  // The networks go back to the manager before it is destroyed.
  vkq_caffecnn_release(&gnet, mem);
  vkq_caffecnn_release(&anet, mem);
  MMemMgrDestroy(mem);
  return classDiffer == 0 && ageDiffer == 0 && worstProb < 1e-4 ? 0 : 1;
}

}  // namespace
}  // namespace praxon::tools

int main(int argc, char** argv) {
  try {
    return praxon::tools::run(argc, argv);
  } catch (const std::exception& e) {
    // A failure to run exits with 1, like a difference found; only the message on stderr tells
    // them apart.
    std::fprintf(stderr, "praxon-check-networks: %s\n", e.what());
    return 1;
  }
}
