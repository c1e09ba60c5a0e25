// The process message queue, the pump (PeekMessageA) and its helpers.
#include "platform/user32/user32_message.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/core/lasterror.h"
#include "platform/core/registry.h"
#include "platform/core/sdl.h"
#include "platform/core/signals.h"
#include "platform/kernel32/kernel32_memory.h"
#include "platform/user32/clipboard_x11.h"
#include "platform/user32/user32_clipboard.h"
#include "platform/user32/user32_native.h"
#include "platform/user32/user32_system.h"
#include "platform/user32/user32_window.h"
#include "platform/user32/xflush.h"

namespace {

// A message sent from another thread, waiting for the window's own thread.
struct sentmsg {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
  std::thread::id thread;  // the window's thread
  LRESULT result = 0;
  bool done = false;
};

// A posted message and the thread whose pump takes it (the window's thread; for a thread message
// the poster's own).
struct queued {
  MSG m;
  std::thread::id thread;
};

struct queue {
  std::mutex lock;
  std::deque<sentmsg*> sent;
  std::condition_variable cv;
  std::deque<queued> posted;
  std::deque<MSG> input;  // translated input, filled and read on the main thread
  uint64_t seq = 0;       // raised by every post, paint request and quit request
  uint64_t seen = 0;      // seq when the queue was last looked at (WaitMessage waits for more)
  bool quit = false;
  int quitcode = 0;
  std::atomic<bool> sdlwaiting{false};
  std::atomic<bool> pollwaiting{false};
  std::atomic<plat__inputtranslator> translator{nullptr};
  std::atomic<bool> keys[256] = {};
};
queue& q() {
  static queue s;
  return s;
}

DWORD nowms() {
  using namespace std::chrono;
  return (DWORD)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Wakes a waiter blocked in SDL (only while one is).
void wakepoll();
void wakesdl() {
  auto& s = q();
  wakepoll();
  uint32_t t = plat__sdlwakeevent();
  if (t && s.sdlwaiting) {
    SDL_Event e{};
    e.type = t;
    SDL_PushEvent(&e);
  }
}

// An ending signal that arrived becomes the quit request (main thread: the request is its own).
void takesignal() {
  if (plat__signaltake()) plat__requestquit(0);
}

bool inrange(UINT m, UINT lo, UINT hi) {
  if (lo == 0 && hi == 0) return true;
  if (lo <= hi) return m >= lo && m <= hi;
  return m >= lo || m <= hi;  // a reversed range wraps around
}

// hwnd filter: 0 any message of the thread; -1 thread messages only; else that window and its children.
bool forwindow(HWND filter, HWND target) {
  if (!filter) return true;
  if (filter == (HWND)(intptr_t)-1) return target == nullptr;
  while (target) {
    if (target == filter) return true;
    auto w = plat__getwindow(target);
    if (!w || !(w->style & (LONG)WS_CHILD)) return false;
    target = w->parent;
  }
  return false;
}

bool takefrom(std::deque<MSG>& d, LPMSG out, HWND hwnd, UINT lo, UINT hi, bool remove) {
  for (auto it = d.begin(); it != d.end(); ++it) {
    if (!inrange(it->message, lo, hi) || !forwindow(hwnd, it->hwnd)) continue;
    *out = *it;
    if (remove) d.erase(it);
    return true;
  }
  return false;
}

bool takeposted(std::deque<queued>& d, LPMSG out, HWND hwnd, UINT lo, UINT hi, bool remove) {
  auto me = std::this_thread::get_id();
  for (auto it = d.begin(); it != d.end(); ++it) {
    if (it->thread != me || !inrange(it->m.message, lo, hi) || !forwindow(hwnd, it->m.hwnd)) continue;
    *out = it->m;
    if (remove) d.erase(it);
    return true;
  }
  return false;
}

bool post(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, std::thread::id thread) {
  auto& s = q();
  MSG m{hwnd, msg, wp, lp, nowms(), plat__pointerlast()};
  {
    std::lock_guard<std::mutex> g(s.lock);
    if (s.posted.size() >= plat__maxposted) {
      plat__setlasterror(ERROR_NOT_ENOUGH_QUOTA);
      return false;
    }
    s.posted.push_back(queued{m, thread});
    ++s.seq;
  }
  s.cv.notify_all();
  wakesdl();
  return true;
}

// Display changes reach every top-level window, hidden message windows included.
void displaychanged() {
  int w = plat__fallbackscreenwidth, h = plat__fallbackscreenheight;
  SDL_Rect r;
  if (plat__sdlvideoup() && SDL_GetDisplayBounds(0, &r) == 0) {
    w = r.w;
    h = r.h;
  }
  plat__broadcast(WM_DISPLAYCHANGE, 32, (LPARAM)MAKELONG(w, h));
  plat__broadcast(WM_SETTINGCHANGE, 0x002F /* SPI_SETWORKAREA */, 0);
}

bool x11driver();
Display* sdldisplay();

// The events Xlib already holds for SDL's connection: its queue's length, read without the display
// lock that XEventsQueued(QueuedAlready) takes for the same number. Only the main thread reads the
// connection or fills that queue (SDL's pump, the flushes and the present), and only it asks here.
int queuedalready(Display* d) { return QLength(d); }

// When SDL last read its display connection, or a wait last found the connection with nothing to
// read (as good as a read: anything that comes later makes the next wait end at once), and when
// SDL last pumped at all.
std::chrono::steady_clock::time_point g_sdlread{}, g_sdlpumped{};

// Moves pending SDL events into the input queue (main thread, SDL events up). On x11 SDL reads its
// display connection on every pump, a system call or two even when nothing came; a look within
// 2 ms of the last read, or of a wait that found nothing to read (the look that follows every idle
// wake), takes only the events that SDL or its connection already hold. SDL's own upkeep on a pump
// still comes at least once a second.
void pumpsdl() {
  auto& s = q();
  const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
  Display* d = x11driver() ? sdldisplay() : nullptr;
  if (!d || now - g_sdlread >= std::chrono::milliseconds(2) || now - g_sdlpumped >= std::chrono::seconds(1) ||
      queuedalready(d) > 0) {
    SDL_PumpEvents();
    g_sdlread = g_sdlpumped = now;
  }
  SDL_Event ev[64];
  std::vector<MSG> out;
  // At most 1,024 events a look, so a flood of input cannot hold the pump.
  for (int round = 0; round < 16; ++round) {
    int n = SDL_PeepEvents(ev, 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    if (n <= 0) break;
    for (int i = 0; i < n; ++i) {
      const SDL_Event& e = ev[i];
      if (e.type == plat__sdlwakeevent()) continue;  // only wakes a waiter
      if (e.type == SDL_QUIT) {
        plat__requestquit(0);
      } else if (e.type == SDL_DISPLAYEVENT ||
                 (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED)) {
        displaychanged();
      }
      if (auto t = s.translator.load()) {
        try {
          t(&e, out);
        } catch (...) {
        }
      }
    }
    if (n < 64) break;
  }
  if (out.empty()) return;
  std::lock_guard<std::mutex> g(s.lock);
  for (auto& m : out) s.input.push_back(m);
}

bool findpaint(LPMSG out, HWND hwnd, UINT lo, UINT hi) {
  if (!inrange(WM_PAINT, lo, hi)) return false;
  auto me = std::this_thread::get_id();
  for (auto& w : plat__allwindows()) {
    if (w->thread != me) continue;  // each thread paints its own windows
    if (!w->invalid || w->destroying || !user32::IsWindowVisible(w->hwnd)) continue;
    if (!forwindow(hwnd, w->hwnd)) continue;
    *out = MSG{w->hwnd, WM_PAINT, 0, 0, nowms(), plat__pointerlast()};
    return true;
  }
  return false;
}

// SDL's own X11 connection (x11 driver), found through a shown window: null while no window has
// a display surface (nothing of SDL's then brings input).
Display* g_sdldpy = nullptr;
Display* sdldisplay() {
  if (g_sdldpy) return g_sdldpy;
  for (auto& w : plat__allwindows()) {
    if (!w->native) continue;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(static_cast<SDL_Window*>(w->native), &info) && info.subsystem == SDL_SYSWM_X11 &&
        info.info.x11.display) {
      g_sdldpy = info.info.x11.display;
      break;
    }
  }
  return g_sdldpy;
}

bool x11driver() {
  const char* d = SDL_GetCurrentVideoDriver();
  return d && std::strcmp(d, "x11") == 0;
}

bool headlessdriver() {
  const char* d = SDL_GetCurrentVideoDriver();
  return d && (std::strcmp(d, "dummy") == 0 || std::strcmp(d, "offscreen") == 0);
}

// Wakes a waiter blocked in poll() on the display connections (only while one is).
int wakefd() {
  static const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  return fd;
}

void wakepoll() {
  if (!q().pollwaiting) return;
  const uint64_t one = 1;
  if (wakefd() >= 0) (void)!write(wakefd(), &one, sizeof one);
}

// Blocks in poll() until SDL's display connection (when known), the clipboard's or a wake from
// another thread has something, or `ms` pass; false when the time passed with nothing. Nothing may
// wait in a client-side buffer: the caller has let SDL read what its connection had queued, and
// `sdlready` tells it to let SDL read again. A clipboard connection that had something is served
// before the next wait.
bool pollx(Display* sdl, int ms, bool& sdlready, bool& clipready) {
  auto& s = q();
  pollfd p[4] = {{sdl ? ConnectionNumber(sdl) : -1, POLLIN, 0},
                 {wakefd(), POLLIN, 0},
                 {plat__signalfd(), POLLIN, 0},
                 {clipx__prepwait(clipready), POLLIN, 0}};
  const nfds_t n = p[3].fd >= 0 ? 4 : 3;
  // A flush of requests also reads what the connection holds: events that came since the last look
  // are then in Xlib's queue, where the poll cannot see them, and the wait must not sleep over them.
  plat__xflush(sdl);
  const bool queued = sdl && queuedalready(sdl) > 0;
  s.pollwaiting = true;
  bool pending;
  {
    std::lock_guard<std::mutex> g(s.lock);
    pending = s.seq != s.seen || !s.sent.empty();
  }
  const int r = pending ? 1 : poll(p, n, queued ? 0 : ms);
  s.pollwaiting = false;
  if (r > 0 && (p[0].revents & POLLNVAL)) g_sdldpy = nullptr;  // video restarted
  sdlready = queued || (p[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  if (sdl && !pending && r >= 0 && !sdlready) g_sdlread = std::chrono::steady_clock::now();
  clipready = (p[3].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  if (p[2].revents & POLLIN) plat__signaldrain();
  if (p[1].revents & POLLIN) {
    uint64_t drained;
    while (read(wakefd(), &drained, sizeof drained) > 0) {
    }
  }
  return r != 0 || queued;
}

// The wait behind WaitMessage and MsgWaitForMultipleObjects: true once new input is there, false
// when `ms` (INFINITE: never) passed first. Messages other threads send run inside the wait.
bool waitinput(DWORD ms) {
  using namespace std::chrono;
  auto& s = q();
  const bool forever = ms == INFINITE;
  const steady_clock::time_point end = steady_clock::now() + milliseconds(forever ? 0 : ms);
  // Milliseconds left, at most `cap`; 0 once the time is up.
  auto left = [&](int cap) {
    if (forever) return cap;
    const int64_t l = duration_cast<milliseconds>(end - steady_clock::now() + microseconds(999)).count();
    return (int)std::clamp<int64_t>(l, 0, cap);
  };
  bool main = plat__ismainthread();
  if (main) plat__sdlevents();
  plat__heapidle();
  bool sdlready = false, clipready = false;
  std::unique_lock<std::mutex> g(s.lock);
  for (;;) {
    if (main) {
      g.unlock();
      takesignal();
      g.lock();
    }
    if (!s.sent.empty()) {
      g.unlock();
      plat__receivesent();
      g.lock();
    }
    if (s.seq != s.seen) {
      s.seen = s.seq;
      return true;
    }
    if (main && plat__sdleventsup()) {
      g.unlock();
      // On x11 SDL only needs a pump when its connection holds unread events; otherwise the
      // wait below watches the connection itself.
      Display* sdl = plat__sdlvideoup() && x11driver() ? sdldisplay() : nullptr;
      if (!sdl || sdlready || queuedalready(sdl) > 0) {
        SDL_PumpEvents();
        g_sdlread = g_sdlpumped = std::chrono::steady_clock::now();
      }
      bool pending = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
      const bool timeup = left(1) == 0;
      // Drivers without a display (dummy, offscreen) have no blocking wait of their own: their
      // events come only from this thread, so the queue's own wait serves.
      const bool display = plat__sdlvideoup() && !headlessdriver();
      if (!pending && !timeup && display) {
        if (x11driver()) {
          if (!pollx(sdl, left(1000), sdlready, clipready) && left(1) == 0) return false;
        } else {
          // Block in SDL; a post from another thread pushes a wake event while we wait here.
          s.sdlwaiting = true;
          {
            std::lock_guard<std::mutex> g2(s.lock);
            pending = s.seq != s.seen;
          }
          if (!pending) pending = SDL_WaitEventTimeout(nullptr, left(1000)) == 1;
          s.sdlwaiting = false;
        }
      }
      g.lock();
      if (pending) {
        s.seen = s.seq;
        return true;
      }
      if (timeup) return false;
      if (display) continue;
      // Without a display SDL only reports signals and this thread's pushes: look again soon.
      if (s.seq == s.seen) s.cv.wait_for(g, milliseconds(left(plat__sdlvideoup() ? 10 : 100)));
    } else {
      if (left(1) == 0) return false;
      s.cv.wait_for(g, milliseconds(left(1000)));
    }
  }
}

}  // namespace

void plat__broadcast(UINT msg, WPARAM wp, LPARAM lp) {
  for (auto& w : plat__toplevelwindows())
    if (!w->destroying) post(w->hwnd, msg, wp, lp, w->thread);
}

void plat__requestquit(int exitcode) {
  auto& s = q();
  {
    std::lock_guard<std::mutex> g(s.lock);
    s.quit = true;
    s.quitcode = exitcode;
    ++s.seq;
  }
  s.cv.notify_all();
  wakesdl();
}

void plat__purgemessages(HWND hwnd) {
  auto& s = q();
  std::lock_guard<std::mutex> g(s.lock);
  for (auto it = s.posted.begin(); it != s.posted.end();) it = it->m.hwnd == hwnd ? s.posted.erase(it) : it + 1;
  for (auto it = s.input.begin(); it != s.input.end();) it = it->hwnd == hwnd ? s.input.erase(it) : it + 1;
}

void plat__wakepump() {
  auto& s = q();
  {
    std::lock_guard<std::mutex> g(s.lock);
    ++s.seq;
  }
  s.cv.notify_all();
  wakesdl();
}

LRESULT plat__sendacross(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto w = plat__getwindow(hwnd);
  if (!w) {
    plat__setlasterror(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  auto& s = q();
  sentmsg m{hwnd, msg, wp, lp, w->thread};
  std::unique_lock<std::mutex> g(s.lock);
  s.sent.push_back(&m);
  ++s.seq;
  s.cv.notify_all();
  g.unlock();
  wakesdl();
  g.lock();
  auto me = std::this_thread::get_id();
  while (!m.done) {
    // Messages sent to this thread's windows meanwhile run here, so two threads sending to each
    // other do not lock up.
    bool mine = false;
    for (auto* x : s.sent) mine |= x->thread == me;
    if (mine) {
      g.unlock();
      plat__receivesent();
      g.lock();
      continue;
    }
    s.cv.wait_for(g, std::chrono::milliseconds(50));
    if (m.done) break;
    auto alive = plat__getwindow(hwnd);
    if (!alive || alive->destroying) {
      // The window went away before its thread took the message: withdraw it.
      for (auto it = s.sent.begin(); it != s.sent.end(); ++it)
        if (*it == &m) {
          s.sent.erase(it);
          return 0;
        }
    }
  }
  return m.result;
}

void plat__receivesent() {
  auto& s = q();
  auto me = std::this_thread::get_id();
  for (;;) {
    sentmsg* m = nullptr;
    {
      std::lock_guard<std::mutex> g(s.lock);
      for (auto it = s.sent.begin(); it != s.sent.end(); ++it)
        if ((*it)->thread == me) {
          m = *it;
          s.sent.erase(it);
          break;
        }
    }
    if (!m) return;
    auto w = plat__getwindow(m->hwnd);
    LRESULT r = w ? plat__callproc(w, m->msg, m->wp, m->lp) : 0;
    {
      std::lock_guard<std::mutex> g(s.lock);
      m->result = r;
      m->done = true;
    }
    s.cv.notify_all();
  }
}

void plat__setkeydown(int vk, bool down) {
  if (vk >= 0 && vk < 256) q().keys[vk] = down;
}
bool plat__iskeydown(int vk) { return vk >= 0 && vk < 256 && q().keys[vk]; }

void plat__setinputtranslator(plat__inputtranslator fn) { q().translator = fn; }

bool plat__rightaltislevel3() {
  Display* d = plat__sdlvideoup() && x11driver() ? sdldisplay() : nullptr;
  if (!d) return false;
  bool level3 = false;
  XkbDescPtr x = XkbGetMap(d, XkbKeySymsMask, XkbUseCoreKbd);
  if (!x) return false;
  // The key named "RALT" (the right Alt key of every keycode set), else the evdev keycode 108.
  int key = 108;
  if (XkbGetNames(d, XkbKeyNamesMask, x) == Success && x->names && x->names->keys) {
    for (int k = x->min_key_code; k <= x->max_key_code; ++k)
      if (std::strncmp(x->names->keys[k].name, "RALT", XkbKeyNameLength) == 0) {
        key = k;
        break;
      }
  }
  if (key >= x->min_key_code && key <= x->max_key_code && XkbKeyNumSyms(x, key) > 0) {
    const KeySym sym = XkbKeySymEntry(x, key, 0, 0);
    level3 = sym == XK_ISO_Level3_Shift || sym == XK_Mode_switch;
  }
  XkbFreeKeyboard(x, 0, True);
  return level3;
}

std::string plat__xresource(const std::string& name) {
  Display* d = plat__sdlvideoup() && x11driver() ? sdldisplay() : nullptr;
  const char* all = d ? XResourceManagerString(d) : nullptr;
  if (!all) return "";
  // Lines of "name:<spaces or tabs>value".
  const std::string text(all);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const size_t colon = line.find(':');
    if (colon == std::string::npos || line.compare(0, colon, name) != 0 || colon != name.size()) continue;
    size_t v = colon + 1;
    while (v < line.size() && (line[v] == ' ' || line[v] == '\t')) ++v;
    return line.substr(v);
  }
  return "";
}

namespace user32 {

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  try {
    if (hwnd == HWND_BROADCAST) {
      plat__broadcast(msg, wp, lp);
      return TRUE;
    }
    auto w = hwnd ? plat__getwindow(hwnd) : nullptr;
    if (hwnd && (!w || w->destroying)) {
      plat__setlasterror(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    return post(hwnd, msg, wp, lp, w ? w->thread : std::this_thread::get_id()) ? TRUE : FALSE;
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

BOOL PeekMessageA(LPMSG out, HWND hwnd, UINT lo, UINT hi, UINT flags) {
  if (!out) {
    plat__setlasterror(ERROR_NOACCESS);
    return FALSE;
  }
  if (hwnd && hwnd != (HWND)(intptr_t)-1 && !plat__getwindow(hwnd)) {
    plat__setlasterror(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  try {
    bool remove = (flags & PM_REMOVE) != 0;
    auto& s = q();
    plat__receivesent();
    bool main = plat__ismainthread();
    if (main) plat__sdlevents();  // a quit signal becomes WM_QUIT even without windows on screen
    if (main) takesignal();
    if (main) plat__clippump();
    for (int pass = 0; pass < 2; ++pass) {
      bool input = false;
      {
        std::lock_guard<std::mutex> g(s.lock);
        s.seen = s.seq;
        if (takeposted(s.posted, out, hwnd, lo, hi, remove)) return TRUE;
        input = main && takefrom(s.input, out, hwnd, lo, hi, remove);
      }
      if (input) {
        // Events are translated in batches; the pointer position the program reads is the one of
        // the pointer message it takes, so a press is where the button went down even when later
        // moves are already waiting.
        if (remove && out->message >= WM_MOUSEFIRST && out->message <= WM_MOUSELAST) plat__setlastpointer(out->pt);
        return TRUE;
      }
      // Only the main thread reads SDL; translation may post (display changes): look again.
      if (pass == 0 && main && plat__sdleventsup()) {
        pumpsdl();
        continue;
      }
      break;
    }
    if (findpaint(out, hwnd, lo, hi)) return TRUE;
    std::lock_guard<std::mutex> g(s.lock);
    if (main && s.quit && inrange(WM_QUIT, lo, hi)) {  // a quit request is the main thread's
      *out = MSG{nullptr, WM_QUIT, (WPARAM)(intptr_t)s.quitcode, 0, nowms(), POINT{0, 0}};
      if (remove) s.quit = false;
      return TRUE;
    }
    return FALSE;
  } catch (...) {
    return FALSE;
  }
}

BOOL TranslateMessage(const MSG* m) {
  if (!m) return FALSE;
  UINT k = m->message;
  if (k != WM_KEYDOWN && k != WM_KEYUP && k != WM_SYSKEYDOWN && k != WM_SYSKEYUP) return FALSE;
  if (k == WM_KEYUP || k == WM_SYSKEYUP) return TRUE;
  // Printable characters come from SDL's text input; only keys that make control characters are
  // translated here, so no character arrives twice.
  int vk = (int)(m->wParam & 0xFF);
  WPARAM ch = 0;
  switch (vk) {
    case VK_BACK: ch = 8; break;
    case VK_TAB: ch = 9; break;
    case VK_RETURN: ch = 13; break;
    case VK_ESCAPE: ch = 27; break;
    default:
      if (vk >= 'A' && vk <= 'Z' && plat__iskeydown(VK_CONTROL) && !plat__iskeydown(VK_MENU))
        ch = (WPARAM)(vk - 'A' + 1);
  }
  if (ch) {
    auto& s = q();
    MSG c{m->hwnd, k == WM_SYSKEYDOWN ? (UINT)WM_SYSCHAR : (UINT)WM_CHAR, ch, m->lParam, m->time, m->pt};
    std::lock_guard<std::mutex> g(s.lock);
    s.posted.push_front(queued{c, std::this_thread::get_id()});  // right after its key
    ++s.seq;
  }
  return TRUE;
}

LRESULT DispatchMessageA(const MSG* m) {
  if (!m || m->message == WM_QUIT || !m->hwnd) return 0;  // WM_QUIT is never a window's business
  auto w = plat__getwindow(m->hwnd);
  if (!w) {
    plat__setlasterror(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (m->message >= WM_MOUSEFIRST && m->message <= WM_MOUSELAST) {
    // While the program handles a pointer message the pointer is where that message says: a press
    // is where the button went down even when the pointer has moved on since.
    const plat__pointerpin pin(m->pt);
    return plat__callproc(w, m->message, m->wParam, m->lParam);
  }
  if (m->message != WM_PAINT) return plat__callproc(w, m->message, m->wParam, m->lParam);
  const LRESULT r = plat__callproc(w, m->message, m->wParam, m->lParam);
  plat__afterpaint(m->hwnd);
  return r;
}

BOOL WaitMessage(void) {
  waitinput(INFINITE);
  return TRUE;
}

DWORD MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll, DWORD dwMilliseconds,
                                DWORD dwWakeMask) {
  (void)pHandles;
  (void)fWaitAll;
  (void)dwWakeMask;
  if (nCount != 0) {
    plat__setlasterror(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  try {
    return waitinput(dwMilliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return WAIT_FAILED;
  }
}

}  // namespace user32

namespace {
const int reg = (plat__registerexports("user32", {PLAT_EXPORT(user32, PostMessageA),
                                                  PLAT_EXPORT(user32, PeekMessageA),
                                                  PLAT_EXPORT(user32, TranslateMessage),
                                                  PLAT_EXPORT(user32, DispatchMessageA),
                                                  PLAT_EXPORT(user32, WaitMessage),
                                                  PLAT_EXPORT(user32, MsgWaitForMultipleObjects)}),
                 0);
}  // namespace
