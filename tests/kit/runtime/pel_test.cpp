/*
 * Runs the scheduler behind qrv_istab4_Pel with small kernels that count, order, delay or fail
 * their items, then checks statuses, reference counts and free slots. A test writes its settings
 * to `requested`, calls start(), enqueues or executes work, waits, and releases the event ids it
 * was given. Kernels claim items by advancing a shared cursor atomically, and report through the
 * structure passed as their argument, which must outlive the event. Many tests end by comparing
 * freeSlots with the full event count, so a leaked reference shows up there.
 */
#include "kit/runtime/pel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "kit/runtime/kit_arena.h"
#include "kit/runtime/pel_core.h"
#include "support/seed.h"

namespace praxon {
namespace {

using Pel = qrv_istab4_Pel;

// A scheduler in its own heap block: it is far too large for a stack.
class PelTest : public ::testing::Test {
 protected:
  // Only constructs the scheduler. A test has to call start() before it can run work, and may
  // change other fields of `requested` first.
  void SetUp() override { ASSERT_EQ(qrv_istab4_construct_Pel(pel(), arena_.env()), STATUS_OK); }
  void TearDown() override {
    // The scheduler is taken down before the arena is checked, so that the check sees what is left
    // once the scheduler has given up its memory.
    EXPECT_EQ(qrv_istab4_destruct_Pel(pel()), STATUS_OK);
    EXPECT_EQ(arena_.check(), STATUS_OK);
  }
  Pel* pel() { return pel_.get(); }
  // Writes the two settings and initialises. It may be called again on a scheduler that is already
  // running, as several tests do to move from one configuration to the next without recycling in
  // between.
  KitStatus start(int32_t participants, int32_t callerParticipates = 1) {
    pel()->requested.participants = participants;
    pel()->requested.callerParticipates = callerParticipates;
    return qrv_istab4_Pel_init(pel());
  }
  test::KitArena arena_;
  std::unique_ptr<Pel> pel_ = std::make_unique<Pel>();
};

// Counts every item it claims, per item index.
struct Tally {
  std::vector<std::atomic<int>> hits;
  std::atomic<int> calls{0};
  // At least one counter is kept even for n = 0. The atomics can't be moved, so the vector gets
  // its final size here and is not resized.
  explicit Tally(int n) : hits(static_cast<size_t>(n > 0 ? n : 1)) {}
};

// fetch_add returns the old cursor, so each index goes to exactly one claimant, even with several
// participants on the same range. With end = 2 the claims yield 0 and 1; the next yields 2, which
// ends the call and leaves the cursor at 3, past the end. `calls` counts kernel calls, not items.
// The context and the last two parameters are unused, which lets failingKernel pass null for the
// pointers.
KitStatus tallyKernel(const qrv_istab4_PelContext*, void* argument, int32_t* cursor, int32_t end, uint32_t,
                      int32_t*) {
  auto* t = static_cast<Tally*>(argument);
  t->calls.fetch_add(1);
  for (;;) {
    const int32_t i = std::atomic_ref<int32_t>(*cursor).fetch_add(1);
    if (i >= end) return STATUS_OK;
    t->hits[static_cast<size_t>(i)].fetch_add(1);
  }
}

constexpr qrv_istab4_PelKernel kTally{&tallyKernel, 0};

// The limit is on workers, not participants. With the caller taking part, 17 participants mean 16
// workers and are accepted, while 18 would need 17 workers and are refused. Without the caller, 17
// participants need 17 workers and are refused too.
TEST_F(PelTest, ParticipantsCountTheCallerAndAreCappedAtSixteenWorkers) {
  ASSERT_EQ(start(4), STATUS_OK);
  EXPECT_EQ(pel()->workerCount, 3);
  EXPECT_EQ(qrv_istab4_Pel_getNumberOfWorkers(pel()), 4);
  EXPECT_EQ(start(18), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(start(17), STATUS_OK);
  EXPECT_EQ(pel()->workerCount, 16);
  EXPECT_EQ(start(17, 0), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_Pel_getNumberOfWorkers(nullptr), 1);
}

// Mask 0b1100 names CPUs 3 and 2, so the list reads 3, 2, 3, 2. An empty mask with three
// participants gives 2, 1, 0 and then 2 again.
TEST_F(PelTest, TheCpuListRunsFromTheHighestCpuDownAndRepeats) {
  struct Case {
    int32_t participants;
    uint32_t mask;
    std::vector<int> first;
  };
  for (const Case& c :
       {Case{2, 0b1100, {3, 2, 3, 2}}, Case{2, 0b0110, {2, 1, 2, 1}}, Case{3, 0, {2, 1, 0, 2}}}) {
    pel()->requested.cpuMask = c.mask;
    ASSERT_EQ(start(c.participants), STATUS_OK);
    for (size_t i = 0; i < c.first.size(); ++i)
      EXPECT_EQ(pel()->cpuList[i], c.first[i]) << c.mask << " " << i;
  }
}

// start() is not called here, so the scheduler is constructed but not initialised; that is why
// execute answers STATUS_BAD_STATE. A null scheduler still yields the default parameters.
TEST_F(PelTest, ParametersDefaultsAndProfiling) {
  qrv_istab4_PelParams p{};
  ASSERT_EQ(qrv_istab4_Pel_getParams(nullptr, &p), STATUS_OK);
  EXPECT_EQ(p.participants, 1);
  EXPECT_EQ(p.callerParticipates, 1);
  EXPECT_EQ(p.workStealing, 1);
  EXPECT_EQ(p.timeoutMillis, 3000);
  EXPECT_EQ(qrv_istab4_Pel_getParams(pel(), nullptr), STATUS_BAD_ARGUMENT);
  // Starting from -1.0 shows that the successful call really writes the zero.
  double d = -1.0;
  EXPECT_EQ(qrv_istab4_Pel_getEventProfilingInfo(pel(), 0, 4, &d), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_Pel_getEventProfilingInfo(pel(), 0, 0, &d), STATUS_OK);
  EXPECT_EQ(d, 0.0);
  EXPECT_EQ(qrv_istab4_Pel_getBufferSize(),
            4 * qrv_istab4_Lock_getBufferSize(0) + 2 * qrv_istab4_Condition_getBufferSize());
  EXPECT_EQ(qrv_istab4_Pel_execute(pel(), &kTally, nullptr, 1), STATUS_BAD_STATE);
  EXPECT_EQ(qrv_istab4_Pel_execute(nullptr, &kTally, nullptr, 1), STATUS_BAD_ARGUMENT);
}

TEST_F(PelTest, IdsAreNumberedFromZeroAndSlotsComeBackWithNewIds) {
  ASSERT_EQ(start(1), STATUS_OK);  // the caller alone: nothing runs before a wait
  Tally t(1);
  uint32_t ids[3];
  for (uint32_t& id : ids)
    ASSERT_EQ(qrv_istab4_Pel_enqueueTask(pel(), &kTally, &t, 0, nullptr, &id), STATUS_OK);
  EXPECT_EQ(ids[0], 0u);
  EXPECT_EQ(ids[1], 1u);
  EXPECT_EQ(ids[2], 2u);
  ASSERT_EQ(qrv_istab4_Pel_waitForEvents(pel(), 3, ids), STATUS_OK);
  EXPECT_EQ(t.calls.load(), 3);
  // Complete, but held: the slots stay until their ids are released, and only once.
  EXPECT_EQ(qrv_istab4_Pel_retainEvent(pel(), ids[0]), STATUS_OK);
  EXPECT_EQ(qrv_istab4_Pel_releaseEvent(pel(), ids[0]), STATUS_OK);
  for (uint32_t id : ids) EXPECT_EQ(qrv_istab4_Pel_releaseEvent(pel(), id), STATUS_OK);
  EXPECT_EQ(qrv_istab4_Pel_releaseEvent(pel(), ids[0]), STATUS_BAD_STATE);
  EXPECT_EQ(qrv_istab4_Pel_retainEvent(pel(), ids[0]), STATUS_BAD_STATE);
  // A released id counts as complete.
  EXPECT_EQ(qrv_istab4_Pel_waitForEvents(pel(), 1, ids), STATUS_OK);
  // Three ids are already used, so this loop uses up the rest of the first pass over the slots,
  // one id per execute. The next id, 4096, has zero in its low 12 bits, so it names slot 0 again
  // but differs from the old id 0.
  for (int i = 3; i < qrv_istab4_PEL_EVENTS; ++i)
    ASSERT_EQ(qrv_istab4_Pel_execute(pel(), &kTally, &t, 1), STATUS_OK);
  uint32_t id = 0;
  ASSERT_EQ(qrv_istab4_Pel_enqueueTask(pel(), &kTally, &t, 0, nullptr, &id), STATUS_OK);
  EXPECT_EQ(id, 4096u);
  EXPECT_EQ(qrv_istab4_Pel_waitForEvents(pel(), 1, &id), STATUS_OK);
  EXPECT_EQ(qrv_istab4_Pel_releaseEvent(pel(), id), STATUS_OK);
  EXPECT_EQ(pel()->freeSlots, qrv_istab4_PEL_EVENTS);
}

// Covers both ways of dividing the work, with fewer, as many and more items than participants. The
// settings change between rounds, and start() applies them each time.
TEST_F(PelTest, EveryItemRunsOnceWhateverTheParticipantsAndDivision) {
  for (int32_t stealing : {1, 0})
    for (int32_t participants : {1, 2, 3, 5, 17})
      for (int32_t items : {0, 1, 2, 7, 100, 1000}) {
        pel()->requested.workStealing = stealing;
        ASSERT_EQ(start(participants), STATUS_OK);
        Tally t(items);
        ASSERT_EQ(qrv_istab4_Pel_execute(pel(), &kTally, &t, items), STATUS_OK);
        for (int i = 0; i < items; ++i)
          ASSERT_EQ(t.hits[static_cast<size_t>(i)].load(), 1)
              << "stealing " << stealing << " participants " << participants << " items " << items << " item "
              << i;
        // Even with no items the kernel is called once; it finds the cursor already at the end and
        // returns.
        if (items < 2) {
          EXPECT_EQ(t.calls.load(), 1);  // one participant, one call, with end 0 or 1
        }
        EXPECT_EQ(pel()->freeSlots, qrv_istab4_PEL_EVENTS);
      }
}

TEST_F(PelTest, TwoCallersShareTheSchedulerOneOfThemWorking) {
  ASSERT_EQ(start(3), STATUS_OK);
  const int rounds = test::testRounds(200);
  // Each round's Tally lives on the calling thread's stack, so execute must not return while a
  // worker is still inside the kernel. A failed ASSERT leaves only this lambda, so the other
  // thread carries on and the join still happens.
  auto caller = [&] {
    for (int r = 0; r < rounds; ++r) {
      Tally t(64);
      ASSERT_EQ(qrv_istab4_Pel_execute(pel(), &kTally, &t, 64), STATUS_OK);
      for (auto& h : t.hits) ASSERT_EQ(h.load(), 1);
    }
  };
  std::thread other(caller);
  caller();
  other.join();
  EXPECT_EQ(pel()->freeSlots, qrv_istab4_PEL_EVENTS);
}

// The bounds equal i * 10 / 4 rounded down: 0, 2, 5, 7, 10. The two surplus items thus go to the
// second and fourth participants rather than both to the first ones.
TEST_F(PelTest, AStaticDivisionSpreadsTheSurplusEvenly) {
  pel()->requested.workStealing = 0;
  ASSERT_EQ(start(4), STATUS_OK);
  // One range per participant, so the array length must match the count given to start().
  qrv_istab4_PelRange pairs[4];
  pel::fillRange(pel(), pairs, 10);
  const int32_t expected[4][2] = {{0, 2}, {2, 5}, {5, 7}, {7, 10}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(pairs[i].cursor, expected[i][0]);
    EXPECT_EQ(pairs[i].end, expected[i][1]);
  }
}

// A task graph: each task records its turn; tasks wait for the ones named in `after`.
struct Graph {
  // Handing out turns from one atomic counter gives each run a distinct number, so the order of
  // two tasks can be compared whichever threads ran them.
  std::atomic<int> clock{0};
  std::vector<std::atomic<int>> runs;
  std::vector<std::atomic<int>> turn;
  explicit Graph(int n) : runs(static_cast<size_t>(n)), turn(static_cast<size_t>(n)) {}
};
struct Node {
  Graph* graph;
  int index;
};

// A task has a single item, so the body should run once; `runs` would show a second run. The turn
// is taken inside the body, so a child's number is larger than its parent's only if the parent's
// body got there first.
KitStatus graphKernel(const qrv_istab4_PelContext*, void* argument, int32_t* cursor, int32_t end, uint32_t,
                      int32_t*) {
  const Node* n = static_cast<const Node*>(argument);
  while (std::atomic_ref<int32_t>(*cursor).fetch_add(1) < end) {
    n->graph->runs[static_cast<size_t>(n->index)].fetch_add(1);
    n->graph->turn[static_cast<size_t>(n->index)] = n->graph->clock.fetch_add(1);
  }
  return STATUS_OK;
}

TEST_F(PelTest, ADependencyGraphRunManyTimesRunsEachTaskOnceInOrder) {
  constexpr qrv_istab4_PelKernel kGraph{&graphKernel, 0};
  // Rows of four tasks; each task waits for two of the row above, and the first row for nothing.
  constexpr int kRows = 6, kWidth = 4, kTasks = kRows * kWidth;
  // Gives the k-th parent of task t, wrapping within the row above. For t = 7, k = 0 gives 3 and k
  // = 1 gives 0. It is valid only from the second row on: for t = 2 it would give -2.
  auto parents = [](int t, int k) { return (t / kWidth - 1) * kWidth + (t % kWidth + k) % kWidth; };
  for (int32_t caller : {1, 0}) {
    ASSERT_EQ(start(4, caller), STATUS_OK);
    const int rounds = test::testRounds(100);
    for (int r = 0; r < rounds; ++r) {
      Graph g(kTasks);
      // Sized up front because workers hold pointers to the elements while later tasks are still
      // being enqueued. A parent may therefore be waiting, running or already complete when its
      // child names it.
      std::vector<Node> nodes(kTasks);
      std::vector<uint32_t> ids(kTasks);
      for (int t = 0; t < kTasks; ++t) {
        nodes[static_cast<size_t>(t)] = {&g, t};
        uint32_t wait[2] = {};
        const int32_t n = t < kWidth ? 0 : 2;
        for (int k = 0; k < n; ++k) wait[k] = ids[static_cast<size_t>(parents(t, k))];
        ASSERT_EQ(qrv_istab4_Pel_enqueueTask(pel(), &kGraph, &nodes[static_cast<size_t>(t)], n, wait,
                                             &ids[static_cast<size_t>(t)]),
                  STATUS_OK);
      }
      // The counters are read only after this wait, and Graph and nodes must not go out of scope
      // before it either.
      ASSERT_EQ(qrv_istab4_Pel_waitForEvents(pel(), kTasks, ids.data()), STATUS_OK) << "round " << r;
      for (int t = 0; t < kTasks; ++t) {
        ASSERT_EQ(g.runs[static_cast<size_t>(t)].load(), 1) << "task " << t;
        for (int k = 0; t >= kWidth && k < 2; ++k)
          ASSERT_GT(g.turn[static_cast<size_t>(t)].load(), g.turn[static_cast<size_t>(parents(t, k))].load());
      }
      // Waiting does not drop the references. Each round holds 24 slots until they are released
      // here.
      for (uint32_t id : ids) ASSERT_EQ(qrv_istab4_Pel_releaseEvent(pel(), id), STATUS_OK);
    }
    EXPECT_EQ(qrv_istab4_Pel_finish(pel()), STATUS_OK);
    EXPECT_EQ(pel()->freeSlots, qrv_istab4_PEL_EVENTS);
  }
}

TEST_F(PelTest, AnEventWaitingOnlyForCompleteOrStaleIdsIsReadyAtOnce) {
  ASSERT_EQ(start(1), STATUS_OK);  // the caller alone: the events stay as they are between waits
  Tally t(1);
  uint32_t done = 0, held = 0;
  ASSERT_EQ(qrv_istab4_Pel_enqueueTask(pel(), &kTally, &t, 0, nullptr, &done), STATUS_OK);
  ASSERT_EQ(qrv_istab4_Pel_enqueueTask(pel(), &kTally, &t, 0, nullptr, &held), STATUS_OK);
  ASSERT_EQ(qrv_istab4_Pel_waitForEvents(pel(), 1, &held), STATUS_OK);
  ASSERT_EQ(qrv_istab4_Pel_waitForEvents(pel(), 1, &done), STATUS_OK);
  ASSERT_EQ(qrv_istab4_Pel_releaseEvent(pel(), done), STATUS_OK);  // now stale
  // Three kinds of id that must not hold the event back: one complete and released, one complete
  // but still held, and one that was not handed out. 12345 has 57 in its low 12 bits, a slot that
  // this test has not used.
  const uint32_t waitFor[3] = {done, held, 12345};
  uint32_t id = 0;
  ASSERT_EQ(qrv_istab4_Pel_enqueueTask(pel(), &kTally, &t, 3, waitFor, &id), STATUS_OK);
  // The low 12 bits of an id are its slot index. Reading `pending` directly, before any wait,
  // shows that no dependency was recorded as outstanding.
  EXPECT_EQ(pel()->events[id & 0xFFF].pending, 0);
  EXPECT_EQ(qrv_istab4_Pel_waitForEvents(pel(), 1, &id), STATUS_OK);
  EXPECT_EQ(t.calls.load(), 3);
  EXPECT_EQ(qrv_istab4_Pel_releaseEvent(pel(), held), STATUS_OK);
  EXPECT_EQ(qrv_istab4_Pel_releaseEvent(pel(), id), STATUS_OK);
}

// Claims items just as tallyKernel does and fails only afterwards, so the test can tell a failed
// status from work that was not done.
KitStatus failingKernel(const qrv_istab4_PelContext*, void* argument, int32_t* cursor, int32_t end, uint32_t,
                        int32_t*) {
  tallyKernel(nullptr, argument, cursor, end, 0, nullptr);
  return STATUS_UNSUPPORTED;
}

TEST_F(PelTest, AFailingKernelCompletesItsEventAndReportsTheStatus) {
  constexpr qrv_istab4_PelKernel kFailing{&failingKernel, 0};
  for (int32_t caller : {0, 1}) {
    ASSERT_EQ(start(2, caller), STATUS_OK);
    for (int32_t items : {1, 50}) {
      Tally t(items);
      EXPECT_EQ(qrv_istab4_Pel_execute(pel(), &kFailing, &t, items), STATUS_UNSUPPORTED);
      // A participant whose kernel fails stops at once: items that it would have gone on to take
      // may stay undone, but none runs twice.
      for (int i = 0; i < items; ++i) EXPECT_LE(t.hits[static_cast<size_t>(i)].load(), 1);
      EXPECT_GE(t.calls.load(), 1);
    }
    // The workers are still there, and a dependant of the failed event runs.
    uint32_t failed = 0, next = 0;
    Tally t(1);
    ASSERT_EQ(qrv_istab4_Pel_enqueueTask(pel(), &kFailing, &t, 0, nullptr, &failed), STATUS_OK);
    // The dependant is enqueued on an event that fails. It must still run, which brings calls to
    // 2, and the wait for both must report the failure although the dependant succeeded.
    ASSERT_EQ(qrv_istab4_Pel_enqueueTask(pel(), &kTally, &t, 1, &failed, &next), STATUS_OK);
    const uint32_t both[2] = {failed, next};
    EXPECT_EQ(qrv_istab4_Pel_waitForEvents(pel(), 2, both), STATUS_UNSUPPORTED);
    EXPECT_EQ(t.calls.load(), 2);
    EXPECT_EQ(qrv_istab4_Pel_releaseEvent(pel(), failed), STATUS_OK);
    EXPECT_EQ(qrv_istab4_Pel_releaseEvent(pel(), next), STATUS_OK);
    Tally u(10);
    EXPECT_EQ(qrv_istab4_Pel_execute(pel(), &kTally, &u, 10), STATUS_OK);
    EXPECT_EQ(pel()->freeSlots, qrv_istab4_PEL_EVENTS);
  }
}

struct Slow {
  std::atomic<int> finished{0};
};
// Each item takes at least 150 ms, five times the 30 ms time-out that the test sets.
KitStatus slowKernel(const qrv_istab4_PelContext*, void* argument, int32_t* cursor, int32_t end, uint32_t,
                     int32_t*) {
  while (std::atomic_ref<int32_t>(*cursor).fetch_add(1) < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    static_cast<Slow*>(argument)->finished.fetch_add(1);
  }
  return STATUS_OK;
}

TEST_F(PelTest, ATimedOutExecuteReportsTheTimeOutOnlyOnceItsKernelHasEnded) {
  constexpr qrv_istab4_PelKernel kSlow{&slowKernel, 0};
  pel()->requested.timeoutMillis = 30;
  // One worker and no participating caller, so the calling thread can only wait, and its time-out
  // passes while the worker sleeps.
  ASSERT_EQ(start(1, 0), STATUS_OK);
  Slow slow;
  EXPECT_EQ(qrv_istab4_Pel_execute(pel(), &kSlow, &slow, 1), STATUS_TIMEOUT);
  // `slow` is on this stack frame. Had execute returned at 30 ms, the count would still be 0 and
  // the worker would go on to write to it.
  EXPECT_EQ(slow.finished.load(), 1);
  EXPECT_EQ(pel()->freeSlots, qrv_istab4_PEL_EVENTS);
  // A wait for a listed event gives up after the time-out and leaves the reference to its owner.
  uint32_t id = 0;
  ASSERT_EQ(qrv_istab4_Pel_enqueueTask(pel(), &kSlow, &slow, 0, nullptr, &id), STATUS_OK);
  EXPECT_EQ(qrv_istab4_Pel_waitForEvents(pel(), 1, &id), STATUS_TIMEOUT);
  // The running scheduler takes its time-out from `active`, so this change applies to the next
  // wait without another start(). The kernel then has ample time to finish, and the id is still
  // valid because the failed wait did not release it.
  pel()->active.timeoutMillis = 3000;
  EXPECT_EQ(qrv_istab4_Pel_waitForEvents(pel(), 1, &id), STATUS_OK);
  EXPECT_EQ(qrv_istab4_Pel_releaseEvent(pel(), id), STATUS_OK);
}

struct Gate {
  std::atomic<bool> open{false};
};
// Keeps its participant occupied until the test opens the gate, so the event stays incomplete for
// as long as the test needs.
KitStatus gateKernel(const qrv_istab4_PelContext*, void* argument, int32_t* cursor, int32_t end, uint32_t,
                     int32_t*) {
  while (std::atomic_ref<int32_t>(*cursor).fetch_add(1) < end)
    while (!static_cast<Gate*>(argument)->open.load())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return STATUS_OK;
}

// Free records are chained through their cursor field, which holds the next record's index plus
// one; 5 leads to ranges[4] and 0 ends the chain. The walk takes no lock, so the list must not
// change meanwhile.
int freeRangeRecords(Pel* pel) {
  int n = 0;
  for (qrv_istab4_PelRange* r = pel->freeRanges; r; r = r->cursor ? &pel->ranges[r->cursor - 1] : nullptr)
    ++n;
  return n;
}

// Every slot is held by a complete event; another thread releasing one must wake the enqueue that
// waits for a slot, which otherwise waits out its whole time and fails with a slot free.
TEST_F(PelTest, ReleasingAHeldEventWakesAnEnqueueWaitingForASlot) {
  ASSERT_EQ(start(1), STATUS_OK);
  Tally t(1);
  std::vector<uint32_t> ids(qrv_istab4_PEL_EVENTS);
  for (uint32_t& id : ids)
    ASSERT_EQ(qrv_istab4_Pel_enqueueTask(pel(), &kTally, &t, 0, nullptr, &id), STATUS_OK);
  ASSERT_EQ(qrv_istab4_Pel_waitForEvents(pel(), static_cast<int32_t>(ids.size()), ids.data()), STATUS_OK);
  ASSERT_EQ(pel()->freeSlots, 0);
  // The pause makes it likely that the main thread is already blocked in its enqueue when the slot
  // comes free.
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(qrv_istab4_Pel_releaseEvent(pel(), ids[7]), STATUS_OK);
  });
  uint32_t id = 0;
  EXPECT_EQ(qrv_istab4_Pel_enqueueTask(pel(), &kTally, &t, 0, nullptr, &id), STATUS_OK);
  releaser.join();
  EXPECT_EQ(qrv_istab4_Pel_waitForEvents(pel(), 1, &id), STATUS_OK);
  EXPECT_EQ(qrv_istab4_Pel_releaseEvent(pel(), id), STATUS_OK);
  for (size_t i = 0; i < ids.size(); ++i) {
    // The other thread has already released ids[7], and a second release would be refused.
    if (i == 7) continue;
    EXPECT_EQ(qrv_istab4_Pel_releaseEvent(pel(), ids[i]), STATUS_OK);
  }
  EXPECT_EQ(pel()->freeSlots, qrv_istab4_PEL_EVENTS);
}

TEST_F(PelTest, AnEnqueueThatRunsOutOfDependencyNodesGivesBackItsSlotAndRange) {
  constexpr qrv_istab4_PelKernel kGate{&gateKernel, 0};
  pel()->requested.timeoutMillis = 30;
  // Two workers and no participating caller: both workers get stuck in gate kernels, so nothing
  // completes and the counts below hold still.
  ASSERT_EQ(start(2, 0), STATUS_OK);
  Gate gate;
  // 64 events that cannot complete, and 64 dependants of all of them: every dependency node in use.
  constexpr int kGates = 64;
  std::vector<uint32_t> gates(kGates);
  for (uint32_t& id : gates)
    ASSERT_EQ(qrv_istab4_Pel_enqueueTask(pel(), &kGate, &gate, 0, nullptr, &id), STATUS_OK);
  Tally t(2);
  // Each of these events uses 64 dependency nodes, one per gate. They are enqueued without asking
  // for an id, so the test has no reference to release for them.
  for (int i = 0; i < qrv_istab4_PEL_DEPENDENCIES / kGates; ++i)
    ASSERT_EQ(qrv_istab4_Pel_enqueueKernel(pel(), &kTally, &t, 0, kGates, gates.data(), nullptr), STATUS_OK);
  const int slots = pel()->freeSlots, ranges = freeRangeRecords(pel());
  // Unlike the fillers, this event has two items, so that a range record is at stake as well as a
  // slot.
  EXPECT_EQ(qrv_istab4_Pel_enqueueKernel(pel(), &kTally, &t, 2, kGates, gates.data(), nullptr),
            STATUS_TIMEOUT);
  EXPECT_EQ(pel()->freeSlots, slots);
  EXPECT_EQ(freeRangeRecords(pel()), ranges);
  gate.open = true;
  pel()->active.timeoutMillis = 3000;
  // The fillers have no ids to wait for, so finish is what makes sure they are done before `gate`
  // and `t` go away. The gate must be open by now, or no gate event could complete.
  EXPECT_EQ(qrv_istab4_Pel_finish(pel()), STATUS_OK);
  for (uint32_t id : gates) EXPECT_EQ(qrv_istab4_Pel_releaseEvent(pel(), id), STATUS_OK);
  EXPECT_EQ(pel()->freeSlots, qrv_istab4_PEL_EVENTS);
}

struct Hooks {
  // The hooks run on several worker threads at once, so both fields are changed under this mutex.
  std::mutex m;
  std::vector<int> started;
  int exited = 0;
};

TEST_F(PelTest, EveryWorkerCallsTheHooksWithItsParticipantNumber) {
  Hooks hooks;
  pel()->requested.hookUserData = &hooks;
  // The lambdas capture nothing, so that they convert to plain function pointers; their state
  // comes in through hookUserData. A nonzero third argument is recorded as -1, which makes the
  // comparison below fail.
  pel()->requested.startHook = [](void* user, int32_t participantPlusOne, int32_t zero) {
    auto* h = static_cast<Hooks*>(user);
    std::lock_guard<std::mutex> g(h->m);
    h->started.push_back(zero == 0 ? participantPlusOne : -1);
  };
  pel()->requested.exitHook = [](void* user) {
    auto* h = static_cast<Hooks*>(user);
    std::lock_guard<std::mutex> g(h->m);
    ++h->exited;
  };
  ASSERT_EQ(start(4), STATUS_OK);
  // The results are read without the mutex afterwards, which relies on recycle having ended the
  // workers. Sorting is needed because threads start in no fixed order.
  ASSERT_EQ(qrv_istab4_Pel_recycle(pel()), STATUS_OK);
  std::sort(hooks.started.begin(), hooks.started.end());
  EXPECT_EQ(hooks.started, (std::vector<int>{2, 3, 4}));  // participants 1 to 3; 0 is the caller's
  EXPECT_EQ(hooks.exited, 3);
}

// Nine workers are started with no work, so recycle finds them idle or still starting. A worker
// that missed the wake-up would leave recycle stuck, and repeating the cycle gives such a race
// more chances to appear.
TEST_F(PelTest, RecyclingWakesEveryWorker) {
  for (int round = 0; round < 20; ++round) {
    ASSERT_EQ(start(9, 0), STATUS_OK);
    ASSERT_EQ(qrv_istab4_Pel_recycle(pel()), STATUS_OK);
  }
}

}  // namespace
}  // namespace praxon
