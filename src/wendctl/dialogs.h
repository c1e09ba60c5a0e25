// The message windows built from the controls: the standard dialog frame (centred, header with
// caption and title icon, hover help, gradient, a bottom bar of "dlg:" buttons) around a read-only
// text, an edit box or a text box, and the timed notice.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "wendgui/control.h"

class tbasicsystem;
class tbasicscroll;

// Fills the GUI system's dialog seam with these windows.
void ctl__installdialogs();

// A standard dialog window of a design size, centred in the client area, with its header,
// caption and title icon; nil when the window cannot be made.
tbasicscroll* ctl__newstandarddialog(tbasicsystem* s, int32_t width, int32_t height, int32_t minwidth,
                                     int32_t minheight, double factor, const std::string& caption, int32_t icon);

// Widens a dialog, centred again and at most to the client width, until its bottom bar shows
// every button whole in one row; past the client width the bar cuts the captions.
void ctl__fitbuttons(tbasicsystem* s, tbasicscroll* w);

// The focused control and the active window before a dialog opens; the modal run gives them back.
// The focused control is held: it may be freed while the dialog runs.
struct ctl__opener {
  tcontrolhold focused;
  int32_t active = -1;
  explicit ctl__opener(tbasicsystem* s);
  tbasiccontrol* alive() const { return focused.alive(); }
};
// Runs a dialog window modally and frees it (unless a handler freed it meanwhile); the opener's
// control gets the focus back. True when the window was accepted.
bool ctl__runandfree(tbasicsystem* s, tbasicscroll*& w, const ctl__opener& o, int64_t timeout);
// The same, reading the window's controls before it is freed: `after` runs with the result while
// the window is still alive (not when a handler freed it).
bool ctl__runandfreewith(tbasicsystem* s, tbasicscroll*& w, const ctl__opener& o, int64_t timeout,
                         const std::function<void(bool accepted)>& after);
