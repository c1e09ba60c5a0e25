// Colour conversions, mixing, names, hexadecimal text, frame recipes and the spectrum.
#include "wendimg/colours.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "wendroot/numtext.h"
#include "wendroot/txt.h"
#include "wendwin/wrappers.h"

namespace {

// Works on colours packed into one integer, with red in the low byte, then green, blue and a top
// byte that serves as alpha where a routine uses it. Most routines split a colour with ch, treat
// the channels one by one and rebuild it with pack. Some clear the top byte and others carry it
// through, so two similar routines are not interchangeable. The frame recipe routines form a
// chain: a text is cut into bands, a band into fields, and the fields become colours through the
// mixing routines. The spectrum computes a pixel from a position and shares no state with the
// rest.
inline int32_t ch(int32_t colour, int shift) { return (static_cast<uint32_t>(colour) >> shift) & 0xFF; }
// Masks each argument to 8 bits, so an out-of-range channel wraps instead of saturating; callers
// clamp first where that matters. The shifts are done unsigned because a top byte of 128 or more
// reaches the sign bit.
inline int32_t pack(int32_t r, int32_t g, int32_t b, int32_t top) {
  return static_cast<int32_t>(static_cast<uint32_t>(r & 0xFF) | (static_cast<uint32_t>(g & 0xFF) << 8) |
                              (static_cast<uint32_t>(b & 0xFF) << 16) | (static_cast<uint32_t>(top & 0xFF) << 24));
}
inline int32_t clampbyte(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
// Round half to even (the default floating-point rounding mode).
inline int32_t roundeven(double v) { return static_cast<int32_t>(std::nearbyint(v)); }
// Fraction is the share of b: 0 gives a, 1 gives b. Halves go to the even neighbour, so mixing 255
// and 0 at 0.5 gives 127.5 and then 128.
inline int32_t mixchannel(int32_t a, int32_t b, double fraction) {
  return clampbyte(roundeven(fraction * b + (1.0 - fraction) * a));
}

const char khex[] = "0123456789ABCDEF";

void hexbyte(std::string& out, int32_t v) {
  out += khex[(v >> 4) & 15];
  out += khex[v & 15];
}

}  // namespace

// ---- Channel tests and conversions ----------------------------------------------------------------
int32_t rgb__maxchannel(int32_t colour) { return std::max({ch(colour, 0), ch(colour, 8), ch(colour, 16)}); }
int32_t rgb__maxchannel2(int32_t colour) { return rgb__maxchannel(colour); }
int32_t rgb__brightness(int32_t colour) { return rgb__maxchannel(colour); }
bool rgb__maxchannelout(int32_t colour, int32_t& value) {
  value = rgb__maxchannel(colour);
  return true;
}
// Reads exactly three bytes. Their order does not matter, since only the largest is wanted; null
// gives 0.
int32_t rgb__maxchannelptr(const void* bytes3) {
  if (!bytes3) return 0;
  const uint8_t* p = static_cast<const uint8_t*>(bytes3);
  return std::max({p[0], p[1], p[2]});
}
int32_t rgb__maxchannel24(tcolor24 pixel) { return std::max({pixel.b, pixel.g, pixel.r}); }
int32_t rgb__maxchannel32(tcolor32 pixel) { return std::max({pixel.b, pixel.g, pixel.r}); }
// Plain average with the remainder dropped, not weighted by how bright each channel looks: 255, 0
// and 0 give 85.
int32_t rgb__grey(int32_t colour) { return (ch(colour, 0) + ch(colour, 8) + ch(colour, 16)) / 3; }
// Its own inverse: a second call restores the value. The top byte stays in place, whereas
// rgb__swaprbalpha replaces it.
int32_t rgb__swaprb(int32_t value) { return pack(ch(value, 16), ch(value, 8), ch(value, 0), ch(value, 24)); }
int32_t rgb__swaprb2(int32_t value) { return rgb__swaprb(value); }
int32_t rgb__swaprbalpha(int32_t value, uint8_t alpha) { return pack(ch(value, 16), ch(value, 8), ch(value, 0), alpha); }
int32_t rgb__frompixel24(tcolor24 pixel) { return pack(pixel.r, pixel.g, pixel.b, 0); }
int32_t rgb__frompixel24b(tcolor24 pixel) { return rgb__frompixel24(pixel); }
// Drops the top byte. The return value is just the blue channel, not a success flag.
uint8_t rgb__topixel24(int32_t colour, tcolor24& pixel) {
  pixel.r = static_cast<uint8_t>(ch(colour, 0));
  pixel.g = static_cast<uint8_t>(ch(colour, 8));
  pixel.b = static_cast<uint8_t>(ch(colour, 16));
  return pixel.b;
}
int32_t rgb__make(uint8_t r, uint8_t g, uint8_t b) { return pack(r, g, b, 0); }
int32_t rgb__makea(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { return pack(r, g, b, a); }
void rgb__makepixel24(uint8_t r, uint8_t g, uint8_t b, tcolor24& pixel) {
  pixel.r = r;
  pixel.g = g;
  pixel.b = b;
}
// Puts blue in the low byte, the reverse of rgb__makea. For r 0x11, g 0x22, b 0x33 and a 0x44 this
// gives 0x44112233, while rgb__makea gives 0x44332211.
uint32_t rgb__makepixel32(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return static_cast<uint32_t>(b) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(r) << 16) |
         (static_cast<uint32_t>(a) << 24);
}
int32_t rgb__fromgrey(uint8_t level) { return pack(level, level, level, 0); }
// A negative value means a system colour whose index is in the low byte. A packed colour with a
// top byte of 128 or more is negative too and would be looked up the same way, so pass colours
// without such an alpha.
int32_t rgb__resolve(int32_t colour) {
  if (colour >= 0) return colour;
  return static_cast<int32_t>(win____GetSysColor(colour & 0xFF));
}

// ---- Inversion and contrast -----------------------------------------------------------------------
bool rgb__invertex(int32_t colour, bool greyrule, int32_t& value) {
  // The inverse of a middle grey is nearly the same grey: 128 becomes 127. With greyrule, a colour
  // whose largest channel lies in 100 to 156 therefore becomes white, and its top byte becomes 0.
  if (greyrule) {
    const int32_t m = rgb__maxchannel(colour);
    if (m >= 100 && m <= 156) {
      value = 0xFFFFFF;
      return true;
    }
  }
  // The top byte is carried over, not inverted, so alpha survives.
  value = pack(255 - ch(colour, 0), 255 - ch(colour, 8), 255 - ch(colour, 16), ch(colour, 24));
  return true;
}
int32_t rgb__invert(int32_t colour) {
  int32_t v = 0;
  rgb__invertex(colour, false, v);
  return v;
}
bool rgb__invertinto(int32_t colour, int32_t& value) { return rgb__invertex(colour, false, value); }
int32_t rgb__invertgrey(int32_t colour, bool greyrule) {
  int32_t v = 0;
  rgb__invertex(colour, greyrule, v);
  return v;
}
// Moves halfway to black when the largest channel is above 180, otherwise halfway to white. Pure
// red 0x0000FF has 255 there and becomes 0x000080; black becomes 0x808080. The mix clears the top
// byte.
int32_t rgb__halfcontrast(int32_t colour) {
  return rgb__mixpercent(50, colour, rgb__maxchannel(colour) > 180 ? 0 : 0xFFFFFF);
}
// A negative threshold selects the default of 30, and 0 makes the test true for equal values as
// well. The subtraction is 64-bit so that extreme arguments cannot overflow.
bool rgb__channelcontrast(int32_t a, int32_t b, int32_t threshold) {
  if (threshold < 0) threshold = 30;
  return std::abs(int64_t(a) - int64_t(b)) >= threshold;
}
// One channel that differs enough is sufficient; the top byte is not compared.
bool rgb__hascontrast(int32_t colour, int32_t other, int32_t threshold) {
  for (int shift = 0; shift <= 16; shift += 8)
    if (rgb__channelcontrast(ch(colour, shift), ch(other, shift), threshold)) return true;
  return false;
}
// The replacement depends on colour alone and is not tested against the background again. The grey
// rule matters here: grey 128 on grey 128 turns white, where a plain inverse would give 127 and
// stay unreadable.
int32_t rgb__ensurecontrast(int32_t colour, int32_t background, int32_t threshold) {
  return rgb__hascontrast(colour, background, threshold) ? colour : rgb__invertgrey(colour, true);
}

// ---- Mixing and scaling ---------------------------------------------------------------------------
int32_t rgb__mix(int32_t first, int32_t second, double fraction) {
  // Written as a negated comparison so that NaN also takes this branch and returns the first
  // colour. Both early exits mask off the top byte, to agree with the mixed result, whose top byte
  // is 0.
  if (!(fraction > 0)) return first & 0xFFFFFF;
  if (fraction >= 1) return second & 0xFFFFFF;
  return pack(mixchannel(ch(first, 0), ch(second, 0), fraction), mixchannel(ch(first, 8), ch(second, 8), fraction),
              mixchannel(ch(first, 16), ch(second, 16), fraction), 0);
}
// Unlike rgb__mix, this blends the top byte as a fourth channel and returns the end colours with
// theirs untouched.
int32_t rgb__mixalpha(int32_t first, int32_t second, double fraction) {
  if (!(fraction > 0)) return first;
  if (fraction >= 1) return second;
  return pack(mixchannel(ch(first, 0), ch(second, 0), fraction), mixchannel(ch(first, 8), ch(second, 8), fraction),
              mixchannel(ch(first, 16), ch(second, 16), fraction), mixchannel(ch(first, 24), ch(second, 24), fraction));
}
int32_t rgb__mixpercent(double percent, int32_t first, int32_t second) {
  if (!(percent > 0)) return first & 0xFFFFFF;
  if (percent >= 100) return second & 0xFFFFFF;
  return rgb__mix(first, second, percent / 100.0);
}
tcolor24rgb rgb__mixto24(double fraction, int32_t first, int32_t second) {
  const int32_t c = !(fraction > 0) ? first : (fraction >= 1 ? second : rgb__mix(first, second, fraction));
  tcolor24rgb out;
  out.r = static_cast<uint8_t>(ch(c, 0));
  out.g = static_cast<uint8_t>(ch(c, 8));
  out.b = static_cast<uint8_t>(ch(c, 16));
  return out;
}
// Factor is in 256ths, yet 255 is treated as "unchanged": the arithmetic would turn 255 into 255 *
// 255 >> 8 = 254. Factors above 256 brighten, and a product of 65536 or more saturates: 300 * 240
// = 72000 gives 255. The top byte is kept.
int32_t rgb__scale(int32_t colour, int32_t factor) {
  if (factor == 255) return colour;
  factor = std::clamp(factor, 0, 357);
  auto sc = [factor](int32_t c) {
    const int32_t p = factor * c;
    return p >= 65536 ? 255 : (p >> 8);
  };
  return pack(sc(ch(colour, 0)), sc(ch(colour, 8)), sc(ch(colour, 16)), ch(colour, 24));
}
namespace {
int32_t shadeonce(int32_t colour, int64_t amount) {
  auto sh = [amount](int32_t c) { return static_cast<int32_t>(std::clamp<int64_t>(int64_t(c) + amount, 0, 255)); };
  return pack(sh(ch(colour, 0)), sh(ch(colour, 8)), sh(ch(colour, 16)), ch(colour, 24));
}
}  // namespace
// With guard, a shade that clamping has nearly cancelled is replaced by the same step in the
// opposite direction. The largest channel must move by more than half the amount. For amount 40,
// grey 240 reaches only 255, a move of 15, so the result is 200; grey 230 moves by 25 and stays at
// 255.
int32_t rgb__shadeex(int32_t colour, int32_t amount, bool guard) {
  if (amount == 0) return colour;
  const int64_t a = amount;  // 64-bit so that the most negative amount negates
  const int32_t out = shadeonce(colour, a);
  if (!guard) return out;
  const int64_t near = (a < 0 ? -a : a) / 2;
  bool toosmall = std::abs(rgb__maxchannel(out) - rgb__maxchannel(colour)) <= near;
  if (!toosmall) {
    toosmall = true;
    for (int shift = 0; shift <= 16; shift += 8)
      if (std::abs(ch(out, shift) - ch(colour, shift)) > near) toosmall = false;
  }
  return toosmall ? shadeonce(colour, -a) : out;
}
int32_t rgb__shade(int32_t colour, int32_t amount) { return rgb__shadeex(colour, amount, true); }

// ---- Named colours and text -----------------------------------------------------------------------
int32_t rgb__tint(const std::string& name, uint8_t alpha) {
  struct row {
    const char* name;
    uint8_t r, g, b;
  };
  static const row rows[] = {{"yellow", 255, 255, 190}, {"green", 220, 255, 220}, {"blue", 220, 255, 255},
                             {"red", 255, 220, 220},    {"pink", 255, 226, 235},  {"orange", 255, 231, 190},
                             {"grey", 230, 230, 230},   {"purple", 245, 230, 250}, {"white", 255, 255, 250}};
  const std::string n = txt__lower(name);
  for (const row& r : rows)
    if (n == r.name) return pack(r.r, r.g, r.b, alpha);
  return pack(230, 230, 230, alpha);
}
int32_t rgb__tintbyname(const std::string& name) { return rgb__tint(name, 0); }

// Any other character counts as 0, so callers parse without an error path.
int32_t rgb__hexdigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// Names are tried first, then hexadecimal digits in red, green, blue order. Alpha is applied only
// when the text carries none of its own. Because other characters read as 0, an unlisted word of
// three or more letters still yields a colour; def is returned only for text that is empty or too
// short.
int32_t rgb__fromtext(const std::string& text, uint8_t alpha, int32_t def) {
  if (text.empty()) return def;
  const std::string t = txt__lower(text);
  struct named {
    const char* name;
    uint8_t r, g, b;
  };
  static const named names[] = {{"red", 255, 0, 0},     {"green", 0, 255, 0},       {"blue", 0, 0, 255},
                                {"black", 0, 0, 0},     {"white", 255, 255, 255},   {"yellow", 255, 255, 0},
                                {"orange", 255, 128, 0}};
  for (const named& n : names)
    if (t == n.name) return pack(n.r, n.g, n.b, alpha);
  if (t == "none") return rgb__none;

  const size_t len = t.size();
  const bool hash = t[0] == '#';
  const size_t o = hash ? 1 : 0;  // first digit
  // A single digit is doubled, as 17 * d equals 16 * d + d: "#f80" reads as 255, 136, 0.
  auto d1 = [&](size_t i) { return rgb__hexdigit(t[o + i]) * 17; };
  auto d2 = [&](size_t i) { return rgb__hexdigit(t[o + 2 * i]) * 16 + rgb__hexdigit(t[o + 2 * i + 1]); };
  // The lengths here include the "#", hence one more than in the tests below. Longest forms come
  // first, and surplus digits are ignored: "#12345" is read as the four-digit form 1, 2, 3 with
  // alpha 4.
  if (hash) {
    if (len >= 9) return pack(d2(0), d2(1), d2(2), d2(3));
    if (len >= 7) return pack(d2(0), d2(1), d2(2), alpha);
    if (len >= 5) return pack(d1(0), d1(1), d1(2), d1(3));
    if (len == 4) return pack(d1(0), d1(1), d1(2), alpha);
    return def;
  }
  if (len >= 8) return pack(d2(0), d2(1), d2(2), d2(3));
  if (len >= 6) return pack(d2(0), d2(1), d2(2), alpha);
  if (len >= 4) return pack(d1(0), d1(1), d1(2), d1(3));
  if (len == 3) return pack(d1(0), d1(1), d1(2), alpha);
  return def;
}

// Writes red first, so the packed value 0x0000FF becomes "FF0000". rgb__hex6 writes the number as
// it stands and gives "0000FF" for the same value.
void rgb__tohex(int32_t colour, bool withhash, std::string& text) {
  text = withhash ? "#" : "";
  hexbyte(text, ch(colour, 0));
  hexbyte(text, ch(colour, 8));
  hexbyte(text, ch(colour, 16));
}
void rgb__tohex32(int32_t colour, bool withhash, std::string& text) {
  rgb__tohex(colour, withhash, text);
  hexbyte(text, ch(colour, 24));
}
void rgb__hex6(bool withhash, std::string& text, int32_t value) {
  text = withhash ? "#" : "";
  for (int shift = 20; shift >= 0; shift -= 4) text += khex[(static_cast<uint32_t>(value) >> shift) & 15];
}
// Moves the top byte to the end: 0x80112233 becomes "11223380". That is red, green, blue, alpha
// for values laid out as rgb__makepixel32 builds them.
void rgb__hex8(int32_t value, bool withhash, std::string& text) {
  text = withhash ? "#" : "";
  hexbyte(text, ch(value, 16));
  hexbyte(text, ch(value, 8));
  hexbyte(text, ch(value, 0));
  hexbyte(text, ch(value, 24));
}

// ---- Frame recipes --------------------------------------------------------------------------------
tstr8* (*rgb__framerecipehook)() = nullptr;
// Both hooks may stay null. Without a recipe rgb__recipeends reports its defaults; without a size
// it uses 5.
int32_t (*rgb__framesizehook)() = nullptr;

void rgb__recipeclear(trecipestate& state, int32_t source, int32_t dest) {
  state.source = source == rgb__none ? 0xFFFFFF : source;
  state.dest = dest == rgb__none ? 0x808080 : dest;
}

// Only the first character counts. Def is for empty text alone: an unknown letter gives black.
int32_t rgb__recipecode(const std::string& code, int32_t def, const trecipestate& state) {
  if (code.empty()) return def;
  switch (code[0]) {
    case 's': case 'S': case '1': return state.source;
    case 'd': case 'D': case '2': return state.dest;
    case 'i': case 'I': case '3': return rgb__invert(state.source);
    case 'j': case 'J': case '4': return rgb__invert(state.dest);
    case 'r': case 'R': case '5': return 0x0000FF;
    case 'g': case 'G': case '8': return 0x808080;
    case 'b': case 'B': case '0': return 0;
    case 'w': case 'W': case '9': return 0xFFFFFF;
    default: return 0;
  }
}

// An item is two colour letters and a percentage of the second: "sd25" is three quarters source
// and one quarter dest. Without a number the percentage is 0, so "s", "sd" and an empty item all
// give the source colour.
bool rgb__recipecolor(const std::string& item, int32_t& colour, const trecipestate& state) {
  const std::string c1 = item.empty() ? "s" : item.substr(0, 1);
  const std::string c2 = item.size() == 1 ? "d" : (item.size() >= 2 ? item.substr(1, 1) : "");
  const int32_t first = rgb__recipecode(c1, 0, state);
  const int32_t second = rgb__recipecode(c2, first, state);
  const int32_t percent = item.size() > 2 ? std::clamp(num__texttoint(item.substr(2)), 0, 100) : 0;
  colour = rgb__mixpercent(percent, first, second);
  return true;
}

// Pos ends one past the band's length once the last field is out, which separates "finished" from
// "an empty field is left". For "5," the calls yield "5", then an empty field, then false. An
// empty band still yields one empty field.
bool rgb__recipefield(const std::string& band, int32_t& pos, std::string& field) {
  field.clear();
  if (pos < 0) pos = 0;
  if (static_cast<size_t>(pos) > band.size()) return false;
  const size_t comma = band.find(',', static_cast<size_t>(pos));
  if (comma == std::string::npos) {
    field = band.substr(static_cast<size_t>(pos));
    pos = static_cast<int32_t>(band.size()) + 1;
  } else {
    field = band.substr(static_cast<size_t>(pos), comma - static_cast<size_t>(pos));
    pos = static_cast<int32_t>(comma) + 1;
  }
  return true;
}

// Delivers the next band that has a length and leaves pos on the separator after it, so repeated
// calls walk the recipe. Source and dest are changed in place: a swap stays in force for later
// bands, and the caller must pass the same variables each time. False means the end was reached or
// something threw.
bool rgb__recipenext(int32_t& pos, const std::string& recipe, int32_t& remaining, int32_t size,
                     int32_t& source, int32_t& dest, int32_t& mvalue, int32_t& length, int32_t& first,
                     int32_t& second) {
  length = 0;
  try {
    if (source == rgb__none) source = 0xFFFFFF;
    if (dest == rgb__none) dest = 0x808080;
    if (pos < 0) pos = 0;
    auto issep = [](char c) { return c == '|' || c == '\r' || c == '\n'; };
    const size_t n = recipe.size();
    while (true) {
      size_t p = static_cast<size_t>(pos);
      while (p < n && issep(recipe[p])) ++p;
      if (p >= n) {
        pos = static_cast<int32_t>(n);
        return false;
      }
      size_t e = p;
      while (e < n && !issep(recipe[e])) ++e;
      const std::string band = recipe.substr(p, e - p);
      pos = static_cast<int32_t>(e);

      // Fields; an "x" field swaps the colours and is not counted.
      std::string fields[3];
      int32_t counted = 0;
      int32_t fp = 0;
      std::string f;
      while (rgb__recipefield(band, fp, f)) {
        // The colours are resolved after the whole band is read, so an "x" anywhere in it affects
        // both of that band's colours.
        if (f == "x" || f == "X") {
          std::swap(source, dest);
          continue;
        }
        if (counted < 3) fields[counted] = f;
        ++counted;
      }
      // An "m" band sets only mvalue and takes no length; the search goes on with the next band.
      if (!fields[0].empty() && (fields[0][0] == 'm' || fields[0][0] == 'M')) {
        mvalue = std::max(num__texttoint(fields[0].substr(1)), 0);
        continue;
      }
      // The first field is a percentage of the full size, not of what remains, and an empty one
      // asks for everything. With size 20, "50" takes 10 and a following "60" asks for 12 but gets
      // the 10 left. The product is 64-bit to avoid overflow.
      int64_t share = size;
      if (!fields[0].empty()) share = int64_t(std::clamp(num__texttoint(fields[0]), 0, 100)) * size / 100;
      length = static_cast<int32_t>(std::clamp<int64_t>(share, 0, std::max(remaining, 0)));
      // A band that rounds down to nothing is skipped: 10 percent of size 5 is 0.
      if (length <= 0) continue;
      trecipestate st{source, dest};
      rgb__recipecolor(fields[1], first, st);
      rgb__recipecolor(fields[2], second, st);
      remaining = std::max(remaining - length, 0);
      return true;
    }
  } catch (...) {
    return false;
  }
}

// Finds the first colour of the first band drawn and the second colour of the last one. Remaining,
// source and dest live outside the loop, so used-up space and swaps carry over although each band
// is passed as its own text. Bands after the space runs out change neither colour.
void rgb__recipeendsof(const std::string& recipe, int32_t size, int32_t def, int32_t source, int32_t dest,
                       int32_t& mvalue, int32_t& first, int32_t& last) {
  mvalue = 0;
  first = def;
  last = def;
  int32_t remaining = size, m = 0, len = 0, c1 = 0, c2 = 0;
  bool any = false;
  // Band by band: one read passes over every band without colours, and keeps only the last
  // of their "m" values, where each positive one counts.
  auto issep = [](char c) { return c == '|' || c == '\r' || c == '\n'; };
  for (size_t p = 0, n = recipe.size(); p < n;) {
    size_t e = p;
    while (e < n && !issep(recipe[e])) ++e;
    int32_t pos = 0;
    m = 0;
    const bool got = rgb__recipenext(pos, recipe.substr(p, e - p), remaining, size, source, dest, m, len, c1, c2);
    if (m > 0) mvalue = m;
    if (got) {
      if (!any) first = c1;
      any = true;
      last = c2;
    }
    p = e + 1;
  }
}

// The outputs are set before the hook is called, so a null hook, an empty recipe or a throwing
// hook leaves def and 0 behind.
void rgb__recipeends(int32_t def, int32_t source, int32_t dest, int32_t& mvalue, int32_t& first, int32_t& last) {
  mvalue = 0;
  first = def;
  last = def;
  try {
    tstr8* r = rgb__framerecipehook ? rgb__framerecipehook() : nullptr;
    if (!r || r->empty()) return;
    const int32_t size = rgb__framesizehook ? rgb__framesizehook() : 5;
    rgb__recipeendsof(r->text(), size, def, source, dest, mvalue, first, last);
  } catch (...) {
  }
}

// ---- Spectrum -------------------------------------------------------------------------------------
uint32_t rgb__spectrum24(int32_t x, int32_t y, int32_t width, int32_t height, tcolor24& pixel) {
  if (width <= 0 || height <= 0) {
    pixel.b = pixel.g = pixel.r = 255;
    return 0xFFFFFF;
  }
  // Positions outside the area take the colour of the nearest edge.
  x = std::clamp(x, 0, width - 1);
  y = std::clamp(y, 0, height - 1);
  // At least 1, so that a height of 1 does not divide by zero below.
  const int32_t h = std::max(height / 2, 1);
  // Runs from -1 in the top row through 0 at half height towards 1 at the bottom.
  const float f = std::clamp(static_cast<float>(y - h) / static_cast<float>(h), -1.0f, 1.0f);
  const float g = static_cast<float>(x + 1) / static_cast<float>(width);
  float r = 0, gr = 0, b = 0;
  // Six stretches lead from red through yellow, green, cyan, blue and magenta back to red, with
  // one channel ramping in each. The factor 6.25 is 1 / 0.16, the width of the outer stretches, so
  // green reaches 255 just where the next one starts.
  if (g <= 0.16f) {
    r = 255; gr = g * 6.25f * 255.0f; b = 0;
  } else if (g <= 0.33f) {
    r = 255.0f - (g - 0.16f) * 255.0f / 0.17f; gr = 255; b = 0;
  } else if (g <= 0.5f) {
    r = 0; gr = 255; b = (g - 0.33f) * 255.0f / 0.17f;
  } else if (g <= 0.67f) {
    r = 0; gr = 255.0f - (g - 0.5f) * 255.0f / 0.17f; b = 255;
  } else if (g <= 0.84f) {
    r = (g - 0.67f) * 255.0f / 0.17f; gr = 0; b = 255;
  } else {
    r = 255; gr = 0; b = 255.0f - (g - 0.84f) * 6.25f * 255.0f;
  }
  auto light = [f](float c) {
    // Below the middle the channel fades to black, above it to white: at f = -1 the result is 255
    // for every c, and at f = 0 it is c itself.
    const float v = f > 0 ? (1.0f - f) * c : c * (f + 1.0f) - 255.0f * f;
    return static_cast<uint8_t>(std::clamp(static_cast<int32_t>(std::nearbyint(v)), 0, 255));
  };
  pixel.r = light(r);
  pixel.g = light(gr);
  pixel.b = light(b);
  // Blue is in the low byte here, the opposite of the packed colours above; rgb__swaprb converts
  // between them.
  return static_cast<uint32_t>(pixel.b) | (static_cast<uint32_t>(pixel.g) << 8) | (static_cast<uint32_t>(pixel.r) << 16);
}

uint32_t rgb__spectrum(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t alpha) {
  tcolor24 p;
  return rgb__spectrum24(x, y, width, height, p) | (static_cast<uint32_t>(alpha) << 24);
}
