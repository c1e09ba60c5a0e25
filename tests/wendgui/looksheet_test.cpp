// The contact sheet of the built-in colour schemes: every scheme applied through the GUI's look steps
// and painted as a small window (frame rings from the frame recipe, title, body text, a highlighted
// row, a hover button and disabled text), written under the build tree (testdata/looks_sheet/
// schemes.png) for a person to look at. Every scheme must read without the contrast guard's help, and
// the painted texts must leave ink that differs from their backgrounds.
#include "wendfast/context.h"
#include "wendfast/drawcalls.h"
#include "wendfast/frame.h"
#include "wendfast/text.h"
#include "wendgui/guitest.h"
#include "wendgui/looks.h"
#include "wendimg/access.h"
#include "wendimg/colours.h"
#include "wendimg/dispatch.h"
#include "wendimg/image.h"
#include "wendroot/str.h"

namespace {

constexpr int32_t kw = 236, kh = 112, kcolumns = 8, kframe = 7;

// Pixel value (blue low) of a colour value (red low).
uint32_t pixelof(int32_t c) { return 0xFF000000u | uint32_t(rgb__swaprb(c) & 0xFFFFFF); }

int32_t inkin(tbasicimage* im, const tarea& a, int32_t background) {
  int32_t n = 0;
  for (int32_t y = a.top; y <= a.bottom; ++y)
    for (int32_t x = a.left; x <= a.right; ++x) n += (img__pixel32(im, y, x) & 0xFFFFFF) != (pixelof(background) & 0xFFFFFF);
  return n;
}

// The frame as rings from the outside in, band by band, each band a gradient between its colours.
void paintframe(const tarea& clip, const tarea& outer, int32_t size) {
  const std::string recipe = str__text(framerecipe);
  int32_t pos = 0, remaining = size, s = titleset.framecolor, d = titleset.framecolor2, m = 0, len = 0, a = 0, b = 0;
  int32_t ring = 0;
  while (rgb__recipenext(pos, recipe, remaining, size, s, d, m, len, a, b)) {
    for (int32_t i = 0; i < len; ++i, ++ring) {
      const int32_t colour = len > 1 ? rgb__mix(a, b, double(i) / (len - 1)) : a;
      fd__drawframe(clip, tarea{outer.left + ring, outer.top + ring, outer.right - ring, outer.bottom - ring}, colour,
                    255);
    }
  }
}

void text(const tarea& clip, const tarea& area, int32_t x, int32_t y, int32_t colour, const std::string& t,
          int32_t font) {
  fd__textout(rgb__none, clip, area, x, y, colour, "", t, font, 0, 0);
}

class LookSheet : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (!img__started()) img__start();
  }
};

TEST_F(LookSheet, EveryBuiltInSchemeAsAWindow) {
  color__testreset();
  color__buildschemes();
  const int32_t count = color__schemecount();
  ASSERT_EQ(count, 169);
  const int32_t rows = (count + kcolumns - 1) / kcolumns;
  tbasicimage* sheet = img__new32(kw * kcolumns, kh * rows);
  for (int32_t y = 0; y < kh * rows; ++y)
    for (int32_t x = 0; x < kw * kcolumns; ++x) img__setpixel(sheet, y, x, 0xFF808080u);
  const int32_t ctx = fd__newcontext();
  fd__select(ctx);
  fd__setsurface(90, sheet);
  const int32_t font = fd__defaultfonts.normal;
  const int32_t bold = fd__defaultfonts.bold;
  for (int32_t i = 0; i < count; ++i) {
    std::string name;
    ASSERT_TRUE(color__schemename(i, name));
    SCOPED_TRACE(name);
    // The data must read by itself: the guard changes nothing in either set.
    tvirtualinfo st, ti;
    color__schemebyname("?" + name, &st, &ti, generatorcolors);
    for (const tvirtualinfo* s : {&st, &ti}) {
      tvirtualinfo g = *s;
      gui__ensuresetcontrast(g);
      EXPECT_EQ(g.textcolor, s->textcolor) << "text on background";
      EXPECT_EQ(g.highlightcolor, s->highlightcolor) << "highlight on background";
      EXPECT_EQ(g.texthighlightcolor, s->texthighlightcolor) << "text on highlight";
    }

    gui__applylooks("?" + name, "Traditional 2", kframe);
    const int32_t cx = (i % kcolumns) * kw + 4, cy = (i / kcolumns) * kh + 4;
    const tarea win{cx, cy, cx + kw - 9, cy + kh - 9};
    const tarea clip = win;
    paintframe(clip, win, kframe);
    const tarea inner{win.left + kframe, win.top + kframe, win.right - kframe, win.bottom - kframe};
    const tarea title{inner.left, inner.top, inner.right, inner.top + 17};
    fd__drawfill(clip, title, titleset.back);
    text(clip, title, title.left + 4, title.top + 2, titleset.textcolor, name, bold);
    const tarea body{inner.left, title.bottom + 1, inner.right, inner.bottom};
    fd__drawfill(clip, body, standardset.back);
    const tarea line1{body.left + 4, body.top + 3, body.right - 4, body.top + 18};
    text(clip, body, line1.left, line1.top, standardset.textcolor, "Text on the window", font);
    const tarea hl{body.left + 2, body.top + 21, body.right - 2, body.top + 38};
    fd__drawfill(clip, hl, standardset.highlightcolor);
    text(clip, hl, hl.left + 2, hl.top + 1, standardset.texthighlightcolor, "Selected row", font);
    const tarea button{body.left + 4, body.top + 43, body.left + 90, body.top + 62};
    fd__drawfill(clip, button, standardset.hovercolor);
    fd__drawframe(clip, button, standardset.edgecolor, 255);
    text(clip, button, button.left + 6, button.top + 2, standardset.textcolor, "Hover", font);
    text(clip, body, body.left + 100, body.top + 45, standardset.textdisablecolor, "Disabled", font);

    EXPECT_GT(inkin(sheet, tarea{title.left + 2, title.top, title.right, title.bottom}, titleset.back), 10);
    EXPECT_GT(inkin(sheet, line1, standardset.back), 10);
    EXPECT_GT(inkin(sheet, tarea{hl.left + 1, hl.top + 1, hl.right - 1, hl.bottom - 1}, standardset.highlightcolor), 10);
  }
  fd__setsurface(90, nullptr);
  fd__free(ctx);
  const std::string dir = tw__testdir("looks_sheet");
  tstr8* png = str__new();
  std::string error;
  ASSERT_TRUE(img__todata(sheet, png, "png", error)) << error;
  tw__writeall(dir + "/schemes.png", png->text());
  obj__freeandnil(png);
  obj__freeandnil(sheet);
  color__testreset();
}

}  // namespace
