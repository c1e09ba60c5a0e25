#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/audio/audio_core.h"
#include "platform/core/registry.h"
#include "platform/winmm/winmm_audio.h"

namespace {

constexpr UINT kmaxdevices = 32;

// The last value written through waveOutSetVolume, given back while the process volume is still the
// one it set: so a value with different left and right words reads back as written.
std::mutex g_volumelock;
DWORD g_lastvolume = 0;
float g_lastlevel = -1.0f;

// Output devices the audio system lists; drivers that list none still have their one device.
// Listing starts the audio system, never a device.
UINT devicecount() {
  if (!audio::initsystem()) return 0;
  int n = SDL_GetNumAudioDevices(0);
  if (n <= 0) return 1;
  return std::min<UINT>((UINT)n, kmaxdevices);
}

void devicename(UINT id, char (&out)[MAXPNAMELEN]) {
  const char* name = nullptr;
  if (SDL_GetNumAudioDevices(0) > (int)id) name = SDL_GetAudioDeviceName((int)id, 0);
  if (!name || !*name) name = SDL_GetCurrentAudioDriver();
  std::snprintf(out, sizeof out, "%s", name && *name ? name : "Audio Output");
}

// A waveOut handle here names the mapper or a device number: there are no opened wave devices, and
// every one plays through the process volume.
bool validwavehandle(HWAVEOUT h) {
  uintptr_t v = reinterpret_cast<uintptr_t>(h);
  return v == (uintptr_t)WAVE_MAPPER || v == UINTPTR_MAX || v < devicecount();  // the mapper needs no listing
}

WORD toword(float level) { return (WORD)std::lround(std::clamp(level, 0.0f, 1.0f) * 65535.0f); }

}  // namespace

namespace winmm {

UINT waveOutGetNumDevs(void) { return devicecount(); }

MMRESULT waveOutGetDevCapsA(UINT_PTR id, LPWAVEOUTCAPSA caps, UINT size) {
  if (!caps || size == 0) return MMSYSERR_INVALPARAM;
  // The mapper stands for whatever output there is: answering for it touches no audio system.
  bool mapper = id == (UINT_PTR)WAVE_MAPPER || id == UINTPTR_MAX;
  if (!mapper) {
    UINT n = devicecount();
    if (n == 0) return MMSYSERR_NODRIVER;
    if (id >= n) return MMSYSERR_BADDEVICEID;
  }
  WAVEOUTCAPSA c{};
  c.wMid = MM_UNMAPPED;
  c.wPid = MM_PID_UNMAPPED;
  c.vDriverVersion = 0x0100;
  if (mapper)
    std::snprintf(c.szPname, sizeof c.szPname, "%s", "Wave Mapper");
  else
    devicename((UINT)id, c.szPname);
  c.dwFormats = WAVE_FORMAT_4M16 | WAVE_FORMAT_4S16 | WAVE_FORMAT_48M16 | WAVE_FORMAT_48S16;
  c.wChannels = 2;
  c.dwSupport = WAVECAPS_VOLUME | WAVECAPS_LRVOLUME;
  std::memcpy(caps, &c, std::min<size_t>(size, sizeof c));
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetVolume(HWAVEOUT h, LPDWORD out) {
  if (!out) return MMSYSERR_INVALPARAM;
  if (!validwavehandle(h)) return MMSYSERR_INVALHANDLE;
  float level = audio::volume();
  std::lock_guard<std::mutex> g(g_volumelock);
  if (level == g_lastlevel) {
    *out = g_lastvolume;
  } else {
    DWORD w = toword(level);
    *out = w | (w << 16);
  }
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutSetVolume(HWAVEOUT h, DWORD v) {
  if (!validwavehandle(h)) return MMSYSERR_INVALHANDLE;
  // One process volume: the louder channel sets it.
  float level = std::max(v & 0xFFFFu, v >> 16) / 65535.0f;
  std::lock_guard<std::mutex> g(g_volumelock);
  audio::setvolume(level);
  g_lastvolume = v;
  g_lastlevel = audio::volume();
  return MMSYSERR_NOERROR;
}

}  // namespace winmm

namespace {
const int reg = (plat__registerexports("winmm", {PLAT_EXPORT(winmm, mciSendCommandA),
                                                 PLAT_EXPORT(winmm, waveOutGetNumDevs),
                                                 PLAT_EXPORT(winmm, waveOutGetDevCapsA),
                                                 PLAT_EXPORT(winmm, waveOutGetVolume),
                                                 PLAT_EXPORT(winmm, waveOutSetVolume)}),
                 0);
}  // namespace
