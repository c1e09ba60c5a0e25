// The factories' makers for the seek bar, option set, choice list and slider, and the background
// manager's link to its sliders.
#include "wendctl/choices.h"
#include "wendctl/jump.h"
#include "wendctl/wendctl.h"
#include "wendgui/system/factories.h"

void ctl__registervaluecontrols() {
  gui__registercontrolclass("tbasicjump", [](tbasiccontrol* parent, const tfactoryargs& a) -> tbasiccontrol* {
    auto* j = new tbasicjump();
    j->createwith(parent, a.caption);
    j->hint = a.hint;
    j->setposition(a.position, a.total, 100);
    return j;
  });
  gui__registercontrolclass("tbasicset", [](tbasiccontrol* parent, const tfactoryargs& a) -> tbasiccontrol* {
    auto* s = new tbasicset();
    s->createwith(parent);
    s->caption = a.caption;
    s->hint = a.hint;
    s->setmodevalue(a.mode, (uint32_t)a.tickset);
    return s;
  });
  gui__registercontrolclass("tbasicsel", [](tbasiccontrol* parent, const tfactoryargs& a) -> tbasiccontrol* {
    auto* s = new tbasicsel();
    s->createwith(parent);
    s->caption = a.caption;
    s->hint = a.hint;
    if (a.factory == "newselex")
      s->setallex(a.mode, 0, s->columns, a.settingname);
    else
      s->setmodeindex(a.mode, 0);
    return s;
  });
}
