// Builds the built-in icon pictures from art/icons/icons.tsv and art/icons/grids.txt.
//
// Writes src/wendteps/iconart.inc (every picture as an 8-bit RGBA PNG byte array with its length, and
// one table row per icon number) and docs/icons/sheet.png (every icon at scale 1 and 2, mask and colour,
// on a light and a dark background, each with its number) for review.
//
// Glyphs come from the icon font (Debian's fonts-material-design-icons-iconfont) and letters from DejaVu
// Sans Bold, both rendered by FreeType at the final pixel size with hinting on; nothing is drawn large
// and scaled down. Subjects the font lacks are text grids in grids.txt or simple shapes drawn here.
//
// Build and run by hand (tools/iconart/run.sh); the output is checked in, so the build never needs it.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <zlib.h>

#include "../common/codeout.h"
#include "../common/pngout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const char* const kiconfont = "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";
const char* const kcodepoints = "/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss";
const char* const ktextfont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

[[noreturn]] void fail(const std::string& why) { throw std::runtime_error(why); }

// One-channel coverage (0..255).
struct mask {
  int w = 0, h = 0;
  std::vector<uint8_t> a;
  mask() = default;
  mask(int ww, int hh) : w(ww), h(hh), a(size_t(ww) * size_t(hh), 0) {}
  uint8_t at(int x, int y) const { return (x < 0 || y < 0 || x >= w || y >= h) ? 0 : a[size_t(y) * w + x]; }
  uint8_t& px(int x, int y) { return a[size_t(y) * w + x]; }
};

// RGBA, 8 bits a channel, straight alpha.
struct rgba {
  int w = 0, h = 0;
  std::vector<uint8_t> p;
  rgba() = default;
  rgba(int ww, int hh) : w(ww), h(hh), p(size_t(ww) * size_t(hh) * 4, 0) {}
  uint8_t* px(int x, int y) { return &p[(size_t(y) * w + x) * 4]; }
  const uint8_t* px(int x, int y) const { return &p[(size_t(y) * w + x) * 4]; }
};

struct colour {
  int r = 0, g = 0, b = 0;
};

colour hexcolour(const std::string& s) {
  if (s.size() != 6) fail("bad colour " + s);
  const unsigned v = unsigned(std::stoul(s, nullptr, 16));
  return colour{int(v >> 16), int((v >> 8) & 255), int(v & 255)};
}

colour mix(colour a, colour b, double t) {
  return colour{int(std::lround(a.r + (b.r - a.r) * t)), int(std::lround(a.g + (b.g - a.g) * t)),
                int(std::lround(a.b + (b.b - a.b) * t))};
}

// ---------------------------------------------------------------------------------------------------
// Fonts

FT_Library g_ft = nullptr;
FT_Face g_icons = nullptr;
FT_Face g_text = nullptr;
std::map<std::string, unsigned> g_codepoints;

void loadfonts() {
  if (FT_Init_FreeType(&g_ft)) fail("FreeType did not start");
  if (FT_New_Face(g_ft, kiconfont, 0, &g_icons)) fail(std::string("cannot open ") + kiconfont);
  if (FT_New_Face(g_ft, ktextfont, 0, &g_text)) fail(std::string("cannot open ") + ktextfont);
  std::ifstream in(kcodepoints);
  if (!in) fail(std::string("cannot open ") + kcodepoints);
  std::string line;
  while (std::getline(in, line)) {
    const auto q1 = line.find('"');
    const auto q2 = line.find('"', q1 + 1);
    const auto colon = line.find(':', q2 == std::string::npos ? 0 : q2);
    if (q1 == std::string::npos || q2 == std::string::npos || colon == std::string::npos) continue;
    std::string hex = line.substr(colon + 1);
    hex.erase(std::remove_if(hex.begin(), hex.end(), [](char c) { return !std::isxdigit(uint8_t(c)); }),
              hex.end());
    if (hex.empty()) continue;
    g_codepoints[line.substr(q1 + 1, q2 - q1 - 1)] = unsigned(std::stoul(hex, nullptr, 16));
  }
}

// Renders one character into a canvas; (ox, oy) is the pen position of the baseline.
void blitglyph(FT_Face face, unsigned code, mask& m, int ox, int oy) {
  if (FT_Load_Char(face, code, FT_LOAD_DEFAULT | FT_LOAD_RENDER)) fail("glyph did not render");
  const FT_Bitmap& bm = face->glyph->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) fail("unexpected glyph bitmap mode");
  const int left = ox + face->glyph->bitmap_left;
  const int top = oy - face->glyph->bitmap_top;
  for (unsigned y = 0; y < bm.rows; ++y)
    for (unsigned x = 0; x < bm.width; ++x) {
      const int tx = left + int(x), ty = top + int(y);
      if (tx < 0 || ty < 0 || tx >= m.w || ty >= m.h) continue;
      const uint8_t v = bm.buffer[y * bm.pitch + x];
      m.px(tx, ty) = std::max(m.px(tx, ty), v);
    }
}

struct bbox {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive; empty when x1 < x0
  bool empty() const { return x1 < x0; }
  int w() const { return x1 - x0 + 1; }
  int h() const { return y1 - y0 + 1; }
};

bbox inkbox(const mask& m) {
  bbox b{m.w, m.h, -1, -1};
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x)
      if (m.at(x, y) > 0) {
        b.x0 = std::min(b.x0, x);
        b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x);
        b.y1 = std::max(b.y1, y);
      }
  if (b.x1 < 0) return bbox{};
  return b;
}

mask crop(const mask& m, int x0, int y0, int w, int h) {
  mask out(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.px(x, y) = m.at(x0 + x, y0 + y);
  return out;
}

// Places a window of the given length over a range of ink so that the ink lies inside it, as close to
// the preferred start as possible.
int windowstart(int preferred, int length, int ink0, int ink1) {
  int s = preferred;
  if (ink1 >= ink0) {
    if (ink1 > s + length - 1) s = ink1 - length + 1;
    if (ink0 < s) s = ink0;
  }
  return s;
}

// An icon-font glyph as a size x size picture: drawn at em pixels (the font's 24-unit design grid lands
// on whole pixels at em 24) and cut to the centre; a glyph whose ink does not fit is drawn smaller.
mask iconglyph(const std::string& name, int size, int em) {
  const auto it = g_codepoints.find(name);
  if (it == g_codepoints.end()) fail("icon font has no glyph " + name);
  for (int e = em; e >= std::max(6, em - 8); --e) {
    if (FT_Set_Pixel_Sizes(g_icons, 0, FT_UInt(e))) fail("size not set");
    mask canvas(e, e);
    blitglyph(g_icons, it->second, canvas, 0, e);
    const bbox b = inkbox(canvas);
    if (b.empty()) fail("glyph " + name + " is empty");
    if (b.w() > size || b.h() > size) continue;
    const int pre = (e - size) / 2;
    return crop(canvas, windowstart(pre, size, b.x0, b.x1), windowstart(pre, size, b.y0, b.y1), size, size);
  }
  fail("glyph " + name + " does not fit " + std::to_string(size));
}

// Letters in the bold text face, centred on their ink; width = ink width + pad on each side (at least
// the given minimum).
mask textglyphs(const std::string& text, int size, int px, int minwidth) {
  if (FT_Set_Pixel_Sizes(g_text, 0, FT_UInt(px))) fail("size not set");
  mask canvas(px * int(text.size()) + 2 * px, px * 2);
  int pen = px / 2;
  const int base = px + px / 2;
  FT_UInt prev = 0;
  for (char c : text) {
    const FT_UInt gi = FT_Get_Char_Index(g_text, uint8_t(c));
    if (prev && gi) {
      FT_Vector k;
      FT_Get_Kerning(g_text, prev, gi, FT_KERNING_DEFAULT, &k);
      pen += int(k.x >> 6);
    }
    blitglyph(g_text, uint8_t(c), canvas, pen, base);
    pen += int((g_text->glyph->advance.x + 32) >> 6);
    prev = gi;
  }
  const bbox b = inkbox(canvas);
  if (b.empty()) fail("text " + text + " is empty");
  if (b.h() > size) fail("text " + text + " taller than " + std::to_string(size));
  const int w = std::max(minwidth, b.w());
  const int x0 = b.x0 - (w - b.w()) / 2;
  const int y0 = b.y0 - (size - b.h()) / 2;
  return crop(canvas, x0, y0, w, size);
}

// ---------------------------------------------------------------------------------------------------
// Grids and shapes

std::map<std::string, std::vector<std::string>> g_grids;

void loadgrids(const std::string& path) {
  std::ifstream in(path);
  if (!in) fail("cannot open " + path);
  std::string line, cur;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '%') {
      cur.clear();
      continue;
    }
    if (line[0] == '@') {
      cur = line.substr(1);
      if (g_grids.count(cur)) fail("grid " + cur + " twice");
      g_grids[cur];
      continue;
    }
    if (cur.empty()) fail("grid row outside a grid: " + line);
    g_grids[cur].push_back(line);
  }
}

// Grid characters: '.' nothing, '-' 25 %, ':' 50 %, '+' 75 %, '#' full; 'r', 'g', 'b' full red, green and
// blue ink (the four-tone pictures' second, third and fourth tones).
struct gridpixel {
  uint8_t cover = 0;
  char tone = 0;  // 0 grey, 'r', 'g', 'b'
};

gridpixel gridchar(char c) {
  switch (c) {
    case '.': return {0, 0};
    case '-': return {64, 0};
    case ':': return {128, 0};
    case '+': return {192, 0};
    case '#': return {255, 0};
    case 'r': case 'g': case 'b': return {255, c};
    default: fail(std::string("bad grid character '") + c + "'");
  }
}

const std::vector<std::string>& grid(const std::string& id) {
  const auto it = g_grids.find(id);
  if (it == g_grids.end()) fail("no grid " + id);
  const auto& rows = it->second;
  for (const auto& r : rows)
    if (r.size() != rows[0].size()) fail("grid " + id + " has ragged rows");
  return rows;
}

mask gridmask(const std::string& id) {
  const auto& rows = grid(id);
  mask m(int(rows[0].size()), int(rows.size()));
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) m.px(x, y) = gridchar(rows[size_t(y)][size_t(x)]).cover;
  return m;
}

// Coverage of a shape by 8 x 8 samples a pixel; inside(x, y) takes pixel coordinates.
template <class F>
mask sampled(int w, int h, F inside) {
  mask m(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int n = 0;
      for (int sy = 0; sy < 8; ++sy)
        for (int sx = 0; sx < 8; ++sx)
          if (inside(x + (sx + 0.5) / 8.0, y + (sy + 0.5) / 8.0)) ++n;
      m.px(x, y) = uint8_t(std::min(255, n * 4));
    }
  return m;
}

// Superellipse |x|^n + |y|^n <= r^n around (c, c).
bool superellipse(double x, double y, double c, double r, double n) {
  return std::pow(std::fabs(x - c) / r, n) + std::pow(std::fabs(y - c) / r, n) <= 1.0;
}

// A shape with a full rim and a 40 % inside, so shape choices differ from the empty tick and choice
// boxes; inside(x, y) and rim(x, y) take pixel coordinates.
template <class F, class G>
mask rimmed(int size, F inside, G rim) {
  mask m(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      int v = 0;
      for (int sy = 0; sy < 8; ++sy)
        for (int sx = 0; sx < 8; ++sx) {
          const double px = x + (sx + 0.5) / 8.0, py = y + (sy + 0.5) / 8.0;
          if (!inside(px, py)) continue;
          v += rim(px, py) ? 255 : 102;
        }
      m.px(x, y) = uint8_t(std::min(255, v / 64));
    }
  return m;
}

mask shape(const std::string& name, int size) {
  const double c = size / 2.0;
  if (name == "squircle")
    return rimmed(size, [&](double x, double y) { return superellipse(x, y, c, 8.0, 4.0); },
                  [&](double x, double y) { return !superellipse(x, y, c, 6.4, 4.0); });
  if (name == "circle")
    return rimmed(size, [&](double x, double y) { return std::hypot(x - c, y - c) <= 8.0; },
                  [&](double x, double y) { return std::hypot(x - c, y - c) >= 6.4; });
  if (name == "square")
    return rimmed(size, [&](double x, double y) { return std::fabs(x - c) <= 8.0 && std::fabs(y - c) <= 8.0; },
                  [&](double x, double y) { return std::fabs(x - c) > 6.4 || std::fabs(y - c) > 6.4; });
  if (name == "solid")
    return sampled(size, size, [&](double x, double y) { return std::fabs(x - c) <= 8.0 && std::fabs(y - c) <= 8.0; });
  if (name == "checker") {
    mask m(size, size);
    for (int y = 2; y < 18; ++y)
      for (int x = 2; x < 18; ++x) {
        const bool border = x == 2 || y == 2 || x == 17 || y == 17;
        const bool cell = (((x - 2) / 4) + ((y - 2) / 4)) % 2 == 0;
        m.px(x, y) = border || cell ? 255 : 0;
      }
    return m;
  }
  if (name == "blank") return mask(size, size);
  fail("no shape " + name);
}

// ---------------------------------------------------------------------------------------------------
// Mask operations

mask rot90(const mask& m) {
  mask out(m.h, m.w);
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) out.px(m.h - 1 - y, x) = m.at(x, y);
  return out;
}

mask flipx(const mask& m) {
  mask out(m.w, m.h);
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) out.px(m.w - 1 - x, y) = m.at(x, y);
  return out;
}

mask dilate(const mask& m) {
  mask out(m.w, m.h);
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) {
      uint8_t v = m.at(x, y);
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) v = std::max(v, m.at(x + dx, y + dy));
      out.px(x, y) = v;
    }
  return out;
}

// The shape with every enclosed hole filled: pixels below half coverage that the outside cannot reach
// through other such pixels become full.
mask fillholes(const mask& m) {
  std::vector<uint8_t> outside(size_t(m.w) * m.h, 0);
  std::vector<std::pair<int, int>> stack;
  auto push = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= m.w || y >= m.h) return;
    const size_t i = size_t(y) * m.w + x;
    if (outside[i] || m.at(x, y) >= 128) return;
    outside[i] = 1;
    stack.emplace_back(x, y);
  };
  for (int x = 0; x < m.w; ++x) {
    push(x, 0);
    push(x, m.h - 1);
  }
  for (int y = 0; y < m.h; ++y) {
    push(0, y);
    push(m.w - 1, y);
  }
  while (!stack.empty()) {
    const auto [x, y] = stack.back();
    stack.pop_back();
    push(x + 1, y);
    push(x - 1, y);
    push(x, y + 1);
    push(x, y - 1);
  }
  mask out = m;
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x)
      if (!outside[size_t(y) * m.w + x]) out.px(x, y) = 255;
  return out;
}

// Copies src into dst at (x, y), keeping the larger coverage.
void stamp(mask& dst, const mask& src, int x, int y) {
  for (int sy = 0; sy < src.h; ++sy)
    for (int sx = 0; sx < src.w; ++sx) {
      const int tx = x + sx, ty = y + sy;
      if (tx < 0 || ty < 0 || tx >= dst.w || ty >= dst.h) continue;
      dst.px(tx, ty) = std::max(dst.px(tx, ty), src.at(sx, sy));
    }
}

// Clears dst wherever src (placed at x, y) has coverage, in proportion.
void knockout(mask& dst, const mask& src, int x, int y) {
  for (int sy = 0; sy < src.h; ++sy)
    for (int sx = 0; sx < src.w; ++sx) {
      const int tx = x + sx, ty = y + sy;
      if (tx < 0 || ty < 0 || tx >= dst.w || ty >= dst.h) continue;
      dst.px(tx, ty) = uint8_t(dst.px(tx, ty) * (255 - src.at(sx, sy)) / 255);
    }
}

// ---------------------------------------------------------------------------------------------------
// Picture recipes
//
// Mask sources (the icons.tsv "mask" column), each optionally followed by "|rot90" or "|flipx":
//   g:NAME[:EM]               icon-font glyph, drawn at EM pixels (default: size + 4)
//   t:TEXT:PX[:MINWIDTH]      letters in the bold text face at PX pixels
//   grid:ID                   a text grid of grids.txt
//   shape:NAME                squircle, circle, square, solid, checker, blank
//   badge:BASE:SMALL          BASE (a source in '=' form) with SMALL at its bottom right, cut free
//   page:SMALL                a page with SMALL cut out of its lower part
//   same:N                    the pictures of icon N
// Inner sources use '=' for ':' (g=music_note=14, t=7z=9).

struct picture {
  mask m;                     // one-colour coverage (or the grey tone of a four-tone picture)
  std::vector<char> tones;    // four-tone pictures: per pixel 0, 'r', 'g' or 'b'
  mask small;                 // badge or page content, for colouring
  int smallx = 0, smally = 0;
  mask base;                  // the badge's base or the page, for colouring
};

mask source(const std::string& spec, int size);

mask innersource(const std::string& spec, int size) {
  std::string s = spec;
  std::replace(s.begin(), s.end(), '=', ':');
  return source(s, size);
}

mask source(const std::string& spec, int size) {
  const auto bar = codeout__split(spec, '|');
  const auto f = codeout__split(bar[0], ':');
  mask m;
  if (f[0] == "g") {
    m = iconglyph(f.at(1), size, f.size() > 2 ? std::stoi(f[2]) : size + 4);
  } else if (f[0] == "t") {
    m = textglyphs(f.at(1), size, std::stoi(f.at(2)), f.size() > 3 ? std::stoi(f[3]) : 1);
  } else if (f[0] == "grid") {
    m = gridmask(f.at(1));
  } else if (f[0] == "shape") {
    m = shape(f.at(1), size);
  } else {
    fail("unknown source " + spec);
  }
  for (size_t i = 1; i < bar.size(); ++i) {
    if (bar[i] == "rot90") m = rot90(m);
    else if (bar[i] == "flipx") m = flipx(m);
    else fail("unknown modifier " + bar[i]);
  }
  return m;
}

picture build(const std::string& spec, int size) {
  picture p;
  const auto f = codeout__split(spec, ':');
  if (f[0] == "badge") {
    p.base = innersource(f.at(1), size);
    p.small = innersource(f.at(2), size);
    const bbox b = inkbox(p.small);
    p.small = crop(p.small, b.x0, b.y0, b.w(), b.h());
    p.smallx = p.base.w - p.small.w;
    p.smally = p.base.h - p.small.h;
    // The badge stands free of the base by one pixel.
    mask gap(p.small.w + 2, p.small.h + 2);
    stamp(gap, p.small, 1, 1);
    p.m = p.base;
    knockout(p.m, dilate(gap), p.smallx - 1, p.smally - 1);
    stamp(p.m, p.small, p.smallx, p.smally);
    return p;
  }
  if (f[0] == "page") {
    p.base = iconglyph("insert_drive_file", size, size + 4);
    p.small = innersource(f.at(1), size);
    const bbox pb = inkbox(p.base);
    const bbox b = inkbox(p.small);
    p.small = crop(p.small, b.x0, b.y0, b.w(), b.h());
    // Centred across the page, in its lower part below the folded corner.
    p.smallx = pb.x0 + (pb.w() - p.small.w + 1) / 2;
    p.smally = pb.y1 - 2 - p.small.h + 1;
    p.m = p.base;
    knockout(p.m, p.small, p.smallx, p.smally);
    return p;
  }
  if (f[0] == "grid") {
    const auto& rows = grid(f.at(1));
    p.m = gridmask(f[1]);
    p.tones.assign(size_t(p.m.w) * p.m.h, 0);
    for (int y = 0; y < p.m.h; ++y)
      for (int x = 0; x < p.m.w; ++x) p.tones[size_t(y) * p.m.w + x] = gridchar(rows[size_t(y)][size_t(x)]).tone;
    return p;
  }
  p.m = source(spec, size);
  return p;
}

// Four-tone pictures from a glyph: its ink is the grey tone, and its enclosed holes become the second,
// third and fourth tones in turn (left to right, top to bottom by their first pixel).
void tonetheholes(picture& p) {
  const mask filled = fillholes(p.m);
  p.tones.assign(size_t(p.m.w) * p.m.h, 0);
  std::vector<int> label(size_t(p.m.w) * p.m.h, -1);
  int next = 0;
  const char order[3] = {'r', 'g', 'b'};
  for (int y = 0; y < p.m.h; ++y)
    for (int x = 0; x < p.m.w; ++x) {
      const size_t i = size_t(y) * p.m.w + x;
      if (label[i] >= 0 || p.m.at(x, y) >= 128 || filled.at(x, y) < 255) continue;
      std::vector<std::pair<int, int>> stack{{x, y}};
      label[i] = next;
      while (!stack.empty()) {
        const auto [cx, cy] = stack.back();
        stack.pop_back();
        const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& o : d) {
          const int nx = cx + o[0], ny = cy + o[1];
          if (nx < 0 || ny < 0 || nx >= p.m.w || ny >= p.m.h) continue;
          const size_t j = size_t(ny) * p.m.w + nx;
          if (label[j] >= 0 || p.m.at(nx, ny) >= 128 || filled.at(nx, ny) < 255) continue;
          label[j] = next;
          stack.emplace_back(nx, ny);
        }
      }
      ++next;
    }
  // The holes are painted full; the grey ink keeps its own edges.
  for (int y = 0; y < p.m.h; ++y)
    for (int x = 0; x < p.m.w; ++x) {
      const size_t i = size_t(y) * p.m.w + x;
      if (label[i] >= 0) {
        p.tones[i] = order[label[i] % 3];
        p.m.px(x, y) = 255;
      }
    }
}

// The one-colour picture: white ink whose alpha is the coverage; four-tone pictures keep their tones in
// pure grey, red, green and blue.
rgba maskpng(const picture& p) {
  rgba out(p.m.w, p.m.h);
  for (int y = 0; y < p.m.h; ++y)
    for (int x = 0; x < p.m.w; ++x) {
      const uint8_t a = p.m.at(x, y);
      if (!a) continue;
      uint8_t* q = out.px(x, y);
      const char t = p.tones.empty() ? 0 : p.tones[size_t(y) * p.m.w + x];
      q[0] = (t == 0 || t == 'r') ? 255 : 0;
      q[1] = (t == 0 || t == 'g') ? 255 : 0;
      q[2] = (t == 0 || t == 'b') ? 255 : 0;
      q[3] = a;
    }
  return out;
}

// Lays colour c with coverage a over the pixel.
void over(uint8_t* q, colour c, int a) {
  if (a <= 0) return;
  const int da = q[3];
  const int oa = a + da * (255 - a) / 255;
  if (oa <= 0) return;
  auto ch = [&](int src, int dst) { return uint8_t((src * a + dst * da * (255 - a) / 255) / oa); };
  q[0] = ch(c.r, q[0]);
  q[1] = ch(c.g, q[1]);
  q[2] = ch(c.b, q[2]);
  q[3] = uint8_t(oa);
}

// Fills a coverage with a top-to-bottom gradient and draws its outer rim in a darker shade, so the shape
// holds on light and dark backgrounds alike.
void paint(rgba& out, const mask& m, int ox, int oy, colour top, colour bottom, bool rim) {
  const bbox b = inkbox(m);
  if (b.empty()) return;
  const colour edge = mix(mix(top, bottom, 0.5), colour{0, 0, 0}, 0.45);
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) {
      const int a = m.at(x, y);
      if (!a) continue;
      const double t = b.h() > 1 ? double(y - b.y0) / double(b.h() - 1) : 0.0;
      colour c = mix(top, bottom, t);
      if (rim) {
        const bool border = m.at(x - 1, y) < 128 || m.at(x + 1, y) < 128 || m.at(x, y - 1) < 128 ||
                            m.at(x, y + 1) < 128;
        if (border) c = edge;
      }
      const int tx = ox + x, ty = oy + y;
      if (tx < 0 || ty < 0 || tx >= out.w || ty >= out.h) continue;
      over(out.px(tx, ty), c, a);
    }
}

// Colour recipes (the icons.tsv "colour" column):
//   ink:TOP[-BOTTOM]            the mask in a gradient with a darker rim
//   tt:TOP[-BOTTOM]:PAPER       two tones: the shape in the gradient, its enclosed holes in PAPER
//   page:TOP[-BOTTOM]           a paper page with a grey rim and its content in the gradient
//   badge:TOP[-BOTTOM]:SMALL    the base in the first gradient, the badge in SMALL (TOP[-BOTTOM])
std::pair<colour, colour> gradient(const std::string& s) {
  const auto g = codeout__split(s, '-');
  const colour top = hexcolour(g[0]);
  return {top, g.size() > 1 ? hexcolour(g[1]) : top};
}

rgba colourpng(const picture& p, const std::string& recipe) {
  const auto f = codeout__split(recipe, ':');
  rgba out(p.m.w, p.m.h);
  if (f[0] == "ink") {
    const auto [a, b] = gradient(f.at(1));
    paint(out, p.m, 0, 0, a, b, true);
  } else if (f[0] == "tt") {
    const auto [a, b] = gradient(f.at(1));
    const colour paper = hexcolour(f.at(2));
    const mask filled = fillholes(p.m);
    paint(out, filled, 0, 0, paper, paper, false);
    paint(out, p.m, 0, 0, a, b, true);
  } else if (f[0] == "page") {
    if (p.base.w == 0) fail("page colour on a picture without a page");
    const auto [a, b] = gradient(f.at(1));
    paint(out, p.base, 0, 0, colour{252, 252, 252}, colour{226, 228, 232}, true);
    paint(out, p.small, p.smallx, p.smally, a, b, false);
  } else if (f[0] == "badge") {
    if (p.base.w == 0) fail("badge colour on a picture without a badge");
    const auto [a, b] = gradient(f.at(1));
    const auto [c, d] = gradient(f.at(2));
    mask base = p.m;
    knockout(base, p.small, p.smallx, p.smally);
    paint(out, base, 0, 0, a, b, true);
    paint(out, p.small, p.smallx, p.smally, c, d, true);
  } else {
    fail("unknown colour recipe " + recipe);
  }
  return out;
}

std::string encodepng(const rgba& img) { return pngout__rgba(img.w, img.h, img.p.data()); }

// ---------------------------------------------------------------------------------------------------
// The table

struct icon {
  int number = 0;
  std::string name, kind, maskspec, colourspec, subject;
  int size = 20;
  int same = 0;  // 0, or the icon whose pictures this one uses
  rgba maskimg, colourimg;
  bool hasmask = false, hascolour = false;
};

std::vector<icon> readtable(const std::string& path) {
  std::ifstream in(path);
  if (!in) fail("cannot open " + path);
  std::vector<icon> out;
  std::string line;
  int lineno = 0;
  while (std::getline(in, line)) {
    ++lineno;
    if (line.empty() || line[0] == '#') continue;
    const auto f = codeout__split(line, '\t');
    if (f.size() != 7) fail(path + ":" + std::to_string(lineno) + ": expected 7 tab-separated fields");
    icon ic;
    ic.number = std::stoi(f[0]);
    ic.name = f[1] == "-" ? "" : f[1];
    ic.size = std::stoi(f[2]);
    ic.kind = f[3];
    ic.maskspec = f[4];
    ic.colourspec = f[5];
    ic.subject = f[6];
    if (ic.maskspec.rfind("same:", 0) == 0) ic.same = std::stoi(ic.maskspec.substr(5));
    out.push_back(ic);
  }
  return out;
}

void makeicon(icon& ic) {
  if (ic.same) return;
  picture p = build(ic.maskspec, ic.size);
  if (ic.kind == "tone") {
    if (p.tones.empty()) tonetheholes(p);
  }
  if (ic.kind == "mask" || ic.kind == "both" || ic.kind == "tone") {
    ic.maskimg = maskpng(p);
    ic.hasmask = true;
  }
  if (ic.kind == "both" || ic.kind == "colour") {
    ic.colourimg = colourpng(p, ic.colourspec);
    ic.hascolour = true;
  }
  if (!ic.hasmask && !ic.hascolour) fail("icon " + std::to_string(ic.number) + ": unknown kind " + ic.kind);
  const int h = ic.hasmask ? ic.maskimg.h : ic.colourimg.h;
  if (h != ic.size) fail("icon " + std::to_string(ic.number) + " has height " + std::to_string(h));
}

// ---------------------------------------------------------------------------------------------------
// Contact sheet

// Digits 3 x 5.
const char* const kdigits[10] = {"111101101101111", "010110010010111", "111001111100111", "111001111001111",
                                 "101101111001001", "111100111001111", "111100111101111", "111001001001001",
                                 "111101111101111", "111101111001111"};

void fillrect(rgba& img, int x, int y, int w, int h, colour c) {
  for (int yy = y; yy < y + h; ++yy)
    for (int xx = x; xx < x + w; ++xx) {
      if (xx < 0 || yy < 0 || xx >= img.w || yy >= img.h) continue;
      uint8_t* q = img.px(xx, yy);
      q[0] = uint8_t(c.r);
      q[1] = uint8_t(c.g);
      q[2] = uint8_t(c.b);
      q[3] = 255;
    }
}

void drawnumber(rgba& img, int x, int y, int n, colour c) {
  const std::string s = std::to_string(n);
  for (size_t i = 0; i < s.size(); ++i) {
    const char* d = kdigits[s[i] - '0'];
    for (int r = 0; r < 5; ++r)
      for (int k = 0; k < 3; ++k)
        if (d[r * 3 + k] == '1') fillrect(img, x + int(i) * 4 + k, y + r, 1, 1, c);
  }
}

// Draws a picture at an integer scale; a one-colour picture takes the ink colour.
void drawpicture(rgba& sheet, const rgba& pic, int x, int y, int scale, const colour* ink) {
  for (int py = 0; py < pic.h * scale; ++py)
    for (int px = 0; px < pic.w * scale; ++px) {
      const uint8_t* s = pic.px(px / scale, py / scale);
      const int tx = x + px, ty = y + py;
      if (tx < 0 || ty < 0 || tx >= sheet.w || ty >= sheet.h || !s[3]) continue;
      uint8_t* q = sheet.px(tx, ty);
      colour c{s[0], s[1], s[2]};
      if (ink) {
        // Four-tone pictures: grey takes the ink, the other tones show as they are.
        const bool grey = s[0] == s[1] && s[1] == s[2];
        if (grey) c = *ink;
      }
      const int a = s[3];
      q[0] = uint8_t((c.r * a + q[0] * (255 - a)) / 255);
      q[1] = uint8_t((c.g * a + q[1] * (255 - a)) / 255);
      q[2] = uint8_t((c.b * a + q[2] * (255 - a)) / 255);
    }
}

rgba contactsheet(const std::vector<icon>& icons, const std::map<int, const icon*>& bynumber) {
  const int cellw = 190, cellh = 56, cols = 6;
  const int rows = (int(icons.size()) + cols - 1) / cols;
  const int panelw = cols * cellw + 8;
  rgba sheet(panelw * 2, rows * cellh + 8);
  const colour bg[2] = {{236, 236, 232}, {38, 40, 46}};
  const colour ink[2] = {{28, 28, 30}, {232, 232, 236}};
  const colour label[2] = {{110, 110, 110}, {150, 150, 156}};
  for (int panel = 0; panel < 2; ++panel) {
    fillrect(sheet, panel * panelw, 0, panelw, sheet.h, bg[panel]);
    for (size_t i = 0; i < icons.size(); ++i) {
      const icon* ic = &icons[i];
      const icon* src = ic->same ? bynumber.at(ic->same) : ic;
      const int x = panel * panelw + 4 + int(i % cols) * cellw;
      const int y = 4 + int(i / cols) * cellh;
      drawnumber(sheet, x, y + 2, ic->number, label[panel]);
      int cx = x + 14;
      const int top = y + 4;
      if (src->hasmask) {
        drawpicture(sheet, src->maskimg, cx, top, 1, &ink[panel]);
        drawpicture(sheet, src->maskimg, cx + src->maskimg.w + 3, top, 2, &ink[panel]);
        cx += src->maskimg.w * 3 + 8;
      }
      if (src->hascolour) {
        drawpicture(sheet, src->colourimg, cx, top, 1, nullptr);
        drawpicture(sheet, src->colourimg, cx + src->colourimg.w + 3, top, 2, nullptr);
      }
    }
  }
  return sheet;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string root = argc > 1 ? argv[1] : ".";
    loadfonts();
    loadgrids(root + "/art/icons/grids.txt");
    std::vector<icon> icons = readtable(root + "/art/icons/icons.tsv");
    std::map<int, const icon*> bynumber;
    for (auto& ic : icons) {
      if (bynumber.count(ic.number)) fail("icon " + std::to_string(ic.number) + " twice");
      makeicon(ic);
      bynumber[ic.number] = &ic;
    }
    for (auto& ic : icons)
      if (ic.same && (!bynumber.count(ic.same) || bynumber.at(ic.same)->same))
        fail("icon " + std::to_string(ic.number) + " uses a picture that is not drawn");

    std::ostringstream inc;
    inc << "// The built-in icon pictures: 8-bit RGBA PNG files as byte arrays with their lengths.\n"
           "// Made by tools/iconart from art/icons/icons.tsv and art/icons/grids.txt; do not edit by hand.\n"
           "// Glyph pictures are rendered from the Material Design icon font (Apache License 2.0): see\n"
           "// iconart-notice.txt beside this file.\n"
           "//\n"
           "// One-colour pictures are white ink whose alpha is the coverage; the four-tone pictures hold pure\n"
           "// grey, red, green and blue ink for their four tones.\n"
           "#include \"wendteps/iconart.h\"\n\n";
    std::ostringstream table;
    for (const auto& ic : icons) {
      std::string m = "nullptr, 0", c = "nullptr, 0";
      const icon* src = ic.same ? bynumber.at(ic.same) : &ic;
      const std::string base = "teps__art" + std::to_string(src->number);
      if (!ic.same) {
        if (ic.hasmask) inc << codeout__bytesarray(base + "m", encodepng(ic.maskimg));
        if (ic.hascolour) inc << codeout__bytesarray(base + "c", encodepng(ic.colourimg));
      }
      if (src->hasmask) m = base + "m, int32_t(sizeof(" + base + "m))";
      if (src->hascolour) c = base + "c, int32_t(sizeof(" + base + "c))";
      const int maskkind = !src->hasmask ? 0 : (src->kind == "tone" ? 1 : 2);
      table << "    {" << ic.number << ", " << m << ", " << maskkind << ", " << c << "},\n";
    }
    inc << "\n// Icon number, mask picture and length, mask kind (1 four-tone, 2 one-colour), colour picture and\n"
           "// length; numbers not listed have no picture of their own.\n"
           "static const ttepspicture teps__artpictures[] = {\n"
        << table.str() << "};\n";
    codeout__writefile(root + "/src/wendteps/iconart.inc", inc.str());
    codeout__writefile(root + "/docs/icons/sheet.png", encodepng(contactsheet(icons, bynumber)));
    std::printf("%zu icons\n", icons.size());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "iconart: %s\n", e.what());
    return 1;
  }
}
