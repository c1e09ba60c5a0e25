/*
 * Turns shell folder ids into Linux paths and hands them to callers as item lists.
 * plat__specialfolder reads the XDG variables and the user-dirs text afresh when an id needs them,
 * so nothing is cached between calls. SHGetSpecialFolderLocation packs the path into a block from
 * the shared allocator, and SHGetPathFromIDListA unpacks such a block and maps the path to its
 * Windows form. The caller frees the block through the allocator that SHGetMalloc gives out.
 */
#include "platform/shell32/shell32_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/core/lasterror.h"
#include "platform/core/pathmap.h"
#include "platform/core/registry.h"

namespace {

constexpr char kMagic[4] = {'T', 'W', 'P', 'I'};

bool isdir(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A relative or empty value is ignored, because the XDG rules accept absolute paths only.
std::string envfolder(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  if (v && v[0] == '/') return v;
  return fallback;
}

std::string confighome() { return envfolder("XDG_CONFIG_HOME", plat__homedir() + "/.config"); }
std::string datahome() { return envfolder("XDG_DATA_HOME", plat__homedir() + "/.local/share"); }

// Reads a small text file whole (user-dirs.dirs is a few hundred bytes; anything past 64 KiB is
// not such a file).
std::string readsmall(const std::string& p) {
  // O_NONBLOCK keeps the open from hanging when the path is a FIFO; the fstat check below then
  // refuses anything but a regular file.
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};
  std::string out;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    char buf[4096];
    // The size is tested before each read, so a longer file is cut short, not refused, and the
    // result can pass 65536 by up to 4095 bytes.
    while (out.size() < 65536) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      out.append(buf, (size_t)n);
    }
  }
  ::close(fd);
  return out;
}

// One entry of user-dirs.dirs: KEY="$HOME/Name" or KEY="/absolute". Empty when absent or not in
// either form.
std::string userdir(const std::string& key) {
  return plat__userdirsentry(readsmall(confighome() + "/user-dirs.dirs"), key, plat__homedir());
}

// The fallback name counts only when the key has no usable entry. An entry that names a missing
// folder gives an empty result and does not lead to the fallback.
std::string xdgfolder(const char* key, const char* fallback) {
  std::string p = userdir(key);
  if (p.empty()) p = plat__homedir() + "/" + fallback;
  return isdir(p) ? p : std::string();
}

struct shellmalloc final : IMalloc {
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (std::memcmp(&riid, &IID_IUnknown, sizeof(IID)) == 0 || std::memcmp(&riid, &IID_IMalloc, sizeof(IID)) == 0) {
      *ppv = static_cast<IMalloc*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // One allocator for the process: references are not counted.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  // Each block carries its size in front, so GetSize answers exactly.
  void* Alloc(SIZE_T cb) override {
    // The cap keeps cb + 16 from wrapping round to a small number.
    if (cb > ((SIZE_T)1 << 40)) return nullptr;
    // The size needs fewer than 16 bytes, but a 16-byte step keeps the alignment that malloc gave
    // the block.
    void* b = std::malloc(cb + 16);
    if (!b) return nullptr;
    std::memcpy(b, &cb, sizeof cb);
    return static_cast<char*>(b) + 16;
  }
  // Null acts as Alloc, and a zero size frees the block. When resizing fails, null comes back and
  // the old block is still valid and still the caller's.
  void* Realloc(void* pv, SIZE_T cb) override {
    if (!pv) return Alloc(cb);
    if (cb == 0) {
      Free(pv);
      return nullptr;
    }
    if (cb > ((SIZE_T)1 << 40)) return nullptr;
    void* b = std::realloc(static_cast<char*>(pv) - 16, cb + 16);
    if (!b) return nullptr;
    // realloc carries the old size along in the header, so it has to be written again or GetSize
    // would answer with the former size.
    std::memcpy(b, &cb, sizeof cb);
    return static_cast<char*>(b) + 16;
  }
  void Free(void* pv) override {
    if (pv) std::free(static_cast<char*>(pv) - 16);
  }
  SIZE_T GetSize(void* pv) override {
    if (!pv) return (SIZE_T)-1;
    SIZE_T n;
    std::memcpy(&n, static_cast<char*>(pv) - 16, sizeof n);
    return n;
  }
  INT DidAlloc(void*) override { return -1; }
  void HeapMinimize() override {}
};

shellmalloc g_malloc;

}  // namespace

std::string plat__userdirsentry(const std::string& text, const std::string& key, const std::string& home) {
  size_t i = 0;
  std::string found;
  while (i < text.size()) {
    size_t e = text.find('\n', i);
    if (e == std::string::npos) e = text.size();
    std::string line = text.substr(i, e - i);
    i = e + 1;
    size_t k = line.find_first_not_of(" \t");
    if (k == std::string::npos || line[k] == '#') continue;
    line = line.substr(k);
    // The '=' must follow the key at once, so a longer key that begins the same way does not
    // match.
    if (line.compare(0, key.size(), key) != 0 || line.size() <= key.size() || line[key.size()] != '=') continue;
    std::string v = line.substr(key.size() + 1);
    std::string val;
    if (!v.empty() && v[0] == '"') {
      bool closed = false;
      for (size_t j = 1; j < v.size(); ++j) {
        if (v[j] == '\\' && j + 1 < v.size()) {
          val += v[++j];
        } else if (v[j] == '"') {
          closed = true;
          break;
        } else {
          val += v[j];
        }
      }
      // A value whose quote never closes is skipped, and an earlier good entry of the key stays in
      // force.
      if (!closed) continue;
    } else {
      // For a blank value find_last_not_of gives npos, and npos + 1 is 0, so val becomes empty and
      // is refused below.
      val = v.substr(0, v.find_last_not_of(" \t\r") + 1);
    }
    std::string path;
    // Only a whole $HOME is replaced: with home "/home/u", "$HOME/Music" gives "/home/u/Music",
    // while "$HOMEwork" is skipped.
    if (val.compare(0, 5, "$HOME") == 0 && (val.size() == 5 || val[5] == '/')) {
      path = home + val.substr(5);
    } else if (!val.empty() && val[0] == '/') {
      path = val;
    } else {
      continue;
    }
    for (char c : path)
      if ((unsigned char)c < 32) path.clear();
    if (!path.empty()) found = path;  // the last entry of a key wins, as for a shell script
  }
  while (found.size() > 1 && found.back() == '/') found.pop_back();
  return found;
}

void* plat__shellalloc(size_t size) { return g_malloc.Alloc(size); }

std::string plat__specialfolder(int csidl) {
  switch (csidl) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: return xdgfolder("XDG_DESKTOP_DIR", "Desktop");
    case CSIDL_PERSONAL: return xdgfolder("XDG_DOCUMENTS_DIR", "Documents");
    case CSIDL_MYMUSIC: return xdgfolder("XDG_MUSIC_DIR", "Music");
    case CSIDL_MYPICTURES: return xdgfolder("XDG_PICTURES_DIR", "Pictures");
    case CSIDL_MYVIDEO: return xdgfolder("XDG_VIDEOS_DIR", "Videos");
    // Where the desktop keeps configuration and launchers, whether or not the folder is there yet:
    // asking never makes a folder (a missing home stays missing); a caller that writes makes what
    // it needs.
    case CSIDL_APPDATA: return confighome();
    case CSIDL_LOCAL_APPDATA: return datahome();
    case CSIDL_PROGRAMS:
    case CSIDL_STARTMENU: return datahome() + "/applications";
    case CSIDL_STARTUP: return confighome() + "/autostart";
    case CSIDL_PROFILE: return isdir(plat__homedir()) ? plat__homedir() : std::string();
    case CSIDL_WINDOWS: return "/usr";
    case CSIDL_SYSTEM: return "/usr/bin";
    default: return {};
  }
}

namespace shell32 {

HRESULT SHGetSpecialFolderLocation(HWND, INT csidl, PIDLIST_ABSOLUTE* ppidl) {
  if (!ppidl) return E_INVALIDARG;
  *ppidl = nullptr;
  try {
    std::string p = plat__specialfolder(csidl);
    if (p.empty()) return E_FAIL;
    // The item is a 2-byte size, the magic, the path and its zero byte, and the size counts all of
    // these. For "/usr" that is 2 + 4 + 4 + 1 = 11; two more bytes are allocated for the zero size
    // that ends the list at offset 11.
    size_t cb = 2 + sizeof kMagic + p.size() + 1;
    // The size field has 16 bits, so a longer item cannot be described.
    if (cb > 0xFFFF) return E_FAIL;
    auto* b = static_cast<unsigned char*>(plat__shellalloc(cb + 2));
    if (!b) return E_OUTOFMEMORY;
    USHORT c16 = (USHORT)cb, end = 0;
    std::memcpy(b, &c16, 2);
    std::memcpy(b + 2, kMagic, sizeof kMagic);
    std::memcpy(b + 2 + sizeof kMagic, p.c_str(), p.size() + 1);
    std::memcpy(b + cb, &end, 2);
    *ppidl = reinterpret_cast<PIDLIST_ABSOLUTE>(b);
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

BOOL SHGetPathFromIDListA(PCIDLIST_ABSOLUTE pidl, LPSTR pszPath) {
  if (!pidl || !pszPath) return FALSE;
  pszPath[0] = '\0';
  try {
    auto* b = reinterpret_cast<const unsigned char*>(pidl);
    USHORT cb;
    std::memcpy(&cb, b, 2);
    // The item must hold at least one path byte and its zero. The last byte has to be zero because
    // the string below is read up to the first zero, which then lies inside the item.
    if (cb < 2 + sizeof kMagic + 2 || std::memcmp(b + 2, kMagic, sizeof kMagic) != 0 || b[cb - 1] != 0) return FALSE;
    std::string linux(reinterpret_cast<const char*>(b + 2 + sizeof kMagic));
    std::string win = plat__pathtowin(linux);
    // MAX_PATH counts the closing zero. On failure the caller's buffer holds the empty string set
    // above.
    if (win.size() >= MAX_PATH) return FALSE;
    std::memcpy(pszPath, win.c_str(), win.size() + 1);
    return TRUE;
  } catch (...) {
    return FALSE;
  }
}

HRESULT SHGetMalloc(IMalloc** ppMalloc) {
  if (!ppMalloc) return E_INVALIDARG;
  *ppMalloc = &g_malloc;
  return S_OK;
}

}  // namespace shell32

// Registration runs during static initialization; the comma expression drops its result and leaves
// 0 for the variable.
static const int reg = (plat__registerexports("shell32", {
  PLAT_EXPORT(shell32, SHGetSpecialFolderLocation),
  PLAT_EXPORT(shell32, SHGetPathFromIDListA),
  PLAT_EXPORT(shell32, SHGetMalloc),
}), 0);
