// The run-time Win32 binder. Every Win32 function the system calls (beyond the loader calls and
// the message box) is known by its row number in the function table, bound on first use through
// LoadLibraryA/GetProcAddress, counted per function, per DLL and in total, and answered with a
// fixed default when it cannot be bound. The binding report lists what was tried and how it went.
#pragma once
#include <cstdint>
#include <string>

#include "platform/win32_base.h"

// Sizes of the binder state.
constexpr int32_t win__slotcount = 1000;  // function slots 0..999
constexpr int32_t win__dllcount = 23;     // DLL slots 0..22 (0 is never loaded)
constexpr int32_t win__max32 = 2147483647;
constexpr int64_t win__max64 = 999999999999999999LL;

// Binding status of a function slot (and of a DLL slot: 0 or 3).
enum : int32_t {
  win__bindok = 0,
  win__bindbaddll = 1,
  win__bindbadname = 2,
  win__binddllnotloaded = 3,
  win__bindprocnotfound = 4,
};

// Starts the binder: once per process (later calls do nothing); clears every slot and counter.
void win__apistart();
// True when the function of row `number` can be called: binds it on first use. Before
// win__apistart it shows "Win32 API system not initiated before use" and then works as usual.
bool win__apiready(int32_t number);
// Binds one slot; false when the number is outside 0..999, the slot was tried before, or
// binding fails.
bool win__bind(int32_t number);

// Wrapper steps, one per kind of result: fill the default result, the bound address and answer
// whether the function can be called. Each counts the call.
bool win__bindbool(BOOL& def, int32_t number, void*& address);
bool win__bindword(WORD& def, int32_t number, void*& address);
bool win__bindint(int32_t& def, int32_t number, void*& address);
bool win__binduint(uint32_t& def, int32_t number, void*& address);
bool win__bindptr(void*& def, int32_t number, void*& address);
bool win__bindhandle(intptr_t& def, int32_t number, void*& address);
bool win__bindproc(int32_t number, void*& address);

// Counts one call of a tried slot (whether bound or not), its DLL and the total.
void win__countcall(int32_t number);
// Closing step of every wrapper (nothing depends on it).
inline void win__calldone() {}
// A wrapper's function could not be bound: the last error becomes ERROR_PROC_NOT_FOUND, as the
// failing call of the missing function would leave it.
void win__missingcall();

// Diagnostics.
int32_t win__apicount();  // rows in the function table (353)
int32_t win__procsfound();
int32_t win__dllsloaded();
int64_t win__totalcalls();
// Per-slot facts for diagnostics and tests (zero / false outside 0..999).
bool win__slottried(int32_t number);
int32_t win__slotstatus(int32_t number);
int64_t win__slotcalls(int32_t number);
int64_t win__dllcalls(int32_t dll);

// The six counters of the binder.
struct win__bindcounters {
  int32_t dllstried, dllsloaded, dllsfailed;
  int32_t procstried, procsfound, procsmissing;
};
win__bindcounters win__counters();

// Names.
void win__apiname(int32_t number, std::string& name);
void win__dllname(int32_t number, std::string& name);
void win__dllnameex(int32_t number, bool withextension, std::string& name);
void win__bindstatustext(int32_t status, std::string& text);

// Binding report: DLLs tried + functions tried + 4 rows.
int32_t win__reportrowcount();
bool win__reportrow(int32_t row, std::string& name, std::string& status, std::string& calls,
                    bool& heading);
// The same row in the order the GUI's pages read it; the spare text stays empty.
bool win__reportrow(int32_t row, std::string& name, std::string& status, bool& heading,
                    std::string& spare, std::string& calls);

// How the binder shows its one error box. The shell points this at its own error display;
// until then the box is a native message box with caption "Error".
using win__showerrorproc = void (*)(const std::string& text);
void win__setshowerror(win__showerrorproc proc);  // nullptr: back to the native box
