/*
 * Exercises the COM helpers: HRESULT checks that turn failures into exceptions, object creation by
 * class id, GUID comparison and conversion of 1252 text to BSTR. Failures are observed through
 * raised, which runs a call and hands back the message and code of what it threw. The creation
 * test registers two factories, and testobject's shared live count then shows whether references
 * balance. The binder is started during static initialization, ahead of the test bodies.
 */
#include "wendwin2/com.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/codepage.h"
#include "platform/core/comclasses.h"
#include "platform/oleaut32/oleaut32_bstr.h"
#include "wendwin/binder.h"
#include "wendwin/wrappers.h"

namespace {

// The comma expression drops the call's result and leaves an int to initialize, which is what lets
// the call run at namespace scope.
const int started = (win__apistart(), 0);

// A counted test object for the class factories below.
struct testobject final : IUnknown {
  // Starts at 1, so whoever creates the object already owns a reference and a single Release
  // destroys it.
  int refs = 1;
  static inline int alive = 0;
  testobject() { alive++; }
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return (ULONG)++refs; }
  ULONG Release() override {
    // Kept in a local because refs can't be read once delete this has run.
    const int r = --refs;
    if (r == 0) {
      alive--;
      delete this;
    }
    return (ULONG)r;
  }
};

// The three ids differ only in the last byte, so a lookup has to compare the whole id to tell them
// apart.
constexpr CLSID kgood = {0x7e57c1a5, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr CLSID knoobject = {0x7e57c1a5, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 9}};
constexpr CLSID kunknown = {0x7e57c1a5, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 11}};

HRESULT makegood(REFIID, void** out) {
  *out = new testobject();
  return S_OK;
}
// Reports success yet delivers no object; the creation test expects this to surface as E_POINTER.
HRESULT makenothing(REFIID, void** out) {
  *out = nullptr;
  return S_OK;
}

// The message and code of the exception a call raises; "none" when it raises nothing.
template <class F>
std::string raised(F f, int32_t* code = nullptr) {
  try {
    f();
  } catch (const win____EOleSysError& e) {
    if (code) *code = e.errorcode;
    return e.message;
  }
  return "none";
}

}  // namespace

TEST(com, exception_classes_and_messages) {
  // An empty message is replaced by one built from the code, printed as signed decimal: 0x80004005
  // minus 2^32 is -2147467259.
  win____EOleSysError e("", E_FAIL, 0);
  EXPECT_EQ(e.message, "System Error (-2147467259)");
  EXPECT_STREQ(e.what(), "System Error (-2147467259)");
  EXPECT_EQ(e.errorcode, E_FAIL);
  EXPECT_EQ(win____EOleSysError("Class not here", REGDB_E_CLASSNOTREG, 77).message, "Class not here");
  EXPECT_EQ(win____EOleSysError("x", 5, 77).helpcontext, 77);
  EXPECT_EQ(win____EOleSysError("", 5, 0).message, "System Error (5)");
  EXPECT_STREQ(e.classname(), "win____EOleSysError");
  EXPECT_EQ(Exception("plain").helpcontext, 0);
  EXPECT_EQ(Exception("help", 12).helpcontext, 12);

  // Caught by every base, the standard one included.
  bool caught = false;
  try {
    win__oleerror(E_FAIL);
  } catch (const win____EOleError& x) {
    caught = std::string(x.classname()) == "win____EOleSysError";
  }
  EXPECT_TRUE(caught);
  caught = false;
  try {
    win__oleerror(E_FAIL);
  } catch (const Exception& x) {
    caught = x.message == "System Error (-2147467259)";
  }
  EXPECT_TRUE(caught);
  caught = false;
  try {
    win__oleerror(E_FAIL);
  } catch (const std::exception& x) {
    caught = std::string(x.what()) == "System Error (-2147467259)";
  }
  EXPECT_TRUE(caught);
}

TEST(com, olecheck_raises_only_for_failures) {
  // The sign bit decides: 0x7FFFFFFF is the largest success and 0x80000000, tested below, the most
  // negative failure.
  for (HRESULT ok : {(HRESULT)0, (HRESULT)1, (HRESULT)0x7FFFFFFF}) EXPECT_EQ(raised([&] { win__olecheck(ok); }), "none");
  int32_t code = 0;
  EXPECT_EQ(raised([&] { win__olecheck(E_POINTER); }, &code), "System Error (-2147467261)");
  EXPECT_EQ(code, E_POINTER);
  EXPECT_EQ(raised([&] { win__olecheck((HRESULT)0x80000000u); }), "System Error (-2147483648)");
  EXPECT_EQ(raised([&] { win__oleerror(0); }), "System Error (0)");  // unconditional
  EXPECT_TRUE(win__succeeded(0) && win__succeeded(1) && win__failed(-1) && !win__failed(0));
}

TEST(com, cocreate_gives_an_object_or_raises_with_nil) {
  plat__comregisterclass(kgood, &makegood);
  plat__comregisterclass(knoobject, &makenothing);
  win____CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // Lives on the stack, so its count must not reach zero, or Release would delete it. It counts as
  // alive, hence before is read after it.
  testobject sentinel;
  const int before = testobject::alive;

  IUnknown* obj = &sentinel;
  EXPECT_EQ(raised([&] { win__cocreate(kgood, obj); }), "none");
  ASSERT_NE(obj, nullptr);
  ASSERT_NE(obj, &sentinel);
  EXPECT_EQ(testobject::alive, before + 1);
  obj->Release();

  struct {
    CLSID clsid;
    HRESULT code;
  } failing[] = {{kunknown, REGDB_E_CLASSNOTREG}, {knoobject, E_POINTER}};
  for (auto& f : failing) {
    // Reset to a non-null pointer so that the null seen afterwards must have been written by the
    // failing call.
    obj = &sentinel;
    int32_t code = 0;
    EXPECT_NE(raised([&] { win__cocreate(f.clsid, obj); }, &code), "none");
    EXPECT_EQ(code, f.code);
    EXPECT_EQ(obj, nullptr);
  }
  // Nothing leaked.
  EXPECT_EQ(testobject::alive, before);
}

TEST(com, guids_compare_in_all_parts) {
  const GUID a = {0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};
  EXPECT_TRUE(win__sameguid(a, a));
  EXPECT_FALSE(win__sameguid(a, IID_IUnknown));
  // Eleven parts: Data1, Data2, Data3, then the eight bytes of Data4, so part 3 flips Data4[0] and
  // part 10 flips Data4[7].
  for (int part = 0; part < 11; part++) {
    GUID b = a;
    if (part == 0) b.Data1 ^= 0x80000000u;
    if (part == 1) b.Data2 ^= 1;
    if (part == 2) b.Data3 ^= 0x8000;
    if (part >= 3) b.Data4[part - 3] ^= 0xFF;
    EXPECT_FALSE(win__sameguid(a, b)) << part;
  }
}

TEST(com, bstr_from_1252_text) {
  BSTR b = win__sysallocstring(std::string("A\x80\xe9\x9f\x81", 5) + std::string(1, '\0') + "tail");
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(oleaut32::SysStringLen(b), 5u);  // up to the first zero byte
  // 0x80 and 0x9f move to other code points, 0xe9 keeps its value, and 0x81, which has no 1252
  // character, passes through as 0x0081.
  const char16_t want[] = {u'A', 0x20AC, 0xE9, 0x0178, 0x0081};
  for (int i = 0; i < 5; i++) EXPECT_EQ((char16_t)b[i], want[i]) << i;
  EXPECT_EQ(b[5], 0);
  oleaut32::SysFreeString(b);

  b = win__sysallocstring("");
  // A null BSTR also has length 0, so the pointer is checked separately.
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(oleaut32::SysStringLen(b), 0u);
  oleaut32::SysFreeString(b);

  // Every byte agrees with the layer's own code page.
  for (int c = 0; c < 256; c++) EXPECT_EQ((uint32_t)win__1252toutf16((uint8_t)c), plat__1252tounicode((unsigned char)c)) << c;
}
