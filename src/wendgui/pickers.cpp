// The window system's picker dialogs: the font list, the static colours, the colour history and
// its file, and the colour picker window around the colour page.
#include "wendgui/pickers.h"

#include <algorithm>

#include "wendgui/menudata.h"
#include "wendgui/services.h"
#include "wendgui/system.h"
#include "wendio/files.h"
#include "wendroot/numtext.h"
#include "wendroot/str.h"
#include "wendshell/fontlists.h"
#include "wendshell/storage.h"

namespace {

// Turns fonts, named colours and remembered colours into menu data, has a window show it and hands
// the choice back. The windows come from outside, through the hooks in g_pickers and the popup
// menu seam; a hook that is not set answers as a cancelled dialog. The caller's font or colour
// changes only once something was chosen. Adding to, editing and showing the colour history share
// one method that reads the file afresh on each call, and an accepted pick from the picker window
// ends by adding its colour there.
gui__pickerseam g_pickers;

// Program-wide for the run: the colour the picker last gave and the page it showed last.
int32_t g_lastcolour = 0;
std::string g_lastpage = "matrix";

// Lies above 0xFFFFFF, so no plain colour without alpha can equal it.
constexpr int32_t kno = 0x1FFFFFFF;

int32_t clampbyte(int32_t v) { return std::clamp(v, 0, 255); }

// Red sits in the lowest byte and alpha in the highest. The shifts are unsigned because an alpha
// of 128 or more reaches the sign bit: opaque red (255, 0, 0, 255) becomes 0xFF0000FF, which is
// negative as an int32_t.
int32_t colourof(const gui__historycolour& c) {
  return (int32_t)((uint32_t)c.r | (uint32_t)c.g << 8 | (uint32_t)c.b << 16 | (uint32_t)c.a << 24);
}

std::string three(int32_t v) { return num__inttotextzeros(v, 3); }

// A menu data buffer freed on every path.
struct menubuffer {
  // The struct must not be copied: a copy would hold the same pointer and both destructors would
  // free it.
  tstr8* data = str__new();
  ~menubuffer() { str__free(data); }
};

// Resets the three results before the menu runs, so a caller can take second == kno as no colour
// delivered. Without an installed popup seam, gui__popupmenu supplies a function that just returns
// false.
bool showpopup(tbasicsystem* s, tstr8* data, int32_t placement, const std::string& name, int32_t& value,
               std::string& code, int32_t& second) {
  const gui__popupmenuseam& p = gui__popupmenu();
  value = 0;
  second = kno;
  code.clear();
  return p.show && p.show(s, 0, placement, data, name, 0, value, code, second);
}

}  // namespace

// The installed hooks stay as they are.
void gui__pickerstestreset() {
  g_lastcolour = 0;
  g_lastpage = "matrix";
}

// Replaces the whole set of hooks: one left null in p is gone afterwards, even if an earlier call
// had set it.
void gui__setpickerseam(const gui__pickerseam& p) { g_pickers = p; }
const gui__pickerseam& gui__pickers() { return g_pickers; }

// ---- font list --------------------------------------------------------------------------------------

bool tbasicsystem::fontlistex(std::string& fontname, bool screen, bool placeholders, bool printer) {
  try {
    if (!g_pickers.fontlist) return false;
    menubuffer names, items;
    // Printer goes before placeholders here, the reverse of this method's own parameters. All
    // three are bools, so a swap would compile without a warning.
    sys__fontlist(names.data, screen, printer, placeholders);
    gui__menustart(items.data);
    const std::string text = names.data->text();
    int32_t position = 0;
    // Splits at LF, drops a CR before it and skips blank lines. The position advances only for
    // items really added: "Arial\r\n\r\nTahoma" gives Arial position 0 and Tahoma position 1.
    for (size_t i = 0; i < text.size();) {
      size_t e = text.find('\n', i);
      if (e == std::string::npos) e = text.size();
      std::string line = text.substr(i, e - i);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) gui__menuitem(items.data, 96, line, "Select font", line, position++, gui__menunoshortcut, true);
      i = e + 1;
    }
    gui__menufinish(items.data);
    // The hook edits a copy, so a cancel or an exception leaves fontname as it was.
    std::string chosen = fontname;
    if (!g_pickers.fontlist(this, items.data, chosen)) return false;
    fontname = chosen;
    return true;
  } catch (...) {
    return false;
  }
}

// ---- static colours ---------------------------------------------------------------------------------

const std::vector<gui__namedcolour>& gui__staticcolortable() {
  // Built on first use and kept for the rest of the run, so the returned reference stays valid.
  static const std::vector<gui__namedcolour> table = [] {
    struct entry {
      const char* name;
      int32_t offset;
    };
    struct group {
      int32_t r, g, b;
      std::vector<entry> entries;
    };
    // Each group is a base colour with named offsets. The order here is the order in the menu.
    const std::vector<group> groups = {
        {255, 0, 0, {{"Pastel Red", 100}, {"Red", 0}, {"Red 2", -50}, {"Maroon", -127}, {"Maroon 2", -150},
                     {"Maroon 3", -200}}},
        {0, 255, 0, {{"Pastel Lime", 100}, {"Lime", 0}, {"Lime 2", -50}, {"Green", -127}, {"Green 2", -150},
                     {"Green 3", -200}}},
        {0, 0, 255, {{"Pastel Blue", 100}, {"Blue", 0}, {"Blue", -50}, {"Navy", -127}, {"Navy 2", -150},
                     {"Navy 3", -200}}},
        {255, 0, 255, {{"Pastel Fuchisa", 100}, {"Fuchisa", 0}, {"Fuchisa 2", -50}, {"Purple", -127},
                       {"Purple 2", -150}, {"Purple 3", -200}}},
        {255, 255, 0, {{"Pastel Yellow", 100}, {"Yellow", 0}, {"Yellow 2", -50}, {"Olive", -127}, {"Olive 2", -150},
                       {"Olive 3", -200}}},
        {0, 255, 255, {{"Pastel Aqua", 100}, {"Aqua", 0}, {"Aqua 2", -50}, {"Teal", -127}, {"Teal 2", -150},
                       {"Teal 3", -200}}},
        {255, 128, 0, {{"Pastel Orange", 100}, {"Orange", 20}, {"Orange 2", 0}, {"Orange 3", -50}}},
        {255, 198, 255, {{"Pink", 20}, {"Pink 2", 0}, {"Pink 3", -50}, {"Pink 4", -127}}},
        {0, 128, 255, {{"Sea Blue", 60}, {"Sea Blue 2", 20}, {"Sea Blue 3", 0}, {"Sea Blue 4", -50}}},
        {128, 255, 0, {{"Natural Green", 60}, {"Natural Green 2", 20}, {"Natural Green 3", 0},
                       {"Natural Green 4", -50}}},
        {128, 255, 128, {{"Alternative Green", 60}, {"Alternative Green 2", 20}, {"Alternative Green 3", 0},
                         {"Alternative Green 4", -50}}},
        {128, 64, 0, {{"Pastel Brown", 100}, {"Brown", 20}, {"Brown 2", 0}, {"Brown 3", -50}}},
        {255, 0, 128, {{"Alternative Pink", 20}, {"Alternative Pink 2", 0}, {"Alternative Pink 3", -50}}},
        {128, 0, 255, {{"Alternative Purple", 50}, {"Alternative Purple 2", 0}, {"Alternative Purple 3", -50}}},
    };
    std::vector<gui__namedcolour> out = {{"White", 0xFFFFFF}, {"Silver", 0xC0C0C0}, {"Gray", 0x808080}, {"Black", 0}};
    for (const group& g : groups)
      for (const entry& e : g.entries) {
        // The same offset goes to all three channels, each clamped by itself. "Orange" is 255,
        // 128, 0 with offset 20: red stays at 255, green becomes 148 and blue 20, packed as
        // 0x1494FF.
        const int32_t r = clampbyte(g.r + e.offset), gr = clampbyte(g.g + e.offset), b = clampbyte(g.b + e.offset);
        out.push_back({e.name, r | gr << 8 | b << 16});
      }
    return out;
  }();
  return table;
}

bool tbasicsystem::staticcolors(int32_t& colour) {
  try {
    menubuffer m;
    gui__menustart(m.data);
    gui__menuheading(m.data, 0, "Static Colors", "List of static colors");
    for (const gui__namedcolour& c : gui__staticcolortable())
      gui__menuitemalt(m.data, 46, c.colour, c.name, "Click to use color", "color", 100, gui__menunoshortcut, true);
    gui__menufinish(m.data);
    int32_t value = 0, second = kno;
    std::string code;
    // The chosen colour comes back in second, while code only tells which kind of item was
    // clicked.
    if (!showpopup(this, m.data, 1, "popcolorstatic", value, code, second) || code != "color" || second == kno)
      return false;
    colour = second;
    return true;
  } catch (...) {
    return false;
  }
}

// ---- colour history ---------------------------------------------------------------------------------

std::string gui__colorhistoryfile() {
  std::string folder;
  // The file name is appended directly, so the folder text has to end with its separator.
  app__settingsfolder(true, folder);
  return folder + "colhis.txt";
}

void gui__parsecolorhistory(const std::string& text, std::vector<gui__historycolour>& table) {
  size_t i = 0;
  // The limit counts what the table held on entry, so a colour put in before parsing pushes the
  // last of 100 other lines out.
  while (i < text.size() && (int32_t)table.size() < gui__historymax) {
    size_t e = text.find_first_of("\r\n", i);
    if (e == std::string::npos) e = text.size();
    const std::string line = text.substr(i, e - i);
    i = e + 1;
    std::vector<int32_t> parts;
    // Blank parts are skipped, not read as zero, so later numbers move up: "10,,20" gives red 10
    // and green 20. Numbers are clamped to 0..255.
    for (size_t p = 0; p <= line.size();) {
      size_t c = line.find(',', p);
      if (c == std::string::npos) c = line.size();
      const std::string part = line.substr(p, c - p);
      if (part.find_first_not_of(" \t") != std::string::npos) parts.push_back(clampbyte(num__texttoint(part)));
      p = c + 1;
    }
    // Two numbers are the least that make a colour: "12,34" reads as 12, 34, 0 with alpha 255. The
    // empty piece between CR and LF also ends here.
    if (parts.size() < 2) continue;
    gui__historycolour h;
    h.r = (uint8_t)parts[0];
    h.g = (uint8_t)parts[1];
    h.b = (uint8_t)(parts.size() >= 3 ? parts[2] : 0);
    h.a = (uint8_t)(parts.size() >= 4 ? parts[3] : 255);
    // The first occurrence wins. A colour placed in the table before parsing therefore keeps its
    // place at the top, and its older line in the file is dropped.
    if (std::find(table.begin(), table.end(), h) == table.end()) table.push_back(h);
  }
}

std::string gui__colorhistorytext(const std::vector<gui__historycolour>& table) {
  std::string out;
  for (const gui__historycolour& h : table)
    out += three(h.r) + "," + three(h.g) + "," + three(h.b) + "," + three(h.a) + "\r\n";
  return out;
}

bool tbasicsystem::colorhistorylist(int32_t& colour, bool add, bool withalpha, bool edit) {
  try {
    std::vector<gui__historycolour> table;
    // The no-colour value is never kept; without alpha a negative value means none too. A plain
    // colour is kept opaque, as a line without alpha reads.
    const bool none = colour == kno || (!withalpha && colour < 0);
    // The new colour goes in ahead of the file's lines, which makes it the newest entry.
    if (add && !none) {
      const uint32_t c = (uint32_t)colour;
      table.push_back({(uint8_t)(c & 255), (uint8_t)(c >> 8 & 255), (uint8_t)(c >> 16 & 255),
                       (uint8_t)(withalpha ? c >> 24 : 255)});
    }
    const std::string file = gui__colorhistoryfile();
    std::string text, error;
    // A file that cannot be read counts as an empty history, so the first add can start one.
    if (!io__readtextfile(file, text, error)) text.clear();
    if (edit) {
      // Cancelling the editor returns before anything is written.
      if (!edittext(text, 0, "Type one red,green,blue number per line", "Edit Color History", true)) return false;
    }
    gui__parsecolorhistory(text, table);
    // Adding and editing end here, with the file rewritten in its normal form and colour
    // untouched; the rest is the menu.
    if (add || edit) return io__writetextfile(file, gui__colorhistorytext(table), error);

    menubuffer m;
    gui__menustart(m.data);
    gui__menuheading(m.data, 0, "Color History", "History of colors");
    for (const gui__historycolour& h : table) {
      std::string caption = three(h.r) + "r, " + three(h.g) + "g, " + three(h.b) + "b";
      if (withalpha) caption += ", " + three(h.a) + "a";
      // Without alpha the top byte is masked off, so opaque red is offered as 0x0000FF and not as
      // a negative number.
      const int32_t c = withalpha ? colourof(h) : (colourof(h) & 0xFFFFFF);
      gui__menuitemalt(m.data, 46, c, caption, "Click to use color", "color", 100, gui__menunoshortcut, true);
    }
    if (!table.empty()) gui__menuseparator(m.data);
    gui__menuitemvalue(m.data, 15, "Edit History...", "Edit color history", "edit", 100, true);
    gui__menufinish(m.data);
    int32_t value = 0, second = kno;
    std::string code;
    if (!showpopup(this, m.data, 2, "popcolorhistory", value, code, second)) return false;
    // Calls back into this method with edit set. A true result then means that the edited history
    // was written; colour keeps its value.
    if (code == "edit") return colorhistoryedit();
    if (code != "color") return false;
    colour = second;
    return true;
  } catch (...) {
    return false;
  }
}

bool tbasicsystem::colorhistory(int32_t& colour, bool withalpha) {
  int32_t c = colour;
  if (!colorhistorylist(c, false, withalpha, false)) return false;
  colour = c;
  return true;
}

bool tbasicsystem::colorhistoryadd(int32_t colour, bool withalpha) {
  return colorhistorylist(colour, true, withalpha, false);
}

bool tbasicsystem::colorhistoryedit() {
  // Needed only for the reference parameter: with edit set, the method returns before it would
  // write a colour.
  int32_t c = kno;
  return colorhistorylist(c, false, false, true);
}

// ---- colour picker ----------------------------------------------------------------------------------

bool tbasicsystem::pickcolorex(int32_t& colour, bool option) {
  try {
    if (!g_pickers.pickcolor) return false;
    int32_t c = colour;
    std::string page = g_lastpage;
    if (!g_pickers.pickcolor(this, c, option, page)) return false;
    g_lastcolour = c;
    // Any page name other than "static" is stored as "matrix", so the next opening gets one of
    // these two.
    g_lastpage = page == "static" ? page : "matrix";
    colour = c;
    // The result is ignored on purpose of the flow: the pick is already accepted, and a history
    // that cannot be written does not undo it. The same option serves as alpha mode in the window
    // and in the history.
    colorhistoryadd(c, option);
    return true;
  } catch (...) {
    return false;
  }
}

// ---- folder picture and Options lists ---------------------------------------------------------------

bool tbasicsystem::editfolderimage(const std::string& folder) {
  try {
    return g_pickers.editfolderimage && g_pickers.editfolderimage(this, folder);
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
