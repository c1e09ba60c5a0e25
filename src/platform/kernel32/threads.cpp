// Threads on pthreads, thread ids and remembered priorities.
#include "platform/kernel32/kernel32_threads.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>

#include "platform/core/lasterror.h"
#include "platform/core/registry.h"
#include "platform/kernel32/kernel32_sync.h"

namespace {

// Runs each created thread as a detached pthread and keeps what a handle can be asked for: its end
// and a priority. CreateThread puts a threadobj in the handle table and passes it in a heap record
// to trampoline, which adopts its id and state into thread-locals, runs the routine and calls
// finish to wake waiters. Priorities and the priority class are only stored and read back, not
// passed to the scheduler. Threads started elsewhere get an id and state on first use.
constexpr uintptr_t currentprocess = uintptr_t(-1);
constexpr uintptr_t currentthread = uintptr_t(-2);

// Ids go 4, 8, 12 and so on; starting above 0 lets t_id use 0 for "none yet".
std::atomic<DWORD> g_nextid{4};
DWORD newthreadid() { return g_nextid.fetch_add(4); }

// What other threads may ask about a thread (its priority), shared by its handle and itself.
struct threadstate {
  std::atomic<INT> priority{THREAD_PRIORITY_NORMAL};
};

thread_local DWORD t_id = 0;
// In a thread made by CreateThread this is the object its threadobj holds, so a priority set
// through the handle is also seen through GetCurrentThread, and the reverse.
thread_local std::shared_ptr<threadstate> t_state;

std::shared_ptr<threadstate> currentstate() {
  if (!t_state) t_state = std::make_shared<threadstate>();
  return t_state;
}

struct threadobj : plat__waitable {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  DWORD exitcode = STILL_ACTIVE;
  DWORD id = 0;
  std::shared_ptr<threadstate> state = std::make_shared<threadstate>();

  // done never goes back to false, so a wait after the thread's end succeeds at once, however
  // often it is repeated.
  DWORD waitfor(DWORD ms) override {
    std::unique_lock<std::mutex> l(m);
    return plat__waituntil(l, cv, ms, [&] { return done; }) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
  }
  void finish(DWORD code) {
    // Changing done under m keeps a waiter from testing it and then sleeping past the notify.
    std::lock_guard<std::mutex> l(m);
    exitcode = code;
    done = true;
    cv.notify_all();
  }
};

// The shared pointer keeps the threadobj alive even if the handle is closed before the thread gets
// going.
struct launch {
  std::shared_ptr<threadobj> obj;
  LPTHREAD_START_ROUTINE start;
  LPVOID param;
};

// An exception leaving a thread's routine ends that thread with this code instead of the process.
constexpr DWORD exitonexception = 1067;

void* trampoline(void* arg) {
  std::unique_ptr<launch> l(static_cast<launch*>(arg));
  // Must come before the routine runs, or plat__currentthreadid would draw a new id that differs
  // from the one given to the creator.
  t_id = l->obj->id;
  t_state = l->obj->state;
  DWORD code = exitonexception;
  try {
    code = l->start(l->param);
  } catch (...) {
  }
  l->obj->finish(code);
  return nullptr;
}

std::atomic<DWORD> g_priorityclass{NORMAL_PRIORITY_CLASS};

bool validpriority(INT p) {
  switch (p) {
    case THREAD_PRIORITY_IDLE:
    case THREAD_PRIORITY_LOWEST:
    case THREAD_PRIORITY_BELOW_NORMAL:
    case THREAD_PRIORITY_NORMAL:
    case THREAD_PRIORITY_ABOVE_NORMAL:
    case THREAD_PRIORITY_HIGHEST:
    case THREAD_PRIORITY_TIME_CRITICAL: return true;
    default: return false;
  }
}

bool validclass(DWORD c) {
  switch (c) {
    case IDLE_PRIORITY_CLASS:
    case BELOW_NORMAL_PRIORITY_CLASS:
    case NORMAL_PRIORITY_CLASS:
    case ABOVE_NORMAL_PRIORITY_CLASS:
    case HIGH_PRIORITY_CLASS:
    case REALTIME_PRIORITY_CLASS: return true;
    default: return false;
  }
}

std::shared_ptr<threadstate> stateof(HANDLE h) {
  // The pseudo handle is a fixed value, not a table entry, so it is compared before the lookup.
  if (plat__handlevalue(h) == currentthread) return currentstate();
  if (auto t = plat__handleas<threadobj>(h)) return t->state;
  plat__setlasterror(ERROR_INVALID_HANDLE);
  return nullptr;
}

}  // namespace

DWORD plat__currentthreadid() {
  if (!t_id) t_id = newthreadid();
  return t_id;
}

namespace kernel32 {

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                    DWORD dwCreationFlags, LPDWORD lpThreadId) {
  if (!lpStartAddress) {
    plat__setlasterror(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Suspended creation needs ResumeThread, which the layer does not offer.
  if (dwCreationFlags & CREATE_SUSPENDED) {
    plat__setlasterror(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  try {
    auto obj = std::make_shared<threadobj>();
    obj->id = newthreadid();
    uintptr_t v = plat__handleadd(obj);
    if (!v) {
      plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Nobody joins these threads; their end is reported through finish instead.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // A size of 0 keeps the pthread default. Others are clamped: 64 KiB becomes 256 KiB, 1 MiB
    // stays, 1 GiB becomes 256 MiB.
    if (dwStackSize > 0) {
      // The sanitizers need room of their own on top of what the routine asked for.
      SIZE_T want = std::clamp<SIZE_T>(dwStackSize, 256 * 1024, SIZE_T(256) << 20);
      pthread_attr_setstacksize(&attr, want);
    }
    auto* l = new launch{obj, lpStartAddress, lpParameter};
    pthread_t tid;
    int rc = pthread_create(&tid, &attr, trampoline, l);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
      // trampoline never ran, so the record is still owned here, and the handle must be taken back
      // too.
      delete l;
      plat__handleremove(v);
      plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    // Read from obj, since the new thread owns l by now and may have freed it.
    if (lpThreadId) *lpThreadId = obj->id;
    return plat__tohandle<HANDLE>(v);
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

HANDLE GetCurrentThread() { return plat__tohandle<HANDLE>(currentthread); }

DWORD GetCurrentThreadId() { return plat__currentthreadid(); }

BOOL SetThreadPriority(HANDLE hThread, INT nPriority) {
  auto s = stateof(hThread);
  if (!s) return FALSE;
  if (!validpriority(nPriority)) {
    plat__setlasterror(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  s->priority.store(nPriority);
  return TRUE;
}

INT GetThreadPriority(HANDLE hThread) {
  auto s = stateof(hThread);
  return s ? s->priority.load() : THREAD_PRIORITY_ERROR_RETURN;
}

BOOL SetPriorityClass(HANDLE hProcess, DWORD dwPriorityClass) {
  if (plat__handlevalue(hProcess) != currentprocess) {
    plat__setlasterror(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!validclass(dwPriorityClass)) {
    plat__setlasterror(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  g_priorityclass.store(dwPriorityClass);
  return TRUE;
}

DWORD GetPriorityClass(HANDLE hProcess) {
  if (plat__handlevalue(hProcess) != currentprocess) {
    plat__setlasterror(ERROR_INVALID_HANDLE);
    // 0 is none of the classes validclass accepts, so it can only mean failure.
    return 0;
  }
  return g_priorityclass.load();
}

}  // namespace kernel32

static const int reg = (plat__registerexports("kernel32", {
  PLAT_EXPORT(kernel32, CreateThread),
  PLAT_EXPORT(kernel32, GetCurrentThread),
  PLAT_EXPORT(kernel32, GetCurrentThreadId),
  PLAT_EXPORT(kernel32, SetThreadPriority),
  PLAT_EXPORT(kernel32, GetThreadPriority),
  PLAT_EXPORT(kernel32, SetPriorityClass),
  PLAT_EXPORT(kernel32, GetPriorityClass),
}), 0);
