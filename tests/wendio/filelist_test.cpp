/*
 * Checks a file listing kept as one byte table: its exact layout, the clamping of entries, the
 * sort orders and how damaged tables read. A table goes through init, any number of adds and one
 * end, which writes the index; after that rows can be read and the index re-sorted. The fixture
 * hands each test a freshly started table, and rows and names turn a finished one into plain
 * vectors. Sorting is tested against hand-written orders and against plainorder, a separate model
 * of the same rules run over a generated listing.
 */
#include "wendio/filelist.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "wendio/paths.h"
#include "wendroot/obj.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {

// The comma expression starts the API layer during static initialisation, before any test body
// runs; the value itself is of no interest.
const int started = (win__apistart(), 0);

// Copies the whole buffer, spare room included, so compare whole tables just after init or end,
// not between adds.
std::vector<uint8_t> bytes(tstr8* t) { return std::vector<uint8_t>(t->data, t->data + t->len64()); }

struct row {
  int32_t kind;
  std::string name;
};

// Stops at the first row that cannot be read, so a damaged table gives the rows before the damage
// even when its count promises more.
std::vector<row> rows(tstr8*& t) {
  std::vector<row> r;
  int32_t c0, c1, c2, n;
  io__filelistinfo(t, c0, c1, c2, n);
  for (int32_t i = 0; i < n; ++i) {
    int32_t kind, value;
    int64_t size;
    std::string name, text;
    if (!io__filelistget(t, i, kind, value, size, name, text)) break;
    r.push_back({kind, name});
  }
  return r;
}

std::vector<std::string> names(tstr8*& t) {
  std::vector<std::string> r;
  for (auto& x : rows(t)) r.push_back(x.name);
  return r;
}

class FileList : public ::testing::Test {
 protected:
  void SetUp() override {
    t = str__new();
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(io__filelistinit(t));
  }
  void TearDown() override { str__free(t); }
  // Shorthand with value 0, midnight and no text. A failed ASSERT_TRUE leaves this helper, not the
  // calling test.
  void add(int32_t kind, const std::string& name, int64_t size = 0, int32_t year = 2024, int32_t month = 1,
           int32_t day = 1) {
    ASSERT_TRUE(io__filelistadd(t, kind, 0, size, year, month, day, 0, 0, 0, name, ""));
  }
  tstr8* t = nullptr;
};

// The bytes of a one-file table, from "init" through "add" to "end".
TEST_F(FileList, BytesOfOneSmallListingArePinned) {
  // The capital F marks a table still being built. The int at offset 4 is the used length, at
  // first the 24 bytes of this header.
  const std::vector<uint8_t> init = {'F', 'l', 't', '1', 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(bytes(t), init);

  ASSERT_TRUE(io__filelistadd(t, 2, 7, 1234, 2024, 3, 5, 13, 45, 30, "a.mp3", ""));
  // The buffer runs ahead of the used length while the table is being built.
  EXPECT_GE(t->len64(), 58 + io__fllead);
  // The length 0x22 = 34 counts itself: 4 length, 1 kind, 4 value, 8 size, 8 date and time, 4 name
  // length and 5 name bytes. 0x04D2 is the size 1234, and 0xC17A is 49,530, the seconds from
  // midnight to 13:45:30.
  const std::vector<uint8_t> entry = {0x22, 0, 0, 0, 2, 7, 0, 0, 0, 0xD2, 0x04, 0, 0, 0, 0, 0, 0,
                                      0x7A, 0xC1, 0, 0, 0x44, 0xD9, 0x0C, 0, 5, 0, 0, 0, 'a', '.', 'm', 'p', '3'};
  EXPECT_EQ(std::vector<uint8_t>(t->data + 24, t->data + 58), entry);
  EXPECT_EQ(t->getint(4), 58);

  ASSERT_TRUE(io__filelistend(t, 0));
  // Ending turns the F into f and appends the index, one 4-byte offset per row. The used length
  // becomes 58 + 4 = 62 (0x3E), offset 20 holds the index start 58 (0x3A), and the one cell holds
  // 0x18 = 24, where the entry begins.
  std::vector<uint8_t> want = {'f', 'l', 't', '1', 0x3E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0x3A, 0, 0, 0};
  want.insert(want.end(), entry.begin(), entry.end());
  want.insert(want.end(), {0x18, 0, 0, 0});
  EXPECT_EQ(bytes(t), want);

  // A second "end" changes nothing.
  ASSERT_TRUE(io__filelistend(t, 5));
  EXPECT_EQ(bytes(t), want);

  int32_t kind, value, y, mo, d, h, mi, s;
  int64_t size;
  std::string name, text = "x";
  ASSERT_TRUE(io__filelistgetx(t, 0, kind, value, size, y, mo, d, h, mi, s, name, text));
  EXPECT_EQ(std::vector<int64_t>({kind, value, size, y, mo, d, h, mi, s}),
            std::vector<int64_t>({2, 7, 1234, 2024, 3, 5, 13, 45, 30}));
  EXPECT_EQ(name, "a.mp3");
  EXPECT_EQ(text, "");
}

TEST_F(FileList, EmptyTableAndEmptyEntry) {
  ASSERT_TRUE(io__filelistend(t, 0));
  EXPECT_EQ(t->len64(), 24);
  // The 9s show that the outputs are really written, including by the failing get below.
  int32_t c0 = 9, c1 = 9, c2 = 9, n = 9;
  EXPECT_TRUE(io__filelistinfo(t, c0, c1, c2, n));
  EXPECT_EQ(std::vector<int32_t>({c0, c1, c2, n}), std::vector<int32_t>({0, 0, 0, 0}));
  int32_t kind = 9, value = 9;
  int64_t size = 9;
  std::string name = "n", text = "t";
  EXPECT_FALSE(io__filelistget(t, 0, kind, value, size, name, text));
  EXPECT_EQ(std::vector<int64_t>({kind, value, size}), std::vector<int64_t>({0, 0, 0}));
  EXPECT_EQ(name + text, "");

  ASSERT_TRUE(io__filelistinit(t));
  ASSERT_TRUE(io__filelistadd(t, 4, 0, 0, 2000, 1, 1, 0, 0, 0, "", ""));
  ASSERT_TRUE(io__filelistend(t, 0));
  // 29 is the fixed part of an entry, before any name or text bytes.
  EXPECT_EQ(t->getint(24), 29);
  EXPECT_TRUE(io__filelistget(t, 0, kind, value, size, name, text));
  EXPECT_EQ(kind, 4);
  EXPECT_EQ(name + text, "");
}

TEST_F(FileList, AddClampsKindSizeAndDate) {
  // Expected results: size -50 becomes 0, year 60000 becomes 50000, month 0 becomes 1, day 40
  // becomes 31, hour 30 becomes 23, minute 70 becomes 59 and second -3 becomes 0.
  ASSERT_TRUE(io__filelistadd(t, 2, 1, -50, 60000, 0, 40, 30, 70, -3, "x", "caption"));
  ASSERT_TRUE(io__filelistadd(t, 9, 1, 5, 1999, 13, 0, 0, 0, 0, "y", ""));  // kind 9 becomes 5: not counted
  int32_t c0, c1, c2, n;
  io__filelistinfo(t, c0, c1, c2, n);
  EXPECT_EQ(std::vector<int32_t>({c0, c1, c2, n}), std::vector<int32_t>({0, 0, 1, 1}));
  ASSERT_TRUE(io__filelistend(t, 0));
  int32_t kind, value, y, mo, d, h, mi, s;
  int64_t size;
  std::string name, text;
  ASSERT_TRUE(io__filelistgetx(t, 0, kind, value, size, y, mo, d, h, mi, s, name, text));
  EXPECT_EQ(std::vector<int64_t>({kind, size, y, mo, d, h, mi, s}), std::vector<int64_t>({2, 0, 50000, 1, 31, 23, 59, 0}));
  EXPECT_EQ(text, "caption");
  EXPECT_EQ(io__datetimekey(io__packdatetime(2024, 3, 5, 13, 45, 30)), "20240305134530");
  EXPECT_EQ(io__datetimekey(io__packdatetime(7, 12, 31, 0, 0, 9)), "00071231000009");
}

TEST(FileListKeys, NaturalKey) {
  // Letters are raised to capitals, the space becomes -021, the dot -000, and each run of digits
  // is padded to 16 places so that numbers compare by value.
  EXPECT_EQ(io__sortkey("Track 2.mp3"),
            "TRACK-021" "0000000000000002" "-000MP" "0000000000000003");
  struct c {
    const char* name;
    // The 21 characters of the first punctuation case get codes 000 to 020 in that order; the 13
    // of the next share 021.
    const char* key;
  } cases[] = {
      {"", ""},
      {".!#$%&()@[]^_'{}~+=`-", "-000-001-002-003-004-005-006-007-008-009-010-011-012-013-014-015-016-017-018-019-020"},
      {" \x01\"*,/:;<>?\\|", "-021-021-021-021-021-021-021-021-021-021-021-021-021"},
      {"\x7F\xE9z", "\x7F\xE9Z"},
      {"12345678901234567", "12345678901234567"},  // longer than 16 digits: as it is
  };
  for (auto& x : cases) EXPECT_EQ(io__sortkey(x.name), x.key) << x.name;
  EXPECT_EQ(io__sortkey("a1"), io__sortkey("A01"));
  // Padding puts ...09 before ...10, where plain text order would put "10" before "9".
  EXPECT_LT(io__sortkey("track 9"), io__sortkey("track 10"));
  EXPECT_LT(io__sortkey("a.mp3"), io__sortkey("a b.mp3"));
}

// Sort codes over one listing of a crumb, a heading, three folders and four files.
TEST_F(FileList, SortCodes) {
  add(0, "C:\\");
  add(1, "c");
  add(2, "Track 10.mp3", 10, 2020);
  add(1, "a");
  add(2, "track 9.ogg", 9, 2024);
  add(4, "Folders");
  add(1, "B");
  add(2, "b.WAV", 10, 2022);
  add(2, "a.txt", 200, 2021);
  ASSERT_TRUE(io__filelistend(t, 0));
  using v = std::vector<std::string>;
  const v head = {"C:\\", "Folders"};
  struct c {
    // Codes 0 to 3 sort files by name, size, date and extension; 5 to 8 are the same keys
    // descending. Folders go by name, reversed under code 5 alone. The two files of size 10 fall
    // back to the name: b.WAV comes first under code 1 and second under code 6.
    int32_t code;
    v folders, files;
  } cases[] = {
      {0, {"a", "B", "c"}, {"a.txt", "b.WAV", "track 9.ogg", "Track 10.mp3"}},
      {1, {"a", "B", "c"}, {"track 9.ogg", "b.WAV", "Track 10.mp3", "a.txt"}},
      {2, {"a", "B", "c"}, {"Track 10.mp3", "a.txt", "b.WAV", "track 9.ogg"}},
      {3, {"a", "B", "c"}, {"Track 10.mp3", "track 9.ogg", "a.txt", "b.WAV"}},
      {5, {"c", "B", "a"}, {"Track 10.mp3", "track 9.ogg", "b.WAV", "a.txt"}},
      {6, {"a", "B", "c"}, {"a.txt", "Track 10.mp3", "b.WAV", "track 9.ogg"}},
      {7, {"a", "B", "c"}, {"track 9.ogg", "b.WAV", "a.txt", "Track 10.mp3"}},
      {8, {"a", "B", "c"}, {"b.WAV", "a.txt", "track 9.ogg", "Track 10.mp3"}},
  };
  for (auto& x : cases) {
    ASSERT_TRUE(io__filelistresort(t, x.code));
    v want = head;
    want.insert(want.end(), x.folders.begin(), x.folders.end());
    want.insert(want.end(), x.files.begin(), x.files.end());
    EXPECT_EQ(names(t), want) << "code " << x.code;
  }
  ASSERT_TRUE(io__filelistresort(t, 4));
  EXPECT_EQ(names(t), v({"C:\\", "c", "Track 10.mp3", "a", "track 9.ogg", "Folders", "B", "b.WAV", "a.txt"}));
  // Code 9 is the reverse of the adding order, except that the crumb and the heading stay on top
  // in their own order.
  ASSERT_TRUE(io__filelistresort(t, 9));
  EXPECT_EQ(names(t), v({"C:\\", "Folders", "a.txt", "b.WAV", "B", "track 9.ogg", "a", "Track 10.mp3", "c"}));
  // Re-sorting keeps the buffer to entries plus one index.
  EXPECT_EQ(t->len64(), t->getint(20) + 4 * 9);
}

TEST_F(FileList, CommandsAndStatesThatFail) {
  int32_t kind = 0, value = 0, f = 0, fi = 0, n = 0;
  int64_t size = 0, dt = 0;
  std::string name, text;
  EXPECT_TRUE(io__filelistcmd(t, "INFO", 0, kind, value, f, fi, n, size, dt, name, text));
  name = "x";
  EXPECT_FALSE(io__filelistcmd(t, "list", 0, kind, value, f, fi, n, size, dt, name, text));
  EXPECT_EQ(name, "");
  add(2, "f");
  // Not finished yet: no index, so nothing can be read.
  EXPECT_FALSE(io__filelistget(t, 0, kind, value, size, name, text));
  // A buffer that is not a table cannot be finished; a nil or short buffer fails every command.
  tstr8* other = str__newtext("Xlt1 and then some more bytes");
  EXPECT_FALSE(io__filelistend(other, 0));
  str__free(other);
  tstr8* none = nullptr;
  EXPECT_FALSE(io__filelistinit(none));
  // The right marker, but four bytes are less than the 24-byte header.
  tstr8* shortbuf = str__newtext("Flt1");
  EXPECT_FALSE(io__filelistadd(shortbuf, 2, 0, 0, 2000, 1, 1, 0, 0, 0, "a", ""));
  EXPECT_FALSE(io__filelistinfo(shortbuf, kind, f, fi, n));
  str__free(shortbuf);
}

// Damaged tables read as fewer rows: every cell is checked against the used length.
TEST_F(FileList, DamagedTablesGiveFewerRows) {
  for (int i = 0; i < 3; ++i) add(2, "file" + std::to_string(i), i);
  // Code 4 keeps the adding order, so index cell i belongs to file i and the damage below hits a
  // known row.
  ASSERT_TRUE(io__filelistend(t, 4));
  const std::vector<uint8_t> good = bytes(t);
  const int32_t ioff = t->getint(20);
  struct c {
    const char* what;
    // writeint takes the value first, then the offset. Offset 24 is the first entry's length and
    // 24 + 25 its name length. Cutting the used length to ioff + 6 leaves one whole 4-byte cell,
    // hence one row; cutting the buffer to ioff + 8 leaves two.
    std::function<void(tstr8*)> damage;
    size_t rows;
  } cases[] = {
      {"count too high", [](tstr8* x) { x->writeint(1000000, 16); }, 3},
      {"index cell past the end", [&](tstr8* x) { x->writeint(0x7FFFFFF0, ioff + 4); }, 1},
      {"index cell into the header", [&](tstr8* x) { x->writeint(4, ioff); }, 0},
      {"entry length huge", [](tstr8* x) { x->writeint(0x7FFFFFFF, 24); }, 0},
      {"entry length too small", [](tstr8* x) { x->writeint(20, 24); }, 0},
      {"name longer than the entry", [](tstr8* x) { x->writeint(1000, 24 + 25); }, 0},
      {"negative name length", [](tstr8* x) { x->writeint(-1, 24 + 25); }, 0},
      {"used length beyond the buffer", [](tstr8* x) { x->writeint(0x7FFFFFFF, 4); }, 3},
      {"used length cut into the index", [&](tstr8* x) { x->writeint(ioff + 6, 4); }, 1},
      {"truncated buffer", [&](tstr8* x) { x->setlen(ioff + 8); }, 2},
      {"index offset 0", [](tstr8* x) { x->writeint(0, 20); }, 0},
  };
  for (auto& x : cases) {
    tstr8* d = str__new();
    d->addbuf(good.data(), static_cast<int64_t>(good.size()));
    x.damage(d);
    EXPECT_EQ(rows(d).size(), x.rows) << x.what;
    // Sorting a damaged table again keeps it readable and inside its buffer.
    io__filelistresort(d, 0);
    EXPECT_LE(rows(d).size(), 3u) << x.what;
    str__free(d);
  }
}

TEST_F(FileList, LongListingGrowsInLargeSteps) {
  std::mt19937 g(5);
  // Every seventh entry is a folder. The order in which the two g() arguments are evaluated is
  // unspecified in C++, so names and sizes may differ between compilers; the checks below hold for
  // any values.
  for (int i = 0; i < 5000; ++i) add(i % 7 ? 2 : 1, "n" + std::to_string(g() % 100000), g() % 5000);
  ASSERT_TRUE(io__filelistend(t, 1));
  const auto r = rows(t);
  ASSERT_EQ(r.size(), 5000u);
  // Folders first, then files by size.
  int64_t last = -1;
  bool infiles = false;
  for (int32_t i = 0; i < 5000; ++i) {
    int32_t kind, value;
    int64_t size;
    std::string name, text;
    ASSERT_TRUE(io__filelistget(t, i, kind, value, size, name, text));
    if (kind == 2) infiles = true;
    else ASSERT_FALSE(infiles);
    if (kind == 2) {
      EXPECT_LE(last, size);
      last = size;
    }
  }
}

}  // namespace

namespace {

// The orders straight from their rules: text keys (zero-padded size, date digits, extension, each
// before the lowered name) and a stable sort, for every sort code.
struct plainentry {
  int32_t kind;
  std::string name;
  int64_t size;
  int32_t year, month, day;
};

std::string lowered(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

// Returns positions in the input, in the order the table should list them. Kinds 0, 3 and 4 come
// first in adding order, then folders, then files, then any other kind.
std::vector<size_t> plainorder(const std::vector<plainentry>& in, int32_t code) {
  std::vector<size_t> order;
  auto special = [](int32_t k) { return k == 0 || k == 3 || k == 4; };
  if (code == 4) {
    for (size_t i = 0; i < in.size(); ++i) order.push_back(i);
    return order;
  }
  if (code == 9) {
    for (size_t i = 0; i < in.size(); ++i)
      if (special(in[i].kind)) order.push_back(i);
    for (size_t i = in.size(); i-- > 0;)
      if (!special(in[i].kind)) order.push_back(i);
    return order;
  }
  std::vector<std::pair<std::string, size_t>> folders, files;
  std::vector<size_t> other;
  for (size_t i = 0; i < in.size(); ++i) {
    const plainentry& e = in[i];
    const std::string ln = lowered(e.name);
    if (special(e.kind)) {
      order.push_back(i);
    } else if (e.kind == 1) {
      folders.push_back({io__sortkey(ln), i});
    } else if (e.kind == 2) {
      std::string key;
      // Codes 0 and 5 share a key, as do 1 and 6, 2 and 7, 3 and 8. Codes 4 and 9 have returned
      // above, so default means the extension.
      switch (code % 5) {
        case 0: key = io__sortkey(ln); break;
        case 1: {
          // Twenty places hold any 64-bit number, so the padding length cannot go below zero and
          // text order equals number order: 3000 becomes 00000000000000003000.
          std::string digits = std::to_string(static_cast<uint64_t>(std::max<int64_t>(e.size, 0)));
          key = std::string(20 - digits.size(), '0') + digits + "|" + ln;
          break;
        }
        case 2:
          key = io__datetimekey(io__packdatetime(e.year, e.month, e.day, 0, 0, 0)) + "|" + ln;
          break;
        default: key = io__ext(e.name, true) + "|" + ln; break;
      }
      files.push_back({key, i});
    } else {
      other.push_back(i);
    }
  }
  auto sorted = [](std::vector<std::pair<std::string, size_t>>& v, bool up) {
    // Descending swaps the operands instead of reversing the result, so entries with equal keys
    // keep their adding order in both directions.
    std::stable_sort(v.begin(), v.end(), [up](const auto& a, const auto& b) { return up ? a.first < b.first : b.first < a.first; });
  };
  sorted(folders, code != 5);
  sorted(files, code < 5);
  for (auto& f : folders) order.push_back(f.second);
  for (auto& f : files) order.push_back(f.second);
  order.insert(order.end(), other.begin(), other.end());
  return order;
}

}  // namespace

// A listing full of ties (names equal but for case or leading zeros, shared sizes and dates, and
// groups already in order) sorts under every code exactly as the plain rules order it.
TEST_F(FileList, EveryCodeMatchesThePlainRules) {
  std::mt19937 g(7);
  const char* stems[] = {"a", "A", "track ", "Track 0", "b-side", "b_side", "Zed", "zed.", "x"};
  const char* exts[] = {"", ".mp3", ".MP3", ".ogg", ".txt", "."};
  std::vector<plainentry> in;
  for (int i = 0; i < 400; ++i) {
    // About two thirds become files: six in ten directly, plus a fifth of the rest.
    const int32_t kind = static_cast<int32_t>(g() % 10 < 6 ? 2 : g() % 5);
    std::string name = stems[g() % 9];
    // With "track " and "Track 0" as stems, the number 5 gives "track 5" and "Track 05", which
    // have the same natural key and test the stable order.
    if (g() % 2) name += std::to_string(g() % 30);
    name += exts[g() % 6];
    // A fifth of the sizes are negative; the table stores them as 0, where they tie with the real
    // zeros.
    const int64_t size = g() % 5 == 0 ? -3 : static_cast<int64_t>(g() % 7) * 1000;
    in.push_back({kind, name, size, 2000 + static_cast<int32_t>(g() % 3), 1 + static_cast<int32_t>(g() % 12),
                  1 + static_cast<int32_t>(g() % 28)});
  }
  // A run of files already in natural order, so a sort may leave a group as it stands.
  for (int i = 1; i <= 20; ++i) in.push_back({2, "Part " + std::to_string(i) + ".mp3", 5, 2001, 1, 1});
  for (const auto& e : in)
    ASSERT_TRUE(io__filelistadd(t, e.kind, 0, e.size, e.year, e.month, e.day, 0, 0, 0, e.name, ""));
  ASSERT_TRUE(io__filelistend(t, 0));
  // The same table is sorted again and again, so each order must come out right whatever order the
  // previous code left.
  for (int32_t code = 0; code <= 9; ++code) {
    ASSERT_TRUE(io__filelistresort(t, code));
    const std::vector<size_t> want = plainorder(in, code);
    int32_t c0, c1, c2, n;
    io__filelistinfo(t, c0, c1, c2, n);
    ASSERT_EQ(static_cast<size_t>(n), want.size());
    for (int32_t i = 0; i < n; ++i) {
      int32_t kind, value, year, month, day, hour, minute, second;
      int64_t size;
      std::string name, text;
      ASSERT_TRUE(io__filelistgetx(t, i, kind, value, size, year, month, day, hour, minute, second, name, text));
      const plainentry& e = in[want[static_cast<size_t>(i)]];
      ASSERT_EQ(name, e.name) << "code " << code << " row " << i;
      ASSERT_EQ(kind, std::clamp(e.kind, 0, 5)) << "code " << code << " row " << i;
      ASSERT_EQ(size, std::max<int64_t>(e.size, 0)) << "code " << code << " row " << i;
      ASSERT_EQ(year * 10000 + month * 100 + day, e.year * 10000 + e.month * 100 + e.day) << "code " << code;
    }
  }
}
