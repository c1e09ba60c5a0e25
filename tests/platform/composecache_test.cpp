// The folder for the X library's compiled compose table: the player's own under the user's cache
// folder when the user named none, made private; a setting of the user's is left as it was, and
// nothing changes when the folder cannot be made.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/core/sdl.h"
#include "support/testutil.h"

namespace {

TEST(ComposeCache, FolderChosenOnlyWhenTheUserNamedNone) {
  const std::string d = tw__testdir("composecache");
  tw__writeall(d + "/file", "x");
  mkdir((d + "/withown").c_str(), 0755);
  mkdir((d + "/withown/.compose-cache").c_str(), 0755);
  const std::optional<std::string> none;
  struct row {
    const char* what;
    std::optional<std::string> setting, home, xdg;
    std::string want;  // the folder XCOMPOSECACHE then names ("" for the user's own setting kept)
  } rows[] = {
      {"home's cache folder", none, d + "/h1", none, d + "/h1/.cache/tunewick/compose"},
      {"XDG cache folder", none, d + "/h2", d + "/xdg/", d + "/xdg/tunewick/compose"},
      {"relative XDG folder ignored", none, d + "/h3", std::string("rel"), d + "/h3/.cache/tunewick/compose"},
      {"user's setting kept", d + "/mine", d + "/h4", none, d + "/mine"},
      {"user's ~/.compose-cache kept", none, d + "/withown", none, ""},
      {"no home", none, none, none, ""},
      {"folder cannot be made", none, d + "/h5", d + "/file/cache", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    tw__envvar a("XCOMPOSECACHE", r.setting), b("HOME", r.home), c("XDG_CACHE_HOME", r.xdg);
    const std::string set = plat__composecache();
    const char* now = std::getenv("XCOMPOSECACHE");
    EXPECT_EQ(now ? now : "", r.want);
    EXPECT_EQ(set, r.setting ? "" : r.want);
    struct stat st {};
    if (!set.empty()) {
      ASSERT_EQ(stat(set.c_str(), &st), 0);
      EXPECT_TRUE(S_ISDIR(st.st_mode));
      EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
  }
  struct stat st {};
  EXPECT_NE(stat((d + "/mine").c_str(), &st), 0) << "a folder the user named is not made by us";
}

}  // namespace
