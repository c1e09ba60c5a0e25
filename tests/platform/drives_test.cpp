// Drives, volumes, the temporary, Windows and system folders, short and long names and the program's path.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/codepage.h"
#include "platform/core/lasterror.h"
#include "platform/core/pathmap.h"
#include "platform/core/testing_files.h"
#include "platform/files_testutil.h"
#include "platform/kernel32/kernel32_files.h"
#include "platform/kernel32/kernel32_paths.h"
#include "platform/kernel32/kernel32_text.h"
#include "support/testutil.h"

using namespace kernel32;

namespace {

TEST(Drives, OnlyCIsThereAndFixed) {
  EXPECT_EQ(GetLogicalDrives(), 1u << 2);
  struct row {
    const char* root;
    UINT type;
  } rows[] = {
      {"C:\\", DRIVE_FIXED}, {"c:\\", DRIVE_FIXED},        {"C:/", DRIVE_FIXED},
      {"C:", DRIVE_FIXED},   {"\\", DRIVE_FIXED},          {"D:\\", DRIVE_NO_ROOT_DIR},
      {"Z:\\", DRIVE_NO_ROOT_DIR}, {"!:\\", DRIVE_NO_ROOT_DIR}, {"@:\\", DRIVE_NO_ROOT_DIR},
      {"C:\\usr\\", DRIVE_NO_ROOT_DIR},
  };
  for (const auto& r : rows) EXPECT_EQ(GetDriveTypeA(r.root), r.type) << r.root;
  EXPECT_EQ(GetDriveTypeA(nullptr), (UINT)DRIVE_FIXED);
}

TEST(Drives, VolumeOfCIsLabelledSystem) {
  char label[261], fs[64];
  DWORD serial = 0, maxlen = 0, flags = 0;
  ASSERT_TRUE(GetVolumeInformationA("C:\\", label, sizeof label, &serial, &maxlen, &flags, fs, sizeof fs));
  EXPECT_STREQ(label, "System");
  EXPECT_GT(maxlen, 0u);
  EXPECT_GT(std::strlen(fs), 0u);
  EXPECT_TRUE(GetVolumeInformationA("C:\\", nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0));
  // Other letters are not ready; a label buffer too small is refused.
  struct row {
    const char* root;
    DWORD error;
  } rows[] = {{"D:\\", ERROR_PATH_NOT_FOUND}, {"Z:\\", ERROR_PATH_NOT_FOUND}, {"C:", ERROR_INVALID_NAME},
              {"C:\\usr\\", ERROR_INVALID_NAME}};
  for (const auto& r : rows) {
    EXPECT_FALSE(GetVolumeInformationA(r.root, label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0)) << r.root;
    EXPECT_EQ(plat__lasterror(), r.error) << r.root;
  }
  EXPECT_FALSE(GetVolumeInformationA("C:\\", label, 6, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_BAD_LENGTH);
}

class EnvTemp : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* t = std::getenv("TMPDIR");
    had = t != nullptr;
    if (had) saved = t;
  }
  void TearDown() override {
    if (had) {
      ::setenv("TMPDIR", saved.c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  bool had = false;
  std::string saved;
};

TEST_F(EnvTemp, TempFolderFromTmpdirOrTmp) {
  std::string dir = tw__testdir("drives_tmp");
  ::setenv("TMPDIR", (dir + "/").c_str(), 1);
  char buf[MAX_PATH];
  std::string expect = plat__pathtowin(dir) + "\\";
  EXPECT_EQ(GetTempPathA(sizeof buf, buf), (DWORD)expect.size());
  EXPECT_EQ(buf, expect);
  // Too small: the size needed, zero included, and nothing written.
  char small[4] = "abc";
  EXPECT_EQ(GetTempPathA(sizeof small, small), (DWORD)expect.size() + 1);
  EXPECT_STREQ(small, "abc");
  ::setenv("TMPDIR", "relative/not/used", 1);
  EXPECT_EQ(GetTempPathA(sizeof buf, buf), 7u);
  EXPECT_STREQ(buf, "C:\\tmp\\");
  ::unsetenv("TMPDIR");
  EXPECT_EQ(GetTempPathA(sizeof buf, buf), 7u);
  EXPECT_STREQ(buf, "C:\\tmp\\");
}

TEST(Paths, WindowsAndSystemFoldersExist) {
  char buf[MAX_PATH];
  UINT n = GetWindowsDirectoryA(buf, sizeof buf);
  EXPECT_EQ(n, std::strlen(buf));
  EXPECT_EQ(GetFileAttributesA(buf), (DWORD)FILE_ATTRIBUTE_DIRECTORY) << buf;
  EXPECT_EQ(std::string(buf).substr(0, 3), "C:\\");
  n = GetSystemDirectoryA(buf, sizeof buf);
  EXPECT_EQ(n, std::strlen(buf));
  EXPECT_NE(GetFileAttributesA(buf) & FILE_ATTRIBUTE_DIRECTORY, 0u) << buf;
  char small[3];
  EXPECT_EQ(GetSystemDirectoryA(small, sizeof small), (UINT)std::strlen(buf) + 1);
}

TEST(Paths, ShortNamesAreTheLongNames) {
  std::string dir = tw__testdir("drives_short");
  tw__writefile(dir + "/A Long Name.mp3", "x");
  std::string w = plat__pathtowin(dir) + "\\A Long Name.mp3";
  char buf[MAX_PATH];
  EXPECT_EQ(GetShortPathNameA(w.c_str(), buf, sizeof buf), (DWORD)w.size());
  EXPECT_EQ(buf, w);
  EXPECT_EQ(GetShortPathNameA(w.c_str(), buf, 5), (DWORD)w.size() + 1);
  EXPECT_EQ(GetShortPathNameA((w + "x").c_str(), buf, sizeof buf), 0u);
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_FILE_NOT_FOUND);
}

// Wide text of 1252 or UTF-8 bytes, and UTF-8 of wide text, through the layer's own conversions.
std::u16string wide(const std::string& s, UINT cp) {
  std::u16string w(s.size() + 1, u'\0');
  const INT n = MultiByteToWideChar(cp, 0, s.data(), (INT)s.size(), (LPWSTR)w.data(), (INT)w.size());
  w.resize(n > 0 ? (size_t)n : 0);
  return w;
}
std::string utf8(const WCHAR* w, DWORD n) {
  std::string s(4 * n + 1, '\0');
  const INT k = WideCharToMultiByte(CP_UTF8, 0, w, (INT)n, s.data(), (INT)s.size(), nullptr, nullptr);
  s.resize(k > 0 ? (size_t)k : 0);
  return s;
}

// The long name of a path given in wide text: UTF-8 of the answer, "" with the error on failure.
std::string longname(const std::u16string& path, DWORD* error = nullptr) {
  WCHAR buf[1024];
  plat__setlasterror(0);
  const DWORD n = GetLongPathNameW((LPCWSTR)path.c_str(), buf, 1024);
  if (error) *error = plat__lasterror();
  return n == 0 || n >= 1024 ? std::string() : utf8(buf, n);
}

TEST(Paths, LongNamesAreTheNamesOnDisk) {
  const std::string dir = tw__testdir("drives_long");
  const std::string kino = "01 \xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE.mp3", latin = "01 Kino.mp3";
  const std::string folder = "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE", emoji = "\xF0\x9F\x8E\xB5 tune.mp3";
  ::mkdir((dir + "/" + folder).c_str(), 0755);
  for (const std::string& f : {kino, latin, folder + "/" + emoji, std::string("caf\xC3\xA9.mp3")})
    tw__writefile(dir + "/" + f, "x");
  const std::string w = plat__pathtowin(dir), l = w;
  ASSERT_EQ(plat__pathtolinuxlexical(w), dir);  // the test folder's names are plain
  auto ondisk = [&](const std::string& rel) {
    std::string s = l + "\\" + rel;
    for (char& c : s)
      if (c == '/') c = '\\';
    return s;
  };
  // Each name the listing shows, given as the 1252 text it is, answers the entry's own name; so
  // does that name itself, in UTF-8, and a name in another case.
  struct row {
    std::string asked;
    UINT cp;
    std::string want;
  } rows[] = {
      {w + "\\" + plat__winnamein(dir, kino), CP_ACP, ondisk(kino)},
      {w + "\\" + latin, CP_ACP, ondisk(latin)},
      {w + "\\01 kino.MP3", CP_ACP, ondisk(latin)},
      {w + "\\caf\xE9.mp3", CP_ACP, ondisk("caf\xC3\xA9.mp3")},
      {w + "\\" + plat__winnamein(dir, folder) + "\\" + plat__winnamein(dir + "/" + folder, emoji), CP_ACP,
       ondisk(folder + "/" + emoji)},
      {l + "\\" + kino, CP_UTF8, ondisk(kino)},
      {l + "/" + folder + "/" + emoji, CP_UTF8, ondisk(folder + "/" + emoji)},
      {w + "\\" + plat__winnamein(dir, folder) + "\\", CP_ACP, ondisk(folder) + "\\"},
      {"C:\\", CP_ACP, "C:\\"},
  };
  EXPECT_EQ(plat__winnamein(dir, kino), "01 Kino~1.mp3");
  for (const row& r : rows) EXPECT_EQ(longname(wide(r.asked, r.cp)), r.want) << r.asked;

  // A look-alike joins the folder: the listed "~1" name passes to it, the name on disk stays.
  tw__writefile(dir + "/01 Kin\xD0\xBE.mp3", "y");
  EXPECT_EQ(longname(wide(w + "\\01 Kino~1.mp3", CP_ACP)), ondisk("01 Kin\xD0\xBE.mp3"));
  EXPECT_EQ(longname(wide(l + "\\" + kino, CP_UTF8)), ondisk(kino));

  // Sizes: too small a buffer (or none) is told the size needed with the zero.
  const std::u16string k = wide(l + "\\" + kino, CP_UTF8);
  const DWORD need = (DWORD)k.size() + 1;
  WCHAR small[4];
  EXPECT_EQ(GetLongPathNameW((LPCWSTR)k.c_str(), small, 4), need);
  EXPECT_EQ(GetLongPathNameW((LPCWSTR)k.c_str(), nullptr, 0), need);
  std::vector<WCHAR> exact(need);
  EXPECT_EQ(GetLongPathNameW((LPCWSTR)k.c_str(), exact.data(), need), need - 1);
  EXPECT_EQ(exact[need - 1], 0);

  // A name on disk that is no UTF-8, or holds a "\\": those bytes as U+DC00 + byte, exactly.
  ::close(::open((dir + "/bytes\xE9.mp3").c_str(), O_CREAT | O_WRONLY, 0644));
  ::close(::open((dir + "/Back\\slash.mp3").c_str(), O_CREAT | O_WRONLY, 0644));
  ::close(::open((dir + "/caf\xC3\xA9\xE9.mp3").c_str(), O_CREAT | O_WRONLY, 0644));
  auto widelong = [](const std::u16string& path) {
    WCHAR buf[1024];
    const DWORD n = GetLongPathNameW((LPCWSTR)path.c_str(), buf, 1024);
    return n == 0 || n >= 1024 ? std::u16string() : std::u16string((const char16_t*)buf, n);
  };
  const std::u16string wl = wide(l, CP_UTF8);
  EXPECT_EQ(widelong(wide(w + "\\bytes\xE9.mp3", CP_ACP)), wl + u"\\bytes\xDCE9.mp3");
  EXPECT_EQ(widelong(wide(w + "\\" + plat__winnamein(dir, "Back\\slash.mp3"), CP_ACP)), wl + u"\\Back\xDC5Cslash.mp3");
  EXPECT_EQ(widelong(wide(w + "\\" + plat__winnamein(dir, "caf\xC3\xA9\xE9.mp3"), CP_ACP)), wl + u"\\caf\u00E9\xDCE9.mp3");
  // The exact form asked again names the same bytes; its short form is the name the folder lists.
  for (const std::string& n : {std::string("bytes\xE9.mp3"), std::string("Back\\slash.mp3"), std::string("caf\xC3\xA9\xE9.mp3")}) {
    const std::u16string exact = plat__wideofpath(dir + "/" + n);
    EXPECT_EQ(widelong(exact), exact);
    WCHAR buf[1024];
    const DWORD k = GetShortPathNameW((LPCWSTR)exact.c_str(), buf, 1024);
    std::string shown;
    for (DWORD i = 0; i < k; ++i) {
      unsigned char b = 0;
      EXPECT_TRUE(plat__unicodeto1252(buf[i], b));
      shown += (char)b;
    }
    EXPECT_EQ(shown, w + "\\" + plat__winnamein(dir, n));
  }
  // Short forms are of exact paths only: not by another case, a listed name or a pattern.
  for (const std::string& n : {std::string("01 KINO.mp3"), std::string("01 Kino~1.mp3"), std::string("01 Kin?.mp3"),
                               std::string("bytes\xC3\xA9.mp3")}) {
    WCHAR buf[1024];
    const std::u16string p = plat__wideofpath(dir + "/" + n);
    EXPECT_EQ(GetShortPathNameW((LPCWSTR)p.c_str(), buf, 1024), 0u) << n;
    EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_FILE_NOT_FOUND) << n;
  }
  // A file removed by its exact wide form: that one, never a case twin or a look-alike.
  tw__writefile(dir + "/Twin.mp3", "t");
  const std::u16string twin = plat__wideofpath(dir + "/twin.mp3");
  EXPECT_FALSE(DeleteFileW((LPCWSTR)twin.c_str()));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_FILE_NOT_FOUND);
  const std::u16string back = plat__wideofpath(dir + "/Back\\slash.mp3");
  EXPECT_TRUE(DeleteFileW((LPCWSTR)back.c_str()));
  EXPECT_NE(::access((dir + "/Twin.mp3").c_str(), F_OK), -1);
  EXPECT_EQ(::access((dir + "/Back\\slash.mp3").c_str(), F_OK), -1);

  // Failures: a missing file or folder, text that is no UTF-16.
  DWORD e = 0;
  EXPECT_EQ(longname(wide(w + "\\none.mp3", CP_ACP), &e), "");
  EXPECT_EQ(e, (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(longname(wide(w + "\\none\\a.mp3", CP_ACP), &e), "");
  EXPECT_EQ(e, (DWORD)ERROR_PATH_NOT_FOUND);
  std::u16string lone = wide(w + "\\x", CP_ACP);
  lone.back() = 0xD800;
  EXPECT_EQ(longname(lone, &e), "");
  EXPECT_EQ(e, (DWORD)ERROR_INVALID_NAME);
  EXPECT_EQ(GetLongPathNameW(nullptr, small, 4), 0u);
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST(Module, ProgramPathInWindowsForm) {
  char buf[4096];
  DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
  ASSERT_GT(n, 3u);
  EXPECT_EQ(n, std::strlen(buf));
  EXPECT_EQ(std::string(buf, 3), "C:\\");
  EXPECT_EQ(std::string(buf), plat__exepath());
  char real[4096];
  ssize_t k = ::readlink("/proc/self/exe", real, sizeof real - 1);
  ASSERT_GT(k, 0);
  real[k] = '\0';
  plat__resolved r;
  ASSERT_EQ(plat__pathlookup(buf, r), 0u);
  EXPECT_EQ(r.linux, real);
  // A short buffer gets the cut path, and is told so.
  char small[8];
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 8u);
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(small), std::string(buf, 7));
  // The layer's DLLs have no files.
  EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<HMODULE>(LoadLibraryA("kernel32")), buf, sizeof buf), 0u);
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_MOD_NOT_FOUND);
  // Tests can place the program elsewhere.
  plat__testsetexepath("/opt/tune wick/caf\xC3\xA9/tunewick");
  EXPECT_EQ(GetModuleFileNameA(nullptr, buf, sizeof buf), 30u);
  EXPECT_STREQ(buf, "C:\\opt\\tune wick\\caf\xE9\\tunewick");
  plat__testsetexepath("");
}

}  // namespace
