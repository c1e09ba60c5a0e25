// The message windows built from the controls: the standard dialog frame (centred, header with
// caption and title icon, hover help, gradient, a bottom bar of "dlg:" buttons) around a read-only
// text, the timed notice, and the entries of the dialogs whose controls do not exist yet.
#pragma once
#include <cstdint>
#include <string>

class tbasicsystem;
class tbasicscroll;

// Fills the GUI system's dialog seam with these windows.
void ctl__installdialogs();

// A standard dialog window of a design size, centred in the client area, with its header,
// caption and title icon; nil when the window cannot be made.
tbasicscroll* ctl__newstandarddialog(tbasicsystem* s, int32_t width, int32_t height, int32_t minwidth,
                                     int32_t minheight, double factor, const std::string& caption, int32_t icon);
