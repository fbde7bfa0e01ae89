/*
 * Tests a thread pool that passes tasks through a bounded task queue to workers and collects them
 * from a finished queue. A test constructs a pool on a SpatialHeap, sets its fields, calls init,
 * then forks tasks and joins them, or runs an indexed kernel with execute. The worker count and
 * affinity are set before init, which acts on them. Jobs report through atomic counters and
 * returned statuses, so both lost work and lost errors show. After destruction the heap must be
 * whole again, which catches tasks or records left allocated.
 */
#include "denoiser/runtime/executor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "denoiser/runtime/spatial_heap.h"
#include "support/seed.h"

namespace praxon {
namespace {

using Pool = qrv_nr_ParallelExecutor;

// The payload handed to fork. Tests fork it from a loop variable that ends before the task runs,
// so the pool must work on its own copy; the counter pointed to must live until the join.
struct Job {
  std::atomic<int>* counter;
  KitStatus status;
};

KitStatus countJob(void* payload) {
  const Job* job = static_cast<const Job*>(payload);
  job->counter->fetch_add(1);
  return job->status;
}

// Each test gets a constructed pool that is not yet initialised, so it can set the fields first.
// TearDown expects a clean destruction even if init failed or was not called.
class SpatialExecutorTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(qrv_nr_construct_ParallelExecutor(&pool_, heap_.env()), STATUS_OK); }
  void TearDown() override {
    EXPECT_EQ(qrv_nr_destruct_ParallelExecutor(&pool_), STATUS_OK);
    EXPECT_TRUE(heap_.whole());
  }
  test::SpatialHeap heap_;
  Pool pool_{};
};

TEST(SpatialExecutorNull, RunsOnTheCallingThreadAndCountsOneWorker) {
  EXPECT_EQ(qrv_nr_ParallelExecutor_getNumberOfWorkers(nullptr), 1);
  EXPECT_EQ(qrv_nr_ParallelExecutor_getNumberOfActualWorkers(nullptr), 1);
  std::atomic<int> counter{0};
  Job job{&counter, STATUS_NO_MEMORY};
  // Without a pool, fork runs the job at once and returns the job's own status, so the join that
  // follows has nothing to report and clears results.
  EXPECT_EQ(qrv_nr_ParallelExecutor_fork(nullptr, &countJob, &job, sizeof job), STATUS_NO_MEMORY);
  KitStatus results = 1;
  EXPECT_EQ(qrv_nr_ParallelExecutor_join2(nullptr, &results), STATUS_OK);
  EXPECT_EQ(results, 0u);
  EXPECT_EQ(counter.load(), 1);
}

TEST_F(SpatialExecutorTest, NoWorkersWithAJoiningCallerRunsEverythingInTheJoin) {
  pool_.numWorkers = 0;
  pool_.callerJoins = 1;
  pool_.affinity = 0;
  ASSERT_EQ(qrv_nr_ParallelExecutor_init(&pool_, 16, 4), STATUS_OK);
  // The joining caller counts as a worker, which makes one even with no threads.
  EXPECT_EQ(qrv_nr_ParallelExecutor_getNumberOfWorkers(&pool_), 1);
  std::atomic<int> counter{0};
  for (int i = 0; i < 4; ++i) {
    Job job{&counter, i == 2 ? STATUS_UNSUPPORTED : STATUS_OK};
    ASSERT_EQ(qrv_nr_ParallelExecutor_fork(&pool_, &countJob, &job, sizeof job), STATUS_OK);
  }
  // A fork beyond the queue's capacity without a join is refused and never runs.
  Job extra{&counter, STATUS_OK};
  // Nothing takes tasks off the queue before the join, so its four places are full. The fork has
  // to return at once, since waiting for room would not end.
  EXPECT_EQ(qrv_nr_ParallelExecutor_fork(&pool_, &countJob, &extra, sizeof extra), STATUS_BAD_STATE);
  EXPECT_EQ(counter.load(), 0);
  // One failing job among four sets the status of the join, yet does not keep the others from
  // running, as the count of 4 shows.
  EXPECT_EQ(qrv_nr_ParallelExecutor_join(&pool_), STATUS_UNSUPPORTED);
  EXPECT_EQ(counter.load(), 4);
  EXPECT_EQ(qrv_nr_ParallelExecutor_getNumberOfTasks(&pool_), 0);
}

TEST_F(SpatialExecutorTest, ARefusedReadyMadeTaskStaysTheCallers) {
  pool_.numWorkers = 0;
  pool_.callerJoins = 1;
  pool_.affinity = 0;
  ASSERT_EQ(qrv_nr_ParallelExecutor_init(&pool_, 4, 1), STATUS_OK);
  std::atomic<int> counter{0};
  Job job{&counter, STATUS_OK};
  qrv_nr_ParallelExecutorTask* first = qrv_nr_ParallelExecutor_newTask(&pool_, &countJob, &job, sizeof job);
  // This form takes only a payload size and leaves the payload unfilled, which does no harm since
  // the task is refused and does not run.
  qrv_nr_ParallelExecutorTask* second = qrv_nr_ParallelExecutor_newTask_v1(&pool_, &countJob, sizeof job);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(qrv_nr_ParallelExecutor_fork_v1(&pool_, first), STATUS_OK);
  EXPECT_EQ(qrv_nr_ParallelExecutor_fork_v1(&pool_, second), STATUS_BAD_STATE);
  // An accepted fork hands the task to the pool, while a refused one leaves it with the caller.
  // Without this delete, TearDown would find the heap not whole.
  EXPECT_EQ(qrv_nr_ParallelExecutor_deleteTask(&pool_, second), STATUS_OK);
  EXPECT_EQ(qrv_nr_ParallelExecutor_join(&pool_), STATUS_OK);
  EXPECT_EQ(counter.load(), 1);
  EXPECT_EQ(qrv_nr_ParallelExecutor_deleteTask(nullptr, first), STATUS_BAD_ARGUMENT);
}

TEST_F(SpatialExecutorTest, DestroyingWithQueuedTasksCancelsAndReportsThem) {
  // A separate pool is used because its destruction returns STATUS_CANCELLED, while TearDown
  // expects STATUS_OK from pool_. Both share heap_, so TearDown also checks that the cancelled
  // task's memory came back.
  Pool pool{};
  ASSERT_EQ(qrv_nr_construct_ParallelExecutor(&pool, heap_.env()), STATUS_OK);
  pool.numWorkers = 0;
  pool.callerJoins = 1;
  pool.affinity = 0;
  ASSERT_EQ(qrv_nr_ParallelExecutor_init(&pool, 4, 4), STATUS_OK);
  std::atomic<int> counter{0};
  Job job{&counter, STATUS_OK};
  ASSERT_EQ(qrv_nr_ParallelExecutor_fork(&pool, &countJob, &job, sizeof job), STATUS_OK);
  EXPECT_EQ(qrv_nr_destruct_ParallelExecutor(&pool), STATUS_CANCELLED);
  EXPECT_EQ(counter.load(), 0);
}

// Records the CPU mask of the thread that runs this index, in the slot for that index. The short
// sleep keeps the thread busy, so that other workers get a chance at the remaining indices.
KitStatus maskKernel(void* argument, int32_t index, int32_t) {
  static_cast<std::atomic<uint32_t>*>(argument)[index] = test::currentMask();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return STATUS_OK;
}

TEST_F(SpatialExecutorTest, AJoiningCallerIsPinnedFromInitUntilTheEnd) {
  const std::vector<int> cpus = test::allowedCpus();
  if (cpus.size() < 2) GTEST_SKIP() << "needs two CPUs";
  const int a = cpus[0], b = cpus[1];
  // Pinning changes the calling thread, so all of this runs on a thread of its own and leaves the
  // test runner's affinity alone.
  std::thread([&] {
    const uint32_t before = test::currentMask();
    Pool pool{};
    ASSERT_EQ(qrv_nr_construct_ParallelExecutor(&pool, heap_.env()), STATUS_OK);
    pool.numWorkers = 3;
    pool.callerJoins = 1;
    // One bit stands for each CPU, which requires CPU numbers below 32.
    pool.cpuMask = (1u << a) | (1u << b);
    ASSERT_EQ(qrv_nr_ParallelExecutor_init(&pool, 16, 16), STATUS_OK);
    EXPECT_EQ(test::currentMask(), 1u << a);
    std::atomic<uint32_t> masks[4] = {};
    KitStatus results = 1;
    ASSERT_EQ(qrv_nr_ParallelExecutor_execute(&pool, &maskKernel, masks, 4, &results), STATUS_OK);
    EXPECT_EQ(results, 0u);
    for (auto& m : masks) EXPECT_TRUE(m == (1u << a) || m == (1u << b)) << std::hex << m;
    EXPECT_EQ(test::currentMask(), 1u << a);  // a join does not free it
    // Worker i runs on the CPU list's entry i mod its length.
    qrv_nr_ParallelExecutor_applyAffinity(&pool, 3);
    // The list has two entries, so worker 3 gets entry 3 mod 2 = 1, which is b. Worker 0 is the
    // caller, and the next call puts it back on a.
    EXPECT_EQ(test::currentMask(), 1u << b);
    qrv_nr_ParallelExecutor_applyAffinity(&pool, 0);
    // Workers may still be starting after init returns, so the count is polled for about a second.
    // It reaches 4 with three threads and the joining caller.
    for (int i = 0; i < 1000 && qrv_nr_ParallelExecutor_getNumberOfActualWorkers(&pool) < 4; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(qrv_nr_ParallelExecutor_getNumberOfActualWorkers(&pool), 4);
    EXPECT_EQ(qrv_nr_destruct_ParallelExecutor(&pool), STATUS_OK);
    // Unpinned: every CPU that the system allows, which under a narrowed CPU set (taskset) is more
    // than the thread had.
    EXPECT_EQ(test::currentMask() & before, before);
  }).join();
}

TEST_F(SpatialExecutorTest, ManyRoundsOfForkJoinAndExecuteLoseNothing) {
  pool_.numWorkers = 3;
  pool_.callerJoins = 1;
  pool_.affinity = 0;
  ASSERT_EQ(qrv_nr_ParallelExecutor_init(&pool_, 16, 16), STATUS_OK);
  std::atomic<int> counter{0};
  const int rounds = test::testRounds(100);
  auto kernel = [](void* argument, int32_t, int32_t count) -> KitStatus {
    static_cast<std::atomic<int>*>(argument)->fetch_add(count);
    return STATUS_OK;
  };
  for (int r = 0; r < rounds; ++r) {
    for (int i = 0; i < 16; ++i) {
      // The one failing job moves along by a place each round, so its status must reach the join
      // wherever it sits among the sixteen.
      Job job{&counter, i == r % 16 ? STATUS_BAD_STATE : STATUS_OK};
      ASSERT_EQ(qrv_nr_ParallelExecutor_fork(&pool_, &countJob, &job, sizeof job), STATUS_OK);
    }
    ASSERT_EQ(qrv_nr_ParallelExecutor_join(&pool_), STATUS_BAD_STATE);
    std::atomic<int> sum{0};
    KitStatus results = 1;
    ASSERT_EQ(qrv_nr_ParallelExecutor_execute(&pool_, kernel, &sum, 8, &results), STATUS_OK);
    // The kernel adds the count it is given, 8, once for each of the 8 indices, so 64 shows that
    // none was skipped or run twice.
    ASSERT_EQ(sum.load(), 64);
  }
  EXPECT_EQ(counter.load(), 16 * rounds);
}

// The waits of an execute and of a join for work still running fail, as a stand-in for a system wait
// that reports an error: neither returns before the invocations and tasks, which use the caller's
// records, have ended, and both report the failure.
TEST_F(SpatialExecutorTest, AFailingWaitForRunningWorkStillWaitsForItsEnd) {
  pool_.numWorkers = 2;
  pool_.callerJoins = 0;
  pool_.affinity = 0;
  ASSERT_EQ(qrv_nr_ParallelExecutor_init(&pool_, 4, 8), STATUS_OK);
  auto(*const standIn)(qrv_nr_Condition*)->KitStatus = [](qrv_nr_Condition*) -> KitStatus {
    return STATUS_SYSTEM_ERROR;
  };
  // The real wait function is kept and put back at the end, because TearDown still destroys this
  // pool.
  auto* const realAwait = pool_.finishedQueue.notEmpty.await;
  pool_.finishedQueue.notEmpty.await = standIn;
  std::atomic<int> ended{0};
  auto slowly = [](void* argument, int32_t, int32_t) -> KitStatus {
    // The sleep makes it likely that the caller is already waiting when the work is still running,
    // so that the failing wait is actually reached.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    static_cast<std::atomic<int>*>(argument)->fetch_add(1);
    return STATUS_OK;
  };
  KitStatus results = 1;
  EXPECT_EQ(qrv_nr_ParallelExecutor_execute(&pool_, slowly, &ended, 2, &results), STATUS_SYSTEM_ERROR);
  EXPECT_EQ(ended.load(), 2);
  // The two channels stay apart: the returned status tells of the failed wait, while results holds
  // what the kernel or tasks returned.
  EXPECT_EQ(results, STATUS_OK);

  struct SlowJob {
    std::atomic<int>* ended;
  };
  auto slowJob = [](void* payload) -> KitStatus {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    static_cast<SlowJob*>(payload)->ended->fetch_add(1);
    return STATUS_UNSUPPORTED;
  };
  SlowJob job{&ended};
  for (int i = 0; i < 2; ++i)
    ASSERT_EQ(qrv_nr_ParallelExecutor_fork(&pool_, slowJob, &job, sizeof job), STATUS_OK);
  EXPECT_EQ(qrv_nr_ParallelExecutor_join2(&pool_, &results), STATUS_SYSTEM_ERROR);
  // Two invocations from the execute and two tasks from the join make 4. ended lives on this
  // stack, so an early return would leave workers writing to a dead variable.
  EXPECT_EQ(ended.load(), 4);
  EXPECT_EQ(results, STATUS_UNSUPPORTED);
  EXPECT_EQ(qrv_nr_ParallelExecutor_getNumberOfTasks(&pool_), 0);
  pool_.finishedQueue.notEmpty.await = realAwait;
}

// A worker's blocking hand-over of a finished task into a full finished queue fails, its wait for room
// replaced by a stand-in that reports an error: the task is still counted back, so that the join ends
// (it once waited for ever for the dropped task), and the task's status carries the failure.
TEST_F(SpatialExecutorTest, AFailingHandOverOfFinishedWorkStillReachesTheJoin) {
  pool_.numWorkers = 1;
  pool_.callerJoins = 0;
  pool_.affinity = 0;
  ASSERT_EQ(qrv_nr_ParallelExecutor_init(&pool_, 4, 2), STATUS_OK);
  static std::atomic<int> failedWaits;
  // The replacement is a plain function pointer and its lambda cannot capture, which is why the
  // counter is static. It is initialised only once per process, so a repeated run of the test
  // needs this reset.
  failedWaits = 0;
  auto* const realAwait = pool_.finishedQueue.notFull.await;
  pool_.finishedQueue.notFull.await = [](qrv_nr_Condition*) -> KitStatus {
    failedWaits.fetch_add(1);
    return STATUS_SYSTEM_ERROR;
  };
  std::atomic<bool> open{false};
  struct GatedJob {
    std::atomic<bool>* open;
  };
  auto gated = [](void* payload) -> KitStatus {
    while (!static_cast<GatedJob*>(payload)->open->load())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return STATUS_OK;
  };
  const GatedJob job{&open};
  auto waitFor = [](auto done) {
    // Polls for up to about five seconds, so a condition that is not met fails the test instead of
    // hanging it.
    for (int i = 0; i < 5000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
  };
  // The worker holds the first task; the next two fill the task queue, and once the gate opens the
  // third finds the finished queue full.
  ASSERT_EQ(qrv_nr_ParallelExecutor_fork(&pool_, gated, &job, sizeof job), STATUS_OK);
  // The worker must have taken the first task before the next two are forked. Otherwise three
  // tasks would compete for two places and a fork could be refused.
  ASSERT_TRUE(waitFor([&] { return qrv_nr_ParallelExecutor_getNumberOfWaitingTasks(&pool_) == 0; }));
  for (int i = 0; i < 2; ++i)
    ASSERT_EQ(qrv_nr_ParallelExecutor_fork(&pool_, gated, &job, sizeof job), STATUS_OK);
  open = true;
  // The join must not start earlier, because it would empty the finished queue and the worker
  // might find room without ever waiting.
  ASSERT_TRUE(waitFor([] { return failedWaits.load() > 0; }));
  KitStatus results = 0;
  EXPECT_EQ(qrv_nr_ParallelExecutor_join2(&pool_, &results), STATUS_OK);
  // The failure happened in a worker and not in the caller's own wait, so it appears in results
  // while the join itself returns STATUS_OK.
  EXPECT_EQ(results, STATUS_SYSTEM_ERROR);
  EXPECT_EQ(qrv_nr_ParallelExecutor_getNumberOfTasks(&pool_), 0);
  pool_.finishedQueue.notFull.await = realAwait;
}

TEST(SpatialExecutorHeap, EveryHeapSizeGivesAWorkingPoolOrOutOfMemoryAndLeavesNothingBehind) {
  int worked = 0;
  // Steps of 44 bytes try 181 sizes, from 256 to 8176, so that memory runs out at different points
  // of init or of the forks.
  for (uint32_t bytes = 256; bytes <= 8192; bytes += 44) {
    test::SpatialHeap heap(bytes);
    Pool pool{};
    ASSERT_EQ(qrv_nr_construct_ParallelExecutor(&pool, heap.env()), STATUS_OK);
    pool.numWorkers = 2;
    pool.affinity = 0;
    const KitStatus s = qrv_nr_ParallelExecutor_init(&pool, 4, 8);
    if (s == STATUS_OK) {
      ++worked;
      std::atomic<int> counter{0};
      KitStatus forks = STATUS_OK;
      for (int i = 0; i < 8; ++i) {
        Job job{&counter, STATUS_OK};
        // The queue has room for all eight tasks, so its capacity is no cause for a refusal. A
        // fork that fails for lack of memory must not run its job, which the comparison with the
        // counter checks.
        forks |= qrv_nr_ParallelExecutor_fork(&pool, &countJob, &job, sizeof job);
      }
      EXPECT_EQ(qrv_nr_ParallelExecutor_join(&pool), STATUS_OK) << bytes;
      EXPECT_EQ(counter.load() == 8, forks == STATUS_OK) << bytes;
    } else {
      // A worker whose block did not fit reports that, and nothing stays allocated.
      EXPECT_EQ(s, STATUS_NO_MEMORY) << bytes;
      EXPECT_TRUE(heap.whole()) << bytes;
    }
    EXPECT_EQ(qrv_nr_destruct_ParallelExecutor(&pool), STATUS_OK) << bytes;
    EXPECT_TRUE(heap.whole()) << bytes;
  }
  EXPECT_GT(worked, 0);
}

TEST_F(SpatialExecutorTest, BufferSizeCountsRecordsQueuesAndTasks) {
  // The expected size is made of 16 thread records, two queues of 16 places for waiting and
  // finished tasks, and 16 tasks with a 64-byte payload each. Counts of zero workers or a negative
  // last argument give -1.
  EXPECT_EQ(
      qrv_nr_ParallelExecutor_getBufferSize(16, 16, 64, 16),
      static_cast<int32_t>(16 * sizeof(qrv_nr_Thread) + 2 * qrv_nr_LinkedBlockingQueue_getBufferSize(16) +
                           16 * (64 + sizeof(qrv_nr_ParallelExecutorTask))));
  EXPECT_EQ(qrv_nr_ParallelExecutor_getBufferSize(0, 16, 64, 16), -1);
  EXPECT_EQ(qrv_nr_ParallelExecutor_getBufferSize(16, 16, 64, -1), -1);
  pool_.numWorkers = 0;
  // With no workers, and callerJoins not set as in the earlier tests, init refuses the pool.
  EXPECT_EQ(qrv_nr_ParallelExecutor_init(&pool_, 16, 16), STATUS_BAD_ARGUMENT);
}

}  // namespace
}  // namespace praxon
