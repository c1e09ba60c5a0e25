/*
 * Keeps files in memory under full names, in a fixed table of slots. The start routine empties the
 * table and enters these functions in two hook tables, through which other file code reaches the
 * disk; the disk must also be switched on before names can be found or stored. Storing, reading,
 * deleting and the read-only switch all locate their slot through io__ramfind, which compares
 * names without case. Listing walks the same table with a cursor that the caller keeps between
 * calls.
 */
#include "wendio/ramdisk.h"

#include <algorithm>
#include <array>
#include <vector>

#include "wendio/iohooks.h"
#include "wendio/paths.h"
#include "wendio/scan.h"
#include "wendio/sniff.h"
#include "wendroot/clock.h"
#include "wendroot/obj.h"
#include "wendroot/txt.h"
#include "wendzip/zip.h"

namespace {

// The name alone decides whether a slot is taken, so a freed slot may still carry its old date.
struct ramslot {
  std::string name;         // "!:\..." full name; empty: free
  tstr9* buffer = nullptr;  // made when the slot is first taken, kept when it is freed
  double date = 0;          // last store (the unit's start time until then)
  bool readonly = false;
};

std::array<ramslot, io__ramslotcount>& slots() {
  // Built on first use, so the table exists even when the start routine runs during static
  // start-up.
  static std::array<ramslot, io__ramslotcount> s;
  return s;
}

bool g_enabled = false;
// The slots' dates start as the unit's start time. The clock is read on first use rather than in the
// start routine, which may run during static start-up before the operating layer is ready.
bool g_startpending = true;

// io__ramfind calls this before it places a name, so the start time is set ahead of the first
// store and cannot overwrite a store's date.
void stampstart() {
  if (!g_startpending) return;
  g_startpending = false;
  const double now = time__now();
  for (auto& s : slots()) s.date = now;
}


bool startsnocase(const std::string& text, const std::string& prefix) {
  // The length test comes first, so the cut piece has exactly the prefix's length.
  return text.size() >= prefix.size() && txt__equalnocase(text.substr(0, prefix.size()), prefix);
}

bool ramlisthook(const std::string& folder, std::vector<io__ramentry>& entries) {
  entries.clear();
  // False means the disk is off. While it is on the answer is true even with an empty list.
  if (!io__ramenabled()) return false;
  int32_t cursor = 0;
  std::string full, element;
  bool isfolder = false, isfile = false, readonly = false;
  double date = 0;
  int64_t size = 0;
  while (io__ramlist(cursor, folder, true, true, full, element, isfolder, isfile, date, size, readonly))
    entries.push_back({element, isfolder, size, date});
  return true;
}

}  // namespace

// ---- Start, stop and switches --------------------------------------------------------------------

void io__ramdiskstart() {
  try {
    g_startpending = true;
    for (auto& s : slots()) {
      s.name.clear();
      s.date = 0;
      s.readonly = false;
      // Buffers from an earlier run are emptied and kept, ready for the next name that takes the
      // slot.
      if (s.buffer) s.buffer->clear();
    }
    // The table also holds hooks that belong to other units, so a copy is read, only the disk's
    // own fields are set, and the whole is written back.
    io__hooks h = io__gethooks();
    h.ramenabled = &io__ramenabled;
    h.ramexists = &io__ramexists;
    h.ramread = &io__ramread;
    h.ramstore = &io__ramstore;
    h.ramdelete = &io__ramdelete;
    h.ramlabel = &io__ramlabel;
    io__sethooks(h);
    io__listhooks l = io__getlisthooks();
    l.ramlist = &ramlisthook;
    io__setlisthooks(l);
  } catch (...) {
  }
}

void io__ramdiskstop() {
  try {
    for (auto& s : slots()) {
      s.name.clear();
      s.readonly = false;
      // io__ramfind makes a new buffer for a slot without one, so names can be stored again after
      // a stop. The hooks and the on switch are left as they are.
      obj__freeandnil(s.buffer);
    }
  } catch (...) {
  }
}

bool io__ramenabled() { return g_enabled; }
void io__ramsetenabled(bool on) { g_enabled = on; }
std::string io__ramlabel() { return "Samples"; }

// ---- Names and slots -----------------------------------------------------------------------------

void io__ramprefix(const std::string& name, std::string& out) {
  try {
    // A name that already has a drive stays as it is, whatever its letter; "a.txt" becomes
    // "!:\a.txt". Only storing completes names this way, so reading, deleting and testing need the
    // full name.
    if (name.size() >= 3 && name[1] == ':' && name[2] == '\\') out = name;
    else out = std::string(1, io__ramletter) + ":\\" + name;
  } catch (...) {
    out.clear();
  }
}

bool io__ramfind(const std::string& name, bool take, int32_t& slot) {
  slot = -1;
  try {
    if (!g_enabled || name.empty()) return false;
    stampstart();
    auto& all = slots();
    // The whole table is searched before a free slot is taken. If slot 0 is free and the name sits
    // in slot 3, taking slot 0 at once would hold the same name twice.
    for (int32_t i = 0; i < io__ramslotcount; ++i) {
      if (!all[i].name.empty() && txt__equalnocase(all[i].name, name)) {
        slot = i;
        return true;
      }
    }
    if (!take) return false;
    for (int32_t i = 0; i < io__ramslotcount; ++i) {
      ramslot& s = all[i];
      if (!s.name.empty()) continue;
      // The buffer is made before the name is set, so a slot whose buffer cannot be made stays
      // free.
      if (!s.buffer) s.buffer = str__new9();
      if (!s.buffer) return false;
      s.name = name;
      s.readonly = false;
      slot = i;
      return true;
    }
  } catch (...) {
  }
  return false;
}

bool io__ramexists(const std::string& name) {
  int32_t slot;
  return !name.empty() && name[0] == io__ramletter && io__ramfind(name, false, slot);
}

bool io__ramdelete(const std::string& name) {
  try {
    // This test is needed because io__ramfind also fails while the disk is off, and the next step
    // would then report a successful delete.
    if (!g_enabled) return false;
    int32_t i;
    // A name that is not held counts as deleted, since the wanted state is already there.
    if (!io__ramfind(name, false, i)) return true;
    ramslot& s = slots()[i];
    if (s.readonly) return false;
    if (s.buffer) s.buffer->clear();
    s.name.clear();
    return true;
  } catch (...) {
    return false;
  }
}

bool io__ramsetreadonly(const std::string& name, bool readonly) {
  int32_t i;
  if (!io__ramfind(name, false, i)) return false;
  // The mark blocks both storing over the file and deleting it. It belongs to the slot and is
  // cleared when a new name takes it.
  slots()[i].readonly = readonly;
  return true;
}

// ---- Storing and reading -------------------------------------------------------------------------

bool io__ramstore(const std::string& name, tstrvar buffer, std::string& error) {
  return io__ramstorex(name, buffer, false, error);
}

bool io__ramstorex(const std::string& name, tstrvar buffer, bool inflate, std::string& error) {
  // Set in advance for every failure without its own text. It also remains after a success, so
  // callers must go by the result.
  error = "Task failed";
  tstrhold hold(buffer);
  tstr9* temp = nullptr;
  bool ok = false;
  try {
    if (!hold.held() || !g_enabled) return false;
    std::string full;
    io__ramprefix(name, full);
    int32_t i;
    // With `take` set, a new name gets a free slot; failure here includes a full table.
    if (!io__ramfind(full, true, i)) return false;
    ramslot& s = slots()[i];
    if (s.readonly) {
      error = "Read Only";
      return false;
    }
    // A slot always has its buffer once taken; one without could hold nothing, so that is a failure.
    if (!s.buffer) return false;
    // A store replaces the old content instead of adding to it.
    s.buffer->clear();
    std::string code;
    if (inflate && io__sniff(buffer, code) && txt__equalnocase(code, "ZIP")) {
      // Unpacking works on a copy, so the caller's buffer keeps its packed bytes and the slot
      // receives only the unpacked ones. Data not recognised as ZIP is stored as it is, even with
      // `inflate` set.
      temp = str__new9();
      ok = temp && str__add(temp, buffer) && zip__decompress(temp, io__raminflatemax) &&
           (temp->len64() == 0 || str__add(s.buffer, temp));
    } else {
      // An empty source is a valid store of an empty file, so it succeeds without a copy.
      ok = buffer.str()->len64() == 0 || str__add(s.buffer, buffer);
    }
    // Drops whatever was copied before the failure; the date moves only on success.
    if (!ok) s.buffer->clear();
    else s.date = time__now();
  } catch (...) {
    ok = false;
  }
  // The early returns above all happen before `temp` is made, so this one release covers the
  // remaining paths, including an exception.
  obj__freeandnil(temp);
  return ok;
}

bool io__ramread(const std::string& name, tstrvar buffer, int64_t& pos, int64_t limit, int64_t& size,
                 std::string& error) {
  error = "Task failed";
  size = 0;
  try {
    int32_t i;
    if (!io__ramfind(name, false, i)) {
      error = "File not found";
      return false;
    }
    ramslot& s = slots()[i];
    if (!s.buffer) return true;  // nothing stored yet: an empty file
    size = s.buffer->len64();
    // With 10 bytes held, position 8 and limit 5, the limit becomes 2 and the position ends at 10.
    // A position of 12 is pulled back to 10 and reads nothing, which is still a success. Comparing
    // with `size - pos` avoids adding two large numbers that could overflow.
    pos = std::clamp<int64_t>(pos, 0, size);
    // A negative limit, or one past the end, means the rest of the file.
    if (limit < 0 || limit > size - pos) limit = size - pos;
    if (limit > 0 && !str__addpart(buffer, s.buffer, pos, limit)) return false;
    pos += limit;
    return true;
  } catch (...) {
    return false;
  }
}

// ---- Listing -------------------------------------------------------------------------------------

bool io__ramlist(int32_t& cursor, const std::string& folder, bool folders, bool files, std::string& fullname,
                 std::string& elementname, bool& isfolder, bool& isfile, double& date, int64_t& size,
                 bool& readonly) {
  fullname.clear();
  elementname.clear();
  isfolder = isfile = readonly = false;
  size = 0;
  try {
    date = time__now();
    if (cursor < 0) cursor = 0;
    if (!g_enabled || folder.empty() || folder[0] != io__ramletter) {
      // Moves the cursor to the end, so a caller that watches it sees the listing as finished.
      cursor = std::max(cursor, io__ramslotcount);
      return false;
    }
    stampstart();
    std::string dir = folder;
    // Stored folder parts end with "\", so "!:\a" must become "!:\a\" to match. It also keeps
    // "!:\ab\" from passing as a folder below "!:\a".
    if (dir.back() != '\\') dir += '\\';
    const auto& all = slots();
    for (; cursor < io__ramslotcount; ++cursor) {
      const ramslot& s = all[cursor];
      if (s.name.empty()) continue;
      const std::string part = io__folderpart(s.name);
      if (part.empty()) continue;
      const bool slotisfolder = s.name.back() == '\\';
      bool match;
      // For a folder slot `part` is its whole name, so the length test keeps a folder from listing
      // itself. A file matches only when it lies directly in the folder.
      if (slotisfolder) match = folders && part.size() > dir.size() && startsnocase(part, dir);
      else match = files && txt__equalnocase(part, dir);
      if (!match) continue;
      fullname = s.name;
      if (slotisfolder) {
        // The text between the last two separators.
        const std::string inner = s.name.substr(0, s.name.size() - 1);
        // "!:\a\b\" has lost its last "\" by now, so the search finds the one before "b" and the
        // element name is "b".
        const size_t sep = inner.find_last_of('\\');
        elementname = sep == std::string::npos ? inner : inner.substr(sep + 1);
      } else {
        elementname = s.name.substr(part.size());
        size = s.buffer ? s.buffer->len64() : 0;
      }
      isfolder = slotisfolder;
      isfile = !slotisfolder;
      date = s.date;
      readonly = s.readonly;
      // The return skips the loop's own step, so without this the next call would give the same
      // entry again.
      ++cursor;
      return true;
    }
  } catch (...) {
  }
  cursor = io__ramslotcount;
  return false;
}
