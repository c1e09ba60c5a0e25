// Raw memory blocks: the process heap and movable global memory (the kind the clipboard needs),
// with four process-wide statistics, plus fixed 8 KB blocks for the paged containers.
// Every routine reports failure as nil or false; none raises.
#pragma once
#include <cstdint>
#include <string>

class tobjectex;

// Statistics (64-bit, start at 0). In use saturates at +-999,999,999,999,999,999 and never drops
// below 0 on a free; create and free calls wrap to 0 past that limit.
int64_t mem__inuse();
int64_t mem__pointers();
int64_t mem__createcalls();
int64_t mem__freecalls();
// Adds to (or, negative, takes from) "memory in use": for blocks a byte string wraps.
void mem__addinuse(int64_t delta);

// Movable global blocks, kept locked while in use; the routines traffic in the locked pointer.
void* mem__globalnew(int64_t size);
void mem__globalfree(void*& p);
bool mem__globalresize(void* p, void*& result, int64_t size);
int64_t mem__globalsize(void* p);
void* mem__globalhandle(void* p);  // the HGLOBAL, nil for nil

// Process heap blocks.
void* mem__heapnew(int64_t size);
bool mem__heapfree(void*& p);
bool mem__heapresizez(void* p, bool zero, void*& result, int64_t size);
bool mem__heapresize(void* p, void*& result, int64_t size);
int64_t mem__heapsize(void* p);

// Heap text cells of the dynamic string lists.
void mem__newpstring(std::string*& cell);
void mem__freepstring(std::string*& cell);

// Fixed blocks (usage kind 68; outside the four statistics).
constexpr int32_t mem__blocksize() { return 8192; }
void* mem__newblock();
void* mem__new(int64_t size);
void mem__free(void*& p);
void mem__freeptr(void* p);
void mem__zero(void* p, int64_t count);
void mem__zeroblock(void* p);
// Fills count bytes with 0 (count clamped to 32 bits; nothing below 1); false for nil.
bool mem__zerobytes(void* p, int64_t count);

// The memory block of a block-based container (tstr8, tstr9, tintlist32, tintlist64) that holds
// `index`: block, the index of its first element and its last valid one. Outputs start as nil, -1,
// -2; true when a block was found and first and last are both >= 0.
bool mem__blockof(tobjectex* container, void*& block, int64_t& first, int64_t& last, int64_t index);
bool mem__blockof32(tobjectex* container, int32_t index, void*& block, int32_t& last, int32_t& first);

// Typed-pointer conveniences for the var-pointer routines.
template <class T>
inline bool mem__heapfree(T*& p) {
  void* v = p;
  const bool ok = mem__heapfree(v);
  p = static_cast<T*>(v);
  return ok;
}
template <class T>
inline void mem__globalfree(T*& p) {
  void* v = p;
  mem__globalfree(v);
  p = static_cast<T*>(v);
}
template <class T>
inline void mem__free(T*& p) {
  void* v = p;
  mem__free(v);
  p = static_cast<T*>(v);
}
