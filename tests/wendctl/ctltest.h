// A window system with the control classes in place, the fake clock, and pointer and key events
// delivered the way the window system's dispatcher delivers them: its pointer state is set for the
// event and the receiving control's `mouse` slot runs.
#pragma once
#include "wendctl/wendctl.h"
#include "wendgui/guitest.h"
#include "wendimg/image.h"
#include "wendteps/teps.h"

#include <cstdlib>
#include <functional>
#include "wendgui/syssettings.h"
#include "wendshell/hooks.h"
#include "wendroot/vars8.h"
#include "wendshell/monitors.h"

// A heartbeat hook for tests that act from inside a modal loop: set `ctl__beat` and point the window
// system's tickhook at `ctl__beathook()`; clear `ctl__beat` when done.
inline std::function<void()> ctl__beat;
struct ctl__beater : tobjectex {
  void tick(tobjectex*) {
    if (ctl__beat) ctl__beat();
  }
};
inline ctl__beater ctl__beaterobj;
inline tnotifyevent ctl__beathook() { return tnotifyevent::bind<&ctl__beater::tick>(&ctl__beaterobj); }

class CtlTest : public GuiTest {
 protected:
  tbasicsystem* sys = nullptr;
  tbasicscroll* main = nullptr;
  // Off for tests whose worked examples assume the start values (a font scale of 1).
  bool applysettings = true;
  void SetUp() override {
    GuiTest::SetUp();
    // The controls paint from the appearance sets the settings apply fills (the default scheme).
    if (applysettings) {
      app__hooktable t = app__gethooks();
      gui__installsettings(t);
      gui__loadsyssettings();
      gui__applysettings();
    }
    if (!img__started()) img__start();
    if (!teps__started()) teps__start();
    ctl__registerclasses();
    ctl__sethooks({});
    // No start-up splash: its window would come up over the controls during the first heartbeats.
    if (tvars8* store = gui__sysstore()) store->setbool("splash", false);
    mon__scan();
    sys = obj__make<tbasicsystem>(800, 600);
    main = dynamic_cast<tbasicscroll*>(sys->mainwindow());
    sys->setshowstate('n');
    pump();
  }
  void TearDown() override {
    obj__freeandnil(sys);
    gui__setcontrolclasses({});
    ctl__sethooks({});
    teps__stop();
    GuiTest::TearDown();
  }
  // Pointer events at window-client points, delivered to the control c.
  void press(tbasiccontrol* c, int32_t x, int32_t y, int32_t button = 1) {
    sys->buttondown = true;
    sys->presstime = time__ms64cached();
    sys->pressdone = false;
    sys->button = button;
    sys->pressx = sys->pointerx = x;
    sys->pressy = sys->pointery = y;
    sys->dragging = sys->moved = false;
    c->mouse();
    sys->pressdone = true;
  }
  void move(tbasiccontrol* c, int32_t x, int32_t y) {
    sys->inmove = true;
    sys->pointerx = x;
    sys->pointery = y;
    int32_t s = gui__intscale();
    if (sys->buttondown) {
      if (std::abs(x - sys->pressx) > 20 * s || std::abs(y - sys->pressy) > 20 * s) sys->dragging = true;
      if (std::abs(x - sys->pressx) > s || std::abs(y - sys->pressy) > s) sys->moved = true;
    }
    c->mouse();
    sys->inmove = false;
  }
  void release(tbasiccontrol* c, int32_t x, int32_t y) {
    sys->pointerx = x;
    sys->pointery = y;
    sys->buttondown = false;
    sys->presstime = 0;
    c->mouse();
    sys->pressdone = false;
    sys->button = 0;
    sys->dragging = sys->moved = false;
  }
  void click(tbasiccontrol* c, int32_t x, int32_t y) {
    press(c, x, y);
    release(c, x, y);
  }
  // A key delivered to the control (and its `mouse` slot, as every key other than a shortcut is).
  bool key(tbasiccontrol* c, int32_t code) {
    sys->keycode = code;
    bool r = c->mouse();
    sys->keycode = 100000;
    return r;
  }
  bool wheel(tbasiccontrol* c, int32_t notches) {
    sys->wheeldelta = notches;
    bool r = c->mouse();
    sys->wheeldelta = 0;
    return r;
  }
  // Advances the clock in steps, running the controls' timers at each.
  void run(std::initializer_list<tbasiccontrol*> cs, int64_t ms, int64_t step = 10) {
    for (int64_t t = 0; t < ms; t += step) {
      advance(step);
      for (tbasiccontrol* c : cs) c->runtimer();
    }
  }
  // The back buffer as 0xRRGGBB after a full paint.
  void paint() {
    sys->repaintall();
    sys->paintall();
  }
  uint32_t back(int32_t x, int32_t y) {
    twinbmp* b = sys->backbuffer1;
    const uint8_t* p = b->rowat(y) + x * (b->bits / 8);
    return (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
  }
  static uint32_t rgb(int32_t color) {
    return (uint32_t)(color & 0xFF) << 16 | (uint32_t)(color & 0xFF00) | (uint32_t)((color >> 16) & 0xFF);
  }
  // Pixels of a window-client area that equal a colour.
  int32_t countcolor(const tarea& a, uint32_t want) {
    int32_t n = 0;
    for (int32_t y = a.top; y <= a.bottom; ++y)
      for (int32_t x = a.left; x <= a.right; ++x) n += back(x, y) == want;
    return n;
  }
};
