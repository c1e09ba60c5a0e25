// A program's tick that had work due but changed nothing (it only looked, and asked for the
// repaints it needs itself) says so, and the heartbeat does not count it as activity: an idle
// window can then rest between the tick's own times.
#pragma once

// Set by the tick before it returns; the heartbeat clears it around every tick.
inline bool gui__tickonlylooked = false;

// Set by a tick whose timed work (what its due time names) only looks for changes: the heartbeat
// of a window that is not busy may then run it on another wake that comes up to a quarter second
// after its time, rather than wake for it alone. The heartbeat takes it after every tick.
inline bool gui__tickmayride = false;
