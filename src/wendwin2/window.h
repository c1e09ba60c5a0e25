// Window creation, window longs and message-parameter conversions.
#pragma once
#include <cstdint>
#include <string>

#include "platform/win32.h"

// CreateWindowExA with extended style 0 and the other arguments in the same order.
HWND win__createwindow(const std::string& classname, const std::string& caption, DWORD style, int32_t x,
                       int32_t y, int32_t width, int32_t height, HWND parent, HMENU menu, HINSTANCE instance,
                       LPVOID param);

// Sets a window long and gives its previous value. Uses SetWindowLongPtrA when it can be bound,
// passing the full 64-bit value (a pointer kept in a window must survive), else SetWindowLongA
// with the value clamped to 32 bits.
int64_t win__setwindowlong(HWND window, int32_t index, int64_t value);
// GetWindowLongPtrA when it can be bound, else GetWindowLongA.
int64_t win__getwindowlong64(HWND window, int32_t index);
// The same, clamped to the signed 32-bit range.
int32_t win__getwindowlong(HWND window, int32_t index);

// Plain reinterpretations of message parameters.
int32_t win__lparamint(LPARAM lparam);
uint32_t win__wparamint(WPARAM wparam);
// The record a wave-out message carries in its lParam.
WAVEHDR* win__lparamptr(LPARAM lparam);

// 32-bit form of a 64-bit value: the low half when the high half is 0 and the low half is not
// negative; 2,147,483,647 when the high half is 0 and the low half has its top bit set; 0 when the
// high half is not 0.
int32_t win__ptrvalue(int64_t value);
// The value clamped to the signed 32-bit range by comparing its halves.
int32_t num__int64tointalt(int64_t value);
