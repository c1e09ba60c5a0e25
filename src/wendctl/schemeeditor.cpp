// The colour-scheme editor.
#include "wendctl/schemeeditor.h"

#include <algorithm>
#include <typeinfo>

#include "wendctl/colourpick.h"
#include "wendctl/look.h"
#include "wendfast/wendfast.h"
#include "wendgui/clipboard.h"
#include "wendgui/gui.h"
#include "wendgui/looks.h"
#include "wendgui/pickers.h"
#include "wendgui/seams.h"
#include "wendgui/syssettings.h"
#include "wendgui/system.h"
#include "wendimg/colours.h"
#include "wendio/files.h"
#include "wendroot/numtext.h"
#include "wendroot/str.h"
#include "wendroot/txt.h"
#include "wendroot/track.h"
#include "wendroot/vars8.h"
#include "wendshell/storage.h"

namespace {

// The file name the "Save As" prompt offers next; shared by every editor of the run.
std::string& rememberedname() {
  // Built on the first call and empty until "?pastenew" fills it. Callers get a reference and
  // assign through it.
  static std::string name;
  return name;
}

// Callers append a file name straight to the result, as in schemesfolder() + "Untitled.ycs", so it
// has to end with a path separator.
std::string schemesfolder() {
  std::string folder;
  app__schemesfolder(true, folder);
  return folder;
}

// The file's name without folder and extension.
std::string barestem(const std::string& file) {
  // Only the last dot counts: "C:\sets\blue.v2.ycs" gives "blue.v2". The colon is a separator too,
  // so "C:blue.ycs" gives "blue", and a name without a dot is kept whole.
  const size_t slash = file.find_last_of("\\/:");
  std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

}  // namespace

// The base is created with finish false, so that finishcreate runs once, after the fields below
// have their values. A derived class can pass false in the same way and finish later itself.
tbasiccontrol* tbasiccolors::createex(tobjectex* p, bool finish) {
  tbasiccontrol::createex(p, false);
  // The exact type is tested so that an object of a derived class is not counted under 126;
  // destroy makes the same test, which keeps the count balanced.
  if (typeid(*this) == typeid(tbasiccolors)) track__add(126, 1);
  caption.clear();
  bordersize = 0;
  standardcolors = true;
  selected = -1;
  columns = 4;
  // The seen values start at -1 and the counts at 0, so they differ and the first timer run lays
  // out and repaints.
  layoutseen = -1;
  layoutcount = 0;
  paintseen = -1;
  paintcount = 0;
  modified = false;
  followscheme = false;
  showcaptions = true;
  pickable = true;
  compact = false;
  clickreports = false;
  clear();
  if (finish) finishcreate();
  return this;
}

void tbasiccolors::destroy() {
  // Read before the base destroy, so that nothing of the object is needed once the base has torn
  // it down.
  const bool exact = typeid(*this) == typeid(tbasiccolors);
  tbasiccontrol::destroy();
  if (exact) track__add(126, -1);
}

// ---- the list ---------------------------------------------------------------------------------------------

void tbasiccolors::recount() {
  // lastrow is 0 both for an empty list and for one with just row 0 in use; rowcount tells the two
  // apart.
  rowcount = 0;
  lastrow = 0;
  for (int32_t i = 0; i < ctl__colorrows; ++i)
    if (isused(i)) {
      ++rowcount;
      lastrow = i;
    }
}

// An empty caption marks a free row, which is why a row without a caption is refused. The first
// free row is taken, and when the table is full the new row is dropped without a report.
void tbasiccolors::addrow(bool heading, const std::string& cap, int32_t spare, int32_t colour, int32_t code,
                          const std::string& h, const std::string& extra) {
  if (cap.empty()) return;
  for (tcolorrow& r : rows)
    if (r.caption.empty()) {
      r = tcolorrow{heading ? 1 : 0, cap, extra, code, h, colour, spare};
      break;
    }
  recount();
  asklayout();
  askrepaint();
}

void tbasiccolors::clear() {
  for (int32_t i = 0; i < ctl__colorrows; ++i) {
    rows[i] = tcolorrow{};
    // Edges are inclusive, so right and bottom at -1 describe an empty area that no pointer
    // position can hit.
    rowrects[i] = tarea{0, 0, -1, -1};
  }
  rowcount = 0;
  lastrow = 0;
  selected = -1;
  asklayout();
  askrepaint();
}

// Builds the full editor list. The codes link the rows to the scheme text and to generate: 1 and 2
// for the frame, 100 to 108 for the title, 50 to 58 for the standard set, 200 to 205 for the
// generators.
void tbasiccolors::buildlist() {
  clear();
  followscheme = showcaptions = pickable = true;
  compact = clickreports = false;
  columns = 2;
  // The order is shared with hints and with the values table in generate: position k is code 100 +
  // k or 50 + k. "Text" at k = 4 is therefore 104 for the title and 54 for the standard set, and
  // moving an entry means changing all three tables.
  static const char* const captions[9] = {"Background", "Border",       "Highlight", "Hover",         "Text",
                                          "Text Highlight", "Text Disable", "Disable", "Disable Border"};
  static const char* const hints[9] = {"background color", "border color",         "highlight color",
                                       "hover color",      "text color",           "text highlight color",
                                       "text disable color", "disable color",      "disable border color"};
  addheading("Frame Colors", "Window frame colors");
  additem("Frame", 1, "Frame color");
  additem("Frame 2", 2, "Frame color 2");
  addheading("Title Colors", "Title colors");
  for (int32_t k = 0; k < 9; ++k) additem(captions[k], 100 + k, std::string("Title ") + hints[k]);
  addheading("Standard Colors", "Standard colors");
  for (int32_t k = 0; k < 9; ++k) additem(captions[k], 50 + k, std::string("Standard ") + hints[k]);
  addheading("Special Color Generators", "Color Generators");
  // A generator row has a colour of its own like other items, but changing it through setrowcolor
  // also rewrites the rows of its groups.
  additem("Frame", 200, "Select a single color and generate all Frame colors automatically");
  additem("Title", 201, "Select a single color and generate all Title colors automatically");
  additem("Standard", 202, "Select a single color and generate all Standard colors automatically");
  additem("All in one", 203, "Select a single color and generate all Frame, Title and Standard colors automatically");
  additem("Dark + Light", 204,
          "Select a single color and generate all Frame, Title (darker) and Standard (lighter) colors automatically");
  additem("Light + Dark", 205,
          "Select a single color and generate all Frame, Title (lighter) and Standard (darker) colors automatically");
}

// 0 is a valid count: arrange then uses the number of rows in use as the column count. An
// unchanged value returns early, without a new layout.
void tbasiccolors::setcolumns(int32_t n) {
  n = std::clamp(n, 0, 500);
  if (n == columns) return;
  columns = n;
  asklayout();
  askrepaint();
}

int32_t tbasiccolors::rowcolor(int32_t row) const {
  return row >= 0 && row < ctl__colorrows ? rows[row].color : 0;
}

// The first row in use with this code wins, and row is left untouched when none is found.
bool tbasiccolors::findcode(int32_t code, int32_t& row) const {
  for (int32_t i = 0; i < ctl__colorrows; ++i)
    if (isused(i) && rows[i].code == code) {
      row = i;
      return true;
    }
  return false;
}

// Sets one colour without running a generator, unlike setrowcolor. loadsets depends on that:
// loading codes 200 to 205 must not overwrite the colours loaded just before them.
void tbasiccolors::setcodecolor(int32_t code, int32_t colour) {
  int32_t row = -1;
  if (!findcode(code, row) || rows[row].color == colour) return;
  rows[row].color = colour;
  askrepaint();
  modified = true;
}

// Derives a group's colours from c. It writes the rows directly and neither asks for a repaint nor
// sets modified; setrowcolor does both once its generate calls are done.
void tbasiccolors::generate(const std::string& group, const std::string& style, int32_t c) {
  int32_t f1 = rgb__shade(c, -80), f2 = rgb__shade(c, 20);
  // Whichever way the two shades came out, the one with the lower grey value goes to code 1 and
  // the other to code 2.
  if (rgb__grey(f2) < rgb__grey(f1)) std::swap(f1, f2);
  const int32_t t = rgb__shade(c, -120);
  int32_t g, hi, th;
  // g is the group's background, hi its highlight and th its highlighted text; the style sets how
  // far these are shaded, while the text colour t is the same for all styles.
  if (style == "dark") {
    g = rgb__shade(c, -40);
    hi = rgb__shade(t, 20);
    th = rgb__shade(g, 50);
  } else if (style == "light") {
    g = rgb__shade(c, 30);
    hi = rgb__shade(t, 10);
    th = rgb__shade(g, 30);
  } else {
    g = rgb__shade(c, 0);
    hi = rgb__shade(t, 10);
    th = rgb__shade(g, 30);
  }
  // The order follows the captions in buildlist. hi appears twice on purpose of that order:
  // position 2 is "Highlight" and position 3 is "Hover", so both get the same colour.
  const int32_t values[9] = {g,  rgb__shade(g, -30), hi, hi, t, th, rgb__shade(g, -80), rgb__shade(g, -40),
                             rgb__shade(g, -50)};
  // A code that has no row is skipped, so a list with just some of the codes can be generated as
  // well.
  auto put = [&](int32_t code, int32_t colour) {
    int32_t row = -1;
    if (findcode(code, row)) rows[row].color = colour;
  };
  if (group == "frame") {
    put(1, f1);
    put(2, f2);
  } else {
    // A group other than "frame" and "title" is taken as the standard set.
    const int32_t base = group == "title" ? 100 : 50;
    for (int32_t k = 0; k < 9; ++k) put(base + k, values[k]);
  }
}

// gen matters only when the colour is unchanged. A new colour on a generator row runs the
// generator in either case, so dragging with gen false still updates the groups.
void tbasiccolors::setrowcolor(int32_t row, int32_t colour, bool gen) {
  try {
    if (row < 0 || row >= ctl__colorrows) return;
    const bool same = rows[row].color == colour;
    rows[row].color = colour;
    const int32_t code = rows[row].code;
    // Setting the same colour does nothing, except on a generator row with gen true: confirming
    // its present colour builds the groups again, which may have been edited one by one since.
    if (same && (!gen || code < 200)) return;
    switch (code) {
      case 200: generate("frame", "", colour); break;
      case 201: generate("title", "", colour); break;
      case 202: generate("standard", "", colour); break;
      case 203:
        generate("frame", "", colour);
        generate("title", "", colour);
        generate("standard", "", colour);
        break;
      // The two mixed generators differ just in which set gets which style: 204 makes the title
      // dark and the standard set light, 205 the reverse.
      case 204:
        generate("frame", "", colour);
        generate("title", "dark", colour);
        generate("standard", "light", colour);
        break;
      case 205:
        generate("frame", "", colour);
        generate("title", "light", colour);
        generate("standard", "dark", colour);
        break;
      default: break;
    }
    askrepaint();
    modified = true;
  } catch (...) {
  }
}

void tbasiccolors::loadsets(const tvirtualinfo& standard, const tvirtualinfo& title, const int32_t* generators) {
  // The scheme text of the two sets holds the frame pair (the title set's last), the standard and
  // title colours and the generator colours under their codes.
  std::string text;
  color__schemefromsets(&standard, &title, generators, text);
  // First and last code of each range, both included.
  static const int32_t groups[][2] = {{1, 2}, {50, 58}, {100, 108}, {200, 205}};
  for (const auto& g : groups)
    for (int32_t code = g[0]; code <= g[1]; ++code) {
      int32_t c = 0;
      // Without generator colours the codes from 200 up are skipped, so those rows keep what they
      // had. A code missing from the text is skipped too, and setcodecolor ignores one that has no
      // row.
      if ((code < 200 || generators) && color__schemevalue(text, code, c)) setcodecolor(code, c);
    }
}

void tbasiccolors::loadscheme(const std::string& name) {
  try {
    tvirtualinfo standard, title;
    // Six values, one for each generator code from 200 to 205, zero until the scheme fills them.
    int32_t generators[6] = {};
    color__schemebyname(name, &standard, &title, generators);
    loadsets(standard, title, generators);
  } catch (...) {
  }
}

// Answers whether the text could be read as a scheme, not whether a colour changed. It is parsed
// before a row is touched, so unreadable text leaves the list as it was.
bool tbasiccolors::pastescheme(const std::string& text) {
  try {
    std::string scheme;
    if (!color__parsescheme(text, scheme)) return false;
    bool changed = false;
    for (int32_t i = 0; i < ctl__colorrows; ++i) {
      if (!isitem(i)) continue;
      int32_t c = 0;
      // Colours are written to the rows directly, so a pasted generator colour does not run its
      // generator and the group colours in the text stand.
      if (color__schemevalue(scheme, rows[i].code, c) && c != rows[i].color) {
        rows[i].color = c;
        changed = true;
      }
    }
    if (changed) {
      askrepaint();
      modified = true;
    }
    return true;
  } catch (...) {
    return false;
  }
}

// Headings are left out. The growing text is both input and output of the call, which adds one
// code at a time in row order.
std::string tbasiccolors::schemetext() const {
  std::string text;
  for (int32_t i = 0; i < ctl__colorrows; ++i)
    if (isitem(i)) color__setschemevalue(text, rows[i].code, rows[i].color, text);
  return text;
}

void tbasiccolors::unknownformat() {
  if (system) system->showinformation("", "Unknown format");
}

// The settings are applied first and the option lists filled after that, so the lists are filled
// with the new settings in force.
void tbasiccolors::applyandrefill() {
  gui__applysettings();
  if (system) system->filloptionlists();
}

// Carries out a scheme command or saves the list under a scheme name. Names are matched in lower
// case. changed is set by the branches that store the list's own colours; the clipboard and
// brightness branches apply their results themselves, whatever apply says.
void tbasiccolors::command(const std::string& rawname, bool apply) {
  try {
    if (rawname.empty()) return;
    const std::string name = txt__lower(rawname);
    tvars8* store = gui__sysstore();
    const std::string text = schemetext();
    bool changed = false;
    if (name.compare(0, 7, "?custom") == 0) {
      // The number is held to one digit, so "?custom12" is stored as "?custom9", and the key is
      // rebuilt from that number.
      const int32_t number = std::clamp(num__texttoint(name.substr(7)), 0, 9);
      const std::string key = "?custom" + std::to_string(number);
      // An equal text is not stored again, which leaves changed false and avoids applying the
      // settings for nothing; the timer calls this even when nothing was edited.
      if (store && store->gettext(key) != text) {
        store->settext(key, text);
        changed = true;
      }
    } else if (name == "?paste_and_use") {
      if (store && store->gettext("?paste_and_use") != text) {
        store->settext("?paste_and_use", text);
        changed = true;
      }
    } else if (name[0] != '?') {
      // A scheme file: only a bare name inside the schemes folder, and only a file that exists
      // and can be read.
      if (color__barename(rawname)) {
        // The name as given is used here, not the lower-case copy, so the case of the file name is
        // kept.
        const std::string file = schemesfolder() + rawname + ".ycs";
        tstr8* b = str__new();
        std::string error;
        int64_t size = 0, pos = 0;
        double date = 0;
        if (io__readfilerange(file, b, error, size, pos, (int64_t)text.size(), date) && b->text() != text) {
          tstr8* out = str__new();
          out->addtext(text);
          // Follows the result of the write, so a failed write does not cause the settings to be
          // applied.
          changed = io__writefile(file, out, error);
          obj__freeandnil(out);
        }
        obj__freeandnil(b);
      }
    } else if (name == "?copy") {
      clip__settext(text);
    } else if (name == "?copy.hex") {
      std::string col3;
      color__tocol3(text, col3);
      clip__settext(col3);
    } else if (name == "?paste" || name == "?paste.hex") {
      // The paste goes into the rows after the user agreed. Nothing is stored here: pastescheme
      // sets modified, and the next timer run saves and reports the change.
      if (system && system->queryex("Replace current color scheme with Clipboard color scheme?", "", false,
                                    "Replace")) {
        std::string clip;
        clip__gettext(clip);
        if (!pastescheme(clip)) unknownformat();
      }
    } else if (name == "?pastenew" || name == "?pastenew.hex") {
      if (rememberedname().empty()) rememberedname() = schemesfolder() + "Untitled.ycs";
      std::string file = rememberedname(), options;
      if (system && system->savefile(file, "ycs;", options, schemesfolder())) {
        std::string clip, scheme;
        // The clipboard is read after the prompt and parsed before the write, so content that is
        // no scheme is reported without creating or replacing a file.
        clip__gettext(clip);
        if (!color__parsescheme(clip, scheme)) {
          unknownformat();
        } else {
          tstr8* out = str__new();
          out->addtext(scheme);
          std::string error;
          const bool ok = io__writefile(file, out, error);
          obj__freeandnil(out);
          if (ok) {
            rememberedname() = file;  // offered next time only once it holds the scheme
            // The new file becomes the current scheme by its bare name; an editor that follows the
            // scheme notices the changed setting in its timer and loads it.
            if (store) store->settext("colorname", barestem(file));
            applyandrefill();
          } else if (system) {
            system->showinformation("", error.empty() ? "Task failed" : error);
          }
        }
      }
    } else if (name == "?pasteuse" || name == "?pasteuse.hex" || name == "?pasteuse2" || name == "?pasteuse2.hex") {
      std::string clip, scheme;
      clip__gettext(clip);
      // The two forms differ in the adjustment given to the parser: 10 for "?pasteuse2" and 0 for
      // "?pasteuse". The brightness commands below use the same argument with 10 and -10.
      const bool two = name == "?pasteuse2" || name == "?pasteuse2.hex";
      if (!color__parseschemeex(clip, two ? 10 : 0, scheme)) {
        unknownformat();
      } else {
        if (store) {
          store->settext("colorname", "?paste_and_use");
          store->settext("?paste_and_use", scheme);
        }
        // When this name is already shown, the timer sees no change of name and would not load the
        // new colours, so they are loaded here.
        if (txt__equalnocase(schemename, "?paste_and_use")) loadscheme("?paste_and_use");
        applyandrefill();
      }
    } else if (name == "?brighten" || name == "?brighten.hex" || name == "?darken" || name == "?darken.hex") {
      std::string scheme;
      const bool brighten = name.compare(0, 9, "?brighten") == 0;
      // Starts from the stored scheme and stores the result back, so repeated commands add up.
      // Without a store, or with a stored text that cannot be parsed, nothing happens.
      if (store && color__parseschemeex(store->gettext("?paste_and_use"), brighten ? 10 : -10, scheme)) {
        store->settext("?paste_and_use", scheme);
        if (txt__equalnocase(schemename, "?paste_and_use")) loadscheme("?paste_and_use");
        applyandrefill();
      }
    }
    if (changed && apply) gui__applysettings();
  } catch (...) {
  }
}

// ---- timer, layout and painting ----------------------------------------------------------------------

void tbasiccolors::timer() {
  // The order matters: a change of scheme is dealt with first, then edits are saved and reported,
  // then layout and painting catch up with the requests made until then.
  try {
    if (followscheme) {
      const std::string current = gui__syssetting("colorname");
      if (!txt__equalnocase(schemename, current)) {
        // The colours still in the list belong to the old name, so they are saved under it before
        // the new scheme replaces them. apply is false as the old scheme is no longer the current
        // one.
        command(schemename, false);
        schemename = current;
        loadscheme(current);
        // Loading sets modified through setcodecolor; left set, it would make the step below save
        // and report the loaded colours as an edit by the user.
        modified = false;
      }
    }
    if (modified) {
      // Cleared before the save and the notification, so an edit made by the handler is kept for
      // the next run instead of being lost.
      modified = false;
      if (followscheme) command(schemename, true);
      obj__callnotify(this, onschemechange);
    }
    if (layoutcount != layoutseen) {
      // The count is taken over before the work, so a request made during relayout is seen as new
      // in the next run. Several requests between two runs lead to one layout.
      layoutseen = layoutcount;
      relayout();
    }
    if (paintcount != paintseen) {
      paintseen = paintcount;
      repaint();
    }
  } catch (...) {
  }
}

int32_t tbasiccolors::wantedheight(int32_t width) {
  // The border is counted as at least 1 on both sides. With draw false arrange does not paint, but
  // it does set rowrects for the width asked about; they fit the real width again after the next
  // paint.
  return 2 * std::max(borderwidth(), 1) + arrange(false, width);
}

void tbasiccolors::paint() { arrange(true, width()); }

int32_t tbasiccolors::arrange(bool draw, int32_t controlwidth) {
  tpaintinfo pi;
  getpaintinfo(pi);
  const int32_t b = borderwidth();
  const int32_t controlheight = height();
  // Coordinates are relative to the control and the edges are inclusive, hence the + 1 in the
  // sizes below.
  const tarea client{b, b, controlwidth - 1 - b, controlheight - 1 - b};
  const int32_t clientwidth = client.right - client.left + 1, clientheight = client.bottom - client.top + 1;
  const int32_t g = compact ? 0 : gui__scaled(2);
  const int32_t n = std::max(columns > 0 ? columns : rowcount, 1);
  // n columns need n + 1 gaps. A client width of 210 with 4 columns and a gap of 2 leaves (210 -
  // 10) / 4 = 50 per column; the result is at least 1 in a control that is too narrow.
  const int32_t w = std::max((clientwidth - (n + 1) * g) / n, 1);

  // The placement walk, shared by the count of item lines, the layout and the drawing.
  auto walk = [&](int32_t lineheight, auto&& place) {
    int32_t x = client.left + g, y = client.top, incell = 0, prevkind = -1, placed = 0, lasttop = 0;
    for (int32_t i = 0; i < ctl__colorrows; ++i) {
      if (!isused(i)) continue;
      const int32_t kind = rows[i].heading ? 1 : 0;
      if (prevkind < 0) {
        // A list that starts with an item gets a gap above it, while a heading in first place sits
        // right at the top.
        if (kind == 0) y += g;
      } else if (incell >= n || kind != prevkind) {
        // A new line starts when the current one is full or the kind changes. With a line height
        // of 20 and a gap of 2 that is a step of 22, or 25 where a heading follows items.
        y += lineheight + g + (kind == 1 && prevkind == 0 ? 3 : 0);
        x = client.left + g;
        incell = 0;
      }
      place(i, kind, x, y, incell == 0);
      lasttop = y;
      ++placed;
      if (kind == 0) {
        x += w + g;
        ++incell;
      } else {
        // Marking the line as full puts a second heading in a row on a new line, where the kind
        // alone would not change.
        incell = n;  // a heading fills its line
      }
      prevkind = kind;
    }
    return placed > 0 ? lasttop + lineheight + g : 0;
  };

  int32_t lineheight = gui__standardheights().tallrowheight;
  if (compact) {
    int32_t itemlines = 0;
    // Counting the rows that open an item line does not depend on the line height, so a walk with
    // height 1 is enough. A compact list then divides its height by that count: 90 with 3 lines
    // gives 30.
    walk(1, [&](int32_t, int32_t kind, int32_t, int32_t, bool first) {
      if (kind == 0 && first) ++itemlines;
    });
    lineheight = clientheight / std::max(itemlines, 1);
  }

  if (draw) drawfill(pi.local, pi.back, false);
  const bool round = gui__syssettingint("round") != 0;
  const int32_t font = pi.fonthandle, bold = pi.fontboldhandle;
  const int32_t found = walk(lineheight, [&](int32_t i, int32_t kind, int32_t x, int32_t y, bool) {
    tarea r;
    if (kind == 1) {
      r = tarea{client.left, y, client.right, y + lineheight - 1};
      // Stored before the draw test, because the layout pass must also leave areas that rowat can
      // search. A compact list keeps the heading's area but does not draw it.
      rowrects[i] = r;
      if (!draw || compact) return;
      const bool on = enabled;
      const int32_t back = on ? standardset.backgroundcolor : standardset.disablecolor;
      const int32_t edge = on ? standardset.edgecolor : standardset.disableedgecolor;
      const int32_t textc = on ? standardset.textcolor : standardset.textdisablecolor;
      drawfill(r, back & 0xFFFFFF, false);
      drawframe(r, 1, edge & 0xFFFFFF, edge & 0xFFFFFF, false);
      const std::string text = " " + rows[i].caption + " ";
      drawtext(gui__nocolor, r, r.left + 2, y + (lineheight - fd__fontheight(bold)) / 2, textc & 0xFFFFFF, "", text,
               bold, 1);
      return;
    }
    r = tarea{x, y, x + w - 1, y + lineheight - 1};
    // Takes up the remainder of the division in the last column: with 100 split in 3, w is 33 and
    // the third cell ends at 98, so it is widened to 99.
    if (compact && client.right - r.right < w) r.right = client.right;
    rowrects[i] = r;
    if (!draw) return;
    const int32_t colour = rows[i].color & 0xFFFFFF;
    const int32_t contrast = rgb__halfcontrast(colour);
    drawfill(r, colour, round);
    int32_t framecolour = pi.back;
    // A compact cell has a frame in its own colour and so shows none, except for the pressed cell
    // of a list that reports clicks, which gets the contrasting one.
    if (compact) framecolour = clickreports && selected == i ? contrast : colour;
    drawframe(r, 1, framecolour, framecolour, round);
    if (showcaptions && !compact) {
      const std::string text = " " + rows[i].caption + " ";
      const int32_t tx = r.left + (r.right - r.left + 1 - fd__textwidth(font, text)) / 2;
      drawtext(gui__nocolor, r, tx, y + (lineheight - fd__fontheight(font)) / 2, contrast, "", text, font, 1);
    }
  });
  for (int32_t i = 0; i < ctl__colorrows; ++i)
    if (!isused(i)) rowrects[i] = tarea{0, 0, -1, -1};
  if (draw) ctl__paintborder(this, pi);
  return found;
}

// ---- input ---------------------------------------------------------------------------------------------

int32_t tbasiccolors::rowat(int32_t x, int32_t y, bool itemsonly) const {
  // x and y are relative to the control, like rowrects. With itemsonly false a heading can be hit
  // as well, which the hints use; -1 means no row.
  for (int32_t i = 0; i < ctl__colorrows; ++i)
    if ((itemsonly ? isitem(i) : isused(i)) && area__valid(rowrects[i]) && area__haspoint(rowrects[i], x, y))
      return i;
  return -1;
}

bool tbasiccolors::mouse() {
  try {
    tbasicsystem* s = system;
    if (!s) return true;
    // Kept in a local because a handler or the colour picker may free this control; afterwards
    // s->control(self) can be compared with this without reading a member.
    const int32_t self = index;
    const int32_t x = s->pointerx - area.left, y = s->pointery - area.top;
    if (s->isdown()) {
      // A press on a heading or between cells gives -1, which also makes the drag and click
      // branches below do nothing.
      selected = rowat(x, y, true);
      repaint();
    } else if (s->inmove && !s->buttondown) {
      const int32_t r = rowat(x, y, false);
      // Uses headings too, so their hints show; away from the rows the hint is emptied.
      hintoverride = r >= 0 ? rows[r].hint : std::string();
    } else if (s->inmove && s->buttondown && pickable && selected >= 0) {
      int32_t c = 0;
      // Dragging from a cell to a point outside it takes the colour under the pointer. gen is
      // false, so a steady colour during the drag does not run a generator again and again.
      if (s->draggedoutside(area.left, area.top, rowrects[selected], true, true) && ctl__colourunderpointer(this, c))
        setrowcolor(selected, c, false);
    } else if (s->clicked() && selected >= 0) {
      const int32_t row = selected;
      // Cleared before the handler or the picker runs, so a new mouse event meanwhile does not
      // find this press still open.
      selected = -1;
      if (!s->draggedoutside(area.left, area.top, rowrects[row], false, true)) {
        // Reporting takes precedence over picking: with clickreports set the colour goes to onpick
        // and the row is not edited.
        if (clickreports) {
          onpick(this, rows[row].color);
        } else if (pickable) {
          int32_t c = rows[row].color;
          // The control is checked after the picker closes and before the row is written. gen is
          // true, so accepting an unchanged colour on a generator row still rebuilds its groups.
          if (s->pickcolor(c) && s->control(self) == this) setrowcolor(row, c, true);
        }
      }
      // If the control is gone, or another one has its place, the method must leave here, since
      // repaint and callonmouse would work on a freed object.
      if (s->control(self) != this) return true;
      repaint();
    }
    callonmouse();
  } catch (...) {
  }
  return true;
}
