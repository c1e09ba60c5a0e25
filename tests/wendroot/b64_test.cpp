// Base64: the RFC 4648 vectors both ways, line breaking, the lenient decoding rules, one string as
// source and destination, paged strings, temporaries, and agreement with coreutils' base64.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "support/testutil.h"
#include "wendroot/b64.h"
#include "wendroot/str.h"
#include "wendroot/strtest.h"
#include "wendroot/track.h"
#include "wendwin/binder.h"

namespace {

class B64 : public tstrcountedtest {};

std::string enc(const std::string& in, int32_t linelen = 0, bool cr = false, bool lf = false, bool fin = false) {
  tstr8* s = str__newtext(in);
  tstr9* d = str__new9();
  d->settext("old contents");
  EXPECT_TRUE(b64__encode(s, d, 0, linelen, cr, lf, fin));
  std::string r = str__text(d);
  str__free(s);
  str__free9(d);
  return r;
}

std::string dec(const std::string& in, int64_t start = 1) {
  tstr9* s = str__new9();
  s->settext(in);
  tstr8* d = str__newtext("old contents");
  EXPECT_TRUE(b64__decodefrom(s, d, start));
  std::string r = str__text(d);
  str__free9(s);
  str__free(d);
  return r;
}

std::string run(const std::string& cmd, const std::string& input) {
  const std::string dir = tw__testdir("b64_tool");
  const std::string path = dir + "/in.bin";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return "";
  std::fwrite(input.data(), 1, input.size(), f);
  std::fclose(f);
  FILE* p = popen((cmd + " " + path).c_str(), "r");
  if (!p) return "";
  std::string out;
  char buf[4096];
  size_t k;
  while ((k = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, k);
  pclose(p);
  return out;
}

TEST_F(B64, Rfc4648VectorsBothWays) {
  const std::pair<std::string, std::string> v[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                                                   {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                                                   {"foobar", "Zm9vYmFy"}};
  for (const auto& [plain, text] : v) {
    EXPECT_EQ(enc(plain), text);
    EXPECT_EQ(dec(text), plain);
  }
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  EXPECT_EQ(dec(enc(all)), all);
}

TEST_F(B64, LineBreaking) {
  const std::string b57(57, 'x'), b58(58, 'x');
  const std::string line = enc(b57);
  ASSERT_EQ(line.size(), 76u);
  const std::string tail = enc(std::string(1, 'x'));
  const struct {
    std::string in;
    int32_t len;
    bool cr, lf, fin;
    std::string want;
  } cases[] = {
      {b57, 76, false, true, false, line + "\n"},  // a full last line breaks either way
      {b57, 76, false, true, true, line + "\n"},
      {b58, 76, false, true, false, line + "\n" + tail},
      {b58, 76, false, true, true, line + "\n" + tail + "\n"},
      {b58, 76, true, true, true, line + "\r\n" + tail + "\r\n"},
      {b58, 76, true, false, false, line + "\r" + tail},
      {"foobarfoobarx", 6, false, true, false, "Zm9vYmFy\nZm9vYmFy\neA=="},  // 6 rounds up to 8
      {"foobar", 0, true, true, true, "Zm9vYmFy"},                           // no breaks at all
      {"foobar", -4, true, true, true, "Zm9vYmFy"},
      {"", 4, true, true, true, ""},  // an empty source adds no break
  };
  for (const auto& c : cases) EXPECT_EQ(enc(c.in, c.len, c.cr, c.lf, c.fin), c.want) << c.in.size() << " " << c.len;
}

TEST_F(B64, LenientDecoding) {
  const struct {
    std::string text;
    int64_t start;
    std::string want;
  } cases[] = {
      {"Zm9v\r\nYm Fy\t", 1, "foobar"},          // breaks and blanks between characters
      {"Zm9vYg==Zm9vYmFy", 1, "foob"},            // "=" ends everything after it
      {"Zm9vY=", 1, "foo" + std::string(1, '`')},  // a group of one before "=" gives one byte
      {"Zm9vYm=", 1, "foob"},                     // two before "=" give one byte
      {"Zm9vYmE", 1, "fooba"},                    // three at the end give two
      {"Zm9vY", 1, "foo"},                        // a lone character as the very last byte is ignored
      {"Zm9vY\n", 1, "foo" + std::string(1, '`')},  // followed by any byte it counts
      {"!!??**", 1, ""},                          // nothing from the alphabet
      {"xxZm9v", 3, "foo"},                       // 1-based start
      {"Zm9v", 0, "foo"},                         // below 1 counts as 1
      {"Zm9v", 99, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(dec(c.text, c.start), c.want) << c.text;
}

TEST_F(B64, SameObjectTemporariesAndAbsentArguments) {
  tstr8* s = str__newtext("foobar");
  EXPECT_TRUE(b64__encode(s, s, 0, 4, false, true, true));
  EXPECT_EQ(str__text(s), "Zm9v\nYmFy\n");
  EXPECT_TRUE(b64__decode(s, s));
  EXPECT_EQ(str__text(s), "foobar");
  str__free(s);

  tstr9* s9 = str__new9();
  s9->settext("Zm9vYmFy");
  EXPECT_TRUE(b64__decode(s9, s9));
  EXPECT_EQ(str__text(s9), "foobar");
  str__free9(s9);

  tstr8* t = str__newtemptext("Zm9v");
  tstr8* d = str__new();
  EXPECT_TRUE(b64__decode(t, d));
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(str__text(d), "foo");
  tstr8* none = nullptr;
  EXPECT_FALSE(b64__decode(none, d));
  EXPECT_FALSE(b64__encode(d, none, 0, 0, false, false, false));
  str__free(d);
}

TEST_F(B64, AgreesWithCoreutils) {
  std::mt19937 g(7);
  for (size_t n : {0u, 1u, 56u, 57u, 58u, 1000u, 30001u}) {
    std::string data(n, '\0');
    for (char& c : data) c = static_cast<char>(g() & 0xFF);
    // coreutils wraps at 76 and ends the output with one line feed.
    const std::string want = run("base64 -w 76", data);
    EXPECT_EQ(enc(data, 76, false, true, true), want) << n;
    EXPECT_EQ(dec(want), data) << n;
    // Our unwrapped text reads back with the tool.
    EXPECT_EQ(run("base64 -d", enc(data)), data) << n;
  }
}

}  // namespace
