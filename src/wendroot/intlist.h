// Paged integer lists: fixed-size slots kept in 8,192-byte blocks instead of one contiguous block,
// so a list of a million slots never needs one large allocation or a copy when it grows. A table
// block holds one pointer per data block (8 bytes each: at most 1,024 data blocks).
//
// Built with obj__make<tintlist64>(), freed with obj__freeandnil.
#pragma once
#include <cstdint>

#include "wendroot/obj.h"

// The shared machinery; slotbytes is 4 (tintlist32) or 8 (tintlist64).
class tintlistpaged : public tobjectex {
 public:
  void destroy() override;
  ~tintlistpaged() override;
  bool memblockof(int64_t index, void*& block, int64_t& first, int64_t& last) override;

  // Sets the number of slots (clamped to 0..maximum count). Growth only adds zero-filled blocks;
  // when a block cannot be had, the blocks added by this call are given back, the count stays as
  // it was and the result is false.
  bool setcount(int32_t n);
  void clear() { setcount(0); }

  // The data block that holds the slot, the first slot index it covers and its last (cut to
  // count - 1). False with nil, -1 and -2 when the index is outside the list or has no block.
  bool blockof(int32_t index, void*& block, int32_t& first, int32_t& last);
  bool blockof64(void*& block, int64_t& first, int64_t& last, int64_t index);

  int32_t count() const { return count_; }
  int32_t blocks() const { return blocks_; }
  int32_t blockbytes() const { return 8192; }
  int32_t maxblocks() const { return 8192 / 8; }
  int32_t slotsperblock() const { return 8192 / slotbytes_; }
  int32_t maxcount() const { return slotsperblock() * maxblocks(); }
  // Bytes held: block bytes x (blocks + 1), the extra block being the table; 0 without a table.
  int64_t allocsize() const { return table_ ? static_cast<int64_t>(8192) * (blocks_ + 1) : 0; }

 protected:
  void setup(int32_t slotbytes);
  // The slot's address for reading (nil outside the list or in a missing block) and for writing
  // (the count raised to index + 1 first; nil at or beyond the maximum count).
  uint8_t* readslot(int32_t index);
  uint8_t* writeslot(int32_t index);

 private:
  void dropcaches();
  void** table_ = nullptr;
  int32_t slotbytes_ = 8;
  int32_t count_ = 0;
  int32_t blocks_ = 0;
  uint8_t* rblock_ = nullptr;
  int32_t rfirst_ = -1, rlast_ = -2;
  uint8_t* wblock_ = nullptr;
  int32_t wfirst_ = -1, wlast_ = -2;
  bool destroyed_ = false;
};

// 8-byte slots, 1,024 per block, at most 1,048,576. The integer accessors move the low 32 bits
// (the high half stays 0); the pointer accessors keep the whole pointer.
class tintlist64 : public tintlistpaged {
 public:
  const char* classname() const override { return "tintlist64"; }
  void create();
  void destroy() override;

  bool ensure(int32_t n);
  int32_t getitem(int32_t index);
  void setitem(int32_t index, int32_t value);
  void* getptr(int32_t index);
  void setptr(int32_t index, void* value);
};

// 4-byte slots, 2,048 per block, at most 2,097,152.
class tintlist32 : public tintlistpaged {
 public:
  const char* classname() const override { return "tintlist32"; }
  void create();
  void destroy() override;

  int32_t getitem(int32_t index);
  void setitem(int32_t index, int32_t value);
};
