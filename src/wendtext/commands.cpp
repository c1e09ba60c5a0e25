// Editing commands on a document: select all, delete all, formatting toggles and case, paragraph
// alignment, find, opening a link, the shortcut map with its captions, the needed document level,
// and the theme and view setters. The clipboard commands live in clipcmds.cpp.
#include "wendgui/system.h"
#include "wendroot/lines.h"
#include "wendroot/num.h"
#include "wendroot/txt.h"
#include "wendtext/doctypes.h"
#include "wendtext/links.h"
#include "wendtext/textcore.h"

// ---- Selection and deletion --------------------------------------------------------------------------

void ttextcore::selectall() {
  // Positions count from 1, so the last one is len(). The caret is placed first and the selection
  // then stretched from it.
  setcaret(1);
  setselto(len());
}

// The backup is saved while the text still exists. Then the redo list is dropped and any pending
// undo record flushed, because undoinfo is about to be reused for the deletion; setting its kind
// before that first flush would relabel the pending record.
void ttextcore::deleteall() {
  if (!candeleteall()) return;
  backup("deleteall");
  dropredo();
  flushundo();
  caret = 1;
  anchor = len();
  undoinfo.kind = undo__delselection;
  flushundo();
  // Without a history the record write above does not delete: the deletion happens regardless.
  if (sellen() > 0) delselection(true);
  resetstyle();
  contentchanged();
  changed();
}

// ---- Links ------------------------------------------------------------------------------------------------

std::string ttextcore::wordatcaret() {
  // Returns the run of bytes above 32 with charkind 1 around the caret, or an empty string when
  // the caret is on anything else. In "see a.b now" a caret at 6 grows to first 5 and last 7, so 3
  // bytes are taken from offset 4; a caret at 4, on the space, gives nothing.
  const int32_t n = len();
  if (n < 1) return std::string();
  const uint8_t* cp = chars->pbytes();
  // The bounds are tested before the byte is read, which lets both loops below stop at the ends of
  // the text without a check of their own.
  const auto inrun = [&](int32_t p) { return p >= 1 && p <= n && charkind(cp[p - 1]) == 1 && cp[p - 1] > 32; };
  const int32_t at = num__clamp(caret, 1, n);
  if (!inrun(at)) return std::string();
  int32_t first = at;
  while (inrun(first - 1)) --first;
  int32_t last = at;
  while (inrun(last + 1)) ++last;
  return std::string(reinterpret_cast<const char*>(cp) + first - 1, static_cast<size_t>(last - first + 1));
}

void ttextcore::openlink() {
  if (!links || hassel()) return;
  const std::string word = wordatcaret();
  if (txt__isurl(word, true)) doc__openaddress(word);
}

// ---- Formatting ---------------------------------------------------------------------------------------

namespace {

// The formatting setters test this before touching typing, so at other levels the typing style
// stays as it was.
bool styledlevel(int32_t level) { return level == 1 || level == 2; }

}  // namespace

// force skips only the editable() test, never the level test. format receives just a number for
// the attribute, so the new value must already be in typing when it is called. The italic,
// underline and strikeout setters follow the same pattern with their own numbers.
void ttextcore::setboldx(bool force, bool value) {
  if (!(force || editable()) || !styledlevel(level)) return;
  typing.bold = value ? 1 : 0;
  format(2);
}

void ttextcore::setitalic(bool force, bool value) {
  if (!(force || editable()) || !styledlevel(level)) return;
  typing.italic = value ? 1 : 0;
  format(3);
}

void ttextcore::setunderline(bool force, bool value) {
  if (!(force || editable()) || !styledlevel(level)) return;
  typing.underline = value ? 1 : 0;
  format(4);
}

void ttextcore::setstrikeout(bool force, bool value) {
  if (!(force || editable()) || !styledlevel(level)) return;
  typing.strikeout = value ? 1 : 0;
  format(5);
}

// Font name, size and alignment in typing are left alone; only the four attributes and the three
// colours are reset.
void ttextcore::normal(bool force) {
  if (!(force || editable()) || !styledlevel(level)) return;
  typing.bold = typing.italic = typing.underline = typing.strikeout = 0;
  typing.color = 0;
  typing.highlight = text__nocolor;
  typing.color2 = text__nocolor;
  format(10);
}

void ttextcore::togglehighlight(bool force) {
  if (!(force || editable()) || !styledlevel(level)) return;
  // The swap makes a second call restore the first state, except with a forced font: there colour
  // 5 on highlight 9 becomes colour 9 with no highlight, since two real colours are not kept
  // together.
  std::swap(typing.color, typing.highlight);
  if (!forcedfont.empty() && typing.color != text__nocolor && typing.highlight != text__nocolor)
    typing.highlight = text__nocolor;
  format(9);
}

// Case changes have no level test here, unlike the style setters, so plain documents reach format
// too.
void ttextcore::uppercase(bool force) {
  if (force || editable()) format(11);
}

void ttextcore::lowercase(bool force) {
  if (force || editable()) format(12);
}

// ---- Alignment --------------------------------------------------------------------------------------------

void ttextcore::setalignx(bool force, int32_t alignment) {
  // Alignment needs level 2 even when forced. Values outside 0 to 2 are clamped, so 7 is stored as
  // 2.
  if (!(force || canalign()) || level != 2) return;
  typing.align = static_cast<uint8_t>(num__clamp(alignment, 0, 2));
  alignselection();
}

void ttextcore::cyclealign() {
  if (!canalign()) return;
  // Steps 0, 1, 2 and back to 0, counting from the typing style rather than from the paragraph
  // under the caret.
  setalignx(false, (typing.align + 1) % 3);
}

void ttextcore::alignselection() {
  const int32_t n = len();
  if (n < 1) return;
  int32_t from = hassel() ? selfirst() : num__max(caret, 1);
  const int32_t lastsel = hassel() ? selfirst() + sellen() - 1 : from;
  // alignrange restyles only line breaks (code 10), so the end is moved on by paraend from the
  // last selected position. The start needs no move back, as the break that closes its paragraph
  // lies ahead of it.
  int32_t to = paraend(lastsel);
  from = num__clamp(from, 1, n);
  to = num__clamp(to, 1, n);
  if (to < from) return;
  dropredo();
  flushundo();
  // The alignment record is flushed while the old styles are still in place; alignrange must come
  // after it. The record is written even if no break turns out to need a change.
  undoinfo.kind = undo__alignment;
  undoinfo.start = from;
  undoinfo.count = to - from + 1;
  flushundo();
  alignrange(from, to);
}

void ttextcore::alignrange(int32_t from, int32_t to) {
  const int32_t n = len();
  from = num__clamp(from, 1, n);
  to = num__clamp(to, 1, n);
  bool any = false;
  const uint8_t* cp = chars->pbytes();
  for (int32_t p = from; p <= to; ++p) {
    if (cp[p - 1] != 10) continue;
    const int32_t old = slotat(p);
    // A copy rather than a reference, so s stays valid whatever style() does to the table.
    const ttextinfo s = styles[old];
    const int32_t slot = style(true, s.fontname.empty() ? typing.fontname : s.fontname, s.size ? s.size : typing.size,
                               s.color, s.highlight, s.color2, s.bold, s.italic, s.underline, s.strikeout, typing.align);
    if (slot != old) {
      // The slot number is split over two byte arrays: slot 300 is stored as 44 in stylelo and 1
      // in stylehi. Both must be written together.
      stylelo->pbytes()[p - 1] = static_cast<uint8_t>(slot & 255);
      stylehi->pbytes()[p - 1] = static_cast<uint8_t>(slot >> 8);
      any = true;
    }
  }
  if (any) {
    aligncachepos = -1;
    relayoutrange(from, to - from + 1);
    contentchanged();
    changed();
  }
}

// ---- Find -------------------------------------------------------------------------------------------------

bool ttextcore::find(const std::string& text) {
  if (text.empty()) return false;
  const int32_t n = len();
  const int32_t l = static_cast<int32_t>(text.size());
  // Folds A to Z only; any other byte, accented letters included, must match exactly.
  const auto lower = [](uint8_t c) -> uint8_t { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; };
  if (l <= n) {
    const uint8_t* cp = chars->pbytes();
    const uint8_t first = lower(static_cast<uint8_t>(text[0]));
    // The search runs forward from the caret to the end and does not wrap. The limit i + l <= n
    // keeps cp[i + k] inside the text.
    for (int32_t i = num__max(caret - 1, 0); i + l <= n; ++i) {
      if (lower(cp[i]) != first) continue;
      int32_t k = 1;
      while (k < l && lower(cp[i + k]) == lower(static_cast<uint8_t>(text[k]))) ++k;
      if (k == l) {
        // A 3-byte match at offset 4 covers positions 5 to 7: the caret goes to 8, just past it,
        // and the selection is then stretched back to 5.
        setcaret(i + l + 1);
        setselto(i + 1);
        return true;
      }
    }
  }
  // Reached also when the text is longer than the document. The caret and selection have not been
  // moved; an empty search text returns earlier without this request.
  gui__setfindrequest("find.finished");
  return false;
}

// ---- Shortcuts ------------------------------------------------------------------------------------------

bool ttextcore::cmdallowed(int32_t code) const {
  // Tells only whether the command's group is switched on; whether it can act at this moment is
  // decided in shortcut.
  bool ok = false;
  if (standardcmds) {
    switch (code) {
      case 100103:
      case 100104:
      case 100567:
      case 100580:
      case 100582:
      case 100584:
      case 100585: ok = true; break;
      case 100107: ok = spellon; break;
      default: break;
    }
  }
  if (!ok && formatcmds) {
    switch (code) {
      case 100566:
      case 100568:
      case 100572:
      case 100573:
      case 100575:
      case 100578:
      case 100590: ok = true; break;
      default: break;
    }
  }
  return ok;
}

void ttextcore::shortcut(int32_t code) {
  if (!cmdallowed(code)) {
    lastcaption = "Unable";
    return;
  }
  const bool fmt = formatcmds && editable();
  // The caption is set only when the condition holds, and before the action, whose result is
  // ignored. An allowed command that cannot act now leaves the previous caption, while a
  // disallowed one shows "Unable".
  const auto run = [&](bool condition, const char* caption, auto action) {
    if (!condition) return;
    lastcaption = caption;
    action();
  };
  switch (code) {
    case 100566: run(fmt, "Bold", [&] { setboldx(false, !bold()); }); break;
    case 100567: run(standardcmds && hassel(), "Copy", [&] { copy(); }); break;
    case 100568: run(fmt, "Underline", [&] { setunderline(false, !underline()); }); break;
    case 100572: run(fmt, "Highlight", [&] { togglehighlight(false); }); break;
    case 100573: run(fmt, "Italic", [&] { setitalic(false, !italic()); }); break;
    case 100575: run(fmt, "Strikeout", [&] { setstrikeout(false, !strikeout()); }); break;
    case 100578: run(fmt, "Normal", [&] { normal(false); }); break;
    case 100580: run(standardcmds && canpaste(), "Paste", [&] { paste(); }); break;
    case 100582: run(standardcmds && canredo(), "Redo", [&] { redo(); }); break;
    case 100584: run(standardcmds && cancut(), "Cut", [&] { cut(); }); break;
    case 100585: run(standardcmds && canundo(), "Undo", [&] { undo(); }); break;
    case 100590: run(fmt, "Alignment", [&] { cyclealign(); }); break;
    default: break;
  }
}

// ---- Needed level ---------------------------------------------------------------------------------------

int32_t ttextcore::neededlevel() {
  // Returns 0, 1 or 2, which backup turns into its file format. A zero byte gives 2 at once,
  // whatever was found before.
  const int32_t n = len();
  if (n <= 1) return 0;
  const uint8_t* cp = chars->pbytes();
  int32_t result = 0, prev = -1;
  for (int32_t p = 1; p <= n; ++p) {
    const uint8_t c = cp[p - 1];
    if (c == 0) return 2;
    if (c < 32 && c != 9 && c != 10) continue;
    if (result != 0) continue;
    const int32_t slot = slotat(p);
    // Characters sharing the previous slot need no second look, but a line break does: alignment
    // counts only on code 10, so a slot already passed on a letter may still raise the result.
    if (slot == prev && c != 10) continue;
    prev = slot;
    const ttextinfo& s = styles[slot];
    if (s.bold || s.italic || s.underline || s.strikeout || s.highlight != text__nocolor || s.color2 != text__nocolor ||
        (c == 10 && s.align != 0)) {
      result = 1;
      // At level 2 the scan goes on, because a later zero byte can still raise the result to 2.
      if (level != 2) return 1;
    }
  }
  return result;
}

// ---- Setters ------------------------------------------------------------------------------------------

namespace {

template <class T>
bool setifchanged(T& field, T value) {
  // Lets the setters below call changed() only for a real difference.
  if (field == value) return false;
  field = value;
  return true;
}

}  // namespace

void ttextcore::setbackcolor(int32_t c) {
  if (setifchanged(pagecolor, c)) changed();
}
void ttextcore::setoutsidecolor(int32_t c) {
  if (setifchanged(outsidecolor, c)) changed();
}
void ttextcore::setfontcolor(int32_t c) {
  if (setifchanged(defaulttextcolor, c)) changed();
}
void ttextcore::setsystemscheme(bool on) {
  if (setifchanged(systemscheme, on)) changed();
}
void ttextcore::setselcolor(int32_t c) {
  if (setifchanged(selectioncolor, c)) changed();
}
void ttextcore::setcolor2(int32_t c) {
  if (setifchanged(themecolor2, c)) changed();
}
void ttextcore::setbordercolor(int32_t c) {
  if (setifchanged(pagebordercolor, c)) changed();
}

void ttextcore::setviewwidth(int32_t w) {
  // The width is raised to at least 1 before the comparison, so 0 followed by -5 counts as no
  // change the second time.
  if (!setifchanged(viewwidth, num__max(w, 1))) return;
  docwidth();
  docheight();
  relayoutcaret();
  changed();
}

void ttextcore::setviewheight(int32_t h) {
  if (!setifchanged(viewheight, num__max(h, 1))) return;
  layoutchanged = true;
  repaint = true;
  changed();
}

void ttextcore::setdefaults(const std::string& fontname, int32_t size, int32_t textcolor, int32_t pagecolour,
                            int32_t selcolour, int32_t colour2, int32_t bordercolour) {
  // The font defaults are stored directly, before the colour setters, so they are in place when
  // one of those calls changed(). Altering only the font defaults reports nothing.
  deffontname = fontname;
  deffontsize = size;
  deffontcolor = textcolor;
  setbackcolor(pagecolour);
  setselcolor(selcolour);
  setcolor2(colour2);
  setbordercolor(bordercolour);
}
