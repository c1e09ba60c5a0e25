/*
 * Keeps named values of four kinds in a fixed set of slots, and claims pixels in a byte mask. The
 * setters go through slotfor, which finds or takes a slot, while getbool and gettext use find,
 * which never takes one; both rely on probe, which searches a hash index kept beside the slots.
 * fromtext feeds settext, so loaded values are text that getbool converts on reading. In the mask,
 * setsize builds the row pointers that claim writes through, and as claim changes only zero bytes,
 * a fresh round of claims needs fill(0) first.
 */
#include "wendroot/fastvars.h"

#include <cstring>

#include "wendroot/hash.h"
#include "wendroot/numtext.h"
#include "wendroot/str.h"
#include "wendroot/track.h"
#include "wendroot/txt.h"
#include "wendroot/vars8.h"

// ---------------------------------------------------------------------------------------------
// tfastvars

void tfastvars::create() {
  if (classis("tfastvars")) track__add(track__fastvars, 1);
  slotcount = slots;
  lenient = true;
  commentnames = true;
  clear();
}

void tfastvars::destroy() {
  // A second call must do nothing, or the tracked count would drop twice for one object.
  if (destroyed_) return;
  destroyed_ = true;
  if (classis("tfastvars")) track__add(track__fastvars, -1);
  tobjectex::destroy();
}

void tfastvars::clear() {
  for (int32_t i = 0; i < slots; ++i) {
    keys[i] = 0;
    names[i].clear();
    bools[i] = false;
    ints[i] = 0;
    int64s[i] = 0;
    texts[i].clear();
    kinds[i] = 0;
  }
  used = 0;
  // The index refers to slots by number, so it is emptied together with them; a leftover entry
  // would lead probe to a freed slot.
  std::memset(index_, 0, sizeof index_);
  firstfree_ = 0;
}

// The slot holding the name (any case), or -1; `at` ends on the table place where the probe stopped.
int32_t tfastvars::probe(int64_t key, const std::string& name, int32_t& at) const {
  // The multiplication mixes the key and the shift keeps the top 11 bits, giving a start place of
  // 0..2047. At most 1,000 of the 2,048 places are filled, so the walk always meets an empty one
  // and ends there.
  at = static_cast<int32_t>((static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull) >> 53) & (indexsize - 1);
  for (int32_t n = 0; n < indexsize; ++n, at = (at + 1) & (indexsize - 1)) {
    const int32_t s = index_[at] - 1;
    if (s < 0) return -1;
    // Equal keys do not prove equal names, so the text comparison decides.
    if (keys[s] == key && txt__equalnocase(names[s], name)) return s;
  }
  return -1;
}

bool tfastvars::find(const std::string& name, int32_t& slot) {
  slot = 0;
  if (name.empty()) return false;
  int32_t at;
  const int32_t s = probe(txt__hash64(name) * 10000, name, at);
  if (s < 0) return false;
  slot = s;
  return true;
}

bool tfastvars::slotfor(const std::string& name, int32_t& slot) {
  slot = 0;
  if (name.empty()) return false;
  if (!commentnames && name.size() >= 2 && name[0] == '/' && name[1] == '/') return false;
  try {
    const int64_t key = txt__hash64(name) * 10000;
    int32_t at;
    int32_t found = probe(key, name, at);
    if (found < 0) {
      // The first free slot, as a walk from slot 0 would find it.
      while (firstfree_ < slots && keys[firstfree_] != 0) ++firstfree_;
      // probe left `at` on the empty place that ended its search, which is where a later probe for
      // this name will arrive. With all 1,000 slots taken a new name is refused, while known names
      // can still be set.
      if (firstfree_ >= slots || index_[at] != 0) return false;
      found = firstfree_;
      // The name is copied before the key is set: if the copy throws, the key is still 0 and the
      // slot stays free.
      names[found] = name;
      keys[found] = key;
      index_[at] = static_cast<int16_t>(found + 1);
    }
    slot = found;
    if (used < found + 1) used = found + 1;
    return true;
  } catch (...) {
    slot = 0;
    return false;
  }
}

void tfastvars::setbool(const std::string& name, bool value) {
  int32_t s;
  if (!slotfor(name, s)) return;
  kinds[s] = 1;
  bools[s] = value;
  ints[s] = 0;
  int64s[s] = 0;
  texts[s].clear();
}

void tfastvars::setint(const std::string& name, int32_t value) {
  int32_t s;
  if (!slotfor(name, s)) return;
  kinds[s] = 2;
  bools[s] = false;
  ints[s] = value;
  int64s[s] = 0;
  texts[s].clear();
}

void tfastvars::setint64(const std::string& name, int64_t value) {
  int32_t s;
  if (!slotfor(name, s)) return;
  kinds[s] = 3;
  bools[s] = false;
  ints[s] = 0;
  int64s[s] = value;
  texts[s].clear();
}

void tfastvars::settext(const std::string& name, const std::string& value) {
  int32_t s;
  if (!slotfor(name, s)) return;
  try {
    // Copying the text can fail, so it comes first: an existing entry then keeps its old kind and
    // value, and a newly taken slot stays kind 0 and reads as empty text.
    texts[s] = value;
  } catch (...) {
    return;
  }
  kinds[s] = 4;
  bools[s] = false;
  ints[s] = 0;
  int64s[s] = 0;
}

// Numbers count as true from 1 up, so 0 and -5 are false; an unknown name is false too.
bool tfastvars::getbool(const std::string& name) {
  int32_t s;
  if (!find(name, s)) return false;
  switch (kinds[s]) {
    case 1:
      return bools[s];
    case 2:
      return ints[s] > 0;
    case 3:
      return int64s[s] >= 1;
    case 4:
      return num__texttoint64(texts[s]) >= 1;
    default:
      return false;
  }
}

std::string tfastvars::valuetext(int32_t s) const {
  switch (kinds[s]) {
    case 1:
      return bools[s] ? "1" : "0";
    case 2:
      return num__inttotext(ints[s]);
    case 3:
      return num__int64totext(int64s[s]);
    case 4:
      return texts[s];
    default:
      return std::string();
  }
}

std::string tfastvars::gettext(const std::string& name) {
  int32_t s;
  if (!find(name, s)) return std::string();
  try {
    return valuetext(s);
  } catch (...) {
    return std::string();
  }
}

std::string tfastvars::nameat(int32_t slot) {
  if (slot < 0 || slot >= slots || keys[slot] == 0) return std::string();
  return names[slot];
}

tstr8* tfastvars::astext() {
  return vars__newtext([this](std::string& text) {
    for (int32_t i = 0; i < used && i < slots; ++i)
      if (keys[i] != 0) vars__writeentry(text, names[i], valuetext(i));
  });
}

void tfastvars::fromtext(tstrvar source) {
  clear();
  tstrbase* src = source.str();
  if (!src) return;
  str__hold(source);
  try {
    const std::string text = src->text();
    // A name passed twice ends with its later value, as settext finds the same slot again; new
    // names beyond the 1,000 slots are dropped silently.
    vars__readtext(text, lenient, [this](const std::string& n, const std::string& v) { settext(n, v); });
  } catch (...) {
  }
  str__release(source);
}

// ---------------------------------------------------------------------------------------------
// tmask8

void tmask8::create(int32_t w, int32_t h) {
  if (classis("tmask8")) track__add(track__mask8, 1);
  core = str__new();
  rowbuf = str__new();
  rowgranularity = 12;
  setsize(w, h);
}

void tmask8::destroy() {
  if (destroyed_) return;
  destroyed_ = true;
  if (core) str__free(core);
  if (rowbuf) str__free(rowbuf);
  rows = nullptr;
  pixels = nullptr;
  if (classis("tmask8")) track__add(track__mask8, -1);
  tobjectex::destroy();
}

bool tmask8::setsize(int32_t w, int32_t h) {
  try {
    if (!core || !rowbuf) return false;
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    // Rounds up to whole 12-byte blocks: a width of 13 gives (13 + 11) / 12 * 12 = 24 bytes per
    // row, 11 of them padding.
    const int64_t r = (static_cast<int64_t>(w) + 11) / 12 * 12;
    const int64_t bytes = r * h;
    const int64_t tablebytes = static_cast<int64_t>(sizeof(uint8_t*)) * h;
    if (bytes > str__maxlen || tablebytes > str__maxlen) return false;
    if (core->len64() != bytes && (!core->setlen(bytes) || core->len64() != bytes)) return false;
    if (rowbuf->len64() != tablebytes && (!rowbuf->setlen(tablebytes) || rowbuf->len64() != tablebytes)) return false;
    rowlength = static_cast<int32_t>(r);
    width = w;
    height = h;
    size = static_cast<int32_t>(bytes);
    pixels = core->data;
    rows = reinterpret_cast<uint8_t**>(rowbuf->data);
    // These pointers lead into the pixel block, which may move when its length changes, so they
    // are rebuilt on each successful call.
    for (int32_t i = 0; i < h; ++i) rows[i] = pixels + static_cast<int64_t>(i) * r;
    return true;
  } catch (...) {
    return false;
  }
}

bool tmask8::fill(uint8_t value) {
  if (width <= 0 || height <= 0 || !pixels) return false;
  std::memset(pixels, value, static_cast<size_t>(size));
  return true;
}

bool tmask8::claim(const tarea& a, uint8_t value, bool roundcorners) {
  if (width <= 0 || height <= 0 || !rows) return true;
  if (!area__valid(a)) return true;
  if (a.right < 0 || a.left >= width || a.bottom < 0 || a.top >= height) return true;
  const int64_t ah = static_cast<int64_t>(a.bottom) - a.top + 1;
  const int64_t aw = static_cast<int64_t>(a.right) - a.left + 1;
  const int64_t s = ah < aw ? ah : aw;
  // Columns are walked in whole 12-byte blocks cut to the row (its padding included).
  const int64_t firstblock = a.left >= 0 ? a.left / 12 : -((-static_cast<int64_t>(a.left) + 11) / 12);
  int64_t lastblock = a.right / 12 + (a.right % 12 != 0 ? 1 : 0);
  const int64_t rowblocks = rowlength / 12;
  const int64_t xfrom = (firstblock < 0 ? 0 : firstblock) * 12;
  // Stops at the row's last block: with 24-byte rows and right = 30, block 3 is cut to 1 and xto
  // becomes 23, so a claim can reach the padding but not the next row.
  if (lastblock > rowblocks - 1) lastblock = rowblocks - 1;
  const int64_t xto = lastblock * 12 + 11;
  const int32_t ylo = a.top < 0 ? 0 : a.top;
  const int32_t yhi = a.bottom > height - 1 ? height - 1 : a.bottom;
  for (int32_t y = ylo; y <= yhi; ++y) {
    int64_t c = 0;
    if (roundcorners) {
      // Measured from the area's own edges, not the clipped ones: a large area with top = -3 has d
      // = 3 at row 0 and is inset there by 1, not 3.
      const int64_t fromtop = static_cast<int64_t>(y) - a.top, frombottom = static_cast<int64_t>(a.bottom) - y;
      const int64_t d = fromtop < frombottom ? fromtop : frombottom;
      if (s >= 11)
        c = d == 0 ? 3 : d == 1 ? 2 : d <= 4 ? 1 : 0;
      else if (s >= 3)
        c = d == 0 ? 1 : 0;
    }
    int64_t x0 = static_cast<int64_t>(a.left) + c, x1 = static_cast<int64_t>(a.right) - c;
    if (x0 < xfrom) x0 = xfrom;
    if (x1 > xto) x1 = xto;
    uint8_t* row = rows[y];
    for (int64_t x = x0; x <= x1; ++x)
      if (row[x] == 0) row[x] = value;
  }
  return true;
}
