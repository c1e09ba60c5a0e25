// The factories' makers for the seek bar, option set, choice list and slider, and the background
// manager's link to its sliders.
#include "wendctl/choices.h"
#include "wendctl/jump.h"
#include "wendctl/slider.h"
#include "wendctl/wendctl.h"
#include "wendgui/backmanager.h"
#include "wendgui/factories.h"

namespace {

// The manager arrives as the untyped pointer bound in linkslider, so the static_cast holds only
// while that binding passes a tbackgroundmanager*. A sender that is not a tbasiccontrol is handed
// on as null.
void backvalue(void* manager, tobjectex* sender, int32_t& value, bool set) {
  static_cast<tbackgroundmanager*>(manager)->slidervalue(dynamic_cast<tbasiccontrol*>(sender), value, set);
}
void backdefault(void* manager, tobjectex* sender, int32_t& value) {
  static_cast<tbackgroundmanager*>(manager)->sliderdefault(dynamic_cast<tbasiccontrol*>(sender), value);
}

}  // namespace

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
    // The cast keeps the low 32 bits, so a tickset of -1 arrives as 4294967295, with every bit
    // set.
    s->setmodevalue(a.mode, (uint32_t)a.tickset);
    return s;
  });
  gui__registercontrolclass("tbasicsel", [](tbasiccontrol* parent, const tfactoryargs& a) -> tbasiccontrol* {
    auto* s = new tbasicsel();
    s->createwith(parent);
    s->caption = a.caption;
    s->hint = a.hint;
    // Only newselex passes the setting name on; its column count is the control's own, handed back
    // to it.
    if (a.factory == "newselex")
      s->setallex(a.mode, 0, s->columns, a.settingname);
    else
      s->setmodeindex(a.mode, 0);
    return s;
  });
  gui__registercontrolclass("tsimpleint", [](tbasiccontrol* parent, const tfactoryargs& a) -> tbasiccontrol* {
    auto* s = new tsimpleint();
    s->createwith(parent);
    // This branch returns early, so the range, value, setting name, tint name and help2 in the
    // arguments are ignored. Caption and help come after aswavevolume and replace its texts only
    // when supplied.
    if (a.factory == "newwavevolume") {
      s->aswavevolume();
      if (a.hascaption) s->caption = a.caption;
      if (a.hashelp) s->defaulthint = s->sliderhint = a.help1;
      return s;
    }
    s->caption = a.caption;
    s->defaulthint = a.help1;
    s->sliderhint = a.help2;
    s->tintname = a.tintname;
    s->setrangeex(a.minimum, a.maximum, a.defaultvalue, a.value, a.settingname);
    return s;
  });
  gui__backhooks.linkslider = [](tbasiccontrol* c, int32_t tag, tbackgroundmanager* manager) {
    auto* s = dynamic_cast<tsimpleint*>(c);
    if (!s) return;
    s->tag = tag;
    // Both events are bound to the bare manager pointer, so it must stay valid while the slider
    // can raise them.
    s->onvalue = tintaccessevent::bindfn<&backvalue>(manager);
    s->ondefault = tintdefaultevent::bindfn<&backdefault>(manager);
  };
  gui__backhooks.slidertag = [](tbasiccontrol* c) {
    auto* s = dynamic_cast<tsimpleint*>(c);
    // A control that is not a slider gives 0, the same as a slider tagged 0.
    return s ? s->tag : 0;
  };
}
