// Colour schemes: the canonical "col2" text, brightening, the "(col3" round trip, extraction from
// pasted text, the built-in list and its unique names, and resolving a name into the sets.
#include <set>

#include "wendgui/guitest.h"
#include "wendgui/looks.h"
#include "wendimg/colours.h"
#include "wendio/files.h"
#include "wendroot/str.h"
#include "wendroot/vars8.h"
#include "wendshell/hooks.h"

namespace {

int32_t c(int r, int g, int b) { return rgb__make(uint8_t(r), uint8_t(g), uint8_t(b)); }

// The entry of a code in a canonical text (12 digits), or "" when absent.
std::string entry(const std::string& text, int code) {
  char want[4];
  snprintf(want, sizeof want, "%03d", code);
  for (size_t p = 4; p + 12 <= text.size(); p += 12)
    if (text.compare(p, 3, want) == 0) return text.substr(p, 12);
  return "";
}

class Schemes : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    color__testreset();
    color__buildschemes();
  }
  void TearDown() override {
    standardset = tvirtualinfo{};
    titleset = tvirtualinfo{};
    for (int32_t& g : generatorcolors) g = 0;
    color__testreset();
    GuiTest::TearDown();
  }
};

TEST_F(Schemes, SettingOneCodeGivesTheCanonicalText) {
  std::string out;
  color__setschemevalue("", 54, c(1, 2, 3), out);
  ASSERT_EQ(out.size(), 316u);
  EXPECT_EQ(out.substr(0, 4), "col2");
  EXPECT_EQ(entry(out, 54), "054001002003");
  for (int k = 200; k <= 205; ++k) EXPECT_EQ(entry(out, k).substr(3), "255255255") << k;
  // Every other entry comes from the default scheme (the defaults chain names Black 8: Black 7 at +20).
  EXPECT_EQ(entry(out, 1), "001011011011");   // 9 brightened by 20 % = 10.8 -> 11
  EXPECT_EQ(entry(out, 55), "055012012012");  // 10 -> 12
  // Codes in ascending order.
  int last = -1;
  for (size_t p = 4; p < out.size(); p += 12) {
    const int code = std::stoi(out.substr(p, 3));
    EXPECT_GT(code, last);
    last = code;
  }
  int32_t v = 0;
  EXPECT_TRUE(color__schemevalue(out, 54, v));
  EXPECT_EQ(v, c(1, 2, 3));
  EXPECT_FALSE(color__schemevalue(out, 99, v));
  EXPECT_EQ(v, rgb__none);
}

TEST_F(Schemes, ReaderRules) {
  int32_t v = 0;
  // A last entry of only 9 digits is ignored; the first matching entry wins; groups clamp at 255.
  EXPECT_TRUE(color__schemevalue("col2054001002003054999999999", 54, v));
  EXPECT_EQ(v, c(1, 2, 3));
  EXPECT_TRUE(color__schemevalue("col2054999000000", 54, v));
  EXPECT_EQ(v, c(255, 0, 0));
  // A group that is not three digits is read as a number text: its digits count, a dot ends it,
  // a minus makes it negative (and so 0).
  EXPECT_TRUE(color__schemevalue("col2054" "0a1" "1.5" "9-9", 54, v));
  EXPECT_EQ(v, c(1, 1, 0));
  std::string dflt;
  color__setschemevalueex("", -1, 0, dflt, 0);
  int32_t fromdefault = 0;
  color__schemevalue(dflt, 56, fromdefault);
  EXPECT_TRUE(color__schemevalue("col2001001001001056001002", 56, v));
  EXPECT_EQ(v, fromdefault);
  // Capitals are not a scheme for the value reader: the default scheme answers.
  int32_t d54 = 0;
  color__schemevalue("", 54, d54);
  EXPECT_TRUE(color__schemevalue("COL2054001002003", 54, v));
  EXPECT_EQ(v, d54);
  EXPECT_NE(v, c(1, 2, 3));
}

TEST(SchemeText, Brighten) {
  const struct {
    int32_t channel, percent;
    int expected;
  } rows[] = {{0, 30, 1}, {200, 30, 255}, {10, -100, 0}, {77, 0, 77}, {5, 10, 6} /* 5.5 ties to even */,
              {15, 10, 16} /* 16.5 -> 16 */, {100, 500, 200}, {100, -500, 0}, {1, 50, 2} /* 1.5 -> 2 */};
  for (const auto& r : rows) EXPECT_EQ(color__brighten(r.channel, r.percent), r.expected) << r.channel << " " << r.percent;
}

TEST(SchemeText, Compact) {
  std::string out;
  color__compactscheme("xx C-O-L-2: 001 002, 003 004 z", out);
  EXPECT_EQ(out, "col2001002003004");
  color__compactscheme("col", out);
  EXPECT_EQ(out, "");
  color__compactscheme("nothing here 12", out);
  EXPECT_EQ(out, "");
}

TEST_F(Schemes, Col3RoundTripAndPasteTable) {
  color__schemebyname("?Deep Aqua 3", &standardset, &titleset, generatorcolors);
  std::string now, col3, back;
  color__schemefromsets(&standardset, &titleset, generatorcolors, now);
  color__tocol3(now, col3);
  EXPECT_EQ(col3.size(), 5u + 20 * 8 + 1);
  EXPECT_EQ(col3.substr(0, 5), "(col3");
  EXPECT_EQ(col3.back(), ')');
  // Paste into a look that differs everywhere, and every col3 colour comes back.
  tvirtualinfo keepst = standardset, keepti = titleset;
  color__schemebyname("?White", &standardset, &titleset, generatorcolors);
  EXPECT_TRUE(color__parsescheme("Here is my scheme: " + col3 + " enjoy", back));
  for (int k : {1, 2, 50, 51, 52, 53, 54, 55, 56, 57, 58, 100, 101, 102, 103, 104, 105, 106, 107, 108}) {
    int32_t a = 0, b = 0;
    color__schemevalue(now, k, a);
    color__schemevalue(back, k, b);
    EXPECT_EQ(a, b) << k;
  }
  standardset = keepst;
  titleset = keepti;

  struct row {
    std::string paste;
    bool result;
    int code;
    std::string expectentry;  // "" to skip
  };
  const row rows[] = {
      {"words first (col3ffffff36000000ff) after", true, 54, "054255255255"},
      {"c o l 2 001 000 000 000", true, 1, "001000000000"},
      {"COL2054001002003", true, 54, "054001002003"},  // capitals: accepted by paste, lower-cased
      {"abc", false, 54, ""},
      {"(col3zzzzzzzz)", false, 54, ""},
  };
  for (const row& r : rows) {
    std::string out;
    EXPECT_EQ(color__parsescheme(r.paste, out), r.result) << r.paste;
    EXPECT_EQ(out.substr(0, 4), "col2") << r.paste;
    if (!r.expectentry.empty()) {
      EXPECT_EQ(entry(out, r.code), r.expectentry) << r.paste;
    }
  }
  // The spaced prefix keeps exactly what was pasted.
  std::string out;
  color__parsescheme("c o l 2 001 000 000 000", out);
  EXPECT_EQ(out, "col2001000000000");
  // The second group's code 255 is ignored; nothing else changes from the scheme in use.
  color__parsescheme("(col3ffffff36000000ff)", out);
  int32_t v = 0;
  color__schemevalue(out, 50, v);
  EXPECT_EQ(v, standardset.backgroundcolor);
  // Brightness brightens every colour.
  color__parseschemeex("col2054100100100", 10, out);
  EXPECT_EQ(entry(out, 54), "054110110110");
}

TEST_F(Schemes, TheListHoldsThe169UniqueNames) {
  ASSERT_EQ(color__schemecount(), 169);
  std::set<std::string> seen;
  std::string name;
  for (int i = 0; i < 169; ++i) {
    ASSERT_TRUE(color__schemename(i, name));
    std::string l = name;
    for (char& ch : l) ch = char(std::tolower(uint8_t(ch)));
    EXPECT_TRUE(seen.insert(l).second) << name;
  }
  EXPECT_FALSE(color__schemename(169, name));
  EXPECT_FALSE(color__schemename(-1, name));
  EXPECT_TRUE(color__schemename(0, name));
  EXPECT_EQ(name, "Aqua Marine");
  EXPECT_TRUE(color__schemename(168, name));
  EXPECT_EQ(name, "Purple");
  const uint8_t* block = nullptr;
  int32_t b = 0;
  EXPECT_TRUE(color__findbuiltinscheme("black 8", block, b));
  EXPECT_EQ(b, 20);
  EXPECT_TRUE(color__findbuiltinscheme("DOS EDITOR 2", block, b));
  EXPECT_EQ(b, 30);
  EXPECT_FALSE(color__findbuiltinscheme("Black 9", block, b));
  EXPECT_FALSE(color__findbuiltinscheme("", block, b));
}

TEST_F(Schemes, ResolvingNames) {
  gui__sysstore()->settext("?custom3", "col2054001002003");
  gui__sysstore()->settext("?paste_and_use", "col2054004005006");
  int32_t black3text = 0;
  tvirtualinfo st, ti;
  int32_t gens[6] = {};

  EXPECT_TRUE(color__schemebyname("?Custom3", &st, &ti, gens));
  EXPECT_EQ(st.textcolor, c(1, 2, 3));
  EXPECT_TRUE(color__schemebyname("?paste_and_use", &st, &ti, gens));
  EXPECT_EQ(st.textcolor, c(4, 5, 6));
  EXPECT_FALSE(color__schemebyname("?custom12", nullptr, nullptr, nullptr));
  EXPECT_TRUE(color__schemebyname("?customx", nullptr, nullptr, nullptr));  // lenient: slot 0
  EXPECT_FALSE(color__schemebyname("?", nullptr, nullptr, nullptr));
  EXPECT_FALSE(color__schemebyname("", nullptr, nullptr, nullptr));

  // An unknown built-in name gives Black 3 and true.
  EXPECT_TRUE(color__schemebyname("?NoSuch", &st, &ti, gens));
  EXPECT_EQ(st.backgroundcolor, c(27, 27, 27));
  EXPECT_EQ(st.highlightcolor, c(51, 119, 155));
  EXPECT_EQ(st.textcolor, c(147, 147, 147));
  black3text = st.textcolor;
  EXPECT_EQ(gens[0], 0xFFFFFF);

  // "?Default" follows the information chain (Black 8: Black 7 at +20).
  EXPECT_TRUE(color__schemebyname("?Default", &st, &ti, gens));
  EXPECT_EQ(st.textcolor, c(253, 253, 253));  // 211 x 1.2 = 253.2
  EXPECT_NE(st.textcolor, black3text);

  // White's telling rows.
  EXPECT_TRUE(color__schemebyname("?white", &st, &ti, gens));
  EXPECT_EQ(st.framecolor, c(210, 210, 210));
  EXPECT_EQ(ti.hovercolor, c(204, 232, 255));
  EXPECT_EQ(ti.textdisablecolor, c(65, 65, 65));

  // File schemes live in the schemes folder; a name that would leave it is refused.
  const std::string folder = gui__folder("schemes");
  ASSERT_FALSE(folder.empty());
  auto write = [](const std::string& path, const std::string& text) {
    tstr8* b = str__newtext(text);
    std::string err;
    EXPECT_TRUE(io__writefile(path, b, err)) << path << " " << err;
    obj__freeandnil(b);
  };
  write(folder + "mine.ycs", "col2054007008009");
  EXPECT_TRUE(color__schemebyname("mine", nullptr, nullptr, nullptr));
  EXPECT_FALSE(color__schemebyname("yours", nullptr, nullptr, nullptr));
  EXPECT_TRUE(color__schemebyname("mine", &st, &ti, gens));
  EXPECT_EQ(st.textcolor, c(7, 8, 9));
  write(folder.substr(0, folder.size() - 8) + "outside.ycs", "col2054007008009");  // beside "schemes\\"

  for (const char* bad : {"../outside", "sub/mine", "c:mine", "..\\outside"}) {
    EXPECT_FALSE(color__schemebyname(bad, nullptr, nullptr, nullptr)) << bad;
    EXPECT_FALSE(color__schemebyname(bad, &st, &ti, gens)) << bad;
  }
  // A scheme that cannot be read fills the sets from the default scheme.
  EXPECT_FALSE(color__schemebyname("yours", &st, &ti, gens));
  EXPECT_EQ(st.textcolor, c(253, 253, 253));
}

}  // namespace
