// Device contexts of the layer: memory DCs over our own bitmaps, the screen DC, information
// contexts, their drawing state, blits between them and DIB read-back.
#pragma once
#include "platform/gdi32/gdi32_objects.h"

namespace gdi32 {
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
HDC CreateICA(LPCSTR pszDriver, LPCSTR pszDevice, LPCSTR pszPort, const DEVMODEA* pdm);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);
int GetDeviceCaps(HDC hdc, int index);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF SetBkColor(HDC hdc, COLORREF color);
int SetBkMode(HDC hdc, int mode);
int SetMapMode(HDC hdc, int iMode);
BOOL SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz);
BOOL GdiFlush(void);
BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop);
BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi, UINT usage);
}  // namespace gdi32

// FillRect belongs to user32 but works on GDI objects, so it lives here and registers there.
namespace user32 {
int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
}  // namespace user32
