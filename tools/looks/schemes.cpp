// Builds the built-in colour schemes from art/looks/schemes.txt.
//
// Writes src/wendgui/schemedata.inc (every colour block as its 84 bytes and the registration list
// in list order) and docs/looks/schemes.png (every list entry, brightened as registered, as a small
// painted window) for review. Refuses data whose text does not read on its background.
//
// Build and run by hand (tools/looks/run.sh); the output is checked in.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../common/codeout.h"
#include "../common/pngout.h"

namespace {

const char* const ktextfont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

[[noreturn]] void fail(const std::string& why) { throw std::runtime_error(why); }

struct rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const rgb&) const = default;
};

rgb hex(const std::string& s) {
  if (s.size() != 6 || s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) fail("bad colour " + s);
  const unsigned v = unsigned(std::stoul(s, nullptr, 16));
  return rgb{int(v >> 16), int((v >> 8) & 255), int(v & 255)};
}

rgb mix(rgb a, rgb b, double t) {
  return rgb{int(std::lround(a.r + (b.r - a.r) * t)), int(std::lround(a.g + (b.g - a.g) * t)),
             int(std::lround(a.b + (b.b - a.b) * t))};
}

double linear(int c) {
  const double s = c / 255.0;
  return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

double luminance(rgb c) { return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b); }

// The contrast ratio of two colours (1 to 21).
double contrast(rgb a, rgb b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The scheme's own brightening of one channel: a channel of 0 counts as 1; ties round to even.
int brighten(int channel, int percent) {
  if (percent == 0) return channel;
  const int p = std::clamp(percent, -100, 100);
  const double x = channel == 0 ? 1.0 : double(channel);
  return std::clamp(int(std::nearbyint(x + p * 0.01 * x)), 0, 255);
}

rgb brighten(rgb c, int percent) { return rgb{brighten(c.r, percent), brighten(c.g, percent), brighten(c.b, percent)}; }

// The codes of a block, in block order.
const int kcodes[20] = {1, 2, 50, 51, 52, 53, 54, 55, 56, 57, 58, 100, 101, 102, 103, 104, 105, 106, 107, 108};

using block = std::map<int, rgb>;

// The text colour that reads best on a background: a near-white or a near-black tinted by it, tinted
// less when that is needed to reach 4.5:1.
rgb readableon(rgb back) {
  rgb best = back;
  for (double t : {0.9, 0.95, 1.0}) {
    const rgb light = mix(back, rgb{255, 255, 255}, t);
    const rgb dark = mix(back, rgb{0, 0, 0}, t - 0.05);
    best = contrast(light, back) >= contrast(dark, back) ? light : dark;
    if (contrast(best, back) >= 4.5) return best;
  }
  return best;
}

bool islight(rgb c) { return luminance(c) > 0.4; }

block derive(const std::string& id, const std::map<std::string, std::string>& kv) {
  block b;
  auto get = [&](const std::string& k) -> const std::string* {
    const auto it = kv.find(k);
    return it == kv.end() ? nullptr : &it->second;
  };
  if (get("bg")) {
    if (!get("title") || !get("accent")) fail(id + ": bg needs title and accent");
    const rgb bg = hex(*get("bg")), title = hex(*get("title")), accent = hex(*get("accent"));
    const rgb hl = get("hl") ? hex(*get("hl")) : accent;
    const rgb hover = get("hover") ? hex(*get("hover")) : accent;
    const rgb text = get("text") ? hex(*get("text")) : readableon(bg);
    const rgb titletext = get("titletext") ? hex(*get("titletext")) : readableon(title);
    const rgb edge = islight(bg) ? mix(bg, rgb{0, 0, 0}, 0.18) : mix(bg, rgb{0, 0, 0}, 0.55);
    b[1] = islight(title) ? mix(title, rgb{0, 0, 0}, 0.3) : mix(title, rgb{0, 0, 0}, 0.6);
    b[2] = title;
    b[50] = bg;
    b[51] = edge;
    b[52] = hl;
    b[53] = hover;
    b[54] = text;
    b[55] = readableon(hl);
    b[56] = mix(text, bg, 0.45);
    b[57] = bg;
    b[58] = edge;
    b[100] = title;
    b[101] = title;
    b[102] = accent;
    b[103] = accent;
    b[104] = titletext;
    b[105] = readableon(accent);
    b[106] = mix(titletext, title, 0.45);
    b[107] = title;
    b[108] = title;
  }
  for (const auto& [k, v] : kv) {
    if (k.size() < 2 || k[0] != 'c') continue;
    const int code = std::stoi(k.substr(1));
    if (std::find(std::begin(kcodes), std::end(kcodes), code) == std::end(kcodes)) fail(id + ": no code " + k);
    b[code] = hex(v);
  }
  for (int c : kcodes)
    if (!b.count(c)) fail(id + ": code " + std::to_string(c) + " has no colour");
  return b;
}

struct entry {
  std::string name;  // the registration name; the list makes it unique
  std::string listname;
  bool pair = false;
  int brightness = 0;
  std::string blockid;
};

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(uint8_t(c)));
  return s;
}

// ---------------------------------------------------------------------------------------------------
// Sheet

struct canvas {
  int w, h;
  std::vector<uint8_t> p;
  canvas(int ww, int hh) : w(ww), h(hh), p(size_t(ww) * hh * 4, 255) {}
  void fill(int x, int y, int ww, int hh, rgb c) {
    for (int yy = std::max(0, y); yy < std::min(h, y + hh); ++yy)
      for (int xx = std::max(0, x); xx < std::min(w, x + ww); ++xx) {
        uint8_t* q = &p[(size_t(yy) * w + xx) * 4];
        q[0] = uint8_t(c.r);
        q[1] = uint8_t(c.g);
        q[2] = uint8_t(c.b);
        q[3] = 255;
      }
  }
  void frame(int x, int y, int ww, int hh, rgb c) {
    fill(x, y, ww, 1, c);
    fill(x, y + hh - 1, ww, 1, c);
    fill(x, y, 1, hh, c);
    fill(x + ww - 1, y, 1, hh, c);
  }
};

FT_Library g_ft = nullptr;
FT_Face g_face = nullptr;

// Draws text with its baseline at y, clipped to a right edge.
void text(canvas& cv, int x, int y, int right, const std::string& s, rgb c, int px) {
  FT_Set_Pixel_Sizes(g_face, 0, FT_UInt(px));
  int pen = x;
  for (char ch : s) {
    if (FT_Load_Char(g_face, uint8_t(ch), FT_LOAD_DEFAULT | FT_LOAD_RENDER)) continue;
    const FT_Bitmap& bm = g_face->glyph->bitmap;
    for (unsigned yy = 0; yy < bm.rows; ++yy)
      for (unsigned xx = 0; xx < bm.width; ++xx) {
        const int tx = pen + g_face->glyph->bitmap_left + int(xx), ty = y - g_face->glyph->bitmap_top + int(yy);
        if (tx < 0 || ty < 0 || tx >= std::min(cv.w, right) || ty >= cv.h) continue;
        const int a = bm.buffer[yy * bm.pitch + xx];
        uint8_t* q = &cv.p[(size_t(ty) * cv.w + tx) * 4];
        q[0] = uint8_t((c.r * a + q[0] * (255 - a)) / 255);
        q[1] = uint8_t((c.g * a + q[1] * (255 - a)) / 255);
        q[2] = uint8_t((c.b * a + q[2] * (255 - a)) / 255);
      }
    pen += int((g_face->glyph->advance.x + 32) >> 6);
  }
}

// A small window painted in a scheme: frame, title bar with the name, body text, a highlighted row, a
// hovered button and a disabled button.
void sample(canvas& cv, int x, int y, const std::string& name, const block& b) {
  const int w = 196, h = 86;
  cv.fill(x, y, w, h, b.at(50));
  cv.frame(x, y, w, h, b.at(1));
  cv.frame(x + 1, y + 1, w - 2, h - 2, b.at(2));
  cv.fill(x + 2, y + 2, w - 4, 18, b.at(100));
  cv.fill(x + 2, y + 19, w - 4, 1, b.at(101));
  text(cv, x + 6, y + 15, x + w - 4, name, b.at(104), 11);
  cv.fill(x + w - 40, y + 4, 34, 14, b.at(102));
  text(cv, x + w - 37, y + 15, x + w - 4, "Sel", b.at(105), 10);
  text(cv, x + 6, y + 34, x + w - 4, "Body text reads here", b.at(54), 11);
  cv.fill(x + 2, y + 38, w - 4, 15, b.at(52));
  text(cv, x + 6, y + 50, x + w - 4, "Highlighted row", b.at(55), 11);
  // Hover shows half strength over the background, as the derived hover shade does.
  cv.fill(x + 6, y + 58, 80, 22, mix(b.at(50), b.at(53), 0.5));
  cv.frame(x + 6, y + 58, 80, 22, b.at(51));
  text(cv, x + 12, y + 73, x + 86, "Hover", b.at(54), 11);
  cv.fill(x + 94, y + 58, 96, 22, b.at(57));
  cv.frame(x + 94, y + 58, 96, 22, b.at(58));
  text(cv, x + 100, y + 73, x + 190, "Disabled", b.at(56), 11);
}

std::string u8(int v) { return std::to_string(v); }

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string root = argc > 1 ? argv[1] : ".";
    std::ifstream in(root + "/art/looks/schemes.txt");
    if (!in) fail("cannot open art/looks/schemes.txt");
    std::map<std::string, block> blocks;
    std::vector<std::string> blockorder;
    std::vector<entry> list;
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '%') continue;
      if (line[0] == '@') {
        std::istringstream ls(line.substr(1));
        std::string id, kv;
        ls >> id;
        std::map<std::string, std::string> m;
        while (ls >> kv) {
          const auto eq = kv.find('=');
          if (eq == std::string::npos) fail(id + ": bad field " + kv);
          m[kv.substr(0, eq)] = kv.substr(eq + 1);
        }
        if (blocks.count(id)) fail("block " + id + " twice");
        blocks[id] = derive(id, m);
        blockorder.push_back(id);
        continue;
      }
      const auto f = codeout__split(line, '\t');
      if (f.size() != 4 || (f[1] != "single" && f[1] != "pair")) fail("bad list line: " + line);
      if (!blocks.count(f[3])) fail("no block " + f[3]);
      entry e{f[0], "", f[1] == "pair", std::stoi(f[2]), f[3]};
      list.push_back(e);
    }

    // The list as registration makes it: a pair is the name at 0 and at +30; a name already used gets
    // " 2", " 3", ...
    std::vector<entry> expanded;
    std::map<std::string, int> used;
    auto add = [&](entry e, int brightness) {
      std::string name = e.name;
      if (used.count(lower(name))) {
        for (int n = 2; n <= 51; ++n) {
          const std::string candidate = e.name + " " + std::to_string(n);
          if (!used.count(lower(candidate))) {
            name = candidate;
            break;
          }
        }
      }
      used[lower(name)] = 1;
      e.listname = name;
      e.brightness = brightness;
      expanded.push_back(e);
    };
    for (const auto& e : list) {
      if (e.pair) {
        add(e, 0);
        add(e, 30);
      } else {
        add(e, e.brightness);
      }
    }
    if (expanded.size() != 169) fail("the list holds " + std::to_string(expanded.size()) + " names, not 169");

    // Every entry, as registered, must read: body and title text at 4.5:1, selected text at 3:1 (the
    // dark fallback scheme's given colours excepted), disabled text at 2:1, and the drawing guard's
    // channel distances.
    int problems = 0;
    for (const auto& e : expanded) {
      block b;
      for (const auto& [c, v] : blocks.at(e.blockid)) b[c] = brighten(v, e.brightness);
      auto need = [&](int fg, int bg, double ratio) {
        const double r = contrast(b[fg], b[bg]);
        if (r < ratio) {
          std::fprintf(stderr, "%s: code %d on %d has contrast %.2f, below %.1f\n", e.listname.c_str(), fg, bg, r,
                       ratio);
          ++problems;
        }
      };
      need(54, 50, 4.5);
      need(104, 100, 4.5);
      need(56, 57, 2.0);
      need(106, 100, 2.0);
      if (e.blockid != "black3") {
        need(55, 52, 3.0);
        need(105, 102, 3.0);
      }
      auto guard = [&](int c, int against, int threshold) {
        const rgb x = b[c], y = b[against];
        if (std::abs(x.r - y.r) < threshold && std::abs(x.g - y.g) < threshold && std::abs(x.b - y.b) < threshold) {
          std::fprintf(stderr, "%s: code %d is within %d of code %d\n", e.listname.c_str(), c, threshold, against);
          ++problems;
        }
      };
      guard(52, 50, 10);
      guard(54, 50, 30);
      guard(55, 52, 10);
      guard(104, 100, 30);
    }
    if (problems) fail(std::to_string(problems) + " readability problems");

    std::ostringstream inc;
    inc << "// The built-in colour schemes: each block is the four bytes \"col2\" and then code, red, green and\n"
           "// blue for the codes 1, 2, 50 to 58 and 100 to 108; the list gives, in list order, the name each\n"
           "// entry registers under, its block, its brightness and whether it registers as a pair (at 0 and\n"
           "// at +30). Made by tools/looks from art/looks/schemes.txt; do not edit by hand.\n"
           "#include \"wendgui/schemedata.h\"\n\n";
    for (const auto& id : blockorder) {
      inc << "static const uint8_t color__schemeblock_" << id << "[84] = {'c', 'o', 'l', '2',";
      const block& b = blocks.at(id);
      for (int i = 0; i < 20; ++i) {
        const rgb c = b.at(kcodes[i]);
        inc << (i % 5 == 0 ? "\n   " : "") << " " << kcodes[i] << ", " << c.r << ", " << c.g << ", " << c.b << ",";
      }
      inc << "\n};\n";
    }
    inc << "\nstatic const tschemesource color__builtinschemesources[] = {\n";
    for (const auto& e : list)
      inc << "    {\"" << e.name << "\", color__schemeblock_" << e.blockid << ", " << e.brightness << ", "
          << (e.pair ? "true" : "false") << "},\n";
    inc << "};\n";
    std::ofstream out(root + "/src/wendgui/schemedata.inc", std::ios::binary);
    out << inc.str();
    if (!out) fail("cannot write schemedata.inc");

    if (FT_Init_FreeType(&g_ft) || FT_New_Face(g_ft, ktextfont, 0, &g_face)) fail("cannot open the text face");
    const int cols = 8, cellw = 204, cellh = 108;
    const int rows = int(expanded.size() + cols - 1) / cols;
    canvas cv(cols * cellw + 8, rows * cellh + 8);
    cv.fill(0, 0, cv.w, cv.h, rgb{128, 128, 128});
    for (size_t i = 0; i < expanded.size(); ++i) {
      const auto& e = expanded[i];
      block b;
      for (const auto& [c, v] : blocks.at(e.blockid)) b[c] = brighten(v, e.brightness);
      const int x = 6 + int(i % cols) * cellw, y = 6 + int(i / cols) * cellh;
      text(cv, x, y + 10, x + cellw - 4, e.listname + (e.brightness ? " (" + u8(e.brightness) + ")" : ""),
           rgb{255, 255, 255}, 10);
      sample(cv, x, y + 14, e.listname, b);
    }
    std::ofstream sheet(root + "/docs/looks/schemes.png", std::ios::binary);
    sheet << pngout__rgba(cv.w, cv.h, cv.p.data());
    std::printf("%zu schemes in %zu blocks\n", expanded.size(), blocks.size());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "schemes: %s\n", e.what());
    return 1;
  }
}
