// Menus and item lists handed around as one byte string. A producer starts a buffer ("meN2"),
// appends item records and finishes it ("men2"): finishing puts a count and an offset table in
// front of the records, so a reader fetches any item by index without walking the list.
//
// Record: image, second image (int32 each), caption, hint and code as chunks (int32 count, then
// the bytes), then a 16-byte flags chunk: value, shortcut, level (int32 each), then the bytes
// marked, enabled, heading and separator-after. Every integer is little-endian.
#pragma once
#include <cstdint>
#include <string>

class tstr8;

constexpr int32_t gui__menunone = 0x1FFFFFFF;     // no second image
constexpr int32_t gui__menunoshortcut = 100000;  // no shortcut key

// One item as read back.
struct tmenuitem {
  int32_t image = 0;
  int32_t secondimage = gui__menunone;
  std::string caption, hint, code;
  int32_t value = 0;
  int32_t shortcut = gui__menunoshortcut;
  int32_t level = 0;
  bool marked = false, enabled = false, heading = false, separator = false;
};

void gui__menustart(tstr8* buffer);
bool gui__menuadd(tstr8* buffer, int32_t image, int32_t secondimage, const std::string& caption,
                  const std::string& hint, const std::string& code, int32_t value, int32_t shortcut, int32_t level,
                  bool marked, bool enabled, bool heading, bool separator);
bool gui__menuheading(tstr8* buffer, int32_t image, const std::string& caption, const std::string& hint);
bool gui__menuitemvalue(tstr8* buffer, int32_t image, const std::string& caption, const std::string& hint,
                        const std::string& code, int32_t value, bool enabled);
bool gui__menuitem(tstr8* buffer, int32_t image, const std::string& caption, const std::string& hint,
                   const std::string& code, int32_t value, int32_t shortcut, bool enabled);
bool gui__menuitemmarked(tstr8* buffer, int32_t image, const std::string& caption, const std::string& hint,
                         const std::string& code, int32_t value, int32_t shortcut, bool marked, bool enabled);
bool gui__menuitemalt(tstr8* buffer, int32_t image, int32_t secondimage, const std::string& caption,
                      const std::string& hint, const std::string& code, int32_t value, int32_t shortcut,
                      bool enabled);
bool gui__menuseparator(tstr8* buffer);
bool gui__menufinish(tstr8* buffer);

int32_t gui__menucount(tstr8* buffer);
bool gui__menuread(tstr8* buffer, int32_t index, int32_t& image, int32_t& secondimage, std::string& caption,
                   std::string& hint, std::string& code, int32_t& value, int32_t& shortcut, int32_t& level,
                   bool& marked, bool& enabled, bool& heading, bool& separator);
// The same into one record (left at its start values from the first field that could not be read).
bool gui__menureaditem(tstr8* buffer, int32_t index, tmenuitem& item);
