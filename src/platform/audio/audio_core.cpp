#include "platform/audio/audio_core.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/audio/audio_stream.h"

namespace audio {
namespace {

constexpr int kslots = 32;
constexpr int kdeviceframes = 1024;

struct core {
  std::mutex lock;  // start-up and (offline) the mix itself
  bool up = false;
  bool failed = false;
  bool offline = false;
  SDL_AudioDeviceID device = 0;
  int rate = kpreferredrate;
  char driver[32] = {0};
  std::atomic<stream*> slots[kslots] = {};
  std::atomic<float> target{1.0f};
  float gain = 1.0f;  // owned by the mixer
  std::atomic<float> peakleft{0.0f};
  std::atomic<float> peakright{0.0f};
  std::atomic<int> playing{0};
};

core& c() {
  static core* k = new core;  // never destroyed: the device thread may run until the process ends
  return *k;
}

void callback(void*, Uint8* buffer, int bytes) { mix(reinterpret_cast<float*>(buffer), bytes / (int)(sizeof(float) * kchannels)); }

// Runs `f` while the mixer is guaranteed not to be inside mix().
template <class F>
void withmixerheld(F f) {
  auto& k = c();
  if (k.device) {
    SDL_LockAudioDevice(k.device);
    f();
    SDL_UnlockAudioDevice(k.device);
  } else {
    std::lock_guard<std::mutex> g(k.lock);
    f();
  }
}

}  // namespace

bool start() {
  auto& k = c();
  std::lock_guard<std::mutex> g(k.lock);
  if (k.up) return true;
  if (k.failed) return false;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    k.failed = true;
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = kpreferredrate;
  want.format = AUDIO_F32SYS;
  want.channels = kchannels;
  want.samples = kdeviceframes;
  want.callback = callback;
  SDL_AudioSpec have{};
  SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (dev == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    k.failed = true;
    return false;
  }
  k.rate = have.freq > 0 ? have.freq : kpreferredrate;
  const char* d = SDL_GetCurrentAudioDriver();
  std::snprintf(k.driver, sizeof k.driver, "%s", d ? d : "");
  k.device = dev;
  k.up = true;
  SDL_PauseAudioDevice(dev, 0);  // runs for the life of the process; silence while nothing plays
  return true;
}

bool startoffline(int rate) {
  auto& k = c();
  std::lock_guard<std::mutex> g(k.lock);
  if (k.up) return k.offline && k.rate == rate;
  if (rate < 8000 || rate > 384000) return false;
  k.rate = rate;
  k.offline = true;
  k.up = true;
  std::snprintf(k.driver, sizeof k.driver, "offline");
  return true;
}

namespace {
std::atomic<bool> g_waitforstreams{false};
}
void testwaitforstreams(bool on) { g_waitforstreams.store(on); }
bool testwaitingforstreams() { return g_waitforstreams.load(std::memory_order_relaxed); }

bool isup() {
  auto& k = c();
  std::lock_guard<std::mutex> g(k.lock);
  return k.up;
}

int rate() { return c().rate; }

const char* drivername() { return c().driver; }

void setvolume(float v) {
  if (!(v >= 0.0f)) v = 0.0f;  // NaN too
  c().target.store(std::min(v, 1.0f));
}

float volume() { return c().target.load(); }

void peaks(float& left, float& right) {
  left = c().peakleft.load(std::memory_order_relaxed);
  right = c().peakright.load(std::memory_order_relaxed);
}

int playingstreams() { return c().playing.load(std::memory_order_relaxed); }

bool attach(stream* s) {
  bool ok = false;
  withmixerheld([&] {
    auto& k = c();
    for (auto& slot : k.slots)
      if (!slot.load()) {
        slot.store(s);
        ok = true;
        return;
      }
  });
  return ok;
}

void settle() {
  withmixerheld([] {});
}

void detach(stream* s) {
  withmixerheld([&] {
    for (auto& slot : c().slots)
      if (slot.load() == s) slot.store(nullptr);
  });
}

void mix(float* out, int frames) {
  auto& k = c();
  std::unique_lock<std::mutex> hold(k.lock, std::defer_lock);
  if (k.offline) hold.lock();  // offline the caller is the "device"; attach and detach wait for it
  std::memset(out, 0, sizeof(float) * kchannels * (size_t)frames);
  int playing = 0;
  for (auto& slot : k.slots)
    if (stream* s = slot.load(std::memory_order_acquire))
      if (s->mixinto(out, frames)) ++playing;
  k.playing.store(playing, std::memory_order_relaxed);

  float pl = 0.0f, pr = 0.0f;
  for (int i = 0; i < frames; ++i) {
    pl = std::max(pl, std::fabs(out[2 * i]));
    pr = std::max(pr, std::fabs(out[2 * i + 1]));
  }
  k.peakleft.store(std::min(pl, 1.0f), std::memory_order_relaxed);
  k.peakright.store(std::min(pr, 1.0f), std::memory_order_relaxed);

  const float target = k.target.load(std::memory_order_relaxed);
  const float step = 1.0f / kvolumerampframes;
  // Over silence the volume moves at once, so a stream that starts right after a change does not
  // begin with the old volume.
  float g = playing ? k.gain : target;
  for (int i = 0; i < frames; ++i) {
    if (g != target) g = g < target ? std::min(g + step, target) : std::max(g - step, target);
    out[2 * i] = std::clamp(out[2 * i] * g, -1.0f, 1.0f);
    out[2 * i + 1] = std::clamp(out[2 * i + 1] * g, -1.0f, 1.0f);
  }
  k.gain = g;
}

}  // namespace audio
