#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/testing_memory.h"
#include "wendroot/str.h"
#include "wendroot/track.h"
#include "wendroot/vars8.h"
#include "wendwin/binder.h"

namespace {

// Memory comes through the binder, which is started once per process.
const int started = (win__apistart(), 0);

using entries = std::vector<std::pair<std::string, std::string>>;

entries dump(tvars8* v) {
  entries out;
  int32_t pos = 0;
  std::string name;
  while (v->nextname(pos, name)) out.emplace_back(name, v->gettext(name));
  return out;
}

std::string written(tvars8* v) { return str__text(obj__selfref(v->astext())); }

void readtext(tvars8* v, const std::string& text) { v->fromtext(obj__selfref(str__newtemptext(text))); }

}  // namespace

TEST(Vars8, TextFormIsPinnedByteForByte) {
  auto* v = vars__new(0);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(written(v), "");
  v->settext("x", "1");
  v->settext("y", "");
  EXPECT_EQ(written(v), std::string("\x78\x3A\x20\x31\x0A\x79\x3A\x20\x0A"));
  v->setint("x", 1);  // setting again moves the entry last
  EXPECT_EQ(written(v), "y: \nx: 1\n");
  v->setbool("Flag", true);
  v->setint("neg", -42);
  v->setint64("big", -999999999999999999LL);
  v->settext("raw", "  keeps: every \t byte ");
  EXPECT_EQ(written(v), "y: \nx: 1\nFlag: 1\nneg: -42\nbig: -999999999999999999\nraw:   keeps: every \t byte \n");

  // Reading the bytes back restores the same entries in the same order.
  auto* w = vars__newalt();
  readtext(w, written(v));
  EXPECT_EQ(dump(w), dump(v));
  obj__freeandnil(v);
  obj__freeandnil(w);
}

TEST(Vars8, ReaderFixtureWithAwkwardLines) {
  auto* v = vars__new(0);
  const std::string fixture = std::string("A: 1\r\n") + "a: 2\n\r" + " b:  c\r\n" + "\r\n" + "d   \n" + "   \n" +
                              ": x\n" + "a:b";  // no final line end
  readtext(v, fixture);
  EXPECT_EQ(dump(v), (entries{{" b", " c"}, {"d", ""}, {"a", "b"}}));
  EXPECT_EQ(written(v), " b:  c\nd: \na: b\n");

  // The same file with LF line ends reads alike; so does one with lone CRs.
  auto* lf = vars__new(0);
  readtext(lf, "A: 1\na: 2\n b:  c\n\nd   \n   \n: x\na:b\n");
  EXPECT_EQ(dump(lf), dump(v));
  readtext(lf, "A: 1\ra: 2\r b:  c\r\rd   \r   \r: x\ra:b\r");
  EXPECT_EQ(dump(lf), dump(v));
  obj__freeandnil(v);
  obj__freeandnil(lf);
}

TEST(Vars8, LineRules) {
  struct Case {
    std::string line;
    bool lenient;
    entries expect;
  };
  const std::vector<Case> cases = {
      {"a: b", true, {{"a", "b"}}},
      {"a:b", true, {{"a", "b"}}},
      {"a:", true, {{"a", ""}}},
      {"a", true, {{"a", ""}}},
      {"a   ", true, {{"a", ""}}},
      {"a:  b", true, {{"a", " b"}}},
      {"a: b: c", true, {{"a", "b: c"}}},
      {"a : b ", true, {{"a ", "b "}}},
      {"   ", true, {}},
      {": x", true, {}},
      {":x", true, {}},
      {"\tt", true, {{"\tt", ""}}},
      {"a: b", false, {{"a", "b"}}},
      {"a:", false, {{"a", ""}}},
      {"a:b", false, {}},
      {"a", false, {}},
  };
  auto* v = vars__new(0);
  for (const auto& c : cases) {
    v->lenient = c.lenient;
    readtext(v, c.line);
    EXPECT_EQ(dump(v), c.expect) << "'" << c.line << "' lenient " << c.lenient;
  }
  obj__freeandnil(v);
}

TEST(Vars8, NamesIgnoreCaseAndTakeTheLastSpelling) {
  auto* v = vars__new(0);
  readtext(v, "A: 1\na: 2\n");
  EXPECT_EQ(dump(v), (entries{{"a", "2"}}));
  v->settext("Width", "10");
  EXPECT_TRUE(v->exists("WIDTH"));
  EXPECT_FALSE(v->exists("Widt"));
  EXPECT_FALSE(v->exists(""));
  v->settext("", "ignored");
  EXPECT_EQ(dump(v).size(), 2u);

  int32_t offset = -1, n = -1, val = -1, size = -1;
  EXPECT_TRUE(v->locate("width", offset, n, val, size));
  EXPECT_EQ(offset, 18);  // behind the 18-byte entry a = 2
  EXPECT_EQ(n, 5);
  EXPECT_EQ(val, 2);
  EXPECT_EQ(size, 23);
  EXPECT_FALSE(v->locate("none", offset, n, val, size));
  EXPECT_EQ(offset + n + val + size, 0);

  // A name holding ':' does not survive the plain form.
  v->clear();
  v->settext("a:b", "c");
  auto* w = vars__new(0);
  readtext(w, written(v));
  EXPECT_EQ(dump(w), (entries{{"a", "b: c"}}));
  obj__freeandnil(v);
  obj__freeandnil(w);
}

TEST(Vars8, TypedGetters) {
  auto* v = vars__new(0);
  struct IntCase {
    const char* value;
    int32_t expect;
    bool boolean;
  };
  const IntCase cases[] = {
      {"abc", 0, false},       {"2.9", 2, true},      {"-3", -3, true},  {"3-", -3, true},
      {"99999999999", 2147483647, true}, {"1", 1, true}, {"-1", -1, true}, {"7", 7, true},
      {"0", 0, false},         {"", 0, false},        {"true", 0, false}, {"yes", 0, false},
  };
  for (const auto& c : cases) {
    v->settext("k", c.value);
    EXPECT_EQ(v->getint("k"), c.expect) << c.value;
    EXPECT_EQ(v->getbool("k"), c.boolean) << c.value;
    EXPECT_EQ(v->getintdef("k", 55), c.expect) << c.value;
    EXPECT_EQ(v->getbooldef("k", true), c.boolean) << c.value;
  }
  EXPECT_EQ(v->getint("absent"), 0);
  EXPECT_EQ(v->getintdef("absent", 55), 55);
  EXPECT_TRUE(v->getbooldef("absent", true));
  EXPECT_EQ(v->gettextdef("absent", "dflt"), "dflt");
  v->settext("empty", "");
  EXPECT_EQ(v->gettextdef("empty", "dflt"), "");
  v->setint64("big", 123456789012345LL);
  EXPECT_EQ(v->gettext("big"), "123456789012345");
  EXPECT_EQ(v->getint64("big"), 123456789012345LL);
  obj__freeandnil(v);
}

// What a 64-bit setting stores is what reads back: values past the range limit are kept at it.
TEST(Vars8, Int64ValuesOutsideTheRangeAreClampedOnWrite) {
  auto* v = vars__new(0);
  const struct {
    int64_t in, stored;
  } cases[] = {
      {999999999999999999LL, 999999999999999999LL},   {-999999999999999999LL, -999999999999999999LL},
      {1000000000000000000LL, 999999999999999999LL},  {-1000000000000000000LL, -999999999999999999LL},
      {INT64_MAX, 999999999999999999LL},              {INT64_MIN, -999999999999999999LL},
      {1234567890123456789LL, 999999999999999999LL},  {0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    v->setint64("n", c.in);
    EXPECT_EQ(v->getint64("n"), c.stored);
    EXPECT_EQ(v->gettext("n"), std::to_string(c.stored));
  }
  obj__freeandnil(v);
}

TEST(Vars8, ValuesWithLineBreaksReadBackAsTheyWere) {
  const std::vector<std::string> values = {
      "a\nb", "a\r\nb", "\r\r", "line1\nautoplay: 1", "\n", "x\n", "\n\r\n\r", "\rlead", ":n fake",
      "tail\r", "a\n\nb\n\n", std::string("nul\0\nz", 6),
  };
  auto* v = vars__new(0);
  auto* w = vars__new(0);
  for (const auto& value : values) {
    v->clear();
    v->settext("before", "1");
    v->settext("k", value);
    v->settext("after", "2");
    readtext(w, written(v));
    EXPECT_EQ(dump(w), dump(v)) << "value '" << value << "'";
    EXPECT_EQ(w->gettext("k"), value);
  }
  // Only such values take the continuation lines; a reader without them sees no extra settings.
  v->clear();
  v->settext("k", "a\nb: 1");
  EXPECT_EQ(written(v), "k: a\n:n b: 1\n");
  v->settext("k", "one\r\n\r\ntwo");
  EXPECT_EQ(written(v), "k: one\n:rnrn two\n");
  // Names that could never be read back are left out rather than split into other settings.
  v->clear();
  v->settext("a", "1");
  v->settext("x\nautoplay", "1");
  v->settext(":rn x", "y");
  v->settext("b", "2");
  EXPECT_EQ(written(v), "a: 1\nb: 2\n");
  // Continuation lines with nothing before them, or not in the exact form, store nothing.
  readtext(w, ":n orphan\nk: 1\n:x no\n:n\n:rn yes");
  EXPECT_EQ(dump(w), (entries{{"k", "1"}}));
  readtext(w, "k: 1\n\n:n late");
  EXPECT_EQ(dump(w), (entries{{"k", "1"}}));
  obj__freeandnil(v);
  obj__freeandnil(w);
}

TEST(Vars8, ReadingIsStableOverArbitraryBytes) {
  // Whatever a file holds, one read gives a store whose written form reads back to itself.
  std::mt19937 rng(7);
  const char alphabet[] = {'a', 'B', ' ', ':', '\r', '\n', 'r', 'n', '\t', '\0', '\xE9', '/'};
  auto* v = vars__new(0);
  auto* w = vars__new(0);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const size_t n = rng() % 80;
    for (size_t i = 0; i < n; ++i) text += alphabet[rng() % sizeof(alphabet)];
    readtext(v, text);
    const std::string once = written(v);
    readtext(w, once);
    ASSERT_EQ(written(w), once) << "input '" << text << "'";
  }
  obj__freeandnil(v);
  obj__freeandnil(w);
}

TEST(Vars8, SourcesAreReleasedAndTheOwnBufferIsRefused) {
  const int32_t str8s = track__count(track__str8), stores = track__count(track__vars8);
  auto* v = vars__new(0);
  EXPECT_EQ(track__count(track__vars8), stores + 1);
  v->settext("a", "1");
  v->fromtext(obj__selfref(v->astext()));  // a temporary source is freed by the read
  EXPECT_EQ(dump(v), (entries{{"a", "1"}}));
  tstr8* owned = str__newtext("b: 2\n");
  v->fromtext(owned);  // an owned source stays with its owner
  ASSERT_NE(owned, nullptr);
  EXPECT_EQ(owned->text(), "b: 2\n");
  EXPECT_EQ(dump(v), (entries{{"b", "2"}}));
  str__free(owned);
  v->fromtext(v->core);
  EXPECT_TRUE(dump(v).empty());
  v->settext("c", "3");
  tstr8* none = nullptr;
  v->fromtext(none);
  EXPECT_TRUE(dump(v).empty());
  obj__freeandnil(v);
  EXPECT_EQ(track__count(track__str8), str8s);
  EXPECT_EQ(track__count(track__vars8), stores);
}

// A text form that cannot be made whole is no text: nil, and the store keeps its entries.
TEST(Vars8, FailedTextFormIsReportedNotEmpty) {
  auto* v = vars__new(0);
  v->settext("volume", "80");
  v->settext("theme", "dark");
  plat__testfailheap(1);
  tstr8* t = v->astext();
  plat__testfailheap(0);
  EXPECT_EQ(t, nullptr);
  str__free(t);
  EXPECT_EQ(written(v), "volume: 80\ntheme: dark\n");
  obj__freeandnil(v);
}

// The store against a plain model (names unique ignoring ASCII case, an entry moves to the end and
// takes the new spelling whenever it is set) through many sets of overlapping names in mixed case,
// with text reloads between rounds. Every lookup must agree with a walk of the entry buffer.
TEST(Vars8, LookupsAgreeWithTheBufferThroughSetsRespellingsAndReloads) {
  auto* v = vars__new(0);
  entries model;
  std::mt19937 rng(5);
  auto lower = [](std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
  };
  auto walkfind = [&](const std::string& name, std::string& value) {
    int32_t pos = 0, o, nl, vl, sz;
    while (v->nextentry(pos, o, nl, vl, sz)) {
      const char* p = reinterpret_cast<const char*>(v->core->data + o + 16);
      if (lower(std::string(p, static_cast<size_t>(nl))) == lower(name)) {
        value.assign(p + nl, static_cast<size_t>(vl));
        return true;
      }
    }
    return false;
  };
  for (int round = 0; round < 6; ++round) {
    for (int i = 0; i < 400; ++i) {
      std::string name = "Key" + std::to_string(rng() % 60);
      for (char& c : name)
        if (rng() % 2) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : (c >= 'A' && c <= 'Z' ? c + 32 : c));
      const std::string value(rng() % 5, static_cast<char>('a' + rng() % 26));
      v->settext(name, value);
      for (size_t k = 0; k < model.size(); ++k)
        if (lower(model[k].first) == lower(name)) {
          model.erase(model.begin() + static_cast<std::ptrdiff_t>(k));
          break;
        }
      model.emplace_back(name, value);
    }
    ASSERT_EQ(dump(v), model) << "round " << round;
    for (int k = 0; k < 70; ++k) {
      const std::string probe = (k % 2 ? "KEY" : "key") + std::to_string(k);
      std::string walked;
      const bool inbuffer = walkfind(probe, walked);
      EXPECT_EQ(v->exists(probe), inbuffer) << probe;
      if (inbuffer) {
        EXPECT_EQ(v->gettext(probe), walked) << probe;
      }
    }
    // Reload from the text form: the same entries in the same order, byte for byte the same text.
    const std::string text = written(v);
    readtext(v, text);
    ASSERT_EQ(dump(v), model) << "after reload, round " << round;
    EXPECT_EQ(written(v), text);
  }
  obj__freeandnil(v);
}

// The entry buffer is the store's data: when it is replaced behind the store's back (even by one
// of the same length), lookups follow the new content.
TEST(Vars8, LookupsFollowTheBufferWhenItIsReplaced) {
  auto* a = vars__new(0);
  auto* b = vars__new(0);
  a->settext("alpha", "1");
  a->settext("middle", "2");
  b->settext("right", "3");
  b->settext("centre", "4");
  ASSERT_EQ(a->core->len64(), b->core->len64());
  EXPECT_EQ(a->gettext("middle"), "2");
  ASSERT_TRUE(a->core->setstr(b->core));
  EXPECT_FALSE(a->exists("middle"));
  EXPECT_EQ(a->gettext("centre"), "4");
  EXPECT_EQ(a->gettext("RIGHT"), "3");
  a->settext("right", "5");
  EXPECT_EQ(dump(a), (entries{{"centre", "4"}, {"right", "5"}}));
  a->core->clear();
  EXPECT_FALSE(a->exists("centre"));
  obj__freeandnil(a);
  obj__freeandnil(b);
}
