/*
 * Keeps one Win32 error code per thread and translates errno values into such codes; translating
 * stores nothing, so a result reaches plat__lasterror only through plat__setlasterror.
 */
#include "platform/core/lasterror.h"

#include <cerrno>

#include "platform/win32_file.h"

namespace {
// Starts at 0 in each new thread, and a failure in one thread leaves another's code untouched.
thread_local DWORD g_lasterror = 0;
}

DWORD plat__lasterror() { return g_lasterror; }
void plat__setlasterror(DWORD code) { g_lasterror = code; }

DWORD plat__errnotowin32(int err) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EIO: return ERROR_WRITE_FAULT;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    // An unlisted errno still gives a nonzero code, so a failure can't read as ERROR_SUCCESS.
    default: return ERROR_INVALID_FUNCTION;
  }
}
