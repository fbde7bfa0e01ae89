/*
 * Tests the fork/join pool: tasks go into a bounded task queue, workers or the joining caller run
 * them, and a bounded finished queue hands them back with a status. The fixture only constructs
 * the pool, because the worker count, caller participation and affinity have to be set before
 * init, whose two numbers are the room for threads and the capacity of each queue. Task statuses
 * are bits that a join ORs together. Shared atomics count what actually ran, so lost, repeated or
 * cancelled tasks show. After each fixture test the pool must have returned all its arena memory.
 */
#include "kit/runtime/executor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "kit/runtime/kit_arena.h"
#include "support/seed.h"

namespace praxon {
namespace {

using Pool = qrv_istab4_ParallelExecutor;

// The payload of a task. Fork copies these bytes, so anything the test wants to see afterwards is
// reached through a pointer.
struct Job {
  std::atomic<int>* counter;
  KitStatus status;
  int index;
  int* slots;  // each task writes its index into slots[index]
};

KitStatus countJob(void* payload) {
  const Job* job = static_cast<const Job*>(payload);
  job->counter->fetch_add(1);
  // Stores index + 1, so that a slot still at 0 means its task did not run.
  if (job->slots) job->slots[job->index] = job->index + 1;
  return job->status;
}

// The delay keeps the workers busy while further forks pile up in the queue.
KitStatus slowJob(void* payload) {
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return countJob(payload);
}

class ExecutorTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(qrv_istab4_construct_ParallelExecutor(&pool_, arena_.env()), STATUS_OK); }
  void TearDown() override {
    EXPECT_EQ(qrv_istab4_destruct_ParallelExecutor(&pool_), STATUS_OK);
    // Destroying the pool has to give back threads, queues and any tasks left over, whatever state
    // the test ended in.
    EXPECT_EQ(arena_.bytesInUse(), 0);
    EXPECT_EQ(arena_.check(), STATUS_OK);
  }
  test::KitArena arena_{4 << 20};
  Pool pool_{};
};

TEST(ExecutorNull, RunsEverythingOnTheCallingThread) {
  std::atomic<int> counter{0};
  Job job{&counter, STATUS_UNSUPPORTED, 0, nullptr};
  // Without a pool, fork runs the function at once and returns the task's own status, so there is
  // nothing left to join.
  EXPECT_EQ(qrv_istab4_ParallelExecutor_fork(nullptr, &countJob, &job, sizeof job), STATUS_UNSUPPORTED);
  EXPECT_EQ(counter.load(), 1);
  EXPECT_EQ(qrv_istab4_ParallelExecutor_join(nullptr), STATUS_OK);
  EXPECT_EQ(qrv_istab4_ParallelExecutor_fork(nullptr, nullptr, &job, sizeof job), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_ParallelExecutor_fork(nullptr, &countJob, nullptr, 4), STATUS_BAD_ARGUMENT);

  std::vector<int> order;
  auto kernel = [](void* argument, int32_t index, int32_t count) -> KitStatus {
    // Packs both arguments into one number: index 1 of 3 becomes 13.
    static_cast<std::vector<int>*>(argument)->push_back(index * 10 + count);
    return index == 1 ? STATUS_BAD_STATE : STATUS_OK;
  };
  KitStatus results = 0;
  // The return value speaks for the call itself; the failure of index 1 appears only in results.
  EXPECT_EQ(qrv_istab4_ParallelExecutor_execute(nullptr, kernel, &order, 3, &results), STATUS_OK);
  EXPECT_EQ(order, (std::vector<int>{3, 13, 23}));
  EXPECT_EQ(results, STATUS_BAD_STATE);
  order.clear();
  // A count of 0 without a pool means one invocation, index 0 of 1, recorded as 1.
  EXPECT_EQ(qrv_istab4_ParallelExecutor_execute(nullptr, kernel, &order, 0, &results), STATUS_OK);
  EXPECT_EQ(order, (std::vector<int>{1}));
  EXPECT_EQ(qrv_istab4_ParallelExecutor_getNumberOfTasks(nullptr), -1);
}

TEST_F(ExecutorTest, AFullBandOfForksRunsOnBusyWorkersAndTheJoinOrsTheirStatuses) {
  pool_.numWorkers = 3;
  // A queue capacity of 64 accepts all the forks even if no worker has taken one yet, and the
  // finished queue can hold them all before the join.
  ASSERT_EQ(qrv_istab4_ParallelExecutor_init(&pool_, 64, 64), STATUS_OK);
  EXPECT_EQ(pool_.started, 3);
  std::atomic<int> counter{0};
  std::vector<int> slots(64, 0);
  for (int i = 0; i < 64; ++i) {
    Job job{&counter, i == 17 ? STATUS_NO_MEMORY : i == 40 ? STATUS_UNSUPPORTED : STATUS_OK, i, slots.data()};
    ASSERT_EQ(qrv_istab4_ParallelExecutor_fork(&pool_, &slowJob, &job, sizeof job), STATUS_OK) << i;
    job.index = -1;  // the task has its own copy
  }
  EXPECT_EQ(qrv_istab4_ParallelExecutor_join(&pool_), STATUS_NO_MEMORY | STATUS_UNSUPPORTED);
  EXPECT_EQ(counter.load(), 64);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(slots[i], i + 1);
  EXPECT_EQ(qrv_istab4_ParallelExecutor_getNumberOfTasks(&pool_), 0);
  // The first join consumed the tasks and their statuses, so a second one finds nothing to wait
  // for and nothing to report.
  EXPECT_EQ(qrv_istab4_ParallelExecutor_join(&pool_), STATUS_OK);
}

// A recycle whose destruction reports a status (here a task's failure, never joined) still leaves a
// constructed pool on the same Env with the owner's settings, ready for the next init.
TEST_F(ExecutorTest, ARecycleThatReportsAStatusStillConstructsAgainWithTheSettings) {
  pool_.numWorkers = 2;
  pool_.callerJoins = 1;
  pool_.affinity = 0;
  // Arbitrary marks, used to see that the recycle carries the settings over, including the
  // reserved fields.
  pool_.settings.callerMask = 5;
  pool_.settings.reserved[5] = 77;
  ASSERT_EQ(qrv_istab4_ParallelExecutor_init(&pool_, 4, 8), STATUS_OK);
  std::atomic<int> counter{0};
  Job job{&counter, STATUS_NO_MEMORY, 0, nullptr};
  ASSERT_EQ(qrv_istab4_ParallelExecutor_fork(&pool_, &countJob, &job, sizeof job), STATUS_OK);
  // Any status but OK will do: the task either ran and failed or was cancelled before it could
  // run.
  EXPECT_NE(qrv_istab4_ParallelExecutor_recycle(&pool_), STATUS_OK);
  EXPECT_EQ(pool_.env, arena_.env());
  EXPECT_EQ(pool_.numWorkers, 2);
  EXPECT_EQ(pool_.callerJoins, 1);
  EXPECT_EQ(pool_.affinity, 0);
  EXPECT_EQ(pool_.settings.callerMask, 5u);
  EXPECT_EQ(pool_.settings.reserved[5], 77u);
  // The thread storage is gone, so the pool needs a new init before it accepts tasks.
  EXPECT_EQ(pool_.threads, nullptr);
  ASSERT_EQ(qrv_istab4_ParallelExecutor_init(&pool_, 4, 8), STATUS_OK);
  job.status = STATUS_OK;
  const int ranBefore = counter.load();  // the failing task may have been cancelled before it ran
  ASSERT_EQ(qrv_istab4_ParallelExecutor_fork(&pool_, &countJob, &job, sizeof job), STATUS_OK);
  EXPECT_EQ(qrv_istab4_ParallelExecutor_join(&pool_), STATUS_OK);
  EXPECT_EQ(counter.load(), ranBefore + 1);
}

TEST_F(ExecutorTest, ManyRoundsOfForkAndJoinLoseNoTask) {
  pool_.numWorkers = 4;
  pool_.callerJoins = 1;
  ASSERT_EQ(qrv_istab4_ParallelExecutor_init(&pool_, 16, 16), STATUS_OK);
  std::atomic<int> counter{0};
  const int rounds = test::testRounds(200);
  for (int r = 0; r < rounds; ++r) {
    // Fresh slots in each round: the join must not return while a task is still running, as that
    // task would write into a vector about to be destroyed.
    std::vector<int> slots(16, 0);
    for (int i = 0; i < 16; ++i) {
      // The failing task moves through the positions, so a status lost at one place in the queue
      // would show.
      Job job{&counter, i == r % 16 ? STATUS_BAD_ARGUMENT : STATUS_OK, i, slots.data()};
      ASSERT_EQ(qrv_istab4_ParallelExecutor_fork(&pool_, &countJob, &job, sizeof job), STATUS_OK);
    }
    KitStatus results = 0;
    // join2 keeps the two results apart: its return value is about the join, and results holds the
    // ORed task statuses.
    ASSERT_EQ(qrv_istab4_ParallelExecutor_join2(&pool_, &results), STATUS_OK);
    ASSERT_EQ(results, STATUS_BAD_ARGUMENT);
    for (int i = 0; i < 16; ++i) ASSERT_EQ(slots[i], i + 1);
  }
  EXPECT_EQ(counter.load(), 16 * rounds);
}

TEST_F(ExecutorTest, AfterShutdownForksAreRefusedAndQueuedTasksComeBackCancelled) {
  pool_.numWorkers = 0;
  pool_.callerJoins = 1;  // nobody runs a task before the join
  ASSERT_EQ(qrv_istab4_ParallelExecutor_init(&pool_, 4, 4), STATUS_OK);
  std::atomic<int> counter{0};
  Job job{&counter, STATUS_OK, 0, nullptr};
  ASSERT_EQ(qrv_istab4_ParallelExecutor_fork(&pool_, &countJob, &job, sizeof job), STATUS_OK);
  // Shutdown moves the queued task to the finished side as cancelled. It no longer waits, but a
  // join still has to collect and report it.
  EXPECT_EQ(qrv_istab4_ParallelExecutor_shutdown(&pool_), STATUS_OK);
  EXPECT_EQ(qrv_istab4_ParallelExecutor_fork(&pool_, &countJob, &job, sizeof job), STATUS_CANCELLED);
  EXPECT_EQ(qrv_istab4_ParallelExecutor_getNumberOfWaitingTasks(&pool_), 0);
  EXPECT_EQ(qrv_istab4_ParallelExecutor_join(&pool_), STATUS_CANCELLED);
  EXPECT_EQ(counter.load(), 0);
}

TEST_F(ExecutorTest, AShutdownThatFindsTheFinishedQueueFullLosesNoTask) {
  pool_.numWorkers = 1;
  ASSERT_EQ(qrv_istab4_ParallelExecutor_init(&pool_, 2, 2), STATUS_OK);
  std::atomic<int> counter{0};
  Job job{&counter, STATUS_OK, 0, nullptr};
  // Polls for up to about five seconds, so a slow machine does not fail the test but a stuck pool
  // does.
  auto waitFor = [&](auto done) {
    for (int i = 0; i < 5000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(done());
  };
  // Two finished tasks fill the finished queue; the worker then holds a third, and a fourth waits.
  for (int i = 0; i < 2; ++i)
    ASSERT_EQ(qrv_istab4_ParallelExecutor_fork(&pool_, &countJob, &job, sizeof job), STATUS_OK);
  waitFor([&] { return qrv_istab4_ParallelExecutor_getNumberOfFinishedTasks(&pool_) == 2; });
  for (int i = 0; i < 2; ++i)
    ASSERT_EQ(qrv_istab4_ParallelExecutor_fork(&pool_, &countJob, &job, sizeof job), STATUS_OK);
  waitFor([&] {
    // A counter of 3 says the third task has run, with no free slot to hand it over to, and one
    // waiting task is the fourth. The shutdown thus meets both kinds at once.
    return counter.load() == 3 && qrv_istab4_ParallelExecutor_getNumberOfWaitingTasks(&pool_) == 1;
  });
  EXPECT_EQ(qrv_istab4_ParallelExecutor_shutdown(&pool_), STATUS_OK);
  // The cancelled status comes from the fourth task; the three that ran returned OK and are still
  // accounted for.
  EXPECT_EQ(qrv_istab4_ParallelExecutor_join(&pool_), STATUS_CANCELLED);
  EXPECT_EQ(counter.load(), 3);
  EXPECT_EQ(qrv_istab4_ParallelExecutor_getNumberOfTasks(&pool_), 0);
}

TEST_F(ExecutorTest, AForkIntoAFullTaskQueueIsRefusedAndItsTaskDropped) {
  // With no workers nothing leaves the queue before the join, so the third fork is certain to meet
  // two queued tasks.
  pool_.numWorkers = 0;
  pool_.callerJoins = 1;
  ASSERT_EQ(qrv_istab4_ParallelExecutor_init(&pool_, 4, 2), STATUS_OK);
  std::atomic<int> counter{0};
  Job job{&counter, STATUS_OK, 0, nullptr};
  ASSERT_EQ(qrv_istab4_ParallelExecutor_fork(&pool_, &countJob, &job, sizeof job), STATUS_OK);
  ASSERT_EQ(qrv_istab4_ParallelExecutor_fork(&pool_, &countJob, &job, sizeof job), STATUS_OK);
  const int32_t before = arena_.bytesInUse();
  // Fork returns an error instead of waiting for room, and it must release the task it had
  // allocated, or the arena count would stay higher.
  EXPECT_EQ(qrv_istab4_ParallelExecutor_fork(&pool_, &countJob, &job, sizeof job), STATUS_BAD_STATE);
  EXPECT_EQ(arena_.bytesInUse(), before);
  EXPECT_EQ(qrv_istab4_ParallelExecutor_join(&pool_), STATUS_OK);
  EXPECT_EQ(counter.load(), 2);
}

// A task that forks two more tasks, so that the caller's own runs overflow the finished queue.
struct Spawner {
  Pool* pool;
  std::atomic<int>* counter;
};
KitStatus spawnJob(void* payload) {
  const Spawner* s = static_cast<const Spawner*>(payload);
  s->counter->fetch_add(1);
  // A local payload is enough, because fork copies it and the children run after this function has
  // returned.
  Job job{s->counter, STATUS_UNSUPPORTED, 0, nullptr};
  // A single | evaluates both sides, so the second fork happens even if the first one fails, and
  // either error reaches the task's status.
  return qrv_istab4_ParallelExecutor_fork(s->pool, &countJob, &job, sizeof job) |
         qrv_istab4_ParallelExecutor_fork(s->pool, &countJob, &job, sizeof job);
}

TEST_F(ExecutorTest, TasksThatFindTheFinishedQueueFullStillCountAndKeepTheirStatus) {
  pool_.numWorkers = 0;
  pool_.callerJoins = 1;
  ASSERT_EQ(qrv_istab4_ParallelExecutor_init(&pool_, 4, 2), STATUS_OK);
  std::atomic<int> counter{0};
  Spawner spawner{&pool_, &counter};
  ASSERT_EQ(qrv_istab4_ParallelExecutor_fork(&pool_, &spawnJob, &spawner, sizeof spawner), STATUS_OK);
  // Spawning frees its own slot in the task queue, so both children fit. Three finished tasks then
  // compete for two finished slots, and the one without a slot must still be counted and have its
  // status merged.
  EXPECT_EQ(qrv_istab4_ParallelExecutor_join(&pool_), STATUS_UNSUPPORTED);
  EXPECT_EQ(counter.load(), 3);
  EXPECT_EQ(qrv_istab4_ParallelExecutor_getNumberOfTasks(&pool_), 0);
  EXPECT_EQ(qrv_istab4_ParallelExecutor_getNumberOfFinishedTasks(&pool_), 0);
}

struct Calls {
  std::atomic<int> count{0};
  // Number of invocations currently running; zero after execute means no kernel still uses the
  // argument.
  std::atomic<int> inside{0};
  // One bit for each index seen, so a repeated index cannot hide a missing one.
  std::atomic<uint32_t> indices{0};
  std::atomic<int> seenCount{0};
};

KitStatus recordKernel(void* argument, int32_t index, int32_t count) {
  auto* c = static_cast<Calls*>(argument);
  c->inside.fetch_add(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  c->indices.fetch_or(1u << index);
  c->seenCount.store(count);
  c->count.fetch_add(1);
  // Last access to the argument, so inside stays above zero for as long as an invocation may still
  // use the struct.
  c->inside.fetch_sub(1);
  return index == 2 ? STATUS_UNSUPPORTED : STATUS_OK;
}

TEST_F(ExecutorTest, ExecuteWithoutACountRunsOnceForEachWorker) {
  pool_.numWorkers = 3;
  ASSERT_EQ(qrv_istab4_ParallelExecutor_init(&pool_, 8, 8), STATUS_OK);
  Calls calls;
  KitStatus results = 0;
  // A count of 0 is replaced by the number of workers, and the kernels are told that number:
  // indices 0 to 2 set the bits 0b111, and index 2 supplies the failing status.
  EXPECT_EQ(qrv_istab4_ParallelExecutor_execute(&pool_, &recordKernel, &calls, 0, &results), STATUS_OK);
  EXPECT_EQ(calls.count.load(), 3);
  EXPECT_EQ(calls.indices.load(), 0b111u);
  EXPECT_EQ(calls.seenCount.load(), 3);
  EXPECT_EQ(results, STATUS_UNSUPPORTED);
  EXPECT_EQ(qrv_istab4_ParallelExecutor_getNumberOfWaitingTasks(&pool_), 0);
  EXPECT_EQ(qrv_istab4_ParallelExecutor_getNumberOfFinishedTasks(&pool_), 0);
}

TEST_F(ExecutorTest, ExecuteBeyondTheQueueReturnsOnlyWhenTheQueuedInvocationsHaveEnded) {
  pool_.numWorkers = 1;
  ASSERT_EQ(qrv_istab4_ParallelExecutor_init(&pool_, 2, 2), STATUS_OK);
  Calls calls;
  KitStatus results = 0;
  // One worker and two queue slots cannot absorb eight invocations of 5 ms each, so a fork is
  // refused on the way. Execute must still wait for those already accepted, because calls lives on
  // this stack frame.
  EXPECT_EQ(qrv_istab4_ParallelExecutor_execute(&pool_, &recordKernel, &calls, 8, &results),
            STATUS_BAD_STATE);
  EXPECT_EQ(calls.inside.load(), 0);
  // The two queue slots guarantee at least two accepted invocations.
  EXPECT_GE(calls.count.load(), 2);
  EXPECT_LT(calls.count.load(), 8);
}

struct Stopper {
  Pool* pool;
  std::atomic<int> runs{0};
};

KitStatus shutdownKernel(void* argument, int32_t index, int32_t) {
  auto* s = static_cast<Stopper*>(argument);
  s->runs.fetch_add(1);
  // Shuts the pool down from inside one of its own tasks, so the shutdown must not wait for that
  // task to end.
  if (index == 0) qrv_istab4_ParallelExecutor_shutdown(s->pool);
  return STATUS_OK;
}

TEST_F(ExecutorTest, InvocationsCancelledByAShutdownAreReportedAndTheTokenIsLeftAlone) {
  pool_.numWorkers = 1;
  ASSERT_EQ(qrv_istab4_ParallelExecutor_init(&pool_, 2, 8), STATUS_OK);
  qrv_istab4_Env* env = pool_.env;
  Stopper stopper{&pool_};
  KitStatus results = 0;
  // The single worker runs index 0 first, so the other three meet a pool that is already shut
  // down. Execute itself succeeds, and the cancellations are reported through results.
  EXPECT_EQ(qrv_istab4_ParallelExecutor_execute(&pool_, &shutdownKernel, &stopper, 4, &results), STATUS_OK);
  EXPECT_EQ(stopper.runs.load(), 1);
  EXPECT_EQ(results, STATUS_CANCELLED);
  EXPECT_EQ(pool_.env, env);
}

TEST_F(ExecutorTest, AFailedInitLeavesAConstructedPoolAndAnEmptyArena) {
  test::KitArena small(4096);
  Pool pool{};
  ASSERT_EQ(qrv_istab4_construct_ParallelExecutor(&pool, small.env()), STATUS_OK);
  pool.numWorkers = 2;
  pool.affinity = 0;
  // Room for the queues but not for a thousand thread objects.
  EXPECT_EQ(qrv_istab4_ParallelExecutor_init(&pool, 1000, 4), STATUS_NO_MEMORY);
  // A failed init must undo the allocations that did succeed and leave the pool as it was after
  // construction, with the owner's settings kept.
  EXPECT_EQ(small.bytesInUse(), 0);
  EXPECT_EQ(pool.numWorkers, 2);
  EXPECT_EQ(pool.affinity, 0);
  std::atomic<int> counter{0};
  Job job{&counter, STATUS_OK, 0, nullptr};
  EXPECT_EQ(qrv_istab4_ParallelExecutor_fork(&pool, &countJob, &job, sizeof job), STATUS_BAD_STATE);
  // recordKernel would dereference the null argument, so this also shows that the kernel is not
  // entered.
  EXPECT_EQ(qrv_istab4_ParallelExecutor_execute(&pool, &recordKernel, nullptr, 1, nullptr), STATUS_BAD_STATE);
  EXPECT_EQ(qrv_istab4_ParallelExecutor_join(&pool), STATUS_OK);
  EXPECT_EQ(counter.load(), 0);
  EXPECT_EQ(qrv_istab4_destruct_ParallelExecutor(&pool), STATUS_OK);
  EXPECT_EQ(small.check(), STATUS_OK);
}

TEST_F(ExecutorTest, CallersMayQueueAndCollectTheirOwnTasks) {
  pool_.numWorkers = 2;
  ASSERT_EQ(qrv_istab4_ParallelExecutor_init(&pool_, 4, 2), STATUS_OK);
  std::atomic<int> counter{0};
  Job job{&counter, STATUS_UNSUPPORTED, 0, nullptr};
  qrv_istab4_ParallelExecutorTask* task =
      qrv_istab4_ParallelExecutor_newTask(&pool_, &countJob, &job, sizeof job);
  ASSERT_NE(task, nullptr);
  // put and offer answer 1 for queued and 0 for refused, not a status.
  EXPECT_EQ(qrv_istab4_ParallelExecutor_put(&pool_, task), 1);
  // The count stays at 1 even if a worker has finished the task by now; it drops when take hands
  // the task out.
  EXPECT_EQ(qrv_istab4_ParallelExecutor_getNumberOfTasks(&pool_), 1);
  qrv_istab4_ParallelExecutorTask* done = qrv_istab4_ParallelExecutor_take(&pool_);
  EXPECT_EQ(done, task);
  EXPECT_EQ(done->status, STATUS_UNSUPPORTED);
  EXPECT_EQ(counter.load(), 1);
  EXPECT_EQ(qrv_istab4_ParallelExecutor_getNumberOfTasks(&pool_), 0);
  EXPECT_EQ(qrv_istab4_ParallelExecutor_poll(&pool_), nullptr);
  EXPECT_EQ(qrv_istab4_ParallelExecutor_pollMillis(&pool_, 5), nullptr);
  // take passes ownership to the caller, who has to delete the task; the fixture's check for an
  // empty arena would notice if it stayed behind.
  EXPECT_EQ(qrv_istab4_ParallelExecutor_deleteTask(&pool_, done), STATUS_OK);
  EXPECT_EQ(qrv_istab4_ParallelExecutor_offer(&pool_, nullptr), 0);
  EXPECT_EQ(qrv_istab4_ParallelExecutor_newTask(&pool_, &countJob, nullptr, 8), nullptr);
  EXPECT_EQ(qrv_istab4_ParallelExecutor_newTask_v1(&pool_, nullptr, 8), nullptr);
}

TEST(ExecutorArena, EveryArenaSizeGivesAWorkingPoolOrOutOfMemoryAndLeavesNothingBehind) {
  int worked = 0;
  // Growing in steps of 48 bytes makes memory run out at different allocations inside init, and
  // later inside fork, so many of the cleanup paths get used.
  for (int32_t bytes = 256; bytes <= 8192; bytes += 48) {
    test::KitArena arena(bytes);
    Pool pool{};
    ASSERT_EQ(qrv_istab4_construct_ParallelExecutor(&pool, arena.env()), STATUS_OK);
    pool.numWorkers = 2;
    pool.affinity = 0;
    const KitStatus s = qrv_istab4_ParallelExecutor_init(&pool, 4, 8);
    if (s == STATUS_OK) {
      ++worked;
      std::atomic<int> counter{0};
      KitStatus forks = STATUS_OK;
      for (int i = 0; i < 8; ++i) {
        Job job{&counter, STATUS_OK, i, nullptr};
        forks |= qrv_istab4_ParallelExecutor_fork(&pool, &countJob, &job, sizeof job);
      }
      const KitStatus joined = qrv_istab4_ParallelExecutor_join(&pool);
      // Tasks either ran or were refused for want of memory, never lost.
      EXPECT_EQ(joined, STATUS_OK) << bytes;
      // All eight tasks ran exactly when no fork was refused. A difference would mean a lost task
      // or a refused one that ran anyway.
      EXPECT_EQ(counter.load() == 8, forks == STATUS_OK) << bytes;
    } else {
      EXPECT_EQ(s, STATUS_NO_MEMORY) << bytes;
      EXPECT_EQ(arena.bytesInUse(), 0) << bytes;
    }
    EXPECT_EQ(qrv_istab4_destruct_ParallelExecutor(&pool), STATUS_OK) << bytes;
    EXPECT_EQ(arena.check(), STATUS_OK) << bytes;
  }
  // Guards against a loop in which each size failed and the successful branch proved nothing.
  EXPECT_GT(worked, 0);
}

// With no workers and no joining caller, a queued task would wait forever, so init refuses the
// combination.
TEST_F(ExecutorTest, RefusesAPoolThatNobodyWouldServe) {
  pool_.numWorkers = 0;
  EXPECT_EQ(qrv_istab4_ParallelExecutor_init(&pool_, 4, 4), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_ParallelExecutor_init(&pool_, 0, 4), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_ParallelExecutor_getBufferSize(4, 0, 8, 1), -1);
  EXPECT_EQ(qrv_istab4_ParallelExecutor_getBufferSize(4, 16, -1, 1), -1);
  // The expected size is made of 4 thread objects, two queues of 16 entries (waiting and
  // finished), and 3 tasks, each with its struct and 24 payload bytes.
  EXPECT_EQ(qrv_istab4_ParallelExecutor_getBufferSize(4, 16, 24, 3),
            static_cast<int32_t>(4 * sizeof(qrv_istab4_Thread) +
                                 2 * qrv_istab4_LinkedBlockingQueue_getBufferSize(16) +
                                 3 * (24 + sizeof(qrv_istab4_ParallelExecutorTask))));
}

KitStatus maskKernel(void* argument, int32_t index, int32_t) {
  // Each invocation writes the slot of its own index, so the masks do not overwrite each other.
  static_cast<std::atomic<uint32_t>*>(argument)[index] = test::currentMask();
  // The pause keeps one thread from taking all the invocations before the others get to run.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return STATUS_OK;
}

TEST_F(ExecutorTest, WorkersArePinnedToTheMaskInIncreasingOrderAndTheCallerFreedAfterwards) {
  const std::vector<int> cpus = test::allowedCpus();
  if (cpus.size() < 2) GTEST_SKIP() << "needs two CPUs";
  const int a = cpus[0], b = cpus[1];
  pool_.numWorkers = 3;
  pool_.callerJoins = 1;
  pool_.cpuMask = (1u << a) | (1u << b);
  ASSERT_EQ(qrv_istab4_ParallelExecutor_init(&pool_, 8, 8), STATUS_OK);
  ASSERT_EQ(pool_.cpuListLength, 2);
  EXPECT_EQ(pool_.cpuList[0], a);
  EXPECT_EQ(pool_.cpuList[1], b);
  std::atomic<uint32_t> masks[4] = {};
  KitStatus results = 0;
  ASSERT_EQ(qrv_istab4_ParallelExecutor_execute(&pool_, &maskKernel, masks, 4, &results), STATUS_OK);
  // Each thread sees exactly one CPU of the mask, not the pair.
  for (auto& m : masks) EXPECT_TRUE(m == (1u << a) || m == (1u << b)) << std::hex << m;
  // The caller ran on the first CPU of the list and is left on all CPUs after its join.
  EXPECT_EQ(test::currentMask() & ((1u << a) | (1u << b)), (1u << a) | (1u << b));
  EXPECT_NE(test::currentMask(), 1u << a);
}

}  // namespace
}  // namespace praxon
