// The integer slider through the factories, window messages and the fake clock: range repair and
// clamping, the wave-volume slider on the sound unit (a click on the caption line restores 100, a
// click beside the knob steps by one, holding repeats faster and faster, a volume changed elsewhere
// shows within a quarter second), dragging by the control's width, disabled input still taken,
// the delayed change event, a linked setting and the background manager's sliders.
#include <thread>

#include "msgtest.h"
#include "wendgui/backmanager.h"
#include "wendroot/vars8.h"

namespace {

class Slider : public MsgCtlTest {
 protected:
  std::vector<int64_t> clicks, delayed;
  std::vector<int32_t> changes;
  Slider() { withsound = true; }
  static void onclickfn(void* d, tobjectex*) { static_cast<Slider*>(d)->clicks.push_back(static_cast<Slider*>(d)->clockms); }
  static void ondelayedfn(void* d, tobjectex*) {
    static_cast<Slider*>(d)->delayed.push_back(static_cast<Slider*>(d)->clockms);
  }
  static void onchangefn(void* d, tobjectex*, int32_t v) { static_cast<Slider*>(d)->changes.push_back(v); }
  void watch(tsimpleint* s) {
    s->onclick = tnotifyevent::bindfn<&Slider::onclickfn>(this);
    s->ondelayedchange = tnotifyevent::bindfn<&Slider::ondelayedfn>(this);
    s->onchange = tintchangeevent::bindfn<&Slider::onchangefn>(this);
  }
  tsimpleint* plain(int32_t lo, int32_t hi, int32_t def, int32_t v) {
    auto* s = dynamic_cast<tsimpleint*>(main->newint("Level", "Level|Back to the default", "Level|Slide", lo, hi, def, v));
    EXPECT_NE(s, nullptr);
    watch(s);
    beatfor(100);  // laid out and painted
    return s;
  }
  // Window-client points on the slider: the caption line's middle, and the track at an offset from
  // the knob's middle.
  tpoint captionpoint(tsimpleint* s) {
    return tpoint{s->area.left + (s->defaultarea.left + s->defaultarea.right) / 2,
                  s->area.top + (s->defaultarea.top + s->defaultarea.bottom) / 2};
  }
  tpoint trackpoint(tsimpleint* s, int32_t fromknob) {
    return tpoint{s->area.left + (s->knobarea.left + s->knobarea.right) / 2 + fromknob,
                  s->area.top + (s->trackarea.top + s->trackarea.bottom) / 2};
  }
};

TEST_F(Slider, RangeIsRepairedAndValuesClamped) {
  tsimpleint* s = plain(0, 0, 0, 0);
  s->setrange(100, 0, 50, 150);
  EXPECT_EQ(s->minimum, 0);
  EXPECT_EQ(s->maximum, 100);
  EXPECT_EQ(s->value(), 100);
  EXPECT_EQ(s->defaultvalue(), 50);
  EXPECT_EQ(changes, std::vector<int32_t>({100}));
  EXPECT_EQ(s->displaytext(), "Level  100");
  s->setrange(0, 100000, 0, 12345);
  EXPECT_EQ(s->displaytext(), "Level  12,345");
  // Any mode but wave volume is the MIDI volume; 0 keeps a plain slider.
  s->setmode(0);
  EXPECT_EQ(s->mode, 0);
  EXPECT_FALSE(s->onvalue.assigned());
  EXPECT_EQ(s->value(), 12345);
}

TEST_F(Slider, WaveVolumeOnTheSoundUnit) {
  ASSERT_TRUE(snd__isready());
  snd__setwavevolume(60);
  auto* s = dynamic_cast<tsimpleint*>(main->newwavevolume(nullptr, nullptr));
  ASSERT_NE(s, nullptr);
  watch(s);
  EXPECT_EQ(s->mode, 1);
  EXPECT_EQ(s->sliderhint, "Wave Volume | Set volume level");
  beatfor(100);
  EXPECT_EQ(s->value(), 60);
  EXPECT_EQ(s->captionline, "Volume  60 %");
  // A click on the caption line restores the default: the sound unit's volume becomes 100.
  const tpoint c = captionpoint(s);
  clickat(c.x, c.y);
  EXPECT_EQ(snd__wavevolume(), 100);
  beatfor(50);
  EXPECT_EQ(clicks.size(), 1u);
  // A click right of the knob steps by one, left of it by one back (the knob at 100 sits at the end).
  s->setvalue(50);
  beatfor(50);
  tpoint t = trackpoint(s, 40);
  clickat(t.x, t.y);
  EXPECT_EQ(snd__wavevolume(), 51);
  t = trackpoint(s, -40);
  clickat(t.x, t.y);
  EXPECT_EQ(snd__wavevolume(), 50);
  // On the knob: nothing.
  t = trackpoint(s, 0);
  clickat(t.x, t.y);
  EXPECT_EQ(snd__wavevolume(), 50);
  // Made a plain slider again, it keeps the value and leaves the volume alone.
  s->setmode(0);
  EXPECT_EQ(s->value(), 50);
  s->setvalue(20);
  EXPECT_EQ(s->value(), 20);
  EXPECT_EQ(snd__wavevolume(), 50);
}

TEST_F(Slider, AVolumeChangedElsewhereShowsWithinAQuarterSecond) {
  auto* s = dynamic_cast<tsimpleint*>(main->newwavevolume(nullptr, nullptr));
  ASSERT_NE(s, nullptr);
  snd__setwavevolume(80);
  runidle(300);
  EXPECT_EQ(s->captionline, "Volume  80 %");
  // Through the sound unit, and through the layer's volume itself, while the program idles.
  snd__setwavevolume(37);
  runidle(250);
  EXPECT_EQ(s->captionline, "Volume  37 %");
  win____waveOutSetVolume((HWAVEOUT)(uintptr_t)WAVE_MAPPER, 0x40004000u);
  runidle(250);
  EXPECT_EQ(s->captionline, "Volume  25 %");
}

// The wave-volume slider hears of a change instead of looking every quarter second: an idle
// window has no look of it to wake for, and a change from any thread still shows at once.
TEST_F(Slider, AnIdleVolumeSliderWaitsToHearOfAChange) {
  auto* s = dynamic_cast<tsimpleint*>(main->newwavevolume(nullptr, nullptr));
  ASSERT_NE(s, nullptr);
  snd__setwavevolume(80);
  runidle(1000);
  ASSERT_EQ(s->captionline, "Volume  80 %");
  EXPECT_GT(s->timerdue(clockms), clockms + 1000) << "the slider still looks every quarter second";
  std::thread other([] { win____waveOutSetVolume((HWAVEOUT)(uintptr_t)WAVE_MAPPER, 0x40004000u); });
  other.join();
  EXPECT_LE(s->timerdue(clockms), clockms + 250);
  runidle(250);
  EXPECT_EQ(s->captionline, "Volume  25 %");
  EXPECT_GT(s->timerdue(clockms), clockms + 1000);
}

TEST_F(Slider, HoldingBesideTheKnobRepeatsFasterAndFaster) {
  tsimpleint* s = plain(0, 100000, 0, 0);
  sys->setfocus(s);
  const tpoint t = trackpoint(s, 300);
  mouse(WM_LBUTTONDOWN, t.x, t.y);
  std::vector<int64_t> steps;
  const int64_t pressed = clockms;
  int32_t last = s->value();
  for (int32_t i = 0; i < 400; ++i) {
    beat(10);
    if (s->value() != last) {
      steps.push_back(clockms - pressed);
      last = s->value();
    }
  }
  mouse(WM_LBUTTONUP, t.x, t.y);
  ASSERT_GE(steps.size(), 10u);
  EXPECT_GE(steps[0], 1000);
  EXPECT_LE(steps[0], 1060);
  // 200 ms apart after a second of holding, then closer and closer, and every beat from three
  // seconds on.
  EXPECT_NEAR(steps[1] - steps[0], 200, 50);
  EXPECT_LT(steps[6] - steps[5], steps[1] - steps[0]);
  EXPECT_LE(steps.back() - steps[steps.size() - 2], 50);
  // The release after a repeat adds no step of its own.
  EXPECT_EQ(s->value(), last);
}

TEST_F(Slider, DraggingByTheControlsWidthCoversTheRangeAndMore) {
  tsimpleint* s = plain(0, 99, 0, 10);
  const tpoint t = trackpoint(s, 0);
  mouse(WM_LBUTTONDOWN, t.x, t.y);
  mouse(WM_MOUSEMOVE, t.x + s->width() / 4, t.y);
  EXPECT_EQ(s->value(), 10 + (int32_t)std::nearbyint((double)(s->width() / 4) / s->width() * 100));
  mouse(WM_MOUSEMOVE, t.x + s->width(), t.y);
  EXPECT_EQ(s->value(), 99);  // 10 + 100, clamped
  mouse(WM_LBUTTONUP, t.x + s->width(), t.y);
  EXPECT_EQ(s->value(), 99);  // a drag is no step click
}

TEST_F(Slider, DisabledInputIsTakenButChangesNothing) {
  tsimpleint* s = plain(0, 10, 5, 5);
  sys->setfocus(s);
  keypress(VK_RIGHT);
  EXPECT_EQ(s->value(), 6);
  keypress(VK_HOME);
  EXPECT_EQ(s->value(), 0);
  keypress(VK_NEXT);
  EXPECT_EQ(s->value(), 1);
  wheelnotches(-3);
  EXPECT_EQ(s->value(), 4);
  s->setenabled(false);
  for (int32_t code : {100021, 100031, 100033}) {
    sys->keycode = code;
    EXPECT_TRUE(s->mouse());
  }
  sys->keycode = 100000;
  sys->wheeldelta = -2;
  EXPECT_TRUE(s->mouse());
  sys->wheeldelta = 0;
  EXPECT_EQ(s->value(), 4);
}

TEST_F(Slider, DelayedChangeFiresOnceAfterTheLastOfABurst) {
  tsimpleint* s = plain(0, 100, 0, 0);
  for (int32_t v = 1; v <= 5; ++v) {
    s->setvalue(v);
    beatfor(200);
  }
  const int64_t last = clockms - 200;
  EXPECT_TRUE(delayed.empty());
  beatfor(1500);
  ASSERT_EQ(delayed.size(), 1u);
  EXPECT_GE(delayed[0] - last, 1000);
  EXPECT_LE(delayed[0] - last, 1260);
  EXPECT_EQ(clicks.size(), 5u);
}

TEST_F(Slider, LinkedSettingAndTheBackgroundsSliders) {
  tvars8* store = gui__sysstore();
  store->setint("fontfeather", 3);
  gui__applysettings();
  auto* s = dynamic_cast<tsimpleint*>(main->newintex("Feather", "", "", 0, 4, 1, 0, "", "fontfeather"));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->value(), 3);
  beatfor(100);
  store->setint("fontfeather", 2);
  gui__applysettings();
  beatfor(100);
  EXPECT_EQ(s->value(), 2);
  // The background manager's sliders carry its tag and read and write its values.
  tbackgroundmanager* bm = sys->backgroundmanager;
  ASSERT_NE(bm, nullptr);
  bm->selectname("Fuzz");  // a style whose strength may be set
  bm->reload();
  auto* b = dynamic_cast<tsimpleint*>(bm->newslider(main, "strength"));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(gui__backhooks.slidertag(b), 100);
  EXPECT_EQ(b->caption, "Strength");
  int32_t v = -1;
  bm->slidervalue(b, v, false);
  EXPECT_EQ(b->value(), v);
  b->setvalue(std::min(v + 1, b->maximum));
  int32_t after = -1;
  bm->slidervalue(b, after, false);
  EXPECT_EQ(after, std::min(v + 1, b->maximum));
}

}  // namespace
