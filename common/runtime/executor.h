#pragma once
// The fork/join thread pool of both kits. A caller forks tasks (a function and a byte copy of its
// argument block) and joins, which waits for every forked task and gives the bitwise or of their
// statuses; `execute` runs one kernel a given number of times in parallel. Workers and the joiner meet
// only in two bounded queues and a few atomic counters.
//
// Besides what common/runtime/blocking_queue.h asks of the policy P:
//   using Pool, Task, Thread                       the kit's records (Pool derives from ExecutorRecord)
//   static void constructThread(Thread*, Env*)
//   static KitStatus startThread(Thread*, ThreadFunction, void* argument)
//   static KitStatus joinThread(Thread*)           the join's status ORed with the thread's result
//   static KitStatus destructThread(Thread*)
//   static void pinCallerToRun(Pool*)              before a joining caller runs queued work
//   static void releaseCallerAfterRun(Pool*)       when it has run out of queued work
//   static void pinCallerAtInit(Pool*)             after a successful init
//   static void releaseCallerAtDestruct(Pool*)     first thing of a destruction
// The kit's further settings (the Settings member) are kept across a reset like the four common ones.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "common/runtime/blocking_queue.h"
#include "common/runtime/system.h"
#include "common/runtime/thread_body.h"

namespace praxon::rt {

using TaskFunction = KitStatus (*)(void* payload);
using KernelFunction = KitStatus (*)(void* argument, int32_t index, int32_t count);

// The header of a task block; the payload follows it.
struct TaskRecord {
  KitStatus status;  // 0 when made; the function's result once run; STATUS_CANCELLED when cancelled
  TaskFunction function;
};

inline constexpr int32_t kMaxCpuList = 32;

// The further settings of a kit that has none; it takes no room in the record.
struct NoSettings {};

template <class Env, class Queue, class Thread, class Settings>
struct ExecutorRecord {
  Env* env;
  int32_t numWorkers;                       // -1: online processors, less one when the caller joins in
  int32_t callerJoins;                      // 1: the joining thread runs queued work itself, as worker 0
  int32_t affinity;                         // 1: workers pin themselves to the CPUs of the list
  uint32_t cpuMask;                         // bit i puts CPU i into the CPU list
  [[no_unique_address]] Settings settings;  // what one kit adds to the four
  int32_t shutdown;                         // atomic
  int32_t threadCapacity;
  int32_t started;
  int32_t workerIndex;  // atomic; the index of the next worker to start running
  int32_t outstanding;  // atomic; tasks forked or submitted and not yet collected
  Queue taskQueue;
  Queue finishedQueue;
  Thread* threads;               // threadCapacity records in the heap; nullptr until initialised
  uint8_t cpuList[kMaxCpuList];  // the CPUs of the mask, in increasing order
  int32_t cpuListLength;
  uint32_t kernelResult;  // atomic; or of the current execute's kernel statuses
  KernelFunction kernel;
  void* kernelArgument;
  int32_t nextKernelIndex;  // atomic
  int32_t kernelCount;
};

template <class P>
struct Executor {
  using Env = typename P::Env;
  using Pool = typename P::Pool;
  using Task = typename P::Task;
  using Q = BlockingQueue<P>;

  static constexpr size_t kTaskAlignment = alignof(std::max_align_t);

  // Heap bytes of a pool and `tasks` tasks of `payloadBytes`, without block headers; -1 when a
  // capacity is below 1, a size or count negative, or the sum beyond 32 bits.
  static int32_t bufferSize(int32_t threads, int32_t queueCapacity, int32_t payloadBytes, int32_t tasks) {
    if (threads < 1 || queueCapacity < 1 || payloadBytes < 0 || tasks < 0) return -1;
    const int64_t bytes = int64_t{threads} * int64_t{sizeof(typename P::Thread)} +
                          2 * int64_t{Q::bufferSize(queueCapacity)} +
                          int64_t{tasks} * (int64_t{payloadBytes} + int64_t{sizeof(Task)});
    return bytes > std::numeric_limits<int32_t>::max() ? -1 : static_cast<int32_t>(bytes);
  }

  static void construct(Pool* pool, Env* env) {
    *pool = Pool{};
    pool->env = env;
    Q::construct(&pool->taskQueue, env);
    Q::construct(&pool->finishedQueue, env);
    pool->numWorkers = -1;
    pool->callerJoins = 0;
    pool->affinity = 1;
  }

  // Destructs and constructs again, keeping the Env and the settings.
  static KitStatus reset(Pool* pool) {
    Pool settings{};
    keepSettings(*pool, &settings);
    Env* env = pool->env;
    // A destruction that reports a status has still cleared the pool, unless its queues kept items.
    bool cleared = false;
    const KitStatus s = destruct(pool, &cleared);
    if (cleared) {
      construct(pool, env);
      keepSettings(settings, pool);
    }
    return s;
  }

  static KitStatus init(Pool* pool, int32_t threadCapacity, int32_t queueCapacity) {
    if (!pool || threadCapacity < 1 || queueCapacity < 1) return STATUS_BAD_ARGUMENT;
    if (pool->numWorkers == 0 && !pool->callerJoins) return STATUS_BAD_ARGUMENT;  // nobody would run tasks
    if (uint64_t{sizeof(typename P::Thread)} * uint64_t(threadCapacity) > std::numeric_limits<int32_t>::max())
      return STATUS_BAD_ARGUMENT;
    PRAXON_TRY(reset(pool));
    pool->shutdown = 0;
    pool->threadCapacity = threadCapacity;
    pool->workerIndex = joinFlag(pool);
    pool->outstanding = 0;
    KitStatus s = Q::init(&pool->taskQueue, queueCapacity);
    if (s == STATUS_OK) s = Q::init(&pool->finishedQueue, queueCapacity);
    if (s != STATUS_OK) return s | abandonInit(pool);
    pool->cpuListLength = 0;
    for (int32_t cpu = 0; cpu < kMaxCpuList; ++cpu)
      if (pool->cpuMask & (1u << cpu)) pool->cpuList[pool->cpuListLength++] = static_cast<uint8_t>(cpu);

    const size_t tableBytes = sizeof(typename P::Thread) * static_cast<size_t>(threadCapacity);
    pool->threads =
        static_cast<typename P::Thread*>(P::allocate(pool->env, tableBytes, alignof(typename P::Thread)));
    if (!pool->threads) return STATUS_NO_MEMORY | abandonInit(pool);
    for (int32_t i = 0; i < threadCapacity; ++i) P::constructThread(&pool->threads[i], pool->env);

    s = startWorkers(pool);
    if (s != STATUS_OK) return s | abandonInit(pool);
    P::pinCallerAtInit(pool);
    return STATUS_OK;
  }

  static KitStatus destruct(Pool* pool) {
    bool cleared = false;
    return destruct(pool, &cleared);
  }

  // `*cleared` tells whether the pool was zeroed (everything released, whatever the status).
  static KitStatus destruct(Pool* pool, bool* cleared) {
    if (!pool) return STATUS_BAD_ARGUMENT;
    P::releaseCallerAtDestruct(pool);
    KitStatus s = STATUS_OK;
    if (pool->threads) {
      s |= shutdown(pool);
      s |= join(pool);
      s |= releaseThreads(pool);
      if (pool->callerJoins && std::atomic_ref<int32_t>(pool->workerIndex).fetch_sub(1) - 1 != 0)
        s |= STATUS_BAD_STATE;  // a worker never left
    }
    // Queues that still hold items keep the pool as it is, to be looked at.
    const KitStatus q = Q::destruct(&pool->taskQueue);
    if (q != STATUS_OK) return s | q;
    const KitStatus f = Q::destruct(&pool->finishedQueue);
    if (f != STATUS_OK) return s | f;
    *pool = Pool{};
    *cleared = true;
    return s;
  }

  // Cancels every queued task and refuses later forks. Cancelled tasks still come back to a join.
  static KitStatus shutdown(Pool* pool) {
    if (!pool) return STATUS_BAD_ARGUMENT;
    flag(pool->shutdown).store(1);
    while (void* item = Q::poll(&pool->taskQueue)) {
      if (item == stopMarker()) {
        Q::offer(&pool->taskQueue, item);
        break;
      }
      cancel(pool, item);
      if (!Q::offer(&pool->finishedQueue, item)) {
        // No room for it yet: it goes back, and the worker or joiner that takes it cancels it.
        if (!Q::offer(&pool->taskQueue, item)) return STATUS_BAD_STATE | collectLost(pool, item);
        break;
      }
    }
    return STATUS_OK;
  }

  static Task* newTask(Pool* pool, TaskFunction function, const void* payload, int32_t payloadBytes) {
    if (payloadBytes != 0 && !payload) return nullptr;
    Task* task = newBlankTask(pool, function, payloadBytes);
    if (task && payloadBytes > 0) std::memcpy(payloadOf(task), payload, static_cast<size_t>(payloadBytes));
    return task;
  }

  // A task with a zeroed payload, for a caller that fills it in place.
  static Task* newBlankTask(Pool* pool, TaskFunction function, int32_t payloadBytes) {
    if (!pool || !function || payloadBytes < 0) return nullptr;
    if (payloadBytes > std::numeric_limits<int32_t>::max() - int32_t{sizeof(Task)}) return nullptr;
    const size_t bytes = sizeof(Task) + static_cast<size_t>(payloadBytes);
    auto* task = static_cast<Task*>(P::allocate(pool->env, bytes, kTaskAlignment));
    if (!task) return nullptr;
    std::memset(static_cast<void*>(task), 0, bytes);
    task->function = function;
    return task;
  }

  static KitStatus deleteTask(Pool* pool, Task* task) {
    if (!pool || !task) return STATUS_BAD_ARGUMENT;
    return P::release(pool->env, task, kTaskAlignment);
  }

  static KitStatus fork(Pool* pool, TaskFunction function, const void* payload, int32_t payloadBytes) {
    if (!function || payloadBytes < 0 || (payloadBytes != 0 && !payload)) return STATUS_BAD_ARGUMENT;
    if (!pool) return function(const_cast<void*>(payload));
    if (!pool->threads) return STATUS_BAD_STATE;
    if (flag(pool->shutdown).load()) return STATUS_CANCELLED;
    Task* task = newTask(pool, function, payload, payloadBytes);
    if (!task) return STATUS_NO_MEMORY;
    bool queued = false;
    const KitStatus s = submit(pool, task, &queued);
    // A task that the full queue refused would never run; nobody else holds it.
    if (!queued) deleteTask(pool, task);
    return s;
  }

  // Queues a ready-made task; `*queued` says whether it went in (a worker that failed to start is
  // reported all the same). A refused task stays its caller's.
  static KitStatus submit(Pool* pool, Task* task, bool* queued) {
    *queued = false;
    if (!pool || !task) return STATUS_BAD_ARGUMENT;
    if (!pool->threads) return STATUS_BAD_STATE;
    const KitStatus s = startWorkers(pool);
    outstanding(pool).fetch_add(1);
    *queued = Q::offer(&pool->taskQueue, task) != 0;
    if (!*queued) {
      outstanding(pool).fetch_sub(1);
      return s | STATUS_BAD_STATE;
    }
    return s;
  }

  // Waits for every outstanding task; `*results` gets the or of their statuses.
  static KitStatus join2(Pool* pool, KitStatus* results) {
    KitStatus collected = STATUS_OK;
    const KitStatus s = pool ? collect(pool, &collected) : STATUS_OK;
    if (results) *results = collected;
    return s;
  }

  static KitStatus join(Pool* pool) {
    KitStatus results = STATUS_OK;
    return join2(pool, &results) | results;
  }

  // Runs kernel(argument, i, n) for i = 0 .. n - 1 across the workers; n is `count`, or when that is
  // below 1 the number of workers (the joining caller included). `*results` gets the or of the kernel
  // statuses. Not for a pool with forked tasks outstanding.
  static KitStatus execute(Pool* pool, KernelFunction kernel, void* argument, int32_t count,
                           KitStatus* results) {
    if (!kernel) return STATUS_BAD_ARGUMENT;
    if (!pool) {
      const int32_t n = count > 1 ? count : 1;
      KitStatus r = STATUS_OK;
      for (int32_t i = 0; i < n; ++i) r |= kernel(argument, i, n);
      if (results) *results = r;
      return STATUS_OK;
    }
    if (!pool->threads) return STATUS_BAD_STATE;
    KitStatus s = startWorkers(pool);
    pool->kernel = kernel;
    pool->kernelArgument = argument;
    kernelResult(pool).store(STATUS_OK);
    std::atomic_ref<int32_t>(pool->nextKernelIndex).store(0);
    pool->kernelCount = count > 0 ? count : pool->started + joinFlag(pool);

    int32_t pending = 0;  // tokens queued and not yet back
    for (int32_t i = 0; i < pool->kernelCount; ++i) {
      if (!Q::offer(&pool->taskQueue, pool)) {
        s |= STATUS_BAD_STATE;  // the invocations from i on never run
        break;
      }
      ++pending;
    }
    if (pool->callerJoins) pending -= runQueued(pool, &s);
    // Every queued token comes back before anything is dropped: until then a worker may be inside
    // the kernel, on the caller's argument.
    while (pending > 0) {
      void* item = takeFinished(pool, &s);
      if (item == pool) {
        --pending;
      } else {
        s |= STATUS_BAD_STATE | collectLost(pool, item);
      }
    }
    for (Queue* q : {&pool->taskQueue, &pool->finishedQueue})
      while (void* item = Q::poll(q)) {
        if (item != pool) s |= STATUS_BAD_STATE | collectLost(pool, item);
      }
    if (results) *results = kernelResult(pool).load();
    return s;
  }

  // Queue access for callers that manage their own tasks: 1 when the task went in, else 0.
  static int32_t submitWith(Pool* pool, Task* task, int32_t wait) {
    if (!pool || !task) return 0;
    outstanding(pool).fetch_add(1);
    const int32_t queued = Q::enqueue(&pool->taskQueue, task, wait);
    if (!queued) outstanding(pool).fetch_sub(1);
    return queued;
  }
  static Task* collectWith(Pool* pool, int32_t wait) {
    if (!pool) return nullptr;
    void* item = Q::dequeue(&pool->finishedQueue, wait);
    if (item) outstanding(pool).fetch_sub(1);
    return static_cast<Task*>(item);
  }

  static int32_t numberOfTasks(Pool* pool) { return pool ? outstanding(pool).load() : -1; }
  static int32_t numberOfWaitingTasks(Pool* pool) { return pool ? Q::size(&pool->taskQueue) : -1; }
  static int32_t numberOfFinishedTasks(Pool* pool) { return pool ? Q::size(&pool->finishedQueue) : -1; }

  static void* payloadOf(Task* task) { return reinterpret_cast<uint8_t*>(task) + sizeof(Task); }

  // Pins the calling thread as worker `index`: to the index-th CPU of the list, cyclically, or to CPU
  // `index` when there is no list. A thread that cannot be pinned runs unpinned.
  static void pinAsWorker(const Pool* pool, int32_t index) {
    const int32_t n = pool->cpuListLength;
    const int32_t cpu = n > 0 ? pool->cpuList[index % n] : index;
    pinCallingThread(cpu < kMaxCpuList ? 1u << cpu : 0u);
  }

  static int32_t joinFlag(const Pool* pool) { return pool->callerJoins ? 1 : 0; }

  // The steps behind the operations above.
  using Queue = typename P::Queue;

  static std::atomic_ref<int32_t> flag(int32_t& word) { return std::atomic_ref<int32_t>(word); }
  static std::atomic_ref<int32_t> outstanding(Pool* pool) {
    return std::atomic_ref<int32_t>(pool->outstanding);
  }
  static std::atomic_ref<uint32_t> kernelResult(Pool* pool) {
    return std::atomic_ref<uint32_t>(pool->kernelResult);
  }

  // A private object whose address is never a task: queued, it tells each worker in turn to end.
  static void* stopMarker() {
    static char marker;
    return &marker;
  }

  static void keepSettings(const Pool& from, Pool* to) {
    to->numWorkers = from.numWorkers;
    to->callerJoins = from.callerJoins;
    to->affinity = from.affinity;
    to->cpuMask = from.cpuMask;
    to->settings = from.settings;
  }

  // The start rule, applied at init and again at every fork and execute so that workers missing after
  // a failed start are started later.
  static KitStatus startWorkers(Pool* pool) {
    const int32_t j = joinFlag(pool);
    const int32_t target = pool->numWorkers >= 0 ? pool->numWorkers : onlineProcessors() - j;
    int32_t limit = target > pool->started ? target : pool->started;
    const int32_t queueLimit = Q::capacity(&pool->taskQueue) - j;
    if (limit > queueLimit) limit = queueLimit;
    if (limit > pool->threadCapacity) limit = pool->threadCapacity;
    while (pool->started < limit) {
      const KitStatus s = P::startThread(&pool->threads[pool->started], &workerMain, pool);
      if (s != STATUS_OK) return s;
      ++pool->started;
    }
    return STATUS_OK;
  }

  // Back to the constructed state after a failed init: workers stopped, table and queues released.
  static KitStatus abandonInit(Pool* pool) {
    KitStatus s = STATUS_OK;
    if (pool->threads) s |= releaseThreads(pool);
    return s | reset(pool);
  }

  // Stops the started workers and releases the thread table.
  static KitStatus releaseThreads(Pool* pool) {
    KitStatus s = stopWorkers(pool);
    if (pool->started != 0) s |= STATUS_BAD_STATE;
    for (int32_t i = 0; i < pool->threadCapacity; ++i) s |= P::destructThread(&pool->threads[i]);
    s |= P::release(pool->env, pool->threads, alignof(typename P::Thread));
    pool->threads = nullptr;
    return s;
  }

  static KitStatus stopWorkers(Pool* pool) {
    if (!Q::put(&pool->taskQueue, stopMarker())) return STATUS_BAD_STATE;
    for (int32_t i = 0; i < pool->started; ++i) {
      const KitStatus s = P::joinThread(&pool->threads[i]);
      if (s != STATUS_OK) return s;
    }
    pool->started = 0;
    const bool onlyMarker = Q::poll(&pool->taskQueue) == stopMarker();
    return onlyMarker && !Q::poll(&pool->taskQueue) ? STATUS_OK : STATUS_BAD_STATE;
  }

  static void runKernelStep(Pool* pool) {
    const int32_t index = std::atomic_ref<int32_t>(pool->nextKernelIndex).fetch_add(1);
    kernelResult(pool).fetch_or(pool->kernel(pool->kernelArgument, index, pool->kernelCount));
  }

  // A kernel token that is not run reports the cancellation in the kernel result; the token is the
  // pool itself and carries no status of its own.
  static void cancel(Pool* pool, void* item) {
    if (item == pool) {
      kernelResult(pool).fetch_or(STATUS_CANCELLED);
    } else {
      static_cast<Task*>(item)->status = STATUS_CANCELLED;
    }
  }

  static void runItem(Pool* pool, void* item) {
    if (flag(pool->shutdown).load()) {
      cancel(pool, item);
    } else if (item == pool) {
      runKernelStep(pool);
    } else {
      auto* task = static_cast<Task*>(item);
      task->status = task->function(payloadOf(task));
    }
  }

  // A task that could not be handed back through the finished queue is collected at once, so that
  // its status is kept and no join waits for it. Returns the status of its release.
  static KitStatus collectLost(Pool* pool, void* item, KitStatus* results = nullptr) {
    if (item == pool || item == stopMarker()) return STATUS_OK;
    auto* task = static_cast<Task*>(item);
    if (results) *results |= task->status;
    outstanding(pool).fetch_sub(1);
    return deleteTask(pool, task);
  }

  // The joining caller runs what is queued, as a worker does. Returns the number of kernel tokens it
  // ran that found no room in the finished queue; their work is done all the same.
  static int32_t runQueued(Pool* pool, KitStatus* s, KitStatus* results = nullptr) {
    int32_t tokensKept = 0;
    P::pinCallerToRun(pool);
    while (void* item = Q::poll(&pool->taskQueue)) {
      if (item == stopMarker()) {
        Q::offer(&pool->taskQueue, item);
        break;
      }
      runItem(pool, item);
      if (Q::offer(&pool->finishedQueue, item)) continue;
      if (item == pool) {
        ++tokensKept;
      } else {
        KitStatus kept = STATUS_OK;
        *s |= collectLost(pool, item, &kept);
        if (results) *results |= kept;
      }
    }
    P::releaseCallerAfterRun(pool);
    return tokensKept;
  }

  // Waits for every outstanding task, whatever fails meanwhile: until the last is back, a worker may be
  // running one on the caller's records. The failures are ORed into the status.
  static KitStatus collect(Pool* pool, KitStatus* results) {
    KitStatus s = STATUS_OK;
    if (pool->callerJoins && pool->threads) runQueued(pool, &s, results);
    while (outstanding(pool).load() > 0) {
      void* item = takeFinished(pool, &s);
      if (item == pool) continue;  // a token of an execute is not a task
      auto* task = static_cast<Task*>(item);
      *results |= task->status;
      s |= deleteTask(pool, task);
      outstanding(pool).fetch_sub(1);
    }
    return s;
  }

  // The next item of the finished queue, for a caller that waits for its work to come back. A blocking
  // take that fails (its lock or its wait reported an error) ends no wait, since the work may still be
  // running on the caller's records: the queue is polled each millisecond until the item is there, and
  // `*s` gets STATUS_SYSTEM_ERROR.
  static void* takeFinished(Pool* pool, KitStatus* s) {
    void* item = Q::take(&pool->finishedQueue);
    if (item) return item;
    *s |= STATUS_SYSTEM_ERROR;
    while (!(item = Q::poll(&pool->finishedQueue))) pollPause();
    return item;
  }

  // Hands an item to a queue that someone waits on, as takeFinished takes one: a blocking put that
  // fails drops nothing, since its waiter would then wait for ever; the item is offered each
  // millisecond until there is room. `failed` runs first, while the item is still the caller's, so that
  // the failure travels with it. False when the blocking put failed.
  template <class Failed>
  static bool handOver(Queue* q, void* item, Failed failed) {
    if (Q::put(q, item)) return true;
    failed();
    while (!Q::offer(q, item)) pollPause();
    return false;
  }

  static void pollPause() {
    constexpr timespec kPollPause{0, 1000000};
    nanosleep(&kPollPause, nullptr);
  }

  static KitStatus workerMain(void* argument) {
    auto* pool = static_cast<Pool*>(argument);
    const int32_t index = std::atomic_ref<int32_t>(pool->workerIndex).fetch_add(1);
    if (pool->affinity) pinAsWorker(pool, index);
    for (;;) {
      void* item = Q::take(&pool->taskQueue);
      if (!item || item == stopMarker()) {
        // The marker goes back for the next worker, whose thread is joined next.
        const bool passedOn = item && handOver(&pool->taskQueue, item, [] {});
        std::atomic_ref<int32_t>(pool->workerIndex).fetch_sub(1);
        return passedOn ? STATUS_OK : STATUS_SYSTEM_ERROR;
      }
      runItem(pool, item);
      // The joiner counts every item back; a failed hand-over reaches it in the item's status (for a
      // kernel token, in the kernel result).
      handOver(&pool->finishedQueue, item, [&] {
        if (item == pool) {
          kernelResult(pool).fetch_or(STATUS_SYSTEM_ERROR);
        } else {
          static_cast<Task*>(item)->status |= STATUS_SYSTEM_ERROR;
        }
      });
      if (pool->affinity) pinAsWorker(pool, index);  // a task may have moved the thread
    }
  }
};

}  // namespace praxon::rt
