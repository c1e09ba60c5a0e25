/*
 * Keeps long-lived polls on a small set of descriptors in an io_uring, so a caller can learn which
 * of them changed, often by reading shared memory without a system call. Setting a watch replaces
 * the slot's poll, and a look gathers the answers into one bit per slot and arms again the polls
 * that the kernel ended. A failed submission or kernel entry turns the ring unusable for good, and
 * later calls report that. The ring indices are advanced without a lock, so calls on one object
 * must not overlap.
 */
#include "platform/core/changering.h"

#include <linux/io_uring.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

std::atomic<bool> g_allowed{true};

int ringsetup(unsigned entries, struct io_uring_params* p) {
  return static_cast<int>(::syscall(__NR_io_uring_setup, entries, p));
}

int ringenter(int fd, unsigned submit, unsigned complete, unsigned flags) {
  return static_cast<int>(::syscall(__NR_io_uring_enter, fd, submit, complete, flags, nullptr, 0));
}

// The kernel moves the other end of each ring: acquire makes the entries behind its index visible,
// and release publishes ours before the index that covers them.
unsigned loadacquire(const unsigned* p) { return __atomic_load_n(p, __ATOMIC_ACQUIRE); }
void storerelease(unsigned* p, unsigned v) { __atomic_store_n(p, v, __ATOMIC_RELEASE); }

// What a watch's answers carry in their tag: the slot and the number of its current watch, so an
// answer of a replaced watch is told apart.
constexpr uint64_t tagof(int slot, uint32_t serial) { return (static_cast<uint64_t>(serial) << 8) | static_cast<uint64_t>(slot); }

}  // namespace

struct plat__changering::parts {
  int fd = -1;
  bool ok = false;
  void* sqmap = MAP_FAILED;
  size_t sqlen = 0;
  void* cqmap = MAP_FAILED;
  size_t cqlen = 0;
  void* sqemap = MAP_FAILED;
  size_t sqelen = 0;
  unsigned *sqhead = nullptr, *sqtail = nullptr, *sqmask = nullptr, *sqflags = nullptr, *sqarray = nullptr;
  unsigned *cqhead = nullptr, *cqtail = nullptr, *cqmask = nullptr;
  struct io_uring_sqe* sqes = nullptr;
  struct io_uring_cqe* cqes = nullptr;
  int fds[kmaxwatches];
  unsigned events[kmaxwatches];
  // Raised by each accepted watch call: slot 2 first carries tag 0x102, then 0x202, so a late
  // answer tagged 0x102 no longer matches.
  uint32_t serial[kmaxwatches];

  parts() {
    for (int i = 0; i < kmaxwatches; ++i) {
      fds[i] = -1;
      events[i] = 0;
      serial[i] = 0;
    }
  }

  // With a single mapping both ring pointers are equal, and it must be unmapped once. The reset
  // makes a second call harmless.
  void unmap() {
    if (sqemap != MAP_FAILED) ::munmap(sqemap, sqelen);
    if (cqmap != MAP_FAILED && cqmap != sqmap) ::munmap(cqmap, cqlen);
    if (sqmap != MAP_FAILED) ::munmap(sqmap, sqlen);
    sqemap = cqmap = sqmap = MAP_FAILED;
  }

  // On failure the descriptor and the mappings made so far stay in place; the constructor then
  // calls abandon to release them.
  bool make() {
    struct io_uring_params prm;
    std::memset(&prm, 0, sizeof prm);
    // The flag asks for the kernel's work to wait for this thread's next entry and to say so in the
    // ring's memory, rather than interrupting the thread.
    prm.flags = IORING_SETUP_COOP_TASKRUN | IORING_SETUP_TASKRUN_FLAG;
    fd = ringsetup(16, &prm);
    if (fd < 0) return false;
    sqlen = prm.sq_off.array + prm.sq_entries * sizeof(unsigned);
    cqlen = prm.cq_off.cqes + prm.cq_entries * sizeof(struct io_uring_cqe);
    const bool single = (prm.features & IORING_FEAT_SINGLE_MMAP) != 0;
    // One mapping then holds both rings, so it must reach the end of the longer one.
    if (single && cqlen > sqlen) sqlen = cqlen;
    sqmap = ::mmap(nullptr, sqlen, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, IORING_OFF_SQ_RING);
    if (sqmap == MAP_FAILED) return false;
    cqmap = single ? sqmap
                   : ::mmap(nullptr, cqlen, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, IORING_OFF_CQ_RING);
    if (cqmap == MAP_FAILED) return false;
    sqelen = prm.sq_entries * sizeof(struct io_uring_sqe);
    sqemap = ::mmap(nullptr, sqelen, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, IORING_OFF_SQES);
    if (sqemap == MAP_FAILED) return false;
    char* sq = static_cast<char*>(sqmap);
    char* cq = static_cast<char*>(cqmap);
    sqhead = reinterpret_cast<unsigned*>(sq + prm.sq_off.head);
    sqtail = reinterpret_cast<unsigned*>(sq + prm.sq_off.tail);
    sqmask = reinterpret_cast<unsigned*>(sq + prm.sq_off.ring_mask);
    sqflags = reinterpret_cast<unsigned*>(sq + prm.sq_off.flags);
    sqarray = reinterpret_cast<unsigned*>(sq + prm.sq_off.array);
    cqhead = reinterpret_cast<unsigned*>(cq + prm.cq_off.head);
    cqtail = reinterpret_cast<unsigned*>(cq + prm.cq_off.tail);
    cqmask = reinterpret_cast<unsigned*>(cq + prm.cq_off.ring_mask);
    cqes = reinterpret_cast<struct io_uring_cqe*>(cq + prm.cq_off.cqes);
    sqes = static_cast<struct io_uring_sqe*>(sqemap);
    return true;
  }

  // Queues one entry and hands it to the kernel.
  bool submit(const struct io_uring_sqe& e) {
    const unsigned tail = *sqtail;
    // Unsigned subtraction stays right when the counters wrap. With a mask of 15, a difference of
    // 16 means full.
    if (tail - loadacquire(sqhead) > *sqmask) return false;  // full (never, with one entry at a time)
    const unsigned at = tail & *sqmask;
    sqes[at] = e;
    // The kernel finds entries through this index array, so it must be set before the tail is
    // published.
    sqarray[at] = at;
    storerelease(sqtail, tail + 1);
    int r;
    do r = ringenter(fd, 1, 0, 0);
    while (r < 0 && errno == EINTR);
    return r == 1;
  }

  // A multishot poll stays armed after an answer; one without the MORE flag says it has ended.
  bool arm(int slot) {
    struct io_uring_sqe e;
    std::memset(&e, 0, sizeof e);
    e.opcode = IORING_OP_POLL_ADD;
    e.fd = fds[slot];
    e.poll32_events = events[slot];
    e.len = IORING_POLL_ADD_MULTI;
    e.user_data = tagof(slot, serial[slot]);
    return submit(e);
  }

  // The kernel finds the poll by its tag, so this must run before the slot's serial changes.
  bool disarm(int slot) {
    struct io_uring_sqe e;
    std::memset(&e, 0, sizeof e);
    e.opcode = IORING_OP_POLL_REMOVE;
    e.fd = -1;
    e.addr = tagof(slot, serial[slot]);
    // Watch tags fill at most 40 bits, so none can equal this value.
    e.user_data = ~0ull;  // its own answer is of no interest
    return submit(e);
  }
};

// Construction succeeds even when rings are disallowed or setup fails; usable then answers false.
plat__changering::plat__changering() : p_(new parts()) {
  if (!g_allowed.load()) return;
  p_->ok = p_->make();
  if (!p_->ok) abandon();
}

plat__changering::~plat__changering() {
  if (p_->fd >= 0) {
    p_->unmap();
    ::close(p_->fd);
  }
  delete p_;
}

bool plat__changering::usable() const { return p_->ok; }

// A negative descriptor just clears the slot.
bool plat__changering::watch(int slot, int fd, unsigned events) {
  if (!p_->ok || slot < 0 || slot >= kmaxwatches) return false;
  if (p_->fds[slot] >= 0 && !p_->disarm(slot)) {
    p_->ok = false;
    return false;
  }
  // Also raised when clearing, so answers still in the ring from the removed poll are dropped.
  ++p_->serial[slot];
  p_->fds[slot] = fd;
  p_->events[slot] = events;
  if (fd >= 0 && !p_->arm(slot)) {
    p_->ok = false;
    return false;
  }
  return true;
}

// Returns a mask of changed slots, 0 for no news, or -1 once the ring is unusable. Events are
// OR-ed into bits, which needs kmaxwatches elements and keeps what the caller left there.
int plat__changering::look(unsigned* bits) {
  parts& r = *p_;
  if (!r.ok) return -1;
  // The kernel's work waiting for this thread, or answers (or answers it could not place) waiting
  // in the ring: only then is the kernel entered.
  const unsigned flags = loadacquire(r.sqflags);
  if (!(flags & (IORING_SQ_TASKRUN | IORING_SQ_CQ_OVERFLOW)) && loadacquire(r.cqtail) == *r.cqhead) return 0;
  int e;
  // Asking for zero completions makes this run pending work and flush overflowed answers without
  // waiting.
  do e = ringenter(r.fd, 0, 0, IORING_ENTER_GETEVENTS);
  while (e < 0 && errno == EINTR);
  if (e < 0) {
    r.ok = false;
    return -1;
  }
  int news = 0;
  unsigned rearm = 0;
  unsigned head = *r.cqhead;
  // Read once: answers arriving during the loop wait for the next call.
  const unsigned tail = loadacquire(r.cqtail);
  for (; head != tail; ++head) {
    const struct io_uring_cqe& c = r.cqes[head & *r.cqmask];
    if (c.user_data == ~0ull) continue;
    const int slot = static_cast<int>(c.user_data & 0xFF);
    // The range test comes first because the slot indexes serial.
    if (slot >= kmaxwatches || c.user_data != tagof(slot, r.serial[slot])) continue;
    // An error or a watch the kernel ended counts as news: the caller looks at the descriptor.
    news |= 1 << slot;
    // A result of 1 sets bit 0, while zero or a negative error sets all bits.
    if (bits) bits[slot] |= c.res > 0 ? static_cast<unsigned>(c.res) : ~0u;
    if (!(c.flags & IORING_CQE_F_MORE)) rearm |= 1u << slot;
  }
  // From here the kernel may overwrite the entries just read. Arming follows, so a new poll that
  // answers at once finds room.
  storerelease(r.cqhead, head);
  for (int s = 0; s < kmaxwatches; ++s)
    if ((rearm >> s & 1) && r.fds[s] >= 0 && !r.arm(s)) {
      r.ok = false;
      return -1;
    }
  return news;
}

// Clearing the descriptor keeps a repeated call or the destructor from closing it twice.
void plat__changering::abandon() {
  if (p_->fd >= 0) {
    p_->unmap();
    ::close(p_->fd);
  }
  p_->fd = -1;
  p_->ok = false;
}

// Consulted at construction, so existing rings keep working after it is turned off.
void plat__changeringallow(bool on) { g_allowed.store(on); }
bool plat__changeringallowed() { return g_allowed.load(); }
