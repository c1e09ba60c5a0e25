// The plain byte string: capacity and slack, range operations, memory kinds, typed access, text and
// tagged blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/core/testing_memory.h"
#include "wendroot/mem.h"
#include "wendroot/str.h"
#include "wendroot/track.h"
#include "wendwin/binder.h"

namespace {

const int started = (win__apistart(), 0);

std::string bytes(tstr8* s) { return s->text(); }

// A string of the given content; freed by the fixture.
class Str8 : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)started;
    base_ = track__count(track__str8);
  }
  void TearDown() override {
    for (tstr8*& s : made_) str__free(s);
    EXPECT_EQ(track__count(track__str8), base_);
  }
  tstr8* make(const std::string& text = std::string()) {
    tstr8* s = str__newtext(text);
    made_.push_back(s);
    return s;
  }
  std::vector<tstr8*> made_;
  int32_t base_ = 0;
};

TEST_F(Str8, CapacityFollowsTheGrowthMargins) {
  tstr8* s = make();
  EXPECT_EQ(s->len64(), 0);
  EXPECT_EQ(s->capacity64(), 0);
  EXPECT_EQ(s->data, nullptr);

  ASSERT_TRUE(s->addbyte('x'));
  EXPECT_EQ(s->len64(), 1);
  EXPECT_EQ(s->capacity64(), 101);
  const uint8_t* block = s->data;
  for (int i = 2; i <= 101; ++i) ASSERT_TRUE(s->addbyte('x'));
  EXPECT_EQ(s->capacity64(), 101);
  EXPECT_EQ(s->data, block);  // no reallocation up to the capacity
  ASSERT_TRUE(s->addbyte('y'));
  EXPECT_EQ(s->capacity64(), 1102);
  EXPECT_EQ(s->len64(), 102);

  // Margins by request size, added on top of the request.
  const struct {
    int64_t req, cap;
  } margins[] = {{100, 200}, {101, 1101}, {1000, 2000}, {1001, 11001}, {10001, 110001}, {100001, 1100001}};
  for (const auto& m : margins) {
    tstr8* t = make();
    ASSERT_TRUE(t->setminlen(m.req));
    EXPECT_EQ(t->capacity64(), m.cap) << m.req;
    EXPECT_EQ(t->len64(), m.req);
  }

  tstr8* ten = obj__make<tstr8>(10);
  made_.push_back(ten);
  EXPECT_EQ(ten->len64(), 10);
  EXPECT_EQ(ten->capacity64(), 10);
}

TEST_F(Str8, SlackKeepsTheBlockWhenShrinkingALittle) {
  tstr8* s = make();
  s->setslack(1000);
  ASSERT_TRUE(s->setlen(4000));  // grows to request + slack
  EXPECT_EQ(s->capacity64(), 5000);
  const uint8_t* block = s->data;
  ASSERT_TRUE(s->setlen(3500));
  EXPECT_EQ(s->capacity64(), 5000);
  EXPECT_EQ(s->data, block);
  EXPECT_EQ(s->len64(), 3500);
  ASSERT_TRUE(s->setlen(2999));
  EXPECT_EQ(s->capacity64(), 2999);
  EXPECT_EQ(s->len64(), 2999);

  // Without slack every change is exact; negative lengths empty; slack is clamped.
  tstr8* t = make("abc");
  EXPECT_EQ(t->capacity64(), 3);
  ASSERT_TRUE(t->setlen(-5));
  EXPECT_EQ(t->len64(), 0);
  EXPECT_EQ(t->capacity64(), 0);
  t->setslack(-7);
  EXPECT_EQ(t->slack, 0);
  t->setslack(5000000000LL);  // clamped to 32 bits, then to the limit
  EXPECT_EQ(t->slack, 100000000);
  t->setslack(99);
  EXPECT_EQ(t->slack, 99);
  t->setslack(200000000);
  EXPECT_EQ(t->slack, 100000000);
}

TEST_F(Str8, FailedGrowthKeepsLengthAndContent) {
  tstr8* s = make("abc");
  plat__testfailheap(1);
  EXPECT_FALSE(s->setlen(1 << 20));
  plat__testfailheap(0);
  EXPECT_EQ(s->len64(), 3);
  EXPECT_EQ(bytes(s), "abc");

  plat__testfailheap(1);
  EXPECT_FALSE(s->addtext("defgh"));
  plat__testfailheap(0);
  EXPECT_EQ(bytes(s), "abc");
  EXPECT_EQ(s->capacity64(), 3);

  plat__testfailheap(1);
  EXPECT_FALSE(s->writeint(7, 10));
  plat__testfailheap(0);
  EXPECT_EQ(bytes(s), "abc");
}

// Bytes that become content when a string grows are zero, whatever the block held before: a
// shrink keeps the block, so the old bytes are still there when it grows back.
TEST_F(Str8, GrownBytesAreZero) {
  const struct {
    const char* what;
    bool (*grow)(tstr8*);
    int64_t from, to;  // the new bytes
  } cases[] = {
      {"setlen", [](tstr8* s) { return s->setlen(6); }, 1, 6},
      {"setminlen", [](tstr8* s) { return s->setminlen(6); }, 1, 6},
      {"write past the end", [](tstr8* s) { return s->writeint(7, 4); }, 1, 4},
  };
  for (const auto& c : cases) {
    tstr8* s = make("STALE!");
    ASSERT_TRUE(s->setlen(1));
    ASSERT_TRUE(c.grow(s)) << c.what;
    ASSERT_GE(s->len64(), c.to) << c.what;
    for (int64_t i = c.from; i < c.to; ++i) EXPECT_EQ(s->getbyte(i), 0) << c.what << " byte " << i;
  }
}

// A block that cannot be copied out fails and is not consumed, so a retry reads it again.
TEST_F(Str8, FailedBlockCopyKeepsThePosition) {
  tstr8* s = make();
  ASSERT_TRUE(s->addblock(5, make("payload")));
  tstr8* dest = make();
  int64_t pos = 0;
  int32_t tag = 0;
  plat__testfailheap(1);
  EXPECT_FALSE(s->readblock(pos, tag, dest));
  plat__testfailheap(0);
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(tag, -1);
  EXPECT_EQ(dest->len64(), 0);
  ASSERT_TRUE(s->readblock(pos, tag, dest));
  EXPECT_EQ(bytes(dest), "payload");
  EXPECT_EQ(tag, 5);
  EXPECT_EQ(pos, 15);
}

TEST_F(Str8, InsertDeleteWriteTable) {
  tstr8* xy = make("XY");
  const struct {
    int64_t pos, from, to;
    bool ok;
    const char* want;
  } inserts[] = {
      {1, 0, 1, true, "aXYbc"},  {99, 0, 1, true, "abcXY"}, {-3, 0, 1, true, "XYabc"},
      {1, 5, 9, false, "abc"},   {0, 0, 99, true, "XYabc"}, {0, 1, 0, false, "abc"},
      {0, -4, 0, true, "Xabc"},  {3, 1, 1, true, "abcY"},   {0, -2, -1, false, "abc"},
  };
  for (const auto& c : inserts) {
    tstr8* s = make("abc");
    EXPECT_EQ(s->insrange(xy, c.pos, c.from, c.to), c.ok) << c.pos << " " << c.from << " " << c.to;
    EXPECT_EQ(bytes(s), c.want) << c.pos << " " << c.from << " " << c.to;
  }

  tstr8* s = make("abc");
  tstr8* none = make();
  EXPECT_FALSE(s->addstr8(none));  // an empty other: false
  EXPECT_TRUE(s->addstr8(s));      // itself: true, unchanged
  EXPECT_TRUE(s->addstr(s));
  EXPECT_TRUE(s->insstr(s, 1));
  EXPECT_EQ(bytes(s), "abc");
  EXPECT_TRUE(s->addpart(xy, 1, 5));
  EXPECT_EQ(bytes(s), "abcY");
  EXPECT_TRUE(s->addpart(xy, 0, 0));  // count below 1: nothing, true
  EXPECT_TRUE(s->addtextpart("hello", 1, 3));
  EXPECT_EQ(bytes(s), "abcYell");
  EXPECT_TRUE(s->instext("12", 0));
  EXPECT_EQ(bytes(s), "12abcYell");

  const struct {
    int64_t pos, count;
    const char* want;
  } deletes[] = {{1, 1, "ac"}, {5, 1, "abc"}, {-2, 3, "bc"}, {1, 99, "a"}, {0, 0, "abc"}, {2, -1, "abc"}};
  for (const auto& d : deletes) {
    tstr8* t = make("abc");
    EXPECT_TRUE(t->del(d.pos, d.count));
    EXPECT_EQ(bytes(t), d.want) << d.pos << " " << d.count;
  }

  tstr8* w = make("abc");
  EXPECT_TRUE(w->writestr(xy, 4));
  ASSERT_EQ(w->len64(), 6);
  EXPECT_EQ(w->gettext(0, 3), "abc");
  EXPECT_EQ(w->gettext(4, 2), "XY");
  EXPECT_TRUE(w->writestr(xy, -1));
  EXPECT_EQ(w->gettext(0, 3), "XYc");

  tstr8* f = make("abcdef");
  EXPECT_TRUE(f->fill('-', 4, 99));
  EXPECT_TRUE(f->fill('+', -5, 0));
  EXPECT_TRUE(f->fill('*', 3, 2));  // nothing in range, still true
  EXPECT_EQ(bytes(f), "+bcd--");

  // Memory-block sources, including one inside the string's own block.
  tstr8* m = make("0123456789");
  EXPECT_TRUE(m->insmemrange(m->data, 9, 0, 8, 9));
  EXPECT_EQ(bytes(m), "890123456789");
  EXPECT_TRUE(m->insmemrange(nullptr, 5, 0, 0, 5));
  EXPECT_FALSE(m->insmemrange("abc", 2, 0, 2, 1));
  EXPECT_TRUE(m->insbufrange("abc", 3, 0, -9, 99));
  EXPECT_EQ(bytes(m), "abc890123456789");
}

TEST_F(Str8, Comparisons) {
  tstr8* s = make("abc");
  tstr8* ab = make("ab");
  tstr8* abcd = make("abcd");
  tstr8* empty = make();
  EXPECT_TRUE(s->startswith(ab));
  EXPECT_FALSE(s->startswith(abcd));
  EXPECT_TRUE(s->startswith(empty));
  EXPECT_TRUE(s->matchat(ab, -1));
  EXPECT_FALSE(s->matchat(ab, 2));
  EXPECT_TRUE(s->matchmem("ABC", 2, 0, false));
  EXPECT_FALSE(s->matchmem("ABC", 2, 0, true));
  EXPECT_TRUE(s->matchmem("bc", 1, 1, true));
  EXPECT_FALSE(s->matchmem("bcd", 2, 1, true));  // runs past the end
  EXPECT_TRUE(s->comparemem("xxbc", 3, 1, 2, 3, true));
  EXPECT_FALSE(s->comparemem("ab", -1, 0, 0, 0, true));
  EXPECT_FALSE(empty->matchmem("a", 0, 0, true));
}

TEST_F(Str8, GlobalKindAttachAndForeignBlocks) {
  const int64_t inuse = mem__inuse();
  tstr8* s = make();
  EXPECT_TRUE(s->useglobal());
  EXPECT_EQ(s->memkind, 1);
  EXPECT_EQ(s->globalhandle(), nullptr);
  ASSERT_TRUE(s->settext("clip"));  // exact size: the block is what the reader will see
  void* h = s->globalhandle();
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(s->detach());  // the handle now belongs to whoever took it
  EXPECT_EQ(s->len64(), 0);

  // A reader attaches the block without owning it: reads work, every change is refused.
  tstr8* r = make();
  EXPECT_TRUE(r->attachglobal(h, false));
  EXPECT_EQ(r->gettext(0, 4), "clip");
  EXPECT_EQ(r->getbyte(1), 'l');
  EXPECT_FALSE(r->setlen(2));
  EXPECT_FALSE(r->delrange(0, 1));
  EXPECT_FALSE(r->fill('x', 0, 1));
  EXPECT_FALSE(r->addtext("more"));
  tstr8* q = make("q");
  EXPECT_FALSE(r->insrange(q, 0, 0, 0));
  char buf[4];
  EXPECT_FALSE(r->getmem(buf, 4, 0, 4));
  EXPECT_EQ(r->gettext(0, 99), "clip");
  EXPECT_TRUE(r->detach());

  // Taking ownership back frees it with the string.
  tstr8* own = make();
  EXPECT_TRUE(own->attachglobal(h, true));
  EXPECT_EQ(own->text(), "clip");
  EXPECT_TRUE(own->addtext("board"));
  EXPECT_EQ(own->text(), "clipboard");
  EXPECT_GT(mem__inuse(), inuse);
}

TEST_F(Str8, TypedReadsAndDefaults) {
  tstr8* s = make(std::string("\x01\x02\x03\x04", 4));
  EXPECT_EQ(s->getint(0), 0x04030201);
  EXPECT_EQ(s->getintbe(0), 0x01020304);
  EXPECT_EQ(s->getint(1), 0);  // only three bytes remain
  EXPECT_EQ(s->getword(2), 0x0403);
  EXPECT_EQ(s->getwordbe(2), 0x0304);
  EXPECT_EQ(s->getword(3), 0);
  EXPECT_EQ(s->getcolor32(1), 0xFF000000u);
  EXPECT_EQ(s->getcolor32(0), 0x04030201u);
  EXPECT_EQ(s->getbyte(-1), 0);
  EXPECT_EQ(s->getbyte(4), 0);
  EXPECT_EQ(s->getbyte1(1), 1);
  EXPECT_EQ(s->getbyte1(0), 0);
  EXPECT_EQ(s->getint64(0), 0);
  tcolor24 c;
  s->getcolor24(c, 1);
  EXPECT_EQ(c.b, 2);
  EXPECT_EQ(c.g, 3);
  EXPECT_EQ(c.r, 4);
  s->getcolor24(c, 2);
  EXPECT_EQ(c.b + c.g + c.r, 0);

  tstr8* ff = make("\xFF\xFF");
  EXPECT_EQ(ff->getword(0), 65535);
  EXPECT_EQ(ff->getsmallint(0), -1);

  tstr8* w = make();
  EXPECT_TRUE(w->writeint(7, 10));
  EXPECT_EQ(w->len64(), 14);
  EXPECT_EQ(w->gettext(10, 4), std::string("\x07\x00\x00\x00", 4));
  EXPECT_TRUE(w->writeint(0x11223344, -5));
  EXPECT_EQ(w->getint(0), 0x11223344);
  EXPECT_TRUE(w->writeint64(14, -2));
  EXPECT_EQ(w->getint64(14), -2);
  EXPECT_EQ(w->len64(), 22);
  EXPECT_TRUE(w->writeintitem(9, 1));
  EXPECT_EQ(w->getintitem(1), 9);
  w->setbyte('z', 22);  // past the length: nothing
  EXPECT_EQ(w->len64(), 22);
  EXPECT_TRUE(w->setonebyte(5));
  EXPECT_EQ(bytes(w), "\x05");
}

// Positions near the top of the 64-bit range: a bounds test that adds the width to the position
// would wrap past the length and pass, reading or writing far outside the string.
TEST_F(Str8, PositionsNearTheTopOfTheRangeAreOutside) {
  tstr8* s = make("abcdefgh");
  const int64_t tops[] = {INT64_MAX, INT64_MAX - 1, INT64_MAX - 2, INT64_MAX - 3, INT64_MAX - 7,
                          INT64_MAX / 4 + 1, (int64_t)1 << 62};
  for (int64_t p : tops) {
    SCOPED_TRACE(p);
    EXPECT_EQ(s->getbyte(p), 0);
    EXPECT_EQ(s->getword(p), 0);
    EXPECT_EQ(s->getwordbe(p), 0);
    EXPECT_EQ(s->getint(p), 0);
    EXPECT_EQ(s->getintbe(p), 0);
    EXPECT_EQ(s->getint64(p), 0);
    EXPECT_EQ(s->getcolor32(p), 0xFF000000u);
    tcolor24 c{1, 2, 3};
    s->getcolor24(c, p);
    EXPECT_EQ(c.b + c.g + c.r, 0);
    char buf[4] = {9, 9, 9, 9};
    EXPECT_TRUE(s->getmem(buf, 4, p, 4));
    EXPECT_EQ(std::string(buf, 4), std::string(4, '\0'));
    EXPECT_EQ(s->gettext(p, 4), "");
    EXPECT_EQ(s->getintitem(p), 0);
    // Writes there cannot be made: refused, the string as it was.
    EXPECT_FALSE(s->writebyte('z', p));
    EXPECT_FALSE(s->writeint(7, p));
    EXPECT_FALSE(s->writeint64(p, 7));
    EXPECT_FALSE(s->writetext("zz", p, 2));
    EXPECT_FALSE(s->writeintitem(7, p));
    s->setbyte('z', p);
    EXPECT_EQ(bytes(s), "abcdefgh");
    int64_t at = p;
    int32_t tag = 0;
    EXPECT_FALSE(s->readblock(at, tag, nullptr));
    EXPECT_EQ(at, p);
  }
  // Items: 2^62 is far past the end, never item 0; negative items are outside too.
  tstr8* items = make(std::string("\x05\x00\x00\x00\x06\x00\x00\x00", 8));
  EXPECT_EQ(items->getintitem(0), 5);
  EXPECT_EQ(items->getintitem(1), 6);
  EXPECT_EQ(items->getintitem((int64_t)1 << 62), 0);
  EXPECT_EQ(items->getintitem(((int64_t)1 << 62) + 1), 0);
  EXPECT_EQ(items->getintitem(-((int64_t)1 << 62)), 0);
  EXPECT_FALSE(items->writeintitem(9, (int64_t)1 << 62));
  EXPECT_EQ(items->getintitem(0), 5);
  // A copy out from far below the start leaves the buffer zero.
  char low[4] = {9, 9, 9, 9};
  EXPECT_TRUE(s->getmem(low, 4, INT64_MIN, 4));
  EXPECT_EQ(std::string(low, 4), std::string(4, '\0'));
  EXPECT_TRUE(s->getmem(low, 4, INT64_MIN + 2, 4));
  EXPECT_EQ(std::string(low, 4), std::string(4, '\0'));
}

TEST_F(Str8, TextAndMemoryCopies) {
  tstr8* s = make("abc");
  EXPECT_EQ(s->gettext(1, 100), "bc");
  EXPECT_EQ(s->gettext(3, 1), "");
  EXPECT_EQ(s->gettext(0, 0), "");
  EXPECT_EQ(s->gettext1(1, 2), "ab");
  tstr8* z = make(std::string("ab\0c", 4));
  EXPECT_EQ(z->gettextz(0, 5), "ab");
  EXPECT_EQ(z->gettextz(3, 5), "c");

  tstr8* t = make();
  EXPECT_TRUE(t->resettext("hello"));
  EXPECT_EQ(t->capacity64(), 105);  // through the growth margins
  EXPECT_TRUE(t->settext("hello"));
  EXPECT_EQ(t->capacity64(), 5);  // exact
  EXPECT_TRUE(t->writetext("J", 0, 10));
  EXPECT_TRUE(t->writetext("xyz", 4, 2));
  EXPECT_EQ(bytes(t), "Jellxy");

  tstr8* m = make("abcdef");
  uint8_t buf[8];
  std::memset(buf, 0xEE, sizeof buf);
  EXPECT_TRUE(m->getmem(buf, 8, -2, 4));
  const uint8_t want[8] = {0, 0, 'a', 'b', 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(buf, want, 8), 0);

  tstr8* r = make("abcdef");
  uint8_t rb[10];
  int64_t pos1 = 5;
  EXPECT_TRUE(r->readmem(rb, pos1, 10, 10));
  EXPECT_EQ(pos1, 15);  // advances by the count, also past the data
  EXPECT_EQ(rb[0], 'e');
  EXPECT_EQ(rb[1], 'f');
  EXPECT_EQ(rb[2], 0);
}

TEST_F(Str8, TaggedBlocksRoundTripAndRefuseDamage) {
  tstr8* s = make();
  EXPECT_TRUE(s->addblock(9, nullptr));
  EXPECT_EQ(bytes(s), std::string("\x09\0\0\0\0\0\0\0", 8));
  tstr8* payload = make("payload");
  EXPECT_TRUE(s->addblock(-3, payload));
  tstr8* temp = str__newtemptext("tmp");
  EXPECT_TRUE(s->addblock(0x7FFFFFFF, temp));  // a temporary is consumed

  tstr8* dest = make("old");
  int64_t pos = 0;
  int32_t tag = 0;
  const struct {
    int32_t tag;
    const char* data;
    int64_t pos;
  } want[] = {{9, "", 8}, {-3, "payload", 23}, {0x7FFFFFFF, "tmp", 34}};
  for (const auto& w : want) {
    ASSERT_TRUE(s->readblock(pos, tag, dest));
    EXPECT_EQ(tag, w.tag);
    EXPECT_EQ(bytes(dest), w.data);
    EXPECT_EQ(pos, w.pos);
  }
  EXPECT_FALSE(s->readblock(pos, tag, dest));
  EXPECT_EQ(tag, -1);
  EXPECT_EQ(pos, 34);

  // Damaged counts: negative, past the end, and fewer than 8 bytes left.
  const struct {
    std::string raw;
    int64_t start;
  } damaged[] = {
      {std::string("\x01\0\0\0\xF8\xFF\xFF\xFF", 8), 0},        // count -8
      {std::string("\x01\0\0\0\x05\0\0\0abcd", 12), 0},         // count 5, four bytes left
      {std::string("\x01\0\0\0\xFF\xFF\xFF\x7F", 8), 0},        // count near 2^31
      {std::string("\x01\0\0\0\0\0\0", 7), 0},                  // seven bytes
      {std::string("xx\x01\0\0\0\x00\0\0\0", 10), 3},            // misaligned: seven bytes left
  };
  for (const auto& d : damaged) {
    tstr8* b = make(d.raw);
    int64_t p = d.start;
    int32_t t = 0;
    EXPECT_FALSE(b->readblock(p, t, dest)) << d.raw.size();
    EXPECT_EQ(p, d.start);
    EXPECT_EQ(t, -1);
    int32_t p32 = static_cast<int32_t>(d.start);
    EXPECT_FALSE(b->readblock32(p32, t, nullptr));
    EXPECT_EQ(p32, d.start);
  }

  // A reader walking blocks always advances and always stops.
  tstr8* walk = make();
  walk->addblock(1, payload);
  walk->addtext(std::string("\x02\0\0\0\xF0\xFF\xFF\xFF", 8));
  int64_t wp = 0;
  int steps = 0;
  while (walk->readblock(wp, tag, nullptr) && steps < 10) ++steps;
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(wp, 15);
}

}  // namespace
