// Metafile handles and playback entry points; see gdi32_metafile.h.
#include "platform/gdi32/gdi32_metafile.h"

#include <algorithm>
#include <cstring>

#include "platform/core/lasterror.h"
#include "platform/core/registry.h"

namespace {

// Pictures larger than this are refused whole: no record could need more.
constexpr size_t kmaxbytes = size_t(1) << 30;

std::shared_ptr<plat__metafile> metafileof(const void* h, bool enhanced) {
  auto m = std::dynamic_pointer_cast<plat__metafile>(plat__gdiobjectof(static_cast<HGDIOBJ>(const_cast<void*>(h))));
  return m && m->enhanced == enhanced ? m : nullptr;
}

// A handle of a copy of the bytes, once their header is one of the kind asked for; 0 with the
// last error set when it is not, or when memory runs out.
uintptr_t makehandle(const BYTE* data, UINT n, bool enhanced) {
  try {
    std::lock_guard<std::recursive_mutex> g(plat__gdilock());
    if (!data || n > kmaxbytes || !(enhanced ? mf__emfheaderok(data, n) : mf__wmfheaderok(data, n))) {
      plat__setlasterror(ERROR_INVALID_DATA);
      return 0;
    }
    auto m = std::make_shared<plat__metafile>();
    m->enhanced = enhanced;
    m->bytes.assign(data, data + n);
    uintptr_t h = plat__gdiadd(m);
    if (!h) plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return h;
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

// Plays a picture on the DC through a canvas opened on it: `play` draws, the canvas is closed, and
// either failing is the picture's fault. A picture its bounds stopped shows what was drawn, as one
// whose records break off does.
template <class Play>
BOOL playon(plat__dc& dc, Play play) {
  mf__canvas cv;
  if (!cv.open(dc)) {
    plat__setlasterror(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  const bool played = play(cv);
  const bool closed = cv.close();
  if (!played || !closed) {
    plat__setlasterror(ERROR_INVALID_DATA);
    return FALSE;
  }
  return TRUE;
}

bool deletehandle(const void* h, bool enhanced) {
  std::lock_guard<std::recursive_mutex> g(plat__gdilock());
  if (!metafileof(h, enhanced)) {
    plat__setlasterror(ERROR_INVALID_HANDLE);
    return false;
  }
  return plat__handleremove(plat__handlevalue(h));
}

}  // namespace

namespace gdi32 {

HMETAFILE SetMetaFileBitsEx(UINT cbBuffer, const BYTE* lpData) {
  return plat__tohandle<HMETAFILE>(makehandle(lpData, cbBuffer, false));
}

BOOL PlayMetaFile(HDC hdc, HMETAFILE hmf) {
  try {
    std::lock_guard<std::recursive_mutex> g(plat__gdilock());
    auto dc = plat__dcorerror(hdc);
    if (!dc) return FALSE;
    auto m = metafileof(hmf, false);
    if (!m) {
      plat__setlasterror(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    return playon(*dc, [&](mf__canvas& cv) { return mf__playwmf(cv, m->bytes.data(), m->bytes.size()); });
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

BOOL DeleteMetaFile(HMETAFILE hmf) { return deletehandle(hmf, false) ? TRUE : FALSE; }

HENHMETAFILE SetEnhMetaFileBits(UINT nSize, const BYTE* pb) {
  return plat__tohandle<HENHMETAFILE>(makehandle(pb, nSize, true));
}

UINT GetEnhMetaFileHeader(HENHMETAFILE hemf, UINT nSize, LPENHMETAHEADER lpEnhMetaHeader) {
  std::lock_guard<std::recursive_mutex> g(plat__gdilock());
  auto m = metafileof(hemf, true);
  if (!m) {
    plat__setlasterror(ERROR_INVALID_HANDLE);
    return 0;
  }
  // The header record's own size: it may be shorter or longer than the structure.
  uint32_t hs = 0;
  std::memcpy(&hs, m->bytes.data() + 4, 4);
  if (!lpEnhMetaHeader) return hs;
  const UINT n = std::min<UINT>({nSize, hs, static_cast<UINT>(sizeof(ENHMETAHEADER))});
  std::memcpy(lpEnhMetaHeader, m->bytes.data(), n);
  return n;
}

BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE hmf, const RECT* lprect) {
  try {
    std::lock_guard<std::recursive_mutex> g(plat__gdilock());
    auto dc = plat__dcorerror(hdc);
    if (!dc) return FALSE;
    auto m = metafileof(hmf, true);
    if (!m || !lprect) {
      plat__setlasterror(m ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
      return FALSE;
    }
    // The rectangle is in the DC's logical units: its extents carry it to pixels.
    RECT area = *lprect;
    if (dc->mapmode == MM_ISOTROPIC || dc->mapmode == MM_ANISOTROPIC) {
      area.left = static_cast<LONG>(int64_t(area.left) * dc->viewportext.cx);
      area.right = static_cast<LONG>(int64_t(area.right) * dc->viewportext.cx);
      area.top = static_cast<LONG>(int64_t(area.top) * dc->viewportext.cy);
      area.bottom = static_cast<LONG>(int64_t(area.bottom) * dc->viewportext.cy);
    }
    return playon(*dc, [&](mf__canvas& cv) { return mf__playemf(cv, m->bytes.data(), m->bytes.size(), area); });
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

BOOL DeleteEnhMetaFile(HENHMETAFILE hmf) { return deletehandle(hmf, true) ? TRUE : FALSE; }

}  // namespace gdi32

static const int reg = (plat__registerexports("gdi32", {
                            PLAT_EXPORT(gdi32, SetMetaFileBitsEx),
                            PLAT_EXPORT(gdi32, PlayMetaFile),
                            PLAT_EXPORT(gdi32, DeleteMetaFile),
                            PLAT_EXPORT(gdi32, SetEnhMetaFileBits),
                            PLAT_EXPORT(gdi32, GetEnhMetaFileHeader),
                            PLAT_EXPORT(gdi32, PlayEnhMetaFile),
                            PLAT_EXPORT(gdi32, DeleteEnhMetaFile),
                        }),
                        0);
