// The GUI unit's small routines: paths against a base folder, texts, geometry, the percentage,
// screen capture and colour picking, and the eco-mode throttle.
#include <map>

#include "wendgui/guitest.h"
#include "wendimg/access.h"
#include "wendimg/image.h"
#include "wendroot/str.h"
#include "wendroot/str8.h"
#include "wendshell/monitors.h"
#include "wendshell/rootservices.h"

namespace {

TEST(GuiPaths, RelativeAndAbsoluteAgainstABase) {
  struct row {
    const char* path;
    const char* base;
    const char* relative;
  };
  const row rel[] = {
      {"c:\\a\\b\\f.txt", "c:\\a\\x.txt", "b\\f.txt"},
      {"c:\\a\\b\\f.txt", "c:\\a\\c\\x.txt", "..\\b\\f.txt"},
      {"c:\\a\\b\\f.txt", "C:\\A\\c\\d\\x.txt", "..\\..\\b\\f.txt"},
      {"c:/a/b/f.txt", "c:/a/c/x.txt", "..\\b/f.txt"},
      {"c:\\q\\f.txt", "c:\\a\\c\\x.txt", "..\\..\\q\\f.txt"},
      {"c:\\a\\b\\f.txt", "d:\\a\\x.txt", "c:\\a\\b\\f.txt"},  // another drive stays absolute
      {"c:\\a\\f.txt", "a\\x.txt", "c:\\a\\f.txt"},            // not a drive base: unchanged
  };
  for (const auto& r : rel) {
    std::string out = "junk";
    gui__relativepath(r.path, r.base, out);
    EXPECT_EQ(out, r.relative) << r.path << " against " << r.base;
  }
  const row abs[] = {
      {"..\\b\\f.txt", "c:\\a\\c\\x.txt", "c:\\a\\b\\f.txt"},
      {"f.txt", "c:\\a\\x.txt", "c:\\a\\f.txt"},
      {"e:\\z\\f.txt", "c:\\a\\x.txt", "e:\\z\\f.txt"},
      {"..\\..\\f.txt", "c:\\a\\c\\x.txt", "c:\\f.txt"},
      {"../b/f.txt", "c:/a/c/x.txt", "c:/a/b/f.txt"},
      // ".." after a name climbs out of that name, in order (not a second level of the base).
      {"..\\a\\..\\b.txt", "c:\\r\\s\\x.txt", "c:\\r\\b.txt"},
      {"..\\.\\b\\..\\..\\f.txt", "c:\\r\\s\\t\\x.txt", "c:\\r\\f.txt"},
      // More levels than the base has: the path stays as it is.
      {"..\\..\\..\\f.txt", "c:\\a\\c\\x.txt", "..\\..\\..\\f.txt"},
      {"..\\f.txt", "nodrive\\x.txt", "..\\f.txt"},
  };
  for (const auto& r : abs) {
    std::string out;
    gui__absolutepath(r.path, r.base, out);
    EXPECT_EQ(out, r.relative) << r.path << " against " << r.base;
  }
  // A relative path made against a base comes back to the same absolute path.
  for (const char* p : {"c:\\a\\b\\f.txt", "c:\\x\\y\\z.txt", "c:\\a\\c\\g.txt"}) {
    std::string r, a;
    gui__relativepath(p, "c:\\a\\c\\d\\base.txt", r);
    gui__absolutepath(r, "c:\\a\\c\\d\\base.txt", a);
    EXPECT_EQ(a, p) << r;
  }
}

TEST(GuiTexts, SlicingCasingAndLines) {
  std::string out;
  gui__midtext("abcdef", out, 2, 3);
  EXPECT_EQ(out, "bcd");
  gui__midtext("abcdef", out, -5, 2);
  EXPECT_EQ(out, "ab");
  gui__midtext("abcdef", out, 5, 100);
  EXPECT_EQ(out, "ef");
  gui__midtext("abcdef", out, 7, 1);
  EXPECT_EQ(out, "");
  gui__midtext("abcdef", out, 1, 0);
  EXPECT_EQ(out, "");
  gui__midtext("abcdef", out, 1, INT64_MAX);
  EXPECT_EQ(out, "abcdef");
  EXPECT_EQ(gui__charat64("abc", 0), 'a');
  EXPECT_EQ(gui__charat64("abc", 3), 'c');
  EXPECT_EQ(gui__charat64("abc", 4), 0);
  EXPECT_EQ(gui__charat64("", 1), 0);

  gui__namecase("hello WORLD 3d-x", out);
  EXPECT_EQ(out, "Hello World 3d-X");
  gui__namecase("\xe9t\xc9 o'neil", out);  // bytes past ASCII are left, and count as separators
  EXPECT_EQ(out, "\xe9T\xc9 O'Neil");

  const char buf[8] = {'a', 'b', 0, 'c', 'd', 'e', 'f', 'g'};
  gui__textfrombuffer(buf, out, 8);
  EXPECT_EQ(out, "ab");
  gui__textfrombuffer(buf + 3, out, 5);  // no terminator within the size
  EXPECT_EQ(out, "cdefg");
  EXPECT_TRUE(gui__stripcontrolchars(std::string("a\tb\0c\x1f!", 7), out));
  EXPECT_EQ(out, "abc!");

  gui__firstline("one\r\ntwo", out);
  EXPECT_EQ(out, "one");
  gui__firstline("solo", out);
  EXPECT_EQ(out, "solo");
  gui__firstnonemptyline("\r\n\n\r  x\r\ny", out);
  EXPECT_EQ(out, "  x");
  gui__firstnonemptyline("\r\n\r\n", out);
  EXPECT_EQ(out, "");

  tstr8* src = str__new();
  tstr8* dst = str__new();
  src->settext("\n\r\nfirst\nsecond");
  EXPECT_TRUE(gui__nextnonemptyline(src, dst));
  EXPECT_EQ(dst->text(), "first");
  src->settext("\r\n\n");
  EXPECT_FALSE(gui__nextnonemptyline(src, dst));
  EXPECT_EQ(dst->text(), "");
  obj__freeandnil(src);
  obj__freeandnil(dst);

  std::string ref = "a";
  EXPECT_FALSE(gui__setrefchanged(ref, "a"));
  EXPECT_TRUE(gui__setrefchanged(ref, "b"));
  EXPECT_EQ(ref, "b");
  static const uint8_t table[5] = {1, 2, 3, 4, 5};
  gui__blockref block;
  gui__makeblockref(table, 4, block);
  EXPECT_EQ(block.size, 5);
  EXPECT_EQ(block.address, table);
}

TEST(GuiGeometry, AreasAndPercentages) {
  const tarea a{10, 20, 30, 40};
  EXPECT_TRUE(gui__pointinrect(10, 20, a));
  EXPECT_TRUE(gui__pointinrect(30, 40, a));
  EXPECT_FALSE(gui__pointinrect(31, 40, a));
  EXPECT_FALSE(gui__pairinrect(tpoint{9, 30}, a));
  EXPECT_FALSE(gui__pointinrect(5, 5, tarea{5, 5, 4, 5}));  // not a valid area
  tarea e = a;
  gui__extendarea(e, 50, -3);
  EXPECT_EQ(e, (tarea{10, 20, 60, 40}));
  e = tarea{INT32_MAX - 1, 0, INT32_MAX - 1, 0};
  gui__extendarea(e, 0, 0);
  EXPECT_EQ(e.right, INT32_MAX - 1);

  struct {
    int64_t position, count;
    double percent;
  } rows[] = {{5, 11, 50}, {0, 0, 0}, {7, 1, 100}, {-3, 10, 0}, {10, 11, 100}, {1, 3, 50},
              {INT64_MAX, INT64_MAX, 100}};
  for (const auto& r : rows) EXPECT_DOUBLE_EQ(gui__percentof(r.position, r.count), r.percent) << r.position;
}

class GuiUtils : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    mon__scan();
  }
};

// The screen of this system cannot be read outside the program's own windows: a capture says so
// instead of handing back an image it never filled, and a colour pick over no window answers 0.
TEST_F(GuiUtils, ScreenCaptureReportsWhatItReallyCopied) {
  tbasicimage* img = img__new32(3, 3);
  ASSERT_NE(img, nullptr);
  EXPECT_FALSE(gui__capturescreen(0, 0, 0, 10, img));
  // The size rules still hold: a width below 1 means the whole desktop width.
  int32_t bits = 0, w = 0, h = 0;
  ASSERT_TRUE(img__getinfo(img, bits, w, h));
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 10);
  EXPECT_FALSE(gui__capturescreen(0, 0, 5000, 5000, img));
  ASSERT_TRUE(img__getinfo(img, bits, w, h));
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 1080);
  obj__freeandnil(img);
  tbasicimage* eight = img__new8(2, 2);
  EXPECT_FALSE(gui__capturescreen(0, 0, 1, 1, eight));  // only 24- and 32-bit images
  obj__freeandnil(eight);
  EXPECT_EQ(gui__pickcolorat(5, 5, false), 0);
}

TEST_F(GuiUtils, ColourPickOverAWindowReadsItsBackBuffer) {
  tbasicsystem* sys = obj__make<tbasicsystem>(120, 80);
  probe* main = gui__newprobe(sys, "main");
  main->setwindowkind(1);
  main->fill = 0x3366CC;
  sys->setshowstate('n');
  for (int i = 0; i < 3; i++) {
    advance(60);
    gui__runtimers();
    pump();
  }
  const int32_t x = sys->left() + 40, y = sys->top() + 30;
  EXPECT_EQ(gui__pickcolorfrom(x, y, false, true, main), 0x3366CC);
  plat__testsetpointer(x, y);
  EXPECT_EQ(gui__pickcolorfrom(0, 0, true, false, main), 0x3366CC);
  // Outside the window the screen would have to answer; it cannot here.
  EXPECT_EQ(gui__pickcolorfrom(sys->left() + 500, y, false, true, main), 0);
  obj__freeandnil(sys);
}

TEST_F(GuiUtils, EcoModeThrottlesPaintsOnlyAfterLongIdleness) {
  static std::map<std::string, std::string> s;
  s = {{"ecomode", "0"}};
  gui__settingsseam seam;
  seam.syssetting = [](const std::string& k) { return s.count(k) ? s[k] : std::string(); };
  gui__setsettingsseam(seam);
  idle__stampkey();
  int64_t next = 0;
  advance(3600000);
  EXPECT_TRUE(gui__ecomodeallows(next));  // off: always
  s["ecomode"] = "1";
  idle__stampkey();
  advance(600000);
  EXPECT_TRUE(gui__ecomodeallows(next));  // ten minutes idle: still every paint
  EXPECT_EQ(next, 0);
  advance(1);
  EXPECT_TRUE(gui__ecomodeallows(next));  // past ten minutes: two a second
  const int64_t first = time__ms64();
  EXPECT_EQ(next, first + 500);
  advance(499);
  EXPECT_FALSE(gui__ecomodeallows(next));
  advance(1);
  EXPECT_TRUE(gui__ecomodeallows(next));
  advance(1200000);  // past thirty minutes: one a second
  EXPECT_TRUE(gui__ecomodeallows(next));
  EXPECT_EQ(next, time__ms64() + 1000);
  advance(999);
  EXPECT_FALSE(gui__ecomodeallows(next));
  // The paint pipeline's throttle is this one, with a schedule of its own.
  EXPECT_TRUE(gui__ecomodeallows());
  EXPECT_FALSE(gui__ecomodeallows());
  idle__stampkey();  // the user is back
  EXPECT_TRUE(gui__ecomodeallows());
}

TEST_F(GuiUtils, NothingIsARichTextControlUntilTheControlsSaySo) {
  tbasicsystem* sys = obj__make<tbasicsystem>(50, 50);
  EXPECT_FALSE(gui__isywdcontrol(sys));
  EXPECT_EQ(gui__asywdcontrol(sys), nullptr);
  gui__setywdtest([](tobjectex* o) { return o->classis("tbasicsystem"); });
  EXPECT_TRUE(gui__isywdcontrol(sys));
  EXPECT_EQ(gui__asywdcontrol(sys), sys);
  EXPECT_FALSE(gui__isywdcontrol(nullptr));
  gui__setywdtest(nullptr);
  obj__freeandnil(sys);
}

}  // namespace
