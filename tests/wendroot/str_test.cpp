// The byte-string routines: held versus plain, temporaries freed exactly once, line reading, the
// same answers for plain and paged strings, base64 with line feeds and the small-buffer pool.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/core/testing_memory.h"
#include "support/testutil.h"
#include "wendroot/fdbuffers.h"
#include "wendroot/str.h"
#include "wendroot/strtest.h"
#include "wendroot/track.h"
#include "wendwin/binder.h"

namespace {

class Str : public tstrcountedtest {
 protected:
  int32_t live8() const { return track__count(track__str8) - b8_; }
};

TEST_F(Str, HeldRoutinesFreeTemporariesExactlyOnce) {
  // A temporary passed through its own self slot: read, then freed, slot left alone.
  EXPECT_EQ(str__text(obj__selfref(str__newtemptext("abc"))), "abc");
  EXPECT_EQ(live8(), 0);

  tstr8* t = str__newtemptext("hello");
  EXPECT_EQ(str__len64(t), 5);
  EXPECT_EQ(t, nullptr);  // freed, variable cleared
  EXPECT_EQ(str__len64(t), 0);

  // Held by the caller: survives any number of held routines, freed by the matching release.
  tstr8* h = str__newtemptext("abc");
  EXPECT_TRUE(str__hold(h));
  EXPECT_EQ(str__len(h), 3);
  EXPECT_TRUE(str__addtext(h, "def"));
  EXPECT_EQ(str__text(h), "abcdef");
  EXPECT_EQ(str__gettext1(h, 2, 2), "bc");
  EXPECT_TRUE(str__setlen(h, 4));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(live8(), 1);
  EXPECT_TRUE(str__release(h));
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(live8(), 0);

  // Plain routines leave a temporary alone.
  tstr8* p = str__newtemptext("xy");
  EXPECT_EQ(str__getbyte(p, 1), 'y');
  EXPECT_EQ(str__getcolor32(p, 0), 0xFF000000u);
  EXPECT_TRUE(str__writebyte(p, 2, 'z'));
  ASSERT_NE(p, nullptr);
  str__freeiftemp(p);
  EXPECT_EQ(p, nullptr);

  // An owned string is never freed by the protocol.
  tstr8* o = str__newtext("own");
  EXPECT_EQ(str__len(o), 3);
  EXPECT_FALSE(str__autofree(o));
  ASSERT_NE(o, nullptr);
  str__free(o);

  // Nil variables answer their defaults.
  tstr8* none = nullptr;
  EXPECT_EQ(str__getcolor32(none, 0), 0xFF000000u);
  EXPECT_FALSE(str__hold(none));
  EXPECT_FALSE(str__release(none));
  EXPECT_EQ(str__text(none), "");
  EXPECT_EQ(str__text(nullptr), "");
}

TEST_F(Str, AddConsumesTemporarySources) {
  tstr8* d = str__newtext("ab");
  tstr8* t = str__newtemptext("cd");
  EXPECT_TRUE(str__add(d, t));
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(str__text(d), "abcd");

  tstr9* n = str__new9();
  n->addtext("ef");
  EXPECT_TRUE(str__add(d, n));  // through the insert path
  EXPECT_EQ(str__text(d), "abcdef");
  EXPECT_TRUE(str__add(n, d));
  EXPECT_EQ(str__text(n), "efabcdef");

  tstr8* empty = str__new();
  EXPECT_FALSE(str__add(d, empty));  // the fast append refuses an empty source

  tstr8* t2 = str__newtemptext("12345");
  EXPECT_TRUE(str__addpart1(d, t2, 2, 3));
  EXPECT_EQ(t2, nullptr);
  EXPECT_EQ(str__text(d), "abcdef234");

  // Over objects: the temporary is read before it is freed; a count of 0 still frees.
  EXPECT_EQ(str__subtext1(str__newtemptext("hello"), 2, 3), "ell");
  str__del1(str__newtemptext("x"), 1, 0);
  tstr8* keep = str__newtext("abcdef");
  str__del1(keep, 2, 2);
  EXPECT_EQ(str__text(keep), "adef");
  EXPECT_EQ(str__lenof(keep), 4);

  tstr8* td = str__newtemptext("ab");
  EXPECT_TRUE(str__add(td, n));  // a temporary destination lives until the append is done
  EXPECT_EQ(td, nullptr);
  tstr9* t9 = str__new9();
  t9->temporary = true;
  EXPECT_TRUE(str__addbuf(t9, "xyz", 3));
  EXPECT_EQ(t9, nullptr);

  str__free(d);
  str__free(empty);
  str__free(keep);
  str__free9(n);
}

TEST_F(Str, TemporaryPartAndConstructors) {
  tstr8* p = str__newtemptextpart("abcdef", 2, 3);
  EXPECT_EQ(str__text(p), "bcd");
  EXPECT_EQ(p, nullptr);
  tstr8* e = str__newtemptextpart("", 1, 3);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(str__len(e), 0);
  EXPECT_EQ(e, nullptr);
  tstr8* sz = str__newsize(-4);
  EXPECT_EQ(str__len(sz), 0);
  str__free(sz);
  tstr9* like = nullptr;
  tstr9* nine = str__new9();
  tstrbase* l9 = str__newlike(nine);
  tstrbase* l8 = str__newlike(like);
  EXPECT_STREQ(l9->classname(), "tstr9");
  EXPECT_STREQ(l8->classname(), "tstr8");
  obj__freeandnil(l9);
  obj__freeandnil(l8);
  str__free9(nine);
}

TEST_F(Str, AddBufCopyReportsWhatWasAppended) {
  tstr8* s = str__newtext("abcd");
  EXPECT_EQ(str__addbufcopy(s, s->data + 1, 2), 2);  // from inside its own block
  EXPECT_EQ(str__text(s), "abcdbc");
  tstr8* none = nullptr;
  EXPECT_EQ(str__addbufcopy(none, "xyz", 3), 0);  // nothing appended: nothing reported
  EXPECT_EQ(str__addbufcopy(s, "xyz", 0), 0);
  char out[4] = {};
  EXPECT_EQ(str__copytobuf(s, out, 4, 10), 2);
  EXPECT_EQ(std::string(out, 2), "bc");
  EXPECT_EQ(str__copytobuf(s, out, 6, 1), 0);
  str__free(s);
}

TEST_F(Str, ReadLineTable) {
  const struct {
    std::string text;
    std::vector<std::pair<std::string, int32_t>> lines;
  } cases[] = {
      {"a\r\nb\n\rc", {{"a", 3}, {"b", 6}, {"c", 7}}},
      {"\n", {{"", 1}}},
      {"a\r\rb", {{"a", 2}, {"", 3}, {"b", 4}}},
      {"one\n", {{"one", 4}}},
      {"x", {{"x", 1}}},
      {"ab\r", {{"ab", 3}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    for (int kind = 0; kind < 2; ++kind) {
      tstr8* s8 = kind == 0 ? str__newtext(c.text) : nullptr;
      tstr9* s9 = kind == 1 ? str__new9() : nullptr;
      if (s9) s9->settext(c.text);
      tstr8* line = str__new();
      int32_t pos = 0;
      for (const auto& want : c.lines) {
        const bool ok = s8 ? str__readline(s8, line, pos) : str__readline(s9, line, pos);
        ASSERT_TRUE(ok) << c.text;
        EXPECT_EQ(str__text(line), want.first) << c.text;
        EXPECT_EQ(pos, want.second) << c.text;
      }
      EXPECT_FALSE(s8 ? str__readline(s8, line, pos) : str__readline(s9, line, pos)) << c.text;
      str__free(s8);
      str__free9(s9);
      str__free(line);
    }
  }
  // A temporary source is freed after the last held call; a negative position counts as 0.
  tstr8* line = str__new();
  tstr8* t = str__newtemptext("q\nr");
  int32_t pos = -9;
  EXPECT_TRUE(str__readline(t, line, pos));
  EXPECT_EQ(t, nullptr);
  str__free(line);
}

// A line that cannot be copied out fails and is not consumed.
TEST_F(Str, FailedLineCopyKeepsThePosition) {
  tstr8* src = str__newtext("first line\nsecond");
  tstr8* line = str__new();
  int32_t pos = 0;
  plat__testfailheap(1);
  EXPECT_FALSE(str__readline(src, line, pos));
  plat__testfailheap(0);
  EXPECT_EQ(pos, 0);
  ASSERT_TRUE(str__readline(src, line, pos));
  EXPECT_EQ(str__text(line), "first line");
  EXPECT_EQ(pos, 11);
  str__free(src);
  str__free(line);
}

// Every routine gives the same answers for a paged string as for a plain one.
TEST_F(Str, PlainAndPagedStringsAnswerAlike) {
  const std::string text = std::string("\x01\x02\x03\x04Hello\xFF\xFF world", 18);
  tstr8* a = str__newtext(text);
  tstr9* b = str__new9();
  ASSERT_TRUE(str__settext(b, text));
  for (int64_t p : {-1, 0, 1, 3, 9, 16, 17, 18}) {
    EXPECT_EQ(str__getbyte(a, p), str__getbyte(b, p)) << p;
    EXPECT_EQ(str__getword(a, p), str__getword(b, p)) << p;
    EXPECT_EQ(str__getsmallint(a, p), str__getsmallint(b, p)) << p;
    EXPECT_EQ(str__getint(a, p), str__getint(b, p)) << p;
    EXPECT_EQ(str__getcolor32(a, p), str__getcolor32(b, p)) << p;
    tcolor24 ca, cb;
    str__getcolor24(a, p, ca);
    str__getcolor24(b, p, cb);
    EXPECT_EQ(ca.b * 65536 + ca.g * 256 + ca.r, cb.b * 65536 + cb.g * 256 + cb.r) << p;
    EXPECT_EQ(str__gettext(a, p, 5), str__gettext(b, p, 5)) << p;
    EXPECT_EQ(str__comparemem(a, "hello", 4, p, false), str__comparemem(b, "hello", 4, p, false)) << p;
    EXPECT_EQ(str__matchmem(a, "Hello", 4, p), str__matchmem(b, "Hello", 4, p)) << p;
    uint8_t ma[8], mb[8];
    EXPECT_TRUE(str__getmem1(a, ma, 8, p, 6));
    EXPECT_TRUE(str__getmem1(b, mb, 8, p, 6));
    EXPECT_EQ(std::memcmp(ma, mb, 8), 0) << p;
    int64_t pa = p, pb = p;
    EXPECT_TRUE(str__readmem(a, ma, pa, 8, 8));
    EXPECT_TRUE(str__readmem(b, mb, pb, 8, 8));
    EXPECT_EQ(pa, pb);
    EXPECT_EQ(std::memcmp(ma, mb, 8), 0) << p;
  }
  EXPECT_TRUE(str__addword(a, 0xBEEF) && str__addword(b, 0xBEEF));
  EXPECT_TRUE(str__addsmallint(a, -2) && str__addsmallint(b, -2));
  EXPECT_TRUE(str__addint(a, -123456) && str__addint(b, -123456));
  EXPECT_TRUE(str__writeint(a, 30, 77) && str__writeint(b, 30, 77));
  EXPECT_TRUE(str__setminlen(a, 40) && str__setminlen(b, 40));
  str__setbyte1(a, '!', 1);
  str__setbyte1(b, '!', 1);
  EXPECT_EQ(str__text(a), str__text(b));
  EXPECT_EQ(str__len64(a), str__len64(b));
  EXPECT_TRUE(str__clear(a) && str__clear(b));
  EXPECT_EQ(str__len(a) + str__len(b), 0);
  tstr8* r8 = nullptr;
  tstr9* r9 = nullptr;
  EXPECT_TRUE(str__resolve(b, r8, r9));
  EXPECT_EQ(r9, b);
  EXPECT_EQ(r8, nullptr);
  EXPECT_FALSE(str__isstr8(b));
  EXPECT_EQ(str__asstr8(a), a);
  EXPECT_TRUE(str__setpos(b, 42));
  EXPECT_EQ(str__pos(b), 42);
  str__free(a);
  str__free9(b);
}

TEST_F(Str, DropControlChars) {
  tstr8* s = str__newtext(std::string("a\tb\r\nc\x01\0d\x1F", 10));
  EXPECT_TRUE(str__dropcontrolchars(s));
  EXPECT_EQ(str__text(s), "a\tb\ncd");
  str__free(s);
}

// Base64 text with a line feed after every line, no break after the last one; checked against the
// system's own encoder.
TEST_F(Str, Base64WithLineFeeds) {
  const struct {
    std::string in;
    int32_t width;
    std::string out;
  } cases[] = {
      {"", 0, ""},
      {"f", 0, "Zg=="},
      {"fo", 0, "Zm8="},
      {"foobar", 0, "Zm9vYmFy"},
      {"foobar", 4, "Zm9v\nYmFy"},
      {"foobarx", 4, "Zm9v\nYmFy\neA=="},
      {"foobar", 6, "Zm9vYmFy"},  // a width that is not a multiple of 4 rounds up
      {"foobar", -3, "Zm9vYmFy"},
  };
  for (const auto& c : cases) {
    tstr8* src = str__newtext(c.in);
    tstr8* dst = str__newtext("old");
    EXPECT_TRUE(b64__encodelf(src, dst, 0, c.width));
    EXPECT_EQ(str__text(dst), c.out) << c.in << " " << c.width;
    str__free(src);
    str__free(dst);
  }
  std::string e;
  tstr8* t = str__newtemptext("hi");
  tstr9* d9 = str__new9();
  EXPECT_TRUE(b64__encodetask(t, d9, 76, e));
  EXPECT_EQ(e, "Task failed");
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(str__text(d9), "aGk=");
  str__free9(d9);

  // 1,000 bytes of every value against coreutils' base64 -w 64 (its final line feed dropped).
  std::string data;
  for (int i = 0; i < 1000; ++i) data += static_cast<char>((i * 37 + 11) & 0xFF);
  const std::string path = std::string(tw__builddir()) + "/b64_input.bin";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
  FILE* pipe = popen(("base64 -w 64 " + path).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string want;
  char buf[512];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) want.append(buf, n);
  pclose(pipe);
  ASSERT_FALSE(want.empty());
  if (want.back() == '\n') want.pop_back();
  tstr8* src = str__newtext(data);
  tstr8* dst = str__new();
  EXPECT_TRUE(b64__encodelf(src, dst, 0, 64));
  EXPECT_EQ(str__text(dst), want);
  str__free(src);
  str__free(dst);
  std::remove(path.c_str());
}

TEST_F(Str, SmallBufferPool) {
  const int32_t used = fd__buffersinuse();
  tstr8* a = fd__newbuffer();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->len64(), 0);
  EXPECT_EQ(a->capacity64(), 512);
  EXPECT_EQ(fd__buffersinuse(), used + 1);
  a->addtext(std::string(3000, 'x'));
  tstr8* keep = a;
  fd__freebuffer(a);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(keep->len64(), 0);
  EXPECT_EQ(keep->capacity64(), 512);
  EXPECT_EQ(fd__buffersinuse(), used);

  // A buffer from elsewhere is freed; nil is left alone.
  tstr8* other = str__new();
  fd__freebuffer(other);
  EXPECT_EQ(other, nullptr);
  tstr8* none = nullptr;
  fd__freebuffer(none);

  // With every slot taken the pool hands out unpooled buffers, freed outright when given back.
  std::vector<tstr8*> all;
  while (fd__buffersinuse() < fd__bufferpoolsize) all.push_back(fd__newbuffer());
  const int32_t live = track__count(track__str8);
  tstr8* extra = fd__newbuffer();
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(extra->capacity64(), 512);
  EXPECT_EQ(fd__buffersinuse(), fd__bufferpoolsize);
  EXPECT_EQ(track__count(track__str8), live + 1);
  fd__freebuffer(extra);
  EXPECT_EQ(track__count(track__str8), live);
  for (tstr8*& b : all) fd__freebuffer(b);
  EXPECT_EQ(fd__buffersinuse(), used);
  // Pool buffers live for the whole run: count them out of the balance.
  b8_ = track__count(track__str8);
}

}  // namespace
