// Playlists that other programs wrote load with the right entries, and what the playlist saves
// reads back in another program. The files are made here by Debian's tools: a playlist saved by
// mpc from an MPD with a null output (plain names relative to its music folder), one written by
// python3-m3u8 (extended, absolute Linux names, titles and fractional lengths), their CR LF forms
// from unix2dos and Windows-1252 forms from iconv. UTF-8 and 1252 forms give the same entries.
// A list of names the listings show in another form is saved so that each entry keeps its file when
// look-alikes join its folder, and python3-m3u8 finds every file of it.
#include "tunewick/playlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/core/pathmap.h"
#include "support/started.h"
#include "support/testutil.h"
#include "wendio/files.h"
#include "wendio/paths.h"
#include "wendio/realnames.h"
#include "wendroot/str.h"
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
    const std::string sounds = dir + "/sounds.sh", lists = dir + "/lists.sh";
    tw__writeall(sounds, R"(set -e
cd ")" + dir + R"("
mkdir -p music/sub pl
sox -n -r 44100 -c 2 music/a.wav synth 0.2 sine 440
sox -n -r 44100 -c 2 music/sub/b.wav synth 0.2 sine 550
sox -n -r 44100 -c 2 "music/caf$(printf "\xc3\xa9").wav" synth 0.2 sine 660
)");
    // mpd's list is saved from the sounds; the other forms are made from it and from python3-m3u8's.
    tw__writeall(lists, R"(set -e
cd ")" + dir + R"("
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
    made = run("bash \"" + sounds + "\"") == 0 &&
           tw__mpdsaveall(dir,
                          "music_directory \"" + music + "\"\nplaylist_directory \"" + dir + "/pl\"\ndb_file \"" + dir +
                              "/db\"\nstate_file \"" + dir + "/state\"\nbind_to_address \"" + dir +
                              "/sock\"\nzeroconf_enabled \"no\"\naudio_output {\n  type \"null\"\n  name \"silent\"\n}\n",
                          dir + "/sock", "fromtool") &&
           run("bash \"" + lists + "\"") == 0;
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
  // in UTF-8, as a list holding a name beyond ASCII is).
  const std::string out = tw__capture("/usr/bin/python3 -c 'import m3u8,sys; "
                                      "p=m3u8.loads(open(sys.argv[1], encoding=\"utf-8\").read()); "
                                      "[print(ascii((s.duration, s.title, s.uri))) for s in p.segments]' '" +
                                      saved + "' 2>&1");
  EXPECT_EQ(out,
            "(12.0, 'Artist, Tone A', '../music/a.wav')\n"
            "(-1.0, 'b.wav', '../music/sub/b.wav')\n"
            "(3.0, 'Caf\\xe9', '../music/caf\\xe9.wav')\n");
}

// ---- names the listings show in another form -------------------------------------------------------

const std::string kkino = "01 \xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE.mp3";      // Cyrillic
const std::string klookalike = "01 Kin\xD0\xBE.mp3";                       // Latin with one Cyrillic "o"

// Short tones, one frequency each, so that a file's content tells which one it is.
bool maketones(const std::string& dir, const std::vector<std::pair<std::string, int>>& files) {
  for (const auto& [name, hz] : files) {
    const std::string path = dir + "/" + name;
    fs::create_directories(fs::path(path).parent_path());
    std::string quoted = "'";
    for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    const std::string cmd = "ffmpeg -v error -y -f lavfi -i sine=frequency=" + std::to_string(hz) +
                            ":duration=0.3 -ac 1 -b:a 64k " + quoted + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return false;
  }
  return true;
}

std::string bytesof(const std::string& linuxpath) {
  std::ifstream f(linuxpath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The content of the file a shown name opens, through the product's own reading.
std::string contentof(const std::string& shown) {
  tstr8* b = str__new();
  std::string error, out;
  if (io__readfile(shown, b, error)) out = b->text();
  str__free(b);
  return out;
}

// A folder far from `near` (they share only the root, wherever the tree was checked out), gone with
// the test.
struct farfolder {
  std::string path;
  farfolder(const std::string& near, const char* stem) {
    const std::string top = near.substr(0, near.find('/', 1) + 1);
    std::string t = std::string(top == "/tmp/" ? "/var/tmp/" : "/tmp/") + stem + "XXXXXX";
    if (::mkdtemp(t.data())) path = t;
  }
  ~farfolder() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

// What python3-m3u8 reads in a saved list: for each line, the inode of the file it names (file URIs
// through urllib, other lines relative to the list), or "MISSING line".
std::string otherreader(const std::string& list) {
  return tw__capture(
      "/usr/bin/python3 -c 'import m3u8, os, sys, urllib.parse\n"
      "p = sys.argv[1]\n"
      "for s in m3u8.load(p).segments:\n"
      "  u = s.uri\n"
      "  f = os.fsdecode(urllib.parse.unquote_to_bytes(u[7:])) if u.startswith(\"file://\") else os.path.join(os.path.dirname(p), u)\n"
      "  print(os.stat(f).st_ino if os.path.isfile(f) else \"MISSING \" + u)\n"
      "' '" + list + "' 2>&1");
}

// The inodes of files, a line each, as otherreader gives them.
std::string inodesof(const std::vector<std::string>& files) {
  std::string out;
  for (const std::string& f : files) {
    struct stat st;
    out += ::stat(f.c_str(), &st) == 0 ? std::to_string(st.st_ino) + "\n" : "MISSING " + f + "\n";
  }
  return out;
}

class PlaylistNames : public ::testing::Test {
 protected:
  tplaylist* pl = nullptr;
  std::string err;
  void SetUp() override {
    win__apistart();
    pl = obj__make<tplaylist>();
    pl->setaddmasks("*.wav;*.mp3;");
  }
  void TearDown() override { obj__freeandnil(pl); }
  static std::string win(const std::string& linuxpath) { return plat__pathtowin(linuxpath); }
  // Files made below `music` (each holding "tone of " and its path there) are added by their shown
  // paths and saved in lists beside them, beside their folder and far from them. Then look-alikes
  // join (a name reading as each shown name does in UTF-8, where that is another name): python3-m3u8
  // finds every file of each list, before and after, and every list read back plays each entry's
  // own file. Gives the lists' texts.
  std::vector<std::string> roundtrip(const std::string& dir, const std::vector<std::string>& rows) {
    const std::string music = dir + "/music";
    std::vector<std::string> files, lookalikes, texts;
    for (const std::string& r : rows) {
      files.push_back(music + "/" + r);
      fs::create_directories(fs::path(files.back()).parent_path());
      tw__writeall(files.back(), "tone of " + r);
    }
    for (const std::string& f : files) {
      const std::string shown = win(f);
      EXPECT_TRUE(pl->addfile(shown, err)) << f << ": " << err;
      std::string lookalike = music;
      for (size_t at = win(music).size() + 1; at <= shown.size();) {
        const size_t end = std::min(shown.find('\\', at), shown.size());
        lookalike += "/" + io__ansitoutf8(shown.substr(at, end - at));
        at = end + 1;
      }
      if (!fs::exists(lookalike)) lookalikes.push_back(lookalike);
    }
    EXPECT_EQ(pl->count(), static_cast<int32_t>(files.size()));
    const farfolder far(dir, "tw-roundtrip");
    EXPECT_FALSE(far.path.empty());
    const std::vector<std::string> lists = {music + "/here.m3u", dir + "/lists/beside.m3u", far.path + "/far.m3u"};
    fs::create_directories(dir + "/lists");
    for (const std::string& l : lists) {
      EXPECT_TRUE(pl->savetofile(win(l), false, err)) << l << ": " << err;
      texts.push_back(bytesof(l));
      EXPECT_EQ(otherreader(l), inodesof(files)) << texts.back();
    }
    for (const std::string& j : lookalikes) {
      fs::create_directories(fs::path(j).parent_path());
      tw__writeall(j, "look-alike " + j);
    }
    for (size_t i = 0; i < lists.size(); ++i) {
      SCOPED_TRACE(lists[i]);
      EXPECT_EQ(otherreader(lists[i]), inodesof(files)) << texts[i];
      EXPECT_TRUE(pl->loadfromfile(win(lists[i]), 0, false, false, err)) << err;
      const std::vector<std::string> got = names();
      EXPECT_EQ(got.size(), files.size()) << texts[i];
      for (size_t k = 0; k < std::min(got.size(), files.size()); ++k)
        EXPECT_EQ(contentof(got[k]), "tone of " + rows[k]) << got[k] << "\n" << texts[i];
    }
    return texts;
  }
  // The list's entries: the names as the listings show them, in order.
  std::vector<std::string> names() {
    std::vector<std::string> v;
    int32_t length;
    std::string title, name;
    for (int32_t i = 0; i < pl->count(); ++i)
      if (pl->entry(i, length, title, name)) v.push_back(name);
    return v;
  }
};

// Saved beside the files, in a folder beside theirs and far from them: after a look-alike joins the
// folder (and takes the "~1" form the first name was listed under) every list still plays the
// files it was saved with, as their content shows.
TEST_F(PlaylistNames, ASavedEntryKeepsItsFileWhenALookAlikeJoinsItsFolder) {
  const std::string dir = tw__testdir("playlist_lookalikes");
  const std::string music = dir + "/music";
  ASSERT_TRUE(maketones(music, {{kkino, 440}, {"01 Kino.mp3", 550}})) << "ffmpeg is needed";
  ASSERT_EQ(plat__winnamein(music, kkino), "01 Kino~1.mp3");
  const farfolder far(dir, "tw-lookalikes");
  ASSERT_FALSE(far.path.empty());
  const std::vector<std::string> lists = {music + "/here.m3u", dir + "/lists/beside.m3u", far.path + "/far.m3u"};
  fs::create_directories(dir + "/lists");
  const std::vector<std::string> files = {music + "/" + kkino, music + "/01 Kino.mp3"};
  for (const std::string& f : files) ASSERT_TRUE(pl->addfile(win(f), err)) << err;
  for (const std::string& l : lists) ASSERT_TRUE(pl->savetofile(win(l), false, err)) << l << ": " << err;
  // The far list names the files from the root; the others relative to themselves.
  EXPECT_NE(bytesof(lists[2]).find("\r\n" + music + "/" + kkino + "\r\n"), std::string::npos) << bytesof(lists[2]);
  EXPECT_NE(bytesof(lists[1]).find("\r\n../music/" + kkino + "\r\n"), std::string::npos) << bytesof(lists[1]);
  EXPECT_NE(bytesof(lists[0]).find("\r\n" + kkino + "\r\n"), std::string::npos) << bytesof(lists[0]);

  ASSERT_TRUE(maketones(music, {{klookalike, 660}}));
  ASSERT_NE(plat__winnamein(music, kkino), "01 Kino~1.mp3");  // the look-alike took that form
  for (const std::string& l : lists) {
    ASSERT_TRUE(pl->loadfromfile(win(l), 0, false, false, err)) << l << ": " << err;
    const std::vector<std::string> got = names();
    ASSERT_EQ(got.size(), files.size()) << l;
    for (size_t i = 0; i < files.size(); ++i) {
      EXPECT_EQ(got[i], win(files[i])) << l;
      EXPECT_EQ(contentof(got[i]), bytesof(files[i])) << l << ": entry " << i << " plays another file";
      // A title that was only the file's name is the name the folder lists now, which tells the
      // look-alikes apart ("01 Kino~2.mp3" beside "01 Kino.mp3").
      int32_t length;
      std::string title, name;
      ASSERT_TRUE(pl->entry(static_cast<int32_t>(i), length, title, name));
      EXPECT_EQ(title, io__filename(got[i])) << l;
    }
  }
}

// A list of awkward names: other scripts, look-alikes, characters Windows refuses, a name beyond the
// basic plane, accents, folders in another script. Saved, it is UTF-8 without a byte order mark,
// "/" separating; our reader gives back the same entries, and python3-m3u8 finds every file, in
// order, the titles being the files' own names.
TEST_F(PlaylistNames, AnAwkwardListResolvesInAnotherReader) {
  const std::string dir = tw__testdir("playlist_awkward");
  const std::string music = dir + "/music";
  const std::vector<std::string> rel = {kkino,
                                        "01 Kino.mp3",
                                        "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC.mp3",
                                        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.mp3",
                                        "\xF0\x9F\x8E\xB5 tune.mp3",
                                        "Artist: Title?.mp3",
                                        "a|b.mp3",
                                        "caf\xC3\xA9.mp3",
                                        "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE/\xD0\x93\xD1\x80\xD1\x83\xD0\xBF\xD0\xBF\xD0\xB0 "
                                        "\xD0\xBA\xD1\x80\xD0\xBE\xD0\xB2\xD0\xB8/01.mp3",
                                        "plain.mp3"};
  std::vector<std::pair<std::string, int>> tones;
  for (size_t i = 0; i < rel.size(); ++i) tones.emplace_back(rel[i], 300 + 50 * static_cast<int>(i));
  ASSERT_TRUE(maketones(music, tones)) << "ffmpeg is needed";
  for (const std::string& r : rel) ASSERT_TRUE(pl->addfile(win(music + "/" + r), err)) << r << ": " << err;
  const std::vector<std::string> shown = names();
  ASSERT_EQ(shown.size(), rel.size());
  const farfolder far(dir, "tw-awkward");
  ASSERT_FALSE(far.path.empty());
  for (const std::string& list : {music + "/all.m3u", dir + "/lists/all.m3u", far.path + "/all.m3u"}) {
    SCOPED_TRACE(list);
    fs::create_directories(fs::path(list).parent_path());
    ASSERT_TRUE(pl->savetofile(win(list), false, err)) << err;
    const std::string text = bytesof(list);
    EXPECT_EQ(text.rfind("#EXTM3U\r\n", 0), 0u);
    EXPECT_EQ(text.find('\\'), std::string::npos) << text;
    EXPECT_EQ(tw__capture("iconv -f UTF-8 -t UTF-8 '" + list + "' >/dev/null 2>&1 && echo valid"), "valid\n");
    // python3-m3u8, then a look at the disk: each entry's file, its title.
    const std::string got = tw__capture(
        "/usr/bin/python3 -c 'import m3u8, os, sys\n"
        "p = sys.argv[1]\n"
        "for s in m3u8.load(p).segments:\n"
        "  f = os.path.join(os.path.dirname(p), s.uri)\n"
        "  print(os.path.realpath(f) if os.path.isfile(f) else \"MISSING \" + s.uri, s.title, sep=\" | \")\n"
        "' '" + list + "' 2>&1");
    std::string want;
    for (const std::string& r : rel)
      want += fs::canonical(music + "/" + r).string() + " | " + fs::path(r).filename().string() + "\n";
    EXPECT_EQ(got, want);
    // Read back here: the same entries.
    ASSERT_TRUE(pl->loadfromfile(win(list), 0, false, false, err)) << err;
    EXPECT_EQ(names(), shown);
    EXPECT_EQ(pl->lastrefused, 0);
  }
}

// A table of awkward names on disk (a "\" inside a name, Latin-1 bytes, a case twin typed in
// another case, "?" and "*", NFC and NFD, a literal "Kino~1", trailing dots and blanks, a UTF-8 name
// whose Latin-1 twin joins later) in one list, and the names that are their own shown names in a
// list of their own, saved beside the files, beside their folder and far from them. Then names that
// look the same join the folder, and some files go. Read back, every entry plays the bytes it was
// saved with, or is missing: never a look-alike. python3-m3u8, with urllib for the file URIs, finds
// every file of each list as the same file.
TEST_F(PlaylistNames, ATableOfNamesKeepsItsBytesWhateverJoinsTheFolder) {
  const std::string dir = tw__testdir("playlist_table");
  const std::string music = dir + "/music";
  fs::create_directories(music + "/sub");
  const struct {
    std::string name, typed;
    std::vector<std::string> joiners;
    bool removed = false;
  } rows[] = {
      {"Back\\slash.mp3", "", {"Back/slash.mp3", "Back`slash.mp3"}},
      {"Caf\xE9 latin1.mp3", "", {"Caf\xC3\xA9 latin1.mp3"}},
      {"song.mp3", "SONG.MP3", {"SONG.MP3"}},
      {"wild?.mp3", "", {"wildX.mp3"}, true},
      {"star*.mp3", "", {"starX.mp3"}, true},
      {"caf\xC3\xA9 nfc.mp3", "", {"cafe\xCC\x81 nfc.mp3"}},
      {"cafe\xCC\x81 nfd.mp3", "", {"caf\xC3\xA9 nfd.mp3"}},
      {"Kino~1.mp3", "", {"Kino.mp3", "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE.mp3"}},
      {"dots.mp3...", "", {"dots.mp3", "dots.mp3."}},
      {"space .mp3 ", "", {"space .mp3"}},
      {"sub/Caf\xE9 \\ both.mp3", "", {"sub/Caf\xC3\xA9 ` both.mp3"}},
      {"#hash.mp3", "", {"hash.mp3"}},
      {"caf\xC3\xA9 twin.mp3", "", {"caf\xE9 twin.mp3"}},
  };
  // The rows whose shown name is their own name (its 1252 bytes read as UTF-8, or plain ASCII): a
  // list of them alone was written in 1252 as shown, and the Latin-1 twin that joins has those bytes.
  const std::vector<std::string> ownrows = {"caf\xC3\xA9 twin.mp3", "caf\xC3\xA9 nfc.mp3", "Kino~1.mp3", "#hash.mp3"};
  std::vector<std::string> files;
  for (const auto& r : rows) {
    const std::string f = music + "/" + r.name;
    tw__writeall(f, "tone of " + r.name);
    const std::string folder = f.substr(0, f.find_last_of('/'));
    const std::string shown = win(folder) + "\\" + (r.typed.empty() ? plat__winnamein(folder, f.substr(folder.size() + 1)) : r.typed);
    ASSERT_TRUE(pl->addfile(shown, err)) << r.name << ": " << err;
    files.push_back(f);
  }
  ASSERT_EQ(pl->count(), static_cast<int32_t>(files.size()));
  const farfolder far(dir, "tw-table");
  ASSERT_FALSE(far.path.empty());
  std::vector<std::string> lists = {music + "/here.m3u", dir + "/lists/beside.m3u", far.path + "/far.m3u"};
  fs::create_directories(dir + "/lists");
  for (const std::string& l : lists) ASSERT_TRUE(pl->savetofile(win(l), false, err)) << l << ": " << err;
  // The own names alone, in lists of their own.
  tplaylist* own = obj__make<tplaylist>();
  own->setaddmasks("*.mp3;");
  for (const std::string& n : ownrows) {
    const bool added = own->addfile(win(music) + "\\" + plat__winnamein(music, n), err);
    EXPECT_TRUE(added) << n << ": " << err;
  }
  const std::vector<std::string> ownlists = {music + "/here-own.m3u", dir + "/lists/beside-own.m3u",
                                             far.path + "/far-own.m3u"};
  for (const std::string& l : ownlists) EXPECT_TRUE(own->savetofile(win(l), false, err)) << l << ": " << err;
  obj__freeandnil(own);
  // The inode of each file, for the other reader.
  const std::string inodes = inodesof(files);
  std::vector<std::string> ownfiles;
  for (const std::string& n : ownrows) ownfiles.push_back(music + "/" + n);
  const std::string owninodes = inodesof(ownfiles);

  for (const auto& r : rows) {
    for (const std::string& j : r.joiners) {
      fs::create_directories(fs::path(music + "/" + j).parent_path());
      tw__writeall(music + "/" + j, "look-alike " + j);
    }
  }
  // The other reader first, while every file is there: python3-m3u8 for the lines, urllib for
  // the file URIs, each entry's file by its inode.
  for (const std::string& l : ownlists) lists.push_back(l);
  for (const std::string& l : lists) {
    SCOPED_TRACE(l);
    const bool ownlist = l.find("-own.m3u") != std::string::npos;
    const std::string text = bytesof(l);
    EXPECT_EQ(tw__capture("iconv -f UTF-8 -t UTF-8 '" + l + "' >/dev/null 2>&1 && echo valid"), "valid\n") << text;
    EXPECT_EQ(otherreader(l), ownlist ? owninodes : inodes) << text;
  }
  for (const auto& r : rows) {
    if (r.removed) {
      ASSERT_EQ(::unlink((music + "/" + r.name).c_str()), 0);
    }
  }
  for (const std::string& l : lists) {
    SCOPED_TRACE(l);
    const bool ownlist = l.find("-own.m3u") != std::string::npos;
    ASSERT_TRUE(pl->loadfromfile(win(l), 0, false, false, err)) << err;
    std::map<std::string, std::string> played;  // by the content each entry plays
    for (int32_t i = 0; i < pl->count(); ++i) {
      int32_t length;
      std::string title, name;
      ASSERT_TRUE(pl->entry(i, length, title, name));
      if (io__fileexists(name)) played[contentof(name)] = name;
    }
    for (const auto& r : rows) {
      if (ownlist && std::find(ownrows.begin(), ownrows.end(), r.name) == ownrows.end()) continue;
      const bool there = played.count("tone of " + r.name) > 0;
      EXPECT_EQ(there, !r.removed) << r.name;
    }
    for (const auto& [content, name] : played)
      EXPECT_EQ(content.rfind("tone of ", 0), 0u) << name << " plays a look-alike: " << content;
  }
}

// A list every name of which it writes is plain ASCII and its file's own name is saved as it always
// was: 1252, "\" separating, byte for byte (those bytes mean the same in 1252, in UTF-8 and on
// disk). One name beyond ASCII, even one whose 1252 form reads as its own name ("caf\xE9.mp3" for
// the UTF-8 "caf\xC3\xA9.mp3"), makes it UTF-8: in 1252 it would be the byte E9, the exact name of a
// Latin-1 twin that may join the folder.
TEST_F(PlaylistNames, AListOfOwnNamesIsSavedAsItWas) {
  const std::string dir = tw__testdir("playlist_ownnames");
  fs::create_directories(dir + "/music/sub");
  for (const char* f : {"a.mp3", "sub/b.mp3", "caf\xC3\xA9.mp3"}) tw__writeall(dir + "/music/" + f, "x");
  for (const char* f : {"a.mp3", "sub\\b.mp3"}) ASSERT_TRUE(pl->addfile(win(dir + "/music") + "\\" + f, err)) << err;
  ASSERT_TRUE(pl->savetofile(win(dir + "/music/list.m3u"), false, err)) << err;
  EXPECT_EQ(bytesof(dir + "/music/list.m3u"),
            "#EXTM3U\r\n#EXTINF:-1,a.mp3\r\na.mp3\r\n\r\n#EXTINF:-1,b.mp3\r\nsub\\b.mp3\r\n\r\n");
  ASSERT_TRUE(pl->addfile(win(dir + "/music") + "\\caf\xE9.mp3", err)) << err;
  ASSERT_TRUE(pl->savetofile(win(dir + "/music/list.m3u"), false, err)) << err;
  EXPECT_EQ(bytesof(dir + "/music/list.m3u"),
            "#EXTM3U\r\n#EXTENC:UTF-8\r\n#EXTINF:-1,a.mp3\r\na.mp3\r\n\r\n#EXTINF:-1,b.mp3\r\nsub/b.mp3\r\n\r\n"
            "#EXTINF:-1,caf\xC3\xA9.mp3\r\ncaf\xC3\xA9.mp3\r\n\r\n");
}

// A list of plain ASCII own names is 1252 text read by Windows rules, and a line names a file only as
// read there: a name that would begin a line with "#" (a comment) or a blank (trimmed), and a file
// in a case twin of the list's folder (a relative name would be read in the list's own folder), are
// written by their whole names. Read back, each entry plays its own file.
TEST_F(PlaylistNames, AnAsciiListNamesEachFileAsItIsRead) {
  const std::string dir = tw__testdir("playlist_asciilines");
  const std::vector<std::string> files = {"music/#hash.mp3", "music/ lead.mp3", "MUSIC/a.mp3", "music/b.mp3"};
  fs::create_directories(dir + "/music");
  fs::create_directories(dir + "/MUSIC");
  for (const std::string& f : files) tw__writeall(dir + "/" + f, "tone of " + f);
  tw__writeall(dir + "/music/a.mp3", "the case twin's file");
  tw__writeall(dir + "/music/hash.mp3", "not the hash");
  tw__writeall(dir + "/music/lead.mp3", "not the lead");
  for (const std::string& f : files) {
    const std::string folder = dir + "/" + f.substr(0, f.find('/'));
    ASSERT_EQ(plat__winnamein(folder, f.substr(f.find('/') + 1)), f.substr(f.find('/') + 1)) << f;
    ASSERT_TRUE(pl->addfile(win(folder) + "\\" + f.substr(f.find('/') + 1), err)) << f << ": " << err;
  }
  const std::string list = dir + "/music/list.m3u";
  ASSERT_TRUE(pl->savetofile(win(list), false, err)) << err;
  const std::string text = bytesof(list);
  EXPECT_NE(text.find("\r\nb.mp3\r\n"), std::string::npos) << text;  // still relative where it reads so
  ASSERT_TRUE(pl->loadfromfile(win(list), 0, false, false, err)) << err;
  const std::vector<std::string> got = names();
  ASSERT_EQ(got.size(), files.size()) << text;
  for (size_t i = 0; i < files.size(); ++i)
    EXPECT_EQ(contentof(got[i]), "tone of " + files[i]) << got[i] << "\n" << text;
}

// A file missing when a UTF-8 list is saved is written by its shown path as a Linux reader reads one
// ("/" separating, "#" never leading a line): when the file comes back, the list finds it.
TEST_F(PlaylistNames, AMissingFileOfAUtf8ListIsWrittenSoThatItIsFoundWhenItComesBack) {
  const std::string dir = tw__testdir("playlist_missingutf8");
  const std::vector<std::string> files = {"music/caf\xC3\xA9.mp3", "music/sub/gone.mp3", "music/#gone.mp3",
                                          "far/gone.mp3"};
  for (const std::string& f : files) {
    fs::create_directories(fs::path(dir + "/" + f).parent_path());
    tw__writeall(dir + "/" + f, "tone of " + f);
  }
  const std::vector<std::string> shown = {"music\\caf\xE9.mp3", "music\\sub\\gone.mp3", "music\\#gone.mp3",
                                          "far\\gone.mp3"};
  for (const std::string& s : shown) ASSERT_TRUE(pl->addfile(win(dir) + "\\" + s, err)) << s << ": " << err;
  for (size_t i = 1; i < files.size(); ++i) fs::remove(dir + "/" + files[i]);
  const std::string list = dir + "/music/list.m3u";
  ASSERT_TRUE(pl->savetofile(win(list), false, err)) << err;
  const std::string text = bytesof(list);
  EXPECT_EQ(text.find('\\'), std::string::npos) << text;
  EXPECT_NE(text.find("\r\nsub/gone.mp3\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("\r\n#gone.mp3"), std::string::npos) << text;
  for (size_t i = 1; i < files.size(); ++i) tw__writeall(dir + "/" + files[i], "tone of " + files[i]);
  ASSERT_TRUE(pl->loadfromfile(win(list), 0, false, false, err)) << err;
  const std::vector<std::string> got = names();
  ASSERT_EQ(got.size(), files.size()) << text;
  for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(contentof(got[i]), "tone of " + files[i]) << got[i] << "\n" << text;
}

// A file below a folder whose name reads as a URI's scheme or a drive ("file:", "c:", "Z:") is
// written so that no reader takes its line for a URI or a drive path, in a list of ASCII lines and
// in one with a UTF-8 line.
TEST_F(PlaylistNames, ALineBelowAFolderNamedLikeASchemeOrADriveNamesItsFile) {
  const std::vector<std::string> rows = {"file:/a.mp3", "FILE:/b.mp3", "c:/c.mp3", "Z:/d.mp3", "file:e.mp3",
                                         "x:/sub/f.mp3"};
  for (bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8 ? "with a UTF-8 line" : "ASCII lines");
    std::vector<std::string> all = rows;
    if (utf8) all.push_back("caf\xC3\xA9.mp3");
    pl->clear(err);
    roundtrip(tw__testdir(utf8 ? "playlist_schemes8" : "playlist_schemes"), all);
  }
}

// Names of plain ASCII that are not their shown names (a character Windows refuses, a case twin)
// make a UTF-8 list whose lines are all ASCII: it reads back as UTF-8, alone and among own names.
TEST_F(PlaylistNames, AUtf8ListOfAsciiLinesReadsBackInItsForm) {
  const std::vector<std::string> rows = {"Intro: Part 1.mp3", "Artist: Title.mp3", "why?.mp3", "star*.mp3",
                                         "a|b.mp3", "lt<gt>.mp3", "q\"uote.mp3", "Song.mp3", "SONG.mp3"};
  for (bool own : {false, true}) {
    SCOPED_TRACE(own ? "among own names" : "alone");
    std::vector<std::string> all;
    for (const std::string& r : rows) {
      if (own) all.push_back("own " + std::to_string(all.size()) + ".mp3");
      all.push_back(r);
    }
    pl->clear(err);
    roundtrip(tw__testdir(own ? "playlist_asciiutf8own" : "playlist_asciiutf8"), all);
  }
}

// A list of plain names whose titles are 1252 text that happens to read as UTF-8 ("Ã©" is the bytes
// of UTF-8 "é") comes back with those titles: written as 1252, the reader would take it as UTF-8.
TEST_F(PlaylistNames, TitlesWhoseBytesReadAsUtf8ComeBackAsTheyWere) {
  const std::string dir = tw__testdir("playlist_utf8title");
  ::mkdir((dir + "/music").c_str(), 0755);
  tw__writeall(dir + "/music/plain.mp3", "tone");
  const std::string title = "\xC3\xA9t\xC3\xA9 \xC3\xA0 Paris";
  ASSERT_TRUE(pl->adddropped(3, title, win(dir + "/music/plain.mp3")));
  ASSERT_TRUE(pl->savetofile(win(dir + "/music/list.m3u"), false, err)) << err;
  pl->clear(err);
  ASSERT_TRUE(pl->loadfromfile(win(dir + "/music/list.m3u"), 0, false, false, err)) << err;
  int32_t length = 0;
  std::string t, name;
  ASSERT_TRUE(pl->entry(0, length, t, name));
  EXPECT_EQ(t, title);
  EXPECT_EQ(name, win(dir + "/music/plain.mp3"));
}

// Characters Python's str.splitlines takes as line ends (U+0085, U+2028, U+2029 in names; vertical
// tab, form feed and the separators 1C to 1E in titles) are written so that each line of the list
// stays one line there, and every entry still reads back as its exact file.
TEST_F(PlaylistNames, NoLineOfASavedListSplitsInAnotherReader) {
  const std::string dir = tw__testdir("playlist_lineends");
  roundtrip(dir, {"plain.mp3", "nl\xC2\x85" "a.mp3", "ls\xE2\x80\xA8" "b.mp3", "ps\xE2\x80\xA9" "c.mp3",
                  "sub\xE2\x80\xA8/d.mp3", "two\xC2\x85\xE2\x80\xA9.mp3", "caf\xC3\xA9.mp3"});
  // Titles from a list read: in a 1252 list (one plain name) and in a UTF-8 one.
  const std::string titles = "#EXTINF:3,one\vtwo\fthree\x1c" "four\x1d" "five\x1esix\r\n";
  for (const std::string& t : {titles + "plain.mp3\r\n", titles + "plain.mp3\r\n" + titles + "caf\xC3\xA9.mp3\r\n"}) {
    tstr8* text = str__newtext("#EXTM3U\r\n" + t);
    EXPECT_TRUE(pl->loadm3u(text, 0, win(dir + "/music/in.m3u"), true));
    str__free(text);
    EXPECT_TRUE(pl->savetofile(win(dir + "/music/titled" + std::to_string(pl->count()) + ".m3u"), false, err)) << err;
  }
  for (const std::string& l : {dir + "/music/here.m3u", dir + "/lists/beside.m3u", dir + "/music/titled1.m3u",
                               dir + "/music/titled2.m3u"}) {
    // Each line as this list ends its lines, then as Python splits it.
    const std::string got = tw__capture(
        "/usr/bin/python3 -c 'import sys\n"
        "t = open(sys.argv[1], encoding=\"utf-8\", errors=\"surrogateescape\", newline=\"\").read()\n"
        "print(sum(len(l.splitlines()) > 1 for l in t.split(\"\\r\\n\")), \"split\")\n"
        "' '" + l + "' 2>&1");
    EXPECT_EQ(got, "0 split\n") << bytesof(l);
  }
}

// Lines other programs write, here by python3-m3u8: a name with a closing or a leading blank beside
// its look-alike without one names the file it spells, blank included; a file URI whose escapes
// hold a "/" (or a zero byte) names no file, whatever lies at the path it would make; a missing name
// holding "?" stays missing beside a name it would match as a pattern. In a list of ASCII lines and
// in one with UTF-8 lines.
TEST_F(PlaylistNames, ALineOfAnotherProgramNamesTheFileItSpells) {
  const std::string dir = tw__testdir("playlist_otherlines");
  const std::string music = dir + "/music";
  const struct {
    std::string uri, file;  // the line, and the file it names ("" for none)
    bool utf8 = false;      // in the UTF-8 list alone
    bool missing = false;   // an entry of no file
  } rows[] = {
      {"space.mp3 ", "space.mp3 "},
      {music + "/abs.mp3  ", "abs.mp3  "},
      {" lead.mp3", " lead.mp3"},
      {"caf\xC3\xA9.mp3 ", "caf\xC3\xA9.mp3 ", true},
      {"file://" + music + "/Odd/A%2FB.mp3", ""},
      {"file://" + music + "/Odd/A%2fB.mp3", ""},
      {"file://" + music + "/Odd/A%00B.mp3", ""},
      {"file://" + music + "/wild%3F.mp3", "", false, true},
  };
  fs::create_directories(music + "/Odd/A");
  for (const char* f :
       {"space.mp3", "abs.mp3", "abs.mp3 ", "lead.mp3", "caf\xC3\xA9.mp3", "Odd/A/B.mp3", "Odd/AB.mp3", "wildX.mp3"})
    tw__writeall(music + "/" + f, std::string("look-alike ") + f);
  for (const auto& r : rows)
    if (!r.file.empty()) tw__writeall(music + "/" + r.file, "tone of " + r.file);
  // Each line as Python bytes, so that any name passes as it is.
  auto pybytes = [](const std::string& t) {
    std::string out = "os.fsdecode(b\"";
    for (unsigned char c : t) out += "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
    return out + "\")";
  };
  for (bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8 ? "UTF-8 lines" : "ASCII lines");
    std::string script = "import m3u8, os, sys\npl = m3u8.M3U8()\n";
    std::vector<std::string> want;
    for (const auto& r : rows) {
      if (r.utf8 && !utf8) continue;
      script += "pl.add_segment(m3u8.Segment(uri=" + pybytes(r.uri) + ", title=\"t\", duration=1))\n";
      if (!r.file.empty() || r.missing) want.push_back(r.missing ? "" : "tone of " + r.file);
    }
    script += "sys.stdout.buffer.write(pl.dumps().encode(\"utf-8\", \"surrogateescape\"))\n";
    tw__writeall(dir + "/write.py", script);
    const std::string text = tw__capture("/usr/bin/python3 '" + dir + "/write.py'");
    ASSERT_NE(text.find("#EXTINF"), std::string::npos) << text;
    tw__writeall(music + "/list.m3u", text);
    ASSERT_TRUE(pl->loadfromfile(win(music + "/list.m3u"), 0, false, false, err)) << err;
    std::vector<std::string> played;
    for (const std::string& n : names()) played.push_back(contentof(n));
    EXPECT_EQ(played, want) << text;
    EXPECT_EQ(pl->lastrefused, 3) << text;
  }
}

}  // namespace
