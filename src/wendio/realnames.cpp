#include "wendio/realnames.h"

#include <cstring>
#include <vector>

#include "wendwin/wrappers_kernel32.h"

namespace {

bool realsep(char c) { return c == '\\' || c == '/'; }

bool realdrivepath(const std::string& s) { return s.size() >= 3 && s[1] == ':' && realsep(s[2]); }

// Text in a code page as wide text; false when it does not convert.
bool realtowide(const std::string& text, UINT codepage, std::vector<WCHAR>& wide) {
  wide.assign(1, 0);
  if (text.empty()) return true;
  if (text.size() > 0x7FFFFFF) return false;
  const INT n = win____MultiByteToWideChar(codepage, codepage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0, text.data(),
                                           static_cast<INT>(text.size()), nullptr, 0);
  if (n <= 0) return false;
  wide.assign(static_cast<size_t>(n) + 1, 0);
  return win____MultiByteToWideChar(codepage, codepage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0, text.data(),
                                    static_cast<INT>(text.size()), wide.data(), n) == n;
}

// Wide text in a code page: into 1252 exactly (false when a character has no byte there), or UTF-8.
bool realfromwide(const WCHAR* wide, INT n, UINT codepage, std::string& out) {
  out.clear();
  if (n == 0) return true;
  const DWORD flags = codepage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL used = FALSE;
  BOOL* usedp = codepage == CP_UTF8 ? nullptr : &used;
  const INT m = win____WideCharToMultiByte(codepage, flags, wide, n, nullptr, 0, nullptr, usedp);
  if (m <= 0) return false;
  out.resize(static_cast<size_t>(m));
  if (win____WideCharToMultiByte(codepage, flags, wide, n, out.data(), m, nullptr, usedp) != m || used) {
    out.clear();
    return false;
  }
  return true;
}

}  // namespace

bool io__listedname(const std::string& query, bool wildcards, std::string& out) {
  if (!wildcards) {
    // The path's long form ends in the name a search for it lists; it takes nothing else of the
    // entry, so a folder the system already watches answers without a look at the disk.
    thread_local std::string room;
    if (room.size() < MAX_PATH) room.resize(MAX_PATH);
    DWORD n = win____GetLongPathNameA(query.c_str(), room.data(), static_cast<DWORD>(room.size()));
    if (n >= room.size()) {
      room.resize(n);
      n = win____GetLongPathNameA(query.c_str(), room.data(), static_cast<DWORD>(room.size()));
    }
    if (n > 0 && n < room.size()) {
      const char* sep = static_cast<const char*>(memrchr(room.data(), '\\', n));
      const char* name = sep ? sep + 1 : room.data();
      out.assign(name, static_cast<size_t>(room.data() + n - name));
      return !out.empty();
    }
    // Where the call is missing, the search below answers the same.
    if (n != 0 || win____GetLastError() != ERROR_PROC_NOT_FOUND) return false;
  }
  WIN32_FIND_DATAA fd;
  std::memset(&fd, 0, sizeof(fd));
  HANDLE h = win____FindFirstFileA(query.c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE || h == nullptr) return false;
  bool alone = true;
  if (wildcards) {
    WIN32_FIND_DATAA more;
    alone = !win____FindNextFileA(h, &more);
  }
  win____FindClose(h);
  out.assign(fd.cFileName, strnlen(fd.cFileName, sizeof(fd.cFileName) - 1));
  return alone && !out.empty();
}

bool io__realname(const std::string& shown, std::string& utf8) {
  utf8.clear();
  try {
    if (!realdrivepath(shown) || shown.size() > 0x7FFFFFF) return false;
    // Room kept between calls: a list's names come one after another. 1252 gives one wide
    // character per byte.
    thread_local std::vector<WCHAR> wide, buf;
    wide.resize(shown.size() + 1);
    const INT n = static_cast<INT>(shown.size());
    if (win____MultiByteToWideChar(CP_ACP, 0, shown.data(), n, wide.data(), n) != n) return false;
    wide[shown.size()] = 0;
    if (buf.size() < shown.size() * 2 + 16) buf.resize(shown.size() * 2 + 16);
    for (int tries = 0; tries < 3; ++tries) {
      const DWORD got = win____GetLongPathNameW(wide.data(), buf.data(), static_cast<DWORD>(buf.size()));
      if (got == 0) return false;
      if (got < buf.size()) {
        // UTF-8 takes at most three bytes for each UTF-16 unit.
        utf8.resize(static_cast<size_t>(got) * 3);
        const INT m = win____WideCharToMultiByte(CP_UTF8, 0, buf.data(), static_cast<INT>(got), utf8.data(),
                                                 static_cast<INT>(utf8.size()), nullptr, nullptr);
        utf8.resize(m > 0 ? static_cast<size_t>(m) : 0);
        return m > 0;
      }
      buf.resize(got);  // the size needed, with the zero
    }
    return false;
  } catch (...) {
    utf8.clear();
    return false;
  }
}

std::string io__ansitoutf8(const std::string& text) {
  std::vector<WCHAR> wide;
  std::string out;
  if (realtowide(text, CP_ACP, wide)) realfromwide(wide.data(), static_cast<INT>(wide.size() - 1), CP_UTF8, out);
  return out;
}

bool io__utf8toansi(const std::string& utf8, std::string& out) {
  out.clear();
  std::vector<WCHAR> wide;
  return realtowide(utf8, CP_UTF8, wide) && realfromwide(wide.data(), static_cast<INT>(wide.size() - 1), CP_ACP, out);
}

std::string io__utf8toreadable(const std::string& utf8) {
  std::vector<WCHAR> wide;
  std::string out;
  if (!realtowide(utf8, CP_UTF8, wide) || wide.size() < 2) return out;
  const INT n = static_cast<INT>(wide.size() - 1);
  const INT m = win____WideCharToMultiByte(CP_ACP, 0, wide.data(), n, nullptr, 0, "_", nullptr);
  if (m <= 0) return out;
  out.resize(static_cast<size_t>(m));
  if (win____WideCharToMultiByte(CP_ACP, 0, wide.data(), n, out.data(), m, "_", nullptr) != m) out.clear();
  return out;
}

bool io__isownname(const std::string& shown, const std::string& realutf8) {
  bool ascii = true;
  for (char c : shown) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  const std::string s = ascii ? shown : io__ansitoutf8(shown);
  if (s.size() != realutf8.size()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    char a = s[i], b = realutf8[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a + 32);
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b + 32);
    if (a != b) return false;
  }
  return true;
}

std::string io__rootedpath(const std::string& realutf8) {
  std::string out = realdrivepath(realutf8) ? realutf8.substr(2) : realutf8;
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

std::string io__storedpath(const std::string& shown) {
  std::string real;
  if (!io__realname(shown, real) || io__isownname(shown, real)) return shown;
  return io__rootedpath(real);
}

std::string io__shownpath(const std::string& stored) {
  try {
    if (stored.empty() || stored[0] != '/' || (stored.size() > 1 && stored[1] == '/')) return stored;
    std::string shown = "C:", ondisk = "C:", listed, t;
    bool found = true;
    size_t i = 1;
    while (i < stored.size()) {
      size_t j = stored.find('/', i);
      if (j == std::string::npos) j = stored.size();
      const std::string name = stored.substr(i, j - i);
      i = j + 1;
      if (name.empty() || name == ".") continue;
      ondisk += '/';
      ondisk += name;
      shown += '\\';
      const bool wildcards = name.find_first_of("*?") != std::string::npos;
      if (found && name != ".." && io__listedname(ondisk, wildcards, listed)) {
        shown += listed;
      } else {
        // Missing from here on: the names as written, in 1252 where they convert.
        found = false;
        shown += io__utf8toansi(name, t) ? t : name;
      }
    }
    if (stored.back() == '/') shown += '\\';
    if (shown == "C:") shown = "C:\\";
    return shown;
  } catch (...) {
    return stored;
  }
}

std::string io__shownname(const std::string& shownfolder, const std::string& name) {
  try {
    std::string listed;
    if (name.empty() || name.find_first_of("\\/") != std::string::npos) return name;
    const std::string folder = shownfolder.empty() || realsep(shownfolder.back()) ? shownfolder : shownfolder + "\\";
    return io__listedname(folder + name, name.find_first_of("*?") != std::string::npos, listed) ? listed : name;
  } catch (...) {
    return name;
  }
}
