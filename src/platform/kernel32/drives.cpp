// Drives and volumes: C: (the Linux root) is the only drive, fixed, labelled "System".
#include <sys/statfs.h>
#include <sys/statvfs.h>

#include <cstring>
#include <string>

#include "platform/core/lasterror.h"
#include "platform/core/registry.h"
#include "platform/kernel32/kernel32_paths.h"

namespace {

// The drive letter a root text names ("C:\", "c:/", "\"; no text means the current drive),
// upper-cased; 0 when the text is not a drive root. `bare` tells "C:" without a separator.
char rootletter(LPCSTR root, bool& bare) {
  bare = false;
  if (!root) return 'C';
  std::string r = root;
  if (r == "\\" || r == "/") return 'C';
  if (r.size() < 2 || r[1] != ':') return 0;
  char c = r[0];
  if (c >= 'a' && c <= 'z') c = (char)(c - 32);
  if (c < 'A' || c > 'Z') return 0;
  if (r.size() == 2) {
    bare = true;
    return c;
  }
  if (r.size() == 3 && (r[2] == '\\' || r[2] == '/')) return c;
  return 0;
}

bool putname(const char* s, LPSTR buf, DWORD size) {
  if (!buf) return true;
  size_t n = std::strlen(s);
  if (size <= n) return false;
  std::memcpy(buf, s, n + 1);
  return true;
}

const char* fsname(unsigned long type) {
  switch (type) {
    case 0xEF53: return "ext4";
    case 0x9123683E: return "btrfs";
    case 0x58465342: return "xfs";
    case 0x01021994: return "tmpfs";
    case 0x794C7630: return "overlay";
    case 0x2FC12FC1: return "zfs";
    case 0xF2F52010: return "f2fs";
    default: return "linux";
  }
}

}  // namespace

namespace kernel32 {

BOOL GetVolumeInformationA(LPCSTR lpRootPathName, LPSTR lpVolumeNameBuffer, DWORD nVolumeNameSize,
                           LPDWORD lpVolumeSerialNumber, LPDWORD lpMaximumComponentLength,
                           LPDWORD lpFileSystemFlags, LPSTR lpFileSystemNameBuffer, DWORD nFileSystemNameSize) {
  bool bare;
  char c = rootletter(lpRootPathName, bare);
  if (!c) return (plat__setlasterror(ERROR_INVALID_NAME), FALSE);
  if (c != 'C') return (plat__setlasterror(ERROR_PATH_NOT_FOUND), FALSE);
  if (bare) return (plat__setlasterror(ERROR_INVALID_NAME), FALSE);
  // The file system is asked only for what the caller wants to know.
  struct statvfs vs;
  struct statfs fs;
  const bool wantvs = lpVolumeSerialNumber || lpMaximumComponentLength;
  const bool havevs = wantvs && ::statvfs("/", &vs) == 0;
  const bool havefs = lpFileSystemNameBuffer && ::statfs("/", &fs) == 0;
  if (!putname("System", lpVolumeNameBuffer, nVolumeNameSize) ||
      !putname(havefs ? fsname((unsigned long)fs.f_type) : "linux", lpFileSystemNameBuffer, nFileSystemNameSize))
    return (plat__setlasterror(ERROR_BAD_LENGTH), FALSE);
  if (lpVolumeSerialNumber) *lpVolumeSerialNumber = havevs ? (DWORD)vs.f_fsid : 0x53595354u;
  if (lpMaximumComponentLength) *lpMaximumComponentLength = havevs ? (DWORD)vs.f_namemax : 255;
  if (lpFileSystemFlags) *lpFileSystemFlags = FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK;
  plat__setlasterror(ERROR_SUCCESS);
  return TRUE;
}

UINT GetDriveTypeA(LPCSTR lpRootPathName) {
  bool bare;
  return rootletter(lpRootPathName, bare) == 'C' ? DRIVE_FIXED : DRIVE_NO_ROOT_DIR;
}

DWORD GetLogicalDrives() { return 1u << ('C' - 'A'); }

}  // namespace kernel32

static const int reg = (plat__registerexports("kernel32", {
  PLAT_EXPORT(kernel32, GetVolumeInformationA),
  PLAT_EXPORT(kernel32, GetDriveTypeA),
  PLAT_EXPORT(kernel32, GetLogicalDrives),
}), 0);
