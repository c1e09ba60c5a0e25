// The engine's data model: construction, style and image slots, the font cache, measuring and the
// closing line feed.
#include "wendtext/textcore.h"

#include <algorithm>
#include <bitset>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "wendfast/font.h"
#include "wendfast/frame.h"
#include "wendfast/text.h"
#include "wendgui/gui.h"
#include "wendgui/syssettings.h"
#include "wendimg/access.h"
#include "wendimg/dispatch.h"
#include "wendimg/image.h"
#include "wendroot/clock.h"
#include "wendroot/num.h"
#include "wendroot/numtext.h"
#include "wendroot/str.h"
#include "wendroot/txt.h"
#include "wendtext/doctypes.h"
#include "wendtext/textio.h"

namespace {

// The key is four flag digits, a bar, the size, a bar and the name: bold 12-point Arial gives
// "1000|12|Arial". preparefont takes it apart by position, so the two must change together. The
// name comes last so that a bar inside it does no harm.
std::string fontkey(bool bold, bool italic, bool underline, bool strikeout, int32_t size, const std::string& name) {
  std::string k;
  k.reserve(16 + name.size());
  k += bold ? '1' : '0';
  k += italic ? '1' : '0';
  k += underline ? '1' : '0';
  k += strikeout ? '1' : '0';
  k += '|';
  k += num__inttotext(size);
  k += '|';
  k += name;
  return k;
}

// A null from str__new is passed on by both helpers; createwith tests all its buffers in one
// place.
tstr8* newline() {
  tstr8* s = str__new();
  if (s) s->addbyte(10);
  return s;
}

tstr8* newzero() {
  tstr8* s = str__new();
  if (s) s->addbyte(0);
  return s;
}

}  // namespace

// ---- Construction ------------------------------------------------------------------------------------

void ttextcore::create() { createwith(true); }

// The order matters: the default font fields are set before resetstyle copies them into the typing
// style, and the planes exist before the default slot's number is written into them.
void ttextcore::createwith(bool isheadless) {
  tobjectex::create();
  headless = isheadless;
  settingsstampseen = settingsstamp();
  zoomseen = zoom();
  feather = fontfeather();
  const int64_t now = time__ms64cached();
  nextbglayout = now;
  tickstamp1 = tickstamp2 = now;
  blinktime = keepvisibletime = now + 500;
  deffontname = "$fontname";
  deffontsize = scaledsize(7, 12);
  deffontcolor = 0;
  // The new document is one line feed with one byte in each style plane, so the three planes start
  // out equally long.
  chars = newline();
  stylelo = newzero();
  stylehi = newzero();
  keyrecord = str__new();
  layoutqueue = str__new();
  keyqueue = str__new();
  mousequeue = str__new();
  if (!chars || !stylelo || !stylehi || !keyrecord || !layoutqueue || !keyqueue || !mousequeue)
    throw std::bad_alloc();
  undoinfo.slotcount = undo__maxslots;
  resetundo(false);
  setlinecapacity(1000);
  // This must come before the defaultstyle call below, which reaches style with isexplicit false
  // and so takes its looks from the typing style.
  resetstyle();
  // The closing line feed names a used slot, the document defaults', not a free one that the next
  // style made would give its looks to.
  const int32_t slot = defaultstyle();
  // A slot number is split over two planes as low and high byte: slot 700 would be 188 low and 2
  // high, since 2 x 256 + 188 = 700.
  stylelo->pbytes()[0] = static_cast<uint8_t>(slot & 255);
  stylehi->pbytes()[0] = static_cast<uint8_t>(slot >> 8);
  id = gui__nextid();
  doc__installengine();
}

// Exceptions from the clean-up are swallowed so that the base class's destroy still runs.
void ttextcore::destroy() {
  try {
    themecallback.clear();
    freethree(chars, stylelo, stylehi);
    for (int32_t i = 0; i < text__slots; ++i) {
      if (fonthandles[i]) fonthandles[i] = fd__free(fonthandles[i]);
      if (images[i].data) obj__freeandnil(images[i].data);
      if (images[i].image) obj__freeandnil(images[i].image);
    }
    freethree(linex, linetop, lineheight);
    obj__freeandnil(linebase);
    obj__freeandnil(linefirst);
    obj__freeandnil(keyrecord);
    freethree(layoutqueue, keyqueue, mousequeue);
    resetundo(true);
    freethree(undoinfo.pendingchars, undoinfo.pendinglo, undoinfo.pendinghi);
    obj__freeandnil(undoinfo.order);
  } catch (...) {
  }
  tobjectex::destroy();
}

ttextcore* doc__newtextcore() { return obj__make<ttextcore>(); }

// ---- Slots -------------------------------------------------------------------------------------------

int32_t ttextcore::clampstyle(int32_t n) { return num__clamp(n, 0, text__slots - 1); }

// Finds the slot with these looks or fills one, and returns its number. With isexplicit false
// every look passed in is replaced by the typing style's. The forced font and the font-size mode
// are applied before the search, so requests that end up looking the same share a slot.
int32_t ttextcore::style(bool isexplicit, const std::string& fontname, int32_t size, int32_t color,
                         int32_t highlight, int32_t color2, bool bold, bool italic, bool underline, bool strikeout,
                         int32_t align) {
  std::string name = fontname;
  if (!isexplicit) {
    name = typing.fontname;
    size = typing.size;
    color = typing.color;
    highlight = typing.highlight;
    color2 = typing.color2;
    bold = typing.bold != 0;
    italic = typing.italic != 0;
    underline = typing.underline != 0;
    strikeout = typing.strikeout != 0;
    align = typing.align;
  }
  if (name.empty()) name = "$fontname";
  if (!forcedfont.empty()) name = forcedfont;
  size = doc__clampfontsize(size);
  if (fontsizemode == 0)
    size = uifontsize();
  else if (fontsizemode == 1)
    size = uifont2size();
  else if (fontsizemode > 1)
    size = doc__clampfontsize(fontsizemode);
  // Text always needs a real colour, so "no colour" becomes white here; highlight and color2 may
  // keep it.
  if (color == text__nocolor) color = text__white;
  const uint8_t a = static_cast<uint8_t>(align);

  // Free slots are skipped, and font names match without regard to case. A match returns at once,
  // so neither the change counters nor the font cache are touched.
  for (int32_t i = 0; i < text__slots; ++i) {
    const ttextinfo& s = styles[i];
    if (s.fontname.empty()) continue;
    if (s.color == color && s.highlight == highlight && s.color2 == color2 && s.size == size && s.bold == bold &&
        s.italic == italic && s.underline == underline && s.strikeout == strikeout && s.align == a &&
        txt__equalnocase(s.fontname, name))
      return i;
  }
  int32_t slot = -1;
  for (int32_t i = 0; i < text__slots; ++i)
    if (styles[i].fontname.empty()) {
      slot = i;
      break;
    }
  if (slot < 0) {
    // Every slot is used: the last one changes its looks, and text of that slot its widths.
    slot = text__slots - 1;
    widthmarks.clear();
  }
  ttextinfo& s = styles[slot];
  s.fontname = name;
  s.size = size;
  s.bold = bold;
  s.italic = italic;
  s.underline = underline;
  s.strikeout = strikeout;
  s.color = color;
  s.highlight = highlight;
  s.color2 = color2;
  s.align = a;
  s.fontentry = 0;

  // Colours and alignment are not part of the key, so slots that differ only in those share one
  // font entry.
  const std::string key = fontkey(bold, italic, underline, strikeout, size, name);
  int32_t entry = -1;
  for (int32_t i = 0; i < text__slots; ++i)
    if (!fontkeys[i].empty() && txt__equalnocase(fontkeys[i], key)) {
      entry = i;
      break;
    }
  // A new entry takes the first empty key. When all keys are in use, entry stays -1 and the slot
  // falls back to entry 0 below.
  if (entry < 0) {
    for (int32_t i = 0; i < text__slots; ++i)
      if (fontkeys[i].empty()) {
        entry = i;
        break;
      }
    if (entry >= 0) {
      // A headless engine makes no font object here; it only records the key, from which
      // preparefont can build the font later.
      if (!headless) {
        if (!fonthandles[entry]) fonthandles[entry] = fd__newfont();
        if (fonthandles[entry]) fd__font(fonthandles[entry])->setfont(name, size, sharpfont() != 0, bold, italic);
      } else if (fonthandles[entry]) {
        fd__font(fonthandles[entry])->reset();
      }
      fontkeys[entry] = key;
    }
  }
  s.fontentry = static_cast<uint16_t>(entry < 0 ? 0 : entry);
  contentchanged();
  changed();
  return slot;
}

int32_t ttextcore::defaultstyle() {
  return style(false, deffontname, deffontsize, deffontcolor, text__nocolor, text__nocolor, false, false, false,
               false, 0);
}

// Builds the font object of an entry from its key. An existing object is left alone unless refresh
// is set.
void ttextcore::preparefont(int32_t entry, bool refresh) {
  if (entry < 0 || entry >= text__slots) return;
  if (fonthandles[entry] && !refresh) return;
  bool made = false;
  if (!fonthandles[entry]) {
    fonthandles[entry] = fd__newfont();
    made = fonthandles[entry] != 0;
    if (!made) return;
  }
  const std::string& key = fontkeys[entry];
  bool bold = false, italic = false;
  int32_t size = scaledsize(7, 12);
  std::string name = "$fontname";
  // A key too short to hold the flags and first bar leaves the defaults above in force.
  if (key.size() > 5) {
    bold = key[0] != '0';
    italic = key[1] != '0';
    // In "1000|12|Arial" the size starts at index 5 and the search finds the second bar at 7, so
    // the size is the two characters "12" and the name is all that follows index 7.
    const size_t bar = key.find('|', 5);
    if (bar != std::string::npos) {
      size = num__max(num__texttoint(key.substr(5, bar - 5)), 1);
      name = key.substr(bar + 1);
    }
  }
  if (fontsizemode == 0)
    size = doc__clampfontsize(uifontsize());
  else if (fontsizemode == 1)
    size = doc__clampfontsize(uifont2size());
  else if (fontsizemode > 1)
    size = doc__clampfontsize(fontsizemode);
  const std::string use = forcedfont.empty() ? name : forcedfont;
  std::string resolved;
  // An existing font is set again only where its result can follow the settings: a name that
  // resolves to another one, or a size taken from the user interface (modes 0 and 1).
  if (made || (refresh && fontaliaschanged(use, resolved)) || fontsizemode == 0 || fontsizemode == 1)
    fd__font(fonthandles[entry])->setfont(use, size, sharpfont() != 0, bold, italic);
}

// Compares the name with what it resolves to now, not with an earlier result: true means the name
// is an alias.
bool ttextcore::fontaliaschanged(const std::string& name, std::string& resolved) {
  fd__resolvefont(name, resolved);
  return !txt__equalnocase(resolved, name);
}

// Returns the slot of a picture, shared or newly filled, or 0 when the data cannot be held. The
// hold lasts until the release after the try block, which is reached on failure too.
int32_t ttextcore::addimage(tstr8* data, int32_t picture) {
  tstr8* held = data;
  if (!str__hold(held)) return 0;
  int32_t slot = -1;
  try {
    // A slot is shared only by a picture of exactly the same bytes and number: a picture that merely
    // begins like another one is a different picture.
    for (int32_t i = 0; i < text__slots && slot < 0; ++i) {
      const ttextimage& im = images[i];
      if (!im.data || im.data->empty() || im.picture != picture) continue;
      if (im.data->len64() == data->len64() &&
          (data->len64() == 0 || std::memcmp(im.data->pbytes(), data->pbytes(), size_t(data->len64())) == 0))
        slot = i;
    }
    if (slot < 0) {
      slot = -1;
      // A slot counts as free when its data is missing or empty, whatever its image object holds.
      for (int32_t i = 0; i < text__slots; ++i)
        if (!images[i].data || images[i].data->empty()) {
          slot = i;
          break;
        }
      if (slot < 0) {
        // With every slot taken the last one is overwritten. Text that names it then shows the new
        // picture, whose width may differ, so the summed widths are dropped.
        slot = text__slots - 1;
        widthmarks.clear();
      }
      ttextimage& im = images[slot];
      if (!im.data) im.data = str__new();
      if (im.data) {
        im.data->clear();
        // Below level 2 no bytes are kept and nothing is decoded: the picture takes a 1 x 1 box
        // and its slot still counts as free.
        if (level >= 2) im.data->addstr8(data);
      }
      im.transparent = 0;
      im.width = 1;
      im.height = 1;
      im.picture = picture;
      if (!im.image) im.image = img__new32(1, 1);
      bool decoded = false;
      if (level >= 2 && im.image && im.data) {
        std::string error;
        decoded = img__fromdata(im.image, im.data, error);
        if (decoded) {
          im.width = img__width(im.image);
          im.height = img__height(im.image);
          im.transparent = img__animinfo(im.image).transparent;
        }
      }
      // A picture that cannot be decoded keeps its bytes but shows as a 1 x 1 image, so measuring
      // has a positive size to work with.
      if (!decoded && im.image) img__setsize(im.image, 1, 1);
      im.width = num__max(im.width, 1);
      im.height = num__max(im.height, 1);
    }
    contentchanged();
    changed();
  } catch (...) {
    if (slot < 0) slot = 0;
  }
  str__release(held);
  return slot;
}

void ttextcore::markslots(std::bitset<2000>& marks, tstr8* c, tstr8* lo, tstr8* hi) {
  if (!c || !lo || !hi) return;
  // Only positions present in all three planes are read, so planes of unequal length cannot cause
  // a read past the shortest.
  const int64_t n = std::min({c->len64(), lo->len64(), hi->len64()});
  const uint8_t *pc = c->pbytes(), *pl = lo->pbytes(), *ph = hi->pbytes();
  const auto mark = [&](int64_t i) {
    // High 1 and low 44 name slot 300: a letter there sets bit 300, a picture (character 0) sets
    // bit 1300. Numbers above 999 count as 999, as in slotat.
    const int32_t slot = std::min(ph[i] * 256 + pl[i], text__slots - 1);
    marks.set(size_t(pc[i] == 0 ? text__slots + slot : slot));
  };
  int64_t i = 0;
#if defined(__SSE2__)
  // A run of characters of one style, or of pictures of one slot, marks one slot: text runs in long
  // stretches of one style, so each step marks its first character's slot and moves on to the first
  // one that differs, at most sixteen characters on.
  const __m128i zero = _mm_setzero_si128();
  while (i + 16 <= n) {
    const __m128i vc = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pc + i));
    const __m128i vl = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pl + i));
    const __m128i vh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ph + i));
    const __m128i pictures = _mm_cmpeq_epi8(vc, zero);
    // A byte is "same" when both its style bytes equal the first character's and it is a picture
    // exactly when the first one is; the letters themselves do not matter.
    const __m128i same = _mm_and_si128(
        _mm_and_si128(_mm_cmpeq_epi8(vl, _mm_set1_epi8(char(pl[i]))), _mm_cmpeq_epi8(vh, _mm_set1_epi8(char(ph[i])))),
        _mm_cmpeq_epi8(pictures, _mm_set1_epi8(char(pc[i] == 0 ? -1 : 0))));
    // Bit 0 is clear (the first character is like itself), so a step is at least one character.
    const uint32_t differ = uint32_t(_mm_movemask_epi8(same)) ^ 0xFFFFu;
    mark(i);
    // If only the first five characters match, the mask is 0x001F and differ is 0xFFE0, whose
    // lowest set bit is 5, so the step is 5. A differ of 0 is handled apart because __builtin_ctz
    // is undefined for it.
    i += differ ? __builtin_ctz(differ) : 16;
  }
#endif
  // Takes the last characters, fewer than sixteen, or the whole range where SSE2 is not available.
  for (; i < n; ++i) mark(i);
}

void ttextcore::releaseslots(ttextio* keep) {
  // Marks: style slots 0..999, image slots 1000..1999.
  std::bitset<2000> used;
  // All users of slots must be marked before anything is freed: the document, the planes a load
  // has read but not yet placed, and the undo and redo records.
  markslots(used, chars, stylelo, stylehi);
  if (keep) markslots(used, keep->chars, keep->lo, keep->hi);
  undoslots(used);
  bool entryused[text__slots] = {};
  // Clearing the font name is what frees a style slot. A slot that stays also keeps its font
  // entry, noted for the loop below.
  for (int32_t i = 0; i < text__slots; ++i) {
    if (used.test(size_t(i)) && !styles[i].fontname.empty())
      entryused[clampstyle(styles[i].fontentry)] = true;
    else
      styles[i].fontname.clear();
    if (!used.test(size_t(text__slots + i))) {
      // The data and image objects stay allocated for the next picture; only their contents are
      // given up.
      ttextimage& im = images[i];
      if (im.data) im.data->clear();
      if (im.image) img__setsize(im.image, 1, 1);
      im.picture = -1;
    }
  }
  // Font entries are freed in a second pass because several style slots may share one. The font
  // object is reset but its handle kept, and style sets it up again when the entry is reused.
  for (int32_t i = 0; i < text__slots; ++i) {
    if (entryused[i]) continue;
    if (fonthandles[i]) fd__font(fonthandles[i])->reset();
    fontkeys[i].clear();
  }
}

// ---- Measuring ---------------------------------------------------------------------------------------

int32_t ttextcore::charkind(uint8_t c) {
  if (c == 0) return 2;
  // Tab and line feed are the two codes below 32 that are measured as text.
  if (c == 9 || c == 10 || c >= 32) return 1;
  return 0;
}

// No slot or entry is -1, so the next text character measured with this cache refills it.
void ttextcore::resetcharcache(tcharcache& cache) {
  cache.slot = -1;
  cache.entry = -1;
}

int32_t ttextcore::slotat(int32_t pos) const {
  if (pos < 1 || pos > len()) return 0;
  const int32_t v = stylehi->pbytes()[pos - 1] * 256 + stylelo->pbytes()[pos - 1];
  return v > text__slots - 1 ? text__slots - 1 : v;
}

// Measures one character; false outside the text. The cache pays off when a caller keeps it over a
// run of one style. It is checked only by slot and entry number, so it must be reset if the font
// behind them changes.
bool ttextcore::charinfo(tcharcache& cache, int32_t pos, int32_t multiplier, tcharinfo& info) {
  if (pos < 1 || pos > len()) return false;
  info.c = chars->pbytes()[pos - 1];
  info.kind = charkind(info.c);
  info.slot = slotat(pos);
  info.fontentry = 0;
  if (info.kind == 1) {
    const int32_t entry = num__clamp(styles[info.slot].fontentry, 0, text__slots - 1);
    info.fontentry = entry;
    if (info.slot != cache.slot || entry != cache.entry) {
      if (!headless && !fonthandles[entry]) preparefont(entry, false);
      tresfont* f = fd__font(fonthandles[entry]);
      cache.slot = info.slot;
      cache.entry = entry;
      cache.height = f->height;
      cache.capheight = f->ascent();
      // Codes below 32 get no width, the line feed included; the tab is then set to five spaces,
      // so a space of 4 pixels makes a tab of 20.
      for (int32_t b = 0; b < 256; ++b) cache.widths[b] = b >= 32 ? f->advances[b] : 0;
      cache.widths[9] = 5 * f->advances[32];
    }
    info.width = cache.widths[info.c];
    // The cache holds the plain height and the multiplier is applied on the way out, so one cache
    // serves any line spacing.
    info.height = multiplier * cache.height;
    info.capheight = multiplier * cache.capheight;
  } else if (info.kind == 2) {
    const ttextimage& im = images[info.slot];
    info.width = num__max(im.width, 1);
    info.height = num__max(im.height, 1);
    // A picture counts its full height as cap height, leaving no descent, and the multiplier does
    // not apply to it.
    info.capheight = info.height;
  } else {
    info.width = info.height = info.capheight = 0;
  }
  return true;
}

// Uses a fresh cache, so each text character costs a full refill of 256 widths; for a run of
// characters charinfo with a kept cache is cheaper. A multiplier below 1 counts as 1 here.
bool ttextcore::charinfo2(int32_t pos, int32_t multiplier, tcharinfo& info) {
  tcharcache cache;
  if (!charinfo(cache, pos, 1, info)) return false;
  if (info.kind == 1 && multiplier > 1) {
    info.height *= multiplier;
    info.capheight *= multiplier;
  }
  return true;
}

void ttextcore::closedoc() { closetext(); }

// Restores the rule that the text ends with a line feed; a text that already does is left
// untouched. The added line feed takes the style bytes of the character before it, or zeros in an
// empty text.
void ttextcore::closetext() {
  const int64_t n = chars->len64();
  if (n > 0 && chars->pbytes()[n - 1] == 10) return;
  const uint8_t lo = n > 0 ? stylelo->getbyte(n - 1) : 0;
  const uint8_t hi = n > 0 ? stylehi->getbyte(n - 1) : 0;
  // Keep the three planes equal even when one of them was left short by a failed write.
  stylelo->setlen(n);
  stylehi->setlen(n);
  chars->addbyte(10);
  stylelo->addbyte(lo);
  stylehi->addbyte(hi);
  if (!headless) {
    // For a text that was not empty, n is the 1-based position of its old last character; the new
    // line feed stands at n + 1.
    queuelayout(static_cast<int32_t>(n), static_cast<int32_t>(n));
    changed();
  }
}

int32_t ttextcore::mmtopx(int32_t mm) {
  // The factor is 1 / 25.4, inches per millimetre: 210 mm at 95 dots per inch and zoom 1 is 785.4,
  // rounded to 785 pixels.
  return num__roundtoint(static_cast<long double>(zoom()) * mm * dotsperinch * 0.039370078740157480314L);
}

int32_t ttextcore::len() const { return chars ? chars->len() : 0; }

// Takes the oldest block off a queue of blocks, each a 4-byte length followed by its data. The
// block may be null to discard it. False when the queue is too short to hold a length.
bool ttextcore::popblock(tstr8* queue, tstr8* block) {
  if (!queue || queue->len64() <= 3) return false;
  // A negative length counts as 0, so at least the four length bytes are removed and a loop over
  // the queue still moves on.
  const int64_t l = num__max(queue->getint(0), 0);
  if (block) {
    block->clear();
    block->addpart(queue, 4, l);
  }
  // The end is inclusive: a block of 10 bytes removes 0..13. A length that reaches past the
  // queue's end removes what is left.
  queue->delrange(0, num__min64(l + 4, queue->len64()) - 1);
  return true;
}

// ---- Plain buffer operations ------------------------------------------------------------------------

uint8_t ttextcore::textcharat(const std::string& text, int32_t pos) {
  return pos >= 1 && pos <= static_cast<int32_t>(text.size()) ? static_cast<uint8_t>(text[pos - 1]) : 0;
}

void ttextcore::buffertext(tstr8* buffer, std::string& text) { text = buffer ? buffer->text() : std::string(); }

int32_t ttextcore::bufferlen(tstr8* buffer) { return buffer ? buffer->len() : 0; }

void ttextcore::setbufferlen(tstr8* buffer, int32_t length) {
  if (buffer) buffer->setlen(num__max(length, 0));
}

void ttextcore::nilthree(tstr8*& a, tstr8*& b, tstr8*& c) { a = b = c = nullptr; }

// The old pointers are overwritten, not freed. On false some of the three may still have been
// made, and the caller has to free them, as with freethree.
bool ttextcore::newthree(tstr8*& a, tstr8*& b, tstr8*& c) {
  a = str__new();
  b = str__new();
  c = str__new();
  return a && b && c;
}

void ttextcore::freethree(tstr8*& a, tstr8*& b, tstr8*& c) {
  obj__freeandnil(a);
  obj__freeandnil(b);
  obj__freeandnil(c);
}

void ttextcore::dropcontrols(tstr8*& buffer) { str__dropcontrolchars(buffer); }

// ---- GUI values ----------------------------------------------------------------------------------------

int32_t ttextcore::scaledsize(int32_t minimum, int32_t size) { return gui__scaledmin(minimum, size); }

int32_t ttextcore::uifontsize() {
  // A size of zero or less from the GUI falls back to 8, so callers get a positive size.
  const int32_t s = gui__normalfontsize();
  return s > 0 ? s : 8;
}

int32_t ttextcore::uifont2size() {
  const int32_t s = gui__entryfontsize();
  return s > 0 ? s : 8;
}

int32_t ttextcore::fontfeather() { return num__clamp(fd__feather(), 0, 4); }

int32_t ttextcore::settingsstamp() { return applycount; }

double ttextcore::zoom() { return gui__scale(); }

// Marks the document as modified and asks for a repaint. It leaves contentcount alone; code that
// changes slots calls contentchanged as well.
void ttextcore::changed() {
  changedflag = true;
  num__nextid(repaintcount);
  num__nextid(changecount2);
  repaint = true;
}

void ttextcore::contentchanged() { num__nextid(contentcount); }

// Starts from a fresh ttextinfo, so bold, italic, underline and strikeout are off. The default
// size is limited to 4..300: a default of 2 gives 4.
void ttextcore::resetstyle() {
  typing = ttextinfo();
  typing.fontname = deffontname.empty() ? std::string("$fontname") : deffontname;
  typing.size = num__clamp(deffontsize, 4, 300);
  typing.color = deffontcolor;
  typing.highlight = text__nocolor;
  typing.color2 = text__nocolor;
  typing.align = 0;
}

bool ttextcore::isdoctype(const std::string& extension) { return doc__isdoctype(extension); }
