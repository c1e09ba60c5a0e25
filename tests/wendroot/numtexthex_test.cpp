// Hex text over byte-string variables: both kinds of byte string, temporaries, and one string as
// both source and target.
#include <gtest/gtest.h>

#include <string>

#include "wendroot/numtext.h"
#include "wendroot/str.h"
#include "wendroot/track.h"
#include "wendwin/binder.h"

namespace {
// Hex encoding and decoding are run here between byte-string variables, and each result is
// compared with literal text or with txt__tohex. The initializer of started calls win__apistart
// while statics are set up, before a test body runs. Strings are passed as variables because a
// call may free a temporary source and set the caller's pointer to null.
const int started = (win__apistart(), 0);
}

TEST(numtexthex, encodes_and_decodes_plain_and_paged_strings) {
  tstr8* src = str__newtext(std::string("\x01\xAB", 2));
  tstr8* dst = str__newtext("old content");
  ASSERT_TRUE(txt__hexencodebuf(src, dst, 2, true));
  EXPECT_EQ(dst->text(), "01\r\nAB\r\n");
  ASSERT_TRUE(txt__hexencodebuf(src, dst, 0, false));
  EXPECT_EQ(dst->text(), "01ab");

  tstr9* paged = str__new9();
  std::string big;
  // Multiplying by 7 runs through all 256 byte values before repeating. At 64 digits a line, each
  // line holds 32 bytes, so the text has 625 lines.
  for (int i = 0; i < 20000; ++i) big += (char)(i * 7);  // crosses the 8 KB pages
  ASSERT_TRUE(paged->settext(big));
  tstr9* hex = str__new9();
  ASSERT_TRUE(txt__hexencodebuf(paged, hex, 64, true));
  EXPECT_EQ(hex->text(), txt__tohex(big, 64, true));
  // The input still has its line breaks, so decoding must pass over them to give back the same
  // 20000 bytes.
  ASSERT_TRUE(txt__hexdecodebuf(hex, dst));
  EXPECT_EQ(dst->text(), big);

  // Three characters give one byte, 0x10: the last digit has no partner and becomes the high half,
  // and the 0 before g leaves no byte.
  ASSERT_TRUE(dst->settext("0g1"));
  ASSERT_TRUE(txt__hexdecodebuf(dst, src));
  EXPECT_EQ(src->text(), std::string("\x10", 1));

  obj__freeandnil(src);
  obj__freeandnil(dst);
  obj__freeandnil(paged);
  obj__freeandnil(hex);
}

TEST(numtexthex, one_string_as_source_and_target) {
  tstr8* s = str__newtext("AB");
  // Source and target share one buffer, so the input must be read before it is replaced. The bytes
  // 0x41 0x42 become the text 4142.
  ASSERT_TRUE(txt__hexencodebuf(s, s, 0, true));
  EXPECT_EQ(s->text(), "4142");
  ASSERT_TRUE(txt__hexdecodebuf(s, s));
  EXPECT_EQ(s->text(), "AB");
  obj__freeandnil(s);
}

TEST(numtexthex, temporaries_are_freed_and_missing_strings_fail) {
  const int32_t before = track__count(track__str8);
  tstr8* out = str__new();
  tstr8* tmp = str__newtemptext("hi");
  ASSERT_TRUE(txt__hexencodebuf(tmp, out, 0, false));
  EXPECT_EQ(tmp, nullptr);  // the temporary source was released and freed
  EXPECT_EQ(out->text(), "6869");

  tstr8* none = nullptr;
  EXPECT_FALSE(txt__hexencodebuf(none, out, 0, false));
  EXPECT_EQ(out->text(), "6869");  // untouched
  EXPECT_FALSE(txt__hexdecodebuf(out, none));
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(out->text(), "6869");
  obj__freeandnil(out);
  EXPECT_EQ(track__count(track__str8), before);
}
