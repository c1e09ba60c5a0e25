// The system settings store and its apply: the key table, normalisation, loading and saving of
// "sys-settings.ini" and "prg-settings.ini", the apply that sets the GUI's looks, fonts and sizes
// from the store, the applied values, and the close request. Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "wendgui/looks.h"
#include "wendroot/str8.h"

class tvars8;
class tbasicsystem;
struct app__hooktable;

extern bool syssettingsloaded, prgsettingsloaded, settingsreplaced, applyrunning, closeinprogress;
extern int32_t applycount, applydonecount, reloadapplycount;

// Rebuilds the store in the key table's order with every value in its range and the defaults
// filled in; true when that changed anything.
bool gui__normalisesyssettings(tvars8* store);
// Off: every normalisation does the whole work (tests compare both ways). Either way clears the
// remembered normalised store.
void gui__setnormalisereuse(bool on);
// Replaces the system store's content with the buffer's text form; nil restores the defaults but
// keeps the ten custom schemes and the pasted one.
void gui__setsyssettingstext(tstr8* buffer);
bool gui__loadsyssettings();
bool gui__loadprgsettings();
bool gui__savesyssettings();
bool gui__saveprgsettings();
// The application's own settings saving (the program store when there is no application), then
// the system settings.
void gui__saveallsettings();
// Kinetic scrolling is on once the system settings have been applied.
bool gui__kineticscrolling();
void gui__commitsettings(bool force);
void gui__commitsettingsifloaded();
void gui__applysettings();
bool gui__syssettingbool(std::string_view key);
// Records an applied value that a later part owns (the cursor scheme name).
void gui__setappliedsetting(const std::string& key, const std::string& value);
void gui__closeapp(tbasicsystem* system);
int64_t gui__bufferlength(tstrvar buffer);

// Applied sizes and modes.
int32_t gui__framesizeapplied();
int32_t gui__scrollsizeapplied();
int32_t gui__lineheight();
int32_t gui__headerheight();
double gui__appliedfontfactor();
int32_t gui__touchmin();
bool gui__touchmode();
bool gui__wineflag();
int32_t gui__accessibilitymode();
int32_t gui__dragbox();
int32_t gui__movebox();
const tguiheights& gui__standardheights();
// The heights bars and menu titles are built on: the applied item heights 44 and 30; before the
// first apply the bar rule on an empty line height and 30 for the menu title.
int32_t gui__barheight();
int32_t gui__menutitleheight();
// The scroll-bar size: the applied one, 16 before the first apply.
int32_t gui__scrollbarsize();
int32_t gui__normalfontsize();
int32_t gui__entryfontsize();

// The sound engine lives above the GUI: it fills these when it starts. Empty: no engine.
struct gui__settingsoundhooks {
  // Sound, wave or MIDI support: the application menu offers its "Volume Mixer" entry.
  bool (*hassound)() = nullptr;
  bool (*hasmidiengine)() = nullptr;
  int32_t (*mididevice)() = nullptr;
  void (*setmididevice)(int32_t device) = nullptr;
  bool (*haswaveplayer)() = nullptr;
  int32_t (*wavedevice)() = nullptr;
  void (*setwavedevice)(int32_t device) = nullptr;
};
extern gui__settingsoundhooks gui__soundhooks;

// Steps of the apply and of closing that later parts of the GUI fill (help panel, cursor scheme,
// the close question). Empty: skipped, and closing asks nothing.
struct gui__settingsapplyhooks {
  void (*showhelppanel)(bool show) = nullptr;
  void (*refreshcursor)() = nullptr;
  // True to close; asked only when the window wants closing confirmed.
  bool (*confirmclose)(tbasicsystem* system, const std::string& question, const std::string& title) = nullptr;
};
extern gui__settingsapplyhooks gui__applyhooks;

// Makes the GUI's settings seam answer from this store and fills the shell's apply, set-text and
// commit entries.
void gui__installsettings(app__hooktable& t);
void gui__settingstestreset();
