/*
 * Manages a growable block of equal-sized slots, on which the integer, byte and 64-bit lists lay a
 * typed pointer. Size changes go through resize, which calls bufferchanged when the block moves so
 * that the typed pointer follows it. Capacity counts the slots that exist and count those in use;
 * slot events and swaps work on capacity. Sorting leaves the items in place and reorders a
 * separate list of indexes, which must be rebuilt by another sort after the items change.
 */
#include "wendroot/list.h"

#include <cstring>

#include "wendroot/mem.h"
#include "wendroot/num.h"
#include "wendroot/track.h"

// ---------------------------------------------------------------------------------------------
// tdynamiclist

void tdynamiclist::create() {
  if (classis("tdynamiclist")) track__add(track__dynlist, 1);
  sortindex = nullptr;
  items = nullptr;
  fixedsize = false;
  capacity = 0;
  count = 0;
  itemsize = 1;
  maxcapacity = 2147483647;
  growstep = 200;
  ownssort = true;
  oncreate();
  // The fields above must be set before this virtual call, in which a typed list fixes its item
  // size. The bufferchanged call after it gives the typed pointer a defined value even while the
  // list is empty.
  defineitem();
  bufferchanged();
}

void tdynamiclist::destroy() {
  if (destroyed_) return;
  destroyed_ = true;
  try {
    // Runs while the memory and the handlers still exist, since emptying reports each slot through
    // freeslot. Exceptions are swallowed here and below so that the memory is still freed.
    clear();
  } catch (...) {
  }
  try {
    ondestroy();
  } catch (...) {
  }
  if (items) {
    void* p = items;
    mem__heapfree(p);
    items = nullptr;
  }
  capacity = 0;
  count = 0;
  // An index list supplied from outside, with ownssort false, is only forgotten, not freed.
  if (ownssort && sortindex) obj__freeandnil(sortindex);
  sortindex = nullptr;
  if (classis("tdynamiclist")) track__add(track__dynlist, -1);
  tobjectex::destroy();
}

tdynamiclist::~tdynamiclist() {
  // Normally the destroy chain has run; this only keeps memory from leaking when it has not.
  if (items) {
    void* p = items;
    mem__heapfree(p);
    items = nullptr;
  }
  if (!destroyed_ && ownssort && sortindex) obj__freeandnil(sortindex);
}

// Dropping the capacity to 0 also brings the count down to 0, because resize limits count to
// capacity.
void tdynamiclist::clear() { setcapacity(0); }

bool tdynamiclist::makeroom(int32_t index) {
  if (index < capacity) return true;
  const int64_t step = num__nozero(2000101, growstep);
  // Rounds up to the next multiple of the step that leaves room for the index: with a step of 200,
  // index 450 gives 600 and index 200 gives 400.
  int64_t c = (static_cast<int64_t>(index) / step + 1) * step;
  if (c > 2147483647) c = 2147483647;
  // The allocator reports success even when the memory could not grow; the caller needs the slot.
  return resize(count, static_cast<int32_t>(c), itemsize, true) && index < capacity;
}

void tdynamiclist::newslot(tdynamiclist* sender, int32_t index) {
  if (onnewslot) onnewslot(sender, index);
}

void tdynamiclist::freeslot(tdynamiclist* sender, int32_t index) {
  if (onfreeslot) onfreeslot(sender, index);
}

// Sets item size, capacity and count together, in that order of dependence. True means that no
// exception occurred, not that the memory was obtained: after a failed growth the capacity is the
// old one, so callers that need the room compare capacity or count afterwards.
bool tdynamiclist::resize(int32_t newcount, int32_t newcapacity, int32_t newitemsize, bool events) {
  try {
    // Once fixedsize is set, the requested item size is ignored, so a typed list cannot be given
    // slots of another width.
    const int32_t s = fixedsize ? itemsize : (newitemsize < 1 ? 1 : newitemsize);
    // Keeps item size x capacity within 32 bits: 4-byte items allow 2147483647 / 4 - 1 =
    // 536,870,910 slots.
    const int32_t m = 2147483647 / num__nozero(2000102, s) - 1;
    const int32_t c = num__clamp(newcapacity, 0, m);
    const int32_t oldc = num__clamp(capacity, 0, m);
    maxcapacity = m;
    if (c > oldc) {
      void* res = nullptr;
      if (mem__heapresizez(items, true, res, static_cast<int64_t>(s) * c) && res) {
        const bool moved = res != items;
        items = static_cast<uint8_t*>(res);
        itemsize = s;
        capacity = c;
        // Must come before the newslot events, whose handlers may already use the typed pointer.
        if (moved) bufferchanged();
        if (events)
          for (int32_t i = oldc; i < c; ++i) newslot(this, i);
      } else {
        // The memory stays as it was; so do the capacity and the items.
        if (res && res != items) items = static_cast<uint8_t*>(res);
        capacity = oldc;
      }
    } else if (c < oldc) {
      // The events fire before the block shrinks, while the slots being given up can still be
      // read.
      if (events)
        for (int32_t i = c; i < oldc; ++i) freeslot(this, i);
      void* res = nullptr;
      if (mem__heapresizez(items, true, res, static_cast<int64_t>(s) * c)) {
        const bool moved = res != items;
        items = static_cast<uint8_t*>(res);
        capacity = c;
        if (moved) bufferchanged();
      } else {
        // A shrink that fails keeps the larger block, which still holds every remaining item.
        capacity = c;
      }
    }
    itemsize = s;
    // A count above the capacity actually reached is cut down to it.
    count = num__clamp(newcount, 0, capacity);
    return true;
  } catch (...) {
    if (count > capacity) count = capacity;
    return false;
  }
}

// Moves the slots from index on by swapping, so displaced slots change places instead of being
// overwritten. With five slots a b c d e, shift(1, 2) gives a d e b c, and shift(2, -1) gives a c
// d e b.
bool tdynamiclist::shift(int32_t index, int32_t distance) {
  try {
    const int32_t cap = capacity;
    if (distance > 0) {
      if (static_cast<int64_t>(index) + distance > cap - 1) return false;
      // Runs from the top down, so each slot is moved out before a lower one is swapped into its
      // place.
      for (int32_t k = cap - 1; k >= index + distance; --k) swap(k, k - distance);
    } else if (distance < 0) {
      if (index > cap - 1) return false;
      // A swap with a negative index does nothing, so the walk may start at 0.
      for (int32_t k = index < 0 ? 0 : index; k <= cap - 1; ++k) swap(k, k + distance);
    }
    return true;
  } catch (...) {
    return false;
  }
}

void tdynamiclist::defineitem() { resize(0, 0, 1, false); }

void tdynamiclist::setgrowstep(int32_t step) { growstep = step < 1 ? 1 : step; }

bool tdynamiclist::setshape(int32_t newcount, int32_t newcapacity, int32_t newitemsize) {
  return resize(newcount, newcapacity, newitemsize, true);
}

bool tdynamiclist::setcount(int32_t n) { return setshape(n, capacity, itemsize); }

bool tdynamiclist::setcapacity(int32_t n) { return setshape(count, n, itemsize); }

bool tdynamiclist::setexact(int32_t n) {
  if (n < 0) n = 0;
  setshape(n, n, itemsize);
  // resize can return true without having found the memory, so the real figures are compared.
  return count == n && capacity == n;
}

bool tdynamiclist::swap(int32_t a, int32_t b) {
  // Bounded by capacity rather than count, because shift also moves slots that are not in use yet.
  if (a < 0 || b < 0 || a >= capacity || b >= capacity) return false;
  // A handler takes over the exchange completely; the byte swap below is then skipped.
  if (onswap) {
    try {
      onswap(this, a, b);
      return true;
    } catch (...) {
      return false;
    }
  }
  if (a == b || !items) return true;
  uint8_t* pa = items + static_cast<int64_t>(a) * itemsize;
  uint8_t* pb = items + static_cast<int64_t>(b) * itemsize;
  for (int32_t i = 0; i < itemsize; ++i) {
    const uint8_t t = pa[i];
    pa[i] = pb[i];
    pb[i] = t;
  }
  return true;
}

bool tdynamiclist::firerange(int32_t from, int32_t to, void (tdynamiclist::*handler)(tdynamiclist*, int32_t)) {
  if (from < 0 || to < 0 || to < from || !handler) return false;
  try {
    for (int32_t i = from; i <= to; ++i) {
      (this->*handler)(this, i);
      // Leaves before ++i could overflow when the range ends at the largest 32-bit value.
      if (i == 2147483647) break;
    }
    return true;
  } catch (...) {
    return false;
  }
}

// Fills the index list with 0, 1, 2 and so on, the unsorted order from which each sort starts. An
// index list that is already attached is reused.
void tdynamiclist::resetsort() {
  if (!sortindex) {
    sortindex = obj__make<tdynamicinteger>();
    ownssort = true;
    if (!sortindex) return;
  }
  sortindex->setcapacity(capacity);
  sortindex->setcount(count);
  for (int32_t i = 0; i < sortindex->count; ++i) sortindex->value[i] = i;
}

void tdynamiclist::sort(bool ascending) {
  try {
    resetsort();
    // The lengths are compared because the index list may have failed to grow; sortitems would
    // otherwise run past its end.
    if (count > 0 && sortindex && sortindex->count == count) sortitems(ascending);
  } catch (...) {
  }
}

int32_t tdynamiclist::sortedindex(int32_t position) {
  // Positions past the sorted part, such as items added since the last sort, stand for themselves.
  if (!sortindex || position >= sortindex->count) return position;
  return sortindex->getitem(position);
}

// ---------------------------------------------------------------------------------------------
// Numeric lists

namespace {

// Sorts the list's sort index by the typed items.
template <class T>
void list__sortvalues(tdynamiclist* list, const T* v, bool ascending) {
  if (!list->sortindex || !v || list->count <= 0) return;
  int32_t* idx = list->sortindex->value;
  const int32_t r = list->count - 1;
  if (ascending)
    list__quicksort(idx, 0, r, [v](int32_t a, int32_t b) { return v[a] < v[b]; });
  else
    list__quicksort(idx, 0, r, [v](int32_t a, int32_t b) { return v[a] > v[b]; });
}

}  // namespace

void tdynamicinteger::create() {
  tdynamiclist::create();
  if (classis("tdynamicinteger")) track__add(track__dynint, 1);
}

void tdynamicinteger::destroy() {
  // Taken before the base destroy, to match the test made in create.
  const bool mine = classis("tdynamicinteger");
  tdynamiclist::destroy();
  if (mine) track__add(track__dynint, -1);
}

void tdynamicinteger::defineitem() {
  // The lock is lifted for one resize; with it on, the width would stay at the 1 byte set by the
  // base create. Locking again makes later size requests keep 4 bytes.
  fixedsize = false;
  resize(0, 0, 4, false);
  fixedsize = true;
}

// The pointer is a copy of items with another type and would point into freed memory if a moved
// block did not refresh it.
void tdynamicinteger::bufferchanged() { value = reinterpret_cast<int32_t*>(items); }

void tdynamicinteger::sortitems(bool ascending) {
  try {
    list__sortvalues<int32_t>(this, value, ascending);
  } catch (...) {
  }
}

int32_t tdynamicinteger::getitem(int32_t index) const {
  // Limited by count, so a slot that is allocated but not in use reads as 0.
  if (index < 0 || index >= count || !value) return 0;
  return value[index];
}

void tdynamicinteger::setitem(int32_t index, int32_t v) {
  if (index < 0) return;
  // Without room the value is dropped silently. Capacity ends at 536,870,910 here, so index + 1
  // below cannot overflow.
  if (index >= capacity && !makeroom(index)) return;
  // Writing beyond the end takes in the slots between: index 9 in a list of 3 makes the count 10.
  if (count < index + 1) count = index + 1;
  value[index] = v;
}

void tdynamicbyte::create() {
  tdynamiclist::create();
  if (classis("tdynamicbyte")) track__add(track__dynbyte, 1);
}

void tdynamicbyte::destroy() {
  const bool mine = classis("tdynamicbyte");
  tdynamiclist::destroy();
  if (mine) track__add(track__dynbyte, -1);
}

void tdynamicbyte::defineitem() {
  fixedsize = false;
  resize(0, 0, 1, false);
  fixedsize = true;
}

void tdynamicbyte::bufferchanged() {
  // Both pointers show the same bytes: ints[1] covers value[4] to value[7].
  value = items;
  ints = reinterpret_cast<int32_t*>(items);
}

void tdynamicbyte::sortitems(bool ascending) {
  try {
    // Compared as unsigned bytes, so 200 sorts after 100 and not as a negative number.
    list__sortvalues<uint8_t>(this, value, ascending);
  } catch (...) {
  }
}

void tdynamiccomp::create() {
  tdynamiclist::create();
  if (classis("tdynamiccomp")) track__add(track__dyncomp, 1);
}

void tdynamiccomp::destroy() {
  const bool mine = classis("tdynamiccomp");
  tdynamiclist::destroy();
  if (mine) track__add(track__dyncomp, -1);
}

void tdynamiccomp::defineitem() {
  fixedsize = false;
  // With 8-byte items the limit worked out in resize falls to 268,435,454 slots.
  resize(0, 0, 8, false);
  fixedsize = true;
}

void tdynamiccomp::bufferchanged() { value = reinterpret_cast<int64_t*>(items); }

void tdynamiccomp::sortitems(bool ascending) {
  try {
    list__sortvalues<int64_t>(this, value, ascending);
  } catch (...) {
  }
}

int64_t tdynamiccomp::getitem(int32_t index) const {
  if (index < 0 || index >= count || !value) return 0;
  return value[index];
}

void tdynamiccomp::setitem(int32_t index, int64_t v) {
  if (index < 0) return;
  if (index >= capacity && !makeroom(index)) return;
  if (count < index + 1) count = index + 1;
  value[index] = v;
}

// Searches in item order, ignoring any sort index. To find repeats, call again with the last
// result + 1; when that equals the count, the range test returns -1 and ends the search.
int32_t tdynamiccomp::find(int32_t from, int64_t v) const {
  if (from < 0 || from >= count || !value) return -1;
  for (int32_t i = from; i < count; ++i)
    if (value[i] == v) return i;
  return -1;
}
