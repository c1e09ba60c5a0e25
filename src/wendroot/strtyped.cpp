// The plain byte string's element access: typed reads and writes, text in and out, copies to
// memory and tagged blocks.
#include <algorithm>
#include <cstring>

#include "wendroot/str.h"
#include "wendroot/str8.h"

namespace {
int64_t clampi(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Whether k bytes from p lie inside a content of `length` bytes. Compared without adding to the
// position: a position near the top of the 64-bit range must not wrap past the length.
bool fits(int64_t p, int64_t k, int64_t length) { return p >= 0 && k <= length && p <= length - k; }

// Whether a write of k bytes at p can end within the longest string (k >= 0, p >= 0).
bool canwrite(int64_t p, int64_t k) { return k <= str__maxlen && p <= str__maxlen - k; }
}  // namespace

// ---- Reads ---------------------------------------------------------------------------------------

uint8_t tstr8::getbyte(int64_t p) {
  if (p >= 0 && p < length_ && data) return data[p];
  return 0;
}

uint16_t tstr8::getword(int64_t p) {
  if (fits(p, 2, length_) && data) return static_cast<uint16_t>(data[p] | (data[p + 1] << 8));
  return 0;
}

uint16_t tstr8::getwordbe(int64_t p) {
  if (fits(p, 2, length_) && data) return static_cast<uint16_t>((data[p] << 8) | data[p + 1]);
  return 0;
}

int32_t tstr8::getint(int64_t p) {
  if (fits(p, 4, length_) && data)
    return static_cast<int32_t>(static_cast<uint32_t>(data[p]) | (static_cast<uint32_t>(data[p + 1]) << 8) |
                                (static_cast<uint32_t>(data[p + 2]) << 16) | (static_cast<uint32_t>(data[p + 3]) << 24));
  return 0;
}

int32_t tstr8::getintbe(int64_t p) {
  if (fits(p, 4, length_) && data)
    return static_cast<int32_t>((static_cast<uint32_t>(data[p]) << 24) | (static_cast<uint32_t>(data[p + 1]) << 16) |
                                (static_cast<uint32_t>(data[p + 2]) << 8) | static_cast<uint32_t>(data[p + 3]));
  return 0;
}

// Items of 4 bytes; an index whose position would pass the 64-bit range is outside.
int32_t tstr8::getintitem(int64_t index) { return index >= 0 && index <= INT64_MAX / 4 ? getint(index * 4) : 0; }

int64_t tstr8::getint64(int64_t p) {
  if (fits(p, 8, length_) && data) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | data[p + i];
    return static_cast<int64_t>(v);
  }
  return 0;
}

void tstr8::getcolor24(tcolor24& c, int64_t p) {
  if (fits(p, 3, length_) && data) {
    c.b = data[p];
    c.g = data[p + 1];
    c.r = data[p + 2];
  } else {
    c = tcolor24();
  }
}

uint32_t tstr8::getcolor32(int64_t p) {
  if (fits(p, 4, length_) && data) return static_cast<uint32_t>(getint(p));
  return 0xFF000000u;
}

bool tstr8::getmem(void* buf, int64_t size, int64_t p, int64_t count) {
  if (!owns || !buf) return false;
  uint8_t* b = static_cast<uint8_t*>(buf);
  // Bytes j of the buffer take content byte p + j where that lies inside the content; the rest of
  // the buffer (all `size` bytes) is zero.
  const int64_t n = std::min(count, size);
  int64_t from = 0, to = 0;  // the copied part, j in from..to-1
  // A position at or below -n leaves the whole buffer before the content (and -p could overflow).
  if (n > 0 && data && length_ > 0 && p < length_ && p > -n) {
    from = p < 0 ? -p : 0;
    to = std::min(n, length_ - p);
    if (to < from) to = from;
  }
  if (to > from) std::memcpy(b + from, data + p + from, static_cast<size_t>(to - from));
  if (size > 0) {
    if (from > 0) std::memset(b, 0, static_cast<size_t>(std::min(from, size)));
    if (to < size) std::memset(b + std::max<int64_t>(to, 0), 0, static_cast<size_t>(size - std::max<int64_t>(to, 0)));
  }
  return true;
}

// ---- Writes --------------------------------------------------------------------------------------

void tstr8::setbyte(uint8_t v, int64_t p) {
  if (p >= 0 && p < length_ && data) data[p] = v;
}

bool tstr8::writebyte(uint8_t v, int64_t p) {
  if (p < 0) p = 0;
  if (!canwrite(p, 1) || !setminlen(p + 1)) return false;
  data[p] = v;
  return true;
}

bool tstr8::writeint(int32_t v, int64_t p) {
  if (p < 0) p = 0;
  if (!canwrite(p, 4) || !setminlen(p + 4)) return false;
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) data[p + i] = static_cast<uint8_t>(u >> (8 * i));
  return true;
}

bool tstr8::writeintitem(int32_t v, int64_t index) {
  return index <= INT64_MAX / 4 && writeint(v, index < 0 ? 0 : index * 4);
}

bool tstr8::writeint64(int64_t p, int64_t v) {
  if (p < 0) p = 0;
  if (!canwrite(p, 8) || !setminlen(p + 8)) return false;
  const uint64_t u = static_cast<uint64_t>(v);
  for (int i = 0; i < 8; ++i) data[p + i] = static_cast<uint8_t>(u >> (8 * i));
  return true;
}

bool tstr8::writetext(const std::string& text, int64_t p, int64_t count) {
  if (count <= 0 || text.empty()) return true;
  if (p < 0) p = 0;
  const int64_t n = std::min<int64_t>(count, static_cast<int64_t>(text.size()));
  if (!canwrite(p, n) || !setminlen(p + n)) return false;
  std::memcpy(data + p, text.data(), static_cast<size_t>(n));
  return true;
}

bool tstr8::addbool(bool v) { return addbyte(v ? 1 : 0); }

bool tstr8::addint(int32_t v) {
  uint8_t b[4];
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(u >> (8 * i));
  return addmem(b, 3);
}

bool tstr8::setonebyte(uint8_t v) {
  clear();
  return writebyte(v, 0);
}

bool tstr8::settext(const std::string& text) {
  const int64_t n = std::min<int64_t>(static_cast<int64_t>(text.size()), str__maxlen);
  if (!setlen(n)) return false;
  if (n > 0) std::memcpy(data, text.data(), static_cast<size_t>(n));
  return true;
}

bool tstr8::resettext(const std::string& text) {
  clear();
  return writetext(text, 0, static_cast<int64_t>(text.size()));
}

// ---- Text out ------------------------------------------------------------------------------------

std::string tstr8::gettext(int64_t p, int64_t count) {
  if (count < 1 || p < 0 || p >= length_ || !data) return std::string();
  const int64_t n = std::min(count, length_ - p);
  return std::string(reinterpret_cast<const char*>(data + p), static_cast<size_t>(n));
}

std::string tstr8::gettextz(int64_t p, int64_t count) {
  if (count < 1 || p < 0 || p >= length_ || !data) return std::string();
  const int64_t n = std::min(count, length_ - p);
  const void* z = std::memchr(data + p, 0, static_cast<size_t>(n));
  const int64_t m = z ? static_cast<const uint8_t*>(z) - (data + p) : n;
  return std::string(reinterpret_cast<const char*>(data + p), static_cast<size_t>(m));
}

// ---- Tagged blocks ---------------------------------------------------------------------------------

bool tstr8::addblock(int32_t tag, tstr8* blockdata) {
  if (blockdata) blockdata->lock();
  bool ok = false;
  try {
    ok = addint(tag);
    if (blockdata) {
      const int64_t n = blockdata->len64();
      const bool a = addint(static_cast<int32_t>(n));
      const bool b = n > 0 ? addmem(blockdata->data, n - 1) : true;
      ok = ok && a && b;
    } else {
      ok = addint(0) && ok;
    }
  } catch (...) {
    ok = false;
  }
  if (blockdata) {
    blockdata->unlock();
    if (blockdata->temporary && blockdata->lockcount <= 0) obj__freeandnil(blockdata);
  }
  return ok;
}

// A block whose count is negative or runs past the end of the data is refused: false and the
// position unchanged, so a reader walking damaged data neither loops nor skips out of bounds.
bool tstr8::readblock(int64_t& p, int32_t& tag, tstr8* dest) {
  tag = -1;
  if (dest) {
    dest->lock();
    dest->clear();
  }
  bool ok = false;
  try {
    const int64_t at = p < 0 ? 0 : p;
    if (fits(at, 8, length_)) {
      const int32_t t = getint(at);
      const int64_t n = getint(at + 4);
      if (n >= 0 && fits(at + 8, n, length_)) {
        // A block that could not be copied out is not consumed: false, position unchanged.
        if (n < 1 || !dest || dest == this ||
            (dest->insmemrange(data, length_ - 1, dest->len64(), at + 8, at + 8 + n - 1) && dest->len64() == n)) {
          tag = t;
          p = at + 8 + n;
          ok = true;
        } else {
          dest->clear();
        }
      }
    }
  } catch (...) {
    ok = false;
  }
  if (dest) {
    dest->unlock();
    if (dest->temporary && dest->lockcount <= 0) obj__freeandnil(dest);
  }
  return ok;
}

bool tstr8::readblock32(int32_t& p, int32_t& tag, tstr8* dest) {
  int64_t q = p;
  const bool ok = readblock(q, tag, dest);
  if (ok) p = static_cast<int32_t>(clampi(q, -2147483647LL - 1, 2147483647LL));
  return ok;
}
