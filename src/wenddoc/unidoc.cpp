// The universal document: slots, packed characters, building and reading.
#include "wenddoc/unidoc.h"

#include <cstring>

#include "wenddoc/codepage.h"
#include "wendimg/access.h"
#include "wendimg/image.h"
#include "wendio/sniff.h"
#include "wendroot/num.h"
#include "wendroot/str.h"
#include "wendroot/txt.h"

namespace {

// Keeps a document as a byte string of packed 32-bit characters beside two tables of 1024 slots,
// one for fonts and one for pictures. Text enters through addchar, which has resolvefont turn the
// pending font into a slot number before addcode appends the pair; pictures get their slot from
// findoraddimage instead. Reading runs the other way: charat unpacks a value, and fontof and
// imagedata look up its slot. The document owns the string and the pictures. The free functions at
// the end convert colours and classify document objects.
constexpr uint32_t kPictureBit = 0x80000000u;
constexpr int64_t kSlack = 65535;

// Bits 0 to 20 hold the code, 21 to 30 the slot and 31 the picture mark. A slot below 0 becomes 0
// and one above 1023 becomes 1023, so it cannot spill into the picture bit. Code 0x41 in slot 3
// packs to 0x600041.
inline uint32_t pack(int32_t code, bool picture, int32_t slot) {
  const uint32_t s = slot <= 0 ? 0u : slot >= unidoc__lmax ? uint32_t(unidoc__lmax) : uint32_t(slot);
  return (uint32_t(code) & 0x1FFFFFu) | (s << 21) | (picture ? kPictureBit : 0u);
}

// The index is not checked here, so the caller keeps it within the characters; memcpy spares the
// read any demand on alignment.
inline uint32_t packedat(const tstr8* chars, int32_t index) {
  uint32_t v;
  std::memcpy(&v, chars->pbytes() + int64_t(index) * 4, 4);
  return v;
}

std::string sniffcode(tstr8* data) {
  std::string code;
  io__sniff(data, code);
  return code;
}

}  // namespace

// ---- Font records -------------------------------------------------------------------------------

void unidoc__normalisefont(tunidoc_font& f) {
  size_t a = 0, b = f.name.size();
  // Without the cast, a signed char would make every byte above 127 negative and so count it as
  // blank.
  const auto blank = [](char c) { return static_cast<uint8_t>(c) <= 32 || static_cast<uint8_t>(c) == 160; };
  while (a < b && blank(f.name[a])) ++a;
  while (b > a && blank(f.name[b - 1])) --b;
  if (a > 0 || b < f.name.size()) f.name = f.name.substr(a, b - a);
  if (f.name.empty()) f.name = "arial";
  f.size = num__clamp(f.size, 4, 1000);
  f.align = num__clamp(f.align, 0, 2);
}

bool unidoc__fontequal(const tunidoc_font& a, const tunidoc_font& b) {
  return a.size == b.size && a.align == b.align && a.color == b.color && a.bgcolor == b.bgcolor &&
         a.brcolor == b.brcolor && a.bold == b.bold && a.italic == b.italic && a.underline == b.underline &&
         a.strikeout == b.strikeout && a.highlight == b.highlight && txt__equalnocase(a.name, b.name);
}

// ---- Life -------------------------------------------------------------------------------------------

tunidoc* doc__newunidoc() { return obj__make<tunidoc>(); }

void tunidoc::create() {
  tobjectex::create();
  count = 0;
  lmax = unidoc__lmax;
  chars = str__new();
  if (!chars) throw std::bad_alloc();
  chars->setslack(kSlack);
  clear();
}

void tunidoc::destroy() {
  try {
    if (chars) clear();
    // When create stopped before chars existed, clear was skipped above; this loop still releases
    // whatever the slots hold.
    for (int32_t i = 0; i < unidoc__slots; ++i) {
      obj__freeandnil(images[i].data);
      obj__freeandnil(images[i].image);
    }
    obj__freeandnil(chars);
  } catch (...) {
  }
  tobjectex::destroy();
}

void tunidoc::freeimage(int32_t slot) {
  tunidoc_image& im = images[slot];
  im.used = false;
  im.format.clear();
  im.flag = 0;
  obj__freeandnil(im.data);
  obj__freeandnil(im.image);
}

void tunidoc::prepareimage(int32_t slot) {
  tunidoc_image& im = images[slot];
  im.used = true;
  im.format.clear();
  im.flag = 0;
  if (!im.data) im.data = str__new();
  if (im.data) im.data->clear();
  if (!im.image) im.image = img__new32(1, 1);
  if (im.image) img__setsize(im.image, 1, 1);
}

void tunidoc::clearslots() {
  for (int32_t i = 0; i < unidoc__slots; ++i) {
    fonts[i] = tunidoc_font();
    freeimage(i);
  }
}

void tunidoc::clear() {
  chars->clear();
  count = 0;
  miscrec = tunidoc_misc();
  systemscheme = false;
  buildnumber = 0;
  clearslots();
  currentfont = tunidoc_font();
  currentslot = -1;
  pendingfont = tunidoc_font();
  pendingfont.used = true;
  pendingdirty_ = true;
}

// ---- Building ---------------------------------------------------------------------------------------

bool tunidoc::addcode(int32_t code, bool picture, int32_t slot) {
  // The string grows before the value is written and count rises last, so a failed append leaves
  // the count alone and count times 4 stays the string's length.
  const int64_t at = chars->len64();
  if (at + 4 > str__maxlen || !chars->setlen(at + 4)) return false;
  const uint32_t v = pack(code, picture, slot);
  std::memcpy(chars->pbytes() + at, &v, 4);
  ++count;
  return true;
}

bool tunidoc::addchar(int32_t code) {
  if (code < 0 || code > 0x10FFFF) return false;
  // Must come before currentslot is read, which may be -1 or still name the previous font's slot.
  resolvefont();
  return addcode(code, false, currentslot);
}

bool tunidoc::addcp1252(int32_t byte) {
  int32_t code = 0;
  return cp__cp1252tounicode(byte, code) && addchar(code);
}

bool tunidoc::addascii(int32_t code) {
  uint8_t b = 0;
  return cp__asciionly(code, b) && addchar(b);
}

bool tunidoc::addimage(tstr8* data, int32_t& slot) {
  slot = -1;
  if (!data || !io__isimageext(sniffcode(data))) return false;
  slot = findoraddimage(data);
  return slot >= 0 && addcode(0, true, slot);
}

int32_t tunidoc::findoraddimage(tstr8* data) {
  if (!data || data->empty() || data->len64() > unidoc__maximagebytes) return -1;
  const std::string format = sniffcode(data);
  const int64_t n = data->len64();
  const size_t head = size_t(n < 1000 ? n : 1000);
  for (int32_t i = 0; i <= lmax; ++i) {
    const tunidoc_image& im = images[i];
    if (!im.used || !im.data || im.data->len64() != n || !txt__equalnocase(im.format, format)) continue;
    // The first bytes settle most mismatches before the whole content is compared.
    if (std::memcmp(im.data->pbytes(), data->pbytes(), head) != 0) continue;
    if (std::memcmp(im.data->pbytes(), data->pbytes(), size_t(n)) == 0) return i;
  }
  for (int32_t i = 0; i <= lmax; ++i) {
    if (images[i].used) continue;
    prepareimage(i);
    tunidoc_image& im = images[i];
    if (!im.data || !im.data->addstr8(data)) {
      // prepareimage has already marked the slot as used, so a failed copy must hand it back or it
      // would stay taken with no picture.
      freeimage(i);
      return -1;
    }
    im.format = format;
    return i;
  }
  return -1;
}

void tunidoc::setpendingfont(const tunidoc_font& f) {
  pendingfont = f;
  pendingfont.used = true;
  pendingdirty_ = true;
}

// Returns at once when no font was set since the last call, so a run of text costs one search. The
// pending font is normalised before it is compared, because the records stored below are
// normalised too: " Arial " of size 2 is looked up as "Arial" of size 4.
void tunidoc::resolvefont() {
  if (!pendingdirty_ && currentslot >= 0) return;
  pendingdirty_ = false;
  unidoc__normalisefont(pendingfont);
  if (currentslot >= 0 && unidoc__fontequal(currentfont, pendingfont)) return;
  currentfont = pendingfont;
  int32_t freeslot = -1;
  for (int32_t i = 0; i <= lmax; ++i) {
    if (fonts[i].used) {
      if (unidoc__fontequal(fonts[i], pendingfont)) {
        currentslot = i;
        return;
      }
    } else if (freeslot < 0) {
      freeslot = i;
    }
  }
  // Every slot holds some other font, so the text takes slot 0 and its record, although
  // currentfont names the wanted one.
  if (freeslot < 0) {
    currentslot = 0;
    return;
  }
  fonts[freeslot] = pendingfont;
  fonts[freeslot].used = true;
  currentslot = freeslot;
}

void tunidoc::takelastfont() {
  // Walks back from the end, past pictures and past text whose font slot is free; when nothing
  // qualifies, the pending font stays as it was.
  for (int32_t i = count - 1; i >= 0; --i) {
    const uint32_t v = packedat(chars, i);
    if (v & kPictureBit) continue;
    const int32_t slot = int32_t((v >> 21) & 0x3FF);
    if (!fontused(slot)) continue;
    setpendingfont(fonts[slot]);
    resolvefont();
    return;
  }
}

// One pass marks the slots in use, by kind, and a second empties the rest in place. Slots are
// never renumbered, because the packed characters refer to them by number.
void tunidoc::dropunused() {
  bool fontseen[unidoc__slots] = {};
  bool imageseen[unidoc__slots] = {};
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t v = packedat(chars, i);
    const int32_t slot = int32_t((v >> 21) & 0x3FF);
    (v & kPictureBit ? imageseen : fontseen)[slot] = true;
  }
  for (int32_t i = 0; i < unidoc__slots; ++i) {
    if (fonts[i].used && !fontseen[i]) fonts[i] = tunidoc_font();
    if (images[i].used && !imageseen[i]) freeimage(i);
  }
  // The slot remembered as current may just have been freed.
  if (currentslot >= 0 && !fonts[currentslot].used) {
    currentslot = -1;
    pendingdirty_ = true;
  }
}

// ---- Reading characters -------------------------------------------------------------------------------

bool tunidoc::charat(int32_t index, int32_t& code, bool& picture, int32_t& slot) const {
  if (index < 0 || index >= count) {
    code = 63;
    picture = false;
    slot = 0;
    return false;
  }
  const uint32_t v = packedat(chars, index);
  code = int32_t(v & 0x1FFFFF);
  picture = (v & kPictureBit) != 0;
  slot = num__clamp(int32_t((v >> 21) & 0x3FF), 0, lmax);
  return true;
}

// Outside the document the byte is 63, taken from charat's preset code. A picture's code is cut to
// its low 8 bits and not mapped, so replaced stays false for it.
bool tunidoc::charat1252(int32_t index, uint8_t& byte, bool& picture, int32_t& slot, bool& replaced) const {
  int32_t code = 0;
  replaced = false;
  const bool ok = charat(index, code, picture, slot);
  if (!ok || picture) {
    byte = static_cast<uint8_t>(code & 255);
    return ok;
  }
  if (!cp__tocp1252flag(code, byte, replaced)) byte = 63;
  return true;
}

tstr8* tunidoc::imagedata(int32_t index) const {
  int32_t code = 0, slot = 0;
  bool picture = false;
  if (!charat(index, code, picture, slot) || !picture || !imageused(slot)) return nullptr;
  // The slot still owns this string: the caller must not free it, and clear or dropunused may.
  return images[slot].data;
}

// The reference points into the slot table, so a later change to that slot shows through it. Slot
// 0 is the fallback even when it is not in use.
const tunidoc_font& tunidoc::fontof(int32_t index) const {
  int32_t code = 0, slot = 0;
  bool picture = false;
  if (charat(index, code, picture, slot) && !picture && fontused(slot)) return fonts[slot];
  return fonts[0];
}

bool tunidoc::fontused(int32_t slot) const { return slot >= 0 && slot <= lmax && fonts[slot].used; }
bool tunidoc::imageused(int32_t slot) const { return slot >= 0 && slot <= lmax && images[slot].used; }

// ---- Colours and kinds ---------------------------------------------------------------------------------

int32_t doc__colortoudoc(int32_t color) {
  if (color == unidoc__nocolor) return 0;
  // The unsigned comparison also passes values with the top bit set through unchanged. Below it,
  // 0x0000FF becomes 0xFF0000FF and black, 0, becomes 0xFF000000, which keeps it apart from 0 as
  // no colour.
  if (uint32_t(color) > 0xFFFFFFu) return color;
  return int32_t(uint32_t(color) | 0xFF000000u);
}

int32_t doc__colorfromudoc(int32_t color) { return color == 0 ? unidoc__nocolor : color; }

doc__enginehooks doc__engine;

int32_t doc__objkind(tobjectex* obj) {
  if (!obj) return 0;
  if (dynamic_cast<tunidoc*>(obj)) return 1;
  if (doc__engine.isengine && doc__engine.isengine(obj)) return 2;
  if (tstrbase* b = obj->asbytestring()) return b->strkind() == 8 ? 3 : 4;
  return 0;
}

int32_t doc__maxmode(int32_t kind) {
  switch (kind) {
    case 1:
    case 3:
    case 4: return 3;
    case 2: return 2;
    default: return 1;
  }
}

int32_t doc__clampmode(int32_t mode, int32_t kind) { return num__clamp(mode, 0, doc__maxmode(kind)); }

void doc__unitinfo(const std::string& key, std::string& value) {
  value.clear();
  const std::string k = txt__lower(key);
  // A key shorter than eight characters fails here too, so the substr below cannot start past the
  // end.
  if (k.compare(0, 8, "wenddoc.") != 0) return;
  const std::string rest = k.substr(8);
  if (rest == "ver")
    value = "1.00.1595";
  else if (rest == "date")
    value = "19nov2026";
  else if (rest == "name")
    value = "Doc";
}
