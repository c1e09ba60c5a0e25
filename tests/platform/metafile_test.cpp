// Metafile playback in the layer, pixel by pixel: pictures built here record by record, played into
// DIB sections, and compared with what GDI draws (edges, pens, fill modes, clipping, saved states,
// text alignment, bitmaps and raster operations, the world transform and the frame), then damaged,
// oversized and hostile pictures that must stop cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/fonts.h"
#include "platform/core/lasterror.h"
#include "platform/core/testing_gdi.h"
#include "platform/gdi32/gdi32_dc.h"
#include "platform/gdi32/gdi32_metafile.h"

namespace {

constexpr uint32_t kwhite = 0xFFFFFF, kblack = 0, kred = 0xFF0000, kgreen = 0x00FF00, kblue = 0x0000FF;

void put16(std::string& s, uint32_t v) {
  s.push_back(char(v & 255));
  s.push_back(char((v >> 8) & 255));
}
void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

// A standard metafile: records of 16-bit words as they lie in the file (arguments last first).
struct wmf {
  std::string recs;
  int objects = 8;
  wmf& rec(uint16_t fn, std::vector<int32_t> words) {
    put32(recs, uint32_t(3 + words.size()));
    put16(recs, fn);
    for (int32_t w : words) put16(recs, uint32_t(w));
    return *this;
  }
  std::string bytes() const {
    std::string m;
    put16(m, 1);
    put16(m, 9);
    put16(m, 0x300);
    put32(m, uint32_t((18 + recs.size() + 6) / 2));
    put16(m, uint32_t(objects));
    put32(m, 0);
    put16(m, 0);
    std::string eof;
    put32(eof, 3);
    put16(eof, 0);
    return m + recs + eof;
  }
};
uint32_t lo(uint32_t v) { return v & 0xFFFF; }
uint32_t hi(uint32_t v) { return v >> 16; }
// COLORREF of a 0xRRGGBB value.
uint32_t cref(uint32_t rgb) { return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16); }

// An enhanced metafile whose reference device has one pixel per millimetre and whose frame is
// its bounds, so logical units are output pixels when played into the bounds.
struct emf {
  std::string recs;
  int32_t w, h;
  uint32_t handles = 8;
  emf(int32_t width, int32_t height) : w(width), h(height) {}
  emf& rec(uint32_t type, std::vector<uint32_t> v) {
    put32(recs, type);
    put32(recs, uint32_t(8 + 4 * v.size()));
    for (uint32_t x : v) put32(recs, x);
    return *this;
  }
  emf& raw(const std::string& bytes) {
    recs += bytes;
    return *this;
  }
  std::string bytes() const {
    std::string hd;
    put32(hd, 1);
    put32(hd, 108);
    for (int32_t v : {0, 0, w - 1, h - 1}) put32(hd, uint32_t(v));             // bounds
    for (int32_t v : {0, 0, (w - 1) * 100, (h - 1) * 100}) put32(hd, uint32_t(v));  // frame, 0.01 mm
    put32(hd, 0x464D4520);
    put32(hd, 0x10000);
    put32(hd, uint32_t(108 + recs.size() + 20));
    put32(hd, 0);
    put16(hd, handles);
    put16(hd, 0);
    for (int i = 0; i < 3; ++i) put32(hd, 0);
    for (uint32_t v : {1000u, 1000u, 1000u, 1000u}) put32(hd, v);  // device pixels, millimetres
    while (hd.size() < 108) put32(hd, 0);
    std::string eof;
    for (uint32_t v : {14u, 20u, 0u, 16u, 20u}) put32(eof, v);
    return hd + recs + eof;
  }
};

// A white 32-bit top-down DIB section in a memory DC.
struct canvas {
  HDC dc = nullptr;
  HBITMAP bm = nullptr;
  HGDIOBJ old = nullptr;
  int w, h;
  canvas(int width, int height, int bpp = 32) : w(width), h(height) {
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * 4, 0);
    auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
    bi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi->bmiHeader.biWidth = w;
    bi->bmiHeader.biHeight = -h;
    bi->bmiHeader.biPlanes = 1;
    bi->bmiHeader.biBitCount = WORD(bpp);
    if (bpp <= 8) {
      // Grey levels, then the primaries at the end of the table.
      auto* t = bi->bmiColors;
      const int n = 1 << bpp;
      for (int i = 0; i < n; ++i) t[i] = RGBQUAD{BYTE(i * 255 / (n - 1)), BYTE(i * 255 / (n - 1)), BYTE(i * 255 / (n - 1)), 0};
      if (bpp == 8) t[250] = RGBQUAD{0, 0, 255, 0}, t[251] = RGBQUAD{0, 255, 0, 0}, t[252] = RGBQUAD{255, 0, 0, 0};
    }
    void* bits = nullptr;
    dc = gdi32::CreateCompatibleDC(nullptr);
    bm = gdi32::CreateDIBSection(nullptr, bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = gdi32::SelectObject(dc, bm);
    HBRUSH white = gdi32::CreateSolidBrush(0xFFFFFF);
    RECT all{0, 0, w, h};
    user32::FillRect(dc, &all, white);
    gdi32::DeleteObject(white);
  }
  ~canvas() {
    gdi32::SelectObject(dc, old);
    gdi32::DeleteObject(bm);
    gdi32::DeleteDC(dc);
  }
  uint32_t at(int x, int y) const {
    std::vector<uint32_t> px;
    int32_t pw, ph;
    EXPECT_TRUE(plat__testdcpixels(dc, px, pw, ph));
    return px[size_t(y) * pw + x] & 0xFFFFFF;
  }
  std::vector<uint32_t> all() const {
    std::vector<uint32_t> px;
    int32_t pw, ph;
    EXPECT_TRUE(plat__testdcpixels(dc, px, pw, ph));
    for (auto& v : px) v &= 0xFFFFFF;
    return px;
  }
  // Plays a standard metafile with the reader's mapping: anisotropic, viewport extent = size.
  BOOL playwmf(const std::string& bytes) {
    gdi32::SetMapMode(dc, MM_ANISOTROPIC);
    gdi32::SetViewportExtEx(dc, w, h, nullptr);
    HMETAFILE m = gdi32::SetMetaFileBitsEx(UINT(bytes.size()), reinterpret_cast<const BYTE*>(bytes.data()));
    EXPECT_NE(m, nullptr);
    BOOL ok = gdi32::PlayMetaFile(dc, m);
    EXPECT_TRUE(gdi32::DeleteMetaFile(m));
    return ok;
  }
  BOOL playemf(const std::string& bytes, RECT area) {
    HENHMETAFILE m = gdi32::SetEnhMetaFileBits(UINT(bytes.size()), reinterpret_cast<const BYTE*>(bytes.data()));
    EXPECT_NE(m, nullptr);
    BOOL ok = gdi32::PlayEnhMetaFile(dc, m, &area);
    EXPECT_TRUE(gdi32::DeleteEnhMetaFile(m));
    return ok;
  }
  BOOL playemf(const std::string& bytes) { return playemf(bytes, RECT{0, 0, w - 1, h - 1}); }
};

// Records used below.
enum : uint16_t {
  W_SETWINDOWEXT = 0x020C, W_SETWINDOWORG = 0x020B, W_CREATEBRUSH = 0x02FC, W_CREATEPEN = 0x02FA,
  W_SELECT = 0x012D, W_DELETE = 0x01F0, W_RECTANGLE = 0x041B, W_POLYPOLYGON = 0x0538, W_SETPOLYFILLMODE = 0x0106,
  W_MOVETO = 0x0214, W_LINETO = 0x0213, W_SETBKMODE = 0x0102, W_INTERSECTCLIP = 0x0416, W_EXCLUDECLIP = 0x0415,
  W_SAVEDC = 0x001E, W_RESTOREDC = 0x0127, W_STRETCHDIB = 0x0F43, W_TEXTOUT = 0x0521, W_SETTEXTALIGN = 0x012E,
  W_CREATEFONT = 0x02FB, W_ELLIPSE = 0x0418,
};
constexpr int32_t kps_null = 5, kps_dash = 1, kbs_null = 1, kbs_hatched = 2;

// Window 10 logical units to a pixel (origin 0, extent ten times the canvas).
wmf tenth(const canvas& c) {
  wmf m;
  m.rec(W_SETWINDOWORG, {0, 0}).rec(W_SETWINDOWEXT, {c.h * 10, c.w * 10});
  return m;
}
wmf& brush(wmf& m, uint32_t rgb, int32_t style = 0, int32_t hatch = 0) {
  return m.rec(W_CREATEBRUSH, {style, int32_t(lo(cref(rgb))), int32_t(hi(cref(rgb))), hatch});
}
wmf& pen(wmf& m, int32_t style, int32_t width, uint32_t rgb) {
  return m.rec(W_CREATEPEN, {style, width, 0, int32_t(lo(cref(rgb))), int32_t(hi(cref(rgb)))});
}
// A DIB's info header: `w` x `h` pixels (bottom-up), one plane, `bits` a pixel, then the six fields
// from the compression on.
std::string dibheader(uint32_t w, uint32_t h, uint32_t bits, std::initializer_list<uint32_t> rest) {
  std::string dib;
  for (uint32_t v : {40u, w, h}) put32(dib, v);
  put16(dib, 1);
  put16(dib, bits);
  for (uint32_t v : rest) put32(dib, v);
  return dib;
}
// A STRETCHDIB record: the raster operation, colours as RGB, the rectangles as the record holds
// them (source height, width, y, x, then the destination's), then the packed DIB as words.
wmf& stretchdib(wmf& m, uint32_t rop, std::initializer_list<int32_t> rects, const std::string& dib) {
  std::vector<int32_t> w{int32_t(lo(rop)), int32_t(hi(rop)), 0};
  w.insert(w.end(), rects);
  for (size_t i = 0; i < dib.size(); i += 2) w.push_back(uint8_t(dib[i]) | (uint8_t(dib[i + 1]) << 8));
  return m.rec(W_STRETCHDIB, w);
}

}  // namespace

TEST(Metafile, RectangleEdgesFollowThePenAsGdiDraws) {
  // With a pen the outline covers the left and top edge and stops a pixel short of the right and
  // bottom coordinates; without one the fill itself is a pixel smaller.
  for (bool withpen : {true, false}) {
    SCOPED_TRACE(withpen ? "black pen" : "no pen");
    canvas c(40, 20);
    wmf m = tenth(c);
    brush(m, kred);
    pen(m, withpen ? 0 : kps_null, 0, kblack);
    m.rec(W_SELECT, {0}).rec(W_SELECT, {1}).rec(W_RECTANGLE, {150, 300, 50, 100});  // bottom, right, top, left
    ASSERT_TRUE(c.playwmf(m.bytes()));
    const uint32_t edge = withpen ? kblack : kred;
    EXPECT_EQ(c.at(10, 5), edge);
    EXPECT_EQ(c.at(9, 5), kwhite);
    EXPECT_EQ(c.at(10, 4), kwhite);
    EXPECT_EQ(c.at(20, 10), kred);
    EXPECT_EQ(c.at(withpen ? 29 : 28, 14 - (withpen ? 0 : 1)), edge);
    EXPECT_EQ(c.at(withpen ? 30 : 29, 10), kwhite);
    EXPECT_EQ(c.at(20, withpen ? 15 : 14), kwhite);
  }
}

TEST(Metafile, PolygonFillModesDecideNestedFigures) {
  struct fillcase {
    int32_t mode;
    uint32_t centre;
  };
  for (const fillcase& f : {fillcase{1, kwhite}, fillcase{2, kblue}}) {
    SCOPED_TRACE(f.mode);
    canvas c(30, 30);
    wmf m;
    m.rec(W_SETWINDOWEXT, {30, 30});
    brush(m, kblue);
    pen(m, kps_null, 0, 0);
    // Two squares turning the same way, one inside the other.
    m.rec(W_SELECT, {0}).rec(W_SELECT, {1}).rec(W_SETPOLYFILLMODE, {f.mode});
    m.rec(W_POLYPOLYGON, {2, 4, 4, 2, 2, 28, 2, 28, 28, 2, 28, 10, 10, 20, 10, 20, 20, 10, 20});
    ASSERT_TRUE(c.playwmf(m.bytes()));
    EXPECT_EQ(c.at(5, 5), kblue);
    EXPECT_EQ(c.at(15, 15), f.centre);
  }
}

TEST(Metafile, OnePixelLinesStopBeforeTheirEndAndDashesRepeat) {
  canvas c(60, 10);
  wmf m;
  m.rec(W_SETWINDOWEXT, {10, 60});
  pen(m, 0, 0, kblack);
  pen(m, kps_dash, 0, kred);
  m.rec(W_SELECT, {0}).rec(W_MOVETO, {2, 2}).rec(W_LINETO, {2, 10});
  m.rec(W_SETBKMODE, {1}).rec(W_SELECT, {1}).rec(W_MOVETO, {6, 0}).rec(W_LINETO, {6, 60});
  ASSERT_TRUE(c.playwmf(m.bytes()));
  for (int x = 2; x < 10; ++x) EXPECT_EQ(c.at(x, 2), kblack) << x;
  EXPECT_EQ(c.at(10, 2), kwhite);
  EXPECT_EQ(c.at(1, 2), kwhite);
  // A dash of 18 pixels, a gap of 6 (left white with a transparent background), and again.
  for (int x = 0; x < 48; ++x) EXPECT_EQ(c.at(x, 6), (x % 24) < 18 ? kred : kwhite) << x;
}

TEST(Metafile, HatchedBrushesLeaveTheBackgroundWhenTransparent) {
  for (int32_t bkmode : {1, 2}) {
    canvas c(16, 16);
    wmf m;
    m.rec(W_SETWINDOWEXT, {16, 16}).rec(W_SETBKMODE, {bkmode});
    brush(m, kgreen, kbs_hatched, 0);  // horizontal hatch
    pen(m, kps_null, 0, 0);
    m.rec(W_SELECT, {0}).rec(W_SELECT, {1}).rec(W_RECTANGLE, {17, 17, 0, 0});
    ASSERT_TRUE(c.playwmf(m.bytes()));
    int green = 0, white = 0, black = 0;
    for (uint32_t v : c.all()) green += v == kgreen, white += v == kwhite, black += v == kblack;
    EXPECT_EQ(green, 2 * 16);  // one row in eight
    // Between the lines: the page (transparent) or the background colour, white by default.
    EXPECT_EQ(white, 16 * 16 - green);
    EXPECT_EQ(black, 0);
  }
}

TEST(Metafile, ClipRectanglesAndSavedStates) {
  canvas c(40, 40);
  wmf m;
  m.rec(W_SETWINDOWEXT, {40, 40});
  brush(m, kred);
  brush(m, kblue);
  pen(m, kps_null, 0, 0);
  m.rec(W_SELECT, {2}).rec(W_SELECT, {0});
  m.rec(W_SAVEDC, {}).rec(W_INTERSECTCLIP, {30, 30, 10, 10}).rec(W_EXCLUDECLIP, {20, 20, 15, 15});
  m.rec(W_RECTANGLE, {41, 41, 0, 0});  // red only inside the clip
  m.rec(W_RESTOREDC, {-1}).rec(W_SELECT, {1}).rec(W_RECTANGLE, {6, 41, 0, 0});  // blue: clip gone again
  ASSERT_TRUE(c.playwmf(m.bytes()));
  EXPECT_EQ(c.at(12, 12), kred);
  EXPECT_EQ(c.at(29, 29), kred);
  EXPECT_EQ(c.at(17, 17), kwhite);  // excluded
  EXPECT_EQ(c.at(30, 30), kwhite);
  EXPECT_EQ(c.at(8, 12), kwhite);
  EXPECT_EQ(c.at(0, 0), kblue);
  EXPECT_EQ(c.at(39, 4), kblue);
}

TEST(Metafile, DibStretchesKeepRowOrderAndRasterOperations) {
  // A 2 x 2 bottom-up DIB: bottom row red, green; top row blue, white.
  std::string dib = dibheader(2, 2, 24, {0, 0, 0, 0, 0, 0});
  const uint8_t rows[] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};  // blue green red order
  dib.append(reinterpret_cast<const char*>(rows), sizeof rows);
  auto stretch = [&](wmf& m, uint32_t rop, int32_t x, int32_t y) {
    stretchdib(m, rop, {2, 2, 0, 0, 20, 20, y, x}, dib);
  };
  canvas c(60, 20);
  wmf m;
  m.rec(W_SETWINDOWEXT, {20, 60});
  stretch(m, 0x00CC0020u, 0, 0);  // copy
  brush(m, 0x808080);
  pen(m, kps_null, 0, 0);
  m.rec(W_SELECT, {0}).rec(W_SELECT, {1}).rec(W_RECTANGLE, {21, 41, 0, 20});
  stretch(m, 0x008800C6u, 20, 0);  // source AND destination over grey
  stretch(m, 0x00660046u, 40, 0);  // source XOR destination over white
  ASSERT_TRUE(c.playwmf(m.bytes()));
  EXPECT_EQ(c.at(3, 3), kblue);
  EXPECT_EQ(c.at(16, 3), kwhite);
  EXPECT_EQ(c.at(3, 16), kred);
  EXPECT_EQ(c.at(16, 16), kgreen);
  EXPECT_EQ(c.at(23, 16), 0x800000u);
  EXPECT_EQ(c.at(36, 3), 0x808080u);
  EXPECT_EQ(c.at(43, 16), 0x00FFFFu);
  EXPECT_EQ(c.at(56, 3), kblack);
}

TEST(Metafile, RunLengthBitmapsDecode) {
  // 4 x 2, eight bits a pixel in runs: the bottom row one run of red, the top row a literal
  // stretch of blue, red, blue and its last pixel left to index 0 (black).
  const uint8_t runs[] = {4, 1, 0, 0, 0, 3, 2, 1, 2, 0, 0, 1};
  std::string dib = dibheader(4, 2, 8, {1u, uint32_t(sizeof runs), 0u, 0u, 3u, 0u});
  for (uint32_t q : {0x000000u, 0xFF0000u, 0x0000FFu}) put32(dib, q);  // blue low: black, red, blue
  dib.append(reinterpret_cast<const char*>(runs), sizeof runs);
  if (dib.size() % 2) dib.push_back('\0');
  canvas c(40, 20);
  wmf m;
  m.rec(W_SETWINDOWEXT, {20, 40});
  stretchdib(m, 0x00CC0020u, {2, 4, 0, 0, 20, 40, 0, 0}, dib);
  ASSERT_TRUE(c.playwmf(m.bytes()));
  EXPECT_EQ(c.at(5, 5), kblue);
  EXPECT_EQ(c.at(15, 5), kred);
  EXPECT_EQ(c.at(25, 5), kblue);
  EXPECT_EQ(c.at(35, 5), kblack);
  EXPECT_EQ(c.at(5, 15), kred);
  EXPECT_EQ(c.at(35, 15), kred);
}

TEST(Metafile, TextAlignmentMovesTheInk) {
  // The same word left-aligned, centred and right-aligned on x = 100: its ink starts after, around
  // and before that point.
  struct aligncase {
    int32_t align;
    int lo, hi;  // where the ink's middle may be
  };
  for (const aligncase& a : {aligncase{0, 110, 160}, aligncase{6, 95, 105}, aligncase{2, 40, 90}}) {
    SCOPED_TRACE(a.align);
    canvas c(200, 40);
    wmf m;
    m.rec(W_SETWINDOWEXT, {40, 200});
    std::vector<int32_t> font{-24, 0, 0, 0, 400, 0, 0, 0};
    const char face[] = "Liberation Sans";
    std::string f(face, sizeof face);
    f.resize(32, '\0');
    for (size_t i = 0; i < f.size(); i += 2) font.push_back(uint8_t(f[i]) | (uint8_t(f[i + 1]) << 8));
    m.rec(W_CREATEFONT, font).rec(W_SELECT, {0}).rec(W_SETTEXTALIGN, {a.align});
    m.rec(W_TEXTOUT, {6, 'W' | 'i' << 8, 'd' | 'e' << 8, 'l' | 'y' << 8, 8, 100});
    ASSERT_TRUE(c.playwmf(m.bytes()));
    int64_t sum = 0, n = 0, top = 40;
    const auto px = c.all();
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 200; ++x)
        if (px[size_t(y) * 200 + x] != kwhite) sum += x, ++n, top = std::min<int64_t>(top, y);
    ASSERT_GT(n, 50);
    EXPECT_GE(sum / n, a.lo);
    EXPECT_LE(sum / n, a.hi);
    EXPECT_GE(top, 8);  // top alignment: nothing above the reference point
  }
}

TEST(Metafile, EnhancedFrameAndWorldTransformPlaceShapes) {
  canvas c(100, 50);
  emf e(50, 25);  // its frame fills the canvas twice as large
  e.rec(39, {1, 0, cref(kred), 0}).rec(37, {1}).rec(37, {0x80000008u});  // red brush, no pen
  e.rec(43, {5, 5, 15, 10});
  // World transform: scale by 2 and move by (20, 0).
  const float xf[6] = {2, 0, 0, 2, 20, 0};
  std::vector<uint32_t> v(6);
  std::memcpy(v.data(), xf, sizeof xf);
  e.rec(35, v).rec(43, {5, 5, 10, 10});
  ASSERT_TRUE(c.playemf(e.bytes(), RECT{0, 0, 98, 48}));
  // The first box at twice its size; the second at twice again, moved.
  EXPECT_EQ(c.at(11, 11), kred);
  EXPECT_EQ(c.at(28, 18), kred);
  EXPECT_EQ(c.at(31, 11), kwhite);
  EXPECT_EQ(c.at(61, 21), kred);
  EXPECT_EQ(c.at(77, 37), kred);
  EXPECT_EQ(c.at(82, 21), kwhite);
}

TEST(Metafile, EnhancedPathsFillAndClip) {
  canvas c(40, 40);
  emf e(40, 40);
  e.rec(39, {1, 0, cref(kgreen), 0}).rec(37, {1}).rec(37, {0x80000008u});
  // A triangle filled through a path.
  e.rec(59, {}).rec(27, {2, 2}).rec(54, {30, 2}).rec(54, {2, 30}).rec(61, {}).rec(60, {}).rec(62, {0, 0, 0, 0});
  // A square path made the clip, then a blue fill over everything.
  e.rec(39, {2, 0, cref(kblue), 0}).rec(37, {2});
  e.rec(59, {}).rec(43, {30, 30, 38, 38}).rec(60, {}).rec(67, {5});
  e.rec(43, {0, 0, 40, 40});
  ASSERT_TRUE(c.playemf(e.bytes()));
  EXPECT_EQ(c.at(5, 5), kgreen);
  EXPECT_EQ(c.at(25, 25), kwhite);
  EXPECT_EQ(c.at(33, 33), kblue);
  EXPECT_EQ(c.at(20, 35), kwhite);
}

TEST(Metafile, DamagedUnknownAndOutOfRangeRecordsAreSafe) {
  // An unknown record is skipped; an object index past the table is ignored; a record whose size
  // runs past the data ends the picture with what came before it drawn.
  canvas c(30, 30);
  emf e(30, 30);
  e.handles = 3;
  e.rec(39, {1, 0, cref(kred), 0}).rec(37, {1}).rec(37, {0x80000008u});
  e.rec(0x7777, {1, 2, 3});
  e.rec(39, {70000, 0, cref(kblue), 0}).rec(37, {70000});  // outside the table: still red
  e.rec(43, {0, 0, 10, 10});
  std::string bytes = e.bytes();
  std::string damaged;
  put32(damaged, 43);
  put32(damaged, 4000);  // longer than the data
  for (uint32_t v : {15u, 15u, 30u, 30u}) put32(damaged, v);
  bytes.insert(bytes.size() - 20, damaged);
  ASSERT_TRUE(c.playemf(bytes));
  EXPECT_EQ(c.at(5, 5), kred);
  EXPECT_EQ(c.at(20, 20), kwhite);

  // The same in a standard metafile: two brushes made in a table of one, the second lost.
  canvas d(30, 30);
  wmf m;
  m.objects = 2;
  m.rec(W_SETWINDOWEXT, {30, 30});
  brush(m, kred);
  pen(m, kps_null, 0, 0);
  brush(m, kblue);
  m.rec(W_SELECT, {0}).rec(W_SELECT, {1}).rec(W_SELECT, {2}).rec(W_SELECT, {900}).rec(0x0999, {1, 2});
  m.rec(W_RECTANGLE, {10, 10, 0, 0});
  std::string wbytes = m.bytes();
  std::string bad;
  put32(bad, 9000);
  put16(bad, W_RECTANGLE);
  wbytes.insert(wbytes.size() - 6, bad);
  ASSERT_TRUE(d.playwmf(wbytes));
  EXPECT_EQ(d.at(5, 5), kred);
}

TEST(Metafile, ABudgetOfPixelsEndsAHostilePicture) {
  // Thousands of fills of the whole picture: playback stops there, and the picture shows what was
  // drawn until then, as one whose records break off does.
  canvas c(1000, 1000);
  emf e(1000, 1000);
  e.rec(39, {1, 0, cref(kred), 0}).rec(37, {1});
  for (int i = 0; i < 4000; ++i) e.rec(43, {0, 0, 1000, 1000});
  e.rec(39, {2, 0, cref(kblue), 0}).rec(37, {2}).rec(43, {0, 0, 10, 10});
  EXPECT_TRUE(c.playemf(e.bytes()));
  EXPECT_EQ(c.at(500, 500), kred);  // what was drawn before the end stays
  EXPECT_EQ(c.at(5, 5), kred);      // what came after it is not drawn
}

// Records of enhanced metafiles that cost far more than their bytes say.
namespace hostile {

uint32_t xy(int32_t x, int32_t y) { return uint32_t(x & 0xFFFF) | uint32_t(y) << 16; }

// A 16-bit poly record (Bezier 85, polygon 86, polyline 87) of points.
void poly16(emf& e, uint32_t type, const std::vector<std::pair<int32_t, int32_t>>& pts) {
  std::vector<uint32_t> v{0, 0, 0, 0, uint32_t(pts.size())};
  for (const auto& p : pts) v.push_back(xy(p.first, p.second));
  e.rec(type, v);
}

// Points from side to side of a square of `size` at heights of a fixed sequence.
std::vector<std::pair<int32_t, int32_t>> zigzag(size_t n, int32_t size) {
  std::vector<std::pair<int32_t, int32_t>> pts;
  uint32_t s = 1;
  for (size_t i = 0; i < n; ++i) {
    s = s * 1103515245u + 12345u;
    pts.emplace_back(i % 2 ? size - 1 : 0, int32_t((s >> 8) % uint32_t(size)));
  }
  return pts;
}

// A DIB pattern brush of 8192 x 4096 pixels, eight bits a pixel run-length coded as one mark of
// the end: a few bytes that decode to 128 MB.
void rlebrush(emf& e, uint32_t index) {
  e.rec(94, {index, 0, 32, 44, 76, 4,                          // brush, usage, header and bits
             40, 8192, 4096, 1 | 8u << 16, 1, 2, 0, 0, 1, 0,  // info header, RLE8, one colour
             0x00400000u, 0x00000100u});                      // the colour, the end mark
}

}  // namespace hostile

TEST(Metafile, DrawingsArePaidForBeforeTheyTakeMemoryOrTime) {
  // Each picture: a red box, then a drawing whose cost (bitmaps kept by brushes, pixels of
  // one-pixel lines, rows and crossings of a fill's edges, flattened curves, the bands of a
  // region, glyph outlines) is far past the budget, then a blue box. The drawing is refused before it takes its memory or
  // time: the picture plays, the red box shows, the drawing and the blue box do not.
  using namespace hostile;
  struct hostilecase {
    const char* what;
    void (*add)(emf&);
  };
  const hostilecase cases[] = {
      {"pattern brushes of 128 MB each",
       [](emf& e) {
         for (uint32_t i = 0; i < 3; ++i) rlebrush(e, 3 + i);
         e.rec(37, {5}).rec(43, {0, 500, 1000, 800});
       }},
      {"a one-pixel zigzag of 20,000 points, inverting",
       [](emf& e) {
         e.rec(20, {7});  // each pixel inverted once, however often the line passes it
         poly16(e, 87, zigzag(20000, 1000));
       }},
      {"a fill of 20,000 crossing edges",
       [](emf& e) {
         auto pts = zigzag(20000, 1000);
         for (auto& p : pts) std::swap(p.first, p.second);  // top to bottom
         e.rec(37, {0x80000008u});                          // no pen: the fill alone
         poly16(e, 86, pts);
       }},
      {"100,000 Bezier pieces with far control points",
       [](emf& e) {
         // Without a pen nothing is drawn, but the curves would still be flattened.
         std::vector<std::pair<int32_t, int32_t>> pts{{500, 500}};
         for (int i = 0; i < 100000; ++i) pts.insert(pts.end(), {{32000, -32000}, {-32000, 32000}, {500 + i % 400, 700}});
         e.rec(37, {0x80000008u});
         poly16(e, 85, pts);
       }},
      {"a region of 20,000 staggered rectangles",
       [](emf& e) {
         const uint32_t n = 20000;
         std::vector<uint32_t> v{0, 0, 0, 0, 32 + 16 * n, 1, 32, 1, n, 16 * n, 0, 0, 1000, 2000};
         for (uint32_t i = 0; i < n; ++i) v.insert(v.end(), {i * 7 % 950, i % 1000, i * 7 % 950 + 50, 1000 + i});
         e.rec(71, v);
       }},
      {"100,000 glyphs stacked in one string",
       [](emf& e) {
         const uint32_t n = 100000;
         std::vector<uint32_t> v{0, 0, 0, 0, 1, 0x3F800000u, 0x3F800000u, 300, 300, n, 76, 0, 0, 0, 0, 0, 76 + 2 * n};
         for (uint32_t i = 0; i < n; i += 2) v.push_back('W' | uint32_t('e') << 16);
         v.resize(v.size() + n, 0);  // every advance 0
         e.rec(84, v);
       }},
  };
  for (const hostilecase& h : cases) {
    SCOPED_TRACE(h.what);
    canvas c(1000, 1000);
    emf e(1000, 1000);
    e.rec(39, {1, 0, cref(kred), 0}).rec(37, {1}).rec(43, {0, 0, 100, 100});
    h.add(e);
    e.rec(39, {2, 0, cref(kblue), 0}).rec(37, {2}).rec(37, {0x80000008u}).rec(43, {900, 900, 990, 990});
    EXPECT_TRUE(c.playemf(e.bytes()));
    const std::vector<uint32_t> px = c.all();
    EXPECT_EQ(px[50 * 1000 + 50], kred);
    EXPECT_EQ(px[950 * 1000 + 950], kwhite);
    // Nothing of the refused drawing: its pixels would lie all over the picture.
    int drawn = 0;
    for (int y = 120; y < 900; ++y)
      for (int x = 0; x < 1000; ++x) drawn += px[size_t(y) * 1000 + x] != kwhite;
    EXPECT_EQ(drawn, 0);
  }
}

TEST(Metafile, PlaysIntoPaletteAndMonochromeBitmaps) {
  for (int bpp : {1, 8}) {
    SCOPED_TRACE(bpp);
    canvas c(20, 20, bpp);
    wmf m;
    m.rec(W_SETWINDOWEXT, {20, 20});
    brush(m, bpp == 8 ? kred : kblack);
    pen(m, kps_null, 0, 0);
    m.rec(W_SELECT, {0}).rec(W_SELECT, {1}).rec(W_ELLIPSE, {15, 15, 5, 5});
    ASSERT_TRUE(c.playwmf(m.bytes()));
    EXPECT_EQ(c.at(10, 10), bpp == 8 ? kred : kblack);
    EXPECT_EQ(c.at(1, 1), kwhite);
  }
}

TEST(Metafile, HandlesRefuseWhatIsNotAMetafile) {
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(120, '\0');
  const auto* p = reinterpret_cast<const BYTE*>(png.data());
  EXPECT_EQ(gdi32::SetMetaFileBitsEx(UINT(png.size()), p), nullptr);
  EXPECT_EQ(gdi32::SetEnhMetaFileBits(UINT(png.size()), p), nullptr);
  EXPECT_EQ(gdi32::SetMetaFileBitsEx(0, p), nullptr);
  EXPECT_EQ(plat__lasterror(), DWORD(ERROR_INVALID_DATA));
  // The header asked for: as many bytes as asked, at most the header record's own size.
  const std::string bytes = emf(10, 10).bytes();
  HENHMETAFILE h = gdi32::SetEnhMetaFileBits(UINT(bytes.size()), reinterpret_cast<const BYTE*>(bytes.data()));
  ASSERT_NE(h, nullptr);
  ENHMETAHEADER hd;
  std::memset(&hd, 0xAB, sizeof hd);
  EXPECT_EQ(gdi32::GetEnhMetaFileHeader(h, 0, nullptr), 108u);
  EXPECT_EQ(gdi32::GetEnhMetaFileHeader(h, 100, &hd), 100u);
  EXPECT_EQ(hd.rclBounds.right, 9);
  EXPECT_EQ(hd.dSignature, 0x464D4520u);
  EXPECT_EQ(hd.szlMillimeters.cx, 1000);
  EXPECT_EQ(uint32_t(hd.szlMicrometers.cx), 0xABABABABu);  // past the 100 bytes asked
  EXPECT_FALSE(gdi32::DeleteMetaFile(reinterpret_cast<HMETAFILE>(h)));  // not the other kind
  EXPECT_TRUE(gdi32::DeleteEnhMetaFile(h));
  EXPECT_FALSE(gdi32::DeleteEnhMetaFile(h));
}

namespace {

uint32_t floatbits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

struct pt {
  double x, y;
};

// A mapping of logical units onto the canvas as records set it, worked out here as well:
// x' = x*m11 + y*m21 + dx, y' = x*m12 + y*m22 + dy.
struct mapping {
  const char* name;
  int32_t mode;            // MM_TEXT, MM_HIMETRIC (the test frame has a pixel a millimetre) or MM_ANISOTROPIC
  int32_t wx, wy, vx, vy;  // window and viewport extents (anisotropic)
  int32_t ox, oy;          // viewport origin
  float world[6];          // m11, m12, m21, m22, dx, dy
  double m11() const { return scalex() * world[0]; }
  double m12() const { return scaley() * world[1]; }
  double m21() const { return scalex() * world[2]; }
  double m22() const { return scaley() * world[3]; }
  double scalex() const { return mode == MM_ANISOTROPIC ? double(vx) / wx : mode == MM_HIMETRIC ? 0.01 : 1; }
  double scaley() const { return mode == MM_ANISOTROPIC ? double(vy) / wy : mode == MM_HIMETRIC ? -0.01 : 1; }
  pt at(double x, double y) const {
    const double wx1 = x * world[0] + y * world[2] + world[4], wy1 = x * world[1] + y * world[3] + world[5];
    return {wx1 * scalex() + ox, wy1 * scaley() + oy};
  }
  pt inverse(double X, double Y) const {
    const double x = X - at(0, 0).x, y = Y - at(0, 0).y, det = m11() * m22() - m12() * m21();
    return {(x * m22() - y * m21()) / det, (y * m11() - x * m12()) / det};
  }
  bool aligned() const { return world[1] == 0 && world[2] == 0; }
  void records(emf& e) const {
    e.rec(17, {uint32_t(mode)});
    if (mode == MM_ANISOTROPIC) e.rec(9, {uint32_t(wx), uint32_t(wy)}).rec(11, {uint32_t(vx), uint32_t(vy)});
    e.rec(12, {uint32_t(ox), uint32_t(oy)});
    std::vector<uint32_t> v;
    for (float f : world) v.push_back(floatbits(f));
    e.rec(35, v);
  }
};

// The angle of a point about a centre as seen on the canvas, counter-clockwise.
double seenangle(pt c, pt p) { return std::atan2(-(p.y - c.y), p.x - c.x); }
bool insector(double a, double from, double to) {
  const double tau = 2 * 3.14159265358979323846;
  return std::fmod(a - from + 2 * tau, tau) <= std::fmod(to - from + 2 * tau, tau);
}
double segmentdistance(pt p, pt a, pt b) {
  const double ex = b.x - a.x, ey = b.y - a.y, len = ex * ex + ey * ey;
  const double t = len > 0 ? std::clamp(((p.x - a.x) * ex + (p.y - a.y) * ey) / len, 0.0, 1.0) : 0;
  return std::hypot(p.x - a.x - t * ex, p.y - a.y - t * ey);
}

}  // namespace

TEST(Metafile, CurvesKeepTheirShapeUnderEveryMapping) {
  // Each curve played under each mapping, checked against the curve worked out here from its
  // geometry: every pixel an outline inks lies near the true curve and every part of the curve is
  // inked; a fill covers what lies well inside and nothing well outside. Axis-aligned shapes keep
  // GDI's box (up to, not including, the right and bottom pixel); turned ones are the exact image.
  const double kpi = 3.14159265358979323846, c30 = std::cos(kpi / 6), s30 = std::sin(kpi / 6);
  const double c40 = std::cos(kpi * 2 / 9), s40 = std::sin(kpi * 2 / 9);
  const mapping mappings[] = {
      {"pixels", MM_TEXT, 1, 1, 1, 1, 0, 0, {1, 0, 0, 1, 0, 0}},
      {"hundredths of a pixel", MM_ANISOTROPIC, 16000, 16000, 160, 160, 0, 0, {1, 0, 0, 1, 0, 0}},
      {"anisotropic", MM_ANISOTROPIC, 16000, 4000, 160, 160, 0, 0, {1, 0, 0, 1, 0, 0}},
      {"hundredths of a millimetre", MM_HIMETRIC, 1, 1, 1, 1, 0, 159, {1, 0, 0, 1, 0, 0}},
      {"world scale 0.105", MM_TEXT, 1, 1, 1, 1, 0, 0, {0.105f, 0, 0, 0.105f, 0, 0}},
      {"world turned", MM_TEXT, 1, 1, 1, 1, 0, 0,
       {float(0.1 * c30), float(0.1 * s30), float(-0.1 * s30), float(0.1 * c30), 0, 0}},
      {"world sheared", MM_ANISOTROPIC, 1600, 1600, 160, 160, 0, 0, {1, 0, 0.5f, 1, 0, 0}},
      {"squeezed and turned", MM_ANISOTROPIC, 16000, 32000, 2560, 20, 0, 0,
       {float(c40), float(s40), float(-s40), float(c40), 0, 0}},
  };
  enum kind { ellipse, ellipsefill, roundrect, arc, piefill, bezier };
  const char* const kinds[] = {"ellipse", "filled ellipse", "rounded rectangle", "arc", "filled pie", "Bezier"};
  const int size = 160;
  // A pixel and a quarter: the points are whole pixels, and a one-pixel line steps between them.
  const double tol = 1.25;
  for (const mapping& m : mappings) {
    // A shape about 80 x 68 pixels in the middle of the canvas, in whole logical units.
    const pt centre = m.inverse(size / 2, size / 2);
    const double cx = std::round(centre.x), cy = std::round(centre.y);
    const double hx = std::round(40 / std::hypot(m.m11(), m.m12())), hy = std::round(34 / std::hypot(m.m21(), m.m22()));
    const double l = cx - hx, t = cy - hy, r = cx + hx, b = cy + hy;
    const pt start{cx + hx, cy + hy / 2}, end{cx - hx / 3, cy + hy};
    // The true ellipse on the canvas: c + cos a u + sin a v.
    pt c, u, v;
    if (m.aligned()) {
      const pt p0 = m.at(l, t), p1 = m.at(r, b);
      const double L = std::round(std::min(p0.x, p1.x)), R = std::round(std::max(p0.x, p1.x));
      const double T = std::round(std::min(p0.y, p1.y)), B = std::round(std::max(p0.y, p1.y));
      c = {(L + R - 1) / 2, (T + B - 1) / 2}, u = {(R - 1 - L) / 2, 0}, v = {0, (B - 1 - T) / 2};
    } else {
      c = m.at(cx, cy), u = {m.m11() * hx, m.m12() * hx}, v = {m.m21() * hy, m.m22() * hy};
    }
    const double det = u.x * v.y - u.y * v.x;
    auto unit = [&](pt p) {  // a canvas point in the ellipse's own units
      const double x = p.x - c.x, y = p.y - c.y;
      return pt{(x * v.y - y * v.x) / det, (y * u.x - x * u.y) / det};
    };
    auto onellipse = [&](double a) { return pt{c.x + std::cos(a) * u.x + std::sin(a) * v.x, c.y + std::cos(a) * u.y + std::sin(a) * v.y}; };
    const double aa = u.x * u.x + u.y * u.y, cc = v.x * v.x + v.y * v.y, bb = u.x * v.x + u.y * v.y;
    const double smin = std::sqrt((aa + cc) / 2 - std::sqrt((aa - cc) * (aa - cc) / 4 + bb * bb));
    // Where the arc and pie start and end: rays from the centre through the logical points.
    const pt sdev = m.at(start.x, start.y), edev = m.at(end.x, end.y);
    auto rayend = [&](pt p) {
      const pt q = unit(p);
      return onellipse(std::atan2(q.y, q.x));
    };
    const double from = seenangle(c, sdev), to = seenangle(c, edev);
    const pt sedge = rayend(sdev), eedge = rayend(edev);
    for (kind k : {ellipse, ellipsefill, roundrect, arc, piefill, bezier}) {
      SCOPED_TRACE(std::string(m.name) + ", " + kinds[k]);
      canvas cv(size, size);
      emf e(size, size);
      m.records(e);
      const bool fill = k == ellipsefill || k == piefill;
      if (fill) e.rec(39, {1, 0, cref(kred), 0}).rec(37, {1}).rec(37, {0x80000008u});
      else e.rec(37, {0x80000007u}).rec(37, {0x80000005u});
      auto i = [](double d) { return uint32_t(int32_t(d)); };
      std::vector<pt> curve;  // the true outline, densely
      const int n = 2048;
      switch (k) {
        case ellipse:
        case ellipsefill:
          e.rec(42, {i(l), i(t), i(r), i(b)});
          for (int j = 0; j < n; ++j) curve.push_back(onellipse(2 * kpi * j / n));
          break;
        case roundrect: {
          e.rec(44, {i(l), i(t), i(r), i(b), i(hx), i(hy)});
          // Corners of half the box's half-size, in the ellipse's units.
          const double q = 0.5;
          for (int j = 0; j < n; ++j) {
            const double a = 2 * kpi * j / n;
            const double x = std::cos(a), y = std::sin(a);
            // Square corners pulled in along the quarter ellipses.
            const double ex = (1 - q) * (x >= 0 ? 1 : -1) + q * x, ey = (1 - q) * (y >= 0 ? 1 : -1) + q * y;
            curve.push_back({c.x + ex * u.x + ey * v.x, c.y + ex * u.y + ey * v.y});
            // And the straight edges between the corners.
            const double s = -1 + 2.0 * j / n;
            for (pt w : {pt{s * (1 - q), 1}, pt{s * (1 - q), -1}, pt{1, s * (1 - q)}, pt{-1, s * (1 - q)}})
              curve.push_back({c.x + w.x * u.x + w.y * v.x, c.y + w.x * u.y + w.y * v.y});
          }
          break;
        }
        case arc:
        case piefill:
          e.rec(k == arc ? 45 : 47, {i(l), i(t), i(r), i(b), i(start.x), i(start.y), i(end.x), i(end.y)});
          for (int j = 0; j < n; ++j) {
            const pt p = onellipse(2 * kpi * j / n);
            if (insector(seenangle(c, p), from, to)) curve.push_back(p);
          }
          break;
        case bezier: {
          const pt bz[4] = {{cx - hx, cy + hy}, {cx - hx, cy - 2 * hy}, {cx + hx, cy + 2 * hy}, {cx + hx, cy - hy}};
          std::vector<uint32_t> rec{i(l), i(t - hy), i(r), i(b + hy), 4};
          for (const pt& p : bz) rec.push_back(i(p.x)), rec.push_back(i(p.y));
          e.rec(2, rec);
          for (int j = 0; j <= n; ++j) {
            const double s = double(j) / n, w = 1 - s;
            const double x = w * w * w * bz[0].x + 3 * w * w * s * bz[1].x + 3 * w * s * s * bz[2].x + s * s * s * bz[3].x;
            const double y = w * w * w * bz[0].y + 3 * w * w * s * bz[1].y + 3 * w * s * s * bz[2].y + s * s * s * bz[3].y;
            curve.push_back(m.at(x, y));
          }
          break;
        }
      }
      ASSERT_TRUE(cv.playemf(e.bytes()));
      const std::vector<uint32_t> px = cv.all();
      auto ink = [&](int x, int y) { return x >= 0 && y >= 0 && x < size && y < size && px[size_t(y) * size + x] != kwhite; };
      if (!fill) {
        int inked = 0, off = 0;
        for (int y = 0; y < size; ++y)
          for (int x = 0; x < size; ++x) {
            if (!ink(x, y)) continue;
            ++inked;
            off += std::none_of(curve.begin(), curve.end(), [&](const pt& p) { return std::hypot(p.x - x, p.y - y) <= tol; });
          }
        EXPECT_GT(inked, 40);
        EXPECT_EQ(off, 0) << "of " << inked << " inked pixels lie off the curve";
        // An open curve's last pixel is left to whatever continues it, as one-pixel lines leave it.
        const bool open = k == arc || k == bezier;
        const pt ends[2] = {k == arc ? sedge : curve.front(), k == arc ? eedge : curve.back()};
        int missed = 0;
        for (const pt& p : curve) {
          if (open && std::min(std::hypot(p.x - ends[0].x, p.y - ends[0].y), std::hypot(p.x - ends[1].x, p.y - ends[1].y)) <= tol)
            continue;
          bool near = false;
          for (int y = int(p.y) - 2; y <= int(p.y) + 2 && !near; ++y)
            for (int x = int(p.x) - 2; x <= int(p.x) + 2 && !near; ++x) near = ink(x, y) && std::hypot(p.x - x, p.y - y) <= tol;
          missed += !near;
        }
        EXPECT_EQ(missed, 0) << "of " << curve.size() << " points of the curve have no inked pixel near them";
      } else {
        int wrong = 0, checked = 0;
        for (int y = 0; y < size; ++y)
          for (int x = 0; x < size; ++x) {
            const pt p{x + 0.5, y + 0.5}, q = unit(p);
            const double rho = std::hypot(q.x, q.y);
            double margin = std::fabs(rho - 1) * smin;  // no nearer the ellipse than this
            bool inside = rho < 1;
            if (k == piefill) {
              margin = std::min({margin, segmentdistance(p, c, sedge), segmentdistance(p, c, eedge)});
              inside = inside && insector(seenangle(c, p), from, to);
            }
            if (margin <= tol) continue;
            ++checked;
            wrong += ink(x, y) != inside;
          }
        EXPECT_GT(checked, size * size / 2);
        EXPECT_EQ(wrong, 0) << "pixels filled where the shape is not, or left where it is";
      }
    }
  }
}

namespace {

// An EXTCREATEFONTINDIRECTW record: font object `ih`, a face, its em height in pixels, weight and
// character set.
void fontrecord(emf& e, uint32_t ih, const std::string& face, int32_t height, int32_t weight, uint8_t charset) {
  std::string r;
  put32(r, 82);
  put32(r, 8 + 4 + 92);
  put32(r, ih);
  for (int32_t v : {height, 0, 0, 0, weight}) put32(r, uint32_t(v));
  for (uint8_t b : {0, 0, 0, int(charset), 0, 0, 0, 0}) r.push_back(char(b));  // italic .. pitch
  for (size_t k = 0; k < 32; ++k) put16(r, k < face.size() ? uint8_t(face[k]) : 0);
  e.raw(r);
}

// An EXTTEXTOUTW record at (x, y): UTF-16 units (glyph numbers with ETO_GLYPH_INDEX), each cell
// `advance` pixels wide; an EXTTEXTOUTA record of their low bytes where `bytes`.
void textrecord(emf& e, int32_t x, int32_t y, const std::u16string& s, uint32_t options, int32_t advance,
                bool bytes = false) {
  const uint32_t n = uint32_t(s.size()), offdx = 76 + (((bytes ? 1 : 2) * n + 3) & ~3u);
  std::string r;
  put32(r, bytes ? 83 : 84);
  put32(r, offdx + 4 * n);
  for (int k = 0; k < 4; ++k) put32(r, 0);  // bounds
  for (uint32_t v : {1u, 0u, 0u, uint32_t(x), uint32_t(y), n, 76u, options, 0u, 0u, 0u, 0u, offdx}) put32(r, v);
  for (char16_t c : s) bytes ? r.push_back(char(c)) : put16(r, c);
  r.resize(offdx, '\0');
  for (uint32_t k = 0; k < n; ++k) put32(r, uint32_t(advance));
  e.raw(r);
}

// A line of text in a font, black on white, each character in a cell of its own.
std::vector<uint32_t> drawtext(const std::string& face, uint8_t charset, uint32_t options, const std::u16string& s,
                               int32_t weight = 400, bool bytes = false) {
  canvas c(40 * int(s.size()) + 8, 40);
  emf e(c.w, c.h);
  fontrecord(e, 1, face, -24, weight, charset);
  e.rec(37, {1}).rec(18, {1});  // transparent background
  textrecord(e, 4, 4, s, options, 40, bytes);
  EXPECT_TRUE(c.playemf(e.bytes()));
  return c.all();
}

bool installed(const std::string& family) {
  for (const auto& f : plat__fontfamilies())
    if (f.name == family) return true;
  return false;
}

}  // namespace

TEST(Metafile, SymbolFontsAndGlyphNumbersNeverDrawAnotherFacesLetters) {
  // Symbol codes in a symbol font draw from that face, or from a symbol face fontconfig gives for
  // its name; glyph numbers only from the face they were recorded for. Otherwise every character is
  // the missing glyph: the box of the face that stands in, glyph number 0.
  constexpr uint32_t kglyphindex = 0x10;
  // The face fontconfig gives for a name.
  auto standin = [](const char* face) {
    plat__fontrequest req;
    req.face = face;
    const std::shared_ptr<plat__font> f = plat__fontget(req);
    return f ? plat__fontfamily(*f) : std::string();
  };
  ASSERT_TRUE(installed("Standard Symbols PS"));  // fonts-urw-base35: the face fontconfig gives for Symbol
  struct textcase {
    const char* face;
    uint8_t charset;
    uint32_t options;
    std::u16string text;
    bool bytes;  // an 8-bit text record
    // Drawn as the missing glyph, or as this face draws `liketext`.
    const char* likeface;
    std::u16string liketext;
  };
  const textcase cases[] = {
      {"Wingdings 2", SYMBOL_CHARSET, 0, u"!Aa", false, nullptr, u""},
      {"Wingdings 2", SYMBOL_CHARSET, 0, u"\uF021\uF041\uF061", false, nullptr, u""},
      {"Wingdings 2", SYMBOL_CHARSET, 0, u"!Aa", true, nullptr, u""},
      {"Arial", ANSI_CHARSET, kglyphindex, u"\x24\x25\x26", false, nullptr, u""},
      {"Symbol", SYMBOL_CHARSET, 0, u"abg", false, "Standard Symbols PS", u"abg"},
      {"Symbol", SYMBOL_CHARSET, 0, u"\uF061\uF062\uF067", false, "Standard Symbols PS", u"abg"},
      // A byte past 0x7F is the face's own code, not the code page's letter (0x80 is the euro sign).
      {"Symbol", SYMBOL_CHARSET, 0, u"a\x80", true, "Standard Symbols PS", u"a\x80"},
      {"DejaVu Sans", ANSI_CHARSET, kglyphindex, u"\x24\x25\x26", false, "DejaVu Sans", u"ABC"},
  };
  for (const textcase& t : cases) {
    SCOPED_TRACE(std::string(t.face) + (t.options ? ", glyph numbers" : t.charset ? ", symbols" : "") +
                 (t.bytes ? ", 8-bit record" : "") + ", " + std::to_string(t.text[0]));
    if (!t.likeface && installed(t.face)) continue;  // the face itself is here to draw them
    const std::vector<uint32_t> drawn = drawtext(t.face, t.charset, t.options, t.text, 400, t.bytes);
    const std::string other = standin(t.face);
    ASSERT_FALSE(other.empty());
    if (t.likeface) {
      EXPECT_EQ(drawn, drawtext(t.likeface, ANSI_CHARSET, 0, t.liketext));
      EXPECT_NE(drawn, drawtext(standin("No Such Face"), ANSI_CHARSET, 0, t.text)) << "a text face's letters";
    } else {
      EXPECT_EQ(drawn, drawtext(other, ANSI_CHARSET, kglyphindex, std::u16string(t.text.size(), u'\0')))
          << "not the missing glyph of " << other;
    }
  }
}

TEST(Metafile, FontsKeptAcrossPicturesStayTheirOwn) {
  // Glyph outlines are kept from picture to picture with the font they came from. A font whose
  // outlines are kept must not be let go while they are, or a later font made at its address
  // would draw with them: here two weights that both ask for the regular face, the second asked
  // after the font layer let go of its fonts (as it does every 512 sizes), so it is a new object.
  // (The kept fonts are let go all at once, with their outlines, at 64: a test uses a handful.)
  const std::vector<uint32_t> serif = drawtext("Liberation Serif", ANSI_CHARSET, 0, u"A");
  drawtext("DejaVu Sans", ANSI_CHARSET, 0, u"A", 400);
  plat__fontrequest req;
  req.face = "DejaVu Sans";
  req.height = -24;
  req.weight = 400;
  const std::weak_ptr<plat__font> first = plat__fontget(req);  // the font that picture drew with
  plat__testfontcachereload();
  drawtext("DejaVu Sans", ANSI_CHARSET, 0, u"A", 300);
  EXPECT_FALSE(first.expired()) << "a font whose outlines are kept was let go";
  plat__testfontcachereload();
  EXPECT_EQ(drawtext("Liberation Serif", ANSI_CHARSET, 0, u"A"), serif) << "drew another font's outline";
}
