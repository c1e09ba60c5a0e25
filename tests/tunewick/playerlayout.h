// The X tests of the built player click at places found in this process: the same window laid out
// at the program's size, with the same settings and fonts, on a screen like the X server's
// (1920 x 1080). The server reports 100 dots per inch, which the program takes in steps of a
// quarter and so reads as 96: the layout here uses 96 too, or a dialog measured here comes out 4 %
// larger than the program's. And the entries of a playlist file the program wrote.
#pragma once
#include <string>

#include "tunewick/appinfo.h"
#include "tunewick/player.h"
#include "tunewick/runplayer.h"
#include "wendctl/ctltest.h"
#include "wendctl/toolbar.h"
#include "wendroot/str.h"
#include "wendroot/vars8.h"

class PlayerLayoutTest : public CtlTest {
 protected:
  // The player's window as the program's only window system, shown and painted with the playlist
  // page and its toolbar links; free it with freeplayer.
  tapp* layoutplayer() {
    obj__freeandnil(sys);
    main = nullptr;
    plat__testsetmonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 96}});
    mon__scan();
    gui__applysettings();
    // The header's title is the program's name.
    app__hooktable hooks = app__gethooks();
    hooks.infoapp = &info__app;
    app__sethooks(hooks);
    tstr8* t = str__newtext("autoplay: 0\nshow.list: 1\nlist.showlinks: 1\n");
    gui__prgstore()->fromtext(t);
    str__free(t);
    tapp* app = new tapp();
    tw__setapp(app);
    app->createwith();
    app->system->setshowstate('n');
    app->system->setboundsex(210, 50, 1500, 980, true);
    for (int i = 0; i < 5; ++i) {
      pump();
      app->system->repaintall();
      app->system->paintall();
      advance(100);
    }
    return app;
  }
  static void freeplayer(tapp*& app) {
    tw__setapp(nullptr);
    obj__freeandnil(app);
  }
  // The middle of a toolbar button, in window-client pixels.
  static tpoint buttonat(tbasictoolbar* b, const char* code) {
    const tarea& r = b->items[b->findcode(code)].itemrect;
    return tpoint{b->area.left + (r.left + r.right) / 2, b->area.top + (r.top + r.bottom) / 2};
  }
};

// Entry lines of a playlist file: neither empty nor a comment.
inline int32_t tw__entriesin(const fs::path& m3u) {
  const std::string t = tw__readall(m3u.string());
  int32_t n = 0;
  for (size_t at = 0; at < t.size();) {
    size_t end = t.find('\n', at);
    if (end == std::string::npos) end = t.size();
    std::string line = t.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] != '#') ++n;
    at = end + 1;
  }
  return n;
}
