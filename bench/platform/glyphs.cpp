// Glyph making as the drawing engine does it (a font object made, selected and dropped again for
// every glyph, the glyph measured and drawn opaque into a 24-bit section) against FreeType alone
// loading and rendering the same glyph from an open face. The ratio shows what the font objects,
// the face cache and the blending cost on top of the rasteriser.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <string>

#include "platform/core/testing_gdi.h"
#include "platform/gdi32/gdi32_dc.h"
#include "platform/gdi32/gdi32_text.h"

namespace {

void glyph_layer(benchmark::State& st) {
  HDC dc = gdi32::CreateCompatibleDC(nullptr);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = 64;
  bi.bmiHeader.biHeight = -64;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bm = gdi32::CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ oldbm = gdi32::SelectObject(dc, bm);
  LOGFONTA lf{};
  lf.lfHeight = -20;
  lf.lfQuality = ANTIALIASED_QUALITY;
  std::strcpy(lf.lfFaceName, "Arial");
  gdi32::SetBkColor(dc, 0xFFFFFF);
  gdi32::SetTextColor(dc, 0);
  unsigned char c = 'A';
  for (auto _ : st) {
    HFONT f = gdi32::CreateFontIndirectA(&lf);
    HGDIOBJ old = gdi32::SelectObject(dc, f);
    SIZE sz;
    const char ch = static_cast<char>(c);
    gdi32::GetTextExtentPointA(dc, &ch, 1, &sz);
    RECT r{0, 0, sz.cx + 4, sz.cy};
    gdi32::ExtTextOutA(dc, 2, 0, ETO_OPAQUE | ETO_CLIPPED, &r, &ch, 1, nullptr);
    gdi32::SelectObject(dc, old);
    gdi32::DeleteObject(f);
    c = static_cast<unsigned char>(c == 'z' ? 'A' : c + 1);
    benchmark::DoNotOptimize(bits);
  }
  gdi32::SelectObject(dc, oldbm);
  gdi32::DeleteObject(bm);
  gdi32::DeleteDC(dc);
}

void glyph_freetype(benchmark::State& st) {
  // The same face file the layer picked for "Arial".
  LOGFONTA lf{};
  lf.lfHeight = -20;
  std::strcpy(lf.lfFaceName, "Arial");
  HFONT f = gdi32::CreateFontIndirectA(&lf);
  std::string file = plat__testfontfile(f);
  gdi32::DeleteObject(f);
  FT_Library lib;
  FT_Face face;
  if (FT_Init_FreeType(&lib) != 0 || FT_New_Face(lib, file.c_str(), 0, &face) != 0) {
    st.SkipWithError("no face");
    return;
  }
  FT_Set_Pixel_Sizes(face, 0, 20);
  unsigned char c = 'A';
  for (auto _ : st) {
    FT_Load_Char(face, c, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL);
    FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
    benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    c = static_cast<unsigned char>(c == 'z' ? 'A' : c + 1);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}

}  // namespace

BENCHMARK(glyph_layer);
BENCHMARK(glyph_freetype);
