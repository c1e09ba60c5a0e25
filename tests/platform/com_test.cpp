// COM apartments, object creation from the layer's class registry, BSTRs and the absent
// accessibility service.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "platform/core/comclasses.h"
#include "platform/core/registry.h"
#include "platform/ole32/ole32_com.h"
#include "platform/oleacc/oleacc_access.h"
#include "platform/oleaut32/oleaut32_bstr.h"

using namespace ole32;

namespace {
// Apartment state belongs to a thread, so a body run on a new thread starts with no CoInitializeEx
// behind it, whatever earlier tests did. The join finishes the body's checks before the test goes
// on. An ASSERT that fails inside the body leaves only the body, not the calling test.
template <class F>
void onfreshthread(F f) {
  std::thread t(f);
  t.join();
}

// Starts with one reference, held by whoever created it, and deletes itself when the count reaches
// zero. An instance on the stack must therefore never have that first reference released.
struct counted final : IUnknown {
  ULONG refs = 1;
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (!IsEqualGUID(riid, IID_IUnknown)) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override {
    ULONG r = --refs;
    if (!r) delete this;
    return r;
  }
};
// The count goes from 1 to 2 in QueryInterface and back to 1 in Release, which leaves the caller
// the sole owner. For an interface the object lacks it goes from 1 to 0, so the object is freed
// here and the error code is returned with a null pointer.
HRESULT makecounted(REFIID iid, void** out) {
  auto* o = new counted;
  HRESULT hr = o->QueryInterface(iid, out);
  o->Release();
  return hr;
}
// Lets a test check that an exception from a class's maker comes back as a failure code and does
// not leave CoCreateInstance.
HRESULT throwing(REFIID, void**) { throw std::runtime_error("boom"); }
const CLSID kTestClass = {0x1234ABCD, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
const CLSID kThrowingClass = {0x1234ABCD, 0x1, 0x3, {1, 2, 3, 4, 5, 6, 7, 8}};
const CLSID kMissingClass = {0x1234ABCD, 0x1, 0x4, {1, 2, 3, 4, 5, 6, 7, 8}};
}  // namespace

TEST(Com, ApartmentsPerThread) {
  onfreshthread([] {
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);  // the same single-threaded model
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    // Three calls balance the S_OK and the two S_FALSE results, which each count as an entry. The
    // refused change of model does not count.
    CoUninitialize();
    CoUninitialize();
    CoUninitialize();
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);  // left completely: any model again
    CoUninitialize();
    CoUninitialize();  // one too many does no harm
    int reserved = 0;
    EXPECT_EQ(CoInitializeEx(&reserved, COINIT_APARTMENTTHREADED), E_INVALIDARG);
  });
  // Another thread has its own apartment.
  onfreshthread([] { EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK); });
}

TEST(Com, CreateInstanceFindsOnlyRegisteredClasses) {
  // Registered on the test's own thread but used from another: the class registry is shared by
  // threads, unlike the apartments.
  plat__comregisterclass(kTestClass, makecounted);
  plat__comregisterclass(kThrowingClass, throwing);
  onfreshthread([] {
    // A non-null start value, so that finding null afterwards proves the call cleared it.
    void* obj = (void*)1;
    EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &obj), CO_E_NOTINITIALIZED);
    EXPECT_EQ(obj, nullptr);
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);

    obj = (void*)1;
    EXPECT_EQ(CoCreateInstance(kMissingClass, nullptr, 5, IID_IUnknown, &obj), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(obj, nullptr);  // cleared on failure

    ASSERT_EQ(CoCreateInstance(kTestClass, nullptr, 5, IID_IUnknown, &obj), S_OK);
    ASSERT_NE(obj, nullptr);
    // Zero left after one Release shows that the caller held the only reference.
    EXPECT_EQ(static_cast<IUnknown*>(obj)->Release(), 0u);

    const IID other = {9, 9, 9, {9, 9, 9, 9, 9, 9, 9, 9}};
    obj = (void*)1;
    EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, 5, other, &obj), E_NOINTERFACE);
    EXPECT_EQ(obj, nullptr);

    counted outer;
    EXPECT_EQ(CoCreateInstance(kTestClass, &outer, 5, IID_IUnknown, &obj), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(CoCreateInstance(kThrowingClass, nullptr, 5, IID_IUnknown, &obj), E_FAIL);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, 5, IID_IUnknown, nullptr), E_POINTER);
    CoUninitialize();
  });
}

TEST(Com, BstrIsLengthPrefixedUtf16) {
  using namespace oleaut32;
  const OLECHAR text[] = {'H', 0xE9, 'j', 0x20AC, 0};
  BSTR b = SysAllocString(text);
  ASSERT_NE(b, nullptr);
  uint32_t prefix;
  // The length sits in the four bytes just before the text the pointer leads to. Four UTF-16 units
  // of two bytes give 8, with the closing NUL left out.
  std::memcpy(&prefix, (const unsigned char*)b - 4, 4);
  EXPECT_EQ(prefix, 8u);  // bytes, not characters
  EXPECT_EQ(SysStringLen(b), 4u);
  EXPECT_EQ(std::memcmp(b, text, sizeof text), 0);  // including the closing NUL
  EXPECT_NE((const void*)b, (const void*)text);
  SysFreeString(b);

  const OLECHAR empty[] = {0};
  // An empty text still gets a real string of length 0, while a null source gives null.
  BSTR e = SysAllocString(empty);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(SysStringLen(e), 0u);
  EXPECT_EQ(e[0], 0);
  SysFreeString(e);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  SysFreeString(nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
}

TEST(Com, AccessibilityHandsOutNothing) {
  counted o;
  EXPECT_EQ(oleacc::LresultFromObject(IID_IUnknown, 0, &o), 0);
  EXPECT_EQ(o.refs, 1u);  // the object is neither kept nor released
}

TEST(Com, ExportsAreBoundByName) {
  struct row {
    const char* dll;
    const char* name;
  } rows[] = {{"ole32", "CoInitializeEx"},  {"ole32", "CoInitialize"},     {"ole32", "CoUninitialize"},
              {"ole32", "CoCreateInstance"}, {"oleaut32", "SysAllocString"}, {"oleaut32", "SysFreeString"},
              {"oleacc", "LresultFromObject"}};
  for (auto& r : rows) EXPECT_NE(GetProcAddress(LoadLibraryA(r.dll), r.name), nullptr) << r.dll << "!" << r.name;
}
