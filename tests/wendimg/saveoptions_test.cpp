// Save-option texts: parsing, building, and the per-extension catalogue with its remembered choice.
#include "wendimg/saveoptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/testutil.h"
#include "wendio/iohooks.h"
#include "wendwin/binder.h"

namespace {

// Pins the save-option text format, in which items are split by "|" and an item's key and values
// by ":", along with the catalogue that offers ready-made option texts per extension. The parse,
// read and build tests work on plain strings, while the catalogue tests run in a fixture that
// redirects the storage folder to a scratch folder through the io hooks. There the chosen row
// index passes through a small file per extension, so a call can read it back, clamp it and store
// it again. The environment runs the binder's start once before the first test.
struct binderstart : ::testing::Environment {
  void SetUp() override { win__apistart(); }
};
// Registration happens during static initialisation, before the tests run. GoogleTest takes
// ownership of the object, so it must not be deleted here.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new binderstart);

struct parsecase {
  const char* options;
  const char* name;
  bool present;
  std::vector<std::string> values;  // leading values expected (the rest empty)
};

TEST(SaveOptionsParse, PresenceAndValues) {
  const parsecase cases[] = {
      {"a|b:1:2", "b", true, {"1", "2"}},
      {"a|b:1:2", "a", true, {}},
      {"a|b:1:2", "c", false, {}},
      {"Quality:BEST", "quality:best", true, {}},
      {"quality:bestx", "quality:best", true, {"x"}},  // wanted value compared as a beginning
      {"quality:low|24bitplus|quality:best", "quality:best", true, {}},
      {"quality:low|24bitplus|quality:best", "quality:low", false, {}},  // only the last item counts
      {"x:", "x", false, {}},                                          // the key of "x:" is "x:"
      {"b:1:", "b", true, {"1:"}},  // a trailing ":" stays in the last value
      {"||delay:120||", "delay", true, {"120"}},
      {"limitsize64:50000:7", "limitsize64", true, {"50000", "7"}},
      {"", "a", false, {}},
      {"", "", true, {}},
      {"anything", "", true, {}},
      {"DELAY:5|delay:9", "Delay", true, {"9"}},
  };
  for (const parsecase& c : cases) {
    // The old entry must vanish: count 9 is the highest value index, so the parser has to leave
    // exactly ten entries, with blanks wherever the text gives no value or the key is absent.
    std::vector<std::string> v{"stale"};
    EXPECT_EQ(img__optparse(c.options, c.name, v, 9), c.present) << c.options << " / " << c.name;
    ASSERT_EQ(v.size(), 10u);
    for (size_t i = 0; i < v.size(); ++i) {
      const std::string want = i < c.values.size() ? c.values[i] : std::string();
      EXPECT_EQ(v[i], want) << c.options << " / " << c.name << " value " << i;
    }
  }
}

TEST(SaveOptionsParse, ValuesBeyondCountAreDropped) {
  std::vector<std::string> v;
  // With count 1 the values at indexes 0 and 1 survive. The surplus "3" and "4" are dropped, not
  // joined onto the last value.
  EXPECT_TRUE(img__optparse("k:1:2:3:4", "k", v, 1));
  EXPECT_EQ(v, (std::vector<std::string>{"1", "2"}));
}

TEST(SaveOptionsRead, TypedReadersAndDefaults) {
  std::string t;
  // Value indexes start at 0, so index 1 of "b:1:2" is "2". The return value reports whether the
  // key was found, not whether that value exists.
  EXPECT_TRUE(img__opttext("a|b:1:2", "b", 1, "d", t));
  EXPECT_EQ(t, "2");
  EXPECT_TRUE(img__opttext("a|b:1:2", "b", 2, "d", t));  // missing value: default, key present
  EXPECT_EQ(t, "d");
  EXPECT_TRUE(img__opttext("a|b:1:2", "b", 10, "d", t));  // index outside 0..9
  EXPECT_EQ(t, "d");
  EXPECT_FALSE(img__opttext("a|b:1:2", "c", 0, "d", t));
  EXPECT_EQ(t, "d");

  int32_t i = 0;
  EXPECT_TRUE(img__optint("a|b:1:2", "b", 2, 7, i));
  EXPECT_EQ(i, 7);
  EXPECT_EQ(img__optintvalue("delay:120", "delay", 0, 5), 120);
  EXPECT_EQ(img__optintvalue("delay:120", "quality", 0, 5), 5);
  // 5000000000 lies above the 32-bit maximum of 2147483647, so a reader that narrows on the way
  // would fail here.
  EXPECT_EQ(img__optint64value("limitsize64:5000000000", "limitsize64", 0, 1), 5000000000LL);
  EXPECT_EQ(img__optint64value("x", "limitsize64", 0, -3), -3);

  bool b = false;
  EXPECT_TRUE(img__optbool("flag:1", "flag", 0, false, b));
  EXPECT_TRUE(b);
  EXPECT_TRUE(img__optbool("flag:0", "flag", 0, true, b));
  EXPECT_FALSE(b);
  // A missing key returns false yet still writes the default, replacing the false left by the
  // previous call.
  EXPECT_FALSE(img__optbool("", "flag", 0, true, b));
  EXPECT_TRUE(b);
  EXPECT_TRUE(img__opthas("24bitplus|x", "24BITPLUS"));
  // A bare key must match the whole item key, so "24bit" does not find "24bitplus". Only a wanted
  // value, as in "quality:best", is compared as a beginning.
  EXPECT_FALSE(img__optpresent("24bitplus|x", "24bit"));
}

TEST(SaveOptionsBuild, AddSetTextSetInt) {
  std::string t;
  img__optadd(t, "a");
  img__optadd(t, "b:1");
  EXPECT_EQ(t, "a|b:1");
  t.clear();
  // Empty entries are skipped, because adding one would otherwise leave a doubled "|".
  img__optaddlist(t, {"tga.32bpp", "", "tga.rle"});
  EXPECT_EQ(t, "tga.32bpp|tga.rle");

  std::string r;
  // The separators ":" and "|" are stripped from the value, since they would split it when parsed:
  // "C:\a|b.png" is stored as "C\ab.png". The new item goes in front of the existing text.
  img__optsettext("delay:5", "info.filename", {"C:\\a|b.png"}, r);
  EXPECT_EQ(r, "info.filename:C\\ab.png|delay:5");
  img__optsettext("", "k", {"1", "2"}, r);
  EXPECT_EQ(r, "k:1:2");
  img__optsettext("delay:5", "", {"x"}, r);
  EXPECT_EQ(r, "delay:5");
  // The item in front loses to a later item of the same key.
  img__optsettext("k:old", "k", {"new"}, r);
  // The text is now "k:new|k:old". "old" is no number and the default is also 0, so it is the text
  // read below that shows which item won.
  EXPECT_EQ(img__optintvalue(r, "k", 0, 0), 0);
  img__opttext(r, "k", 0, "", t);
  EXPECT_EQ(t, "old");

  img__optsetint("", "info.quality", {80}, r);
  EXPECT_EQ(r, "info.quality:80");
  // Unlike the text setter, the integer setter appends. Its item therefore comes last and
  // overrides an earlier one of the same key, which stays in the text.
  img__optsetint("quality:best", "info.quality", {80}, r);
  EXPECT_EQ(r, "quality:best|info.quality:80");
  img__optsetint("info.bytes:1", "info.bytes", {-4, 4096}, r);
  EXPECT_EQ(r, "info.bytes:1|info.bytes:-4:4096");
  EXPECT_EQ(img__optintvalue(r, "info.bytes", 1, 0), 4096);  // the appended item counts
  img__optsetint("a", "", {1}, r);
  EXPECT_EQ(r, "a");
}

// ---- Catalogue ---------------------------------------------------------------------------------------

std::string g_settings;  // Linux path of the settings folder
std::string g_mapped;    // the same folder as the program names it

class SaveOptionsCatalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = io__gethooks();
    g_settings = tw__testdir("saveoptions_catalogue") + "/settings/";
    std::filesystem::create_directories(g_settings);
    g_mapped = "C:" + g_settings;
    // Starting from a copy of the current hooks changes the storage folder alone. The lambda
    // captures nothing and reads the global g_mapped when called, so that must be set first.
    io__hooks h = saved_;
    h.storagefolder = [](const std::string&, std::string& path) { path = g_mapped; };
    io__sethooks(h);
  }
  void TearDown() override {
    // The hooks, the off switch and the masks outlive a test, so all are put back here. A leftover
    // mask or switch could make later catalogue tests see a count of 0.
    io__sethooks(saved_);
    img__saveoptionsoff = false;
    img__saveoptionsmasks.clear();
  }
  // A file that cannot be opened yields an empty string, so a missing file shows up as a failed
  // comparison.
  static std::string readfile(const std::string& name) {
    std::ifstream f(g_settings + name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  static void writefile(const std::string& name, const std::string& text) {
    std::ofstream f(g_settings + name, std::ios::binary);
    f << text;
  }
  io__hooks saved_;
};



TEST_F(SaveOptionsCatalogue, RowsPerExtension) {
  struct rowcase {
    const char* ext;
    int32_t index;
    int32_t count;
    const char* caption;
    const char* options;
  };
  // Extensions match in any letter case, and index -4 is clamped to row 0. An extension without
  // rows reports count 0 and the caption "-".
  const rowcase cases[] = {
      {"tga", 0, 8, "Default", ""},
      {"tga", 2, 8, "32bit Color RLE", "tga.32bpp|tga.rle"},
      {"TGA", 7, 8, "8bit Grey", "tga.8bpp|tga.norle"},
      {"jpeg", 1, 6, "Best", "quality:best"},
      {"tj32", 5, 6, "Low", "quality:low"},
      {"pgm", 2, 3, "Ascii", "pgm.ascii"},
      {"xbm", 1, 6, "Smallest", "xbm.short"},
      {"xbm", 3, 6, "Short (X10)", "xbm.short"},  // two rows carry the same option
      {"xbm", 5, 6, "Short Padded (X10)", "xbm.short2"},
      {"png", 3, 0, "-", ""},
      {"tga", -4, 8, "Default", ""},
  };
  for (const rowcase& c : cases) {
    int32_t index = c.index, count = -1;
    std::string caption, help, options = "stale";
    // The first flag asks for the remembered index and the second suppresses storing, so each row
    // here depends only on the index passed in.
    img__saveoptions(false, true, c.ext, index, count, caption, help, options);
    EXPECT_EQ(count, c.count) << c.ext;
    EXPECT_EQ(caption, c.caption) << c.ext << " " << c.index;
    EXPECT_EQ(options, c.options) << c.ext << " " << c.index;
  }
  int32_t index = 1, count = 0;
  std::string caption, help, options;
  img__saveoptions(false, true, "ppm", index, count, caption, help, options);
  EXPECT_EQ(help, "Binary image | Smaller file size than ascii");
  img__saveoptions(false, true, "pbm", index, count, caption, help, options);
  EXPECT_EQ(help, "Binary Image | Smaller file size than ascii");
  EXPECT_EQ(options, "pbm.binary");
  // Nothing was remembered with nosave.
  EXPECT_FALSE(std::filesystem::exists(g_settings + "tga.ia"));
}

TEST_F(SaveOptionsCatalogue, RememberedChoiceIsClampedAndStoredLowerCase) {
  writefile("jpg.ia", "9");
  int32_t index = 0, count = 0;
  std::string caption, help, options;
  // The stored 9 replaces the passed 0, is clamped to 5 because there are six rows, and is written
  // back as "5".
  img__saveoptions(true, false, "JPG", index, count, caption, help, options);
  EXPECT_EQ(index, 5);
  EXPECT_EQ(caption, "Low");
  EXPECT_EQ(readfile("jpg.ia"), "5");
  EXPECT_FALSE(std::filesystem::exists(g_settings + "JPG.ia"));

  // An extension without rows still remembers 0; a missing file reads as 0.
  index = 4;
  img__saveoptions(false, false, "png", index, count, caption, help, options);
  EXPECT_EQ(readfile("png.ia"), "0");
  index = 3;
  // Asking for the remembered index discards the passed 3 even though no tga file exists.
  img__saveoptions(true, true, "tga", index, count, caption, help, options);
  EXPECT_EQ(index, 0);
}

TEST_F(SaveOptionsCatalogue, ExtensionTextNeverBecomesAPath) {
  EXPECT_EQ(img__saveoptionsfilename("JpG"), "jpg.ia");
  EXPECT_EQ(img__saveoptionsfilename("img32"), "img32.ia");
  // A refused extension gives an empty name. Separators, dots, spaces, an empty text and a
  // 17-letter name are all refused.
  for (const char* bad : {"", "../evil", "a/b", "a\\b", ".jpg", "x.y", "abcdefghijklmnopq", "a b"})
    EXPECT_EQ(img__saveoptionsfilename(bad), "") << bad;

  const std::string parent = g_settings + "../";
  int32_t index = 2, count = 0;
  std::string caption, help, options;
  // Storing is enabled here, so a path built from "../tga" would leave a file in the parent
  // folder.
  img__saveoptions(false, false, "../tga", index, count, caption, help, options);
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(std::filesystem::exists(parent + "tga.ia"));
  EXPECT_TRUE(std::filesystem::is_empty(g_settings));
}

TEST_F(SaveOptionsCatalogue, SwitchesTurnTheCatalogueOff) {
  int32_t index = 3, count = 9;
  std::string caption, help = "h", options = "o";
  // A listed extension is switched off: jpg loses its rows and stores nothing, while the unlisted
  // tga keeps all 8.
  img__saveoptionsmasks = "*.bmp;*.jpg";
  img__saveoptions(false, false, "jpg", index, count, caption, help, options);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(caption, "-");
  EXPECT_EQ(help, "");
  EXPECT_EQ(options, "");
  EXPECT_FALSE(std::filesystem::exists(g_settings + "jpg.ia"));
  index = 1;
  img__saveoptions(false, true, "tga", index, count, caption, help, options);
  EXPECT_EQ(count, 8);
  // The masks are cleared first so that the count of 0 below can come only from the global switch.
  img__saveoptionsmasks.clear();
  img__saveoptionsoff = true;
  img__saveoptions(false, true, "tga", index, count, caption, help, options);
  EXPECT_EQ(count, 0);
}

}  // namespace
