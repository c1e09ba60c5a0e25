// Volume, level meters, device lists, MIDI volume and transpose, and the wave-streaming helpers.
#include "wendsnd/devices.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "wendgui/syssettings.h"
#include "wendroot/clock.h"
#include "wendroot/num.h"
#include "wendroot/numtext.h"
#include "wendsnd/midi.h"
#include "wendsnd/sound.h"
#include "wendsnd/unitstate.h"
#include "wendwin/wendwin.h"

namespace {

// Keeps cached lists of wave and MIDI outputs and of session level meters in one shared state,
// reached through ds(), and sets volumes on the wave mapper, the process's audio sessions and the
// MIDI ports. The list queries refresh an aged list themselves, while meters are searched for
// again when no cached one answers. Work on sessions goes through walksessions, which hands them
// to a callback. The streaming helpers keep their state in the player passed in: a finished block
// lowers its queue count, which lets the feeder write the next one.
constexpr int64_t krebuildms = 10000;
constexpr DWORD kclsctxall = 23;
const HWAVEOUT kwavemapper = reinterpret_cast<HWAVEOUT>((uintptr_t)WAVE_MAPPER);

struct device {
  bool ok = false;
  std::string name;
};

struct devicestate {
  device wave[snd__wavelistsize];
  int32_t wavecount = 0;
  int64_t wavebuilt = 0;  // 0: never built
  device midi[12];        // index + 2
  int32_t midicount = 0;
  int64_t midinext = 0;  // the next rebuild is due at this time
  bool midifrozen = false;
  int32_t midivolume = 50;
  IAudioMeterInformation* meters[snd__meterslots] = {};
};

devicestate& ds() {
  static devicestate d;
  return d;
}

// Releases a COM pointer and clears it.
template <class T>
void release(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// The wave mapper's capabilities flags, 0 when they cannot be read.
DWORD mappersupport() {
  WAVEOUTCAPSA caps;
  std::memset(&caps, 0, sizeof caps);
  if (win____waveOutGetDevCapsA((UINT_PTR)WAVE_MAPPER, &caps, sizeof caps) != MMSYSERR_NOERROR) return 0;
  return caps.dwSupport;
}

// The wave mapper's volume, 0..100 (0 without volume support).
int32_t mappervolume() {
  const DWORD support = mappersupport();
  if (!(support & WAVECAPS_VOLUME)) return 0;
  DWORD v = 0;
  if (win____waveOutGetVolume(kwavemapper, &v) != MMSYSERR_NOERROR) return 0;
  const uint32_t lo = v & 0xFFFFu, hi = v >> 16;
  // With separate channels the quieter one counts: 32768 and 65535 give 50. Without them the two
  // words are added, and the clamp below holds the result to 100 if both are filled.
  const uint32_t value = (support & WAVECAPS_LRVOLUME) ? std::min({lo, hi, 65535u}) : lo + hi;
  return std::clamp(num__roundtoint((long double)value * 100 / 65535), 0, 100);
}

// Both channels of the wave mapper to `w` when it has a volume.
void setmapper(uint32_t w) {
  if (mappersupport() & WAVECAPS_VOLUME) win____waveOutSetVolume(kwavemapper, w | (w << 16));
}

// Walks this process's audio sessions on the default output; `each` gets every one of them and
// answers whether the walk goes on. Any failing step ends the walk quietly.
template <class F>
void walksessions(F each) {
  const DWORD pid = win____GetCurrentProcessId();
  IMMDeviceEnumerator* en = nullptr;
  IMMDevice* dev = nullptr;
  IAudioSessionManager2* mgr = nullptr;
  IAudioSessionEnumerator* list = nullptr;
  try {
    if (win____CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, kclsctxall, IID_IMMDeviceEnumerator,
                                reinterpret_cast<void**>(&en)) == S_OK &&
        en && en->GetDefaultAudioEndpoint(eRender, eMultimedia, &dev) == S_OK && dev &&
        dev->Activate(IID_IAudioSessionManager2, kclsctxall, nullptr, reinterpret_cast<void**>(&mgr)) == S_OK &&
        mgr && mgr->GetSessionEnumerator(&list) == S_OK && list) {
      int n = 0;
      if (list->GetCount(&n) == S_OK)
        for (int i = 0; i < n; ++i) {
          IAudioSessionControl* s = nullptr;
          if (list->GetSession(i, &s) != S_OK || !s) continue;
          IAudioSessionControl2* s2 = nullptr;
          // Stays true for sessions of other processes, so only the callback can end the walk
          // early.
          bool go = true;
          DWORD owner = 0;
          if (s->QueryInterface(IID_IAudioSessionControl2, reinterpret_cast<void**>(&s2)) == S_OK && s2 &&
              s2->GetProcessId(&owner) == S_OK && owner == pid)
            go = each(s2);
          release(s2);
          release(s);
          if (!go) break;
        }
    }
  } catch (...) {
  }
  // Placed after the catch so that whatever was obtained before a failing step is still released;
  // null pointers are skipped.
  release(list);
  release(mgr);
  release(dev);
  release(en);
}

void take(double& maximum, double peak) {
  if (peak > maximum) maximum = peak;
}

}  // namespace

// The meters are released before the rest is reset, since the cache holds a reference to each.
// Setting wavebuilt to 0 makes the next wave query rebuild its list whatever the clock says.
void snd__cleardevicestate() {
  auto& d = ds();
  snd__releasemeters();
  for (auto& w : d.wave) w = device{};
  for (auto& m : d.midi) m = device{};
  d.wavecount = 0;
  d.wavebuilt = 0;
  d.midicount = 0;
  d.midinext = 0;
  d.midifrozen = false;
  d.midivolume = 50;
}

void snd__releasemeters() {
  for (auto& m : ds().meters) release(m);
}

// ---- Capabilities

bool snd__hassound() { return true; }
bool snd__haswave() { return true; }
bool snd__hasmidi() { return true; }
bool snd__haswaveplayer() { return snd__isready() && snd__unit().waveplayer != nullptr; }
bool snd__hasmidiengine() { return snd__isready() && snd__midiifany() != nullptr; }

// ---- Wave volume

int32_t snd__wavevolume() {
  if (!snd__isready()) return 0;
  try {
    return mappervolume();
  } catch (...) {
    return 0;
  }
}

bool snd__setwavevolume(int32_t percent) {
  if (!snd__isready()) return false;
  try {
    // With the media engine the level goes to the sessions, otherwise to the wave mapper. There
    // 100 becomes 65500, which mappervolume still reads back as 100 after rounding. The answer is
    // true even when no device took the level.
    if (snd__mfavailable()) {
      snd__setsessionvolume(percent);
    } else {
      const int64_t w = std::clamp<int64_t>((int64_t)std::clamp(percent, 0, 100) * 655, 0, 65535);
      setmapper((uint32_t)w);
    }
  } catch (...) {
  }
  return true;
}

namespace {

std::atomic<uint64_t> g_wavevolumechanges{0};
std::atomic<HWND> g_volumewake{nullptr};

// Hears the process session's volume changes, on the thread that made each. Static: it lives as
// long as the session it is registered with.
struct volumelistener final : IAudioSessionEvents {
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IAudioSessionEvents)) {
      *out = static_cast<IAudioSessionEvents*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Fixed counts, because references do not govern the life of a static object: Release must not
  // lead to its deletion.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT OnSimpleVolumeChanged(float, BOOL, LPCGUID) override {
    // Counted before the post, so a window woken by WM_NULL already finds the new count. Both
    // values are atomic because this runs on a thread other than the window's.
    snd__notewavevolumechange();
    if (HWND w = g_volumewake.load()) win____PostMessageA(w, WM_NULL, 0, 0);
    return S_OK;
  }
} g_volumelistener;

}  // namespace

// The window is stored on each call, so a later caller replaces the earlier one even when
// listening has already begun. Registration is done once, with the first session that accepts it;
// after a failure the next call tries again.
bool snd__watchwavevolume(HWND wake) {
  static bool listening = false;
  g_volumewake.store(wake);
  if (!listening)
    walksessions([](IAudioSessionControl2* s) {
      listening = s->RegisterAudioSessionNotification(&g_volumelistener) == S_OK;
      return !listening;
    });
  return listening;
}

uint64_t snd__wavevolumechanges() { return g_wavevolumechanges.load(std::memory_order_relaxed); }
void snd__notewavevolumechange() { g_wavevolumechanges.fetch_add(1, std::memory_order_relaxed); }

void snd__setsessionvolume(int32_t percent) {
  if (!snd__mfavailable()) return;
  const float level = (float)std::clamp(percent * 0.01, 0.0, 1.0);
  walksessions([&](IAudioSessionControl2* s) {
    ISimpleAudioVolume* v = nullptr;
    if (s->QueryInterface(IID_ISimpleAudioVolume, reinterpret_cast<void**>(&v)) == S_OK && v)
      v->SetMasterVolume(level, nullptr);
    release(v);
    // Going on regardless lets the remaining sessions get the level even when this one has no
    // volume interface.
    return true;
  });
}

// ---- Level meters

void snd__metersfind(int32_t count) {
  auto& d = ds();
  snd__releasemeters();
  int32_t filled = 0;
  // The clamp keeps the writes below inside the slots. Zero has to return before the walk, because
  // the callback stores a meter before it compares the count.
  const int32_t most = std::clamp(count, 0, snd__meterslots);
  if (most == 0) return;
  walksessions([&](IAudioSessionControl2* s) {
    IAudioMeterInformation* m = nullptr;
    if (s->QueryInterface(IID_IAudioMeterInformation, reinterpret_cast<void**>(&m)) == S_OK && m)
      d.meters[filled++] = m;
    return filled < most;
  });
}

int32_t snd__meterscached() {
  int32_t n = 0;
  for (auto* m : ds().meters) n += m != nullptr;
  return n;
}

// A meter with more than two channels gives its left side as the highest of the even channels and
// its right side as the highest of the odd ones, so level bars move on surround outputs too.
bool snd__meterpeak(IAudioMeterInformation* meter, double& left, double& right) {
  // Raises left and right but does not reset them, so the caller clears them before the first
  // meter. If the channel values cannot be read, the single overall peak is used for both sides.
  if (!meter) return false;
  try {
    UINT n = 0;
    if (meter->GetMeteringChannelCount(&n) == S_OK && n >= 1) {
      float peaks[32] = {};
      const UINT want = std::min<UINT>(n, 32);
      if (meter->GetChannelsPeakValues(want, peaks) == S_OK) {
        // A mono meter has no odd channel, so its peak is given to both sides; otherwise the right
        // bar would stay still.
        if (want == 1) {
          take(left, peaks[0]);
          take(right, peaks[0]);
        } else {
          // Six channels with peaks 0.1, 0.5, 0.3, 0.2, 0.4 and 0.6 give 0.4 on the left and 0.6
          // on the right.
          for (UINT i = 0; i < want; ++i) take(i % 2 == 0 ? left : right, peaks[i]);
        }
        return true;
      }
    }
    float peak = 0;
    if (meter->GetPeakValue(&peak) == S_OK) {
      take(left, peak);
      take(right, peak);
      return true;
    }
  } catch (...) {
  }
  return false;
}

bool snd__peaks(double& left, double& right) {
  left = right = 0.0;
  bool answered = false;
  try {
    auto& d = ds();
    // The first pass reads the cached meters. Only when none of them answers is the cache
    // refilled, followed by one more pass, so a silent system costs at most one search per call.
    for (int pass = 0; pass < 2; ++pass) {
      for (auto* m : d.meters) {
        if (snd__meterpeak(m, left, right)) {
          answered = true;
          // Both sides are at full scale, and the clamp below would cut anything higher, so the
          // other meters need not be read.
          if (left >= 1.0 && right >= 1.0) break;
        }
      }
      if (answered || pass == 1) break;
      snd__metersfind(snd__meterslots - 1);
    }
  } catch (...) {
  }
  left = std::clamp(left, 0.0, 1.0);
  right = std::clamp(right, 0.0, 1.0);
  return answered;
}

// ---- Wave outputs

std::string snd__devcapsname(const char (&name)[MAXPNAMELEN]) {
  // The length is bounded because a name may fill the whole field without a closing zero byte.
  return std::string(name, strnlen(name, MAXPNAMELEN));
}

void snd__wavedevices() {
  auto& d = ds();
  const int64_t now = time__ms64();
  // The cached list serves for ten seconds: built at 5000, it is still used at 14999 and rebuilt
  // at 15000. A clock that has gone backwards also forces a rebuild.
  if (d.wavebuilt != 0 && now >= d.wavebuilt && now - d.wavebuilt < krebuildms) return;
  // Zero means never built, so a clock reading of 0 is stored as 1.
  d.wavebuilt = now != 0 ? now : 1;
  d.wave[0] = device{true, "Wave Mapper"};
  d.wavecount = 1;
  for (int32_t i = 1; i < snd__wavelistsize; ++i) {
    WAVEOUTCAPSA caps;
    std::memset(&caps, 0, sizeof caps);
    d.wave[i] = device{};
    // Entry i describes device i - 1, because entry 0 is the mapper. The count is one past the
    // last entry that answered: if devices 0 and 2 answer, it is 4 and entry 2 is not ok.
    if (win____waveOutGetDevCapsA((UINT_PTR)(i - 1), &caps, sizeof caps) == MMSYSERR_NOERROR) {
      d.wave[i] = device{true, snd__devcapsname(caps.szPname)};
      d.wavecount = i + 1;
    }
  }
}

bool snd__wavedeviceok(int32_t index) {
  if (!snd__isready() || index < 0 || index >= snd__wavelistsize) return false;
  snd__wavedevices();
  return ds().wave[index].ok;
}

// The default stands in for an index out of range or a nameless entry, but not for a unit that is
// not ready: that gives an empty text.
std::string snd__wavedevicename(int32_t index, const std::string& def) {
  if (!snd__isready()) return std::string();
  if (index < 0 || index >= snd__wavelistsize) return def;
  snd__wavedevices();
  const std::string& n = ds().wave[index].name;
  return n.empty() ? def : n;
}

int32_t snd__wavedevicecount() {
  if (!snd__isready()) return 0;
  snd__wavedevices();
  return ds().wavecount;
}

// The choice of wave output belongs to a wave player, which this system never makes.
int32_t snd__wavedevice() { return 0; }
int32_t snd__setwavedevice(int32_t) { return 0; }

// ---- MIDI outputs

void snd__mididevices() {
  auto& d = ds();
  if (d.midifrozen) return;
  const int64_t now = time__ms64();
  if (now < time__keepnear(d.midinext, now, krebuildms)) return;
  // At most ten ports fit, since the first two of the twelve entries are the pseudo devices.
  const int32_t n = (int32_t)std::min<UINT>(win____midiOutGetNumDevs(), 10);
  d.midi[0] = device{true, "All Midi Devices"};
  d.midi[1] = device{true, "Midi Mapper"};
  bool any = false;
  for (int32_t i = 0; i < 10; ++i) {
    device& e = d.midi[i + 2];
    e = device{};
    if (i >= n) continue;
    MIDIOUTCAPSA caps;
    std::memset(&caps, 0, sizeof caps);
    if (win____midiOutGetDevCapsA((UINT_PTR)i, &caps, sizeof caps) == MMSYSERR_NOERROR) {
      e.ok = true;
      any = true;
    }
    // The record was zeroed first, so a port whose query failed has an empty name here and gets a
    // numbered one counted from 1. It still counts in midicount but stays not ok.
    e.name = snd__devcapsname(caps.szPname);
    if (e.name.empty()) e.name = "Device #" + num__int64tothousands(i + 1);
  }
  // The two pseudo devices are usable only if at least one real port answered.
  if (!any) d.midi[0].ok = d.midi[1].ok = false;
  d.midicount = n;
  d.midinext = now + krebuildms;
}

int32_t snd__midicount() {
  if (!snd__isready()) return 0;
  snd__mididevices();
  return ds().midicount;
}

int32_t snd__midicountcached() { return ds().midicount; }

bool snd__mididevicesok(int32_t index) {
  if (!snd__isready() || index < -2 || index > 9) return false;
  snd__mididevices();
  return ds().midi[index + 2].ok;
}

std::string snd__mididevicename(int32_t index, const std::string& def) {
  if (!snd__isready()) return std::string();
  if (index < -2 || index > 9) return def;
  snd__mididevices();
  const std::string& n = ds().midi[index + 2].name;
  return n.empty() ? def : n;
}

bool snd__mididevicelist(std::string& text, bool store) {
  const int32_t count = snd__midicount();
  // Two outputs A and B give "2|", then A and B on lines of their own; no outputs give "0|". An
  // empty starting text therefore reports a change on the first call.
  std::string t = std::to_string(count) + "|";
  for (int32_t i = 0; i < count; ++i) t += "\n" + ds().midi[i + 2].name;
  const bool changed = t != text;
  if (store) text = t;
  return changed;
}

int32_t snd__mididevice() {
  if (!snd__isready()) return 0;
  try {
    if (tsndmidi* m = snd__midi()) return m->outputdevice();
  } catch (...) {
  }
  return -1;  // no sequencer: the mapper, its default
}

bool snd__setmididevice(int32_t index) {
  if (!snd__isready()) return false;
  try {
    if (tsndmidi* m = snd__midi()) return m->setoutputdevice(snd__clampmididevice(index));
  } catch (...) {
  }
  return false;
}

int32_t snd__clampmididevice(int32_t index) {
  const int32_t v = std::clamp(index, -2, 9);
  return v == -2 ? -1 : v;  // every device at once is not offered
}

// ---- MIDI volume and transpose

// Values above 100 live only in the stored volume; 0..99 follow the wave mapper.
int32_t snd__midivolume() {
  if (!snd__isready()) return 0;
  auto& d = ds();
  try {
    const int32_t m = mappervolume();
    if (gui__wineflag()) return d.midivolume;
    if (m < 100) {
      d.midivolume = m;
      return m;
    }
    // With the mapper at full, a stored 150 reads as 150. If the mapper is found at 40, the stored
    // value becomes 40, so the boost is forgotten: back at full, the answer is 100.
    d.midivolume = std::max(d.midivolume, 100);
    return 100 + std::clamp(d.midivolume - 100, 0, 100);
  } catch (...) {
    return 0;
  }
}

int32_t snd__midivolumestored() { return ds().midivolume; }

bool snd__setmidivolume(int32_t value) {
  if (!snd__isready()) return false;
  try {
    // The full 0..200 is stored, but devices get at most 100: 20 gives 13107, and both 100 and 150
    // give 65535.
    ds().midivolume = std::clamp(value, 0, 200);
    const uint16_t w =
        (uint16_t)std::clamp(num__roundtoint((long double)std::clamp(value, 0, 100) * 0.01L * 65535), 0, 65535);
    setmapper(w);
    if (tsndmidi* m = snd__midi()) {
      const int32_t chosen = m->outputdevice();
      // Here -2 stands for all outputs, so the mapper and up to ten ports are set one by one.
      if (chosen == -2) {
        snd__setmidiportvolume(-1, w);
        const int32_t n = (int32_t)std::min<UINT>(win____midiOutGetNumDevs(), 10);
        for (int32_t i = 0; i < n; ++i) snd__setmidiportvolume(i, w);
      } else {
        snd__setmidiportvolume(chosen, w);
      }
    }
  } catch (...) {
  }
  return true;
}

void snd__setmidiportvolume(int32_t device, uint16_t volume) {
  try {
    const int32_t n = (int32_t)win____midiOutGetNumDevs();
    // The count is asked afresh, so a port that has gone since it was chosen is turned away; -1
    // passes as the mapper.
    if (device < -1 || device >= n) return;
    MIDIOUTCAPSA caps;
    std::memset(&caps, 0, sizeof caps);
    const UINT_PTR id = device < 0 ? (UINT_PTR)MIDI_MAPPER : (UINT_PTR)device;
    if (win____midiOutGetDevCapsA(id, &caps, sizeof caps) != MMSYSERR_NOERROR) return;
    if (!(caps.dwSupport & MIDICAPS_VOLUME)) return;
    // The call takes a device identifier in place of an open handle, hence the cast. The low word
    // is the left channel and the high word the right.
    win____midiOutSetVolume(reinterpret_cast<HMIDIOUT>(id), (DWORD)volume | ((DWORD)volume << 16));
  } catch (...) {
  }
}

int32_t snd__miditranspose() {
  if (!snd__isready()) return 0;
  try {
    // Limited on reading as well as on setting, so the caller gets a value within -127..127
    // whatever the sequencer holds.
    if (tsndmidi* m = snd__midi()) return std::clamp(m->transpose(), -127, 127);
  } catch (...) {
  }
  return 0;
}

bool snd__setmiditranspose(int32_t semitones) {
  if (!snd__isready()) return false;
  try {
    if (tsndmidi* m = snd__midi()) return m->settranspose(std::clamp(semitones, -127, 127));
  } catch (...) {
  }
  return false;
}

// ---- Wave streaming

void snd__scalewave(tsndwaveplayer*, int32_t flag, std::string& buffer, int32_t percent) {
  const int32_t p = std::clamp(percent, 0, 1000);
  if (p == 100) return;
  for (char& c : buffer) {
    const auto b = (uint8_t)c;
    const int32_t sample = flag == 1 ? (int32_t)(int8_t)b : (int32_t)b - 128;
    // An unsigned byte of 200 is 72 above centre: at 50 percent it becomes 36 and is stored as
    // 164, at 200 percent 144 is cut to 127 and stored as 255. Without the clamp loud samples
    // would wrap round to the opposite sign.
    const int32_t scaled = std::clamp(num__roundtoint((long double)sample * p / 100), -128, 127);
    c = (char)(uint8_t)(flag == 1 ? scaled & 0xFF : scaled + 128);
  }
}

int32_t snd__wavepeak(tsndwaveplayer* player, int32_t flag, const std::string& buffer) {
  if (!player) return 0;
  // The level rises at once but falls by 1 for every 30 samples that do not exceed it. From 80
  // with a fresh decay count, 90 silent samples lead to 77.
  auto seen = [&](int32_t v) {
    v = std::clamp(v, 0, 100);
    if (v > player->level) {
      player->level = v;
      player->decay = 0;
    } else if (++player->decay >= 30) {
      player->decay = 0;
      player->level = std::max(player->level - 1, 0);
    }
  };
  const size_t n = buffer.size();
  if (n < 2) return player->level;
  const size_t last = n - 1;  // the last byte is not looked at
  if (flag) {
    // Only pairs that end before the last byte are read: a buffer of 6 bytes yields two samples,
    // not three.
    for (size_t i = 0; i + 1 < last; i += 2) {
      const auto s = (int16_t)((uint8_t)buffer[i] | ((uint8_t)buffer[i + 1] << 8));
      // Magnitudes from 16700 up show as 100, about half of full scale. Dividing before taking the
      // absolute value also keeps -32768 in range.
      seen(std::abs(s / 167));
    }
  } else {
    // The factor 1.56 likewise reaches 100 at about half scale: a byte 64 away from the centre
    // gives 99.84, rounded to 100.
    for (size_t i = 0; i < last; ++i)
      seen(std::abs(num__roundtoint(((int32_t)(uint8_t)buffer[i] - 128) * 1.56L)));
  }
  return player->level;
}

void snd__wavefeed(tsndwaveplayer* p) {
  if (!p || p->stopping || !p->device || !p->playing || p->source.empty()) return;
  const auto quit = [&] {
    p->busy = false;
    p->level = 0;
  };
  // There are two block slots, so feeding stops once two blocks are out; a further write would
  // overwrite one still in use. From an empty queue the count goes 0, 1, 2 and the loop ends.
  for (int written = 0; written < 6 && p->queue <= 1; ++written) {
    if (p->stopping) return quit();
    const size_t n = std::min<size_t>(p->source.size(), (size_t)std::max(p->blocksize, 0));
    if (n == 0) return quit();
    std::string block = p->source.substr(0, n);
    if (p->volume != 100) snd__scalewave(p, p->bits16, block, p->volume);
    const int32_t i = p->current & 1;
    // The bytes are kept in the player because the device reads them through lpData after this
    // function has returned. They must stay unchanged until the block is reported as played.
    p->blocks[i] = block;
    WAVEHDR& h = p->headers[i];
    h.lpData = p->blocks[i].data();
    h.dwBufferLength = (DWORD)p->blocks[i].size();
    if (win____waveOutWrite(p->device, &h, sizeof h) != MMSYSERR_NOERROR) return quit();
    p->busy = true;
    p->level = snd__wavepeak(p, p->bits16, block);
    p->current = i ^ 1;
    // Removed only after a successful write, so a block the device refused remains at the front of
    // the source.
    p->source.erase(0, n);
    p->queue = std::clamp(p->queue + 1, 1, 20);
  }
}

void snd__wavemessage(tsndwaveplayer* p, UINT msg, WAVEHDR* header) {
  if (!p) return;
  switch (msg) {
    case 955:
      p->opened = true;
      break;
    case 957:
      // Lowered before feeding, because the feeder writes only while the count is at most 1: from
      // 2 it drops to 1, and one new block goes out.
      p->queue = std::max(p->queue - 1, 0);
      snd__wavefeed(p);
      break;
    case 960:
      // While stopping, the buffer is not handed back, so the device gets no more room to record
      // into.
      if (p->stopping || !header || !header->lpData) break;
      {
        const std::string got(header->lpData, std::min(header->dwBytesRecorded, header->dwBufferLength));
        p->level = snd__wavepeak(p, p->bits16, got);
        // The limit is tested before appending, so the record can exceed five blocks by one
        // buffer: with 4096-byte blocks, 20480 bytes still accept another 4096. Later data is
        // dropped, but the level is still measured and the buffer still goes back to the device.
        if ((int64_t)p->record.size() <= 5LL * std::max(p->blocksize, 0)) p->record += got;
        win____waveInAddBuffer(p->input, header, sizeof *header);
      }
      break;
    default:
      break;
  }
}
