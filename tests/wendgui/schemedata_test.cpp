// The built-in colour scheme data: the registrations give exactly the 169 names in their order and
// brightness, the fixed colours of the fallback, Black 7 and White schemes hold, and every entry's text
// reads on its backgrounds once brightened as registered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "wendgui/schemedata.inc"

namespace {

// Items are split at a comma and a space, so no name may contain that pair, and the text must end
// in exactly one full stop. A signed number in brackets is the brightness; a plain number before
// it belongs to the name, so "Burnt Yellow 2 (+20)" is the name "Burnt Yellow 2" at 20. Literals
// that break inside an item keep their trailing space, since adjacent literals join with nothing
// between them.
const char* const kexpectedlist =
    "Aqua Marine, Army, Burnt Yellow, Burnt Yellow 2 (+20), Burnt Red, Burnt Red 2 (+20), Burnt Purple, Burnt "
    "Purple 2 (+20), Burnt Orange, Burnt Orange 2 (+20), Brown, Brown 2 (+10), Brown 3, Brown 4, Blue, Blue 2 "
    "(+6), Dos Editor, Dos Editor 2 (+30), Deep Purple, Deep Purple 2 (+30), Deep Purple 3, Deep Purple 4 (+30), "
    "Deep Pink, Deep Pink 2 (+30), Deep Pink 3, Deep Pink 4 (+30), Deep Candy Pink, Deep Candy Pink 2 (+30), Deep "
    "Candy Pink 3, Deep Candy Pink 4 (+30), Deep Red, Deep Red 2 (+30), Deep Red 3, Deep Red 4 (+30), Deep Yellow, "
    "Deep Yellow 2 (+30), Deep Yellow 3, Deep Yellow 4 (+30), Deep Orange, Deep Orange 2 (+30), Deep Orange 3, "
    "Deep Orange 4 (+30), Deep Blue, Deep Blue 2 (+30), Deep Blue 3, Deep Blue 4 (+30), Deep Royal Blue, Deep "
    "Royal Blue 2 (+30), Deep Royal Blue 3, Deep Royal Blue 4 (+30), Deep Aqua, Deep Aqua 2 (+30), Deep Aqua 3, "
    "Deep Aqua 4 (+30), Deep Green, Deep Green 2 (+30), Deep Green 3, Deep Green 4 (+30), Deep Lime, Deep Lime 2 "
    "(+30), Deep Lime 3, Deep Lime 4 (+30), Light and Blue, Light and Lilac, Light and Pink, Light and Warm, Light "
    "and Salmon, Light and Grey, Light and Aqua, Light and Orange, Light and Lime, Light and Mustard, Black and "
    "Pink, Black and Orange, Black and Aqua, Eerie (-20), Eerie 2, Soft Green, Fine Grey, Fine Grey 2, Marine, "
    "Lilac, Gold, Gold 2, Gold 3, Silver Gold, Grey, Soft Blue, Emerald, Washed Crimson, Dusty Pink, Golden Sands, "
    "Fern, Fern 2 (+5), Tangerine, Tangerine 2 (+10), Pale Yellow, Moon Blue, Howdy Brown, Chirpy Charcoal (+30), "
    "Dark Red Tint, Dark Red Tint 2 (+30), Dark Red Tint 3, Dark Red Tint 4 (+30), Dark Blue Tint, Dark Blue Tint "
    "2 (+30), Dark Blue Tint 3, Dark Blue Tint 4 (+30), Dark Green Tint, Dark Green Tint 2 (+30), Dark Green Tint "
    "3, Dark Green Tint 4 (+30), Dark Yellow Tint, Dark Yellow Tint 2 (+30), Dark Yellow Tint 3, Dark Yellow Tint "
    "4 (+30), Dark Aqua Tint, Dark Aqua Tint 2 (+30), Dark Aqua Tint 3, Dark Aqua Tint 4 (+30), Dark Emerald, Dark "
    "Emerald 2 (+30), Dark Emerald 3, Dark Emerald 4 (+30), Dreamy Cream, Dreamy Cream 2, Gentle Ginger, Gentle "
    "Ginger 2, Glowing Grey, Glowing Grey 2, Grumpy Green, Jovial Mauve, Luscious Lilac, Slinky Pink, Slinky Pink "
    "2 (+10), Rosebud Pink, Silky Sand, Red, Radiant Yellow, Peach, Pink, Pink 2 (+10), Tangy Tangerine, Tangy "
    "Tangerine 2 (+20), White and Pale, Wild Thing, Wild Thing Pastel, Black, Black 2 (+20), Black 3, Black 4 "
    "(+20), Black 5, Black 6, Black 7, Black 8 (+20), White, White 2, White 3, White 4, White 5, White 6, White 7, "
    "Wild Mix, Royal Blue, Royal Blue 2 (+20), Satin Pink, Satin Pink 2 (+10), Satin Pink 3, Purple."
    ;

// The block is borrowed from the source table and never copied, so equal pointers prove that two
// entries share the same colours. The colours stay as stored; brightness is applied only when
// colourof reads them.
struct listentry {
  std::string name;
  const uint8_t* block;
  int brightness;
};

std::string lower(std::string s) {
  // The cast keeps a char with a negative value out of std::tolower, where it would be undefined
  // behaviour.
  for (char& c : s) c = char(std::tolower(uint8_t(c)));
  return s;
}

// Registration as the list builds it: a pair is the name at 0 and then at +30; a name already taken
// (case ignored) gets " 2", " 3", ... up to " 51".
std::vector<listentry> registered() {
  std::vector<listentry> out;
  std::vector<std::string> used;
  // Names are compared in lower case but stored as spelled. A pair called X yields X and X 2; a
  // second pair called X then yields X 3 and X 4, so the suffixes depend on the order of the
  // table.
  auto add = [&](const std::string& base, const uint8_t* block, int brightness) {
    std::string name = base;
    auto taken = [&](const std::string& n) { return std::find(used.begin(), used.end(), lower(n)) != used.end(); };
    for (int n = 2; taken(name) && n <= 51; ++n) name = base + " " + std::to_string(n);
    used.push_back(lower(name));
    out.push_back({name, block, brightness});
  };
  for (const auto& s : color__builtinschemesources) {
    // For a pair the source's own brightness field is not read; the two entries get 0 and 30.
    if (s.pair) {
      add(s.name, s.block, 0);
      add(s.name, s.block, 30);
    } else {
      add(s.name, s.block, s.brightness);
    }
  }
  return out;
}

// The channel brightening of the schemes: 0 counts as 1, ties round to even, clamped.
int brighten(int channel, int percent) {
  // The early return keeps a stored 0 at 0; only a real brightness change lifts it to 1 first.
  if (percent == 0) return channel;
  const double x = channel == 0 ? 1.0 : double(channel);
  // At +30 a channel of 27 gives 35.1 and so 35, 5 gives the tie 6.5 and so 6, and 210 gives 273,
  // which is clamped to 255.
  return std::clamp(int(std::nearbyint(x + percent * 0.01 * x)), 0, 255);
}

struct rgb {
  int r, g, b;
};

rgb colourof(const listentry& e, int code) {
  // After a 4-byte header come 20 records of four bytes: code, red, green, blue. The third record
  // therefore has its code at byte 12 and its colours at 13 to 15, and a block needs at least 84
  // bytes.
  for (int i = 0; i < 20; ++i) {
    const uint8_t* q = e.block + 4 + i * 4;
    if (q[0] == code) return {brighten(q[1], e.brightness), brighten(q[2], e.brightness), brighten(q[3], e.brightness)};
  }
  // A missing code fails the test without stopping it; black is returned so that the remaining
  // checks still run.
  ADD_FAILURE() << e.name << " has no code " << code;
  return {0, 0, 0};
}

// Relative luminance as in the web accessibility guidelines, from 0 for black to 1 for white. Each
// channel is made linear first: values up to 10 take the straight segment, those from 11 the power
// curve.
double luminance(rgb c) {
  auto lin = [](int v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

// The order of the arguments does not matter. The result runs from 1 for equal colours to 21 for
// black against white (1.05 / 0.05).
double contrast(rgb a, rgb b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The match is exact, including case. The result refers into the list passed in, so that list must
// outlive it; a temporary would leave it dangling.
const listentry& find(const std::vector<listentry>& list, const std::string& name) {
  for (const auto& e : list)
    if (e.name == name) return e;
  // Static, so the reference returned for an unknown name stays valid after the call.
  static const listentry none{"", nullptr, 0};
  ADD_FAILURE() << "no scheme " << name;
  return none;
}

TEST(schemedata, registrations_give_the_169_names_in_order_with_their_brightness) {
  std::vector<std::pair<std::string, int>> expected;
  std::string all = kexpectedlist;
  size_t pos = 0;
  while (pos < all.size()) {
    size_t end = all.find(", ", pos);
    // The last item has no separator after it. Ending it one character early drops the full stop,
    // and pos then lands past the end, which stops the loop.
    if (end == std::string::npos) end = all.size() - 1;  // the final full stop
    std::string item = all.substr(pos, end - pos);
    int brightness = 0;
    const auto open = item.find(" (");
    if (open != std::string::npos) {
      // std::stoi accepts the sign and stops at the closing bracket, so "+20)" gives 20 and "-20)"
      // gives -20.
      brightness = std::stoi(item.substr(open + 2));
      item = item.substr(0, open);
    }
    expected.emplace_back(item, brightness);
    pos = end + 2;
  }
  ASSERT_EQ(expected.size(), 169u);
  const auto list = registered();
  // Fatal on purpose: the loop below indexes both vectors with one counter.
  ASSERT_EQ(list.size(), expected.size());
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].name, expected[i].first) << "entry " << i;
    EXPECT_EQ(list[i].brightness, expected[i].second) << list[i].name;
  }
  // Entries with a brightness reuse their neighbour's block.
  EXPECT_EQ(find(list, "Eerie").block, find(list, "Eerie 2").block);
  EXPECT_EQ(find(list, "Black 7").block, find(list, "Black 8").block);
  EXPECT_EQ(find(list, "Fern").block, find(list, "Fern 2").block);
  // This compares addresses, not contents: the numbered name must come from a block of its own.
  EXPECT_NE(find(list, "Brown 3").block, find(list, "Brown").block);
}

TEST(schemedata, blocks_hold_the_codes_in_order_and_the_fixed_schemes_their_colours) {
  const int codes[20] = {1, 2, 50, 51, 52, 53, 54, 55, 56, 57, 58, 100, 101, 102, 103, 104, 105, 106, 107, 108};
  for (const auto& s : color__builtinschemesources) {
    // Compares four bytes without a terminator. A wrong header ends the test at once, as the
    // record offsets would mean nothing.
    ASSERT_EQ(std::memcmp(s.block, "col2", 4), 0) << s.name;
    for (int i = 0; i < 20; ++i) EXPECT_EQ(s.block[4 + i * 4], codes[i]) << s.name;
  }
  const auto list = registered();
  // Code, then the colours of Black 3, of Black 7 (and Black 8's block) and of White.
  const int rows[20][10] = {
      {1, 0, 0, 0, 9, 9, 9, 210, 210, 210},           {2, 27, 27, 27, 35, 35, 35, 255, 255, 255},
      {50, 27, 27, 27, 10, 10, 10, 255, 255, 255},    {51, 0, 0, 0, 1, 1, 1, 214, 214, 214},
      {52, 51, 119, 155, 74, 172, 224, 204, 232, 255}, {53, 74, 172, 224, 74, 172, 224, 204, 232, 255},
      {54, 147, 147, 147, 211, 211, 211, 65, 65, 65},  {55, 147, 147, 147, 10, 10, 10, 65, 65, 65},
      {56, 147, 147, 147, 211, 211, 211, 65, 65, 65},  {57, 27, 27, 27, 1, 1, 1, 255, 255, 255},
      {58, 0, 0, 0, 10, 10, 10, 214, 214, 214},        {100, 27, 27, 27, 35, 35, 35, 255, 255, 255},
      {101, 27, 27, 27, 35, 35, 35, 255, 255, 255},    {102, 74, 172, 224, 74, 172, 224, 204, 232, 255},
      {103, 74, 172, 224, 74, 172, 224, 204, 232, 255}, {104, 147, 147, 147, 211, 211, 211, 65, 65, 65},
      {105, 147, 147, 147, 10, 10, 10, 65, 65, 65},    {106, 147, 147, 147, 211, 211, 211, 65, 65, 65},
      {107, 27, 27, 27, 35, 35, 35, 255, 255, 255},    {108, 27, 27, 27, 35, 35, 35, 255, 255, 255},
  };
  const listentry& black3 = find(list, "Black 3");
  const listentry& black7 = find(list, "Black 7");
  const listentry& white = find(list, "White");
  // Column 0 is the code and each scheme takes three columns from 1 + k * 3. For White k is 2, so
  // code 52 is checked against columns 7 to 9: 204, 232, 255.
  for (const auto& r : rows) {
    for (int k = 0; k < 3; ++k) {
      const listentry& e = k == 0 ? black3 : k == 1 ? black7 : white;
      const rgb c = colourof(e, r[0]);
      EXPECT_EQ(c.r, r[1 + k * 3]) << e.name << " code " << r[0];
      EXPECT_EQ(c.g, r[2 + k * 3]) << e.name << " code " << r[0];
      EXPECT_EQ(c.b, r[3 + k * 3]) << e.name << " code " << r[0];
    }
  }
  // With brightness 0 the colours pass through unchanged, so the table above describes the stored
  // bytes themselves.
  EXPECT_EQ(black3.brightness, 0);
  EXPECT_EQ(black7.brightness, 0);
  EXPECT_EQ(white.brightness, 0);
}

TEST(schemedata, text_reads_on_every_background_of_every_entry) {
  for (const auto& e : registered()) {
    // The checks below do not print the entry, so the trace adds its name to a failure message.
    SCOPED_TRACE(e.name);
    // Colours are compared after brightening, where clamping can shrink a difference: 200 and 230
    // both become 255 at +30. Black 3 has 147 on 27 here, a ratio of about 5.6.
    EXPECT_GE(contrast(colourof(e, 54), colourof(e, 50)), 4.5);
    EXPECT_GE(contrast(colourof(e, 104), colourof(e, 100)), 4.5);
    EXPECT_GE(contrast(colourof(e, 56), colourof(e, 57)), 2.0);
    EXPECT_GE(contrast(colourof(e, 106), colourof(e, 100)), 2.0);
    // The drawing's own guard would invert a colour too close to its background; none needs it.
    auto apart = [&](int c, int against, int threshold) {
      // One channel that differs enough is sufficient. White's code 52 against code 50 differs by
      // 51 in red and by 0 in blue, and passes at 10.
      const rgb x = colourof(e, c), y = colourof(e, against);
      return std::abs(x.r - y.r) >= threshold || std::abs(x.g - y.g) >= threshold || std::abs(x.b - y.b) >= threshold;
    };
    EXPECT_TRUE(apart(52, 50, 10));
    EXPECT_TRUE(apart(54, 50, 30));
    EXPECT_TRUE(apart(55, 52, 10));
  }
}

}  // namespace
