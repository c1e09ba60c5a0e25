// Windows names for Linux names: each name's form (composed, 1252 kept, other scripts
// transliterated, the characters Windows refuses as lookalikes, cut to 255 bytes), names made unique
// in their folder and mapped back through the folder name cache, exact Linux spellings found first,
// whole paths past MAX_PATH left out, and random byte strings as names.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/changering.h"
#include "platform/core/lasterror.h"
#include "platform/core/namecache.h"
#include "platform/core/pathmap.h"
#include "platform/core/winnames.h"
#include "platform/core/writeaccess.h"
#include "platform/kernel32/kernel32_files.h"
#include "platform/kernel32/kernel32_find.h"
#include "platform/kernel32/kernel32_sync.h"
#include "platform/files_testutil.h"
#include "support/testutil.h"

using namespace kernel32;

namespace {

// The names a search of the whole folder lists, without "." and "..".
std::vector<std::string> listing(const std::string& win) {
  std::vector<std::string> out;
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA((win + "\\*").c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    const std::string n = d.cFileName;
    if (n != "." && n != "..") out.push_back(n);
  } while (FindNextFileA(h, &d));
  FindClose(h);
  return out;
}

// The inode of the file a Windows name opens (0 when it does not open).
uint64_t inodeof(const std::string& winpath) {
  HANDLE h = CreateFileA(winpath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  BY_HANDLE_FILE_INFORMATION fi{};
  const bool ok = GetFileInformationByHandle(h, &fi);
  CloseHandle(h);
  return ok ? ((uint64_t)fi.nFileIndexHigh << 32 | fi.nFileIndexLow) : 0;
}

uint64_t inodeoflinux(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0 ? (uint64_t)st.st_ino : 0;
}

TEST(WinNames, EachNameHasAReadableLegalForm) {
  struct row {
    const char* linux;
    const char* win;
    plat__namekind kind;
  } rows[] = {
      {"plain.mp3", "plain.mp3", plat__namekind::same},
      {"caf\xC3\xA9.mp3", "caf\xE9.mp3", plat__namekind::encoding},             // 1252 accents
      {"\xE2\x80\x9Cq\xE2\x80\x9D \xE2\x82\xAC", "\x93q\x94 \x80", plat__namekind::encoding},  // 1252's own quotes, euro
      {"caf\xE9.mp3", "caf\xE9.mp3", plat__namekind::same},                     // Latin-1 bytes read as 1252
      {"Dvo\xC5\x99\xC3\xA1k", "Dvor\xE1k", plat__namekind::other},             // Dvořák
      {"\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE", "Kino", plat__namekind::other},      // Кино
      {"\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1", "Ell\xE1" "da", plat__namekind::other},  // Ελλάδα
      {"\xC5\x82\xC5\x99\xC4\x81\xC5\x91\xC5\x9F", "lraos", plat__namekind::other},  // łřāőş
      {"e\xCC\x81t\xC3\xA9", "\xE9t\xE9", plat__namekind::other},                // decomposed, composed first
      {"\xF0\x9F\x98\x80 smile", "_ smile", plat__namekind::other},              // an emoji has no Latin form
      {"\xC3\x9Cn\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9 \xE2\x99\xAA", "\xDCn\xEF" "c\xF8" "d\xE9 _", plat__namekind::other},
      {"Why?.mp3", "Why\xBF.mp3", plat__namekind::other},
      {"Artist: Title.mp3", "Artist\xF7 Title.mp3", plat__namekind::other},
      {"AC|DC <live> \"x\" *", "AC\xA6" "DC \x8Blive\x9B \x94x\x94 \xD7", plat__namekind::other},
      {"back\\slash", "back`slash", plat__namekind::other},
      {"song.wav ", "song.wav", plat__namekind::other},  // Windows drops blanks and dots at the end
      {"dots...", "dots", plat__namekind::other},
      {". .", "_", plat__namekind::other},
      {" leading", " leading", plat__namekind::same},
      {"what\xE9?", "what\xE9\xBF", plat__namekind::other},                       // Latin-1 with a reserved character
  };
  for (const auto& r : rows) {
    plat__namekind k;
    EXPECT_EQ(plat__namebase(r.linux, k), r.win) << r.linux;
    EXPECT_EQ(k, r.kind) << r.linux;
    EXPECT_TRUE(tw__legalwinname(r.win)) << r.linux;
  }
  // Japanese reads in Latin letters (Han as Mandarin), nothing of it mojibake.
  plat__namekind k;
  const std::string jp = plat__namebase("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\xAD\x8C.mp3", k);
  EXPECT_EQ(jp.substr(0, 2), "r\xEC") << jp;
  EXPECT_EQ(jp.substr(jp.size() - 4), ".mp3");
  for (unsigned char c : jp) EXPECT_TRUE(c < 0x80 || c == 0xEC || c == 0xE8 || c == 0xE9 || c == 0xF9) << jp;
}

TEST(WinNames, LongFormsAreCutBeforeTheExtensionWithTheSuffixKept) {
  // 83 Han characters: 253 bytes on Linux, twice that once read in Latin letters.
  std::string han;
  for (int i = 0; i < 83; ++i) han += "\xE5\xBC\xB5";  // 張, "zhang"
  han += ".wav";
  ASSERT_LE(han.size(), 255u);
  plat__namekind k;
  const std::string w = plat__namebase(han, k);
  EXPECT_EQ(w.size(), 255u);
  EXPECT_EQ(w.substr(w.size() - 4), ".wav");
  EXPECT_TRUE(tw__legalwinname(w));
  const std::string s = plat__namesuffixed(w, 12);
  EXPECT_EQ(s.size(), 255u);
  EXPECT_EQ(s.substr(s.size() - 7), "~12.wav");
  EXPECT_EQ(plat__namesuffixed("song.mp3", 1), "song~1.mp3");
  EXPECT_EQ(plat__namesuffixed("noext", 2), "noext~2");
  EXPECT_EQ(plat__namesuffixed(".hidden", 3), ".hidden~3");
}

class WinNamesFolder : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    plat__namecacheusenotify(GetParam());
    dir = tw__testdir(GetParam() ? "winnames_notes" : "winnames_stamps");
    win = plat__pathtowin(dir);
  }
  void TearDown() override { plat__namecacheusenotify(true); }
  void make(const std::string& name) { tw__writefile(dir + "/" + name, name); }
  void searchnow(const std::string& top);
  // Listed name -> the Linux name whose file it opens.
  std::map<std::string, std::string> listed() {
    std::map<std::string, uint64_t> byinode;
    for (const auto& n : linuxnames) byinode[n] = inodeoflinux(dir + "/" + n);
    std::map<std::string, std::string> out;
    for (const auto& w : listing(win)) {
      EXPECT_TRUE(tw__legalwinname(w)) << w;
      EXPECT_FALSE(out.count(w)) << "listed twice: " << w;
      const uint64_t ino = inodeof(win + "\\" + w);
      std::string which;
      for (const auto& [n, i] : byinode)
        if (i == ino) which = n;
      EXPECT_FALSE(which.empty()) << w << " opens none of the files";
      out[w] = which;
    }
    return out;
  }
  std::string dir, win;
  std::vector<std::string> linuxnames;
};

TEST_P(WinNamesFolder, NamesSharingAFormAreToldApartAndMapBack) {
  // One form, "été.mp3" in 1252, from five names: the Latin-1 name is that form, the UTF-8 name only
  // changes encoding, the decomposed one changes more, "ETE" differs in case only and keeps its own.
  // A name that already is "été~1.mp3" keeps that, so the next suffix is taken.
  linuxnames = {"\xE9t\xE9.mp3", "\xC3\xA9t\xC3\xA9.mp3", "e\xCC\x81te\xCC\x81.mp3", "\xC3\x89T\xC3\x89.mp3",
                "\xC3\xA9t\xC3\xA9~1.mp3", "Case.mp3", "case.mp3",
                // The raw bytes of one name spell another's form: exact bytes win.
                "\xE6\x97\xA5.mp3", "\xC3\xA6\xE2\x80\x94\xC2\xA5.mp3",
                "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE.mp3"};
  for (const auto& n : linuxnames) make(n);
  const auto m = listed();
  ASSERT_EQ(m.size(), linuxnames.size());
  std::map<std::string, std::string> want = {
      {"\xE9t\xE9.mp3", "\xE9t\xE9.mp3"},
      {"\xE9t\xE9~1.mp3", "\xC3\xA9t\xC3\xA9~1.mp3"},
      {"\xE9t\xE9~2.mp3", "\xC3\xA9t\xC3\xA9.mp3"},
      {"\xE9t\xE9~3.mp3", "e\xCC\x81te\xCC\x81.mp3"},
      {"\xC9T\xC9.mp3", "\xC3\x89T\xC3\x89.mp3"},
      {"Case.mp3", "Case.mp3"},
      {"case.mp3", "case.mp3"},
      {"\xE6\x97\xA5~1.mp3", "\xC3\xA6\xE2\x80\x94\xC2\xA5.mp3"},
      {"Kino.mp3", "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE.mp3"},
  };
  for (const auto& [w, n] : want) {
    ASSERT_TRUE(m.count(w)) << w;
    EXPECT_EQ(m.at(w), n) << w;
  }
  // Case: the exact spelling wins; a spelling in neither case finds the first in byte order.
  EXPECT_EQ(inodeof(win + "\\case.mp3"), inodeoflinux(dir + "/case.mp3"));
  EXPECT_EQ(inodeof(win + "\\Case.mp3"), inodeoflinux(dir + "/Case.mp3"));
  EXPECT_EQ(inodeof(win + "\\CASE.MP3"), inodeoflinux(dir + "/Case.mp3"));
  EXPECT_EQ(inodeof(win + "\\\xE9T\xE9~2.MP3"), inodeoflinux(dir + "/\xC3\xA9t\xC3\xA9.mp3"));
  // A search for one name answers the name its folder lists.
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA((win + "\\\xE9t\xE9~3.mp3").c_str(), &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(d.cFileName, "\xE9t\xE9~3.mp3");
  FindClose(h);
  h = FindFirstFileA((win + "\\e\xCC\x81te\xCC\x81.mp3").c_str(), &d);  // its Linux bytes
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(d.cFileName, "\xE9t\xE9~3.mp3");
  FindClose(h);
  EXPECT_EQ(plat__pathtowin(dir + "/\xC3\xA9t\xC3\xA9.mp3"), win + "\\\xE9t\xE9~2.mp3");

  // When the Latin-1 name goes, the UTF-8 name that only changes encoding takes the plain form.
  ASSERT_EQ(::unlink((dir + "/\xE9t\xE9.mp3").c_str()), 0);
  linuxnames.erase(linuxnames.begin());
  const auto after = listed();
  ASSERT_TRUE(after.count("\xE9t\xE9.mp3"));
  EXPECT_EQ(after.at("\xE9t\xE9.mp3"), "\xC3\xA9t\xC3\xA9.mp3");
  EXPECT_EQ(after.at("\xE9t\xE9~2.mp3"), "e\xCC\x81te\xCC\x81.mp3");

  // A plain name made that is the form another name was given takes it back from that name.
  make("Kino.mp3");
  linuxnames.push_back("Kino.mp3");
  const auto plain = listed();
  ASSERT_TRUE(plain.count("Kino.mp3") && plain.count("Kino~1.mp3"));
  EXPECT_EQ(plain.at("Kino.mp3"), "Kino.mp3");
  EXPECT_EQ(plain.at("Kino~1.mp3"), "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE.mp3");
}

// A search for one name by its Linux bytes answers the name its folder lists now, after changes made
// by plain calls just before: a twin taking the plain form, and the folder's path coming to name
// another folder that holds the same name (moved there, made anew, or linked).
TEST_P(WinNamesFolder, OneNameSearchesFollowTheFolderAsItIsNow) {
  const std::string utf = "\xC3\xA9t\xC3\xA9.mp3", latin = "\xE9t\xE9.mp3", box = dir + "/Box";
  ASSERT_EQ(::mkdir(box.c_str(), 0777), 0);
  tw__writefile(box + "/" + utf, "u");
  auto searched = [&]() -> std::string {
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA((win + "\\Box\\" + utf).c_str(), &d);
    if (h == INVALID_HANDLE_VALUE) return "(none)";
    FindClose(h);
    return d.cFileName;
  };
  int moved = 0;
  // Moves the folder away (its path is given back) and makes a new one under its path, holding the
  // Latin-1 twin or nothing.
  auto newbox = [&](bool twin) {
    const std::string away = box + std::to_string(++moved);
    EXPECT_EQ(::rename(box.c_str(), away.c_str()), 0);
    EXPECT_EQ(::mkdir(box.c_str(), 0777), 0);
    if (twin) tw__writefile(box + "/" + latin, "l");
    return away;
  };
  const std::string suffixed = "\xE9t\xE9~1.mp3";
  const struct {
    const char* change;
    std::function<void()> make;
    std::string want;
  } steps[] = {
      {"alone", [] {}, latin},
      {"a new file of the name in a new folder with a twin", [&] {
         newbox(true);
         tw__writefile(box + "/" + utf, "n");
       },
       suffixed},
      {"twin removed", [&] { ::unlink((box + "/" + latin).c_str()); }, latin},
      {"twin made", [&] { tw__writefile(box + "/" + latin, "l"); }, suffixed},
      {"the first folder back", [&] {
         ::rename(box.c_str(), (box + "-new").c_str());
         ::rename((box + "1").c_str(), box.c_str());
       },
       latin},
      {"the file moved into a new folder with a twin",
       [&] { const std::string away = newbox(true); ::rename((away + "/" + utf).c_str(), (box + "/" + utf).c_str()); },
       suffixed},
      {"the file linked into a new folder without a twin",
       [&] { const std::string away = newbox(false); ::link((away + "/" + utf).c_str(), (box + "/" + utf).c_str()); },
       latin},
  };
  for (const auto& st : steps) {
    st.make();
    EXPECT_EQ(searched(), st.want) << st.change;
  }
}

// A search for one name by its Linux bytes gives the entry's status as it is now, after changes made
// by plain calls just before: its mode, size, times and read-only bit, the folders on its path
// renamed or replaced, the name given to another file, and a write or a read through another link.
// Once with the looks at the change notes and the mount table taken from the kernel's submission
// ring, once with polls, as where the kernel has no ring.
TEST_P(WinNamesFolder, OneNameSearchesGiveTheEntryAsItIsNow) {
  for (const bool ring : {true, false}) {
    SCOPED_TRACE(ring ? "ring" : "poll");
    plat__changeringallow(ring);
    if (ring && !plat__mountviewbyring()) std::printf("no submission ring here: the ring row polls too\n");
    searchnow(dir + (ring ? "/ring" : "/poll"));
  }
  plat__changeringallow(true);
}

// One name's search after each change of a table, against the file's own status, in `top`.
void WinNamesFolder::searchnow(const std::string& top) {
  ASSERT_EQ(::mkdir(top.c_str(), 0777), 0);
  const std::string topwin = plat__pathtowin(top);
  const std::string utf = "\xC3\xA9t\xC3\xA9.mp3", box = top + "/Box", file = box + "/" + utf;
  ASSERT_EQ(::mkdir(box.c_str(), 0777), 0);
  tw__writefile(file, "first");
  const std::string other = top + "/other";
  ASSERT_EQ(::mkdir(other.c_str(), 0777), 0);
  // "size mtime atime readonly" of the search, or "(none)".
  auto searched = [&]() -> std::string {
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA((topwin + "\\Box\\" + utf).c_str(), &d);
    if (h == INVALID_HANDLE_VALUE) return "(none)";
    FindClose(h);
    auto t = [](const FILETIME& f) { return std::to_string((uint64_t)f.dwHighDateTime << 32 | f.dwLowDateTime); };
    return std::to_string(d.nFileSizeLow) + " " + t(d.ftLastWriteTime) + " " + t(d.ftLastAccessTime) + " " +
           std::to_string((d.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0);
  };
  // The same from the file's own status.
  auto now = [&]() -> std::string {
    struct stat st;
    if (::lstat(file.c_str(), &st) != 0) return "(none)";
    auto t = [](const struct timespec& ts) {
      const FILETIME f = plat__filetime(ts);
      return std::to_string((uint64_t)f.dwHighDateTime << 32 | f.dwLowDateTime);
    };
    const bool ro = !(st.st_mode & 0222) || ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0;
    return std::to_string(st.st_size) + " " + t(st.st_mtim) + " " + t(st.st_atim) + " " + std::to_string(ro);
  };
  auto append = [](const std::string& p, const std::string& text) {
    const int fd = ::open(p.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, text.data(), text.size()), (ssize_t)text.size());
    ::close(fd);
  };
  const struct {
    const char* change;
    std::function<void()> make;
  } steps[] = {
      {"as made", [] {}},
      {"made read-only", [&] { ::chmod(file.c_str(), 0444); }},
      {"made writable", [&] { ::chmod(file.c_str(), 0644); }},
      {"grown by a writer", [&] { append(file, " and more"); }},
      {"write time set", [&] {
         const struct timespec t[2] = {{1000000000, 0}, {1200000000, 5000}};
         ::utimensat(AT_FDCWD, file.c_str(), t, 0);
       }},
      {"mapped by a reader", [&] {
         const int fd = ::open(file.c_str(), O_RDONLY);
         void* m = ::mmap(nullptr, 4, PROT_READ, MAP_PRIVATE, fd, 0);
         if (m != MAP_FAILED) ::munmap(m, 4);
         ::close(fd);
       }},
      {"linked elsewhere and written there", [&] {
         ::link(file.c_str(), (other + "/link").c_str());
         append(other + "/link", " via the link");
       }},
      {"its folder renamed", [&] { ::rename(box.c_str(), (box + "-away").c_str()); }},
      {"the folder back", [&] { ::rename((box + "-away").c_str(), box.c_str()); }},
      {"the folder's parent path given to another folder with another file of the name", [&] {
         ::rename(box.c_str(), (box + "-old").c_str());
         ::mkdir(box.c_str(), 0777);
         tw__writefile(file, "another file");
       }},
      {"the name given to another file", [&] {
         tw__writefile(other + "/new", "the newest file of all");
         ::rename((other + "/new").c_str(), file.c_str());
       }},
      {"the name given to a hard link of a larger file", [&] {
         tw__writefile(other + "/big", std::string(300, 'x'));
         ::unlink(file.c_str());
         ::link((other + "/big").c_str(), file.c_str());
       }},
      {"removed", [&] { ::unlink(file.c_str()); }},
  };
  for (const auto& st : steps) {
    st.make();
    EXPECT_EQ(searched(), now()) << st.change;
  }
}

// A change another process makes right before a search for one name is in the search's answer:
// a Latin-1 twin made, moved in, moved out or removed changes the name the folder lists for the
// UTF-8 name. Once with the looks at the change notes taken from the kernel's submission ring, once
// with polls; each in a folder of a few names and in one of a hundred names that need the cache
// (which a search looks up in a flat copy of the names).
TEST_P(WinNamesFolder, OneNameSearchesSeeAnotherProcesssChangeAtOnce) {
  const std::string utf = "\xC3\xA9t\xC3\xA9.mp3", latin = "\xE9t\xE9.mp3";
  const struct {
    bool ring;
    int others;
  } ways[] = {{true, 0}, {false, 0}, {true, 100}, {false, 100}};
  for (const auto& way : ways) {
    const bool ring = way.ring;
    const int others = way.others;
    SCOPED_TRACE(std::string(ring ? "ring" : "poll") + " with " + std::to_string(others) + " other names");
    plat__changeringallow(ring);
    const std::string sub = (ring ? "ring" : "poll") + std::to_string(others), folder = dir + "/" + sub,
                      aside = dir + "/aside-" + sub;
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(::mkdir(aside.c_str(), 0777), 0);
    for (int i = 0; i < others; ++i) tw__writefile(folder + "/\xC3\xA9t\xC3\xA9 " + std::to_string(i) + ".mp3", "other");
    tw__writefile(folder + "/" + utf, "utf");
    auto listedas = [&]() -> std::string {
      WIN32_FIND_DATAA d;
      HANDLE h = FindFirstFileA((win + "\\" + sub + "\\" + utf).c_str(), &d);
      if (h == INVALID_HANDLE_VALUE) return "(none)";
      FindClose(h);
      return d.cFileName;
    };
    EXPECT_EQ(listedas(), "\xE9t\xE9.mp3");
    EXPECT_EQ(listedas(), "\xE9t\xE9.mp3");
    const struct {
      const char* change;
      std::function<void()> work;
      const char* listed;
    } rows[] = {
        {"twin made", [&] { tw__writefile(folder + "/" + latin, "latin"); }, "\xE9t\xE9~1.mp3"},
        {"twin removed", [&] { ::unlink((folder + "/" + latin).c_str()); }, "\xE9t\xE9.mp3"},
        {"twin moved in", [&] {
           tw__writefile(aside + "/" + latin, "latin");
           ::rename((aside + "/" + latin).c_str(), (folder + "/" + latin).c_str());
         }, "\xE9t\xE9~1.mp3"},
        {"twin moved out", [&] { ::rename((folder + "/" + latin).c_str(), (aside + "/" + latin).c_str()); },
         "\xE9t\xE9.mp3"},
    };
    for (const auto& r : rows) {
      ASSERT_TRUE(tw__inchild(r.work)) << r.change;
      EXPECT_EQ(listedas(), r.listed) << r.change;
    }
  }
  plat__changeringallow(true);
}

TEST_P(WinNamesFolder, AListingFillsTheNameCacheFromItsOwnRead) {
  // A forgotten folder holding names that need the cache: the listing's read gives the cache the
  // folder's names, rather than the cache reading the folder a second time.
  linuxnames = {"\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE.mp3", "Track.mp3", "AC:DC.mp3", "\xC3\xA9t\xC3\xA9.mp3"};
  for (const auto& n : linuxnames) make(n);
  plat__namecacheclear();
  const long before = plat__namecachereads();
  EXPECT_EQ(listing(win).size(), linuxnames.size());
  EXPECT_EQ(plat__namecachereads(), before);
  const auto m = listed();
  ASSERT_EQ(m.size(), linuxnames.size());
  EXPECT_EQ(m.at("Kino.mp3"), linuxnames[0]);
  EXPECT_EQ(m.at("AC\xF7" "DC.mp3"), linuxnames[2]);
  // With change notes, a lookup by a listed name, ignoring case, is answered from what the listing
  // gave; in either way of keeping names, lookups see what changes after the listing.
  if (GetParam()) {
    plat__namecacheclear();
    const long again = plat__namecachereads();
    listing(win);
    EXPECT_EQ(inodeof(win + "\\KINO.MP3"), inodeoflinux(dir + "/" + linuxnames[0]));
    EXPECT_EQ(plat__namecachereads(), again);
  }
  const std::string greek = "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1.mp3";
  make(greek);
  EXPECT_EQ(inodeof(win + "\\ELL\xE1" "DA.MP3"), inodeoflinux(dir + "/" + greek));
  ASSERT_EQ(::unlink((dir + "/" + linuxnames[0]).c_str()), 0);
  EXPECT_EQ(inodeof(win + "\\Kino.mp3"), 0u);
}

TEST_P(WinNamesFolder, RandomByteNamesListLegalUniqueAndMapBack) {
  std::mt19937 rng(GetParam() ? 51 : 52);
  const char pieces[][8] = {"a", "B", "\xC3\xA9", "\xE9", "?", ":", "\\", "|", "\"", "<", ">", "*", " ", ".",
                            "\xD0\x96", "\xE6\x97\xA5", "\xF0\x9F\x8E\xB5", "~1", "\xCC\x81", "\x80", "\xFF", "\x7F"};
  std::set<std::string> made;
  while (made.size() < 300) {
    std::string n;
    const int len = 1 + (int)(rng() % 12);
    for (int i = 0; i < len; ++i) {
      if (rng() % 4 == 0) {
        n += (char)(1 + rng() % 255);  // any byte but zero
      } else {
        n += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
      }
    }
    if (n.find('/') != std::string::npos || n == "." || n == ".." || n.size() > 200) continue;
    if (made.insert(n).second) make(n);
  }
  size_t listable = 0;
  for (const auto& n : made) {
    bool ctl = false;
    for (unsigned char c : n) ctl = ctl || c < 32 || c == 127;
    if (!ctl) {
      linuxnames.push_back(n);
      ++listable;
    }
  }
  const auto m = listed();
  EXPECT_EQ(m.size(), listable) << "every name without control characters listed once";
  std::set<std::string> reached;
  for (const auto& [w, n] : m) reached.insert(n);
  EXPECT_EQ(reached.size(), listable) << "each listed name reaches a file of its own";
}

INSTANTIATE_TEST_SUITE_P(Both, WinNamesFolder, ::testing::Values(true, false),
                         [](const auto& i) { return i.param ? "notes" : "stamps"; });

TEST(WinNames, ExactLinuxSpellingsFindTheirEntries) {
  const std::string dir = tw__testdir("winnames_exact");
  const std::string win = plat__pathtowin(dir);
  std::string longutf8;  // its UTF-8 spelling makes the path longer than MAX_PATH, its Windows name does not
  for (int i = 0; i < 110; ++i) longutf8 += "\xC3\xA9";
  longutf8 += "x.mp3";
  for (const std::string& n : {std::string("Why?.mp3"), std::string("AC|DC.mp3"), std::string("Artist: Title.mp3"),
                               std::string("back\\slash.mp3"), std::string("star*.mp3"), std::string("Whyx.mp3"), longutf8})
    tw__writefile(dir + "/" + n, n);
  struct row {
    std::string pattern;
    const char* listed;
  } rows[] = {
      {win + "\\Why?.mp3", "Why\xBF.mp3"},          // not a pattern: the file of that name
      {win + "\\AC|DC.mp3", "AC\xA6" "DC.mp3"},
      {win + "\\Artist: Title.mp3", "Artist\xF7 Title.mp3"},
      {win + "\\star*.mp3", "star\xD7.mp3"},
      {"C:" + dir + "/back\\slash.mp3", "back`slash.mp3"},  // a Linux path as written
      {win + "\\Why\xBF.mp3", "Why\xBF.mp3"},       // the listed names themselves
      {win + "\\back`slash.mp3", "back`slash.mp3"},
      {win + "\\back\\slash.mp3", "back`slash.mp3"},  // "\" inside the name, as Linux lists spell it
      {"C:" + dir + "/" + longutf8, nullptr},         // the Linux spelling, past MAX_PATH as text
  };
  const std::string longwin = std::string(110, '\xE9') + "x.mp3";
  ASSERT_GE(("C:" + dir + "/" + longutf8).size(), (size_t)MAX_PATH);
  for (const auto& r : rows) {
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA(r.pattern.c_str(), &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << r.pattern;
    EXPECT_STREQ(d.cFileName, r.listed ? r.listed : longwin.c_str()) << r.pattern;
    EXPECT_FALSE(FindNextFileA(h, &d)) << r.pattern << ": one entry";
    FindClose(h);
  }
  // Without such a file the text is the pattern it always was.
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA((win + "\\Why?.mp?").c_str(), &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  int n = 1;
  while (FindNextFileA(h, &d)) ++n;
  FindClose(h);
  EXPECT_EQ(n, 2);  // Why¿.mp3 and Whyx.mp3
}

TEST(WinNames, WholePathsPastMaxPathStayUnlistedAndSaySo) {
  const std::string dir = tw__testdir("winnames_long");
  const std::string win = plat__pathtowin(dir);
  const size_t room = MAX_PATH - 1 - (win.size() + 1);  // the longest name that fits
  const std::string fits(room, 'f'), over(room + 1, 'o');
  tw__writefile(dir + "/" + fits, "f");
  tw__writefile(dir + "/" + over, "o");
  const auto names = listing(win);
  EXPECT_EQ(names, std::vector<std::string>{fits});
  WIN32_FIND_DATAA d;
  EXPECT_EQ(FindFirstFileA((win + "\\" + over).c_str(), &d), INVALID_HANDLE_VALUE);
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_FILENAME_EXCED_RANGE);
}

}  // namespace
