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
    std::string shown, stored;
  } rows[] = {
      // Own names stay as they are, 1252 ones too.
      {w + "\\plain.mp3", w + "\\plain.mp3"},
      {w + "\\01 Kino.mp3", w + "\\01 Kino.mp3"},
      {w + "\\caf\xE9.mp3", w + "\\caf\xE9.mp3"},
      // Others are kept by their own names, rooted, "/" separating; a folder keeps its separator.
      {kinoshown, dir + "/" + kkino},
      {foldershown + "\\", dir + "/" + kfolder + "/"},
      {emojishown, dir + "/" + kfolder + "/" + kemoji},
      // A name typed in another case is kept as typed.
      {w + "\\PLAIN.mp3", w + "\\PLAIN.mp3"},
      // Nothing better is known of a missing file, or of a name outside the file system's drive.
      {w + "\\gone~1.mp3", w + "\\gone~1.mp3"},
      {"!:\\ram.mp3", "!:\\ram.mp3"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.shown);
    EXPECT_EQ(io__storedpath(r.shown), r.stored);
    if (r.stored[0] == '/') {
      // Back as the listings show it.
      EXPECT_EQ(io__shownpath(r.stored), r.shown);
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
  EXPECT_TRUE(io__isownname("C:\\caf\xE9.mp3", "C:\\caf\xC3\xA9.mp3"));
  EXPECT_FALSE(io__isownname("C:\\Kino.mp3", "C:\\" + kkino));
  EXPECT_TRUE(io__isownname("C:\\MUSIC\\Caf\xC9.mp3", "C:\\Music\\Caf\xC3\x89.mp3"));
  EXPECT_FALSE(io__isownname("C:\\Music\\caf\xE9.mp3", "C:\\Music\\Caf\xC3\x89.mp3"));
  EXPECT_EQ(io__rootedpath("C:\\home\\a b\\" + kkino), "/home/a b/" + kkino);
}

}  // namespace
