/*
 * Creates, names, writes and removes the record files in the "undo" folder below the temporary
 * folder. The folder and the files are created with the same owner-only access list. The names
 * begin with the process id, and the sweep relies on that prefix to find the files of this process
 * without touching those of others.
 */
#include "wendtext/undofiles.h"

#include <cstring>

#include "wendio/files.h"
#include "wendio/folders.h"
#include "wendroot/num.h"
#include "wendroot/numtext.h"
#include "wendroot/txt.h"
#include "platform/win32_security.h"
#include "wendwin/wendwin.h"

namespace {

// An owner-only access list: one entry granting everything to the owner.
struct tprivate {
  // An access entry is 4 bytes of header, 4 of mask and 12 of owner id, 20 in all, and follows the
  // list header directly.
  uint8_t acl[sizeof(ACL) + 8 + 12] = {};
  SECURITY_DESCRIPTOR sd{};
  SECURITY_ATTRIBUTES sa{};
  tprivate() {
    const WORD acesize = sizeof(ACE_HEADER) + 4 + 12;
    ACL h{ACL_REVISION, 0, WORD(sizeof acl), 1, 0};
    std::memcpy(acl, &h, sizeof h);
    ACE_HEADER ace{ACCESS_ALLOWED_ACE_TYPE, 0, acesize};
    std::memcpy(acl + sizeof(ACL), &ace, sizeof ace);
    const DWORD mask = GENERIC_ALL;
    std::memcpy(acl + sizeof(ACL) + 4, &mask, 4);
    const uint8_t ownerrights[12] = {1, 1, 0, 0, 0, 0, 0, 3, 4, 0, 0, 0};  // S-1-3-4
    std::memcpy(acl + sizeof(ACL) + 8, ownerrights, 12);
    sd.Revision = SECURITY_DESCRIPTOR_REVISION;
    sd.Control = SE_DACL_PRESENT;
    // The descriptor points into this object and sa points to the descriptor, so the object must
    // not be copied and must outlive the call that gets sa.
    sd.Dacl = reinterpret_cast<PACL>(acl);
    sa.nLength = sizeof sa;
    sa.lpSecurityDescriptor = &sd;
  }
};

std::string pidtext() { return num__inttotextzeros(static_cast<int32_t>(win____GetCurrentProcessId()), 10); }

// Every record file of the folder whose name begins with the prefix.
void removematching(const std::string& folder, const std::string& prefix) {
  if (folder.empty()) return;
  WIN32_FIND_DATAA fd;
  HANDLE h = win____FindFirstFileA((folder + prefix + "*.TMP").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE || !h) return;
  do {
    const std::string name = fd.cFileName;
    // The wildcard search can also match short file names, so the long name is checked again:
    // three numbers of 10 digits, two separators and ".TMP" make 36.
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name.size() == 36 &&
        name.compare(0, prefix.size(), prefix) == 0)
      io__deletefile(folder + name);
  } while (win____FindNextFileA(h, &fd));
  win____FindClose(h);
}

}  // namespace

std::string undo__folder() {
  std::string temp;
  io__tempfolder(temp);
  if (temp.empty()) return temp;
  const std::string folder = temp + "undo\\";
  if (!io__folderexists(folder)) {
    // CreateDirectory makes only the last level, so the path above it must exist first.
    io__makepath(temp);
    tprivate p;
    win____CreateDirectoryA((temp + "undo").c_str(), &p.sa);
    if (!io__folderexists(folder)) return std::string();
  }
  return folder;
}

std::string undo__newname() {
  std::string name;
  io__uniquename(pidtext(), "TMP", name);
  return name;
}

bool undo__writerecord(const std::string& path, tstr8* data) {
  if (path.empty() || !data) return false;
  // Through the file system, which first closes a handle its cache may keep on the old file.
  io__deletefile(path);
  tprivate p;
  HANDLE h = win____CreateFileA(path.c_str(), GENERIC_WRITE, 0, &p.sa, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE || !h) return false;
  bool ok = true;
  int64_t done = 0;
  const int64_t n = data->len64();
  // Writes at most 1 MiB at a time, so 2.5 MiB take three calls. A short write counts as a
  // failure, and empty data leaves an empty file.
  while (ok && done < n) {
    const DWORD chunk = static_cast<DWORD>(num__min64(n - done, 1 << 20));
    DWORD wrote = 0;
    ok = win____WriteFile(h, data->pbytes() + done, chunk, &wrote, nullptr) && wrote == chunk;
    done += wrote;
  }
  // The close stands first so that the handle is closed after a failed write too.
  ok = win____CloseHandle(h) && ok;
  if (!ok) io__deletefile(path);
  return ok;
}

// Must run before this run writes records: the prefix holds only the process id, so new files
// would be removed along with the old ones.
void undo__sweepstale() { undo__sweepown(); }

// Builds the path itself instead of calling undo__folder, which would create a missing folder just
// to search it.
void undo__sweepown() {
  std::string temp;
  io__tempfolder(temp);
  if (temp.empty() || !io__folderexists(temp + "undo\\")) return;
  removematching(temp + "undo\\", pidtext() + "-");
}
