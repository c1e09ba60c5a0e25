// Draws the two arrow cursor templates (128 x 128 and 32 x 32) and writes them as zlib streams of
// 24-bit BMP files into src/wendgui/cursordata.inc, with docs/looks/cursors.png for review.
//
// Template convention: a pixel whose red is above its green and blue is edge or shadow, and its
// redness sets its transparency (pure red is fully transparent); every other pixel is a grey level from
// black (outline) to white (fill). The tip is the first visible pixel, so the cursor's automatic
// hotspot lands on it.
//
// Build and run by hand (tools/looks/run.sh); the output is checked in.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../common/codeout.h"
#include "../common/pngout.h"

namespace {

[[noreturn]] void fail(const std::string& why) { throw std::runtime_error(why); }

struct pt {
  double x, y;
};

// The arrow on a 32-unit grid, tip at the origin.
const pt karrow[] = {{0, 0}, {0, 17.2}, {4.1, 13.3}, {6.9, 19.9}, {9.5, 18.8}, {6.8, 12.4}, {12.2, 12.4}};
const int karrowcount = int(sizeof(karrow) / sizeof(karrow[0]));

bool inside(double x, double y, double s) {
  bool in = false;
  for (int i = 0, j = karrowcount - 1; i < karrowcount; j = i++) {
    const double xi = karrow[i].x * s, yi = karrow[i].y * s, xj = karrow[j].x * s, yj = karrow[j].y * s;
    if (((yi > y) != (yj > y)) && (x < (xj - xi) * (y - yi) / (yj - yi) + xi)) in = !in;
  }
  return in;
}

double edgedistance(double x, double y, double s) {
  double best = 1e9;
  for (int i = 0, j = karrowcount - 1; i < karrowcount; j = i++) {
    const double ax = karrow[j].x * s, ay = karrow[j].y * s, bx = karrow[i].x * s, by = karrow[i].y * s;
    const double dx = bx - ax, dy = by - ay;
    const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    best = std::min(best, std::hypot(x - ax - t * dx, y - ay - t * dy));
  }
  return best;
}

// The template as 24-bit pixels (red, green, blue), rows from the top.
std::vector<uint8_t> drawtemplate(int size) {
  const double s = size / 32.0;        // pixels per grid unit
  const double outline = 1.15 * s;     // outline width in pixels
  const int n = 6;                     // samples per pixel and axis
  std::vector<double> cover(size_t(size) * size), fill(size_t(size) * size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      int in = 0, white = 0;
      for (int sy = 0; sy < n; ++sy)
        for (int sx = 0; sx < n; ++sx) {
          const double px = x + (sx + 0.5) / n, py = y + (sy + 0.5) / n;
          if (!inside(px, py, s)) continue;
          ++in;
          if (edgedistance(px, py, s) >= outline) ++white;
        }
      cover[size_t(y) * size + x] = double(in) / (n * n);
      fill[size_t(y) * size + x] = in ? double(white) / in : 0.0;
    }
  // A soft shadow: the shape moved down and right, blurred by two box passes.
  const int off = std::max(1, int(std::lround(s))), radius = std::max(1, int(std::lround(s * 0.75)));
  std::vector<double> shadow(size_t(size) * size, 0.0), tmp(size_t(size) * size, 0.0);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const int sx = x - off, sy = y - off;
      if (sx >= 0 && sy >= 0) shadow[size_t(y) * size + x] = cover[size_t(sy) * size + sx];
    }
  for (int pass = 0; pass < 2; ++pass) {
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        double sum = 0;
        for (int k = -radius; k <= radius; ++k) {
          const int xx = x + k;
          if (xx >= 0 && xx < size) sum += shadow[size_t(y) * size + xx];
        }
        tmp[size_t(y) * size + x] = sum / (2 * radius + 1);
      }
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        double sum = 0;
        for (int k = -radius; k <= radius; ++k) {
          const int yy = y + k;
          if (yy >= 0 && yy < size) sum += tmp[size_t(yy) * size + x];
        }
        shadow[size_t(y) * size + x] = sum / (2 * radius + 1);
      }
  }
  std::vector<uint8_t> out(size_t(size) * size * 3);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const size_t i = size_t(y) * size + x;
      uint8_t* q = &out[i * 3];
      const double a = cover[i];
      if (a >= 0.999) {
        const uint8_t v = uint8_t(std::lround(255.0 * fill[i]));
        q[0] = q[1] = q[2] = v;
        continue;
      }
      // Edge and shadow: redness is transparency; never quite opaque, so the pixel stays red.
      const double total = a + (1.0 - a) * 0.32 * shadow[i];
      const int alpha = std::clamp(int(std::lround(total * 255.0)), 0, 254);
      q[0] = uint8_t(255 - alpha);
      q[1] = 0;
      q[2] = 0;
    }
  // The tip must be the first visible pixel.
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const uint8_t* q = &out[(size_t(y) * size + x) * 3];
      const bool visible = !(q[0] == 255 && q[1] == 0 && q[2] == 0);
      if (!visible) continue;
      if (x != 0 || y != 0) fail("the first visible pixel is not the tip");
      goto done;
    }
done:
  return out;
}

void put16(std::string& s, uint32_t v) {
  s.push_back(char(v & 255));
  s.push_back(char((v >> 8) & 255));
}
void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

// A 24-bit bottom-up BMP file.
std::string bmp24(int size, const std::vector<uint8_t>& rgb) {
  const int stride = (size * 3 + 3) & ~3;
  std::string s = "BM";
  put32(s, uint32_t(14 + 40 + stride * size));
  put32(s, 0);
  put32(s, 14 + 40);
  put32(s, 40);
  put32(s, uint32_t(size));
  put32(s, uint32_t(size));
  put16(s, 1);
  put16(s, 24);
  put32(s, 0);
  put32(s, uint32_t(stride * size));
  put32(s, 3780);
  put32(s, 3780);
  put32(s, 0);
  put32(s, 0);
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      const uint8_t* q = &rgb[(size_t(y) * size + x) * 3];
      s.push_back(char(q[2]));
      s.push_back(char(q[1]));
      s.push_back(char(q[0]));
    }
    for (int k = size * 3; k < stride; ++k) s.push_back('\0');
  }
  return s;
}

struct rgbcolour {
  int r, g, b;
};

// The recolouring the cursor schemes apply to a template, for the review sheet.
void recolour(const uint8_t* t, rgbcolour o, rgbcolour f, uint8_t* out) {
  const int r = t[0], g = t[1], b = t[2];
  if (r > g && r > b) {
    out[0] = uint8_t((o.r * (255 - r)) >> 8);
    out[1] = uint8_t((o.g * (255 - r)) >> 8);
    out[2] = uint8_t((o.b * (255 - r)) >> 8);
    out[3] = uint8_t(255 - r);
    return;
  }
  const int m = std::max({r, g, b});
  out[0] = uint8_t(((255 - m) * o.r + m * f.r) >> 8);
  out[1] = uint8_t(((255 - m) * o.g + m * f.g) >> 8);
  out[2] = uint8_t(((255 - m) * o.b + m * f.b) >> 8);
  out[3] = 255;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string root = argc > 1 ? argv[1] : ".";
    const auto big = drawtemplate(128), small = drawtemplate(32);
    std::ostringstream inc;
    inc << "// The arrow cursor templates: zlib streams of 24-bit BMP files, 128 x 128 and 32 x 32 pixels. Red\n"
           "// pixels (red above green and blue) are edge and shadow, their redness their transparency; the\n"
           "// others are grey levels from the outline (black) to the fill (white). The tip is the top-left\n"
           "// pixel. Made by tools/looks; do not edit by hand.\n"
        << codeout__bytesarray("gui__cursortemplate128", pngout__deflate(bmp24(128, big)))
        << codeout__bytesarray("gui__cursortemplate32", pngout__deflate(bmp24(32, small)));
    std::ofstream out(root + "/src/wendgui/cursordata.inc", std::ios::binary);
    out << inc.str();
    if (!out) fail("cannot write cursordata.inc");

    // Sheet: the two templates as stored, then each recoloured (white, black, red, blue, yellow) on a
    // light and a dark background; the small one is shown four times enlarged.
    const rgbcolour fills[5] = {{255, 255, 255}, {0, 0, 0}, {255, 20, 20}, {150, 211, 255}, {255, 234, 13}};
    const rgbcolour outlines[5] = {{0, 0, 0}, {255, 255, 255}, {155, 0, 0}, {50, 111, 155}, {155, 134, 0}};
    const int cell = 140, w = cell * 6, h = cell * 4;
    std::vector<uint8_t> sheet(size_t(w) * h * 4, 255);
    auto put = [&](int x, int y, const uint8_t* c, int a) {
      if (x < 0 || y < 0 || x >= w || y >= h) return;
      uint8_t* q = &sheet[(size_t(y) * w + x) * 4];
      for (int k = 0; k < 3; ++k) q[k] = uint8_t((c[k] * a + q[k] * (255 - a)) / 255);
    };
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 6; ++col) {
        const bool dark = row % 2 == 1;
        const uint8_t bg[3] = {uint8_t(dark ? 40 : 228), uint8_t(dark ? 42 : 228), uint8_t(dark ? 48 : 224)};
        for (int y = 0; y < cell; ++y)
          for (int x = 0; x < cell; ++x) put(col * cell + x, row * cell + y, bg, 255);
        const bool large = row < 2;
        const int size = large ? 128 : 32, zoom = large ? 1 : 4;
        const auto& t = large ? big : small;
        for (int y = 0; y < size * zoom; ++y)
          for (int x = 0; x < size * zoom; ++x) {
            const uint8_t* p = &t[(size_t(y / zoom) * size + x / zoom) * 3];
            const int px = col * cell + 6 + x, py = row * cell + 6 + y;
            if (col == 0) {
              put(px, py, p, 255);
            } else {
              uint8_t c[4];
              recolour(p, outlines[col - 1], fills[col - 1], c);
              put(px, py, c, c[3]);
            }
          }
      }
    std::ofstream png(root + "/docs/looks/cursors.png", std::ios::binary);
    png << pngout__rgba(w, h, sheet.data());
    std::printf("2 cursor templates\n");
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cursors: %s\n", e.what());
    return 1;
  }
}
