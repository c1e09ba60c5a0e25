// File search over the find functions: one entry at a time into a search record, skipping the
// kinds of entry the caller did not ask for.
#pragma once
#include <cstdint>
#include <string>

#include "platform/win32.h"

// The search record the folder scans read.
struct TSearchRec {
  int32_t time = 0;        // local DOS date-time of the last write (date high 16 bits, time low), 0 when unknown
  int32_t size = 0;        // low 32 bits of the file size
  int32_t attributes = 0;  // Win32 file attributes
  std::string name;        // file name without path
  int32_t excluded = 0;    // attributes whose entries are skipped
  HANDLE handle = INVALID_HANDLE_VALUE;  // the search handle; INVALID_HANDLE_VALUE when none
  WIN32_FIND_DATAA finddata{};           // the current entry as found
};

// Attributes a caller may ask for; the ones not asked for are skipped.
constexpr int32_t win__findkinds = 0x1E;  // hidden, system, volume label, directory

// Starts a search: entries with hidden, system, volume-label or directory attributes not named in
// `attributes` are skipped. 0 when an entry was found and filled in, else a Win32 error code (never
// 0 on failure); on failure no search stays open.
int32_t win__findfirst(const std::string& pattern, int32_t attributes, TSearchRec& rec);
// The next entry: 0, or a Win32 error code (ERROR_NO_MORE_FILES at the end); 1 without a search.
int32_t win__findnext(TSearchRec& rec);
// Skips excluded entries from the current one on and fills the record's time, size, attributes and
// name. 0, or the error code of the failing step.
int32_t win__findmatch(TSearchRec& rec);
// Ends the search; the handle becomes "none", so a second call does nothing.
void win__findclose(TSearchRec& rec);
