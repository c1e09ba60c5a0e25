// The small-image editor: a picture opened from a file made by ImageMagick is fitted into 20 x 20
// with its aspect; every change keeps one undo copy and undo swaps; the companion files are written
// by `save` and read back by a new editor (an empty undo file still counts as an undo); Save Image
// offers next only a file it wrote; transparency from a corner pixel and back to solid; pasting a
// picture given as a data address; companion files that are not the editor's own small TEA
// pictures read as the default; the built-in images menu.
#include "colourtest.h"
#include "wendctl/toolbar.h"
#include "wendgui/clipboard.h"
#include "wendimg/access.h"
#include "wendimg/alpha.h"
#include "wendimg/dispatch.h"
#include "wendio/files.h"
#include "wendteps/teps.h"
#include "wendroot/vars8.h"

namespace {

std::string winpath(const std::string& p) {
  std::string w = "C:" + p;
  for (char& c : w)
    if (c == '/') c = '\\';
  return w;
}

class Tea : public ColourTest {
 protected:
  tbasiccontrol* b = nullptr;
  tbasictea* tea = nullptr;
  std::string dir;     // Linux path of the test's folder
  std::string folder;  // the folder whose picture is edited, as the system names it
  void SetUp() override {
    ColourTest::SetUp();
    dir = tw__testdir(std::string("tea_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::system(("mkdir -p '" + dir + "/pics'").c_str());
    folder = winpath(dir + "/pics/");
    b = board(tarea{10, 10, 509, 309});
    tea = dynamic_cast<tbasictea*>(b->newtea("Folder Image", "Change folder image"));
    ASSERT_NE(tea, nullptr);
    tea->setbounds(tarea{20, 20, 419, 179});
    tea->defaulttext = "( Default Image In Use )";
  }
  // A picture file made by ImageMagick; the path as the system names it.
  std::string magick(const std::string& args, const std::string& name) {
    const std::string path = dir + "/" + name;
    EXPECT_EQ(std::system(("convert " + args + " '" + path + "'").c_str()), 0) << args;
    return winpath(path);
  }
  void open(const std::string& file) {
    colourtest__dlg().confirm = true;
    colourtest__dlg().file = file;
    EXPECT_TRUE(tea->runcommand(0, "tea.open"));
    colourtest__dlg().confirm = false;
  }
  // The picture decoded: width and height, and the image itself when asked.
  void decoded(int32_t& w, int32_t& h, tbasicimage* keep = nullptr) {
    tbasicimage* im = keep ? keep : img__new32(1, 1);
    std::string err;
    w = h = 0;
    if (img__fromdata(im, tea->picture, err)) {
      w = img__width(im);
      h = img__height(im);
    }
    if (!keep) obj__freeandnil(im);
  }
};

TEST_F(Tea, OpenFitsALargePictureInto20x20) {
  tea->load(folder);
  EXPECT_LT(tea->picture->len64(), 2);
  EXPECT_FALSE(tea->hasundo);
  open(magick("-size 640x480 gradient:red-blue", "big.png"));
  EXPECT_EQ(colourtest__dlg().openruns, 1);
  int32_t w = 0, h = 0;
  decoded(w, h);
  EXPECT_EQ(w, 20);
  EXPECT_EQ(h, 15);
  EXPECT_EQ(tea->picture->gettext(0, 3), "TEA");
  EXPECT_EQ(tea->shownicon, tea->displayslot);
  EXPECT_TRUE(tea->hasundo);
  EXPECT_EQ(tea->undopicture->len64(), 0);
  EXPECT_GT(tea->colorcount, 2);
  EXPECT_FALSE(tea->transparent);
  EXPECT_TRUE(tea->cantransparent);
  EXPECT_FALSE(tea->cansolid);
  // The slot drawn in the file lists holds the 20 x 15 picture.
  EXPECT_EQ(teps__slotvalue3(tea->pictureslot), 20);
  EXPECT_EQ(teps__slotvalue4(tea->pictureslot), 15);
  // A cancelled prompt only shows the picture again.
  const std::string before = tea->picture->text();
  EXPECT_TRUE(tea->runcommand(0, "tea.open"));
  EXPECT_EQ(tea->picture->text(), before);
  EXPECT_EQ(tea->undopicture->len64(), 0);
}

TEST_F(Tea, DefaultThenUndoSwaps) {
  tea->load(folder);
  open(magick("-size 30x10 'xc:#3070B0'", "wide.png"));
  const std::string picture = tea->picture->text();
  EXPECT_TRUE(tea->runcommand(0, "tea.default"));
  EXPECT_EQ(tea->picture->len64(), 0);
  EXPECT_EQ(tea->shownicon, teps__iconforfolder(folder));
  EXPECT_FALSE(tea->cantransparent);
  EXPECT_TRUE(tea->runcommand(0, "TEA.UNDO"));
  EXPECT_EQ(tea->picture->text(), picture);
  EXPECT_TRUE(tea->runcommand(0, "tea.undo"));
  EXPECT_EQ(tea->picture->len64(), 0);
  EXPECT_TRUE(tea->runcommand(0, "tea.undo"));
  EXPECT_EQ(tea->picture->text(), picture);
  EXPECT_FALSE(tea->runcommand(0, "tea.unknown"));
}

TEST_F(Tea, SaveWritesTheCompanionFilesAndLoadReadsThem) {
  tea->load(folder);
  open(magick("-size 16x16 'xc:#C04020'", "a.png"));
  open(magick("-size 12x18 'xc:#20C040'", "b.png"));
  const std::string picture = tea->picture->text(), undo = tea->undopicture->text();
  EXPECT_TRUE(tea->save(folder));
  std::string name, undoname;
  teps__companionname(folder, name);
  teps__companionundoname(folder, undoname);
  EXPECT_EQ(name, folder + ".ad.tea");
  ASSERT_TRUE(io__fileexists(name));
  EXPECT_EQ(io__readtext(undoname), undo);
  EXPECT_GE(teps__folderslot(folder, true), teps__firstfolder);
  // A new editor finds both.
  auto* other = dynamic_cast<tbasictea*>(b->newtea("", ""));
  other->load(folder);
  EXPECT_EQ(other->picture->text(), picture);
  EXPECT_TRUE(other->hasundo);
  EXPECT_EQ(other->undopicture->text(), undo);
  // Saving the default removes the picture file; an empty undo file still counts as an undo,
  // which brings the default back.
  other->runcommand(0, "tea.default");
  other->undopicture->clear();
  EXPECT_TRUE(other->save(folder));
  EXPECT_FALSE(io__fileexists(name));
  EXPECT_TRUE(io__fileexists(undoname));
  other->load(folder);
  EXPECT_TRUE(other->hasundo);
  EXPECT_EQ(other->picture->len64(), 0);
  open(magick("-size 4x4 'xc:#102030'", "c.png"));
  EXPECT_TRUE(tea->hasundo);
}

// Save Image offers next the last file it wrote: a name whose write failed is not offered again.
TEST_F(Tea, SaveImageOffersOnlyAFileItWrote) {
  tea->load(folder);
  open(magick("-size 16x16 'xc:#C04020'", "a.png"));
  tw__writeall(dir + "/blocker", "not a folder");  // a file where the name wants a folder: the write fails
  const std::string kept = winpath(dir + "/kept.png"), lost = winpath(dir + "/blocker/lost.png");
  auto& d = colourtest__dlg();
  d.confirm = true;
  d.file = kept;
  EXPECT_TRUE(tea->runcommand(0, "tea.save"));
  ASSERT_TRUE(io__fileexists(kept));
  colourtest__msg().shown.clear();
  d.file = lost;
  EXPECT_TRUE(tea->runcommand(0, "tea.save"));
  EXPECT_EQ(colourtest__msg().shown.size(), 1u);
  EXPECT_FALSE(io__fileexists(lost));
  d.confirm = false;
  EXPECT_TRUE(tea->runcommand(0, "tea.save"));
  EXPECT_EQ(d.offered, kept);
}

TEST_F(Tea, TransparencyFromACornerAndSolidAgain) {
  tea->load(folder);
  // Pixels of the corner colour become transparent, the others stay opaque.
  open(magick("-size 8x8 xc:white -fill '#FF0000' -draw 'rectangle 2,2 5,5' -fill '#0000FF' -draw 'point 0,7'",
              "corner.png"));
  EXPECT_TRUE(tea->cantransparent);
  EXPECT_TRUE(tea->runcommand(0, "tea.maketransparent.tl"));
  tbasicimage* im = img__new32(1, 1);
  int32_t w = 0, h = 0;
  decoded(w, h, im);
  ASSERT_EQ(w, 8);
  EXPECT_EQ(img__pixela(im, 0, 0) >> 24, 0u);
  EXPECT_EQ(img__pixela(im, 3, 3), 0xFF0000FFu);  // red, opaque
  EXPECT_EQ(img__pixela(im, 7, 0) >> 24, 255u);   // the blue corner stays
  EXPECT_TRUE(tea->transparent);
  EXPECT_FALSE(tea->cantransparent);
  EXPECT_TRUE(tea->cansolid);
  EXPECT_EQ(tea->shadecount, 2);
  // Already transparent: nothing happens, not even an undo copy.
  const std::string undo = tea->undopicture->text();
  EXPECT_TRUE(tea->runcommand(0, "tea.maketransparent.bl"));
  EXPECT_EQ(tea->undopicture->text(), undo);
  EXPECT_TRUE(tea->runcommand(0, "tea.makesolid"));
  decoded(w, h, im);
  EXPECT_EQ(img__pixela(im, 0, 0) >> 24, 255u);
  EXPECT_FALSE(tea->transparent);
  EXPECT_FALSE(tea->cansolid);
  // The bottom-left corner's colour.
  EXPECT_TRUE(tea->runcommand(0, "tea.maketransparent.bl"));
  decoded(w, h, im);
  EXPECT_EQ(img__pixela(im, 7, 0) >> 24, 0u);
  EXPECT_EQ(img__pixela(im, 0, 0) >> 24, 255u);
  obj__freeandnil(im);
  // Without an own picture the commands do nothing.
  tea->runcommand(0, "tea.default");
  const std::string u2 = tea->undopicture->text();
  tea->runcommand(0, "tea.makesolid");
  tea->runcommand(0, "tea.maketransparent.tl");
  EXPECT_EQ(tea->undopicture->text(), u2);
}

TEST_F(Tea, PastesAPictureGivenAsADataAddress) {
  tea->load(folder);
  magick("-size 6x3 'xc:#4080FF'", "p.png");
  const std::string b64 = tw__capture("base64 -w0 '" + dir + "/p.png'");
  ASSERT_FALSE(b64.empty());
  clip__settext("data:image/png;base64," + b64);
  EXPECT_TRUE(tea->canpaste());
  EXPECT_TRUE(tea->runcommand(0, "tea.paste"));
  int32_t w = 0, h = 0;
  decoded(w, h);
  EXPECT_EQ(w, 6);
  EXPECT_EQ(h, 3);
  EXPECT_TRUE(tea->hasundo);
  // Copy puts the picture on the clipboard as an image.
  clip__settext("");
  EXPECT_TRUE(tea->runcommand(0, "tea.copy"));
  EXPECT_TRUE(clip__hasimage(false));
}

TEST_F(Tea, ForeignCompanionFilesReadAsTheDefault) {
  auto make = [&](const std::string& bytes) {
    tw__writeall(dir + "/pics/.ad.tea", bytes);
    tea->load(folder);
    return tea->picture->len64();
  };
  // A PNG, a large file and a TEA picture larger than 20 x 20 are not the editor's own.
  magick("-size 4x4 xc:red", "red.png");
  EXPECT_EQ(make(tw__readall(dir + "/red.png")), 0);
  EXPECT_EQ(make(std::string(5000, 'x')), 0);
  tbasicimage* big = img__new32(30, 30);
  tstr8* bytes = str__new();
  std::string err;
  ASSERT_TRUE(img__todata(big, bytes, "tea", err));
  EXPECT_EQ(make(bytes->text()), 0);
  // A small TEA picture is.
  img__setsize(big, 10, 10);
  ASSERT_TRUE(img__todata(big, bytes, "tea", err));
  EXPECT_GT(make(bytes->text()), 1);
  obj__freeandnil(big);
  obj__freeandnil(bytes);
}

TEST_F(Tea, MenusAndToolbars) {
  tea->load(folder);
  // The built-in images: never the reserved icons, each of at most 20 pixels, numbered.
  colourtest__lastmenu().pick = "tea.image.37";
  EXPECT_TRUE(tea->runcommand(0, "tea.images"));
  const auto& items = colourtest__lastmenu().offered;
  ASSERT_GT(items.size(), 10u);
  EXPECT_TRUE(items[0].heading);
  EXPECT_EQ(items[0].caption, "Built-In Images");
  EXPECT_EQ(items[0].hint, "Folder Image|Select an image to use");
  for (size_t i = 1; i < items.size(); ++i) {
    const int32_t n = std::atoi(items[i].code.c_str() + 10);
    EXPECT_TRUE(n != 0 && n != 4 && n != 90 && n != 157 && n != 158) << items[i].code;
    EXPECT_EQ(items[i].image, n);
    EXPECT_EQ(items[i].caption.compare(0, std::to_string(i).size() + 2, std::to_string(i) + ". "), 0)
        << items[i].caption;
    EXPECT_LE(teps__slotvalue4(n), 20);
  }
  EXPECT_GT(tea->picture->len64(), 1);
  EXPECT_TRUE(tea->hasundo);
  // The main menu's states.
  colourtest__lastmenu().pick.clear();
  EXPECT_TRUE(tea->runcommand(0, "tea.menu"));
  std::map<std::string, bool> enabled;
  for (auto& it : colourtest__lastmenu().offered) enabled[it.code] = it.enabled;
  EXPECT_TRUE(enabled["tea.undo"]);
  EXPECT_FALSE(enabled["tea.maketransparent.tl"]);  // a built-in icon has transparency
  EXPECT_TRUE(enabled["tea.makesolid"]);
  EXPECT_TRUE(enabled["tea.default"]);
  // A right click opens the same menu.
  const int32_t runs = colourtest__lastmenu().runs;
  press(tea, 100, 100, 3);
  release(tea, 100, 100);
  EXPECT_EQ(colourtest__lastmenu().runs, runs + 1);
  // Linked toolbars follow the state every half second.
  auto* bar = new tbasictoolbar();
  bar->create(b);
  for (const char* c : {"tea.undo", "tea.default", "tea.copy", "tea.paste", "tea.save"}) bar->addbutton(c, 0, 0, c, "");
  tea->settoolbars(bar, nullptr, nullptr);
  for (const char* c : {"tea.undo", "tea.copy", "tea.paste"}) bar->setbuttonenabled(c, false);
  run({tea}, 600, 50);
  EXPECT_TRUE(bar->buttonenabled("tea.undo"));
  EXPECT_TRUE(bar->buttonenabled("tea.copy"));
  EXPECT_EQ(bar->buttonenabled("tea.paste"), tea->canpaste());
  tea->runcommand(0, "tea.default");
  tea->folder.clear();
  run({tea}, 600, 50);
  EXPECT_FALSE(bar->buttonenabled("tea.copy"));
  EXPECT_FALSE(bar->buttonenabled("tea.save"));
  tea->cleartoolbars();
}

}  // namespace
