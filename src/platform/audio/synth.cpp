#include "platform/audio/synth.h"

#include <dlfcn.h>
#include <fluidsynth.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace audio {
namespace {

// The library's functions, bound on first use.
struct table {
  decltype(&::new_fluid_settings) new_fluid_settings = nullptr;
  decltype(&::delete_fluid_settings) delete_fluid_settings = nullptr;
  decltype(&::fluid_settings_setnum) fluid_settings_setnum = nullptr;
  decltype(&::fluid_settings_setint) fluid_settings_setint = nullptr;
  decltype(&::new_fluid_synth) new_fluid_synth = nullptr;
  decltype(&::delete_fluid_synth) delete_fluid_synth = nullptr;
  decltype(&::fluid_synth_sfload) fluid_synth_sfload = nullptr;
  decltype(&::fluid_synth_write_float) fluid_synth_write_float = nullptr;
  decltype(&::fluid_synth_noteon) fluid_synth_noteon = nullptr;
  decltype(&::fluid_synth_noteoff) fluid_synth_noteoff = nullptr;
  decltype(&::fluid_synth_cc) fluid_synth_cc = nullptr;
  decltype(&::fluid_synth_program_change) fluid_synth_program_change = nullptr;
  decltype(&::fluid_synth_channel_pressure) fluid_synth_channel_pressure = nullptr;
  decltype(&::fluid_synth_key_pressure) fluid_synth_key_pressure = nullptr;
  decltype(&::fluid_synth_pitch_bend) fluid_synth_pitch_bend = nullptr;
  decltype(&::fluid_synth_all_notes_off) fluid_synth_all_notes_off = nullptr;
  decltype(&::fluid_synth_get_active_voice_count) fluid_synth_get_active_voice_count = nullptr;
  decltype(&::fluid_set_log_function) fluid_set_log_function = nullptr;
};

table g_fl;
bool g_loaded = false;

std::mutex g_fontlock;
std::string g_fontpath;  // empty: the installed sound font

std::atomic<uint32_t> g_volume{0xFFFFFFFFu};

// Level of the synthesizer's output before the device volume: one full-velocity note of most
// instruments peaks near a third of full scale, so chords and several channels rarely clip.
constexpr double kgain = 0.4;
constexpr int kqueue = 8192;         // messages (a power of two)
constexpr int kscratchframes = 512;  // rendered at a time
// Sent messages may wait this long for a mixer that has fallen behind before the map from send
// time to frame is moved up to the present.
constexpr int64_t kmaxlagns = 250'000'000;
// Silence (no voice, no message) after which the next message starts a new map.
constexpr int64_t kquietns = 1'000'000'000;
constexpr uint32_t kresetmark = 0xFFFFFFFFu;  // never a message: system messages are dropped

template <class F>
bool bind(void* lib, const char* name, F& slot) {
  slot = lib ? reinterpret_cast<F>(dlsym(lib, name)) : nullptr;
  return slot != nullptr;
}

bool loadlibrary() {
  void* lib = dlopen("libfluidsynth.so.3", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return false;
  table& t = g_fl;
  bool ok = true;
  ok &= bind(lib, "new_fluid_settings", t.new_fluid_settings);
  ok &= bind(lib, "delete_fluid_settings", t.delete_fluid_settings);
  ok &= bind(lib, "fluid_settings_setnum", t.fluid_settings_setnum);
  ok &= bind(lib, "fluid_settings_setint", t.fluid_settings_setint);
  ok &= bind(lib, "new_fluid_synth", t.new_fluid_synth);
  ok &= bind(lib, "delete_fluid_synth", t.delete_fluid_synth);
  ok &= bind(lib, "fluid_synth_sfload", t.fluid_synth_sfload);
  ok &= bind(lib, "fluid_synth_write_float", t.fluid_synth_write_float);
  ok &= bind(lib, "fluid_synth_noteon", t.fluid_synth_noteon);
  ok &= bind(lib, "fluid_synth_noteoff", t.fluid_synth_noteoff);
  ok &= bind(lib, "fluid_synth_cc", t.fluid_synth_cc);
  ok &= bind(lib, "fluid_synth_program_change", t.fluid_synth_program_change);
  ok &= bind(lib, "fluid_synth_channel_pressure", t.fluid_synth_channel_pressure);
  ok &= bind(lib, "fluid_synth_key_pressure", t.fluid_synth_key_pressure);
  ok &= bind(lib, "fluid_synth_pitch_bend", t.fluid_synth_pitch_bend);
  ok &= bind(lib, "fluid_synth_all_notes_off", t.fluid_synth_all_notes_off);
  ok &= bind(lib, "fluid_synth_get_active_voice_count", t.fluid_synth_get_active_voice_count);
  ok &= bind(lib, "fluid_set_log_function", t.fluid_set_log_function);
  if (!ok) return false;
  // Warnings about the sound font's details go nowhere; errors still reach standard error.
  for (int level : {FLUID_WARN, FLUID_INFO, FLUID_DBG}) t.fluid_set_log_function(level, nullptr, nullptr);
  return true;
}

bool libraryloaded() {
  static std::once_flag once;
  std::call_once(once, [] { g_loaded = loadlibrary(); });
  return g_loaded;
}

std::string fontpath() {
  std::lock_guard<std::mutex> g(g_fontlock);
  return g_fontpath.empty() ? std::string(ksoundfont) : g_fontpath;
}

int64_t steadyns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

fluid_synth_t* fs(void* p) { return static_cast<fluid_synth_t*>(p); }

}  // namespace

bool synthavailable() {
  const std::string path = fontpath();
  return ::access(path.c_str(), R_OK) == 0 && libraryloaded();
}

void testsetsoundfont(const std::string& path) {
  std::lock_guard<std::mutex> g(g_fontlock);
  g_fontpath = path;
}

void setsynthvolume(uint32_t volume) { g_volume.store(volume, std::memory_order_relaxed); }
uint32_t synthvolume() { return g_volume.load(std::memory_order_relaxed); }

synthport::result synthport::open(std::unique_ptr<synthport>& out) {
  out.reset();
  if (!synthavailable()) return result::nodevice;
  std::unique_ptr<synthport> p;
  try {
    p.reset(new synthport());
    p->ring_.resize(kqueue);
    p->mask_ = kqueue - 1;
    p->scratch_.resize(2 * kscratchframes);
  } catch (...) {
    return result::nomemory;
  }
  const table& t = g_fl;
  auto* settings = t.new_fluid_settings();
  if (!settings) return result::nomemory;
  p->settings_ = settings;
  t.fluid_settings_setnum(settings, "synth.sample-rate", (double)rate());
  t.fluid_settings_setnum(settings, "synth.gain", kgain);
  t.fluid_settings_setint(settings, "synth.reverb.active", 0);
  t.fluid_settings_setint(settings, "synth.chorus.active", 0);
  // Every call on the synthesizer comes from the one thread that holds it at the time.
  t.fluid_settings_setint(settings, "synth.threadsafe-api", 0);
  fluid_synth_t* synth = t.new_fluid_synth(settings);
  if (!synth) return result::nomemory;
  p->synth_ = synth;
  if (t.fluid_synth_sfload(synth, fontpath().c_str(), 1) == FLUID_FAILED) return result::nodevice;
  if (!attach(p.get())) return result::nomemory;
  p->attached_ = true;
  out = std::move(p);
  return result::ok;
}

synthport::~synthport() {
  if (attached_) detach(this);  // no mix pass runs on this port after it
  if (synth_) g_fl.delete_fluid_synth(fs(synth_));
  if (settings_) g_fl.delete_fluid_settings(static_cast<fluid_settings_t*>(settings_));
}

bool synthport::push(uint32_t message) {
  // Under the sender's lock, so stamps follow the queue's order.
  const uint64_t w = write_.load(std::memory_order_relaxed);
  if (w - read_.load(std::memory_order_acquire) >= ring_.size()) return false;
  ring_[w & mask_] = entry{message, steadyns()};
  write_.store(w + 1, std::memory_order_release);
  return true;
}

bool synthport::send(uint32_t message) {
  std::lock_guard<std::mutex> g(sendlock_);
  uint8_t status = message & 0xFF;
  if (status < 0x80) {
    if (!running_) return true;  // data without a status: nothing to play
    message = running_ | ((message & 0xFFFF) << 8);
    status = running_;
  }
  if (status >= 0xF0) return true;
  running_ = status;
  return push(message & 0xFFFFFF);
}

bool synthport::reset() {
  std::lock_guard<std::mutex> g(sendlock_);
  running_ = 0;
  return push(kresetmark);
}

int synthport::queued() const {
  return (int)(write_.load(std::memory_order_acquire) - read_.load(std::memory_order_acquire));
}

void synthport::apply(uint32_t message) {
  const table& t = g_fl;
  fluid_synth_t* s = fs(synth_);
  if (message == kresetmark) {
    for (int ch = 0; ch < 16; ++ch) {
      t.fluid_synth_cc(s, ch, 64, 0);
      t.fluid_synth_all_notes_off(s, ch);
    }
    return;
  }
  const int status = message & 0xFF, ch = status & 0x0F;
  const int d1 = (message >> 8) & 0x7F, d2 = (message >> 16) & 0x7F;
  switch (status & 0xF0) {
    case 0x80: t.fluid_synth_noteoff(s, ch, d1); break;
    case 0x90: t.fluid_synth_noteon(s, ch, d1, d2); break;  // velocity 0 is a note off
    case 0xA0: t.fluid_synth_key_pressure(s, ch, d1, d2); break;
    case 0xB0: t.fluid_synth_cc(s, ch, d1, d2); break;
    case 0xC0: t.fluid_synth_program_change(s, ch, d1); break;
    case 0xD0: t.fluid_synth_channel_pressure(s, ch, d1); break;
    case 0xE0: t.fluid_synth_pitch_bend(s, ch, d1 | (d2 << 7)); break;
    default: break;
  }
}

// The frame at which a message is heard: one pass after it was sent, by the map from send time to
// frames. A message that the map places before the frame being rendered (the output ran ahead of
// the clock) is heard at once and the map moves with it; one placed further ahead than the mixer
// may lag moves the map back, so latency stays bounded.
int64_t synthport::targetof(const entry& e, int64_t at, int frames) {
  const int64_t r = rate();
  if (!anchored_) {
    anchored_ = true;
    anchorns_ = passns_;
    anchorframe_ = frames_ + frames;
  }
  int64_t target = anchorframe_ + (e.stampns - anchorns_) * r / 1'000'000'000;
  if (target < at) {
    anchorframe_ += at - target;
    target = at;
  } else if (target > frames_ + frames + kmaxlagns * r / 1'000'000'000) {
    const int64_t to = frames_ + frames;
    anchorframe_ -= target - to;
    target = to;
  }
  return target;
}

bool synthport::mixinto(float* out, int frames) {
  const table& t = g_fl;
  passns_ = steadyns();
  const uint32_t v = g_volume.load(std::memory_order_relaxed);
  const float gl = (float)(v & 0xFFFF) / 65535.0f, gr = (float)(v >> 16) / 65535.0f;
  bool applied = false;
  int done = 0;
  while (done < frames) {
    const int64_t at = frames_ + done;
    int64_t until = frames_ + frames;
    for (;;) {
      const uint64_t r = read_.load(std::memory_order_relaxed);
      if (r == write_.load(std::memory_order_acquire)) break;
      const int64_t target = targetof(ring_[r & mask_], at, frames);
      if (target > at) {
        until = std::min(until, target);
        break;
      }
      apply(ring_[r & mask_].message);
      applied = true;
      read_.store(r + 1, std::memory_order_release);
    }
    const int n = (int)std::min<int64_t>({until - at, (int64_t)(frames - done), (int64_t)kscratchframes});
    float* buf = scratch_.data();
    t.fluid_synth_write_float(fs(synth_), n, buf, 0, 2, buf, 1, 2);
    float* o = out + 2 * done;
    for (int i = 0; i < n; ++i) {
      o[2 * i] += buf[2 * i] * gl;
      o[2 * i + 1] += buf[2 * i + 1] * gr;
    }
    done += n;
  }
  frames_ += frames;
  const int voices = t.fluid_synth_get_active_voice_count(fs(synth_));
  voices_.store(voices, std::memory_order_relaxed);
  const bool waiting = read_.load(std::memory_order_relaxed) != write_.load(std::memory_order_acquire);
  if (voices > 0 || applied || waiting) {
    quietsincens_ = -1;
  } else if (quietsincens_ < 0) {
    quietsincens_ = passns_;
  } else if (passns_ - quietsincens_ > kquietns) {
    anchored_ = false;
  }
  return voices > 0 || applied || waiting;
}

}  // namespace audio
