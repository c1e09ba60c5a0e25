// Usage counters by kind.
#include "wendroot/track.h"

#include <mutex>

namespace {

// Slots per table. Indices 130 to 199 can be counted, but they have no name in the row table.
constexpr int32_t kslots = 200;
constexpr int32_t kwrap = 2147481647;  // counters restart at 0 past this, totals clamp at it

// The defaults matter twice: they zero the counters at first use, and track__reset assigns a fresh
// copy to clear everything at once.
struct tables {
  int32_t current[kslots] = {};
  int32_t created[kslots] = {};
  int32_t freed[kslots] = {};
  int32_t grand = 0;
  int32_t lastcreated = 0;
  int32_t lastfreed = 0;
};

// Built on the first call, so objects constructed before main can already be counted. Callers take
// guard() before using the reference.
tables& t() {
  static tables s;
  return s;
}

// Worker threads make and free objects too: every read and change of the tables holds this lock.
std::mutex& guard() {
  static std::mutex m;
  return m;
}

// Takes the sum in 64 bits so that it cannot overflow before the test: 2147481647 + 500 comes in
// as 2147482147 and leaves as 2147481647.
int32_t clamptotal(int64_t v) {
  if (v > kwrap) return kwrap;
  if (v < -kwrap) return -kwrap;
  return static_cast<int32_t>(v);
}

// The position in this list is the row number, so an entry added or removed in the middle shifts
// the names after it away from their counter indices. With fewer than 130 texts the tail would be
// null pointers, which track__rowname cannot assign.
const char* const knames[130] = {
    "", "Up Time", "Version", "Codebase", "Accessibility", "Active Scaling", "OS.Dpi.Aware.v2",
    "OS.MSIX.Active", "OS.MSIX.Tags", "OS.GUI.Resources", "OS.DLL.Load", "OS.Api.Load", "OS.Api.Calls",
    "Resource Load", "Render Rate", "Frame Rate", "Memory In Use", "Memory Pointers",
    "Memory Create Calls", "Memory Free Calls", "Errors", "Thread Corrections", "Mask Capture",
    "Paint Partial", "Paint Full", "Align Partial", "Align Full", "Drag Count", "Drag Capture",
    "Drag Paint", "Size Count", "Font Load", "Core Load", "GUI Load", "", "", "Total", "objectex",
    "Small Str8", "str8", "mask8", "bmp", "winbmp", "image", "ywd", "dynlist", "dynbyte", "dynint",
    "dynstr", "frame", "midi", "midi open", "midi blocks", "thread", "timer", "vars8", "jpegimage",
    "file", "pstring", "wave", "wave open", "dyndate", "dynstr8", "dyncur", "dyncomp", "dynptr", "str9",
    "dynstr9", "block", "dynname", "dynnamelist", "dynvars", "nv", "audio", "mm", "chimes", "snd32",
    "fastvars", "netmore", "rawimage", "region", "gifsupport", "dynword", "spell", "playlist",
    "hashtable", "netbasic", "wproc", "intlist32", "intlist64", "tbt", "basicapp", "imageexts", "RLE6",
    "RLE8", "RLE32", "", "", "Total", "system", "control", "title", "edit", "toolbar", "scroll", "nav",
    "splash", "help", "colmatrix", "color", "info", "menu", "columns", "setcolor", "scrollbar",
    "imageview", "ywdbar", "cells", "jump", "grad", "status", "break", "int", "set", "sel", "tea",
    "colors", "mainhelp", "tick", "other"};

}  // namespace

void track__add(int32_t index, int32_t delta) {
  std::lock_guard<std::mutex> lock(guard());
  tables& s = t();
  // The clamp keeps the slot sums below in range: a slot is tested against kwrap before the
  // addition, so it reaches 2147481647 + 500 = 2147482147 at most, which still fits 32 bits.
  if (delta > 500) delta = 500;
  if (delta < -500) delta = -500;
  if (delta != 0) {
    if (index >= 36 && index <= 95)
      s.current[36] = clamptotal(static_cast<int64_t>(s.current[36]) + delta);
    else if (index >= 98 && index <= 129)
      s.current[98] = clamptotal(static_cast<int64_t>(s.current[98]) + delta);
  }
  if (index < 0 || index >= kslots) return;
  if (delta >= 1) {
    s.lastcreated = index;
    if (index > 33) s.grand += delta;
    // The change that finds the slot past the limit is dropped with the restart: the slot becomes
    // 0, not delta.
    s.current[index] = s.current[index] > kwrap ? 0 : s.current[index] + delta;
    s.created[index] = s.created[index] > kwrap ? 0 : s.created[index] + delta;
  } else if (delta <= -1) {
    s.lastfreed = index;
    if (index > 33) s.grand += delta;
    s.current[index] = s.current[index] < -kwrap ? 0 : s.current[index] + delta;
    // delta is negative here, so subtracting it raises the tally: -3 adds 3 frees.
    s.freed[index] = s.freed[index] > kwrap ? 0 : s.freed[index] - delta;
  }
}

int32_t track__count(int32_t index) {
  // Rows 32 and 33 mirror the two totals, so whatever was counted in those slots themselves is not
  // returned here.
  if (index == 33) index = 98;
  if (index == 32) index = 36;
  if (index < 0 || index >= kslots) return 0;
  std::lock_guard<std::mutex> lock(guard());
  return t().current[index];
}

// Counting a kind moves only the current value of its total, so the totals have no tallies to
// report; -1 tells that apart from a tally of 0.
int32_t track__tally(int32_t index, bool created) {
  if (index < 37 || index >= kslots || index == 98) return -1;
  std::lock_guard<std::mutex> lock(guard());
  return created ? t().created[index] : t().freed[index];
}

int32_t track__grandtotal() {
  std::lock_guard<std::mutex> lock(guard());
  return t().grand;
}
// Stays 0 until something with a positive delta is counted, and returns to 0 after a reset.
int32_t track__lastcreated() {
  std::lock_guard<std::mutex> lock(guard());
  return t().lastcreated;
}
int32_t track__lastfreed() {
  std::lock_guard<std::mutex> lock(guard());
  return t().lastfreed;
}

// Objects alive across a reset still count down when freed, so a current value may go below 0
// afterwards.
void track__reset() {
  std::lock_guard<std::mutex> lock(guard());
  t() = tables();
}

void track__rowname(int32_t row, std::string& name) {
  name.clear();
  if (row >= 0 && row < 130) name = knames[row];
}

int32_t track__rowcount() { return 130; }
