#include "wendio/ramdisk.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "support/testutil.h"
#include "wendio/filecache.h"
#include "wendio/filelist.h"
#include "wendio/files.h"
#include "wendio/folders.h"
#include "wendio/iohooks.h"
#include "wendio/scan.h"
#include "wendroot/clock.h"
#include "wendroot/obj.h"
#include "wendwin/binder.h"
#include "wendzip/zip.h"

namespace {

const int started = (win__apistart(), io__start(), 0);

// Bytes over several paged blocks, with zero bytes and every byte value.
std::string sample(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return s;
}

bool store(const std::string& name, const std::string& data, std::string& error, bool inflate = false) {
  tstr8* b = str__newtext(data);
  const bool ok = io__ramstorex(name, b, inflate, error);
  obj__freeandnil(b);
  return ok;
}

std::string content(const std::string& name) {
  std::string text, error;
  return io__readtextfile(name, text, error) ? text : "<" + error + ">";
}

struct entry {
  std::string full, element;
  bool folder;
  int64_t size;
  bool operator==(const entry&) const = default;
};
std::ostream& operator<<(std::ostream& o, const entry& e) {
  return o << e.full << "|" << e.element << "|" << e.folder << "|" << e.size;
}

std::vector<entry> listing(const std::string& folder, bool folders = true, bool files = true) {
  std::vector<entry> out;
  int32_t cursor = -5;
  std::string full, element;
  bool isfolder, isfile, readonly;
  double date;
  int64_t size;
  while (io__ramlist(cursor, folder, folders, files, full, element, isfolder, isfile, date, size, readonly)) {
    EXPECT_NE(isfolder, isfile);
    out.push_back({full, element, isfolder, size});
    if (out.size() > io__ramslotcount) break;
  }
  EXPECT_EQ(cursor, io__ramslotcount);
  return out;
}

class RamDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)started;
    io__ramdiskstart();
    io__ramsetenabled(true);
  }
  void TearDown() override {
    io__ramsetenabled(false);
    io__ramdiskstart();
  }
};

// Off (as the program loads): names on "!" find nothing and store nothing, through every route.
TEST(RamDiskOff, NothingIsServed) {
  io__ramdiskstart();
  ASSERT_FALSE(io__ramenabled());
  std::string error;
  EXPECT_FALSE(store("!:\\a.txt", "x", error));
  EXPECT_EQ(error, "Task failed");
  EXPECT_FALSE(io__writetextfile("!:\\a.txt", "x", error));
  EXPECT_FALSE(io__fileexists("!:\\a.txt"));
  std::string text;
  EXPECT_FALSE(io__readtextfile("!:\\a.txt", text, error));
  EXPECT_FALSE(io__driveready("!:\\"));
  int32_t slot;
  EXPECT_FALSE(io__ramfind("!:\\a.txt", true, slot));
  EXPECT_FALSE(io__ramdelete("!:\\a.txt"));
  EXPECT_TRUE(listing("!:\\").empty());
  std::vector<io__ramentry> entries;
  EXPECT_FALSE(io__getlisthooks().ramlist("!:\\", entries));

  // Switched on, what was refused before was never kept.
  io__ramsetenabled(true);
  EXPECT_FALSE(io__ramexists("!:\\a.txt"));
  EXPECT_TRUE(io__driveready("!:\\"));
  std::string caption;
  io__drivecaption("!:\\", false, caption);
  EXPECT_NE(caption.find("Samples"), std::string::npos) << caption;
  io__ramsetenabled(false);
}

// The ordinary file routines store, read back, test and delete names on "!", without case.
TEST_F(RamDisk, RoundTripThroughFileRoutines) {
  const std::string data = sample(20000);
  std::string error;
  ASSERT_TRUE(io__writetextfile("!:\\Music\\Song.bin", data, error)) << error;
  EXPECT_TRUE(io__fileexists("!:\\music\\SONG.BIN"));
  EXPECT_EQ(content("!:\\MUSIC\\song.bin"), data);

  // A second write replaces the whole content, also with something shorter.
  ASSERT_TRUE(io__writetextfile("!:\\music\\song.bin", "short", error));
  EXPECT_EQ(content("!:\\Music\\Song.bin"), "short");

  // Partial reads: the position moves past what was read; a negative limit reads the rest.
  tstr8* b = str__new();
  int64_t size = 0, pos = 1;
  double date = 0;
  ASSERT_TRUE(io__readfilepart("!:\\Music\\Song.bin", b, false, error, size, pos, 2, date));
  EXPECT_EQ(str__text(b), "ho");
  EXPECT_EQ(size, 5);
  EXPECT_EQ(pos, 3);
  ASSERT_TRUE(io__readfilepart("!:\\Music\\Song.bin", b, true, error, size, pos, -1, date));
  EXPECT_EQ(str__text(b), "hort");
  EXPECT_EQ(pos, 5);
  ASSERT_TRUE(io__readfilepart("!:\\Music\\Song.bin", b, false, error, size, pos, 10, date));
  EXPECT_EQ(str__text(b), "");
  EXPECT_EQ(pos, 5);
  obj__freeandnil(b);

  // An empty file is a file.
  ASSERT_TRUE(io__writetextfile("!:\\empty", "", error)) << error;
  EXPECT_TRUE(io__fileexists("!:\\empty"));
  EXPECT_EQ(content("!:\\empty"), "");

  EXPECT_TRUE(io__deletefile("!:\\music\\song.bin"));
  EXPECT_FALSE(io__fileexists("!:\\Music\\Song.bin"));
  EXPECT_EQ(content("!:\\Music\\Song.bin"), "<File not found>");
  EXPECT_TRUE(io__deletefile("!:\\Music\\Song.bin"));  // a missing name deletes fine

  // A copy from the disk onto the RAM disk and back.
  const std::string dir = tw__testdir("wendio_ramdisk_copy");
  std::string wdir = "C:" + dir + "\\";
  for (char& c : wdir)
    if (c == '/') c = '\\';
  ASSERT_TRUE(io__writetextfile(wdir + "in.bin", data.substr(0, 3000), error)) << error;
  ASSERT_TRUE(io__copyfile(wdir + "in.bin", "!:\\copy.bin", error)) << error;
  ASSERT_TRUE(io__copyfile("!:\\copy.bin", wdir + "out.bin", error)) << error;
  EXPECT_EQ(content(wdir + "out.bin"), data.substr(0, 3000));
}

// A RAM-disk file copied onto itself, under the same name in any case, is done at once: the file
// stays as it was (RAM-disk names ignore case, so the two names are one file).
TEST_F(RamDisk, CopyOntoItselfChangesNothing) {
  std::string error;
  ASSERT_TRUE(io__writetextfile("!:\\Music\\Song.bin", "the song", error)) << error;
  for (const char* other : {"!:\\Music\\Song.bin", "!:\\MUSIC\\SONG.BIN", "!:\\music\\song.bin"}) {
    SCOPED_TRACE(other);
    error.clear();
    EXPECT_TRUE(io__copyfile("!:\\Music\\Song.bin", other, error)) << error;
    EXPECT_TRUE(io__fileexists("!:\\Music\\Song.bin"));
    EXPECT_EQ(content("!:\\Music\\Song.bin"), "the song");
  }
}

// A bare name lands in the root; the listing shows it with its length and the store time.
TEST_F(RamDisk, BareNameAndPrefix) {
  const struct {
    std::string in, out;
  } prefixes[] = {{"a.txt", "!:\\a.txt"}, {"sub\\a.txt", "!:\\sub\\a.txt"}, {"!:\\x", "!:\\x"}, {"C:\\x", "C:\\x"},
                  {"", "!:\\"}};
  for (const auto& p : prefixes) {
    std::string out;
    io__ramprefix(p.in, out);
    EXPECT_EQ(out, p.out) << p.in;
  }

  std::string error;
  const double before = time__now();
  ASSERT_TRUE(store("notes.txt", "hello", error)) << error;
  const double after = time__now();
  EXPECT_TRUE(io__ramexists("!:\\NOTES.TXT"));
  EXPECT_EQ(content("!:\\notes.txt"), "hello");

  int32_t cursor = 0;
  std::string full, element;
  bool isfolder, isfile, readonly;
  double date;
  int64_t size;
  ASSERT_TRUE(io__ramlist(cursor, "!:", true, true, full, element, isfolder, isfile, date, size, readonly));
  EXPECT_EQ(full, "!:\\notes.txt");
  EXPECT_EQ(element, "notes.txt");
  EXPECT_TRUE(isfile);
  EXPECT_FALSE(readonly);
  EXPECT_EQ(size, 5);
  EXPECT_GE(date, before);
  EXPECT_LE(date, after);
  EXPECT_EQ(cursor, 1);
  EXPECT_FALSE(io__ramlist(cursor, "!:", true, true, full, element, isfolder, isfile, date, size, readonly));
  EXPECT_EQ(full, "");
  EXPECT_EQ(size, 0);
}

// A read-only name refuses stores and deletes and keeps its content.
TEST_F(RamDisk, ReadOnly) {
  std::string error;
  ASSERT_TRUE(store("!:\\keep.txt", "original", error));
  ASSERT_TRUE(io__ramsetreadonly("!:\\KEEP.txt", true));
  EXPECT_FALSE(store("!:\\keep.txt", "new", error));
  EXPECT_EQ(error, "Read Only");
  EXPECT_FALSE(io__writetextfile("!:\\keep.txt", "new", error));
  EXPECT_EQ(error, "Read Only");
  EXPECT_FALSE(io__ramdelete("!:\\keep.txt"));
  EXPECT_FALSE(io__deletefile("!:\\keep.txt"));
  EXPECT_EQ(content("!:\\keep.txt"), "original");
  EXPECT_FALSE(io__ramsetreadonly("!:\\missing", true));

  ASSERT_TRUE(io__ramsetreadonly("!:\\keep.txt", false));
  EXPECT_TRUE(store("!:\\keep.txt", "new", error));
  EXPECT_EQ(content("!:\\keep.txt"), "new");
}

// 200 names fit; the 201st is refused; replacing a held name and reusing a freed slot still work.
TEST_F(RamDisk, FullDiskAndSlotReuse) {
  std::string error;
  for (int i = 0; i < io__ramslotcount; ++i) ASSERT_TRUE(store("f" + std::to_string(i), "data", error)) << i;
  EXPECT_FALSE(store("one-too-many", "x", error));
  EXPECT_EQ(error, "Task failed");
  EXPECT_FALSE(io__writetextfile("!:\\one-too-many", "x", error));
  EXPECT_FALSE(io__ramexists("!:\\one-too-many"));
  EXPECT_TRUE(store("!:\\F7", "replaced", error));
  EXPECT_EQ(content("!:\\f7"), "replaced");

  int32_t slot = -1, again = -1;
  ASSERT_TRUE(io__ramfind("!:\\f42", false, slot));
  ASSERT_TRUE(io__ramdelete("!:\\f42"));
  ASSERT_TRUE(io__ramfind("!:\\newcomer", true, again));
  EXPECT_EQ(again, slot);
  EXPECT_EQ(content("!:\\newcomer"), "");  // the reused buffer comes back empty
  EXPECT_FALSE(io__ramfind("", true, slot));
}

// Folders at any depth below the listed folder are listed, files only directly in it.
TEST_F(RamDisk, Listing) {
  std::string error;
  for (const char* name : {"!:\\a\\", "!:\\a\\b\\", "!:\\top.txt", "!:\\a\\in-a.txt", "!:\\a\\b\\in-b.bin", "!:\\A2\\"})
    ASSERT_TRUE(store(name, std::string(name).back() == '\\' ? "" : "12345678", error)) << name;

  EXPECT_EQ(listing("!:\\"), (std::vector<entry>{{"!:\\a\\", "a", true, 0},
                                                 {"!:\\a\\b\\", "b", true, 0},
                                                 {"!:\\top.txt", "top.txt", false, 8},
                                                 {"!:\\A2\\", "A2", true, 0}}));
  EXPECT_EQ(listing("!:\\A"), (std::vector<entry>{{"!:\\a\\b\\", "b", true, 0}, {"!:\\a\\in-a.txt", "in-a.txt", false, 8}}));
  EXPECT_EQ(listing("!:\\a\\", false, true), (std::vector<entry>{{"!:\\a\\in-a.txt", "in-a.txt", false, 8}}));
  EXPECT_EQ(listing("!:\\a\\b\\", true, false), (std::vector<entry>{}));
  EXPECT_EQ(listing("!:\\nowhere\\"), (std::vector<entry>{}));
  EXPECT_EQ(listing("C:\\a\\"), (std::vector<entry>{}));

  // The file system's listing hook gives the same elements.
  std::vector<io__ramentry> entries;
  ASSERT_TRUE(io__getlisthooks().ramlist("!:\\a\\", entries));
  std::set<std::string> names;
  for (const auto& e : entries) names.insert(e.name + (e.folder ? "\\" : "=" + std::to_string(e.size)));
  EXPECT_EQ(names, (std::set<std::string>{"b\\", "in-a.txt=8"}));

  // And the folder table of the file navigator.
  tstr8* t = str__new();
  ASSERT_TRUE(io__listfolder(t, 0, "!:\\a", "*.txt", "", false, true, true, 0, io__sizemax, ""));
  int32_t crumbs, folders, files, total;
  ASSERT_TRUE(io__filelistinfo(t, crumbs, folders, files, total));
  EXPECT_EQ(folders, 1);
  EXPECT_EQ(files, 1);
  obj__freeandnil(t);
}

// Inflating stores: zlib data is unpacked (a stream cut short to its complete part), damaged data
// leaves the slot empty, other data is kept.
TEST_F(RamDisk, InflatingStore) {
  const std::string data = sample(30000);
  tstr8* z = str__newtext(data);
  ASSERT_TRUE(zip__compress(z));
  const std::string packed = str__text(z);
  obj__freeandnil(z);
  ASSERT_LT(packed.size(), data.size());

  std::string error;
  ASSERT_TRUE(store("!:\\z.bin", packed, error, true)) << error;
  EXPECT_EQ(content("!:\\z.bin"), data);
  ASSERT_TRUE(store("!:\\raw.bin", packed, error, false));
  EXPECT_EQ(content("!:\\raw.bin"), packed);
  ASSERT_TRUE(store("!:\\plain.txt", "plain text", error, true));
  EXPECT_EQ(content("!:\\plain.txt"), "plain text");

  // A stream cut short stores what its complete part gives.
  ASSERT_TRUE(store("!:\\cut.bin", packed.substr(0, packed.size() / 2), error, true)) << error;
  const std::string part = content("!:\\cut.bin");
  EXPECT_GT(part.size(), 0u);
  EXPECT_LT(part.size(), data.size());
  EXPECT_TRUE(data.compare(0, part.size(), part) == 0);

  // A damaged one (here a wrong check value at its end) fails and leaves the slot empty.
  std::string damaged = packed;
  damaged.back() = static_cast<char>(damaged.back() ^ 0x40);
  EXPECT_FALSE(store("!:\\z.bin", damaged, error, true));
  EXPECT_EQ(error, "Task failed");
  EXPECT_EQ(content("!:\\z.bin"), "");
}

// Stop frees every buffer; a fresh start holds nothing.
TEST_F(RamDisk, StopAndStartClear) {
  std::string error;
  ASSERT_TRUE(store("!:\\a", "x", error));
  io__ramdiskstop();
  EXPECT_FALSE(io__ramexists("!:\\a"));
  io__ramdiskstart();
  EXPECT_FALSE(io__ramexists("!:\\a"));
  ASSERT_TRUE(store("!:\\b", "y", error));
  EXPECT_EQ(content("!:\\b"), "y");
}

}  // namespace
