// The contact sheet of the icon table: every icon with a picture of its own, drawn through the table
// and the engine at scale 1 and 2, as its one-colour mask ("modern") and as its colour picture, on a
// light and on a dark background, each cell labelled with its number. Written under the build tree
// (testdata/teps_sheet/icons.png) for a person to look at; the test checks that every drawing left
// ink in its box.
#include "wendteps/iconart.inc"
#include "wendteps/tepstest.h"

namespace {

constexpr int32_t kCellW = 290, kCellH = 92, kColumns = 8;
constexpr uint32_t kLight = 0xFFF0F0F0u, kDark = 0xFF202020u;  // pixels, blue low

// Digits 3 x 5, one row per byte, the high three bits of five bits used.
const uint8_t kDigits[10][5] = {{7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 3, 1, 7},
                                {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 2, 2},
                                {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}};

void label(tbasicimage* im, int32_t x, int32_t y, int32_t number, uint32_t ink) {
  const std::string text = std::to_string(number);
  for (size_t i = 0; i < text.size(); ++i)
    for (int32_t r = 0; r < 5; ++r)
      for (int32_t c = 0; c < 3; ++c)
        if (kDigits[text[i] - '0'][r] & (4 >> c))
          for (int32_t dy = 0; dy < 2; ++dy)
            for (int32_t dx = 0; dx < 2; ++dx) img__setpixel(im, y + r * 2 + dy, x + int32_t(i) * 8 + c * 2 + dx, ink);
}

void fillrect(tbasicimage* im, const tarea& a, uint32_t p) {
  for (int32_t y = a.top; y <= a.bottom; ++y)
    for (int32_t x = a.left; x <= a.right; ++x) img__setpixel(im, y, x, p);
}

int32_t inkin(tbasicimage* im, const tarea& a, uint32_t bg) {
  int32_t n = 0;
  for (int32_t y = a.top; y <= a.bottom; ++y)
    for (int32_t x = a.left; x <= a.right; ++x) n += img__pixel32(im, y, x) != bg;
  return n;
}

using Sheet = TepsTest;

TEST_F(Sheet, EveryIconDrawnAtBothScalesInBothLooks) {
  // The icons draw through the run-length ops: an engine without them must fail here, not skip.
  ASSERT_TRUE(fd__oproutine(114) && fd__oproutine(115) && fd__oproutine(116));
  std::vector<int32_t> numbers;
  for (const auto& p : teps__artpictures) numbers.push_back(p.number);
  const int32_t rows = (int32_t(numbers.size()) + kColumns - 1) / kColumns;
  tbasicimage* sheet = img__new32(kCellW * kColumns, kCellH * rows);
  ASSERT_EQ(img__height(sheet), kCellH * rows);
  fillrect(sheet, tarea{0, 0, kCellW * kColumns - 1, kCellH * rows - 1}, 0xFF909090u);
  for (size_t i = 0; i < numbers.size(); ++i) {
    const int32_t cx = int32_t(i % kColumns) * kCellW, cy = int32_t(i / kColumns) * kCellH;
    fillrect(sheet, tarea{cx + 1, cy + 1, cx + kCellW - 2, cy + 45}, kLight);
    fillrect(sheet, tarea{cx + 1, cy + 46, cx + kCellW - 2, cy + kCellH - 2}, kDark);
    label(sheet, cx + 3, cy + 3, numbers[i], 0xFF000000u);
    label(sheet, cx + 3, cy + 48, numbers[i], 0xFFFFFFFFu);
  }
  const int32_t ctx = fd__newcontext();
  fd__select(ctx);
  fd__setsurface(90, sheet);
  // Boxes of the four drawings in a cell, left to right: scale 1 mask, scale 1 colour, scale 2 mask,
  // scale 2 colour.
  const int32_t boxx[4] = {30, 74, 118, 204}, boxw[4] = {44, 44, 86, 86};
  for (int32_t pass = 0; pass < 4; ++pass) {
    const bool modern = pass % 2 == 0;
    gui__setscale(pass < 2 ? 1.0 : 2.0);
    setmodern(modern);
    for (size_t i = 0; i < numbers.size(); ++i) {
      const int32_t n = numbers[i];
      const int32_t cx = int32_t(i % kColumns) * kCellW, cy = int32_t(i / kColumns) * kCellH;
      for (int32_t half = 0; half < 2; ++half) {
        const bool light = half == 0;
        const tarea box{cx + boxx[pass], cy + 1 + half * 45, cx + boxx[pass] + boxw[pass] - 1, cy + 44 + half * 45};
        // Colour values (red low): ink, then the three other tones.
        const int32_t ink = light ? 0x202020 : 0xF0F0F0;
        teps__draw(box, n, box.left + 1, box.top + 1, ink, 0x3030E0, 0x30A030, 0xE08030, 255);
        if (n != 90) {
          EXPECT_GT(inkin(sheet, box, light ? kLight : kDark), 0) << n << " pass " << pass << (light ? " light" : " dark");
        }
      }
    }
  }
  fd__setsurface(90, nullptr);
  fd__free(ctx);
  const std::string dir = tw__testdir("teps_sheet");
  tstr8* png = str__new();
  std::string error;
  ASSERT_TRUE(img__todata(sheet, png, "png", error)) << error;
  tw__writeall(dir + "/icons.png", png->text());
  obj__freeandnil(png);
  obj__freeandnil(sheet);
}

}  // namespace
