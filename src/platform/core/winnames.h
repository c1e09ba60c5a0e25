// The Windows form of one Linux name, and text made readable in Windows-1252.
//
// A Linux name becomes a name Windows could hold and a 1252 reader can read: composed first (NFC),
// characters 1252 holds kept, others transliterated, and the characters Windows refuses replaced by
// 1252 lookalikes (the table is in pathmap.h). A name that is not valid UTF-8 keeps its bytes, read
// as 1252, with the same replacements. Which name a file finally gets also depends on the other
// names of its folder (two names may give one form): the folder name cache decides that.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Text in Windows-1252 as a reader would want it: composed (NFC), characters that 1252 holds kept,
// the others transliterated to Latin letters, and what is still outside 1252 becomes `fallback`.
// The transliterator is made once, on the first text that needs it. `usedfallback`, when given,
// tells whether any character became `fallback`.
std::string plat__readable(const std::u32string& text, char fallback, bool* usedfallback = nullptr);
// Transliterated pieces of text are kept for the next texts that hold them (names in a folder share
// words); this forgets them, so the next texts are transliterated anew.
void plat__readableforget();

// How a Linux name relates to its Windows form: its bytes already are that form, it only changes
// encoding (UTF-8 to 1252), or it changes otherwise (composition, transliteration, replacements).
enum class plat__namekind : uint8_t { same = 0, encoding = 1, other = 2 };

// Longest Windows name, in bytes.
constexpr size_t plat__winnamemax = 255;

// True when a Linux name is its own Windows form at a glance: printable ASCII without the reserved
// characters, ending neither in a blank nor a dot, at most plat__winnamemax bytes.
bool plat__nameplain(std::string_view linuxname);
// The Windows form of a Linux name, before its folder is taken into account.
std::string plat__namebase(std::string_view linuxname, plat__namekind& kind);
// The form with a numbered suffix ("~1", "~2"...) before the extension, cut to plat__winnamemax
// bytes with the suffix and extension kept.
std::string plat__namesuffixed(const std::string& base, int number);
