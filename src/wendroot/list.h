// Growable typed arrays: one block of item memory with a count, a capacity, a fixed item size and a
// grow step, slot events, and an optional sort index through which the items are viewed in sorted
// order without moving them. Numeric descendants hold 32-bit integers, bytes and 64-bit integers.
//
// Built in two phases like every counted object: `obj__make<tdynamicinteger>()` (trivial C++
// constructor, then `create()`, which runs the virtual oncreate/defineitem/bufferchanged of the
// real class), freed with `obj__freeandnil`. The lists are not counted as "objectex".
#pragma once
#include <cstdint>

#include "wendroot/obj.h"

class tdynamicinteger;
class tdynamiclist;

// Slot events: (sender list, index); the swap event: (sender list, index a, index b).
using tslotevent = tdelegate<void(tdynamiclist*, int32_t)>;
using tswapevent = tdelegate<void(tdynamiclist*, int32_t, int32_t)>;

class tdynamiclist : public tobjectex {
 public:
  uint8_t* items = nullptr;          // capacity x itemsize bytes of the process heap; nil at capacity 0
  int32_t count = 0;                 // items in use, 0..capacity
  int32_t growstep = 200;            // automatic growth step in items, at least 1
  int32_t maxcapacity = 2147483647;  // 2147483647 div itemsize - 1 after the first resize
  int32_t itemsize = 1;              // bytes per item, at least 1
  int32_t capacity = 0;              // items the memory holds
  bool fixedsize = false;            // the subclass fixed the item size; later resizes keep it
  bool ownssort = true;              // the list frees its sort index
  tdynamicinteger* sortindex = nullptr;
  tslotevent onnewslot;   // each slot gained by growth
  tslotevent onfreeslot;  // each slot lost by shrinking
  tswapevent onswap;      // when set, exchanges two items instead of the byte-wise exchange

  const char* classname() const override { return "tdynamiclist"; }
  // Second construction phase: counters, defaults, then oncreate, defineitem and bufferchanged.
  void create();
  // Destruction chain: clear, ondestroy, item memory and owned sort index freed, then counters.
  void destroy() override;
  ~tdynamiclist() override;

  virtual void oncreate() {}
  virtual void ondestroy() {}
  virtual void clear();
  // Grows the capacity (in whole grow steps) so that the index fits; true when it does.
  virtual bool makeroom(int32_t index);
  virtual void newslot(tdynamiclist* sender, int32_t index);
  virtual void freeslot(tdynamiclist* sender, int32_t index);
  // The core allocator.
  virtual bool resize(int32_t newcount, int32_t newcapacity, int32_t newitemsize, bool events);
  // Moves the items from index on by distance, by swaps over the whole capacity (a rotation).
  virtual bool shift(int32_t index, int32_t distance);
  virtual void defineitem();
  virtual void bufferchanged() {}
  virtual void sortitems(bool /*ascending*/) {}

  void setgrowstep(int32_t step);
  bool setshape(int32_t newcount, int32_t newcapacity, int32_t newitemsize);
  bool setcount(int32_t n);
  bool setcapacity(int32_t n);
  bool setexact(int32_t n);
  bool swap(int32_t a, int32_t b);
  // Calls a slot operation of the list for each index from..to in rising order.
  bool firerange(int32_t from, int32_t to, void (tdynamiclist::*handler)(tdynamiclist*, int32_t));
  void resetsort();
  void sort(bool ascending);
  // The item index at a sort position (the position itself without a sort index).
  int32_t sortedindex(int32_t position);

 private:
  bool destroyed_ = false;
};

// 32-bit integer items; also the sort index of every list.
class tdynamicinteger : public tdynamiclist {
 public:
  int32_t* value = nullptr;  // typed view of the items

  const char* classname() const override { return "tdynamicinteger"; }
  void create();
  void destroy() override;
  void defineitem() override;
  void bufferchanged() override;
  void sortitems(bool ascending) override;

  int32_t getitem(int32_t index) const;
  void setitem(int32_t index, int32_t v);
};

// Byte items, with a byte view and a 32-bit view of the same memory.
class tdynamicbyte : public tdynamiclist {
 public:
  uint8_t* value = nullptr;
  int32_t* ints = nullptr;

  const char* classname() const override { return "tdynamicbyte"; }
  void create();
  void destroy() override;
  void defineitem() override;
  void bufferchanged() override;
  void sortitems(bool ascending) override;
};

// Signed 64-bit items: the hash lists of the name stores.
class tdynamiccomp : public tdynamiclist {
 public:
  int64_t* value = nullptr;

  const char* classname() const override { return "tdynamiccomp"; }
  void create();
  void destroy() override;
  void defineitem() override;
  void bufferchanged() override;
  void sortitems(bool ascending) override;

  int64_t getitem(int32_t index) const;
  void setitem(int32_t index, int64_t v);
  // First index at or after from (within the count) whose item equals v; -1 when none.
  int32_t find(int32_t from, int64_t v) const;
};

// The list sort: a recursive quicksort over positions L..R of a sort index, `less(a, b)` comparing
// the items at item indexes a and b. Not stable; the order of equal items follows from its steps,
// which callers rely on, so every list sorts through it.
template <class Less>
void list__quicksort(int32_t* idx, int32_t l, int32_t r, const Less& less) {
  while (true) {
    int32_t i = l, j = r;
    const int32_t p = idx[static_cast<int32_t>((static_cast<int64_t>(l) + r) / 2)];
    do {
      while (less(idx[i], p)) ++i;
      while (less(p, idx[j])) --j;
      if (i <= j) {
        const int32_t t = idx[i];
        idx[i] = idx[j];
        idx[j] = t;
        ++i;
        --j;
      }
    } while (i <= j);
    // The two ranges are independent, so recursing into the smaller one and looping on the larger
    // gives the same order with a stack depth bounded by log2 of the count.
    if (j - l < r - i) {
      if (l < j) list__quicksort(idx, l, j, less);
      if (i >= r) return;
      l = i;
    } else {
      if (i < r) list__quicksort(idx, i, r, less);
      if (l >= j) return;
      r = j;
    }
  }
}
