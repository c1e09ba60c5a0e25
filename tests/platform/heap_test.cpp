#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/lasterror.h"
#include "platform/core/testing.h"
#include "platform/kernel32/kernel32_memory.h"
#include "platform/kernel32/kernel32_sync.h"
#include "platform/user32/user32_message.h"
#include "support/testutil.h"

using namespace kernel32;

namespace {
void fill(void* p, size_t n, int seed) {
  for (size_t i = 0; i < n; ++i) static_cast<unsigned char*>(p)[i] = static_cast<unsigned char>(seed + i * 7);
}
bool same(const void* p, size_t n, int seed) {
  for (size_t i = 0; i < n; ++i)
    if (static_cast<const unsigned char*>(p)[i] != static_cast<unsigned char>(seed + i * 7)) return false;
  return true;
}
bool zero(const void* p, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i)
    if (static_cast<const unsigned char*>(p)[i] != 0) return false;
  return true;
}
}  // namespace

TEST(Heap, SizesAreExactAndZeroingIsHonoured) {
  HANDLE h = GetProcessHeap();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetProcessHeap(), h);
  for (SIZE_T n : {SIZE_T(0), SIZE_T(1), SIZE_T(13), SIZE_T(100), SIZE_T(65537)}) {
    void* p = HeapAlloc(h, HEAP_ZERO_MEMORY, n);
    ASSERT_NE(p, nullptr) << n;
    EXPECT_EQ(HeapSize(h, 0, p), n);
    EXPECT_TRUE(zero(p, 0, n)) << n;
    EXPECT_TRUE(HeapFree(h, 0, p));
  }
  void* a = HeapAlloc(h, 0, 4);
  void* b = HeapAlloc(h, 0, 0);
  EXPECT_NE(a, b);  // even an empty block has its own address
  HeapFree(h, 0, a);
  HeapFree(h, 0, b);
}

TEST(Heap, ReallocKeepsBytesAndZeroesOnlyTheGrowth) {
  HANDLE h = GetProcessHeap();
  auto* p = static_cast<unsigned char*>(HeapAlloc(h, 0, 10));
  fill(p, 10, 3);
  auto* q = static_cast<unsigned char*>(HeapReAlloc(h, HEAP_ZERO_MEMORY, p, 20000));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(HeapSize(h, 0, q), 20000u);
  EXPECT_TRUE(same(q, 10, 3));
  EXPECT_TRUE(zero(q, 10, 20000));
  q = static_cast<unsigned char*>(HeapReAlloc(h, 0, q, 4));  // shrinking keeps the remaining bytes
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(HeapSize(h, 0, q), 4u);
  EXPECT_TRUE(same(q, 4, 3));
  // In-place-only growth is refused; the block stays as it was.
  EXPECT_EQ(HeapReAlloc(h, HEAP_REALLOC_IN_PLACE_ONLY, q, 5000), nullptr);
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(HeapSize(h, 0, q), 4u);
  EXPECT_TRUE(HeapFree(h, 0, q));
}

TEST(Heap, ForeignPointersAndHandlesAreRefused) {
  HANDLE h = GetProcessHeap();
  int local = 0;
  EXPECT_TRUE(HeapFree(h, 0, nullptr));
  EXPECT_FALSE(HeapFree(h, 0, &local));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(HeapSize(h, 0, &local), SIZE_T(-1));
  EXPECT_EQ(HeapReAlloc(h, 0, nullptr, 10), nullptr);
  void* p = HeapAlloc(h, 0, 8);
  EXPECT_TRUE(HeapFree(h, 0, p));
  EXPECT_FALSE(HeapFree(h, 0, p));  // a second free is caught, not a double free
  HANDLE other = reinterpret_cast<HANDLE>(uintptr_t(0x1234));
  EXPECT_EQ(HeapAlloc(other, 0, 8), nullptr);
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INVALID_HANDLE);
}

TEST(Heap, InjectedFailuresLeaveBlocksIntact) {
  HANDLE h = GetProcessHeap();
  void* p = HeapAlloc(h, 0, 16);
  fill(p, 16, 9);
  plat__testfailheap(2);
  EXPECT_EQ(HeapAlloc(h, 0, 8), nullptr);
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(HeapReAlloc(h, 0, p, 4096), nullptr);
  EXPECT_EQ(HeapSize(h, 0, p), 16u);
  EXPECT_TRUE(same(p, 16, 9));
  void* r = HeapAlloc(h, 0, 8);  // the failures are used up
  EXPECT_NE(r, nullptr);
  HeapFree(h, 0, r);
  plat__testfailglobal(1);
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 8), nullptr);
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, 8);
  EXPECT_NE(g, nullptr);
  GlobalFree(g);
  HeapFree(h, 0, p);
}

namespace {
int64_t residentkib() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6));
  return -1;
}

// The sanitizers' allocators keep their own pools and shadow memory: what is resident then says
// nothing of the memory given back.
bool ownpools() { return tw__sanitized() || dlsym(RTLD_DEFAULT, "__tsan_init"); }

void waitforinput() { user32::MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT); }

// A wait for input falls inside each free, once the block has left the tables and before its
// memory is freed, while this lives.
struct waitinsidefrees {
  static void wait() {
    static thread_local bool inside = false;
    if (inside) return;
    inside = true;
    waitforinput();
    inside = false;
  }
  explicit waitinsidefrees(bool on) { plat__testonblockfree(on ? &wait : nullptr); }
  ~waitinsidefrees() { plat__testonblockfree(nullptr); }
};

// One way a large block is made (written whole) and given back.
struct largeblockway {
  const char* name;
  void* (*make)(size_t n);
  void (*giveback)(void* block);
};

constexpr size_t kshrunk = size_t(1) << 20;

void* heapmake(size_t n) {
  void* p = HeapAlloc(GetProcessHeap(), 0, n);
  if (p) std::memset(p, 1, n);
  return p;
}
void* globalmake(size_t n) {
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, n);
  if (g) {
    std::memset(GlobalLock(g), 1, n);
    GlobalUnlock(g);
  }
  return g;
}

const largeblockway kways[] = {
    {"heap block freed", heapmake, [](void* p) { HeapFree(GetProcessHeap(), 0, p); }},
    {"heap block shrunk in place, then freed", heapmake,
     [](void* p) { HeapFree(GetProcessHeap(), 0, HeapReAlloc(GetProcessHeap(), 0, p, kshrunk)); }},
    {"heap block shrunk, grown again within what it held, then freed", heapmake,
     [](void* p) {
       p = HeapReAlloc(GetProcessHeap(), 0, p, kshrunk);
       HeapFree(GetProcessHeap(), 0, HeapReAlloc(GetProcessHeap(), 0, p, 2 * kshrunk));
     }},
    {"global block freed", globalmake, [](void* g) { GlobalFree(g); }},
    {"global block shrunk in place, then freed", globalmake,
     [](void* g) { GlobalFree(GlobalReAlloc(g, kshrunk, 0)); }},
    {"global block shrunk, grown again within what it held, then freed", globalmake,
     [](void* g) { GlobalFree(GlobalReAlloc(GlobalReAlloc(g, kshrunk, 0), 2 * kshrunk, 0)); }},
};

// The size of the large blocks below: past the allocator's first one, which gets a mapping of its
// own, blocks of this size lie in its heap, where one freed below another in use stays held.
constexpr size_t klarge = size_t(16) << 20;
void placelargeblocksinheap() {
  void* p = HeapAlloc(GetProcessHeap(), 0, klarge);
  std::memset(p, 1, klarge);
  HeapFree(GetProcessHeap(), 0, p);
  waitforinput();
}
}  // namespace

// A large block freed below one still in use is not held once the program waits for input, however
// the allocator placed it (the first such block gets a mapping of its own, later ones of its size lie
// in the heap).
TEST(Heap, ALargeBlockFreedIsNotHeldOnceTheProgramWaits) {
  if (ownpools()) GTEST_SKIP() << "the sanitizers' allocators keep their own pools and shadow memory";
  const HANDLE heap = GetProcessHeap();
  const size_t n = size_t(24) << 20;
  const int64_t nkib = int64_t(n >> 10);
  for (int round = 0; round < 3; ++round) {
    user32::MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
    const int64_t base = residentkib();
    void* low = HeapAlloc(heap, 0, n);
    void* high = HeapAlloc(heap, 0, n);
    ASSERT_TRUE(low && high);
    std::memset(low, 1, n);
    std::memset(high, 2, n);
    ASSERT_TRUE(HeapFree(heap, 0, low));
    user32::MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
    const int64_t after = residentkib();
    EXPECT_LT(after - base, nkib + nkib / 4) << "round " << round << ": " << base << " KiB before, " << after
                                             << " KiB with one of two " << nkib << " KiB blocks freed";
    ASSERT_TRUE(HeapFree(heap, 0, high));
  }
}

// However a large block was resized before it was freed, and wherever a wait falls during its free,
// its memory is not held once the free is done and the program waits.
TEST(Heap, ALargeBlockGivenBackIsNotHeldAtTheNextWait) {
  if (ownpools()) GTEST_SKIP() << "the sanitizers' allocators keep their own pools and shadow memory";
  placelargeblocksinheap();
  const int64_t nkib = int64_t(klarge >> 10);
  for (const largeblockway& way : kways)
    for (bool inside : {false, true})
      for (int round = 0; round < 2; ++round) {
        waitforinput();
        const int64_t base = residentkib();
        void* low = way.make(klarge);
        void* high = HeapAlloc(GetProcessHeap(), 0, klarge);  // in use above it
        ASSERT_TRUE(low && high);
        std::memset(high, 2, klarge);
        {
          waitinsidefrees during(inside);
          way.giveback(low);
        }
        waitforinput();
        const int64_t held = residentkib() - base - nkib;
        EXPECT_LT(held, nkib / 4) << way.name << (inside ? ", a wait inside its free" : "") << ", round " << round
                                  << ": " << held << " KiB still held";
        HeapFree(GetProcessHeap(), 0, high);
      }
}

// A large block freed on another thread while the program waits for input over and over, so the
// waits fall anywhere in the free: once the free is done and the program waits again, its memory is
// not held. TW_HEAP_ROUNDS sets the rounds (a long soak by hand).
TEST(Heap, ALargeBlockFreedOnAnotherThreadIsNotHeldAtTheNextWait) {
  if (ownpools()) GTEST_SKIP() << "the sanitizers' allocators keep their own pools and shadow memory";
  const char* e = std::getenv("TW_HEAP_ROUNDS");
  const int rounds = e && std::atoi(e) > 0 ? std::atoi(e) : 20;
  placelargeblocksinheap();
  const int64_t nkib = int64_t(klarge >> 10);
  std::atomic<void*> give{nullptr};
  std::atomic<const largeblockway*> way{nullptr};
  std::atomic<bool> done{false}, stop{false};
  std::thread freer([&] {
    while (!stop.load()) {
      void* b = give.exchange(nullptr);
      if (!b) continue;
      way.load()->giveback(b);
      done.store(true);
    }
  });
  int held = 0;
  for (int round = 0; round < rounds; ++round) {
    const largeblockway& w = kways[round % 2 ? 3 : 0];  // a heap and a global block by turns
    waitforinput();
    const int64_t base = residentkib();
    void* low = w.make(klarge);
    void* high = HeapAlloc(GetProcessHeap(), 0, klarge);
    if (!low || !high) {  // the freeing thread is still to be stopped
      ADD_FAILURE() << "no large blocks";
      break;
    }
    std::memset(high, 2, klarge);
    done.store(false);
    way.store(&w);
    give.store(low);
    while (!done.load()) waitforinput();
    waitforinput();
    if (residentkib() - base - nkib >= nkib / 4) ++held;
    HeapFree(GetProcessHeap(), 0, high);
  }
  stop.store(true);
  freer.join();
  if (e) std::printf("%d of %d rounds ended with the freed block held\n", held, rounds);
  EXPECT_EQ(held, 0) << "of " << rounds << " rounds";
}

TEST(GlobalMemory, MovableBlocksCountLocksAndMapBack) {
  size_t before = plat__globalblockcount();
  HGLOBAL g = GlobalAlloc(GHND, 300);
  ASSERT_NE(g, nullptr);
  EXPECT_LT(reinterpret_cast<uintptr_t>(g), 0x80000000u);
  EXPECT_EQ(GlobalSize(g), 300u);
  void* p = GlobalLock(g);
  ASSERT_NE(p, nullptr);
  EXPECT_NE(p, static_cast<void*>(g));
  EXPECT_TRUE(zero(p, 0, 300));
  fill(p, 300, 1);
  EXPECT_EQ(GlobalLock(g), p);  // second lock
  EXPECT_EQ(GlobalHandle(p), g);
  EXPECT_TRUE(GlobalUnlock(g));  // still locked once
  plat__setlasterror(77);
  EXPECT_FALSE(GlobalUnlock(g));  // now unlocked: FALSE with no error
  EXPECT_EQ(plat__lasterror(), (DWORD)NO_ERROR);
  EXPECT_FALSE(GlobalUnlock(g));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_NOT_LOCKED);

  // Unlocked, a movable block may move when it grows; its handle stays and the bytes travel.
  EXPECT_EQ(GlobalReAlloc(g, 100000, GMEM_ZEROINIT), g);
  EXPECT_EQ(GlobalSize(g), 100000u);
  void* q = GlobalLock(g);
  EXPECT_TRUE(same(q, 300, 1));
  EXPECT_TRUE(zero(q, 300, 100000));
  EXPECT_EQ(GlobalHandle(q), g);
  // Locked, it may only move when the caller allows it.
  EXPECT_EQ(GlobalReAlloc(g, 200000, 0), nullptr);
  EXPECT_EQ(GlobalSize(g), 100000u);
  EXPECT_EQ(GlobalReAlloc(g, 200000, GMEM_MOVEABLE), g);
  q = GlobalLock(g);
  EXPECT_TRUE(same(q, 300, 1));
  EXPECT_EQ(GlobalReAlloc(g, 10, 0), g);  // shrinking is always in place
  EXPECT_EQ(GlobalLock(g), q);
  EXPECT_EQ(GlobalSize(g), 10u);

  EXPECT_FALSE(CloseHandle(g));  // not a kernel object
  EXPECT_EQ(GlobalFree(g), nullptr);
  EXPECT_EQ(GlobalSize(g), 0u);
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_EQ(GlobalLock(g), nullptr);
  EXPECT_EQ(GlobalHandle(q), nullptr);
  EXPECT_EQ(GlobalFree(g), g);  // a second free fails by answering the handle
  EXPECT_EQ(plat__globalblockcount(), before);
}

TEST(GlobalMemory, FixedBlocksAreTheirOwnHandles) {
  HGLOBAL g = GlobalAlloc(GPTR, 64);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(GlobalLock(g), static_cast<void*>(g));
  EXPECT_EQ(GlobalHandle(g), g);
  EXPECT_TRUE(zero(g, 0, 64));
  fill(g, 64, 5);
  EXPECT_EQ(GlobalReAlloc(g, 5000, 0), nullptr);  // a fixed block grows only when it may move
  HGLOBAL m = GlobalReAlloc(g, 5000, GMEM_MOVEABLE);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GlobalHandle(m), m);
  EXPECT_EQ(GlobalSize(m), 5000u);
  EXPECT_TRUE(same(m, 64, 5));
  EXPECT_EQ(GlobalFree(m), nullptr);
  int local = 0;
  EXPECT_EQ(GlobalHandle(&local), nullptr);
  EXPECT_EQ(GlobalFree(reinterpret_cast<HGLOBAL>(&local)), reinterpret_cast<HGLOBAL>(&local));
}

TEST(GlobalMemory, SafeFromSeveralThreads) {
  size_t heapbefore = plat__heapblockcount();
  size_t globalbefore = plat__globalblockcount();
  std::vector<std::thread> workers;
  std::atomic<int> bad{0};
  for (int t = 0; t < 4; ++t)
    workers.emplace_back([t, &bad] {
      HANDLE h = GetProcessHeap();
      for (int i = 0; i < 500; ++i) {
        void* p = HeapAlloc(h, 0, 16 + i % 64);
        fill(p, 16, t + i);
        p = HeapReAlloc(h, 0, p, 200 + i);
        if (!same(p, 16, t + i)) ++bad;
        HeapFree(h, 0, p);
        HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, 32);
        void* q = GlobalLock(g);
        fill(q, 32, t * i);
        if (GlobalHandle(q) != g) ++bad;
        GlobalUnlock(g);
        GlobalReAlloc(g, 1000 + i, GMEM_MOVEABLE);
        if (!same(GlobalLock(g), 32, t * i)) ++bad;
        GlobalFree(g);
      }
    });
  for (auto& w : workers) w.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_EQ(plat__heapblockcount(), heapbefore);
  EXPECT_EQ(plat__globalblockcount(), globalbefore);
}
