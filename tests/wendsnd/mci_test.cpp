// The MCI engine against a fake MCI that records every command: CD tracks, the length rounding
// and wait, the track start, seeks carried out by the timer, and closing; then the real platform's
// honest answer for a CD drive.
#include "sndtest.h"

namespace {

class Mci : public SndTest {
 protected:
  Mci() { fakewinmm = true; }
  std::string dir = tw__testdir("snd_mci");
  tmm* engine() { return snd__mci(); }
};

class MciReal : public SndTest {
 protected:
  std::string dir = tw__testdir("snd_mcireal");
};

}  // namespace

TEST_F(Mci, CdTracksOpenTheCdDeviceForTheirTrackAndCountFromItsStart) {
  auto& f = snd__fake();
  f.trackstart = 60000;
  f.length = 123456;
  const std::string name = snd__placeholder(dir, "Track07.cda");
  std::string error;
  ASSERT_TRUE(engine()->open(name, error));
  ASSERT_GE(f.sent.size(), 4u);
  const auto& open = f.sent[0];
  EXPECT_EQ(open.msg, MCI_OPEN);
  EXPECT_EQ(open.device, 0u);
  EXPECT_EQ(open.flags, MCI_WAIT | MCI_OPEN_ELEMENT | MCI_OPEN_TYPE);
  EXPECT_EQ(open.type, "CDAudio");
  EXPECT_EQ(open.element, name);
  EXPECT_EQ(f.sent[1].msg, MCI_SET);
  EXPECT_EQ(f.sent[2].item, MCI_STATUS_LENGTH);
  EXPECT_EQ(f.sent[2].track, 7u);
  EXPECT_EQ(engine()->tracknumber(), 7);
  EXPECT_TRUE(engine()->iscdtrack());
  EXPECT_EQ(engine()->length(), 123450) << "whole tens of milliseconds";
  EXPECT_EQ(engine()->trackstartms(), 60000);
  EXPECT_EQ(f.sent.back().msg, MCI_PLAY);
  EXPECT_EQ(f.sent.back().flags, MCI_FROM) << "played from the track's start, neither waited for nor notified";
  EXPECT_EQ(f.sent.back().from, 60000u);
  f.position = 61000;
  EXPECT_EQ(engine()->position(), 1000);
  f.position = 10;
  EXPECT_EQ(engine()->position(), 0);

  // A seek to the length plays from its last millisecond, counted from the track's start.
  engine()->seek(123450);
  ASSERT_TRUE(waitfor([&] { return !engine()->seekpending(); }, 30));
  EXPECT_EQ(f.sent.back().from, 60000u + 123449u);
  EXPECT_EQ(f.sent[f.sent.size() - 2].msg, MCI_STOP);

  EXPECT_TRUE(engine()->close());
  EXPECT_FALSE(engine()->close()) << "closing twice";
  EXPECT_EQ(f.count(MCI_CLOSE), 1);
}

TEST_F(Mci, TrackNumbersAndPlainFiles) {
  struct {
    const char* name;
    int32_t track;
  } rows[] = {{"TrackAB.cda", 1}, {"T12.CDA", 12}, {"x00.cda", 1}, {"a.wav", 1}};
  for (auto& r : rows) {
    engine()->close();
    snd__fake().sent.clear();
    std::string error;
    ASSERT_TRUE(engine()->open(snd__placeholder(dir, r.name), error)) << r.name;
    EXPECT_EQ(engine()->tracknumber(), r.track) << r.name;
    const bool cd = std::string(r.name).find(".cda") != std::string::npos ||
                    std::string(r.name).find(".CDA") != std::string::npos;
    EXPECT_EQ(snd__fake().sent[0].type, cd ? "CDAudio" : "") << r.name;
    EXPECT_EQ(snd__fake().sent[0].flags, MCI_WAIT | MCI_OPEN_ELEMENT | (cd ? MCI_OPEN_TYPE : 0u)) << r.name;
    // A plain file's device has no tracks: it plays from where it stands.
    if (!cd) {
      EXPECT_EQ(snd__fake().sent.back().flags, 0u);
    }
  }
}

TEST_F(Mci, ALengthThatNeverComesFailsAfterFiveSecondsWithoutSpinning) {
  auto& f = snd__fake();
  f.length = 0;
  f.clockstep = 1000 * 10000;  // every look at the length moves the fake clock by a second
  plat__testsetcounter(500000LL * 10000);
  std::string error;
  EXPECT_FALSE(engine()->open(snd__placeholder(dir, "silent.wav"), error));
  EXPECT_EQ(error, "Unexpected error");
  const int looks = [&] {
    int n = 0;
    for (auto& c : f.sent) n += c.msg == MCI_STATUS && c.item == MCI_STATUS_LENGTH;
    return n;
  }();
  EXPECT_GE(looks, 5);
  EXPECT_LE(looks, 7) << "gave up once the five seconds had passed";
  EXPECT_EQ(f.sent[f.sent.size() - 2].msg, MCI_STOP);
  EXPECT_EQ(f.sent.back().msg, MCI_CLOSE);
  EXPECT_FALSE(engine()->isopen());
  EXPECT_FALSE(engine()->busyopening());

  f = snd__fakewinmm{};
  f.openresult = MCIERR_DEVICE_NOT_INSTALLED;
  EXPECT_FALSE(engine()->open(snd__placeholder(dir, "x.wav"), error));
  EXPECT_EQ(error, "Task failed");
  EXPECT_FALSE(engine()->open(plat__pathtowin(dir + "/none.wav"), error));
  EXPECT_EQ(error, "File not found");
}

TEST_F(Mci, ASeekMadeWhileClosedIsDropped) {
  engine()->seek(400);
  EXPECT_TRUE(engine()->seekpending());
  ASSERT_TRUE(waitfor([&] { return !engine()->seekpending(); }, 30));
  EXPECT_TRUE(snd__fake().sent.empty()) << "nothing was sent for it";
  engine()->seek(-5);
  EXPECT_FALSE(engine()->seekpending());
}

// The engine rests a day between seeks. A seek made after the clock stepped back (the cached
// clock still at the old time) is carried out within the engine's tick, not once the clock is back.
TEST_F(Mci, ASeekAfterTheClockSteppedBackIsNotHeldBack) {
  auto turns = [](int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      plat__testadvancecounter(10 * 10000);
      pump();
    }
  };
  plat__testsetcounter(500000LL * 10000);
  turns(20);  // the engine's timer went to its rest
  plat__testsetcounter(100000LL * 10000);
  engine()->seek(400);
  ASSERT_TRUE(engine()->seekpending());
  turns(100);
  EXPECT_FALSE(engine()->seekpending()) << "still pending one second after the seek";
}

// The platform has no CD drive: the CD device is refused honestly, and the engine says so.
TEST_F(MciReal, TheRealPlatformRefusesTheCdDevice) {
  std::string error;
  EXPECT_FALSE(snd__mci()->open(snd__placeholder(dir, "Track02.cda"), error));
  EXPECT_EQ(error, "Task failed");
  EXPECT_FALSE(snd__mci()->isopen());
}
