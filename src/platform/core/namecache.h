// The names of recently searched folders and the Windows names their entries are listed under: a
// name missing under its exact spelling is found without reading the whole folder again.
//
// Each entry's Windows name is its Windows form (core/winnames.h), made unique in the folder byte for
// byte: when two Linux names give one form, the name whose bytes are that form keeps it, then a name
// that only changes encoding (UTF-8 to 1252), then the rest, each in byte order; the others get a
// numbered suffix before the extension ("~1", "~2"...). A form that is the exact bytes of another
// entry is not given either, since a lookup tries exact bytes first. The names stay as they are as
// long as the folder's names do not collide anew.
//
// A folder's names are kept per folder identity (device and inode) and stay current in one of two
// ways. Where the kernel's change notification is available and the folder lies on a local file
// system (network shares are not told of other machines' changes), each folder read is watched and the
// notes of names made, removed and moved are applied before every lookup, so changes by this or
// any other process are seen as soon as their call has returned. Otherwise a folder's names are
// trusted only while its modification and change times are those seen when it was read and that
// read began more than two clock ticks after them; a folder changed within a tick of its reading
// is read again on every lookup until the tick has passed.
//
// A path may name another folder from one moment to the next (it, or a folder above it, moved,
// exchanged, removed, replaced by a link, a file system laid over it). So names are only ever filed
// under the identity of the folder they were read from and watched through (the folder is opened,
// and its status, watch and names all come from that descriptor), and a question about a path
// answers for the folder the path names at one moment of the question: its status is taken and the
// notes applied in turn until no change to that folder came between them.
#pragma once
#include <sys/stat.h>

#include <cstdint>

#include <string>
#include <string_view>
#include <vector>

// The entry of `folder` (a Linux path) listed as `winname`, or whose Linux name is those bytes;
// failing that, one whose Windows or Linux name equals it ignoring ASCII case, the first such name in
// byte order. False when there is none (err ENOENT) or the folder cannot be read (err the errno of
// its status or of opening it, ENOTDIR when the path names no folder).
bool plat__namecachefind(const std::string& folder, const std::string& winname, std::string& found, int& err);

// The Windows names of entries of `folder` (one for each Linux name given, in order). A name the
// folder does not hold gets its form alone. False when the folder cannot be read.
bool plat__namecachewinnames(const std::string& folder, const std::vector<std::string_view>& linuxnames,
                             std::vector<std::string>& wins);
// The same for the folder a listing holds open as `dirfd`, whose status `st` it took of that
// descriptor before it read the folder: the names are those of that very folder, read again through
// the descriptor when not held as they are now.
bool plat__namecachewinnamesof(int dirfd, const struct stat& st, const std::vector<std::string_view>& linuxnames,
                               std::vector<std::string>& wins);

// A listing that reads a folder itself gives the cache the names it read, so the folder is read
// once. The listing opens the folder, takes the status of that descriptor (`st`) and, before it
// reads the names through it, asks: true when the cache wants its names, and then the folder's
// change watch is set already (on that folder), so a change made while the listing reads is
// applied after. False when the cache holds the folder's names as they are now
// (plat__namecachewinnamesof answers then). Listings of one folder may overlap: each is known by its
// descriptor, and its names are taken with every change noted since its own beginning.
bool plat__namecachelistbegin(int dirfd, const struct stat& st);
// After such a reading, the folder still open: every name it read (`inodes` and `types` beside
// them, as the reading gave them) become the folder's names, and `wins` the Windows names of
// `linuxnames` as plat__namecachewinnamesof gives them. With no `linuxnames` (every name is its own
// Windows name) the folder's names are not kept.
bool plat__namecachelistnames(int dirfd, const struct stat& st, const std::vector<std::string_view>& allnames,
                              const std::vector<ino_t>& inodes, const std::vector<unsigned char>& types,
                              const std::vector<std::string_view>& linuxnames, std::vector<std::string>& wins);

// The Windows name of the entry `linuxname` of `folder`: as plat__namecachewinnames gives it,
// without a look at the folder when the path is one plat__namecachelisted vouches for; its form
// alone when the folder may be searched but not read. False when the path names no folder (the
// entry went with it). With `mountview`, a view of the mount table (core/writeaccess.h) taken in
// the same poll as the look at the change notes.
bool plat__namecachewinname(const std::string& folder, const std::string& linuxname, std::string& win,
                            uint64_t* mountview = nullptr);

// The Windows name of the entry `linuxname` of `folder` (a Linux path: "/" and names, no "." or
// ".."), when the cache can tell it without a look at the file system: the folder's names are kept
// by change notes, every folder on the way is watched too (the path is then known to name that
// folder until a note or a change of the mount table says otherwise), and the entry is among the
// names as a file or folder (not a link, which a listing follows; a name made since the folder was
// read is looked at once for that). The answer holds at a look that found no note waiting. False
// when it cannot tell so: the caller looks.
bool plat__namecachelisted(const std::string& folder, std::string_view linuxname, std::string& win);

// Forgets every folder (tests; also done when the notification queue overflows).
void plat__namecacheclear();
// Turns the change notification off (false) or back on for folders read from now on (tests of the
// time-stamp rule).
void plat__namecacheusenotify(bool on);
// Folders held and folders read since the start (tests and diagnostics).
int plat__namecachefolders();
long plat__namecachereads();
// Questions plat__namecachelisted answered without a look at the file system.
long plat__namecachelistedanswers();
