/*
 * Keeps texts and byte strings in lists whose slots own separately allocated cells, and builds
 * hashed name lookup on top. The cells are made and released in the newslot, freeslot and resize
 * overrides, while bufferchanged keeps the typed view on the current buffer. Name stores search a
 * parallel list of hashes first and then compare the names themselves, so every change must reach
 * both lists at the same index. Most failures and exceptions end quietly in an empty result, -1 or
 * an unchanged list, which is why the adding methods read back what they stored.
 */
#include "wendroot/textlist.h"

#include "wendroot/hash.h"
#include "wendroot/lines.h"
#include "wendroot/mem.h"
#include "wendroot/str.h"
#include "wendroot/track.h"
#include "wendroot/txt.h"

// ---------------------------------------------------------------------------------------------
// tdynamicstring

void tdynamicstring::create() {
  tdynamiclist::create();
  if (classis("tdynamicstring")) track__add(track__dynstr, 1);
}

void tdynamicstring::destroy() {
  // Asked before the base destroy runs, so that the count is lowered on the same answer whatever
  // state the object is in afterwards.
  const bool mine = classis("tdynamicstring");
  tdynamiclist::destroy();
  if (mine) track__add(track__dynstr, -1);
}

void tdynamicstring::newslot(tdynamiclist* sender, int32_t index) {
  // The text is made before the base method runs, and freeslot calls the base before releasing it,
  // so the base sees a filled slot both times. A cell that already has a text keeps it.
  if (value && index >= 0 && index < capacity && !value[index]) mem__newpstring(value[index]);
  tdynamiclist::newslot(sender, index);
}

void tdynamicstring::freeslot(tdynamiclist* sender, int32_t index) {
  tdynamiclist::freeslot(sender, index);
  if (value && index >= 0 && index < capacity && value[index]) mem__freepstring(value[index]);
}

void tdynamicstring::releasetexts(int32_t from, int32_t to) {
  // Both ends are inclusive, and a range with from above to does nothing.
  for (int32_t i = from; i <= to && value; ++i)
    if (value[i]) mem__freepstring(value[i]);
}

bool tdynamicstring::resize(int32_t newcount, int32_t newcapacity, int32_t newitemsize, bool events) {
  // The slots own their texts: a shrink without events still releases them, so nothing leaks.
  if (!events && newcapacity < capacity) releasetexts(newcapacity < 0 ? 0 : newcapacity, capacity - 1);
  // Has to follow the release: once the base has cut the buffer, the pointers in the lost slots
  // can't be reached.
  return tdynamiclist::resize(newcount, newcapacity, newitemsize, events);
}

void tdynamicstring::defineitem() {
  fixedsize = false;
  // Empties the list and sets the item size to one pointer; fixedsize is lifted for this call
  // alone.
  resize(0, 0, static_cast<int32_t>(sizeof(std::string*)), false);
  fixedsize = true;
}

// value is only a view of items and owns no memory. If it weren't refreshed when the buffer moves,
// getitem and setitem would go through a stale pointer.
void tdynamicstring::bufferchanged() { value = reinterpret_cast<std::string**>(items); }

void tdynamicstring::sortitems(bool ascending) {
  try {
    // Only the numbers in sortindex are reordered, the texts stay in their slots: for items "b",
    // "a" an ascending sort leaves 1, 0. Both comparisons are strict, so equal texts are never
    // reported as being before each other.
    if (!sortindex || count <= 0) return;
    std::string** v = value;
    static const std::string none;
    auto at = [v](int32_t i) -> const std::string& { return v[i] ? *v[i] : none; };
    if (ascending)
      list__quicksort(sortindex->value, 0, count - 1,
                      [&](int32_t a, int32_t b) { return txt__compare(at(a), at(b)) < 0; });
    else
      list__quicksort(sortindex->value, 0, count - 1,
                      [&](int32_t a, int32_t b) { return txt__compare(at(a), at(b)) > 0; });
  } catch (...) {
  }
}

std::string tdynamicstring::getitem(int32_t index) const {
  if (index < 0 || index >= count || !value || !value[index]) return std::string();
  return *value[index];
}

void tdynamicstring::setitem(int32_t index, const std::string& text) {
  try {
    if (index < 0) return;
    if (index >= capacity && !makeroom(index)) return;
    if (!value[index]) {
      mem__newpstring(value[index]);
      if (!value[index]) return;
    }
    // Raised only once the cell exists, so a failed allocation leaves the count alone. Writing
    // index 7 of a 3-item list makes the count 8, and items 3 to 6 show whatever their cells
    // already hold.
    if (count < index + 1) count = index + 1;
    *value[index] = text;
  } catch (...) {
  }
}

std::string tdynamicstring::getsorted(int32_t position) { return getitem(sortedindex(position)); }

void tdynamicstring::setsorted(int32_t position, const std::string& text) { setitem(sortedindex(position), text); }

std::string tdynamicstring::text() const {
  std::string out;
  try {
    for (int32_t i = 0; i < count; ++i) {
      if (value[i]) out += *value[i];
      out += "\r\n";
    }
  } catch (...) {
    // A failure part way gives an empty text, not a truncated one.
    out.clear();
  }
  return out;
}

std::string tdynamicstring::sortedtext() {
  std::string out;
  try {
    for (int32_t i = 0; i < count; ++i) {
      out += getsorted(i);
      out += "\r\n";
    }
  } catch (...) {
    out.clear();
  }
  return out;
}

void tdynamicstring::settext(const std::string& text) {
  clear();
  try {
    // The length goes to txt__nextline as a 32-bit number, so anything past 2147483647 bytes is
    // left out. Each line is stored at the current count, which appends it; setitem is virtual, so
    // a name list filled this way gets its hashes too.
    const int32_t n = static_cast<int32_t>(text.size() > 2147483647u ? 2147483647u : text.size());
    int32_t pos = 1;
    std::string line;
    while (txt__nextline(text, line, n, pos)) setitem(count, line);
  } catch (...) {
  }
}

// ---------------------------------------------------------------------------------------------
// tdynamicname

void tdynamicname::create() {
  tdynamicstring::create();
  if (classis("tdynamicname")) track__add(track__dynname, 1);
}

void tdynamicname::destroy() {
  const bool mine = classis("tdynamicname");
  tdynamicstring::destroy();
  if (mine) track__add(track__dynname, -1);
}

void tdynamicname::oncreate() { hashes = obj__make<tdynamiccomp>(); }

void tdynamicname::ondestroy() {
  if (hashes) obj__freeandnil(hashes);
}

bool tdynamicname::resize(int32_t newcount, int32_t newcapacity, int32_t newitemsize, bool events) {
  const bool a = tdynamicstring::resize(newcount, newcapacity, newitemsize, events);
  // Runs even when the names failed, and keeps the hash list's own item size, since newitemsize
  // describes text pointers. Without a hash list the result is false although the names were
  // resized.
  const bool b = hashes && hashes->resize(newcount, newcapacity, hashes->itemsize, events);
  return a && b;
}

bool tdynamicname::shift(int32_t index, int32_t distance) {
  const bool a = tdynamicstring::shift(index, distance);
  const bool b = hashes && hashes->shift(index, distance);
  return a && b;
}

void tdynamicname::setitem(int32_t index, const std::string& text) {
  tdynamicstring::setitem(index, text);
  // The hash is taken from the stored text, so it must come after the store. If no room could be
  // made for a new index, that index is still outside the count and rehash does nothing.
  rehash(index);
}

void tdynamicname::rehash(int32_t index) {
  if (!hashes || index < 0 || index >= count) return;
  hashes->setitem(index, txt__hash64(getitem(index)));
}

int32_t tdynamicname::find(int32_t from, const std::string& name) {
  try {
    if (from < 0 || from >= count || !hashes) return -1;
    const int64_t h = txt__hash64(name);
    // The hash only proposes candidates. Different names may share one, so each hit is compared as
    // text and the search resumes one slot further on. This relies on names that differ only in
    // case having the same hash.
    int32_t i = hashes->find(from, h);
    while (i >= 0) {
      if (i >= capacity) return -1;
      if (txt__equalnocase(getitem(i), name)) return i;
      // Stops here because i + 1 would overflow.
      if (i == 2147483647) return -1;
      i = hashes->find(i + 1, h);
    }
  } catch (...) {
  }
  return -1;
}

// ---------------------------------------------------------------------------------------------
// tdynamicnamelist

void tdynamicnamelist::create() {
  added = 0;
  tdynamicname::create();
  if (classis("tdynamicnamelist")) track__add(track__dynnamelist, 1);
}

void tdynamicnamelist::destroy() {
  const bool mine = classis("tdynamicnamelist");
  tdynamicname::destroy();
  if (mine) track__add(track__dynnamelist, -1);
}

void tdynamicnamelist::clear() {
  tdynamicname::clear();
  // Only add raises this number; names stored through setitem or settext don't count.
  added = 0;
}

bool tdynamicnamelist::exists(const std::string& name) { return !name.empty() && find(0, name) >= 0; }

bool tdynamicnamelist::add(const std::string& name) {
  if (name.empty() || exists(name)) return false;
  // Looking up the empty name finds a slot to reuse: with "a", "", "b", adding "c" fills slot 1
  // and the count stays 3.
  int32_t i = find(0, std::string());
  if (i < 0) i = count;
  setitem(i, name);
  // setitem returns nothing, so success is judged by reading the name back.
  if (i >= count || getitem(i) != name) return false;  // no room could be made
  ++added;
  return true;
}

// ---------------------------------------------------------------------------------------------
// tdynamicvars

void tdynamicvars::create() {
  if (classis("tdynamicvars")) track__add(track__dynvars, 1);
  hashes = obj__make<tdynamiccomp>();
  names = obj__make<tdynamicstring>();
  values = obj__make<tdynamicstring>();
  setgrowstep(10);
}

void tdynamicvars::destroy() {
  // A second call returns here, so the tracking count is lowered and the base destroy run only
  // once.
  if (destroyed_) return;
  destroyed_ = true;
  const bool mine = classis("tdynamicvars");
  if (hashes) obj__freeandnil(hashes);
  if (names) obj__freeandnil(names);
  if (values) obj__freeandnil(values);
  if (mine) track__add(track__dynvars, -1);
  tobjectex::destroy();
}

void tdynamicvars::clear() {
  if (hashes) hashes->clear();
  if (names) names->clear();
  if (values) values->clear();
}

void tdynamicvars::setgrowstep(int32_t step) {
  if (hashes) hashes->setgrowstep(step);
  if (names) names->setgrowstep(step);
  if (values) values->setgrowstep(step);
}

int32_t tdynamicvars::lookup(const std::string& name, const std::string& value, bool create) {
  int32_t result = -1;
  if (name.empty() || !hashes || !names || !values) return -1;
  try {
    const int64_t h = txt__hash64(name);
    int32_t i = hashes->find(0, h);
    while (i >= 0) {
      if (txt__equalnocase(names->getitem(i), name)) {
        result = i;
        break;
      }
      if (i == 2147483647) break;
      i = hashes->find(i + 1, h);
    }
    if (create) {
      // Kept apart from result, so a new entry that fails to store still returns -1. An existing
      // entry is overwritten in place and keeps its index.
      int32_t at = result;
      if (at < 0) {
        at = hashes->find(0, 0);  // a never-used slot
        if (at < 0) at = hashes->count;
      }
      // All three lists are written at the same index, which is what ties a hash, its name and its
      // value together.
      hashes->setitem(at, h);
      names->setitem(at, name);
      values->setitem(at, value);
      // Only an entry that was really stored counts as made.
      if (hashes->getitem(at) == h && names->getitem(at) == name && values->count > at) result = at;
    }
  } catch (...) {
  }
  return result;
}

int32_t tdynamicvars::indexof(const std::string& name) { return lookup(name, std::string(), false); }

bool tdynamicvars::find(const std::string& name, int32_t& index) {
  index = indexof(name);
  return index >= 0;
}

bool tdynamicvars::exists(const std::string& name) { return indexof(name) >= 0; }

void tdynamicvars::setvalue(const std::string& name, const std::string& value) { lookup(name, value, true); }

// ---------------------------------------------------------------------------------------------
// tdynamicstr8

void tdynamicstr8::create() {
  empty_ = nullptr;
  tdynamiclist::create();
  if (classis("tdynamicstr8")) track__add(track__dynstr8, 1);
}

void tdynamicstr8::destroy() {
  const bool mine = classis("tdynamicstr8");
  tdynamiclist::destroy();
  // The shared empty string sits in no slot, so the slot release doesn't cover it and it is freed
  // separately.
  if (empty_) str__free(empty_);
  if (mine) track__add(track__dynstr8, -1);
}

void tdynamicstr8::newslot(tdynamiclist* sender, int32_t index) {
  if (value && index >= 0 && index < capacity && !value[index]) value[index] = str__new();
  tdynamiclist::newslot(sender, index);
}

void tdynamicstr8::freeslot(tdynamiclist* sender, int32_t index) {
  tdynamiclist::freeslot(sender, index);
  if (value && index >= 0 && index < capacity && value[index]) str__free(value[index]);
}

void tdynamicstr8::releasestrs(int32_t from, int32_t to) {
  for (int32_t i = from; i <= to && value; ++i)
    if (value[i]) str__free(value[i]);
}

bool tdynamicstr8::resize(int32_t newcount, int32_t newcapacity, int32_t newitemsize, bool events) {
  // Same rule as for the texts: without events the lost slots' byte strings are freed here, before
  // the base drops their pointers.
  if (!events && newcapacity < capacity) releasestrs(newcapacity < 0 ? 0 : newcapacity, capacity - 1);
  return tdynamiclist::resize(newcount, newcapacity, newitemsize, events);
}

void tdynamicstr8::defineitem() {
  fixedsize = false;
  resize(0, 0, static_cast<int32_t>(sizeof(tstr8*)), false);
  fixedsize = true;
}

void tdynamicstr8::bufferchanged() { value = reinterpret_cast<tstr8**>(items); }

tstr8* tdynamicstr8::getitem(int32_t index) {
  if (index >= 0 && index < count && value) {
    // A slot gained without events has no byte string yet: it gets its own now.
    if (!value[index]) value[index] = str__new();
    if (value[index]) return value[index];
  }
  if (!empty_) empty_ = str__new();
  // An earlier caller may have written into it. All outside indexes share this one object, so a
  // result must not be kept across calls; it is null if str__new gave nothing.
  if (empty_ && empty_->len64() != 0) empty_->clear();
  return empty_;
}
