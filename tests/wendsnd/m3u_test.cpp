// Playlist records: the 516-byte layout, count, get and add with their refusals, and the reader of
// extended M3U text with its line ends, information lines and name resolution; the check that a
// file can be a list the player holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/pathmap.h"
#include "support/testutil.h"
#include "wendroot/str.h"
#include "wendsnd/m3u.h"
#include "wendwin/binder.h"

namespace {

struct entry {
  int32_t length;
  std::string title, name;
};

std::vector<entry> entries(tstr8* b, const std::string& base = "") {
  std::vector<entry> v;
  for (int32_t i = 0; i < m3u__count(b); ++i) {
    entry e;
    EXPECT_TRUE(m3u__get(base, b, i, e.length, e.title, e.name));
    v.push_back(e);
  }
  return v;
}

class M3u : public ::testing::Test {
 protected:
  tstr8* buf = nullptr;
  tstr8* text = nullptr;
  void SetUp() override {
    win__apistart();
    buf = str__new();
    text = str__new();
  }
  void TearDown() override {
    str__free(buf);
    str__free(text);
  }
  std::vector<entry> import(const std::string& t, const std::string& folder = "", const std::string& masks = "",
                            int32_t* refused = nullptr) {
    str__clear(buf);
    str__settext(text, t);
    int32_t r = -1;
    EXPECT_TRUE(m3u__importex("", folder, buf, text, masks, r));
    if (refused) *refused = r;
    return entries(buf);
  }
};

TEST_F(M3u, RecordLayoutIsLengthThenTwoZeroFilledFields) {
  ASSERT_TRUE(m3u__add("", buf, -2, "Song", "C:\\m\\a.mp3", ""));
  ASSERT_EQ(str__len(buf), 516);
  const std::string raw = str__text(buf);
  EXPECT_EQ(raw.substr(0, 4), std::string("\xFE\xFF\xFF\xFF", 4));  // -2, low byte first
  EXPECT_EQ(raw.substr(4, 5), std::string("Song\0", 5));
  EXPECT_EQ(raw.substr(260, 11), std::string("C:\\m\\a.mp3\0", 11));
  EXPECT_EQ(raw.substr(260 + 10), std::string(246, '\0'));

  // A 300-byte title is cut to 256 with no terminator; a 256-byte name fits, 257 is refused.
  const std::string longtitle(300, 't'), name256 = "C:\\" + std::string(249, 'n') + ".mp3";
  ASSERT_EQ(name256.size(), 256u);
  ASSERT_TRUE(m3u__add("", buf, 7, longtitle, name256, ""));
  EXPECT_FALSE(m3u__add("", buf, 7, "", name256 + "x", ""));
  auto v = entries(buf);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[1].length, 7);
  EXPECT_EQ(v[1].title, std::string(256, 't'));
  EXPECT_EQ(v[1].name, name256);
}

TEST_F(M3u, CountIgnoresAPartialRecordAndAddOverwritesIt) {
  str__settext(buf, std::string(1040, 'x'));
  EXPECT_EQ(m3u__count(buf), 2);
  ASSERT_TRUE(m3u__add("", buf, 3, "", "C:\\a.mp3", ""));
  EXPECT_EQ(str__len(buf), 1548);  // the third record starts at 1,032
  EXPECT_EQ(str__getint(buf, 1032), 3);
  EXPECT_EQ(m3u__count(buf), 3);
  tstr8* none = nullptr;
  EXPECT_EQ(m3u__count(none), 0);
  EXPECT_FALSE(m3u__add("", none, 1, "", "C:\\a.mp3", ""));
}

TEST_F(M3u, GetOutsideTheRecordsGivesRestValues) {
  ASSERT_TRUE(m3u__add("", buf, 5, "t", "C:\\a.mp3", ""));
  for (int32_t index : {-1, 1, 1000}) {
    int32_t length = 99;
    std::string title = "x", name = "y";
    EXPECT_FALSE(m3u__get("", buf, index, length, title, name)) << index;
    EXPECT_EQ(length, -1);
    EXPECT_EQ(title, "");
    EXPECT_EQ(name, "");
  }
}

TEST_F(M3u, AddRefusesUnusableNames) {
  struct {
    const char* name;
    const char* masks;
    bool added;
  } cases[] = {
      {"C:\\m\\a.mp3", "", true},
      {"C:\\m\\A.MP3", "*.mp3;*.ogg;", true},
      {"C:\\m\\a.txt", "*.mp3;*.ogg;", false},
      {"", "", false},
      {"http://example.org/a.mp3", "", false},
      {"a://", "", false},
      {"\\\\host\\share\\a.mp3", "", false},  // network names reach other hosts
      {"//host/share/a.mp3", "", false},
      {"\\\\?\\C:\\a.mp3", "", false},
      {"\\\\.\\pipe\\a.mp3", "", false},
      {"concat:C:\\a.mp3|C:\\b.mp3", "", false},  // protocol forms of media libraries
      {"pipe:0.mp3", "", false},
      {"data:,x.mp3", "", false},
      {"file:a.mp3", "", false},
      {"subfile,,0,10,,:C:\\a.mp3", "", false},
      {"C:\\m\\a\tb.mp3", "", false},  // no file name holds a control character
      {"!:\\ram.mp3", "", true},  // the RAM disk's drive
      {"relative\\b.mp3", "", true},
  };
  for (const auto& c : cases) {
    str__clear(buf);
    EXPECT_EQ(m3u__add("", buf, -1, "", c.name, c.masks), c.added) << c.name;
    EXPECT_EQ(m3u__count(buf), c.added ? 1 : 0) << c.name;
  }
  EXPECT_FALSE(m3u__add("", buf, -1, "", std::string("C:\\a.mp3\0b.mp3", 14), ""));  // a record would cut it
  EXPECT_FALSE(m3u__isurl("://"));
  EXPECT_TRUE(m3u__isurl("a://"));
}

TEST_F(M3u, DefaultTitleIsTheNameWithoutItsFolder) {
  EXPECT_EQ(m3u__defaulttitle("C:\\m\\a.mp3"), "a.mp3");
  EXPECT_EQ(m3u__defaulttitle("m/sub/b.ogg"), "b.ogg");
  EXPECT_EQ(m3u__defaulttitle("c.wav"), "c.wav");
  ASSERT_TRUE(m3u__add("", buf, -1, "", "C:\\m/x.mp3", ""));
  ASSERT_TRUE(m3u__add("", buf, -1, "   ", "C:\\m\\y.mp3", ""));
  ASSERT_TRUE(m3u__add("", buf, -1, std::string("\0hidden", 7), "C:\\m\\z.mp3", ""));
  auto v = entries(buf);
  EXPECT_EQ(v[0].title, "x.mp3");
  EXPECT_EQ(v[1].title, "   ");  // blanks are a title
  EXPECT_EQ(v[2].title, "z.mp3");  // a title that would read back empty
}

TEST_F(M3u, BaseFolderStoresRelativeAndReadsAbsolute) {
  ASSERT_TRUE(m3u__add("C:\\Music\\", buf, -1, "", "C:\\Music\\a\\x.mp3", ""));
  ASSERT_TRUE(m3u__add("C:\\Music\\", buf, -1, "", "C:\\Other\\y.mp3", ""));
  auto raw = entries(buf);
  EXPECT_EQ(raw[0].name, "a\\x.mp3");
  EXPECT_EQ(raw[1].name, "..\\Other\\y.mp3");
  auto abs = entries(buf, "C:\\Music\\");
  EXPECT_EQ(abs[0].name, "C:\\Music\\a\\x.mp3");
  EXPECT_EQ(abs[1].name, "C:\\Other\\y.mp3");
}

TEST_F(M3u, InformationLinesGiveLengthAndTitle) {
  struct {
    const char* info;
    int32_t length;
    const char* title;
  } cases[] = {
      {"#EXTINF:215,Artist, Title", 215, "Artist, Title"},  // only the first comma splits
      {"#extinf:30,lower", 30, "lower"},
      {"#ExtInf:-1,unknown", -1, "unknown"},
      {"#EXTINF:12.7,fraction", 12, "fraction"},
      {"#EXTINF:1-2,dash", -12, "dash"},
      {"#EXTINF:215 no comma", -1, "a.mp3"},
      {"#EXTINF:5", -1, "a.mp3"},
      {"#EXTINF:", -1, "a.mp3"},
      {"#EXTINF:7,", 7, "a.mp3"},
      {"", -1, "a.mp3"},
  };
  for (const auto& c : cases) {
    auto v = import(std::string(c.info) + "\r\nC:\\m\\a.mp3\r\n");
    ASSERT_EQ(v.size(), 1u) << c.info;
    EXPECT_EQ(v[0].length, c.length) << c.info;
    EXPECT_EQ(v[0].title, c.title) << c.info;
    EXPECT_EQ(v[0].name, "C:\\m\\a.mp3") << c.info;
  }
  // The pending entry belongs to the next path only.
  auto v = import("#EXTINF:9,first\nC:\\a.mp3\nC:\\b.mp3\n#EXTINF:4,gone\n#EXTINF:3,kept\nC:\\c.mp3");
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0].length, 9);
  EXPECT_EQ(v[1].length, -1);
  EXPECT_EQ(v[1].title, "b.mp3");
  EXPECT_EQ(v[2].title, "kept");
}

TEST_F(M3u, EveryLineEndSeparatesAndEmptyLinesAreSkipped) {
  for (const char* eol : {"\r\n", "\n", "\r", "\n\r", "\r\n\r\n"}) {
    const std::string e = eol;
    auto v = import("#EXTM3U" + e + "#EXTINF:1,one" + e + "C:\\a.mp3" + e + e + "C:\\b.mp3");
    ASSERT_EQ(v.size(), 2u) << testing::PrintToString(e);
    EXPECT_EQ(v[0].title, "one");
    EXPECT_EQ(v[1].name, "C:\\b.mp3");
  }
}

TEST_F(M3u, PathLinesResolveAgainstThePlaylistFolder) {
  struct {
    const char* line;
    const char* folder;
    const char* name;
  } cases[] = {
      {"a\\x.mp3", "C:\\Music\\list.m3u", "C:\\Music\\a\\x.mp3"},
      {"sub/deep/w.mp3", "C:\\Music\\list.m3u", "C:\\Music\\sub\\deep\\w.mp3"},
      {"..\\Other\\y.mp3", "C:\\Music\\list.m3u", "C:\\Other\\y.mp3"},
      {"../Other/y.mp3", "C:\\Music\\list.m3u", "C:\\Other\\y.mp3"},
      {"/home/ann/z.mp3", "C:\\Music\\list.m3u", "C:\\home\\ann\\z.mp3"},  // a Linux absolute name
      {"\\top.mp3", "D:\\Music\\list.m3u", "D:\\top.mp3"},
      {"E:\\q.mp3", "C:\\Music\\list.m3u", "E:\\q.mp3"},
      {"a.mp3", "", "a.mp3"},
      {"/home/ann/z.mp3", "", "C:\\home\\ann\\z.mp3"},
  };
  for (const auto& c : cases) {
    auto v = import(std::string(c.line) + "\n", c.folder);
    ASSERT_EQ(v.size(), 1u) << c.line;
    EXPECT_EQ(v[0].name, c.name) << c.line;
  }
}

TEST_F(M3u, ImportCountsRefusedEntriesButNotComments) {
  int32_t refused = -1;
  auto v = import(
      "#EXTM3U\r\n# a comment\r\n#EXTINF:1,web\r\nhttp://example.org/s.mp3\r\nC:\\m\\ok.mp3\r\nC:\\m\\notes.txt\r\n"
      "C:\\" + std::string(260, 'n') + ".mp3\r\n\\\\host\\share\\n.mp3\r\n",
      "", "*.mp3;", &refused);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].name, "C:\\m\\ok.mp3");
  EXPECT_EQ(refused, 4);
  // Without masks the format's own tags still name no file.
  v = import("#EXTM3U\r\n#EXT-X-ENDLIST\r\nC:\\a.mp3\r\n");
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].name, "C:\\a.mp3");
}

TEST_F(M3u, ImportAppendsAndNeedsBothBuffers) {
  ASSERT_TRUE(m3u__add("", buf, 1, "old", "C:\\old.mp3", ""));
  str__settext(text, "C:\\new.mp3");
  ASSERT_TRUE(m3u__import("", "", buf, text, ""));
  EXPECT_EQ(m3u__count(buf), 2);
  tstr8* none = nullptr;
  EXPECT_FALSE(m3u__import("", "", buf, none, ""));
  EXPECT_FALSE(m3u__import("", "", none, text, ""));
  // A temporary text is freed by the import.
  tstr8* temp = str__newtemptext("C:\\t.mp3");
  ASSERT_TRUE(m3u__import("", "", buf, temp, ""));
  EXPECT_EQ(temp, nullptr);
  EXPECT_EQ(m3u__count(buf), 3);
}

// Lines are taken without the blanks around them; "." and ".." are resolved, and a ".." above
// the drive is refused and counted, never left relative.
TEST_F(M3u, BlanksAndDotsAroundPathLines) {
  struct {
    const char* line;
    const char* folder;
    const char* name;  // nullptr: refused
  } cases[] = {
      {"  C:\\m\\a.mp3\t ", "", "C:\\m\\a.mp3"},
      {"./x.mp3", "C:\\Music\\list.m3u", "C:\\Music\\x.mp3"},
      {".\\sub\\.\\y.mp3", "C:\\Music\\list.m3u", "C:\\Music\\sub\\y.mp3"},
      {"sub/../z.mp3", "C:\\Music\\list.m3u", "C:\\Music\\z.mp3"},
      {"C:\\a\\..\\b\\w.mp3", "", "C:\\b\\w.mp3"},
      {"../../../up.mp3", "C:\\Music\\list.m3u", nullptr},
      {"C:\\..\\up.mp3", "", nullptr},
      {"/home/../../up.mp3", "C:\\Music\\list.m3u", nullptr},
      {"..\\up.mp3", "", nullptr},  // nothing to take it against
      {"./here.mp3", "", "here.mp3"},
  };
  for (const auto& c : cases) {
    int32_t refused = -1;
    auto v = import(std::string("#EXTINF:5,t\r\n") + c.line + "\r\n", c.folder, "", &refused);
    if (!c.name) {
      EXPECT_TRUE(v.empty()) << c.line;
      EXPECT_EQ(refused, 1) << c.line;
      continue;
    }
    ASSERT_EQ(v.size(), 1u) << c.line;
    EXPECT_EQ(v[0].name, c.name) << c.line;
    EXPECT_EQ(refused, 0) << c.line;
  }
}

// A UTF-8 byte order mark is no part of the first entry, which keeps its length and title.
TEST_F(M3u, ByteOrderMarkIsDropped) {
  for (const char* list : {"\xEF\xBB\xBF#EXTM3U\n#EXTINF:61,One\nC:\\m\\one.mp3\n",
                           "\xEF\xBB\xBF#EXTINF:61,One\r\nC:\\m\\one.mp3\r\n", "\xEF\xBB\xBF" "C:\\m\\one.mp3\n"}) {
    int32_t refused = -1;
    auto v = import(list, "", "*.mp3;", &refused);
    ASSERT_EQ(v.size(), 1u) << list;
    EXPECT_EQ(v[0].name, "C:\\m\\one.mp3");
    EXPECT_EQ(v[0].title, std::string(list).find("One") != std::string::npos ? "One" : "one.mp3");
    EXPECT_EQ(refused, 0);
  }
}

// A UTF-8 list: titles read in 1252 (other scripts in Latin letters, what has no form as "_");
// names of files that do not exist keep their 1252 form, or their bytes when they have none. A
// list in 1252 is read as it always was.
TEST_F(M3u, Utf8TitlesAreReadableAndMissingNamesKeepTheir1252Form) {
  auto v = import(
      "#EXTINF:10,Titre 1 \xE2\x80\x93 Chanson d'\xC3\xA9t\xC3\xA9 \xC3\xA0 Z\xC3\xBCrich, fa\xC3\xA7on \xC3\x91" "and\xC3\xBA\n"
      "C:\\nowhere\\\xC3\xA9t\xC3\xA9.mp3\n"
      "#EXTINF:11,\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE \xE2\x99\xAA\n"
      "C:\\nowhere\\\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE.mp3\n");
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].title, "Titre 1 \x96 Chanson d'\xE9t\xE9 \xE0 Z\xFCrich, fa\xE7on \xD1" "and\xFA");
  EXPECT_EQ(v[0].name, "C:\\nowhere\\\xE9t\xE9.mp3");
  EXPECT_EQ(v[1].title, "Kino _");
  EXPECT_EQ(v[1].name, "C:\\nowhere\\\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE.mp3");
  // Protocol and network forms stay refused in a UTF-8 list too.
  int32_t refused = -1;
  v = import("#EXTINF:1,\xD0\x9A\npipe:\xD0\x9A.mp3\nconcat:C:\\a.mp3|C:\\b.mp3\n\\\\host\\\xD0\x9A.mp3\n"
             "a:\xD0\x9A.mp3\n",
             "C:\\Music\\list.m3u", "", &refused);
  EXPECT_TRUE(v.empty());
  EXPECT_EQ(refused, 4);
  // The same entry in 1252: its bytes are the title and the name.
  v = import("#EXTINF:10,d'\xE9t\xE9\nC:\\nowhere\\\xE9t\xE9.mp3\n");
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].title, "d'\xE9t\xE9");
  EXPECT_EQ(v[0].name, "C:\\nowhere\\\xE9t\xE9.mp3");
}

// A list without a byte order mark is read as UTF-8 when more of its lines are UTF-8 beyond ASCII
// than are no UTF-8; ASCII lines count for neither. A line counts as no UTF-8 when any of it is
// not, before or after its UTF-8, and a sequence cut by a line end is no UTF-8 on either side.
TEST_F(M3u, AListIsUtf8WhenMoreOfItsLinesAreUtf8ThanNot) {
  const struct {
    std::vector<std::string> paths;  // after a UTF-8 title line, the last without a line end
    bool utf8;
  } rows[] = {
      {{"C:\\n\\\xE9.mp3"}, false},
      {{"C:\\n\\\xE9.mp3", "C:\\n\\\xC3\xA9.mp3"}, true},
      {{"C:\\n\\a.mp3", "C:\\n\\b.mp3", "C:\\n\\\xE9.mp3"}, false},
      {{"C:\\n\\\xC3\xA9 \xE9.mp3", "C:\\n\\a.mp3"}, false},
      {{"C:\\n\\\xE9 \xC3\xA9.mp3", "C:\\n\\a.mp3"}, false},
      {{"C:\\n\\\xC3", "\xA9.mp3"}, false},
      {{"C:\\n\\\xE2\x80", "\x93.mp3", "C:\\n\\\xE2\x80\x93.mp3"}, false},
      {{"C:\\n\\" + std::string(21, 'a') + "\xE9.mp3", "C:\\n\\" + std::string(13, 'b') + "\xF0\x9F\x8E\xB5.mp3",
        "C:\\n\\\xC3\xA9"},
       true},
  };
  for (const char* eol : {"\n", "\r\n", "\r", "\n\r"}) {
    for (const auto& r : rows) {
      std::string list = "#EXTINF:1,\xC3\xA9t\xC3\xA9";
      for (const std::string& p : r.paths) list += eol + p;
      const auto v = import(list);
      ASSERT_FALSE(v.empty()) << list;
      EXPECT_EQ(v[0].title, r.utf8 ? "\xE9t\xE9" : "\xC3\xA9t\xC3\xA9") << testing::PrintToString(list);
    }
  }
}

// Titles of a UTF-8 list, character by character where 1252 holds every character and through the
// system's best fit otherwise: 1252's own characters above 0x7F (its C1 leftovers too), accents to be
// composed, other letters; a title that is no UTF-8 (Latin-1, an overlong form, a surrogate) keeps
// its bytes.
TEST_F(M3u, Utf8TitlesDecodeAsTheSystemReadsThem) {
  const struct {
    const char* written;
    const char* read;
  } rows[] = {
      {"\xE2\x82\xAC 5 \xE2\x80\x94 \xC5\x93uvre \xE2\x84\xA2", "\x80 5 \x97 \x9Cuvre \x99"},
      {"\xC2\x81\xC2\x8D\xC2\xA0\xC3\xBF", "\x81\x8D\xA0\xFF"},
      {"e\xCC\x81te\xCC\x81 \xC3\xA0 Z\xC3\xBCrich", "\xE9t\xE9 \xE0 Z\xFCrich"},
      {"Dvo\xC5\x99\xC3\xA1k \xE2\x80\x93 \xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE", "Dvor\xE1k \x96 Kino"},
      {"Caf\xC3\xA9 \xE2\x99\xAA", "Caf\xE9 _"},
      {"\xE9t\xE9 \xC3\xA9t\xC3\xA9", "\xE9t\xE9 \xC3\xA9t\xC3\xA9"},
      {"ab\xC0\xA9 \xC3\xA9", "ab\xC0\xA9 \xC3\xA9"},
      {"\xC3\xA9 \xED\xA0\x80", "\xC3\xA9 \xED\xA0\x80"},
  };
  for (const auto& r : rows) {
    const auto v = import("\xEF\xBB\xBF#EXTINF:1," + std::string(r.written) + "\nC:\\nowhere\\a.mp3\n");
    ASSERT_EQ(v.size(), 1u) << r.written;
    EXPECT_EQ(v[0].title, r.read) << r.written;
  }
}

// Names of existing files in a UTF-8 list become the names their folders list, however the list
// spells them: absolute Linux paths (with characters Windows refuses, a "\" inside a name),
// relative paths with "./" and "..", blanks around the line, a relative name holding "\".
TEST_F(M3u, Utf8NamesBecomeTheListedNamesOfTheirFiles) {
  const std::string dir = tw__testdir("m3u_utf8names");
  const std::string win = plat__pathtowin(dir);
  std::filesystem::create_directories(dir + "/\xC3\xA9t\xC3\xA9");
  for (const char* n : {"\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE.mp3", "Why?.mp3", "AC|DC.mp3", "back\\slash.mp3",
                        "\xC3\xA9t\xC3\xA9/Artist: Title.mp3", " lead.mp3"})
    tw__writeall(dir + "/" + n, n);
  const std::string list = "#EXTM3U\n"
                           "#EXTINF:1,\xD0\x9A\n" + dir + "/\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE.mp3\n" +
                           dir + "/Why?.mp3\n" + dir + "/AC|DC.mp3\r\n" + dir + "/back\\slash.mp3\n" +
                           "  ./\xC3\xA9t\xC3\xA9/../\xC3\xA9t\xC3\xA9/Artist: Title.mp3  \n" +
                           " lead.mp3\n" + "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE.mp3\n" + "back\\slash.mp3\n";
  int32_t refused = -1;
  auto v = import(list, win + "\\list.m3u", "*.mp3;", &refused);
  EXPECT_EQ(refused, 0);
  std::vector<std::string> want = {win + "\\Kino.mp3", win + "\\Why\xBF.mp3", win + "\\AC\xA6" "DC.mp3",
                                   win + "\\back`slash.mp3", win + "\\\xE9t\xE9\\Artist\xF7 Title.mp3",
                                   win + "\\ lead.mp3", win + "\\Kino.mp3", win + "\\back`slash.mp3"};
  ASSERT_EQ(v.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(v[i].name, want[i]) << i;
  EXPECT_EQ(v[0].title, "K");
  EXPECT_EQ(v[1].title, "Why\xBF.mp3");
}

// A file no list the player holds could be is told without reading it whole: longer than any
// list's text (a sparse file just past it), holding a zero byte, or naming more entries than a list
// holds (comments and blank lines name none). Lists at the limits pass.
TEST_F(M3u, FilesNoListCouldBeAreToldApart) {
  EXPECT_EQ(m3u__maxentries, 4161789);
  const std::string dir = tw__testdir("m3u_check");
  auto lines = [](int64_t n, const std::string& line) {
    std::string t;
    t.reserve(static_cast<size_t>(n) * line.size());
    for (int64_t i = 0; i < n; ++i) t += line;
    return t;
  };
  struct row {
    std::string file, text;
    int64_t size;  // made sparse to this size when larger than the text
    std::string why;  // the start of the error text; empty: a list
  } rows[] = {
      {"plain.m3u", "#EXTM3U\r\n#EXTINF:3,A\r\na.mp3\r\n", 0, ""},
      {"most.m3u", lines(m3u__maxentries, "a\n"), 0, ""},
      {"toomany.m3u", lines(m3u__maxentries + 1, "a\n"), 0, "Damaged playlist: it names more than 4,161,789"},
      {"comments.m3u", "#EXTM3U\n \t\n" + lines(m3u__maxentries, "#EXTINF:1,x\n a\n") + "  \r\n#x\n", 0, ""},
      {"blanks.m3u", lines(m3u__maxentries, "\ta\r\n") + " b", 0, "Damaged playlist: it names more"},
      {"zeros.m3u", "#EXTM3U\r\n", 1536LL << 20, "Damaged playlist: it holds zero bytes"},
      {"zero.m3u", std::string("#EXTM3U\r\na.mp3\r\n") + '\0' + "b.mp3\r\n", 0, "Damaged playlist: it holds zero"},
      {"long.m3u", "#EXTM3U\r\n", m3u__maxtext + 1, "File too large"},
      {"longest.m3u", "", m3u__maxtext, "Damaged playlist: it holds zero bytes"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.file);
    const std::string path = dir + "/" + r.file;
    tw__writeall(path, r.text);
    if (r.size > static_cast<int64_t>(r.text.size())) {
      ASSERT_EQ(::truncate(path.c_str(), r.size), 0);
    }
    std::string error = "unset";
    EXPECT_EQ(m3u__checkfile(plat__pathtowin(path), error), r.why.empty());
    if (r.why.empty()) {
      EXPECT_EQ(error, "");
    } else {
      EXPECT_EQ(error.rfind(r.why, 0), 0u) << error;
    }
    std::filesystem::remove(path);
  }
  // A missing file is for the reading to tell of.
  std::string error;
  EXPECT_TRUE(m3u__checkfile(plat__pathtowin(dir + "/none.m3u"), error));
}

}  // namespace
