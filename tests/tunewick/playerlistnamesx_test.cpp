// Runs alone: the built program plays in real time under a private X server, heard through the SDL
// disk driver's capture; every wait is on what the capture or the files hold, with ceilings of
// minutes.
//
// Names a Linux folder holds that no Windows name carries, in the real player: a file with a "\" in
// its name and one whose name is Latin-1 bytes (no UTF-8), beside an ordinary one, each a tone of
// its own. They are dropped on the player's window through the X drag-and-drop protocol, as a file
// manager sends them, and the player's auto-saved list is written. Then look-alikes join, each a tone
// of another pitch: "Back/slash.mp3" in a folder "Back", and the UTF-8 name that reads as the Latin-1
// one. The player starts again and plays the list once: the capture holds the original tones in
// order, none of the look-alikes'. python3-m3u8, with urllib for the file URIs, resolves every entry
// of the list the player wrote to the original files (by their inodes).
#include <sys/stat.h>

#include "support/xvfb.h"
#include "tunewick/playerlayout.h"
#include "tunewick/runplayer.h"

namespace {

std::string sh(const std::string& cmd) { return tw__capture(cmd + " 2>/dev/null"); }

// A tone of `hz` for 1.5 s as an MP3 at the exact path `path` (any bytes): made under a plain name by
// ffmpeg, then given its name.
bool tone(const fs::path& path, int hz) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  const fs::path made = path.parent_path() / ("made-" + std::to_string(hz) + ".mp3");
  const std::string cmd = "ffmpeg -loglevel error -y -f lavfi -i 'sine=frequency=" + std::to_string(hz) +
                          ":duration=1.5' -af volume=4 -ac 2 '" + made.string() + "' </dev/null >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return false;
  fs::rename(made, path, ec);
  return !ec;
}

std::string inodeof(const fs::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 ? std::to_string(st.st_ino) : "none";
}

// Each entry of a list as python3-m3u8 reads it, a file URI decoded to its bytes by urllib, any
// other line taken beside the list: the inode of the file it names, one a line.
std::string inodesbypython(const fs::path& list) {
  return tw__capture(
      "/usr/bin/python3 -c 'import m3u8, os, sys, urllib.parse\n"
      "p = sys.argv[1]\n"
      "for s in m3u8.load(p).segments:\n"
      "  u = s.uri\n"
      "  f = urllib.parse.unquote_to_bytes(u[7:]) if u.startswith(\"file://\") else "
      "os.path.join(os.path.dirname(os.fsencode(p)), os.fsencode(u))\n"
      "  print(os.stat(f).st_ino if os.path.isfile(f) else \"MISSING \" + u)\n"
      "' '" + list.string() + "' 2>&1");
}

std::vector<tw__heard> heard(tw__playerrun& run) { return tw__listen(tw__captured(run.capture())); }

}  // namespace

// The drag source sends its names through the X drag-and-drop protocol; X's names come last, after
// every other header, so that its macros cannot reach them.
#include "tunewick/xdnd.h"

namespace {

TEST(PlayerListNamesX, ABackslashAndLatin1NamesPlayTheirOwnFilesAfterLookAlikesJoin) {
  if (std::system("command -v xdotool >/dev/null && command -v ffmpeg >/dev/null"))
    GTEST_SKIP() << "xdotool and ffmpeg are needed (scripts/install-deps.sh)";
  ASSERT_TRUE(tw__startxvfb("1920x1080x24")) << "no X server";
  tw__playerrun run("player_listnames_x");
  const fs::path music = run.dir / "music";
  std::error_code ec;
  fs::remove_all(music, ec);
  const std::vector<std::pair<fs::path, int>> originals = {
      {music / "Odd" / "Back\\slash.mp3", 440}, {music / "Bytes" / "Caf\xE9 latin1.mp3", 660}, {music / "plain.mp3", 880}};
  for (const auto& [p, hz] : originals) ASSERT_TRUE(tone(p, hz)) << p;
  std::string inodes;
  for (const auto& [p, hz] : originals) inodes += inodeof(p) + "\n";
  const fs::path list = run.settings() / "playlist.m3u";
  run.writesettings("autoplay: 0\nshow.list: 1\nmode: 3\n");
  tw__writeall((run.settings() / "sys-settings.ini").string(), "splash: 0\nhint: 0\n");

  // 1. The player is up; the three files are dropped on its window; the list it saves holds them.
  ASSERT_TRUE(run.start("x11"));
  std::string win;
  ASSERT_TRUE(tw__waitfor([&] { return !(win = sh("xdotool search --name '^Tunewick$'")).empty(); }, 120000))
      << "running: " << run.running() << "\n" << tw__readall(run.output().string());
  win = win.substr(0, win.find('\n'));
  ASSERT_TRUE(tw__waitfor([&] { return run.settingstext().find("showbars") != std::string::npos; }, 120000));
  const std::string geo = sh("xdotool getwindowgeometry --shell " + win);
  auto field = [&](const char* k) {
    const size_t p = geo.find(std::string(k) + "=");
    return p == std::string::npos ? -1 : std::atoi(geo.c_str() + p + std::strlen(k) + 1);
  };
  const int32_t wx = field("X"), wy = field("Y"), ww = field("WIDTH"), wh = field("HEIGHT");
  ASSERT_GT(ww, 0) << geo;
  std::string uris;
  for (const auto& [p, hz] : originals) uris += xdndfileuri(p.string()) + "\r\n";
  EXPECT_TRUE(xdnddrop(std::getenv("DISPLAY"), std::strtoul(win.c_str(), nullptr, 10), wx + ww / 2, wy + wh / 2, uris));
  ASSERT_TRUE(tw__waitfor([&] { return tw__entriesin(list) == 3; }, 60000)) << tw__readall(list.string());
  EXPECT_EQ(run.stop(), 0);
  const std::string written = tw__readall(list.string());
  std::printf("the list the player wrote:\n%s", written.c_str());
  std::fflush(stdout);  // a started program's child would write what is still buffered again
  // UTF-8 (its odd names as file URIs, which are ASCII), and every entry is its original file.
  EXPECT_EQ(tw__capture("iconv -f UTF-8 -t UTF-8 '" + list.string() + "' >/dev/null 2>&1 && echo valid"), "valid\n");
  EXPECT_NE(written.find("Back%5Cslash.mp3"), std::string::npos) << written;
  EXPECT_NE(written.find("Caf%E9%20latin1.mp3"), std::string::npos) << written;
  EXPECT_EQ(inodesbypython(list), inodes) << written;

  // 2. Look-alikes join, each of another pitch (above the originals').
  ASSERT_TRUE(tone(music / "Odd" / "Back" / "slash.mp3", 1200));
  ASSERT_TRUE(tone(music / "Bytes" / "Caf\xC3\xA9 latin1.mp3", 1500));

  // 3. A new start plays the list once from its first entry: the original tones, in order.
  std::string settings = run.settingstext();
  for (const char* key : {"autoplay: ", "playlist.index: "}) {
    const size_t at = settings.find(std::string("\n") + key);
    if (at != std::string::npos) settings.erase(at + 1, settings.find('\n', at + 1) - at);
  }
  run.writesettings(settings + "autoplay: 1\nplaylist.index: 0\n");
  ASSERT_TRUE(run.start("x11"));
  const bool done = tw__waitfor(
      [&] {
        const auto h = heard(run);
        return tw__tones(h).find("880 -") != std::string::npos && h.back().label == "-" && h.back().seconds >= 1.5;
      },
      120000);
  EXPECT_EQ(run.stop(), 0);
  const auto h = heard(run);
  std::printf("heard after the look-alikes joined: %s\n", tw__describe(h).c_str());
  EXPECT_TRUE(done) << tw__describe(h);
  EXPECT_EQ(tw__tones(h), "440 660 880 -") << tw__describe(h);
  // Their pitches lie above the originals', so no window that spans two originals reads as one.
  for (const tw__heard& x : h) {
    EXPECT_NE(x.label, "1200") << "the folder's look-alike played: " << tw__describe(h);
    EXPECT_NE(x.label, "1500") << "the UTF-8 look-alike played: " << tw__describe(h);
  }
  // The list as the player left it still names the originals, whatever joined.
  EXPECT_EQ(inodesbypython(list), inodes) << tw__readall(list.string());
  tw__stopxvfb();
}

}  // namespace
