// Colour schemes: the "col2" and "(col3" texts, brightening, pasted-text extraction, the built-in
// scheme list and the resolution of a scheme name into the appearance sets.
#include <cmath>
#include <unordered_set>
#include <vector>

#include "wendgui/gui.h"
#include "wendgui/looks.h"
#include "wendgui/schemedata.inc"
#include "wendimg/colours.h"
#include "wendio/files.h"
#include "wendroot/numtext.h"
#include "wendroot/str.h"
#include "wendroot/txt.h"
#include "wendroot/vars8.h"

namespace {

// Every known code in ascending order: the canonical text's entries.
const int32_t kcodes[] = {1,   2,   50,  51,  52,  53,  54,  55,  56,  57,  58,  100, 101,
                          102, 103, 104, 105, 106, 107, 108, 200, 201, 202, 203, 204, 205};

// One registered scheme. The block is pointed at and not copied, so it has to outlive the list.
struct builtin {
  std::string name;
  const uint8_t* block;
  int32_t brightness;
  std::string lower;  // the name in lower case, for lookups
};
// In order of registration, which is also the index color__schemename takes. No two entries share
// a lower-case name.
std::vector<builtin> g_list;
std::string g_defaulttext;
bool g_defaultmade = false;

// The fallback default scheme.
const uint8_t* black3block() { return color__schemeblock_black3; }

// "col2" text of an 84-byte block, colours brightened.
std::string blocktext(const uint8_t* block, int32_t brightness) {
  // Skips the first four bytes, then reads groups of four: a code and three channels. That makes
  // 20 entries of 12 digits, 244 characters with the head. Only the channels are brightened, never
  // the code.
  std::string out = "col2";
  for (int i = 4; i < 84; i += 4) {
    color__threedigits(block[i], out);
    for (int k = 1; k <= 3; ++k) color__threedigits(color__brighten(block[i + k], brightness), out);
  }
  return out;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

int32_t group3(const std::string& text, size_t pos) {
  // Three digits, as every written scheme has them, are read in place (a start reads some
  // thousands of groups); anything else goes through the general reading.
  if (pos + 3 <= text.size() && digit(text[pos]) && digit(text[pos + 1]) && digit(text[pos + 2])) {
    const int32_t v = (text[pos] - '0') * 100 + (text[pos + 1] - '0') * 10 + (text[pos + 2] - '0');
    return v > 255 ? 255 : v;
  }
  // Reads what it can and clamps to 0..255, as the quick path does when it turns "300" into 255.
  int32_t v = num__texttoint(text.substr(pos, 3));
  return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// The first entry of a "col2" text with that code.
bool findentry(const std::string& text, int32_t code, int32_t& colour) {
  // Entries have a fixed width of 12 digits from position 4, and an incomplete tail is ignored.
  // "col2050255128000" holds code 50 with 255, 128, 0. When nothing matches, colour keeps its
  // value, which lets callers put a default there first.
  if (text.size() <= 3 || text.compare(0, 4, "col2") != 0) return false;
  for (size_t p = 4; p + 12 <= text.size(); p += 12) {
    if (group3(text, p) != code) continue;
    colour = rgb__make(uint8_t(group3(text, p + 3)), uint8_t(group3(text, p + 6)), uint8_t(group3(text, p + 9)));
    return true;
  }
  return false;
}

bool isalnum7(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The colour field of a set that a scheme code addresses (code modulo 50: 0 to 8).
int32_t& setfieldref(int32_t code, tvirtualinfo* s) {
  // Codes 53 and 103 both leave 3 and so reach hovercolor; the caller picks the standard or title
  // set. Codes 1 and 2, the frame colours, must not come through here, as they would hit other
  // fields.
  switch (code % 50) {
    case 0: return s->backgroundcolor;
    case 1: return s->edgecolor;
    case 2: return s->highlightcolor;
    case 3: return s->hovercolor;
    case 4: return s->textcolor;
    case 5: return s->texthighlightcolor;
    case 6: return s->textdisablecolor;
    case 7: return s->disablecolor;
    default: return s->disableedgecolor;
  }
}

// The cast only allows sharing setfieldref; the field is read and returned by value, so the const
// set is not changed.
int32_t setfield(int32_t code, const tvirtualinfo* s) { return setfieldref(code, const_cast<tvirtualinfo*>(s)); }

// A file scheme's name must stay inside the schemes folder: no separator, drive or "..".
bool safefilename(const std::string& name) {
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return false;
  if (name.find(':') != std::string::npos || name.find("..") != std::string::npos) return false;
  return true;
}

// Scratch state while the list is built: the lower-cased names taken so far.
std::unordered_set<std::string>* g_building = nullptr;  // lower-case names taken so far

}  // namespace

bool color__barename(const std::string& name) { return safefilename(name); }

// ---- Values ------------------------------------------------------------------------------------------
const std::string& color__defaultschemetext() {
  // Made once and cached until color__testreset. If the configured name is empty or unknown,
  // color__builtinscheme supplies the black3 block.
  if (!g_defaultmade) {
    g_defaultmade = true;
    std::string info;
    gui__infovalue("color.name", info);
    int32_t brightness = 0;
    std::string text;
    color__builtinscheme("?" + info, true, brightness, text);
    // Canonical form of the built-in entry: the generator codes take their defaults.
    std::string canon = "col2";
    // The default is loaded first and the scheme's own entry then replaces it if there is one. All
    // 26 known codes end up in the text, which color__schemevalue relies on for its last lookup.
    for (int32_t code : kcodes) {
      int32_t c = 0;
      color__codedefault(code, c);
      findentry(text, code, c);
      color__schemeentry(code, c, canon, 0);
    }
    g_defaulttext = canon;
  }
  return g_defaulttext;
}

// Looks in the text first, then in the default scheme. An unknown code fails at once.
bool color__schemevalue(const std::string& text, int32_t code, int32_t& colour) {
  if (!color__codedefault(code, colour)) return false;
  if (findentry(text, code, colour)) return true;
  return findentry(color__defaultschemetext(), code, colour);
}

uint8_t color__brighten(int32_t channel, int32_t percent) {
  if (percent == 0) return uint8_t(channel < 0 ? 0 : (channel > 255 ? 255 : channel));
  const int32_t p = percent < -100 ? -100 : (percent > 100 ? 100 : percent);
  // The change is a share of the channel's own value, so zero is treated as 1 to let it move at
  // all. Examples: 100 at +30 gives 130, 200 at +30 gives 260 and is cut to 255, and 0 at +100
  // gives 2.
  const double x = channel == 0 ? 1.0 : double(channel);
  const double r = std::nearbyint(x + p * 0.01 * x);
  return uint8_t(r < 0 ? 0 : (r > 255 ? 255 : r));
}

void color__threedigits(int32_t value, std::string& out) {
  if (value >= 0 && value <= 999) {
    const char d[3] = {char('0' + value / 100), char('0' + value / 10 % 10), char('0' + value % 10)};
    out.append(d, 3);
    return;
  }
  // Values outside 0..999 can come out longer than three characters, which would break the fixed
  // entry width. The callers here pass 0..255.
  std::string d = std::to_string(value);
  while (d.size() < 3) d.insert(0, "0");
  out += d;
}

// Appends exactly 12 digits, lowest colour byte first: code 50 with colour 0x0080FF becomes
// "050255128000". Bits above the low 24 are dropped.
void color__schemeentry(int32_t code, int32_t colour, std::string& out, int32_t brightness) {
  color__threedigits(code < 0 ? 0 : (code > 255 ? 255 : code), out);
  for (int shift = 0; shift <= 16; shift += 8) {
    int32_t b = (colour >> shift) & 0xFF;
    if (brightness != 0) b = color__brighten(b, brightness);
    color__threedigits(b, out);
  }
}

void color__setschemevalueex(const std::string& text, int32_t code, int32_t colour, std::string& out,
                             int32_t brightness) {
  // Rebuilds the whole text in a local, so text and out may be the same string, as several callers
  // have it. Codes not in kcodes are lost and missing ones are filled in.
  std::string r = "col2";
  for (int32_t k : kcodes) {
    int32_t c = 0;
    // A colour below zero becomes 0 and one above 0xFFFFFF becomes 0xFFFFFF. A code that is not in
    // the list, such as -1, replaces nothing.
    if (k == code)
      c = colour < 0 ? 0 : (colour > 0xFFFFFF ? 0xFFFFFF : colour);
    else
      color__schemevalue(text, k, c);
    color__schemeentry(k, c, r, brightness);
  }
  out = r;
}

void color__setschemevalue(const std::string& text, int32_t code, int32_t colour, std::string& out) {
  color__setschemevalueex(text, code, colour, out, 0);
}

void color__tocol3(const std::string& text, std::string& out) {
  std::string r = "(col3";
  for (int32_t k : kcodes) {
    if (!color__iscol3code(k)) continue;
    int32_t c = 0;
    if (!color__schemevalue(text, k, c)) continue;
    std::string hex;
    rgb__tohex(c, false, hex);
    r += txt__lower(hex);
    static const char* digits = "0123456789abcdef";
    // The code follows its colour as two hex digits, so code 58 ends an entry with "3a".
    r += digits[(k >> 4) & 15];
    r += digits[k & 15];
  }
  out = r + ")";
}

// Picks the letters of "col2" in order, skipping whatever lies between, then keeps digits only:
// "C-o l2: 001,255" becomes "col2001255". Text that never completes the head gives an empty
// string.
void color__compactscheme(const std::string& text, std::string& out) {
  const std::string t = txt__lower(text);
  std::string kept;
  static const char prefix[] = "col2";
  size_t stage = 0;
  for (char c : t) {
    if (stage < 4) {
      if (c == prefix[stage]) {
        kept += c;
        ++stage;
      }
    } else if (c >= '0' && c <= '9') {
      kept += c;
    }
  }
  out = kept.size() > 3 ? kept : std::string();
}

bool color__parseschemeex(const std::string& text, int32_t brightness, std::string& out) {
  const std::string t = text.substr(0, 5000);
  std::string r;
  bool result = false;
  // Starts from the colours now in use. They are the answer when nothing usable is found, and they
  // fill the codes that a "col3" text does not name.
  color__schemefromsets(&standardset, &titleset, generatorcolors, r);
  if (t.size() >= 4) {
    std::string cand;
    size_t start = 0, end = t.size();
    // A bracket decides where the scheme starts, and without one the first letter c does. A
    // missing closing bracket means reading to the end.
    const size_t open = t.find('(');
    if (open != std::string::npos) {
      start = open;
      const size_t close = t.find(')', open + 1);
      if (close != std::string::npos) end = close;
    } else {
      const size_t c1 = t.find_first_of("cC");
      start = c1 == std::string::npos ? t.size() : c1;
    }
    for (size_t i = start; i < end; ++i)
      if (isalnum7(t[i])) cand += t[i];
    const std::string head = txt__lower(cand.substr(0, 4));
    if (head == "col2") {
      r = cand;
      result = true;
    } else if (head == "col3") {
      for (size_t p = 4; p + 8 <= cand.size(); p += 8) {
        // Eight hex digits per entry, with the code in the top byte and the colour in the low
        // three. Codes that do not belong to the "col3" form are skipped.
        const int32_t v = rgb__fromtext(cand.substr(p, 8), 0, 0);
        const int32_t code = (v >> 24) & 0xFF;
        if (!color__iscol3code(code)) continue;
        color__setschemevalue(r, code, v & 0xFFFFFF, r);
        result = true;
      }
    }
  }
  // Code -1 matches no entry, so this call only brightens every colour.
  if (brightness != 0) color__setschemevalueex(r, -1, 0, r, brightness);
  color__compactscheme(r, out);
  return result;
}

bool color__parsescheme(const std::string& text, std::string& out) { return color__parseschemeex(text, 0, out); }

void color__schemefromsets(const tvirtualinfo* standard, const tvirtualinfo* title, const int32_t* generators,
                           std::string& out) {
  out.clear();
  if (standard) {
    color__setschemevalue(out, 1, standard->framecolor, out);
    color__setschemevalue(out, 2, standard->framecolor2, out);
    for (int32_t k = 50; k <= 58; ++k) color__setschemevalue(out, k, setfield(k, standard), out);
  }
  if (title) {
    // Codes 1 and 2 are shared by both sets, so when both are given the title's frame colours,
    // written last, are the ones that stay.
    color__setschemevalue(out, 1, title->framecolor, out);
    color__setschemevalue(out, 2, title->framecolor2, out);
    for (int32_t k = 100; k <= 108; ++k) color__setschemevalue(out, k, setfield(k, title), out);
  }
  if (generators)
    for (int32_t k = 200; k <= 205; ++k) color__setschemevalue(out, k, generators[k - 200], out);
}

// Codes missing from the text come from the default scheme, so an empty text applies that scheme
// whole. A null target is skipped; generators needs room for six values.
void color__setsfromscheme(const std::string& text, tvirtualinfo* standard, tvirtualinfo* title, int32_t* generators) {
  auto value = [&](int32_t code) {
    int32_t c = 0;
    color__schemevalue(text, code, c);
    return c;
  };
  for (tvirtualinfo* s : {standard, title}) {
    if (!s) continue;
    s->framecolor = value(1);
    s->framecolor2 = value(2);
    // The standard set owns codes 50 to 58 and the title set 100 to 108, while both take the same
    // frame colours.
    const int32_t base = s == standard ? 50 : 100;
    for (int32_t k = base; k <= base + 8; ++k) setfieldref(k, s) = value(k);
  }
  if (generators)
    for (int32_t k = 200; k <= 205; ++k) generators[k - 200] = value(k);
}

// ---- The built-in list -------------------------------------------------------------------------------
void color__addbuiltinscheme(const std::string& name, const uint8_t* block, int32_t brightness) {
  // Works only while color__buildschemes has g_building set; at other times the call does nothing.
  if (!g_building || !block || name.empty() || int32_t(g_list.size()) >= color__maxbuiltin) return;
  auto taken = [&](const std::string& n) { return g_building->count(txt__lower(n)) > 0; };
  std::string unique = name;
  if (taken(unique)) {
    unique.clear();
    // A taken name gets the first free number from 2 to 51, compared without case. A pair
    // registered as "Sea" becomes "Sea" at brightness 0 and "Sea 2" at +30 if both names are free.
    // With all of them taken the scheme is dropped.
    for (int i = 2; i <= 51 && unique.empty(); ++i)
      if (!taken(name + " " + std::to_string(i))) unique = name + " " + std::to_string(i);
    if (unique.empty()) return;
  }
  std::string lower = txt__lower(unique);
  g_building->insert(lower);
  g_list.push_back(
      builtin{unique, block, brightness < -100 ? -100 : (brightness > 100 ? 100 : brightness), std::move(lower)});
}

void color__addbuiltinschemepair(const std::string& name, const uint8_t* block) {
  color__addbuiltinscheme(name, block, 0);
  color__addbuiltinscheme(name, block, 30);
}

void color__buildschemes() {
  if (!g_list.empty()) return;
  std::unordered_set<std::string> names;
  // Points at a local set, so it must be null again before this function returns. The catch
  // ensures that even if an entry throws, and the schemes added so far remain.
  g_building = &names;
  try {
    for (const tschemesource& s : color__builtinschemesources) {
      if (s.pair)
        color__addbuiltinschemepair(s.name, s.block);
      else
        color__addbuiltinscheme(s.name, s.block, s.brightness);
    }
  } catch (...) {
  }
  g_building = nullptr;
}

int32_t color__schemecount() { return int32_t(g_list.size()); }

// Does not build the list: before color__buildschemes has run, the count is 0 and every index
// fails.
bool color__schemename(int32_t index, std::string& name) {
  if (index < 0 || index >= int32_t(g_list.size())) return false;
  name = g_list[size_t(index)].name;
  return true;
}

// Expects the name without its leading "?". On failure block and brightness are left as they were.
bool color__findbuiltinscheme(const std::string& name, const uint8_t*& block, int32_t& brightness) {
  if (name.empty() || g_list.empty()) return false;
  const std::string l = txt__lower(name);
  for (const builtin& b : g_list)
    if (b.lower == l) {
      block = b.block;
      brightness = b.brightness;
      return true;
    }
  return false;
}

void color__builtinscheme(const std::string& name, bool asdigits, int32_t& brightness, std::string& text) {
  color__buildschemes();
  const uint8_t* block = nullptr;
  brightness = 0;
  // A name without the leading "?" or one not in the list falls back to black3 at brightness 0, so
  // text is filled in either case.
  if (!(name.size() > 1 && name[0] == '?' && color__findbuiltinscheme(name.substr(1), block, brightness))) {
    block = black3block();
    brightness = 0;
  }
  // The digits already include the brightness. The raw 84 bytes do not, so their reader has to
  // apply the returned value.
  if (asdigits)
    text = blocktext(block, brightness);
  else
    text.assign(reinterpret_cast<const char*>(block), 84);
}

// ---- Resolution ----------------------------------------------------------------------------------------
bool color__schemebyname(const std::string& name, tvirtualinfo* standard, tvirtualinfo* title, int32_t* generators) {
  // With no targets at all, the call only asks whether the name resolves, and neither file nor
  // store text is read.
  const bool checkonly = !standard && !title && !generators;
  std::string text;
  bool result = false;
  std::string n = name;
  // Only "?default" uses the second pass, to resolve the configured name. If that is "default"
  // again, the second pass settles on black3 instead of looping.
  for (int pass = 0; pass < 2; ++pass) {
    const std::string l = txt__lower(n);
    if (l.empty()) {
      result = false;
    } else if (l[0] != '?') {
      if (!safefilename(n)) {
        result = false;
      } else {
        // A name without "?" is a file in the schemes folder.
        const std::string path = gui__folder("schemes") + n + ".ycs";
        if (checkonly) {
          result = io__fileexists(path);
        } else {
          tstr8* b = str__new();
          std::string err;
          result = io__readfile(path, b, err);
          if (result) text = str__text(b);
          obj__freeandnil(b);
        }
      }
    } else if (l == "?") {
      result = false;
    } else if (l.compare(0, 7, "?custom") == 0) {
      const int32_t slot = num__texttoint(l.substr(7));
      // Slots 0 to 9 exist, so "?custom12" fails. This test comes before the built-in lookup and
      // takes every name that begins with "?custom".
      result = slot >= 0 && slot <= 9;
      if (result && !checkonly && gui__sysstore()) text = gui__sysstore()->gettext(l);
    } else if (l == "?paste_and_use") {
      result = true;
      if (!checkonly && gui__sysstore()) text = gui__sysstore()->gettext("?paste_and_use");
    } else if (l == "?default") {
      std::string info;
      gui__infovalue("color.name", info);
      if (!info.empty() && pass == 0) {
        n = "?" + info;
        continue;
      }
      text = blocktext(black3block(), 0);
      result = true;
    } else {
      int32_t brightness = 0;
      // Counts as resolved even for an unknown name, because black3 then stands in.
      color__builtinscheme(n, true, brightness, text);
      result = true;
    }
    break;
  }
  // Runs after a failed lookup too: text is then empty and the targets receive the default
  // scheme's colours.
  if (!checkonly) color__setsfromscheme(text, standard, title, generators);
  return result;
}

void color__testreset() {
  // The default text is derived from this list, so both go together; the next color__builtinscheme
  // call builds the list again.
  g_list.clear();
  g_defaulttext.clear();
  g_defaultmade = false;
}
