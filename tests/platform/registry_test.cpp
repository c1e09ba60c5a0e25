/*
 * Checks the platform layer's lookup tables and text conversions through their calls. Module tests
 * go from a name to a handle with LoadLibraryA, then to an address with GetProcAddress, and read
 * plat__lasterror straight after a failure. Registered exports, hidden names, live handles and the
 * message box sink outlast a single call, so the tests undo hiding and sinks and count handles
 * against a starting value.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/core/handles.h"
#include "platform/core/lasterror.h"
#include "platform/core/registry.h"
#include "platform/core/testing.h"

TEST(Registry, LoadsKnownModulesByAnySpelling) {
  HMODULE a = LoadLibraryA("kernel32");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(LoadLibraryA("KERNEL32.DLL"), a);
  EXPECT_EQ(LoadLibraryA("Kernel32.dll"), a);
  EXPECT_STREQ(plat__modulename(a), "kernel32");
  HMODULE w = LoadLibraryA("winspool.drv");
  ASSERT_NE(w, nullptr);
  EXPECT_NE(w, a);
  // Below 2^31 a handle survives being kept in a signed 32-bit integer and widened again, with no
  // sign extension.
  EXPECT_LT(reinterpret_cast<uintptr_t>(a), 0x80000000u);
}

TEST(Registry, ModulesWithoutLinuxCounterpartAreAbsent) {
  for (const char* m : {"xinput1_4", "uiautomationcore", "opengl32", "wintrust", "mpr", "olepro32",
                        "comctl32", "comdlg32", "version", "nosuch"}) {
    // Cleared in every round because the expected code is the same each time: a leftover from the
    // previous module would satisfy the check.
    plat__setlasterror(0);
    EXPECT_EQ(LoadLibraryA(m), nullptr) << m;
    EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_MOD_NOT_FOUND) << m;
  }
}

TEST(Registry, ExportsAndSeams) {
  // Static because the registrations below are not taken back, and the address must stay valid
  // after the test ends.
  static int marker = 0;
  plat__registerexports("testmod_unused", {{"Fn", &marker}});
  HMODULE k = LoadLibraryA("kernel32");
  EXPECT_EQ(GetProcAddress(k, "NoSuchFunction"), nullptr);
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_PROC_NOT_FOUND);
  // k was obtained before this registration, so lookups must see exports added to a module that is
  // already loaded.
  plat__registerexports("kernel32", {{"ZzTestOnlyExport", &marker}});
  EXPECT_EQ(GetProcAddress(k, "ZzTestOnlyExport"), &marker);
  EXPECT_EQ(GetProcAddress(k, "zztestonlyexport"), nullptr);  // names are exact
  plat__testhideexport("kernel32", "ZzTestOnlyExport", true);
  EXPECT_EQ(GetProcAddress(k, "ZzTestOnlyExport"), nullptr);
  plat__testhideexport("kernel32", "ZzTestOnlyExport", false);
  EXPECT_EQ(GetProcAddress(k, "ZzTestOnlyExport"), &marker);
  plat__testhidemodule("gdi32", true);
  EXPECT_EQ(LoadLibraryA("gdi32"), nullptr);
  plat__testhidemodule("gdi32", false);
  EXPECT_NE(LoadLibraryA("gdi32"), nullptr);
}

TEST(Handles, SmallPositiveNeverReused) {
  auto a = plat__handleadd(std::make_shared<plat__object>());
  auto b = plat__handleadd(std::make_shared<plat__object>());
  EXPECT_GT(a, 0u);
  EXPECT_LT(b, 0x80000000u);
  EXPECT_NE(a, b);
  EXPECT_TRUE(plat__handleremove(a));
  EXPECT_FALSE(plat__handleremove(a));
  // Added right after a was freed, when a table that recycles values would let the stale handle
  // reach the new object.
  auto c = plat__handleadd(std::make_shared<plat__object>());
  EXPECT_NE(c, a);
  EXPECT_EQ(plat__handleget(a), nullptr);
  EXPECT_NE(plat__handleget(c), nullptr);
}

// Many handles alive at once, taken out in a scattered order: every lookup still finds its own
// object and a removed handle is gone for good.
TEST(Handles, LookupsHoldThroughGrowthAndScatteredRemoval) {
  std::map<uintptr_t, std::shared_ptr<plat__object>> model;
  const size_t before = plat__handlecount();
  uint32_t seed = 12345;
  // The fixed seed replays the same sequence in each run, wrapping modulo 2^32. Round 0 adds
  // without drawing, as the model is empty; round 1 draws 3554416254, which divides by 3, so it
  // removes.
  auto rnd = [&seed] { return seed = seed * 1103515245u + 12345u; };
  std::vector<uintptr_t> gone;
  for (int round = 0; round < 4000; ++round) {
    if (model.empty() || rnd() % 3 != 0) {
      auto obj = std::make_shared<plat__object>();
      uintptr_t h = plat__handleadd(obj);
      ASSERT_NE(h, 0u);
      ASSERT_EQ(model.count(h), 0u);
      model[h] = obj;
    } else {
      auto it = model.begin();
      std::advance(it, rnd() % model.size());
      ASSERT_TRUE(plat__handleremove(it->first));
      gone.push_back(it->first);
      model.erase(it);
    }
  }
  EXPECT_EQ(plat__handlecount(), before + model.size());
  for (const auto& [h, obj] : model) ASSERT_EQ(plat__handleget(h), obj) << h;
  for (uintptr_t h : gone) ASSERT_EQ(plat__handleget(h), nullptr) << h;
  for (const auto& [h, obj] : model) ASSERT_TRUE(plat__handleremove(h));
  EXPECT_EQ(plat__handlecount(), before);
  EXPECT_EQ(plat__handleget(0), nullptr);
  EXPECT_FALSE(plat__handleremove(static_cast<uintptr_t>(-1)));
}

TEST(MessageBox, SinkCatchesBoxes) {
  plat__msgbox seen{};
  plat__testmsgboxsink([&](const plat__msgbox& b) {
    seen = b;
    return IDOK;
  });
  EXPECT_EQ(MessageBoxA(nullptr, "Main form failed to create correctly", "Error", MB_ICONERROR), IDOK);
  // The sink refers to seen, a local, so it must be cleared before the test returns.
  plat__testmsgboxsink(nullptr);
  EXPECT_EQ(seen.text, "Main form failed to create correctly");
  EXPECT_EQ(seen.caption, "Error");
  EXPECT_EQ(seen.type, (UINT)MB_ICONERROR);
}

#include "platform/core/codepage.h"

TEST(CodePage, RoundTripsAndRefusals) {
  std::string all;
  // The range includes 0x81, 0x8D, 0x8F, 0x90 and 0x9D, which Windows-1252 leaves unassigned; they
  // must round-trip too.
  for (int c = 1; c < 256; ++c) all += (char)c;
  std::string back;
  ASSERT_TRUE(plat__utf8to1252(plat__1252toutf8(all), back));
  EXPECT_EQ(back, all);
  EXPECT_EQ(plat__1252toutf8("\x80"), "\xE2\x82\xAC");  // euro sign
  EXPECT_FALSE(plat__utf8to1252("\xE4\xB8\xAD", back));  // CJK: no 1252 form
  EXPECT_FALSE(plat__utf8to1252("\xC3", back));          // truncated
  EXPECT_FALSE(plat__utf8to1252("\xC0\x80", back));      // overlong
  EXPECT_EQ(plat__utf8decode("a\xFF"), std::u32string(U"a\xFFFD"));
}

TEST(CodePage, NextUtf8StepsOneCharacterOrRefuses) {
  // The field next is the index expected afterwards: past the character on success, unmoved on
  // refusal. For C3 A9 at 1 the code is 3 * 64 + 0x29 = 0xE9 and next is 1 + 2 = 3.
  struct {
    std::string text;
    size_t at;
    bool ok;
    uint32_t code;
    size_t next;
  } const cases[] = {
      {"a", 0, true, 'a', 1},
      {"x\xC3\xA9y", 1, true, 0xE9, 3},
      {"\xE2\x82\xAC", 0, true, 0x20AC, 3},
      {"\xF4\x8F\xBF\xBF", 0, true, 0x10FFFF, 4},
      {"\xE2\x82", 0, false, 0, 0},        // cut off
      {"x\xF0\x9F\x98", 1, false, 0, 1},  // cut off after the first byte
      {"\xC3(", 0, false, 0, 0},            // bad continuation
      {"\x80", 0, false, 0, 0},             // no lead byte
      {"\xF8\x88\x80\x80\x80", 0, false, 0, 0},
      {"\xE0\x80\xAF", 0, false, 0, 0},   // overlong
      {"\xED\xA0\x80", 0, false, 0, 0},   // surrogate
      {"\xF4\x90\x80\x80", 0, false, 0, 0},  // past U+10FFFF
  };
  for (const auto& c : cases) {
    size_t i = c.at;
    uint32_t u = 0;
    const bool ok = plat__nextutf8(c.text, i, u);
    EXPECT_EQ(ok, c.ok) << c.text;
    EXPECT_EQ(i, c.next) << c.text;
    if (c.ok) {
      EXPECT_EQ(u, c.code) << c.text;
    }
  }
}
