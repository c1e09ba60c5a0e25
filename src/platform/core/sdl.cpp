#include "platform/core/sdl.h"

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "platform/core/signals.h"

namespace {
// Static initialisation runs on the thread that loads the program: the main thread.
const std::thread::id g_mainthread = std::this_thread::get_id();
std::mutex g_lock;
std::atomic<bool> g_events{false};
std::atomic<bool> g_video{false};
std::atomic<uint32_t> g_wake{0};
bool g_videofailed = false;

void sethints() {
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Window surfaces are the video driver's own framebuffer (shared memory on X11), not a texture
  // of a 3D renderer: no GL library is loaded just to show a window.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // The layer's own handlers turn the ending signals into the quit request and wake the waits.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A window does not keep the screen saver away (the video start would otherwise suspend it for as
  // long as the program runs, and ask the session bus to inhibit it before the first paint).
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
}

// Whether the environment names a D-Bus session bus: its address, or the per-user bus socket that
// the library looks for without one.
bool sessionbusknown() {
  if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a && *a) return true;
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  struct stat st {};
  return run && *run && stat((std::string(run) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// A folder that exists, or is made (with its parents) and then kept private to the user.
bool madefolder(const std::string& dir) {
  std::error_code ec;
  if (std::filesystem::create_directories(dir, ec))
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
  return std::filesystem::is_directory(dir, ec);
}

// Whether the X11 driver is in play (chosen, or the one preferred) and DISPLAY names a server.
bool xmaycome(const char* chosen) {
  const char* d = std::getenv("DISPLAY");
  return d && *d && (!chosen || !*chosen || SDL_strcasecmp(chosen, "x11") == 0);
}

// An X server refuses new clients for a moment while it resets after its last client left (a
// server started without a display manager, as in a test session where short-lived clients come
// and go) or while it is still starting: a refused connection is tried again for a while before
// the program goes on with no window at all.
bool retryx11() {
  const Uint64 end = SDL_GetTicks64() + 5000;
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  bool ok = false;
  while (!ok && SDL_GetTicks64() < end) {
    SDL_Delay(20);
    ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "");
  return ok;
}

bool startevents() {
  if (g_events) return true;
  sethints();
  plat__signalsinstall();
  // SDL connects to the session bus when its events start. With no bus known, the D-Bus library
  // would run a helper program to launch one (100 to 200 ms before the first window, for a new bus
  // with none of the desktop's services on it); an address that cannot connect is refused at once.
  // Programs started later get the environment as it was.
  const bool nobus = !sessionbusknown();
  if (nobus) setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null/nobus", 1);
  const bool started = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
  if (nobus) unsetenv("DBUS_SESSION_BUS_ADDRESS");
  if (!started) return false;
  Uint32 t = SDL_RegisterEvents(1);
  g_wake = t == (Uint32)-1 ? 0 : t;
  g_events = true;
  return true;
}
}  // namespace

bool plat__ismainthread() { return std::this_thread::get_id() == g_mainthread; }

bool plat__sdlevents() {
  if (g_events) return true;
  if (!plat__ismainthread()) return false;
  std::lock_guard<std::mutex> g(g_lock);
  return startevents();
}

bool plat__sdlvideo() {
  if (g_video) return true;
  if (!plat__ismainthread()) return false;
  std::lock_guard<std::mutex> g(g_lock);
  if (g_video) return true;
  if (g_videofailed) return false;
  if (!startevents()) return false;
  // The X library reads the variable when SDL opens the input method, during the video start;
  // programs started later get the environment as it was.
  const bool composeset = !plat__composecache().empty();
  // Prefer X11 unless the user chose a driver.
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  bool ok = false;
  if (!chosen || !*chosen) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "");
  }
  if (!ok) ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  if (!ok && xmaycome(chosen)) ok = retryx11();
  if (composeset) unsetenv("XCOMPOSECACHE");
  if (!ok) {
    g_videofailed = true;  // no display: do not retry on every call
    std::fprintf(stderr, "no display could be opened (%s): no window will show\n", SDL_GetError());
    return false;
  }
  g_video = true;
  return true;
}

std::string plat__composecache() {
  if (const char* c = std::getenv("XCOMPOSECACHE"); c && *c) return "";
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') return "";  // without a home the library keeps no compiled table
  struct stat st {};
  if (stat((std::string(home) + "/.compose-cache").c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return "";
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  std::string dir = (xdg && xdg[0] == '/') ? xdg : std::string(home) + "/.cache";
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  dir += "/tunewick/compose";
  if (!madefolder(dir) || access(dir.c_str(), W_OK | X_OK) != 0) return "";
  setenv("XCOMPOSECACHE", dir.c_str(), 1);
  return dir;
}

bool plat__sdleventsup() { return g_events; }
bool plat__sdlvideoup() { return g_video; }
uint32_t plat__sdlwakeevent() { return g_wake; }
