// The sound unit started as the shell starts it (binder, COM on the main thread, the GUI's timer
// table polled), with helpers to pump what the main loop would, and fakes of the platform's
// multimedia and media start-up functions that a test puts in place of the layer's through the
// binder's loader.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/pathmap.h"
#include "platform/core/registry.h"
#include "platform/core/testing.h"
#include "platform/win32.h"
#include "support/testutil.h"
#include "wendgui/timers.h"
#include "wendroot/clock.h"
#include "wendshell/shell.h"
#include "wendsnd/wendsnd.h"
#include "wendwin/testing.h"
#include "wendwin/wendwin.h"

// ---- Fakes of winmm and mfplat

struct snd__fakewinmm {
  // MCI: every command is recorded; the answers come from the fields below.
  struct command {
    MCIDEVICEID device;
    UINT msg;
    DWORD flags;
    std::string type, element;
    DWORD item = 0, track = 0, from = 0;
  };
  std::vector<command> sent;
  MCIERROR openresult = 0;
  DWORD length = 2000;  // MCI_STATUS_LENGTH
  DWORD trackstart = 0;  // MCI_STATUS_POSITION with MCI_TRACK (0: the command fails)
  DWORD position = 0;    // MCI_STATUS_POSITION
  int64_t clockstep = 0;  // fake-clock ticks to advance on every length query
  // waveOut: the mapper and `wavedevices` devices.
  DWORD wavesupport = WAVECAPS_VOLUME | WAVECAPS_LRVOLUME;
  MMRESULT wavecapsresult = 0;
  DWORD wavevolume = 0xFFFFFFFFu;
  std::vector<std::string> wavenames;
  std::vector<DWORD> volumeswritten;
  // midiOut.
  std::vector<std::string> midinames;
  DWORD midisupport = MIDICAPS_VOLUME;
  std::vector<std::pair<UINT_PTR, DWORD>> midivolumes;

  int count(UINT msg) const {
    int n = 0;
    for (auto& c : sent) n += c.msg == msg;
    return n;
  }
};

inline snd__fakewinmm& snd__fake() {
  static snd__fakewinmm f;
  return f;
}

namespace sndfake {
inline MCIERROR mciSendCommandA(MCIDEVICEID id, UINT msg, DWORD_PTR flags, DWORD_PTR param) {
  auto& f = snd__fake();
  snd__fakewinmm::command c{id, msg, (DWORD)flags, "", ""};
  if (msg == MCI_OPEN) {
    auto* p = reinterpret_cast<MCI_OPEN_PARMSA*>(param);
    if (p->lpstrDeviceType) c.type = p->lpstrDeviceType;
    if (p->lpstrElementName) c.element = p->lpstrElementName;
    f.sent.push_back(c);
    if (f.openresult) return f.openresult;
    p->wDeviceID = 7;
    return 0;
  }
  if (msg == MCI_STATUS) {
    auto* p = reinterpret_cast<MCI_STATUS_PARMS*>(param);
    c.item = p->dwItem;
    c.track = p->dwTrack;
    f.sent.push_back(c);
    if (p->dwItem == MCI_STATUS_LENGTH) {
      if (f.clockstep) plat__testadvancecounter(f.clockstep);
      p->dwReturn = f.length;
      return 0;
    }
    if (p->dwItem == MCI_STATUS_POSITION && (flags & MCI_TRACK)) {
      if (!f.trackstart) return MCIERR_UNSUPPORTED_FUNCTION;
      p->dwReturn = f.trackstart;
      return 0;
    }
    p->dwReturn = f.position;
    return 0;
  }
  if (msg == MCI_PLAY && (flags & MCI_FROM)) c.from = reinterpret_cast<MCI_PLAY_PARMS*>(param)->dwFrom;
  f.sent.push_back(c);
  return 0;
}
inline MMRESULT waveOutGetDevCapsA(UINT_PTR id, LPWAVEOUTCAPSA caps, UINT size) {
  auto& f = snd__fake();
  if (size != sizeof(WAVEOUTCAPSA)) return MMSYSERR_INVALPARAM;
  if (f.wavecapsresult) return f.wavecapsresult;
  const bool mapper = id == (UINT_PTR)WAVE_MAPPER;
  if (!mapper && id >= f.wavenames.size()) return MMSYSERR_BADDEVICEID;
  std::memset(caps, 0, sizeof *caps);
  std::snprintf(caps->szPname, sizeof caps->szPname, "%s", mapper ? "Wave Mapper" : f.wavenames[id].c_str());
  caps->dwSupport = f.wavesupport;
  return 0;
}
inline MMRESULT waveOutGetVolume(HWAVEOUT, LPDWORD v) {
  *v = snd__fake().wavevolume;
  return 0;
}
inline MMRESULT waveOutSetVolume(HWAVEOUT, DWORD v) {
  snd__fake().volumeswritten.push_back(v);
  snd__fake().wavevolume = v;
  return 0;
}
inline UINT midiOutGetNumDevs() { return (UINT)snd__fake().midinames.size(); }
inline MMRESULT midiOutGetDevCapsA(UINT_PTR id, LPMIDIOUTCAPSA caps, UINT size) {
  auto& f = snd__fake();
  if (size != sizeof(MIDIOUTCAPSA)) return MMSYSERR_INVALPARAM;
  if (id != (UINT_PTR)MIDI_MAPPER && id >= f.midinames.size()) return MMSYSERR_BADDEVICEID;
  std::memset(caps, 0, sizeof *caps);
  if (id != (UINT_PTR)MIDI_MAPPER) std::snprintf(caps->szPname, sizeof caps->szPname, "%s", f.midinames[id].c_str());
  caps->dwSupport = f.midisupport;
  return 0;
}
inline MMRESULT midiOutSetVolume(HMIDIOUT h, DWORD v) {
  snd__fake().midivolumes.push_back({reinterpret_cast<UINT_PTR>(h), v});
  return 0;
}

// Media start-up that fails, counted.
inline int& mfstartups() {
  static int n = 0;
  return n;
}
inline HRESULT MFStartup(ULONG, DWORD) {
  ++mfstartups();
  return E_FAIL;
}
inline HRESULT MFShutdown() { return S_OK; }
}  // namespace sndfake

// Puts the fakes in the layer's winmm (and, when asked, mfplat) export tables, and the layer's own
// functions back; the binder starts afresh either way, so it binds what is there now.
struct snd__exportswap {
  const char* module;
  const char* name;
  void* fake;
  void* original = nullptr;
};
inline std::vector<snd__exportswap>& snd__swaps() {
  static std::vector<snd__exportswap> v = {
      {"winmm", "mciSendCommandA", plat__fn<PFN_mciSendCommandA>(&sndfake::mciSendCommandA)},
      {"winmm", "waveOutGetDevCapsA", plat__fn<PFN_waveOutGetDevCapsA>(&sndfake::waveOutGetDevCapsA)},
      {"winmm", "waveOutGetVolume", plat__fn<PFN_waveOutGetVolume>(&sndfake::waveOutGetVolume)},
      {"winmm", "waveOutSetVolume", plat__fn<PFN_waveOutSetVolume>(&sndfake::waveOutSetVolume)},
      {"winmm", "midiOutGetNumDevs", plat__fn<PFN_midiOutGetNumDevs>(&sndfake::midiOutGetNumDevs)},
      {"winmm", "midiOutGetDevCapsA", plat__fn<PFN_midiOutGetDevCapsA>(&sndfake::midiOutGetDevCapsA)},
      {"winmm", "midiOutSetVolume", plat__fn<PFN_midiOutSetVolume>(&sndfake::midiOutSetVolume)},
      {"mfplat", "MFStartup", plat__fn<PFN_MFStartup>(&sndfake::MFStartup)},
      {"mfplat", "MFShutdown", plat__fn<PFN_MFShutdown>(&sndfake::MFShutdown)},
  };
  static bool kept = [] {
    for (auto& e : v) e.original = reinterpret_cast<void*>(GetProcAddress(LoadLibraryA(e.module), e.name));
    return true;
  }();
  (void)kept;
  return v;
}

inline void snd__usefakes(bool winmm, bool failingmf) {
  snd__fake() = snd__fakewinmm{};
  sndfake::mfstartups() = 0;
  for (auto& e : snd__swaps()) {
    const bool fake = std::string(e.module) == "winmm" ? winmm : failingmf;
    plat__registerexports(e.module, {{e.name, fake ? e.fake : e.original}});
  }
  win__testreset();
  win__apistart();
}

inline void snd__nofakes() { snd__usefakes(false, false); }

// ---- The unit

class SndTest : public ::testing::Test {
 protected:
  // Call before SetUp runs (in the derived constructor) to start on fakes.
  bool fakewinmm = false, failingmf = false, hidemf = false;

  void SetUp() override {
    if (fakewinmm || failingmf)
      snd__usefakes(fakewinmm, failingmf);
    else
      snd__nofakes();
    if (hidemf) plat__testhideexport("mfplat", "MFStartup", true);
    win____CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    gui__cleartimers();
    appguirunning = true;
    snd__testreset();
    snd__start();
  }
  void TearDown() override {
    snd__stop();
    snd__testreset();
    if (hidemf) plat__testhideexport("mfplat", "MFStartup", false);
    plat__testclearcounter();
    snd__nofakes();
    appguirunning = false;
  }

 public:
  // One turn of what the main loop runs for the unit: window messages and the GUI's timers.
  static void pump() {
    MSG m;
    while (win____PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) win____DispatchMessageA(&m);
    time__ms64();
    gui__runtimers();
  }
  // Pumps until `done` holds or `seconds` of real time pass.
  static bool waitfor(const std::function<bool()>& done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  // Pumps for `seconds` of real time.
  static void pumpfor(double seconds) {
    waitfor([] { return false; }, seconds);
  }
};

// A file of its own for one test, with any content (the fakes never read it).
inline std::string snd__placeholder(const std::string& dir, const std::string& name) {
  const std::string p = dir + "/" + name;
  tw__writeall(p, "placeholder");
  return plat__pathtowin(p);
}
