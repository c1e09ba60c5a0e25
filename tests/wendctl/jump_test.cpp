// The seek bar through window messages and the fake clock: a press, each drag move and the
// release report at once (a drag past either end picks the start or the end); keys report once,
// 500 ms after the last; the read-out follows the speed; the marker sits where the position says;
// the large bar relayouts the window within a quarter second.
#include "msgtest.h"
#include "wendfast/glyphkeep.h"
#include "wendfast/text.h"
#include "wendgui/utils.h"
#include "wendimg/colours.h"

namespace {

struct jumpevent {
  int64_t at;
  double percent;
  int32_t position;
};

class Jump : public MsgCtlTest {
 protected:
  tbasicjump* bar = nullptr;
  std::vector<jumpevent> events;
  void SetUp() override {
    MsgCtlTest::SetUp();
    bar = dynamic_cast<tbasicjump*>(main->newjump("Seek", "Position", 0, 0));
    ASSERT_NE(bar, nullptr);
    bar->onjump = tnotifyevent::bindfn<&Jump::onjumpfn>(this);
    bar->setposition(12000, 60000, 100);
    beatfor(100);  // laid out and painted
    ASSERT_GT(bar->width(), 100);
  }
  static void onjumpfn(void* d, tobjectex* sender) {
    auto* t = static_cast<Jump*>(d);
    auto* b = static_cast<tbasicjump*>(sender);
    t->events.push_back({time__ms64cached(), b->jumppercent, b->jumpposition});
  }
};

TEST_F(Jump, FactoryMakesTheBar) {
  EXPECT_EQ(bar->hint, "Position");
  EXPECT_EQ(bar->caption, "Seek");
  EXPECT_EQ(bar->bordersize, 0);
  EXPECT_EQ(bar->height(), 52);  // 0.8 x 65
  EXPECT_EQ(bar->position, 12000);
  EXPECT_DOUBLE_EQ(bar->positionpercent, gui__percentof(12000, 60000));
}

TEST_F(Jump, PressDragAndReleaseReportAtOnce) {
  const tpoint m = middle(bar);
  const int32_t x = m.x - bar->area.left;  // the pixel under the pointer, relative to the bar
  mouse(WM_LBUTTONDOWN, m.x, m.y);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_NEAR(events[0].percent, 50.0, 0.5);
  EXPECT_DOUBLE_EQ(events[0].percent, gui__percentof(x, bar->width()));
  EXPECT_EQ(events[0].position, (int32_t)std::nearbyint((double)x / bar->width() * 60000));
  mouse(WM_MOUSEMOVE, m.x + 40, m.y);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_GT(events[1].percent, events[0].percent);
  mouse(WM_LBUTTONUP, m.x + 40, m.y);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_DOUBLE_EQ(events[2].percent, events[1].percent);
  // A drag past either end of the bar picks the start or the end, never a place outside.
  events.clear();
  mouse(WM_LBUTTONDOWN, m.x, m.y);
  mouse(WM_MOUSEMOVE, bar->area.left - 60, m.y);
  mouse(WM_MOUSEMOVE, bar->area.right + 60, m.y);
  mouse(WM_LBUTTONUP, bar->area.right + 60, m.y);
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[1].percent, 0.0);
  EXPECT_EQ(events[1].position, 0);
  EXPECT_EQ(events[2].percent, 100.0);
  EXPECT_EQ(events[3].position, 59999);
  // The bar's own position never moves for the user's pick: the owner seeks and sets it.
  EXPECT_EQ(bar->position, 12000);
}

TEST_F(Jump, KeysReportOnceHalfASecondAfterTheLast) {
  sys->setfocus(bar);
  struct row {
    std::vector<WPARAM> keys;
    bool shift;
    int32_t want;
  } rows[] = {
      {{VK_RIGHT, VK_RIGHT, VK_RIGHT}, false, 13500},
      {{VK_LEFT, VK_UP}, true, 8000},
      {{VK_NEXT, VK_DOWN}, false, 22500},
      {{VK_PRIOR, VK_PRIOR}, false, 0},
      {{VK_HOME}, false, 0},
      {{VK_END}, false, 59999},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.want);
    events.clear();
    if (r.shift) win____SendMessageA(sys->handle, WM_KEYDOWN, VK_SHIFT, 1);
    int64_t last = 0;
    for (WPARAM k : r.keys) {
      keypress(k);
      last = clockms;
      beatfor(90);  // 100 ms apart
    }
    if (r.shift) win____SendMessageA(sys->handle, WM_KEYUP, VK_SHIFT, (LPARAM)0xC0000001u);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(bar->active(clockms));
    beatfor(600);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_GE(events[0].at - last, 500);
    EXPECT_LE(events[0].at - last, 560);
    EXPECT_EQ(events[0].position, r.want);
    EXPECT_DOUBLE_EQ(events[0].percent, gui__percentof(r.want, 60000));
    beatfor(2000);
    EXPECT_EQ(events.size(), 1u);
    EXPECT_FALSE(bar->active(clockms));
  }
  // A key while a report is pending starts from the picked place, not from the position.
  keypress(VK_HOME);
  keypress(VK_RIGHT);
  beatfor(600);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().position, 500);
  // A disabled bar ignores keys.
  events.clear();
  bar->setenabled(false);
  keypress(VK_RIGHT);
  beatfor(600);
  EXPECT_TRUE(events.empty());
}

TEST_F(Jump, ReadOutFollowsTheSpeedAndHidesWithoutALength) {
  bar->setstatusmode(2);
  struct row {
    int32_t speed;
    int64_t real;
    const char* remaining;
  } rows[] = {{100, 60000, "00m 59s 999ms"}, {200, 30000, "29s 999ms"}, {50, 120000, "01m 59s 999ms"}};
  for (const row& r : rows) {
    bar->setposition(0, 60000, r.speed);
    EXPECT_EQ(bar->realtotal(), r.real);
    EXPECT_EQ(bar->timetext(bar->realtotal() - bar->realtime(bar->position) - 1), r.remaining);
  }
  EXPECT_EQ(bar->timetext(bar->realtime(0) + 1), "00m 00s 001ms");  // elapsed at the start, speed 50
  bar->setposition(1, 1, 5000);
  EXPECT_EQ(bar->speed, 1000);
  // Pixels: with no length the read-out is not drawn, so modes 0 and 2 paint alike; with a length
  // mode 2 draws text.
  auto pixels = [&] {
    paint();
    std::vector<uint32_t> v;
    for (int32_t y = bar->area.top; y <= bar->area.bottom; ++y)
      for (int32_t x = bar->area.left; x <= bar->area.right; ++x) v.push_back(back(x, y));
    return v;
  };
  bar->setposition(7, 0, 100);
  EXPECT_EQ(bar->position, 0);
  EXPECT_EQ(bar->total, 0);
  bar->setstatusmode(0);
  const auto none = pixels();
  bar->setstatusmode(2);
  EXPECT_EQ(pixels(), none);
  bar->setposition(0, 60000, 100);
  bar->setstatusmode(0);
  const auto plain = pixels();
  bar->setstatusmode(2);
  EXPECT_NE(pixels(), plain);
}

TEST_F(Jump, MarkerSitsAtThePosition) {
  bar->setposition(45000, 60000, 100);
  paint();
  tpaintinfo pi;
  bar->getpaintinfo(pi);
  ctl__colors lk;
  ctl__colorsof(pi, lk);
  const int32_t w = pi.width - 2 * pi.border;
  const int32_t x = bar->area.left + pi.clientarea.left + (int32_t)std::nearbyint(45000.0 / 60000 * w);
  const int32_t bottom = bar->area.bottom - pi.border;
  const int32_t light = rgb__mix(pi.back, 0xFFFFFF, 0.12);
  const uint32_t marker = rgb(rgb__mix(light, lk.textcolor, 0.9));
  // The marker's ramp ends in the marker colour at the bottom; 3 pixels wide.
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(back(x + i, bottom), marker) << i;
  EXPECT_NE(back(x - 1, bottom), marker);
  EXPECT_NE(back(x + 3, bottom), marker);
}

// A new place repaints only the strips of the bar that change (the markers and the read-outs);
// after every step the window shows what a whole repaint shows, also when the place moves again
// between the repaint's ask and its paint, and while the jump marker comes and goes.
TEST_F(Jump, PartialRepaintsShowWhatAWholeRepaintShows) {
  auto shown = [&] {
    std::vector<uint32_t> px;
    int32_t w = 0, h = 0;
    EXPECT_TRUE(plat__testwindowpixels(sys->handle, px, w, h));
    return px;
  };
  auto differ = [](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int64_t n = a.size() == b.size() ? 0 : -1;
    for (size_t i = 0; n >= 0 && i < a.size(); ++i) n += a[i] != b[i];
    return n;
  };
  auto whole = [&] {
    sys->repaintall();
    beat();
    return shown();
  };
  const struct {
    const char* what;
    int32_t mode, position, then;  // `then`: a second place set after the repaint is asked, or -1
    bool key;                      // a key jump shows the jump marker and its read-out
  } steps[] = {{"elapsed", 1, 12100, -1, false},       {"a pixel on", 1, 12600, -1, false},
               {"far on", 1, 50000, -1, false},         {"remaining", 2, 50100, -1, false},
               {"moved before the paint", 2, 3000, 9000, false}, {"key jump", 2, 3200, -1, true},
               {"with the marker", 2, 3300, -1, false}, {"marker gone", 2, 3400, -1, false},
               {"no read-out", 0, 40000, -1, false}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    bar->setstatusmode(s.mode);
    beatfor(60);
    const auto fulls = sys->fullpaints, partials = sys->partialpaints;
    bar->setposition(s.position, 60000, 100);
    if (s.then >= 0) {
      for (int i = 0; i < 10 && (i == 0 || !bar->repaintpending); ++i) {
        advance(10);
        gui__runtimers();  // the bar asks for its repaint on a beat
      }
      ASSERT_TRUE(bar->repaintpending);
      bar->setposition(s.then, 60000, 100);
      pump();  // the paint shows the later place at once
    } else {
      if (s.key) keypress(VK_RIGHT);
      beatfor(s.what == std::string("marker gone") ? 2600 : 60);
    }
    const std::vector<uint32_t> partial = shown();
    EXPECT_EQ(sys->fullpaints, fulls) << "the step was shown by a whole repaint";
    EXPECT_GT(sys->partialpaints, partials);
    EXPECT_EQ(differ(partial, whole()), 0) << "pixels that differ from a whole repaint";
  }
}

// The read-out moving on repaints only the words of it that changed (a tenth of a second: the
// milliseconds), not the whole text, and the window then shows what a whole repaint shows; also
// when a paint of another part of the window cut through the change before the bar's own.
TEST_F(Jump, AMovingReadOutRepaintsTheWordsThatChanged) {
  auto shown = [&] {
    std::vector<uint32_t> px;
    int32_t w = 0, h = 0;
    EXPECT_TRUE(plat__testwindowpixels(sys->handle, px, w, h));
    return px;
  };
  auto whole = [&] {
    sys->repaintall();
    beat();
    return shown();
  };
  bar->setstatusmode(1);
  tpaintinfo pi;
  bar->getpaintinfo(pi);
  const int32_t middle = bar->area.left + (pi.clientarea.left + pi.clientarea.right) / 2;
  const struct {
    const char* what;
    int32_t from, to;
    int32_t cut;   // a paint of the bar left of this column (from its middle) comes first, or -1
    int32_t most;  // without a cut: the widest presented in 1/4 of the text's width
  } steps[] = {{"a tenth of a second", 12000, 12100, -1, 2}, {"into the next second", 12950, 13050, -1, 4},
               {"cut in the middle", 20000, 20100, 0, 0},     {"cut in the milliseconds", 20100, 20200, 40, 0},
               {"cut near the end", 31000, 41300, 90, 0},     {"after a cut", 41300, 41400, -1, 4}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    bar->setposition(s.from, 60000, 100);
    beatfor(100);
    const std::string text = bar->timetext(bar->realtime(s.to) + 1);
    if (s.cut >= 0) bar->repaintdue = clockms + 50;  // the bar's own repaint comes after the cut one
    bar->setposition(s.to, 60000, 100);
    if (s.cut >= 0) {
      bar->repaintpart(tarea{0, 0, middle + s.cut - bar->area.left, bar->height() - 1});
      beat();
    }
    beatfor(60);
    if (s.cut < 0) {
      int32_t painted = 0;
      for (const RECT& r : plat__testpresented(sys->handle))
        if (r.top <= bar->area.bottom && r.bottom > bar->area.top) painted += r.right - r.left;
      EXPECT_GT(painted, 0);
      EXPECT_LT(painted, fd__textwidth(bar->font, text) * s.most / 4)
          << "more than the changed words was presented";
    }
    const std::vector<uint32_t> partial = shown();
    const std::vector<uint32_t> full = whole();
    ASSERT_EQ(partial.size(), full.size());
    int64_t differ = 0;
    for (size_t i = 0; i < full.size(); ++i) differ += partial[i] != full[i];
    EXPECT_EQ(differ, 0) << "pixels that differ from a whole repaint";
  }
}

// The read-out's glyphs come from the bar's glyph keeper while it plays on: after every step the
// window shows what a paint without anything kept shows, through paints that cut the read-out,
// colour scheme changes and a resize.
TEST_F(Jump, AKeptReadOutPaintsAsAFreshOne) {
  auto shown = [&] {
    std::vector<uint32_t> px;
    int32_t w = 0, h = 0;
    EXPECT_TRUE(plat__testwindowpixels(sys->handle, px, w, h));
    return px;
  };
  auto fresh = [&] {
    fd__clearglyphkeep(bar->readoutkeep);
    sys->repaintall();
    beat();
    return shown();
  };
  bar->setstatusmode(1);
  const int32_t width = sys->clientwidth, height = sys->clientheight;
  const struct {
    const char* what;
    const char *setting, *value;  // a setting applied first, or nullptr
    int32_t widen;                 // the window made wider by this first
    int32_t cut;  // a paint of the bar left of this column (from its middle) comes between, or -1
  } steps[] = {{"playing", nullptr, nullptr, 0, -1},
               {"cut", nullptr, nullptr, 0, 40},
               {"playing on", nullptr, nullptr, 0, -1},
               {"another scheme", "colorname", "?Deep Green", 0, -1},
               {"cut in it", nullptr, nullptr, 0, 90},
               {"no shadow", "emboss", "0", 0, -1},
               {"the shadow again", "emboss", "1", 0, -1},
               {"more feather", "fontfeather", "3", 0, -1},
               {"wider", nullptr, nullptr, 37, -1},
               {"the first scheme", "colorname", "?Default", 37, -1},
               {"back to the first size", nullptr, nullptr, 0, -1}};
  // Early in the length: the position marker stays left of the read-out.
  int32_t at = 3000, widened = 0;
  int64_t hits = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.setting) {
      gui__sysstore()->settext(s.setting, s.value);
      gui__applysettings();
    }
    if (s.widen != widened) {
      widened = s.widen;
      sys->setbounds(sys->left(), sys->top(), width + s.widen, height);
      beatfor(300);
    }
    // Ten tenths of a second: the milliseconds change on every repaint, the seconds once.
    for (int32_t i = 0; i < 10; ++i) {
      at += 100;
      bar->setposition(at, 60000, 100);
      if (s.cut >= 0 && i == 5) {
        bar->repaintdue = clockms + 50;  // the bar's own repaint comes after the cut one
        bar->repaintpart(tarea{0, 0, bar->width() / 2 + s.cut, bar->height() - 1});
        beat();
      }
      beatfor(120);
      hits = std::max(hits, fd__glyphkeephits(bar->readoutkeep));
      const std::vector<uint32_t> kept = shown();
      const std::vector<uint32_t> full = fresh();
      ASSERT_EQ(kept.size(), full.size());
      int64_t differ = 0;
      for (size_t k = 0; k < full.size(); ++k) differ += kept[k] != full[k];
      ASSERT_EQ(differ, 0) << "pixels that differ from a paint with nothing kept, at " << at;
    }
  }
  EXPECT_GT(hits, 100) << "the read-out was never drawn from the keeper";
}

TEST_F(Jump, LargeBarRelayoutsWithinAQuarterSecond) {
  EXPECT_EQ(bar->wantedheight(100), 52);
  bar->large = true;
  EXPECT_EQ(bar->wantedheight(100), 84);  // 1.3 x 65 = 84.5, rounded half to even
  beatfor(260);
  EXPECT_EQ(bar->height(), 84);
}

}  // namespace
