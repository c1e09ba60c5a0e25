// A program's tick that had work due but changed nothing (it only looked, and asked for the
// repaints it needs itself) says so, and the heartbeat does not count it as activity: an idle
// window can then rest between the tick's own times.
#pragma once

// Set by the tick before it returns; the heartbeat clears it around every tick.
inline bool gui__tickonlylooked = false;
