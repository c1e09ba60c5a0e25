// Boot, run, main loop, housekeeping and the stop sequence.
#include "wendshell/shell.h"
#include "wendshell/gamepads.h"

#include <algorithm>
#include <cfenv>
#include <type_traits>
#include <vector>

#include "platform/core/process.h"
#include "platform/core/registry.h"
#include "wendio/files.h"
#include "wendio/folders.h"
#include "wendio/iohooks.h"
#include "wendnet/net.h"
#include "wendroot/clock.h"
#include "wendroot/num.h"
#include "wendroot/track.h"
#include "wendroot/txt.h"
#include "wendroot/vars8.h"
#include "wendshell/consolemode.h"
#include "wendshell/fontlists.h"
#include "wendshell/hooks.h"
#include "wendshell/rootservices.h"
#include "wendshell/info.h"
#include "wendshell/pacer.h"
#include "wendshell/storage.h"
#include "wendshell/wproc.h"
#include "wendwin/wendwin.h"
#include "wendwin2/wendwin2.h"

std::atomic<int32_t> appmode{0};
std::atomic<int32_t> apprunstate{0};
bool apppaced = false;
tstophere* apppacer = nullptr;
bool appquitrequest = false;
bool appquithold = false;
bool apphalting = false;
bool appguirunning = false;
std::atomic<bool> appconsolestop{false};
std::atomic<bool> apppaused{false};
bool appconsolerun = false;
bool appconsoleon = false;
bool appstarting = false;
bool appclosing = false;
bool appbusy = false;
int64_t appbusyuntil = 0;
tdelegate<void(tobjectex*)> apptimerslots[5];
bool appusestorage = true;
bool appwipestorage = false;
bool apppackaged = false;
bool appdpiaware = false;
int64_t appstarttime = 0;
double appstartdate = 0.0;
tvars8* appsettings = nullptr;
tvars8* appsettingsdecl = nullptr;

namespace {

bool removerun = false;
bool bootdone = false;  // app__boot ran (once per process)
HANDLE stdinhandle = nullptr;
int64_t nexthousekeeping = 0;
int64_t nextminutes = 0;
int64_t nextconsoleredraw = 0;
int64_t nextturn = INT64_MAX;  // earliest due time named since the last idle wait
uint64_t wakecount = 0;        // see app__wakecount
UINT_PTR idlewaitlookup = 0;   // 0 not looked up, 1 looked up (the function below may be nil)
PFN_MsgWaitForMultipleObjects* idlewaitfn = nullptr;
bool consoleonatstart = false;  // the console display flag when the run started
bool lastbusy = false;
bool rootstarted = false;

void setstate(int32_t state) {
  apprunstate = state;
  try {
    app__hooks().runstate(state);
  } catch (...) {
  }
}

// Row of a function in the binder's table, -1 when absent.
int32_t rowof(const std::string& fn) {
  for (int32_t i = 0; i < win__tablesize; i++) {
    int32_t dll = 0, def = 0;
    std::string name, spare;
    win__apientry(i, dll, def, name, spare);
    if (name == fn) return i;
  }
  return -1;
}

// The root unit's start and stop as the run sees them: its flag. The root unit's services hang off
// these two calls.
void rootunitstart() {
  rootstarted = true;
  app__rootstart();
}
void rootunitstop() {
  app__rootstop();
  rootstarted = false;
}

// Places the main window from the GUI's system settings and shows it by "startstyle"; a failure
// in either step only skips that step.
void placewindow(void* system) {
  const app__hooktable& h = app__hooks();
  tvars8* sys = h.guisyssettings();
  try {
    int32_t l = 0, t = 0, w = 0, hh = 0;
    if (app__placementbounds(sys, h.guiscale(), l, t, w, hh)) h.guisetbounds(system, l, t, w, hh);
  } catch (...) {
  }
  try {
    const int32_t style = sys ? sys->getint("startstyle") : 0;
    h.guisetshowstate(system, app__showcode(style));
  } catch (...) {
  }
}

void stopsequence(bool afterloop) {
  const app__hooktable& h = app__hooks();
  if (afterloop) {
    // 1-3: closing, pacer freed, closing housekeeping, close hook.
    setstate(app__stateclosing);
    obj__freeandnil(apppacer);
    appclosing = true;
    app__housekeeping();
    appclosing = false;
    if (!removerun) {
      try {
        h.hookclose();
      } catch (...) {
      }
    }
  }
  // 4: console input released; closed.
  win__resethandle(stdinhandle);
  if (afterloop || removerun) {
    setstate(app__stateclosed);
    appconsolerun = false;
  }
  // 5: stopping units; root settings saved; network log flushed; hidden window freed.
  setstate(app__statestopping);
  try {
    app__savesettings();
  } catch (...) {
  }
  try {
    h.netlogflush();
  } catch (...) {
  }
  app__freewproc();
  // 6: units stop in their order.
  auto guard = [](app__voidproc p) {
    try {
      p();
    } catch (...) {
    }
  };
  guard(h.guistop);
  guard(h.sndstop);
  guard(h.netstop);
  guard([] { win__endtimerperiod(); });
  guard(h.textstop);
  guard(h.tepsstop);
  guard(h.iostop);
  guard(h.imgstop);
  guard(h.fdstop);
  guard([] { win__stop(); });
  guard(rootunitstop);
  // 7: done.
  setstate(app__statedone);
  obj__freeandnil(appsettings);
  obj__freeandnil(appsettingsdecl);
  // 8.
  if (appwipestorage && appusestorage) app__removestorage();
}

// The storage folder for the file system: a sub-folder path such as "backups\2026-12-14" (a
// trailing separator is allowed) below the storage root, created.
std::string storagesub(const std::string& sub) {
  std::string s = sub, path;
  while (!s.empty() && (s.back() == '\\' || s.back() == '/')) s.pop_back();
  app__storagefolder(s, path);
  return path;
}

template <class F>
void setstoragehook(F& slot) {
  if constexpr (std::is_same_v<F, void (*)(const std::string&, std::string&)>)
    slot = [](const std::string& sub, std::string& path) { path = storagesub(sub); };
  else
    slot = [](const std::string& sub) { return storagesub(sub); };
}

}  // namespace

void app__installlowerhooks() {
  win__apphooks w = win__getapphooks();
  w.infochain = &app__infochain;
  w.isgui = &app__isgui;
  w.halt = &app__halt;
  w.setpaused = [](bool p) { apppaused = p; };
  w.setmode = [](int32_t m) { appmode = m; };
  w.run = &app__run;
  win__setapphooks(w);
  app__setshowerrorhook([](const std::string& text) { app__errorbox(text); });
  io__hooks io = io__gethooks();
  setstoragehook(io.storagefolder);
  io.hasprinters = &sys__hasprinters;
  io__sethooks(io);
  net__hooks net;
  net.storagefolder = [](const std::string& name, std::string& folder) {
    folder = storagesub(name);
    return !folder.empty();
  };
  net__sethooks(net);
  // Game pads are switched off when the Win32 utility unit stops.
  win__padinstall();
}

namespace {

void runbody() {
  const app__hooktable& h = app__hooks();
  // 2: the clean-up road.
  removerun = app__isremoveparam(plat__arg(1));
  const bool gui = app__isgui();
  // 3: console input (none in GUI mode).
  win__resethandle(stdinhandle);
  if (!gui) stdinhandle = win__stdin();
  // 4: usage counters cleared; 6: a blank console screen.
  track__reset();
  app__consolereset();
  // 7: clocks.
  time__refreshuptime();
  appstarttime = time__ms64();
  appstartdate = time__now();
  consoleonatstart = appconsoleon;
  // 8: units start in their order; the GUI starts later.
  rootunitstart();
  win__start();
  h.imgstart();
  h.iostart();
  h.netstart();
  h.sndstart();
  h.fdstart();
  h.tepsstart();
  h.textstart();
  // 9-10.
  if (!app__checkevaluation()) {
    stopsequence(false);
    return;
  }
  app__checkmultithread();
  // 11: root settings.
  appsettings = vars__new(0);
  appsettingsdecl = vars__new(0);
  app__sweepstorage();
  app__loadsettings();
  // 12.
  setstate(app__staterunning);
  app__checkparams();
  app__consoletitle("");
  // 13: console and service modes create the application before the monitors.
  if (!gui) {
    if (!removerun) h.hookcreate();
    win____SetConsoleCtrlHandler(&app__consolectrlhandler, TRUE);
  }
  // 14.
  h.monscan();
  h.guistart();
  h.guiapplysettings();
  // 15.
  if (gui && !removerun) h.hookcreate();
  // 16: the clean-up road: defaults back, shortcuts gone, no loop and no close hook.
  if (removerun) {
    h.hookremove();
    if (gui) {
      h.guiusecursor("default", nullptr);
      h.guisetsyssettingstext(nullptr);
      h.guicommitsettings(true);
    }
    stopsequence(false);
    return;
  }
  // 17-18. Without a main window a GUI run could never be closed: it halts after the box.
  void* mainsystem = h.guimainsystem();
  bool nowindow = false;
  if (!mainsystem) {
    app__errorbox("Main form failed to create correctly");
    nowindow = gui;
  }
  h.guiapplysettings();
  if (mainsystem) placewindow(mainsystem);
  if (nowindow) app__halt();
  // 19-20.
  appstarting = true;
  app__housekeeping();
  appstarting = false;
  // Work that waits for the start to end names its times on the first turn: it comes at once.
  app__turnby(time__ms64());
  if (apppaced && !nowindow) apppacer = obj__make<tstophere>();
  // 21: the main loop.
  while (appguirunning && apprunstate == app__staterunning && !appconsolestop) {
    if (apppaused) {
      app__sleep(1000);
      continue;
    }
    if (!gui && appconsolerun) app__consolestep();
    // The clock the last turn read at its end (app__waitturn): one read a turn serves the loop.
    const int64_t now = time__ms64cached();
    if (now >= time__keepnear(nextminutes, now, 30000)) {
      time__refreshuptime();
      h.netlogtick();
      time__setdue(nextminutes, 30000);
    }
    app__turnby(nextminutes);
    app__waitturn();
    if (appbusy != lastbusy) {
      lastbusy = appbusy;
      if (appbusy)
        win__timerperiod(1);
      else
        win__endtimerperiod();
      if (win__isrealtime() != appbusy) win__setrealtime(appbusy);
    }
    if (appquitrequest && !appquithold) app__halt();
  }
  stopsequence(true);
}

}  // namespace

bool app__isremoveparam(const std::string& param) {
  static const char want[] = "/remove";
  if (param.size() != sizeof want - 1) return false;
  for (size_t i = 0; i < param.size(); i++) {
    char c = param[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != want[i]) return false;
  }
  return true;
}

bool app__isremoverun() { return removerun; }

int app__main() {
  app__boot(true, false, true);
  return 0;
}

void app__boot(bool paced, bool largecache, bool guibuild) {
  try {
    if (appmode > app__modenone || bootdone) return;
    bootdone = true;
    appmode = app__modebooting;
    // All exceptions masked and round to nearest: the SSE defaults, restated.
    std::fesetround(FE_TONEAREST);
    win__apistart();
    app__installlowerhooks();
    win____CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (win__apiready(rowof("SetProcessDpiAwarenessContext")))
      appdpiaware = win____SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) != 0;
    apppaced = paced;
    app__hooks().iosetcachesize(largecache ? 200 : 20);
    UINT32 len = 0;
    apppackaged = win____GetCurrentPackageFullName(&len, nullptr) != 15700;
    if (guibuild) {
      appmode = app__modegui;
      app__run();
    } else {
      win__servicedispatch();
      if (appmode != app__modeservice) {
        appmode = app__modeconsole;
        app__run();
      }
    }
    win____CoUninitialize();
  } catch (...) {
  }
}

void app__run() {
  if (apprunstate != app__statenone) return;
  setstate(app__statestarting);
  try {
    runbody();
  } catch (...) {
  }
}

namespace {

// Takes waiting messages until none is left or, with a budget, until 5 ms have passed; a quit
// message is noted and ends the pass.
bool pump(bool budgeted) {
  bool took = false;
  try {
    // The budget counts from the first message taken: most looks find none and read no clock.
    static int64_t budget = -1;  // the counter's ticks in 5 ms (its rate never changes)
    if (budget < 0) {
      LARGE_INTEGER f{};
      win____QueryPerformanceFrequency(&f);
      budget = f.QuadPart > 0 ? f.QuadPart * 5 / 1000 : 0;
    }
    LARGE_INTEGER start{}, now{};
    MSG msg{};
    bool counted = false;
    for (;;) {
      if (!win____PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return took;
      if (budgeted && !took) win____QueryPerformanceCounter(&start);
      // A paint only shows what was asked for; everything else may have changed something.
      if (msg.message != WM_PAINT && !counted) {
        counted = true;
        ++wakecount;
      }
      took = true;
      if (msg.message == WM_QUIT) {
        appquitrequest = true;
        return true;
      }
      win____TranslateMessage(&msg);
      win____DispatchMessageA(&msg);
      if (budgeted && budget > 0) {
        win____QueryPerformanceCounter(&now);
        if (now.QuadPart - start.QuadPart > budget) return true;
      }
    }
  } catch (...) {
  }
  return took;
}

}  // namespace

bool app__pumpmessages() { return pump(true); }

bool app__pumpall() { return pump(false); }

void app__turnby(int64_t due) { nextturn = std::min(nextturn, due); }

int64_t app__nextturn() { return nextturn; }

uint64_t app__wakecount() { return wakecount; }

namespace {

// The wait of a paced loop: no fixed pace but a message wait that ends with input or at the
// earliest time housekeeping's work named, so the program wakes only when something is due. Busy
// or not, that is the same wait: busy work names times a millisecond apart when it has them, and
// the wait ends within a millisecond of each (input ends it at once). The pacer's periodic timer is
// stopped meanwhile (its thread sleeps too) and its ten-minute check still runs on every wait.
// Console and service runs, whose requests come from other threads without a message, and a
// layer without the message wait keep the pacer's tick (1 ms busy, 15 ms otherwise).
constexpr int64_t housekeepingslack = 100;

void pacedwait(bool busy) {
  if (apppacer->closed) return;
  if (!app__isgui()) {
    apppacer->wait(busy ? 1 : 15);
    return;
  }
  if (!idlewaitlookup) {
    idlewaitlookup = 1;
    idlewaitfn = reinterpret_cast<PFN_MsgWaitForMultipleObjects*>(
        GetProcAddress(LoadLibraryA("user32.dll"), "MsgWaitForMultipleObjects"));
  }
  if (!idlewaitfn) {
    apppacer->wait(busy ? 1 : 15);
    return;
  }
  if (apppacer->selfrepair) apppacer->checkrepair();
  apppacer->setinterval(0);
  // Housekeeping's upkeep rides on the turns other work brings, at most a short while late. While
  // busy it settles the busy state, so it always names a turn of its own then (a playing window's
  // frames bring turns every few tens of milliseconds, which it rides); idle, its only timed work
  // is closing cached file handles whose time ran out.
  const int64_t sweep = app__hooks().iosweepneed();
  int64_t due = nextturn;
  if (busy)
    due = std::min(due, nexthousekeeping + housekeepingslack);
  else if (sweep != INT64_MAX)
    due = std::min(due, std::max(nexthousekeeping, sweep) + housekeepingslack);
  nextturn = INT64_MAX;
  const int64_t ms = std::min<int64_t>(due - time__ms64(), 1000);
  if (ms < 1) return;
  if (idlewaitfn(0, nullptr, FALSE, static_cast<DWORD>(ms), QS_ALLINPUT) != WAIT_TIMEOUT) ++wakecount;
  time__ms64();  // the wait may have been long: housekeeping's cached clock starts fresh
}

}  // namespace

void app__waitturn() {
  try {
    if (apppaced) {
      const bool pumped = app__pumpmessages();
      if (!pumped && apprunstate == app__staterunning && !appconsolestop) {
        if (!apppacer)
          win____WaitMessage();
        else
          pacedwait(app__isbusy());
      }
    } else {
      app__pumpmessages();
    }
    app__housekeeping();
    if (!apppaced && !appbusy) app__sleep(15);
    time__ms64();
  } catch (...) {
  }
}

void app__consolestep() {
  try {
    if ((app__consoleredrawrequested() || appconsoleon != app__consolelastdrawn()) &&
        time__due(time__keepnear(nextconsoleredraw, time__ms64(), 100))) {
      app__consoleredraw();  // clears the request
      if (!appconsoleon && appconsoleon != consoleonatstart) app__hooks().hookconsoleoff();
      time__setdue(nextconsoleredraw, 100);
    }
  } catch (...) {
  }
}

void app__housekeeping() {
  const app__hooktable& h = app__hooks();
  try {
    // A due time stored before the clock stepped back waits one period at most (time__keepnear).
    // The turn's clock: read after its wait, or at the end of the turn before when it did not
    // wait. Its upkeep may run a paint's length late.
    const int64_t now = time__ms64cached();
    if (now >= time__keepnear(nexthousekeeping, now, 500)) {
      appbusy = now <= appbusyuntil;
      if (!app__isgui() && app__consolesize(false)) app__consoleinvalidate();
      h.iosweepcache();
      time__setdue(nexthousekeeping, 500);
    }
  } catch (...) {
  }
  try {
    h.hooktimer();
  } catch (...) {
  }
  for (auto& slot : apptimerslots) {
    try {
      // A per-turn slot keeps the loop's old idle pace.
      if (slot) {
        ++wakecount;
        slot(nullptr);
        app__turnby(time__ms64() + 15);
      }
    } catch (...) {
    }
  }
  try {
    h.guiruntimers();
  } catch (...) {
  }
  try {
    h.fdtick();
  } catch (...) {
  }
}

void app__keepbusy() {
  appbusy = true;
  appbusyuntil = time__ms64() + 5000;
}

bool app__isbusy() { return appbusy || time__ms64() <= appbusyuntil; }
void app__setquit() { appquitrequest = true; }

void app__halt() {
  if (apprunstate != app__staterunning) return;
  app__setquit();
  apphalting = true;
  appguirunning = false;
  appconsolerun = false;
}

bool app__isrunning() { return apprunstate == app__staterunning; }
bool app__isgui() { return appmode == app__modegui; }
bool app__isstarting() { return appstarting; }
bool app__isclosing() { return appclosing; }

void app__sleep(int32_t ms) {
  if (apprunstate == app__staterunning && ms > 0) win____Sleep(static_cast<DWORD>(ms));
}

namespace {
// Every file below the folder, then every sub-folder (deepest last in list order), both recursive.
void liststorage(const std::string& folder, std::vector<std::string>& files, std::vector<std::string>& folders,
                 int depth) {
  if (depth > 64) return;
  TSearchRec rec;
  if (win__findfirst(folder + "*", 0x16, rec) != 0) return;
  std::vector<std::string> subs;
  do {
    if (rec.name == "." || rec.name == "..") continue;
    if (rec.attributes & FILE_ATTRIBUTE_DIRECTORY)
      subs.push_back(folder + rec.name + "\\");
    else
      files.push_back(folder + rec.name);
  } while (win__findnext(rec) == 0);
  win__findclose(rec);
  for (const std::string& sub : subs) {
    folders.push_back(sub);
    liststorage(sub, files, folders, depth + 1);
  }
}

}  // namespace

void app__removestorage() {
  try {
    io__programslink(2);
    io__desktoplink(2);
    io__startuplink(2);
    std::string root, program;
    app__storageroot(false, root);
    app__exefolder(false, program);
    if (root.empty() || txt__lower(root) == txt__lower(program)) return;
    std::vector<std::string> files, folders;
    liststorage(root, files, folders, 0);
    for (const std::string& f : files) io__deletefile(f);
    // Deepest first, so each folder is empty when its turn comes.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) io__removefolder(*it);
    io__removefolder(root);
  } catch (...) {
  }
}

bool app__checkevaluation() {
  // Short-circuit evaluation is a language guarantee here; the check stays as the run's gate.
  std::string marker;
  auto op = [&marker](const char* d, bool r) {
    marker += d;
    return r;
  };
  bool ok = true;
  if (!(op("1", false) || op("2", false) || op("3", true)) || marker != "123") {
    app__errorbox("Boolean OR logic failure - must evaluate left-to-right: \"" + marker + "\" should be \"123\"");
    ok = false;
  }
  marker.clear();
  if ((op("1", true) && op("2", true) && op("3", true)) && marker != "123") {
    if (ok) app__errorbox("Boolean AND logic failure - must evaluate left-to-right: \"" + marker + "\" should be \"123\"");
    ok = false;
  }
  return ok;
}

void app__checkmultithread() {
  // The allocator is always thread safe here, so there is nothing to warn about.
}

bool app__placementbounds(tvars8* sys, double scale, int32_t& left, int32_t& top, int32_t& width,
                          int32_t& height) {
  left = top = width = height = 0;
  if (!sys || !sys->getbool("retainpos")) return false;
  for (const char* k : {"left", "top", "width", "height"})
    if (!sys->exists(k)) return false;
  int32_t s = 100;
  if (sys->exists("wh.scale")) s = std::clamp(sys->getint("wh.scale"), 60, 1600);
  s = std::max(s, 1);
  double f = scale * 100.0 / s;
  f = std::clamp(f, 0.6, 16.0);
  left = sys->getint("left");
  top = sys->getint("top");
  width = num__roundtoint(static_cast<long double>(sys->getint("width")) * f);
  height = num__roundtoint(static_cast<long double>(sys->getint("height")) * f);
  return true;
}

char app__showcode(int32_t startstyle) {
  switch (startstyle) {
    case 1:
      return '-';
    case 2:
      return '+';
    case 3:
      return 'f';
    default:
      return 'n';
  }
}

void app__testreset() {
  obj__freeandnil(apppacer);
  obj__freeandnil(appsettings);
  obj__freeandnil(appsettingsdecl);
  app__freewproc();
  appmode = 0;
  apprunstate = 0;
  bootdone = false;
  removerun = false;
  appquitrequest = appquithold = apphalting = appguirunning = false;
  appconsolestop = false;
  apppaused = false;
  appconsolerun = appstarting = appclosing = appbusy = false;
  appbusyuntil = 0;
  nexthousekeeping = nextminutes = nextconsoleredraw = 0;
  nextturn = INT64_MAX;
  consoleonatstart = false;
  lastbusy = false;
  for (auto& s : apptimerslots) s.clear();
  app__storagetestreset();
}
