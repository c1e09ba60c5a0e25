// Text measured and drawn into DIB sections: widths, heights, where the ink falls, colours,
// background modes, clipping and the 1252 byte mapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "platform/core/lasterror.h"
#include "platform/core/testing_gdi.h"
#include "platform/gdi32/gdi32_dc.h"
#include "platform/gdi32/gdi32_text.h"
#include "gdi_testutil.h"

namespace {

// A memory DC with a white 32-bit top-down section and a font selected.
struct canvas {
  int w, h;
  HDC dc = nullptr;
  HBITMAP bm = nullptr;
  HFONT font = nullptr;
  HGDIOBJ oldbm = nullptr, oldfont = nullptr;
  canvas(int w_, int h_, HFONT f, int bpp = 32) : w(w_), h(h_), font(f) {
    dc = gdi32::CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = static_cast<WORD>(bpp);
    void* bits = nullptr;
    bm = gdi32::CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    oldbm = gdi32::SelectObject(dc, bm);
    oldfont = gdi32::SelectObject(dc, font);
    clear(0xFFFFFF);
  }
  ~canvas() {
    gdi32::SelectObject(dc, oldfont);
    gdi32::SelectObject(dc, oldbm);
    gdi32::DeleteObject(bm);
    gdi32::DeleteObject(font);
    gdi32::DeleteDC(dc);
  }
  void clear(COLORREF c) {
    HBRUSH b = gdi32::CreateSolidBrush(c);
    RECT r{0, 0, w, h};
    user32::FillRect(dc, &r, b);
    gdi32::DeleteObject(b);
  }
  std::vector<uint32_t> pixels() const {
    std::vector<uint32_t> px;
    int32_t pw, ph;
    EXPECT_TRUE(plat__testdcpixels(dc, px, pw, ph));
    return px;
  }
  SIZE extent(const std::string& s) const {
    SIZE sz{-1, -1};
    EXPECT_TRUE(gdi32::GetTextExtentPointA(dc, s.data(), static_cast<int>(s.size()), &sz));
    return sz;
  }
  // Bounding box of pixels that differ from `paper`; right and bottom exclusive; empty when none.
  RECT ink(uint32_t paper = 0xFFFFFF) const {
    auto px = pixels();
    RECT r{w, h, 0, 0};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if ((px[y * w + x] & 0xFFFFFF) != paper) {
          r.left = std::min<LONG>(r.left, x);
          r.top = std::min<LONG>(r.top, y);
          r.right = std::max<LONG>(r.right, x + 1);
          r.bottom = std::max<LONG>(r.bottom, y + 1);
        }
    return r;
  }
};

}  // namespace

TEST(Text, WidthsGrowWithTheTextAndBoldIsWider) {
  canvas c(8, 8, tw__makefont("Arial", -16));
  SIZE prev{0, 0};
  for (const char* s : {"W", "Wa", "Wave", "Waveform", "Waveform tables"}) {
    SIZE sz = c.extent(s);
    EXPECT_GT(sz.cx, prev.cx) << s;
    if (prev.cy) {
      EXPECT_EQ(sz.cy, prev.cy) << "one cell height for every text";
    }
    prev = sz;
  }
  EXPECT_GT(c.extent("W").cx, c.extent("i").cx);
  // Lengths count bytes, NULs included, and a zero length measures nothing but the height.
  SIZE sz{};
  ASSERT_TRUE(gdi32::GetTextExtentPointA(c.dc, "a\0b", 3, &sz));
  EXPECT_GT(sz.cx, c.extent("ab").cx);
  ASSERT_TRUE(gdi32::GetTextExtentPointA(c.dc, "ignored", 0, &sz));
  EXPECT_EQ(sz.cx, 0);
  EXPECT_EQ(sz.cy, prev.cy);
  EXPECT_FALSE(gdi32::GetTextExtentPointA(c.dc, "x", -1, &sz));
  EXPECT_FALSE(gdi32::GetTextExtentPointA(nullptr, "x", 1, &sz));

  canvas bold(8, 8, tw__makefont("Arial", -16, FW_BOLD));
  const std::string text = "Sound and vision";
  EXPECT_GT(bold.extent(text).cx, c.extent(text).cx);
  // Liberation Sans keeps Arial's advance widths: 16 px "W" is 15 px, "i" 4 px.
  EXPECT_EQ(c.extent("W").cx, 15);
  EXPECT_EQ(c.extent("i").cx, 4);
}

TEST(Text, HeightRulesFollowTheSignOfTheRequest) {
  for (LONG size : {12, 20, 40, 100}) {
    SCOPED_TRACE(size);
    // Negative: the character (em) height in pixels; the cell adds the internal leading.
    canvas neg(8, 8, tw__makefont("Arial", -size));
    TEXTMETRICA tm{};
    ASSERT_TRUE(gdi32::GetTextMetricsA(neg.dc, &tm));
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, size);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_EQ(neg.extent("x").cy, tm.tmHeight);
    // Positive: the cell height itself.
    canvas pos(8, 8, tw__makefont("Arial", size));
    ASSERT_TRUE(gdi32::GetTextMetricsA(pos.dc, &tm));
    EXPECT_EQ(tm.tmHeight, size);
    EXPECT_EQ(pos.extent("x").cy, size);
  }
  // The ink of a capital H at an em of 100 pixels is the face's cap height (1409 of 2048 units).
  canvas big(120, 140, tw__makefont("Arial", -100));
  gdi32::SetBkMode(big.dc, TRANSPARENT);
  ASSERT_TRUE(gdi32::TextOutA(big.dc, 10, 10, "H", 1));
  RECT r = big.ink();
  EXPECT_NEAR(r.bottom - r.top, 69, 1);
}

TEST(Text, InkLiesInsideTheMeasuredBoxInTheTextColour) {
  canvas c(200, 60, tw__makefont("Arial", -20));
  gdi32::SetBkMode(c.dc, TRANSPARENT);
  gdi32::SetTextColor(c.dc, RGB(255, 0, 0));
  for (const std::string s : {"Hig|Wq", "jgy_(", "\xC9t\xE9", "\x80 12,50"}) {
    SCOPED_TRACE(s);
    c.clear(0xFFFFFF);
    const int x = 17, y = 11;
    ASSERT_TRUE(gdi32::TextOutA(c.dc, x, y, s.data(), static_cast<int>(s.size())));
    SIZE sz = c.extent(s);
    RECT r = c.ink();
    ASSERT_LT(r.left, r.right) << "something was drawn";
    EXPECT_GE(r.left, x - 1);
    EXPECT_GE(r.top, y);
    EXPECT_LE(r.right, x + sz.cx + 1);
    EXPECT_LE(r.bottom, y + sz.cy);
    // Every touched pixel is the text colour blended over white: red stays full, green equals
    // blue, and fully covered pixels are exactly the text colour with alpha 0.
    bool full = false;
    for (uint32_t v : c.pixels()) {
      if ((v & 0xFFFFFF) == 0xFFFFFF) continue;
      ASSERT_EQ((v >> 16) & 0xFF, 0xFFu);
      ASSERT_EQ((v >> 8) & 0xFF, v & 0xFF);
      ASSERT_EQ(v >> 24, 0u);
      full = full || v == 0xFF0000u;
    }
    EXPECT_TRUE(full);
  }
}

TEST(Text, BytesAreWindows1252) {
  canvas c(60, 40, tw__makefont("Arial", -24));
  gdi32::SetBkMode(c.dc, TRANSPARENT);
  // 0xE9 is one character (e acute): as wide as "e", with ink above the "e".
  EXPECT_EQ(c.extent("\xE9").cx, c.extent("e").cx);
  ASSERT_TRUE(gdi32::TextOutA(c.dc, 5, 2, "e", 1));
  RECT e = c.ink();
  c.clear(0xFFFFFF);
  ASSERT_TRUE(gdi32::TextOutA(c.dc, 5, 2, "\xE9", 1));
  RECT acute = c.ink();
  EXPECT_LT(acute.top, e.top);
  EXPECT_EQ(acute.bottom, e.bottom);
  // 0x80 is the euro sign: a glyph of its own, not the missing-glyph box of 0x81.
  c.clear(0xFFFFFF);
  ASSERT_TRUE(gdi32::TextOutA(c.dc, 5, 2, "\x80", 1));
  auto euro = c.pixels();
  c.clear(0xFFFFFF);
  ASSERT_TRUE(gdi32::TextOutA(c.dc, 5, 2, "\x81", 1));
  EXPECT_NE(c.pixels(), euro);
}

TEST(Text, BackgroundModesOpaqueRectanglesAndClipping) {
  canvas c(100, 40, tw__makefont("Arial", -16));
  gdi32::SetTextColor(c.dc, RGB(0, 0, 0));
  gdi32::SetBkColor(c.dc, RGB(0, 0, 255));
  // Opaque mode fills the text's cell with the background colour.
  ASSERT_TRUE(gdi32::TextOutA(c.dc, 10, 5, "ab", 2));
  SIZE sz = c.extent("ab");
  RECT r = c.ink();
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 5);
  EXPECT_EQ(r.right, 10 + sz.cx);
  EXPECT_EQ(r.bottom, 5 + sz.cy);
  EXPECT_EQ(c.pixels()[5 * 100 + 10], 0x0000FFu) << "top-left corner is background";

  // ETO_OPAQUE fills the whole rectangle; ETO_CLIPPED keeps the ink inside it.
  c.clear(0xFFFFFF);
  RECT box{20, 10, 30, 30};
  gdi32::SetBkMode(c.dc, TRANSPARENT);
  ASSERT_TRUE(gdi32::ExtTextOutA(c.dc, 15, 10, ETO_OPAQUE | ETO_CLIPPED, &box, "WWW", 3, nullptr));
  auto px = c.pixels();
  r = c.ink();
  EXPECT_EQ(r.left, 20);
  EXPECT_EQ(r.top, 10);
  EXPECT_EQ(r.right, 30);
  EXPECT_EQ(r.bottom, 30);
  int dark = 0;
  for (int y = 10; y < 30; ++y)
    for (int x = 20; x < 30; ++x) dark += (px[y * 100 + x] & 0xFF) < 0x80;
  EXPECT_GT(dark, 0) << "some ink inside the rectangle";
  // Without ETO_CLIPPED the same text runs past the rectangle.
  c.clear(0xFFFFFF);
  ASSERT_TRUE(gdi32::ExtTextOutA(c.dc, 15, 10, 0, &box, "WWW", 3, nullptr));
  r = c.ink();
  EXPECT_LT(r.left, 20);
  EXPECT_GT(r.right, 30);

  // Spacing arrays place each character; text off the bitmap is cut, not a fault.
  c.clear(0xFFFFFF);
  const INT dx[3] = {30, 30, 30};
  ASSERT_TRUE(gdi32::ExtTextOutA(c.dc, 0, 0, 0, nullptr, "iii", 3, dx));
  r = c.ink();
  EXPECT_GE(r.right - r.left, 60);
  ASSERT_TRUE(gdi32::TextOutA(c.dc, -500, -500, "far away", 8));
  ASSERT_TRUE(gdi32::TextOutA(c.dc, 90, 35, "edge", 4));
  EXPECT_FALSE(gdi32::TextOutA(c.dc, 0, 0, nullptr, 3));
  EXPECT_FALSE(gdi32::TextOutA(plat__screendc(), 0, 0, "x", 1));
}

TEST(Text, UnderlineMonochromeAndTwentyFourBitTargets) {
  canvas plain(80, 40, tw__makefont("Arial", -20)), under(80, 40, tw__makefont("Arial", -20, 0, 0, ANTIALIASED_QUALITY, 1));
  for (canvas* c : {&plain, &under}) {
    gdi32::SetBkMode(c->dc, TRANSPARENT);
    ASSERT_TRUE(gdi32::TextOutA(c->dc, 5, 5, "ace", 3));
  }
  RECT a = plain.ink(), b = under.ink();
  TEXTMETRICA tm{};
  gdi32::GetTextMetricsA(under.dc, &tm);
  EXPECT_GT(b.bottom, a.bottom) << "the underline lies below the letters";
  EXPECT_LE(b.bottom, 5 + tm.tmHeight);
  EXPECT_EQ(b.left, 5);

  // Non-antialiased fonts draw in exactly two colours.
  canvas mono(80, 40, tw__makefont("Arial", -20, 0, 0, NONANTIALIASED_QUALITY));
  gdi32::SetBkMode(mono.dc, TRANSPARENT);
  ASSERT_TRUE(gdi32::TextOutA(mono.dc, 5, 5, "Mono", 4));
  for (uint32_t v : mono.pixels()) ASSERT_TRUE((v & 0xFFFFFF) == 0xFFFFFF || (v & 0xFFFFFF) == 0) << std::hex << v;

  // The drawing engine's glyph bitmaps are 24-bit: black on white, opaque.
  canvas glyph(40, 40, tw__makefont("Arial", -20), 24);
  RECT cell{0, 0, 30, 30};
  ASSERT_TRUE(gdi32::ExtTextOutA(glyph.dc, 2, 0, ETO_OPAQUE | ETO_CLIPPED, &cell, "A", 1, nullptr));
  RECT r = glyph.ink();
  SIZE sz = glyph.extent("A");
  EXPECT_GE(r.left, 2);
  EXPECT_LE(r.right, 2 + sz.cx + 1);
  for (uint32_t v : glyph.pixels()) ASSERT_EQ((v >> 16) & 0xFF, v & 0xFF) << "grey levels only";
}

TEST(Text, ThreadsMayMeasureAndDrawAtOnce) {
  // Each thread draws into its own DC, as Win32 allows; fonts and faces are shared underneath.
  auto draw = [](int size) {
    canvas c(120, 40, tw__makefont("Arial", -size));
    gdi32::SetBkMode(c.dc, TRANSPARENT);
    gdi32::TextOutA(c.dc, 2, 2, "Parallel 42", 11);
    return std::make_pair(c.extent("Parallel 42").cx, c.pixels());
  };
  std::vector<std::pair<LONG, std::vector<uint32_t>>> want;
  for (int t = 0; t < 4; ++t) want.push_back(draw(12 + t));
  std::vector<std::thread> threads;
  std::atomic<int> mismatches{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i)
        if (draw(12 + t) != want[t]) ++mismatches;
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0);
}

TEST(Text, HugeGlyphsAreDrawnWithoutBeingKept) {
  canvas c(64, 64, tw__makefont("Arial", -1500));
  // Arial's W advances 1933 of 2048 units.
  EXPECT_NEAR(c.extent("W").cx, 1416, 2);
  gdi32::SetBkMode(c.dc, TRANSPARENT);
  for (int i = 0; i < 3; ++i) {
    c.clear(0xFFFFFF);
    // The stem of an I more than covers the canvas when the letter starts left of it.
    ASSERT_TRUE(gdi32::TextOutA(c.dc, -120, -300, "I", 1));
    auto px = c.pixels();
    EXPECT_EQ(px[32 * 64 + 32], 0u);
  }
}

TEST(Text, EveryByteMeasuresOnOneCellHeight) {
  canvas mono(40, 40, tw__makefont("Courier New", -18));
  LONG cy = mono.extent("M").cy, cx = mono.extent("M").cx;
  for (int b = 0; b < 256; ++b) {
    char ch = static_cast<char>(b);
    SIZE sz{};
    ASSERT_TRUE(gdi32::GetTextExtentPointA(mono.dc, &ch, 1, &sz)) << b;
    EXPECT_EQ(sz.cy, cy) << b;
    if ((b >= 0x20 && b < 0x7F) || b >= 0xA0) {
      EXPECT_EQ(sz.cx, cx) << "monospaced: " << b;
    }
  }
  gdi32::SetBkMode(mono.dc, TRANSPARENT);
  ASSERT_TRUE(gdi32::TextOutA(mono.dc, 2, 2, "  ", 2));
  RECT r = mono.ink();
  EXPECT_GE(r.left, r.right) << "spaces leave no ink";
}

// Every way text is laid down keeps its pixels: each option set, background mode, clip region and
// target depth over text that runs past the rectangle on both sides, and an accent, a space and a
// wide letter, against digests of the pixels as drawn before the glyph loop and the background fill
// were cut to the clip rectangle.
TEST(Text, EveryOptionDrawsTheSamePixels) {
  struct drawcase {
    UINT options;
    bool rect, opaquebk, region;
    int bpp;
    uint64_t digest;
  };
  const drawcase cases[] = {
      {ETO_OPAQUE | ETO_CLIPPED, true, true, false, 24, 0x8ca5d4433679c664},
      {ETO_OPAQUE | ETO_CLIPPED, true, false, false, 32, 0x8ca5d4433679c664},
      {ETO_OPAQUE | ETO_CLIPPED, true, true, true, 32, 0x6c06d09aeffd7fed},
      {ETO_OPAQUE, true, true, false, 32, 0x556539adc5d857c5},
      {ETO_OPAQUE, true, false, true, 24, 0x5a5030159e638834},
      {ETO_CLIPPED, true, true, false, 32, 0x64e938e2aaa7569e},
      {ETO_CLIPPED, true, false, true, 32, 0x52d2e2ce6b7616ce},
      {0, true, true, false, 24, 0x92defb487c0375f7},
      {0, false, true, true, 32, 0xe77c44667618e80d},
      {ETO_OPAQUE | ETO_CLIPPED, false, true, false, 32, 0x92defb487c0375f7},  // no rectangle: nothing to fill or clip
  };
  for (const drawcase& d : cases) {
    SCOPED_TRACE(std::to_string(d.options) + (d.rect ? " rect" : "") + (d.opaquebk ? " opaque" : "") +
                 (d.region ? " region" : "") + " " + std::to_string(d.bpp));
    canvas c(90, 40, tw__makefont("Arial", -18), d.bpp);
    c.clear(0x3080C0);
    gdi32::SetBkMode(c.dc, d.opaquebk ? OPAQUE : TRANSPARENT);
    gdi32::SetBkColor(c.dc, 0xE0F0FF);
    gdi32::SetTextColor(c.dc, 0x102030);
    HRGN rgn = nullptr;
    if (d.region) {
      rgn = gdi32::CreateRectRgn(0, 12, 60, 40);
      gdi32::SelectObject(c.dc, rgn);
    }
    RECT box{18, 4, 52, 30};
    ASSERT_TRUE(gdi32::ExtTextOutA(c.dc, 6, 6, d.options, d.rect ? &box : nullptr, "W\xE9 gM", 5, nullptr));
    uint64_t h = 1469598103934665603ull;
    for (uint32_t v : c.pixels())
      for (int i = 0; i < 3; ++i) h = (h ^ ((v >> (8 * i)) & 0xFF)) * 1099511628211ull;
    EXPECT_EQ(h, d.digest) << std::hex << "0x" << h;
    if (rgn) gdi32::DeleteObject(rgn);
  }
}
