// The GUI's looks: the two appearance sets every control paints from, the numeric colour codes a
// colour scheme stores its colours under, the scheme texts ("col2" and "(col3") and the built-in
// scheme list, the frame styles and their recipes, and the GUI fonts and standard sizes. Main
// thread only.
#pragma once
#include <cstdint>
#include <string>

class tresfont;
class tbasiccontrol;
class tstr8;
struct tpaintinfo;

// One appearance set: the scheme colours, the current frame recipe's end colours, the GUI font
// styles and fifteen shades derived from the background and hover colours.
struct tvirtualinfo {
  int32_t framecolor = 0, framecolor2 = 0;
  int32_t framefirstcolor = 0, framelastcolor = 0;
  int32_t edgecolor = 0, backgroundcolor = 0, highlightcolor = 0, hovercolor = 0, disablecolor = 0,
          disableedgecolor = 0, textdisablecolor = 0, textcolor = 0, texthighlightcolor = 0;
  std::string fontname;
  int32_t fonthandle = 0, fontboldhandle = 0;
  tresfont* normalfont = nullptr;
  int32_t normalhandle = 0;
  tresfont* boldfont = nullptr;
  int32_t boldhandle = 0;
  tresfont* headingfont = nullptr;
  int32_t headinghandle = 0;
  tresfont* titlefont = nullptr;
  int32_t titlehandle = 0;
  tresfont* smallfont = nullptr;
  int32_t smallhandle = 0;
  tresfont* smallboldfont = nullptr;
  int32_t smallboldhandle = 0;
  tresfont* tinyfont = nullptr;
  int32_t tinyhandle = 0;
  int32_t smallhandle2 = 0, smallboldhandle2 = 0, tinyhandle2 = 0;
  int32_t headingheight = 0, titleheight = 0, normalheight = 0, boldheight = 0, lineheight = 0, smallheight = 0,
          smallboldheight = 0, tinyheight = 0;
  int32_t headingsize = 0, titlesize = 0, normalsize = 0, boldsize = 0, linesize = 0, smallsize = 0,
          smallboldsize = 0, tinysize = 0;
  int32_t outline = 0, back = 0, shade2 = 0, shade3 = 0, shade4 = 0, shade5 = 0, shade6 = 0, shade7 = 0, shade8 = 0,
          shade9 = 0, shade10 = 0, shade11 = 0, shade12 = 0, bordercolor = 0, shade14 = 0;
};

// The shades of a set or of a paint record, computed from `back` and the sixth shade.
struct tshades {
  int32_t outline = 0, back = 0, shade2 = 0, shade3 = 0, shade4 = 0, shade5 = 0, shade6 = 0, shade7 = 0, shade8 = 0,
          shade9 = 0, shade10 = 0, shade11 = 0, shade12 = 0, bordercolor = 0, shade14 = 0;
};

extern tvirtualinfo standardset;
extern tvirtualinfo titleset;
extern int32_t generatorcolors[6];  // codes 200 to 205
extern int32_t plainlevel;

// ---- Appearance sets -------------------------------------------------------------------------------
void gui__ensuresetcontrast(tvirtualinfo& set);
void gui__copyset(const tvirtualinfo& source, tvirtualinfo& target, bool plain);
void gui__deriveshades(tvirtualinfo& set);
void gui__shadesfrombase(tshades& s);
void gui__shadesfrombase(tvirtualinfo& set);
// Fills the control's paint record from the chosen set and the control's colour overrides; false
// (nothing filled) for a nil control.
bool gui__fillpaintinfo(tpaintinfo& pi, tbasiccontrol* control, bool standard);
int32_t gui__touchsize(int32_t size, int32_t touchsize);
int32_t gui__touchsizeex(int32_t size, int32_t touchsize, bool active);
// Makes the appearance seam and the paint records answer from the two sets (done by the first
// settings apply); true from then on.
void gui__installlooks();
bool gui__looksapplied();
// The look steps of the settings apply: the scheme named by "colorname" fills both sets (guarded,
// copied plain while `plainlevel` is above 0, shaded), the style named by "framename" becomes the
// frame recipe when it changed, and the recipe's end colours are refreshed at the frame size.
void gui__applylooks(const std::string& colorname, const std::string& framename, int32_t framesize);
// The style named becomes the frame recipe when the name differs from the one applied last.
void gui__applyframestyle(const std::string& framename);
// Tests: sets, plain level, frame recipe and the applied flag back to their start.
void gui__lookstestreset();

// ---- Colour codes ----------------------------------------------------------------------------------
bool color__codedefault(int32_t code, int32_t& colour);
bool color__iscol3code(int32_t code);
// The label the scheme editor shows for a code; empty for an unknown code.
std::string color__codelabel(int32_t code);
bool color__cursorcolors(const std::string& name, int32_t& outline, int32_t& fill);

// ---- Colour schemes --------------------------------------------------------------------------------
constexpr int32_t color__maxbuiltin = 400;
bool color__schemevalue(const std::string& text, int32_t code, int32_t& colour);
void color__setschemevalue(const std::string& text, int32_t code, int32_t colour, std::string& out);
void color__setschemevalueex(const std::string& text, int32_t code, int32_t colour, std::string& out,
                             int32_t brightness);
void color__schemeentry(int32_t code, int32_t colour, std::string& out, int32_t brightness);
uint8_t color__brighten(int32_t channel, int32_t percent);
void color__threedigits(int32_t value, std::string& out);
void color__tocol3(const std::string& text, std::string& out);
bool color__parsescheme(const std::string& text, std::string& out);
bool color__parseschemeex(const std::string& text, int32_t brightness, std::string& out);
void color__compactscheme(const std::string& text, std::string& out);
void color__schemefromsets(const tvirtualinfo* standard, const tvirtualinfo* title, const int32_t* generators,
                           std::string& out);
void color__setsfromscheme(const std::string& text, tvirtualinfo* standard, tvirtualinfo* title, int32_t* generators);
bool color__schemebyname(const std::string& name, tvirtualinfo* standard, tvirtualinfo* title, int32_t* generators);
// A scheme file's name stays inside the schemes folder: a bare name without "\", "/", ":" or "..".
bool color__barename(const std::string& name);
void color__builtinscheme(const std::string& name, bool asdigits, int32_t& brightness, std::string& text);
bool color__findbuiltinscheme(const std::string& name, const uint8_t*& block, int32_t& brightness);
bool color__schemename(int32_t index, std::string& name);
int32_t color__schemecount();
void color__addbuiltinscheme(const std::string& name, const uint8_t* block, int32_t brightness);
void color__addbuiltinschemepair(const std::string& name, const uint8_t* block);
void color__buildschemes();
// The default scheme's canonical text (made on first use and kept for the run).
const std::string& color__defaultschemetext();
// Tests: forget the built-in list and the default scheme text.
void color__testreset();

// ---- Frame styles ----------------------------------------------------------------------------------
constexpr int32_t gui__maxframestyles = 100;
extern tstr8* framerecipe;
extern int32_t framebestsize;
void gui__buildframestyles();
void gui__addframestyle(const std::string& name, const std::string& recipe);
// Tests: the frame style list emptied, so the next build fills it afresh.
void gui__framestylestestreset();
void gui__framerecipe(const std::string& name, std::string& recipe);
int32_t gui__framestylecount();
bool gui__framestyle(int32_t index, std::string& name, std::string& recipe);
// Replaces the current recipe text (the settings apply does this when "framename" changes).
void gui__setframerecipe(const std::string& recipe);
// Refreshes both sets' frame end colours from the current recipe at the given frame size; the
// result is the recipe's "m" value.
int32_t gui__applyframeendsat(int32_t framesize);
int32_t gui__applyframeends();
void gui__framestop();

// ---- GUI fonts and standard sizes -------------------------------------------------------------------
// The font sizes the apply gives the styles, from the two setting sizes, the percent factor (100
// divided by the font calibration), the GUI scale and its integer form.
struct tguifontsizes {
  int32_t normal = 0, entry = 0, small = 0, tiny = 0;
};
tguifontsizes gui__fontsizes(int32_t size1, int32_t size2, double percentfactor, double scale, int32_t intscale);
// The standard heights from the line height, the touch minimum and touch mode (scale in force).
struct tguiheights {
  int32_t scaledpixel = 0, tallrowheight = 0, itemheight = 0, itemheight30 = 0, itemheight44 = 0, rowheight = 0;
};
tguiheights gui__heights(int32_t lineheight, int32_t touchmin, bool touch, int32_t baserowheight);
int32_t gui__headerheightof(int32_t lineheight);
int32_t gui__touchminimum(double scale, bool touch);
int32_t gui__framesizeof(int32_t bordersize);
int32_t gui__scrollsizeof(int32_t scrollsize);
// Measures the font calibration once per process (100 until measured).
void gui__calibratefonts();
double gui__fontcalibration();
void gui__font2default(std::string& name);
// The font names of the apply: raw and effective names from the stored values (or the information
// chain when plain).
struct tguifontnames {
  std::string raw1, raw2, name1, name2, guiname;
};
tguifontnames gui__fontnames(bool plain, const std::string& fontname, const std::string& fontnamec,
                             const std::string& fontname2, const std::string& fontname2c);
