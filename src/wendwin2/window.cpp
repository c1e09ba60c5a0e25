/*
 * Wraps window creation and window-long access, and narrows message parameters and 64-bit values
 * to 32 bits. The window-long calls ask win__apiready for the pointer-sized entry on each call and
 * otherwise use the 32-bit one. Exceptions thrown by the wrapped calls end here as null or 0.
 */
#include "wendwin2/window.h"

#include "wendwin/binder.h"
#include "wendwin/wrappers.h"

namespace {
// Rows of the function table.
constexpr int32_t krowsetwindowlongptr = 140;
constexpr int32_t krowgetwindowlongptr = 141;

int32_t clamp32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return (int32_t)v;
}
}  // namespace

HWND win__createwindow(const std::string& classname, const std::string& caption, DWORD style, int32_t x,
                       int32_t y, int32_t width, int32_t height, HWND parent, HMENU menu, HINSTANCE instance,
                       LPVOID param) {
  try {
    return win____CreateWindowExA(0, classname.c_str(), caption.c_str(), style, x, y, width, height, parent, menu,
                                  instance, param);
  } catch (...) {
    return nullptr;
  }
}

int64_t win__setwindowlong(HWND window, int32_t index, int64_t value) {
  try {
    if (win__apiready(krowsetwindowlongptr))
      return (int64_t)win____SetWindowLongPtrA(window, index, (LONG_PTR)value);
    return win____SetWindowLongA(window, index, clamp32(value));
  } catch (...) {
    // The same 0 can also be a genuine previous value.
    return 0;
  }
}

int64_t win__getwindowlong64(HWND window, int32_t index) {
  try {
    if (win__apiready(krowgetwindowlongptr)) return (int64_t)win____GetWindowLongPtrA(window, index);
    // Widening keeps the sign, so -1 stays -1.
    return win____GetWindowLongA(window, index);
  } catch (...) {
    return 0;
  }
}

int32_t win__getwindowlong(HWND window, int32_t index) { return clamp32(win__getwindowlong64(window, index)); }

// Drops the high half instead of clamping: 0xFFFFFFFF gives -1.
int32_t win__lparamint(LPARAM lparam) { return (int32_t)(uint32_t)(uintptr_t)lparam; }

uint32_t win__wparamint(WPARAM wparam) { return (uint32_t)wparam; }

WAVEHDR* win__lparamptr(LPARAM lparam) { return reinterpret_cast<WAVEHDR*>(lparam); }

int32_t win__ptrvalue(int64_t value) {
  // The unsigned shift gives negative values a non-zero high half, so -1 ends as 0.
  const uint32_t high = (uint32_t)((uint64_t)value >> 32);
  const uint32_t low = (uint32_t)(uint64_t)value;
  if (high != 0) return 0;
  return (low & 0x80000000u) ? INT32_MAX : (int32_t)low;
}

int32_t num__int64tointalt(int64_t value) {
  const int32_t high = (int32_t)(value >> 32);
  const uint32_t low = (uint32_t)(uint64_t)value;
  if (high > 0 || (high == 0 && (low & 0x80000000u))) return INT32_MAX;
  // High half -1 fits only with the low top bit set: -2,147,483,649 splits into -1 and 0x7FFFFFFF,
  // so it becomes INT32_MIN.
  if (high < -1 || (high == -1 && !(low & 0x80000000u))) return INT32_MIN;
  return (int32_t)low;
}
