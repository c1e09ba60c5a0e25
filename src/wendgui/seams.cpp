// Start forms of the seams to later parts of the GUI.
#include "wendgui/seams.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "wendgui/pickers.h"

#include "wendgui/dialogs.h"

#include "wendgui/gui.h"
#include "wendgui/syssettings.h"
#include "wendgui/system.h"
#include "wendio/files.h"
#include "wendroot/str.h"
#include "wendroot/vars8.h"
#include "wendshell/storage.h"

namespace {

// Looks a key up in the table of defaults, ignoring ASCII case: "FrameMax" is lowered to
// "framemax" and answers "1". A key not in the table answers an empty text, which
// gui__syssettingint turns into 0. New table keys must be written in lower case, or the lowered
// key can't match them.
std::string startsetting(const std::string& key) {
  std::string k;
  for (char c : key) k += (c >= 'A' && c <= 'Z') ? (char)(c + 32) : c;
  static const struct {
    const char* key;
    const char* value;
  } table[] = {{"round", "1"},         {"32bit", "1"},          {"brightness", "100"},
               {"scalemode", "3"},     {"sparkle", "7"},        {"specialcolors", "1"},
               {"bordersize", "7"},    {"focusedopacity", "255"}, {"unfocusedopacity", "255"},
               {"lockposition", "0"},  {"ontop", "0"},          {"realtimehelp", "1"},
               {"fontfeather", "1"},   {"framemax", "1"},
               {"modern", "1"}};
  for (auto& e : table)
    if (k == e.key) return e.value;
  return "";
}

bool startapplying() { return false; }
int32_t startframesize() { return gui__scaled(7); }
bool startfades() { return false; }

// False for a null store or a failed read. After a failed read the store keeps what it held,
// because fromtext runs only on success; the buffer is freed either way.
bool readstore(const std::string& file, tvars8* store) {
  if (!store) return false;
  std::string path, err;
  app__settingsfile(file, path);
  tstr8* b = str__new();
  bool ok = io__readfile(path, b, err);
  if (ok) store->fromtext(b);
  obj__freeandnil(b);
  return ok;
}

// The text from astext belongs to this function, which frees it whether or not the write
// succeeded.
bool writestore(const std::string& file, tvars8* store) {
  if (!store) return false;
  std::string path, err;
  app__settingsfile(file, path);
  tstr8* t = store->astext();
  bool ok = io__writefile(path, t, err);
  obj__freeandnil(t);
  return ok;
}

// The two loaded flags depend on whether a store was passed, not on the read result. A missing
// file therefore still counts as loaded, with the store's earlier content left in place.
void startload(tvars8* sys, tvars8* prg) {
  readstore("sys-settings.ini", sys);
  readstore("prg-settings.ini", prg);
  syssettingsloaded = sys != nullptr;
  prgsettingsloaded = prg != nullptr;
}
bool startsavesys(tvars8* sys) { return writestore("sys-settings.ini", sys); }
bool startsaveprg(tvars8* prg) { return writestore("prg-settings.ini", prg); }

gui__colorset startcolors(bool) { return gui__colorset{}; }
int32_t startplain() { return 0; }
void noplacement(tbasicsystem*) {}
void noupkeep() {}
bool nokey(tbasicsystem*, bool) { return false; }
int32_t nohint(tbasicsystem*) { return -1; }
void nohintdraw(tbasicsystem*) {}
bool ecoallows() { return true; }
int32_t nobusy() { return 0; }
void notrack(tbasicsystem*, bool) {}
void nocursorcheck() {}
int32_t cursor32() { return 32; }

// The function slots start out null. The getters below read a null slot as "no setter has run yet"
// and install the start forms on first use.
gui__settingsseam g_settings;
gui__appearanceseam g_appearance;
gui__hintseam g_hint;
gui__ecoseam g_eco;
gui__busyseam g_busy;
gui__cursorseam g_cursor;
gui__placementseam g_placement;
gui__optionsseam g_options;
gui__accessseam g_access;

// Fills only a null slot, so an entry given by the caller stays. Once a setter has run this over
// its slots, they can be called without a null check.
template <class T>
void fill(T*& slot, T* start) {
  if (!slot) slot = start;
}

}  // namespace

// Replaces the whole table rather than merging: an entry left empty returns to its start form even
// if an earlier call had set it. The generation slot alone is not filled; null there is read as 0,
// which turns off the keeping of numbers.
void gui__setsettingsseam(const gui__settingsseam& s) {
  g_settings = s;
  fill(g_settings.syssetting, &startsetting);
  fill(g_settings.applying, &startapplying);
  fill(g_settings.framesize, &startframesize);
  fill(g_settings.fades, &startfades);
  fill(g_settings.load, &startload);
  fill(g_settings.savesys, &startsavesys);
  fill(g_settings.saveprg, &startsaveprg);
}
// Testing one slot is enough, because the setter always leaves syssetting filled. The reference is
// to the live table, so a later set shows through it.
const gui__settingsseam& gui__settings() {
  if (!g_settings.syssetting) gui__setsettingsseam({});
  return g_settings;
}
std::string gui__syssetting(const std::string& key) { return gui__settings().syssetting(key); }
namespace {

// std::stol reads leading digits and ignores what follows, so "12px" gives 12. Text without a
// number, or with one out of range, throws and ends as 0.
int32_t asint(const std::string& v) {
  try {
    return v.empty() ? 0 : (int32_t)std::stol(v);
  } catch (...) {
    return 0;
  }
}

// The numbers answered under one generation of one getter, per thread, in the order first asked:
// paints ask for some twenty keys, and a walk comparing lengths first finds one sooner than a hash.
struct tkeptint {
  std::string key;
  int32_t value;
};
// The kept values hold only for this pair of getter and generation; a change in either empties the
// list.
struct tkeptints {
  std::string (*getter)(const std::string&) = nullptr;
  uint64_t generation = 0;
  std::vector<tkeptint> values;
};
// One list per thread, so no lock is needed around it; each thread drops its own stale values at
// its next call.
thread_local tkeptints t_kept;

}  // namespace

int32_t gui__syssettingint(std::string_view key) {
  const gui__settingsseam& s = gui__settings();
  const uint64_t generation = s.generation ? s.generation() : 0;
  // Generation 0 means answers may change unannounced, so the getter is asked every time and
  // nothing is kept.
  if (generation == 0) return asint(s.syssetting(std::string(key)));
  tkeptints& kept = t_kept;
  // The getter is compared too, since a newly set seam may report the same number: values kept
  // from one getter at generation 5 must not answer for another getter at 5.
  if (kept.getter != s.syssetting || kept.generation != generation) {
    kept.values.clear();
    kept.getter = s.syssetting;
    kept.generation = generation;
  }
  // The comparison is exact, so "Round" and "round" take two entries, each with its own answer
  // from the getter.
  for (const tkeptint& e : kept.values)
    if (e.key.size() == key.size() && std::memcmp(e.key.data(), key.data(), key.size()) == 0) return e.value;
  // The generation was read before this call. If the setting changes in between, the value is
  // filed under the old number and dropped once the new one is seen.
  const int32_t v = asint(s.syssetting(std::string(key)));
  kept.values.push_back({std::string(key), v});
  return v;
}

void gui__setappearanceseam(const gui__appearanceseam& s) {
  g_appearance = s;
  fill(g_appearance.colors, &startcolors);
  fill(g_appearance.plainlevel, &startplain);
}
const gui__appearanceseam& gui__appearance() {
  if (!g_appearance.colors) gui__setappearanceseam({});
  return g_appearance;
}

void gui__sethintseam(const gui__hintseam& s) {
  g_hint = s;
  fill(g_hint.state, &nohint);
  fill(g_hint.draw, &nohintdraw);
}
const gui__hintseam& gui__hint() {
  if (!g_hint.state) gui__sethintseam({});
  return g_hint;
}

void gui__setecoseam(const gui__ecoseam& s) {
  g_eco = s;
  fill(g_eco.allows, &ecoallows);
}
bool gui__ecomodeallows() {
  if (!g_eco.allows) gui__setecoseam({});
  return g_eco.allows();
}

void gui__setbusyseam(const gui__busyseam& s) {
  g_busy = s;
  fill(g_busy.busycount, &nobusy);
  fill(g_busy.track, &notrack);
}
int32_t gui__busycount() {
  if (!g_busy.busycount) gui__setbusyseam({});
  return g_busy.busycount();
}
void gui__trackbusy(tbasicsystem* system, bool on) {
  if (!g_busy.track) gui__setbusyseam({});
  g_busy.track(system, on);
}

void gui__setcursorseam(const gui__cursorseam& s) {
  g_cursor = s;
  fill(g_cursor.checksize, &nocursorcheck);
  fill(g_cursor.size, &cursor32);
}
void gui__checkcursorsize() {
  if (!g_cursor.checksize) gui__setcursorseam({});
  g_cursor.checksize();
}
int32_t gui__cursorsize() {
  if (!g_cursor.size) gui__setcursorseam({});
  return g_cursor.size();
}

void gui__setplacementseam(const gui__placementseam& s) {
  g_placement = s;
  fill(g_placement.keeponscreen, &noplacement);
  fill(g_placement.capturesnapshot, &noplacement);
}
const gui__placementseam& gui__placement() {
  if (!g_placement.keeponscreen) gui__setplacementseam({});
  return g_placement;
}

// The three slots share one start function because their signatures match and each start form does
// nothing.
void gui__setoptionsseam(const gui__optionsseam& s) {
  g_options = s;
  fill(g_options.syncoptions, &noplacement);
  fill(g_options.restoredefaults, &noplacement);
  fill(g_options.showoptions, &noplacement);
}
const gui__optionsseam& gui__options() {
  if (!g_options.syncoptions) gui__setoptionsseam({});
  return g_options;
}

namespace {
int32_t noslot(tbasiccontrol*) { return -1; }
// Writes the same -1 that noslot answers, so a control's index reads as "no slot" afterwards.
void nofreeslot(tbasiccontrol*, int32_t& slot) { slot = -1; }
bool noobject(tbasicsystem*, WPARAM, LPARAM, LRESULT&) { return false; }
bool noactive() { return false; }
void disabledstatus(bool, std::string& out) { out = "Disabled"; }
bool notyping(tbasiccontrol*) { return false; }
}  // namespace

void gui__setaccessseam(const gui__accessseam& s) {
  g_access = s;
  fill(g_access.upkeep, &noupkeep);
  fill(g_access.key, &nokey);
  fill(g_access.takeslot, &noslot);
  fill(g_access.freeslot, &nofreeslot);
  fill(g_access.getobject, &noobject);
  fill(g_access.active, &noactive);
  fill(g_access.status, &disabledstatus);
  fill(g_access.takestyping, &notyping);
}
const gui__accessseam& gui__access() {
  if (!g_access.upkeep) gui__setaccessseam({});
  return g_access;
}
void gui__accessupkeep() {
  if (!g_access.upkeep) gui__setaccessseam({});
  g_access.upkeep();
}
// Only looks and installs nothing. A null slot counts as idle because the first use would fill it
// with noupkeep.
bool gui__accessupkeepidle() { return !g_access.upkeep || g_access.upkeep == &noupkeep; }
bool gui__accesskey(tbasicsystem* system, bool shortcut) {
  if (!g_access.key) gui__setaccessseam({});
  return g_access.key(system, shortcut);
}

// Passing an empty table makes each setter fall back to its start forms. The dialog and picker
// seams are reset here too, though their tables are not kept in this file.
void gui__resetseams() {
  gui__setsettingsseam({});
  gui__setappearanceseam({});
  gui__sethintseam({});
  gui__setecoseam({});
  gui__setbusyseam({});
  gui__setcursorseam({});
  gui__setdialogseam({});
  gui__setplacementseam({});
  gui__setoptionsseam({});
  gui__setaccessseam({});
  gui__setpickerseam({});
}
