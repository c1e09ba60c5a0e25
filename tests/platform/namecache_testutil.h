// The questions the folder name cache answers about a folder, asked the ways the layer asks them, and
// what each must answer when the folder holds a given set of names: shared by the tests that change
// folders while the questions are asked.
//
// A folder holds some of four names: "été.mp3" in UTF-8, its Latin-1 twin (whose bytes are its
// Windows name, so the UTF-8 name is listed as "été~1.mp3" beside it and as "été.mp3" alone),
// "only_a.txt" and "only_b.txt". An answer taken from another folder's names shows as a name that is
// not there or a Windows name the folder does not give.
#pragma once
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/core/namecache.h"
#include "platform/core/pathmap.h"
#include "platform/kernel32/kernel32_find.h"

namespace tw__names {

const std::string kutf = "\xC3\xA9t\xC3\xA9.mp3";  // "été.mp3" in UTF-8
const std::string klatin = "\xE9t\xE9.mp3";        // its Latin-1 twin
const std::string ksuffixed = "\xE9t\xE9~1.mp3";   // the UTF-8 name's Windows name beside the twin

// The names a folder may hold, as bits; a content is a set of them, or kmissing (no folder).
enum : int { kutfbit = 1, klatinbit = 2, konlyabit = 4, konlybbit = 8 };
constexpr int kmissing = -1;
constexpr int kfolda = kutfbit | konlyabit;              // the first folder as made
constexpr int kfoldb = kutfbit | klatinbit | konlybbit;  // the second folder as made

inline std::vector<std::string> namesof(int content) {
  std::vector<std::string> v;
  if (content & kutfbit) v.push_back(kutf);
  if (content & klatinbit) v.push_back(klatin);
  if (content & konlyabit) v.push_back("only_a.txt");
  if (content & konlybbit) v.push_back("only_b.txt");
  return v;
}

// Fills an existing folder with a content's names.
inline bool fill(const std::string& folder, int content) {
  for (const std::string& n : namesof(content)) {
    const int fd = ::open((folder + "/" + n).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    ::close(fd);
  }
  return true;
}

// The content of the folder `path` reaches now (links followed), read without the layer.
inline int ondisk(const std::string& path) {
  DIR* d = ::opendir(path.c_str());
  if (!d) return kmissing;
  int c = 0;
  while (dirent* e = ::readdir(d)) {
    const std::string n = e->d_name;
    if (n == kutf) c |= kutfbit;
    else if (n == klatin) c |= klatinbit;
    else if (n == "only_a.txt") c |= konlyabit;
    else if (n == "only_b.txt") c |= konlybbit;
    else if (n != "." && n != "..") c |= 16;  // a name no content holds
  }
  ::closedir(d);
  return c;
}

// The Windows name the folder gives each of its names.
inline std::string winof(const std::string& name, int content) {
  if (name == kutf) return (content & klatinbit) ? ksuffixed : klatin;
  return name;
}

enum class ask { findplain, findsuffixed, listedutf, listedplain, longutf, longplain, listing, lookup, searchone };
constexpr ask kasks[] = {ask::findplain, ask::findsuffixed, ask::listedutf, ask::listedplain, ask::longutf,
                         ask::longplain, ask::listing, ask::lookup, ask::searchone};

inline const char* askname(ask q) {
  switch (q) {
    case ask::findplain: return "find ONLY_B.TXT";
    case ask::findsuffixed: return "find the suffixed name";
    case ask::listedutf: return "listed UTF-8 name";
    case ask::listedplain: return "listed only_b.txt";
    case ask::longutf: return "long path of the UTF-8 name";
    case ask::longplain: return "long path of only_b.txt";
    case ask::listing: return "listing";
    case ask::lookup: return "lookup ignoring case";
    case ask::searchone: return "search for the UTF-8 name";
  }
  return "?";
}

// A folder asked about: `root` (a Linux path of plain names) and `rel` below it ("p/x").
struct place {
  std::string root, rel;
  std::string linux() const { return root + "/" + rel; }
  // The drive form, and the same with the names below the root in capitals (a lookup that must
  // ignore case on each of them).
  std::string win(bool upper = false) const {
    std::string w = "C:" + root + "/" + rel;
    for (size_t i = 0; i < w.size(); ++i) {
      if (w[i] == '/') w[i] = '\\';
      else if (upper && i > root.size() + 2 && w[i] >= 'a' && w[i] <= 'z') w[i] = static_cast<char>(w[i] - 32);
    }
    return w;
  }
};

// What the layer answers to question `q` about the folder.
inline std::string asked(ask q, const place& at) {
  const std::string path = at.linux();
  switch (q) {
    case ask::findplain:
    case ask::findsuffixed: {
      std::string found;
      int err = 0;
      if (plat__namecachefind(path, q == ask::findplain ? "ONLY_B.TXT" : ksuffixed, found, err)) return found;
      if (err == ENOENT) return "(none)";
      return err == ENOTDIR ? "(no folder)" : "(error " + std::to_string(err) + ")";
    }
    case ask::listedutf:
    case ask::listedplain: {
      std::string win;
      if (plat__namecachelisted(path, q == ask::listedutf ? kutf : "only_b.txt", win)) return win;
      return "(cannot tell)";
    }
    case ask::longutf:
    case ask::longplain: {
      const std::string text = at.win() + "\\" + (q == ask::longutf ? kutf : "only_b.txt");
      char buf[1024];
      const DWORD n = kernel32::GetLongPathNameA(text.c_str(), buf, sizeof buf);
      if (n == 0 || n >= sizeof buf) return "(none)";
      return std::string(buf, n);
    }
    case ask::listing: {
      WIN32_FIND_DATAA d;
      HANDLE h = kernel32::FindFirstFileA((at.win() + "\\*").c_str(), &d);
      if (h == INVALID_HANDLE_VALUE) return "(none)";
      std::vector<std::string> names;
      do names.emplace_back(d.cFileName);
      while (kernel32::FindNextFileA(h, &d));
      kernel32::FindClose(h);
      std::sort(names.begin(), names.end());
      std::string r;
      for (const std::string& n : names) r += n + "|";
      return r;
    }
    case ask::lookup: {
      plat__resolved r;
      if (plat__pathlookup(at.win(true) + "\\ONLY_B.TXT", r) != 0) return "(no folder)";
      if (!r.exists) return "(none)";
      return r.linux.substr(r.linux.find_last_of('/') + 1);
    }
    case ask::searchone: {
      WIN32_FIND_DATAA d;
      HANDLE h = kernel32::FindFirstFileA((at.win() + "\\" + kutf).c_str(), &d);
      if (h == INVALID_HANDLE_VALUE) return "(none)";
      kernel32::FindClose(h);
      return d.cFileName;
    }
  }
  return "?";
}

// What question `q` must answer about the folder when it holds `content` (kmissing: the path reaches
// no folder). A question the cache may leave to a look ("cannot tell") has that answer too.
inline std::vector<std::string> expected(ask q, const place& at, int content) {
  const bool there = content != kmissing;
  const bool utf = there && (content & kutfbit), onlyb = there && (content & konlybbit);
  switch (q) {
    case ask::findplain: return {!there ? "(no folder)" : onlyb ? "only_b.txt" : "(none)"};
    case ask::findsuffixed: return {!there ? "(no folder)" : utf && (content & klatinbit) ? kutf : "(none)"};
    case ask::listedutf:
      if (utf) return {"(cannot tell)", winof(kutf, content)};
      return {"(cannot tell)"};
    case ask::listedplain:
      if (onlyb) return {"(cannot tell)", "only_b.txt"};
      return {"(cannot tell)"};
    case ask::longutf: return {utf ? at.win() + "\\" + winof(kutf, content) : "(none)"};
    case ask::longplain: return {onlyb ? at.win() + "\\only_b.txt" : "(none)"};
    case ask::listing: {
      if (!there) return {"(none)"};
      std::vector<std::string> names = {".", ".."};
      for (const std::string& n : namesof(content)) names.push_back(winof(n, content));
      std::sort(names.begin(), names.end());
      std::string r;
      for (const std::string& n : names) r += n + "|";
      return {r};
    }
    case ask::lookup: return {!there ? "(no folder)" : onlyb ? "only_b.txt" : "(none)"};
    case ask::searchone: return {utf ? winof(kutf, content) : "(none)"};
  }
  return {};
}

inline bool answers(ask q, const place& at, int content, const std::string& answer) {
  const std::vector<std::string> ok = expected(q, at, content);
  return std::find(ok.begin(), ok.end(), answer) != ok.end();
}

// Whether `answer` fits a question asked while the folder went through `contents` in turn. A
// listing reads the names at one moment but takes each entry's status by path as it hands it out
// (passing over one gone meanwhile), so a listing made across a change may hand out names the path
// reached before it and still reaches after it: each name it hands out must be one a state lists.
inline bool answersduring(ask q, const place& at, const std::vector<int>& contents, const std::string& answer) {
  for (int c : contents)
    if (answers(q, at, c, answer)) return true;
  if (q != ask::listing || answer.empty() || answer[0] == '(') return false;
  std::set<std::string> listed;
  for (int c : contents) {
    const std::string all = expected(q, at, c)[0];
    for (size_t i = 0, j; (j = all.find('|', i)) != std::string::npos; i = j + 1) listed.insert(all.substr(i, j - i));
  }
  for (size_t i = 0, j; (j = answer.find('|', i)) != std::string::npos; i = j + 1)
    if (listed.count(answer.substr(i, j - i)) == 0) return false;
  return true;
}

// Printable text of an answer (the test names hold bytes beyond ASCII).
inline std::string shown(const std::string& s) {
  std::string r;
  for (unsigned char c : s) {
    if (c >= 32 && c < 127) {
      r += static_cast<char>(c);
    } else {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02X", c);
      r += b;
    }
  }
  return r;
}

}  // namespace tw__names
