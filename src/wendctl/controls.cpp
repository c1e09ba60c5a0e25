// The panel, header toolbar and help strip, and the registration of the classes with the GUI.
#include <algorithm>
#include <typeinfo>

#include "wendfast/wendfast.h"
#include "wendctl/dialogs.h"
#include "wendctl/options.h"
#include "wendctl/wendctl.h"
#include "wendteps/teps.h"
#include "wendgui/classes.h"
#include "wendgui/factories.h"
#include "wendgui/gui.h"
#include "wendgui/seams.h"
#include "wendgui/services.h"
#include "wendgui/syssettings.h"
#include "wendgui/app.h"
#include "wendgui/system.h"
#include "wendroot/clock.h"
#include "wendroot/track.h"
#include "wendshell/info.h"
#include "wendshell/rootservices.h"
#include "wendwin/wendwin.h"

// ---- tbasichelp ----------------------------------------------------------------------------------------

tbasiccontrol* tbasichelp::createex(tobjectex* p, bool finish) {
  // Finishing is held back until the strip's defaults, text and visibility are set.
  tbasiccontrol::createex(p, false);
  if (typeid(*this) == typeid(tbasichelp)) track__add(107, 1);
  hintson = true;
  icon = 422;
  // Must come before settext(""), which shows defaulttext in place of an empty text.
  app__hinttext("Hover cursor over app for realtime help", defaulttext);
  standardcolors = false;
  scrollpos = 1;
  settext("");
  setheight(20);
  syncvisible();
  if (finish) finishcreate();
  return this;
}

void tbasichelp::destroy() {
  // Decided before the base destroy so that the object is not read after it; only exact instances
  // were counted on creation.
  bool exact = typeid(*this) == typeid(tbasichelp);
  tbasiccontrol::destroy();
  if (exact) track__add(107, -1);
}

void tbasichelp::sethintson(bool on) {
  hintson = on;
  syncvisible();
}

void tbasichelp::syncvisible() {
  // The strip shows only when both its own switch and the program-wide setting are on. The timer
  // calls this too, so a change of the setting is picked up without a notification.
  bool v = hintson && ctl__realtimehelp();
  if (v == visible) return;
  setvisible(v);
  // The strip gives up or takes room, so the whole system is laid out again; the early return
  // above keeps this from happening on each timer check.
  if (system) system->relayoutall();
}

void tbasichelp::settext(const std::string& in) {
  std::string text = in.empty() ? defaulttext : in;
  // Compared with the text as given, not with the ticker form, so setting the same hint repeatedly
  // does not restart the scrolling.
  if (text == shown) return;
  shown = text;
  ticker = tickertext(text);
  // Part of the repaint key built in timer, so a new text also changes the key.
  ++changes;
  // The start of a text stays still for two seconds before the first step.
  nextscroll = time__ms64cached() + 2000;
  scrollpos = 1;
  repaint();
}

// The first bar separates with a dash; a later one becomes a space unless a space already stands
// beside it, in which case the bar stays. "a|b|c | d" becomes "a - b c | d".
std::string tbasichelp::tickertext(const std::string& text) {
  std::string out;
  bool first = true;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '|') {
      out += c;
      continue;
    }
    if (first) {
      out += " - ";
      first = false;
      continue;
    }
    bool spacebefore = i > 0 && text[i - 1] == ' ';
    bool spaceafter = i + 1 < text.size() && text[i + 1] == ' ';
    out += (!spacebefore && !spaceafter) ? " " : "|";
  }
  return out;
}

bool tbasichelp::scrollstep() {
  if (ticker.empty() || !isshown()) return false;
  // The position counts from 1. A ticker of 10 characters shows from 1, 4 and 7; the next step
  // reaches 10 and returns to 1, where the long pause applies again.
  scrollpos += 3;
  if (scrollpos >= (int32_t)ticker.size()) scrollpos = 1;
  nextscroll = time__ms64cached() + (scrollpos == 1 ? 2000 : 350);
  repaint();
  return true;
}

int64_t tbasichelp::timerdue(int64_t now) {
  // The ticker steps only while it is on screen.
  const int64_t due = tbasiccontrol::timerdue(now);
  // A hidden or empty strip leaves the base's due time alone, so it causes no extra wake-ups.
  return ticker.empty() || !isshown() ? due : std::min(due, nextscroll);
}

void tbasichelp::timer() {
  int64_t now = time__ms64cached();
  // The look is compared every 250 ms at most: colour set, border width and font height can change
  // without a call to settext.
  if (now >= nextcheck2) {
    nextcheck2 = now + 250;
    std::string key = std::string(standardcolors ? "1" : "0") + "_" + std::to_string(borderwidth()) + "_" +
                      std::to_string(fd__fontheight(ctl__font(0))) + "_" + std::to_string(changes);
    if (key != repaintkey) {
      repaintkey = key;
      repaint();
    }
    syncvisible();
  }
  // The ticker is stepped on every heartbeat so that it keeps its 350 ms pace.
  if (!ticker.empty() && now >= nextscroll) scrollstep();
}

// Room for the taller of text and icon plus both borders: border 1, font height 14 and icon height
// 16 give 18. Without an icon size ih stays 0 and the font decides.
int32_t tbasichelp::wantedheight(int32_t) {
  int32_t ih = 0, iw = 0;
  if (icon > 0) teps__size(icon, iw, ih);
  return std::max(2 * borderwidth() + std::max(fd__fontheight(ctl__font(0)), ih), 0);
}

void tbasichelp::paint() {
  tpaintinfo pi;
  getpaintinfo(pi);
  ctl__colors lk;
  ctl__colorsof(pi, lk);
  drawfill(pi.local, pi.back, pi.rounded != 0);
  int32_t x = pi.border, iw = 0, ih = 0;
  // An icon whose size cannot be had is skipped and its room is not reserved. With border 1, the
  // text starts at 20 after an icon 16 wide, and at 2 without one.
  if (icon > 0 && teps__size(icon, iw, ih)) {
    drawicon(icon, x, (pi.height - ih) / 2, lk.textcolor, 1);
    x += iw + 3;
  } else {
    x += 1;
  }
  int32_t font = ctl__font(0);
  // The range check keeps substr within the text; position 4 drops the first three characters. A
  // position outside the range shows the whole ticker.
  std::string text = scrollpos >= 1 && scrollpos <= (int32_t)ticker.size() ? ticker.substr(scrollpos - 1) : ticker;
  drawtext(gui__nocolor, pi.local, x, (pi.height - fd__fontheight(font)) / 2, lk.textcolor, "", text, font, 1);
}

// ---- registration ---------------------------------------------------------------------------------------

void ctl__registerclasses() {
  ctl__registerywd();
  gui__controlclasses k;
  // The GUI layer handles these controls as plain tbasiccontrol pointers. Each callback casts to
  // the class it needs, and a control of another class yields null, false or no action, except in
  // splashdone.
  k.newscroll = [](tobjectex* parent) -> tbasiccontrol* {
    auto* s = new tbasicscroll();
    s->create(parent);
    return s;
  };
  k.isscroll = [](tbasiccontrol* c) { return dynamic_cast<tbasicscroll*>(c) != nullptr; };
  k.toolbar = [](tbasiccontrol* c, bool make) -> tbasiccontrol* {
    auto* s = dynamic_cast<tbasicscroll*>(c);
    if (!s) return nullptr;
    // Without make the stored pointer is returned, which may be null; asking through the method
    // instead is the path for creating one. hoverhelp below follows the same pattern.
    return make ? (tbasiccontrol*)s->toolbar() : (tbasiccontrol*)s->toolbar_;
  };
  k.hoverhelp = [](tbasiccontrol* c, bool make) -> tbasiccontrol* {
    auto* s = dynamic_cast<tbasicscroll*>(c);
    if (!s) return nullptr;
    return make ? (tbasiccontrol*)s->hoverhelp() : (tbasiccontrol*)s->hoverhelp_;
  };
  k.clearhover = [](tbasiccontrol* c) {
    auto* t = dynamic_cast<tbasictoolbar*>(c);
    return t && t->clearhover();
  };
  k.helpsettext = [](tbasiccontrol* c, const std::string& text) {
    if (auto* h = dynamic_cast<tbasichelp*>(c)) h->settext(text);
  };
  k.helpsethintson = [](tbasiccontrol* c, bool on) {
    if (auto* h = dynamic_cast<tbasichelp*>(c)) h->sethintson(on);
  };
  k.setfit = [](tbasiccontrol* c, bool on) {
    if (auto* s = dynamic_cast<tbasicscroll*>(c)) s->setfit(on);
  };
  k.seticon = [](tbasiccontrol* c, int32_t icon) {
    if (auto* t = dynamic_cast<tbasictoolbar*>(c)) t->seticon(icon);
  };
  k.asdialog = [](tbasiccontrol* c, const tarea& r, int32_t icon, const std::string& caption, bool header, bool fit,
                  int32_t canceltime, int32_t oktime) -> tbasiccontrol* {
    auto* s = dynamic_cast<tbasicscroll*>(c);
    return s ? s->asdialog(r, icon, caption, header, fit, canceltime, oktime) : nullptr;
  };
  k.newsplash = [](tbasicsystem* s) -> tbasiccontrol* {
    auto* p = new tbasicsplash();
    p->create(s);
    return p;
  };
  k.showsplash = [](tbasiccontrol* c) {
    if (auto* p = dynamic_cast<tbasicsplash*>(c)) p->showsplash();
  };
  k.showabout = [](tbasiccontrol* c) {
    if (auto* p = dynamic_cast<tbasicsplash*>(c)) p->showabout();
  };
  k.splashdone = [](tbasiccontrol* c) {
    auto* p = dynamic_cast<tbasicsplash*>(c);
    // Anything that is not a splash counts as done.
    return !p || p->splashdone();
  };
  // The table is handed over only once its callbacks are filled in.
  gui__setcontrolclasses(k);

  // The control base's popup protocol shows its menus through the popup menus.
  gui__popupmenuseam pm;
  pm.show = [](tbasicsystem* s, int32_t widthmode, int32_t placement, tstr8* data, const std::string& name,
               int32_t style, int32_t& value, std::string& code, int32_t& value2) {
    ctl__popupchoice choice;
    const bool chosen = ctl__popupmenuex(s, widthmode, placement, data, name, style, choice);
    // The outputs are written in both cases; the return value tells whether they are a choice.
    value = choice.value;
    code = choice.code;
    value2 = choice.value2;
    return chosen;
  };
  gui__setpopupmenuseam(pm);

  // The control factories of the control base.
  gui__registercontrolclass("tbasicmenu", [](tbasiccontrol* parent, const tfactoryargs& a) -> tbasiccontrol* {
    auto* m = new tbasicmenu();
    m->create(parent);
    m->hint = a.hint;
    m->maxrows = std::max(a.rows, 0);
    // Lists made by the factories sit in ordinary windows, often the main window: a click on a
    // row must never close the window that holds them.
    m->closeonclick = false;
    if (a.factory == "newvirtuallistex") {
      // The provider arrives as an untyped pointer and must point to a tgetitemevent. It is
      // assigned before the count, so the list can already ask for items when setvirtuallist runs.
      if (a.itemprovider) m->ongetitem = *static_cast<const tgetitemevent*>(a.itemprovider);
      m->setvirtuallist(a.count);
    } else {
      m->setliststyle();
      m->setitems(a.data);
    }
    // An empty name means no link. The link is made once the items or the count are in place.
    if (!a.settingname.empty()) m->setlinkedsetting(a.settingname);
    return m;
  });
  gui__registercontrolclass("tbasicscrollbar", [](tbasiccontrol* parent, const tfactoryargs& a) -> tbasiccontrol* {
    auto* b = new tbasicscrollbar();
    b->create(parent);
    b->hint = a.hint;
    b->fullwidth = a.fullwidth;
    return b;
  });
  gui__registercontrolclass("tbasicscroll", [](tbasiccontrol* parent, const tfactoryargs& a) -> tbasiccontrol* {
    auto* s = new tbasicscroll();
    s->create(parent);
    s->hint = a.hint;
    s->bordersize = 1;
    s->standardcolors = true;
    return s;
  });
  gui__registercontrolclass("tbasictoolbar", [](tbasiccontrol* parent, const tfactoryargs& a) -> tbasiccontrol* {
    auto* t = new tbasictoolbar();
    t->create(parent);
    t->hint = a.hint;
    // A title passed by any other toolbar factory is ignored.
    if (a.factory == "newtoolbar" && !a.title.empty()) t->settitle(a.title, a.large, false);
    return t;
  });
  gui__registercontrolclass("tbasictitle", [](tbasiccontrol* parent, const tfactoryargs& a) -> tbasiccontrol* {
    auto* t = new tbasictitle();
    // "newlisttitle" forces style 0 and list mode, which selects the standard colours in
    // createwithex; other factories pass their style and get a heading.
    t->createwith(parent, a.factory == "newlisttitle" ? 0 : a.style, a.factory == "newlisttitle", a.caption);
    t->hint = a.hint;
    return t;
  });
  gui__registercontrolclass("tbasiccols", [](tbasiccontrol* parent, const tfactoryargs&) -> tbasiccontrol* {
    auto* c = new tbasiccols();
    c->create(parent);
    return c;
  });
  gui__registercontrolclass("tmenutitle", [](tbasiccontrol* parent, const tfactoryargs& a) -> tbasiccontrol* {
    auto* t = new tmenutitle();
    t->create(parent);
    t->caption = a.caption;
    t->hint = a.hint;
    return t;
  });

  // The main window's help panel.
  ctl__installhelppanel();

  ctl__registernav();
  ctl__registeredit();
  ctl__registerimgview();
  ctl__installplaystep();
  ctl__registerimageexts();

  // The message windows.
  ctl__installdialogs();
  // The colour controls and the small-image editor.
  ctl__registercolourclasses();
  // The file and picker dialogs.
  ctl__installpickers();
  // The seek bar, option sets, choice lists and sliders.
  ctl__registervaluecontrols();
  // The Options window.
  ctl__installoptions();
  // An editable text box keeps the keys the accessibility bridge would otherwise take.
  gui__accessseam a = gui__access();
  // Only this member changes in the seam fetched above, so the other handlers are stored back as
  // they were.
  a.takestyping = [](tbasiccontrol* c) {
    auto* e = dynamic_cast<tbasicedit*>(c);
    // A read-only box takes no typing, so it does not claim the keys.
    return e && !e->readonly;
  };
  gui__setaccessseam(a);
}
