// The read-only attribute against the kernel's own write-permission answer, asked four ways: a
// single attributes query, a folder listing and a search for the file's own name (which may take it
// from the entry's status) and an open handle. Names in UTF-8 go through the folder name cache. Owner bits, immutable files, ACLs and other owners (in a child that drops to another
// user), and read-only mounts (in a child with a mount namespace of its own).
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/changering.h"
#include "platform/core/pathmap.h"
#include "platform/files_testutil.h"
#include "platform/kernel32/kernel32_files.h"
#include "platform/kernel32/kernel32_find.h"
#include "support/testutil.h"

using namespace kernel32;

namespace {

// The kernel's answer, as the attribute means it.
bool kernelreadonly(const std::string& p) {
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) return false;
  return !(st.st_mode & 0222) || ::faccessat(AT_FDCWD, p.c_str(), W_OK, AT_EACCESS) != 0;
}

bool singlereadonly(const std::string& p) {
  return (GetFileAttributesA(plat__pathtowin(p).c_str()) & FILE_ATTRIBUTE_READONLY) != 0;
}

// Every regular entry of a folder listing with its read-only bit, by Linux name.
std::map<std::string, bool> listedreadonly(const std::string& dir) {
  std::map<std::string, bool> r;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((plat__pathtowin(dir) + "\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return r;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) r[plat__nametolinux(fd.cFileName)] =
          (fd.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return r;
}

// The search that names the file alone; -1 when it finds nothing.
int searchreadonly(const std::string& p) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA(plat__pathtowin(p).c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return -1;
  FindClose(h);
  return (fd.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// -1 when the file does not open for reading.
int handlereadonly(const std::string& p) {
  HANDLE h = CreateFileA(plat__pathtowin(p).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return -1;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = GetFileInformationByHandle(h, &info);
  tw__closehandle(h);
  return ok ? (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 : -1;
}

// One line per file: "name kernel single listed search handle" (0 or 1 each; handle -1 when it did
// not open), the way a child reports what it saw.
// The searches go first, so they are the first to see a change of the mount table.
std::string report(const std::string& dir, const std::vector<std::string>& names) {
  std::map<std::string, int> search;
  for (const auto& n : names) search[n] = searchreadonly(dir + "/" + n);
  auto listed = listedreadonly(dir);
  std::string out;
  for (const auto& n : names) {
    const std::string p = dir + "/" + n;
    out += n + " " + std::to_string(kernelreadonly(p)) + " " + std::to_string(singlereadonly(p)) + " " +
           std::to_string(listed.count(n) ? (int)listed[n] : -1) + " " + std::to_string(search[n]) + " " +
           std::to_string(handlereadonly(p)) + "\n";
  }
  return out;
}

// Checks each report line: the three answers of the layer equal the kernel's, and the kernel's
// equals what the case expects.
void expectlines(const std::string& out, const std::map<std::string, bool>& want) {
  if (out.rfind("skip:", 0) == 0) GTEST_SKIP() << out;
  std::map<std::string, bool> seen;
  size_t at = 0;
  while (at < out.size()) {
    size_t end = out.find('\n', at);
    std::string line = out.substr(at, end - at);
    at = end + 1;
    char name[256];
    int kernel, single, listed, search, handle;
    ASSERT_EQ(std::sscanf(line.c_str(), "%255s %d %d %d %d %d", name, &kernel, &single, &listed, &search, &handle), 6)
        << line;
    SCOPED_TRACE(line);
    EXPECT_EQ(single, kernel);
    EXPECT_EQ(listed, kernel);
    EXPECT_EQ(search, kernel);
    if (handle >= 0) {
      EXPECT_EQ(handle, kernel);
    }
    seen[name] = kernel != 0;
  }
  for (const auto& [name, ro] : want) {
    ASSERT_TRUE(seen.count(name)) << name;
    EXPECT_EQ(seen[name], ro) << name;
  }
}

std::string freshdir(const std::string& name) {
  std::string d = tw__testdir(name);
  tw__capture("rm -rf '" + d + "'/* 2>/dev/null; chattr -R -i '" + d + "' 2>/dev/null");
  return d;
}

TEST(ReadOnly, OwnFilesByModeAndImmutability) {
  const std::string d = freshdir("readonly_own");
  const std::map<std::string, mode_t> modes = {{"rw", 0644}, {"r", 0444},          {"w", 0200},
                                                {"groupw", 0464}, {"none", 0}, {"r\xC3\xA9", 0444},
                                                {"rw\xC3\xA9", 0644}};
  for (const auto& [n, m] : modes) {
    tw__writefile(d + "/" + n, "x");
    ::chmod((d + "/" + n).c_str(), m);
  }
  std::map<std::string, bool> want = {{"rw", false}, {"r", true}, {"w", false}, {"none", true},
                                      {"r\xC3\xA9", true}, {"rw\xC3\xA9", false}};
  // As the superuser "groupw" is writable too; the kernel's answer decides it either way.
  std::vector<std::string> names = {"rw", "r", "w", "groupw", "none", "r\xC3\xA9", "rw\xC3\xA9"};
  tw__writefile(d + "/frozen", "x");
  if (tw__capture("chattr +i '" + d + "/frozen' 2>&1 && echo done").find("done") != std::string::npos) {
    names.push_back("frozen");
    want["frozen"] = true;
  }
  expectlines(report(d, names), want);
  // A change of mode shows at the next question, listing included.
  for (const std::string n : {"rw", "rw\xC3\xA9"}) ::chmod((d + "/" + n).c_str(), 0444);
  for (const std::string n : {"r", "r\xC3\xA9"}) ::chmod((d + "/" + n).c_str(), 0644);
  expectlines(report(d, {"rw", "r", "rw\xC3\xA9", "r\xC3\xA9"}),
              {{"rw", true}, {"r", false}, {"rw\xC3\xA9", true}, {"r\xC3\xA9", false}});
  tw__capture("chattr -i '" + d + "/frozen' 2>/dev/null");
}

// Another user, whose write permission comes from other bits, ACL entries or ownership.
TEST(ReadOnly, OtherUsersAclsAndOwnership) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to act as another user";
  char tmpl[] = "/tmp/tw-readonly-XXXXXX";
  if (!::mkdtemp(tmpl)) GTEST_SKIP() << "no temporary folder";
  const std::string d = tmpl;
  ::chmod(d.c_str(), 0755);
  const uid_t other = 4242;
  auto make = [&](const std::string& n, mode_t m, uid_t owner) {
    tw__writefile(d + "/" + n, "x");
    ::chown((d + "/" + n).c_str(), owner, owner);
    ::chmod((d + "/" + n).c_str(), m);
  };
  make("root644", 0644, 0);
  make("root646", 0646, 0);
  make("mine644", 0644, other);
  make("mine444", 0444, other);
  make("acl", 0644, 0);
  make("aclmasked", 0644, 0);
  std::map<std::string, bool> want = {{"root644", true}, {"root646", false}, {"mine644", false}, {"mine444", true}};
  std::vector<std::string> names = {"root644", "root646", "mine644", "mine444"};
  const bool acls = tw__capture("setfacl -m u:4242:rw '" + d + "/acl' 2>&1 && setfacl -m u:4242:rw,m::r '" + d +
                                "/aclmasked' 2>&1 && echo done").find("done") != std::string::npos;
  if (acls) {
    names.push_back("acl");
    names.push_back("aclmasked");
    want["acl"] = false;       // an entry of its own grants the write
    want["aclmasked"] = true;  // the mask takes it away again
  }
  const std::string out = tw__childtext([&]() -> std::string {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(other, other, other) != 0 || ::setresuid(other, other, other) != 0)
      return "skip: cannot become another user";
    return report(d, names);
  });
  tw__capture("rm -rf '" + d + "'");
  expectlines(out, want);
}

// The mount cases below, in a child with a mount namespace of its own.
void mountsonce() {
  const std::string d = freshdir("readonly_mounts");
  const std::string fs = d + "/fs", view = d + "/view";
  ::mkdir(fs.c_str(), 0755);
  ::mkdir(view.c_str(), 0755);
  const std::string out = tw__childtext([&]() -> std::string {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return "skip: no mount namespace";
    if (::mount("tw", fs.c_str(), "tmpfs", 0, "size=64k") != 0) return "skip: cannot mount";
    tw__writefile(fs + "/a", "x");
    tw__writefile(fs + "/\xC3\xA9", "x");
    // The same files through a second mount of their own, read-only.
    if (::mount(fs.c_str(), view.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, view.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
      return "skip: cannot bind";
    std::string r;
    // "a ..." becomes "<tag> ...", the other name's line (asked first) "<tag>8 ...".
    auto tagged = [&](const std::string& dir, const std::string& tag) {
      const std::string u = report(dir, {"\xC3\xA9"});
      return tag + "8" + u.substr(2) + tag + report(dir, {"a"}).substr(1);
    };
    r += tagged(fs, "rw");
    r += tagged(view, "boundro");
    // The whole file system made read-only after it has been listed, and back.
    if (::mount(nullptr, fs.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=64k") != 0) return "skip: cannot remount";
    r += tagged(fs, "remountedro");
    if (::mount(nullptr, fs.c_str(), nullptr, MS_REMOUNT, "size=64k") != 0) return "skip: cannot remount";
    r += tagged(fs, "remountedrw");
    return r;
  });
  expectlines(out, {{"rw", false},
                    {"boundro", true},
                    {"remountedro", true},
                    {"remountedrw", false},
                    {"rw8", false},
                    {"boundro8", true},
                    {"remountedro8", true},
                    {"remountedrw8", false}});
}

// Read-only mounts, whole and per bind mount, and a remount while the program runs: once with the
// looks at the mount table taken from the kernel's submission ring, once with polls.
TEST(ReadOnly, ReadOnlyMounts) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to mount";
  for (const bool ring : {true, false}) {
    SCOPED_TRACE(ring ? "ring" : "poll");
    plat__changeringallow(ring);
    mountsonce();
  }
  plat__changeringallow(true);
}

}  // namespace
