/*
 * Starts and stops the root unit, and holds the process-wide state behind its small services. Pool
 * buffers are made on first demand, lent out, emptied on return and kept until the stop frees
 * them. Input handlers write activity stamps, and the idle queries turn the latest relevant stamp
 * into an elapsed time. Two optional function pointers let other layers supply the pointer poll
 * and the colour mix; without them the poll is skipped and a built-in mix is used.
 */
#include "wendshell/rootservices.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "wendroot/clock.h"
#include "wendroot/str.h"
#include "wendroot/track.h"
#include "wendshell/fontlists.h"
#include "wendwin/wendwin.h"

namespace {

bool g_started = false;
// Stays set after the stop, as g_started does, so the unit cannot be started a second time in one
// process.
bool g_stopped = false;
sys__osversion g_version;

// A slot with a buffer but not in use is the normal resting state: the buffer waits for the next
// taker.
struct poolslot {
  bool inuse = false;
  tstr8* buffer = nullptr;
};
poolslot g_pool[str__poolslots];

// Read from the GUI's input handling and heartbeat; atomics so a reader on another thread is safe.
std::atomic<int64_t> g_key{0}, g_button{0}, g_move{0}, g_wheel{0}, g_other{0}, g_pointer{0};
std::atomic<bool> g_stampsset{false};
void (*g_pointerpoll)() = nullptr;
int32_t (*g_mix)(int32_t, int32_t, double) = nullptr;

void stampsinit() {
  // The exchange lets one caller seed the stamps; left at 0, they would report the clock's whole
  // value as idle time.
  if (g_stampsset.exchange(true)) return;
  const int64_t now = time__ms64();
  g_key = g_button = g_move = g_wheel = g_other = g_pointer = now;
}

// A stamp ahead of the clock reads as 0, not as a negative time.
int64_t since(int64_t stamp) { return std::max<int64_t>(0, time__ms64() - stamp); }

// The top byte comes from the first colour unchanged. A channel going from 10 to 20 at 0.25 gives
// 12.5, stored as 12.
int32_t defaultmix(int32_t first, int32_t second, double fraction) {
  fraction = std::clamp(fraction, 0.0, 1.0);
  int32_t out = first & (int32_t)0xFF000000;
  for (int shift = 0; shift < 24; shift += 8) {
    const double a = (first >> shift) & 0xFF, b = (second >> shift) & 0xFF;
    const int32_t v = (int32_t)std::nearbyint(a + (b - a) * fraction);
    out |= std::clamp(v, 0, 255) << shift;
  }
  return out;
}

}  // namespace

void app__rootstart() {
  if (g_started) return;
  g_started = true;
  try {
    OSVERSIONINFOA info;
    std::memset(&info, 0, sizeof info);
    info.dwOSVersionInfoSize = sizeof info;
    if (win____GetVersionExA(&info)) {
      g_version.platform = (int32_t)info.dwPlatformId;
      g_version.major = (int32_t)info.dwMajorVersion;
      g_version.minor = (int32_t)info.dwMinorVersion;
      g_version.build = (int32_t)info.dwBuildNumber;
    }
    // A failed version query leaves major at 0, which also counts as old.
    g_version.oldwindows = g_version.major <= 4;
    for (auto& s : g_pool) s.inuse = false;
    stampsinit();
  } catch (...) {
  }
}

void app__rootstop() {
  if (!g_started || g_stopped) return;
  g_stopped = true;
  try {
    sys__fontlistsfree();
    for (auto& s : g_pool) {
      if (s.buffer) {
        // Undoes the lock taken when the slot's buffer was made. Buffers still lent out are freed
        // too, so their holders must be finished before the stop.
        s.buffer->unlock();
        obj__freeandnil(s.buffer);
      }
      if (s.inuse) track__add(track__smallstr8, -1);
      s.inuse = false;
    }
  } catch (...) {
  }
}

bool app__rootstarted() { return g_started && !g_stopped; }
sys__osversion sys__version() { return g_version; }

tstr8* str__poolget() {
  tstr8* s = nullptr;
  str__poolgetex(s, nullptr);
  return s;
}

// Takes the first free slot. With all slots taken, or when a slot's buffer cannot be made, it
// falls back to a plain buffer outside the pool. The result is true either way, so test s for
// null.
bool str__poolgetex(tstr8*& s, const std::string* text) {
  s = nullptr;
  try {
    for (auto& slot : g_pool) {
      if (slot.inuse) continue;
      if (!slot.buffer) {
        slot.buffer = str__new();
        if (!slot.buffer) break;
        slot.buffer->setslack(str__poolslack);
        slot.buffer->lock();  // held: the byte-string routines never free it as a temporary
      }
      track__add(track__smallstr8, 1);
      // Marked before the text is copied: if the copy throws, s still names the buffer and
      // str__poolput can return it.
      slot.inuse = true;
      s = slot.buffer;
      if (text) s->settext(*text);
      return true;
    }
    s = str__new();
    if (s) {
      s->setslack(str__poolslack);
      if (text) s->settext(*text);
    }
  } catch (...) {
  }
  return true;
}

// Recognises a pool buffer by its address. Clearing s makes a repeated call on the same variable
// harmless.
bool str__poolput(tstr8*& s) {
  try {
    if (!s) return true;
    for (auto& slot : g_pool) {
      if (slot.buffer != s || !slot.buffer) continue;
      // The borrower may have changed the slack; restoring it and emptying the buffer lets the
      // next taker start fresh.
      s->setslack(str__poolslack);
      s->setlen(0);
      s = nullptr;
      if (slot.inuse) track__add(track__smallstr8, -1);
      slot.inuse = false;
      return true;
    }
    obj__freeandnil(s);
  } catch (...) {
  }
  return true;
}

int32_t str__poolinuse() {
  int32_t n = 0;
  for (auto& slot : g_pool) n += slot.inuse ? 1 : 0;
  return n;
}

// Seeding comes first in each of these stamps, otherwise a later first query would overwrite the
// new stamp.
void idle__stampkey() { stampsinit(), g_key = time__ms64(); }
void idle__stampbutton() { stampsinit(), g_button = time__ms64(); }
void idle__stampmove() { stampsinit(), g_move = time__ms64(); }
void idle__stampwheel() { stampsinit(), g_wheel = time__ms64(); }
void idle__stampother() { stampsinit(), g_other = time__ms64(); }
void idle__stamppointer() { stampsinit(), g_pointer = time__ms64cached(); }
void idle__stampnow(int64_t& stamp) { stamp = time__ms64cached(); }
void idle__stampafter(int64_t& stamp, int64_t ms) { stamp = time__ms64cached() + ms; }
void idle__setpointerpoll(void (*poll)()) { g_pointerpoll = poll; }

int64_t idle__idletime() {
  stampsinit();
  try {
    // Polled before the stamps are compared, so a pointer move found now already counts.
    if (g_pointerpoll) g_pointerpoll();
  } catch (...) {
  }
  return since(std::max({g_key.load(), g_button.load(), g_move.load(), g_wheel.load(), g_other.load(),
                         g_pointer.load()}));
}

// Leaves out the move and pointer stamps: moving the mouse alone is no action here.
int64_t idle__sinceaction() {
  stampsinit();
  return since(std::max({g_key.load(), g_button.load(), g_wheel.load(), g_other.load()}));
}

int64_t idle__sincekey() {
  stampsinit();
  return since(g_key);
}

int64_t idle__sinceother() {
  stampsinit();
  return since(g_other);
}

// Negative offsets work through unsigned wrap-around: 0x2000 with -0x1000 gives 0x1000, while
// 0x1000 with -0x2000 wraps to a value with high bits set and gives 0.
uintptr_t mem__ptroffset(uintptr_t pointer, int64_t offset) {
  const uint64_t sum = (uint64_t)pointer + (uint64_t)offset;
  if ((sum >> 32) != 0) return 0;
  if (sum & 0x80000000u) return 2147483647u;
  return (uintptr_t)sum;
}

void app__hinttext(const std::string& text, std::string& out) {
  try {
    out = text;
  } catch (...) {
  }
}
void app__captiontext(const std::string& text, std::string& out) { out = text; }
void app__labeltext(const std::string& text, std::string& out) { out = text; }
void app__painttext(const std::string& text, std::string& out) { out = text; }
std::string app__hint(const std::string& text) {
  std::string out;
  app__hinttext(text, out);
  return out;
}
std::string app__caption(const std::string& text) {
  std::string out;
  app__captiontext(text, out);
  return out;
}

void sys__settintmix(int32_t (*mix)(int32_t, int32_t, double)) { g_mix = mix; }

int32_t sys__tintcolor(const sys__tint& tint, int32_t index, int32_t color, float amount) {
  if (!tint.on) return color;
  int32_t pick;
  switch (tint.mode) {
    case 1:
      pick = tint.color1;
      break;
    case 2:
      pick = tint.color2;
      break;
    case 3:
      // With threshold 5, index 5 takes color1 and index 4 takes color2.
      pick = index >= tint.threshold ? tint.color1 : tint.color2;
      break;
    default:
      return color;
  }
  // The default value of both tint colours stands for no colour chosen, so the control's own
  // colour stays.
  if (pick == 0x1FFFFFFF) return color;
  try {
    return (g_mix ? g_mix : &defaultmix)(color, pick, amount);
  } catch (...) {
    return color;
  }
}
