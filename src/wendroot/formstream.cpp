/*
 * Reads a binary property stream one entry per call, with the caller's position as the state
 * carried between calls. Position 0 selects the signature branch and a later one the property
 * branch, so a caller starts at 0 and passes the same variable back until the result is false. The
 * step functions check bounds and move the position; the entry function adds the holds and turns
 * an exception into false.
 */
#include "wendroot/formstream.h"

#include <algorithm>

#include "wendroot/str.h"

namespace {

constexpr int64_t kmax32 = 2147483647;

// The sum is made in 64 bits and capped, so a position near the top sticks at 2147483647 instead
// of wrapping to a negative one.
void advance(int32_t& pos, int64_t by) { pos = static_cast<int32_t>(std::min<int64_t>(int64_t{pos} + by, kmax32)); }

// Reads a name: a length byte, then that many bytes.
bool readname(tstrbase* s, int32_t& pos, std::string& name) {
  // Past the end the length reads as 0, which yields an empty name and success; readproperty's own
  // end check then ends the entry.
  const int64_t n = str__formbyte(s, pos);
  return str__formtext(s, pos, n, name);
}

bool readproperty(tstrbase* src, int32_t& pos, std::string& name, tstrbase* bytes, int32_t& intvalue,
                  bool& isnumber) {
  const int64_t len = src->len64();
  while (pos < len && src->getbyte(pos) == 0) advance(pos, 1);  // end marks
  if (pos >= len) return false;
  if (!readname(src, pos, name)) return false;
  for (;;) {
    if (pos >= len) return false;
    // The top bit is dropped, so 0x86 is handled as kind 6.
    const uint8_t kind = str__formbyte(src, pos) & 0x7F;
    switch (kind) {
      case 0:
      case 13:
        continue;
      case 2:
        intvalue = str__formbyte(src, pos);
        return true;
      case 3: {
        const int32_t lo = str__formbyte(src, pos);
        const int32_t hi = str__formbyte(src, pos);
        // Low byte first: the bytes 0x10 0x27 give 16 + 39 x 256 = 10000.
        intvalue = lo | (hi << 8);
        return true;
      }
      case 4:
        intvalue = str__formint(src, pos);
        return true;
      case 6: {
        const int64_t n = str__formbyte(src, pos);
        return str__formbytes(src, pos, n, bytes, isnumber);
      }
      case 8:
        intvalue = 0;
        return true;
      case 9:
        intvalue = 1;
        return true;
      case 12: {
        // A count with its top bit set comes out negative and is refused by str__formbytes.
        const int64_t n = str__formint(src, pos);
        return str__formbytes(src, pos, n, bytes, isnumber);
      }
      default:
        return false;
    }
  }
}

}  // namespace

uint8_t str__formbyte(tstrbase* source, int32_t& pos) {
  const uint8_t v = (source && pos >= 0 && pos < source->len64()) ? source->getbyte(pos) : 0;
  advance(pos, 1);
  return v;
}

int32_t str__formint(tstrbase* source, int32_t& pos) {
  // Built unsigned so that the fourth byte can be shifted into the sign bit; FF FF FF FF comes out
  // as -1.
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(str__formbyte(source, pos)) << (8 * i);
  return static_cast<int32_t>(v);
}

bool str__formtext(tstrbase* source, int32_t& pos, int64_t count, std::string& text) {
  text.clear();
  if (!source || pos < 0 || count < 0 || int64_t{pos} + count > source->len64()) return false;
  if (count > 0) text = source->gettext(pos, count);
  advance(pos, count);
  return true;
}

bool str__formbytes(tstrbase* source, int32_t& pos, int64_t count, tstrbase* dest, bool& isnumber) {
  if (!source || !dest || pos < 0 || count < 0 || int64_t{pos} + count > source->len64()) return false;
  if (count > 0) {
    const std::string part = source->gettext(pos, count);
    // The size is compared before the append, so a short read leaves dest as it was.
    if (static_cast<int64_t>(part.size()) != count || !dest->addtext(part)) return false;
  }
  isnumber = false;
  advance(pos, count);
  return true;
}

bool str__readformentry(tstrvar source, int32_t& pos, std::string& name, tstrvar bytes, int32_t& intvalue,
                        bool& isnumber) {
  name.clear();
  intvalue = 0;
  isnumber = true;
  const bool hs = str__hold(source);
  const bool hb = str__hold(bytes);
  bool ok = false;
  tstrbase* src = source.str();
  tstrbase* dst = bytes.str();
  try {
    if (hs && hb && src != dst) {
      dst->clear();
      const int64_t len = src->len64();
      if (pos < 0) pos = 0;
      if (pos == 0) {
        if (len >= 4 && src->gettext(0, 4) == "TPF0") {
          // The header is read through a local position, so pos stays at 0 when a name fails. With
          // fewer than two bytes after the signature, the signature alone is the entry and pos
          // becomes 4.
          int32_t p = 4;
          ok = true;
          if (len - p >= 2) {
            std::string cls, obj;
            ok = readname(src, p, cls) && readname(src, p, obj) && dst->addtext(cls);
            if (ok) isnumber = false;
          }
          if (ok) {
            name = "TPF0";
            pos = p;
          }
        }
      } else if (pos < len) {
        ok = readproperty(src, pos, name, dst, intvalue, isnumber);
      }
    }
  } catch (...) {
    ok = false;
  }
  if (hs) str__release(source);
  if (hb) str__release(bytes);
  return ok;
}
