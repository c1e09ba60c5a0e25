// Runs alone: real input crosses an X server and a second program; a machine busy with other tests
// stretches every step.
//
// Input from outside the program on a real X server: the test runs itself again under xvfb-run with
// the x11 video driver, and that copy opens a window with a recording control and an inner window
// with a header. xdotool then moves the pointer, clicks, drags the inner window by its header and
// types with Shift and Alt; each step waits for the controls' own events, never for a fixed time.
// The native window's own zones (no window manager moves it here) are asked of its hit test with
// the real pointer over them.
#include <gtest/gtest.h>

#include "xgui.h"

// Last: the X11 headers behind it define short macro names.
#include <SDL.h>
#include <SDL_syswm.h>

namespace {

// Records what the dispatcher hands it, in client coordinates.
struct recorder : tbasiccontrol {
  std::vector<std::string> events;
  const char* classname() const override { return "recorder"; }
  bool mouse() override {
    tbasicsystem* s = system;
    std::string at = std::to_string(s->pointerx) + "," + std::to_string(s->pointery);
    if (s->keycode != 100000)
      events.push_back("key " + std::to_string(s->keycode));
    else if (s->isdown())
      events.push_back("down " + at);
    else if (s->clicked())
      events.push_back("click " + at);
    else if (s->inmove && !s->buttondown)
      events.push_back("move " + at);
    else if (!s->inmove && !s->buttondown && s->wheeldelta == 0)
      events.push_back("key 100000");
    return true;
  }
  bool keyboard() override {
    events.push_back("shortcut " + std::to_string(system->keycode));
    return true;
  }
  void paint() override {
    tarea l;
    localrect(l);
    drawfill(l, 0x40A040, false);
  }
  bool has(const std::string& e) const {
    for (auto& x : events)
      if (x == e) return true;
    return false;
  }
};

// An edit box that notes the shortcuts the dispatcher offers it.
struct notingedit : tbasicedit {
  std::vector<int32_t> shortcuts;
  bool keyboard() override {
    shortcuts.push_back(system->keycode);
    return tbasicedit::keyboard();
  }
};

bool xdo(const std::string& args) { return xgui__tool("xdotool " + args); }

std::string xy(int32_t x, int32_t y) { return std::to_string(x) + " " + std::to_string(y); }

int child(const std::string&) {
  xgui__started g(900, 600);
  tbasicsystem* sys = g.sys;
  auto* m = dynamic_cast<tbasicscroll*>(sys->mainwindow());
  m->toolbar()->setcaption("Input");
  auto* rec = new recorder();
  rec->create(m);
  rec->setbounds(tarea{100, 150, 399, 349});
  auto* inner = new tbasicscroll();
  inner->create(sys);
  inner->setwindowkind(3);
  inner->setbounds(tarea{500, 150, 799, 449});
  inner->setvisible(true);
  tbasictoolbar* header = inner->toolbar();
  header->setcaption("Inner");
  if (!xgui__showandpaint(sys)) {
    std::fprintf(stderr, "no frame was painted\n");
    return 2;
  }
  for (int i = 0; i < 10; ++i) xgui__turn();
  tarea w;
  sys->windowrect(w);
  tpoint origin;
  gui__clienttoscreen(sys, tpoint{0, 0}, origin);
  std::printf("window at %d,%d, client origin %d,%d\n", w.left, w.top, origin.x, origin.y);

  // Keys go to the window holding the X input focus; without a window manager nobody hands it
  // over, so the test does, and waits until the server reports it.
  SDL_Window* win = SDL_GetWindowFromID(plat__testsdlwindowid(sys->handle));
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!win || !SDL_GetWindowWMInfo(win, &info) || info.subsystem != SDL_SYSWM_X11) return 3;
  const std::string wid = std::to_string((unsigned long)info.info.x11.window);
  if (!xdo("windowfocus --sync " + wid)) return 3;

  // Move: the hovered control sees the pointer at the client point.
  const int32_t cx = 250, cy = 250;
  const std::string at = std::to_string(cx) + "," + std::to_string(cy);
  if (!xdo("mousemove --sync " + xy(origin.x + cx, origin.y + cy))) return 3;
  if (!xgui__until([&] { return rec->has("move " + at); })) {
    std::fprintf(stderr, "no move: %s\n", xgui__joined(rec->events).c_str());
    return 4;
  }
  // Click: a press and a release at the same place, and the control takes the focus.
  rec->events.clear();
  if (!xdo("click 1")) return 3;
  if (!xgui__until([&] { return rec->has("click " + at); })) {
    std::fprintf(stderr, "no click: %s\n", xgui__joined(rec->events).c_str());
    return 5;
  }
  if (rec->events != std::vector<std::string>{"down " + at, "click " + at}) {
    std::fprintf(stderr, "click events: %s\n", xgui__joined(rec->events).c_str());
    return 5;
  }
  if (sys->focused() != rec) return 5;

  // Drag the inner window by its header: it follows the pointer's travel, the window system knows
  // of the move while the button is down, and the move ends with the release.
  const tarea before = inner->area;
  const int32_t hx = header->area.left + 60, hy = (header->area.top + header->area.bottom) / 2;
  if (header->itemat(hx - header->area.left, hy - header->area.top) > 1) return 6;  // not on a button
  if (!xdo("mousemove --sync " + xy(origin.x + hx, origin.y + hy) + " mousedown 1 mousemove --sync " +
           xy(origin.x + hx + 20, origin.y + hy + 10))) {
    return 3;
  }
  if (!xgui__until([&] { return sys->windowmoving() && inner->area.left == before.left + 20; })) {
    std::fprintf(stderr, "no move started: window at %d,%d, header %d,%d-%d,%d, pressed at %d,%d, focus %d (header %d), down %d, pointer %d,%d moved %d pressed %d lastmouse %d,%d queue %d\n", inner->area.left, inner->area.top,
                 header->area.left, header->area.top, header->area.right, header->area.bottom, sys->pressx, sys->pressy,
                 sys->focusslot, header->index, (int)sys->buttondown, sys->pointerx, sys->pointery, (int)sys->moved,
                 header->pressed, sys->lastmouse.x, sys->lastmouse.y, sys->queuecount);
    return 6;
  }
  if (!xdo("mousemove --sync " + xy(origin.x + hx + 80, origin.y + hy + 50) + " mouseup 1")) return 3;
  if (!xgui__until([&] { return !sys->windowmoving() && sys->capturebutton == -1; })) return 6;
  if (inner->area.left != before.left + 80 || inner->area.top != before.top + 50 ||
      inner->width() != before.right - before.left + 1) {
    std::fprintf(stderr, "inner window at %d,%d, %d wide\n", inner->area.left, inner->area.top, inner->width());
    return 6;
  }

  // Typing goes to the focused control. Characters carry no flags, so the dispatcher reports Shift
  // going up before a capital and down again after it; Alt+X is a shortcut taken from the key's
  // release while Alt is still held, and types no character.
  sys->setfocus(rec);
  struct typing {
    const char* name;
    std::string keys;
    std::vector<std::string> want;
  } typings[] = {
      {"capital with Shift held",
       "keydown shift key a keyup shift",
       {"key 100006", "key 100000", "key 100007", "key 65", "key 100006", "key 100000", "key 100007", "key 100000"}},
      {"Alt+X", "keydown alt key x keyup alt", {"key 100000", "shortcut 100888", "key 100000"}},
  };
  for (const typing& t : typings) {
    rec->events.clear();
    if (!xdo(t.keys)) return 3;
    if (!xgui__until([&] { return rec->events.size() >= t.want.size(); }) || rec->events != t.want) {
      for (int i = 0; i < 20; ++i) xgui__turn();  // anything more that comes
      std::fprintf(stderr, "%s: %s\n", t.name, xgui__joined(rec->events).c_str());
      return 7;
    }
  }
  // Text typed as a whole arrives as its characters in order.
  rec->events.clear();
  if (!xdo("type --delay 20 'Tw 9'")) return 3;
  std::vector<std::string> chars;
  if (!xgui__until([&] {
        chars.clear();
        for (auto& e : rec->events)
          if (e.size() <= 7) chars.push_back(e);  // "key N" of a character below 1000
        return chars.size() >= 4;
      }) ||
      chars != std::vector<std::string>{"key 84", "key 119", "key 32", "key 57"}) {
    std::fprintf(stderr, "typed: %s\n", xgui__joined(rec->events).c_str());
    return 7;
  }

  // An edit box takes typed letters but not those typed with Alt: Alt+X and Alt+F arrive as
  // shortcuts only, for the menus.
  auto* box = new notingedit();
  box->createwith(m, "");
  box->setbounds(tarea{100, 400, 399, 399 + box->wantedheight(300)});
  sys->setfocus(box);
  const int32_t altx = gui__key_alta + 'X' - 'A', altf = gui__key_alta + 'F' - 'A';
  auto noted = [&] {
    std::string s;
    for (int32_t k : box->shortcuts) s += std::to_string(k) + " ";
    return "edit box [" + box->text + "], shortcuts " + s;
  };
  if (!xdo("type --delay 20 ab") || !xdo("keydown alt key x keyup alt keydown alt key f keyup alt") ||
      !xgui__until([&] { return !box->shortcuts.empty() && box->shortcuts.back() == altf; })) {
    std::fprintf(stderr, "%s\n", noted().c_str());
    return 7;
  }
  for (int i = 0; i < 20; ++i) xgui__turn();  // anything more that comes
  if (box->text != "ab" || box->shortcuts != std::vector<int32_t>{altx, altf}) {
    std::fprintf(stderr, "%s\n", noted().c_str());
    return 7;
  }

  // The native window's zones under the real pointer: a border resizes, the main header drags,
  // the inside is client area.
  struct zone {
    int32_t x, y;
    LRESULT want;
  } zones[] = {{w.left + 1, (w.top + w.bottom) / 2, HTLEFT},
               {w.right - 1, w.bottom - 1, HTBOTTOMRIGHT},
               {w.left + 300, m->toolbar()->area.top + origin.y + m->toolbar()->height() / 2, HTCAPTION},
               {origin.x + cx, origin.y + cy, HTCLIENT}};
  for (const zone& z : zones) {
    if (!xdo("mousemove --sync " + xy(z.x, z.y))) return 3;
    LRESULT r = 0;
    if (!xgui__until([&] { return (r = win____SendMessageA(sys->handle, WM_NCHITTEST, 0, 0)) == z.want; })) {
      std::fprintf(stderr, "zone at %d,%d: %ld, not %ld\n", z.x, z.y, (long)r, (long)z.want);
      return 8;
    }
  }
  std::printf("all input arrived\n");
  return 0;
}

TEST(InputX, OutsideInputReachesTheControls) {
  xgui__ifchild(child);
  if (std::system("command -v xvfb-run >/dev/null && command -v xdotool >/dev/null") != 0)
    GTEST_SKIP() << "xvfb-run and xdotool are needed (scripts/install-deps.sh installs them)";
  std::string out = xgui__rununderx("InputX.*", tw__testdir("inputx"));
  EXPECT_NE(out.find("exit 0"), std::string::npos) << out;
  EXPECT_NE(out.find("all input arrived"), std::string::npos) << out;
}

}  // namespace
