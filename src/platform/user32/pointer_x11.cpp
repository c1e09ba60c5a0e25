// Where the pointer is on the X server now, as GetCursorPos tells it: the pointer moves without
// the program (before its first event, and while it is over other programs' windows), and its
// events reach the program only while it is over the program's windows.
#include <X11/Xlib.h>

#include <mutex>

#include "platform/user32/user32_system.h"
#include "platform/user32/x11own.h"

bool plat__x11pointer(POINT& p) {
  std::lock_guard<std::mutex> g(plat__x11ownlock());
  Display* d = plat__x11own();
  if (!d) return false;
  Window root = 0, child = 0;
  int rootx = 0, rooty = 0, winx = 0, winy = 0;
  unsigned int mask = 0;
  // False when the pointer is on another screen of the server, whose coordinates are not ours.
  if (!XQueryPointer(d, RootWindow(d, DefaultScreen(d)), &root, &child, &rootx, &rooty, &winx, &winy, &mask))
    return false;
  p = POINT{rootx, rooty};
  return true;
}
