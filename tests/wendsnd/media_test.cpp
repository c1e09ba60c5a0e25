// The media engine: its conversions, a start-up failure that is never retried, closing, damaged
// files, the source string's release, and the events its notification object posts to the hidden
// window.
#include <dirent.h>

#include <chrono>

#include "../platform/audio_testutil.h"
#include "sndtest.h"
#include "wendshell/wproc.h"

namespace {

class Media : public SndTest {
 protected:
  std::string dir = tw__testdir("snd_media");
  // A short tone made by ffmpeg.
  std::string tone(const std::string& name, const std::string& codec) {
    const std::string p = dir + "/" + name;
    tw__capture("ffmpeg -nostdin -y -v error -f lavfi -i 'sine=f=440:d=0.5' " + codec + " '" + p + "' 2>&1");
    return plat__pathtowin(p);
  }
};

// Entries of a /proc folder of this process (threads, descriptors).
int entries(const char* dir) {
  int n = 0;
  if (DIR* d = opendir(dir)) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

class MediaNoStart : public SndTest {
 protected:
  MediaNoStart() { failingmf = true; }
  std::string dir = tw__testdir("snd_medianostart");
};

}  // namespace

TEST(MediaConversions, SecondsAndMilliseconds) {
  struct {
    double s;
    int32_t ms;
  } rows[] = {{-1, 0},           {std::nan(""), 0}, {0.0625, 62},        {0.1875, 188}, {1.5, 1500},
              {3000000, 2147483000}, {2147483.0, 2147483000}, {2147483.5, 2147483000}, {-0.0, 0}};
  for (auto& r : rows) EXPECT_EQ(snd__secondstoms(r.s), r.ms) << r.s;
  EXPECT_EQ(snd__mstoseconds(-5), 0.0);
  EXPECT_DOUBLE_EQ(snd__mstoseconds(1500), 1.5);
}

TEST_F(MediaNoStart, AFailedStartIsNeverRetried) {
  tw__writeall(dir + "/a.mp3", "x");
  const std::string name = plat__pathtowin(dir + "/a.mp3");
  std::string error;
  tme* e = snd__media();
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(e->open(name, error));
    EXPECT_EQ(error, "Task failed");
    EXPECT_FALSE(e->isopen());
    EXPECT_FALSE(e->busyopening());
  }
  EXPECT_EQ(sndfake::mfstartups(), 1);
  EXPECT_EQ(e->startstatus(), tme::startfailed);
  // Through the front end a type MCI also plays goes there instead.
  EXPECT_FALSE(snd__open(name)) << "not a real file";
  EXPECT_EQ(sndfake::mfstartups(), 1);
}

TEST_F(Media, OpenPlayCloseAndCloseAgain) {
  const std::string wav = tone("tone.wav", "-f wav");
  std::string error;
  tme* e = snd__media();
  ASSERT_TRUE(e->open(wav, error)) << error;
  EXPECT_EQ(e->playstate(), tsndengine::playingstate);
  EXPECT_EQ(e->length(), 500);
  EXPECT_TRUE(e->hasengine());
  EXPECT_TRUE(e->close());
  EXPECT_FALSE(e->close()) << "the second close has nothing to close";
  EXPECT_FALSE(e->hasengine()) << "every close shuts the platform engine down";
  EXPECT_EQ(e->position(), 0);
  // The next open starts everything again.
  ASSERT_TRUE(e->open(wav, error)) << error;
  EXPECT_TRUE(e->hasengine());
  // A seek made while closed is dropped by the next tick.
  e->close();
  e->seek(100);
  ASSERT_TRUE(waitfor([&] { return !e->seekpending(); }, 30));
}

// A damaged file fails quickly: little work (processor time of this thread, which other load on
// the machine does not stretch) and no long wait (a generous ceiling on the clock).
TEST_F(Media, DamagedFilesFailQuickly) {
  std::string good = dir + "/good.mp3";
  tw__capture("ffmpeg -nostdin -y -v error -f lavfi -i 'sine=f=440:d=3' -c:a libmp3lame '" + good + "' 2>&1");
  std::string bytes = tw__readall(good);
  ASSERT_GT(bytes.size(), 1000u);
  std::string noise(bytes.size(), '\0');
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = (char)(i * 131 + (i >> 7));
  tw__writeall(dir + "/noise.mp3", noise);
  tw__writeall(dir + "/empty.mp3", "");
  tw__writeall(dir + "/header.mp3", bytes.substr(0, 200));
  for (const char* n : {"noise.mp3", "empty.mp3", "header.mp3"}) {
    const auto t0 = std::chrono::steady_clock::now();
    const double cpu0 = tw__threadcpu();
    EXPECT_FALSE(snd__open(plat__pathtowin(dir + "/" + n))) << n;
    EXPECT_LT(tw__threadcpu() - cpu0, 1.0) << n << " worked long to fail";
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(took, 30.0) << n << " waited long to fail";
    EXPECT_FALSE(snd__isplaying());
    EXPECT_EQ(snd__length(), 0);
    EXPECT_EQ(snd__lasterror(), "Task failed") << n << ": both engines refused it";
  }
}

// The media engine's events arrive from its own threads as message 1030 to the hidden window,
// whose handler ignores them.
TEST_F(Media, EventsReachTheHiddenWindow) {
  const std::string wav = tone("events.wav", "-f wav");
  twproc* w = app__getwproc();
  ASSERT_NE(w, nullptr);
  app__hooktable t = app__gethooks();
  snd__installhooks(t);
  app__sethooks(t);
  const int32_t before = app__wproccount();
  ASSERT_TRUE(snd__open(wav));
  EXPECT_EQ(snd__enginekind(), 2);
  EXPECT_EQ(snd__enginename(), "Windows Media Foundation ( MF )");
  EXPECT_TRUE(snd__deviceonline());
  EXPECT_TRUE(waitfor([&] { return app__wproccount() >= before + 2; }, 30)) << "metadata and can-play events";
  snd__close();
  EXPECT_FALSE(snd__deviceonline());
  app__sethooks(app__defaulthooks());
}

// Every open starts the platform's media engine afresh and every close shuts it down: many files
// in a row leave no thread, descriptor or memory behind (the leak checker watches this program),
// and a level meter cached at the first file still reads at the last.
TEST_F(Media, ManyFilesInARowLeaveNothingBehind) {
  const std::string p = dir + "/cycle.wav";
  tw__capture("ffmpeg -nostdin -y -v error -f lavfi -i 'aevalsrc=0.5*sin(2*PI*440*t)|0.5*sin(2*PI*440*t):s=44100:d=3' '" +
              p + "' 2>&1");
  const std::string wav = plat__pathtowin(p);
  double l = 0, r = 0;
  ASSERT_TRUE(snd__peaks(l, r));
  const int threads = entries("/proc/self/task"), fds = entries("/proc/self/fd");
  for (int i = 0; i < 30; ++i) {
    ASSERT_TRUE(snd__open(wav)) << i << ": " << snd__lasterror();
    ASSERT_EQ(snd__enginekind(), 2);
    if (i == 29) {
      EXPECT_TRUE(waitfor([&] { return snd__peaks(l, r) && l > 0.3; }, 30)) << "the first file's meter hears the last";
    }
    snd__close();
  }
  EXPECT_EQ(snd__meterscached(), 1);
  // The output device and the helper that closes it may stay; nothing per file does.
  EXPECT_TRUE(waitfor([&] { return entries("/proc/self/task") <= threads + 2; }, 30))
      << entries("/proc/self/task") << " threads, " << threads << " before";
  EXPECT_LE(entries("/proc/self/fd"), fds + 2);
}
