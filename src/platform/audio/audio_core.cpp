#include "platform/audio/audio_core.h"

#include <SDL.h>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/audio/audio_keep.h"


namespace audio {
namespace {

constexpr int kslots = 32;
// The mix period: the device buffer of the drivers that pace by it (the disk and dummy drivers),
// and the step of the level peaks everywhere (21.3 ms at 48 kHz, 23.2 ms at 44.1 kHz: either is
// shorter than the level bars' frame).
constexpr int kdeviceframes = 1024;
// A sound server's device buffer: eight periods at 48 kHz (171 ms), the same time at other rates,
// so that pause, seeks and volume are heard as soon at any mix rate. The server asks for data
// several times per buffer and each ask wakes the device's thread: while a file played, four
// periods woke it 94 times a second and eight 32 times, at less than half the processor time.
// The peaks still come per period.
constexpr int kserverframes = 8 * kdeviceframes;
// The most frames a device buffer may ask for (the count is 16 bits).
constexpr int kmaxdeviceframes = 32768;
// Two passes of the largest buffer, a peak per period: while one pass's peaks wait for their
// moment, the last pass's still show.
constexpr int kpeakring = 2 * kmaxdeviceframes / kdeviceframes;
constexpr int kidleclosems = 3000;
// Rates the mix runs at; anything else an output reports is taken for a fault.
constexpr int kminrate = 8000;
constexpr int kmaxrate = 384000;

int64_t steadyus() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t steadyms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct core {
  std::mutex lock;  // the device's opening and closing, and (offline) the mix itself
  std::condition_variable keeperwake;
  bool keeper = false;  // the thread that closes an unused device runs
  bool offline = false;
  SDL_AudioDeviceID device = 0;
  std::atomic<int> rate{0};  // 0 until fixed (fixrate); never changes after
  int testoutputrate = 0;
  char driver[32] = {0};
  int idleclosems = kidleclosems;
  std::atomic<int64_t> lastsound{0};  // steady ms of the last mix pass in which a stream played
  std::atomic<int64_t> wanted{0};     // steady ms of the last request for the device
  std::atomic<source*> slots[kslots] = {};
  std::atomic<float> target{1.0f};
  float gain = 1.0f;  // owned by the mixer
  bool sounded = false;  // owned by the mixer: a stream played in the last pass of the open device
  int frames = kdeviceframes;  // the open device's buffer
  // Level peaks per mix period, each with the moment from which it shows (see mix).
  struct peak {
    int64_t fromus = 0;
    float left = 0.0f, right = 0.0f;
  };
  std::mutex peaklock;
  peak peakring[kpeakring];
  int peaknext = 0;
  std::atomic<int> playing{0};
};

core& c() {
  // Never destroyed: the device and keeper threads may outlive main. A new run starts at the level
  // this program was left at.
  static core* k = [] {
    core* made = new core;
    const float kept = keptvolume();
    made->target.store(kept);
    made->gain = kept;
    return made;
  }();
  return *k;
}

void callback(void*, Uint8* buffer, int bytes) { mix(reinterpret_cast<float*>(buffer), bytes / (int)(sizeof(float) * kchannels)); }

// Closes the device once no stream has played for a while. Sleeps without a time-out while the
// device is closed, so an idle program has no thread that wakes.
void keeperloop() {
  auto& k = c();
  std::unique_lock<std::mutex> g(k.lock);
  for (;;) {
    if (!k.device) {
      k.keeperwake.wait(g);
      continue;
    }
    const int64_t due = std::max(k.lastsound.load(), k.wanted.load()) + k.idleclosems;
    const int64_t now = steadyms();
    if (now < due) {
      k.keeperwake.wait_for(g, std::chrono::milliseconds(due - now));
      continue;
    }
    if (k.playing.load() > 0) {  // a stream plays right now: the next pass refreshes lastsound
      k.lastsound.store(now);
      continue;
    }
    SDL_AudioDeviceID dev = k.device;
    k.device = 0;
    SDL_CloseAudioDevice(dev);  // waits for the device thread: no mix pass runs after it
    k.sounded = false;
    {
      std::lock_guard<std::mutex> p(k.peaklock);
      for (auto& e : k.peakring) e = core::peak{};
    }
    k.playing.store(0);
    k.driver[0] = 0;
  }
}

// The mix rate, fixed at the first call (under k.lock): the default output's rate as the audio
// system reports it, when it can.
int fixrate(core& k) {
  if (const int r = k.rate.load(std::memory_order_acquire)) return r;
  int asked = k.testoutputrate;
  if (!asked && (SDL_WasInit(SDL_INIT_AUDIO) || SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)) {
    SDL_AudioSpec spec{};
    if (SDL_GetDefaultAudioInfo(nullptr, &spec, 0) == 0) asked = spec.freq;
  }
  const int r = asked >= kminrate && asked <= kmaxrate ? asked : kfallbackrate;
  k.rate.store(r, std::memory_order_release);
  return r;
}

// Eight samples at a time (four stereo frames, in two lanes of four): the mixer's per-sample
// passes. Each lane does what the plain per-sample code does, NaN and signed zeros included, so the
// output is the same bit for bit; only the number of instructions per sample falls.
using f4 = float __attribute__((vector_size(16)));
using i4 = int32_t __attribute__((vector_size(16)));

f4 load4(const float* p) {
  f4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void store4(float* p, f4 v) { std::memcpy(p, &v, sizeof v); }

// a > b ? a : b, and a < b ? a : b, lane by lane (a NaN in b is kept, one in a is not).
f4 greater4(f4 a, f4 b) {
#if defined(__SSE__)
  return _mm_max_ps(a, b);
#else
  return a > b ? a : b;
#endif
}

f4 lesser4(f4 a, f4 b) {
#if defined(__SSE__)
  return _mm_min_ps(a, b);
#else
  return a < b ? a : b;
#endif
}

// The largest magnitude of the left and right samples of `frames` interleaved frames, taken as
// std::max(peak, std::fabs(sample)) does: a NaN sample leaves the peak as it was.
void peakof(const float* s, int frames, float& left, float& right) {
  const i4 magnitude = {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
  f4 acc0 = {0.0f, 0.0f, 0.0f, 0.0f}, acc1 = acc0;
  const float* p = s;
  const float* const end4 = s + 2 * (size_t)(frames / 4 * 4);
  for (; p != end4; p += 8) {
    acc0 = greater4((f4)((i4)load4(p) & magnitude), acc0);
    acc1 = greater4((f4)((i4)load4(p + 4) & magnitude), acc1);
  }
  acc0 = greater4(acc1, acc0);
  float pl = std::max(acc0[0], acc0[2]), pr = std::max(acc0[1], acc0[3]);
  for (const float* const end = s + 2 * (size_t)frames; p != end; p += 2) {
    pl = std::max(pl, std::fabs(p[0]));
    pr = std::max(pr, std::fabs(p[1]));
  }
  left = pl;
  right = pr;
}

// Each of `n` samples times `g`, then held to -1..1 as std::clamp holds it (a NaN stays NaN).
void scaleclamped(float* s, int n, float g) {
  const f4 gain = {g, g, g, g}, hi = {1.0f, 1.0f, 1.0f, 1.0f}, lo = -hi;
  float* p = s;
  for (float* const end8 = s + (size_t)(n / 8 * 8); p != end8; p += 8) {
    store4(p, lesser4(hi, greater4(lo, load4(p) * gain)));
    store4(p + 4, lesser4(hi, greater4(lo, load4(p + 4) * gain)));
  }
  for (float* const end = s + n; p != end; ++p) *p = std::clamp(*p * g, -1.0f, 1.0f);
}

// Runs `f` while the mixer is guaranteed not to be inside mix().
template <class F>
void withmixerheld(F f) {
  auto& k = c();
  std::lock_guard<std::mutex> g(k.lock);
  if (k.device) {
    SDL_LockAudioDevice(k.device);
    f();
    SDL_UnlockAudioDevice(k.device);
  } else {
    f();
  }
}

}  // namespace

bool initsystem() {
  auto& k = c();
  std::lock_guard<std::mutex> g(k.lock);
  return SDL_WasInit(SDL_INIT_AUDIO) || SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

bool opendevice() {
  auto& k = c();
  std::lock_guard<std::mutex> g(k.lock);
  k.wanted.store(steadyms());
  if (k.offline) return true;
  if (k.device) return true;
  // Each try starts afresh: an output that was missing may be there now.
  if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{};
  want.freq = fixrate(k);
  want.format = AUDIO_F32SYS;
  want.channels = kchannels;
  // Drivers that stand for no real output keep the short buffer: they pace the mix by it.
  const char* chosen = SDL_GetCurrentAudioDriver();
  const bool paced = chosen && (std::strcmp(chosen, "disk") == 0 || std::strcmp(chosen, "dummy") == 0);
  want.samples = (Uint16)(paced ? kdeviceframes
                               : std::min<int64_t>((int64_t)kserverframes * want.freq / kfallbackrate, kmaxdeviceframes));
  want.callback = callback;
  SDL_AudioSpec have{};
  // No changes allowed: the device converts, so the mix keeps one rate for every stream.
  SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (dev == 0) return false;
  const char* d = SDL_GetCurrentAudioDriver();
  std::snprintf(k.driver, sizeof k.driver, "%s", d ? d : "");
  k.device = dev;
  k.frames = std::max<int>(have.samples, 1);
  k.lastsound.store(steadyms());
  if (!k.keeper) {
    try {
      std::thread(keeperloop).detach();
      k.keeper = true;
    } catch (...) {
      // No keeper: the device stays open, which costs only idle wakes.
    }
  }
  k.keeperwake.notify_all();
  SDL_PauseAudioDevice(dev, 0);
  return true;
}

bool deviceopen() {
  auto& k = c();
  std::lock_guard<std::mutex> g(k.lock);
  return k.device != 0 || k.offline;
}

void testsetidleclose(int ms) {
  auto& k = c();
  std::lock_guard<std::mutex> g(k.lock);
  k.idleclosems = std::max(ms, 1);
  k.keeperwake.notify_all();
}

bool startoffline(int rate) {
  auto& k = c();
  std::lock_guard<std::mutex> g(k.lock);
  if (k.offline) return k.rate.load() == rate;
  if (k.device || rate < kminrate || rate > kmaxrate) return false;
  if (const int fixed = k.rate.load(); fixed && fixed != rate) return false;
  k.rate.store(rate, std::memory_order_release);
  k.offline = true;
  std::snprintf(k.driver, sizeof k.driver, "offline");
  return true;
}

namespace {
std::atomic<bool> g_waitforstreams{false};
}
void testwaitforstreams(bool on) { g_waitforstreams.store(on); }
bool testwaitingforstreams() { return g_waitforstreams.load(std::memory_order_relaxed); }

int rate() {
  auto& k = c();
  if (const int r = k.rate.load(std::memory_order_acquire)) return r;
  std::lock_guard<std::mutex> g(k.lock);
  return fixrate(k);
}

bool testsetoutputrate(int rate) {
  auto& k = c();
  std::lock_guard<std::mutex> g(k.lock);
  if (k.rate.load()) return false;
  k.testoutputrate = rate;
  return true;
}

const char* drivername() { return c().driver; }

namespace {
std::atomic<void (*)(float)> g_volumewatch{nullptr};
}

void setvolumewatch(void (*watch)(float)) { g_volumewatch.store(watch); }

void setvolume(float v) {
  if (!(v >= 0.0f)) v = 0.0f;  // NaN too
  v = std::min(v, 1.0f);
  const float was = c().target.exchange(v);
  if (was != v) {
    keepvolume(v);
    if (auto* watch = g_volumewatch.load()) watch(v);
  }
}

void testreloadvolume() { c().target.store(keptvolume()); }

float volume() { return c().target.load(); }

void peaks(float& left, float& right) {
  auto& k = c();
  const int64_t now = steadyus();
  left = right = 0.0f;
  int64_t latest = INT64_MIN;
  std::lock_guard<std::mutex> g(k.peaklock);
  for (const core::peak& e : k.peakring)
    if (e.fromus != 0 && e.fromus <= now && e.fromus > latest) {
      latest = e.fromus;
      left = e.left;
      right = e.right;
    }
}

int playingstreams() { return c().playing.load(std::memory_order_relaxed); }

bool attach(source* s) {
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

void detach(source* s) {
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
    if (source* s = slot.load(std::memory_order_acquire))
      if (s->mixinto(out, frames)) ++playing;
  k.playing.store(playing, std::memory_order_relaxed);
  if (playing) k.lastsound.store(steadyms(), std::memory_order_relaxed);

  // With a buffer of several periods, each period's peak shows from the moment its sound would be
  // heard had the buffer been one period long: the level moves as often, and as far ahead of the
  // sound, as with the short buffer. Otherwise one peak for the whole pass, at once.
  const int part = frames > kdeviceframes && k.frames > kdeviceframes ? kdeviceframes : std::max(frames, 1);
  const int64_t rate = std::max(k.rate.load(std::memory_order_relaxed), 1);
  const int64_t start = steadyus() + (part < frames ? (int64_t)(k.frames - kdeviceframes) * 1000000 / rate : 0);
  core::peak made[kpeakring];
  int count = 0;
  for (int at = 0; at < frames && count < kpeakring; at += part) {
    float pl = 0.0f, pr = 0.0f;
    peakof(out + 2 * at, std::min(frames, at + part) - at, pl, pr);
    made[count++] = core::peak{start + (int64_t)at * 1000000 / rate, std::min(pl, 1.0f), std::min(pr, 1.0f)};
  }
  {
    std::lock_guard<std::mutex> g(k.peaklock);
    for (int i = 0; i < count; ++i) k.peakring[k.peaknext++ % kpeakring] = made[i];
  }

  const float target = k.target.load(std::memory_order_relaxed);
  const float step = 1.0f / kvolumerampframes;
  // Over silence the volume moves at once, so a stream that starts right after a change does not
  // begin with the old volume: the gain ramps only from a pass in which a stream played (a device
  // just opened has had none).
  float g = playing && k.sounded ? k.gain : target;
  k.sounded = playing > 0;
  int i = 0;
  for (; i < frames && g != target; ++i) {
    g = g < target ? std::min(g + step, target) : std::max(g - step, target);
    out[2 * i] = std::clamp(out[2 * i] * g, -1.0f, 1.0f);
    out[2 * i + 1] = std::clamp(out[2 * i + 1] * g, -1.0f, 1.0f);
  }
  scaleclamped(out + 2 * i, (frames - i) * kchannels, g);
  k.gain = g;
}

}  // namespace audio
