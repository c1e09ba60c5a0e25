// Metafiles come from anywhere: any bytes, played as a standard metafile (after a placeable
// header, when there is one) and as an enhanced one, into DIB sections of two depths, must end in
// success or failure without a fault, leave the bitmap its size, and release every handle.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzzcheck.h"
#include "platform/core/handles.h"
#include "platform/gdi32/gdi32_dc.h"
#include "platform/gdi32/gdi32_metafile.h"

namespace {

struct target {
  HDC dc = nullptr;
  HBITMAP bm = nullptr;
  HGDIOBJ old = nullptr;
  explicit target(int bpp) {
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * 4, 0x7F);
    auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
    std::memset(&bi->bmiHeader, 0, sizeof(BITMAPINFOHEADER));
    bi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi->bmiHeader.biWidth = 48;
    bi->bmiHeader.biHeight = bpp == 8 ? 32 : -32;
    bi->bmiHeader.biPlanes = 1;
    bi->bmiHeader.biBitCount = WORD(bpp);
    void* bits = nullptr;
    dc = gdi32::CreateCompatibleDC(nullptr);
    bm = gdi32::CreateDIBSection(nullptr, bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    fuzz__check(dc && bm);
    old = gdi32::SelectObject(dc, bm);
  }
  ~target() {
    gdi32::SelectObject(dc, old);
    BITMAP b{};
    fuzz__check(gdi32::GetObjectA(bm, sizeof b, &b) == int(sizeof b) && b.bmWidth == 48 && b.bmHeight == 32);
    gdi32::DeleteObject(bm);
    gdi32::DeleteDC(dc);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The layer's stock objects take their handles at the first DC.
  static const bool warm = [] {
    target t(32);
    return true;
  }();
  (void)warm;
  const size_t handles = plat__handlecount();
  for (int bpp : {32, 8}) {
    target t(bpp);
    const uint8_t* wmf = data;
    size_t wn = size;
    if (size >= 22 && data[0] == 0xD7 && data[1] == 0xCD && data[2] == 0xC6 && data[3] == 0x9A) wmf += 22, wn -= 22;
    if (HMETAFILE m = gdi32::SetMetaFileBitsEx(UINT(wn), wmf)) {
      gdi32::SetMapMode(t.dc, MM_ANISOTROPIC);
      gdi32::SetViewportExtEx(t.dc, 48, 32, nullptr);
      gdi32::PlayMetaFile(t.dc, m);
      fuzz__check(gdi32::DeleteMetaFile(m));
    }
    if (HENHMETAFILE e = gdi32::SetEnhMetaFileBits(UINT(size), data)) {
      ENHMETAHEADER h;
      fuzz__check(gdi32::GetEnhMetaFileHeader(e, sizeof h, &h) >= 88);
      gdi32::SetMapMode(t.dc, MM_TEXT);
      RECT area{0, 0, 47, 31};
      gdi32::PlayEnhMetaFile(t.dc, e, &area);
      fuzz__check(gdi32::DeleteEnhMetaFile(e));
    }
  }
  fuzz__check(plat__handlecount() == handles);
  return 0;
}
