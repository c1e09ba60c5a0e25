// Least forms of the shell's neighbours, and the table in force.
#include "wendshell/hooks.h"


#include "wendshell/shell.h"
#include "wendio/filecache.h"
#include "wendio/files.h"
#include "wendio/folders.h"
#include "wendio/paths.h"
#include "wendio/saves.h"
#include "wendnet/net.h"
#include "wendroot/numtext.h"
#include "wendroot/str.h"
#include "wendroot/txt.h"
#include "wendshell/monitors.h"
#include "wendwin/wendwin.h"

namespace {

// Stands in for each start, stop, timer and hook entry that needs no answer, so callers can call
// through the table without testing for null.
void noop() {}
void netlogtick() { net__logtick(); }
void netlogflush() { net__logflush(); }
// The GUI unit's least form keeps only its running flag, which keeps the loop turning.
void guistartflag() { appguirunning = true; }
// Paired with guistartflag: once the stop entry has run, the flag no longer keeps the loop
// turning.
void guistopflag() { appguirunning = false; }
LRESULT zeromsg(UINT, WPARAM, LPARAM) { return 0; }
// An empty value means "no answer" to the information chain, so without an application procedure
// each key falls through to the defaults and then the units.
void noinfo(const std::string&, std::string& value) { value.clear(); }
void noconsolepaint(int32_t, int32_t) {}
void norunstate(int32_t) {}
// The slot count is reduced to a yes or no here: 20 slots pass false, 21 pass true.
void cachesize(int32_t slots) { io__setcachesize(slots > 20); }
bool nonet() { return false; }
int32_t zeroint() { return 0; }
int32_t handlelimit() { return 10000; }
double zerorate() { return 0.0; }
void* nosystem() { return nullptr; }
HWND nowindow() { return nullptr; }
void nousecursor(const std::string&, void*) {}
void nosyssettingstext(const std::string*) {}
void nocommit(bool) {}
void noaccess(bool flag, std::string& text) { text = flag ? "Offline" : "Disabled"; }
tvars8* nosyssettings() { return nullptr; }
double unitscale() { return 1.0; }
void nosetbounds(void*, int32_t, int32_t, int32_t, int32_t) {}
void nosetshowstate(void*, char) {}

// Each use defines one routine of the app__infoproc type with its texts built in, so the table can
// hold it as a plain function pointer. The unit text must be lower case, because app__unitanswer
// lowers the key and not the unit.
#define UNITINFO(fn, unit, ver, date, name) \
  void fn(const std::string& key, std::string& value) { app__unitanswer(unit, ver, date, name, key, value); }
UNITINFO(imginfo, "wendimg", "4.00.16542", "07nov2026", "Graphics")
UNITINFO(sndinfo, "wendsnd", "4.00.9930", "22nov2026", "Sound")
UNITINFO(fdinfo, "wendfast", "4.00.5811", "01jul2026", "RovoViza")
UNITINFO(tepsinfo, "wendteps", "4.00.455", "22nov2026", "TEPs")
UNITINFO(textinfo, "wendtext", "4.00.7710", "19nov2026", "Text")
UNITINFO(docinfo, "wenddoc", "1.00.1595", "19nov2026", "Doc")
UNITINFO(zipinfo, "wendzip", "4.00.185", "18jun2025", "Zip")
UNITINFO(jpginfo, "wendjpg", "4.00.254", "03dec2025", "Jpeg")
UNITINFO(guiinfo, "wendgui", "4.00.33841", "22nov2026", "GUI")
#undef UNITINFO

// --- File services through the file system unit ---------------------------------------------------

bool readfiledefault(const std::string& path, std::string& data) {
  // Cleared first, so that every false return leaves the caller with empty data rather than the
  // text of an earlier read.
  data.clear();
  if (!io__fileexists(path)) return false;
  tstr8* buf = str__new();
  std::string error;
  // A settings file far larger than any real one is damaged: kept aside, never read whole.
  const bool ok = buf && io__readsettingsfile(path, buf, error);
  // The text is copied out only after a full read; the buffer is then freed on success and failure
  // alike.
  if (ok) data = str__text(buf);
  str__free(buf);
  return ok;
}

// The file system writes beside the target and renames over it: a failed save keeps the old file.
bool writefiledefault(const std::string& path, const std::string& data) {
  std::string error;
  return io__writetextfile(path, data, error);
}

bool makefolderdefault(const std::string& path) { return io__makepath(path); }

// A folder that exists may still refuse new files (made by another user, or read-only): a probe
// file is made and deleted again.
bool canwritedefault(const std::string& folder) {
  tstr8* b = str__new();
  if (!b) return false;
  std::string error;
  // The process number in the name keeps two running programs that probe the same folder apart:
  // process 1234 makes ".probe-1234.tmp".
  const std::string probe =
      io__addslash(folder) + ".probe-" + num__int64totext(static_cast<int64_t>(win____GetCurrentProcessId())) + ".tmp";
  bool ok = io__writefilepart(probe, b, false, 0, error);
  str__free(b);
  // Deleting counts as part of the test: a folder that takes new files but refuses to delete them
  // answers false.
  if (ok) ok = io__deletefile(probe);
  return ok;
}

int32_t sweepsavesdefault(const std::string& folder) { return io__sweepsaves(folder); }

void appdatadefault(std::string& path) {
  // A failed lookup gives an empty path, so no half-built folder name reaches the storage code.
  if (!io__appdatafolder(path)) path.clear();
}

// Slot and default share the one type F, so a default with the wrong signature does not compile
// instead of being called wrongly later.
template <class F>
void fill(F& slot, F def) {
  if (!slot) slot = def;
}

// Works on its own copy, so the caller's table keeps its empty entries. A new entry in
// app__hooktable needs a line here too; without one it stays null, and callers such as
// app__infochain call entries without testing them.
app__hooktable filled(app__hooktable t) {
  fill(t.infoapp, &noinfo);
  fill(t.hookcreate, &noop);
  fill(t.hookremove, &noop);
  fill(t.hookclose, &noop);
  fill(t.hooktimer, &noop);
  fill(t.hookwproc, &zeromsg);
  fill(t.hookconsoleoff, &noop);
  fill(t.hookconsolepaint, &noconsolepaint);
  fill(t.runstate, &norunstate);
  fill(t.imgstart, &noop);
  fill(t.imgstop, &noop);
  fill(t.imgunitinfo, &imginfo);
  // The file system and network units are linked in, so their entries default to the real
  // routines, while the image, sound and drawing units get no-ops for start and stop.
  fill(t.iostart, &io__start);
  fill(t.iostop, &io__stop);
  fill(t.iounitinfo, &io__unitinfo);
  fill(t.netstart, &net__start);
  fill(t.netstop, &net__stop);
  fill(t.netunitinfo, &net__unitinfo);
  fill(t.sndstart, &noop);
  fill(t.sndstop, &noop);
  fill(t.sndunitinfo, &sndinfo);
  fill(t.fdstart, &noop);
  fill(t.fdstop, &noop);
  fill(t.fdunitinfo, &fdinfo);
  fill(t.tepsstart, &noop);
  fill(t.tepsstop, &noop);
  fill(t.tepsunitinfo, &tepsinfo);
  fill(t.textstart, &noop);
  fill(t.textstop, &noop);
  fill(t.textinfo, &textinfo);
  fill(t.docunitinfo, &docinfo);
  fill(t.zipunitinfo, &zipinfo);
  fill(t.jpgunitinfo, &jpginfo);
  fill(t.guistart, &guistartflag);
  fill(t.guistop, &guistopflag);
  fill(t.guiunitinfo, &guiinfo);
  fill(t.iosetcachesize, &cachesize);
  fill(t.iosweepcache, &io__sweepcache);
  fill(t.iosweepneed, &io__sweepneed);
  fill(t.netlogtick, &netlogtick);
  fill(t.netlogflush, &netlogflush);
  fill(t.netactive, &nonet);
  fill(t.sndonmediaevent, &zeromsg);
  fill(t.sndonmcinotify, &zeromsg);
  fill(t.sndonwavemessage, &zeromsg);
  fill(t.fdtick, &noop);
  fill(t.fdhandlesused, &zeroint);
  fill(t.fdhandlelimit, &handlelimit);
  fill(t.fdpixelrate, &zerorate);
  fill(t.fdframerate, &zerorate);
  fill(t.monscan, &mon__scan);
  fill(t.guiapplysettings, &noop);
  fill(t.guimainsystem, &nosystem);
  fill(t.guiactivewindow, &nowindow);
  fill(t.guiusecursor, &nousecursor);
  fill(t.guisetsyssettingstext, &nosyssettingstext);
  fill(t.guicommitsettings, &nocommit);
  fill(t.guiruntimers, &noop);
  fill(t.guibeginbusy, &noop);
  fill(t.guiendbusy, &noop);
  fill(t.guiaccessstatus, &noaccess);
  fill(t.guisyssettings, &nosyssettings);
  fill(t.guiscale, &unitscale);
  fill(t.guisetbounds, &nosetbounds);
  fill(t.guisetshowstate, &nosetshowstate);
  fill(t.readfile, &readfiledefault);
  fill(t.writefile, &writefiledefault);
  fill(t.makefolder, &makefolderdefault);
  fill(t.canwrite, &canwritedefault);
  fill(t.sweepsaves, &sweepsavesdefault);
  fill(t.appdatafolder, &appdatadefault);
  return t;
}

// Built at the first call rather than at program start, so code that runs during static
// initialisation in another unit already finds a filled table.
app__hooktable& table() {
  static app__hooktable t = filled(app__hooktable{});
  return t;
}

}  // namespace

// With unit "wendimg", the key "WendImg.Ver" is lowered to "wendimg.ver", the prefix "wendimg." is
// cut off and the rest "ver" picks the version text. Any other rest leaves the value empty.
void app__unitanswer(const std::string& unit, const std::string& ver, const std::string& date,
                     const std::string& name, const std::string& key, std::string& value) {
  value.clear();
  try {
    const std::string k = txt__lower(key);
    const std::string prefix = unit + ".";
    // The length test also turns away the bare prefix: "wendimg." has nothing after the point to
    // ask for.
    if (k.size() <= prefix.size() || k.compare(0, prefix.size(), prefix) != 0) return;
    const std::string rest = k.substr(prefix.size());
    if (rest == "ver")
      value = ver;
    else if (rest == "date")
      value = date;
    else if (rest == "name")
      value = name;
  } catch (...) {
    value.clear();
  }
}

// The reference points at the one static table, which app__sethooks overwrites in place; a
// reference kept across that call sees the new entries.
const app__hooktable& app__hooks() { return table(); }
app__hooktable app__gethooks() { return table(); }
// An empty entry goes back to its default, not to the hook that was set before. To change one
// entry and keep the others, start from app__gethooks. The copy is filled before the assignment,
// so passing the table in force is harmless.
void app__sethooks(const app__hooktable& t) { table() = filled(t); }
app__hooktable app__defaulthooks() { return filled(app__hooktable{}); }
