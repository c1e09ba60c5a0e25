// The undo store of the engine: pending records, record files and their application. A record
// holds only the affected slices of the three planes, compressed and scrambled; applying it swaps
// or re-inserts its slice, so the same file serves undo and redo (with classes 1 and 2 exchanged).
#include <algorithm>

#include "wendio/files.h"
#include "wendroot/num.h"
#include "wendroot/numtext.h"
#include "wendroot/str.h"
#include "wendroot/vars8.h"
#include "wendtext/textcore.h"
#include "wendtext/undofiles.h"
#include "wendzip/zip.h"

namespace {

// writeundo puts a block with this tag first in the file, and readundo applies nothing from a file
// that begins with another one.
constexpr int32_t kTagUnd1 = 826560085;  // "UND1"

// Empties the buffers but keeps them allocated, so haspending stays true once setundo has made
// them.
void emptythree(tmultiundoinfo& u) {
  if (u.pendingchars) u.pendingchars->clear();
  if (u.pendinglo) u.pendinglo->clear();
  if (u.pendinghi) u.pendinghi->clear();
}

// Returns to the state in which no edit waits to be recorded. The -1 in both line feed fields
// means that no slots are given; writeundo saves them only when both are 0 or more.
void droppending(tmultiundoinfo& u) {
  emptythree(u);
  u.kind = 0;
  u.start = 1;
  u.count = 0;
  u.cls = 0;
  u.lfwith = u.lfwithout = -1;
}

// x counts from 1 and the plane from 0: x 5 with count 3 copies the bytes 4 to 6. A count of 0
// gives an empty string, not null. The caller frees the result.
tstr8* slice(tstr8* plane, int32_t x, int32_t count) {
  tstr8* s = str__new();
  if (s && count > 0) s->addpart(plane, int64_t(x) - 1, count);
  return s;
}

}  // namespace

// Slot -1 is a scratch record at index 0, so slot 0 of the order has index 1. The result is empty
// for a slot out of range, a missing name or a missing folder, and undo__writerecord refuses an
// empty path.
std::string ttextcore::undofile(int32_t slot) const {
  const int32_t i = slot + 1;
  if (i < 0 || i > undo__maxslots || undoinfo.names[i].empty()) return std::string();
  const std::string folder = undo__folder();
  return folder.empty() ? folder : folder + undoinfo.names[i];
}

// Switching off deletes the written record files and frees their slots. The names, the order and
// the buffers stay and are used again at the next switch on.
void ttextcore::setundo(bool on) {
  if (on == undoinfo.on) return;
  if (!on) {
    resetundo(true);
    undoinfo.on = false;
    return;
  }
  for (std::string& n : undoinfo.names)
    if (n.empty()) n = undo__newname();
  if (!undoinfo.order) {
    undoinfo.order = str__new();
    undo__init(undoinfo.order, undoinfo.slotcount);
  }
  if (!undoinfo.pendingchars) undoinfo.pendingchars = str__new();
  if (!undoinfo.pendinglo) undoinfo.pendinglo = str__new();
  if (!undoinfo.pendinghi) undoinfo.pendinghi = str__new();
  undoinfo.refs.assign(undo__maxslots + 1, std::bitset<2000>());
  // What was typed or deleted without the history is no step of it.
  droppending(undoinfo);
  undoinfo.on = true;
}

// The written flags are cleared even when the files are kept, so readundo and copyundo no longer
// use those files. The folder is asked for only when there is a file to delete, because
// undo__folder creates it if it is missing.
void ttextcore::resetundo(bool deletefiles) {
  tmultiundoinfo& u = undoinfo;
  std::string folder;
  for (int32_t i = 0; i <= undo__maxslots; ++i) {
    if (u.written[i] && !u.names[i].empty() && deletefiles) {
      if (folder.empty()) folder = undo__folder();
      if (!folder.empty()) io__deletefile(folder + u.names[i]);
    }
    u.written[i] = false;
  }
  for (std::bitset<2000>& r : u.refs) r.reset();
  if (u.order) undo__clear(u.order);
  droppending(u);
}

bool ttextcore::haspending() const {
  return undoinfo.pendingchars && undoinfo.pendinglo && undoinfo.pendinghi;
}

int32_t ttextcore::lastslot() const { return num__clamp(undoinfo.slotcount - 1, 0, undo__maxslots - 1); }

bool ttextcore::dropredo() { return undoinfo.on && undo__dropredo(undoinfo.order); }

// Works in place, so the caller's slice is no longer readable text afterwards. The two steps must
// mirror unpackundo: compress and scramble here, unscramble and decompress there.
tstr8* ttextcore::packundo(tstr8* buffer) {
  try {
    if (buffer && zip__compress(buffer)) scr__encode(buffer);
  } catch (...) {
  }
  return buffer;
}

tstr8* ttextcore::unpackundo(tstr8* buffer) {
  try {
    // A slice never holds more than the largest document.
    if (buffer && scr__decode(buffer)) zip__decompress(buffer, str__maxlen);
  } catch (...) {
  }
  return buffer;
}

// Turns the pending edit into a record file. Slot -1 means the scratch file, 0 or more that very
// slot, and anything below -1 takes a slot from the order. The class tells readundo what undoing
// does: 0 swaps the slice, 1 inserts it, 2 removes it. Once an edit has been handled its pending
// state is dropped, whether or not the write worked.
bool ttextcore::writeundo(int32_t slot, bool forced) {
  tmultiundoinfo& u = undoinfo;
  if (!u.on) {
    // Without a history the record is not kept, but a deletion it stands for still happens.
    const bool deleting = u.kind == undo__delselection;
    droppending(u);
    if (deleting && sellen() > 0) delselection(false);
    return true;
  }
  const int32_t n = len();
  const int32_t kind = num__clamp(u.kind, 0, 8);
  int32_t x = num__clamp(u.start, 1, num__max(n, 1));
  int32_t count = num__clamp(u.count, 0, n);
  int32_t cls = 0;
  bool result = true;
  bool write = true;
  switch (kind) {
    case undo__none: return true;
    // The slices of these kinds come from the pending buffers and not from the document, so count
    // plays no part.
    case undo__backspace:
    case undo__delete:
      count = 0;
      cls = 1;
      break;
    // The new text stands in the document, so its slices are copied from there. Undo removes that
    // range, and redo needs the slices to insert it again.
    case undo__typing:
    case undo__picture: cls = 2; break;
    // The selection gives the range here, not the pending start and count, and an empty selection
    // writes no record.
    case undo__delselection:
    case undo__formatting:
      x = selfirst();
      count = sellen();
      cls = kind == undo__delselection ? 1 : 0;
      write = count > 0;
      break;
    case undo__alignment: cls = 0; break;
    // This kind is set by readundo. Without forced nothing is written; with it the pending buffers
    // are saved under the class and start that readundo left.
    case undo__applied:
      write = forced;
      count = u.pendingchars ? u.pendingchars->len() : 0;
      cls = num__clamp(u.cls, 0, 2);
      break;
  }
  if (write) {
    tstr8* file = str__new();
    tstr8* info = str__new();
    tstr8 *a = nullptr, *b = nullptr, *c = nullptr;
    try {
      // undo__take also gives up the redo steps. When no slot is free it hands out the oldest one
      // in use, whose file is then overwritten.
      if (slot < -1) slot = undo__take(u.order);
      slot = num__clamp(slot, -1, lastslot());
      const bool copies = kind == undo__backspace || kind == undo__delete || kind == undo__applied;
      if (copies) {
        if (haspending()) {
          a = str__new();
          b = str__new();
          c = str__new();
          a->addstr8(u.pendingchars);
          b->addstr8(u.pendinglo);
          c->addstr8(u.pendinghi);
        }
      } else {
        a = slice(chars, x, count);
        b = slice(stylelo, x, count);
        c = slice(stylehi, x, count);
      }
      // The slots this record names, noted before its slices are packed.
      if (size_t(undoslotindex(slot)) < u.refs.size()) {
        std::bitset<2000>& r = u.refs[size_t(undoslotindex(slot))];
        r.reset();
        markslots(r, a, b, c);
        if (u.lfwith >= 0 && u.lfwithout >= 0) {
          r.set(size_t(clampstyle(u.lfwith)));
          r.set(size_t(clampstyle(u.lfwithout)));
        }
      }
      std::string text;
      vars__writeentry(text, "x", num__inttotext(x));
      vars__writeentry(text, "a", num__inttotext(cls));
      vars__writeentry(text, "1", num__inttotext(caret));
      vars__writeentry(text, "2", num__inttotext(anchor));
      vars__writeentry(text, "v", num__inttotext(vscroll()));
      vars__writeentry(text, "h", num__inttotext(hscroll()));
      if (u.lfwith >= 0 && u.lfwithout >= 0) {
        vars__writeentry(text, "c", num__inttotext(u.lfwith));
        vars__writeentry(text, "e", num__inttotext(u.lfwithout));
      }
      info->settext(text);
      file->addblock(kTagUnd1, nullptr);
      // The info block must precede the slices, because readundo passes over slice blocks until it
      // has read the position and the class.
      file->addblock(0, info);
      if (a) file->addblock(1, packundo(a));
      if (b) file->addblock(2, packundo(b));
      if (c) file->addblock(3, packundo(c));
      const int32_t i = undoslotindex(slot);
      u.written[i] = true;
      result = undo__writerecord(undofile(slot), file);
      if (!result) {
        // A record that could not be written leaves no slot behind that undo could apply.
        u.written[i] = false;
        // The scratch slot -1 is not part of the order, so there is nothing to give back for it.
        if (slot >= 0) undo__release(u.order, slot);
      }
    } catch (...) {
      result = false;
    }
    obj__freeandnil(file);
    obj__freeandnil(info);
    obj__freeandnil(a);
    obj__freeandnil(b);
    obj__freeandnil(c);
  }
  droppending(u);
  // The deletion comes last because the slices were copied from the text it removes. It also
  // happens when the record could not be written.
  if (kind == undo__delselection && sellen() > 0) delselection(false);
  return result;
}

// Applies one record to the document. Undo and redo share this path, and redo only exchanges
// classes 1 and 2. The whole file is read and checked before a plane changes, and each edit is
// made at the same position in all three planes, which must stay equally long. The caret, the
// scroll position and the change calls at the end are reached even when no record was applied.
bool ttextcore::readundo(int32_t slot, bool undo) {
  tmultiundoinfo& u = undoinfo;
  if (!u.on) return true;
  slot = num__clamp(slot, -1, lastslot());
  emptythree(u);
  int32_t x = 0, cls = 0, newcaret = 1, newanchor = 1, v = 0, h = 0, q = 0, lfwith = -1, lfwithout = -1;
  bool result = false;
  tstr8* file = str__new();
  tstr8* block = str__new();
  // Indexed by block tag, 1 to 3; entry 0 stays null.
  tstr8* parts[4] = {nullptr, nullptr, nullptr, nullptr};
  try {
    std::string error;
    // Only a record this run wrote is applied.
    if (file && block && u.written[undoslotindex(slot)] && io__readfile(undofile(slot), file, error)) {
      int64_t pos = 0;
      int32_t tag = 0;
      if (file->readblock(pos, tag, block) && tag == kTagUnd1) {
        bool haveinfo = false;
        while (file->readblock(pos, tag, block)) {
          if (tag == 0) {
            tvars8* vars = vars__newalt();
            if (vars) {
              vars->fromtext(obj__selfref(str__newtemptext(block->text())));
              x = num__max(vars->getint("x"), 1);
              cls = num__clamp(vars->getint("a"), 0, 2);
              newcaret = num__max(vars->getint("1"), 1);
              newanchor = num__max(vars->getint("2"), 1);
              v = vars->getint("v");
              h = vars->getint("h");
              if (vars->exists("c") && vars->exists("e")) {
                lfwith = clampstyle(vars->getint("c"));
                lfwithout = clampstyle(vars->getint("e"));
              }
              obj__freeandnil(vars);
              haveinfo = true;
            }
            // Typed text is stored as class 2: undo removes it, while redo turns the 2 into 1 and
            // inserts it.
            if (!undo) cls = cls == 1 ? 2 : cls == 2 ? 1 : cls;
          } else if (tag >= 1 && tag <= 3 && haveinfo && x > 0) {
            obj__freeandnil(parts[tag]);
            parts[tag] = str__new();
            parts[tag]->addstr8(block);
            unpackundo(parts[tag]);
          }
        }
        (void)newcaret;
        (void)newanchor;
        // The three slices must agree with each other and with the document before anything changes.
        const int32_t n = len();
        const int64_t q1 = parts[1] ? parts[1]->len64() : 0;
        const bool same = (!parts[2] || parts[2]->len64() == q1) && (!parts[3] || parts[3]->len64() == q1);
        // Without a first slice the length counts as 0, and the other two must be missing or
        // empty. Such a record changes no text but still counts as applied.
        bool fits = haveinfo && same && (!parts[1] || (parts[2] && parts[3]));
        if (fits && q1 > 0) {
          // With n 10, class 1 may insert at x 10, just before the closing line feed, but not at
          // 11. Class 0 may swap positions 8 to 10. Class 2 may remove 8 and 9, but not 10.
          if (cls == 1)
            fits = x <= n && q1 <= int64_t(str__maxlen) - n;
          else if (cls == 0)
            fits = int64_t(x) + q1 - 1 <= n;
          else
            fits = int64_t(x) + q1 - 1 <= n - 1;  // inserted text never holds the closing line feed
        }
        if (fits) {
          q = static_cast<int32_t>(q1);
          if (q > 0) {
            if (cls == 0 || cls == 2) {
              // The present content has to be copied before delrange removes it. The writeundo
              // call at the end saves it in the same slot, so that the next pass can swap it back.
              if (cls == 0 && haspending()) {
                u.pendingchars->addpart(chars, int64_t(x) - 1, q);
                u.pendinglo->addpart(stylelo, int64_t(x) - 1, q);
                u.pendinghi->addpart(stylehi, int64_t(x) - 1, q);
              }
              // delrange takes the first and last index from 0, both included: x 3 with q 4
              // removes 2 to 5.
              chars->delrange(x - 1, int64_t(x) + q - 2);
              stylelo->delrange(x - 1, int64_t(x) + q - 2);
              stylehi->delrange(x - 1, int64_t(x) + q - 2);
            }
            if (cls != 2) {
              chars->insstr(parts[1], x - 1);
              stylelo->insstr(parts[2], x - 1);
              stylehi->insstr(parts[3], x - 1);
            }
            if ((cls == 1 || cls == 2) && haspending()) {
              u.pendingchars->addstr8(parts[1]);
              u.pendinglo->addstr8(parts[2]);
              u.pendinghi->addstr8(parts[3]);
            }
          }
          // After a removal the caret stands where the text was, otherwise just behind the slice:
          // x 3 with q 4 gives 7. This replaces the caret and anchor read from the record.
          newcaret = cls == 2 ? x : x + q;
          newanchor = newcaret;
          result = true;
        } else {
          x = 0;
          q = 0;
          newcaret = newanchor = 1;
          v = h = 0;
        }
      }
    }
    if (!result) {
      // An x of 0 marks that no text was touched and keeps the layout call below from running.
      x = 0;
      q = 0;
      cls = 0;
      newcaret = newanchor = 1;
      v = h = 0;
      emptythree(u);
    }
  } catch (...) {
    result = false;
  }
  obj__freeandnil(file);
  obj__freeandnil(block);
  for (tstr8*& p : parts) obj__freeandnil(p);

  closedoc();
  const int32_t n = len();
  // A clear's record also gives the closing line feed back its slot: the paragraph it ends keeps
  // its alignment both ways.
  if (result && lfwith >= 0 && (cls == 1 || cls == 2)) {
    // The class has already been exchanged for redo here, so 1 means that the text has just come
    // back and 2 that it has just gone.
    const int32_t slot = cls == 1 ? lfwith : lfwithout;
    // A slot number is spread over two planes: 300 is stored as 44 in the low one and 1 in the
    // high one.
    stylelo->pbytes()[n - 1] = static_cast<uint8_t>(slot & 255);
    stylehi->pbytes()[n - 1] = static_cast<uint8_t>(slot >> 8);
    aligncachepos = -1;
  }
  caret = num__clamp(newcaret, 1, num__max(n, 1));
  anchor = num__clamp(newanchor, 1, num__max(n, 1));
  setvscroll(v);
  sethscroll(h);
  if (x > 0) queuelayout(relayoutstart(x), num__add64toint(int64_t(x) + q, 100000));
  u.kind = undo__applied;
  u.start = x;
  u.count = 0;
  u.cls = cls;
  caretcolumnflag = true;
  contentchanged();
  changed();
  // A class 0 record must now hold what the swap took out. The fields set above make writeundo
  // save the pending buffers over the same slot; otherwise the next pass would insert what is
  // already there.
  if (cls == 0) writeundo(slot, true);
  return result;
}

// undo__writerecord removes the target's old file before it writes, so the written flag of the
// target is cleared when the copy fails.
bool ttextcore::copyundo(int32_t from, int32_t to) {
  from = num__clamp(from, -1, lastslot());
  to = num__clamp(to, -1, lastslot());
  if (from == to) return true;
  tmultiundoinfo& u = undoinfo;
  u.written[undoslotindex(to)] = true;
  tstr8* data = str__new();
  std::string error;
  bool ok = data && u.written[undoslotindex(from)] && io__readfile(undofile(from), data, error) &&
            undo__writerecord(undofile(to), data);
  obj__freeandnil(data);
  if (!ok) u.written[undoslotindex(to)] = false;
  // The copy names the same style slots as its source, and undoslots has to find them under the
  // new index too.
  if (ok && size_t(undoslotindex(to)) < u.refs.size()) u.refs[size_t(undoslotindex(to))] = u.refs[size_t(undoslotindex(from))];
  return ok;
}

// Adds the style slots named by records that undo or redo can still reach. Records in free slots
// are passed over even if their files still exist, since no step leads to them.
void ttextcore::undoslots(std::bitset<2000>& marks) {
  const tmultiundoinfo& u = undoinfo;
  if (!u.on || !u.order || u.refs.empty()) return;
  tstr8 *used = nullptr, *redo = nullptr, *free = nullptr;
  if (undo__splitnew(u.order, used, redo, free)) {
    for (tstr8* list : {used, redo})
      for (int64_t i = 0; i < list->len64(); ++i) {
        const size_t k = size_t(undoslotindex(list->pbytes()[i]));
        if (k < u.refs.size() && u.written[k]) marks |= u.refs[k];
      }
  }
  obj__freeandnil(used);
  obj__freeandnil(redo);
  obj__freeandnil(free);
}

// A pending edit counts as a step although it has no slot yet, because undox records it first. The
// state left by an applied record is not an edit.
bool ttextcore::canundo2() {
  const tmultiundoinfo& u = undoinfo;
  if (!u.on) return false;
  if (undo__canback(u.order)) return true;
  return u.kind != undo__none && u.kind != undo__applied;
}

bool ttextcore::undox() {
  if (!canundo2()) return false;
  tmultiundoinfo& u = undoinfo;
  if (u.kind == undo__applied) {
    droppending(u);
  } else if (u.kind != undo__none) {
    // The pending edit goes to the scratch file first. undo__take gives up the redo steps, so the
    // order is changed only after that write has worked, and a failed copy gives the slot back.
    if (writeundo(-1, true)) {
      const int32_t slot = undo__take(u.order);
      if (!copyundo(-1, slot)) undo__release(u.order, slot);
    }
  }
  int32_t slot = 0;
  // This picks the slot that was just added. With used 0 1 and free 2 3, the take above makes used
  // 0 1 2; this step returns 2 and puts it at the head of the redo list.
  if (!undo__back(u.order, slot)) return false;
  const bool ok = readundo(slot, true);
  scrollto = num__clamp(caret, 1, num__max(len(), 1));
  caretcolumnflag = true;
  return ok;
}

bool ttextcore::canredo2() { return undoinfo.on && undo__canforward(undoinfo.order); }

// No slot is taken: undo__forward moves the step from the redo list back to the used one, and its
// file is applied with the classes exchanged.
bool ttextcore::redox() {
  if (!canredo2()) return false;
  int32_t slot = 0;
  if (!undo__forward(undoinfo.order, slot)) return false;
  const bool ok = readundo(slot, false);
  scrollto = num__clamp(caret, 1, num__max(len(), 1));
  caretcolumnflag = true;
  return ok;
}
