/*
 * Runs text commands on the console behind standard output and hands out the standard handles in
 * checked form. Each command fetches the handle anew and answers false when there is none. The
 * parameters x and y serve both ways: "setcursorpos" reads them and "windowsize" writes them.
 * Exceptions end here as false or INVALID_HANDLE_VALUE.
 */
#include "wendwin2/console.h"

#include "wendroot/txt.h"
#include "wendwin/wrappers.h"
#include "wendwin2/hooks.h"

namespace {
// GetStdHandle answers null when the process has no such handle and INVALID_HANDLE_VALUE on
// failure, so both count as none.
bool validhandle(HANDLE h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }

// Clamps, because a plain cast would wrap: 40000 becomes 32767, not -25536.
SHORT toshort(int32_t v) { return (SHORT)(v < -32768 ? -32768 : (v > 32767 ? 32767 : v)); }
}  // namespace

HANDLE win__stdout() {
  try {
    const HANDLE h = win____GetStdHandle(STD_OUTPUT_HANDLE);
    return validhandle(h) ? h : INVALID_HANDLE_VALUE;
  } catch (...) {
    return INVALID_HANDLE_VALUE;
  }
}

HANDLE win__stdin() {
  try {
    const win__apphooks hooks = win__getapphooks();
    // Without an isgui hook the process counts as not GUI and the handle is asked for.
    if (hooks.isgui && hooks.isgui()) return INVALID_HANDLE_VALUE;
    const HANDLE h = win____GetStdHandle(STD_INPUT_HANDLE);
    return validhandle(h) ? h : INVALID_HANDLE_VALUE;
  } catch (...) {
    return INVALID_HANDLE_VALUE;
  }
}

void win__resethandle(HANDLE& handle) { handle = INVALID_HANDLE_VALUE; }

bool win__console(const std::string& command, int32_t& x, int32_t& y) {
  try {
    const std::string cmd = txt__lower(command);
    if (cmd == "cls") {
      const HANDLE h = win__stdout();
      if (!validhandle(h)) return false;
      CONSOLE_SCREEN_BUFFER_INFO info{};
      if (!win____GetConsoleScreenBufferInfo(h, &info)) return false;
      const int64_t w = info.dwSize.X > 0 ? info.dwSize.X : 0;
      const int64_t hgt = info.dwSize.Y > 0 ? info.dwSize.Y : 0;
      // Counts the whole buffer, not just the window: 80 columns by 300 rows give 24000 cells.
      const DWORD cells = (DWORD)(w * hgt);
      const COORD home{0, 0};
      DWORD written = 0;
      win____FillConsoleOutputCharacterA(h, ' ', cells, home, &written);
      // Colours are stored apart from characters, so the same cells need a second fill.
      win____FillConsoleOutputAttribute(h, info.wAttributes, cells, home, &written);
      win____SetConsoleCursorPosition(h, home);
      return true;
    }
    if (cmd == "setcursorpos") {
      const HANDLE h = win__stdout();
      if (!validhandle(h)) return false;
      win____SetConsoleCursorPosition(h, COORD{toshort(x), toshort(y)});
      return true;
    }
    if (cmd == "windowsize") {
      // Cleared before the first check, so a false result does not leave the caller's old values.
      x = 0;
      y = 0;
      const HANDLE h = win__stdout();
      if (!validhandle(h)) return false;
      CONSOLE_SCREEN_BUFFER_INFO info{};
      if (!win____GetConsoleScreenBufferInfo(h, &info)) return false;
      // The window edges are inclusive: 80 visible columns have Left 0 and Right 79, which gives
      // 79.
      const int32_t cols = (int32_t)info.srWindow.Right - info.srWindow.Left;
      const int32_t rows = (int32_t)info.srWindow.Bottom - info.srWindow.Top;
      x = cols > 0 ? cols : 0;
      y = rows > 0 ? rows : 0;
      return true;
    }
    return false;
  } catch (...) {
    return false;
  }
}

// Here x and y are local copies, so the sizes "windowsize" writes do not reach the caller.
bool win__consolecmd(const std::string& command, int32_t x, int32_t y) { return win__console(command, x, y); }
