// The window system's file dialogs: every open, save and favourites prompt is the one navigator
// dialog with a caption, a mode and a format list of its own; and the New Folder question.
#include <algorithm>

#include "wendgui/pickers.h"
#include "wendgui/system.h"
#include "wendio/folders.h"
#include "wendio/paths.h"
#include "wendshell/storage.h"

// Every prompt for opening, saving or choosing a favourite ends in `tbasicsystem::filedialog`,
// which calls the dialog plugged in through `gui__pickers()`. The methods around it differ in
// caption, mode, start folder, preview and format list, and the constants here are those lists.
// File name and options go in as the starting values and come back changed only when the user
// accepts. `newfolder` stands apart: it asks for a text in a loop and makes the folder itself.
const char* const gui__openimageformats =
    "png+gif+jpg+jif+jpeg+bmp+dib+emf+ico+cur+ani+tga+ppm+pgm+pbm+pnm+xbm+tea+img32+san+rle6+rle8+rle32+wmf+tj32;"
    "png;gif;jpg;jif;jpeg;tj32;bmp;dib;ico;cur;ani;tea;tga;ppm;pgm;pbm;pnm;xbm;img32;san;rle6;rle8;rle32;wmf;emf;*;";
// Saving offers single extensions only, with no joined entry and no "*". The formats wmf and emf
// can be opened but are not in this list.
const char* const gui__saveimageformats =
    "png;gif;jpg;jif;jpeg;tj32;bmp;dib;ico;cur;ani;tea;tga;ppm;pgm;pbm;pnm;xbm;san;rle6;rle8;rle32;img32;";
const char* const gui__saveimagealphaformats = "png;bmp;dib;tea;tga;ppm;pnm;san;rle6;rle8;rle32;img32;";
const char* const gui__saveimageanimatedformats = "ani;gif;tj32;san;img32;";
// A semicolon ends an entry and a plus joins several extensions in one, so this list offers both
// kinds together first and then each alone.
const char* const gui__opencursorformats = "cur+ani;cur;ani;";
const char* const gui__opencursorimageformats =
    "cur+ani+ico+png+gif+san+tea+img32;cur;ani;ico;png;gif;tea;img32;rle6;rle8;rle32;san;";

namespace {

// The standard folder is asked for only when the caller gave none.
std::string orfolder(const std::string& given, void (*standard)(bool, std::string&)) {
  if (!given.empty()) return given;
  std::string f;
  standard(true, f);
  return f;
}

// The space is added only with a suffix: "Open" and "Text" give "Open Text", while an empty suffix
// gives "Open" with no trailing space.
std::string suffixed(const std::string& caption, const std::string& suffix) {
  return suffix.empty() ? caption : caption + " " + suffix;
}

}  // namespace

bool tbasicsystem::filedialog(std::string& file, int32_t& formatindex, int32_t parseflag, bool preview,
                              std::string& options, const std::string& caption, const std::string& historyname,
                              const std::string& mode, const std::string& folder, const std::string& formats) {
  try {
    const gui__pickerseam& p = gui__pickers();
    // With no dialog plugged in, the answer is false, the same as for a cancelled dialog or an
    // exception; callers cannot tell these apart.
    if (!p.filedialog) return false;
    // The dialog works on copies, so a cancel leaves the caller's file and options as they were.
    // The format index is handed over directly and has no such protection.
    std::string f = file, o = options;
    if (!p.filedialog(this, f, formatindex, parseflag, preview, o, caption, historyname, mode, folder, formats))
      return false;
    file = f;
    options = o;
    return true;
  } catch (...) {
    return false;
  }
}

bool tbasicsystem::openimage(std::string& file, int32_t& formatindex, const std::string& folder) {
  std::string scrap;
  return filedialog(file, formatindex, 0, true, scrap, "Open Image", "", "open", orfolder(folder, app__imagesfolder),
                    gui__openimageformats);
}

bool tbasicsystem::saveimagefull(std::string& file, const std::string& folder, std::string& options, bool alpha,
                                 bool animated, const std::string& suffix) {
  int32_t format = 0;
  // Animated wins over alpha when both are set.
  const char* list = animated ? gui__saveimageanimatedformats : alpha ? gui__saveimagealphaformats
                                                                     : gui__saveimageformats;
  return filedialog(file, format, 0, true, options, "Save Image" + suffix, "", "save",
                    orfolder(folder, app__imagesfolder), list);
}

// `withimages` does two things: it widens the format list and turns the preview on.
bool tbasicsystem::opencursor(std::string& file, int32_t& formatindex, bool withimages, const std::string& folder) {
  std::string scrap;
  return filedialog(file, formatindex, 0, withimages, scrap, "Open Cursor", "", "open",
                    orfolder(folder, app__cursorsfolder),
                    withimages ? gui__opencursorimageformats : gui__opencursorformats);
}

// The folder is passed as given, so an empty one stays empty; no standard folder takes its place
// as it does for images and cursors.
bool tbasicsystem::openfilefull(std::string& file, int32_t& formatindex, const std::string& folder,
                                const std::string& formats, const std::string& suffix, bool preview) {
  std::string scrap;
  return filedialog(file, formatindex, 0, preview, scrap, suffixed("Open", suffix), "", "open", folder, formats);
}

bool tbasicsystem::savefilefull(std::string& file, const std::string& formats, std::string& options,
                                const std::string& folder, const std::string& suffix, int32_t parseflag,
                                bool preview) {
  // The chosen format index ends here, so the caller has only the file name and the options to go
  // by.
  int32_t format = 0;
  return filedialog(file, format, parseflag, preview, options, suffixed("Save", suffix), "", "save", folder, formats);
}

bool tbasicsystem::navigateex(std::string& name, const std::string& folder, std::string& options,
                              const std::string& mode, const std::string& caption, const std::string& historyname) {
  int32_t format = 0;
  // No format list and no preview: the mode and the caption decide what this dialog is for.
  return filedialog(name, format, 0, false, options, caption, historyname, mode, folder, "");
}

bool tbasicsystem::navigatefavourites(std::string& name) {
  std::string scrap;
  return navigate(name, "", scrap, "fav");
}

// Asks for a folder name until a folder is made under it or the user gives up. A name of dots
// alone would name the folder itself or the one above it, so it is refused like any other name
// that cannot be made.
bool tbasicsystem::newfolder(const std::string& parent, std::string& made) {
  try {
    // Cleared before `parent` is read, so one string must not be passed for both. On a false
    // result `made` is empty.
    made.clear();
    if (parent.empty()) return false;
    const std::string base = io__asfolder(parent);
    // Lives outside the loop, so a refused name, already cleaned, goes into the next question for
    // the user to correct.
    std::string name;
    while (true) {
      if (!querytext(name, 510, 70, "Create Folder", "", "Type a name for the folder", "Folder Name", "New Folder"))
        return false;
      if (name.empty()) return false;
      name = io__safefilename(name);
      // True for "..", false for "..a", and also true for an empty name, which cleaning may leave
      // behind.
      const bool dotsonly = name.find_first_not_of('.') == std::string::npos;
      const std::string path = io__addslash(base + name);
      // The folder is made last in the condition, so a refused name never reaches the disk.
      if (!name.empty() && !dotsonly && io__makefolder(path)) {
        made = path;
        return true;
      }
      showerror("", "Failed to create folder \"" + name + "\"");
    }
  } catch (...) {
    return false;
  }
}
