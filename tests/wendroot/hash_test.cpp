#include <gtest/gtest.h>

#include <string>

#include "wendroot/hash.h"

TEST(NameHash, KnownNames) {
  struct Case {
    std::string text;
    int64_t h64;
  };
  const Case cases[] = {
      {"", 0},
      {"a", 65},
      {"A", 65},
      {"ab", 1121},
      {"AB", 1121},
      {"Width", 73267},
      {"WIDTH", 73267},
      {"settings.ini", 4374179},
      {std::string(1, '\0'), 1},         // a zero sum becomes 1: a non-empty name never hashes to 0
      {std::string(3, '\0'), 1},
      {"\xE9", 0xE9},                    // bytes above 127 have no case and count unsigned
      {"\xC9", 0xC9},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(txt__hash64(c.text), c.h64) << c.text;
    EXPECT_EQ(txt__hash32(c.text), static_cast<int32_t>(c.h64)) << c.text;
  }
}

TEST(NameHash, OnlyLeadingBytesCount) {
  const std::string forty = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
  EXPECT_EQ(txt__hash32(forty), txt__hash32(forty.substr(0, 32)));
  EXPECT_NE(txt__hash64(forty), txt__hash64(forty.substr(0, 32)));

  const std::string long1 = std::string(256, 'k') + "tail-one";
  const std::string long2 = std::string(256, 'K') + "other";
  EXPECT_EQ(txt__hash64(long1), txt__hash64(long2));
}

TEST(NameHash, LargestSumsStayInRange) {
  // The largest possible sums: every byte 255 over the whole hashed width.
  EXPECT_EQ(txt__hash32(std::string(32, '\xFF')), 1847754480);
  EXPECT_EQ(txt__hash32(std::string(50, '\xFF')), 1847754480);
  EXPECT_EQ(txt__hash64(std::string(256, '\xFF')), 56624127408000LL);
  EXPECT_EQ(txt__hash64(std::string(999, '\xFF')), 56624127408000LL);
}
