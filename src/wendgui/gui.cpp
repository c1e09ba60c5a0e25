// The GUI unit's state, start and stop.
#include "wendgui/gui.h"

#include <algorithm>
#include <cmath>

#include "wendfast/frame.h"
#include "wendgui/access.h"
#include "wendfast/text.h"
#include "wendgui/backstyles.h"
#include "wendgui/classes.h"
#include "wendgui/clipboard.h"
#include "wendgui/seams.h"
#include "wendgui/cursors.h"
#include "wendgui/looks.h"
#include "wendgui/syssettings.h"
#include "wendgui/system.h"
#include "wendgui/services.h"
#include "wendgui/timers.h"
#include "wendgui/utils.h"
#include "wendio/folders.h"
#include "wendroot/num.h"
#include "wendroot/track.h"
#include "wendroot/txt.h"
#include "wendroot/vars8.h"
#include "wendshell/hooks.h"
#include "wendshell/info.h"
#include "wendshell/monitors.h"
#include "wendshell/shell.h"
#include "wendshell/storage.h"
#include "wendwin/wendwin.h"

namespace {

// Holds the GUI's process-wide state in one struct, `g`, which the free functions below read and
// change. `gui__start` sets up cursors, timers, services, stores, folders and styles, then loads
// the settings into the two stores; `gui__stop` saves the settings and frees both stores. Window
// systems sit in a fixed table, and adding or removing one picks the main and active systems
// again. DPI, dialog limits, repaints and the monitor choice follow that main system.
// `gui__installhooks` connects these functions to the shell and monitor code through hook tables.
struct unitstate {
  bool started = false;
  tbasicsystem* systems[gui__maxsystems] = {};
  tbasicsystem* mainsystem = nullptr;
  tbasicsystem* activesystem = nullptr;
  HCURSOR cursors[3] = {nullptr, nullptr, nullptr};
  int32_t cursorslot = 2;
  // The handle last passed to SetCursor. `gui__setcursorslot` compares against it to skip calls
  // that would change nothing.
  HCURSOR appliedcursor = nullptr;
  bool cursorforce = false;
  double scale = 1.0;
  // Set by `regionquirktest` and read by `gui__newregion`, which adds one pixel to the right or
  // bottom of a round region when the matching flag is on.
  bool quirkwidth = false, quirkheight = false;
  bool zready = false;
  tvars8* sys = nullptr;
  tvars8* prg = nullptr;
  std::string folders[10];
  int32_t controlids = 0;
  int32_t ids = 0;
  tobjectex* app = nullptr;
};
unitstate g;

gui__controlclasses g_classes;

// The order must match the indexes `gui__cachefolders` fills, because `gui__folder` uses a name's
// position here as the index into `g.folders`.
const char* const kFolderNames[] = {"program", "storage", "temp", "images", "cursors", "settings", "schemes",
                                    "startmenu", "desktop", "programs"};

// Takes 64 bits so that the limits are applied before the value is narrowed to 32.
int32_t clampi(int64_t v, int32_t lo, int32_t hi) { return (int32_t)std::min<int64_t>(std::max<int64_t>(v, lo), hi); }

int32_t truncpos(double v) {
  // Written as a negated test so that NaN gives 0 as well as zero and negative values. The cap
  // below keeps the cast within range, where it would otherwise be undefined.
  if (!(v > 0)) return 0;
  if (v > 2147483647.0) return 2147483647;
  return (int32_t)v;
}

// Makes a round and a square region from the same corners and compares their bounding boxes. Where
// the round one differs in width or height, that flag is set; a failed call or an exception leaves
// both flags off.
void regionquirktest() {
  g.quirkwidth = g.quirkheight = false;
  try {
    HRGN a = win____CreateRoundRectRgn(1, 1, 10, 10, 10, 13);
    HRGN b = win____CreateRectRgn(1, 1, 10, 10);
    RECT ra{}, rb{};
    if (a && b && win____GetRgnBox(a, &ra) && win____GetRgnBox(b, &rb)) {
      g.quirkwidth = (ra.right - ra.left) != (rb.right - rb.left);
      g.quirkheight = (ra.bottom - ra.top) != (rb.bottom - rb.top);
    }
    if (a) win____DeleteObject(a);
    if (b) win____DeleteObject(b);
  } catch (...) {
    g.quirkwidth = g.quirkheight = false;
  }
}

// Only the codes '+', 'f' and 'n' count as visible. `gui__updatesystems` uses this so that a
// visible window is preferred as the active one.
bool systemvisible(tbasicsystem* s) {
  char c = s->showstatecode;
  return c == '+' || c == 'f' || c == 'n';
}

}  // namespace

void gui__setcontrolclasses(const gui__controlclasses& c) { g_classes = c; }
const gui__controlclasses& gui__classes() { return g_classes; }

bool gui__started() { return g.started; }

void gui__start() {
  if (g.started) return;
  g.started = true;
  appguirunning = true;
  gui__installaccess();
  for (auto& s : g.systems) s = nullptr;
  g.mainsystem = g.activesystem = nullptr;
  // Slot 0 stays null on purpose: SetCursor with null shows no pointer. Slots 1 and 2 begin as the
  // standard arrow.
  g.cursors[0] = nullptr;
  g.cursors[1] = g.cursors[2] = win____LoadCursorA(nullptr, IDC_ARROW);
  g.cursorslot = 2;
  g.appliedcursor = nullptr;
  regionquirktest();
  gui__cleartimers();
  gui__startservices();
  gui__startutils();
  try {
    g.zready = io__driveready("z:\\");
  } catch (...) {
    g.zready = false;
  }
  // Both stores must exist before the settings load at the end of the start, which is handed these
  // pointers.
  g.sys = vars__new(0);
  g.prg = vars__new(0);
  clip__registerformats();
  gui__cachefolders();
  back__buildstyles();
  // A failed load does not stop the start: the GUI runs on with whatever the stores hold by then.
  try {
    gui__settings().load(g.sys, g.prg);
  } catch (...) {
  }
}

void gui__stop() {
  if (!g.started) {
    appguirunning = false;
    return;
  }
  // Cleared before the work below, so a second call returns early and does not save or free again.
  g.started = false;
  gui__settimersenabled(false);
  gui__stopservices();
  // Each save under its own guard: a failure saving the system settings must not lose the
  // program's own settings, and the stores are freed in every case.
  try {
    if (g.mainsystem) g.mainsystem->savewindowpos();
  } catch (...) {
  }
  try {
    gui__settings().savesys(g.sys);
  } catch (...) {
  }
  try {
    gui__settings().saveprg(g.prg);
  } catch (...) {
  }
  try {
    obj__freeandnil(g.sys);
  } catch (...) {
  }
  gui__framestop();
  try {
    obj__freeandnil(g.prg);
  } catch (...) {
  }
  appguirunning = false;
}

void gui__infovalue(const std::string& key, std::string& value) { app__infochain(key, value); }

// Answers keys such as "wendgui.ver" in any letter case. A key with another prefix or an unknown
// ending leaves `value` empty, since it is cleared first.
void gui__unitinfo(const std::string& key, std::string& value) {
  value.clear();
  std::string k = txt__lower(key);
  if (k.size() < 8 || k.compare(0, 8, "wendgui.") != 0) return;
  std::string rest = k.substr(8);
  if (rest == "ver") value = "4.00.33841";
  else if (rest == "date") value = "22nov2026";
  else if (rest == "name") value = "GUI";
}

// ---- window systems -----------------------------------------------------------------------------

tbasicsystem* gui__mainsystem() { return g.mainsystem; }
tbasicsystem* gui__activesystem() { return g.activesystem; }

// The main system is the first filled slot. The active one is the first that is visible and
// flagged active, else the first visible, else the main one. With a hidden system in slot 0 and a
// visible, inactive one in slot 1, main is slot 0 and active is slot 1. Both are null only when
// the table is empty.
void gui__updatesystems() {
  g.mainsystem = nullptr;
  for (auto* s : g.systems)
    if (s) {
      g.mainsystem = s;
      break;
    }
  g.activesystem = nullptr;
  for (auto* s : g.systems)
    if (s && systemvisible(s) && s->active) {
      g.activesystem = s;
      break;
    }
  if (!g.activesystem)
    for (auto* s : g.systems)
      if (s && systemvisible(s)) {
        g.activesystem = s;
        break;
      }
  if (!g.activesystem) g.activesystem = g.mainsystem;
}

// Adding a system that is already listed succeeds without a second entry. A null pointer or a full
// table returns false.
bool gui__addsystem(tbasicsystem* s) {
  if (!s) return false;
  bool ok = false;
  for (auto* x : g.systems)
    if (x == s) ok = true;
  if (!ok)
    for (auto*& x : g.systems)
      if (!x) {
        x = s;
        ok = true;
        break;
      }
  gui__updatesystems();
  return ok;
}

// Empties the slot without moving the others or freeing the system. The next system added takes
// the first gap, so one placed in slot 0 becomes the main system.
bool gui__removesystem(tbasicsystem* s) {
  bool found = false;
  for (auto*& x : g.systems)
    if (s && x == s) {
      x = nullptr;
      found = true;
    }
  gui__updatesystems();
  return found;
}

bool gui__systemofhandle(HWND h, tbasicsystem*& s) {
  s = nullptr;
  // A system whose window does not exist yet has a null handle, so a null `h` would otherwise
  // match it.
  if (!h) return false;
  for (auto* x : g.systems)
    if (x && x->handle == h) {
      s = x;
      return true;
    }
  return false;
}

void gui__repaintmain() {
  if (g.mainsystem) g.mainsystem->repaintsome();
}

void gui__settopmostall(bool on) {
  for (auto* s : g.systems)
    if (s && s->istopmost() != on) s->settopmost(on);
}

tobjectex* gui__app() { return g.app; }
void gui__setapp(tobjectex* app) { g.app = app; }

// Falls back to the primary monitor while no window system is registered.
int32_t gui__mainmonitorindex() {
  if (g.mainsystem) return g.mainsystem->monitorindex();
  return mon__primary();
}

// ---- cursors ------------------------------------------------------------------------------------

int32_t gui__cursorslot() { return g.cursorslot; }

void gui__setcursorslot(int32_t slot) {
  slot = clampi(slot, 0, 2);
  // Slot 0 is left out because null is its valid value.
  if (slot >= 1 && !g.cursors[slot]) g.cursors[slot] = win____LoadCursorA(nullptr, IDC_ARROW);
  // The handle is compared as well as the slot, so a new cursor stored in the current slot is
  // applied at the next call even though the slot number is the same.
  if (slot == g.cursorslot && g.cursors[slot] == g.appliedcursor && !g.cursorforce) return;
  g.cursorslot = slot;
  g.cursorforce = false;
  gui__applycursor();
}

void gui__applycursor() {
  g.appliedcursor = g.cursors[g.cursorslot];
  win____SetCursor(g.appliedcursor);
}

// Makes the next `gui__setcursorslot` call SetCursor even if slot and handle are unchanged; that
// call clears the flag.
void gui__forcecursor() { g.cursorforce = true; }
bool gui__cursorforced() { return g.cursorforce; }
HCURSOR gui__cursorhandle(int32_t slot) { return g.cursors[clampi(slot, 0, 2)]; }
// Only stores the handle: the pointer on screen does not change until a cursor is applied, and the
// handle replaced is not destroyed here.
void gui__setcursorhandle(int32_t slot, HCURSOR cursor) { g.cursors[clampi(slot, 0, 2)] = cursor; }

// ---- scale --------------------------------------------------------------------------------------

int32_t gui__maindpi() { return g.mainsystem ? g.mainsystem->dpi() : 96; }

double gui__scalefactor(int32_t mode, double base) {
  static const double factors[8] = {0.6, 0.7, 0.8, 1.0, 1.25, 1.5, 1.75, 2.0};
  double r;
  if (gui__appearance().plainlevel() > 0 && mode >= 3)
    r = base;
  else
    r = base * factors[clampi(mode, 0, 7)];
  return std::min(std::max(r, 0.6), 16.0);
}

// Measures the app area against 1920 by 1080, takes the tighter side and multiplies by the DPI
// ratio. A 2560 by 1440 area at 144 DPI gives 1.333 * 1.5 = 2.0, which is then cut to the DPI
// ratio of 1.5. A large desktop alone therefore does not enlarge the GUI; only the scale mode can
// go beyond the DPI ratio.
double gui__systemscale() {
  double w = mon__appwidth(), h = mon__appheight();
  double d = gui__maindpi() / 96.0;
  double base = std::min(w / 1920.0, h / 1080.0) * d;
  base = std::max(base, 0.6);
  base = std::min(base, d);
  return gui__scalefactor(gui__syssettingint("scalemode"), base);
}

void gui__scalemodename(int32_t mode, std::string& text) {
  // Must stay in step with the `factors` table in `gui__scalefactor`, as both are indexed by the
  // same mode.
  static const char* names[8] = {"60%", "70%", "80%", "Normal", "125%", "150%", "175%", "200%"};
  text = names[clampi(mode, 0, 7)];
}

void gui__scalemodehint(int32_t mode, std::string& text) {
  std::string n;
  gui__scalemodename(mode, n);
  // "Normal" would not fit the sentence built below, so mode 3 reads "Scale app to 100% of
  // system".
  if (clampi(mode, 0, 7) == 3) n = "100%";
  text = "Scale|Scale app to " + n + " of system";
}

double gui__scale() { return g.scale; }
void gui__setscale(double scale) {
  // Zero, negative and NaN scales become 1.0, so the stored scale is positive.
  g.scale = scale > 0 ? scale : 1.0;
  fd__setuiscale(g.scale);  // the engine picks its round corner shape by it
}
int32_t gui__intscale() { return std::max(1, truncpos(g.scale)); }
double gui__fontfactor() { return gui__appliedfontfactor(); }

// Truncates rather than rounds: at scale 1.25 a size of 7 gives 8.75 and returns 8. Negative sizes
// give 0.
int32_t gui__scaled(double size) { return truncpos(size * g.scale); }
int32_t gui__scaledmin(int32_t minimum, double size) { return std::max(minimum, truncpos(size * g.scale)); }
int32_t gui__scaledby(double multiplier, double size) {
  return gui__scaled(size * std::min(std::max(multiplier, 0.1), 2.0));
}
// The multiplier is held between 0.1 and 2.0, but `minimum` is in final pixels and is not scaled.
int32_t gui__scaledbymin(int32_t minimum, double multiplier, double size) {
  return gui__scaledmin(minimum, size * std::min(std::max(multiplier, 0.1), 2.0));
}
double gui__percentfactor() { return 100.0 / gui__fontcalibration(); }

void gui__fontofsetat(const tvirtualinfo& set, int32_t& handle, int32_t& height, double threshold) {
  const bool small = gui__scale() >= threshold;
  handle = small ? set.smallhandle : set.tinyhandle;
  height = small ? set.smallheight : set.tinyheight;
}
void gui__altfontofsetat(const tvirtualinfo& set, int32_t& handle, int32_t& height, double threshold) {
  const bool small = gui__scale() >= threshold;
  handle = small ? set.smallhandle2 : set.tinyhandle2;
  height = small ? set.smallheight : set.tinyheight;
}
void gui__fontofset(const tvirtualinfo& set, int32_t& handle, int32_t& height) {
  gui__fontofsetat(set, handle, height, 1.0);
}
void gui__altfontofset(const tvirtualinfo& set, int32_t& handle, int32_t& height) {
  gui__altfontofsetat(set, handle, height, 1.0);
}

void gui__dialogsizefull(int32_t width, int32_t height, int32_t minwidth, double factor, int32_t minheight,
                         int32_t& outwidth, int32_t& outheight) {
  // Only a font factor above 1 enlarges the dialog: the width grows by half the excess and the
  // height by a tenth of it. At scale 1 and font factor 1.5, a 400 by 300 dialog becomes 500 by
  // 315.
  double gg = std::max(gui__fontfactor() - 1.0, 0.0);
  outwidth = gui__scaledmin(minwidth, width * factor + width * factor * 0.5 * gg);
  outheight = gui__scaledmin(minheight, height * factor + height * 0.1 * factor * gg);
  // Applied last, so the main window's client size wins over the minimums when the two conflict.
  if (g.mainsystem) {
    outwidth = std::min(outwidth, g.mainsystem->clientwidth);
    outheight = std::min(outheight, g.mainsystem->clientheight);
  }
}
void gui__dialogsizemin(int32_t width, int32_t height, int32_t minwidth, int32_t minheight, int32_t& ow,
                        int32_t& oh) {
  gui__dialogsizefull(width, height, minwidth, 1.0, minheight, ow, oh);
}
void gui__dialogsize(int32_t width, int32_t height, int32_t& ow, int32_t& oh) {
  gui__dialogsizefull(width, height, 1, 1.0, 1, ow, oh);
}

// ---- regions ------------------------------------------------------------------------------------

HRGN gui__newregion(int32_t left, int32_t top, int32_t right, int32_t bottom, bool round) {
  // The value 1 stands for "no region" and `gui__freeregion` skips it. It is returned here for
  // reversed corners and below when creation fails, so neither case is counted.
  if (right < left || bottom < top) return (HRGN)1;
  HRGN r = nullptr;
  if (round) {
    // Corners grow in whole steps with the integer scale: 10 by 13 at scale 1.75, 20 by 26 at
    // scale 2.
    int32_t s = gui__intscale();
    r = win____CreateRoundRectRgn(left, top, right + (g.quirkwidth ? 1 : 0), bottom + (g.quirkheight ? 1 : 0),
                                  10 * s, 13 * s);
  } else {
    r = win____CreateRectRgn(left, top, right, bottom);
  }
  if (!r) return (HRGN)1;
  // Counts live regions; `gui__freeregion` takes the one back when it deletes the handle.
  track__add(80, 1);
  return r;
}

void gui__freeregion(HRGN& region) {
  try {
    if (region == (HRGN)1) return;
    // A null handle was never counted as a region made: nothing to free or to count down.
    if (!region) {
      region = (HRGN)1;
      return;
    }
    win____DeleteObject(region);
    // Resetting the caller's handle makes a second call harmless: it neither deletes nor counts
    // down again.
    region = (HRGN)1;
    track__add(80, -1);
  } catch (...) {
  }
}

bool gui__regionquirkwidth() { return g.quirkwidth; }
bool gui__regionquirkheight() { return g.quirkheight; }

void gui__clienttoscreen(tbasicsystem* s, const tpoint& p, tpoint& out) {
  // Set first, so without a window, or if the conversion fails, the caller gets the client point
  // unchanged.
  out = p;
  if (!s || !s->handle) return;
  POINT q{p.x, p.y};
  if (win____ClientToScreen(s->handle, &q)) out = tpoint{q.x, q.y};
}

// ---- ids ----------------------------------------------------------------------------------------

int32_t gui__nextcontrolid() { return ++g.controlids; }

int32_t gui__nextid() {
  // Added as unsigned because signed overflow is undefined. After 2147483647 the count goes back
  // to 1, so ids are always positive, though they can repeat after a wrap.
  int32_t n = (int32_t)((uint32_t)g.ids + 1u);
  if (n <= 0) n = 1;
  g.ids = n;
  return n;
}

// ---- stores and folders -------------------------------------------------------------------------

tvars8* gui__sysstore() { return g.sys; }
tvars8* gui__prgstore() { return g.prg; }
bool gui__zdriveready() { return g.zready; }

void gui__cachefolders() {
  // One guard covers all ten lookups: if one throws, the entries after it keep their earlier
  // values.
  try {
    app__exefolder(false, g.folders[0]);
    app__storage(g.folders[1]);
    app__tempfolder(true, g.folders[2]);
    app__imagesfolder(true, g.folders[3]);
    app__cursorsfolder(true, g.folders[4]);
    app__settingsfolder(true, g.folders[5]);
    app__schemesfolder(true, g.folders[6]);
    io__startmenufolder(g.folders[7]);
    io__desktopfolder(g.folders[8]);
    io__programsfolder(g.folders[9]);
  } catch (...) {
  }
}

// The match is exact and case-sensitive, and an unknown name gives an empty string. The answer
// comes from the cache, so it is as old as the last `gui__cachefolders` call.
std::string gui__folder(const std::string& name) {
  for (int i = 0; i < 10; ++i)
    if (name == kFolderNames[i]) return g.folders[i];
  return "";
}

void gui__testreset() {
  if (g.sys) obj__freeandnil(g.sys);
  if (g.prg) obj__freeandnil(g.prg);
  // The stores are freed before this because overwriting the struct drops their pointers. The
  // application pointer is dropped without being freed, and `g_classes`, which lives outside the
  // struct, keeps its value.
  g = unitstate{};
  // The engine's copies of the GUI values, as before any settings were applied.
  fd__setuiscale(1.0);
  fd__setfeather(1);
  fd__setguifontnames("", "");
  gui__cleartimers();
  gui__resetinputstate();
  gui__resetbeatstate();
  clip__resetformats();
  gui__settingstestreset();
  gui__lookstestreset();
  gui__cursorstestreset();
  gui__pickerstestreset();
  back__testreset();
}

// ---- the shell's table --------------------------------------------------------------------------

void gui__installhooks(app__hooktable& t) {
  t.guistart = &gui__start;
  gui__installsettings(t);
  gui__installappmenu();
  t.guistop = &gui__stop;
  t.guiunitinfo = &gui__unitinfo;
  t.guiruntimers = &gui__runtimers;
  t.guibeginbusy = [] { gui__beginbusy(); };
  t.guiendbusy = [] { gui__endbusy(); };
  // Crosses the table as an untyped pointer. The two setters below cast it back to
  // `tbasicsystem*`, so they must be given a pointer that was converted from exactly that type.
  t.guimainsystem = [] { return (void*)gui__mainsystem(); };
  t.guiactivewindow = []() -> HWND {
    tbasicsystem* s = gui__activesystem();
    return s ? s->handle : nullptr;
  };
  t.guisyssettings = [] { return gui__sysstore(); };
  t.guiscale = [] { return gui__scale(); };
  t.guisetbounds = [](void* s, int32_t l, int32_t tp, int32_t w, int32_t h) {
    if (s) static_cast<tbasicsystem*>(s)->setplacement(l, tp, w, h);  // a kept place may no longer be on screen
  };
  t.guisetshowstate = [](void* s, char code) {
    if (s) static_cast<tbasicsystem*>(s)->setshowstate(code);
  };
  // Reads the current monitor hooks, changes two and writes the set back, so the others stay as
  // they were.
  mon__guihooks m = mon__getguihooks();
  m.mainmonitorindex = &gui__mainmonitorindex;
  // "multimonitor" lets windows span all monitors: the per-monitor rooms become the whole desktop.
  m.multimonitor = [] { return gui__syssettingbool("multimonitor"); };
  mon__setguihooks(m);
}
