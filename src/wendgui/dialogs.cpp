// The message dialogs' short forms: each works out its defaults (sizes, count-downs, captions)
// and hands the window to the dialog builders of the controls unit.
#include "wendgui/dialogs.h"

#include "wendgui/gui.h"
#include "wendgui/system.h"
#include "wendroot/str.h"
#include "wendroot/str8.h"

namespace {

// Forwards each message window request to a function pointer held in one shared table. The short
// forms choose sizes and seconds and pass them to fuller members; the members that reach the table
// test their own hook, call it with this window system as first argument and return its answer. An
// empty hook or an exception gives false, so a caller cannot tell either from a dialog that
// answered false. The table has to be set before the first request that should show a window.
gui__dialogseam g_dialogs;

}  // namespace

// Replaces the whole table, so a hook left null in `d` clears the one set before. To change a
// single hook, copy `gui__dialogs()`, alter the copy and pass it here.
void gui__setdialogseam(const gui__dialogseam& d) { g_dialogs = d; }
// The reference is to the live table, so it shows later replacements too.
const gui__dialogseam& gui__dialogs() { return g_dialogs; }

bool tbasicsystem::queryex(const std::string& text, const std::string& cancelcaption, bool wide,
                           const std::string& okcaption) {
  return querysized(text, cancelcaption, 0, 60, wide ? 320 : 230, wide ? 550 : 380, okcaption);
}

bool tbasicsystem::querytitled(const std::string& title, const std::string& text, bool okcountsdown, bool wide,
                               const std::string& okcaption, const std::string& cancelcaption) {
  // Only one button counts down: with `okcountsdown` true the seconds are 60 and 0, otherwise 0
  // and 60. Height goes before width, so a wide query is 320 high and 550 wide.
  return queryfull(title, text, okcountsdown ? 60 : 0, okcountsdown ? 0 : 60, wide ? 320 : 230, wide ? 550 : 380,
                   okcaption, cancelcaption);
}

bool tbasicsystem::queryfull(const std::string& title, const std::string& text, int32_t okseconds,
                             int32_t cancelseconds, int32_t height, int32_t width, const std::string& okcaption,
                             const std::string& cancelcaption) {
  try {
    // The test has to come before the call: calling a null function pointer is undefined
    // behaviour, which the catch below would not turn into false.
    if (!g_dialogs.queryfull) return false;
    return g_dialogs.queryfull(this, title, text, okseconds, cancelseconds, height, width, okcaption, cancelcaption);
  } catch (...) {
    return false;
  }
}

bool tbasicsystem::showinformationex(const std::string& title, const std::string& text, bool wide,
                                     const std::string& caption) {
  return showinformationsized(title, text, 60, wide ? 320 : 200, wide ? 550 : 350, caption);
}

bool tbasicsystem::showerrorex(const std::string& title, const std::string& text, bool wide,
                               const std::string& caption) {
  return showerrorsized(title, text, 60, wide ? 320 : 200, wide ? 550 : 350, caption);
}

bool tbasicsystem::showmessagefull(const std::string& title, const std::string& text, bool information,
                                   int32_t closeseconds, int32_t height, int32_t width, const std::string& caption,
                                   bool withicon) {
  try {
    if (!g_dialogs.showmessagefull) return false;
    return g_dialogs.showmessagefull(this, title, text, information, closeseconds, height, width, caption, withicon);
  } catch (...) {
    return false;
  }
}

bool tbasicsystem::shownotice(const std::string& text, int32_t seconds) {
  try {
    if (!g_dialogs.shownotice) return false;
    return g_dialogs.shownotice(this, text, seconds);
  } catch (...) {
    return false;
  }
}

bool tbasicsystem::querytextex(std::string& text, int32_t icon, bool password, int32_t widthpercent,
                               const std::string& okcaption, const std::string& cancelcaption,
                               const std::string& hint, const std::string& label, const std::string& title) {
  try {
    if (!g_dialogs.querytextex) return false;
    // The hook works on a copy, so the caller's text stays as it was when the hook answers false
    // or throws.
    std::string edited = text;
    if (!g_dialogs.querytextex(this, edited, icon, password, widthpercent, okcaption, cancelcaption, hint, label,
                               title))
      return false;
    text = edited;
    return true;
  } catch (...) {
    return false;
  }
}

bool tbasicsystem::edittextfull(std::string& text, int32_t extravalue, int32_t widthfactor, int32_t heightfactor,
                                const std::string& okcaption, const std::string& cancelcaption,
                                const std::string& hint, const std::string& title, bool secondfont, bool readonly,
                                int32_t extraflag) {
  // Declared outside the try so that the one release at the end also runs after an exception.
  tstr8* buffer = nullptr;
  bool result = false;
  try {
    buffer = str__newtext(text);
    // The text is copied back only when the editor answers true; otherwise the edits go with the
    // buffer.
    if (buffer && editbuffer(buffer, extravalue, widthfactor, heightfactor, okcaption, cancelcaption, hint, title,
                             secondfont, readonly, extraflag)) {
      text = buffer->text();
      result = true;
    }
  } catch (...) {
    result = false;
  }
  if (buffer) str__free(buffer);
  return result;
}

// The hook gets the caller's own buffer, so changes it makes before answering false remain there.
// The buffer is not freed here; `edittextfull` releases its own after this returns.
bool tbasicsystem::editbuffer(tstr8* buffer, int32_t extravalue, int32_t widthfactor, int32_t heightfactor,
                              const std::string& okcaption, const std::string& cancelcaption,
                              const std::string& hint, const std::string& title, bool secondfont, bool readonly,
                              int32_t extraflag) {
  try {
    if (!buffer || !g_dialogs.editbuffer) return false;
    return g_dialogs.editbuffer(this, buffer, extravalue, widthfactor, heightfactor, okcaption, cancelcaption, hint,
                                title, secondfont, readonly, extraflag);
  } catch (...) {
    return false;
  }
}

bool tbasicsystem::finddialog(tobjectex* target, std::string& text) {
  try {
    if (!g_dialogs.finddialog) return false;
    // `text` is passed on by reference without a copy, so unlike in `querytextex` a false answer
    // does not undo changes to it.
    return g_dialogs.finddialog(this, target, text);
  } catch (...) {
    return false;
  }
}
