// The colour-scheme editor: the list and its grid (gaps, lines, headings, columns 0), the six
// generators through the picker window (a confirmed pick always regenerates, a drag pick of an
// unchanged colour does not), saving into the custom slot the name gives (clamped to 0..9), into
// the pasted scheme or a scheme file (a bare name only), never for a built-in scheme, and the
// clipboard commands with "Unknown format" for text that is no scheme.
#include "colourtest.h"
#include "wendgui/clipboard.h"
#include "wendgui/dialogs.h"
#include "wendgui/looks.h"
#include "wendgui/syssettings.h"
#include "wendimg/colours.h"
#include "wendio/files.h"
#include "wendroot/vars8.h"

namespace {

std::vector<std::string>& messages() { return colourtest__msg().shown; }

class SchemeEditor : public ColourTest {
 protected:
  tbasiccontrol* b = nullptr;
  tbasiccolors* ed = nullptr;
  void SetUp() override {
    ColourTest::SetUp();
    b = board(tarea{10, 10, 609, 589});
    ed = new tbasiccolors();
    ed->createwith(b);
    ed->setbounds(tarea{20, 20, 419, 579});  // 400 wide, no border
  }
  int32_t row(int32_t code) {
    int32_t r = -1;
    EXPECT_TRUE(ed->findcode(code, r)) << code;
    return r;
  }
  int32_t code(int32_t c) { return ed->rowcolor(row(c)); }
  // A click in the middle of a row's cell.
  void clickrow(int32_t code) {
    const tarea& r = ed->rowrects[row(code)];
    click(ed, 20 + (r.left + r.right) / 2, 20 + (r.top + r.bottom) / 2);
  }
  static void apply(const std::string& scheme) {
    gui__sysstore()->settext("colorname", scheme);
    gui__applysettings();
  }
  static void write(const std::string& path, const std::string& text) {
    tstr8* s = str__newtext(text);
    std::string err;
    EXPECT_TRUE(io__writefile(path, s, err)) << path << " " << err;
    obj__freeandnil(s);
  }
};

// The generated colours for a group and style from one colour, as the generators define them.
struct generated {
  int32_t frame1, frame2, values[9];
};
generated reference(int32_t c, const std::string& style) {
  generated g{};
  g.frame1 = rgb__shade(c, -80);
  g.frame2 = rgb__shade(c, 20);
  if (rgb__grey(g.frame2) < rgb__grey(g.frame1)) std::swap(g.frame1, g.frame2);
  const int32_t t = rgb__shade(c, -120);
  const int32_t back = style == "dark" ? rgb__shade(c, -40) : style == "light" ? rgb__shade(c, 30) : rgb__shade(c, 0);
  const int32_t hi = rgb__shade(t, style == "dark" ? 20 : 10);
  const int32_t texthi = rgb__shade(back, style == "dark" ? 50 : 30);
  const int32_t v[9] = {back, rgb__shade(back, -30), hi, hi, t, texthi, rgb__shade(back, -80), rgb__shade(back, -40),
                        rgb__shade(back, -50)};
  std::copy(v, v + 9, g.values);
  return g;
}

TEST_F(SchemeEditor, ListAndGrid) {
  ed->buildlist();
  EXPECT_EQ(ed->rowcount, 30);
  EXPECT_EQ(ed->columns, 2);
  EXPECT_TRUE(ed->followscheme);
  const int32_t codes[] = {1, 2, 100, 108, 50, 58, 200, 205};
  for (int32_t c : codes) EXPECT_GE(row(c), 0);
  EXPECT_EQ(ed->rows[row(104)].hint, "Title text color");
  EXPECT_EQ(ed->rows[row(57)].hint, "Standard disable color");
  paint();
  const int32_t lh = gui__standardheights().tallrowheight, g = 2, w = (400 - 3 * g) / 2;
  // The first heading starts at the top; items flow two to a line, a gap apart; a heading after
  // an item comes 3 pixels lower still.
  EXPECT_EQ(ed->rowrects[0].top, 0);
  EXPECT_EQ(ed->rowrects[0].right, 399);
  const tarea f1 = ed->rowrects[row(1)], f2 = ed->rowrects[row(2)];
  EXPECT_EQ(f1.left, g);
  EXPECT_EQ(f1.top, lh + g);
  EXPECT_EQ(f1.right, g + w - 1);
  EXPECT_EQ(f1.bottom, 2 * lh + g - 1);
  EXPECT_EQ(f2.left, 2 * g + w);
  EXPECT_EQ(f2.top, f1.top);
  EXPECT_EQ(ed->rowrects[3].top, f1.top + lh + g + 3);  // "Title Colors"
  EXPECT_EQ(ed->rowrects[row(102)].top, ed->rowrects[row(100)].top + lh + g);
  // A cell shows its colour and a frame in the background colour.
  ed->setcodecolor(1, 0x2040C0);
  paint();
  EXPECT_EQ(back(20 + f1.left + 4, 20 + (f1.top + f1.bottom) / 2), rgb(0x2040C0));
  // The height the layout finds: the last line's top, its height and a gap.
  const tarea last = ed->rowrects[ed->lastrow];
  EXPECT_EQ(ed->wantedheight(400), 2 + last.top + lh + g);
  // Columns 0: all items between two headings share one line.
  ed->setcolumns(0);
  EXPECT_EQ(ed->columns, 0);
  ed->arrange(false, 400);
  for (int32_t c = 101; c <= 108; ++c) EXPECT_EQ(ed->rowrects[row(c)].top, ed->rowrects[row(100)].top) << c;
  ed->setcolumns(900);
  EXPECT_EQ(ed->columns, 500);
}

TEST_F(SchemeEditor, GeneratorsThroughThePicker) {
  ed->buildlist();
  ed->followscheme = false;
  paint();
  const int32_t c = rgb__make(90, 140, 200);
  colourtest__dlg().confirm = true;
  colourtest__dlg().colour = c;
  clickrow(203);  // "All in one"
  EXPECT_EQ(colourtest__dlg().pickruns, 1);
  const generated g = reference(c, "");
  EXPECT_EQ(code(203), c);
  EXPECT_EQ(code(1), g.frame1);
  EXPECT_EQ(code(2), g.frame2);
  for (int32_t k = 0; k < 9; ++k) {
    EXPECT_EQ(code(50 + k), g.values[k]) << 50 + k;
    EXPECT_EQ(code(100 + k), g.values[k]) << 100 + k;
  }
  EXPECT_TRUE(ed->modified);
  // The same colour picked again still regenerates; a drag pick of an unchanged colour does not.
  ed->setcodecolor(50, 0);
  clickrow(203);
  EXPECT_EQ(code(50), g.values[0]);
  ed->setcodecolor(50, 0);
  ed->setrowcolor(row(203), c, false);
  EXPECT_EQ(code(50), 0);
  // "Dark + Light": the title background 40 darker, the standard one 30 lighter.
  const int32_t d = rgb__make(120, 120, 120);
  colourtest__dlg().colour = d;
  clickrow(204);
  EXPECT_EQ(code(100), rgb__make(80, 80, 80));
  EXPECT_EQ(code(50), rgb__make(150, 150, 150));
  EXPECT_EQ(code(104), reference(d, "dark").values[4]);
  EXPECT_EQ(code(55), reference(d, "light").values[5]);
  // A group generator sets its own group only.
  const int32_t before = code(50);
  colourtest__dlg().colour = rgb__make(10, 200, 30);
  clickrow(201);
  EXPECT_EQ(code(100), reference(rgb__make(10, 200, 30), "").values[0]);
  EXPECT_EQ(code(50), before);
  // A cancelled picker changes nothing.
  colourtest__dlg().confirm = false;
  ed->modified = false;
  clickrow(1);
  EXPECT_FALSE(ed->modified);
}

TEST_F(SchemeEditor, DragOutPicksTheScreenAndHoverShowsHints) {
  bufferpicks();
  ed->buildlist();
  ed->followscheme = false;
  auto* probe = gui__newprobe(b, "probe");
  probe->fill = 0x4080C0;
  probe->setbounds(tarea{450, 100, 549, 199});
  paint();
  const tarea r = ed->rowrects[row(55)];
  move(ed, 20 + r.left + 5, 20 + r.top + 5);
  EXPECT_EQ(ed->hintoverride, "Standard text highlight color");
  move(ed, 20 + 399, 20 + ed->rowrects[0].top + 3);
  EXPECT_EQ(ed->hintoverride, "Window frame colors");
  press(ed, 20 + r.left + 5, 20 + r.top + 5);
  EXPECT_EQ(ed->selected, row(55));
  move(ed, 500, 150);
  EXPECT_EQ(code(55), 0x4080C0);
  release(ed, 500, 150);
  EXPECT_EQ(ed->selected, -1);
  EXPECT_EQ(colourtest__dlg().pickruns, 0);  // the drag left the cell: no picker
}

TEST_F(SchemeEditor, CustomSlotsClampAndBuiltInsAreNotSaved) {
  ed->buildlist();
  ed->followscheme = false;
  ed->setcodecolor(54, 0x123456);
  const std::string text = ed->schemetext();
  tvars8* store = gui__sysstore();
  ed->command("?custom12", false);
  EXPECT_EQ(store->gettext("?custom9"), text);
  ed->command("?custom-1", false);
  EXPECT_EQ(store->gettext("?custom0"), text);
  ed->command("?CUSTOM4", false);
  EXPECT_EQ(store->gettext("?custom4"), text);

  // Following the scheme: the list loads the current scheme at the first timer, and a change is
  // saved into the custom slot and applied within one timer.
  apply("?custom4");
  ed->followscheme = true;
  ed->runtimer();
  EXPECT_EQ(ed->schemename, "?custom4");
  EXPECT_EQ(code(54), 0x123456);
  int32_t applies = applycount;
  ed->setcodecolor(54, 0x654321);
  ed->runtimer();
  EXPECT_FALSE(ed->modified);
  int32_t saved = 0;
  EXPECT_TRUE(color__schemevalue(store->gettext("?custom4"), 54, saved));
  EXPECT_EQ(saved, 0x654321);
  EXPECT_GT(applycount, applies);
  // A built-in scheme: the swatches change, nothing is saved or applied.
  apply("?Gold");
  ed->runtimer();
  EXPECT_EQ(ed->schemename, "?Gold");
  applies = applycount;
  const std::string storetext = str__text(obj__selfref(store->astext()));
  ed->setcodecolor(54, 0x00FF00);
  ed->runtimer();
  EXPECT_EQ(code(54), 0x00FF00);
  EXPECT_EQ(applycount, applies);
  EXPECT_EQ(str__text(obj__selfref(store->astext())), storetext);
}

TEST_F(SchemeEditor, SchemeFilesOnlyInsideTheSchemesFolder) {
  ed->buildlist();
  ed->followscheme = false;
  ed->setcodecolor(50, 0x010203);
  const std::string folder = gui__folder("schemes");
  ASSERT_FALSE(folder.empty());
  write(folder + "mine.ycs", "col2050000000000");
  write(folder.substr(0, folder.size() - 8) + "outside.ycs", "keep");  // beside "schemes\"
  ed->command("mine", false);
  EXPECT_EQ(io__readtext(folder + "mine.ycs"), ed->schemetext());
  // A name that would leave the folder writes nothing; a file that is not there is not made.
  for (const char* bad : {"..\\outside", "../outside", "sub\\..\\..\\outside", "c:outside"}) ed->command(bad, false);
  EXPECT_EQ(io__readtext(folder.substr(0, folder.size() - 8) + "outside.ycs"), "keep");
  ed->command("absent", false);
  EXPECT_FALSE(io__fileexists(folder + "absent.ycs"));
}

TEST_F(SchemeEditor, ClipboardCommands) {
  ed->buildlist();
  ed->followscheme = false;
  ed->setcodecolor(104, 0xABCDEF);
  const std::string text = ed->schemetext();
  ed->command("?copy", false);
  std::string clip;
  clip__gettext(clip);
  EXPECT_EQ(clip, text);
  ed->command("?copy.hex", false);
  clip__gettext(clip);
  std::string col3;
  color__tocol3(text, col3);
  EXPECT_EQ(clip, col3);
  ASSERT_EQ(clip.compare(0, 5, "(col3"), 0);

  // Paste and use: text that is no scheme says so and changes nothing.
  tvars8* store = gui__sysstore();
  const std::string before = str__text(obj__selfref(store->astext()));
  clip__settext("not a scheme");
  ed->command("?pasteuse.hex", true);
  EXPECT_EQ(messages(), std::vector<std::string>{"Unknown format"});
  EXPECT_EQ(str__text(obj__selfref(store->astext())), before);
  clip__settext(col3);
  ed->command("?pasteuse.hex", true);
  EXPECT_EQ(store->gettext("colorname"), "?paste_and_use");
  int32_t v = 0;
  EXPECT_TRUE(color__schemevalue(store->gettext("?paste_and_use"), 104, v));
  EXPECT_EQ(v, 0xABCDEF);
  ed->command("?darken.hex", true);
  EXPECT_TRUE(color__schemevalue(store->gettext("?paste_and_use"), 104, v));
  EXPECT_NE(v, 0xABCDEF);

  // Paste into the list asks first.
  messages().clear();
  ed->setcodecolor(104, 0);
  ed->command("?paste.hex", false);
  EXPECT_EQ(messages(),
            std::vector<std::string>{"Replace current color scheme with Clipboard color scheme? [Replace]"});
  EXPECT_EQ(code(104), 0);
  colourtest__msg().queryanswer = true;
  ed->command("?paste.hex", false);
  EXPECT_EQ(code(104), 0xABCDEF);
  clip__settext("nonsense");
  messages().clear();
  ed->command("?paste", false);
  EXPECT_EQ(messages().back(), "Unknown format");

  // Save As: the prompt offers "ycs;"; without a prompt nothing happens.
  clip__settext(col3);
  ed->command("?pastenew.hex", true);
  EXPECT_EQ(colourtest__dlg().savefileruns, 1);
  EXPECT_EQ(colourtest__dlg().formats, "ycs;");
  const std::string file = gui__folder("schemes") + "Pasted.ycs";
  colourtest__dlg().confirm = true;
  colourtest__dlg().file = file;
  ed->command("?pastenew.hex", true);
  std::string parsed;
  ASSERT_TRUE(color__parsescheme(col3, parsed));
  EXPECT_EQ(io__readtext(file), parsed);
  EXPECT_EQ(store->gettext("colorname"), "Pasted");
}

// "Paste New..." offers next the last file it wrote: a name whose write failed, or whose paste was
// no scheme, is not offered again.
TEST_F(SchemeEditor, PasteNewOffersOnlyAFileItWrote) {
  const std::string folder = gui__folder("schemes");
  ed->buildlist();
  std::string col3;
  color__tocol3(ed->schemetext(), col3);
  write(folder + "blocker", "not a folder");  // a file where the name wants a folder: the write fails
  colourtest__dlg().confirm = true;
  clip__settext(col3);
  colourtest__dlg().file = folder + "Kept.ycs";
  ed->command("?pastenew.hex", true);
  ASSERT_TRUE(io__fileexists(folder + "Kept.ycs"));
  struct {
    std::string clip, file, shown;
  } const cases[] = {
      {col3, folder + "blocker\\Lost.ycs", ""},
      {"nonsense", folder + "Other.ycs", "Unknown format"},
  };
  for (const auto& c : cases) {
    messages().clear();
    clip__settext(c.clip);
    colourtest__dlg().file = c.file;
    ed->command("?pastenew.hex", true);
    ASSERT_EQ(messages().size(), 1u) << c.file;
    if (!c.shown.empty()) {
      EXPECT_EQ(messages()[0], c.shown);
    }
    EXPECT_FALSE(io__fileexists(c.file)) << c.file;
    colourtest__dlg().confirm = false;
    ed->command("?pastenew.hex", true);
    EXPECT_EQ(colourtest__dlg().offered, folder + "Kept.ycs") << c.file;
    colourtest__dlg().confirm = true;
  }
  io__deletefile(folder + "blocker");
  io__deletefile(folder + "Kept.ycs");
}

}  // namespace
