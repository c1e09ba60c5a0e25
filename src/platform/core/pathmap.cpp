#include "platform/core/pathmap.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/core/codepage.h"
#include "platform/core/testing_files.h"
#include "platform/win32_file.h"

namespace {

bool isbadbyte(unsigned char c) { return c < 32 || c == 127; }

char lowerascii(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c + 32) : c; }

bool isascii(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// Strict UTF-8 check (no overlong forms, no surrogates, nothing above U+10FFFF).
bool validutf8(const std::string& s) {
  size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char c = (unsigned char)s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    int len;
    uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + (size_t)len > n) return false;
    for (int k = 1; k < len; ++k) {
      unsigned char d = (unsigned char)s[i + (size_t)k];
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += (size_t)len;
  }
  return true;
}

bool lexists(const std::string& p, int& err) {
  struct stat st;
  if (::lstat(p.c_str(), &st) == 0) return true;
  err = errno;
  return false;
}

bool isdirfollow(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string joinunder(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string dirnameof(const std::string& p) {
  size_t k = p.find_last_of('/');
  if (k == std::string::npos || k == 0) return "/";
  return p.substr(0, k);
}

std::string currentfolder() {
  std::string buf(4096, '\0');
  for (int i = 0; i < 6; ++i) {
    if (::getcwd(buf.data(), buf.size())) return std::string(buf.c_str());
    if (errno != ERANGE) break;
    buf.resize(buf.size() * 2);
  }
  return "/";
}

// The entry of `folder` that matches `winname` ignoring ASCII case; the first in byte order.
bool scanfolder(const std::string& folder, const std::string& winname, std::string& found, int& err) {
  DIR* d = ::opendir(folder.c_str());
  if (!d) {
    err = errno;
    return false;
  }
  bool any = false;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (!plat__sameasciinocase(name, winname) && !plat__sameasciinocase(plat__nametowin(name), winname)) continue;
    if (!any || name < found) found = name;
    any = true;
  }
  ::closedir(d);
  err = ENOENT;
  return any;
}

}  // namespace

std::string plat__nametowin(const std::string& linuxname) {
  if (isascii(linuxname)) return linuxname;
  std::string w;
  if (plat__utf8to1252(linuxname, w)) return w;
  return linuxname;
}

std::string plat__nametolinux(const std::string& winname) {
  if (isascii(winname)) return winname;
  // Raw bytes of a Linux name that has no 1252 form come back as they went out.
  std::string probe;
  if (validutf8(winname) && !plat__utf8to1252(winname, probe)) return winname;
  return plat__1252toutf8(winname);
}

bool plat__namelistable(const std::string& linuxname) {
  if (linuxname.empty()) return false;
  for (unsigned char c : linuxname)
    if (c == '\\' || c == ':' || isbadbyte(c)) return false;
  return plat__nametowin(linuxname).size() < MAX_PATH;
}

bool plat__sameasciinocase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lowerascii(a[i]) != lowerascii(b[i])) return false;
  return true;
}

DWORD plat__pathsplit(const std::string& win, plat__winpath& out, bool wildlast) {
  out = plat__winpath();
  if (win.empty()) return ERROR_PATH_NOT_FOUND;
  std::string s = win;
  for (char& c : s) {
    if (isbadbyte((unsigned char)c)) return ERROR_INVALID_NAME;
    if (c == '/') c = '\\';
  }
  if (s.rfind("\\\\?\\", 0) == 0) {
    s = s.substr(4);
  } else if (s.rfind("\\\\", 0) == 0) {
    return ERROR_BAD_NETPATH;
  }
  std::vector<std::string> parts;
  std::string rest;
  if (s.size() >= 2 && s[1] == ':') {
    if (s[0] != 'C' && s[0] != 'c') return ERROR_PATH_NOT_FOUND;
    rest = s.substr(2);  // "C:name" counts from the root too: the layer keeps no per-drive folder
  } else if (!s.empty() && s[0] == '\\') {
    rest = s;
  } else {
    std::string cwd = currentfolder();
    size_t i = 0;
    while (i < cwd.size()) {
      size_t j = cwd.find('/', i);
      if (j == std::string::npos) j = cwd.size();
      if (j > i) parts.push_back(plat__nametowin(cwd.substr(i, j - i)));
      i = j + 1;
    }
    rest = s;
  }
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i <= rest.size()) {
    size_t j = rest.find('\\', i);
    if (j == std::string::npos) j = rest.size();
    if (j > i) tokens.push_back(rest.substr(i, j - i));
    i = j + 1;
  }
  for (size_t k = 0; k < tokens.size(); ++k) {
    const std::string& t = tokens[k];
    if (t.find(':') != std::string::npos) return ERROR_INVALID_NAME;
    if (t == ".") continue;
    if (t == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    bool last = k + 1 == tokens.size();
    if (wildlast && !last && t.find_first_of("*?") != std::string::npos) return ERROR_INVALID_NAME;
    parts.push_back(t);
  }
  out.parts = std::move(parts);
  out.trailing = rest.size() > 0 && rest.back() == '\\' && !out.parts.empty();
  return 0;
}

DWORD plat__pathresolve(const plat__winpath& path, plat__resolved& out) {
  out = plat__resolved();
  const auto& parts = path.parts;
  if (parts.empty()) {
    out.linux = "/";
    out.parent = "/";
    out.exists = true;
    return 0;
  }
  int err = 0;
  // The path exactly as given, then with every name converted.
  std::string raw, conv;
  for (const auto& p : parts) {
    raw += "/" + p;
    conv += "/" + plat__nametolinux(p);
  }
  if (lexists(raw, err)) {
    out.linux = raw;
  } else if (conv != raw && lexists(conv, err)) {
    out.linux = conv;
  }
  if (!out.linux.empty()) {
    out.parent = dirnameof(out.linux);
    out.exists = true;
    return 0;
  }
  // Component by component, ignoring case where the exact names are missing.
  std::string cur = "/";
  for (size_t i = 0; i < parts.size(); ++i) {
    bool last = i + 1 == parts.size();
    const std::string& c = parts[i];
    std::string name;
    std::string cl = plat__nametolinux(c);
    int e1 = 0, e2 = 0;
    if (lexists(joinunder(cur, c), e1)) {
      name = c;
    } else if (cl != c && lexists(joinunder(cur, cl), e2)) {
      name = cl;
    } else {
      if (e1 == EACCES || e2 == EACCES) return ERROR_ACCESS_DENIED;
      std::string found;
      int serr = 0;
      if (scanfolder(cur, c, found, serr)) {
        name = found;
      } else if (serr == EACCES) {
        return ERROR_ACCESS_DENIED;
      } else if (serr != ENOENT) {
        return ERROR_PATH_NOT_FOUND;
      }
    }
    if (name.empty()) {
      if (!last) return ERROR_PATH_NOT_FOUND;
      out.parent = cur;
      out.linux = joinunder(cur, cl);
      out.exists = false;
      return 0;
    }
    std::string next = joinunder(cur, name);
    if (!last && !isdirfollow(next)) return ERROR_PATH_NOT_FOUND;
    if (last) {
      out.parent = cur;
      out.linux = next;
      out.exists = true;
      return 0;
    }
    cur = next;
  }
  return ERROR_PATH_NOT_FOUND;
}

DWORD plat__pathlookup(const std::string& win, plat__resolved& out) {
  plat__winpath p;
  DWORD e = plat__pathsplit(win, p);
  if (e) {
    out = plat__resolved();
    return e;
  }
  return plat__pathresolve(p, out);
}

DWORD plat__pathlookuplink(const std::string& win, plat__resolved& out) {
  plat__winpath p;
  DWORD e = plat__pathsplit(win, p);
  if (e) {
    out = plat__resolved();
    return e;
  }
  e = plat__pathresolve(p, out);
  if (e || out.exists || p.parts.empty()) return e;
  std::string& last = p.parts.back();
  if (last.size() > 4 && plat__sameasciinocase(last.substr(last.size() - 4), ".lnk")) {
    plat__resolved alt;
    last = last.substr(0, last.size() - 4) + ".desktop";
    if (plat__pathresolve(p, alt) == 0 && alt.exists) out = alt;
  }
  return 0;
}

std::string plat__pathtowin(const std::string& linuxpath) {
  std::string p = linuxpath;
  if (p.empty() || p[0] != '/') p = joinunder(currentfolder(), p);
  std::string out = "C:";
  size_t i = 0;
  bool any = false;
  while (i < p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    if (j > i) {
      out += "\\" + plat__nametowin(p.substr(i, j - i));
      any = true;
    }
    i = j + 1;
  }
  if (!any) out += "\\";
  return out;
}

std::string plat__pathtolinuxlexical(const std::string& win) {
  plat__winpath p;
  if (plat__pathsplit(win, p)) return {};
  std::string out;
  for (const auto& c : p.parts) out += "/" + plat__nametolinux(c);
  return out.empty() ? "/" : out;
}

std::string plat__exepath() {
  std::string t = plat__testexepath();
  if (!t.empty()) return plat__pathtowin(t);
  static const std::string real = [] {
    std::string buf(4096, '\0');
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return std::string("C:\\tunewick");
    buf.resize((size_t)n);
    return plat__pathtowin(buf);
  }();
  return real;
}

std::string plat__homedir() {
  const char* h = std::getenv("HOME");
  if (h && h[0] == '/') return h;
  struct passwd pw;
  struct passwd* res = nullptr;
  std::string buf(16384, '\0');
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &res) == 0 && res && res->pw_dir &&
      res->pw_dir[0] == '/')
    return res->pw_dir;
  return "/";
}

std::string plat__tempdir() {
  const char* t = std::getenv("TMPDIR");
  std::string s = (t && t[0] == '/') ? t : "/tmp";
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}
