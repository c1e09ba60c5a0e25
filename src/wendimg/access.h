// Generic image access: reaches pixels without knowing an image's class. Type tests, format
// getters, the info family, row tables and rows typed per depth, single pixels, factories, size and
// depth changes, copies, the animation record and cell geometry.
//
// Every routine takes a plain object reference (nil allowed) and answers with a success flag and
// outs; none raises. Row indexes are clamped into 0..height - 1; pixel coordinates outside the image
// are rejected. Row typing never converts: each typed view of a row is the same address.
#pragma once
#include <algorithm>
#include <cstdint>
#include "wendimg/image.h"
#include "wendroot/area.h"

// The drawing engine's run-length images (above this library) derive from this so that the format
// getters can describe them: bits 6, 8 or 32, their width and height. They have no rows and no
// animation record.
class trlebase : public tobjectex {
 public:
  int32_t width = 0;
  int32_t height = 0;
  int32_t extra = 0;
  const char* classname() const override { return "trlebase"; }
  virtual int32_t rlebits() const = 0;
};

// ---- Type tests (false for nil) -------------------------------------------------------------------
bool img__isimage(tobjectex* obj);
bool img__isimageclass(tobjectex* obj);
bool img__hasaniminfo(tobjectex* obj);
bool img__israw(tobjectex* obj);
bool img__isbasic(tobjectex* obj);
tbasicimage* img__asbasic(tobjectex* obj);
// The image typed as the common base, nil for anything else.
timagebase* img__asimage(tobjectex* obj);

// ---- Format getters (0 for nil or another class) --------------------------------------------------
int32_t img__bits(tobjectex* obj);
int32_t img__width(tobjectex* obj);
int32_t img__height(tobjectex* obj);

// ---- Info family ----------------------------------------------------------------------------------
bool img__getinfoclass(tobjectex* obj, int32_t& bits, int32_t& width, int32_t& height, bool& isimage);
bool img__getinfoany(tobjectex* obj, int32_t& bits, int32_t& width, int32_t& height);
bool img__getinfo(tobjectex* obj, int32_t& bits, int32_t& width, int32_t& height);
bool img__getinfowide(tobjectex* obj, int32_t& bits, int32_t& width, int32_t& height);
bool img__getinfocolor(tobjectex* obj, int32_t& bits, int32_t& width, int32_t& height);
bool img__getinfonoalpha(tobjectex* obj, int32_t& bits, int32_t& width, int32_t& height);
bool img__getinfo8(tobjectex* obj, int32_t& width, int32_t& height);
bool img__getinfo32(tobjectex* obj, int32_t& width, int32_t& height);
bool img__isdrawable(tobjectex* obj);
bool img__describe(tobjectex* obj, int32_t& bits, int32_t& width, int32_t& height, bool& hasaniminfo);
bool img__describedrawable(tobjectex* obj, int32_t& bits, int32_t& width, int32_t& height, bool& hasaniminfo);
bool img__describewide(tobjectex* obj, int32_t& bits, int32_t& width, int32_t& height, bool& hasaniminfo);

// ---- Row tables and rows --------------------------------------------------------------------------
bool img__rows8(tobjectex* obj, trows8& rows);
bool img__rows24(tobjectex* obj, trows24& rows);
bool img__rows32(tobjectex* obj, trows32& rows);
bool img__rowtables(tobjectex* obj, trows8& rows8, trows24& rows24, trows32& rows32);
// The bytes of a row at any depth (the row index clamped into the image); nil without rows.
uint8_t* img__rowbytes(tobjectex* obj, int32_t row);
bool img__row8(tobjectex* obj, int32_t row, uint8_t*& r8);
bool img__row24(tobjectex* obj, int32_t row, tcolor24*& r24);
bool img__row32(tobjectex* obj, int32_t row, tcolor32*& r32);
bool img__row24and32(tobjectex* obj, int32_t row, tcolor24*& r24, tcolor32*& r32);
bool img__row8and24(tobjectex* obj, int32_t row, uint8_t*& r8, tcolor24*& r24);
bool img__row8and32(tobjectex* obj, int32_t row, uint8_t*& r8, tcolor32*& r32);
bool img__rowptrs(tobjectex* obj, int32_t row, uint8_t*& r8, tcolor24*& r24, tcolor32*& r32);
bool img__rowptrsall(tobjectex* obj, int32_t row, uint8_t*& r8, uint16_t*& r16, tcolor24*& r24, tcolor32*& r32);

// ---- Pixels (8-, 24- and 32-bit images) -----------------------------------------------------------
// Colour value (red low, alpha byte 0); 0 outside the image.
int32_t img__pixel(tobjectex* obj, int32_t row, int32_t col);
// Blue, green, red; an 8-bit pixel gives its byte three times; zeros outside.
bool img__pixelbytes(tobjectex* obj, int32_t row, int32_t col, tcolor24& pixel);
// Pixel value (blue low); alpha 255 for 8- and 24-bit images; 0 outside.
uint32_t img__pixel32(tobjectex* obj, int32_t row, int32_t col);
// img__pixel32 with red and blue swapped: a colour value with alpha on top.
uint32_t img__pixela(tobjectex* obj, int32_t row, int32_t col);
// Writes a pixel value (8-bit images take its brightest channel); false outside or for other depths.
bool img__setpixel(tobjectex* obj, int32_t row, int32_t col, uint32_t pixel);
// Stores blue, green, red and alpha in a pixel of `bits` bits: 8 bits take the brightest channel,
// 24 bits drop the alpha.
inline void img__putpixel(uint8_t* p, int32_t bits, uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  if (bits == 8) {
    p[0] = std::max({b, g, r});
  } else {
    p[0] = b;
    p[1] = g;
    p[2] = r;
    if (bits == 32) p[3] = a;
  }
}

// ---- Factories (sizes below 1 become 1; the caller owns the result) -------------------------------
tbasicimage* img__new(int32_t bits, int32_t width, int32_t height);
tbasicimage* img__new8(int32_t width, int32_t height);
tbasicimage* img__new24(int32_t width, int32_t height);
tbasicimage* img__new32(int32_t width, int32_t height);
trawimage* img__newraw(int32_t bits, int32_t width, int32_t height);
trawimage* img__newraw8(int32_t width, int32_t height);
trawimage* img__newraw32(int32_t width, int32_t height);
twinbmp* img__newwin(int32_t bits, int32_t width, int32_t height);
twinbmp* img__newwin24(int32_t width, int32_t height);
twinbmp* img__newwin32(int32_t width, int32_t height);

// ---- Changing format ------------------------------------------------------------------------------
bool img__setsize(tobjectex* obj, int32_t width, int32_t height);
bool img__setsizeex(tobjectex* obj, int32_t width, int32_t height, int32_t unused);
bool img__setbits(tobjectex* obj, int32_t bits);
bool img__changebits(tobjectex* obj, int32_t bits);

// ---- Copies ---------------------------------------------------------------------------------------
// Whole copy: format, pixels and animation record.
bool img__copy(tobjectex* source, tobjectex* dest);
// Resizes the destination to the source and draws the source at the destination's own depth.
bool img__copyinto(tobjectex* source, tobjectex* dest);

// ---- Animation record and cell geometry -----------------------------------------------------------
// The image's own record; for nil or anything else the shared scratch record, cleared first.
tanimationinformation& img__animinfo(tobjectex* obj);
tanimationinformation& img__animinfoof(tobjectex* obj);
bool img__copyaniminfo(tobjectex* source, tobjectex* dest);
bool img__transferaniminfo(tobjectex* source, tobjectex* dest);
bool img__resetcellinfo(tobjectex* obj);
bool img__cellinfo(tobjectex* obj, int32_t& bits, int32_t& width, int32_t& height, int32_t& count,
                   int32_t& cellwidth, int32_t& cellheight, int32_t& delay, bool& hasaniminfo,
                   bool& transparent);
int32_t img__cellwidth(tobjectex* obj);
int32_t img__cellheight(tobjectex* obj);
int32_t img__cellcount(tobjectex* obj);
void img__animsummary(tobjectex* obj, int32_t& delay, int32_t& count, int32_t& cellwidth, int32_t& height);
bool img__cellarea(tobjectex* obj, int32_t n, tarea& area);
bool img__cellrect(tobjectex* obj, int32_t n, tarea& area);

// ---- Areas ----------------------------------------------------------------------------------------
void img__fullarea(tobjectex* obj, tarea& area);
void img__makerect(int32_t left, int32_t top, int32_t right, int32_t bottom, tarea& area);
bool img__cliprect(tobjectex* obj, const tarea& area, tarea& out);

// ---- Other ----------------------------------------------------------------------------------------
bool img__isempty(tobjectex* obj);
bool img__cursorpos(tpoint& point);
