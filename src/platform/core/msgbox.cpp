// MessageBoxA: an SDL message box over the owner's window; without a display the text goes
// to stderr and the answer is IDOK. Tests can catch boxes through a sink.
#include <SDL.h>

#include <cstdio>
#include <mutex>

#include "platform/core/codepage.h"
#include "platform/core/registry.h"
#include "platform/core/testing.h"

namespace {
std::mutex g_lock;
std::function<int(const plat__msgbox&)> g_sink;
}  // namespace

void plat__testmsgboxsink(std::function<int(const plat__msgbox&)> sink) {
  std::lock_guard<std::mutex> g(g_lock);
  g_sink = std::move(sink);
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  plat__msgbox box{owner, text ? text : "", caption ? caption : "Error", type};
  {
    std::lock_guard<std::mutex> g(g_lock);
    if (g_sink) return g_sink(box);
  }
  Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
  if ((type & 0xF0u) == MB_ICONERROR) flags = SDL_MESSAGEBOX_ERROR;
  if ((type & 0xF0u) == MB_ICONWARNING) flags = SDL_MESSAGEBOX_WARNING;
  // Texts are Windows-1252; SDL wants UTF-8.
  auto utf8 = [](const std::string& t) { return plat__1252toutf8(t); };
  const char* driver = SDL_getenv("SDL_VIDEODRIVER");
  bool headless = driver && SDL_strcasecmp(driver, "dummy") == 0;
  if (!headless &&
      SDL_ShowSimpleMessageBox(flags, utf8(box.caption).c_str(), utf8(box.text).c_str(), nullptr) == 0)
    return IDOK;
  std::fprintf(stderr, "%s: %s\n", box.caption.c_str(), box.text.c_str());
  return IDOK;
}
