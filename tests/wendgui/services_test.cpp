// Navigation histories, the busy count, the mixer search, liveness and the help-panel switch.
// The mixer search runs on a worker the services start (CreateThread), so the thread checker runs
// this file too.
#include <atomic>
#include <chrono>
#include <thread>

#include "wendgui/guitest.h"
#include "wendroot/vars8.h"
#include "wendshell/hooks.h"

namespace {

class Services : public GuiTest {};

// The history's filled entries as "mark+text" strings, in order.
std::vector<std::string> entries(const std::string& name) {
  std::vector<std::string> out;
  std::string t;
  int32_t a, b;
  for (int32_t i = 0; i < gui__historyentries && gui__historyentry(name, i, t, a, b) && !t.empty(); i++)
    out.push_back(t);
  return out;
}

TEST_F(Services, HistoryAddBackForwardDropsTheWayForward) {
  EXPECT_FALSE(gui__historyadd("", "x", 0, 0, false));
  for (const char* t : {"A", "B", "C"}) ASSERT_TRUE(gui__historyadd("nav", t, 0, 0, false));
  EXPECT_EQ(entries("nav"), (std::vector<std::string>{"NA", "NB", "AC"}));
  std::string t;
  EXPECT_FALSE(gui__historyforward("NAV", t, true));  // the current entry is the last
  EXPECT_TRUE(gui__historyback("Nav", t, true));
  EXPECT_EQ(t, "B");
  EXPECT_TRUE(gui__historyback("nav", t, true));
  EXPECT_EQ(t, "A");
  EXPECT_FALSE(gui__historycanback("nav"));
  EXPECT_TRUE(gui__historycanforward("nav"));
  EXPECT_EQ(entries("nav"), (std::vector<std::string>{"AA", "NB", "NC"}));
  ASSERT_TRUE(gui__historyadd("nav", "D", 0, 0, false));
  EXPECT_EQ(entries("nav"), (std::vector<std::string>{"NA", "AD"}));
}

TEST_F(Services, HistoryValuesAndTheSameVisitAgain) {
  ASSERT_TRUE(gui__historyadd("h", "one", 5, 6, true));
  ASSERT_TRUE(gui__historyadd("h", "ONE", 7, 8, false));  // same text ignoring case: nothing moves
  std::string t;
  int32_t a = -1, b = -1;
  ASSERT_TRUE(gui__historycurrent("h", t, a, b));
  EXPECT_EQ(t, "one");
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 6);
  ASSERT_TRUE(gui__historyadd("h", "one", 9, 10, true));  // with the flag the values are refreshed
  ASSERT_TRUE(gui__historycurrent("h", t, a, b));
  EXPECT_EQ(a, 9);
  EXPECT_EQ(entries("h").size(), 1u);
  ASSERT_TRUE(gui__historyadd("h", "two", 1, 2, true));
  ASSERT_TRUE(gui__historyadd("h", "three", 3, 4, true));
  ASSERT_TRUE(gui__historyback("h", t, a, b, true));
  ASSERT_TRUE(gui__historyback("h", t, a, b, true));
  EXPECT_TRUE(gui__historysetvalues("h", 11, 12));
  // A visit without values replaces the dropped forward entry with 0 and 0.
  ASSERT_TRUE(gui__historyadd("h", "four", 99, 99, false));
  ASSERT_TRUE(gui__historycurrent("h", t, a, b));
  EXPECT_EQ(t, "four");
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  ASSERT_TRUE(gui__historyback("h", t, a, b, false));
  EXPECT_EQ(t, "one");
  EXPECT_EQ(a, 11);
  EXPECT_EQ(b, 12);
  // One entry: no way back, the mark stays.
  ASSERT_TRUE(gui__historyadd("single", "x", 0, 0, false));
  EXPECT_FALSE(gui__historyback("single", t, true));
  EXPECT_EQ(entries("single"), (std::vector<std::string>{"Ax"}));
}

TEST_F(Services, FullHistoryDropsTheOldestAndSlotsRunOut) {
  for (int32_t i = 0; i < 101; i++) ASSERT_TRUE(gui__historyadd("full", std::to_string(i), i, -i, true));
  auto e = entries("full");
  ASSERT_EQ(e.size(), 100u);
  EXPECT_EQ(e.front(), "N1");
  EXPECT_EQ(e.back(), "A100");
  std::string t;
  int32_t a, b;
  ASSERT_TRUE(gui__historyback("full", t, a, b, false));
  EXPECT_EQ(t, "99");
  EXPECT_EQ(a, 99);
  EXPECT_EQ(b, -99);
  for (int32_t i = 1; i < gui__historyslots; i++) ASSERT_TRUE(gui__historyadd("h" + std::to_string(i), "x", 0, 0, false));
  EXPECT_FALSE(gui__historyadd("one too many", "x", 0, 0, false));
  EXPECT_TRUE(gui__historyadd("H7", "y", 0, 0, false));  // an existing name still works
  int32_t slot;
  EXPECT_TRUE(gui__historyfind("h39", slot));
  EXPECT_EQ(slot, 39);
  EXPECT_FALSE(gui__historyfind("", slot));
}

TEST_F(Services, BusyCountsAndTheSystemsBusyCounters) {
  EXPECT_EQ(gui__busycount(), 0);
  gui__beginbusy();
  for (int i = 0; i < 3; i++) gui__endbusy();
  EXPECT_EQ(gui__busycount(), 0);
  gui__beginbusy();
  auto* sys = obj__make<tbasicsystem>(400, 300);  // a window system enters the busy list itself
  sys->beginbusy();
  sys->beginbusy();
  EXPECT_EQ(gui__busycount(), 3);
  gui__trackbusy(static_cast<tobjectex*>(sys));  // listed once only
  EXPECT_EQ(gui__busycount(), 3);
  sys->endbusy();
  sys->endbusy();
  sys->endbusy();
  EXPECT_EQ(sys->busycount, 0);
  sys->busycount = 4;
  obj__freeandnil(sys);  // and leaves it when freed
  EXPECT_EQ(gui__busycount(), 1);
  gui__endbusy();
  // The shell's message boxes reach the same count through their hooks.
  app__hooktable t{};
  gui__installhooks(t);
  t.guibeginbusy();
  EXPECT_EQ(gui__busycount(), 1);
  t.guiendbusy();
  EXPECT_EQ(gui__busycount(), 0);
}

TEST_F(Services, LivenessAndMixer) {
  EXPECT_FALSE(gui__isalive(nullptr));
  auto* sys = obj__make<tbasicsystem>(400, 300);
  EXPECT_TRUE(gui__isalive(sys));
  probe* p = gui__newprobe(sys, "p");
  EXPECT_TRUE(gui__isalive(p));
  p->state = 2;
  EXPECT_FALSE(gui__isalive(p));
  p->state = 0;
  tobjectex other;
  EXPECT_FALSE(gui__isalive(&other));
  obj__freeandnil(sys);
  // No mixer program here: false, and from then on without searching again.
  std::string path = "unchanged";
  EXPECT_FALSE(gui__findmixer(path));
  EXPECT_EQ(path, "unchanged");
  EXPECT_FALSE(gui__hasmixer());
  gui__testerrors().clear();
  gui__runmixer();
  EXPECT_EQ(gui__testerrors(), (std::vector<std::string>{"Volume Mixer not available"}));
}

// A stand-in for the system folders: the names that exist there, and how long a search takes.
struct fakefolder {
  std::vector<std::string> names;
  int32_t delayms = 0;
  std::atomic<int32_t> searches{0};
};
fakefolder g_folder;

bool fakefind(const std::string& name, std::string& path) {
  g_folder.searches++;
  if (g_folder.delayms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(g_folder.delayms));
  path.clear();
  for (const std::string& n : g_folder.names)
    if (n == name) {
      path = "C:\\fake\\" + n;
      return true;
    }
  return false;
}

// Each start of the services searches afresh (an answer of an earlier start is not kept); a search
// started ahead is waited for by the first ask, however long it takes; and a run searches once.
TEST_F(Services, MixerSearchedOnceEachStartAndWaitedFor) {
  struct row {
    std::vector<std::string> names;
    int32_t delayms;
    bool ahead;
    std::string path;  // empty: none found
    int32_t searches;  // names tried
  };
  const row rows[] = {
      {{"SNDVOL.EXE"}, 0, true, "C:\\fake\\SNDVOL.EXE", 1},
      {{}, 0, true, "", 2},
      {{"SNDVOL32.EXE"}, 60, true, "C:\\fake\\SNDVOL32.EXE", 2},
      {{}, 60, true, "", 2},
      {{"SNDVOL.EXE", "SNDVOL32.EXE"}, 0, false, "C:\\fake\\SNDVOL.EXE", 1},
      {{}, 0, false, "", 2},
  };
  gui__setmixerfinder(&fakefind);
  for (const row& r : rows) {
    SCOPED_TRACE(r.path + (r.ahead ? " ahead" : " when asked") + " delay " + std::to_string(r.delayms));
    gui__startservices();
    g_folder.names = r.names;
    g_folder.delayms = r.delayms;
    g_folder.searches = 0;
    if (r.ahead) gui__searchmixer();
    for (int ask = 0; ask < 2; ++ask) {
      std::string path = "unchanged";
      EXPECT_EQ(gui__findmixer(path), !r.path.empty());
      EXPECT_EQ(path, r.path.empty() ? "unchanged" : r.path);
      EXPECT_EQ(gui__hasmixer(), !r.path.empty());
    }
    gui__searchmixer();  // answered already: no second search
    std::string path;
    gui__findmixer(path);
    EXPECT_EQ(g_folder.searches.load(), r.searches);
  }
  gui__setmixerfinder(nullptr);
  gui__startservices();
}

struct helprecord {
  static std::vector<std::string>& log() {
    static std::vector<std::string> l;
    return l;
  }
};

TEST_F(Services, HelpPanelStoresTheChoiceOnlyWhenItChanges) {
  gui__showhelppanel(true);  // no application: nothing
  helprecord::log().clear();
  gui__helppanelseam h;
  h.available = [] { return true; };
  h.apply = [](bool show, int32_t side) {
    helprecord::log().push_back(std::string(show ? "show " : "hide ") + std::to_string(side));
  };
  h.settingsloaded = [] { return true; };
  h.commit = [] { helprecord::log().push_back("commit"); };
  gui__sethelppanelseam(h);
  gui__settingsseam s;
  s.syssetting = [](const std::string& key) -> std::string {
    if (key == "help.max") return "3";
    return gui__sysstore()->gettextdef(key, "0");
  };
  gui__setsettingsseam(s);
  gui__showhelppanel(false);  // equals the stored value: applied, not stored
  gui__showhelppanel(true);
  EXPECT_EQ(gui__sysstore()->gettext("help.show"), "1");
  gui__showhelppanel(true);
  EXPECT_EQ(helprecord::log(), (std::vector<std::string>{"hide 3", "show 3", "commit", "show 3"}));
  gui__sethelppanelseam({});
}

}  // namespace
