// The sound unit's front end: the unit's start, stop and state, the table of the 25 audio file
// types with the engines each may use, the choice of engine when a file opens, and the position,
// seek, length and status of the file that plays. Behind it stand the media engine (media.h), the
// MCI engine (mci.h) and the MIDI sequencer (reached through midi.h), each made on first use and
// freed when the unit stops.
//
// Every routine runs on the main thread and catches its own failures: outside the ready state
// (2) almost every one answers 0, false or an empty text.
#pragma once
#include <cstdint>
#include <string>

#include "platform/win32.h"

class tme;
class tmm;
class tsndmidi;

// Unit states.
enum : int32_t {
  snd__statenone = 0,
  snd__statestarting = 1,
  snd__stateready = 2,
  snd__statestopping = 3,
  snd__statestopped = 4,
};

// Rows of the type table.
constexpr int32_t snd__typecount = 25;

// ---- Unit life
void snd__start();
void snd__stop();
void snd__init();
void snd__shutdown();
int32_t snd__state();
// Answers "wendsnd.ver", "wendsnd.date" and "wendsnd.name" (any case); empty otherwise.
void snd__unitinfo(const std::string& key, std::string& value);
std::string snd__unitinfo(const std::string& key);
bool snd__isready();
// Ready, or else an existing engine loops.
bool snd__ready();
// The media engine could be bound when the unit started.
bool snd__mfavailable();

// ---- File types
// Row `index` of the table (0..24); false with an empty extension outside it.
bool snd__filetype(int32_t index, std::string& ext);
// The flags of the row for the name's extension; false (both flags false) when none matches.
bool snd__typeinfo(const std::string& name, bool& mciallowed, bool& mfallowed);

// ---- Playback
bool snd__open(const std::string& name);
void snd__close();
bool snd__isplaying();
bool snd__deviceonline();
// 0 none, 1 MCI, 2 the media engine (0 whenever the device is not online).
int32_t snd__enginekind();
std::string snd__enginename();
int32_t snd__position();
bool snd__seek(int32_t ms);
bool snd__seekpercent(double percent);
int32_t snd__length();
int64_t snd__filesize();
bool snd__seekpending();
bool snd__medianotbusy();
bool snd__mediacanseek();
bool snd__midiidle();
// The file the last successful open opened (empty after a failed one).
std::string snd__filename();
// What the engine said when the last open failed ("File not found", "Task failed", "Unexpected
// error", or "Unknown format" for a name whose type is not in the table); empty after a success.
std::string snd__lasterror();

// ---- Engines, each made on first use (nil outside the ready state, and for the MIDI sequencer
// while no sequencer is installed).
tme* snd__media();
tmm* snd__mci();
tsndmidi* snd__midi();
// The engines as they are, none made.
tme* snd__mediaifany();
tmm* snd__mciifany();
tsndmidi* snd__midiifany();

// Test seam: stops the unit when it runs and puts it back in its state before the first start.
void snd__testreset();

// ---- Hidden-window hooks (messages 1030, 1026 and 1027); each answers 0.
LRESULT snd__onmediaevent(UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT snd__onmcinotify(UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT snd__onwavemessage(UINT msg, WPARAM wparam, LPARAM lparam);
