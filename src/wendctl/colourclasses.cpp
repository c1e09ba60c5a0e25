// The colour controls, the colour editing page and the small-image editor: their registration with the GUI's class registry.
#include "wendctl/colourgrid.h"
#include "wendctl/schemeeditor.h"
#include "wendctl/setcolor.h"
#include "wendctl/swatch.h"
#include "wendctl/tea.h"
#include "wendctl/wendctl.h"
#include "wendgui/factories.h"

void ctl__registercolourclasses() {
  gui__registercontrolclass("tbasiccolor", [](tbasiccontrol* parent, const tfactoryargs& a) -> tbasiccontrol* {
    auto* c = new tbasiccolor();
    c->createwithex(parent, a.caption, false);
    // The factory's caption is drawn on the swatch; the bare constructor leaves it empty.
    c->caption = a.caption;
    c->hint = a.hint;
    c->fullwidth = a.fullwidth;
    c->indent = a.indent;
    c->alphamode = a.swatch != 0 ? 1 : 0;
    c->finishcreate();
    return c;
  });
  gui__registercontrolclass("tbasiccolormatrix", [](tbasiccontrol* parent, const tfactoryargs&) -> tbasiccontrol* {
    auto* m = new tbasiccolormatrix();
    m->create(parent);
    return m;
  });
  gui__registercontrolclass("tbasiccolormixer", [](tbasiccontrol* parent, const tfactoryargs&) -> tbasiccontrol* {
    auto* m = new tbasiccolormixer();
    m->create(parent);
    return m;
  });
  gui__registercontrolclass("tbasiccolors", [](tbasiccontrol* parent, const tfactoryargs&) -> tbasiccontrol* {
    auto* c = new tbasiccolors();
    c->createwith(parent);
    return c;
  });
  gui__registercontrolclass("tbasictea", [](tbasiccontrol* parent, const tfactoryargs& a) -> tbasiccontrol* {
    auto* t = new tbasictea();
    t->createwithex(parent, false);
    t->caption = a.caption;
    t->hint = a.hint;
    t->finishcreate();
    return t;
  });
  ctl__registersetcolor();
}
