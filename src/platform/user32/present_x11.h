// The backing pixels of a top-level window on X11 and their present. The pixels live in a shared
// memory image (MIT-SHM) that the server reads the dirty rectangles from: nothing is copied on the
// way, and a present does not wait for the server. The server tells when it has read them (a
// completion event); the next write into the pixels waits for that only while it has not come.
// Without shared memory (a server on another machine) the pixels are a plain image sent with
// image requests. Main thread only. The requests and the completion events go on the layer's own
// connection (x11own.h), not on SDL's, which the message wait watches for input: a present does
// not wake the wait. What SDL's connection asked for the window (its size, its map) is done before
// a put, and what was asked here before SDL's connection maps or destroys the window.
#pragma once
#include <SDL.h>

#include <cstdint>

struct plat__surface;
struct plat__xpresent;

// The present of an SDL window: null when it is not an X11 window of a 24-bit true-colour visual
// with 8-bit channels in 32-bit pixels (the caller then keeps SDL's window surface).
plat__xpresent* plat__xpresentmake(SDL_Window* win);
// Lets go of the pixels and the server's resources; before the SDL window is destroyed.
void plat__xpresentend(plat__xpresent* p);
// Makes the backing pixels of that size ahead of the window's first paint, so their memory is ready
// by the time the program has painted (see plat__xpresentsurface).
void plat__xpresentready(plat__xpresent* p, int width, int height);
// The backing pixels at the window's size (made anew, all black, when the size changed), once the
// server no longer reads them: they may be written. False when no image could be made.
bool plat__xpresentsurface(plat__xpresent* p, int width, int height, plat__surface& out);
// Sends the rectangles (inside the backing pixels) to the window.
void plat__xpresentput(plat__xpresent* p, const SDL_Rect* rects, int n);
// For a window that maps at its first paint, once nothing before that paint waits for the server:
// starts the server's part of the backdrop (below) now, so that it runs while the program paints.
void plat__xpresentwarm(plat__xpresent* p);
// For a window about to map: makes the backing pixels its background, which the server draws as
// part of mapping it, so the window never shows without its picture; false when the server could
// not take them. plat__xpresentbackdropend, once mapped, leaves the window with no background
// again and, when the backdrop was not taken (`shown` false), sends the pixels after the map.
bool plat__xpresentbackdrop(plat__xpresent* p);
void plat__xpresentbackdropend(plat__xpresent* p, bool shown);
// Test seam: windows made from now on use plain images, as with a server on another machine.
void plat__xpresenttestplain(bool on);
