// The playlist step: the one routine that turns the player's requests and the state of a list into
// playback. The player's tick calls it with its own playback variables, which the step reads and
// updates in place; the step carries out stop and start requests, resumes a file where it stopped,
// applies pending seeks, acts at the end of a track (or of the intro limit) by the playback mode,
// moves the list's selection only once the user has left the list alone for 2,000 ms, and keeps the
// seek bar up to date.
//
// The lists and the seek bar are controls of a unit above this one: the step reaches them through
// `snd__stepcontrols`, which the controls unit fills when it registers its classes. Until it is
// filled no control is recognised and the step does nothing. The engine is the media front end
// (sound.h), or for the type "mid" the MIDI sequencer's front-end routines (midiseq.h); with an
// empty engine in its place the MIDI branch answers "not ready" and the step waits.
//
// Main thread only.
#pragma once
#include <cstdint>
#include <string>

class tbasiccontrol;

// What the step needs of the navigator, the list and the seek bar. Every entry may be left empty;
// a control is used only when its test entry answers true for it.
struct snd__stepcontrols {
  // The control is a navigator; its selected file name; the list of its files.
  bool (*isnav)(tbasiccontrol* c) = nullptr;
  std::string (*navselname)(tbasiccontrol* nav) = nullptr;
  tbasiccontrol* (*navfilelist)(tbasiccontrol* nav) = nullptr;
  // The rows of the navigator's file list that are files: `count` rows from `first` (its crumbs,
  // ".." and folders come before them). Without this entry every row counts as a file.
  void (*navfiles)(tbasiccontrol* nav, int32_t& first, int32_t& count) = nullptr;
  // The control is a list; its current item, its item count, an item's value (the file name) and
  // making an item current (a move by the program, not user input).
  bool (*islist)(tbasiccontrol* c) = nullptr;
  int32_t (*listindex)(tbasiccontrol* list) = nullptr;
  int32_t (*listcount)(tbasiccontrol* list) = nullptr;
  std::string (*listvalue)(tbasiccontrol* list, int32_t index) = nullptr;
  void (*setlistindex)(tbasiccontrol* list, int32_t index) = nullptr;
  // The control is a seek bar; showing a position, the total and the speed in percent.
  bool (*isjump)(tbasiccontrol* c) = nullptr;
  void (*setjump)(tbasiccontrol* jump, int32_t position, int32_t total, int32_t speed) = nullptr;
};
void snd__setstepcontrols(const snd__stepcontrols& controls);
const snd__stepcontrols& snd__stepcontrolsnow();

// One engine as the step drives it. Empty entries answer false, 0 or nothing.
struct snd__stepengine {
  bool (*ready)() = nullptr;        // no open or load in progress
  int32_t (*length)() = nullptr;    // ms
  int32_t (*speed)() = nullptr;     // percent (100: normal)
  bool (*canseek)() = nullptr;      // keeps a pending seek across a change of file
  int32_t (*position)() = nullptr;  // ms
  bool (*seek)(int32_t ms) = nullptr;
  bool (*rewind)() = nullptr;  // before a replay from the start
  bool (*seekpercent)(double percent) = nullptr;
  bool (*seekpending)() = nullptr;
  bool (*isopen)() = nullptr;
  bool (*open)(const std::string& name) = nullptr;
  bool (*close)() = nullptr;
  // Why the last open failed (empty: no reason known).
  std::string (*lasterror)() = nullptr;
};
// midi true: the engine of the type "mid" (the sequencer's routines unless a test puts another in
// their place); false: the media engine, the front end unless a test puts another in its place.
void snd__setstepengine(bool midi, const snd__stepengine& engine);
// Puts the default back: the front end for media, the sequencer for MIDI.
void snd__clearstepengine(bool midi);
// The engine the step uses for a type text ("mid", any case, selects the MIDI engine).
const snd__stepengine& snd__stepengineof(const std::string& type);

// Playback modes.
constexpr int32_t snd__modeonce = 0;
constexpr int32_t snd__moderepeat = 1;
constexpr int32_t snd__modeall = 2;      // all, wrapping around
constexpr int32_t snd__modeallonce = 3;  // all, then stop
constexpr int32_t snd__moderandom = 4;

// A list is left alone this long before the step moves its selection.
constexpr int64_t snd__stepidlems = 2000;

// One step. Arguments in order: the type text ("mid" for the sequencer, else the media front end),
// the playback mode (clamped to 0..4), the intro limit in ms (above 0: every track ends after that
// long), then by reference the stop request, the start request, playing, started (output: true when
// this call opened a file), the pending percentage (-1.0: none; it wins over the milliseconds), the
// pending milliseconds (-1: none), the saved position (where the last stop left off) and the current
// file; then the navigator or nil, the list or nil (the list the playing file came from: the caller
// decides which), a text the step does not use, and the seek bar or nil. Always true.
//
// A file that fails to open is not reported as playing: playing is cleared, `snd__steperror` tells
// why, and in modes 2 to 4 the step moves on to another item once the list is idle, giving up after
// as many failed opens in a row as the list has files (random play draws only among the files that
// have not failed in the run, and gives up when none is left). Starting on an empty list stops. On a
// navigator the step moves only among the rows that are files, never onto a crumb or a folder.
bool snd__playliststep(const std::string& type, int32_t mode, int32_t intro, bool& stoprequest, bool& startrequest,
                       bool& playing, bool& started, double& pendingpercent, int32_t& pendingms,
                       int32_t& savedposition, std::string& currentfile, tbasiccontrol* nav, tbasiccontrol* list,
                       const std::string& unused, tbasiccontrol* jump);

// Sets the playback variables to rest (no requests, not playing, nothing pending, saved position 0,
// no current file) and forgets a failed open. Always true.
bool snd__stepreset(bool& stoprequest, bool& startrequest, bool& playing, double& pendingpercent, int32_t& pendingms,
                    int32_t& savedposition, std::string& currentfile);

// Why the step's last open failed ("File not found", ...); empty after a successful one. The
// window shows it.
std::string snd__steperror();
// Failed opens in a row since the last successful open or the user's last start or stop.
int32_t snd__stepfailedopens();
// Seeds the random choice of mode 4 (the program seeds it once from the clock).
void snd__stepseedrandom(uint32_t seed);
