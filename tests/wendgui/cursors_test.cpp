// Cursor schemes: the recolour rule on literal pixels, the stored scheme name, colour cursors written as
// cursor files that the system's own icon tool lists and extracts, the "!" names following the colour
// scheme, and a contact sheet of both templates in every colour name (testdata/looks_cursors/
// cursors.png under the build tree).
#include <cstdlib>

#include "platform/core/testing_files.h"
#include "wendgui/guitest.h"
#include "wendgui/cursordata.inc"
#include "wendgui/cursors.h"
#include "wendgui/looks.h"
#include "wendgui/syssettings.h"
#include "wendimg/access.h"
#include "wendimg/colours.h"
#include "wendimg/dispatch.h"
#include "wendimg/ico.h"
#include "wendimg/image.h"
#include "wendio/files.h"
#include "wendroot/str.h"
#include "wendshell/storage.h"
#include "wendzip/zip.h"

namespace {

std::string settingsfile(const std::string& name) {
  std::string path;
  app__settingsfile(name, path);
  return path;
}
std::string readfile(const std::string& path) {
  tstr8* b = str__new();
  std::string err;
  std::string t = io__readfile(path, b, err) ? str__text(b) : std::string("<missing>");
  obj__freeandnil(b);
  return t;
}
void writetext(const std::string& path, const std::string& text) {
  std::string err;
  ASSERT_TRUE(io__writetextfile(path, text, err)) << err;
}

class Cursors : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (!img__started()) img__start();
    gui__cursorstestreset();
    gui__installcursors();
  }
};

TEST_F(Cursors, RecolourLiteralPixels) {
  tbasicimage* img = img__new32(5, 1);
  // Blue, green, red, alpha per pixel: pure red, half red, white, black, mid grey.
  const uint8_t in[5][3] = {{0, 0, 255}, {0, 0, 128}, {255, 255, 255}, {0, 0, 0}, {128, 128, 128}};
  for (int x = 0; x < 5; ++x) {
    uint8_t* p = img__rowbytes(img, 0) + x * 4;
    p[0] = in[x][0];
    p[1] = in[x][1];
    p[2] = in[x][2];
  }
  const int32_t outline = rgb__make(10, 20, 200), fill = rgb__make(255, 100, 0);
  gui__cursorrecolour(img, outline, fill);
  auto px = [&](int x) { return img__rowbytes(img, 0) + x * 4; };
  EXPECT_EQ(px(0)[3], 0);  // pure red: fully transparent
  EXPECT_EQ(px(1)[3], 127);
  EXPECT_EQ(px(1)[2], (10 * 127) >> 8);
  EXPECT_EQ(px(1)[0], (200 * 127) >> 8);
  // White takes the fill and black the outline, each channel times 255/256.
  EXPECT_EQ(px(2)[2], 254);
  EXPECT_EQ(px(2)[1], (255 * 100) >> 8);
  EXPECT_EQ(px(2)[0], 0);
  EXPECT_EQ(px(2)[3], 255);
  EXPECT_EQ(px(3)[2], (255 * 10) >> 8);
  EXPECT_EQ(px(3)[0], (255 * 200) >> 8);
  EXPECT_EQ(px(4)[2], (127 * 10 + 128 * 255) >> 8);
  EXPECT_EQ(px(4)[1], (127 * 20 + 128 * 100) >> 8);
  obj__freeandnil(img);
}

TEST_F(Cursors, StoredSchemeNames) {
  std::string name, file;
  gui__cursorscheme(name, file);
  EXPECT_EQ(name, "default");
  EXPECT_EQ(file, "");
  writetext(settingsfile("sys-settings.cur.inf"), "Blue");
  gui__cursorscheme(name, file);
  EXPECT_EQ(name, "blue");
  EXPECT_EQ(file, settingsfile("sys-settings.cur"));
  writetext(settingsfile("sys-settings.cur.inf"), "magenta");
  gui__cursorscheme(name, file);
  EXPECT_EQ(name, "default");
  writetext(settingsfile("sys-settings.cur.inf"), "custom");
  gui__cursorscheme(name, file);
  EXPECT_EQ(file, settingsfile("prg-settings.cur"));
  // "custom" without a stored file falls back to the standard arrow.
  gui__usecursor("custom", nullptr);
  EXPECT_EQ(gui__cursorhandle(2), win____LoadCursorA(nullptr, IDC_ARROW));
  EXPECT_EQ(gui__syssetting("cursorname"), "");  // before the first apply the start values answer
}

TEST_F(Cursors, AColourCursorThatCannotBeWrittenKeepsTheSchemeInUse) {
  gui__usecursor("green", nullptr);
  ASSERT_EQ(readfile(settingsfile("sys-settings.cur.inf")), "green");
  const std::string green = readfile(settingsfile("sys-settings.cur"));
  // Every open of the cursor file's temporary name fails (the writer tries more than once).
  plat__testfail("CreateFileA", ERROR_ACCESS_DENIED, 100, ".~save-");
  gui__usecursor("blue", nullptr);
  plat__testfailreset();
  std::string name, file;
  gui__cursorscheme(name, file);
  EXPECT_EQ(name, "green");  // not "blue" over a file that still holds the green arrow
  EXPECT_TRUE(readfile(settingsfile("sys-settings.cur")) == green);
  gui__usecursor("blue", nullptr);
  gui__cursorscheme(name, file);
  EXPECT_EQ(name, "blue");
  EXPECT_FALSE(readfile(settingsfile("sys-settings.cur")) == green);
}

TEST_F(Cursors, TheDesktopsPointerSizeIsTheCursorSize) {
  unsetenv("XCURSOR_SIZE");
  gui__usecursor("blue", nullptr);
  gui__loadcursor(false);
  EXPECT_EQ(gui__cursorsize(), 32);  // the desktop sets none
  setenv("XCURSOR_SIZE", "48", 1);
  gui__checkcursorsize();  // the periodic check notices the change
  EXPECT_EQ(gui__cursorsize(), 48);
  unsetenv("XCURSOR_SIZE");
  gui__checkcursorsize();
  EXPECT_EQ(gui__cursorsize(), 32);
}

TEST_F(Cursors, ColourCursorFilesReadBackByTheSystemTool) {
  gui__usecursor("Blue", nullptr);
  EXPECT_EQ(readfile(settingsfile("sys-settings.cur.inf")), "blue");
  const std::string data = readfile(settingsfile("sys-settings.cur"));
  ASSERT_GT(data.size(), 1000u);
  // Our own reader: a 128-pixel cursor whose fill is the blue of the colour name.
  tbasicimage* img = img__new32(1, 1);
  tstr8* s = str__newtext(data);
  std::string err;
  int32_t hx = -1, hy = -1;
  ASSERT_TRUE(ico__readentry(img, s, hx, hy));
  EXPECT_EQ(img__width(img), 128);
  obj__freeandnil(s);
  obj__freeandnil(img);

  // The system's icon tool lists the cursor and extracts it as PNG.
  const std::string dir = tw__testdir("looks_cursorfile");
  tw__writeall(dir + "/blue.cur", data);
  const std::string list = dir + "/list.txt";
  ASSERT_EQ(std::system(("icotool -l '" + dir + "/blue.cur' > '" + list + "'").c_str()), 0);
  const std::string listed = tw__readall(list);
  EXPECT_NE(listed.find("--cursor"), std::string::npos) << listed;
  EXPECT_NE(listed.find("--width=128"), std::string::npos) << listed;
  ASSERT_EQ(std::system(("icotool -x -o '" + dir + "/blue.png' '" + dir + "/blue.cur'").c_str()), 0);
  tbasicimage* back = img__new32(1, 1);
  tstr8* png = str__newtext(tw__readall(dir + "/blue.png"));
  ASSERT_TRUE(img__fromdata(back, png, err)) << err;
  EXPECT_EQ(img__width(back), 128);
  obj__freeandnil(png);
  obj__freeandnil(back);
}

TEST_F(Cursors, SchemeNamesFollowTheColourScheme) {
  standardset.hovercolor = rgb__make(200, 10, 10);
  gui__usecursor("!hover", nullptr);
  gui__loadcursor(false);
  const std::string first = readfile(settingsfile("sys-settings.cur"));
  // Same colours: nothing is made again.
  gui__refreshschemecursor();
  EXPECT_EQ(readfile(settingsfile("sys-settings.cur")), first);
  standardset.hovercolor = rgb__make(10, 200, 10);
  gui__refreshschemecursor();
  EXPECT_NE(readfile(settingsfile("sys-settings.cur")), first);
  // A fixed colour name is not made again when the scheme changes.
  gui__usecursor("blue", nullptr);
  gui__loadcursor(false);
  const std::string blue = readfile(settingsfile("sys-settings.cur"));
  standardset.hovercolor = rgb__make(1, 2, 3);
  gui__refreshschemecursor();
  EXPECT_EQ(readfile(settingsfile("sys-settings.cur")), blue);
  standardset = tvirtualinfo{};
}

TEST_F(Cursors, ContactSheet) {
  const char* const names[] = {"white", "black", "red", "pink", "orange", "aqua", "yellow",
                               "purple", "blue", "green", "grey"};
  const int32_t n = 11, cell = 136;
  tbasicimage* sheet = img__new32(cell * n, cell + 40);
  for (int32_t y = 0; y < cell + 40; ++y)
    for (int32_t x = 0; x < cell * n; ++x) img__setpixel(sheet, y, x, ((x / 8 + y / 8) % 2) ? 0xFFC8C8C8u : 0xFF787878u);
  for (int32_t i = 0; i < n; ++i) {
    int32_t o = 0, f = 0;
    ASSERT_TRUE(color__cursorcolors(names[i], o, f));
    for (int pass = 0; pass < 2; ++pass) {
      tbasicimage* t = gui__cursortemplate(pass == 1);
      ASSERT_NE(t, nullptr);
      gui__cursorrecolour(t, o, f);
      const int32_t ox = i * cell + 4, oy = pass == 0 ? 4 : cell + 4;
      int32_t opaque = 0;
      for (int32_t y = 0; y < img__height(t); ++y)
        for (int32_t x = 0; x < img__width(t); ++x) {
          const uint8_t* p = img__rowbytes(t, y) + x * 4;
          const uint32_t under = img__pixel32(sheet, oy + y, ox + x);
          const uint32_t a = p[3];
          uint32_t out = 0xFF000000u;
          for (int k = 0; k < 3; ++k) {
            const uint32_t u = (under >> (8 * k)) & 0xFF;
            out |= ((p[k] * a + u * (255 - a)) / 255) << (8 * k);
          }
          img__setpixel(sheet, oy + y, ox + x, out);
          opaque += a == 255;
        }
      EXPECT_GT(opaque, pass == 0 ? 1000 : 60) << names[i];
      obj__freeandnil(t);
    }
  }
  const std::string dir = tw__testdir("looks_cursors");
  tstr8* png = str__new();
  std::string error;
  ASSERT_TRUE(img__todata(sheet, png, "png", error)) << error;
  tw__writeall(dir + "/cursors.png", png->text());
  obj__freeandnil(png);
  obj__freeandnil(sheet);
}

TEST_F(Cursors, ATemplateStreamCutShortLoadsTheRowsItHolds) {
  // The template's picture, packed again and cut after three quarters of its stream: the bottom rows
  // (stored first) come back as they are, the top rows the stream lost read as black.
  tstr8* s = str__newtext(std::string(reinterpret_cast<const char*>(gui__cursortemplate128),
                                      sizeof(gui__cursortemplate128)));
  ASSERT_TRUE(zip__decompress(s, int64_t(1) << 24));
  ASSERT_TRUE(zip__compress(s));
  const std::string packed = s->text();
  obj__freeandnil(s);
  const std::string cut = packed.substr(0, packed.size() * 3 / 4);
  tbasicimage* full = gui__cursortemplate(false);
  tbasicimage* part = gui__cursortemplatefrom(reinterpret_cast<const uint8_t*>(cut.data()), cut.size());
  ASSERT_NE(full, nullptr);
  ASSERT_NE(part, nullptr);
  ASSERT_EQ(img__width(part), 128);
  ASSERT_EQ(img__height(part), 128);
  for (int32_t x = 0; x < 128; ++x) EXPECT_EQ(img__pixel32(part, 127, x), img__pixel32(full, 127, x)) << x;
  EXPECT_EQ(img__pixel32(part, 0, 127) & 0xFFFFFF, 0u);
  EXPECT_NE(img__pixel32(full, 0, 127) & 0xFFFFFF, 0u);
  obj__freeandnil(full);
  obj__freeandnil(part);
  // A template stored unpacked loads as it is.
  s = str__newtext(std::string(reinterpret_cast<const char*>(gui__cursortemplate32), sizeof(gui__cursortemplate32)));
  ASSERT_TRUE(zip__decompress(s, int64_t(1) << 24));
  const std::string bmp = s->text();
  obj__freeandnil(s);
  tbasicimage* plain = gui__cursortemplatefrom(reinterpret_cast<const uint8_t*>(bmp.data()), bmp.size());
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(img__width(plain), 32);
  obj__freeandnil(plain);
}

}  // namespace
