// Drives, volumes, the temporary, Windows and system folders, short names and the program's path.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/lasterror.h"
#include "platform/core/pathmap.h"
#include "platform/core/testing_files.h"
#include "platform/files_testutil.h"
#include "platform/kernel32/kernel32_files.h"
#include "platform/kernel32/kernel32_paths.h"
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
