// The folder name cache while a folder it is asked about changes at any moment of the question. A
// helper process holds the asking thread at each of its calls into the file system in turn
// (seccomp's user notification) and makes one change there before letting the call go on, so every
// window between a look at a path and the use of what the look found is tried, whatever the timing.
// Whatever the moment, the answer is what the folder held just before the change or just after it,
// and every question asked after the change answers for the folders as they are then: no folder's
// names are kept under another folder's identity or watched through another folder.
//
// Two folders p/x (holding the UTF-8 name and only_a.txt) and q/x (the UTF-8 name, its Latin-1 twin
// and only_b.txt); the question is about p/x, asked once with nothing held and once after every
// question was asked about both folders.
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <signal.h>
#include <stddef.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/namecache.h"
#include "platform/files_testutil.h"
#include "platform/namecache_testutil.h"
#include "support/testutil.h"

namespace {

using namespace tw__names;

// The questions asked: one for each way through the cache (a status and the notes, a trusted
// path, a long path by a trusted path or a search, a listing, a lookup walking several folders, a
// search for one name).
const ask kswept[] = {ask::findplain, ask::listedutf, ask::longutf, ask::listing, ask::lookup, ask::searchone};

enum class change { exchanged, parentsexchanged, movedin, removedin, madeanew, link, exchangedlink, parentlink, mounted, namemoved };
const struct {
  change c;
  const char* name;
} kchanges[] = {
    {change::exchanged, "the folders exchanged"},
    {change::parentsexchanged, "the folders above them exchanged"},
    {change::movedin, "the folder moved away, the other moved in"},
    {change::removedin, "the folder removed, the other moved in"},
    {change::madeanew, "the folder moved away, a new one with the other's names made"},
    {change::link, "the folder replaced by a link to the other"},
    {change::exchangedlink, "the folder exchanged with a link to the other"},
    {change::parentlink, "the folder above replaced by a link to the other's"},
    {change::mounted, "a file system with the other's names laid over the folder above"},
    {change::namemoved, "only_b.txt moved from the other folder into this one"},
};

// What the asking process and the helper share.
struct shared {
  std::atomic<int> armed, count, trigger, fired;
  change which;
  char root[1024];
};

void removefolder(const std::string& path) {
  for (const std::string& n : namesof(kfolda)) ::unlink((path + "/" + n).c_str());
  ::rmdir(path.c_str());
}

// One change, made by the helper while the asking thread waits in a call.
void makechange(change c, const std::string& root) {
  const std::string p = root + "/p", q = root + "/q", px = p + "/x", qx = q + "/x";
  switch (c) {
    case change::exchanged:
      ::renameat2(AT_FDCWD, px.c_str(), AT_FDCWD, qx.c_str(), RENAME_EXCHANGE);
      break;
    case change::parentsexchanged:
      ::renameat2(AT_FDCWD, p.c_str(), AT_FDCWD, q.c_str(), RENAME_EXCHANGE);
      break;
    case change::movedin:
      ::rename(px.c_str(), (p + "/gone").c_str());
      ::rename(qx.c_str(), px.c_str());
      break;
    case change::removedin:
      removefolder(px);
      ::rename(qx.c_str(), px.c_str());
      break;
    case change::madeanew:
      ::rename(px.c_str(), (p + "/gone").c_str());
      ::mkdir(px.c_str(), 0755);
      fill(px, kfoldb);
      break;
    case change::link:
      ::rename(px.c_str(), (p + "/gone").c_str());
      ::symlink("../q/x", px.c_str());
      break;
    case change::exchangedlink:
      ::renameat2(AT_FDCWD, px.c_str(), AT_FDCWD, (p + "/l").c_str(), RENAME_EXCHANGE);
      break;
    case change::parentlink:
      ::rename(p.c_str(), (root + "/p-gone").c_str());
      ::symlink("q", p.c_str());
      break;
    case change::mounted:
      if (::mount("tw", p.c_str(), "tmpfs", 0, "size=64k") == 0) {
        ::mkdir(px.c_str(), 0755);
        fill(px, kfoldb);
      }
      break;
    case change::namemoved:
      ::rename((qx + "/only_b.txt").c_str(), (px + "/only_b.txt").c_str());
      break;
  }
}

// The two folders as made under `at`: p/x with the first content, q/x with the second, and p/l a
// link to q/x.
void makefolders(const std::string& at) {
  for (const char* d : {"", "/p", "/q", "/p/x", "/q/x"}) ::mkdir((at + d).c_str(), 0755);
  fill(at + "/p/x", kfolda);
  fill(at + "/q/x", kfoldb);
  ::symlink("../q/x", (at + "/p/l").c_str());
}

// Removes every pair of folders under `root` (and a file system laid over one).
void clearfolders(const std::string& root) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(root, ec)) {
    ::umount2((e.path().string() + "/p").c_str(), MNT_DETACH | UMOUNT_NOFOLLOW);
    std::filesystem::remove_all(e.path(), ec);
  }
}

// Pairs of folders are made a batch at a time, then left three ticks of the clock file times are
// stamped with: where the time stamps decide, the cache keeps the names of a folder read more than
// two ticks after its last change, and the questions are to meet such names.
constexpr int kbatch = 24;
void letticks() {
  struct timespec r {};
  long tick = 10000000;
  if (::clock_getres(CLOCK_REALTIME_COARSE, &r) == 0 && r.tv_sec == 0 && r.tv_nsec > 0) tick = std::max(r.tv_nsec, 1000000L);
  struct timespec wait {0, 3 * tick};
  ::nanosleep(&wait, nullptr);
}

// The calls the asking thread is held at: every call that looks at a path, reads a folder or
// looks at the change notes (a call on a descriptor already open sees the same folder whenever it
// comes).
std::vector<long> heldcalls() {
  std::vector<long> v = {SYS_openat, SYS_newfstatat, SYS_statx, SYS_statfs, SYS_inotify_add_watch, SYS_getdents64,
                         SYS_read, SYS_ppoll, SYS_faccessat, SYS_readlinkat};
#ifdef SYS_faccessat2
  v.push_back(SYS_faccessat2);
#endif
#ifdef SYS_io_uring_enter
  v.push_back(SYS_io_uring_enter);
#endif
#if defined(__x86_64__)
  for (long n : {SYS_open, SYS_stat, SYS_lstat, SYS_access, SYS_readlink, SYS_poll}) v.push_back(n);
#endif
  return v;
}

// Installs on the calling thread a filter that hands each held call to the listener it returns
// (-1 when the kernel refuses).
int holdcalls() {
#if defined(__x86_64__)
  const uint32_t arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  const uint32_t arch = AUDIT_ARCH_AARCH64;
#else
  return -1;
#endif
  const std::vector<long> calls = heldcalls();
  const size_t n = calls.size();
  std::vector<sock_filter> f;
  f.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)));
  f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0));
  f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  f.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)));
  for (size_t i = 0; i < n; ++i)
    f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(calls[i]), static_cast<uint8_t>(n - i), 0));
  f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
  sock_fprog prog{static_cast<unsigned short>(f.size()), f.data()};
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return -1;
  return static_cast<int>(::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &prog));
}

// One byte and room for one descriptor: the message both ends of a descriptor hand-over use.
struct fdmessage {
  char byte = 0;
  iovec io{&byte, 1};
  alignas(cmsghdr) char room[CMSG_SPACE(sizeof(int))] = {};
  msghdr m{};
  fdmessage() {
    m.msg_iov = &io;
    m.msg_iovlen = 1;
    m.msg_control = room;
    m.msg_controllen = sizeof room;
  }
  fdmessage(const fdmessage&) = delete;
};

void sendfd(int sock, int fd) {
  fdmessage f;
  cmsghdr* c = CMSG_FIRSTHDR(&f.m);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(c), &fd, sizeof(int));
  (void)::sendmsg(sock, &f.m, 0);
}

int receivefd(int sock) {
  fdmessage f;
  if (::recvmsg(sock, &f.m, 0) <= 0) return -1;
  cmsghdr* c = CMSG_FIRSTHDR(&f.m);
  if (!c || c->cmsg_type != SCM_RIGHTS) return -1;
  int fd = -1;
  std::memcpy(&fd, CMSG_DATA(c), sizeof(int));
  return fd;
}

// The helper process: lets every held call go on, making the change first at the armed count.
[[noreturn]] void helper(int sock, shared* sh) {
  const int listener = receivefd(sock);
  if (listener < 0) ::_exit(1);
  // Where the kernel offers it, the held thread and the helper hand over on one processor.
#ifndef SECCOMP_IOCTL_NOTIF_SET_FLAGS
#define SECCOMP_IOCTL_NOTIF_SET_FLAGS SECCOMP_IOW(4, __u64)
#endif
#ifndef SECCOMP_USER_NOTIF_FD_SYNC_WAKE_UP
#define SECCOMP_USER_NOTIF_FD_SYNC_WAKE_UP (1UL << 0)
#endif
  (void)::ioctl(listener, SECCOMP_IOCTL_NOTIF_SET_FLAGS, SECCOMP_USER_NOTIF_FD_SYNC_WAKE_UP);
  seccomp_notif_sizes sizes{};
  if (::syscall(SYS_seccomp, SECCOMP_GET_NOTIF_SIZES, 0, &sizes) != 0) ::_exit(1);
  std::vector<char> reqroom(std::max<size_t>(sizes.seccomp_notif, sizeof(seccomp_notif)));
  std::vector<char> resproom(std::max<size_t>(sizes.seccomp_notif_resp, sizeof(seccomp_notif_resp)));
  for (;;) {
    auto* req = reinterpret_cast<seccomp_notif*>(reqroom.data());
    std::memset(req, 0, reqroom.size());
    if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, req) != 0) {
      if (errno == EINTR) continue;
      ::_exit(0);
    }
    if (sh->armed.load() && sh->count.fetch_add(1) + 1 == sh->trigger.load()) {
      makechange(sh->which, sh->root);
      sh->fired.store(1);
    }
    auto* resp = reinterpret_cast<seccomp_notif_resp*>(resproom.data());
    std::memset(resp, 0, resproom.size());
    resp->id = req->id;
    resp->flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
    (void)::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, resp);
  }
}

// The thread whose calls are held: it asks what it is given.
class heldthread {
 public:
  heldthread() : t_([this] { run(); }) {
    std::unique_lock<std::mutex> l(m_);
    cv_.wait(l, [this] { return ready_; });
  }
  ~heldthread() {
    {
      std::lock_guard<std::mutex> l(m_);
      quit_ = true;
    }
    cv_.notify_all();
    t_.join();
  }
  int listener() const { return listener_; }
  std::string ask(const std::function<std::string()>& job) {
    std::unique_lock<std::mutex> l(m_);
    job_ = job;
    has_ = true;
    cv_.notify_all();
    cv_.wait(l, [this] { return !has_; });
    return result_;
  }

 private:
  void run() {
    const int fd = holdcalls();
    std::unique_lock<std::mutex> l(m_);
    listener_ = fd;
    ready_ = true;
    cv_.notify_all();
    if (fd < 0) return;
    for (;;) {
      cv_.wait(l, [this] { return has_ || quit_; });
      if (quit_) return;
      l.unlock();
      std::string r = job_();
      l.lock();
      result_ = std::move(r);
      has_ = false;
      cv_.notify_all();
    }
  }
  std::mutex m_;
  std::condition_variable cv_;
  std::function<std::string()> job_;
  std::string result_;
  bool has_ = false, quit_ = false, ready_ = false;
  int listener_ = -1;
  std::thread t_;
};

// Every change at every held call of every question, in a child (the filter stays with the thread);
// the wrong answers it found, one a line, or "skip: ..." when it could not set itself up.
std::string sweep(const std::string& root, bool notes) {
  return tw__childtext([&]() -> std::string {
    plat__namecacheusenotify(notes);
    // A mount namespace of its own for the file system laid over a folder (the superuser's).
    const bool canmount = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    // Folders are made and removed thousands of times: in memory where a file system can be laid
    // over the test's folder (removing them from a disk that discards freed blocks takes long).
    if (canmount) ::mount("tw", root.c_str(), "tmpfs", 0, "size=8m");
    auto* sh = static_cast<shared*>(::mmap(nullptr, sizeof(shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    if (sh == MAP_FAILED) return "skip: no shared memory";
    new (sh) shared();
    int socks[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, socks) != 0) return "skip: no socket pair";
    const pid_t pid = ::fork();
    if (pid == 0) helper(socks[1], sh);
    std::string out;
    {
      heldthread held;
      if (held.listener() < 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return "skip: the kernel holds no calls for another process";
      }
      sendfd(socks[0], held.listener());
      int wrong = 0;
      auto report = [&](const std::string& line) {
        if (++wrong <= 40) out += line + "\n";
      };
      for (const auto& ch : kchanges) {
        if (ch.c == change::mounted && !canmount) continue;
        for (ask q : kswept)
          for (bool warm : {false, true})
            for (int k = 1, b = kbatch;; ++k, ++b) {
              if (b == kbatch) {
                clearfolders(root);
                for (b = 0; b < kbatch; ++b) makefolders(root + "/" + std::to_string(b));
                if (!notes) letticks();
                b = 0;
              }
              const std::string at = root + "/" + std::to_string(b);
              const place px{at, "p/x"}, qx{at, "q/x"};
              std::snprintf(sh->root, sizeof sh->root, "%s", at.c_str());
              plat__namecacheclear();
              if (warm)
                for (ask w : kswept)
                  for (const place& at : {px, qx}) asked(w, at);
              const int before = ondisk(px.linux());
              sh->which = ch.c;
              sh->count.store(0);
              sh->fired.store(0);
              sh->trigger.store(k);
              sh->armed.store(1);
              const std::string got = held.ask([&] { return asked(q, px); });
              sh->armed.store(0);
              const bool fired = sh->fired.load() != 0;
              // Past the question's last call: the change comes after it.
              if (!fired) makechange(ch.c, at);
              const std::string where = std::string(ch.name) + ", " + askname(q) + (warm ? " (held)" : "") +
                                        (fired ? ", at call " + std::to_string(k) : ", after the question");
              const int after = ondisk(px.linux());
              if (!answersduring(q, px, {before, after}, got))
                report(where + ": answered " + shown(got) + " for p/x, neither before nor after");
              for (ask a : kswept)
                for (const place& at : {px, qx}) {
                  const std::string now = asked(a, at);
                  if (!answers(a, at, ondisk(at.linux()), now))
                    report(where + ": then " + askname(a) + " about " + at.rel + " answered " + shown(now) +
                           ", the folder holding " + std::to_string(ondisk(at.linux())));
                }
              if (!fired) break;
            }
      }
      if (wrong > 40) out += std::to_string(wrong) + " wrong answers in all\n";
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    clearfolders(root);
    if (canmount) ::umount2(root.c_str(), MNT_DETACH);
    return out;
  });
}

class NameCacheSwap : public ::testing::TestWithParam<bool> {};

TEST_P(NameCacheSwap, AnswersForTheFolderThePathNamesAtEveryMomentOfAChange) {
  const std::string root = tw__testdir(GetParam() ? "namecache_swap_notes" : "namecache_swap_stamps");
  const std::string out = sweep(root, GetParam());
  if (out.rfind("skip:", 0) == 0) GTEST_SKIP() << out;
  EXPECT_EQ(out, "");
}

INSTANTIATE_TEST_SUITE_P(Modes, NameCacheSwap, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Notes" : "Stamps"; });

}  // namespace
