// Code pages against outside references made at run time (glibc's iconv and Python's cp1252
// codec), the lenient UTF-8 reader on damaged input, and the edge cases of the single-character
// routines.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/testutil.h"
#include "wenddoc/codepage.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {

const int started = (win__apistart(), 0);

bool undefinedbyte(int b) { return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D; }

// A byte string holding exactly the bytes (no spare room, so the sanitizer sees any over-read).
struct tbuf {
  tstr8* s = nullptr;
  explicit tbuf(const std::string& bytes = "") { s = str__newtext(bytes); }
  ~tbuf() { obj__freeandnil(s); }
  std::string text() const { return s->text(); }
};

std::string utf8tocp1252(const std::string& in, int32_t* count = nullptr) {
  tbuf src(in), dst;
  int32_t c = -1;
  EXPECT_TRUE(cp__utf8tocp1252(src.s, dst.s, c));
  if (count) *count = c;
  return dst.text();
}

std::string cp1252toutf8(const std::string& in, bool bom = false) {
  tbuf src(in), dst;
  EXPECT_TRUE(cp__cp1252toutf8x(src.s, dst.s, bom));
  return dst.text();
}

std::string allbytes() {
  std::string s;
  for (int b = 0; b < 256; ++b) s.push_back(static_cast<char>(b));
  return s;
}

TEST(CodePage, EveryDefinedByteToUtf8EqualsIconv) {
  const std::string dir = tw__testdir("codepage_iconv");
  tw__writeall(dir + "/all.bin", allbytes());
  std::string definedbytes;
  for (int b = 0; b < 256; ++b)
    if (!undefinedbyte(b)) definedbytes.push_back(static_cast<char>(b));
  tw__writeall(dir + "/defined.bin", definedbytes);
  // Each byte becomes one character: iconv's output split at lead bytes gives each byte's UTF-8.
  const std::string ref = tw__capture("iconv -f CP1252 -t UTF-8 " + dir + "/defined.bin");
  std::vector<std::string> chars;
  for (char c : ref) {
    if ((uint8_t(c) & 0xC0) != 0x80) chars.emplace_back();
    ASSERT_FALSE(chars.empty());
    chars.back().push_back(c);
  }
  ASSERT_EQ(chars.size(), definedbytes.size());
  for (size_t i = 0; i < chars.size(); ++i) {
    const std::string one(1, definedbytes[i]);
    EXPECT_EQ(cp1252toutf8(one), chars[i]) << "byte " << int(uint8_t(definedbytes[i]));
    std::string text;
    EXPECT_TRUE(cp__cp1252toutf8text(one, text));
    EXPECT_EQ(text, chars[i]);
  }
  // The buffer routine drops the undefined bytes, as iconv does when told to skip what it cannot
  // convert; and the UTF-8 comes back to the same bytes.
  const std::string all = tw__capture("iconv -c -f CP1252 -t UTF-8 " + dir + "/all.bin");
  EXPECT_EQ(cp1252toutf8(allbytes()), all);
  std::string defined;
  for (int b = 0; b < 256; ++b)
    if (!undefinedbyte(b)) defined.push_back(static_cast<char>(b));
  int32_t count = -1;
  EXPECT_EQ(utf8tocp1252(all, &count), defined);
  EXPECT_EQ(count, 0);
}

TEST(CodePage, EveryCodePointToCp1252EqualsPythonReplace) {
  // Python's encoder with "replace", one byte per code point (surrogates encode as "?" too).
  const std::string dir = tw__testdir("codepage_python");
  const std::string script = dir + "/enc.py";
  tw__writeall(script,
               "import sys\n"
               "out = bytearray()\n"
               "for c in range(0x110000):\n"
               "    b = chr(c).encode('cp1252', 'replace')\n"
               "    out += b if len(b) == 1 else b'!'\n"
               "sys.stdout.buffer.write(bytes(out))\n");
  const std::string ref = tw__capture("/usr/bin/python3 " + script);
  ASSERT_EQ(ref.size(), 0x110000u);
  int mismatches = 0;
  for (int32_t c = 0; c < 0x110000; ++c) {
    uint8_t b = 0;
    bool replaced = true;
    const bool ok = cp__tocp1252flag(c, b, replaced);
    if (c == 0x2011) {
      // The non-breaking hyphen is written as a plain hyphen.
      EXPECT_TRUE(ok && b == '-' && !replaced);
      continue;
    }
    if (c >= 0x80 && c <= 0x9F) {
      // Kept as they are: C1 code points go straight to the bytes of the same value.
      EXPECT_EQ(ok, !undefinedbyte(c)) << c;
      if (ok) {
        EXPECT_EQ(b, c);
      }
      continue;
    }
    const uint8_t want = static_cast<uint8_t>(ref[c]);
    if (!ok || b != want) {
      if (++mismatches < 10) ADD_FAILURE() << "U+" << std::hex << c << ": " << int(b) << " python " << int(want);
    }
    // "?" reported as a replacement exactly where the code page lacks the character.
    EXPECT_EQ(replaced, want == '?' && c != '?') << std::hex << c;
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(CodePage, Utf8TextRoundTripsAndCountsReplacements) {
  std::string u;
  int32_t lacking = 0;
  for (int32_t c : {0x41, 0xE9, 0x20AC, 0x4E2D, 0x1F600, 0x2011, 0x0152, 0x3B1}) {
    cp__utf8encodetext(u, c);
    uint8_t b;
    bool replaced;
    cp__tocp1252flag(c, b, replaced);
    lacking += replaced;
  }
  int32_t count = -1;
  EXPECT_EQ(utf8tocp1252(u, &count), std::string("A\xE9\x80?" "?-\x8C?"));
  EXPECT_EQ(count, lacking);
  EXPECT_EQ(count, 3);
  std::string t;
  EXPECT_TRUE(cp__utf8tocp1252text(u, t, count));
  EXPECT_EQ(t, std::string("A\xE9\x80?" "?-\x8C?"));
}

TEST(CodePage, MalformedUtf8StaysInsideTheBuffer) {
  struct tcase {
    std::string in, out;
  };
  const tcase cases[] = {
      {"\xC3\xA9", "\xE9"},                 // a real sequence
      {"\xE9", "\xE9"},                     // a lead byte with nothing after it stands for itself
      {"a\xE9", "a\xE9"},                   // the same at the very end
      {"\xE2\x82", "\xE2\x82"},             // cut off by the end: each byte stands for itself
      {"\xF0\x9F\x98", "\xF0\x9F\x98"},     // a four-byte lead cut off
      {"\x80\xBF", "\x80\xBF"},             // stray continuation bytes
      {"\xF8\x80\x80\x80", "?"},            // 0xF8 is read as a four-byte lead: beyond the code page
      {"\xFF", "\xFF"},                     // at the end: stands for itself
      {"A\x81", "A"},                       // 0x81 falls back to code 129, which is dropped
      {"\xEF\xBB\xBF", ""},                 // only a mark
      {"\xEF\xBB\xBFx", "x"},
      {"\xC2\x80", "\x80"},                 // U+0080, a control 1252 has no letter for, keeps its byte 128
      {"\xC1\x81", "A"},                    // overlong forms decode to their value (0x41)
      {"\xC3\xC3", "?"},                    // a continuation byte is only tested for its top bit: U+0103
      {"", ""},
  };
  for (const tcase& c : cases) EXPECT_EQ(utf8tocp1252(c.in), c.out) << "input of " << c.in.size() << " bytes";
  // Every two- and three-byte combination of interesting bytes, each in an exact-size buffer.
  const uint8_t interesting[] = {0x41, 0x80, 0xBF, 0xC0, 0xC3, 0xE0, 0xE2, 0xF0, 0xF8, 0xFF};
  for (uint8_t a : interesting)
    for (uint8_t b : interesting)
      for (uint8_t c : interesting) {
        for (int len = 1; len <= 3; ++len) {
          std::string in;
          in.push_back(char(a));
          if (len > 1) in.push_back(char(b));
          if (len > 2) in.push_back(char(c));
          const std::string out = utf8tocp1252(in);
          EXPECT_LE(out.size(), in.size());
          tbuf src(in), dst;
          int32_t n = 0;
          EXPECT_TRUE(cp__utf8toascii(src.s, dst.s, n));
          for (char ch : dst.text()) EXPECT_LT(uint8_t(ch), 128);
        }
      }
}

// Long texts go through the bulk paths in 64-byte windows: every byte of a damaged or unusual
// sequence must come out as it does alone at the end of a short text, wherever the sequence
// stands and whatever well-formed text surrounds it.
TEST(CodePage, Utf8SequencesReadTheSameAnywhereInALongText) {
  struct tcase {
    std::string in, cp1252;
    int32_t replaced;
    std::string ascii;
    int32_t approximated;
  };
  const tcase cases[] = {
      {"\xC3\xA9", "\xE9", 0, "e", 1},
      {"\xE9", "\xE9", 0, "e", 1},                          // a lead byte followed by ASCII stands for itself
      {"\xE2\x82", "\xE2\x82", 0, "a'", 2},                 // a cut-off sequence: each byte for itself
      {"\xF0\x9F\x98", "\xF0\x9F\x98", 0, "?Y~", 3},
      {"\xF0\x80\x80", "\xF0\x80\x80", 0, "???", 3},
      {"\x80\xBF", "\x80\xBF", 0, "??", 2},                 // stray continuation bytes
      {"\xFF", "\xFF", 0, "y", 1},
      {"\x81", "", 0, "", 0},                               // an undefined byte standing for itself is dropped
      {"\xE2\x82\xAC\x81", "\x80", 0, "?", 1},
      {"\xF8\x80\x80\x80", "?", 1, "?", 1},                 // a four-byte form beyond U+10FFFF
      {"\xF4\x90\x80\x80", "?", 1, "?", 1},
      {"\xC3\xC3", "?", 1, "?", 1},                         // only the top bit of a continuation byte counts
      {"\xC2\x80", "\x80", 0, "?", 1},                      // U+0080 to byte 128
      {"\xC2\x81", "", 0, "", 0},                           // the C1 code points of the undefined bytes are dropped
      {"\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D", "", 0, "", 0},
      {"\xC2\xA0", "\xA0", 0, " ", 1},
      {"\xC1\x81", "A", 0, "A", 0},                         // overlong forms decode to their value
      {"\xC0\x80", std::string(1, '\0'), 0, std::string(1, '\0'), 0},
      {"\xE0\x80\x80", std::string(1, '\0'), 0, std::string(1, '\0'), 0},
      {"\xE0\x82\x80", "\x80", 0, "?", 1},
      {"\xE0\x82\x81", "", 0, "", 0},
      {"\xF0\x80\x82\x81", "", 0, "", 0},
      {"\xF0\x80\x81\x81", "A", 0, "A", 0},
      {"\xE2\x80\x9C", "\x93", 0, "\"", 1},
      {"\xE2\x80\x91", "-", 0, "-", 1},                     // U+2011 as a plain hyphen
      {"\xE2\x84\xA2", "\x99", 0, "?", 1},                  // U+2122, the last code point the code page holds
      {"\xE2\x84\xA3", "?", 1, "?", 1},
      {"\xC5\x92", "\x8C", 0, "?", 1},
      {"\xE4\xB8\xAD", "?", 1, "?", 1},
      {"\xED\xA0\x80", "?", 1, "?", 1},                     // a surrogate
      {"\xF0\x9F\x98\x80", "?", 1, "?", 1},
      {"\xEF\xBB\xBF", "?", 1, "?", 1},                     // a mark inside the text is a character
  };
  // Well-formed surroundings and what they become: ASCII, two- and three-byte characters.
  struct tunit {
    std::string in, cp1252, ascii;
    int approximated;
  };
  const tunit units[] = {
      {"a", "a", "a", 0}, {"\xC3\xA9", "\xE9", "e", 1}, {"\xE2\x82\xAC", "\x80", "?", 1}, {"xyz", "xyz", "xyz", 0}};
  // Variant 0 is ASCII alone, so the case meets every offset of a window; the others mix units.
  const auto surround = [&](int count, int variant, std::string& in, std::string& cp1252, std::string& ascii,
                            int& approx) {
    for (int k = 0; k < count; ++k) {
      const tunit& u = variant == 0 ? units[0] : units[(k * 7 + variant) % 4 == 0 ? 0 : (k * 5 + variant) % 4];
      in += u.in;
      cp1252 += u.cp1252;
      ascii += u.ascii;
      approx += u.approximated;
    }
  };
  for (const tcase& c : cases) {
    for (int variant = 0; variant < 3; ++variant)
      for (int before = 0; before < 130; ++before) {
        if (before == 0 && c.in.rfind("\xEF\xBB\xBF", 0) == 0) continue;  // a leading mark is skipped
        std::string in, cp1252, ascii;
        int approx = 0;
        surround(before, variant, in, cp1252, ascii, approx);
        in += c.in;
        cp1252 += c.cp1252;
        ascii += c.ascii;
        approx += c.approximated;
        // What follows starts with ASCII, which ends a cut-off sequence as the end of the text does.
        in += "q";
        cp1252 += "q";
        ascii += "q";
        surround(90, variant + 1, in, cp1252, ascii, approx);
        const std::string where = "case of " + std::to_string(c.in.size()) + " bytes after " + std::to_string(before) +
                                  " units of variant " + std::to_string(variant);
        int32_t count = -1;
        ASSERT_EQ(utf8tocp1252(in, &count), cp1252) << where;
        EXPECT_EQ(count, c.replaced) << where;
        std::string text;
        EXPECT_TRUE(cp__utf8tocp1252text(in, text, count));
        EXPECT_EQ(text, cp1252) << where;
        tbuf src(in), dst;
        EXPECT_TRUE(cp__utf8toascii(src.s, dst.s, count));
        ASSERT_EQ(dst.text(), ascii) << where;
        EXPECT_EQ(count, approx) << where;
        EXPECT_TRUE(cp__utf8toasciitext(in, text, count));
        EXPECT_EQ(text, ascii) << where;
      }
  }
}

// Long mixed texts against iconv in both directions: ASCII runs of every length up to a few
// windows between the bytes from 0x80, the undefined ones included.
TEST(CodePage, LongTextsEqualIconv) {
  const std::string dir = tw__testdir("codepage_long");
  std::mt19937 g(1252);
  std::string text, defined;
  while (text.size() < 40000) {
    const size_t run = g() % 4 == 0 ? g() % 200 : g() % 12;
    for (size_t k = 0; k < run; ++k) text.push_back(static_cast<char>(32 + g() % 95));
    const size_t others = 1 + g() % 3;
    for (size_t k = 0; k < others; ++k) text.push_back(static_cast<char>(128 + g() % 128));
  }
  std::string question = text;
  for (char c : text)
    if (!undefinedbyte(uint8_t(c))) defined.push_back(c);
  for (char& c : question)
    if (undefinedbyte(uint8_t(c))) c = '?';
  tw__writeall(dir + "/text.bin", text);
  tw__writeall(dir + "/question.bin", question);
  const std::string utf8 = tw__capture("iconv -c -f CP1252 -t UTF-8 " + dir + "/text.bin");
  const std::string utf8question = tw__capture("iconv -f CP1252 -t UTF-8 " + dir + "/question.bin");
  ASSERT_GT(utf8.size(), text.size());
  for (size_t start : {size_t(0), size_t(1), size_t(37)}) {
    // The same text from other starting points, so each byte meets the windows at other offsets.
    const std::string part = text.substr(start);
    std::string partdefined, partquestion;
    for (char c : part) {
      if (!undefinedbyte(uint8_t(c))) partdefined.push_back(c);
      partquestion.push_back(undefinedbyte(uint8_t(c)) ? '?' : c);
    }
    const std::string ours = cp1252toutf8(part);
    std::string back;
    int32_t count = -1;
    EXPECT_TRUE(cp__utf8tocp1252text(ours, back, count));
    EXPECT_EQ(back, partdefined) << start;
    EXPECT_EQ(count, 0);
    std::string ourstext;
    EXPECT_TRUE(cp__cp1252toutf8text(part, ourstext));
    std::string backquestion;
    EXPECT_TRUE(cp__utf8tocp1252text(ourstext, backquestion, count));
    EXPECT_EQ(backquestion, partquestion) << start;
    if (start == 0) {
      EXPECT_EQ(ours, utf8);
      EXPECT_EQ(ourstext, utf8question);
      EXPECT_EQ(cp1252toutf8(part, true), "\xEF\xBB\xBF" + utf8);
      EXPECT_EQ(utf8tocp1252("\xEF\xBB\xBF" + utf8), defined);
    }
  }
}

// Long UTF-8 texts with characters the code page lacks against Python's encoder with "replace".
TEST(CodePage, LongUtf8TextsEqualPythonReplace) {
  const std::string dir = tw__testdir("codepage_longpython");
  const std::string script = dir + "/make.py";
  // C1 code points and U+2011 are left out: they are the two places where this system and the
  // codec part ways on purpose (checked one by one elsewhere).
  tw__writeall(script,
               "import random, sys\n"
               "r = random.Random(1252)\n"
               "pools = [range(0x20, 0x7F), range(0xA0, 0x100),\n"
               "         [0x152, 0x153, 0x160, 0x161, 0x178, 0x17D, 0x17E, 0x192, 0x2C6, 0x2DC, 0x2013, 0x2014,\n"
               "          0x2018, 0x2019, 0x201A, 0x201C, 0x201D, 0x201E, 0x2020, 0x2021, 0x2022, 0x2026, 0x2030,\n"
               "          0x2039, 0x203A, 0x20AC, 0x2122],\n"
               "         range(0x100, 0x800), range(0x800, 0xD800), range(0xE000, 0x10000), range(0x10000, 0x110000)]\n"
               "chars = []\n"
               "while len(chars) < 30000:\n"
               "    chars += [chr(r.choice(pools[0])) for _ in range(r.choice([0, 1, 3, 9, 20, 70]))]\n"
               "    chars.append(chr(r.choice(pools[r.choice([1, 1, 2, 2, 3, 4, 5, 6])])))\n"
               "text = ''.join(chars)\n"
               "open(sys.argv[1] + '/in.txt', 'wb').write(text.encode('utf-8'))\n"
               "out = text.encode('cp1252', 'replace')\n"
               "open(sys.argv[1] + '/out.bin', 'wb').write(out)\n"
               "print(sum(1 for c in text if c != '?' and c.encode('cp1252', 'replace') == b'?'))\n");
  const int32_t replaced = std::stoi(tw__capture("/usr/bin/python3 " + script + " " + dir));
  const std::string in = tw__readall(dir + "/in.txt"), want = tw__readall(dir + "/out.bin");
  ASSERT_GT(in.size(), 30000u);
  ASSERT_GT(replaced, 500);
  int32_t count = -1;
  EXPECT_EQ(utf8tocp1252(in, &count), want);
  EXPECT_EQ(count, replaced);
  std::string text;
  EXPECT_TRUE(cp__utf8tocp1252text(in, text, count));
  EXPECT_EQ(text, want);
  EXPECT_EQ(count, replaced);
}

TEST(CodePage, DecodeOneCharacter) {
  tbuf b(std::string("\xE2\x82\xAC\xE9", 4));
  int64_t pos = 0;
  int32_t code = 0;
  EXPECT_TRUE(cp__utf8decode(b.s, pos, code));
  EXPECT_EQ(code, 0x20AC);
  EXPECT_EQ(pos, 3);
  EXPECT_TRUE(cp__utf8decode(b.s, pos, code));
  EXPECT_EQ(code, 0xE9);
  EXPECT_EQ(pos, 4);
  EXPECT_FALSE(cp__utf8decode(b.s, pos, code));
  EXPECT_EQ(cp__utf8len(0xF0), 4);
  EXPECT_EQ(cp__utf8len(0xE0), 3);
  EXPECT_EQ(cp__utf8len(0xC0), 2);
  EXPECT_EQ(cp__utf8len(0xBF), 1);
}

TEST(CodePage, EncodeLimits) {
  tbuf b;
  EXPECT_TRUE(cp__utf8encode(b.s, 0x110000));
  EXPECT_EQ(b.text(), "");
  EXPECT_TRUE(cp__utf8encode(b.s, -1));
  EXPECT_EQ(b.text(), "");
  EXPECT_TRUE(cp__utf8encode(b.s, 0xD800));
  EXPECT_EQ(b.text(), "\xED\xA0\x80");
  std::string t;
  EXPECT_TRUE(cp__utf8encodetext(t, 0x10FFFF));
  EXPECT_EQ(t, "\xF4\x8F\xBF\xBF");
}

TEST(CodePage, SingleCharacters) {
  int32_t code = 0;
  EXPECT_TRUE(cp__cp1252tounicode(0x80, code));
  EXPECT_EQ(code, 0x20AC);
  EXPECT_FALSE(cp__cp1252tounicode(0x81, code));
  EXPECT_EQ(code, 63);
  EXPECT_FALSE(cp__cp1252tounicode(256, code));
  EXPECT_EQ(cp__cp1252tounicode1(0x9D), 63);
  EXPECT_EQ(cp__cp1252tounicode1(0xFF), 0xFF);
  uint8_t b = 0;
  EXPECT_TRUE(cp__tocp1252(0x80, b));
  EXPECT_EQ(b, 128);
  EXPECT_TRUE(cp__tocp1252(0x2011, b));
  EXPECT_EQ(b, '-');
  EXPECT_FALSE(cp__tocp1252(0x8F, b));
  EXPECT_EQ(b, 63);
  bool replaced = false;
  EXPECT_TRUE(cp__tocp1252flag(-5, b, replaced));
  EXPECT_EQ(b, 63);
  EXPECT_TRUE(replaced);
  EXPECT_TRUE(cp__asciionly(127, b));
  EXPECT_FALSE(cp__asciionly(128, b));
  EXPECT_EQ(b, 63);
}

TEST(CodePage, AsciiApproximation) {
  struct tcase {
    int32_t code;
    bool ok;
    char out;
    bool approximated;
  };
  const tcase cases[] = {
      {'a', true, 'a', false},     {146, true, '\'', true},    {0x2019, true, '\'', true}, {0x201E, true, '"', true},
      {247, true, '%', true},      {223, true, '?', true},     {230, true, '?', true},     {0x0152, true, '?', true},
      {128, true, '?', true},      {0x20AC, true, '?', true},  {233, true, 'e', true},     {221, true, 'Y', true},
      {255, true, 'y', true},      {160, true, ' ', true},     {0x2014, true, '-', true},  {129, false, '?', false},
      {157, false, '?', false},    {216, true, 'O', true},     {248, true, 'o', true},     {185, true, '1', true},
  };
  for (const tcase& c : cases) {
    uint8_t out = 0;
    bool approx = !c.approximated;
    EXPECT_EQ(cp__toasciiflag(c.code, out, approx), c.ok) << c.code;
    EXPECT_EQ(out, uint8_t(c.out)) << c.code;
    EXPECT_EQ(approx, c.approximated) << c.code;
  }
  std::string out;
  int32_t count = 0;
  EXPECT_TRUE(cp__utf8toasciitext("\xE2\x82\xAC caf\xC3\xA9", out, count));
  EXPECT_EQ(out, "? cafe");
  EXPECT_EQ(count, 2);
}

TEST(CodePage, TextFormsAndMarks) {
  std::string out = "x";
  EXPECT_FALSE(cp__cp1252toutf8textx("", out, true));
  EXPECT_EQ(out, "");
  // The undefined bytes become "?" in a text whatever its length.
  std::string shorttext = "abc\x81" "defghi";
  EXPECT_TRUE(cp__cp1252toutf8text(shorttext, out));
  EXPECT_EQ(out, "abc?defghi");
  std::string longtext = std::string(300, 'x');
  longtext[150] = '\x81';
  EXPECT_TRUE(cp__cp1252toutf8text(longtext, out));
  std::string want(300, 'x');
  want[150] = '?';
  EXPECT_EQ(out, want);
  EXPECT_TRUE(cp__cp1252toutf8textbom("\x80", true, out));
  EXPECT_EQ(out, "\xEF\xBB\xBF\xE2\x82\xAC");
  // The buffer form drops them and writes no mark for an empty source.
  EXPECT_EQ(cp1252toutf8(longtext), std::string(299, 'x'));
  EXPECT_EQ(cp1252toutf8("", true), "");
  EXPECT_EQ(cp1252toutf8("a", true), "\xEF\xBB\xBF" "a");

  tbuf m("\xEF\xBB\xBF" "z");
  int64_t pos = -1;
  EXPECT_TRUE(cp__hasbom(m.s));
  EXPECT_TRUE(cp__skipbom(m.s, pos));
  EXPECT_EQ(pos, 3);
  tbuf n("ab");
  EXPECT_FALSE(cp__skipbom(n.s, pos));
  EXPECT_EQ(pos, 0);
  EXPECT_TRUE(cp__addbom(n.s));
  EXPECT_EQ(n.text(), "ab\xEF\xBB\xBF");
}

TEST(CodePage, BuffersMustDiffer) {
  tbuf a("abc");
  int32_t count = 0;
  EXPECT_FALSE(cp__utf8tocp1252(a.s, a.s, count));
  EXPECT_FALSE(cp__cp1252toutf8(a.s, a.s));
  tstr8* none = nullptr;
  EXPECT_FALSE(cp__utf8tocp1252(a.s, none, count));
  EXPECT_EQ(a.text(), "abc");
  // A paged string serves as source and as target.
  tstr9* p = str__new9();
  p->addtext("caf\xC3\xA9");
  tstr9* q = str__new9();
  EXPECT_TRUE(cp__utf8tocp1252(p, q, count));
  EXPECT_EQ(q->text(), "caf\xE9");
  obj__freeandnil(p);
  obj__freeandnil(q);
}

}  // namespace
