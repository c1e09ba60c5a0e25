// Helpers for the sound tests of the layer: fixtures made by Debian's ffmpeg and sox into the build
// tree, references decoded by ffmpeg itself, the capture file of SDL's disk audio driver, and the
// media engine driven the way the system drives it.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio_core.h"
#include "platform/core/codepage.h"
#include "platform/core/pathmap.h"
#include "platform/mfplat/mfplat_engine.h"
#include "platform/ole32/ole32_com.h"
#include "platform/oleaut32/oleaut32_bstr.h"
#include "platform/win32.h"
#include "support/testutil.h"

inline std::string tw__audiodir() {
  std::string d = std::string(tw__builddir()) + "/audiofixtures";
  ::mkdir(d.c_str(), 0755);
  return d;
}

inline bool tw__run(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; }

inline bool tw__fileexists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && st.st_size > 0;
}

inline int64_t tw__filesize(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 ? (int64_t)st.st_size : 0;
}

// Makes `name` in the fixture folder by running `cmd` with {out} replaced by its path, once.
inline std::string tw__fixture(const std::string& name, std::string cmd) {
  std::string out = tw__audiodir() + "/" + name;
  if (tw__fileexists(out)) return out;
  std::string tmp = out + ".part." + std::to_string(getpid());
  for (size_t at; (at = cmd.find("{out}")) != std::string::npos;) cmd.replace(at, 5, "'" + tmp + "'");
  if (!tw__run(cmd) || !tw__fileexists(tmp)) {
    ::unlink(tmp.c_str());
    return "";
  }
  ::rename(tmp.c_str(), out.c_str());
  return out;
}

inline std::vector<float> tw__readfloats(const std::string& p, int64_t from = 0, int64_t to = -1) {
  std::ifstream f(p, std::ios::binary);
  f.seekg(0, std::ios::end);
  int64_t size = f.tellg();
  if (to < 0 || to > size) to = size;
  from &= ~(int64_t)7;  // whole stereo frames
  if (from >= to) return {};
  std::vector<float> v((size_t)(to - from) / sizeof(float));
  f.seekg(from);
  f.read(reinterpret_cast<char*>(v.data()), (std::streamsize)(v.size() * sizeof(float)));
  v.resize((size_t)f.gcount() / sizeof(float));
  v.resize(v.size() & ~(size_t)1);
  return v;
}

// ffmpeg's own decode of a file as 48 kHz stereo float.
inline std::vector<float> tw__reference(const std::string& file) {
  std::string raw = file + ".ref48.f32";
  if (!tw__fileexists(raw))
    tw__run("ffmpeg -nostdin -y -v error -i '" + file + "' -ar 48000 -ac 2 -f f32le '" + raw + "'");
  return tw__readfloats(raw);
}

// Exact seconds of audio in a file by ffmpeg's decode at the file's own rate.
inline double tw__decodedseconds(const std::string& file, int& rate) {
  std::string cmd = "ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate -of csv=p=0 '" + file + "'";
  rate = 0;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    if (std::fscanf(p, "%d", &rate) != 1) rate = 0;
    pclose(p);
  }
  if (rate <= 0) return -1;
  std::string raw = file + ".native.f32";
  if (!tw__fileexists(raw))
    tw__run("ffmpeg -nostdin -y -v error -i '" + file + "' -ac 1 -f f32le '" + raw + "'");
  return (double)tw__filesize(raw) / sizeof(float) / rate;
}

// Stereo frames of `v` from the first frame louder than `level` on; -1 when none is.
inline int64_t tw__onset(const std::vector<float>& v, float level = 0.01f) {
  for (size_t i = 0; i + 1 < v.size(); i += 2)
    if (std::fabs(v[i]) > level || std::fabs(v[i + 1]) > level) return (int64_t)(i / 2);
  return -1;
}

// Normalised correlation of `a` (from frame `ao`) with `b` (from frame `bo`) over `frames` frames.
inline double tw__correlation(const std::vector<float>& a, int64_t ao, const std::vector<float>& b, int64_t bo,
                              int64_t frames) {
  double ab = 0, aa = 0, bb = 0;
  for (int64_t i = 0; i < frames * 2; ++i) {
    size_t ia = (size_t)(ao * 2 + i), ib = (size_t)(bo * 2 + i);
    double x = ia < a.size() && ao * 2 + i >= 0 ? a[ia] : 0.0;
    double y = ib < b.size() && bo * 2 + i >= 0 ? b[ib] : 0.0;
    ab += x * y;
    aa += x * x;
    bb += y * y;
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

// Where `piece` (a short stretch of captured audio) lies in `ref`: the frame of the best match
// within `from`..`to`, searched coarsely then finely.
inline int64_t tw__locate(const std::vector<float>& piece, const std::vector<float>& ref, int64_t from, int64_t to,
                          int64_t frames, double* best = nullptr) {
  auto score = [&](int64_t at) { return tw__correlation(piece, 0, ref, at, frames); };
  int64_t bestat = from;
  double bestscore = -2;
  for (int64_t at = std::max<int64_t>(from, 0); at <= to; at += 8) {
    double s = score(at);
    if (s > bestscore) bestscore = s, bestat = at;
  }
  for (int64_t at = std::max<int64_t>(bestat - 8, 0); at <= bestat + 8; ++at) {
    double s = score(at);
    if (s > bestscore) bestscore = s, bestat = at;
  }
  if (best) *best = bestscore;
  return bestat;
}

// A UTF-16 string for SetSource, from 1252 bytes as the system's conversion makes it.
inline BSTR tw__bstr(const std::string& ansi) {
  std::vector<OLECHAR> w;
  for (unsigned char c : ansi) w.push_back((OLECHAR)plat__1252tounicode(c));
  w.push_back(0);
  return oleaut32::SysAllocString(w.data());
}

// Records the engine's events and the threads they came from.
struct tw__notify final : IMFMediaEngineNotify {
  std::atomic<ULONG> refs{1};
  std::atomic<int> ended{0}, seeked{0}, loaded{0}, total{0};
  std::atomic<bool> offmain{true};
  std::thread::id main = std::this_thread::get_id();
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IMFMediaEngineNotify)) {
      *out = static_cast<IMFMediaEngineNotify*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }  // lives on the test's stack
  HRESULT EventNotify(DWORD event, DWORD_PTR, DWORD) override {
    if (std::this_thread::get_id() == main) offmain = false;
    ++total;
    if (event == MF_MEDIA_ENGINE_EVENT_ENDED) ++ended;
    if (event == MF_MEDIA_ENGINE_EVENT_SEEKED) ++seeked;
    if (event == MF_MEDIA_ENGINE_EVENT_LOADEDMETADATA) ++loaded;
    return S_OK;
  }
};

// Processor time this thread has used, in seconds: what a piece of work cost, whatever else the
// machine is busy with.
inline double tw__threadcpu() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

// A media engine made the way the system makes one: start-up, attributes with the callback,
// class factory, audio-only engine.
struct tw__engine {
  tw__notify notify;
  IMFMediaEngine* e = nullptr;
  HRESULT made = E_FAIL;
  tw__engine() {
    ole32::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(mfplat::MFStartup(MF_VERSION, 0))) return;
    IMFAttributes* a = nullptr;
    mfplat::MFCreateAttributes(&a, 1);
    a->SetUnknown(MF_MEDIA_ENGINE_CALLBACK, &notify);
    IMFMediaEngineClassFactory* f = nullptr;
    made = ole32::CoCreateInstance(CLSID_MFMediaEngineClassFactory, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IMFMediaEngineClassFactory, reinterpret_cast<void**>(&f));
    if (SUCCEEDED(made)) made = f->CreateInstance(MF_MEDIA_ENGINE_AUDIOONLY, a, &e);
    if (f) f->Release();
    a->Release();
  }
  ~tw__engine() {
    if (e) {
      e->Shutdown();
      e->Release();
    }
    mfplat::MFShutdown();
  }
  HRESULT open(const std::string& linuxpath) {
    BSTR b = tw__bstr(plat__pathtowin(linuxpath));
    HRESULT hr = e->SetSource(b);
    oleaut32::SysFreeString(b);
    return hr;
  }
    // Waits until `done` holds or `seconds` pass.
  template <class F>
  static bool waitfor(F done, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
};

// Returns once the device has written `seconds` more of audio to the capture file `path` (it writes
// silence while nothing plays), so whatever its buffers held before the call is in the file; thirty
// seconds at most. Waiting on the device's own progress holds on a loaded machine, where a fixed
// sleep may pass before the device thread ran at all.
inline void tw__capturefurther(const std::string& path, double seconds) {
  const int64_t want = tw__filesize(path) + (int64_t)(seconds * audio::rate()) * 2 * (int64_t)sizeof(float);
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (tw__filesize(path) < want && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Routes the process's output to a capture file through SDL's disk driver, at `delayms` per device
// period (the period is 1024 frames, 21.3 ms at 48 kHz). Call before anything starts the audio core.
// The mixer waits for a decoder that the machine's load held back, so the capture is what the
// streams delivered. The device stays open between sounds: the driver starts its file afresh at
// every opening.
inline std::string tw__capturetodisk(const std::string& name, int delayms) {
  audio::testwaitforstreams(true);
  audio::testsetidleclose(3600 * 1000);
  std::string p = std::string(tw__builddir()) + "/" + name + "." + std::to_string(getpid()) + ".f32";
  ::unlink(p.c_str());
  static std::string kept;
  kept = p;
  std::atexit([] { ::unlink(kept.c_str()); });  // tens of megabytes per run
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", p.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", std::to_string(delayms).c_str(), 1);
  return p;
}

// Core Audio's walk to this process's session, as the system makes it.
template <class T>
T* tw__processsession(const IID& iid) {
  IMMDeviceEnumerator* en = nullptr;
  if (FAILED(ole32::CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, 23, IID_IMMDeviceEnumerator,
                                     reinterpret_cast<void**>(&en))))
    return nullptr;
  IMMDevice* dev = nullptr;
  IAudioSessionManager2* mgr = nullptr;
  IAudioSessionEnumerator* sessions = nullptr;
  IAudioSessionControl* ctl = nullptr;
  IAudioSessionControl2* ctl2 = nullptr;
  T* out = nullptr;
  int count = 0;
  DWORD pid = 0;
  if (SUCCEEDED(en->GetDefaultAudioEndpoint(eRender, eMultimedia, &dev)) &&
      SUCCEEDED(dev->Activate(IID_IAudioSessionManager2, 23, nullptr, reinterpret_cast<void**>(&mgr))) &&
      SUCCEEDED(mgr->GetSessionEnumerator(&sessions)) && SUCCEEDED(sessions->GetCount(&count)) && count == 1 &&
      SUCCEEDED(sessions->GetSession(0, &ctl)) &&
      SUCCEEDED(ctl->QueryInterface(IID_IAudioSessionControl2, reinterpret_cast<void**>(&ctl2))) &&
      SUCCEEDED(ctl2->GetProcessId(&pid)) && pid == (DWORD)getpid())
    ctl->QueryInterface(iid, reinterpret_cast<void**>(&out));
  for (IUnknown* u : std::initializer_list<IUnknown*>{ctl2, ctl, sessions, mgr, dev, en})
    if (u) u->Release();
  return out;
}
