// The spell checker: the word test (schemes, numbers, ordinals), the three lists in the settings
// folder, rebuilding a list, and Debian's American English list converted to Windows-1252 at run
// time: every listed word is known and typical typos are not.
#include <filesystem>

#include "wendroot/track.h"
#include "wendtext/texttest.h"

namespace {

class Spell : public TextTest {
 protected:
  std::string settings() const { return root + "/settings"; }
};

TEST_F(Spell, WhatCountsAsAWord) {
  struct tcase {
    const char* token;
    bool word;
  };
  const tcase cases[] = {
      {"", false},      {"http", false},  {"HTTP", false},  {"Mailto", false}, {"ftps", false},
      {"12", false},    {"-5", false},    {"0", false},     {"007", false},    {"3rd", false},
      {"22nd", false},  {"11th", false},  {"13th", false},  {"101st", false},  {"111th", false},
      {"212th", false}, {"113TH", false}, {"3th", true},    {"12nd", true},    {"111st", true},
      {"1th", true},    {"0th", true},    {"cat", true},    {"12abc", true},   {"https:", true},
      {"21st", false},  {"4th", false},   {"20th", false},  {"42nd", false},   {"1000th", false},
  };
  for (const tcase& c : cases) EXPECT_EQ(spell__isword(c.token), c.word) << c.token;
}

TEST_F(Spell, ListsInTheSettingsFolder) {
  std::filesystem::create_directories(settings());
  tw__writeall(settings() + "/main.dic", "cat\r\nDog\n\nmouse\n");
  tw__writeall(settings() + "/sup2.dic", "zebra\n");
  EXPECT_TRUE(spell__known("cat"));
  EXPECT_TRUE(spell__known("CAT"));
  EXPECT_TRUE(spell__known("cat's"));
  EXPECT_TRUE(spell__known("DOG'S"));
  EXPECT_FALSE(spell__known("'s"));
  EXPECT_TRUE(spell__misspelt("kat"));
  EXPECT_FALSE(spell__misspelt("11th"));
  int32_t list = -1, index = -1;
  EXPECT_TRUE(spell__find("zebra", list, index));
  EXPECT_EQ(list, 2);
  EXPECT_EQ(index, 0);
  EXPECT_TRUE(spell__find("mouse", list, index));
  EXPECT_EQ(list, 0);
  EXPECT_EQ(index, 2);
  // A missing list is empty and loaded, and nothing is written when the unit stops.
  ASSERT_TRUE(spell__list(1));
  EXPECT_TRUE(spell__list(1)->loaded);
  EXPECT_EQ(spell__list(1)->count, 0);
  EXPECT_EQ(track__count(track__spell), 3);
  const int32_t key = spell__cachekey();
  EXPECT_EQ(spell__cachekey(), key);
  spell__unload();
  EXPECT_EQ(track__count(track__spell), 0);
  EXPECT_FALSE(std::filesystem::exists(settings() + "/sup1.dic"));
}

TEST_F(Spell, RebuildingAList) {
  tspell* s = obj__make<tspell>(true, std::string("C:\\nowhere\\x.dic"));
  ASSERT_TRUE(s);
  EXPECT_FALSE(s->load());  // read-only lists are never read
  EXPECT_TRUE(s->add("b\n  a \n\na\nA\n\xA0" "c\xA0\n", true));
  std::string t;
  s->text(t);
  EXPECT_EQ(t, "a\r\nb\r\nc\r\n");
  EXPECT_TRUE(s->add("zz\nyy\nzz", false));
  s->text(t);
  EXPECT_EQ(t, "zz\r\nyy\r\n");
  EXPECT_FALSE(s->save());
  EXPECT_EQ(spell__bucket("Apple"), 0);
  EXPECT_EQ(spell__bucket("zoo"), 25);
  EXPECT_EQ(spell__bucket("1a"), 26);
  // Entries are kept as written (not trimmed) when set from a text.
  EXPECT_TRUE(s->settext(" x\r\ny\r\n"));
  int32_t i = -1;
  EXPECT_FALSE(s->find("x", i));
  EXPECT_TRUE(s->find(" X", i));
  EXPECT_EQ(i, 0);
  obj__freeandnil(s);
}

TEST_F(Spell, DebianWordList) {
  const std::string dict = "/usr/share/dict/american-english";
  if (!std::filesystem::exists(dict)) GTEST_SKIP() << "wamerican is not installed";
  std::filesystem::create_directories(settings());
  tw__capture("iconv -f UTF-8 -t CP1252 " + dict + " > " + settings() + "/main.dic");
  const std::string words = tw__readall(settings() + "/main.dic");
  ASSERT_GT(words.size(), 500000u);
  int32_t checked = 0, unknown = 0;
  size_t at = 0;
  while (at < words.size()) {
    size_t nl = words.find('\n', at);
    if (nl == std::string::npos) nl = words.size();
    const std::string w = words.substr(at, nl - at);
    at = nl + 1;
    // A listed possessive is found through its stem, which the list may lack.
    if (w.empty() || (w.size() > 2 && w.compare(w.size() - 2, 2, "'s") == 0)) continue;
    ++checked;
    if (!spell__known(w)) ++unknown;
  }
  EXPECT_GT(checked, 70000);
  EXPECT_EQ(unknown, 0);
  for (const char* typo : {"recieve", "teh", "definately", "seperate", "occured", "wierd"})
    EXPECT_TRUE(spell__misspelt(typo)) << typo;
  EXPECT_FALSE(spell__misspelt("caf\xE9"));
  EXPECT_FALSE(spell__misspelt("receive"));
  EXPECT_FALSE(spell__misspelt("dog's"));
}

}  // namespace
