// The controls the playlist step drives (the navigator, the list and the seek bar), handed to the
// sound unit, which sits below the controls and cannot name them.
#include <algorithm>

#include "wendctl/jump.h"
#include "wendctl/menu.h"
#include "wendctl/nav.h"
#include "wendsnd/playstep.h"

void ctl__installplaystep() {
  snd__stepcontrols c;
  c.isnav = [](tbasiccontrol* x) { return dynamic_cast<tbasicnav*>(x) != nullptr; };
  c.navselname = [](tbasiccontrol* x) { return static_cast<tbasicnav*>(x)->selname(); };
  c.navfilelist = [](tbasiccontrol* x) -> tbasiccontrol* { return static_cast<tbasicnav*>(x)->filelist(); };
  c.navfiles = [](tbasiccontrol* x, int32_t& first, int32_t& count) {
    // The listing keeps its rows in groups: crumbs, then folders, then files.
    auto* n = static_cast<tbasicnav*>(x);
    first = std::max(n->crumbcount, 0) + std::max(n->foldercount, 0);
    count = std::max(n->filecount, 0);
  };
  c.islist = [](tbasiccontrol* x) { return dynamic_cast<tbasicmenu*>(x) != nullptr; };
  c.listindex = [](tbasiccontrol* x) { return static_cast<tbasicmenu*>(x)->itemindex; };
  c.listcount = [](tbasiccontrol* x) { return static_cast<tbasicmenu*>(x)->count; };
  c.listvalue = [](tbasiccontrol* x, int32_t i) { return static_cast<tbasicmenu*>(x)->itemvalue(i); };
  c.setlistindex = [](tbasiccontrol* x, int32_t i) { static_cast<tbasicmenu*>(x)->setitemindex(i); };
  c.isjump = [](tbasiccontrol* x) { return dynamic_cast<tbasicjump*>(x) != nullptr; };
  c.setjump = [](tbasiccontrol* x, int32_t position, int32_t total, int32_t speed) {
    static_cast<tbasicjump*>(x)->setposition(position, total, speed);
  };
  snd__setstepcontrols(c);
}
