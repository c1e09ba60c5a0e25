// The output device is open only around sound: start-up, volume, meter and capability queries
// leave it closed; playing opens it; once nothing has played for a while it is closed again (not
// paused: its thread ends). An output that cannot be opened makes Play fail, and the next Play
// tries again. The layer's threads (the device's, the stream's and the std::thread that closes the
// device) all run here, so the ThreadSanitizer build runs this test too.
#include <SDL.h>
#include <dirent.h>

#include "audio_testutil.h"
#include "platform/audio/audio_stream.h"
#include "platform/winmm/winmm_audio.h"

namespace {

std::string tone() {
  return tw__fixture("device_tone.wav", "ffmpeg -nostdin -y -v error -f lavfi -i 'sine=f=440:d=0.5' -f wav {out}");
}

// Threads of this process now.
int threads() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

const HWAVEOUT kMapper = (HWAVEOUT)(uintptr_t)WAVE_MAPPER;

}  // namespace

// Starts from an audio system nothing has touched yet: the device an earlier test opened is let
// close and SDL's audio is stopped, so the driver below is the one SDL tries.
TEST(AudioDevice, AnOutputThatCannotOpenFailsPlayAndTheNextTriesAgain) {
  audio::testsetidleclose(200);
  ASSERT_TRUE(tw__engine::waitfor([] { return !audio::deviceopen(); }, 10));
  while (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  tw__engine en;
  ASSERT_EQ(en.made, S_OK) << "start-up needs no output";
  ASSERT_EQ(en.open(tone()), S_OK) << "opening a file needs no output";
  EXPECT_EQ(en.e->Play(), AUDCLNT_E_DEVICE_INVALIDATED);
  EXPECT_FALSE(audio::deviceopen());

  MCI_OPEN_PARMSA op{};
  std::string name = plat__pathtowin(tone());
  op.lpstrElementName = name.c_str();
  ASSERT_EQ(winmm::mciSendCommandA(0, MCI_OPEN, MCI_WAIT | MCI_OPEN_ELEMENT, (DWORD_PTR)&op), 0u);
  EXPECT_EQ(winmm::mciSendCommandA(op.wDeviceID, MCI_PLAY, 0, 0), MCIERR_DEVICE_NOT_READY);

  setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_EQ(winmm::mciSendCommandA(op.wDeviceID, MCI_PLAY, 0, 0), 0u) << "the output is there now";
  EXPECT_TRUE(audio::deviceopen());
  EXPECT_EQ(en.e->Play(), S_OK);
  winmm::mciSendCommandA(op.wDeviceID, MCI_CLOSE, MCI_WAIT, 0);
}

TEST(AudioDevice, OpenOnlyAroundSound) {
  audio::testsetidleclose(200);
  // Queries and start-up.
  WAVEOUTCAPSA caps{};
  EXPECT_EQ(winmm::waveOutGetDevCapsA(WAVE_MAPPER, &caps, sizeof caps), MMSYSERR_NOERROR);
  DWORD v = 0;
  EXPECT_EQ(winmm::waveOutGetVolume(kMapper, &v), MMSYSERR_NOERROR);
  EXPECT_EQ(winmm::waveOutSetVolume(kMapper, v), MMSYSERR_NOERROR);
  EXPECT_GE(winmm::waveOutGetNumDevs(), 1u);
  IMMDeviceEnumerator* en = nullptr;
  ASSERT_EQ(ole32::CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IMMDeviceEnumerator,
                                    reinterpret_cast<void**>(&en)),
            S_OK);
  IMMDevice* dev = nullptr;
  ASSERT_EQ(en->GetDefaultAudioEndpoint(eRender, eMultimedia, &dev), S_OK);
  dev->Release();
  en->Release();
  tw__engine e;
  ASSERT_EQ(e.open(tone()), S_OK);
  EXPECT_TRUE(tw__engine::waitfor([] { return !audio::deviceopen(); }, 10)) << "queries never open the device";

  // Sound opens it.
  ASSERT_EQ(e.e->Play(), S_OK);
  EXPECT_TRUE(audio::deviceopen());
  const int playing = threads();
  EXPECT_TRUE(tw__engine::waitfor([&] { return e.e->IsEnded() != FALSE; }, 10));
  // Ended, still "playing": nothing sounds, so the device closes and its thread goes.
  EXPECT_TRUE(tw__engine::waitfor([] { return !audio::deviceopen(); }, 10));
  EXPECT_EQ(e.e->IsPaused(), FALSE);
  float l = 1, r = 1;
  audio::peaks(l, r);
  EXPECT_EQ(l, 0.0f);
  EXPECT_EQ(r, 0.0f);

  // Played again from the start: opened again, and closed again after a pause.
  ASSERT_EQ(e.e->Play(), S_OK);
  EXPECT_TRUE(audio::deviceopen());
  ASSERT_TRUE(tw__engine::waitfor([&] { return e.e->GetCurrentTime() > 0.1; }, 10));
  ASSERT_EQ(e.e->Pause(), S_OK);
  EXPECT_TRUE(tw__engine::waitfor([] { return !audio::deviceopen(); }, 10));
  // A seek on a stream that plays on needs the device too.
  ASSERT_EQ(e.e->Play(), S_OK);
  ASSERT_TRUE(tw__engine::waitfor([&] { return e.e->IsEnded() != FALSE; }, 10));
  ASSERT_TRUE(tw__engine::waitfor([] { return !audio::deviceopen(); }, 10));
  ASSERT_EQ(e.e->SetCurrentTime(0.1), S_OK);
  EXPECT_TRUE(audio::deviceopen());
  EXPECT_TRUE(tw__engine::waitfor([&] { return e.e->IsEnded() != FALSE; }, 10)) << "it played on to the end";
  e.e->Shutdown();
  EXPECT_TRUE(tw__engine::waitfor([] { return !audio::deviceopen(); }, 10));
  // The stream's and the device's threads are gone.
  EXPECT_TRUE(tw__engine::waitfor([&] { return threads() <= playing - 2; }, 10)) << threads() << " vs " << playing;
}

// A playing stream waits for its seek with the device held: a seek slower than the idle close (a
// loaded machine, a slow disk) must not leave the stream with no device to play to its end. Both
// ways back into an ended stream: a seek while it is still "playing", and Play from the start.
TEST(AudioDevice, ASeekSlowerThanTheIdleCloseStillPlaysToTheEnd) {
  audio::testsetidleclose(200);
  struct restart {
    const char* name;
    HRESULT (*go)(IMFMediaEngine*);
  };
  const restart cases[] = {
      {"seek", [](IMFMediaEngine* e) { return e->SetCurrentTime(0.1); }},
      {"play", [](IMFMediaEngine* e) { return e->Play(); }},
  };
  for (const restart& c : cases) {
    SCOPED_TRACE(c.name);
    tw__engine e;
    ASSERT_EQ(e.open(tone()), S_OK);
    ASSERT_EQ(e.e->Play(), S_OK);
    ASSERT_TRUE(tw__engine::waitfor([&] { return e.e->IsEnded() != FALSE; }, 10));
    ASSERT_TRUE(tw__engine::waitfor([] { return !audio::deviceopen(); }, 10));
    audio::testsetseekdelay(800);
    ASSERT_EQ(c.go(e.e), S_OK);
    EXPECT_TRUE(tw__engine::waitfor([&] { return e.e->IsEnded() != FALSE; }, 10)) << "it played on to the end";
    audio::testsetseekdelay(0);
    e.e->Shutdown();
  }
}
