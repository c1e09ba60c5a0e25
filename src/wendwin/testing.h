// Test seams of the binder. Tests only: the product never calls these.
#pragma once
#include <cstdint>

#include "platform/win32_base.h"
#include "wendwin/binder.h"

// Clears the whole binder state, the started flag included, as at process start.
void win__testreset();
// The loader the binder uses in place of LoadLibraryA (nullptr: LoadLibraryA again).
using win__loaderproc = HMODULE (*)(LPCSTR name);
void win__testsetloader(win__loaderproc proc);
// Sets the counters and the total call count (to test saturation).
void win__testsetcounters(const win__bindcounters& c, int64_t totalcalls);
// Sets one slot's call count and its DLL's call count.
void win__testsetcalls(int32_t number, int64_t slotcalls, int64_t dllcalls);
