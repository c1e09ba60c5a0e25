// Readable 1252 text: whatever part of a text the layer hands the transliterator, and whatever it
// kept from earlier texts, the result is the one transliterating the whole text at once gives, for
// names in many scripts, in many surroundings, and for random mixed strings.
#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/codepage.h"
#include "platform/core/winnames.h"

namespace {

std::u32string utf32(const icu::UnicodeString& s) {
  std::u32string out;
  for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1)) out.push_back((char32_t)s.char32At(i));
  return out;
}

icu::UnicodeString unicode(const std::u32string& u) {
  return icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(u.data()), (int32_t)u.size());
}

std::u32string fromutf8(const std::string& s) { return utf32(icu::UnicodeString::fromUTF8(s)); }

std::string utf8(const std::u32string& u) {
  std::string out;
  unicode(u).toUTF8String(out);
  return out;
}

// The whole text through one transliterator of its own: composed, transliterated at once when
// anything lies outside 1252, composed again, and written in 1252 with '_' for the rest.
struct whole {
  std::unique_ptr<icu::Transliterator> t;
  const icu::Normalizer2* nfc = nullptr;

  whole() {
    icu::UnicodeString set("[^\\u0000-\\u007F\\u00A0-\\u00FF");
    for (unsigned b = 0x80; b < 0xA0; ++b) set += icu::UnicodeString((UChar32)plat__1252tounicode((unsigned char)b));
    set += "]";
    UErrorCode st = U_ZERO_ERROR;
    UParseError pe;
    t.reset(icu::Transliterator::createInstance(set + " Any-Latin; " + set + " Latin-ASCII", UTRANS_FORWARD, pe, st));
    nfc = icu::Normalizer2::getNFCInstance(st);
    EXPECT_TRUE(U_SUCCESS(st) && t && nfc);
  }

  std::string operator()(const std::u32string& text, bool& used) const {
    UErrorCode st = U_ZERO_ERROR;
    icu::UnicodeString s = nfc->normalize(unicode(text), st);
    unsigned char b;
    bool all = true;
    for (char32_t c : utf32(s)) all = all && plat__unicodeto1252(c, b);
    if (!all) {
      t->transliterate(s);
      s = nfc->normalize(icu::UnicodeString(s), st);
    }
    std::string out;
    used = false;
    for (char32_t c : utf32(s)) {
      const bool has = plat__unicodeto1252(c, b);
      out.push_back(has ? (char)b : '_');
      used = used || !has;
    }
    return out;
  }
};

const whole& reference() {
  static const whole* w = new whole();
  return *w;
}

// Each text twice (the second may be answered from what the first left), and again once what was
// kept is forgotten.
void expectsame(const std::u32string& text) {
  bool wantused = false;
  const std::string want = reference()(text, wantused);
  for (int pass = 0; pass < 3; ++pass) {
    if (pass == 2) plat__readableforget();
    bool used = !wantused;
    EXPECT_EQ(plat__readable(text, '_', &used), want) << utf8(text) << " (pass " << pass << ")";
    EXPECT_EQ(used, wantused) << utf8(text);
  }
}

// Words whose reading depends on their neighbours inside or outside themselves: case and title
// case, final sigma, spaced Han readings, marks after letters and digits, the Hangul hyphen, a rough
// breathing after an apostrophe and a capital.
const char* const kwords[] = {
    "Кино", "Группа крови", "ЩИ", "Щи", "Щ", "ЩУКА", "Щука", "Юлия", "ЁЖ", "Ёж", "Ь", "Ъ",       // Cyrillic
    "Ελλάδα", "σοφός", "ΟΔΥΣΣΕΥΣ", "Οδυσσεύς", "σ", "ς", "Σ", "Ψ", "ψ", "Θ", "Χ", "ἁ", "ῥ", "ᾼ", "Ἡ", "ευ", "αυ",  // Greek
    "Dvořák", "łřāőş", "Łódź", "Ğuzel İstanbul", "ǅ", "Ǆ", "ǈ", "ĳ", "ŉ", "ẞ", "ȘȚ",          // Latin Extended
    "한국어 노래", "신라", "알테", "안녕", "김치", "ㄱ", "ᄀ",                                      // Korean
    "ひらがな", "カタカナ", "ラーメン", "きゃ", "ッ", "ー", "ヴ", "ゝ",                          // kana
    "日本語の歌", "重庆", "重", "庆", "藏", "文", "沈阳", "秘鲁", "中文",                          // kanji, Chinese
    "مرحبا", "١٫٥", "٫", "٬", "سلام",                                                         // Arabic
    "שלום", "עברית",                                                                          // Hebrew
    "ภาษาไทย", "สวัสดี",                                                                        // Thai
    "हिन्दी", "नमस्ते",                                                                          // Devanagari
    "ሀሁ", "ህ", "ኡ", "ㄅㄆ", "ˇ",                                                               // Ethiopic, Bopomofo
    "🎵", "♪", "😀👍🏽", "№", "∞", "\u037E", "\u0387", "\u2116",                                   // symbols
    "e\u0301te\u0301", "\u0301", "\u0308\u0301", "a\u0308\u0308", "\u0345", "\u0314 Ω",  // marks
    "Кино 日本 Ελλάδα", "Щ日", "σ♪", "♪Кино", "한Кино", "ひ中",                                  // mixed scripts
};

// What stands around a word: nothing, 1252 text with and without blanks, apostrophes and letters
// that rules read, digits, and other words.
const char* const kbefore[] = {"", " ", "01 - ", "a", "P", "'", "a'", "alt", "5", "‘", "€ ", "Ab ", "x.", "(", "Щ "};
const char* const kafter[] = {"", " ", " 12.mp3", ".mp3", "a", "A", "'", "'a", "' ", " 文", "文", "5", "’s", "…", " σ", " - Кино"};

TEST(Readable, WordsInEverySurroundingReadAsTheWholeTextDoes) {
  for (const char* w : kwords)
    for (const char* b : kbefore)
      for (const char* a : kafter) expectsame(fromutf8(std::string(b) + w + a));
}

TEST(Readable, TwoForeignWordsWith1252Between) {
  const char* const between[] = {" ", " - ", "a", "'", " – ", "…", "é", "", "1", "Œ"};
  for (size_t i = 0; i < std::size(kwords); i += 3)
    for (size_t j = 1; j < std::size(kwords); j += 5)
      for (const char* m : between) expectsame(fromutf8(std::string(kwords[i]) + m + kwords[j] + " 3.flac"));
}

TEST(Readable, RandomMixedStrings) {
  // Characters from many scripts, the 1252 characters rules read, marks and symbols.
  const std::u32string pool =
      U" ' .-01_aAPbeioluy’‘…€éÉŒ" U"КиноЩщИиЁё" U"ΣσςΨψΘΟΥυαεἁ" U"łřāőşǅ" U"한국어노래ᄀ"
      U"ひらがなカタカナッー" U"日本語重庆藏文沈阳" U"مرحبا١٫" U"שלום" U"ภาษาไทย" U"हिन्दी" U"ሀህኡ"
      U"ㄅˇ" U"🎵♪№\u037E" U"\u0301\u0308\u0345\u0314Ω";
  std::mt19937 rng(20261216);
  std::uniform_int_distribution<size_t> pick(0, pool.size() - 1), length(1, 14);
  for (int i = 0; i < 3000; ++i) {
    std::u32string s;
    for (size_t n = length(rng); n > 0; --n) s.push_back(pool[pick(rng)]);
    expectsame(s);
  }
}

}  // namespace
