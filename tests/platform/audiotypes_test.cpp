// Every file type the player accepts, made by ffmpeg or sox (AMR-NB by hand: Debian has no AMR
// encoder), played through the media engine into SDL's disk driver: the captured audio matches
// ffmpeg's own decode of the same file (one alignment for the whole file, so a gap or a repeated
// block shows), the duration is exact within one codec frame, and the position reaches the
// duration at the end.
#include "audio_testutil.h"

namespace {

const std::string g_capture = tw__capturetodisk("audiotypes", 10);

// Two chirps (left rising faster than right): no stretch repeats, so any misplaced block shows.
std::string chirp(int rate, int channels) {
  return "ffmpeg -nostdin -y -v error -f lavfi -i "
         "'aevalsrc=0.5*sin(2*PI*(300*t+400*t*t))|0.3*sin(2*PI*(500*t+300*t*t)):s=" +
         std::to_string(rate) + ":d=2' -ac " + std::to_string(channels) + " ";
}

struct row {
  const char* ext;
  int rate;
  int channels;
  const char* encode;  // codec and container arguments
  int frame;           // samples per codec frame: the duration tolerance
};

const row kRows[] = {
    {"ac3", 48000, 2, "-c:a ac3 -b:a 192k -f ac3", 1536},
    {"aac", 44100, 2, "-c:a aac -b:a 128k -f adts", 1024},
    {"adt", 22050, 1, "-c:a aac -b:a 48k -f adts", 1024},
    {"adts", 96000, 2, "-c:a aac -b:a 192k -f adts", 1024},
    {"aiff", 44100, 2, "-c:a pcm_s16be -f aiff", 1},
    {"aif", 8000, 1, "-c:a pcm_s16be -f aiff", 1},
    {"alac", 44100, 2, "-c:a alac -f ipod", 4096},
    {"au", 16000, 1, "-c:a pcm_s16be -f au", 1},
    {"flac", 96000, 2, "-c:a flac -sample_fmt s32 -f flac", 4608},
    {"mpa", 32000, 1, "-c:a mp2 -b:a 64k -f mp2", 1152},
    {"mp2", 48000, 2, "-c:a mp2 -b:a 192k -f mp2", 1152},
    {"mp3", 44100, 2, "-c:a libmp3lame -q:a 4 -f mp3", 1152},
    {"mp4", 48000, 2, "-c:a aac -b:a 128k -f mp4", 1024},
    {"m4a", 44100, 1, "-c:a aac -b:a 64k -f ipod", 1024},
    {"m4r", 32000, 2, "-c:a aac -b:a 96k -f ipod", 1024},
    {"oga", 44100, 2, "-c:a flac -f ogg", 4608},
    {"ogg", 22050, 1, "-c:a libvorbis -q:a 4 -f ogg", 2048},
    {"opus", 48000, 2, "-c:a libopus -b:a 96k -f opus", 960},
    {"snd", 8000, 1, "-c:a pcm_mulaw -f au", 1},
    {"wav", 24000, 2, "-c:a pcm_s16le -f wav", 1},
    {"wma", 44100, 2, "-c:a wmav2 -b:a 128k -f asf", 2048},
    {"3gp", 16000, 1, "-c:a aac -b:a 32k -f 3gp", 1024},
    {"3g2", 22050, 2, "-c:a aac -b:a 64k -f 3g2", 1024},
};

// AMR-NB storage format: the magic, then 100 frames of 20 ms in the 12.2 kbit/s mode (a header byte
// and 31 bytes of coded speech parameters; any bits are valid parameters).
std::string amrfile() {
  std::string p = tw__audiodir() + "/tone.amr";
  if (tw__fileexists(p)) return p;
  std::string b = "#!AMR\n";
  uint32_t x = 12345;
  for (int f = 0; f < 100; ++f) {
    b.push_back((char)0x3C);
    for (int i = 0; i < 31; ++i) {
      x = x * 1103515245u + 12345u;
      b.push_back((char)(x >> 24));
    }
  }
  std::ofstream(p, std::ios::binary) << b;
  return p;
}

std::string ambfile() {
  std::string wav = tw__fixture("four.wav",
                                "ffmpeg -nostdin -y -v error -f lavfi -i "
                                "'aevalsrc=0.5*sin(2*PI*(300*t+400*t*t))|0.3*sin(2*PI*(500*t+300*t*t))|"
                                "0.2*sin(2*PI*(200*t+100*t*t))|0.1*sin(2*PI*(900*t+50*t*t)):s=48000:d=2' "
                                "-c:a pcm_s16le -f wav {out}");
  if (wav.empty()) return "";
  return tw__fixture("tone.amb", "sox '" + wav + "' -t amb {out}");
}

struct played {
  bool ended = false;
  double duration = 0, endposition = 0;
  std::vector<float> capture;
};

played playthrough(tw__engine& en, const std::string& file) {
  played r;
  EXPECT_EQ(en.open(file), S_OK) << file;
  EXPECT_GE(en.e->GetReadyState(), MF_MEDIA_ENGINE_READY_HAVE_METADATA);
  r.duration = en.e->GetDuration();
  int64_t from = tw__filesize(g_capture);
  EXPECT_EQ(en.e->Play(), S_OK);
  r.ended = tw__engine::waitfor([&] { return en.e->IsEnded() != FALSE; }, r.duration * 2 + 10);
  r.endposition = en.e->GetCurrentTime();
  // Let the driver write out what it holds (its file is buffered), then read this file's part.
  tw__capturefurther(g_capture, 0.25);
  r.capture = tw__readfloats(g_capture, from);
  return r;
}

// The capture holds ffmpeg's decode of `file`, every frame once, in order.
void expectsameaudio(const played& p, const std::string& file, const char* what) {
  std::vector<float> ref = tw__reference(file);
  ASSERT_FALSE(ref.empty()) << what;
  int64_t refframes = (int64_t)ref.size() / 2;
  int64_t on = tw__onset(p.capture), refon = tw__onset(ref);
  ASSERT_GE(on, 0) << what << ": nothing was played";
  ASSERT_GE(refon, 0) << what;
  // Align on the start, then one correlation over the whole file.
  double best = 0;
  std::vector<float> head(p.capture.begin() + on * 2, p.capture.begin() + std::min<size_t>(p.capture.size(), on * 2 + 8192));
  int64_t at = tw__locate(head, ref, std::max<int64_t>(refon - 512, 0), refon + 512, 4096, &best);
  int64_t start = on - at;  // capture frame of reference frame 0
  double c = tw__correlation(p.capture, start, ref, 0, refframes);
  EXPECT_GT(c, 0.99) << what << ": captured audio differs from ffmpeg's decode";
  // Nothing after the file's end but silence: no block came twice.
  double tail = 0;
  for (size_t i = (size_t)std::max<int64_t>((start + refframes + 64) * 2, 0); i < p.capture.size(); ++i)
    tail = std::max(tail, (double)std::fabs(p.capture[i]));
  EXPECT_LT(tail, 1e-6) << what << ": audio after the end";
}

}  // namespace

TEST(AudioTypes, EveryTypePlaysLikeFfmpegDecodesIt) {
  tw__engine en;
  ASSERT_EQ(en.made, S_OK);
  struct item {
    std::string name, file;
    int frame;
  };
  std::vector<item> items;
  for (const row& r : kRows) {
    std::string file = tw__fixture(std::string("tone.") + r.ext, chirp(r.rate, r.channels) + r.encode + " {out}");
    if (file.empty()) {
      ADD_FAILURE() << "ffmpeg could not make the ." << r.ext << " fixture";
      continue;
    }
    items.push_back({r.ext, file, r.frame});
  }
  // An MP3 without the Xing header gives no exact duration: it is found by scanning the packets.
  std::string nox = tw__fixture("noxing.mp3", chirp(44100, 2) + "-c:a libmp3lame -b:a 128k -write_xing 0 -f mp3 {out}");
  items.push_back({"mp3 without header", nox, 1152});
  // A film: the best audio stream plays and the picture is left alone.
  std::string film = tw__fixture("film.mp4", chirp(44100, 2) +
                                                 "-f lavfi -i 'testsrc=size=64x48:rate=10:d=2' -map 1:v -map 0:a "
                                                 "-c:v mpeg4 -c:a aac -b:a 128k -f mp4 {out}");
  if (film.empty())
    ADD_FAILURE() << "ffmpeg could not make the film fixture";
  else
    items.push_back({"mp4 with video", film, 1024});
  std::string amb = ambfile();
  if (amb.empty())
    ADD_FAILURE() << "sox could not make the .amb fixture";
  else
    items.push_back({"amb", amb, 1});
  items.push_back({"amr", amrfile(), 160});

  for (const item& it : items) {
    SCOPED_TRACE(it.name);
    played p = playthrough(en, it.file);
    EXPECT_TRUE(p.ended) << it.name << ": never ended";
    int rate = 0;
    double exact = tw__decodedseconds(it.file, rate);
    ASSERT_GT(rate, 0);
    EXPECT_NEAR(p.duration, exact, (double)it.frame / rate + 1e-6) << it.name << ": duration";
    EXPECT_DOUBLE_EQ(p.endposition, p.duration) << it.name << ": position at the end";
    expectsameaudio(p, it.file, it.name.c_str());
  }
  EXPECT_TRUE(en.notify.offmain) << "events come from the stream thread";
  EXPECT_GE(en.notify.ended.load(), (int)items.size());
}
