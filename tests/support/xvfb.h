// A private X server (Xvfb) for clipboard tests, and running X programs (xclip) while the layer's
// message pump keeps answering them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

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
