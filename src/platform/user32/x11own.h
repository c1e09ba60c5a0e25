// The layer's own connection to the X server, for reading the screen and its monitors: opened once,
// after SDL video has started on the x11 driver; null on any other driver or without a display.
// Every use holds the lock: the connection serves more than one thread.
#pragma once
#include <X11/Xlib.h>

#include <mutex>

std::mutex& plat__x11ownlock();
Display* plat__x11own();  // with plat__x11ownlock() held
