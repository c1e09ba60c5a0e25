// Test seams for GDI: read back the pixels a DC or bitmap holds, and which face a font became.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32_base.h"

// Pixels of a bitmap (or of the bitmap selected into a memory DC), top row first, as 0xAARRGGBB.
bool plat__testbitmappixels(HBITMAP bm, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height);
bool plat__testdcpixels(HDC dc, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height);
// Family (UTF-8) and file of the face a font object resolved to; empty for an unknown handle.
std::string plat__testfontfamily(HFONT font);
std::string plat__testfontfile(HFONT font);
// The fonts' widths and matches kept between runs: write the cache files now (as the end of the
// process does), or forget every sized font, match and what was read, so the next font reads the
// files anew (from the environment as it is then).
void plat__testfontcachesave();
void plat__testfontcachereload();
