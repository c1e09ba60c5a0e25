// The process volume kept per program between runs, as the target system keeps each program's
// audio session volume: a small state file of the layer's own in the user's state folder
// ($XDG_STATE_HOME, else ~/.local/state; then tunewick/sessions/), one file per executable path.
// A program started again comes back at the level it was left at; a missing, foreign or damaged
// file gives full volume.
//
// Changes are written by a worker a moment after they stop coming (a dragged slider makes one write,
// not hundreds), each the safe way (a temporary file beside it, flushed, renamed over it), and the
// last change at the latest when the process ends normally. The worker exists only once the volume
// has changed and sleeps without a time-out while nothing is due.
#pragma once
#include <optional>
#include <string>

namespace audio {

// The level this program was left at (0..1), read now; 1 when none is kept or the file is damaged.
float keptvolume();
// Records a new level of the process volume for the next run. Any thread; never blocks on the disk.
void keepvolume(float level);

// The kept state's file of this program ("" when nothing is kept: no state folder, or tests).
std::string keptvolumefile();

// Test seams. Every test program starts with nothing kept, so no test writes into a user's home or
// sees the level another run left: `folder` replaces the user's state folder for this process (""
// keeps nothing: the volume lives in memory only; no folder: the user's, from the environment, as
// in the product). The program is the executable path (plat__testsetexepath replaces it).
void testsetvolumestate(const std::optional<std::string>& folder);
// Writes a change still waiting for the worker, now; returns once the last change is on disk.
void testflushvolume();
// The number of times the state file was written in this process.
int testvolumewrites();

}  // namespace audio
