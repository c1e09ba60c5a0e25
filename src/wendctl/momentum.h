// Kinetic scrolling for the scrolling controls: a control keeps a momentum (its sign the scroll
// direction, its size the strength, spent by 30 a step) and steps it 30 ms apart from its timer.
// The pointer speed that starts a flick is the window system's measurement; a test may put its own
// in its place.
#pragma once
#include <cstdint>

class tbasiccontrol;
class tbasicsystem;

// The smoothed pointer speed along an axis in pixels per second, negative when moving up or left.
// Nil puts the window system's measurement back.
using ctl__speedproc = int32_t (*)(tbasicsystem* system, bool vertical);
void ctl__setspeedproc(ctl__speedproc p);

// Kinetic scrolling does nothing until the system settings have been applied.
void ctl__addmomentum(tbasiccontrol* c, int32_t amount);
// After a left drag beyond the drag distance (or at any time with follow): momentum from the
// pointer's speed, nothing when the speed is below 12 percent of 5000 pixels per second.
void ctl__startmomentumaxis(tbasiccontrol* c, int32_t amount, bool follow, bool invert, bool vertical);
// The same on the vertical axis; without invert.
void ctl__startmomentumdir(tbasiccontrol* c, int32_t amount, bool follow, bool invert);
void ctl__startmomentum(tbasiccontrol* c, int32_t amount, bool follow);
// -1 for a negative value, else 1; two values have the same direction.
int32_t ctl__directionof(int32_t value);
bool ctl__samedirection(int32_t a, int32_t b);
// One step: true with a new position when it moved.
bool ctl__momentumstep(tbasiccontrol* c, int32_t position, int32_t page, int32_t& newposition, int32_t& direction);
bool ctl__stopmomentum(tbasiccontrol* c);
void ctl__stopmomentumatlimit(tbasiccontrol* c, int32_t position, int32_t direction, int32_t minimum, int32_t maximum);
