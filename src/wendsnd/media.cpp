// The media engine `tme` and its notification object.
#include "wendsnd/media.h"

#include <algorithm>
#include <cmath>

#include "wendroot/clock.h"
#include "wendroot/num.h"
#include "wendroot/track.h"
#include "wendshell/wproc.h"
#include "wendsnd/devices.h"
#include "wendwin/wendwin.h"
#include "wendwin2/com.h"

namespace {

// The start-up version the engine asks for.
constexpr ULONG kmfversion = 0x20070;
constexpr DWORD kclsctxinproc = 1;
// The audio category attribute and its value for media playback.
constexpr GUID kaudiocategory = {0x0C08B8C6, 0x0C37, 0x498E, {0x8E, 0x87, 0x43, 0x61, 0x53, 0x82, 0x73, 0x5B}};
constexpr UINT32 kcategorymedia = 11;
// Waits for a duration: 5 s, or 20 s while the engine says it is seeking.
constexpr int64_t kwaitms = 5000;
constexpr int64_t kwaitseekingms = 20000;
}  // namespace

// ---- Notification object

HRESULT tmediaenginecallback::QueryInterface(REFIID riid, void** out) {
  // A successful answer carries a reference that the caller must release; an interface not known
  // here sets the result to null.
  if (!out) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IMFMediaEngineNotify)) {
    *out = static_cast<IMFMediaEngineNotify*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG tmediaenginecallback::AddRef() { return ++refs; }

ULONG tmediaenginecallback::Release() {
  // The count is copied to a local because the object, and refs with it, is gone after the delete.
  const ULONG n = --refs;
  if (n == 0) delete this;
  return n;
}

// The event is posted, not sent, so the media engine's calling thread never waits for the window
// to handle it. Without a target window the event is dropped and still reported as handled.
HRESULT tmediaenginecallback::EventNotify(DWORD event, DWORD_PTR param1, DWORD) {
  if (target) win____PostMessageA(target, msg, (WPARAM)event, (LPARAM)param1);
  return S_OK;
}

// ---- Conversions

int32_t snd__secondstoms(double seconds) {
  // The negated test catches NaN as well as negative values, since every comparison with NaN is
  // false.
  if (!(seconds >= 0)) return 0;
  // Keeps the product inside 32 bits: the cap of 2147483000 ms lies just under the largest value,
  // 2147483647. An ordinary 1.5 s gives 1500.
  if (seconds > 2147483.0) return 2147483000;
  return num__roundtoint((long double)seconds * 1000);
}

double snd__mstoseconds(int32_t ms) { return ms < 0 ? 0.0 : ms * 0.001; }

void snd__mediaevent(WPARAM) {}

// ---- The engine

void tme::create() {
  tobjectex::create();
  startstate = notstarted;
  state = closed;
  pendingseek = -1;
  starttimer();
  if (classis("tme")) track__add(snd__trackengine, 1);
}

// The callback is released after shutdown, because the engine and its attributes may use it until
// they are gone. Stopping the timer first keeps ticks away from the teardown.
void tme::destroy() {
  try {
    stoptimer();
    close();
    wnd = nullptr;
    havewindow = false;
    shutdown();
    if (callback) callback->Release();
    callback = nullptr;
    if (classis("tme")) track__add(snd__trackengine, -1);
  } catch (...) {
  }
  tobjectex::destroy();
}

// Only a window that was found is remembered; while there is none, each call looks again.
HWND tme::window() {
  if (!havewindow) {
    if (twproc* w = app__getwproc()) {
      wnd = w->window;
      havewindow = wnd != nullptr;
    }
  }
  return wnd;
}

bool tme::startengine() {
  // Later calls return the outcome of the first attempt until shutdown resets the state.
  if (startstate != notstarted) return startstate == started;
  startstate = started;
  bool ok = false;
  try {
    if (win____MFStartup(kmfversion, 0) != S_OK) {
      // nothing to shut down
    } else {
      // Noted at once, so shutdown can balance the start-up even when a later step here fails.
      mfstarted = true;
      if (win____MFCreateAttributes(&attributes, 1) == S_OK && attributes) {
        // Made once and kept through engine restarts, with the window known at that moment.
        if (!callback) callback = new tmediaenginecallback(window(), snd__mediaeventmsg);
        attributes->SetUINT32(kaudiocategory, kcategorymedia);
        // The order matters: the attributes must hold the callback before CreateInstance reads
        // them, and the factory must exist before it can make the engine. The first failing step
        // ends the chain.
        if (attributes->SetUnknown(MF_MEDIA_ENGINE_CALLBACK, callback) == S_OK &&
            win____CoCreateInstance(CLSID_MFMediaEngineClassFactory, nullptr, kclsctxinproc,
                                    IID_IMFMediaEngineClassFactory, reinterpret_cast<void**>(&factory)) == S_OK &&
            factory && factory->CreateInstance(MF_MEDIA_ENGINE_AUDIOONLY, attributes, &engine) == S_OK && engine)
          ok = true;
      }
    }
  } catch (...) {
    ok = false;
  }
  if (!ok) startstate = startfailed;  // never tried again for this engine
  return ok;
}

// Clearing the pointers makes a second call harmless. The callback is left out because it outlives
// a single engine and is released in destroy.
void tme::releaseall() {
  if (engine) engine->Release();
  if (factory) factory->Release();
  if (attributes) attributes->Release();
  engine = nullptr;
  factory = nullptr;
  attributes = nullptr;
}

void tme::shutdown() {
  if (startstate == notstarted) return;
  // Reset first, so a repeated call returns at once and the next startengine builds everything
  // anew.
  startstate = notstarted;
  try {
    // The engine is shut down while its pointer is still valid, then released, and the platform is
    // closed last because these objects depend on it.
    if (engine) engine->Shutdown();
    releaseall();
    // A start-up that failed is not matched by a shut-down.
    if (mfstarted) win____MFShutdown();
  } catch (...) {
  }
  mfstarted = false;
}

void tme::stopengine() {
  if (!hasengine()) return;
  try {
    engine->Pause();
    engine->SetCurrentTime(0.0);
  } catch (...) {
  }
  // Stopping discards the whole engine, so the next setsource has to start a new one.
  shutdown();
}

bool tme::setsource(const std::string& filename, std::string& error) {
  error = "Task failed";
  // The state is tested first, so a call at the wrong time does not start the platform.
  if (state != opening || !startengine() || !engine) return false;
  BSTR url = win__sysallocstring(filename);
  if (!url) return false;
  HRESULT hr = E_FAIL;
  // The exception is held here so that the string is freed on every path; hr then still says
  // failure.
  try {
    hr = engine->SetSource(url);
  } catch (...) {
  }
  win____SysFreeString(url);
  return hr == S_OK;
}

bool tme::play(std::string& error) {
  error = "Unexpected error";
  if (state != loaded || !engine) return false;
  return engine->Play() == S_OK;
}

bool tme::load(std::string& error) {
  if (!setsource(name, error)) return false;
  error = "Unexpected error";
  state = loaded;
  // The platform engine knows the duration once the source is set; the wait covers an engine that
  // learns it later. It sleeps between looks, so it never spins a core.
  const int64_t start = time__ms64();
  // Both limits count from the same start, so a seek extends the wait to 20 s in total and does
  // not add 20 s to what has passed.
  const int64_t until = start + kwaitms, untilseeking = start + kwaitseekingms;
  len = 0;
  for (;;) {
    if (!hasengine()) break;
    const double d = engine->GetDuration();
    // Before the metadata arrives the duration is NaN, and a stream without an end reports
    // infinity; neither may reach len.
    if (engine->GetReadyState() >= MF_MEDIA_ENGINE_READY_HAVE_METADATA && !num__floatextreme(d) && std::isfinite(d)) {
      len = snd__secondstoms(d);
      break;
    }
    const int64_t now = time__ms64();
    // The limit is chosen anew on each pass. When it runs out, len is still 0 and the load fails
    // below.
    if (now > (engine->IsSeeking() ? untilseeking : until)) break;
    win____Sleep(1);
  }
  if (len < 1) return false;
  // The volume is set before play, so the first sound already has it.
  snd__setsessionvolume(snd__wavevolume());
  if (!play(error)) return false;
  state = playingstate;
  playing = true;
  return true;
}

void tme::unload() { stopengine(); }

bool tme::active() { return playing && hasengine(); }

// Needs a live engine, as the pointer is not tested here. Playback is paused around the move and
// always resumes after it.
void tme::seeknow(int32_t ms) {
  engine->Pause();
  engine->SetCurrentTime(snd__mstoseconds(ms));
  engine->Play();
}

// The engine plays already: a move to where it stands lets it sound.
void tme::startsound() { engine->SetCurrentTime(0.0); }

int32_t tme::position() {
  if (!engine) return 0;
  try {
    // The engine counts in fractional seconds: 2.25 comes back as 2250 ms. Without an engine, or
    // when the call throws, the position is 0.
    return snd__secondstoms(engine->GetCurrentTime());
  } catch (...) {
    return 0;
  }
}
