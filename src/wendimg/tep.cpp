// TEP text pictures; see tep.h.
#include "wendimg/tep.h"

#include <algorithm>

#include "wendimg/access.h"
#include "wendimg/dispatch.h"
#include "wendimg/ops.h"
#include "wendroot/str.h"

namespace {

// Pixels a text may claim beyond what its characters could give, so that a picture of mostly
// background still reads.
constexpr int64_t kslack = 65536;

int32_t digitof(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 36;
  if (c == '(') return 62;
  if (c == ')') return 63;
  return 0;
}

// Walks the header: characters at comment depth 0, numbers of several digits.
class theaderreader {
 public:
  explicit theaderreader(const std::string& text) : t_(text) {}

  // The next character at depth 0 into c. False at the end of the text and at "#" (the picture ends
  // before its header does); "~" is handed back to the caller.
  bool next(uint8_t& c) {
    while (pos_ < t_.size()) {
      c = uint8_t(t_[pos_++]);
      if (c == '{') {
        ++depth_;
      } else if (c == '}') {
        if (depth_ > 0) --depth_;
      } else if (depth_ == 0) {
        return c != '#';
      }
    }
    return false;
  }

  // A number of `count` digits, lowest first: the first passes the comment test, the rest are taken as
  // they come. ended is set when the first character is "~".
  bool number(int32_t count, int32_t& value, bool& ended) {
    uint8_t c = 0;
    if (!next(c)) return false;
    ended = c == '~';
    if (ended) return true;
    value = digitof(c);
    int32_t scale = 64;
    for (int32_t i = 1; i < count; ++i, scale *= 64) value += scale * (pos_ < t_.size() ? digitof(uint8_t(t_[pos_++])) : 0);
    return true;
  }

  size_t pos() const { return pos_; }

 private:
  const std::string& t_;
  size_t pos_ = 0;
  int32_t depth_ = 0;
};

struct tpicture {
  int32_t mode = 0, width = 0, height = 0;
  int32_t palette[64] = {};  // colour values, red in the low byte
  size_t pixels = 0;         // where the pixel part starts
};

bool parseheader(const std::string& text, tpicture& p) {
  static const int32_t defaults[8] = {0x000000, 0x0000FF, 0x00FFFF, 0x00FF00,
                                      0xFF0000, 0xC0C0C0, 0x808080, 0xFFFFFF};
  std::copy(std::begin(defaults), std::end(defaults), p.palette);
  theaderreader r(text);
  uint8_t c = 0;
  do {
    if (!r.next(c) || c == '~') return false;
  } while (c != 'T');
  if (!r.next(c) || c == '~') return false;
  p.mode = digitof(c);
  if (p.mode < 1 || p.mode > 6) return false;
  bool ended = false;
  if (!r.number(3, p.width, ended) || ended) return false;
  if (!r.number(3, p.height, ended) || ended) return false;
  const int32_t entries = 1 << p.mode;
  for (int32_t i = 0; i < entries; ++i) {
    int32_t v = 0;
    if (!r.number(4, v, ended)) return false;
    if (ended) break;
    p.palette[i] = v;
  }
  // Further header characters are ignored up to "~".
  while (!ended) {
    if (!r.next(c)) return false;
    ended = c == '~';
  }
  p.pixels = r.pos();
  return p.width > 0 && p.height > 0;
}

bool readtep(tobjectex* image, tstrvar buffer, std::string& error) {
  int32_t bits = 0, w = 0, h = 0;
  if (!str__valid(buffer) || !img__getinfo(image, bits, w, h)) {
    error = "Task failed";
    return false;
  }
  const std::string text = str__text(buffer);
  tpicture p;
  if (!parseheader(text, p)) {
    error = "Data corrupt";
    return false;
  }
  // A dozen characters may name up to 262,143 x 262,143 pixels: refuse what the library would not
  // hold before sizing.
  error = "Out of memory";
  if (!img__sizeallowed(p.width, p.height, bits)) return false;
  // A character gives at most six pixels: far more pixels than the text could give are damage.
  if (int64_t(p.width) * p.height > int64_t(text.size() - p.pixels) * 6 + kslack) {
    error = "Data corrupt";
    return false;
  }
  if (!img__setsize(image, p.width, p.height) || !img__getinfo(image, bits, w, h) || w != p.width ||
      h != p.height || !img__fillrgba(image, 255, 255, 255, 0))
    return false;

  const int32_t entries = 1 << p.mode;
  tcolor32 c32[64];
  uint8_t c8[64];
  for (int32_t i = 0; i < entries; ++i) {
    const uint8_t r = uint8_t(p.palette[i]), g = uint8_t(p.palette[i] >> 8), b = uint8_t(p.palette[i] >> 16);
    c32[i] = {b, g, r, 255};
    c8[i] = std::max(r, std::max(g, b));
  }
  const int32_t perchar = p.mode == 1 ? 6 : p.mode == 2 ? 3 : p.mode == 3 ? 2 : 1;
  const int32_t mask = p.mode <= 3 ? (1 << p.mode) - 1 : 63;
  int32_t background = -1;
  int32_t x = 0, y = 0;
  uint8_t* r8 = nullptr;
  tcolor24* r24 = nullptr;
  tcolor32* r32 = nullptr;
  if (!img__rowptrs(image, 0, r8, r24, r32) || !r8) return false;
  int32_t depth = 0;
  bool quoted = false;
  for (size_t i = p.pixels; i < text.size() && y < h; ++i) {
    const uint8_t ch = uint8_t(text[i]);
    if (ch == '\'') {
      quoted = !quoted;
      continue;
    }
    if (quoted) continue;
    if (ch == '{') {
      ++depth;
      continue;
    }
    if (ch == '}') {
      if (depth > 0) --depth;
      continue;
    }
    if (depth > 0) continue;
    if (ch == '#') break;
    const int32_t v = digitof(ch);
    for (int32_t k = 0; k < perchar && y < h; ++k) {
      const int32_t index = std::min((v >> (k * p.mode)) & mask, entries - 1);
      if (background < 0) background = index;
      if (index != background) {
        if (bits == 8) r8[x] = c8[index];
        else if (bits == 24) r24[x] = {c32[index].b, c32[index].g, c32[index].r};
        else r32[x] = c32[index];
      }
      if (++x >= w) {
        x = 0;
        if (++y < h && (!img__rowptrs(image, y, r8, r24, r32) || !r8)) return false;
      }
    }
  }
  return true;
}

bool readproc(tobjectex* image, tstrvar data, const std::string&, std::string& error) {
  const bool ok = tep__read(image, data, error);
  if (ok) error.clear();
  return ok;
}

}  // namespace

bool tep__read(tobjectex* image, tstrvar buffer, std::string& error) {
  std::string e;
  bool ok = false;
  str__hold(buffer);
  try {
    ok = readtep(image, buffer, e);
  } catch (...) {
    ok = false;
    e = "Out of memory";
  }
  str__release(buffer);
  if (!ok) error = e.empty() ? "Task failed" : e;
  return ok;
}

bool tep__readheader(tstrvar buffer, int32_t& mode, int32_t& width, int32_t& height) {
  tpicture p;
  bool ok = false;
  str__hold(buffer);
  try {
    ok = str__valid(buffer) && parseheader(str__text(buffer), p);
  } catch (...) {
    ok = false;
  }
  str__release(buffer);
  mode = ok ? p.mode : 0;
  width = ok ? p.width : 0;
  height = ok ? p.height : 0;
  return ok;
}

void img__registertep() { img__setreader("TEP", &readproc); }
