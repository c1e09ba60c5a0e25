// BSTR strings of the layer (oleaut32): a 32-bit byte-length prefix, the UTF-16 text and a NUL;
// the pointer handed out points at the text.
#pragma once
#include "platform/win32_api.h"

namespace oleaut32 {
BSTR SysAllocString(const OLECHAR* psz);
void SysFreeString(BSTR bstrString);
UINT SysStringLen(BSTR pbstr);
}  // namespace oleaut32
