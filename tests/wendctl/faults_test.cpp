// A list's wanted width reserves its image column exactly as painting draws it, at every integer
// scale: the widest image times the scale, once. A bar's mixer button is offered only while a
// mixer program exists (none on this system), as the search started with the button finds.
#include <chrono>
#include <thread>

#include "ctltest.h"
#include "wendgui/menudata.h"
#include "wendroot/str.h"
#include "wendroot/str8.h"

namespace {

class Faults : public CtlTest {};

int32_t wantedwith(tbasicmenu* l, int32_t image) {
  tstr8* b = str__new();
  gui__menustart(b);
  gui__menuitem(b, image, "caption", "", "code", 0, 0, true);
  gui__menufinish(b);
  l->setitems(b);
  obj__freeandnil(b);
  return l->wantedwidth();
}

TEST_F(Faults, ImageColumnGrowsWithTheScaleOnce) {
  int32_t slot = 0, w = 0, h = 0;
  for (int32_t i = 1; i < 1000 && !slot; ++i)
    if (teps__size(i, w, h) && w > 0) slot = i;
  ASSERT_GT(slot, 0) << "no built-in image to measure";
  auto* l = new tbasicmenu();
  l->create(main);
  for (double scale : {1.0, 2.0, 3.0}) {
    gui__setscale(scale);
    const int32_t s = gui__intscale();
    ASSERT_EQ(s, (int32_t)scale);
    ASSERT_TRUE(teps__size(slot, w, h));  // the library's size at this scale
    const int32_t plain = wantedwith(l, 0), withimage = wantedwith(l, slot);
    EXPECT_EQ(l->widestimage, w);
    EXPECT_EQ(withimage - plain, 5 * s + w * s) << "scale " << s;
  }
  gui__setscale(1.0);
  obj__freeandnil(l);
}

bool g_mixer = true;
bool mixerfound() { return g_mixer; }

TEST_F(Faults, MixerButtonIsEnabledOnlyWhileAMixerExists) {
  auto* bar = new tbasictoolbar();
  bar->create(main);
  bar->setbounds(tarea{20, 20, 619, 59});
  const int32_t n = bar->addmixerbutton();
  // The system's own answer: no mixer program here.
  EXPECT_FALSE(gui__hasmixer());
  run({bar}, 510);
  EXPECT_FALSE(bar->items[n].enabled);
  ctl__hooktable h;
  h.hasmixer = mixerfound;
  g_mixer = true;  // a mixer appears (an earlier run of this test ended with it gone)
  ctl__sethooks(h);
  run({bar}, 510);
  EXPECT_TRUE(bar->items[n].enabled);
  g_mixer = false;
  run({bar}, 510);
  EXPECT_FALSE(bar->items[n].enabled);
  ctl__sethooks({});
  obj__freeandnil(bar);
}

// Adding the button starts the system's search ahead of its first beat; the beat shows the answer
// the search gives, however long it takes.
bool slowmixer(const std::string& name, std::string& path) {
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  path = name == "SNDVOL32.EXE" ? "C:\\fake\\SNDVOL32.EXE" : "";
  return !path.empty();
}

TEST_F(Faults, MixerButtonShowsTheSearchStartedWhenItWasAdded) {
  gui__setmixerfinder(&slowmixer);
  gui__startservices();
  auto* bar = new tbasictoolbar();
  bar->create(main);
  bar->setbounds(tarea{20, 20, 619, 59});
  const int32_t n = bar->addmixerbutton();
  run({bar}, 10);
  EXPECT_TRUE(bar->items[n].enabled);
  std::string path;
  EXPECT_TRUE(gui__findmixer(path));
  EXPECT_EQ(path, "C:\\fake\\SNDVOL32.EXE");
  obj__freeandnil(bar);
  gui__setmixerfinder(nullptr);
  gui__startservices();
}

}  // namespace
