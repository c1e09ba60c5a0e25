// The root unit's own start and stop, and small services for the GUI and the player: a pool of 100
// reusable byte buffers for short-lived text work, activity stamps and idle times, a pointer offset
// kept within 32 bits, pass-through points for the texts controls show, and control tints.
#pragma once
#include <cstdint>
#include <string>

#include "wendroot/str8.h"

// Operating system version read at start.
struct sys__osversion {
  int32_t platform = 0;  // 2 on NT platforms
  int32_t major = 0;
  int32_t minor = 0;
  int32_t build = 0;
  bool oldwindows = false;  // major version 4 or below
};

void app__rootstart();
void app__rootstop();
bool app__rootstarted();
sys__osversion sys__version();

// Buffer pool.
constexpr int32_t str__poolslots = 100;
constexpr int64_t str__poolslack = 5000;
tstr8* str__poolget();
// A pool buffer (or, with every slot in use, a new plain buffer), holding the text when one is given.
bool str__poolgetex(tstr8*& s, const std::string* text);
// Gives a pool buffer back (emptied and kept) or frees any other byte string. Always true.
bool str__poolput(tstr8*& s);
int32_t str__poolinuse();

// Activity stamps (milliseconds of the clock).
void idle__stampkey();
void idle__stampbutton();
void idle__stampmove();
void idle__stampwheel();
void idle__stampother();
void idle__stamppointer();  // the GUI's pointer poll found the pointer moved
void idle__stampnow(int64_t& stamp);
void idle__stampafter(int64_t& stamp, int64_t ms);
int64_t idle__idletime();
int64_t idle__sinceaction();
int64_t idle__sincekey();
int64_t idle__sinceother();

// What the idle times ask of the GUI: its pointer poll (refreshes the pointer stamp when the
// pointer moved). Default: nothing.
void idle__setpointerpoll(void (*poll)());

// The 64-bit sum when its high 32 bits are 0 (2,147,483,647 when the low 32 bits read as
// negative); 0 when the high 32 bits are not 0.
uintptr_t mem__ptroffset(uintptr_t pointer, int64_t offset);

void app__hinttext(const std::string& text, std::string& out);
void app__captiontext(const std::string& text, std::string& out);
void app__labeltext(const std::string& text, std::string& out);
void app__painttext(const std::string& text, std::string& out);
// The same passes as values, for a hint or caption handed straight on.
std::string app__hint(const std::string& text);
std::string app__caption(const std::string& text);

// A control's tint.
struct sys__tint {
  bool on = false;
  int32_t threshold = 0;
  int32_t color1 = 0x1FFFFFFF;
  int32_t color2 = 0x1FFFFFFF;
  int32_t mode = 0;  // 1 first colour, 2 second, 3 first at or above the threshold, else the second
};
int32_t sys__tintcolor(const sys__tint& tint, int32_t index, int32_t color, float amount);
// The colour mix the tint uses, filled by the image library; the default mixes each of red, green
// and blue linearly toward the second colour, rounding to nearest (ties to even).
void sys__settintmix(int32_t (*mix)(int32_t first, int32_t second, double fraction));
