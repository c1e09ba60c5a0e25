// The three image classes, the animation record, the unit routines and generic access.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "wendimg/access.h"
#include "wendimg/areacopy.h"
#include "wendimg/bmp.h"
#include "wendimg/gif.h"
#include "wendimg/ico.h"
#include "wendimg/pnm.h"
#include "wendimg/image.h"
#include "wendroot/str.h"
#include "wendroot/textlist.h"
#include "wendroot/track.h"
#include "wendwin/binder.h"
#include "wendwin/wrappers.h"

namespace {

// The comma operator runs win__apistart for its effect and leaves 0 as the value. As a
// namespace-scope constant it is set during static initialisation, so the call has been made
// before gtest starts the first test.
const int apiup = (win__apistart(), 0);

// Frees the held object when the scope ends, also when a failed ASSERT returns early from a test.
// Keep guards uncopied: the implicit copy would hand one pointer to two destructors. The type is
// deduced from the constructor argument, so owned b(img__new24(2, 2)) needs no template argument.
template <class T>
struct owned {
  T* p;
  explicit owned(T* v) : p(v) {}
  ~owned() { obj__freeandnil(p); }
  T* operator->() const { return p; }
  // The implicit conversion lets a guard be passed straight to functions that take a raw image
  // pointer. Ownership stays with the guard.
  operator T*() const { return p; }
};

// A run-length image of the drawing engine, as far as the access layer sees it.
class tfakerle : public trlebase {
 public:
  const char* classname() const override { return "tfakerle"; }
  // None of the image classes here is given a depth of 6, so a 6 coming back from the access layer
  // can be traced to this override.
  int32_t rlebits() const override { return 6; }
};

}  // namespace

// Covers the starting state of the three classes, then how setformat repairs values it can't use
// instead of refusing them.
TEST(images, new_images_and_normalised_formats) {
  owned b(obj__make<tbasicimage>());
  owned r(obj__make<trawimage>());
  owned w(obj__make<twinbmp>());
  EXPECT_EQ(b->bits, 8);
  EXPECT_EQ(r->bits, 32);
  EXPECT_EQ(w->bits, 32);
  for (timagebase* im : {static_cast<timagebase*>(b), static_cast<timagebase*>(r), static_cast<timagebase*>(w)}) {
    EXPECT_EQ(im->width, 1);
    EXPECT_EQ(im->height, 1);
    EXPECT_NE(im->rowat(0), nullptr);
  }
  EXPECT_NE(w->dc, nullptr);
  EXPECT_NE(w->section, nullptr);

  // A depth of 12 is replaced by 24 in tbasicimage but by 32 in the other two classes. Sides of 0
  // and -5 are raised to 1, and the call still succeeds.
  EXPECT_TRUE(b->setformat(12, 0, -5));
  EXPECT_TRUE(r->setformat(12, 0, -5));
  EXPECT_TRUE(w->setformat(12, 0, -5));
  EXPECT_EQ(b->bits, 24);
  EXPECT_EQ(r->bits, 32);
  EXPECT_EQ(w->bits, 32);
  // One product checks all six sides: each was raised to 1, so 1 x 1 x 1 x 1 x 1 x 1 is 1.
  EXPECT_EQ(b->width * b->height * r->width * r->height * w->width * w->height, 1);
}

TEST(images, row_tables_hold_real_addresses_at_every_depth) {
  for (int32_t bits : {8, 16, 24, 32}) {
    owned b(obj__make<tbasicimage>());
    owned r(obj__make<trawimage>());
    owned w(obj__make<twinbmp>());
    ASSERT_TRUE(b->setformat(bits, 3, 300));
    ASSERT_TRUE(r->setformat(bits, 3, 300));
    ASSERT_TRUE(w->setformat(bits, 3, 300));
    // Three pixels take 3, 6, 9 or 12 bytes at the four depths, and rounding up to a multiple of 4
    // gives 4, 8, 12 and 12. The odd width makes packed and padded rows differ at 8, 16 and 24
    // bits.
    const int64_t packed = 3 * bits / 8;
    const int64_t padded = (packed + 3) / 4 * 4;
    EXPECT_EQ(r->stride, padded);
    EXPECT_EQ(w->stride, padded);
    // tbasicimage has no gaps between its rows: 300 rows at 24 bits take 9 x 300 = 2,700 bytes,
    // where padded rows would take 3,600.
    EXPECT_EQ(b->pixels->len64(), packed * 300);
    for (timagebase* im : {static_cast<timagebase*>(b), static_cast<timagebase*>(r), static_cast<timagebase*>(w)})
      EXPECT_EQ(im->rowbuffer->len64(), 300 * int64_t(sizeof(void*))) << im->classname();
    for (int32_t i = 0; i < 300; ++i) {
      // The three layouts differ. The basic image steps through one packed block, the raw image
      // has a separate string for each row, and the bitmap steps through the section memory by its
      // padded stride, with row 0 at the lowest address.
      ASSERT_EQ(b->rows8[i], b->pixels->pbytes() + packed * i);
      ASSERT_EQ(r->rows8[i], r->rowlist->value[i]->pbytes());
      ASSERT_EQ(r->rowlist->value[i]->len64(), padded);
      ASSERT_EQ(w->rows8[i], static_cast<uint8_t*>(w->sectionbits) + padded * i);
      // Every typed view is the same address.
      ASSERT_EQ(reinterpret_cast<uint8_t*>(b->rows32[i]), b->rows8[i]);
      ASSERT_EQ(reinterpret_cast<uint8_t*>(w->rows24[i]), w->rows8[i]);
      ASSERT_EQ(reinterpret_cast<uint8_t*>(r->rows16[i]), r->rows8[i]);
    }
    // The last byte of every row is writable (the sanitiser checks the bounds).
    for (int32_t i = 0; i < 300; ++i) {
      // The basic image's last byte is at packed - 1, because its rows carry no padding. Writing
      // at padded - 1 would land in the next row or, on row 299, beyond the block.
      b->rows8[i][packed - 1] = 1;
      r->rows8[i][padded - 1] = 1;
      w->rows8[i][padded - 1] = 1;
    }
  }
}

TEST(images, oversized_formats_are_refused_and_the_old_format_kept) {
  owned b(img__new24(7, 5));
  owned r(img__newraw32(7, 5));
  owned w(img__newwin32(7, 5));
  struct req {
    int32_t bits, width, height;
  };
  // Taller than 16,384, or over 256 MiB of pixel data; the last would wrap in 32-bit arithmetic.
  for (req q : {req{8, 1, 16385}, req{32, 16384, 4097}, req{32, 100000, 100000}, req{32, 16777217, 4},
                req{32, 2147483647, 2147483647}}) {
    // The second request needs 16,384 x 4,097 x 4 bytes, 65,536 over the 268,435,456 allowed. The
    // fourth is only 4 rows high but needs 268,435,472 bytes, 16 too many, so the byte cap must be
    // tested with exact 64-bit products.
    EXPECT_FALSE(b->setformat(q.bits, q.width, q.height));
    EXPECT_FALSE(r->setformat(q.bits, q.width, q.height));
    EXPECT_FALSE(w->setformat(q.bits, q.width, q.height));
    for (timagebase* im : {static_cast<timagebase*>(b), static_cast<timagebase*>(r), static_cast<timagebase*>(w)}) {
      EXPECT_EQ(im->width, 7);
      EXPECT_EQ(im->height, 5);
      // Row 4 is the last of the five old rows. A refused format must leave the row table usable
      // as well as the recorded size.
      EXPECT_NE(im->rowat(4), nullptr);
    }
  }
  EXPECT_EQ(b->bits, 24);
  // The creating routine reports a refused size by returning null, so a caller that takes its
  // sizes from outside has to test the result.
  EXPECT_EQ(img__new32(100000, 100000), nullptr);
  // 16,384 x 4,096 x 4 is exactly 268,435,456 bytes: the limit itself is allowed, and one more row
  // is not.
  EXPECT_TRUE(img__sizeallowed(16384, 4096, 32));
  EXPECT_FALSE(img__sizeallowed(16384, 4097, 32));
  // One picture keeps the side cap; an animation strip may be wider, up to the byte cap.
  EXPECT_FALSE(img__sizeallowed(16385, 1, 32));
  // 200 cells of 100 columns make a strip 20,000 wide, beyond the side cap of a single picture,
  // yet it needs just 16,000,000 bytes.
  EXPECT_TRUE(img__formatallowed(200 * 100, 200, 32));
  // setformat follows the wider strip rule, so a width of 16,385 passes here although
  // img__sizeallowed refuses it.
  EXPECT_TRUE(b->setformat(32, 16385, 2));
  EXPECT_TRUE(r->setformat(32, 16385, 2));
  EXPECT_TRUE(w->setformat(32, 16385, 2));
}

TEST(images, format_changes_keep_bytes_where_the_class_says) {
  // Three 24-bit pixels take 9 bytes, padded to 12, which is why the fill loop writes 12 bytes in
  // each row, padding included.
  owned r(img__newraw(24, 3, 2));
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t i = 0; i < 12; ++i) r->rows8[y][i] = uint8_t(10 * y + i);
  // Narrowing to one pixel leaves 3 bytes padded to 4. After widening again, the test can count on
  // just those first 4 bytes of the two old rows, so it compares no others.
  ASSERT_TRUE(r->setformat(24, 1, 2));
  EXPECT_EQ(r->stride, 4);
  ASSERT_TRUE(r->setformat(24, 3, 3));
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(r->rows8[y][i], 10 * y + i);
  // row() clamps its index: -3 gives the first row and 99 gives the last, row 2 of three.
  EXPECT_EQ(r->row(-3), r->rows8[0]);
  EXPECT_EQ(r->row(99), r->rows8[2]);

  // A tbasicimage keeps its bytes in place: a narrower row format re-reads the same block.
  owned b(img__new8(4, 2));
  for (int32_t i = 0; i < 8; ++i) b->pixels->pbytes()[i] = uint8_t(i);
  // The eight bytes 0 to 7 were two rows of four and are now four rows of two. Row 1 therefore
  // starts at byte 2, and row 3 ends at byte 7.
  ASSERT_TRUE(b->setformat(8, 2, 4));
  EXPECT_EQ(b->rows8[1][0], 2);
  EXPECT_EQ(b->rows8[3][1], 7);
}

TEST(images, assign_and_setformatdata) {
  owned a(img__new24(2, 2));
  a->ai.format = "PNG";
  a->ai.delay = 40;
  for (int32_t i = 0; i < 12; ++i) a->pixels->pbytes()[i] = uint8_t(i + 1);
  // Assigning an image to itself succeeds, while a null source is reported as failure. The memcmp
  // further down also shows that the self-assignment left the twelve bytes agreeing with the later
  // copy.
  EXPECT_TRUE(a->assign(a));
  EXPECT_FALSE(a->assign(nullptr));
  owned b(img__new8(9, 9));
  // The 8-bit 9 x 9 target takes over the source's depth, size and animation record, not just its
  // pixels.
  EXPECT_TRUE(b->assign(a));
  EXPECT_EQ(b->bits, 24);
  EXPECT_EQ(b->width, 2);
  EXPECT_EQ(b->ai.format, "PNG");
  EXPECT_EQ(b->ai.delay, 40);
  EXPECT_EQ(std::memcmp(a->pixels->pbytes(), b->pixels->pbytes(), 12), 0);

  // A short string fills what it has; a missing one still changes the format and fails.
  tstr8* data = str__newtext("\x01\x02\x03");
  // Three bytes go into a four-pixel picture in reading order: 1 and 2 fill row 0, and 3 starts
  // row 1. The last pixel isn't checked, because the string says nothing about it.
  ASSERT_TRUE(b->setformatdata(8, 2, 2, data));
  EXPECT_EQ(b->rows8[0][2 - 1], 2);
  EXPECT_EQ(b->rows8[1][0], 3);
  str__free(data);
  tstr8* none = nullptr;
  // A false result here doesn't mean that nothing changed: the image is already 32 bits and 3 wide
  // when the call returns, so its former picture can't be relied on after a failure.
  EXPECT_FALSE(b->setformatdata(32, 3, 1, none));
  EXPECT_EQ(b->bits, 32);
  EXPECT_EQ(b->width, 3);
}

TEST(images, usage_counters_count_each_class) {
  // The counts are compared with their values at the start and not with 0, so objects that are
  // alive elsewhere don't disturb the test.
  const int32_t b0 = track__count(track__basicimage), r0 = track__count(track__rawimage),
                w0 = track__count(track__winbmp);
  {
    // The inner scope matters: the guards free their images at its closing brace, and the last
    // three checks need that to have happened.
    owned b(img__new24(2, 2));
    owned r(img__newraw8(2, 2));
    owned w(img__newwin24(2, 2));
    EXPECT_EQ(track__count(track__basicimage), b0 + 1);
    EXPECT_EQ(track__count(track__rawimage), r0 + 1);
    EXPECT_EQ(track__count(track__winbmp), w0 + 1);
  }
  EXPECT_EQ(track__count(track__basicimage), b0);
  EXPECT_EQ(track__count(track__rawimage), r0);
  EXPECT_EQ(track__count(track__winbmp), w0);
}

TEST(images, winbmp_shares_its_pixels_with_gdi) {
  owned a(img__newwin32(8, 6));
  owned b(img__newwin32(8, 6));
  ASSERT_NE(a->rows8[0], nullptr);
  // A negative biHeight is how Windows marks a top-down bitmap. Row 0 then lies first in memory,
  // which the row table depends on.
  EXPECT_EQ(a->header.biHeight, -6);
  EXPECT_EQ(a->header.biBitCount, 32);
  // Software writes through the rows, GDI copies between the two DCs, software reads the copy.
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 8; ++x) a->rows32[y][x] = tcolor32{uint8_t(x * 30), uint8_t(y * 40), 200, 255};
  // Areas include their right and bottom edges, so 0, 0, 7, 5 covers all 8 x 6 pixels and the copy
  // runs at its original size. The colours fit a byte: 7 x 30 is 210 and 5 x 40 is 200. Alpha
  // isn't compared.
  EXPECT_TRUE(b->stretchfrom(area__make(0, 0, 7, 5), area__make(0, 0, 7, 5), a->dc));
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      EXPECT_EQ(b->rows32[y][x].b, x * 30);
      EXPECT_EQ(b->rows32[y][x].g, y * 40);
      EXPECT_EQ(b->rows32[y][x].r, 200);
    }
  EXPECT_FALSE(b->stretchfrom(area__make(0, 0, 7, 5), area__make(0, 0, 7, 5), nullptr));

  // GDI text drawn into the section shows through the rows.
  for (int32_t y = 0; y < 6; ++y) std::memset(a->rows8[y], 0xFF, size_t(a->stride));
  ASSERT_TRUE(a->setformat(32, 60, 30));
  // The white fill is repeated because the format change produced a larger picture, 60 x 30, that
  // the earlier fill of six rows didn't cover. Dark pixels found later must then come from the
  // text.
  for (int32_t y = 0; y < 30; ++y) std::memset(a->rows8[y], 0xFF, size_t(a->stride));
  EXPECT_TRUE(a->setfont("sans", true, false, 14, 0, 0xFFFFFF));
  EXPECT_GT(a->textheight(), 4);
  ASSERT_TRUE(win____ExtTextOutA(a->dc, 2, 2, 0, nullptr, "HW", 2, nullptr));
  int32_t dark = 0;
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 60; ++x)
      if (a->rows32[y][x].g < 128) ++dark;
  // The limit is loose because the shapes of the letters depend on the font installed on the
  // machine.
  EXPECT_GT(dark, 5);
}

TEST(images, font_heights) {
  struct row {
    int32_t size, dpi, height;
  };
  // Positive sizes are points: 12 at 96 dpi is 12 x 96 / 72 = 16, returned as -16, and at 144 dpi
  // it is -24. 10 points give 13.3 and so -13. Negative sizes are taken as pixels, -7 staying -7.
  // The magnitude never falls under 4 in these rows, and size 0 gives a positive 4.
  for (row r : {row{2, 96, -4}, row{10, 96, -13}, row{12, 96, -16}, row{-7, 96, -7}, row{-2, 96, -4}, row{0, 96, 4},
                row{3, 96, -4}, row{12, 144, -24}})
    EXPECT_EQ(twinbmp::fontheight(r.size, r.dpi), r.height) << r.size << " at " << r.dpi;
}

TEST(images, animation_record_and_unit) {
  tanimationinformation ai;
  ai.format = "GIF";
  ai.count = 9;
  ai.bpp = 8;
  // The fields are set away from their cleared values, 0 here against a cleared 1, so the checks
  // after img__animinfoclear can tell clearing from doing nothing.
  ai.spare1 = 0;
  ai.hotspotx = 3;
  tanimationinformation copy;
  EXPECT_TRUE(img__animinfocopy(ai, copy));
  EXPECT_EQ(copy.format, "GIF");
  EXPECT_EQ(copy.hotspotx, 3u);
  EXPECT_TRUE(img__animinfoclear(copy));
  EXPECT_EQ(copy.format, "");
  EXPECT_EQ(copy.count, 1);
  EXPECT_EQ(copy.bpp, 24);
  EXPECT_EQ(copy.spare1, 1);
  EXPECT_EQ(copy.hotspotx, 0u);

  owned im(img__new32(4, 4));
  im->ai = ai;
  EXPECT_TRUE(img__resetaniminfo(im));
  EXPECT_EQ(im->ai.count, 1);
  EXPECT_FALSE(img__resetaniminfo(nullptr));
  // Anything that is not an image gets the scratch record, cleared on every request.
  tobjectex* plain = obj__make<tobjectex>();
  // The call returns a reference, so the 5 really is written into the scratch record. The next
  // request clears it and reads 1, so nothing can be kept there between calls.
  img__animinfo(plain).count = 5;
  EXPECT_EQ(img__animinfo(plain).count, 1);
  EXPECT_EQ(img__animinfo(nullptr).count, 1);
  obj__freeandnil(plain);

  img__start();
  EXPECT_TRUE(img__started());
  EXPECT_GT(img__screendpi, 0);
  // The table holds the index divided by 255, rounded down: 254 gives 0 and 255 gives 1. The
  // largest index tried, 65,025, is 255 x 255, the product of two full byte values.
  EXPECT_EQ(img__div255[254], 0);
  EXPECT_EQ(img__div255[255], 1);
  EXPECT_EQ(img__div255[65025], 255);
  img__stop();
  EXPECT_FALSE(img__started());
  std::string v;
  // Names are matched without regard to case, as the capitals here and the mixed case below show.
  img__unitinfo("WENDIMG.VER", v);
  EXPECT_EQ(v, "4.00.16542");
  img__unitinfo("wendimg.date", v);
  EXPECT_EQ(v, "07nov2026");
  img__unitinfo("wendimg.Name", v);
  EXPECT_EQ(v, "Graphics");
  // v still holds the previous answer, so the empty result proves that an unknown name overwrites
  // the string and doesn't leave it alone.
  img__unitinfo("wendimg.other", v);
  EXPECT_EQ(v, "");
  img__unitinfo("wendfast.ver", v);
  EXPECT_EQ(v, "");
}

// ---- Generic access -------------------------------------------------------------------------------

TEST(access, type_tests_and_info_family) {
  owned b16(img__new(16, 4, 3));
  owned r8(img__newraw8(4, 3));
  tfakerle* rle = obj__make<tfakerle>();
  rle->width = 10;
  rle->height = 2;
  int32_t bits = 0, w = 0, h = 0;
  // Starts as true so that the false expected after img__describe must have been written by the
  // call.
  bool rec = true;
  // The info routines differ in the depths they accept: 16 bits passes only the wide one here, and
  // 8 bits fails the colour one but passes the one that excludes alpha.
  EXPECT_FALSE(img__getinfo(b16, bits, w, h));
  EXPECT_TRUE(img__getinfowide(b16, bits, w, h));
  EXPECT_EQ(bits, 16);
  EXPECT_FALSE(img__getinfocolor(r8, bits, w, h));
  EXPECT_TRUE(img__getinfonoalpha(r8, bits, w, h));
  EXPECT_TRUE(img__getinfo8(r8, w, h));
  EXPECT_FALSE(img__getinfo32(r8, w, h));
  EXPECT_TRUE(img__israw(r8));
  EXPECT_FALSE(img__isbasic(r8));
  EXPECT_EQ(img__asbasic(b16), b16.p);

  EXPECT_EQ(img__bits(rle), 6);
  EXPECT_EQ(img__width(rle), 10);
  EXPECT_FALSE(img__isimage(rle));
  EXPECT_FALSE(img__getinfo(rle, bits, w, h));
  // A run-length image can be described but is not an image to img__isimage, and
  // img__describedrawable refuses it. Code that needs pixel rows has to ask the stricter
  // questions.
  EXPECT_TRUE(img__describe(rle, bits, w, h, rec));
  EXPECT_FALSE(rec);
  EXPECT_EQ(bits, 6);
  EXPECT_FALSE(img__describedrawable(rle, bits, w, h, rec));
  tarea a;
  img__fullarea(rle, a);
  // Right and bottom are the last column and row inside the image, so 10 x 2 gives 9 and 1.
  EXPECT_EQ(a, area__make(0, 0, 9, 1));
  obj__freeandnil(rle);

  EXPECT_EQ(img__bits(nullptr), 0);
  EXPECT_FALSE(img__isimage(nullptr));
  // The area still holds the previous result, so this also checks that a null object resets the
  // output.
  img__fullarea(nullptr, a);
  EXPECT_EQ(a, area__nil());
}

TEST(access, rows_are_clamped_and_pixels_bounded) {
  owned b(img__new24(3, 2));
  uint8_t* r8 = nullptr;
  tcolor24* r24 = nullptr;
  tcolor32* r32 = nullptr;
  // Row numbers are clamped, not refused: -4 gives row 0, and 55 below gives row 1, the last of
  // two.
  ASSERT_TRUE(img__rowptrs(b, -4, r8, r24, r32));
  EXPECT_EQ(r8, b->rows8[0]);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(r32), r8);
  ASSERT_TRUE(img__row24(b, 55, r24));
  EXPECT_EQ(reinterpret_cast<uint8_t*>(r24), b->rows8[1]);
  EXPECT_FALSE(img__row8(nullptr, 0, r8));
  // r8 pointed at a real row before the failed call. It must come back null so that a caller can't
  // go on using the old row.
  EXPECT_EQ(r8, nullptr);

  // The value reads as alpha 11, red 22, green 33, blue 44. A 24-bit image drops the alpha, and
  // the three readers then differ in channel order and in the alpha they report.
  EXPECT_TRUE(img__setpixel(b, 1, 2, 0x11223344u));
  EXPECT_EQ(img__pixel(b, 1, 2), 0x443322);        // red low, alpha byte 0
  EXPECT_EQ(img__pixel32(b, 1, 2), 0xFF223344u);   // 24-bit: alpha 255
  EXPECT_EQ(img__pixela(b, 1, 2), 0xFF443322u);
  // Each pair lies just outside the 2 rows x 3 columns. Pixel access refuses such positions,
  // unlike row access, which would have clamped the row.
  for (auto [row, col] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 3}}) {
    EXPECT_EQ(img__pixel(b, row, col), 0);
    EXPECT_EQ(img__pixel32(b, row, col), 0u);
    EXPECT_FALSE(img__setpixel(b, row, col, 1));
  }
  owned g(img__new8(2, 2));
  EXPECT_TRUE(img__setpixel(g, 0, 0, 0x00204080u));  // blue 128, green 64, red 32: the brightest is kept
  EXPECT_EQ(g->rows8[0][0], 128);
  // A grey pixel reads back with its value in all three channels and alpha 255.
  EXPECT_EQ(img__pixel32(g, 0, 0), 0xFF808080u);
  tcolor24 p;
  EXPECT_TRUE(img__pixelbytes(g, 0, 0, p));
  EXPECT_EQ(p.r, 128);
  owned q(img__new32(1, 1));
  EXPECT_TRUE(img__setpixel(q, 0, 0, 0x7F010203u));
  EXPECT_EQ(img__pixel32(q, 0, 0), 0x7F010203u);
  owned s16(img__new(16, 2, 2));
  // Writing a pixel to a 16-bit image is reported as failure, although img__new creates that
  // depth.
  EXPECT_FALSE(img__setpixel(s16, 0, 0, 1));
}

TEST(access, cells_areas_and_emptiness) {
  owned im(img__new32(100, 10));
  im->ai.count = 3;
  im->ai.delay = -5;
  im->ai.transparent = 1;
  int32_t bits, w, h, c, cw, ch, d;
  bool rec, tr;
  ASSERT_TRUE(img__cellinfo(im, bits, w, h, c, cw, ch, d, rec, tr));
  // 100 columns shared by 3 cells give 33 each, and the remaining column belongs to no cell. The
  // negative delay is reported as 0.
  EXPECT_EQ(cw, 33);
  EXPECT_EQ(ch, 10);
  EXPECT_EQ(d, 0);
  EXPECT_TRUE(rec);
  EXPECT_TRUE(tr);
  im->ai.count = 0;
  // A stored count of 0 is read as one cell, which keeps the width division from dividing by zero.
  EXPECT_EQ(img__cellcount(im), 1);
  EXPECT_EQ(img__cellwidth(im), 100);
  EXPECT_FALSE(img__cellinfo(nullptr, bits, w, h, c, cw, ch, d, rec, tr));
  // On failure the outputs are still filled, with a delay of 500 and one cell, so they don't keep
  // their former values.
  EXPECT_EQ(d, 500);
  EXPECT_EQ(c, 1);

  im->ai.count = 4;
  tarea a;
  // Cell numbers are clamped: 7 becomes 3, the last of four, whose 25 columns run from 75 to 99.
  // Likewise -2 becomes cell 0.
  EXPECT_TRUE(img__cellarea(im, 7, a));
  EXPECT_EQ(a, area__make(75, 0, 99, 9));
  EXPECT_TRUE(img__cellrect(im, -2, a));
  EXPECT_EQ(a, area__make(0, 0, 24, 9));
  EXPECT_FALSE(img__cellarea(nullptr, 0, a));
  EXPECT_EQ(a, area__nil());
  img__resetcellinfo(im);
  EXPECT_EQ(im->ai.count, 1);
  EXPECT_EQ(im->ai.cellwidth, 100u);

  owned two(img__new24(2, 2));
  struct row {
    tarea in;
    bool ok;
    tarea out;
  };
  for (row r : {row{area__make(-5, -5, 3, 3), true, area__make(0, 0, 1, 1)},
                row{area__make(5, 0, 9, 1), false, area__make(5, 0, 9, 1)},
                row{area__make(1, 1, 0, 1), false, area__make(1, 1, 0, 1)},
                row{area__make(0, -9, 0, -1), false, area__make(0, -9, 0, -1)},
                row{area__make(1, 0, 1, 0), true, area__make(1, 0, 1, 0)}}) {
    // Both the result and the output count: an overlapping area is cut to the 2 x 2 image, while a
    // refused one, outside or with left beyond right, is handed back unchanged.
    EXPECT_EQ(img__cliprect(two, r.in, a), r.ok);
    EXPECT_EQ(a, r.out);
  }

  owned one(img__new24(1, 1));
  owned wide(img__new24(2, 1));
  owned tall(img__new24(1, 2));
  // Sizes never fall below 1 x 1, so that size stands for an empty image. One side of 2 is enough
  // to count as filled.
  EXPECT_TRUE(img__isempty(one));
  EXPECT_FALSE(img__isempty(wide));
  EXPECT_FALSE(img__isempty(tall));
  EXPECT_TRUE(img__isempty(nullptr));
}

TEST(access, size_depth_and_copies) {
  owned r(img__newraw(24, 3, 2));
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) r->rows24[y][x] = tcolor24{uint8_t(x), uint8_t(y), uint8_t(x + y + 100)};
  r->ai.delay = 77;
  owned b(img__new8(5, 5));
  ASSERT_TRUE(img__copy(r, b));
  EXPECT_EQ(b->bits, 24);
  EXPECT_EQ(b->width, 3);
  EXPECT_EQ(b->height, 2);
  EXPECT_EQ(b->ai.delay, 77);
  // The images are compared pixel by pixel because their rows differ in length: 12 padded bytes in
  // the raw image, 9 in the basic one.
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(img__pixel32(b, y, x), img__pixel32(r, y, x));

  // copyinto keeps the destination's depth: 24 into 8 takes the brightest channel.
  owned g(img__newwin32(1, 1));
  // Either outcome will do as long as the image ends up at 8 bits, since the next step needs a
  // real change of depth.
  ASSERT_TRUE(img__setbits(g, 8) || g->bits == 8);
  EXPECT_TRUE(img__changebits(g, 24));
  EXPECT_FALSE(img__changebits(g, 12));  // becomes 32, not what was asked
  EXPECT_EQ(g->bits, 32);
  owned raw8(img__newraw8(1, 1));
  ASSERT_TRUE(img__copyinto(r, raw8));
  EXPECT_EQ(raw8->bits, 8);
  EXPECT_EQ(raw8->width, 3);
  // Row 1, column 2 holds blue 2, green 1 and red 103, so 103 is what the grey pixel keeps.
  EXPECT_EQ(raw8->rows8[1][2], 103);
  EXPECT_EQ(raw8->ai.delay, 77);

  EXPECT_TRUE(img__setsize(b, 0, -3));
  EXPECT_EQ(b->width, 1);
  EXPECT_FALSE(img__setsize(nullptr, 2, 2));
  EXPECT_FALSE(img__copy(nullptr, b));
  EXPECT_FALSE(img__copy(b, nullptr));
}

namespace {

std::string le16(uint32_t v) { return std::string{char(v & 255), char((v >> 8) & 255)}; }
std::string le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }
// Only lengthens: a string already longer than n is returned whole. That is why the loop below
// asserts each file's size.
std::string padto(std::string s, size_t n) {
  s.resize(std::max(s.size(), n), '\0');
  return s;
}

}  // namespace

// A 100-byte file whose header declares 8,000 x 8,000 could never fill that picture: each reader
// refuses it as damage before sizing the image (256 MB for a 32-bit target).
TEST(images, headers_cannot_size_a_picture_the_bytes_could_never_fill) {
  // The header's fields add up to the 40 bytes its first one states. The picture it declares would
  // need 8,000 x 8,000 x 3 = 192,000,000 bytes.
  const std::string info = le32(40) + le32(8000) + le32(8000) + le16(1) + le16(24) + le32(0) + le32(0) +
                           le32(0) + le32(0) + le32(0) + le32(0);
  const std::string bmp = padto("BM" + le32(100) + le32(0) + le32(54) + info, 100);
  const std::string ppm = padto("P6\n8000 8000\n255\n", 100);
  // The single entry promises 78 bytes at offset 22, exactly the rest of the 100. The height is
  // 16,000 because an icon's bitmap header counts the colour rows and the mask rows together.
  const std::string ico = padto(le16(0) + le16(1) + le16(1) + std::string(8, '\0') + le32(78) + le32(22) + le32(40) +
                                    le32(8000) + le32(16000) + le16(1) + le16(32) + le32(0),
                                100);
  // The screen is 8,000 x 8,000 but its one frame is 1 x 1, so the frame alone gives no hint of
  // trouble. The explicit lengths keep the zero bytes, at which a plain literal would end.
  const std::string gif = padto("GIF89a" + le16(8000) + le16(8000) + std::string("\x80\0\0", 3) +
                                    std::string("\0\0\0\xFF\xFF\xFF", 6) + "\x2C" + le16(0) + le16(0) + le16(1) +
                                    le16(1) + std::string("\0\x02\x02\x44\x01\0\x3B", 7),
                                100);
  const struct {
    const char* name;
    std::string bytes;
    bool (*read)(tobjectex*, tstrvar, std::string&);
  } cases[] = {
      {"BMP", bmp, [](tobjectex* i, tstrvar d, std::string& e) { return bmp__read(i, d, "", e); }},
      {"PPM", ppm, pnm__readppm},
      {"ICO", ico, ico__read},
      {"GIF", gif, gif__read},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(c.bytes.size(), 100u) << c.name;
    // 8,000 x 8,000 at 32 bits is 256,000,000 bytes, which is within the size caps, so a reader
    // has to weigh the header against the file's length. Starting at 1 x 1 lets the last check
    // show that the image never grew.
    owned<trawimage> img(img__newraw32(1, 1));
    tstr8* data = str__newtext(c.bytes);
    std::string error;
    EXPECT_FALSE(c.read(img, data, error)) << c.name;
    EXPECT_EQ(error, "Data corrupt") << c.name;
    EXPECT_LE(int64_t(img->width) * img->height, 1) << c.name;
    str__free(data);
  }
}
