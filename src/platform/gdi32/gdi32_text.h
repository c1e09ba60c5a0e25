// Fonts and text of the layer: font objects resolved through fontconfig, text measured and drawn
// with FreeType into the DC's pixels, and the installed families listed for font choosers.
#pragma once
#include "platform/gdi32/gdi32_objects.h"

namespace gdi32 {
HFONT CreateFontIndirectA(const LOGFONTA* lplf);
BOOL GetTextExtentPointA(HDC hdc, LPCSTR lpString, int c, LPSIZE lpsz);
BOOL GetTextMetricsA(HDC hdc, LPTEXTMETRICA lptm);
BOOL TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c);
BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCSTR lpString, UINT c, const INT* lpDx);
int EnumFontFamiliesExA(HDC hdc, LPLOGFONTA lpLogfont, FONTENUMPROCA lpProc, LPARAM lParam, DWORD dwFlags);
int EnumFontsA(HDC hdc, LPCSTR lpLogfont, FONTENUMPROCA lpProc, LPARAM lParam);
}  // namespace gdi32
