// COM basics (IUnknown, apartments, class contexts, BSTR) declarations of the Win32 layer.
#pragma once
#include "platform/win32_base.h"

// The base of every COM interface. Objects count their references and free themselves on the
// last Release; nobody deletes through this type.
struct IUnknown {
  virtual HRESULT QueryInterface(REFIID riid, void** ppvObject) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
};
typedef IUnknown* LPUNKNOWN;
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
