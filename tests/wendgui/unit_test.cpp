// The GUI unit: the scale table, regions, ids, the information answer, start and stop with their
// files, and the list of window systems.
#include <filesystem>

#include "platform/core/pathmap.h"
#include "wendgui/guitest.h"
#include "wendroot/vars8.h"
#include "wendshell/monitors.h"
#include "wendshell/storage.h"

namespace {

// Tests reach the GUI unit through the GuiTest fixture and steer it from outside: faked monitors
// take effect after mon__scan, and a settings seam stands in for stored settings. Window systems
// are made on the heap and freed by hand, because the list of them is itself under test. The start
// and stop tests follow a value from the in-memory stores to the ini files on disk, so the folder
// path is turned into a Linux path before the files are read.
class Unit : public GuiTest {};

TEST_F(Unit, ScaleFollowsMonitorDpiAndMode) {
  // At 96 DPI, 1366 x 768 gives 768 / 1080 = 0.7111; 1024 x 768 stops at 0.6. At 288 DPI mode 7
  // doubles the 3.0 to 6.0, and mode 99 gives the same.
  struct row {
    int32_t w, h;
    UINT dpi;
    int32_t mode;
    double scale;
  } rows[] = {{1920, 1080, 96, 3, 1.0},    {3840, 2160, 192, 3, 2.0}, {1366, 768, 96, 3, 0.7111},
              {3840, 2160, 288, 7, 6.0},   {3840, 2160, 288, 99, 6.0}, {1024, 768, 96, 3, 0.6},
              {1024, 768, 96, 0, 0.6}};
  for (auto& r : rows) {
    plat__testsetmonitors({{{0, 0, r.w, r.h}, {0, 0, r.w, r.h - 40}, r.dpi}});
    mon__scan();
    gui__settingsseam s;
    // Static, so the lambda reads it without a capture and it outlives the loop pass if the seam
    // is still called later.
    static int32_t mode;
    mode = r.mode;
    s.syssetting = [](const std::string& k) { return k == "scalemode" ? std::to_string(mode) : std::string(); };
    gui__setsettingsseam(s);
    auto* sys = obj__make<tbasicsystem>(10, 10);
    ASSERT_TRUE(sys);
    EXPECT_NEAR(gui__systemscale(), r.scale, 0.0001) << r.w << "x" << r.h << "@" << r.dpi << " mode " << r.mode;
    obj__freeandnil(sys);
  }
  std::string t;
  gui__scalemodehint(3, t);
  EXPECT_EQ(t, "Scale|Scale app to 100% of system");
  // A mode below the range takes the name of the smallest scale.
  gui__scalemodename(-4, t);
  EXPECT_EQ(t, "60%");
}

TEST_F(Unit, ScaledSizesTruncate) {
  gui__setscale(1.5);
  // 7 x 1.5 = 10.5, cut to 10; the next line's minimum of 12 then wins over that 10.
  EXPECT_EQ(gui__scaled(7), 10);
  EXPECT_EQ(gui__scaledmin(12, 7), 12);
  // The first argument is the multiplier: 10 x 1.5 x 2 = 30.
  EXPECT_EQ(gui__scaledby(5, 10), 30);  // multiplier clamped to 2
  EXPECT_EQ(gui__scaled(-3), 0);
  EXPECT_EQ(gui__intscale(), 1);
}

TEST_F(Unit, RegionsAndIds) {
  int32_t regions = track__count(80);
  // The right edge lies left of the left edge, so the answer is the "no region" value 1 and the
  // count stays.
  EXPECT_EQ(gui__newregion(10, 0, 5, 5, false), (HRGN)1);
  EXPECT_EQ(track__count(80), regions);
  HRGN r = gui__newregion(0, 0, 40, 30, true);
  ASSERT_NE(r, (HRGN)1);
  EXPECT_EQ(track__count(80), regions + 1);
  gui__freeregion(r);
  EXPECT_EQ(r, (HRGN)1);
  EXPECT_EQ(track__count(80), regions);
  gui__freeregion(r);  // "no region" frees nothing
  EXPECT_EQ(track__count(80), regions);
  EXPECT_FALSE(gui__regionquirkwidth());
  EXPECT_FALSE(gui__regionquirkheight());
  for (int i = 0; i < 5; ++i) EXPECT_GT(gui__nextid(), 0);
}

TEST_F(Unit, InformationAnswer) {
  std::string v;
  gui__unitinfo("WendGUI.Ver", v);
  EXPECT_EQ(v, "4.00.33841");
  // v still holds the version here, so an unknown name must clear it.
  gui__unitinfo("wendgui.other", v);
  EXPECT_EQ(v, "");
  gui__unitinfo("wendgu", v);
  EXPECT_EQ(v, "");
}

TEST_F(Unit, StartMakesFoldersAndStopWritesBothSettingsFilesOnce) {
  std::string settings;
  app__settingsfolder(false, settings);
  for (auto* sub : {"temp", "images", "cursors", "settings", "schemes"}) {
    std::string p;
    app__storagesub(sub, false, p);
    EXPECT_TRUE(std::filesystem::is_directory(plat__pathtolinuxlexical(p))) << sub;
  }
  gui__sysstore()->settext("fontsize", "11");
  gui__prgstore()->settext("volume", "70");
  gui__stop();
  gui__stop();  // a second stop does nothing
  std::string dir = plat__pathtolinuxlexical(settings);
  EXPECT_NE(tw__readall(dir + "/sys-settings.ini").find("fontsize"), std::string::npos);
  EXPECT_NE(tw__readall(dir + "/prg-settings.ini").find("volume"), std::string::npos);
  gui__start();
  EXPECT_EQ(gui__prgstore()->gettext("volume"), "70");
}

// A failed save of the system settings still saves the program's own.
TEST_F(Unit, ProgramSettingsSurviveAFailingSystemSave) {
  gui__settingsseam s;
  // The exception must be caught within gui__stop, or the program's settings would never be
  // written.
  s.savesys = [](tvars8*) -> bool { throw 1; };
  gui__setsettingsseam(s);
  gui__prgstore()->settext("volume", "33");
  gui__stop();
  std::string settings;
  app__settingsfolder(false, settings);
  EXPECT_NE(tw__readall(plat__pathtolinuxlexical(settings) + "/prg-settings.ini").find("33"), std::string::npos);
}

TEST_F(Unit, AnEleventhWindowSystemRunsUnlisted) {
  std::vector<tbasicsystem*> v;
  for (int i = 0; i < 11; ++i) v.push_back(obj__make<tbasicsystem>(300, 200));
  tbasicsystem* found = nullptr;
  // The list holds ten: v[9] is the tenth and is found, v[10] is not.
  EXPECT_TRUE(gui__systemofhandle(v[9]->handle, found));
  EXPECT_FALSE(gui__systemofhandle(v[10]->handle, found));
  EXPECT_EQ(gui__mainsystem(), v[0]);
  EXPECT_EQ(gui__activesystem(), v[0]);  // none is visible yet
  obj__freeandnil(v[0]);
  EXPECT_EQ(gui__mainsystem(), v[1]);
  // By reference, so each pointer is cleared; v[0] is already null.
  for (auto*& s : v) obj__freeandnil(s);
  EXPECT_EQ(gui__mainsystem(), nullptr);
}

}  // namespace
