/*
 * Runs a worker on its own thread and lets other threads steer it through a control block that
 * holds flags, one command slot and a mutex. Creating the thread object starts the worker, which
 * runs its start hook, the loop and its stop hook, and then raises the finished flag. Each pass of
 * the loop ticks and answers a posted command under the mutex, then waits out its pace with the
 * mutex free. Shutdown has to set stopped and see finished before the thread handle and the
 * control block go away.
 */
#include "wendshell/threads.h"

#include <algorithm>

#include "wendroot/clock.h"
#include "wendroot/track.h"
#include "wendshell/pacer.h"
#include "wendwin/wendwin.h"

namespace {

// The pacer a worker thread makes for itself. It is counted on the owning thread (by the thread
// object), so the usage counters are never written from two threads.
class tthreadpacer : public tstophere {
 public:
  const char* classname() const override { return "tthreadpacer"; }
};

// Rows the thread calls, bound on the creating thread so the worker never binds.
constexpr int32_t kthreadrows[] = {183 /*CreateEventA*/,  179 /*CreateMutexA*/,  232 /*CloseHandle*/,
                                   275 /*timeSetEvent*/,  276 /*timeKillEvent*/, 256 /*Sleep*/,
                                   185 /*ResetEvent*/,    181 /*WaitForSingleObject*/,
                                   182 /*WaitForSingleObjectEx*/, 184 /*SetEvent*/,
                                   163 /*CoInitializeEx*/, 159 /*SetThreadPriority*/,
                                   277 /*timeBeginPeriod*/, 278 /*timeEndPeriod*/,
                                   165 /*CoUninitialize*/, 180 /*ReleaseMutex*/};

}  // namespace

// ---------------------------------------------------------------------------------------------
// tstoprun

void tstoprun::create(const std::string& mutexname) {
  // Ticking starts off, so isticking stays false until resume is called. A result of -1 means that
  // no answer is there.
  tobjectex::create();
  if (classis("tstoprun")) track__add(track__other, 1);
  stopped = 0;
  ticking = 0;
  commandvalue = 0;
  pending = 0;
  result = -1;
  started = 0;
  finished = 0;
  // An empty name gives a private mutex, while a name that already exists in the system opens that
  // same mutex. It is created unowned.
  mutex = win____CreateMutexA(nullptr, FALSE, mutexname.empty() ? nullptr : mutexname.c_str());
}

void tstoprun::destroy() {
  try {
    // Stopping takes the mutex, so it has to come before the handle is closed.
    setstopped();
    if (mutex) win____CloseHandle(mutex);
    mutex = nullptr;
  } catch (...) {
  }
  if (classis("tstoprun")) track__add(track__other, -1);
  tobjectex::destroy();
}

// A Win32 mutex lets its owner enter again, so a hook called under the lock may call pause or
// resume; each lock needs its own unlock. Without a mutex nothing is locked and the answer is
// still true.
bool tstoprun::lock() {
  if (mutex) win____WaitForSingleObject(mutex, INFINITE);
  return true;
}

void tstoprun::unlock() {
  if (mutex) win____ReleaseMutex(mutex);
}

// Stopped goes from 0 to 1 and is not cleared again while the block lives, which is why the early
// test needs no lock. The loop holds the mutex during a tick, so this call waits for that tick to
// end.
void tstoprun::setstopped() {
  if (stopped) return;
  lock();
  stopped = 1;
  unlock();
}

void tstoprun::pause() {
  lock();
  ticking = 0;
  unlock();
}

void tstoprun::resume() {
  lock();
  if (!stopped) ticking = 1;
  unlock();
}

bool tstoprun::isticking() const { return ticking && !stopped; }

// There is one slot: a second post before the answer replaces the first value.
void tstoprun::postcommand(int32_t value) {
  lock();
  commandvalue = value;
  result = -1;
  pending = 1;
  unlock();
}

void tstoprun::takeresult(int32_t& value) { takeresultex(value, false); }

// Waits until the command is answered or the block is stopped, spinning for up to about 500 ms
// first if asked. The caller must not hold the mutex or be the worker, since the loop needs both
// to answer. Taking resets the result, so a second take gives -1.
void tstoprun::takeresultex(int32_t& value, bool spin) {
  int64_t spinuntil = time__ms64() + 500;
  while (pending && !stopped) {
    if (spin) {
      const int64_t now = time__ms64();
      if (now <= time__keepnear(spinuntil, now, 500)) continue;
    }
    win____Sleep(1);
  }
  lock();
  value = result;
  result = -1;
  unlock();
}

bool tstoprun::peekcommand(int32_t& value) const {
  value = commandvalue;
  return pending != 0;
}

void tstoprun::setresult(int32_t value) {
  // The result is stored before pending is cleared, because a waiter moves on as soon as pending
  // is 0.
  result = value;
  pending = 0;
}

void tstoprun::setstarted() {
  lock();
  started = 1;
  unlock();
}

void tstoprun::setfinished() {
  // The flag is the thread's last touch of the block: once it is seen the owner may free the
  // block, so it is stored after the mutex is let go, never under it.
  lock();
  unlock();
  finished = 1;
}

// The finished flag is passed too, because after a failed thread creation started stays 0.
void tstoprun::waitstarted() { thread__waitflags(started, finished, true); }
void tstoprun::waitfinished() { thread__waitflag(finished, true); }
void tstoprun::waitflag(const std::atomic<uint8_t>& flag, bool spin) { thread__waitflags(flag, stopped, spin); }

// ---------------------------------------------------------------------------------------------
// tbasicthread

void tbasicthread::create() {
  tobjectex::create();
  if (classis("tbasicthread")) track__add(track__thread, 1);
  ticksenabled = 1;
  aftertickdone = 1;
  tickinterval = 1;
  paceinterval = 1;
  pausedat = -1;
  nexttick = nextsecond = 0;
  turns = peak = 0;
  tickseq = 0;
  rate = 0;
  turntime = 0;
  load = 0;
  threadid = 0;
  threadhandle = nullptr;
  for (int32_t row : kthreadrows) win__apiready(row);
  control = obj__make<tstoprun>(std::string());
  track__add(track__other, 1);  // the thread's pacer, made on the thread
  // Runs before the thread exists, so the worker finds whatever it sets up.
  init();
  if (!control) return;
  threadhandle = win____CreateThread(nullptr, 0, &thread__threadproc, this, 0, &threadid);
  if (!threadhandle) {
    // Nothing will ever run: mark the control block so no wait or command blocks.
    control->setstopped();
    control->finished = 1;
    return;
  }
  win____SetThreadPriority(threadhandle, THREAD_PRIORITY_TIME_CRITICAL);
  // Started is raised at the top of the loop, so create returns only after onstart has run on the
  // worker.
  control->waitstarted();
}

// The control block outlives this call, and a second call finds no handle and only sets stopped
// again. It must not run on the worker itself or under the mutex, as the worker could then not
// reach finished.
void tbasicthread::stopthread() {
  if (!control) return;
  if (threadhandle) {
    control->waitstarted();
    control->setstopped();
    control->waitfinished();
    win____CloseHandle(threadhandle);
    threadhandle = nullptr;
  } else {
    control->setstopped();
  }
}

void tbasicthread::destroy() {
  try {
    stopthread();
    done();
    obj__freeandnil(control);
  } catch (...) {
  }
  track__add(track__other, -1);
  if (classis("tbasicthread")) track__add(track__thread, -1);
  tobjectex::destroy();
}

void tbasicthread::stop() {
  if (control) control->setstopped();
}

bool tbasicthread::lock() {
  if (control) control->lock();
  return true;
}

bool tbasicthread::unlock() {
  if (control) control->unlock();
  return true;
}

void tbasicthread::pause() {
  if (!control) return;
  control->pause();
  // Pausing took the mutex, so no ontick of the worker is under way and none starts until resume.
  // The counter rises by one before and after each tick: three finished ticks give 6, and an odd
  // value means a tick is running.
  pausedat = tickseq.load();
}

void tbasicthread::resume() {
  if (control) control->resume();
}

void tbasicthread::setintervals(int32_t tick, int32_t pace) {
  lock();
  tickinterval = std::max(tick, 1);
  paceinterval = std::max(pace, 1);
  unlock();
}

bool tbasicthread::command(int32_t mode, int32_t value, bool wait) {
  int32_t result = 0;
  return commandex(mode, value, wait, result);
}

// Mode 0 runs the command on the worker and waits for its answer whatever wait says. Mode 1 runs
// it on the calling thread under the mutex, mode 2 on the calling thread with ticks switched off
// but the mutex free. Other modes are clamped, so 5 acts as 2.
bool tbasicthread::commandex(int32_t mode, int32_t value, bool wait, int32_t& result) {
  result = -1;
  try {
    if (!control) return true;
    mode = std::clamp(mode, 0, 2);
    if (mode == 0) {
      control->postcommand(value);
      control->takeresult(result);
      return true;
    }
    if (mode == 2 || wait) {
      lock();
      ticksenabled = 0;
      unlock();
      // The worker runs aftertick outside the mutex, so holding the lock does not prove that it is
      // over; this flag does.
      if (wait) control->waitflag(aftertickdone, true);
    }
    result = 0;
    if (mode == 1) {
      lock();
      try {
        oncommand(value, result, false);
      } catch (...) {
      }
      ticksenabled = 1;
      unlock();
    } else {
      try {
        oncommand(value, result, false);
      } catch (...) {
      }
      lock();
      ticksenabled = 1;
      unlock();
    }
  } catch (...) {
  }
  return true;
}

bool tbasicthread::tickdue(int64_t now) {
  if (tickinterval == paceinterval) return true;
  if (now >= time__keepnear(nexttick, now, tickinterval)) {
    // The next time counts from now, so a late tick is not followed by a burst. With tick 50 and
    // pace 10, a tick at 1003 makes the next one due at 1053.
    nexttick = now + tickinterval;
    return true;
  }
  return false;
}

int32_t tbasicthread::execute() {
  const HRESULT com = win____CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  pacer = obj__make<tthreadpacer>();
  try {
    onstart();
  } catch (...) {
  }
  win____timeBeginPeriod(1);
  int32_t code = 1;
  try {
    code = loop();
  } catch (...) {
  }
  if (pacer) pacer->close();
  win____timeEndPeriod(1);
  try {
    onstop();
  } catch (...) {
  }
  obj__freeandnil(pacer);
  // Only a successful initialisation may be balanced, and this comes after the stop hook and the
  // pacer are finished.
  if (SUCCEEDED(com)) win____CoUninitialize();
  return code;
}

int32_t tbasicthread::loop() {
  control->setstarted();
  bool ticked = false;
  while (true) {
    const int64_t start = time__ms64();
    // The follow-up of the last pass's tick runs here, before the mutex is taken, so it does not
    // block other threads.
    if (ticked) {
      try {
        aftertick();
      } catch (...) {
      }
    }
    control->lock();
    aftertickdone = 1;
    // The due test comes before isticking, so a paused worker still moves its tick time on; with
    // ticks disabled the time is left alone.
    ticked = ticksenabled && tickdue(start) && control->isticking();
    if (ticked) {
      ++tickseq;
      try {
        ontick();
      } catch (...) {
      }
      ++tickseq;
    }
    int32_t value = 0;
    if (control->peekcommand(value)) {
      int32_t answer = 0;
      try {
        oncommand(value, answer, true);
      } catch (...) {
      }
      // The answer is posted even if the hook threw, otherwise the waiting caller would hang.
      control->setresult(answer);
    }
    const int64_t now = time__ms64();
    peak = std::max(peak, (int32_t)std::clamp<int64_t>(now - start, 0, 1000));
    ++turns;
    if (now >= time__keepnear(nextsecond, now, 1000)) {
      nextsecond = now + 1000;
      // With 250 turns in the second the average is 4 ms; a peak of 9 replaces it. At pace 2 the
      // load is then 2 / 9, about 22, so 100 means the pace was kept.
      double tt = std::clamp(1000.0 / std::max(turns, 1), 0.0, 1000.0);
      if (peak > tt) tt = peak;
      turntime = tt;
      load = std::clamp(paceinterval / std::max(tt, 1.0) * 100.0, 0.0, 100.0);
      rate = turns;
      turns = 0;
      peak = 0;
    }
    const bool running = !control->stopped;
    if (!running && pacer) pacer->close();
    aftertickdone = ticked ? 0 : 1;
    // Copied under the mutex because setintervals may change it once the lock is free.
    const int32_t pace = paceinterval;
    control->unlock();
    if (!running) break;
    if (pacer)
      pacer->wait(pace);
    else
      win____Sleep(static_cast<DWORD>(pace));
  }
  return 1;
}

DWORD WINAPI thread__threadproc(LPVOID param) {
  if (!param) return 1;
  auto* t = static_cast<tbasicthread*>(param);
  DWORD code = 1;
  try {
    code = static_cast<DWORD>(t->execute());
  } catch (...) {
  }
  // The object may be freed as soon as this flag is seen, so only the local code is used after it.
  if (t->control) t->control->setfinished();
  // STILL_ACTIVE is what Windows reports for a running thread, so a finished one must not return
  // it.
  return code == STILL_ACTIVE ? STILL_ACTIVE + 1 : code;
}

// ---------------------------------------------------------------------------------------------
// tbasictimer2

void tbasictimer2::create(tdelegate<void(tobjectex*)> start, tdelegate<void(tobjectex*)> tick,
                          tdelegate<void(tobjectex*)> stop,
                          tdelegate<void(tobjectex*, int32_t, int32_t&, bool)> cmd) {
  // The callbacks are stored first because the base create starts the thread and its hooks.
  onstartproc = start;
  ontickproc = tick;
  onstopproc = stop;
  oncommandproc = cmd;
  if (classis("tbasictimer2")) track__add(track__timer, 1);
  tbasicthread::create();
}

void tbasictimer2::destroy() {
  // Stops the worker while the derived object is still whole; the base repeats the call, which
  // then finds no handle.
  stopthread();
  if (classis("tbasictimer2")) track__add(track__timer, -1);
  tbasicthread::destroy();
}
