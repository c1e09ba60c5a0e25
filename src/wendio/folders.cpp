/*
 * Finds the system's and the program's own folders, tests, makes and removes folders, describes
 * drives, and makes shortcuts to the program. Folder lookups end their paths with a backslash, so
 * callers append a file name directly. Folder tests ask io__driveready first, and the functions
 * that make folders rest on those tests. The link functions get a folder, add a link name and
 * leave the work to linkmode, which calls io__makeshortcut when a link has to be written. Failures
 * are caught and come back as false, an empty text or a default path; the state kept between calls
 * is the counter behind io__uniquename.
 */
#include "wendio/folders.h"

#include <vector>

#include "wendio/filecache.h"
#include "wendio/files.h"
#include "wendio/iohooks.h"
#include "wendio/paths.h"
#include "wendroot/numtext.h"
#include "wendroot/txt.h"
#include "wendwin/wrappers_kernel32.h"
#include "wendwin/wrappers_misc.h"
#include "wendwin2/com.h"

namespace {

// Stops at the first zero byte or after n bytes, whichever comes first, so a buffer without a
// terminator is not read past its end.
std::string fromcall(const char* buf, size_t n) {
  size_t len = 0;
  while (len < n && buf[len]) ++len;
  return std::string(buf, len);
}

char upperascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
bool isletter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// The volume calls need the root with its trailing backslash: 'C' gives "C:\".
std::string rootof(char c) { return std::string(1, c) + ":\\"; }

// Volume facts with the critical-error boxes switched off, so an empty drive never asks for a disk.
bool volumeinfo(const std::string& root, std::string* label) {
  // The error mode belongs to the whole process, so the previous one is kept and put back right
  // after the query.
  UINT old = win____SetErrorMode(1);
  char buf[261] = {};
  // Without a label pointer the call only tells whether the volume can be read, which is what
  // io__driveready needs.
  BOOL ok = win____GetVolumeInformationA(root.c_str(), label ? buf : nullptr, label ? sizeof(buf) : 0, nullptr,
                                         nullptr, nullptr, nullptr, 0);
  win____SetErrorMode(old);
  // On failure the caller's label keeps its old value.
  if (ok && label) *label = fromcall(buf, sizeof(buf));
  return ok != FALSE;
}

// A hook that was not set counts as a RAM disk switched off.
bool ramenabled() {
  auto f = io__gethooks().ramenabled;
  return f && f();
}

// Windows-1252 text as UTF-16, for the shell's wide-text calls.
std::vector<WCHAR> towide(const std::string& s) {
  // Only the bytes 0x80 to 0x9F need a table; the other Windows-1252 bytes have the same number in
  // UTF-16.
  static const uint16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::vector<WCHAR> w;
  w.reserve(s.size() + 1);
  // Byte 0x80 becomes high[0], 0x20AC, while 0xE9 passes through as 0x00E9. The loop variable must
  // be unsigned: as a signed char, bytes from 0x80 up would be negative and miss the table.
  for (unsigned char c : s) w.push_back((c >= 0x80 && c < 0xA0) ? high[c - 0x80] : c);
  w.push_back(0);
  return w;
}

// Starts at 0 in each run of the program and moves on by one for each name built.
int64_t g_uniquecounter = 0;

}  // namespace

// ---- Special folders ------------------------------------------------------------------------------

bool io__specialfolder(int32_t id, std::string& path) {
  path.clear();
  try {
    IMalloc* m = nullptr;
    // The shell allocates the item list below, so it has to be freed through the shell's own
    // allocator.
    if (win____SHGetMalloc(&m) == 0 && m) {
      PIDLIST_ABSOLUTE pidl = nullptr;
      if (win____SHGetSpecialFolderLocation(nullptr, id, &pidl) == 0 && pidl) {
        // SHGetPathFromIDListA is given no size and expects room for MAX_PATH (260) characters.
        char buf[260] = {};
        if (win____SHGetPathFromIDListA(pidl, buf)) {
          std::string p = fromcall(buf, sizeof(buf));
          if (!p.empty()) path = io__addslash(p);
        }
        // Freed whether or not the list could be turned into a path.
        m->Free(pidl);
      }
      m->Release();
    }
  } catch (...) {
    path.clear();
  }
  // A folder the shell cannot name is a failure: no stand-in folder.
  if (path.size() <= 2) path.clear();
  return !path.empty();
}

// The number is the shell's CSIDL value for the folder; the next four functions differ only in it.
bool io__desktopfolder(std::string& path) { return io__specialfolder(0, path); }
bool io__programsfolder(std::string& path) { return io__specialfolder(2, path); }
bool io__startupfolder(std::string& path) { return io__specialfolder(7, path); }
bool io__startmenufolder(std::string& path) { return io__specialfolder(11, path); }
bool io__appdatafolder(std::string& path) { return io__specialfolder(26, path); }

void io__windowsfolder(std::string& path) {
  path.clear();
  try {
    char buf[260] = {};
    UINT n = win____GetWindowsDirectoryA(buf, sizeof(buf));
    // When the buffer is too small the call returns the size it needs instead of a length, so an n
    // of 260 or more means that nothing usable was written.
    if (n > 0 && n < sizeof(buf)) path = io__addslash(fromcall(buf, n));
  } catch (...) {
    path.clear();
  }
  // The path therefore has at least three characters on return, which io__windowsdrive relies on.
  if (path.size() < 3) path = "C:\\WINDOWS\\";
}

void io__windowsdrive(std::string& text) {
  std::string w;
  io__windowsfolder(w);
  // Keeps the drive's root: "C:\WINDOWS\" gives "C:\".
  text = w.substr(0, 3);
}

void io__systemfolder(std::string& path) {
  path.clear();
  try {
    char buf[260] = {};
    UINT n = win____GetSystemDirectoryA(buf, sizeof(buf));
    if (n > 0 && n < sizeof(buf)) path = io__addslash(fromcall(buf, n));
  } catch (...) {
    path.clear();
  }
  if (path.size() < 3) {
    // The fallback builds on the Windows folder, which has a default of its own, so the path is
    // never left empty here.
    io__windowsfolder(path);
    path += "SYSTEM32\\";
  }
}

bool io__findsystemprogram(const std::string& name, std::string& path) {
  path.clear();
  try {
    std::string sysdir, windir;
    io__systemfolder(sysdir);
    io__windowsfolder(windir);
    // The system folder is tried first and wins when both hold the program. The name is appended
    // as it is, so it must not start with a separator.
    for (const std::string& candidate : {sysdir + name, windir + name})
      if (io__fileexists(candidate)) {
        path = candidate;
        return true;
      }
  } catch (...) {
    path.clear();
  }
  return false;
}

void io__tempsysfolder(std::string& path) {
  path.clear();
  try {
    char buf[260] = {};
    DWORD n = win____GetTempPathA(sizeof(buf), buf);
    if (n > 0 && n < sizeof(buf)) path = io__addslash(fromcall(buf, n));
  } catch (...) {
    path.clear();
  }
  if (path.size() < 3) path = "C:\\WINDOWS\\TEMP\\";
  // The folder is made when it is missing, but the path is returned whether or not that worked.
  if (!io__folderexists(path)) io__makefolder(path);
}

void io__settingsfolder(std::string& path) {
  path.clear();
  try {
    auto f = io__gethooks().storagefolder;
    if (f) f("settings", path);
    // An empty path stays empty, as the caller's sign that the storage folder is not available;
    // there is no default as for the system folders.
    if (!path.empty()) path = io__addslash(path);
  } catch (...) {
    path.clear();
  }
}

void io__tempfolder(std::string& path) {
  path.clear();
  try {
    auto f = io__gethooks().storagefolder;
    if (f) f("temp", path);
    if (!path.empty()) path = io__addslash(path);
  } catch (...) {
    path.clear();
  }
}

std::string io__exepath() {
  try {
    return txt__param(0);
  } catch (...) {
    return std::string();
  }
}

void io__exepath(std::string& path) { path = io__exepath(); }

// ---- Folders ---------------------------------------------------------------------------------------

bool io__folderexistsraw(const std::string& path) {
  try {
    DWORD a = win____GetFileAttributesA(path.c_str());
    // The failure value has all its bits set, the directory bit included, so it must be ruled out
    // before that bit is tested.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
  } catch (...) {
    return false;
  }
}

bool io__folderexists(const std::string& path) {
  // The order matters: the drive is asked first, with the error boxes off, and the attributes are
  // queried only when it is ready.
  return !path.empty() && path[0] != '@' && io__driveready(path) && io__folderexistsraw(path);
}

// Makes the last level only; its parent must exist. A folder that is already there counts as
// success.
bool io__makefolder(const std::string& path) {
  try {
    std::string p = io__addslash(path);
    if (p[0] == '@' || !io__driveready(p)) return false;
    if (io__folderexists(p)) return true;
    // Three characters are a bare root such as "C:\", which cannot be created.
    if (p.size() > 3) win____CreateDirectoryA(p.c_str(), nullptr);
    // The folder itself is tested rather than the call's result, so one that another program made
    // in the meantime also counts.
    return io__folderexists(p);
  } catch (...) {
    return false;
  }
}

bool io__makepath(const std::string& path) {
  try {
    std::string p = io__addslash(path);
    if (io__folderexists(p)) return true;
    if (p[0] == '@' || !io__driveready(p)) return false;
    // Each backslash ends one level: "C:\a\b\" tries "C:\", "C:\a\" and "C:\a\b\" in turn, so
    // every parent exists before its child is made. Levels already made stay when a later one
    // fails.
    for (size_t i = 0; i < p.size(); ++i) {
      if (p[i] != '\\') continue;
      std::string level = p.substr(0, i + 1);
      if (!io__folderexists(level) && !io__makefolder(level)) return false;
    }
    return io__folderexists(p);
  } catch (...) {
    return false;
  }
}

bool io__removefolder(const std::string& path) {
  try {
    if (path.empty()) return false;
    std::string p = io__addslash(path);
    if (p[0] == '@' || !io__driveready(p)) return false;
    // Windows removes only an empty folder; one with content stays and the result is false.
    return win____RemoveDirectoryA(p.c_str()) != FALSE;
  } catch (...) {
    return false;
  }
}

// ---- Drives ----------------------------------------------------------------------------------------

void io__drivespresent(bool (&present)[26]) {
  DWORD bits = 0;
  try {
    bits = win____GetLogicalDrives();
  } catch (...) {
    bits = 0;
  }
  // Bit 0 stands for drive A, so the bits 1100 (binary) mark C and D. If the call fails, every
  // entry is false.
  for (int i = 0; i < 26; ++i) present[i] = (bits >> i) & 1u;
}

bool io__driveready(const std::string& path) {
  try {
    if (path.empty()) return false;
    // Only the first character counts: "C:\x\y" asks about "C:\", and whether the rest of the path
    // exists plays no part.
    char c = path[0];
    std::string root = rootof(c);
    if (io__badpathorwild(root)) return false;
    if (!isletter(c) && c != '!' && c != '@') return false;
    if (c == '@') return false;
    // The RAM disk has no Windows volume to query, so the hook answers for it.
    if (c == '!') return ramenabled();
    return volumeinfo(root, nullptr);
  } catch (...) {
    return false;
  }
}

std::string io__drivetype(const std::string& path) {
  try {
    if (path.empty()) return std::string();
    char c = upperascii(path[0]);
    if (c == '@') return "nn";
    // This does not test whether the drive is there: the codes for an unknown type or a missing
    // root take the default branch and read as "fixed".
    UINT t = win____GetDriveTypeA(rootof(c).c_str()) & 127u;
    switch (t) {
      case 2: return (c == 'A' || c == 'B') ? "floppy" : "removable";
      case 3: return "fixed";
      case 4: return "network";
      case 5: return "cd";
      case 6: return "ram";
      default: return "fixed";
    }
  } catch (...) {
    return "fixed";
  }
}

void io__drivecaption(const std::string& path, bool withletter, std::string& caption) {
  caption.clear();
  try {
    if (path.empty()) return;
    char c = upperascii(path[0]);
    std::string label;
    if (io__driveready(path)) {
      if (c == '!') {
        auto f = io__gethooks().ramlabel;
        label = f ? f() : std::string("Samples");
      } else {
        volumeinfo(rootof(c), &label);
      }
    }
    // The length 2 makes the zero byte part of the set; without it the text would end at the "?".
    // A label "DATA?x" is cut to "DATA".
    size_t cut = label.find_first_of(std::string("?\0", 2));
    if (cut != std::string::npos) label.resize(cut);
    // Drive d: labelled "DATA" gives "DATA (D:)" with the letter and "DATA" without. A drive that
    // is not ready has no label, so it gives "D:" or an empty caption.
    if (!withletter) caption = label;
    else if (label.empty()) caption = std::string(1, c) + ":";
    else caption = label + " (" + std::string(1, c) + ":)";
  } catch (...) {
    caption.clear();
  }
}

// ---- Unique names and shortcuts -------------------------------------------------------------------

void io__uniquename(const std::string& prefix, const std::string& ext, std::string& name) {
  name.clear();
  try {
    // The program's load address goes into the name as a number, with a negative value replaced by
    // 0.
    int64_t module = static_cast<int64_t>(reinterpret_cast<intptr_t>(win____GetModuleHandleA(nullptr)));
    if (module < 0) module = 0;
    if (prefix.size()) name = prefix + "-";
    name += num__int64totextzeros(10, module) + "-" + num__int64totextzeros(10, g_uniquecounter);
    if (!ext.empty()) name += "." + ext;
    // Moves on only after the name is complete, and stops at the largest ten-digit number so that
    // the field keeps its width. No disk is looked at, so the name is not checked against existing
    // files.
    if (g_uniquecounter < 9999999999LL) ++g_uniquecounter;
  } catch (...) {
    name.clear();
  }
}

void io__makeshortcut(const std::string& linkfile, const std::string& target, const std::string& arguments,
                      const std::string& iconfile) {
  // Starts as a failure code so that the cleanup below leaves COM alone if CoInitialize was never
  // reached.
  HRESULT init = E_FAIL;
  IUnknown* unk = nullptr;
  IShellLinkA* link = nullptr;
  IPersistFile* file = nullptr;
  try {
    init = win____CoInitialize(nullptr);
    win__cocreate(CLSID_ShellLink, unk);
    if (unk && unk->QueryInterface(IID_IShellLinkA, reinterpret_cast<void**>(&link)) == S_OK && link &&
        unk->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)) == S_OK && file) {
      // An old link goes first; from here on a failure leaves no link at that path unless the
      // delete itself failed.
      io__deletefile(linkfile);
      link->SetArguments(arguments.c_str());
      link->SetPath(target.c_str());
      link->SetWorkingDirectory(io__folderpart(target).c_str());
      if (!iconfile.empty()) link->SetIconLocation(iconfile.c_str(), 0);
      // The link's own setters here take ANSI text, but IPersistFile saves only under a wide name.
      std::vector<WCHAR> w = towide(linkfile);
      file->Save(reinterpret_cast<LPCOLESTR>(w.data()), FALSE);
    }
  } catch (...) {
  }
  // A block of its own, so the interfaces are released even after an exception above, and before
  // COM is closed. Any non-negative result of CoInitialize, S_FALSE included, needs its matching
  // CoUninitialize.
  try {
    if (file) file->Release();
    if (link) link->Release();
    if (unk) unk->Release();
    if (init >= 0) win____CoUninitialize();
  } catch (...) {
  }
}

namespace {

// Mode 0 asks, 1 makes the link if it is missing, 2 deletes it; other modes give false. In mode 1
// an existing link is kept as it is, even if it leads elsewhere.
bool linkmode(const std::string& linkfile, int32_t mode) {
  switch (mode) {
    case 0: return io__fileexists(linkfile);
    case 1:
      // The folder is made here, by the one mode that writes: asking for it never makes it.
      if (!io__fileexists(linkfile) && io__makepath(io__folderpart(linkfile)))
        io__makeshortcut(linkfile, io__exepath(), "", "");
      // io__makeshortcut reports nothing, so success is judged by the link file being there.
      return io__fileexists(linkfile);
    case 2: return io__deletefile(linkfile);
    default: return false;
  }
}

// The folder comes as a function so that it is looked up only when the program has a link name;
// without one, every mode gives false.
bool namedlink(bool (*folder)(std::string&), int32_t mode) {
  try {
    std::string name, dir;
    io__appinfo("linkname", name);
    if (name.empty() || !folder(dir)) return false;
    return linkmode(dir + name, mode);
  } catch (...) {
    return false;
  }
}

}  // namespace

bool io__programslink(int32_t mode) { return namedlink(&io__programsfolder, mode); }
bool io__desktoplink(int32_t mode) { return namedlink(&io__desktopfolder, mode); }

bool io__startuplink(int32_t mode) {
  try {
    std::string dir;
    if (!io__startupfolder(dir)) return false;
    // The link's name is built from the program's own path, so unlike the two links above it needs
    // no "linkname".
    return linkmode(dir + io__safefilename(io__exepath()) + ".lnk", mode);
  } catch (...) {
    return false;
  }
}
