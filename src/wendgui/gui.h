// The GUI unit: start and stop, the process-wide state every window system and control reads (the
// window-system list, cursor slots, GUI scale and DPI, regions, id counters, cached folders, the
// two settings stores) and the unit's information answer. Main thread only.
#pragma once
#include <cstdint>
#include <string>

#include "platform/win32.h"
#include "wendroot/area.h"

class tbasicsystem;
class tvars8;
class tobjectex;
struct app__hooktable;
struct tvirtualinfo;

constexpr int32_t gui__maxsystems = 10;

void gui__start();
void gui__stop();
bool gui__started();
void gui__infovalue(const std::string& key, std::string& value);
void gui__unitinfo(const std::string& key, std::string& value);
// Fills the shell's table with the GUI's start, stop, timer poll and window-system services.
void gui__installhooks(app__hooktable& t);

// Window systems.
tbasicsystem* gui__mainsystem();
tbasicsystem* gui__activesystem();
bool gui__addsystem(tbasicsystem* s);
bool gui__removesystem(tbasicsystem* s);
void gui__updatesystems();
bool gui__systemofhandle(HWND h, tbasicsystem*& s);
void gui__repaintmain();
void gui__settopmostall(bool on);
tobjectex* gui__app();
void gui__setapp(tobjectex* app);
int32_t gui__mainmonitorindex();

// Cursors.
int32_t gui__cursorslot();
void gui__setcursorslot(int32_t slot);
void gui__applycursor();
void gui__forcecursor();
bool gui__cursorforced();
// The cursor a slot holds (the cursor schemes fill slot 2).
HCURSOR gui__cursorhandle(int32_t slot);
void gui__setcursorhandle(int32_t slot, HCURSOR cursor);

// Scale and DPI.
int32_t gui__maindpi();
double gui__systemscale();
double gui__scalefactor(int32_t mode, double base);
void gui__scalemodename(int32_t mode, std::string& text);
void gui__scalemodehint(int32_t mode, std::string& text);
// The scale in force, its integer form (truncated, at least 1) and the font factor.
double gui__scale();
void gui__setscale(double scale);
int32_t gui__intscale();
double gui__fontfactor();
int32_t gui__scaled(double size);
int32_t gui__scaledmin(int32_t minimum, double size);
int32_t gui__scaledby(double multiplier, double size);
int32_t gui__scaledbymin(int32_t minimum, double multiplier, double size);
double gui__percentfactor();
// A small font of an appearance set: while the GUI scale is at least the threshold (1.0 in the
// short forms) the small handle (the alternative form: its second copy) with the small height,
// below it the tiny handle (or its second copy) with the tiny height.
void gui__fontofset(const tvirtualinfo& set, int32_t& handle, int32_t& height);
void gui__altfontofset(const tvirtualinfo& set, int32_t& handle, int32_t& height);
void gui__fontofsetat(const tvirtualinfo& set, int32_t& handle, int32_t& height, double threshold);
void gui__altfontofsetat(const tvirtualinfo& set, int32_t& handle, int32_t& height, double threshold);
void gui__dialogsize(int32_t width, int32_t height, int32_t& outwidth, int32_t& outheight);
void gui__dialogsizemin(int32_t width, int32_t height, int32_t minwidth, int32_t minheight, int32_t& outwidth,
                        int32_t& outheight);
void gui__dialogsizefull(int32_t width, int32_t height, int32_t minwidth, double factor, int32_t minheight,
                         int32_t& outwidth, int32_t& outheight);

// Regions: a handle, or 1 for "no region".
HRGN gui__newregion(int32_t left, int32_t top, int32_t right, int32_t bottom, bool round);
void gui__freeregion(HRGN& region);
void gui__clienttoscreen(tbasicsystem* s, const tpoint& p, tpoint& out);
bool gui__regionquirkwidth();
bool gui__regionquirkheight();

// Ids.
int32_t gui__nextcontrolid();
int32_t gui__nextid();

// Stores and folders.
tvars8* gui__sysstore();
tvars8* gui__prgstore();
void gui__cachefolders();
std::string gui__folder(const std::string& name);  // "program", "storage", "temp", "images", ...
bool gui__zdriveready();

// Tests: forget the unit's state as if the process had just begun.
void gui__testreset();
