// The sequencer's playback on a recording fake MIDI output and the fake clock: its worker thread
// (tbasictimer2) sends what has come due, the GUI tick carries out requests. Tempo, port offsets and
// volumes, seeks that resend controllers and programs, ports that close after a stop, every device
// at once, transpose, and the unit's stop at quit; system messages are never sent.
#include <mutex>

#include "sndtest.h"
#include "platform/core/testing_clock.h"
#include "wendshell/threads.h"
#include "wendsnd/midiseq.h"

namespace {

struct sent {
  int64_t ms;
  int port;  // the device the handle was opened on (-1: the mapper)
  DWORD msg;
  int status() const { return msg & 0xFF; }
  int d1() const { return msg >> 8 & 0xFF; }
  int d2() const { return msg >> 16 & 0xFF; }
};

struct recorder {
  std::mutex lock;
  std::vector<sent> msgs;
  std::vector<std::string> log;  // opens, resets and closes
  std::vector<int> failing;      // devices whose open fails
  bool mapperfails = false;
  int open[12] = {};             // by device + 1
};
recorder& rec() {
  static recorder r;
  return r;
}
int devof(HMIDIOUT h) { return (int)reinterpret_cast<uintptr_t>(h) - 0x100; }

namespace fake {
MMRESULT midiOutOpen(LPHMIDIOUT h, UINT id, DWORD_PTR, DWORD_PTR, DWORD) {
  auto& r = rec();
  std::lock_guard<std::mutex> g(r.lock);
  const int dev = id == (UINT)MIDI_MAPPER ? -1 : (int)id;
  const bool fails = dev < 0 ? r.mapperfails
                             : dev >= (int)snd__fake().midinames.size() ||
                                   std::find(r.failing.begin(), r.failing.end(), dev) != r.failing.end();
  r.log.push_back((fails ? "fail " : "open ") + std::to_string(dev));
  if (fails) return MMSYSERR_BADDEVICEID;
  ++r.open[dev + 1];
  *h = reinterpret_cast<HMIDIOUT>((uintptr_t)(0x100 + dev));
  return 0;
}
MMRESULT midiOutClose(HMIDIOUT h) {
  auto& r = rec();
  std::lock_guard<std::mutex> g(r.lock);
  r.log.push_back("close " + std::to_string(devof(h)));
  --r.open[devof(h) + 1];
  return 0;
}
MMRESULT midiOutReset(HMIDIOUT h) {
  auto& r = rec();
  std::lock_guard<std::mutex> g(r.lock);
  r.log.push_back("reset " + std::to_string(devof(h)));
  return 0;
}
MMRESULT midiOutShortMsg(HMIDIOUT h, DWORD m) {
  auto& r = rec();
  std::lock_guard<std::mutex> g(r.lock);
  r.msgs.push_back({time__ms64(), devof(h), m});
  return 0;
}
}  // namespace fake

void swapports(bool fakes) {
  static const std::pair<const char*, void*> fns[] = {
      {"midiOutOpen", plat__fn<PFN_midiOutOpen>(&fake::midiOutOpen)},
      {"midiOutClose", plat__fn<PFN_midiOutClose>(&fake::midiOutClose)},
      {"midiOutReset", plat__fn<PFN_midiOutReset>(&fake::midiOutReset)},
      {"midiOutShortMsg", plat__fn<PFN_midiOutShortMsg>(&fake::midiOutShortMsg)},
  };
  static std::vector<void*> originals = [] {
    std::vector<void*> v;
    for (auto& f : fns) v.push_back(reinterpret_cast<void*>(GetProcAddress(LoadLibraryA("winmm"), f.first)));
    return v;
  }();
  for (size_t i = 0; i < std::size(fns); ++i) plat__registerexports("winmm", {{fns[i].first, fakes ? fns[i].second : originals[i]}});
}

std::string be(uint32_t v, int n) {
  std::string s;
  for (int i = n - 1; i >= 0; --i) s += (char)(v >> (8 * i) & 0xFF);
  return s;
}
std::string vlq(uint32_t v) {
  std::string s(1, (char)(v & 0x7F));
  while (v >>= 7) s.insert(s.begin(), (char)(0x80 | (v & 0x7F)));
  return s;
}
// A format 0 song at 1,000 ticks a second (division 500, the default tempo) from (ms, bytes) events.
std::string song(std::vector<std::pair<uint32_t, std::string>> events) {
  std::string body;
  uint32_t at = 0;
  for (auto& [ms, b] : events) {
    body += vlq(ms - at) + b;
    at = ms;
  }
  body += vlq(0) + "\xFF\x2F" + std::string(1, '\0');
  return "MThd" + be(6, 4) + be(0, 2) + be(1, 2) + be(500, 2) + "MTrk" + be((uint32_t)body.size(), 4) + body;
}
std::string msg(int a, int b, int c = -1) {
  std::string s{(char)a, (char)b};
  if (c >= 0) s += (char)c;
  return s;
}

class MidiPlay : public SndTest {
 protected:
  MidiPlay() { fakewinmm = true; }
  void SetUp() override {
    swapports(true);
    SndTest::SetUp();
    {
      auto& r = rec();
      std::lock_guard<std::mutex> g(r.lock);
      r.msgs.clear();
      r.log.clear();
      r.failing.clear();
      r.mapperfails = false;
      std::fill(std::begin(r.open), std::end(r.open), 0);
    }
    snd__fake().midinames = {"A", "B", "C"};
    plat__testsetcounter(1'000'000LL * 10'000);
    m = snd__midiengine();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->worker, nullptr);
    EXPECT_EQ(log(), "open 0; close 0") << "the probe";
  }
  void TearDown() override {
    SndTest::TearDown();
    EXPECT_EQ(rec().open[0] + rec().open[1] + rec().open[2] + rec().open[3], 0) << "every port closed";
    swapports(false);
    win__testreset();
    win__apistart();
  }

  std::string log() {
    auto& r = rec();
    std::lock_guard<std::mutex> g(r.lock);
    std::string s;
    for (auto& l : r.log) s += (s.empty() ? "" : "; ") + l;
    r.log.clear();
    return s;
  }
  // The messages since the last call, reset blocks (256 messages ending in 16 program changes to 0)
  // left out when asked.
  std::vector<sent> take(bool noresets = true) {
    auto& r = rec();
    std::lock_guard<std::mutex> g(r.lock);
    std::vector<sent> v;
    for (size_t i = 0; i < r.msgs.size(); ++i) {
      if (noresets && r.msgs[i].msg == (0xB0u | 123u << 8)) {
        i += 255;
        continue;
      }
      v.push_back(r.msgs[i]);
    }
    r.msgs.clear();
    return v;
  }
  int64_t now() { return time__ms64(); }
  // Waits until a whole worker tick has run after this call.
  void settle() {
    const int32_t s = m->worker->tickseq.load();
    const int32_t want = s + ((s & 1) ? 3 : 2);
    ASSERT_TRUE(waitfor([&] { return m->worker->tickseq.load() >= want; }, 60)) << "the worker ticks";
  }
  // Moves the fake clock on in 10 ms steps, running the GUI's timers and a worker tick at each.
  void advance(int64_t ms) {
    for (int64_t i = 0; i < ms; i += 10) {
      plat__testadvancecounter(10 * 10'000);
      pump();
      settle();
    }
  }
  // Moves the clock on until `done` holds (the GUI tick's work comes every 100 ms or so).
  void advanceuntil(const std::function<bool()>& done, int64_t maxms = 300) {
    for (int64_t t = 0; t < maxms && !done(); t += 10) advance(10);
    ASSERT_TRUE(done());
  }
  void play(const std::string& data) {
    const std::string dir = tw__testdir("midiplay");
    tw__writeall(dir + "/s.mid", data);
    ASSERT_TRUE(snd__midiopen(plat__pathtowin(dir + "/s.mid")));
    EXPECT_TRUE(snd__midipending());
    advanceuntil([] { return snd__midiisopen(); });
    EXPECT_FALSE(snd__midipending());
    start = now() - snd__midiposition();
  }

  tbasicmidi* m = nullptr;
  int64_t start = 0;  // fake clock at the song's start
};

const std::vector<std::pair<uint32_t, std::string>> kscale = {
    {0, msg(0x90, 60, 100)},    {400, msg(0x80, 60, 0)},  {500, msg(0x90, 62, 100)}, {900, msg(0x80, 62, 0)},
    {1000, msg(0x90, 64, 100)}, {1400, msg(0x80, 64, 0)}, {1500, msg(0x90, 65, 1)},  {1900, msg(0x80, 65, 0)},
    {2000, msg(0x90, 67, 100)}, {2400, msg(0x80, 67, 0)}, {3000, msg(0x90, 69, 100)}, {3400, msg(0x80, 69, 0)},
};

}  // namespace

TEST_F(MidiPlay, NotesComeOnTimeOnTheMapperAndNoSystemMessageIsSent) {
  play(song(kscale));
  EXPECT_EQ(log(), "open -1") << "the mapper, on port 0";
  EXPECT_EQ(m->length, 3400);
  advance(3600);
  auto v = take();
  ASSERT_EQ(v.size(), kscale.size());
  for (size_t i = 0; i < v.size(); ++i) {
    EXPECT_EQ(v[i].port, -1);
    EXPECT_EQ(v[i].msg & 0xFFFF, (DWORD)(uint8_t)kscale[i].second[0] | (DWORD)(uint8_t)kscale[i].second[1] << 8) << i;
    EXPECT_GE(v[i].ms - start, kscale[i].first) << i;
    EXPECT_LE(v[i].ms - start, kscale[i].first + 20) << i;
  }
  // The song stays "playing" at its end; the end-of-track marker was never sent.
  EXPECT_TRUE(snd__midiisopen());
  EXPECT_EQ(snd__midiposition(), 3400);
}

TEST_F(MidiPlay, TempoTwoHundredDoublesTheClock) {
  m->settempo(200, -1);
  play(song(kscale));
  const int64_t t0 = now();
  const int32_t p0 = snd__midiposition();
  advance(1000);
  EXPECT_NEAR(snd__midiposition() - p0, 2000, 20);
  EXPECT_EQ(now() - t0, 1000);
  EXPECT_EQ(snd__miditempo(), 200);
  auto v = take();
  ASSERT_FALSE(v.empty());
  EXPECT_EQ(v.back().d1(), 67) << "the note at 2,000 ms of the song";
}

TEST_F(MidiPlay, PortOffsetSendsEarlyAndPortVolumeScalesVelocities) {
  m->setdevice(-2);  // every device, one port each
  const uint8_t all[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  m->setport(1, -500, 50, all);
  play(song(kscale));
  EXPECT_EQ(log(), "open 0; open 1; open 2");
  advance(3600);
  std::vector<sent> p0, p1;
  for (auto& s : take()) (s.port == 0 ? p0 : s.port == 1 ? p1 : p0).push_back(s);
  // Port 1 runs half a second ahead: what was due before the start is passed over (notes are not
  // resent), the rest comes 500 ms early at half the velocity.
  std::vector<size_t> ahead;
  for (size_t i = 0; i < kscale.size(); ++i)
    if (kscale[i].first >= 500) ahead.push_back(i);
  ASSERT_EQ(p1.size(), ahead.size());
  ASSERT_EQ(p0.size(), 2 * kscale.size()) << "ports 0 and 2";
  for (size_t j = 0; j < ahead.size(); ++j) {
    const auto& e = kscale[ahead[j]];
    EXPECT_EQ(p1[j].d1(), (uint8_t)e.second[1]) << j;
    EXPECT_GE(p1[j].ms - start, e.first - 500) << j;
    EXPECT_LE(p1[j].ms - start, e.first - 500 + 20) << j;
    EXPECT_EQ(p1[j].d2(), e.second[2] == 100 ? 50 : e.second[2] == 1 ? 1 : 0) << j << ": halved, never below 1";
  }
  EXPECT_EQ(p0[0].d2(), 100);
}

TEST_F(MidiPlay, ASeekResendsControllersAndProgramsButNotNotes) {
  play(song({{0, msg(0xC1, 5)},
             {0, msg(0xB1, 7, 90)},
             {100, msg(0x91, 60, 100)},
             {1000, msg(0xB1, 10, 30)},
             {1500, msg(0x91, 60, 0)},
             {3000, msg(0x91, 62, 100)},
             {3500, msg(0x81, 62, 0)}}));
  advance(200);
  take();
  ASSERT_TRUE(snd__midiseek(2000));
  EXPECT_TRUE(snd__midipending());
  advanceuntil([] { return !snd__midipending(); });
  EXPECT_NEAR(snd__midiposition(), 2000, 10);
  const int64_t from = now() - snd__midiposition();
  // After the reset: the program and both controllers, no note.
  auto v = take();
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0].msg, 0x05C1u);
  EXPECT_EQ(v[1].msg, 0x5A07B1u);
  EXPECT_EQ(v[2].msg, 0x1E0AB1u);
  advance(1000);
  v = take();
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].msg, 0x643E91u);
  EXPECT_NEAR(v[0].ms - from, 3000, 20);
}

TEST_F(MidiPlay, PortsCloseFiveSecondsAfterAStopAndReopenResetOnPlay) {
  play(song(kscale));
  EXPECT_EQ(log(), "open -1");
  advance(600);
  ASSERT_TRUE(snd__midistop());
  advanceuntil([] { return !snd__midiisopen(); });
  EXPECT_FALSE(snd__midiisopen());
  take();
  advance(4600);
  EXPECT_EQ(log(), "") << "still open 4.6 s after the stop";
  EXPECT_TRUE(take().empty()) << "nothing is sent while stopped";
  advance(700);
  EXPECT_EQ(log(), "reset -1; close -1");
  EXPECT_TRUE(m->noports());
  // Playing again opens the port and resets it before the first note.
  play(song(kscale));
  EXPECT_EQ(log(), "open -1");
  auto raw = take(false);
  ASSERT_GE(raw.size(), 256u);
  EXPECT_EQ(raw[0].msg, 0xB0u | 123u << 8);
}

TEST_F(MidiPlay, EveryDeviceOpensEachPortAndTheMapperStandsInWhenNoneOpens) {
  m->setdevice(-2);
  play(song(kscale));
  EXPECT_EQ(log(), "open 0; open 1; open 2");
  EXPECT_EQ(m->openportcount(), 3);
  // A change of device closes the ports and opens the new choice.
  rec().failing = {0, 1, 2};
  m->setdevice(1);
  advanceuntil([&] { return !m->pending(); });
  EXPECT_EQ(log(), "reset 0; close 0; reset 1; close 1; reset 2; close 2; fail 1");
  EXPECT_TRUE(m->noports());
  // Every device failing: the mapper on port 0.
  m->setdevice(-2);
  advanceuntil([&] { return !m->pending(); });
  EXPECT_EQ(log(), "fail 0; fail 1; fail 2; open -1");
  EXPECT_EQ(m->openportcount(), 1);
}

TEST_F(MidiPlay, TransposeMovesTheNotesHeard) {
  EXPECT_TRUE(snd__setmiditranspose(12));
  EXPECT_EQ(snd__miditranspose(), 12);
  play(song(kscale));
  advance(600);
  auto v = take();
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0].d1(), 72);
  EXPECT_EQ(v[1].d1(), 72) << "its note off too";
  EXPECT_EQ(v[2].d1(), 74);
}

TEST_F(MidiPlay, TheUnitsStopClosesEverythingForQuit) {
  play(song(kscale));
  advance(300);
  EXPECT_FALSE(snd__midiidle()) << "asked to stop; not closed yet";
  advanceuntil([] { return snd__midiidle(); }, 40);
  EXPECT_EQ(log(), "open -1; reset -1; close -1");
  EXPECT_FALSE(snd__midiisopen());
}

// A file that gives no song is refused when it is opened, as the media engines refuse one: a missing
// file is "File not found", an empty file, one that is no song and a song of no length are "Task
// failed". Nothing is asked to play, no port opens, nothing is pending, and a song played before
// falls silent. The playlist step's MIDI engine answers the same.
TEST_F(MidiPlay, AFileThatGivesNoSongIsRefusedAndOpensNoPort) {
  const std::string dir = tw__testdir("midiplay_nosong");
  std::string header = song({}).substr(0, 14);
  const struct {
    const char* name;
    std::string data;  // "-": no such file
    const char* error;
  } cases[] = {
      {"missing.mid", "-", "File not found"},
      {"empty.mid", "", "Task failed"},
      {"garbage.mid", std::string(4000, 'g'), "Task failed"},
      {"header.mid", header, "Task failed"},
      {"silent.mid", song({{0, msg(0x90, 60, 100)}, {0, msg(0x80, 60, 0)}}), "Task failed"},
  };
  const snd__stepengine step = snd__midistepengine();
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& c : cases) {
      if (pass == 1) {
        // A song plays first; the refused file silences it.
        play(song(kscale));
        advance(200);
        log();
        take();
      }
      const std::string name = plat__pathtowin(dir + "/" + c.name);
      if (c.data != "-") tw__writeall(dir + "/" + c.name, c.data);
      EXPECT_FALSE(snd__midiopen(name)) << c.name;
      EXPECT_EQ(snd__midilasterror(), c.error) << c.name;
      EXPECT_FALSE(step.open(name)) << c.name;
      EXPECT_EQ(step.lasterror(), c.error) << c.name;
      EXPECT_FALSE(snd__midipending()) << c.name;
      advance(300);
      EXPECT_FALSE(snd__midiisopen()) << c.name;
      EXPECT_EQ(snd__midilength(), 0) << c.name;
      EXPECT_FALSE(pass == 0 && m->hasports()) << c.name << ": " << log();
      if (pass == 1) {
        for (const sent& s : take(false))
          EXPECT_FALSE(s.status() == 0x90 && s.d2() > 0) << c.name << ": a note sounds at " << s.ms - start;
        advanceuntil([&] { return m->noports(); }, 6000);
      }
      EXPECT_EQ(log().find("open"), std::string::npos) << c.name;
    }
  }
  // A song opens and plays after them.
  play(song(kscale));
  EXPECT_EQ(snd__midilasterror(), "");
  EXPECT_EQ(log(), "open -1");
}
