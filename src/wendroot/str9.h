// The paged byte string: the byte-string interface over a table of fixed 8 KB blocks, so a large
// buffer grows without copying and without one huge allocation. Single-byte access goes through a
// read cache and a write cache of one block each.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>
#include "wendroot/mem.h"
#include "wendroot/str8.h"

class tstr9 : public tstrbase {
 public:
  const char* classname() const override { return "tstr9"; }
  int32_t strkind() const final { return 9; }
  void create(int64_t initlen = 0);
  void destroy() override;
  bool memblockof(int64_t index, void*& block, int64_t& first, int64_t& last) override;

  int64_t len64() const override { return length_; }
  int64_t capacity64() const { return capacity_; }
  int32_t capacity() const;
  int64_t allocatedlen() const { return allocated_; }
  int64_t memoryuse() const { return memuse_; }
  int32_t blocksize() const { return 8192; }
  int64_t blockcount() const;  // allocated blocks

  // Size. setlen gives false for a request that changes nothing, and false (with the old length
  // kept) when a block cannot be allocated.
  bool setlen(int64_t n) override;
  bool setminlen(int64_t n) override;

  // Block access.
  bool blockof(uint8_t*& block, int64_t& first, int64_t& last, int64_t pos);
  bool blockof32(int32_t pos, uint8_t*& block, int32_t& last, int32_t& first);
  uint8_t getbyte(int64_t pos) override;
  void setbyte(uint8_t v, int64_t pos) override;

  // Bulk transfer; the last index is passed along but not used.
  int32_t writebuf(const void* buf, int64_t last, int64_t count, int64_t pos);
  int32_t readbuf(void* buf, int64_t last, int64_t count, int64_t pos);

  // Range operations (the rules of tstr8).
  bool insrange(tstrvar other, int64_t pos, int64_t from, int64_t to) override;
  bool insmemrange(const void* buf, int64_t last, int64_t pos, int64_t from, int64_t to) override;
  bool shiftup(int64_t count, int64_t pos);
  bool delrange(int64_t from, int64_t to) override;

  bool getmem(void* buf, int64_t size, int64_t pos, int64_t count) override;
  std::string gettext(int64_t pos, int64_t count) override;
  bool writebyte(uint8_t v, int64_t pos) override;
  bool writeint(int32_t v, int64_t pos) override;
  bool settext(const std::string& text) override;
  bool comparemem(const void* buf, int64_t last, int64_t pos, int64_t from, int64_t to, bool exact) override;

 private:
  struct cache {
    uint8_t* block = nullptr;
    int64_t first = -1;
    int64_t last = -2;
  };
  void dropcaches() {
    rcache_ = cache();
    wcache_ = cache();
  }
  bool copyin(const void* src, int64_t count, int64_t pos);  // within the length, block by block
  bool insertraw(const uint8_t* src, int64_t count, int64_t pos);
  void updatesizes();
  void growto(int64_t n);

  std::vector<uint8_t*> blocks_;  // block table: slot i holds block i (nil when not allocated)
  int64_t length_ = 0;
  int64_t allocated_ = 0;
  int64_t capacity_ = 0;
  int64_t memuse_ = 0;
  cache rcache_, wcache_;
};

// Hands `count` bytes of a paged string, from byte `from` on, to put(bytes, n, done) block by block
// in order (`done` bytes handed before); stops where a block is missing or put answers false.
// Answers the number of bytes handed over.
template <class F>
int64_t str__eachpage(tobjectex* paged, int64_t from, int64_t count, F put) {
  int64_t done = 0;
  while (done < count) {
    void* blk = nullptr;
    int64_t first = -1, last = -2;
    if (!mem__blockof(paged, blk, first, last, from + done)) break;
    const int64_t at = from + done;
    const int64_t take = std::min(last - at + 1, count - done);
    if (!put(static_cast<const uint8_t*>(blk) + (at - first), take, done)) break;
    done += take;
  }
  return done;
}

// The frame both string kinds insert another string's range in: nothing to do (success) for no
// string or the string itself; false for a range wholly outside the other's content; otherwise the
// range clamped into it and insert(other, from, count) does the kind's work. Any exception is a
// failure, and a temporary other string is freed after.
template <class F>
bool str__insertrange(const tstrbase* self, tstrvar other, int64_t from, int64_t to, F insert) {
  tstrbase* o = other.str();
  if (!o || o == self) return true;
  bool ok = true;
  try {
    const int64_t n = o->len64();
    if (n > 0) {
      if (to < from || to < 0 || from >= n) {
        ok = false;
      } else {
        from = std::clamp<int64_t>(from, 0, n - 1);
        to = std::clamp<int64_t>(to, from, n - 1);
        ok = insert(o, from, to - from + 1);
      }
    }
  } catch (...) {
    ok = false;
  }
  if (o->temporary && o->lockcount <= 0) other.freeandnil();
  return ok;
}
