// The plain COM object of the layer: one interface on the heap, reference counted, freed by its
// last Release; and the class-factory body that makes one.
#pragma once
#include <atomic>

#include "platform/win32_com.h"

// Self derives from plat__comobject<Self, I, iid> and implements I's own methods.
template <class Self, class I, const IID& iid>
struct plat__comobject : I {
  std::atomic<ULONG> refs{1};
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid)) {
      *out = static_cast<I*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override {
    ULONG r = --refs;
    if (!r) delete static_cast<Self*>(this);
    return r;
  }
};

// A new T asked for the interface `iid`; the object is freed again when it lacks it.
template <class T>
HRESULT plat__comcreate(REFIID iid, void** out) {
  auto* o = new T;
  HRESULT hr = o->QueryInterface(iid, out);
  o->Release();
  return hr;
}
