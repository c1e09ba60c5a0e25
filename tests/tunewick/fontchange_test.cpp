// The player's window after a font size change made in the Options window: the heartbeat that
// applies the new size lays every window out again, so the header keeps all its buttons inside the
// window, none over another, and a captioned set keeps room for its caption.
#include <functional>

#include "playerlayout.h"
#include "wendctl/choices.h"
#include "wendctl/options.h"
#include "wendgui/gui.h"
#include "wendgui/syssettings.h"

namespace {

class FontChange : public PlayerLayoutTest {
 protected:
  // Opens the Options window, picks the font size at `position` as a click would, and closes it
  // with OK, each on its own beat.
  void choose(tbasicsystem* s, int32_t position) {
    const tnotifyevent saved = s->tickhook;
    s->tickhook = ctl__beathook();
    int32_t step = 0;
    ctl__beat = [&] {
      tbasiccontrol* w = nullptr;
      advance(100);
      if (!s->topmodal(w)) return;
      if (step == 0) {
        for (int32_t i = 0; i < s->controlcount; ++i)
          if (auto* c = dynamic_cast<tbasicsel*>(s->control(i)); c && c->valuename == "fontsize") {
            c->setitemindex(position);
            c->runtimer();
          }
      } else if (step == 3) {
        tbasictoolbar* b = dynamic_cast<tbasicscroll*>(w)->bottomtoolbar();
        b->clickitem(b->findcode("dlg:"));
      }
      ++step;
    };
    s->showoptions();
    ctl__beat = nullptr;
    s->tickhook = saved;
  }
};

// The header's user buttons that are laid out, by code.
std::vector<std::pair<std::string, tarea>> headerbuttons(tbasictoolbar* b) {
  std::vector<std::pair<std::string, tarea>> v;
  for (int32_t i = ctl__firstuserslot; i < b->count; ++i)
    if (b->isbuttonat(i) && b->visibleat(i)) v.push_back({b->codeat(i), b->items[i].itemrect});
  return v;
}

TEST_F(FontChange, TheHeaderKeepsEveryButtonAfterTheFontGrows) {
  tapp* app = layoutplayer();
  tbasicsystem* s = app->system;
  auto* main = dynamic_cast<tbasicscroll*>(s->mainwindow());
  tbasictoolbar* head = main->toolbar_;
  const int32_t before = gui__normalfontsize();
  const int32_t rowsbefore = head->area.bottom - head->area.top;
  for (int32_t points : {14, 22}) {
    choose(s, points == 14 ? 7 : 9);
    for (int i = 0; i < 6; ++i) {
      s->heartbeatbody();
      pump();
      s->repaintall();
      s->paintall();
      advance(100);
    }
    ASSERT_GT(gui__normalfontsize(), before);
    const auto buttons = headerbuttons(head);
    ASSERT_EQ(buttons.size(), 13u);
    for (size_t i = 0; i < buttons.size(); ++i) {
      const tarea r = area__offset(buttons[i].second, head->area.left, head->area.top);
      SCOPED_TRACE(buttons[i].first + " at " + std::to_string(points));
      EXPECT_TRUE(head->items[head->findcode(buttons[i].first)].laidout);
      EXPECT_GE(r.left, head->area.left);
      EXPECT_LE(r.right, head->area.right);
      EXPECT_GE(r.top, head->area.top);
      EXPECT_LE(r.bottom, head->area.bottom);
      EXPECT_LE(r.right, s->clientwidth);
      for (size_t j = i + 1; j < buttons.size(); ++j)
        EXPECT_FALSE(area__overlap(buttons[i].second, buttons[j].second)) << buttons[j].first;
    }
  }
  EXPECT_GT(head->area.bottom - head->area.top, rowsbefore);
  // The settings panel's file-type set has room for its caption above its grid at the new size.
  tbasicset* types = app->filetypes;
  ASSERT_NE(types, nullptr);
  EXPECT_EQ(types->height(), types->wantedheight(types->width()));
  freeplayer(app);
}

}  // namespace
