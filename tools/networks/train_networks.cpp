// Trains the gender or the age network on the labelled faces, from random values or from a model.
//
//   praxon-train-networks --data DIR --net gender|age [--located | --camera [--eyes FILE]] [--work DIR]
//                         [--out FILE] [--epochs N] [--threads N] [--seed N] [--preview FILE.png]
//                         [--measure] [--init FILE] [--aligned-share F] [--folds K --fold I]
//                         [--measure-training] [--decoded-target W [--decoded-kind middle|margin]]
//                         [--age-loss W] [--fold-models PATTERN] [--all-faces] [--widen N]
//                         [--teacher PATTERN --distill W [--temperature T]] [--fresh]
//
// DIR holds faces/ (archives, labels.csv, frontal.txt). Faces numbered by a multiple of ten are not
// trained on unless --all-faces says so; they are measured after every epoch. Eyes are located by
// the engine's own eye location, with the cascades compiled into the library, and the crops are cut
// by the engine's own crop.
// --located: the eyes of every face are located once, in a few jittered takes of its B, G, R frame
// (drawn from a seed of the cache's own, not from --seed), and the crops are cut from them (from
// epoch --located-from N on; before it the eyes scatter about where the alignment puts them);
// --aligned-share F keeps that share of the samples on scattered eyes even then. The located takes
// bring their mirroring, each sample its own light change.
// --camera: samples are frames as a phone's preview hands them over: each face in four takes, each
// with a light change, the preview's blur, sensor noise, loss of resolution and JPEG round trip drawn
// at preview levels, in NV21, I420 or B, G, R, and a face rectangle shifted and scaled by up to a
// twentieth; the engine locates the eyes in each take (once, kept in --eyes FILE, by default in the
// work folder) and the crop follows them, moved by about a pixel more. Faces are measured in their
// plain B, G, R and NV21 frames with the eyes the engine locates there. --clean-takes (with --camera)
// cuts the samples at the takes' eyes from the plain B, G, R frame instead, with the take's mirroring
// and a light change of the sample's own.
// --folds K --fold I: cross-validation on the training faces alone; fold I (by a hash of the face
// number) is measured, the other folds trained on. --folds K --camera --fold-models PATTERN measures
// the K models of such a run ("{fold}" in PATTERN standing for the fold), each on its own fold, and
// pools them: the recipe's cross-validated figures. --measure-training measures every fifth training
// face instead of the validation faces, for the gap between the two. --all-faces trains on every
// face, the validation faces too (the final models of a recipe fixed by cross-validation); what it
// prints after each epoch is measured on every fifth of those faces and only shows the progress.
// --decoded-target W (age): the soft label mixes the share of each class in the labelled range
// (weight 1 - W) with a target that the engine's decoding reads inside the range (weight W): as its
// middle year (--decoded-kind middle, decodedAgeTarget) or with the widest margin (margin,
// marginAgeTarget).
// --age-loss W (age): adds W times a loss on the age that the engine decodes from the output, how far
// it lies outside the labelled range (decodedAgeLoss), to the cross-entropy.
// --widen N trains a network N times as wide in every layer (up to 4), which the engine cannot load:
// a teacher. --teacher PATTERN --distill W (with --located) distils such a teacher, trained on the
// same faces, into the engine's network: "{net}" in PATTERN stands for gender or age, the teacher's
// width follows from its file. Each training face gets the teacher's softmax at temperature T
// (--temperature, default 1), averaged over the face's located takes; the loss is 1 - W times the
// cross-entropy against the label plus W T^2 times that against the teacher's softmax, the network's
// own taken at T too.
// --init FILE starts from a model trained before instead of random values. A checkpoint is written
// to the work folder after every epoch, with the options, data, located eyes and BLAS kernel that
// the run depends on beside it (NET.checkpoint.key); a run resumes from a checkpoint only with the
// same, and may be given more epochs to go on (the schedule then follows the new number). Anything
// else is refused with the first entry that differs, unless --fresh starts afresh. Located eyes kept
// in the work folder are located again when they were located on other faces or cascades. The model
// is written as little-endian floats in the order the engine loads them.
// Modes, one at a time: --measure only measures the model written so far, by group; --locate-only
// only locates the eyes; --calibrate scales the age network's last weights; --check-gradient compares
// the backward pass with central differences at the starting parameters; --preview draws crops.

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include <cblas.h>
#include <stb_image_write.h>

#include "agegender/models/models.h"
#include "tools/cascades/views.h"
#include "tools/networks/age_classes.h"
#include "tools/networks/network.h"
#include "tools/networks/samples.h"
#include "tools/support/archive.h"
#include "tools/support/camera.h"
#include "tools/support/dataset.h"
#include "tools/support/options.h"
#include "tools/support/run_key.h"

namespace praxon::tools {
namespace {

struct Options {
  std::string data, work = "build/train", out, preview, init;
  bool measureOnly = false, gradientCheck = false, adam = false, locateOnly = false, calibrate = false;
  bool located = false, camera = false, measureTraining = false, allFaces = false;
  std::string eyes;        // the file of eyes located in camera frames
  std::string foldModels;  // the models of a cross-validation, "{fold}" standing for the fold
  int takes = 3, locatedFrom = 0, folds = 0, fold = 0;
  NetKind kind = NetKind::kGender;
  int epochs = 40, threads = 3, batch = 64;
  uint32_t seed = 1;
  float rate = 0.01f, momentum = 0.9f, decay = 5e-4f, dropout = 0.3f, scatter = 1.0f, alignedShare = 0.0f;
  float decodedTarget = 0.0f;  // weight of the decoded-age target in the age network's soft label
  float ageLoss = 0.0f;        // weight of the loss on the decoded age
  bool marginTarget = false;   // the decoded-age target with the widest margin, not the middle age
  bool cleanTakes = false;     // camera takes' eyes on plain B, G, R frames
  int widen = 1;               // of every layer; above 1 a teacher
  std::string teacher;         // the teacher's model, "{net}" standing for the network
  float distill = 0.0f;        // weight of the teacher's soft label
  float temperature = 1.0f;    // of the teacher's and the network's softmax in distillation
  bool fresh = false;          // a checkpoint in the work folder is set aside, not resumed
};

Options parse(int argc, char** argv) {
  Options o;
  OptionReader r(argc, argv);
  int modes = 0;
  while (r.next()) {
    if (r.is("--data"))
      o.data = r.text();
    else if (r.is("--net"))
      o.kind = r.choice({"gender", "age"}) == "age" ? NetKind::kAge : NetKind::kGender;
    else if (r.is("--work"))
      o.work = r.text();
    else if (r.is("--out"))
      o.out = r.text();
    else if (r.is("--preview"))
      o.preview = r.text(), ++modes;
    else if (r.is("--epochs"))
      o.epochs = int(r.integer(1, 100000));
    else if (r.is("--threads"))
      o.threads = int(r.integer(1, 256));
    else if (r.is("--seed"))
      o.seed = r.seed();
    else if (r.is("--rate"))
      o.rate = float(r.number(0, 10));
    else if (r.is("--scatter"))
      o.scatter = float(r.number(0, 10));
    else if (r.is("--dropout"))
      o.dropout = float(r.number(0, 0.95));
    else if (r.is("--located"))
      o.located = true;
    else if (r.is("--camera"))
      o.camera = true;
    else if (r.is("--eyes"))
      o.eyes = r.text();
    else if (r.is("--folds"))
      o.folds = int(r.integer(2, 1000));
    else if (r.is("--fold"))
      o.fold = int(r.integer(0, 999));
    else if (r.is("--fold-models"))
      o.foldModels = r.text(), ++modes;
    else if (r.is("--measure-training"))
      o.measureTraining = true;
    else if (r.is("--all-faces"))
      o.allFaces = true;
    else if (r.is("--measure"))
      o.measureOnly = true, ++modes;
    else if (r.is("--check-gradient"))
      o.gradientCheck = true, ++modes;
    else if (r.is("--adam"))
      o.adam = true;
    else if (r.is("--locate-only"))
      o.locateOnly = true, ++modes;
    else if (r.is("--calibrate"))
      o.calibrate = true, ++modes;
    else if (r.is("--located-from"))
      o.locatedFrom = int(r.integer(0, 100000));
    else if (r.is("--decay"))
      o.decay = float(r.number(0, 1));
    else if (r.is("--init"))
      o.init = r.text();
    else if (r.is("--aligned-share"))
      o.alignedShare = float(r.number(0, 1));
    else if (r.is("--decoded-target"))
      o.decodedTarget = float(r.number(0, 1));
    else if (r.is("--age-loss"))
      o.ageLoss = float(r.number(0, 100));
    else if (r.is("--clean-takes"))
      o.cleanTakes = true;
    else if (r.is("--widen"))
      o.widen = int(r.integer(1, 4));
    else if (r.is("--teacher"))
      o.teacher = r.text();
    else if (r.is("--distill"))
      o.distill = float(r.number(0, 1));
    else if (r.is("--temperature"))
      o.temperature = float(r.number(1, 20));
    else if (r.is("--decoded-kind"))
      o.marginTarget = r.choice({"middle", "margin"}) == "margin";
    else if (r.is("--fresh"))
      o.fresh = true;
    else
      r.unknown();
  }
  if (modes > 1)
    throw std::runtime_error(
        "--preview, --locate-only, --fold-models, --check-gradient, --calibrate and --measure are modes: "
        "give one");
  if (o.data.empty()) throw std::runtime_error("--data DIR is required");
  if (o.fold >= std::max(o.folds, 1)) throw std::runtime_error("--fold I lies in 0 to K - 1 of --folds K");
  if (!o.foldModels.empty() && (o.folds < 2 || !o.camera || o.foldModels.find("{fold}") == std::string::npos))
    throw std::runtime_error("--fold-models PATTERN needs --folds K and --camera, and {fold} in PATTERN");
  if (o.allFaces && o.folds > 0) throw std::runtime_error("--all-faces leaves no fold to measure");
  if (o.teacher.empty() != (o.distill == 0.0f))
    throw std::runtime_error("--teacher PATTERN and --distill W (0 to 1) go together");
  if (!o.teacher.empty() && (!o.located || o.camera || o.widen > 1 || o.ageLoss > 0.0f))
    throw std::runtime_error("--teacher distils into the engine's network, with --located alone");
  // An option that the chosen network or mode does not use is refused: it would change nothing but
  // the checkpoint's key.
  const bool age = o.kind == NetKind::kAge, training = modes == 0;
  if (o.located && o.camera)
    throw std::runtime_error("--located and --camera make samples in two ways: give one");
  r.unusedUnless(age, {"--decoded-target", "--decoded-kind", "--age-loss"},
                 "is an option of the age network");
  r.unusedUnless(o.decodedTarget > 0.0f, {"--decoded-kind"}, "goes with --decoded-target W above 0");
  r.unusedUnless(o.camera, {"--clean-takes", "--eyes"}, "is an option of --camera");
  r.unusedUnless(o.located || o.camera, {"--located-from", "--aligned-share"},
                 "is an option of --located or --camera");
  r.unusedUnless(!o.teacher.empty(), {"--temperature"}, "goes with --teacher PATTERN");
  r.unusedUnless(training,
                 {"--epochs", "--rate", "--dropout", "--decay", "--adam", "--fresh", "--located-from",
                  "--aligned-share", "--age-loss", "--teacher", "--distill", "--temperature"},
                 "is an option of a training run, not of a mode");
  r.unusedUnless(training || o.gradientCheck, {"--init", "--decoded-target", "--decoded-kind"},
                 "is an option of a training run or --check-gradient");
  r.unusedUnless(training || o.measureOnly || o.calibrate, {"--out"},
                 "names the model of a training run, --measure or --calibrate");
  r.unusedUnless(o.preview.empty(), {"--located", "--folds", "--fold", "--measure-training", "--widen"},
                 "is an option of training or measuring, not of --preview");
  r.unusedUnless(o.foldModels.empty(), {"--measure-training"}, "is not an option of --fold-models");
  if (o.calibrate && (!age || !o.located || o.widen > 1))
    throw std::runtime_error("--calibrate is for the age network, with --located");
  return o;
}

const char* netName(NetKind k) { return k == NetKind::kAge ? "age" : "gender"; }

uint32_t mix(uint32_t a, uint32_t b, uint32_t c) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

// The fold of a training face in a cross-validation of `folds` folds, by a hash of its number.
int foldOf(const Face& f, int folds) { return int(mix(uint32_t(f.id), 0x5EEDu, 0xF01Du) % uint32_t(folds)); }

std::array<float, 7> ageLabel(const Options& o, int ageRange) {
  std::array<float, 7> t = ageTarget(ageRange);
  if (o.decodedTarget > 0.0f) {
    const std::array<float, 7> d = o.marginTarget ? marginAgeTarget(ageRange) : decodedAgeTarget(ageRange);
    for (int c = 0; c < 7; ++c) t[c] = (1.0f - o.decodedTarget) * t[c] + o.decodedTarget * d[c];
  }
  return t;
}

std::array<float, 7> targetOf(const Options& o, const Face& f) {
  if (o.kind == NetKind::kAge) return ageLabel(o, f.ageRange);
  std::array<float, 7> t{};
  t[f.gender] = 1.0f;
  return t;
}

// The soft label of every age range and the age that the engine's decoding reads from it.
void printAgeLabels(const Options& o) {
  for (int r = 0; r < int(kAgeRanges.size()); ++r) {
    const std::array<float, 7> t = ageLabel(o, r);
    const int cls = int(std::max_element(t.begin(), t.end()) - t.begin());
    std::printf("  %-12s", kAgeRanges[size_t(r)].label);
    for (float v : t) std::printf(" %.3f", double(v));
    const int age = decodeAge(t.data(), cls);
    std::printf("  read as %d%s\n", age, ageWithin(age, r, 0) ? "" : " (outside the range)");
  }
}

// Eyes located in one take of a face: the seed of the take's light change and mirroring, and the
// two eye centres in frame pixels.
struct Located {
  uint32_t seed = 0;
  int eyes[4] = {0, 0, 0, 0};
};

// Whether the take's face was mirrored: the first draw of its seed, as the take was made.
bool takeMirror(const Located& take) {
  std::mt19937 rng(take.seed);
  return drawAugment(rng, 0.0f).mirror;
}

const Rect kWholePicture{kFrameMargin, kFrameMargin, kFrameMargin + kFaceSide - 1,
                         kFrameMargin + kFaceSide - 1};

// The inclusive face rectangle of a framed face, shifted and scaled by up to a twentieth when jittered.
Rect faceRectangle(std::mt19937& rng, bool jitter) {
  if (!jitter) return kWholePicture;
  std::uniform_real_distribution<double> u(-0.05, 0.05);
  const double side = kFaceSide * (1 + u(rng)), cx = kFrameMargin + kFaceSide / 2.0 + kFaceSide * u(rng),
               cy = kFrameMargin + kFaceSide / 2.0 + kFaceSide * u(rng);
  return {int(std::lround(cx - side / 2)), int(std::lround(cy - side / 2)),
          int(std::lround(cx + side / 2)) - 1, int(std::lround(cy + side / 2)) - 1};
}

// The engine's eye centres of a frame, or where the alignment puts them if it finds no pair.
void engineEyes(EngineEyes& locator, const CameraFrame& frame, const Rect& r, int eyes[4]) {
  if (locator.locate(frame, r.left, r.top, r.right, r.bottom, eyes)) return;
  eyes[0] = int(kLeftEyeX) + kFrameMargin, eyes[1] = int(kEyeY) + kFrameMargin;
  eyes[2] = int(kRightEyeX) + kFrameMargin, eyes[3] = int(kEyeY) + kFrameMargin;
}

EngineEyes& threadLocator() {
  static thread_local std::unique_ptr<EngineEyes> locator;
  if (!locator) locator = std::make_unique<EngineEyes>();
  return *locator;
}

// One take of a face as a phone's preview shows it to the engine: the face in its frame with a light
// change, through the preview's blur, noise, loss of resolution and JPEG round trip, converted to
// NV21, I420 or kept B, G, R, and a face rectangle shifted and scaled by up to a twentieth. The
// same seed makes the same take.
CameraFrame cameraTake(const Face& f, uint32_t seed, Rect* rect) {
  std::mt19937 rng(seed);
  const Augment a = drawAugment(rng, 0.0f);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  const float pick = u(rng);
  const FrameKind kind = pick < 0.5f ? FrameKind::kNv21 : pick < 0.65f ? FrameKind::kI420 : FrameKind::kBgr;
  BgrFrame picture = framedFace(f, a);
  if (u(rng) < 0.8f) picture = throughPreview(picture, drawPreview(rng), rng);
  const Rect r = faceRectangle(rng, true);
  if (rect) *rect = r;
  return cameraFrame(picture, kind);
}

// The face shown plainly in one format.
CameraFrame plainFrame(const Face& f, FrameKind kind) { return cameraFrame(framedFace(f, Augment{}), kind); }

// Eyes that the engine locates in the camera takes of every face and in its plain B, G, R and NV21
// frames, by face number; located once and kept in a file, since they take longer than the training.
inline constexpr int kCameraTakes = 4;
struct CameraEyes {
  int32_t id = -1;
  Located takes[kCameraTakes], plain[2];
};

void writeText(const std::string& path, const std::string& text) {
  writeFile(path, text.data(), text.size());
}

// The seed of the takes whose eyes locateAll locates: the cache's own, not the run's --seed, so that
// runs of other seeds share one cache (the recipe's age network, of seed 4, learns on the eyes that
// its locating step found with this one) and a fresh work folder gives the same eyes as a kept one.
inline constexpr uint32_t kLocatingSeed = 1;

// What eyes kept in a file were located on: the faces' files and the eye-location cascades compiled
// into the tools, and with `faces` the faces in their order and the seed of their takes.
RunKey eyesKey(const Options& o, const std::vector<const std::vector<Face>*>& faces) {
  RunKey key;
  key.add("the faces' files", facesFingerprint(o.data));
  uint64_t h = fingerprint(AGEGENDER_TQEL_cascBlink_Save_Mem_Eye_Open,
                           sizeof AGEGENDER_TQEL_cascBlink_Save_Mem_Eye_Open);
  h = fingerprint(AGEGENDER_TQEL_cascBlink_Save_Mem_Eye_Close,
                  sizeof AGEGENDER_TQEL_cascBlink_Save_Mem_Eye_Close, h);
  h = fingerprint(AGEGENDER_TQEL_cascBlink_Save_Mem_Eye_Location,
                  sizeof AGEGENDER_TQEL_cascBlink_Save_Mem_Eye_Location, h);
  h = fingerprint(cascade_eyelocation_v14, sizeof cascade_eyelocation_v14, h);
  key.add("the cascades", hexText(h));
  uint64_t ids = fingerprint(nullptr, 0);
  for (const auto* list : faces)
    for (const Face& f : *list) ids = fingerprint(&f.id, sizeof f.id, ids);
  key.add("the faces located", hexText(ids));
  if (!faces.empty()) key.add("the seed of the located takes", double(kLocatingSeed));
  return key;
}

// Whether the eyes kept in `cache` were located as `key` says (kept beside it in CACHE.key); a cache
// without one, or of other faces or cascades, is located again.
bool cacheFits(const std::string& cache, const RunKey& key) {
  if (!std::filesystem::exists(cache)) return false;
  try {
    if (!std::filesystem::exists(cache + ".key"))
      throw std::runtime_error(cache + " does not record what its eyes were located on");
    const std::vector<uint8_t> stored = readFile(cache + ".key");
    key.check(std::string(stored.begin(), stored.end()), cache, "");
    return true;
  } catch (const std::runtime_error& e) {
    std::printf("%s: locating the eyes again\n", e.what());
    return false;
  }
}

uint32_t takeSeed(int id, int take) { return mix(uint32_t(id), uint32_t(take), 0xCA3Eu); }

std::vector<CameraEyes> cameraEyes(const Options& o, const std::vector<const std::vector<Face>*>& lists) {
  // Each face once, though a list may repeat one that another holds.
  std::vector<const Face*> faces;
  std::vector<bool> seen;
  for (const auto* list : lists) {
    for (const Face& f : *list) {
      if (size_t(f.id) >= seen.size()) seen.resize(size_t(f.id) + 1);
      if (!seen[size_t(f.id)]) faces.push_back(&f);
      seen[size_t(f.id)] = true;
    }
  }
  const std::string cache = o.eyes.empty() ? o.work + "/camera-eyes.bin" : o.eyes;
  std::vector<CameraEyes> all;
  const RunKey key = eyesKey(o, {});
  if (cacheFits(cache, key)) {
    const auto bytes = readFile(cache);
    all.resize(bytes.size() / sizeof(CameraEyes));
    std::memcpy(all.data(), bytes.data(), all.size() * sizeof(CameraEyes));
    for (const Face* f : faces) {
      if (size_t(f->id) >= all.size() || all[size_t(f->id)].id != f->id)
        throw std::runtime_error(cache + " does not hold face " + std::to_string(f->id));
    }
    std::printf("eyes of camera frames read from %s\n", cache.c_str());
    return all;
  }
  std::printf("locating the eyes of %d camera takes and 2 plain frames of %zu faces\n", kCameraTakes,
              faces.size());
  std::fflush(stdout);
  int top = 0;
  for (const Face* f : faces) top = std::max(top, f->id);
  all.resize(size_t(top) + 1);
#pragma omp parallel for num_threads(o.threads) schedule(dynamic, 16)
  for (size_t i = 0; i < faces.size(); ++i) {
    const Face& f = *faces[i];
    CameraEyes& e = all[size_t(f.id)];
    e.id = f.id;
    for (int t = 0; t < kCameraTakes; ++t) {
      Rect r;
      e.takes[t].seed = takeSeed(f.id, t);
      const CameraFrame frame = cameraTake(f, e.takes[t].seed, &r);
      engineEyes(threadLocator(), frame, r, e.takes[t].eyes);
    }
    for (int k = 0; k < 2; ++k)
      engineEyes(threadLocator(), plainFrame(f, k ? FrameKind::kNv21 : FrameKind::kBgr), kWholePicture,
                 e.plain[k].eyes);
  }
  writeFile(cache, all.data(), all.size() * sizeof(CameraEyes));
  writeText(cache + ".key", key.text());
  return all;
}

// A training sample from a camera take: the take's frame, cut by the engine's crop from the eyes the
// engine located in it, each moved by about a pixel more.
void cameraSample(const Face& f, const Located& take, std::mt19937& rng, int side, uint8_t* out) {
  const CameraFrame frame = cameraTake(f, take.seed, nullptr);
  std::normal_distribution<float> n(0.0f, 1.0f);
  int eyes[4];
  for (int e = 0; e < 4; ++e) eyes[e] = take.eyes[e] + int(std::lround(n(rng)));
  engineCrop(frame.describe(), eyes[0], eyes[1], eyes[2], eyes[3], side, out);
}

// A plain sample at a camera take's eyes: the face in a B, G, R frame with the take's mirroring and a
// light change of the sample's own, without the preview's degradations, cut at the eyes the engine
// located in the take, each moved by up to a pixel.
void cleanTakeSample(const Face& f, const Located& take, std::mt19937& rng, int side, uint8_t* out) {
  Augment a = drawAugment(rng, 0.0f);
  a.mirror = takeMirror(take);
  const CameraFrame frame = cameraFrame(framedFace(f, a), FrameKind::kBgr);
  int eyes[4];
  for (int e = 0; e < 4; ++e) eyes[e] = take.eyes[e] + int(rng() % 3) - 1;
  engineCrop(frame.describe(), eyes[0], eyes[1], eyes[2], eyes[3], side, out);
}

// The sample of a face shown plainly in one format, with the eyes the engine located in it.
void plainSample(const Face& f, FrameKind kind, const CameraEyes& e, int side, uint8_t* out) {
  const int* eyes = e.plain[kind == FrameKind::kNv21 ? 1 : 0].eyes;
  engineCrop(plainFrame(f, kind).describe(), eyes[0], eyes[1], eyes[2], eyes[3], side, out);
}

Located locate(const Face& f, uint32_t seed, bool jitter) {
  Located l;
  l.seed = seed;
  std::mt19937 rng(seed);
  const Augment a = jitter ? drawAugment(rng, 0.0f) : Augment{};
  const Rect r = faceRectangle(rng, jitter);
  engineEyes(threadLocator(), cameraFrame(framedFace(f, a), FrameKind::kBgr), r, l.eyes);
  return l;
}

// Located eyes of every face, cached in the work folder (the takes of training faces first).
void locateAll(const Options& o, const std::vector<Face>& train, const std::vector<Face>& valid,
               std::vector<Located>& trainEyes, std::vector<Located>& validEyes) {
  const std::string cache = o.work + "/located-eyes.bin";
  const size_t want = train.size() * o.takes + valid.size();
  std::vector<Located> all(want);
  const RunKey key = eyesKey(o, {&train, &valid});
  if (cacheFits(cache, key) && std::filesystem::file_size(cache) == want * sizeof(Located)) {
    const auto bytes = readFile(cache);
    std::memcpy(all.data(), bytes.data(), bytes.size());
    std::printf("located eyes read from %s\n", cache.c_str());
  } else {
    std::printf("locating the eyes of %zu training takes and %zu validation faces\n", train.size() * o.takes,
                valid.size());
    std::fflush(stdout);
#pragma omp parallel for num_threads(o.threads) schedule(dynamic, 64)
    for (size_t i = 0; i < want; ++i) {
      const bool isTrain = i < train.size() * o.takes;
      const Face& f = isTrain ? train[i / o.takes] : valid[i - train.size() * o.takes];
      all[i] = locate(f, mix(kLocatingSeed, uint32_t(i), 0x1F0Cu), isTrain);
    }
    writeFile(cache, all.data(), all.size() * sizeof(Located));
    writeText(cache + ".key", key.text());
  }
  trainEyes.assign(all.begin(), all.begin() + long(train.size() * o.takes));
  validEyes.assign(all.begin() + long(train.size() * o.takes), all.end());
}

using SoftLabel = std::array<float, 7>;

// The teacher's soft label of every training face: its softmax at the temperature, averaged over the
// face's located takes, each cut as the samples are (at the take's eyes, with its mirroring), in
// plain light.
std::vector<SoftLabel> teacherLabels(const Options& o, const std::vector<Face>& train,
                                     const std::vector<Located>& trainEyes) {
  std::string path = o.teacher;
  const size_t at = path.find("{net}");
  if (at != std::string::npos) path.replace(at, 5, netName(o.kind));
  const uintmax_t floats = std::filesystem::file_size(path) / sizeof(float);
  int widen = 1;
  while (widen <= 4 && netLayout(o.kind, widen).total != floats) ++widen;
  if (widen > 4) throw std::runtime_error(path + " is no " + netName(o.kind) + " network of width 1 to 4");
  const NetLayout layout = netLayout(o.kind, widen);
  const std::vector<float> params = readModel(path, layout.total);
  std::vector<SoftLabel> labels(train.size());
#pragma omp parallel num_threads(o.threads)
  {
    NetWorkspace ws(layout);
    std::vector<uint8_t> crop(kInputSide * kInputSide * 3);
#pragma omp for schedule(static)
    for (size_t i = 0; i < train.size(); ++i) {
      SoftLabel& label = labels[i];
      for (int t = 0; t < o.takes; ++t) {
        const Located& l = trainEyes[i * size_t(o.takes) + size_t(t)];
        Augment a;
        a.mirror = takeMirror(l);
        makeSampleAt(train[i], a, l.eyes, kInputSide, crop.data());
        loadInput(ws, crop.data());
        forward(layout, params.data(), ws, 0.0f, nullptr);
        float prob[7];
        softmax(ws.z.data(), layout.classes, o.temperature, prob);
        for (int k = 0; k < layout.classes; ++k) label[size_t(k)] += prob[k] / float(o.takes);
      }
    }
  }
  long agree = 0;
  for (size_t i = 0; i < train.size(); ++i) {
    const SoftLabel label = labels[i], target = targetOf(o, train[i]);
    const auto top = [&](const SoftLabel& v) {
      return std::max_element(v.begin(), v.begin() + layout.classes);
    };
    agree += top(label) - label.begin() == top(target) - target.begin();
  }
  std::printf(
      "teacher %s (%d times as wide): its soft label's top class is the label's on %.2f%% of the "
      "training faces\n",
      path.c_str(), widen, 100.0 * double(agree) / double(train.size()));
  return labels;
}

// The loss of a sample distilled from the teacher's soft label, and in `goal` the target that the
// backward pass takes the softmax `prob` to: the softmax less the logits' gradient.
float distilledGoal(const Options& o, const NetWorkspace& ws, const SoftLabel& target, const SoftLabel& soft,
                    SoftLabel& goal) {
  const int classes = int(ws.prob.size());
  const float w = o.distill, t = o.temperature;
  float softened[7];
  softmax(ws.z.data(), classes, t, softened);
  float loss = 0;
  for (int k = 0; k < classes; ++k) {
    const float dz = (1.0f - w) * (ws.prob[k] - target[k]) + w * t * (softened[k] - soft[k]);
    goal[k] = ws.prob[k] - dz;
    if (target[k] > 0) loss -= (1.0f - w) * target[k] * std::log(std::max(ws.prob[k], 1e-12f));
    if (soft[k] > 0) loss -= w * t * t * soft[k] * std::log(std::max(softened[k], 1e-12f));
  }
  return loss;
}

struct Checkpoint {
  int epochsDone = 0;
  std::vector<float> params, velocity, second;  // second moments only with Adam
};

void writeFloats(const std::string& path, const std::vector<float>& v) {
  writeFile(path, v.data(), v.size() * sizeof(float));
}

void saveCheckpoint(const std::string& path, const Checkpoint& c) {
  std::vector<float> all;
  all.push_back(float(c.epochsDone));
  all.insert(all.end(), c.params.begin(), c.params.end());
  all.insert(all.end(), c.velocity.begin(), c.velocity.end());
  all.insert(all.end(), c.second.begin(), c.second.end());
  writeFloats(path, all);
}

bool loadCheckpoint(const std::string& path, size_t count, Checkpoint& c) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<float> all(1 + 3 * count);
  const size_t got = std::fread(all.data(), sizeof(float), all.size(), f);
  std::fclose(f);
  if (got != 1 + 2 * count && got != 1 + 3 * count)
    throw std::runtime_error(path + " does not fit this network");
  c.epochsDone = int(all[0]);
  c.params.assign(all.begin() + 1, all.begin() + 1 + count);
  c.velocity.assign(all.begin() + 1 + count, all.begin() + 1 + 2 * count);
  if (got == 1 + 3 * count) c.second.assign(all.begin() + 1 + 2 * count, all.end());
  return true;
}

struct Tally {
  double loss = 0, right = 0, inRange = 0, within10 = 0;
  int count = 0;
  void add(const Tally& t) {
    loss += t.loss, right += t.right, inRange += t.inRange, within10 += t.within10, count += t.count;
  }
};

// Overall, then by gender (2), group (7) and labelled age range (9).
struct Measure : Tally {
  std::vector<Tally> byGender = std::vector<Tally>(2), byGroup = std::vector<Tally>(7),
                     byAge = std::vector<Tally>(9);
  void add(const Measure& m) {
    Tally::add(m);
    for (int i = 0; i < 2; ++i) byGender[i].add(m.byGender[i]);
    for (int i = 0; i < 7; ++i) byGroup[i].add(m.byGroup[i]);
    for (int i = 0; i < 9; ++i) byAge[i].add(m.byAge[i]);
  }
};

void printTally(NetKind kind, const char* name, const Tally& t) {
  if (t.count == 0) return;
  if (kind == NetKind::kGender)
    std::printf("  %-16s %5d faces  gender right %6.2f%%\n", name, t.count, 100.0 * t.right / t.count);
  else
    std::printf("  %-16s %5d faces  age in range %6.2f%%  within 10 years %6.2f%%\n", name, t.count,
                100.0 * t.inRange / t.count, 100.0 * t.within10 / t.count);
}

void printGroups(NetKind kind, const Measure& m) {
  printTally(kind, "all", m);
  printTally(kind, "male", m.byGender[0]);
  printTally(kind, "female", m.byGender[1]);
  for (int i = 0; i < 7; ++i) printTally(kind, kGroups[i], m.byGroup[i]);
  for (int i = 0; i < 9; ++i) printTally(kind, kAgeRanges[i].label, m.byAge[i]);
}

// The model on the faces: with `camera`, each face shown plainly in that format with the eyes that
// the engine locates in it; else from the located eyes given, or where the alignment puts them.
Measure measure(const Options& o, const NetLayout& layout, const std::vector<float>& params,
                const std::vector<Face>& faces, const std::vector<Located>& eyes,
                const FrameKind* camera = nullptr, const std::vector<CameraEyes>* cam = nullptr) {
  std::vector<Measure> parts(o.threads);
#pragma omp parallel num_threads(o.threads)
  {
    NetWorkspace ws(layout);
    std::vector<uint8_t> crop(kInputSide * kInputSide * 3);
    Measure& m = parts[omp_get_thread_num()];
#pragma omp for schedule(static)
    for (size_t i = 0; i < faces.size(); ++i) {
      if (camera)
        plainSample(faces[i], *camera, (*cam)[size_t(faces[i].id)], kInputSide, crop.data());
      else if (eyes.empty())
        makeSample(faces[i], Augment{}, kInputSide, crop.data());
      else
        makeSampleAt(faces[i], Augment{}, eyes[i].eyes, kInputSide, crop.data());
      loadInput(ws, crop.data());
      forward(layout, params.data(), ws, 0.0f, nullptr);
      const int cls = int(std::max_element(ws.prob.begin(), ws.prob.end()) - ws.prob.begin());
      const auto t = targetOf(o, faces[i]);
      Tally one;
      for (int c = 0; c < layout.classes; ++c) {
        if (t[c] > 0) one.loss -= t[c] * std::log(std::max(ws.prob[c], 1e-12f));
      }
      if (o.kind == NetKind::kGender) {
        one.right = cls == faces[i].gender;
      } else {
        const int age = decodeAge(ws.prob.data(), cls);
        one.inRange = ageWithin(age, faces[i].ageRange, 0);
        one.within10 = ageWithin(age, faces[i].ageRange, 10);
      }
      one.count = 1;
      m.Tally::add(one);
      m.byGender[faces[i].gender].add(one);
      m.byGroup[faces[i].group].add(one);
      m.byAge[faces[i].ageRange].add(one);
    }
  }
  Measure all;
  for (const auto& p : parts) all.add(p);
  return all;
}

// By group; with --camera for B, G, R and for NV21 frames.
void measureAll(const Options& o, const NetLayout& layout, const std::vector<float>& params,
                const std::vector<Face>& faces, const std::vector<Located>& eyes, const std::string& name,
                const std::vector<CameraEyes>& cam) {
  if (!o.camera) {
    std::printf("%s on the measured faces:\n", name.c_str());
    printGroups(o.kind, measure(o, layout, params, faces, eyes));
    return;
  }
  for (const FrameKind kind : {FrameKind::kBgr, FrameKind::kNv21}) {
    std::printf("%s on the measured faces, %s frames, eyes located by the engine:\n", name.c_str(),
                frameKindName(kind));
    printGroups(o.kind, measure(o, layout, params, faces, eyes, &kind, &cam));
  }
}

// The cross-validated figures of a recipe: each fold's model, trained on the other folds, on its own
// fold, in plain B, G, R and NV21 frames with the eyes that the engine locates there; each fold
// overall, then all folds pooled by group.
void measureFolds(const Options& o, const NetLayout& layout, std::vector<Face> faces,
                  const std::vector<CameraEyes>& cam) {
  std::vector<std::vector<Face>> byFold(size_t(o.folds));
  for (Face& f : faces) byFold[size_t(foldOf(f, o.folds))].push_back(std::move(f));
  for (int fold = 0; fold < o.folds; ++fold) {
    if (byFold[size_t(fold)].empty())
      throw std::runtime_error("fold " + std::to_string(fold) + " of " + std::to_string(o.folds) +
                               " holds no face to measure");
  }
  for (const FrameKind kind : {FrameKind::kBgr, FrameKind::kNv21}) {
    Measure pooled;
    for (int fold = 0; fold < o.folds; ++fold) {
      std::string path = o.foldModels;
      path.replace(path.find("{fold}"), 6, std::to_string(fold));
      const Measure m =
          measure(o, layout, readModel(path, layout.total), byFold[size_t(fold)], {}, &kind, &cam);
      std::printf("%s, %s frames, fold %d of %d:\n", path.c_str(), frameKindName(kind), fold, o.folds);
      printTally(o.kind, "fold", m);
      pooled.add(m);
    }
    std::printf("the %d folds pooled, %s frames, eyes located by the engine:\n", o.folds,
                frameKindName(kind));
    printGroups(o.kind, pooled);
  }
}

void writePreview(const Options& o, const std::vector<Face>& faces) {
  constexpr int kCols = 12, kRows = 8, kSide = kInputSide;
  std::vector<uint8_t> sheet(size_t(kCols * kSide) * kRows * kSide * 3);
  std::vector<uint8_t> crop(kSide * kSide * 3);
  std::mt19937 rng(o.seed);
  for (int k = 0; k < kCols * kRows; ++k) {
    const Face& f = faces[(k / 2) * 97 % faces.size()];
    if (o.camera) {
      // The plain NV21 frame and one camera take, with eyes located by the engine.
      int eyes[4];
      Rect r = kWholePicture;
      const CameraFrame frame =
          k % 2 == 0 ? plainFrame(f, FrameKind::kNv21) : cameraTake(f, takeSeed(f.id, k / 2 % 4), &r);
      engineEyes(threadLocator(), frame, r, eyes);
      engineCrop(frame.describe(), eyes[0], eyes[1], eyes[2], eyes[3], kSide, crop.data());
    } else {
      const Augment a = k % 2 == 0 ? Augment{} : drawAugment(rng, o.scatter);
      makeSample(f, a, kSide, crop.data());
    }
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        uint8_t* d = &sheet[((size_t(k / kCols) * kSide + y) * kCols * kSide + (k % kCols) * kSide + x) * 3];
        const uint8_t* s = &crop[(y * kSide + x) * 3];
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
      }
    }
  }
  if (!stbi_write_png(o.preview.c_str(), kCols * kSide, kRows * kSide, 3, sheet.data(), kCols * kSide * 3))
    throw std::runtime_error("cannot write " + o.preview);
  std::printf("wrote %s: plain and augmented crops in pairs\n", o.preview.c_str());
}

// The faces of a run, the eyes located in them and the camera takes' eyes.
struct Faces {
  std::vector<Face> train, valid;
  std::vector<Located> trainEyes, validEyes;
  std::vector<CameraEyes> cam;
};

// Splits the faces loaded for training into those trained on and those measured, as the options say.
void splitFaces(const Options& o, Faces& f) {
  if (o.folds > 1) {
    // Cross-validation on the training faces alone: fold `fold` is measured, the others trained on.
    std::vector<Face> rest;
    for (Face& face : f.train) (foldOf(face, o.folds) == o.fold ? f.valid : rest).push_back(std::move(face));
    f.train = std::move(rest);
    std::printf("fold %d of %d: ", o.fold, o.folds);
  } else if (o.measureTraining || o.allFaces) {
    // Every fifth training face: for the gap between training and held-out faces, or, with every face
    // trained on, for the progress alone.
    for (size_t i = 0; i < f.train.size(); i += 5) f.valid.push_back(f.train[i]);
    std::printf("measured on training faces: ");
  } else {
    f.valid = loadFaces(o.data, Split::kValidation, o.threads);
  }
  std::printf("%zu training faces, %zu faces measured\n", f.train.size(), f.valid.size());
  std::fflush(stdout);
  if (f.train.empty() && o.gradientCheck) throw std::runtime_error("--check-gradient needs a training face");
  if (f.valid.empty() && !o.gradientCheck && !o.locateOnly)
    throw std::runtime_error("no face is left to measure on");
}

// The starting parameters: from --init, else random values drawn from the seed.
std::vector<float> startingParameters(const Options& o, const NetLayout& layout) {
  std::vector<float> params;
  initialiseParameters(layout, params, o.seed);
  if (!o.init.empty()) {
    // Goes on from a model trained before, with a schedule of its own.
    params = readModel(o.init, layout.total);
    std::printf("starting from %s\n", o.init.c_str());
  }
  return params;
}

void checkGradient(const Options& o, const NetLayout& layout, const Faces& f,
                   const std::vector<float>& params) {
  // Central differences in double against the backward pass, on a few weights of every layer.
  NetWorkspace ws(layout);
  std::vector<uint8_t> crop(kInputSide * kInputSide * 3);
  makeSample(f.train[0], Augment{}, kInputSide, crop.data());
  loadInput(ws, crop.data());
  const auto target = targetOf(o, f.train[0]);
  std::vector<float> grad(layout.total, 0.0f);
  forward(layout, params.data(), ws, 0.0f, nullptr);
  backward(layout, params.data(), ws, target.data(), 0.0f, grad.data());
  auto lossAt = [&](std::vector<float>& p) {
    forward(layout, p.data(), ws, 0.0f, nullptr);
    double l = 0;
    for (int k = 0; k < layout.classes; ++k) {
      if (target[k] > 0) l -= target[k] * std::log(double(ws.prob[k]));
    }
    return l;
  };
  std::mt19937 rng(o.seed);
  for (size_t from : {layout.w1, layout.b1, layout.w2, layout.w3, layout.w4, layout.w5}) {
    double worst = 0;
    for (int k = 0; k < 8; ++k) {
      const size_t i = from + rng() % 20;
      std::vector<float> p = params;
      const float h = 1e-2f;
      p[i] = params[i] + h;
      const double up = lossAt(p);
      p[i] = params[i] - h;
      const double down = lossAt(p);
      const double numeric = (up - down) / (2 * h);
      worst = std::max(worst,
                       std::abs(numeric - grad[i]) / std::max(1e-4, std::abs(numeric) + std::abs(grad[i])));
      if (k < 3) std::printf("    %zu: numeric %.6g backward %.6g\n", i, numeric, double(grad[i]));
    }
    std::printf("parameters from %zu: largest relative difference %.3g\n", from, worst);
  }
}

void calibrate(const Options& o, const NetLayout& layout, const Faces& f, const std::string& out) {
  // The age is read from the winning class and how sure the network is of it, so the spread of
  // the output matters beside its order. One factor on the last weights (the output biases stay
  // as they are) is fitted on the training faces, each in its first take.
  std::vector<float> params = readModel(out, layout.total);
  const size_t n = f.train.size() / 3;
  if (n == 0)
    throw std::runtime_error("--calibrate fits its factor on every third training face: there are none");
  std::vector<float> hidden(n * 300);
#pragma omp parallel num_threads(o.threads)
  {
    NetWorkspace ws(layout);
    std::vector<uint8_t> crop(kInputSide * kInputSide * 3);
#pragma omp for schedule(static)
    for (size_t i = 0; i < n; ++i) {
      const size_t face = i * 3;
      const Located& l = f.trainEyes[face * o.takes];
      std::mt19937 take(l.seed);
      makeSampleAt(f.train[face], drawAugment(take, 0.0f), l.eyes, kInputSide, crop.data());
      loadInput(ws, crop.data());
      forward(layout, params.data(), ws, 0.0f, nullptr);
      std::copy(ws.r2.begin(), ws.r2.end(), hidden.begin() + long(i * 300));
    }
  }
  const float* w = params.data() + layout.w6;
  const float* b = params.data() + layout.b6;
  double bestScore = -1, bestFactor = 1;
  for (double factor = 0.6; factor <= 3.01; factor += 0.1) {
    long inRange = 0, within = 0;
    for (size_t i = 0; i < n; ++i) {
      float z[7], p[7];
      for (int k = 0; k < 7; ++k) {
        float v = 0;
        for (int j = 0; j < 300; ++j) v += w[k * 300 + j] * hidden[i * 300 + j];
        z[k] = float(factor) * v + b[k];
      }
      softmax(z, 7, 1.0f, p);
      const int cls = int(std::max_element(p, p + 7) - p);
      const int age = decodeAge(p, cls);
      inRange += ageWithin(age, f.train[i * 3].ageRange, 0);
      within += ageWithin(age, f.train[i * 3].ageRange, 10);
    }
    const double score = double(inRange + within) / double(n);
    std::printf("factor %.1f: in range %.2f%%, within 10 years %.2f%% of %zu training faces\n", factor,
                100.0 * double(inRange) / double(n), 100.0 * double(within) / double(n), n);
    if (score > bestScore) bestScore = score, bestFactor = factor;
  }
  for (size_t i = layout.w6; i < layout.b6; ++i) params[i] *= float(bestFactor);
  writeFloats(out, params);
  std::printf("last weights scaled by %.1f in %s; on the validation faces:\n", bestFactor, out.c_str());
  printGroups(o.kind, measure(o, layout, params, f.valid, f.validEyes));
}

// What a training run's network depends on. The number of epochs is not part of it: a finished run
// may be given more to go on, its schedule then following the new number from where it stopped.
RunKey trainingKey(const Options& o, const Faces& f, const std::vector<SoftLabel>& soft) {
  RunKey key;
  key.add("--net", netName(o.kind));
  key.add("--widen", double(o.widen));
  key.add("--threads", double(o.threads));  // the gradients are summed thread by thread
  key.add("--seed", double(o.seed));
  key.add("--rate", o.rate);
  key.add("--scatter", o.scatter);
  key.add("--dropout", o.dropout);
  key.add("--decay", o.decay);
  key.add("--adam", o.adam ? "yes" : "no");
  key.add("--located", o.located ? "yes" : "no");
  key.add("--located-from", double(o.locatedFrom));
  key.add("--aligned-share", o.alignedShare);
  key.add("--camera", o.camera ? "yes" : "no");
  key.add("--clean-takes", o.cleanTakes ? "yes" : "no");
  key.add("--folds", double(o.folds));
  key.add("--fold", double(o.fold));
  key.add("--all-faces", o.allFaces ? "yes" : "no");
  key.add("--decoded-target", o.decodedTarget);
  key.add("--decoded-kind", o.marginTarget ? "margin" : "middle");
  key.add("--age-loss", o.ageLoss);
  key.add("--distill", o.distill);
  key.add("--temperature", o.temperature);
  key.add("--init", o.init.empty() ? std::string("none") : filesFingerprint({o.init}));
  key.add("the teacher's labels", hexText(fingerprint(soft.data(), soft.size() * sizeof(SoftLabel))));
  key.add("the faces' files", facesFingerprint(o.data));
  uint64_t eyes = fingerprint(f.trainEyes.data(), f.trainEyes.size() * sizeof(Located));
  eyes = fingerprint(f.cam.data(), f.cam.size() * sizeof(CameraEyes), eyes);
  key.add("the located eyes", hexText(eyes));
  key.add("the BLAS kernel", openblas_get_corename());
  return key;
}

// Trains from the checkpoint in the work folder when its key is this run's, else afresh, and writes
// the model after every epoch.
void train(const Options& o, const NetLayout& layout, const Faces& f, const std::string& out) {
  const std::vector<SoftLabel> soft =
      o.teacher.empty() ? std::vector<SoftLabel>{} : teacherLabels(o, f.train, f.trainEyes);
  const std::string checkpoint = o.work + "/" + netName(o.kind) + ".checkpoint";
  const RunKey key = trainingKey(o, f, soft);
  Checkpoint c;
  if (!o.fresh && std::filesystem::exists(checkpoint)) {
    if (!std::filesystem::exists(checkpoint + ".key"))
      throw std::runtime_error(checkpoint +
                               " holds a run whose options it does not record: remove it, or give --fresh");
    const std::vector<uint8_t> stored = readFile(checkpoint + ".key");
    key.check(std::string(stored.begin(), stored.end()), checkpoint, "--fresh starts afresh");
    if (!loadCheckpoint(checkpoint, layout.total, c)) throw std::runtime_error("cannot read " + checkpoint);
    if (c.epochsDone > o.epochs)
      throw std::runtime_error(checkpoint + " has " + std::to_string(c.epochsDone) +
                               " epochs done, more than --epochs " + std::to_string(o.epochs));
    if (c.epochsDone == o.epochs)
      std::printf("%s has all %d epochs done: nothing left to train\n", checkpoint.c_str(), c.epochsDone);
    else
      std::printf("resuming from %s after epoch %d\n", checkpoint.c_str(), c.epochsDone);
  } else {
    std::filesystem::remove(checkpoint);
    writeText(checkpoint + ".key", key.text());
    c.params = startingParameters(o, layout);
    c.velocity.assign(layout.total, 0.0f);
  }
  if (o.adam && c.second.empty()) c.second.assign(layout.total, 0.0f);

  const int perEpoch = int(f.train.size()) / o.batch;
  const long totalSteps = long(perEpoch) * o.epochs;
  std::vector<std::vector<float>> grads(o.threads, std::vector<float>(layout.total));
  std::vector<double> losses(o.threads);
  std::vector<int> rights(o.threads);
  std::vector<uint8_t> isFixed(layout.total, 0);
  std::fill(isFixed.begin() + long(layout.finalBias()),
            isFixed.begin() + long(layout.finalBias()) + layout.classes, 1);
  std::vector<uint8_t> isWeight(layout.total, 1);
  for (size_t b : {layout.b1, layout.b2, layout.b3, layout.b4, layout.b5, layout.b6}) {
    const size_t end = b == layout.b1   ? layout.w2
                       : b == layout.b2 ? layout.w3
                       : b == layout.b3 ? layout.w4
                       : b == layout.b4 ? layout.w5
                       : b == layout.b5 ? (o.kind == NetKind::kAge ? layout.w6 : layout.total)
                                        : layout.total;
    std::fill(isWeight.begin() + long(b), isWeight.begin() + long(end), 0);
  }

  for (int epoch = c.epochsDone; epoch < o.epochs; ++epoch) {
    std::vector<int> order(f.train.size());
    std::iota(order.begin(), order.end(), 0);
    std::mt19937 shuffle(mix(o.seed, uint32_t(epoch), 0xABCDu));
    std::shuffle(order.begin(), order.end(), shuffle);
    const auto start = std::chrono::steady_clock::now();
    double epochLoss = 0;
    long epochRight = 0;
    for (int b = 0; b < perEpoch; ++b) {
      const long step = long(epoch) * perEpoch + b;
      const double warm = std::min(1.0, double(step + 1) / perEpoch);
      const float rate = float(o.rate * warm * 0.5 * (1.0 + std::cos(3.141592653589793 * step / totalSteps)));
      const float firstCorrection = float(1.0 - std::pow(0.9, double(step + 1)));
      const float secondCorrection = float(1.0 - std::pow(0.999, double(step + 1)));
      std::fill(losses.begin(), losses.end(), 0.0);
      std::fill(rights.begin(), rights.end(), 0);
#pragma omp parallel num_threads(o.threads)
      {
        const int t = omp_get_thread_num();
        static thread_local std::unique_ptr<NetWorkspace> ws;
        if (!ws) ws = std::make_unique<NetWorkspace>(layout);
        std::vector<uint8_t> crop(kInputSide * kInputSide * 3);
        std::fill(grads[t].begin(), grads[t].end(), 0.0f);
#pragma omp for schedule(static)
        for (int k = 0; k < o.batch; ++k) {
          const int index = order[size_t(b) * o.batch + k];
          std::mt19937 rng(mix(o.seed, uint32_t(epoch), uint32_t(index)));
          const bool aligned = (f.trainEyes.empty() && !o.camera) || epoch < o.locatedFrom ||
                               std::uniform_real_distribution<float>(0.0f, 1.0f)(rng) < o.alignedShare;
          if (o.camera && !aligned) {
            const CameraEyes& e = f.cam[size_t(f.train[index].id)];
            const Located& take = e.takes[rng() % kCameraTakes];
            if (o.cleanTakes)
              cleanTakeSample(f.train[index], take, rng, kInputSide, crop.data());
            else
              cameraSample(f.train[index], take, rng, kInputSide, crop.data());
          } else if (aligned) {
            makeSample(f.train[index], drawAugment(rng, o.scatter), kInputSide, crop.data());
          } else {
            // The take's eyes and mirroring, with a light change of the sample's own: the eyes
            // hardly move with the light, and three takes alone would repeat it.
            const Located& l = f.trainEyes[size_t(index) * o.takes + rng() % uint32_t(o.takes)];
            Augment a = drawAugment(rng, 0.0f);
            a.mirror = takeMirror(l);
            int eyes[4];
            for (int e = 0; e < 4; ++e) eyes[e] = l.eyes[e] + int(rng() % 3) - 1;
            makeSampleAt(f.train[index], a, eyes, kInputSide, crop.data());
          }
          loadInput(*ws, crop.data());
          forward(layout, c.params.data(), *ws, o.dropout, &rng);
          const auto target = targetOf(o, f.train[index]);
          if (o.kind == NetKind::kAge && o.ageLoss > 0.0f) {
            // The backward pass takes the softmax less the label as the logits' gradient: the loss on
            // the decoded age enters as a shift of the label.
            float dz[7] = {};
            float loss = o.ageLoss * decodedAgeLoss(ws->prob.data(), f.train[index].ageRange, o.ageLoss, dz);
            std::array<float, 7> shifted = target;
            for (int k = 0; k < 7; ++k) {
              shifted[k] -= dz[k];
              if (target[k] > 0) loss -= target[k] * std::log(std::max(ws->prob[k], 1e-12f));
            }
            backward(layout, c.params.data(), *ws, shifted.data(), o.dropout, grads[t].data());
            losses[t] += loss;
          } else if (!soft.empty()) {
            SoftLabel goal{};
            losses[t] += distilledGoal(o, *ws, target, soft[size_t(index)], goal);
            backward(layout, c.params.data(), *ws, goal.data(), o.dropout, grads[t].data());
          } else {
            losses[t] += backward(layout, c.params.data(), *ws, target.data(), o.dropout, grads[t].data());
          }
          const int cls = int(std::max_element(ws->prob.begin(), ws->prob.end()) - ws->prob.begin());
          rights[t] += o.kind == NetKind::kGender
                           ? cls == f.train[index].gender
                           : target[cls] == *std::max_element(target.begin(), target.end());
        }
#pragma omp for schedule(static)
        for (size_t i = 0; i < layout.total; ++i) {
          if (isFixed[i]) continue;
          float g = 0;
          for (int k = 0; k < o.threads; ++k) g += grads[k][i];
          g /= float(o.batch);
          if (o.adam) {
            // Adam with decoupled weight decay.
            c.velocity[i] = 0.9f * c.velocity[i] + 0.1f * g;
            c.second[i] = 0.999f * c.second[i] + 0.001f * g * g;
            const float m = c.velocity[i] / firstCorrection, v = c.second[i] / secondCorrection;
            c.params[i] -= rate * (m / (std::sqrt(v) + 1e-8f) + (isWeight[i] ? o.decay * c.params[i] : 0.0f));
            continue;
          }
          if (isWeight[i]) g += o.decay * c.params[i];
          c.velocity[i] = o.momentum * c.velocity[i] - rate * g;
          c.params[i] += c.velocity[i];
        }
      }
      for (int t = 0; t < o.threads; ++t) {
        epochLoss += losses[t];
        epochRight += rights[t];
      }
      if ((b + 1) % 50 == 0 || b + 1 == perEpoch) {
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("epoch %d/%d batch %d/%d rate %.5f loss %.4f f.train-acc %.3f  %.0f faces/s\n", epoch + 1,
                    o.epochs, b + 1, perEpoch, rate, epochLoss / ((b + 1) * o.batch),
                    double(epochRight) / ((b + 1) * o.batch), (b + 1) * o.batch / secs);
        std::fflush(stdout);
      }
    }
    for (float v : c.params) {
      if (!std::isfinite(v)) throw std::runtime_error("training diverged");
    }
    c.epochsDone = epoch + 1;
    saveCheckpoint(checkpoint, c);
    const FrameKind nv21 = FrameKind::kNv21;
    const Measure m = measure(o, layout, c.params, f.valid, f.validEyes, o.camera ? &nv21 : nullptr, &f.cam);
    if (o.kind == NetKind::kGender) {
      std::printf("epoch %d validation: loss %.4f gender right %.2f%%\n", epoch + 1, m.loss / m.count,
                  100.0 * m.right / m.count);
    } else {
      std::printf("epoch %d validation: loss %.4f age in range %.2f%% within 10 years %.2f%%\n", epoch + 1,
                  m.loss / m.count, 100.0 * m.inRange / m.count, 100.0 * m.within10 / m.count);
    }
    std::fflush(stdout);
    writeFloats(out, c.params);
  }
  writeFloats(out, c.params);
  std::printf("model written to %s\n", out.c_str());
  measureAll(o, layout, c.params, f.valid, f.validEyes, out, f.cam);
}

int run(const Options& o) {
  openblas_set_num_threads(1);
  const NetLayout layout = netLayout(o.kind, o.widen);
  std::printf("%s network: %zu floats, BLAS kernel %s; loading faces from %s\n", netName(o.kind),
              layout.total, openblas_get_corename(), o.data.c_str());
  if (o.kind == NetKind::kAge) {
    std::printf("age labels (classes 0 to 6):\n");
    printAgeLabels(o);
  }
  std::fflush(stdout);
  Faces f;
  f.train =
      loadFaces(o.data, (o.camera && o.locateOnly) || o.allFaces ? Split::kAll : Split::kTraining, o.threads);
  if (!o.preview.empty()) {
    writePreview(o, f.train);
    return 0;
  }
  // The eyes of camera takes, located for every face that the run trains on or measures.
  if (o.camera && (o.locateOnly || !o.foldModels.empty())) {
    std::filesystem::create_directories(o.work);
    f.cam = cameraEyes(o, {&f.train});
    if (o.locateOnly) return 0;
    measureFolds(o, layout, std::move(f.train), f.cam);
    return 0;
  }
  splitFaces(o, f);
  // With fewer faces than a batch an epoch takes no step, and the model written would be its start.
  const bool training = !o.gradientCheck && !o.calibrate && !o.measureOnly && !o.locateOnly;
  if (training && f.train.size() < size_t(o.batch))
    throw std::runtime_error(std::to_string(f.train.size()) + " training faces are fewer than one batch of " +
                             std::to_string(o.batch) + ": no step would be taken");
  std::filesystem::create_directories(o.work);
  if (o.camera) f.cam = cameraEyes(o, {&f.train, &f.valid});
  if (o.located) locateAll(o, f.train, f.valid, f.trainEyes, f.validEyes);
  if (o.locateOnly) return 0;
  const std::string out = o.out.empty() ? o.work + "/" + netName(o.kind) + ".model" : o.out;
  if (o.gradientCheck)
    checkGradient(o, layout, f, startingParameters(o, layout));
  else if (o.calibrate)
    calibrate(o, layout, f, out);
  else if (o.measureOnly)
    measureAll(o, layout, readModel(out, layout.total), f.valid, f.validEyes, out, f.cam);
  else
    train(o, layout, f, out);
  return 0;
}

}  // namespace
}  // namespace praxon::tools

int main(int argc, char** argv) {
  try {
    return praxon::tools::run(praxon::tools::parse(argc, argv));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "praxon-train-networks: %s\n", e.what());
    return 1;
  }
}
