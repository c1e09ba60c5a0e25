// Core Audio on the process audio core: a device enumerator (registered with the layer's COM
// classes) whose one render endpoint has one audio session, this process's. The session lives for
// the whole process: its ISimpleAudioVolume is the process volume and its IAudioMeterInformation
// reads the core's peaks, so a meter cached before a stream started follows that stream too.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <vector>

#include "platform/audio/audio_core.h"
#include "platform/core/comclasses.h"
#include "platform/core/comobject.h"
#include "platform/win32_media.h"

namespace {

template <class T>
HRESULT answer(T* self, void** out) {
  *out = self;
  self->AddRef();
  return S_OK;
}

// The one process session. Static, so its reference count only guards misuse, never frees.
// Registered listeners hear of every change of the process volume, from whichever thread set it.
struct session final : IAudioSessionControl2, ISimpleAudioVolume, IAudioMeterInformation {
  std::atomic<ULONG> refs{1};
  std::mutex listenlock;
  std::vector<IAudioSessionEvents*> listeners;
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IAudioSessionControl) ||
        IsEqualIID(riid, IID_IAudioSessionControl2))
      return answer(static_cast<IAudioSessionControl2*>(this), out);
    if (IsEqualIID(riid, IID_ISimpleAudioVolume)) return answer(static_cast<ISimpleAudioVolume*>(this), out);
    if (IsEqualIID(riid, IID_IAudioMeterInformation)) return answer(static_cast<IAudioMeterInformation*>(this), out);
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return refs > 1 ? --refs : 1; }

  HRESULT GetState(AudioSessionState* s) override {
    if (!s) return E_POINTER;
    *s = audio::playingstreams() > 0 ? AudioSessionStateActive : AudioSessionStateInactive;
    return S_OK;
  }
  HRESULT RegisterAudioSessionNotification(IAudioSessionEvents* e) override {
    if (!e) return E_POINTER;
    std::lock_guard<std::mutex> g(listenlock);
    if (std::find(listeners.begin(), listeners.end(), e) == listeners.end()) {
      e->AddRef();
      listeners.push_back(e);
    }
    return S_OK;
  }
  HRESULT UnregisterAudioSessionNotification(IAudioSessionEvents* e) override {
    if (!e) return E_POINTER;
    std::lock_guard<std::mutex> g(listenlock);
    auto it = std::find(listeners.begin(), listeners.end(), e);
    if (it == listeners.end()) return E_NOTFOUND;
    listeners.erase(it);
    e->Release();
    return S_OK;
  }
  // Tells every listener of a new volume (outside the lock: a listener may register or leave).
  void volumechanged(float level) {
    std::vector<IAudioSessionEvents*> now;
    {
      std::lock_guard<std::mutex> g(listenlock);
      now = listeners;
      for (IAudioSessionEvents* e : now) e->AddRef();
    }
    for (IAudioSessionEvents* e : now) {
      e->OnSimpleVolumeChanged(level, FALSE, nullptr);
      e->Release();
    }
  }
  HRESULT GetProcessId(DWORD* pid) override {
    if (!pid) return E_POINTER;
    *pid = (DWORD)getpid();
    return S_OK;
  }
  HRESULT SetMasterVolume(float level, LPCGUID) override {
    if (!(level >= 0.0f && level <= 1.0f)) return E_INVALIDARG;
    audio::setvolume(level);
    return S_OK;
  }
  HRESULT GetMasterVolume(float* level) override {
    if (!level) return E_POINTER;
    *level = audio::volume();
    return S_OK;
  }
  HRESULT GetPeakValue(float* peak) override {
    if (!peak) return E_POINTER;
    float l, r;
    audio::peaks(l, r);
    *peak = l > r ? l : r;
    return S_OK;
  }
  HRESULT GetMeteringChannelCount(UINT* n) override {
    if (!n) return E_POINTER;
    *n = audio::kchannels;
    return S_OK;
  }
  HRESULT GetChannelsPeakValues(UINT32 n, float* values) override {
    if (!values) return E_POINTER;
    if (n != audio::kchannels) return E_INVALIDARG;
    audio::peaks(values[0], values[1]);
    return S_OK;
  }
};
session g_session;

struct sessions final : plat__comobject<sessions, IAudioSessionEnumerator, IID_IAudioSessionEnumerator> {
  HRESULT GetCount(int* n) override {
    if (!n) return E_POINTER;
    *n = 1;
    return S_OK;
  }
  HRESULT GetSession(int i, IAudioSessionControl** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (i != 0) return E_INVALIDARG;
    g_session.AddRef();
    *out = static_cast<IAudioSessionControl2*>(&g_session);
    return S_OK;
  }
};

struct manager final : plat__comobject<manager, IAudioSessionManager2, IID_IAudioSessionManager2> {
  HRESULT GetSessionEnumerator(IAudioSessionEnumerator** out) override {
    if (!out) return E_POINTER;
    *out = new (std::nothrow) sessions;
    return *out ? S_OK : E_OUTOFMEMORY;
  }
};

struct endpoint final : plat__comobject<endpoint, IMMDevice, IID_IMMDevice> {
  HRESULT Activate(REFIID iid, DWORD, void*, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IAudioSessionManager2)) return E_NOINTERFACE;
    *out = static_cast<IAudioSessionManager2*>(new (std::nothrow) manager);
    return *out ? S_OK : E_OUTOFMEMORY;
  }
};

struct enumerator final : plat__comobject<enumerator, IMMDeviceEnumerator, IID_IMMDeviceEnumerator> {
  HRESULT GetDefaultAudioEndpoint(EDataFlow flow, ERole, IMMDevice** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (flow != eRender) return E_NOTFOUND;  // no wave input
    // The endpoint's session, volume and meter work without the device open.
    *out = new (std::nothrow) endpoint;
    return *out ? S_OK : E_OUTOFMEMORY;
  }
};

const int reg = (plat__comregisterclass(CLSID_MMDeviceEnumerator, plat__comcreate<enumerator>),
                 audio::setvolumewatch([](float level) { g_session.volumechanged(level); }), 0);

}  // namespace
