// The protocols every control takes part in: the context popup menu of a right click, its own
// settings in a settings store, the link to a toolbar that shows buttons for it, and questions
// of the accessibility bridge. The base class fixes the order of calls; derived classes fill in.
#include "wendgui/control.h"
#include "wendgui/gui.h"
#include "wendgui/menudata.h"
#include "wendgui/services.h"
#include "wendgui/syssettings.h"
#include "wendgui/system.h"
#include "wendgui/access.h"
#include "wendroot/obj.h"
#include "wendroot/str.h"
#include "wendroot/txt.h"
#include "wendroot/vars8.h"

namespace {

gui__popupmenuseam g_popupmenu;

bool noshow(tbasicsystem*, int32_t, int32_t, tstr8*, const std::string&, int32_t, int32_t&, std::string&, int32_t&) {
  return false;
}

// A toolbar is a control: the class derives from the control base alone, so the address is the
// same (the toolbar class belongs to the controls unit above this one).
tbasiccontrol* asbase(tbasictoolbar* t) { return reinterpret_cast<tbasiccontrol*>(t); }

// Busy bracket that holds however the protocol ends.
struct busyhold {
  tbasicsystem* s;
  explicit busyhold(tbasicsystem* sys) : s(sys) {
    if (s) s->beginbusy();
  }
  ~busyhold() {
    if (s) s->endbusy();
  }
};

}  // namespace

void gui__setpopupmenuseam(const gui__popupmenuseam& p) {
  g_popupmenu = p;
  if (!g_popupmenu.show) g_popupmenu.show = &noshow;
}

const gui__popupmenuseam& gui__popupmenu() {
  if (!g_popupmenu.show) gui__setpopupmenuseam({});
  return g_popupmenu;
}

// ---- popup menu

bool tbasiccontrol::popuprequested() {
  return canpopup() && system && system->clicked() && system->isrightbutton();
}

void tbasiccontrol::checkpopupnamed(const std::string& name) {
  if (popuprequested()) popupnamed(name);
}

// The protocol is a dispatch on the control: any of its handlers, the menu's modal run or a
// command may free the control (or the one that had the focus); the protocol then stops.
void tbasiccontrol::popupnamed(const std::string& rawname) {
  if (!canpopup()) return;
  tcontrolhold hold(this);
  busyhold busy(system);
  try {
    const std::string name = txt__lower(rawname);
    int32_t value = 0, value2 = gui__nocolor, placement = 1;
    std::string code, memory;
    popupdata = str__new();
    gui__menustart(popupdata);
    tcontrolhold remembered(system ? system->focused() : nullptr);
    auto go = [&] { return !hold.gone() && popupdata; };
    onpopupbefore(this, name, popupdata, placement, memory);
    if (go()) fillpopup(name, popupdata, placement, memory);
    if (go()) onpopup(this, name, popupdata, placement, memory);
    if (go()) onpopupafter(this, name, popupdata, placement, memory);
    if (go()) {
      gui__menufinish(popupdata);
      if (system && gui__menucount(popupdata) > 0 &&
          gui__popupmenu().show(system, 0, placement, popupdata, memory, 0, value, code, value2) && !hold.gone()) {
        bool done = oncommandbefore.assigned() && oncommandbefore(this, name, value, code, value2);
        if (!done && !hold.gone()) done = popupcommand(this, name, value, code, value2);
        if (!done && !hold.gone()) done = oncommand.assigned() && oncommand(this, name, value, code, value2);
        if (!done && !hold.gone()) oncommandafter(this, name, value, code, value2);
      }
      if (!hold.gone()) onpopupclosed(this);
    }
    if (system && remembered.alive()) system->setfocus(remembered.alive());
  } catch (...) {
  }
  obj__freeandnil(popupdata);
}

// ---- settings

bool tbasiccontrol::readsyssettings(const std::string& prefix) {
  tvars8* store = gui__sysstore();
  if (!store || !syssettingsloaded) return false;
  return readsettings(this, store, prefix.empty() ? "control" : prefix);
}

bool tbasiccontrol::writesyssettings(const std::string& prefix) {
  tvars8* store = gui__sysstore();
  if (!store || !syssettingsloaded) return false;
  return writesettings(this, store, prefix.empty() ? "control" : prefix);
}

bool tbasiccontrol::loadsettings(const std::string& prefix, tvars8* store) {
  tvars8* program = gui__prgstore();
  if (!program || !prgsettingsloaded) return false;
  const bool r = readsettings(this, program, prefix.empty() ? "control" : prefix);
  if (r && store) return writesettings(this, store, prefix);
  return r;
}

// ---- toolbar links

bool tbasiccontrol::setlinks(tbasiccontrol* scroll, tbasiccontrol* ywd, tbasiccontrol* control1,
                             tbasiccontrol* control2) {
  const bool changed =
      linkscroll != scroll || linkywd != ywd || linkcontrol1 != control1 || linkcontrol2 != control2;
  linkscroll = scroll;
  linkywd = ywd;
  linkcontrol1 = control1;
  linkcontrol2 = control2;
  return changed;
}

bool tbasiccontrol::linktoolbar(tbasictoolbar* toolbar) {
  return gui__isalive(asbase(toolbar)) && synctoolbar(toolbar);
}

bool tbasiccontrol::forwardtoolbarclick(tbasictoolbar* toolbar) {
  return gui__isalive(asbase(toolbar)) && toolbarclick(toolbar);
}

// ---- accessibility questions

void tbasiccontrol::putautoval(tbasiccontrol* control, int32_t code, int32_t index, bool value) {
  if (!control) return;
  tautoval v;
  v.code = code;
  v.index = index;
  v.action = true;
  v.answerbool(value);
  if (index < 0)
    control->getautoval(v);
  else
    control->setautoval(v);
}

bool tbasiccontrol::queryautoval(int32_t code, int32_t index) {
  tautoval v;
  v.code = code;
  v.index = index;
  if (index < 0)
    getautoval(v);
  else
    setautoval(v);
  return gui__autovalbool(v);
}
