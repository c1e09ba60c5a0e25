#include "wenddoc/codepage.h"

#include <cstring>

#include "wendroot/str.h"

namespace {

// Code points of the bytes 128..159; 0 marks the five undefined positions.
constexpr int32_t kUpper[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

inline bool undefinedbyte(int32_t b) { return b == 129 || b == 141 || b == 143 || b == 144 || b == 157; }

// The byte of a code point above 255 that the code page holds (U+2011 as "-"); 0 when none.
inline uint8_t upperbyte(int32_t code) {
  switch (code) {
    case 0x0152: return 140;
    case 0x0153: return 156;
    case 0x0160: return 138;
    case 0x0161: return 154;
    case 0x0178: return 159;
    case 0x017D: return 142;
    case 0x017E: return 158;
    case 0x0192: return 131;
    case 0x02C6: return 136;
    case 0x02DC: return 152;
    case 0x2011: return 45;
    case 0x2013: return 150;
    case 0x2014: return 151;
    case 0x2018: return 145;
    case 0x2019: return 146;
    case 0x201A: return 130;
    case 0x201C: return 147;
    case 0x201D: return 148;
    case 0x201E: return 132;
    case 0x2020: return 134;
    case 0x2021: return 135;
    case 0x2022: return 149;
    case 0x2026: return 133;
    case 0x2030: return 137;
    case 0x2039: return 139;
    case 0x203A: return 155;
    case 0x20AC: return 128;
    case 0x2122: return 153;
    default: return 0;
  }
}

// Result of mapping one code point to Windows-1252: 0 drop (undefined), 1 the byte, 2 "?" in place
// of a character the code page lacks.
inline int32_t map1252(int32_t code, uint8_t& byte) {
  if (code >= 0 && code <= 255) {
    if (undefinedbyte(code)) {
      byte = 63;
      return 0;
    }
    byte = static_cast<uint8_t>(code);
    return 1;
  }
  const uint8_t u = upperbyte(code);
  if (u) {
    byte = u;
    return 1;
  }
  byte = 63;
  return 2;
}

// The approximation table: 0..255 (bytes and the code points of the same value), 0 for "?" answers
// of the undefined bytes, which also answer false.
struct tasciitable {
  uint8_t v[256];
  tasciitable() {
    for (int i = 0; i < 256; ++i) v[i] = i < 128 ? static_cast<uint8_t>(i) : '?';
    auto set = [this](std::initializer_list<int> keys, char c) {
      for (int k : keys) v[k] = static_cast<uint8_t>(c);
    };
    set({130, 145, 146, 180}, '\'');
    set({132, 147, 148}, '"');
    set({131}, 'f');
    set({136}, '^');
    set({138}, 'S');
    set({154}, 's');
    set({139}, '<');
    set({155}, '>');
    set({142}, 'Z');
    set({158}, 'z');
    set({159, 221}, 'Y');
    set({149}, '*');
    set({150, 151, 173}, '-');
    set({152}, '~');
    set({160}, ' ');
    set({166}, '|');
    set({178}, '2');
    set({179}, '3');
    set({185}, '1');
    set({181}, 'u');
    set({183}, '.');
    set({192, 193, 194, 195, 196, 197}, 'A');
    set({199}, 'C');
    set({200, 201, 202, 203}, 'E');
    set({204, 205, 206, 207}, 'I');
    set({209}, 'N');
    set({210, 211, 212, 213, 214, 216}, 'O');
    set({217, 218, 219, 220}, 'U');
    set({215}, 'x');
    set({224, 225, 226, 227, 228, 229}, 'a');
    set({231}, 'c');
    set({232, 233, 234, 235}, 'e');
    set({236, 237, 238, 239}, 'i');
    set({241}, 'n');
    set({242, 243, 244, 245, 246, 248}, 'o');
    set({249, 250, 251, 252}, 'u');
    set({253, 255}, 'y');
    set({247}, '%');
  }
};
const tasciitable kAscii;

inline uint8_t asciiupper(int32_t code) {
  switch (code) {
    case 0x2018:
    case 0x2019:
    case 0x201A: return '\'';
    case 0x201C:
    case 0x201D:
    case 0x201E: return '"';
    case 0x0192: return 'f';
    case 0x0160: return 'S';
    case 0x0161: return 's';
    case 0x2039: return '<';
    case 0x203A: return '>';
    case 0x017D: return 'Z';
    case 0x017E: return 'z';
    case 0x0178: return 'Y';
    case 0x2022: return '*';
    case 0x2011:
    case 0x2013:
    case 0x2014: return '-';
    case 0x02DC: return '~';
    default: return '?';
  }
}

// UTF-8 bytes of every Windows-1252 byte: length (0 for the undefined bytes) and up to 3 bytes.
struct tutf8table {
  uint8_t len[256];
  uint8_t b[256][3];
  tutf8table() {
    for (int i = 0; i < 256; ++i) {
      int32_t c = i;
      if (i >= 128 && i < 160) c = kUpper[i - 128];
      len[i] = 0;
      if (i >= 128 && i < 160 && c == 0) continue;
      if (c < 0x80) {
        len[i] = 1;
        b[i][0] = static_cast<uint8_t>(c);
      } else if (c < 0x800) {
        len[i] = 2;
        b[i][0] = static_cast<uint8_t>(0xC0 + c / 64);
        b[i][1] = static_cast<uint8_t>(0x80 + c % 64);
      } else {
        len[i] = 3;
        b[i][0] = static_cast<uint8_t>(0xE0 + (c >> 12));
        b[i][1] = static_cast<uint8_t>(0x80 + ((c >> 6) & 63));
        b[i][2] = static_cast<uint8_t>(0x80 + (c & 63));
      }
    }
  }
};
const tutf8table kUtf8;

inline int32_t utf8len(uint8_t lead) { return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1; }

// The lenient decoder over memory: bytes at or past n read as 0.
inline int32_t decodeat(const uint8_t* s, size_t n, size_t& i) {
  const uint32_t l = s[i];
  if (l < 0x80) {
    ++i;
    return static_cast<int32_t>(l);
  }
  const int32_t len = utf8len(static_cast<uint8_t>(l));
  auto at = [&](size_t k) -> uint32_t { return i + k < n ? s[i + k] : 0u; };
  if (len == 2) {
    const uint32_t b1 = at(1);
    if (b1 & 0x80) {
      i += 2;
      return static_cast<int32_t>((l - 0xC0) * 64 + (b1 - 0x80));
    }
  } else if (len == 3) {
    const uint32_t b1 = at(1), b2 = at(2);
    if ((b1 & 0x80) && (b2 & 0x80)) {
      i += 3;
      return static_cast<int32_t>(((l - 0xE0) << 12) + ((b1 - 0x80) << 6) + (b2 - 0x80));
    }
  } else if (len == 4) {
    const uint32_t b1 = at(1), b2 = at(2), b3 = at(3);
    if ((b1 & 0x80) && (b2 & 0x80) && (b3 & 0x80)) {
      i += 4;
      return static_cast<int32_t>(((l - 0xF0) << 18) + ((b1 - 0x80) << 12) + ((b2 - 0x80) << 6) + (b3 - 0x80));
    }
  }
  // A stray continuation byte or a sequence that cannot be completed stands for itself.
  ++i;
  return static_cast<int32_t>(l);
}

inline void addcount(int32_t& count) {
  if (count < 2147483647) ++count;
}

// Length of the run of bytes below 128 from i.
inline size_t asciirun(const uint8_t* s, size_t n, size_t i) {
  const size_t start = i;
  while (i + 8 <= n) {
    uint64_t w;
    std::memcpy(&w, s + i, 8);
    if (w & 0x8080808080808080ull) break;
    i += 8;
  }
  while (i < n && s[i] < 0x80) ++i;
  return i - start;
}

inline size_t bomlen(const uint8_t* s, size_t n) {
  return n >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF ? 3 : 0;
}

// UTF-8 to Windows-1252 (ascii false) or to the 7-bit approximation; out has room for n bytes.
// Without out it only counts the bytes it would write.
size_t fromutf8(const uint8_t* s, size_t n, uint8_t* out, int32_t& count, bool ascii) {
  size_t i = bomlen(s, n), o = 0;
  while (i < n) {
    const size_t run = asciirun(s, n, i);
    if (run) {
      if (out) std::memcpy(out + o, s + i, run);
      o += run;
      i += run;
      if (i >= n) break;
    }
    const int32_t code = decodeat(s, n, i);
    uint8_t b = 63;
    if (ascii) {
      bool approx = false;
      if (!cp__toasciiflag(code, b, approx)) continue;
      if (approx) addcount(count);
    } else {
      const int32_t r = map1252(code, b);
      if (r == 0) continue;
      if (r == 2) addcount(count);
    }
    if (out) out[o] = b;
    ++o;
  }
  return o;
}

// The UTF-8 length of Windows-1252 text whose undefined bytes are dropped.
size_t utf8length(const uint8_t* s, size_t n) {
  size_t total = 0;
  for (size_t i = 0; i < n; ++i) total += kUtf8.len[s[i]];
  return total;
}

// Windows-1252 to UTF-8; the undefined bytes are dropped, or given as "?" with the flag. out has
// room for 3 n bytes.
size_t toutf8(const uint8_t* s, size_t n, uint8_t* out, bool undefinedasquestion) {
  size_t i = 0, o = 0;
  while (i < n) {
    const size_t run = asciirun(s, n, i);
    if (run) {
      std::memcpy(out + o, s + i, run);
      o += run;
      i += run;
      if (i >= n) break;
    }
    const uint8_t c = s[i++];
    const uint8_t len = kUtf8.len[c];
    if (len == 0) {
      if (undefinedasquestion) out[o++] = '?';
      continue;
    }
    out[o] = kUtf8.b[c][0];
    out[o + 1] = kUtf8.b[c][1];
    if (len == 3) out[o + 2] = kUtf8.b[c][2];
    o += len;
  }
  return o;
}

// The bytes of a held byte string: a tstr8's own memory, or a copy of a paged string's bytes.
struct tsourcebytes {
  const uint8_t* p = nullptr;
  size_t n = 0;
  std::string copy;
  explicit tsourcebytes(tstrvar v) {
    if (tstr8* s8 = v.s8()) {
      p = s8->pbytes();
      n = static_cast<size_t>(s8->len64());
    } else if (tstrbase* b = v.str()) {
      copy = b->text();
      p = reinterpret_cast<const uint8_t*>(copy.data());
      n = copy.size();
    }
  }
};

// Converts through `conv` (source bytes, length, output memory) into the target, which is replaced.
// `size` gives the exact output length, so a plain target reused for texts of one size keeps its
// memory: no new block to fault in and clear for every call.
template <class S, class F>
bool convertbuffers(tstrvar source, tstrvar target, size_t factor, size_t extra, const S& size, const F& conv) {
  if (!source.valid() || !target.valid() || source.str() == target.str()) return false;
  tstrhold hs(source), ht(target);
  if (!hs.held() || !ht.held()) return false;
  try {
    tsourcebytes src(source);
    tstrbase* t = target.str();
    if (tstr8* t8 = target.s8()) {
      // Straight into the target's block; a source inside it was refused above.
      const size_t exact = size(src.p, src.n);
      if (exact > size_t(str__maxlen) || !t8->setlen(static_cast<int64_t>(exact))) return false;
      return conv(src.p, src.n, t8->pbytes()) == exact;
    }
    std::string out(src.n * factor + extra, '\0');
    const size_t done = conv(src.p, src.n, reinterpret_cast<uint8_t*>(out.data()));
    if (t->len64() > 0 && !t->clear()) return false;
    return done == 0 || t->addbuf(out.data(), static_cast<int64_t>(done));
  } catch (...) {
    return false;
  }
}

template <class F>
bool converttext(const std::string& text, std::string& out, size_t factor, size_t extra, const F& conv) {
  try {
    std::string r(text.size() * factor + extra, '\0');
    const size_t done =
        conv(reinterpret_cast<const uint8_t*>(text.data()), text.size(), reinterpret_cast<uint8_t*>(r.data()));
    r.resize(done);
    out.swap(r);
    return true;
  } catch (...) {
    out.clear();
    return false;
  }
}

}  // namespace

// ---- Single characters -----------------------------------------------------------------------

bool cp__cp1252tounicode(int32_t byte, int32_t& code) {
  code = 63;
  if (byte < 0 || byte > 255) return false;
  if (byte >= 128 && byte < 160) {
    const int32_t c = kUpper[byte - 128];
    if (!c) return false;
    code = c;
    return true;
  }
  code = byte;
  return true;
}

int32_t cp__cp1252tounicode1(int32_t byte) {
  int32_t c = 63;
  cp__cp1252tounicode(byte, c);
  return c;
}

bool cp__tocp1252flag(int32_t code, uint8_t& byte, bool& replaced) {
  replaced = false;
  const int32_t r = map1252(code, byte);
  replaced = r == 2;
  return r != 0;
}

bool cp__tocp1252(int32_t code, uint8_t& byte) {
  bool replaced = false;
  return cp__tocp1252flag(code, byte, replaced);
}

bool cp__asciionly(int32_t code, uint8_t& out) {
  if (code >= 0 && code < 128) {
    out = static_cast<uint8_t>(code);
    return true;
  }
  out = 63;
  return false;
}

bool cp__toasciiflag(int32_t code, uint8_t& out, bool& approximated) {
  approximated = false;
  out = 63;
  if (code >= 0 && code <= 255) {
    if (undefinedbyte(code)) return false;
    out = kAscii.v[code];
  } else {
    out = asciiupper(code);
  }
  approximated = code < 0 || code > 127;
  return true;
}

bool cp__toascii(int32_t code, uint8_t& out) {
  bool approximated = false;
  return cp__toasciiflag(code, out, approximated);
}

// ---- UTF-8 of one character ------------------------------------------------------------------

int32_t cp__utf8len(uint8_t lead) { return utf8len(lead); }

bool cp__utf8decode(tstrvar buffer, int64_t& pos, int32_t& code) {
  code = 63;
  try {
    tstrbase* b = buffer.str();
    if (!b) return false;
    const int64_t n = b->len64();
    if (pos < 0 || pos >= n) return false;
    uint8_t bytes[4];
    size_t avail = 0;
    for (; avail < 4 && pos + static_cast<int64_t>(avail) < n; ++avail) bytes[avail] = b->getbyte(pos + avail);
    size_t i = 0;
    code = decodeat(bytes, avail, i);
    pos += static_cast<int64_t>(i);
    return true;
  } catch (...) {
    return false;
  }
}

namespace {
// The UTF-8 bytes of a code point; 0 for values outside 0..0x10FFFF.
int32_t encodeutf8(int32_t c, uint8_t (&b)[4]) {
  if (c < 0 || c > 0x10FFFF) return 0;
  if (c < 128) {
    b[0] = static_cast<uint8_t>(c);
    return 1;
  }
  if (c < 2048) {
    b[0] = static_cast<uint8_t>(0xC0 + c / 64);
    b[1] = static_cast<uint8_t>(0x80 + c % 64);
    return 2;
  }
  if (c < 65536) {
    b[0] = static_cast<uint8_t>(0xE0 + (c >> 12));
    b[1] = static_cast<uint8_t>(0x80 + ((c >> 6) & 63));
    b[2] = static_cast<uint8_t>(0x80 + (c & 63));
    return 3;
  }
  b[0] = static_cast<uint8_t>(0xF0 + (c >> 18));
  b[1] = static_cast<uint8_t>(0x80 + ((c >> 12) & 63));
  b[2] = static_cast<uint8_t>(0x80 + ((c >> 6) & 63));
  b[3] = static_cast<uint8_t>(0x80 + (c & 63));
  return 4;
}
}  // namespace

bool cp__utf8encode(tstrvar buffer, int32_t code) {
  try {
    tstrbase* b = buffer.str();
    if (!b) return false;
    uint8_t bytes[4];
    const int32_t n = encodeutf8(code, bytes);
    return n == 0 || b->addbuf(bytes, n);
  } catch (...) {
    return false;
  }
}

bool cp__utf8encodetext(std::string& text, int32_t code) {
  try {
    uint8_t bytes[4];
    const int32_t n = encodeutf8(code, bytes);
    text.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
    return true;
  } catch (...) {
    return false;
  }
}

// ---- Byte-order mark -------------------------------------------------------------------------

bool cp__hasbom(tstrvar buffer) {
  tstrbase* b = buffer.str();
  return b && b->len64() >= 3 && b->getbyte(0) == 0xEF && b->getbyte(1) == 0xBB && b->getbyte(2) == 0xBF;
}

bool cp__skipbom(tstrvar buffer, int64_t& pos) {
  const bool has = cp__hasbom(buffer);
  pos = has ? 3 : 0;
  return has;
}

bool cp__addbom(tstrvar buffer) {
  tstrbase* b = buffer.str();
  static const uint8_t bom[3] = {0xEF, 0xBB, 0xBF};
  try {
    return b && b->addbuf(bom, 3);
  } catch (...) {
    return false;
  }
}

bool cp__addbomtext(std::string& text) {
  try {
    text.append("\xEF\xBB\xBF");
    return true;
  } catch (...) {
    return false;
  }
}

// ---- Whole texts -------------------------------------------------------------------------------

namespace {

// UTF-8 to Windows-1252 or (ascii) to 7-bit text, between byte strings and between texts.
bool fromutf8buffers(tstrvar source, tstrvar target, int32_t& count, bool ascii) {
  count = 0;
  return convertbuffers(
      source, target, 1, 0,
      [ascii](const uint8_t* s, size_t n) {
        int32_t unused = 0;
        return fromutf8(s, n, nullptr, unused, ascii);
      },
      [&count, ascii](const uint8_t* s, size_t n, uint8_t* o) { return fromutf8(s, n, o, count, ascii); });
}

bool fromutf8text(const std::string& text, std::string& out, int32_t& count, bool ascii) {
  count = 0;
  return converttext(text, out, 1, 0, [&count, ascii](const uint8_t* s, size_t n, uint8_t* o) {
    return fromutf8(s, n, o, count, ascii);
  });
}

}  // namespace

bool cp__utf8tocp1252(tstrvar source, tstrvar target, int32_t& count) {
  return fromutf8buffers(source, target, count, false);
}

bool cp__utf8tocp1252text(const std::string& text, std::string& out, int32_t& count) {
  return fromutf8text(text, out, count, false);
}

bool cp__utf8tocp1252text2(const std::string& text, std::string& out) {
  int32_t count = 0;
  return cp__utf8tocp1252text(text, out, count);
}

bool cp__cp1252toutf8x(tstrvar source, tstrvar target, bool bom) {
  return convertbuffers(
      source, target, 3, 3,
      [bom](const uint8_t* s, size_t n) -> size_t { return n == 0 ? 0 : (bom ? 3 : 0) + utf8length(s, n); },
      [bom](const uint8_t* s, size_t n, uint8_t* o) -> size_t {
    if (n == 0) return 0;
    size_t at = 0;
    if (bom) {
      o[0] = 0xEF;
      o[1] = 0xBB;
      o[2] = 0xBF;
      at = 3;
    }
    return at + toutf8(s, n, o + at, false);
  });
}

bool cp__cp1252toutf8(tstrvar source, tstrvar target) { return cp__cp1252toutf8x(source, target, false); }

bool cp__cp1252toutf8textx(const std::string& text, std::string& out, bool bom) {
  out.clear();
  if (text.empty()) return false;
  return converttext(text, out, 3, 3, [bom](const uint8_t* s, size_t n, uint8_t* o) -> size_t {
    size_t at = 0;
    if (bom) {
      o[0] = 0xEF;
      o[1] = 0xBB;
      o[2] = 0xBF;
      at = 3;
    }
    return at + toutf8(s, n, o + at, true);
  });
}

bool cp__cp1252toutf8text(const std::string& text, std::string& out) { return cp__cp1252toutf8textx(text, out, false); }

bool cp__cp1252toutf8textbom(const std::string& text, bool bom, std::string& out) {
  return cp__cp1252toutf8textx(text, out, bom);
}

bool cp__utf8toascii(tstrvar source, tstrvar target, int32_t& count) {
  return fromutf8buffers(source, target, count, true);
}

bool cp__utf8toasciitext(const std::string& text, std::string& out, int32_t& count) {
  return fromutf8text(text, out, count, true);
}

bool cp__utf8toasciitext2(const std::string& text, std::string& out) {
  int32_t count = 0;
  return cp__utf8toasciitext(text, out, count);
}
