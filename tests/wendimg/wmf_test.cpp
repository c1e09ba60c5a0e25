// Metafile readers and PIC8. Placeable WMF files are built here and accepted by libwmf's wmf2gd,
// whose picture sizes (at 72 dots per inch) must agree with ours (at 96); EMF files come from
// fig2dev and pstoedit. Where the layer cannot play metafiles the readers must fail cleanly with
// "Task failed"; where it can, the picture must have the header's size.
#include "wendimg/wmf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/testutil.h"
#include "wendimg/wmftest.h"
#include "wendimg/access.h"
#include "wendimg/dispatch.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {

std::string dir() {
  static const std::string d = tw__testdir("wmf");
  return d;
}

int run(const std::string& cmd) { return std::system(cmd.c_str()); }

void put16(std::string& s, int32_t v) {
  s.push_back(char(v & 255));
  s.push_back(char((v >> 8) & 255));
}
void put32(std::string& s, uint32_t v) {
  put16(s, int32_t(v & 0xFFFF));
  put16(s, int32_t(v >> 16));
}

// A placeable WMF: the 22-byte header with its checksum, the metafile header, window origin and
// extent matching the box, a red brush, a rectangle over the left half, and the end record.
std::string placeable(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t units) {
  std::string recs;
  auto rec = [&](int32_t func, std::vector<int32_t> params) {
    put32(recs, uint32_t(3 + params.size()));
    put16(recs, func);
    for (int32_t p : params) put16(recs, p);
  };
  rec(0x020B, {top, left});                        // window origin
  rec(0x020C, {bottom - top, right - left});       // window extent
  rec(0x02FC, {0, 0x00FF, 0x0000, 0});             // solid red brush (style, colour low, high, hatch)
  rec(0x012D, {0});                                // select it
  rec(0x041B, {bottom, left + (right - left) / 2, top, left});  // rectangle: bottom, right, top, left
  rec(0x0000, {});                                 // end
  std::string meta;
  put16(meta, 1);
  put16(meta, 9);
  put16(meta, 0x0300);
  put32(meta, uint32_t((18 + recs.size()) / 2));
  put16(meta, 1);
  put32(meta, 7);
  put16(meta, 0);
  std::string head;
  put32(head, 0x9AC6CDD7u);
  put16(head, 0);
  put16(head, left);
  put16(head, top);
  put16(head, right);
  put16(head, bottom);
  put16(head, units);
  put32(head, 0);
  int32_t sum = 0;
  for (int i = 0; i < 20; i += 2) sum ^= uint8_t(head[i]) | (uint8_t(head[i + 1]) << 8);
  put16(head, sum);
  return head + meta + recs;
}

// Slot number of a wrapped function by its name.
int32_t slotof(const std::string& name) {
  for (int32_t i = 0; i < win__slotcount; ++i) {
    std::string n;
    win__apiname(i, n);
    if (n == name) return i;
  }
  return -1;
}

bool canplay(const char* makefunction) { return win__apiready(slotof(makefunction)); }

struct readresult {
  bool ok = false;
  std::string error;
  int32_t width = 0, height = 0;
};

readresult readwith(bool (*reader)(tobjectex*, tstrvar, std::string&), const std::string& bytes) {
  readresult r;
  tbasicimage* img = img__new32(5, 5);
  tstr8* s = str__newtext(bytes);
  r.ok = reader(img, s, r.error);
  r.width = img__width(img);
  r.height = img__height(img);
  str__free(s);
  obj__freeandnil(img);
  return r;
}

TEST(wmf, picturesizesfollowtheheaderrules) {
  struct boxcase {
    int32_t l, t, r, b, units;
    int64_t w, h;
  };
  const boxcase boxes[] = {
      {0, 0, 1440, 720, 1440, 96, 48},
      {-720, -360, 720, 360, 1440, 96, 48},
      {0, 0, 2, 1, 0, 192, 96},              // units 0 read as 1
      {0, 0, 2, 1, 1, 192, 96},
      {0, 0, 1, 1, 192, 1, 1},               // 0.5 rounds half to even, then at least 1
      {0, 0, 3, 5, 192, 2, 2},               // 1.5 -> 2 and 2.5 -> 2
      {100, 100, 0, 0, 1440, 1, 1},          // an inverted box gives 1 x 1
      {-32768, -32768, 32767, 32767, 1, 6291360, 6291360},  // no overflow: the caller refuses it
  };
  for (const boxcase& c : boxes) {
    int64_t w = 0, h = 0;
    wmf__boxsize(c.l, c.t, c.r, c.b, c.units, w, h);
    EXPECT_EQ(w, c.w) << c.l << "," << c.t << "," << c.r << "," << c.b << " at " << c.units;
    EXPECT_EQ(h, c.h) << c.l << "," << c.t << "," << c.r << "," << c.b << " at " << c.units;
    int64_t hw = 0, hh = 0;
    EXPECT_TRUE(wmf__headersize(placeable(c.l, c.t, c.r, c.b, c.units), hw, hh));
    EXPECT_EQ(hw, c.w);
    EXPECT_EQ(hh, c.h);
  }
  int64_t w = 0, h = 0;
  EXPECT_FALSE(wmf__headersize(placeable(0, 0, 1440, 720, 1440).substr(0, 21), w, h));

  struct boundscase {
    int32_t l, t, r, b;
    int64_t w, h;
  };
  const boundscase bounds[] = {
      {10, 10, 10, 10, 1, 1},   // no +1: an empty rectangle is one pixel
      {0, 0, 640, 480, 640, 480},
      {-5, -7, 5, 7, 10, 14},
      {50, 50, 10, 10, 1, 1},
      {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 4294967295LL, 4294967295LL},
  };
  for (const boundscase& c : bounds) {
    emf__boundssize(c.l, c.t, c.r, c.b, w, h);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
  }
}

// libwmf reads our files and sizes them at 72 dots per inch; ours are at 96, so 4/3 of its sizes.
TEST(wmf, headersizesagreewithlibwmf) {
  struct toolcase {
    int32_t l, t, r, b, units;
  };
  const toolcase cases[] = {
      {0, 0, 1440, 720, 1440}, {-720, -360, 720, 360, 1440}, {0, 0, 288, 144, 576},
      {0, 0, 2000, 1000, 1000}, {100, 50, 3100, 1550, 2000},
  };
  int n = 0;
  for (const toolcase& c : cases) {
    const std::string base = dir() + "/box" + std::to_string(n++);
    const std::string bytes = placeable(c.l, c.t, c.r, c.b, c.units);
    tw__writeall(base + ".wmf", bytes);
    ASSERT_EQ(run("wmf2gd -o '" + base + ".png' '" + base + ".wmf' >/dev/null 2>&1"), 0) << base;
    const std::string png = tw__readall(base + ".png");
    ASSERT_GE(png.size(), 24u);
    auto be32 = [&](size_t p) {
      return int64_t((uint8_t(png[p]) << 24) | (uint8_t(png[p + 1]) << 16) | (uint8_t(png[p + 2]) << 8) |
                     uint8_t(png[p + 3]));
    };
    int64_t w = 0, h = 0;
    ASSERT_TRUE(wmf__headersize(bytes, w, h));
    EXPECT_EQ(w * 3, be32(16) * 4) << base;
    EXPECT_EQ(h * 3, be32(20) * 4) << base;
  }
}

TEST(wmf, placeablefileplaysorfailswithtaskfailed) {
  const std::string bytes = placeable(0, 0, 1440, 720, 1440);
  const int32_t slot = slotof("SetMetaFileBitsEx");
  ASSERT_GE(slot, 0);
  const int64_t before = win__slotcalls(slot);
  const readresult r = readwith(&wmf__read, bytes);
  EXPECT_GT(win__slotcalls(slot), before);  // the reader asked the platform for a metafile
  if (canplay("SetMetaFileBitsEx")) {
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.width, 96);
    EXPECT_EQ(r.height, 48);
  } else {
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "Task failed");
    EXPECT_EQ(r.width, 5);  // the caller's image is left alone
  }
  // The load dispatcher routes the same bytes to the reader.
  tbasicimage* img = img__new24(3, 3);
  tstr8* s = str__newtext(bytes);
  std::string error;
  EXPECT_EQ(img__fromdata(img, s, error), r.ok);
  if (!r.ok) {
    EXPECT_EQ(error, "Task failed");
  }
  str__free(s);
  obj__freeandnil(img);
}

// The picture played: the red rectangle over the left half of the box lands on the left half of the
// image, whatever the box's origin and units (0 read as 1).
TEST(wmf, playedpicturesfilltheirbox) {
  struct boxcase {
    int32_t l, t, r, b, units;
    int32_t w, h;
  };
  const boxcase cases[] = {
      {0, 0, 1440, 720, 1440, 96, 48}, {-720, -360, 720, 360, 1440, 96, 48}, {0, 0, 2, 1, 0, 192, 96},
      {100, 50, 3100, 1550, 2000, 144, 72},
  };
  for (const boxcase& c : cases) {
    SCOPED_TRACE(c.units);
    tbasicimage* img = img__new24(5, 5);
    tstr8* s = str__newtext(placeable(c.l, c.t, c.r, c.b, c.units));
    std::string error;
    ASSERT_TRUE(wmf__read(img, s, error)) << error;
    ASSERT_EQ(img__width(img), c.w);
    ASSERT_EQ(img__height(img), c.h);
    EXPECT_EQ(img__pixel(img, c.h / 2, c.w / 4), 0x0000FF);      // red (red low)
    EXPECT_EQ(img__pixel(img, c.h / 2, 3 * c.w / 4), 0xFFFFFF);  // white
    EXPECT_EQ(img__pixel(img, 0, 0), 0);                         // the default pen's black edge
    str__free(s);
    obj__freeandnil(img);
  }
}

// An enhanced metafile whose bounds are one point is a picture of one pixel.
TEST(wmf, emfofonepointisonepixel) {
  std::string e;
  put32(e, 1);
  put32(e, 88);
  for (int32_t v : {10, 10, 10, 10, 0, 0, 100, 100}) put32(e, uint32_t(v));
  put32(e, 0x464D4520);
  put32(e, 0x10000);
  put32(e, 108);
  put32(e, 2);
  put32(e, 1);
  for (int i = 0; i < 3; ++i) put32(e, 0);
  for (uint32_t v : {1024u, 768u, 320u, 240u}) put32(e, v);
  for (uint32_t v : {14u, 20u, 0u, 16u, 20u}) put32(e, v);
  const readresult r = readwith(&emf__read, e);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.width, 1);
  EXPECT_EQ(r.height, 1);
}

// A box past the library's limits is refused before the platform is asked and before any bitmap.
TEST(wmf, oversizedpictureisrefusedfirst) {
  const int32_t slot = slotof("SetMetaFileBitsEx");
  const int64_t before = win__slotcalls(slot);
  for (const std::string& bytes : {placeable(-32768, -32768, 32767, 32767, 1), placeable(0, 0, 16385, 10, 96),
                                   placeable(0, 0, 16384, 16384, 96)}) {
    const readresult r = readwith(&wmf__read, bytes);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "Out of memory");
    EXPECT_EQ(r.width, 5);
  }
  EXPECT_EQ(win__slotcalls(slot), before);
}

// An enhanced metafile of `width` x `height` pixels (a reference device of one pixel a
// millimetre) holding `records`.
std::string emfsized(int32_t width, int32_t height, const std::string& records) {
  std::string e;
  put32(e, 1);
  put32(e, 88);
  for (int32_t v : {0, 0, width, height, 0, 0, width * 100, height * 100}) put32(e, uint32_t(v));
  put32(e, 0x464D4520);
  put32(e, 0x10000);
  put32(e, uint32_t(88 + records.size() + 20));
  put32(e, 3);
  put32(e, 4);
  for (int i = 0; i < 3; ++i) put32(e, 0);
  for (uint32_t v : {1000u, 1000u, 1000u, 1000u}) put32(e, v);
  e += records;
  for (uint32_t v : {14u, 20u, 0u, 16u, 20u}) put32(e, v);
  return e;
}

std::string emfrecord(uint32_t type, const std::vector<uint32_t>& words) {
  std::string r;
  put32(r, type);
  put32(r, uint32_t(8 + 4 * words.size()));
  for (uint32_t w : words) put32(r, w);
  return r;
}

// A picture the image could not hold at its depth (9000 x 9000 pixels at 32 bits are more than
// the library allows) is refused before it is played, as the reader's 24-bit bitmap would take it.
TEST(wmf, emftoolargetodeliverisrefusedfirst) {
  const int32_t slot = slotof("PlayEnhMetaFile");
  const int64_t before = win__slotcalls(slot);
  const readresult r = readwith(&emf__read, emfsized(9000, 9000, ""));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "Out of memory");
  EXPECT_EQ(r.width, 5);
  EXPECT_EQ(win__slotcalls(slot), before);
}

// A picture whose drawing passes the playback's bounds shows what was drawn until then.
TEST(wmf, emfstoppedbyitsbudgetshowswhatwasdrawn) {
  if (!canplay("SetEnhMetaFileBits")) GTEST_SKIP() << "no metafile playback";
  std::string recs = emfrecord(39, {1, 0, 0x0000FF, 0}) + emfrecord(37, {1}) + emfrecord(43, {0, 0, 50, 100});
  // 100,000 Bezier pieces whose far control points flatten them into 25 million points.
  std::vector<uint32_t> curve{0, 0, 0, 0, 300001, 50 | 50u << 16};
  for (int i = 0; i < 100000; ++i) curve.insert(curve.end(), {32000 | 0x83000000u, 32000u << 16 | 0x8300u, 60 | 60u << 16});
  recs += emfrecord(85, curve);
  recs += emfrecord(39, {2, 0, 0xFF0000, 0}) + emfrecord(37, {2}) + emfrecord(43, {50, 0, 100, 100});  // blue, after
  tbasicimage* img = img__new24(5, 5);
  tstr8* s = str__newtext(emfsized(100, 100, recs));
  std::string error;
  ASSERT_TRUE(emf__read(img, s, error)) << error;
  ASSERT_EQ(img__width(img), 100);
  ASSERT_EQ(img__height(img), 100);
  EXPECT_EQ(img__pixel(img, 50, 20), 0x0000FF);  // the red box drawn before the curves
  EXPECT_EQ(img__pixel(img, 50, 80), 0xFFFFFF);  // and nothing of them or after them
  str__free(s);
  obj__freeandnil(img);
}

TEST(wmf, wrongortruncateddataisrefused) {
  const std::string wmfbytes = placeable(0, 0, 1440, 720, 1440);
  const std::string pngbytes = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\0');
  struct refusecase {
    bool emf;
    std::string bytes;
    const char* error;
  };
  const refusecase cases[] = {
      {false, pngbytes, "Unknown format"},
      {true, pngbytes, "Unknown format"},
      {true, wmfbytes, "Unknown format"},
      {false, std::string("\x01\x00\x00\x00", 4) + std::string(100, '\0'), "Unknown format"},
      {false, wmfbytes.substr(0, 4), "Task failed"},   // the mark alone
      {false, wmfbytes.substr(0, 21), "Task failed"},  // a header one byte short
      {false, wmfbytes.substr(0, 22), "Task failed"},  // a header and no records
      {true, std::string("\x01\x00\x00\x00", 4), "Task failed"},
      {false, std::string(), "Unknown format"},  // empty data has no content code
  };
  for (const refusecase& c : cases) {
    const readresult r = readwith(c.emf ? &emf__read : &wmf__read, c.bytes);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.error) << (c.emf ? "emf " : "wmf ") << c.bytes.size();
    EXPECT_EQ(r.width, 5);
  }
  // No byte string at all.
  tbasicimage* img = img__new32(5, 5);
  tstr8* none = nullptr;
  std::string error;
  EXPECT_FALSE(wmf__read(img, none, error));
  EXPECT_EQ(error, "Task failed");
  obj__freeandnil(img);
}

TEST(wmf, toolmadeemfplaysorfailswithtaskfailed) {
  const std::string d = dir();
  // A 1 x 0.5 inch filled box with a text label, drawn by fig2dev and by pstoedit from PostScript.
  tw__writeall(d + "/box.fig",
               "#FIG 3.2\nLandscape\nCenter\nInches\nLetter\n100.00\nSingle\n-2\n1200 2\n"
               "2 2 0 1 0 4 50 -1 20 0.000 0 0 -1 0 0 5\n\t 0 0 1200 0 1200 600 0 600 0 0\n"
               "4 0 0 40 -1 0 12 0.0000 4 135 450 150 300 Emf\\001\n");
  tw__writeall(d + "/box.ps",
               "%!PS\n0 0 1 setrgbcolor newpath 72 72 moveto 144 72 lineto 144 108 lineto 72 108 lineto closepath "
               "fill 0 setgray /Helvetica findfont 12 scalefont setfont 80 84 moveto (Emf) show showpage\n");
  const char* const makers[] = {"fig2dev -L emf box.fig fig.emf", "pstoedit -q -f emf box.ps ps.emf"};
  const char* const outputs[] = {"fig.emf", "ps.emf"};
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(run("cd '" + d + "' && " + makers[i] + " >/dev/null 2>&1"), 0) << makers[i];
    const std::string bytes = tw__readall(d + "/" + outputs[i]);
    ASSERT_GE(bytes.size(), 100u) << makers[i];
    tstr8* s = str__newtext(bytes);
    std::string code;
    bool b64 = false;
    img__detect(s, code, b64);
    EXPECT_EQ(code, "EMF") << makers[i];
    const readresult r = readwith(&emf__read, bytes);
    if (canplay("SetEnhMetaFileBits")) {
      ASSERT_TRUE(r.ok) << r.error;
      auto le32 = [&](size_t p) {
        return int32_t(uint32_t(uint8_t(bytes[p])) | (uint32_t(uint8_t(bytes[p + 1])) << 8) |
                       (uint32_t(uint8_t(bytes[p + 2])) << 16) | (uint32_t(uint8_t(bytes[p + 3])) << 24));
      };
      EXPECT_EQ(r.width, le32(16) - le32(8));
      EXPECT_EQ(r.height, le32(20) - le32(12));
    } else {
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.error, "Task failed") << makers[i];
      tbasicimage* img = img__new24(3, 3);
      std::string error;
      EXPECT_FALSE(img__fromdata(img, s, error));
      EXPECT_EQ(error, "Task failed") << makers[i];
      obj__freeandnil(img);
    }
    str__free(s);
  }
}

TEST(wmf, pic8neverloadsorsaves) {
  tbasicimage* img = img__new24(4, 4);
  tstr8* s = str__newtext("PIC8 anything at all");
  std::string error;
  EXPECT_FALSE(img__readpic8(img, s, error));
  EXPECT_EQ(error, "Task failed");
  EXPECT_FALSE(img__fromdata(img, s, error));
  EXPECT_FALSE(img__writepic8(img, s, error));
  EXPECT_EQ(error, "Task failed");
  EXPECT_EQ(str__len(s), 0);
  str__settext(s, "keep?");
  error.clear();
  EXPECT_FALSE(img__todata(img, s, "pic8", error));
  EXPECT_EQ(error, "Task failed");
  EXPECT_EQ(img__width(img), 4);
  str__free(s);
  obj__freeandnil(img);
}

}  // namespace
