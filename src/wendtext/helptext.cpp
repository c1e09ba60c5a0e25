// Help documents: bracketed tags in a loaded text become bold topic titles, paragraph alignment,
// built-in pictures and values of the program's information. Also the word tests and the spell
// pass that selects the next misspelt word.
#include <utility>
#include <vector>

#include "wendgui/gui.h"
#include "wendgui/utils.h"
#include "wendroot/num.h"
#include "wendroot/numtext.h"
#include "wendroot/str.h"
#include "wendroot/textlist.h"
#include "wendroot/txt.h"
#include "wendteps/teps.h"
#include "wendtext/doctypes.h"
#include "wendtext/spell.h"
#include "wendtext/textcore.h"

namespace {

// The information key a value tag stands for ("" for a tag that is not a value tag).
const char* valuekey(const std::string& tag) {
  static const std::pair<const char*, const char*> table[] = {
      {"programurl", "url.software"},     {"nprogram", "url.software"},         {"vprogramurl", "url.software"},
      {"vprogram", "url.software"},       {"programzip", "url.software.zip"},   {"nprogramzip", "url.software.zip"},
      {"vprogramzip", "url.software.zip"}, {"softwareurl", "url.software"},     {"instagramurl", "url.instagram"},
      {"facebookurl", "url.facebook"},    {"mastodonurl", "url.mastodon"},      {"twitterurl", "url.twitter"},
      {"adurl", "url.portal"},            {"adname", "author.name"}};
  for (const auto& e : table)
    if (tag == e.first) return e.second;
  return "";
}

// Tags that raw mode writes back lower-cased in their brackets.
bool rawkept(const std::string& tag) {
  // Tags missing from this list, such as softwareurl or adurl, are replaced by their values in raw
  // mode as well.
  static const char* const kept[] = {"programname", "programversion", "version",     "programurl",
                                     "nprogram",    "programzip",     "nprogramzip", "vprogramurl",
                                     "vprogram",    "vprogramzip"};
  for (const char* k : kept)
    if (tag == k) return true;
  return tag.compare(0, 4, "tep:") == 0;
}

}  // namespace

// One pass from left to right edits the text in place: each complete tag is cut out, its effect
// applied, and next says where scanning resumes. With next left at the tag's start, whatever moved
// into its place is scanned too. A bracketed word that no branch knows gets an empty value and so
// disappears.
void ttextcore::helptext(bool /*webpictures*/, bool raw, const std::string& version, const std::string& name,
                         int32_t /*unused*/, tdynamicstring* topics) {
  // Maps a picture tag as written to the style slot of its first insertion, so a repeated picture
  // shares that slot instead of being encoded again.
  std::vector<std::pair<std::string, int32_t>> cache;
  tstr8* picture = nullptr;
  try {
    // Removes the span a..b (1-based, inclusive) from the three planes.
    const auto cut = [&](int32_t a, int32_t b) {
      // Positions count from 1 but the planes from 0. All three lose the same span, since a
      // character and its two style bytes share one index.
      chars->delrange(a - 1, b - 1);
      stylelo->delrange(a - 1, b - 1);
      stylehi->delrange(a - 1, b - 1);
    };
    // Puts text in at position a in the style slot given by its two bytes.
    const auto put = [&](int32_t a, const std::string& text, uint8_t lo, uint8_t hi) {
      if (text.empty()) return;
      const int64_t l = static_cast<int64_t>(text.size());
      chars->instext(text, a - 1);
      stylelo->instext(std::string(static_cast<size_t>(l), static_cast<char>(lo)), a - 1);
      stylehi->instext(std::string(static_cast<size_t>(l), static_cast<char>(hi)), a - 1);
    };
    int32_t pos = 1, tagstart = 0;
    while (pos <= len()) {
      const uint8_t c = chars->pbytes()[pos - 1];
      if (charkind(c) != 1) {
        ++pos;
        continue;
      }
      if (c == '[') {
        tagstart = pos;
        ++pos;
        continue;
      }
      if (c != ']' || tagstart < 1) {
        ++pos;
        continue;
      }
      // tagstart counts from 1, so used as a 0-based index it names the character after the
      // bracket: for "[t]" at 1 to 3 this reads one byte at index 1.
      const std::string written = chars->gettext(tagstart, pos - tagstart - 1);
      const std::string tag = txt__lower(written);
      const uint8_t lo = stylelo->pbytes()[tagstart - 1], hi = stylehi->pbytes()[tagstart - 1];
      const int32_t s = tagstart;
      int32_t next = s;  // where the scan goes on
      if (raw && (tag == "t" || rawkept(tag))) {
        if (tag != "t") {
          cut(s, pos);
          put(s, "[" + tag + "]", lo, hi);
        }
        next = s + static_cast<int32_t>(tag.size()) + 2;
      } else if (tag == "t") {
        cut(s, pos);
        // The title reaches to the line feed or the document's last character. next stays at s, so
        // tags inside the title are still handled afterwards.
        int32_t end = s;
        const int32_t n = len();
        while (end < n && chars->pbytes()[end - 1] != 10) ++end;
        caret = s;
        anchor = end;
        typing.bold = 1;
        applyformat(2);
        // An entry is the position, a bar and the title. Later tags lie at or after s, so the
        // recorded position keeps pointing at the title, while tags inside it enter the entry
        // unreplaced.
        if (topics && end > s)
          topics->setitem(topics->count, num__inttotext(s) + "|" + chars->gettext(s - 1, end - s));
      } else if (tag == "l" || tag == "c" || tag == "r") {
        cut(s, pos);
        caret = anchor = num__clamp(s, 1, len());
        typing.align = static_cast<uint8_t>(tag == "l" ? 0 : tag == "c" ? 1 : 2);
        alignrange(caret, paraend(caret));
      } else if (tag == "*" || tag.compare(0, 4, "tep:") == 0) {
        cut(s, pos);
        int32_t number = -1;
        if (tag == "*") {
          number = 423;
        } else if (!teps__findname(written.substr(4), number)) {
          number = -1;
        }
        if (number >= 0) {
          int32_t slot = -1;
          for (const auto& e : cache)
            if (e.first == written) slot = e.second;
          if (slot >= 0) {
            // A picture is a zero byte whose slot number is split over the two style planes: slot
            // 300 becomes low 44 and high 1, and 1 * 256 + 44 gives 300 again.
            const uint8_t z = 0, slo = static_cast<uint8_t>(slot & 255), shi = static_cast<uint8_t>(slot >> 8);
            chars->insmem(&z, 0, s - 1);
            stylelo->insmem(&slo, 0, s - 1);
            stylehi->insmem(&shi, 0, s - 1);
          } else {
            if (!picture) picture = str__new();
            picture->clear();
            if (teps__encodeicon(number, text__white, 0x787878, 0, 0, picture, "png") && !picture->empty()) {
              caret = anchor = s;
              insertimagex(picture, number, true, true);
              // The slot is remembered only if a zero byte really stands at s, as the insertion
              // may have put nothing there. Past 1000 entries pictures are still inserted, just
              // not shared.
              if (s <= len() && chars->pbytes()[s - 1] == 0 && cache.size() < 1000)
                cache.emplace_back(written, slotat(s));
            }
          }
        }
      } else {
        std::string value;
        if (tag == "programname") {
          value = name;
          if (value.empty()) doc__appinfo("name", value);
        } else if (tag == "programversion" || tag == "version") {
          value = version;
          if (value.empty()) doc__appinfo("ver", value);
        } else if (*valuekey(tag)) {
          doc__appinfo(valuekey(tag), value);
        }
        cut(s, pos);
        put(s, value, lo, hi);
        // A value is not scanned again: one that holds a tag of its own cannot expand forever.
        next = s + static_cast<int32_t>(value.size());
      }
      pos = num__max(next, 1);
      tagstart = 0;
    }
  } catch (...) {
  }
  // Outside the try, so the picture is freed and the layout renewed even when an exception ended
  // the scan early.
  obj__freeandnil(picture);
  closedoc();
  caret = anchor = 1;
  relayoutall();
  contentchanged();
  changed();
}

// ---- Word tests ----------------------------------------------------------------------------------------

uint8_t ttextcore::charat(int32_t pos) const {
  return pos >= 1 && pos <= len() ? chars->pbytes()[pos - 1] : 0;
}

namespace {

// Byte values from 192 up count as word characters, except 247.
bool wordbyte(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 192 && c <= 246) ||
         c >= 248;
}

}  // namespace

bool ttextcore::wordbreakx(int32_t pos, int32_t depth, bool hyphenbreaks) {
  const uint8_t c = charat(pos);
  if (pos < 1 || pos > len() || charkind(c) != 1) return true;
  if (wordbyte(c)) return false;
  if (c == '-') return hyphenbreaks;
  // An apostrophe belongs to a word only when both neighbours do: it joins in "don't" but not at
  // the start of "'tis". Two in a row would ask about each other without end, so depth stops them
  // and they count as a break.
  if (c == '\'') {
    if (depth >= 3) return true;
    return wordbreakx(pos - 1, depth + 1, hyphenbreaks) || wordbreakx(pos + 1, depth + 1, hyphenbreaks);
  }
  return true;
}

bool ttextcore::inwordx(int32_t pos, int32_t depth) { return wordbreakx(pos, depth, true); }

void ttextcore::wordspan(int32_t pos, bool hyphenbreaks, int32_t& first, int32_t& last, std::string& text) {
  first = -1;
  last = 0;
  text.clear();
  const int32_t n = len();
  if (n < 1) return;
  // Starting one before pos lets a caret just behind a word find that word: in "cat dog", pos 4
  // gives "cat" and pos 5 steps over the space to "dog".
  int32_t p = num__clamp(pos - 1, 1, n);
  if (wordbreak(p, hyphenbreaks)) ++p;
  if (p > n || wordbreak(p, hyphenbreaks)) return;
  first = p;
  for (int32_t i = 0; i < 500 && first > 1 && !wordbreak(first - 1, hyphenbreaks); ++i) --first;
  last = p;
  for (int32_t i = 0; i < 500 && last < n && !wordbreak(last + 1, hyphenbreaks); ++i) ++last;
  text = chars->gettext(first - 1, last - first + 1);
}

// ---- Spell pass -----------------------------------------------------------------------------------------

void ttextcore::spellcheck() {
  // The first round tests "well-known" as one word. If such a word fails, a second round from the
  // same caret treats hyphens as breaks and tests the parts.
  bool hyphens = false;
  for (int32_t round = 0; round < 2; ++round) {
    const int32_t n = len();
    if (n < 1) break;
    int32_t start = num__clamp(caret - 1, 1, n);
    if (wordbreak(start, hyphens)) ++start;
    // The word at start counts as already entered, so testing begins with the next one.
    bool inside = start <= n && !wordbreak(start, hyphens);
    bool restart = false;
    for (int32_t p = start + 1; p <= n; ++p) {
      const bool word = !wordbreak(p, hyphens);
      if (word && !inside) {
        int32_t f = 0, l = 0;
        std::string w;
        // wordspan looks at the position before the one it is given, so p + 1 makes it take the
        // word that begins at p.
        wordspan(p + 1, hyphens, f, l, w);
        if (!w.empty() && spell__misspelt(w)) {
          if (!hyphens && w.find('-') != std::string::npos) {
            hyphens = true;
            restart = true;
            break;
          }
          setcaret(p);
          setselto(l + 1);
          spelllastword = w;
          return;
        }
      }
      inside = word;
    }
    if (!restart) break;
  }
  spelllastword.clear();
  gui__showmessage("Speller", "Spell check complete");
}
