/*
 * Holds vibration levels per pad and a key code per button, and sends the levels to the pads
 * through XInput. win__padvibrate cleans and stores the levels, then win__padapply sends them; a
 * failed send starts a waiting time in which further sends return false at once. The tables are
 * readied on first use, whether or not support was started. win__padinstall hooks win__padsoff
 * into the application.
 */
#include "wendshell/gamepads.h"

#include <algorithm>
#include <cmath>

#include "wendroot/clock.h"
#include "wendwin/wendwin.h"
#include "wendwin2/hooks.h"

namespace {

constexpr int32_t krowgetstate = 334;
constexpr int32_t krowsetstate = 335;

bool g_started = false;
// The tables are cleared once, on their first use: a level or key stored before pad support is
// started stays.
bool g_tablesready = false;
int64_t g_starttime = 0;
win__pad g_pads[win__padslots];
// Per slot, the time__ms64 value before which no send is tried; 0 means no wait.
int64_t g_backoff[win__padslots] = {};
win__padkey g_keys[win__padbuttons];

const int32_t kdefaultkeys[win__padbuttons] = {90, 67, 188, 190, 75, 76, 65, 66, 88, 89, 37, 39,
                                               38, 40, 37, 39, 38, 40, 37, 39, 38, 40, 27};

// Level 0.5 is 32767.5 before rounding and becomes 32768.
WORD speed(double level) {
  const double v = std::nearbyint(level * 65535.0);  // ties to even
  return static_cast<WORD>(std::clamp(v, 0.0, 65535.0));
}

void readytables() {
  if (g_tablesready) return;
  g_tablesready = true;
  for (int32_t i = 0; i < win__padslots; ++i) {
    g_pads[i] = win__pad{};
    g_pads[i].index = i;
    g_backoff[i] = 0;
  }
  for (int32_t i = 0; i < win__padbuttons; ++i) g_keys[i] = win__padkey{kdefaultkeys[i]};
}

}  // namespace

// Started and usable are separate: support counts as started even when the result is false because
// a function could not be bound.
bool win__padstart() {
  if (!g_started) {
    readytables();
    g_started = true;
    g_starttime = time__ms64();
  }
  return win__apiready(krowgetstate) && win__apiready(krowsetstate);
}

bool win__padstarted() { return g_started; }
int32_t win__padindex(int32_t pad) { return std::clamp(pad, 0, win__padslots - 1); }

bool win__padvibrate(int32_t pad, double left, double right) {
  pad = win__padindex(pad);
  readytables();
  // NaN is replaced first, since std::clamp would let it through.
  g_pads[pad].left = std::clamp(std::isnan(left) ? 0.0 : left, 0.0, 1.0);
  g_pads[pad].right = std::clamp(std::isnan(right) ? 0.0 : right, 0.0, 1.0);
  return win__padapply(pad);
}

bool win__padapply(int32_t pad) {
  try {
    // XInput numbers its pads 0 to 3.
    if (pad < 0 || pad >= 4) return false;
    if (g_backoff[pad] != 0 && time__ms64() < g_backoff[pad]) return false;
    XINPUT_VIBRATION v;
    v.wLeftMotorSpeed = speed(g_pads[pad].left);
    v.wRightMotorSpeed = speed(g_pads[pad].right);
    // An unbound function and a send error take the same path: the pad is marked unconnected and
    // the wait begins.
    if (win__padstart() && win____XInputSetState(static_cast<DWORD>(pad), &v) == 0) {
      g_backoff[pad] = 0;
      g_pads[pad].connected = 1;
      return true;
    }
    g_backoff[pad] = time__ms64() + win__padbackoffms;
    g_pads[pad].connected = 0;
  } catch (...) {
  }
  return false;
}

void win__padsoff() {
  if (!g_started) return;
  for (int32_t i = 0; i < win__padslots; ++i) win__padvibrate(i, 0, 0);
}

void win__padsetkey(int32_t button, int32_t key) {
  readytables();
  if (button >= 0 && button < win__padbuttons) g_keys[button].key = key;
}

void win__padmapkey(int32_t button, int32_t key) { win__padsetkey(button, key); }

void win__paddefaultkeys() {
  for (int32_t i = 0; i < win__padbuttons; ++i) win__padsetkey(i, kdefaultkeys[i]);
}

win__pad win__padslot(int32_t pad) {
  readytables();
  return g_pads[win__padindex(pad)];
}
int64_t win__padbackoff(int32_t pad) { return g_backoff[win__padindex(pad)]; }
int32_t win__padkeyof(int32_t button) {
  readytables();
  return button >= 0 && button < win__padbuttons ? g_keys[button].key : 0;
}

void win__padinstall() {
  // The current hooks are read first so that writing them back changes only padsoff.
  win__apphooks h = win__getapphooks();
  h.padsoff = &win__padsoff;
  win__setapphooks(h);
}

void win__padtestreset() {
  g_started = false;
  g_tablesready = false;
  // Cleared here because win__padbackoff reads this table without readying it; the pads and keys
  // are reset at their next use.
  for (auto& b : g_backoff) b = 0;
}
