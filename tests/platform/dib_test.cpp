// DIB sections: memory layout, read-back through GetDIBits, blits, and agreement with the BMP
// files Debian's netpbm tools write and read.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/core/lasterror.h"
#include "platform/core/testing_gdi.h"
#include "platform/gdi32/gdi32_dc.h"
#include "support/testutil.h"

namespace {

// A section and the address of its pixel memory. The memory belongs to the bitmap:
// DeleteObject(bm) ends the life of `bits` too, and nothing here does it by itself.
struct dib {
  HBITMAP bm = nullptr;
  uint8_t* bits = nullptr;
};

// Creates a section; a negative h makes it top-down. BITMAPINFO declares a single colour entry, so
// a local struct puts 256 behind the header, enough for the full table of an 8-bit section. When
// creation fails, `bm` is null and the caller has to check.
dib makedib(int w, int h, int bpp) {
  struct {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD colors[256];
  } bi{};
  for (int i = 0; i < 256; ++i) bi.colors[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = static_cast<WORD>(bpp);
  dib d;
  void* p = nullptr;
  d.bm = gdi32::CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, &p, nullptr, 0);
  d.bits = static_cast<uint8_t*>(p);
  return d;
}

// Address of pixel (x, y), y counted from the top, in a DIB of the given layout.
uint8_t* pixeladdr(uint8_t* bits, int w, int h, int bpp, int x, int y) {
  // Rows are padded to whole 32-bit words: 13 pixels of 24 bits are 312 bits, which (312 + 31) /
  // 32 = 10 words turns into 40 bytes.
  int stride = ((w * bpp + 31) / 32) * 4;
  int ah = h < 0 ? -h : h;
  // A positive height stores the bottom row first, so with h = 7 the top row y = 0 is row 6 in
  // memory.
  int row = h < 0 ? y : ah - 1 - y;
  return bits + row * stride + x * bpp / 8;
}

// A test colour as 0x00RRGGBB. Green depends on x alone and red on y alone, so a shifted row or
// column shows. For example (1, 2) gives blue 37 + 202 = 239, green 11 and red 58 + 7 = 65, that
// is 0x410BEF. The 7 makes (0, 0) differ from an untouched zero pixel.
uint32_t pattern(int x, int y) { return static_cast<uint32_t>((x * 37 + y * 101) & 0xFF) | (uint32_t(x * 11) & 0xFF) << 8 | (uint32_t(y * 29 + 7) & 0xFF) << 16; }

// Writes pattern() straight into the section's memory, blue byte first, for 24 and 32 bits; h
// needs the sign the section was made with. At 32 bits the fourth byte gets x + y, which shows
// whether a copy carried it along.
void fill(const dib& d, int w, int h, int bpp) {
  int ah = h < 0 ? -h : h;
  for (int y = 0; y < ah; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = pixeladdr(d.bits, w, h, bpp, x, y);
      uint32_t v = pattern(x, y);
      p[0] = v & 0xFF, p[1] = (v >> 8) & 0xFF, p[2] = (v >> 16) & 0xFF;
      if (bpp == 32) p[3] = static_cast<uint8_t>(x + y);
    }
}

std::vector<uint32_t> pixels(HDC dc, int32_t& w, int32_t& h) {
  std::vector<uint32_t> px;
  EXPECT_TRUE(plat__testdcpixels(dc, px, w, h));
  return px;
}

std::string readfile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Reads a binary PPM (P6, maxval 255) as 0x00RRGGBB values.
bool readppm(const std::string& data, int& w, int& h, std::vector<uint32_t>& out) {
  std::istringstream in(data);
  std::string magic;
  int maxval;
  in >> magic >> w >> h >> maxval;
  if (magic != "P6" || maxval != 255) return false;
  // Exactly one whitespace byte separates maxval from the pixels. Skipping more, as >> does, could
  // swallow pixel bytes such as 0x20 or 0x0A.
  in.get();
  out.resize(static_cast<size_t>(w) * h);
  for (auto& v : out) {
    unsigned char rgb[3];
    if (!in.read(reinterpret_cast<char*>(rgb), 3)) return false;
    v = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
  }
  return true;
}

// The casts to uint8_t matter where char is signed: a byte such as 0x80 would otherwise be
// sign-extended and set the higher bytes. The caller makes sure that at + 3 is inside the string.
uint32_t le32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
         uint32_t(uint8_t(s[at + 3])) << 24;
}

void put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

TEST(Dib, LayoutFollowsRowOrderDepthAndStride) {
  struct layout {
    int w, h, bpp, stride;
  };
  for (layout c : {layout{13, 7, 24, 40}, layout{13, -7, 24, 40}, layout{13, 7, 32, 52}, layout{13, -7, 32, 52},
                   layout{1, 1, 24, 4}, layout{5, -3, 8, 8}, layout{9, 2, 1, 4}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << "@" << c.bpp);
    dib d = makedib(c.w, c.h, c.bpp);
    ASSERT_NE(d.bm, nullptr);
    ASSERT_NE(d.bits, nullptr);
    DIBSECTION ds{};
    ASSERT_EQ(gdi32::GetObjectA(d.bm, sizeof(ds), &ds), static_cast<int>(sizeof(DIBSECTION)));
    EXPECT_EQ(ds.dsBm.bmWidthBytes, c.stride);
    EXPECT_EQ(ds.dsBm.bmHeight, c.h < 0 ? -c.h : c.h);
    EXPECT_EQ(ds.dsBm.bmBits, d.bits);
    EXPECT_EQ(ds.dsBmih.biHeight, c.h);
    EXPECT_EQ(ds.dsBmih.biSizeImage, static_cast<DWORD>(c.stride * (c.h < 0 ? -c.h : c.h)));
    int ah = c.h < 0 ? -c.h : c.h;
    for (int i = 0; i < c.stride * ah; ++i) ASSERT_EQ(d.bits[i], 0) << "a new section is zero-filled";
    if (c.bpp >= 24) {
      // A pixel written at the address the layout gives shows up at (x, y) counted from the top.
      int x = c.w - 1, y = ah > 1 ? 1 : 0;
      uint8_t* p = pixeladdr(d.bits, c.w, c.h, c.bpp, x, y);
      // Memory order is blue, green, red, so 0x11, 0x22, 0x33 reads back as 0x332211.
      p[0] = 0x11, p[1] = 0x22, p[2] = 0x33;
      std::vector<uint32_t> px;
      int32_t pw, ph;
      ASSERT_TRUE(plat__testbitmappixels(d.bm, px, pw, ph));
      EXPECT_EQ(px[static_cast<size_t>(y) * pw + x] & 0xFFFFFF, 0x332211u);
    }
    EXPECT_TRUE(gdi32::DeleteObject(d.bm));
  }
}

TEST(Dib, BadHeadersAreRefused) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biPlanes = 1;
  // Not null at the start, so the first case proves that a refused call clears the pointer.
  void* bits = reinterpret_cast<void*>(1);
  struct bad {
    int w, h, bpp;
    DWORD compression;
    DWORD error;
  };
  // A width of 3000000 is refused as a parameter although its row would take just 12 MB, while
  // 100000 x 100000 x 4 bytes is 40,000,000,000 and fails as out of memory. In 32 bits that
  // product would wrap to 1,345,294,336 and look possible, so the size has to be computed wider.
  for (bad c : {bad{0, 4, 32, BI_RGB, ERROR_INVALID_PARAMETER}, bad{4, 0, 32, BI_RGB, ERROR_INVALID_PARAMETER},
                bad{4, 4, 12, BI_RGB, ERROR_INVALID_PARAMETER}, bad{4, 4, 8, BI_RLE8, ERROR_INVALID_PARAMETER},
                bad{-4, 4, 24, BI_RGB, ERROR_INVALID_PARAMETER},
                bad{3000000, 1, 32, BI_RGB, ERROR_INVALID_PARAMETER},
                bad{100000, 100000, 32, BI_RGB, ERROR_NOT_ENOUGH_MEMORY},
                bad{200000, -200000, 32, BI_RGB, ERROR_NOT_ENOUGH_MEMORY}}) {
    bi.bmiHeader.biWidth = c.w;
    bi.bmiHeader.biHeight = c.h;
    bi.bmiHeader.biBitCount = static_cast<WORD>(c.bpp);
    bi.bmiHeader.biCompression = c.compression;
    plat__setlasterror(0);
    EXPECT_EQ(gdi32::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr) << c.w;
    EXPECT_EQ(bits, nullptr);
    EXPECT_EQ(plat__lasterror(), c.error) << c.w << "x" << c.h << "@" << c.bpp;
  }
  EXPECT_EQ(gdi32::CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
}

TEST(Dib, GetDIBitsRoundTripsBothRowOrdersAndDepths) {
  const int w = 7, h = 5;
  for (int srcbpp : {24, 32}) {
    for (int srch : {h, -h}) {
      dib src = makedib(w, srch, srcbpp);
      ASSERT_NE(src.bm, nullptr);
      fill(src, w, srch, srcbpp);
      for (int dstbpp : {24, 32}) {
        for (int dsth : {h, -h}) {
          SCOPED_TRACE(testing::Message() << srcbpp << "/" << srch << " -> " << dstbpp << "/" << dsth);
          BITMAPINFO bi{};
          bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
          bi.bmiHeader.biWidth = w;
          bi.bmiHeader.biHeight = dsth;
          bi.bmiHeader.biPlanes = 1;
          bi.bmiHeader.biBitCount = static_cast<WORD>(dstbpp);
          int stride = ((w * dstbpp + 31) / 32) * 4;
          // The 0xEE filling exposes bytes that GetDIBits leaves alone, such as the fourth byte
          // expected to be 0 when the source has 24 bits.
          std::vector<uint8_t> buf(static_cast<size_t>(stride) * h, 0xEE);
          ASSERT_EQ(gdi32::GetDIBits(nullptr, src.bm, 0, h, buf.data(), &bi, DIB_RGB_COLORS), h);
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
              const uint8_t* p = pixeladdr(buf.data(), w, dsth, dstbpp, x, y);
              uint32_t v = pattern(x, y);
              ASSERT_EQ(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16, v) << x << "," << y;
              if (dstbpp == 32) {
                EXPECT_EQ(p[3], srcbpp == 32 ? x + y : 0);
              }
            }
          // The bytes go back into a section of the same layout unchanged.
          dib back = makedib(w, dsth, dstbpp);
          std::memcpy(back.bits, buf.data(), buf.size());
          std::vector<uint8_t> again(buf.size());
          ASSERT_EQ(gdi32::GetDIBits(nullptr, back.bm, 0, h, again.data(), &bi, DIB_RGB_COLORS), h);
          // This includes the row padding, 3 bytes after 21 at 24 bits. `buf` began as 0xEE and
          // `again` as zero, so padding that GetDIBits did not write would differ.
          EXPECT_EQ(again, buf);
          gdi32::DeleteObject(back.bm);
        }
      }
      gdi32::DeleteObject(src.bm);
    }
  }
}

TEST(Dib, GetDIBitsPartialScansAndFormatQuery) {
  const int w = 3, h = 6;
  dib src = makedib(w, -h, 32);
  fill(src, w, -h, 32);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  // Format query: no buffer, no depth asked.
  ASSERT_GT(gdi32::GetDIBits(nullptr, src.bm, 0, 0, nullptr, &bi, DIB_RGB_COLORS), 0);
  // With biBitCount zero and no buffer the call fills in the header from the bitmap instead of
  // copying; biSizeImage is 3 * 4 * 6 = 72.
  EXPECT_EQ(bi.bmiHeader.biWidth, w);
  EXPECT_EQ(bi.bmiHeader.biBitCount, 32);
  EXPECT_EQ(bi.bmiHeader.biSizeImage, static_cast<DWORD>(w * 4 * h));
  // Scan lines 2 and 3 of a bottom-up copy are image rows 3 and 2.
  bi.bmiHeader.biHeight = h;
  bi.bmiHeader.biBitCount = 24;
  bi.bmiHeader.biPlanes = 1;
  // Three 24-bit pixels are 9 bytes, padded to 12. Two rows are enough, as the first line copied
  // goes to the buffer's start and not to its place in the whole image.
  std::vector<uint8_t> buf(12 * 2);
  ASSERT_EQ(gdi32::GetDIBits(nullptr, src.bm, 2, 2, buf.data(), &bi, DIB_RGB_COLORS), 2);
  for (int r = 0; r < 2; ++r)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = buf.data() + r * 12 + x * 3;
      EXPECT_EQ(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16, pattern(x, h - 1 - (2 + r)));
    }
  // Asking past the end copies what exists.
  EXPECT_EQ(gdi32::GetDIBits(nullptr, src.bm, 5, 10, buf.data(), &bi, DIB_RGB_COLORS), 1);
  EXPECT_EQ(gdi32::GetDIBits(nullptr, src.bm, 6, 1, buf.data(), &bi, DIB_RGB_COLORS), 0);
  EXPECT_EQ(gdi32::GetDIBits(nullptr, reinterpret_cast<HBITMAP>(uintptr_t(12)), 0, 1, buf.data(), &bi, 0), 0);
  EXPECT_EQ(plat__lasterror(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  gdi32::DeleteObject(src.bm);
}

TEST(Dib, AgreesWithBmpFilesOfNetpbm) {
  std::string dir = tw__testdir("dib_netpbm");
  const int w = 13, h = 7;
  std::string ppm = dir + "/pat.ppm";
  ASSERT_EQ(std::system(("ppmpat -g3 -color rgb:ff/00/00,rgb:00/80/ff,rgb:20/c0/40 13 7 > " + ppm + " 2>/dev/null").c_str()), 0);
  int pw, ph;
  std::vector<uint32_t> want;
  ASSERT_TRUE(readppm(readfile(ppm), pw, ph, want));
  ASSERT_EQ(pw, w);
  ASSERT_EQ(ph, h);
  // Their files into our sections: 24 bits, and 4 bits with a colour table.
  for (int bpp : {24, 4}) {
    SCOPED_TRACE(bpp);
    std::string bmp = dir + "/pat" + std::to_string(bpp) + ".bmp";
    ASSERT_EQ(std::system(("ppmtobmp -bpp=" + std::to_string(bpp) + " " + ppm + " > " + bmp + " 2>/dev/null").c_str()), 0);
    std::string data = readfile(bmp);
    ASSERT_GT(data.size(), 54u);
    uint32_t off = le32(data, 10), hsize = le32(data, 14);
    ASSERT_EQ(static_cast<int32_t>(le32(data, 18)), w);
    ASSERT_EQ(static_cast<int32_t>(le32(data, 22)), h);
    // From byte 14 up to the pixel data, the file holds the info header and the colour table laid
    // out as a BITMAPINFO, so the slice can be passed to CreateDIBSection as it is.
    std::vector<uint8_t> info(data.begin() + 14, data.begin() + off);
    ASSERT_GE(hsize, 40u);
    void* bits = nullptr;
    HBITMAP bm = gdi32::CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &bits,
                                         nullptr, 0);
    ASSERT_NE(bm, nullptr);
    int stride = ((w * bpp + 31) / 32) * 4;
    ASSERT_GE(data.size(), off + static_cast<size_t>(stride) * h);
    // BMP files and sections pad rows alike, and the positive height checked above makes both
    // bottom-up, so one block copy does. At 4 bits a row is 52 bits, hence 8 bytes.
    std::memcpy(bits, data.data() + off, static_cast<size_t>(stride) * h);
    std::vector<uint32_t> got;
    int32_t gw, gh;
    ASSERT_TRUE(plat__testbitmappixels(bm, got, gw, gh));
    for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(got[i] & 0xFFFFFF, want[i]) << i;
    gdi32::DeleteObject(bm);
  }
  // Our sections out as BMP files that bmptopnm reads with the same pixels, in both row orders.
  for (int hh : {h, -h}) {
    SCOPED_TRACE(hh);
    dib d = makedib(w, hh, 24);
    fill(d, w, hh, 24);
    int stride = ((w * 24 + 31) / 32) * 4;
    // The file header by hand: signature, file size (54 + 40 * 7 = 334), two reserved 16-bit
    // fields as one zero, and the offset of the pixels.
    std::string file = "BM";
    put32(file, 54 + stride * h);
    put32(file, 0);
    put32(file, 54);
    BITMAPINFOHEADER bih{};
    bih.biSize = 40;
    bih.biWidth = w;
    bih.biHeight = hh;
    bih.biPlanes = 1;
    bih.biBitCount = 24;
    // Appended as it lies in memory, which fits the file format on a little-endian machine.
    // biHeight carries the sign of hh, so the section's rows need no reordering.
    file.append(reinterpret_cast<const char*>(&bih), sizeof(bih));
    file.append(reinterpret_cast<const char*>(d.bits), static_cast<size_t>(stride) * h);
    std::string bmp = dir + "/ours.bmp", out = dir + "/ours.ppm";
    // The unnamed stream is closed at the end of this statement, so the bytes are written out
    // before bmptopnm opens the file.
    std::ofstream(bmp, std::ios::binary) << file;
    ASSERT_EQ(std::system(("bmptopnm " + bmp + " > " + out + " 2>/dev/null").c_str()), 0);
    int ow, oh;
    std::vector<uint32_t> back;
    ASSERT_TRUE(readppm(readfile(out), ow, oh, back));
    ASSERT_EQ(ow, w);
    ASSERT_EQ(oh, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        ASSERT_EQ(back[static_cast<size_t>(y) * w + x], pattern(x, y)) << x << "," << y;
      }
    gdi32::DeleteObject(d.bm);
  }
}

namespace {

struct memdc {
  HDC dc = nullptr;
  dib d;
  HGDIOBJ old = nullptr;
  memdc(int w, int h, int bpp) {
    dc = gdi32::CreateCompatibleDC(nullptr);
    d = makedib(w, h, bpp);
    old = gdi32::SelectObject(dc, d.bm);
  }
  ~memdc() {
    // The old bitmap goes back first because GDI does not delete a bitmap that is still selected
    // into a DC.
    gdi32::SelectObject(dc, old);
    gdi32::DeleteObject(d.bm);
    gdi32::DeleteDC(dc);
  }
};

}  // namespace

TEST(Blit, SameSizeCopiesAreExact) {
  memdc src(9, -6, 32), dst32(9, 6, 32), dst24(9, -6, 24);
  fill(src.d, 9, -6, 32);
  ASSERT_TRUE(gdi32::StretchBlt(dst32.dc, 0, 0, 9, 6, src.dc, 0, 0, 9, 6, SRCCOPY));
  ASSERT_TRUE(gdi32::BitBlt(dst24.dc, 0, 0, 9, 6, src.dc, 0, 0, SRCCOPY));
  int32_t w, h;
  auto a = pixels(src.dc, w, h), b = pixels(dst32.dc, w, h), c = pixels(dst24.dc, w, h);
  EXPECT_EQ(a, b) << "32 to 32 bits keeps every byte, alpha included";
  for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(c[i], a[i] & 0xFFFFFF);
  // Back from 24 bits: the alpha GDI writes is 0.
  ASSERT_TRUE(gdi32::BitBlt(dst32.dc, 0, 0, 9, 6, dst24.dc, 0, 0, SRCCOPY));
  // The first copy left x + y in the fourth bytes here, so a zero now has to come from the blit
  // above.
  b = pixels(dst32.dc, w, h);
  for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(b[i], a[i] & 0xFFFFFF);
}

TEST(Blit, StretchIsNearestNeighbourAndMirrorsOnNegativeExtents) {
  memdc src(4, -3, 24), dbl(8, -6, 32), mir(4, -3, 24);
  fill(src.d, 4, -3, 24);
  int32_t w, h, sw, sh;
  auto s = pixels(src.dc, sw, sh);
  ASSERT_TRUE(gdi32::StretchBlt(dbl.dc, 0, 0, 8, 6, src.dc, 0, 0, 4, 3, SRCCOPY));
  auto d = pixels(dbl.dc, w, h);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(d[y * 8 + x], s[(y / 2) * 4 + x / 2]) << x << "," << y;
  // Halving picks one pixel of each 2 x 2 block.
  memdc half(4, -3, 24);
  ASSERT_TRUE(gdi32::StretchBlt(half.dc, 0, 0, 4, 3, dbl.dc, 0, 0, 8, 6, SRCCOPY));
  // After the doubling each 2 x 2 block has one colour, so this holds whichever of its pixels is
  // picked.
  EXPECT_EQ(pixels(half.dc, w, h), s);
  // A negative destination width mirrors left to right.
  ASSERT_TRUE(gdi32::StretchBlt(mir.dc, 4, 0, -4, 3, src.dc, 0, 0, 4, 3, SRCCOPY));
  // The destination starts at x = 4 and runs back over columns 3 to 0, so column 0 holds source
  // column 3.
  auto m = pixels(mir.dc, w, h);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) ASSERT_EQ(m[y * 4 + x], s[y * 4 + (3 - x)]);
}

TEST(Blit, ClipsToBothSurfacesAndCopiesOverlapsExactly) {
  memdc src(4, -4, 32), dst(4, -4, 32);
  fill(src.d, 4, -4, 32);
  int32_t w, h;
  auto s = pixels(src.dc, w, h);
  // Partly outside the destination and partly outside the source: only the overlap is written.
  ASSERT_TRUE(gdi32::BitBlt(dst.dc, 2, -1, 4, 4, src.dc, -1, 0, SRCCOPY));
  auto d = pixels(dst.dc, w, h);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      // Undo the destination origin (2, -1) and add the source origin (-1, 0). Column 2 maps to
      // source column -1 and stays zero; just column 3, rows 0 to 2, is written, with (3, 0)
      // coming from source (0, 1).
      int sx = x - 2 - 1, sy = y + 1;
      uint32_t want = (x >= 2 && sx >= 0 && sy < 4) ? s[sy * 4 + sx] : 0;
      ASSERT_EQ(d[y * 4 + x], want) << x << "," << y;
    }
  // A copy within one bitmap that overlaps itself reads the pixels as they were.
  ASSERT_TRUE(gdi32::BitBlt(src.dc, 1, 0, 3, 4, src.dc, 0, 0, SRCCOPY));
  // A plain left-to-right copy would read column 0's value again after writing it to column 1 and
  // smear it along the row.
  auto after = pixels(src.dc, w, h);
  for (int y = 0; y < 4; ++y)
    for (int x = 1; x < 4; ++x) ASSERT_EQ(after[y * 4 + x], s[y * 4 + x - 1]);
  // The screen cannot be read, and other raster operations are not offered.
  plat__setlasterror(0);
  EXPECT_FALSE(gdi32::BitBlt(dst.dc, 0, 0, 2, 2, plat__screendc(), 0, 0, SRCCOPY));
  EXPECT_EQ(plat__lasterror(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  EXPECT_FALSE(gdi32::BitBlt(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, 0x00EE0086 /* SRCPAINT */));
  // WHITENESS uses no source, so a null source DC is accepted; the fourth byte comes out 0, not
  // 0xFF.
  EXPECT_TRUE(gdi32::BitBlt(dst.dc, 0, 0, 4, 4, nullptr, 0, 0, WHITENESS));
  d = pixels(dst.dc, w, h);
  for (auto v : d) ASSERT_EQ(v, 0xFFFFFFu);
}

TEST(Dib, SixteenBitSectionsReadTheirMasks) {
  struct c {
    DWORD compression;
    DWORD masks[3];
    uint16_t red;
    bool ok;
  };
  for (c t : {c{BI_RGB, {0, 0, 0}, 0x7C00, true}, c{BI_BITFIELDS, {0x7C00, 0x3E0, 0x1F}, 0x7C00, true},
              c{BI_BITFIELDS, {0xF800, 0x7E0, 0x1F}, 0xF800, true}, c{BI_BITFIELDS, {0xF00, 0xF0, 0xF}, 0, false}}) {
    // With a 40-byte header the three BI_BITFIELDS masks follow it directly, where a colour table
    // would begin; for BI_RGB they stay zero and 16 bits mean 5-5-5.
    struct {
      BITMAPINFOHEADER h;
      DWORD masks[3];
    } bi{};
    bi.h.biSize = sizeof(BITMAPINFOHEADER);
    bi.h.biWidth = 3;
    bi.h.biHeight = -1;
    bi.h.biPlanes = 1;
    bi.h.biBitCount = 16;
    bi.h.biCompression = t.compression;
    std::memcpy(bi.masks, t.masks, sizeof(bi.masks));
    void* bits = nullptr;
    HBITMAP bm = gdi32::CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_EQ(bm != nullptr, t.ok) << std::hex << t.masks[0];
    if (!bm) continue;
    auto* px = static_cast<uint16_t*>(bits);
    px[0] = t.red;
    px[1] = 0x1F;  // blue in both layouts
    std::vector<uint32_t> got;
    int32_t w, h;
    ASSERT_TRUE(plat__testbitmappixels(bm, got, w, h));
    // A full 5-bit channel, 31, must widen to 255 and not to 31 * 8 = 248. The third pixel was not
    // written and stays black.
    EXPECT_EQ(got[0], 0xFF0000u);
    EXPECT_EQ(got[1], 0x0000FFu);
    EXPECT_EQ(got[2], 0u);
    gdi32::DeleteObject(bm);
  }
}
