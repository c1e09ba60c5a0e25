// Popup menus on the list control, and the memory of named popups.
#include "wendctl/popup.h"

#include <algorithm>

#include "wendctl/help.h"
#include "wendctl/look.h"
#include "wendctl/menu.h"
#include "wendctl/scroll.h"
#include "wendctl/toolbar.h"
#include "wendgui/menudata.h"
#include "wendgui/seams.h"
#include "wendgui/system.h"
#include "wendroot/clock.h"
#include "wendroot/str.h"
#include "wendroot/str8.h"
#include "wendroot/txt.h"

namespace {

// The window system's popup placement and modal run: under the anchor when it is shown, else at
// the pointer, kept in the client area; the window active before is active again afterwards.
int32_t guimodalrun(tbasicsystem* s, tbasiccontrol* w, tbasiccontrol* focus, tbasiccontrol* anchor) {
  if (!s || !w) return 0;
  const int32_t before = s->activewindow;
  if (focus) s->setfocus(focus);
  const bool ok = s->showwindowat(w, anchor, before, w->width(), w->height(), false);
  return ok && !w->gone() ? std::max(w->modalresult, 1) : 0;
}

ctl__modalproc modalproc = &guimodalrun;

struct slot {
  std::string name;
  ctl__popupview view;
  int64_t lastuse = 0;
};
slot memory[20];

// Handler-driven popups running, per window system.
tbasicsystem* running[10] = {};

}  // namespace

void ctl__setmodalproc(ctl__modalproc p) { modalproc = p ? p : &guimodalrun; }

void ctl__popupforget() {
  for (auto& s : memory) s = slot{};
  for (auto& r : running) r = nullptr;
}

bool ctl__popupmemory(const std::string& name, ctl__popupview& view) {
  std::string k = txt__lower(name);
  for (auto& s : memory)
    if (!s.name.empty() && s.name == k) {
      view = s.view;
      return true;
    }
  return false;
}

bool ctl__showpopup(tbasicsystem* s, int32_t widthmode, int32_t imageplacement, tstr8* data, tbasiccontrol* anchor,
                    bool hints, int32_t style, int32_t rowlimit, const ctl__popupview& in, ctl__popupview& out,
                    ctl__popupchoice& choice, const std::string& keytext) {
  out = ctl__popupview{};
  choice = ctl__popupchoice{};
  // Held for the whole call, so the caller may pass a temporary buffer: it is freed on the way out.
  tstrhold hold(data);
  if (!s || !data || gui__menucount(data) <= 0) return false;
  // The popup runs modally: its command, a timer or another handler may free the control that had
  // the focus, the popup's list or the popup itself. All three are held until the popup is gone.
  tcontrolhold focused(s->focused());
  tbasicscroll* w = nullptr;
  try {
    w = new tbasicscroll();
    w->create(s);
  } catch (...) {
    if (w) obj__freeandnil(w);
    return false;
  }
  bool result = false, freed = false;
  {
    tcontrolhold holdwindow(w);
    try {
      w->setwindowkind(4);
      w->setbounds(tarea{0, 0, 0, 0});
      w->closeondeactivate = true;
      w->borderstyle = style == 1 && anchor ? 3 : 2;
      w->minwidth = (widthmode == 1 ? 0 : 48) + 2 * w->borderwidth();
      bool helpon = hints && ctl__realtimehelp();
      w->hoverhelp()->sethintson(helpon);
      tbasicmenu* l = w->menu();
      tcontrolhold holdlist(l);
      l->maxrows = std::max(rowlimit, 0);
      l->bordersize = 0;
      int32_t st = std::clamp(style, 0, 2);
      if (st == 0)
        l->setmenustyle();
      else
        l->setplainliststyle();
      l->closeonclick = true;
      l->imagealign = std::clamp(imageplacement, 0, 2);
      l->setitems(data);
      int32_t found = 0;
      if (!keytext.empty() && l->findkey(keytext, found)) {
        l->setitemindex(found);
      } else {
        l->settopindex(std::max(in.top, 0));
        l->setselection(in.current, in.count);
      }
      l->sethotindex(in.hot);
      int32_t b = 2 * w->borderwidth() + (w->hastoolbar() ? w->toolbar()->height() : 0);
      int32_t width = std::max(l->wantedwidth() + b, w->minwidth);
      int32_t height = l->wantedheight(width) + b;
      if (w->hoverhelp()->visible) height += w->hoverhelp()->wantedheight(width);
      w->setbounds(tarea{0, 0, width - 1, height - 1});
      w->setvisible(true);
      int32_t r = modalproc ? modalproc(s, w, l, anchor) : 0;
      if (r > 0 && !holdlist.gone()) {
        out.top = l->topindex;
        out.hot = l->hotindex;
        out.current = l->itemindex;
        out.count = l->selcount;
        choice.value = l->clicktag;
        choice.code = l->clickcode;
        choice.value2 = l->clickcolor;
        result = choice.value != 0 || !choice.code.empty();
      }
    } catch (...) {
      result = false;
    }
    freed = holdwindow.gone();
  }
  if (tbasiccontrol* f = focused.alive()) s->setfocus(f);
  if (!freed) obj__freeandnil(w);  // a popup freed by a handler was destroyed as its hold ended
  return result;
}

bool ctl__popupmenu(tbasicsystem* s, int32_t widthmode, int32_t imageplacement, tstr8* data,
                    ctl__popupchoice& choice) {
  ctl__popupview out;
  return ctl__showpopup(s, widthmode, imageplacement, data, nullptr, true, 0, 0, ctl__popupview{}, out, choice, "");
}

bool ctl__popupmenuex(tbasicsystem* s, int32_t widthmode, int32_t imageplacement, tstr8* data,
                      const std::string& name, int32_t style, ctl__popupchoice& choice) {
  ctl__popupview out;
  if (name.empty())
    return ctl__showpopup(s, widthmode, imageplacement, data, nullptr, true, style, 0, ctl__popupview{}, out, choice,
                          "");
  std::string k = txt__lower(name);
  int64_t now = time__ms64cached();
  slot* use = nullptr;
  for (auto& m : memory)
    if (!m.name.empty() && m.name == k) {
      use = &m;
      break;
    }
  if (use) {
    use->lastuse = now;
  } else {
    use = &memory[0];
    for (auto& m : memory)
      if (m.lastuse < use->lastuse) use = &m;
    *use = slot{k, ctl__popupview{}, now};
  }
  ctl__popupview in = use->view;
  bool ok = ctl__showpopup(s, widthmode, imageplacement, data, nullptr, true, style, 0, in, out, choice, "");
  if (ok) use->view = out;
  return ok;
}

bool ctl__popupready(tbasicsystem* s) {
  for (tbasicsystem* r : running)
    if (r == s) return false;
  return true;
}

void ctl__popupwithhandler(tbasicsystem* s, tobjectex* sender, tstr8* data, const std::string& extra,
                           const std::string& name, int32_t imageplacement, ctl__popuphandler handler, void* owner,
                           ctl__popupchoice& choice) {
  choice = ctl__popupchoice{};
  tstrhold hold(data);
  if (!s || !ctl__popupready(s)) return;
  tbasicsystem** mine = nullptr;
  for (auto& r : running)
    if (!r) {
      mine = &r;
      break;
    }
  if (!mine) return;
  *mine = s;
  ++s->busycount;
  // The popup may free the control that had the focus or the one that asked for the popup; a
  // sender gone meanwhile reaches the handler as none.
  tcontrolhold focused(s->focused());
  tcontrolhold from(dynamic_cast<tbasiccontrol*>(sender));
  try {
    if (gui__menucount(data) >= 1 && ctl__popupmenuex(s, 0, imageplacement, data, name, 0, choice) && handler)
      handler(owner, from.alive(), txt__lower(extra), choice.value, choice.code, choice.value2);
  } catch (...) {
  }
  if (tbasiccontrol* f = focused.alive()) s->setfocus(f);
  *mine = nullptr;
  s->busycount = std::max(s->busycount - 1, 0);
}

bool ctl__showlistfor(tbasicsystem* s, tstr8* data, tbasiccontrol* editbox, int32_t& row, ctl__popupchoice& choice,
                      const std::string& keytext, int32_t rowlimit) {
  ctl__popupview in{row, row, row, 1}, out;
  bool ok = ctl__showpopup(s, 0, 1, data, editbox, false, 1, std::max(rowlimit, 0), in, out, choice, keytext);
  if (ok) row = std::max(out.current, 0);
  return ok;
}
