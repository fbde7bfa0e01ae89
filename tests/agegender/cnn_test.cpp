#include "agegender/cnn/mcv.h"
#include "agegender/cnn/neon_estimates.h"
#include "agegender/cnn/network.h"
#include "agegender/models/models.h"

#include "agegender/managed_memory.h"
#include "support/seed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#if defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace {

using namespace praxon::agegender;
using praxon::test::ManagedMemory;

TEST(MatrixProduct, KeepsItsOrderOfSumsAndChecksItsArguments) {
  std::mt19937 rng(praxon::test::testSeed());
  std::uniform_real_distribution<float> u(-2.0f, 2.0f);
  for (auto [m, k, n] : {std::array{1, 3, 1}, {3, 5, 9}, {2, 0, 4}, {7, 33, 17}, {3, 20, 300}}) {
    std::vector<float> a(m * k + 1), b(k * n + 1), d(m * n, 99.0f);  // never empty, so never null
    for (float& v : a) v = u(rng);
    for (float& v : b) v = u(rng);
    ASSERT_EQ(mcvMatrixMulMatrixRowMajor_f32(d.data(), a.data(), b.data(), m, k, n), 0);
    for (int i = 0; i < m; ++i) {
      for (int j = 0; j < n; ++j) {
        float want = 0.0f;
        for (int p = 0; p < k; ++p) {
          const volatile float product = a[i * k + p] * b[p * n + j];
          want = want + product;
        }
        ASSERT_EQ(std::bit_cast<uint32_t>(d[i * n + j]), std::bit_cast<uint32_t>(want)) << m << k << n;
      }
    }
  }
  float d[2] = {5, 5}, a[2] = {1, 2};
  EXPECT_EQ(mcvMatrixMulMatrixRowMajor_f32(nullptr, a, a, 1, 2, 1), -1);
  EXPECT_EQ(mcvMatrixMulMatrixRowMajor_f32(d, nullptr, a, 1, 2, 1), -1);
  EXPECT_EQ(d[0], 5);
  // Column-major storage: a 2 x 2 product of [[1, 2], [3, 4]] with itself, stored by columns.
  const int32_t c[4] = {1, 3, 2, 4};
  int32_t out[4];
  ASSERT_EQ(mcvMatrixMulMatrixColMajor_s32(out, c, c, 2, 2, 2), 0);
  EXPECT_EQ(std::vector<int32_t>(out, out + 4), (std::vector<int32_t>{7, 15, 10, 22}));
  // 32-bit sums wrap; 64-bit sums of 16-bit by 32-bit products are exact.
  const int32_t wide[2] = {INT32_MAX, 3}, tall[2] = {2, INT32_MIN};
  int32_t wrapped = 0;
  ASSERT_EQ(mcvMatrixMulMatrixRowMajor_s32(&wrapped, wide, tall, 1, 2, 1), 0);
  EXPECT_EQ(wrapped, 2147483646);
  const int16_t narrow[2] = {-32768, 32767};
  const int32_t extremes[2] = {INT32_MAX, INT32_MIN};
  int64_t exact = 0;
  ASSERT_EQ(mcvMatrixMulMatrixRowMajor_s64(&exact, narrow, extremes, 1, 2, 1), 0);
  EXPECT_EQ(exact, -140735340838912);
}

TEST(VectorPrimitives, WorkedValues) {
  struct Root {
    int64_t x;
    int32_t root;
  };
  for (Root r : {Root{0, 0}, {1, 1}, {100, 10}, {255, 15}, {65536, 256}, {0x7FFFFFFF, 46080}, {-5, -2}}) {
    if (r.x <= INT32_MAX) {
      EXPECT_EQ(mcvFastSqrts32(static_cast<int32_t>(r.x)), r.root) << r.x;
    }
    EXPECT_EQ(mcvFastSqrts64(r.x), r.root) << r.x;
  }
  EXPECT_EQ(mcvFastSqrts64(int64_t{1} << 62), 0x7FFFFFFF);
  const uint8_t src[16] = {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 5};
  uint8_t half[4];
  ASSERT_EQ(mcvScaleDownBy2u8(src, 4, 4, half), 0);
  EXPECT_EQ(std::vector<uint8_t>(half, half + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(mcvScaleDownBy2u8(src, 3, 4, half), -2);
  const uint8_t bits[2] = {0xFF, 0x01};
  EXPECT_EQ(mcvBitCountu8(bits, 2), 9);
  EXPECT_EQ(mcvBitCountu8(bits, -3), 8);
  const float fa[2] = {0, 3}, fb[2] = {4, 0};
  EXPECT_EQ(mcvVectorDiffNorm2f32(fa, fb, 2), 5.0);
}

TEST(VectorPrimitives, EstimatesHaveTheVectorUnitsBits) {
  EXPECT_EQ(reciprocalEstimate(1.0f), 0.998046875f);
  EXPECT_EQ(reciprocalEstimate(-2.0f), -0.4990234375f);
  EXPECT_EQ(reciprocalSqrtEstimate(1.0f), 0.998046875f);
  EXPECT_EQ(reciprocalSqrtEstimate(4.0f), 0.4990234375f);
  EXPECT_EQ(std::bit_cast<uint32_t>(reciprocalEstimate(std::bit_cast<float>(1u))), 0x7F800000u);  // denormal
  EXPECT_EQ(std::bit_cast<uint32_t>(reciprocalEstimate(0x1p126f)), 0u);
  EXPECT_EQ(std::bit_cast<uint32_t>(reciprocalSqrtEstimate(-1.0f)), 0x7FC00000u);
  EXPECT_EQ(std::bit_cast<uint32_t>(reciprocalSqrtEstimate(-0.0f)), 0xFF800000u);
  EXPECT_NEAR(mcvSqrtf32(100.0f), 10.0f, 0.1f);
  EXPECT_NEAR(mcvDivf32(1.0f, 3.0f), 1.0f / 3, 0.002f);
#if defined(__ARM_NEON)
  // On the target the software must agree with the instructions everywhere.
  std::mt19937 rng(praxon::test::testSeed());
  for (int i = 0; i < praxon::test::testRounds(200000); ++i) {
    const uint32_t bits = rng();
    const float x = std::bit_cast<float>(bits);
    const float r = vgetq_lane_f32(vrecpeq_f32(vdupq_n_f32(x)), 0);
    const float s = vgetq_lane_f32(vrsqrteq_f32(vdupq_n_f32(x)), 0);
    ASSERT_EQ(std::bit_cast<uint32_t>(r), reciprocalEstimateBits(bits)) << std::hex << bits;
    ASSERT_EQ(std::bit_cast<uint32_t>(s), reciprocalSqrtEstimateBits(bits)) << std::hex << bits;
  }
#endif
}

// A small network and its direct evaluation in double precision.
struct SmallNet {
  std::vector<float> proto = {
      10,                             //
      2,  11, 11, 3, 0.00390625f,     // input 3 x 11 x 11
      1,  1,  4,  3, 1,           1,  // convolution 4 x 9 x 9
      8,  2,  2,  1,                  // max pooling 4 x 5 x 5 (the last window one wide)
      1,  1,  3,  2, 1,           1,  // convolution 3 x 4 x 4
      8,  3,  2,  0,                  // average pooling 3 x 2 x 2 (clipped windows)
      5,  6,  1,                      // inner product 6
      9,                              //
      5,  3,  1,                      // inner product 3
      10,                             //
      11,                             //
  };
  static constexpr int kModel = 4 * 27 + 4 + 3 * 16 + 3 + 6 * 12 + 6 + 3 * 6 + 3;
  std::vector<float> model = std::vector<float>(kModel);
  std::vector<uint8_t> pixels = std::vector<uint8_t>(11 * 33);

  explicit SmallNet(uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (float& w : model) w = u(rng);
    for (uint8_t& p : pixels) p = static_cast<uint8_t>(rng());
  }

  std::vector<double> reference() const {
    const float* w = model.data();
    auto conv = [&](const std::vector<double>& in, int c, int n, int outs, int k) {
      const int m = n - k + 1;
      std::vector<double> out(outs * m * m);
      const float* bias = w + outs * c * k * k;
      for (int o = 0; o < outs; ++o)
        for (int y = 0; y < m; ++y)
          for (int x = 0; x < m; ++x) {
            double s = bias[o];
            for (int ci = 0; ci < c; ++ci)
              for (int ky = 0; ky < k; ++ky)
                for (int kx = 0; kx < k; ++kx)
                  s += w[((o * c + ci) * k + ky) * k + kx] * in[(ci * n + y + ky) * n + x + kx];
            out[(o * m + y) * m + x] = s;
          }
      w = bias + outs;
      return out;
    };
    auto pool = [](const std::vector<double>& in, int c, int n, int k, int s, bool average) {
      const int m = static_cast<int>(std::ceil((n - k) / double(s))) + 1;
      std::vector<double> out(c * m * m);
      for (int ci = 0; ci < c; ++ci)
        for (int y = 0; y < m; ++y)
          for (int x = 0; x < m; ++x) {
            double best = -1e300, sum = 0;
            int count = 0;
            for (int yy = y * s; yy < std::min(y * s + k, n); ++yy)
              for (int xx = x * s; xx < std::min(x * s + k, n); ++xx) {
                const double v = in[(ci * n + yy) * n + xx];
                best = std::max(best, v);
                sum += v;
                ++count;
              }
            out[(ci * m + y) * m + x] = average ? sum / count : best;
          }
      return out;
    };
    auto inner = [&](const std::vector<double>& in, int outs) {
      std::vector<double> out(outs);
      const int k = static_cast<int>(in.size());
      for (int o = 0; o < outs; ++o) {
        double s = w[outs * k + o];
        for (int i = 0; i < k; ++i) s += w[o * k + i] * in[i];
        out[o] = s;
      }
      w += outs * k + outs;
      return out;
    };
    std::vector<double> x(3 * 121);
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i < 121; ++i) x[c * 121 + i] = pixels[i * 3 + c] / 256.0;
    x = pool(conv(x, 3, 11, 4, 3), 4, 9, 2, 2, false);
    x = pool(conv(x, 4, 5, 3, 2), 3, 4, 3, 2, true);
    x = inner(x, 6);
    for (double& v : x) v = std::max(v, 0.0);
    x = inner(x, 3);
    const double m = *std::max_element(x.begin(), x.end());
    double sum = 0;
    for (double& v : x) sum += (v = std::exp(v - m));
    for (double& v : x) v /= sum;
    return x;
  }
};

TEST(Network, AgreesWithADirectEvaluation) {
  int32_t words = 0, floats = 0;
  const SmallNet shapeOnly(1);
  ASSERT_TRUE(
      protoExtent(shapeOnly.proto.data(), static_cast<int32_t>(shapeOnly.proto.size()), &words, &floats));
  EXPECT_EQ(words, static_cast<int32_t>(shapeOnly.proto.size()));
  EXPECT_EQ(floats, SmallNet::kModel);
  for (int round = 0; round < praxon::test::testRounds(20); ++round) {
    ManagedMemory mem;
    const SmallNet net(praxon::test::testSeed() + round);
    vkq_caffecnn_net* loaded = nullptr;
    ASSERT_EQ(vkq_caffecnn_load(&loaded, net.proto.data(), net.model.data(), mem.get()), 0);
    int32_t cls = -1;
    float p = 0;
    ASSERT_EQ(vkq_caffecnn_predict_gender(loaded, net.pixels.data(), 11, 11, 33, 3, &cls, &p, mem.get()), 0);
    const std::vector<double> want = net.reference();
    int32_t count = 0;
    const float* softmax = softmaxOutput(loaded, &count);
    ASSERT_EQ(count, 3);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(softmax[i], want[i], 2e-6) << round;
    const int32_t best = static_cast<int32_t>(std::max_element(want.begin(), want.end()) - want.begin());
    EXPECT_EQ(cls, best);
    EXPECT_EQ(p, softmax[cls]);
    vkq_caffecnn_release(&loaded, mem.get());
    EXPECT_EQ(loaded, nullptr);
  }
}

TEST(Network, CompiledInNetworksHaveTheirShapesAndFinalBiases) {
  int32_t words = 0, floats = 0;
  ASSERT_TRUE(protoExtent(vkgd_caffe_cnn_proto, 45, &words, &floats));
  EXPECT_EQ(words, 45);
  EXPECT_EQ(floats, kGenderModelFloats);
  ASSERT_TRUE(protoExtent(vkae_caffe_cnn_proto, 49, &words, &floats));
  EXPECT_EQ(words, 49);
  EXPECT_EQ(floats, kAgeModelFloats);

  ManagedMemory mem(size_t{16} << 20);
  vkq_caffecnn_net* gender = nullptr;
  vkq_caffecnn_net* age = nullptr;
  ASSERT_EQ(vkq_caffecnn_load(&gender, vkgd_caffe_cnn_proto, vkgd_caffe_cnn_model, mem.get()), 0);
  ASSERT_EQ(vkq_caffecnn_load(&age, vkae_caffe_cnn_proto, vkae_caffe_cnn_model, mem.get()), 0);
  const auto* g = static_cast<vkq_caffecnn_inner_layer*>(gender->layers[9]);
  EXPECT_EQ(g->inputCount, 300);
  EXPECT_EQ(g->biases[0], 0.061090f);
  EXPECT_EQ(g->biases[1], -0.061091f);
  const auto* a = static_cast<vkq_caffecnn_inner_layer*>(age->layers[11]);
  EXPECT_EQ(a->numOutput, 7);
  EXPECT_EQ(a->biases[6], -0.484801f);
  const auto* fc = static_cast<vkq_caffecnn_inner_layer*>(gender->layers[7]);
  EXPECT_EQ(fc->inputCount, 800);  // 50 x 4 x 4 from a 60 x 60 input
  const auto* conv = static_cast<vkq_caffecnn_conv_layer*>(gender->layers[3]);
  EXPECT_EQ(conv->outRows, 24);
  EXPECT_EQ(conv->weightsPerOutput, 600);

  // A 64 x 64 crop runs through the same buffers.
  std::vector<uint8_t> crop(64 * 192, 128);
  int32_t cls = -1, years = -1;
  float share = 0;
  ASSERT_EQ(vkq_caffecnn_predict_multiposition_age(nullptr, age, crop.data(), 64, 64, 192, 3, &cls, &share,
                                                   &years, mem.get()),
            0);
  EXPECT_EQ(share, 1.0f);
  vkq_caffecnn_release(&gender, mem.get());
  vkq_caffecnn_release(&age, mem.get());
  EXPECT_EQ(vkq_caffecnn_load(&gender, vkgd_caffe_cnn_proto, vkgd_caffe_cnn_model, mem.get()), 0);
  vkq_caffecnn_release(&gender, mem.get());
}

TEST(Network, LoadingWithoutRoomReportsNoMemory) {
  ManagedMemory mem(size_t{4} << 20);
  mem.skipLeakCheck();  // the partial network stays in the manager, as its owner expects
  vkq_caffecnn_net* net = nullptr;
  EXPECT_EQ(vkq_caffecnn_load(&net, vkae_caffe_cnn_proto, vkae_caffe_cnn_model, mem.get()), 4);
  EXPECT_EQ(net, nullptr);
  const float broken[] = {2, 2, 8, 8, 1, 1, 1, 1, 0, 9, 1, 1};  // a kernel wider than its input
  EXPECT_EQ(vkq_caffecnn_load(&net, broken, broken, mem.get()), 2);
}

// A network whose softmax output the test sets by hand: input 1 x 1 x 7, inner product 7, softmax.
struct SoftmaxProbe {
  ManagedMemory mem;
  vkq_caffecnn_net* net = nullptr;
  SoftmaxProbe() {
    static const float proto[] = {4, 2, 1, 1, 1, 1, 5, 7, 0, 10, 11};
    static const float model[7] = {};
    EXPECT_EQ(vkq_caffecnn_load(&net, proto, model, mem.get()), 0);
  }
  ~SoftmaxProbe() { vkq_caffecnn_release(&net, mem.get()); }
  int32_t age(int32_t c, std::initializer_list<std::pair<int, float>> p) {
    float* out = const_cast<float*>(softmaxOutput(net, nullptr));
    std::fill(out, out + 7, 0.0f);
    for (auto [i, v] : p) out[i] = v;
    return vkq_caffecnn_age_from_probs(nullptr, net, c);
  }
};

TEST(Network, AgeDecoding) {
  SoftmaxProbe probe;
  EXPECT_EQ(probe.age(3, {{2, 0.1f}, {3, 0.5f}, {4, 0.3f}}), 35);
  EXPECT_EQ(probe.age(1, {{0, 0.15f}, {1, 0.8f}, {2, 0.05f}}), 9);
  EXPECT_EQ(probe.age(2, {{1, 0.02f}, {2, 0.9f}, {3, 0.05f}}), 21);
  EXPECT_EQ(probe.age(0, {{0, 0.9f}}), 1);
  EXPECT_EQ(probe.age(6, {{6, 0.5f}}), 80);
  EXPECT_EQ(probe.age(4, {{3, 0.05f}, {4, 0.3f}, {5, 0.6f}}), 48);
}

TEST(Network, LayerRules) {
  ManagedMemory mem;
  // Softmax of equal inputs, argmax of a tie: input 1 x 1 x 2 with scale 1, softmax, argmax.
  {
    const float proto[] = {3, 2, 1, 1, 2, 1, 10, 11};
    vkq_caffecnn_net* net = nullptr;
    ASSERT_EQ(vkq_caffecnn_load(&net, proto, proto, mem.get()), 0);
    const float in[2] = {3, 3};
    int32_t cls = -1;
    ASSERT_EQ(vkq_caffecnn_forward(net, in, 1, 1, &cls, mem.get()), 0);
    EXPECT_EQ(cls, 0);
    EXPECT_EQ(softmaxOutput(net, nullptr)[1], 0.5f);
    vkq_caffecnn_release(&net, mem.get());
  }
  // Regression of 0.5 and of -1.
  {
    const float proto[] = {2, 2, 1, 1, 1, 1, 12};
    vkq_caffecnn_net* net = nullptr;
    ASSERT_EQ(vkq_caffecnn_load(&net, proto, proto, mem.get()), 0);
    for (auto [in, want] : {std::pair{0.5f, 70}, {-1.0f, 0}, {0.0f, 35}}) {
      int32_t r = -1;
      vkq_caffecnn_forward(net, &in, 1, 1, &r, mem.get());
      EXPECT_EQ(r, want) << in;
    }
    vkq_caffecnn_release(&net, mem.get());
  }
  // Max pooling of a 7-wide row with kernel 2 and stride 2: 4 outputs, the last from one column.
  {
    const float proto[] = {2, 2, 7, 7, 1, 1, 8, 2, 2, 1};
    vkq_caffecnn_net* net = nullptr;
    ASSERT_EQ(vkq_caffecnn_load(&net, proto, proto, mem.get()), 0);
    std::vector<float> in(49);
    for (int i = 0; i < 49; ++i) in[i] = static_cast<float>(i % 7 == 6 ? 100 + i : i);
    vkq_caffecnn_forward(net, in.data(), 7, 7, nullptr, mem.get());
    const auto* pool = static_cast<vkq_caffecnn_pool_layer*>(net->layers[1]);
    EXPECT_EQ(pool->outCols, 4);
    EXPECT_EQ(pool->output[3], 100 + 13);   // rows 0 and 1 of column 6
    EXPECT_EQ(pool->output[15], 100 + 48);  // the bottom-right window holds one value
    vkq_caffecnn_release(&net, mem.get());
  }
}

TEST(Network, MultiPositionVotesOverNineWindows) {
  ManagedMemory mem;
  // input 1 x 60 x 60, identity convolution, 2 x 2 max pooling (64 -> 32, 60 -> 30), identity
  // convolution (the split), identity pooling, then class 1 when the window's first value exceeds 0.5.
  const float proto[] = {7, 2, 60, 60, 1, 1, 1, 1, 1, 1, 1, 1, 8, 2, 2,
                         1, 1, 1,  1,  1, 1, 1, 8, 1, 1, 1, 5, 2, 1, 11};
  std::vector<float> model = {1, 0, 1, 0};
  std::vector<float> fc(2 * 900, 0.0f);
  fc[900] = 1.0f;
  model.insert(model.end(), fc.begin(), fc.end());
  model.push_back(0.0f);
  model.push_back(-0.5f);
  vkq_caffecnn_net* net = nullptr;
  ASSERT_EQ(vkq_caffecnn_load(&net, proto, model.data(), mem.get()), 0);
  std::vector<uint8_t> image(64 * 64, 0);
  // Pooled positions (0,0), (0,2), (1,1), (2,0), (2,2) are 1: five windows vote 1, four vote 0.
  for (auto [y, x] : {std::pair{0, 0}, {0, 2}, {1, 1}, {2, 0}, {2, 2}}) image[(2 * y) * 64 + 2 * x + 1] = 1;
  int32_t cls = -1;
  float share = 0;
  ASSERT_EQ(
      vkq_caffecnn_predict_multiposition_gender(net, image.data(), 64, 64, 64, 1, &cls, &share, mem.get()),
      0);
  EXPECT_EQ(cls, 1);
  EXPECT_EQ(share, 0.5555556f);
  EXPECT_EQ(
      vkq_caffecnn_predict_multiposition_gender(net, image.data(), 60, 60, 64, 1, &cls, &share, mem.get()),
      2);
  vkq_caffecnn_release(&net, mem.get());
}

}  // namespace
