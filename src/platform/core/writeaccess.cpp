#include "platform/core/writeaccess.h"

#include <poll.h>
#include <pthread.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/core/changering.h"
#include "platform/core/testing_files.h"

namespace {

constexpr uint32_t kmntid = 0x1000u;
constexpr uint32_t kmntunique = 0x4000u;
constexpr uint32_t knobody = 65534;  // the owner shown for ids this process cannot map

// File systems whose write permission the kernel decides from the mode and ACLs alone, with the
// owner's bits deciding for the owner.
bool modedecides(unsigned long type) {
  switch (type) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x9123683E:  // btrfs
    case 0x58465342:  // xfs
    case 0x01021994:  // tmpfs
    case 0xF2F52010:  // f2fs
      return true;
    default:
      return false;
  }
}

// The mount table watch: a descriptor of this process's mount list, which the kernel marks at each
// change. A view number is bumped for every mark taken.
int g_fd = -1;
std::atomic<uint64_t> g_view{1};
std::atomic<bool> g_forked{false};
std::mutex g_lock;         // taking a mark and bumping the view go together
// The process's effective user, read when the process starts and again in a forked child at its
// first question. The program never changes its identity (nothing in it calls a set*id routine), so
// the value read once stays exact; a forked child may change it before it asks (the tests' way of
// acting as another user), which the re-read covers. Asking the kernel on every view cost a system
// call per entry of a one-name search.
std::atomic<uint32_t> g_euid{0};
bool g_enforcing = false;  // a security module that may refuse writes the mode allows

void forkedchild() {
  // The descriptor is shared with the parent, and a mark taken by one is lost to the other: the
  // child opens its own on its first question.
  g_forked.store(true);
}

// Is a security module active that may refuse a write the mode allows? The active list where the
// kernel shows it (modules known to leave inode permissions to the mode pass); else the marks of
// the two that would.
bool policymodules() {
  const int fd = ::open("/sys/kernel/security/lsm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ::access("/sys/fs/selinux/enforce", F_OK) == 0 || ::access("/sys/fs/smackfs", F_OK) == 0;
  char buf[512];
  const ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return true;
  buf[n] = 0;
  static const char* const passing[] = {"capability", "lockdown", "yama", "apparmor", "landlock", "integrity", "loadpin", "safesetid"};
  for (char* save = nullptr, *m = ::strtok_r(buf, ",\n", &save); m; m = ::strtok_r(nullptr, ",\n", &save)) {
    bool known = false;
    for (const char* p : passing) known |= std::strcmp(m, p) == 0;
    if (!known) return true;
  }
  return false;
}

int openmounts() { return ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC); }

// The ring that tells without a system call whether the mount list (watch 0, through a descriptor
// of its own, since each open list keeps its own mark of what it has reported) or the callers' other
// descriptors (watches 1 and 2) may have news (core/changering.h). Only the thread that made it uses it; it
// is made with the process, so that is the main thread, or again by the first thread that asks after
// a fork or after tests turned it off and on. News a look finds is kept per watch until the caller
// that wants it asks.
plat__changering* g_ring = nullptr;
int g_ringmounts = -1;
int g_ringother[2] = {-1, -1};
unsigned g_ringnews = 0;
uint64_t g_ringserial = 0;  // which ring is the current one
thread_local uint64_t t_ringserial = 0;
bool g_ringtried = false;
bool g_ringallowed = true;

void dropring(bool forked) {
  if (g_ring) {
    if (forked) g_ring->abandon();
    delete g_ring;
    g_ring = nullptr;
  }
  if (g_ringmounts >= 0) ::close(g_ringmounts);
  g_ringmounts = -1;
  g_ringother[0] = g_ringother[1] = -1;
  g_ringnews = 0;
  g_ringtried = false;
}

// The calling thread's ring, made when there is none yet; nullptr when it cannot be used here.
plat__changering* ringhere() {
  const bool allowed = plat__changeringallowed();
  if (allowed != g_ringallowed) {
    dropring(false);
    g_ringallowed = allowed;
  }
  if (!allowed) return nullptr;
  if (!g_ring && !g_ringtried) {
    g_ringtried = true;
    auto* r = new plat__changering();
    g_ringmounts = r->usable() ? openmounts() : -1;
    if (g_ringmounts < 0 || !r->watch(0, g_ringmounts, POLLPRI)) {
      delete r;
      if (g_ringmounts >= 0) ::close(g_ringmounts);
      g_ringmounts = -1;
      return nullptr;
    }
    g_ring = r;
    t_ringserial = ++g_ringserial;
  }
  if (!g_ring || t_ringserial != g_ringserial || !g_ring->usable()) return nullptr;
  return g_ring;
}

// The view and the other descriptors' readiness from the ring (`other[k]` -1 for none); false when
// the ring cannot tell (the caller polls).
bool ringview(const int (&other)[2], bool (&ready)[2]) {
  plat__changering* r = ringhere();
  if (!r) return false;
  for (int k = 0; k < 2; ++k)
    if (other[k] >= 0 && other[k] != g_ringother[k]) {
      g_ringnews &= ~(2u << k);
      if (!r->watch(1 + k, other[k], POLLIN)) return false;
      g_ringother[k] = other[k];
    }
  const int news = r->look();
  if (news < 0) return false;
  g_ringnews |= static_cast<unsigned>(news);
  if (g_ringnews & 1) g_view.fetch_add(1);
  g_ringnews &= ~1u;
  for (int k = 0; k < 2; ++k)
    if (other[k] >= 0) {
      ready[k] = (g_ringnews & (2u << k)) != 0;
      g_ringnews &= ~(2u << k);
    }
  return true;
}

// The list is opened with the process, so its descriptor is there from the start rather than
// appearing with the first listing.
[[maybe_unused]] const bool g_opened = [] {
  g_enforcing = policymodules();
  ::pthread_atfork(nullptr, nullptr, forkedchild);
  g_fd = openmounts();
  g_euid.store(static_cast<uint32_t>(::geteuid()));
  std::lock_guard<std::mutex> g(g_lock);
  ringhere();
  return true;
}();

struct mountnote {
  uint32_t kind = 0;
  uint64_t id = 0;
  bool readonly = false;
  bool modedecides = false;
};

// Each thread keeps its own few mounts for the latest view it was asked with: no lock on the way.
struct mountnotes {
  uint64_t generation = 0;
  int count = 0;
  int next = 0;
  mountnote notes[8];
};
thread_local mountnotes t_mounts;

const mountnote* findmount(const plat__writefacts& f, uint64_t gen, int fd, const char* path) {
  mountnotes& m = t_mounts;
  if (m.generation != gen) {
    m.generation = gen;
    m.count = 0;
  }
  for (int i = 0; i < m.count; ++i)
    if (m.notes[i].kind == f.mountkind && m.notes[i].id == f.mountid) return &m.notes[i];
  struct statfs fs;
  if (fd >= 0) {
    if (::fstatfs(fd, &fs) != 0) return nullptr;
  } else {
    if (!path || ::statfs(path, &fs) != 0) return nullptr;
    // The path must still lead to the same mount, or the flags belong to another.
    struct statx sx;
    if (::statx(AT_FDCWD, path, 0, plat__writefactsmask, &sx) != 0) return nullptr;
    plat__writefacts again;
    plat__writefactsfrom(sx, again);
    if (again.mountkind != f.mountkind || again.mountid != f.mountid) return nullptr;
  }
  mountnote n;
  n.kind = f.mountkind;
  n.id = f.mountid;
  n.readonly = (fs.f_flags & ST_RDONLY) != 0;
  n.modedecides = modedecides(static_cast<unsigned long>(fs.f_type));
  const int slot = m.count < 8 ? m.count++ : (m.next++ & 7);
  m.notes[slot] = n;
  return &m.notes[slot];
}

}  // namespace

void plat__writefactsfrom(const struct statx& sx, plat__writefacts& out) {
  out.mode = sx.stx_mode;
  out.uid = sx.stx_uid;
  out.attributes = sx.stx_attributes;
  out.attributesmask = sx.stx_attributes_mask;
  out.mountid = sx.stx_mnt_id;
  out.mountkind = (sx.stx_mask & kmntunique) ? kmntunique : (sx.stx_mask & kmntid) ? kmntid : 0;
}

uint64_t plat__mountview() {
  bool unused;
  return plat__mountviewand(-1, unused);
}

uint64_t plat__mountviewand(int other, bool& otherready) {
  bool unused = false;
  return plat__mountviewand(other, otherready, -1, unused);
}

uint64_t plat__mountviewand(int other, bool& otherready, int second, bool& secondready) {
  otherready = other >= 0;  // unless the look below tells otherwise
  secondready = second >= 0;
  if (g_enforcing) return 0;
  std::lock_guard<std::mutex> g(g_lock);
  if (g_forked.exchange(false)) {
    if (g_fd >= 0) ::close(g_fd);
    g_fd = openmounts();
    g_view.fetch_add(1);
    g_euid.store(static_cast<uint32_t>(::geteuid()));
    // The ring's memory is shared with the parent, whose thread does its work: this process makes
    // its own.
    dropring(true);
  }
  if (g_fd < 0) return 0;
  const int others[2] = {other, second};
  bool ready[2] = {otherready, secondready};
  if (ringview(others, ready)) {
    otherready = ready[0];
    secondready = ready[1];
    return g_view.load();
  }
  struct pollfd p[3] = {{g_fd, POLLPRI, 0}, {other, POLLIN, 0}, {second, POLLIN, 0}};
  int r;
  do r = ::poll(p, 3, 0);
  while (r < 0 && errno == EINTR);
  if (r < 0 || (p[0].revents & POLLNVAL)) return 0;
  if (other >= 0) otherready = p[1].revents != 0;
  if (second >= 0) secondready = p[2].revents != 0;
  if (r > 0 && (p[0].revents & (POLLPRI | POLLERR))) g_view.fetch_add(1);
  return g_view.load();
}

bool plat__mountviewbyring() {
  if (g_enforcing) return false;
  std::lock_guard<std::mutex> g(g_lock);
  return !g_forked.load() && ringhere() != nullptr;
}

int plat__writeverdict(const plat__writefacts& f, uint64_t view, int fd, const char* path) {
  if (view == 0) return -1;
  // A file the kernel says nothing of its immutability about is left to the kernel.
  if (!(f.attributesmask & STATX_ATTR_IMMUTABLE)) return -1;
  if (f.attributes & STATX_ATTR_IMMUTABLE) return 0;
  if (f.mountkind == 0) return -1;
  const mountnote* m = findmount(f, view, fd, path);
  if (!m) return -1;
  if (m->readonly) return 0;
  if (!m->modedecides) return -1;
  if (f.uid != knobody && f.uid == g_euid.load(std::memory_order_relaxed) && (f.mode & S_IWUSR)) return 1;
  return -1;
}

bool plat__readonlyfrom(const plat__writefacts& f, int fd, const char* path, uint64_t view) {
  if (!(f.mode & 0222)) return true;
  const int v = plat__writeverdict(f, view, fd, path);
  if (v >= 0) return v == 0;
  if (fd >= 0) {
    if (::faccessat(fd, "", W_OK, AT_EACCESS | AT_EMPTY_PATH) == 0) return false;
    if (errno != EINVAL && errno != ENOSYS) return true;
    char proc[40];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    return ::faccessat(AT_FDCWD, proc, W_OK, AT_EACCESS) != 0;
  }
  return !path || ::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0;
}
