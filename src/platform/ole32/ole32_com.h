// COM basics of the layer (ole32): apartments per thread and object creation from the layer's
// class registry (core/comclasses.h).
#pragma once
#include "platform/win32_api.h"

namespace ole32 {
HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
HRESULT CoInitialize(LPVOID pvReserved);
void CoUninitialize(void);
HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv);
}  // namespace ole32
