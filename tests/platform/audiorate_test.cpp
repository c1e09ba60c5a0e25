// The mix runs at the output's own rate. Here the output reports 44.1 kHz (the process tells the
// layer so before anything starts: the disk driver that captures cannot tell its rate), and a
// 44.1 kHz file then reaches the output sample for sample as its decoder gives it, with no
// conversion on the way; positions, the length, seeks and pauses count at that rate, through the
// media engine and MCI alike. The driver's thread runs here: the ThreadSanitizer build runs this
// (std::thread).
#include <functional>
#include <memory>

#include "audio_testutil.h"
#include "platform/audio/audio_core.h"
#include "platform/winmm/winmm_audio.h"

namespace {

const bool g_told = audio::testsetoutputrate(44100);
const std::string g_capture = tw__capturetodisk("audiorate", 10);
constexpr int kRate = 44100;

// Two chirps at 44.1 kHz in 16-bit FLAC, 1.5 s. Neither channel starts at zero, so the first sound
// in a capture is the first frame played.
std::string chirps() {
  return tw__fixture("rate_chirps.flac",
                     "ffmpeg -nostdin -y -v error -f lavfi -i "
                     "'aevalsrc=0.4*cos(2*PI*(300*t+500*t*t))|0.3*cos(2*PI*(1200*t-150*t*t)):s=44100:d=1.5' "
                     "-c:a flac -sample_fmt s16 -f flac {out}");
}

// The same chirps in other codecs and containers, each decoding to another sample format (16- and
// 32-bit integers, interleaved or planar, and float).
std::string chirpsas(const std::string& name, const std::string& encode) {
  return tw__fixture(name, "ffmpeg -nostdin -y -v error -f lavfi -i "
                           "'aevalsrc=0.4*cos(2*PI*(300*t+500*t*t))|0.3*cos(2*PI*(1200*t-150*t*t)):s=44100:d=1.5' " +
                               encode + " {out}");
}

// ffmpeg's decode of a file at its own rate, as stereo float.
std::vector<float> native(const std::string& file) {
  const std::string raw = file + ".native2.f32";
  if (!tw__fileexists(raw)) tw__run("ffmpeg -nostdin -y -v error -i '" + file + "' -ac 2 -f f32le '" + raw + "'");
  return tw__readfloats(raw);
}

// The first frame from which `cap` (from frame `on`) and `ref` (from frame `refat`) differ, over
// `frames` frames; `frames` when they agree throughout.
int64_t firstdiffering(const std::vector<float>& cap, int64_t on, const std::vector<float>& ref, int64_t refat,
                       int64_t frames) {
  for (int64_t i = 0; i < frames; ++i) {
    const size_t c = (size_t)(on + i) * 2, r = (size_t)(refat + i) * 2;
    if (c + 1 >= cap.size() || r + 1 >= ref.size() || cap[c] != ref[r] || cap[c + 1] != ref[r + 1]) return i;
  }
  return frames;
}

// What a test drives: the media engine or an MCI device on one file; times in seconds.
struct player {
  virtual ~player() = default;
  // From `from` seconds, or (below zero) from where it stands.
  virtual void play(double from) = 0;
  virtual void pause() = 0;
  virtual double position() = 0;
  virtual double length() = 0;
};

struct engineplayer final : player {
  tw__engine en;
  explicit engineplayer(const std::string& file) { EXPECT_EQ(en.open(file), S_OK); }
  void play(double from) override {
    if (from >= 0) {
      EXPECT_EQ(en.e->SetCurrentTime(from), S_OK);
      EXPECT_DOUBLE_EQ(en.e->GetCurrentTime(), from);
    }
    EXPECT_EQ(en.e->Play(), S_OK);
  }
  void pause() override { EXPECT_EQ(en.e->Pause(), S_OK); }
  double position() override { return en.e->GetCurrentTime(); }
  double length() override { return en.e->GetDuration(); }
};

struct mciplayer final : player {
  MCIDEVICEID id = 0;
  explicit mciplayer(const std::string& file) {
    const std::string win = plat__pathtowin(file);
    MCI_OPEN_PARMSA op{};
    op.lpstrElementName = win.c_str();
    EXPECT_EQ(winmm::mciSendCommandA(0, MCI_OPEN, MCI_WAIT | MCI_OPEN_ELEMENT, (DWORD_PTR)&op), 0u);
    id = op.wDeviceID;
    MCI_SET_PARMS sp{};
    sp.dwTimeFormat = MCI_FORMAT_MILLISECONDS;
    EXPECT_EQ(winmm::mciSendCommandA(id, MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT, (DWORD_PTR)&sp), 0u);
  }
  ~mciplayer() override { winmm::mciSendCommandA(id, MCI_CLOSE, MCI_WAIT, 0); }
  void play(double from) override {
    MCI_PLAY_PARMS pp{};
    pp.dwFrom = from >= 0 ? (DWORD)std::llround(from * 1000) : 0;
    EXPECT_EQ(winmm::mciSendCommandA(id, MCI_PLAY, from >= 0 ? MCI_FROM : 0, (DWORD_PTR)&pp), 0u);
  }
  void pause() override {
    MCI_GENERIC_PARMS gp{};
    EXPECT_EQ(winmm::mciSendCommandA(id, MCI_STOP, MCI_WAIT, (DWORD_PTR)&gp), 0u);
  }
  DWORD status(DWORD item) {
    MCI_STATUS_PARMS s{};
    s.dwItem = item;
    EXPECT_EQ(winmm::mciSendCommandA(id, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, (DWORD_PTR)&s), 0u);
    return (DWORD)s.dwReturn;
  }
  double position() override { return status(MCI_STATUS_POSITION) / 1000.0; }
  double length() override { return status(MCI_STATUS_LENGTH) / 1000.0; }
};

}  // namespace

TEST(AudioRate, TheMixRunsAtTheRateTheOutputReports) {
  EXPECT_TRUE(g_told) << "nothing fixed the rate before";
  EXPECT_EQ(audio::rate(), kRate);
  EXPECT_FALSE(audio::testsetoutputrate(48000)) << "the rate holds once fixed";
  EXPECT_FALSE(audio::startoffline(48000)) << "offline mode at another rate would change it";
  EXPECT_EQ(audio::rate(), kRate);
}

// Played from a point, paused, played on to the end: the capture holds the decoded samples exactly
// (a conversion to another rate and back would change nearly every one), the paused position is
// the frames heard, and the end comes at the length.
TEST(AudioRate, AFileAtTheOutputsRatePlaysAsDecodedAndItsTimesCountAtThatRate) {
  const std::string file = chirps();
  ASSERT_FALSE(file.empty());
  const std::vector<float> ref = native(file);
  ASSERT_EQ(ref.size(), (size_t)(1.5 * kRate) * 2) << "ffmpeg's decode";
  struct way {
    const char* name;
    std::function<std::unique_ptr<player>()> make;
    double from;   // seconds
    double exact;  // frames by which a position may miss what was heard: MCI gives whole ms
  } ways[] = {
      {"media engine", [&] { return std::make_unique<engineplayer>(file); }, 0.0, 0.0},
      {"media engine after a seek", [&] { return std::make_unique<engineplayer>(file); }, 0.75, 0.0},
      {"MCI from a point", [&] { return std::make_unique<mciplayer>(file); }, 0.5, kRate / 2000.0},
  };
  for (const way& w : ways) {
    SCOPED_TRACE(w.name);
    std::unique_ptr<player> p = w.make();
    EXPECT_DOUBLE_EQ(p->length(), 1.5);
    const int64_t start = (int64_t)std::llround(w.from * kRate);
    int64_t mark = tw__filesize(g_capture);
    p->play(w.from);
    ASSERT_TRUE(tw__engine::waitfor([&] { return p->position() >= w.from + 0.3; }, 30));
    p->pause();
    const double held = p->position();
    tw__capturefurther(g_capture, 0.1);
    std::vector<float> cap = tw__readfloats(g_capture, mark);
    int64_t on = tw__onset(cap, 0.0f);
    ASSERT_GE(on, 0);
    int64_t heard = 0;  // frames until the silence of the pause
    while ((size_t)(on + heard) * 2 + 1 < cap.size() && (cap[(on + heard) * 2] != 0 || cap[(on + heard) * 2 + 1] != 0))
      ++heard;
    EXPECT_EQ(firstdiffering(cap, on, ref, start, heard), heard) << "the samples as decoded, up to the pause";
    EXPECT_NEAR(held * kRate, (double)(start + heard), w.exact + 1e-6) << "the position is what was heard";

    mark = tw__filesize(g_capture);
    p->play(-1);
    ASSERT_TRUE(tw__engine::waitfor([&] { return p->position() >= 1.5; }, 30)) << "the position reaches the length";
    tw__capturefurther(g_capture, 0.2);
    cap = tw__readfloats(g_capture, mark);
    on = tw__onset(cap, 0.0f);
    ASSERT_GE(on, 0);
    const int64_t rest = (int64_t)ref.size() / 2 - (start + heard);
    EXPECT_EQ(firstdiffering(cap, on, ref, start + heard, rest), rest) << "the samples as decoded, to the end";
    // And nothing after the end.
    EXPECT_LT(tw__onset(std::vector<float>(cap.begin() + std::min(cap.size(), (size_t)(on + rest) * 2), cap.end()), 0.0f), 0);
  }
}

// Whatever sample format a stereo file at the output's rate decodes to, it reaches the output as
// ffmpeg's own conversion to float makes it, sample for sample, from the first frame to the last.
TEST(AudioRate, EverySampleFormatOfAStereoFileAtTheOutputsRatePlaysAsDecoded) {
  const struct {
    const char* what;
    std::string file;
  } files[] = {
      {"16-bit FLAC (interleaved 16-bit)", chirps()},
      {"24-bit FLAC (interleaved 32-bit)", chirpsas("rate_chirps24.flac", "-c:a flac -sample_fmt s32 -f flac")},
      {"16-bit ALAC (planar 16-bit)", chirpsas("rate_chirps16.m4a", "-c:a alac -sample_fmt s16p -f ipod")},
      {"24-bit ALAC (planar 32-bit)", chirpsas("rate_chirps24.m4a", "-c:a alac -sample_fmt s32p -f ipod")},
      {"float WAV (interleaved float)", chirpsas("rate_chirpsf.wav", "-c:a pcm_f32le -f wav")},
      {"Vorbis (planar float)", chirpsas("rate_chirps.ogg", "-c:a libvorbis -f ogg")},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.what);
    ASSERT_FALSE(f.file.empty());
    const std::vector<float> ref = native(f.file);
    ASSERT_GT(ref.size(), (size_t)kRate) << "ffmpeg's decode";
    engineplayer p(f.file);
    const int64_t mark = tw__filesize(g_capture);
    p.play(-1);
    ASSERT_TRUE(tw__engine::waitfor([&] { return p.en.e->IsEnded(); }, 30));
    tw__capturefurther(g_capture, 0.2);
    const std::vector<float> cap = tw__readfloats(g_capture, mark);
    const int64_t on = tw__onset(cap, 0.0f);
    ASSERT_GE(on, 0);
    const int64_t frames = (int64_t)ref.size() / 2;
    EXPECT_EQ(firstdiffering(cap, on, ref, 0, frames), frames);
  }
}
