// Metafiles of the layer: handles made from a picture's bytes, and the two players that read their
// records into a DC's pixels (gdi32_wmfplay.cpp, gdi32_emfplay.cpp) through the drawing state of
// gdi32_mfcanvas.h.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/gdi32/gdi32_mfcanvas.h"

// Both kinds of metafile are GDI objects holding their bytes.
struct plat__metafile : plat__gdiobject {
  std::vector<uint8_t> bytes;
  bool enhanced = false;
  int32_t objtype() const override { return enhanced ? 12 : 9; }  // OBJ_ENHMETAFILE, OBJ_METAFILE
};

// Whether bytes start with a standard metafile header, or an enhanced-metafile header record.
bool mf__wmfheaderok(const uint8_t* p, size_t n);
bool mf__emfheaderok(const uint8_t* p, size_t n);
// Plays the records into a canvas already opened on a DC. True once the header is sound: the
// picture plays to its end, to its first damaged record or to where it passed the bounds on
// records, work or memory, and what was drawn until then stays.
bool mf__playwmf(mf__canvas& cv, const uint8_t* p, size_t n);
// `area` is the output rectangle in the DC's pixels (corners included) the picture's frame fills.
bool mf__playemf(mf__canvas& cv, const uint8_t* p, size_t n, const RECT& area);
// A packed DIB (header, colour table, bits in one block) read into pixels, paid for by the canvas.
bool mf__packeddib(mf__canvas& cv, const uint8_t* p, size_t n, uint32_t usage, mf__dib& out);

namespace gdi32 {
HMETAFILE SetMetaFileBitsEx(UINT cbBuffer, const BYTE* lpData);
BOOL PlayMetaFile(HDC hdc, HMETAFILE hmf);
BOOL DeleteMetaFile(HMETAFILE hmf);
HENHMETAFILE SetEnhMetaFileBits(UINT nSize, const BYTE* pb);
UINT GetEnhMetaFileHeader(HENHMETAFILE hemf, UINT nSize, LPENHMETAHEADER lpEnhMetaHeader);
BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE hmf, const RECT* lprect);
BOOL DeleteEnhMetaFile(HENHMETAFILE hmf);
}  // namespace gdi32
