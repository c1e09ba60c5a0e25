// The file and picker dialogs as real windows run through the modal loop under the fake clock: on
// each heartbeat of the loop the test may act on the open window (choose a format, pick a
// favourite, move the list, edit the colour) and then accept or cancel it. Checked: what each dialog
// gives back, and that nothing it made is left behind.
#include <filesystem>
#include <fstream>
#include <functional>

#include "ctltest.h"
#include "shot.h"
#include "platform/core/pathmap.h"
#include "platform/core/testing_files.h"
#include "wendgui/clipboard.h"
#include "wendgui/dialogs.h"
#include "wendgui/menudata.h"
#include "wendgui/pickers.h"
#include "wendgui/syssettings.h"
#include "wendimg/access.h"
#include "wendroot/str.h"
#include "wendshell/storage.h"
#include "wendteps/teps.h"

namespace {

class FileDialogs : public CtlTest {
 protected:
  std::function<void(tbasicscroll*)> act;  // runs once per heartbeat with the open window
  int32_t beats = 0, controls = 0;
  std::string settings;  // the settings folder (Linux form)
  void SetUp() override {
    CtlTest::SetUp();
    sys->tickhook = gui__testtickhook();
    gui__testtick() = [this] {
      tbasiccontrol* w = nullptr;
      if (sys->topmodal(w) && w && act) {
        ++beats;
        act(dynamic_cast<tbasicscroll*>(w));
      }
      advance(100);
    };
    std::string f;
    app__settingsfolder(true, f);
    settings = plat__pathtolinuxlexical(f);
    std::filesystem::remove(settings + "/colhis.txt");
    controls = live();
  }
  void TearDown() override {
    gui__testtick() = nullptr;
    sys->tickhook = {};
    CtlTest::TearDown();
  }
  void enter() {
    win____SendMessageA(sys->handle, WM_KEYDOWN, VK_RETURN, 1);
    win____SendMessageA(sys->handle, WM_KEYUP, VK_RETURN, (LPARAM)0xC0000001u);
  }
  static void accept(tbasicscroll* w) {
    w->modalresult = 1;
    w->setvisible(false);
  }
  static void cancel(tbasicscroll* w) {
    w->modalresult = 0;
    w->setvisible(false);
  }
  // Everything a dialog made is freed when it returns.
  int32_t live() {
    int32_t n = 0;
    for (int32_t i = 0; i < sys->controlcount; ++i)
      if (tbasiccontrol* c = sys->control(i); c && !c->gone()) ++n;
    return n;
  }
  void leftnothing() {
    EXPECT_EQ(live(), controls);
    EXPECT_EQ(sys->modaldepth, 0);
    tbasiccontrol* w = nullptr;
    EXPECT_FALSE(sys->topmodal(w));
  }
};

TEST_F(FileDialogs, CancelledOpenStillGivesBackTheFormatLastChosen) {
  const std::string dir = tw__testdir("filedialogs_open");
  std::ofstream(dir + "/a.gif") << "x";
  std::string file = plat__pathtowin(dir) + "\\", caption;
  int32_t format = 0;
  bool preview = false;
  act = [&](tbasicscroll* w) {
    auto* nav = gui__findcontrol<tbasicnav>(sys);
    ASSERT_NE(nav, nullptr);
    if (beats == 1) {
      caption = w->toolbar()->caption;
      preview = nav->previewavailable;
      EXPECT_EQ(nav->mode, 6);
      EXPECT_EQ(nav->historyname, "opensave");
      EXPECT_EQ(nav->formatcount, 27);
      nav->setformatindex(2);
      return;
    }
    cancel(w);
  };
  EXPECT_FALSE(sys->openimage(file, format, ""));
  EXPECT_EQ(format, 2);
  EXPECT_EQ(file, plat__pathtowin(dir) + "\\");
  EXPECT_EQ(caption, "Open Image");
  EXPECT_TRUE(preview);
  leftnothing();
  // The navigator's settings were written under "opensave" into the system settings.
  EXPECT_TRUE(gui__sysstore()->exists("opensave.sort"));

  // Enter in the name box is the prompt's own Open: a name that is no file is reported and the
  // dialog stays; an existing one is taken.
  tbasicscroll* dialog = nullptr;
  bool reported = false, retyped = false;
  act = [&](tbasicscroll* w) {
    auto* nav = gui__findcontrol<tbasicnav>(sys);
    if (beats < 3 || !nav->namebox_) return;
    if (!dialog) {
      dialog = w;
      nav->namebox_->settext("missing");
      sys->setfocus(nav->namebox_);
      enter();
    } else if (w != dialog) {
      reported = true;  // the information window over the dialog
      cancel(w);
    } else if (reported && !retyped) {
      retyped = true;
      nav->namebox_->settext("a");
      sys->setfocus(nav->namebox_);
      enter();
    }
  };
  beats = 0;
  format = 0;
  std::string playlist = plat__pathtowin(dir) + "\\";
  ASSERT_TRUE(sys->openfiletitled(playlist, format, "", "gif;", "Picture"));
  EXPECT_TRUE(reported);
  EXPECT_EQ(playlist, plat__pathtowin(dir) + "\\a.gif");
  leftnothing();
}

TEST_F(FileDialogs, SaveChoosesTheFormatByTheNamesExtension) {
  const std::string dir = plat__pathtowin(tw__testdir("filedialogs_save"));
  std::string file = dir + "\\x.gif", options;
  std::string chosen, typed;
  act = [&](tbasicscroll*) {
    auto* nav = gui__findcontrol<tbasicnav>(sys);
    ASSERT_NE(nav, nullptr);
    if (beats < 3) return;
    chosen = nav->formats[nav->formatindex()].key;
    typed = nav->selname();
    nav->command("nav.saveprompt");
  };
  ASSERT_TRUE(sys->saveimage(file, "", options));
  EXPECT_EQ(chosen, "gif");
  EXPECT_EQ(typed, dir + "\\x.gif");
  EXPECT_EQ(file, dir + "\\x.gif");
  leftnothing();
}

TEST_F(FileDialogs, SaveTakesATypedPathAndOpensATypedFolder) {
  // As the playlist's Save As asks: a folder's Linux path typed and Enter opens it in the dialog; a
  // name typed from there relative to its parent folder is where the list is saved.
  const std::string dir = tw__testdir("filedialogs_savepath");
  std::filesystem::create_directories(dir + "/lists");
  std::string file = plat__pathtowin(dir) + "\\playlist.m3u", options, opened;
  int32_t step = 0;
  act = [&](tbasicscroll*) {
    auto* nav = gui__findcontrol<tbasicnav>(sys);
    if (beats < 3 || !nav || !nav->namebox_) return;
    if (step == 0) {
      nav->namebox_->settext(dir + "/lists");
      sys->setfocus(nav->namebox_);
      enter();
      step = 1;
    } else if (step == 1 && nav->folder() == plat__pathtowin(dir) + "\\lists\\") {
      opened = nav->folder() + "[" + nav->namebox_->text + "]";
      nav->namebox_->settext("../lists/mine");
      enter();
      step = 2;
    }
  };
  ASSERT_TRUE(sys->savefile(file, "m3u;", options, plat__pathtowin(dir) + "\\"));
  EXPECT_EQ(opened, plat__pathtowin(dir) + "\\lists\\[]");
  EXPECT_EQ(file, plat__pathtowin(dir) + "\\lists\\mine.m3u");
  leftnothing();
}

TEST_F(FileDialogs, FavouritesCloseOnAPickAndGiveTheFolder) {
  const std::string a = tw__testdir("filedialogs_fav_a"), b = tw__testdir("filedialogs_fav_b");
  std::ofstream(settings + "/fav.txt", std::ios::binary)
      << plat__pathtowin(a) + "\\\r\n" + plat__pathtowin(b) + "\\\r\n";
  std::string folder = "C:\\";
  std::string caption;
  act = [&](tbasicscroll* w) {
    auto* nav = gui__findcontrol<tbasicnav>(sys);
    ASSERT_NE(nav, nullptr);
    caption = w->toolbar()->caption;
    if (!nav->favlist_ || nav->favlist_->count < 2) return;
    nav->favlist_->handleinput(nav->favlist_, 1);
  };
  ASSERT_TRUE(sys->navigatefavourites(folder));
  EXPECT_EQ(folder, plat__pathtowin(b) + "\\");
  EXPECT_EQ(caption, "Favourites");
  leftnothing();
}

TEST_F(FileDialogs, FontListGivesTheChosenFontsName) {
  std::string font = "liberation mono", current, second;
  act = [&](tbasicscroll* w) {
    auto* list = gui__findcontrol<tbasicmenu>(sys);
    ASSERT_NE(list, nullptr);
    tmenuitem it;
    gui__menureaditem(list->data, list->itemindex, it);
    current = it.caption;
    EXPECT_EQ(w->toolbar()->caption, "Font");
    EXPECT_EQ(it.hint, "Select font");
    // A pick moves the current item and leaves the window open; OK takes it.
    list->handleinput(list, 1);
    EXPECT_TRUE(w->visible);
    gui__menureaditem(list->data, 1, it);
    second = it.code;
    accept(w);
  };
  ASSERT_TRUE(sys->fontlist(font));
  EXPECT_EQ(current, "Liberation Mono");
  EXPECT_EQ(font, second);
  EXPECT_FALSE(font.empty());
  EXPECT_NE(font, "1");
  leftnothing();
}

TEST_F(FileDialogs, ColourPickerGivesTheEditedColourOrNothing) {
  int32_t colour = 0x102030;
  int32_t shown = -1;
  act = [&](tbasicscroll* w) {
    auto* page = dynamic_cast<tbasicsetcolor*>(w);
    ASSERT_NE(page, nullptr);
    shown = page->color;
    page->setcolorvalue(0x405060);
    cancel(w);
  };
  EXPECT_FALSE(sys->pickcolor(colour));
  EXPECT_EQ(shown, 0x102030);
  EXPECT_EQ(colour, 0x102030);
  EXPECT_FALSE(std::filesystem::exists(settings + "/colhis.txt"));
  leftnothing();
  act = [&](tbasicscroll* w) {
    auto* page = dynamic_cast<tbasicsetcolor*>(w);
    ASSERT_NE(page, nullptr);
    page->red->setvalue(0xAA);
    accept(w);
  };
  ASSERT_TRUE(sys->pickcolor(colour));
  EXPECT_EQ(colour, 0x1020AA);
  std::ifstream f(settings + "/colhis.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "170,032,016,255\r\n");
  leftnothing();
}

TEST_F(FileDialogs, FolderImageIsSavedOnlyWhenAccepted) {
  const std::string dir = tw__testdir("filedialogs_folderimage");
  const std::string folder = plat__pathtowin(dir) + "\\";
  std::string companion;
  teps__companionname(folder, companion);
  const std::string kept = plat__pathtolinuxlexical(companion);
  std::filesystem::remove(kept);
  std::vector<std::string> buttons;
  bool ok = false;
  act = [&](tbasicscroll* w) {
    auto* tea = gui__findcontrol<tbasictea>(sys);
    ASSERT_NE(tea, nullptr);
    buttons.clear();
    for (tbasictoolbar* b : {tea->toolbar1, tea->toolbar2})
      for (int32_t i = ctl__firstuserslot; b && i < b->count; ++i)
        if (!b->items[i].code.empty()) buttons.push_back(b->items[i].code);
    EXPECT_EQ(tea->defaulttext, "( Default Image In Use )");
    tea->runcommand(0, "tea.image.5");
    if (ok)
      accept(w);
    else
      cancel(w);
  };
  EXPECT_FALSE(sys->editfolderimage(folder));
  EXPECT_FALSE(std::filesystem::exists(kept));
  EXPECT_EQ(buttons, (std::vector<std::string>{"tea.undo", "tea.default", "tea.images", "tea.open", "tea.save",
                                               "tea.menu", "tea.copy", "tea.paste"}));
  leftnothing();
  ok = true;
  ASSERT_TRUE(sys->editfolderimage(plat__pathtowin(dir)));  // a folder without its separator
  EXPECT_TRUE(std::filesystem::exists(kept));
  leftnothing();
  // Accepted, but the picture file cannot be written: no success, and the user is told.
  static std::vector<std::string> told;
  told.clear();
  gui__dialogseam d = gui__dialogs();
  d.showmessagefull = [](tbasicsystem*, const std::string&, const std::string& text, bool, int32_t, int32_t, int32_t,
                         const std::string&, bool) {
    told.push_back(text);
    return true;
  };
  gui__setdialogseam(d);
  std::filesystem::remove(kept);
  plat__testfail("CreateFileA", ERROR_ACCESS_DENIED, 1000, ".~save-");  // the save writes a temporary first
  EXPECT_FALSE(sys->editfolderimage(folder));
  plat__testfailreset();
  EXPECT_FALSE(std::filesystem::exists(kept));
  EXPECT_EQ(told.size(), 1u);
  leftnothing();
}

// Screenshots for a person to look at: the open dialog with its preview, and the colour picker.
TEST_F(FileDialogs, ScreenshotsOfTheOpenDialogAndTheColourPicker) {
  const std::string dir = tw__testdir("filedialogs_shots");
  ASSERT_EQ(std::system(("convert -size 120x80 gradient:orange-navy '" + dir + "/sunset.png' && convert -size 64x64 "
                         "xc:teal '" + dir + "/teal.png' && mkdir -p '" + dir + "/Albums'")
                            .c_str()),
            0);
  std::string file = plat__pathtowin(dir) + "\\sunset.png", shot;
  int32_t format = 0;
  act = [&](tbasicscroll* w) {
    auto* nav = gui__findcontrol<tbasicnav>(sys);
    ASSERT_NE(nav, nullptr);
    nav->previewon = true;
    if (beats < 8) return;
    sys->repaintall();
    sys->paintall();
    shot = ctl__shot(sys, w->area, "dialogs", "open_dialog");
    cancel(w);
  };
  sys->openimage(file, format, "");
  EXPECT_FALSE(shot.empty());
  act = [&](tbasicscroll* w) {
    auto* page = dynamic_cast<tbasicsetcolor*>(w);
    ASSERT_NE(page, nullptr);
    if (beats < 3) return;
    sys->repaintall();
    sys->paintall();
    shot = ctl__shot(sys, w->area, "dialogs", "colour_picker");
    cancel(w);
  };
  beats = 0;
  int32_t colour = 0x3070C0;
  sys->pickcolor(colour);
  EXPECT_FALSE(shot.empty());
  leftnothing();
}

}  // namespace
