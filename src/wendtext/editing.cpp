// Caret, selection, the typing style and the primitive edits. Every edit that changes the planes
// prepares the pending undo record of its kind and queues the layout it needs.
#include "wendfast/frame.h"
#include "wendroot/clock.h"
#include "wendroot/num.h"
#include "wendroot/str.h"
#include "wendroot/txt.h"
#include "wendtext/doctypes.h"
#include "wendtext/textcore.h"
#include "wendtext/textio.h"

// ---- Caret and selection ---------------------------------------------------------------------------

uint8_t ttextcore::movecaret(int32_t pos, bool keepanchor) {
  // Positions run from 1 to len(), and 1 is also the answer for an empty document.
  pos = num__clamp(pos, 1, num__max(len(), 1));
  // The anchor is compared too, so moving to the caret's own position still collapses a selection.
  if (pos != caret || pos != anchor) {
    caret = pos;
    if (!keepanchor) anchor = pos;
    caretcolumnflag = true;
    // Asks for layout as far as caretahead characters beyond the caret, and only when that stretch
    // has not been laid out yet.
    const int32_t ahead = num__add64toint(pos, caretahead);
    if (laidpos < ahead) queuelayout(laidpos, ahead);
    num__incwrap(caretmoves);
    repaint = true;
  }
  // Runs even when the caret has not moved, so the typing style is refreshed from the character
  // before it.
  return takestyle();
}

void ttextcore::setcaret(int32_t pos) {
  movecaret2(pos);
  changed();
}

// Moves the anchor and leaves the caret alone, so the typing style does not change.
void ttextcore::setselto(int32_t pos) {
  anchor = num__clamp(pos, 1, num__max(len(), 1));
  const int32_t ahead = num__add64toint(pos, caretahead);
  if (laidpos < ahead) queuelayout(laidpos, ahead);
  changed();
}

void ttextcore::deselect() {
  if (sellen() > 0) setselto(caret);
}

int32_t ttextcore::selstart() const { return num__min(caret, anchor); }
int32_t ttextcore::selend() const { return num__max(caret, anchor); }
int32_t ttextcore::selfirst() const { return num__clamp(selstart(), 1, num__max(len(), 1)); }
// The higher end is exclusive: caret 3 and anchor 7 select the four characters 3..6. The result is
// kept within 0..len().
int32_t ttextcore::sellen() const { return num__clamp(num__sub64toint(selend(), selstart()), 0, len()); }

void ttextcore::caretwake() { blinktime = time__ms64cached() + blinkperiod; }
void ttextcore::caretwake2() { keepvisibletime = time__ms64cached() + blinkperiod; }

// Copies the looks of the character before the caret into the typing style and returns its
// alignment. At the document's start, or when that character cannot be read, it returns 0 and
// leaves the typing style alone.
uint8_t ttextcore::takestyle() {
  if (caret <= 1) return 0;
  tcharinfo ci;
  if (!charinfo2(caret - 1, 1, ci)) return 0;
  // After a picture (whose number names an image slot) or a character of a free slot, the typing
  // style stays as it was.
  const ttextinfo& s = styles[ci.slot];
  if (ci.kind == 2 || s.fontname.empty()) return typing.align;
  typing.fontname = s.fontname;
  typing.size = s.size;
  typing.bold = s.bold;
  typing.italic = s.italic;
  typing.underline = s.underline;
  typing.strikeout = s.strikeout;
  typing.color = s.color;
  typing.highlight = s.highlight;
  typing.color2 = s.color2;
  typing.align = s.align;
  return typing.align;
}

// Just these eleven codes count; '-', '(' and the no-break space 160 do not.
bool ttextcore::isseparator(uint8_t c) {
  switch (c) {
    case 9:
    case 10:
    case 32:
    case '!':
    case '"':
    case '\'':
    case ',':
    case '.':
    case ':':
    case ';':
    case '?': return true;
    default: return false;
  }
}

// Returns the 1-based position of the first line feed at or after pos: in "ab\ncd\n", 4 gives 6
// and 3 gives 3. The answer is 1 when no line feed follows, when the text is empty and when pos is
// not positive, so 1 alone does not prove a line feed there.
int32_t ttextcore::paraend(int32_t pos) {
  const int32_t n = len();
  if (n < 1 || pos <= 0) return 1;
  pos = num__clamp(pos, 1, n);
  const uint8_t* cp = chars->pbytes();
  for (int32_t p = pos; p <= n; ++p)
    if (cp[p - 1] == 10) return p;
  return 1;
}

// Splits a key code into modifiers and a key. Codes 0..255 are plain characters; the higher ranges
// set vkey and map to a virtual key, so 100103 gives 114, and 100567 gives 67 with ctrl. A
// modifier offset is taken off in the first round and the rest is decoded in the second: 110021
// becomes 100021, key 39 with ctrl.
void ttextcore::decodekey(int32_t code, bool& ctrl, bool& alt, bool& mode, bool& vkey, int32_t& key, bool& valid) {
  ctrl = alt = mode = vkey = valid = false;
  key = 63;
  for (int32_t round = 0; round < 2; ++round) {
    if (code >= 0 && code <= 255) {
      key = code;
      valid = true;
      return;
    }
    struct tnamed {
      int32_t code, vk;
    };
    static const tnamed named[] = {{100001, 13}, {100002, 9},  {100003, 46}, {100004, 8},  {100008, 13},
                                   {100020, 37}, {100021, 39}, {100022, 38}, {100023, 40}, {100030, 36},
                                   {100031, 35}, {100032, 33}, {100033, 34}};
    for (const tnamed& n : named)
      if (code == n.code) {
        vkey = true;
        key = n.vk;
        valid = true;
        return;
      }
    // These two codes report only through mode and leave valid false, so a caller that tests valid
    // alone misses them.
    if (code == 100006 || code == 100007) {
      mode = code == 100006;
      return;
    }
    if (code >= 100101 && code <= 100112) {
      vkey = true;
      key = code - 100101 + 112;
      valid = true;
      return;
    }
    if (code >= 100565 && code <= 100590) {
      vkey = ctrl = true;
      key = code - 100565 + 65;
      valid = true;
      return;
    }
    if (code >= 100865 && code <= 100890) {
      vkey = alt = true;
      key = code - 100865 + 65;
      valid = true;
      return;
    }
    // One modifier offset at most: a second one decodes to nothing.
    if (round == 0 && code >= 110000 && code <= 119999) {
      ctrl = true;
      code -= 10000;
      continue;
    }
    if (round == 0 && code >= 120000 && code <= 129999) {
      alt = true;
      code -= 20000;
      continue;
    }
    break;
  }
  // ctrl or alt may still be set from a stripped offset, so the flags mean something only together
  // with valid.
  vkey = false;
  key = 63;
  valid = false;
}

// Gives the pixels by which the caret lies outside the view: negative to the left, positive to the
// right, 0 when visible or when its place is unknown. With a view 100 wide, a right edge at 99
// gives 0 and one at 100 gives 1.
int32_t ttextcore::caretoffview() {
  int32_t l = 0, r = 0;
  if (!charx(caret, l, r)) return 0;
  const int32_t h = hscroll();
  l -= h;
  r -= h;
  if (r < viewwidth) return l < 0 ? l : 0;
  return r - viewwidth + 1;
}

void ttextcore::showcaretx() {
  const int32_t v = caretoffview();
  if (v == 0) return;
  // Scrolls a third of the view further than needed, so the caret does not stick to the edge: with
  // a view 300 wide, an offset of 10 moves 110 pixels and -10 moves -110.
  hscrollpx = num__add64toint(hscrollpx, int64_t(v) + (v > 0 ? 1 : -1) * (viewwidth / 3));
  hscrollpx = hscroll();
  sizechanged = true;
  repaint = true;
}

void ttextcore::keepcaretx(int32_t pos) {
  int32_t l = 0, r = 0;
  if (charx(pos, l, r)) caretcolumn = l;
  showcaretx();
}

// ---- Typing style ------------------------------------------------------------------------------------

void ttextcore::setfontsize(int32_t size) { typing.size = doc__clampfontsize(size); }
void ttextcore::setalign(int32_t a) { typing.align = static_cast<uint8_t>(num__clamp(a, 0, 2)); }

// ---- Edits --------------------------------------------------------------------------------------------------

void ttextcore::inserttextex(const std::string& text, bool forced) {
  tstr8* b = fd__bufferfrompool();
  if (!b) return;
  try {
    b->settext(text);
    insertbuffer(b, forced);
  } catch (...) {
  }
  // Reached after an exception as well, so the pooled buffer always goes back.
  fd__buffertopool(b);
}

// Inserts text in the typing style at the caret, in place of a selection. The order matters: the
// undo record is settled first, then the slot bytes are made, and only then do the three planes
// change. The caller's buffer itself loses its control characters.
void ttextcore::insertbuffer(tstr8* buffer, bool forced) {
  if (readonly && !forced) return;
  tstr8 *lo = nullptr, *hi = nullptr;
  try {
    caretwake();
    caretwake2();
    const int32_t p = selfirst();
    dropredo();
    if (buffer) dropcontrols(buffer);
    tmultiundoinfo& u = undoinfo;
    // Typing goes on in the same record only when it lands right behind it: start 5 and count 3
    // cover 5..7, so an insertion at 8 joins and one at 6 starts a new record.
    if (u.kind != undo__typing || p != u.start + u.count) {
      flushundo();
      u.kind = undo__typing;
      u.start = p;
      u.count = 0;
    }
    if (sellen() > 0) {
      u.kind = undo__delselection;
      flushundo();
    }
    // Checked only after the selection has been dealt with, so inserting an empty text over a
    // selection still records its deletion.
    if (!buffer || buffer->empty()) return;
    if (u.kind != undo__typing) {
      u.kind = undo__typing;
      u.start = p;
      u.count = 0;
    }
    const int64_t count = buffer->len64();
    if (count > str__maxlen - len()) return;
    const int32_t slot = defaultstyle();
    // Both slot strings exist before a plane is touched, so a failed allocation cannot leave the
    // planes with different lengths.
    lo = str__newsize(count);
    hi = str__newsize(count);
    if (!lo || !hi) throw 0;
    lo->fill(static_cast<uint8_t>(slot & 255), 0, count - 1);
    hi->fill(static_cast<uint8_t>(slot >> 8), 0, count - 1);
    closedoc();
    u.count = num__add64toint(u.count, count);
    const int32_t at = caret - 1;
    chars->insstr(buffer, at);
    stylelo->insstr(lo, at);
    stylehi->insstr(hi, at);
    // movecaret2 changes the caret, and the layout has to start where the new text begins.
    const int32_t old = caret;
    movecaret2(num__add64toint(caret, count));
    relayoutrange(old, static_cast<int32_t>(count));
  } catch (...) {
  }
  obj__freeandnil(lo);
  obj__freeandnil(hi);
}

// A picture is one character with code 0 whose two style bytes hold the image slot. Without forced
// it needs a writable engine of level 2 or more.
void ttextcore::insertimagex(tstr8* bytes, int32_t picture, bool noundo, bool forced) {
  if (((readonly || level < 2) && !forced) || !bytes || bytes->empty()) return;
  try {
    caretwake();
    caretwake2();
    const int32_t slot = addimage(bytes, picture);
    const uint8_t c = 0, lo = static_cast<uint8_t>(slot & 255), hi = static_cast<uint8_t>(slot >> 8);
    closedoc();
    int32_t p = selfirst();
    if (!noundo) {
      dropredo();
      flushundo();
      if (sellen() > 0) {
        undoinfo.kind = undo__delselection;
        flushundo();
      }
      // Read again, since flushing the selection's record may have changed the selection.
      p = selfirst();
      undoinfo.kind = undo__picture;
      undoinfo.start = p;
      undoinfo.count = 1;
    }
    // Both ends of the source range are inclusive, so 0, 0 inserts exactly one byte.
    chars->insmem(&c, 0, p - 1);
    stylelo->insmem(&lo, 0, p - 1);
    stylehi->insmem(&hi, 0, p - 1);
    caret = anchor = p;
    movecaret2(p + 1);
    relayoutrange(p, 1);
  } catch (...) {
  }
}

// Writes no undo record itself; a caller that wants the deletion undoable must flush one first.
// The plane range is 0-based and inclusive: position 3 with length 4 removes indexes 2..5.
void ttextcore::delselection(bool mark) {
  const int32_t l = sellen();
  if (l < 1) return;
  const int32_t p = selfirst();
  chars->delrange(p - 1, int64_t(p) + l - 2);
  stylelo->delrange(p - 1, int64_t(p) + l - 2);
  stylehi->delrange(p - 1, int64_t(p) + l - 2);
  closedoc();
  caret = anchor = p;
  movecaret2(p);
  if (mark) scrollto = p;
  relayoutfrom(p);
}

bool ttextcore::isclearcmd(const std::string& name) { return name == "clearall" || name == "clear" || name == "clear2"; }

void ttextcore::clearcmd(const std::string& name) { clearkeeping(name, nullptr); }

// Empties the document down to one line feed. "clear2" keeps the undo history, while "clear" and
// "clearall" reset it; other names do nothing. Slots named by the planes of keep survive the
// release.
void ttextcore::clearkeeping(const std::string& name, ttextio* keep) {
  const std::string cmd = txt__lower(name);
  if (!isclearcmd(cmd)) return;
  flushundo();
  tmultiundoinfo& u = undoinfo;
  const bool history = cmd == "clear2" && u.on;
  resetstyle();
  // The emptied document's closing line feed names a used slot, the typing style's: a free slot
  // would take the looks of whatever style is made next. With a history the slot is known before
  // the record is written, so undo and redo each give the line feed back its own.
  int32_t lfslot = history ? defaultstyle() : -1;
  // Selects the whole text for the record. As the selection's higher end is exclusive, the closing
  // line feed stays outside, which is why its slots before and after the clear are recorded
  // separately.
  caret = 1;
  anchor = len();
  u.kind = undo__delselection;
  u.lfwith = slotat(len());
  u.lfwithout = lfslot;
  flushundo();
  // Back to -1, so that later deletion records do not carry these slots.
  u.lfwith = u.lfwithout = -1;
  widestline = 0;
  replacedcount = 0;
  chars->settext(std::string(1, '\n'));
  stylelo->settext(std::string(1, '\0'));
  stylehi->settext(std::string(1, '\0'));
  const auto setlf = [&] {
    stylelo->pbytes()[0] = static_cast<uint8_t>(lfslot & 255);
    stylehi->pbytes()[0] = static_cast<uint8_t>(lfslot >> 8);
  };
  // Has to come before releaseslots, so the line feed already names its slot when free slots are
  // sought.
  if (lfslot >= 0) setlf();
  if (cmd != "clear2") resetundo(true);
  // The slots the history can bring back stay; so do those a load read before this clear.
  releaseslots(keep);
  // Without a history the slot is picked after the release; until then the line feed names slot 0.
  if (lfslot < 0) {
    lfslot = defaultstyle();
    setlf();
  }
  resetstyle();
  caret = anchor = 1;
  laidheight = linecount = laidpos = 0;
  widthmarks.clear();
  repaintcount = 0;
  changedflag = false;
  layoutqueue->clear();
  repaint = true;
  loadedfontcolor = loadedfontcolor2 = loadedbgcolor = text__nocolor;
}

// The formatting record is flushed before applyformat runs, while the text still has its old
// looks.
void ttextcore::format(int32_t code) {
  flushundo();
  undoinfo.kind = undo__formatting;
  flushundo();
  applyformat(code);
}

// Codes 0 to 10 take one or more properties from the typing style, and 11 and 12 change ASCII
// letters to upper and lower case, leaving accented ones alone. No code changes the alignment, and
// 10 leaves font name and size as they are. Pictures are skipped, because their slot number names
// an image.
void ttextcore::applyformat(int32_t code) {
  const int32_t p0 = selfirst(), l = sellen();
  if (l < 1 || code < 0 || code > 12) return;
  bool any = false;
  int32_t prevslot = -1, prevresult = -1;
  tcharinfo ci;
  for (int32_t p = p0; p < p0 + l; ++p) {
    if (!charinfo2(p, 1, ci)) break;
    if (ci.kind != 1) continue;
    uint8_t* cp = chars->pbytes() + (p - 1);
    if (code == 11 && *cp >= 'a' && *cp <= 'z') {
      *cp = static_cast<uint8_t>(*cp - 32);
      any = true;
    } else if (code == 12 && *cp >= 'A' && *cp <= 'Z') {
      *cp = static_cast<uint8_t>(*cp + 32);
      any = true;
    }
    if (code >= 11) continue;
    int32_t result;
    // Neighbours mostly share a slot, so the last answer is kept: a run of 1000 characters in one
    // slot asks style() once.
    if (ci.slot == prevslot) {
      result = prevresult;
    } else {
      // A copy, since the table entry is shared by every character using that slot, also those
      // outside the selection.
      ttextinfo s = styles[ci.slot];
      const ttextinfo& t = typing;
      switch (code) {
        case 0: s.fontname = t.fontname; break;
        case 1: s.size = t.size; break;
        case 2: s.bold = t.bold; break;
        case 3: s.italic = t.italic; break;
        case 4: s.underline = t.underline; break;
        case 5: s.strikeout = t.strikeout; break;
        case 6: s.color = t.color; break;
        case 7: s.highlight = t.highlight; break;
        case 8: s.color2 = t.color2; break;
        case 9:
          s.color = t.color;
          s.highlight = t.highlight;
          break;
        case 10:
          s.bold = t.bold;
          s.italic = t.italic;
          s.underline = t.underline;
          s.strikeout = t.strikeout;
          s.color = t.color;
          s.highlight = t.highlight;
          s.color2 = t.color2;
          break;
      }
      result = style(true, s.fontname, s.size, s.color, s.highlight, s.color2, s.bold, s.italic, s.underline,
                     s.strikeout, s.align);
      prevslot = ci.slot;
      prevresult = result;
    }
    if (result != ci.slot) {
      stylelo->pbytes()[p - 1] = static_cast<uint8_t>(result & 255);
      stylehi->pbytes()[p - 1] = static_cast<uint8_t>(result >> 8);
      any = true;
    }
  }
  // Skipped when no letter and no slot changed, as when bold is applied to text that is already
  // bold.
  if (any) relayoutfrom(p0);
}
