// The slot order of the undo store and the record scrambler.
#include <cstring>

#include "wendroot/str.h"
#include "wendtext/undostore.h"

namespace {

// The order is one byte string: used slots, separator, redo slots, separator, free slots. Used
// runs from the oldest to the newest step, and redo begins with the step to be redone next. Slots
// therefore end at 254.
constexpr uint8_t kSep = 255;

void addbytes(tstr8* to, const tstr8* from) {
  if (from->len64() > 0) to->addbuf(from->pbytes(), from->len64());
}

}  // namespace

bool undo__init(tstr8* buffer, int32_t n) {
  if (!buffer) return false;
  // At most 255 slots gives the numbers 0 to 254, so no slot equals the separator. An n of 3 gives
  // 255 255 0 1 2: nothing used, nothing to redo, three free.
  n = n < 2 ? 2 : n > 255 ? 255 : n;
  buffer->clear();
  buffer->addbyte(kSep);
  buffer->addbyte(kSep);
  for (int32_t i = 0; i < n; ++i) buffer->addbyte(static_cast<uint8_t>(i));
  return true;
}

bool undo__split(tstr8* buffer, tstr8* used, tstr8* redo, tstr8* free) {
  // Two separators and at least one slot make 3 the smallest valid length.
  if (!buffer || !used || !redo || !free || buffer->len64() < 3) return false;
  used->clear();
  redo->clear();
  free->clear();
  tstr8* lists[3] = {used, redo, free};
  int32_t list = 0;
  const uint8_t* p = buffer->pbytes();
  const int64_t n = buffer->len64();
  for (int64_t i = 0; i < n; ++i) {
    if (p[i] == kSep) {
      if (++list > 2) break;
      continue;
    }
    lists[list]->addbyte(p[i]);
  }
  return true;
}

bool undo__newthree(tstr8*& a, tstr8*& b, tstr8*& c) {
  a = str__new();
  b = str__new();
  c = str__new();
  return a && b && c;
}

// After a failure the strings already made stay in a, b and c of undo__newthree, so the caller
// frees all three in either case, as reorder does.
bool undo__splitnew(tstr8* buffer, tstr8*& used, tstr8*& redo, tstr8*& free) {
  return undo__newthree(used, redo, free) && undo__split(buffer, used, redo, free);
}

bool undo__freethree(tstr8* source, tstr8*& a, tstr8*& b, tstr8*& c) {
  obj__freeandnil(a);
  obj__freeandnil(b);
  obj__freeandnil(c);
  if (source) str__release(source);
  return true;
}

// The buffer is cleared before the lists are read, so none of them may be the buffer itself.
bool undo__join(tstr8* buffer, tstr8* used, tstr8* redo, tstr8* free) {
  if (!buffer || !used || !redo || !free) return false;
  buffer->clear();
  addbytes(buffer, used);
  buffer->addbyte(kSep);
  addbytes(buffer, redo);
  buffer->addbyte(kSep);
  addbytes(buffer, free);
  return true;
}

namespace {

// Splits the order, lets `f` change the three lists, joins them back.
template <class F>
bool reorder(tstr8* buffer, const F& f) {
  tstr8 *used = nullptr, *redo = nullptr, *free = nullptr;
  bool ok = false;
  // The lists are copies, so the buffer keeps its old order when the split fails or f returns
  // false.
  if (undo__splitnew(buffer, used, redo, free)) ok = f(used, redo, free) && undo__join(buffer, used, redo, free);
  obj__freeandnil(used);
  obj__freeandnil(redo);
  obj__freeandnil(free);
  return ok;
}

}  // namespace

// Makes every slot free, in the sequence used, redo, free: used 0 1, redo 2 and free 3 become free
// 0 1 2 3.
bool undo__clear(tstr8* buffer) {
  if (!buffer || buffer->len64() < 3) return false;
  return reorder(buffer, [](tstr8* used, tstr8* redo, tstr8* free) {
    tstr8* all = str__new();
    if (!all) return false;
    addbytes(all, used);
    addbytes(all, redo);
    addbytes(all, free);
    used->clear();
    redo->clear();
    free->clear();
    addbytes(free, all);
    obj__freeandnil(all);
    return true;
  });
}

// Gives the slot for a new step and puts it at the end of the used list. A new step ends the redo
// steps, so their slots go to the head of the free list and are used again first. With used 0,
// redo 1 and free 2, the result is 1, leaving used 0 1 and free 2.
int32_t undo__take(tstr8* buffer) {
  int32_t slot = 0;
  reorder(buffer, [&slot](tstr8* used, tstr8* redo, tstr8* free) {
    if (!redo->empty()) {
      free->insmem(redo->pbytes(), redo->len64() - 1, 0);
      redo->clear();
    }
    if (!free->empty()) {
      slot = free->pbytes()[0];
      free->delrange(0, 0);
      // With no free slot the oldest step is given up: used 0 1 2 returns 0 and becomes 1 2 0. The
      // caller then overwrites that slot's record.
      used->addbyte(static_cast<uint8_t>(slot));
    } else if (used->len64() >= 2) {
      slot = used->pbytes()[0];
      used->delrange(0, 0);
      used->addbyte(static_cast<uint8_t>(slot));
    }
    return true;
  });
  return slot;
}

bool undo__dropredo(tstr8* buffer) {
  bool had = false;
  reorder(buffer, [&had](tstr8*, tstr8* redo, tstr8* free) {
    had = !redo->empty();
    // The slots go to the end of the free list here, whereas undo__take puts them at its head.
    addbytes(free, redo);
    redo->clear();
    return true;
  });
  return had;
}

bool undo__canback(tstr8* buffer) { return buffer && buffer->len64() >= 3 && buffer->pbytes()[0] != kSep; }

// Moves the newest used slot to the head of the redo list, so several undos in a row are redone in
// reverse: used 0 1 2 becomes used 0 1 and redo 2, then used 0 and redo 1 2.
bool undo__back(tstr8* buffer, int32_t& slot) {
  slot = 0;
  if (!undo__canback(buffer)) return false;
  bool ok = false;
  reorder(buffer, [&](tstr8* used, tstr8* redo, tstr8*) {
    if (used->empty()) return true;
    slot = used->pbytes()[used->len64() - 1];
    used->setlen(used->len64() - 1);
    const uint8_t b = static_cast<uint8_t>(slot);
    redo->insmem(&b, 0, 0);
    ok = true;
    return true;
  });
  return ok;
}

bool undo__canforward(tstr8* buffer) {
  if (!buffer || buffer->len64() < 3) return false;
  const uint8_t* p = buffer->pbytes();
  const int64_t n = buffer->len64();
  // Redo steps exist if the byte after the first separator is not the second separator.
  for (int64_t i = 0; i < n; ++i)
    if (p[i] == kSep) return i + 1 < n && p[i + 1] != kSep;
  return false;
}

bool undo__forward(tstr8* buffer, int32_t& slot) {
  slot = 0;
  if (!undo__canforward(buffer)) return false;
  bool ok = false;
  reorder(buffer, [&](tstr8* used, tstr8* redo, tstr8*) {
    if (redo->empty()) return true;
    slot = redo->pbytes()[0];
    redo->delrange(0, 0);
    used->addbyte(static_cast<uint8_t>(slot));
    ok = true;
    return true;
  });
  return ok;
}

// Gives back a slot whose record could not be made. The search runs from the newest end, where
// undo__take has just put it, and the slot becomes the next one to be taken. Redo steps given up
// by that take do not come back.
bool undo__release(tstr8* buffer, int32_t slot) {
  if (slot < 0 || slot > 254) return false;
  bool found = false;
  reorder(buffer, [&](tstr8* used, tstr8*, tstr8* free) {
    for (int64_t i = used->len64() - 1; i >= 0; --i)
      if (used->pbytes()[i] == slot) {
        used->delrange(i, i);
        found = true;
        break;
      }
    if (found) {
      const uint8_t b = static_cast<uint8_t>(slot);
      free->insmem(&b, 0, 0);
    }
    return true;
  });
  return found;
}

// ---- Scrambler ---------------------------------------------------------------------------------

namespace {

// Step tables for modes 0..5 and every other mode; each begins with its length.
const uint8_t kTables[7][24] = {
    {14, 3, 7, 2, 9, 4, 11, 5, 1, 8, 6, 13, 2, 10, 3},
    {16, 5, 2, 8, 3, 12, 6, 1, 9, 4, 7, 15, 2, 11, 3, 6, 10},
    {17, 9, 4, 1, 6, 13, 2, 7, 3, 10, 5, 8, 14, 1, 4, 11, 2, 6},
    {19, 2, 11, 5, 8, 1, 14, 3, 6, 9, 4, 12, 7, 2, 16, 5, 10, 3, 8, 1},
    {21, 6, 3, 10, 1, 7, 12, 4, 9, 2, 15, 5, 8, 3, 11, 6, 1, 13, 4, 7, 2, 9},
    {23, 4, 9, 2, 13, 6, 1, 10, 3, 7, 16, 5, 2, 11, 8, 4, 14, 1, 6, 12, 3, 9, 5, 7},
    {15, 8, 2, 5, 11, 3, 7, 1, 12, 4, 9, 6, 2, 10, 5, 3},
};
const uint8_t kRestart[7] = {2, 5, 1, 7, 3, 11, 4};
const char kDefaultKey[] = "tw-scramble";
const char kKeyText[] = "K7q!fR2m#Zp9wX4e";  // 16 printable characters

}  // namespace

// Runs the modes in sequence over the data in place. The last two digits choose the step table;
// 100 to 199 adds the key after the swaps, and 200 or more subtracts it before them. So 204
// reverses 104, and undoing a list of modes needs the reverse sequence as well.
bool scr__run(const uint8_t* modes, int32_t lastindex, tstr8* key, tstr8* data) {
  if (!modes || !key || !data) return false;
  try {
    // The default text is added to the caller's own key string, which is changed by this.
    if (key->empty()) key->addtext(kDefaultKey);
    const uint8_t* k = key->pbytes();
    const int64_t kn = key->len64();
    for (int32_t mi = 0; mi <= lastindex; ++mi) {
      const int32_t m = modes[mi];
      const int32_t tab = (m % 100) <= 5 ? m % 100 : 6;
      const uint8_t* table = kTables[tab];
      const int32_t tlen = table[0];
      uint8_t* d = data->pbytes();
      const int64_t l = data->len64();
      if (m >= 200)
        for (int64_t j = 0; j < l; ++j) d[j] = static_cast<uint8_t>(d[j] - k[j % kn]);
      int64_t j = 1;
      int32_t i = 1, r = 0;
      while (j <= l) {
        if (i > tlen) {
          // Past the end of the table the walk goes on at a restart position instead of at 1. The
          // largest of these is 11 and the shortest table has 14 steps, so the check below matters
          // only if the tables change.
          i = kRestart[r++ % 7];
          if (i > tlen) i = 1;
        }
        const int64_t partner = j + table[i];
        if (partner <= l) {
          const uint8_t t = d[j - 1];
          d[j - 1] = d[partner - 1];
          d[partner - 1] = t;
          // Going on behind the partner keeps the pairs apart, so no byte is swapped twice and a
          // second run restores the data. Table 4 starts with the steps 6 and 3: positions 1 and 7
          // change places, then 8 and 11. A partner beyond the end is left out, and the walk moves
          // on by one.
          j = partner;
        }
        ++j;
        ++i;
      }
      if (m >= 100 && m < 200)
        for (int64_t jj = 0; jj < l; ++jj) d[jj] = static_cast<uint8_t>(d[jj] + k[jj % kn]);
    }
    return true;
  } catch (...) {
    return false;
  }
}

bool scr__apply(int32_t mode, tstr8* key, tstr8* data) {
  const uint8_t m = static_cast<uint8_t>(mode);
  return scr__run(&m, 0, key, data);
}

namespace {
bool withkey(tstr8* buffer, int32_t mode) {
  if (!buffer) return false;
  // Empty data counts as done, so an empty slice is not an error.
  if (buffer->empty()) return true;
  tstr8* key = str__newtext(kKeyText);
  const bool ok = key && scr__apply(mode, key, buffer);
  obj__freeandnil(key);
  return ok;
}
}  // namespace

// Encoding and decoding must keep the same key text and the same last two digits of the mode, or
// the swaps and the key bytes no longer cancel out.
bool scr__encode(tstr8* buffer) { return withkey(buffer, 104); }
bool scr__decode(tstr8* buffer) { return withkey(buffer, 204); }
