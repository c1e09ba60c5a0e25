// Standard handles and the console on a terminal; see kernel32_console.h.
#include "platform/kernel32/kernel32_console.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/core/handles.h"
#include "platform/core/lasterror.h"
#include "platform/core/registry.h"

namespace {

struct stdobject : plat__object {
  int fd;
  explicit stdobject(int d) : fd(d) {}
};

// The handle values of descriptors 0, 1 and 2, made on the first ask (0 until then).
std::atomic<uintptr_t> g_std[3] = {0, 0, 0};

// Grey on black: the console's plain colours, drawn as the terminal's own.
constexpr WORD kplain = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;

struct tcell {
  char c = ' ';
  WORD attr = kplain;
  bool known = false;  // the layer put this character there
};

// The layer's copy of the terminal screen, and where the cursor stands: column `cols` is the place
// after the last column, where the next character wraps to the next line.
struct tscreen {
  int cols = 0, rows = 0;
  std::vector<tcell> cells;
  int cx = 0, cy = 0;
  bool cursorknown = false;
  void forget() {
    for (tcell& c : cells) c.known = false;
    cursorknown = false;
  }
};

std::mutex g_lock;  // guards g_screen and the order of what goes out to the terminal
tscreen g_screen;

int fdof(HANDLE h) {
  const uintptr_t v = plat__handlevalue(h);
  if (v == 0) return -1;
  for (const auto& s : g_std)
    if (s.load() == v) {
      auto o = plat__handleas<stdobject>(h);
      return o ? o->fd : -1;
    }
  return -1;
}

// The terminal size of an output descriptor; false when it is no terminal.
bool termsize(int fd, int& cols, int& rows) {
  winsize ws{};
  if ((fd != 1 && fd != 2) || !::isatty(fd) || ::ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0)
    return false;
  cols = std::min<int>(ws.ws_col, 32767);
  rows = std::min<int>(ws.ws_row, 32767);
  return true;
}

// The terminal behind a console handle, with the screen copy sized to it (a terminal that changed
// size has rewrapped or moved what it showed, so nothing of it is known any more). Under g_lock.
bool terminal(HANDLE h, int& fd) {
  fd = fdof(h);
  int cols = 0, rows = 0;
  if (!termsize(fd, cols, rows)) {
    plat__setlasterror(ERROR_INVALID_HANDLE);
    return false;
  }
  if (cols != g_screen.cols || rows != g_screen.rows) {
    g_screen.cols = cols;
    g_screen.rows = rows;
    g_screen.cells.assign(size_t(cols) * size_t(rows), tcell{});
    g_screen.cx = g_screen.cy = 0;
    g_screen.cursorknown = false;
  }
  return true;
}

bool sendall(int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    const ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      plat__setlasterror(plat__errnotowin32(errno));
      return false;
    }
    done += size_t(n);
  }
  return true;
}

std::string moveto(int x, int y) { return "\033[" + std::to_string(y + 1) + ";" + std::to_string(x + 1) + "H"; }

// Select Graphic Rendition for a console attribute; the plain colours are the terminal's own.
std::string colours(WORD a) {
  if ((a & 0xFF) == kplain) return "\033[0m";
  auto ansi = [](unsigned bgr) { return ((bgr & 4) ? 1 : 0) | ((bgr & 2) ? 2 : 0) | ((bgr & 1) ? 4 : 0); };
  const int fg = ((a & FOREGROUND_INTENSITY) ? 90 : 30) + ansi(a & 7);
  const int bg = ((a & BACKGROUND_INTENSITY) ? 100 : 40) + ansi((a >> 4) & 7);
  return "\033[0;" + std::to_string(fg) + ";" + std::to_string(bg) + "m";
}

std::string glyph(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return plat__1252toutf8(std::string(1, (u < 32 || u == 127) ? '?' : c));
}

// Draws the cells first .. first + count - 1 (rows one after another) as the copy holds them, only
// the known ones when asked, and leaves cursor and colours as they were. The count of cells drawn.
int64_t draw(int fd, int64_t first, int64_t count, bool knownonly, bool& ok) {
  std::string out = "\0337";
  const int cols = g_screen.cols;
  WORD current = 0xFFFF;
  int64_t last = -2, drawn = 0;
  for (int64_t i = first; i < first + count; ++i) {
    const tcell& c = g_screen.cells[size_t(i)];
    if (knownonly && !c.known) continue;
    // A new line, or a gap, is reached by moving there: nothing relies on the terminal's wrapping.
    if (i != last + 1 || i % cols == 0) out += moveto(int(i % cols), int(i / cols));
    if (c.attr != current) out += colours(current = c.attr);
    out += glyph(c.c);
    last = i;
    ++drawn;
  }
  out += "\0338";
  ok = drawn == 0 || sendall(fd, out);
  return drawn;
}

// Follows text written to the terminal in the copy: printable characters land at the cursor, CR, LF,
// backspace and tab move it. Anything else (an escape sequence) may change the screen in ways the
// copy cannot follow, and so may text written while the cursor is not known. Under g_lock.
void follow(int fd, const char* p, DWORD n) {
  tscreen& s = g_screen;
  if (!s.cursorknown) {
    s.forget();
    return;
  }
  termios t{};
  const bool crlf = ::tcgetattr(fd, &t) == 0 && (t.c_oflag & OPOST) && (t.c_oflag & ONLCR);
  auto newline = [&] {
    if (s.cy < s.rows - 1) {
      ++s.cy;
      return;
    }
    // The screen scrolls: every row moves up and the last one comes in blank.
    std::move(s.cells.begin() + s.cols, s.cells.end(), s.cells.begin());
    std::fill(s.cells.end() - s.cols, s.cells.end(), tcell{' ', kplain, true});
  };
  for (DWORD i = 0; i < n; ++i) {
    const unsigned char b = static_cast<unsigned char>(p[i]);
    if (b == '\r') {
      s.cx = 0;
    } else if (b == '\n') {
      newline();
      if (crlf) s.cx = 0;
    } else if (b == '\b') {
      s.cx = std::max(0, std::min(s.cx, s.cols - 1) - 1);
    } else if (b == '\t') {
      s.cx = std::min(s.cols - 1, (s.cx / 8 + 1) * 8);
    } else if (b < 32 || b == 127) {
      s.forget();
      return;
    } else {
      if (s.cx >= s.cols) {
        s.cx = 0;
        newline();
      }
      s.cells[size_t(s.cy) * size_t(s.cols) + size_t(s.cx)] = tcell{char(b), kplain, true};
      ++s.cx;
    }
  }
}

// The cells a fill of `length` from `at` covers (it stops at the end of the screen), on the terminal
// behind the handle. Under g_lock; false with the last error set.
bool fillrange(HANDLE h, COORD at, DWORD length, int& fd, int64_t& first, int64_t& count) {
  if (!terminal(h, fd)) return false;
  const int cols = g_screen.cols, rows = g_screen.rows;
  if (at.X < 0 || at.Y < 0 || at.X >= cols || at.Y >= rows) {
    plat__setlasterror(ERROR_INVALID_PARAMETER);
    return false;
  }
  first = int64_t(at.Y) * cols + at.X;
  count = std::min<int64_t>(length, int64_t(cols) * rows - first);
  return true;
}

}  // namespace

int plat__stdhandlefd(HANDLE h) { return fdof(h); }

BOOL plat__stdread(HANDLE h, void* buffer, DWORD count, LPDWORD done) {
  if (done) *done = 0;
  const int fd = fdof(h);
  if (fd < 0) return (plat__setlasterror(ERROR_INVALID_HANDLE), FALSE);
  if (!buffer && count) return (plat__setlasterror(ERROR_INVALID_PARAMETER), FALSE);
  for (;;) {
    const ssize_t n = ::read(fd, buffer, count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return (plat__setlasterror(plat__errnotowin32(errno)), FALSE);
    if (done) *done = DWORD(n);
    return TRUE;
  }
}

BOOL plat__stdwrite(HANDLE h, const void* buffer, DWORD count, LPDWORD done) {
  if (done) *done = 0;
  const int fd = fdof(h);
  if (fd < 0) return (plat__setlasterror(ERROR_INVALID_HANDLE), FALSE);
  if (!buffer && count) return (plat__setlasterror(ERROR_INVALID_PARAMETER), FALSE);
  const char* p = static_cast<const char*>(buffer);
  std::lock_guard<std::mutex> g(g_lock);
  int cols = 0, rows = 0;
  bool ok;
  if (termsize(fd, cols, rows)) {
    // A terminal shows UTF-8; a pipe or a file gets the bytes as they are.
    int tfd = -1;
    if (terminal(h, tfd)) follow(fd, p, count);
    ok = sendall(fd, plat__1252toutf8(std::string(p, count)));
  } else {
    ok = sendall(fd, std::string(p, count));
  }
  if (!ok) return FALSE;
  if (done) *done = count;
  return TRUE;
}

namespace kernel32 {

HANDLE GetStdHandle(DWORD which) {
  const int fd = which == STD_INPUT_HANDLE ? 0 : which == STD_OUTPUT_HANDLE ? 1 : which == STD_ERROR_HANDLE ? 2 : -1;
  if (fd < 0) {
    plat__setlasterror(ERROR_INVALID_HANDLE);
    return INVALID_HANDLE_VALUE;
  }
  if (::fcntl(fd, F_GETFD) < 0) return nullptr;  // the process has no such standard descriptor
  std::lock_guard<std::mutex> g(g_lock);
  uintptr_t v = g_std[fd].load();
  if (!v) {
    try {
      v = plat__handleadd(std::make_shared<stdobject>(fd));
    } catch (...) {
      plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
      return INVALID_HANDLE_VALUE;
    }
    g_std[fd] = v;
  }
  return plat__tohandle<HANDLE>(v);
}

BOOL GetConsoleScreenBufferInfo(HANDLE h, PCONSOLE_SCREEN_BUFFER_INFO info) {
  std::lock_guard<std::mutex> g(g_lock);
  int fd = -1;
  if (!terminal(h, fd)) return FALSE;
  if (!info) return (plat__setlasterror(ERROR_INVALID_PARAMETER), FALSE);
  const SHORT cols = SHORT(g_screen.cols), rows = SHORT(g_screen.rows);
  // The buffer is the visible screen: a terminal's scrollback cannot be addressed.
  info->dwSize = COORD{cols, rows};
  info->dwCursorPosition = g_screen.cursorknown ? COORD{SHORT(std::min(g_screen.cx, g_screen.cols - 1)), SHORT(g_screen.cy)}
                                                : COORD{0, 0};
  info->wAttributes = kplain;
  info->srWindow = SMALL_RECT{0, 0, SHORT(cols - 1), SHORT(rows - 1)};
  info->dwMaximumWindowSize = COORD{cols, rows};
  return TRUE;
}

BOOL FillConsoleOutputCharacterA(HANDLE h, CHAR c, DWORD length, COORD at, LPDWORD written) {
  if (written) *written = 0;
  std::lock_guard<std::mutex> g(g_lock);
  int fd = -1;
  int64_t first = 0, count = 0;
  if (!fillrange(h, at, length, fd, first, count)) return FALSE;
  for (int64_t i = first; i < first + count; ++i) {
    g_screen.cells[size_t(i)].c = c;
    g_screen.cells[size_t(i)].known = true;
  }
  bool ok = true;
  draw(fd, first, count, false, ok);
  if (!ok) return FALSE;
  if (written) *written = DWORD(count);
  return TRUE;
}

BOOL FillConsoleOutputAttribute(HANDLE h, WORD attr, DWORD length, COORD at, LPDWORD written) {
  if (written) *written = 0;
  std::lock_guard<std::mutex> g(g_lock);
  int fd = -1;
  int64_t first = 0, count = 0;
  if (!fillrange(h, at, length, fd, first, count)) return FALSE;
  for (int64_t i = first; i < first + count; ++i) g_screen.cells[size_t(i)].attr = attr;
  // Only cells whose character the layer knows can be drawn again in the new colours.
  bool ok = true;
  const int64_t drawn = draw(fd, first, count, true, ok);
  if (!ok) return FALSE;
  if (written) *written = DWORD(drawn);
  return TRUE;
}

BOOL SetConsoleCursorPosition(HANDLE h, COORD at) {
  std::lock_guard<std::mutex> g(g_lock);
  int fd = -1;
  if (!terminal(h, fd)) return FALSE;
  if (at.X < 0 || at.Y < 0 || at.X >= g_screen.cols || at.Y >= g_screen.rows)
    return (plat__setlasterror(ERROR_INVALID_PARAMETER), FALSE);
  if (!sendall(fd, moveto(at.X, at.Y))) return FALSE;
  g_screen.cx = at.X;
  g_screen.cy = at.Y;
  g_screen.cursorknown = true;
  return TRUE;
}

}  // namespace kernel32

static const int reg = (plat__registerexports("kernel32", {
  PLAT_EXPORT(kernel32, GetStdHandle),
  PLAT_EXPORT(kernel32, GetConsoleScreenBufferInfo),
  PLAT_EXPORT(kernel32, FillConsoleOutputCharacterA),
  PLAT_EXPORT(kernel32, FillConsoleOutputAttribute),
  PLAT_EXPORT(kernel32, SetConsoleCursorPosition),
}), 0);
