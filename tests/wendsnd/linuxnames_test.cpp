// A Linux music library as it is, through the Win32 calls the product uses and the sound unit:
// every name of the table folder is listed once under a legal, unique Windows name (as the table
// expects where it says), each listed name opens exactly its file (same inode) and plays its own
// tone (heard in the disk capture). Playlists of that folder written by another Linux player (mpd,
// saved with mpc) and by python's m3u8 library, with and without a byte order mark, LF and CR LF,
// blanks, "./" and "..", are read by the M3U reader: every entry reaches the right file and plays,
// and titles read right.
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>

#include "playtest.h"
#include "support/namestable.h"
#include "support/started.h"
#include "wendio/files.h"
#include "wendroot/str.h"
#include "wendsnd/m3u.h"

namespace {

// Readable: no UTF-8 sequence read as 1252 (the mojibake the listing used to show).
bool readable(const std::string& w) {
  for (size_t i = 0; i + 1 < w.size(); ++i) {
    const unsigned char c = (unsigned char)w[i], d = (unsigned char)w[i + 1];
    if (c >= 0xC2 && c <= 0xF4 && (d & 0xC0) == 0x80) return false;
  }
  return true;
}

// Other scripts read in Latin letters: mostly ASCII letters.
bool latin(const std::string& w) {
  int ascii = 0, other = 0;
  for (unsigned char c : w) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) ++ascii;
    else if (c >= 0x80) ++other;
  }
  return ascii > 2 * other;
}

// The inode of the file a Windows name opens through the product's calls (0 when it does not).
uint64_t inodeof(const std::string& win) {
  HANDLE h = win____CreateFileA(win.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE || !h) return 0;
  BY_HANDLE_FILE_INFORMATION fi{};
  const bool ok = win____GetFileInformationByHandle(h, &fi);
  win____CloseHandle(h);
  return ok ? ((uint64_t)fi.nFileIndexHigh << 32 | fi.nFileIndexLow) : 0;
}

uint64_t inodeoflinux(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 ? (uint64_t)st.st_ino : 0;
}

class LinuxNames : public SndPlay {
 protected:
  void SetUp() override {
    SndPlay::SetUp();
    const tw__namesfolder& f = tw__namesfolder::get();
    ASSERT_TRUE(f.ok) << "the table folder could not be made (sox)";
    dir = f.dir;
    win = plat__pathtowin(dir);
    for (size_t i = 0; i < tw__namerows().size(); ++i)
      byinode[inodeoflinux(dir + "/" + tw__namerows()[i].linux)] = i;
  }

  // The row whose file a Windows path opens; -1 when none.
  int rowof(const std::string& winpath) {
    auto it = byinode.find(inodeof(winpath));
    return it == byinode.end() ? -1 : (int)it->second;
  }

  // Plays a file through the sound unit to its end and gives the pitch heard (0 when nothing).
  double play(const std::string& winpath) {
    const int64_t from = tw__filesize(snd__capture());
    if (!snd__open(winpath)) {
      ADD_FAILURE() << winpath << ": " << snd__lasterror();
      return 0;
    }
    const int32_t len = snd__length();
    SndTest::waitfor([&] { return snd__position() >= len; }, 30);
    snd__close();
    const snd__heard h = snd__listen(snd__captured(from, 0.2));
    return h.from >= 0 ? h.hz : 0;
  }

  std::string dir, win;
  std::map<uint64_t, size_t> byinode;
};

TEST_F(LinuxNames, EveryNameListedOnceLegalUniqueOpensItsFileAndPlays) {
  const bool hear = tw__sanitized();  // real-time capture in the sanitized tree only
  const auto& rows = tw__namerows();
  ASSERT_GE(rows.size(), 30u);
  // The listing, as the file unit's search reads it.
  std::vector<std::string> listed;
  WIN32_FIND_DATAA d;
  HANDLE h = win____FindFirstFileA((win + "\\*").c_str(), &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  do {
    const std::string n = d.cFileName;
    if (n != "." && n != "..") listed.push_back(n);
  } while (win____FindNextFileA(h, &d));
  win____FindClose(h);
  EXPECT_EQ(listed.size(), rows.size()) << "every entry listed once";
  EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()).size(), listed.size()) << "unique";

  std::vector<std::string> nameof(rows.size());
  for (const std::string& w : listed) {
    EXPECT_TRUE(tw__legalwinname(w)) << w;
    EXPECT_TRUE(readable(w)) << w;
    const int r = rowof(win + "\\" + w);
    ASSERT_GE(r, 0) << w << " opens none of the files";
    EXPECT_TRUE(nameof[(size_t)r].empty()) << w << " and " << nameof[(size_t)r] << " open one file";
    nameof[(size_t)r] = w;
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].linux);
    ASSERT_FALSE(nameof[i].empty()) << "no listed name reaches it";
    if (!rows[i].win.empty()) {
      EXPECT_EQ(nameof[i], rows[i].win);
    } else {
      EXPECT_TRUE(latin(nameof[i])) << nameof[i];
    }
    // The file unit finds it, and the sound unit plays it: its own tone is heard.
    EXPECT_TRUE(io__fileexists(win + "\\" + nameof[i]));
    if (hear) {
      EXPECT_NEAR(play(win + "\\" + nameof[i]), rows[i].hz, 12);
    }
  }
}

// A path whose Windows form does not fit MAX_PATH stays unlisted, and opening it says why.
TEST_F(LinuxNames, APathTooLongForWindowsSaysSo) {
  const std::string deep = dir + "/" + std::string(200, 'd');
  std::filesystem::create_directories(deep);
  const std::string tone = deep + "/" + std::string(60, 'f') + ".wav";
  std::filesystem::copy_file(dir + "/plain.wav", tone, std::filesystem::copy_options::overwrite_existing);
  WIN32_FIND_DATAA d;
  HANDLE h = win____FindFirstFileA((plat__pathtowin(deep) + "\\*.wav").c_str(), &d);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE) << "listed";
  if (h != INVALID_HANDLE_VALUE) win____FindClose(h);
  EXPECT_FALSE(snd__open(plat__pathtowin(tone)));
  EXPECT_EQ(snd__lasterror(), "File name too long");
  std::filesystem::remove_all(deep);
}

// ---- Playlists written by other programs

// Runs mpd on the table folder and saves its whole database as a playlist with mpc: `absolute`
// writes absolute paths, otherwise the playlist lies in the music folder and names are relative.
// Gives the playlist's text (empty when mpd could not run).
std::string mpdplaylist(const std::string& music, bool absolute, std::string& listfile) {
  if (std::system("command -v mpd >/dev/null && command -v mpc >/dev/null") != 0) return "";
  const std::string work = tw__testdir(absolute ? "names_mpd_abs" : "names_mpd_rel");
  const std::string lists = absolute ? work + "/playlists" : music;
  std::filesystem::create_directories(lists);
  const std::string sock = work + "/socket";
  const std::string name = absolute ? "library" : "relative";
  const bool saved = tw__mpdsaveall(work,
                                    "music_directory \"" + music + "\"\nplaylist_directory \"" + lists +
                                        "\"\ndb_file \"" + work + "/db\"\nbind_to_address \"" + sock +
                                        "\"\nsave_absolute_paths_in_playlists \"" + (absolute ? "yes" : "no") +
                                        "\"\naudio_output {\n type \"null\"\n name \"none\"\n}\n",
                                    sock, name);
  listfile = lists + "/" + name + ".m3u";
  const std::string text = saved ? tw__readall(listfile) : "";
  if (!absolute) ::unlink(listfile.c_str());  // the music folder holds the table's files alone
  return text;
}

// A list written by python's m3u8 library: every table name with its title, relative to the list,
// some as "./name" and some through "../folder/name".
std::string m3u8playlist(const std::string& music) {
  const std::string work = tw__testdir("names_m3u8");
  const std::string script = work + "/write.py";
  tw__writeall(script,
               "import m3u8, os, sys\n"
               "music = os.fsencode(sys.argv[1])\n"
               "base = os.path.basename(music)\n"
               "pl = m3u8.M3U8()\n"
               "for i, n in enumerate(sorted(os.listdir(music))):\n"
               "    u = n if i % 3 == 0 else (b'./' + n if i % 3 == 1 else b'../' + base + b'/' + n)\n"
               "    t = os.fsdecode(n).rsplit('.', 1)[0]\n"
               "    pl.add_segment(m3u8.Segment(uri=os.fsdecode(u), title=t, duration=1))\n"
               "sys.stdout.buffer.write(pl.dumps().encode('utf-8', 'surrogateescape'))\n");
  return tw__capture("/usr/bin/python3 '" + script + "' '" + music + "'");
}

// The list read as the player reads it: entries as (name, title).
std::vector<std::pair<std::string, std::string>> readlist(const std::string& text, const std::string& listwin,
                                                           int32_t& refused) {
  tstr8* buf = str__new();
  tstr8* t = str__newtext(text);
  std::vector<std::pair<std::string, std::string>> out;
  if (m3u__importex("", listwin, buf, t, "*.wav;", refused)) {
    for (int32_t i = 0; i < m3u__count(buf); ++i) {
      int32_t length = 0;
      std::string title, name;
      if (m3u__get("", buf, i, length, title, name)) out.emplace_back(name, title);
    }
  }
  str__free(buf);
  str__free(t);
  return out;
}

// The variants a playlist meets on the way: a byte order mark, CR LF line ends, blanks around
// lines and blank lines.
std::vector<std::pair<std::string, std::string>> variants(const std::string& text) {
  std::string crlf, blanks;
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    blanks += "  " + text.substr(at, end - at) + " \t\n\n";
    at = end + 1;
  }
  return {{"as written", text},
          {"byte order mark", "\xEF\xBB\xBF" + text},
          {"CR LF", crlf},
          {"byte order mark, CR LF", "\xEF\xBB\xBF" + crlf},
          {"blanks", blanks}};
}

TEST_F(LinuxNames, PlaylistsOfOtherProgramsReachEveryFileAndPlay) {
  const auto& rows = tw__namerows();
  struct list {
    std::string writer, text, file;
  };
  std::vector<list> lists;
  for (bool absolute : {true, false}) {
    list l{absolute ? "mpc, absolute" : "mpc, relative", "", ""};
    l.text = mpdplaylist(dir, absolute, l.file);
    if (l.text.empty()) {
      ADD_FAILURE() << "mpd and mpc wrote no playlist (scripts/install-deps.sh installs them)";
      continue;
    }
    lists.push_back(l);
  }
  {
    list l{"m3u8", m3u8playlist(dir), dir + "/m3u8list.m3u"};
    ASSERT_NE(l.text.find("#EXTINF"), std::string::npos) << "python3-m3u8 wrote no playlist";
    lists.push_back(l);
  }
  for (const list& l : lists) {
    // mpd leaves out what it cannot decode as UTF-8, if anything; every entry it wrote must resolve.
    int entries = 0;
    for (size_t at = 0; at < l.text.size();) {
      size_t end = l.text.find('\n', at);
      if (end == std::string::npos) end = l.text.size();
      if (end > at && l.text[at] != '#') ++entries;
      at = end + 1;
    }
    EXPECT_GE(entries, (int)rows.size() - 1) << l.writer;
    for (const auto& [how, text] : variants(l.text)) {
      SCOPED_TRACE(l.writer + ", " + how);
      int32_t refused = -1;
      const auto got = readlist(text, plat__pathtowin(l.file), refused);
      EXPECT_EQ(refused, 0);
      ASSERT_EQ((int)got.size(), entries);
      std::set<int> reached;
      for (const auto& [name, title] : got) {
        const int r = rowof(name);
        ASSERT_GE(r, 0) << name << " reaches none of the files";
        reached.insert(r);
        EXPECT_TRUE(tw__legalwinname(name.substr(name.find_last_of('\\') + 1))) << name;
        if (l.writer == "m3u8") {
          // Titles read in 1252: the name without its extension, in other scripts in Latin letters.
          EXPECT_TRUE(readable(title)) << title;
        } else {
          EXPECT_EQ(title, name.substr(name.find_last_of('\\') + 1));
        }
      }
      EXPECT_EQ((int)reached.size(), entries) << "each entry a file of its own";
    }
  }
  // A few titles as a reader expects them.
  int32_t refused = -1;
  const auto m = readlist(lists.back().text, plat__pathtowin(lists.back().file), refused);
  std::map<std::string, std::string> titles;
  for (const auto& [name, title] : m) titles[name.substr(name.find_last_of('\\') + 1)] = title;
  EXPECT_EQ(titles["Kino.wav"], "Kino");
  EXPECT_EQ(titles["Why\xBF.wav"], "Why?");
  EXPECT_EQ(titles["Artist\xF7 Title.wav"], "Artist: Title");
  EXPECT_EQ(titles["Caf\xE9 cr\xE8me.wav"], "Caf\xE9 cr\xE8me");
  EXPECT_EQ(titles["\xE9t\xE9~1.wav"], "\xE9t\xE9");  // UTF-8
  EXPECT_EQ(titles["\xE9t\xE9.wav"], "\xE9t\xE9");    // Latin-1 bytes, read as 1252
  // Every entry of one list of each writer plays its own tone (real-time capture in the sanitized
  // tree only).
  if (!tw__sanitized()) return;
  for (const list& l : lists) {
    if (l.writer == "mpc, relative") continue;
    for (const auto& [name, title] : readlist(l.text, plat__pathtowin(l.file), refused)) {
      SCOPED_TRACE(l.writer + ": " + name);
      EXPECT_NEAR(play(name), rows[(size_t)rowof(name)].hz, 12);
    }
  }
}

}  // namespace
