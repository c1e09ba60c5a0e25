// The media engine `tme`: plays one file at a time through the platform's audio-only media
// engine. Every open starts the platform's media services and a new engine, and every close shuts
// both down again. The engine is polled: opening waits for a duration, and a 50 ms timer in the
// GUI's timer table carries out pending seeks. Its notification object only forwards the engine's
// events to the hidden window, which ignores them.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/win32.h"
#include "wendsnd/engine.h"

// The hidden window's message for media-engine events (WM_USER + 6).
constexpr UINT snd__mediaeventmsg = 1030;

// The engine's IMFMediaEngineNotify: posts each event to a window. Reference counted; its
// EventNotify runs on the platform's threads and touches only its two fixed fields.
class tmediaenginecallback final : public IMFMediaEngineNotify {
 public:
  tmediaenginecallback(HWND window, UINT message) : target(window), msg(message) {}
  HRESULT QueryInterface(REFIID riid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT EventNotify(DWORD event, DWORD_PTR param1, DWORD param2) override;

  const HWND target;
  const UINT msg;

 private:
  ~tmediaenginecallback() = default;
  std::atomic<ULONG> refs{1};
};

class tme : public tsndengine {
 public:
  // Start states.
  enum : int32_t { notstarted = 0, started = 1, startfailed = 2 };

  const char* classname() const override { return "tme"; }
  void create();
  void destroy() override;

  int32_t position() override;
  bool hasengine() const { return startstate == started && engine != nullptr; }
  // The hidden message window, fetched on first use and kept.
  HWND window();
  int32_t startstatus() const { return startstate; }

  bool startengine();
  void stopengine();
  void shutdown();
  bool setsource(const std::string& filename, std::string& error);
  bool play(std::string& error);

  // The platform objects (tests look at them).
  IMFMediaEngine* mediaengine() const { return engine; }
  IMFMediaEngineNotify* notifier() const { return callback; }

 private:
  int32_t startstate = notstarted;
  IMFAttributes* attributes = nullptr;
  IMFMediaEngineNotify* callback = nullptr;
  IMFMediaEngineClassFactory* factory = nullptr;
  IMFMediaEngine* engine = nullptr;
  HWND wnd = nullptr;
  bool havewindow = false;
  bool mfstarted = false;  // the platform's start-up succeeded and awaits its shut-down

  void releaseall();
  bool load(std::string& error) override;
  void unload() override;
  bool active() override;
  void seeknow(int32_t ms) override;
  void startsound() override;
};

// Seconds to milliseconds: below 0 or not a number 0; beyond 2,147,483 s 2,147,483,000; else
// rounded half to even.
int32_t snd__secondstoms(double seconds);
// Milliseconds to seconds; below 0 gives 0.
double snd__mstoseconds(int32_t ms);
// The engine's handler of message 1030: nothing to do, the engine is polled.
void snd__mediaevent(WPARAM event);
