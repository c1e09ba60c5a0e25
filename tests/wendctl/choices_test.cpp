// Option sets and choice lists through the factories, window messages and the fake clock: rows by
// columns, a click flips an option or selects a choice and the change is reported once from the
// next timer run, ties and links to system settings, keys and the wheel, a value kept by an
// owner's get/set event, and the device pickers and status captions on the sound unit's device
// lists (on the layer's headless audio: the wave mapper and one output, no MIDI output).
#include <set>

#include "msgtest.h"
#include "wendgui/looks.h"
#include "wendctl/look.h"
#include "wendroot/vars8.h"

namespace {

class Choices : public MsgCtlTest {
 protected:
  std::vector<int64_t> clicks;
  static void onclickfn(void* d, tobjectex*) {
    auto* t = static_cast<Choices*>(d);
    t->clicks.push_back(t->clockms);
  }
  tnotifyevent clickhandler() { return tnotifyevent::bindfn<&Choices::onclickfn>(this); }
  tbasicset* newset(int32_t options, int32_t columns) {
    auto* s = dynamic_cast<tbasicset*>(main->newset("File Types", "Types to show", 0, 0));
    EXPECT_NE(s, nullptr);
    for (int32_t i = 0; i < options; ++i) s->setoption(i, "T" + std::to_string(i), "t" + std::to_string(i), "", false);
    s->setcolumns(columns);
    s->onclick = clickhandler();
    return s;
  }
  tbasicsel* newsel(int32_t choices) {
    auto* s = dynamic_cast<tbasicsel*>(main->newsel("Playback Mode", "How the list plays", 7));
    EXPECT_NE(s, nullptr);
    for (int32_t i = 0; i < choices; ++i) s->additem("Mode " + std::to_string(i), "m" + std::to_string(i), "");
    s->onclick = clickhandler();
    return s;
  }
  // The middle of the n-th cell as last drawn, in window-client pixels.
  static tpoint cellmiddle(tbasiccontrol* c, const tarea& hit) {
    return tpoint{c->area.left + (hit.left + hit.right) / 2, c->area.top + (hit.top + hit.bottom) / 2};
  }
};

TEST_F(Choices, RowsFollowTheColumns) {
  tbasicset* s = newset(25, 8);
  EXPECT_EQ(s->inuse, 25);
  EXPECT_EQ(s->rowcount(), 4);
  const int32_t rh = tbasicset::rowheight(), b = std::max(s->borderwidth(), 1);
  EXPECT_EQ(s->wantedheight(400), (1 + 4) * rh + 2 * b);
  s->extrarows = 2;
  EXPECT_EQ(s->wantedheight(400), (1 + 4) * rh + 4 * b);
  s->setcolumns(0);
  EXPECT_EQ(s->rowcount(), 1);
  s->setcolumns(500);
  EXPECT_EQ(s->columns, 100);
  // Laid out and painted: 8 cells a row, the last row aligned to the bottom and holding one.
  s->setcolumns(8);
  beatfor(300);
  EXPECT_EQ(s->height(), s->wantedheight(s->width()));
  EXPECT_EQ(s->hitareas[0].top, s->hitareas[7].top);
  EXPECT_LT(s->hitareas[7].left, s->hitareas[8].left + 1000);
  EXPECT_EQ(s->hitareas[8].left, s->hitareas[0].left);
  EXPECT_EQ(s->hitareas[24].bottom, s->height() - 1 - s->borderwidth());
  EXPECT_FALSE(area__valid(s->hitareas[25]));
  tbasicsel* l = newsel(5);
  EXPECT_EQ(l->rowcount(), 1);
  l->setcolumns(2);
  EXPECT_EQ(l->rowcount(), 3);
}

// A set whose border does not show (drawn in its background's colour, as the player's file types
// are) has its cells up to its edges: the ticked cell in its bottom-left corner is filled to the
// corner, not cut round by the control's rounded corners.
TEST_F(Choices, ABorderlessSetKeepsItsCornerCellsWhole) {
  tbasicset* s = newset(25, 8);
  s->setvalue(0xFFFFFFFFu);
  beatfor(300);
  ASSERT_TRUE(s->isrounded());
  paint();
  const tarea& h = s->hitareas[24];
  ASSERT_TRUE(area__valid(h));
  tpaintinfo pi;
  s->getpaintinfo(pi);
  ASSERT_EQ(pi.bordercolor, pi.back) << "the scheme draws the border in the background's colour";
  ctl__colors lk;
  ctl__colorsof(pi, lk);
  // The fill keeps half a gap free above and below; its corner pixel is the tick's fill colour.
  int32_t y = s->area.top + h.bottom;
  while (y > s->area.top + h.top && back(s->area.left + h.left + 1, y) != rgb(lk.textcolor)) --y;
  EXPECT_GE(y, s->area.top + h.bottom - 3) << "no fill near the cell's foot";
  EXPECT_EQ(back(s->area.left + h.left, y), rgb(lk.textcolor)) << "the corner pixel";
}

// Cells tinted pale (the Options window's green, yellow and blue groups) draw their captions in a
// colour that stands apart from the tint under any scheme: dark on the pale tint, where a dark
// scheme's white text would all but vanish; and the set's own text colour where no tint applies.
TEST_F(Choices, TintedCellsKeepTheirCaptionsReadableUnderEveryScheme) {
  EXPECT_EQ(ctl__readabletext(0xFFFFFF, 0x68D983), 0x000000);
  EXPECT_EQ(ctl__readabletext(0xFFFFFF, 0x202020), 0xFFFFFF);
  EXPECT_EQ(ctl__readabletext(0x000000, 0x1060F0), 0x000000);
  EXPECT_EQ(ctl__readabletext(0x101010, 0x303030), 0xFFFFFF);
  tvars8* store = gui__sysstore();
  std::set<std::pair<int32_t, int32_t>> backs;
  for (const char* scheme : {"Default", "Black and Orange", "Light and Orange"})
    for (const char* tint : {"green", "yellow", "blue", ""}) {
      SCOPED_TRACE(std::string(scheme) + " / " + tint);
      store->settext("colorname", std::string("?") + scheme);
      gui__applysettings();
      backs.insert({standardset.back, titleset.back});
      tbasicsel* l = newsel(3);
      l->tintname = tint;
      l->setitemindex(0);
      beatfor(300);
      paint();
      tpaintinfo pi;
      l->getpaintinfo(pi);
      // The unmarked cell's pixels: the one farthest in lightness from the fill is the caption's.
      const tarea& h = l->hitareas[1];
      ASSERT_TRUE(area__valid(h));
      const int32_t fill = ctl__luma(pi.back);
      int32_t far = 0;
      for (int32_t y = h.top; y <= h.bottom; ++y)
        for (int32_t x = h.left; x <= h.right; ++x) {
          const uint32_t px = back(l->area.left + x, l->area.top + y);
          const int32_t luma = ctl__luma((int32_t)(((px >> 16) & 0xFF) | (px & 0xFF00) | ((px & 0xFF) << 16)));
          far = std::max(far, std::abs(luma - fill));
        }
      EXPECT_GE(far, ctl__readablestep);
      obj__freeandnil(l);
    }
  EXPECT_EQ(backs.size(), 3u) << "each scheme has colours of its own";
  store->settext("colorname", "?Default");
  gui__applysettings();
}

TEST_F(Choices, AClickFlipsAnOptionAndReportsOnceFromTheTimer) {
  tbasicset* s = newset(5, 0);
  s->setchecked(2, true);
  beatfor(300);
  clicks.clear();
  const tpoint p = cellmiddle(s, s->hitareas[2]);
  mouse(WM_LBUTTONDOWN, p.x, p.y);
  EXPECT_EQ(s->pressed, 2);
  EXPECT_TRUE(s->checked(2));
  // The release flips the option; the change is reported by the set's timer, which the same
  // beat runs after the input.
  win____SendMessageA(sys->handle, WM_LBUTTONUP, 0, pt(p.x, p.y));
  sys->dispatchevents();
  EXPECT_FALSE(s->checked(2));
  EXPECT_TRUE(clicks.empty());
  s->runtimer();
  EXPECT_EQ(clicks.size(), 1u);
  beatfor(500);
  EXPECT_EQ(clicks.size(), 1u);
  // Setting the value it already has reports nothing; another value reports once.
  s->setvalue(s->value());
  beatfor(100);
  EXPECT_EQ(clicks.size(), 1u);
  s->setvalue(0x3);
  beatfor(100);
  EXPECT_EQ(clicks.size(), 2u);
  EXPECT_TRUE(s->checked(0) && s->checked(1) && !s->checked(2));
  EXPECT_FALSE(s->checked(32));
  EXPECT_EQ(s->captionof(1), "T1");
  EXPECT_EQ(s->name(40), "");
}

TEST_F(Choices, TiedOptionsFollowTheSystemSettings) {
  tvars8* store = gui__sysstore();
  store->setbool("safearea", true);
  gui__applysettings();
  tbasicset* s = newset(0, 0);
  s->setoptionex(0, "Safe Area", "safearea", "", false, "safearea");
  s->setoptionex(1, "Plain", "plain", "", true, "");
  EXPECT_TRUE(s->checked(0));
  s->tiesactive = true;
  beatfor(100);
  clicks.clear();
  store->setbool("safearea", false);
  gui__applysettings();
  beatfor(100);
  EXPECT_FALSE(s->checked(0));
  EXPECT_TRUE(s->checked(1));
  EXPECT_EQ(clicks.size(), 1u);
}

// An owner keeping an option set's ticks.
uint32_t kept = 0;
void keptaccess(void*, tobjectex*, bool* ticks, bool set) {
  for (int32_t i = 0; i < 32; ++i)
    if (set)
      kept = ticks[i] ? kept | (1u << i) : kept & ~(1u << i);
    else
      ticks[i] = (kept >> i) & 1u;
}
int32_t selected = 0;
void onselectedfn(void*, tobjectex*) { ++selected; }

TEST_F(Choices, AnOwnersEventKeepsTheValue) {
  kept = 0x5;
  tbasicset* s = newset(4, 0);
  s->onaccess = tsetaccessevent::bindfn<&keptaccess>(nullptr);
  EXPECT_EQ(s->value(), 0x5u);
  s->setchecked(1, true);
  EXPECT_EQ(kept, 0x7u);
  EXPECT_EQ(s->value_, 0u);  // the set keeps nothing of its own
}

TEST_F(Choices, ChoiceSlotsAndSelectionBounds) {
  tbasicsel* l = newsel(32);
  EXPECT_EQ(l->inuse, 32);
  l->additem("Extra", "extra", "");
  EXPECT_EQ(l->inuse, 32);
  EXPECT_EQ(l->itemcaption(31), "Mode 31");
  l->clear();
  for (int32_t i = 0; i < 3; ++i) l->additemex("C" + std::to_string(i), "c", "", std::to_string(10 * i));
  EXPECT_EQ(l->lastused, 2);
  EXPECT_EQ(l->itemindex(), 0);
  EXPECT_EQ(l->values[2], 20);
  EXPECT_EQ(l->itemvalue(2), "20");
  l->clear();
  for (int32_t i = 0; i < 5; ++i) l->additem("C" + std::to_string(i), "c", "");
  l->setall(0, 40, 0);
  EXPECT_EQ(l->itemindex(), 4);
  EXPECT_EQ(l->offsetindex(3), 7);
  EXPECT_EQ(l->modevalue, 0);
  auto* fresh = dynamic_cast<tbasicsel*>(main->newsel("Fresh", "", 3));
  EXPECT_EQ(fresh->itemindex(), 0);
  EXPECT_EQ(fresh->modevalue, 3);
}

TEST_F(Choices, KeysWheelAndClicksSelect) {
  tbasicsel* l = newsel(5);
  beatfor(300);
  sys->setfocus(l);
  l->setitemindex(1);
  beatfor(50);
  clicks.clear();
  keypress(VK_PRIOR);
  EXPECT_EQ(l->itemindex(), 0);
  keypress(VK_END);
  EXPECT_EQ(l->itemindex(), 4);
  wheelnotches(2);  // up by two: back by two
  EXPECT_EQ(l->itemindex(), 2);
  keypress(VK_RIGHT);
  EXPECT_EQ(l->itemindex(), 3);
  beatfor(50);
  EXPECT_EQ(clicks.size(), 4u);
  // Disabled: keys change nothing but are still taken.
  l->setenabled(false);
  sys->keycode = 100021;
  EXPECT_TRUE(l->mouse());
  sys->keycode = 100000;
  EXPECT_EQ(l->itemindex(), 3);
  l->setenabled(true);
  // A click selects; with click-fires the event comes at once as well; the selected event follows.
  selected = 0;
  l->onselected = tnotifyevent::bindfn<&onselectedfn>(nullptr);
  l->clickfires = true;
  clicks.clear();
  const tpoint p = cellmiddle(l, l->hitareas[1]);
  mouse(WM_LBUTTONDOWN, p.x, p.y);
  win____SendMessageA(sys->handle, WM_LBUTTONUP, 0, pt(p.x, p.y));
  sys->heartbeat();
  EXPECT_EQ(l->itemindex(), 1);
  EXPECT_FALSE(l->clickedsame);
  EXPECT_EQ(selected, 1);
  EXPECT_GE(clicks.size(), 1u);
  clickat(p.x, p.y);
  EXPECT_TRUE(l->clickedsame);
}

TEST_F(Choices, LinkedSettingSelectsByNameWhateverTheCase) {
  tvars8* store = gui__sysstore();
  store->setint("fontfeather", 2);
  gui__applysettings();
  auto* l = dynamic_cast<tbasicsel*>(main->newselex("Feather", "", 0, "fontfeather"));
  ASSERT_NE(l, nullptr);
  // Made before its choices: nothing to select yet.
  EXPECT_EQ(l->itemindex(), 0);
  EXPECT_TRUE(l->linked);
  for (const char* n : {"0", "1", "2", "3"}) l->additem(std::string("F") + n, n, "");
  l->syncsetting();
  EXPECT_EQ(l->itemindex(), 2);
  beatfor(100);
  clicks.clear();
  l->onclick = clickhandler();
  store->setint("fontfeather", 3);
  gui__applysettings();
  beatfor(600);
  EXPECT_EQ(l->itemindex(), 3);
  EXPECT_EQ(clicks.size(), 1u);
  // Names compare without case; the search stops at the first free slot.
  l->clear();
  for (const char* n : {"alpha", "BETA", "gamma"}) l->additem(n, n, "");
  l->captions[3] = "";
  l->names[4] = "delta";
  l->captions[4] = "Delta";
  l->recount();
  gui__setmapsettings({{"mode", "Beta"}});
  l->setallex(0, 0, 0, "mode");
  EXPECT_EQ(l->itemindex(), 1);
  gui__setmapsettings({{"mode", "DELTA"}});
  l->setallex(0, 0, 0, "mode");
  EXPECT_EQ(l->itemindex(), 0);
}

class DevicePickers : public Choices {
 protected:
  DevicePickers() { withsound = true; }
  std::vector<std::string> cells(tbasicsel* l, int32_t n) {
    std::vector<std::string> v;
    for (int32_t i = 0; i < n; ++i) v.push_back(l->itemcaption(i));
    return v;
  }
};

TEST_F(DevicePickers, WaveAndMidiOutputsAndStatusCaptions) {
  ASSERT_TRUE(snd__wavedeviceok(1));
  ASSERT_FALSE(snd__wavedeviceok(2));
  const std::string output = snd__wavedevicename(1, "");
  EXPECT_FALSE(output.empty());
  tvars8* store = gui__sysstore();
  // A stored output that is gone gives way to the nearest usable one below it, and the setting
  // follows.
  store->setint("wavedevice", 7);
  tbasicsel* wave = newsel(0);
  wave->wavepicker = true;
  beatfor(600);
  EXPECT_EQ(cells(wave, 4), (std::vector<std::string>{"Map", "1", "-", "-"}));
  EXPECT_EQ(wave->inuse, 11);
  EXPECT_EQ(wave->itemindex(), 1);
  EXPECT_EQ(wave->itemvalue(1), output);
  EXPECT_EQ(wave->caption, "Playback Device: " + output);
  EXPECT_EQ(store->getint("wavedevice"), 1);
  // The MIDI outputs start at the mapper (all devices at once is not offered), then the one
  // synthesizer when its sound font is installed; the choice stays.
  store->setint("mididevice", -1);
  tbasicsel* midi = newsel(0);
  midi->midipicker = true;
  beatfor(600);
  const bool synth = win____midiOutGetNumDevs() > 0;
  EXPECT_EQ(cells(midi, 3), (std::vector<std::string>{"M", synth ? "1" : "-", "-"}));
  EXPECT_EQ(midi->inuse, 11);
  EXPECT_EQ(midi->itemindex(), 0);
  EXPECT_EQ(midi->caption, "Playback Device: Midi Mapper");
  tbasicsel* wine = newsel(3);
  wine->winestatus = true;
  tbasicsel* access = newsel(4);
  access->accessstatus = true;
  beatfor(600);
  EXPECT_EQ(wine->caption.rfind("Wine Compatibility ( ", 0), 0u);
  EXPECT_EQ(access->caption, "Accessibility ( Disabled )");
}

}  // namespace
