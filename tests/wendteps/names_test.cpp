// Icon names, tick and choice icons, the extension map and the icons of folders and drives.
#include <map>

#include "platform/core/registry.h"
#include "wendgui/guitest.h"
#include "wendteps/wendteps.h"

namespace {

// Drive types the file system reports: D: a CD drive, E: removable, F: a network drive, C: fixed.
UINT fakedrivetype(LPCSTR root) {
  // A null or empty root answers as a fixed drive, before the switch reads its first character.
  if (!root || !root[0]) return DRIVE_FIXED;
  // Clearing bit 0x20 folds a lower-case letter to upper case: 'c' (0x63) becomes 'C' (0x43). '@'
  // (0x40) lacks that bit, stays as it is and falls to the default.
  switch (root[0] & ~0x20) {
    case 'C': return DRIVE_FIXED;
    case 'D': return DRIVE_CDROM;
    case 'E': return DRIVE_REMOVABLE;
    case 'F': return DRIVE_REMOTE;
    default: return DRIVE_NO_ROOT_DIR;
  }
}

// SetUp runs before the first test of the whole program, so the fake answers GetDriveTypeA for
// tests in other files linked with this one too.
struct fakedrives : ::testing::Environment {
  void SetUp() override {
    plat__registerexports("kernel32", {{"GetDriveTypeA", plat__fn<PFN_GetDriveTypeA>(&fakedrivetype)}});
  }
};
// Registered during static initialisation, before the tests start. GoogleTest takes ownership of
// the object, so nothing here may delete it.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new fakedrives);

TEST(Names, NamesAndLookups) {
  const struct {
    int32_t number;
    const char* name;
  } rows[] = {{0, ""},           {1, "unknown20"}, {7, "open20"},     {27, ""},        {46, "colorpal20"},
              {157, "temp20"},   {158, "temp20"},  {182, ""},       {196, "dic20"},  {197, ""},
              {400, "min"},      {427, "fullexit"}, {500, "icon24"}, {510, "newfolder24"},
              {511, "icon20"},   {512, ""},        {600, ""},       {-1, ""},        {100000, ""}};
  for (const auto& r : rows) {
    // Starts non-empty so that a number without a name passes only if the call really clears the
    // string.
    std::string n = "x";
    teps__name(r.number, n);
    EXPECT_EQ(n, r.name) << r.number;
  }
  const struct {
    const char* name;
    bool found;
    int32_t number;
  } finds[] = {{"OPEN20", true, 7},  {"temp20", true, 157}, {"Icon24", true, 500}, {"min", true, 400},
               {"", true, 0},        {"nosuch20", false, 0}, {"open", false, 0},    {"open20 ", false, 0}};
  for (const auto& f : finds) {
    // Starts at a value no row expects: a failed lookup has to write 0, not leave the number
    // alone.
    int32_t n = -5;
    EXPECT_EQ(teps__findname(f.name, n), f.found) << f.name;
    EXPECT_EQ(n, f.number) << f.name;
  }
  // Every name leads back to its own number, or to the first number of that name.
  int32_t named = 0;
  for (int32_t i = 1; i < 512; ++i) {
    std::string n;
    teps__name(i, n);
    if (n.empty()) continue;
    ++named;
    int32_t back = 0;
    ASSERT_TRUE(teps__findname(n, back));
    // 157 and 158 are both named "temp20" and the lookup answers the lower, so 158 leads back to
    // 157.
    EXPECT_EQ(back, i == 158 ? 157 : i) << n;
  }
  // Counts numbers, not distinct names: "temp20" adds two. Naming another icon below 512 changes
  // this total.
  EXPECT_EQ(named, 189);
  EXPECT_EQ(teps__checkicon(true), 61);
  EXPECT_EQ(teps__checkicon(false), 62);
  EXPECT_EQ(teps__radioicon(true), 5);
  EXPECT_EQ(teps__radioicon(false), 4);
}

TEST(Names, FileIconsByExtension) {
  const struct {
    const char* file;
    int32_t icon;
  } rows[] = {
      {"song.MP3", 172},        {"a.flac", 172},          {"archive.tar.gz", 170},  {"name", 170},
      {"pic.png?size=2", 171},  {"*.jpg+jif+jpeg", 171},  {"list.m3u", 95},         {"x.ycs", 178},
      {"C:\\a.b\\readme", 170}, {"p.cur", 187},           {"*.cur+ani", 187},       {"b.epub", 197},
      {"n.nupkg", 195},         {"d.udoc", 198},          {"*.txt+yrd+ywd+udoc+rtf+dic", 176},
      {"c.INI", 173},           {"r.bat", 170},           {"s.r", 179},             {"z.7z", 185},
      {"t.alarms", 91},         {"t.reminders", 92},      {"m.midi", 177},          {"page.HTML", 181},
      {"*.png+gif+jpg+jif+jpeg+ico+bmp+", 171},           {"*.jpg+jif", 170},
  };
  // A list of extensions matches as a whole: "*.jpg+jif+jpeg" gives 171, but the shorter
  // "*.jpg+jif" falls back to 170. A dot in a folder name does not count, as "C:\a.b\readme"
  // shows.
  for (const auto& r : rows) EXPECT_EQ(teps__iconforfile(r.file), r.icon) << r.file;
  // The second argument is the answer for an unknown extension; a known one ignores it.
  EXPECT_EQ(teps__iconforfileex("a.unknownext", 0), 0);
  EXPECT_EQ(teps__iconforfileex("a.wav", 0), 172);
}

class FolderIcons : public GuiTest {};

TEST_F(FolderIcons, DrivesAndCachedFolders) {
  // "C:" stays "C:" when made a folder path, and "/" becomes "/\": both are plain folders.
  const struct {
    const char* path;
    int32_t icon;
  } rows[] = {{"", 3},        {"\\", 9},    {"/", 37},         {"C:", 37},  {"C:\\", 9},
              {"D:\\", 67},   {"E:\\", 68}, {"F:\\", 68},      {"@:\\", 68}, {"C:\\music\\", 37},
              {"C:\\music", 37}};
  // Removable, network and missing drives share icon 68; only the CD drive has 67.
  for (const auto& r : rows) EXPECT_EQ(teps__iconforfolder(r.path), r.icon) << r.path;
  const struct {
    const char* key;
    int32_t icon;
  } folders[] = {{"program", 7},  {"storage", 511}, {"settings", 33}, {"images", 28},    {"cursors", 29},
                 {"schemes", 71}, {"temp", 511},    {"startmenu", 70}, {"desktop", 40}, {"programs", 41}};
  // The first folder in this order that matches wins (on Linux the Start menu and its programs
  // folder are one folder).
  std::map<std::string, int32_t> first;
  for (const auto& f : folders) {
    const std::string path = gui__folder(f.key);
    if (path.empty()) continue;
    std::string upper = path;
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = char(c - 32);
    // emplace leaves an existing entry alone and returns it, so when two keys name one folder the
    // later expects the earlier's icon: 70 for both if "startmenu" and "programs" coincide.
    const int32_t want = first.emplace(upper, f.icon).first->second;
    EXPECT_EQ(teps__iconforfolder(path), want) << f.key << " " << path;
    EXPECT_EQ(teps__iconforfolder(upper), want) << f.key << " " << upper;
  }
  // The loop skips empty paths, so these two checks keep it from passing without testing anything.
  EXPECT_FALSE(gui__folder("program").empty());
  EXPECT_FALSE(gui__folder("temp").empty());
}

}  // namespace
