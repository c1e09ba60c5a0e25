// Draws the ten built-in background textures and writes them into src/wendgui/texturedata.inc
// in the forms the background styles load: JPEG files (Fuzz, Plaster, Stone, Pitted, Vain, Ivy, Swell,
// Clouds), a PNG file (Metal) and a zlib stream of a one-cell TJ32 picture (Balls). docs/looks/
// textures.png shows each one tiled 2 x 2 around the point where four copies meet.
//
// Every texture is periodic by construction: noise lattices wrap at the picture's edges, waves have a
// whole number of periods across it, and shapes that cross an edge are drawn again on the other side.
// A fixed seed keeps the output the same from run to run.
//
// Build and run by hand (tools/looks/run.sh); needs cjpeg (libjpeg-turbo-progs). The output is
// checked in.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../common/codeout.h"
#include "../common/pngout.h"

namespace {

[[noreturn]] void fail(const std::string& why) { throw std::runtime_error(why); }

const double kpi = 3.14159265358979323846;

struct colour {
  double r = 0, g = 0, b = 0;
};

colour mix(colour a, colour b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
colour scale(colour a, double k) { return {a.r * k, a.g * k, a.b * k}; }
colour rgb(int r, int g, int b) { return {double(r), double(g), double(b)}; }

struct picture {
  int w, h;
  std::vector<colour> c;
  std::vector<double> a;  // alpha 0..1
  picture(int ww, int hh) : w(ww), h(hh), c(size_t(ww) * hh), a(size_t(ww) * hh, 1.0) {}
  colour& at(int x, int y) { return c[size_t(((y % h) + h) % h) * w + size_t(((x % w) + w) % w)]; }
  double& alpha(int x, int y) { return a[size_t(((y % h) + h) % h) * w + size_t(((x % w) + w) % w)]; }
};

// ---------------------------------------------------------------------------------------------------
// Periodic noise

uint32_t hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return h;
}

double unit(uint32_t x, uint32_t y, uint32_t seed) { return (hash(x, y, seed) & 0xFFFFFF) / double(0xFFFFFF); }

double fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

// Value noise over a gx x gy lattice that wraps across the picture; (u, v) in 0..1.
double noise(double u, double v, int gx, int gy, uint32_t seed) {
  const double x = u * gx, y = v * gy;
  const double fx = std::floor(x), fy = std::floor(y);
  const int x0 = ((int(fx) % gx) + gx) % gx, y0 = ((int(fy) % gy) + gy) % gy;
  const int x1 = (x0 + 1) % gx, y1 = (y0 + 1) % gy;
  const double tx = fade(x - fx), ty = fade(y - fy);
  const double a = unit(x0, y0, seed), b = unit(x1, y0, seed), c = unit(x0, y1, seed), d = unit(x1, y1, seed);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Fractal sum, each octave on a lattice twice as fine; result about 0..1.
double fbm(double u, double v, int gx, int gy, int octaves, double gain, uint32_t seed) {
  double sum = 0, amp = 1, total = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * noise(u, v, gx << o, gy << o, seed + uint32_t(o) * 101);
    total += amp;
    amp *= gain;
  }
  return sum / total;
}

// Distances to the nearest and second-nearest feature point of a wrapping gx x gy cell grid, in cell
// units, and the nearest point's cell id.
void worley(double u, double v, int gx, int gy, uint32_t seed, double& f1, double& f2, uint32_t& id) {
  const double x = u * gx, y = v * gy;
  const int cx = int(std::floor(x)), cy = int(std::floor(y));
  f1 = f2 = 1e9;
  id = 0;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      const int ix = cx + dx, iy = cy + dy;
      const uint32_t wx = uint32_t(((ix % gx) + gx) % gx), wy = uint32_t(((iy % gy) + gy) % gy);
      const double px = ix + 0.15 + 0.7 * unit(wx, wy, seed), py = iy + 0.15 + 0.7 * unit(wx, wy, seed + 7);
      const double d = std::hypot(px - x, py - y);
      if (d < f1) {
        f2 = f1;
        f1 = d;
        id = wx * 131u + wy;
      } else if (d < f2) {
        f2 = d;
      }
    }
}

double smoothstep(double a, double b, double x) {
  const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// Light from the upper left on a wrapping height field.
void shade(picture& p, const std::vector<double>& height, double strength) {
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      auto hgt = [&](int xx, int yy) { return height[size_t(((yy % p.h) + p.h) % p.h) * p.w + size_t(((xx % p.w) + p.w) % p.w)]; };
      const double dx = hgt(x + 1, y) - hgt(x - 1, y), dy = hgt(x, y + 1) - hgt(x, y - 1);
      const double light = std::clamp(1.0 + strength * (dx + dy), 0.55, 1.45);
      p.at(x, y) = scale(p.at(x, y), light);
    }
}

// A disc of colour drawn with wrap-around and a one-pixel soft edge; shader gives the colour at a
// point of the disc from its offset (dx, dy) / radius.
void disc(picture& p, double cx, double cy, double r, const std::function<colour(double, double)>& shader,
          bool setalpha) {
  const int x0 = int(std::floor(cx - r - 1)), x1 = int(std::ceil(cx + r + 1));
  const int y0 = int(std::floor(cy - r - 1)), y1 = int(std::ceil(cy + r + 1));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy, d = std::hypot(dx, dy);
      const double cover = std::clamp(r - d + 0.5, 0.0, 1.0);
      if (cover <= 0) continue;
      const colour c = shader(dx / r, dy / r);
      p.at(x, y) = mix(p.at(x, y), c, cover);
      if (setalpha) p.alpha(x, y) = std::max(p.alpha(x, y), cover) * 1.0;
    }
}

// ---------------------------------------------------------------------------------------------------
// The textures

picture fuzz() {
  picture p(207, 168);
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      const double u = (x + 0.5) / p.w, v = (y + 0.5) / p.h;
      const double n = 0.6 * fbm(u, v, 23, 19, 3, 0.6, 11) + 0.4 * unit(uint32_t(x), uint32_t(y), 12);
      p.at(x, y) = mix(rgb(92, 88, 84), rgb(186, 180, 172), n);
    }
  return p;
}

picture plaster() {
  picture p(294, 294);
  std::vector<double> height(size_t(p.w) * p.h);
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      const double u = (x + 0.5) / p.w, v = (y + 0.5) / p.h;
      const double n = fbm(u, v, 7, 7, 6, 0.55, 21);
      const double trowel = smoothstep(0.52, 0.6, fbm(u, v, 4, 4, 3, 0.5, 22));
      height[size_t(y) * p.w + x] = n * 6.0 + trowel * 2.5;
      p.at(x, y) = mix(rgb(214, 208, 196), rgb(232, 228, 218), trowel);
    }
  shade(p, height, 0.9);
  return p;
}

picture stone() {
  picture p(345, 317);
  std::vector<double> height(size_t(p.w) * p.h);
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      const double u = (x + 0.5) / p.w, v = (y + 0.5) / p.h;
      double f1, f2;
      uint32_t id;
      worley(u, v, 8, 7, 31, f1, f2, id);
      const double edge = f2 - f1;
      const double mortar = 1.0 - smoothstep(0.04, 0.14, edge);
      const double grain = fbm(u, v, 30, 28, 3, 0.5, 32);
      const double tone = unit(id, 1, 33);
      colour stonecol = mix(rgb(120, 112, 102), rgb(170, 162, 150), tone);
      stonecol = mix(stonecol, rgb(140, 128, 110), unit(id, 2, 34) * 0.4);
      stonecol = scale(stonecol, 0.85 + 0.3 * grain);
      p.at(x, y) = mix(stonecol, rgb(70, 66, 62), mortar);
      height[size_t(y) * p.w + x] = std::min(edge, 0.35) * 14.0 + grain * 1.5;
    }
  shade(p, height, 0.45);
  return p;
}

picture pitted() {
  picture p(96, 96);
  std::vector<double> height(size_t(p.w) * p.h, 0.0);
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      const double u = (x + 0.5) / p.w, v = (y + 0.5) / p.h;
      const double n = fbm(u, v, 6, 6, 4, 0.5, 41);
      p.at(x, y) = mix(rgb(150, 150, 148), rgb(188, 188, 184), n);
      height[size_t(y) * p.w + x] = n * 2.0;
    }
  for (int i = 0; i < 34; ++i) {
    const double cx = unit(uint32_t(i), 1, 42) * p.w, cy = unit(uint32_t(i), 2, 42) * p.h;
    const double r = 1.6 + 3.4 * unit(uint32_t(i), 3, 42);
    for (int y = int(cy - r - 2); y <= int(cy + r + 2); ++y)
      for (int x = int(cx - r - 2); x <= int(cx + r + 2); ++x) {
        const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
        if (d > r + 1) continue;
        const double depth = std::clamp((r + 0.5 - d), 0.0, 1.0) * std::sqrt(std::max(0.0, 1.0 - (d / (r + 1)) * (d / (r + 1))));
        double& hh = height[size_t(((y % p.h) + p.h) % p.h) * p.w + size_t(((x % p.w) + p.w) % p.w)];
        hh -= depth * r * 1.2;
      }
  }
  shade(p, height, 0.35);
  return p;
}

picture vain() {
  picture p(96, 96);
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      const double u = (x + 0.5) / p.w, v = (y + 0.5) / p.h;
      const double warp = fbm(u, v, 4, 4, 5, 0.55, 51);
      const double t = 2 * kpi * (u * 1 + v * 2) + 7.0 * warp;
      const double vein = std::pow(std::fabs(std::sin(t)), 0.25);
      const double fine = std::pow(std::fabs(std::sin(2 * kpi * (u * 3 - v * 1) + 9.0 * fbm(u, v, 6, 6, 4, 0.5, 52))), 0.15);
      p.at(x, y) = mix(rgb(96, 98, 104), rgb(234, 232, 228), vein * (0.75 + 0.25 * fine));
    }
  return p;
}

picture ivy() {
  picture p(189, 189);
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      const double u = (x + 0.5) / p.w, v = (y + 0.5) / p.h;
      p.at(x, y) = mix(rgb(18, 34, 16), rgb(36, 58, 30), fbm(u, v, 5, 5, 3, 0.5, 61));
    }
  // Leaves: pointed ovals with a midrib, each at its own angle, drawn again across the edges.
  for (int i = 0; i < 70; ++i) {
    const double cx = unit(uint32_t(i), 1, 62) * p.w, cy = unit(uint32_t(i), 2, 62) * p.h;
    const double len = 11 + 9 * unit(uint32_t(i), 3, 62), wid = len * (0.45 + 0.15 * unit(uint32_t(i), 4, 62));
    const double ang = unit(uint32_t(i), 5, 62) * 2 * kpi, ca = std::cos(ang), sa = std::sin(ang);
    const colour leaf = mix(rgb(46, 104, 40), rgb(110, 168, 70), unit(uint32_t(i), 6, 62));
    const int reach = int(len + 2);
    for (int y = int(cy) - reach; y <= int(cy) + reach; ++y)
      for (int x = int(cx) - reach; x <= int(cx) + reach; ++x) {
        const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
        const double along = (dx * ca + dy * sa) / len, across = (-dx * sa + dy * ca) / wid;
        const double halfwidth = std::sqrt(std::max(0.0, 1.0 - along * along)) * (1.0 - 0.35 * along);
        const double edge = (halfwidth - std::fabs(across)) * wid;
        const double cover = std::clamp(edge + 0.5, 0.0, 1.0);
        if (cover <= 0 || std::fabs(along) > 1) continue;
        colour c = scale(leaf, 0.8 + 0.35 * (1 - std::fabs(across)) - 0.15 * along);
        if (std::fabs(across * wid) < 0.6) c = mix(c, rgb(170, 210, 120), 0.5);
        p.at(x, y) = mix(p.at(x, y), c, cover);
      }
  }
  return p;
}

picture swell() {
  picture p(200, 200);
  std::vector<double> height(size_t(p.w) * p.h);
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      const double u = (x + 0.5) / p.w, v = (y + 0.5) / p.h;
      const double warp = 0.6 * fbm(u, v, 3, 3, 4, 0.5, 71);
      double hgt = 0;
      const int waves[4][2] = {{1, 3}, {2, -3}, {-1, 4}, {3, 2}};
      for (int k = 0; k < 4; ++k)
        hgt += std::sin(2 * kpi * (waves[k][0] * u + waves[k][1] * v) + 6.0 * warp + k) / (1 + k * 0.5);
      height[size_t(y) * p.w + x] = hgt * 4.0;
      p.at(x, y) = mix(rgb(60, 98, 130), rgb(120, 168, 196), 0.5 + 0.22 * hgt);
    }
  shade(p, height, 0.25);
  return p;
}

picture metal() {
  picture p(190, 124);
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      const double u = (x + 0.5) / p.w, v = (y + 0.5) / p.h;
      const double streak = fbm(u, v, 2, 62, 3, 0.6, 81);
      const double fine = noise(u, v, 38, 124, 82);
      const double sheen = 0.5 + 0.5 * std::cos(2 * kpi * (u + 0.15 * std::sin(2 * kpi * v)));
      const double n = 0.55 * streak + 0.15 * fine + 0.3 * sheen;
      p.at(x, y) = mix(rgb(128, 132, 138), rgb(214, 218, 224), n);
    }
  return p;
}

picture balls() {
  picture p(1038, 766);
  for (auto& c : p.c) c = rgb(128, 128, 128);
  for (auto& a : p.a) a = 0.0;
  const colour palette[6] = {rgb(230, 70, 60), rgb(70, 150, 230), rgb(250, 200, 50), rgb(80, 190, 110),
                             rgb(200, 90, 200), rgb(240, 140, 50)};
  for (int i = 0; i < 46; ++i) {
    const double cx = unit(uint32_t(i), 1, 91) * p.w, cy = unit(uint32_t(i), 2, 91) * p.h;
    const double r = 22 + 46 * unit(uint32_t(i), 3, 91);
    const colour base = palette[hash(uint32_t(i), 4, 91) % 6];
    // A lit sphere: light from the upper left, a small highlight, darker at the rim.
    auto shader = [&](double dx, double dy) {
      const double z = std::sqrt(std::max(0.0, 1.0 - dx * dx - dy * dy));
      const double diffuse = std::clamp(0.35 + 0.75 * (-0.45 * dx - 0.55 * dy + 0.7 * z), 0.0, 1.2);
      const double spec = std::pow(std::max(0.0, -0.45 * dx - 0.55 * dy + 0.7 * z), 30.0);
      return mix(scale(base, diffuse), rgb(255, 255, 255), std::min(1.0, spec));
    };
    disc(p, cx, cy, r, shader, true);
  }
  // Transparent pixels keep a mid colour so the lossy colour block does not ring at the edges.
  return p;
}

picture clouds() {
  picture p(1228, 540);
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      const double u = (x + 0.5) / p.w, v = (y + 0.5) / p.h;
      const double n = fbm(u, v, 8, 4, 7, 0.52, 101);
      const double cloud = smoothstep(0.42, 0.72, n);
      const double depth = fbm(u, v, 16, 8, 3, 0.5, 102);
      const colour sky = mix(rgb(88, 146, 214), rgb(130, 180, 232), depth);
      const colour white = mix(rgb(196, 204, 216), rgb(252, 252, 252), smoothstep(0.5, 0.85, n));
      p.at(x, y) = mix(sky, white, cloud);
    }
  return p;
}

// ---------------------------------------------------------------------------------------------------
// Files

uint8_t byte(double v) { return uint8_t(std::clamp(int(std::lround(v)), 0, 255)); }

std::string jpeg(const picture& p) {
  char tmpl[] = "/tmp/texturesXXXXXX";
  const int fd = mkstemp(tmpl);
  if (fd < 0) fail("no temporary file");
  const std::string ppm = std::string(tmpl);
  {
    std::ofstream out(ppm, std::ios::binary);
    out << "P6\n" << p.w << " " << p.h << "\n255\n";
    for (const auto& c : p.c) {
      const char px[3] = {char(byte(c.r)), char(byte(c.g)), char(byte(c.b))};
      out.write(px, 3);
    }
  }
  const std::string cmd = "cjpeg -quality 90 -optimize '" + ppm + "'";
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) fail("cjpeg did not start");
  std::string data;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) data.append(buf, n);
  const int rc = pclose(pipe);
  std::remove(ppm.c_str());
  if (rc != 0 || data.size() < 4) fail("cjpeg failed");
  return data;
}

std::string png(const picture& p) {
  std::vector<uint8_t> px(size_t(p.w) * p.h * 4);
  for (size_t i = 0; i < p.c.size(); ++i) {
    px[i * 4] = byte(p.c[i].r);
    px[i * 4 + 1] = byte(p.c[i].g);
    px[i * 4 + 2] = byte(p.c[i].b);
    px[i * 4 + 3] = byte(p.a[i] * 255);
  }
  return pngout__rgba(p.w, p.h, px.data());
}

void put32(std::string& s, uint32_t v) {
  for (int k = 0; k < 4; ++k) s.push_back(char((v >> (8 * k)) & 255));
}

// One cell: the colour block as JPEG, the mask block as a zlib stream of the alpha bytes.
std::string tj32(const picture& p) {
  std::string s = "tj32::";
  put32(s, uint32_t(p.w));
  put32(s, uint32_t(p.h));
  put32(s, 1);
  put32(s, 0);
  const std::string colourblock = jpeg(p);
  std::string alpha;
  for (double a : p.a) alpha.push_back(char(byte(a * 255)));
  const std::string mask = pngout__deflate(alpha);
  put32(s, uint32_t(colourblock.size()));
  s += colourblock;
  put32(s, uint32_t(mask.size()));
  s += mask;
  return pngout__deflate(s);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string root = argc > 1 ? argv[1] : ".";
    struct item {
      const char* name;
      picture pic;
      const char* form;
    };
    std::vector<item> items = {{"fuzz", fuzz(), "jpg"},     {"plaster", plaster(), "jpg"}, {"stone", stone(), "jpg"},
                               {"balls", balls(), "tj32"}, {"pitted", pitted(), "jpg"},   {"vain", vain(), "jpg"},
                               {"ivy", ivy(), "jpg"},       {"swell", swell(), "jpg"},     {"metal", metal(), "png"},
                               {"clouds", clouds(), "jpg"}};
    std::ostringstream inc;
    inc << "// The built-in background textures, each seamless when tiled: JPEG files (Fuzz, Plaster, Stone,\n"
           "// Pitted, Vain, Ivy, Swell, Clouds), a PNG file (Metal) and a zlib stream of a one-cell TJ32\n"
           "// picture (Balls). Made by tools/looks; do not edit by hand.\n";
    for (auto& it : items) {
      const std::string form = it.form;
      const std::string data = form == "jpg" ? jpeg(it.pic) : form == "png" ? png(it.pic) : tj32(it.pic);
      inc << codeout__bytesarray(std::string("gui__texture") + it.name, data);
      std::printf("%-8s %4d x %-4d %s %zu bytes\n", it.name, it.pic.w, it.pic.h, it.form, data.size());
    }
    std::ofstream out(root + "/src/wendgui/texturedata.inc", std::ios::binary);
    out << inc.str();
    if (!out) fail("cannot write texturedata.inc");

    // Sheet: each texture tiled 2 x 2, a window around the point where the four copies meet, transparent
    // parts over a chequerboard.
    const int pw = 400, ph = 300, cols = 5;
    const int w = cols * (pw + 8) + 8, h = 2 * (ph + 8) + 8;
    std::vector<uint8_t> sheet(size_t(w) * h * 4, 255);
    for (size_t i = 0; i < sheet.size(); i += 4) sheet[i] = sheet[i + 1] = sheet[i + 2] = 90;
    for (size_t k = 0; k < items.size(); ++k) {
      picture& p = items[k].pic;
      const int ox = 8 + int(k % cols) * (pw + 8), oy = 8 + int(k / cols) * (ph + 8);
      const int vw = std::min(pw, 2 * p.w), vh = std::min(ph, 2 * p.h);
      for (int y = 0; y < vh; ++y)
        for (int x = 0; x < vw; ++x) {
          const int tx = p.w - vw / 2 + x, ty = p.h - vh / 2 + y;
          const colour c = p.at(tx, ty);
          const double a = p.alpha(tx, ty);
          const double check = ((x / 8 + y / 8) % 2) ? 200 : 160;
          uint8_t* q = &sheet[(size_t(oy + y) * w + ox + x) * 4];
          q[0] = byte(c.r * a + check * (1 - a));
          q[1] = byte(c.g * a + check * (1 - a));
          q[2] = byte(c.b * a + check * (1 - a));
        }
    }
    std::ofstream sh(root + "/docs/looks/textures.png", std::ios::binary);
    sh << pngout__rgba(w, h, sheet.data());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "textures: %s\n", e.what());
    return 1;
  }
}
