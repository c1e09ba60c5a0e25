/*
 * Stores fixed-size slots in separately allocated blocks reached through one table of pointers. An
 * index is divided by the slots per block to find its block, and the last block found is
 * remembered, once for reading and once for writing, so runs of neighbouring indexes skip the
 * look-up. Writing past the end grows the list, while reading there yields 0 or nil. The typed
 * classes must run create first, because the slot size set there decides all the index arithmetic.
 */
#include "wendroot/intlist.h"

#include <cstring>

#include "wendroot/mem.h"
#include "wendroot/track.h"

// ---------------------------------------------------------------------------------------------
// tintlistpaged

void tintlistpaged::setup(int32_t slotbytes) {
  slotbytes_ = slotbytes;
  table_ = nullptr;
  count_ = 0;
  blocks_ = 0;
  dropcaches();
}

// First -1 with last -2 is an empty range that no index can fall into, so the next access has to
// look its block up again.
void tintlistpaged::dropcaches() {
  rblock_ = nullptr;
  rfirst_ = -1;
  rlast_ = -2;
  wblock_ = nullptr;
  wfirst_ = -1;
  wlast_ = -2;
}

void tintlistpaged::destroy() {
  if (destroyed_) return;
  destroyed_ = true;
  setcount(0);
  tobjectex::destroy();
}

tintlistpaged::~tintlistpaged() {
  // Normally the destroy chain has emptied the list already.
  if (table_) {
    // The whole table is walked, not just blocks_ entries, which works because a new table is
    // zeroed and unused entries stay nil.
    for (int32_t i = 0; i < maxblocks(); ++i)
      if (table_[i]) mem__free(table_[i]);
    void* t = table_;
    mem__free(t);
    table_ = nullptr;
  }
}

bool tintlistpaged::setcount(int32_t n) {
  if (n < 0) n = 0;
  if (n > maxcount()) n = maxcount();
  if (n == count_) return true;
  const int32_t spb = slotsperblock();
  // Rounds up to whole blocks: with 8-byte slots, 1,024 slots need 1 block and 1,025 need 2.
  int32_t d = n / spb + (n % spb ? 1 : 0);
  if (d > maxblocks()) d = maxblocks();
  // The caches cover ranges cut to the count, so any change of the count invalidates them.
  dropcaches();
  if (d != blocks_) {
    if (d > blocks_) {
      if (!table_) {
        void* t = mem__newblock();
        if (!t) return false;
        mem__zeroblock(t);
        table_ = static_cast<void**>(t);
      }
      for (int32_t i = blocks_; i < d; ++i) {
        if (table_[i]) continue;
        void* b = mem__newblock();
        if (!b) {
          // Give back what this call added: a list never claims slots it has no memory for.
          for (int32_t k = i - 1; k >= blocks_; --k) mem__free(table_[k]);
          // The table goes too when the list had no blocks before this call; otherwise it still
          // serves the older blocks.
          if (blocks_ < 1) {
            void* t = table_;
            mem__free(t);
            table_ = nullptr;
          }
          return false;
        }
        mem__zeroblock(b);
        table_[i] = b;
      }
    } else {
      for (int32_t i = blocks_ - 1; i >= d; --i)
        if (table_ && table_[i]) mem__free(table_[i]);
      // An empty list keeps no memory at all, so the table is freed after its last block.
      if (n < 1 && table_) {
        void* t = table_;
        mem__free(t);
        table_ = nullptr;
      }
    }
    blocks_ = d;
  }
  // The count is raised last, once a block stands behind each new slot.
  count_ = n;
  return true;
}

bool tintlistpaged::blockof(int32_t index, void*& block, int32_t& first, int32_t& last) {
  block = nullptr;
  first = -1;
  last = -2;
  if (index < 0 || index >= count_ || !table_) return false;
  const int32_t spb = slotsperblock();
  const int32_t b = index / spb;
  if (b >= maxblocks() || !table_[b]) return false;
  block = table_[b];
  // With 1,024 slots per block and a count of 3,000, index 2,500 lies in block 2, which starts at
  // 2,048; its last slot, 3,071, is cut to 2,999.
  first = b * spb;
  last = first + spb - 1;
  if (last > count_ - 1) last = count_ - 1;
  return true;
}

bool tintlistpaged::blockof64(void*& block, int64_t& first, int64_t& last, int64_t index) {
  block = nullptr;
  first = -1;
  last = -2;
  // Rejected before the cast below, which would otherwise turn a large index into a different,
  // possibly valid one.
  if (index < 0 || index > 2147483647) return false;
  int32_t f = -1, l = -2;
  if (!blockof(static_cast<int32_t>(index), block, f, l)) return false;
  first = f;
  last = l;
  return true;
}

bool tintlistpaged::memblockof(int64_t index, void*& block, int64_t& first, int64_t& last) {
  return blockof64(block, first, last, index);
}

uint8_t* tintlistpaged::readslot(int32_t index) {
  if (index >= rfirst_ && index <= rlast_ && rblock_)
    return rblock_ + static_cast<int64_t>(index - rfirst_) * slotbytes_;
  void* b = nullptr;
  int32_t f = -1, l = -2;
  // A failed look-up returns before the cache is touched, so the block remembered earlier stays
  // usable.
  if (!blockof(index, b, f, l)) return nullptr;
  rblock_ = static_cast<uint8_t*>(b);
  rfirst_ = f;
  rlast_ = l;
  return rblock_ + static_cast<int64_t>(index - f) * slotbytes_;
}

uint8_t* tintlistpaged::writeslot(int32_t index) {
  if (index >= wfirst_ && index <= wlast_ && wblock_)
    return wblock_ + static_cast<int64_t>(index - wfirst_) * slotbytes_;
  if (index < 0 || index >= maxcount()) return nullptr;
  // Growth has to come before the look-up: setcount drops both caches, and blockof refuses an
  // index at or above the count.
  if (index >= count_ && !setcount(index + 1)) return nullptr;
  void* b = nullptr;
  int32_t f = -1, l = -2;
  if (!blockof(index, b, f, l)) return nullptr;
  wblock_ = static_cast<uint8_t*>(b);
  wfirst_ = f;
  wlast_ = l;
  return wblock_ + static_cast<int64_t>(index - f) * slotbytes_;
}

// ---------------------------------------------------------------------------------------------
// tintlist64 and tintlist32

void tintlist64::create() {
  setup(8);
  if (classis("tintlist64")) track__add(track__intlist64, 1);
}

void tintlist64::destroy() {
  // Asked before the base destroy runs, so the counter is lowered on the same answer that raised
  // it in create.
  const bool mine = classis("tintlist64");
  tintlistpaged::destroy();
  if (mine) track__add(track__intlist64, -1);
}

// Grows but does not shrink; a list that is already long enough is left alone.
bool tintlist64::ensure(int32_t n) {
  if (count() < n) setcount(n);
  return count() >= n;
}

int32_t tintlist64::getitem(int32_t index) {
  const uint8_t* p = readslot(index);
  if (!p) return 0;
  uint32_t v = 0;
  // Put together from the highest byte down, so the result does not depend on the machine's byte
  // order.
  for (int k = 3; k >= 0; --k) v = (v << 8) | p[k];
  return static_cast<int32_t>(v);
}

void tintlist64::setitem(int32_t index, int32_t value) {
  uint8_t* p = writeslot(index);
  if (!p) return;
  const uint32_t v = static_cast<uint32_t>(value);
  for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
  // Clears what a pointer stored earlier in this slot may have left in the upper half: -1 is kept
  // as FF FF FF FF 00 00 00 00.
  for (int k = 4; k < 8; ++k) p[k] = 0;
}

void* tintlist64::getptr(int32_t index) {
  const uint8_t* p = readslot(index);
  if (!p) return nullptr;
  void* v = nullptr;
  // Copied as bytes, so the slot need not be treated as a pointer object in place.
  std::memcpy(&v, p, sizeof(v));
  return v;
}

void tintlist64::setptr(int32_t index, void* value) {
  uint8_t* p = writeslot(index);
  if (!p) return;
  std::memcpy(p, &value, sizeof(value));
}

void tintlist32::create() {
  setup(4);
  if (classis("tintlist32")) track__add(track__intlist32, 1);
}

void tintlist32::destroy() {
  const bool mine = classis("tintlist32");
  tintlistpaged::destroy();
  if (mine) track__add(track__intlist32, -1);
}

int32_t tintlist32::getitem(int32_t index) {
  const uint8_t* p = readslot(index);
  if (!p) return 0;
  uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = (v << 8) | p[k];
  return static_cast<int32_t>(v);
}

void tintlist32::setitem(int32_t index, int32_t value) {
  uint8_t* p = writeslot(index);
  if (!p) return;
  const uint32_t v = static_cast<uint32_t>(value);
  // Four bytes fill the slot here, so unlike the 8-byte list there is no upper half to clear.
  for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
}
