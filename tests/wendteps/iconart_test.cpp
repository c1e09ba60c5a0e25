// The built-in icon pictures: every embedded PNG decodes through the image library's reader, has the
// height, form and tones its source table row gives, and the table covers exactly the numbers that have
// pictures of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "support/testutil.h"
#include "wendfast/rle.h"
#include "wendimg/access.h"
#include "wendimg/dispatch.h"
#include "wendimg/imgtest.h"
#include "wendimg/png.h"
#include "wendroot/str.h"
#include "wendteps/iconart.inc"
#include "wendwin/binder.h"

namespace {

struct row {
  int number = 0;
  int height = 0;
  std::string kind;  // mask, both, tone
  std::string source;
};

std::map<int, row> readtable() {
  std::map<int, row> out;
  std::istringstream in(tw__readall(std::string(TW_SOURCE_DIR) + "/art/icons/icons.tsv"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::string cur;
    for (char c : line) {
      if (c == '\t') {
        f.push_back(cur);
        cur.clear();
      } else {
        cur.push_back(c);
      }
    }
    f.push_back(cur);
    if (f.size() != 7) ADD_FAILURE() << "bad row: " << line;
    if (f.size() != 7) continue;
    row r;
    r.number = std::stoi(f[0]);
    r.height = std::stoi(f[2]);
    r.kind = f[3];
    r.source = f[4];
    out[r.number] = r;
  }
  return out;
}

// Decodes a PNG into a new 32-bit image; the caller frees it.
tbasicimage* decodeimage(const uint8_t* data, int32_t length) {
  tbasicimage* img = img__new32(1, 1);
  tstr8* s = str__newtext(std::string(reinterpret_cast<const char*>(data), size_t(length)));
  std::string error;
  EXPECT_TRUE(png__read(img, s, error)) << error;
  obj__freeandnil(s);
  return img;
}

struct decoded {
  int32_t w = 0, h = 0;
  std::string bgra;  // the pixels as the reader gives them, blue low
};

decoded decode(const uint8_t* data, int32_t length) {
  decoded d;
  // The writer's form: an 8-bit RGBA file (IHDR bit depth 8, colour type 6).
  EXPECT_GE(length, 33);
  if (length < 33) return d;
  EXPECT_EQ(data[24], 8);
  EXPECT_EQ(data[25], 6);
  tbasicimage* img = img__new32(1, 1);
  tstr8* s = str__newtext(std::string(reinterpret_cast<const char*>(data), size_t(length)));
  std::string error;
  EXPECT_TRUE(png__read(img, s, error)) << error;
  d.w = img__width(img);
  d.h = img__height(img);
  for (int32_t y = 0; y < d.h; ++y)
    for (int32_t x = 0; x < d.w; ++x) {
      const uint32_t p = img__pixel32(img, y, x);
      d.bgra.append(reinterpret_cast<const char*>(&p), 4);
    }
  obj__freeandnil(s);
  obj__freeandnil(img);
  return d;
}

// The numbers that have pictures of their own: 1..199 without 27, the small marks, the 24-pixel icons
// without 503, and 511.
std::set<int> numberswithpictures() {
  std::set<int> out;
  for (int n = 1; n <= 199; ++n)
    if (n != 27) out.insert(n);
  for (int n : {400, 401, 402, 403, 404, 405, 406, 410, 411, 412, 413, 420, 421, 422, 423, 426, 427}) out.insert(n);
  for (int n = 500; n <= 511; ++n)
    if (n != 503) out.insert(n);
  return out;
}

TEST(iconart, table_covers_exactly_the_numbers_with_pictures) {
  const auto table = readtable();
  std::set<int> fromtable, fromdata;
  for (const auto& [n, r] : table) fromtable.insert(n);
  for (const auto& p : teps__artpictures) EXPECT_TRUE(fromdata.insert(p.number).second) << p.number << " twice";
  EXPECT_EQ(fromtable, numberswithpictures());
  EXPECT_EQ(fromdata, numberswithpictures());
}

TEST(iconart, every_picture_decodes_with_its_height_form_and_tones) {
  const auto table = readtable();
  std::map<std::string, int> seen;  // mask pixels and size -> the first icon that drew them
  std::map<int, const ttepspicture*> bynumber;
  for (const auto& p : teps__artpictures) bynumber[p.number] = &p;
  for (const auto& p : teps__artpictures) {
    SCOPED_TRACE(p.number);
    ASSERT_TRUE(table.count(p.number));
    const row& r = table.at(p.number);
    ASSERT_NE(p.mask, nullptr);  // every icon has a mask, so the one-colour look shows them all
    EXPECT_EQ(p.maskkind, r.kind == "tone" ? 1 : 2);
    EXPECT_EQ(p.colour != nullptr, r.kind == "both");
    const decoded m = decode(p.mask, p.masklength);
    EXPECT_EQ(m.h, r.height);
    if (p.number < 400 || p.number == 511) {
      EXPECT_EQ(m.h, 20);
      EXPECT_GE(m.w, 6);
      EXPECT_LE(m.w, 42);
    } else if (p.number < 500) {
      EXPECT_GE(m.h, 1);
      EXPECT_LE(m.h, 15);
    } else {
      EXPECT_EQ(m.h, 24);
    }
    // One-colour masks are white ink; four-tone masks hold only pure grey, red, green or blue ink, and
    // use at least two tones.
    std::set<uint32_t> tones;
    bool inked = false;
    for (size_t i = 0; i + 4 <= m.bgra.size(); i += 4) {
      const uint8_t b = uint8_t(m.bgra[i]), g = uint8_t(m.bgra[i + 1]), rr = uint8_t(m.bgra[i + 2]),
                    a = uint8_t(m.bgra[i + 3]);
      if (!a) continue;
      inked = true;
      const uint32_t rgb = (uint32_t(rr) << 16) | (uint32_t(g) << 8) | b;
      if (r.kind == "tone") {
        EXPECT_TRUE(rgb == 0xFFFFFF || rgb == 0xFF0000 || rgb == 0x00FF00 || rgb == 0x0000FF) << std::hex << rgb;
        tones.insert(rgb);
      } else {
        ASSERT_EQ(rgb, 0xFFFFFFu) << "at pixel " << i / 4;
      }
    }
    EXPECT_EQ(inked, r.source != "shape:blank");
    if (r.kind == "tone") {
      EXPECT_GE(tones.size(), 2u);
    }
    if (p.colour) {
      const decoded c = decode(p.colour, p.colourlength);
      EXPECT_EQ(c.w, m.w);
      EXPECT_EQ(c.h, m.h);
    }
    // An icon drawn as another's shares that icon's bytes; any other icon has pictures of its own.
    if (r.source.rfind("same:", 0) == 0) {
      const int other = std::stoi(r.source.substr(5));
      ASSERT_TRUE(bynumber.count(other));
      EXPECT_EQ(p.mask, bynumber.at(other)->mask);
    } else {
      const std::string key = std::to_string(m.w) + "x" + std::to_string(m.h) + m.bgra;
      const auto [it, fresh] = seen.emplace(key, p.number);
      EXPECT_TRUE(fresh) << "same picture as icon " << it->second;
    }
  }
}

// The masks go through the engine's run-length encoders as the icon table stores them: a one-colour
// mask draws with the coverage of its alpha, a four-tone mask draws each tone in its own colour.
TEST(iconart, masks_encode_to_their_coverage_and_tones) {
  const uint32_t tonecolours[4] = {0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000};  // colour values, red low
  for (const auto& p : teps__artpictures) {
    SCOPED_TRACE(p.number);
    tbasicimage* src = decodeimage(p.mask, p.masklength);
    tbasicimage* out = img__new32(1, 1);
    const int32_t w = img__width(src), h = img__height(src);
    if (p.maskkind == 1) {
      tbasicrle6* r = obj__make<tbasicrle6>();
      r->encode(src);
      ASSERT_TRUE(r->render(out, tonecolours[0], tonecolours[1], tonecolours[2], tonecolours[3]));
      obj__freeandnil(r);
    } else {
      tbasicrle8* r = obj__make<tbasicrle8>();
      r->encode(src);
      ASSERT_TRUE(r->render(out, 0xFFFFFF));
      obj__freeandnil(r);
    }
    ASSERT_EQ(img__width(out), w);
    ASSERT_EQ(img__height(out), h);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t sp = img__pixel32(src, y, x), op = img__pixel32(out, y, x);  // blue low
        const int a = int(sp >> 24), rr = int((sp >> 16) & 255), g = int((sp >> 8) & 255), b = int(sp & 255);
        const int ink = std::max({rr, g, b}) * a / 256;
        const int drawn = int(op >> 24);
        if (ink == 0) {
          EXPECT_EQ(drawn, 0) << x << "," << y;
          continue;
        }
        if (p.maskkind == 2) {
          EXPECT_EQ(drawn, std::max(ink, 11)) << x << "," << y;
        } else {
          EXPECT_NEAR(drawn, ink, 5) << x << "," << y;
          const int tone = (rr && g && b) ? 0 : rr ? 1 : g ? 2 : 3;
          const uint32_t want = tonecolours[tone];  // red low; the pixel is blue low
          const uint32_t got = ((op & 255) << 16) | (op & 0xFF00) | ((op >> 16) & 255);
          if (drawn > 0) {
            EXPECT_EQ(got, want) << x << "," << y;
          }
        }
      }
    obj__freeandnil(src);
    obj__freeandnil(out);
  }
}

// A picture's ink at half coverage and more as rows of '#' (ink) and '.' (none).
std::vector<std::string> inkrows(int number) {
  std::vector<std::string> rows;
  for (const auto& p : teps__artpictures)
    if (p.number == number) {
      const decoded d = decode(p.mask, p.masklength);
      for (int32_t y = 0; y < d.h; ++y) {
        std::string r;
        for (int32_t x = 0; x < d.w; ++x) r += (uint8_t)d.bgra[size_t(y * d.w + x) * 4 + 3] >= 128 ? '#' : '.';
        rows.push_back(r);
      }
    }
  return rows;
}

// The volume down and up buttons (and the help panel's smaller and larger text buttons) show a minus
// and a plus in a ring: at 20 pixels they read as less and more, not as the collapse and expand
// chevrons they were.
TEST(iconart, less_and_more_are_a_minus_and_a_plus_in_a_ring) {
  const std::vector<std::string> less = {
      ".......######.......",
      ".....##########.....",
      "...####......####...",
      "..###..........###..",
      "..##............##..",
      ".##..............##.",
      ".##..............##.",
      "##................##",
      "##................##",
      "##...##########...##",
      "##...##########...##",
      "##................##",
      "##................##",
      ".##..............##.",
      ".##..............##.",
      "..##............##..",
      "..###..........###..",
      "...####......####...",
      ".....##########.....",
      ".......######.......",
  };
  // The plus: the same ring and bar, and a bar down the middle.
  std::vector<std::string> more = less;
  for (int y : {5, 6, 7, 8, 11, 12, 13, 14}) more[size_t(y)].replace(9, 2, "##");
  EXPECT_EQ(inkrows(24), less);
  EXPECT_EQ(inkrows(25), more);
}

}  // namespace
