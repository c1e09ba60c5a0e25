// The MIDI output device of the layer: a General MIDI software synthesizer that renders into the
// process audio core, so the process volume and the level meters include it.
//
// The synthesizer library is opened on first use (it pulls in a long chain of other libraries that
// a program which never plays MIDI should not load at start). The device exists only when both the
// library and the General MIDI sound font are installed; without them there is honestly no device.
//
// Each opened port is its own synthesizer on the mixer. Messages may come from any thread: they are
// stamped with the time they were sent and queued; the mixer thread applies them at the frame that
// keeps their spacing in time, one device period after they were sent, so what is heard keeps the
// rhythm of the sender whatever the length of the device's periods. Reverb and chorus are off.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/audio_core.h"

namespace audio {

// The sound font the device plays with.
constexpr const char* ksoundfont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// The library could be opened and the sound font is there. Opens the library on first use.
bool synthavailable();
// Test seam: the sound font path (empty: the installed one). A missing file means no device.
void testsetsoundfont(const std::string& path);

// Device volume for every port: left in the low word, right in the high word (0..0xFFFF each).
void setsynthvolume(uint32_t volume);
uint32_t synthvolume();

class synthport final : public source {
 public:
  enum class result { ok, nodevice, nomemory, failed };
  // A new port at the core's rate, attached to the mixer (silent until it gets notes).
  static result open(std::unique_ptr<synthport>& out);
  ~synthport() override;
  synthport(const synthport&) = delete;
  synthport& operator=(const synthport&) = delete;

  // Queues one short message (status in the low byte; running status when the first byte is a
  // data byte). System messages (0xF0 and above) are dropped, as a synthesizer has no use for them
  // in a short message and a system reset would cut every sounding voice. False when the queue is
  // full. Any thread.
  bool send(uint32_t message);
  // Queues "every note off, every pedal up" for every channel. False when the queue is full.
  bool reset();
  // Messages waiting for the mixer (tests).
  int queued() const;
  // Voices sounding after the last mix pass (tests).
  int voices() const { return voices_.load(std::memory_order_relaxed); }

  bool mixinto(float* out, int frames) override;

 private:
  synthport() = default;
  struct entry {
    uint32_t message;
    int64_t stampns;
  };
  bool push(uint32_t message);
  int64_t targetof(const entry& e, int64_t at, int frames);
  void apply(uint32_t message);

  void* synth_ = nullptr;     // the library's synthesizer
  void* settings_ = nullptr;  // its settings
  bool attached_ = false;

  // Producers take `sendlock_`; the mixer reads without a lock.
  std::mutex sendlock_;
  uint8_t running_ = 0;  // running status of the sender
  std::vector<entry> ring_;
  uint64_t mask_ = 0;
  std::atomic<uint64_t> write_{0};
  std::atomic<uint64_t> read_{0};

  // Mixer-owned: the frames this port has rendered, and the map from send time to frame.
  int64_t frames_ = 0;
  bool anchored_ = false;
  int64_t anchorns_ = 0;
  int64_t anchorframe_ = 0;
  int64_t quietsincens_ = -1;
  int64_t passns_ = 0;  // when the current pass began
  std::vector<float> scratch_;
  std::atomic<int> voices_{0};
};

}  // namespace audio
