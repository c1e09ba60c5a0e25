/*
 * Keeps three word lists, read from files in the settings folder, and decides whether a token of
 * text is misspelt. A token first passes spell__isword, which sets aside numbers, ordinals and
 * address schemes; the rest is looked up in the active lists in order, and the first hit wins.
 * Lists are made on the first lookup, and changed ones are written back by spell__unload. Each
 * list holds words and their hashes side by side, with a sorted index that find builds when
 * needed. A version number lets callers tell when answers they have kept are out of date.
 */
#include "wendtext/spell.h"

#include <algorithm>

#include "wendio/files.h"
#include "wendio/folders.h"
#include "wendroot/hash.h"
#include "wendroot/list.h"
#include "wendroot/num.h"
#include "wendroot/numtext.h"
#include "wendroot/str.h"
#include "wendroot/textlist.h"
#include "wendroot/track.h"
#include "wendroot/txt.h"

namespace {

const char* const kFiles[3] = {"main.dic", "sup1.dic", "sup2.dic"};
tspell* g_lists[3] = {nullptr, nullptr, nullptr};
bool g_active[3] = {true, true, true};
int32_t g_choicekey = 0;
int32_t g_version = -1;
constexpr int32_t kGrowStep = 16384;

}  // namespace

// ---- One list ---------------------------------------------------------------------------------------

void tspell::create(bool isreadonly, const std::string& name) {
  if (classis("tspell")) track__add(track__spell, 1);
  tobjectex::create();
  count = loadcount = 0;
  readonly = isreadonly;
  loaded = changedflag = false;
  filename = name;
  if (filename.empty()) {
    io__settingsfolder(filename);
    filename += "main.dic";
  }
  words = obj__make<tdynamicstring>();
  hashes = obj__make<tdynamicinteger>();
  if (!words || !hashes) throw std::bad_alloc();
  // Word lists run to a hundred thousand entries: grow in large steps.
  words->setgrowstep(kGrowStep);
  hashes->setgrowstep(kGrowStep);
  // Must come last, as it fills words and hashes. Its result is not checked: a failed read leaves
  // a usable empty list with loaded false.
  load();
}

void tspell::destroy() {
  obj__freeandnil(words);
  obj__freeandnil(hashes);
  if (classis("tspell")) track__add(track__spell, -1);
  tobjectex::destroy();
}

// Word and hash must change together, since find and text go by the hash. The index is not
// touched, so callers must reset indexed_, as settext and add do.
void tspell::setentry(int32_t index, const std::string& word) {
  words->setitem(index, word);
  hashes->setitem(index, txt__hash32(word));
}

void tspell::clear() {
  // Blanks the slots as well as resetting count, so that no old words stay behind it.
  for (int32_t i = 0; i < count; ++i) {
    words->setitem(i, std::string());
    hashes->setitem(i, 0);
  }
  count = 0;
  indexed_ = false;
  index_.clear();
}

// Replaces the contents with one word per line, taken as they stand: only empty lines are dropped,
// with no trimming, sorting or check for repeats. add() is the stricter way in.
bool tspell::settext(const std::string& text) {
  try {
    clear();
    tdynamicstring* lines = obj__make<tdynamicstring>();
    if (!lines) return false;
    lines->setgrowstep(kGrowStep);
    lines->settext(text);
    for (int32_t i = 0; i < lines->count; ++i) {
      const std::string w = lines->getitem(i);
      if (w.empty()) continue;
      setentry(count++, w);
    }
    obj__freeandnil(lines);
    indexed_ = false;
    return true;
  } catch (...) {
    return false;
  }
}

void tspell::text(std::string& out) const {
  out.clear();
  for (int32_t i = 0; i < count; ++i)
    if (hashes->getitem(i) != 0) {
      out += words->getitem(i);
      out += "\r\n";
    }
}

// Gives 0 to 25 for a first letter in either case, so "Bee" and "bee" both go to 1. Empty words
// and other first bytes, such as digits or accented letters in UTF-8, share 26.
int32_t spell__bucket(const std::string& word) {
  if (word.empty()) return 26;
  const uint8_t c = static_cast<uint8_t>(word[0]);
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a';
  return 26;
}

// Replaces the list too, rather than adding to it. Words are trimmed, and one is kept only if the
// name list for its first letter accepts it; splitting them over 27 lists keeps each of those
// short.
bool tspell::add(const std::string& text, bool sort) {
  tdynamicnamelist* buckets[27] = {};
  tdynamicstring* kept = nullptr;
  tdynamicstring* lines = nullptr;
  bool ok = false;
  try {
    clear();
    lines = obj__make<tdynamicstring>();
    kept = obj__make<tdynamicstring>();
    if (!lines || !kept) throw 0;
    lines->setgrowstep(kGrowStep);
    kept->setgrowstep(kGrowStep);
    lines->settext(text);
    for (auto& b : buckets) {
      b = obj__make<tdynamicnamelist>();
      if (!b) throw 0;
    }
    int32_t n = 0;
    for (int32_t i = 0; i < lines->count; ++i) {
      const std::string w = txt__trim(lines->getitem(i));
      if (!w.empty() && buckets[spell__bucket(w)]->add(w)) kept->setitem(n++, w);
    }
    if (sort) kept->sort(true);
    // getsorted reads in sorted order, getitem in the order of the text; n counts only the words
    // kept.
    for (int32_t i = 0; i < n; ++i) setentry(count++, sort ? kept->getsorted(i) : kept->getitem(i));
    ok = true;
  } catch (...) {
    ok = false;
  }
  // Outside the try, so the helper lists are freed on failure as well.
  for (auto& b : buckets) obj__freeandnil(b);
  obj__freeandnil(kept);
  obj__freeandnil(lines);
  indexed_ = false;
  return ok;
}

bool tspell::load() {
  if (readonly) return false;
  try {
    if (!io__fileexists(filename)) {
      // A missing file counts as an empty list that did load, so save may create it later.
      loaded = true;
      return true;
    }
    tstr8* b = str__new();
    std::string error;
    const bool ok = b && io__readfile(filename, b, error);
    if (ok) {
      settext(b->text());
      changedflag = false;
      ++loadcount;
      loaded = true;
    } else {
      clear();
      // Keeps save from writing an empty list over a file that exists but could not be read.
      loaded = false;
    }
    obj__freeandnil(b);
    return ok;
  } catch (...) {
    return false;
  }
}

bool tspell::save() {
  if (readonly || !loaded) return false;
  try {
    std::string t;
    text(t);
    std::string error;
    if (!io__writetextfile(filename, t, error)) return false;
    changedflag = false;
    return true;
  } catch (...) {
    return false;
  }
}

bool tspell::changed() const { return loaded && changedflag && !readonly; }

void tspell::reindex() {
  index_.clear();
  index_.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) index_.emplace_back(hashes->getitem(i), i);
  // Pairs sort by hash and then by position, so entries with the same hash stay in list order.
  std::sort(index_.begin(), index_.end());
  indexed_ = true;
}

bool tspell::find(const std::string& word, int32_t& index) {
  index = -1;
  if (count <= 0 || word.empty()) return false;
  try {
    // The same answer as a scan in list order that compares hashes first: the entries of one hash
    // are kept in list order.
    if (!indexed_) reindex();
    const int32_t h = txt__hash32(word);
    // Positions start at 0, so a pair with -1 sorts before each entry of this hash and the search
    // lands on the first. Different words can share a hash, hence the comparison of the text as
    // well.
    auto it = std::lower_bound(index_.begin(), index_.end(), std::make_pair(h, int32_t(-1)));
    for (; it != index_.end() && it->first == h; ++it)
      if (txt__equalnocase(words->getitem(it->second), word)) {
        index = it->second;
        return true;
      }
  } catch (...) {
  }
  return false;
}

// ---- The three lists --------------------------------------------------------------------------------

void spell__load() {
  for (int32_t i = 0; i < 3; ++i) {
    // Lists already made are kept, which makes this cheap to call before each lookup. A list whose
    // file could not be read is kept too and not tried again.
    if (g_lists[i]) continue;
    std::string name;
    io__settingsfolder(name);
    g_lists[i] = obj__make<tspell>(false, name + kFiles[i]);
    spell__bumpversion();
  }
}

void spell__unload() {
  for (tspell*& l : g_lists) {
    // Guarded one list at a time, so a failed save neither stops the freeing nor the saving of the
    // others.
    try {
      if (l && l->changed()) l->save();
    } catch (...) {
    }
    obj__freeandnil(l);
  }
}

void spell__bumpversion() { num__addfloorzero(g_version, 1); }

// Each choice of active lists has its own key: all three give 2 + 4 + 8 = 14, the first and third
// 10. A key that differs from the last one bumps the version. Editing a list with add or settext
// does not, so that calls for spell__bumpversion.
int32_t spell__cachekey() {
  try {
    const int32_t key = (g_active[0] ? 2 : 0) + (g_active[1] ? 4 : 0) + (g_active[2] ? 8 : 0);
    if (key != g_choicekey) {
      g_choicekey = key;
      spell__bumpversion();
    }
  } catch (...) {
  }
  return g_version;
}

namespace {

// True only if the number turns back into the same text: "12" does, "007" comes back as "7" and
// does not.
bool isdecimal(const std::string& t) { return !t.empty() && num__inttotext(num__texttoint(t)) == t; }

}  // namespace

bool spell__isword(const std::string& token) {
  if (token.empty()) return false;
  for (const char* scheme : {"https", "http", "ftps", "ftp", "mailto"})
    if (txt__equalnocase(token, scheme)) return false;
  if (isdecimal(token)) return false;
  if (token.size() > 2) {
    const std::string end = txt__lower(token.substr(token.size() - 2));
    const std::string head = token.substr(0, token.size() - 2);
    // A number with its right ending, such as 21st or 112th, is no word to check. With a wrong
    // one, such as 21th, it goes on as a word and is looked up.
    if ((end == "st" || end == "nd" || end == "rd" || end == "th") && isdecimal(head)) {
      const int32_t d = num__texttoint(head);
      if (d != 0) {
        // 11th, 12th and 13th, also in 111th or 212th; otherwise the last digit decides.
        const int32_t last2 = d % 100, last = d % 10;
        const char* right = (d >= 4 && d <= 20) || (last2 >= 11 && last2 <= 13) ? "th"
                            : last == 1                                          ? "st"
                            : last == 2                                          ? "nd"
                            : last == 3                                          ? "rd"
                                                                                 : "th";
        if (end.compare(right) == 0) return false;
      }
    }
  }
  // Catches runs of digits that isdecimal turns down, such as "007".
  bool digits = true;
  for (char c : token)
    if (c < '0' || c > '9') {
      digits = false;
      break;
    }
  return !digits;
}

bool spell__find(const std::string& word, int32_t& list, int32_t& index) {
  list = -1;
  index = -1;
  try {
    spell__load();
    std::string w = word;
    // Looks up "dog's" as "dog". A bare "'s" becomes empty, which find never matches.
    if (w.size() >= 2 && txt__equalnocase(w.substr(w.size() - 2), "'s")) w.resize(w.size() - 2);
    for (int32_t i = 0; i < 3; ++i)
      if (g_active[i] && g_lists[i] && g_lists[i]->find(w, index)) {
        list = i;
        return true;
      }
  } catch (...) {
  }
  index = -1;
  return false;
}

bool spell__known(const std::string& word) {
  int32_t list = 0, index = 0;
  return spell__find(word, list, index);
}

bool spell__misspelt(const std::string& token) { return spell__isword(token) && !spell__known(token); }

// Null for a number out of range or a list not made yet, as this does not load. The list stays
// owned here, and spell__unload frees it.
tspell* spell__list(int32_t list) { return list >= 0 && list < 3 ? g_lists[list] : nullptr; }
