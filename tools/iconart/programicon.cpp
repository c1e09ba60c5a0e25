// Draws the program's own icon from art/icons/program.txt at each of its sizes.
//
// Writes src/platform/user32/programicon.inc (the sizes and one zlib stream of their pixels, 8-bit
// straight RGBA by rows from the top, smallest size first) for the layer, which hands them to the
// window manager, and docs/icons/program.png (every size at its own size and magnified, on a light
// and a dark background) for review.
//
// Every size is drawn at its own pixels, 16 x 16 samples a pixel: the stem is snapped to whole pixels
// and the rim is one pixel (or more at large sizes) at every size, so the small sizes stay sharp
// instead of being a large drawing scaled down.
//
// Build and run by hand (tools/iconart/run.sh); the output is checked in, so the build never needs it.
#include <zlib.h>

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

[[noreturn]] void fail(const std::string& why) { throw std::runtime_error(why); }

struct colour {
  double r = 0, g = 0, b = 0;
};

colour hexcolour(const std::string& s) {
  if (s.size() != 6) fail("bad colour " + s);
  const unsigned v = unsigned(std::stoul(s, nullptr, 16));
  return colour{double(v >> 16), double((v >> 8) & 255), double(v & 255)};
}

colour mix(colour a, colour b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return colour{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// The art file: "key value..." lines, '%' lines and blank lines skipped.
std::map<std::string, std::vector<std::string>> readart(const std::string& path) {
  std::ifstream in(path);
  if (!in) fail("cannot open " + path);
  std::map<std::string, std::vector<std::string>> out;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '%') continue;
    std::istringstream words(line);
    std::string key, w;
    words >> key;
    while (words >> w) out[key].push_back(w);
    if (out[key].empty()) fail("no value for " + key);
  }
  return out;
}

struct art {
  std::vector<int> sizes;
  double radius = 0;
  colour tiletop, tilebottom, rim, light;
  colour note;
  double headx = 0, heady = 0, headrx = 0, headry = 0, headtilt = 0;
  double stemtop = 0, stemwidth = 0;
  double basedx = 0, basey = 0, baser = 0, tipdx = 0, tipy = 0;
  colour outer, outerdeep, core;
  double coresize = 0;
};

art parseart(const std::string& path) {
  const auto m = readart(path);
  auto get = [&](const std::string& k, size_t n) -> const std::vector<std::string>& {
    const auto it = m.find(k);
    if (it == m.end()) fail("art has no " + k);
    if (n && it->second.size() != n) fail(k + " wants " + std::to_string(n) + " values");
    return it->second;
  };
  auto num = [&](const std::string& k, size_t i, size_t n) { return std::stod(get(k, n).at(i)); };
  auto col = [&](const std::string& k) { return hexcolour(get(k, 1)[0]); };
  art a;
  for (const auto& s : get("sizes", 0)) a.sizes.push_back(std::stoi(s));
  if (a.sizes.empty() || !std::is_sorted(a.sizes.begin(), a.sizes.end())) fail("sizes must rise");
  for (int s : a.sizes)
    if (s < 16 || s > 256) fail("size " + std::to_string(s) + " outside 16..256");
  a.radius = num("tile.radius", 0, 1);
  a.tiletop = col("tile.top");
  a.tilebottom = col("tile.bottom");
  a.rim = col("tile.rim");
  a.light = col("tile.light");
  a.note = col("note.colour");
  a.headx = num("note.head", 0, 5);
  a.heady = num("note.head", 1, 5);
  a.headrx = num("note.head", 2, 5);
  a.headry = num("note.head", 3, 5);
  a.headtilt = num("note.head", 4, 5) * M_PI / 180.0;
  a.stemtop = num("note.stem", 0, 2);
  a.stemwidth = num("note.stem", 1, 2);
  a.basedx = num("flame.base", 0, 3);
  a.basey = num("flame.base", 1, 3);
  a.baser = num("flame.base", 2, 3);
  a.tipdx = num("flame.tip", 0, 2);
  a.tipy = num("flame.tip", 1, 2);
  a.outer = col("flame.outer");
  a.outerdeep = col("flame.outerdeep");
  a.core = col("flame.core");
  a.coresize = num("flame.coresize", 0, 1);
  return a;
}

// ---------------------------------------------------------------------------------------------------
// Shapes, in pixel coordinates of one size

struct roundedsquare {
  double x0, y0, x1, y1, r;
  bool inside(double x, double y) const {
    if (x < x0 || y < y0 || x > x1 || y > y1) return false;
    const double cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
    return std::hypot(x - cx, y - cy) <= r;
  }
  roundedsquare inset(double d) const { return {x0 + d, y0 + d, x1 - d, y1 - d, std::max(0.0, r - d)}; }
};

struct oval {
  double cx, cy, rx, ry, tilt;
  bool inside(double x, double y) const {
    const double dx = x - cx, dy = y - cy, c = std::cos(tilt), s = std::sin(tilt);
    const double u = dx * c + dy * s, v = -dx * s + dy * c;
    return (u * u) / (rx * rx) + (v * v) / (ry * ry) <= 1.0;
  }
  // The rightmost x of the oval.
  double right() const {
    const double c = std::cos(tilt), s = std::sin(tilt);
    return cx + std::sqrt(rx * rx * c * c + ry * ry * s * s);
  }
};

// A drop: a round base and a point, joined by the base's tangents through the point.
struct drop {
  double cx, cy, r, tx, ty;
  bool inside(double x, double y) const {
    if (std::hypot(x - cx, y - cy) <= r) return true;
    const double dx = tx - cx, dy = ty - cy, d = std::hypot(dx, dy);
    if (d <= r) return false;
    const double a = std::acos(r / d), base = std::atan2(dy, dx);
    const double p1x = cx + r * std::cos(base + a), p1y = cy + r * std::sin(base + a);
    const double p2x = cx + r * std::cos(base - a), p2y = cy + r * std::sin(base - a);
    auto side = [](double ax, double ay, double bx, double by, double px, double py) {
      return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    };
    const double s1 = side(tx, ty, p1x, p1y, x, y), s2 = side(p1x, p1y, p2x, p2y, x, y),
                 s3 = side(p2x, p2y, tx, ty, x, y);
    return (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
  }
};

struct rgba8 {
  int w = 0, h = 0;
  std::vector<uint8_t> p;
};

struct sample {
  colour c;
  double a = 0;
};

// One size of the icon.
rgba8 draw(const art& a, int size) {
  const double S = size;
  // Margin round the tile, rim and top light widths in whole pixels.
  const double margin = size <= 16 ? 0 : std::round(S / 24.0);
  const double rimw = std::max(1.0, std::round(S / 48.0));
  const double lightw = std::max(1.0, std::round(S / 64.0));
  const roundedsquare tile{margin, margin, S - margin, S - margin, std::max(2.5, a.radius * (S - 2 * margin))};
  const roundedsquare inner = tile.inset(rimw);
  // Glyph coordinates are fractions of the tile's inside.
  const double g0 = margin, gs = S - 2 * margin;
  const oval head{g0 + a.headx * gs, g0 + a.heady * gs, a.headrx * gs, a.headry * gs, a.headtilt};
  const double stemw = std::max(2.0, std::round(a.stemwidth * gs));
  const double stemr = std::round(head.right() - 0.15 * stemw);
  const double steml = stemr - stemw;
  const double stemt = std::round(g0 + a.stemtop * gs);
  const double stemmid = (steml + stemr) / 2;
  const drop flame{stemmid + a.basedx * gs, g0 + a.basey * gs, a.baser * gs, stemmid + a.tipdx * gs, g0 + a.tipy * gs};
  const double k = a.coresize;
  const double corecy = flame.cy + flame.r * (1 - k) * 0.7;
  const drop core{flame.cx, corecy, flame.r * k, flame.cx + (flame.tx - flame.cx) * k * 1.05,
                  corecy + (flame.ty - flame.cy) * k * 1.05};
  const double flametop = flame.ty, flamebottom = flame.cy + flame.r;

  auto scene = [&](double x, double y) -> sample {
    if (!tile.inside(x, y)) return {};
    sample s{mix(a.tiletop, a.tilebottom, (y - tile.y0) / (tile.y1 - tile.y0)), 1};
    if (!inner.inside(x, y)) {
      s.c = a.rim;
    } else if (!inner.inside(x, y - lightw)) {
      s.c = a.light;  // the top edge, as if lit from above
    }
    if (head.inside(x, y) || (x >= steml && x <= stemr && y >= stemt && y <= head.cy)) s.c = a.note;
    if (flame.inside(x, y)) {
      s.c = mix(a.outer, a.outerdeep, (y - flametop) / (flamebottom - flametop));
      if (core.inside(x, y)) s.c = a.core;
    }
    return s;
  };

  rgba8 out{size, size, std::vector<uint8_t>(size_t(size) * size * 4, 0)};
  const int n = 16;
  for (int py = 0; py < size; ++py)
    for (int px = 0; px < size; ++px) {
      double r = 0, g = 0, b = 0, al = 0;
      for (int sy = 0; sy < n; ++sy)
        for (int sx = 0; sx < n; ++sx) {
          const sample s = scene(px + (sx + 0.5) / n, py + (sy + 0.5) / n);
          r += s.c.r * s.a;
          g += s.c.g * s.a;
          b += s.c.b * s.a;
          al += s.a;
        }
      uint8_t* q = &out.p[(size_t(py) * size + px) * 4];
      if (al <= 0) continue;
      q[0] = uint8_t(std::lround(r / al));
      q[1] = uint8_t(std::lround(g / al));
      q[2] = uint8_t(std::lround(b / al));
      q[3] = uint8_t(std::lround(al * 255.0 / (n * n)));
    }
  return out;
}

// ---------------------------------------------------------------------------------------------------
// Review sheet: each size at its own size, then magnified, on a light and on a dark band.

void fill(rgba8& img, int x, int y, int w, int h, const uint8_t c[3]) {
  for (int yy = y; yy < y + h; ++yy)
    for (int xx = x; xx < x + w; ++xx) {
      if (xx < 0 || yy < 0 || xx >= img.w || yy >= img.h) continue;
      uint8_t* q = &img.p[(size_t(yy) * img.w + xx) * 4];
      q[0] = c[0], q[1] = c[1], q[2] = c[2], q[3] = 255;
    }
}

void put(rgba8& sheet, const rgba8& pic, int x, int y, int scale) {
  for (int py = 0; py < pic.h * scale; ++py)
    for (int px = 0; px < pic.w * scale; ++px) {
      const uint8_t* s = &pic.p[(size_t(py / scale) * pic.w + px / scale) * 4];
      uint8_t* q = &sheet.p[(size_t(y + py) * sheet.w + x + px) * 4];
      const int al = s[3];
      for (int i = 0; i < 3; ++i) q[i] = uint8_t((s[i] * al + q[i] * (255 - al) + 127) / 255);
    }
}

rgba8 reviewsheet(const std::vector<rgba8>& pics) {
  const int gap = 12;
  int w1 = gap, wz = gap, hz = 0;
  for (const auto& p : pics) {
    w1 += p.w + gap;
    const int z = std::max(1, 128 / p.w);
    wz += p.w * z + gap;
    hz = std::max(hz, p.h * z);
  }
  const int bandh = gap + pics.back().h + gap + hz + gap;
  rgba8 sheet{std::max(w1, wz), 2 * bandh, {}};
  sheet.p.assign(size_t(sheet.w) * sheet.h * 4, 0);
  const uint8_t bg[2][3] = {{240, 240, 240}, {32, 32, 32}};
  for (int band = 0; band < 2; ++band) {
    const int top = band * bandh;
    fill(sheet, 0, top, sheet.w, bandh, bg[band]);
    int x = gap;
    for (const auto& p : pics) {
      put(sheet, p, x, top + gap + pics.back().h - p.h, 1);
      x += p.w + gap;
    }
    x = gap;
    for (const auto& p : pics) {
      const int z = std::max(1, 128 / p.w);
      put(sheet, p, x, top + gap + pics.back().h + gap, z);
      x += p.w * z + gap;
    }
  }
  return sheet;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string root = argc > 1 ? argv[1] : ".";
    const art a = parseart(root + "/art/icons/program.txt");
    std::vector<rgba8> pics;
    std::string raw;
    for (int s : a.sizes) {
      pics.push_back(draw(a, s));
      raw.append(reinterpret_cast<const char*>(pics.back().p.data()), pics.back().p.size());
    }
    const std::string z = pngout__deflate(raw);
    std::ostringstream inc;
    inc << "// The program's icon at each of its sizes: one zlib stream of the pixels of every size in turn,\n"
           "// smallest first, each 8-bit straight RGBA by rows from the top. Made by tools/iconart from\n"
           "// art/icons/program.txt; do not edit by hand.\n"
           "static const int32_t plat__programiconsizes[] = {";
    for (size_t i = 0; i < a.sizes.size(); ++i) inc << (i ? ", " : "") << a.sizes[i];
    inc << "};\n"
           "static const uint32_t plat__programiconrawsize = "
        << raw.size() << ";\n"
        << codeout__bytesarray("plat__programiconpixels", z);
    codeout__writefile(root + "/src/platform/user32/programicon.inc", inc.str());
    const rgba8 sheet = reviewsheet(pics);
    codeout__writefile(root + "/docs/icons/program.png", pngout__rgba(sheet.w, sheet.h, sheet.p.data()));
    std::printf("program icon: %zu sizes\n", a.sizes.size());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "programicon: %s\n", e.what());
    return 1;
  }
}
