// Loading and saving documents: the dispatch by format, plain text, word lists, and the way to and
// from the universal document (RTF and "unidoc1.0").
#include <climits>
#include <cstring>

#include "wenddoc/codepage.h"
#include "wenddoc/unidoc.h"
#include "wendfast/text.h"
#include "wendroot/num.h"
#include "wendroot/str.h"
#include "wendroot/txt.h"
#include "wendtext/doctypes.h"
#include "wendtext/spell.h"
#include "wendtext/textcore.h"
#include "wendtext/textio.h"

namespace {

// The formats a sniffed content code selects; any other code is read as plain text.
std::string sniffedformat(tstr8* source) {
  // Lowered so the code matches the lowercase names that loadreplacing compares with; the empty
  // result falls through to its last branch, readtxt.
  const std::string code = txt__lower(doc__sniff(source));
  if (code == "udoc" || code == "ywd" || code == "yrd" || code == "rtf" || code == "txt" || code == "htm") return code;
  return std::string();
}

}  // namespace

// ---- Loading -------------------------------------------------------------------------------------

bool ttextcore::loadx(tstr8* source, const std::string& format, int32_t mode) {
  // Without the replacing flag, a mode 0 load of a text that yields no character still empties the
  // document; with the flag set, loadreplacing would leave it as it was.
  return loadreplacing(source, format, mode, false);
}

// Reads the source into a ttextio first and touches the document's text only afterwards. Mode 0
// replaces the document, mode 1 inserts at the caret with undo records, mode 2 inserts there
// without writing any. With replacing set, modes 1 and 2 also empty the document first, and a
// source that yields nothing leaves the text alone. loadedcount tells how many characters really
// went in: it is zeroed here and set only after the insertion.
bool ttextcore::loadreplacing(tstr8* source, const std::string& format, int32_t mode, bool replacing) {
  if (mode < 0 || mode > 2) return false;
  tstr8* src = source;
  tstrhold hold(src);
  if (!hold.held() || !src) return false;
  std::string fmt = txt__lower(format);
  if (fmt.empty()) fmt = sniffedformat(src);
  // Both names end in readtxt below; the rename only decides which format acceptsheader and
  // io->format see.
  if (fmt == "md" && mdflag != 1) fmt = "txt";
  // Refused before loadedcount, the typing style or the text is changed.
  if (!acceptsheader(src, fmt)) return false;
  loadedcount = 0;
  ttextio* io = obj__make<ttextio>();
  if (!io) return false;
  bool result = true;
  // Kept because the reset below changes the typing style before it is known whether the source
  // gives anything; the branches that keep the document put it back.
  const ttextinfo typed = typing;
  try {
    io->data = src;
    io->replace = mode == 0;
    io->format = fmt;
    closedoc();
    // A load that replaces the document reads in the document defaults, as into an emptied one;
    // the document is emptied only once the reading is done.
    if (mode == 0 || replacing) resetstyle();
    if (fmt == "yrd")
      readyrd(io);
    else if (fmt == "ywd")
      readywd(io);
    else if (fmt == "dic")
      readdic(io);
    else if (fmt == "rtf" || fmt == "udoc")
      readunidoc(io);
    else if (fmt == "htm" && htmlflag == 1)
      readhtml(io);
    else
      readtxt(io);
    // Universal-document content becomes planes like every other reader's, inserted at the caret:
    // a paste in that form must not replace the document.
    if (io->unidoc->count > 0) unidocplanes(io->unidoc, 0, io->unidoc->count - 1, io);
    const int64_t n64 = io->chars->len64();
    // A saved chunked document always holds its closing line feed: one that gives no character
    // is broken, and the document stays as it was.
    if (n64 < 1 && (fmt == "yrd" || fmt == "ywd")) {
      typing = typed;
      result = false;
    } else if (replacing && n64 < 1) {
      typing = typed;
    } else {
      // The planes in io already name style and image slots made while reading, so io goes along
      // to keep them from being released. "clear2" is the clear that leaves the undo history in
      // place.
      if (mode == 0 || replacing) clearkeeping("clear2", io);
      // Only a mode 0 load takes over orientation, wrapping and page colour; a paste leaves the
      // page as it is.
      if (mode == 0 && io->unidoc->count > 0) applyunidocpage(io->unidoc);
      applyread(io);
      // A text that would push the document past str__maxlen is not inserted, and loadedcount
      // stays 0. The comparison is made in 64 bits, before the length is narrowed to int32_t.
      if (n64 > 0 && n64 <= str__maxlen - len()) {
        const int32_t n = int32_t(n64);
        tmultiundoinfo& u = undoinfo;
        // The first flush closes whatever record was pending, so the selection gets a record of
        // its own, separate from the insertion that follows.
        if (mode == 1) {
          dropredo();
          flushundo();
          u.kind = undo__delselection;
          flushundo();
        }
        // Mode 2 comes here with its selection untouched, and it is removed without a record.
        if (mode != 0 && sellen() > 0) delselection(false);
        closedoc();
        // Read only now, since removing the selection or clearing the document moves the caret;
        // after a clear it is 1.
        const int32_t p = caret;
        if (mode == 1) {
          // One insert record covers typing and pastes that follow on one another.
          if (u.kind != undo__typing || p != u.start + u.count) {
            flushundo();
            u.kind = undo__typing;
            u.start = p;
            u.count = 0;
          }
          u.count = num__add64toint(u.count, n);
        }
        // The three planes run in parallel, one byte per character in each, so every insertion or
        // deletion must hit all of them at the same index. Positions are 1-based and plane indexes
        // 0-based, hence p - 1.
        chars->insstr(io->chars, p - 1);
        stylelo->insstr(io->lo, p - 1);
        stylehi->insstr(io->hi, p - 1);
        closedoc();
        // The clear left one line feed and the text went in before it. A source "abc\n" therefore
        // gives "abc\n\n", and the surplus feed is dropped to leave "abc\n"; a source "abc" gives
        // "abc\n" and is left alone.
        if (mode == 0 && len() > 1 && chars->pbytes()[len() - 1] == 10 && chars->pbytes()[len() - 2] == 10) {
          const int32_t last = len() - 1;
          chars->delrange(last, last);
          stylelo->delrange(last, last);
          stylehi->delrange(last, last);
        }
        // A mode 0 load starts the count of replaced characters afresh, while insertions add to
        // what the document already had.
        if (mode == 0)
          replacedcount = io->replaced;
        else
          replacedcount = num__add64toint(replacedcount, io->replaced);
        // An insertion leaves the caret behind the new text; a mode 0 load leaves it at the start.
        if (mode != 0) movecaret2(num__add64toint(p, n));
        relayoutrange(p, n);
        loadedcount = n;
      }
    }
  } catch (...) {
  }
  obj__freeandnil(io);
  return result;
}

// Carries over what the reader found besides the characters. The loaded colours are noted for
// every mode, but page colour, orientation and wrapping are taken only when io->replace is set,
// that is in mode 0. A fixed wrap mode outlives the load.
void ttextcore::applyread(ttextio* io) {
  if (io->hascolors) {
    loadedfontcolor = io->fontcolor;
    loadedfontcolor2 = io->fontcolor2;
    loadedbgcolor = io->bgcolor;
  }
  if (!io->replace) return;
  if (io->haspagecolor) pagecolor = io->pagecolor;
  if (io->haslayout) {
    landscape = io->landscape;
    if (!wrapfixed) wrapmode = io->wrapmode;
    docwidth();
    docheight();
    relayoutcaret();
  }
}

// loadx works on a tstr8, so a source of another kind is first copied whole into a temporary one,
// which is freed whether or not the load succeeds.
bool ttextcore::loadfromx(tstrvar source, const std::string& format) {
  tstrhold hold(source);
  if (!hold.held()) return false;
  if (tstr8* s8 = source.s8()) return loadx(s8, format, 0);
  tstr8* copy = str__new();
  bool ok = false;
  if (copy && copy->addstr(source)) ok = loadx(copy, format, 0);
  obj__freeandnil(copy);
  return ok;
}

// Converts UTF-8 to Windows-1252, then gives every character the typing style's slot. The controls
// are dropped before the length is taken, so that the style planes come out as long as the text.
void ttextcore::readtxtfrom(ttextio* io, tstr8* source) {
  int32_t count = 0;
  cp__utf8tocp1252(source, io->chars, count);
  io->replaced = count;
  dropcontrols(io->chars);
  const int64_t n = io->chars->len64();
  if (n < 1) return;
  const int32_t slot = defaultstyle();
  io->lo->setlen(n);
  io->hi->setlen(n);
  // A slot number is split over two planes: slot 300 is stored as 44 in the low plane and 1 in the
  // high one (1 * 256 + 44). The end index of fill is inclusive.
  io->lo->fill(static_cast<uint8_t>(slot & 255), 0, n - 1);
  io->hi->fill(static_cast<uint8_t>(slot >> 8), 0, n - 1);
}

void ttextcore::readtxt(ttextio* io) { readtxtfrom(io, io->data); }

// sortwords rewrites its buffer, so it gets a copy and the caller's source stays unchanged. If it
// fails, io->chars stays empty and the load counts as one without characters.
void ttextcore::readdic(ttextio* io) {
  io->worka->clear();
  io->worka->addstr8(io->data);
  if (sortwords(io->worka)) readtxtfrom(io, io->worka);
}

// Passes the words through a temporary tspell list and puts the list's text back in their place,
// UTF-8 in and UTF-8 out with Windows-1252 between. The buffer is cleared only once the new text
// is ready, so an earlier failure leaves it as it was. An empty list is a success with an empty
// buffer.
bool ttextcore::sortwords(tstr8* buffer) {
  if (!buffer) return false;
  tspell* list = nullptr;
  tstr8* work = nullptr;
  bool ok = false;
  try {
    work = str__new();
    // A list of its own, read from no file.
    list = obj__make<tspell>(true, std::string("-"));
    int32_t count = 0;
    if (work && list && cp__utf8tocp1252(buffer, work, count)) {
      list->add(work->text(), true);
      std::string text;
      list->text(text);
      work->settext(text);
      buffer->clear();
      ok = work->empty() || cp__cp1252toutf8(work, buffer);
    }
  } catch (...) {
    ok = false;
  }
  obj__freeandnil(list);
  obj__freeandnil(work);
  return ok;
}

// The error text goes no further than this method; loadreplacing judges the outcome by
// io->unidoc->count alone.
void ttextcore::readunidoc(ttextio* io) {
  std::string error;
  // A named format is read as that format: RTF may begin "{\rtf1 " with a blank, which the
  // content sniffing does not know.
  if (io->format == "rtf")
    io->unidoc->readrtf(io->data, error);
  else if (io->format == "udoc")
    io->unidoc->readudoc(io->data, error);
  else
    tunidoc::load(io->unidoc, io->data, error);
}

// ---- Saving --------------------------------------------------------------------------------------

ttextio* ttextcore::newio(int32_t from, int32_t to, tstr8* target) {
  // Turns the asked range into 1-based inclusive bounds inside the document, at least one
  // character long. With 10 characters, 0..99 becomes 1..10 with count 10, and the reversed 8..3
  // becomes 8..8 with count 1.
  ttextio* io = obj__make<ttextio>();
  if (!io) return nullptr;
  const int32_t n = len();
  io->first = num__clamp(from, 1, n);
  io->last = num__clamp(to, io->first, n);
  io->count = io->last - io->first + 1;
  io->data = target;
  return io;
}

// Clears the target, then lets one writer fill it. An unknown format is written as plain text, and
// so is a known one without a branch below, or HTML while htmlflag is not 1.
bool ttextcore::save(tstr8* target, const std::string& format, int32_t from, int32_t to) {
  tstr8* t = target;
  tstrhold hold(t);
  if (!hold.held() || !t) return false;
  t->clear();
  ttextio* io = newio(from, to, t);
  if (!io) return false;
  bool ok = false;
  try {
    std::string fmt = txt__lower(format);
    if (!isdoctype(fmt)) fmt = "txt";
    if (fmt == "yrd")
      writeyrd(io);
    else if (fmt == "ywd")
      writeywd(io);
    else if (fmt == "dic")
      writedic(io);
    else if (fmt == "rtf")
      writertf(io);
    else if (fmt == "udoc")
      writeudoc(io);
    else if ((fmt == "htm" || fmt == "html") && htmlflag == 1)
      writehtml(io);
    else
      writetxt(io);
    // The writers return nothing, so success means that at least one byte reached the target.
    ok = t->len64() >= 1;
  } catch (...) {
    ok = false;
  }
  obj__freeandnil(io);
  return ok;
}

// A target that is not a tstr8 is filled through a temporary one. It is cleared and given whatever
// was written even when save reports failure, so its old content is gone either way.
bool ttextcore::savetox(tstrvar target, const std::string& format, int32_t from, int32_t to) {
  tstrhold hold(target);
  if (!hold.held()) return false;
  if (tstr8* s8 = target.s8()) return save(s8, format, from, to);
  tstr8* copy = str__new();
  bool ok = false;
  if (copy) {
    ok = save(copy, format, from, to);
    tstrbase* t = target.str();
    t->clear();
    if (!copy->empty() && !t->addbuf(copy->pbytes(), copy->len64())) ok = false;
  }
  obj__freeandnil(copy);
  return ok;
}

// Copies the characters of kind 1 only, which leaves out pictures and placeholder codes.
void ttextcore::writetxt(ttextio* io) {
  tstr8* text = io->worka;
  text->clear();
  // The full count is the upper limit for the raw writes below; the buffer is cut to the k bytes
  // really used afterwards.
  text->setlen(io->count);
  uint8_t* out = text->pbytes();
  const uint8_t* cp = chars->pbytes();
  int64_t k = 0;
  for (int32_t p = io->first; p <= io->last; ++p)
    if (charkind(cp[p - 1]) == 1) out[k++] = cp[p - 1];
  text->setlen(k);
  // A range holding nothing but pictures still gives a line feed, so that save does not take the
  // empty output for a failure.
  if (k == 0) text->addbyte(10);
  cp__cp1252toutf8(text, io->data);
}

// Sorts the finished text in place. Should sortwords give up before clearing the buffer, the
// unsorted text remains as the output.
void ttextcore::writedic(ttextio* io) {
  writetxt(io);
  sortwords(io->data);
}

// The range in io is 1-based and doc__convert is given 0-based positions, so characters 1..10 are
// passed as 0..9.
void ttextcore::writeudoc(ttextio* io) {
  std::string error;
  doc__convert(this, io->data, "udoc", io->first - 1, io->last - 1, error);
}

void ttextcore::writertf(ttextio* io) {
  std::string error;
  doc__convert(this, io->data, "rtf", io->first - 1, io->last - 1, error);
}

// Size mode 0 and 1 pick one of the two interface sizes, a higher value is itself the size, and a
// negative one keeps the size passed in. The clamp comes last: mode 12 gives 12, mode 2 gives 4
// and mode 400 gives 300. For the name, forcedfont wins over the given name, and the default tag
// serves when both are empty.
void ttextcore::docfont(std::string& name, int32_t& size) {
  if (fontsizemode == 0)
    size = uifontsize();
  else if (fontsizemode == 1)
    size = uifont2size();
  else if (fontsizemode > 1)
    size = fontsizemode;
  size = doc__clampfontsize(size);
  std::string n = !forcedfont.empty() ? forcedfont : !name.empty() ? name : fd__fonttag();
  fd__resolvefont(n, name);
}

// ---- The universal document ------------------------------------------------------------------------

int32_t ttextcore::udoctextcolor(int32_t color) const {
  // No colour (either spelling) is the document's own text colour: a file that says "automatic"
  // must neither turn white nor vanish.
  if (color == 0 || color == unidoc__nocolor) return deffontcolor;
  return color & 0xFFFFFF;
}

// A document without a page colour, in either spelling, keeps the engine's current one.
void ttextcore::applyunidocpage(tunidoc* doc) {
  const tunidoc_misc& m = doc->misc();
  landscape = m.orientation == 1 ? 1 : 0;
  if (!wrapfixed) wrapmode = num__clamp(m.wrapstyle, 0, 3);
  if (m.bgcolor != 0 && m.bgcolor != unidoc__nocolor) pagecolor = m.bgcolor & 0xFFFFFF;
  docwidth();
  docheight();
}

// Fills the planes of io from characters first..last (0-based, inclusive) of the document, without
// touching the engine's text. Styles and images are entered in the engine's tables on the way, so
// the planes are valid only for this engine.
bool ttextcore::unidocplanes(tunidoc* doc, int32_t first, int32_t last, ttextio* io) {
  first = num__max(num__min(first, doc->count - 1), 0);
  // The lower bound of -1 lets an empty document work: count 0 gives first 0 and last -1, hence n
  // = 0.
  last = num__max(num__min(last, doc->count - 1), -1);
  const int64_t n = num__max(int64_t(last) - first + 1, int64_t(0));
  if (!io->chars->setlen(n) || !io->lo->setlen(n) || !io->hi->setlen(n)) return false;
  uint8_t* oc = io->chars->pbytes();
  uint8_t* ol = io->lo->pbytes();
  uint8_t* oh = io->hi->pbytes();
  const auto highlight = [](int32_t c) { return c == 0 || c == unidoc__nocolor ? text__nocolor : c & 0xFFFFFF; };
  // No slot is -1, so the first character and the first picture are always looked up. After that,
  // a run sharing one document slot reuses the engine slot found for it.
  int32_t fontslot = -1, style = 0, imageslot = -1, image = 0;
  int64_t replaced = 0;
  for (int64_t k = 0; k < n; ++k) {
    const int32_t i = first + int32_t(k);
    uint8_t c = 1;
    int32_t slot = 0, s = 0;
    bool picture = false, rep = false;
    doc->charat1252(i, c, picture, slot, rep);
    if (picture) {
      tstr8* data = doc->imagedata(i);
      if (data && !data->empty()) {
        if (slot != imageslot) {
          image = addimage(data, -1);
          imageslot = slot;
        }
        // Code 0 marks a picture, and its style planes then hold an image slot instead of a style
        // slot.
        c = 0;
        s = image;
      } else {
        // A picture whose image is gone takes no room and shows nothing.
        c = 1;
      }
    } else if (c == 9 || c == 10 || c >= 32) {
      if (slot != fontslot) {
        const tunidoc_font& f = doc->fontof(i);
        style = this->style(true, f.name, f.size, udoctextcolor(f.color), highlight(f.bgcolor), highlight(f.brcolor),
                            f.bold, f.italic, f.underline, f.strikeout, f.align);
        fontslot = slot;
      }
      s = style;
      if (rep) ++replaced;
    } else {
      // Replaced rather than left out: the planes already have their final length, and index k
      // must keep matching document position first + k.
      c = 1;
    }
    oc[k] = c;
    ol[k] = static_cast<uint8_t>(s & 255);
    oh[k] = static_cast<uint8_t>(s >> 8);
  }
  // Summed in 64 bits and capped, so the count cannot wrap to a negative number.
  io->replaced = int32_t(num__min64(int64_t(io->replaced) + replaced, INT32_MAX));
  return true;
}

// Replaces the whole text with part of a universal document. Here the clear comes before
// unidocplanes, so the slots the planes name are made after it and need no protection, unlike in
// loadreplacing. An object of another type is refused before anything is cleared.
bool ttextcore::fromunidoc(tobjectex* obj, int32_t first, int32_t last, int32_t clearkind) {
  tunidoc* doc = dynamic_cast<tunidoc*>(obj);
  if (!doc) return false;
  ttextio* io = obj__make<ttextio>();
  if (!io) return false;
  bool ok = false;
  try {
    if (clearkind == 1)
      clearall();
    else
      clearkeepundo();
    applyunidocpage(doc);
    if (unidocplanes(doc, first, last, io)) {
      chars->setstr(io->chars);
      stylelo->setstr(io->lo);
      stylehi->setstr(io->hi);
      replacedcount = io->replaced;
      ok = true;
    }
    closedoc();
    const int32_t n = len();
    if (n > 1 && chars->pbytes()[n - 1] == 10 && chars->pbytes()[n - 2] == 10) {
      chars->delrange(n - 1, n - 1);
      stylelo->delrange(n - 1, n - 1);
      stylehi->delrange(n - 1, n - 1);
    }
    relayoutcaret();
  } catch (...) {
    ok = false;
  }
  obj__freeandnil(io);
  return ok;
}

// ---- The engine's side of the universal document's hooks -----------------------------------------

namespace {

// Gives null for an object that is not an engine; the hooks below turn that into false.
ttextcore* engineof(tobjectex* o) { return dynamic_cast<ttextcore*>(o); }

bool hookisengine(tobjectex* o) { return engineof(o) != nullptr; }
tobjectex* hooknewengine() { return doc__newtextcore(); }

bool hookclear(tobjectex* o) {
  ttextcore* t = engineof(o);
  if (!t) return false;
  t->clear();
  return true;
}

bool hookloadfrom(tobjectex* o, tstrvar source) {
  ttextcore* t = engineof(o);
  return t && t->loadfrom(source);
}

bool hooksavetox(tobjectex* o, tstrvar target, const std::string& format, int32_t from, int32_t to) {
  ttextcore* t = engineof(o);
  return t && t->savetox(target, format, from, to);
}

bool hooktoengine(tobjectex* o, tunidoc* doc, int32_t from, int32_t to) {
  ttextcore* t = engineof(o);
  return t && t->fromunidoc2(doc, from, to);
}

// The engine's characters from..to (0-based) into the document: a style slot's font is taken when
// the slot changes, a picture's data when its image slot changes.
bool hookfromengine(tunidoc* d, tobjectex* o, int32_t from, int32_t to) {
  ttextcore* t = engineof(o);
  if (!t || !d) return false;
  // The engine counts from 1 and the document from 0: the bounds are clamped as 0-based values and
  // the loop adds 1. An empty range ends with to below from, so the loop does not run.
  const int32_t n = t->len();
  from = num__max(num__min(from, n - 1), 0);
  to = num__max(num__min(to, n - 1), -1);
  d->clear();
  tunidoc_misc& m = d->misc();
  m.orientation = t->landscape ? 1 : 0;
  m.wrapstyle = num__clamp(t->wrapmode, 0, 3);
  m.linespacing = num__clamp(t->linespacing, 1, 2);
  // The page colour travels too, so a document read back keeps its page.
  m.bgcolor = doc__colortoudoc(t->pagecolor);
  tcharcache cache;
  tcharinfo ci;
  int32_t prevstyle = -1, previmage = -1, imageslot = -1;
  bool imageok = false;
  for (int32_t p = from + 1; p <= to + 1; ++p) {
    if (!t->charinfo(cache, p, 1, ci)) break;
    if (ci.kind == 1) {
      if (ci.slot != prevstyle) {
        const ttextinfo& s = t->styles[ci.slot];
        tunidoc_font f;
        f.name = s.fontname;
        f.size = num__clamp(s.size, 4, 1000);
        f.align = num__clamp(t->alignat(p), 0, 2);
        f.color = doc__colortoudoc(s.color);
        f.bgcolor = doc__colortoudoc(s.highlight);
        f.brcolor = doc__colortoudoc(s.color2);
        f.bold = s.bold != 0;
        f.italic = s.italic != 0;
        f.underline = s.underline != 0;
        f.strikeout = s.strikeout != 0;
        f.highlight = s.highlight != text__nocolor;
        // The font must be pending and resolved before the character is added, since addcp1252 is
        // given only the byte.
        d->setpendingfont(f);
        d->resolvefont();
        prevstyle = ci.slot;
      }
      d->addcp1252(ci.c);
    } else if (ci.kind == 2) {
      // The first picture of a run hands over its data and receives imageslot; those after it with
      // the same engine slot only refer to that number. After a failed addimage the data is
      // offered again with the next picture.
      if (ci.slot != previmage || !imageok) {
        imageok = d->addimage(t->images[ci.slot].data, imageslot);
        previmage = ci.slot;
      } else {
        d->addcode(0, true, imageslot);
      }
    }
  }
  d->dropunused();
  d->takelastfont();
  return true;
}

}  // namespace

// Stores fixed addresses only, so calling it again for each engine leaves the same table.
void doc__installengine() {
  doc__engine.isengine = &hookisengine;
  doc__engine.newengine = &hooknewengine;
  doc__engine.clear = &hookclear;
  doc__engine.loadfrom = &hookloadfrom;
  doc__engine.savetox = &hooksavetox;
  doc__engine.fromengine = &hookfromengine;
  doc__engine.toengine = &hooktoengine;
}
