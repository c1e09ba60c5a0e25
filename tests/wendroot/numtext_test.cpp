/*
 * Checks conversions between numbers and text: lenient parsing, decimal output that cuts instead
 * of rounding, digit grouping, byte sizes and hex. Tables fix the edge cases. Random values then
 * go out and back through matching pairs, or through two separate routes that must agree, with
 * constant seeds so that a failure repeats. Several expected texts depend on a long double more
 * precise than double. The final test compares the hex text with an outside tool through small
 * file helpers and is skipped where that tool is absent.
 */
#include "wendroot/numtext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "support/testutil.h"
#include "wendroot/num.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

// Digits are collected wherever they stand and other characters are passed over, so "1e5" reads as
// 15. A '-' anywhere in the integer part makes the result negative, and a second one does not
// cancel it: "12-3" is -123 and "--5" is -5.
TEST(numtext, parsing_is_lenient_and_reads_18_digits_from_the_right) {
  struct {
    const char* text;
    int32_t want;
  } ints[] = {
      {"", 0},
      {"0", 0},
      {"-12.9", -12},  // fraction ignored, not rounded
      {"12-", -12},
      {"12-3", -123},
      {"--5", -5},
      {"1,234", 1234},
      {"x7y", 7},
      {"1e5", 15},
      {" +42 ", 42},
      {"99999999999999999999", INT32_MAX},  // twenty nines: 18 read, then clamped
      {"-99999999999999999999", INT32_MIN},
      {"2147483648", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"abc", 0},
  };
  for (auto& c : ints) EXPECT_EQ(num__texttoint(c.text), c.want) << '"' << c.text << '"';

  // A 22-digit number reads only its last 18 digits.
  EXPECT_EQ(num__texttoint64("1234567890123456789012"), 567890123456789012LL);
  // The last 18 of the twenty nines are exactly num__limit64, and the sign still applies although
  // it stands before the dropped digits.
  EXPECT_EQ(num__texttoint64("-99999999999999999999"), -num__limit64);
  EXPECT_EQ(num__texttoint64raw("1e18"), 118);

  struct {
    const char* text;
    long double want;
  } floats[] = {
      {"3.25", 3.25L},
      {"-0.5", -0.5L},
      {"1.2.3", 1.0L + 2 * 0.1L + 3 * (0.1L * 0.1L)},  // the fraction '2.3' reads as digits 2 and 3
      {".5", 0.5L},
      {"7.", 7.0L},
      {"0.-5", 0.5L},  // a '-' in the fraction is ignored
  };
  // The comparison is exact, so the expected value for "1.2.3" is built from the same steps of 0.1
  // that the parser's rounding follows. The check after the loop confirms that it is 1.23 in
  // ordinary terms.
  for (auto& c : floats) EXPECT_EQ(num__texttofloat(c.text), c.want) << c.text;
  EXPECT_NEAR((double)num__texttofloat("1.2.3"), 1.23, 1e-15);
  // The digit counter is shared: 16 integer digits leave room for 2 fraction digits.
  EXPECT_EQ(num__texttofloat("1234567890123456.789"), num__texttofloat("1234567890123456.78"));
  // The second argument is the decimal mark and the third turns on reading of the fraction; the
  // random check below passes false to get integers only.
  EXPECT_EQ(num__parsenumber("1,5", ',', true), num__texttofloat("1.5"));

  // The integer reading agrees with the core parser on arbitrary byte texts.
  std::mt19937 rng(11);
  const char alphabet[] = "0123456789-.,e x\xA0";
  for (int i = 0; i < 5000; ++i) {
    std::string t;
    const int n = (int)(rng() % 30);
    // About one character in four is an arbitrary byte, possibly zero. The rest come from the
    // alphabet, so digits, signs and points are frequent; the - 1 leaves out the literal's closing
    // zero. Lengths up to 29 can exceed the 18 digits that are read.
    for (int k = 0; k < n; ++k) t += (rng() % 4 == 0) ? (char)rng() : alphabet[rng() % (sizeof alphabet - 1)];
    ASSERT_EQ(num__texttoint64raw(t), num__round64(num__parsenumber(t, '.', false))) << t;
  }

  EXPECT_FALSE(num__texttobool(""));
  EXPECT_FALSE(num__texttobool("0"));
  // Text without digits reads as 0 and is therefore false, whatever the word says.
  EXPECT_FALSE(num__texttobool("no"));
  EXPECT_TRUE(num__texttobool("-1"));
  EXPECT_TRUE(num__texttobool("7"));
}

TEST(numtext, float_text_cuts_digits_in_extended_precision) {
  struct {
    long double x;
    const char* full;
    const char* text;
  } cases[] = {
      {0.0L, "0", "0"},
      {2.5L, "2.5", "2.5"},
      {100.0L, "100", "100"},
      {-0.25L, "-0.25", "-0.25"},
      {0.1, "0.100000000000000005", "0.100000000000000005"},  // the double nearest 0.1
      {0.1L, "0.1", "0.1"},
      {1e17L, "100000000000000000", "100000000000000000"},
      {999999999999999999.0L, "999999999999999999", "999999999999999999"},
      {-123456.5L, "-123456.5", "-123456.5"},
      {1.0L / 3.0L, "0.333333333333333333", "0.333333333333333333"},
      {2.0L / 3.0L, "0.666666666666666666", "0.666666666666666666"},  // cut, not rounded
      {1e-20L, "0", "0"},
  };
  // Output stops after 18 decimal places and drops trailing zeros, so 1e-20 becomes "0". The row
  // written 0.1 without the L suffix is a double widened to long double, and its error shows up as
  // the final 5; 0.1L has none within those places.
  for (auto& c : cases) {
    EXPECT_EQ(num__floattotextfull(c.x), c.full) << (double)c.x;
    EXPECT_EQ(num__floattotext(c.x), c.text) << (double)c.x;
  }
  EXPECT_EQ(num__floattotextdec(2, 3.14159L), "3.14");
  EXPECT_EQ(num__floattotextdec(0, 3.9L), "3");
  EXPECT_EQ(num__floattotextdec(2, 0.1), "0.1");
  // Cutting 2.0004 to three places leaves 2.000, and the empty fraction disappears with its point.
  // The decimal count is an upper bound, not a fixed width.
  EXPECT_EQ(num__floattotextdec(3, 2.0004L), "2");
  // A negative count acts as 0.
  EXPECT_EQ(num__floattotextdec(-4, 2.75L), "2");
  EXPECT_EQ(num__floatinttotext(2.9L), "2");
  EXPECT_EQ(num__floatinttotext(-2.9L), "-2");
  EXPECT_EQ(num__formatfloat(',', true, 1.5L), "1,5");
  // Beyond the digit places the whole integer part is still given.
  EXPECT_EQ(num__floattotext(1e19L), "10000000000000000000");
}

TEST(numtext, integer_text_round_trips) {
  EXPECT_EQ(num__inttotext(0), "0");
  EXPECT_EQ(num__inttotext(INT32_MIN), "-2147483648");
  EXPECT_EQ(num__inttotext(INT32_MAX), "2147483647");
  EXPECT_EQ(num__int64totext(-num__limit64), "-999999999999999999");
  // Plain conversion is not held to num__limit64, unlike num__int64totextsep. The lowest value
  // also has no positive counterpart in int64_t, so it cannot simply be negated first.
  EXPECT_EQ(num__int64totext(INT64_MIN), "-9223372036854775808");

  std::mt19937_64 rng(7);
  for (int i = 0; i < 2000; ++i) {
    const int32_t v = (int32_t)rng();
    ASSERT_EQ(num__texttoint(num__inttotext(v)), v);
    // The integer path and the digit-by-subtraction formatter agree.
    ASSERT_EQ(num__inttotext(v), num__floatinttotext(v));
    // There are 2 * limit + 1 values from -limit to +limit, so the remainder shifted down by the
    // limit covers that range and no more. Values outside it would not survive the 18-digit
    // reader.
    const int64_t w = (int64_t)(rng() % (2 * (uint64_t)num__limit64 + 1)) - num__limit64;
    ASSERT_EQ(num__texttoint64(num__int64totext(w)), w);
    ASSERT_EQ(num__int64totext(w), num__floatinttotext((long double)w));
  }
  for (int32_t v : {INT32_MIN, INT32_MIN + 1, -1, 0, 1, INT32_MAX}) EXPECT_EQ(num__texttoint(num__inttotext(v)), v);
  for (int64_t v : {-num__limit64, num__limit64, (int64_t)1e17, (int64_t)-1e17}) EXPECT_EQ(num__texttoint64(num__int64totext(v)), v);
}

TEST(numtext, decimals_groups_and_padding) {
  struct {
    const char* text;
    int32_t decimals;
    bool thousands;
    const char* want;
  } dec[] = {
      {"3.14159", 2, false, "3.14"},      {"1234567.5", 3, true, "1,234,567.500"},
      {"7", 2, false, "7.00"},            {"7.999", 0, false, "7"},
      {"1.5", 12, false, "1.5000000000"},  // at most 10
      {"-1234", 1, true, "-1,234.0"},     {"999", 0, true, "999"},
      {"1000", 0, true, "1,000"},
      {"-0.5", 2, true, "-0.50"},  // the sign of a value between -1 and 0 survives the grouping
      {"-0.5", 2, false, "-0.50"},
  };
  // Works on the text itself: the fraction is cut or filled with zeros to the exact count, so
  // "1234567.5" with 3 gives "1,234,567.500" and "7.999" with 0 gives "7".
  for (auto& c : dec) EXPECT_EQ(num__formatdecimals(c.text, c.decimals, c.thousands), c.want) << c.text;

  struct {
    int32_t flag;
    int64_t v;
    const char* want;
  } sep[] = {
      {1, -1234567, "-1,234,567"},
      {0, 1234567, "1234567"},
      {2, 1234567, "1234567"},  // only exactly 1 groups
      {1, 999, "999"},
      {1, 1000, "1,000"},
      {1, 0, "0"},
      {1, INT64_MAX, "999,999,999,999,999,999"},
      {0, INT64_MIN, "-999999999999999999"},
  };
  // Values are first held to num__limit64, so INT64_MAX prints as eighteen nines and INT64_MIN as
  // the same with a minus.
  for (auto& c : sep) EXPECT_EQ(num__int64totextsep(c.flag, c.v), c.want) << c.v;
  EXPECT_EQ(num__int64tothousands(123456), "123,456");

  EXPECT_EQ(num__inttotextzeros(7, 3), "007");
  // The minus counts toward the width, and the zeros go in front of it: "-7" has two characters,
  // so width 4 adds two.
  EXPECT_EQ(num__inttotextzeros(-7, 4), "00-7");
  // A number longer than the width is never cut.
  EXPECT_EQ(num__inttotextzeros(12345, 3), "12345");
  EXPECT_EQ(num__inttotextzeros(1, 30), std::string(11, '0') + "1");  // at most 11 zeros
  EXPECT_EQ(num__int64totextzeros(5, 42), "00042");
  EXPECT_EQ(num__int64totextzeros(40, 1), std::string(20, '0') + "1");  // at most 20 zeros
  EXPECT_EQ(num__int64totextzeros(3, INT64_MAX), "999999999999999999");

  // Ten-thousandths.
  EXPECT_EQ(num__fixed4tocommas(12345670000LL), "1,234,567");
  // -12345675000 / 10000 is -1234567.5; this form drops unused decimals, while num__fixed4totext
  // below keeps the number asked for.
  EXPECT_EQ(num__fixed4tocommas(-12345675000LL), "-1,234,567.5");
  EXPECT_EQ(num__fixed4tothousands(" ", 10000000), "1 000");
  EXPECT_EQ(num__fixed4totext(2, false, 12345), "1.23");
  EXPECT_EQ(num__fixed4totext(2, true, 123456789), "12,345.67");
  EXPECT_EQ(num__fixed4totext(0, false, 5000), "0");
  // -5000 is -0.5. The integer part is 0 and has no sign of its own, so the minus must be carried
  // separately.
  EXPECT_EQ(num__fixed4totext(2, true, -5000), "-0.50");

  EXPECT_EQ(num__booltotext(true), "1");
  EXPECT_EQ(num__booltotextalt(false), "0");
  // The lowest byte comes first, whatever the value's sign.
  EXPECT_EQ(txt__int32tochars(0x04030201), std::string("\x01\x02\x03\x04", 4));
  EXPECT_EQ(txt__int32tochars(-1), std::string(4, '\xFF'));
}

TEST(numtext, byte_sizes_in_decimal_units) {
  struct {
    const char* unit;
    int32_t decimals;
    bool show;
    int64_t count;
    const char* want;
  } cases[] = {
      {"?", 3, true, 1500, "1.500 KB"},
      {"?", 3, true, 999, "999 b"},
      {"?", 3, true, 0, "0 b"},
      {"gb+", 3, true, 1500000, "0.001 GB"},
      {"mb", 3, true, 1234567, "1.234 MB"},
      {"mb", 3, true, 1234, "0.001 MB"},
      {"MB", 2, false, 1234567, "1.23"},  // unit text compared without case
      {"mb", 0, true, 1234567, "1 MB"},
      {"kb", 9, false, 1234, "1.234"},  // decimals at most 3
      {"?", 3, true, 1234567890, "1.234 GB"},
      {"?", 1, true, -1500, "-1.5 KB"},
      {"mb+", 3, true, 5000000000LL, "5.000 GB"},  // larger than the floor: chosen by size
      {"kb+", 3, true, 12, "0.012 KB"},
      {"eb", 3, true, 5, "0.000 EB"},
      {"xyz", 3, true, 1234, "1,234 b"},
      {"?", 3, true, num__limit64, "999.999 PB"},
  };
  // "?" takes the largest decimal unit that the size fills, a plain unit name is used as given,
  // and a trailing '+' makes the name a lower bound. Digits are cut: 1500000 as GB is 0.0015 and
  // shows as 0.001. Plain bytes have no decimals, and an unknown unit falls back to them, with
  // grouping.
  for (auto& c : cases) EXPECT_EQ(num__bytestext(c.unit, c.decimals, c.show, c.count), c.want) << c.unit << " " << c.count;
  // Always counts in bytes; the flag decides only whether the unit is shown.
  EXPECT_EQ(num__bytestextb(999, true), "999 b");
  EXPECT_EQ(num__bytestextb(1234567, false), "1,234,567");
  EXPECT_EQ(num__bytestextmb(1234567, true), "1.234 MB");
}

TEST(numtext, hex_digits_bytes_and_words) {
  const char* digits = "0123456789abcdefABCDEF";
  // Runs parallel to the digits string; 10 to 15 appear twice, for lower and upper case.
  const int32_t values[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15};
  for (int i = 0; digits[i]; ++i) EXPECT_EQ(num__hexdigit(digits[i]), values[i]) << digits[i];
  // A character that is not a hex digit gives 0, the same as '0', so the result cannot be used to
  // detect bad input.
  for (char c : {'g', 'G', ' ', '\0', '\xFF'}) EXPECT_EQ(num__hexdigitalt(c), 0);
  EXPECT_EQ(num__hextobyte("fF"), 255);
  // 'A' alone is taken as the high digit: 10 * 16 + 0 = 160.
  EXPECT_EQ(num__hextobyte("A"), 160);  // missing low digit counts 0
  EXPECT_EQ(num__hextobyte(""), 0);
  EXPECT_EQ(num__int32tohexle(0x12345678), "78563412");
  // -2 is 0xFFFFFFFE, and the lowest byte, FE, is written first.
  EXPECT_EQ(num__int32tohexle(-2), "FEFFFFFF");
  EXPECT_EQ(num__hextoint32le("78563412"), 0x12345678);
  // Two digits fill only the lowest byte; the missing ones count as zero.
  EXPECT_EQ(num__hextoint32le("ff"), 255);
  std::mt19937 rng(3);
  for (int i = 0; i < 500; ++i) {
    const int32_t v = (int32_t)rng();
    ASSERT_EQ(num__hextoint32le(num__int32tohexle(v)), v);
  }
}

TEST(numtext, hex_text_lines_and_lenient_decoding) {
  const std::string b("\x01\xAB", 2);
  EXPECT_EQ(txt__tohex(b, 0, true), "01AB");
  EXPECT_EQ(txt__tohex(b, 0, false), "01ab");
  EXPECT_EQ(txt__tohex(b, 2, true), "01\r\nAB\r\n");  // a break after the last byte too
  EXPECT_EQ(txt__tohex(b, 4, true), "01AB\r\n");
  // The width counts output characters, and a byte is never split. With width 3 the first line
  // closes once it has reached or passed 3, at four characters.
  EXPECT_EQ(txt__tohex(std::string("\x01\x02\x03", 3), 3, true), "0102\r\n03");
  EXPECT_EQ(txt__tohex("", 2, true), "");
  // Letters after f go on counting, so g is 16 and z is 35, while spaces, line breaks and '-' are
  // skipped. This is what lets text with line breaks decode unchanged.
  EXPECT_EQ(txt__fromhex("0g1"), std::string("\x10", 1));  // 'g' is 16, the odd '1' dropped
  EXPECT_EQ(txt__fromhex("41 42"), "AB");
  EXPECT_EQ(txt__fromhex("zz"), "S");  // (35 * 16 + 35) mod 256 = 83
  EXPECT_EQ(txt__fromhex("\r\n--"), "");

  std::string all;
  for (int i = 0; i < 256; ++i) all += (char)i;
  // All 256 byte values pass through with and without breaks. Width 7 is odd and gets lower case,
  // the others upper case.
  for (int w : {0, 2, 7, 64}) EXPECT_EQ(txt__fromhex(txt__tohex(all, w, w % 2 == 0)), all) << w;
}

namespace {
std::string readfile(const std::string& path) {
  // Binary mode passes CR, LF and zero bytes through untouched, which the byte-for-byte
  // comparisons need.
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
void writefile(const std::string& path, const std::string& bytes) {
  // The stream closes when the function returns, so the bytes are flushed before an outside
  // command opens the file.
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}
std::string withoutcr(std::string s) {
  std::string out;
  for (char c : s)
    if (c != '\r') out += c;
  return out;
}
}  // namespace

// Our hex text against the system's own base16 coder (coreutils), both ways.
TEST(numtext, hex_text_matches_the_system_base16_coder) {
  if (std::system("basenc --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "basenc not available";
  const std::string dir = tw__testdir("numtext_base16");
  std::mt19937 rng(5);
  // A line of 64 hex characters holds 32 bytes. 31 therefore ends on a short line and 32 on
  // exactly a full one; 1000 leaves 8 bytes over and 4096 fills 128 lines.
  for (size_t n : {1u, 31u, 32u, 1000u, 4096u}) {
    std::string bytes;
    for (size_t i = 0; i < n; ++i) bytes += (char)rng();
    writefile(dir + "/in.bin", bytes);
    // Their text, our reading (their lines end in LF, which our decoder skips).
    ASSERT_EQ(std::system(("basenc --base16 -w 64 " + dir + "/in.bin > " + dir + "/theirs.txt").c_str()), 0);
    const std::string theirs = readfile(dir + "/theirs.txt");
    EXPECT_EQ(txt__fromhex(theirs), bytes) << n;
    // Our text, line for line the same apart from CR; a break after the last byte only on a full line.
    std::string ours = withoutcr(txt__tohex(bytes, 64, true));
    // The tool ends its last line with LF in each case. Ours has none after a short line, as with
    // 31 bytes, so one is added there; with 32 bytes it already exists.
    if (ours.empty() || ours.back() != '\n') ours += '\n';
    EXPECT_EQ(ours, theirs) << n;
    // Our text, their reading.
    writefile(dir + "/ours.txt", txt__tohex(bytes, 64, true));
    // The -i option makes the tool ignore characters outside its alphabet, which it needs for the
    // CR in our line breaks.
    ASSERT_EQ(std::system(("basenc --base16 -d -i " + dir + "/ours.txt > " + dir + "/back.bin").c_str()), 0);
    EXPECT_EQ(readfile(dir + "/back.bin"), bytes) << n;
  }
}
