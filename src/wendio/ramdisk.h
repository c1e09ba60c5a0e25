// The RAM disk: a small in-memory drive "!:\" labelled "Samples" with up to 200 files and folders,
// each held in a paged byte buffer and reached through the ordinary file routines (read, write,
// exists, delete, drive test and caption, folder listings). A name ending in "\" is a folder.
//
// The disk is off when the program loads; while off, every routine here finds nothing and names on
// its letter behave as names on a drive that is not ready. Names are compared without case. Nothing
// is ever saved: the slots are cleared when the unit starts and freed when it stops. Main thread only.
#pragma once
#include <cstdint>
#include <string>

#include "wendroot/str.h"

constexpr int32_t io__ramslotcount = 200;
constexpr char io__ramletter = '!';
// The most bytes an inflating store may produce (a guard against data that expands without bound).
constexpr int64_t io__raminflatemax = 256LL * 1024 * 1024;

// Start clears every slot and installs the disk into the file system's hooks (keeping the disk off);
// stop empties the slots and frees their buffers. Both may be called again.
void io__ramdiskstart();
void io__ramdiskstop();

bool io__ramenabled();
void io__ramsetenabled(bool on);
std::string io__ramlabel();

// A name whose characters 2 and 3 are not ":\" gets "!:\" in front (a bare file name becomes a file
// in the root); any other name is returned unchanged.
void io__ramprefix(const std::string& name, std::string& out);
// The 0-based slot holding a name; with `take`, the first free slot is taken for a new name (with an
// empty buffer, not read-only). False when the disk is off, the name is empty or the disk is full.
bool io__ramfind(const std::string& name, bool take, int32_t& slot);
bool io__ramexists(const std::string& name);
// True when the name is not held or was removed; false when the disk is off or the slot is read-only.
// A removed slot keeps its (emptied) buffer for the next name.
bool io__ramdelete(const std::string& name);
// Marks a held name read-only (or writable again): stores and deletes on it are then refused.
bool io__ramsetreadonly(const std::string& name, bool readonly);

// Stores the bytes of a held buffer under a name (given the prefix above). Errors: "Task failed",
// "Read Only". With `inflate`, data sniffed as "ZIP" is inflated first (at most io__raminflatemax
// bytes); when inflating fails the result is false and the slot is left empty.
bool io__ramstore(const std::string& name, tstrvar buffer, std::string& error);
bool io__ramstorex(const std::string& name, tstrvar buffer, bool inflate, std::string& error);

// Appends up to `limit` bytes (negative: the rest) from `pos` of a held name to `buffer`, gives the
// whole size and moves `pos` past what was read. A name not held gives "File not found".
bool io__ramread(const std::string& name, tstrvar buffer, int64_t& pos, int64_t limit, int64_t& size,
                 std::string& error);

// One entry of a folder listing per call, from the slot at `cursor` on (negative counts as 0); the
// cursor moves past the entry. Folders at any depth below the folder are listed, files only when
// directly in it. False when the listing is over (the cursor is then past the end).
bool io__ramlist(int32_t& cursor, const std::string& folder, bool folders, bool files, std::string& fullname,
                 std::string& elementname, bool& isfolder, bool& isfile, double& date, int64_t& size,
                 bool& readonly);
