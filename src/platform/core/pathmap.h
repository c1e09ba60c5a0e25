// Windows paths on Linux. Drive "C:" is the Linux root; "\" and "/" both separate on the way in and
// "\" separates on the way out.
//
// Names are Windows-1252 text on the Windows side. Every Linux name a listing shows gets a Windows
// name that Windows could hold and a 1252 reader can read (core/winnames.h): composed (NFC), 1252's
// characters kept, others transliterated to Latin ("Dvořák" "Dvorák", "Кино" "Kino"), what is left
// outside 1252 as "_". A name that is not UTF-8 keeps its bytes, read as 1252. The characters
// Windows refuses become 1252 lookalikes:
//   "  ”  (0x94)     *  ×  (0xD7)     :  ÷  (0xF7)     <  ‹  (0x8B)     >  ›  (0x9B)
//   ?  ¿  (0xBF)     \  `  (0x60)     |  ¦  (0xA6)     /  ´  (0xB4, only from transliteration)
// Blanks and dots at the end go, as Windows drops them ("x.wav " lists as "x.wav").
// The folder name cache (core/namecache.h) makes the names unique in their folder and maps them
// back. Names with control characters stay unlisted, and so do names whose whole Windows path does
// not fit MAX_PATH.
//
// Lookups try the path exactly as given first (so a Linux name that is its Windows name, and the
// raw bytes older settings may hold, keep finding the same files), then with 1252 converted to
// UTF-8, then each component by its Windows name in the folder name cache, exactly and then
// ignoring ASCII case (the first match in byte order), as Windows would.
#pragma once
#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>
#include "platform/core/writeaccess.h"
#include "platform/win32_base.h"

// A Windows path taken apart: `parts` are the components below the root (1252 bytes, "." and ".."
// already applied), `trailing` tells that the text ended with a separator.
struct plat__winpath {
  std::vector<std::string> parts;
  bool trailing = false;
};

// Splits a Windows path. Relative paths are taken against the current folder. Gives 0, or
// ERROR_PATH_NOT_FOUND (empty text, a drive other than C:), ERROR_BAD_NETPATH (a "\\server" name)
// or ERROR_INVALID_NAME (control characters, `"<>|` anywhere, "*?" when `wildlast` does not allow
// them in the last component, a ":" past the drive).
DWORD plat__pathsplit(std::string_view win, plat__winpath& out, bool wildlast = false);

// Name conversions for one component: the Windows form of a Linux name before its folder is taken
// into account, and a Windows name with 1252 turned into UTF-8 (raw UTF-8 bytes kept).
std::string plat__nametowin(const std::string& linuxname);
std::string plat__nametolinux(const std::string& winname);
// The Windows name the entry `linuxname` of the Linux folder `folder` is listed under. `entry` is
// the entry's own status (links not followed) when the caller has just taken it. With `entry`, a
// name the folder name cache is asked for also sets `mountview` (when given) to a view of the mount
// table (core/writeaccess.h), taken in the poll that looks at the cache's change notes; it is left
// as it was for a name that is its own Windows name.
std::string plat__winnamein(const std::string& folder, const std::string& linuxname,
                            const struct stat* entry = nullptr, uint64_t* mountview = nullptr);
// False for Linux names a listing leaves out: empty names and names with control characters.
bool plat__namelistable(std::string_view linuxname);
// ASCII case-insensitive equality, the rule for name matching.
bool plat__sameasciinocase(const std::string& a, const std::string& b);

// Outcome of a lookup. `linux` is the path to use: the existing entry when `exists`, else the spelling
// to create (existing folders reused, the new last name converted). `parent` is the Linux folder that
// holds it.
struct plat__resolved {
  std::string linux;
  std::string parent;
  bool exists = false;
  // The entry's own status (links not followed) when the lookup took it on the way; callers that
  // need it fresh after a change take it again.
  bool hasstatus = false;
  struct stat status {};
  bool hasbirth = false;     // with `status`: the creation time, where the file system keeps one
  struct timespec birth {};
  plat__writefacts facts;    // with `status`: what the read-only answer needs of it
};

// Looks a split path up. Gives 0 when the folder holding the last component exists (whether or not
// the entry itself does), ERROR_PATH_NOT_FOUND when a folder on the way is missing or is not a folder,
// ERROR_ACCESS_DENIED when a folder cannot be searched.
DWORD plat__pathresolve(const plat__winpath& path, plat__resolved& out);
// Split and resolve in one step; the error is that of either step. `exists` false with result 0
// means the last component is missing (callers report ERROR_FILE_NOT_FOUND).
DWORD plat__pathlookup(const std::string& win, plat__resolved& out);
// As plat__pathlookup, and a missing "Name.lnk" is looked up as "Name.desktop": shortcuts are kept as
// desktop entries, and existence tests and deletion follow them.
DWORD plat__pathlookuplink(const std::string& win, plat__resolved& out);

// The status of the entry at exactly the Linux path `linuxpath` (links not followed), with its
// creation time and read-only facts, into `out` (hasstatus and what comes with it; nothing else is
// touched). False, with errno set, when the entry cannot be reached.
bool plat__pathstatus(const char* linuxpath, plat__resolved& out);

// The same entry as the Linux path `linuxpath` by a path without symbolic links on the way (and
// without the last name's own links when `followlast`), resolved one link at a time: a folder
// reached through more links than one lookup of a whole path may follow (nested "x -> ." links)
// stays reachable. False, with errno set, when the path leads nowhere (ELOOP for a ring of links).
// The last name need not exist unless it is followed.
bool plat__linkfree(const std::string& linuxpath, bool followlast, std::string& out);
// Where the symbolic link at `linuxpath` would put a file made through it: the path its chain of
// links ends in, when nothing is there and that path's folder exists. Gives 0 and `out`;
// ERROR_ALREADY_EXISTS when the chain leads to an entry, ERROR_PATH_NOT_FOUND when the folder is
// missing, ERROR_CANT_RESOLVE_FILENAME for a ring of links.
DWORD plat__linkend(const std::string& linuxpath, std::string& out);

// A statx answer in the classic status form.
void plat__statfromx(const struct statx& sx, struct stat& st);

// Windows form ("C:\...") of an absolute Linux path, each name as its folder lists it.
std::string plat__pathtowin(const std::string& linuxpath);
// Linux form of a Windows path without looking at the disk (drive, separators, dots, names
// converted); empty when the path cannot be mapped.
std::string plat__pathtolinuxlexical(const std::string& win);

// The wide form of a path on disk, exact and unambiguous: "C:" and each name "\"-separated, the
// UTF-8 of a name decoded, and each byte a wide name cannot carry as it is (a byte of no valid UTF-8
// sequence, a "\" inside a Linux name) as the lone low surrogate U+DC00 + byte. UTF-8 never decodes
// to such a surrogate, so every path on disk has one wide form and the form gives back its bytes.
std::u16string plat__wideofpath(const std::string& linuxpath);
// The bytes of the path a wide form names (the inverse of plat__wideofpath; "/" or "\" separate).
// False for text that is no absolute "C:" path ("\\?\" may lead) or holds a surrogate that is
// neither half of a pair nor one of the escapes.
bool plat__pathofwide(const WCHAR* wide, std::string& linuxpath);
// Whether a wide text holds one of those escapes.
bool plat__wideescapes(const WCHAR* wide);

// The executable's path in Windows form. Tests may replace it (core/testing_files.h).
std::string plat__exepath();
// The user's home folder (Linux form): $HOME when absolute, else the password database, else "/".
std::string plat__homedir();
// The temporary folder (Linux form): $TMPDIR when it is an absolute path, else "/tmp".
std::string plat__tempdir();
