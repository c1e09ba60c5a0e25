// Key codes from key events with modifiers, the stored flag byte, and the names of the codes.
#include <gtest/gtest.h>

#include "wendgui/keys.h"

namespace {

TEST(Keys, Table) {
  struct row {
    char action;
    int32_t key;
    bool shift, ctrl, alt;
    int32_t prevflags;
    bool ok;
    int32_t code;  // without flags
    int32_t flags;
  };
  const row rows[] = {
      {'d', 65, false, true, false, 2, true, 100565, 2},         // Ctrl+A from key down, repeats
      {'u', 65, false, true, false, 2, false, 0, 0},             // ... not from key up
      {'k', 97, false, false, false, 0, true, 97, 0},            // a character
      {'k', 233, false, false, false, 0, true, 233, 0},          // a 1252 character
      {'k', 97, false, true, false, 0, false, 0, 0},             // a character with Ctrl is no code
      {'k', 13, false, true, false, 0, true, 100008, 2},         // Enter as a character, any modifiers
      {'k', 9, false, false, false, 0, false, 0, 0},             // control characters are dropped
      {'u', 13, false, false, false, 0, true, 100001, 0},        // Enter from key up
      {'u', 9, true, false, false, 1, true, 100002, 1},          // Shift+Tab
      {'u', 27, false, false, false, 0, true, 100005, 0},
      {'u', 112, false, false, false, 0, true, 100101, 0},       // F1
      {'u', 123, false, false, false, 0, true, 100112, 0},       // F12
      {'u', 70, false, false, true, 4, true, 100870, 4},         // Alt+F
      {'d', 70, false, false, true, 4, false, 0, 0},             // ... not from key down
      {'d', 37, false, true, true, 6, true, 100020 + 20000, 6},  // Alt wins over Ctrl
      {'d', 39, false, true, false, 2, true, 100021 + 10000, 2},
      {'d', 38, false, false, false, 0, true, 100022, 0},
      {'d', 40, true, false, false, 1, true, 100023, 1},
      {'d', 36, false, false, false, 0, true, 100030, 0},
      {'d', 35, false, false, false, 0, true, 100031, 0},
      {'d', 33, false, false, false, 0, true, 100032, 0},
      {'d', 34, false, false, false, 0, true, 100033, 0},
      {'d', 46, false, false, false, 0, true, 100003, 0},
      {'d', 8, false, false, false, 0, true, 100004, 0},
      {'d', 16, true, false, false, 0, true, 100000, 1},         // Shift down: a modifier change
      {'d', 16, true, false, false, 1, false, 0, 0},             // its repeat: nothing changed
      {'u', 16, false, false, false, 1, true, 100000, 0},        // Shift up
      {'d', 75, true, false, false, 0, true, 100000, 1},         // after a character (flags 0)
      {'x', 65, false, false, false, 0, true, 100000, 0},        // an unknown action
  };
  for (const auto& r : rows) {
    int32_t code = -1, flags = r.prevflags;
    bool ok = gui__mapkey(r.action, r.key, r.shift, r.ctrl, r.alt, code, flags);
    SCOPED_TRACE(std::string(1, r.action) + " " + std::to_string(r.key));
    ASSERT_EQ(ok, r.ok);
    if (!ok) {
      EXPECT_EQ(code, -1);
      EXPECT_EQ(flags, r.prevflags);  // untouched on failure
      continue;
    }
    EXPECT_EQ(gui__keyof(code), r.code);
    EXPECT_EQ(gui__keyflagsof(code), r.flags);
    EXPECT_EQ(flags, r.flags);
  }
}

TEST(Keys, Names) {
  const std::pair<int32_t, const char*> rows[] = {
      {65, "A"},          {100001, "\r"},   {100008, "\r"},      {100002, "\t"},       {100003, "Delete"},
      {100004, "Back"},   {100005, "Esc"},  {100020, "Left"},    {100021, "Right"},    {100022, "Up"},
      {100023, "Down"},   {100030, "Home"}, {100031, "End"},     {100032, "Prev"},     {100033, "Next"},
      {100101, "F1"},     {100112, "F12"},  {100565, "Ctrl+A"},  {100590, "Ctrl+Z"},   {100865, "Alt+A"},
      {100890, "Alt+Z"},
  };
  for (const auto& r : rows) {
    std::string t = "x";
    EXPECT_TRUE(gui__keyname(r.first, t)) << r.first;
    EXPECT_EQ(t, r.second);
  }
  for (int32_t bad : {100000, 100006, 100113, 100591, 100891, 100020 + 10000, (1 << 24) + 100101, -1, 256}) {
    std::string t = "x";
    EXPECT_FALSE(gui__keyname(bad, t)) << bad;
    EXPECT_EQ(t, "");
  }
}

}  // namespace
