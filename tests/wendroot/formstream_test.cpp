// The property-stream reader: a walk over a stream holding every value kind, the header forms, cut
// short values, and hostile lengths that must end the walk quickly instead of reading or allocating.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "wendroot/formstream.h"
#include "wendroot/str.h"
#include "wendroot/track.h"
#include "wendwin/binder.h"

namespace {

const int started = (win__apistart(), 0);

std::string le32(uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}
std::string name(const std::string& n) { return std::string(1, static_cast<char>(n.size())) + n; }
std::string b(std::initializer_list<int> v) {
  std::string s;
  for (int x : v) s += static_cast<char>(x);
  return s;
}

struct entry {
  bool ok;
  std::string name;
  int32_t value;
  bool isnumber;
  std::string bytes;
};

// Walks a stream until the reader says false; the last (false) call is included.
std::vector<entry> walk(const std::string& data, bool paged) {
  std::vector<entry> out;
  tstr8* s8 = nullptr;
  tstr9* s9 = nullptr;
  if (paged) {
    s9 = str__new9();
    s9->settext(data);
  } else {
    s8 = str__newtext(data);
  }
  tstr9* bytes = str__new9();
  int32_t pos = 0;
  for (int i = 0; i < 100; ++i) {
    entry e;
    e.ok = paged ? str__readformentry(s9, pos, e.name, bytes, e.value, e.isnumber)
                 : str__readformentry(s8, pos, e.name, bytes, e.value, e.isnumber);
    e.bytes = str__text(bytes);
    out.push_back(e);
    if (!e.ok) break;
  }
  str__free(s8);
  str__free9(s9);
  str__free9(bytes);
  return out;
}

TEST(FormStream, WalksEveryKind) {
  (void)started;
  const int32_t live8 = track__count(track__str8), live9 = track__count(track__str9);
  const std::string big(300, 'q');
  const std::string data = "TPF0" + name("TSAN") + name("SAN1") +       //
                           name("Width") + b({2, 0xFF}) +               // unsigned byte
                           name("Height") + b({3, 0xFF, 0xFF}) +        // unsigned 16-bit
                           name("Delay") + b({4}) + le32(0xFFFFFFFF) +  // signed 32-bit
                           name("Big") + b({0x84}) + le32(1000) +       // high bit of the kind ignored
                           b({0, 0}) +                                  // end marks between properties
                           name("Title") + b({6, 3}) + "abc" +          // short bytes
                           name("Flag") + b({0, 9}) +                   // a 0 kind is skipped
                           name("Off") + b({13, 8}) +                   // and so is 13
                           name("Data") + b({12}) + le32(300) + big +   // long bytes
                           name("List") + b({5, 1, 2});                 // a kind not handled
  const std::vector<entry> want = {
      {true, "TPF0", 0, false, "TSAN"}, {true, "Width", 255, true, ""},  {true, "Height", 65535, true, ""},
      {true, "Delay", -1, true, ""},    {true, "Big", 1000, true, ""},   {true, "Title", 0, false, "abc"},
      {true, "Flag", 1, true, ""},      {true, "Off", 0, true, ""},      {true, "Data", 0, false, big},
      {false, "List", 0, true, ""},
  };
  for (bool paged : {false, true}) {
    const std::vector<entry> got = walk(data, paged);
    ASSERT_EQ(got.size(), want.size()) << paged;
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].ok, want[i].ok) << i;
      EXPECT_EQ(got[i].name, want[i].name) << i;
      EXPECT_EQ(got[i].value, want[i].value) << i;
      EXPECT_EQ(got[i].isnumber, want[i].isnumber) << i;
      EXPECT_EQ(got[i].bytes, want[i].bytes) << i;
    }
  }
  EXPECT_EQ(track__count(track__str8), live8);
  EXPECT_EQ(track__count(track__str9), live9);
}

TEST(FormStream, HeaderForms) {
  const struct {
    std::string data;
    bool ok;
    bool isnumber;
    std::string bytes;
    int32_t pos;
  } cases[] = {
      {"TPF0", true, true, "", 4},                              // nothing follows
      {"TPF0" + b({4}), true, true, "", 4},                     // one byte follows: no names read
      {"TPF0" + name("TSAN") + name(""), true, false, "TSAN", 10},
      {"TPF1" + name("TSAN") + name(""), false, true, "", 0},   // wrong signature
      {"TPF", false, true, "", 0},
      {"TPF0" + b({9}) + "TS", false, true, "", 0},             // class name longer than the data
      {"TPF0" + name("TSAN") + b({200}), false, true, "", 0},   // object name longer than the data
  };
  for (const auto& c : cases) {
    tstr8* s = str__newtext(c.data);
    tstr8* bytes = str__newtext("stale");
    int32_t pos = -3, v = 7;
    bool isnum = false;
    std::string nm = "stale";
    EXPECT_EQ(str__readformentry(s, pos, nm, bytes, v, isnum), c.ok) << c.data;
    EXPECT_EQ(nm, c.ok ? "TPF0" : "");
    EXPECT_EQ(isnum, c.isnumber) << c.data;
    EXPECT_EQ(str__text(bytes), c.bytes) << c.data;
    EXPECT_EQ(pos, c.pos) << c.data;
    EXPECT_EQ(v, 0);
    str__free(s);
    str__free(bytes);
  }
}

TEST(FormStream, CutShortAndHostile) {
  const std::string head = "TPF0" + name("TSAN") + name("");
  const struct {
    const char* what;
    std::string tail;
    bool ok;
    int32_t value;
  } cases[] = {
      {"a 32-bit value cut short reads its missing bytes as 0", name("A") + b({4, 0x34, 0x12}), true, 0x1234},
      {"a 16-bit value cut short", name("A") + b({3, 0x7F}), true, 0x7F},
      {"the data ends after the name", name("A"), false, 0},
      {"the data ends inside the name", b({5}) + "ab", false, 0},
      {"only end marks", b({0, 0, 0}), false, 0},
      {"a short byte value longer than the data", name("A") + b({6, 10}) + "abc", false, 0},
      {"a long byte value of 2 GB", name("A") + b({12}) + le32(0x7FFFFFFF) + "abc", false, 0},
      {"a negative long byte value", name("A") + b({12}) + le32(0xFFFFFFF0) + "abc", false, 0},
      {"a long byte value one past the end", name("A") + b({12}) + le32(4) + "abc", false, 0},
  };
  for (const auto& c : cases) {
    const std::string data = head + c.tail;
    tstr8* s = str__newtext(data);
    tstr8* bytes = str__new();
    int32_t pos = 0, v = 0;
    bool isnum = false;
    std::string nm;
    ASSERT_TRUE(str__readformentry(s, pos, nm, bytes, v, isnum));
    const int32_t before = pos;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(str__readformentry(s, pos, nm, bytes, v, isnum), c.ok) << c.what;
    EXPECT_EQ(v, c.value) << c.what;
    EXPECT_GE(pos, before) << c.what;  // the position never moves backwards
    EXPECT_EQ(str__len(bytes), 0) << c.what;
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1)) << c.what;
    // Past the end: false at once.
    pos = static_cast<int32_t>(data.size()) + 1;
    EXPECT_FALSE(str__readformentry(s, pos, nm, bytes, v, isnum));
    str__free(s);
    str__free(bytes);
  }

  // Arguments that hold no byte string, and one string as both source and destination.
  tstr8* s = str__newtext(head);
  tstr8* none = nullptr;
  int32_t pos = 0, v = 0;
  bool isnum = false;
  std::string nm;
  EXPECT_FALSE(str__readformentry(s, pos, nm, none, v, isnum));
  EXPECT_FALSE(str__readformentry(none, pos, nm, s, v, isnum));
  EXPECT_FALSE(str__readformentry(s, pos, nm, s, v, isnum));
  EXPECT_EQ(str__text(s), head);
  str__free(s);
  // A temporary source is freed by the call.
  tstr8* t = str__newtemptext(head);
  tstr8* bytes = str__new();
  EXPECT_TRUE(str__readformentry(t, pos, nm, bytes, v, isnum));
  EXPECT_EQ(t, nullptr);
  str__free(bytes);
}

}  // namespace
