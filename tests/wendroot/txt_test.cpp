/*
 * Pins the text helpers on std::string: cutting, measuring, case, comparing, splitting, replacing,
 * trimming and command-line parameters. Tables of inputs and expected results run through one loop
 * each, with the awkward cases beside the plain ones. Positions count from 1 and 0 means not
 * found, except in the zero-based copy. Several helpers accept the same string as source and
 * destination, and separate checks cover that.
 */
#include "wendroot/txt.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/process.h"

using std::string;

TEST(txt, copy_delete_and_charat_clamp_positions) {
  // A position below 1 moves to 1 without shortening the count: -7 with count 2 still gives "ab".
  // The INT32_MAX rows catch an end computed as position plus count, which would overflow.
  struct {
    int32_t pos, count;
    const char* want;
  } copy[] = {{0, 3, "abc"}, {-7, 2, "ab"}, {5, 10, "ef"}, {1, 0, ""}, {2, -1, ""}, {6, 1, "f"},
              {7, 1, ""},    {1, 6, "abcdef"}, {3, INT32_MAX, "cdef"}, {INT32_MIN, 1, "a"}, {INT32_MAX, 1, ""}};
  for (auto& c : copy) {
    EXPECT_EQ(txt__copy("abcdef", c.pos, c.count), c.want) << c.pos << "," << c.count;
    // Subtracting 1 from INT32_MIN overflows a signed int, so that row is left out for the
    // zero-based form.
    if (c.pos > INT32_MIN) {
      EXPECT_EQ(txt__copy0("abcdef", c.pos - 1, c.count), c.want) << c.pos << "," << c.count;
    }
  }
  EXPECT_EQ(txt__copy0("abcdef", 1, 2), "bc");
  EXPECT_EQ(txt__copy("", 1, 5), "");

  string s = "abcdef";
  s = txt__copysafe(s, 2, 3);  // the destination may be the source
  EXPECT_EQ(s, "bcd");

  struct {
    int32_t pos, count;
    const char* want;
  } del[] = {{1, 2, "cdef"}, {0, 1, "bcdef"}, {5, 10, "abcd"}, {3, 0, "abcdef"}, {7, 1, "abcdef"}, {2, INT32_MAX, "a"}};
  for (auto& c : del) {
    string t = "abcdef";
    // The result is true even where nothing is removed, as with a count of 0 or a position past
    // the end.
    EXPECT_TRUE(txt__delete(t, c.pos, c.count));
    EXPECT_EQ(t, c.want) << c.pos << "," << c.count;
  }

  EXPECT_EQ(txt__charat("abc", 0), 'a');
  EXPECT_EQ(txt__charat("abc", 3), 'c');
  // Past the end the answer is a zero byte, the same as for a zero byte stored in the text.
  EXPECT_EQ(txt__charat("abc", 4), '\0');
  EXPECT_EQ(txt__charat("", 1), '\0');
  EXPECT_EQ(txt__poschar("abcb", 'b'), 2);
  EXPECT_EQ(txt__poschar("abc", 'z'), 0);
  // The explicit length 3 keeps the zero byte; built from the bare literal, the string would end
  // at "a".
  EXPECT_EQ(txt__poschar(string("a\0b", 3), '\0'), 2);
  EXPECT_TRUE(txt__haschar("abc", 'c'));
  EXPECT_TRUE(txt__hasanychar("abc", "xyc"));
  EXPECT_FALSE(txt__hasanychar("abc", ""));
  EXPECT_FALSE(txt__hasanychar("", "abc"));
}

TEST(txt, lengths_defaults_and_fills) {
  EXPECT_EQ(txt__len(""), 0);
  EXPECT_EQ(txt__len(string("a\0b", 3)), 3);
  EXPECT_EQ(txt__len64("abcd"), 4);
  EXPECT_EQ(txt__pcharlen("abc"), 3);
  EXPECT_EQ(txt__pcharlen(nullptr), 0);

  string s = "abc";
  EXPECT_TRUE(txt__setlen(s, 5));
  // Growing pads with zero bytes, and a negative length below counts as 0.
  EXPECT_EQ(s, string("abc\0\0", 5));
  EXPECT_TRUE(txt__setlen(s, 2));
  EXPECT_EQ(s, "ab");
  EXPECT_TRUE(txt__setlen(s, -3));
  EXPECT_EQ(s, "");

  s = "";
  txt__setdefault(s, "x");
  EXPECT_EQ(s, "x");
  txt__setdefault(s, "y");
  EXPECT_EQ(s, "x");
  EXPECT_EQ(txt__ordefault("", "f"), "f");
  EXPECT_EQ(txt__ordefault("t", "f"), "t");
  EXPECT_EQ(txt__iftrue("t", false), "");
  EXPECT_EQ(txt__iftrue("t", true), "t");

  // Filling replaces the old content "x" instead of adding to it.
  EXPECT_TRUE(txt__fillchars(s, 3, '*'));
  EXPECT_EQ(s, "***");
  EXPECT_TRUE(txt__fillchars(s, -1, '*'));
  EXPECT_EQ(s, "");
  EXPECT_EQ(txt__repeatchar(4, '\0'), string(4, '\0'));
  EXPECT_EQ(txt__repeatchar(0, 'x'), "");
}

TEST(txt, case_rules_are_ascii_only) {
  // Holds each byte value at the index equal to it, so the loop can work out the expected byte
  // from i alone.
  const string all = [] {
    string s;
    for (int i = 0; i < 256; ++i) s += (char)i;
    return s;
  }();
  const string lo = txt__lower(all), up = txt__upper(all);
  for (int i = 0; i < 256; ++i) {
    // Plain char may be signed, and bytes above 127 would then compare as negative numbers.
    EXPECT_EQ((unsigned char)lo[i], (i >= 'A' && i <= 'Z') ? i + 32 : i) << i;
    EXPECT_EQ((unsigned char)up[i], (i >= 'a' && i <= 'z') ? i - 32 : i) << i;
  }
  // The literals are split after \xDF because a hex escape would take the following e or E as
  // another digit. The pairs @ and `, [ and { differ by 32 just as letters do, so a bare bit flip
  // would wrongly match them.
  struct {
    const char *a, *b;
    bool nocase, exact;
  } eq[] = {
      {"Stra\xDF" "e", "STRA\xDF" "E", true, false},  // the sharp s has no case of its own
      {"\xE9", "\xC9", false, false},                 // accented letters above 127 have no case
      {"abc", "abc", true, true},
      {"abc", "abcd", false, false},
      {"", "", true, true},
      {"@[`{", "@[`{", true, true},
      {"@", "`", false, false},  // neighbours of the letters are not letters
      {"[", "{", false, false},
  };
  for (auto& c : eq) {
    EXPECT_EQ(txt__equalnocase(c.a, c.b), c.nocase) << c.a << " " << c.b;
    EXPECT_EQ(txt__equal(c.a, c.b, true), c.exact) << c.a << " " << c.b;
    EXPECT_EQ(txt__equalcharsnocase(c.a, c.b), c.nocase);
  }
}

// The first differing byte decides, taken as unsigned: 255 - 1 = 254. Length counts only when one
// text is the start of the other, so "b" against "abc" gives 98 - 97 = 1, but "" against "abcde"
// gives -5.
TEST(txt, compare_gives_byte_or_length_difference) {
  struct {
    string a, b;
    int32_t want;
  } cases[] = {
      {"abc", "abd", -1}, {"ab", "abc", -1},       {"abc", "ab", 1},           {"abc", "abc", 0},
      {"", "", 0},        {"a", "", 1},            {"\xFF", "\x01", 254},      {"\x01", "\xFF", -254},
      {"b", "abc", 1},    {"", "abcde", -5},       {string("a\0b", 3), string("a\0c", 3), -1},
  };
  for (auto& c : cases) EXPECT_EQ(txt__compare(c.a, c.b), c.want) << c.a << " / " << c.b;
}

TEST(txt, prefix_and_split) {
  // Both outputs start with stale values, since a failed match must clear them too.
  string rest = "old";
  int32_t n = 99;
  EXPECT_TRUE(txt__afterprefix("Width=120", "width=", rest, n));
  EXPECT_EQ(rest, "120");
  EXPECT_EQ(n, 120);
  EXPECT_TRUE(txt__afterprefix("abc", "", rest, n));
  EXPECT_EQ(rest, "abc");
  EXPECT_EQ(n, 0);
  EXPECT_FALSE(txt__afterprefix("ab", "abc", rest, n));
  EXPECT_EQ(rest, "");
  EXPECT_EQ(n, 0);
  string t = "x:-7";
  EXPECT_TRUE(txt__afterprefix(t, "X:", t, n));  // rest may be the text itself
  EXPECT_EQ(t, "-7");
  EXPECT_EQ(n, -7);

  // The first separator splits, so "a=b=c" leaves "b=c" behind it. With no separator the whole
  // text goes to the after part and the before part is emptied.
  struct {
    const char* text;
    bool found;
    const char *before, *after;
  } split[] = {{"key=value", true, "key", "value"}, {"novalue", false, "", "novalue"}, {"=x", true, "", "x"},
               {"a=", true, "a", ""},               {"a=b=c", true, "a", "b=c"},        {"", false, "", ""}};
  for (auto& c : split) {
    string before = "?", after = "?";
    EXPECT_EQ(txt__splitat(c.text, '=', before, after), c.found) << c.text;
    EXPECT_EQ(before, c.before) << c.text;
    EXPECT_EQ(after, c.after) << c.text;
  }
  // Either output may be the text itself.
  string kv = "key=value", value;
  EXPECT_TRUE(txt__splitat(kv, '=', kv, value));
  EXPECT_EQ(kv, "key");
  EXPECT_EQ(value, "value");
  string name, v2 = "k=v";
  EXPECT_TRUE(txt__splitat(v2, '=', name, v2));
  EXPECT_EQ(name, "k");
  EXPECT_EQ(v2, "v");
  string solo = "solo";
  // The text is also the output to be emptied, so its content has to reach value before it is
  // cleared.
  EXPECT_FALSE(txt__splitatsafe(solo, '=', solo, value));
  EXPECT_EQ(solo, "");
  EXPECT_EQ(value, "solo");
}

TEST(txt, replacing_never_searches_inserted_text) {
  // Searching goes on behind each replacement; rescanning the "aa" put in for "a" would never end.
  // In "aaa" the first two letters become "b" and the last stays, giving "ba".
  struct {
    const char *text, *find, *repl, *want;
    bool changed;
  } cases[] = {
      {"aaa", "a", "aa", "aaaaaa", true}, {"aaa", "aa", "b", "ba", true}, {"abc", "", "x", "abc", false},
      {"abc", "d", "x", "abc", false},   {"abcabc", "bc", "", "aa", true}, {"", "a", "b", "", false},
      {"aXbX", "X", "XX", "aXXbXX", true},
  };
  for (auto& c : cases) {
    string s = c.text;
    EXPECT_EQ(txt__replaceall(s, c.find, c.repl), c.changed) << c.text;
    EXPECT_EQ(s, c.want) << c.text;
  }
  EXPECT_EQ(txt__replacechar("a.b.c", '.', '/'), "a/b/c");
  string s = "a.b";
  txt__replacecharinplace(s, '.', '\0');
  EXPECT_EQ(s, string("a\0b", 3));
}

TEST(txt, trimming_and_removing) {
  // Joined from separate literals because \x01 followed directly by a would read as the single
  // byte 0x1A.
  const string mixed = string("\t \x01") + "a b" + "\xA0\r\n\xA0";
  EXPECT_EQ(txt__trim(mixed), "a b");
  // False trims the front, true the end.
  EXPECT_EQ(txt__trimside(mixed, false), string("a b\xA0\r\n\xA0"));
  EXPECT_EQ(txt__trimside(mixed, true), string("\t \x01" "a b"));
  EXPECT_EQ(txt__trim(" \xA0 "), "");
  EXPECT_EQ(txt__trimside(" \t ", true), "");
  EXPECT_EQ(txt__trim("\xA1x\x7F"), "\xA1x\x7F");  // only bytes <= 32 and 160 are blanks

  EXPECT_EQ(txt__removechar("banana", 'a'), "bnn");
  string s = "banana";
  // False comes back although both n's were removed, so the result does not say whether the text
  // changed.
  EXPECT_FALSE(txt__removecharinplace(s, 'n'));
  EXPECT_EQ(s, "baaa");
  // Tab, zero, CR, LF and 0x1F go; the space (32) and 0x7F stay.
  s = string("a\tb\0c\r\n\x1F d\x7F", 11);
  EXPECT_FALSE(txt__removecontrols(s));
  EXPECT_EQ(s, "abc d\x7F");
}

TEST(txt, command_line_parameters) {
  char a0[] = "./tunewick", a1[] = "first", a2[] = "";
  char* argv[] = {a0, a1, a2};
  plat__setargs(3, argv);
  // Parameter 0 is the program's full path in Windows form, not what the shell passed.
  const std::string self = txt__param(0);
  EXPECT_EQ(self.substr(0, 3), "C:\\");
  // The path names the running test program although the argument list says "./tunewick", so entry
  // 0 of that list is not used.
  EXPECT_NE(self.find("t_wendroot_txt_test"), std::string::npos) << self;
  EXPECT_EQ(txt__param(-5), self);
  EXPECT_EQ(txt__param1(), "first");
  // An empty argument and one that was not given both read as "", so a caller cannot tell them
  // apart.
  EXPECT_EQ(txt__param(2), "");
  EXPECT_EQ(txt__param(3), "");
  EXPECT_EQ(txt__param(256), "");
  EXPECT_EQ(txt__param(INT32_MAX), "");
}
