// The shell's table of neighbours: the units above the shell (images, drawing engine, icons, sound,
// text and documents, GUI), the units below it that are reached by name, the player's information
// procedure and hooks, and the few file services the storage code needs. The program fills the
// table before it runs the shell; every entry left empty keeps its least form (a no-op, or an
// information routine answering its unit's "ver", "date" and "name" keys).
#pragma once
#include <cstdint>
#include <string>

#include "platform/win32.h"

class tvars8;

typedef void (*app__infoproc)(const std::string& key, std::string& value);
typedef void (*app__voidproc)();
typedef LRESULT (*app__msgproc)(UINT msg, WPARAM wparam, LPARAM lparam);

struct app__hooktable {
  // The player.
  app__infoproc infoapp = nullptr;  // info__app
  app__voidproc hookcreate = nullptr;
  app__voidproc hookremove = nullptr;
  app__voidproc hookclose = nullptr;
  app__voidproc hooktimer = nullptr;
  app__msgproc hookwproc = nullptr;
  app__voidproc hookconsoleoff = nullptr;
  void (*hookconsolepaint)(int32_t columns, int32_t rows) = nullptr;
  // Told of every change of the run state (diagnostics and recordings).
  void (*runstate)(int32_t state) = nullptr;

  // Unit starts, stops and information answers.
  app__voidproc imgstart = nullptr, imgstop = nullptr;
  app__infoproc imgunitinfo = nullptr;
  app__voidproc iostart = nullptr, iostop = nullptr;
  app__infoproc iounitinfo = nullptr;
  app__voidproc netstart = nullptr, netstop = nullptr;
  app__infoproc netunitinfo = nullptr;
  app__voidproc sndstart = nullptr, sndstop = nullptr;
  app__infoproc sndunitinfo = nullptr;
  app__voidproc fdstart = nullptr, fdstop = nullptr;
  app__infoproc fdunitinfo = nullptr;
  app__voidproc tepsstart = nullptr, tepsstop = nullptr;
  app__infoproc tepsunitinfo = nullptr;
  app__voidproc textstart = nullptr, textstop = nullptr;  // doc__textstart, doc__textstop
  app__infoproc textinfo = nullptr;                       // doc__textinfo
  app__infoproc docunitinfo = nullptr;
  app__infoproc zipunitinfo = nullptr;
  app__infoproc jpgunitinfo = nullptr;
  app__voidproc guistart = nullptr, guistop = nullptr;
  app__infoproc guiunitinfo = nullptr;

  // File cache and network log.
  void (*iosetcachesize)(int32_t slots) = nullptr;
  app__voidproc iosweepcache = nullptr;
  int64_t (*iosweepneed)() = nullptr;  // io__sweepneed
  app__voidproc netlogtick = nullptr;
  app__voidproc netlogflush = nullptr;
  bool (*netactive)() = nullptr;  // the network unit wants WM_USER + 1, + 4 and + 5

  // Sound's hidden-window handlers.
  app__msgproc sndonmediaevent = nullptr;
  app__msgproc sndonmcinotify = nullptr;
  app__msgproc sndonwavemessage = nullptr;

  // Drawing engine upkeep and statistics.
  app__voidproc fdtick = nullptr;
  int32_t (*fdhandlesused)() = nullptr;
  int32_t (*fdhandlelimit)() = nullptr;  // default 10,000
  double (*fdpixelrate)() = nullptr;
  double (*fdframerate)() = nullptr;

  // Monitors.
  app__voidproc monscan = nullptr;

  // GUI services. A window system is an opaque pointer here.
  app__voidproc guiapplysettings = nullptr;
  void* (*guimainsystem)() = nullptr;
  HWND (*guiactivewindow)() = nullptr;  // the native window of gui__activesystem, 0 when none
  void (*guiusecursor)(const std::string& scheme, void* system) = nullptr;
  void (*guisetsyssettingstext)(const std::string* text) = nullptr;  // nullptr: defaults
  void (*guicommitsettings)(bool force) = nullptr;
  app__voidproc guiruntimers = nullptr;
  app__voidproc guibeginbusy = nullptr;
  app__voidproc guiendbusy = nullptr;
  void (*guiaccessstatus)(bool flag, std::string& text) = nullptr;
  tvars8* (*guisyssettings)() = nullptr;  // the GUI's system settings store, nullptr when none
  double (*guiscale)() = nullptr;         // current scale factor, 1.0 = 100 %
  void (*guisetbounds)(void* system, int32_t left, int32_t top, int32_t width, int32_t height) = nullptr;
  void (*guisetshowstate)(void* system, char code) = nullptr;

  // File services of the storage code. Defaults go through the file system unit.
  bool (*readfile)(const std::string& path, std::string& data) = nullptr;    // false when unreadable
  bool (*writefile)(const std::string& path, const std::string& data) = nullptr;  // replaces the file
  bool (*makefolder)(const std::string& path) = nullptr;                    // every missing level
  bool (*canwrite)(const std::string& folder) = nullptr;  // a probe file can be made and deleted there
  int32_t (*sweepsaves)(const std::string& folder) = nullptr;  // leftovers of killed saves removed
  void (*appdatafolder)(std::string& path) = nullptr;  // the user's application-data folder + "\"
};

// The table in force (every entry filled: empty entries of the last app__sethooks hold defaults).
const app__hooktable& app__hooks();
// A copy of the table in force, for change and app__sethooks.
app__hooktable app__gethooks();
// Replaces the table; nullptr entries take their default.
void app__sethooks(const app__hooktable& table);
// The defaults alone.
app__hooktable app__defaulthooks();

// Answers "<unit>.ver", "<unit>.date" and "<unit>.name" (any case) from the given texts; empty
// otherwise. The least form of a unit's information routine.
void app__unitanswer(const std::string& unit, const std::string& ver, const std::string& date,
                     const std::string& name, const std::string& key, std::string& value);
