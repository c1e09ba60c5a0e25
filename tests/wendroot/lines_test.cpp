/*
 * Runs text helpers over inputs with known results: splitting text into lines, filtering line
 * lists, recognising URL prefixes, and matching and ordering masks. Both line readers are driven
 * the same way: the caller keeps a position, each successful call hands back one line and moves
 * the position on, and a false result ends the loop.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wendroot/lines.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {

// Memory comes through the binder, which is started once per process.
const int started = (win__apistart(), 0);

// Passes the same position back on each call, so the reader carries on where it stopped. A last
// line without an ending is still delivered, while an ending at the very end of the text adds no
// empty line after it.
std::vector<std::string> alllines(const std::string& text) {
  std::vector<std::string> out;
  std::string line;
  int32_t pos = 0;  // below 1 counts as 1
  while (txt__nextline(text, line, static_cast<int32_t>(text.size()), pos)) out.push_back(line);
  return out;
}

}  // namespace

TEST(Lines, TextLinesEndAtCrLfAndTheirPairs) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  // CR LF and LF CR each make one ending, but LF LF makes two. So "a\n\r\n\rb" holds two endings
  // and gives one empty line between a and b. The entry with a zero byte passes its length,
  // because a string built from the bare literal would stop at that byte.
  const Case cases[] = {
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\r", {"a"}},
      {"\n", {""}},
      {"\r\n\n", {"", ""}},
      {"x", {"x"}},
      {"", {}},
      {"a\n\r\n\rb", {"a", "", "b"}},
      {std::string("n\0l\nz", 5), {std::string("n\0l", 3), "z"}},
  };
  for (const auto& c : cases) EXPECT_EQ(alllines(c.text), c.lines) << c.text;

  std::string line = "stale";
  int32_t pos = 3;
  // Positions count from 1 here: starting at 3 with a length of 4 yields the third and fourth
  // bytes and leaves the position at 5, one past the limit.
  EXPECT_TRUE(txt__nextline("abcdef", line, 4, pos));  // the given length bounds the text
  EXPECT_EQ(line, "cd");
  EXPECT_EQ(pos, 5);
  EXPECT_FALSE(txt__nextline("abcdef", line, 4, pos));
  EXPECT_EQ(line, "");
  pos = 1;
  EXPECT_TRUE(txt__nextline("abc", line, 99999, pos));  // a length past the text is cut to it
  EXPECT_EQ(line, "abc");
  EXPECT_EQ(pos, 4);
}

TEST(Lines, ByteStringLinesLeaveTheVariablesAlone) {
  tstr8* src = str__newtext("a\r\nb\n\rc");
  tstr8* line = str__new();
  int32_t pos = 0;
  std::vector<std::string> got;
  std::vector<int32_t> positions;
  while (str__nextline(src, line, pos)) {
    got.push_back(line->text());
    positions.push_back(pos);
  }
  EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "c"}));
  // These positions are offsets counted from 0: b starts at 3, c at 6, and the text ends at 7.
  // txt__nextline counts from 1, so a position from one reader does not fit the other.
  EXPECT_EQ(positions, (std::vector<int32_t>{3, 6, 7}));
  EXPECT_NE(src, nullptr);
  EXPECT_NE(line, nullptr);
  str__free(src);
  str__free(line);
}

TEST(Lines, UniqueAndFirstLines) {
  const std::string text = "x\r\nX\r\n x\r\n\r\n";
  // Comparison ignores case and the first spelling stays. The first flag drops empty lines, the
  // second sorts, and the third trims, which makes " x" a duplicate of "x".
  EXPECT_EQ(txt__uniquelines(text, true, false, true), "x\r\n");
  EXPECT_EQ(txt__uniquelines(text, true, false, false), "x\r\n x\r\n");
  EXPECT_EQ(txt__uniquelines(text, false, false, false), "x\r\n x\r\n\r\n");
  EXPECT_EQ(txt__uniquelines("b\na\nB\nc", false, true, false), "a\r\nb\r\nc\r\n");
  EXPECT_EQ(txt__uniquelines("", true, true, true), "");

  EXPECT_EQ(txt__firstlines("a\nb\r\nc", 2), "a\r\nb\r\n");
  // Asking for more lines than there are adds no padding, and the last line gains a CR LF it did
  // not have.
  EXPECT_EQ(txt__firstlines("a\nb", 5), "a\r\nb\r\n");
  EXPECT_EQ(txt__firstlines("a\nb", 0), "");
  EXPECT_EQ(txt__firstlines("", 3), "");
}

TEST(Lines, UrlPrefixes) {
  struct Case {
    const char* text;
    bool mail, expect;
  };
  const Case cases[] = {
      {"HTTP://x", false, true},   {"https://a", false, true}, {"ftp://a", false, true},
      {"FtPs://a", false, true},   {"mailto:x", false, false}, {"mailto:x", true, true},
      {"http:/x", false, false},   {"", true, false},          {" http://x", false, false},
      {"file://x", true, false},
  };
  for (const auto& c : cases) EXPECT_EQ(txt__isurl(c.text, c.mail), c.expect) << c.text << c.mail;
}

TEST(Masks, MatchTable) {
  struct Case {
    const char* name;
    const char* mask;
    bool expect;
  };
  // The part before the first star must start the name, the part after the last star must end it,
  // and whatever stands between those stars must occur in the middle as it is. "ab*b" therefore
  // needs at least three bytes, so "ab" fails and "abb" passes. An empty name fails even against
  // "*".
  const Case cases[] = {
      {"Photo.JPG", "*.jpg", true},
      {"a.jpg", "b*", false},
      {"ab", "ab*b", false},  // the suffix may not overlap the prefix
      {"abb", "ab*b", true},
      {"abc", "abc", true},
      {"abc", "ab", false},
      {"ABC", "abc", true},
      {"x", "*", true},
      {"", "*", false},
      {"x", "", false},
      {"abc", "a*b*c", true},
      {"ac", "a*b*c", false},
      {"axxbyyc", "a*b*c", true},
      {"a*b", "a*b", true},
      {"abxc", "a*b*x*c", false},     // the middle "b*x" is matched literally
      {"ab*xc", "a*b*x*c", true},
      {"a.txt", "?.txt", false},      // '?' is an ordinary character
      {"?.txt", "?.TXT", true},
      {"readme", "read*me", true},
      {"readme", "*me*", true},
      {"readme", "**", true},
      {"r", "r**", true},
      {"abcab", "ab*ab", true},
      {"abab", "*ba*", true},
      {"abab", "*bb*", false},
      {"\xE9t\xE9", "\xC9*", false},  // no case outside ASCII
  };
  for (const auto& c : cases) EXPECT_EQ(txt__matchmask(c.name, c.mask), c.expect) << c.name << " / " << c.mask;

  EXPECT_TRUE(txt__matchmasks("x.png", "*.jpg;;*.png"));
  EXPECT_FALSE(txt__matchmasks("x.gif", "*.jpg;;*.png;"));
  EXPECT_FALSE(txt__matchmasks("x.gif", ""));
  EXPECT_TRUE(txt__matchmasks("x.gif", ";*"));
}

TEST(Masks, DisplayOrder) {
  // Masks ending in "+" come first in their input order, then the ordinary ones in byte order ("B"
  // before "a"), then each "*". Empty parts vanish, duplicates stay, and every mask in the result
  // ends with a semicolon.
  EXPECT_EQ(txt__sortmasks("*;b.x;a.x;c+"), "c+;a.x;b.x;*;");
  EXPECT_EQ(txt__sortmasks("z+;;B;a;*;a+;*"), "z+;a+;B;a;*;*;");
  EXPECT_EQ(txt__sortmasks(""), "");
  EXPECT_EQ(txt__sortmasks(";;"), "");
}
