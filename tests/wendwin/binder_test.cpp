// The binder against the real layer registry, with modules and exports hidden or replaced by
// recording stand-ins where a test needs to see what was called.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/lasterror.h"
#include "platform/core/registry.h"
#include "platform/core/testing.h"
#include "wendwin/testing.h"
#include "wendwin/wendwin.h"
#include "wendwin/wrapstep.h"

namespace {

// The default test hides these modules and TearDown shows them again. A module that a test hides
// but that is not listed here would stay hidden for every later test in the process. xinput1_4 is
// left out because the tests expect it to fail to load without being hidden.
const char* const kModules[] = {"kernel32", "user32",   "gdi32",  "winmm",    "shell32",
                                "ole32",    "oleaut32", "oleacc", "advapi32", "mfplat",
                                "shcore",   "winspool", "wsock32"};

// Loader that records what the binder asks for and then asks the layer.
std::vector<std::string> g_loads;
// The name is stored before the load is attempted, in the spelling the binder used, so a failed
// load counts as well. The vector has no lock, which means the binder must not call its loader
// from two threads at once.
HMODULE recordingloader(LPCSTR name) {
  g_loads.push_back(name);
  return LoadLibraryA(name);
}
// The comparison is exact and case-sensitive: "Shcore" and "shcore" are different entries, and so
// are "winspool" and "winspool.drv". Each match adds a bool, that is 0 or 1.
int loadsof(const std::string& name) {
  int n = 0;
  for (auto& l : g_loads) n += l == name;
  return n;
}

// One report row as the tests see it. A row that is not filled in keeps empty strings and false
// flags, which is also what the tests expect for the blank separator and for rows past the end.
struct Row {
  std::string name, status, calls;
  bool heading = false;
  bool ok = false;
};
// The return value of win__reportrow goes into ok. It is false for the blank line between the two
// tables as well as for numbers outside the report, so ok alone does not mark the end.
Row reportrow(int32_t r) {
  Row x;
  x.ok = win__reportrow(r, x.name, x.status, x.calls, x.heading);
  return x;
}

// Stand-ins with the exact signatures of the functions they replace.
std::atomic<int> g_muldivcalls{0};
// Each argument lands in its own decimal digit, so swapped or lost arguments change the result:
// (1, 2, 3) gives 100 + 20 + 3 = 123, where a real MulDiv would give 1. The call counter is atomic
// because one test calls this from eight threads.
INT fakemuldiv(INT a, INT b, INT c) {
  ++g_muldivcalls;
  return a * 100 + b * 10 + c;
}
DWORD fakeprocessid() { return 4242; }
UINT fakedpiforsystem() { return 144; }

// Gives each test a freshly started binder whose loads are recorded. Binding is tried once per
// slot and then remembered, so without the reset a test would inherit slots bound or failed by the
// one before it.
class Binder : public ::testing::Test {
 protected:
  // The order matters: drop the old state, empty the record, install the recording loader, then
  // start. Without the start, each readiness test would raise the "not initiated" error.
  void SetUp() override {
    win__testreset();
    g_loads.clear();
    win__testsetloader(&recordingloader);
    win__apistart();
  }
  // Removes the loader and shows the modules before the last reset and start, so code that runs
  // afterwards binds against the real registry. It does not show single exports again: a test that
  // hides one must do that itself.
  void TearDown() override {
    win__testsetloader(nullptr);
    for (const char* m : kModules) plat__testhidemodule(m, false);
    win__testreset();
    win__apistart();
  }
};

// Converts the expected number to the wrapper's own return type before comparing, so one intptr_t
// constant serves handles, BOOLs and DWORDs alike. For a DWORD function, WAIT_FAILED is passed as
// -1 and has to compare equal to 0xFFFFFFFF.
template <class R>
bool isdefault(R got, intptr_t want) {
  return got == win__asresult<R>(want);
}

}  // namespace

// Follows one DLL that cannot be loaded through the wrappers, the counters and the report. It
// relies on the layer having no xinput1_4.
TEST_F(Binder, AbsentDllGivesDefaultsLoadsOnceAndStillCounts) {
  XINPUT_VIBRATION v{100, 200};
  // The first call tries the DLL and fails, and the next two must answer from the remembered
  // failure. All three count as calls.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(win____XInputSetState(0, &v), (DWORD)E_FAIL);
  // Asking for readiness binds the slot but is not a call. That is why slot 334 shows up in the
  // report below with 0 calls.
  EXPECT_FALSE(win__apiready(334));  // XInputGetState: same DLL, no second load
  EXPECT_EQ(loadsof("xinput1_4"), 1);
  // The size check catches loads of any other DLL, which the check by name above would miss.
  EXPECT_EQ(g_loads.size(), 1u);

  win__bindcounters c = win__counters();
  EXPECT_EQ(c.dllstried, 1);
  EXPECT_EQ(c.dllsfailed, 1);
  EXPECT_EQ(c.dllsloaded, 0);
  // Slots 335 and 334 were each tried once. The counter follows slots, not calls, so three calls
  // to one function add 1.
  EXPECT_EQ(c.procstried, 2);
  EXPECT_EQ(c.procsfound, 0);  // a DLL that never loaded finds nothing
  // "Missing" is kept for a DLL that loaded but lacks the export. Here the DLL itself failed, so
  // neither outcome is counted for the two functions.
  EXPECT_EQ(c.procsmissing, 0);
  EXPECT_EQ(win__slotcalls(335), 3);
  EXPECT_EQ(win__dllcalls(4), 3);
  EXPECT_EQ(win__totalcalls(), 3);

  // One tried DLL, two tried functions and four fixed rows: two headings, the total and the blank
  // line between the tables.
  ASSERT_EQ(win__reportrowcount(), 1 + 2 + 4);
  // The whole expected report plus row 7, one past the end. That row answers exactly like the
  // blank row 3: false, no heading, empty strings.
  struct {
    int row;
    const char *name, *status, *calls;
    bool heading, ok;
  } want[] = {
      {0, "DLL Name", "Status", "Calls", true, true},
      {1, "Total", "-", "3", false, true},
      {2, "xinput1_4.dll", "FAIL: DLL not loaded", "3", false, true},
      {3, "", "", "", false, false},
      {4, "API Name", "Status", "Calls", true, true},
      {5, "XInputGetState", "FAIL: DLL not loaded", "0", false, true},
      {6, "XInputSetState", "FAIL: DLL not loaded", "3", false, true},
      {7, "", "", "", false, false},
  };
  for (auto& w : want) {
    Row r = reportrow(w.row);
    EXPECT_EQ(r.ok, w.ok) << w.row;
    EXPECT_EQ(r.heading, w.heading) << w.row;
    EXPECT_EQ(r.name, w.name) << w.row;
    EXPECT_EQ(r.status, w.status) << w.row;
    EXPECT_EQ(r.calls, w.calls) << w.row;
  }
}

// The other way to fail: the DLL loads but the export is not there. The failure must stick even
// when the export turns up later.
TEST_F(Binder, MissingExportIsProcNotFoundAndNeverLookedUpAgain) {
  plat__registerexports("user32", {{"GetDpiForSystem", plat__fn<PFN_GetDpiForSystem>(&fakedpiforsystem)}});
  plat__testhideexport("user32", "GetDpiForSystem", true);
  EXPECT_EQ(win____GetDpiForSystem(), 0u);
  plat__testhideexport("user32", "GetDpiForSystem", false);
  EXPECT_EQ(win____GetDpiForSystem(), 0u);  // tried once per process: no second lookup
  EXPECT_FALSE(win__apiready(341));

  win__bindcounters c = win__counters();
  // The DLL counts as loaded although its one requested function failed; the two results are kept
  // apart.
  EXPECT_EQ(c.dllsloaded, 1);
  EXPECT_EQ(c.procstried, 1);
  EXPECT_EQ(c.procsfound, 0);
  EXPECT_EQ(c.procsmissing, 1);
  EXPECT_EQ(win__slotstatus(341), win__bindprocnotfound);
  // With one DLL the rows are heading, total, user32, blank, heading, so the first function is row
  // 5.
  Row r = reportrow(5);
  EXPECT_EQ(r.name, "GetDpiForSystem");
  EXPECT_EQ(r.status, "FAIL: Proc not found");
  // The two wrapper calls count and the readiness test does not.
  EXPECT_EQ(r.calls, "2");
}

// A default must look like failure to a caller that checks in the usual way for that function. A
// plain 0 would mean success for an HRESULT, an MMRESULT or a registry call, and the caller would
// go on with outputs that were never filled in.
TEST_F(Binder, AbsentFunctionsAnswerAFailureOfTheirKindNeverSuccess) {
  // The functions the layer leaves out on purpose, through the real registry.
  plat__setlasterror(0);
  EXPECT_EQ(win____SetConsoleTitleA("title"), FALSE);
  // The last error was cleared to 0 before the call, so this code can only come from the failed
  // bind. GetLastError is itself a wrapper bound here for the first time, and binding it must not
  // disturb the value it is about to read.
  EXPECT_EQ(win____GetLastError(), (DWORD)ERROR_PROC_NOT_FOUND);
  EXPECT_EQ(win____waveOutWrite(nullptr, nullptr, 0), (MMRESULT)MMSYSERR_NODRIVER);
  EXPECT_EQ(win____waveInAddBuffer(nullptr, nullptr, 0), (MMRESULT)MMSYSERR_NODRIVER);
  // Winsock functions report failure as SOCKET_ERROR, which is -1; 0 would mean that the socket
  // was closed.
  EXPECT_EQ(win____closesocket(0), SOCKET_ERROR);
  EXPECT_EQ(win____WSACleanup(), SOCKET_ERROR);
  // Cleared again, otherwise the check after the printer call could pass on the error left by the
  // calls above.
  plat__setlasterror(0);
  DWORD printerchars = 0;
  EXPECT_EQ(win____GetDefaultPrinterA(nullptr, &printerchars), FALSE);
  EXPECT_EQ(win____GetLastError(), (DWORD)ERROR_PROC_NOT_FOUND);
  // Functions whose zero is success, hidden one by one.
  plat__testhideexport("ole32", "CoInitializeEx", true);
  // Each export has to be hidden before its wrapper first runs in this test. Once a slot is bound,
  // hiding the export no longer has any effect on it.
  plat__testhideexport("winmm", "timeKillEvent", true);
  plat__testhideexport("winmm", "mciSendCommandA", true);
  plat__testhideexport("kernel32", "WaitForSingleObject", true);
  plat__testhideexport("kernel32", "CreateFileA", true);
  plat__testhideexport("advapi32", "RegOpenKeyExA", true);
  EXPECT_EQ(win____CoInitializeEx(nullptr, 0), HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND));
  EXPECT_EQ(win____timeKillEvent(1), (MMRESULT)TIMERR_NOCANDO);
  EXPECT_EQ(win____mciSendCommandA(1, 0, 0, 0), (MCIERROR)MCIERR_DEVICE_NOT_INSTALLED);
  // A result of 0 is WAIT_OBJECT_0, and the caller would believe that it owns the object.
  EXPECT_EQ(win____WaitForSingleObject(nullptr, 0), WAIT_FAILED);
  // Callers compare against INVALID_HANDLE_VALUE, so a null handle would pass for an open file.
  EXPECT_EQ(win____CreateFileA("x", 0, 0, nullptr, 0, 0, nullptr), INVALID_HANDLE_VALUE);
  HKEY k = nullptr;
  // Registry functions hand back the error code as their result, so the default is the code
  // itself. The next line checks that the last error carries it too.
  EXPECT_EQ(win____RegOpenKeyExA(HKEY_CURRENT_USER, "x", 0, 0, &k), (LSTATUS)ERROR_PROC_NOT_FOUND);
  EXPECT_EQ(win____GetLastError(), (DWORD)ERROR_PROC_NOT_FOUND);
  // TearDown only shows whole modules again. Without this loop the six exports would stay hidden
  // for later tests, including the one that compares absent functions with the checked-in list.
  for (auto [m, f] : {std::pair{"ole32", "CoInitializeEx"}, std::pair{"winmm", "timeKillEvent"},
                      std::pair{"winmm", "mciSendCommandA"}, std::pair{"kernel32", "WaitForSingleObject"},
                      std::pair{"kernel32", "CreateFileA"}, std::pair{"advapi32", "RegOpenKeyExA"}})
    plat__testhideexport(m, f, false);
}

TEST_F(Binder, BoundWrappersPassArgumentsAndResultsAndReportInNumberOrder) {
  plat__registerexports("kernel32", {{"MulDiv", plat__fn<PFN_MulDiv>(&fakemuldiv)},
                                     {"GetCurrentProcessId", plat__fn<PFN_GetCurrentProcessId>(&fakeprocessid)}});
  plat__registerexports("user32", {{"GetDpiForSystem", plat__fn<PFN_GetDpiForSystem>(&fakedpiforsystem)}});
  g_muldivcalls = 0;
  // The calls start with slot 341 on purpose. The report must be sorted by number, so this first
  // call has to end up as the last function row.
  EXPECT_EQ(win____GetDpiForSystem(), 144u);
  EXPECT_EQ(win____MulDiv(1, 2, 3), 123);
  EXPECT_EQ(win____MulDiv(4, 5, 6), 456);
  EXPECT_EQ(win____GetCurrentProcessId(), 4242u);
  EXPECT_EQ(g_muldivcalls, 2);
  EXPECT_TRUE(win__apiready(51));
  // MulDiv and GetCurrentProcessId both live in kernel32, so the second one reuses the module that
  // the first one loaded.
  EXPECT_EQ(loadsof("kernel32"), 1);
  EXPECT_EQ(loadsof("user32"), 1);

  win__bindcounters c = win__counters();
  EXPECT_EQ(c.dllstried, 2);
  EXPECT_EQ(c.dllsloaded, 2);
  // Three different functions were tried; the second MulDiv call adds nothing here.
  EXPECT_EQ(c.procstried, 3);
  EXPECT_EQ(c.procsfound, 3);
  EXPECT_EQ(win__procsfound(), 3);
  EXPECT_EQ(win__dllsloaded(), 2);
  // Counts the rows of the table, numbers 0 to 352, whether or not they have a wrapper and whether
  // or not they were tried.
  EXPECT_EQ(win__apicount(), 353);

  // Sets the count of one slot and the count of the DLL it belongs to. Slots 51 and 192 share
  // kernel32, so both lines give the same DLL count and their order does not matter.
  win__testsetcalls(51, 1234567, 1234568);
  win__testsetcalls(192, 12345, 1234568);
  win__testsetcalls(341, 999, 1000);
  ASSERT_EQ(win__reportrowcount(), 9);
  // The total stays at 4, the real number of wrapper calls, because it is a counter of its own and
  // not a sum of the rows. The counts set above also show the grouping: 999 has no comma and 1000
  // becomes "1,000".
  const char* want[][3] = {
      {"DLL Name", "Status", "Calls"},
      {"Total", "-", "4"},
      {"user32.dll", "OK", "1,000"},  // DLLs in number order: user32 is 1, kernel32 6
      {"kernel32.dll", "OK", "1,234,568"},
      {"", "", ""},
      {"API Name", "Status", "Calls"},
      {"MulDiv", "OK", "1,234,567"},  // functions in number order: 51, 192, 341
      {"GetCurrentProcessId", "OK", "12,345"},
      {"GetDpiForSystem", "OK", "999"},
  };
  // Row 4 is the blank separator, so it answers false although rows follow it. Rows 0 and 5 are
  // the headings of the two tables.
  for (int i = 0; i < 9; ++i) {
    Row r = reportrow(i);
    EXPECT_EQ(r.ok, i != 4) << i;
    EXPECT_EQ(r.heading, i == 0 || i == 5) << i;
    EXPECT_EQ(r.name, want[i][0]) << i;
    EXPECT_EQ(r.status, want[i][1]) << i;
    EXPECT_EQ(r.calls, want[i][2]) << i;
  }
  // Nine rows are numbered 0 to 8, so 9 is the first one past the end.
  EXPECT_FALSE(reportrow(9).ok);
  EXPECT_FALSE(reportrow(-1).ok);

  // The GUI's form of the same row.
  std::string name, status, spare = "x", calls;
  // heading starts as true and spare as "x", the opposite of what is expected, so the checks fail
  // if the call leaves either of them untouched.
  bool heading = true;
  EXPECT_TRUE(win__reportrow(6, name, status, heading, spare, calls));
  // spare comes last, so the trailing bar with nothing after it shows that it was emptied.
  EXPECT_EQ(name + "|" + status + "|" + calls + "|" + spare, "MulDiv|OK|1,234,567|");
  EXPECT_FALSE(heading);
}

// Uses values that would break if a wrapper squeezed a result through a narrower type on its way
// back.
TEST_F(Binder, BoundResultsOfEveryKindComeBackWhole) {
  // This and slept are static because the member functions of a local class cannot use automatic
  // variables of the function around them.
  static char block[16];
  static DWORD slept = 0;
  struct fakes {
    // 0x123456789 needs 33 bits, so a pass through a 32-bit type would lose the top one. Adding
    // the message and both parameters shows that they arrive as well: 1 + 2 + 3 adds 6.
    static LRESULT send(HWND, UINT m, WPARAM w, LPARAM l) { return (LRESULT)0x123456789LL + m + (LRESULT)w + l; }
    // The top bit of the 16-bit value is set, so a detour through a signed short would turn it
    // into a negative number and the comparison would fail.
    static ATOM regclass(const WNDCLASSA*) { return 0xC001; }
    static LPVOID heapalloc(HANDLE, DWORD, SIZE_T) { return block; }
    static UINT drivetype(LPCSTR) { return 3; }
    static BOOL closehandle(HANDLE) { return FALSE; }
    // 2 to the power of 40 becomes 0 when cut to 32 bits.
    static SIZE_T globalsize(HGLOBAL) { return (SIZE_T)1 << 40; }
    // There is no result to compare, so the argument is stored to prove that the call arrived.
    static VOID sleep(DWORD ms) { slept = ms; }
  };
  plat__registerexports("user32", {{"SendMessageA", plat__fn<PFN_SendMessageA>(&fakes::send)},
                                   {"RegisterClassA", plat__fn<PFN_RegisterClassA>(&fakes::regclass)}});
  plat__registerexports("kernel32", {{"HeapAlloc", plat__fn<PFN_HeapAlloc>(&fakes::heapalloc)},
                                     {"GetDriveTypeA", plat__fn<PFN_GetDriveTypeA>(&fakes::drivetype)},
                                     {"CloseHandle", plat__fn<PFN_CloseHandle>(&fakes::closehandle)},
                                     {"GlobalSize", plat__fn<PFN_GlobalSize>(&fakes::globalsize)},
                                     {"Sleep", plat__fn<PFN_Sleep>(&fakes::sleep)}});
  // Kinds shape only the defaults: a bound function's result passes at its full width.
  EXPECT_EQ(win____SendMessageA(nullptr, 1, 2, 3), (LRESULT)0x123456789LL + 6);
  EXPECT_EQ(win____RegisterClassA(nullptr), 0xC001);
  EXPECT_EQ(win____HeapAlloc(nullptr, 0, 1), block);
  EXPECT_EQ(win____GetDriveTypeA("C:\\"), 3u);
  EXPECT_EQ(win____CloseHandle(nullptr), FALSE);
  EXPECT_EQ(win____GlobalSize(nullptr), (SIZE_T)1 << 40);
  win____Sleep(17);
  EXPECT_EQ(slept, 17u);
  // Each wrapper in this test ran once, so a bound call is counted exactly once as well.
  EXPECT_EQ(win__slotcalls(256), 1);
}

// Calls the bind steps directly, without a wrapper, to show how the one number in a table row
// becomes a default for each result type.
TEST_F(Binder, EachStepShapesTheRowDefaultByKind) {
  // Hides the DLLs of rows 332, 339 and 0, so each step has to fall back to the default. All three
  // are in kModules, so TearDown shows them again.
  for (const char* m : {"shcore", "kernel32", "gdi32"}) plat__testhidemodule(m, true);
  // Any non-zero number gives -1 as a BOOL. A negative number gives 0 for the unsigned types:
  // 0x80004005 turns into 0 as WORD and uint32_t, while 15700 passes unchanged. A handle gets the
  // number sign-extended.
  struct {
    int32_t row;
    BOOL b;
    WORD w;
    int32_t i;
    uint32_t u;
    intptr_t h;
  } want[] = {
      {332, -1, 0, (int32_t)0x80004005, 0, (intptr_t)(int32_t)0x80004005},  // E_FAIL
      {339, -1, 15700, 15700, 15700, 15700},                                // no package
      {0, 0, 0, 0, 0, 0},
  };
  for (auto& x : want) {
    // The address of the variable itself is simply a pointer that is not null, so the check below
    // proves that the step cleared it. The 9s that follow do the same for the values, since no
    // expected default is 9.
    void* a = &a;
    BOOL b = 9;
    WORD w = 9;
    int32_t i = 9;
    uint32_t u = 9;
    intptr_t h = 9;
    void* p = &p;
    // False tells the caller to use the default now in the first argument. Only this first step
    // tries to bind; the others on the same row meet the recorded failure and must still write
    // their own default.
    EXPECT_FALSE(win__bindbool(b, x.row, a));
    EXPECT_EQ(a, nullptr);
    EXPECT_FALSE(win__bindword(w, x.row, a));
    EXPECT_FALSE(win__bindint(i, x.row, a));
    EXPECT_FALSE(win__binduint(u, x.row, a));
    EXPECT_FALSE(win__bindhandle(h, x.row, a));
    EXPECT_FALSE(win__bindptr(p, x.row, a));
    // This step takes no default argument, so there is nothing but the false result to check.
    EXPECT_FALSE(win__bindproc(x.row, a));
    EXPECT_EQ(b, x.b) << x.row;
    EXPECT_EQ(w, x.w) << x.row;
    EXPECT_EQ(i, x.i) << x.row;
    EXPECT_EQ(u, x.u) << x.row;
    EXPECT_EQ(h, x.h) << x.row;
    // A pointer default is null whatever number the row holds, unlike the handle default, which
    // takes it over.
    EXPECT_EQ(p, nullptr) << x.row;
    // Bool, word, int, uint, handle, ptr and proc make seven steps, all on the same slot.
    EXPECT_EQ(win__slotcalls(x.row), 7) << x.row;  // every step counts
  }
}

// There are more slots than table rows: rows end at 352 and slots at 999. Numbers between the two
// can be tried and recorded, and numbers outside the slots must leave no trace.
TEST_F(Binder, NumbersOutsideTheTable) {
  // 353..999: a slot without a row fails as a bad DLL and is listed.
  EXPECT_FALSE(win__apiready(500));
  EXPECT_FALSE(win__bind(500));  // already tried
  // A number without a row yields DLL 0 and an empty function name. The DLL is judged first, so
  // the status is a bad DLL and not a bad function name.
  EXPECT_EQ(win__slotstatus(500), win__bindbaddll);
  int32_t def = 7;
  void* fn = &def;
  EXPECT_FALSE(win__bindint(def, 999, fn));
  // Without a row the number for a missing function is 0, so the 7 is replaced by 0.
  EXPECT_EQ(def, 0);
  EXPECT_EQ(fn, nullptr);
  EXPECT_EQ(win__slotcalls(999), 1);
  // The one table row without a name.
  EXPECT_FALSE(win__apiready(113));
  // Row 113 names a real DLL, user32, but has an empty function name, so it passes the DLL check
  // and fails on the name.
  EXPECT_EQ(win__slotstatus(113), win__bindbadname);

  // 1,000 and above, or negative: not ready, nothing recorded, nothing counted.
  win__bindcounters before = win__counters();
  int64_t total = win__totalcalls();
  // 1000 is the first number past the slots. The two extremes would expose a range check that
  // overflows or that tests one side only.
  for (int32_t n : {1000, 1001, -1, INT32_MIN, INT32_MAX}) {
    EXPECT_FALSE(win__apiready(n)) << n;
    EXPECT_FALSE(win__bind(n)) << n;
    BOOL b = 5;
    void* a = &b;
    EXPECT_FALSE(win__bindbool(b, n, a)) << n;
    // The outputs are still written for a number that is refused, so a caller never sees its old
    // values: 5 becomes 0 and the pointers become null.
    EXPECT_EQ(b, 0);
    EXPECT_EQ(a, nullptr);
    void* p = &b;
    EXPECT_FALSE(win__bindptr(p, n, a));
    EXPECT_EQ(p, nullptr);
    win__countcall(n);
  }
  EXPECT_EQ(win__counters().procstried, before.procstried);
  EXPECT_EQ(win__totalcalls(), total);

  // No DLL is listed, not even user32 for row 113: a bad name ends the attempt before any load.
  ASSERT_EQ(win__reportrowcount(), 0 + 3 + 4);
  // Tried slots are listed in number order: 113, 500, 999.
  std::vector<std::string> names, statuses;
  // Without DLL rows the report is heading, total, blank, heading, so the functions start at row
  // 4.
  for (int i = 4; i < 7; ++i) {
    Row x = reportrow(i);
    names.push_back(x.name);
    statuses.push_back(x.status);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"", "", ""}));
  EXPECT_EQ(statuses, (std::vector<std::string>{"FAIL: Bad Proc name", "FAIL: Bad DLL name",
                                                "FAIL: Bad DLL name"}));
}

// Runs the wrappers with every DLL out of reach. The first part checks what happens to output
// arguments, the second compares the default of one wrapper per line and then the counters.
TEST_F(Binder, EveryWrapperAnswersItsDefaultWhenNothingLoads) {
  // These 13 modules together with xinput1_4, which does not load anyway, make the 14 DLLs counted
  // at the end.
  for (const char* m : kModules) plat__testhidemodule(m, true);
  UINT dx = 7, dy = 8;
  EXPECT_EQ(win____GetDpiForMonitor(nullptr, MDT_EFFECTIVE_DPI, &dx, &dy), E_FAIL);
  EXPECT_EQ(dx, 7u);  // outputs untouched
  EXPECT_EQ(dy, 8u);
  // A made-up non-null pointer that is never followed. The wrapper has to clear it, because a
  // caller that releases or uses whatever is in the output would otherwise work on garbage. The
  // next three blocks check the same for other interface and list outputs.
  IMFAttributes* attrs = reinterpret_cast<IMFAttributes*>(&dx);
  EXPECT_EQ(win____MFCreateAttributes(&attrs, 4), HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND));
  EXPECT_EQ(attrs, nullptr);
  void* obj = &dx;
  EXPECT_EQ(win____CoCreateInstance(GUID{}, nullptr, 5, IID_IUnknown, &obj), HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND));
  EXPECT_EQ(obj, nullptr);
  IMalloc* malloc = reinterpret_cast<IMalloc*>(&dx);
  EXPECT_EQ(win____SHGetMalloc(&malloc), HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND));
  EXPECT_EQ(malloc, nullptr);
  LPITEMIDLIST idl = reinterpret_cast<LPITEMIDLIST>(&dx);
  EXPECT_EQ(win____SHGetSpecialFolderLocation(nullptr, 0, &idl), HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND));
  EXPECT_EQ(idl, nullptr);
  EXPECT_EQ(win____RegisterClassExA(nullptr), 0);
  EXPECT_EQ(win____HeapAlloc(nullptr, 0, 16), nullptr);
  // Starts the counts again, since the calls above would be included in the totals below. The
  // hidden modules and the recording loader have to survive this reset, because the final checks
  // depend on both.
  win__testreset();
  win__apistart();
  g_loads.clear();

    // Every argument is {}, that is zero or null, which is harmless as no real function is
    // reached. One wrapper per line keeps the number of lines equal to the call total below, so
    // adding a line means raising 210.
    EXPECT_TRUE(isdefault(win____SetMetaFileBitsEx({}, {}), 0)) << "SetMetaFileBitsEx";
    EXPECT_TRUE(isdefault(win____SetMapMode({}, {}), 0)) << "SetMapMode";
    EXPECT_TRUE(isdefault(win____PlayMetaFile({}, {}), 0)) << "PlayMetaFile";
    EXPECT_TRUE(isdefault(win____DeleteMetaFile({}), 0)) << "DeleteMetaFile";
    EXPECT_TRUE(isdefault(win____SetViewportExtEx({}, {}, {}, {}), 0)) << "SetViewportExtEx";
    EXPECT_TRUE(isdefault(win____SetEnhMetaFileBits({}, {}), 0)) << "SetEnhMetaFileBits";
    EXPECT_TRUE(isdefault(win____GetEnhMetaFileHeader({}, {}, {}), 0)) << "GetEnhMetaFileHeader";
    EXPECT_TRUE(isdefault(win____PlayEnhMetaFile({}, {}, {}), 0)) << "PlayEnhMetaFile";
    EXPECT_TRUE(isdefault(win____DeleteEnhMetaFile({}), 0)) << "DeleteEnhMetaFile";
    EXPECT_TRUE(isdefault(win____CreateDirectoryA({}, {}), 0)) << "CreateDirectoryA";
    // Goes through int32_t so that 0xFFFFFFFF becomes -1, the sign-extended form that the
    // conversion starts from. A 0 would not read as an error to callers that test for
    // INVALID_FILE_ATTRIBUTES.
    EXPECT_TRUE(isdefault(win____GetFileAttributesA({}), (intptr_t)(int32_t)(INVALID_FILE_ATTRIBUTES))) << "GetFileAttributesA";
    // Void wrappers have no default to compare. They are called so that they take part in the
    // counts and show that a missing function does no harm.
    win____GetLocalTime({});
    EXPECT_TRUE(isdefault(win____DeleteFileA({}), 0)) << "DeleteFileA";
    EXPECT_TRUE(isdefault(win____SetFileAttributesA({}, {}), 0)) << "SetFileAttributesA";
    EXPECT_TRUE(isdefault(win____GetDIBits({}, {}, {}, {}, {}, {}, {}), 0)) << "GetDIBits";
    EXPECT_TRUE(isdefault(win____IsClipboardFormatAvailable({}), 0)) << "IsClipboardFormatAvailable";
    EXPECT_TRUE(isdefault(win____EmptyClipboard(), 0)) << "EmptyClipboard";
    EXPECT_TRUE(isdefault(win____OpenClipboard({}), 0)) << "OpenClipboard";
    EXPECT_TRUE(isdefault(win____CloseClipboard(), 0)) << "CloseClipboard";
    EXPECT_TRUE(isdefault(win____GdiFlush(), 0)) << "GdiFlush";
    EXPECT_TRUE(isdefault(win____CreateCompatibleDC({}), 0)) << "CreateCompatibleDC";
    EXPECT_TRUE(isdefault(win____CreateDIBSection({}, {}, {}, {}, {}, {}), 0)) << "CreateDIBSection";
    EXPECT_TRUE(isdefault(win____SetTextColor({}, {}), 0)) << "SetTextColor";
    EXPECT_TRUE(isdefault(win____SetBkColor({}, {}), 0)) << "SetBkColor";
    EXPECT_TRUE(isdefault(win____SetBkMode({}, {}), 0)) << "SetBkMode";
    EXPECT_TRUE(isdefault(win____CreateBrushIndirect({}), 0)) << "CreateBrushIndirect";
    EXPECT_TRUE(isdefault(win____MulDiv({}, {}, {}), 0)) << "MulDiv";
    EXPECT_TRUE(isdefault(win____GetSysColor({}), 0)) << "GetSysColor";
    EXPECT_TRUE(isdefault(win____ExtTextOutA({}, {}, {}, {}, {}, {}, {}, {}), 0)) << "ExtTextOutA";
    EXPECT_TRUE(isdefault(win____GetDesktopWindow(), 0)) << "GetDesktopWindow";
    EXPECT_TRUE(isdefault(win____HeapAlloc({}, {}, {}), 0)) << "HeapAlloc";
    EXPECT_TRUE(isdefault(win____HeapReAlloc({}, {}, {}, {}), 0)) << "HeapReAlloc";
    EXPECT_TRUE(isdefault(win____HeapSize({}, {}, {}), 0)) << "HeapSize";
    EXPECT_TRUE(isdefault(win____HeapFree({}, {}, {}), 0)) << "HeapFree";
    EXPECT_TRUE(isdefault(win____GlobalHandle({}), 0)) << "GlobalHandle";
    EXPECT_TRUE(isdefault(win____GlobalSize({}), 0)) << "GlobalSize";
    EXPECT_TRUE(isdefault(win____GlobalFree({}), 0)) << "GlobalFree";
    EXPECT_TRUE(isdefault(win____GlobalUnlock({}), 0)) << "GlobalUnlock";
    EXPECT_TRUE(isdefault(win____GetClipboardData({}), 0)) << "GetClipboardData";
    EXPECT_TRUE(isdefault(win____SetClipboardData({}, {}), 0)) << "SetClipboardData";
    EXPECT_TRUE(isdefault(win____GlobalLock({}), 0)) << "GlobalLock";
    EXPECT_TRUE(isdefault(win____GlobalAlloc({}, {}), 0)) << "GlobalAlloc";
    EXPECT_TRUE(isdefault(win____GlobalReAlloc({}, {}, {}), 0)) << "GlobalReAlloc";
    EXPECT_TRUE(isdefault(win____LoadCursorFromFileA({}), 0)) << "LoadCursorFromFileA";
    EXPECT_TRUE(isdefault(win____GetDefaultPrinterA({}, {}), 0)) << "GetDefaultPrinterA";
    EXPECT_TRUE(isdefault(win____GetVersionExA({}), 0)) << "GetVersionExA";
    EXPECT_TRUE(isdefault(win____EnumPrintersA({}, {}, {}, {}, {}, {}, {}), 0)) << "EnumPrintersA";
    EXPECT_TRUE(isdefault(win____CreateICA({}, {}, {}, {}), 0)) << "CreateICA";
    EXPECT_TRUE(isdefault(win____GetDC({}), 0)) << "GetDC";
    EXPECT_TRUE(isdefault(win____GetVersion(), 0)) << "GetVersion";
    EXPECT_TRUE(isdefault(win____EnumFontsA({}, {}, {}, {}), 0)) << "EnumFontsA";
    EXPECT_TRUE(isdefault(win____EnumFontFamiliesExA({}, {}, {}, {}, {}), 0)) << "EnumFontFamiliesExA";
    EXPECT_TRUE(isdefault(win____SetCapture({}), 0)) << "SetCapture";
    EXPECT_TRUE(isdefault(win____ReleaseCapture(), 0)) << "ReleaseCapture";
    EXPECT_TRUE(isdefault(win____PostMessageA({}, {}, {}, {}), 0)) << "PostMessageA";
    EXPECT_TRUE(isdefault(win____SetCursor({}), 0)) << "SetCursor";
    EXPECT_TRUE(isdefault(win____GetCursorPos({}), 0)) << "GetCursorPos";
    EXPECT_TRUE(isdefault(win____SetWindowTextA({}, {}), 0)) << "SetWindowTextA";
    EXPECT_TRUE(isdefault(win____GetModuleHandleA({}), 0)) << "GetModuleHandleA";
    EXPECT_TRUE(isdefault(win____GetWindowPlacement({}, {}), 0)) << "GetWindowPlacement";
    EXPECT_TRUE(isdefault(win____GetTextExtentPointA({}, {}, {}, {}), 0)) << "GetTextExtentPointA";
    EXPECT_TRUE(isdefault(win____TextOutA({}, {}, {}, {}, {}), 0)) << "TextOutA";
    EXPECT_TRUE(isdefault(win____GetSysColorBrush({}), 0)) << "GetSysColorBrush";
    EXPECT_TRUE(isdefault(win____LoadIconA({}, {}), 0)) << "LoadIconA";
    EXPECT_TRUE(isdefault(win____LoadCursorA({}, {}), 0)) << "LoadCursorA";
    EXPECT_TRUE(isdefault(win____FillRect({}, {}, {}), 0)) << "FillRect";
    EXPECT_TRUE(isdefault(win____InvalidateRect({}, {}, {}), 0)) << "InvalidateRect";
    EXPECT_TRUE(isdefault(win____StretchBlt({}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}), 0)) << "StretchBlt";
    EXPECT_TRUE(isdefault(win____GetWindowRect({}, {}), 0)) << "GetWindowRect";
    EXPECT_TRUE(isdefault(win____MoveWindow({}, {}, {}, {}, {}, {}), 0)) << "MoveWindow";
    EXPECT_TRUE(isdefault(win____SetWindowPos({}, {}, {}, {}, {}, {}, {}), 0)) << "SetWindowPos";
    EXPECT_TRUE(isdefault(win____DestroyWindow({}), 0)) << "DestroyWindow";
    EXPECT_TRUE(isdefault(win____ShowWindow({}, {}), 0)) << "ShowWindow";
    EXPECT_TRUE(isdefault(win____RegisterClassExA({}), 0)) << "RegisterClassExA";
    EXPECT_TRUE(isdefault(win____IsWindowVisible({}), 0)) << "IsWindowVisible";
    EXPECT_TRUE(isdefault(win____IsIconic({}), 0)) << "IsIconic";
    EXPECT_TRUE(isdefault(win____GetWindowDC({}), 0)) << "GetWindowDC";
    EXPECT_TRUE(isdefault(win____ReleaseDC({}, {}), 0)) << "ReleaseDC";
    EXPECT_TRUE(isdefault(win____BeginPaint({}, {}), 0)) << "BeginPaint";
    EXPECT_TRUE(isdefault(win____EndPaint({}, {}), 0)) << "EndPaint";
    EXPECT_TRUE(isdefault(win____SendMessageA({}, {}, {}, {}), 0)) << "SendMessageA";
    EXPECT_TRUE(isdefault(win____DeleteDC({}), 0)) << "DeleteDC";
    EXPECT_TRUE(isdefault(win____GetDeviceCaps({}, {}), 0)) << "GetDeviceCaps";
    EXPECT_TRUE(isdefault(win____GetSystemMetrics({}), 0)) << "GetSystemMetrics";
    EXPECT_TRUE(isdefault(win____CreateRectRgn({}, {}, {}, {}), 0)) << "CreateRectRgn";
    EXPECT_TRUE(isdefault(win____CreateRoundRectRgn({}, {}, {}, {}, {}, {}), 0)) << "CreateRoundRectRgn";
    EXPECT_TRUE(isdefault(win____GetRgnBox({}, {}), 0)) << "GetRgnBox";
    EXPECT_TRUE(isdefault(win____SetWindowRgn({}, {}, {}), 0)) << "SetWindowRgn";
    EXPECT_TRUE(isdefault(win____SetWindowLongA({}, {}, {}), 0)) << "SetWindowLongA";
    EXPECT_TRUE(isdefault(win____GetWindowLongA({}, {}), 0)) << "GetWindowLongA";
    EXPECT_TRUE(isdefault(win____SetWindowLongPtrA({}, {}, {}), 0)) << "SetWindowLongPtrA";
    EXPECT_TRUE(isdefault(win____GetWindowLongPtrA({}, {}), 0)) << "GetWindowLongPtrA";
    EXPECT_TRUE(isdefault(win____SystemParametersInfoA({}, {}, {}, {}), 0)) << "SystemParametersInfoA";
    EXPECT_TRUE(isdefault(win____RegisterClipboardFormatA({}), 0)) << "RegisterClipboardFormatA";
    EXPECT_TRUE(isdefault(win____ClientToScreen({}, {}), 0)) << "ClientToScreen";
    win____DragAcceptFiles({}, {});
    EXPECT_TRUE(isdefault(win____DragQueryFileA({}, {}, {}, {}), 0)) << "DragQueryFileA";
    win____DragFinish({});
    EXPECT_TRUE(isdefault(win____WaitMessage(), 0)) << "WaitMessage";
    EXPECT_TRUE(isdefault(win____GetProcessHeap(), 0)) << "GetProcessHeap";
    EXPECT_TRUE(isdefault(win____SetPriorityClass({}, {}), 0)) << "SetPriorityClass";
    EXPECT_TRUE(isdefault(win____GetPriorityClass({}), 0)) << "GetPriorityClass";
    EXPECT_TRUE(isdefault(win____SetThreadPriority({}, {}), 0)) << "SetThreadPriority";
    EXPECT_TRUE(isdefault(win____GetThreadPriority({}), 0)) << "GetThreadPriority";
    // S_OK is 0, so COM functions need a failing HRESULT here. CoUninitialize below returns
    // nothing and needs none.
    EXPECT_TRUE(isdefault(win____CoInitializeEx({}, {}), (intptr_t)(int32_t)(HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND)))) << "CoInitializeEx";
    EXPECT_TRUE(isdefault(win____CoInitialize({}), (intptr_t)(int32_t)(HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND)))) << "CoInitialize";
    win____CoUninitialize();
    EXPECT_TRUE(isdefault(win____LresultFromObject({}, {}, {}), 0)) << "LresultFromObject";
    EXPECT_TRUE(isdefault(win____SysAllocString({}), 0)) << "SysAllocString";
    EXPECT_TRUE(isdefault(win____CreateMutexA({}, {}, {}), 0)) << "CreateMutexA";
    EXPECT_TRUE(isdefault(win____ReleaseMutex({}), 0)) << "ReleaseMutex";
    EXPECT_TRUE(isdefault(win____WaitForSingleObject({}, {}), (intptr_t)(int32_t)(WAIT_FAILED))) << "WaitForSingleObject";
    EXPECT_TRUE(isdefault(win____WaitForSingleObjectEx({}, {}, {}), (intptr_t)(int32_t)(WAIT_FAILED))) << "WaitForSingleObjectEx";
    EXPECT_TRUE(isdefault(win____CreateEventA({}, {}, {}, {}), 0)) << "CreateEventA";
    EXPECT_TRUE(isdefault(win____SetEvent({}), 0)) << "SetEvent";
    EXPECT_TRUE(isdefault(win____ResetEvent({}), 0)) << "ResetEvent";
    EXPECT_TRUE(isdefault(win____GetCurrentProcessId(), 0)) << "GetCurrentProcessId";
    EXPECT_TRUE(isdefault(win____CreateThread({}, {}, {}, {}, {}, {}), 0)) << "CreateThread";
    EXPECT_TRUE(isdefault(win____GetCurrentProcess(), 0)) << "GetCurrentProcess";
    // kernel32 is hidden here, so GetLastError cannot be bound itself and answers 0. The earlier
    // test reads the real code only because there its own wrapper binds.
    EXPECT_TRUE(isdefault(win____GetLastError(), 0)) << "GetLastError";
    EXPECT_TRUE(isdefault(win____GetStdHandle({}), 0)) << "GetStdHandle";
    EXPECT_TRUE(isdefault(win____GetConsoleScreenBufferInfo({}, {}), 0)) << "GetConsoleScreenBufferInfo";
    EXPECT_TRUE(isdefault(win____FillConsoleOutputCharacterA({}, {}, {}, {}, {}), 0)) << "FillConsoleOutputCharacterA";
    EXPECT_TRUE(isdefault(win____FillConsoleOutputAttribute({}, {}, {}, {}, {}), 0)) << "FillConsoleOutputAttribute";
    EXPECT_TRUE(isdefault(win____SetConsoleCursorPosition({}, {}), 0)) << "SetConsoleCursorPosition";
    EXPECT_TRUE(isdefault(win____SetConsoleTitleA({}), 0)) << "SetConsoleTitleA";
    EXPECT_TRUE(isdefault(win____SetConsoleCtrlHandler({}, {}), 0)) << "SetConsoleCtrlHandler";
    EXPECT_TRUE(isdefault(win____PeekMessageA({}, {}, {}, {}, {}), 0)) << "PeekMessageA";
    EXPECT_TRUE(isdefault(win____DispatchMessageA({}), 0)) << "DispatchMessageA";
    EXPECT_TRUE(isdefault(win____TranslateMessage({}), 0)) << "TranslateMessage";
    EXPECT_TRUE(isdefault(win____GetDriveTypeA({}), 0)) << "GetDriveTypeA";
    EXPECT_TRUE(isdefault(win____SetErrorMode({}), 0)) << "SetErrorMode";
    EXPECT_TRUE(isdefault(win____QueryPerformanceCounter({}), 0)) << "QueryPerformanceCounter";
    EXPECT_TRUE(isdefault(win____QueryPerformanceFrequency({}), 0)) << "QueryPerformanceFrequency";
    EXPECT_TRUE(isdefault(win____GetVolumeInformationA({}, {}, {}, {}, {}, {}, {}, {}), 0)) << "GetVolumeInformationA";
    EXPECT_TRUE(isdefault(win____GetShortPathNameA({}, {}, {}), 0)) << "GetShortPathNameA";
    EXPECT_TRUE(isdefault(win____GetLongPathNameW({}, {}, {}), 0)) << "GetLongPathNameW";
    EXPECT_TRUE(isdefault(win____GetLongPathNameA({}, {}, {}), 0)) << "GetLongPathNameA";
    EXPECT_TRUE(isdefault(win____GetShortPathNameW({}, {}, {}), 0)) << "GetShortPathNameW";
    EXPECT_TRUE(isdefault(win____DeleteFileW({}), 0)) << "DeleteFileW";
    EXPECT_TRUE(isdefault(win____SHGetSpecialFolderLocation({}, {}, {}), (intptr_t)(int32_t)(HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND)))) << "SHGetSpecialFolderLocation";
    EXPECT_TRUE(isdefault(win____SHGetPathFromIDListA({}, {}), 0)) << "SHGetPathFromIDListA";
    EXPECT_TRUE(isdefault(win____GetWindowsDirectoryA({}, {}), 0)) << "GetWindowsDirectoryA";
    EXPECT_TRUE(isdefault(win____GetSystemDirectoryA({}, {}), 0)) << "GetSystemDirectoryA";
    EXPECT_TRUE(isdefault(win____GetTempPathA({}, {}), 0)) << "GetTempPathA";
    EXPECT_TRUE(isdefault(win____FlushFileBuffers({}), 0)) << "FlushFileBuffers";
    // INVALID_HANDLE_VALUE already has the width of a pointer, so it is cast straight to intptr_t
    // without the step through int32_t.
    EXPECT_TRUE(isdefault(win____CreateFileA({}, {}, {}, {}, {}, {}, {}), (intptr_t)INVALID_HANDLE_VALUE)) << "CreateFileA";
    // A size of 0 would pass for an empty file. The same holds for SetFilePointer below, where 0
    // is a valid position.
    EXPECT_TRUE(isdefault(win____GetFileSize({}, {}), (intptr_t)(int32_t)(INVALID_FILE_SIZE))) << "GetFileSize";
    EXPECT_TRUE(isdefault(win____CloseHandle({}), 0)) << "CloseHandle";
    EXPECT_TRUE(isdefault(win____GetFileInformationByHandle({}, {}), 0)) << "GetFileInformationByHandle";
    EXPECT_TRUE(isdefault(win____SetFilePointer({}, {}, {}, {}), (intptr_t)(int32_t)(INVALID_SET_FILE_POINTER))) << "SetFilePointer";
    EXPECT_TRUE(isdefault(win____WriteFile({}, {}, {}, {}, {}), 0)) << "WriteFile";
    EXPECT_TRUE(isdefault(win____ReadFile({}, {}, {}, {}, {}), 0)) << "ReadFile";
    EXPECT_TRUE(isdefault(win____GetLogicalDrives(), 0)) << "GetLogicalDrives";
    EXPECT_TRUE(isdefault(win____FileTimeToLocalFileTime({}, {}), 0)) << "FileTimeToLocalFileTime";
    EXPECT_TRUE(isdefault(win____FileTimeToDosDateTime({}, {}, {}), 0)) << "FileTimeToDosDateTime";
    EXPECT_TRUE(isdefault(win____DefWindowProcA({}, {}, {}, {}), 0)) << "DefWindowProcA";
    EXPECT_TRUE(isdefault(win____RegisterClassA({}), 0)) << "RegisterClassA";
    EXPECT_TRUE(isdefault(win____CreateWindowExA({}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}), 0)) << "CreateWindowExA";
    // ShellExecuteA signals success with a value above 32, so 0 is a failure.
    EXPECT_TRUE(isdefault(win____ShellExecuteA({}, {}, {}, {}, {}, {}), 0)) << "ShellExecuteA";
    EXPECT_TRUE(isdefault(win____SHGetMalloc({}), (intptr_t)(int32_t)(HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND)))) << "SHGetMalloc";
    EXPECT_TRUE(isdefault(win____CoCreateInstance({}, {}, {}, {}, {}), (intptr_t)(int32_t)(HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND)))) << "CoCreateInstance";
    EXPECT_TRUE(isdefault(win____GetObjectA({}, {}, {}), 0)) << "GetObjectA";
    EXPECT_TRUE(isdefault(win____CreateFontIndirectA({}), 0)) << "CreateFontIndirectA";
    EXPECT_TRUE(isdefault(win____SelectObject({}, {}), 0)) << "SelectObject";
    EXPECT_TRUE(isdefault(win____DeleteObject({}), 0)) << "DeleteObject";
    win____Sleep({});
    EXPECT_TRUE(isdefault(win____RegCloseKey({}), (intptr_t)(int32_t)(ERROR_PROC_NOT_FOUND))) << "RegCloseKey";
    EXPECT_TRUE(isdefault(win____RegOpenKeyExA({}, {}, {}, {}, {}), (intptr_t)(int32_t)(ERROR_PROC_NOT_FOUND))) << "RegOpenKeyExA";
    EXPECT_TRUE(isdefault(win____RegQueryValueExA({}, {}, {}, {}, {}, {}), (intptr_t)(int32_t)(ERROR_PROC_NOT_FOUND))) << "RegQueryValueExA";
    EXPECT_TRUE(isdefault(win____StartServiceCtrlDispatcherA({}), 0)) << "StartServiceCtrlDispatcherA";
    EXPECT_TRUE(isdefault(win____RegisterServiceCtrlHandlerA({}, {}), 0)) << "RegisterServiceCtrlHandlerA";
    EXPECT_TRUE(isdefault(win____SetServiceStatus({}, {}), 0)) << "SetServiceStatus";
    // Returns a timer identifier, for which 0 means failure. The three timer functions after it
    // return a status in which 0 is success, so they need TIMERR_NOCANDO.
    EXPECT_TRUE(isdefault(win____timeSetEvent({}, {}, {}, {}, {}), 0)) << "timeSetEvent";
    EXPECT_TRUE(isdefault(win____timeKillEvent({}), (intptr_t)(int32_t)(TIMERR_NOCANDO))) << "timeKillEvent";
    EXPECT_TRUE(isdefault(win____timeBeginPeriod({}), (intptr_t)(int32_t)(TIMERR_NOCANDO))) << "timeBeginPeriod";
    EXPECT_TRUE(isdefault(win____timeEndPeriod({}), (intptr_t)(int32_t)(TIMERR_NOCANDO))) << "timeEndPeriod";
    EXPECT_TRUE(isdefault(win____WSACleanup(), (intptr_t)(int32_t)(SOCKET_ERROR))) << "WSACleanup";
    EXPECT_TRUE(isdefault(win____closesocket({}), (intptr_t)(int32_t)(SOCKET_ERROR))) << "closesocket";
    // The search functions differ: this one fails with INVALID_HANDLE_VALUE, while FindNextFileA
    // and FindClose return a BOOL and fail with 0.
    EXPECT_TRUE(isdefault(win____FindFirstFileA({}, {}), (intptr_t)INVALID_HANDLE_VALUE)) << "FindFirstFileA";
    EXPECT_TRUE(isdefault(win____FindNextFileA({}, {}), 0)) << "FindNextFileA";
    EXPECT_TRUE(isdefault(win____FindClose({}), 0)) << "FindClose";
    EXPECT_TRUE(isdefault(win____RemoveDirectoryA({}), 0)) << "RemoveDirectoryA";
    EXPECT_TRUE(isdefault(win____waveOutGetDevCapsA({}, {}, {}), (intptr_t)(int32_t)(MMSYSERR_NODRIVER))) << "waveOutGetDevCapsA";
    EXPECT_TRUE(isdefault(win____waveOutWrite({}, {}, {}), (intptr_t)(int32_t)(MMSYSERR_NODRIVER))) << "waveOutWrite";
    EXPECT_TRUE(isdefault(win____waveInAddBuffer({}, {}, {}), (intptr_t)(int32_t)(MMSYSERR_NODRIVER))) << "waveInAddBuffer";
    // This is a count and not a status, so 0 says that there are no devices. A caller looping over
    // devices then does nothing.
    EXPECT_TRUE(isdefault(win____midiOutGetNumDevs(), 0)) << "midiOutGetNumDevs";
    EXPECT_TRUE(isdefault(win____midiOutGetDevCapsA({}, {}, {}), (intptr_t)(int32_t)(MMSYSERR_NODRIVER))) << "midiOutGetDevCapsA";
    EXPECT_TRUE(isdefault(win____midiOutOpen({}, {}, {}, {}, {}), (intptr_t)(int32_t)(MMSYSERR_NODRIVER))) << "midiOutOpen";
    EXPECT_TRUE(isdefault(win____midiOutClose({}), (intptr_t)(int32_t)(MMSYSERR_NODRIVER))) << "midiOutClose";
    EXPECT_TRUE(isdefault(win____midiOutReset({}), (intptr_t)(int32_t)(MMSYSERR_NODRIVER))) << "midiOutReset";
    EXPECT_TRUE(isdefault(win____midiOutShortMsg({}, {}), (intptr_t)(int32_t)(MMSYSERR_NODRIVER))) << "midiOutShortMsg";
    EXPECT_TRUE(isdefault(win____mciSendCommandA({}, {}, {}, {}), (intptr_t)(int32_t)(MCIERR_DEVICE_NOT_INSTALLED))) << "mciSendCommandA";
    EXPECT_TRUE(isdefault(win____waveOutGetVolume({}, {}), (intptr_t)(int32_t)(MMSYSERR_NODRIVER))) << "waveOutGetVolume";
    EXPECT_TRUE(isdefault(win____waveOutSetVolume({}, {}), (intptr_t)(int32_t)(MMSYSERR_NODRIVER))) << "waveOutSetVolume";
    EXPECT_TRUE(isdefault(win____midiOutSetVolume({}, {}), (intptr_t)(int32_t)(MMSYSERR_NODRIVER))) << "midiOutSetVolume";
    EXPECT_TRUE(isdefault(win____GetGuiResources({}, {}), 0)) << "GetGuiResources";
    EXPECT_TRUE(isdefault(win____SetProcessDpiAwarenessContext({}), 0)) << "SetProcessDpiAwarenessContext";
    EXPECT_TRUE(isdefault(win____GetMonitorInfoA({}, {}), 0)) << "GetMonitorInfoA";
    EXPECT_TRUE(isdefault(win____EnumDisplayMonitors({}, {}, {}, {}), 0)) << "EnumDisplayMonitors";
    // This default, the one for XInputSetState and the 15700 below come from the number in the
    // function's table row.
    EXPECT_TRUE(isdefault(win____GetDpiForMonitor({}, {}, {}, {}), E_FAIL)) << "GetDpiForMonitor";
    EXPECT_TRUE(isdefault(win____SetLayeredWindowAttributes({}, {}, {}, {}), 0)) << "SetLayeredWindowAttributes";
    EXPECT_TRUE(isdefault(win____XInputSetState({}, {}), E_FAIL)) << "XInputSetState";
    // With 15700 the caller concludes that the process has no package identity, which is an
    // ordinary answer and not a breakdown.
    EXPECT_TRUE(isdefault(win____GetCurrentPackageFullName({}, {}), 15700)) << "GetCurrentPackageFullName";
    EXPECT_TRUE(isdefault(win____GetDpiForWindow({}), 0)) << "GetDpiForWindow";
    EXPECT_TRUE(isdefault(win____GetDpiForSystem(), 0)) << "GetDpiForSystem";
    EXPECT_TRUE(isdefault(win____MFStartup({}, {}), (intptr_t)(int32_t)(HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND)))) << "MFStartup";
    EXPECT_TRUE(isdefault(win____MFShutdown(), (intptr_t)(int32_t)(HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND)))) << "MFShutdown";
    EXPECT_TRUE(isdefault(win____MFCreateAttributes({}, {}), (intptr_t)(int32_t)(HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND)))) << "MFCreateAttributes";
    win____SysFreeString({});

  // One call per line above, void ones included. That is two less than the 212 wrapped rows:
  // MultiByteToWideChar and WideCharToMultiByte are not called here.
  EXPECT_EQ(win__totalcalls(), 210);
  win__bindcounters c = win__counters();
  EXPECT_EQ(c.dllstried, 14);  // the DLLs that have wrappers
  EXPECT_EQ(c.dllsfailed, 14);
  // Every slot is tried on its own, even when its DLL is already known to have failed; only the
  // load is shared.
  EXPECT_EQ(c.procstried, 210);
  EXPECT_EQ(c.procsfound, 0);
  // Bare names (the loader adds ".dll"); the print spooler by its file name.
  EXPECT_EQ(loadsof("winspool.drv"), 1);
  EXPECT_EQ(loadsof("Shcore"), 1);
  // Dozens of kernel32 wrappers ran above, and the failed load must be remembered for all of them.
  EXPECT_EQ(loadsof("kernel32"), 1);
  EXPECT_EQ(g_loads.size(), 14u);
  // Rows 2 to 15 are the 14 DLLs, following the heading and the total.
  for (int32_t r = 2; r < 16; ++r) EXPECT_EQ(reportrow(r).status, "FAIL: DLL not loaded") << r;
}

// A wrapper takes its own reference on an interface argument before the call and gives it back
// afterwards, so the object cannot go away while the function is using it.
TEST_F(Binder, InterfaceParametersAreHeldForTheCall) {
  // Counts references but never deletes itself, so the static object below stays valid whatever
  // the count does.
  struct counted : IUnknown {
    ULONG refs = 1;
    HRESULT QueryInterface(REFIID, void** p) override {
      *p = nullptr;
      return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
  };
  static counted outer;
  static ULONG seen = 0;
  struct fakes {
    static HRESULT cocreate(REFCLSID, LPUNKNOWN o, DWORD, REFIID, LPVOID* ppv) {
      // Samples the count while the call is running, the one moment when the extra reference
      // exists. The downcast is valid because the test passes nothing but the counted object.
      seen = static_cast<counted*>(o)->refs;
      *ppv = o;
      // The pointer is handed out without AddRef, against the usual COM rule, so that the count
      // afterwards shows the wrapper's own references and nothing else.
      return S_OK;
    }
    static LRESULT lresult(REFIID, WPARAM, LPUNKNOWN p) {
      seen = static_cast<counted*>(p)->refs;
      return 77;
    }
  };
  plat__registerexports("ole32", {{"CoCreateInstance", plat__fn<PFN_CoCreateInstance>(&fakes::cocreate)}});
  plat__registerexports("oleacc", {{"LresultFromObject", plat__fn<PFN_LresultFromObject>(&fakes::lresult)}});
  void* obj = nullptr;
  EXPECT_EQ(win____CoCreateInstance(GUID{}, &outer, 5, IID_IUnknown, &obj), S_OK);
  // One reference from the object's start value and one held by the wrapper. The next line expects
  // 1 again, so the wrapper released exactly what it took.
  EXPECT_EQ(seen, 2u);
  EXPECT_EQ(outer.refs, 1u);
  EXPECT_EQ(obj, static_cast<IUnknown*>(&outer));
  // Cleared so that the 2 left by the first call cannot satisfy the check of the second.
  seen = 0;
  EXPECT_EQ(win____LresultFromObject(IID_IUnknown, 0, &outer), 77);
  EXPECT_EQ(seen, 2u);
  EXPECT_EQ(outer.refs, 1u);
}

// Counters stop at their limits instead of wrapping round to negative numbers.
TEST_F(Binder, CountersSaturate) {
  // All counters start at their limit except the one for failed DLLs, which starts at 0 and must
  // still move to 1.
  win__testsetcounters({win__max32, win__max32, 0, win__max32, win__max32, win__max32}, win__max64);
  plat__testhidemodule("gdi32", true);
  EXPECT_EQ(win____SetMapMode(nullptr, 1), 0);
  win__bindcounters c = win__counters();
  EXPECT_EQ(c.dllstried, win__max32);
  EXPECT_EQ(c.procstried, win__max32);
  EXPECT_EQ(c.dllsfailed, 1);
  EXPECT_EQ(win__totalcalls(), win__max64);
  Row total = reportrow(1);
  // The limit for call counts is eighteen nines, well below what an int64_t can hold, so the value
  // formats as six full groups.
  EXPECT_EQ(total.calls, "999,999,999,999,999,999");
  // The count is the tried DLLs plus the tried functions plus four, which would overflow here, so
  // the sum is capped as well.
  EXPECT_EQ(win__reportrowcount(), win__max32);

  // Starts one below the limit: the first call reaches it and the second must leave it there. Slot
  // 1 is SetMapMode, and DLL 10 is its gdi32.
  win__testsetcalls(1, win__max64 - 1, win__max64 - 1);
  win____SetMapMode(nullptr, 1);
  win____SetMapMode(nullptr, 1);
  EXPECT_EQ(win__slotcalls(1), win__max64);
  EXPECT_EQ(win__dllcalls(10), win__max64);
}

// Using the binder before it is started is reported but not refused: the function still binds and
// works.
TEST_F(Binder, BeforeStartShowsTheErrorOnEveryReadyTestAndCarriesOn) {
  win__testreset();  // not started
  // Static so that the lambda below can reach it without a capture. The clear on the next line
  // matters when the test is run repeatedly in one process.
  static std::vector<std::string> shown;
  shown.clear();
  win__setshowerror([](const std::string& t) { shown.push_back(t); });
  plat__registerexports("kernel32", {{"MulDiv", plat__fn<PFN_MulDiv>(&fakemuldiv)}});
  EXPECT_TRUE(win__apiready(51));
  EXPECT_EQ(win____MulDiv(1, 1, 1), 111);
  // One message from the readiness test and one from the wrapper, which tests readiness itself
  // before calling.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], "Win32 API system not initiated before use");

  // Without a hook the box is the native one, caption "Error".
  win__setshowerror(nullptr);
  std::vector<plat__msgbox> boxes;
  // Catches the box and answers OK, so the test does not wait for a user.
  plat__testmsgboxsink([&](const plat__msgbox& b) {
    boxes.push_back(b);
    return IDOK;
  });
  // The slot has been bound since the first use above, and the error still appears: it depends on
  // the missing start, not on the binding.
  EXPECT_TRUE(win__apiready(51));
  // The sink refers to the local vector, so it must be gone before the test ends.
  plat__testmsgboxsink(nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Win32 API system not initiated before use");
  EXPECT_EQ(boxes[0].caption, "Error");
  EXPECT_EQ(boxes[0].type, (UINT)MB_ICONERROR);

  // Starting clears what was bound before and runs only once.
  win__apistart();
  // The binding made before the start is dropped, so the slot has to be looked up again under the
  // started system.
  EXPECT_FALSE(win__slottried(51));
  EXPECT_TRUE(win__apiready(51));
  win__apistart();
  // The second start does nothing. Had it cleared the slots again, this one would no longer count
  // as tried.
  EXPECT_TRUE(win__slottried(51));
}

// Eight threads make 4000 calls on a slot that is not bound yet. None of them may see a half-bound
// slot and get the default, and the DLL and the function are looked up once.
TEST_F(Binder, ConcurrentFirstCallsBindOnce) {
  plat__registerexports("kernel32", {{"MulDiv", plat__fn<PFN_MulDiv>(&fakemuldiv)}});
  std::vector<std::thread> ts;
  // Threads add up wrong results here, and the check runs on the main thread after the joins.
  std::atomic<int> wrong{0};
  for (int t = 0; t < 8; ++t)
    ts.emplace_back([&] {
      for (int i = 0; i < 500; ++i)
        if (win____MulDiv(1, 2, 3) != 123) ++wrong;
    });
  for (auto& t : ts) t.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(loadsof("kernel32"), 1);
  EXPECT_EQ(win__counters().procstried, 1);
  EXPECT_GT(win__slotcalls(51), 0);
  EXPECT_LE(win__slotcalls(51), 4000);  // diagnostics: racing updates may be lost, never torn
}

// Needs no fixture, because names, texts and rows are read from fixed tables without binding
// anything.
TEST(BinderNames, DllNamesStatusTextsAndTableRows) {
  // The print spooler is the entry whose file does not end in ".dll", so its bare name cannot
  // simply be extended. Numbers 0, 23 and -1 lie outside the DLLs and give empty names.
  struct {
    int32_t n;
    const char *bare, *file;
  } dlls[] = {{0, "", ""},
              {1, "user32", "user32.dll"},
              {3, "Shcore", "Shcore.dll"},
              {4, "xinput1_4", "xinput1_4.dll"},
              {18, "winspool", "winspool.drv"},
              {21, "uiautomationcore", "uiautomationcore.dll"},
              {22, "mfplat", "mfplat.dll"},
              {23, "", ""},
              {-1, "", ""}};
  for (auto& d : dlls) {
    std::string a, b, c;
    win__dllname(d.n, a);
    win__dllnameex(d.n, true, b);
    // The flag selects the file name; with false the result equals that of the plain function.
    win__dllnameex(d.n, false, c);
    EXPECT_EQ(a, d.bare) << d.n;
    EXPECT_EQ(b, d.file) << d.n;
    EXPECT_EQ(c, d.bare) << d.n;
  }
  const char* texts[] = {"OK", "FAIL: Bad DLL name", "FAIL: Bad Proc name", "FAIL: DLL not loaded",
                         "FAIL: Proc not found", "-"};
  // The position in the list is the status number, so the order of the texts is fixed. Status 5
  // and numbers outside the range both give "-".
  for (int s = 0; s < 6; ++s) {
    std::string t;
    win__bindstatustext(s, t);
    EXPECT_EQ(t, texts[s]);
  }
  std::string t;
  win__bindstatustext(-1, t);
  EXPECT_EQ(t, "-");

  // Samples of the table: ordinary rows, rows with a default of their own, the row without a name
  // and numbers on either side of the table. A kind of 0 marks a row without a wrapper, such as
  // 242, which has the same function name as 243.
  struct {
    int32_t n, dll, missing;
    const char* name;
    char kind;
  } rows[] = {{0, 10, 0, "SetMetaFileBitsEx", 'h'},
              {113, 1, 0, "", 0},
              {120, 1, 0, "RegisterClassExA", 'w'},
              {242, 1, 0, "RegisterClassA", 0},
              {243, 1, 0, "RegisterClassA", 'w'},
              {332, 3, (int32_t)0x80004005, "GetDpiForMonitor", 'h'},
              {334, 4, (int32_t)0x80004005, "XInputGetState", 0},
              {339, 6, 15700, "GetCurrentPackageFullName", 'i'},
              {345, 22, 0, "MFCreateAttributes", 'i'},
              {346, 14, 0, "SysFreeString", 'v'},
              {347, 6, 0, "MultiByteToWideChar", 'i'},
              {348, 6, 0, "WideCharToMultiByte", 'i'},
              {349, 6, 0, "GetLongPathNameW", 'i'},
              {350, 6, 0, "GetLongPathNameA", 'i'},
              {351, 6, 0, "GetShortPathNameW", 'i'},
              {352, 6, 0, "DeleteFileW", 'b'},
              {353, 0, 0, "", 0},
              {-5, 0, 0, "", 0}};
  for (auto& r : rows) {
    // Starting values that differ from every expected one, so the checks for 353 and -5 prove that
    // the outputs are cleared even when there is no such row.
    int32_t dll = 9, missing = 9;
    std::string name = "x", spare = "x";
    win__apientry(r.n, dll, missing, name, spare);
    EXPECT_EQ(dll, r.dll) << r.n;
    EXPECT_EQ(missing, r.missing) << r.n;
    EXPECT_EQ(name, r.name) << r.n;
    EXPECT_EQ(spare, "") << r.n;
    EXPECT_EQ(win__apikind(r.n), r.kind) << r.n;
  }

  // Rows and wrapped rows per DLL, as the table is laid out.
  int rowsper[23] = {}, wrappedper[23] = {};
  for (int32_t n = 0; n < win__tablesize; ++n) {
    int32_t dll = 0, missing = 0;
    std::string name;
    win__apilookup(n, dll, missing, name);
    // An ASSERT and not an EXPECT, because dll is used as an array index on the next line.
    ASSERT_TRUE(dll >= 1 && dll <= 22) << n;
    ++rowsper[dll];
    if (win__apikind(n)) ++wrappedper[dll];
    // Only these four rows carry a number of their own. MFCreateAttributes has 0 here although its
    // wrapper answers a failing HRESULT, so that code does not come from this column.
    if (n != 332 && n != 334 && n != 335 && n != 339) {
      EXPECT_EQ(missing, 0) << n;
    }
  }
  //                  -  u32 sh  Shc xi  adv k32 mpr ver cc  gdi ogl wt  o32 oa  op  wmm ws  wsp cd  acc uia mf
  int wantrows[23] = {0, 107, 8, 1, 2, 16, 99, 0, 6, 0, 39, 0, 0, 7, 2, 0, 35, 15, 2, 3, 2, 6, 3};
  // The columns are the same as in the line above. The rows add up to 353, the size of the table,
  // and the wrapped ones to 212, so adding a function or a wrapper changes these figures too.
  int wantwrap[23] = {0, 58, 7, 1, 1, 6, 75, 0, 0, 0, 33, 0, 0, 4, 2, 0, 17, 2, 2, 0, 1, 0, 3};
  for (int d = 0; d < 23; ++d) {
    EXPECT_EQ(rowsper[d], wantrows[d]) << d;
    EXPECT_EQ(wrappedper[d], wantwrap[d]) << d;
  }
}
