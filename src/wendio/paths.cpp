/*
 * Cuts Windows-form paths into folder, name and extension, and tests and rewrites names, mostly by
 * plain string scans that leave the input untouched. The extension routines share io__splitat or
 * afterlastpoint, which both scan from the end and give up at a separator, so a point in a folder
 * name is not taken for an extension. A few routines look outside the text: the short path asks
 * Windows, the Paint and printer tests ask the system folders and the hooks, and the portable form
 * depends on the drive the program runs from.
 */
#include "wendio/paths.h"

#include "wendio/folders.h"
#include "wendio/iohooks.h"
#include "wendroot/lines.h"
#include "wendroot/txt.h"
#include "wendwin/wrappers_kernel32.h"

namespace {

bool issep(char c) { return c == '\\' || c == '/'; }

// Position of the last separator, or npos.
size_t lastsep(const std::string& s) { return s.find_last_of("\\/"); }

// Text after the last point that lies after every stop character; `found` tells whether there was one.
std::string afterlastpoint(const std::string& s, const char* stops, bool& found) {
  found = false;
  // Going backward, "a.b\c" meets the "\" before the point and gives false in `found`. "c." gives
  // true with empty text, which is why the flag is needed besides the result.
  for (size_t i = s.size(); i-- > 0;) {
    char c = s[i];
    for (const char* p = stops; *p; ++p)
      if (c == *p) return std::string();
    if (c == '.') {
      found = true;
      return s.substr(i + 1);
    }
  }
  return std::string();
}

char exedrive() {
  std::string exe = io__exepath();
  // Without a program path the letter is "Z", so both portable conversions still agree on one
  // drive.
  return exe.empty() ? 'Z' : exe[0];
}

char lowerascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

}  // namespace

std::string io__folderpart(const std::string& path) {
  // "C:\a\b.txt" gives "C:\a\", and io__filename gives the remaining "b.txt". Without a separator
  // this part is empty and the whole text is the name, so the two joined always restore the path.
  size_t i = lastsep(path);
  return i == std::string::npos ? std::string() : path.substr(0, i + 1);
}

std::string io__filename(const std::string& path) {
  size_t i = lastsep(path);
  return i == std::string::npos ? path : path.substr(i + 1);
}

std::string io__lastelement(const std::string& path) {
  std::string p = path;
  // Just one separator is dropped, so "C:\a\" gives "a". Without this step the part after the last
  // separator would be empty.
  if (!p.empty() && issep(p.back())) p.pop_back();
  return io__filename(p);
}

std::string io__lastpart(const std::string& path) {
  std::string s = io__lastelement(path);
  return s.empty() ? std::string("?") : s;
}

std::string io__addslash(const std::string& path) {
  if (!path.empty() && path.back() == '\\') return path;
  return path + "\\";
}

std::string io__asfolder(const std::string& path) {
  if (path.empty()) return path;
  // A drive needs its separator to count: "C:\a" gets a closing "\", while "C:" and a relative
  // name such as "docs" come back unchanged.
  bool drive = path.size() >= 3 && path[1] == ':' && issep(path[2]);
  if (drive || issep(path[0])) return io__addslash(path);
  return path;
}

bool io__noslashend(const std::string& path) { return path.empty() || !issep(path.back()); }

// Any failure returns the path as given, so a caller gets a path either way but cannot tell
// whether it was shortened.
std::string io__shortpath(const std::string& path) {
  try {
    char buf[260] = {};
    DWORD n = win____GetShortPathNameA(path.c_str(), buf, sizeof(buf));
    // 0 is a failure; a result of 260 or more is the size the call would need.
    if (n == 0 || n >= sizeof(buf)) return path;
    return std::string(buf, n);
  } catch (...) {
    return path;
  }
}

bool io__splitat(const std::string& text, char split, char stop1, char stop2, std::string& left,
                 std::string& right) {
  left.clear();
  right.clear();
  for (size_t i = text.size(); i-- > 0;) {
    char c = text[i];
    // The stops are tested before the split, so a character given as both ends the scan with
    // false. With split "." and stop "\", "a.b\c" fails at the "\", while "a.b.c" splits into
    // "a.b" and "c".
    if ((stop1 != 0 && c == stop1) || (stop2 != 0 && c == stop2)) return false;
    if (c == split) {
      left = text.substr(0, i);
      right = text.substr(i + 1);
      return true;
    }
  }
  return false;
}

std::string io__ext(const std::string& name, bool upper) {
  std::string left, right;
  io__splitat(name, '.', '\\', '/', left, right);
  // Text from the last "?" on is not part of the extension: "pic.jpg?12" gives "jpg" here, whereas
  // io__extraw keeps "jpg?12".
  size_t q = right.find_last_of('?');
  if (q != std::string::npos) right.resize(q);
  return upper ? txt__upper(right) : right;
}

std::string io__extlower(const std::string& name) { return txt__lower(io__ext(name, false)); }

std::string io__extraw(const std::string& name) {
  std::string left, right;
  io__splitat(name, '.', '\\', '/', left, right);
  return right;
}

std::string io__extordefault(const std::string& name, const std::string& def, bool upper) {
  std::string e = io__extraw(name);
  // The default serves both a name without a point and one ending in a point, since both give an
  // empty extension.
  if (e.empty()) e = def;
  return upper ? txt__upper(e) : e;
}

std::string io__extlowerordefault(const std::string& name, const std::string& def) {
  std::string e = io__extraw(name);
  return txt__lower(e.empty() ? def : e);
}

std::string io__extpart(const std::string& name, bool keep) {
  bool found = false;
  // Here ":" and "|" end the scan too, unlike in io__ext. With `keep`, a name without a point
  // comes back whole, but "name." still gives empty text because its point was found.
  std::string e = afterlastpoint(name, "\\/:|", found);
  if (!found) return keep ? name : std::string();
  return e;
}

std::string io__extwithdot(const std::string& name) { return io__extpart(name, false); }

std::string io__removeext(const std::string& name) {
  size_t i = name.find_last_of('.');
  return i == std::string::npos ? name : name.substr(0, i);
}

bool io__notspecial(const std::string& name) { return name.empty() || name[0] != '@'; }
bool io__isramprefix(const std::string& name) { return !name.empty() && name[0] == '!'; }
bool io__isrampath(const std::string& name) { return io__isramprefix(name); }

bool io__isrealfile(const std::string& name) { return !name.empty() && name[0] != '@' && name[0] != '!'; }
bool io__isrealfile2(const std::string& name) { return io__isrealfile(name); }
bool io__isrealfile3(const std::string& name) { return io__isrealfile(name); }

// Just the bit of value 16 is tested, so an attribute value of 17 is still a folder.
bool io__isfolderattr(uint32_t attributes) { return (attributes & 16u) != 0; }

namespace {

// A picture the Paint program opens, by its extension.
bool paintable(const std::string& name) {
  return io__isrealfile(name) &&
         txt__matchmasks(io__extlower(name), "bmp;dib;ico;gif;jpg;jpeg;jfif;jpe;png;tif;tiff;heic;hif;");
}

}  // namespace

bool io__canpaint(const std::string& name) {
  std::string program;
  // The extension is tested first, so the system folders are searched only for a picture name. The
  // program path found is not used.
  return paintable(name) && io__findsystemprogram("mspaint.exe", program);
}

bool io__canprint(const std::string& name) {
  if (!io__isrealfile(name)) return false;
  auto hasprinters = io__gethooks().hasprinters;
  // An unset hook counts as no printer. The hook is called only after the name has passed as a
  // real file.
  if (!hasprinters || !hasprinters()) return false;
  return paintable(name) || txt__matchmasks(io__extlower(name), "ini;xml;bat;log;txt;doc;docx;htm;html;pdf;");
}

void io__safepath(const std::string& text, bool pathform, std::string& out) {
  out = text;
  size_t from = (pathform && text.size() >= 2 && text[0] == '\\' && text[1] == '\\') ? 2 : 0;
  for (size_t i = from; i < out.size(); ++i) {
    // Unsigned, because where char is signed a byte above 127 would be negative and be replaced as
    // if it were below 32.
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (pathform && c == '/') {
      out[i] = '\\';
      continue;
    }
    bool bad = c < 32;
    if (!bad) {
      // The path form keeps ":" and "\", which a path needs: "C:/a?b" becomes "C:\a-b". The file
      // name form replaces them as well, so "a/b:c" becomes "a-b-c". Each replacement is one
      // character for one, so the length stays the same.
      const char* set = pathform ? "\"$*;<>?|" : "\"$*/:;<>?@\\|";
      for (const char* p = set; *p && !bad; ++p) bad = (c == static_cast<unsigned char>(*p));
    }
    if (bad) out[i] = '-';
  }
}

std::string io__safefilename(const std::string& text) {
  std::string out;
  io__safepath(text, false, out);
  return out;
}

bool io__pathcheck(const std::string& path, bool wild) {
  // Most characters of a path are none of those the checks look at: a table passes them quickly.
  static const struct marks {
    bool m[256] = {};
    marks() {
      for (unsigned char c : std::string("<>?|*:.")) m[c] = true;
    }
  } k;
  const size_t n = path.size();
  for (size_t i = 0; i < n; ++i) {
    char c = path[i];
    // The cast keeps the index within 0 to 255. A character that is marked is still judged by the
    // tests below, as a single point or a drive colon is allowed.
    if (!k.m[static_cast<unsigned char>(c)]) continue;
    if (c == '<' || c == '>' || c == '?' || c == '|') return true;
    if (wild && c == '*') return true;
    // A colon may stand only at the first two positions, so "C:\a" passes this test and "C:\a:b"
    // is refused.
    if (c == ':' && i >= 2) return true;
    // Two points count when a separator follows, either plain or percent-encoded as %5c or %2f in
    // either letter case. "a..b" therefore passes, while "..\a" and "..%5Ca" are refused. The
    // length tests come before each look ahead, so short endings are not read past.
    if (c == '.' && i + 1 < n && path[i + 1] == '.') {
      if (i + 2 < n && issep(path[i + 2])) return true;
      if (i + 4 < n && path[i + 2] == '%') {
        char a = path[i + 3], b = lowerascii(path[i + 4]);
        if ((a == '5' && b == 'c') || (a == '2' && b == 'f')) return true;
      }
    }
  }
  return false;
}

bool io__badpath(const std::string& path) { return io__pathcheck(path, false); }
bool io__badpathorwild(const std::string& path) { return io__pathcheck(path, true); }

std::string io__toportablepath(const std::string& path) {
  // The drive letter is compared without case. With the program on D:, "d:\a" becomes "?:\a",
  // while a path on another drive keeps its letter.
  if (path.size() > 1 && path[1] == ':' && !issep(path[0]) && lowerascii(path[0]) == lowerascii(exedrive()))
    return "?" + path.substr(1);
  return path;
}

std::string io__fromportablepath(const std::string& path) {
  // The "?" takes the drive the program runs from now, so a stored path follows the program to
  // another drive. The letter has the case used in the program's path, not that of the path first
  // converted.
  if (path.size() > 1 && path[1] == ':' && path[0] == '?') return std::string(1, exedrive()) + path.substr(1);
  return path;
}
