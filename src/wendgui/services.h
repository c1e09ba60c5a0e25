// Small global services of the GUI unit: navigation histories, the help-panel switch, the volume
// mixer launch, the liveness test of window systems and controls, and the busy count the timer
// poll waits on. Main thread only; every table is cleared at GUI unit start.
#pragma once
#include <cstdint>
#include <string>

class tobjectex;

constexpr int32_t gui__historyslots = 40;
constexpr int32_t gui__historyentries = 100;
constexpr int32_t gui__busyslots = 40;

// Clears the tables and installs the busy count and the hint bubble into the core's seams.
void gui__startservices();
// Waits for a mixer search still running (before the GUI unit stops).
void gui__stopservices();

// Navigation histories: named back/forward lists of texts with two values per entry. Names
// compare ignoring the case of ASCII letters; an empty name is never found.
bool gui__historyfind(const std::string& name, int32_t& slot);
bool gui__historyadd(const std::string& name, const std::string& text, int32_t value1, int32_t value2, bool setvalues);
bool gui__historyback(const std::string& name, std::string& text, bool move);
bool gui__historyback(const std::string& name, std::string& text, int32_t& value1, int32_t& value2, bool move);
bool gui__historyforward(const std::string& name, std::string& text, bool move);
bool gui__historyforward(const std::string& name, std::string& text, int32_t& value1, int32_t& value2, bool move);
bool gui__historycanback(const std::string& name);
bool gui__historycanforward(const std::string& name);
bool gui__historycurrent(const std::string& name, std::string& text, int32_t& value1, int32_t& value2);
bool gui__historysetvalues(const std::string& name, int32_t value1, int32_t value2);
// Tests: the raw entry (mark included) and its values.
bool gui__historyentry(const std::string& name, int32_t index, std::string& text, int32_t& value1, int32_t& value2);

// The help panel of the main window. The panel itself belongs to the controls unit, which fills
// this seam; the start form has no panel and no loaded settings.
struct gui__helppanelseam {
  bool (*available)() = nullptr;                        // an application with a page container
  void (*apply)(bool show, int32_t sidesetting) = nullptr;  // make or show, hide, re-apply the side
  bool (*settingsloaded)() = nullptr;
  void (*commit)() = nullptr;                           // apply and save the system settings
};
void gui__sethelppanelseam(const gui__helppanelseam& s);
void gui__showhelppanel(bool show);

// The volume mixer: searched for once per start of the services; none is found on this system.
// The search lists the system folders ignoring case (a large folder read), so a window that will
// show a Mixer button starts it early on a worker (gui__searchmixer); the first ask waits for it.
void gui__searchmixer();
bool gui__findmixer(std::string& path);
bool gui__hasmixer();
void gui__runmixer();
// Tests: the search for one program name (nullptr: the system folders, io__findsystemprogram), used
// by the searches that follow; it may run on the worker.
using gui__mixerfinder = bool (*)(const std::string& name, std::string& path);
void gui__setmixerfinder(gui__mixerfinder finder);

// A window system that is ready, or a control that is alive.
bool gui__isalive(tobjectex* object);

// The busy list (window systems and other objects that delay the halt) and the global count.
void gui__trackbusy(tobjectex* object);
void gui__untrackbusy(tobjectex* object);
void gui__beginbusy();
void gui__endbusy();
int32_t gui__globalbusy();

class tbasicsystem;
class tstr8;

// The popup menu of a window system (filled by the popup menus): shows the finished menu data and
// answers true when an item was chosen, with its value, code and second value. The start form
// shows nothing and answers false.
struct gui__popupmenuseam {
  bool (*show)(tbasicsystem* s, int32_t widthmode, int32_t imageplacement, tstr8* data, const std::string& memoryname,
               int32_t style, int32_t& value, std::string& code, int32_t& value2) = nullptr;
};
void gui__setpopupmenuseam(const gui__popupmenuseam& p);
const gui__popupmenuseam& gui__popupmenu();
