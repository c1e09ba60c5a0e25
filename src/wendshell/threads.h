// Worker threads: a thread that runs a paced loop on its own pacer and calls an overridable tick at
// a set interval, with commands handed over from other threads under the control block's mutex and
// rate and load figures made once a second. `tbasictimer2` calls method pointers in place of
// overrides, so an owner can use a worker thread without deriving from it.
//
// Every field the other thread reads is atomic. A thread that could not be created is reported by
// `tbasicthread::running()` being false; neither construction nor destruction then waits for it.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/win32.h"
#include "wendroot/obj.h"

class tstophere;

// Usage kinds.
constexpr int32_t track__thread = 53;
constexpr int32_t track__timer = 54;

// The control block: the mutex and the flags both sides read.
class tstoprun : public tobjectex {
 public:
  HANDLE mutex = nullptr;
  std::atomic<uint8_t> stopped{0};
  std::atomic<uint8_t> ticking{0};  // off at creation: no tick until resume
  std::atomic<int32_t> commandvalue{0};
  std::atomic<uint8_t> pending{0};
  std::atomic<int32_t> result{-1};
  std::atomic<uint8_t> started{0};
  std::atomic<uint8_t> finished{0};

  const char* classname() const override { return "tstoprun"; }
  void create(const std::string& mutexname = std::string());
  void destroy() override;

  bool lock();
  void unlock();
  void setstopped();
  void pause();
  void resume();
  bool isticking() const;
  void postcommand(int32_t value);
  void takeresult(int32_t& value);
  void takeresultex(int32_t& value, bool spin);
  bool peekcommand(int32_t& value) const;  // the caller holds the lock
  void setresult(int32_t value);           // the caller holds the lock
  void setstarted();
  void setfinished();
  // Return when the flag is set or the thread has ended (or never ran).
  void waitstarted();
  void waitfinished();
  void waitflag(const std::atomic<uint8_t>& flag, bool spin);
};

class tbasicthread : public tobjectex {
 public:
  int64_t nexttick = 0;
  int64_t nextsecond = 0;
  int32_t turns = 0;
  std::atomic<int32_t> tickseq{0};  // odd while a tick runs
  int32_t peak = 0;
  std::atomic<int32_t> pausedat{-1};
  std::atomic<int32_t> rate{0};
  std::atomic<int32_t> tickinterval{1};
  std::atomic<int32_t> paceinterval{1};
  std::atomic<double> turntime{0};
  std::atomic<double> load{0};
  DWORD threadid = 0;
  HANDLE threadhandle = nullptr;
  std::atomic<uint8_t> ticksenabled{1};
  std::atomic<uint8_t> aftertickdone{1};
  tstophere* pacer = nullptr;  // made and freed on the thread
  tstoprun* control = nullptr;

  const char* classname() const override { return "tbasicthread"; }
  // Binds what the thread will call, makes the control block, calls init, starts the thread and
  // waits until it runs.
  void create();
  // Stops and joins the thread, then done; derived classes that free state the thread uses call
  // stopthread() first.
  void destroy() override;

  virtual void init() {}
  virtual void onstart() {}
  virtual void aftertick() {}
  virtual void ontick() {}
  virtual void oncommand(int32_t /*value*/, int32_t& /*result*/, bool /*onthread*/) {}
  virtual void onstop() {}
  virtual void done() {}

  // The thread was created (false when CreateThread failed).
  bool running() const { return threadhandle != nullptr; }
  void stop();
  // stop, then wait until the thread has left its loop and close its handle (once).
  void stopthread();
  bool lock();
  bool unlock();
  void pause();
  void resume();
  // Intervals in ms (at least 1), set under the lock.
  void setintervals(int32_t tick, int32_t pace);
  bool command(int32_t mode, int32_t value, bool wait);
  // Mode 0 runs the command on the thread and waits for its answer (-1 when the thread stopped
  // first); mode 1 on the caller's thread under the lock; mode 2 on the caller's thread with ticks
  // held off. With wait, modes 1 and 2 first let the after-tick step of a tick in progress finish.
  bool commandex(int32_t mode, int32_t value, bool wait, int32_t& result);

  // On the thread.
  int32_t execute();
  int32_t loop();
  bool tickdue(int64_t now);
};

// Thread entry: the object as parameter.
DWORD WINAPI thread__threadproc(LPVOID param);

class tbasictimer2 : public tbasicthread {
 public:
  tdelegate<void(tobjectex*)> onstartproc;
  tdelegate<void(tobjectex*)> ontickproc;
  tdelegate<void(tobjectex*)> onstopproc;
  tdelegate<void(tobjectex*, int32_t, int32_t&, bool)> oncommandproc;

  const char* classname() const override { return "tbasictimer2"; }
  void create(tdelegate<void(tobjectex*)> start, tdelegate<void(tobjectex*)> tick,
              tdelegate<void(tobjectex*)> stop, tdelegate<void(tobjectex*, int32_t, int32_t&, bool)> cmd);
  void destroy() override;

  void onstart() override { onstartproc(this); }
  void ontick() override { ontickproc(this); }
  void onstop() override { onstopproc(this); }
  void oncommand(int32_t value, int32_t& result, bool onthread) override {
    oncommandproc(this, value, result, onthread);
  }
};
