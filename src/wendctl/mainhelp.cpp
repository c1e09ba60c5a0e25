// The help panel (see mainhelp.h) and the page container's help panel made on first use.
#include "wendctl/mainhelp.h"

#include <string>
#include <typeinfo>
#include <vector>

#include "wendctl/toolbar.h"
#include "wendctl/ywd.h"
#include "wendfast/text.h"
#include "wendgui/app.h"
#include "wendgui/gui.h"
#include "wendgui/menudata.h"
#include "wendgui/services.h"
#include "wendgui/syssettings.h"
#include "wendgui/system.h"
#include "wendgui/utils.h"
#include "wendroot/clock.h"
#include "wendroot/num.h"
#include "wendroot/numtext.h"
#include "wendroot/str.h"
#include "wendroot/textlist.h"
#include "wendroot/track.h"
#include "wendroot/vars8.h"
#include "wendshell/info.h"
#include "wendshell/rootservices.h"
#include "wendteps/teps.h"
#include "wendtext/doctypes.h"

namespace {

// The module's own copy of the document. createwithex reads it when the panel is made, so a
// document set later does not reach a panel that already exists.
std::vector<uint8_t> g_helpdoc;

bool settingon(const char* name) { return gui__syssettingbool(name); }

void flipsetting(const char* name) {
  if (tvars8* s = gui__sysstore()) s->setbool(name, !settingon(name));
  gui__commitsettingsifloaded();
}

}  // namespace

void ctl__sethelpdocument(const uint8_t* data, int64_t length) {
  // A null pointer or a length of zero or less makes the range empty, which clears the stored
  // document.
  g_helpdoc.assign(data, data + (data && length > 0 ? length : 0));
}

// ---- Life ---------------------------------------------------------------------------------------------

tbasicscroll* tmainhelp::createwithex(tobjectex* parent, bool, bool finish) {
  // The base class is told not to finish, because the toolbar, viewer and text must be in place
  // before finishcreate runs at the end. The scrolling argument is ignored.
  tbasicscroll::createwithex(parent, false, false);
  // Counted only when the object is exactly this class; destroy makes the same test, so the two
  // calls balance.
  if (typeid(*this) == typeid(tmainhelp)) track__add(127, 1);
  bordersize = 0;
  building = true;
  // Set to the present, so the first timer call already does its periodic work.
  nexttick = time__ms64cached();
  minsize = 6;
  maxsize = 24;
  textsize = 10;
  topics = obj__make<tdynamicstring>();
  tbasictoolbar* bar = secondtoolbar();
  bar->addbutton("Help Topics", 133, 0, "topics", "Show list of help topics");
  bar->addbutton("Menu", 42, 0, "menu", "Show menu");
  bar->addvaluebutton("B/W", 26, 0, "bw", "Switch between app colors and high-contrast black and white", 0);
  bar->addbutton("", 24, 0, "smaller", "Decrease text size");
  bar->addbutton("", 25, 0, "larger", "Increase text size");
  bar->addbutton("Hide", 14, 0, "closehelp", "Hide help panel");
  bar->setbuttonvisible("topics", false);
  tstr8 *framework = str__new(), *app = str__new(), *joined = str__new();
  try {
    if (framework) framework->addbyte(0);  // the framework brings no help text of its own
    if (app && !g_helpdoc.empty()) app->addbuf(g_helpdoc.data(), static_cast<int64_t>(g_helpdoc.size()));
    if (framework && app && joined) doc__merge2(framework, app, joined, "ywd", "\n\n");
    std::string name;
    app__name(name);
    // A viewer of another type, or none, leaves viewer null; the other methods test it before use,
    // and the panel then has its toolbar but no text.
    viewer = dynamic_cast<tbasicywd*>(newywdopts(name + " Help", joined, 1, 0, false, false));
    if (viewer && viewer->engine) {
      viewer->caption = name + " Help";
      viewer->engine->setlevel(2);
      viewer->makeviewer();
      viewer->engine->fontsizemode = -1;
      viewer->engine->forcedfont = "$fontname";
      viewer->autoheight_ = true;
      viewer->setpagecolor(true);
      viewer->setwrap(1);
      viewer->setkeepwrap(true);
      if (system) system->setfocus(viewer);
    }
    reload();
  } catch (...) {
  }
  // Released outside the try block, so an exception while building the viewer does not leave the
  // three buffers behind.
  obj__freeandnil(framework);
  obj__freeandnil(app);
  obj__freeandnil(joined);
  bar->onbuttonclick = tnotifyevent::bind<&tmainhelp::toolbarclick>(this);
  building = false;
  popupallowed = true;
  if (finish) finishcreate();
  return this;
}

void tmainhelp::destroy() {
  const bool exact = typeid(*this) == typeid(tmainhelp);
  building = true;
  tbasicscroll::destroy();
  obj__freeandnil(topics);
  if (exact) track__add(127, -1);
}

void tmainhelp::childgone(tbasiccontrol* child) {
  // Cleared before the base class hears of it, so timer, reload and the menu code stop using a
  // viewer that is going away.
  if (child == viewer) viewer = nullptr;
  tbasicscroll::childgone(child);
}

// ---- Text -----------------------------------------------------------------------------------------------

int32_t tmainhelp::fontsize() const { return num__max(num__roundtoint(textsize * gui__scale()), 6); }

// Changes just the unscaled number, within minsize and maxsize: 24 + 1 stays 24. The timer later
// sees that the viewer's size differs from fontsize(), for example 12 at a scale of 1.5 asking for
// 18, and applies it.
void tmainhelp::changesize(int32_t delta) { textsize = num__clamp(textsize + delta, minsize, maxsize); }

void tmainhelp::applysize(bool withname) {
  if (!viewer || !viewer->engine) return;
  ttextcore* e = viewer->engine;
  // The formatting calls work on the selection, so it first runs from 0 to the end of the
  // document; afterwards it is dropped again and the caret placed at 1.
  e->setcaret(0);
  e->setselto(e->len());
  e->setfontsize(fontsize());
  e->applyformat(1);
  if (withname) {
    e->setfontname(fd__fonttag());
    e->applyformat(0);
  }
  e->deselect();
  e->setcaret(1);
}

void tmainhelp::reload() {
  if (!topics || !viewer || !viewer->engine) return;
  try {
    // Emptied first, since loadhelp is handed the same list and old topics could otherwise stay
    // beside the new ones. The size and font are applied last, to the text just loaded.
    topics->clear();
    viewer->engine->loadhelp(true, false, topics);
    secondtoolbar()->setbuttonvisible("topics", topics->count > 0);
    applysize(true);
  } catch (...) {
  }
}

// ---- Periodic work ----------------------------------------------------------------------------------------

void tmainhelp::timer() {
  tbasicscroll::timer();
  const int64_t now = time__ms64cached();
  // The work below runs at most every 200 ms, unless a command has set nexttick to 0 to have it
  // done on the next call.
  if (now < nexttick) return;
  nexttick = now + 200;
  try {
    const bool bw = settingon("help.bw");
    if (viewer) viewer->setsystemscheme(!bw);
    tbasictoolbar* bar = secondtoolbar();
    bar->setbuttonhighlight("bw", bw);
    bar->setbuttonflash("bw", bw);
    bar->setbuttonenabled("smaller", minsize < textsize);
    bar->setbuttonenabled("larger", textsize < maxsize);
    // Compared in scaled units, so a change of the GUI scale is picked up here as well as a change
    // of textsize.
    if (viewer && viewer->engine && viewer->engine->fontsize() != fontsize()) applysize(false);
  } catch (...) {
  }
}

// ---- Menu and commands -----------------------------------------------------------------------------------

void tmainhelp::fillpopup(const std::string& name, tstr8* data, int32_t& imageplacement, std::string& memoryname) {
  if (!data) return;
  try {
    memoryname = "mainhelp.1";
    if (name == "menu" && viewer) {
      // The viewer is given this throwaway string for its memory name, so that the panel keeps
      // "mainhelp.1" as its own.
      std::string own;
      viewer->fillpopup(name, data, imageplacement, own);
    }
    gui__menuheading(data, 0, "Settings", "Settings");
    gui__menuitem(data, 25, "Increase Text Size", "Increase text size", "larger", 100, gui__menunoshortcut,
                  textsize < maxsize);
    gui__menuitem(data, 24, "Decrease Text Size", "Decrease text size", "smaller", 100, gui__menunoshortcut,
                  minsize < textsize);
    gui__menuitem(data, teps__radioicon(settingon("help.bw")), "High-Contrast Black and White",
                  "Ticked: Show help in high-contrast black and white", "toggle.helpbw", 100, gui__menunoshortcut, true);
    gui__menuitem(data, teps__radioicon(settingon("help.max")), "Full Height Help", "Toggle full height help display",
                  "helpmax.toggle", 100, gui__menunoshortcut, true);
    gui__menuitem(data, 14, "Hide Help", "Hide Built-in Help", "closehelp", 100, gui__menunoshortcut, true);
  } catch (...) {
  }
}

// Answers true for a code it knows, even when carrying it out throws, and false for others so that
// they are not taken as handled.
bool tmainhelp::popupcommand(tobjectex* sender, const std::string& name, int32_t value, const std::string& code,
                             int32_t value2) {
  try {
    if (code == "help") {
      gui__showhelppanel(!settingon("help.show"));
    } else if (code.compare(0, 4, "ywd.") == 0) {
      if (viewer) viewer->popupcommand(sender, name, value, code, value2);
    } else if (code == "closehelp") {
      gui__showhelppanel(false);
    } else if (code == "smaller") {
      changesize(-1);
      // Lets the next timer call apply the new size and refresh the buttons at once instead of
      // waiting out the 200 ms.
      nexttick = 0;
    } else if (code == "larger") {
      changesize(1);
      nexttick = 0;
    } else if (code == "toggle.helpbw") {
      flipsetting("help.bw");
      nexttick = 0;
    } else if (code == "helpmax.toggle") {
      flipsetting("help.max");
    } else {
      return false;
    }
  } catch (...) {
  }
  return true;
}

void tmainhelp::toolbarclick(tobjectex* sender) {
  auto* bar = dynamic_cast<tbasictoolbar*>(sender);
  if (!bar) return;
  try {
    std::string code = bar->clickcode;
    for (char& c : code)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (code == "bw") {
      popupcommand(this, "", 0, "toggle.helpbw", 0);
    } else if (code == "smaller" || code == "larger") {
      popupcommand(this, "", 0, code, 0);
    } else if (code == "closehelp") {
      gui__showhelppanel(false);
    } else if (code == "menu") {
      popupnamed("menu");
    } else if (code == "topics" && topics && viewer) {
      tstr8* data = str__new();
      gui__menustart(data);
      gui__menuheading(data, 0, "Help Topics", "Select a help topic to view");
      bool first = true;
      for (int32_t i = 0; i < topics->count; ++i) {
        const std::string t = topics->getitem(i);
        const size_t bar1 = t.find('|');
        // A topic reads as position, bar, title; an entry without a bar or with an empty title is
        // left out.
        if (bar1 == std::string::npos || bar1 + 1 >= t.size()) continue;
        const int32_t pos = num__texttoint(t.substr(0, bar1));
        // Offered only if the first usable topic starts beyond position 1. Its value 101 stands
        // for position 1, since positions are stored with 100 added: "250|Printing" becomes 350,
        // and the choice scrolls to 350 - 100 = 250.
        if (first && pos > 1)
          gui__menuitem(data, 66, "Start of Help", "Scroll to beginning of help", "help.topic", 101,
                        gui__menunoshortcut, true);
        first = false;
        gui__menuitem(data, 64, t.substr(bar1 + 1), "Select help topic to view", "help.topic", pos + 100,
                      gui__menunoshortcut, true);
      }
      gui__menufinish(data);
      int32_t value = 0, value2 = 0;
      std::string chosen;
      const gui__popupmenuseam& pm = gui__popupmenu();
      if (pm.show && system && pm.show(system, 0, 0, data, "help.viewer", 0, value, chosen, value2) &&
          chosen == "help.topic") {
        viewer->scrolltopos(value - 100);
        if (system) system->setfocus(viewer);
      }
      obj__freeandnil(data);
    }
  } catch (...) {
  }
}

// ---- The page container's help panel ---------------------------------------------------------------

tbasiccontrol* tbasicscroll::helppanel() {
  if (!helppanel_) {
    // Asked before sidepanel() is called below, so that the default width is set only where there
    // was no side panel and an existing one keeps its settings.
    const bool had = hassidepanel();
    auto* h = new tmainhelp();
    h->createwithex(sidepanel(), false, true);
    h->autoheight_ = true;
    helppanel_ = h;
    if (!had) {
      std::string w;
      gui__infovalue("help.maxwidth", w);
      setsidepanel(-50, num__texttoint(w), true, false, 0);
    }
  }
  return helppanel_;
}

void ctl__installhelppanel() {
  gui__helppanelseam hp;
  hp.available = [] {
    auto* app = dynamic_cast<tbasicapp*>(gui__app());
    return app && dynamic_cast<tbasicscroll*>(app->mainscroll()) != nullptr;
  };
  hp.apply = [](bool show, int32_t side) {
    auto* app = dynamic_cast<tbasicapp*>(gui__app());
    auto* m = app ? dynamic_cast<tbasicscroll*>(app->mainscroll()) : nullptr;
    if (!m) return;
    if (show) {
      // Called for its effect: it makes the panel on first use and returns the same one after
      // that. Hiding takes the other branch, which does not make a panel merely to hide it.
      m->helppanel();
      m->showsidepanel(true);
    } else if (m->hashelppanel()) {
      m->showsidepanel(false);
    }
    if (m->hashelppanel()) m->setsidepanelside(side != 0);
  };
  hp.settingsloaded = [] { return syssettingsloaded; };
  hp.commit = [] { gui__commitsettingsifloaded(); };
  gui__sethelppanelseam(hp);
}
