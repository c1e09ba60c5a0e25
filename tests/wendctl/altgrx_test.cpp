// Runs alone: real keys cross an X server from a second program; a machine busy with other tests
// stretches every step.
//
// AltGr from a real X keyboard: under a German layout set with setxkbmap the right Alt key is the
// third-level shift, which SDL reports as right Alt. AltGr+Q and AltGr+E must type "@" and the euro
// sign and fire no Alt or Ctrl shortcut; the left Alt key still makes Alt+letter shortcuts, and on a
// US layout the right Alt key is a plain Alt again. Keys go by keycode (xdotool), as the keyboard
// sends them: 108 right Alt, 64 left Alt, 24 Q, 26 E, 53 X.
#include <gtest/gtest.h>

#include "xgui.h"

// Last: the X11 headers behind it define short macro names.
#include <SDL.h>
#include <SDL_syswm.h>

namespace {

// Records the keys the dispatcher hands the focused control.
struct keyrecorder : tbasiccontrol {
  std::vector<std::string> events;
  const char* classname() const override { return "keyrecorder"; }
  bool mouse() override {
    if (system->keycode != 100000) events.push_back("key " + std::to_string(system->keycode));
    return true;
  }
  bool keyboard() override {
    events.push_back("shortcut " + std::to_string(system->keycode));
    return true;
  }
  bool has(const std::string& e) const {
    for (auto& x : events)
      if (x == e) return true;
    return false;
  }
};

int child(const std::string&) {
  xgui__started g(600, 400, false);
  tbasicsystem* sys = g.sys;
  auto* m = dynamic_cast<tbasicscroll*>(sys->mainwindow());
  auto* rec = new keyrecorder();
  rec->create(m);
  rec->setbounds(tarea{50, 80, 249, 179});
  if (!xgui__showandpaint(sys)) return 2;
  SDL_Window* win = SDL_GetWindowFromID(plat__testsdlwindowid(sys->handle));
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!win || !SDL_GetWindowWMInfo(win, &info) || info.subsystem != SDL_SYSWM_X11) return 3;
  if (!xgui__tool("xdotool windowfocus --sync " + std::to_string((unsigned long)info.info.x11.window))) return 3;
  sys->setfocus(rec);
  // This program stays connected, so the server keeps the layout (it resets when its last client
  // goes).
  struct step {
    const char* layout;
    const char* keys;
    std::vector<std::string> want;  // in order; nothing else may come but modifier-only keys
  } steps[] = {
      {"de", "keydown 108 key 24 keyup 108", {"key 64"}},         // AltGr+Q: "@"
      {"de", "keydown 108 key 26 keyup 108", {"key 128"}},        // AltGr+E: the euro sign in 1252
      // Alt+X: no character, only the shortcut from the key's release while Alt is held.
      {"de", "keydown 64 key 53 keyup 64", {"shortcut 100888"}},    // left Alt
      {"us", "keydown 108 key 53 keyup 108", {"shortcut 100888"}},  // right Alt on US
  };
  std::string layout;
  for (const step& s : steps) {
    if (layout != s.layout) {
      if (!xgui__tool(std::string("setxkbmap -layout ") + s.layout)) return 3;
      layout = s.layout;
      for (int i = 0; i < 10; ++i) xgui__turn();
    }
    rec->events.clear();
    if (!xgui__tool(std::string("xdotool ") + s.keys)) return 3;
    if (!xgui__until([&] { return rec->has(s.want.back()); })) {
      std::fprintf(stderr, "%s %s: %s\n", s.layout, s.keys, xgui__joined(rec->events).c_str());
      return 4;
    }
    for (int i = 0; i < 20; ++i) xgui__turn();  // anything more that comes
    std::vector<std::string> got;
    for (auto& e : rec->events)
      if (e != "key 100000") got.push_back(e);  // a modifier alone
    if (got != s.want) {
      std::fprintf(stderr, "%s %s: %s\n", s.layout, s.keys, xgui__joined(rec->events).c_str());
      return 5;
    }
  }
  std::printf("altgr types its characters\n");
  return 0;
}

TEST(AltGrX, EuropeanAltGrTypesAndUsRightAltIsAlt) {
  xgui__ifchild(child);
  if (std::system("command -v xvfb-run >/dev/null && command -v xdotool >/dev/null && command -v setxkbmap "
                  ">/dev/null") != 0)
    GTEST_SKIP() << "xvfb-run, xdotool and setxkbmap are needed (scripts/install-deps.sh installs them)";
  std::string out = xgui__rununderx("AltGrX.*", tw__testdir("altgrx"));
  EXPECT_NE(out.find("exit 0"), std::string::npos) << out;
  EXPECT_NE(out.find("altgr types its characters"), std::string::npos) << out;
}

}  // namespace
