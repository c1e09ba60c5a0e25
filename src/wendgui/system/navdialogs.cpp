// The navigator dialogs' entry points on the window system.
#include "wendgui/system/navdialogs.h"

#include "wendgui/system/system.h"
#include "wendroot/num.h"

namespace {

// Forwards the window system's navigator dialogs to the functions held in one process-wide table.
// Each method tests its own entry first, reports an empty one by name, and otherwise passes itself
// and its arguments on. An exception on the way ends as false, the same answer as a cancel.
gui__navdialogseam g_navdialogs;

bool notavailable(const std::string& what) {
  app__showerror(what + " not available");
  return false;
}

}  // namespace

void gui__setnavdialogseam(const gui__navdialogseam& d) { g_navdialogs = d; }
const gui__navdialogseam& gui__navdialogs() { return g_navdialogs; }

bool tbasicsystem::navigatefavourites(std::string& folder) {
  try {
    if (!g_navdialogs.navigatefavourites) return notavailable("Favourites list");
    // The dialog works on a copy, so a cancel or an exception part-way leaves the caller's folder
    // as it was.
    std::string picked = folder;
    if (!g_navdialogs.navigatefavourites(this, picked)) return false;
    folder = picked;
    return true;
  } catch (...) {
    return false;
  }
}

bool tbasicsystem::newfolder(const std::string& folder, std::string& made) {
  try {
    if (!g_navdialogs.newfolder) return notavailable("New folder");
    return g_navdialogs.newfolder(this, folder, made);
  } catch (...) {
    return false;
  }
}

bool tbasicsystem::editfolderimage(const std::string& folder) {
  try {
    if (!g_navdialogs.editfolderimage) return notavailable("Folder image");
    return g_navdialogs.editfolderimage(this, folder);
  } catch (...) {
    return false;
  }
}
