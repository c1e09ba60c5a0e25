// Navigation histories, the help-panel switch, the mixer launch, liveness and busy counts.
#include <climits>

#include "wendgui/control.h"
#include "wendgui/gui.h"
#include "wendgui/seams.h"
#include "wendgui/services.h"
#include "wendgui/system.h"
#include "wendroot/num.h"
#include "wendroot/vars8.h"
#include "wendio/files.h"
#include "wendio/folders.h"
#include "wendwin/wendwin.h"
#include "wendwin2/system.h"

// Keeps process-wide services in file globals: named back and forward histories in fixed slots,
// the path of the volume mixer, the help-panel hooks and the busy counts. A history is a packed
// list in which the first character of an entry marks the current one; adding, stepping and
// reading all start by finding that mark. The mixer path is searched on a worker thread, and
// asking for it joins the worker first. gui__startservices empties the tables and installs the
// busy and hint seams; gui__stopservices waits for a worker still running.
void gui__installhint();

namespace {

struct historyentry {
  std::string text;  // mark ("A" current, "N" other) and value; empty = unused
  int32_t value1 = 0, value2 = 0;
};
struct historyslot {
  std::string name;  // empty = free
  historyentry entries[gui__historyentries];
};

historyslot g_histories[gui__historyslots];
// Index of the last slot found, only a hint: gui__historyfind checks the name again before using
// it.
int32_t g_historycache = 0;
std::string g_mixer;  // the path, "?" for none, empty until searched
gui__mixerfinder g_mixerfinder = nullptr;

// The search lists the system folders ignoring case (a large folder read): gui__searchmixer runs it
// on a worker ahead of the first ask, which waits for its answer.
HANDLE g_mixerthread = nullptr;
std::string g_mixerfound;  // written by the worker; read only after it has ended

// Storing "?" makes a failed search an answer as well, so it is not repeated at the next ask.
bool findmixerprogram(std::string& path) {
  const gui__mixerfinder find = g_mixerfinder ? g_mixerfinder : &io__findsystemprogram;
  if (find("SNDVOL.EXE", path) || find("SNDVOL32.EXE", path)) return true;
  path = "?";
  return false;
}

DWORD WINAPI mixersearch(LPVOID) {
  // An exception must not leave a thread procedure, or it would end the process.
  try {
    findmixerprogram(g_mixerfound);
  } catch (...) {
    g_mixerfound.clear();  // searched again on the main thread when asked
  }
  return 0;
}

void joinmixersearch() {
  if (!g_mixerthread) return;
  // Waiting for the worker to end before touching g_mixerfound lets the two threads share it
  // without a lock.
  win____WaitForSingleObject(g_mixerthread, INFINITE);
  win____CloseHandle(g_mixerthread);
  g_mixerthread = nullptr;
  g_mixer = std::move(g_mixerfound);
  g_mixerfound.clear();
}

void clearmixer() {
  // Joined before clearing, or a later join would bring the old worker's answer back.
  joinmixersearch();
  g_mixer.clear();
}
// Plain pointers that are not owned: busysum looks through them, so an object must be untracked
// before it is freed.
tobjectex* g_busy[gui__busyslots] = {};
int32_t g_busycount = 0;

gui__helppanelseam g_help;

// Folds only A to Z; all other bytes, those above 127 included, must match exactly.
bool sameascii(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
    if (x >= 'A' && x <= 'Z') x = (unsigned char)(x + 32);
    if (y >= 'A' && y <= 'Z') y = (unsigned char)(y + 32);
    if (x != y) return false;
  }
  return true;
}

void clearslot(historyslot& h) {
  for (auto& e : h.entries) e = historyentry{};
}

// Position of the current entry, or -1 when an empty entry comes first or none is current.
int32_t currentof(const historyslot& h) {
  for (int32_t i = 0; i < gui__historyentries; i++) {
    const std::string& t = h.entries[i].text;
    if (t.empty()) return -1;
    if (t[0] == 'A') return i;
  }
  return -1;
}

historyslot* findhistory(const std::string& name) {
  int32_t slot;
  return gui__historyfind(name, slot) ? &g_histories[slot] : nullptr;
}

// Looks delta entries away from the current one and, with move, makes that entry current. On false
// the outputs are left as they were; without move the history does not change.
bool stepentry(const std::string& name, int32_t delta, std::string& text, int32_t& v1, int32_t& v2, bool move) {
  historyslot* h = findhistory(name);
  if (!h) return false;
  int32_t i = currentof(*h);
  if (i < 0) return false;
  int32_t j = i + delta;
  if (j < 0 || j >= gui__historyentries || h->entries[j].text.empty()) return false;
  // Both marks change together, so the history still has one current entry.
  if (move) {
    h->entries[i].text[0] = 'N';
    h->entries[j].text[0] = 'A';
  }
  text = h->entries[j].text.substr(1);
  v1 = h->entries[j].value1;
  v2 = h->entries[j].value2;
  return true;
}

// Adds the global count and the counts of the tracked window systems in 64 bits, so the sum cannot
// wrap before it is clamped. If a lookup throws, what was added so far is returned.
int32_t busysum() {
  int64_t sum = g_busycount;
  try {
    for (tobjectex* o : g_busy) {
      if (!o) continue;
      if (auto* s = dynamic_cast<tbasicsystem*>(o)) sum += s->busycount;
    }
  } catch (...) {
  }
  if (sum > INT32_MAX) sum = INT32_MAX;
  if (sum < INT32_MIN) sum = INT32_MIN;
  return (int32_t)sum;
}

void busytrack(tbasicsystem* s, bool on) {
  if (on)
    gui__trackbusy(static_cast<tobjectex*>(s));
  else
    gui__untrackbusy(static_cast<tobjectex*>(s));
}

// Do-nothing defaults, so that gui__showhelppanel can call the hooks without testing each for
// null.
bool helpnoavailable() { return false; }
void helpnoapply(bool, int32_t) {}
bool helpnoloaded() { return false; }
void helpnocommit() {}

}  // namespace

// Works as a reset too: histories and counts are wiped, while a mixer finder or help seam set
// earlier stays.
void gui__startservices() {
  for (auto& h : g_histories) {
    h.name.clear();
    clearslot(h);
  }
  g_historycache = 0;
  clearmixer();
  for (auto& o : g_busy) o = nullptr;
  g_busycount = 0;
  gui__busyseam b;
  b.busycount = &busysum;
  b.track = &busytrack;
  gui__setbusyseam(b);
  gui__installhint();
}

// ---- histories

bool gui__historyfind(const std::string& name, int32_t& slot) {
  slot = -1;
  // An empty name marks a free slot, so it can never name a history.
  if (name.empty()) return false;
  if (g_historycache >= 0 && g_historycache < gui__historyslots && !g_histories[g_historycache].name.empty() &&
      sameascii(g_histories[g_historycache].name, name)) {
    slot = g_historycache;
    return true;
  }
  for (int32_t i = 0; i < gui__historyslots; i++) {
    if (!g_histories[i].name.empty() && sameascii(g_histories[i].name, name)) {
      g_historycache = i;
      slot = i;
      return true;
    }
  }
  return false;
}

// Makes text the current entry and drops what lay ahead: with a, b, c and b current, adding d
// leaves a, b, d. Returns false for an empty name or when a new history finds no free slot.
bool gui__historyadd(const std::string& name, const std::string& text, int32_t value1, int32_t value2, bool setvalues) {
  if (name.empty()) return false;
  historyslot* h = findhistory(name);
  if (!h) {
    for (auto& s : g_histories) {
      if (s.name.empty()) {
        s.name = name;
        clearslot(s);
        h = &s;
        break;
      }
    }
    if (!h) return false;
  }
  const int32_t v1 = setvalues ? value1 : 0, v2 = setvalues ? value2 : 0;
  const std::string marked = "A" + text;
  for (int32_t i = 0; i < gui__historyentries; i++) {
    historyentry& e = h->entries[i];
    // The list ends here without a current entry, so the new one is appended and becomes current.
    if (e.text.empty()) {
      e.text = marked;
      e.value1 = v1;
      e.value2 = v2;
      return true;
    }
    if (e.text[0] != 'A') continue;
    // Both strings carry the "A" mark, so this compares the texts, ignoring case. Adding the
    // current text again makes no duplicate, keeps the entries ahead and the stored spelling, and
    // replaces the values only if asked.
    if (sameascii(e.text, marked)) {
      if (setvalues) {
        e.value1 = value1;
        e.value2 = value2;
      }
      return true;
    }
    e.text[0] = 'N';
    if (i < gui__historyentries - 1) {
      h->entries[i + 1] = historyentry{marked, v1, v2};
      for (int32_t k = i + 2; k < gui__historyentries; k++) h->entries[k] = historyentry{};
    } else {
      // No room behind the last entry: the oldest drops out and the others move down by one.
      for (int32_t k = 1; k < gui__historyentries; k++) h->entries[k - 1] = std::move(h->entries[k]);
      h->entries[gui__historyentries - 1] = historyentry{marked, v1, v2};
    }
    return true;
  }
  // Reached only when every entry is in use and none is current.
  return false;
}

bool gui__historyback(const std::string& name, std::string& text, int32_t& value1, int32_t& value2, bool move) {
  return stepentry(name, -1, text, value1, value2, move);
}
bool gui__historyback(const std::string& name, std::string& text, bool move) {
  int32_t a, b;
  return stepentry(name, -1, text, a, b, move);
}
bool gui__historyforward(const std::string& name, std::string& text, int32_t& value1, int32_t& value2, bool move) {
  return stepentry(name, 1, text, value1, value2, move);
}
bool gui__historyforward(const std::string& name, std::string& text, bool move) {
  int32_t a, b;
  return stepentry(name, 1, text, a, b, move);
}
// Asks for the step without moving, so the history stays as it is.
bool gui__historycanback(const std::string& name) {
  std::string t;
  return gui__historyback(name, t, false);
}
bool gui__historycanforward(const std::string& name) {
  std::string t;
  return gui__historyforward(name, t, false);
}

bool gui__historycurrent(const std::string& name, std::string& text, int32_t& value1, int32_t& value2) {
  historyslot* h = findhistory(name);
  if (!h) return false;
  int32_t i = currentof(*h);
  if (i < 0) return false;
  text = h->entries[i].text.substr(1);
  value1 = h->entries[i].value1;
  value2 = h->entries[i].value2;
  return true;
}

bool gui__historysetvalues(const std::string& name, int32_t value1, int32_t value2) {
  historyslot* h = findhistory(name);
  if (!h) return false;
  int32_t i = currentof(*h);
  if (i < 0) return false;
  h->entries[i].value1 = value1;
  h->entries[i].value2 = value2;
  return true;
}

// Gives the stored text with its leading mark, unlike the other getters. An unused entry still
// returns true, with an empty text.
bool gui__historyentry(const std::string& name, int32_t index, std::string& text, int32_t& value1, int32_t& value2) {
  historyslot* h = findhistory(name);
  if (!h || index < 0 || index >= gui__historyentries) return false;
  text = h->entries[index].text;
  value1 = h->entries[index].value1;
  value2 = h->entries[index].value2;
  return true;
}

// ---- help panel

void gui__sethelppanelseam(const gui__helppanelseam& s) {
  g_help = s;
  if (!g_help.available) g_help.available = &helpnoavailable;
  if (!g_help.apply) g_help.apply = &helpnoapply;
  if (!g_help.settingsloaded) g_help.settingsloaded = &helpnoloaded;
  if (!g_help.commit) g_help.commit = &helpnocommit;
}

void gui__showhelppanel(bool show) {
  if (!g_help.available) gui__sethelppanelseam({});
  try {
    if (!g_help.available()) return;
    g_help.apply(show, gui__syssettingint("help.max"));
    const bool stored = gui__syssettingint("help.show") != 0;
    // The panel has been switched by now in either case; the setting is saved only if it differs
    // and the settings are loaded.
    if (show != stored && g_help.settingsloaded()) {
      if (tvars8* sys = gui__sysstore()) sys->setbool("help.show", show);
      g_help.commit();
    }
  } catch (...) {
  }
}

// ---- mixer

void gui__stopservices() { joinmixersearch(); }

void gui__searchmixer() {
  // Nothing to start while a worker runs or once an answer is known, "?" included.
  if (g_mixerthread || !g_mixer.empty()) return;
  g_mixerfound.clear();
  DWORD id = 0;
  // If no thread can be created the handle is null, and gui__findmixer then searches on the
  // calling thread.
  g_mixerthread = win____CreateThread(nullptr, 0, &mixersearch, nullptr, 0, &id);
}

void gui__setmixerfinder(gui__mixerfinder finder) { g_mixerfinder = finder; }

bool gui__findmixer(std::string& path) {
  // May block until the worker ends. A path still empty afterwards means no search was made or the
  // worker's search threw, so it is done here.
  joinmixersearch();
  if (g_mixer.empty()) findmixerprogram(g_mixer);
  if (g_mixer == "?") return false;
  path = g_mixer;
  return true;
}

bool gui__hasmixer() {
  std::string p;
  return gui__findmixer(p);
}

void gui__runmixer() {
  std::string p;
  if (gui__findmixer(p))
    sys__shellopen(p, "");
  else
    app__showerror("Volume Mixer not available");
}

// ---- liveness and busy counts

bool gui__isalive(tobjectex* object) {
  if (!object) return false;
  // The cast reads the object, so the pointer must not dangle: this tells an object being shut
  // down from a live one, not freed memory from used.
  if (auto* s = dynamic_cast<tbasicsystem*>(object)) return s->lifestate == 0;
  if (auto* c = dynamic_cast<tbasiccontrol*>(object)) return c->state == 0;
  return false;
}

// An object already tracked is not entered twice, which would count it double in busysum. With no
// free slot it stays out of the sum.
void gui__trackbusy(tobjectex* object) {
  if (!object) return;
  for (tobjectex* o : g_busy)
    if (o == object) return;
  for (auto& o : g_busy) {
    if (!o) {
      o = object;
      return;
    }
  }
}

void gui__untrackbusy(tobjectex* object) {
  for (auto& o : g_busy)
    if (o == object) o = nullptr;
}

void gui__beginbusy() {
  if (g_busycount < INT32_MAX) g_busycount++;
}

void gui__endbusy() {
  if (g_busycount > 0) g_busycount--;
}

// Leaves out the window systems' own counts, which busysum adds.
int32_t gui__globalbusy() { return g_busycount; }
