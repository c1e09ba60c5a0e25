/*
 * Tests the system side of the wrappers: start and stop, information lookups, registry reads,
 * priority class, timer period, shell opening and service mode. Where the platform layer shows too
 * little, a test swaps exports for doubles that give fixed answers and note their calls in the
 * globals below, then compares those notes with the calls it expects. The doubles are plain
 * functions with Win32 signatures, so globals are how they share data with the test. Tests that
 * change the application hooks use the fixture, which restores them afterwards; the registry and
 * timer tests clear their own records.
 */
#include "wendwin2/system.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/testing.h"
#include "platform/winmm/winmm_timers.h"
#include "fakeexports.h"
#include "wendwin/wrappers.h"
#include "wendwin2/hooks.h"
#include "wendwin2/service.h"

namespace {

// The comma expression runs win__apistart while statics are initialised, before a test body can
// run; the 0 merely gives the constant a value.
const int started = (win__apistart(), 0);

void resetdoubles();

// Restores the application hooks after a test; each test starts with the doubles' records empty,
// so the tests run in any order and again in the same program.
struct hooked : ::testing::Test {
  // The test framework builds a new fixture object for each test, so this initialiser captures the
  // hooks before the body can change them.
  win__apphooks saved = win__getapphooks();
  void SetUp() override { resetdoubles(); }
  void TearDown() override { win__setapphooks(saved); }
};

// ---- a registry double ----
struct regcall {
  HKEY root;
  std::string key;
  REGSAM sam;
};
std::vector<regcall> g_opens;
std::vector<std::string> g_queries;
int g_closes = 0;
std::map<std::string, std::string> g_values;  // "key|value name" -> data
bool g_openfails = false;
// An arbitrary non-null value. The doubles only compare it and never dereference it.
const HKEY kfakekey = reinterpret_cast<HKEY>(0x4242);
// Set by the last successful open. A query receives only the handle, so this is how fakequery
// knows which key is meant; it allows for one open key at a time.
std::string g_openkey;

// Notes the attempt before deciding on failure, so a refused open is still counted. On failure
// neither the out handle nor g_openkey changes.
LSTATUS WINAPI fakeopen(HKEY root, LPCSTR sub, DWORD, REGSAM sam, PHKEY out) {
  g_opens.push_back({root, sub, sam});
  if (g_openfails) return ERROR_FILE_NOT_FOUND;
  g_openkey = sub;
  *out = kfakekey;
  return ERROR_SUCCESS;
}
// Joins the open key and the value name with a bar to look up g_values: key "Software\" and name
// "Full" give "Software\|Full". A null name is noted as "<nil>" but looked up as the empty name.
LSTATUS WINAPI fakequery(HKEY key, LPCSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
  EXPECT_EQ(key, kfakekey);
  EXPECT_EQ(type, nullptr);
  g_queries.push_back(name ? name : "<nil>");
  auto it = g_values.find(g_openkey + "|" + (name ? name : ""));
  if (it == g_values.end()) return ERROR_FILE_NOT_FOUND;
  // A value exactly as long as the buffer still fits, which the 2000-byte "Full" case depends on.
  if (*size < it->second.size()) return 234;  // more data
  // The buffer comes zeroed.
  for (DWORD i = 0; i < *size; i++) EXPECT_EQ(data[i], 0) << i;
  // Copies just the stored bytes and adds no terminating zero, so the reader has to find the end
  // of the text within the returned size.
  std::memcpy(data, it->second.data(), it->second.size());
  *size = (DWORD)it->second.size();
  return ERROR_SUCCESS;
}
LSTATUS WINAPI fakeclose(HKEY key) {
  EXPECT_EQ(key, kfakekey);
  g_closes++;
  return ERROR_SUCCESS;
}

// ---- a multimedia timer-period double ----
std::vector<std::string> g_periods;
// Refuses only period 7, and notes the call first, so a test can see that a refused begin was
// attempted and is not followed by an end.
MMRESULT WINAPI fakebegin(UINT p) {
  g_periods.push_back("begin " + std::to_string(p));
  return p == 7 ? TIMERR_NOCANDO : TIMERR_NOERROR;
}
MMRESULT WINAPI fakeend(UINT p) {
  g_periods.push_back("end " + std::to_string(p));
  return TIMERR_NOERROR;
}

// ---- a service control manager double ----
std::vector<DWORD> g_states;
std::vector<SERVICE_STATUS> g_records;
std::string g_servicename, g_handlername;
// Atomic because the service thread stores it through fakeregister while the dispatcher's thread
// loads it.
std::atomic<LPHANDLER_FUNCTION> g_handler{nullptr};
std::atomic<bool> g_halted{false};
std::atomic<int> g_runs{0};
std::vector<std::string> g_events;
// Guards g_events and g_records while a service runs, since the service thread and the thread
// sending controls both append to them.
std::mutex g_eventlock;
void event(const std::string& e) {
  std::lock_guard<std::mutex> g(g_eventlock);
  g_events.push_back(e);
}
const SERVICE_STATUS_HANDLE kfakestatus = reinterpret_cast<SERVICE_STATUS_HANDLE>(0x5151);

// Adds the record and its event under one lock, so both lists keep the same order of reports. It
// appends directly because event() takes the same non-recursive mutex and would deadlock here.
BOOL WINAPI fakesetstatus(SERVICE_STATUS_HANDLE h, LPSERVICE_STATUS s) {
  EXPECT_EQ(h, kfakestatus);
  std::lock_guard<std::mutex> g(g_eventlock);
  g_records.push_back(*s);
  g_events.push_back("status " + std::to_string(s->dwCurrentState));
  return TRUE;
}
SERVICE_STATUS_HANDLE WINAPI fakeregister(LPCSTR name, LPHANDLER_FUNCTION proc) {
  g_handlername = name;
  g_handler.store(proc);
  return kfakestatus;
}
SERVICE_STATUS_HANDLE WINAPI fakeregisterfails(LPCSTR, LPHANDLER_FUNCTION) { return nullptr; }
// Runs the service's main routine on its own thread, as the manager does, and sends controls from
// this thread once the service runs.
BOOL WINAPI fakedispatcher(const SERVICE_TABLE_ENTRYA* table) {
  // The table must hold one service followed by an entry of nulls that marks its end.
  g_servicename = table[0].lpServiceName;
  EXPECT_EQ(table[1].lpServiceName, nullptr);
  EXPECT_EQ(table[1].lpServiceProc, nullptr);
  LPSERVICE_MAIN_FUNCTIONA main = table[0].lpServiceProc;
  std::thread service([main] { main(0, nullptr); });
  // The wait ends when the run hook raises g_runs. The ten-second limit turns a service that never
  // runs into failed expectations instead of an endless wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (g_runs.load() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Stays null if no handler was registered, and then no controls are sent. The controls go out
  // one after another from this thread, which makes the order of events predictable.
  if (LPHANDLER_FUNCTION h = g_handler.load()) {
    for (DWORD c : {SERVICE_CONTROL_PAUSE, SERVICE_CONTROL_CONTINUE, SERVICE_CONTROL_INTERROGATE, 99u,
                    SERVICE_CONTROL_STOP})
      h(c);
  }
  // The dispatcher returns only after the service's main routine has ended. A std::thread
  // destroyed while still joinable would terminate the program.
  service.join();
  return TRUE;
}

int g_padsoff = 0;
std::vector<int32_t> g_modes;
std::vector<bool> g_pauses;

// Call this only while no service thread runs: the lock covers just the events. Registry and timer
// records are not touched here.
void resetdoubles() {
  g_padsoff = 0;
  g_modes.clear();
  g_pauses.clear();
  g_states.clear();
  g_records.clear();
  g_servicename.clear();
  g_handlername.clear();
  g_handler = nullptr;
  g_halted = false;
  g_runs = 0;
  std::lock_guard<std::mutex> g(g_eventlock);
  g_events.clear();
}

}  // namespace

TEST_F(hooked, unit_start_stop_and_information) {
  win__apphooks h;
  // The hook counts before it throws, so the test can tell that it was called and that its
  // exception did not escape win__stop.
  h.padsoff = [] {
    g_padsoff++;
    throw std::runtime_error("pads gone");  // ignored
  };
  h.infochain = [](const std::string& key, std::string& value) { value = key == "service.name" ? "tunewick" : ""; };
  win__setapphooks(h);

  win__stop();  // not started: nothing
  EXPECT_EQ(g_padsoff, 0);
  // Starts do not nest: after two starts the first stop already ends the unit, so the hook runs
  // once in all.
  win__start();
  win__start();
  EXPECT_TRUE(win__started());
  win__stop();
  win__stop();
  EXPECT_EQ(g_padsoff, 1);
  EXPECT_FALSE(win__started());

  struct {
    const char* key;
    const char* want;
  } cases[] = {{"wendwin.ver", "4.00.2276"}, {"WENDWIN.Date", "22nov2026"}, {"wendwin.name", "Win32"},
               {"wendwin.other", ""},        {"wendwin", ""},               {"wendwinx.ver", ""},
               {"ver", ""},                  {"", ""}};
  // The "stale" text shows that an unknown key empties the result instead of leaving it alone.
  // Case is ignored, but the part before the dot must match as a whole, so "wendwinx.ver" gives
  // nothing.
  for (auto& c : cases) {
    std::string v = "stale";
    win__unitinfo(c.key, v);
    EXPECT_EQ(v, c.want) << c.key;
  }
  std::string v = "stale";
  win__appinfo("service.name", v);
  EXPECT_EQ(v, "tunewick");
  win__setapphooks(win__apphooks{});
  win__appinfo("service.name", v);
  EXPECT_EQ(v, "");
}

TEST(system, registry_read_splits_key_and_value) {
  {
    // The layer has no registry: every read is empty (the desktop sets no pointer size here).
    unsetenv("XCURSOR_SIZE");
    std::string t = "stale";
    win__regread(0, "Control Panel\\Cursors\\CursorBaseSize", true, t);
    EXPECT_EQ(t, "");
  }
  tw__fakeexports fake("advapi32", {TW_FAKE(RegOpenKeyExA, fakeopen), TW_FAKE(RegQueryValueExA, fakequery),
                                    TW_FAKE(RegCloseKey, fakeclose)});
  // Keys end in a backslash because that is how they are opened. The integers are four bytes, low
  // byte first: 20 00 00 00 reads as 32, and four FF bytes read as -1. The 13-byte text has a zero
  // inside, and reading stops there, giving "default".
  g_values = {{"Control Panel\\Cursors\\|CursorBaseSize", std::string("\x20\x00\x00\x00", 4)},
              {"Control Panel\\Cursors\\|Minus", std::string("\xff\xff\xff\xff", 4)},
              {"Software\\Tunewick\\|", std::string("default\0after", 13)},
              {"Software\\|", "top"},
              {"Software\\|Full", std::string(2000, 'z')}};
  // The path splits after its last backslash, which stays with the key. Without a backslash the
  // whole path is the key, one is added and the name is empty, so "Software" opens "Software\".
  struct {
    int32_t root;
    const char* path;
    bool asint;
    HKEY wantroot;
    const char* wantkey;
    const char* wantname;
    std::string want;
  } cases[] = {
      {0, "Control Panel\\Cursors\\CursorBaseSize", true, HKEY_CURRENT_USER, "Control Panel\\Cursors\\",
       "CursorBaseSize", "32"},
      {1, "Control Panel\\Cursors\\Minus", true, HKEY_LOCAL_MACHINE, "Control Panel\\Cursors\\", "Minus", "-1"},
      {0, "Software\\Tunewick\\", false, HKEY_CURRENT_USER, "Software\\Tunewick\\", "", "default"},
      {0, "Software", false, HKEY_CURRENT_USER, "Software\\", "", "top"},
      {0, "Software\\Missing", false, HKEY_CURRENT_USER, "Software\\", "Missing", ""},
      // a value filling the whole buffer without a terminating zero is read within the buffer
      {0, "Software\\Full", false, HKEY_CURRENT_USER, "Software\\", "Full", std::string(2000, 'z')},
  };
  for (auto& c : cases) {
    g_opens.clear();
    g_queries.clear();
    g_closes = 0;
    std::string t = "stale";
    win__regread(c.root, c.path, c.asint, t);
    EXPECT_EQ(t, c.want) << c.path;
    ASSERT_EQ(g_opens.size(), 1u) << c.path;
    EXPECT_EQ(g_opens[0].root, c.wantroot);
    EXPECT_EQ(g_opens[0].key, c.wantkey);
    EXPECT_EQ(g_opens[0].sam, 0x20019u);
    ASSERT_EQ(g_queries.size(), 1u);
    EXPECT_EQ(g_queries[0], c.wantname);
    // Holds for "Missing" too: an opened key is closed once even when the query fails.
    EXPECT_EQ(g_closes, 1);
  }
  // Unknown roots read nothing; a key that does not open is not queried or closed.
  g_opens.clear();
  std::string t = "stale";
  win__regread(2, "Software", false, t);
  EXPECT_EQ(t, "");
  EXPECT_TRUE(g_opens.empty());
  g_openfails = true;
  g_queries.clear();
  g_closes = 0;
  win__regread(0, "Software", false, t);
  g_openfails = false;
  EXPECT_EQ(t, "");
  EXPECT_TRUE(g_queries.empty());
  EXPECT_EQ(g_closes, 0);
}

TEST(system, priority_class_is_remembered) {
  // Compares the remembered flag with the class the process itself reports, and finishes with
  // false so later tests do not run in the raised class.
  win__setrealtime(true);
  EXPECT_TRUE(win__isrealtime());
  EXPECT_EQ(win____GetPriorityClass(win____GetCurrentProcess()), 256u);
  win__setrealtime(false);
  EXPECT_FALSE(win__isrealtime());
  EXPECT_EQ(win____GetPriorityClass(win____GetCurrentProcess()), 32u);
}

TEST(system, timer_period_ends_the_one_in_force_first) {
  {
    // On the real layer: one period in force at a time.
    const UINT before = plat__timerperiodsactive();
    // Beginning 4 ends 3 first, so the count is one above the starting count, not two. Counting
    // from "before" keeps the check independent of periods already active.
    win__timerperiod(3);
    win__timerperiod(4);
    EXPECT_EQ(plat__timerperiodsactive(), before + 1);
    EXPECT_EQ(win__timerperiodms(), 4);
    win__endtimerperiod();
    EXPECT_EQ(plat__timerperiodsactive(), before);
  }
  tw__fakeexports fake("winmm", {TW_FAKE(timeBeginPeriod, fakebegin), TW_FAKE(timeEndPeriod, fakeend)});
  g_periods.clear();
  // Periods are held to 1 through 1000: 0 and -3 become 1, and 5000 becomes 1000. Each new begin
  // ends the previous period, and the second end call finds nothing in force.
  win__timerperiod(0);
  win__timerperiod(5000);
  win__timerperiod(-3);
  win__endtimerperiod();
  win__endtimerperiod();
  win__timerperiod(7);  // refused: not remembered, so never ended
  EXPECT_EQ(win__timerperiodms(), 0);
  win__endtimerperiod();
  const std::vector<std::string> want = {"begin 1", "end 1",   "begin 1000", "end 1000",
                                         "begin 1", "end 1",   "begin 7"};
  EXPECT_EQ(g_periods, want);
}

TEST(system, shell_open_hands_addresses_to_the_desktop) {
  std::vector<std::vector<std::string>> spawned;
  // Captures the command instead of starting it. The lambda refers to the local vector, so it is
  // removed before the test returns.
  plat__testshellspawn([&](const std::vector<std::string>& argv) {
    spawned.push_back(argv);
    return true;
  });
  sys__shellopen("https://example.org/a?b=c", "");
  sys__shellopen("C:\\bin\\prog.exe", "--flag");  // never a program start
  plat__testshellspawn({});
  ASSERT_EQ(spawned.size(), 1u);
  ASSERT_FALSE(spawned[0].empty());
  EXPECT_EQ(spawned[0].back(), "https://example.org/a?b=c");
}

TEST_F(hooked, service_mode_reports_and_controls) {
  // The layer has no service manager: the dispatcher returns at once and nothing runs.
  win__apphooks h;
  h.run = [] { g_runs++; };
  win__setapphooks(h);
  win__servicedispatch();
  EXPECT_EQ(g_runs.load(), 0);

  h.infochain = [](const std::string& key, std::string& value) { value = key == "service.name" ? "twsvc" : ""; };
  h.setmode = [](int32_t m) { g_modes.push_back(m); };
  h.setpaused = [](bool p) {
    g_pauses.push_back(p);
    event(p ? "pause" : "continue");
  };
  h.halt = [] {
    // Logged before the flag is set; otherwise the run could wake and log "saved" ahead of "halt".
    event("halt");
    g_halted = true;
  };
  // The run lasts until the application is halted, then saves its settings.
  h.run = [] {
    // Logged before g_runs is raised, because that count releases the dispatcher to send controls
    // and "pause" could otherwise come first.
    event("run");
    g_runs++;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!g_halted && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    event("saved");
  };
  win__setapphooks(h);
  {
    tw__fakeexports fake("advapi32", {TW_FAKE(StartServiceCtrlDispatcherA, fakedispatcher),
                                      TW_FAKE(RegisterServiceCtrlHandlerA, fakeregister),
                                      TW_FAKE(SetServiceStatus, fakesetstatus)});
    win__servicedispatch();
  }
  EXPECT_EQ(g_servicename, "twsvc");
  EXPECT_EQ(g_handlername, "twsvc");
  EXPECT_EQ(g_modes, std::vector<int32_t>{3});
  EXPECT_EQ(g_pauses, (std::vector<bool>{true, false}));
  // Stopped comes only after the run has ended.
  const std::vector<std::string> want = {"status 4", "run",      "pause",  "status 7", "continue", "status 4",
                                         "status 4", "status 3", "halt",   "saved",    "status 1"};
  // The interrogate control and the unknown 99 together add just one "status 4", the second of the
  // two after "continue".
  EXPECT_EQ(g_events, want);
  ASSERT_EQ(g_records.size(), 6u);
  for (auto& r : g_records) {
    EXPECT_EQ(r.dwServiceType, 16u);
    EXPECT_EQ(r.dwControlsAccepted, 1u);
    EXPECT_EQ(r.dwCheckPoint, (r.dwCurrentState == 4 || r.dwCurrentState == 1) ? 0u : 1u);
    EXPECT_EQ(r.dwWin32ExitCode, 0u);
  }
  EXPECT_EQ(win__servicestatusrecord().dwCurrentState, 1u);

  // When the handler cannot be registered the service reports stopped and never runs.
  g_events.clear();
  g_runs = 0;
  g_handler = nullptr;
  // The earlier run left state 1 in the record. Moving it to start pending means the 1 checked
  // below must come from win__servicemain.
  win__servicestatus(SERVICE_START_PENDING, 0, 0);
  EXPECT_EQ(win__servicestatusrecord().dwControlsAccepted, 0u);
  {
    tw__fakeexports fake("advapi32", {TW_FAKE(RegisterServiceCtrlHandlerA, fakeregisterfails)});
    win__servicemain(0, nullptr);
  }
  EXPECT_EQ(g_runs.load(), 0);
  EXPECT_EQ(win__servicestatusrecord().dwCurrentState, 1u);
}
