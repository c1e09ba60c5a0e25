// Appearance sets: the contrast guard, the plain copy, the derived shades, the paint record of a
// control, the touch-size rule, the colour codes and the cursor colour names.
#include "wendgui/looks.h"

#include "wendgui/control.h"
#include "wendgui/gui.h"
#include "wendgui/seams.h"
#include "wendimg/colours.h"
#include "wendroot/txt.h"

// Keeps the two appearance sets that painting reads and rebuilds them when the looks are applied.
// gui__applylooks loads a scheme into working copies, guards their contrast, copies them back and
// derives the shades, then refreshes the frame and installs the callbacks that answer from the
// sets. The order matters, since each step reads what the one before it wrote. gui__fillpaintinfo
// later combines one set with a control's own colours into a paint record, without changing the
// set. The sets, `generatorcolors` and `plainlevel` are shared globals without locking. The colour
// code and cursor colour helpers stand beside this path.
tvirtualinfo standardset;
tvirtualinfo titleset;
int32_t generatorcolors[6] = {0, 0, 0, 0, 0, 0};
int32_t plainlevel = 0;

void gui__ensuresetcontrast(tvirtualinfo& set) {
  // The highlight is corrected first because the highlighted text below is measured against the
  // corrected value, not the scheme's original one.
  set.highlightcolor = rgb__ensurecontrast(set.highlightcolor, set.backgroundcolor, 10);
  set.textcolor = rgb__ensurecontrast(set.textcolor, set.backgroundcolor, 30);
  set.texthighlightcolor = rgb__ensurecontrast(set.texthighlightcolor, set.highlightcolor, 10);
}

// The frame end colours, the outline, `back` and the shades are not copied, so the target keeps
// its old ones until gui__deriveshades and gui__applyframeendsat run. Font pointers are copied as
// they are, so both sets refer to the same font objects. A new font or colour field in
// tvirtualinfo must be added here too, or it is lost on the way back from the working copy.
void gui__copyset(const tvirtualinfo& source, tvirtualinfo& target, bool plain) {
  // Fonts, handles, heights and sizes.
  target.fontname = source.fontname;
  target.fonthandle = source.fonthandle;
  target.fontboldhandle = source.fontboldhandle;
  target.normalfont = source.normalfont;
  target.normalhandle = source.normalhandle;
  target.boldfont = source.boldfont;
  target.boldhandle = source.boldhandle;
  target.headingfont = source.headingfont;
  target.headinghandle = source.headinghandle;
  target.titlefont = source.titlefont;
  target.titlehandle = source.titlehandle;
  target.smallfont = source.smallfont;
  target.smallhandle = source.smallhandle;
  target.smallboldfont = source.smallboldfont;
  target.smallboldhandle = source.smallboldhandle;
  target.tinyfont = source.tinyfont;
  target.tinyhandle = source.tinyhandle;
  target.smallhandle2 = source.smallhandle2;
  target.smallboldhandle2 = source.smallboldhandle2;
  target.tinyhandle2 = source.tinyhandle2;
  target.headingheight = source.headingheight;
  target.titleheight = source.titleheight;
  target.normalheight = source.normalheight;
  target.boldheight = source.boldheight;
  target.lineheight = source.lineheight;
  target.smallheight = source.smallheight;
  target.smallboldheight = source.smallboldheight;
  target.tinyheight = source.tinyheight;
  target.headingsize = source.headingsize;
  target.titlesize = source.titlesize;
  target.normalsize = source.normalsize;
  target.boldsize = source.boldsize;
  target.linesize = source.linesize;
  target.smallsize = source.smallsize;
  target.smallboldsize = source.smallboldsize;
  target.tinysize = source.tinysize;
  if (!plain) {
    target.framecolor = source.framecolor;
    target.framecolor2 = source.framecolor2;
    target.edgecolor = source.edgecolor;
    target.backgroundcolor = source.backgroundcolor;
    target.highlightcolor = source.highlightcolor;
    target.hovercolor = source.hovercolor;
    target.disablecolor = source.disablecolor;
    target.disableedgecolor = source.disableedgecolor;
    target.textdisablecolor = source.textdisablecolor;
    target.textcolor = source.textcolor;
    target.texthighlightcolor = source.texthighlightcolor;
    return;
  }
  // Plain mode takes no colour from the source, so the scheme's colours and the contrast
  // corrections made to them are both dropped.
  const int32_t dark = rgb__make(15, 15, 15), light = rgb__make(240, 240, 240), white = rgb__make(255, 255, 255);
  target.framecolor = rgb__make(127, 127, 127);
  target.framecolor2 = target.edgecolor = target.backgroundcolor = target.disablecolor = target.disableedgecolor = dark;
  target.highlightcolor = target.hovercolor = light;
  target.textdisablecolor = target.textcolor = target.texthighlightcolor = white;
}

namespace {

int32_t plus(int32_t c, int32_t amount) { return rgb__shadeex(c, amount, false); }

// One body serves tshades and tvirtualinfo because their shade fields have the same names. It
// reads `back` and `shade6` and leaves `outline` alone. `shade6` is both input and result, so each
// further run on the same record moves it again toward `shade4`; gui__deriveshades therefore seeds
// it anew from the hover colour.
template <class T>
void shades(T& s) {
  const int32_t a = s.back;
  const int32_t m = rgb__maxchannel(a);
  // The brightest channel of the base picks the band. The first two bands use positive steps,
  // while above 234 the steps turn negative, because a nearly white base has almost no room left
  // above it.
  if (m <= 50) {
    s.shade2 = plus(a, 10);
    s.shade3 = plus(a, 20);
    s.shade4 = plus(a, 35);
    s.shade5 = plus(a, 60);
    s.shade10 = plus(a, 40);
    s.shade11 = plus(a, 100);
    // The plain background of 15, 15, 15 has a brightest channel of 15 and takes the step of 21; a
    // base at 40 takes 13.
    s.shade12 = plus(a, m <= 30 ? 21 : 13);
    s.shade14 = plus(a, 20);
  } else if (m <= 234) {
    s.shade2 = plus(a, 5);
    s.shade3 = plus(a, 10);
    s.shade4 = plus(a, 20);
    s.shade5 = plus(a, 30);
    s.shade10 = plus(a, 18);
    s.shade11 = plus(a, 38);
    s.shade12 = plus(a, 10);
    s.shade14 = plus(a, 10);
  } else {
    s.shade2 = plus(a, -5);
    s.shade3 = plus(a, -10);
    s.shade4 = plus(a, -15);
    s.shade5 = plus(a, -25);
    s.shade10 = plus(a, -20);
    s.shade11 = plus(a, -60);
    s.shade12 = plus(a, -16);
    s.shade14 = plus(a, -10);
  }
  s.bordercolor = a;
  // This needs the new `shade4` from above, and the next three shades read the mixed `shade6`, so
  // these lines can't be reordered.
  s.shade6 = rgb__mix(s.shade4, s.shade6, 0.5);
  // The step points away from the nearer end of the range: a brightest channel of 200 gets -80,
  // one of 100 gets +80.
  s.shade9 = rgb__maxchannel(s.shade6) > 160 ? plus(s.shade6, -80) : plus(s.shade6, 80);
  s.shade7 = rgb__maxchannel(a) < 160 ? a : rgb__mix(s.shade6, 0, 0.15);
  s.shade8 = s.shade6;
}

}  // namespace

void gui__shadesfrombase(tshades& s) { shades(s); }
void gui__shadesfrombase(tvirtualinfo& set) { shades(set); }

void gui__deriveshades(tvirtualinfo& set) {
  // These three seeds must be in place before shades() runs, since it takes the base from `back`
  // and the hover colour from `shade6`.
  set.outline = set.textcolor;
  set.back = set.backgroundcolor;
  set.shade6 = set.hovercolor;
  shades(set);
}

bool gui__fillpaintinfo(tpaintinfo& pi, tbasiccontrol* control, bool standard) {
  // Tested before anything is written, so a nil control leaves the caller's record as it was.
  if (!control) return false;
  const tvirtualinfo& set = standard ? standardset : titleset;
  pi = tpaintinfo{};
  pi.standard = standard;
  // This points at the global set itself, so a later apply shows through it, while the values
  // copied below stay as they were at this call.
  pi.colors = &set;
  pi.choice = standard ? 1 : 0;
  control->localrect(pi.local);
  // Both edges are inclusive: a rect from 0 to 99 is 100 wide. With a border of 2 the client area
  // then runs from 2 to 97, which is 96 pixels.
  pi.width = pi.local.right - pi.local.left + 1;
  pi.height = pi.local.bottom - pi.local.top + 1;
  pi.enabled = control->enabled ? 1 : 0;
  pi.rounded = pi.rounded2 = control->isrounded() ? 1 : 0;
  pi.cornerstyle = control->cornerstyle;
  pi.border = control->borderwidth();
  const int32_t b = pi.border;
  pi.clientarea = tarea{b, b, pi.width - b - 1, pi.height - b - 1};
  pi.feather = gui__syssettingint("fontfeather");
  pi.sparkle = gui__syssettingint("sparkle");
  pi.intscale = gui__intscale();

  pi.fontname = set.fontname;
  pi.fonthandle = set.fonthandle;
  pi.fontboldhandle = set.fontboldhandle;
  pi.smallhandle2 = set.smallhandle2;
  pi.smallboldhandle2 = set.smallboldhandle2;
  pi.tinyhandle2 = set.tinyhandle2;
  pi.normalfont = set.normalfont;
  pi.headingfont = set.headingfont;
  pi.titlefont = set.titlefont;
  pi.boldfont = set.boldfont;
  pi.smallfont = set.smallfont;
  pi.smallboldfont = set.smallboldfont;
  pi.tinyfont = set.tinyfont;
  pi.normalhandle = set.normalhandle;
  pi.boldhandle = set.boldhandle;
  pi.headinghandle = set.headinghandle;
  pi.titlehandle = set.titlehandle;
  pi.smallhandle = set.smallhandle;
  pi.smallboldhandle = set.smallboldhandle;
  pi.tinyhandle = set.tinyhandle;
  pi.headingheight = set.headingheight;
  pi.titleheight = set.titleheight;
  pi.normalheight = set.normalheight;
  pi.boldheight = set.boldheight;
  pi.lineheight = set.lineheight;
  pi.smallheight = set.smallheight;
  pi.smallboldheight = set.smallboldheight;
  pi.tinyheight = set.tinyheight;
  pi.headingsize = set.headingsize;
  pi.titlesize = set.titlesize;
  pi.normalsize = set.normalsize;
  pi.boldsize = set.boldsize;
  pi.linesize = set.linesize;
  pi.smallsize = set.smallsize;
  pi.smallboldsize = set.smallboldsize;
  pi.tinysize = set.tinysize;
  pi.frame1 = set.framefirstcolor;
  pi.frame2 = set.framelastcolor;

  // The overrides work on this local copy, so one control's colours never reach the shared set.
  tshades s;
  s.outline = set.outline;
  s.back = set.back;
  s.shade2 = set.shade2;
  s.shade3 = set.shade3;
  s.shade4 = set.shade4;
  s.shade5 = set.shade5;
  s.shade6 = set.shade6;
  s.shade7 = set.shade7;
  s.shade8 = set.shade8;
  s.shade9 = set.shade9;
  s.shade10 = set.shade10;
  s.shade11 = set.shade11;
  s.shade12 = set.shade12;
  s.bordercolor = set.bordercolor;
  s.shade14 = set.shade14;

  // Tints apply only to enabled controls and only while "specialcolors" is on. A direct
  // `tintcolor` beats a `tintname`.
  if (control->enabled && gui__syssettingint("specialcolors") != 0) {
    if (control->tintcolor != rgb__none) {
      s.back = control->tintcolor;
      s.outline = rgb__shade(control->tintcolor, -140);
    } else if (!control->tintname.empty()) {
      s.back = rgb__mix(s.back, rgb__tintbyname(control->tintname), 0.85);
      s.outline = rgb__shade(s.back, -140);
    }
  }
  // Explicit colours come after the tint and replace it, and they hold for disabled controls and
  // with "specialcolors" off too.
  if (control->outlinecolor != rgb__none) s.outline = control->outlinecolor;
  if (control->backcolor != rgb__none) s.back = control->backcolor;
  // The set's shades already belong to its own `back`, so they are reused unless an override
  // changed something. The recomputation keeps the outline chosen above.
  if (s.outline != set.outline || s.back != set.back) gui__shadesfrombase(s);

  pi.outline = s.outline;
  pi.back = s.back;
  pi.shade2 = s.shade2;
  pi.shade3 = s.shade3;
  pi.shade4 = s.shade4;
  pi.shade5 = s.shade5;
  pi.shade6 = s.shade6;
  pi.shade7 = s.shade7;
  pi.shade8 = s.shade8;
  pi.shade9 = s.shade9;
  pi.shade10 = s.shade10;
  pi.shade11 = s.shade11;
  pi.shade12 = s.shade12;
  pi.bordercolor = s.bordercolor;
  pi.shade14 = s.shade14;
  return true;
}

int32_t gui__touchsizeex(int32_t size, int32_t touchsize, bool active) {
  // Touch mode can only enlarge: with a minimum of 44, a size of 20 becomes 44 and 60 stays 60.
  if (active && gui__syssettingint("touch") != 0) return size > touchsize ? size : touchsize;
  return size;
}
int32_t gui__touchsize(int32_t size, int32_t touchsize) { return gui__touchsizeex(size, touchsize, true); }

namespace {

// Reads the sets at call time, so a later apply needs no new installation for its colours to be
// seen.
gui__colorset lookscolors(bool standard) {
  const tvirtualinfo& set = standard ? standardset : titleset;
  gui__colorset c;
  c.back = set.back;
  c.outline = set.outline;
  c.bordercolor = set.bordercolor;
  c.frame1 = set.framefirstcolor;
  c.frame2 = set.framelastcolor;
  return c;
}
int32_t looksplain() { return plainlevel; }

}  // namespace

namespace {
bool g_looksapplied = false;
}
bool gui__looksapplied() { return g_looksapplied; }

void gui__installlooks() {
  g_looksapplied = true;
  gui__appearanceseam s;
  s.colors = lookscolors;
  s.plainlevel = looksplain;
  gui__setappearanceseam(s);
}

// ---- Colour codes ------------------------------------------------------------------------------------
bool color__codedefault(int32_t code, int32_t& colour) {
  // Codes 51 and 101 must be tested before the ranges that contain them, or they would get 0
  // instead of 21.
  if (code == 1) colour = 15;
  else if (code == 2) colour = 255;
  else if (code == 51 || code == 101) colour = 21;
  else if ((code >= 50 && code <= 58) || (code >= 100 && code <= 108)) colour = 0;
  else if (code >= 200 && code <= 205) colour = 0xFFFFFF;
  else {
    colour = rgb__none;
    return false;
  }
  return true;
}

// The generator codes 200 to 205 are left out here, although color__codedefault and
// color__codelabel know them.
bool color__iscol3code(int32_t code) { return code == 1 || code == 2 || (code >= 50 && code <= 58) || (code >= 100 && code <= 108); }

std::string color__codelabel(int32_t code) {
  static const char* const sets[] = {"Background", "Border",     "Highlight", "Hover",          "Text",
                                     "Text Highlight", "Text Disable", "Disable", "Disable Border"};
  static const char* const gens[] = {"Frame", "Title", "Standard", "All in one", "Dark + Light", "Light + Dark"};
  if (code == 1) return "Frame";
  if (code == 2) return "Frame 2";
  // The 50s and the 100s share one label table: 56 and 106 both reach index 6, "Text Disable".
  if (code >= 50 && code <= 58) return sets[code - 50];
  if (code >= 100 && code <= 108) return sets[code - 100];
  if (code >= 200 && code <= 205) return gens[code - 200];
  return "";
}

bool color__cursorcolors(const std::string& name, int32_t& outline, int32_t& fill) {
  struct row {
    const char* name;
    uint8_t r, g, b;
  };
  static const row rows[] = {{"red", 255, 20, 20},     {"pink", 255, 162, 232},  {"orange", 255, 105, 55},
                             {"aqua", 156, 255, 255},  {"yellow", 255, 234, 13}, {"purple", 242, 40, 255},
                             {"blue", 150, 211, 255},  {"green", 154, 255, 122}, {"grey", 191, 190, 186}};
  // The name is lowered before comparing, so names in the table above must be lower case to be
  // found.
  const std::string n = txt__lower(name);
  // An unknown name leaves both colours at 0 and returns false. White and black rely on this too,
  // as each sets just one of the two.
  outline = fill = 0;
  if (n == "white") {
    fill = rgb__make(255, 255, 255);
    return true;
  }
  if (n == "black") {
    outline = rgb__make(255, 255, 255);
    return true;
  }
  bool found = false;
  if (n == "!title") {
    // "!title" and "!hover" follow the current sets, so their result changes with the scheme.
    fill = titleset.backgroundcolor;
    found = true;
  } else if (n == "!hover") {
    fill = standardset.hovercolor;
    found = true;
  } else {
    for (const row& r : rows)
      if (n == r.name) {
        fill = rgb__make(r.r, r.g, r.b);
        found = true;
        break;
      }
  }
  if (!found) return false;
  // The outline starts as a darker form of the fill. A dark fill leaves little room for that, so
  // the contrast guard has the last word.
  outline = rgb__ensurecontrast(rgb__shade(fill, -100), fill, 60);
  return true;
}

// ---- The look steps of an apply ---------------------------------------------------------------------
namespace {
std::string g_lastframename;
bool g_framenameapplied = false;
}

void gui__applyframestyle(const std::string& framename) {
  // The flag is needed beside the name: the remembered name starts empty, and without the flag a
  // first apply of an empty name would be skipped.
  if (g_framenameapplied && framename == g_lastframename) return;
  std::string recipe;
  gui__framerecipe(framename, recipe);
  gui__setframerecipe(recipe);
  g_lastframename = framename;
  g_framenameapplied = true;
}

void gui__lookstestreset() {
  g_lastframename.clear();
  // Cleared along with the name, so that the next gui__applyframestyle sets a recipe again even
  // for the style used before.
  g_framenameapplied = false;
  g_looksapplied = false;
  standardset = tvirtualinfo{};
  titleset = tvirtualinfo{};
  for (int32_t& g : generatorcolors) g = 0;
  plainlevel = 0;
  gui__framestop();
}

void gui__applylooks(const std::string& colorname, const std::string& framename, int32_t framesize) {
  color__buildschemes();
  gui__buildframestyles();
  // Starting from the current sets carries the fonts, heights and sizes through, as gui__copyset
  // writes them back from these copies.
  tvirtualinfo st = standardset, ti = titleset;
  color__schemebyname(colorname, &st, &ti, generatorcolors);
  gui__ensuresetcontrast(st);
  gui__ensuresetcontrast(ti);
  const bool plain = plainlevel > 0;
  // The guard has to run before this copy, as only the corrected working copies are carried into
  // the global sets.
  gui__copyset(st, standardset, plain);
  gui__copyset(ti, titleset, plain);
  // Shades come after the copy, so in plain mode they derive from the plain colours rather than
  // the scheme's.
  gui__deriveshades(standardset);
  gui__deriveshades(titleset);
  gui__applyframestyle(framename);
  // Reads the current recipe, so it has to follow gui__applyframestyle. It runs even when the
  // style name is unchanged, because the frame size may differ.
  framebestsize = gui__applyframeendsat(framesize);
  // Installed last, so on the first apply the callbacks start answering from sets that are already
  // filled.
  gui__installlooks();
}
