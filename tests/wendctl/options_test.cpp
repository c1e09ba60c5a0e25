// The Options window run through the real modal loop under the fake clock: each heartbeat may act
// on the open window. Checked: it opens once, remembers its page and the report lists' rows,
// closes itself after 300 s, fills the scheme list from the schemes folder, stores what its
// controls report (font sizes by position, the custom font only on a second pick), applies a
// font size at the next heartbeat, keeps a key step taken while the last one is applied, restores
// the defaults while keeping the custom schemes, asks once before clearing a custom background,
// and remembers a saved scheme's name only once it was written.
#include <functional>

#include "ctltest.h"
#include "shot.h"
#include "wendctl/options.h"
#include "wendgui/backmanager.h"
#include "wendgui/dialogs.h"
#include "wendgui/looks.h"
#include "wendgui/pickers.h"
#include "wendgui/seams.h"
#include "wendio/files.h"
#include "wendroot/str8.h"
#include "wendshell/storage.h"

namespace {

class Options : public CtlTest {
 protected:
  std::function<void(tbasicscroll*)> act;
  int32_t beats = 0;
  int64_t step = 100;
  void SetUp() override {
    CtlTest::SetUp();
    ctl__optionstestreset();
    gui__installappmenu();
    sys->tickhook = ctl__beathook();
    beatonsys();
  }
  // Each beat of a modal loop on `sys` runs the step `act` names.
  void beatonsys() {
    ctl__beat = [this] {
      tbasiccontrol* w = nullptr;
      ++beats;
      if (sys->topmodal(w) && act) act(dynamic_cast<tbasicscroll*>(w));
      advance(step);
    };
  }
  void TearDown() override {
    ctl__beat = nullptr;
    sys->tickhook = {};
    ctl__optionstestreset();
    CtlTest::TearDown();
  }
  // Opens the window; `steps` run on the successive beats with it open, then OK closes it.
  void run(std::vector<std::function<void(tbasicscroll*)>> steps) {
    size_t n = 0;
    act = [&, this](tbasicscroll* w) {
      if (n < steps.size()) {
        steps[n++](w);
        return;
      }
      closeok(w);
    };
    sys->showoptions();
    act = nullptr;
  }
  static void closeok(tbasicscroll* w) {
    tbasictoolbar* b = w->bottomtoolbar();
    b->clickitem(b->findcode("dlg:"));
  }
  int32_t live() {
    int32_t n = 0;
    for (int32_t i = 0; i < sys->controlcount; ++i) n += sys->control(i) != nullptr;
    return n;
  }
  ctl__optionsview view() { return ctl__optionsof(sys); }
  static std::vector<std::string> captions(tbasicmenu* m) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < m->count; ++i) {
      tlistitem it;
      m->itemdataex(i, it);
      out.push_back((it.heading ? "#" : "") + it.caption);
    }
    return out;
  }
  tbasicsel* choices(const std::string& writes) {
    for (int32_t i = 0; i < sys->controlcount; ++i)
      if (auto* s = dynamic_cast<tbasicsel*>(sys->control(i)); s && s->valuename == writes) return s;
    return nullptr;
  }
};

TEST_F(Options, OpensOnceRemembersItsPlaceAndClosesItselfAfterFiveMinutes) {
  const int32_t controls = live();
  int32_t reopened = 0;
  run({[&](tbasicscroll* w) {
         EXPECT_EQ(w->currentpage, "color");
         sys->showoptions();  // asked again while open: nothing
         ++reopened;
         EXPECT_EQ(view().window, w);
       },
       [&](tbasicscroll*) {
         dynamic_cast<tbasictoolbar*>(view().window->toolbar())->showpage("stats");
       },
       [&](tbasicscroll*) {
         auto* stats = dynamic_cast<tbasicmenu*>(view().statslist);
         ASSERT_NE(stats, nullptr);
         EXPECT_GT(stats->count, 20);
         tlistitem head;
         ASSERT_TRUE(stats->itemdata(0, head));  // the name column leads, as its layout says
         EXPECT_EQ(head.caption.substr(0, 18), "Overview\tQuantity\t");
         stats->setitemindex(12);
         stats->settopindex(5);
       }});
  EXPECT_EQ(reopened, 1);
  EXPECT_EQ(view().window, nullptr);  // every reference is cleared
  int32_t item = -1, top = -1;
  std::string page;
  run({[&](tbasicscroll* w) {
    page = w->currentpage;
    auto* stats = dynamic_cast<tbasicmenu*>(view().statslist);
    item = stats->itemindex;
    top = stats->topindex;
  }});
  EXPECT_EQ(page, "stats");
  EXPECT_EQ(item, 12);
  EXPECT_EQ(top, 5);
  // Left alone, OK clicks itself after 300 seconds.
  act = nullptr;
  step = 500;
  const int64_t start = clockms;
  sys->showoptions();
  EXPECT_GE(clockms - start, 299000);
  EXPECT_LE(clockms - start, 300000 + step);
  EXPECT_EQ(live(), controls);  // everything the window made is freed
  EXPECT_EQ(sys->modaldepth, 0);
}

// What Options keeps of a window system for the run goes once that system is gone: a system made
// later at the same address must not find it.
TEST_F(Options, AWindowSystemThatIsGoneLeavesNoStateBehind) {
  run({});
  EXPECT_EQ(ctl__optionsstates(), 1);
  tbasicsystem* other = obj__make<tbasicsystem>(640, 480);
  other->setshowstate('n');
  pump();
  other->tickhook = ctl__beathook();
  ctl__beat = [&] {
    tbasiccontrol* w = nullptr;
    if (other->topmodal(w)) closeok(dynamic_cast<tbasicscroll*>(w));
    advance(step);
  };
  other->showoptions();
  EXPECT_EQ(ctl__optionsstates(), 2);
  obj__freeandnil(other);
  ctl__beat = nullptr;
  beatonsys();
  run({});
  EXPECT_EQ(ctl__optionsstates(), 1);
}

TEST_F(Options, TheSchemeListIsRebuiltFromTheSchemesFolderOnEveryOpening) {
  std::vector<std::string> first, second;
  run({[&](tbasicscroll*) { first = captions(dynamic_cast<tbasicmenu*>(view().colorlist)); }});
  ASSERT_GE(first.size(), 14u);
  EXPECT_EQ(first.front(), "#Built-In");
  EXPECT_EQ(first[1], "Default");
  EXPECT_EQ(first.back(), "#Saved");
  EXPECT_EQ(first[first.size() - 2], "Custom 10");
  std::string folder, err;
  app__schemesfolder(true, folder);
  tstr8* b = str__newtext("col2 test");
  ASSERT_TRUE(io__writefile(folder + "Evening.ycs", b, err));
  obj__freeandnil(b);
  run({[&](tbasicscroll*) { second = captions(dynamic_cast<tbasicmenu*>(view().colorlist)); }});
  EXPECT_EQ(second.back(), "Evening");
  EXPECT_EQ(second[second.size() - 2], "#Saved");
}

TEST_F(Options, FontSizesStoreByPositionAndApplyAtTheNextBeat) {
  EXPECT_EQ(ctl__fontsizepoints(2), 8);
  EXPECT_EQ(ctl__fontsizepoints(99), 8);
  EXPECT_EQ(ctl__fontsizepoints(-1), 8);
  EXPECT_EQ(ctl__fontsizepoints(6), 12);
  EXPECT_EQ(ctl__fontsizepoints(10), 24);
  const int32_t before = gui__normalfontsize();
  int32_t during = 0;
  run({[&](tbasicscroll*) {
         tbasicsel* size = choices("fontsize");
         ASSERT_NE(size, nullptr);
         size->setitemindex(9);  // "22"
         size->runtimer();        // reports the change
         EXPECT_EQ(gui__sysstore()->getint("fontsize"), 22);
         EXPECT_TRUE(gui__scalechangerequested());
       },
       [&](tbasicscroll*) { during = gui__normalfontsize(); }});
  EXPECT_GT(during, before);
}

// A user stepping through sizes or a slider with the arrow keys on a busy machine: the second key
// comes on the beat that applies the first step. Each control on its page gets a Right, which its
// timer reports and the window stores; the next beat applies that and then takes the second Right,
// which must stay and be stored, not give way to the settings just applied (nor to the Sparkle
// slider's twin on the Settings page, which follows those settings).
TEST_F(Options, AKeyStepTakenWhileTheLastStepIsAppliedIsKept) {
  struct row {
    const char* page;
    const char* writes;
    std::function<tbasiccontrol*()> control;
    std::function<int32_t(tbasiccontrol*)> stored;  // what the control's value stores
  };
  const auto sizepoints = [](tbasiccontrol* c) { return ctl__fontsizepoints(dynamic_cast<tbasicsel*>(c)->itemindex()); };
  const auto sliderof = [](tbasiccontrol* c) { return dynamic_cast<tsimpleint*>(c)->value(); };
  const row rows[] = {
      {"font", "fontsize", [this]() -> tbasiccontrol* { return choices("fontsize"); }, sizepoints},
      {"frame", "sparkle", [this] { return view().sparkle; }, sliderof},
  };
  const auto right = [this] {
    win____SendMessageA(sys->handle, WM_KEYDOWN, VK_RIGHT, 1);
    win____SendMessageA(sys->handle, WM_KEYUP, VK_RIGHT, (LPARAM)0xC0000001u);
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.writes);
    tbasiccontrol* c = nullptr;
    int32_t first = 0, start = 0;
    run({[&](tbasicscroll* w) { dynamic_cast<tbasictoolbar*>(w->toolbar())->showpage(r.page); },
         [&](tbasicscroll*) {
           c = r.control();
           ASSERT_NE(c, nullptr);
           start = r.stored(c);
           sys->setfocus(c);
           right();  // handled and reported on the next beat
         },
         [&](tbasicscroll*) {
           first = gui__sysstore()->getint(r.writes);
           EXPECT_NE(first, start);
           EXPECT_TRUE(gui__scalechangerequested());
           right();  // handled on the next beat, after that beat applies the first step
         },
         [&](tbasicscroll*) {}, [&](tbasicscroll*) {},
         [&](tbasicscroll*) {
           EXPECT_NE(r.stored(c), first) << "the second step was undone";
           EXPECT_EQ(gui__sysstore()->getint(r.writes), r.stored(c));
         }});
    if (HasFatalFailure()) return;
  }
}

TEST_F(Options, TheCustomFontNeedsASecondPickAndAnAcceptedFont) {
  static int32_t asked = 0;
  asked = 0;
  gui__pickerseam p = gui__pickers();
  p.fontlist = [](tbasicsystem*, tstr8*, std::string& name) {
    ++asked;
    name = "DejaVu Serif";
    return true;
  };
  gui__setpickerseam(p);
  gui__sysstore()->settext("fontname", "Arial");
  run({[&](tbasicscroll*) {
    tbasicsel* name = choices("fontname");
    ASSERT_NE(name, nullptr);
    int32_t custom = -1;
    for (int32_t i = 0; i < ctl__cellcount; ++i)
      if (name->itemname(i) == "*") custom = i;
    ASSERT_GE(custom, 0);
    // The first pick selects Custom and stores nothing, from either event.
    name->clickedsame = false;
    name->setitemindex(custom);
    ctl__optionsevent(sys, name, "", true);
    name->runtimer();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(gui__sysstore()->gettext("fontname"), "Arial");
    // Picked again: the font list opens and the accepted font is stored with the custom choice.
    name->clickedsame = true;
    ctl__optionsevent(sys, name, "", true);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(gui__sysstore()->gettext("fontname.c"), "DejaVu Serif");
    EXPECT_EQ(gui__sysstore()->gettext("fontname"), "*");
  }});
}

TEST_F(Options, RestoreDefaultsAsksInThePlainLookAndKeepsCustomSchemes) {
  static int32_t plainseen = -1;
  static bool answer = false;
  gui__dialogseam d = gui__dialogs();
  d.queryfull = [](tbasicsystem*, const std::string& title, const std::string&, int32_t, int32_t cancel, int32_t h,
                   int32_t w, const std::string& ok, const std::string&) {
    plainseen = plainlevel;
    EXPECT_EQ(title, "Restore Defaults");
    EXPECT_EQ(ok, "Restore Defaults");
    EXPECT_EQ(cancel, 60);
    EXPECT_EQ(w, 380);
    EXPECT_EQ(h, 230);
    return answer;
  };
  gui__setdialogseam(d);
  tvars8* store = gui__sysstore();
  std::string mine;
  color__setschemevalue(color__defaultschemetext(), 50, 0x123456, mine);
  store->settext("?custom3", mine);
  store->setint("brightness", 80);
  gui__normalisesyssettings(store);
  mine = store->gettext("?custom3");
  ASSERT_NE(mine, gui__syssetting("?custom0"));
  answer = false;
  sys->restoredefaults();
  EXPECT_EQ(plainseen, 1);
  EXPECT_EQ(plainlevel, 0);
  EXPECT_EQ(store->getint("brightness"), 80);
  answer = true;
  sys->appmenucommand(nullptr, "", 100, "defaults", 0);
  EXPECT_EQ(store->getint("brightness"), 100);
  EXPECT_EQ(store->gettext("?custom3"), mine);
  EXPECT_EQ(plainlevel, 0);
}

// "Clear" on the background page asks one question, and its answer alone decides whether the
// custom slot's picture goes.
TEST_F(Options, ClearingTheCustomBackgroundAsksOnce) {
  static std::vector<std::string> asked;
  static bool answer = false;
  gui__dialogseam d = gui__dialogs();
  d.queryfull = [](tbasicsystem*, const std::string&, const std::string& text, int32_t, int32_t, int32_t, int32_t,
                   const std::string&, const std::string&) {
    asked.push_back(text);
    return answer;
  };
  gui__setdialogseam(d);
  gui__sysstore()->settext("backname", "Custom 1");
  gui__applysettings();
  tbackgroundmanager* m = gui__backgroundof(sys);
  ASSERT_TRUE(m && m->iscustom());
  const std::string file = m->customfile();
  for (const bool yes : {false, true}) {
    std::string err;
    tstr8* b = str__newtext("a picture");
    ASSERT_TRUE(io__writefile(file, b, err)) << err;
    obj__freeandnil(b);
    asked.clear();
    answer = yes;
    // The bar's buttons are enabled by the window's timer, every half second.
    std::vector<std::function<void(tbasicscroll*)>> steps(8, [](tbasicscroll*) {});
    steps.push_back([&](tbasicscroll*) {
      auto* bar = dynamic_cast<tbasictoolbar*>(view().backbar);
      ASSERT_NE(bar, nullptr);
      const int32_t clear = bar->findcode("options.backclear");
      ASSERT_GE(clear, 0);
      ASSERT_TRUE(bar->enabledat(clear));
      bar->clickitem(clear);
    });
    run(steps);
    EXPECT_EQ(asked, std::vector<std::string>{"Clear background slot?"}) << "answered " << yes;
    EXPECT_EQ(io__fileexists(file), !yes);
  }
}

// "Save As..." of a scheme offers next time the name it last wrote, never one whose write failed.
TEST_F(Options, SchemeSaveAsRemembersOnlyANameItWrote) {
  static std::vector<std::string> offered, shown;
  static std::string answer;
  offered.clear();
  shown.clear();
  gui__pickerseam p = gui__pickers();
  p.filedialog = [](tbasicsystem*, std::string& file, int32_t& format, int32_t, bool, std::string&, const std::string&,
                    const std::string&, const std::string&, const std::string&, const std::string&) {
    offered.push_back(file);
    format = 0;
    file = answer;
    return true;
  };
  gui__setpickerseam(p);
  gui__dialogseam d = gui__dialogs();
  d.showmessagefull = [](tbasicsystem*, const std::string&, const std::string& text, bool, int32_t, int32_t, int32_t,
                         const std::string&, bool) {
    shown.push_back(text);
    return true;
  };
  gui__setdialogseam(d);
  std::string folder, err;
  app__schemesfolder(true, folder);
  // A file where the name wants a folder: the write fails.
  tstr8* b = str__newtext("not a folder");
  ASSERT_TRUE(io__writefile(folder + "blocker", b, err));
  obj__freeandnil(b);
  answer = folder + "blocker\\Night.ycs";
  ctl__schememenu(sys, "save");
  ASSERT_EQ(shown.size(), 1u);
  answer = folder + "Night.ycs";
  ctl__schememenu(sys, "save");
  EXPECT_TRUE(io__fileexists(folder + "Night.ycs"));
  ctl__schememenu(sys, "save");
  EXPECT_EQ(offered, (std::vector<std::string>{folder + "Untitled.ycs", folder + "Untitled.ycs", folder + "Night.ycs"}));
  EXPECT_EQ(shown.size(), 1u);
  io__deletefile(folder + "blocker");
  io__deletefile(folder + "Night.ycs");
}

// Each page painted at two sizes of the main window and written as a PNG under the build tree
// (testdata/options/), for a person to look at.
TEST_F(Options, EveryPageIsWrittenAsAScreenshot) {
  sys->setbounds(0, 0, 1000, 800);
  pump();
  std::vector<std::string> shots;
  std::vector<std::function<void(tbasicscroll*)>> steps;
  for (const char* page : {"color", "background", "frame", "font", "settings", "stats", "snoop"}) {
    steps.push_back([page](tbasicscroll* w) { w->toolbar()->showpage(page); });
    steps.push_back([](tbasicscroll*) {});
    steps.push_back([&, page](tbasicscroll* w) {
      sys->repaintall();
      sys->paintall();
      tarea a{w->area.left, w->area.top, w->area.right, w->area.bottom};
      shots.push_back(ctl__shot(sys, a, "options", std::string("page-") + page));
    });
  }
  run(steps);
  EXPECT_EQ(shots.size(), 7u);
}

}  // namespace
