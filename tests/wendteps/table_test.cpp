// The icon table: every number prepares to a picture, the build stamps follow the GUI scale and the
// "modern" look, pictures are fitted and enlarged, overrides replace a slot's source, and pictures
// are drawn through the engine and saved in outside formats that Debian's tools read back.
#include <cstdio>
#include <set>

#include "wendshell/hooks.h"
#include "wendteps/iconart.inc"
#include "wendteps/tepstest.h"

namespace {

// A PNG made by netpbm: width x height, the left half red and the right half blue.
std::string netpbmpng(int32_t width, int32_t height) {
  const std::string dir = tw__testdir("teps_netpbm");
  const int32_t left = std::max(width / 2, 1), right = width - left;
  std::string cmd = "cd " + dir + " && ppmmake rgb:ff/00/00 " + std::to_string(left) + " " + std::to_string(height) +
                    " > a.ppm";
  if (right > 0)
    cmd += " && ppmmake rgb:00/00/ff " + std::to_string(right) + " " + std::to_string(height) +
           " > b.ppm && pnmcat -lr a.ppm b.ppm > c.ppm";
  else
    cmd += " && cp a.ppm c.ppm";
  cmd += " && pnmtopng c.ppm";
  return tw__capture(cmd);
}

const ttepspicture* firstwithcolour() {
  for (const auto& p : teps__artpictures)
    if (p.colour && p.number < 200) return &p;
  return nullptr;
}

using Table = TepsTest;

TEST_F(Table, EveryNumberPreparesToAPictureOfItsHeight) {
  std::set<int32_t> own;
  for (const auto& p : teps__artpictures) own.insert(p.number);
  tbasicimage* unknown = teps__testrender(1);
  ASSERT_NE(unknown, nullptr);
  const auto unknownpixels = teps__testpixels(unknown);
  for (int32_t n = 1; n <= 998; ++n) {
    SCOPED_TRACE(n);
    int32_t w = 0, h = 0, kind = 0;
    ASSERT_TRUE(teps__info(n, w, h, kind));
    ASSERT_TRUE(teps__haspicture(n));
    EXPECT_EQ(kind, (n == 46 || n == 135 || n == 156) ? 1 : 2);  // "modern": the masks
    if (!own.count(n)) {
      // No picture of its own: the "unknown" picture.
      EXPECT_EQ(w, img__width(unknown));
      EXPECT_EQ(h, img__height(unknown));
      if (n == 27 || n == 200 || n == 503 || n == 512 || n == 998) {
        tbasicimage* im = teps__testrender(n);
        ASSERT_NE(im, nullptr);
        EXPECT_EQ(teps__testpixels(im), unknownpixels);
        obj__freeandnil(im);
      }
    } else if (n >= 400 && n < 500) {
      EXPECT_GE(h, 1);
      EXPECT_LE(h, 15);
    } else {
      EXPECT_EQ(h, (n >= 500 && n <= 510) ? 24 : 20);
    }
    EXPECT_EQ(teps__slotvalue3(n), w);
    EXPECT_EQ(teps__slotvalue4(n), h);
  }
  obj__freeandnil(unknown);
}

TEST_F(Table, EmptySlotsAndNumbersOutsideTheTable) {
  int32_t w = 7, h = 7, kind = 7;
  EXPECT_TRUE(teps__size(0, w, h));
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  for (int32_t slot : {-1, 2101, 100000}) {
    w = h = kind = 7;
    EXPECT_FALSE(teps__size(slot, w, h)) << slot;
    EXPECT_FALSE(teps__info(slot, w, h, kind)) << slot;
    EXPECT_EQ(w + h + kind, 0);
    EXPECT_EQ(teps__width(slot), 0);
    EXPECT_EQ(teps__slotvalue4(slot), 0);
    EXPECT_FALSE(teps__haspicture(slot));
  }
  // Folder slots without a folder, and the application's slots, have no picture.
  for (int32_t slot : {999, 1500, 1998, 1999, 2100}) {
    EXPECT_TRUE(teps__prepare(slot)) << slot;
    EXPECT_FALSE(teps__haspicture(slot)) << slot;
  }
  tbasicimage* im = teps__testrender(0);
  EXPECT_EQ(im, nullptr);
  tstr8* b = str__newtext("old");
  EXPECT_FALSE(teps__encodeslot(0, b, "png"));
  EXPECT_EQ(b->len64(), 0);
  EXPECT_FALSE(teps__encodeicon(2101, 0, 0, 0, 0, b, "png"));
  obj__freeandnil(b);
}

// The integer scale enlarges every picture but icon 157, pixel for pixel; a fractional scale does
// not; the unscaled sizes stay.
TEST_F(Table, ScaleEnlargesByTheWholeNumberPart) {
  tbasicimage* one = teps__testrender(5);
  ASSERT_NE(one, nullptr);
  const int32_t w1 = img__width(one), h1 = img__height(one);
  const struct {
    double scale;
    int32_t factor;
  } rows[] = {{1.5, 1}, {2.0, 2}, {2.99, 2}, {3.0, 3}, {1.0, 1}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.scale);
    gui__setscale(r.scale);
    EXPECT_EQ(teps__height(5), 20 * r.factor);
    EXPECT_EQ(teps__width(5), w1 * r.factor);
    EXPECT_EQ(teps__slotvalue3(5), w1);
    EXPECT_EQ(teps__slotvalue4(5), 20);
    EXPECT_EQ(teps__height(157), 20);
    EXPECT_EQ(teps__height(505), 24 * r.factor);
    tbasicimage* im = teps__testrender(5);
    ASSERT_NE(im, nullptr);
    for (int32_t y = 0; y < h1 * r.factor; ++y)
      for (int32_t x = 0; x < w1 * r.factor; ++x)
        ASSERT_EQ(img__pixel32(im, y, x), img__pixel32(one, y / r.factor, x / r.factor)) << x << "," << y;
    obj__freeandnil(im);
  }
  obj__freeandnil(one);
}

// "modern" picks the one-colour mask of an icon that has both pictures; a slot with only a colour
// picture stays in colour; the four-tone masks draw each tone in its colour.
TEST_F(Table, ModernChoosesTheMaskAndPlainTheColourPicture) {
  const ttepspicture* both = firstwithcolour();
  ASSERT_NE(both, nullptr);
  const int32_t n = both->number;
  int32_t w, h, kind;
  ASSERT_TRUE(teps__info(n, w, h, kind));
  EXPECT_EQ(kind, 2);
  tbasicimage* im = teps__testrender(n, 0x0000FF);  // red
  ASSERT_NE(im, nullptr);
  int inked = 0;
  for (uint32_t p : teps__testpixels(im))
    if (p >> 24) {
      ++inked;
      EXPECT_EQ(p & 0xFFFFFF, 0xFF0000u);  // blue low: pure red
    }
  EXPECT_GT(inked, 0);
  obj__freeandnil(im);

  setmodern(false);
  ASSERT_TRUE(teps__info(n, w, h, kind));
  EXPECT_EQ(kind, 3);
  im = teps__testrender(n, 0x0000FF);
  std::set<uint32_t> colours;
  for (uint32_t p : teps__testpixels(im))
    if ((p >> 24) == 255) colours.insert(p & 0xFFFFFF);
  EXPECT_GE(colours.size(), 2u);  // the picture's own colours, not the one given
  obj__freeandnil(im);
  // Without a colour picture an icon keeps its mask.
  ASSERT_TRUE(teps__info(2, w, h, kind));
  EXPECT_EQ(kind, (teps__artpictures[1].colour ? 3 : 2));

  // A slot built from a colour picture alone draws in colour in both looks.
  const ttepspicture& c = *both;
  for (bool modern : {true, false}) {
    setmodern(modern);
    ASSERT_TRUE(teps__prepare(300));
    EXPECT_TRUE(teps__buildslot(300, nullptr, 0, c.colour, c.colourlength, 2, 3));
    ASSERT_TRUE(teps__info(300, w, h, kind));
    EXPECT_EQ(kind, 3) << modern;
    EXPECT_EQ(h, 20);
  }
  // Four tones: each tone in its own colour.
  setmodern(true);
  im = teps__testrender(46, 0x000000, 0x0000FF, 0x00FF00, 0xFF0000);
  ASSERT_NE(im, nullptr);
  std::set<uint32_t> tones;
  for (uint32_t p : teps__testpixels(im))
    if (p >> 24) tones.insert(p & 0xFFFFFF);
  EXPECT_GE(tones.size(), 2u);
  for (uint32_t t : tones) EXPECT_TRUE(t == 0 || t == 0xFF0000 || t == 0x00FF00 || t == 0x0000FF) << std::hex << t;
  obj__freeandnil(im);
}

// A slot is built again only when a stamp changes: an override waits for the next build.
TEST_F(Table, OverridesTakeEffectAtTheNextBuild) {
  ASSERT_EQ(teps__height(7), 20);
  const std::string tall = netpbmpng(30, 40);
  ASSERT_GT(tall.size(), 8u);
  tbasicimage* builtin = teps__testrender(7);
  ASSERT_NE(builtin, nullptr);
  teps__setoverride(7, tall.data(), int64_t(tall.size()));
  // Same stamps: nothing is built, the built-in picture stays.
  tbasicimage* same = teps__testrender(7);
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(teps__testpixels(same), teps__testpixels(builtin));
  obj__freeandnil(same);
  obj__freeandnil(builtin);
  gui__setscale(1.25);  // same integer scale, new stamp
  EXPECT_EQ(teps__slotvalue3(7), 15);
  EXPECT_EQ(teps__height(7), 20);
  // The override is a mask: it covers the whole picture, which is opaque.
  tbasicimage* im = teps__testrender(7, 0x00FF00);
  ASSERT_NE(im, nullptr);
  for (uint32_t p : teps__testpixels(im)) {
    EXPECT_EQ(p & 0xFFFFFF, 0x00FF00u);
    EXPECT_GE(p >> 24, 250u);
  }
  obj__freeandnil(im);
  teps__clearoverride(7);
  gui__setscale(1.0);
  EXPECT_NE(teps__slotvalue3(7), 15);
  // A byte string works the same way; a damaged one leaves the slot without a picture.
  tstr8* s = str__newtext("not a picture at all");
  teps__setoverride(7, s);
  obj__freeandnil(s);
  setmodern(false);
  EXPECT_FALSE(teps__haspicture(7));
  teps__setoverride(7, nullptr, 0);
  setmodern(true);
  EXPECT_TRUE(teps__haspicture(7));
}

// Fitting to the icon height: taller pictures are scaled to the height with the width rounded half
// to even; a picture not taller keeps its size even when it is wide.
TEST_F(Table, PicturesAreFittedToTheIconHeight) {
  const struct {
    int32_t w, h, fitw, fith;
  } rows[] = {
      {30, 40, 15, 20}, {41, 40, 20, 20},  // 20.5 rounds to 20
      {43, 40, 22, 20},                    // 21.5 rounds to 22
      {60, 10, 60, 10}, {1, 200, 1, 20},   {10, 20, 10, 20},
  };
  // A slot is prepared first: a build does not stamp it, so an unprepared slot would be built again
  // from its own source at its first preparation.
  ASSERT_TRUE(teps__prepare(301));
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.w) + "x" + std::to_string(r.h));
    const std::string png = netpbmpng(r.w, r.h);
    ASSERT_TRUE(teps__buildslot(301, png.data(), int64_t(png.size()), nullptr, 0, 2, 3));
    EXPECT_EQ(teps__slotvalue3(301), r.fitw);
    EXPECT_EQ(teps__slotvalue4(301), r.fith);
  }
  // The 24-pixel form.
  const std::string png = netpbmpng(30, 48);
  ASSERT_TRUE(teps__buildslot24(301, png.data(), int64_t(png.size()), nullptr, 0, 2, 3));
  EXPECT_EQ(teps__slotvalue4(301), 24);
  EXPECT_EQ(teps__slotvalue3(301), 15);
  // Empty blocks on both tries leave the slot cleared.
  EXPECT_FALSE(teps__buildslot(301, nullptr, 0, nullptr, 0, 2, 3));
  EXPECT_FALSE(teps__haspicture(301));
}

TEST_F(Table, FitImageKeepsTheAspectAndNeverEnlarges) {
  const struct {
    int32_t w, h, size, fitw, fith;
  } rows[] = {{40, 20, 20, 20, 10}, {10, 10, 20, 10, 10}, {1, 100, 20, 1, 20}, {100, 1, 20, 20, 1}, {64, 64, 16, 16, 16}};
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.w) + "x" + std::to_string(r.h));
    const std::string png = netpbmpng(r.w, r.h);
    tbasicimage* im = img__new32(1, 1);
    std::string error;
    ASSERT_TRUE(img__frommemory(im, png.data(), int64_t(png.size()), error)) << error;
    ASSERT_TRUE(teps__fitimage(im, r.size));
    EXPECT_EQ(img__width(im), r.fitw);
    EXPECT_EQ(img__height(im), r.fith);
    // Red on the left, blue on the right (blue low).
    EXPECT_EQ(img__pixel32(im, 0, 0) & 0xFFFFFF, 0xFF0000u);
    if (r.fitw > 1) {
      EXPECT_EQ(img__pixel32(im, r.fith - 1, r.fitw - 1) & 0xFFFFFF, 0x0000FFu);
    }
    obj__freeandnil(im);
  }
  tbasicimage* im = img__new32(1, 1);
  EXPECT_FALSE(teps__fitimage(nullptr, 20));
  EXPECT_FALSE(teps__fitimage(im, 0));
  obj__freeandnil(im);
}

// Drawing through the engine: the picture lands at its place in the caller's colour, clipped to the
// area, at the given opacity; nothing is drawn for a slot without a picture.
TEST_F(Table, DrawPlacesThePictureThroughTheEngine) {
  ASSERT_TRUE(fd__oproutine(115) && fd__oproutine(116));  // the icons draw through these ops
  const int32_t ctx = fd__newcontext();
  fd__select(ctx);
  tbasicimage* dest = img__new32(64, 48);
  auto clear = [&] {
    for (int32_t y = 0; y < 48; ++y)
      for (int32_t x = 0; x < 64; ++x) img__setpixel(dest, y, x, 0xFF808080u);
  };
  clear();
  fd__setsurface(90, dest);
  tbasicimage* ref = teps__testrender(5, 0x0000FF);
  ASSERT_NE(ref, nullptr);
  const int32_t w = img__width(ref), h = img__height(ref);
  const tarea all{0, 0, 63, 47};
  teps__drawmono(all, 5, 10, 7, 0x0000FF, 255);
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      const uint32_t got = img__pixel32(dest, y, x);
      const bool inside = x >= 10 && x < 10 + w && y >= 7 && y < 7 + h;
      const uint32_t a = inside ? img__pixel32(ref, y - 7, x - 10) >> 24 : 0;
      if (a == 0)
        ASSERT_EQ(got, 0xFF808080u) << x << "," << y;
      else if (a == 255)
        ASSERT_EQ(got, 0xFFFF0000u) << x << "," << y;
      else
        ASSERT_GE((got >> 16) & 255, 0x80u) << x << "," << y;
    }
  // Clipped to the area: nothing outside it changes, and inside it is as before (the engine's
  // clipped drawing scales coverage by the opacity, so edges may differ by a step).
  std::vector<uint32_t> full = teps__testpixels(dest);
  clear();
  const tarea left{0, 0, 15, 47};
  teps__drawmono(left, 5, 10, 7, 0x0000FF, 255);
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      const uint32_t got = img__pixel32(dest, y, x);
      if (x > 15) {
        ASSERT_EQ(got, 0xFF808080u) << x << "," << y;
        continue;
      }
      const uint32_t want = full[size_t(y * 64 + x)];
      for (int sh = 0; sh < 32; sh += 8)
        ASSERT_NEAR(int((got >> sh) & 255), int((want >> sh) & 255), 2) << x << "," << y;
    }
  // Nothing for empty slots, slots outside the table and opacity 0.
  clear();
  for (int32_t slot : {0, -3, 999, 2101}) teps__drawmono(all, slot, 10, 7, 0x0000FF, 255);
  teps__drawmono(all, 5, 10, 7, 0x0000FF, 0);
  for (uint32_t p : teps__testpixels(dest)) ASSERT_EQ(p, 0xFF808080u);
  // A colour picture is drawn in its own colours.
  setmodern(false);
  const int32_t n = firstwithcolour()->number;
  tbasicimage* cref = teps__testrender(n);
  teps__draw(all, n, 0, 0, 0, 0, 0, 0, 255);
  for (int32_t y = 0; y < img__height(cref); ++y)
    for (int32_t x = 0; x < img__width(cref); ++x)
      if ((img__pixel32(cref, y, x) >> 24) == 255) {
        // Full coverage blends as C x 255 / 256: within one step of the colour.
        const uint32_t got = img__pixel32(dest, y, x), want = img__pixel32(cref, y, x);
        for (int sh = 0; sh < 24; sh += 8)
          ASSERT_NEAR(int((got >> sh) & 255), int((want >> sh) & 255), 1) << x << "," << y;
      }
  obj__freeandnil(cref);
  obj__freeandnil(ref);
  fd__setsurface(90, nullptr);
  fd__free(ctx);
  obj__freeandnil(dest);
}

// Saved pictures are read back by netpbm; the run-length picture itself is saved in its own form.
TEST_F(Table, EncodedIconsReadBackWithNetpbm) {
  const std::string dir = tw__testdir("teps_encode");
  tstr8* b = str__new();
  ASSERT_TRUE(teps__encodeicon(505, 0x0000FF, 0, 0, 0, b, "png"));
  tw__writeall(dir + "/icon.png", b->text());
  const std::string info = tw__capture("pngtopam -alphapam " + dir + "/icon.png | pamfile -");
  EXPECT_NE(info.find("24 by 24"), std::string::npos) << info;
  EXPECT_NE(info.find("RGB_ALPHA"), std::string::npos) << info;
  // The red ink reads back as red.
  const std::string red = tw__capture("pngtopam " + dir + "/icon.png | ppmhist -noheader | head -n 3");
  EXPECT_NE(red.find("255     0     0"), std::string::npos) << red;
  ASSERT_TRUE(teps__encodeslot(5, b, "rle8"));
  EXPECT_EQ(b->text().substr(0, 4), "RLE8");
  tbasicrle8* back = obj__make<tbasicrle8>();
  tstr8* copy = str__newtext(b->text());
  EXPECT_TRUE(back->load(copy));
  EXPECT_EQ(back->height, 20);
  obj__freeandnil(copy);
  obj__freeandnil(back);
  obj__freeandnil(b);
}

TEST_F(Table, UnitStartsOnceAndAnswersItsKeys) {
  teps__start();  // a second start changes nothing
  EXPECT_TRUE(teps__haspicture(5));
  const struct {
    const char* key;
    const char* value;
  } rows[] = {{"wendteps.ver", "4.00.455"}, {"WendTEPs.Date", "22nov2026"}, {"wendteps.name", "TEPs"},
              {"wendteps.other", ""},      {"wendgui.ver", ""},             {"ver", ""}};
  for (const auto& r : rows) {
    std::string v = "x";
    teps__unitinfo(r.key, v);
    EXPECT_EQ(v, r.value) << r.key;
  }
  app__hooktable t{};
  teps__installhooks(t);
  EXPECT_EQ(t.tepsstart, &teps__start);
  EXPECT_EQ(t.tepsstop, &teps__stop);
  EXPECT_EQ(t.tepsunitinfo, &teps__unitinfo);
  teps__stop();
  EXPECT_FALSE(teps__prepare(5));
  EXPECT_EQ(teps__height(5), 0);
  teps__start();
  EXPECT_EQ(teps__height(5), 20);
}

}  // namespace
