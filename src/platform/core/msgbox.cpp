// MessageBoxA: an SDL message box over the owner's window; without a display the text goes
// to stderr and the answer is IDOK. Tests can catch boxes through a sink.
#include <SDL.h>

#include <cstdio>
#include <mutex>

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
  auto utf8 = [](const std::string& s) {
    std::string out;
    static const uint16_t hi[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                    0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    for (unsigned char c : s) {
      uint32_t u = c < 0x80 ? c : (c < 0xA0 ? hi[c - 0x80] : c);
      if (u < 0x80) {
        out += (char)u;
      } else if (u < 0x800) {
        out += (char)(0xC0 | (u >> 6));
        out += (char)(0x80 | (u & 0x3F));
      } else {
        out += (char)(0xE0 | (u >> 12));
        out += (char)(0x80 | ((u >> 6) & 0x3F));
        out += (char)(0x80 | (u & 0x3F));
      }
    }
    return out;
  };
  const char* driver = SDL_getenv("SDL_VIDEODRIVER");
  bool headless = driver && SDL_strcasecmp(driver, "dummy") == 0;
  if (!headless &&
      SDL_ShowSimpleMessageBox(flags, utf8(box.caption).c_str(), utf8(box.text).c_str(), nullptr) == 0)
    return IDOK;
  std::fprintf(stderr, "%s: %s\n", box.caption.c_str(), box.text.c_str());
  return IDOK;
}
