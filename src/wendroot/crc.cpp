#include "wendroot/crc.h"

#include <algorithm>

#include "wendroot/mem.h"
#include "wendroot/str.h"

namespace {

struct crctable {
  uint32_t v[256];
  crctable() {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      v[n] = c;
    }
  }
};

// Built on first use; a function-local static is safe to reach from any thread.
const crctable& table() {
  static const crctable t;
  return t;
}

}  // namespace

void crc__init() { (void)table(); }

void crc__addbyte(uint32_t& crc, uint8_t v) {
  const uint32_t* t = table().v;
  const uint32_t c = ~crc;
  crc = ~(t[(c ^ v) & 0xFF] ^ (c >> 8));
}

void crc__addbuf(uint32_t& crc, const void* buf, int64_t count) {
  if (!buf || count <= 0) return;
  const uint32_t* t = table().v;
  const uint8_t* p = static_cast<const uint8_t*>(buf);
  uint32_t c = ~crc;
  for (int64_t i = 0; i < count; ++i) c = t[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  crc = ~c;
}

void crc__range(uint32_t& crc, tstrvar source, int64_t from, int64_t to) {
  crc = 0;
  if (!str__hold(source)) return;
  try {
    tstrbase* s = source.str();
    const int64_t len = s->len64();
    if (len > 0) {
      // A range that ends before it starts folds nothing.
      from = std::clamp<int64_t>(from, 1, len);
      if (to > len) to = len;
      // Walk the string block by block (0-based indexes from-1 .. to-1).
      int64_t i = from - 1;
      while (i <= to - 1) {
        void* block = nullptr;
        int64_t first = -1, last = -2;
        if (!mem__blockof(s, block, first, last, i)) {
          // No block view: fall back to single bytes.
          crc__addbyte(crc, s->getbyte(i));
          ++i;
          continue;
        }
        const int64_t end = std::min(last, to - 1);
        crc__addbuf(crc, static_cast<const uint8_t*>(block) + (i - first), end - i + 1);
        i = end + 1;
      }
    }
  } catch (...) {
    // What was computed so far stands.
  }
  str__release(source);
}

uint32_t crc__str(tstrvar source) {
  uint32_t c = 0;
  crc__range(c, source, 1, str__maxlen);
  return c;
}

uint32_t crc__strnonzero(tstrvar source) {
  uint32_t c = 0;
  if (!str__hold(source)) return 0;
  const bool empty = source.str()->len64() <= 0;
  if (!empty) crc__range(c, source, 1, str__maxlen);
  str__release(source);
  if (empty) return 0;
  return c == 0 ? 1 : c;
}
