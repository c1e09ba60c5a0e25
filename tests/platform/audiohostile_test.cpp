// Names and files from playlists, drops and the clipboard reach the media engine and MCI. Protocol
// prefixes, playlists and concat lists dressed as MP3s, FIFOs, cut-off and random files must fail
// cleanly (or, cut off after real audio, play what is there and end), and nothing but the named
// file may be opened: an inotify watch on the file the hostile inputs point at proves it.
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "audio_testutil.h"
#include "platform/audio/audio_stream.h"
#include "platform/winmm/winmm_audio.h"

namespace {

std::string dir() {
  std::string d = tw__audiodir() + "/hostile";
  ::mkdir(d.c_str(), 0755);
  return d;
}

std::string write(const std::string& name, const std::string& bytes) {
  std::string p = dir() + "/" + name;
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
  return p;
}

std::string readall(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Counts opens of one file while alive.
struct openwatch {
  int fd = -1;
  explicit openwatch(const std::string& path) {
    fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd >= 0) inotify_add_watch(fd, path.c_str(), IN_OPEN | IN_ACCESS);
  }
  ~openwatch() {
    if (fd >= 0) ::close(fd);
  }
  int events() {
    int n = 0;
    alignas(inotify_event) char buf[4096];
    for (;;) {
      ssize_t r = ::read(fd, buf, sizeof buf);
      if (r <= 0) break;
      for (char* p = buf; p < buf + r; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len) ++n;
    }
    return n;
  }
};

MCIERROR mciopen(const std::string& win, MCIDEVICEID& id) {
  MCI_OPEN_PARMSA op{};
  op.lpstrElementName = win.c_str();
  MCIERROR r = winmm::mciSendCommandA(0, MCI_OPEN, MCI_WAIT | MCI_OPEN_ELEMENT, (DWORD_PTR)&op);
  id = op.wDeviceID;
  return r;
}

}  // namespace

TEST(AudioHostile, NamesAndFilesThatPointElsewhereFailAndOpenNothingElse) {
  dir();
  // The file every hostile input points at: a valid tone that plays if anything follows a reference.
  std::string secret = tw__fixture("hostile/secret.wav",
                                   "ffmpeg -nostdin -y -v error -f lavfi -i 'sine=f=440:d=1:r=8000' -f wav {out}");
  ASSERT_FALSE(secret.empty());
  std::string mp3 = tw__fixture("hostile/good.mp3",
                                "ffmpeg -nostdin -y -v error -f lavfi -i 'sine=f=440:d=2' -c:a libmp3lame -f mp3 {out}");
  std::string flac = tw__fixture("hostile/good.flac",
                                 "ffmpeg -nostdin -y -v error -f lavfi -i 'sine=f=440:d=2' -c:a flac -f flac {out}");
  ASSERT_FALSE(mp3.empty() || flac.empty());

  std::string hls = write("playlist.mp3", "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXTINF:1.0,\n" + secret +
                                              "\n#EXTINF:1.0,\nfile://" + secret + "\n#EXT-X-ENDLIST\n");
  std::string concat = write("list.mp3", "ffconcat version 1.0\nfile '" + secret + "'\nfile 'secret.wav'\n");
  std::string fifo = dir() + "/fifo.mp3";
  ::unlink(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string random;
  uint32_t x = 99;
  for (int i = 0; i < 20000; ++i) {
    x = x * 1664525u + 1013904223u;
    random.push_back((char)(x >> 24));
  }
  std::string rnd = write("random.mp3", random);
  std::string headonly = write("head.flac", readall(flac).substr(0, 200));
  std::string empty = write("empty.mp3", "");

  struct name {
    const char* what;
    std::string win;
  } names[] = {
      {"concat prefix", "concat:" + secret + "|" + secret},
      {"pipe prefix", "pipe:0"},
      {"data prefix", "data:audio/wav;base64,UklGRiQAAABXQVZF"},
      {"subfile prefix", "subfile,,start,0,end,0,,:" + secret},
      {"file prefix", "file:" + secret},
      {"HLS playlist as .mp3", plat__pathtowin(hls)},
      {"concat list as .mp3", plat__pathtowin(concat)},
      {"FIFO", plat__pathtowin(fifo)},
      {"random bytes", plat__pathtowin(rnd)},
      {"FLAC header only", plat__pathtowin(headonly)},
      {"empty file", plat__pathtowin(empty)},
      {"network name", "\\\\server\\share\\a.mp3"},
      {"device name", "\\\\.\\pipe\\a.mp3"},
  };
  tw__engine en;
  ASSERT_EQ(en.made, S_OK);
  openwatch watch(secret);
  for (auto& n : names) {
    SCOPED_TRACE(n.what);
    // Failing costs little work (processor time of this thread, which the machine's load does not
    // stretch) and never waits on anything for long (a generous ceiling on the clock).
    auto t0 = std::chrono::steady_clock::now();
    const double cpu0 = tw__threadcpu();
    BSTR b = tw__bstr(n.win);
    EXPECT_NE(en.e->SetSource(b), S_OK) << n.what;
    oleaut32::SysFreeString(b);
    EXPECT_EQ(en.e->GetReadyState(), MF_MEDIA_ENGINE_READY_HAVE_NOTHING);
    EXPECT_TRUE(std::isnan(en.e->GetDuration()));
    MCIDEVICEID id = 0;
    EXPECT_NE(mciopen(n.win, id), 0u) << n.what;
    EXPECT_LT(tw__threadcpu() - cpu0, 1.0) << n.what << " worked long to fail";
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(30)) << n.what << " waited long to fail";
    EXPECT_EQ(watch.events(), 0) << n.what << " opened the file it names inside";
  }
  EXPECT_EQ(plat__mcidevicecount(), 0);

  // The watch sees opens: the named file itself is opened.
  BSTR b = tw__bstr(plat__pathtowin(secret));
  EXPECT_EQ(en.e->SetSource(b), S_OK);
  oleaut32::SysFreeString(b);
  EXPECT_GT(watch.events(), 0);
}

TEST(AudioHostile, FilesCutOffAfterRealAudioPlayWhatIsThereAndEnd) {
  dir();
  std::string mp3 = tw__fixture("hostile/good.mp3",
                                "ffmpeg -nostdin -y -v error -f lavfi -i 'sine=f=440:d=2' -c:a libmp3lame -f mp3 {out}");
  std::string flac = tw__fixture("hostile/good.flac",
                                 "ffmpeg -nostdin -y -v error -f lavfi -i 'sine=f=440:d=2' -c:a flac -f flac {out}");
  ASSERT_FALSE(mp3.empty() || flac.empty());
  tw__engine en;
  ASSERT_EQ(en.made, S_OK);
  for (const std::string& src : {mp3, flac}) {
    std::string whole = readall(src);
    std::string ext = src.substr(src.rfind('.') + 1);
    std::string cut = write("cut." + ext, whole.substr(0, whole.size() / 2));
    // Damage in the middle: the decoder passes over it and the file still plays to its end.
    std::string damaged = whole;
    for (size_t i = whole.size() / 2; i < whole.size() / 2 + 3000 && i < whole.size(); ++i) damaged[i] = (char)(i * 37);
    std::string bad = write("damaged." + ext, damaged);
    SCOPED_TRACE(src);
    std::unique_ptr<audio::stream> s;
    ASSERT_EQ(audio::stream::open(bad, 48000, s), audio::openresult::ok);
    double decoded = (double)s->decodeall() / 48000;
    double ffmpegs = (double)tw__reference(bad).size() / 2 / 48000;
    EXPECT_GE(decoded, ffmpegs - 0.1) << "decoding stops at the damage, where ffmpeg's goes on";
    ASSERT_EQ(en.open(bad), S_OK);
    double d = en.e->GetDuration();
    EXPECT_EQ(en.e->SetCurrentTime(d * 0.4), S_OK);  // just before the damage
    EXPECT_EQ(en.e->Play(), S_OK);
    EXPECT_TRUE(tw__engine::waitfor([&] { return en.e->IsEnded() != FALSE; }, 30));
    EXPECT_DOUBLE_EQ(en.e->GetCurrentTime(), d);

    ASSERT_EQ(en.open(cut), S_OK);
    d = en.e->GetDuration();
    EXPECT_GT(d, 0.5);
    EXPECT_EQ(en.e->SetCurrentTime(d * 0.9), S_OK);  // past the audio that is there
    EXPECT_EQ(en.e->Play(), S_OK);
    EXPECT_TRUE(tw__engine::waitfor([&] { return en.e->IsEnded() != FALSE; }, 30));
    EXPECT_DOUBLE_EQ(en.e->GetCurrentTime(), d) << "the end is the end, even of a cut-off file";
  }
}
