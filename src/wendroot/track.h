// Usage counters: what the framework creates and frees, counted per kind, plus a few event counters.
// Three tables of 200 signed 32-bit slots (current, created, freed). Constructors add one and
// destructors take one away only when the object's class is exactly the counting class. Safe from
// any thread: worker threads make and free objects too.
#pragma once
#include <cstdint>
#include <string>

// Kinds and rows. 1..33 facts and event counters, 36 the core total, 37..95 core object kinds, 98 the
// GUI total, 99..129 GUI object kinds.
enum : int32_t {
  track__coretotal = 36,
  track__objectex = 37,
  track__smallstr8 = 38,
  track__str8 = 39,
  track__mask8 = 40,
  track__dynlist = 45,
  track__dynbyte = 46,
  track__dynint = 47,
  track__dynstr = 48,
  track__vars8 = 55,
  track__pstring = 58,
  track__dyndate = 61,
  track__dynstr8 = 62,
  track__dyncur = 63,
  track__dyncomp = 64,
  track__dynptr = 65,
  track__str9 = 66,
  track__dynstr9 = 67,
  track__block = 68,
  track__dynname = 69,
  track__dynnamelist = 70,
  track__dynvars = 71,
  track__fastvars = 77,
  track__dynword = 82,
  track__hashtable = 85,
  track__intlist32 = 88,
  track__intlist64 = 89,
  track__guitotal = 98,
};

// One counter change: delta clamped to -500..500; totals 36 and 98 follow their ranges; indices
// outside 0..199 change only the totals.
void track__add(int32_t index, int32_t delta);
// Current count; index 33 reads the GUI total (98) and 32 the core total (36); 0 outside 0..199.
int32_t track__count(int32_t index);
// Creation tally (created true) or free tally; -1 for indices outside 37..199 and for 98.
int32_t track__tally(int32_t index, bool created);
// Sum of every change to an index above 33.
int32_t track__grandtotal();
int32_t track__lastcreated();
int32_t track__lastfreed();
// Clears all three tables and the totals (start of the run).
void track__reset();
// Row names of the diagnostics report; empty for rows without a name.
void track__rowname(int32_t row, std::string& name);
int32_t track__rowcount();
