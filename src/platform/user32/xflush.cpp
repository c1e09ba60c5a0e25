// Xlib's display structure is read here alone: its internal header defines much else.
#include "platform/user32/xflush.h"

#include <X11/Xlibint.h>

void plat__xflush(Display* dpy) {
  if (dpy && dpy->bufptr != dpy->buffer) XFlush(dpy);
}
