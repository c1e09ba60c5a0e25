/*
 * Tracks how often each thread has entered its COM apartment and creates objects through the
 * layer's class registry. A thread must have a successful CoInitialize or CoInitializeEx
 * outstanding before CoCreateInstance works on it; CoUninitialize takes back one entry. The state
 * is per thread, so it needs no lock.
 */
#include "platform/ole32/ole32_com.h"

#include <new>

#include "platform/core/comclasses.h"
#include "platform/core/registry.h"

namespace {
// Apartment of the calling thread: how many times it was entered, and its model.
struct apartment {
  unsigned count = 0;
  bool singlethreaded = false;
};
thread_local apartment t_apartment;
}  // namespace

namespace ole32 {

HRESULT CoInitializeEx(LPVOID reserved, DWORD coinit) {
  if (reserved) return E_INVALIDARG;
  bool sta = (coinit & COINIT_APARTMENTTHREADED) != 0;
  auto& a = t_apartment;
  if (a.count > 0) {
    // A refused change of model leaves the count alone, so it needs no CoUninitialize. Entering
    // twice as single-threaded gives S_OK, then S_FALSE with count 2; a multithreaded request then
    // fails and the count stays 2.
    if (a.singlethreaded != sta) return RPC_E_CHANGED_MODE;
    ++a.count;
    return S_FALSE;  // already in this apartment: still needs a matching CoUninitialize
  }
  a.count = 1;
  a.singlethreaded = sta;
  return S_OK;
}

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize(void) {
  auto& a = t_apartment;
  if (a.count > 0) --a.count;
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (t_apartment.count == 0) return CO_E_NOTINITIALIZED;
  // One of these three context bits is enough.
  if (!(context & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER))) return REGDB_E_CLASSNOTREG;
  plat__classfactory factory = plat__comfindclass(clsid);
  if (!factory) return REGDB_E_CLASSNOTREG;
  if (outer) return CLASS_E_NOAGGREGATION;  // none of the layer's classes can be aggregated
  // Exceptions from a class's creation function become HRESULTs here and do not reach the COM
  // caller.
  try {
    HRESULT hr = factory(iid, ppv);
    if (FAILED(hr)) *ppv = nullptr;
    return hr;
  } catch (const std::bad_alloc&) {
    *ppv = nullptr;
    return E_OUTOFMEMORY;
  } catch (...) {
    *ppv = nullptr;
    return E_FAIL;
  }
}

}  // namespace ole32

namespace {
const int reg = (plat__registerexports("ole32", {PLAT_EXPORT(ole32, CoInitializeEx),
                                                 PLAT_EXPORT(ole32, CoInitialize),
                                                 PLAT_EXPORT(ole32, CoUninitialize),
                                                 PLAT_EXPORT(ole32, CoCreateInstance)}),
                 0);
}  // namespace
