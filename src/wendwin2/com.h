// The unit's own exception classes, OLE result checks, COM object creation, GUID comparison and
// BSTR creation.
#pragma once
#include <cstdint>
#include <exception>
#include <string>

#include "platform/win32.h"
#include "wendroot/obj.h"

// Base exception class of this unit: a message and a help context. Also a std::exception, so a
// catch-all for standard exceptions sees it too.
class Exception : public tobjectex, public std::exception {
 public:
  std::string message;
  int32_t helpcontext = 0;

  Exception() = default;
  explicit Exception(const std::string& msg) { create(msg); }
  Exception(const std::string& msg, int32_t help) { createhelp(msg, help); }
  Exception(const Exception& other);
  Exception& operator=(const Exception& other);

  void create(const std::string& msg);
  void createhelp(const std::string& msg, int32_t help);

  const char* classname() const override { return "Exception"; }
  const char* what() const noexcept override { return message.c_str(); }
};

class win____EOleError : public Exception {
 public:
  using Exception::Exception;
  const char* classname() const override { return "win____EOleError"; }
};

// An OLE failure with its HRESULT. An empty message becomes "System Error (<code in signed decimal>)".
class win____EOleSysError : public win____EOleError {
 public:
  int32_t errorcode = 0;

  win____EOleSysError() = default;
  win____EOleSysError(const std::string& msg, HRESULT code, int32_t help) { create(msg, code, help); }

  void create(const std::string& msg, HRESULT code, int32_t help);
  const char* classname() const override { return "win____EOleSysError"; }
};

// Raises win____EOleSysError (empty message, the code, help context 0) when the result is negative.
// These two raise on purpose: their callers catch.
void win__olecheck(HRESULT hresult);
// Raises win____EOleSysError for the code unconditionally.
[[noreturn]] void win__oleerror(HRESULT code);

// Creates a COM object (in-process or local server) and gives its IUnknown; `object` is cleared
// first. Raises win____EOleSysError on failure, and with E_POINTER when a success brings no object.
// The caller owns the reference.
void win__cocreate(const CLSID& classid, IUnknown*& object);

bool win__succeeded(HRESULT hresult);  // hresult >= 0
bool win__failed(HRESULT hresult);     // hresult < 0
// Equal in all four parts.
bool win__sameguid(const GUID& a, const GUID& b);

// The 1252 text as UTF-16 in a new BSTR (up to the first zero byte); the caller owns the result.
// Nil when the text cannot be allocated.
BSTR win__sysallocstring(const std::string& text);
// The UTF-16 code unit of a 1252 byte (the five unassigned bytes map to themselves).
char16_t win__1252toutf16(uint8_t c);
