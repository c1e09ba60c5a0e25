// The sequencer's song store and file reader: hand-built files for timing, tempo maps, the RIFF
// wrapper, rejects, trailing silence, running status and the track limit; files no reader here can
// loop on or read past; and files made by csvmidi and abc2midi read as midicsv reads them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/testutil.h"
#include "wendroot/str.h"
#include "wendsnd/midiseq.h"
#include "wendwin/wendwin.h"

namespace {

std::string be(uint32_t v, int bytes) {
  std::string s;
  for (int i = bytes - 1; i >= 0; --i) s += (char)(v >> (8 * i) & 0xFF);
  return s;
}
std::string le32(uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += (char)(v >> (8 * i) & 0xFF);
  return s;
}
std::string vlq(uint32_t v) {
  std::string s(1, (char)(v & 0x7F));
  while (v >>= 7) s.insert(s.begin(), (char)(0x80 | (v & 0x7F)));
  return s;
}
std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int x : b) s += (char)x;
  return s;
}
std::string header(int format, int tracks, int division, int length = 6) {
  return "MThd" + be(length, 4) + be(format, 2) + be(tracks, 2) + be(division, 2);
}
std::string track(const std::string& body) { return "MTrk" + be((uint32_t)body.size(), 4) + body; }
std::string ev(uint32_t delta, std::initializer_list<int> b) { return vlq(delta) + bytes(b); }
std::string eot(uint32_t delta = 0) { return ev(delta, {0xFF, 0x2F, 0x00}); }
std::string tempo(uint32_t delta, uint32_t us) { return vlq(delta) + bytes({0xFF, 0x51, 0x03}) + be(us, 3); }

struct ev12 {
  int32_t ms;
  int status, d1, d2;
};

// A song store without the player's thread or timers.
struct Song : ::testing::Test {
  tbasicmidi m;
  static void SetUpTestSuite() { win__apistart(); }
  void SetUp() override {
    snd__clearmiditables();
    m.filedata = str__new();
    m.lyrictext = str__new();
    m.lyricindex = str__new();
  }
  void TearDown() override {
    for (auto& t : m.tracks) str__free(t);
    str__free(m.filedata);
    str__free(m.lyrictext);
    str__free(m.lyricindex);
  }
  void load(const std::string& data, bool trim = false) {
    m.filedata->settext(data);
    m.load(trim);
  }
  std::vector<ev12> events(int t) {
    std::vector<ev12> v;
    int32_t ms;
    uint8_t s, a, b, x;
    for (int i = 0; m.event(t, i, ms, s, a, b, x); ++i) v.push_back({ms, s, a, b});
    return v;
  }
};

}  // namespace

TEST_F(Song, NinetySixTicksAtTheDefaultTempoAreHalfASecond) {
  load(header(0, 1, 96) + track(ev(0, {0x90, 60, 100}) + ev(96, {0x80, 60, 0}) + eot()));
  auto e = events(0);
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].ms, 0);
  EXPECT_EQ(e[1].ms, 500);
  EXPECT_EQ(e[1].status, 0x80);
  EXPECT_EQ(e[2].status, 0xFF);
  EXPECT_EQ(e[2].d1, 0x2F);
  EXPECT_EQ(m.length, 500);
  EXPECT_EQ(m.trackcount, 1);
  EXPECT_EQ(m.format, 0);
  EXPECT_EQ(m.musictracks, 1);
  EXPECT_EQ(m.totalevents, 3);
  EXPECT_EQ(m.totalbytes, 36);
  EXPECT_EQ(m.filedata->len64(), 0) << "the file data is used up";
  // Records: 64-bit microseconds low byte first, then status, data and a zero byte.
  const uint8_t* r = m.tracks[0]->pbytes() + 12;
  EXPECT_EQ(r[0] | r[1] << 8 | r[2] << 16, 500000);
  EXPECT_EQ(r[8], 0x80);
  EXPECT_EQ(r[11], 0);
  // Outside the store: false and zeros.
  int32_t ms = 9;
  uint8_t s = 9, a = 9, b = 9, x = 9;
  EXPECT_FALSE(m.event(0, 3, ms, s, a, b, x));
  EXPECT_FALSE(m.event(256, 0, ms, s, a, b, x));
  EXPECT_FALSE(m.event(5, 0, ms, s, a, b, x));
  EXPECT_FALSE(m.event(0, -1, ms, s, a, b, x));
  EXPECT_EQ(ms + s + a + b + x, 0);
}

TEST_F(Song, LaterTracksFollowTheTempoMapOfTrackZero) {
  // Track 0 halves the quarter note after 96 ticks; tick 192 of track 1 lies at 500 + 250 ms.
  load(header(1, 2, 96) + track(tempo(96, 250000) + eot()) +
       track(ev(192, {0x90, 64, 90}) + ev(96, {0x80, 64, 0}) + eot()));
  auto e = events(1);
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].ms, 750);
  EXPECT_EQ(e[1].ms, 1000);
  EXPECT_EQ(m.length, 1000);
  EXPECT_EQ(m.format, 1);
  EXPECT_EQ(m.musictracks, 1);
  // A tempo event outside track 0 changes nothing, and a tempo meta's length comes from the file.
  load(header(1, 2, 96) + track(eot()) +
       track(vlq(0) + bytes({0xFF, 0x51, 0x04, 0x01, 0x00, 0x00, 0x00}) + ev(96, {0x90, 60, 1}) + eot()));
  e = events(1);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].ms, 500);
  EXPECT_EQ(e[0].status, 0x90);
}

TEST_F(Song, TheRiffWrapperAndRejectedHeaders) {
  const std::string smf = header(0, 1, 96) + track(ev(96, {0x90, 60, 100}) + eot());
  load("RIFF" + le32((uint32_t)smf.size() + 12) + "RMID" + "data" + le32((uint32_t)smf.size()) + smf);
  auto e = events(0);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].ms, 500);
  EXPECT_EQ(m.filesize, (int64_t)smf.size() + 20);
  const std::string bad[] = {
      "RIFF" + le32((uint32_t)smf.size() + 12) + "WAVE" + "data" + le32((uint32_t)smf.size()) + smf,
      "RIFF" + le32((uint32_t)smf.size() + 12) + "RMID" + "fmt " + le32((uint32_t)smf.size()) + smf,
      header(0, 1, 0x8000 | 0x1928) + track(ev(0, {0x90, 60, 100}) + eot()),  // time-code division
      header(3, 1, 96) + track(ev(0, {0x90, 60, 100}) + eot()),
      header(0, 1, 96, 8) + bytes({0, 0}) + track(ev(0, {0x90, 60, 100}) + eot()),
      header(0, 0, 96) + track(ev(0, {0x90, 60, 100}) + eot()),
      "",
      "MThd",
  };
  for (const auto& b : bad) {
    load(b);
    EXPECT_EQ(m.trackcount, 0);
    EXPECT_EQ(m.length, 0);
    EXPECT_EQ(m.format, 0);
    EXPECT_EQ(m.musictracks, 0);
  }
}

TEST_F(Song, TrailingSilenceIsNoPartOfTheSongAndTrimmingKeepsTwoSeconds) {
  load(header(0, 1, 96) + track(ev(0, {0x90, 60, 100}) + ev(96, {0x80, 60, 0}) + eot(960)));
  auto e = events(0);
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[2].ms, 500) << "the end marker sits where the last event was";
  EXPECT_EQ(m.length, 500);
  EXPECT_FALSE(m.trimmed);
  // A controller long after the last note: trimming keeps 2 s after the last sounding event.
  load(header(0, 1, 96) + track(ev(0, {0x90, 60, 100}) + ev(96 * 10, {0xC0, 5}) + eot()), true);
  EXPECT_EQ(m.untrimmedlength, 5000);
  EXPECT_EQ(m.length, 2000);
  EXPECT_TRUE(m.trimmed);
  EXPECT_EQ(snd__midiunit().programs[0xC0], 5);
}

TEST_F(Song, RunningStatusSysexLyricsAndUnknownChunks) {
  const std::string body = ev(0, {0x90, 60, 100}) + ev(48, {62, 100}) + ev(48, {60, 0}) +
                           // a sysex packet, then a continuation packet, each by its length
                           vlq(0) + bytes({0xF0, 0x03, 0x7E, 0x7F, 0x09}) + vlq(0) + bytes({0xF7, 0x02, 0x01, 0xF7}) +
                           ev(0, {62, 0}) +  // running status survives system events
                           vlq(0) + bytes({0xFF, 0x05, 0x03}) + "la!" + eot();
  // An unknown chunk (holding what looks like a track) is passed over whole.
  const std::string inner = track(ev(0, {0x90, 1, 1}) + eot());
  const std::string junk = "XFIH" + be((uint32_t)inner.size(), 4) + inner;
  load(header(0, 1, 96) + junk + track(body));
  auto e = events(0);
  ASSERT_EQ(e.size(), 5u);
  const ev12 want[] = {{0, 0x90, 60, 100}, {250, 0x90, 62, 100}, {500, 0x90, 60, 0}, {500, 0x90, 62, 0}, {500, 0xFF, 0x2F, 0}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(e[i].ms, want[i].ms) << i;
    EXPECT_EQ(e[i].status, want[i].status) << i;
    EXPECT_EQ(e[i].d1, want[i].d1) << i;
    EXPECT_EQ(e[i].d2, want[i].d2) << i;
  }
  ASSERT_EQ(m.lyrictext->text(), "la!");
  ASSERT_EQ(m.lyricindex->len(), 12);
  const uint8_t* li = m.lyricindex->pbytes();
  EXPECT_EQ(li[0] | li[1] << 8, 500);
  EXPECT_EQ(li[8], 3);
}

TEST_F(Song, TwoHundredFiftySevenTracksKeepTheFirst256) {
  std::string data = header(1, 257, 96);
  for (int i = 0; i < 257; ++i) data += track(ev(i, {0x90 | (i & 15), i & 127, 1}) + eot());
  load(data);
  EXPECT_EQ(m.trackcount, 256);
  EXPECT_EQ(m.format, 1) << "reading stopped at the limit counts as complete";
  EXPECT_EQ(m.musictracks, 255);
  EXPECT_EQ(events(255).size(), 2u);
  EXPECT_EQ(m.totalevents, 512);
}

TEST_F(Song, DamagedFilesKeepWhatWasReadAndNeverHang) {
  // A truncated second track: the first stays, the song is incomplete.
  const std::string t1 = track(ev(0, {0x90, 60, 100}) + ev(96, {0x80, 60, 0}) + eot());
  load(header(1, 3, 96) + track(eot()) + t1 + "MTrk" + be(100, 4) + bytes({0x00, 0x90, 0x40}));
  EXPECT_EQ(events(1).size(), 3u);
  EXPECT_EQ(m.length, 500);
  EXPECT_EQ(m.format, 0);
  EXPECT_EQ(m.musictracks, 0);
  // Chunk lengths far past the data, and a huge delta through a long tempo map: bounded work.
  std::string map;
  for (int i = 0; i < 2000; ++i) map += tempo(1, 1 + i * 7);
  const auto start = std::chrono::steady_clock::now();
  load(header(1, 2, 1) + track(map + eot()) + track(ev(0x0FFFFFFF, {0x90, 60, 1}) + ev(0x0FFFFFFF, {0x80, 60, 0}) + eot()));
  EXPECT_EQ(events(1).size(), 3u);
  EXPECT_GT(m.length, 0);
  load(header(0, 1, 96) + "MTrk" + be(0xFFFFFFF0u, 4) + ev(0, {0x90, 60, 100}));
  EXPECT_EQ(events(0).size(), 1u);
  load(header(0, 1, 96) + "XXXX" + be(0xFFFFFFF0u, 4) + track(eot()));
  EXPECT_EQ(m.trackcount, 0);
  // A status-less data byte at the start, unknown status bytes: nothing is stored for them.
  load(header(0, 1, 96) + track(ev(0, {0x40}) + ev(0, {0xF4}) + ev(0, {0x90, 1, 2}) + eot()));
  EXPECT_EQ(events(0).size(), 2u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

// Files made by the Debian tools: csvmidi from a listing written here, abc2midi from a tune; our
// events match midicsv's reading of the same file.
TEST_F(Song, FilesMadeByOutsideToolsReadAsMidicsvReadsThem) {
  if (std::system("command -v csvmidi >/dev/null && command -v midicsv >/dev/null && command -v abc2midi >/dev/null"))
    GTEST_SKIP() << "midicsv and abcmidi are not installed";
  const std::string dir = tw__testdir("midisong");
  // Format 1, 480 per quarter, tempo 600,000 then 300,000 at tick 960 in track 1.
  tw__writeall(dir + "/a.csv",
               "0, 0, Header, 1, 2, 480\n"
               "1, 0, Start_track\n1, 0, Tempo, 600000\n1, 960, Tempo, 300000\n1, 960, End_track\n"
               "2, 0, Start_track\n2, 0, Program_c, 0, 19\n2, 0, Note_on_c, 0, 60, 100\n"
               "2, 480, Note_off_c, 0, 60, 0\n2, 1440, Note_on_c, 0, 67, 90\n2, 1920, Note_off_c, 0, 67, 0\n"
               "2, 1920, End_track\n0, 0, End_of_file\n");
  ASSERT_EQ(std::system(("csvmidi " + dir + "/a.csv " + dir + "/a.mid").c_str()), 0);
  load(tw__readall(dir + "/a.mid"));
  auto e = events(1);
  ASSERT_EQ(e.size(), 6u);
  EXPECT_EQ(e[0].status, 0xC0);
  EXPECT_EQ(e[0].d1, 19);
  EXPECT_EQ(e[2].ms, 600);
  EXPECT_EQ(e[3].ms, 1200 + 300);  // 960 ticks at 600 ms, then 480 at 300 ms
  EXPECT_EQ(e[4].ms, 1800);
  EXPECT_EQ(m.length, 1800);

  tw__writeall(dir + "/t.abc", "X:1\nT:t\nM:4/4\nL:1/8\nQ:1/4=150\nK:G\nGABc dedB|dedB dedB|c2ec B2dB|A2F2 G4|]\n");
  ASSERT_EQ(std::system(("cd " + dir + " && abc2midi t.abc -o t.mid >/dev/null 2>&1").c_str()), 0);
  const std::string csv = tw__capture("midicsv " + dir + "/t.mid");
  int division = 0, ons = 0, offs = 0;
  std::istringstream in(csv);
  for (std::string line; std::getline(in, line);) {
    if (line.find("Header,") != std::string::npos) division = std::atoi(line.substr(line.rfind(',') + 1).c_str());
    if (line.find("Note_on_c") != std::string::npos) {
      const int vel = std::atoi(line.substr(line.rfind(',') + 1).c_str());
      (vel ? ons : offs)++;
    }
    if (line.find("Note_off_c") != std::string::npos) ++offs;
  }
  ASSERT_GT(division, 0);
  load(tw__readall(dir + "/t.mid"));
  int ourons = 0, ouroffs = 0;
  for (int t = 0; t < m.trackcount; ++t)
    for (auto& x : events(t)) {
      if ((x.status & 0xF0) == 0x90 && x.d2) ++ourons;
      if ((x.status & 0xF0) == 0x80 || ((x.status & 0xF0) == 0x90 && !x.d2)) ++ouroffs;
    }
  EXPECT_EQ(ourons, ons);
  EXPECT_EQ(ouroffs, offs);
  EXPECT_EQ(ourons, 25);
  // 32 eighths at 150 quarters a minute: 6.4 s.
  EXPECT_NEAR(m.length, 6400, 5);
  EXPECT_EQ(m.musictracks, 1);
}
