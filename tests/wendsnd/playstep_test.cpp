// The playlist step on a fake engine whose position the test sets, over a real list control: the
// mode table at both ends of a list, the intro limit, the 2-second hold that only user input starts,
// resume, restart and pending seeks, failed opens, and controls of other classes.
#include <filesystem>
#include <map>
#include <set>

#include "../wendctl/ctltest.h"
#include "wendctl/jump.h"
#include "wendsnd/playstep.h"

namespace {

// The engine as the step sees it: what was opened and sought, in order; the test moves the position.
struct fakeengine {
  bool ready = true, pending = false, open = false;
  int32_t length = 180000, position = 0;
  std::string name, error;
  std::map<std::string, std::string> failing;  // name -> error text
  std::vector<std::string> log;                // "open x", "seek n", "percent p", "close", "rewind"
};
fakeengine& fe() {
  static fakeengine f;
  return f;
}

snd__stepengine fakestepengine() {
  snd__stepengine e;
  e.ready = [] { return fe().ready; };
  // As the front end: the length of the last file opened, kept after a stop; 0 after a failed open.
  e.length = [] { return fe().name.empty() ? 0 : fe().length; };
  e.speed = [] { return int32_t{100}; };
  e.canseek = [] { return true; };
  e.position = [] { return fe().position; };
  e.seek = [](int32_t ms) {
    fe().log.push_back("seek " + std::to_string(ms));
    fe().position = ms;
    return true;
  };
  e.rewind = [] {
    fe().log.push_back("rewind");
    return true;
  };
  e.seekpercent = [](double p) {
    fe().log.push_back("percent " + std::to_string((int)p));
    fe().position = (int32_t)(p * fe().length / 100);
    return true;
  };
  e.seekpending = [] { return fe().pending; };
  e.isopen = [] { return fe().open; };
  e.open = [](const std::string& n) {
    fe().log.push_back("open " + n);
    fe().open = !fe().failing.count(n);
    fe().name = fe().open ? n : "";
    fe().error = fe().open ? "" : fe().failing[n];
    fe().position = 0;
    return fe().open;
  };
  e.close = [] {
    fe().log.push_back("close");
    fe().open = false;
    return true;
  };
  e.lasterror = [] { return fe().error; };
  return e;
}

int32_t listitems = 3;
bool caseonly = false;  // item 2 is "/music/T1.mp3", item 1's name in another case
bool itemprovider(void*, tobjectex*, int32_t index, tlistitem& it) {
  it.caption = "Track " + std::to_string(index);
  it.value = caseonly && index == 2 ? std::string("/music/T1.mp3") : "/music/t" + std::to_string(index) + ".mp3";
  return true;
}
std::string item(int32_t i) { return "/music/t" + std::to_string(i) + ".mp3"; }

class Step : public CtlTest {
 protected:
  tbasicmenu* list = nullptr;
  bool stopreq = false, startreq = false, playing = false, started = false;
  double percent = -1.0;
  int32_t pendingms = -1, saved = 0;
  std::string current;
  int32_t mode = 2, intro = 0;

  void SetUp() override {
    CtlTest::SetUp();
    fe() = fakeengine{};
    caseonly = false;
    snd__setstepengine(false, fakestepengine());
    list = new tbasicmenu();
    list->create(main);
    setcount(3);
    snd__stepreset(stopreq, startreq, playing, percent, pendingms, saved, current);
    snd__stepseedrandom(7);
    advance(5000);  // the list has been left alone
  }
  void TearDown() override {
    snd__clearstepengine(false);
    CtlTest::TearDown();
  }
  void setcount(int32_t n) {
    listitems = n;
    list->ongetitem = tgetitemevent::bindfn<&itemprovider>();
    list->setvirtuallist(n);
  }
  bool step(tbasiccontrol* l = nullptr) {
    snd__playliststep("wav", mode, intro, stopreq, startreq, playing, started, percent, pendingms, saved, current,
                      nullptr, l ? l : list, "", nullptr);
    return started;
  }
  // Starts item i from its beginning, as a double click in the list does.
  void playitem(int32_t i) {
    list->setitemindex(i);
    startreq = true;
    pendingms = 0;
    ASSERT_TRUE(step());
    ASSERT_TRUE(playing);
    fe().log.clear();
  }
  // The track runs to its end; the step is called at each of `calls` turns.
  void toend(int32_t calls = 1) {
    fe().position = std::min(fe().length, intro > 0 ? intro : fe().length);
    for (int32_t i = 0; i < calls; ++i) step();
  }
  // A navigator in browser mode over a test folder of these names ("x/" a sub-folder), listed and
  // left alone; `win` gets the folder's name as the navigator writes it.
  tbasicnav* navover(const std::string& name, std::initializer_list<const char*> entries, std::string& win) {
    const std::string dir = tw__testdir(name);
    for (const char* p : entries) {
      const std::string e = p;
      if (e.back() == '/')
        std::filesystem::create_directories(dir + "/" + e);
      else
        tw__writeall(dir + "/" + e, "x");
    }
    win = "C:" + dir + "\\";
    for (char& ch : win)
      if (ch == '/') ch = '\\';
    auto* nav = dynamic_cast<tbasicnav*>(main->newnav());
    if (!nav) return nullptr;
    nav->masks = "*.mp3";
    nav->asbrowser();
    nav->setfolder(win);
    advance(10);
    nav->runtimer();
    main->relayout();
    advance(5000);
    return nav;
  }
  std::string log() {
    std::string s;
    for (auto& l : fe().log) s += (s.empty() ? "" : "; ") + l;
    fe().log.clear();
    return s;
  }
};

TEST_F(Step, ModeTableAtEachEndOfAThreeItemList) {
  // mode, item playing -> what the two calls after the end do (the first sets a request, the
  // second carries it out), and whether it still plays.
  struct row {
    int32_t mode, from;
    const char* then;
    bool plays;
  };
  const row rows[] = {
      {0, 0, "close", false},
      {0, 2, "close", false},
      {-3, 2, "close", false},  // below 0 acts as once
      {1, 0, "rewind; seek 0", true},  // the same file from its start, not reopened
      {1, 2, "rewind; seek 0", true},
      {2, 0, "close; open /music/t1.mp3", true},
      {2, 2, "close; open /music/t0.mp3", true},  // wraps around
      {3, 0, "close; open /music/t1.mp3", true},
      {3, 2, "close", false},  // the list is done
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "mode " << r.mode << " from item " << r.from);
    mode = r.mode;
    playitem(r.from);
    toend(2);
    EXPECT_EQ(log(), r.then);
    EXPECT_EQ(playing, r.plays);
    EXPECT_FALSE(stopreq || startreq);
    stopreq = true;
    step();
  }
}

TEST_F(Step, RandomModePicksAnItemAndModesAboveFourAreRandom) {
  for (int32_t m : {4, 7}) {
    mode = m;
    std::set<int32_t> seen;
    for (int32_t i = 0; i < 40; ++i) {
      playitem(list->itemindex);
      toend(2);
      ASSERT_TRUE(playing);
      ASSERT_GE(list->itemindex, 0);
      ASSERT_LT(list->itemindex, 3);
      EXPECT_EQ(current, item(list->itemindex));
      seen.insert(list->itemindex);
    }
    EXPECT_EQ(seen.size(), 3u) << "mode " << m;
  }
  // A list of one item plays it again.
  setcount(1);
  playitem(0);
  toend(2);
  EXPECT_EQ(log(), "close; open /music/t0.mp3");
  EXPECT_TRUE(playing);
}

// Random play after failed opens draws among the files that have not failed yet: a list of three
// damaged files and one good one reaches the good one whatever the seed, trying each damaged file
// at most once; with every file damaged it tries each once and stops.
TEST_F(Step, RandomPlayReachesTheOnePlayableFileWhateverTheSeed) {
  mode = 4;
  setcount(4);
  for (int32_t i : {0, 1, 3}) fe().failing[item(i)] = "Unknown format";
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    snd__stepseedrandom(seed);
    stopreq = true;
    step();
    log();
    list->setitemindex(0);
    startreq = true;
    for (int32_t i = 0; i < 30 && !playing; ++i) step();
    EXPECT_TRUE(playing) << "seed " << seed << ": " << log();
    EXPECT_EQ(current, item(2)) << "seed " << seed;
    std::set<std::string> opened;
    for (const std::string& l : fe().log) EXPECT_TRUE(opened.insert(l).second) << "seed " << seed << ": " << l;
  }
  fe().failing[item(2)] = "Unknown format";
  stopreq = true;
  step();
  log();
  list->setitemindex(0);
  startreq = true;
  for (int32_t i = 0; i < 40; ++i) step();
  EXPECT_EQ(fe().log.size(), 4u) << log();
  EXPECT_EQ(snd__stepfailedopens(), 4);
  EXPECT_FALSE(playing || startreq || stopreq);
}

TEST_F(Step, IntroLimitEndsEveryTrackEarly) {
  mode = 0;
  intro = 10000;
  playitem(0);
  fe().position = 9999;
  step();
  EXPECT_FALSE(stopreq);
  fe().position = 10000;
  step();
  EXPECT_TRUE(stopreq);
  step();
  EXPECT_FALSE(playing);
  // No limit: the full length.
  intro = 0;
  playitem(0);
  fe().position = 10000;
  step();
  EXPECT_FALSE(stopreq);
  fe().position = 180000;
  step();
  EXPECT_TRUE(stopreq);
}

TEST_F(Step, TheEndWaitsTwoSecondsAfterTheUsersLastInputInTheList) {
  for (int32_t m : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE(m);
    mode = m;
    playitem(0);
    // The user turns the wheel over the list 500 ms before the end.
    wheel(list, 1);
    ASSERT_EQ(list->itemindex, 0);
    advance(500);
    toend(2);
    if (m <= 1) {
      EXPECT_EQ(log(), m == 0 ? "close" : "rewind; seek 0");  // modes 0 and 1 act at once
    } else {
      EXPECT_EQ(log(), "");
      EXPECT_EQ(list->itemindex, 0);
      advance(1499);
      step();
      EXPECT_EQ(log(), "");
      advance(1);
      step();
      step();
      EXPECT_EQ(current, item(list->itemindex));
      EXPECT_NE(log(), "");
    }
    stopreq = true;
    step();
  }
  // The step's own moves are not input: the next end moves on at once.
  mode = 3;
  playitem(0);
  toend(2);
  EXPECT_EQ(list->itemindex, 1);
  toend(2);
  EXPECT_EQ(list->itemindex, 2);
  EXPECT_EQ(current, item(2));
}

TEST_F(Step, StopResumesStartsAfreshAndPendingSeeks) {
  // Stop at 42 s and start again: the same file resumes there.
  for (int32_t m : {0, 3, 2}) {
    mode = m;
    playitem(1);
    fe().position = 42000;
    stopreq = true;
    step();
    EXPECT_EQ(saved, 42000);
    EXPECT_FALSE(playing);
    EXPECT_EQ(log(), "close");
    startreq = true;
    EXPECT_TRUE(step());
    EXPECT_EQ(log(), "open /music/t1.mp3; seek 42000");
  }
  // Picking another item while it plays switches to it from its start, in the same call: the open
  // plays from the start, and no seek to 0 follows it (carried out late, it would restart the file).
  list->setitemindex(2);
  EXPECT_TRUE(step());
  EXPECT_EQ(log(), "close; open /music/t2.mp3");
  // Once, after the file ran to its end: Play starts again at 0, not at the end.
  mode = 0;
  toend(2);
  EXPECT_FALSE(playing);
  EXPECT_EQ(saved, 180000);
  log();
  startreq = true;
  step();
  EXPECT_EQ(log(), "open /music/t2.mp3");
  // 50 % set while stopped starts playback, then seeks to the middle.
  stopreq = true;
  step();
  log();
  percent = 50;
  step();
  EXPECT_TRUE(startreq);
  EXPECT_FALSE(playing);
  step();
  EXPECT_EQ(log(), "open /music/t2.mp3; percent 50");
  EXPECT_EQ(fe().position, 90000);
  EXPECT_EQ(percent, -1.0);
  // While playing, pending milliseconds seek at once.
  pendingms = 1234;
  step();
  EXPECT_EQ(log(), "seek 1234");
  EXPECT_EQ(pendingms, -1);
}

// Names that differ only in case are different files where the file system keeps both: picking
// one while the other plays switches to it.
TEST_F(Step, PickingANameThatDiffersOnlyInCaseSwitchesToIt) {
  caseonly = true;
  playitem(1);
  list->setitemindex(2);
  EXPECT_TRUE(step());
  EXPECT_EQ(log(), "close; open /music/T1.mp3");
  EXPECT_EQ(current, "/music/T1.mp3");
}

TEST_F(Step, TheSeekBarFollowsTheEngineButNotWhileItIsBusy) {
  auto* bar = new tbasicjump();
  bar->create(main);
  auto barstep = [&] {
    snd__playliststep("wav", mode, intro, stopreq, startreq, playing, started, percent, pendingms, saved, current,
                      nullptr, list, "", bar);
  };
  list->setitemindex(1);
  startreq = true;
  barstep();
  EXPECT_EQ(bar->total, 180000);
  EXPECT_EQ(bar->position, 0);
  fe().position = 61000;
  barstep();
  EXPECT_EQ(bar->position, 61000);
  // A seek still pending: the step leaves everything, the bar included, as it was.
  fe().pending = true;
  fe().position = 90000;
  barstep();
  EXPECT_EQ(bar->position, 61000);
  // A bar passed as the list is no list, and a list passed as the bar is no bar.
  fe().pending = false;
  snd__playliststep("wav", mode, intro, stopreq, startreq, playing, started, percent, pendingms, saved, current,
                    nullptr, bar, "", list);
  EXPECT_EQ(bar->position, 61000);
}

TEST_F(Step, NothingHappensWhileTheEngineIsBusyOrWithoutAList) {
  playitem(0);
  fe().position = 180000;
  for (int32_t i = 0; i < 2; ++i) {
    (i == 0 ? fe().ready : fe().pending) = i == 0 ? false : true;
    step();
    EXPECT_EQ(log(), "");
    EXPECT_FALSE(stopreq || startreq);
    fe().ready = true;
    fe().pending = false;
  }
  // A control that is no list is ignored: with no list the step does nothing.
  auto* other = new tbasiccontrol();
  other->create(main);
  stopreq = true;
  step(other);
  EXPECT_TRUE(stopreq);
  EXPECT_TRUE(playing);
  // The MIDI branch waits while the sequencer cannot be made (no sound unit runs here).
  snd__playliststep("MID", mode, intro, stopreq, startreq, playing, started, percent, pendingms, saved, current,
                    nullptr, list, "", nullptr);
  EXPECT_TRUE(stopreq);
}

TEST_F(Step, AFailedOpenIsNotPlayingAndTheListMovesOnOnce) {
  fe().failing[item(1)] = "File not found";
  mode = 2;
  playitem(0);
  toend(2);
  // Item 1 failed: not playing, nothing started, the reason kept.
  EXPECT_EQ(log(), "close; open /music/t1.mp3");
  EXPECT_FALSE(playing);
  EXPECT_FALSE(started);
  EXPECT_EQ(snd__steperror(), "File not found");
  // Once the list is idle (it is), the next call moves on and the one after plays item 2.
  step();
  EXPECT_TRUE(startreq);
  EXPECT_TRUE(step());
  EXPECT_EQ(log(), "open /music/t2.mp3");
  EXPECT_TRUE(playing);
  EXPECT_EQ(snd__steperror(), "");

  // Every item failing: one pass over the list, then it stops.
  for (int32_t i = 0; i < 3; ++i) fe().failing[item(i)] = "Unknown format";
  stopreq = true;
  step();
  log();
  list->setitemindex(0);
  startreq = true;
  for (int32_t i = 0; i < 20; ++i) step();
  EXPECT_EQ(log(), "open /music/t0.mp3; open /music/t1.mp3; open /music/t2.mp3");
  EXPECT_EQ(snd__stepfailedopens(), 3);
  EXPECT_FALSE(playing || startreq || stopreq);
  // Modes 0 and 1 stop at the first failure.
  for (int32_t m : {0, 1}) {
    mode = m;
    startreq = true;
    for (int32_t i = 0; i < 5; ++i) step();
    EXPECT_EQ(log(), "open " + item(list->itemindex));
    EXPECT_FALSE(playing);
  }
}

TEST_F(Step, PlayOnAnEmptyListStops) {
  for (int32_t m : {2, 4}) {
    mode = m;
    setcount(0);
    startreq = true;
    for (int32_t i = 0; i < 5; ++i) step();
    EXPECT_EQ(log(), "");
    EXPECT_FALSE(playing || startreq || stopreq);
    EXPECT_EQ(snd__steperror(), "");
  }
  // A list emptied while its last track plays stops at the end, in random mode too.
  setcount(2);
  playitem(1);
  setcount(0);
  current = "";  // the empty list's selection is no file
  fe().position = fe().length;
  step();
  step();
  EXPECT_FALSE(playing);
}

TEST_F(Step, ANavigatorGivesItsSelectedFileAndTheStepMovesItsFileList) {
  std::string win;
  tbasicnav* nav = navover("playstep_nav", {"a.mp3", "b.mp3"}, win);
  ASSERT_NE(nav, nullptr);
  int32_t a = -1;
  ASSERT_TRUE(nav->filelist()->findvalue("a.mp3", a));
  nav->setitemindex(a);
  mode = 3;
  startreq = true;
  auto navstep = [&] {
    return snd__playliststep("wav", mode, intro, stopreq, startreq, playing, started, percent, pendingms, saved,
                             current, nav, list, "", nullptr);
  };
  EXPECT_TRUE(navstep());
  EXPECT_EQ(current, win + "a.mp3");  // the navigator wins over the list
  fe().position = fe().length;
  navstep();
  EXPECT_TRUE(navstep());
  EXPECT_EQ(current, win + "b.mp3");
  EXPECT_EQ(nav->filelist()->itemindex, a + 1);
}

// Play with a folder row chosen (the navigator's selection then names a folder) opens nothing and
// reports no error: there is no file to fail on.
TEST_F(Step, PlayOnAFolderRowOpensNothing) {
  std::string win;
  tbasicnav* nav = navover("playstep_navfolder", {"sub/", "a.mp3"}, win);
  ASSERT_NE(nav, nullptr);
  int32_t sub = -1;
  ASSERT_TRUE(nav->filelist()->findvalue("sub", sub));
  nav->setitemindex(sub);
  ASSERT_EQ(nav->selname().back(), '\\');
  for (int32_t m : {0, 2}) {
    mode = m;
    startreq = true;
    for (int32_t i = 0; i < 3; ++i)
      snd__playliststep("wav", mode, intro, stopreq, startreq, playing, started, percent, pendingms, saved, current,
                        nav, nullptr, "", nullptr);
    EXPECT_EQ(log().find("open"), std::string::npos) << m;
    EXPECT_FALSE(playing);
    EXPECT_EQ(snd__steperror(), "");
  }
}

// A navigator's list starts with crumbs, ".." and folders: the step moves among its files only,
// wrapping to the first file and picking random files, and a pass of failed opens counts files.
TEST_F(Step, OnANavigatorTheStepMovesAmongFilesOnly) {
  std::string win;
  tbasicnav* nav = navover("playstep_navfiles", {"sub/", "a.mp3", "b.mp3", "c.mp3"}, win);
  ASSERT_NE(nav, nullptr);
  tbasicmenu* files = nav->filelist();
  int32_t a = -1, c = -1;
  ASSERT_TRUE(files->findvalue("a.mp3", a));
  ASSERT_TRUE(files->findvalue("c.mp3", c));
  ASSERT_GT(a, 1) << "crumbs and the folder come first";
  ASSERT_EQ(c, a + 2);
  ASSERT_EQ(files->count, c + 1);
  auto navstep = [&] {
    return snd__playliststep("wav", mode, intro, stopreq, startreq, playing, started, percent, pendingms, saved,
                             current, nav, nullptr, "", nullptr);
  };
  auto playfrom = [&](int32_t row) {
    nav->setitemindex(row);
    advance(5000);
    startreq = true;
    ASSERT_TRUE(navstep());
    log();
  };
  // Repeat all at the last file wraps to the first file, not to row 0.
  mode = 2;
  playfrom(c);
  fe().position = fe().length;
  navstep();
  EXPECT_TRUE(navstep());
  EXPECT_EQ(files->itemindex, a);
  EXPECT_EQ(log(), "close; open " + win + "a.mp3");
  // All once at the last file stops.
  mode = 3;
  playfrom(c);
  fe().position = fe().length;
  navstep();
  navstep();
  EXPECT_FALSE(playing);
  // Random picks files only.
  mode = 4;
  playfrom(a);
  std::set<int32_t> picked;
  for (int32_t k = 0; k < 40; ++k) {
    fe().position = fe().length;
    navstep();
    navstep();
    picked.insert(files->itemindex);
  }
  EXPECT_EQ(picked, (std::set<int32_t>{a, a + 1, c}));
  // Every file failing: one pass over the three files, then it stops.
  mode = 2;
  stopreq = true;
  navstep();
  for (const char* f : {"a.mp3", "b.mp3", "c.mp3"}) fe().failing[win + f] = "Unknown format";
  nav->setitemindex(a);
  advance(5000);
  log();
  startreq = true;
  for (int32_t i = 0; i < 20; ++i) navstep();
  EXPECT_EQ(log(), "open " + win + "a.mp3; open " + win + "b.mp3; open " + win + "c.mp3");
  EXPECT_FALSE(playing || startreq || stopreq);
}

}  // namespace
