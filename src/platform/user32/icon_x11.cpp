// A window's icon for the window manager on X11: every size in the window's _NET_WM_ICON property,
// set on SDL's own connection, which made the window and will map it, so the property is there by
// the time the window manager first looks.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "platform/user32/user32_icon.h"

void plat__showicon(SDL_Window* win, HICON icon) {
  if (!win || !icon) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(win, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display) return;
  const std::vector<uint32_t> cardinals = plat__iconcardinals(icon);
  if (cardinals.empty()) return;
  Display* d = info.info.x11.display;
  // Format 32 property data goes to Xlib as longs, one value each.
  std::vector<long> data(cardinals.begin(), cardinals.end());
  XChangeProperty(d, info.info.x11.window, XInternAtom(d, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
  XFlush(d);
}
