// Drawing contexts: registers, rectangles and clip classification, modes, surfaces and masks.
#include "wendfast/fastutil.h"
#include "wendfast/rleutil.h"

#include <limits>

#include "wendroot/fastvars.h"
#include "wendroot/num.h"

namespace {

std::vector<std::string> shown;
void capture(const std::string& text) { shown.push_back(text); }

// Setup and teardown mirror each other: the base comes up first and goes down last, and the
// previous error hook is put back before the base is torn down.
struct context : tfastengine {
  app__showerrorproc old = nullptr;
  void SetUp() override {
    tfastengine::SetUp();
    shown.clear();
    old = app__setshowerrorhook(&capture);
    fd__mode(10);
  }
  void TearDown() override {
    fd__mode(11);
    app__setshowerrorhook(old);
    tfastengine::TearDown();
  }
};

// A run-length image stand-in: only its class and size matter to binding.
class tfakerle : public trlebase {
 public:
  int32_t rlebits() const override { return 8; }
};

// Out-of-range values are clamped without an error report: register 7 to 0..255, 8 to 0..100, 9 to
// 0..4, while the flags 1 and 4 turn a nonzero value into 1.
TEST_F(context, register_limits) {
  tguarded d(24, 10, 10), m(8, 10, 10);
  fd__setsurface(90, d.img);
  struct {
    int32_t code, value, expect;
  } cases[] = {{7, 300, 255}, {7, -5, 0}, {8, 101, 100}, {8, -1, 0}, {9, 5, 4}, {9, -2, 0}, {1, 1, 1}, {4, 3, 1}, {1, 0, 0}};
  for (const auto& k : cases) {
    fd__setint(k.code, k.value);
    EXPECT_EQ(fd__get(k.code), k.expect) << k.code << " " << k.value;
  }
  // Register 29 takes a value only while a mask is bound. Without one it stays at -1, which means
  // no masking; with one, 300 becomes 255 and a negative value becomes -1.
  fd__setint(29, 300);
  EXPECT_EQ(c().maskvalue, -1);  // no mask bound
  fd__setmask(m.img);
  fd__setint(29, 300);
  EXPECT_EQ(c().maskvalue, 255);
  fd__setint(29, -7);
  EXPECT_EQ(c().maskvalue, -1);
  EXPECT_TRUE(shown.empty());
}

// Codes 1 and 2 read as opposites of one flip, 3 and 4 as opposites of the other. Setting one of a
// pair therefore changes what its partner returns.
TEST_F(context, flip_codes_are_asymmetric) {
  fd__mode(1);
  fd__mode(4);
  EXPECT_EQ((std::vector<int32_t>{fd__get(1), fd__get(2), fd__get(3), fd__get(4)}), (std::vector<int32_t>{1, 0, 0, 1}));
  fd__mode(3);
  fd__mode(2);
  EXPECT_EQ((std::vector<int32_t>{fd__get(1), fd__get(2), fd__get(3), fd__get(4)}), (std::vector<int32_t>{0, 1, 1, 0}));
  fd__setbool(4, true);
  fd__setbool(3, true);  // 3 always turns the flip off
  EXPECT_EQ(fd__get(4), 0);
  fd__setbool(7, false);
  EXPECT_EQ(fd__get(7), 0);
  fd__mode(78);
  EXPECT_EQ(fd__get(7), 255);
}

// The pixel form has the third colour part in its low byte, so parts 1, 2, 3, 4 give 0x04010203 in
// register 26. Register 80 keeps the first part lowest and returns 0x04030201. Reading register 25
// converts back to the form it was set in.
TEST_F(context, colours_are_kept_in_pixel_form) {
  fd__setint(25, rgb__makea(17, 34, 51, 0));
  EXPECT_EQ(c().colour25() & 0xFF, 51u);
  EXPECT_EQ(fd__get(25), rgb__makea(17, 34, 51, 0));
  fd__setcolorparts(26, 1, 2, 3, 4);
  EXPECT_EQ(c().colour26(), 0x04010203u);
  fd__setcolorparts(80, 1, 2, 3, 4);
  EXPECT_EQ(fd__get(80), 0x04030201);
}

// Edges are inclusive, so a 100 x 50 surface limits a clip to 0..99 and 0..49. A clip whose right
// or bottom edge lies before its left or top shrinks to the single pixel at its top left corner.
TEST_F(context, clips_are_clamped_into_the_surface_and_never_empty) {
  tguarded d(32, 100, 50);
  fd__setsurface(90, d.img);
  fd__setrect(41, area__make(-10, -10, 5000, 5000));
  EXPECT_EQ((std::vector<int32_t>{c().dest.clipleft, c().dest.cliptop, c().dest.clipright, c().dest.clipbottom}),
            (std::vector<int32_t>{0, 0, 99, 49}));
  fd__setrect(41, area__make(30, 20, 10, 5));
  EXPECT_EQ((std::vector<int32_t>{c().dest.clipleft, c().dest.cliptop, c().dest.clipright, c().dest.clipbottom}),
            (std::vector<int32_t>{30, 20, 30, 20}));
}

// State 1001 means the area lies wholly inside the clip, 1002 that the clip cuts it, and 1000 that
// nothing of it can be drawn. A reversed area, left 20 and right 10, also gives 1000.
TEST_F(context, classification) {
  tguarded d(32, 100, 50);
  fd__setsurface(90, d.img);
  struct {
    tarea clip, area;
    int32_t state;
  } cases[] = {
      {area__make(0, 0, 99, 49), area__make(10, 10, 20, 20), 1001},
      {area__make(15, 0, 99, 49), area__make(10, 10, 20, 20), 1002},
      {area__make(30, 0, 99, 49), area__make(10, 10, 20, 20), 1000},
      {area__make(0, 0, 99, 49), area__make(20, 10, 10, 20), 1000},
      {area__make(0, 0, 99, 49), area__make(-5, -5, 200, 200), 1002},
  };
  for (const auto& k : cases) {
    fd__setrect(41, k.clip);
    fd__setrect(40, k.area);
    EXPECT_EQ(fd__get(21), k.state);
  }
  // A clip set after the area leaves the old state until the area is set again.
  fd__setrect(41, area__make(0, 0, 99, 49));
  fd__setrect(40, area__make(10, 10, 20, 20));
  fd__setrect(41, area__make(30, 0, 99, 49));
  EXPECT_EQ(fd__get(21), 1001);
  fd__setrect(40, area__make(10, 10, 20, 20));
  EXPECT_EQ(fd__get(21), 1000);
}

// The first area would be 2^32 pixels wide, which does not fit 32 bits. In the second, left is 5
// below the maximum and the width is 100, so the right edge would pass the maximum. Both must
// count as outside instead of being classified from a wrapped number.
TEST_F(context, areas_whose_size_overflows_are_outside) {
  tguarded d(32, 100, 50);
  fd__setsurface(90, d.img);
  constexpr int32_t big = std::numeric_limits<int32_t>::max(), small = std::numeric_limits<int32_t>::min();
  fd__setrect(40, area__make(small, 0, big, 10));
  EXPECT_EQ(fd__get(21), 1000);
  fd__setrectxywh(40, big - 5, 0, 100, 10);
  EXPECT_EQ(fd__get(21), 1000);
  fd__setrectxywh(40, 5, 6, 10, 3);
  EXPECT_EQ((std::vector<int32_t>{c().dest.left, c().dest.top, c().dest.right, c().dest.bottom, c().dest.areawidth,
                                  c().dest.areaheight}),
            (std::vector<int32_t>{5, 6, 14, 8, 10, 3}));
  // Moving keeps the width of 10 set above, so the right edge would be big + 6. The overflow check
  // has to cover moves as well as new rectangles.
  fd__setpos(40, big - 3, 0);
  EXPECT_EQ(fd__get(21), 1000);
  fd__op(105);  // draws nothing
  EXPECT_EQ(d.bytes(), std::vector<uint8_t>(100 * 50 * 4, 0));
}

// Modes 67 and 68 save and restore the clip, 71 and 72 the destination area. Restoring does not
// use up what was saved: mode 68 brings back left edge 1 twice after a single save.
TEST_F(context, saving_and_restoring_clips_and_areas) {
  tguarded d(32, 100, 50);
  fd__mode(68);  // nothing saved: no change (and unbound)
  fd__setsurface(90, d.img);
  fd__setrect(41, area__make(1, 2, 3, 4));
  fd__mode(68);
  EXPECT_EQ(c().dest.clipright, 3);
  fd__mode(67);
  fd__setrect(41, area__make(5, 5, 9, 9));
  fd__mode(68);
  EXPECT_EQ(c().dest.clipleft, 1);
  fd__setrect(41, area__make(5, 5, 9, 9));
  fd__mode(68);
  EXPECT_EQ(c().dest.clipleft, 1);
  fd__setrect(41, area__make(0, 0, 99, 49));
  fd__setrect(40, area__make(10, 10, 20, 20));
  fd__mode(71);
  fd__setrect(40, area__make(-10, 10, 20, 20));
  // Mode 76 trims the area and classifies it again: left edge -10 becomes 0 and the state becomes
  // 1001. The area saved by mode 71 is untouched, so mode 72 still returns left edge 10.
  fd__mode(76);
  EXPECT_EQ(c().dest.left, 0);
  EXPECT_EQ(fd__get(21), 1001);
  fd__mode(72);
  EXPECT_EQ(c().dest.left, 10);
}

// Mode 75 exchanges the two areas while the surfaces stay where they are. The states have to be
// worked out afresh, since an area that fitted one surface may miss the other.
TEST_F(context, swapping_areas_classifies_again_when_the_sizes_differ) {
  tguarded d(32, 100, 50), s(32, 10, 10);
  fd__setsurface(90, d.img);
  fd__setsurface(91, s.img);
  fd__setrect(40, area__make(50, 20, 60, 30));
  fd__setrect(43, area__make(0, 0, 4, 4));
  fd__mode(75);
  EXPECT_EQ(c().source.left, 50);
  EXPECT_EQ(fd__get(23), 1000);  // 50..60 lies outside the 10 x 10 source
  EXPECT_EQ(fd__get(21), 1001);
}

// Several of these codes are valid elsewhere but not for the call used: 41 is a rectangle but has
// no position call, 20 can be read but not set, and 29 can be set but not read.
TEST_F(context, unknown_codes_report_1100_and_change_nothing) {
  tguarded d(32, 10, 10);
  fd__setsurface(90, d.img);
  fd__setint(7, 99);
  const auto before = c().opacity;
  fd__setsurface(95, d.img);
  fd__setrect(42, area__make(0, 0, 1, 1));
  fd__setrectxywh(45, 0, 0, 1, 1);
  fd__setpos(41, 1, 1);
  fd__setint(20, 1);
  fd__setbool(12, true);
  fd__setcolorparts(29, 1, 1, 1, 1);
  EXPECT_EQ(fd__get(29), 0);
  fd__mode(66);
  fd__op(99);
  fd__corner(66);  // ignored silently
  // One report for each of the ten bad calls, the fd__get included; fd__corner adds none. A call
  // added above changes this count.
  EXPECT_EQ(shown.size(), 10u);
  for (const std::string& s : shown) EXPECT_EQ(s.rfind("RovoViza Error: Property mismatch for code (", 0), 0u) << s;
  EXPECT_EQ(c().opacity, before);
  EXPECT_EQ(c().dest.right, 9);
}

TEST_F(context, surface_codes_and_states) {
  tguarded d(32, 10, 10), s(24, 5, 5);
  // Code 92 binds the same image as destination and source.
  fd__setsurface(92, d.img);
  EXPECT_EQ(fd__get(23), fd__get(21));
  EXPECT_EQ(fd__get(24), 1001);
  fd__setsurface(91, s.img);
  // Code 93 needs no object: the 5-pixel-wide source becomes the destination.
  fd__setsurface(93, nullptr);
  EXPECT_EQ(c().dest.width, 5);
  fd__setsurface(90, nullptr);
  EXPECT_EQ(fd__get(22), 1000);
  EXPECT_EQ(fd__get(21), 1000);
  tguarded eight(8, 10, 10);
  fd__setsurface(90, eight.img);  // an 8-bit image is no surface
  EXPECT_EQ(fd__get(22), 1000);
}

// Such an image binds as a destination and has a state of 1001, so the drawing ops themselves must
// turn it down by its kind.
TEST_F(context, nothing_is_drawn_into_a_run_length_image) {
  tfakerle* rle = obj__make<tfakerle>();
  rle->width = 8;
  rle->height = 8;
  fd__setsurface(90, rle);
  EXPECT_EQ(fd__get(22), 1001);
  EXPECT_EQ(c().dest.kind, fd__surfrle8);
  // Register 20 reads this variable. The 42 is a marker that survives only if none of the ops
  // below records a routine.
  fdroutine = 42;
  for (const int32_t op : {100, 103, 105, 106, 107, 109}) fd__op(op);
  EXPECT_EQ(fd__get(20), 42);
  obj__freeandnil(rle);
}

// The mask must cover the whole destination, as drawing looks it up by destination position. Size
// is checked when the mask is bound, when the destination changes and before an op runs.
TEST_F(context, a_mask_smaller_than_the_destination_is_unbound) {
  tguarded small(32, 10, 10), large(32, 20, 20);
  tbasicimage* mask = img__new8(12, 12);
  fd__setsurface(90, large.img);
  fd__setmask(mask);  // too small for 20 x 20
  fd__setint(29, 0);
  EXPECT_EQ(c().maskvalue, -1);
  fd__setsurface(90, small.img);
  fd__setmask(mask);
  fd__setint(29, 0);
  EXPECT_EQ(c().maskvalue, 0);
  // Binding a larger destination unbinds it.
  fd__setsurface(90, large.img);
  EXPECT_EQ(c().maskvalue, -1);
  EXPECT_EQ(c().maskrows, nullptr);
  // A mask that shrinks after binding is unbound before the next op reads it.
  fd__setsurface(90, small.img);
  fd__setmask(mask);
  fd__setint(29, 0);
  img__setsize(mask, 4, 4);
  fd__setcolorparts(25, 1, 2, 3, 0);
  fd__op(105);
  EXPECT_EQ(c().maskvalue, -1);
  // Byte 0 holds the third colour part. Pixel (9, 9) lies outside the shrunken 4 x 4 mask, so
  // reading the old mask rows here would go past their end.
  EXPECT_EQ(small.px(9, 9)[0], 3);  // drawn without the mask
  obj__freeandnil(mask);
  EXPECT_TRUE(small.guardsok() && large.guardsok());
}

// The context keeps no hold on an image that goes away or moves its pixels. Resizing the
// destination leaves the source bound, and freeing the source then clears that side too.
TEST_F(context, an_image_freed_or_resized_unbinds_itself) {
  tbasicimage* img = img__new32(10, 10);
  tbasicimage* src = img__new32(10, 10);
  fd__setsurface(90, img);
  fd__setsurface(91, src);
  img__setsize(img, 30, 30);
  EXPECT_EQ(fd__get(22), 1000);
  EXPECT_EQ(fd__get(24), 1001);
  obj__freeandnil(src);
  EXPECT_EQ(fd__get(24), 1000);
  fd__op(109);  // nothing to read from or draw into
  obj__freeandnil(img);
}

// A saved rectangle belongs to the binding it was saved under. Putting back 0..99 on the 10 x 10
// surface would let the fill run far past its last row.
TEST_F(context, a_clip_or_area_saved_on_another_surface_is_not_restored) {
  tguarded large(32, 100, 100), small(32, 10, 10);
  fd__setsurface(90, large.img);
  fd__setrect(41, area__make(0, 0, 99, 99));
  fd__setrect(40, area__make(0, 0, 99, 99));
  fd__mode(67);
  fd__mode(71);
  for (bool rebind : {false, true}) {
    // The smaller surface bound anew (or the same one again): nothing saved before comes back.
    fd__setsurface(90, small.img);
    if (rebind) fd__setsurface(90, small.img);
    fd__mode(68);
    fd__mode(72);
    EXPECT_EQ(c().dest.clipright, 9);
    EXPECT_EQ(c().dest.clipbottom, 9);
    EXPECT_EQ(c().dest.bottom, 9);
    fd__setcolorparts(25, 1, 2, 3, 0);
    fd__op(105);  // fills the 10 rows the surface has
    EXPECT_EQ(small.px(9, 9)[0], 3);
    // Back to the surface the save was made on, so the second round starts as the first did.
    // Nothing is saved again in the loop.
    fd__setsurface(90, large.img);
  }
  EXPECT_TRUE(small.guardsok() && large.guardsok());
}

TEST_F(context, a_run_length_image_freed_or_reloaded_unbinds_itself) {
  tguarded d(32, 10, 10);
  fd__setsurface(90, d.img);
  tbasicrle8* r = rle__loaded<tbasicrle8>(8, 8, {255, 255});
  fd__setsurface(91, r);
  EXPECT_EQ(fd__get(24), 1001);
  // Reloaded smaller: the size noted at the binding no longer holds.
  tstr8* data = str__newtext(r->magic() + rle__le32(r->headersize()) + rle__le32(1) + rle__le32(1) + rle__le32(0) +
                             std::string("\x80\x00", 2));
  // The reload must succeed for the next check to mean anything. The two body bytes above are
  // given with their length because the second is zero and would end a plain C string.
  ASSERT_TRUE(r->load(data));
  obj__freeandnil(data);
  EXPECT_EQ(fd__get(24), 1000);
  fd__setsurface(91, r);
  EXPECT_EQ(fd__get(24), 1001);
  r->clear();
  EXPECT_EQ(fd__get(24), 1000);
  // Freed while bound: the next draw finds nothing to read from.
  obj__freeandnil(r);
  // The first image was already unbound by clear(), so a fresh one is bound to test the free on
  // its own.
  r = rle__loaded<tbasicrle8>(8, 8, {255, 255});
  fd__setsurface(91, r);
  obj__freeandnil(r);
  EXPECT_EQ(fd__get(24), 1000);
  fd__op(115);
  EXPECT_EQ(d.px(0, 0)[0], 0);
  EXPECT_TRUE(d.guardsok());
}

// A window surface stand-in whose mask the test resizes behind the context's back, as the paint
// pipeline resizes a window's mask.
tmask8* windowmask = nullptr;
// Ignores which object is asked about and supplies a mask only. With no mask set it returns false,
// so the object gives no surface.
bool fakewindow(tobjectex*, tfastwindowsurface& out) {
  out.mask = windowmask;
  return windowmask != nullptr;
}

TEST_F(context, glyphs_check_the_mask_as_every_op_does) {
  tguarded d(32, 20, 20);
  windowmask = obj__make<tmask8>(20, 20);
  windowmask->fill(7);
  tobjectex window;
  fd__setwindowsurfaceproc(&fakewindow);
  fd__setsurface(90, d.img);
  fd__setmask(&window);
  fd__setint(29, 7);
  EXPECT_EQ(c().maskvalue, 7);
  // The context still holds the row table from the binding. The glyph draw must fetch it again,
  // which the comparison with windowmask->rows proves; the refill makes the resized mask match
  // value 7 everywhere.
  windowmask->setsize(40, 40);  // its rows move
  windowmask->fill(7);
  tbasicrle8* glyph = rle__loaded<tbasicrle8>(4, 4, {255, 15});
  fd__setcolorparts(25, 255, 255, 255, 0);
  fd__drawrle8at(glyph, 10, 10);
  EXPECT_EQ(c().maskrows, windowmask->rows);
  EXPECT_GT(d.px(12, 12)[0], 200);
  obj__freeandnil(glyph);
  fd__setwindowsurfaceproc(nullptr);
  obj__freeandnil(windowmask);
  EXPECT_TRUE(d.guardsok());
}

// A window stand-in (windowobject) whose back buffer is an image of the test's.
tobjectex* windowobject = nullptr;
timagebase* windowback = nullptr;
// The client size of 6 x 5 differs from the 10 x 10 back buffer on purpose, so the test can tell
// which of the two sets the surface size.
bool fakebackedwindow(tobjectex* object, tfastwindowsurface& out) {
  if (object != windowobject || !windowback) return false;
  out.backbuffer = windowback;
  out.clientwidth = 6;
  out.clientheight = 5;
  out.mask = windowmask;
  return true;
}

// What an object binds as follows from what it is, whatever was bound before it: objects of more
// classes than binding keeps answers for, each bound in turn three times over, as a surface and as
// a mask.
TEST_F(context, every_kind_of_object_binds_as_itself_in_any_order) {
  tguarded i32(32, 9, 9), i24(24, 8, 8), i8(8, 12, 12);  // a mask covers the 9 x 9 destination
  tfakerle fake;
  fake.width = 4;
  fake.height = 3;
  tbasicrle8* rle = rle__loaded<tbasicrle8>(5, 2, {255, 10});
  tobjectex window;
  windowobject = &window;
  windowmask = obj__make<tmask8>(10, 10);
  tguarded back(32, 10, 10);
  windowback = back.img;
  fd__setwindowsurfaceproc(&fakebackedwindow);
  const struct {
    const char* what;
    tobjectex* object;
    bool bound;
    int32_t width, height;  // as a surface
    bool mask;
  } cases[] = {{"32-bit image", i32.img, true, 9, 9, false},
               {"window", &window, true, 6, 5, true},
               {"24-bit image", i24.img, true, 8, 8, false},
               {"run-length stand-in", &fake, true, 4, 3, false},
               {"8-bit image", i8.img, false, 0, 0, true},
               {"run-length image", rle, true, 5, 2, false},
               {"window mask", windowmask, false, 0, 0, false}};
  for (int round = 0; round < 3; ++round)
    for (const auto& k : cases) {
      SCOPED_TRACE(k.what);
      fd__setsurface(90, k.object);
      EXPECT_EQ(c().dest.bound, k.bound);
      EXPECT_EQ(c().dest.width, k.width);
      EXPECT_EQ(c().dest.height, k.height);
      if (k.bound) {
        EXPECT_EQ(c().dest.owner, k.object);
      }
      // Puts the 9 x 9 image back as destination, so that each mask is judged against the same
      // size. An object that cannot be a mask must leave none bound, even straight after one that
      // can.
      fd__setsurface(90, i32.img);
      fd__setmask(k.object);
      EXPECT_EQ(c().maskkind != fd__masknone, k.mask);
    }
  // The hook goes first, then the pointers it reads, one of which points at a local variable of
  // this test.
  fd__setwindowsurfaceproc(nullptr);
  windowback = nullptr;
  windowobject = nullptr;
  obj__freeandnil(rle);
  obj__freeandnil(windowmask);
  EXPECT_TRUE(shown.empty());
}

// Register 9 is the exception: 7 and 8 return to full strength, 255 and 100, and colour 25 to all
// bits set, which reads as -1.
TEST_F(context, reset_keeps_the_feather) {
  fd__setint(9, 3);
  fd__setint(7, 3);
  fd__reset();
  EXPECT_EQ(fd__get(9), 3);
  EXPECT_EQ(fd__get(7), 255);
  EXPECT_EQ(fd__get(8), 100);
  EXPECT_EQ(fd__get(25), -1);
}

}  // namespace
