// The media engine and MCI on the process audio core, checked on what SDL's disk driver captured:
// seeks land where asked, pause and resume lose and repeat nothing, the volume ramps without a
// step, the meters read before the volume and follow streams made after they were cached, and
// waveOut and the session share one volume.
// Every wait is on a condition (the position, the end, the capture's growth), never on a fixed time, so
// a machine busy with other tests only makes the test slower.
#include <unistd.h>

#include "audio_testutil.h"
#include "platform/audio/audio_core.h"
#include "platform/winmm/winmm_audio.h"

namespace {

const std::string g_capture = tw__capturetodisk("audioengine", 10);

std::string noise(const std::string& name, int rate, const std::string& encode) {
  return tw__fixture(name, "ffmpeg -nostdin -y -v error -f lavfi -i 'anoisesrc=d=3:c=white:a=0.3:r=" +
                               std::to_string(rate) + ":seed=7' -ac 2 " + encode + " {out}");
}

// Constant levels: 0.5 left, 0.25 right, at the device's rate, so the capture shows exact levels.
std::string levels() {
  return tw__fixture("levels.wav",
                     "ffmpeg -nostdin -y -v error -f lavfi -i 'aevalsrc=0.5|0.25:s=48000:d=3' -c:a pcm_f32le -f wav {out}");
}

void sleepms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Pauses and lets the driver write out what it holds (it goes on writing silence), then gives the
// capture's end.
int64_t quietmark(IMFMediaEngine* e) {
  e->Pause();
  tw__capturefurther(g_capture, 0.1);
  return tw__filesize(g_capture);
}

// Waits until the stream has played `seconds` more than it had.
bool playfurther(IMFMediaEngine* e, double seconds) {
  const double to = e->GetCurrentTime() + seconds;
  return tw__engine::waitfor([&] { return e->GetCurrentTime() >= to || e->IsEnded(); }, 30);
}

// The capture, with its silent stretches (before, between and after) dropped, is `ref` once.
void expectfileonce(const std::vector<float>& cap, const std::vector<float>& ref) {
  std::vector<float> joined;
  for (size_t i = 0; i < cap.size(); i += 2) {
    size_t run = 0;
    while (i + run * 2 + 1 < cap.size() && cap[i + run * 2] == 0.0f && cap[i + run * 2 + 1] == 0.0f) ++run;
    if (run >= 32) {
      i += (run - 1) * 2;
      continue;
    }
    joined.push_back(cap[i]);
    joined.push_back(cap[i + 1]);
  }
  int64_t frames = (int64_t)ref.size() / 2;
  EXPECT_NEAR((double)joined.size() / 2, (double)frames, 64.0);
  EXPECT_GT(tw__correlation(joined, 0, ref, 0, frames), 0.99);
}

}  // namespace

TEST(AudioEngine, SeeksLandWithin20msAndReportTheTargetAtOnce) {
  struct kind {
    const char* name;
    std::string file;
  } kinds[] = {
      {"flac", noise("noise.flac", 44100, "-c:a flac -f flac")},
      {"mp3", noise("noise.mp3", 44100, "-c:a libmp3lame -b:a 192k -f mp3")},
      // The AAC decoder fills noise-like bands with noise of its own: a chirp instead.
      {"aac in mp4", tw__fixture("chirp.m4a", "ffmpeg -nostdin -y -v error -f lavfi -i "
                                              "'aevalsrc=0.5*sin(2*PI*(300*t+400*t*t))|0.3*sin(2*PI*(500*t+300*t*t)):"
                                              "s=44100:d=3' -c:a aac -b:a 128k -f ipod {out}")},
  };
  const double targets[] = {1.5, 0.25, 2.6, 0.0, 1.0, 2.05, 0.7, 2.4, 0.05, 1.8};
  tw__engine en;
  ASSERT_EQ(en.made, S_OK);
  for (auto& k : kinds) {
    SCOPED_TRACE(k.name);
    ASSERT_FALSE(k.file.empty());
    std::vector<float> ref = tw__reference(k.file);
    ASSERT_EQ(en.open(k.file), S_OK);
    en.e->Play();
    ASSERT_TRUE(playfurther(en.e, 0.1));
    for (double t : targets) {
      int64_t from = quietmark(en.e);
      ASSERT_EQ(en.e->SetCurrentTime(t), S_OK);
      EXPECT_DOUBLE_EQ(en.e->GetCurrentTime(), t) << "the position is the target at once";
      en.e->Play();
      // Some audio from the target on: a seek under a sanitizer on a loaded machine takes a while.
      EXPECT_TRUE(tw__engine::waitfor([&] { return en.e->GetCurrentTime() > t + 0.05 || en.e->IsEnded(); }, 30));
      int64_t to = quietmark(en.e);
      EXPECT_GT(en.e->GetCurrentTime(), t);
      std::vector<float> cap = tw__readfloats(g_capture, from, to);
      int64_t on = tw__onset(cap);
      ASSERT_GE(on, 0) << "nothing played after the seek to " << t;
      std::vector<float> piece(cap.begin() + on * 2, cap.end());
      piece.resize(std::min<size_t>(piece.size(), 4096));
      double best = 0;
      int64_t expect = (int64_t)std::llround(t * 48000);
      int64_t at = tw__locate(piece, ref, expect - 4800, expect + 4800, (int64_t)piece.size() / 2, &best);
      EXPECT_GT(best, 0.9) << "the audio after the seek to " << t << " is not in the file (onset " << on
                           << " of " << cap.size() / 2 << " frames, best match at " << at / 48000.0 << " s)";
      EXPECT_LE(std::llabs(at - expect), 960) << "seek to " << t << " landed at " << at / 48000.0;
    }
  }
  EXPECT_GE(en.notify.seeked.load(), 30);
}

TEST(AudioEngine, PauseAndResumeLoseAndRepeatNothing) {
  std::string file = noise("noise.flac", 44100, "-c:a flac -f flac");
  std::vector<float> ref = tw__reference(file);
  tw__engine en;
  ASSERT_EQ(en.open(file), S_OK);
  int64_t from = tw__filesize(g_capture);
  en.e->Play();
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(playfurther(en.e, 0.2));
    en.e->Pause();
    double held = en.e->GetCurrentTime();
    sleepms(150);
    EXPECT_DOUBLE_EQ(en.e->GetCurrentTime(), held) << "the position holds while paused";
    EXPECT_TRUE(en.e->IsPaused());
    en.e->Play();
  }
  ASSERT_TRUE(tw__engine::waitfor([&] { return en.e->IsEnded() != FALSE; }, 30));
  tw__capturefurther(g_capture, 0.2);
  expectfileonce(tw__readfloats(g_capture, from), ref);
}

TEST(AudioEngine, ASeekRightAfterTheStartIsHeardOnlyFromWhereItLands) {
  // Callers start a file and move to the resume point on their next timer tick; the beginning
  // must not sound first, and a move to the start must not repeat it.
  std::string file = noise("noise.flac", 44100, "-c:a flac -f flac");
  std::vector<float> ref = tw__reference(file);
  tw__engine en;
  for (double resume : {0.0, 1.5}) {
    SCOPED_TRACE(resume);
    // The move must come within the start's hold of 100 ms of output: while it holds, nothing has
    // been heard and the position is still 0. A machine too busy to come back in time has played
    // some of the start already; the file is then opened afresh and tried again.
    int64_t from = 0;
    bool intime = false;
    for (int attempt = 0; attempt < 20 && !intime; ++attempt) {
      ASSERT_EQ(en.open(file), S_OK);
      from = tw__filesize(g_capture);
      en.e->Play();
      sleepms(20);
      en.e->Pause();
      intime = en.e->GetCurrentTime() == 0.0;
      if (!intime) tw__capturefurther(g_capture, 0.1);
    }
    ASSERT_TRUE(intime) << "never came back within the start's hold";
    en.e->SetCurrentTime(resume);
    en.e->Play();
    ASSERT_TRUE(tw__engine::waitfor([&] { return en.e->IsEnded() != FALSE; }, 30));
    tw__capturefurther(g_capture, 0.2);
    int64_t skip = (int64_t)std::llround(resume * 48000);
    expectfileonce(tw__readfloats(g_capture, from), std::vector<float>(ref.begin() + skip * 2, ref.end()));
  }
}

TEST(AudioEngine, VolumeRampsWithoutStepsAndMetersReadBeforeTheVolume) {
  std::string file = levels();
  ASSERT_FALSE(file.empty());
  auto* meter = tw__processsession<IAudioMeterInformation>(IID_IAudioMeterInformation);
  auto* volume = tw__processsession<ISimpleAudioVolume>(IID_ISimpleAudioVolume);
  ASSERT_TRUE(meter && volume);
  ASSERT_EQ(volume->SetMasterVolume(1.0f, nullptr), S_OK);

  // The meter was cached before this engine and its stream existed.
  tw__engine en;
  ASSERT_EQ(en.open(file), S_OK);
  int64_t from = tw__filesize(g_capture);
  en.e->Play();
  ASSERT_TRUE(playfurther(en.e, 0.2));
  ASSERT_EQ(volume->SetMasterVolume(0.2f, nullptr), S_OK);
  ASSERT_TRUE(playfurther(en.e, 0.2));
  float pk[2] = {0, 0};
  UINT n = 0;
  ASSERT_EQ(meter->GetMeteringChannelCount(&n), S_OK);
  ASSERT_EQ(n, 2u);
  ASSERT_EQ(meter->GetChannelsPeakValues(2, pk), S_OK);
  EXPECT_NEAR(pk[0], 0.5f, 1e-4) << "peaks are taken before the volume";
  EXPECT_NEAR(pk[1], 0.25f, 1e-4);
  float peak = 0;
  EXPECT_EQ(meter->GetPeakValue(&peak), S_OK);
  EXPECT_NEAR(peak, 0.5f, 1e-4);
  // waveOut sees the session's volume, and sets it.
  DWORD wv = 0;
  ASSERT_EQ(winmm::waveOutGetVolume((HWAVEOUT)(uintptr_t)WAVE_MAPPER, &wv), MMSYSERR_NOERROR);
  EXPECT_EQ(wv, 0x33333333u);  // 0.2 x 65535 = 13107 on both channels
  ASSERT_EQ(winmm::waveOutSetVolume((HWAVEOUT)(uintptr_t)WAVE_MAPPER, 0xFFFFFFFFu), MMSYSERR_NOERROR);
  float level = 0;
  volume->GetMasterVolume(&level);
  EXPECT_FLOAT_EQ(level, 1.0f);
  ASSERT_TRUE(playfurther(en.e, 0.2));
  int64_t to = quietmark(en.e);
  EXPECT_TRUE(tw__engine::waitfor(
      [&] { return meter->GetChannelsPeakValues(2, pk) == S_OK && pk[0] == 0.0f && pk[1] == 0.0f; }, 30))
      << "nothing plays: the meter answers silence";

  std::vector<float> cap = tw__readfloats(g_capture, from, to);
  int64_t on = tw__onset(cap);
  ASSERT_GE(on, 0);
  size_t last = cap.size() / 2;
  while (last > 0 && cap[(last - 1) * 2] == 0.0f) --last;
  ASSERT_GT(last, (size_t)on + 48000 / 2);
  float lowest = 1, maxstep = 0;
  for (size_t i = (size_t)on + 1; i < last; ++i) {
    lowest = std::min(lowest, cap[i * 2]);
    maxstep = std::max(maxstep, std::fabs(cap[i * 2] - cap[(i - 1) * 2]));
  }
  EXPECT_NEAR(lowest, 0.1f, 1e-5) << "0.5 at a volume of 0.2";
  EXPECT_NEAR(cap[(last - 1) * 2], 0.5f, 1e-5) << "back at full volume";
  EXPECT_LE(maxstep, 0.5f / audio::kvolumerampframes + 1e-6) << "a step larger than the ramp allows";
  meter->Release();
  volume->Release();
}

TEST(AudioEngine, MciPlaysSeeksAndStopsOnTheSameCore) {
  std::string file = noise("noise.wav", 22050, "-c:a pcm_s16le -f wav");
  std::vector<float> ref = tw__reference(file);
  std::string win = plat__pathtowin(file);
  MCI_OPEN_PARMSA op{};
  op.lpstrElementName = win.c_str();
  ASSERT_EQ(winmm::mciSendCommandA(0, MCI_OPEN, MCI_WAIT | MCI_OPEN_ELEMENT, (DWORD_PTR)&op), 0u);
  MCIDEVICEID id = op.wDeviceID;
  ASSERT_GE(id, 1u);
  MCI_SET_PARMS sp{};
  sp.dwTimeFormat = MCI_FORMAT_MILLISECONDS;
  EXPECT_EQ(winmm::mciSendCommandA(id, MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT, (DWORD_PTR)&sp), 0u);
  MCI_STATUS_PARMS st{};
  st.dwItem = MCI_STATUS_LENGTH;
  st.dwTrack = 1;
  ASSERT_EQ(winmm::mciSendCommandA(id, MCI_STATUS, MCI_STATUS_ITEM | MCI_TRACK | MCI_WAIT, (DWORD_PTR)&st), 0u);
  EXPECT_EQ(st.dwReturn, 3000u);
  st = {};
  st.dwItem = MCI_STATUS_POSITION;
  st.dwTrack = 1;
  EXPECT_EQ(winmm::mciSendCommandA(id, MCI_STATUS, MCI_STATUS_ITEM | MCI_TRACK | MCI_WAIT, (DWORD_PTR)&st),
            MCIERR_UNSUPPORTED_FUNCTION)
      << "a file has no track start";

  auto position = [&] {
    MCI_STATUS_PARMS s{};
    s.dwItem = MCI_STATUS_POSITION;
    EXPECT_EQ(winmm::mciSendCommandA(id, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, (DWORD_PTR)&s), 0u);
    return (DWORD)s.dwReturn;
  };
  EXPECT_EQ(winmm::mciSendCommandA(id, MCI_PLAY, 0, 0), 0u);
  ASSERT_TRUE(tw__engine::waitfor([&] { return position() >= 200u; }, 30));
  MCI_GENERIC_PARMS gp{};
  EXPECT_EQ(winmm::mciSendCommandA(id, MCI_STOP, MCI_WAIT, (DWORD_PTR)&gp), 0u);
  DWORD stopped = position();
  EXPECT_GT(stopped, 0u);
  sleepms(150);
  EXPECT_EQ(position(), stopped) << "stop keeps the position";

  int64_t from = tw__filesize(g_capture);
  MCI_PLAY_PARMS pp{};
  pp.dwFrom = 2000;
  EXPECT_EQ(winmm::mciSendCommandA(id, MCI_PLAY, MCI_FROM, (DWORD_PTR)&pp), 0u);
  EXPECT_EQ(position(), 2000u);
  ASSERT_TRUE(tw__engine::waitfor([&] { return position() == 3000u; }, 30)) << "the position reaches the length";
  tw__capturefurther(g_capture, 0.2);
  std::vector<float> cap = tw__readfloats(g_capture, from);
  int64_t on = tw__onset(cap);
  ASSERT_GE(on, 0);
  std::vector<float> piece(cap.begin() + on * 2, cap.begin() + on * 2 + 4096);
  double best = 0;
  int64_t at = tw__locate(piece, ref, 96000 - 4800, 96000 + 4800, 2048, &best);
  EXPECT_GT(best, 0.9);
  EXPECT_LE(std::llabs(at - 96000), 960);

  EXPECT_EQ(winmm::mciSendCommandA(id, MCI_CLOSE, MCI_WAIT, 0), 0u);
  EXPECT_EQ(winmm::mciSendCommandA(id, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, (DWORD_PTR)&st), MCIERR_INVALID_DEVICE_ID);
  EXPECT_EQ(plat__mcidevicecount(), 0);
}
