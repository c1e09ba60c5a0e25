// The engine's update tick and its input: the key and pointer queues its owner fills, the keys
// (caret moves, deletes, the find and spell keys), the wheel, and the colour and font upkeep.
// Input never acts when it is queued; the next update works it off in order.
#include "wendfast/text.h"
#include "wendgui/gui.h"
#include "wendgui/system.h"
#include "wendroot/clock.h"
#include "wendroot/lines.h"
#include "wendroot/num.h"
#include "wendroot/numtext.h"
#include "wendroot/str.h"
#include "wendshell/rootservices.h"
#include "wendteps/teps.h"
#include "wendtext/spell.h"
#include "wendtext/textcore.h"

// ---- Queues ----------------------------------------------------------------------------------------------

void ttextcore::queuekey(int32_t code) {
  if (!keyqueue) return;
  // The length prefix of 5 counts the kind byte and the four-byte code after it; update reads them
  // back at offsets 0 and 1, so both sides must change together.
  keyqueue->addint(5);
  keyqueue->addbyte(2);
  keyqueue->addint(code);
}

void ttextcore::queuemouse(int32_t x, int32_t y, bool down, bool right) {
  if (!mousequeue) return;
  // Ten bytes follow the prefix: x at offset 0, y at 4, the left button at 8 and the right one at
  // 9.
  mousequeue->addint(10);
  mousequeue->addint(x);
  mousequeue->addint(y);
  mousequeue->addbyte(down ? 1 : 0);
  mousequeue->addbyte(right ? 1 : 0);
}

// ---- Update --------------------------------------------------------------------------------------------

namespace {

// Holds the flag up for one scope and drops it on any way out, so an early return or an exception
// can't leave update locked.
struct tupdateguard {
  bool& flag;
  explicit tupdateguard(bool& f) : flag(f) { flag = true; }
  ~tupdateguard() { flag = false; }
};

}  // namespace

void ttextcore::update() {
  // A nested call would pop records from the same queues while the outer one is halfway through
  // them, so it returns at once.
  if (updating) return;
  tupdateguard guard(updating);
  bool due = false;
  tstr8* block = nullptr;
  try {
    const int64_t now = time__ms64cached();
    // 1. Interface settings: zoom, fonts.
    if (settingsstamp() != settingsstampseen || now >= tickstamp1) {
      settingsstampseen = settingsstamp();
      if (!headless) {
        const double z = zoom();
        // The new zoom is noted even when no picture depends on it; the full layout runs only if
        // refreshpictures resized something.
        if (z != zoomseen) {
          zoomseen = z;
          if (refreshpictures()) {
            layoutall();
            due = true;
          }
        }
        // The signature joins the size mode, the interface size that mode follows and the resolved
        // forced font. Mode 0 at size 10 with no forced font gives "0|10|".
        std::string sig = num__inttotext(fontsizemode);
        if (fontsizemode == 0) sig += "|" + num__inttotext(uifontsize());
        if (fontsizemode == 1) sig += "|" + num__inttotext(uifont2size());
        std::string forced;
        if (!forcedfont.empty()) fd__resolvefont(forcedfont, forced);
        sig += "|" + forced;
        std::string n1, n2;
        fd__resolvefont("$fontname", n1);
        fd__resolvefont("$fontname2", n2);
        if (sig != fontsigseen || n1 != fontname1seen || n2 != fontname2seen) {
          // A built signature has at least one bar in it, so an empty stored one can only mean the
          // first pass, which records the fonts without refreshing them.
          const bool first = fontsigseen.empty();
          fontsigseen = sig;
          fontname1seen = n1;
          fontname2seen = n2;
          if (!first) {
            refreshfonts();
            docwidth();
            docheight();
            relayoutcaret();
            due = true;
          }
        }
      }
      tickstamp1 = now + 500;
    }
    // 2. Pointer records.
    block = str__new();
    while (popblock(mousequeue, block)) {
      if (block->len64() < 10) continue;
      caretwake();
      const int32_t x = block->getint(0), y = block->getint(4);
      const bool down = block->getbyte(8) != 0, right = block->getbyte(9) != 0;
      // pointerdown still holds the state of the previous record here. The press itself therefore
      // calls movecaret with false, and later records with the button still held call it with
      // true.
      if (down && !right) {
        const int32_t p = posat(x, y);
        if (p >= 1) movecaret(p, pointerdown);
        due = true;
      } else if (!down && !right && pointerdown && !pointerright) {
        // Reached only on the release of a left press during which the right button was up in the
        // preceding record.
        openlink();
      }
      // Stored last, because the tests above compare this record with the one before it.
      pointerdown = down;
      pointerright = right;
    }
    // 3. Key records.
    bool keymoved = false;
    while (popblock(keyqueue, block)) {
      if (block->len64() < 5) continue;
      caretwake();
      caretwake2();
      const uint8_t kind = block->getbyte(0);
      bool ctrl = false, alt = false, mode = false, vkey = false, valid = false;
      int32_t key = 63;
      if (kind == 2) {
        const int32_t code = block->getint(1);
        // These two codes only switch modeflag on or off and are used up here; the flag then goes
        // to movecaret with the moves that follow.
        if (code == 100006 || code == 100007) {
          modeflag = code == 100006;
          continue;
        }
        decodekey(code, ctrl, alt, mode, vkey, key, valid);
        if (!valid) continue;
      } else if (kind == 0 || kind == 1) {
        // In this form there is no separate kind byte: byte 0 is the ctrl flag itself, which is
        // why kinds 0 and 1 both land here. The bytes 1,0,0,1,65 mean ctrl, no alt, mode off, a
        // virtual key, key 65.
        ctrl = block->getbyte(0) != 0;
        alt = block->getbyte(1) != 0;
        modeflag = block->getbyte(2) != 0;
        vkey = block->getbyte(3) != 0;
        key = block->getbyte(4);
      }
      // Ctrl with a virtual key from 65 to 90 becomes a command number, so 65 gives 100565; other
      // combinations go to runkey.
      if (ctrl && vkey && key >= 65 && key <= 90)
        shortcut(100500 + key);
      else
        runkey(key, ctrl, alt, vkey);
      // A move is carried out before the next key, so several keys in one tick act in order.
      if (scrollto > 0) {
        movecaret(scrollto, modeflag);
        scrollto = 0;
        // scrollto has just been cleared, so this flag is what tells steps 5 and 9 that a key
        // moved the caret.
        keymoved = true;
      }
      due = true;
    }
    obj__freeandnil(block);
    // 4. Find.
    if (gui__findtarget() == this && gui__findrequest() == "find") {
      // Cleared before the search runs, so the same request is not served again on the next tick.
      gui__setfindrequest("");
      find(gui__findtext());
    }
    // 5. Scroll-to request.
    const int32_t target = scrollto;
    // Copied out before the flag is cleared, since step 10 needs it after movecaret. The second
    // clearing below drops a flag raised during that move.
    const bool columnflag = caretcolumnflag || keymoved;
    scrollto = 0;
    caretcolumnflag = false;
    if (target > 0) movecaret(target, modeflag);
    caretcolumnflag = false;
    // 6. Queued layout.
    if (layoutqueued()) due = true;
    // 7. Background layout and the view signature.
    const int32_t laidbefore = laidpos;
    // Background work asks for a repaint only if it advanced laidpos, so an idle tick doesn't
    // redraw.
    if (layoutbackground(now, idle__sincekey()) && laidpos != laidbefore) due = true;
    if (now >= tickstamp2) {
      tickstamp2 = now + 100;
      if (followfeather) feather = fontfeather();
      std::string vs = num__inttotext(viewwidth) + "|" + num__inttotext(viewheight) + "|" + num__inttotext(docwidthpx) +
                       "|" + num__inttotext(docheightpx) + "|" + num__inttotext(feather) + "|";
      // Sizes and feather are compared as one string at most every 100 ms; a difference in one of
      // them is enough to repaint.
      if (vs != viewsignature) {
        viewsignature = vs;
        due = true;
      }
    }
    // 8. The top line back inside the laid-out lines.
    if (linecount > 0 && toplineindex >= linecount) {
      settopline(clampline(toplineindex));
      due = true;
    }
    // 9. Caret into view.
    if (target > 0 || keymoved || caretmoves != caretmovesseen) {
      caretmovesseen = caretmoves;
      const int32_t c = lineof(caret);
      if (linecount > 0 && c >= 0 && c < linecount) {
        int32_t top = toplineindex;
        const bool topvalid = top >= 0 && top < linecount;
        const int32_t vh = viewheight;
        if (topvalid && linetopof(c) < int64_t(linetopof(top)) + topoffset) {
          toplineindex = c;
          // A line that fits gets offset 0 and sits at the top edge. One taller than the view
          // shows its lower end: height 300 in a view of 200 gives offset 100.
          topoffset = num__max(lineheightof(c) - vh, 0);
          layoutchanged = true;
          due = true;
        } else if (topvalid && c > bottomline()) {
          toplineindex = c;
          // Puts the caret line's bottom edge on the view's bottom edge. Height 20 in a view of
          // 600 gives -580, a negative offset that leaves 580 pixels for the lines above, although
          // this line is now the top index.
          topoffset = lineheightof(c) - vh;
          layoutchanged = true;
          due = true;
        } else if (!topvalid) {
          toplineindex = c;
          topoffset = 0;
          layoutchanged = true;
          due = true;
        }
      }
    }
    // 10. Caret column.
    if (columnflag) keepcaretx(caret);
    // 11. Blink.
    if (now >= blinktime) {
      blinkphase = !blinkphase;
      blinktime = now + blinkperiod;
    }
    // Until keepvisibletime passes, the caret stays on whatever the blink phase, so it doesn't
    // vanish while it is being moved or typed with.
    const bool shown = caretmode && focused && (blinkphase || now < keepvisibletime);
    if (shown != caretshown) {
      caretshown = shown;
      // Hiding a caret that was not drawn changes no pixels, so that case asks for no repaint.
      if (caretdrawn || shown) due = true;
    }
    // 12. Live spell marking.
    if (spellon) {
      const int32_t key = spell__cachekey();
      // The word is looked up again only after a change of content, caret or spelling key;
      // otherwise each tick would repeat the lookup.
      if (contentcount != spellcontentseen || caret != spellcaretseen || key != spellkeyseen) {
        const bool keychanged = key != spellkeyseen;
        spellcontentseen = contentcount;
        spellcaretseen = caret;
        spellkeyseen = key;
        int32_t f = -1, l = 0;
        std::string word;
        wordspan(caret, false, f, l, word);
        bool bad = !word.empty() && spell__misspelt(word);
        // The word counts as misspelt only if both readings of its span fail. When the first one
        // fails, the second call also supplies the range that is stored.
        if (bad) {
          wordspan(caret, true, f, l, word);
          bad = !word.empty() && spell__misspelt(word);
        }
        const bool was = misspelt;
        misspelt = bad;
        misspeltfirst = f;
        misspeltlast = l;
        if (was != bad || keychanged) due = true;
      }
    }
  } catch (...) {
  }
  // Covers an exception thrown while the queues were being worked off; on the normal path the
  // block was already released after the key loop.
  obj__freeandnil(block);
  // 13.
  if (due) repaint = true;
}

// ---- Keys ---------------------------------------------------------------------------------------------------

void ttextcore::runkey(int32_t key, bool ctrl, bool alt, bool vkey) {
  // A key that is not virtual is one byte of text and is inserted as it is; values outside 0 to
  // 255 are dropped.
  if (!vkey) {
    if (key >= 0 && key <= 255 && !readonly) inserttext(std::string(1, static_cast<char>(key)));
    return;
  }
  switch (key) {
    case 8:
      if (!readonly) deleteleft();
      break;
    case 9:
      if (!readonly) inserttext("\t");
      break;
    case 13:
      if (!readonly) inserttext("\n");
      break;
    case 33: movex(6); break;
    case 34: movex(7); break;
    case 35: movex(11); break;
    case 36: movex(10); break;
    case 37:
      // Without caretmode the four arrow cases scroll the top line by one instead of moving the
      // caret. With it, ctrl is tested before alt, so holding both gives the ctrl move.
      if (!caretmode)
        settopline(topline() - 1);
      else
        movex(ctrl ? 0 : alt ? 8 : 2);
      break;
    case 38:
      if (caretmode)
        movex(4);
      else
        settopline(topline() - 1);
      break;
    case 39:
      if (!caretmode)
        settopline(topline() + 1);
      else
        movex(ctrl ? 1 : alt ? 9 : 3);
      break;
    case 40:
      if (caretmode)
        movex(5);
      else
        settopline(topline() + 1);
      break;
    case 46:
      if (!readonly) deleteright();
      break;
    case 114:
      // Keys run before step 4, so if this engine is the find target, the "find" request is served
      // in the same update. Without a search text, "find.pop" is requested instead.
      if (standardcmds) gui__setfindrequest(gui__findtext().empty() ? "find.pop" : "find");
      break;
    case 115:
      if (standardcmds) gui__setfindrequest("find.pop");
      break;
    case 118:
      if (standardcmds && spellon) spellcheck();
      break;
    default: break;
  }
}

namespace {

// The last position of the line whose left edge is not beyond x (the first when none is).
int32_t posinline(ttextcore& t, int32_t line, int32_t x) {
  const int32_t first = t.linefirstof(line);
  const int32_t count = num__max(t.linelen(line), 1);
  tcharcache cache;
  tcharinfo ci;
  int64_t left = t.linexof(line);
  int32_t result = first, from = first;
  twidthmark mark;
  // A width mark gives a position further along the line with its x offset, so a long line need
  // not be measured from its first character.
  if (t.widthmark(first, first + count - 1, int64_t(x) - left, mark)) {
    from = result = mark.pos;
    left += mark.x;
  }
  for (int32_t p = from; p < first + count; ++p) {
    // With characters 10 wide from left edge 0 and x at 25, the edges 0, 10 and 20 pass and 30
    // stops the loop, so the third character is returned.
    if (left > x) break;
    result = p;
    if (!t.charinfo(cache, p, t.linespacing, ci)) break;
    left += ci.width;
  }
  return result;
}

}  // namespace

void ttextcore::movex(int32_t kind) {
  const int32_t n = len();
  if (n < 1) return;
  const uint8_t* cp = chars->pbytes();
  // Positions are one-based, and outside the text this gives 0, which stop counts as a boundary,
  // so the cases below need no range checks of their own.
  const auto at = [&](int32_t p) -> uint8_t { return p >= 1 && p <= n ? cp[p - 1] : 0; };
  const auto stop = [&](int32_t p) { return isseparator(at(p)) || at(p) == 0; };
  int32_t target = -1;
  bool column = false;
  switch (kind) {
    case 0:
      column = true;
      // After a line feed the move is a single step. Otherwise the search starts two back,
      // skipping a separator just before the caret: in "ab cd", from position 4 it passes the
      // space and reaches 1.
      if (at(caret - 1) == 10) {
        target = caret - 1;
      } else if (caret >= 3) {
        target = 1;
        for (int32_t p = caret - 2; p >= 1; --p)
          if (stop(p)) {
            target = p + 1;
            break;
          }
      }
      break;
    case 1:
      column = true;
      if (at(caret) == 10) {
        target = caret + 1;
      } else {
        // Lands on the separator itself, not behind it: in "ab cd", from position 1 the target is
        // 3. If none is found, target stays -1 and nothing moves.
        for (int32_t p = caret + 1; p < n; ++p)
          if (stop(p)) {
            target = p;
            break;
          }
      }
      break;
    case 2:
      column = true;
      target = caret - 1;
      break;
    case 3:
      column = true;
      target = caret + 1;
      break;
    case 4:
    case 5:
    case 6:
    case 7: {
      const int32_t c = lineof(caret);
      int32_t line = c;
      if (kind == 4) {
        line = c - 1;
      } else if (kind == 5) {
        line = c + 1;
      } else {
        // Whole lines while they stay within a view's height of the caret line, at least one.
        const int32_t step = kind == 6 ? -1 : 1;
        const int64_t ctop = linetopof(c);
        int32_t l = c;
        while (l + step >= 0 && l + step < linecount) {
          const int64_t d = ctop - linetopof(l + step);
          if (l != c && (d < 0 ? -d : d) > viewheight) break;
          l += step;
        }
        line = l;
      }
      if (line < 0) {
        target = 1;
        column = true;
      } else if (line >= linecount) {
        // Past the last known line the end of the text is the target only once layout is complete;
        // before that there may be more lines to come.
        target = layoutdone() ? n : linestart(line);
      } else {
        target = posinline(*this, line, caretcolumn);
      }
      break;
    }
    case 8: {
      column = true;
      const int32_t s = linestart(lineof(caret));
      // Pressing again at the start goes one position further back: from 50 in a line starting at
      // 41, the targets are 41 and then 40.
      target = caret == s ? caret - 1 : s;
      break;
    }
    case 9: {
      column = true;
      const int32_t l = lineof(caret);
      // A length of 0 counts as 1, so the end never falls before the line's first position. First
      // 41 and length 10 give 50, and a repeat from there gives 51.
      const int32_t e = linefirstof(l) + num__max(linelen(l), 1) - 1;
      target = caret == e ? caret + 1 : e;
      break;
    }
    case 10: target = 1; break;
    case 11: target = n; break;
    default: break;
  }
  if (target < 0) return;
  // Only a request is stored; update carries it out through movecaret. Clamping turns a step left
  // from position 1, target 0, back into 1.
  scrollto = num__clamp(target, 1, n);
  if (column) caretcolumnflag = true;
}

// ---- Deletes -----------------------------------------------------------------------------------------------

namespace {

// Positions are one-based and delrange takes an inclusive zero-based range, so this removes
// exactly one byte. It must be called on all three planes with the same position, or styles shift
// against characters.
void takeplanes(tstr8* plane, int32_t pos) { plane->delrange(pos - 1, pos - 1); }

}  // namespace

// What both one-character deletes begin with: wakes the caret, backs up a selection of more than one
// character, drops the redo history and closes the pending record unless this delete continues it.
// A selection is deleted whole here. True when the command ends here (read-only or a selection).
bool ttextcore::deletestart(const std::string& command, int32_t kind) {
  if (readonly) return true;
  caretwake();
  caretwake2();
  if (sellen() > 1) backup(command);
  dropredo();
  tmultiundoinfo& u = undoinfo;
  // A run of deletes joins one record while kind and position match. After a backspace from 8 both
  // start and caret are 7, so the next backspace continues it; moving the caret first breaks the
  // run.
  if (!(u.kind == kind && u.start == caret)) flushundo();
  if (!hassel()) return false;
  deleteselectionrecord();
  return true;
}

void ttextcore::deleteright() {
  if (deletestart("delr", undo__delete)) return;
  tmultiundoinfo& u = undoinfo;
  const int32_t n = len();
  const int32_t p = caret;
  if (p < 1 || p > n) return;
  if (p == n) {
    // The closing line feed: it comes back at once carrying the style of the character before it,
    // which is an in-place change of the last position, recorded like one so undo restores it.
    if (n < 2) return;
    const uint8_t lo = stylelo->pbytes()[n - 2], hi = stylehi->pbytes()[n - 2];
    // With both style bytes already equal the change would have no effect, so no undo record is
    // made.
    if (lo == stylelo->pbytes()[n - 1] && hi == stylehi->pbytes()[n - 1]) return;
    flushundo();
    u.kind = undo__alignment;
    u.start = n;
    u.count = 1;
    // The record is flushed while the planes still hold the old style; writing the new bytes first
    // would lose what undo has to restore.
    flushundo();
    stylelo->pbytes()[n - 1] = lo;
    stylehi->pbytes()[n - 1] = hi;
    aligncachepos = -1;
    queuelayout(relayoutstart(p), num__add64toint(p, 100000));
  } else {
    if (u.on && haspending()) {
      if (u.kind != undo__delete || u.start != p) {
        u.kind = undo__delete;
        u.start = p;
        u.pendingchars->clear();
        u.pendinglo->clear();
        u.pendinghi->clear();
      }
      // Later characters slide into the same position, so they are appended: deleting "c" and then
      // "d" at position 5 leaves "cd" pending with start 5.
      u.pendingchars->addbyte(chars->pbytes()[p - 1]);
      u.pendinglo->addbyte(stylelo->pbytes()[p - 1]);
      u.pendinghi->addbyte(stylehi->pbytes()[p - 1]);
    }
    takeplanes(chars, p);
    takeplanes(stylelo, p);
    takeplanes(stylehi, p);
    closedoc();
    caret = anchor = p;
    queuelayout(relayoutstart(p), num__add64toint(p, 100000));
  }
  scrollto = p;
  caretcolumnflag = true;
  contentchanged();
  changed();
}

void ttextcore::deleteleft() {
  if (deletestart("dell", undo__backspace)) return;
  tmultiundoinfo& u = undoinfo;
  const int32_t p = caret;
  if (p < 2 || p > len()) return;
  const int32_t q = p - 1;
  if (u.on && haspending()) {
    if (u.kind != undo__backspace || u.start != p) {
      u.kind = undo__backspace;
      u.pendingchars->clear();
      u.pendinglo->clear();
      u.pendinghi->clear();
    }
    const uint8_t c = chars->pbytes()[q - 1], lo = stylelo->pbytes()[q - 1], hi = stylehi->pbytes()[q - 1];
    // Backspacing runs right to left, so each byte goes in front to keep text order. In "abc" from
    // caret 4, "c" and then "b" build "bc" with start 2.
    u.pendingchars->insmem(&c, 0, 0);
    u.pendinglo->insmem(&lo, 0, 0);
    u.pendinghi->insmem(&hi, 0, 0);
    u.start = q;
  }
  takeplanes(chars, q);
  takeplanes(stylelo, q);
  takeplanes(stylehi, q);
  closedoc();
  caret = anchor = q;
  // The counter makes step 9 of update check that the caret's line is in view.
  num__incwrap(caretmoves);
  queuelayout(relayoutstart(q), num__add64toint(q, 100000));
  scrollto = q;
  caretcolumnflag = true;
  contentchanged();
  changed();
}

// ---- Scrolling -----------------------------------------------------------------------------------------------

void ttextcore::wheel(int32_t lines) {
  if (lines == 0 || linecount <= 0) return;
  const int32_t top = topline();
  int64_t sum = 0;
  if (lines > 0) {
    for (int32_t i = 0; i < lines && top + i < linecount; ++i) sum += lineheightof(top + i);
    sum = -sum;
  } else {
    // Widened before negating, because the lowest 32-bit value has no positive counterpart in 32
    // bits.
    for (int32_t i = 0; i < -int64_t(lines) && top - i >= 0; ++i) sum += lineheightof(top - i);
  }
  if (sum == 0) return;
  // One call scrolls at most a third of the view, capped at 100 pixels but never limited below 10.
  // A view of 600 gives 100, one of 90 gives 30, one of 15 gives 10.
  const int32_t limit = num__max(num__min(100, viewheight / 3), 10);
  sum = sum < -limit ? -limit : sum > limit ? limit : sum;
  setvscroll(num__add64toint(vscroll(), sum));
}

int32_t ttextcore::toplinex() const {
  return toplineindex >= 0 && toplineindex < linecount ? toplineindex : 0;
}

int32_t ttextcore::bottomline() const {
  const int32_t top = toplineindex;
  if (top < 0 || top >= linecount) return 0;
  const int64_t t0 = int64_t(linetopof(top)) + topoffset;
  int32_t result = -1;
  for (int32_t l = top; l < linecount; ++l) {
    const int64_t bottom = int64_t(linetopof(l)) - t0 + lineheightof(l);
    if (bottom > viewheight) break;
    result = l;
  }
  return result < 0 ? 0 : result;
}

bool ttextcore::canlineup() const { return toplinex() > 0; }
void ttextcore::lineup() {
  // This moves the caret through movex, which leaves its target in scrollto, so the view follows
  // only at the next update.
  if (canlineup()) movex(4);
}
bool ttextcore::canlinedown() const { return linecount > 0 && toplinex() < linecount - 1; }
void ttextcore::linedown() {
  if (canlinedown()) movex(5);
}

// ---- Upkeep -----------------------------------------------------------------------------------------------

void ttextcore::setfocused(bool on) {
  if (focused == on) return;
  focused = on;
  repaint = true;
}

int32_t ttextcore::themecolor(const std::string& name, int32_t def) {
  // "mline" bypasses the callback altogether, and "mfont" reaches it only under systemscheme;
  // without a callback the default stands.
  if (name == "mline") return def;
  if (name == "mfont") return systemscheme && themecallback ? themecallback(name, def) : def;
  return themecallback ? themecallback(name, def) : def;
}

bool ttextcore::refreshpictures() {
  bool any = false;
  for (ttextimage& im : images) {
    if (!im.data || im.picture < 0) continue;
    // At least one pixel each way, so a picture reported as empty still takes up room in the
    // layout.
    im.width = num__max(teps__width(im.picture), 1);
    im.height = num__max(teps__height(im.picture), 1);
    any = true;
  }
  // Width marks hold x offsets that include picture widths, so they are stale once a picture was
  // measured again.
  if (any) widthmarks.clear();
  return any;
}

void ttextcore::refreshfonts() {
  widthmarks.clear();
  for (int32_t i = 0; i < text__slots; ++i)
    if (!fontkeys[i].empty() && fonthandles[i]) preparefont(i, true);
}

bool ttextcore::linkspan(int32_t pos, int32_t& first, int32_t& last) {
  first = last = 0;
  const int32_t n = len();
  if (pos < 1 || pos > n) return false;
  const uint8_t* cp = chars->pbytes();
  const int32_t take = num__min(8, n - pos + 1);
  const std::string head(reinterpret_cast<const char*>(cp) + pos - 1, static_cast<size_t>(take));
  if (!txt__isurl(head, true)) return false;
  // A link must start at a boundary: if the byte before is itself a link character, pos lies
  // inside a longer word and is refused.
  if (pos > 1 && charkind(cp[pos - 2]) == 1 && cp[pos - 2] > 32) return false;
  // Bounds the scan to about 2000 positions past the start, so a huge unbroken run can't stall the
  // caller.
  const int32_t stopat = num__min(n, num__add64toint(pos, 2000));
  int32_t p = pos;
  while (p <= stopat && charkind(cp[p - 1]) == 1 && cp[p - 1] > 32) ++p;
  first = pos;
  last = p - 1;
  return first > 0 && last > 0;
}

// Two pixels at zoom 1 and three at 1.5, and never less than one, so the caret can't disappear at
// small zooms.
int32_t ttextcore::caretwidth() const { return num__max(num__roundtoint(2.0 * zoom()), 1); }
