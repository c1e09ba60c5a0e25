// SDL start-up for the layer. SDL is started lazily on the main thread by the first call that
// needs it; the X11 video driver is preferred (window placement and the global pointer position
// are not available under Wayland), and closing the last window never becomes a quit by itself.
#pragma once
#include <cstdint>

// True on the process's main thread (the thread that loaded the layer).
bool plat__ismainthread();

// Starts SDL's event subsystem and the layer's signal handlers (SIGINT, SIGTERM, SIGHUP and SIGQUIT
// become a quit request, platform/core/signals.h). Main thread only;
// false elsewhere or when SDL fails.
bool plat__sdlevents();
// Starts SDL video (and events). Main thread only; false elsewhere or when no display can be opened.
bool plat__sdlvideo();

// Whether the event subsystem / video is up (any thread).
bool plat__sdleventsup();
bool plat__sdlvideoup();

// SDL event type the layer pushes to wake a wait for SDL events (0 until events are up).
uint32_t plat__sdlwakeevent();
