// The message windows: query, information and error windows and the timed notice. Each is made,
// run modally and freed before the call returns; the focus and the active window are given back.
// The text query and the Find dialog ask for one line in an edit box; the text editor edits a
// text in a rich-text box.
#include "wendctl/dialogs.h"

#include <algorithm>
#include <functional>

#include "wendfast/text.h"
#include "wendctl/decor.h"
#include "wendctl/edit.h"
#include "wendctl/help.h"
#include "wendctl/look.h"
#include "wendctl/scroll.h"
#include "wendctl/ywd.h"
#include "wendctl/toolbar.h"
#include "wendgui/dialogs.h"
#include "wendgui/gui.h"
#include "wendgui/system.h"
#include "wendroot/str.h"
#include "wendroot/num.h"
#include "wendshell/rootservices.h"

namespace {

// A closing button of the bottom bar ("Cancel" with tag 0, "OK" or "Close" with tag 1): the
// caller's caption replaces the standard one when given; seconds > 0 count down to a click.
void addbutton(tbasicscroll* w, const std::string& standard, const std::string& caption, int32_t image, int32_t tag,
               int32_t seconds) {
  w->bottomtoolbar()->addtimedbutton(app__caption(caption.empty() ? standard : caption), image, tag, "dlg:",
                                     app__hint(standard), seconds);
}
void addcancel(tbasicscroll* w, const std::string& caption, int32_t seconds) {
  addbutton(w, "Cancel", caption, 14, 0, seconds);
}
void addok(tbasicscroll* w, const std::string& caption, int32_t seconds = 0) {
  addbutton(w, "OK", caption, 5, 1, seconds);
}

using opener = ctl__opener;

// The read-only text of a message window: a rich-text viewer in the interface font.
tbasicywd* addtext(tbasicscroll* w, const std::string& caption, const std::string& text) {
  auto* v = new tbasicywd();
  v->create(w);
  v->caption = caption;
  v->makeviewer();
  v->setfont(0, 1, true);
  v->setsystemscheme(true);
  if (v->engine) {
    v->engine->inserttextex(text, true);
    v->engine->setcaret(1);
    v->engine->clearundo();
  }
  if (w->system) w->system->setfocus(v);  // so the keys scroll a long text
  return v;
}

bool queryfull(tbasicsystem* s, const std::string& title, const std::string& text, int32_t okseconds,
               int32_t cancelseconds, int32_t height, int32_t width, const std::string& okcaption,
               const std::string& cancelcaption) {
  if (!s) return false;
  tbasicscroll* w = nullptr;
  try {
    opener o(s);
    w = ctl__newstandarddialog(s, width, height, 50, 50, 1.0, title.empty() ? "Query" : title, 506);
    if (!w) return false;
    addtext(w, "Query message", text);
    addcancel(w, cancelcaption, cancelseconds);
    addok(w, okcaption, okseconds);
    return ctl__runandfree(s, w, o, 0);
  } catch (...) {
    if (w) obj__freeandnil(w);
    return false;
  }
}

bool showmessagefull(tbasicsystem* s, const std::string& title, const std::string& text, bool information,
                     int32_t closeseconds, int32_t height, int32_t width, const std::string& closecaption,
                     bool withicon) {
  if (!s) return false;
  tbasicscroll* w = nullptr;
  try {
    opener o(s);
    const std::string caption = !title.empty() ? title : information ? "Information" : "Error";
    const int32_t icon = withicon ? (information ? 505 : 507) : 0;
    w = ctl__newstandarddialog(s, width, height, 50, 50, 1.1, caption, icon);
    if (!w) return false;
    addtext(w, information ? "Information" : "Error message", text);
    addbutton(w, "Close", closecaption, 5, 1, closeseconds);
    return ctl__runandfree(s, w, o, 0);
  } catch (...) {
    if (w) obj__freeandnil(w);
    return false;
  }
}

bool shownotice(tbasicsystem* s, const std::string& text, int32_t seconds) {
  if (!s) return false;
  tbasicscroll* w = nullptr;
  try {
    opener o(s);
    if (seconds == 0) seconds = 2;
    seconds = std::max(seconds, 1);
    tbasiccontrol* c = s->newdialog(tarea{0, 0, 0, 0}, false);
    w = dynamic_cast<tbasicscroll*>(c);
    if (!w) {
      if (c) obj__freeandnil(c);
      return false;
    }
    w->borderstyle = 3;
    w->minheight = 0;
    w->setfit(true);
    w->hoverhelp()->sethintson(false);
    auto* t = new tbasictitle();
    t->createwith(w, 0, true, text);
    t->autoheight_ = true;
    t->centre = true;
    t->altback = true;
    const int32_t b = w->borderwidth();
    const int32_t width = std::max(fd__measuretext("", "WWW" + text + "WWW", ctl__font(0)), gui__scaled(300)) + 2 * b;
    const int32_t height = 2 * t->wantedheight(width);
    const int32_t left = (s->clientwidth - width) / 2, top = (s->clientheight - height) / 2;
    w->setbounds(tarea{left, top, left + width - 1, top + height - 1});
    return ctl__runandfree(s, w, o, (int64_t)seconds * 1000);
  } catch (...) {
    if (w) obj__freeandnil(w);
    return false;
  }
}

void acceptsender(void* system, tobjectex* sender) {
  static_cast<tbasicsystem*>(system)->acceptwindowof(dynamic_cast<tbasiccontrol*>(sender));
}

// A one-line text under a list title; Enter in the box accepts the window. Nil when the box
// could not be made.
tbasicedit* addlinebox(tbasicsystem* s, tbasicscroll* w, const std::string& label, const std::string& hint) {
  w->autoheight_ = true;
  w->newlisttitle(label, hint);
  auto* box = dynamic_cast<tbasicedit*>(w->newedit("", hint));
  if (box) box->onenter = tnotifyevent::bindfn<&acceptsender>(s);
  return box;
}

// Sizes a one-line dialog to its content, focuses the box and runs it; the box's text when
// accepted.
bool runlinebox(tbasicsystem* s, tbasicscroll*& w, const opener& o, tbasicedit* box, std::string& typed) {
  ctl__fitbuttons(s, w);
  w->autosizewindow();
  s->setfocus(box);
  tcontrolhold keep(box);
  return ctl__runandfreewith(s, w, o, 0, [&](bool) {
    if (tbasiccontrol* c = keep.alive()) typed = static_cast<tbasicedit*>(c)->text;
  });
}

bool querytextex(tbasicsystem* s, std::string& text, int32_t icon, bool password, int32_t widthpercent,
                 const std::string& okcaption, const std::string& cancelcaption, const std::string& hint,
                 const std::string& label, const std::string& title) {
  if (!s) return false;
  tbasicscroll* w = nullptr;
  try {
    opener o(s);
    const int32_t percent = widthpercent < 1 ? 100 : widthpercent;
    w = ctl__newstandarddialog(s, (int32_t)std::min<int64_t>(550LL * percent / 100, 1000000), 320, 1, 1, 1.0,
                               title.empty() ? "Query" : title, icon != 0 ? icon : 506);
    if (!w) return false;
    tbasicedit* box = addlinebox(s, w, label, app__hint(hint));
    if (!box) {
      obj__freeandnil(w);
      return false;
    }
    if (password) box->setpasswordmode();
    box->settext(text);
    addcancel(w, cancelcaption, 120);
    addok(w, okcaption);
    std::string typed;
    const bool ok = runlinebox(s, w, o, box, typed);
    if (ok) text = typed;
    return ok;
  } catch (...) {
    if (w) obj__freeandnil(w);
    return false;
  }
}

// The header's "edit" button opens the linked text box's own edit menu.
void edittoolbarclick(void*, tobjectex* sender) {
  auto* bar = dynamic_cast<tbasictoolbar*>(sender);
  if (!bar || bar->clickcode != "edit" || !bar->linkywd || !bar->system) return;
  tbasiccontrol* box = bar->linkywd;
  if (bar->system->control(box->index) == box && !box->gone()) box->popupnamed("");
}

// A text in an editable rich-text box with undo and a revert to the text given. Enter starts a
// new line: only OK accepts.
bool editbuffer(tbasicsystem* s, tstr8* buffer, int32_t extravalue, int32_t widthfactor, int32_t heightfactor,
                const std::string& okcaption, const std::string& cancelcaption, const std::string& hint,
                const std::string& title, bool secondfont, bool readonly, int32_t extraflag) {
  if (!s || !buffer) return false;
  tstrhold held(buffer);
  tbasicscroll* w = nullptr;
  try {
    opener o(s);
    const auto scaled = [](int32_t size, int32_t factor) {
      return (int32_t)std::clamp<int64_t>((int64_t)size * factor, 100, 1000000);
    };
    w = ctl__newstandarddialog(s, scaled(550, widthfactor), scaled(450, heightfactor), 0, 0, 1.1,
                               title.empty() ? "Text" : title, 500);
    if (!w) return false;
    w->closeonenter = false;
    auto* v = dynamic_cast<tbasicywd*>(w->newywdfull(app__hint(hint), buffer, 0, extravalue, true, false, 0, 0,
                                                     extraflag, true, 0, secondfont ? 2 : 1));
    if (!v) {
      obj__freeandnil(w);
      return false;
    }
    v->setreadonly(readonly);
    v->setoriginal(buffer, true);
    v->enableundo();
    tbasictoolbar* header = w->toolbar();
    header->addbutton(app__caption("Edit"), 15, 0, "edit", app__hint("Show edit menu"));
    header->setlinks(w, v, nullptr, nullptr);
    header->onbuttonclick = tnotifyevent::bindfn<&edittoolbarclick>(nullptr);
    addcancel(w, cancelcaption, 300);
    addok(w, okcaption);
    s->setfocus(v);
    tcontrolhold keep(v);
    tstr8* edited = str__new();
    const bool ok = ctl__runandfreewith(s, w, o, 0, [&](bool accepted) {
      // The text without the document's closing line feed, which the editor added.
      auto* c = static_cast<tbasicywd*>(keep.alive());
      if (accepted && c && c->engine && edited && c->engine->len() > 1)
        c->engine->save(edited, "txt", 1, c->engine->len() - 1);
    });
    if (ok && edited && !readonly) {
      buffer->clear();
      buffer->addstr8(edited);
    }
    obj__freeandnil(edited);
    return ok;
  } catch (...) {
    if (w) obj__freeandnil(w);
    return false;
  }
}

// The Find dialog: its Find button asks the target to find the next match and leaves the window
// open for the next search; Enter asks once more and closes it.
bool finddialog(tbasicsystem* s, tobjectex* target, std::string& text) {
  if (!s) return false;
  gui__setfindrequest("");
  gui__setfindtarget(target);
  // The text may be the program-wide find text itself, which the box in text mode writes.
  const std::string start = text;
  tbasicscroll* w = nullptr;
  try {
    opener o(s);
    w = ctl__newstandarddialog(s, 300, 320, 0, 0, 1.1, "Find", 505);
    if (!w) return false;
    tbasicedit* box = addlinebox(s, w, "Find Text", app__hint("Find Text"));
    if (!box) {
      obj__freeandnil(w);
      return false;
    }
    box->settextmode();
    box->settext(start);
    addcancel(w, "", 600);
    w->bottomtoolbar()->addtimedbutton(app__caption("Find"), 48, 1, "sys:find", app__hint("Find text"), 0);
    std::string typed;
    if (!runlinebox(s, w, o, box, typed)) return false;
    text = typed;
    gui__setfindrequest("find");
    return true;
  } catch (...) {
    if (w) obj__freeandnil(w);
    return false;
  }
}

}  // namespace

ctl__opener::ctl__opener(tbasicsystem* s) : focused(s->focused()), active(s->activewindow) {}

bool ctl__runandfree(tbasicsystem* s, tbasicscroll*& w, const ctl__opener& o, int64_t timeout) {
  return ctl__runandfreewith(s, w, o, timeout, nullptr);
}

bool ctl__runandfreewith(tbasicsystem* s, tbasicscroll*& w, const ctl__opener& o, int64_t timeout,
                         const std::function<void(bool accepted)>& after) {
  bool result = false, freed = false;
  {
    tcontrolhold hold(w);  // a handler may free the window while it runs
    try {
      ctl__fitbuttons(s, w);
      result = s->runmodalex(w, o.alive(), o.active, timeout);
    } catch (...) {
      result = false;
    }
    // The window's controls are read before it is freed.
    if (after && !hold.gone()) {
      try {
        after(result);
      } catch (...) {
        result = false;
      }
    }
    freed = hold.gone();
  }
  if (freed)
    w = nullptr;  // destroyed as its hold ended
  else
    obj__freeandnil(w);
  // Freeing the window may have moved the focus; the opener's control gets it back.
  if (tbasiccontrol* f = o.alive(); f && s->focused() != f) s->setfocus(f);
  return result;
}

tbasicscroll* ctl__newstandarddialog(tbasicsystem* s, int32_t width, int32_t height, int32_t minwidth,
                                     int32_t minheight, double factor, const std::string& caption, int32_t icon) {
  if (!s) return nullptr;
  int32_t w = 0, h = 0;
  gui__dialogsizefull(width, height, minwidth, factor, minheight, w, h);
  const int32_t left = (s->clientwidth - w) / 2, top = (s->clientheight - h) / 2;
  tbasiccontrol* c = s->newdialog(tarea{left, top, left + w - 1, top + h - 1}, true);
  auto* d = dynamic_cast<tbasicscroll*>(c);
  if (!d) {
    if (c) obj__freeandnil(c);
    return nullptr;
  }
  d->borderstyle = 2;
  d->setfit(true);
  tbasictoolbar* t = d->toolbar();
  t->caption = app__caption(caption);
  if (icon != 0) t->seticon(icon);
  d->hoverhelp();
  d->topgradient();
  return d;
}

void ctl__fitbuttons(tbasicsystem* s, tbasicscroll* w) {
  if (!s || !w || !w->hasbottomtoolbar() || !w->bottomtoolbar()->visible) return;
  tbasictoolbar* b = w->bottomtoolbar();
  b->wantedheight(std::max(w->width() - 2 * w->borderwidth(), 1));  // measures the items
  const int32_t want = std::min(b->naturalwidth + 2 * w->borderwidth(), s->clientwidth);
  if (want <= w->width()) return;
  const int32_t left = (s->clientwidth - want) / 2;
  w->setbounds(tarea{left, w->area.top, left + want - 1, w->area.bottom});
  w->relayout();
}

void ctl__installdialogs() {
  gui__dialogseam d;
  d.queryfull = &queryfull;
  d.showmessagefull = &showmessagefull;
  d.shownotice = &shownotice;
  d.querytextex = &querytextex;
  d.editbuffer = &editbuffer;
  d.finddialog = &finddialog;
  gui__setdialogseam(d);
}
