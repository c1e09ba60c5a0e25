/*
 * Walks a folder through one search handle kept in the caller's record. win__findfirst and
 * win__findnext each load a raw entry into finddata, then win__findmatch skips on from it and
 * fills the readable fields. Reaching the end in win__findnext leaves the handle open, so a search
 * that began must be ended with win__findclose.
 */
#include "wendwin2/search.h"

#include <cstring>

#include "wendwin/wrappers.h"

namespace {

bool nohandle(HANDLE h) { return h == INVALID_HANDLE_VALUE || h == nullptr; }

// The last error of a failed call; a failure never reads as success.
int32_t failcode(int32_t fallback) {
  // Must be read straight after the failing call, since a later Win32 call may overwrite it.
  const int32_t code = (int32_t)win____GetLastError();
  return code != 0 ? code : fallback;
}

// Local DOS date-time of a UTC file time; 0 when it has none (before 1980, after 2107).
int32_t dostime(const FILETIME& utc) {
  FILETIME local{};
  WORD date = 0, time = 0;
  if (!win____FileTimeToLocalFileTime(&utc, &local)) return 0;
  if (!win____FileTimeToDosDateTime(&local, &date, &time)) return 0;
  // Date 0x5A21 and time 0x6000 give 0x5A216000. The shift is unsigned because a date from 0x8000
  // up would not fit a signed one.
  return (int32_t)(((uint32_t)date << 16) | time);
}

}  // namespace

int32_t win__findmatch(TSearchRec& rec) {
  try {
    // The entry already in finddata is tested before another is fetched, so it is not lost.
    while (rec.finddata.dwFileAttributes & (DWORD)rec.excluded) {
      if (!win____FindNextFileA(rec.handle, &rec.finddata)) return failcode(ERROR_NO_MORE_FILES);
    }
    rec.time = dostime(rec.finddata.ftLastWriteTime);
    rec.size = (int32_t)rec.finddata.nFileSizeLow;
    rec.attributes = (int32_t)rec.finddata.dwFileAttributes;
    // The length is bounded by the array, so the read stays inside it even without a terminator.
    rec.name.assign(rec.finddata.cFileName, strnlen(rec.finddata.cFileName, sizeof(rec.finddata.cFileName)));
    return 0;
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

int32_t win__findfirst(const std::string& pattern, int32_t attributes, TSearchRec& rec) {
  try {
    // Asking for 0x10 (directory) leaves 0x0E excluded, so hidden, system and volume-label entries
    // are skipped. Entries with none of these attributes pass whatever was asked.
    rec.excluded = ~attributes & win__findkinds;
    std::memset(&rec.finddata, 0, sizeof(rec.finddata));
    const HANDLE h = win____FindFirstFileA(pattern.c_str(), &rec.finddata);
    if (nohandle(h)) {
      rec.handle = INVALID_HANDLE_VALUE;
      return failcode(ERROR_FILE_NOT_FOUND);
    }
    rec.handle = h;
    const int32_t r = win__findmatch(rec);
    if (r != 0) win__findclose(rec);
    return r;
  } catch (...) {
    win__findclose(rec);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

int32_t win__findnext(TSearchRec& rec) {
  if (nohandle(rec.handle)) return 1;
  try {
    if (!win____FindNextFileA(rec.handle, &rec.finddata)) return failcode(ERROR_NO_MORE_FILES);
    return win__findmatch(rec);
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

void win__findclose(TSearchRec& rec) {
  const HANDLE h = rec.handle;
  // Cleared before the close, so the record no longer holds the handle even if the call throws.
  rec.handle = INVALID_HANDLE_VALUE;
  if (nohandle(h)) return;
  try {
    win____FindClose(h);
  } catch (...) {
  }
}
