// The front end: unit life and information, the type table, the engine choice, and position, seek
// and length over an MCI engine whose platform side is a fake (so lengths and positions are the
// test's own), plus the names from outside that must never reach a decoder.
#include "sndtest.h"
#include "wendroot/track.h"

namespace {

class Front : public SndTest {
 protected:
  Front() {
    fakewinmm = true;
    hidemf = true;  // every playable type goes to MCI
  }
  std::string dir = tw__testdir("snd_front");
};

class FrontReal : public SndTest {
 protected:
  std::string dir = tw__testdir("snd_frontreal");
};

}  // namespace

TEST_F(Front, UnitLifeAndInformation) {
  struct {
    const char* key;
    const char* value;
  } rows[] = {{"wendsnd.ver", "4.00.9930"}, {"WendSnd.Date", "22nov2026"}, {"wendsnd.name", "Sound"},
              {"wendsnd.Name ", ""},        {"wendsnd.", ""},              {"wendsn.ver", ""},
              {"sound.ver", ""}};
  for (auto& r : rows) EXPECT_EQ(snd__unitinfo(r.key), r.value) << r.key;

  EXPECT_TRUE(snd__isready());
  EXPECT_FALSE(snd__mfavailable()) << "the media engine's start-up is hidden";
  snd__stop();
  EXPECT_EQ(snd__state(), snd__statestopped);
  snd__start();  // once only: the unit does not come back
  EXPECT_EQ(snd__state(), snd__statestopped);
  EXPECT_FALSE(snd__open(snd__placeholder(dir, "a.wav")));
  EXPECT_EQ(snd__position(), 0);
  EXPECT_EQ(snd__length(), 0);
  EXPECT_FALSE(snd__seek(10));
  EXPECT_FALSE(snd__ready());
  EXPECT_EQ(snd__mciifany(), nullptr) << "nothing is made after the unit stopped";
  EXPECT_EQ(snd__mediaifany(), nullptr);
  EXPECT_EQ(snd__mci(), nullptr);
}

TEST_F(Front, TheTypeTable) {
  const char* order[] = {"ac3", "aac", "adt", "adts", "aiff", "aif", "alac", "amb", "amr",
                         "au",  "flac", "mpa", "mp2", "mp3",  "mp4", "m4a", "m4r", "oga",
                         "ogg", "opus", "snd", "wav", "wma",  "3gp", "3g2"};
  std::string ext = "x";
  for (int32_t i = 0; i < snd__typecount; ++i) {
    ASSERT_TRUE(snd__filetype(i, ext));
    EXPECT_EQ(ext, order[i]);
  }
  EXPECT_FALSE(snd__filetype(25, ext));
  EXPECT_EQ(ext, "");
  EXPECT_FALSE(snd__filetype(-1, ext));

  struct {
    const char* name;
    bool found, mci, mf;
  } rows[] = {{"x.MP3", true, true, true},          {"x.mp3?v=2", true, true, true},
              {"C:\\a.b\\song.Aif", true, true, false}, {"song.ogg", true, false, true},
              {"song.snd", true, true, false},       {"noext", false, false, false},
              {"C:\\dir.mp3\\noext", false, false, false}, {"Track01.cda", false, false, false},
              {"s.mid", false, false, false},        {"x.mp3.txt", false, false, false}};
  for (auto& r : rows) {
    bool mci = !r.mci, mf = !r.mf;
    EXPECT_EQ(snd__typeinfo(r.name, mci, mf), r.found) << r.name;
    EXPECT_EQ(mci, r.mci) << r.name;
    EXPECT_EQ(mf, r.mf) << r.name;
  }
}

TEST_F(Front, EngineChoicePositionAndSeeks) {
  auto& f = snd__fake();
  f.length = 200004;  // whole tens: 200,000 ms
  const std::string wav = snd__placeholder(dir, "long.wav");
  ASSERT_TRUE(snd__open(wav));
  EXPECT_EQ(snd__enginekind(), 1);
  EXPECT_EQ(snd__enginename(), "Media Control Interface ( MCI )");
  EXPECT_TRUE(snd__isplaying());
  EXPECT_EQ(snd__length(), 200000);
  EXPECT_EQ(snd__filesize(), 11);
  EXPECT_EQ(snd__filename(), wav);
  EXPECT_EQ(snd__lasterror(), "");

  // Percent seeks: the target shows at once, while the engine's timer has not yet carried it out.
  struct {
    double percent;
    int32_t target;
  } rows[] = {{150, 199999}, {-5, 0}, {std::nan(""), 0}, {50, 100000}, {0.0005, 1}, {0.00025, 0}};
  for (auto& r : rows) {
    ASSERT_TRUE(snd__seekpercent(r.percent));
    EXPECT_TRUE(snd__seekpending());
    EXPECT_EQ(snd__position(), r.target) << r.percent;
  }
  const size_t before = f.sent.size();
  // The engine's timer: stop, then play from the target.
  ASSERT_TRUE(waitfor([] { return !snd__seekpending(); }, 30));
  ASSERT_GE(f.sent.size(), before + 2);
  EXPECT_EQ(f.sent[f.sent.size() - 2].msg, MCI_STOP);
  EXPECT_EQ(f.sent.back().msg, MCI_PLAY);
  EXPECT_EQ(f.sent.back().from, 0u);
  EXPECT_FALSE(snd__seekpending());

  // A seek past the end plays from the last millisecond.
  ASSERT_TRUE(snd__seek(250000));
  EXPECT_EQ(snd__position(), 200000) << "the kept position, within the length";
  ASSERT_TRUE(waitfor([] { return !snd__seekpending(); }, 30));
  EXPECT_EQ(f.sent.back().from, 199999u);
  ASSERT_TRUE(snd__seek(-5));
  EXPECT_EQ(snd__position(), 0);
  ASSERT_TRUE(waitfor([] { return !snd__seekpending(); }, 30));

  // The live position, then the position at the moment of closing.
  f.position = 1234;
  EXPECT_EQ(snd__position(), 1234);
  snd__close();
  EXPECT_FALSE(snd__isplaying());
  EXPECT_EQ(snd__position(), 1234);
  EXPECT_EQ(snd__length(), 200000) << "a close keeps the file's facts";
  EXPECT_EQ(snd__enginekind(), 0) << "offline once closed";
}

TEST_F(Front, AFailedOpenLeavesNothingOpenAndKeepsTheReason) {
  ASSERT_TRUE(snd__open(snd__placeholder(dir, "good.wav")));
  snd__fake().position = 500;
  struct {
    std::string name;
    const char* error;
  } rows[] = {{plat__pathtowin(dir + "/missing.wav"), "File not found"},
              {snd__placeholder(dir, "song.ogg"), "Task failed"},  // the media engine is not there
              {"noext", "Unknown format"},
              {snd__placeholder(dir, "Track01.cda"), "Unknown format"}};
  for (auto& r : rows) {
    ASSERT_TRUE(snd__open(snd__placeholder(dir, "good.wav")));
    EXPECT_FALSE(snd__open(r.name)) << r.name;
    EXPECT_EQ(snd__lasterror(), r.error) << r.name;
    EXPECT_FALSE(snd__isplaying());
    EXPECT_EQ(snd__length(), 0);
    EXPECT_EQ(snd__position(), 0);
    EXPECT_EQ(snd__filesize(), 0);
    EXPECT_EQ(snd__filename(), "");
    EXPECT_FALSE(snd__mci()->isopen());
    EXPECT_EQ(snd__enginekind(), 0);
    EXPECT_TRUE(snd__seekpercent(50));
    EXPECT_EQ(snd__position(), 0) << "no file: every percentage is 0";
  }
  // The device refused: the MCI engine's reason.
  snd__fake().openresult = MCIERR_INVALID_FILE;
  EXPECT_FALSE(snd__open(snd__placeholder(dir, "bad.wav")));
  EXPECT_EQ(snd__lasterror(), "Task failed");
  EXPECT_EQ(snd__fake().count(MCI_CLOSE), snd__fake().count(MCI_OPEN) - 1) << "every opened device was closed";
}

TEST_F(Front, EnginesAreFreedAtTheStopAndCounted) {
  const int32_t before = track__count(snd__trackengine);
  ASSERT_TRUE(snd__open(snd__placeholder(dir, "a.au")));
  EXPECT_EQ(track__count(snd__trackengine), before + 1);
  EXPECT_FALSE(snd__ready() && snd__mediaifany()) << "no media engine was needed";
  snd__stop();
  EXPECT_EQ(track__count(snd__trackengine), before);
  EXPECT_GE(snd__fake().count(MCI_CLOSE), 1) << "the playing device was closed";
  EXPECT_FALSE(snd__isplaying());
}

TEST_F(Front, HiddenWindowHooksAnswerNothing) {
  EXPECT_EQ(snd__onmediaevent(1030, 5, 0), 0);
  EXPECT_EQ(snd__onmcinotify(1026, 1, 0), 0);
  EXPECT_EQ(snd__onwavemessage(1027, 957, 0), 0);
  ASSERT_TRUE(snd__open(snd__placeholder(dir, "a.wav")));
  EXPECT_EQ(snd__onmcinotify(1026, 1, 0), 0);
  EXPECT_TRUE(snd__midiidle()) << "no sequencer yet";
  EXPECT_FALSE(snd__hasmidiengine()) << "none is made by asking";
  ASSERT_NE(snd__midi(), nullptr) << "made on first use";
  EXPECT_TRUE(snd__hasmidiengine());
  EXPECT_TRUE(snd__midiidle()) << "nothing plays: stopped and closed at once";
}

// Names from playlists, drops and the clipboard that point at other machines, devices or the
// decoder's own protocols fail as missing files, through the real platform.
TEST_F(FrontReal, NamesThatAreNotFilesHereAreNotFound) {
  tw__writeall(dir + "/a.mp3", "not really");
  const std::string here = plat__pathtowin(dir + "/a.mp3");
  const char* names[] = {"\\\\host\\share\\a.mp3", "\\\\?\\C:\\a.mp3", "\\\\.\\pipe\\a.mp3", "//host/share/a.mp3",
                         "concat:a.mp3|b.mp3",      "pipe:a.mp3",      "fd:3.mp3",           "data:audio/mp3,AAAA.mp3",
                         "subfile,,start,0,end,10,,:a.mp3", "file:a.mp3", "http://example.invalid/a.mp3"};
  for (const char* n : names) {
    EXPECT_FALSE(snd__open(n)) << n;
    EXPECT_EQ(snd__lasterror(), "File not found") << n;
  }
  EXPECT_FALSE(snd__open("concat:" + here + "|" + here));
  EXPECT_EQ(snd__lasterror(), "File not found");
}

// A seek wakes the engine's resting timer for good: the idle loop's next turn stays within the
// tick even when the loop wakes first for something else.
TEST_F(Front, ASeekEndsTheEnginesRestAtOnce) {
  snd__fake().length = 200004;
  ASSERT_TRUE(snd__open(snd__placeholder(dir, "rest.wav")));
  // With nothing to carry out the engine's timer rests: the loop's next turn is only the GUI's
  // own checks, seconds away.
  ASSERT_TRUE(waitfor([] { return gui__timerturn() - time__ms64() > 500; }, 30));
  ASSERT_TRUE(snd__seek(0));
  // The loop wakes for another reason before the tick is due.
  gui__runtimers();
  EXPECT_TRUE(!snd__seekpending() || gui__timerturn() - time__ms64() <= 100)
      << "the next turn is " << gui__timerturn() - time__ms64() << " ms away";
  ASSERT_TRUE(waitfor([] { return !snd__seekpending(); }, 30));
}
