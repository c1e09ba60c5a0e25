// The long form of a path (GetLongPathNameA): each name as its folder lists it, the last one as a
// search for the path lists it, whatever changed just before: names made, removed or moved by this
// or another process, folders on the way moved, replaced or turned into links, the entry turned into
// a link, a folder no longer searchable, a mount laid over a folder. Answers the name cache gives
// without a look at the file system are counted, so each step also says whether it was one.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <grp.h>
#include <sched.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/changering.h"
#include "platform/core/lasterror.h"
#include "platform/core/namecache.h"
#include "platform/core/pathmap.h"
#include "platform/core/writeaccess.h"
#include "platform/kernel32/kernel32_find.h"
#include "platform/files_testutil.h"
#include "support/testutil.h"

using namespace kernel32;

namespace {

const std::string kutf = "\xC3\xA9t\xC3\xA9.mp3";     // "été.mp3" in UTF-8
const std::string klatin = "\xE9t\xE9.mp3";           // its Latin-1 twin, whose bytes are its form
const std::string ksuffixed = "\xE9t\xE9~1.mp3";      // the UTF-8 name beside the twin

// The layer's long form of a text, or "(none N)" with the error.
std::string longform(const std::string& text) {
  char buf[1024];
  const DWORD n = GetLongPathNameA(text.c_str(), buf, sizeof buf);
  if (n == 0 || n >= sizeof buf) return "(none " + std::to_string(plat__lasterror()) + ")";
  return std::string(buf, n);
}

// The name a search for a text lists, or "(none)".
std::string searched(const std::string& text) {
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA(text.c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) return "(none)";
  FindClose(h);
  return d.cFileName;
}

std::string lastname(const std::string& longpath) {
  if (longpath.rfind("(none", 0) == 0) return "(none)";
  return longpath.substr(longpath.find_last_of('\\') + 1);
}

TEST(LongPath, GivesTheNamesTheListingsShowAndTheWin32Answers) {
  const std::string top = tw__testdir("longpath_forms");
  const std::string topwin = plat__pathtowin(top);
  const std::string box = top + "/Mid/Box";
  ASSERT_EQ(::mkdir((top + "/Mid").c_str(), 0777), 0);
  ASSERT_EQ(::mkdir(box.c_str(), 0777), 0);
  const std::string kino = "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE.mp3";
  for (const std::string& n : {std::string("Track.mp3"), kino, kutf, std::string("AC:DC.mp3")}) tw__writefile(box + "/" + n);
  ASSERT_EQ(::symlink("nowhere", (box + "/Gone.mp3").c_str()), 0);
  const std::string boxwin = topwin + "\\Mid\\Box";
  const struct {
    std::string text, want;
  } rows[] = {
      {"C:\\", "C:\\"},
      {topwin + "\\Mid\\", topwin + "\\Mid\\"},                      // a folder keeps its closing separator
      {topwin + "\\MID\\BOX\\TRACK.MP3", boxwin + "\\Track.mp3"},    // another case: the names on disk
      {boxwin + "\\" + kino, boxwin + "\\Kino.mp3"},                 // by the Linux bytes
      {boxwin + "\\kino.MP3", boxwin + "\\Kino.mp3"},                // by the listed name in another case
      {boxwin + "\\" + kutf, boxwin + "\\" + klatin},
      {"C:" + box + "/" + kutf, boxwin + "\\" + klatin},             // the Linux spelling
      {"C:" + box + "/AC:DC.mp3", boxwin + "\\AC\xF7" "DC.mp3"},     // a character Windows refuses
      {boxwin + "\\Missing.mp3", "(none 2)"},
      {topwin + "\\Missing\\Track.mp3", "(none 3)"},
      {boxwin + "\\Gone.mp3", "(none 2)"},                           // a link that leads nowhere
      {boxwin + "\\*.mp3", "(none 123)"},                            // a pattern names no one path
  };
  for (const auto& r : rows) {
    // Asked twice: the second time the folder's names are known.
    EXPECT_EQ(longform(r.text), r.want) << r.text;
    EXPECT_EQ(longform(r.text), r.want) << r.text << " (again)";
    if (r.want.back() != '\\' && r.text.find('*') == std::string::npos) {
      EXPECT_EQ(lastname(r.want), searched(r.text)) << r.text;
    }
  }
  // The usual rule of the size: the length when it fits, else the size needed with the zero, and
  // nothing copied.
  const std::string text = boxwin + "\\Track.mp3", want = boxwin + "\\Track.mp3";
  std::vector<char> buf(want.size() + 1, 'x');
  EXPECT_EQ(GetLongPathNameA(text.c_str(), buf.data(), (DWORD)want.size()), want.size() + 1);
  EXPECT_EQ(buf[0], 'x');
  EXPECT_EQ(GetLongPathNameA(text.c_str(), buf.data(), (DWORD)buf.size()), want.size());
  EXPECT_EQ(std::string(buf.data()), want);
  EXPECT_EQ(GetLongPathNameA(text.c_str(), nullptr, 0), want.size() + 1);
}

// After each change, made by plain calls or by another process just before, the long form of a
// UTF-8 name (by its Linux bytes in a drive path, and by its Linux spelling) names the entry as a
// search lists it; asked again with nothing changed, the name cache answers it without a look where
// it can vouch for the path. Once with the looks at the change notes and the mount table taken from
// the kernel's submission ring, once with polls.
class LongPathFolder : public ::testing::TestWithParam<bool> {
 protected:
  void TearDown() override { plat__changeringallow(true); }
};

TEST_P(LongPathFolder, FollowsTheFolderAsItIsNow) {
  plat__changeringallow(GetParam());
  const std::string top = tw__testdir(GetParam() ? "longpath_ring" : "longpath_poll");
  const std::string topwin = plat__pathtowin(top);
  const std::string mid = top + "/Mid", box = mid + "/Box", file = box + "/" + kutf;
  ASSERT_EQ(::mkdir(mid.c_str(), 0777), 0);
  ASSERT_EQ(::mkdir(box.c_str(), 0777), 0);
  tw__writefile(file, "first");
  const std::string texts[] = {topwin + "\\Mid\\Box\\" + kutf, "C:" + file};
  int moved = 0;
  // A folder of the path moved away (its new path given back).
  auto away = [&](const std::string& p) {
    const std::string to = p + "-" + std::to_string(++moved);
    EXPECT_EQ(::rename(p.c_str(), to.c_str()), 0);
    return to;
  };
  // A new folder tree under `p` holding the name, and its twin when asked.
  auto tree = [&](const std::string& p, bool twin) {
    ::mkdir(p.c_str(), 0777);
    ::mkdir((p + "/Box").c_str(), 0777);
    tw__writefile(p + "/Box/" + kutf, "new");
    if (twin) tw__writefile(p + "/Box/" + klatin, "twin");
  };
  std::string oldmid;
  const struct {
    const char* change;
    std::function<void()> make;
    std::string want;
    bool vouched;  // the name cache answers when asked again
  } steps[] = {
      {"as made", [] {}, klatin, true},
      {"twin made", [&] { tw__writefile(box + "/" + klatin, "twin"); }, ksuffixed, true},
      {"twin removed", [&] { ::unlink((box + "/" + klatin).c_str()); }, klatin, true},
      {"twin made by another process",
       [&] { EXPECT_TRUE(tw__inchild([&] { tw__writefile(box + "/" + klatin, "twin"); })); }, ksuffixed, true},
      {"twin moved out by another process", [&] {
         EXPECT_TRUE(tw__inchild([&] { ::rename((box + "/" + klatin).c_str(), (top + "/" + klatin).c_str()); }));
       },
       klatin, true},
      {"the folder renamed", [&] { away(box); }, "(none)", false},
      {"the folder back", [&] { ::rename((box + "-" + std::to_string(moved)).c_str(), box.c_str()); }, klatin, true},
      {"the folder's path given to a new folder with another file of the name and its twin", [&] {
         away(box);
         ::mkdir(box.c_str(), 0777);
         tw__writefile(file, "another");
         tw__writefile(box + "/" + klatin, "twin");
       },
       ksuffixed, true},
      {"the folder above renamed by another process, a new one made in its place", [&] {
         const std::string to = mid + "-" + std::to_string(++moved);
         EXPECT_TRUE(tw__inchild([&] {
           if (::rename(mid.c_str(), to.c_str()) != 0) ::_exit(1);
           tree(mid, false);
         }));
       },
       klatin, true},
      {"the folder above replaced by a link to a folder holding the name and its twin", [&] {
         oldmid = away(mid);
         tree(top + "/Other", true);
         ::symlink("Other", mid.c_str());
       },
       ksuffixed, false},
      {"the link replaced by the folder again", [&] {
         ::unlink(mid.c_str());
         ::rename(oldmid.c_str(), mid.c_str());
       },
       klatin, true},
      {"the file replaced by a link to a file", [&] {
         tw__writefile(top + "/target", "t");
         ::unlink(file.c_str());
         ::symlink((top + "/target").c_str(), file.c_str());
       },
       klatin, false},
      {"the file replaced by a link that leads nowhere", [&] {
         ::unlink(file.c_str());
         ::symlink("nowhere", file.c_str());
       },
       "(none)", false},
      {"the file made anew", [&] {
         ::unlink(file.c_str());
         tw__writefile(file, "anew");
       },
       klatin, true},
      {"the file removed", [&] { ::unlink(file.c_str()); }, "(none)", false},
  };
  for (const auto& st : steps) {
    st.make();
    for (const std::string& text : texts) {
      SCOPED_TRACE(std::string(st.change) + (text[2] == '/' ? " (Linux spelling)" : ""));
      const std::string first = longform(text);
      EXPECT_EQ(lastname(first), st.want);
      EXPECT_EQ(searched(text), st.want);
      if (st.want != "(none)") {
        EXPECT_EQ(first, topwin + "\\Mid\\Box\\" + st.want);
      }
      const long before = plat__namecachelistedanswers();
      EXPECT_EQ(longform(text), first);
      EXPECT_EQ(plat__namecachelistedanswers() - before, st.vouched ? 1 : 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Looks, LongPathFolder, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Ring" : "Poll"; });

// A folder on the way that this process may no longer search: the long form fails as the search
// does, and answers again once the folder may be searched. Run as another user in a child (the
// superuser may search any folder).
TEST(LongPath, AFolderThatMayNotBeSearchedIsNotVouchedFor) {
  // Under /tmp, which every user may search, wherever the tree was checked out (a checkout in a
  // private folder, one mktemp -d made, is out of the other user's reach).
  std::string top = "/tmp/tw-longpath-XXXXXX";
  ASSERT_NE(::mkdtemp(top.data()), nullptr);
  ASSERT_EQ(::chmod(top.c_str(), 0755), 0);
  const uid_t other = 4243;
  const std::string mid = top + "/Mid", box = mid + "/Box", file = box + "/" + kutf;
  ASSERT_EQ(::mkdir(mid.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(box.c_str(), 0755), 0);
  tw__writefile(file, "x");
  for (const std::string& p : {mid, box, file}) ASSERT_EQ(::chown(p.c_str(), other, other), 0);
  ASSERT_EQ(::chmod(top.c_str(), 0755), 0);
  const std::string text = plat__pathtowin(top) + "\\Mid\\Box\\" + kutf;
  const std::string out = tw__childtext([&]() -> std::string {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(other, other, other) != 0 || ::setresuid(other, other, other) != 0)
      return "skip: cannot become another user";
    // A checkout in a private folder (made by mktemp -d, say) is out of the other user's reach.
    if (::access(top.c_str(), X_OK) != 0) return "skip: the test folder is out of another user's reach";
    std::string r;
    auto ask = [&](const char* when) {
      const long before = plat__namecachelistedanswers();
      const std::string a = longform(text), b = longform(text);
      r += std::string(when) + ": " + lastname(b) + " / " + searched(text) + (a == b ? "" : " (changed)") +
           (plat__namecachelistedanswers() > before ? " vouched" : "") + "\n";
    };
    ask("searchable");
    ::chmod(mid.c_str(), 0600);
    ask("the folder above not searchable");
    ::chmod(mid.c_str(), 0755);
    ask("searchable again");
    ::chmod(box.c_str(), 0600);
    ask("the folder itself not searchable");
    ::chmod(box.c_str(), 0755);
    return r;
  });
  tw__capture("rm -rf '" + top + "'");
  if (out.rfind("skip:", 0) == 0) GTEST_SKIP() << out;
  EXPECT_EQ(out, "searchable: " + klatin + " / " + klatin + " vouched\n" +
                     "the folder above not searchable: (none) / (none)\n" +
                     "searchable again: " + klatin + " / " + klatin + " vouched\n" +
                     "the folder itself not searchable: (none) / (none)\n");
}

// A mount laid over a folder on the way, and taken away again: the long form names what the path
// leads to now. In a child with a mount namespace of its own.
TEST(LongPath, AMountOverAFolderOnTheWayIsFollowed) {
  const std::string top = tw__testdir("longpath_mount");
  const std::string mid = top + "/Mid", box = mid + "/Box";
  ASSERT_EQ(::mkdir(mid.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(box.c_str(), 0755), 0);
  tw__writefile(box + "/" + kutf, "x");
  const std::string text = plat__pathtowin(top) + "\\Mid\\Box\\" + kutf;
  const std::string out = tw__childtext([&]() -> std::string {
    std::string r;
    auto ask = [&](const char* when) { r += std::string(when) + ": " + lastname(longform(text)) + " / " + searched(text) + "\n"; };
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return "skip: no mount namespace";
    ask("as made");
    if (::mount("tw", mid.c_str(), "tmpfs", 0, "size=64k") != 0) return "skip: cannot mount";
    ask("an empty file system over the folder above");
    ::mkdir(box.c_str(), 0755);
    tw__writefile(box + "/" + kutf, "y");
    tw__writefile(box + "/" + klatin, "twin");
    ask("the name and its twin made there");
    if (::umount(mid.c_str()) != 0) return "skip: cannot unmount";
    ask("taken away");
    return r;
  });
  if (out.rfind("skip:", 0) == 0) GTEST_SKIP() << out;
  EXPECT_EQ(out, "as made: " + klatin + " / " + klatin + "\n" +
                     "an empty file system over the folder above: (none) / (none)\n" +
                     "the name and its twin made there: " + ksuffixed + " / " + ksuffixed + "\n" +
                     "taken away: " + klatin + " / " + klatin + "\n");
}

}  // namespace
