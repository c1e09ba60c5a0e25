// Volume, meters and device lists: the wave-out and MIDI-out answers come from a fake winmm, the
// Core Audio walk from the real platform; meters with odd channel counts are small fakes; the
// wave-streaming helpers on literal buffers.
#include <thread>

#include "sndtest.h"
#include "wendgui/syssettings.h"

namespace {

class Devices : public SndTest {
 protected:
  Devices() { fakewinmm = true; }
};

class DevicesNoMedia : public SndTest {
 protected:
  DevicesNoMedia() {
    fakewinmm = true;
    hidemf = true;
  }
};

class DevicesReal : public SndTest {};

// A meter with a given number of channels; `fail` makes the channel read fail.
struct fakemeter final : IAudioMeterInformation {
  std::vector<float> peaks;
  bool failchannels = false;
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetPeakValue(float* p) override {
    *p = 0;
    for (float v : peaks) *p = std::max(*p, v);
    return S_OK;
  }
  HRESULT GetMeteringChannelCount(UINT* n) override {
    *n = (UINT)peaks.size();
    return S_OK;
  }
  HRESULT GetChannelsPeakValues(UINT32 n, float* v) override {
    if (failchannels || n != peaks.size()) return E_INVALIDARG;
    for (UINT32 i = 0; i < n; ++i) v[i] = peaks[i];
    return S_OK;
  }
};

}  // namespace

TEST_F(Devices, WaveVolumeReadsTheMapper) {
  auto& f = snd__fake();
  struct {
    DWORD support;
    DWORD volume;
    int32_t percent;
  } rows[] = {{WAVECAPS_VOLUME | WAVECAPS_LRVOLUME, 0x80008000u, 50},  // the quieter channel
              {WAVECAPS_VOLUME, 0x80008000u, 100},                     // both halves added
              {WAVECAPS_VOLUME | WAVECAPS_LRVOLUME, 0xFFFF4CCCu, 30},
              {WAVECAPS_VOLUME, 0x00000000u, 0},
              {0, 0xFFFFFFFFu, 0}};  // no volume on the device
  for (auto& r : rows) {
    f.wavesupport = r.support;
    f.wavevolume = r.volume;
    EXPECT_EQ(snd__wavevolume(), r.percent) << std::hex << r.volume;
  }
  f.wavesupport = WAVECAPS_VOLUME;
  f.wavecapsresult = MMSYSERR_NODRIVER;
  EXPECT_EQ(snd__wavevolume(), 0);
}

TEST_F(DevicesNoMedia, WithoutTheMediaEngineTheWaveMapperTakesTheVolume) {
  auto& f = snd__fake();
  struct {
    int32_t percent;
    DWORD written;
  } rows[] = {{150, 65500u | (65500u << 16)}, {30, 19650u | (19650u << 16)}, {-4, 0}};
  for (auto& r : rows) {
    f.volumeswritten.clear();
    EXPECT_TRUE(snd__setwavevolume(r.percent));
    ASSERT_EQ(f.volumeswritten.size(), 1u);
    EXPECT_EQ(f.volumeswritten[0], r.written) << r.percent;
  }
  f.wavesupport = 0;
  f.volumeswritten.clear();
  snd__setwavevolume(50);
  EXPECT_TRUE(f.volumeswritten.empty()) << "a mapper without volume is left alone";
}

TEST_F(Devices, MidiOutputsAndVolume) {
  auto& f = snd__fake();
  f.midinames = {"", "", "Synth"};
  EXPECT_EQ(snd__midicount(), 3);
  EXPECT_EQ(snd__mididevicename(0, "?"), "Device #1");
  EXPECT_EQ(snd__mididevicename(1, "?"), "Device #2");
  EXPECT_EQ(snd__mididevicename(2, "?"), "Synth");
  EXPECT_EQ(snd__mididevicename(3, "?"), "?") << "no such device: the default";
  EXPECT_EQ(snd__mididevicename(10, "?"), "?");
  EXPECT_EQ(snd__mididevicename(-2, "?"), "All Midi Devices");
  EXPECT_EQ(snd__mididevicename(-1, "?"), "Midi Mapper");
  EXPECT_TRUE(snd__mididevicesok(-2));
  EXPECT_TRUE(snd__mididevicesok(2));
  EXPECT_FALSE(snd__mididevicesok(3));
  std::string list;
  EXPECT_TRUE(snd__mididevicelist(list, false));
  EXPECT_EQ(list, "");
  EXPECT_TRUE(snd__mididevicelist(list, true));
  EXPECT_EQ(list, "3|\nDevice #1\nDevice #2\nSynth");
  EXPECT_FALSE(snd__mididevicelist(list, true));

  // The list is rebuilt at most every ten seconds.
  f.midinames.clear();
  EXPECT_EQ(snd__midicount(), 3);
  snd__stop();
  snd__testreset();
  snd__start();
  EXPECT_EQ(snd__midicount(), 0);
  EXPECT_FALSE(snd__mididevicesok(-2)) << "no devices: neither all devices nor the mapper";
  EXPECT_FALSE(snd__mididevicesok(-1));
  EXPECT_EQ(snd__midicountcached(), 0);

  struct {
    int32_t in, out;
  } clamps[] = {{-2, -1}, {-7, -1}, {-1, -1}, {0, 0}, {9, 9}, {15, 9}};
  for (auto& c : clamps) EXPECT_EQ(snd__clampmididevice(c.in), c.out) << c.in;

  // Above 100 lives only in the stored value; below it follows the mapper.
  f.wavevolume = 0xFFFFFFFFu;
  EXPECT_TRUE(snd__setmidivolume(150));
  EXPECT_EQ(f.wavevolume, 0xFFFFFFFFu);
  EXPECT_EQ(snd__midivolume(), 150);
  f.wavevolume = 0x66666666u;  // the user lowered the mapper to 40
  EXPECT_EQ(snd__midivolume(), 40);
  f.wavevolume = 0xFFFFFFFFu;
  EXPECT_EQ(snd__midivolume(), 100);
  // The sequencer is made on first use: the volume reached its chosen device (the mapper), and it
  // takes device and transpose requests.
  EXPECT_NE(snd__midiifany(), nullptr);
  ASSERT_FALSE(f.midivolumes.empty());
  EXPECT_EQ(f.midivolumes.back(), std::make_pair((UINT_PTR)MIDI_MAPPER, (DWORD)0xFFFFFFFFu));
  EXPECT_EQ(snd__mididevice(), -1);
  EXPECT_TRUE(snd__setmididevice(3));
  EXPECT_EQ(snd__miditranspose(), 0);
  EXPECT_TRUE(snd__setmiditranspose(5));
  EXPECT_EQ(snd__miditranspose(), 5);
  f.midivolumes.clear();
  // The port step on its own, for the mapper and a device.
  f.midinames = {"A"};
  snd__setmidiportvolume(-1, 0x8000);
  snd__setmidiportvolume(0, 0x8000);
  snd__setmidiportvolume(1, 0x8000);  // no such device
  ASSERT_EQ(f.midivolumes.size(), 2u);
  EXPECT_EQ(f.midivolumes[0], std::make_pair((UINT_PTR)MIDI_MAPPER, (DWORD)0x80008000u));
  EXPECT_EQ(f.midivolumes[1], std::make_pair((UINT_PTR)0, (DWORD)0x80008000u));
}

TEST_F(Devices, WaveOutputs) {
  auto& f = snd__fake();
  f.wavenames = {"Speakers", std::string(40, 'x')};
  EXPECT_EQ(snd__wavedevicecount(), 3);
  EXPECT_EQ(snd__wavedevicename(0, "?"), "Wave Mapper");
  EXPECT_EQ(snd__wavedevicename(1, "?"), "Speakers");
  EXPECT_EQ(snd__wavedevicename(2, "?"), std::string(31, 'x')) << "the name field holds 31 characters";
  EXPECT_EQ(snd__wavedevicename(3, "?"), "?");
  EXPECT_EQ(snd__wavedevicename(11, "?"), "?");
  EXPECT_TRUE(snd__wavedeviceok(2));
  EXPECT_FALSE(snd__wavedeviceok(3));
  EXPECT_EQ(snd__wavedevice(), 0);
  EXPECT_EQ(snd__setwavedevice(2), 0);
  EXPECT_FALSE(snd__haswaveplayer());
  EXPECT_TRUE(snd__hassound() && snd__haswave() && snd__hasmidi());
}

TEST(Meters, ChannelCounts) {
  struct {
    std::vector<float> peaks;
    bool failchannels;
    double left, right;
  } rows[] = {{{0.4f}, false, 0.4, 0.4},
              {{0.5f, 0.25f}, false, 0.5, 0.25},
              {{0.1f, 0.2f, 0.7f, 0.3f, 0.2f, 0.6f}, false, 0.7, 0.6},  // even channels left, odd right
              {{0.5f, 0.25f}, true, 0.5, 0.5}};                          // the overall peak instead
  for (auto& r : rows) {
    fakemeter m;
    m.peaks = r.peaks;
    m.failchannels = r.failchannels;
    double l = 0.05, rt = 0.05;
    EXPECT_TRUE(snd__meterpeak(&m, l, rt));
    EXPECT_NEAR(l, r.left, 1e-6);
    EXPECT_NEAR(rt, r.right, 1e-6);
  }
  double l = 0.9, r = 0.9;
  fakemeter quiet;
  quiet.peaks = {0.1f, 0.1f};
  EXPECT_TRUE(snd__meterpeak(&quiet, l, r));
  EXPECT_EQ(l, 0.9) << "a running maximum only rises";
  EXPECT_FALSE(snd__meterpeak(nullptr, l, r));
}

// The process's one session answers, so twenty reads in a row enumerate the sessions once.
TEST_F(DevicesReal, PeakReadsEnumerateTheSessionsOnce) {
  const int64_t before = win__slotcalls(251);  // CoCreateInstance
  double l = -1, r = -1;
  for (int i = 0; i < 20; ++i) {
    EXPECT_TRUE(snd__peaks(l, r));
    EXPECT_EQ(l, 0.0);
    EXPECT_EQ(r, 0.0);
  }
  EXPECT_EQ(win__slotcalls(251) - before, 1);
  EXPECT_EQ(snd__meterscached(), 1);
  // The session volume and the wave volume are one value.
  EXPECT_TRUE(snd__setwavevolume(30));
  EXPECT_EQ(snd__wavevolume(), 30);
  EXPECT_TRUE(snd__setwavevolume(100));
  EXPECT_EQ(snd__wavevolume(), 100);
}

// Listening to the session: a change of the volume from any thread is counted and wakes the
// window named; a set that changes nothing neither.
TEST_F(DevicesReal, AWatchedVolumeCountsItsChangesAndWakesTheWindow) {
  WNDCLASSA c{};
  c.lpfnWndProc = win____DefWindowProcA;
  c.lpszClassName = "devicestest.wake";
  win____RegisterClassA(&c);
  HWND w = win____CreateWindowExA(0, c.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_TRUE(w);
  auto wakes = [&] {
    int32_t n = 0;
    MSG m;
    while (win____PeekMessageA(&m, w, WM_NULL, WM_NULL, PM_REMOVE)) ++n;
    return n;
  };
  ASSERT_TRUE(snd__setwavevolume(100));
  ASSERT_TRUE(snd__watchwavevolume(w));
  wakes();
  const uint64_t before = snd__wavevolumechanges();
  const HWAVEOUT mapper = (HWAVEOUT)(uintptr_t)WAVE_MAPPER;
  std::thread other([&] { win____waveOutSetVolume(mapper, 0x66666666u); });
  other.join();
  EXPECT_EQ(snd__wavevolumechanges(), before + 1);
  EXPECT_EQ(wakes(), 1);
  EXPECT_EQ(snd__wavevolume(), 40);
  win____waveOutSetVolume(mapper, 0x66666666u);
  EXPECT_EQ(snd__wavevolumechanges(), before + 1);
  EXPECT_EQ(wakes(), 0);
  EXPECT_TRUE(snd__watchwavevolume(nullptr));
  EXPECT_TRUE(snd__setwavevolume(100));
  EXPECT_EQ(snd__wavevolumechanges(), before + 2);
  EXPECT_EQ(wakes(), 0) << "the window no longer named";
  win____DestroyWindow(w);
}

TEST(WaveStreaming, ScaleAndPeak) {
  std::string unsignedbytes = {(char)128, (char)228, (char)28, (char)255};
  snd__scalewave(nullptr, 0, unsignedbytes, 50);
  EXPECT_EQ(unsignedbytes, std::string({(char)128, (char)178, (char)78, (char)192}));  // 63.5 rounds to 64
  std::string signedbytes = {(char)100, (char)-100, (char)127};
  snd__scalewave(nullptr, 1, signedbytes, 200);
  EXPECT_EQ(signedbytes, std::string({(char)127, (char)-128, (char)127})) << "clamped";
  std::string same = signedbytes;
  snd__scalewave(nullptr, 1, same, 100);
  EXPECT_EQ(same, signedbytes);

  tsndwaveplayer p;
  std::string eight = {(char)128, (char)192, (char)128, (char)0};  // the last byte is not looked at
  EXPECT_EQ(snd__wavepeak(&p, 0, eight), 100);                      // 64 x 1.56 = 99.84
  std::string sixteen(62, '\0');  // 30 pairs before the last byte: the peak and 29 quiet ones
  sixteen[0] = (char)0x88;
  sixteen[1] = (char)0x13;  // 5000 div 167 = 29
  p.level = 0;
  p.decay = 0;
  EXPECT_EQ(snd__wavepeak(&p, 1, sixteen), 29);
  std::string one(4, '\0');  // the thirtieth quieter sample lowers the peak by one
  EXPECT_EQ(snd__wavepeak(&p, 1, one), 28);
}

TEST_F(Devices, SettingsApplyAsksOnlyAnEngineThatExists) {
  app__hooktable t = app__gethooks();
  snd__installhooks(t);
  ASSERT_TRUE(gui__soundhooks.hassound && gui__soundhooks.hassound());
  EXPECT_FALSE(gui__soundhooks.hasmidiengine());
  EXPECT_FALSE(gui__soundhooks.haswaveplayer());
  EXPECT_EQ(gui__soundhooks.wavedevice(), 0);
  EXPECT_EQ(t.sndunitinfo == nullptr, false);
  std::string v;
  t.sndunitinfo("wendsnd.name", v);
  EXPECT_EQ(v, "Sound");
  gui__soundhooks = gui__settingsoundhooks{};
}
