// The controls' drawing wrappers on a real paint: control-relative shapes land at the control's
// place, never outside its visible part, corners only for a rounded flag of 1, half opacity for
// a flag other than full, and no text shadow unless embossing is on.
#include <functional>
#include <map>

#include "platform/core/testing_user.h"
#include "wendgui/guitest.h"
#include "wendfast/context.h"
#include "wendgui/looks.h"
#include "wendfast/wendfast.h"
#include "wendimg/image.h"
#include "wendroot/str.h"
#include "wendshell/monitors.h"

namespace {

std::map<std::string, std::string>& settings() { return gui__testsettings(); }

struct drawer : tbasiccontrol {
  std::function<void(drawer*)> body;
  const char* classname() const override { return "drawer"; }
  void paint() override {
    if (body) body(this);
  }
};

class Draw : public GuiTest {
 protected:
  tbasicsystem* sys = nullptr;
  drawer* main = nullptr;
  void SetUp() override {
    GuiTest::SetUp();
    gui__setmapsettings({{"round", "1"}, {"32bit", "1"}, {"brightness", "100"}, {"scalemode", "3"}});
    mon__scan();
    sys = obj__make<tbasicsystem>(200, 150);
    main = make(sys, [](drawer* d) {
      tarea l;
      d->localrect(l);
      d->fillrect(l, 0x204060, 0, 0, 0);
    });
    main->setwindowkind(1);
    sys->setshowstate('n');
    cycle();
  }
  void TearDown() override {
    gui__seticonhooks(gui__iconhooks{});
    obj__freeandnil(sys);
    GuiTest::TearDown();
  }
  drawer* make(tobjectex* parent, std::function<void(drawer*)> body) {
    auto* d = new drawer();
    d->body = std::move(body);
    d->create(parent);
    return d;
  }
  void cycle() {
    sys->repaintall();
    advance(60);
    gui__runtimers();
    pump();
  }
  uint32_t back(int32_t x, int32_t y) { return gui__backpixel(sys, x, y); }
  std::vector<uint32_t> snapshot() {
    std::vector<uint32_t> v;
    for (int32_t y = 0; y < sys->clientheight; ++y)
      for (int32_t x = 0; x < sys->clientwidth; ++x) v.push_back(back(x, y));
    return v;
  }
  static uint32_t rgb(int32_t c) { return gui__rgb(c); }
};

TEST_F(Draw, ShapesAreMovedAndClippedToTheVisiblePart) {
  settings()["round"] = "0";  // square controls: the paint keeps nothing of the parent at corners
  // A child that pokes out of its parent: an oversized fill reaches only its clip area.
  drawer* panel = make(main, [](drawer* d) {
    tarea l;
    d->localrect(l);
    d->fillrect(l, 0x00FF00, 0, 0, 0);
  });
  panel->setbounds(tarea{20, 20, 119, 99});
  drawer* child = make(panel, [](drawer* d) {
    d->fillrect(tarea{-50, -50, 500, 500}, 0x0000FF, 0, 0, 0);
    d->drawframe(tarea{0, 0, d->width() - 1, d->height() - 1}, 0xFFFFFF, 0);
  });
  child->setbounds(tarea{60, 50, 159, 129});  // parent-relative: past the panel's right and bottom
  cycle();
  ASSERT_TRUE(area__valid(child->cliparea));
  EXPECT_LE(child->cliparea.right, panel->cliparea.right);
  int32_t inside = 0;
  for (int32_t y = 0; y < sys->clientheight; ++y)
    for (int32_t x = 0; x < sys->clientwidth; ++x) {
      uint32_t p = back(x, y);
      bool in = area__haspoint(child->cliparea, x, y);
      if (in) {
        ++inside;
      } else {
        ASSERT_NE(p, rgb(0x0000FF)) << x << "," << y;
        ASSERT_NE(p, rgb(0xFFFFFF)) << x << "," << y;
      }
    }
  EXPECT_GT(inside, 0);
  // The frame's top-left pixel is the control's own top-left corner.
  EXPECT_EQ(back(child->area.left, child->area.top), rgb(0xFFFFFF));
  EXPECT_EQ(back(child->area.left + 1, child->area.top + 1), rgb(0x0000FF));
}

TEST_F(Draw, OnlyARoundedFlagOfOneDrawsCorners) {
  // An inner rectangle takes the control's corner shape only for a flag of 1.
  for (int32_t flag : {0, 1, 2}) {
    drawer* c = make(main, [flag](drawer* d) {
      d->fillrect(tarea{0, 0, d->width() - 1, d->height() - 1}, 0x000000, 0, 0, 0);
      d->fillrect(tarea{10, 10, d->width() - 11, d->height() - 11}, 0xFFFFFF, 0, 0, flag);
    });
    c->setbounds(tarea{40, 40, 99, 89});
    cycle();
    SCOPED_TRACE(flag);
    EXPECT_EQ(back(50, 50), flag == 1 ? rgb(0x000000) : rgb(0xFFFFFF));
    EXPECT_EQ(back(89, 79), flag == 1 ? rgb(0x000000) : rgb(0xFFFFFF));
    EXPECT_EQ(back(70, 65), rgb(0xFFFFFF));
    obj__freeandnil(c);
  }
}

TEST_F(Draw, DimmedFillIsShadedUnlessAskedAsItIs) {
  int32_t flag = 1;
  drawer* c = make(main, [&flag](drawer* d) {
    d->fillrectdim(tarea{0, 0, d->width() - 1, d->height() - 1}, 0x808080, flag, 0);
  });
  c->setbounds(tarea{10, 10, 29, 29});
  cycle();
  EXPECT_EQ(back(15, 15), rgb(0x808080));
  flag = 0;
  cycle();
  EXPECT_NE(back(15, 15), rgb(0x808080));
  EXPECT_LT(back(15, 15) & 0xFF, 0x80u);  // darker
}

TEST_F(Draw, IconsAreMovedAndHalvedWhenNotFull) {
  static std::vector<std::vector<int32_t>> calls;
  calls.clear();
  gui__iconhooks h;
  h.drawmono = [](const tarea& clip, int32_t slot, int32_t x, int32_t y, int32_t colour, int32_t opacity) {
    calls.push_back({clip.left, clip.top, slot, x, y, colour, opacity});
  };
  h.draw = [](const tarea& clip, int32_t slot, int32_t x, int32_t y, int32_t c1, int32_t, int32_t, int32_t c4,
              int32_t opacity) { calls.push_back({clip.left, clip.top, slot, x, y, c1 + c4, opacity}); };
  gui__seticonhooks(h);
  drawer* c = make(main, [](drawer* d) {
    d->drawicon(5, 2, 3, 0x123456, 1);
    d->drawicon(5, 2, 3, 0x123456, 0);
    d->drawiconcolors(6, 0, 0, 1, 2, 3, 4, 200, 1);
    d->drawiconcolors(6, 0, 0, 1, 2, 3, 4, 200, 0);
  });
  c->setbounds(tarea{30, 40, 69, 79});
  calls.clear();
  cycle();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0], (std::vector<int32_t>{30, 40, 5, 32, 43, 0x123456, 255}));
  EXPECT_EQ(calls[1][6], 128);
  EXPECT_EQ(calls[2], (std::vector<int32_t>{30, 40, 6, 30, 40, 5, 200}));
  EXPECT_EQ(calls[3][6], 200 * 128 / 255);
}

TEST_F(Draw, TextShadowOnlyWhenEmbossing) {
  static int32_t font = 0;
  font = fd__makefont("arial", 14, false, true, false);
  ASSERT_NE(font, 0);
  int32_t shadow = gui__nocolor;
  drawer* c = make(main, [&shadow](drawer* d) {
    d->fillrect(tarea{0, 0, d->width() - 1, d->height() - 1}, 0x000000, 0, 0, 0);
    d->drawtext(shadow, tarea{0, 0, -1, -1}, 6, 4, 0xFFFFFF, "", "Wm", font, 1);
  });
  c->setbounds(tarea{10, 10, 89, 49});
  cycle();
  auto plain = snapshot();
  shadow = 0x0000FF;
  cycle();
  EXPECT_EQ(snapshot(), plain);  // emboss off: the shadow colour is ignored
  settings()["emboss"] = "1";
  cycle();
  auto embossed = snapshot();
  EXPECT_NE(embossed, plain);
  bool red = false;  // the shadow is the red one: some changed pixel is mostly red
  for (size_t i = 0; i < embossed.size(); ++i)
    if (embossed[i] != plain[i]) red |= (embossed[i] >> 16) > 0x80 && (embossed[i] & 0xFFFF) < 0x4040;
  EXPECT_TRUE(red);
  // The text lies inside the control: rows above it are untouched.
  for (int32_t x = 0; x < sys->clientwidth; ++x) EXPECT_EQ(back(x, 5), rgb(0x204060));
  fd__free(font);
}

TEST_F(Draw, BevelsDrawTheCurrentFrameStylesBands) {
  // The wrapper's bevel equals the engine's bevel drawn with the style's recipe itself, and the
  // styles differ from each other and from a bevel without a style.
  gui__buildframestyles();
  static std::string recipe;
  drawer* c = make(main, [](drawer* d) {
    d->drawbevel(tarea{0, 0, d->width() - 1, d->height() - 1}, 4, 0xFFFFFF, 0x000000, 255, false, 0);
  });
  c->setbounds(tarea{10, 10, 59, 49});
  drawer* ref = make(main, [](drawer* d) {
    tstr8* r = str__new();
    str__settext(r, recipe);
    fd__drawbevel(d->cliparea, d->area, r, 4, 0xFFFFFF, 0x000000, 255, d->cornershape(), d->cornerset(), false, 0);
    obj__freeandnil(r);
  });
  ref->setbounds(tarea{80, 10, 129, 49});
  cycle();  // the start's settings apply, which sets the style of the settings, is behind us
  auto block = [&](int32_t left) {
    std::vector<uint32_t> v;
    for (int32_t y = 10; y <= 49; ++y)
      for (int32_t x = left; x < left + 50; ++x) v.push_back(back(x, y));
    return v;
  };
  std::vector<std::vector<uint32_t>> seen;
  for (const char* style : {"Null", "Null 2", "Flat", ""}) {
    SCOPED_TRACE(style);
    recipe.clear();
    if (*style) gui__framerecipe(style, recipe);
    gui__setframerecipe(recipe);
    cycle();
    EXPECT_EQ(block(10), block(80));
    for (const auto& other : seen) EXPECT_NE(block(10), other);
    seen.push_back(block(10));
  }
}

// The base paint's border is a bevel: ring k (from the outside in) takes entry k of the gradient
// table the frame style's recipe makes from the border colour to the back colour. A recipe that
// runs there and back again gives rings that rings stepping evenly from one colour to the other
// never give.
TEST_F(Draw, BaseBorderIsABevelAfterTheFrameRecipe) {
  settings()["round"] = "0";
  gui__buildframestyles();
  gui__setframerecipe("50,s,d|50,d,s");
  auto* c = new tbasiccontrol();
  c->create(main);
  c->borderstyle = 1;  // the frame size: 4 rings
  c->setbounds(tarea{30, 30, 109, 89});
  cycle();
  tpaintinfo pi;
  c->getpaintinfo(pi);
  ASSERT_EQ(pi.border, 4);
  fd__select(sys->ctxpaint);
  const trovovizacontext& ctx = fd__current();
  ASSERT_EQ(ctx.gradientcount, 4);
  const int32_t mx = (c->area.left + c->area.right) / 2, my = (c->area.top + c->area.bottom) / 2;
  for (int32_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const uint32_t ring = ctx.gradient[k] & 0xFFFFFF;
    EXPECT_EQ(back(mx, c->area.top + k), ring);
    EXPECT_EQ(back(mx, c->area.bottom - k), ring);
    EXPECT_EQ(back(c->area.left + k, my), ring);
    EXPECT_EQ(back(c->area.right - k, my), ring);
  }
  // Out and back: the second ring already reaches the back colour and the innermost returns to
  // the border colour.
  EXPECT_EQ(back(mx, c->area.top + 1), rgb(pi.back));
  EXPECT_EQ(back(mx, c->area.top + 3), rgb(pi.bordercolor));
  EXPECT_EQ(back(mx, c->area.top), back(mx, c->area.top + 2));
  EXPECT_EQ(back(mx, my), rgb(pi.back));
  EXPECT_EQ(back(c->area.left - 1, my), rgb(0x204060));  // nothing outside the control
  gui__setframerecipe("");
}

}  // namespace
