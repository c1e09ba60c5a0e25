/*
 * Keeps the platform's start count, stores attributes and plays files through media engines. A
 * caller starts the platform, puts its notification object into an attribute store under
 * MF_MEDIA_ENGINE_CALLBACK and gives the store to the class factory, which hands a reference to a
 * new engine. SetSource then opens a file as an audio stream, and the playback methods forward to
 * that stream until Shutdown drops it. The start count is shared by the whole process and checked
 * when an engine is made, not on later engine calls.
 */
#include "platform/mfplat/mfplat_engine.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "platform/audio/audio_core.h"
#include "platform/audio/audio_files.h"
#include "platform/core/comclasses.h"
#include "platform/core/comobject.h"
#include "platform/core/lasterror.h"
#include "platform/core/registry.h"

namespace {

std::atomic<int> g_started{0};

// ---- attribute store
struct attributes final : plat__comobject<attributes, IMFAttributes, IID_IMFAttributes> {
  // Holds a number or an interface, and isunknown tells which. When it is set, unk is non-null and
  // owns one reference.
  struct value {
    bool isunknown = false;
    UINT32 u32 = 0;
    IUnknown* unk = nullptr;
  };
  std::mutex lock;
  std::map<std::string, value> items;

  // The raw bytes of the GUID serve as map key. The explicit length keeps zero bytes inside a GUID
  // from cutting the key short.
  static std::string key(REFGUID g) { return std::string(reinterpret_cast<const char*>(&g), sizeof(GUID)); }
  ~attributes() {
    for (auto& [k, v] : items)
      if (v.unk) v.unk->Release();
  }
  HRESULT GetUINT32(REFGUID k, UINT32* v) override {
    if (!v) return E_POINTER;
    std::lock_guard<std::mutex> g(lock);
    auto it = items.find(key(k));
    if (it == items.end()) return MF_E_ATTRIBUTENOTFOUND;
    if (it->second.isunknown) return MF_E_INVALIDTYPE;
    *v = it->second.u32;
    return S_OK;
  }
  HRESULT SetUINT32(REFGUID k, UINT32 v) override {
    std::lock_guard<std::mutex> g(lock);
    value& slot = items[key(k)];
    // A key seen for the first time has a null unk, so only an interface that is being replaced
    // gets released.
    if (slot.unk) slot.unk->Release();
    slot = value{false, v, nullptr};
    return S_OK;
  }
  HRESULT GetUnknown(REFGUID k, REFIID riid, LPVOID* ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    std::lock_guard<std::mutex> g(lock);
    auto it = items.find(key(k));
    if (it == items.end()) return MF_E_ATTRIBUTENOTFOUND;
    if (!it->second.isunknown) return MF_E_INVALIDTYPE;
    // The query runs under the lock, so a concurrent Set call cannot release the stored object
    // before the caller has its own reference.
    return it->second.unk->QueryInterface(riid, ppv);
  }
  HRESULT SetUnknown(REFGUID k, IUnknown* unk) override {
    if (!unk) return E_POINTER;
    // Taken before the old value is released: storing the same object again must not drop its last
    // reference.
    unk->AddRef();
    std::lock_guard<std::mutex> g(lock);
    value& slot = items[key(k)];
    if (slot.unk) slot.unk->Release();
    slot = value{true, 0, unk};
    return S_OK;
  }
};

// ---- media engine
struct engine final : plat__comobject<engine, IMFMediaEngine, IID_IMFMediaEngine> {
  IMFMediaEngineNotify* notify = nullptr;  // held from creation to Shutdown
  std::unique_ptr<audio::stream> source;
  bool shut = false;

  ~engine() { Shutdown(); }

  // The old stream goes first, so each failure after the shutdown check leaves the engine with no
  // source. The new stream becomes the source only once it has started.
  HRESULT SetSource(BSTR url) override {
    if (shut) return MF_E_SHUTDOWN;
    source.reset();
    if (!url) return E_POINTER;
    std::string name;
    if (!audio::widetoansi(url, name)) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    std::unique_ptr<audio::stream> s;
    switch (audio::openwinfile(name, s)) {
      case audio::openresult::ok:
        break;
      case audio::openresult::notfound:
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
      case audio::openresult::denied:
        return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
      case audio::openresult::nomemory:
        return E_OUTOFMEMORY;
      default:
        return MF_E_UNSUPPORTED_BYTESTREAM_TYPE;
    }
    // The callback copies the bare pointer and takes no reference. It stays valid because Shutdown
    // destroys the stream before it releases the notification object.
    IMFMediaEngineNotify* n = notify;
    if (!s->start([n](unsigned event) {
          if (n) n->EventNotify(event, 0, 0);
        }))
      return E_OUTOFMEMORY;
    source = std::move(s);
    return S_OK;
  }
  USHORT GetReadyState() override {
    if (!source) return MF_MEDIA_ENGINE_READY_HAVE_NOTHING;
    return source->buffered() ? MF_MEDIA_ENGINE_READY_HAVE_ENOUGH_DATA : MF_MEDIA_ENGINE_READY_HAVE_METADATA;
  }
  BOOL IsSeeking() override { return source && source->seeking(); }
  double GetCurrentTime() override { return source ? source->position() : 0.0; }
  HRESULT SetCurrentTime(double t) override {
    if (shut) return MF_E_SHUTDOWN;
    if (std::isnan(t)) return E_INVALIDARG;
    if (!source) return MF_E_INVALIDREQUEST;
    source->seek(t);
    return S_OK;
  }
  double GetDuration() override {
    // Without a source the duration is NaN, which compares unequal to everything; test it with
    // isnan.
    return source ? source->duration() : std::numeric_limits<double>::quiet_NaN();
  }
  // An engine without a source counts as paused, though not as ended.
  BOOL IsPaused() override { return !source || !source->isplaying(); }
  BOOL IsEnded() override { return source && source->ended(); }
  HRESULT Play() override {
    if (shut) return MF_E_SHUTDOWN;
    if (!source) return MF_E_INVALIDREQUEST;
    if (source->ended()) source->seek(0.0);  // playing an ended stream starts it again
    // No audio output can be opened: nothing plays, and the caller hears of it.
    if (!source->play()) return AUDCLNT_E_DEVICE_INVALIDATED;
    return S_OK;
  }
  HRESULT Pause() override {
    if (shut) return MF_E_SHUTDOWN;
    if (source) source->pause();
    return S_OK;
  }
  // Only the first call does the work; later ones return MF_E_SHUTDOWN. The destructor relies on
  // this when the caller has already shut the engine down.
  HRESULT Shutdown() override {
    if (shut) return MF_E_SHUTDOWN;
    shut = true;
    source.reset();  // joins the stream thread: no event follows
    if (notify) notify->Release();
    notify = nullptr;
    return S_OK;
  }
};

struct factory final : plat__comobject<factory, IMFMediaEngineClassFactory, IID_IMFMediaEngineClassFactory> {
  HRESULT CreateInstance(DWORD, IMFAttributes* attr, IMFMediaEngine** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (g_started.load() <= 0) return MF_E_PLATFORM_NOT_INITIALIZED;
    if (!attr) return E_POINTER;
    void* n = nullptr;
    if (FAILED(attr->GetUnknown(MF_MEDIA_ENGINE_CALLBACK, IID_IMFMediaEngineNotify, &n)) || !n)
      return E_INVALIDARG;  // the engine cannot run without its notification object
    auto* e = new (std::nothrow) engine;
    if (!e) {
      static_cast<IMFMediaEngineNotify*>(n)->Release();
      return E_OUTOFMEMORY;
    }
    // The reference obtained by GetUnknown moves into the engine without another AddRef; the
    // engine's Shutdown gives it back.
    e->notify = static_cast<IMFMediaEngineNotify*>(n);
    *out = e;
    // An engine is made to open files: its decoders load meanwhile.
    audio::loaddecodersahead();
    return S_OK;
  }
};


}  // namespace

namespace mfplat {

HRESULT MFStartup(ULONG version, DWORD) {
  // Only the upper 16 bits must match; the lower 16 are ignored.
  if ((version >> 16) != MF_SDK_VERSION) return MF_E_BAD_STARTUP_VERSION;
  // Needs no output yet: the device opens when something plays, and Play fails without one.
  ++g_started;
  return S_OK;
}

// Lowers the count by one but never below zero. A failed exchange reloads n, so the test for zero
// is repeated on the fresh value. With a count of 1, n stays 1 and the result is S_OK; the next
// call finds 0 and returns MF_E_NOT_INITIALIZED.
HRESULT MFShutdown(void) {
  int n = g_started.load();
  while (n > 0 && !g_started.compare_exchange_weak(n, n - 1)) {
  }
  return n > 0 ? S_OK : MF_E_NOT_INITIALIZED;
}

HRESULT MFCreateAttributes(IMFAttributes** out, UINT32) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) attributes;
  return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace mfplat

int plat__mfstartcount() { return g_started.load(); }

namespace {
// Registration runs during static initialisation; the constant itself just carries the trailing 0
// of the comma expression.
const int reg = (plat__registerexports("mfplat", {PLAT_EXPORT(mfplat, MFStartup), PLAT_EXPORT(mfplat, MFShutdown),
                                                  PLAT_EXPORT(mfplat, MFCreateAttributes)}),
                 plat__comregisterclass(CLSID_MFMediaEngineClassFactory, plat__comcreate<factory>), 0);
}  // namespace
