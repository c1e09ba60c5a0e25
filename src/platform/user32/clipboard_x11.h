// The X11 side of the clipboard: a connection and an unmapped window of the layer's own that own
// and read the CLIPBOARD selection. Main thread only; every call answers "not bridged" elsewhere.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32_base.h"

// True when the clipboard is bridged to X11: decided on the first call on the main thread (SDL
// video up on its x11 driver and the display reachable with the XFIXES extension).
bool clipx__active();
// The bridge's pending work; never blocks. Starts nothing: a bridge not yet decided waits for the
// first clipboard call, unless SDL video is already up.
void clipx__pump();
// The pump of the message loop: reads the connection only when it had something to read.
void clipx__pumpifready();
// Before a question about the formats on offer: the kept owner state is brought up to date from
// the connection only when it has news (the watcher saw it readable, Xlib holds events) or the
// new owner's targets are still awaited; otherwise the state the events keep answers as it is.
void clipx__refresh();
// Before a wait that must wake when other programs talk to the bridge: sends what is buffered,
// handles events already read (and those waiting on the connection when `ready`) and gives the
// connection's descriptor; -1 when not bridged.
int clipx__prepwait(bool ready);
// Takes the CLIPBOARD selection with this content (format number and bytes, in put order).
void clipx__publish(std::vector<std::pair<UINT, std::string>> content);
// Another program owns the CLIPBOARD; its formats as far as they are known (never blocks).
bool clipx__foreign();
bool clipx__foreignhas(UINT format);
// Reads a format from the other program, converted; waits for it with a time-out.
bool clipx__foreignread(UINT format, std::string& out);
// Changes whenever the selection's owner changes (blocks read from an earlier owner are stale).
uint64_t clipx__ownerserial();
// At exit: hands owned content to the clipboard manager, when there is one.
bool clipx__handoff();

// Tests: the most bytes taken from another program and the longest whole INCR read, in place of
// 320 MiB and 30 s; 0 puts each back.
void clipx__testlimits(size_t maxread, uint64_t incrtotalms);
