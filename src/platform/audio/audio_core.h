// The process audio core: one output device for the whole process (float, stereo, at the mix rate:
// see rate()), open while streams play, and a mixer that sums the streams attached to
// it. The mixer takes per-channel peaks of the sum before the process volume (the meters the
// session objects report), then applies the process volume with a short linear ramp so a change
// never steps. The mixer runs on the device's thread and never blocks or allocates: streams hand
// it samples through lock-free rings (audio_stream.h).
//
// The media engine, MCI, waveOut and the process audio session all sit on this core, so they share
// one volume and one meter. The device is open only around sound (see opendevice), so an idle
// program has no audio thread.
#pragma once
#include <cstdint>

namespace audio {

// Whatever the mixer sums: a playing file (audio_stream.h) or a synthesizer port (synth.h).
class source {
 public:
  virtual ~source() = default;
  // Mixer side: adds up to `frames` stereo frames to `out`; true when the source sounded (or is
  // about to), which keeps the output device open. Never blocks or allocates.
  virtual bool mixinto(float* out, int frames) = 0;
};

constexpr int kchannels = 2;
// The mix rate where the output cannot tell its own.
constexpr int kfallbackrate = 48000;
// Frames over which the volume moves from silence to full (10 ms at 48 kHz, 10.9 ms at 44.1 kHz):
// the largest change between two output frames is 1/kvolumerampframes of full scale.
constexpr int kvolumerampframes = 480;

// The mix rate: the default output's own rate, so that neither the layer nor the sound server
// converts a file recorded at that rate (most are at 44.1 or 48 kHz); kfallbackrate when the driver
// cannot tell (the dummy and disk drivers) or answers something outside 8-384 kHz; offline mode's
// rate while that runs. Asked of the audio system once, at the first call (which starts it), and
// fixed from then on for the process: streams and the synthesizer are made at it, and a device
// opened later at another rate converts. Any thread.
int rate();
// Test seam: the rate the default output reports, in place of asking the audio system (0: ask it).
// False once the rate is fixed.
bool testsetoutputrate(int rate);

// The output device is open only while sound is wanted: a stream that starts to play opens it, and
// it is closed (its thread ends) once no stream has played for a few seconds. Volume, meters and
// device listings never open it. False when no audio output can be opened now; the next call
// tries again. Any thread.
bool opendevice();
bool deviceopen();
// Starts the audio system (drivers and device listing) without opening a device.
bool initsystem();
// The audio driver in use ("dummy", "disk", "pulseaudio", ...), empty while none is.
const char* drivername();
// Test seam: how long the device stays open after the last sound (default 3 s).
void testsetidleclose(int ms);

// Process volume 0..1. Kept before the device exists, so a volume set before the first sound holds,
// and kept for the program's next run (audio_keep.h), where it is the level the process starts at.
void setvolume(float v);
float volume();
// Called (on the thread that set it) after each change of the process volume, with the new level.
void setvolumewatch(void (*watch)(float level));
// Test seam: takes the kept level as the process volume, as a new run of the program starts,
// without writing it or telling the watch.
void testreloadvolume();

// Peak levels (0..1, before the volume) of the most recent device period, left and right.
void peaks(float& left, float& right);
// Streams attached and playing right now.
int playingstreams();

// Streams join and leave the mix. attach fails when every slot is taken.
bool attach(source* s);
void detach(source* s);
// Returns once the mixer is outside a mix pass, so a change a caller made before is seen by every
// later pass and no pass that began before it is still adding frames.
void settle();

// The mixer: fills `out` with `frames` interleaved stereo frames. It is the device callback's body;
// in offline mode (below) the caller pulls audio through it.
void mix(float* out, int frames);

// Test and benchmark seam: run the core without a device at `rate` frames per second; audio moves
// only when the caller calls mix(). Only before the device first opened, and only at the mix rate
// once that is fixed.
bool startoffline(int rate);

// Test seam for capture tests on a loaded machine: while on, a playing stream whose decoder has
// fallen behind, whose seek is under way, or that starts before its decoder queued the start's
// cushion, makes the mixer wait for it (up to 2 s each) instead of playing a gap, so the capture
// shows what the stream delivered, whatever the scheduler did. The product never turns it on.
void testwaitforstreams(bool on);
bool testwaitingforstreams();

}  // namespace audio
