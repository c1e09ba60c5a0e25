// The names stored files record: a shown name that is its file's own name is kept as it is, any
// other by the file's own name, and a kept name comes back as the listings show it then, still the
// same file after look-alikes join its folder.
#include "wendio/realnames.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/core/pathmap.h"
#include "support/testutil.h"
#include "wendio/paths.h"
#include "wendwin/binder.h"

namespace {

const int started = (win__apistart(), 0);

const std::string kkino = "01 \xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE.mp3";  // Cyrillic
const std::string kfolder = "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE";           // Cyrillic
const std::string kemoji = "\xF0\x9F\x8E\xB5 tune.mp3";

uint64_t inodeof(const std::string& linuxpath) {
  struct stat st;
  return ::stat(linuxpath.c_str(), &st) == 0 ? (uint64_t)st.st_ino : 0;
}

// The inode a shown name leads to, through the layer.
uint64_t inodeofshown(const std::string& shown) {
  plat__resolved r;
  return plat__pathlookup(shown, r) == 0 && r.exists ? inodeof(r.linux) : 0;
}

TEST(RealNames, StoredFormsAndTheirWayBack) {
  const std::string dir = tw__testdir("realnames_forms");
  ::mkdir((dir + "/" + kfolder).c_str(), 0755);
  for (const std::string& f : {kkino, std::string("01 Kino.mp3"), std::string("caf\xC3\xA9.mp3"),
                               std::string("plain.mp3"), kfolder + "/" + kemoji})
    tw__writeall(dir + "/" + f, f);
  const std::string w = plat__pathtowin(dir);
  ASSERT_EQ(plat__pathtolinuxlexical(w), dir);  // the test folder's names are plain
  const std::string kinoshown = w + "\\" + plat__winnamein(dir, kkino), foldershown = w + "\\" + plat__winnamein(dir, kfolder);
  const std::string emojishown = foldershown + "\\" + plat__winnamein(dir + "/" + kfolder, kemoji);
  ASSERT_EQ(kinoshown, w + "\\01 Kino~1.mp3");

  struct row {
    std::string shown, stored, back = "";  // back: the shown form read again, when not `shown`
  } rows[] = {
      // Own names stay as they are, 1252 ones too.
      {w + "\\plain.mp3", w + "\\plain.mp3"},
      {w + "\\01 Kino.mp3", w + "\\01 Kino.mp3"},
      // A shown name beyond ASCII is not the bytes on disk: kept by those bytes.
      {w + "\\caf\xE9.mp3", dir + "/caf\xC3\xA9.mp3"},
      // Others are kept by their own names, rooted, "/" separating; a folder keeps its separator.
      {kinoshown, dir + "/" + kkino},
      {foldershown + "\\", dir + "/" + kfolder + "/"},
      {emojishown, dir + "/" + kfolder + "/" + kemoji},
      // A name typed in another case is kept with the spelling on disk.
      {w + "\\PLAIN.mp3", w + "\\plain.mp3"},
      // Nothing better is known of a missing file, or of a name outside the file system's drive.
      {w + "\\gone~1.mp3", w + "\\gone~1.mp3"},
      {"!:\\ram.mp3", "!:\\ram.mp3"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.shown);
    EXPECT_EQ(io__storedpath(r.shown), r.stored);
    if (r.stored[0] == '/') {
      // Back as the listings show it.
      EXPECT_EQ(io__shownpath(r.stored), r.back.empty() ? r.shown : r.back);
    } else {
      EXPECT_EQ(io__shownpath(r.stored), r.stored);
    }
  }

  // Look-alikes join: the "~1" name passes to one of them, the kept names stay with their files.
  tw__writeall(dir + "/01 Kin\xD0\xBE.mp3", "new");
  tw__writeall(dir + "/01 K\xD1\x96no.mp3", "new too");
  EXPECT_NE(inodeofshown(kinoshown), inodeof(dir + "/" + kkino));
  const std::string now = io__shownpath(dir + "/" + kkino);
  EXPECT_NE(now, kinoshown);
  EXPECT_EQ(inodeofshown(now), inodeof(dir + "/" + kkino));
  EXPECT_EQ(inodeofshown(io__shownpath(dir + "/" + kfolder + "/" + kemoji)), inodeof(dir + "/" + kfolder + "/" + kemoji));

  // A file's name in its folder, by its own name or by a shown one; unknown names as given.
  EXPECT_EQ(io__shownname(w + "\\", kkino), io__filename(now));
  EXPECT_EQ(io__shownname(w, "01 Kino.mp3"), "01 Kino.mp3");
  EXPECT_EQ(io__shownname(w, "caf\xE9.mp3"), "caf\xE9.mp3");
  EXPECT_EQ(io__shownname(w, "missing.mp3"), "missing.mp3");
  EXPECT_EQ(io__shownname(w, ""), "");

  // A kept path whose file went keeps its names, in 1252 where they have it.
  EXPECT_EQ(io__shownpath(dir + "/gone/caf\xC3\xA9/" + kkino), w + "\\gone\\caf\xE9\\" + kkino);
  // Paths in other forms come back as given.
  for (const std::string& s : {std::string("C:\\x\\y.mp3"), std::string("?:\\x\\"), std::string("//host/x"),
                               std::string("relative\\x.mp3"), std::string("")})
    EXPECT_EQ(io__shownpath(s), s) << s;
  EXPECT_EQ(io__shownpath("/"), "C:\\");
}

TEST(RealNames, TextBetweenCodePages) {
  EXPECT_EQ(io__ansitoutf8("caf\xE9 \x80"), "caf\xC3\xA9 \xE2\x82\xAC");
  std::string out;
  EXPECT_TRUE(io__utf8toansi("caf\xC3\xA9 \xE2\x82\xAC", out));
  EXPECT_EQ(out, "caf\xE9 \x80");
  EXPECT_FALSE(io__utf8toansi(kkino, out));
  EXPECT_FALSE(io__utf8toansi("caf\xE9", out));
  // A shown path is its file's own name only letter for letter: not in another case, not for a
  // name on disk that is no UTF-8 or holds a "\\".
  EXPECT_TRUE(io__isownname("C:\\caf\xE9.mp3", "/caf\xC3\xA9.mp3"));
  EXPECT_FALSE(io__isownname("C:\\Kino.mp3", "/" + kkino));
  EXPECT_FALSE(io__isownname("C:\\MUSIC\\Caf\xC9.mp3", "/Music/Caf\xC3\x89.mp3"));
  EXPECT_FALSE(io__isownname("C:\\Music\\caf\xE9.mp3", "/Music/Caf\xC3\x89.mp3"));
  EXPECT_FALSE(io__isownname("C:\\caf\xE9.mp3", "/caf\xE9.mp3"));
  EXPECT_FALSE(io__isownname("C:\\Back`slash.mp3", "/Back\\slash.mp3"));
  EXPECT_TRUE(io__isownname("C:\\Music\\a.mp3", "/Music/a.mp3"));
}

// The stored form of a path on disk: itself where it is UTF-8 a line reader keeps whole, else a
// file URI naming the same bytes; URIs of this machine read back, others do not.
TEST(RealNames, StoredFormsAndFileUris) {
  const struct {
    std::string real, stored;
  } rows[] = {
      {"/home/a b/" + kkino, "/home/a b/" + kkino},
      {"/m/Odd/Back\\slash.mp3", "file:///m/Odd/Back%5Cslash.mp3"},
      {"/m/Bytes/Caf\xE9 latin1.mp3", "file:///m/Bytes/Caf%E9%20latin1.mp3"},
      {"/m/space .mp3 ", "file:///m/space%20.mp3%20"},
      {"/m/tab\there.mp3", "file:///m/tab%09here.mp3"},
      {"/m/wild?*.mp3", "/m/wild?*.mp3"},
      {"/m/nl\xC2\x85.mp3", "file:///m/nl%C2%85.mp3"},
      {"/m/ls\xE2\x80\xA8/ps\xE2\x80\xA9.mp3", "file:///m/ls%E2%80%A8/ps%E2%80%A9.mp3"},
      {"/m/near\xE2\x80\xA7\xE2\x80\xAA\xC2\x84.mp3", "/m/near\xE2\x80\xA7\xE2\x80\xAA\xC2\x84.mp3"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(io__storedform(r.real), r.stored) << r.real;
    std::string back;
    EXPECT_TRUE(io__fromfileuri(io__fileuri(r.real), back)) << r.real;
    EXPECT_EQ(back, r.real);
  }
  EXPECT_EQ(io__fileuri("/a-b_c.~d/%#?"), "file:///a-b_c.~d/%25%23%3F");
  std::string real;
  EXPECT_TRUE(io__fromfileuri("file://localhost/x/a%20b", real));
  EXPECT_EQ(real, "/x/a b");
  EXPECT_TRUE(io__fromfileuri("FILE:/x/%c3%a9", real));
  EXPECT_EQ(real, "/x/\xC3\xA9");
  for (const char* no : {"file://host/x", "file://x", "file:x", "http:///x", "/x"}) {
    bool nameless = true;
    EXPECT_FALSE(io__fromfileuri(no, real, &nameless)) << no;
    EXPECT_FALSE(nameless) << no;
  }
  // An escape no name can hold: a URI of no file.
  for (const char* none : {"file:///x/a%2Fb", "file:///x/a%2fb", "file:///x%00y"}) {
    bool nameless = false;
    EXPECT_FALSE(io__fromfileuri(none, real, &nameless)) << none;
    EXPECT_TRUE(nameless) << none;
  }
}

}  // namespace

namespace {

// The entry of the folder that a shown path reaches through the layer: its Linux name, or "".
std::string reachedname(const std::string& shown) {
  plat__resolved r;
  if (plat__pathlookup(shown, r) != 0 || !r.exists) return "";
  return r.linux.substr(r.linux.find_last_of('/') + 1);
}

}  // namespace

// A table of awkward names on disk. Each is stored as a favourite or setting keeps it (from the
// shown name the listing gives, or one typed in another case); then names that look the same join
// the folder (and for some the file itself goes). Read back, the stored form names the same bytes,
// or, once they are gone, nothing: never a look-alike.
TEST(RealNames, StoredNamesKeepTheirBytesWhateverJoinsTheFolder) {
  const struct {
    std::string name;                 // on disk
    std::string typed;                // the shown name used, when not the listed one
    std::vector<std::string> joiners; // made after the save
    bool removed = false;             // the file goes after the save
  } rows[] = {
      {"Back\\slash.mp3", "", {"Back/slash.mp3", "Back`slash.mp3"}},
      {"Caf\xE9 latin1.mp3", "", {"Caf\xC3\xA9 latin1.mp3"}},
      {"Caf\xC3\xA9 utf8.mp3", "", {"Caf\xE9 utf8.mp3"}},
      {"song.mp3", "SONG.MP3", {"SONG.MP3", "Song.mp3"}},
      {"wild?.mp3", "", {"wildX.mp3", "wild\xC2\xBF.mp3"}, true},
      {"star*.mp3", "", {"starX.mp3", "star\xC3\x97.mp3"}, true},
      {"caf\xC3\xA9 nfc.mp3", "", {"cafe\xCC\x81 nfc.mp3"}},
      {"cafe\xCC\x81 nfd.mp3", "", {"caf\xC3\xA9 nfd.mp3"}},
      {"Kino~1.mp3", "", {"Kino.mp3", "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE.mp3"}},
      {"\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE 2.mp3", "", {"Kino 2.mp3", "Kin\xD0\xBE 2.mp3"}},
      {"dots...", "", {"dots", "dots."}},
      {"space .mp3 ", "", {"space .mp3", "space .mp3  "}},
  };
  int i = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string dir = tw__testdir("realnames_table" + std::to_string(i++));
    tw__writeall(dir + "/" + r.name, "original");
    const std::string w = plat__pathtowin(dir);
    const std::string shown = w + "\\" + (r.typed.empty() ? plat__winnamein(dir, r.name) : r.typed);
    ASSERT_EQ(reachedname(shown), r.name) << shown;
    const std::string stored = io__storedpath(shown);
    for (const std::string& j : r.joiners) {
      if (j.find('/') != std::string::npos) {
        ::mkdir((dir + "/" + j.substr(0, j.find('/'))).c_str(), 0755);
      }
      tw__writeall(dir + "/" + j, "look-alike");
    }
    if (r.removed) {
      ASSERT_EQ(::unlink((dir + "/" + r.name).c_str()), 0);
    }
    const std::string back = io__shownpath(stored);
    EXPECT_EQ(reachedname(back), r.removed ? "" : r.name) << stored << " -> " << back;
  }
}
