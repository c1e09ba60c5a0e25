/*
 * Measures and draws single-byte text into a DC's pixel surface, and lists the installed font
 * families through callbacks. Each call that works on a DC resolves it under the GDI lock first;
 * measuring and drawing then share one advance sum, so an extent matches the distance the pen
 * moves when no spacing array is given. TextOutA is the plain form of ExtTextOutA, which paints
 * background, glyphs and lines in that order. The two enumerations hold the lock just long enough
 * to check the DC and then walk the families without it. Failures are reported through the last
 * error together with FALSE, null or 0.
 */
#include "platform/gdi32/gdi32_text.h"

#include <algorithm>
#include <cstring>

#include "platform/core/lasterror.h"
#include "platform/core/registry.h"

namespace {

// Swaps the red and blue bytes, since a COLORREF keeps red lowest while the blending code expects
// blue there: 0x000000FF (red) becomes 0x00FF0000. The top byte comes out 0.
uint32_t colortoargb(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

RECT intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// Blends the text colour over a pixel by a coverage of 0..255. Pixels GDI writes get alpha 0.
void blendpixel(const plat__surface& s, int32_t x, int32_t y, uint32_t fg, uint32_t cov) {
  // Whole-byte colour depths are blended in place; other depths go through the surface's get and
  // set calls. Neither path here checks x and y, so the caller must have clipped them to the
  // surface.
  if (s.bpp == 32 || s.bpp == 24) {
    uint8_t* p = s.bits + s.stride * y + x * (s.bpp / 8);
    for (int c = 0; c < 3; ++c) {
      uint32_t f = (fg >> (8 * c)) & 0xFF;
      // Adding 127 before the division rounds to the nearest value. Coverage 0 keeps the old byte,
      // 255 gives the text colour exactly, and 128 of colour 255 over 0 gives 32767 / 255 = 128.
      p[c] = static_cast<uint8_t>((p[c] * (255 - cov) + f * cov + 127) / 255);
    }
    if (s.bpp == 32) p[3] = 0;
    return;
  }
  uint32_t d = plat__surfaceget(s, x, y), out = 0;
  for (int c = 0; c < 3; ++c) {
    uint32_t f = (fg >> (8 * c)) & 0xFF, b = (d >> (8 * c)) & 0xFF;
    out |= ((b * (255 - cov) + f * cov + 127) / 255) << (8 * c);
  }
  plat__surfaceset(s, x, y, out);
}

// The font a DC draws with; null when its face could not be loaded.
plat__font* dcfont(const plat__dc& dc) { return dc.font ? dc.font->font.get() : nullptr; }

// Sums the pen movement in 64 bits. Entries of dx replace the font's advances and may be negative,
// so the result may be too. With n at 0 the string is not touched, which lets callers pass null
// for empty text.
int64_t textwidth(plat__font& f, const char* s, int64_t n, const INT* dx) {
  int64_t w = 0;
  for (int64_t i = 0; i < n; ++i)
    w += dx ? dx[i] : plat__fontadvance(f, static_cast<unsigned char>(s[i]));
  return w;
}

void filltm(const plat__fontmetrics& m, TEXTMETRICA& tm) {
  tm = TEXTMETRICA{};
  tm.tmHeight = m.height;
  tm.tmAscent = m.ascent;
  tm.tmDescent = m.descent;
  tm.tmInternalLeading = m.internalleading;
  tm.tmExternalLeading = 0;
  tm.tmAveCharWidth = m.avecharwidth;
  tm.tmMaxCharWidth = m.maxcharwidth;
  tm.tmWeight = m.weight;
  tm.tmDigitizedAspectX = 96;
  tm.tmDigitizedAspectY = 96;
  tm.tmFirstChar = 0x1E;
  tm.tmLastChar = 0xFF;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  tm.tmItalic = m.italic ? 255 : 0;
  // Set bit 0 means a variable pitch, as the text-metric record defines it.
  tm.tmPitchAndFamily = static_cast<BYTE>(TMPF_VECTOR | TMPF_TRUETYPE | (m.fixedpitch ? 0 : TMPF_FIXED_PITCH));
  tm.tmCharSet = ANSI_CHARSET;
}

// Records the enumerations hand to their callbacks for one style of a family.
void enumrecords(const plat__fontfamilyinfo& fam, const plat__fontstyle& st, ENUMLOGFONTEXA& elf,
                 NEWTEXTMETRICEXA& ntm) {
  elf = ENUMLOGFONTEXA{};
  ntm = NEWTEXTMETRICEXA{};
  LOGFONTA& lf = elf.elfLogFont;
  lf.lfHeight = 16;
  lf.lfWeight = st.weight;
  lf.lfItalic = st.italic ? 255 : 0;
  lf.lfCharSet = ANSI_CHARSET;
  lf.lfOutPrecision = 3;  // stroke precision, as outline fonts report
  lf.lfClipPrecision = 2;
  lf.lfQuality = 1;
  lf.lfPitchAndFamily = static_cast<BYTE>((st.fixedpitch ? FIXED_PITCH | FF_MODERN : VARIABLE_PITCH | FF_SWISS));
  // The record was zeroed above and each copy stops one byte short of its array, so a cut name
  // still ends in 0. A 40-character family name keeps 31 characters here but fits whole in
  // elfFullName.
  std::memcpy(lf.lfFaceName, fam.name.data(), std::min<size_t>(fam.name.size(), LF_FACESIZE - 1));
  std::string full = fam.name;
  // A plain style adds nothing to the full name: family "Sans" stays "Sans" for "Regular" and
  // becomes "Sans Bold" for "Bold".
  if (st.style != "Regular" && st.style != "Normal" && st.style != "Book") full += " " + st.style;
  std::memcpy(elf.elfFullName, full.data(), std::min<size_t>(full.size(), LF_FULLFACESIZE - 1));
  std::memcpy(elf.elfStyle, st.style.data(), std::min<size_t>(st.style.size(), LF_FACESIZE - 1));
  std::memcpy(elf.elfScript, "Western", 7);
  NEWTEXTMETRICA& tm = ntm.ntmTm;
  // Nominal metrics for a 16-pixel cell (ascent 13 + descent 3), so listing a style loads no font;
  // weight, slant and pitch are the style's own.
  const plat__fontmetrics m{.height = 16, .ascent = 13, .descent = 3, .internalleading = 2, .avecharwidth = 7,
                            .maxcharwidth = 16, .weight = st.weight, .italic = st.italic, .fixedpitch = st.fixedpitch};
  filltm(m, tm);
  // Bold and italic combine, while regular excludes both: weight 700 italic sets two flags, weight
  // 400 upright sets NTM_REGULAR alone.
  tm.ntmFlags = (st.italic ? NTM_ITALIC : 0) | (st.weight >= 700 ? NTM_BOLD : 0) |
                (!st.italic && st.weight < 700 ? NTM_REGULAR : 0);
  tm.ntmSizeEM = 2048;
  tm.ntmCellHeight = 2355;
  tm.ntmAvgWidth = 900;
  ntm.ntmFontSig.fsCsb[0] = 1;  // Latin 1
}

// Folds the ASCII letters only; other bytes, accented ones included, must match exactly. The
// result does not depend on the locale.
bool iequal(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// Calls `proc` for the regular style of every family (face empty) or for every style of one
// family; answers the last callback's answer, 1 when nothing was enumerated.
int enumerate(const char* face, FONTENUMPROCA proc, LPARAM data) {
  auto families = plat__fontfamilies();
  int last = 1;
  for (const auto& fam : families) {
    if (fam.styles.empty()) continue;
    if (face && *face && !iequal(fam.name, face)) continue;
    // Naming a face asks for all its styles; otherwise the loop below stops after the first style
    // of each family.
    bool all = face && *face;
    for (const auto& st : fam.styles) {
      ENUMLOGFONTEXA elf;
      NEWTEXTMETRICEXA ntm;
      enumrecords(fam, st, elf, ntm);
      // elfLogFont is the first member of its record, so a callback may cast the pointer back to
      // the wider structure. Both records live on this stack frame and are gone after the callback
      // returns.
      last = proc(&elf.elfLogFont, reinterpret_cast<const TEXTMETRICA*>(&ntm), TRUETYPE_FONTTYPE, data);
      // A zero answer ends the whole walk, not just the current family.
      if (last == 0) return 0;
      if (!all) break;
    }
  }
  return last;
}

}  // namespace

namespace gdi32 {

HFONT CreateFontIndirectA(const LOGFONTA* lplf) {
  try {
    if (!lplf) {
      plat__setlasterror(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    std::lock_guard<std::recursive_mutex> g(plat__gdilock());
    auto f = plat__fontobject(*lplf);
    // The face is resolved at creation, so a font that cannot be loaded is refused here and takes
    // no handle.
    if (!f->font) {
      plat__setlasterror(ERROR_NOT_SUPPORTED);
      return nullptr;
    }
    uintptr_t h = plat__gdiadd(f);
    if (!h) plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return plat__tohandle<HFONT>(h);
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

BOOL GetTextExtentPointA(HDC hdc, LPCSTR lpString, int c, LPSIZE lpsz) {
  try {
    std::lock_guard<std::recursive_mutex> g(plat__gdilock());
    auto dc = plat__dcorerror(hdc);
    if (!dc) return FALSE;
    // An empty string may be null: it measures 0 wide and one full line high.
    if (!lpsz || c < 0 || (c > 0 && !lpString)) {
      plat__setlasterror(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    plat__font* f = dcfont(*dc);
    if (!f) {
      plat__setlasterror(ERROR_NOT_SUPPORTED);
      return FALSE;
    }
    int64_t w = textwidth(*f, lpString, c, nullptr);
    // The 64-bit sum is capped so that a very long string cannot wrap to a negative width.
    lpsz->cx = static_cast<LONG>(std::min<int64_t>(w, INT32_MAX));
    lpsz->cy = plat__fontmetricsof(*f).height;
    return TRUE;
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

BOOL GetTextMetricsA(HDC hdc, LPTEXTMETRICA lptm) {
  std::lock_guard<std::recursive_mutex> g(plat__gdilock());
  auto dc = plat__dcorerror(hdc);
  if (!dc) return FALSE;
  plat__font* f = dcfont(*dc);
  if (!lptm || !f) {
    // One test covers two failures: a null record is reported as a bad parameter even when the
    // font is missing too.
    plat__setlasterror(lptm ? ERROR_NOT_SUPPORTED : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  filltm(plat__fontmetricsof(*f), *lptm);
  return TRUE;
}

BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCSTR lpString, UINT c, const INT* lpDx) {
  try {
    std::lock_guard<std::recursive_mutex> g(plat__gdilock());
    auto dc = plat__dcorerror(hdc);
    if (!dc) return FALSE;
    if (c > 0 && !lpString) {
      plat__setlasterror(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    plat__surface s;
    if (!dc->target(s)) {
      plat__setlasterror(ERROR_NOT_SUPPORTED);
      return FALSE;
    }
    plat__font* f = dcfont(*dc);
    // A font is needed only when there are characters, so an opaque call with no text still works
    // as a plain rectangle fill.
    if (!f && c > 0) {
      plat__setlasterror(ERROR_NOT_SUPPORTED);
      return FALSE;
    }
    RECT all{0, 0, s.width, s.height};
    RECT rect{0, 0, 0, 0};
    if (lprect) {
      rect = *lprect;
      // Reversed edges are put in order first; intersect would otherwise collapse such a rectangle
      // to nothing.
      if (rect.right < rect.left) std::swap(rect.left, rect.right);
      if (rect.bottom < rect.top) std::swap(rect.top, rect.bottom);
    }
    if ((options & ETO_OPAQUE) && lprect) plat__dcfill(*dc, s, rect, dc->bkcolor);
    // Past this point c is above 0, so the check above guarantees that f, and with it dc->font, is
    // not null.
    if (c == 0) return TRUE;
    // The clip rectangle never reaches outside the surface, which is what lets blendpixel write
    // without bounds checks.
    RECT clip = (options & ETO_CLIPPED) && lprect ? intersect(all, rect) : all;
    const plat__fontmetrics& m = plat__fontmetricsof(*f);
    int64_t width = textwidth(*f, lpString, c, lpDx);
    // An opaque, clipped call has filled its whole clip rectangle with the background already.
    const bool filled = (options & ETO_OPAQUE) && (options & ETO_CLIPPED) && lprect;
    if (dc->bkmode == OPAQUE && !filled) {
      // The background covers the advance width, not the glyph shapes: x 10, y 20, width 50 and
      // height 16 fill 10..60 by 20..36. A negative width puts the box to the left of x, hence the
      // swap.
      RECT box{x, y, static_cast<LONG>(std::clamp<int64_t>(x + width, INT32_MIN, INT32_MAX)), y + m.height};
      if (width < 0) std::swap(box.left, box.right);
      plat__dcfill(*dc, s, intersect(box, clip), dc->bkcolor);
    }
    uint32_t fg = colortoargb(dc->textcolor);
    int64_t pen = x;
    // y names the top of the text cell, so the baseline lies one ascent lower: y 100 with ascent
    // 13 gives 113, and a glyph whose top is 10 starts at row 103.
    int64_t base = int64_t(y) + m.ascent;
    for (UINT i = 0; i < c; ++i) {
      std::shared_ptr<const plat__glyph> gl = plat__fontglyph(*f, static_cast<unsigned char>(lpString[i]));
      int64_t gx = pen + gl->left, gy = base - gl->top;
      // The pen advances before the skips below, so that spaces and clipped glyphs still take up
      // their room.
      pen += lpDx ? lpDx[i] : gl->advance;
      if (gl->coverage.empty()) continue;
      if (gx >= clip.right || gy >= clip.bottom || gx + gl->width <= clip.left || gy + gl->rows <= clip.top) continue;
      // The glyph's rows and columns inside the clip rectangle.
      const int64_t r0 = std::max<int64_t>(0, clip.top - gy), r1 = std::min<int64_t>(gl->rows, clip.bottom - gy);
      // A glyph at gx -3 under a clip starting at 0 begins with column 3. These bounds also keep
      // the later casts of gx + q and gy + r to 32 bits within range.
      const int64_t q0 = std::max<int64_t>(0, clip.left - gx), q1 = std::min<int64_t>(gl->width, clip.right - gx);
      for (int64_t r = r0; r < r1; ++r) {
        const int32_t py = static_cast<int32_t>(gy + r);
        const uint8_t* cov = gl->coverage.data() + static_cast<size_t>(r) * gl->width;
        for (int64_t q = q0; q < q1; ++q) {
          if (!cov[q]) continue;
          const int32_t px = static_cast<int32_t>(gx + q);
          // The DC's own clip is tested pixel by pixel, on top of the rectangle; plat__dcclipped
          // answers true for a pixel that may be drawn.
          if (dc->hasclip && !plat__dcclipped(*dc, px, py)) continue;
          blendpixel(s, px, py, fg, cov[q]);
        }
      }
    }
    // Lines span the whole pen movement, on whichever side of x it went, and are filled after the
    // glyphs in the text colour.
    auto line = [&](int64_t top, int32_t size) {
      RECT r{static_cast<LONG>(std::clamp<int64_t>(std::min<int64_t>(x, x + width), INT32_MIN, INT32_MAX)),
             static_cast<LONG>(std::clamp<int64_t>(top, INT32_MIN, INT32_MAX)),
             static_cast<LONG>(std::clamp<int64_t>(std::max<int64_t>(x, x + width), INT32_MIN, INT32_MAX)),
             static_cast<LONG>(std::clamp<int64_t>(top + size, INT32_MIN, INT32_MAX))};
      plat__dcfill(*dc, s, intersect(r, clip), dc->textcolor);
    };
    if (dc->font->lf.lfUnderline) line(base + m.underlinepos, m.underlinesize);
    // The underline offset counts down from the baseline and the strike-out offset counts up: with
    // baseline 113 and strikepos 4 the bar starts at row 109.
    if (dc->font->lf.lfStrikeOut) line(base - m.strikepos, m.strikesize);
    return TRUE;
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c) {
  // Must come before the cast to UINT, where -1 would turn into 4294967295 characters.
  if (c < 0) {
    plat__setlasterror(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return ExtTextOutA(hdc, x, y, 0, nullptr, lpString, static_cast<UINT>(c), nullptr);
}

int EnumFontFamiliesExA(HDC hdc, LPLOGFONTA lpLogfont, FONTENUMPROCA lpProc, LPARAM lParam, DWORD dwFlags) {
  (void)dwFlags;
  try {
    {
      std::lock_guard<std::recursive_mutex> g(plat__gdilock());
      // The DC is only checked for validity; the list of families does not depend on it.
      if (!plat__dcof(hdc)) {
        plat__setlasterror(ERROR_INVALID_HANDLE);
        return 0;
      }
    }
    if (!lpLogfont || !lpProc) {
      plat__setlasterror(ERROR_INVALID_PARAMETER);
      return 0;
    }
    // Every face is offered in the Western character set only.
    if (lpLogfont->lfCharSet != DEFAULT_CHARSET && lpLogfont->lfCharSet != ANSI_CHARSET) return 1;
    char face[LF_FACESIZE];
    // The caller's name may fill all its bytes with no terminator, so a copy is taken and its last
    // byte forced to 0.
    std::memcpy(face, lpLogfont->lfFaceName, LF_FACESIZE);
    face[LF_FACESIZE - 1] = 0;
    // The callback runs without the GDI lock, so it may call back into GDI freely.
    return enumerate(face, lpProc, lParam);
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

// Here lpLogfont is a face name, not a LOGFONT. Null or an empty string lists one style of each
// family.
int EnumFontsA(HDC hdc, LPCSTR lpLogfont, FONTENUMPROCA lpProc, LPARAM lParam) {
  try {
    {
      std::lock_guard<std::recursive_mutex> g(plat__gdilock());
      if (!plat__dcof(hdc)) {
        plat__setlasterror(ERROR_INVALID_HANDLE);
        return 0;
      }
    }
    if (!lpProc) {
      plat__setlasterror(ERROR_INVALID_PARAMETER);
      return 0;
    }
    return enumerate(lpLogfont, lpProc, lParam);
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

}  // namespace gdi32

// Registration runs during static initialisation; the comma expression merely gives the variable
// its value 0.
static const int reg = (plat__registerexports("gdi32", {
                            PLAT_EXPORT(gdi32, CreateFontIndirectA),
                            PLAT_EXPORT(gdi32, GetTextExtentPointA),
                            PLAT_EXPORT(gdi32, GetTextMetricsA),
                            PLAT_EXPORT(gdi32, TextOutA),
                            PLAT_EXPORT(gdi32, ExtTextOutA),
                            PLAT_EXPORT(gdi32, EnumFontFamiliesExA),
                            PLAT_EXPORT(gdi32, EnumFontsA),
                        }),
                        0);
