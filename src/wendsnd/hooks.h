// Where the sound unit meets the units below it: the shell's start, stop and information entries
// and its hidden-window handlers, and the GUI's sound answers (device changes from the settings,
// and whether sound is there at all for the application menu's "Volume Mixer").
#pragma once

#include "wendshell/hooks.h"

// Fills the sound entries of the shell's table (the program passes its table on to the shell) and
// the GUI's sound hooks.
void snd__installhooks(app__hooktable& table);
