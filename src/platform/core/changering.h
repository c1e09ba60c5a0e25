// Whether watched descriptors may have news, told by a read of memory rather than a system call.
//
// A kernel submission ring holds one standing readiness watch (a poll that stays armed) for each
// descriptor. The kernel marks the ring in the very call that makes a watched descriptor ready (the
// call of this or any other process that queues a change note or changes the mount table), before
// that call returns: the mark is the flag that asks this thread to let the kernel finish the
// watch's work, or, once the work is done, an answer waiting in the ring. So an unmarked ring means
// no watched descriptor has become ready since the last look, as surely as a poll would tell.
//
// The watches' work runs in the thread that made the ring, so only that thread looks at the ring;
// other threads, kernels without the ring (or that refuse it) and a forked child until it makes its
// own ring use an ordinary poll. A watch sees readiness as it arises: a descriptor's state is
// read once when it is watched, and the caller reads the descriptor itself when told of news.
#pragma once
#include <cstdint>

class plat__changering {
 public:
  // Tags of at most 8 watches: bit i of what look() answers is watch i.
  static constexpr int kmaxwatches = 8;

  // Makes the ring in the calling thread; usable() is false when the kernel refuses.
  plat__changering();
  ~plat__changering();
  plat__changering(const plat__changering&) = delete;
  plat__changering& operator=(const plat__changering&) = delete;

  // True in the thread that made a working ring.
  bool usable() const;
  // Watches `fd` for `events` (poll bits) as watch `slot`, replacing what that slot watched. False
  // when the kernel refused (the ring is then no longer usable).
  bool watch(int slot, int fd, unsigned events);
  // The watches that reported readiness since the last look (bit per slot), each answer's poll bits
  // ORed into `bits[slot]` when given. Costs no system call while no watch has news. -1 when the
  // ring failed (it is then no longer usable: the caller polls instead).
  int look(unsigned* bits = nullptr);
  // Gives the ring up without closing anything the kernel shares with another process (a forked
  // child's copy).
  void abandon();

 private:
  struct parts;
  parts* p_;
};

// Tests: false makes every look of the layer an ordinary poll, as where the kernel has no ring;
// true (the default) uses the ring where it works. Rings made before the change are dropped.
void plat__changeringallow(bool on);
bool plat__changeringallowed();
