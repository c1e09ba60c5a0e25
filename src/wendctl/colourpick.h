// What the colour controls share: the colour under the pointer of the event being delivered (the
// main window's back buffer where the pointer is over it, else the screen) and the border a colour
// control draws last.
#pragma once
#include <cstdint>

#include "wendgui/control.h"

// The colour (alpha 0) at the point of the pointer event the control's window system delivers;
// false, the colour unchanged, where nothing there can be read (a screen the display keeps to
// itself): a pick then changes nothing rather than turning black.
bool ctl__colourunderpointer(tbasiccontrol* c, int32_t& colour);
// The client area inside the border, relative to the control.
tarea ctl__localclient(tbasiccontrol* c);
// The control's border as a thick frame in the border colour, when its width is above 0.
void ctl__paintborder(tbasiccontrol* c, const tpaintinfo& pi);
