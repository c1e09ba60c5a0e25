// The MIDI sequencer `tbasicmidi`: a song store filled from a Standard MIDI File (also inside a
// RIFF "RMID" file), and its playback on up to ten MIDI output ports from a worker thread.
//
// The store keeps each track as 12-byte event records (time in microseconds from the song start,
// status and two data bytes). The reader (midisong.cpp) is strict about bounds: every length and
// count is checked against the bytes present, unknown chunks are passed over whole, and a delta is
// converted through the tempo map segment by segment, so no file can make it loop or read outside
// its data.
//
// Playback (midiplay.cpp): the worker thread (1 ms) advances the song clock and sends the events
// that have come due; a 20 ms timer in the GUI's timer table carries out every request of the main
// thread (a song handed over in memory, play, stop, seek, tempo, transpose, device) with the worker
// paused, so the worker never sees a half-changed song. A song from a file is read when it is
// opened (the worker paused the same way), so that the open can refuse a file that gives none. Ports close a few seconds after playback stops.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "wendsnd/midi.h"
#include "wendsnd/playstep.h"

class tstr8;
class tbasictimer2;

constexpr int32_t snd__miditrackmax = 256;
constexpr int32_t snd__midiportmax = 10;
constexpr int32_t snd__midieventbytes = 12;
// Usage counters: sequencers, and open MIDI ports.
constexpr int32_t snd__trackmidi = 50;
constexpr int32_t snd__trackmidiopen = 51;
// The largest file the sequencer reads (real songs are a few megabytes at most).
constexpr int64_t snd__midimaxfile = 64LL << 20;

// ---- Event buffers: 12-byte records at index * 12.
int32_t snd__midieventcount(tstr8* buffer);
// Writes one record at `index` (below 0 counts as 0), growing the buffer as needed.
bool snd__midiputevent(tstr8* buffer, int32_t index, uint8_t status, uint8_t data1, uint8_t data2, int64_t time);
bool snd__midiaddevent(tstr8* buffer, uint8_t status, uint8_t data1, uint8_t data2, int64_t time);
// Adds tempo / division * ticks microseconds (rounded half to even) to `time`; nothing when
// division or ticks is 0 or below.
void snd__midiaddtime(int64_t& time, int64_t tempo, int64_t division, int64_t ticks);

// ---- The unit's MIDI tables (cleared when the sound unit starts).
struct snd__miditables {
  int32_t channelvolume[16];
  int32_t channelprogram[16];
  uint8_t rowmute[1024];
  uint8_t notemute[256];
  int32_t programs[256];  // the last program change read per status byte
  std::atomic<int64_t> sent{0};
  std::atomic<int64_t> played{0};
  std::atomic<int64_t> loaded{0};
  std::atomic<int64_t> resets{0};
  std::atomic<int32_t> resetmessages{0};  // messages of the reset under way
  std::vector<uint8_t> notes;             // the note-display table
};
snd__miditables& snd__midiunit();
void snd__clearmiditables();
void snd__clearnotes();
constexpr int32_t snd__midinotebytes = 78404;

// ---- Ports
// midiOutOpen without a callback (-1: the MIDI mapper); counts an open port.
bool snd__midiopenport(int32_t device, HMIDIOUT& handle);
bool snd__midicloseport(HMIDIOUT& handle);
// One short message: status | data1 << 8 | data2 << 16 | extra << 24. During a reset, pauses 20 ms
// after every 1,000 messages.
bool snd__midishortmsg(HMIDIOUT handle, uint8_t status, uint8_t data1, uint8_t data2, uint8_t extra = 0);
// Every channel's sounding notes off, its controllers to their resting values, program 0.
void snd__midiresetport(HMIDIOUT handle);
// With MIDI devices present, opens device 0 once and closes it again.
void snd__midiprobe();

struct tmidiport {
  HMIDIOUT handle = nullptr;
  int32_t offset = 0;   // ms, -500..500, added to every event time on this port
  int32_t volume = 100; // percent, 0..200
  uint8_t enabled[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
};

class tbasicmidi : public tsndmidi {
 public:
  static constexpr int32_t none = -999;  // no request

  const char* classname() const override { return "tbasicmidi"; }
  void create();
  void destroy() override;

  // ---- The seam the sound unit's device routines use.
  int32_t outputdevice() override { return chosendevice; }
  bool setoutputdevice(int32_t device) override { return setdevice(device); }
  int32_t transpose() override;
  bool settranspose(int32_t semitones) override;
  bool requeststop() override;
  bool isclosed() override;

  // ---- Song store
  // Reads the file's song into the store at once (the worker paused) and asks the next tick to play
  // it. A file that gives no song (missing, unreadable, empty, not a song, or of no length) is
  // refused as the other engines refuse a file: false, `lasterror` says why ("File not found",
  // "Task failed"), no play is asked and no port opens.
  bool open(const std::string& filename);
  // The same for a song handed over in memory.
  bool openmemory(const std::string& data);
  // Parses the file data into the store (the file data is used up). Only with the worker paused.
  void load(bool trimflag);
  void clear();
  // One event; false for a track outside 0..255, a missing buffer or an index outside it.
  bool event(int32_t track, int32_t index, int32_t& ms, uint8_t& status, uint8_t& data1, uint8_t& data2,
             uint8_t& extra);
  bool ready() const { return reloadrequest == 0; }
  bool isplaying() const { return length > 0 && playing.load(); }

  // ---- Requests (main thread; carried out by the next tick)
  bool seek(int32_t ms);
  bool seekpercent(double percent);
  bool setdevice(int32_t device);
  bool settempo(int32_t a, int32_t b);  // -1 leaves one as it is
  bool setmastervolume(int32_t v1, int32_t v2);
  bool stop();
  // When the idle deadline has passed and a port is open: reopen the ports.
  void restart();

  // ---- Queries
  int32_t position() const;
  bool pending() const;
  int32_t openportcount() const;
  bool noports() const { return openportcount() == 0; }
  bool hasports() const { return openportcount() > 0; }
  bool devicelistchanged(bool store);

  // ---- Ports
  bool setport(int32_t port, int32_t offset, int32_t volume, const uint8_t* enables);
  void defaultport(int32_t port);
  void defaultports();

  // ---- Commands 1..6, run on the calling thread under the worker's lock.
  bool command(int32_t code);
  void oncommand(tobjectex* sender, int32_t code, int32_t& result, bool onthread);
  void reopen();
  void reopennow();
  void openports();
  void closeports();
  void allnotesoff();
  void keepalive();
  void flush();
  void senddue();

  // ---- Song clock
  void setclock(int32_t ms);
  void updateposition();

  // ---- Worker and GUI tick
  void threadstart(tobjectex* sender);
  void threadtick(tobjectex* sender);
  void threadstop(tobjectex* sender);
  void tick(tobjectex* sender);

  // ---- Song store fields
  tstr8* tracks[snd__miditrackmax] = {};
  int32_t counts[snd__miditrackmax] = {};
  int32_t trackcount = 0;
  int32_t length = 0;
  int32_t untrimmedlength = 0;
  bool trimmed = false;
  int64_t filesize = 0;
  int64_t totalbytes = 0;
  int64_t totalevents = 0;
  int32_t format = 0;
  int32_t musictracks = 0;
  tstr8* lyrictext = nullptr;
  tstr8* lyricindex = nullptr;
  tstr8* filedata = nullptr;
  tstr8* memorydata = nullptr;
  std::string filename;
  // Why the last open was refused; empty after one that gave a song.
  std::string lasterror;
  bool trim = false;
  std::vector<int64_t> mapticks;
  std::vector<int32_t> maptempos;

  // ---- Playback fields
  tmidiport ports[snd__midiportmax];
  int32_t chosendevice = -1;
  int32_t requesteddevice = none;
  int32_t lastopened = none;
  int32_t cursors[snd__midiportmax][snd__miditrackmax] = {};
  std::atomic<int32_t> pos{0};
  int64_t clockbase = 0;
  int32_t tempoa = 100, tempob = 100;
  int32_t pendingtempoa = -1, pendingtempob = -1;
  int32_t pendingseek = -1;
  double pendingpercent = -1.0;
  int32_t pendingmarker = -1, marker = 0;
  int32_t transposevalue = 0, pendingtranspose = none;
  int32_t master1 = 100, master2 = 100, pendingmaster1 = -1, pendingmaster2 = -1;
  int32_t ramp = 100;
  int32_t storedvolume = 100;  // the unit's stored MIDI volume, taken by the GUI tick
  std::atomic<bool> playing{false};
  bool playrequest = false, stoprequest = false;
  std::atomic<bool> unitstop{false};
  bool memoryrequest = false;
  int32_t reloadrequest = 0;
  bool resending = false;
  bool keepportsopen = false, loopatend = false, stopatend = false, notedisplay = false;
  int64_t retryat = 0, idledeadline = 0, keepalivedeadline = 0;
  int64_t nextwork = 0, nextsecond = 0;
  bool intick = false;
  bool paused = false;  // by the GUI tick, for the pass under way
  int32_t msgrate = 0;
  std::string devicelist;
  tbasictimer2* worker = nullptr;

 private:
  // The song in the file data read into the store, the clock at its start and playing asked for
  // (the worker paused by the caller); false when it gave no song, which is then not kept.
  bool takesong();
  // Leaves no song: the store emptied, playing stopped (its notes silenced), no play asked.
  void dropsong();
  void pauseworker();
  void resumeworker();
  int32_t volumeofport(int32_t port, int32_t master) const;
};

// ---- Front-end routines: each acts only while the sound unit is ready, and makes the sequencer on
// first use.
bool snd__midiopen(const std::string& filename);
// Why the last snd__midiopen was refused ("File not found", "Task failed"); empty after a success.
std::string snd__midilasterror();
bool snd__midiready();
bool snd__midipending();
bool snd__midiisopen();
bool snd__midistop();
int32_t snd__midiposition();
int32_t snd__midilength();
bool snd__midiseek(int32_t ms);
bool snd__midiseekpercent(double percent);
bool snd__midirewind();
bool snd__midicanseek();
int32_t snd__miditempo();
// The sequencer the unit holds (made on first use), as itself.
tbasicmidi* snd__midiengine();
// The sequencer as the sound unit makes it, and the playlist step's engine for the type "mid".
snd__midiprovider snd__midibuiltin();
snd__stepengine snd__midistepengine();
