// The undo store of the text engine: 200 record slots on disk, the order of their three lists in
// one byte buffer, the pending record that an edit collects before it is written, and the engine's
// reversible byte scrambler, which keeps record bytes from lying in the files as plain text (it is
// obfuscation, not protection).
//
// Slot order: the used list (oldest first), the byte 255, the redo list (most recently undone
// first), the byte 255, the free list (in the order slots are taken). Slot numbers are 0..254.
#pragma once
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "wendroot/str8.h"

inline constexpr int32_t undo__maxslots = 200;

// Record kinds of the pending record.
enum : int32_t {
  undo__none = 0,
  undo__backspace = 1,
  undo__delete = 2,
  undo__typing = 3,
  undo__delselection = 4,
  undo__formatting = 5,
  undo__alignment = 6,
  undo__applied = 7,
  undo__picture = 8,
};

struct tmultiundoinfo {
  bool on = false;
  std::string names[undo__maxslots + 1];    // slot -1..199 at index slot + 1
  bool written[undo__maxslots + 1] = {};  // the slot's file holds a record of this run
  int32_t slotcount = undo__maxslots;
  tstr8* order = nullptr;
  tstr8* pendingchars = nullptr;  // pending copies (Backspace, Delete, applied records)
  tstr8* pendinglo = nullptr;
  tstr8* pendinghi = nullptr;
  int32_t kind = 0;
  int32_t start = 1;
  int32_t cls = 0;  // 0 changed in place, 1 removed by the edit, 2 inserted by the edit
  int32_t count = 0;
  // A clear's record: the closing line feed's slot with the text and in the emptied document (-1
  // when the record is not a clear's), so undo and redo each leave the last paragraph as it was.
  int32_t lfwith = -1, lfwithout = -1;
  // Per record slot (index slot + 1): the style slots (bits 0..999) and image slots (bits
  // 1000..1999) its slices name, so a clear keeps exactly the slots the history can bring back.
  std::vector<std::bitset<2000>> refs;
};

// ---- Slot order --------------------------------------------------------------------------------
bool undo__init(tstr8* buffer, int32_t n);
bool undo__split(tstr8* buffer, tstr8* used, tstr8* redo, tstr8* free);
bool undo__splitnew(tstr8* buffer, tstr8*& used, tstr8*& redo, tstr8*& free);
bool undo__newthree(tstr8*& a, tstr8*& b, tstr8*& c);
bool undo__freethree(tstr8* source, tstr8*& a, tstr8*& b, tstr8*& c);
bool undo__join(tstr8* buffer, tstr8* used, tstr8* redo, tstr8* free);
bool undo__clear(tstr8* buffer);
int32_t undo__take(tstr8* buffer);
bool undo__dropredo(tstr8* buffer);
bool undo__canback(tstr8* buffer);
bool undo__back(tstr8* buffer, int32_t& slot);
bool undo__canforward(tstr8* buffer);
bool undo__forward(tstr8* buffer, int32_t& slot);
// Moves a slot from the used list to the front of the free list (a record that could not be written).
bool undo__release(tstr8* buffer, int32_t slot);

// ---- Scrambler ---------------------------------------------------------------------------------
// Modes: m mod 100 picks a step table; m >= 200 removes the key first, 100 <= m < 200 adds it after the
// permutation pass, which every mode runs (twice restores the bytes).
bool scr__run(const uint8_t* modes, int32_t lastindex, tstr8* key, tstr8* data);
bool scr__apply(int32_t mode, tstr8* key, tstr8* data);
bool scr__encode(tstr8* buffer);
bool scr__decode(tstr8* buffer);
