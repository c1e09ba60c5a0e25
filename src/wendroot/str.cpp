// The byte-string routines over a caller's variable and the hold/release protocol.
#include "wendroot/str.h"
#include "wendroot/b64.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Forwards byte-string work to whichever class a caller's variable holds: a call fetches the base
// pointer, substitutes a neutral result when it is null, and in many places turns an exception
// into false, zero or an empty result. The lock count and temporary flag on the object tie the
// routines together. A hold locks the object, and the matching release unlocks it and then frees
// it if it is a temporary with no locks left. Holds must therefore be paired. Positions are
// 0-based and ranges have inclusive ends, while parameters named pos1 are 1-based.
constexpr int64_t kmax32 = 2147483647;
// Saturates instead of wrapping, so 3000000000 becomes 2147483647 rather than a negative length or
// position.
int32_t to32(int64_t v) { return static_cast<int32_t>(v > kmax32 ? kmax32 : (v < -kmax32 - 1 ? -kmax32 - 1 : v)); }

// Holds a variable for the life of a held routine and releases it on every way out.
class holder {
 public:
  // The result of the hold can be ignored: for a null variable str__release does nothing either,
  // so the pair stays balanced.
  explicit holder(tstrvar v) : v_(v) { str__hold(v_); }
  ~holder() { str__release(v_); }
  holder(const holder&) = delete;
  holder& operator=(const holder&) = delete;

 private:
  tstrvar v_;
};

// Only marks the object; the freeing is left to a later release or autofree. A failed construction
// passes through as null.
template <class T>
T* maketemp(T* s) {
  if (s) s->temporary = true;
  return s;
}

}  // namespace

// ---- The protocol ---------------------------------------------------------------------------

bool str__valid(tstrvar s) { return s.str() != nullptr; }

// Each successful hold needs one str__unhold or str__release, since str__autofree refuses to free
// while lockcount is above zero.
bool str__hold(tstrvar s) {
  tstrbase* b = s.str();
  if (!b) return false;
  b->lock();
  return true;
}

// Both holds run before the results are combined, so b is locked even when a is null.
// str__release2 works the same way; short-circuiting just one of the two would leave the locks
// unbalanced.
bool str__hold2(tstrvar a, tstrvar b) {
  const bool x = str__hold(a);
  const bool y = str__hold(b);
  return x && y;
}

bool str__unhold(tstrvar s) {
  tstrbase* b = s.str();
  if (!b) return false;
  b->unlock();
  return true;
}

bool str__autofree(tstrvar s) {
  tstrbase* b = s.str();
  if (!b || !b->temporary || b->lockcount > 0) return false;
  // Freeing goes through the variable rather than b, so the caller's variable does not keep
  // pointing at the dead object.
  s.freeandnil();
  return true;
}

void str__freeiftemp(tstrvar s) { str__autofree(s); }

// True means a string was there to release, not that it was freed. With two locks on a temporary,
// the first release only unlocks and the second one frees.
bool str__release(tstrvar s) {
  if (!str__unhold(s)) return false;
  str__autofree(s);
  return true;
}

void str__drop(tstrvar s) { str__release(s); }

bool str__release2(tstrvar a, tstrvar b) {
  const bool x = str__release(a);
  const bool y = str__release(b);
  return x && y;
}

// ---- Constructors ---------------------------------------------------------------------------

tstr8* str__new() { return obj__make<tstr8>(0); }
tstr9* str__new9() { return obj__make<tstr9>(0); }

// Anything that is not a tstr9, a null variable included, gives a tstr8.
tstrbase* str__newlike(tstrvar s) {
  if (s.s9()) return str__new9();
  return str__new();
}

tstr8* str__newsize(int64_t len) { return obj__make<tstr8>(len < 0 ? 0 : len); }

tstr8* str__newtext(const std::string& text) {
  tstr8* s = str__new();
  // A string whose text could not be set is freed and s cleared, so the caller gets null rather
  // than a partly filled object.
  if (s && !s->settext(text)) obj__freeandnil(s);
  return s;
}

tstr8* str__fromtext(const std::string& text) {
  tstr8* s = str__new();
  if (s && !s->resettext(text)) obj__freeandnil(s);
  return s;
}

tstr8* str__newtemp() { return maketemp(str__new()); }
tstr8* str__newtemptext(const std::string& text) { return maketemp(str__newtext(text)); }

tstr8* str__tempfromtext(const std::string& text) {
  tstr8* s = str__newtemp();
  // Empty text skips addtext and gives an empty temporary, which leaves null to mean failure.
  if (s && !text.empty() && !s->addtext(text)) obj__freeandnil(s);
  return s;
}

tstr8* str__newtemptextpart(const std::string& text, int64_t pos1, int64_t count) {
  tstr8* s = str__newtemp();
  // The position is 1-based here and 0-based in addtextpart: pos1 3 with count 2 takes the text
  // bytes at 2 and 3.
  if (s && !text.empty() && !s->addtextpart(text, pos1 - 1, count)) obj__freeandnil(s);
  return s;
}

void str__free(tstr8*& s8) { obj__freeandnil(s8); }
void str__free9(tstr9*& s9) { obj__freeandnil(s9); }

// ---- Held routines --------------------------------------------------------------------------

int64_t str__len64(tstrvar s) {
  // Even asking for the length consumes a temporary, so a caller that still needs the string must
  // hold it first.
  holder h(s);
  tstrbase* b = s.str();
  return b ? b->len64() : 0;
}

int64_t str__lencomp(tstrvar s) { return str__len64(s); }
int32_t str__len(tstrvar s) { return to32(str__len64(s)); }

bool str__clear(tstrvar s) {
  holder h(s);
  tstrbase* b = s.str();
  if (!b) return false;
  b->clear();
  return true;
}

bool str__setlen(tstrvar s, int64_t len) {
  // The holder stands outside the try block, so the release also runs after an exception has been
  // turned into false.
  holder h(s);
  tstrbase* b = s.str();
  try {
    return b ? b->setlen(len) : false;
  } catch (...) {
    return false;
  }
}

bool str__setminlen(tstrvar s, int64_t len) {
  holder h(s);
  tstrbase* b = s.str();
  try {
    return b ? b->setminlen(len) : false;
  } catch (...) {
    return false;
  }
}

bool str__insrange(tstrvar dest, tstrvar source, int64_t pos, int64_t from, int64_t to) {
  // Source first: it is released last, after the insert has copied it.
  holder hs(source);
  holder hd(dest);
  tstrbase* d = dest.str();
  try {
    return d ? d->insrange(source, pos, from, to) : false;
  } catch (...) {
    return false;
  }
}

bool str__add(tstrvar dest, tstrvar source) {
  tstr8* d8 = dest.s8();
  tstr8* s8 = source.s8();
  if (d8 && s8) {
    try {
      // With no temporary involved there is nothing to free, so the holds are skipped.
      if (!d8->temporary && !s8->temporary) return d8->addstr8(s8);
      // The holds stop addstr8 from freeing a temporary source through its own pointer copy; the
      // release below frees it through the variable and so clears that too.
      str__hold(source);
      str__hold(dest);
      const bool ok = d8->addstr8(s8);
      str__release(source);
      str__release(dest);
      return ok;
    } catch (...) {
      return false;
    }
  }
  // The length is read without holding: a held read would already free a temporary destination.
  tstrbase* d = dest.str();
  return str__insrange(dest, source, d ? d->len64() : 0, 0, kmax32);
}

bool str__addpart(tstrvar dest, tstrvar source, int64_t pos, int64_t count) {
  // Only the source is held. The destination is not released here, so a temporary one survives the
  // call.
  holder hs(source);
  tstrbase* d = dest.str();
  if (count < 1) return true;
  try {
    // insrange takes an inclusive end: pos 4 with count 3 gives the range 4 to 6.
    return d ? d->insrange(source, d->len64(), pos, pos + count - 1) : false;
  } catch (...) {
    return false;
  }
}

bool str__addpart1(tstrvar dest, tstrvar source, int64_t pos1, int64_t count) {
  return str__addpart(dest, source, pos1 - 1, count);
}

bool str__insbufrange(tstrvar s, const void* buf, int64_t count, int64_t pos, int64_t from, int64_t to) {
  holder h(s);
  tstrbase* b = s.str();
  try {
    return b ? b->insbufrange(buf, count, pos, from, to) : false;
  } catch (...) {
    return false;
  }
}

// last is the highest index into buf, not a count, so one byte is passed as 0 and four bytes as 3.
bool str__addmem(tstrvar s, const void* buf, int64_t last) {
  holder h(s);
  tstrbase* b = s.str();
  try {
    return b ? b->addmem(buf, last) : false;
  } catch (...) {
    return false;
  }
}

bool str__addbyte(tstrvar s, uint8_t v) { return str__addmem(s, &v, 0); }

bool str__addword(tstrvar s, uint16_t v) {
  const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  return str__addmem(s, b, 1);
}

bool str__addsmallint(tstrvar s, int16_t v) { return str__addword(s, static_cast<uint16_t>(v)); }

bool str__addint(tstrvar s, int32_t v) {
  // The unsigned copy keeps the shifts well defined for negative values, and splitting by hand
  // stores the low byte first on any machine: 258 becomes 2, 1, 0, 0.
  const uint32_t u = static_cast<uint32_t>(v);
  const uint8_t b[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
                        static_cast<uint8_t>(u >> 24)};
  return str__addmem(s, b, 3);
}

bool str__settext(tstrvar s, const std::string& text) {
  holder h(s);
  tstrbase* b = s.str();
  if (!b) return false;
  try {
    return b->settext(text);
  } catch (...) {
    return false;
  }
}

std::string str__text(tstrvar s) {
  holder h(s);
  tstrbase* b = s.str();
  try {
    // The returned text is built before h is destroyed, so it is complete by the time a temporary
    // is freed.
    return b ? b->text() : std::string();
  } catch (...) {
    return std::string();
  }
}

std::string str__gettext(tstrvar s, int64_t pos, int64_t count) {
  holder h(s);
  tstrbase* b = s.str();
  try {
    return b ? b->gettext(pos, count) : std::string();
  } catch (...) {
    return std::string();
  }
}

std::string str__gettext1(tstrvar s, int64_t pos1, int64_t count) { return str__gettext(s, pos1 - 1, count); }

bool str__getmem1(tstrvar s, void* buf, int64_t size, int64_t pos1, int64_t count) {
  holder h(s);
  tstrbase* b = s.str();
  return b ? b->getmem1(buf, size, pos1, count) : false;
}

bool str__readmem(tstrvar s, void* buf, int64_t& pos1, int64_t size, int64_t count) {
  holder h(s);
  tstrbase* b = s.str();
  return b ? b->readmem(buf, pos1, size, count) : false;
}

bool str__readmem32(tstrvar s, void* buf, int32_t& pos1, int64_t size, int64_t count) {
  int64_t p = pos1;
  const bool ok = str__readmem(s, buf, p, size, count);
  // The position is written back whether or not the read succeeded, limited to the 32-bit range.
  pos1 = to32(p);
  return ok;
}

bool str__comparemem(tstrvar s, const void* buf, int64_t last, int64_t pos, bool exact) {
  holder h(s);
  tstrbase* b = s.str();
  return b ? b->matchmem(buf, last, pos, exact) : false;
}

bool str__matchmem(tstrvar s, const void* buf, int64_t last, int64_t pos) { return str__comparemem(s, buf, last, pos, true); }

bool str__readline(tstrvar source, tstrvar line, int32_t& pos) {
  holder hs(source);
  holder hl(line);
  tstrbase* src = source.str();
  tstrbase* dst = line.str();
  if (!src || !dst) return false;
  try {
    // Emptying the line first means that the end of the source shows as false with an empty line,
    // not with the previous line's text.
    dst->clear();
    if (pos < 0) pos = 0;
    const int64_t n = src->len64();
    if (n == 0 || pos >= n) return false;
    int64_t i = pos;
    uint8_t c = 0;
    for (;;) {
      c = src->getbyte(i);
      if (c == 10 || c == 13 || i + 1 == n) break;
      ++i;
    }
    const bool islast = i + 1 == n;
    int64_t count = i - pos;
    // A last byte that is no terminator belongs to the line. With the six bytes a, b, CR, LF, c,
    // d, position 0 gives ab and moves to 4. From 4 the scan stops at index 5, count goes from 1
    // to 2, and cd is returned with the position at 6, where the next call gives false.
    if (islast && c != 10 && c != 13) ++count;
    // A line that could not be copied out is not consumed: false, position unchanged.
    if (count > 0 && (!dst->insrange(source, 0, pos, pos + count - 1) || dst->len64() != count)) {
      dst->clear();
      return false;
    }
    int64_t next = i + 1;
    if (!islast) {
      const uint8_t c2 = src->getbyte(i + 1);
      // Only two different terminators form a pair. LF LF stays two line ends, the second of which
      // yields an empty line with a true result.
      if ((c == 13 && c2 == 10) || (c == 10 && c2 == 13)) next = i + 2;
    }
    pos = to32(next);
    return true;
  } catch (...) {
    return false;
  }
}

bool str__dropcontrolchars(tstrvar s) {
  str__hold(s);
  try {
    if (tstr8* b = s.s8()) {
      uint8_t* d = b->data;
      const int64_t n = b->len64();
      // Compacts in place: w never passes r, so each byte is read before its slot can be
      // overwritten. The bytes a, CR, LF, b become a, LF, b, and w ends at 3.
      int64_t w = 0;
      for (int64_t r = 0; r < n; ++r) {
        const uint8_t c = d[r];
        if (c >= 32 || c == 9 || c == 10) d[w++] = c;
      }
      if (w != n) b->setlen(w);
    }
  } catch (...) {
  }
  // The result reports that a string was released, so a tstr9 gives true although its bytes are
  // left alone.
  return str__release(s);
}

// ---- Plain routines -------------------------------------------------------------------------

bool str__addbuf(tstrvar s, const void* buf, int64_t count) {
  tstrbase* b = s.str();
  return str__insbufrange(s, buf, count, b ? b->len64() : 0, 0, count - 1);
}

bool str__addbytes(tstrvar s, const void* buf, int64_t count) {
  // Adding nothing counts as success, and the empty range 0 to -1 never reaches str__addbuf from
  // here.
  if (count <= 0) return true;
  return str__addbuf(s, buf, count);
}

int64_t str__addbufcopy(tstrvar s, const void* buf, int64_t count) {
  if (count <= 0 || !buf) return 0;
  tstrbase* b = s.str();
  if (!b) return 0;
  try {
    // Growing the string can move its block and leave a buf that points into it dangling, so the
    // copy is made before the append starts.
    std::vector<uint8_t> copy(static_cast<const uint8_t*>(buf), static_cast<const uint8_t*>(buf) + count);
    return b->addbuf(copy.data(), count) ? count : 0;
  } catch (...) {
    return 0;
  }
}

int32_t str__addbufcopyint(tstrvar s, const void* buf, int32_t count) { return to32(str__addbufcopy(s, buf, count)); }

bool str__addtext(tstrvar s, const std::string& text) {
  tstrbase* b = s.str();
  try {
    return b ? b->addtext(text) : false;
  } catch (...) {
    return false;
  }
}

int64_t str__copytobuf(tstrvar s, void* buf, int64_t pos, int64_t count) {
  tstrbase* b = s.str();
  if (!b || !buf || count <= 0) return 0;
  if (pos < 0) pos = 0;
  // Limits count to what is left: length 10, pos 8 and count 5 give 2. A position at or past the
  // end gives zero or less, and nothing is copied.
  const int64_t n = std::min(count, b->len64() - pos);
  if (n <= 0) return 0;
  try {
    // Reading into tmp first leaves buf untouched if getmem throws.
    std::vector<uint8_t> tmp(static_cast<size_t>(n));
    b->getmem(tmp.data(), n, pos, n);
    std::memcpy(buf, tmp.data(), static_cast<size_t>(n));
    return n;
  } catch (...) {
    return 0;
  }
}

int32_t str__copytobufint(tstrvar s, void* buf, int64_t pos, int32_t count) { return to32(str__copytobuf(s, buf, pos, count)); }

uint8_t str__getbyte(tstrvar s, int64_t pos) {
  tstrbase* b = s.str();
  return b ? b->getbyte(pos) : 0;
}
uint8_t str__getbyte1(tstrvar s, int64_t pos1) { return str__getbyte(s, pos1 - 1); }
uint8_t str__byteat(tstrvar s, int32_t pos) { return str__getbyte(s, pos); }

uint8_t str__peekbyte(tstrvar s, int64_t pos) {
  // Callers guarantee the position; it is checked all the same (a wrong one reads 0).
  return str__getbyte(s, pos);
}

uint16_t str__getword(tstrvar s, int64_t pos) {
  tstrbase* b = s.str();
  return b ? b->getword(pos) : 0;
}
int16_t str__getsmallint(tstrvar s, int64_t pos) { return static_cast<int16_t>(str__getword(s, pos)); }
int32_t str__getint(tstrvar s, int64_t pos) {
  tstrbase* b = s.str();
  return b ? b->getint(pos) : 0;
}
char str__getchar(tstrvar s, int64_t pos) { return static_cast<char>(str__getbyte(s, pos)); }

void str__getcolor24(tstrvar s, int64_t pos, tcolor24& c) {
  tstrbase* b = s.str();
  if (b)
    b->getcolor24(c, pos);
  else
    c = tcolor24();
}

uint32_t str__getcolor32(tstrvar s, int64_t pos) {
  tstrbase* b = s.str();
  return b ? b->getcolor32(pos) : 0xFF000000u;
}

void str__setbyte(tstrvar s, uint8_t v, int64_t pos) {
  if (tstrbase* b = s.str()) b->setbyte(v, pos);
}
void str__setbyte1(tstrvar s, uint8_t v, int64_t pos1) { str__setbyte(s, v, pos1 - 1); }

void str__pokebyte(tstrvar s, uint8_t v, int64_t pos) {
  // Callers guarantee the position; it is checked all the same (a wrong one writes nothing).
  str__setbyte(s, v, pos);
}

bool str__writebyte(tstrvar s, int64_t pos, uint8_t v) {
  tstrbase* b = s.str();
  try {
    return b ? b->writebyte(v, pos) : false;
  } catch (...) {
    return false;
  }
}

bool str__writeint(tstrvar s, int64_t pos, int32_t v) {
  tstrbase* b = s.str();
  try {
    return b ? b->writeint(v, pos) : false;
  } catch (...) {
    return false;
  }
}

int64_t str__pos64(tstrvar s) {
  tstrbase* b = s.str();
  return b ? b->pos : 0;
}
int32_t str__pos(tstrvar s) { return to32(str__pos64(s)); }

bool str__setpos(tstrvar s, int64_t pos) {
  tstrbase* b = s.str();
  if (!b) return false;
  // The position is stored as given, without a check against the length.
  b->pos = pos;
  return true;
}

bool str__isstr8(tstrvar s) { return s.s8() != nullptr; }
tstr8* str__asstr8(tstrvar s) { return s.s8(); }

bool str__resolve(tstrvar s, tstr8*& s8, tstr9*& s9) {
  s8 = s.s8();
  // At most one of the two outputs is set, with tstr8 taking precedence.
  s9 = s8 ? nullptr : s.s9();
  return s8 || s9;
}

// ---- Over an object ---------------------------------------------------------------------------

int64_t str__lenofcomp(tobjectex* o) {
  tstrbase* b = o ? o->asbytestring() : nullptr;
  return b ? b->len64() : 0;
}
int32_t str__lenof(tobjectex* o) { return to32(str__lenofcomp(o)); }

std::string str__subtext1(tobjectex* o, int64_t pos1, int64_t count) {
  tstrbase* b = o ? o->asbytestring() : nullptr;
  if (!b) return std::string();
  std::string r;
  try {
    r = b->gettext1(pos1, count);
  } catch (...) {
  }
  // r has its own copy of the bytes by now. Only the local pointer is cleared, so a caller must
  // not use an unlocked temporary after this call.
  if (b->temporary && b->lockcount <= 0) obj__freeandnil(b);
  return r;
}

void str__del1(tobjectex* o, int64_t pos1, int64_t count) {
  tstrbase* b = o ? o->asbytestring() : nullptr;
  if (!b) return;
  try {
    // delrange wants a 0-based inclusive range: pos1 3 with count 2 removes indexes 2 to 3.
    if (pos1 > 0 && count > 0) b->delrange(pos1 - 1, pos1 + count - 2);
  } catch (...) {
  }
  if (b->temporary && b->lockcount <= 0) obj__freeandnil(b);
}

// ---- Base64 with line feeds -----------------------------------------------------------------

bool b64__encodelf(tstrvar source, tstrvar dest, int32_t spare, int32_t linelen) {
  // The general encoder with LF breaks; a break after the last line is taken off again.
  const bool held = str__hold(dest);
  // The hold taken above keeps a temporary destination alive through any release inside the
  // encoder, so its tail can still be inspected below.
  bool ok = b64__encode(source, dest, spare, linelen, false, true, false);
  if (ok && held) {
    tstrbase* d = dest.str();
    const int64_t n = d ? d->len64() : 0;
    if (n > 0 && d->getbyte(n - 1) == '\n' && !d->setlen(n - 1)) {
      // If the final break cannot be taken off, the destination is emptied, so a failed call
      // leaves no text that looks finished.
      d->clear();
      ok = false;
    }
  }
  if (held) str__release(dest);
  return ok;
}

bool b64__encodetask(tstrvar source, tstrvar dest, int32_t linelen, std::string& e) {
  return b64__encodetaskex(source, dest, true, linelen, e);
}

bool b64__encodetaskex(tstrvar source, tstrvar dest, bool, int32_t linelen, std::string& e) {
  // The message is set before the work and not cleared afterwards, so the return value alone tells
  // success from failure. The unnamed bool has no effect.
  e = "Task failed";
  return b64__encodelf(source, dest, 1, linelen);
}
