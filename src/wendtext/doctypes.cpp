/*
 * Starts and stops the text unit, answers its information keys, describes the document types and
 * turns single Windows-1252 bytes into HTML. The shell reaches the start, stop and information
 * routines through the table that doc__installhooks fills; stopping does nothing unless a start
 * has set the shared flag. Type lookups by name walk the same table that lookups by row read.
 * Merging uses a temporary engine: each usable input is loaded at the end of what is already
 * there, and the sum is saved once in the wanted format.
 */
#include "wendtext/doctypes.h"

#include "wendio/sniff.h"
#include "wendroot/num.h"
#include "wendroot/numtext.h"
#include "wendroot/str.h"
#include "wendroot/txt.h"
#include "wendshell/hooks.h"
#include "wendshell/info.h"
#include "wendtext/spell.h"
#include "wendtext/textcore.h"
#include "wendtext/undofiles.h"
#include "wendzip/zip.h"

namespace {

bool g_started = false;

struct tdocrow {
  const char* ext;
  int32_t level;
};
// The row count also stands as 0..9 in doc__doctypetable and as 10 in doc__doctype, so a new row
// means changing all three. doc__doctype returns the first match.
constexpr tdocrow kRows[10] = {{"yrd", 1}, {"ywd", 2}, {"rtf", 2}, {"udoc", 2}, {"txt", 0},
                               {"tpub", 0}, {"dic", 0}, {"html", 0}, {"htm", 0}, {"xml", 0}};

// Named entities of 128..159 (empty: numeric) and the Latin-1 names of 161..255.
const char* const kUpperNames[32] = {"euro",   nullptr,  "sbquo",  "fnof",   "bdquo",  "hellip", "dagger", "Dagger",
                                     "circ",   "permil", "Scaron", "lsaquo", "OElig",  nullptr,  nullptr,  nullptr,
                                     nullptr,  "lsquo",  "rsquo",  "ldquo",  "rdquo",  "bull",   "ndash",  "mdash",
                                     "tilde",  "trade",  "scaron", "rsaquo", "oelig",  nullptr,  nullptr,  "Yuml"};
// Indexed by value - 161: 161 gives "iexcl", 233 gives entry 72, "eacute", and 255 gives the last
// entry, 94. An entry added or removed would shift all names after it.
const char* const kLatin1Names[95] = {
    "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",
    "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34",
    "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave",
    "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve",
    "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",
    "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",
    "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",
    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave", "uacute",
    "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

// The largest document a compressed merge input may inflate to.
constexpr int64_t kMergeInflateCap = int64_t(256) * 1024 * 1024;

}  // namespace

void doc__textstart() {
  g_started = true;
  doc__installengine();
  undo__sweepstale();
}

void doc__textstop() {
  if (!g_started) return;
  try {
    // Cleared before the work, so a second stop does nothing even if this one ends in an
    // exception.
    g_started = false;
    spell__unload();
    undo__sweepown();
  } catch (...) {
  }
}

bool doc__textstarted() { return g_started; }

void doc__textinfo(const std::string& key, std::string& value) {
  value.clear();
  const std::string k = txt__lower(key);
  // The prefix is nine characters long and compared after lowering, so "WendText.Ver" leaves
  // "ver". Unknown keys return with the value already emptied.
  if (k.size() < 9 || k.compare(0, 9, "wendtext.") != 0) return;
  const std::string rest = k.substr(9);
  if (rest == "ver")
    value = "4.00.7710";
  else if (rest == "date")
    value = "19nov2026";
  else if (rest == "name")
    value = "Text";
}

void doc__appinfo(const std::string& key, std::string& value) { app__infochain(key, value); }

void doc__installhooks(app__hooktable& t) {
  t.textstart = &doc__textstart;
  t.textstop = &doc__textstop;
  t.textinfo = &doc__textinfo;
}

// Zero and negative sizes also come out as 4.
int32_t doc__clampfontsize(int32_t size) { return size <= 3 ? 4 : size > 300 ? 300 : size; }

// The special cases go first, then the two name tables, then plain ASCII. So 128 gives "&euro;",
// 129 has no name and gives "&#129;", 233 gives "&eacute;" and 65 gives "A". A space turns into
// "&nbsp;" only when nobreak is set.
void doc__htmlentity(int32_t value, bool nobreak, std::string& text) {
  text.clear();
  if (value < 0 || value > 255) return;
  switch (value) {
    case 9: text = "&#9;"; return;
    case 32: text = nobreak ? "&nbsp;" : " "; return;
    case 34: text = "&quot;"; return;
    case 38: text = "&amp;"; return;
    case 39: text = "&#39;"; return;
    case 60: text = "&lt;"; return;
    case 62: text = "&gt;"; return;
    // The pages are ASCII labelled UTF-8: Z and z with caron, which HTML 4 names no entity for, go
    // as numeric references, never as raw bytes.
    case 142: text = "&#381;"; return;
    case 158: text = "&#382;"; return;
    // Must be caught here: the Latin-1 table starts at 161, and neither range test below covers
    // 160.
    case 160: text = "&nbsp;"; return;
    default: break;
  }
  if (value >= 128 && value < 160) {
    const char* n = kUpperNames[value - 128];
    text = n ? std::string("&") + n + ";" : "&#" + num__inttotext(value) + ";";
    return;
  }
  if (value >= 161) {
    text = std::string("&") + kLatin1Names[value - 161] + ";";
    return;
  }
  // Only values below 128 get this far; controls other than tab, such as 10, are passed through as
  // they are.
  text.assign(1, static_cast<char>(value));
}

bool doc__doctypetable(int32_t row, std::string& extension, bool& supported, int32_t& level) {
  extension.clear();
  supported = false;
  level = 0;
  if (row < 0 || row > 9) return false;
  extension = kRows[row].ext;
  supported = true;
  level = kRows[row].level;
  return true;
}

bool doc__doctype(const std::string& extension, bool& supported, int32_t& level) {
  std::string e;
  for (int32_t row = 0; row < 10; ++row) {
    doc__doctypetable(row, e, supported, level);
    if (txt__equalnocase(e, extension)) return true;
  }
  // Each probe overwrote both outputs, so after a miss they still hold the last row's values.
  supported = false;
  level = 0;
  return false;
}

bool doc__isdoctype(const std::string& extension) {
  bool supported = false;
  int32_t level = 0;
  return doc__doctype(extension, supported, level);
}

// Joins the inputs in one temporary engine, so their formats may differ from each other and from
// the output's; every one is sniffed on loading.
bool doc__merge(tstr8* first, tstr8* second, tstr8* third, tstr8* output, const std::string& format,
                const std::string& separator2, const std::string& separator3) {
  // The output is cleared before the inputs are read, so an input that is also the output would be
  // lost.
  if (!output || output == first || output == second || output == third) return false;
  if (!first && !second && !third) return false;
  ttextcore* core = nullptr;
  tstr8* work = nullptr;
  bool ok = false;
  try {
    core = doc__newtextcore();
    work = str__new();
    // Jumps to the handler below, so that whichever of the two objects was made is still freed.
    if (!core || !work) throw 0;
    output->clear();
    std::string fmt = txt__lower(format);
    if (!ttextcore::isdoctype(fmt)) fmt = "ywd";
    tstr8* inputs[3] = {first, second, third};
    const std::string* separators[3] = {nullptr, &separator2, &separator3};
    for (int32_t i = 0; i < 3; ++i) {
      tstr8* in = inputs[i];
      // A missing input, or one of at most one byte, is passed over together with its separator.
      if (!in || in->len64() <= 1) continue;
      // An engine holding no more than its closing line feed has nothing to separate: when the
      // first input is missing, the second gets no separator before it.
      if (i > 0 && core->len() > 1 && !separators[i]->empty()) {
        work->settext(*separators[i]);
        core->loadx(work, "", 2);
      }
      work->clear();
      // A copy, because the decompression works in place and the caller's input must stay as it
      // is.
      work->addstr8(in);
      std::string code;
      io__sniff(work, code);
      if (code == "ZIP" && !zip__decompress(work, kMergeInflateCap)) continue;
      // Position len() is the last character, so the next text goes in before the closing line
      // feed: with "abc\n" the caret is 4 and the insertion index 3. Mode 2 writes no undo
      // records, which this temporary engine has no use for.
      core->setcaret(core->len());
      core->loadx(work, "", 2);
    }
    ok = core->savetobuffer(output, fmt);
  } catch (...) {
    ok = false;
  }
  obj__freeandnil(work);
  obj__freeandnil(core);
  return ok;
}

bool doc__merge2(tstr8* first, tstr8* second, tstr8* output, const std::string& format,
                 const std::string& separator) {
  return doc__merge(first, second, nullptr, output, format, separator, "");
}
