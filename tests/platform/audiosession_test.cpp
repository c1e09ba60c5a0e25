// The answers of the layer's sound interfaces around playback: start-up and engine states, the MCI
// subset and its errors, wave-out devices and the one process volume behind waveOut and the
// session, MIDI output without devices, the Core Audio walk, and file names outside ASCII.
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "audio_testutil.h"
#include "platform/audio/audio_core.h"
#include "platform/audio/synth.h"
#include "platform/user32/user32_message.h"
#include "platform/user32/user32_window.h"
#include "platform/winmm/winmm_audio.h"

namespace {

// The waveOut volume calls accept a device id in place of an open handle, so the 32-bit mapper id
// is widened through uintptr_t and passed as one.
const HWAVEOUT kMapper = (HWAVEOUT)(uintptr_t)WAVE_MAPPER;

// Makes one second of a 440 Hz sine at 16 kHz. The tests below count on that length: a duration of
// 1.0, an MCI length of 1000, and 99 s and 5000 ms as points past the end.
std::string tone(const std::string& name) {
  return tw__fixture(name, "ffmpeg -nostdin -y -v error -f lavfi -i 'sine=f=440:d=1:r=16000' -f wav {out}");
}

// Gives null for a null object or a refused interface. Otherwise the caller owns the reference it
// gets and must release it. T has to be the interface that iid names, since the cast from void*
// checks nothing.
template <class T>
T* query(IUnknown* u, const IID& iid) {
  void* p = nullptr;
  return u && SUCCEEDED(u->QueryInterface(iid, &p)) ? static_cast<T*>(p) : nullptr;
}

}  // namespace

// Walks from the device enumerator to the endpoint, the session manager, the session list and the
// one session, then sets the volume by turns through the session and through waveOut and reads it
// back through the other. Nothing is played, so all of it has to work before any stream exists.
TEST(AudioSession, VolumeIsOneValueForWaveOutAndTheSessionAndHoldsBeforeTheFirstSound) {
  ole32::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IMMDeviceEnumerator* en = nullptr;
  ASSERT_EQ(ole32::CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IMMDeviceEnumerator,
                                    reinterpret_cast<void**>(&en)),
            S_OK);
  IMMDevice* dev = nullptr;
  EXPECT_EQ(en->GetDefaultAudioEndpoint(eCapture, eMultimedia, &dev), E_NOTFOUND) << "no wave input";
  ASSERT_EQ(en->GetDefaultAudioEndpoint(eRender, eMultimedia, &dev), S_OK);
  void* p = nullptr;
  EXPECT_EQ(dev->Activate(IID_IMMDeviceEnumerator, CLSCTX_ALL, nullptr, &p), E_NOINTERFACE);
  IAudioSessionManager2* mgr = nullptr;
  ASSERT_EQ(dev->Activate(IID_IAudioSessionManager2, CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&mgr)), S_OK);
  IAudioSessionEnumerator* list = nullptr;
  ASSERT_EQ(mgr->GetSessionEnumerator(&list), S_OK);
  int count = 0;
  ASSERT_EQ(list->GetCount(&count), S_OK);
  EXPECT_EQ(count, 1) << "one session, this process's, before any sound";
  IAudioSessionControl* ctl = nullptr;
  // Valid indexes run from 0 to count - 1, so with one session 1 is the first bad one.
  EXPECT_EQ(list->GetSession(1, &ctl), E_INVALIDARG);
  ASSERT_EQ(list->GetSession(0, &ctl), S_OK);
  // The volume and the meter below are reached from the same control by QueryInterface. Each
  // carries a reference of its own, which the loop at the end releases.
  auto* ctl2 = query<IAudioSessionControl2>(ctl, IID_IAudioSessionControl2);
  DWORD pid = 0;
  ASSERT_TRUE(ctl2);
  EXPECT_EQ(ctl2->GetProcessId(&pid), S_OK);
  EXPECT_EQ(pid, (DWORD)getpid());
  auto* vol = query<ISimpleAudioVolume>(ctl, IID_ISimpleAudioVolume);
  auto* meter = query<IAudioMeterInformation>(ctl, IID_IAudioMeterInformation);
  ASSERT_TRUE(vol && meter);

  EXPECT_EQ(vol->SetMasterVolume(1.5f, nullptr), E_INVALIDARG);
  ASSERT_EQ(vol->SetMasterVolume(0.3f, nullptr), S_OK);
  DWORD v = 0;
  ASSERT_EQ(winmm::waveOutGetVolume(kMapper, &v), MMSYSERR_NOERROR);
  // 0.3 * 65535 is 19660.5, which rounds up to 19661. The low word is the left channel and the
  // high word the right.
  EXPECT_EQ(v, 19661u | (19661u << 16)) << "0.3 of 65535 on both channels";
  // Different channels read back as written while nothing else changed the volume.
  ASSERT_EQ(winmm::waveOutSetVolume(kMapper, 0x40008000u), MMSYSERR_NOERROR);
  ASSERT_EQ(winmm::waveOutGetVolume(kMapper, &v), MMSYSERR_NOERROR);
  EXPECT_EQ(v, 0x40008000u);
  float level = 0;
  vol->GetMasterVolume(&level);
  // 0x40008000 is 0x8000 (32768) on the left and 0x4000 (16384) on the right; the session has a
  // single level, so it reports 32768 / 65535, about 0.5.
  EXPECT_FLOAT_EQ(level, 32768.0f / 65535.0f) << "the louder channel sets the volume";
  vol->SetMasterVolume(0.25f, nullptr);
  winmm::waveOutGetVolume(kMapper, &v);
  // 0.25 * 65535 is 16383.75, rounded to 16384. Both words are equal again: a set through the
  // session replaces the pair of channel values that waveOut had kept.
  EXPECT_EQ(v, 16384u | (16384u << 16));
  // The value is neither a device id nor a handle that was opened.
  EXPECT_EQ(winmm::waveOutGetVolume((HWAVEOUT)(uintptr_t)0x1234, &v), MMSYSERR_INVALHANDLE);

  UINT n = 0;
  EXPECT_EQ(meter->GetMeteringChannelCount(&n), S_OK);
  EXPECT_EQ(n, 2u);
  // Starting at -1 shows that the zero read below was written by the call.
  float pk[2] = {-1, -1};
  EXPECT_EQ(meter->GetChannelsPeakValues(2, pk), S_OK);
  EXPECT_EQ(pk[0], 0.0f) << "silence while nothing plays";
  // The count passed must equal the metering channel count, here 2; a smaller array is refused,
  // not partly filled.
  EXPECT_EQ(meter->GetChannelsPeakValues(1, pk), E_INVALIDARG);
  AudioSessionState state;
  EXPECT_EQ(ctl->GetState(&state), S_OK);
  EXPECT_EQ(state, AudioSessionStateInactive);
  // The volume belongs to the whole process, so it goes back to full for whatever test runs next.
  vol->SetMasterVolume(1.0f, nullptr);
  for (IUnknown* u : std::initializer_list<IUnknown*>{meter, vol, ctl2, ctl, list, mgr, dev, en}) u->Release();
}

namespace {
// Notes the levels the session tells it of.
struct listener final : IAudioSessionEvents {
  // Starts at 1 for the test's own hold. Release never deletes, because the object lives on the
  // test's stack; the count only shows how many references the session has taken.
  std::atomic<ULONG> refs{1};
  // Guards heard, as a change may be reported from another thread than the one reading the list.
  std::mutex lock;
  std::vector<float> heard;
  // Refuses every interface, so registration has to work with the very pointer it was given.
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT OnSimpleVolumeChanged(float level, BOOL, LPCGUID) override {
    std::lock_guard<std::mutex> g(lock);
    heard.push_back(level);
    return S_OK;
  }
};
}  // namespace

// A listener hears each change of the process volume, by waveOut or the session's own volume and
// from any thread, until it leaves; a set to the level it already has is no change.
TEST(AudioSession, ListenersHearEveryChangeOfTheVolumeUntilTheyLeave) {
  ole32::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IAudioSessionControl* ctl = tw__processsession<IAudioSessionControl>(IID_IAudioSessionControl);
  ASSERT_TRUE(ctl);
  auto* vol = query<ISimpleAudioVolume>(ctl, IID_ISimpleAudioVolume);
  ASSERT_TRUE(vol);
  // Set before the listener joins, so this change is not recorded and the later 0.5 is certain to
  // differ from the current level.
  ASSERT_EQ(vol->SetMasterVolume(1.0f, nullptr), S_OK);
  listener l;
  EXPECT_EQ(ctl->RegisterAudioSessionNotification(nullptr), E_POINTER);
  ASSERT_EQ(ctl->RegisterAudioSessionNotification(&l), S_OK);
  EXPECT_EQ(ctl->RegisterAudioSessionNotification(&l), S_OK) << "once is enough";
  // One reference is the test's own and one the session's; the second registration succeeded
  // without adding another.
  EXPECT_EQ(l.refs.load(), 2u) << "the session holds its listener once";
  ASSERT_EQ(vol->SetMasterVolume(0.5f, nullptr), S_OK);
  ASSERT_EQ(vol->SetMasterVolume(0.5f, nullptr), S_OK);
  std::thread other([] { winmm::waveOutSetVolume(kMapper, 0x40004000u); });
  other.join();
  // The other thread has already set this value, so this is no change. Of the four sets since
  // registration only two count: 1.0 to 0.5, and 0.5 to 16384 / 65535.
  ASSERT_EQ(winmm::waveOutSetVolume(kMapper, 0x40004000u), MMSYSERR_NOERROR);
  {
    std::lock_guard<std::mutex> g(l.lock);
    ASSERT_EQ(l.heard.size(), 2u);
    EXPECT_FLOAT_EQ(l.heard[0], 0.5f);
    EXPECT_FLOAT_EQ(l.heard[1], 16384.0f / 65535.0f);
  }
  ASSERT_EQ(ctl->UnregisterAudioSessionNotification(&l), S_OK);
  EXPECT_EQ(ctl->UnregisterAudioSessionNotification(&l), E_NOTFOUND);
  EXPECT_EQ(l.refs.load(), 1u);
  vol->SetMasterVolume(1.0f, nullptr);
  // The return to 1.0 is a real change, but the listener has left, so the list still holds two
  // entries.
  EXPECT_EQ(l.heard.size(), 2u);
  for (IUnknown* u : std::initializer_list<IUnknown*>{vol, ctl}) u->Release();
}

// Checks the device ids at their edges: the mapper, 0, and the first id past the last device. MIDI
// output is then asked for with a font path that does not exist, where even the mapper must be
// refused.
TEST(AudioSession, WaveOutListsTheMapperAndDevicesAndMidiOutHasNoneWithoutTheSoundFont) {
  UINT n = winmm::waveOutGetNumDevs();
  ASSERT_GE(n, 1u);
  WAVEOUTCAPSA caps{};
  ASSERT_EQ(winmm::waveOutGetDevCapsA(WAVE_MAPPER, &caps, sizeof caps), MMSYSERR_NOERROR);
  EXPECT_STREQ(caps.szPname, "Wave Mapper");
  EXPECT_EQ(caps.dwSupport & (WAVECAPS_VOLUME | WAVECAPS_LRVOLUME), WAVECAPS_VOLUME | WAVECAPS_LRVOLUME);
  // Cleared so that the name checked next must come from device 0 and not be left over from the
  // mapper.
  caps = {};
  ASSERT_EQ(winmm::waveOutGetDevCapsA(0, &caps, sizeof caps), MMSYSERR_NOERROR);
  EXPECT_GT(std::strlen(caps.szPname), 0u);
  // Ids run from 0 to n - 1, so n itself names no device.
  EXPECT_EQ(winmm::waveOutGetDevCapsA(n, &caps, sizeof caps), MMSYSERR_BADDEVICEID);

  // Without its sound font there is no MIDI synthesizer, and so no MIDI output at all.
  audio::testsetsoundfont("/no/such/font.sf2");
  EXPECT_EQ(winmm::midiOutGetNumDevs(), 0u);
  MIDIOUTCAPSA mc{};
  EXPECT_EQ(winmm::midiOutGetDevCapsA(0, &mc, sizeof mc), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(winmm::midiOutGetDevCapsA(MIDI_MAPPER, &mc, sizeof mc), MMSYSERR_BADDEVICEID);
  // A value other than null, so the check after the failed open shows that the call cleared the
  // handle.
  HMIDIOUT h = (HMIDIOUT)1;
  EXPECT_EQ(winmm::midiOutOpen(&h, MIDI_MAPPER, 0, 0, 0), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(winmm::midiOutShortMsg(h, 0x403C90), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(winmm::midiOutSetVolume(h, 0xFFFFFFFFu), MMSYSERR_INVALHANDLE);
  audio::testsetsoundfont("");
}

// Follows one engine through its whole life: refused creation, no source, loaded, sought, ended,
// played again, shut down. The order matters, since each step starts from the state the one before
// it left.
TEST(AudioSession, StartUpEngineStatesAndAttributes) {
  ole32::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  EXPECT_EQ(mfplat::MFStartup(0x10070, 0), MF_E_BAD_STARTUP_VERSION);
  // Read after the refused start-up. Later checks compare with this number and not with zero, so
  // they hold even if the platform was already started in this process.
  int before = plat__mfstartcount();
  IMFAttributes* a = nullptr;
  ASSERT_EQ(mfplat::MFCreateAttributes(&a, 1), S_OK);
  tw__notify notify;
  EXPECT_EQ(a->SetUINT32(GUID_NULL, 11), S_OK);
  UINT32 u = 0;
  EXPECT_EQ(a->GetUINT32(GUID_NULL, &u), S_OK);
  EXPECT_EQ(u, 11u);
  void* p = nullptr;
  // The key exists but holds the UINT32 stored above, so the type is wrong; the next key was never
  // stored, which gives a different error.
  EXPECT_EQ(a->GetUnknown(GUID_NULL, IID_IUnknown, &p), MF_E_INVALIDTYPE);
  EXPECT_EQ(a->GetUnknown(MF_MEDIA_ENGINE_CALLBACK, IID_IUnknown, &p), MF_E_ATTRIBUTENOTFOUND);

  IMFMediaEngineClassFactory* f = nullptr;
  ASSERT_EQ(ole32::CoCreateInstance(CLSID_MFMediaEngineClassFactory, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IMFMediaEngineClassFactory, reinterpret_cast<void**>(&f)),
            S_OK);
  IMFMediaEngine* e = nullptr;
  // The refusal can only be seen while nobody has started the platform. The factory itself is
  // created without it; only making an engine needs it.
  if (before == 0) {
    EXPECT_EQ(f->CreateInstance(MF_MEDIA_ENGINE_AUDIOONLY, a, &e), MF_E_PLATFORM_NOT_INITIALIZED);
  }
  ASSERT_EQ(mfplat::MFStartup(MF_VERSION, 0), S_OK);
  EXPECT_EQ(plat__mfstartcount(), before + 1);
  EXPECT_EQ(f->CreateInstance(MF_MEDIA_ENGINE_AUDIOONLY, a, &e), E_INVALIDARG) << "no notification object";
  ASSERT_EQ(a->SetUnknown(MF_MEDIA_ENGINE_CALLBACK, &notify), S_OK);
  ASSERT_EQ(f->CreateInstance(MF_MEDIA_ENGINE_AUDIOONLY, a, &e), S_OK);
  // Letting go of the attributes drops their reference to notify. The two counted below are then
  // the test's own and the engine's.
  a->Release();
  f->Release();
  EXPECT_EQ(notify.refs.load(), 2u) << "the engine holds its notification object";

  EXPECT_EQ(e->GetReadyState(), MF_MEDIA_ENGINE_READY_HAVE_NOTHING);
  EXPECT_TRUE(std::isnan(e->GetDuration()));
  EXPECT_EQ(e->Play(), MF_E_INVALIDREQUEST);
  EXPECT_EQ(e->SetCurrentTime(1.0), MF_E_INVALIDREQUEST);
  std::string file = tone("session.wav");
  BSTR b = tw__bstr(plat__pathtowin(file));
  ASSERT_EQ(e->SetSource(b), S_OK);
  // The string is freed as soon as SetSource returns, so the engine cannot depend on the caller's
  // copy.
  oleaut32::SysFreeString(b);
  // Read without waiting: SetSource must know the length by the time it returns.
  EXPECT_DOUBLE_EQ(e->GetDuration(), 1.0);
  EXPECT_EQ(e->SetCurrentTime(std::nan("")), E_INVALIDARG);
  EXPECT_EQ(e->SetCurrentTime(-5), S_OK);
  EXPECT_TRUE(tw__engine::waitfor([&] { return !e->IsSeeking(); }, 5));
  EXPECT_EQ(e->GetCurrentTime(), 0.0) << "a seek before the start lands at the start";
  EXPECT_EQ(e->SetCurrentTime(99), S_OK);
  // Read without waiting for the seek to finish, so the position has to report the clamped target,
  // 99 cut to 1.0, at once.
  EXPECT_EQ(e->GetCurrentTime(), 1.0) << "a seek past the end lands at the end";
  EXPECT_EQ(e->Play(), S_OK);
  EXPECT_TRUE(tw__engine::waitfor([&] { return e->IsEnded() != FALSE; }, 5));
  // Waited for separately from IsEnded, because the event may arrive later than the change of
  // state.
  EXPECT_TRUE(tw__engine::waitfor([&] { return notify.ended.load() > 0; }, 5));
  // Play after the end starts again from the beginning.
  EXPECT_EQ(e->Play(), S_OK);
  EXPECT_FALSE(e->IsEnded());
  // Playback may already be running, so the position need not be exactly 0; below half of the
  // one-second file is enough to show the restart.
  EXPECT_LT(e->GetCurrentTime(), 0.5);

  EXPECT_EQ(e->Shutdown(), S_OK);
  // Shutdown leaves the object valid until Release, but it answers further calls with
  // MF_E_SHUTDOWN.
  EXPECT_EQ(e->Shutdown(), MF_E_SHUTDOWN);
  EXPECT_EQ(e->Play(), MF_E_SHUTDOWN);
  EXPECT_EQ(notify.refs.load(), 1u) << "shut down: the notification object is let go";
  // notify lives on this stack, so an event delivered after Shutdown could reach a dead object.
  // The count is taken, given 50 ms to move, and must stand still.
  int events = notify.total.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(notify.total.load(), events) << "no event after shutdown";
  EXPECT_TRUE(notify.offmain);
  e->Release();
  EXPECT_EQ(mfplat::MFShutdown(), S_OK);
  EXPECT_EQ(plat__mfstartcount(), before);
}

// Sends the errors that need no open device first, then opens the wave file and uses its id for
// the rest, ending with a close that makes the id invalid.
TEST(AudioSession, MciAnswersItsErrors) {
  std::string file = tone("session.wav");
  std::string win = plat__pathtowin(file);
  MCI_OPEN_PARMSA op{};
  op.lpstrDeviceType = "CDAudio";
  EXPECT_EQ(winmm::mciSendCommandA(0, MCI_OPEN, MCI_WAIT | MCI_OPEN_TYPE, (DWORD_PTR)&op), MCIERR_DEVICE_NOT_INSTALLED);
  // A CD track file names an element as well, yet the missing CD device is still the answer.
  op.lpstrElementName = "C:\\Track07.cda";
  EXPECT_EQ(winmm::mciSendCommandA(0, MCI_OPEN, MCI_WAIT | MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, (DWORD_PTR)&op),
            MCIERR_DEVICE_NOT_INSTALLED);
  op = {};
  std::string missing = win + ".missing.wav";
  op.lpstrElementName = missing.c_str();
  EXPECT_EQ(winmm::mciSendCommandA(0, MCI_OPEN, MCI_WAIT | MCI_OPEN_ELEMENT, (DWORD_PTR)&op), MCIERR_FILE_NOT_FOUND);
  EXPECT_EQ(winmm::mciSendCommandA(0, MCI_OPEN, MCI_WAIT | MCI_OPEN_ELEMENT, 0), MCIERR_NULL_PARAMETER_BLOCK);
  EXPECT_EQ(winmm::mciSendCommandA(77, MCI_PLAY, 0, 0), MCIERR_INVALID_DEVICE_ID);

  op = {};
  op.lpstrElementName = win.c_str();
  op.lpstrDeviceType = "waveaudio";
  ASSERT_EQ(winmm::mciSendCommandA(0, MCI_OPEN, MCI_WAIT | MCI_OPEN_ELEMENT | MCI_OPEN_TYPE, (DWORD_PTR)&op), 0u);
  // The open call writes the new device's id into the record; every later command is addressed by
  // it.
  MCIDEVICEID id = op.wDeviceID;
  MCI_SET_PARMS sp{};
  sp.dwTimeFormat = 3;  // frames
  EXPECT_EQ(winmm::mciSendCommandA(id, MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT, (DWORD_PTR)&sp), MCIERR_BAD_TIME_FORMAT);
  MCI_STATUS_PARMS st{};
  st.dwItem = MCI_STATUS_LENGTH;
  // A wave file has a single track, number 1, so 2 is out of range.
  st.dwTrack = 2;
  EXPECT_EQ(winmm::mciSendCommandA(id, MCI_STATUS, MCI_STATUS_ITEM | MCI_TRACK | MCI_WAIT, (DWORD_PTR)&st),
            MCIERR_OUTOFRANGE);
  st.dwTrack = 1;
  EXPECT_EQ(winmm::mciSendCommandA(id, MCI_STATUS, MCI_STATUS_ITEM | MCI_TRACK | MCI_WAIT, (DWORD_PTR)&st), 0u);
  // One second in milliseconds: the refused change to frames above left the time format as it was.
  EXPECT_EQ(st.dwReturn, 1000u);
  st.dwItem = MCI_STATUS_POSITION;
  EXPECT_EQ(winmm::mciSendCommandA(id, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, (DWORD_PTR)&st), 0u);
  EXPECT_EQ(st.dwReturn, 0u) << "opened paused at the start";
  EXPECT_EQ(winmm::mciSendCommandA(id, MCI_PLAY, MCI_WAIT, 0), MCIERR_UNSUPPORTED_FUNCTION)
      << "waiting for the end would hang the caller";
  MCI_PLAY_PARMS pp{};
  // 5000 ms lies past the 1000 ms length. The start point is refused here, not clamped as the
  // media engine does with a seek.
  pp.dwFrom = 5000;
  EXPECT_EQ(winmm::mciSendCommandA(id, MCI_PLAY, MCI_FROM, (DWORD_PTR)&pp), MCIERR_OUTOFRANGE);
  EXPECT_EQ(winmm::mciSendCommandA(id, MCI_STOP, MCI_WAIT, 0), 0u) << "STOP takes no record";
  EXPECT_EQ(winmm::mciSendCommandA(id, MCI_CLOSE, MCI_WAIT, 0), 0u);
  EXPECT_EQ(winmm::mciSendCommandA(id, MCI_CLOSE, MCI_WAIT, 0), MCIERR_INVALID_DEVICE_ID);
}

TEST(AudioSession, NamesOutsideAsciiOpenThroughBothEngines) {
  // A name in Windows-1252 (stored as UTF-8) and a name that is not UTF-8 at all (raw bytes).
  for (std::string name : {std::string("\xC3\x87" "a \xE2\x80\x93 \xC3\xA9.wav"), std::string("\xFF\xFEraw.wav")}) {
    std::string file = tw__audiodir() + "/" + name;
    std::string src = tone("session.wav");
    // The single quotes carry the spaces and raw bytes through the shell unchanged; neither name
    // contains a quote.
    tw__run("cp '" + src + "' '" + file + "'");
    ASSERT_TRUE(tw__fileexists(file));
    std::string win = plat__pathtowin(file);
    tw__engine en;
    ASSERT_EQ(en.made, S_OK);
    // The engine helper is given the Linux path, while MCI below gets the Windows form, so the
    // name has to survive the conversion in both uses.
    EXPECT_EQ(en.open(file), S_OK) << win;
    MCI_OPEN_PARMSA op{};
    op.lpstrElementName = win.c_str();
    ASSERT_EQ(winmm::mciSendCommandA(0, MCI_OPEN, MCI_WAIT | MCI_OPEN_ELEMENT, (DWORD_PTR)&op), 0u) << win;
    winmm::mciSendCommandA(op.wDeviceID, MCI_CLOSE, MCI_WAIT, 0);
  }
}

namespace {
// Counts only events handled on the thread that owns the window, while g_postedended counts the
// ended event on whichever thread it is handled.
std::atomic<int> g_posted{0};
std::atomic<int> g_postedended{0};
// Written before the engine is created, so it is settled before any event can be posted.
std::thread::id g_posttarget;
// Takes the event code from wParam and passes every other message on. The default procedure is
// needed even for a hidden window, since it answers the messages sent while the window is being
// created.
LRESULT CALLBACK hidden(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER + 6) {
    if (std::this_thread::get_id() == g_posttarget) ++g_posted;
    if (w == MF_MEDIA_ENGINE_EVENT_ENDED) ++g_postedended;
    return 0;
  }
  return user32::DefWindowProcA(h, m, w, l);
}
// The system's notification object: it posts each event to its hidden window and nothing else.
struct poster final : IMFMediaEngineNotify {
  HWND target;
  // Starts at 1 for the test, which keeps the object on its stack; Release therefore deletes
  // nothing.
  std::atomic<ULONG> refs{1};
  explicit poster(HWND w) : target(w) {}
  // Answers for the notify interface and IUnknown with a new reference; for others it sets the
  // result to null and fails.
  HRESULT QueryInterface(REFIID riid, void** out) override {
    *out = IsEqualIID(riid, IID_IMFMediaEngineNotify) || IsEqualIID(riid, IID_IUnknown)
               ? static_cast<IMFMediaEngineNotify*>(this)
               : nullptr;
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  // Posting only queues the message, so the thread that reports the event does not wait for the
  // window's thread. The event goes in wParam and the first parameter in lParam; the second is
  // dropped.
  HRESULT EventNotify(DWORD event, DWORD_PTR p1, DWORD) override {
    user32::PostMessageA(target, WM_USER + 6, event, (LPARAM)p1);
    return S_OK;
  }
};
}  // namespace

// The path of an event here is engine, poster, message queue, then hidden on this thread, which
// must dispatch messages for anything to be counted.
TEST(AudioSession, EngineEventsReachTheHiddenWindowByPostMessage) {
  WNDCLASSA c{};
  c.lpfnWndProc = hidden;
  c.lpszClassName = "audiotest.hidden";
  user32::RegisterClassA(&c);
  // A message-only window: it is never shown and gets no broadcasts, but it has a queue to post
  // to.
  HWND w = user32::CreateWindowExA(0, c.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_TRUE(w);
  g_posttarget = std::this_thread::get_id();
  poster p(w);
  ole32::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ASSERT_EQ(mfplat::MFStartup(MF_VERSION, 0), S_OK);
  IMFAttributes* a = nullptr;
  mfplat::MFCreateAttributes(&a, 1);
  a->SetUnknown(MF_MEDIA_ENGINE_CALLBACK, &p);
  IMFMediaEngineClassFactory* f = nullptr;
  ole32::CoCreateInstance(CLSID_MFMediaEngineClassFactory, nullptr, CLSCTX_INPROC_SERVER,
                          IID_IMFMediaEngineClassFactory, reinterpret_cast<void**>(&f));
  IMFMediaEngine* e = nullptr;
  ASSERT_EQ(f->CreateInstance(MF_MEDIA_ENGINE_AUDIOONLY, a, &e), S_OK);
  BSTR b = tw__bstr(plat__pathtowin(tone("session.wav")));
  ASSERT_EQ(e->SetSource(b), S_OK);
  oleaut32::SysFreeString(b);
  // Starts at 0.9 s of the one-second file, so only the last tenth has to play before the ended
  // event.
  e->SetCurrentTime(0.9);
  e->Play();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Posted events reach hidden only when this thread dispatches them, so the wait must pump
  // messages and not merely sleep. The deadline turns a lost event into a failed check instead of
  // a hang.
  while (g_postedended.load() == 0 && std::chrono::steady_clock::now() < deadline) {
    MSG m;
    while (user32::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) user32::DispatchMessageA(&m);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(g_postedended.load(), 1);
  EXPECT_GE(g_posted.load(), 3) << "metadata, can play, seeked and ended, handled on the main thread";
  // Shutdown comes first so that no event is posted once the window is destroyed or the poster
  // leaves the stack.
  e->Shutdown();
  e->Release();
  f->Release();
  a->Release();
  mfplat::MFShutdown();
  user32::DestroyWindow(w);
}
