// The process volume is kept per program between runs: a new run of the program (a new process)
// starts at the level the last one set, through the session and waveOut alike, even when it ended
// right after the change; each program keeps its own level in the user's state folder; a damaged,
// foreign or strange state file gives full volume and never hangs or crashes; a slider's many
// changes make few writes, each one the safe way, and a failed write leaves the old file.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "audio_testutil.h"
#include "platform/audio/audio_core.h"
#include "platform/audio/audio_keep.h"
#include "platform/winmm/winmm_audio.h"

namespace {

namespace fs = std::filesystem;

const HWAVEOUT kMapper = (HWAVEOUT)(uintptr_t)WAVE_MAPPER;

// The child run's work, from the environment: "set LEVEL" sets the level through the session and
// ends at once; "setwave WORD" sets both channels through waveOut; "report" prints what the run
// started at.
const char* childwork() { return std::getenv("TW_KEEPCHILD"); }

// Runs this test program again as a new run of the same program, with the state folder given.
std::string run(const fs::path& state, const std::string& work) {
  return tw__capture("TW_KEEPCHILD='" + work + "' TW_KEEPSTATE='" + state.string() + "' /proc/" +
                     std::to_string(getpid()) + "/exe --gtest_filter=AudioKeep.ChildRun 2>&1");
}

std::string keptfile() { return audio::keptvolumefile(); }

// The file's text for this program with the level written as given.
std::string statetext(const std::string& level, const std::string& program) {
  return "volume " + level + "\nprogram " + program + "\n";
}

std::string thisprogram() {
  std::string buf(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  buf.resize(n > 0 ? (size_t)n : 0);
  return buf;
}

}  // namespace

// Not a test of its own: the other run of AudioKeep.ANewRunStartsWhereTheLastOneEnded.
TEST(AudioKeep, ChildRun) {
  if (!childwork()) GTEST_SKIP() << "runs only as the child of another test";
  audio::testsetvolumestate(std::getenv("TW_KEEPSTATE"));
  ole32::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  auto* volume = tw__processsession<ISimpleAudioVolume>(IID_ISimpleAudioVolume);
  ASSERT_TRUE(volume);
  const std::string work = childwork();
  if (work.rfind("set ", 0) == 0) {
    ASSERT_EQ(volume->SetMasterVolume(std::strtof(work.c_str() + 4, nullptr), nullptr), S_OK);
  } else if (work.rfind("setwave ", 0) == 0) {
    const DWORD w = (DWORD)std::strtoul(work.c_str() + 8, nullptr, 0);
    ASSERT_EQ(winmm::waveOutSetVolume(kMapper, w | w << 16), MMSYSERR_NOERROR);
  } else {
    float level = -1;
    DWORD wave = 0;
    ASSERT_EQ(volume->GetMasterVolume(&level), S_OK);
    ASSERT_EQ(winmm::waveOutGetVolume(kMapper, &wave), MMSYSERR_NOERROR);
    uint32_t bits = 0;
    std::memcpy(&bits, &level, sizeof bits);
    // The wave volume as the sound unit reads it: the smaller channel, in percent, rounded.
    const long percent = std::lround(std::min(wave & 0xFFFFu, wave >> 16) * 100.0 / 65535.0);
    std::printf("started at %08x, %ld %%\n", bits, percent);
  }
  volume->Release();
  // The run ends here, with no wait: a level set just before must still be kept.
}

TEST(AudioKeep, ANewRunStartsWhereTheLastOneEnded) {
  if (childwork()) GTEST_SKIP();
  const fs::path state = tw__testdir("audiokeep_runs");
  auto bitsof = [](float f) {
    uint32_t b = 0;
    std::memcpy(&b, &f, sizeof b);
    char out[16];
    std::snprintf(out, sizeof out, "%08x", b);
    return std::string(out);
  };
  EXPECT_NE(run(state, "report").find("started at " + bitsof(1.0f) + ", 100 %"), std::string::npos)
      << "a first run starts at full volume";
  const struct {
    const char* work;
    float level;
    int percent;
  } cases[] = {
      {"set 0.64", 0.64f, 64}, {"set 0", 0.0f, 0},      {"setwave 0x8000", 32768.0f / 65535.0f, 50},
      {"set 1", 1.0f, 100},    {"set 0.01", 0.01f, 1},  {"set 0.999", 0.999f, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.work);
    const std::string out = run(state, c.work);
    EXPECT_NE(out.find("PASSED"), std::string::npos) << out;
    const std::string report = run(state, "report");
    EXPECT_NE(report.find("started at " + bitsof(c.level) + ", " + std::to_string(c.percent) + " %"),
              std::string::npos)
        << report;
  }
}

TEST(AudioKeep, EachProgramKeepsItsOwnLevelInTheUsersStateFolder) {
  const fs::path dir = tw__testdir("audiokeep_where");
  const fs::path home = dir / "home";
  fs::create_directories(home);
  tw__envvar h("HOME", home.string());
  audio::testsetvolumestate(std::nullopt);
  const std::string one = (dir / "bin" / "player").string(), two = (dir / "other" / "player").string();
  plat__testsetexepath(one);
  {
    tw__envvar x("XDG_STATE_HOME", std::nullopt);
    EXPECT_EQ(keptfile().rfind((home / ".local/state/tunewick/sessions/").string(), 0), 0u) << keptfile();
  }
  {
    tw__envvar x("XDG_STATE_HOME", std::string("relative/state"));
    EXPECT_EQ(keptfile().rfind((home / ".local/state/tunewick/sessions/").string(), 0), 0u)
        << "a relative state folder is not taken: " << keptfile();
  }
  tw__envvar x("XDG_STATE_HOME", (dir / "state").string());
  const std::string onefile = keptfile();
  EXPECT_EQ(onefile.rfind((dir / "state/tunewick/sessions/").string(), 0), 0u) << onefile;
  audio::setvolume(0.25f);
  audio::testflushvolume();
  plat__testsetexepath(two);
  EXPECT_NE(keptfile(), onefile);
  audio::testreloadvolume();
  EXPECT_EQ(audio::volume(), 1.0f) << "another program's level is not this one's";
  audio::setvolume(0.75f);
  audio::testflushvolume();
  plat__testsetexepath(one);
  audio::testreloadvolume();
  EXPECT_EQ(audio::volume(), 0.25f);
  plat__testsetexepath(two);
  audio::testreloadvolume();
  EXPECT_EQ(audio::volume(), 0.75f);

  // Written as the text it is meant to be, in folders and a file only the user reads; no temporary
  // file is left.
  EXPECT_EQ(tw__readall(keptfile()), statetext("0.75", two));
  struct stat st {};
  ASSERT_EQ(::stat(keptfile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  for (const fs::path& d : {dir / "state" / "tunewick", dir / "state" / "tunewick" / "sessions"}) {
    ASSERT_EQ(::stat(d.c_str(), &st), 0) << d;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << d;
  }
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir / "state" / "tunewick" / "sessions")) {
    EXPECT_EQ(e.path().extension(), ".volume") << e.path();
    ++files;
  }
  EXPECT_EQ(files, 2);
  plat__testsetexepath("");
  audio::testsetvolumestate("");
  audio::setvolume(1.0f);
}

TEST(AudioKeep, ADamagedForeignOrStrangeStateFileGivesFullVolume) {
  const fs::path dir = tw__testdir("audiokeep_damaged");
  audio::testsetvolumestate(dir.string());
  const std::string me = thisprogram();
  const std::string file = keptfile();
  ASSERT_FALSE(file.empty());
  fs::create_directories(fs::path(file).parent_path());
  const struct {
    const char* what;
    std::string text;
    float level;
  } cases[] = {
      {"a good file", statetext("0.25", me), 0.25f},
      {"empty", "", 1.0f},
      {"no program line", "volume 0.25\n", 1.0f},
      {"another program's", statetext("0.25", me + "x"), 1.0f},
      {"a program line cut short", statetext("0.25", me.substr(0, me.size() - 1)), 1.0f},
      {"above full", statetext("1.5", me), 1.0f},
      {"below silence", statetext("-0.25", me), 1.0f},
      {"not a number", statetext("nan", me), 1.0f},
      {"endless", statetext("inf", me), 1.0f},
      {"no digits", statetext("", me), 1.0f},
      {"a blank after the level", statetext("0.25 ", me), 1.0f},
      {"a comma for the point", statetext("0,25", me), 1.0f},
      {"carriage returns", "volume 0.25\r\nprogram " + me + "\r\n", 1.0f},
      {"a line after", statetext("0.25", me) + "x\n", 1.0f},
      {"no line end", "volume 0.25\nprogram " + me, 1.0f},
      {"binary", std::string("\0\x01volume\xff", 10), 1.0f},
      {"far too long", statetext("0.25", me) + std::string(1 << 20, '#'), 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    audio::testsetvolumestate("");
    audio::setvolume(0.5f);  // not the answer of any case
    audio::testsetvolumestate(dir.string());
    tw__writeall(file, c.text);
    audio::testreloadvolume();
    EXPECT_EQ(audio::volume(), c.level);
  }
  // Things that are not files: a folder, a pipe nobody writes to (it must not hang the start), and
  // a device.
  fs::remove(file);
  fs::create_directory(file);
  audio::testsetvolumestate("");
  audio::setvolume(0.5f);
  audio::testsetvolumestate(dir.string());
  audio::testreloadvolume();
  EXPECT_EQ(audio::volume(), 1.0f) << "a folder";
  fs::remove(file);
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  audio::setvolume(0.5f);
  audio::testreloadvolume();
  EXPECT_EQ(audio::volume(), 1.0f) << "a pipe";
  fs::remove(file);
  fs::create_symlink("/dev/zero", file);
  audio::setvolume(0.5f);
  audio::testreloadvolume();
  EXPECT_EQ(audio::volume(), 1.0f) << "a device";
  fs::remove(file);
  audio::testsetvolumestate("");
  audio::setvolume(1.0f);
}

TEST(AudioKeep, ManyChangesMakeFewWritesAndAFailedWriteKeepsTheOldFile) {
  const fs::path dir = tw__testdir("audiokeep_writes");
  audio::testsetvolumestate(dir.string());
  const std::string me = thisprogram();
  audio::setvolume(0.5f);
  audio::testflushvolume();
  ASSERT_EQ(tw__readall(keptfile()), statetext("0.5", me));
  // A slider dragged down through a hundred levels.
  const int before = audio::testvolumewrites();
  for (int i = 100; i >= 1; --i) audio::setvolume((float)i / 200.0f);
  audio::testflushvolume();
  EXPECT_EQ(tw__readall(keptfile()), statetext("0.005", me)) << "the last level is kept";
  EXPECT_LT(audio::testvolumewrites() - before, 50) << "a write for each change";
  // A level that does not change writes nothing.
  const int settled = audio::testvolumewrites();
  audio::setvolume(0.005f);
  audio::testflushvolume();
  EXPECT_EQ(audio::testvolumewrites(), settled);

  // The temporary file cannot be made: the file stays as it was, and a later change is written.
  const fs::path blocker = keptfile() + "." + std::to_string(getpid()) + ".tmp";
  fs::create_directory(blocker);
  audio::setvolume(0.125f);
  audio::testflushvolume();
  EXPECT_EQ(tw__readall(keptfile()), statetext("0.005", me));
  fs::remove(blocker);
  audio::setvolume(0.375f);
  audio::testflushvolume();
  EXPECT_EQ(tw__readall(keptfile()), statetext("0.375", me));
  audio::testsetvolumestate("");
  audio::setvolume(1.0f);
}
