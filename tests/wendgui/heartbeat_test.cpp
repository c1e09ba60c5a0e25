// The heartbeat's timed steps on the dummy driver with the fake clock: a scale or settings change
// applies the settings once and rescales the window, a new settings generation lays everything out
// again, the quarter-second block runs the splash and the F1 and F2 requests, the once-a-second
// and snapshot steps run on time, the Options refresh
// waits for a pending scale change, the opacity fades in the steps the speed gives, and dispatch
// stops after about 50 ms of work and leaves the rest queued in order.
#include <cmath>
#include <functional>
#include <map>

#include "platform/core/testing.h"
#include "platform/core/testing_user.h"
#include "platform/user32/user32_input.h"
#include "wendgui/guitest.h"
#include "wendgui/looks.h"
#include "wendgui/syssettings.h"
#include "wendgui/tickrest.h"
#include "wendshell/monitors.h"

namespace {

constexpr WPARAM kf2 = 0x71;

std::map<std::string, std::string>& settings() {
  static std::map<std::string, std::string> m;
  return m;
}
bool g_applying = false;
std::vector<std::string> g_calls;

// A control that records the keys it is handed; each one may cost some fake time.
struct keyrec : tbasiccontrol {
  std::function<void()> cost;
  const char* classname() const override { return "keyrec"; }
  bool mouse() override {
    if (system->keycode != 100000) {
      g_calls.push_back("key " + std::to_string(system->keycode));
      if (cost) cost();
    }
    return true;
  }
};

class Beat : public GuiTest {
 protected:
  tbasicsystem* sys = nullptr;
  keyrec* main = nullptr;
  void SetUp() override {
    GuiTest::SetUp();
    plat__testresetinput();
    settings() = {{"round", "0"},           {"32bit", "1"},           {"brightness", "100"},
                  {"scalemode", "3"},       {"hint", "0"},            {"focusedopacity", "255"},
                  {"unfocusedopacity", "255"}, {"opacityspeed", "9"}, {"splash", "1"}};
    g_applying = false;
    plainlevel = 0;
    g_calls.clear();
    gui__settingsseam s;
    s.syssetting = [](const std::string& k) {
      auto it = settings().find(k);
      return it == settings().end() ? std::string() : it->second;
    };
    s.applying = [] { return g_applying; };
    gui__setsettingsseam(s);
    gui__installlooks();  // the plain-appearance level is the looks' own
    mon__scan();
    sys = make();
    main = window(sys);
    beatfor(200);  // the start's settings request is handled and a first frame painted
    plat__testtakecalls();
  }
  void TearDown() override {
    obj__freeandnil(sys);
    syssettingsloaded = prgsettingsloaded = false;
    plainlevel = 0;
    plat__testresetinput();
    GuiTest::TearDown();
  }
  static tbasicsystem* make() {
    tbasicsystem* s = obj__make<tbasicsystem>(300, 200);
    s->setshowstate('n');
    return s;
  }
  static keyrec* window(tbasicsystem* s) {
    auto* w = new keyrec();
    w->create(s);
    w->setwindowkind(1);
    s->setfocus(w);
    return w;
  }
  void beat(int64_t ms = 60) {
    advance(ms);
    gui__runtimers();
    pump();
  }
  void beatfor(int64_t total, int64_t step = 50) {
    for (int64_t t = 0; t < total; t += step) beat(step);
  }
};

TEST_F(Beat, ScaleChangeAppliesTheSettingsOnceAndRescalesANormalWindow) {
  const int32_t w0 = sys->clientwidth, h0 = sys->clientheight;
  const double old = sys->scale;
  ASSERT_EQ(old, gui__scale());
  // The monitor's DPI rises: the once-a-second check raises the request and the next beat applies
  // the settings and grows the window by the ratio of the scales, keeping its left and top edges.
  const int32_t left = sys->left(), top = sys->top();
  plat__testsetmonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 144}});
  mon__scan();
  const int32_t before = applycount;
  beatfor(1200);
  EXPECT_EQ(applycount, before + 1);
  EXPECT_FALSE(gui__scalechangerequested());
  const double now = gui__scale();
  EXPECT_GT(now, old);
  EXPECT_EQ(sys->scale, now);
  EXPECT_EQ(sys->clientwidth, (int32_t)std::nearbyint(now / old * w0));
  EXPECT_EQ(sys->clientheight, (int32_t)std::nearbyint(now / old * h0));
  EXPECT_EQ(sys->left(), left);
  EXPECT_EQ(sys->top(), top);

  // A request with no change of scale applies once more and leaves the size; while an apply runs
  // the request waits.
  const int32_t w1 = sys->clientwidth;
  g_applying = true;
  gui__requestscalechange();
  beatfor(200);
  EXPECT_EQ(applycount, before + 1);
  EXPECT_TRUE(gui__scalechangerequested());
  g_applying = false;
  beat();
  EXPECT_EQ(applycount, before + 2);
  EXPECT_EQ(sys->clientwidth, w1);

  // Loading the program settings raises the request too.
  gui__loadprgsettings();
  EXPECT_TRUE(gui__scalechangerequested());
}

// The window at every scale on small and large screens, with and without panels: a main window
// whose least size is 800 x 600 at the GUI's scale (as the player's), made at the program's design
// size, then taken from Normal to each scale and back. At each scale the window lies within the
// work area, its least size (as the window manager is told it) never exceeds the work area, it is
// at least that size wherever the work area has the room, the main panel never runs past the
// window, and back at Normal the window has the size it had before.
TEST_F(Beat, AtEveryScaleTheWindowAndItsLeastSizeKeepToTheWorkArea) {
  obj__freeandnil(sys);  // each screen's window is the one window system, as the player's is
  struct screen {
    int32_t w, h;
  };
  const screen screens[] = {{1920, 1080}, {1366, 768}, {1280, 720}};
  for (const screen& sc : screens)
    for (const bool panels : {false, true}) {
      // Panels: a 27-pixel bar at the top and a 48-pixel task bar at the bottom.
      const RECT work = panels ? RECT{0, 27, sc.w, sc.h - 48} : RECT{0, 0, sc.w, sc.h};
      const std::string where = std::to_string(sc.w) + "x" + std::to_string(sc.h) + (panels ? " with panels" : "");
      SCOPED_TRACE(where);
      plat__testsetmonitors({{{0, 0, sc.w, sc.h}, work, 96}});
      mon__scan();
      settings()["scalemode"] = "3";
      gui__requestscalechange();
      beatfor(200);
      tbasicsystem* s = sys = obj__make<tbasicsystem>(1500, 980);
      keyrec* m = window(s);
      s->mainwindow_ = m;
      // The owner's part, as the player does it on its refresh: the least size at the scale in force.
      const auto syncminimum = [&] {
        m->minwidth = gui__scaled(800);
        m->minheight = gui__scaled(600);
        int32_t w = 0, h = 0;
        s->wantedsize(w, h);
        s->setbounds(s->left(), s->top(), w, h);
      };
      syncminimum();
      s->setshowstate('n');
      beatfor(200);
      const int32_t w0 = s->clientwidth, h0 = s->clientheight;
      const auto fits = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_TRUE(gui__keepstowork(s, m, work));
        m->layouttree();
        EXPECT_LE(m->area.right, s->clientwidth - 1);
        EXPECT_LE(m->area.bottom, s->clientheight - 1);
      };
      fits("at Normal");
      for (const char* mode : {"4", "5", "6", "7"}) {
        SCOPED_TRACE(std::string("scale mode ") + mode);
        settings()["scalemode"] = mode;
        gui__requestscalechange();
        beatfor(200);
        fits("as the scale changed");
        syncminimum();
        fits("with the owner's least size");
        settings()["scalemode"] = "3";
        gui__requestscalechange();
        beatfor(200);
        syncminimum();
        fits("back at Normal");
        EXPECT_EQ(s->clientwidth, w0);
        EXPECT_EQ(s->clientheight, h0);
      }
      s->mainwindow_ = nullptr;
      obj__freeandnil(sys);
    }
}

TEST_F(Beat, ARequestAnApplyHasAnsweredAppliesAgainOnlyForALaterRequestOrAMovedScale) {
  // The start loads the settings (a request) and applies them twice before its first beat.
  struct step {
    const char* name;
    bool requestafter;  // another request after the apply
    UINT dpi;           // the monitor's DPI from after the apply
    int32_t applies;    // applies by the beats that follow
  };
  const step table[] = {
      {"answered", false, 96, 0},
      {"request after the apply", true, 96, 1},
      {"scale moved after the apply", false, 144, 1},
  };
  for (const step& t : table) {
    SCOPED_TRACE(t.name);
    plat__testsetmonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 96}});
    mon__scan();
    gui__requestscalechange();
    gui__applysettings();
    if (t.requestafter) gui__requestscalechange();
    plat__testsetmonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, t.dpi}});
    mon__scan();
    const int32_t before = applycount;
    beatfor(200);
    EXPECT_EQ(applycount - before, t.applies);
    EXPECT_FALSE(gui__scalechangerequested());
    EXPECT_EQ(gui__scale(), gui__systemscale());
    EXPECT_EQ(sys->scale, gui__scale());
  }
}

TEST_F(Beat, ANewSettingsGenerationLaysEverythingOutAgain) {
  EXPECT_EQ(sys->relayoutlevel, 0);
  gui__applysettings();
  sys->heartbeatbody();
  EXPECT_EQ(sys->relayoutlevel, 2);
  EXPECT_EQ(sys->repaintlevel, 2);
  pump();
  EXPECT_EQ(sys->relayoutlevel, 0);
  sys->heartbeatbody();  // the same generation asks for nothing more
  EXPECT_EQ(sys->relayoutlevel, 0);
}

TEST_F(Beat, FunctionKeysShowTheHelpPanelAndAskToRestoreDefaults) {
  static std::vector<std::string>* calls;
  calls = &g_calls;
  gui__helppanelseam h;
  h.available = [] { return true; };
  h.apply = [](bool show, int32_t) { calls->push_back(std::string("help ") + (show ? "show" : "hide")); };
  h.settingsloaded = [] { return false; };
  h.commit = [] {};
  gui__sethelppanelseam(h);
  gui__optionsseam o;
  o.restoredefaults = [](tbasicsystem*) { calls->push_back("restore defaults"); };
  gui__setoptionsseam(o);
  auto press = [&](WPARAM vk) {
    win____SendMessageA(sys->handle, WM_KEYDOWN, vk, 1);
    win____SendMessageA(sys->handle, WM_KEYUP, vk, 1);
  };
  const struct {
    WPARAM vk;
    int32_t plain;
    std::vector<std::string> expected;
  } table[] = {
      {VK_F1, 0, {"help show"}},
      {kf2, 0, {"restore defaults"}},
      {kf2, 4, {"restore defaults"}},
      {kf2, 5, {}},  // the plainest look asks nothing
  };
  for (const auto& row : table) {
    SCOPED_TRACE(std::to_string(row.vk) + " plain " + std::to_string(row.plain));
    plainlevel = row.plain;
    g_calls.clear();
    press(row.vk);
    beatfor(300);
    EXPECT_EQ(g_calls, row.expected);
    EXPECT_FALSE(sys->helprequest);
    EXPECT_FALSE(sys->defaultsrequest);
  }
  gui__sethelppanelseam({});
}

TEST_F(Beat, SplashShowsOnceForTheMainSystemAfterSettingsAndAFirstFrame) {
  static std::vector<std::string>* calls;
  calls = &g_calls;
  static bool done = false;
  done = false;
  gui__controlclasses keep = gui__classes(), k = keep;
  // Only what happens to the system under test is recorded.
  static tbasicsystem** target;
  target = &sys;
  k.newsplash = [](tbasicsystem* s) -> tbasiccontrol* {
    if (s == *target) calls->push_back("make");
    auto* p = new keyrec();
    p->create(s);
    return p;
  };
  k.showsplash = [](tbasiccontrol* c) {
    if (c->system == *target) calls->push_back("show");
  };
  k.splashdone = [](tbasiccontrol*) { return done; };
  gui__setcontrolclasses(k);
  const struct {
    const char* name;
    bool loaded, mainsystem, setting;
    int64_t wait;  // fake time before the system's first beat
    std::vector<std::string> expected;
  } table[] = {
      {"settings not loaded", false, true, true, 0, {}},
      {"not the main system", true, false, true, 0, {}},
      {"setting off", true, true, false, 0, {}},
      {"past its 30 s", true, true, true, 30000, {}},
      {"all met", true, true, true, 0, {"make", "show"}},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    obj__freeandnil(sys);
    syssettingsloaded = prgsettingsloaded = row.loaded;
    settings()["splash"] = row.setting ? "1" : "0";
    tbasicsystem* first = row.mainsystem ? nullptr : make();
    sys = make();
    window(sys);
    advance(row.wait);
    g_calls.clear();
    beatfor(600);
    EXPECT_EQ(g_calls, row.expected);
    EXPECT_TRUE(sys->painted);
    if (row.expected.empty()) {
      EXPECT_EQ(sys->splash, nullptr);
    }
    if (first) obj__freeandnil(first);
  }
  // The page is freed once it says it is done; it is never shown again.
  ASSERT_NE(sys->splash, nullptr);
  g_calls.clear();
  done = true;
  beatfor(300);
  EXPECT_EQ(sys->splash, nullptr);
  beatfor(300);
  EXPECT_TRUE(g_calls.empty());
  gui__setcontrolclasses(keep);
}

// The runs of the once-a-second keeper and of the snapshot, counted from zero through the placement
// seam.
struct placementruns {
  int32_t keeps = 0, snaps = 0;
};
const placementruns& countplacement() {
  static placementruns runs;
  runs = {};
  gui__placementseam p;
  p.keeponscreen = [](tbasicsystem*) { ++runs.keeps; };
  p.capturesnapshot = [](tbasicsystem*) { ++runs.snaps; };
  gui__setplacementseam(p);
  return runs;
}

TEST_F(Beat, KeeperRunsEachSecondAndTheSnapshotOnceWhenDue) {
  const placementruns& runs = countplacement();
  beatfor(3000);
  EXPECT_GE(runs.keeps, 3);
  EXPECT_LE(runs.keeps, 4);
  sys->requestsnapshot();
  beatfor(450);
  EXPECT_EQ(runs.snaps, 0);
  beatfor(100);
  EXPECT_EQ(runs.snaps, 1);
  EXPECT_EQ(sys->duesnapshot, 0);
  beatfor(1000);
  EXPECT_EQ(runs.snaps, 1);
}

// Due times stored before the clock stepped back (ten minutes here) wait one period at most,
// counted from the first beat after the step.
TEST_F(Beat, AClockThatStepsBackHoldsTheBeatsWorkOnePeriodAtMost) {
  const placementruns& runs = countplacement();
  beatfor(1100);
  const int32_t kept = runs.keeps;
  sys->requestsnapshot();
  clockms -= 600000;
  beatfor(700);
  EXPECT_EQ(runs.snaps, 1);
  beatfor(600);
  EXPECT_GT(runs.keeps, kept) << "the one-second keeper ran again";
}

TEST_F(Beat, OptionsRefreshWaitsForApplyAndScaleChange) {
  static int32_t syncs = 0;
  syncs = 0;
  gui__optionsseam o;
  o.syncoptions = [](tbasicsystem*) { ++syncs; };
  gui__setoptionsseam(o);
  sys->optionsrefresh = true;
  g_applying = true;
  beat();
  EXPECT_EQ(syncs, 0);
  g_applying = false;
  gui__requestscalechange();
  beat();  // the scale change is handled first in the beat, then the refresh
  EXPECT_FALSE(gui__scalechangerequested());
  EXPECT_EQ(syncs, 1);
  EXPECT_FALSE(sys->optionsrefresh);
  beat();
  EXPECT_EQ(syncs, 1);
}

TEST_F(Beat, FindRequestsAreServedOnceAndOnlyWithATarget) {
  std::vector<std::string> boxes;
  plat__testmsgboxsink([&](const plat__msgbox& b) {
    boxes.push_back(b.text);
    return IDOK;
  });
  tobjectex target;
  const struct {
    const char* request;
    bool withtarget;
    size_t boxes;
  } table[] = {
      {"find.finished", false, 0},
      {"find.finished", true, 1},
      {"find.pop", false, 0},
      {"find.pop", true, 0},  // handed to the Find dialog
      {"find", true, 0},      // a search request is the document's own: left alone
  };
  for (const auto& row : table) {
    SCOPED_TRACE(std::string(row.request) + (row.withtarget ? " with target" : ""));
    boxes.clear();
    gui__setfindtarget(row.withtarget ? &target : nullptr);
    gui__setfindrequest(row.request);
    beatfor(200);
    EXPECT_EQ(boxes.size(), row.boxes);
    if (!boxes.empty()) {
      EXPECT_NE(boxes[0].find("Find complete"), std::string::npos);
    }
    EXPECT_EQ(gui__findrequest(), std::string(row.request) == "find" ? "find" : "");
  }
  gui__setfindrequest("");
  gui__setfindtarget(nullptr);
  plat__testmsgboxsink(nullptr);
}

TEST_F(Beat, FocusFadesTheOpacityInTheStepsItsSpeedGives) {
  // From unfocused 200 to focused 255: (25500 - 20000) / steps, the last step meeting the target,
  // at most one step each 20 ms; losing the focus fades back the same way.
  const struct {
    const char* speed;
    std::vector<std::string> up, down;
  } table[] = {
      {"9", {"218", "236", "254", "255"}, {"236", "218", "200", "200"}},  // 1,833 a step
      {"10", {"255"}, {"200"}},
      {"8", {"211", "222", "233", "244", "255"}, {"244", "233", "222", "211", "200"}},
  };
  auto fade = [&] {
    std::vector<std::string> seen;
    std::vector<int64_t> when;
    for (int i = 0; i < 100; ++i) {
      beat(5);
      for (auto& c : plat__testtakecalls())
        if (c.rfind("opacity ", 0) == 0) {
          seen.push_back(c.substr(8));
          when.push_back(clockms);
        }
    }
    for (size_t i = 1; i < when.size(); ++i) EXPECT_GE(when[i] - when[i - 1], 20);
    return seen;
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.speed);
    settings()["unfocusedopacity"] = "200";
    settings()["opacityspeed"] = row.speed;
    obj__freeandnil(sys);
    plat__testtakecalls();
    sys = make();
    window(sys);
    EXPECT_EQ(sys->opacity, 20000);
    win____SendMessageA(sys->handle, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(fade(), row.up);
    EXPECT_EQ(sys->opacity, 25500);
    win____SendMessageA(sys->handle, WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_EQ(fade(), row.down);
    EXPECT_EQ(sys->opacity, 20000);
  }
  // The plainest look is always opaque.
  plainlevel = 1;
  beatfor(300);
  EXPECT_EQ(sys->opacity, 25500);
}

TEST_F(Beat, DispatchStopsAfterFiftyMillisecondsAndKeepsTheRestInOrder) {
  main->cost = [this] { advance(20); };  // each key costs 20 ms
  for (int32_t code = 65; code < 72; ++code) ASSERT_TRUE(sys->queueevent('k', 0, code, 0));
  const std::vector<int32_t> perbeat = {3, 3, 1};  // 20, 40, 60 > 50: the third ends a beat
  std::vector<std::string> all;
  for (size_t i = 0; i < perbeat.size(); ++i) {
    SCOPED_TRACE(i);
    g_calls.clear();
    sys->heartbeatbody();
    EXPECT_EQ((int32_t)g_calls.size(), perbeat[i]);
    all.insert(all.end(), g_calls.begin(), g_calls.end());
  }
  EXPECT_EQ(sys->queuecount, 0);
  EXPECT_EQ(all, (std::vector<std::string>{"key 65", "key 66", "key 67", "key 68", "key 69", "key 70", "key 71"}));
  // A key the accessibility bridge takes reaches no control.
  gui__accessseam acc;
  acc.key = [](tbasicsystem* s, bool shortcut) { return !shortcut && s->keycode == 66; };
  gui__setaccessseam(acc);
  main->cost = nullptr;
  g_calls.clear();
  for (int32_t code = 65; code < 68; ++code) sys->queueevent('k', 0, code, 0);
  sys->heartbeatbody();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"key 65", "key 67"}));
  gui__setaccessseam({});
  // Cheap events all go in one beat.
  main->cost = nullptr;
  g_calls.clear();
  for (int32_t code = 65; code < 72; ++code) sys->queueevent('k', 0, code, 0);
  sys->heartbeatbody();
  EXPECT_EQ(g_calls.size(), 7u);
}

TEST_F(Beat, RequestsPaintOnceAfterABeatAndTheTickSeesThatBeatsInput) {
  pump();
  const int32_t p0 = sys->paints;
  sys->repaintall();
  sys->repaintsome();
  EXPECT_EQ(sys->repaintlevel, 2);  // some after all stays all
  sys->repaintsome();
  sys->relayoutsome();
  sys->relayoutall();
  pump();
  EXPECT_EQ(sys->paints, p0);  // requests never paint before the beat
  beat();
  EXPECT_EQ(sys->paints, p0 + 1);  // five requests, one paint
  // The tick runs after this beat's dispatch: it sees the key, and the repaint it asks for is
  // painted right after this beat, by the look at the queue that follows it.
  static std::vector<std::string>* calls;
  calls = &g_calls;
  static bool ask = false;
  ask = true;
  struct ticker : tobjectex {
    tbasicsystem* s = nullptr;
    void tick(tobjectex*) {
      calls->push_back("tick");
      if (ask) s->repaintall();
      ask = false;
    }
  } t;
  t.s = sys;
  sys->tickhook = tnotifyevent::bind<&ticker::tick>(&t);
  g_calls.clear();
  sys->queueevent('k', 0, 65, 0);
  beat();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"key 65", "tick"}));
  EXPECT_EQ(sys->paints, p0 + 2);
  beat();
  EXPECT_EQ(sys->paints, p0 + 2);
  sys->tickhook = {};
}

// While a program steps frames on a fixed grid and keeps the window busy, the beat's own looks
// (the hint, quarter-second, opacity and once-a-second steps) come on the frames' wakes: every
// beat of a busy window runs on a frame, and each look still runs at least as often as its period.
TEST_F(Beat, WhileFramesStepOnAGridTheBeatsLooksComeOnTheFrames) {
  struct framer : tobjectex {
    tbasicsystem* s = nullptr;
    int64_t next = 0;
    std::vector<int64_t> beats;
    void tick(tobjectex*) {
      const int64_t now = time__ms64cached();
      beats.push_back(now);
      if (now >= next) {
        next = next > 0 && now < next + 33 ? next + 33 : now + 33;
        s->setframegrid(next, 33);
        s->repaintsome();
      }
      app__keepbusy();
      gui__tickonlylooked = true;  // the frame's repaint is asked by the tick itself
    }
    int64_t due(int64_t) { return next; }
  } f;
  f.s = sys;
  sys->tickhook = tnotifyevent::bind<&framer::tick>(&f);
  sys->tickduehook = tdelegate<int64_t(int64_t)>::bind<&framer::due>(&f);
  app__keepbusy();
  runidle(1000);  // the activity of the start is long past
  f.beats.clear();
  const int64_t grid = f.next, quarter = sys->duequarter, second = sys->duesecond;
  int32_t quarters = 0, seconds = 0;
  int64_t lastquarter = quarter, lastsecond = second;
  for (int32_t i = 0; i < 200; ++i) {
    runidle(15);
    if (sys->duequarter != lastquarter) {
      ++quarters;
      EXPECT_LE(sys->duequarter - lastquarter, 250);
      lastquarter = sys->duequarter;
    }
    if (sys->duesecond != lastsecond) {
      ++seconds;
      lastsecond = sys->duesecond;
    }
  }
  ASSERT_GT(f.beats.size(), 80u);
  for (int64_t t : f.beats) EXPECT_EQ(((t - grid) % 33 + 33) % 33, 0) << "a beat at " << t - grid << " ms off the frames";
  EXPECT_GE(quarters, 12);
  EXPECT_GE(seconds, 2);
  sys->tickhook = {};
  sys->tickduehook = {};
}

TEST_F(Beat, HaltStopsAnIdleSystemAndABusyOneOnceItIsDone) {
  static int32_t ticks = 0;
  ticks = 0;
  struct ticker : tobjectex {
    void tick(tobjectex*) { ++ticks; }
  } t;
  sys->tickhook = tnotifyevent::bind<&ticker::tick>(&t);
  sys->beginbusy();
  apphalting = true;
  sys->heartbeatbody();
  EXPECT_EQ(ticks, 1);
  EXPECT_FALSE(sys->stopped);
  sys->endbusy();
  sys->heartbeatbody();
  EXPECT_TRUE(sys->stopped);
  apphalting = false;
  sys->heartbeatbody();  // stopped for good
  EXPECT_EQ(ticks, 1);
  sys->tickhook = {};
}

}  // namespace
