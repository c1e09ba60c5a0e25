// Root unit services: the buffer pool, activity stamps, the pointer offset, tints, and the font and
// printer lists over the real font configuration and over fake enumerations.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "platform/core/registry.h"
#include "platform/core/testing.h"
#include "platform/gdi32/gdi32_text.h"
#include "wendroot/str.h"
#include "wendroot/track.h"
#include "wendshell/fontlists.h"
#include "wendshell/rootservices.h"
#include "wendwin/testing.h"
#include "wendwin/wendwin.h"

namespace {

// The tests drive the root services against the real system where they can and against replaced
// exports where the result must be exact. Before each test the fixture reloads the system function
// table and then starts the root unit, in that order. It has no clean-up of its own, so a test
// that takes pool buffers, sets the DPI hook or replaces an export has to undo that itself before
// it ends. Counters are compared with a value read at the start of the test, not with fixed
// numbers.
class Root : public ::testing::Test {
 protected:
  void SetUp() override {
    win__testreset();
    win__apistart();
    app__rootstart();
  }
};

// Cuts at each LF and leaves the LF out. A closing LF adds no empty entry, so "a\nb\n" gives two
// entries, while an empty line in the middle is kept.
std::vector<std::string> splitlf(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    size_t e = s.find('\n', i);
    if (e == std::string::npos) e = s.size();
    out.push_back(s.substr(i, e - i));
    i = e + 1;
  }
  return out;
}

// Folds ASCII letters only; the bytes of other characters in a font name pass through unchanged.
std::string lower(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c += 32;
  return s;
}

TEST_F(Root, PoolHandsOutHeldBuffersAndAPlainOneWhenFull) {
  EXPECT_TRUE(app__rootstarted());
  const int32_t small = track__count(track__smallstr8);
  std::vector<tstr8*> taken;
  const std::string hello = "hello";
  for (int i = 0; i < 100; ++i) {
    tstr8* s = nullptr;
    str__poolgetex(s, i == 0 ? &hello : nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_GT(s->lockcount, 0);  // held, so no routine frees it as a temporary
    EXPECT_EQ(s->slack, 5000);
    taken.push_back(s);
  }
  EXPECT_EQ(taken[0]->text(), "hello");
  EXPECT_EQ(track__count(track__smallstr8), small + 100);
  EXPECT_EQ(str__poolinuse(), 100);
  // All 100 slots are taken, so this request gets an ordinary buffer, told apart by its lock count
  // of 0.
  tstr8* extra = str__poolget();
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(extra->lockcount, 0);
  EXPECT_EQ(track__count(track__smallstr8), small + 100);  // not counted
  // Read before the buffer goes back, since the drop by one is what proves it was freed.
  const int32_t str8s = track__count(track__str8);
  str__poolput(extra);  // freed
  EXPECT_EQ(extra, nullptr);
  EXPECT_EQ(track__count(track__str8), str8s - 1);
  // A slot buffer comes back empty and goes to the next taker.
  tstr8* first = taken[0];
  str__poolput(taken[0]);
  EXPECT_EQ(taken[0], nullptr);
  EXPECT_EQ(first->len(), 0);
  // With 99 slots still held there is one free, so the same address must return.
  tstr8* again = str__poolget();
  EXPECT_EQ(again, first);
  str__poolput(again);
  // The loop variable is a reference to the pointer because the call sets it to null. The first
  // entry is already null from above, which the call accepts.
  for (auto*& s : taken) str__poolput(s);
  EXPECT_EQ(str__poolinuse(), 0);
  EXPECT_EQ(track__count(track__smallstr8), small);
  tstr8* none = nullptr;
  EXPECT_TRUE(str__poolput(none));
}

TEST_F(Root, MovesCountAsIdleActivityButNotAsAction) {
  idle__stampkey();
  idle__stampbutton();
  idle__stampwheel();
  idle__stampother();
  // The sleep is 20 ms longer than the lower bound of 100 ms checked below, to leave room for a
  // coarse clock.
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  idle__stampmove();
  EXPECT_LT(idle__idletime(), 60);
  EXPECT_GE(idle__sinceaction(), 100);
  EXPECT_GE(idle__sincekey(), 100);
  EXPECT_GE(idle__sinceother(), 100);
  int64_t a = 0, b = 0;
  idle__stampnow(a);
  // Writes the current time plus 500 ms into the caller's variable.
  idle__stampafter(b, 500);
  EXPECT_EQ(b - a, 500);
}

// Two outcomes stand for a result that does not fit. 0x7FFFFF00 + 0x200 is 0x80000100, past the
// signed range, and is held at 2147483647; 0xFFFFFF00 + 0x200 is 0x100000100, past 32 bits, and
// gives 0.
TEST_F(Root, PointerOffsetStaysWithin32Bits) {
  struct row {
    uintptr_t p;
    int64_t off;
    uintptr_t want;
  } rows[] = {
      {0x1000, 0x20, 0x1020},
      {0x7FFFFF00, 0x10, 0x7FFFFF10},
      {0x7FFFFF00, 0x200, 2147483647},  // crosses 2^31
      {0xFFFFFF00, 0x200, 0},           // crosses 2^32
      {(uintptr_t)1 << 40, 0, 0},       // a pointer above 4 GB
      {0x100, -0x80, 0x80},
  };
  for (const auto& r : rows) EXPECT_EQ(mem__ptroffset(r.p, r.off), r.want) << std::hex << r.p;
}

TEST_F(Root, TintPicksByModeAndThreshold) {
  const int32_t red = 0x0000FF, blue = 0xFF0000, grey = 0x808080;
  // In mode 3 the value is compared with the threshold 5: a value of 5 picks the first colour and
  // 4 picks the second. Red sits in the lowest byte of a colour.
  sys__tint t{true, 5, red, blue, 3};
  // Full amount shows the pick itself.
  EXPECT_EQ(sys__tintcolor(t, 5, grey, 1.0f), red);
  EXPECT_EQ(sys__tintcolor(t, 4, grey, 1.0f), blue);
  EXPECT_EQ(sys__tintcolor(t, 5, grey, 0.0f), grey);
  // The value 9 picks red, and mixing a tenth of it into black gives 25.5 in the low byte, rounded
  // up to 26.
  const int32_t mixed = sys__tintcolor(t, 9, 0, 0.1f);
  EXPECT_EQ(mixed & 0xFF, 26);  // 255 x 0.1 rounded
  EXPECT_EQ(mixed & 0xFFFF00, 0);
  // The value passed is 0, below the threshold, yet mode 1 still gives the first colour and mode 2
  // the second. A tint that is off, mode 4, or a first colour of 0x1FFFFFFF leaves the base colour
  // as it was.
  struct row {
    sys__tint tint;
    int32_t want;
  } rows[] = {
      {{false, 5, red, blue, 1}, grey},
      {{true, 5, red, blue, 1}, red},
      {{true, 5, red, blue, 2}, blue},
      {{true, 5, red, blue, 4}, grey},
      {{true, 5, 0x1FFFFFFF, blue, 1}, grey},
  };
  for (const auto& r : rows) EXPECT_EQ(sys__tintcolor(r.tint, 0, grey, 1.0f), r.want) << r.tint.mode;
  std::string out;
  app__hinttext("hint", out);
  EXPECT_EQ(out, "hint");
}

// Points are pixels x 72 / DPI without the sign, and at least 1. At 96 DPI 16 pixels make 12
// points, at 144 DPI they make 8; a DPI of 0 counts as 1, so 2 pixels become 144.
TEST_F(Root, PointsFromPixels) {
  EXPECT_EQ(sys__pointsfrompixels(-16), 12);
  EXPECT_EQ(sys__pointsfrompixels(16), 12);
  EXPECT_EQ(sys__pointsfrompixels(0), 1);
  EXPECT_DOUBLE_EQ(sys__pointsfrompixelsf(1), 1.0);
  sys__setscreendpi([]() { return 144; });
  EXPECT_EQ(sys__pointsfrompixels(-16), 8);
  sys__setscreendpi([]() { return 0; });  // at least 1 DPI
  EXPECT_EQ(sys__pointsfrompixels(2), 144);
  // Null takes the hook out, so that later tests do not measure with the faked DPI.
  sys__setscreendpi(nullptr);
}

TEST_F(Root, RealFontConfigurationAndNoPrinters) {
  sys__screenfonts(true);
  const auto& screen = sys__screenfontnames();
  ASSERT_FALSE(screen.empty());
  EXPECT_EQ(screen[0], "Default");
  for (size_t i = 1; i < screen.size(); ++i) {
    EXPECT_NE(lower(screen[i]), lower(screen[i - 1]));
    // The length 4 is needed to get the NUL into the search set; without it the string would end
    // before that character.
    EXPECT_EQ(screen[i].find_first_of(std::string("\r\n\t\0", 4)), std::string::npos);
  }
  // Every family the system's own font tool lists is in the screen list.
  std::set<std::string> ours;
  for (const auto& n : screen) ours.insert(lower(n));
  // The doubled backslash lets fc-list itself turn the sequence into a line break. If the tool is
  // not installed, the shell still starts and no line arrives, so the count check after the loop
  // fails.
  if (FILE* f = popen("fc-list --format '%{family[0]}\\n' 2>/dev/null", "r")) {
    char line[512];
    int checked = 0;
    while (fgets(line, sizeof line, f)) {
      std::string fam(line);
      while (!fam.empty() && (fam.back() == '\n' || fam.back() == '\r')) fam.pop_back();
      // LOGFONTA has room for 31 characters and a terminator, so longer family names cannot be
      // matched by their full text.
      if (fam.empty() || fam.size() > 31) continue;
      EXPECT_TRUE(ours.count(lower(fam))) << fam;
      ++checked;
    }
    pclose(f);
    EXPECT_GT(checked, 0);
  }
  // The merged list: sorted, unique ignoring case, each name ending in LF.
  tstr8* buf = str__new();
  sys__fontlist(buf, true, false, true);
  const std::string text = buf->text();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  const auto lines = splitlf(text);
  std::set<std::string> seen;
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(seen.insert(lower(lines[i])).second) << lines[i];
    if (i) {
      // Order is by plain byte comparison, unlike the check for repeats, which ignores case.
      EXPECT_LT(lines[i - 1], lines[i]);
    }
  }
  EXPECT_TRUE(seen.count("$fontname"));
  EXPECT_TRUE(seen.count("default"));
  // No printers here: printer-only gives the fallback trio.
  EXPECT_EQ(sys__printerscan(true), 0);
  EXPECT_FALSE(sys__hasprinters());
  // Starts with some text so that the empty result shows the call really wrote to it.
  std::string def = "x";
  sys__defaultprinter(def);
  EXPECT_EQ(def, "");
  // The buffer still holds the merged list; an exact match with the three names shows that the
  // call replaces the contents instead of adding to them.
  sys__fontlist(buf, false, true, false);
  EXPECT_EQ(buf->text(), "Arial\nCourier New\nSystem\n");
  EXPECT_TRUE(sys__printerfontnames().empty());
  obj__freeandnil(buf);
}

// The names are chosen for how repeats are dropped: "beta" directly follows "Beta", "Al\tpha"
// equals "Alpha" once the tab is removed, and "BETA" comes later with other names in between. The
// metrics pointer is null, so the callback must not read it.
int fakefamilies(HDC, LPLOGFONTA, FONTENUMPROCA proc, LPARAM data, DWORD) {
  const char* faces[] = {"Beta", "beta", "Al\tpha", "Alpha", "Gamma", "BETA", ""};
  for (const char* f : faces) {
    LOGFONTA lf;
    std::memset(&lf, 0, sizeof lf);
    std::strncpy(lf.lfFaceName, f, sizeof lf.lfFaceName - 1);
    proc(&lf, nullptr, 4, data);
  }
  return 1;
}

// Has the field order of the Windows PRINTER_INFO_4A record, since the scan reads the copied bytes
// as that type.
struct rec4 {
  LPSTR name, server;
  DWORD attributes;
};
// The records carry only pointers, so the strings must outlive the call; they are arrays because
// LPSTR points to writable text.
char g_p1[] = "Laser", g_p2[] = "Ink", g_srv[] = "\\\\srv";

BOOL fakeprinters(DWORD flags, LPSTR, DWORD level, LPBYTE buf, DWORD size, LPDWORD needed, LPDWORD returned) {
  // 6 is the local flag 2 plus the connections flag 4; other requests fail, so the scan finds
  // printers only if it asks in this form.
  if (flags != 6 || level != 4) return FALSE;
  *needed = 2 * sizeof(rec4);
  *returned = 0;
  // A call without a large enough buffer learns just the size needed, 48 bytes for two records in
  // a 64-bit build, and the next call fetches them.
  if (!buf || size < *needed) return TRUE;
  rec4 r[2] = {{g_p1, g_srv, 0x40}, {g_p2, nullptr, 0}};
  std::memcpy(buf, r, sizeof r);
  *returned = 2;
  return TRUE;
}

TEST_F(Root, FakeEnumerationsDropRepeatsAndReadPrinterRecords) {
  plat__registerexports("gdi32", {plat__export{"EnumFontFamiliesExA", (void*)&fakefamilies}});
  plat__registerexports("winspool", {plat__export{"EnumPrintersA", (void*)&fakeprinters}});
  // The fixture has already loaded the real functions, so the table must be loaded again before
  // the fakes are reached.
  win__testreset();
  win__apistart();
  sys__screenfonts(true);
  // Only a repeat of the name just before is dropped here, so "BETA" and the empty name stay. The
  // merged list below is where they disappear.
  const std::vector<std::string> want = {"Default", "Beta", "Alpha", "Gamma", "BETA", ""};
  EXPECT_EQ(sys__screenfontnames(), want);
  tstr8* buf = str__new();
  sys__fontlist(buf, true, false, false);
  EXPECT_EQ(buf->text(), "Alpha\nBeta\nDefault\nGamma\n");
  obj__freeandnil(buf);
  ASSERT_EQ(sys__version().platform, 2);  // NT: level 4 with local and connected printers
  EXPECT_EQ(sys__printerscan(true), 2);
  EXPECT_TRUE(sys__hasprinters());
  ASSERT_EQ(sys__printers().size(), 2u);
  EXPECT_EQ(sys__printers()[0].name, "Laser");
  EXPECT_EQ(sys__printers()[0].server, "\\\\srv");
  EXPECT_EQ(sys__printers()[0].attributes, 0x40);
  EXPECT_EQ(sys__printers()[1].server, "");
  // The level 4 record has no timeout field, so the value stays 0.
  EXPECT_EQ(sys__printers()[1].notselectedtimeout, 0);
  plat__registerexports("gdi32", {PLAT_EXPORT(gdi32, EnumFontFamiliesExA)});
  plat__testhideexport("winspool", "EnumPrintersA", false);
  plat__registerexports("winspool", {plat__export{"EnumPrintersA", nullptr}});
  win__testreset();
  win__apistart();
  // Scans again with the fake gone, so that its two printers do not stay in the list.
  sys__printerscan(true);
}

}  // namespace
