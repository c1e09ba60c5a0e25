// Process heap and global memory of the layer.
#include "platform/kernel32/kernel32_memory.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/core/handles.h"
#include "platform/core/lasterror.h"
#include "platform/core/registry.h"
#include "platform/core/testing_memory.h"

namespace {

// Larger requests fail as out of memory instead of reaching the allocator (which may abort
// rather than answer null under the sanitizers). The system keeps sizes in 32 bits anyway.
constexpr SIZE_T maxblock = SIZE_T(1) << 32;

void* rawalloc(SIZE_T n, bool zero) {
  SIZE_T real = n ? n : 1;  // a zero-byte block still has its own address
  return zero ? std::calloc(real, 1) : std::malloc(real);
}

// ---- heap

struct heapstate {
  std::mutex lock;
  std::unordered_map<const void*, SIZE_T> sizes;  // live blocks and their sizes as last asked for
};
heapstate& heap() {
  static heapstate* h = new heapstate;  // outlives every static destructor
  return *h;
}

// The allocator keeps a large block's memory once it is freed, so the next block of that size
// costs no fresh pages; but one freed below another still in use stays held (a long list's save
// left about a fifth of the list's size). So a large block freed is noted, and the free memory
// goes back to the system when the program next waits for input (plat__heapidle), not at each
// free: a loop that makes and frees one large block keeps reusing the same pages.
// A block is noted by the memory it held (a shrink in place keeps all of it), and only once that
// memory is free: a wait that takes the note before would trim nothing, and none after it would.
constexpr SIZE_T klargeblock = SIZE_T(4) << 20;
std::atomic<bool> g_largefreed{false};
void notefreed(size_t n) {
  if (n >= klargeblock) g_largefreed.store(true, std::memory_order_release);
}

// Frees a block that has left the tables.
void freeblock(void* p) {
  if (!p) return;
  plat__blockfreeing();
  const size_t held = malloc_usable_size(p);
  std::free(p);
  notefreed(held);
}

// realloc of a block to a larger size than it has now, though maybe less than it holds (after a
// shrink in place): notes the memory it gives up, all of it when the block moves.
void* regrow(void* p, SIZE_T n) {
  const size_t held = malloc_usable_size(p);
  void* q = std::realloc(p, n);
  if (q) notefreed(q != p ? held : held - std::min(held, malloc_usable_size(q)));
  return q;
}

bool isprocessheap(HANDLE h) { return plat__handlevalue(h) == plat__processheap; }

// ---- global memory

struct globalblock : plat__object {
  void* data = nullptr;
  SIZE_T size = 0;
  UINT locks = 0;
  bool moveable = false;
  ~globalblock() override { freeblock(data); }
};

struct globalstate {
  std::mutex lock;
  std::unordered_map<uintptr_t, std::shared_ptr<globalblock>> moveables;  // by handle value
  std::unordered_map<const void*, uintptr_t> owners;                     // data -> handle value
  std::unordered_map<const void*, std::shared_ptr<globalblock>> fixed;   // by address
};
globalstate& global() {
  static globalstate* g = new globalstate;
  return *g;
}

// The block behind a global handle (movable handle or fixed address); call with the lock held.
globalblock* findglobal(globalstate& g, HGLOBAL h) {
  if (!h) return nullptr;
  auto m = g.moveables.find(plat__handlevalue(h));
  if (m != g.moveables.end()) return m->second.get();
  auto f = g.fixed.find(h);
  if (f != g.fixed.end()) return f->second.get();
  return nullptr;
}

// findglobal for a handle a caller passed: no block sets ERROR_INVALID_HANDLE.
globalblock* checkedglobal(globalstate& g, HGLOBAL h) {
  globalblock* b = findglobal(g, h);
  if (!b) plat__setlasterror(ERROR_INVALID_HANDLE);
  return b;
}

}  // namespace

namespace kernel32 {

HANDLE GetProcessHeap() { return plat__tohandle<HANDLE>(plat__processheap); }

LPVOID HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes) {
  try {
    if (!isprocessheap(hHeap)) {
      plat__setlasterror(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    if (dwBytes > maxblock || plat__heapmustfail()) {
      plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    void* p = rawalloc(dwBytes, (dwFlags & HEAP_ZERO_MEMORY) != 0);
    if (!p) {
      plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    auto& h = heap();
    std::lock_guard<std::mutex> g(h.lock);
    h.sizes[p] = dwBytes;
    return p;
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

LPVOID HeapReAlloc(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem, SIZE_T dwBytes) {
  try {
    if (!isprocessheap(hHeap)) {
      plat__setlasterror(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    auto& h = heap();
    std::lock_guard<std::mutex> g(h.lock);
    auto it = lpMem ? h.sizes.find(lpMem) : h.sizes.end();
    if (it == h.sizes.end()) {
      plat__setlasterror(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    SIZE_T old = it->second;
    if (dwBytes <= old) {
      // Shrinking keeps the block where it is; the bytes that remain are untouched.
      it->second = dwBytes;
      return lpMem;
    }
    if ((dwFlags & HEAP_REALLOC_IN_PLACE_ONLY) || dwBytes > maxblock || plat__heapmustfail()) {
      plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    void* p = regrow(lpMem, dwBytes);
    if (!p) {  // the old block is still valid
      plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    if (dwFlags & HEAP_ZERO_MEMORY) std::memset(static_cast<char*>(p) + old, 0, dwBytes - old);
    h.sizes.erase(it);
    h.sizes[p] = dwBytes;
    return p;
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

SIZE_T HeapSize(HANDLE hHeap, DWORD, LPCVOID lpMem) {
  if (!isprocessheap(hHeap)) {
    plat__setlasterror(ERROR_INVALID_HANDLE);
    return SIZE_T(-1);
  }
  auto& h = heap();
  std::lock_guard<std::mutex> g(h.lock);
  auto it = lpMem ? h.sizes.find(lpMem) : h.sizes.end();
  if (it == h.sizes.end()) {
    plat__setlasterror(ERROR_INVALID_PARAMETER);
    return SIZE_T(-1);
  }
  return it->second;
}

BOOL HeapFree(HANDLE hHeap, DWORD, LPVOID lpMem) {
  if (!isprocessheap(hHeap)) {
    plat__setlasterror(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!lpMem) return TRUE;  // freeing nothing succeeds, as on Windows
  auto& h = heap();
  {
    std::lock_guard<std::mutex> g(h.lock);
    auto it = h.sizes.find(lpMem);
    if (it == h.sizes.end()) {
      plat__setlasterror(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    h.sizes.erase(it);
  }
  freeblock(lpMem);
  return TRUE;
}

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
  try {
    if (dwBytes > maxblock || plat__globalmustfail()) {
      plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    auto b = std::make_shared<globalblock>();
    b->data = rawalloc(dwBytes, (uFlags & GMEM_ZEROINIT) != 0);
    if (!b->data) {
      plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    b->size = dwBytes;
    b->moveable = (uFlags & GMEM_MOVEABLE) != 0;
    auto& g = global();
    if (!b->moveable) {
      std::lock_guard<std::mutex> l(g.lock);
      void* p = b->data;
      g.fixed[p] = std::move(b);
      return p;
    }
    uintptr_t v = plat__handleadd(b);
    if (!v) {
      plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    std::lock_guard<std::mutex> l(g.lock);
    g.owners[b->data] = v;
    g.moveables[v] = std::move(b);
    return plat__tohandle<HGLOBAL>(v);
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) {
  try {
    auto& g = global();
    std::lock_guard<std::mutex> l(g.lock);
    globalblock* b = checkedglobal(g, hMem);
    if (!b) return nullptr;
    if (uFlags & GMEM_MODIFY) {
      // Only the attributes change. Turning a fixed block into a movable one is not offered.
      if ((uFlags & GMEM_MOVEABLE) && !b->moveable) {
        plat__setlasterror(ERROR_NOT_SUPPORTED);
        return nullptr;
      }
      return hMem;
    }
    SIZE_T old = b->size;
    if (dwBytes <= old) {
      b->size = dwBytes;  // shrink in place
      return hMem;
    }
    // Growing may move the data: allowed for an unlocked movable block, or when the caller says so.
    bool maymove = (uFlags & GMEM_MOVEABLE) || (b->moveable && b->locks == 0);
    if (!maymove || dwBytes > maxblock || plat__globalmustfail()) {
      plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    // The table entry keyed by the old address is taken out before the block moves (the old
    // address is not looked at once realloc has freed it) and put back under the new one.
    void* olddata = b->data;
    auto owner = g.owners.extract(olddata);
    auto fixed = g.fixed.extract(olddata);
    void* p = regrow(olddata, dwBytes);
    if (!p) {
      if (!owner.empty()) g.owners.insert(std::move(owner));
      if (!fixed.empty()) g.fixed.insert(std::move(fixed));
      plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    if (uFlags & GMEM_ZEROINIT) std::memset(static_cast<char*>(p) + old, 0, dwBytes - old);
    b->data = p;
    b->size = dwBytes;
    if (!owner.empty()) {
      owner.key() = p;
      g.owners.insert(std::move(owner));
    }
    if (!fixed.empty()) {
      // A fixed block's handle is its address: re-keyed.
      fixed.key() = p;
      g.fixed.insert(std::move(fixed));
    }
    return b->moveable ? hMem : p;
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

LPVOID GlobalLock(HGLOBAL hMem) {
  auto& g = global();
  std::lock_guard<std::mutex> l(g.lock);
  globalblock* b = checkedglobal(g, hMem);
  if (!b) return nullptr;
  if (b->moveable && b->locks < GMEM_LOCKCOUNT) ++b->locks;
  return b->data;
}

BOOL GlobalUnlock(HGLOBAL hMem) {
  auto& g = global();
  std::lock_guard<std::mutex> l(g.lock);
  globalblock* b = checkedglobal(g, hMem);
  if (!b) return FALSE;
  if (!b->moveable) {
    plat__setlasterror(NO_ERROR);
    return FALSE;
  }
  if (b->locks == 0) {
    plat__setlasterror(ERROR_NOT_LOCKED);
    return FALSE;
  }
  --b->locks;
  if (b->locks == 0) {
    plat__setlasterror(NO_ERROR);
    return FALSE;
  }
  return TRUE;
}

HGLOBAL GlobalFree(HGLOBAL hMem) {
  std::shared_ptr<globalblock> gone;  // released outside the lock
  auto& g = global();
  {
    std::lock_guard<std::mutex> l(g.lock);
    auto m = hMem ? g.moveables.find(plat__handlevalue(hMem)) : g.moveables.end();
    if (m != g.moveables.end()) {
      gone = std::move(m->second);
      g.moveables.erase(m);
      g.owners.erase(gone->data);
    } else {
      auto f = hMem ? g.fixed.find(hMem) : g.fixed.end();
      if (f == g.fixed.end()) {
        plat__setlasterror(ERROR_INVALID_HANDLE);
        return hMem;
      }
      gone = std::move(f->second);
      g.fixed.erase(f);
    }
  }
  if (gone->moveable) plat__handleremove(plat__handlevalue(hMem));
  return nullptr;
}

SIZE_T GlobalSize(HGLOBAL hMem) {
  auto& g = global();
  std::lock_guard<std::mutex> l(g.lock);
  globalblock* b = checkedglobal(g, hMem);
  if (!b) return 0;
  return b->size;
}

HGLOBAL GlobalHandle(LPCVOID pMem) {
  auto& g = global();
  std::lock_guard<std::mutex> l(g.lock);
  if (pMem) {
    auto o = g.owners.find(pMem);
    if (o != g.owners.end()) return plat__tohandle<HGLOBAL>(o->second);
    if (g.fixed.count(pMem)) return const_cast<LPVOID>(pMem);
  }
  plat__setlasterror(ERROR_INVALID_HANDLE);
  return nullptr;
}

}  // namespace kernel32

bool plat__isglobalblock(uintptr_t value) {
  auto& g = global();
  std::lock_guard<std::mutex> l(g.lock);
  return g.moveables.count(value) != 0;
}

void plat__heapidle() {
  if (g_largefreed.exchange(false, std::memory_order_acquire)) malloc_trim(0);
}

size_t plat__heapblockcount() {
  std::lock_guard<std::mutex> g(heap().lock);
  return heap().sizes.size();
}

size_t plat__globalblockcount() {
  auto& g = global();
  std::lock_guard<std::mutex> l(g.lock);
  return g.moveables.size() + g.fixed.size();
}

static const int reg = (plat__registerexports("kernel32", {
  PLAT_EXPORT(kernel32, GetProcessHeap),
  PLAT_EXPORT(kernel32, HeapAlloc),
  PLAT_EXPORT(kernel32, HeapReAlloc),
  PLAT_EXPORT(kernel32, HeapSize),
  PLAT_EXPORT(kernel32, HeapFree),
  PLAT_EXPORT(kernel32, GlobalAlloc),
  PLAT_EXPORT(kernel32, GlobalReAlloc),
  PLAT_EXPORT(kernel32, GlobalLock),
  PLAT_EXPORT(kernel32, GlobalUnlock),
  PLAT_EXPORT(kernel32, GlobalFree),
  PLAT_EXPORT(kernel32, GlobalSize),
  PLAT_EXPORT(kernel32, GlobalHandle),
}), 0);
