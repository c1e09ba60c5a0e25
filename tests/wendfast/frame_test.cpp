// The engine frame: handle table, pools, scale maps, statistics, errors, selection, unit info.
#include "wendfast/fastutil.h"

#include <string>

#include "platform/core/testing_clock.h"
#include "wendroot/clock.h"
#include "wendroot/num.h"
#include "wendroot/str.h"
#include "wendroot/str9.h"
#include "wendroot/track.h"

namespace {

// Exercises the engine's bookkeeping rather than its drawing: which handle or pool entry is given
// out, what comes back after a free, and what happens when a table or pool is full. The fixture
// starts the engine for each test without making a context, so the seven default fonts are the
// only handles at first. Error texts are caught by a hook that appends to this vector, and timing
// tests drive a test counter instead of waiting. Many tests compare usage counts before and after,
// so each must give back what it took.
std::vector<std::string> shown;
void capture(const std::string& text) { shown.push_back(text); }

struct frame : ::testing::Test {
  app__showerrorproc old = nullptr;
  // The hook goes in before the engine starts and comes out after it stops, so messages from
  // either step are caught too.
  void SetUp() override {
    shown.clear();
    old = app__setshowerrorhook(&capture);
    fd__start();
  }
  void TearDown() override {
    fd__stop();
    app__setshowerrorhook(old);
    plat__testclearcounter();
    // Reads the clock once more so that the cached time no longer comes from the test counter.
    time__ms64();
  }
};

TEST_F(frame, default_fonts_take_1_to_7_and_freed_slots_are_reused_first) {
  EXPECT_EQ((std::vector<int32_t>{fd__defaultfonts.heading, fd__defaultfonts.title, fd__defaultfonts.normal,
                                  fd__defaultfonts.bold, fd__defaultfonts.small, fd__defaultfonts.smallbold,
                                  fd__defaultfonts.tiny}),
            (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(fd__font(fd__defaultfonts.title)->size, 16);
  EXPECT_TRUE(fd__font(fd__defaultfonts.title)->bold);
  EXPECT_EQ(fd__handlesused(), 7);
  const int32_t a = fd__newcontext(), b = fd__newcontext(), c = fd__newcontext();
  EXPECT_EQ((std::vector<int32_t>{a, b, c}), (std::vector<int32_t>{8, 9, 10}));
  EXPECT_EQ(fd__free(9), 0);
  // Slot 9 is the lowest free one, so it is taken before 11.
  EXPECT_EQ(fd__newcontext(), 9);
  // Out-of-range and free slots change nothing.
  const int32_t used = fd__handlesused();
  EXPECT_EQ(fd__free(0), 0);
  EXPECT_EQ(fd__free(10000), 0);
  EXPECT_EQ(fd__free(500), 0);
  EXPECT_EQ(fd__handlesused(), used);
  EXPECT_EQ(fd__allochandle(0), 0);
  EXPECT_EQ(fd__allochandle(5), 0);
}

TEST_F(frame, a_full_table_answers_0_and_everything_frees_back) {
  std::vector<int32_t> taken;
  // Slot 0 is never handed out and the default fonts hold 1 to 7, which leaves 9999 - 7 = 9992
  // handles before the answer is 0.
  for (int32_t h; (h = fd__allochandle(fd__kindother)) != 0;) taken.push_back(h);
  EXPECT_EQ(fd__handlesused(), 9999);
  EXPECT_EQ(taken.size(), 9992u);
  EXPECT_EQ(fd__newcontext(), 0);
  EXPECT_EQ(fd__handlesused(), 9999);
  for (const int32_t h : taken) fd__free(h);
  EXPECT_EQ(fd__handlesused(), 7);
}

// Slot 0 holds a fallback object for each kind asked for here. A lookup with a handle of another
// kind gives that object instead of null, so callers can use the result without a check.
TEST_F(frame, handles_of_the_wrong_kind_give_the_fallback_objects) {
  const int32_t f = fd__defaultfonts.normal;
  EXPECT_FALSE(fd__handlevalid(f, fd__kindcontext));
  EXPECT_TRUE(fd__handlevalid(f, fd__kindfont));
  EXPECT_EQ(fd__context(f), fd__context(0));
  const int32_t c = fd__newcontext();
  EXPECT_EQ(fd__font(c), fd__font(0));
  EXPECT_NE(fd__context(c), fd__context(0));
}

TEST_F(frame, selection_errors_and_their_texts) {
  fd__select(0);
  fd__select(fd__defaultfonts.normal);  // error display off: nothing shown
  EXPECT_TRUE(shown.empty());
  // Turns the error display on; the same bad selection above stayed silent without it.
  fd__mode(10);
  // Selecting 0 is the normal way to the fallback context and reports nothing.
  fd__select(0);
  EXPECT_TRUE(shown.empty());
  fd__select(fd__defaultfonts.normal);
  fd__op(99);
  fd__op(122);
  fd__errorshow("Undefined error", 1234567);
  // A code of -1 leaves out the "for code" part, while other codes are shown with thousands
  // separators.
  fd__error(7, -1);
  EXPECT_EQ(shown, (std::vector<std::string>{"RovoViza Error: Select used an invalid slot",
                                             "RovoViza Error: Property mismatch for code (99)",
                                             "RovoViza Error: Property mismatch for code (122)",
                                             "RovoViza Error: Undefined error for code (1,234,567)",
                                             "RovoViza Error: Undefined error"}));
  // A refused selection ends on the fallback context; it does not keep an earlier one.
  EXPECT_EQ(&fd__current(), &fd__context(0)->context);
}

TEST_F(frame, save_and_restore_of_the_selection) {
  const int32_t a = fd__newcontext(), b = fd__newcontext();
  fd__select(a);
  trovovizacontext* saved = nullptr;
  fd__getselect(saved);
  fd__select(b);
  fd__setselect(saved);
  EXPECT_EQ(&fd__current(), &fd__context(a)->context);
  trovovizacontext* none = nullptr;
  fd__setselect(none);
  EXPECT_EQ(&fd__current(), &fd__context(0)->context);
  // Freeing the selected context selects the fallback.
  fd__select(a);
  fd__free(a);
  EXPECT_EQ(&fd__current(), &fd__context(0)->context);
}

TEST_F(frame, context_pool_overflow_stays_valid_until_stop) {
  const int32_t base = track__count(129);
  std::vector<int32_t> hs;
  // One more than the pool's 100 entries. The last context is made outside the pool, has poolindex
  // -1 and is not in the tracked count.
  for (int32_t i = 0; i < 101; ++i) hs.push_back(fd__newcontext());
  EXPECT_EQ(fd__contextpoolinuse(), 100);
  EXPECT_EQ(track__count(129), base + 100);
  const trovovizaobj* extra = fd__context(hs.back());
  EXPECT_EQ(extra->poolindex, -1);
  fd__select(hs.back());
  trovovizacontext* saved = nullptr;
  fd__getselect(saved);
  for (const int32_t h : hs) fd__free(h);
  EXPECT_EQ(fd__contextpoolinuse(), 0);
  EXPECT_EQ(track__count(129), base);
  // The saved selection of the unpooled context still points at a live record.
  fd__setselect(saved);
  fd__setint(7, 12);
  EXPECT_EQ(fd__get(7), 12);
  // Taken again, the pool hands out its first entry, reset.
  const int32_t again = fd__newcontext();
  EXPECT_EQ(fd__context(again)->poolindex, 0);
  fd__select(again);
  EXPECT_EQ(fd__get(7), 255);
}

TEST_F(frame, font_pool_resets_fonts_given_back) {
  const int32_t h = fd__makefont("arial", 20, true, true, false);
  tresfont* f = fd__font(h);
  EXPECT_EQ(f->size, 20);
  fd__free(h);
  // The pointer is still good after the free because the pool keeps the font object and only
  // resets it to size 2 with no name.
  EXPECT_EQ(f->size, 2);
  EXPECT_TRUE(f->name.empty());
  EXPECT_EQ(fd__font(fd__newfont()), f);  // first free entry again
}

TEST_F(frame, buffers_beyond_the_pool_are_unpooled_and_freed_when_given_back) {
  // The default fonts' first glyphs already hold pooled buffers.
  const int32_t base = track__count(38), held = fd__buffersinuse();
  std::vector<tstr8*> taken;
  // Starts at the number already held, so the loop takes exactly the rest of the pool and the next
  // request has to go beyond it.
  for (int32_t i = held; i < fd__bufferpoolsize; ++i) taken.push_back(fd__bufferfrompool());
  EXPECT_EQ(fd__buffersinuse(), fd__bufferpoolsize);
  EXPECT_EQ(track__count(38), base + fd__bufferpoolsize - held);
  tstr8* extra = fd__bufferfrompool();
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(fd__buffersinuse(), fd__bufferpoolsize);
  extra->addbyte(1);
  fd__buffertopool(extra);  // freed (LeakSanitizer would see it otherwise)
  EXPECT_EQ(extra, nullptr);
  taken[3]->addbyte(7);
  for (tstr8*& b : taken) fd__buffertopool(b);
  EXPECT_EQ(fd__buffersinuse(), held);
  EXPECT_EQ(track__count(38), base);
  tstr8* again = fd__bufferfrompool();
  EXPECT_EQ(again->len(), 0);
  fd__buffertopool(again);
}

TEST_F(frame, scale_maps_fill_clamp_and_are_handed_out_only_when_free) {
  tdynamicinteger* m = fd__scalemap(1, 5, 0, 10, 9);
  ASSERT_NE(m, nullptr);
  // Five entries over a width of 10 step by 10 / 4: 0, 2.5, 5, 7.5 and 10, rounded down, with the
  // last one held to the limit 9. The single-entry map below has no step and just gives its start,
  // 3.
  EXPECT_EQ((std::vector<int32_t>(m->value, m->value + m->count)), (std::vector<int32_t>{0, 2, 5, 7, 9}));
  tdynamicinteger* one = fd__scalemap(1, 1, 3, 1, 3);
  EXPECT_EQ((std::vector<int32_t>(one->value, one->value + one->count)), (std::vector<int32_t>{3}));
  // A map in use is not shared: the same request while it is held gets its own map.
  tdynamicinteger* second = fd__scalemap(1, 5, 0, 10, 9);
  EXPECT_NE(second, m);
  // Kept for the comparison below, since fd__scalemapfree sets its argument to null.
  tdynamicinteger* keep = m;
  fd__scalemapfree(m);
  EXPECT_EQ(m, nullptr);
  tdynamicinteger* third = fd__scalemap(1, 5, 0, 10, 9);
  EXPECT_EQ(third, keep);  // found again by its key once free
  fd__scalemapfree(third);
  fd__scalemapfree(second);
  fd__scalemapfree(one);
}

TEST_F(frame, pixel_counter_wraps_and_the_row_form_equals_repeated_adds) {
  std::mt19937 g(3);
  for (int32_t i = 0; i < 2000; ++i) {
    const int64_t start = int64_t(g() % 150000000), w = 1 + g() % (i % 2 ? 70000000 : 5000), rows = g() % 3000;
    int64_t expect = start;
    // Model of the counter: once it has reached 100,000,000 the next add replaces it instead of
    // adding. From 90 million with rows of 60 million it goes to 150, 60, 120 and 60 million. The
    // row form must reach the same value without repeating the adds.
    for (int64_t k = 0; k < rows; ++k) expect = expect >= 100000000 ? w : expect + w;
    fd__pixelcommit();
    const int64_t t0 = fd__pixeltotal();
    // Bring the counter to `start` in steps below the limit.
    for (int64_t left = start; left > 0; left -= 90000000) fd__addpixels(int32_t(std::min<int64_t>(left, 90000000)));
    fd__addpixelrows(w, rows);
    fd__pixelcommit();
    ASSERT_EQ(fd__pixeltotal() - t0, expect) << start << " " << w << " " << rows;
  }
  EXPECT_EQ(fd__addpixels(5), 5);
}

TEST_F(frame, rates_change_at_most_once_a_second) {
  // The counter runs at 10,000 steps per millisecond.
  plat__testsetcounter(1000 * 10000);  // 1 s
  time__ms64();
  const double first = fd__framerate();
  for (int32_t i = 0; i < 30; ++i) fd__framecount();
  EXPECT_EQ(fd__framerate(), first);
  plat__testadvancecounter(999 * 10000);
  EXPECT_EQ(fd__framerate(), first);
  plat__testadvancecounter(1 * 10000);
  // 30 frames in 1,000 ms, smoothed with two thirds of the last rate (0).
  EXPECT_DOUBLE_EQ(fd__framerate(), (30.0 + 2 * first) / 3.0);
  for (int32_t i = 0; i < 30; ++i) fd__framecount();
  EXPECT_DOUBLE_EQ(fd__framerate(), (30.0 + 2 * first) / 3.0);

  // Begins a measuring interval, so the 3,000,000 pixels below fall into the two seconds that
  // follow.
  fd__pixelrate();
  fd__addpixels(3000000);
  plat__testadvancecounter(2000 * 10000);
  fd__pixelcommit();
  const double p = fd__pixelrate();
  EXPECT_GT(p, 0.0);
  fd__addpixels(3000000);
  EXPECT_EQ(fd__pixelrate(), p);
}

// Names are matched without regard to case and need the dot after the unit name. The string v is
// reused, so the empty results also show that an unknown name clears the output.
TEST_F(frame, unit_information) {
  std::string v;
  fd__unitinfo("WENDFAST.NAME", v);
  EXPECT_EQ(v, "RovoViza");
  fd__unitinfo("wendfast.ver", v);
  EXPECT_EQ(v, "4.00.5811");
  fd__unitinfo("wendfast.date", v);
  EXPECT_EQ(v, "01jul2026");
  fd__unitinfo("wendfast.other", v);
  EXPECT_EQ(v, "");
  fd__unitinfo("wendfastname", v);
  EXPECT_EQ(v, "");
}

TEST_F(frame, start_and_stop_are_guarded) {
  fd__start();  // a second start changes nothing
  EXPECT_EQ(fd__handlesused(), 7);
  fd__stop();
  fd__stop();
  EXPECT_FALSE(fd__started());
  fd__start();
  EXPECT_EQ(fd__handlesused(), 7);
}

}  // namespace

namespace {

TEST_F(frame, buffers_come_back_first_free_first) {
  tstr8* a = fd__bufferfrompool();
  tstr8* b = fd__bufferfrompool();
  tstr8* c = fd__bufferfrompool();
  // Needed because fd__buffertopool sets the pointer passed to it to null.
  tstr8* keep = a;
  fd__buffertopool(a);
  tstr8* again = fd__bufferfrompool();
  EXPECT_EQ(again, keep);
  fd__buffertopool(again);
  fd__buffertopool(b);
  fd__buffertopool(c);
  // A buffer slot kept in a handle goes back to the pool when the handle is freed.
  const int32_t h = fd__allochandle(fd__kindbuffer);
  // The handle now owns the buffer, so freeing the handle is what returns it to the pool.
  fd__sethandleobject(h, fd__bufferfrompool());
  const int32_t used = fd__buffersinuse();
  fd__free(h);
  EXPECT_EQ(fd__buffersinuse(), used - 1);
}

}  // namespace

namespace {

TEST_F(frame, release_steps_free_only_unheld_temporaries) {
  // A pooled temporary goes back to the pool once nothing holds it.
  tstr8* pooled = fd__bufferfrompool();
  const int32_t used = fd__buffersinuse();
  pooled->temporary = true;
  pooled->lock();
  // The release calls take a reference to a base pointer and null it when they free. The variable
  // pooled is not updated and must not be used afterwards.
  tstrbase* b = pooled;
  fd__unlockbuffer(b);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(fd__buffersinuse(), used - 1);
  // A held one stays.
  tstr8* held = str__newtemp();
  held->lock();
  held->lock();
  tstrbase* h = held;
  fd__unlockbuffer(h);
  // The first unlock only brings the count from 2 to 1, so the pointer stays set; the second drops
  // the last hold and frees the string.
  EXPECT_EQ(h, held);
  EXPECT_EQ(held->lockcount, 1);
  fd__unlockbuffer(h);
  EXPECT_EQ(h, nullptr);
  // A paged temporary is freed; a plain (not temporary) one is kept.
  tstr9* paged = str__new9();
  paged->temporary = true;
  tstrbase* p9 = paged;
  // This call takes no lock away. It frees a temporary that nobody holds, and the paged string was
  // never locked.
  fd__freetempbuffer(p9);
  EXPECT_EQ(p9, nullptr);
  tstr8* plain = str__new();
  tstrbase* pl = plain;
  fd__freetempbuffer(pl);
  EXPECT_EQ(pl, plain);
  str__free(plain);
}

}  // namespace

namespace {

// Counts its ticks so that the test can see when the table walk reaches its slot.
class tcountingfont : public tresfont {
 public:
  int32_t ticks = 0;
  void tick() override { ++ticks; }
};

TEST_F(frame, the_tick_visits_100_slots_every_100_ms) {
  plat__testsetcounter(5000 * 10000);
  time__ms64();
  const int32_t h = fd__allochandle(fd__kindfont);
  // The slot must be among the first hundred, or the first tick would not visit it.
  ASSERT_EQ(h, 8);
  tcountingfont* f = obj__make<tcountingfont>();
  fd__sethandleobject(h, f);
  fd__tick();  // slots 0..99
  EXPECT_EQ(f->ticks, 1);
  for (int32_t i = 0; i < 200; ++i) fd__tick();  // not due again yet (cached clock unchanged)
  EXPECT_EQ(f->ticks, 1);
  // One round of the table takes 100 visits of 100 slots.
  for (int32_t round = 0; round < 100; ++round) {
    plat__testadvancecounter(100 * 10000);
    // The tick goes by the cached clock, so moving the counter alone would not make it due.
    time__ms64();
    fd__tick();
  }
  EXPECT_EQ(f->ticks, 2);
  fd__free(h);  // not a pooled font: freed
}

}  // namespace
