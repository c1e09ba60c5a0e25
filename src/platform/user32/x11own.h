// The layer's own connection to the X server, for reading the screen and its monitors, and for the
// presents of windows (present_x11.h), whose completion events must not wake the message wait that
// watches SDL's connection: opened once, after SDL video has started on the x11 driver; null on any
// other driver or without a display. Every use holds the lock: the connection serves more than one
// thread. A failed request on it is answered quietly.
#pragma once
#include <X11/Xlib.h>

#include <mutex>

std::mutex& plat__x11ownlock();
Display* plat__x11own();  // with plat__x11ownlock() held
