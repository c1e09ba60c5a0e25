// The factories' makers for the seek bar, option set, choice list and slider, and the background
// manager's link to its sliders.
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
}
