// Heap and movable global memory blocks with process-wide statistics, fixed 8 KB blocks, and the
// block lookup over the block-based containers.
#include "wendroot/mem.h"

#include <atomic>
#include <cstring>
#include <new>

#include "wendroot/obj.h"
#include "wendroot/track.h"
#include "wendwin/wrappers.h"

namespace {

constexpr int64_t klimit = 999999999999999999LL;
constexpr int64_t kmax32 = 2147483647;

// Worker threads allocate too: every figure is atomic and changed by compare-and-swap, so the
// saturation and wrap rules hold across threads.
struct stats {
  std::atomic<int64_t> inuse{0};
  std::atomic<int64_t> pointers{0};
  std::atomic<int64_t> creates{0};
  std::atomic<int64_t> frees{0};
};
stats g;

int64_t satadd(int64_t a, int64_t b) {
  // Both within the limit: the sum cannot overflow 64 bits.
  int64_t r = a + b;
  if (r > klimit) r = klimit;
  if (r < -klimit) r = -klimit;
  return r;
}
int64_t wrapinc(int64_t v) { return v >= klimit ? 0 : v + 1; }

template <class F>
void update(std::atomic<int64_t>& v, F f) {
  int64_t old = v.load(std::memory_order_relaxed);
  while (!v.compare_exchange_weak(old, f(old), std::memory_order_relaxed)) {
  }
}

void addinuse(int64_t delta) {
  update(g.inuse, [delta](int64_t v) { return satadd(v, delta); });
}
void subinuse(int64_t size) {
  update(g.inuse, [size](int64_t v) {
    const int64_t r = satadd(v, -size);
    return r < 0 ? 0 : r;
  });
}
void counted_new() {
  ++g.pointers;
  update(g.creates, wrapinc);
}
void counted_free() {
  --g.pointers;
  update(g.frees, wrapinc);
}

SIZE_T clampsize(int64_t size) { return static_cast<SIZE_T>(size > kmax32 ? kmax32 : size); }
HANDLE heap() { return win____GetProcessHeap(); }

}  // namespace

int64_t mem__inuse() { return g.inuse; }
int64_t mem__pointers() { return g.pointers; }
int64_t mem__createcalls() { return g.creates; }
int64_t mem__freecalls() { return g.frees; }
void mem__addinuse(int64_t delta) {
  if (delta >= 0)
    addinuse(delta);
  else
    subinuse(-delta);
}

// ---- Global memory ------------------------------------------------------------------------------

void* mem__globalnew(int64_t size) {
  if (size < 1) return nullptr;
  HGLOBAL h = win____GlobalAlloc(GMEM_MOVEABLE, clampsize(size));
  if (!h) return nullptr;
  void* p = win____GlobalLock(h);
  if (!p) {
    win____GlobalFree(h);
    return nullptr;
  }
  addinuse(static_cast<int64_t>(win____GlobalSize(h)));
  counted_new();
  return p;
}

void mem__globalfree(void*& p) {
  if (!p) return;
  HGLOBAL h = win____GlobalHandle(p);
  if (h) {
    subinuse(static_cast<int64_t>(win____GlobalSize(h)));
    --g.pointers;
    win____GlobalUnlock(h);
    win____GlobalFree(h);
  }
  p = nullptr;
  update(g.frees, wrapinc);
}

bool mem__globalresize(void* p, void*& result, int64_t size) {
  if (!p) {
    if (size >= 1) {
      result = mem__globalnew(size);
      return result != nullptr;
    }
    result = nullptr;
    return false;
  }
  if (size <= 0) {
    mem__globalfree(p);
    result = nullptr;
    return true;
  }
  result = p;
  HGLOBAL h = win____GlobalHandle(p);
  if (!h) return false;
  const int64_t oldsize = static_cast<int64_t>(win____GlobalSize(h));
  win____GlobalUnlock(h);
  HGLOBAL h2 = win____GlobalReAlloc(h, clampsize(size), GMEM_MOVEABLE);
  if (h2) {
    void* np = win____GlobalLock(h2);
    if (np) {
      const int64_t newsize = static_cast<int64_t>(win____GlobalSize(h2));
      mem__addinuse(newsize - oldsize);
      result = np;
      return true;
    }
    h = h2;
  }
  // Failed: the old block stays; lock it again and hand its pointer back.
  void* op = win____GlobalLock(h);
  result = op ? op : p;
  return false;
}

int64_t mem__globalsize(void* p) {
  if (!p) return 0;
  HGLOBAL h = win____GlobalHandle(p);
  if (!h) return 0;
  return static_cast<int64_t>(win____GlobalSize(h));
}

void* mem__globalhandle(void* p) {
  if (!p) return nullptr;
  return win____GlobalHandle(p);
}

// ---- Heap memory --------------------------------------------------------------------------------

void* mem__heapnew(int64_t size) {
  if (size < 1) return nullptr;
  const SIZE_T n = clampsize(size);
  void* p = win____HeapAlloc(heap(), 0, n);
  if (!p) return nullptr;
  addinuse(static_cast<int64_t>(n));
  counted_new();
  return p;
}

bool mem__heapfree(void*& p) {
  if (!p) return false;
  const int64_t size = static_cast<int64_t>(win____HeapSize(heap(), 0, p));
  if (!win____HeapFree(heap(), 0, p)) return false;
  subinuse(size);
  p = nullptr;
  counted_free();
  return true;
}

bool mem__heapresizez(void* p, bool zero, void*& result, int64_t size) {
  if (!p) {
    if (size >= 1) {
      result = mem__heapnew(size);
      if (result && zero) std::memset(result, 0, clampsize(size));
      return result != nullptr;
    }
    result = nullptr;
    return false;
  }
  if (size <= 0) {
    mem__heapfree(p);
    result = nullptr;
    return true;
  }
  const int64_t oldsize = static_cast<int64_t>(win____HeapSize(heap(), 0, p));
  const SIZE_T n = clampsize(size);
  void* np = win____HeapReAlloc(heap(), 0, p, n);
  if (!np) {
    result = p;
    return false;
  }
  const int64_t newsize = static_cast<int64_t>(n);
  if (zero && newsize > oldsize && oldsize >= 0) std::memset(static_cast<uint8_t*>(np) + oldsize, 0, static_cast<size_t>(newsize - oldsize));
  mem__addinuse(newsize - oldsize);
  result = np;
  return true;
}

bool mem__heapresize(void* p, void*& result, int64_t size) { return mem__heapresizez(p, false, result, size); }

int64_t mem__heapsize(void* p) {
  if (!p) return 0;
  const SIZE_T n = win____HeapSize(heap(), 0, p);
  if (n == static_cast<SIZE_T>(-1)) return 0;
  return static_cast<int64_t>(n);
}

// ---- Heap text cells -------------------------------------------------------------------------

void mem__newpstring(std::string*& cell) {
  track__add(track__pstring, 1);
  cell = new (std::nothrow) std::string();
}

void mem__freepstring(std::string*& cell) {
  delete cell;
  cell = nullptr;
  track__add(track__pstring, -1);
}

// ---- Fixed blocks --------------------------------------------------------------------------------

void* mem__newblock() { return mem__new(mem__blocksize()); }

void* mem__new(int64_t size) {
  if (size < 1) return nullptr;
  void* p = win____HeapAlloc(heap(), 0, clampsize(size));
  if (p) track__add(track__block, 1);
  return p;
}

void mem__free(void*& p) {
  if (p) {
    win____HeapFree(heap(), 0, p);
    track__add(track__block, -1);
  }
  p = nullptr;
}

void mem__freeptr(void* p) { mem__free(p); }

bool mem__zerobytes(void* p, int64_t count) {
  if (!p) return false;
  if (count > kmax32) count = kmax32;
  if (count >= 1) std::memset(p, 0, static_cast<size_t>(count));
  return true;
}

void mem__zero(void* p, int64_t count) {
  if (p) mem__zerobytes(p, count);
}

void mem__zeroblock(void* p) { mem__zero(p, mem__blocksize()); }

// ---- Block lookup ----------------------------------------------------------------------------------

bool mem__blockof(tobjectex* container, void*& block, int64_t& first, int64_t& last, int64_t index) {
  block = nullptr;
  first = -1;
  last = -2;
  if (!container) return false;
  try {
    if (!container->memblockof(index, block, first, last)) {
      block = nullptr;
      first = -1;
      last = -2;
      return false;
    }
  } catch (...) {
    block = nullptr;
    first = -1;
    last = -2;
    return false;
  }
  return block != nullptr && first >= 0 && last >= 0;
}

bool mem__blockof32(tobjectex* container, int32_t index, void*& block, int32_t& last, int32_t& first) {
  int64_t f = -1, l = -2;
  const bool ok = mem__blockof(container, block, f, l, index);
  first = static_cast<int32_t>(f > kmax32 ? kmax32 : f);
  last = static_cast<int32_t>(l > kmax32 ? kmax32 : l);
  return ok;
}
