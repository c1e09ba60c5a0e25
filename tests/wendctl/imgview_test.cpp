// The image viewer on the fake clock: one load per source, the description line, the fade's steps
// and its end event, the exact pixels of an opaque picture, cell timing of an animated GIF, zones,
// the key colour, a large PNG read in steps, and every picture format the image library reads, made by Debian's own tools,
// shown without a fault, while a file too large or not a picture is refused before it is read.
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "ctltest.h"
#include "shot.h"
#include "wendimg/access.h"
#include "wendimg/dispatch.h"
#include "wendio/files.h"
#include "wendjpg/jpg.h"

namespace {

int shell(const std::string& cmd) { return std::system(("(" + cmd + ") >/dev/null 2>&1").c_str()); }

std::string winpath(const std::string& linux) {
  std::string w = "C:" + linux;
  for (char& c : w)
    if (c == '/') c = '\\';
  return w;
}

// The fixtures, made once for the whole run by ImageMagick, netpbm, libjpeg's and icoutils' tools
// and fig2dev.
const std::string& fixtures() {
  static const std::string d = [] {
    const std::string dir = tw__testdir("ctl_imgview");
    const std::string cd = "cd " + dir + " && ";
    // Three bands of known colours, 64 x 48, 24 bits.
    shell(cd + "convert -size 64x16 xc:'rgb(255,0,0)' xc:'rgb(12,200,255)' xc:'rgb(1,2,3)' -append -type TrueColor "
             "bands.bmp");
    shell(cd + "convert -size 640x480 gradient:navy-orange -type TrueColor big.bmp");
    shell(cd + "convert -size 3000x2400 gradient:teal-yellow -depth 8 -type TrueColor large.png");
    // Three cells 100 ms apart, and three with no delay.
    shell(cd + "convert -delay 10 -size 20x20 xc:red xc:lime xc:blue -loop 0 anim.gif");
    // One of each format the library reads.
    shell(cd + "convert -size 48x32 gradient:red-blue -depth 8 source.ppm");
    shell(cd + "convert source.ppm -alpha set -channel A -evaluate set 60% +channel alpha.png");
    shell(cd + "pnmtopng source.ppm > plain.png");
    shell(cd + "ppmtobmp source.ppm > np.bmp");
    shell(cd + "convert source.ppm im.tga");
    shell(cd + "ppmtopgm source.ppm > grey.pgm");
    shell(cd + "pgmtopbm grey.pgm > mono.pbm");
    shell(cd + "pamtopnm -plain source.ppm > ascii.ppm || convert source.ppm -compress none ascii.ppm");
    shell(cd + "pbmtoxbm mono.pbm > mono.xbm");
    shell(cd + "cjpeg -quality 85 source.ppm > photo.jpg");
    shell(cd + "convert source.ppm -resize 32x32! icon.png && icotool -c -o icon.ico icon.png");
    shell(cd + "icotool -c --cursor --hotspot-x=2 --hotspot-y=3 -o pointer.cur icon.png");
    shell(cd + "convert source.ppm gif.gif");
    shell(cd + "printf '#FIG 3.2\\nLandscape\\nCenter\\nInches\\nLetter\\n100.00\\nSingle\\n-2\\n1200 2\\n"
             "2 2 0 1 0 4 50 -1 20 0.000 0 0 -1 0 0 5\\n 0 0 1200 0 1200 600 0 600 0 0\\n' > box.fig && "
             "fig2dev -L emf box.fig box.emf");
    return dir;
  }();
  return d;
}

void zonecatcher(void* d, tobjectex*, int32_t z) { static_cast<std::vector<int32_t>*>(d)->push_back(z); }

class View : public CtlTest {
 protected:
  tbasicimgview* view = nullptr;
  int32_t loads = 0;
  void SetUp() override {
    CtlTest::SetUp();
    jpg__start();
    fixtures();
    view = dynamic_cast<tbasicimgview*>(main->newimgview());
    ASSERT_NE(view, nullptr);
    view->onload = tnotifyevent::bindfn<&View::onloadfn>(this);
    view->setbounds(tarea{10, 10, 209, 159});
  }
  static void onloadfn(void* d, tobjectex*) { ++static_cast<View*>(d)->loads; }
  std::string file(const std::string& name) { return winpath(fixtures() + "/" + name); }
  // Shows a file and runs the timer until its fade has ended.
  void show(const std::string& name, bool animated = true) {
    view->setsource(file(name), animated);
    for (int i = 0; i < 100 && !view->ready; ++i) run({view}, 50, 50);
    EXPECT_TRUE(view->ready) << name;
  }
};

TEST_F(View, OneLoadPerSourceAndTheDescriptionLine) {
  show("big.bmp");
  EXPECT_EQ(view->loadcount, 1);
  EXPECT_EQ(view->info, "640w x 480h | 24 bit");
  EXPECT_EQ((int64_t)view->sourcesize, io__filesize(file("big.bmp")));
  EXPECT_EQ(view->sourcename, file("big.bmp"));
  // The same source text again loads nothing; the same name without animation is another source.
  view->setsource(file("big.bmp"), true);
  run({view}, 300);
  EXPECT_EQ(view->loadcount, 1);
  view->setsource(file("big.bmp"), false);
  run({view}, 300);
  EXPECT_EQ(view->loadcount, 2);
  // Cells are counted in the line.
  show("anim.gif");
  EXPECT_EQ(view->info, "20w x 20h | 2 bit | 3 cells");  // the bits of the source
  view->countcolors = true;
  show("bands.bmp");
  EXPECT_EQ(view->info, "64w x 48h | 24 bit | 3 colors");
  // A file that is gone leaves nothing to draw, an empty line, and still ends with the event.
  loads = 0;
  show("missing.png");
  EXPECT_EQ(view->info, "");
  EXPECT_EQ(view->sourcesize, 0u);
  EXPECT_EQ(loads, 1);
}

// A large PNG is read a slice of rows per timer run, at what the viewer can show: the picture shown
// stays until the new one is read, the load event waits for it, and the description gives the
// picture's own size.
TEST_F(View, ALargePngIsReadInStepsAtTheSizeShown) {
  show("big.bmp");
  loads = 0;
  const int32_t count = view->loadcount;
  view->setsource(file("large.png"), false);
  bool seensteps = false;
  for (int i = 0; i < 5000 && view->loadcount == count; ++i) {
    run({view}, 10, 10);
    if (view->loadcount != count) break;
    seensteps = seensteps || view->stepping != nullptr;
    EXPECT_EQ(view->info, "640w x 480h | 24 bit");
    EXPECT_EQ(loads, 0);
  }
  EXPECT_TRUE(seensteps);
  ASSERT_EQ(view->loadcount, count + 1);
  EXPECT_EQ(view->stepping, nullptr);
  EXPECT_EQ(view->info, "3000w x 2400h | 24 bit");
  EXPECT_EQ(view->cellwidth, 3000);
  // Every third row and column: 1000 x 800, at most twice the viewer's 200 x 150 or 1024 a side.
  ASSERT_EQ(view->image->width, 1000);
  ASSERT_EQ(view->image->height, 800);
  tbasicimage* whole = img__new32(1, 1);
  std::string error;
  ASSERT_TRUE(img__fromfile(whole, file("large.png"), error)) << error;
  for (int32_t y = 0; y < 800; y += 97)
    for (int32_t x = 0; x < 1000; x += 89)
      EXPECT_EQ(img__pixel32(view->image, y, x) & 0xFFFFFF, img__pixel32(whole, 3 * y, 3 * x) & 0xFFFFFF) << x << "," << y;
  obj__freeandnil(whole);
  for (int i = 0; i < 100 && !view->ready; ++i) run({view}, 50, 50);
  EXPECT_EQ(loads, 1);
  // A new source while a reading runs ends it: the next picture is shown, once. The file's bytes
  // the reading held are freed by the next run, not in the one that takes the new source.
  view->setsource(file("large.png"), true);
  run({view}, 10, 10);
  ASSERT_NE(view->stepping, nullptr);
  view->setsource(file("bands.bmp"), true);
  run({view}, 10, 10);
  EXPECT_EQ(view->stepping, nullptr);
  EXPECT_FALSE(view->dropped.empty());
  run({view}, 10, 10);
  EXPECT_TRUE(view->dropped.empty());
  show("bands.bmp");
  EXPECT_EQ(view->stepping, nullptr);
  EXPECT_EQ(view->info, "64w x 48h | 24 bit");
}

TEST_F(View, TheFadeTakesSevenStepsAndEndsOnce) {
  view->setsource(file("bands.bmp"), true);
  std::vector<int32_t> levels;
  for (int i = 0; i < 40; ++i) {
    run({view}, 10, 10);
    if (levels.empty() || levels.back() != view->fadelevel) levels.push_back(view->fadelevel);
  }
  // The load and the first step come in one timer run: seven steps of 75, the last cut to 510.
  EXPECT_EQ(levels, std::vector<int32_t>({75, 150, 225, 300, 375, 450, 510}));
  EXPECT_EQ(loads, 1);
  EXPECT_TRUE(view->ready);
  run({view}, 500);
  EXPECT_EQ(loads, 1);
  // A new picture while a fade runs fades from the one being shown.
  view->setsource(file("big.bmp"), true);
  run({view}, 160, 10);
  ASSERT_GT(view->fadelevel, 0);
  ASSERT_LT(view->fadelevel, 510);
  view->setsource(file("anim.gif"), true);
  run({view}, 110, 10);
  EXPECT_EQ(view->oldimage->width, 640);
  // With no fade the picture is shown at once and the old one is dropped.
  view->fadespeed = 0;
  view->setsource(file("bands.bmp"), true);
  run({view}, 110, 10);
  EXPECT_EQ(view->fadelevel, 510);
  EXPECT_EQ(view->oldimage->width, 1);
}

// A new picture fades from the picture shown, handed over as it is rather than copied (a copy of a
// large picture stalled the timer run), and once faded in the picture before is dropped. Half way,
// a stretched fade lays the new picture at the fade's strength over the one before, pixel by pixel.
TEST_F(View, TheShownPictureIsHandedToTheFadeNotCopied) {
  view->fitmode = 3;
  show("bands.bmp");
  EXPECT_EQ(view->oldimage->width, 1);
  trawimage* bands = view->image;
  view->setsource(file("big.bmp"), true);
  run({view}, 10, 10);
  ASSERT_EQ(view->fadelevel, 75);
  EXPECT_EQ(view->oldimage, bands);
  EXPECT_EQ(view->image->width, 640);
  const int32_t w = 90, h = 70;
  std::vector<uint8_t> px((size_t)w * h * 3, 0);
  std::vector<uint8_t*> rows;
  for (int32_t y = 0; y < h; ++y) rows.push_back(px.data() + (size_t)y * w * 3);
  ASSERT_TRUE(view->render(rows.data(), w, h, 24));
  int32_t wrong = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t want[3];
      const uint32_t under = img__pixel32(bands, y * 48 / h, x * 64 / w), over = img__pixel32(view->image, y * 480 / h, x * 640 / w);
      for (int c = 0; c < 3; ++c) {
        const int32_t a = (under >> (8 * c)) & 255, b = (over >> (8 * c)) & 255, k = 75 * 255 / 256;
        want[c] = (uint8_t)((a * (255 - k) + k * b) / 256);
      }
      wrong += std::memcmp(rows[y] + (size_t)x * 3, want, 3) != 0;
    }
  EXPECT_EQ(wrong, 0);
  for (int i = 0; i < 100 && !view->ready; ++i) run({view}, 50, 50);
  EXPECT_EQ(view->oldimage->width, 1);
  // A large picture read in steps: the one shown stays until it is read, then is handed over.
  trawimage* big = view->image;
  view->setsource(file("large.png"), false);
  run({view}, 10, 10);
  ASSERT_NE(view->stepping, nullptr);
  const int32_t count = view->loadcount;
  for (int i = 0; i < 5000 && view->loadcount == count; ++i) {
    EXPECT_EQ(view->image, big);
    run({view}, 10, 10);
  }
  ASSERT_EQ(view->loadcount, count + 1);
  EXPECT_EQ(view->oldimage, big);
  EXPECT_EQ(view->image->width, 1000);
}

TEST_F(View, AnOpaquePictureIsDrawnWithItsExactColours) {
  view->fadespeed = 15;
  show("bands.bmp");
  paint();
  ctl__shot(sys, view->area, "ctl_imgview", "bands");
  tpaintinfo pi;
  view->getpaintinfo(pi);
  const tarea& c = pi.clientarea;
  const int32_t left = view->area.left + c.left + ((c.right - c.left + 1) - 64) / 2;
  const int32_t top = view->area.top + c.top + ((c.bottom - c.top + 1) - 48) / 2;
  const uint32_t bands[3] = {0xFF0000, 0x0CC8FF, 0x010203};
  int32_t wrong = 0;
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 64; ++x) wrong += back(left + x, top + y) != bands[y / 16];
  EXPECT_EQ(wrong, 0);
  // Around the picture the background shows.
  EXPECT_EQ(back(left - 1, top + 5), rgb(pi.back));
  EXPECT_EQ(back(left + 64, top + 40), rgb(pi.back));
}

// A stretched picture at full strength against the composition written pixel by pixel: nearest
// source pixel for each destination pixel, a whole copy where the pixel is opaque, a blend by its
// coverage elsewhere, and on a 32-bit surface the coverage in the fourth byte.
TEST_F(View, StretchedCompositionMatchesThePixelRule) {
  view->fadespeed = 0;
  view->fitmode = 3;
  const uint8_t bb = 0x21, bg = 0x43, br = 0x65;
  for (const char* name : {"big.bmp", "alpha.png", "bands.bmp"}) {
    show(name);
    trawimage* pic = view->image;
    ASSERT_NE(pic, nullptr);
    const int32_t sw = pic->width, sh = pic->height;
    for (int32_t bits : {24, 32})
      for (auto [w, h] : {std::pair<int32_t, int32_t>{97, 71}, {1500, 1100}, {30, 20}}) {
        SCOPED_TRACE(std::string(name) + " " + std::to_string(bits) + " bits " + std::to_string(w) + "x" +
                     std::to_string(h));
        const int32_t bpp = bits / 8;
        std::vector<uint8_t> px((size_t)w * h * bpp, 0xEE);
        std::vector<uint8_t*> rows;
        for (int32_t y = 0; y < h; ++y) rows.push_back(px.data() + (size_t)y * w * bpp);
        view->backoverride = (int32_t)(br | bg << 8 | bb << 16);
        ASSERT_TRUE(view->render(rows.data(), w, h, bits));
        int32_t wrong = 0;
        for (int32_t y = 0; y < h && wrong < 5; ++y)
          for (int32_t x = 0; x < w && wrong < 5; ++x) {
            const uint32_t p = img__pixel32(pic, (int32_t)((int64_t)y * sh / h), (int32_t)((int64_t)x * sw / w));
            const int32_t a = (int32_t)(p >> 24), sa = 255 * a;
            const int32_t k = sa == 255 * 255 ? 255 : sa / 256;
            const uint8_t src[3] = {(uint8_t)p, (uint8_t)(p >> 8), (uint8_t)(p >> 16)}, under[3] = {bb, bg, br};
            uint8_t want[4] = {bb, bg, br, (uint8_t)k};
            for (int c = 0; c < 3; ++c)
              if (k == 255)
                want[c] = src[c];
              else if (sa > 255)
                want[c] = (uint8_t)((under[c] * (255 - k) + k * src[c]) / 256);
            const uint8_t* got = rows[y] + (size_t)x * bpp;
            if (std::memcmp(got, want, (size_t)bpp) != 0) {
              ++wrong;
              ADD_FAILURE() << "pixel " << x << "," << y;
            }
          }
        EXPECT_EQ(wrong, 0);
      }
  }
}

TEST_F(View, GifCellsStepByTheirDelayOrStayOnTheFirst) {
  show("anim.gif");
  ASSERT_EQ(view->cellcount, 3);
  EXPECT_EQ(view->delay, 100);
  // Record the clock at each change of cell over one second.
  std::vector<int64_t> changes;
  int32_t cell = img__animinfo(view->image).cell;
  for (int i = 0; i < 100; ++i) {
    run({view}, 10, 10);
    if (img__animinfo(view->image).cell != cell) {
      cell = img__animinfo(view->image).cell;
      changes.push_back(clockms);
    }
  }
  ASSERT_GE(changes.size(), 8u);
  for (size_t i = 1; i < changes.size(); ++i) EXPECT_NEAR(changes[i] - changes[i - 1], 100, 10);
  // Delay 0 (a GIF's own 0 reads as 100 ms, so the record is set here): the first cell stays.
  show("anim.gif", false);
  show("anim.gif");
  img__animinfo(view->image).delay = 0;
  img__animinfo(view->image).cell = 0;
  for (int i = 0; i < 50; ++i) {
    run({view}, 20, 20);
    EXPECT_EQ(img__animinfo(view->image).cell, 0);
  }
  // Without animation the first cell is drawn whatever the record says.
  view->animate = false;
  show("anim.gif", false);
  img__animinfo(view->image).cell = 2;
  paint();
  tpaintinfo pi;
  view->getpaintinfo(pi);
  const int32_t cx = view->area.left + (pi.clientarea.left + pi.clientarea.right) / 2;
  const int32_t cy = view->area.top + (pi.clientarea.top + pi.clientarea.bottom) / 2;
  EXPECT_EQ(back(cx, cy), 0xFF0000u);
}

TEST_F(View, PressesReportZones) {
  std::vector<int32_t> zones;
  view->onzone = tzoneevent::bindfn<&zonecatcher>(&zones);
  const int32_t w = view->width();
  for (double f : {0.29, 0.5, 0.71, 0.0, 0.99}) {
    press(view, view->area.left + (int32_t)(f * w), view->area.top + 5);
    release(view, view->area.left + (int32_t)(f * w), view->area.top + 5);
  }
  EXPECT_EQ(zones, std::vector<int32_t>({2, 0, 1, 2, 1}));
}

TEST_F(View, AKeyColourIsSkippedOnlyForFormatsWithoutTheirOwnTransparency) {
  view->fadespeed = 0;
  show("bands.bmp");
  // A picture of a format that marks transparency by its top-left colour (the red band here).
  img__animinfo(view->image).transparent = 1;
  img__animinfo(view->image).format = "TGA";
  paint();
  tpaintinfo pi;
  view->getpaintinfo(pi);
  const int32_t left = view->area.left + pi.clientarea.left + ((pi.clientarea.right - pi.clientarea.left + 1) - 64) / 2;
  const int32_t top = view->area.top + pi.clientarea.top + ((pi.clientarea.bottom - pi.clientarea.top + 1) - 48) / 2;
  EXPECT_EQ(back(left + 10, top + 5), rgb(pi.back));
  EXPECT_EQ(back(left + 10, top + 20), 0x0CC8FFu);
  // A PNG keeps its pixels: its transparency is its alpha.
  img__animinfo(view->image).format = "PNG";
  paint();
  EXPECT_EQ(back(left + 10, top + 5), 0xFF0000u);
}

TEST_F(View, EveryFormatShowsAndHugeOrForeignFilesAreRefusedUnread) {
  struct {
    const char* name;
    bool picture;
  } files[] = {
      {"plain.png", true}, {"alpha.png", true}, {"np.bmp", true},     {"im.tga", true},
      {"grey.pgm", true},  {"mono.pbm", true},  {"ascii.ppm", true},  {"mono.xbm", true},
      {"photo.jpg", true}, {"icon.ico", true},  {"pointer.cur", true}, {"gif.gif", true}, {"box.emf", true},
  };
  int32_t n = 0;
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    ASSERT_TRUE(io__fileexists(file(f.name))) << "fixture not made";
    // The viewer shows what the library itself reads: its first-bytes test refuses no picture.
    trawimage* direct = img__newraw32(1, 1);
    std::string error;
    const bool reads = img__fromfile(direct, file(f.name), error);
    obj__freeandnil(direct);
    EXPECT_EQ(reads, f.picture) << error;
    show(f.name);
    paint();
    ctl__shot(sys, view->area, "ctl_imgview", std::string("format-") + f.name);
    EXPECT_EQ(view->info.empty(), !reads);
    if (reads) {
      EXPECT_EQ(view->refusal, "");
    }
    ++n;
  }
  EXPECT_EQ(n, (int32_t)std::size(files));
  // A sparse file of 2 GB is refused by its size, a text named like a picture by its first bytes.
  const std::string huge = fixtures() + "/huge.png";
  ASSERT_EQ(shell("truncate -s 2G " + huge), 0);
  show("huge.png");
  EXPECT_EQ(view->refusal, "File too large");
  EXPECT_EQ(view->info, "");
  EXPECT_EQ(view->image->width, 1);
  tw__writeall(fixtures() + "/notes.png", "these are notes, not a picture\n");
  show("notes.png");
  EXPECT_EQ(view->refusal, "Unknown format");
  EXPECT_EQ(view->info, "");
  ::unlink(huge.c_str());
}

}  // namespace
