// Colours, fonts, icon and text drawing for the controls, and their hook table.
#include "wendctl/look.h"

#include <algorithm>
#include <cstdlib>

#include "wendfast/wendfast.h"
#include "wendgui/access.h"
#include "wendgui/draw.h"
#include "wendgui/gui.h"
#include "wendgui/looks.h"
#include "wendgui/seams.h"
#include "wendgui/services.h"
#include "wendgui/syssettings.h"
#include "wendgui/system.h"
#include "wendimg/colours.h"
#include "wendroot/clock.h"
#include "wendroot/vars8.h"
#include "wendshell/rootservices.h"
#include "wendshell/shell.h"
#include "wendteps/teps.h"

namespace {

// Holds the table once ctl__sethooks has filled its gaps; hooksfilled tells such a table from this
// all-null start, so that a read before any install still gets working entries.
ctl__hooktable hooks;
bool hooksfilled = false;

// The GUI system's own services behind the hooks.
void guitogglehelp(tbasicsystem*) { gui__togglehelp(); }
void guioptions(tbasicsystem* s) {
  if (s) s->showoptions();
}
void guiappmenu(tbasicsystem* s, bool windowitems) {
  if (s) s->showappmenu(windowitems);
}
bool guicloseapp(tbasicsystem* s) {
  gui__closeapp(s);
  return appquitrequest;
}
void guisplash(tbasicsystem* s) {
  if (s) s->showsplash();
}
void guiabout(tbasicsystem* s) {
  if (s) s->showabout();
}
// The heartbeat serves the request ("find.pop" opens the Find dialog); "find" is the document's.
void guifindrequest(tbasicsystem*, const std::string& request) { gui__setfindrequest(request); }
// The new value is the opposite of the one gui__syssettingint reports: 0 stores true, another
// number stores false. The write comes before the commit, which would otherwise miss it; without a
// store neither happens.
void guitoggleontop() {
  tvars8* store = gui__sysstore();
  if (!store) return;
  store->setbool("ontop", gui__syssettingint("ontop") == 0);
  gui__commitsettingsifloaded();
}

// The slot is taken by reference and written only when null, so an entry the program supplied wins
// over the GUI's service.
template <class T>
void fill(T*& slot, T* service) {
  if (!slot) slot = service;
}

}  // namespace

// Replaces the whole table: an entry set by an earlier call and left null in this one goes back to
// the GUI's service. The table is copied first, so the caller's own stays as it was.
void ctl__sethooks(const ctl__hooktable& t) {
  hooks = t;
  fill(hooks.options, &guioptions);
  fill(hooks.appmenu, &guiappmenu);
  fill(hooks.togglehelp, &guitogglehelp);
  fill(hooks.runmixer, &gui__runmixer);
  fill(hooks.hasmixer, &gui__hasmixer);
  fill(hooks.closeapp, &guicloseapp);
  fill(hooks.toggleontop, &guitoggleontop);
  fill(hooks.splash, &guisplash);
  fill(hooks.about, &guiabout);
  fill(hooks.findrequest, &guifindrequest);
  fill(hooks.accessactive, &gui__accessactive);
  hooksfilled = true;
}
const ctl__hooktable& ctl__hooks() {
  if (!hooksfilled) ctl__sethooks({});
  return hooks;
}

int32_t ctl__luma(int32_t colour) {
  const int32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
  // The weights add up to 1000 and the 500 rounds to nearest: white gives (255000 + 500) / 1000 =
  // 255, pure red (76245 + 500) / 1000 = 76.
  return (299 * r + 587 * g + 114 * b + 500) / 1000;
}

int32_t ctl__readabletext(int32_t text, int32_t back) {
  const int32_t lb = ctl__luma(back);
  if (std::abs(ctl__luma(text) - lb) >= ctl__readablestep) return text;
  // Splitting at 128 leaves the replacement at least 128 steps from the background, beyond the 100
  // asked for: text of lightness 144 on a background of 192 is 48 apart, so it becomes black.
  return lb >= 128 ? 0x000000 : 0xFFFFFF;
}

void ctl__colorsof(const tpaintinfo& pi, ctl__colors& out) {
  const tvirtualinfo& set = pi.colors ? *pi.colors : (pi.standard ? standardset : titleset);
  // A control that replaced the set's background (a tint, its own back colour) keeps its text
  // readable: the set's text colour chose its contrast against the set's background, not this one.
  out.textcolor = pi.back == set.back ? set.textcolor : ctl__readabletext(set.textcolor, pi.back);
  out.backcolor = pi.back;
  // The names do not line up across the two records: shade3 here takes the paint record's shade4,
  // while its shade3 goes to edgecolor and its shade5 to line.
  out.shade3 = pi.shade4;
  out.shade5 = pi.shade10;
  out.edgecolor = pi.shade3;
  out.hover = pi.shade6;
  out.hoverdark = pi.shade7 != pi.back ? pi.shade7 : pi.shade9;
  out.line = pi.shade5;
  out.panel = pi.shade12;
  out.selection = set.highlightcolor;
  out.selectiontext = set.texthighlightcolor;
  out.outline = pi.outline;
}

int32_t ctl__tintcolor(const ttint& tint, int32_t index, int32_t colour) {
  sys__tint t;
  t.on = tint.on;
  t.threshold = tint.threshold;
  t.color1 = tint.color1;
  t.color2 = tint.color2;
  t.mode = tint.mode;
  return sys__tintcolor(t, index, colour, 0.1f);
}

int32_t ctl__font(int32_t which) {
  switch (which) {
    case 1: return fd__defaultfonts.bold;
    case 2: return fd__defaultfonts.title;
    case 3: return fd__defaultfonts.heading;
    case 4: return fd__defaultfonts.small;
    default: return fd__defaultfonts.normal;
  }
}

int32_t ctl__rowheight() {
  const int32_t h = gui__standardheights().rowheight;
  return h > 0 ? h : 20;
}

bool ctl__realtimehelp() { return gui__syssettingint("help") != 0 || gui__syssettingint("realtimehelp") != 0; }

bool ctl__blinkphase() { return (time__ms64cached() / 700) % 2 == 1; }
// Strictly later than now, even on a turn: 1400 and 1500 both give 2100, when the phase goes from
// even to odd.
int64_t ctl__nextblink(int64_t now) { return (now / 700 + 1) * 700; }

void ctl__drawtext(tbasiccontrol* c, int32_t x, int32_t y, int32_t colour, int32_t font, const std::string& text,
                   const std::string& columns, bool normal) {
  if (!c || text.empty()) return;
  tarea l;
  c->localrect(l);
  c->drawtext(gui__nocolor, l, x, y, colour, columns, text, font, normal ? 1 : 0);
}

void ctl__drawicon(tbasiccontrol* c, int32_t slot, int32_t x, int32_t y, int32_t colour, bool enabled) {
  if (!c || slot <= 0) return;
  c->drawicon(slot, x, y, colour, enabled ? 1 : 0);
}
