// The application shell: boot, the run with its unit orders, the paced main loop, housekeeping,
// busy mode, quit requests and the stop sequence. Everything runs on the main thread; other threads
// touch the shell only through the atomic flags.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "wendroot/obj.h"

class tstophere;
class tvars8;

// Application modes.
enum : int32_t {
  app__modenone = 0,
  app__modebooting = 1,
  app__modeconsole = 2,
  app__modeservice = 3,
  app__modegui = 4,
};

// Run states.
enum : int32_t {
  app__statenone = 0,
  app__statestarting = 1,
  app__staterunning = 2,
  app__stateclosing = 3,
  app__stateclosed = 4,
  app__statestopping = 5,
  app__statedone = 6,
};

extern std::atomic<int32_t> appmode;
extern std::atomic<int32_t> apprunstate;
extern bool apppaced;
extern tstophere* apppacer;
extern bool appquitrequest;
extern bool appquithold;
extern bool apphalting;
extern bool appguirunning;
extern std::atomic<bool> appconsolestop;
extern std::atomic<bool> apppaused;
extern bool appconsolerun;
extern bool appconsoleon;
extern bool appstarting;
extern bool appclosing;
extern bool appbusy;
extern int64_t appbusyuntil;
extern tdelegate<void(tobjectex*)> apptimerslots[5];
extern bool appusestorage;
extern bool appwipestorage;
extern bool apppackaged;
extern bool appdpiaware;
extern int64_t appstarttime;
extern double appstartdate;
extern tvars8* appsettings;
extern tvars8* appsettingsdecl;

// The program block: boot with paced on, small cache and a GUI build; gives the exit code (0).
int app__main();
void app__boot(bool paced, bool largecache, bool guibuild);
void app__run();
void app__waitturn();
bool app__pumpmessages();
bool app__pumpall();
void app__housekeeping();
// The loop's console step (console and service modes while the console step switch is on): a
// requested or due redraw at most every 100 ms, and the console-off hook when the display went off.
void app__consolestep();
// Time-driven work that runs from housekeeping names the clock time (time__ms64) by which it next
// needs a turn; an idle paced loop sleeps until the earliest such time or until input comes,
// instead of turning on a fixed pace. Every housekeeping pass names its due times again.
void app__turnby(int64_t due);
// The earliest time named since the last idle wait (INT64_MAX when none).
int64_t app__nextturn();
// Counts the turns on which something from outside the loop's own timing came in: messages taken,
// an idle wait ended by input, the per-turn slots run. Time-driven work that only looks for changes
// may sleep while it stays the same.
uint64_t app__wakecount();
void app__keepbusy();
bool app__isbusy();
void app__setquit();
void app__halt();
bool app__isrunning();
bool app__isgui();
bool app__isstarting();
bool app__isclosing();
void app__sleep(int32_t ms);
// True when the run selected the clean-up road ("/remove" as the first parameter).
bool app__isremoverun();
// The first parameter selects the clean-up run: "/remove" in any ASCII case, nothing more.
bool app__isremoveparam(const std::string& param);
// Deletes the shortcuts and the storage folder (only when asked through appwipestorage).
void app__removestorage();
bool app__checkevaluation();
void app__checkmultithread();

// Window placement of the main window system from the GUI's system settings (run step 18).
// Exposed for tests: the bounds it would set, false when the settings give none.
bool app__placementbounds(tvars8* sys, double scale, int32_t& left, int32_t& top, int32_t& width,
                          int32_t& height);
// Show code for the "startstyle" value: '-', '+', 'f' or 'n'.
char app__showcode(int32_t startstyle);

// Hands the lower units what they ask of the shell (the information chain, halt, the common
// error report); the boot does it first.
void app__installlowerhooks();

// Tests only: puts the shell back to "not booted" so one test process can run it again.
void app__testreset();
