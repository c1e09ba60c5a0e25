// Failure paths that must leave the GUI sound: a control whose clean-up throws is still taken out of
// the table and its parent's list; an apply that fails does not block later applies; dropped names
// that do not fit are left out and told, and drops land under the real pointer in fine mode; a
// third-level character typed with AltGr or Ctrl+Alt is text, never a Ctrl shortcut; system keys
// reach the handlers except Alt+Space and Alt+F4; asking to choose a cursor file says that choosing
// is not available and keeps the stored custom cursor.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/core/pathmap.h"
#include "platform/shell32/shell32_drop.h"
#include "wendgui/guitest.h"
#include "wendgui/cursors.h"
#include "wendgui/dialogs.h"
#include "wendgui/pickers.h"
#include "wendgui/system.h"
#include "wendshell/storage.h"
#include "wendwin/wrappers_user32.h"
#include "wendgui/syssettings.h"
#include "wendimg/image.h"

namespace {

class Faults : public SystemTest {
 protected:
  void TearDown() override {
    obj__freeandnil(sys);
    gui__applyhooks = gui__settingsapplyhooks{};
    SystemTest::TearDown();
  }
};

struct failingcleanup : probe {
  void cleanup() override {
    probe::cleanup();
    throw 1;
  }
};

struct failingchildren : probe {
  void freechildren() override {
    probe::freechildren();
    throw 1;
  }
};

TEST_F(Faults, AFailingCleanupOrChildFreeStillEmptiesTheSlotAndTheParentsEntry) {
  probe* parent = gui__newprobe(sys, "parent");
  for (int kind = 0; kind < 2; ++kind) {
    probe* c = kind == 0 ? (probe*)new failingcleanup() : (probe*)new failingchildren();
    c->name = kind == 0 ? "cleanup" : "children";
    c->create(parent);
    probe* grandchild = gui__newprobe(c, "grandchild");
    const int32_t slot = c->index, gslot = grandchild->index;
    ASSERT_TRUE(sys->childlisthas(parent->children, c));
    obj__freeandnil(c);
    EXPECT_EQ(sys->control(slot), nullptr) << kind;
    EXPECT_EQ(sys->control(gslot), nullptr) << kind;
    tbasiccontrol* at = nullptr;
    EXPECT_FALSE(sys->childat(parent->children, 0, at)) << kind;
    // The next control takes the freed slot and is the only child its parent lists.
    probe* next = gui__newprobe(parent, "next");
    EXPECT_EQ(next->index, std::min(slot, gslot));
    ASSERT_TRUE(sys->childat(parent->children, 0, at));
    EXPECT_EQ(at, next);
    obj__freeandnil(next);
  }
  // A beat over every slot and a full paint touch no freed control (the sanitizer would tell).
  parent->setwindowkind(1);
  parent->setbounds(tarea{0, 0, 799, 599});
  advance(60);
  gui__runtimers();
  pump();
  obj__freeandnil(parent);
}

void throwingrefresh() { throw 1; }

TEST_F(Faults, AnApplyThatFailsLeavesLaterAppliesPossible) {
  gui__applyhooks.refreshcursor = throwingrefresh;
  const int32_t done = applydonecount, applied = applycount;
  gui__applysettings();
  EXPECT_FALSE(applyrunning);
  EXPECT_EQ(applydonecount, done + 1);
  EXPECT_EQ(applycount, applied);  // the failing apply stopped before its counters
  gui__applyhooks.refreshcursor = nullptr;
  gui__applysettings();
  EXPECT_EQ(applycount, applied + 1);
  EXPECT_FALSE(applyrunning);
}

struct droptaker : probe {
  std::vector<std::string> got;
  bool ondrop(tobjectex*, const std::string& folder, const std::string& file, int32_t i, int32_t n) {
    got.push_back(folder + "|" + file + "|" + std::to_string(i) + "/" + std::to_string(n));
    return true;
  }
};

TEST_F(Faults, DropsSkipNamesThatDoNotFitAndLandUnderTheRealPointer) {
  probe* w = gui__newprobe(sys, "w");
  w->setwindowkind(1);
  w->setbounds(tarea{0, 0, 799, 599});
  w->cliparea = w->area;
  droptaker* takers[2];
  for (int i = 0; i < 2; ++i) {
    takers[i] = new droptaker();
    takers[i]->name = i ? "right" : "left";
    takers[i]->create(w);
    takers[i]->setbounds(tarea{100 + 200 * i, 100, 199 + 200 * i, 199});
    takers[i]->cliparea = takers[i]->area;
    takers[i]->ondropfile = tdropfileevent::bind<&droptaker::ondrop>(takers[i]);
  }
  tpoint origin;
  gui__clienttoscreen(sys, tpoint{0, 0}, origin);
  // Fine mode from over the left control; the real pointer then moves over the right one, while
  // the tracker reports a fifth of that travel (still over the left control).
  plat__testsetpointer(origin.x + 150, origin.y + 150);
  gui__finemode(true);
  plat__testsetpointer(origin.x + 350, origin.y + 150);
  tpoint slow;
  gui__pointerpos(slow);
  ASSERT_LT(slow.x, origin.x + 200);

  std::string longname = "/tmp";  // Linux allows 4096 bytes, in parts of up to 255
  for (int i = 0; i < 11; ++i) longname += "/" + std::string(100, 'a' + i);
  HDROP h = plat__dropcreate({longname, "/tmp/ok.mp3"});
  ASSERT_GT(win____DragQueryFileA(h, 0, nullptr, 0), 1100u);  // the layer kept it whole
  gui__testerrors().clear();
  sys->wmdropfiles((WPARAM)h);
  gui__finemode(false);

  EXPECT_TRUE(takers[0]->got.empty());
  EXPECT_EQ(takers[1]->got, (std::vector<std::string>{"C:\\tmp\\|C:\\tmp\\ok.mp3|1/2"}));
  EXPECT_EQ(gui__testerrors(), (std::vector<std::string>{"A dropped name is too long and was left out"}));
  EXPECT_EQ(win____DragQueryFileA(h, 0xFFFFFFFFu, nullptr, 0), 0u);  // the handle was finished
}

TEST_F(Faults, AltGrAndCtrlAltLettersTypeTheirCharacterAndFireNoCtrlShortcut) {
  auto key = [&](UINT msg, WPARAM vk) { win____SendMessageA(sys->handle, msg, vk, 1); };
  auto codes = [&] {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < sys->queuecount; ++i)
      if (sys->queuekind[i] == 'k') v.push_back(sys->queuefirst[i]);
    sys->queuecount = 0;
    return v;
  };
  const int32_t ctrlq = (int32_t)(((uint32_t)(gui__keyflagctrl | gui__keyflagalt) << 24) | (100500 + 'Q'));
  // AltGr is a key of its own: only the character is queued.
  sys->queuecount = 0;
  key(WM_KEYDOWN, VK_RMENU);
  key(WM_KEYDOWN, 'Q');
  key(WM_CHAR, '@');
  key(WM_KEYUP, 'Q');
  key(WM_KEYUP, VK_RMENU);
  EXPECT_EQ(codes(), (std::vector<int32_t>{'@'}));
  // Ctrl+Alt (how AltGr arrives on other systems): the character, and no Ctrl+Q.
  key(WM_KEYDOWN, VK_CONTROL);
  key(WM_KEYDOWN, VK_MENU);
  key(WM_KEYDOWN, 'Q');
  key(WM_CHAR, '@');
  key(WM_KEYUP, 'Q');  // nor an Alt+Q when the letter comes up
  key(WM_KEYUP, VK_MENU);
  key(WM_KEYUP, VK_CONTROL);
  std::vector<int32_t> got = codes();
  EXPECT_EQ(std::count(got.begin(), got.end(), ctrlq), 0);
  EXPECT_EQ(std::count(got.begin(), got.end(), (int32_t)'@'), 1);
  for (int32_t c : got) EXPECT_FALSE(gui__isshortcut(c & 0xFFFFFF)) << c;
  // Alt alone still makes Alt+Q when the letter comes up.
  key(WM_SYSKEYDOWN, VK_MENU);
  key(WM_SYSKEYDOWN, 'Q');
  key(WM_SYSKEYUP, 'Q');
  key(WM_SYSKEYUP, VK_MENU);
  got = codes();
  EXPECT_EQ(std::count(got.begin(), got.end(), (int32_t)(((uint32_t)gui__keyflagalt << 24) | (100800 + 'Q'))), 1);
  // Ctrl alone still makes the shortcut.
  key(WM_KEYDOWN, VK_CONTROL);
  key(WM_KEYDOWN, 'Q');
  got = codes();
  EXPECT_EQ(std::count(got.begin(), got.end(), (int32_t)(((uint32_t)gui__keyflagctrl << 24) | (100500 + 'Q'))), 1);
  key(WM_KEYUP, 'Q');
  key(WM_KEYUP, VK_CONTROL);
}

TEST_F(Faults, SystemKeysReachTheHandlersExceptAltF4AndAltSpace) {
  auto code = [](int32_t flags, int32_t key) { return (int32_t)(((uint32_t)flags << 24) | (uint32_t)key); };
  struct row {
    UINT msg;
    WPARAM vk;
    std::vector<int32_t> want;
  } rows[] = {
      {WM_SYSKEYDOWN, VK_MENU, {code(gui__keyflagalt, 100000)}},  // the Alt state changed
      {WM_SYSKEYDOWN, VK_SPACE, {}},                              // Alt+Space: the system menu, nothing
      {WM_SYSCHAR, ' ', {}},
      {WM_SYSKEYUP, VK_SPACE, {}},
      {WM_SYSKEYDOWN, 0x73, {}},  // Alt+F4 never closes the window nor reaches a handler
      {WM_SYSKEYUP, 0x73, {}},
      {WM_SYSKEYDOWN, VK_LEFT, {code(gui__keyflagalt, 100020 + 20000)}},  // Alt+Left
      {WM_SYSKEYUP, VK_LEFT, {}},
      {WM_SYSKEYDOWN, 'X', {}},
      {WM_SYSCHAR, 'x', {}},                                      // Alt+X's character types nothing
      {WM_SYSKEYUP, 'X', {code(gui__keyflagalt, 100800 + 'X')}},  // Alt+X
      {WM_SYSKEYUP, VK_MENU, {code(0, 100000)}},
      {WM_SYSKEYDOWN, VK_F10, {}},
      {WM_SYSKEYUP, VK_F10, {code(0, 100110)}},  // F10 arrives as a system key
  };
  for (const auto& r : rows) {
    sys->queuecount = 0;
    win____SendMessageA(sys->handle, r.msg, r.vk, 1);
    std::vector<int32_t> got;
    for (int32_t i = 0; i < sys->queuecount; ++i) got.push_back(sys->queuefirst[i]);
    EXPECT_EQ(got, r.want) << r.msg << " " << r.vk;
  }
}

// A file chosen for the custom cursor is read again at every start: a cursor file is copied only
// when the cursor reader accepts it, and a picture is made into a cursor of our own.
TEST_F(Faults, ChosenCursorFilesAreParsedBeforeTheyAreKept) {
  if (!img__started()) img__start();
  gui__cursorstestreset();
  gui__installcursors();
  const std::string dir = tw__testdir("faults_cursorprompt");
  const std::string png = dir + "/arrow.png", cur = dir + "/arrow.cur", bad = dir + "/bad.cur";
  ASSERT_EQ(std::system(("convert -size 32x32 xc:none -fill red -draw 'polygon 0,0 0,24 16,16' '" + png +
                         "' && convert '" + png + "' '" + cur + "'")
                            .c_str()),
            0);
  std::ofstream(bad, std::ios::binary) << std::string("\0\0\2\0\1\0", 6) + std::string(16, '\xff');
  static std::string chosen;
  static std::vector<std::string> shown;
  chosen.clear();  // the test may run again in the same program
  shown.clear();
  gui__pickerseam p;
  p.filedialog = [](tbasicsystem*, std::string& file, int32_t&, int32_t, bool, std::string&, const std::string& caption,
                    const std::string&, const std::string&, const std::string&, const std::string&) {
    if (chosen.empty() || caption != "Open Cursor") return false;
    file = chosen;
    return true;
  };
  gui__setpickerseam(p);
  gui__dialogseam d;
  d.showmessagefull = [](tbasicsystem*, const std::string&, const std::string& text, bool, int32_t, int32_t, int32_t,
                         const std::string&, bool) {
    shown.push_back(text);
    return true;
  };
  gui__setdialogseam(d);
  std::string target;
  app__settingsfile("prg-settings.cur", target);
  const std::string kept = plat__pathtolinuxlexical(target);
  std::filesystem::remove(kept);
  auto keptbytes = [&] {
    std::ifstream f(kept, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };

  gui__usecursor("custom.prompt", nullptr);  // without a window system nothing is asked
  chosen = plat__pathtowin(bad);
  gui__usecursor("custom.prompt", sys);
  EXPECT_EQ(shown, (std::vector<std::string>{"Not a cursor file \"bad.cur\""}));
  EXPECT_FALSE(std::filesystem::exists(kept));
  std::string name, file;
  gui__cursorscheme(name, file);
  EXPECT_EQ(name, "custom");

  chosen = plat__pathtowin(cur);
  gui__usecursor("custom.prompt", sys);
  std::ifstream f(cur, std::ios::binary);
  EXPECT_EQ(keptbytes(), std::string(std::istreambuf_iterator<char>(f), {}));

  chosen = plat__pathtowin(png);
  gui__usecursor("custom.prompt", sys);
  const std::string made = keptbytes();
  ASSERT_GE(made.size(), 6u);
  EXPECT_EQ(made.substr(0, 4), std::string("\0\0\2\0", 4));  // a cursor file of our own
  EXPECT_TRUE(win____LoadCursorFromFileA(target.c_str()) != nullptr);
  EXPECT_EQ(shown.size(), 1u);
  gui__usecursor("default", sys);
}

}  // namespace
