// The file navigator over a folder made for each test ("Music" with a sub-folder "Rock" and the
// files "10.mp3", "a.MP3", "9.mp3" and "b.txt"): listing, rows, and clicks on drawn rows.
#pragma once
#include <sys/stat.h>

#include <string>
#include <vector>

#include "ctltest.h"

namespace {

std::string winpath(const std::string& linux) {
  std::string w = "C:" + linux;
  for (char& c : w)
    if (c == '/') c = '\\';
  return w;
}

void touch(const std::string& path) { tw__writeall(path, "x"); }

struct row {
  int32_t kind;
  std::string value;
};

class Nav : public CtlTest {
 protected:
  tbasicnav* nav = nullptr;
  std::string base, music, musicwin;
  int32_t navclicks = 0;
  void SetUp() override {
    CtlTest::SetUp();
    base = tw__testdir(std::string("nav_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    music = base + "/Music";
    musicwin = winpath(music) + "\\";
    ::mkdir(music.c_str(), 0755);
    ::mkdir((music + "/Rock").c_str(), 0755);
    for (const char* f : {"10.mp3", "a.MP3", "9.mp3", "b.txt"}) touch(music + "/" + f);
    touch(music + "/Rock/one.mp3");
    nav = dynamic_cast<tbasicnav*>(main->newnav());
    ASSERT_NE(nav, nullptr);
    nav->caption = "Music";
    nav->autoheight_ = true;
    nav->onnavclick = tnotifyevent::bindfn<&Nav::onnavclickfn>(this);
  }
  static void onnavclickfn(void* d, tobjectex*) { ++static_cast<Nav*>(d)->navclicks; }
  // One timer run, then the window laid out and painted (the list's row table for clicks).
  void settle() {
    advance(10);
    nav->runtimer();
    main->relayout();
    paint();
  }
  void browse(const std::string& folder) {
    nav->masks = "*.mp3";
    nav->asbrowser();
    nav->setfolder(folder);
    settle();
  }
  std::vector<row> rows() {
    std::vector<row> r;
    tlistitem it;
    for (int32_t i = 0; i < nav->filelist_->count; ++i)
      if (nav->filelist_->itemdataex(i, it)) r.push_back({it.number, it.value});
    return r;
  }
  std::vector<std::string> valuesof(int32_t kind) {
    std::vector<std::string> v;
    for (const row& r : rows())
      if (r.kind == kind) v.push_back(r.value);
    return v;
  }
  int32_t rowof(const std::string& value) {
    int32_t i = -1;
    return nav->filelist_->findvalue(value, i) ? i : -1;
  }
  // Presses and releases the left button over a drawn row (a double click when asked).
  void clickrow(int32_t item, bool dbl) {
    tbasicmenu* l = nav->filelist_;
    for (int32_t r = 0; r < l->rowtablecount; ++r)
      if (l->rowtable[(size_t)r * 3] == item) {
        const int32_t x = l->area.left + 60;
        const int32_t y = l->area.top + (l->rowtable[(size_t)r * 3 + 1] + l->rowtable[(size_t)r * 3 + 2]) / 2;
        sys->doubleclick = dbl;
        click(l, x, y);
        sys->doubleclick = false;
        return;
      }
    ADD_FAILURE() << "row " << item << " is not drawn; list " << l->area.left << "," << l->area.top << "-"
                  << l->area.right << "," << l->area.bottom << " nav " << nav->area.top << "-" << nav->area.bottom
                  << " rows " << l->rowtablecount << " top " << l->topindex << " shown " << l->isshown();
  }
};

}  // namespace
