// The window system's picker dialogs: the colour picker window, the static colours and the colour
// history lists, the image and file prompts, and the refill of the Options lists. The dialogs are
// built by a later part, which fills this seam; until then each entry answers as a cancelled
// dialog (false, nothing changed), since there is no dialog to show.
#pragma once
#include <cstdint>
#include <string>

class tbasicsystem;

struct gui__pickerseam {
  // The colour picker window (the colour editing page as a dialog); true with the colour when the
  // user confirmed. The alpha flag edits the alpha byte too.
  bool (*pickcolor)(tbasicsystem* s, int32_t& colour, bool alphamode) = nullptr;
  // The "Static Colors" list and the colour history list: true with the chosen colour.
  bool (*staticcolors)(tbasicsystem* s, int32_t& colour) = nullptr;
  bool (*colorhistory)(tbasicsystem* s, int32_t& colour, bool alphamode) = nullptr;
  // The "Open Image" and "Save Image" prompts and the file save prompt (formats such as "ycs;"):
  // true with the chosen file name.
  bool (*openimage)(tbasicsystem* s, std::string& filename, int32_t& formatindex, const std::string& folder) = nullptr;
  bool (*saveimage)(tbasicsystem* s, std::string& filename, const std::string& folder, std::string& options) = nullptr;
  bool (*savefile)(tbasicsystem* s, std::string& filename, const std::string& formats, std::string& options,
                   const std::string& folder) = nullptr;
  // Refills the Options window's scheme, background and frame lists (nothing without that window).
  void (*filloptionlists)(tbasicsystem* s) = nullptr;
};
void gui__setpickerseam(const gui__pickerseam& p);
const gui__pickerseam& gui__pickers();
