// Where the GUI core reaches parts of the GUI that come later: one named seam per part, each
// holding that part's start values until the part itself fills the seam. A seam is a table of
// plain functions; `gui__set...seam` replaces it (empty entries keep their start form).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win32.h"

class tbasicsystem;
class tbasiccontrol;
class tvars8;

// System settings and their application: the applied value of a key as text ("1"/"0" for
// booleans), the in-progress flag of an apply, the applied frame size and the settings files.
struct gui__settingsseam {
  std::string (*syssetting)(const std::string& key) = nullptr;  // start: the keys' defaults
  bool (*applying)() = nullptr;                                  // start: false
  int32_t (*framesize)() = nullptr;                              // start: 7 x the integer scale
  bool (*fades)() = nullptr;                                     // window fades on; start: false
  // Loads "sys-settings.ini" and "prg-settings.ini" from the settings folder into the stores, and
  // saves them (start: the stores' text form, read and written whole).
  void (*load)(tvars8* sys, tvars8* prg) = nullptr;
  bool (*savesys)(tvars8* sys) = nullptr;
  bool (*saveprg)(tvars8* prg) = nullptr;
  // A number that changes whenever an answer of syssetting may change; 0 while answers may change
  // unannounced (start: none, the same as 0). While it stays, gui__syssettingint keeps its answers.
  uint64_t (*generation)() = nullptr;
};
void gui__setsettingsseam(const gui__settingsseam& s);
const gui__settingsseam& gui__settings();
std::string gui__syssetting(const std::string& key);
// The applied value of a key as a number (0 for text that is none). Paints ask for several on
// every frame: while the seam's generation stays, an answer is kept rather than asked again.
int32_t gui__syssettingint(std::string_view key);

// Appearance: the colours a control paints with and the plain-appearance level.
struct gui__colorset {
  int32_t back = 0xF0F0F0;     // colour values: red in the low byte
  int32_t outline = 0x808080;
  int32_t bordercolor = 0xB4B4B4;
  int32_t frame1 = 0xD0D0D0;   // the two frame-recipe end colours
  int32_t frame2 = 0x909090;
  int32_t shade3 = 0xE1FFFF;    // the hint bubble's background
};
struct gui__appearanceseam {
  gui__colorset (*colors)(bool standard) = nullptr;  // start: one fixed light set for both
  int32_t (*plainlevel)() = nullptr;                 // start: 0
};
void gui__setappearanceseam(const gui__appearanceseam& s);
const gui__appearanceseam& gui__appearance();

// Hint bubble: its state (-1 none, 0 pending, above 0 shown) and its drawing. Start: none.
struct gui__hintseam {
  int32_t (*state)(tbasicsystem* system) = nullptr;
  void (*draw)(tbasicsystem* system) = nullptr;
};
void gui__sethintseam(const gui__hintseam& s);
const gui__hintseam& gui__hint();

// Eco mode's paint throttle. Start: every paint allowed.
struct gui__ecoseam {
  bool (*allows)() = nullptr;
};
void gui__setecoseam(const gui__ecoseam& s);
bool gui__ecomodeallows();

// Busy tracking: the summed busy count of the window systems that delay the halt. Start: 0.
struct gui__busyseam {
  int32_t (*busycount)() = nullptr;
  void (*track)(tbasicsystem* system, bool on) = nullptr;
};
void gui__setbusyseam(const gui__busyseam& s);
int32_t gui__busycount();
void gui__trackbusy(tbasicsystem* system, bool on);

// Cursor schemes: the cursor size check of the timer poll and the size value. Start: nothing
// to check, size 32.
struct gui__cursorseam {
  void (*checksize)() = nullptr;
  int32_t (*size)() = nullptr;
};
void gui__setcursorseam(const gui__cursorseam& s);
void gui__checkcursorsize();
int32_t gui__cursorsize();

// Window placement and snapshot: the once-a-second on-screen keeper and the snapshot the heartbeat
// takes once its time has come. Start: no keeper and no snapshot, so nothing is moved or copied.
struct gui__placementseam {
  void (*keeponscreen)(tbasicsystem* system) = nullptr;
  void (*capturesnapshot)(tbasicsystem* system) = nullptr;
};
void gui__setplacementseam(const gui__placementseam& s);
const gui__placementseam& gui__placement();

// The Options window and the restore-defaults question: opening the Options window, re-reading its controls after a change was applied, and the
// question the F2 key asks. Start: no Options window and no question, so nothing is opened,
// re-read or restored.
struct gui__optionsseam {
  void (*syncoptions)(tbasicsystem* system) = nullptr;
  void (*restoredefaults)(tbasicsystem* system) = nullptr;
  void (*showoptions)(tbasicsystem* system) = nullptr;
};
void gui__setoptionsseam(const gui__optionsseam& s);
const gui__optionsseam& gui__options();

// Accessibility: the upkeep every quarter second, and the bridge's own key handling, offered
// each key before the controls (true when it took the key). Start: no accessibility bridge,
// nothing to keep and no key taken.
struct gui__accessseam {
  void (*upkeep)() = nullptr;
  bool (*key)(tbasicsystem* system, bool shortcut) = nullptr;
  // A control's accessible-object slot (start: none, -1) and giving it back (start: the index
  // becomes -1); the answer to WM_GETOBJECT (start: not answered); the active flag (start: false)
  // and the status text (start: "Disabled"). `takestyping` (filled by the controls): the control
  // takes typed keys itself (an editable text), so the bridge leaves them alone.
  int32_t (*takeslot)(tbasiccontrol* control) = nullptr;
  void (*freeslot)(tbasiccontrol* control, int32_t& slot) = nullptr;
  bool (*getobject)(tbasicsystem* system, WPARAM wp, LPARAM lp, LRESULT& result) = nullptr;
  bool (*active)() = nullptr;
  void (*status)(bool withindicators, std::string& out) = nullptr;
  bool (*takestyping)(tbasiccontrol* control) = nullptr;
};
void gui__setaccessseam(const gui__accessseam& s);
const gui__accessseam& gui__access();
void gui__accessupkeep();
// True while the accessibility upkeep is the start form, which has nothing to keep up.
bool gui__accessupkeepidle();
bool gui__accesskey(tbasicsystem* system, bool shortcut);

// Tests and later parts: every seam back to its start form.
void gui__resetseams();
