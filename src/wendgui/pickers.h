// The window system's file and picker dialogs. The parts that need no control of their own live
// here (the New Folder question, the static colours and the colour history with its file
// "colhis.txt"); the windows built from the controls unit's navigator, list, colour page and
// small-image editor are made by that unit, which fills this one seam when it registers its
// classes. A build without those controls answers every such dialog as cancelled.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class tbasicsystem;
class tstr8;

struct gui__pickerseam {
  // The navigator dialog: mode "open", "save" or "fav". True with the chosen file (or favourite)
  // when accepted; the options gain the chosen format option. The format index is always written.
  bool (*filedialog)(tbasicsystem* s, std::string& file, int32_t& formatindex, int32_t parseflag, bool preview,
                     std::string& options, const std::string& caption, const std::string& historyname,
                     const std::string& mode, const std::string& folder, const std::string& formats) = nullptr;
  // The font list over the given menu data (one item per font, its code the font name); true with
  // the chosen font's name.
  bool (*fontlist)(tbasicsystem* s, tstr8* items, std::string& name) = nullptr;
  // The colour picker window: the colour page opened on the colour and the page name ("matrix" or
  // "static"); true with the edited colour and the page shown last when accepted.
  bool (*pickcolor)(tbasicsystem* s, int32_t& colour, bool alphamode, std::string& page) = nullptr;
  // The folder picture editor; true when accepted and saved.
  bool (*editfolderimage)(tbasicsystem* s, const std::string& folder) = nullptr;
  // Refills the Options window's scheme, background and frame lists (nothing without that window).
  void (*filloptionlists)(tbasicsystem* s) = nullptr;
};
void gui__setpickerseam(const gui__pickerseam& p);
const gui__pickerseam& gui__pickers();
// Tests: the colour and page the picker last gave are forgotten, as at the start of a run.
void gui__pickerstestreset();

// The format lists of the image and cursor prompts.
extern const char* const gui__openimageformats;
extern const char* const gui__saveimageformats;
extern const char* const gui__saveimagealphaformats;
extern const char* const gui__saveimageanimatedformats;
extern const char* const gui__opencursorformats;
extern const char* const gui__opencursorimageformats;

// One of the 70 named static colours.
struct gui__namedcolour {
  std::string name;
  int32_t colour = 0;
};
const std::vector<gui__namedcolour>& gui__staticcolortable();

// The colour history as red, green, blue and alpha parts, newest first.
struct gui__historycolour {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const gui__historycolour& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
constexpr int32_t gui__historymax = 100;
// Appends the colours of the history file's text to the table: lenient lines, no duplicates, at
// most gui__historymax colours in all.
void gui__parsecolorhistory(const std::string& text, std::vector<gui__historycolour>& table);
// The file form: "RRR,GGG,BBB,AAA" lines ended by CR LF.
std::string gui__colorhistorytext(const std::vector<gui__historycolour>& table);
// "colhis.txt" in the program's settings folder.
std::string gui__colorhistoryfile();
