// CRC-32 over byte strings: the standard check values, the same answer for plain and paged strings
// and for a running value folded byte by byte, range clamping, and agreement with gzip's trailer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

#include "support/testutil.h"
#include "wendroot/crc.h"
#include "wendroot/str.h"
#include "wendroot/track.h"
#include "wendwin/binder.h"

namespace {

const int started = (win__apistart(), 0);

std::string randombytes(size_t n, uint32_t seed) {
  std::mt19937 g(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(g() & 0xFF);
  return s;
}

tstr9* new9(const std::string& text) {
  tstr9* s = str__new9();
  s->settext(text);
  return s;
}

TEST(Crc, KnownValuesAndClasses) {
  (void)started;
  const int32_t live8 = track__count(track__str8), live9 = track__count(track__str9);
  const struct {
    std::string in;
    uint32_t want;
  } cases[] = {
      {"", 0},
      {"a", 0xE8B7BE43u},
      {"123456789", 0xCBF43926u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
      {std::string(32, '\0'), 0x190A55ADu},
  };
  for (const auto& c : cases) {
    tstr8* s8 = str__newtext(c.in);
    tstr9* s9 = new9(c.in);
    EXPECT_EQ(crc__str(s8), c.want) << c.in;
    EXPECT_EQ(crc__str(s9), c.want) << c.in;
    uint32_t running = 0;
    for (char ch : c.in) crc__addbyte(running, static_cast<uint8_t>(ch));
    EXPECT_EQ(running, c.want);
    str__free(s8);
    str__free9(s9);
  }
  // A temporary is freed by the call; a variable holding nothing gives 0.
  tstr8* t = str__newtemptext("123456789");
  EXPECT_EQ(crc__str(t), 0xCBF43926u);
  EXPECT_EQ(t, nullptr);
  tstr8* none = nullptr;
  EXPECT_EQ(crc__str(none), 0u);
  EXPECT_EQ(crc__strnonzero(none), 0u);
  EXPECT_EQ(track__count(track__str8), live8);
  EXPECT_EQ(track__count(track__str9), live9);
}

TEST(Crc, PagedStringsAcrossPagesMatchPlain) {
  for (size_t n : {8191u, 8192u, 8193u, 20000u, 100003u}) {
    const std::string data = randombytes(n, static_cast<uint32_t>(n));
    tstr8* s8 = str__newtext(data);
    tstr9* s9 = new9(data);
    uint32_t want = 0;
    crc__addbuf(want, data.data(), static_cast<int64_t>(data.size()));
    EXPECT_EQ(crc__str(s8), want) << n;
    EXPECT_EQ(crc__str(s9), want) << n;
    // A range straddling the first page edge (or running to the end of a shorter string).
    const int64_t count = std::min<int64_t>(400, static_cast<int64_t>(n) - 8000);
    uint32_t part = 0, got = 0;
    crc__addbuf(part, data.data() + 8000, count);
    crc__range(got, s9, 8001, 8400);
    EXPECT_EQ(got, part) << n;
    str__free(s8);
    str__free9(s9);
  }
}

TEST(Crc, RangeClampsAndNonZero) {
  tstr8* s = str__newtext("123456789");
  uint32_t c = 7;
  crc__range(c, s, -5, 100);  // clamped to the whole string
  EXPECT_EQ(c, 0xCBF43926u);
  crc__range(c, s, 5, 3);  // ends before it starts
  EXPECT_EQ(c, 0u);
  crc__range(c, s, 3, 3);
  uint32_t one = 0;
  crc__addbyte(one, '3');
  EXPECT_EQ(c, one);
  str__free(s);

  // Four bytes whose check value is 0 (solved over GF(2)): the non-zero form gives 1.
  tstr8* zs = str__newtext(std::string("\x9d\x0a\xd9\x6d", 4));
  EXPECT_EQ(crc__str(zs), 0u);
  EXPECT_EQ(crc__strnonzero(zs), 1u);
  str__free(zs);
  tstr8* e = str__new();
  EXPECT_EQ(crc__strnonzero(e), 0u);
  str__free(e);
  tstr8* a = str__newtext("a");
  EXPECT_EQ(crc__strnonzero(a), 0xE8B7BE43u);
  str__free(a);
}

TEST(Crc, AgreesWithGzipTrailer) {
  const std::string dir = tw__testdir("crc_gzip");
  for (size_t n : {1u, 1000u, 65537u}) {
    const std::string data = randombytes(n, 99u + static_cast<uint32_t>(n));
    const std::string path = dir + "/in.bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
    FILE* p = popen(("gzip -c -n " + path).c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string gz;
    char buf[4096];
    size_t k;
    while ((k = std::fread(buf, 1, sizeof buf, p)) > 0) gz.append(buf, k);
    pclose(p);
    ASSERT_GE(gz.size(), 18u);
    // The gzip trailer: CRC-32 of the data, then its size, both low byte first.
    const uint8_t* t = reinterpret_cast<const uint8_t*>(gz.data() + gz.size() - 8);
    const uint32_t want = t[0] | (t[1] << 8) | (t[2] << 16) | (static_cast<uint32_t>(t[3]) << 24);
    tstr8* s = str__newtext(data);
    EXPECT_EQ(crc__str(s), want) << n;
    str__free(s);
  }
}

}  // namespace
