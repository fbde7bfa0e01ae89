#pragma once
// What a started platform thread needs: its handle, the function it runs, the argument and the status
// that the function returned. Both kits keep these four fields in this order, one inside its thread
// record, the other in a heap block that the record points at.

#include <pthread.h>

#include "common/status.h"

namespace praxon::rt {

using ThreadFunction = KitStatus (*)(void* argument);

struct ThreadBody {
  pthread_t handle;
  KitStatus result;  // 0 until the function has returned
  ThreadFunction function;
  void* argument;
};

inline void* runThreadBody(void* body) {
  auto* b = static_cast<ThreadBody*>(body);
  b->result = b->function(b->argument);
  return nullptr;
}

// Starts `function(argument)` on a new thread with default attributes. The body must stay in place
// until the thread is joined.
inline KitStatus startThreadBody(ThreadBody* body, ThreadFunction function, void* argument) {
  body->function = function;
  body->argument = argument;
  body->result = STATUS_OK;
  return pthread_create(&body->handle, nullptr, &runThreadBody, body) == 0 ? STATUS_OK : STATUS_SYSTEM_ERROR;
}

// Waits for the thread to end; afterwards `result` holds what its function returned.
inline KitStatus joinThreadBody(ThreadBody* body) {
  return pthread_join(body->handle, nullptr) == 0 ? STATUS_OK : STATUS_SYSTEM_ERROR;
}

}  // namespace praxon::rt
