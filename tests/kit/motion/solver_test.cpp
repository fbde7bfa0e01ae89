// The solver family: every kind recovers exact motions of its own model, through the dispatcher.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kit/motion/milsm.h"
#include "kit/motion/mvec.h"
#include "tests/kit/motion/arena.h"

namespace {

using praxon::test::Arena;

// The rotation case of truth builds its motion with these same three values. If prepare gave the
// solver a different camera, the expected and estimated motions would no longer describe the same
// rotation.
constexpr int32_t kCamW = 640, kCamH = 480;
constexpr double kFov = 61.0;

// Fills the entries row by row, so the translation sits at indices 2 and 5 and the perspective
// terms at 6 and 7. Entries not given stay zero, and the list may hold at most nine values.
qrv_istab4_Mvec8Real matrix(std::initializer_list<double> m) {
  qrv_istab4_Mvec8Real r{};
  int i = 0;
  for (double v : m) r.m[i++] = v;
  return r;
}

// The called function takes its two outputs before the input point; this wrapper puts them last.
void apply(const qrv_istab4_Mvec8Real& m, double x, double y, double* xo, double* yo) {
  qrv_istab4_Mvec8Real_trans2DReal(&m, xo, yo, x, y);
}

// A motion of the kind's own model, image 0 to image k (k = 1, 2).
qrv_istab4_Mvec8Real truth(int kind, int k) {
  // The angle and most other terms grow with k, so images 1 and 2 get clearly different motions
  // and a result stored under the wrong image would show.
  const double t = 0.03 * k, c = std::cos(t), s = std::sin(t);
  switch (kind) {
    case 0:
      return matrix({c, -s, 4.0 * k, s, c, -3.0 * k, 0, 0, 1});
    case 1:
      return matrix({1.05 * c, -1.05 * s, -6.0 * k, 1.05 * s, 1.05 * c, 2.5 * k, 0, 0, 1});
    case 2:
    case 3:
      // The bottom row makes this a true perspective motion. The denominator stays near 1 on the
      // grid: for k = 2 at about (297, 213) it is 1 + 4e-5 * 297 - 1e-5 * 213, roughly 1.01.
      return matrix({1.02, 0.01 * k, 3.0 * k, -0.015, 0.99, -2.0 * k, 2e-5 * k, -1e-5, 1});
    default: {
      qrv_istab4_Mvec8Real r;
      qrv_istab4_Mvec8Real_setRotationAngle(&r, 0.01 * k, -0.007 * k, 0.004 * k, kCamW, kCamH, kFov, 0);
      return r;
    }
  }
}

// The rotation kinds see the matches through this camera.
void prepare(qrv_istab4_MILsm* s, int kind) {
  // A failing ASSERT in a void helper leaves only that helper; the calling test still runs on.
  if (kind >= 4) {
    ASSERT_EQ(qrv_istab4_MILsm_setCameraParam(s, kCamW, kCamH, kFov), 0u);
  }
}

// Kind 5 makes one Gauss-Newton step per solve; the others solve completely.
void solve(qrv_istab4_MILsm* s, int kind) {
  for (int i = 0; i < (kind == 5 ? 12 : 1); ++i) {
    ASSERT_EQ(qrv_istab4_MILsm_solve(s), 0u);
  }
}

struct Match {
  double x0, y0;
};

// Thirty points, with columns sheared by 3 per row and rows shifted by 0, 5 or 10, so they do not
// form a plain rectangular lattice. For x = 4, y = 2 the point is (20 + 212 + 6, 15 + 94 + 5) =
// (238, 114).
std::vector<Match> grid() {
  std::vector<Match> g;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) g.push_back({20.0 + 53 * x + 3 * y, 15.0 + 47 * y + (x % 3) * 5});
  return g;
}

// The estimated motion maps the grid where the true one does. Kind 5 forms its rotations in Q15: a
// few units of 1/32768 in an entry move a point by some 0.02 pixel each at this focal length.
void expectMotion(qrv_istab4_MILsm* s, int k, const qrv_istab4_Mvec8Real& want, int kind) {
  // Mapped points are compared instead of matrix entries, because matrices that differ by a common
  // factor describe the same motion and the kinds do not all scale their output alike.
  qrv_istab4_Mvec8Real got;
  ASSERT_EQ(qrv_istab4_MILsm_outputMvecReal(s, &got, k), 0u);
  const double tolerance = kind == 5 ? 0.1 : 1e-6;
  for (const Match& m : grid()) {
    double gx, gy, wx, wy;
    apply(got, m.x0, m.y0, &gx, &gy);
    apply(want, m.x0, m.y0, &wx, &wy);
    EXPECT_NEAR(gx, wx, tolerance) << m.x0 << ", " << m.y0;
    EXPECT_NEAR(gy, wy, tolerance) << m.x0 << ", " << m.y0;
  }
}

// The parameter is the kind number handed to init, so each TEST_P body runs once per solver kind.
class SolverKind : public ::testing::TestWithParam<int> {};

TEST_P(SolverKind, RecoversExactMotionOfTwoImages) {
  Arena arena;
  qrv_istab4_MILsm s;
  qrv_istab4_construct_MILsm(&s, arena.env());
  ASSERT_EQ(qrv_istab4_MILsm_init(&s, GetParam(), 2), 0u);
  prepare(&s, GetParam());
  const qrv_istab4_Mvec8Real g = truth(GetParam(), 1);
  // Clearing comes after prepare, so the test also relies on clear keeping the camera that kinds 4
  // and 5 need.
  qrv_istab4_MILsm_clear(&s);
  for (const Match& m : grid()) {
    double x1, y1;
    apply(g, m.x0, m.y0, &x1, &y1);
    // The weights run over 1, 2 and 3, for example x0 = 20 gives 20 % 3 = 2 and a weight of 3. The
    // matches fit the motion exactly, so uneven weights must not move the solution.
    ASSERT_EQ(qrv_istab4_MILsm_addReal(&s, 0, m.x0, m.y0, 1, x1, y1, 1.0 + (int(m.x0) % 3)), 0u);
  }
  solve(&s, GetParam());
  // Starts at a value that is not success, so a getter that wrote nothing would fail the check
  // below.
  int32_t code = -1;
  qrv_istab4_MILsm_getFailureCode(&s, &code);
  EXPECT_EQ(code, 0);
  expectMotion(&s, 1, g, GetParam());
  qrv_istab4_Mvec8Real id;
  qrv_istab4_MILsm_outputMvecReal(&s, &id, 0);
  // Image 0 is the reference and must stay the identity. Dividing by the last entry removes the
  // scale some kinds put on their output.
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(id.m[i] / id.m[8], i % 4 == 0 ? 1 : 0, 1e-15);
  qrv_istab4_destruct_MILsm(&s);
}

TEST_P(SolverKind, RecoversExactMotionsOfThreeImages) {
  Arena arena;
  qrv_istab4_MILsm s;
  qrv_istab4_construct_MILsm(&s, arena.env());
  ASSERT_EQ(qrv_istab4_MILsm_init(&s, GetParam(), 3), 0u);
  prepare(&s, GetParam());
  const qrv_istab4_Mvec8Real g1 = truth(GetParam(), 1), g2 = truth(GetParam(), 2);
  for (const Match& m : grid()) {
    double x1, y1, x2, y2;
    apply(g1, m.x0, m.y0, &x1, &y1);
    apply(g2, m.x0, m.y0, &x2, &y2);
    qrv_istab4_MILsm_addReal(&s, 0, m.x0, m.y0, 1, x1, y1, 1.0);
    qrv_istab4_MILsm_addReal(&s, 2, x2, y2, 0, m.x0, m.y0, 1.0);  // either order of the pair
    // Links the two unknown motions to each other. With matches against image 0 alone, each image
    // could be solved separately and the coupling terms would go untested.
    qrv_istab4_MILsm_addReal(&s, 1, x1, y1, 2, x2, y2, 1.0);
  }
  solve(&s, GetParam());
  int32_t code = -1;
  qrv_istab4_MILsm_getFailureCode(&s, &code);
  EXPECT_EQ(code, 0);
  expectMotion(&s, 1, g1, GetParam());
  expectMotion(&s, 2, g2, GetParam());
  qrv_istab4_destruct_MILsm(&s);
}

TEST_P(SolverKind, ReportsHavingNoMatches) {
  Arena arena;
  qrv_istab4_MILsm s;
  qrv_istab4_construct_MILsm(&s, arena.env());
  ASSERT_EQ(qrv_istab4_MILsm_init(&s, GetParam(), 2), 0u);
  int32_t code = 0;
  qrv_istab4_MILsm_getFailureCode(&s, &code);
  EXPECT_EQ(code, 4) << "not solved yet";
  // The status only says that the call was carried out; whether a motion was found is told by the
  // failure code. Callers have to look at both.
  ASSERT_EQ(qrv_istab4_MILsm_solve(&s), 0u);
  qrv_istab4_MILsm_getFailureCode(&s, &code);
  // The exact code is left open because the solvers differ here: MILsm8St, for one, reports 1 when
  // it has no matches.
  EXPECT_NE(code, 0);
  qrv_istab4_destruct_MILsm(&s);
}

TEST_P(SolverKind, CopyGivesAnEqualState) {
  Arena arena;
  qrv_istab4_MILsm a, b;
  qrv_istab4_construct_MILsm(&a, arena.env());
  qrv_istab4_construct_MILsm(&b, arena.env());
  ASSERT_EQ(qrv_istab4_MILsm_init(&a, GetParam(), 3), 0u);
  prepare(&a, GetParam());
  const qrv_istab4_Mvec8Real g1 = truth(GetParam(), 1), g2 = truth(GetParam(), 2);
  for (const Match& m : grid()) {
    double x1, y1, x2, y2;
    apply(g1, m.x0, m.y0, &x1, &y1);
    apply(g2, m.x0, m.y0, &x2, &y2);
    // The disturbance keeps the matches from fitting any motion exactly. With exact data both
    // solvers could reach the true motion even if their accumulated sums differed.
    qrv_istab4_MILsm_addReal(&a, 0, m.x0, m.y0, 1, x1 + 0.3 * std::sin(m.x0), y1, 1.0);
    qrv_istab4_MILsm_addReal(&a, 0, m.x0, m.y0, 2, x2, y2 - 0.2 * std::cos(m.y0), 1.0);
  }
  if (GetParam() >= 4) {
    // These kinds copy only into an object of the same image count.
    ASSERT_EQ(qrv_istab4_MILsm_init(&b, GetParam(), 3), 0u);
    // Calls the kind's own copy through the stored pointer, not through the dispatcher's copy.
    // Object b never had its camera set, so that has to arrive with the copy.
    ASSERT_EQ(b.copy(b.lsm, a.lsm), 0u);
  } else {
    // Here b has only been constructed, so the dispatcher's copy must also set up the kind and
    // image count.
    ASSERT_EQ(qrv_istab4_MILsm_copy(&b, &a), 0u);
  }
  qrv_istab4_MILsm_solve(&a);
  qrv_istab4_MILsm_solve(&b);
  for (int k = 1; k < 3; ++k) {
    qrv_istab4_Mvec8Real ma, mb;
    qrv_istab4_MILsm_outputMvecReal(&a, &ma, k);
    qrv_istab4_MILsm_outputMvecReal(&b, &mb, k);
    // Exact equality is intended: equal state put through the same arithmetic gives the same bits.
    // For the same reason one solve is enough for kind 5, whose step need not have converged.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(ma.m[i], mb.m[i]);
  }
  qrv_istab4_destruct_MILsm(&a);
  qrv_istab4_destruct_MILsm(&b);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SolverKind, ::testing::Values(0, 1, 2, 3, 4, 5));

TEST(MILsm, RefusedKindLeavesNoKindObject) {
  Arena arena;
  qrv_istab4_MILsm s;
  qrv_istab4_construct_MILsm(&s, arena.env());
  for (int kind : {6, -1}) {
    EXPECT_EQ(qrv_istab4_MILsm_init(&s, kind, 2), praxon::STATUS_BAD_ARGUMENT);
    // The kind number is stored even when init refuses it, so it does not prove that a kind object
    // exists. The calls below must notice the absent object themselves and answer
    // STATUS_BAD_STATE.
    EXPECT_EQ(s.kind, kind);
    int32_t code;
    EXPECT_EQ(qrv_istab4_MILsm_solve(&s), praxon::STATUS_BAD_STATE);
    EXPECT_EQ(qrv_istab4_MILsm_setCameraParam(&s, 10, 10, 60), praxon::STATUS_BAD_STATE);
    EXPECT_EQ(qrv_istab4_MILsm_getFailureCode(&s, &code), praxon::STATUS_BAD_STATE);
  }
}

TEST(MILsm, OptionalAndMissingSlots) {
  Arena arena;
  qrv_istab4_MILsm s;
  qrv_istab4_construct_MILsm(&s, arena.env());
  // Baseline taken after construct. Five inits follow with a single destruct at the end, so the
  // count only matches if every init releases the object of the one before.
  const int32_t before = arena.blocks();
  qrv_istab4_Mvec8Real id;
  qrv_istab4_Mvec8Real_setIdentity(&id);
  for (int kind = 0; kind < 4; ++kind) {
    ASSERT_EQ(qrv_istab4_MILsm_init(&s, kind, 2), 0u);
    EXPECT_EQ(qrv_istab4_MILsm_setCameraParam(&s, 640, 480, 61.0), 0u);
  }
  ASSERT_EQ(qrv_istab4_MILsm_init(&s, 1, 2), 0u);
  EXPECT_EQ(qrv_istab4_MILsm_setInitialMvecReal(&s, &id, 1), 0u);
  EXPECT_EQ(qrv_istab4_MILsm_clearBlock(&s, 0, 1), praxon::STATUS_UNSUPPORTED);
  // changeImageNum stores the count whatever the kind answers.
  EXPECT_NE(qrv_istab4_MILsm_changeImageNum(&s, 1), 0u);
  EXPECT_EQ(s.imageNum, 1);
  qrv_istab4_destruct_MILsm(&s);
  EXPECT_EQ(arena.blocks(), before) << "a second init releases the first kind object";
}

TEST(MILsm8, PairOrderDoesNotMatter) {
  Arena arena;
  qrv_istab4_MILsm8 a, b;
  qrv_istab4_construct_MILsm8(&a, arena.env());
  qrv_istab4_construct_MILsm8(&b, arena.env());
  qrv_istab4_MILsm8_init(&a, 2);
  qrv_istab4_MILsm8_init(&b, 2);
  qrv_istab4_MILsm8_add(&a, 0, 10, 20, 1, 13, 18, 2);
  // The same match with its two ends swapped; the sums must come out identical, not just close.
  qrv_istab4_MILsm8_add(&b, 1, 13, 18, 0, 10, 20, 2);
  for (int i = 0; i < 36; ++i) EXPECT_EQ(a.blocks[i], b.blocks[i]);
  // Traced with p1 = (13, 18), p2 = (10, 20) and weight 2: 2 * 100 * 169 = 33800. Products of such
  // small integers are exact in double, so EXPECT_EQ is suitable.
  EXPECT_EQ(a.blocks[27], 2.0 * 10 * 10 * 13 * 13);  // x1^2 x2^2 with p1 the point of image 1
  qrv_istab4_destruct_MILsm8(&a);
  qrv_istab4_destruct_MILsm8(&b);
}

TEST(MILsm8, StartingMotionComesBackAndIsScaleFree) {
  Arena arena;
  qrv_istab4_MILsm8 s;
  qrv_istab4_construct_MILsm8(&s, arena.env());
  qrv_istab4_MILsm8_init(&s, 3);
  qrv_istab4_Mvec8Real g = matrix({1.01, 0.02, 5, -0.01, 0.98, -3, 1e-5, 2e-5, 1}), out;
  // Image 0 is the fixed reference and 3 is one past the last index, so with three images only 1
  // and 2 accept a starting motion.
  EXPECT_EQ(qrv_istab4_MILsm8_setInitialMvecReal(&s, &g, 0), praxon::STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_MILsm8_setInitialMvecReal(&s, &g, 3), praxon::STATUS_BAD_ARGUMENT);
  // A normalised motion (m8 about 0.577) is the same motion.
  qrv_istab4_Mvec8Real scaled = g;
  for (double& v : scaled.m) v *= 0.577;
  ASSERT_EQ(qrv_istab4_MILsm8_setInitialMvecReal(&s, &scaled, 1), 0u);
  qrv_istab4_MILsm8_outputMvecReal(&s, &out, 1);
  // The solver divides by the last entry: the translation 5 goes in as 2.885 with m8 = 0.577 and
  // comes back as 5.
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(out.m[i], g.m[i], 1e-12);
  qrv_istab4_Mvec8F32 f;
  qrv_istab4_MILsm8_outputMvec(&s, &f, 2);
  // Image 2 was never set, so it must still be the identity, where 1.0 is 32768 in fixed point.
  // Setting image 1 must not spill into its neighbour.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(f.m[i], i % 4 == 0 ? 32768 : 0);
  qrv_istab4_destruct_MILsm8(&s);
}

TEST(MILsm8St, PriorAndRestraints) {
  Arena arena;
  qrv_istab4_MILsm8St s;
  qrv_istab4_construct_MILsm8St(&s, arena.env());
  qrv_istab4_MILsm8St_init(&s, 2);
  const double sigma[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(qrv_istab4_MILsm8St_setRestraint(&s, sigma, 0), praxon::STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_MILsm8St_setRestraint(&s, sigma, 2), praxon::STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_MILsm8St_setRestraint(&s, sigma, 1), 0u);
  qrv_istab4_MILsm8St_clear(&s);
  // The entry was 1 a moment ago. Since clear discards custom restraints, they have to be set
  // again after each clear.
  EXPECT_EQ(s.restraints[6], 0.001) << "clear restores the defaults";
  // Without matches the set motion comes back before and after the failing solve.
  qrv_istab4_Mvec8Real g = matrix({1.01, 0.02, 5, -0.01, 0.98, -3, 0, 0, 1}), out;
  qrv_istab4_MILsm8St_setInitialMvecReal(&s, &g, 1);
  // Setting a motion fills both the current estimate and the prior that the restraints pull
  // towards.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(s.priors[i], s.params[i]);
  qrv_istab4_MILsm8St_outputMvecReal(&s, &out, 1);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(out.m[i], g.m[i], 1e-12);
  qrv_istab4_MILsm8St_solve(&s);
  // The solve fails, yet the parameters keep the set motion, so output stays usable after a
  // failure.
  EXPECT_EQ(s.failureCode, 1);
  qrv_istab4_MILsm8St_outputMvecReal(&s, &out, 1);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(out.m[i], g.m[i], 1e-12);
  qrv_istab4_destruct_MILsm8St(&s);
}

TEST(MILsm8St, LooseRestraintsGiveTheUnrestrainedFit) {
  Arena arena;
  qrv_istab4_MILsm8St r;
  qrv_istab4_MILsm8 u;
  qrv_istab4_construct_MILsm8St(&r, arena.env());
  qrv_istab4_construct_MILsm8(&u, arena.env());
  qrv_istab4_MILsm8St_init(&r, 2);
  qrv_istab4_MILsm8_init(&u, 2);
  // A larger sigma means a weaker pull towards the prior; at 1e10 the pull is negligible next to
  // the matches.
  const double loose[8] = {1e10, 1e10, 1e10, 1e10, 1e10, 1e10, 1e10, 1e10};
  qrv_istab4_MILsm8St_setRestraint(&r, loose, 1);
  const qrv_istab4_Mvec8Real g = truth(2, 1);
  for (const Match& m : grid()) {
    double x1, y1;
    apply(g, m.x0, m.y0, &x1, &y1);
    x1 += 0.4 * std::sin(m.x0 * 0.7);  // noisy: the cost does not vanish
    qrv_istab4_MILsm8St_addReal(&r, 0, m.x0, m.y0, 1, x1, y1, 1.0);
    qrv_istab4_MILsm8_addReal(&u, 0, m.x0, m.y0, 1, x1, y1, 1.0);
  }
  qrv_istab4_MILsm8St_solve(&r);
  qrv_istab4_MILsm8_solve(&u);
  EXPECT_EQ(r.failureCode, 0);
  EXPECT_EQ(u.failureCode, 0);
  // Entries 2 and 5 are translations in pixels, far larger than the others, so they are allowed
  // 1e-5 instead of 1e-7.
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(r.params[i], u.params[i], 1e-7 * (i == 2 || i == 5 ? 100 : 1)) << i;
  qrv_istab4_destruct_MILsm8St(&r);
  qrv_istab4_destruct_MILsm8(&u);
}

}  // namespace
