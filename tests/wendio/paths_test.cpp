/*
 * Tests the routines that take paths apart, rebuild them and judge them, mostly as pure text work
 * driven by tables of input and expected output. The tests for system programs and printing also
 * depend on the machine's folders and on the shared hooks. The API layer is started once, before
 * the tests run, and the printing test puts back the hooks it changes.
 */
#include "wendio/paths.h"

#include <gtest/gtest.h>

#include "platform/core/testing_files.h"
#include "wendio/folders.h"
#include "wendio/iohooks.h"
#include "wendwin/binder.h"

namespace {

// The variable exists for the side effect of its initializer, which runs during static
// initialization, before gtest runs a test; the comma drops the call's result and stores 0.
const int started = (win__apistart(), 0);

// In each row folder and name joined give the path again, so the split loses nothing. The last
// element instead skips a trailing slash: "C:\music\rock\" has an empty name but the last element
// "rock".
struct pathcase {
  const char* path;
  const char* folder;
  const char* name;
  const char* last;
};

TEST(Paths, SplittingTable) {
  const pathcase cases[] = {
      {"C:\\music\\rock\\song.mp3", "C:\\music\\rock\\", "song.mp3", "song.mp3"},
      {"C:\\music\\rock\\", "C:\\music\\rock\\", "", "rock"},
      {"C:/music/rock/", "C:/music/rock/", "", "rock"},
      {"a/b\\c", "a/b\\", "c", "c"},
      {"plain", "", "plain", "plain"},
      {"", "", "", ""},
      {"\\", "\\", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(io__folderpart(c.path), c.folder);
    EXPECT_EQ(io__filename(c.path), c.name);
    EXPECT_EQ(io__lastelement(c.path), c.last);
  }
  // Unlike io__lastelement, which returns an empty string here, this form gives "?" for an empty
  // path.
  EXPECT_EQ(io__lastpart(""), "?");
  EXPECT_EQ(io__lastpart("C:\\music\\rock\\"), "rock");
}

TEST(Paths, SlashesAndFolderForms) {
  EXPECT_EQ(io__addslash("C:\\a"), "C:\\a\\");
  EXPECT_EQ(io__addslash("C:\\a\\"), "C:\\a\\");
  EXPECT_EQ(io__addslash("C:/a/"), "C:/a/\\");  // only "\" counts as a trailing slash here
  EXPECT_EQ(io__addslash(""), "\\");
  // A bare name stays as it is, while a path with a drive or a leading slash gains a "\". Empty
  // stays empty, where io__addslash would give "\".
  EXPECT_EQ(io__asfolder("music"), "music");
  EXPECT_EQ(io__asfolder("C:/music"), "C:/music\\");
  EXPECT_EQ(io__asfolder("c:\\music\\"), "c:\\music\\");
  EXPECT_EQ(io__asfolder("/music"), "/music\\");
  EXPECT_EQ(io__asfolder(""), "");
  EXPECT_TRUE(io__noslashend(""));
  EXPECT_TRUE(io__noslashend("a"));
  // Both kinds of slash count here, unlike in io__addslash.
  EXPECT_FALSE(io__noslashend("a/"));
  EXPECT_FALSE(io__noslashend("a\\"));
  // The layer keeps long names: the short form is the path itself.
  EXPECT_EQ(io__shortpath("C:\\some where\\long name.txt"), "C:\\some where\\long name.txt");
}

struct extcase {
  const char* name;
  const char* ext;       // io__ext, case kept
  const char* extraw;
  // A ":" or "|" in the extension makes this form empty, while "?" is let through: "a.b:c" gives
  // nothing, "a.JPG?x=1" gives "JPG?x=1".
  const char* extpart;   // keep flag clear
  // The cut is at the last point anywhere in the text, folder names included, so "dir.x/name"
  // leaves "dir" although its extension is empty.
  const char* removed;
};

TEST(Paths, ExtensionTable) {
  const extcase cases[] = {
      {"C:\\photos.2024\\readme", "", "", "", "C:\\photos"},
      {"a.JPG?x=1", "JPG", "JPG?x=1", "JPG?x=1", "a"},
      {"song.Mp3", "Mp3", "Mp3", "Mp3", "song"},
      {"a.b:c", "b:c", "b:c", "", "a"},
      {"a.b|c", "b|c", "b|c", "", "a"},
      {"dir.x/name", "", "", "", "dir"},
      {"name", "", "", "", "name"},
      {"name.", "", "", "", "name"},
      {".hidden", "hidden", "hidden", "hidden", ""},
      {"a.tar.gz", "gz", "gz", "gz", "a.tar"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(io__ext(c.name, false), c.ext);
    EXPECT_EQ(io__extraw(c.name), c.extraw);
    EXPECT_EQ(io__extpart(c.name, false), c.extpart);
    // The result carries no leading point: "a.tar.gz" gives "gz", the same as io__extpart.
    EXPECT_EQ(io__extwithdot(c.name), c.extpart);
    EXPECT_EQ(io__removeext(c.name), c.removed);
  }
  EXPECT_EQ(io__ext("a.jpg?x=1", true), "JPG");
  EXPECT_EQ(io__extlower("a.JPG?x=1"), "jpg");
  // With the keep flag set, a name without an extension comes back whole instead of empty.
  EXPECT_EQ(io__extpart("name", true), "name");
  EXPECT_EQ(io__extpart("name.txt", true), "txt");
  // The case rule covers the default too, so "Bin" comes back as "BIN".
  EXPECT_EQ(io__extordefault("noext", "Bin", true), "BIN");
  EXPECT_EQ(io__extordefault("a.Txt", "bin", false), "Txt");
  EXPECT_EQ(io__extlowerordefault("noext", "BIN"), "bin");
  EXPECT_EQ(io__extlowerordefault("a.TXT", "bin"), "txt");
}

TEST(Paths, SplitAtStopsAndSplits) {
  std::string l = "x", r = "y";
  // The split is at the last separator, and a stop character of 0 means none.
  EXPECT_TRUE(io__splitat("a.b.c", '.', 0, 0, l, r));
  EXPECT_EQ(l, "a.b");
  EXPECT_EQ(r, "c");
  // A stop character after the last separator makes the split fail, and both outputs are emptied,
  // not left at "a.b" and "c".
  EXPECT_FALSE(io__splitat("a.b\\c", '.', '\\', '/', l, r));
  EXPECT_EQ(l, "");
  EXPECT_EQ(r, "");
  EXPECT_FALSE(io__splitat("", '.', 0, 0, l, r));
}

TEST(Paths, NameTests) {
  EXPECT_TRUE(io__notspecial(""));
  EXPECT_FALSE(io__notspecial("@x"));
  EXPECT_TRUE(io__isramprefix("!:\\a"));
  EXPECT_FALSE(io__isramprefix("C:\\a"));
  for (const char* n : {"", "@x", "!:\\a"}) {
    EXPECT_FALSE(io__isrealfile(n)) << n;
    EXPECT_FALSE(io__isrealfile2(n)) << n;
    EXPECT_FALSE(io__isrealfile3(n)) << n;
  }
  EXPECT_TRUE(io__isrealfile("C:\\a.txt"));
  EXPECT_TRUE(io__isfolderattr(16));
  // The folder bit is 0x10, tested on its own: 0x11 adds the read-only bit and still counts, while
  // 0x20 lacks it.
  EXPECT_TRUE(io__isfolderattr(0x11));
  EXPECT_FALSE(io__isfolderattr(0x20));
}

// "Edit with Paint" needs the Paint program in the system's folders, which this system has not;
// the programs it does have are found there.
TEST(Paths, PaintNeedsThePaintProgram) {
  std::string path = "x";
  EXPECT_FALSE(io__findsystemprogram("mspaint.exe", path));
  EXPECT_EQ(path, "");
  EXPECT_FALSE(io__findsystemprogram("notepad.exe", path));
  // ASSERT ends the test here on failure, since the comparison below needs a found path. The
  // system folder ends in "\", so the name is simply joined on.
  ASSERT_TRUE(io__findsystemprogram("sh", path));
  std::string sysdir;
  io__systemfolder(sysdir);
  EXPECT_EQ(path, sysdir + "sh");
  for (const char* n : {"C:\\a.PNG", "C:\\a.jfif", "C:\\a.mp3", "!:\\a.png", "@a.png"}) EXPECT_FALSE(io__canpaint(n)) << n;
}

TEST(Paths, PrintNeedsAPrinter) {
  // The hooks outlive this test, so the set saved here must be put back at the end. EXPECT checks
  // do not return early, so a failed one still reaches that line.
  io__hooks saved = io__gethooks();
  EXPECT_FALSE(io__canprint("C:\\a.txt"));  // no printers by default
  io__hooks h = saved;
  h.hasprinters = [] { return true; };
  io__sethooks(h);
  EXPECT_TRUE(io__canprint("C:\\a.txt"));
  EXPECT_TRUE(io__canprint("C:\\a.png"));
  EXPECT_TRUE(io__canprint("C:\\a.JFIF"));  // every picture the Paint program opens, with or without it
  EXPECT_FALSE(io__canprint("C:\\a.mp3"));
  EXPECT_FALSE(io__canprint("@a.txt"));
  io__sethooks(saved);
}

TEST(Paths, SafeNames) {
  EXPECT_EQ(io__safefilename("a:b\\c?.txt"), "a-b-c-.txt");
  // Each forbidden character becomes one "-", slashes and the colon included, so a whole path
  // folds into a single name: ":\" turns into "--".
  EXPECT_EQ(io__safefilename("C:\\music\\a.txt"), "C--music-a.txt");
  EXPECT_EQ(io__safefilename("\"$*/:;<>?@\\|=x"), "------------=x");
  // The literal is split because "\x1fb" would be read as one hex escape. The length 4 counts a,
  // two control bytes and b.
  EXPECT_EQ(io__safefilename(std::string("a\x01\x1f" "b", 4)), "a--b");
  std::string out;
  io__safepath("\\\\server/share*x", true, out);
  EXPECT_EQ(out, "\\\\server\\share-x");
  // In a path "@" and ":" stay and "/" turns into "\"; the eight characters after "c:" become
  // eight dashes.
  io__safepath("C:\\a/b@c:\"$*;<>?|", true, out);
  EXPECT_EQ(out, "C:\\a\\b@c:--------");
  io__safepath("//x", true, out);  // not a network path: every "/" becomes "\"
  EXPECT_EQ(out, "\\\\x");
  // Bytes above 127 are ordinary characters.
  EXPECT_EQ(io__safefilename("caf\xE9.mp3"), "caf\xE9.mp3");
}

// Two points are bad when a slash or its percent-coded form (%2F, %5C, either case) follows, so
// "C:\a..b" passes and "C:\...\x" does not. A colon is accepted as the first or second character:
// "a:" passes, "ab:" does not. "*" is refused just by the wildcard form, "?" by both.
TEST(Paths, UnsafePathTable) {
  struct c {
    const char* path;
    bool bad;
    bool badwild;
  };
  const c cases[] = {
      {"C:\\a\\..\\b", true, true},     {"C:\\a..b", false, false},       {"C:\\x..%2Fy", true, true},
      {"C:\\x..%2fy", true, true},      {"C:\\x..%5Cy", true, true},      {"C:\\x..%5cy", true, true},
      {"C:\\x..%2", false, false},      {"../a", true, true},             {"a/..", false, false},
      {"D:\\a:b", true, true},          {"C:", false, false},             {":a", false, false},
      {"a:", false, false},             {"ab:", true, true},              {"C:\\a<b", true, true},
      {"C:\\a>b", true, true},          {"C:\\a?b", true, true},          {"C:\\a|b", true, true},
      {"C:\\*.txt", false, true},       {"", false, false},               {"C:\\...\\x", true, true},
      {"C:\\music\\a.mp3", false, false},
  };
  for (const auto& x : cases) {
    SCOPED_TRACE(x.path);
    EXPECT_EQ(io__badpath(x.path), x.bad);
    EXPECT_EQ(io__badpathorwild(x.path), x.badwild);
    // With the flag clear this agrees with io__badpath on each row, so true means a bad path.
    EXPECT_EQ(io__pathcheck(x.path, false), x.bad);
  }
}

TEST(Paths, PortableForm) {
  // The program runs from drive C (the layer's only drive).
  EXPECT_EQ(io__toportablepath("C:\\home\\u\\Music\\"), "?:\\home\\u\\Music\\");
  // The drive letter is matched without regard to case, but the way back gives a capital: "c:\x"
  // becomes "?:\x" and then "C:\x".
  EXPECT_EQ(io__toportablepath("c:\\x"), "?:\\x");
  EXPECT_EQ(io__toportablepath("D:\\x"), "D:\\x");
  EXPECT_EQ(io__toportablepath("\\:x"), "\\:x");
  EXPECT_EQ(io__toportablepath("C"), "C");
  EXPECT_EQ(io__fromportablepath("?:\\music\\a.mp3"), "C:\\music\\a.mp3");
  EXPECT_EQ(io__fromportablepath("?"), "?");
  // The "?" stands for the drive just when ":" follows it; other text passes unchanged.
  EXPECT_EQ(io__fromportablepath("?x\\a"), "?x\\a");
  EXPECT_EQ(io__fromportablepath("D:\\a"), "D:\\a");
  for (const char* p : {"C:\\a\\b.mp3", "D:\\x", "rel\\a", ""})
    EXPECT_EQ(io__fromportablepath(io__toportablepath(p)), p);
}

}  // namespace
