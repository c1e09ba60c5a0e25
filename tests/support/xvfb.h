// A private X server (Xvfb) for clipboard and window tests, running X programs (xclip) while the
// layer's message pump keeps answering them, and windows shown on the server.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "support/started.h"

// Starts Xvfb on a free display with these screens (screen 0 first) and waits for it to take
// clients, as for any slow program (support/started.h); null when it could not start. `display`
// gets its number.
std::unique_ptr<tw__started> tw__xvfb(const std::vector<std::string>& screens, int& display);
// Starts Xvfb on a free display and points DISPLAY and SDL's video driver (x11) at it. Call before
// anything starts SDL video. False when no server could start (the caller skips).
bool tw__startxvfb(const char* screen = "640x480x24");
// The same with several screens (screen 0 first), as a server with more than one screen runs.
bool tw__startxvfbscreens(const std::vector<std::string>& screens);
// Ends the server started by tw__startxvfb.
void tw__stopxvfb();
// A private X server for a whole test program: registers a googletest environment that starts it
// before the first test and ends it after the last (call once, at static initialisation).
// tw__xvfbup tells the tests whether it runs.
bool tw__xvfbforprogram();
bool tw__xvfbup();

// Milliseconds of a steady clock.
uint64_t tw__nowms();
// Empties the layer's message queue once (PeekMessageA), which runs the clipboard's X11 work.
void tw__pumponce();
// Runs a program with `input` on its standard input, pumping meanwhile; gives its standard output.
// rc: exit code, -1 when it could not start, -2 when it was killed after `timeoutms`.
std::string tw__runpumping(const std::vector<std::string>& args, const std::string& input, int& rc,
                           int timeoutms = 20000, const std::vector<std::string>& extraenv = {});

// A popup window 200 x 100 at 10,10 of the class `name` (registered once per process, answered by
// the default procedure), shown on the X server, with its first messages taken for half a second:
// a wait that follows finds nothing waiting. Null when it cannot be made.
HWND tw__xpopup(const char* name);
// Whether the server shows the window (mapped, on a mapped parent), asked over a connection of the
// test's own.
bool tw__xviewable(HWND h);
