// Wrappers of the Win32 functions the system calls in gdi32: device contexts, DIB sections, text and fonts, regions and metafiles.
// Each takes exactly the Win32 parameters, binds its function on first use, counts the call and
// answers the function's result, or the default of its row when the function cannot be bound.
#pragma once
#include "platform/win32_api.h"

// gdi32
HMETAFILE win____SetMetaFileBitsEx(UINT cbBuffer, const BYTE* lpData);
int win____SetMapMode(HDC hdc, int iMode);
BOOL win____PlayMetaFile(HDC hdc, HMETAFILE hmf);
BOOL win____DeleteMetaFile(HMETAFILE hmf);
BOOL win____SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz);
HENHMETAFILE win____SetEnhMetaFileBits(UINT nSize, const BYTE* pb);
UINT win____GetEnhMetaFileHeader(HENHMETAFILE hemf, UINT nSize, LPENHMETAHEADER lpEnhMetaHeader);
BOOL win____PlayEnhMetaFile(HDC hdc, HENHMETAFILE hmf, const RECT* lprect);
BOOL win____DeleteEnhMetaFile(HENHMETAFILE hmf);
int win____GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi, UINT usage);
BOOL win____GdiFlush();
HDC win____CreateCompatibleDC(HDC hdc);
HBITMAP win____CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, VOID** ppvBits, HANDLE hSection, DWORD offset);
COLORREF win____SetTextColor(HDC hdc, COLORREF color);
COLORREF win____SetBkColor(HDC hdc, COLORREF color);
int win____SetBkMode(HDC hdc, int mode);
HBRUSH win____CreateBrushIndirect(const LOGBRUSH* plbrush);
BOOL win____ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCSTR lpString, UINT c, const INT* lpDx);
HDC win____CreateICA(LPCSTR pszDriver, LPCSTR pszDevice, LPCSTR pszPort, const DEVMODEA* pdm);
int win____EnumFontsA(HDC hdc, LPCSTR lpLogfont, FONTENUMPROCA lpProc, LPARAM lParam);
int win____EnumFontFamiliesExA(HDC hdc, LPLOGFONTA lpLogfont, FONTENUMPROCA lpProc, LPARAM lParam, DWORD dwFlags);
BOOL win____GetTextExtentPointA(HDC hdc, LPCSTR lpString, int c, LPSIZE lpsz);
BOOL win____TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c);
BOOL win____StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc, int hSrc, DWORD rop);
BOOL win____DeleteDC(HDC hdc);
int win____GetDeviceCaps(HDC hdc, int index);
HRGN win____CreateRectRgn(int x1, int y1, int x2, int y2);
HRGN win____CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h);
int win____GetRgnBox(HRGN hrgn, LPRECT lprc);
int win____GetObjectA(HANDLE h, int c, LPVOID pv);
HFONT win____CreateFontIndirectA(const LOGFONTA* lplf);
HGDIOBJ win____SelectObject(HDC hdc, HGDIOBJ h);
BOOL win____DeleteObject(HGDIOBJ ho);
