// The hidden message window (class "wproc") that receives messages from outside the GUI's own
// windows, the native message boxes, and the object checks.
#pragma once
#include <cstdint>
#include <string>

#include "platform/win32.h"
#include "wendroot/obj.h"

constexpr int32_t track__wproc = 87;

class twproc : public tobjectex {
 public:
  HWND window = nullptr;
  const char* classname() const override { return "twproc"; }
  virtual void create();
  void destroy() override;
};

// Handler slots of the hidden window: MM_WOM_DONE and WM_USER + 5; no part of the system fills them.
struct app__wprochandlers {
  tdelegate<LRESULT(UINT, WPARAM, LPARAM)> womdone;
  tdelegate<LRESULT(UINT, WPARAM, LPARAM)> user5;
};
extern app__wprochandlers wprochandlers;

// The hidden window, made on first use; nullptr when it cannot be made.
twproc* app__getwproc();
// Frees it when it was made (stop sequence).
void app__freewproc();
LRESULT CALLBACK app__wprocmsg(HWND window, UINT msg, WPARAM wparam, LPARAM lparam);
// Messages the window procedure has seen (wraps to 0 after 2,147,483,647).
int32_t app__wproccount();

bool app__infobox(const std::string& text);
bool app__errorbox(const std::string& text);
void app__showinfo(const std::string& text);
void app__showmessage(const std::string& text);
HWND app__ownerwindow();
HWND app__mainhandle();
HINSTANCE app__instance();
bool app__needgif();
bool app__needico();

bool obj__ok(const tobjectex* o, int32_t location);
bool obj__isnil(const tobjectex* o, int32_t location);
bool obj__imageok(const tobjectex* image);
bool obj__imageisnil(const tobjectex* image);
template <class T>
bool obj__refok(T* const* ref) {
  return ref != nullptr && *ref != nullptr;
}
void obj__freed();
tobjectex* obj__passvars(tobjectex* store, int32_t location);
void obj__reloaded();
