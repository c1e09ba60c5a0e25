#include <sys/stat.h>

#include <gtest/gtest.h>

#include "files_testutil.h"
#include "platform/core/lasterror.h"
#include "platform/kernel32/kernel32_rename.h"
#include "support/testutil.h"

namespace {

std::string win(const std::string& linux) {
  std::string w = "C:" + linux;
  for (char& c : w)
    if (c == '/') c = '\\';
  return w;
}

TEST(Rename, ReplacesOnlyWhenAsked) {
  std::string d = tw__testdir("platform_rename");
  std::string w = win(d) + "\\";
  tw__writefile(d + "/a", "new");
  tw__writefile(d + "/b", "old");
  EXPECT_FALSE(kernel32::MoveFileExA((w + "a").c_str(), (w + "b").c_str(), 0));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_ALREADY_EXISTS);
  EXPECT_EQ(tw__readfile(d + "/b"), "old");
  EXPECT_TRUE(kernel32::MoveFileExA((w + "a").c_str(), (w + "B").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(tw__readfile(d + "/b"), "new");  // the existing spelling is kept
  EXPECT_FALSE(tw__exists(d + "/a"));
  // A plain move to a free name, and a move onto itself.
  EXPECT_TRUE(kernel32::MoveFileExA((w + "b").c_str(), (w + "c").c_str(), MOVEFILE_WRITE_THROUGH));
  EXPECT_TRUE(kernel32::MoveFileExA((w + "c").c_str(), (w + "C").c_str(), 0));
  EXPECT_EQ(tw__readfile(d + "/c"), "new");
}

TEST(Rename, Refusals) {
  std::string d = tw__testdir("platform_rename_refusals");
  std::string w = win(d) + "\\";
  tw__writefile(d + "/a", "a");
  tw__writefile(d + "/ro", "ro");
  ::chmod((d + "/ro").c_str(), 0444);
  ::mkdir((d + "/dir").c_str(), 0777);
  struct c {
    std::string from, to;
    DWORD error;
  };
  const c cases[] = {
      {w + "missing", w + "x", ERROR_FILE_NOT_FOUND},
      {w + "a", w + "ro", ERROR_ACCESS_DENIED},
      {w + "a", w + "dir", ERROR_ACCESS_DENIED},
      {w + "a", "Q:\\x", ERROR_PATH_NOT_FOUND},
      {w + "a", w + "nofolder\\x", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& x : cases) {
    SCOPED_TRACE(x.to);
    EXPECT_FALSE(kernel32::MoveFileExA(x.from.c_str(), x.to.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(plat__lasterror(), x.error);
  }
  EXPECT_EQ(tw__readfile(d + "/a"), "a");
  EXPECT_EQ(tw__readfile(d + "/ro"), "ro");
  EXPECT_FALSE(kernel32::MoveFileExA(nullptr, "x", 0));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INVALID_PARAMETER);
}

}  // namespace
