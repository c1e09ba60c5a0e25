// Game pads: per-pad vibration with a back-off after failures, and the table that maps 23 pad
// buttons to keyboard virtual-key codes. Nothing in this program reads pads or asks for vibration;
// the unit stop turns every pad's vibration off once pad support was started.
#pragma once
#include <cstdint>

constexpr int32_t win__padslots = 6;   // slots 0..5; only 0..3 are real pads
constexpr int32_t win__padbuttons = 23;
constexpr int64_t win__padbackoffms = 3000;

struct win__pad {
  int32_t index = 0;
  uint8_t connected = 0;
  double left = 0, right = 0;  // motor levels 0..1
};

struct win__padkey {
  int32_t key = 0;
  uint8_t state1 = 0, state2 = 0;
};

// First call clears the tables, sets the default keys and the start time; every call answers
// whether the pad functions can be bound.
bool win__padstart();
bool win__padstarted();
bool win__padvibrate(int32_t pad, double left, double right);
bool win__padapply(int32_t pad);
void win__padsoff();
void win__padsetkey(int32_t button, int32_t key);
void win__padmapkey(int32_t button, int32_t key);
void win__paddefaultkeys();
int32_t win__padindex(int32_t pad);
win__pad win__padslot(int32_t pad);
int64_t win__padbackoff(int32_t pad);
int32_t win__padkeyof(int32_t button);
// Points the lower unit's stop at win__padsoff (the shell calls it at start).
void win__padinstall();
// Tests only: back to "not started".
void win__padtestreset();
