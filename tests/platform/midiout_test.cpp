// MIDI output: the one synthesizer device, its capabilities and the mapper that stands for it, and
// what a port plays, pulled through the core's mixer offline (no device, no clock): notes sound and
// stop, running status works, system messages and resets cannot cut a song, and the device volume,
// the process volume and the meters all see the synthesizer. Without the sound font there is no
// device at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/audio_core.h"
#include "platform/audio/synth.h"
#include "platform/winmm/winmm_audio.h"

namespace {

constexpr int kRate = 48000;
constexpr int kPass = 480;  // 10 ms

struct Midi : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(audio::startoffline(kRate)); }
  void SetUp() override {
    audio::testsetsoundfont("");
    audio::setvolume(1.0f);
    audio::setsynthvolume(0xFFFFFFFFu);
    if (!audio::synthavailable()) GTEST_SKIP() << "no synthesizer library or sound font installed";
    ASSERT_EQ(winmm::midiOutOpen(&h, MIDI_MAPPER, 0, 0, 0), MMSYSERR_NOERROR);
  }
  void TearDown() override {
    if (h) winmm::midiOutClose(h);
  }

  // Peak of each channel over `ms` of output, mixed in 10 ms passes.
  std::pair<float, float> play(int ms) {
    std::vector<float> buf(2 * kPass);
    float l = 0, r = 0;
    for (int t = 0; t < ms; t += 10) {
      audio::mix(buf.data(), kPass);
      for (int i = 0; i < kPass; ++i) l = std::max(l, std::fabs(buf[2 * i])), r = std::max(r, std::fabs(buf[2 * i + 1]));
    }
    return {l, r};
  }
  float peak(int ms) {
    auto p = play(ms);
    return std::max(p.first, p.second);
  }
  void send(DWORD m) { ASSERT_EQ(winmm::midiOutShortMsg(h, m), MMSYSERR_NOERROR); }

  HMIDIOUT h = nullptr;
};

constexpr DWORD note(int status, int key, int vel) { return (DWORD)status | (DWORD)key << 8 | (DWORD)vel << 16; }

}  // namespace

TEST_F(Midi, OneDeviceAndTheMapper) {
  EXPECT_EQ(winmm::midiOutGetNumDevs(), 1u);
  MIDIOUTCAPSA caps{};
  ASSERT_EQ(winmm::midiOutGetDevCapsA(0, &caps, sizeof caps), MMSYSERR_NOERROR);
  EXPECT_STREQ(caps.szPname, "General MIDI Synthesizer");
  EXPECT_EQ(caps.wTechnology, 7) << "a software synthesizer";
  EXPECT_EQ(caps.wChannelMask, 0xFFFF);
  EXPECT_TRUE(caps.dwSupport & MIDICAPS_VOLUME);
  ASSERT_EQ(winmm::midiOutGetDevCapsA(MIDI_MAPPER, &caps, sizeof caps), MMSYSERR_NOERROR);
  EXPECT_STREQ(caps.szPname, "Midi Mapper");
  EXPECT_EQ(winmm::midiOutGetDevCapsA(reinterpret_cast<UINT_PTR>(h), &caps, sizeof caps), MMSYSERR_NOERROR)
      << "an open handle stands for its device";
  EXPECT_EQ(winmm::midiOutGetDevCapsA(1, &caps, sizeof caps), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(winmm::midiOutGetDevCapsA(0, nullptr, sizeof caps), MMSYSERR_INVALPARAM);

  HMIDIOUT other = nullptr;
  EXPECT_EQ(winmm::midiOutOpen(&other, 1, 0, 0, 0), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(winmm::midiOutOpen(&other, 0, 12345, 0, 0x00030000 /*CALLBACK_FUNCTION*/), MMSYSERR_NOTSUPPORTED)
      << "no callback would ever come";
  ASSERT_EQ(winmm::midiOutOpen(&other, 0, 0, 0, 0), MMSYSERR_NOERROR) << "the device and the mapper at once";
  EXPECT_NE(other, h);
  EXPECT_EQ(winmm::midiOutClose(other), MMSYSERR_NOERROR);
  EXPECT_EQ(winmm::midiOutClose(other), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(winmm::midiOutShortMsg(other, note(0x90, 60, 100)), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(winmm::midiOutReset(other), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(winmm::midiOutSetVolume(reinterpret_cast<HMIDIOUT>(7777), 0), MMSYSERR_INVALHANDLE);
}

TEST_F(Midi, NotesSoundAndStop) {
  EXPECT_LT(peak(50), 1e-4f) << "an open port is silent";
  send(note(0xC0, 0, 0));  // piano
  send(note(0x90, 60, 100));
  const float on = peak(300);
  EXPECT_GT(on, 0.02f) << "the note sounds";
  float l, r;
  audio::peaks(l, r);
  EXPECT_GT(std::max(l, r), 0.01f) << "the meters hear the synthesizer";
  send(note(0x80, 60, 0));
  peak(1500);  // the release
  EXPECT_LT(peak(100), 1e-4f) << "silence after the note off and its release";

  // Running status: a second note given as data bytes only, then a note on with velocity 0 ends it.
  send(note(0x90, 64, 100));
  send((DWORD)67 | (DWORD)100 << 8);
  EXPECT_GT(peak(200), 0.02f);
  send((DWORD)64);  // running status, velocity 0
  send((DWORD)67);
  peak(1500);
  EXPECT_LT(peak(100), 1e-4f) << "note-on with velocity 0 ended both notes";
}

TEST_F(Midi, SystemMessagesAreDroppedAndResetStopsEveryNote) {
  send(note(0x90, 60, 100));
  send(note(0x91, 48, 100));
  EXPECT_GT(peak(200), 0.02f);
  send(0xFF);  // a system reset on the wire: it must not cut the song
  send(0xF8);
  EXPECT_GT(peak(200), 0.02f) << "system messages change nothing";
  send(note(0xB0, 64, 127));  // sustain pedal down
  ASSERT_EQ(winmm::midiOutReset(h), MMSYSERR_NOERROR);
  peak(1500);
  EXPECT_LT(peak(100), 1e-4f) << "reset lifts the pedal and ends every note";
}

TEST_F(Midi, DeviceVolumeAndProcessVolume) {
  send(note(0x90, 72, 110));
  peak(100);
  auto full = play(100);
  ASSERT_GT(full.first, 0.02f);

  ASSERT_EQ(winmm::midiOutSetVolume(reinterpret_cast<HMIDIOUT>((UINT_PTR)MIDI_MAPPER), 0xFFFF0000u), MMSYSERR_NOERROR)
      << "the mapper stands for the device";
  auto right = play(100);
  EXPECT_LT(right.first, 1e-4f) << "left volume 0";
  EXPECT_GT(right.second, 0.02f);

  audio::setsynthvolume(0xFFFFFFFFu);
  audio::setvolume(0.25f);
  play(50);  // the volume ramp
  std::vector<float> buf(2 * kPass);
  audio::mix(buf.data(), kPass);
  float out = 0;
  for (float v : buf) out = std::max(out, std::fabs(v));
  float l, r;
  audio::peaks(l, r);
  EXPECT_NEAR(out, 0.25f * std::max(l, r), 1e-4f) << "the meters read before the process volume";
  EXPECT_GT(std::max(l, r), 0.02f);
}

TEST(MidiNoFont, NoSoundFontNoDevice) {
  audio::testsetsoundfont("/nonexistent/none.sf2");
  EXPECT_EQ(winmm::midiOutGetNumDevs(), 0u);
  MIDIOUTCAPSA caps{};
  EXPECT_EQ(winmm::midiOutGetDevCapsA(0, &caps, sizeof caps), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(winmm::midiOutGetDevCapsA(MIDI_MAPPER, &caps, sizeof caps), MMSYSERR_BADDEVICEID);
  HMIDIOUT h = reinterpret_cast<HMIDIOUT>(1);
  EXPECT_EQ(winmm::midiOutOpen(&h, 0, 0, 0, 0), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(winmm::midiOutOpen(&h, MIDI_MAPPER, 0, 0, 0), MMSYSERR_BADDEVICEID);
  audio::testsetsoundfont("");
}
