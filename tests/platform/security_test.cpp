// New files and folders get the access their security descriptor grants: an owner-only list gives
// private files and folders whatever the umask, everyone's entries reach the group and others, and
// no descriptor or a null list keep the default.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/lasterror.h"
#include "platform/core/pathmap.h"
#include "platform/core/security.h"
#include "platform/kernel32/kernel32_files.h"
#include "platform/kernel32/kernel32_sync.h"
#include "platform/kernel32/kernel32_system.h"
#include "support/testutil.h"

using namespace kernel32;

namespace {

// A descriptor built by hand: one access-allowed entry per (authority, sub-authority, rights).
struct tdescriptor {
  // The raw bytes of the access list. sd.Dacl points into this buffer and sa points at sd, so a
  // tdescriptor has to stay where it was built: a copy would still point at the original's
  // members.
  std::vector<uint8_t> acl;
  SECURITY_DESCRIPTOR sd{};
  SECURITY_ATTRIBUTES sa{};
  struct tentry {
    uint8_t authority;
    DWORD sub;
    DWORD mask;
  };
  tdescriptor(const std::vector<tentry>& entries, bool nulllist = false) {
    acl.resize(sizeof(ACL));
    for (const tentry& e : entries) {
      // The entry's offset is taken before the buffer grows. Growing may move the bytes, so
      // entries are reached by offset here, and the list's address is stored only after the loop.
      const size_t at = acl.size();
      // 20 bytes: the 4-byte header, the 4-byte rights mask and a 12-byte SID, which is 8 fixed
      // bytes plus one sub-authority.
      const WORD size = sizeof(ACE_HEADER) + 4 + 12;
      acl.resize(at + size);
      ACE_HEADER h{ACCESS_ALLOWED_ACE_TYPE, 0, size};
      std::memcpy(&acl[at], &h, sizeof h);
      std::memcpy(&acl[at + 4], &e.mask, 4);
      // Revision 1, one sub-authority, then the six-byte big-endian authority, of which only the
      // last byte is set. With the sub-authority appended, {3, 4} reads as S-1-3-4.
      const uint8_t sid[8] = {1, 1, 0, 0, 0, 0, 0, e.authority};
      std::memcpy(&acl[at + 8], sid, 8);
      std::memcpy(&acl[at + 16], &e.sub, 4);
    }
    // The list header goes in last because it needs the final size and entry count: two entries
    // give 8 + 2 * 20 = 48 bytes.
    ACL h{ACL_REVISION, 0, WORD(acl.size()), WORD(entries.size()), 0};
    std::memcpy(acl.data(), &h, sizeof h);
    sd.Revision = SECURITY_DESCRIPTOR_REVISION;
    sd.Control = SE_DACL_PRESENT;
    // A null list is still marked present, unlike an empty list, which has a valid pointer and no
    // entries.
    sd.Dacl = nulllist ? nullptr : reinterpret_cast<PACL>(acl.data());
    sa.nLength = sizeof sa;
    sa.lpSecurityDescriptor = &sd;
  }
};

constexpr DWORD kAll = GENERIC_ALL, kRead = GENERIC_READ;

mode_t modeof(const std::string& path) {
  struct stat st;
  // A failed stat gives a value that no result masked with 0777 can equal, so a missing file fails
  // every mode check.
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 07777;
}

class Security : public ::testing::Test {
 protected:
  std::string dir, win;
  mode_t oldmask = 0;
  void SetUp() override {
    dir = tw__testdir("security_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    win = plat__pathtowin(dir);
    // The umask belongs to the whole process, so it is fixed here to make the default modes
    // predictable and put back in TearDown.
    oldmask = ::umask(022);
  }
  void TearDown() override { ::umask(oldmask); }
  bool makefile(const std::string& name, SECURITY_ATTRIBUTES* sa) {
    // CREATE_NEW fails on a name that already exists, so success means this call made the file
    // with the given descriptor.
    HANDLE h = CreateFileA((win + "\\" + name).c_str(), GENERIC_WRITE, 0, sa, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
  }
};

TEST_F(Security, OwnerOnlyListMakesPrivateFilesAndFolders) {
  tdescriptor owner({{3, 4, kAll}});  // owner rights
  ASSERT_TRUE(CreateDirectoryA((win + "\\private").c_str(), &owner.sa));
  EXPECT_EQ(modeof(dir + "/private"), 0700u);
  ASSERT_TRUE(makefile("private\\a.tmp", &owner.sa));
  EXPECT_EQ(modeof(dir + "/private/a.tmp"), 0600u);
  tdescriptor creator({{3, 0, kAll}});  // creator owner
  ASSERT_TRUE(makefile("b.tmp", &creator.sa));
  EXPECT_EQ(modeof(dir + "/b.tmp"), 0600u);
}

TEST_F(Security, EveryoneEntriesReachGroupAndOthers) {
  tdescriptor shared({{3, 4, kAll}, {1, 0, kRead}});
  ASSERT_TRUE(makefile("shared.tmp", &shared.sa));
  EXPECT_EQ(modeof(dir + "/shared.tmp"), 0644u);
  ASSERT_TRUE(CreateDirectoryA((win + "\\shared").c_str(), &shared.sa));
  // Everyone's read right becomes 4 for group and others on a folder too, without the search bit,
  // while the owner's full rights become 7.
  EXPECT_EQ(modeof(dir + "/shared"), 0744u);
  // An entry for some other account grants nothing here.
  tdescriptor other({{5, 18, kAll}});
  ASSERT_TRUE(makefile("other.tmp", &other.sa));
  EXPECT_EQ(modeof(dir + "/other.tmp"), 0000u);
}

TEST_F(Security, DefaultsAndBadDescriptors) {
  ASSERT_TRUE(makefile("plain.tmp", nullptr));
  EXPECT_EQ(modeof(dir + "/plain.tmp"), 0644u);
  tdescriptor nulllist({}, true);
  ASSERT_TRUE(makefile("null.tmp", &nulllist.sa));
  EXPECT_EQ(modeof(dir + "/null.tmp"), 0644u);
  tdescriptor bad({{3, 4, kAll}});
  bad.sd.Revision = 7;
  EXPECT_FALSE(makefile("bad.tmp", &bad.sa));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_SECURITY_DESCR));
  EXPECT_FALSE(CreateDirectoryA((win + "\\bad").c_str(), &bad.sa));
  // Opening an existing file ignores the descriptor.
  tdescriptor owner({{3, 4, kAll}});
  HANDLE h = CreateFileA((win + "\\plain.tmp").c_str(), GENERIC_READ, FILE_SHARE_READ, &owner.sa, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  // Had the owner-only list been applied on opening, the mode would now be 0600.
  EXPECT_EQ(modeof(dir + "/plain.tmp"), 0644u);
}

}  // namespace
