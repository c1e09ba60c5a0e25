// DCs and GDI objects: selection, deletion rules, device capabilities, brushes, regions and the
// export table.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/core/lasterror.h"
#include "platform/core/registry.h"
#include "platform/core/testing.h"
#include "platform/core/testing_gdi.h"
#include "platform/gdi32/gdi32_dc.h"
#include "platform/gdi32/gdi32_text.h"

namespace {

// Makes a 32-bit DIB section that the caller must delete. The negative height stores the top row
// first, and 32-bit rows need no padding, so pixel (x, y) lies at index y * w + x. Without a bits
// argument the pixel address goes into a local and is dropped.
HBITMAP newdib(int w, int h, void** bits = nullptr) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* p = nullptr;
  HBITMAP bm = gdi32::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, bits ? bits : &p, nullptr, 0);
  return bm;
}

// Returns the DC's pixels row by row. Width and height are discarded, so the caller must know the
// row length to index the result. A failed read marks the test as failed but does not stop it.
std::vector<uint32_t> dcpixels(HDC dc) {
  std::vector<uint32_t> px;
  int32_t w, h;
  EXPECT_TRUE(plat__testdcpixels(dc, px, w, h));
  return px;
}

}  // namespace

TEST(Gdi, ExportTableHoldsWhatIsBuilt) {
  for (const char* name : {"CreateCompatibleDC", "DeleteDC", "CreateDIBSection", "SelectObject", "DeleteObject",
                           "GetObjectA", "GetDIBits", "GdiFlush", "GetDeviceCaps", "StretchBlt", "CreateBrushIndirect",
                           "CreateRectRgn", "CreateRoundRectRgn", "GetRgnBox", "SetMapMode", "SetViewportExtEx",
                           "CreateFontIndirectA", "GetTextExtentPointA", "TextOutA", "ExtTextOutA", "SetTextColor",
                           "SetBkColor", "SetBkMode", "EnumFontFamiliesExA", "EnumFontsA", "CreateICA",
                           "SetMetaFileBitsEx", "PlayMetaFile", "DeleteMetaFile", "SetEnhMetaFileBits",
                           "GetEnhMetaFileHeader", "PlayEnhMetaFile", "DeleteEnhMetaFile"})
    EXPECT_TRUE(plat__testhasexport("gdi32", name)) << name;
  EXPECT_TRUE(plat__testhasexport("user32", "FillRect"));
  HMODULE gdi = LoadLibraryA("gdi32.dll");
  ASSERT_NE(gdi, nullptr);
  // Looking the function up by name must give the very address the tests link against, so both
  // routes reach the same code.
  EXPECT_EQ(GetProcAddress(gdi, "CreateDIBSection"), reinterpret_cast<FARPROC>(&gdi32::CreateDIBSection));
}

TEST(Gdi, SelectObjectSwapsObjectsAndGuardsSelectedBitmaps) {
  HDC dc = gdi32::CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  HBITMAP a = newdib(4, 4), b = newdib(2, 2);
  HGDIOBJ first = gdi32::SelectObject(dc, a);
  ASSERT_NE(first, nullptr);
  BITMAP info{};
  ASSERT_EQ(gdi32::GetObjectA(first, sizeof(info), &info), static_cast<int>(sizeof(BITMAP)));
  EXPECT_EQ(info.bmWidth, 1) << "a memory DC starts with a 1 x 1 monochrome bitmap";
  EXPECT_EQ(info.bmBitsPixel, 1);
  EXPECT_EQ(gdi32::SelectObject(dc, b), a);
  // This second swap leaves a selected in dc and b in no DC, which the checks below depend on.
  EXPECT_EQ(gdi32::SelectObject(dc, a), b);

  // A selected bitmap is neither deleted nor selected into a second DC.
  plat__setlasterror(0);
  EXPECT_FALSE(gdi32::DeleteObject(a));
  // The last error was set to 0 just before, so ERROR_BUSY can only come from the refused
  // deletion.
  EXPECT_EQ(plat__lasterror(), static_cast<DWORD>(ERROR_BUSY));
  HDC other = gdi32::CreateCompatibleDC(dc);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(gdi32::SelectObject(other, a), nullptr);
  // b was swapped out of dc earlier, so the second DC takes it. That shows a was refused for being
  // selected elsewhere, not because of the DC.
  EXPECT_NE(gdi32::SelectObject(other, b), nullptr);

  // Fonts and brushes: the previous one comes back; a deleted handle stays usable by the DC.
  HGDIOBJ br = gdi32::CreateSolidBrush(RGB(1, 2, 3));
  HGDIOBJ oldbr = gdi32::SelectObject(dc, br);
  ASSERT_NE(oldbr, nullptr);
  // Putting the old brush back hands br over again, so br is no longer selected when it is
  // deleted.
  EXPECT_EQ(gdi32::SelectObject(dc, oldbr), br);
  EXPECT_TRUE(gdi32::DeleteObject(br));
  EXPECT_FALSE(gdi32::DeleteObject(br));
  EXPECT_EQ(plat__lasterror(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  // Deleting the DC releases its bitmap.
  EXPECT_TRUE(gdi32::DeleteDC(dc));
  EXPECT_FALSE(gdi32::DeleteDC(dc));
  // The same call failed with ERROR_BUSY while dc held the bitmap; with dc gone it succeeds.
  EXPECT_TRUE(gdi32::DeleteObject(a));
  EXPECT_TRUE(gdi32::DeleteDC(other));
  EXPECT_TRUE(gdi32::DeleteObject(b));
  // Stock objects survive deletion.
  HGDIOBJ white = gdi32::GetStockObject(WHITE_BRUSH);
  EXPECT_TRUE(gdi32::DeleteObject(white));
  EXPECT_EQ(gdi32::GetStockObject(WHITE_BRUSH), white);
  LOGBRUSH lb{};
  EXPECT_EQ(gdi32::GetObjectA(white, sizeof(lb), &lb), static_cast<int>(sizeof(lb)));
  EXPECT_EQ(lb.lbColor, 0xFFFFFFu);
  // Handles that are no DC or object.
  EXPECT_EQ(gdi32::SelectObject(nullptr, white), nullptr);
  // The white brush is a live handle but of the wrong kind, so this tests the handle's type and
  // not just whether it exists.
  EXPECT_EQ(gdi32::CreateCompatibleDC(reinterpret_cast<HDC>(white)), nullptr);
  EXPECT_EQ(plat__lasterror(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Gdi, ScreenAndInformationContexts) {
  HDC screen = plat__screendc();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(plat__screendc(), screen) << "one shared screen DC";
  struct cap {
    int index, value;
  };
  // The values describe a 96 dpi raster display with one plane of 32 bits. NUMCOLORS is -1 because
  // a device with more than 8 bits per pixel has no colour count to report.
  for (cap c : {cap{LOGPIXELSX, 96}, cap{LOGPIXELSY, 96}, cap{BITSPIXEL, 32}, cap{PLANES, 1},
                cap{TECHNOLOGY, DT_RASDISPLAY}, cap{NUMCOLORS, -1}})
    EXPECT_EQ(gdi32::GetDeviceCaps(screen, c.index), c.value) << c.index;
  EXPECT_GT(gdi32::GetDeviceCaps(screen, HORZRES), 0);
  EXPECT_GT(gdi32::GetDeviceCaps(screen, VERTRES), 0);
  EXPECT_EQ(gdi32::GetDeviceCaps(nullptr, LOGPIXELSY), 0);
  EXPECT_FALSE(gdi32::DeleteDC(screen)) << "the screen DC is released, not deleted";

  HDC ic = gdi32::CreateICA("DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_NE(ic, nullptr);
  EXPECT_EQ(gdi32::GetDeviceCaps(ic, LOGPIXELSY), 96);
  EXPECT_TRUE(gdi32::DeleteDC(ic));
  plat__setlasterror(0);
  // An information context is given for the display, while a named printer is refused with an
  // error of its own.
  EXPECT_EQ(gdi32::CreateICA(nullptr, "Office Printer", nullptr, nullptr), nullptr);
  EXPECT_EQ(plat__lasterror(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));

  // Nothing can be drawn on the screen itself.
  RECT r{0, 0, 4, 4};
  // The rectangle and the stock brush are both valid, so the 0 comes from the screen DC.
  EXPECT_EQ(user32::FillRect(screen, &r, static_cast<HBRUSH>(gdi32::GetStockObject(BLACK_BRUSH))), 0);
  EXPECT_EQ(plat__lasterror(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

// Each setter returns the value it replaces, so a call checks what the one before it stored, and
// the first call of each kind shows the default: black text, white background, OPAQUE and MM_TEXT.
// The order of the calls therefore matters.
TEST(Gdi, DrawingStateIsKept) {
  HDC dc = gdi32::CreateCompatibleDC(nullptr);
  EXPECT_EQ(gdi32::SetTextColor(dc, RGB(10, 20, 30)), 0u);
  EXPECT_EQ(gdi32::SetTextColor(dc, 0), RGB(10, 20, 30));
  EXPECT_EQ(gdi32::SetBkColor(dc, RGB(1, 1, 1)), 0xFFFFFFu);
  EXPECT_EQ(gdi32::SetBkMode(dc, TRANSPARENT), OPAQUE);
  // An unknown mode returns 0 and changes nothing: the next call still gets TRANSPARENT back.
  EXPECT_EQ(gdi32::SetBkMode(dc, 7), 0);
  EXPECT_EQ(gdi32::SetBkMode(dc, OPAQUE), TRANSPARENT);
  EXPECT_EQ(gdi32::SetMapMode(dc, MM_ANISOTROPIC), MM_TEXT);
  SIZE old{};
  // The map mode is set to MM_ANISOTROPIC first because Win32 ignores viewport extents in fixed
  // modes such as MM_TEXT.
  EXPECT_TRUE(gdi32::SetViewportExtEx(dc, 96, 48, &old));
  EXPECT_EQ(old.cx, 1);
  EXPECT_TRUE(gdi32::SetViewportExtEx(dc, 10, 10, &old));
  EXPECT_EQ(old.cx, 96);
  EXPECT_EQ(old.cy, 48);
  // A zero extent is refused, and the old extent may be passed as null.
  EXPECT_FALSE(gdi32::SetViewportExtEx(dc, 0, 10, nullptr));
  EXPECT_EQ(gdi32::SetMapMode(dc, 0), 0);
  EXPECT_EQ(gdi32::SetTextColor(nullptr, 0), CLR_INVALID);
  EXPECT_TRUE(gdi32::GdiFlush());
  gdi32::DeleteDC(dc);
}

TEST(Gdi, FillRectPaintsTheBrushColourInsideTheClipRegion) {
  HDC dc = gdi32::CreateCompatibleDC(nullptr);
  HBITMAP bm = newdib(8, 8);
  HGDIOBJ old = gdi32::SelectObject(dc, bm);
  // A COLORREF keeps red in its low byte, so this colour is 0x563412 as a number, while the 32-bit
  // pixel keeps blue there and reads 0x123456.
  LOGBRUSH lb{BS_SOLID, RGB(0x12, 0x34, 0x56), 0};
  HBRUSH brush = gdi32::CreateBrushIndirect(&lb);
  ASSERT_NE(brush, nullptr);
  RECT r{-2, 6, 3, 20};  // partly outside: clipped to the bitmap, right and bottom exclusive
  EXPECT_EQ(user32::FillRect(dc, &r, brush), 1);
  auto px = dcpixels(dc);
  // Clipped to the bitmap, the rectangle covers columns 0 to 2 of rows 6 and 7, so six pixels
  // change and the other 58 stay 0.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(px[y * 8 + x], (x < 3 && y >= 6) ? 0x123456u : 0u) << x << "," << y;
  // A hollow brush paints nothing and still succeeds; an unknown brush fails.
  RECT all{0, 0, 8, 8};
  EXPECT_EQ(user32::FillRect(dc, &all, static_cast<HBRUSH>(gdi32::GetStockObject(NULL_BRUSH))), 1);
  EXPECT_EQ(dcpixels(dc), px);
  // The made-up handle value matches no object, so the fill returns 0.
  EXPECT_EQ(user32::FillRect(dc, &all, reinterpret_cast<HBRUSH>(uintptr_t(0x7FFFFF00))), 0);

  // A round rectangle selected as clip region: corners stay, the middle and edges' centres paint.
  HRGN rgn = gdi32::CreateRoundRectRgn(0, 0, 8, 8, 6, 6);
  ASSERT_NE(rgn, nullptr);
  RECT box{};
  // The bounding box is the full 8 x 8 square, yet the kind is COMPLEXREGION because the rounded
  // corners are missing from it.
  EXPECT_EQ(gdi32::GetRgnBox(rgn, &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.right, 8);
  EXPECT_EQ(box.bottom, 8);
  // For a region, SelectObject returns the region's kind cast to a handle, not the previous
  // object, so the result must not be selected back.
  EXPECT_EQ(gdi32::SelectObject(dc, rgn), reinterpret_cast<HGDIOBJ>(uintptr_t(COMPLEXREGION)));
  EXPECT_EQ(user32::FillRect(dc, &all, static_cast<HBRUSH>(gdi32::GetStockObject(WHITE_BRUSH))), 1);
  px = dcpixels(dc);
  // The corners are compared with white rather than 0 because they keep earlier contents: (0, 7)
  // still holds 0x123456 from the first fill.
  for (auto [x, y] : {std::pair{0, 0}, std::pair{7, 0}, std::pair{0, 7}, std::pair{7, 7}})
    EXPECT_NE(px[y * 8 + x], 0xFFFFFFu) << x << "," << y;
  for (auto [x, y] : {std::pair{4, 4}, std::pair{4, 0}, std::pair{0, 4}, std::pair{7, 4}, std::pair{4, 7}})
    EXPECT_EQ(px[y * 8 + x], 0xFFFFFFu) << x << "," << y;
  // The region can be deleted while dc still clips to it, unlike a selected bitmap.
  EXPECT_TRUE(gdi32::DeleteObject(rgn));

  // The original bitmap goes back first, since bm cannot be deleted while it is selected.
  gdi32::SelectObject(dc, old);
  gdi32::DeleteObject(bm);
  gdi32::DeleteObject(brush);
  gdi32::DeleteDC(dc);
}

// A window-sized bitmap (its buffer mapped on its own) starts zeroed, takes drawing to its last
// pixel and is freed like any other, many times over.
TEST(Gdi, LargeBitmapsAreZeroedDrawnAndFreed) {
  for (int round = 0; round < 20; ++round) {
    void* bits = nullptr;
    // The height grows by one row each round, from 1100 to 1119, so no two rounds ask for the same
    // size; the smallest buffer is 7,480,000 bytes.
    const int w = 1700, h = 1100 + round;
    HBITMAP bm = newdib(w, h, &bits);
    ASSERT_NE(bm, nullptr);
    const uint32_t* p = static_cast<const uint32_t*>(bits);
    // A step of 4093 pixels samples the whole buffer cheaply, 457 reads in the first round. The
    // last pixel may fall between steps, so it is checked separately.
    for (size_t i = 0; i < size_t(w) * h; i += 4093) ASSERT_EQ(p[i], 0u) << i;
    ASSERT_EQ(p[size_t(w) * h - 1], 0u);
    HDC dc = gdi32::CreateCompatibleDC(nullptr);
    HGDIOBJ old = gdi32::SelectObject(dc, bm);
    RECT r{w - 3, h - 2, w, h};
    HBRUSH brush = gdi32::CreateSolidBrush(RGB(1, 2, 3));
    EXPECT_EQ(user32::FillRect(dc, &r, brush), 1);
    EXPECT_EQ(p[size_t(w) * h - 1], 0x010203u);
    // This index is the last pixel of row h - 3, directly above the 3 x 2 filled corner, so it
    // shows that the fill did not start a row early.
    EXPECT_EQ(p[size_t(w) * (h - 2) - 1], 0u);
    gdi32::SelectObject(dc, old);
    gdi32::DeleteObject(brush);
    gdi32::DeleteDC(dc);
    EXPECT_TRUE(gdi32::DeleteObject(bm));
  }
}

TEST(Gdi, RectangleRegionsAreNormalised) {
  struct c {
    int x1, y1, x2, y2;
    RECT box;
    int kind;
  };
  // Swapped corners (5, 6, 1, 2) come back as (1, 2, 5, 6), zero width gives an empty region with
  // an all-zero box despite its height of 9, and negative coordinates are kept.
  for (c t : {c{5, 6, 1, 2, RECT{1, 2, 5, 6}, SIMPLEREGION}, c{0, 0, 0, 9, RECT{0, 0, 0, 0}, NULLREGION},
              c{-3, -4, 3, 4, RECT{-3, -4, 3, 4}, SIMPLEREGION}}) {
    HRGN r = gdi32::CreateRectRgn(t.x1, t.y1, t.x2, t.y2);
    ASSERT_NE(r, nullptr);
    // The nines make sure that GetRgnBox really writes the box, even for the empty region.
    RECT box{9, 9, 9, 9};
    EXPECT_EQ(gdi32::GetRgnBox(r, &box), t.kind);
    EXPECT_EQ(box.left, t.box.left);
    EXPECT_EQ(box.top, t.box.top);
    EXPECT_EQ(box.right, t.box.right);
    EXPECT_EQ(box.bottom, t.box.bottom);
    std::vector<RECT> rects;
    EXPECT_TRUE(plat__regionrects(r, rects, box));
    EXPECT_EQ(rects.size(), t.kind == NULLREGION ? 0u : 1u);
    gdi32::DeleteObject(r);
  }
  RECT box;
  EXPECT_EQ(gdi32::GetRgnBox(nullptr, &box), RGN_ERROR);
  // A round rectangle too small for its corners is a plain rectangle.
  HRGN r = gdi32::CreateRoundRectRgn(0, 0, 10, 10, 1, 1);
  EXPECT_EQ(gdi32::GetRgnBox(r, &box), SIMPLEREGION);
  gdi32::DeleteObject(r);
}

TEST(Gdi, GetObjectDescribesBitmapsFontsAndBrushes) {
  void* bits = nullptr;
  HBITMAP bm = newdib(5, 3, &bits);
  // With a null buffer the call returns the size needed, which for a DIB section is the larger
  // DIBSECTION; a BITMAP-sized buffer below gets just the BITMAP part.
  EXPECT_EQ(gdi32::GetObjectA(bm, 0, nullptr), static_cast<int>(sizeof(DIBSECTION)));
  BITMAP b{};
  EXPECT_EQ(gdi32::GetObjectA(bm, sizeof(b), &b), static_cast<int>(sizeof(BITMAP)));
  EXPECT_EQ(b.bmWidth, 5);
  // The height is reported as positive although newdib passes -3. The row size below is 5 pixels
  // of 4 bytes, 20 in all.
  EXPECT_EQ(b.bmHeight, 3);
  EXPECT_EQ(b.bmWidthBytes, 20);
  EXPECT_EQ(b.bmBits, bits);
  // Four bytes cannot hold a BITMAP, so the call returns 0 rather than a partial copy.
  EXPECT_EQ(gdi32::GetObjectA(bm, 4, &b), 0);
  HDC dc = gdi32::CreateCompatibleDC(nullptr);
  HBITMAP ddb = gdi32::CreateCompatibleBitmap(dc, 3, 3);
  EXPECT_EQ(gdi32::GetObjectA(ddb, sizeof(b), &b), static_cast<int>(sizeof(BITMAP)));
  EXPECT_EQ(b.bmBitsPixel, 1) << "compatible with a fresh memory DC means monochrome";
  EXPECT_EQ(b.bmBits, nullptr);

  LOGFONTA lf{};
  lf.lfHeight = -13;
  lf.lfWeight = FW_BOLD;
  std::strcpy(lf.lfFaceName, "Arial");
  HFONT f = gdi32::CreateFontIndirectA(&lf);
  ASSERT_NE(f, nullptr);
  LOGFONTA back{};
  // The 60 bytes are five 4-byte LONGs, eight single bytes and the 32-byte face name.
  EXPECT_EQ(gdi32::GetObjectA(f, sizeof(back), &back), 60);
  EXPECT_EQ(back.lfHeight, -13);
  EXPECT_EQ(back.lfWeight, FW_BOLD);
  EXPECT_STREQ(back.lfFaceName, "Arial");
  HRGN rgn = gdi32::CreateRectRgn(0, 0, 1, 1);
  EXPECT_EQ(gdi32::GetObjectA(rgn, sizeof(b), &b), 0);
  for (HGDIOBJ o : {static_cast<HGDIOBJ>(bm), static_cast<HGDIOBJ>(ddb), static_cast<HGDIOBJ>(f),
                    static_cast<HGDIOBJ>(rgn)})
    EXPECT_TRUE(gdi32::DeleteObject(o));
  gdi32::DeleteDC(dc);
}

TEST(Gdi, WindowDcsDrawIntoTheSurfaceTheyAreGiven) {
  std::vector<uint32_t> pixels(6 * 4, 0);
  // The callback describes the surface that the DC draws into. It captures the pixel vector by
  // reference, so the vector must outlive the DC. The stride is in bytes: 6 pixels of 4 bytes make
  // 24.
  HDC dc = plat__dcwindow(reinterpret_cast<HWND>(uintptr_t(0x1234)), [&](plat__surface& s) {
    s.bits = reinterpret_cast<uint8_t*>(pixels.data());
    s.width = 6;
    s.height = 4;
    s.stride = 24;
    s.bpp = 32;
    return true;
  });
  ASSERT_NE(dc, nullptr);
  // The rectangle covers just x = 1 and 2 in row 1, so index 7 turns grey while index 9, on the
  // exclusive right edge, stays 0.
  RECT r{1, 1, 3, 2};
  EXPECT_EQ(user32::FillRect(dc, &r, static_cast<HBRUSH>(gdi32::GetStockObject(GRAY_BRUSH))), 1);
  EXPECT_EQ(pixels[1 * 6 + 1], 0x808080u);
  EXPECT_EQ(pixels[1 * 6 + 3], 0u);
  HBITMAP bm = newdib(2, 2);
  EXPECT_EQ(gdi32::SelectObject(dc, bm), nullptr) << "bitmaps go into memory DCs only";
  EXPECT_TRUE(plat__dcfree(dc));
  gdi32::DeleteObject(bm);
}
