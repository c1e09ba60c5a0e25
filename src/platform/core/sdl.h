// SDL start-up for the layer. SDL is started lazily on the main thread by the first call that
// needs it; the X11 video driver is preferred (window placement and the global pointer position
// are not available under Wayland), and closing the last window never becomes a quit by itself.
#pragma once
#include <cstdint>
#include <string>

// True on the process's main thread (the thread that loaded the layer).
bool plat__ismainthread();

// Starts SDL's event subsystem and the layer's signal handlers (SIGINT, SIGTERM, SIGHUP and SIGQUIT
// become a quit request, platform/core/signals.h). Main thread only;
// false elsewhere or when SDL fails.
bool plat__sdlevents();
// Starts SDL video (and events). Main thread only; false elsewhere or when no display can be opened.
bool plat__sdlvideo();

// Opening the X input method reads the locale's whole compose table (about 15 ms of a first
// window on X11) unless the X library finds a compiled copy in the folder XCOMPOSECACHE names or in
// ~/.compose-cache. When the user has neither, points XCOMPOSECACHE at the player's own folder,
// $XDG_CACHE_HOME (or ~/.cache) /tunewick/compose, made with mode 0700 if missing: the first start
// writes the copy, later starts read it. The library keeps no copy for root. Returns the folder
// set; empty when the environment was left as it was (a setting of the user's, no HOME, or a
// folder that cannot be made). plat__sdlvideo calls it before the video starts and takes the
// variable away again once the video is up.
std::string plat__composecache();

// Whether the event subsystem / video is up (any thread).
bool plat__sdleventsup();
bool plat__sdlvideoup();

// SDL event type the layer pushes to wake a wait for SDL events (0 until events are up).
uint32_t plat__sdlwakeevent();
