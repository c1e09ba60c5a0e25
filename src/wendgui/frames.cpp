// Frame styles: the named recipes, the lookup of a style by name, the current recipe and the two
// colours the appearance sets take from its ends.
#include <vector>

#include "wendgui/control.h"
#include "wendgui/gui.h"
#include "wendgui/looks.h"
#include "wendgui/seams.h"
#include "wendimg/colours.h"
#include "wendroot/str.h"
#include "wendroot/txt.h"

// Keeps the list of named frame styles and the text of the recipe now in use, and serves both to
// the drawing code through hooks. `gui__buildframestyles` sets the hooks and fills the list,
// `gui__framerecipe` turns a style name into its recipe, and `gui__setframerecipe` makes a recipe
// the current one. The `gui__applyframeends` pair then works out the first and last colour of that
// recipe and stores them in the appearance sets, so it has to run again after the recipe, the
// frame size or the title colours change. `gui__framestop` drops the recipe and the hooks.
tstr8* framerecipe = nullptr;
int32_t framebestsize = 0;

namespace {

struct style {
  std::string name, recipe;
};
std::vector<style> g_styles;

// Creates the text on first demand, so a hook may be called before any recipe was set; the recipe
// is then empty.
tstr8* recipehook() {
  if (!framerecipe) framerecipe = str__new();
  return framerecipe;
}
int32_t framesizehook() { return gui__settings().framesize(); }

// A recipe is "m" with a number, then bands split by "|", each with three parts split by commas;
// the last band of each entry starts with 100. The order here sets the index used by
// `gui__framestyle`: "Antique" is 0 and "Traditional" is 3, so a style inserted in between shifts
// those after it.
const char* const kstyles[][2] = {
    {"Antique", "m24|20,s,d|10,d,ds20|30,ds20,ds70|30,ds70,ds50|100,ds50,s"},
    {"Antique 2", "m30|30,s,ds10|10,ds10,ds20|20,ds20,ds70|20,ds70,ds50|10,ds50,d|100,d,s"},
    {"Antique 3", "m30|20,s,d|10,d,ds20|20,ds20,ds70|20,ds70,ds50|10,ds50,s|100,s,s"},
    {"Traditional", "m16|80,ss,dd|100,dd,ss"},
    {"Traditional 2", "m16|70,ss,dd|100,dd,ss"},
    {"Traditional 3", "m16|50,ss,dd|10,dd,ss|35,ss,ss|100,dd,dd"},
    {"Traditional 4", "m26|85,s,d|8,d,s|100,s,s"},
    {"Traditional 5", "m26|70,s,d|8,d,s|100,s,s"},
    {"Flat", "m32|20,ss,dd|8,dd,ss|65,ss,ss|100,dd,dd"},
    {"Flat 2", "m22|10,ss,dd|4,dd,ss|82,ss,ss|100,dd,dd"},
    {"Flat 3", "m22|95,ss,sd10|100,dd,dd"},
    {"Flat 4", "m22|95,ss,sd30|100,dd,dd"},
    {"Flat 5", "m22|95,sd30,ss|100,dd,dd"},
    {"Flat 6", "m16|50,s,d|30,d,d|100,d,s"},
    {"Flat 7", "m16|20,s,d|50,d,d|100,d,s"},
    {"Flat 8", "m24|20,s,d|70,d,d|100,d,s"},
    {"Minimal", "m5|20,s,d|100,d,d"},
    {"Minimal 2", "m5|10,s,d|100,d,d"},
    {"Minimal 3", "m5|20,d,s|100,s,s"},
    {"Minimal 4", "m5|10,d,s|100,s,s"},
    {"Narrow", "m5|60,s,d|100,d,d"},
    {"Narrow 2", "m5|60,d,s|100,s,s"},
    {"Null", "m5|100,s,s"},
    {"Null 2", "m5|100,d,d"},
    {"Modern", "m5|100,sb60,d"},
    {"Modern 2", "m5|100,s,d"},
    {"Classic", "m40|10,sb60,dd|20,dd,sb60|30,sb80,sb80|5,dd,sb60|5,dd,sb60|100,dd,sb60"},
    {"Classic 2", "m40|10,sb60,dd|20,dd,ss60|30,ss80,ss80|5,dd,sb60|5,dd,sb60|100,dd,ss"},
    {"Classic 3", "m40|10,sw60,dd|20,dd,ss60|30,ss80,ss80|8,dd,sd60|8,dd,sd60|100,dd,ss"},
    {"Lines", "m22|10,ss,dd|5,dd,ss|30,ss,ss|5,dd,dd|30,ss,ss|5,dd,dd|30,ss,ss|100,dd,dd"},
    {"Lines 2", "m22|10,ss,dd|5,dd,ss|20,ss,ss|5,dd,dd|20,ss,ss|5,dd,dd|20,ss,ss|5,dd,dd|20,ss,ss|100,dd,dd"},
    {"Double", "m10|50,ss,dd50|12,dd50,db50|100,db50,dd"},
    {"Double 2", "m24|30,ss,dd50|8,dd50,db50|20,db50,db70|100,db70,dd"},
    {"Double 3", "m24|30,ss,dd50|8,dd50,sd50|20,sd50,sd70|100,sd70,dd"},
    {"Double 4", "m24|30,ss,dd|8,dd,sd50|50,sd50,sd70|100,sd70,dd"},
    {"Double 5", "m27|40,s,d|8,d,s|30,s,s|8,s,d|100,d,s"},
    {"Double 6", "m16|20,s,d|20,d,s60|30,s60,s60|20,s60,d|100,d,s"},
    {"Stacked", "m20|30,s,d|8,d,s|30,s,d|8,d,s|30,s,d|100,d,sd50"},
    {"Stacked 2", "m20|20,s,d|8,d,s|20,s,d|8,d,s|20,s,d|8,d,s|20,s,d|100,d,sd50"},
    {"Stacked 3", "m20|15,s,d|8,d,s|15,s,d|8,d,s|15,s,d|8,d,s|15,s,d|8,d,s|15,s,d|100,d,sd50"},
    {"Stacked 4", "m20|10,s,d|7,d,s|10,s,d|7,d,s|10,s,d|7,d,s|10,s,d|7,d,s|10,s,d|7,d,s|10,s,d|100,d,sd50"},
    {"Stacked 5",
     "m20|10,s,d|6,d,s|10,s,d|7,d,s|10,s,d|7,d,s|10,s,d|7,d,s|10,s,d|7,d,s|10,s,d|7,d,s|10,s,d|100,d,sd50"},
    {"Fuzz", "m10|50,dd,ss50|15,ss50,sb50|100,sb50,sw50"},
    {"Fuzz 2", "m20|50,dd,ss50|15,ss50,sw50|100,sw50,sb50"},
    {"Fuzz 3", "m20|50,dd,ss50|15,ss50,sw50|100,sw50,sw50"},
    {"Old World", "m14|50,ss,dd|100,dd,ss"},
    {"Modern Insert", "m40|20,sb62,dd|56,d,sb62|17,sb55,sb55|8,sb55,dd|100,d,d"},
    {"Gallery", "m22|10,ss60,dd|10,dd,sb60|67,ss80,ss80|8,sb80,dd|100,dd,sb100"},
    {"Gallery 2", "m22|10,ss60,dd|10,dd,sb60|67,ss80,sb80|8,sb80,dd|100,dd,sb100"},
    {"Gallery 3", "m22|10,ss60,dd|10,dd,sb60|67,sb70,ss70|8,ss70,dd|100,dd,sb100"},
};

}  // namespace

void gui__addframestyle(const std::string& name, const std::string& recipe) {
  // An empty name or recipe, or a full list, is ignored without a message. A repeated name is
  // accepted, but the lookup finds the earlier entry.
  if (name.empty() || recipe.empty() || int32_t(g_styles.size()) >= gui__maxframestyles) return;
  g_styles.push_back(style{name, recipe});
}

void gui__framestylestestreset() { g_styles.clear(); }

void gui__buildframestyles() {
  rgb__framerecipehook = recipehook;
  rgb__framesizehook = framesizehook;
  gui__setframerecipehook(recipehook);  // the controls' bevels draw the current style's bands
  // The hooks are set on each call but the table is loaded only into an empty list, so a second
  // call makes no duplicates. A style added before the first call would keep the built-in ones
  // out.
  if (!g_styles.empty()) return;
  for (const auto& s : kstyles) gui__addframestyle(s[0], s[1]);
}

int32_t gui__framestylecount() { return int32_t(g_styles.size()); }

// For an index out of range both strings stay untouched.
bool gui__framestyle(int32_t index, std::string& name, std::string& recipe) {
  if (index < 0 || index >= int32_t(g_styles.size())) return false;
  name = g_styles[size_t(index)].name;
  recipe = g_styles[size_t(index)].recipe;
  return true;
}

void gui__framerecipe(const std::string& name, std::string& recipe) {
  std::string n = name;
  // The given name is tried first, ignoring case, and after a miss `gui__infovalue` supplies
  // another through `n`. The limit of three tries ends the search when that name is unknown too.
  for (int tries = 0; tries < 3; ++tries) {
    const std::string l = txt__lower(n);
    for (const style& s : g_styles)
      if (txt__lower(s.name) == l) {
        recipe = s.recipe;
        return;
      }
    gui__infovalue("frame.name", n);
    if (n.empty()) break;
  }
  // Reached when no name matched, so the caller gets a usable recipe in any case.
  recipe = "100,ss,dd";
}

// Writes into the same text that `recipehook` hands out, so a new recipe takes effect without
// setting the hooks again.
void gui__setframerecipe(const std::string& recipe) {
  if (!framerecipe) framerecipe = str__new();
  str__settext(framerecipe, recipe);
}

int32_t gui__applyframeendsat(int32_t framesize) {
  const std::string recipe = framerecipe ? str__text(framerecipe) : std::string();
  // Both ends start out as the title background colour before the recipe is worked through.
  int32_t m = 0, first = titleset.backgroundcolor, last = titleset.backgroundcolor;
  rgb__recipeendsof(recipe, framesize, titleset.backgroundcolor, titleset.framecolor, titleset.framecolor2, m, first,
                    last);
  // The ends are computed from the title colours alone but stored in both sets, so the standard
  // set follows the title's frame.
  standardset.framefirstcolor = titleset.framefirstcolor = first;
  standardset.framelastcolor = titleset.framelastcolor = last;
  return m;
}

int32_t gui__applyframeends() { return gui__applyframeendsat(gui__settings().framesize()); }

void gui__framestop() {
  // `recipehook` would create the text anew if called after this, so nothing should draw frames
  // until the hooks below are gone. The style list stays, and a later `gui__buildframestyles` only
  // has to set the hooks again.
  if (framerecipe) obj__freeandnil(framerecipe);
  framebestsize = 0;
  // Cleared only if it is still the one set here, so a hook installed by other code is kept.
  if (rgb__framerecipehook == recipehook) rgb__framerecipehook = nullptr;
  gui__setframerecipehook(nullptr);
  if (rgb__framesizehook == framesizehook) rgb__framesizehook = nullptr;
}
