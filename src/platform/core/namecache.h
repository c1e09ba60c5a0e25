// The names of recently searched folders, for lookups that ignore case: a name missing under its
// exact spelling is found without reading the whole folder again.
//
// A folder's names are kept per folder identity (device and inode) and stay current in one of two
// ways. Where the kernel's change notification is available and the folder lies on a local file
// system (network shares are not told of other machines' changes), each folder read is watched and the
// notes of names made, removed and moved are applied before every lookup, so changes by this or
// any other process are seen as soon as their call has returned. Otherwise a folder's names are
// trusted only while its modification and change times are those seen when it was read and that
// read began more than two clock ticks after them; a folder changed within a tick of its reading
// is read again on every lookup until the tick has passed.
#pragma once
#include <sys/stat.h>

#include <string>

// The entry of `folder` (a Linux path) whose name or Windows form equals `winname` ignoring ASCII
// case; the first such name in byte order. False when there is none (err ENOENT) or the folder
// cannot be read (err the errno of opening it). `known` is the folder's status when the caller has
// just taken it (following links).
bool plat__namecachefind(const std::string& folder, const std::string& winname, std::string& found, int& err,
                         const struct stat* known = nullptr);

// Forgets every folder (tests; also done when the notification queue overflows).
void plat__namecacheclear();
// Turns the change notification off (false) or back on for folders read from now on (tests of the
// time-stamp rule).
void plat__namecacheusenotify(bool on);
// Folders held and folders read since the start (tests and diagnostics).
int plat__namecachefolders();
long plat__namecachereads();
