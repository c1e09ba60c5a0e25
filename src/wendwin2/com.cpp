/*
 * Failures leave here in two ways: a negative HRESULT becomes a thrown win____EOleSysError, while
 * BSTR creation catches exceptions and answers null. The exception constructors that take a
 * message go through create or createhelp, which set the base, the message and the help context
 * together. win__cocreate relies on win__oleerror not returning, so the code after its checks runs
 * with a usable object.
 */
#include "wendwin2/com.h"

#include "wendwin/wrappers.h"

// The tobjectex base is created afresh for the copy, not taken from the other object.
Exception::Exception(const Exception& other) : tobjectex(), std::exception() {
  tobjectex::create();
  message = other.message;
  helpcontext = other.helpcontext;
}

Exception& Exception::operator=(const Exception& other) {
  message = other.message;
  helpcontext = other.helpcontext;
  return *this;
}

void Exception::create(const std::string& msg) {
  tobjectex::create();
  message = msg;
  helpcontext = 0;
}

void Exception::createhelp(const std::string& msg, int32_t help) {
  tobjectex::create();
  message = msg;
  helpcontext = help;
}

void win____EOleSysError::create(const std::string& msg, HRESULT code, int32_t help) {
  // E_POINTER (0x80004003) with an empty message reads "System Error (-2147467261)".
  createhelp(msg.empty() ? "System Error (" + std::to_string((int32_t)code) + ")" : msg, help);
  errorcode = code;
}

void win__olecheck(HRESULT hresult) {
  // Positive codes such as S_FALSE (1) pass as success.
  if (hresult < 0) win__oleerror(hresult);
}

void win__oleerror(HRESULT code) { throw win____EOleSysError(std::string(), code, 0); }

void win__cocreate(const CLSID& classid, IUnknown*& object) {
  object = nullptr;
  void* raw = nullptr;
  const HRESULT hr =
      win____CoCreateInstance(classid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IUnknown, &raw);
  if (hr < 0) {
    // A failing creator must not hand out an object; if one came anyway it is released.
    if (raw) static_cast<IUnknown*>(raw)->Release();
    win__oleerror(hr);
  }
  if (!raw) win__oleerror(E_POINTER);
  // Assigned last, so the caller's pointer stays null whenever this function throws.
  object = static_cast<IUnknown*>(raw);
}

bool win__succeeded(HRESULT hresult) { return hresult >= 0; }

bool win__failed(HRESULT hresult) { return hresult < 0; }

bool win__sameguid(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; i++)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}

char16_t win__1252toutf16(uint8_t c) {
  static const char16_t high[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  // Byte 0x85 takes high[5], which is 0x2026; 0x41 and 0xE9 lie outside the table and keep their
  // value.
  return (c >= 0x80 && c < 0xA0) ? high[c - 0x80] : (char16_t)c;
}

BSTR win__sysallocstring(const std::string& text) {
  try {
    std::u16string wide;
    wide.reserve(text.size() + 1);
    for (char ch : text) {
      if (ch == 0) break;
      wide.push_back(win__1252toutf16((uint8_t)ch));
    }
    // SysAllocString copies the text, so the local wide string may end with this function.
    return win____SysAllocString(reinterpret_cast<const OLECHAR*>(wide.c_str()));
  } catch (...) {
    return nullptr;
  }
}
