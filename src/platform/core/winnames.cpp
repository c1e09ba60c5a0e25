#include "platform/core/winnames.h"

#include <dlfcn.h>
#include <unicode/unorm2.h>
#include <unicode/utrans.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/core/codepage.h"
#include "platform/core/testing_files.h"

namespace {

#define TW_STR2(x) #x
#define TW_STR(x) TW_STR2(x)

// The Unicode library is opened on first need, by the version name of the headers we were built
// with: most runs meet only names that 1252 holds, and loading it before main cost a few
// milliseconds of every start. Its C entry points carry the version in their names, which the
// headers' renaming macros give.
struct unicodelib {
  const UNormalizer2* (*nfcinstance)(UErrorCode*) = nullptr;
  UBool (*isnormalized)(const UNormalizer2*, const UChar*, int32_t, UErrorCode*) = nullptr;
  int32_t (*normalize)(const UNormalizer2*, const UChar*, int32_t, UChar*, int32_t, UErrorCode*) = nullptr;
  UTransliterator* (*transopen)(const UChar*, int32_t, UTransDirection, const UChar*, int32_t, UParseError*,
                                UErrorCode*) = nullptr;
  void (*transuchars)(const UTransliterator*, UChar*, int32_t*, int32_t, int32_t, int32_t*, UErrorCode*) = nullptr;
  bool ok = false;
};

std::atomic<const char*> g_libname{nullptr};  // test seam: another library name

template <class F>
bool bind(void* lib, const char* name, F& slot) {
  slot = lib ? reinterpret_cast<F>(dlsym(lib, name)) : nullptr;
  return slot != nullptr;
}

const unicodelib& unicode() {
  static unicodelib u;
  static std::once_flag once;
  std::call_once(once, [] {
    const char* name = g_libname.load();
    // The transforms live in the i18n library, which brings the common one with it.
    void* lib = dlopen(name ? name : "libicui18n.so." TW_STR(U_ICU_VERSION_MAJOR_NUM), RTLD_NOW | RTLD_LOCAL);
    bool ok = true;
    ok &= bind(lib, TW_STR(unorm2_getNFCInstance), u.nfcinstance);
    ok &= bind(lib, TW_STR(unorm2_isNormalized), u.isnormalized);
    ok &= bind(lib, TW_STR(unorm2_normalize), u.normalize);
    ok &= bind(lib, TW_STR(utrans_openU), u.transopen);
    ok &= bind(lib, TW_STR(utrans_transUChars), u.transuchars);
    u.ok = ok;
    if (!ok)
      std::fprintf(stderr, "names outside Windows-1252 are neither composed nor transliterated (%s)\n",
                   lib ? "the Unicode library lacks a function" : dlerror());
  });
  return u;
}

// UTF-16 for the library; a value that is no character becomes U+FFFD.
std::u16string toutf16(const std::u32string& u) {
  std::u16string out;
  out.reserve(u.size());
  for (char32_t c : u) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x10000) {
      out.push_back((char16_t)c);
    } else {
      out.push_back((char16_t)(0xD7C0 + (c >> 10)));
      out.push_back((char16_t)(0xDC00 | (c & 0x3FF)));
    }
  }
  return out;
}

// Back to code points; a lone surrogate stays as it is.
std::u32string fromutf16(const char16_t* s, size_t n) {
  std::u32string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      out.push_back(0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00));
      ++i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// The 1252 lookalike of a character Windows refuses in a name; 0 for any other character.
unsigned char lookalike(unsigned char c) {
  switch (c) {
    case '"': return 0x94;   // right double quotation mark
    case '*': return 0xD7;   // multiplication sign
    case '/': return 0xB4;   // acute accent (only transliteration gives a slash)
    case ':': return 0xF7;   // division sign
    case '<': return 0x8B;   // single left angle quotation mark
    case '>': return 0x9B;   // single right angle quotation mark
    case '?': return 0xBF;   // inverted question mark
    case '\\': return 0x60;  // grave accent
    case '|': return 0xA6;   // broken bar
    default: return c < 32 || c == 127 ? '_' : 0;
  }
}
// Replaces what Windows refuses; true when anything changed. Blanks and dots at the end go, as
// Windows itself drops them from a name ("x.wav " is "x.wav" there); a name of nothing else is "_".
bool makelegal(std::string& w) {
  bool changed = false;
  for (char& ch : w)
    if (unsigned char r = lookalike((unsigned char)ch)) {
      ch = (char)r;
      changed = true;
    }
  while (!w.empty() && (w.back() == ' ' || w.back() == '.')) {
    w.pop_back();
    changed = true;
  }
  if (changed && w.empty()) w = "_";
  return changed;
}

// Where the extension starts (its dot), or the size when there is none: a dot past the first
// byte with at most 15 bytes after it.
size_t extat(const std::string& w) {
  const size_t dot = w.find_last_of('.');
  if (dot == std::string::npos || dot == 0 || w.size() - dot > 16) return w.size();
  return dot;
}

// The stem cut so that stem + suffix + extension fit plat__winnamemax bytes.
std::string fitted(const std::string& w, const std::string& suffix) {
  const size_t e = extat(w);
  const std::string ext = w.substr(e);
  std::string stem = w.substr(0, e);
  const size_t room = plat__winnamemax - std::min(plat__winnamemax, ext.size() + suffix.size());
  if (stem.size() > room) stem.resize(room);
  std::string out = stem + suffix + ext;
  if (out.size() > plat__winnamemax) out.resize(plat__winnamemax);
  makelegal(out);
  return out;
}

// Composed form (NFC). Nothing below U+0300 composes or changes, so most text skips the library.
bool composed(std::u32string& u) {
  bool low = true;
  for (char32_t c : u) low = low && c < 0x300;
  if (low) return false;
  const unicodelib& lib = unicode();
  if (!lib.ok) return false;
  UErrorCode st = U_ZERO_ERROR;
  const UNormalizer2* nfc = lib.nfcinstance(&st);
  if (U_FAILURE(st) || !nfc) return false;
  const std::u16string in = toutf16(u);
  const UChar* text = reinterpret_cast<const UChar*>(in.data());
  if (lib.isnormalized(nfc, text, (int32_t)in.size(), &st) || U_FAILURE(st)) return false;
  std::u16string out(in.size() + 16, u'\0');
  st = U_ZERO_ERROR;
  int32_t n = lib.normalize(nfc, text, (int32_t)in.size(), reinterpret_cast<UChar*>(out.data()), (int32_t)out.size(), &st);
  if (st == U_BUFFER_OVERFLOW_ERROR && n > 0) {
    out.assign((size_t)n, u'\0');
    st = U_ZERO_ERROR;
    n = lib.normalize(nfc, text, (int32_t)in.size(), reinterpret_cast<UChar*>(out.data()), (int32_t)out.size(), &st);
  }
  if (U_FAILURE(st) || n < 0 || (size_t)n > out.size()) return false;
  u = fromutf16(out.data(), (size_t)n);
  return true;
}

// True for a 1252 character that no transliteration rule reads past: a blank, a digit or ASCII
// punctuation other than the apostrophe. Rules look at the characters around what they replace,
// letters and apostrophes among them and sometimes more than one ("σ'a" is not a final sigma; "alt"
// before a Hangul syllable gives it a hyphen), but none reads one of these and then the character
// beyond it; the choice of script for a piece of shared characters (blanks, punctuation,
// symbols) looks past them, but only into characters that give it no transliteration either way.
bool stops(char32_t c) {
  const char32_t lower = c | 0x20;
  return c >= ' ' && c < 0x7F && c != '\'' && !(lower >= 'a' && lower <= 'z');
}

// The one transliterator: 1252's characters are left alone (ICU has no transliterator to 1252
// itself), the rest go to Latin and then, where that is still outside 1252, to ASCII. It is made on
// first need (that takes a while) and used by one thread at a time.
//
// What it works on in a text is the piece from the first character outside 1252 to the last, with
// one more character on either side when that is one of stops(): the rest is 1252 already, and no
// rule reads across such a character, so the piece transliterated alone comes out as it does inside
// the whole text. Names in one folder share their words ("Artist - Album 01.mp3", "... 02.mp3"), so
// the results of pieces up to a name's length are kept, a bounded number of them: transliterating
// takes tens of microseconds a name, hundreds with Han.
struct transliteration {
  static constexpr size_t kkept = 2048, kkeptlength = 255;
  std::mutex lock;
  std::once_flag made;
  UTransliterator* t = nullptr;  // kept for the whole run, as the object holding it
  std::unordered_map<std::u32string, std::u32string> kept;

  void make() {
    const unicodelib& lib = unicode();
    if (!lib.ok) return;
    // "[^S]": every character outside the 1252 set S.
    std::string set = "[^\\u0000-\\u007F\\u00A0-\\u00FF";
    for (unsigned b = 0x80; b < 0xA0; ++b) {
      const uint32_t u = plat__1252tounicode((unsigned char)b);
      char hex[16];
      std::snprintf(hex, sizeof hex, "\\u%04X", u);
      set += hex;
    }
    set += "]";
    const std::string id8 = set + " Any-Latin; " + set + " Latin-ASCII";
    const std::u16string id(id8.begin(), id8.end());  // ASCII
    UErrorCode st = U_ZERO_ERROR;
    UParseError pe;
    t = lib.transopen(reinterpret_cast<const UChar*>(id.data()), (int32_t)id.size(), UTRANS_FORWARD, nullptr, -1, &pe, &st);
    if (U_FAILURE(st)) t = nullptr;
  }

  // The piece transliterated as a whole.
  std::u32string transliterated(const std::u32string& piece) {
    const std::u16string in = toutf16(piece);
    // Room for the usual growth; a longer result is made again from the piece with the room it asked.
    std::u16string buf = in;
    buf.resize(in.size() * 4 + 16);
    for (int tries = 0; tries < 2; ++tries) {
      int32_t length = (int32_t)in.size(), limit = length;
      UErrorCode st = U_ZERO_ERROR;
      unicode().transuchars(t, reinterpret_cast<UChar*>(buf.data()), &length, (int32_t)buf.size(), 0, &limit, &st);
      if (U_SUCCESS(st) && length >= 0 && (size_t)length <= buf.size()) return fromutf16(buf.data(), (size_t)length);
      if (st != U_BUFFER_OVERFLOW_ERROR || length <= (int32_t)buf.size()) break;
      buf = in;
      buf.resize((size_t)length);
    }
    return piece;
  }

  void apply(std::u32string& u) {
    std::call_once(made, [this] { make(); });
    if (!t) return;
    size_t first = u.size(), last = 0;
    unsigned char b;
    for (size_t i = 0; i < u.size(); ++i)
      if (!plat__unicodeto1252(u[i], b)) {
        first = std::min(first, i);
        last = i;
      }
    if (first == u.size()) return;
    const size_t from = first > 0 && stops(u[first - 1]) ? first - 1 : 0;
    const size_t to = last + 1 < u.size() && stops(u[last + 1]) ? last + 2 : u.size();
    std::u32string piece = u.substr(from, to - from);
    std::u32string out;
    {
      std::lock_guard<std::mutex> g(lock);
      auto k = kept.find(piece);
      if (k != kept.end()) {
        out = k->second;
      } else {
        out = transliterated(piece);
        if (kept.size() >= kkept) kept.clear();
        if (piece.size() <= kkeptlength) kept.emplace(std::move(piece), out);
      }
    }
    u.replace(from, to - from, out);
  }

  void forget() {
    std::lock_guard<std::mutex> g(lock);
    kept.clear();
  }
};

transliteration& translit() {
  static transliteration* one = new transliteration();  // kept for the whole run: other statics may list folders
  return *one;
}

bool all1252(const std::u32string& u) {
  unsigned char b;
  for (char32_t c : u)
    if (!plat__unicodeto1252(c, b)) return false;
  return true;
}

std::string to1252(const std::u32string& u, char fallback, bool* used = nullptr) {
  std::string out;
  out.reserve(u.size());
  for (char32_t c : u) {
    unsigned char b;
    const bool has = plat__unicodeto1252(c, b);
    out.push_back(has ? (char)b : fallback);
    if (!has && used) *used = true;
  }
  return out;
}

}  // namespace

void plat__testunicodelibrary(const char* name) { g_libname.store(name); }

std::string plat__readable(const std::u32string& text, char fallback, bool* usedfallback) {
  if (usedfallback) *usedfallback = false;
  std::u32string u = text;
  composed(u);
  if (!all1252(u)) {
    translit().apply(u);
    composed(u);
  }
  return to1252(u, fallback, usedfallback);
}

void plat__readableforget() { translit().forget(); }

bool plat__nameplain(std::string_view n) {
  if (n.empty() || n.size() > plat__winnamemax || n.back() == ' ' || n.back() == '.') return false;
  for (char ch : n) {
    const unsigned char c = (unsigned char)ch;
    if (c >= 0x7F || lookalike(c)) return false;
  }
  return true;
}

std::string plat__namebase(std::string_view linuxname, plat__namekind& kind) {
  kind = plat__namekind::same;
  if (plat__nameplain(linuxname)) return std::string(linuxname);
  std::string w;
  std::u32string u;
  if (!plat__utf8strict(linuxname, &u)) {
    // Not UTF-8: the bytes read as 1252.
    w.assign(linuxname);
  } else {
    kind = plat__namekind::encoding;
    if (composed(u)) kind = plat__namekind::other;
    if (all1252(u)) {
      w = to1252(u, '_');
    } else {
      w = plat__readable(u, '_');
      kind = plat__namekind::other;
    }
  }
  if (makelegal(w)) kind = plat__namekind::other;
  if (w.size() > plat__winnamemax) {
    w = fitted(w, "");
    kind = plat__namekind::other;
  }
  if (w.empty()) {
    w = "_";
    kind = plat__namekind::other;
  }
  if (kind != plat__namekind::other && w == linuxname) kind = plat__namekind::same;
  return w;
}

std::string plat__namesuffixed(const std::string& base, int number) {
  return fitted(base, "~" + std::to_string(number));
}
