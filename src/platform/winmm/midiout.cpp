// MIDI output: one device, the software synthesizer on the process audio core (audio/synth.h).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/audio/audio_core.h"
#include "platform/audio/synth.h"
#include "platform/core/handles.h"
#include "platform/core/registry.h"
#include "platform/winmm/winmm_audio.h"

namespace {

constexpr MMRESULT kmidinotready = 67;   // MIDIERR_NOTREADY: the device cannot take more now
constexpr MMRESULT kmidinodevice = 68;   // MIDIERR_NODEVICE: the mapper finds no device
constexpr WORD kmodmapper = 5;           // MOD_MAPPER
constexpr WORD kmodswsynth = 7;          // MOD_SWSYNTH
constexpr DWORD kcallbacktypemask = 0x00070000u;

struct midiport final : plat__object {
  std::unique_ptr<audio::synthport> port;
};

bool ismapper(UINT_PTR id) { return id == (UINT_PTR)MIDI_MAPPER || id == UINTPTR_MAX; }

std::shared_ptr<midiport> portof(HMIDIOUT h) { return h ? plat__handleas<midiport>(h) : nullptr; }

}  // namespace

namespace winmm {

UINT midiOutGetNumDevs(void) { return audio::synthavailable() ? 1 : 0; }

MMRESULT midiOutGetDevCapsA(UINT_PTR id, LPMIDIOUTCAPSA caps, UINT size) {
  if (!caps || size == 0) return MMSYSERR_INVALPARAM;
  const bool mapper = ismapper(id);
  // An open handle may stand for its device.
  if (!mapper && id != 0 && !portof(reinterpret_cast<HMIDIOUT>(id))) return MMSYSERR_BADDEVICEID;
  if (!audio::synthavailable()) return MMSYSERR_BADDEVICEID;
  MIDIOUTCAPSA c{};
  c.wMid = MM_UNMAPPED;
  c.wPid = MM_PID_UNMAPPED;
  c.vDriverVersion = 0x0100;
  std::snprintf(c.szPname, sizeof c.szPname, "%s", mapper ? "Midi Mapper" : "General MIDI Synthesizer");
  c.wTechnology = mapper ? kmodmapper : kmodswsynth;
  c.wVoices = 256;
  c.wNotes = 256;
  c.wChannelMask = 0xFFFF;
  c.dwSupport = MIDICAPS_VOLUME | MIDICAPS_LRVOLUME;
  std::memcpy(caps, &c, std::min<size_t>(size, sizeof c));
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutOpen(LPHMIDIOUT phmo, UINT id, DWORD_PTR callback, DWORD_PTR, DWORD flags) {
  if (!phmo) return MMSYSERR_INVALPARAM;
  *phmo = nullptr;
  const bool mapper = ismapper(id);
  if (!mapper && id != 0) return MMSYSERR_BADDEVICEID;
  // Nothing here would ever call back (no long messages, no open or close notices).
  if ((flags & kcallbacktypemask) != 0 || callback != 0) return MMSYSERR_NOTSUPPORTED;
  if (!audio::synthavailable()) return MMSYSERR_BADDEVICEID;
  if (!audio::opendevice()) return MMSYSERR_ERROR;  // no audio output can be opened now
  auto obj = std::make_shared<midiport>();
  switch (audio::synthport::open(obj->port)) {
    case audio::synthport::result::ok: break;
    case audio::synthport::result::nodevice: return mapper ? kmidinodevice : MMSYSERR_BADDEVICEID;
    case audio::synthport::result::nomemory: return MMSYSERR_NOMEM;
    default: return MMSYSERR_ERROR;
  }
  *phmo = plat__tohandle<HMIDIOUT>(plat__handleadd(obj));
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutClose(HMIDIOUT h) {
  if (!portof(h) || !plat__handleremove(plat__handlevalue(h))) return MMSYSERR_INVALHANDLE;
  // The port leaves the mixer when its last user lets go of it (a message being sent on another
  // thread finishes first).
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutReset(HMIDIOUT h) {
  auto p = portof(h);
  if (!p) return MMSYSERR_INVALHANDLE;
  if (!audio::opendevice()) return MMSYSERR_ERROR;
  return p->port->reset() ? MMSYSERR_NOERROR : kmidinotready;
}

MMRESULT midiOutShortMsg(HMIDIOUT h, DWORD message) {
  auto p = portof(h);
  if (!p) return MMSYSERR_INVALHANDLE;
  // Keeps the output open (it closes after a few seconds without sound).
  if (!audio::opendevice()) return MMSYSERR_ERROR;
  return p->port->send(message) ? MMSYSERR_NOERROR : kmidinotready;
}

MMRESULT midiOutSetVolume(HMIDIOUT h, DWORD volume) {
  // A device number or the mapper may stand for a handle.
  const UINT_PTR id = reinterpret_cast<UINT_PTR>(h);
  if (!portof(h) && !ismapper(id) && id != 0) return MMSYSERR_INVALHANDLE;
  if (!audio::synthavailable()) return MMSYSERR_INVALHANDLE;  // no device a number could name
  audio::setsynthvolume(volume);
  return MMSYSERR_NOERROR;
}

}  // namespace winmm

namespace {
const int reg = (plat__registerexports("winmm", {PLAT_EXPORT(winmm, midiOutGetNumDevs),
                                                 PLAT_EXPORT(winmm, midiOutGetDevCapsA),
                                                 PLAT_EXPORT(winmm, midiOutOpen),
                                                 PLAT_EXPORT(winmm, midiOutClose),
                                                 PLAT_EXPORT(winmm, midiOutReset),
                                                 PLAT_EXPORT(winmm, midiOutShortMsg),
                                                 PLAT_EXPORT(winmm, midiOutSetVolume)}),
                 0);
}  // namespace
