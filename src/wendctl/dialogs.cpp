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
#include "wendgui/system/dialogs.h"
#include "wendgui/system/gui.h"
#include "wendgui/system/system.h"
#include "wendroot/str.h"
#include "wendroot/num.h"
#include "wendshell/rootservices.h"

namespace {

// A button's caption: the caller's override when given, else the standard one.
std::string captionof(const std::string& standard, const std::string& override) {
  return app__caption(override.empty() ? standard : override);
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

bool runandfree(tbasicsystem* s, tbasicscroll*& w, const opener& o, int64_t timeout) {
  return ctl__runandfree(s, w, o, timeout);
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
    tbasictoolbar* b = w->bottomtoolbar();
    b->addtimedbutton(captionof("Cancel", cancelcaption), 14, 0, "dlg:", app__hint("Cancel"), cancelseconds);
    b->addtimedbutton(captionof("OK", okcaption), 5, 1, "dlg:", app__hint("OK"), okseconds);
    return runandfree(s, w, o, 0);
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
    w->bottomtoolbar()->addtimedbutton(captionof("Close", closecaption), 5, 1, "dlg:", app__hint("Close"),
                                       closeseconds);
    return runandfree(s, w, o, 0);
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
    const int32_t b = w->borderwidth();
    const int32_t width = std::max(fd__measuretext("", "WWW" + text + "WWW", ctl__font(0)), gui__scaled(300)) + 2 * b;
    const int32_t height = 2 * t->wantedheight(width);
    const int32_t left = (s->clientwidth - width) / 2, top = (s->clientheight - height) / 2;
    w->setbounds(tarea{left, top, left + width - 1, top + height - 1});
    return runandfree(s, w, o, (int64_t)seconds * 1000);
  } catch (...) {
    if (w) obj__freeandnil(w);
    return false;
  }
}

void acceptsender(void* system, tobjectex* sender) {
  static_cast<tbasicsystem*>(system)->acceptwindowof(dynamic_cast<tbasiccontrol*>(sender));
}

// Runs a dialog modally, reads what it holds while it still exists, then frees it.
bool runreadfree(tbasicsystem* s, tbasicscroll*& w, const opener& o, const std::function<void()>& read) {
  bool result = false, freed = false;
  {
    tcontrolhold hold(w);  // a handler may free the window while it runs
    try {
      result = s->runmodalex(w, o.alive(), o.active, 0);
      if (!hold.gone()) read();
    } catch (...) {
      result = false;
    }
    freed = hold.gone();
  }
  if (freed)
    w = nullptr;
  else
    obj__freeandnil(w);
  if (tbasiccontrol* f = o.alive(); f && s->focused() != f) s->setfocus(f);
  return result;
}

// A one-line text in an edit box: OK (or Enter in the box) accepts it.
bool edittextline(tbasicsystem* s, std::string& text, const std::string& title, int32_t icon, const std::string& label,
                  const std::string& hint, bool password, int32_t widthpercent, const std::string& okcaption,
                  const std::string& cancelcaption) {
  if (!s) return false;
  tbasicscroll* w = nullptr;
  try {
    opener o(s);
    const int32_t width = widthpercent > 0 ? std::clamp(widthpercent, 10, 100) * s->clientwidth / 100 : 0;
    w = ctl__newstandarddialog(s, width, 0, 50, 20, 1.0, title, icon);
    if (!w) return false;
    auto* box = dynamic_cast<tbasicedit*>(w->newedit(label, app__hint(hint)));
    if (!box) {
      obj__freeandnil(w);
      return false;
    }
    box->password = password;
    box->settext(text);
    box->onenter = tnotifyevent::bindfn<&acceptsender>(s);
    tbasictoolbar* b = w->bottomtoolbar();
    b->addtimedbutton(captionof("Cancel", cancelcaption), 14, 0, "dlg:", app__hint("Cancel"), 0);
    b->addtimedbutton(captionof("OK", okcaption), 5, 1, "dlg:", app__hint("OK"), 0);
    s->setfocus(box);
    tcontrolhold keep(box);
    std::string typed;
    const bool ok = runreadfree(s, w, o, [&] {
      if (tbasiccontrol* c = keep.alive()) typed = static_cast<tbasicedit*>(c)->text;
    });
    if (ok) text = typed;
    return ok;
  } catch (...) {
    if (w) obj__freeandnil(w);
    return false;
  }
}

bool querytextex(tbasicsystem* s, std::string& text, int32_t icon, bool password, int32_t widthpercent,
                 const std::string& okcaption, const std::string& cancelcaption, const std::string& hint,
                 const std::string& label, const std::string& title) {
  return edittextline(s, text, title.empty() ? "Query" : title, icon, label, hint, password, widthpercent, okcaption,
                      cancelcaption);
}

// A text in an editable rich-text box with undo and a revert to the text given.
bool editbuffer(tbasicsystem* s, tstr8* buffer, int32_t, int32_t widthfactor, int32_t heightfactor,
                const std::string& okcaption, const std::string& cancelcaption, const std::string& hint,
                const std::string& title, bool secondfont, bool readonly, int32_t) {
  if (!s || !buffer) return false;
  tbasicscroll* w = nullptr;
  try {
    opener o(s);
    w = ctl__newstandarddialog(s, 500 * std::max(widthfactor, 1), 300 * std::max(heightfactor, 1), 50, 50, 1.0,
                               title.empty() ? "Edit" : title, 0);
    if (!w) return false;
    auto* v = new tbasicywd();
    v->create(w);
    v->hint = app__hint(hint);
    v->setfont(0, secondfont ? 2 : 1, true);
    v->setwrap(1);
    v->loaddata(buffer);
    v->enableundo();
    v->setoriginal(buffer, true);
    v->setreadonly(readonly);
    v->autoheight_ = true;
    tbasictoolbar* b = w->bottomtoolbar();
    b->addtimedbutton(captionof("Cancel", cancelcaption), 14, 0, "dlg:", app__hint("Cancel"), 0);
    b->addtimedbutton(captionof("OK", okcaption), 5, 1, "dlg:", app__hint("OK"), 0);
    s->setfocus(v);
    tcontrolhold keep(v);
    tstr8* edited = str__new();
    const bool ok = runreadfree(s, w, o, [&] {
      // The text without the document's closing line feed, which the editor added.
      auto* c = static_cast<tbasicywd*>(keep.alive());
      if (c && c->engine && edited && c->engine->len() > 1) c->engine->save(edited, "txt", 1, c->engine->len() - 1);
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

// The Find dialog: the text to find for a document; confirming asks that document to search.
bool finddialog(tbasicsystem* s, tobjectex*, std::string& text) {
  std::string t = text;
  if (!edittextline(s, t, "Find", 0, "Find Text", "Text to find", false, 0, "Find", "Cancel")) return false;
  text = t;
  gui__setfindrequest("find");
  return true;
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
  t->caption = captionof(caption, "");
  if (icon != 0) t->seticon(icon);
  d->hoverhelp();
  d->topgradient();
  return d;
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
