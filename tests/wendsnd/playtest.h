// Playback through the front end heard as a listener would: the process's output goes to a
// capture file through SDL's disk driver at about real time, and the capture is checked for what
// was played, in what order and for how long. Fixtures are made by ffmpeg and sox.
//
// Real-time capture runs in the sanitized tree only (the other trees say so and skip), to keep the
// test run short.
#pragma once
#include <algorithm>
#include <cmath>

#include "../platform/audio_testutil.h"
#include "sndtest.h"

#define SND_REALTIME_ONLY() \
  if (!tw__sanitized()) GTEST_SKIP() << "real-time capture runs in the sanitized tree only"

// The capture file of this test program (one period of 1024 frames every 21 ms: about real time).
inline const std::string& snd__capture() {
  static const std::string p = tw__capturetodisk("sndplay", 21);
  return p;
}

// A stereo signal, left 0.5 and right 0.25 of a 1 kHz sine, `seconds` long at `rate`.
inline std::string snd__lrsource(int rate, double seconds = 2) {
  return "ffmpeg -nostdin -y -v error -f lavfi -i 'aevalsrc=0.5*sin(2*PI*1000*t)|0.25*sin(2*PI*1000*t):s=" +
         std::to_string(rate) + ":d=" + std::to_string(seconds) + "' ";
}

struct snd__typerow {
  const char* ext;
  const char* make;  // shell command with {out}; {lrwav} is the stereo source as a 44.1 kHz WAV
  bool lossless;
};

// Every type of the table, in table order.
inline const std::vector<snd__typerow>& snd__typerows() {
  static const std::vector<snd__typerow> rows = {
      {"ac3", "@48000 -c:a ac3 -b:a 192k -f ac3 {out}", false},
      {"aac", "@44100 -c:a aac -b:a 160k -f adts {out}", false},
      {"adt", "@44100 -c:a aac -b:a 160k -f adts {out}", false},
      {"adts", "@48000 -c:a aac -b:a 160k -f adts {out}", false},
      {"aiff", "@44100 -c:a pcm_s16be -f aiff {out}", true},
      {"aif", "@22050 -c:a pcm_s24be -f aiff {out}", true},
      {"alac", "@44100 -c:a alac -f ipod {out}", true},
      {"amb", "sox {lrwav} -t amb {out}", true},
      {"amr", "sox {lrwav} -r 8000 -c 1 -t amr-nb -C 7 {out}", false},
      {"au", "@16000 -c:a pcm_s16be -f au {out}", true},
      {"flac", "@96000 -c:a flac -f flac {out}", true},
      {"mpa", "@32000 -c:a mp2 -b:a 192k -f mp2 {out}", false},
      {"mp2", "@48000 -c:a mp2 -b:a 192k -f mp2 {out}", false},
      {"mp3", "@44100 -c:a libmp3lame -q:a 2 -f mp3 {out}", false},
      {"mp4", "@48000 -c:a aac -b:a 160k -f mp4 {out}", false},
      {"m4a", "@44100 -c:a aac -b:a 160k -f ipod {out}", false},
      {"m4r", "@44100 -c:a aac -b:a 160k -f ipod {out}", false},
      {"oga", "@44100 -c:a flac -f ogg {out}", true},
      {"ogg", "@44100 -c:a libvorbis -q:a 6 -f ogg {out}", false},
      {"opus", "@48000 -c:a libopus -b:a 128k -f opus {out}", false},
      {"snd", "@8000 -c:a pcm_mulaw -f au {out}", false},
      {"wav", "@44100 -c:a pcm_s16le -f wav {out}", true},
      {"wma", "@44100 -c:a wmav2 -b:a 192k -f asf {out}", false},
      {"3gp", "@16000 -c:a aac -b:a 64k -f 3gp {out}", false},
      {"3g2", "@22050 -c:a aac -b:a 96k -f 3g2 {out}", false},
  };
  return rows;
}

// The fixture of one row, made once into the build tree; empty when the tools cannot make it.
inline std::string snd__typefixture(const snd__typerow& r) {
  std::string cmd = r.make;
  if (cmd[0] == '@') {
    const size_t sp = cmd.find(' ');
    cmd = snd__lrsource(std::stoi(cmd.substr(1, sp - 1))) + cmd.substr(sp + 1);
  }
  const size_t at = cmd.find("{lrwav}");
  if (at != std::string::npos) {
    const std::string wav = tw__fixture("snd_lr44.wav", snd__lrsource(44100) + "-c:a pcm_s16le -f wav {out}");
    if (wav.empty()) return "";
    cmd.replace(at, 7, "'" + wav + "'");
  }
  return tw__fixture(std::string("snd_lr.") + r.ext, cmd);
}

// The louder sample of each side in ffmpeg's own decode at 48 kHz stereo, between `from` and `to`
// seconds (lossy codecs overshoot where a tone starts).
inline void snd__referencepeaks(const std::string& file, double& left, double& right, double from = 0,
                                double to = 1e9) {
  std::vector<float> ref = tw__reference(file);
  left = right = 0;
  const size_t first = (size_t)(from * 48000) * 2, last = std::min(ref.size(), (size_t)(to * 48000) * 2);
  for (size_t i = first; i + 1 < last; i += 2) {
    left = std::max(left, (double)std::fabs(ref[i]));
    right = std::max(right, (double)std::fabs(ref[i + 1]));
  }
}

// A stretch of the capture: where sound is (louder than `level` on either side), its length in
// frames, and the frequency of its left side from the rises through zero.
struct snd__heard {
  int64_t from = -1, frames = 0;
  double hz = 0, left = 0, right = 0;
};
inline snd__heard snd__listen(const std::vector<float>& v, float level = 0.02f) {
  snd__heard h;
  int64_t last = -1;
  for (size_t i = 0; i + 1 < v.size(); i += 2) {
    if (std::fabs(v[i]) > level || std::fabs(v[i + 1]) > level) {
      if (h.from < 0) h.from = (int64_t)(i / 2);
      last = (int64_t)(i / 2);
    }
  }
  if (h.from < 0) return h;
  h.frames = last - h.from + 1;
  int64_t rises = 0;
  for (int64_t f = h.from + 1; f <= last; ++f) {
    const float a = v[(size_t)(f - 1) * 2] + v[(size_t)(f - 1) * 2 + 1], b = v[(size_t)f * 2] + v[(size_t)f * 2 + 1];
    if (a < 0 && b >= 0) ++rises;
    h.left = std::max(h.left, (double)std::fabs(v[(size_t)f * 2]));
    h.right = std::max(h.right, (double)std::fabs(v[(size_t)f * 2 + 1]));
  }
  h.hz = h.frames > 1 ? rises * 48000.0 / (double)h.frames : 0;
  return h;
}

// The capture from byte `from` on, once the device has written `more` seconds past this moment.
inline std::vector<float> snd__captured(int64_t from, double more = 0.3) {
  tw__capturefurther(snd__capture(), more);
  return tw__readfloats(snd__capture(), from);
}

class SndPlay : public SndTest {
 protected:
  void SetUp() override {
    snd__capture();
    SndTest::SetUp();
  }
};

// Plays every type of rows first..last (table order) through snd__open and checks it as a
// listener would: the engine its type allows, the length, a position that rises at the pace of
// the clock and reaches the length, the levels while playing and after a stop, and the capture
// holding the tone for the file's length.
inline void snd__playtypes(size_t first, size_t last) {
  const auto& rows = snd__typerows();
  for (size_t i = first; i <= last && i < rows.size(); ++i) {
    const snd__typerow& r = rows[i];
    SCOPED_TRACE(r.ext);
    const std::string file = snd__typefixture(r);
    if (file.empty()) {
      std::printf("type %s skipped: ffmpeg or sox could not make it on this machine\n", r.ext);
      continue;
    }
    double wantleft = 0, wantright = 0, midleft = 0, midright = 0;
    snd__referencepeaks(file, wantleft, wantright);
    snd__referencepeaks(file, midleft, midright, 0.5, 1.5);
    const double tolerance = r.lossless ? 5 : 60;  // ms
    bool mci = false, mf = false;
    ASSERT_TRUE(snd__typeinfo(file, mci, mf));

    const int64_t from = tw__filesize(snd__capture());
    ASSERT_TRUE(snd__open(plat__pathtowin(file))) << snd__lasterror();
    EXPECT_EQ(snd__enginekind(), mf ? 2 : 1);
    const int32_t len = snd__length();
    EXPECT_NEAR(len, 2000, tolerance);
    if (!mf) {
      EXPECT_EQ(len % 10, 0) << "MCI counts whole tens of milliseconds";
    }

    // The position against the clock, and the levels in the middle of the file.
    const auto t0 = std::chrono::steady_clock::now();
    auto secs = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(); };
    int32_t last = 0;
    double t200 = -1, tend = -1, pl = 0, pr = 0;
    bool monotone = true;
    while (secs() < len / 1000.0 + 60) {
      SndTest::pump();
      const int32_t p = snd__position();
      monotone = monotone && p >= last;
      last = p;
      if (t200 < 0 && p >= 200) t200 = secs();
      if (p > 500 && p < len - 500) {
        double l = 0, rt = 0;
        if (snd__peaks(l, rt)) pl = std::max(pl, l), pr = std::max(pr, rt);
      }
      if (p >= len - 200 && tend < 0) tend = secs();
      if (p >= len) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(monotone);
    EXPECT_EQ(last, len) << "the position reaches the length";
    EXPECT_TRUE(snd__isplaying()) << "nothing closes at the end";
    ASSERT_GE(t200, 0);
    ASSERT_GE(tend, 0);
    const double spanpos = (len - 400) / 1000.0, spanwall = tend - t200;
    // A busy machine only slows the output down (and a stall never reaches the length, above).
    EXPECT_GT(spanwall, spanpos * 0.9) << "not faster than the clock";
    const double peaktol = r.lossless ? 0.02 : 0.1;
    EXPECT_NEAR(pl, midleft, peaktol);
    EXPECT_NEAR(pr, midright, peaktol);

    snd__close();
    double l = 1, rt = 1;
    EXPECT_TRUE(SndTest::waitfor([&] { return snd__peaks(l, rt) && l == 0 && rt == 0; }, 30)) << "levels after a stop";

    const snd__heard h = snd__listen(snd__captured(from));
    ASSERT_GE(h.from, 0) << "nothing was heard";
    EXPECT_NEAR(h.hz, 1000, 30);
    EXPECT_NEAR(h.frames / 48.0, len, tolerance + 30) << "the tone lasts the file's length";
    EXPECT_NEAR(h.left, wantleft, 0.05);
    EXPECT_NEAR(h.right, wantright, 0.05);
    std::printf("%-5s engine %d  length %5d ms  levels %.3f %.3f  heard %6.1f Hz for %6.1f ms, peaks %.3f %.3f\n",
                r.ext, mf ? 2 : 1, len, pl, pr, h.hz, h.frames / 48.0, h.left, h.right);
  }
}
