// The names stored files record. A path as the listings show it holds each name in 1252: a name in
// another script reads in Latin letters, and one that would then repeat a name of its folder gets a
// "~1" before its extension. Such a shown name follows the folder's names (a look-alike added
// beside it can take it over), so a file that must go on naming the same file later (a playlist,
// favourites, a setting) records a shown name only when it is the file's own name; any other file
// is recorded by its own name in UTF-8, read back as the listings show it then.
#pragma once
#include <string>

// The name a shown path ("C:\...") has on disk, in UTF-8, "\" separating ("C:\Music\Кино\01.mp3";
// a folder asked for with its closing separator keeps it). False when it has none: the path does not
// exist, lies outside the file system's drive, or a name on it has no Unicode form.
bool io__realname(const std::string& shown, std::string& utf8);

// The name a folder lists for the entry a search (a "C:\..." query) finds; with wildcards in the
// name searched (a name on disk may hold them) only when it finds one entry alone.
bool io__listedname(const std::string& query, bool wildcards, std::string& out);

// 1252 text as UTF-8 and back (false, and `out` empty, when the text is no UTF-8 or holds a
// character 1252 lacks).
std::string io__ansitoutf8(const std::string& text);
bool io__utf8toansi(const std::string& utf8, std::string& out);
// UTF-8 as the 1252 text it reads as, other scripts in Latin letters ("_" for what has no form).
std::string io__utf8toreadable(const std::string& utf8);

// Whether a real name (UTF-8) is the shown name itself: the same characters, ASCII letters in
// either case (a name typed in another case is found as Windows finds it, and kept as typed).
bool io__isownname(const std::string& shown, const std::string& realutf8);

// A real name as a stored path: rooted at its drive's root with the drive left out, "/"
// separating ("/Music/Кино/01.mp3"), which every program here reads as that file.
std::string io__rootedpath(const std::string& realutf8);

// The form a stored file records a shown path in: the path itself when it is its own name (or has
// no other: a missing file keeps what was given), else its rooted real name (io__rootedpath).
std::string io__storedpath(const std::string& shown);

// A stored path as the listings show it now: a rooted UTF-8 path ("/...", as io__storedpath
// writes) is looked up name by name, each name as on disk and taken as its folder lists it; a name
// not there keeps its 1252 form (or its bytes when it has none). Any other path comes back as it
// was given.
std::string io__shownpath(const std::string& stored);

// The name the folder `shown` ("...\", as the listings show it) lists an entry under, the entry
// given by its own name (UTF-8) or by a shown name; the name as given when the folder holds no such
// entry.
std::string io__shownname(const std::string& shownfolder, const std::string& name);
