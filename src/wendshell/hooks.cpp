// Least forms of the shell's neighbours, and the table in force.
#include "wendshell/hooks.h"

#include <vector>

#include "wendshell/shell.h"
#include "wendwin/wendwin.h"

namespace {

std::string lowerascii(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return r;
}

void noop() {}
// The GUI unit's least form keeps only its running flag, which keeps the loop turning.
void guistartflag() { appguirunning = true; }
void guistopflag() { appguirunning = false; }
LRESULT zeromsg(UINT, WPARAM, LPARAM) { return 0; }
void noinfo(const std::string&, std::string& value) { value.clear(); }
void noconsolepaint(int32_t, int32_t) {}
void norunstate(int32_t) {}
void nocachesize(int32_t) {}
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

#define UNITINFO(fn, unit, ver, date, name) \
  void fn(const std::string& key, std::string& value) { app__unitanswer(unit, ver, date, name, key, value); }
UNITINFO(imginfo, "wendimg", "4.00.16542", "07nov2026", "Graphics")
UNITINFO(ioinfo, "wendio", "4.00.5378", "18nov2026", "IO")
UNITINFO(netinfo, "wendnet", "4.00.960", "20nov2026", "Network")
UNITINFO(sndinfo, "wendsnd", "4.00.9930", "22nov2026", "Sound")
UNITINFO(fdinfo, "wendfast", "4.00.5811", "01jul2026", "RovoViza")
UNITINFO(tepsinfo, "wendteps", "4.00.455", "22nov2026", "TEPs")
UNITINFO(textinfo, "wendtext", "4.00.7710", "19nov2026", "Text")
UNITINFO(docinfo, "wenddoc", "1.00.1595", "19nov2026", "Doc")
UNITINFO(zipinfo, "wendzip", "4.00.185", "18jun2025", "Zip")
UNITINFO(jpginfo, "wendjpg", "4.00.254", "03dec2025", "Jpeg")
UNITINFO(guiinfo, "wendgui", "4.00.33841", "22nov2026", "GUI")
#undef UNITINFO

// --- File services through the wrappers ----------------------------------------------------------

bool readfiledefault(const std::string& path, std::string& data) {
  data.clear();
  HANDLE h = win____CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE || h == nullptr) return false;
  bool ok = true;
  char buf[65536];
  for (;;) {
    DWORD got = 0;
    if (!win____ReadFile(h, buf, sizeof buf, &got, nullptr)) {
      ok = false;
      break;
    }
    if (got == 0) break;
    data.append(buf, got);
  }
  win____CloseHandle(h);
  if (!ok) data.clear();
  return ok;
}

bool writeall(const std::string& path, const std::string& data) {
  HANDLE h = win____CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
  if (h == INVALID_HANDLE_VALUE || h == nullptr) return false;
  bool ok = true;
  size_t pos = 0;
  while (pos < data.size()) {
    const DWORD want = static_cast<DWORD>(std::min<size_t>(data.size() - pos, 1u << 20));
    DWORD put = 0;
    if (!win____WriteFile(h, data.data() + pos, want, &put, nullptr) || put == 0) {
      ok = false;
      break;
    }
    pos += put;
  }
  if (ok && !win____FlushFileBuffers(h)) ok = false;
  win____CloseHandle(h);
  return ok;
}

// A full copy is written beside the target first, so a disk that cannot take the new text fails
// before the old file is touched.
bool writefiledefault(const std::string& path, const std::string& data) {
  const std::string temp = path + ".new";
  if (!writeall(temp, data)) {
    win____DeleteFileA(temp.c_str());
    return false;
  }
  const bool ok = writeall(path, data);
  win____DeleteFileA(temp.c_str());
  return ok;
}

bool isfolder(const std::string& path) {
  const DWORD a = win____GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool makefolderdefault(const std::string& path) {
  std::string p = path;
  while (p.size() > 3 && (p.back() == '\\' || p.back() == '/')) p.pop_back();
  if (p.empty()) return false;
  if (isfolder(p)) return true;
  // Make each missing level from the top down.
  std::vector<std::string> levels;
  std::string cur = p;
  while (!cur.empty() && !isfolder(cur)) {
    levels.push_back(cur);
    const size_t cut = cur.find_last_of("\\/");
    if (cut == std::string::npos || cut < 3) break;
    cur = cur.substr(0, cut);
  }
  for (auto it = levels.rbegin(); it != levels.rend(); ++it) win____CreateDirectoryA(it->c_str(), nullptr);
  return isfolder(p);
}

void appdatadefault(std::string& path) {
  path.clear();
  PIDLIST_ABSOLUTE pidl = nullptr;
  if (win____SHGetSpecialFolderLocation(nullptr, CSIDL_APPDATA, &pidl) != 0 || !pidl) return;
  char buf[1024] = {0};
  if (win____SHGetPathFromIDListA(pidl, buf)) path = buf;
  IMalloc* m = nullptr;
  if (win____SHGetMalloc(&m) == 0 && m) {
    m->Free(pidl);
    m->Release();
  }
  if (!path.empty() && path.back() != '\\') path += '\\';
}

template <class F>
void fill(F& slot, F def) {
  if (!slot) slot = def;
}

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
  fill(t.iostart, &noop);
  fill(t.iostop, &noop);
  fill(t.iounitinfo, &ioinfo);
  fill(t.netstart, &noop);
  fill(t.netstop, &noop);
  fill(t.netunitinfo, &netinfo);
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
  fill(t.iosetcachesize, &nocachesize);
  fill(t.iosweepcache, &noop);
  fill(t.netlogtick, &noop);
  fill(t.netlogflush, &noop);
  fill(t.netactive, &nonet);
  fill(t.sndonmediaevent, &zeromsg);
  fill(t.sndonmcinotify, &zeromsg);
  fill(t.sndonwavemessage, &zeromsg);
  fill(t.fdtick, &noop);
  fill(t.fdhandlesused, &zeroint);
  fill(t.fdhandlelimit, &handlelimit);
  fill(t.fdpixelrate, &zerorate);
  fill(t.fdframerate, &zerorate);
  fill(t.monscan, &noop);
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
  fill(t.appdatafolder, &appdatadefault);
  return t;
}

app__hooktable& table() {
  static app__hooktable t = filled(app__hooktable{});
  return t;
}

}  // namespace

void app__unitanswer(const std::string& unit, const std::string& ver, const std::string& date,
                     const std::string& name, const std::string& key, std::string& value) {
  value.clear();
  try {
    const std::string k = lowerascii(key);
    const std::string prefix = unit + ".";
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

const app__hooktable& app__hooks() { return table(); }
app__hooktable app__gethooks() { return table(); }
void app__sethooks(const app__hooktable& t) { table() = filled(t); }
app__hooktable app__defaulthooks() { return filled(app__hooktable{}); }
