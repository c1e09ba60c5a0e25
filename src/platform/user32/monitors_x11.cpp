// The monitors of the program's own X screen. An X server may run several screens side by side;
// windows of one connection live on its default screen only, and each screen has its own
// coordinates from (0, 0). So on the x11 video driver the layer lists the monitors of that screen
// alone: the RandR monitors (which also count a screen split into several monitors; one that holds
// another whole is left out), else the Xinerama heads, else the whole screen as one monitor. Work
// areas come from the window manager's _NET_WORKAREA of that screen. Over the layer's own
// connection, asked afresh each time (the answer changes when monitors come and go).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/user32/user32_monitor.h"
#include "platform/user32/x11own.h"

namespace {

// The current desktop's work area on the root window, when the window manager gives one.
bool workarea(Display* d, Window root, RECT& out) {
  const Atom area = XInternAtom(d, "_NET_WORKAREA", True);
  if (area == None) return false;
  long desktop = 0;
  const Atom current = XInternAtom(d, "_NET_CURRENT_DESKTOP", True);
  Atom type;
  int format;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  if (current != None && XGetWindowProperty(d, root, current, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after,
                                            &data) == Success) {
    if (data && type == XA_CARDINAL && format == 32 && n == 1) desktop = reinterpret_cast<long*>(data)[0];
    if (data) XFree(data);
  }
  data = nullptr;
  if (desktop < 0 || desktop > 1000) desktop = 0;
  bool ok = false;
  if (XGetWindowProperty(d, root, area, 4 * desktop, 4, False, XA_CARDINAL, &type, &format, &n, &after, &data) ==
      Success) {
    if (data && type == XA_CARDINAL && format == 32 && n == 4) {
      const long* v = reinterpret_cast<long*>(data);
      out = RECT{LONG(v[0]), LONG(v[1]), LONG(v[0] + v[2]), LONG(v[1] + v[3])};
      ok = v[2] > 0 && v[3] > 0;
    }
    if (data) XFree(data);
  }
  return ok;
}

bool holds(const RECT& outer, const RECT& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom;
}

// Leaves out a monitor that wholly holds another listed one, and a second monitor of the same
// rectangle. A screen split into monitors none of which took its output keeps the output's own
// monitor over the whole screen besides the parts; listed, every window would lie on it as much as
// on its part, and be sized and centred for the whole screen. A monitor shown twice (a mirrored
// output) is one place. When the primary monitor goes, the first part it held is the primary.
void leaveoutcovers(std::vector<RECT>& areas, size_t& primary) {
  std::vector<RECT> kept;
  size_t keptprimary = SIZE_MAX, heir = SIZE_MAX;
  for (size_t i = 0; i < areas.size(); ++i) {
    bool covers = false;
    for (size_t j = 0; j < areas.size() && !covers; ++j)
      covers = j != i && holds(areas[i], areas[j]) && (!holds(areas[j], areas[i]) || j < i);
    if (!covers) {
      if (i == primary) keptprimary = kept.size();
      if (heir == SIZE_MAX && i != primary && primary < areas.size() && holds(areas[primary], areas[i]))
        heir = kept.size();
      kept.push_back(areas[i]);
    }
  }
  primary = keptprimary != SIZE_MAX ? keptprimary : heir != SIZE_MAX ? heir : 0;
  areas.swap(kept);
}

}  // namespace

bool plat__x11monitors(std::vector<plat__monitor>& out, UINT dpi) {
  std::lock_guard<std::mutex> g(plat__x11ownlock());
  Display* d = plat__x11own();
  if (!d) return false;
  const int screen = DefaultScreen(d);
  const Window root = RootWindow(d, screen);
  std::vector<RECT> areas;
  size_t primary = 0;
  int event = 0, error = 0, major = 0, minor = 0;
  if (XRRQueryExtension(d, &event, &error) && XRRQueryVersion(d, &major, &minor) &&
      (major > 1 || (major == 1 && minor >= 5))) {
    int n = 0;
    if (XRRMonitorInfo* m = XRRGetMonitors(d, root, True, &n)) {
      for (int i = 0; i < n; ++i) {
        if (m[i].width <= 0 || m[i].height <= 0) continue;
        if (m[i].primary) primary = areas.size();
        areas.push_back(RECT{m[i].x, m[i].y, m[i].x + m[i].width, m[i].y + m[i].height});
      }
      XRRFreeMonitors(m);
    }
  }
  if (areas.empty() && XineramaIsActive(d)) {
    int n = 0;
    if (XineramaScreenInfo* h = XineramaQueryScreens(d, &n)) {
      for (int i = 0; i < n; ++i)
        if (h[i].width > 0 && h[i].height > 0)
          areas.push_back(RECT{h[i].x_org, h[i].y_org, h[i].x_org + h[i].width, h[i].y_org + h[i].height});
      XFree(h);
    }
  }
  leaveoutcovers(areas, primary);
  if (areas.empty()) areas.push_back(RECT{0, 0, DisplayWidth(d, screen), DisplayHeight(d, screen)});
  // The primary monitor comes first, as the system expects of monitor 1.
  std::rotate(areas.begin(), areas.begin() + long(primary), areas.begin() + long(primary) + 1);
  RECT wa{};
  const bool haswork = workarea(d, root, wa);
  out.clear();
  for (const RECT& a : areas) {
    RECT w = a;
    if (haswork) {
      const RECT c{std::max(a.left, wa.left), std::max(a.top, wa.top), std::min(a.right, wa.right),
                   std::min(a.bottom, wa.bottom)};
      if (c.right > c.left && c.bottom > c.top) w = c;
    }
    out.push_back({a, w, out.empty(), dpi});
  }
  return true;
}
