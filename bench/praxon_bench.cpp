// The speed table: every row measured in this one run, as medians of repeated runs, and printed as a
// ratio to its yardstick with the bar it must reach.
//
//   praxon-bench <wallpaper.jpg> <work folder> [Google Benchmark options]
//
// --benchmark_filter runs some rows; an option that the rows set for themselves (repetitions, times,
// units, the console's format) is refused, as is one that is no option. A figure is printed only when
// every median that it is built from exists, every repetition of it successful: a row left out or
// failed leaves its figures and ratios out, with the reason, and a failed row fails the run.
//
// The frames are a photograph with added noise, written to the work folder as NV21 for the library and
// as I420 for FFmpeg, whose hqdn3d filter is the yardstick of the denoisers: its time is that of a run
// with the filter less that of a run with a null filter over the same file, which FFmpeg spends
// reading the frames.
//
// The loaded rows repeat the spatial pass, the four-thread burst and both FFmpeg runs while threads of
// this program, half as many as there are processors, compute without pause: the denoisers and their
// yardstick share the processors alike, as a camera shares a phone's with the preview and other apps.
// The thread rows run the spatial engine alone on pools of 4 and of 1 thread.
//
// The memory row counts what the heap holds during one burst, beyond what it held before, by wrapping
// the allocator of this program; thread stacks come from the system, not the heap, and are counted
// apart from their threads.

#define STB_IMAGE_IMPLEMENTATION
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>
#include <stb/stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "denoiser/engine/denoise.h"
#include "denoiser/image/image.h"
#include "plinth/mmem.h"
#include "praxon/QuorviSpatialNR.h"
#include "praxon/QuorviTrivane.h"
#include "praxon/TellanAgeGenderPreview.h"

// The allocator, wrapped to count the heap's live bytes and their peak while `gCounting` is set.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {
std::atomic<bool> gCounting{false};
std::atomic<int64_t> gLive{0}, gPeak{0}, gBlocks{0}, gLargest{0}, gThreads{0}, gStackBytes{0};

void counted(void* p) {
  if (!p || !gCounting.load(std::memory_order_relaxed)) return;
  const auto n = static_cast<int64_t>(malloc_usable_size(p));
  const int64_t live = gLive.fetch_add(n) + n;
  for (int64_t peak = gPeak.load(); live > peak && !gPeak.compare_exchange_weak(peak, live);) {
  }
  for (int64_t big = gLargest.load(); n > big && !gLargest.compare_exchange_weak(big, n);) {
  }
  gBlocks.fetch_add(1);
}
void uncounted(void* p) {
  if (p && gCounting.load(std::memory_order_relaxed))
    gLive.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)));
}
}  // namespace

extern "C" {
void* malloc(size_t n) {
  void* p = __libc_malloc(n);
  counted(p);
  return p;
}
void* calloc(size_t n, size_t size) {
  void* p = __libc_calloc(n, size);
  counted(p);
  return p;
}
void* realloc(void* old, size_t n) {
  uncounted(old);
  void* p = __libc_realloc(old, n);
  counted(p);
  return p;
}
void* memalign(size_t alignment, size_t n) {
  void* p = __libc_memalign(alignment, n);
  counted(p);
  return p;
}
void* aligned_alloc(size_t alignment, size_t n) { return memalign(alignment, n); }
int posix_memalign(void** out, size_t alignment, size_t n) {
  *out = memalign(alignment, n);
  return *out ? 0 : 12;  // ENOMEM
}
void free(void* p) {
  uncounted(p);
  __libc_free(p);
}

// Threads started while counting, and the stack each reserves (the default when its attributes give
// none).
using PthreadCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* argument) {
  static const auto next = reinterpret_cast<PthreadCreate>(dlsym(RTLD_NEXT, "pthread_create"));
  if (gCounting.load(std::memory_order_relaxed)) {
    size_t stack = 0;
    pthread_attr_t defaults;
    if (attr)
      pthread_attr_getstacksize(attr, &stack);
    else if (pthread_getattr_default_np(&defaults) == 0) {
      pthread_attr_getstacksize(&defaults, &stack);
      pthread_attr_destroy(&defaults);
    }
    gThreads.fetch_add(1);
    gStackBytes.fetch_add(static_cast<int64_t>(stack));
  }
  return next(thread, attr, start, argument);
}
}

namespace {

constexpr int kWidth = 4000, kHeight = 3000;
constexpr int kFfmpegFrames = 6;
constexpr int kPreviewWidth = 1920, kPreviewHeight = 1080;

using Clock = std::chrono::steady_clock;

struct Frame {
  int width, height;
  std::vector<uint8_t> nv21;  // luma, then V U pairs
};

// The photograph cut to the middle of its size, or stretched when smaller, as BT.601 NV21 with
// Gaussian noise of sigma 8 on luma and 4 on chroma.
Frame makeFrame(const unsigned char* rgb, int w, int h, int width, int height, uint32_t seed) {
  Frame f{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3 / 2)};
  std::mt19937 rng(seed);
  std::normal_distribution<float> lumaNoise(0.f, 8.f), chromaNoise(0.f, 4.f);
  auto clamp = [](float v) { return static_cast<uint8_t>(std::clamp(v + 0.5f, 0.f, 255.f)); };
  const int x0 = std::max(0, (w - width) / 2), y0 = std::max(0, (h - height) / 2);
  auto pixel = [&](int x, int y) {
    const int sx = w >= width ? x0 + x : x * w / width, sy = h >= height ? y0 + y : y * h / height;
    return rgb + (static_cast<size_t>(sy) * w + sx) * 3;
  };
  uint8_t* luma = f.nv21.data();
  uint8_t* vu = luma + static_cast<size_t>(width) * height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned char* p = pixel(x, y);
      luma[static_cast<size_t>(y) * width + x] =
          clamp(0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2] + lumaNoise(rng));
      if ((x | y) & 1) continue;
      const float u = -0.169f * p[0] - 0.331f * p[1] + 0.5f * p[2] + 128.f;
      const float v = 0.5f * p[0] - 0.419f * p[1] - 0.081f * p[2] + 128.f;
      uint8_t* c = vu + static_cast<size_t>(y / 2) * width + x;
      c[0] = clamp(v + chromaNoise(rng));
      c[1] = clamp(u + chromaNoise(rng));
    }
  }
  return f;
}

// The same pixels with planar chroma, U before V.
std::vector<uint8_t> toI420(const Frame& f) {
  const size_t lumaBytes = static_cast<size_t>(f.width) * f.height, quarter = lumaBytes / 4;
  std::vector<uint8_t> out(f.nv21.begin(), f.nv21.begin() + static_cast<ptrdiff_t>(lumaBytes));
  out.resize(lumaBytes + 2 * quarter);
  const uint8_t* vu = f.nv21.data() + lumaBytes;
  for (size_t i = 0; i < quarter; ++i) {
    out[lumaBytes + i] = vu[2 * i + 1];
    out[lumaBytes + quarter + i] = vu[2 * i];
  }
  return out;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes, int copies) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = true;
  for (int i = 0; i < copies && ok; ++i) ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

Frame gFrame, gPreview;
std::vector<Frame> gBurst;
std::string gI420Path;

// Wall time of one FFmpeg run over the I420 file with the given filter, output discarded.
double ffmpegSeconds(const char* filter) {
  const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    execlp("ffmpeg", "ffmpeg", "-nostdin", "-v", "error", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s",
           size.c_str(), "-i", gI420Path.c_str(), "-vf", filter, "-f", "null", "-",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void runFfmpeg(benchmark::State& state, const char* filter) {
  for (auto _ : state) {
    const double s = ffmpegSeconds(filter);
    if (s < 0) {
      state.SkipWithError("ffmpeg failed");
      return;
    }
    state.SetIterationTime(s);
  }
}
void BM_FfmpegHqdn3d(benchmark::State& state) { runFfmpeg(state, "hqdn3d"); }
void BM_FfmpegNull(benchmark::State& state) { runFfmpeg(state, "null"); }

// A busy phone in small: threads of this program that compute without pause for as long as the object
// lives, half as many as there are processors, placed by the system like any other program's threads.
int busyThreadCount() { return std::max(1, static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)) / 2); }
class BusyThreads {
 public:
  BusyThreads() {
    for (int i = 0; i < busyThreadCount(); ++i) {
      threads_.emplace_back([this, i] {
        uint64_t x = static_cast<uint64_t>(i) + 1;
        while (!stop_.load(std::memory_order_relaxed)) {
          for (int k = 0; k < 1024; ++k) x = x * 6364136223846793005u + 1442695040888963407u;
          sink_.store(x, std::memory_order_relaxed);
        }
      });
    }
  }
  BusyThreads(const BusyThreads&) = delete;
  BusyThreads& operator=(const BusyThreads&) = delete;
  ~BusyThreads() {
    stop_ = true;
    for (std::thread& t : threads_) t.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> sink_{0};
  std::vector<std::thread> threads_;
};

void BM_FfmpegHqdn3dLoaded(benchmark::State& state) {
  const BusyThreads load;
  runFfmpeg(state, "hqdn3d");
}
void BM_FfmpegNullLoaded(benchmark::State& state) {
  const BusyThreads load;
  runFfmpeg(state, "null");
}

// What a host does per frame: init, one processImage, deinit; the fresh noisy frame is copied in
// outside the time.
void BM_SpatialNR(benchmark::State& state) {
  std::vector<uint8_t> work(gFrame.nv21.size());
  for (auto _ : state) {
    std::memcpy(work.data(), gFrame.nv21.data(), work.size());
    const Clock::time_point start = Clock::now();
    android::QuorviSpatialNR nr(nullptr, nullptr);
    android::QuorviSpatialNR::quorvi_input_t p{kWidth, kHeight, 0, 1, {{2, 2, 1}}};
    android::QuorviSpatialNR::ZSLBuffer_t in{kWidth, kHeight, kWidth, work.data(),
                                             work.data() + static_cast<size_t>(kWidth) * kHeight};
    android::QuorviSpatialNR::ZSLBuffer_t none{0, 0, 0, nullptr, nullptr};
    if (nr.init(p) != 0 || nr.processImage(in, none) != 0 || nr.deinit() != 0) {
      state.SkipWithError("the spatial denoiser failed");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}

void BM_SpatialNRLoaded(benchmark::State& state) {
  const BusyThreads load;
  BM_SpatialNR(state);
}

// The engine's pass alone, luma 2, chroma 2, spike on, over the frame in place, on a pool of the given
// number of threads, the calling thread among them.
void BM_SpatialThreads(benchmark::State& state) {
  std::vector<uint8_t> work(gFrame.nv21.size());
  std::vector<uint8_t> heap(16 << 20);
  qrv_nr_Environment env;
  qrv_nr_construct_Environment(&env, heap.data(), static_cast<uint32_t>(heap.size()));
  qrv_nr_DeNoise engine;
  bool ready = qrv_nr_construct_DeNoise(&engine, &env) == 0;
  if (ready) {
    qrv_nr_destruct_ParallelExecutor(&engine.executor);
    ready = qrv_nr_construct_ParallelExecutor(&engine.executor, &env) == 0;
    engine.executor.callerJoins = 1;
    engine.executor.numWorkers = static_cast<int32_t>(state.range(0)) - 1;
    ready = ready && qrv_nr_ParallelExecutor_init(&engine.executor, 16, 16) == 0;
  }
  engine.spike = 1;
  engine.lumaLevel = engine.chromaLevel = 2;
  qrv_nr_Image image;
  qrv_nr_construct_Image(&image, &env);
  uint8_t* planes[2] = {work.data(), work.data() + static_cast<size_t>(kWidth) * kHeight};
  ready = ready && qrv_nr_Image_init(&image, kWidth, kHeight, planes, 28) == 0;
  for (auto _ : state) {
    std::memcpy(work.data(), gFrame.nv21.data(), work.size());
    const Clock::time_point start = Clock::now();
    if (!ready || qrv_nr_DeNoise_reduceNoise(&engine, &image, &image) != 0) {
      state.SkipWithError("the spatial engine failed");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  qrv_nr_Image_init(&image, 0, 0, nullptr, 255);
  qrv_nr_destruct_DeNoise(&engine);
}

// One burst of `burst`, default levels, sharpening on, from init to the end of processImages, in
// seconds (below 0 when it failed); the frames are copied into `frames` afresh outside the time.
// With `count` the heap is counted from init to the end of processImages.
double burstSeconds(const std::vector<Frame>& burst, int threads, std::vector<std::vector<uint8_t>>& frames,
                    std::vector<uint8_t>& out, bool count = false) {
  const int width = burst[0].width, height = burst[0].height;
  const size_t lumaBytes = static_cast<size_t>(width) * height;
  frames.resize(burst.size());
  out.resize(burst[0].nv21.size());
  android::Vector<android::QuorviTrivane::ZSLBuffers_t> inputs;
  for (size_t i = 0; i < burst.size(); ++i) {
    frames[i] = burst[i].nv21;
    inputs.add(
        {static_cast<uint32_t>(i + 1), width, height, width, frames[i].data(), frames[i].data() + lumaBytes});
  }
  android::QuorviTrivane::ZSLBuffers_t output{100, width, height, width, out.data(), out.data() + lumaBytes};
  android::QuorviTrivane::ZSLBuffers_t scratch{};
  android::QuorviTrivane::quorvi_input_t p{};
  p.numImages = static_cast<int32_t>(burst.size());
  p.width = width;
  p.height = height;
  p.unsharpMaskEnable = 1;
  p.blurCorrectLevel = p.lumaNoiseReductionLevel = p.chromaNoiseReductionLevel = -1;
  p.gain = p.saturation = p.gamma = p.unsharpMaskWeight = -1;
  p.numThreads = threads;
  gCounting = count;
  const Clock::time_point start = Clock::now();
  android::QuorviTrivane trivane(nullptr, nullptr, nullptr, nullptr);
  const bool ok = trivane.init(p) == 0 && trivane.processImages(inputs, scratch, output) == 0;
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  gCounting = false;
  return ok ? seconds : -1;
}

// The six-frame burst on the given number of threads.
void BM_Trivane(benchmark::State& state) {
  std::vector<std::vector<uint8_t>> frames;
  std::vector<uint8_t> out;
  for (auto _ : state) {
    const double s = burstSeconds(gBurst, static_cast<int>(state.range(0)), frames, out);
    if (s < 0) {
      state.SkipWithError("the multi-frame denoiser failed");
      return;
    }
    state.SetIterationTime(s);
  }
}

void BM_TrivaneLoaded(benchmark::State& state) {
  const BusyThreads load;
  BM_Trivane(state);
}

// Bursts of other lengths and sizes on four threads: the frames of 12 megapixels, or six frames of
// another size (its index in kSizes).
struct Size {
  int width, height;
};
constexpr Size kSizes[] = {{1632, 1224}, {2304, 1728}, {3264, 2448}, {kWidth, kHeight}, {4608, 3456}};
constexpr int kScaleFrames[] = {3, 6, 10};
std::vector<Frame> gLongBurst;                // ten frames of 12 megapixels
std::vector<std::vector<Frame>> gSizedBurst;  // six frames of each size
constexpr int kScaleThreads = 4;

void BM_TrivaneFrames(benchmark::State& state) {
  const std::vector<Frame> burst(gLongBurst.begin(), gLongBurst.begin() + state.range(0));
  std::vector<std::vector<uint8_t>> frames;
  std::vector<uint8_t> out;
  for (auto _ : state) {
    const double s = burstSeconds(burst, kScaleThreads, frames, out);
    if (s < 0) {
      state.SkipWithError("the multi-frame denoiser failed");
      return;
    }
    state.SetIterationTime(s);
  }
}

void BM_TrivaneSize(benchmark::State& state) {
  std::vector<std::vector<uint8_t>> frames;
  std::vector<uint8_t> out;
  for (auto _ : state) {
    const double s =
        burstSeconds(gSizedBurst[static_cast<size_t>(state.range(0))], kScaleThreads, frames, out);
    if (s < 0) {
      state.SkipWithError("the multi-frame denoiser failed");
      return;
    }
    state.SetIterationTime(s);
  }
}

// The heap and the threads of one six-frame burst on four threads, beyond what the host holds.
struct BurstMemory {
  bool ran;
  int64_t peak, largest, blocks, threads, stackBytes;
};
BurstMemory burstMemory() {
  std::vector<std::vector<uint8_t>> frames;
  std::vector<uint8_t> out;
  gLive = gPeak = gBlocks = gLargest = gThreads = gStackBytes = 0;
  const bool ran = burstSeconds(gBurst, kScaleThreads, frames, out, true) >= 0;
  return {ran, gPeak.load(), gLargest.load(), gBlocks.load(), gThreads.load(), gStackBytes.load()};
}

// One face in the middle of the preview frame: a square of 320 pixels, where a face picture given by
// PRAXON_BENCH_FACE is pasted.
constexpr int kFaceSide = 320;
TQAE_RECT gFace{kPreviewWidth / 2 - kFaceSide / 2, kPreviewHeight / 2 - kFaceSide / 2,
                kPreviewWidth / 2 + kFaceSide / 2 - 1, kPreviewHeight / 2 + kFaceSide / 2 - 1};

// The picture scaled to the face square of the frame, as BT.601 luma and chroma.
void pasteFace(Frame& f, const unsigned char* rgb, int w, int h) {
  uint8_t* luma = f.nv21.data();
  uint8_t* vu = luma + static_cast<size_t>(f.width) * f.height;
  auto byte = [](float v) { return static_cast<uint8_t>(std::clamp(v + 0.5f, 0.f, 255.f)); };
  for (int y = 0; y < kFaceSide; ++y)
    for (int x = 0; x < kFaceSide; ++x) {
      const unsigned char* p = rgb + (static_cast<size_t>(y * h / kFaceSide) * w + x * w / kFaceSide) * 3;
      const int fx = gFace.left + x, fy = gFace.top + y;
      luma[static_cast<size_t>(fy) * f.width + fx] = byte(0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]);
      if ((fx | fy) & 1) continue;
      uint8_t* c = vu + static_cast<size_t>(fy / 2) * f.width + fx;
      c[0] = byte(0.5f * p[0] - 0.419f * p[1] - 0.081f * p[2] + 128.f);
      c[1] = byte(-0.169f * p[0] - 0.331f * p[1] + 0.5f * p[2] + 128.f);
    }
}
int32_t gOrientation = 1;  // upright

TQVL_OFFSCREEN previewOffscreen(std::vector<uint8_t>& bytes) {
  TQVL_OFFSCREEN f{};
  f.format = TQAE_FORMAT_NV21;
  f.width = kPreviewWidth;
  f.height = kPreviewHeight;
  f.planes[0] = bytes.data();
  f.planes[1] = bytes.data() + static_cast<size_t>(kPreviewWidth) * kPreviewHeight;
  f.pitches[0] = f.pitches[1] = kPreviewWidth;
  return f;
}

// A preview call that starts a run, and its yardstick: two copies of the same frame's bytes and a thread
// started. The two are sampled in turn, each after the same pause, in which the previous run ends, so
// that both meet the caches and the processors alike; the medians of all samples are compared. The
// yardstick's thread is joined outside its time, as the call joins its previous run only once that has
// ended: timing the join would measure how soon a loaded machine schedules the new thread.
constexpr int kPreviewPairs = 5;  // per repetition
std::vector<double> gCallSamples, gCopySamples;

void* nothing(void*) { return nullptr; }

void BM_AgeGenderPreviewCall(benchmark::State& state) {
  android::TellanAgeGenderPreview preview;
  if (preview.init() != 0) {
    state.SkipWithError("age/gender init failed");
    return;
  }
  std::vector<uint8_t> bytes = gPreview.nv21;
  TQVL_OFFSCREEN frame = previewOffscreen(bytes);
  TQAE_FACEINPUT faces{&gFace, &gOrientation, 1};
  std::vector<uint8_t> a(bytes.size()), b(bytes.size());
  auto since = [](Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  for (auto _ : state) {
    double callSeconds = 0;
    for (int k = 0; k < kPreviewPairs; ++k) {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      TQAE_AGEGENDERRESULT result{};
      Clock::time_point start = Clock::now();
      if (preview.detectAGender(&frame, &faces, &result) != 0) {
        state.SkipWithError("detectAGender failed");
        return;
      }
      gCallSamples.push_back(since(start));
      callSeconds += gCallSamples.back();

      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      start = Clock::now();
      std::memcpy(a.data(), bytes.data(), a.size());
      std::memcpy(b.data(), a.data(), b.size());
      pthread_t t;
      const bool started = pthread_create(&t, nullptr, nothing, nullptr) == 0;
      gCopySamples.push_back(since(start));
      if (!started) {
        state.SkipWithError("no thread");
        return;
      }
      pthread_join(t, nullptr);
      benchmark::DoNotOptimize(b.data());
    }
    state.SetIterationTime(callSeconds / kPreviewPairs);
  }
}

// The sample below which the fraction q of the samples lie, of samples that are not empty.
double sampleQuantile(std::vector<double> samples, double q) {
  const auto k = static_cast<ptrdiff_t>(q * static_cast<double>(samples.size() - 1) + 0.5);
  std::nth_element(samples.begin(), samples.begin() + k, samples.end());
  return samples[static_cast<size_t>(k)];
}
double sampleMedian(const std::vector<double>& samples) { return sampleQuantile(samples, 0.5); }

// One face through eyes, crop and both networks on the calling thread, by the still-image call.
bool gFaceEstimated = false;
void BM_OneFace(benchmark::State& state) {
  std::vector<uint8_t> block(android::TellanAgeGenderPreview::kMemoryBytes);
  void* manager = MMemMgrCreate(block.data(), block.size());
  void* engine = nullptr;
  if (!manager || TQAE_InitAgeGenderEngine(manager, &engine) != 0) {
    state.SkipWithError("age/gender engine failed");
    return;
  }
  std::vector<uint8_t> bytes = gPreview.nv21;
  TQVL_OFFSCREEN frame = previewOffscreen(bytes);
  TQAE_FACEINPUT faces{&gFace, &gOrientation, 1};
  for (auto _ : state) {
    TQAE_AGEGENDERRESULT result{};
    if (TQAE_AgeGenderEstimation_StaticImage(manager, engine, &frame, &faces, &result) != 0) {
      state.SkipWithError("the still-image call failed");
      break;
    }
    gFaceEstimated = result.count == 1 && result.gender[0] >= 0;
  }
  TQAE_UninitAgeGenderEngine(manager, &engine);
  MMemMgrDestroy(manager);
}

// A figure of the table, in seconds or as a ratio, and why it has none when it has none.
struct Figure {
  std::optional<double> value;
  std::string missing;
};

// The first reason among the parts of a figure that one of them has no value.
std::string missing(std::initializer_list<const Figure*> parts) {
  for (const Figure* f : parts)
    if (!f->value) return f->missing;
  return {};
}

// Keeps the median of every benchmark, in seconds, beside the console's report, with the benchmarks
// that ran and those of which a repetition failed. The console shows each benchmark's aggregates and
// every repetition that failed; a file of --benchmark_out gets every run.
class MedianKeeper : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown;
    for (const Run& r : runs) {
      const std::string& args = r.run_name.args;
      const std::string name = r.run_name.function_name + (args.empty() ? "" : "/" + args);
      ran_.insert(name);
      if (r.error_occurred) failed_.insert(name);
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
        medians_[name] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
      if (r.run_type == Run::RT_Aggregate || r.error_occurred) shown.push_back(r);
    }
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
  }

  // The median of a benchmark that ran with every repetition successful.
  Figure median(const std::string& name) const {
    if (failed_.count(name)) return {std::nullopt, "no figure: " + name + " failed"};
    const auto it = medians_.find(name);
    if (it == medians_.end()) return {std::nullopt, "no figure: " + name + " not run"};
    return {it->second, {}};
  }
  bool ranAny() const { return !ran_.empty(); }
  bool failedAny() const { return !failed_.empty(); }

 private:
  std::map<std::string, double> medians_;
  std::set<std::string> ran_, failed_;
};

// hqdn3d on one frame: the FFmpeg run with the filter less that with the null filter, over the six
// frames, when both have a median and the filter took longer.
Figure hqdn3dPerFrame(const MedianKeeper& keeper, const std::string& suffix) {
  const Figure with = keeper.median("ffmpeg_hqdn3d" + suffix),
               without = keeper.median("ffmpeg_null" + suffix);
  if (!with.value || !without.value) return {std::nullopt, missing({&with, &without})};
  if (*with.value <= *without.value)
    return {std::nullopt, "no figure: hqdn3d took no longer than the null filter"};
  return {(*with.value - *without.value) / kFfmpegFrames, {}};
}

std::string milliseconds(const Figure& f) {
  if (!f.value) return f.missing;
  char text[32];
  std::snprintf(text, sizeof text, "%.1f ms", *f.value * 1e3);
  return text;
}

void row(const char* work, const char* bar, const std::string& figure, const char* verdict) {
  std::printf("| %-72s | %-52s | %-34s | %s |\n", work, bar, figure.c_str(), verdict);
}

// Options of Google Benchmark that the rows set for themselves, which would otherwise be taken and
// ignored, and what the rows do instead.
struct FixedOption {
  const char* name;
  const char* rule;
};
constexpr FixedOption kFixedOptions[] = {
    {"benchmark_repetitions", "every row runs 9 times, the bursts of other lengths and sizes 5"},
    {"benchmark_min_time", "every repetition is one run"},
    {"benchmark_time_unit", "every row is timed in milliseconds"},
    {"benchmark_report_aggregates_only",
     "the console shows the aggregates, a --benchmark_out file every run"},
    {"benchmark_display_aggregates_only",
     "the console shows the aggregates, a --benchmark_out file every run"},
    {"benchmark_color", "the console's report is in colour"},
    {"benchmark_counters_tabular", "the rows have no counters"},
};

// Refuses, with one line, an option that the rows would take and ignore, or whose value Google
// Benchmark would answer with its usage and success; true when the options can go on to it.
bool acceptedOptions(int argc, char** argv) {
  for (int i = 3; i < argc; ++i) {
    const std::string option = argv[i];
    if (option.rfind("--", 0) != 0) continue;
    const size_t equals = option.find('=');
    const std::string name = option.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    const std::string value = equals == std::string::npos ? "" : option.substr(equals + 1);
    for (const FixedOption& fixed : kFixedOptions) {
      if (name != fixed.name) continue;
      std::fprintf(stderr, "praxon-bench: --%s is not taken: %s\n", fixed.name, fixed.rule);
      return false;
    }
    if (name == "benchmark_format" && value != "console") {
      std::fprintf(stderr,
                   "praxon-bench: --benchmark_format is not taken: the report is the console's; "
                   "--benchmark_out=FILE --benchmark_out_format=json writes another\n");
      return false;
    }
    if (name == "benchmark_out_format" && value != "json" && value != "csv" && value != "console") {
      std::fprintf(stderr, "praxon-bench: --benchmark_out_format takes json, csv or console, not '%s'\n",
                   value.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <wallpaper.jpg> <work folder> [benchmark options]\n", argv[0]);
    return 2;
  }

  const int repetitions = 9, scaleRepetitions = 5;
  auto timed = [&](benchmark::internal::Benchmark* b, bool manual) {
    b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(repetitions)->ReportAggregatesOnly(false);
    if (manual) b->UseManualTime();
    return b;
  };
  timed(benchmark::RegisterBenchmark("ffmpeg_hqdn3d", BM_FfmpegHqdn3d), true);
  timed(benchmark::RegisterBenchmark("ffmpeg_null", BM_FfmpegNull), true);
  timed(benchmark::RegisterBenchmark("spatial_nr", BM_SpatialNR), true);
  timed(benchmark::RegisterBenchmark("trivane", BM_Trivane), true)->Arg(4)->Arg(1);
  timed(benchmark::RegisterBenchmark("ffmpeg_hqdn3d_loaded", BM_FfmpegHqdn3dLoaded), true);
  timed(benchmark::RegisterBenchmark("ffmpeg_null_loaded", BM_FfmpegNullLoaded), true);
  timed(benchmark::RegisterBenchmark("spatial_nr_loaded", BM_SpatialNRLoaded), true);
  timed(benchmark::RegisterBenchmark("trivane_loaded", BM_TrivaneLoaded), true)->Arg(4);
  timed(benchmark::RegisterBenchmark("spatial_threads", BM_SpatialThreads), true)->Arg(4)->Arg(1);
  auto scaled = [&](benchmark::internal::Benchmark* b) {
    timed(b, true)->Repetitions(scaleRepetitions);
    return b;
  };
  for (int frames : kScaleFrames)
    scaled(benchmark::RegisterBenchmark("trivane_frames", BM_TrivaneFrames))->Arg(frames);
  for (size_t i = 0; i < std::size(kSizes); ++i)
    scaled(benchmark::RegisterBenchmark("trivane_size", BM_TrivaneSize))->Arg(static_cast<int64_t>(i));
  timed(benchmark::RegisterBenchmark("agegender_preview_call", BM_AgeGenderPreviewCall), true);
  timed(benchmark::RegisterBenchmark("one_face", BM_OneFace), false);

  // The options go to Google Benchmark, after repetitions of the rows interleaved, so that a change in
  // the machine's load touches every row alike; what it leaves is not an option of either.
  if (!acceptedOptions(argc, argv)) return 2;
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  std::vector<char*> benchArgv{argv[0], interleave};
  for (int i = 3; i < argc; ++i) benchArgv.push_back(argv[i]);
  int benchArgc = static_cast<int>(benchArgv.size());
  benchmark::Initialize(&benchArgc, benchArgv.data());
  if (benchArgc > 1) {
    std::fprintf(stderr, "praxon-bench: unknown option %s (--help lists Google Benchmark's)\n", benchArgv[1]);
    return 2;
  }

  int w = 0, h = 0, channels = 0;
  unsigned char* rgb = stbi_load(argv[1], &w, &h, &channels, 3);
  if (!rgb) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  gFrame = makeFrame(rgb, w, h, kWidth, kHeight, 1);
  gPreview = makeFrame(rgb, w, h, kPreviewWidth, kPreviewHeight, 2);
  if (const char* facePath = std::getenv("PRAXON_BENCH_FACE")) {
    int fw = 0, fh = 0, fc = 0;
    unsigned char* face = stbi_load(facePath, &fw, &fh, &fc, 3);
    if (!face) {
      std::fprintf(stderr, "cannot read %s\n", facePath);
      return 1;
    }
    pasteFace(gPreview, face, fw, fh);
    stbi_image_free(face);
  }
  for (uint32_t i = 0; i < kFfmpegFrames; ++i)
    gBurst.push_back(makeFrame(rgb, w, h, kWidth, kHeight, 10 + i));
  gLongBurst = gBurst;
  for (uint32_t i = kFfmpegFrames; i < 10; ++i)
    gLongBurst.push_back(makeFrame(rgb, w, h, kWidth, kHeight, 10 + i));
  for (const Size& size : kSizes) {
    std::vector<Frame> burst;
    for (uint32_t i = 0; i < kFfmpegFrames; ++i)
      burst.push_back(size.width == kWidth && size.height == kHeight
                          ? gBurst[i]
                          : makeFrame(rgb, w, h, size.width, size.height, 10 + i));
    gSizedBurst.push_back(std::move(burst));
  }
  stbi_image_free(rgb);
  const std::string folder = argv[2];
  gI420Path = folder + "/frames.i420";
  if (!writeFile(folder + "/frame.nv21", gFrame.nv21, 1) ||
      !writeFile(gI420Path, toI420(gFrame), kFfmpegFrames)) {
    std::fprintf(stderr, "cannot write the frames into %s\n", argv[2]);
    return 1;
  }

  MedianKeeper keeper;
  const size_t selected = benchmark::RunSpecifiedBenchmarks(&keeper);
  benchmark::Shutdown();
  // A filter that matches nothing or does not compile, which Google Benchmark has named.
  if (selected == 0) return 1;
  // --benchmark_list_tests: the rows are listed, none ran.
  if (!keeper.ranAny()) return 0;

  const Figure hq = hqdn3dPerFrame(keeper, ""), nr = keeper.median("spatial_nr");
  char figure[128];

  std::printf("\nload average at the end: ");
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    char text[64] = {};
    if (std::fgets(text, sizeof text, f)) std::printf("%s", text);
    std::fclose(f);
  }
  std::printf("processors online: %ld; medians of %d runs, %d for the bursts of other lengths and sizes\n",
              sysconf(_SC_NPROCESSORS_ONLN), repetitions, scaleRepetitions);
  std::printf("hqdn3d on one %d x %d frame: %s\n\n", kWidth, kHeight, milliseconds(hq).c_str());
  row("Work", "Must reach", "Measured", "Meets");
  const Figure burst4 = keeper.median("trivane/4"), burst1 = keeper.median("trivane/1");
  if (burst4.value && hq.value) {
    const double hqSix = *hq.value * kFfmpegFrames;
    std::snprintf(figure, sizeof figure, "%.2f of hqdn3d (%.0f ms)", *burst4.value / hqSix,
                  *burst4.value * 1e3);
    row("QuorviTrivane, init to processImages: six 4000 x 3000 frames, 4 threads",
        "at most 0.5 of hqdn3d over the six frames; aim 0.33", figure,
        *burst4.value <= hqSix / 3 ? "yes, and the aim" : (*burst4.value <= hqSix / 2 ? "yes" : "no"));
  } else {
    row("QuorviTrivane, init to processImages: six 4000 x 3000 frames, 4 threads",
        "at most 0.5 of hqdn3d over the six frames; aim 0.33", missing({&burst4, &hq}), "-");
  }
  if (burst4.value && burst1.value) {
    std::snprintf(figure, sizeof figure, "%.2f times as long (%.0f ms)", *burst1.value / *burst4.value,
                  *burst1.value * 1e3);
    row("the same on 1 thread against 4", "at least 3 times as long", figure,
        *burst1.value >= 3 * *burst4.value ? "yes" : "no");
  } else {
    row("the same on 1 thread against 4", "at least 3 times as long", missing({&burst4, &burst1}), "-");
  }

  // Time per pixel and frame of each burst against that of the smallest burst of its series (frames at
  // 12 megapixels, sizes at six frames); the growth is the largest excess.
  {
    struct Scaled {
      Figure time;
      double pixelFrames;
    };
    std::vector<Scaled> byFrames, bySize;
    for (int frames : kScaleFrames)
      byFrames.push_back({keeper.median("trivane_frames/" + std::to_string(frames)),
                          static_cast<double>(frames) * kWidth * kHeight});
    for (size_t i = 0; i < std::size(kSizes); ++i)
      bySize.push_back(
          {keeper.median("trivane_size/" + std::to_string(i)), 6.0 * kSizes[i].width * kSizes[i].height});
    std::string lacking;
    for (const std::vector<Scaled>* series : {&byFrames, &bySize})
      for (const Scaled& s : *series)
        if (lacking.empty() && !s.time.value) lacking = s.time.missing;
    if (lacking.empty()) {
      double growth = 0;
      std::string perUnit;
      for (const std::vector<Scaled>* series : {&byFrames, &bySize}) {
        const double base = *series->front().time.value / series->front().pixelFrames;
        for (const Scaled& s : *series) growth = std::max(growth, *s.time.value / s.pixelFrames / base - 1);
      }
      for (size_t i = 0; i < byFrames.size(); ++i) {
        std::snprintf(figure, sizeof figure, "%s%d fr %.2f", i ? ", " : "", kScaleFrames[i],
                      *byFrames[i].time.value / byFrames[i].pixelFrames * 1e9);
        perUnit += figure;
      }
      for (size_t i = 0; i < bySize.size(); ++i) {
        std::snprintf(figure, sizeof figure, ", %.0f MP %.2f", bySize[i].pixelFrames / 6 / 1e6,
                      *bySize[i].time.value / bySize[i].pixelFrames * 1e9);
        perUnit += figure;
      }
      std::snprintf(figure, sizeof figure, "growth %.0f%%", growth * 100);
      row("time per pixel and frame, 3 to 10 frames, 2 to 16 megapixels", "no growth beyond 25%", figure,
          growth <= 0.25 ? "yes" : "no");
      std::printf("  ns per pixel and frame, 4 threads: %s\n", perUnit.c_str());
    } else {
      row("time per pixel and frame, 3 to 10 frames, 2 to 16 megapixels", "no growth beyond 25%", lacking,
          "-");
    }
  }
  const BurstMemory memory = burstMemory();
  if (memory.ran) {
    const int64_t beyond = memory.peak - memory.largest;
    std::snprintf(figure, sizeof figure, "%.1f kB beyond the buffer", static_cast<double>(beyond) / 1024);
    row("memory of a burst beyond the host's frames", "the work buffer and the thread stacks", figure,
        beyond <= 64 * 1024 ? "yes" : "no");
    std::printf(
        "  heap peak %.1f MB, of which the work buffer %.1f MB; %lld blocks; %lld threads reserving "
        "%.0f MB of stack\n",
        static_cast<double>(memory.peak) / 1048576, static_cast<double>(memory.largest) / 1048576,
        static_cast<long long>(memory.blocks), static_cast<long long>(memory.threads),
        static_cast<double>(memory.stackBytes) / 1048576);
  } else {
    row("memory of a burst beyond the host's frames", "the work buffer and the thread stacks",
        "no figure: the burst failed", "-");
  }
  if (nr.value && hq.value) {
    std::snprintf(figure, sizeof figure, "%.2f of hqdn3d (%.1f ms)", *nr.value / *hq.value, *nr.value * 1e3);
    row("QuorviSpatialNR: one pass over one 4000 x 3000 frame, luma 2, chroma 2, spike on",
        "at most hqdn3d on that frame; aim for half", figure,
        *nr.value <= 0.5 * *hq.value ? "yes, and the aim" : (*nr.value <= *hq.value ? "yes" : "no"));
  } else {
    row("QuorviSpatialNR: one pass over one 4000 x 3000 frame", "at most hqdn3d on that frame",
        missing({&nr, &hq}), "-");
  }
  const Figure hqLoaded = hqdn3dPerFrame(keeper, "_loaded"), nrLoaded = keeper.median("spatial_nr_loaded"),
               burstLoaded = keeper.median("trivane_loaded/4");
  char loadNote[96];
  std::snprintf(loadNote, sizeof loadNote, "with %d busy threads of this program", busyThreadCount());
  if (nrLoaded.value && hqLoaded.value) {
    std::snprintf(figure, sizeof figure, "%.2f of hqdn3d (%.1f ms)", *nrLoaded.value / *hqLoaded.value,
                  *nrLoaded.value * 1e3);
    row((std::string("the same spatial pass ") + loadNote).c_str(), "at most hqdn3d under the same load",
        figure, *nrLoaded.value <= *hqLoaded.value ? "yes" : "no");
  } else {
    row("the same spatial pass under load", "at most hqdn3d under the same load",
        missing({&nrLoaded, &hqLoaded}), "-");
  }
  if (burstLoaded.value && hqLoaded.value) {
    const double hqSixLoaded = *hqLoaded.value * kFfmpegFrames;
    std::snprintf(figure, sizeof figure, "%.2f of hqdn3d (%.0f ms)", *burstLoaded.value / hqSixLoaded,
                  *burstLoaded.value * 1e3);
    row((std::string("the six-frame burst on 4 threads ") + loadNote).c_str(),
        "at most 0.8 of hqdn3d over the six frames, same load", figure,
        *burstLoaded.value <= 0.8 * hqSixLoaded ? "yes" : "no");
  } else {
    row("the six-frame burst on 4 threads under load", "at most 0.8 of hqdn3d over the six frames, same load",
        missing({&burstLoaded, &hqLoaded}), "-");
  }
  std::printf("  hqdn3d on one frame under that load: %s\n", milliseconds(hqLoaded).c_str());
  const Figure pass4 = keeper.median("spatial_threads/4"), pass1 = keeper.median("spatial_threads/1");
  if (pass4.value && pass1.value) {
    std::snprintf(figure, sizeof figure, "%.2f times as long (%.0f ms)", *pass1.value / *pass4.value,
                  *pass1.value * 1e3);
    row("the spatial engine's pass on 1 thread against 4", "at least 3 times as long", figure,
        *pass1.value >= 3 * *pass4.value ? "yes" : "no");
  } else {
    row("the spatial engine's pass on 1 thread against 4", "at least 3 times as long",
        missing({&pass4, &pass1}), "-");
  }
  // The call and its yardstick are the samples of that row, gathered in turn.
  const Figure callRow = keeper.median("agegender_preview_call");
  if (callRow.value && !gCallSamples.empty() && !gCopySamples.empty()) {
    const double call = sampleMedian(gCallSamples), copies = sampleMedian(gCopySamples);
    std::snprintf(figure, sizeof figure, "%.2f of the copies (%.2f ms)", call / copies, call * 1e3);
    row("a preview call that starts an age/gender run on 1920 x 1080",
        "at most twice a copy of the frame, plus starting the thread", figure, call <= copies ? "yes" : "no");
    std::printf("  %zu samples each; call %.2f to %.2f ms, copies and a thread %.2f to %.2f ms (quartiles)\n",
                gCallSamples.size(), sampleQuantile(gCallSamples, 0.25) * 1e3,
                sampleQuantile(gCallSamples, 0.75) * 1e3, sampleQuantile(gCopySamples, 0.25) * 1e3,
                sampleQuantile(gCopySamples, 0.75) * 1e3);
  } else {
    row("a preview call that starts an age/gender run on 1920 x 1080",
        "at most twice a copy of the frame, plus starting the thread", callRow.missing, "-");
  }
  const Figure face = keeper.median("one_face");
  if (face.value && gFaceEstimated) {
    const double third = 1.0 / 30 / 3;
    std::snprintf(figure, sizeof figure, "%.2f of a third (%.1f ms)", *face.value / third, *face.value * 1e3);
    row("one face: eyes, crop and both networks (indicative)", "a third of a 30 fps frame on one core",
        figure, *face.value <= third ? "yes" : "no");
  } else {
    // Without eyes the call ends before the crop and the networks: its time says nothing of the row.
    row("one face: eyes, crop and both networks (indicative)", "a third of a 30 fps frame on one core",
        face.value ? "not measured: no eyes found (a face picture goes in PRAXON_BENCH_FACE)" : face.missing,
        "-");
  }
  // A row that failed fails the run, after the table has shown what was measured.
  return keeper.failedAny() || !memory.ran ? 1 : 0;
}
