// Accessibility (oleacc) is not available on Linux: no accessible objects are handed out.
#pragma once
#include "platform/win32_api.h"

namespace oleacc {
LRESULT LresultFromObject(REFIID riid, WPARAM wParam, LPUNKNOWN punk);
}  // namespace oleacc
