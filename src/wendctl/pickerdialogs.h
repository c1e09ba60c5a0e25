// The window system's file and picker dialogs made of this unit's controls (the navigator dialog,
// the font list, the colour picker window and the folder picture editor).
#pragma once

// Fills the window system's picker seam with these dialogs.
void ctl__installpickers();
