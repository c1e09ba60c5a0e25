// Shell links as desktop entries. A link saved as "...\Name.lnk" is written as the freedesktop
// entry "Name.desktop" in that folder (Type=Application, Name, Exec with the quoted program and
// arguments, Path, Icon), which desktops show and start. Lookups, listings by name and deletion
// of "Name.lnk" find the entry (core/pathmap.h), so callers work with .lnk names unchanged.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/core/comclasses.h"
#include "platform/core/pathmap.h"
#include "platform/shell32/shell32_links.h"

namespace {

constexpr HRESULT kPathNotFound = (HRESULT)0x80070003u;
constexpr HRESULT kAccessDenied = (HRESULT)0x80070005u;

// Turns an errno into the HRESULT a caller gets. A read-only file system reads as access denied,
// and a used-up quota as a full disk.
HRESULT fromerrno(int e) {
  if (e == ENOENT || e == ENOTDIR) return kPathNotFound;
  if (e == EACCES || e == EPERM || e == EROFS) return kAccessDenied;
  if (e == ENOSPC || e == EDQUOT) return (HRESULT)0x80070070u;
  return E_FAIL;
}

// Cuts the text to fit and still returns S_OK, so a caller cannot tell from the result that
// something is missing. "C:\Tools" with cch 5 gives "C:\T" and the NUL.
HRESULT copyout(const std::string& s, LPSTR buf, INT cch) {
  if (!buf || cch <= 0) return E_INVALIDARG;
  size_t n = std::min(s.size(), (size_t)cch - 1);
  std::memcpy(buf, s.data(), n);
  buf[n] = '\0';
  return S_OK;
}

// Linux form of a Windows path: the existing entry when there is one, else the plain mapping.
std::string linuxpath(const std::string& win) {
  if (win.empty()) return {};
  plat__resolved r;
  if (plat__pathlookup(win, r) == 0 && !r.linux.empty()) return r.linux;
  return plat__pathtolinuxlexical(win);
}

}  // namespace

// Splits at blanks and tabs outside quotes, and removes the quotes that only group. Backslashes
// are special only in a run directly before a quote. An argument written as "" is kept as an empty
// one.
std::vector<std::string> plat__splitcommandline(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0, n = s.size();
  while (i < n) {
    while (i < n && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i >= n) break;
    std::string arg;
    bool quoted = false;
    while (i < n && (quoted || (s[i] != ' ' && s[i] != '\t'))) {
      if (s[i] == '\\') {
        size_t k = i;
        while (k < n && s[k] == '\\') ++k;
        size_t count = k - i;
        if (k < n && s[k] == '"') {
          // Before a quote, each pair of backslashes yields one, and an odd one left over makes
          // the quote literal. Three backslashes and a quote give one backslash and a quote
          // character; two give one backslash, and the quote then opens or closes quoting.
          arg.append(count / 2, '\\');
          if (count % 2) {
            arg += '"';
            i = k + 1;
          } else {
            i = k;  // the quote toggles below
          }
        } else {
          // With no quote after the run, the backslashes stand for themselves, so C:\dir\file
          // passes through unchanged.
          arg.append(count, '\\');
          i = k;
        }
        continue;
      }
      if (s[i] == '"') {
        // Inside quotes, a doubled quote is one literal quote.
        if (quoted && i + 1 < n && s[i + 1] == '"') {
          arg += '"';
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      arg += s[i++];
    }
    out.push_back(arg);
  }
  return out;
}

// Two layers are applied in order, because a reader of the entry undoes them in reverse: first the
// value escapes, then the Exec quoting. A double quote in the argument becomes \" in the first
// pass and \\" in the second; one backslash ends up as four.
std::string plat__desktopquote(const std::string& arg) {
  // Quoting of an Exec argument, then the escaping every value of a desktop entry gets.
  std::string q = "\"";
  for (char c : arg) {
    // Control characters are dropped; a line break would otherwise end the Exec line early.
    if ((unsigned char)c < 32 || c == 127) continue;
    if (c == '"' || c == '`' || c == '$' || c == '\\') q += '\\';
    // A percent sign starts a field code in Exec, so a literal one is doubled: 50% becomes 50%%.
    if (c == '%') q += '%';
    q += c;
  }
  q += '"';
  std::string out;
  for (char c : q) {
    if (c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// Escapes a plain value such as Name or Path so that it stays on its one line. Control characters
// without an escape here are dropped. Exec arguments do not pass through this function, since
// plat__desktopquote already doubles their backslashes.
std::string plat__desktopvalue(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if ((unsigned char)c >= 32 && c != 127) {
      out += c;
    }
  }
  return out;
}

namespace {

// One object behind two interfaces. The setters only record values, and nothing reaches the disk
// until Save. The strings are kept as the 1252 text the caller passed and are converted while the
// entry is written.
struct shelllink final : IShellLinkA, IPersistFile {
  std::atomic<ULONG> refs{1};
  std::string path, args, workdir, icon, description;
  INT iconindex = 0, showcmd = 1;
  WORD hotkey = 0;
  std::string curfile;

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    // IUnknown is answered with the IShellLinkA base whichever interface is asked, because COM
    // compares IUnknown pointers to tell whether two interfaces belong to one object.
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IShellLinkA)) {
      *ppv = static_cast<IShellLinkA*>(this);
    } else if (IsEqualGUID(riid, IID_IPersistFile) || IsEqualGUID(riid, IID_IPersist)) {
      *ppv = static_cast<IPersistFile*>(this);
    } else {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override {
    ULONG r = --refs;
    if (r == 0) delete this;
    return r;
  }

  // IShellLinkA
  HRESULT GetPath(LPSTR pszFile, INT cch, WIN32_FIND_DATAA* pfd, DWORD) override {
    // The find data is only zeroed; no file attributes, times or sizes are looked up.
    if (pfd) std::memset(pfd, 0, sizeof(*pfd));
    return copyout(path, pszFile, cch);
  }
  HRESULT GetIDList(PIDLIST_ABSOLUTE* ppidl) override {
    if (ppidl) *ppidl = nullptr;
    return E_NOTIMPL;
  }
  HRESULT SetIDList(PCIDLIST_ABSOLUTE) override { return E_NOTIMPL; }
  HRESULT GetDescription(LPSTR pszName, INT cch) override { return copyout(description, pszName, cch); }
  HRESULT SetDescription(LPCSTR pszName) override { return set(description, pszName); }
  HRESULT GetWorkingDirectory(LPSTR pszDir, INT cch) override { return copyout(workdir, pszDir, cch); }
  HRESULT SetWorkingDirectory(LPCSTR pszDir) override { return set(workdir, pszDir); }
  HRESULT GetArguments(LPSTR pszArgs, INT cch) override { return copyout(args, pszArgs, cch); }
  HRESULT SetArguments(LPCSTR pszArgs) override { return set(args, pszArgs); }
  HRESULT GetHotkey(WORD* pw) override {
    if (!pw) return E_INVALIDARG;
    *pw = hotkey;
    return S_OK;
  }
  HRESULT SetHotkey(WORD w) override {
    hotkey = w;
    return S_OK;
  }
  HRESULT GetShowCmd(INT* pi) override {
    if (!pi) return E_INVALIDARG;
    *pi = showcmd;
    return S_OK;
  }
  HRESULT SetShowCmd(INT i) override {
    showcmd = i;
    return S_OK;
  }
  HRESULT GetIconLocation(LPSTR pszIconPath, INT cch, INT* piIcon) override {
    if (piIcon) *piIcon = iconindex;
    return copyout(icon, pszIconPath, cch);
  }
  HRESULT SetIconLocation(LPCSTR pszIconPath, INT iIcon) override {
    iconindex = iIcon;
    return set(icon, pszIconPath);
  }
  HRESULT SetRelativePath(LPCSTR, DWORD) override { return S_OK; }
  HRESULT Resolve(HWND, DWORD) override { return S_OK; }
  HRESULT SetPath(LPCSTR pszFile) override { return set(path, pszFile); }

  // IPersistFile
  HRESULT GetClassID(CLSID* pClassID) override {
    if (!pClassID) return E_POINTER;
    *pClassID = CLSID_ShellLink;
    return S_OK;
  }
  HRESULT IsDirty() override { return S_OK; }
  HRESULT Load(LPCOLESTR, DWORD) override { return E_NOTIMPL; }
  HRESULT Save(LPCOLESTR pszFileName, BOOL) override {
    try {
      if (!pszFileName) return E_INVALIDARG;
      return save(widetoansi(pszFileName));
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }
  HRESULT SaveCompleted(LPCOLESTR) override { return S_OK; }
  HRESULT GetCurFile(LPOLESTR* ppsz) override {
    if (ppsz) *ppsz = nullptr;
    return E_NOTIMPL;
  }

  // A null text clears the field. A failed allocation becomes an HRESULT, so no exception leaves a
  // setter.
  static HRESULT set(std::string& field, LPCSTR text) {
    try {
      field = text ? text : "";
      return S_OK;
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }

  // UTF-16 to 1252, "?" for what 1252 lacks (as the ANSI side sees such a name).
  static std::string widetoansi(LPCOLESTR w) {
    std::string out;
    for (size_t i = 0; w[i] && i < 32768; ++i) {
      uint32_t cp = w[i];
      // Reading w[i + 1] stays inside the string, because w[i] is not the NUL.
      if (cp >= 0xD800 && cp <= 0xDBFF && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF) {
        // Joins a surrogate pair into one code point, so it yields one output character and not
        // two: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (uint32_t)(w[i + 1] - 0xDC00);
        ++i;
      }
      unsigned char c;
      out += plat__unicodeto1252(cp, c) ? (char)c : '?';
    }
    return out;
  }

  // Builds the whole entry in memory first, then puts it in place in one step. A failure at any
  // point returns before curfile changes, and once the temporary file exists it is removed again.
  HRESULT save(const std::string& winname) {
    plat__winpath wp;
    // A name without a last part, or with a trailing separator, names no file to write.
    if (plat__pathsplit(winname, wp) || wp.parts.empty() || wp.trailing) return E_INVALIDARG;
    std::string stem = wp.parts.back();
    // The suffix is cut in any letter case: "Tool.LNK" becomes "Tool.desktop". A name that is just
    // ".lnk" keeps it, as the stem would be empty.
    if (stem.size() > 4 && plat__sameasciinocase(stem.substr(stem.size() - 4), ".lnk")) stem.resize(stem.size() - 4);
    wp.parts.back() = stem + ".desktop";
    plat__resolved r;
    if (plat__pathresolve(wp, r)) return kPathNotFound;

    std::string exec = plat__desktopquote(linuxpath(path));
    // Arguments are split first and quoted one by one; quoting the whole string would hand the
    // program a single argument.
    for (const auto& a : plat__splitcommandline(args)) exec += " " + plat__desktopquote(plat__1252toutf8(a));
    std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
    text += "Name=" + plat__desktopvalue(plat__1252toutf8(stem)) + "\n";
    if (!description.empty()) text += "Comment=" + plat__desktopvalue(plat__1252toutf8(description)) + "\n";
    text += "Exec=" + exec + "\n";
    if (!workdir.empty()) text += "Path=" + plat__desktopvalue(linuxpath(workdir)) + "\n";
    if (!icon.empty()) text += "Icon=" + plat__desktopvalue(linuxpath(icon)) + "\n";
    text += "Terminal=false\n";

    // Written beside the target under a temporary name and renamed over it: an old entry stays
    // whole until the new one is complete.
    std::string tmp = r.parent + "/.tw-link-XXXXXX";
    // mkostemp writes the chosen name over the X characters, so it needs a writable, terminated
    // buffer.
    std::vector<char> buf(tmp.begin(), tmp.end());
    buf.push_back('\0');
    int fd = ::mkostemp(buf.data(), O_CLOEXEC);
    if (fd < 0) return fromerrno(errno);
    std::string tmpname(buf.data());
    size_t done = 0;
    int err = 0;
    while (done < text.size()) {
      // A write may take only part of the data, so the loop goes on from done. An interrupted call
      // is repeated, and a write of zero bytes is treated as a full disk so that the loop cannot
      // spin.
      ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        err = n < 0 ? errno : ENOSPC;
        break;
      }
      done += (size_t)n;
    }
    // Launchers on a desktop must be executable to be trusted.
    if (!err && ::fchmod(fd, 0755) != 0) err = errno;
    // The data is flushed before the rename, so the final name does not come to point at contents
    // that failed to reach the disk.
    if (!err && ::fsync(fd) != 0) err = errno;
    // Close runs even after an error, to give the descriptor back, but it does not overwrite the
    // first error.
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && ::rename(tmpname.c_str(), r.linux.c_str()) != 0) err = errno;
    if (err) {
      ::unlink(tmpname.c_str());
      return fromerrno(err);
    }
    curfile = winname;
    return S_OK;
  }
};

// The object starts with one reference. QueryInterface adds the caller's, and the Release drops
// the first, so an unsupported iid deletes the object here and leaves *out null.
HRESULT createlink(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  shelllink* l = new (std::nothrow) shelllink();
  if (!l) return E_OUTOFMEMORY;
  HRESULT hr = l->QueryInterface(iid, out);
  l->Release();
  return hr;
}

}  // namespace

static const int reg = (plat__comregisterclass(CLSID_ShellLink, &createlink), 0);
