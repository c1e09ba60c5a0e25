// The signals that ask a program to end (SIGINT, SIGTERM, SIGHUP, SIGQUIT): each becomes the
// message core's quit request, so the program closes its windows, saves and runs its stop sequence
// instead of dying where it stands. A signal also wakes the main thread's message wait at once.
#pragma once

// Installs the handlers (once; main thread, before SDL's event start so that SDL keeps its own
// out). A signal the process was started ignoring (nohup's SIGHUP) stays ignored.
void plat__signalsinstall();
// True once after one or more of those signals arrived (any thread); clears the note.
bool plat__signaltake();
// A descriptor that becomes readable when a signal arrives: waits watch it beside their own.
// -1 before the install. A wait that saw it readable drains it (plat__signaldrain) and then asks
// plat__signaltake, so no signal is lost between the two.
int plat__signalfd();
void plat__signaldrain();
