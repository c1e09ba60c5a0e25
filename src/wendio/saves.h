// What a replacing save needs around its write: the file it really replaces, a temporary name
// beside that file, the swap that puts the new content in place keeping what the file was to its
// owner, and the clean-up of temporary files that saves of ended processes left behind. Also the
// size-capped reader of settings files.
//
// Temporary files are named ".~save-<process id>-<number>.tmp" in the folder of the file they
// replace: short, so they fit wherever the file's own name fits, and the process's own, so two
// copies of the program saving one file never share one, and a leftover of a process that ended can
// be told from the file of a process still saving.
#pragma once
#include <cstdint>
#include <string>

#include "wendroot/str.h"

// Settings files larger than this are not read: no real settings file comes near it, so such a
// file is damaged, and reading it whole would cost the program its start.
constexpr int64_t io__settingsmax = 8LL * 1024 * 1024;

// The file a save of `name` replaces, into `real`: through a symbolic link, the link's target (so
// the save updates the file and the link stays); any other name as it is. A link that leads to no
// file gets its target made, empty (`made` set), where the target's folder exists; false with an
// error text where it cannot be made ("Path not found") or the link is one of a ring ("Bad file
// name"): the link is never replaced by a plain file.
bool io__savetarget(const std::string& name, std::string& real, bool& made, std::string& error);
// After a failed save: removes the file io__savetarget made, unless another save has filled it.
void io__savetargetdrop(const std::string& real);
// The path of the file an open handle holds now ("C:\..."), followed through renames; false when
// no name leads to it any more.
bool io__handlepath(intptr_t handle, std::string& path);

// A temporary name of this process beside `target`, for a save of it; marked in use until
// io__savetempdone, so a sweep by this process passes it by.
std::string io__savetempname(const std::string& target);
void io__savetempdone(const std::string& temp);

// Puts a finished temporary file in place of `target` in one step. An existing target's
// permissions, and its owner and group where this process may set them, pass to the new file; a
// read-only target goes as a delete would let it go. Other hard links to the old file keep the old
// content (the swap is a rename: atomic, never a write in place). False (with an error text) leaves
// the target as it was.
bool io__replacefile(const std::string& temp, const std::string& target, std::string& error);

// The error text for a failed open, write or swap of a save, from its Win32 error code.
std::string io__saveerror(uint32_t code);

// Removes from `folder` ("...\") the temporary files of saves whose process has ended (a save
// killed part-way); files of running processes, this one's in use included, stay. Answers how many
// went.
int32_t io__sweepsaves(const std::string& folder);
// The same, once a run for each folder (as spelt): the saves call this before each write, and only
// the first save into a folder reads it.
int32_t io__sweepsavesonce(const std::string& folder);
// Whether a file name (no folder) has the temporary files' form; gives its process id.
bool io__savetempof(const std::string& filename, uint32_t& pid);

// Reads a settings file whole, as io__readfile does, unless it is larger than io__settingsmax:
// such a file is refused ("File too large") and moved into the storage's backups, where it is kept
// as found while the program goes on with its defaults and later saves a fresh file.
bool io__readsettingsfile(const std::string& name, tstrvar buffer, std::string& error);

// Moves a damaged file of the program's own into the storage's backups, kept there as found (never
// read), so that a fresh file takes its place. True with the backup's name.
bool io__setaside(const std::string& name, std::string& backup);
