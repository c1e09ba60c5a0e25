// The GUI's calls into the drawing engine: the window system's contexts, the corner push and pop
// around a control's paint, and the fills and frames of the base paint. Kept in one place so the
// control and paint code speak only in areas and colours.
#pragma once
#include <cstdint>

#include "wendroot/area.h"

class tbasicsystem;

// Makes the four contexts of a window system; frees them.
void gui__makecontexts(tbasicsystem* s);
void gui__freecontexts(tbasicsystem* s);
// The window context bound to the presentation surface; corner and paint contexts bound to the
// back buffer with the window mask, no corner shape.
void gui__setupcontexts(tbasicsystem* s);
// Saves the corner cells of `area` (shape 60-62, set 63-66) clipped to `clip` on the corner context.
void gui__cornerpush(tbasicsystem* s, int32_t shape, int32_t set, const tarea& clip, const tarea& area);
void gui__cornerpop(tbasicsystem* s);
// Selects the paint context with its clip, area and mask value.
void gui__selectpaint(tbasicsystem* s, const tarea& clip, const tarea& area, int32_t maskvalue);
// On the paint context (window coordinates): an opaque fill and a frame of `width` pixels blending
// from color1 outside to color2 inside.
void gui__paintfill(tbasicsystem* s, const tarea& a, int32_t color);
void gui__paintframe(tbasicsystem* s, const tarea& a, int32_t width, int32_t color1, int32_t color2);
// Copies an area of the back buffer into the window cache and back (op 109 on the compose context).
void gui__copytocache(tbasicsystem* s);
// Tells the engine how to find a window system's back buffer and mask (once per process).
void gui__bindwindowsurfaces();
// Counts a frame for the engine's statistics.
void gui__countframe();
