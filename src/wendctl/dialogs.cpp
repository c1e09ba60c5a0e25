// The message windows: query, information and error windows and the timed notice. Each is made,
// run modally and freed before the call returns; the focus and the active window are given back.
// The text query, the text editor and the find dialog need the edit box and the rich-text control,
// which this unit does not have yet: they report that they are not available.
#include "wendctl/dialogs.h"

#include <algorithm>

#include "wendfast/text.h"
#include "wendctl/decor.h"
#include "wendctl/help.h"
#include "wendctl/look.h"
#include "wendctl/scroll.h"
#include "wendctl/ywd.h"
#include "wendctl/toolbar.h"
#include "wendgui/system/dialogs.h"
#include "wendgui/system/gui.h"
#include "wendgui/system/system.h"
#include "wendroot/num.h"
#include "wendshell/rootservices.h"

namespace {

std::string captionof(const std::string& standard, const std::string& override) {
  std::string out;
  app__captiontext(override.empty() ? standard : override, out);
  return out;
}

std::string hintof(const std::string& text) {
  std::string out;
  app__hinttext(text, out);
  return out;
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
    b->addtimedbutton(captionof("Cancel", cancelcaption), 14, 0, "dlg:", hintof("Cancel"), cancelseconds);
    b->addtimedbutton(captionof("OK", okcaption), 5, 1, "dlg:", hintof("OK"), okseconds);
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
    w->bottomtoolbar()->addtimedbutton(captionof("Close", closecaption), 5, 1, "dlg:", hintof("Close"),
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

// The text query needs the edit box, the editor and the find dialog the rich-text control; both
// are not in this unit yet.
bool notavailable(const std::string& what) {
  app__showerror(what + " not available");
  return false;
}

bool querytextex(tbasicsystem*, std::string&, int32_t, bool, int32_t, const std::string&, const std::string&,
                 const std::string&, const std::string&, const std::string&) {
  return notavailable("Text query");
}

bool editbuffer(tbasicsystem*, tstr8*, int32_t, int32_t, int32_t, const std::string&, const std::string&,
                const std::string&, const std::string&, bool, bool, int32_t) {
  return notavailable("Text editor");
}

bool finddialog(tbasicsystem*, tobjectex*, std::string&) { return notavailable("Find dialog"); }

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
