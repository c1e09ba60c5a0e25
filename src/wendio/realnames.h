// The names stored files record. A path as the listings show it holds each name in 1252: a name in
// another script reads in Latin letters, and one that would then repeat a name of its folder gets a
// "~1" before its extension. Such a shown name follows the folder's names (a look-alike added
// beside it can take it over), so a file that must go on naming the same file later (a playlist,
// favourites, a setting) records a shown name only when it is the file's own name, letter for
// letter; any other file is recorded by its exact bytes on disk (UTF-8, or a file URI), read back
// as the listings show exactly that file then.
#pragma once
#include <string>
#include <string_view>

// The path a shown path ("C:\...") names on disk: its exact bytes, rooted at the drive's root with
// the drive left out, "/" separating ("/Music/Кино/01.mp3", a name that is no UTF-8 by its own
// bytes, a "\" inside a name as that byte; a folder asked for with its closing separator keeps
// it). False when it has none: the path does not exist or lies outside the file system's drive.
bool io__realname(const std::string& shown, std::string& real);

// The shown path ("C:\...", each name as its folder lists it) of exactly the path on disk `real`
// (as io__realname gives it): never another case, a look-alike or a pattern, and only when that
// shown path leads back to these bytes. False when the path is not there exactly or no shown form
// reaches it.
bool io__shownofreal(const std::string& real, std::string& shown);

// The name a folder lists for the entry a path names (never a pattern: "?" and "*" find nothing).
bool io__listedname(const std::string& query, std::string& out);

// 1252 text as UTF-8 and back (false, and `out` empty, when the text is no UTF-8 or holds a
// character 1252 lacks).
std::string io__ansitoutf8(const std::string& text);
bool io__utf8toansi(const std::string& utf8, std::string& out);
// UTF-8 as the 1252 text it reads as, other scripts in Latin letters ("_" for what has no form).
std::string io__utf8toreadable(const std::string& utf8);

// Whether a path on disk (as io__realname gives it) is the shown path itself: the same characters
// in the same case, the shown one read in 1252 (a name typed in another case, a "~1" form or a name
// on disk in other bytes is not).
bool io__isownname(const std::string& shown, const std::string& real);

// A path on disk as a file URI: "file://" and the path with every byte outside the unreserved set
// and "/" percent-escaped, plain ASCII naming exactly those bytes.
std::string io__fileuri(const std::string& real);
// The path on disk a file URI names ("file:///...", "file://localhost/...", "file:/..."), its
// escapes decoded; false for text that is no such URI (another host, a zero byte), and for a URI
// that names no file: an escape holds a "/" or a zero byte, which no name can ("%2F" is no
// separator). `nameless`, when given, tells that last case.
bool io__fromfileuri(const std::string& uri, std::string& real, bool* nameless = nullptr);
// The length of the Unicode line end (U+0085, U+2028, U+2029) whose UTF-8 begins at `at`, 0 for
// none: readers that take Unicode's line ends split a line there.
size_t io__unicodelineend(std::string_view text, size_t at);

// The form a stored file records a path on disk in: the path itself when it is UTF-8 without a "\",
// a control character, a Unicode line end (U+0085, U+2028, U+2029) or a blank at its end (every
// program here reads it as that file), else its file URI (a name that is no UTF-8 would be mangled
// by a reader that decodes text, a "\" read as a separator by one that takes Windows names, a line
// end splits the line for a reader that takes Unicode's, a closing blank is trimmed by a line
// reader).
std::string io__storedform(const std::string& real);

// The form a stored file records a shown path in: the path itself when it is its own name in ASCII
// (its bytes are the bytes on disk), in the spelling on disk when it was typed in another case, or
// when it has no other (a missing file keeps what was given); else the stored form of its path on
// disk.
std::string io__storedpath(const std::string& shown);

// A stored path as the listings show it now: a rooted path ("/...") or a file URI names exact
// bytes, and comes back as the shown path of exactly those (io__shownofreal). A path not there keeps
// its names in 1252 where that names nothing else, else its file URI, which names no file. Any
// other path comes back as it was given.
std::string io__shownpath(const std::string& stored);

// The name the folder `shown` ("...\", as the listings show it) lists an entry under, the entry
// given by its exact name on disk, or by a shown name that is its own name; the name as given when
// the folder holds no such entry.
std::string io__shownname(const std::string& shownfolder, const std::string& name);

// Removes the file at exactly the path on disk `real` (as io__realname gives it), never one found by
// another case or a listed name: false when no file has exactly that path, or it may not be removed.
bool io__deleteexact(const std::string& real);
