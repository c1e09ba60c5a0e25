// The window system's picker dialogs, reached through their seam.
#include "wendgui/system/pickers.h"

#include "wendgui/system/system.h"

namespace {
// Routes the window system's colour, image and file dialogs through one shared table of function
// pointers. An empty entry gives false without a message, and so does an exception, so callers see
// both as a cancel. The colour methods share one helper that tries the dialog on a copy.
gui__pickerseam g_pickers;
}  // namespace

// Replaces the whole table, so an entry left null in p switches that dialog off.
void gui__setpickerseam(const gui__pickerseam& p) { g_pickers = p; }
const gui__pickerseam& gui__pickers() { return g_pickers; }

namespace {

// Asks a colour dialog; the colour changes only when the user confirmed.
template <class F>
bool askcolour(int32_t& colour, F dialog) {
  try {
    // With colour 5, a dialog that sets c to 9 and then returns false or throws leaves colour at
    // 5.
    int32_t c = colour;
    if (!dialog(c)) return false;
    colour = c;
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

bool tbasicsystem::pickcolorex(int32_t& colour, bool alphamode) {
  return askcolour(colour, [&](int32_t& c) { return g_pickers.pickcolor && g_pickers.pickcolor(this, c, alphamode); });
}

bool tbasicsystem::staticcolors(int32_t& colour) {
  return askcolour(colour, [&](int32_t& c) { return g_pickers.staticcolors && g_pickers.staticcolors(this, c); });
}

bool tbasicsystem::colorhistory(int32_t& colour, bool alphamode) {
  return askcolour(colour,
                   [&](int32_t& c) { return g_pickers.colorhistory && g_pickers.colorhistory(this, c, alphamode); });
}

bool tbasicsystem::openimage(std::string& filename, int32_t& formatindex, const std::string& folder) {
  try {
    // The dialog writes straight into filename and formatindex, so keeping them unchanged on a
    // cancel is up to it.
    return g_pickers.openimage && g_pickers.openimage(this, filename, formatindex, folder);
  } catch (...) {
    return false;
  }
}

bool tbasicsystem::saveimage(std::string& filename, const std::string& folder, std::string& options) {
  try {
    return g_pickers.saveimage && g_pickers.saveimage(this, filename, folder, options);
  } catch (...) {
    return false;
  }
}

bool tbasicsystem::savefile(std::string& filename, const std::string& formats, std::string& options,
                            const std::string& folder) {
  try {
    return g_pickers.savefile && g_pickers.savefile(this, filename, formats, options, folder);
  } catch (...) {
    return false;
  }
}

void tbasicsystem::filloptionlists() {
  try {
    if (g_pickers.filloptionlists) g_pickers.filloptionlists(this);
  } catch (...) {
  }
}
