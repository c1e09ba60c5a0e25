// What both file engines share: the frame of an open, the close, and the timer that carries out
// pending seeks.
#include "wendsnd/engine.h"

#include <algorithm>

#include "wendgui/timers.h"
#include "wendio/files.h"
#include "wendroot/clock.h"

namespace {

constexpr int64_t ktickms = 50;
// The interval of a timer with nothing to carry out: a seek sets it back to the tick.
constexpr int64_t krestms = 86400000;

gui__timerproc tickof(tsndengine* e) { return gui__timerproc::bind<&tsndengine::tick>(e); }

// Keeps the busy-opening flag raised for one open, on every way out.
struct busyguard {
  bool& flag;
  explicit busyguard(bool& f) : flag(f) { flag = true; }
  ~busyguard() { flag = false; }
};

}  // namespace

void tsndengine::starttimer() { gui__timeradd(this, ktickms, tickof(this)); }
void tsndengine::stoptimer() { gui__timerremove(this, tickof(this)); }
// Back to the tick, and out of the rest at once: a rest would keep the idle loop asleep past the
// tick whenever the loop wakes for something else first, and a seek asked for right after an open
// would then land only after the start of the file had been heard.
void tsndengine::waketimer() {
  gui__timerset(this, ktickms, tickof(this));
  gui__timerrest(this, tickof(this), 0);
}

void tsndengine::seek(int32_t ms) {
  if (ms < 0) return;
  pendingseek = ms;
  waketimer();
}

bool tsndengine::open(const std::string& filename, std::string& error) {
  error = "Unexpected error";
  busyguard guard(busy);
  if (!canopen()) return false;
  bool ok = false;
  try {
    close();
    state = opening;
    playing = false;
    name = filename;
    if (!io__fileexists(filename))
      error = io__notfoundtext(filename);
    else
      ok = load(error);
  } catch (...) {
    ok = false;
  }
  pendingseek = -1;
  fresh = ok;
  if (!ok) close();
  // The timer's next turn sets the file going, or carries out the seek that followed the open.
  if (ok) waketimer();
  return ok;
}

bool tsndengine::close() {
  if (state == closed || closing) return false;
  closing = true;
  try {
    unload();
  } catch (...) {
  }
  len = 0;
  pendingseek = -1;
  fresh = false;
  playing = false;
  state = closed;
  obj__callnotify(this, onclose);
  closing = false;
  return true;
}

void tsndengine::tick(tobjectex*) {
  try {
    const bool on = active() && state == playingstate;
    // The first turn after an open that no seek followed: the file plays from its start and need
    // not wait longer for one (the platform holds a new file's sound back for a short while in
    // case one comes).
    if (fresh) {
      fresh = false;
      if (on && pendingseek < 0 && position() == 0) startsound();
    }
    if (state == closed && pendingseek >= 0) pendingseek = -1;
    if (on && pendingseek >= len) pendingseek = std::max(len - 1, -1);
    if (on && len >= 0 && pendingseek >= 0) {
      seeknow(std::clamp(std::clamp(pendingseek, 0, std::max(len - 1, 0)), 0, len));
      pendingseek = -1;
    }
    if ((loop || closeatend) && on && position() >= len) {
      if (loop)
        pendingseek = 0;
      else
        close();
    }
    // Nothing to carry out until a seek comes: let the idle loop sleep. A rest alone would end at
    // any activity of the program and give this timer a turn of its own each time, so the
    // interval grows too (a seek sets it back).
    if (pendingseek < 0 && !((loop || closeatend) && playing)) {
      gui__timerset(this, krestms, tickof(this));
      gui__timerrest(this, tickof(this), time__ms64cached() + krestms);
    }
  } catch (...) {
  }
}
