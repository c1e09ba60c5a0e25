// Playlists that other programs wrote load with the right entries, and what the playlist saves
// reads back in another program. The files are made here by Debian's tools: a playlist saved by
// mpc from an MPD with a null output (plain names relative to its music folder), one written by
// python3-m3u8 (extended, absolute Linux names, titles and fractional lengths), their CR LF forms
// from unix2dos and Windows-1252 forms from iconv. UTF-8 and 1252 forms give the same entries.
#include "tunewick/playlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/pathmap.h"
#include "support/testutil.h"
#include "wendio/files.h"
#include "wendroot/obj.h"
#include "wendwin/binder.h"

namespace {

namespace fs = std::filesystem;

struct item {
  int32_t length;
  std::string title, name;
  bool operator==(const item&) const = default;
  bool operator<(const item& o) const { return name < o.name; }
};

int run(const std::string& cmd) { return std::system(("bash -c '" + cmd + "' >/dev/null 2>&1").c_str()); }

class PlaylistFiles : public ::testing::Test {
 protected:
  static std::string dir, music;  // Linux paths
  static bool made;
  tplaylist* pl = nullptr;
  std::string err;

  // One folder of sounds and playlists for the whole suite: starting MPD takes a moment.
  static void SetUpTestSuite() {
    win__apistart();
    dir = tw__testdir("playlist_outside");
    music = dir + "/music";
    const std::string script = dir + "/make.sh";
    tw__writeall(script, R"(set -e
cd ")" + dir + R"("
mkdir -p music/sub pl
sox -n -r 44100 -c 2 music/a.wav synth 0.2 sine 440
sox -n -r 44100 -c 2 music/sub/b.wav synth 0.2 sine 550
sox -n -r 44100 -c 2 "music/caf$(printf "\xc3\xa9").wav" synth 0.2 sine 660
cat > mpd.conf <<EOF
music_directory "$PWD/music"
playlist_directory "$PWD/pl"
db_file "$PWD/db"
state_file "$PWD/state"
bind_to_address "$PWD/sock"
zeroconf_enabled "no"
audio_output {
  type "null"
  name "silent"
}
EOF
timeout 120 mpd --no-daemon --stderr mpd.conf > mpd.log 2>&1 &
mpd=$!
for i in $(seq 600); do [ -S sock ] && break; sleep 0.1; done
mpc -q -h "$PWD/sock" update --wait
mpc -q -h "$PWD/sock" add /
mpc -q -h "$PWD/sock" save fromtool
kill $mpd
wait $mpd || true
cp pl/fromtool.m3u music/mpd.m3u
cp music/mpd.m3u music/mpd-crlf.m3u && unix2dos -q music/mpd-crlf.m3u
iconv -f UTF-8 -t WINDOWS-1252 music/mpd.m3u > music/mpd-1252.m3u
/usr/bin/python3 - "$PWD/music" <<EOF
import sys, m3u8
m = sys.argv[1]
pl = m3u8.M3U8()
pl.add_segment(m3u8.Segment(uri=m + "/a.wav", title="Artist, Tone A", duration=12.7))
pl.add_segment(m3u8.Segment(uri=m + "/sub/b.wav", duration=-1))
pl.add_segment(m3u8.Segment(uri="caf\u00e9.wav", title="Caf\u00e9", duration=3))
open(m + "/ext.m3u8", "w", encoding="utf-8").write(pl.dumps())
EOF
cp music/ext.m3u8 music/ext-crlf.m3u && unix2dos -q music/ext-crlf.m3u
iconv -f UTF-8 -t WINDOWS-1252 music/ext.m3u8 > music/ext-1252.m3u
)");
    made = run("bash \"" + script + "\"") == 0;
  }

  void SetUp() override {
    ASSERT_TRUE(made) << "making the fixtures failed (mpd, mpc, sox, unix2dos, iconv, python3-m3u8 are "
                         "needed; see " << dir << ")";
    pl = obj__make<tplaylist>();
    pl->setaddmasks("*.wav;*.mp3;");
  }
  void TearDown() override { obj__freeandnil(pl); }

  static std::string win(const std::string& linuxpath) { return plat__pathtowin(linuxpath); }
  std::vector<item> load(const std::string& file) {
    EXPECT_TRUE(pl->loadfromfile(win(music + "/" + file), 0, false, false, err)) << file << ": " << err;
    std::vector<item> v;
    for (int32_t i = 0; i < pl->count(); ++i) {
      item e;
      pl->entry(i, e.length, e.title, e.name);
      EXPECT_TRUE(io__fileexists(e.name)) << file << ": " << e.name;
      v.push_back(e);
    }
    return v;
  }
};

std::string PlaylistFiles::dir, PlaylistFiles::music;
bool PlaylistFiles::made = false;

TEST_F(PlaylistFiles, MpdPlaylistsLoadInEveryLineEndAndCodePage) {
  const std::string m = win(music);
  // MPD lists files in its own order; the entries are compared by name.
  for (const char* file : {"mpd.m3u", "mpd-crlf.m3u", "mpd-1252.m3u"}) {
    auto v = load(file);
    std::sort(v.begin(), v.end());
    // In UTF-8 or in 1252, the name is the one the music folder lists.
    const std::string cafe = "caf\xE9.wav";
    std::vector<item> want = {{-1, "a.wav", m + "\\a.wav"}, {-1, cafe, m + "\\" + cafe}, {-1, "b.wav", m + "\\sub\\b.wav"}};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(v, want) << file;
    EXPECT_EQ(pl->lastrefused, 0) << file;
  }
}

TEST_F(PlaylistFiles, ExtendedPlaylistsKeepTitlesAndLengths) {
  const std::string m = win(music);
  for (const char* file : {"ext.m3u8", "ext-crlf.m3u", "ext-1252.m3u"}) {
    // UTF-8 titles and names read in 1252, as the 1252 list holds them.
    const std::string cafe = "caf\xE9", cafetitle = "Caf\xE9";
    EXPECT_EQ(load(file), (std::vector<item>{{12, "Artist, Tone A", m + "\\a.wav"},
                                             {-1, "b.wav", m + "\\sub\\b.wav"},
                                             {3, cafetitle, m + "\\" + cafe + ".wav"}}))
        << file;
  }
}

TEST_F(PlaylistFiles, SavedListsLoadBackHereAndInAnotherReader) {
  auto first = load("ext.m3u8");
  const std::string saved = dir + "/saved/again.m3u";
  fs::create_directories(dir + "/saved");
  ASSERT_TRUE(pl->savetofile(win(saved), false, err)) << err;
  ASSERT_TRUE(pl->loadfromfile(win(saved), 0, false, false, err)) << err;
  std::vector<item> again;
  for (int32_t i = 0; i < pl->count(); ++i) {
    item e;
    pl->entry(i, e.length, e.title, e.name);
    again.push_back(e);
  }
  EXPECT_EQ(again, first);
  // python3-m3u8 reads the same entries: its titles, lengths and names relative to the list (saved
  // in 1252, so the text is decoded as such first).
  const std::string out = tw__capture("/usr/bin/python3 -c 'import m3u8,sys; "
                                      "p=m3u8.loads(open(sys.argv[1], encoding=\"cp1252\").read()); "
                                      "[print(ascii((s.duration, s.title, s.uri))) for s in p.segments]' '" +
                                      saved + "' 2>&1");
  EXPECT_EQ(out,
            "(12.0, 'Artist, Tone A', '..\\\\music\\\\a.wav')\n"
            "(-1.0, 'b.wav', '..\\\\music\\\\sub\\\\b.wav')\n"
            "(3.0, 'Caf\\xe9', '..\\\\music\\\\caf\\xe9.wav')\n");
}

}  // namespace
