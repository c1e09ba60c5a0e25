// Events, mutexes, single-object waits and CloseHandle.
#include "platform/kernel32/kernel32_sync.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/lasterror.h"
#include "platform/core/registry.h"
#include "platform/kernel32/kernel32_memory.h"
#include "platform/kernel32/kernel32_threads.h"

namespace {

using steady = std::chrono::steady_clock;

struct eventobj : plat__waitable {
  std::mutex m;
  std::condition_variable cv;
  bool manual = false;
  bool signalled = false;
  uint64_t pulses = 0;  // manual reset: a pulse releases everyone waiting at that moment
  int waiters = 0;
  int pulsetokens = 0;  // auto reset: each pulse releases one waiting thread
  // A periodic timer that sets this event (plat__eventtickstart): the next boundary and the period.
  bool ticking = false;
  steady::time_point nexttick;
  steady::duration tickperiod{};
  // While such a timer runs, waiters sleep on this word (changed by anything that may end a wait)
  // rather than on the condition variable: a condition wait hands the mutex back marked contended,
  // which costs a wake-up system call on every release, a thousand times a second for a loop pacer.
  std::atomic<uint32_t> word{0};
  int wordwaiters = 0;

  // Call with m held: waiters on the word look again.
  void notifyword() {
    if (wordwaiters == 0) return;
    word.fetch_add(1);
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
  }
  // Sleeps with m released until the word changes or the monotonic clock reaches `until`.
  void sleepword(std::unique_lock<std::mutex>& l, steady::time_point until) {
    const uint32_t seen = word.load();
    ++wordwaiters;
    l.unlock();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(until.time_since_epoch()).count();
    timespec ts{};
    ts.tv_sec = ns / 1000000000;
    ts.tv_nsec = ns % 1000000000;
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_BITSET_PRIVATE, seen, &ts, nullptr,
            FUTEX_BITSET_MATCH_ANY);
    l.lock();
    --wordwaiters;
  }

  // Call with m held: a boundary that has passed sets the event; later ones keep their phase, and
  // boundaries missed while nobody looked count once, as a timer skips ticks it missed.
  void applyticks() {
    if (!ticking) return;
    const steady::time_point now = steady::now();
    if (now < nexttick) return;
    signalled = true;
    nexttick += ((now - nexttick) / tickperiod + 1) * tickperiod;
  }

  DWORD waitfor(DWORD ms) override {
    std::unique_lock<std::mutex> l(m);
    uint64_t seen = pulses;
    ++waiters;
    auto ready = [&] {
      applyticks();
      if (signalled) {
        if (!manual) signalled = false;
        return true;
      }
      if (manual) return pulses != seen;
      if (pulsetokens > 0) {
        --pulsetokens;
        return true;
      }
      return false;
    };
    // The deadline is absolute; while a periodic timer sets the event, each sleep ends at its next
    // boundary at the latest (a timer may also start or stop during the wait).
    const bool forever = ms == INFINITE;
    const steady::time_point deadline = steady::now() + std::chrono::milliseconds(forever ? 0 : ms);
    bool got;
    for (;;) {
      if (ready()) {
        got = true;
        break;
      }
      if (!forever && steady::now() >= deadline) {
        got = false;
        break;
      }
      if (ticking)
        sleepword(l, forever ? nexttick : std::min(deadline, nexttick));
      else if (forever)
        cv.wait(l);
      else
        cv.wait_until(l, deadline);
    }
    --waiters;
    if (pulsetokens > waiters) pulsetokens = waiters;
    return got ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
  }
  void set() {
    std::lock_guard<std::mutex> l(m);
    signalled = true;
    if (manual) cv.notify_all();
    else cv.notify_one();
    notifyword();
  }
  void reset() {
    std::lock_guard<std::mutex> l(m);
    applyticks();
    signalled = false;
  }
  void pulse() {
    std::lock_guard<std::mutex> l(m);
    applyticks();
    signalled = false;
    if (waiters == 0) return;
    if (manual) ++pulses;
    else if (pulsetokens < waiters) ++pulsetokens;
    cv.notify_all();
    notifyword();
  }
  bool tickstart(steady::time_point first, steady::duration period) {
    std::lock_guard<std::mutex> l(m);
    if (ticking || period <= steady::duration::zero()) return false;
    ticking = true;
    nexttick = first;
    tickperiod = period;
    cv.notify_all();  // waiters already asleep learn of the boundaries
    return true;
  }
  void tickstop() {
    std::lock_guard<std::mutex> l(m);
    applyticks();
    ticking = false;
    notifyword();  // waiters asleep until the next boundary go back to the plain wait
  }
};

struct mutexobj;

// Mutexes the calling thread owns. When the thread ends still owning one, the mutex is
// abandoned: the next waiter gets it with WAIT_ABANDONED instead of waiting for ever.
struct ownedlist {
  std::vector<std::weak_ptr<mutexobj>> items;
  ~ownedlist();
};
thread_local ownedlist t_owned;

struct mutexobj : plat__waitable, std::enable_shared_from_this<mutexobj> {
  std::mutex m;
  std::condition_variable cv;
  DWORD owner = 0;
  uint32_t count = 0;
  bool abandoned = false;

  DWORD waitfor(DWORD ms) override {
    DWORD me = plat__currentthreadid();
    std::unique_lock<std::mutex> l(m);
    if (owner == me) {
      ++count;
      return WAIT_OBJECT_0;
    }
    if (!plat__waituntil(l, cv, ms, [&] { return owner == 0; })) return WAIT_TIMEOUT;
    take(me);
    bool was = abandoned;
    abandoned = false;
    return was ? WAIT_ABANDONED : WAIT_OBJECT_0;
  }
  // Call with m held.
  void take(DWORD me) {
    owner = me;
    count = 1;
    auto& v = t_owned.items;
    std::erase_if(v, [](const std::weak_ptr<mutexobj>& w) { return w.expired(); });
    v.push_back(weak_from_this());
  }
  bool release() {
    DWORD me = plat__currentthreadid();
    std::lock_guard<std::mutex> l(m);
    if (owner != me || count == 0) return false;
    if (--count == 0) {
      owner = 0;
      cv.notify_one();
    }
    return true;
  }
  void abandon(DWORD me) {
    std::lock_guard<std::mutex> l(m);
    if (owner != me) return;
    owner = 0;
    count = 0;
    abandoned = true;
    cv.notify_one();
  }
};

ownedlist::~ownedlist() {
  DWORD me = plat__currentthreadid();
  for (auto& w : items)
    if (auto mx = w.lock()) mx->abandon(me);
}

// Named objects are shared inside the process: a second create with the same name opens the
// first object and reports ERROR_ALREADY_EXISTS.
struct namedobjects {
  std::mutex lock;
  std::map<std::string, std::weak_ptr<plat__waitable>> items;
};
namedobjects& named() {
  static namedobjects* n = new namedobjects;
  return *n;
}

template <class T, class Make>
HANDLE createnamed(LPCSTR name, Make make) {
  try {
    std::shared_ptr<T> obj;
    bool existed = false;
    if (name && *name) {
      auto& n = named();
      std::lock_guard<std::mutex> g(n.lock);
      auto& slot = n.items[name];
      if (auto old = slot.lock()) {
        obj = std::dynamic_pointer_cast<T>(old);
        if (!obj) {  // the name belongs to an object of another kind
          plat__setlasterror(ERROR_INVALID_HANDLE);
          return nullptr;
        }
        existed = true;
      } else {
        obj = make();
        slot = obj;
      }
    } else {
      obj = make();
    }
    uintptr_t v = plat__handleadd(obj);
    if (!v) {
      plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    plat__setlasterror(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return plat__tohandle<HANDLE>(v);
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

template <class T>
std::shared_ptr<T> lookup(HANDLE h) {
  auto obj = plat__handleas<T>(h);
  if (!obj) plat__setlasterror(ERROR_INVALID_HANDLE);
  return obj;
}

}  // namespace

std::weak_ptr<plat__waitable> plat__eventtickstart(HANDLE event, std::chrono::steady_clock::time_point first,
                                                   std::chrono::steady_clock::duration period) {
  try {
    auto e = plat__handleas<eventobj>(event);
    if (!e || !e->tickstart(first, period)) return {};
    return e;
  } catch (...) {
    return {};
  }
}

void plat__eventtickstop(const std::weak_ptr<plat__waitable>& token) {
  if (auto e = std::dynamic_pointer_cast<eventobj>(token.lock())) e->tickstop();
}

namespace kernel32 {

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCSTR lpName) {
  return createnamed<eventobj>(lpName, [&] {
    auto e = std::make_shared<eventobj>();
    e->manual = bManualReset != FALSE;
    e->signalled = bInitialState != FALSE;
    return e;
  });
}

BOOL SetEvent(HANDLE hEvent) {
  auto e = lookup<eventobj>(hEvent);
  if (!e) return FALSE;
  e->set();
  return TRUE;
}

BOOL ResetEvent(HANDLE hEvent) {
  auto e = lookup<eventobj>(hEvent);
  if (!e) return FALSE;
  e->reset();
  return TRUE;
}

BOOL PulseEvent(HANDLE hEvent) {
  auto e = lookup<eventobj>(hEvent);
  if (!e) return FALSE;
  e->pulse();
  return TRUE;
}

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCSTR lpName) {
  bool created = false;
  HANDLE h = createnamed<mutexobj>(lpName, [&] {
    created = true;
    return std::make_shared<mutexobj>();
  });
  if (h && created && bInitialOwner) {
    DWORD err = plat__lasterror();
    lookup<mutexobj>(h)->waitfor(0);
    plat__setlasterror(err);
  }
  return h;
}

BOOL ReleaseMutex(HANDLE hMutex) {
  auto mx = lookup<mutexobj>(hMutex);
  if (!mx) return FALSE;
  if (!mx->release()) {
    plat__setlasterror(ERROR_NOT_OWNER);
    return FALSE;
  }
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  try {
    auto obj = lookup<plat__waitable>(hHandle);  // held: a close on another thread cannot free it
    if (!obj) return WAIT_FAILED;
    return obj->waitfor(dwMilliseconds);
  } catch (...) {
    plat__setlasterror(ERROR_INVALID_FUNCTION);
    return WAIT_FAILED;
  }
}

// No asynchronous procedure calls exist in the layer, so an alertable wait is a plain wait.
DWORD WaitForSingleObjectEx(HANDLE hHandle, DWORD dwMilliseconds, BOOL) {
  return WaitForSingleObject(hHandle, dwMilliseconds);
}

BOOL CloseHandle(HANDLE hObject) {
  uintptr_t v = plat__handlevalue(hObject);
  // Global memory and modules share the table but are not closed this way.
  bool refused = v == 0 || plat__isglobalblock(v) || plat__modulename(plat__tohandle<HMODULE>(v)) != nullptr;
  if (refused || !plat__handleremove(v)) {
    plat__setlasterror(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

}  // namespace kernel32

static const int reg = (plat__registerexports("kernel32", {
  PLAT_EXPORT(kernel32, CreateEventA),
  PLAT_EXPORT(kernel32, SetEvent),
  PLAT_EXPORT(kernel32, ResetEvent),
  PLAT_EXPORT(kernel32, PulseEvent),
  PLAT_EXPORT(kernel32, CreateMutexA),
  PLAT_EXPORT(kernel32, ReleaseMutex),
  PLAT_EXPORT(kernel32, WaitForSingleObject),
  PLAT_EXPORT(kernel32, WaitForSingleObjectEx),
  PLAT_EXPORT(kernel32, CloseHandle),
}), 0);
