/*
 * Binds Win32 functions by number on first use, and counts their calls. A wrapper asks one of the
 * typed functions such as win__bindint for an address and a fallback result; these share bindstep,
 * which reads a finished slot directly and otherwise goes through win__apiready to win__bind.
 * There, under one lock, the table row is read, the DLL loaded and the export looked up. The
 * outcome, good or bad, is kept, so a failed slot is not tried again until the state is cleared.
 * win__apistart belongs before the first call, and the report functions read the same slots and
 * counters.
 */
#include "wendwin/binder.h"

#include <atomic>
#include <mutex>

#include "platform/core/registry.h"
#include "wendwin/apitable.h"
#include "wendwin/testing.h"

namespace {

// All slot data sits in flat arrays indexed by number, so a wrapper's cost after binding is a
// range test, a few table reads and the counter updates. Binding takes a lock (it happens once
// per slot); counters are diagnostics and use relaxed loads and stores, so a racing update may
// be lost but nothing is torn.
struct fnslot {
  std::atomic<uint8_t> tried{0};  // published last, after the fields below
  void* address = nullptr;
  int32_t status = 0;
  // Stays 0 when reading the table threw, and the counting code then skips the DLL counter.
  int32_t dll = 0;
  int32_t resultwhenmissing = 0;
  uint16_t resultword = 0;  // the same value clamped to 0..65535
  std::atomic<int64_t> calls{0};
};

// The plain fields are read and written only under bindlock. The call counter is atomic because
// wrappers raise it without the lock.
struct dllslot {
  uint8_t tried = 0;
  HMODULE handle = nullptr;
  int32_t status = 0;
  std::atomic<int64_t> calls{0};
};

struct binderstate {
  std::atomic<uint8_t> started{0};
  fnslot fns[win__slotcount];
  dllslot dlls[win__dllcount];
  std::atomic<int32_t> dllstried{0}, dllsloaded{0}, dllsfailed{0};
  std::atomic<int32_t> procstried{0}, procsfound{0}, procsmissing{0};
  std::atomic<int64_t> totalcalls{0};
  std::mutex bindlock;
};

// Constant-initialised: usable from any static constructor, and nothing in it needs tearing down.
constinit binderstate g_state;
inline binderstate& bs() { return g_state; }

// Both hooks sit outside binderstate, so clearall and win__testreset leave them in place. Null
// selects the normal Windows call.
std::atomic<win__showerrorproc> g_showerror{nullptr};
std::atomic<win__loaderproc> g_loader{nullptr};

// Stops at win__max32 instead of wrapping. Binding raises these counters only under bindlock, so
// the separate load and store lose nothing here.
void up32(std::atomic<int32_t>& c) {
  int32_t v = c.load(std::memory_order_relaxed);
  if (v < win__max32) c.store(v + 1, std::memory_order_relaxed);
}
// Called without a lock. Two threads that both read 5 both store 6, and one call goes uncounted;
// that is the price of avoiding an atomic add on every wrapper call.
void up64(std::atomic<int64_t>& c) {
  int64_t v = c.load(std::memory_order_relaxed);
  if (v < win__max64) c.store(v + 1, std::memory_order_relaxed);
}

// The caller holds bindlock. Module handles are forgotten, not freed, so a later bind asks the
// loader for the DLL again.
void clearall(binderstate& s) {
  for (auto& f : s.fns) {
    f.tried.store(0, std::memory_order_relaxed);
    f.address = nullptr;
    f.status = 0;
    f.dll = 0;
    f.resultwhenmissing = 0;
    f.resultword = 0;
    f.calls.store(0, std::memory_order_relaxed);
  }
  for (auto& d : s.dlls) {
    d.tried = 0;
    d.handle = nullptr;
    d.status = 0;
    d.calls.store(0, std::memory_order_relaxed);
  }
  for (auto* c : {&s.dllstried, &s.dllsloaded, &s.dllsfailed, &s.procstried, &s.procsfound,
                  &s.procsmissing})
    c->store(0, std::memory_order_relaxed);
  s.totalcalls.store(0, std::memory_order_relaxed);
}

// The position is the DLL number used in the function table. Moving "winspool" also means changing
// the tests for 18 in win__bind and win__dllnameex.
const char* const kDllNames[win__dllcount] = {
    "",         "user32",   "shell32",  "Shcore",    "xinput1_4", "advapi32",
    "kernel32", "mpr",      "version",  "comctl32",  "gdi32",     "opengl32",
    "wintrust", "ole32",    "oleaut32", "olepro32",  "winmm",     "wsock32",
    "winspool", "comdlg32", "oleacc",   "uiautomationcore", "mfplat"};

// Calls MessageBoxA directly and not through a slot, so an error about the binder does not depend
// on the binder.
void showerror(const std::string& text) {
  win__showerrorproc p = g_showerror.load();
  if (p) {
    p(text);
    return;
  }
  MessageBoxA(nullptr, text.c_str(), "Error", MB_ICONERROR);
}

// "1234567" -> "1,234,567". The shell's number text routines live above this unit.
std::string thousands(int64_t v) {
  bool neg = v < 0;
  // Negating in unsigned arithmetic also works for the smallest int64_t, whose positive value does
  // not fit the signed type.
  uint64_t u = neg ? 0 - (uint64_t)v : (uint64_t)v;
  std::string digits = std::to_string(u);
  std::string out;
  // Length of the short first group. "1234567" gives 1, so commas go before positions 1 and 4.
  // "123456" gives 0, and the test i > 0 below keeps a comma from the front.
  int lead = (int)(digits.size() % 3);
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && ((int)i - lead) % 3 == 0) out += ',';
    out += digits[i];
  }
  return neg ? "-" + out : out;
}

// One comparison covers both ends: -1 becomes 4294967295 and fails like any number that is too
// large.
inline bool inrange(int32_t number) { return (uint32_t)number < (uint32_t)win__slotcount; }

}  // namespace

// The first start clears everything, including slots bound before it, which are then bound again
// on their next use. Later starts change nothing.
void win__apistart() {
  auto& s = bs();
  std::lock_guard<std::mutex> g(s.bindlock);
  if (s.started.load()) return;
  clearall(s);
  s.started.store(1);
}

// True only when this very call found the function. False can also mean that the slot was already
// finished, perhaps with a good address, so callers must look at the slot itself.
bool win__bind(int32_t number) {
  if (!inrange(number)) return false;
  auto& s = bs();
  std::lock_guard<std::mutex> g(s.bindlock);
  fnslot& f = s.fns[number];
  if (f.tried.load(std::memory_order_relaxed)) return false;
  // Counted before the outcome is known. Slots that fail on a bad name, a bad DLL number or an
  // unloaded DLL count here but neither as found nor as missing.
  up32(s.procstried);
  bool ok = false;
  // The slot is published (tried) only after its fields are written, whatever the outcome.
  auto bindslot = [&] {
    int32_t dll = 0, missing = 0;
    std::string name;
    win__apilookup(number, dll, missing, name);
    f.dll = dll;
    f.resultwhenmissing = missing;
    // 15700 stays as it is, a negative value becomes 0 and 70000 would become 65535.
    f.resultword = (uint16_t)(missing < 0 ? 0 : missing > 65535 ? 65535 : missing);
    f.address = nullptr;
    if (dll < 1 || dll >= win__dllcount) {
      f.status = win__bindbaddll;
      return;
    }
    if (name.empty()) {
      f.status = win__bindbadname;
      return;
    }
    dllslot& d = s.dlls[dll];
    // Each DLL gets one attempt. After a failure, tried is set and handle is null, so further
    // functions of that DLL fail at once without another load.
    if (!d.handle && !d.tried) {
      d.tried = 1;
      // Loaded by bare name (the loader adds ".dll"); the print spooler by its file name.
      const char* file = dll == 18 ? "winspool.drv" : kDllNames[dll];
      win__loaderproc loader = g_loader.load();
      try {
        d.handle = loader ? loader(file) : LoadLibraryA(file);
      } catch (...) {
        d.handle = nullptr;
      }
      d.status = d.handle ? win__bindok : win__binddllnotloaded;
      up32(s.dllstried);
      up32(d.handle ? s.dllsloaded : s.dllsfailed);
    }
    if (!d.handle) {
      f.status = win__binddllnotloaded;
      return;
    }
    void* a = nullptr;
    try {
      a = reinterpret_cast<void*>(GetProcAddress(d.handle, name.c_str()));
    } catch (...) {
      a = nullptr;
    }
    if (!a) {
      up32(s.procsmissing);
      f.status = win__bindprocnotfound;
      return;
    }
    f.address = a;
    f.status = win__bindok;
    up32(s.procsfound);
    ok = true;
  };
  try {
    bindslot();
  } catch (...) {  // out of memory while reading the table: the slot stays unbound
    // An exception may leave the slot half filled; the address is cleared so that it counts as
    // unavailable.
    f.address = nullptr;
    f.status = win__bindbadname;
    ok = false;
  }
  // Pairs with the acquire loads elsewhere: a thread that sees 1 also sees the address, status and
  // fallback written before it, without taking the lock.
  f.tried.store(1, std::memory_order_release);
  return ok;
}

// Sets the thread's last error to ERROR_PROC_NOT_FOUND, so code that asks GetLastError after a
// missing function gets a fitting answer.
void win__missingcall() {
  // SetLastError is reached the way the binder reaches everything, by name, outside the table.
  static std::atomic<void*> setter{nullptr};
  void* f = setter.load(std::memory_order_acquire);
  try {
    if (!f) {
      HMODULE k = LoadLibraryA("kernel32");
      f = k ? reinterpret_cast<void*>(GetProcAddress(k, "SetLastError")) : nullptr;
      // Only success is remembered. Threads that get here together store the same address, so no
      // lock is needed.
      if (f) setter.store(f, std::memory_order_release);
    }
    if (f) reinterpret_cast<PFN_SetLastError*>(f)(ERROR_PROC_NOT_FOUND);
  } catch (...) {
  }
}

bool win__apiready(int32_t number) {
  auto& s = bs();
  // The message does not stop the call: binding goes on below. It comes back on each call until
  // win__apistart has run.
  if (!s.started.load(std::memory_order_relaxed)) {
    try {
      showerror("Win32 API system not initiated before use");
    } catch (...) {
    }
  }
  if (!inrange(number)) return false;
  fnslot& f = s.fns[number];
  // A false from win__bind may mean that another thread finished first, so the flag is read again
  // before giving up.
  if (!f.tried.load(std::memory_order_acquire) && !win__bind(number)) {
    // Another thread may have bound it between our test and the lock.
    if (!f.tried.load(std::memory_order_acquire)) return false;
  }
  return f.address != nullptr;
}

void win__countcall(int32_t number) {
  if (!inrange(number)) return;
  auto& s = bs();
  fnslot& f = s.fns[number];
  if (!f.tried.load(std::memory_order_acquire)) return;
  up64(f.calls);
  up64(s.totalcalls);
  if (f.dll >= 1 && f.dll < win__dllcount) up64(s.dlls[f.dll].calls);
}

namespace {
// Shared part of the wrapper steps: availability, address and the count.
// The number is in range. After the first call this is the slot's flag, its address and the
// three counters; win__apiready and win__countcall do the same work on the slow path.
inline bool bindstep(int32_t number, void*& address, int32_t& missing) {
  auto& s = bs();
  fnslot& f = s.fns[number];
  bool ready;
  // Until win__apistart has run, even a bound slot takes the slow path, which shows the message.
  if (s.started.load(std::memory_order_relaxed) && f.tried.load(std::memory_order_acquire))
    ready = f.address != nullptr;
  else
    ready = win__apiready(number);
  address = ready ? f.address : nullptr;
  // Read after the binding step, since the slot has its table value only from then on.
  missing = f.resultwhenmissing;
  // Calls to missing functions are counted too, and the count goes up before the wrapper makes its
  // call.
  if (f.tried.load(std::memory_order_acquire)) {
    up64(f.calls);
    up64(s.totalcalls);
    if (f.dll >= 1 && f.dll < win__dllcount) up64(s.dlls[f.dll].calls);
  }
  return ready;
}
}  // namespace

bool win__bindbool(BOOL& def, int32_t number, void*& address) {
  def = 0;
  address = nullptr;
  if (!inrange(number)) return false;
  int32_t m = 0;
  bool r = bindstep(number, address, m);
  // A nonzero table value becomes -1, all bits set, whatever its size.
  def = m != 0 ? -1 : 0;
  return r;
}

bool win__bindword(WORD& def, int32_t number, void*& address) {
  def = 0;
  address = nullptr;
  if (!inrange(number)) return false;
  int32_t m = 0;
  bool r = bindstep(number, address, m);
  // Takes the value clamped once at binding time instead of the raw one in m.
  def = bs().fns[number].resultword;
  return r;
}

bool win__bindint(int32_t& def, int32_t number, void*& address) {
  def = 0;
  address = nullptr;
  if (!inrange(number)) return false;
  // The raw value goes straight into def, sign included.
  return bindstep(number, address, def);
}

bool win__binduint(uint32_t& def, int32_t number, void*& address) {
  def = 0;
  address = nullptr;
  if (!inrange(number)) return false;
  int32_t m = 0;
  bool r = bindstep(number, address, m);
  def = m < 0 ? 0u : (uint32_t)m;
  return r;
}

bool win__bindptr(void*& def, int32_t number, void*& address) {
  def = nullptr;
  address = nullptr;
  if (!inrange(number)) return false;
  int32_t m = 0;
  // The table value is dropped: the fallback for a pointer is null in every case.
  return bindstep(number, address, m);
}

bool win__bindhandle(intptr_t& def, int32_t number, void*& address) {
  def = 0;
  address = nullptr;
  if (!inrange(number)) return false;
  int32_t m = 0;
  bool r = bindstep(number, address, m);
  // Widening keeps the sign. On 64-bit Windows 0x80004005 becomes 0xFFFFFFFF80004005, and its low
  // 32 bits still hold the original code.
  def = m;
  return r;
}

bool win__bindproc(int32_t number, void*& address) {
  address = nullptr;
  if (!inrange(number)) return false;
  int32_t m = 0;
  return bindstep(number, address, m);
}

int32_t win__apicount() { return win__tablesize; }
int32_t win__procsfound() { return bs().procsfound.load(std::memory_order_relaxed); }
int32_t win__dllsloaded() { return bs().dllsloaded.load(std::memory_order_relaxed); }
int64_t win__totalcalls() { return bs().totalcalls.load(std::memory_order_relaxed); }

bool win__slottried(int32_t number) {
  return inrange(number) && bs().fns[number].tried.load(std::memory_order_acquire);
}
int32_t win__slotstatus(int32_t number) {
  return win__slottried(number) ? bs().fns[number].status : 0;
}
int64_t win__slotcalls(int32_t number) {
  return inrange(number) ? bs().fns[number].calls.load(std::memory_order_relaxed) : 0;
}
int64_t win__dllcalls(int32_t dll) {
  return dll >= 0 && dll < win__dllcount ? bs().dlls[dll].calls.load(std::memory_order_relaxed)
                                         : 0;
}

// The six values are loaded one by one without the lock, so binding in another thread may fall
// between them.
win__bindcounters win__counters() {
  auto& s = bs();
  auto r = [](const std::atomic<int32_t>& c) { return c.load(std::memory_order_relaxed); };
  return {r(s.dllstried), r(s.dllsloaded), r(s.dllsfailed),
          r(s.procstried), r(s.procsfound), r(s.procsmissing)};
}

void win__apiname(int32_t number, std::string& name) {
  int32_t dll = 0, missing = 0;
  win__apilookup(number, dll, missing, name);
}

void win__dllname(int32_t number, std::string& name) {
  name = number >= 1 && number < win__dllcount ? kDllNames[number] : "";
}

void win__dllnameex(int32_t number, bool withextension, std::string& name) {
  win__dllname(number, name);
  // Number 18 gives "winspool.drv", the file name win__bind loads; number 10 gives "gdi32.dll".
  if (withextension && !name.empty()) name += number == 18 ? ".drv" : ".dll";
}

void win__bindstatustext(int32_t status, std::string& text) {
  switch (status) {
    case win__bindok: text = "OK"; break;
    case win__bindbaddll: text = "FAIL: Bad DLL name"; break;
    case win__bindbadname: text = "FAIL: Bad Proc name"; break;
    case win__binddllnotloaded: text = "FAIL: DLL not loaded"; break;
    case win__bindprocnotfound: text = "FAIL: Proc not found"; break;
    default: text = "-"; break;
  }
}

int32_t win__reportrowcount() {
  auto c = win__counters();
  // The 4 stands for two headings, the total and the empty row. With 3 DLLs and 10 functions tried
  // there are 17 rows, 0 to 16. The sum is made in 64 bits so that large counters cannot overflow
  // before the limit applies.
  return (int32_t)((int64_t)c.dllstried + c.procstried + 4 > win__max32
                       ? win__max32
                       : c.dllstried + c.procstried + 4);
}

// False also comes back for the empty row between the tables, so a caller must loop up to
// win__reportrowcount and not stop at the first false.
bool win__reportrow(int32_t row, std::string& name, std::string& status, std::string& calls,
                    bool& heading) {
  name.clear();
  status.clear();
  calls.clear();
  heading = false;
  try {
    auto& s = bs();
    std::lock_guard<std::mutex> g(s.bindlock);  // DLL slots are written while binding
    int32_t dllstried = s.dllstried.load(std::memory_order_relaxed);
    if (row == 0) {
      name = "DLL Name";
      status = "Status";
      calls = "Calls";
      heading = true;
      return true;
    }
    if (row == 1) {
      name = "Total";
      status = "-";
      calls = thousands(win__totalcalls());
      return true;
    }
    if (row >= 2 && row - 2 < dllstried) {
      int32_t k = row - 2;
      for (int32_t d = 1; d < win__dllcount; ++d) {
        if (!s.dlls[d].tried) continue;
        // Skips k tried DLLs, in number order and not in load order. Row 4 has k = 2 and shows the
        // third tried DLL.
        if (k-- > 0) continue;
        win__dllnameex(d, true, name);
        win__bindstatustext(s.dlls[d].status, status);
        calls = thousands(s.dlls[d].calls.load(std::memory_order_relaxed));
        return true;
      }
      return false;
    }
    if (row == dllstried + 2) return false;  // the empty row between the two tables
    if (row == dllstried + 3) {
      name = "API Name";
      status = "Status";
      calls = "Calls";
      heading = true;
      return true;
    }
    if (row > dllstried + 3) {
      // With 3 DLLs tried, row 6 is the second heading and row 7 gives k = 0, the first tried
      // function.
      int32_t k = row - dllstried - 4;
      for (int32_t n = 0; n < win__slotcount; ++n) {
        const fnslot& f = s.fns[n];
        if (!f.tried.load(std::memory_order_acquire)) continue;
        if (k-- > 0) continue;
        win__apiname(n, name);
        win__bindstatustext(f.status, status);
        calls = thousands(f.calls.load(std::memory_order_relaxed));
        return true;
      }
    }
  } catch (...) {
    // Running out of memory midway must not leave a half-filled row.
    name.clear();
    status.clear();
    calls.clear();
    heading = false;
  }
  return false;
}

bool win__reportrow(int32_t row, std::string& name, std::string& status, bool& heading,
                    std::string& spare, std::string& calls) {
  spare.clear();
  return win__reportrow(row, name, status, calls, heading);
}

void win__setshowerror(win__showerrorproc proc) { g_showerror.store(proc); }

// ---- test seams ----

void win__testreset() {
  // After this, win__apistart has to run again, or the next wrapper call shows the error message.
  auto& s = bs();
  std::lock_guard<std::mutex> g(s.bindlock);
  clearall(s);
  s.started.store(0);
}

void win__testsetloader(win__loaderproc proc) { g_loader.store(proc); }

// Sets only the totals, not the slots, so win__reportrow can return false for rows these counters
// promise.
void win__testsetcounters(const win__bindcounters& c, int64_t totalcalls) {
  auto& s = bs();
  s.dllstried.store(c.dllstried);
  s.dllsloaded.store(c.dllsloaded);
  s.dllsfailed.store(c.dllsfailed);
  s.procstried.store(c.procstried);
  s.procsfound.store(c.procsfound);
  s.procsmissing.store(c.procsmissing);
  s.totalcalls.store(totalcalls);
}

void win__testsetcalls(int32_t number, int64_t slotcalls, int64_t dllcalls) {
  if (!inrange(number)) return;
  auto& s = bs();
  s.fns[number].calls.store(slotcalls);
  // The DLL number is 0 until the slot has been bound; before that only the slot's own count is
  // set.
  int32_t d = s.fns[number].dll;
  if (d >= 1 && d < win__dllcount) s.dlls[d].calls.store(dllcalls);
}
