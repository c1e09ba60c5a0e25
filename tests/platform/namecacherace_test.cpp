// The folder name cache while another thread keeps changing the folders it is asked about: exchanging
// them or the folders above them, moving them away and back, making them anew, removing them,
// replacing them by links, laying a file system over them, moving a name between them. The changing
// thread makes each change in one call and counts the changes in a shared number (odd while one is
// under way), and the state of the two folders after any number of changes is known, so an asker
// knows every state the folders went through between the start and the end of its question: an
// answer that fits none of them names a file the path did not reach, or misses one it reached all
// along. Every so often the changing thread pauses and every question is checked against the
// folders as they stand. Two threads ask at once.
//
// Then two threads list one folder at once while a third makes or removes a name in it, round after
// round, and the cache must hold the folder as it stands after each round.
//
// TW_NAMECACHE_ROUNDS sets the questions the first asker asks per mode (300 by default) and the
// rounds of the listings' race (1000 by default); each prints its count of questions or rounds and
// of wrong answers.
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>

#include <gtest/gtest.h>

#include "platform/core/namecache.h"
#include "platform/files_testutil.h"
#include "platform/kernel32/kernel32_files.h"
#include "platform/namecache_testutil.h"
#include "support/testutil.h"

namespace {

using namespace tw__names;

enum class churn { exchanged, parentsexchanged, movedaway, madeanew, removed, link, exchangedlink, parentlink, mounted, namemoved };
const struct {
  churn c;
  const char* name;
} kchurns[] = {
    {churn::exchanged, "Exchanged"},         {churn::parentsexchanged, "ParentsExchanged"},
    {churn::movedaway, "MovedAwayAndBack"},  {churn::madeanew, "MadeAnew"},
    {churn::removed, "RemovedAndMade"},      {churn::link, "ReplacedByLink"},
    {churn::exchangedlink, "ExchangedWithLink"}, {churn::parentlink, "ParentReplacedByLink"},
    {churn::mounted, "FileSystemLaidOver"},  {churn::namemoved, "NameMovedBetween"},
};

// The content of p/x (first) and q/x (second) after `k` changes.
std::pair<int, int> contents(churn c, uint64_t k) {
  const int a = kfolda, b = kfoldb, n = kmissing;
  switch (c) {
    case churn::exchanged:
    case churn::parentsexchanged: return k % 2 ? std::pair(b, a) : std::pair(a, b);
    case churn::movedaway: {
      const std::pair<int, int> s[] = {{a, b}, {n, b}, {b, n}, {n, b}};
      return s[k % 4];
    }
    case churn::madeanew:
      // Odd: the folder moved away; even: a new one moved in, holding the second content in every
      // other round.
      if (k == 0) return {a, b};
      if (k % 2) return {n, b};
      return {(k / 2) % 2 ? b : a, b};
    case churn::removed: {
      const std::pair<int, int> s[] = {{n, b}, {0, b}, {konlybbit, b}, {0, b}};
      return s[k % 4];
    }
    case churn::link:
    case churn::parentlink: {
      const std::pair<int, int> s[] = {{a, b}, {n, b}, {b, b}, {n, b}};
      return s[k % 4];
    }
    case churn::exchangedlink:
    case churn::mounted: return k % 2 ? std::pair(b, b) : std::pair(a, b);
    case churn::namemoved: return k % 2 ? std::pair(a | konlybbit, b & ~konlybbit) : std::pair(a, b);
  }
  return {n, n};
}

// What the asker and the changer share (in memory a forked changer shares too).
struct shared {
  std::atomic<uint64_t> seq;  // 2k: k changes made and none under way; 2k - 1: change k under way
  std::atomic<int> pause;     // 1: a pause is asked for; 2: the changer waits
  std::atomic<int> stop;
  std::atomic<int64_t> failed;  // the change that could not be made (0: none)
};

class churner {
 public:
  churner(churn c, const std::string& root) : c_(c), root_(root), p_(root + "/p"), q_(root + "/q"), px_(p_ + "/x"), qx_(q_ + "/x") {}

  void make() {
    ::umount2(px_.c_str(), MNT_DETACH | UMOUNT_NOFOLLOW);
    ::umount2((root_ + "/stage").c_str(), MNT_DETACH | UMOUNT_NOFOLLOW);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
    for (const char* d : {"", "/p", "/q", "/p/x", "/q/x", "/stage"}) ::mkdir((root_ + d).c_str(), 0755);
    fill(px_, kfolda);
    fill(qx_, kfoldb);
    ::symlink("../q/x", (root_ + "/p/l").c_str());
    if (c_ == churn::removed) removefolder(px_, kfolda);
  }

  // Changes until told to stop, pausing when asked.
  void run(shared* sh) {
    uint32_t rnd = 2463534242u;
    for (uint64_t k = 1; !sh->stop.load(); ++k) {
      if (sh->pause.load() == 1) {
        sh->pause.store(2);
        while (sh->pause.load() == 2 && !sh->stop.load()) std::this_thread::yield();
      }
      before(k);
      sh->seq.store(2 * k - 1);
      if (!step(k)) {
        // The states would no longer be known: the race ends and says so.
        sh->failed.store(static_cast<int64_t>(k));
        sh->stop.store(1);
      }
      sh->seq.store(2 * k);
      after(k);
      // A short wait of changing length, so questions meet the folders both still and changing.
      rnd ^= rnd << 13;
      rnd ^= rnd >> 17;
      rnd ^= rnd << 5;
      const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(rnd % 40);
      while (std::chrono::steady_clock::now() < until) {
      }
    }
  }

 private:
  static void removefolder(const std::string& path, int content) {
    for (const std::string& n : namesof(content)) ::unlink((path + "/" + n).c_str());
    ::rmdir(path.c_str());
  }
  // Preparation and clearing up, which no path asked about reaches.
  void before(uint64_t k) {
    if (c_ == churn::madeanew && k % 2) {
      const std::string fresh = p_ + "/new";
      ::mkdir(fresh.c_str(), 0755);
      fill(fresh, ((k + 1) / 2) % 2 ? kfoldb : kfolda);
    }
    if (c_ == churn::mounted && k % 2) {
      const std::string stage = root_ + "/stage";
      if (::mount("tw", stage.c_str(), "tmpfs", 0, "size=64k") == 0) fill(stage, kfoldb);
    }
  }
  void after(uint64_t k) {
    if (c_ == churn::madeanew && k % 2 == 0) {
      std::error_code ec;
      std::filesystem::remove_all(p_ + "/old", ec);
    }
  }
  // The change itself: one call; false when it failed.
  bool step(uint64_t k) {
    switch (c_) {
      case churn::exchanged: return ::renameat2(AT_FDCWD, px_.c_str(), AT_FDCWD, qx_.c_str(), RENAME_EXCHANGE) == 0;
      case churn::parentsexchanged: return ::renameat2(AT_FDCWD, p_.c_str(), AT_FDCWD, q_.c_str(), RENAME_EXCHANGE) == 0;
      case churn::movedaway: {
        const std::string away = p_ + "/away";
        const std::string* from[] = {&away, &px_, &qx_, &px_};
        const std::string* to[] = {&px_, &away, &px_, &qx_};
        return ::rename(from[k % 4]->c_str(), to[k % 4]->c_str()) == 0;
      }
      case churn::madeanew:
        if (k % 2) return ::rename(px_.c_str(), (p_ + "/old").c_str()) == 0;
        return ::rename((p_ + "/new").c_str(), px_.c_str()) == 0;
      case churn::removed:
        switch (k % 4) {
          case 1: return ::mkdir(px_.c_str(), 0755) == 0;
          case 2: {
            const int fd = ::open((px_ + "/only_b.txt").c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
            return fd >= 0 && ::close(fd) == 0;
          }
          case 3: return ::unlink((px_ + "/only_b.txt").c_str()) == 0;
          default: return ::rmdir(px_.c_str()) == 0;
        }
      case churn::link:
        switch (k % 4) {
          case 1: return ::rename(px_.c_str(), (p_ + "/keep").c_str()) == 0;
          case 2: return ::symlink("../q/x", px_.c_str()) == 0;
          case 3: return ::unlink(px_.c_str()) == 0;
          default: return ::rename((p_ + "/keep").c_str(), px_.c_str()) == 0;
        }
      case churn::exchangedlink:
        return ::renameat2(AT_FDCWD, px_.c_str(), AT_FDCWD, (p_ + "/l").c_str(), RENAME_EXCHANGE) == 0;
      case churn::parentlink:
        switch (k % 4) {
          case 1: return ::rename(p_.c_str(), (root_ + "/p-keep").c_str()) == 0;
          case 2: return ::symlink("q", p_.c_str()) == 0;
          case 3: return ::unlink(p_.c_str()) == 0;
          default: return ::rename((root_ + "/p-keep").c_str(), p_.c_str()) == 0;
        }
      case churn::mounted:
        if (k % 2) return ::mount((root_ + "/stage").c_str(), px_.c_str(), nullptr, MS_MOVE, nullptr) == 0;
        return ::umount2(px_.c_str(), MNT_DETACH) == 0;
      case churn::namemoved:
        if (k % 2) return ::rename((qx_ + "/only_b.txt").c_str(), (px_ + "/only_b.txt").c_str()) == 0;
        return ::rename((px_ + "/only_b.txt").c_str(), (qx_ + "/only_b.txt").c_str()) == 0;
    }
    return false;
  }

  churn c_;
  std::string root_, p_, q_, px_, qx_;
};

struct tally {
  long questions = 0, stale = 0;
  int64_t failed = 0;  // a change the changer could not make
  std::string examples;
};

// Asks `rounds` questions (unbounded when 0: until `sh->stop`), checking each against the states
// the folders went through meanwhile; with `pauses`, every 64th round checks every question against
// the folders held still.
void askall(churn c, const std::string& root, shared* sh, long rounds, bool pauses, tally& t) {
  const place at[] = {{root, "p/x"}, {root, "q/x"}};
  auto note = [&](const std::string& line) {
    if (++t.stale <= 10) t.examples += line + "\n";
  };
  for (long r = 0; (rounds == 0 || r < rounds) && !sh->stop.load(); ++r) {
    if (pauses && r % 64 == 63) {
      sh->pause.store(1);
      while (sh->pause.load() != 2 && !sh->stop.load()) std::this_thread::yield();
      if (sh->stop.load()) return;
      const uint64_t k = sh->seq.load() / 2;
      for (ask q : kasks)
        for (int w = 0; w < 2; ++w) {
          const int content = w ? contents(c, k).second : contents(c, k).first;
          const std::string got = asked(q, at[w]);
          ++t.questions;
          if (!answers(q, at[w], content, got))
            note(std::string("held still: ") + askname(q) + " about " + at[w].rel + " answered " + shown(got));
        }
      sh->pause.store(0);
    }
    const ask q = kasks[r % std::size(kasks)];
    const int w = static_cast<int>((r / std::size(kasks)) % 2);
    const uint64_t s0 = sh->seq.load();
    const std::string got = asked(q, at[w]);
    const uint64_t s1 = sh->seq.load();
    ++t.questions;
    std::vector<int> went;
    for (uint64_t k = s0 / 2; k <= (s1 + 1) / 2; ++k) went.push_back(w ? contents(c, k).second : contents(c, k).first);
    if (!answersduring(q, at[w], went, got))
      note(std::string(askname(q)) + " about " + at[w].rel + " answered " + shown(got) + " (changes " +
           std::to_string(s0) + " to " + std::to_string(s1) + ")");
  }
}

long roundsasked(long unset = 300) {
  const char* e = std::getenv("TW_NAMECACHE_ROUNDS");
  const long n = e ? std::atol(e) : 0;
  return n > 0 ? n : unset;
}

shared* sharedblock() {
  void* m = ::mmap(nullptr, sizeof(shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  return m == MAP_FAILED ? nullptr : new (m) shared();
}

// A race with the changer a thread beside two asking threads.
tally racethreads(churn c, const std::string& root) {
  tally t, second;
  shared* sh = sharedblock();
  if (!sh) return t;
  churner ch(c, root);
  ch.make();
  std::thread changer([&] { ch.run(sh); });
  std::thread other([&] { askall(c, root, sh, 0, false, second); });
  askall(c, root, sh, roundsasked(), true, t);
  sh->stop.store(1);
  changer.join();
  other.join();
  t.failed = sh->failed.load();
  t.questions += second.questions;
  t.stale += second.stale;
  t.examples += second.examples;
  ::munmap(sh, sizeof(shared));
  return t;
}

// A race with a file system laid over a folder and taken away, in a child with a mount namespace
// of its own; the changer is a process of that namespace (the child starts no thread).
tally racemounts(churn c, const std::string& root, std::string& skip) {
  tally t;
  const std::string out = tw__childtext([&]() -> std::string {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return "skip: no mount namespace";
    shared* sh = sharedblock();
    if (!sh) return "skip: no shared memory";
    churner ch(c, root);
    ch.make();
    const pid_t pid = ::fork();
    if (pid == 0) {
      ch.run(sh);
      ::_exit(0);
    }
    tally r;
    askall(c, root, sh, roundsasked(), true, r);
    sh->stop.store(1);
    ::waitpid(pid, nullptr, 0);
    ch.make();
    ::umount2((root + "/p/x").c_str(), MNT_DETACH | UMOUNT_NOFOLLOW);
    return std::to_string(r.questions) + " " + std::to_string(r.stale) + " " + std::to_string(sh->failed.load()) + "\n" +
           r.examples;
  });
  if (out.rfind("skip:", 0) == 0) {
    skip = out;
    return t;
  }
  long long failed = 0;
  std::sscanf(out.c_str(), "%ld %ld %lld", &t.questions, &t.stale, &failed);
  t.failed = failed;
  t.examples = out.substr(out.find('\n') + 1);
  return t;
}

class NameCacheRace : public ::testing::TestWithParam<std::tuple<int, bool>> {
 protected:
  void TearDown() override { plat__namecacheusenotify(true); }
};

TEST_P(NameCacheRace, NoAnswerFitsNoStateTheFoldersWentThrough) {
  const auto& row = kchurns[std::get<0>(GetParam())];
  const bool notes = std::get<1>(GetParam());
  plat__namecacheusenotify(notes);
  const std::string root = tw__testdir(std::string("namecache_race_") + row.name + (notes ? "_notes" : "_stamps"));
  std::string skip;
  const tally t = row.c == churn::mounted ? racemounts(row.c, root, skip) : racethreads(row.c, root);
  if (!skip.empty()) GTEST_SKIP() << skip;
  std::printf("[ race     ] %s, %s: %ld questions, %ld stale answers\n", row.name, notes ? "notes" : "stamps",
              t.questions, t.stale);
  EXPECT_GT(t.questions, 0);
  EXPECT_EQ(t.failed, 0) << "the change that could not be made";
  EXPECT_EQ(t.stale, 0) << t.examples;
  churner(row.c, root).make();
}

INSTANTIATE_TEST_SUITE_P(Changes, NameCacheRace,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kchurns))), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>>& i) {
                           return std::string(kchurns[std::get<0>(i.param)].name) + (std::get<1>(i.param) ? "Notes" : "Stamps");
                         });

// Waits a while of changing length up to `most`, so the three threads meet at every moment of each
// other's calls.
void waitawhile(uint32_t& rnd, std::chrono::nanoseconds most) {
  rnd ^= rnd << 13;
  rnd ^= rnd >> 17;
  rnd ^= rnd << 5;
  const auto until = std::chrono::steady_clock::now() + std::chrono::nanoseconds(rnd % (most.count() + 1));
  while (std::chrono::steady_clock::now() < until) {
  }
}

// Begins a listing of a folder through the layer, which reads the folder's names at once.
void listall(const std::string& pattern) {
  WIN32_FIND_DATAA d;
  HANDLE h = kernel32::FindFirstFileA(pattern.c_str(), &d);
  if (h != INVALID_HANDLE_VALUE) kernel32::FindClose(h);
}

// Each round starts with the folder's names not held, so both listings read the folder for the
// cache and hand their names over (the folder holds a name that is not its own Windows name, whose
// names the cache keeps); meanwhile new.txt is made, or removed when there. A note one listing's
// beginning or hand-over lost shows after the round as new.txt missing from the names held, or held
// when gone.
TEST(NameCacheListings, TwoListingsOfOneFolderWhileANameComesAndGoes) {
  plat__namecacheusenotify(true);
  const std::string dir = tw__testdir("namecache_listings");
  fill(dir, kfolda);
  // Enough names that a listing takes a while between its reading and its hand-over.
  for (int i = 0; i < 300; ++i) tw__writefile(dir + "/n" + std::to_string(i) + ".dat");
  const std::string win = tw__winpath(dir), pattern = win + "\\*", asked = win + "\\NEW.TXT";
  const long rounds = roundsasked(1000);
  // The waits span a listing and a half, measured on one that reads the folder for the cache.
  plat__namecacheclear();
  const auto start = std::chrono::steady_clock::now();
  listall(pattern);
  const auto most = (std::chrono::steady_clock::now() - start) * 3 / 2;
  std::barrier<> sync(3);
  auto lister = [&](uint32_t rnd) {
    for (long r = 0; r < rounds; ++r) {
      sync.arrive_and_wait();
      waitawhile(rnd, most);
      listall(pattern);
      sync.arrive_and_wait();
    }
  };
  std::thread one(lister, 2463534242u), two(lister, 88675123u);
  uint32_t rnd = 123456789u;
  long wrong = 0;
  std::string examples;
  for (long r = 0; r < rounds; ++r) {
    plat__namecacheclear();
    sync.arrive_and_wait();
    waitawhile(rnd, most);
    const bool made = r % 2 == 0;
    if (made) tw__writefile(dir + "/new.txt");
    else ::unlink((dir + "/new.txt").c_str());
    sync.arrive_and_wait();
    std::string found;
    int err = 0;
    const bool held = plat__namecachefind(dir, "NEW.TXT", found, err);
    const bool seen = kernel32::GetFileAttributesA(asked.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (held != made || seen != made) {
      if (++wrong <= 10)
        examples += "round " + std::to_string(r) + (made ? ": new.txt made, " : ": new.txt removed, ") +
                    (held ? "held" : "not held") + (seen ? ", seen\n" : ", not seen\n");
    }
  }
  one.join();
  two.join();
  std::printf("[ race     ] two listings: %ld rounds, %ld wrong answers\n", rounds, wrong);
  EXPECT_EQ(wrong, 0) << examples;
}

}  // namespace
