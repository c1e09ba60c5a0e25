// Sending what Xlib holds for the server before a wait.
#pragma once
#include <X11/Xlib.h>

// Sends the requests Xlib holds for `dpy`, as XFlush does. With none held it does nothing:
// XFlush would still read the connection, a system call on every wait of an idle loop whose poll
// watches the connection anyway.
void plat__xflush(Display* dpy);
