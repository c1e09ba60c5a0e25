// The application base.
#include "wendgui/app.h"

#include "wendgui/classes.h"
#include "wendgui/gui.h"
#include "wendgui/seams.h"
#include "wendgui/services.h"
#include "wendgui/system.h"
#include "wendroot/track.h"

#include <typeinfo>

tbasicapp* tbasicapp::createapp(int32_t wantedwidth, int32_t wantedheight) {
  if (typeid(*this) == typeid(tbasicapp)) track__add(91, 1);  // counted by exact class
  obj__created(this);
  system = obj__make<tbasicsystem>(wantedwidth, wantedheight);
  // The first application created becomes the registered one; a later one leaves that registration
  // alone.
  if (!gui__app()) gui__setapp(this);
  if (system) {
    if (tbasiccontrol* m = system->mainwindow()) {
      const gui__controlclasses& k = gui__classes();
      tbasiccontrol* bar = k.toolbar ? k.toolbar(m, false) : nullptr;
      // The toolbar, when the class table supplies one, gets the first focus, otherwise the main
      // window does.
      if (bar)
        bar->focus();
      else
        m->focus();
    }
  }
  return this;
}

void tbasicapp::ready() {
  hooktick();
  gui__showhelppanel(gui__syssettingint("help.show") != 0);
}

void tbasicapp::hooktick() {
  if (!system) return;
  // The hooks bind the private forwarders, which call the virtual tick and tickdue, so a derived
  // program's overrides are reached.
  system->tickhook = tdelegate<void(tobjectex*)>::bind<&tbasicapp::ontick>(this);
  system->tickduehook = tdelegate<int64_t(int64_t)>::bind<&tbasicapp::ontickdue>(this);
}

tbasiccontrol* tbasicapp::mainscroll() { return system ? system->mainwindow() : nullptr; }

void tbasicapp::destroy() {
  try {
    // An application that is not the registered one must not clear the other's registration.
    if (gui__app() == this) gui__setapp(nullptr);
    if (system) {
      // Both hooks are emptied before the system is freed, so its teardown cannot call back into
      // this half-destroyed object.
      system->tickhook = {};
      system->tickduehook = {};
      obj__freeandnil(system);
    }
    if (typeid(*this) == typeid(tbasicapp)) track__add(91, -1);
    tobjectex::destroy();
  } catch (...) {
  }
}
