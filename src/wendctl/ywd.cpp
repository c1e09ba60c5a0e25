// The rich-text box (see ywd.h).
#include "wendctl/ywd.h"

#include <typeinfo>

#include "wendctl/scrollbar.h"
#include "wendfast/text.h"
#include "wendgui/access.h"
#include "wendgui/factories.h"
#include "wendgui/gui.h"
#include "wendgui/looks.h"
#include "wendgui/menudata.h"
#include "wendgui/system.h"
#include "wendgui/utils.h"
#include "wendimg/colours.h"
#include "wendroot/clock.h"
#include "wendroot/num.h"
#include "wendroot/str.h"
#include "wendroot/track.h"
#include "wendshell/rootservices.h"
#include "wendteps/teps.h"
#include "wendtext/doctypes.h"

namespace {

// The document colours of the standard appearance set: text, page, selection and second colour.
struct tdoccolours {
  // The values given here only stand until doccolours runs, which fills all four fields from the
  // control's colour set.
  int32_t text = 0, page = text__white, selection = 0xFFC388, second = 0xA00000;
};

// Reads the control's colour set afresh on each call and stores nothing, so sync, which calls it
// every time, carries a changed colour set to the engine without being told of the change.
tdoccolours doccolours(tbasiccontrol* c) {
  tdoccolours d;
  const tvirtualinfo& set = c->colorset();
  d.text = set.textcolor;
  d.page = set.backgroundcolor;
  d.selection = set.highlightcolor;
  d.second = set.texthighlightcolor;
  return d;
}

}  // namespace

// ---- Life ---------------------------------------------------------------------------------------------

tbasiccontrol* tbasicywd::createex(tobjectex* p, bool finish) {
  // Raised while the box is half built: tick, sync and paint all return early on it, so a call
  // that arrives during the base creation does not work on bars or an engine that do not exist
  // yet. It must be down again before the sync below, or that sync would do nothing.
  destroying = true;
  // The base is told not to finish, because finishcreate has to wait until the bars and the engine
  // exist; it runs at the end of this method, and only if the caller asked for it.
  tbasiccontrol::createex(p, false);
  // The exact type is compared, so an object of a derived class is not counted here. destroy makes
  // the same test, which keeps the count balanced.
  if (typeid(*this) == typeid(tbasicywd)) track__add(44, 1);
  const int64_t now = time__ms64cached();
  nexttick = nextsync = now;
  focusable = true;
  popupallowed = true;
  bordersize = 0;
  vbar = new tbasicscrollbar();
  vbar->create(this);
  hbar = new tbasicscrollbar();
  hbar->create(this);
  hbar->vertical = false;
  for (tbasicscrollbar* b : {vbar, hbar}) {
    b->hint = "Click and drag to scroll";
    b->fullwidth = true;
    b->handleskeys = false;
  }
  // Both bars report a new position through barchanged, but only the vertical one hands over its
  // steps: barstep turns them into engine wheel movement when scrolling by pixels.
  vbar->onchange = tnotifyevent::bind<&tbasicywd::barchanged>(this);
  vbar->onstep = tstepevent::bind<&tbasicywd::barstep>(this);
  hbar->onchange = tnotifyevent::bind<&tbasicywd::barchanged>(this);
  engine = new ttextcore();
  engine->createwith(false);
  applydefaults();
  engine->themecallback = tdelegate<int32_t(const std::string&, int32_t)>::bind<&tbasicywd::themecolor>(this);
  destroying = false;
  setheight(100);
  sync();
  setsystemscheme(true);
  setundo(true);
  if (finish) finishcreate();
  return this;
}

// The exact type is noted first, before the base class tears the object down. The raised flag
// makes tick, sync and paint return at once if something calls them while the engine is being
// freed.
void tbasicywd::destroy() {
  const bool exact = typeid(*this) == typeid(tbasicywd);
  destroying = true;
  obj__freeandnil(engine);
  obj__freeandnil(reverttext);
  tbasiccontrol::destroy();
  if (exact) track__add(44, -1);
}

// Forgets a bar that has gone, so that the null tests in layout, sync, pagearea and paint see it
// as missing instead of following a dead pointer.
void tbasicywd::childgone(tbasiccontrol* c) {
  if (c == vbar) vbar = nullptr;
  if (c == hbar) hbar = nullptr;
}

// ---- Configuration ------------------------------------------------------------------------------------

void tbasicywd::applydefaults() {
  // Gives the engine its starting font and colours. Later colour changes arrive through sync,
  // which passes the text, page, selection and second colours again.
  if (!engine) return;
  const tdoccolours d = doccolours(this);
  engine->setdefaults(fd__fonttag(), ttextcore::uifontsize(), d.text, d.page, d.selection, d.second,
                      rgb__shade(d.page, 50));
}

void tbasicywd::setfont(int32_t level, int32_t fontchoice, bool links) {
  if (!engine) return;
  // Levels outside 0..2 are pulled in, so 5 becomes 2 and -1 becomes 0. From level 1 the
  // formatting flag is on, which fillpopup needs for its Style entries; the Alignment entries also
  // need an engine level above 1.
  level = num__clamp(level, 0, 2);
  formatting = level > 0;
  engine->links = links ? 1 : 0;
  if (fontchoice == 1) {
    engine->forcedfont = "$fontname";
    engine->fontsizemode = 0;
  } else if (fontchoice == 2) {
    engine->forcedfont = "$fontname2";
    engine->fontsizemode = 1;
  } else {
    // Any choice other than 1 or 2 lifts the forced font, and the size mode goes back to -1 with
    // it.
    engine->forcedfont.clear();
    engine->fontsizemode = -1;
  }
  engine->setlevel(level);
}

void tbasicywd::setwrap(int32_t mode) {
  if (engine) engine->setwrap(mode);
}
void tbasicywd::setkeepwrap(bool keep) {
  if (engine) engine->wrapfixed = keep;
}
void tbasicywd::setsystemscheme(bool on) {
  if (engine) engine->setsystemscheme(on);
}

// Returns the box itself so that the call can be chained to its creation. With caretmode off,
// timerdue no longer schedules wake-ups for the caret's blink.
tbasicywd* tbasicywd::makeviewer() {
  if (engine) {
    engine->fontsizemode = 0;
    engine->readonly = true;
    engine->caretmode = false;
  }
  autoheight_ = true;
  return this;
}

bool tbasicywd::readonly() const { return engine && engine->readonly; }
void tbasicywd::setreadonly(bool on) {
  if (engine) engine->readonly = on;
}

// The flag only shows in paint, and there only when the system scheme is off and the document has
// a page colour of its own. Setting the value it already has costs no repaint.
void tbasicywd::setpagecolor(bool on) {
  if (pagecolormargin == on) return;
  pagecolormargin = on;
  repaint();
}

bool tbasicywd::undoenabled() const { return engine && engine->undoenabled(); }
void tbasicywd::setundo(bool on) {
  if (engine) engine->setundo(on);
}
void tbasicywd::clearundo() {
  if (engine) engine->clearundo();
}

// With keep false the stored original is dropped, and Revert leaves the menu with it. With keep
// true the text is added to a string the box owns, reused from an earlier call if there is one; a
// null text leaves an empty original, so Revert would then empty the box. While an original is
// held, popupcommand also clears or deletes everything without asking.
void tbasicywd::setoriginal(tstr8* text, bool keep) {
  if (!keep) {
    obj__freeandnil(reverttext);
    return;
  }
  tstrhold hold(text);
  if (!reverttext) reverttext = str__new();
  if (!reverttext) return;
  reverttext->clear();
  if (text) reverttext->addstr8(text);
}

// ---- Loading and saving -----------------------------------------------------------------------------

bool tbasicywd::loaddatafull(tstr8* buffer, const std::string& format, int32_t vscroll, int32_t topline,
                             int32_t hscroll, int32_t caret, int32_t selend, bool ashelp, bool helpflag) {
  if (!engine) return true;
  try {
    engine->clearkeepundo();
    engine->load(buffer, format);
    if (ashelp) engine->loadhelp(helpflag, false, nullptr);
    engine->setcaret(0);
    if (vscroll >= 0)
      engine->setvscroll(vscroll);
    else
      engine->settopline(num__max(topline, 0));
    engine->sethscroll(num__max(hscroll, 0));
    // The history is emptied after the load, so Undo cannot step back past it.
    if (engine->undoenabled()) engine->clearundo();
    sync();
    if (vscroll >= 0 || topline >= 0 || hscroll >= 0 || caret >= 0 || selend >= 0)
      setpending(vscroll, topline, hscroll, caret, selend, true);
    // Each of the next 20 ticks will sync without waiting for nextsync, so bars and pending
    // positions follow the new text closely while it is being laid out.
    quickticks = 20;
  } catch (...) {
  }
  return true;
}

bool tbasicywd::savedata(tstr8* buffer, const std::string& format) {
  tstrhold hold(buffer);
  // False only means that there was no usable buffer. An empty format is saved as "txt", and
  // without an engine the buffer is simply left empty.
  if (!hold.held() || !buffer) return false;
  try {
    buffer->clear();
    if (engine) engine->savetobuffer(buffer, format.empty() ? std::string("txt") : format);
  } catch (...) {
  }
  return true;
}

// ---- Positions ------------------------------------------------------------------------------------------

void tbasicywd::setpending(int32_t vscroll, int32_t topline, int32_t hscroll, int32_t caret, int32_t selend,
                           bool relayout) {
  // Positions are only noted here; sync applies them once the engine has no layout pending. A
  // negative value means "leave as it is", and vscroll and topline exclude each other, with
  // vscroll first. Every call replaces all five values, so scrolltopos, which passes -1 for the
  // caret, also discards a caret position that was still waiting.
  if (relayout && engine) engine->layoutall();
  if (vscroll >= 0) {
    pendingvscroll = vscroll;
    pendingtopline = -1;
  } else {
    pendingvscroll = -1;
    pendingtopline = topline;
  }
  pendinghscroll = hscroll;
  pendingcaret = caret;
  pendingselend = selend;
}

void tbasicywd::scrolltopos(int32_t pos) {
  if (!engine) return;
  // The line may not be laid out yet: lay out up to it first so the line index is the right one.
  if (engine->laidpos < pos) engine->layout(engine->laidpos, pos, 0);
  setpending(-1, engine->lineof(pos), -1, -1, -1, false);
}

int32_t tbasicywd::topline() const { return engine ? engine->topline() : 0; }
void tbasicywd::settopline(int32_t line) {
  if (engine) engine->settopline(line);
}

// Answers the engine's request for a colour by name from the current colour set. The default
// passed in is ignored, and an unknown name gives 0.
int32_t tbasicywd::themecolor(const std::string& name, int32_t) {
  const tvirtualinfo& set = colorset();
  if (name == "mfont") return set.textcolor;
  if (name == "mline") return set.edgecolor;
  return 0;
}

// ---- Periodic work -----------------------------------------------------------------------------------

void tbasicywd::timer() { tick(false); }

int64_t tbasicywd::timerdue(int64_t now) {
  // The caret blinks, layout continues in the background and a load syncs quickly for a while.
  if (!engine || destroying) return tbasiccontrol::timerdue(now);
  // Answering "now" asks for the next tick at once. This also covers a repaint the engine still
  // wants, which tick holds back until the layout is idle.
  if (quickticks > 0 || engine->layoutpending() || !engine->layoutdone() || engine->repaint) return now;
  // With a caret to blink, the box wakes at the blink time or at the base control's own time,
  // whichever comes first.
  if (engine->focused && engine->caretmode) return num__min64(engine->blinktime, tbasiccontrol::timerdue(now));
  return tbasiccontrol::timerdue(now);
}

void tbasicywd::tick(bool force) {
  if (destroying || !engine) return;
  const int64_t now = time__ms64cached();
  if (!force) {
    if (now < nexttick) return;
    // A hidden box works at most every 500 ms, a shown one each time the timer calls. A forced
    // tick, as layout makes, skips this test and leaves nexttick alone.
    nexttick = isshown() ? now : now + 500;
  }
  engine->layoutqueueoff = system && system->inwindowdrag();
  engine->update();
  if (now >= nextsync || quickticks >= 1 || force) {
    if (quickticks >= 1) --quickticks;
    // shadeoutside is a plain field that can be set without a repaint; comparing it with the last
    // seen state catches the change. The signature starts empty, so the first sync always asks for
    // a repaint.
    const std::string sig = shadeoutside ? "1" : "0";
    if (sig != statesignature) {
      statesignature = sig;
      engine->repaint = true;
    }
    sync();
    nextsync = now + (quickticks >= 1 ? 50 : 200);
  }
  // The request stays set until the layout is idle, so the page is not repainted for every
  // intermediate stage of a long layout.
  if (engine->layoutidle() && engine->repaint) {
    engine->repaint = false;
    repaint();
  }
  // Counts words in slices so that a long text does not stall the timer. A pass goes on while
  // wordpos is above 0, and a new one starts when contentcount differs from the value noted at the
  // last start. An edit during a pass therefore leads to another pass after it, and wordcount
  // keeps the old total until a pass ends.
  if (countwords && isshown() && (wordpos > 0 || engine->contentcount != wordchange)) {
    try {
      if (wordpos <= 0) {
        wordchange = engine->contentcount;
        wordpos = 1;
        wordsdone = 0;
        inword = false;
      }
      const int32_t n = engine->len();
      // At most 50000 positions are tested per tick: a text of length 120000 takes 50000, 50000
      // and 19999 steps, so three ticks.
      for (int32_t i = 0; i < 50000 && wordpos > 0; ++i) {
        const bool b = engine->inword(wordpos);
        if (b != inword) {
          inword = b;
          if (!b) ++wordsdone;
        }
        if (++wordpos >= n) {
          wordcount = wordsdone;
          wordpos = wordsdone = 0;
          inword = false;
        }
      }
    } catch (...) {
    }
  }
}

void tbasicywd::sync() {
  if (destroying || !engine) return;
  ttextcore* e = engine;
  // Waiting positions are held until no layout is pending, since a line or scroll offset may not
  // exist before its text is laid out.
  if ((pendingcaret >= 0 || pendingselend >= 0 || pendingvscroll >= 0 || pendingtopline >= 0 || pendinghscroll >= 0) &&
      !e->layoutpending()) {
    // Copied and cleared before use, so a sync reached again from the calls below would find
    // nothing left to apply. The caret and selection go first and the scroll positions last, after
    // update, so the requested scroll position has the final word.
    const int32_t c = pendingcaret, s = pendingselend, v = pendingvscroll, t = pendingtopline, h = pendinghscroll;
    pendingcaret = pendingselend = pendingvscroll = pendingtopline = pendinghscroll = -1;
    if (c >= 0) e->setcaret(c);
    if (s >= 0) e->setselto(s);
    e->update();
    if (t >= 0) e->settopline(t);
    if (v >= 0) e->setvscroll(v);
    if (h >= 0) e->sethscroll(h);
  }
  bool focus = false;
  if (system) {
    tbasiccontrol* f = system->focused();
    // Focus on either scroll bar counts as focus on the text, so using a bar does not make the
    // engine think the box was left.
    focus = f && (f == this || f == vbar || f == hbar);
  }
  e->setfocused(focus);
  if (e->layoutchanged && e->layoutdone()) {
    e->layoutchanged = false;
    if (vbar) {
      // The bar's unit follows pixelscroll, and barchanged must read it the same way. In pixels
      // the end of the range is the scroll height less the view: a vscrollmax of 999 and a view
      // height of 300 give 999 - 299 = 700, and a text shorter than the view gives 0.
      if (pixelscroll)
        vbar->setrangeex(e->vscroll(), 0, num__max(e->vscrollmax() - (e->viewheight - 1), 0), false);
      else
        vbar->setrangeex(e->topline(), 0, e->lastline(), false);
    }
  }
  // While a mouse button is down the horizontal range is left alone, so it does not shift under a
  // drag; sizechanged stays set and the range is updated after the release.
  if (!(system && system->buttondown) && e->sizechanged) {
    e->sizechanged = false;
    if (hbar) hbar->setrangeex(e->hscroll(), 0, e->hscrollmax(), false);
  }
  if (hbar && hbar->visible != e->hscrollbar()) {
    hbar->setvisible(e->hscrollbar());
    relayout();
  }
  // A fifth of the box's height, at least 1: a height of 400 gives 80, a height of 3 gives 1.
  if (vbar) vbar->momentumpage = num__max(height() / 5, 1);
  const tdoccolours d = doccolours(this);
  e->setselcolor(d.selection);
  e->setcolor2(d.second);
  e->setoutsidecolor(d.page);
  e->setfontcolor(d.text);
}

// The reverse of the ranges set in sync: the vertical position is a pixel offset or a line number
// depending on pixelscroll, while the horizontal one goes to sethscroll in either mode.
void tbasicywd::barchanged(tobjectex* bar) {
  if (!engine) return;
  if (bar == vbar && vbar) {
    if (pixelscroll)
      engine->setvscroll(vbar->position);
    else
      engine->settopline(vbar->position);
  } else if (bar == hbar && hbar) {
    engine->sethscroll(hbar->position);
  }
  keepbusy();
}

// Takes the step over in pixel mode. The sign is turned because the wheel counts the other way, as
// the line-mode branch in mouse also shows, and step is zeroed so that it is not applied a second
// time. In line mode the step passes through untouched.
void tbasicywd::barstep(tobjectex*, int32_t& step) {
  if (!engine || !pixelscroll) return;
  engine->wheel(-step);
  step = 0;
  keepbusy();
}

// ---- Layout and painting --------------------------------------------------------------------------------

void tbasicywd::layout() {
  // Rectangles include their right and bottom edges, hence the +1 and -1 terms. For a client area
  // from 0 to 199 and a bar 16 wide, the vertical bar covers 184..199 and the horizontal one ends
  // at 183. With margins of 2 the view is 199 - 16 - 2 - 2 + 1 = 180 wide, which matches the
  // 2..181 that pagearea returns.
  tarea c;
  getclientrect(nullptr, c);
  const int32_t w = vbar ? vbar->wantedwidth() : 0;
  const int32_t h = hbar ? hbar->wantedheight(c.right - c.left + 1) : 0;
  if (vbar) vbar->setbounds(tarea{c.right - w + 1, c.top, c.right, c.bottom});
  if (hbar) hbar->setbounds(tarea{c.left, c.bottom - h + 1, c.right - w, c.bottom});
  if (engine) {
    engine->setviewwidth(num__max(c.right - c.left - w - marginleft - marginright + 1, 0));
    engine->setviewheight(num__max(c.bottom - c.top - h - margintop - marginbottom + 1, 0));
  }
  tbasiccontrol::layout();
  // Forced, so the engine takes in the new view size and the bars are brought into step now
  // instead of at the next timer call.
  tick(true);
}

// Both paint and mouse take the page's place from here, so a pointer position falls on the text
// drawn under it. A change to the margins or the centring has to be made here to keep the two
// together.
tarea tbasicywd::pagearea() {
  tarea c;
  getclientrect(nullptr, c);
  tarea r;
  r.left = c.left + marginleft;
  // From wrap mode 2 a document narrower than the view is centred: a view of 800 and a document of
  // 600 move the left edge by 100.
  if (engine && engine->wrapmode >= 2 && engine->docwidthpx < engine->viewwidth)
    r.left += (engine->viewwidth - engine->docwidthpx) / 2;
  r.right = (vbar ? vbar->area.left : c.right + 1) - marginright - 1;
  r.top = c.top + margintop;
  r.bottom = (hbar && hbar->visible ? hbar->area.top - 1 : c.bottom) - marginbottom;
  return r;
}

void tbasicywd::paint() {
  if (destroying || !engine) {
    if (engine) engine->repaint = true;
    return;
  }
  // When the guard is refused, the repaint is noted so that a later tick tries again. Once it is
  // granted it must be given back at the end, which is why exceptions are caught in between.
  if (!engine->paintguard(true)) {
    engine->repaint = true;
    return;
  }
  try {
    // Brings colours, focus and waiting positions up to date, so the page is not painted with
    // values from before the last change.
    sync();
    tpaintinfo pi;
    getpaintinfo(pi);
    int32_t back = pi.back;
    if (pagecolormargin && !engine->systemscheme && engine->pagecolor != text__nocolor) back = engine->pagecolor;
    drawfill(pi.local, back, false);
    const tarea page = pagearea();
    engine->paint(page, cliparea, 255, shadeoutside ? pi.shade3 : text__nocolor, back);
    // Draws a slightly different shade on both sides of a centred page, leaving a gap of 10 scaled
    // pixels plus the margin beside it. With a local area from 0 to 816, a bar of 16, a document
    // of 600 and scale 1, d is 100: the left band ends at 100 - 10 - 2 = 88 and the right one
    // starts at 713.
    if (engine->wrapmode > 1 && engine->docwidthpx < engine->viewwidth) {
      const double s = gui__scale();
      const int32_t g = rgb__shade(back, -10);
      const int32_t bw = vbar ? vbar->width() : 0;
      const int32_t d = (pi.local.right - pi.local.left - bw - engine->docwidthpx) / 2;
      const int32_t ten = static_cast<int32_t>(10 * s);
      drawfill(tarea{pi.local.left, pi.local.top, d - ten - marginleft, pi.local.bottom}, g, false);
      drawfill(tarea{pi.local.right - d - bw + 1 + ten + marginright, pi.local.top,
                     (vbar ? vbar->area.left - area.left : pi.local.right) - 1, pi.local.bottom},
               g, false);
    }
    if (pi.border > 0) drawthickframe(pi.local, pi.border, pi.bordercolor, 255, false, pi.rounded);
  } catch (...) {
  }
  engine->paintguard(false);
}

// ---- Input -------------------------------------------------------------------------------------------------

bool tbasicywd::keyboard() {
  // The result tells whether the box took the key. Key code 100000 counts as no key, and a key the
  // engine does not allow at the moment is refused too, so it is not swallowed here.
  if (!system || !engine || !enabled || !hasfocus()) return false;
  const int32_t key = system->keycode;
  if (key == 100000) return false;
  // A read-only box lets just these three codes through; 100567 is the shortcut that fillpopup
  // shows for Copy.
  if (engine->readonly && key != 100103 && key != 100104 && key != 100567) return false;
  if (!engine->cmdallowed(key)) return false;
  // These two codes also make this box's engine the find target, and that has to happen before the
  // key is queued.
  if (key == 100103 || key == 100104) gui__setfindtarget(engine);
  engine->queuekey(key);
  keepbusy();
  return true;
}

bool tbasicywd::mouse() {
  if (!system || !engine) return true;
  tbasicsystem* s = system;
  try {
    if (s->wheeldelta != 0) {
      // A disabled box ignores the wheel's movement but still reports the event as handled.
      if (enabled) {
        if (pixelscroll)
          engine->wheel(s->wheeldelta);
        else
          engine->settopline(engine->topline() - s->wheeldelta);
      }
      keepbusy();
    }
    const int32_t key = s->keycode;
    if (key != 100000) {
      if (enabled && key != 100001) engine->queuekey(key);
      keepbusy();
    }
    if (key == 100000 && s->wheeldelta == 0) {
      const tarea page = pagearea();
      // Turns the cursor from control coordinates into page coordinates by way of the window: a
      // cursor at 50 in a control at 200, with its page at 202, gives 48.
      const int32_t x = cursorx() + area.left - page.left, y = cursory() + area.top - page.top;
      const bool right = s->button == 3;
      if (s->isdown()) {
        engine->queuemouse(x, y, true, right);
        keepbusy();
      } else if (s->clicked()) {
        engine->queuemouse(x, y, false, right);
        checkpopup();
        keepbusy();
      } else if (s->inmove) {
        // Moves without a button also reach the engine, but only a drag keeps the box busy, so
        // merely passing over the text does not speed up its timer.
        engine->queuemouse(x, y, s->buttondown, right);
        if (s->buttondown) keepbusy();
      }
    }
    if (onmouse) callonmouse();
  } catch (...) {
  }
  return true;
}

// ---- Accessibility --------------------------------------------------------------------------------------

void tbasicywd::getautoval(tautoval& v) {
  if (!engine) return tbasiccontrol::getautoval(v);
  const int32_t n = engine->len();
  // Offsets in these answers count from 0 while the engine's caret counts from 1, so the offset is
  // clamped to 0..n-1 and then raised by one. With n = 10 a request for 25 becomes offset 9 and
  // caret 10. The same shift explains the "caret - 1" in the cases below.
  const auto moveto = [&](int32_t offset) { engine->setcaret(num__clamp(offset, 0, num__max(n - 1, 0)) + 1); };
  if (v.action) {
    const int32_t value = gui__autovalint(v);
    switch (v.code) {
      case 8: moveto(value); break;
      case 10: focus(); break;
      case 18: moveto(0); break;
      case 19: moveto(n - 1); break;
      case 20: moveto(engine->caret - 1 + 1); break;
      case 21: moveto(engine->caret - 1 - 1); break;
      case 22: engine->lineup(); break;
      case 23: engine->linedown(); break;
      default: return;
    }
    v.answerbool(true);
    return;
  }
  switch (v.code) {
    case 2:
    case 16:
    case 17: v.answerbool(true); break;
    case 3: v.answertext("textbox"); break;
    case 6: {
      std::string h, flat;
      gethint(h);
      gui__flattenhint(h, flat);
      v.answertext(flat);
      break;
    }
    case 8: v.answerint(engine->caret - 1); break;
    case 9: v.answerint(n); break;
    case 10: v.answerbool(enabled && visible); break;
    case 11: v.answerbool(false); break;
    case 18:
    // For the caret moves, a query answers whether the action of the same code could still move:
    // 18 and 21 go back, 19 and 20 go forward.
    case 21: v.answerbool(engine->caret > 1); break;
    case 19:
    case 20: v.answerbool(engine->caret < n); break;
    case 22: v.answerbool(engine->canlineup()); break;
    case 23: v.answerbool(engine->canlinedown()); break;
    default: tbasiccontrol::getautoval(v); break;
  }
}

void tbasicywd::setautoval(tautoval& v) {
  if (!v.action && v.code == 10 && engine) {
    const int32_t n = gui__autovalint(v);
    v.answerbool(n >= 0 && n < engine->len());
  }
}

// ---- Menu and commands ------------------------------------------------------------------------------------

void tbasicywd::fillpopup(const std::string&, tstr8* data, int32_t&, std::string& memoryname) {
  // Set before the early return, so the caller gets the name even when no entries are added.
  memoryname = "ywd2.1";
  if (!data || !engine) return;
  try {
    ttextcore* e = engine;
    // Entries that change the text are left out of a read-only box entirely, whereas those that
    // merely lack a selection or clipboard content are added but passed as disabled.
    const bool editable = e->editable(), sel = e->hassel();
    constexpr int32_t none = gui__menunoshortcut;
    gui__menuheading(data, 0, "Edit", "Edit options");
    if (editable && reverttext) {
      gui__menuitem(data, 36, "Revert...", "Revert to original text", "ywd.revert", 100, none, true);
      gui__menuseparator(data);
    }
    if (editable && e->undoenabled()) {
      gui__menuitem(data, 17, "Redo", "Redo last change", "ywd.redo", 100, 100582, e->canredo());
      gui__menuitem(data, 16, "Undo", "Undo last change", "ywd.undo", 100, 100585, e->canundo());
    }
    if (editable) gui__menuitem(data, 10, "Cut", "Cut text to Clipboard", "ywd.cut", 100, 100584, sel);
    gui__menuitem(data, 11, "Copy", "Copy text to Clipboard", "ywd.copy", 100, 100567, sel);
    gui__menuitem(data, 11, "Copy All", "Copy all text to Clipboard", "ywd.copyall", 100, none, true);
    if (editable) {
      const bool paste = e->canpaste();
      gui__menuitem(data, 12, "Paste", "Paste text from Clipboard", "ywd.paste", 100, 100580, paste);
      gui__menuitem(data, 12, "Replace All", "Replace with text from Clipboard", "ywd.pastereplace", 100, none, paste);
    }
    gui__menuitem(data, 57, "Select All", "Select all text", "ywd.selectall", 100, none, true);
    if (editable) gui__menuitem(data, 14, "Delete All", "Delete all text", "ywd.deleteall", 100, none, e->candeleteall());
    const ttextinfo& t = e->typing;
    if (editable && formatting && e->level > 0) {
      // "Normal" is marked only when no style and no highlight is on; the marks come from the
      // engine's typing state, not from a scan of the selection.
      const bool plain = !t.bold && !t.italic && !t.underline && !t.strikeout && t.highlight == text__nocolor;
      gui__menuheading(data, 0, "Style", "Set style");
      gui__menuitem(data, teps__radioicon(plain), "Normal", "Normal", "ywd.normal", 100, 100578, true);
      gui__menuitem(data, teps__radioicon(t.bold), "Bold", "Bold", "ywd.bold", 100, 100566, true);
      gui__menuitem(data, teps__radioicon(t.italic), "Italic", "Italic", "ywd.italic", 100, 100573, true);
      gui__menuitem(data, teps__radioicon(t.underline), "Underline", "Underline", "ywd.underline", 100, 100568, true);
      gui__menuitem(data, teps__radioicon(t.strikeout), "Strikeout", "Strikeout", "ywd.strikeout", 100, 100575, true);
      gui__menuitem(data, teps__radioicon(t.highlight != text__nocolor), "Highlight", "Highlight", "ywd.highlight", 100,
                    100572, true);
    }
    if (editable && formatting && e->level > 1) {
      gui__menuheading(data, 0, "Alignment", "Set alignment");
      gui__menuitem(data, teps__checkicon(t.align == 0), "Left", "Align left", "ywd.left", 100, 100590, true);
      gui__menuitem(data, teps__checkicon(t.align == 1), "Center", "Align center", "ywd.center", 100, 100590, true);
      gui__menuitem(data, teps__checkicon(t.align == 2), "Right", "Align right", "ywd.right", 100, 100590, true);
    }
    if (editable) {
      std::string upper, lower;
      app__captiontext("Upper Case", upper);
      app__captiontext("Lower Case", lower);
      gui__menuheading(data, 0, "Adjust", "Apply adjustment");
      gui__menuitem(data, 21, upper, "Make text upper case - ABCD", "ywd.uppercase", 100, none, sel);
      gui__menuitem(data, 22, lower, "Make text lower case - abcd", "ywd.lowercase", 100, none, sel);
    }
  } catch (...) {
  }
}

bool tbasicywd::popupcommand(tobjectex*, const std::string&, int32_t, const std::string& code, int32_t) {
  if (!engine) return false;
  ttextcore* e = engine;
  // Asked only when nothing could bring the text back: the original kept for Revert, or undo
  // (but clearing all empties the undo history too, so only the original counts there).
  const auto guarded = [&](const std::string& question, bool undoable) {
    if (reverttext || (undoable && e->undoenabled())) return true;
    return system && system->query(question);
  };
  try {
    if (code == "ywd.revert") {
      // This question is asked even when undo is on, because the load behind it empties the undo
      // history and the edits could not be brought back.
      if (reverttext && system && system->queryex("Revert to original text and discard any changes?", "", false, "Revert"))
        loaddata(reverttext);
    } else if (code == "ywd.undo") {
      e->undo();
    } else if (code == "ywd.redo") {
      e->redo();
    } else if (code == "ywd.cut") {
      e->cut();
    } else if (code == "ywd.copy") {
      e->copy();
    } else if (code == "ywd.copyall") {
      e->copyall();
    } else if (code == "ywd.paste") {
      e->paste();
    } else if (code == "ywd.pastereplace") {
      e->pastereplace();
    } else if (code == "ywd.selectall") {
      e->selectall();
    } else if (code == "ywd.clearall") {
      if (guarded("Clear all?", false)) e->clearall();
    } else if (code == "ywd.deleteall") {
      if (guarded("Delete all?", true)) e->deleteall();
    } else if (code == "ywd.normal") {
      e->normal(false);
    } else if (code == "ywd.bold") {
      // The style entries are switches: the present state is read and its opposite set.
      e->setboldx(false, !e->bold());
    } else if (code == "ywd.italic") {
      e->setitalic(false, !e->italic());
    } else if (code == "ywd.underline") {
      e->setunderline(false, !e->underline());
    } else if (code == "ywd.strikeout") {
      e->setstrikeout(false, !e->strikeout());
    } else if (code == "ywd.highlight") {
      e->togglehighlight(false);
    } else if (code == "ywd.uppercase") {
      e->uppercase(false);
    } else if (code == "ywd.lowercase") {
      e->lowercase(false);
    } else if (code == "ywd.left") {
      e->alignleft(false);
    } else if (code == "ywd.center") {
      e->aligncenter(false);
    } else if (code == "ywd.right") {
      e->alignright(false);
    } else {
      // An unknown code is reported as not handled. A known one returns true even if the user
      // declined the question.
      return false;
    }
  } catch (...) {
  }
  keepbusy();
  return true;
}

// ---- Registration ---------------------------------------------------------------------------------------

void ctl__registerywd() {
  gui__registercontrolclass("tbasicywd", [](tbasiccontrol* parent, const tfactoryargs& a) -> tbasiccontrol* {
    auto* c = new tbasicywd();
    c->create(parent);
    c->hint = a.hint;
    c->shadeoutside = a.display != 0;
    c->setwrap(a.wrap);
    if (a.autoheight) c->autoheight_ = true;
    // setfont also sets the links flag, so the flag is set directly only when no font settings are
    // given.
    if (a.fontflag) c->setfont(a.fontkind, a.fontstep, a.engine != 0);
    else if (c->engine) c->engine->links = a.engine != 0 ? 1 : 0;
    // The text is loaded last, when wrap, font and links are already set, and it opens at the top.
    if (a.data) c->loaddataex(a.data, 0, -1, -1, -1, -1, a.load1 != 0, a.load2 != 0);
    return c;
  });
  // The cast also accepts derived classes, unlike the exact type test used for counting, and a
  // null object answers false.
  gui__setywdtest([](tobjectex* o) { return o && dynamic_cast<tbasicywd*>(o) != nullptr; });
}
