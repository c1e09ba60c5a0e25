// Ops 108 and 120 and the gradient table; see gradient.h.
#include "wendfast/gradient.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "wendfast/context.h"
#include "wendfast/copy.h"
#include "wendfast/fill.h"
#include "wendimg/colours.h"
#include "wendroot/crc.h"
#include "wendroot/hash.h"
#include "wendroot/str.h"

uint32_t fd__mix4(uint32_t a, uint32_t b, long double t) {
  if (t <= 0) return a;
  if (t >= 1) return b;
  uint32_t out = 0;
  for (int i = 0; i < 4; ++i) {
    const long double x = (a >> (8 * i)) & 255, y = (b >> (8 * i)) & 255;
    // rintl rounds as nearbyintl does (halves to even in the default mode) without saving and
    // restoring the floating-point environment on every call.
    const long double v = std::rintl(t * y + (1 - t) * x);
    out |= (uint32_t(v) & 255) << (8 * i);
  }
  return out;
}

void tfastramp::setup(const trovovizacontext& ctx, int32_t rowtop, int32_t rowbottom, const uint32_t colours[4]) {
  const int64_t k = std::max<int64_t>(int64_t(rowbottom) - rowtop + 1, 1);
  long double f = static_cast<long double>(ctx.percent) * 0.01L;
  if (f < 0) f = 0;
  if (f > 1) f = 1;
  if (ctx.vflip) f = 1 - f;
  const int64_t l = static_cast<int64_t>(static_cast<long double>(k) * f);
  top = rowtop;
  upper = int32_t(std::max<int64_t>(l, 1));
  lower = int32_t(std::max<int64_t>(k - l, 1));
  split = int32_t(rowtop + l - 1);
  if (!ctx.vflip) {
    a = colours[0], b = colours[1], c = colours[2], e = colours[3];
  } else {
    a = colours[3], b = colours[2], c = colours[1], e = colours[0];
  }
}

// floor(n / u) and its remainder for u > 0.
static void floordiv(int64_t n, int64_t u, int64_t& q, int64_t& r) {
  q = n / u, r = n % u;
  if (r < 0) r += u, --q;
}

// fd__mix4(a, b, i / u) in whole numbers. Each byte is round(x + i (y - x) / u); the exact value is
// a multiple of 1 / u, so unless it is a whole number and a half it lies at least 1 / (2u) (more than
// 2^-33) from a rounding edge, far beyond the 80-bit sum's error (under 2^-50), and both round alike.
// A byte that lands exactly on a half goes to the 80-bit mix, whose own rounding of i / u decides it.
static uint32_t mixsteps(uint32_t a, uint32_t b, int64_t i, int64_t u) {
  if (i <= 0) return a;
  if (i >= u) return b;
  uint32_t out = 0;
  for (int k = 0; k < 4; ++k) {
    const int64_t x = (a >> (8 * k)) & 255, y = (b >> (8 * k)) & 255;
    int64_t q, r;
    floordiv(i * (y - x), u, q, r);
    if (2 * r == u) return fd__mix4(a, b, static_cast<long double>(i) / u);
    out |= uint32_t(x + q + (2 * r > u ? 1 : 0)) << (8 * k);
  }
  return out;
}

uint32_t tfastramp::at(int32_t y) const {
  if (y <= split) return mixsteps(a, b, int64_t(y) - top, upper);
  return mixsteps(c, e, int64_t(y) - split, lower);
}

void tfastrampwalk::tpart::start(uint32_t a, uint32_t b, int64_t first, int64_t steps) {
  from = a, to = b, i = first, u = steps;
  for (int k = 0; k < 4; ++k) {
    const int64_t d = int64_t((b >> (8 * k)) & 255) - int64_t((a >> (8 * k)) & 255);
    floordiv(i * d, u, q[k], r[k]);
    floordiv(d, u, dq[k], dr[k]);
  }
}

uint32_t tfastrampwalk::tpart::next() {
  uint32_t out = 0;
  if (i <= 0) {
    out = from;
  } else if (i >= u) {
    out = to;
  } else {
    bool half = false;
    for (int k = 0; k < 4; ++k) {
      half = half || 2 * r[k] == u;
      out |= uint32_t(int64_t((from >> (8 * k)) & 255) + q[k] + (2 * r[k] > u ? 1 : 0)) << (8 * k);
    }
    // A byte exactly on a half: the 80-bit mix decides, as in mixsteps.
    if (half) out = fd__mix4(from, to, static_cast<long double>(i) / u);
  }
  ++i;
  for (int k = 0; k < 4; ++k) {
    q[k] += dq[k], r[k] += dr[k];
    if (r[k] >= u) r[k] -= u, ++q[k];
  }
  return out;
}

tfastrampwalk::tfastrampwalk(const tfastramp& ramp, int32_t row) : y(row), split(ramp.split) {
  upper.start(ramp.a, ramp.b, int64_t(row) - ramp.top, ramp.upper);
  lower.start(ramp.c, ramp.e, int64_t(std::max(row, ramp.split + 1)) - ramp.split, ramp.lower);
}

uint32_t tfastrampwalk::next() {
  return y++ <= split ? upper.next() : lower.next();
}

namespace {

// The row colours of the last ramps op 108 laid, kept by everything that decides them (the four
// colours after the opacity, the rows and the split): the seek bar lays the same ramps on every
// paint, the level columns a few ramps again and again, and a row's colour takes some hundred
// instructions to step.
struct tramprows {
  uint32_t colours[4] = {};
  int32_t top = 0, bottom = -1, split = 0, upper = 0, lower = 0;
  std::vector<uint32_t> rows;
};
constexpr int32_t rampkept = 16, ramprowsmax = 4096;
thread_local tramprows g_ramps[rampkept];
thread_local int32_t g_rampnext = 0;

const uint32_t* ramprows(const tfastramp& r, int32_t bottom) {
  for (tramprows& k : g_ramps)
    if (k.bottom == bottom && k.top == r.top && k.split == r.split && k.upper == r.upper && k.lower == r.lower &&
        k.colours[0] == r.a && k.colours[1] == r.b && k.colours[2] == r.c && k.colours[3] == r.e)
      return k.rows.data();
  tramprows& k = g_ramps[g_rampnext];
  g_rampnext = (g_rampnext + 1) % rampkept;
  k.colours[0] = r.a, k.colours[1] = r.b, k.colours[2] = r.c, k.colours[3] = r.e;
  k.top = r.top, k.bottom = bottom, k.split = r.split, k.upper = r.upper, k.lower = r.lower;
  k.rows.resize(size_t(int64_t(bottom) - r.top + 1));
  tfastrampwalk walk(r, r.top);
  for (uint32_t& v : k.rows) v = walk.next();
  return k.rows.data();
}

// n copies of the word from p on: sixteen at a time, then four, and the last four words once more
// over what is laid (a level column's row is some sixty pixels, and the loop's own steps cost as
// much as its stores).
void fillwords(uint8_t* p, uint32_t word, int64_t n) {
  if (n < 4) {
    for (int64_t x = 0; x < n; ++x) std::memcpy(p + 4 * x, &word, 4);
    return;
  }
  const uint32_t four[4] = {word, word, word, word};
  int64_t x = 0;
  for (; x + 16 <= n; x += 16) {
    std::memcpy(p + 4 * x, four, 16);
    std::memcpy(p + 4 * x + 16, four, 16);
    std::memcpy(p + 4 * x + 32, four, 16);
    std::memcpy(p + 4 * x + 48, four, 16);
  }
  for (; x + 4 <= n; x += 4) std::memcpy(p + 4 * x, four, 16);
  if (x < n) std::memcpy(p + 4 * (n - 4), four, 16);
}

}  // namespace

void fd__opgradient() {
  trovovizacontext& c = fd__current();
  if (!fd__destready(c, true)) return;
  const tfillstart start(c, 1000);
  if (!start.ready) return;
  const uint32_t o = uint32_t(c.opacity);
  const bool opaque = start.opaque, is32 = start.is32, masked = start.masked;
  const trovovizasurface& d = c.dest;
  uint32_t colours[4];
  for (int i = 0; i < 4; ++i) {
    colours[i] = c.colour[i];
    if (!opaque) {
      // Premultiplied blue, green and red; the fourth byte is not used by the blend.
      uint32_t v = colours[i] & 0xFF000000u;
      for (int k = 0; k < 3; ++k) v |= (((colours[i] >> (8 * k)) & 255) * o >> 8) << (8 * k);
      colours[i] = v;
    }
  }
  tfastramp ramp;
  ramp.setup(c, d.top, d.bottom, colours);
  const int32_t step = d.bits / 8;
  const uint8_t mv = static_cast<uint8_t>(c.maskvalue);
  const uint32_t inv = 255 - o;
  const int64_t n = int64_t(d.right) - d.left + 1;
  const bool kept = d.bottom >= d.top && int64_t(d.bottom) - d.top < ramprowsmax;
  const uint32_t* rows = kept ? ramprows(ramp, d.bottom) : nullptr;
  // The walker steps the rows only of a ramp too tall to keep.
  std::optional<tfastrampwalk> walk;
  if (!rows) walk.emplace(ramp, d.top);
  for (int32_t y = d.top; y <= d.bottom; ++y) {
    const uint32_t rc = rows ? rows[y - d.top] : walk->next();
    const uint8_t pb = uint8_t(rc), pg = uint8_t(rc >> 8), pr = uint8_t(rc >> 16);
    uint8_t* p = d.rows[y] + int64_t(d.left) * step;
    const uint8_t* m = masked ? c.maskrows[y] : nullptr;
    if (opaque && !masked && n > 0 && is32) {
      // One word per pixel.
      fillwords(p, uint32_t(pb) | uint32_t(pg) << 8 | uint32_t(pr) << 16 | 0xFF000000u, n);
      continue;
    }
    if (opaque && !masked && n > 0) {
      // One pixel, then the row doubled onto itself.
      const uint8_t pix[4] = {pb, pg, pr, 255};
      std::memcpy(p, pix, size_t(step));
      for (int64_t done = 1; done < n;) {
        const int64_t k = std::min(done, n - done);
        std::memcpy(p + done * step, p, size_t(k * step));
        done += k;
      }
      continue;
    }
    for (int32_t x = d.left; x <= d.right; ++x, p += step) {
      if (m && m[x] != mv) continue;
      if (opaque) {
        p[0] = pb;
        p[1] = pg;
        p[2] = pr;
        if (is32) p[3] = 255;
      } else {
        p[0] = uint8_t(((inv * p[0]) >> 8) + pb);
        p[1] = uint8_t(((inv * p[1]) >> 8) + pg);
        p[2] = uint8_t(((inv * p[2]) >> 8) + pr);
      }
    }
  }
  fd__addpixelrows(d.areawidth, d.areaheight);
  fd__pixelcommit();
}

void fd__opspectrum() {
  trovovizacontext& c = fd__current();
  if (!fd__destready(c, false)) return;
  const trovovizasurface& d = c.dest;
  const int32_t w = d.areawidth, h = d.areaheight;
  if (w < 1 || h < 1) return;
  fdroutine = 11000;
  if (d.bits != 24 && d.bits != 32) return;
  const bool masked = c.maskvalue >= 0 && c.maskrows;
  fdroutine = 11000 + d.bits + (masked ? 1 : 0);
  fd__addpixelrows(w, h);
  const int32_t m = std::max(h / 2, 1);
  const float k = 100.0f / 17.0f;
  const int32_t step = d.bits / 8;
  const uint8_t mv = static_cast<uint8_t>(c.maskvalue);
  const int32_t y1 = std::max(d.top, d.cliptop), y2 = std::min(d.bottom, d.clipbottom);
  const int32_t x1 = std::max(d.left, d.clipleft), x2 = std::min(d.right, d.clipright);
  for (int32_t y = y1; y <= y2; ++y) {
    float u = float(y - d.top - m) / float(m);
    u = u < -1.0f ? -1.0f : u > 1.0f ? 1.0f : u;
    const uint8_t* mrow = masked ? c.maskrows[y] : nullptr;
    for (int32_t x = x1; x <= x2; ++x) {
      if (mrow && mrow[x] != mv) continue;
      const float v = float(x - d.left + 1) / float(w);
      float ch[3];
      if (v <= 0.16f) {
        ch[0] = 255.0f, ch[1] = v * 6.25f * 255.0f, ch[2] = 0.0f;
      } else if (v <= 0.33f) {
        ch[0] = 255.0f - (v - 0.16f) * k * 255.0f, ch[1] = 255.0f, ch[2] = 0.0f;
      } else if (v <= 0.5f) {
        ch[0] = 0.0f, ch[1] = 255.0f, ch[2] = (v - 0.33f) * k * 255.0f;
      } else if (v <= 0.67f) {
        ch[0] = 0.0f, ch[1] = 255.0f - (v - 0.5f) * k * 255.0f, ch[2] = 255.0f;
      } else if (v <= 0.84f) {
        ch[0] = (v - 0.67f) * k * 255.0f, ch[1] = 0.0f, ch[2] = 255.0f;
      } else {
        ch[0] = 255.0f, ch[1] = 0.0f, ch[2] = 255.0f - (v - 0.84f) * 6.25f * 255.0f;
      }
      uint8_t* p = d.rows[y] + int64_t(x) * step;
      for (int i = 0; i < 3; ++i) {
        float s = u <= 0.0f ? ch[i] * (u + 1.0f) + (-u) * 255.0f : ch[i] * (1.0f - u);
        p[2 - i] = uint8_t(int32_t(std::nearbyintf(s)) & 255);
      }
    }
  }
  fd__pixelcommit();
}

void fd__gradienttable(const std::string& text, tstrvar recipe, int32_t count, int32_t colourA, int32_t colourB) {
  tstrhold hold(recipe);
  trovovizacontext& c = fd__current();
  const int32_t a = colourA == 0x1FFFFFFF ? 0xFFFFFF : colourA;
  const int32_t b = colourB == 0x1FFFFFFF ? 0x808080 : colourB;
  int32_t n = 0, hash = 0, crc = 0;
  if (count > 0 && str__len(recipe) > 0) {
    n = std::clamp(count, 0, fd__gradientmax);
    hash = txt__hash32(text);
    crc = int32_t(crc__strnonzero(recipe));
  }
  if (c.gradientcount == n && c.gradientkey[0] == hash && c.gradientkey[1] == crc && c.gradientkey[2] == a &&
      c.gradientkey[3] == b)
    return;
  c.gradientcount = n;
  c.gradientkey[0] = hash;
  c.gradientkey[1] = crc;
  c.gradientkey[2] = a;
  c.gradientkey[3] = b;
  if (n == 0) return;
  const std::string text8 = recipe.str() ? recipe.str()->text() : std::string();
  int32_t made = 0, pos = 0, remaining = n, s = a, d = b;
  int32_t mvalue = 0, length = 0, first = 0, second = 0;
  while (made < fd__gradientmax && rgb__recipenext(pos, text8, remaining, n, s, d, mvalue, length, first, second)) {
    const int32_t div = std::max(length, 1);
    for (int32_t k = 0; k < length && made < fd__gradientmax; ++k) {
      const double p = std::nearbyint(double(k + 1) * 100.0 / div);
      c.gradient[made++] = uint32_t(rgb__swaprb(rgb__mixpercent(p, first, second))) & 0xFFFFFFu;
    }
  }
  for (int32_t i = made; i < n; ++i) {
    const double p = std::nearbyint(double(i + 1) * 100.0 / std::max(n, 1));
    c.gradient[i] = uint32_t(rgb__swaprb(rgb__mixpercent(p, a, b))) & 0xFFFFFFu;
  }
}
