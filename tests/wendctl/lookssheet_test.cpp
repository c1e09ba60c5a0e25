// The controls on the real looks: a window with a header, a toolbar (a button, a separator and a
// disabled button), a list with a heading, a selected, a hovered and a disabled row, and its scroll
// bar, painted under several built-in colour schemes through the settings apply. Each fill is the
// appearance set's colour the controls' colour rules name for it: the selection the standard set's
// highlight, the hovered row, the heading and the thumb its hover shade, the separator the title
// set's line shade; a disabled current row has no fill. The windows are kept side by side in
// testdata/ctl_looks/controls.png.
#include "ctltest.h"
#include "support/testutil.h"
#include "wendgui/menudata.h"
#include "wendimg/access.h"
#include "wendimg/dispatch.h"
#include "wendroot/str.h"
#include "wendroot/vars8.h"

namespace {

class LooksSheet : public CtlTest {};

TEST_F(LooksSheet, ControlsPaintWithTheAppearanceSets) {
  const char* schemes[] = {"?Default", "?Light and Blue", "?White", "?Deep Green", "?Gold", "?Black and Pink"};
  constexpr int32_t kw = 800, kh = 600, columns = 3;  // the whole window system
  tbasicimage* sheet = img__new32(kw * columns, kh * 2);

  tbasictoolbar* header = main->toolbar();
  header->setcaption("Looks");
  tbasictoolbar* bar = main->secondtoolbar();
  bar->addbutton("Play", 0, 0, "play", "");
  const int32_t sep = bar->addsep();
  bar->addbuttonstate("Stop", 0, 0, "stop", "", false, true, false);
  tbasicmenu* list = main->menu();
  tstr8* b = str__new();
  gui__menustart(b);
  gui__menuheading(b, 0, "Songs", "");
  for (int i = 1; i < 40; ++i)
    gui__menuitem(b, 0, "Song " + std::to_string(i), "", "s" + std::to_string(i), 100, 100000, i != 5);
  gui__menufinish(b);
  list->setitems(b);
  obj__freeandnil(b);

  for (int32_t k = 0; k < (int32_t)std::size(schemes); ++k) {
    SCOPED_TRACE(schemes[k]);
    gui__sysstore()->settext("colorname", schemes[k]);
    gui__applysettings();
    list->select(2, 1);
    list->sethotindex(3);
    paint();
    // Row fills, sampled near the right end of the rows, left of the scroll bar.
    const int32_t fillx = list->scrollbar->area.left - 10;
    auto rowfill = [&](int32_t item) {
      for (int32_t r = 0; r < list->rowtablecount; ++r)
        if (list->rowtable[3 * r] == item)
          return back(fillx, list->area.top + (list->rowtable[3 * r + 1] + list->rowtable[3 * r + 2]) / 2);
      ADD_FAILURE() << "row " << item << " not drawn";
      return 0u;
    };
    // Text in the disabled look (the toolbar's "Stop", disabled rows) leaves no opacity behind:
    // every fill is opaque.
    EXPECT_EQ(rowfill(0), rgb(standardset.shade6));          // heading: hover shade
    EXPECT_EQ(rowfill(2), rgb(standardset.highlightcolor));  // selection
    EXPECT_EQ(rowfill(3), rgb(standardset.shade6));          // hovered row
    EXPECT_EQ(rowfill(4), rgb(standardset.backgroundcolor));
    list->select(5, 1);  // a disabled row gets no fill, even when current
    paint();
    EXPECT_EQ(rowfill(5), rgb(standardset.backgroundcolor));
    list->select(2, 1);
    paint();
    // The thumb's middle, and the separator's line down the middle of its slot.
    tbasicscrollbar* sb = list->scrollbar;
    ASSERT_TRUE(sb->visible);
    EXPECT_EQ(back((sb->area.left + sb->area.right) / 2, sb->area.top + sb->thumb.top + 5), rgb(standardset.shade6));
    const tarea& c = bar->items[sep].contentrect;
    EXPECT_EQ(back(bar->area.left + (c.left + c.right) / 2, bar->area.top + (c.top + c.bottom) / 2),
              rgb(titleset.shade5));
    EXPECT_NE(titleset.shade5, titleset.back);

    const int32_t ox = (k % columns) * kw, oy = (k / columns) * kh;
    for (int32_t y = 0; y < kh; ++y)
      for (int32_t x = 0; x < kw; ++x) img__setpixel(sheet, oy + y, ox + x, 0xFF000000u | back(x, y));
  }
  tstr8* png = str__new();
  std::string error;
  ASSERT_TRUE(img__todata(sheet, png, "png", error)) << error;
  tw__writeall(tw__testdir("ctl_looks") + "/controls.png", png->text());
  obj__freeandnil(png);
  obj__freeandnil(sheet);
}

}  // namespace
