// What both byte strings share: the variable reference and the interface's default operations,
// which work through the single-byte access of the class.
#include <algorithm>
#include <cstring>

#include "wendroot/str8.h"
#include "wendroot/str9.h"

namespace {
tobjectex* nilslot = nullptr;
}

// The getter ignores its argument and gives nullptr, and the setter accepts only nullptr,
// returning false for a real object. A nil reference therefore works through the same calls as one
// bound to a slot.
tstrvar::tstrvar(std::nullptr_t)
    : slot_(static_cast<void*>(&nilslot)),
      get_([](void*) -> tobjectex* { return nullptr; }),
      set_([](void*, tobjectex* o) { return o == nullptr; }) {}

tstrbase* tstrvar::str() const {
  tobjectex* o = obj();
  return o ? o->asbytestring() : nullptr;
}

tstr8* tstrvar::s8() const {
  tstrbase* b = str();
  // The kind number is what makes the downcast valid: a byte string reporting anything but 8
  // yields nullptr instead of a wrongly typed pointer.
  return b && b->strkind() == 8 ? static_cast<tstr8*>(b) : nullptr;
}

tstr9* tstrvar::s9() const {
  tstrbase* b = str();
  return b && b->strkind() == 9 ? static_cast<tstr9*>(b) : nullptr;
}

void tstrvar::freeandnil() const {
  tobjectex* o = obj();
  if (!o) return;
  // Worked out before the free, because selfref lives inside the object and can't be read
  // afterwards. When slot_ is that very field, writing nil through it would touch freed memory, so
  // set is skipped. If obj__freeobject returns false, the reference keeps its object.
  const bool isslot = slot_ == static_cast<const void*>(&o->selfref);
  if (!obj__freeobject(o)) return;
  if (!isslot) set(nullptr);
}

// ---- Shared operations ---------------------------------------------------------------------------

int32_t tstrbase::len() const {
  const int64_t n = len64();
  return static_cast<int32_t>(n > 2147483647 ? 2147483647 : (n < 0 ? 0 : n));
}

bool tstrbase::insbufrange(const void* buf, int64_t count, int64_t p, int64_t from, int64_t to) {
  if (!buf || count <= 0) return true;
  // insmemrange takes the index of the last byte, not a count, so 5 bytes are passed as 4.
  return insmemrange(buf, count - 1, p, from, to);
}

bool tstrbase::instextrange(const std::string& text, int64_t p, int64_t from, int64_t to) {
  if (text.empty()) return true;
  return insmemrange(text.data(), static_cast<int64_t>(text.size()) - 1, p, from, to);
}

bool tstrbase::insobjrange(tstrbase* other, int64_t p, int64_t from, int64_t to) { return insrange(other, p, from, to); }
bool tstrbase::addmem(const void* buf, int64_t last) { return insmemrange(buf, last, len64(), 0, last); }
bool tstrbase::addbuf(const void* buf, int64_t count) { return insbufrange(buf, count, len64(), 0, count - 1); }
bool tstrbase::addtext(const std::string& text) {
  return instextrange(text, len64(), 0, static_cast<int64_t>(text.size()) - 1);
}
bool tstrbase::addbyte(uint8_t v) { return addmem(&v, 0); }

uint8_t tstrbase::getbyte1(int64_t pos1) { return getbyte(pos1 - 1); }

uint16_t tstrbase::getword(int64_t p) {
  // Subtracting from the length keeps p + 1 from overflowing at a huge p. With 5 bytes, p = 3 is
  // the last readable word and p = 4 gives 0.
  if (p < 0 || p >= len64() - 1) return 0;
  return static_cast<uint16_t>(getbyte(p) | (getbyte(p + 1) << 8));
}

int32_t tstrbase::getint(int64_t p) {
  if (p < 0 || p >= len64() - 3) return 0;
  uint32_t v = 0;
  // Going down from the highest byte leaves the byte at p lowest: 01 02 00 00 gives 513.
  for (int i = 3; i >= 0; --i) v = (v << 8) | getbyte(p + i);
  return static_cast<int32_t>(v);
}

void tstrbase::getcolor24(tcolor24& c, int64_t p) {
  if (p < 0 || p >= len64() - 2) {
    c = tcolor24();
    return;
  }
  c.b = getbyte(p);
  c.g = getbyte(p + 1);
  c.r = getbyte(p + 2);
}

uint32_t tstrbase::getcolor32(int64_t p) {
  // Tested here as well because getint answers 0 outside the content, while a colour must come
  // back as 0xFF000000.
  if (p < 0 || p >= len64() - 3) return 0xFF000000u;
  return static_cast<uint32_t>(getint(p));
}

bool tstrbase::getmem(void* buf, int64_t size, int64_t p, int64_t count) {
  if (!buf) return false;
  uint8_t* b = static_cast<uint8_t*>(buf);
  if (size > 0) std::memset(b, 0, static_cast<size_t>(size));
  const int64_t n = std::min(count, size);
  const int64_t len = len64();
  for (int64_t j = 0; j < n; ++j) {
    const int64_t sp = p + j;
    // Positions before the content are skipped, not ended on: p = -2 with n = 4 leaves b[0] and
    // b[1] zero and puts content bytes 0 and 1 into b[2] and b[3].
    if (sp < 0) continue;
    if (sp >= len) break;
    b[j] = getbyte(sp);
  }
  return true;
}

bool tstrbase::readmem(void* buf, int64_t& pos1, int64_t size, int64_t count) {
  count = std::clamp<int64_t>(count, 0, std::max<int64_t>(0, size));
  if (!getmem(buf, size, pos1 - 1, count)) return false;
  // The position moves by the clamped count even where the content ended sooner: size 4 with count
  // 10 advances it by 4.
  pos1 += count;
  return true;
}

std::string tstrbase::gettext(int64_t p, int64_t count) {
  const int64_t len = len64();
  if (count < 1 || p < 0 || p >= len) return std::string();
  const int64_t n = std::min(count, len - p);
  std::string r(static_cast<size_t>(n), '\0');
  for (int64_t i = 0; i < n; ++i) r[static_cast<size_t>(i)] = static_cast<char>(getbyte(p + i));
  return r;
}

bool tstrbase::writebyte(uint8_t v, int64_t p) {
  if (p < 0) p = 0;
  // A position whose end would pass the 64-bit range is no place to write.
  if (p > INT64_MAX - 1 || !setminlen(p + 1) || len64() < p + 1) return false;
  setbyte(v, p);
  return true;
}

bool tstrbase::writeint(int32_t v, int64_t p) {
  if (p < 0) p = 0;
  // The length is read back because setbyte reports nothing. Checking room for all four bytes
  // first means a failure leaves no half-written value.
  if (p > INT64_MAX - 4 || !setminlen(p + 4) || len64() < p + 4) return false;
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) setbyte(static_cast<uint8_t>(u >> (8 * i)), p + i);
  return true;
}

bool tstrbase::comparemem(const void* buf, int64_t last, int64_t p, int64_t from, int64_t to, bool exact) {
  const int64_t len = len64();
  if (last < 0 || !buf || len <= 0) return false;
  if (p < 0) p = 0;
  from = std::clamp<int64_t>(from, 0, last);
  to = std::clamp<int64_t>(to, 0, last);
  if (to < from) return false;
  const uint8_t* b = static_cast<const uint8_t*>(buf);
  for (int64_t i = from; i <= to; ++i) {
    // p pairs with buffer byte from, not with byte 0: from = 2, to = 4, p = 10 compares b[2..4]
    // with content bytes 10..12. Running past the content's end is a mismatch.
    const int64_t sp = i - from + p;
    if (sp < 0 || sp >= len) return false;
    uint8_t x = getbyte(sp), y = b[i];
    if (!exact) {
      if (x >= 'A' && x <= 'Z') x = static_cast<uint8_t>(x + 32);
      if (y >= 'A' && y <= 'Z') y = static_cast<uint8_t>(y + 32);
    }
    if (x != y) return false;
  }
  return true;
}
