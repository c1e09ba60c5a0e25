// LZW coder: round trips across the code-width steps and the table-full clear, hand-made streams for
// the decoder's special codes, damage handling and the interlace order.
#include "wendimg/lzw.h"

#include <gtest/gtest.h>

#include <random>

#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {

struct binderstart : ::testing::Environment {
  void SetUp() override { win__apistart(); }
};
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new binderstart);

// Packs codes LSB first into sub-blocks after the code-size byte.
std::string pack(int32_t m, const std::vector<std::pair<int32_t, int32_t>>& codes, bool terminate = true) {
  std::string bytes;
  uint32_t acc = 0;
  int32_t bits = 0;
  for (auto [code, width] : codes) {
    acc |= uint32_t(code) << bits;
    bits += width;
    while (bits >= 8) {
      bytes.push_back(char(acc & 0xFF));
      acc >>= 8;
      bits -= 8;
    }
  }
  if (bits) bytes.push_back(char(acc & 0xFF));
  std::string out(1, char(m));
  for (size_t i = 0; i < bytes.size(); i += 255) {
    const size_t n = std::min<size_t>(255, bytes.size() - i);
    out.push_back(char(n));
    out += bytes.substr(i, n);
  }
  if (terminate) out.push_back('\0');
  return out;
}

std::vector<uint8_t> decode(const std::string& s, int64_t maxout, bool* whole = nullptr, int64_t* endpos = nullptr) {
  std::vector<uint8_t> out;
  int64_t pos = 0;
  const bool w = gif__lzwdecodeto(reinterpret_cast<const uint8_t*>(s.data()), int64_t(s.size()), pos, maxout, out);
  if (whole) *whole = w;
  if (endpos) *endpos = pos;
  return out;
}

TEST(Lzw, RoundTripsAcrossWidthStepsAndTableClears) {
  std::mt19937 rng(7);
  struct tcase {
    const char* name;
    std::vector<uint8_t> data;
  };
  std::vector<tcase> cases;
  cases.push_back({"one byte", {42}});
  cases.push_back({"two bytes", {0, 255}});
  std::vector<uint8_t> run(70000, 9);  // long repeats: few codes, fast width growth
  cases.push_back({"run", run});
  for (int64_t n : {255, 256, 511, 512, 1023, 4095, 4096, 5000, 200000}) {  // random: table fills and clears
    std::vector<uint8_t> v(static_cast<size_t>(n));
    for (auto& b : v) b = uint8_t(rng());
    cases.push_back({"random", v});
  }
  std::vector<uint8_t> few(100000);  // 4 symbols: long strings, many entries per clear
  for (auto& b : few) b = uint8_t(rng() & 3);
  cases.push_back({"four symbols", few});
  for (const auto& c : cases) {
    std::string enc;
    ASSERT_TRUE(gif__lzwencodebytes(c.data.data(), int64_t(c.data.size()), enc)) << c.name;
    ASSERT_EQ(enc[0], '\x08');
    ASSERT_EQ(enc.back(), '\0');
    bool whole = false;
    int64_t end = 0;
    const auto dec = decode(enc, int64_t(c.data.size()) + 10, &whole, &end);
    EXPECT_TRUE(whole) << c.name;
    EXPECT_EQ(end, int64_t(enc.size())) << c.name;
    EXPECT_EQ(dec, c.data) << c.name << " size " << c.data.size();
  }
}

TEST(Lzw, EncoderRefusesEmptyInputAndInPlaceFormWorks) {
  std::string out;
  EXPECT_FALSE(gif__lzwencodebytes(nullptr, 0, out));
  tstr8* buf = str__newtext(std::string("\x01\x02\x01\x02\x01\x02", 6));
  std::string err;
  ASSERT_TRUE(gif__lzwencodeinplace(buf, err));
  tstr8* dst = str__new();
  int64_t pos1 = 1;
  EXPECT_TRUE(gif__lzwdecode(pos1, buf, dst, 3, 2, false));
  EXPECT_EQ(dst->text(), std::string("\x01\x02\x01\x02\x01\x02", 6));
  EXPECT_EQ(pos1, buf->len64() + 1);
  tstr8* empty = str__new();
  EXPECT_FALSE(gif__lzwencode(empty, dst, err));
  EXPECT_FALSE(err.empty());
  str__free(buf);
  str__free(dst);
  str__free(empty);
}

TEST(Lzw, DecoderSpecialCodes) {
  // m = 2: clear 4, end 5, first free 6, width 3.
  // Repeated clears at the start, then 1, KwKwK (6 = "1 1"), 6 again, end.
  const auto a = decode(pack(2, {{4, 3}, {4, 3}, {4, 3}, {1, 3}, {6, 3}, {6, 3}, {5, 3}}), 100);
  EXPECT_EQ(a, (std::vector<uint8_t>{1, 1, 1, 1, 1}));
  // Width grows to 4 bits once the next free code reaches 8.
  const auto b = decode(pack(2, {{4, 3}, {0, 3}, {1, 3}, {2, 3}, {3, 4}, {7, 4}, {5, 4}}), 100);
  EXPECT_EQ(b, (std::vector<uint8_t>{0, 1, 2, 3, 1, 2}));
  // A clear code in the middle resets the table and the width.
  const auto c = decode(pack(2, {{4, 3}, {2, 3}, {2, 3}, {4, 3}, {3, 3}, {6, 3}, {5, 3}}), 100);
  EXPECT_EQ(c, (std::vector<uint8_t>{2, 2, 3, 3, 3}));
}

TEST(Lzw, DamageEndsTheFrameKeepingTheLeadingPixels) {
  bool whole = true;
  // Code sizes that cannot describe the table.
  for (int m : {0, 12, 200}) {
    EXPECT_TRUE(decode(pack(m, {{0, 9}}), 10, &whole).empty()) << m;
    EXPECT_FALSE(whole);
  }
  // First code after a clear that is not a byte; a code beyond the next free code.
  EXPECT_TRUE(decode(pack(2, {{4, 3}, {6, 3}}), 10, &whole).empty());
  EXPECT_FALSE(whole);
  EXPECT_EQ(decode(pack(2, {{4, 3}, {1, 3}, {7, 3}, {1, 3}}), 10, &whole), std::vector<uint8_t>{1});
  EXPECT_FALSE(whole);
  // Cut short: the leading pixels are kept, the rest of the destination is 0.
  std::vector<uint8_t> src(1000);
  for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t((i * 7) % 13 + 1);
  std::string enc;
  ASSERT_TRUE(gif__lzwencodebytes(src.data(), int64_t(src.size()), enc));
  const std::string cut = enc.substr(0, enc.size() / 2);
  const auto part = decode(cut, 1000, &whole);
  EXPECT_FALSE(whole);
  ASSERT_GT(part.size(), 100u);
  EXPECT_TRUE(std::equal(part.begin(), part.end(), src.begin()));
  tstr8* s = str__newtext(cut);
  tstr8* d = str__newtext("stale");
  int64_t pos1 = 1;
  EXPECT_FALSE(gif__lzwdecode(pos1, s, d, 100, 10, false));
  ASSERT_EQ(d->len64(), 1000);
  EXPECT_EQ(d->getbyte(999), 0);
  EXPECT_EQ(d->getbyte(0), src[0]);
  // Position outside the source: nothing decoded, all zeros.
  pos1 = 0;
  EXPECT_FALSE(gif__lzwdecode(pos1, s, d, 4, 1, false));
  EXPECT_EQ(d->text(), std::string(4, '\0'));
  str__free(s);
  str__free(d);
}

TEST(Lzw, InterlacedRowsFollowThePassOrder) {
  EXPECT_EQ(gif__interlacerow(0, 1), 0);
  EXPECT_EQ(gif__interlacerow(1, 1), -1);
  std::vector<int32_t> five, ten;
  for (int k = 0; k < 5; ++k) five.push_back(gif__interlacerow(k, 5));
  for (int k = 0; k < 10; ++k) ten.push_back(gif__interlacerow(k, 10));
  EXPECT_EQ(five, (std::vector<int32_t>{0, 4, 2, 1, 3}));
  EXPECT_EQ(ten, (std::vector<int32_t>{0, 8, 4, 2, 6, 1, 3, 5, 7, 9}));
  // Stored row k holds value k: the destination shows each row's pass position.
  std::vector<uint8_t> idx;
  for (int k = 0; k < 5; ++k) idx.insert(idx.end(), 2, uint8_t(k));
  std::string enc;
  ASSERT_TRUE(gif__lzwencodebytes(idx.data(), int64_t(idx.size()), enc));
  tstr8* s = str__newtext(enc);
  tstr8* d = str__new();
  int64_t pos1 = 1;
  EXPECT_TRUE(gif__lzwdecode(pos1, s, d, 2, 5, true));
  EXPECT_EQ(d->text(), std::string("\0\0\3\3\2\2\4\4\1\1", 10));
  str__free(s);
  str__free(d);
}

TEST(Lzw, HashTableStoresAndFindsCodes) {
  thashtable* h = obj__make<thashtable>();
  ASSERT_NE(h, nullptr);
  for (uint32_t k = 0; k < 3837; ++k) h->add(k * 257u % (4095u * 256u), int32_t(258 + k % 3837));
  for (uint32_t k = 0; k < 3837; ++k) EXPECT_EQ(h->find(k * 257u % (4095u * 256u)), int32_t(258 + k % 3837));
  EXPECT_EQ(h->find(4094u * 256u + 255u), -1);
  h->clear();
  EXPECT_EQ(h->find(257u), -1);
  obj__freeandnil(h);
}

}  // namespace
