// The sound unit's routines for output devices rather than for one file: the wave volume and the
// volume of this process's audio sessions, the level meters behind the player's level bars, the
// lists of wave and MIDI outputs, the MIDI volume and transpose, the capability answers, and the
// helpers of a wave-streaming player that this system never makes.
//
// Main thread only. Outside the unit's ready state a routine answers 0, false or an empty text
// unless it says otherwise.
#pragma once
#include <cstdint>
#include <string>

#include "platform/win32.h"
#include "wendroot/obj.h"

// ---- Capabilities (no readiness test for the first three)
bool snd__hassound();
bool snd__haswave();
bool snd__hasmidi();
bool snd__haswaveplayer();
bool snd__hasmidiengine();

// ---- Wave volume, 0..100
int32_t snd__wavevolume();
bool snd__setwavevolume(int32_t percent);
// Every audio session of this process gets the level (only with the media engine available).
void snd__setsessionvolume(int32_t percent);
// Listens to this process's audio session for changes of its volume, whoever sets it: from then on
// snd__wavevolumechanges counts them (and the unit's starts and stops, which change what
// snd__wavevolume reads), and each posts WM_NULL to `wake` (the latest given; none when null), so
// a window that rests wakes to look. False when the session cannot be listened to: the volume
// must then be looked at from time to time.
bool snd__watchwavevolume(HWND wake);
uint64_t snd__wavevolumechanges();
void snd__notewavevolumechange();

// ---- Level meters
// The highest peaks (0..1) of this process's audio sessions now; false when no session answers.
bool snd__peaks(double& left, double& right);
constexpr int32_t snd__meterslots = 20;
// Empties the meter cache, then fills up to `count` slots with the meters of this process's
// sessions.
void snd__metersfind(int32_t count);
// Reads one meter into the running maxima; false when it does not answer.
bool snd__meterpeak(IAudioMeterInformation* meter, double& left, double& right);
// Meters in the cache now (tests and diagnostics).
int32_t snd__meterscached();

// ---- Wave outputs, index 0..10 (0 the wave mapper)
constexpr int32_t snd__wavelistsize = 11;
void snd__wavedevices();
bool snd__wavedeviceok(int32_t index);
std::string snd__wavedevicename(int32_t index, const std::string& def);
int32_t snd__wavedevicecount();
int32_t snd__wavedevice();
int32_t snd__setwavedevice(int32_t index);
// The name field of a capabilities record, up to its first zero byte.
std::string snd__devcapsname(const char (&name)[MAXPNAMELEN]);

// ---- MIDI outputs, index -2..9 (-2 all devices, -1 the MIDI mapper)
void snd__mididevices();
int32_t snd__midicount();
int32_t snd__midicountcached();
bool snd__mididevicesok(int32_t index);
std::string snd__mididevicename(int32_t index, const std::string& def);
// "<count>|" and a line feed and a name per device; true when it differs from `text`, which is
// replaced only when `store` is set.
bool snd__mididevicelist(std::string& text, bool store);
int32_t snd__mididevice();
bool snd__setmididevice(int32_t index);
int32_t snd__clampmididevice(int32_t index);

// ---- MIDI volume (0..200) and transpose
int32_t snd__midivolume();
bool snd__setmidivolume(int32_t value);
// The stored MIDI volume (0..200) as it is, without asking the device: the sequencer scales
// velocities by it.
int32_t snd__midivolumestored();
// Sets one MIDI output (-1 the mapper) to `volume` on both channels when it has a volume.
void snd__setmidiportvolume(int32_t device, uint16_t volume);
int32_t snd__miditranspose();
bool snd__setmiditranspose(int32_t semitones);

// ---- Wave streaming. A wave player or recorder would keep an open device, two headers used in
// turn, a queue count, its volume, the sample width flag, its source and record bytes, a block
// size and the current level. No such object is made in this system; the helpers compute on one.
class tsndwaveplayer : public tobjectex {
 public:
  const char* classname() const override { return "tsndwaveplayer"; }
  HWAVEOUT device = nullptr;
  HWAVEIN input = nullptr;
  bool opened = false;
  bool stopping = false;
  bool playing = false;
  bool busy = false;
  WAVEHDR headers[2]{};
  std::string blocks[2];  // the headers' data
  int32_t current = 0;
  int32_t queue = 0;  // 0..20
  int32_t volume = 100;
  int32_t bits16 = 1;
  int32_t blocksize = 4096;
  std::string source;
  std::string record;
  int32_t level = 0;  // the decaying peak, 0..100
  int32_t decay = 0;  // samples since the peak last rose
};

// Scales 8-bit samples in place by percent / 100 (percent 0..1000; 100 leaves them): signed
// samples when `flag` is 1, else unsigned ones centred on 128.
void snd__scalewave(tsndwaveplayer* player, int32_t flag, std::string& buffer, int32_t percent);
// The decaying peak (0..100) after the buffer: 8-bit samples, or little-endian 16-bit pairs when
// `flag` is set.
int32_t snd__wavepeak(tsndwaveplayer* player, int32_t flag, const std::string& buffer);
// Hands queued source blocks to the device while the queue is short.
void snd__wavefeed(tsndwaveplayer* player);
// The wave messages 955 (opened), 957 (a block played) and 960 (recorded data).
void snd__wavemessage(tsndwaveplayer* player, UINT msg, WAVEHDR* header);
