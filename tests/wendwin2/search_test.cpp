#include "wendwin2/search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/core/pathmap.h"
#include "platform/core/testing.h"
#include "support/testutil.h"
#include "wendwin/binder.h"

namespace fs = std::filesystem;

namespace {

const int started = (win__apistart(), 0);
constexpr int32_t krowfindclose = 296;

// The DOS date-time (date high, time low) of a Unix time in local time, as the search record keeps it.
int32_t localdos(time_t t) {
  struct tm lt {};
  localtime_r(&t, &lt);
  const uint32_t date = ((uint32_t)(lt.tm_year + 1900 - 1980) << 9) | ((uint32_t)(lt.tm_mon + 1) << 5) | (uint32_t)lt.tm_mday;
  const uint32_t tim = ((uint32_t)lt.tm_hour << 11) | ((uint32_t)lt.tm_min << 5) | (uint32_t)(lt.tm_sec / 2);
  return (int32_t)((date << 16) | tim);
}

void makefile(const fs::path& p, size_t bytes, time_t mtime) {
  std::ofstream(p, std::ios::binary) << std::string(bytes, 'x');
  struct utimbuf ub {
    mtime, mtime
  };
  ASSERT_EQ(utime(p.c_str(), &ub), 0);
}

struct entry {
  int32_t time, size, attributes;
};

// Every entry a search gives, by name; the error code that ended it.
std::map<std::string, entry> listall(const std::string& pattern, int32_t attributes, int32_t& endcode) {
  std::map<std::string, entry> out;
  TSearchRec rec;
  int32_t r = win__findfirst(pattern, attributes, rec);
  while (r == 0) {
    out[rec.name] = entry{rec.time, rec.size, rec.attributes};
    r = win__findnext(rec);
  }
  endcode = r;
  win__findclose(rec);
  EXPECT_EQ(rec.handle, INVALID_HANDLE_VALUE);
  return out;
}

struct search : ::testing::Test {
  fs::path dir;
  std::string win;
  // 2021-03-04 05:06:08 in seconds since 1970, read as local time
  time_t when = 0;

  void SetUp() override {
    dir = tw__testdir("wendwin2_search");
    win = plat__pathtowin(dir.string());
    struct tm lt {};
    lt.tm_year = 121;
    lt.tm_mon = 2;
    lt.tm_mday = 4;
    lt.tm_hour = 5;
    lt.tm_min = 6;
    lt.tm_sec = 8;
    lt.tm_isdst = -1;
    when = mktime(&lt);
    makefile(dir / "song.mp3", 12345, when);
    makefile(dir / "caf\xc3\xa9.txt", 0, when + 61);
    makefile(dir / ".hidden", 7, when);
    fs::create_directory(dir / "sub");
  }
};

}  // namespace

TEST_F(search, names_sizes_attributes_and_local_dos_times) {
  int32_t end = 0;
  auto files = listall(win + "\\*", 0, end);
  EXPECT_EQ(end, ERROR_NO_MORE_FILES);
  // Attributes 0: hidden entries and folders (".", "..", "sub") are skipped.
  ASSERT_EQ(files.size(), 2u);
  ASSERT_TRUE(files.count("song.mp3"));
  ASSERT_TRUE(files.count("caf\xe9.txt"));  // the name in 1252
  EXPECT_EQ(files["song.mp3"].size, 12345);
  EXPECT_EQ(files["song.mp3"].time, localdos(when));
  EXPECT_EQ(files["caf\xe9.txt"].time, localdos(when + 61));
  EXPECT_EQ(files["caf\xe9.txt"].size, 0);
  EXPECT_EQ(files["song.mp3"].attributes & 0x1E, 0);

  auto all = listall(win + "\\*", 0x3F, end);
  EXPECT_EQ(end, ERROR_NO_MORE_FILES);
  for (const char* n : {".", "..", "sub", ".hidden", "song.mp3", "caf\xe9.txt"}) EXPECT_TRUE(all.count(n)) << n;
  EXPECT_TRUE(all["sub"].attributes & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(all[".hidden"].attributes & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(all[".hidden"].size, 7);
}

TEST_F(search, each_kind_is_asked_for_separately) {
  int32_t end = 0;
  struct {
    int32_t attributes;
    std::vector<std::string> want;
  } cases[] = {
      {FILE_ATTRIBUTE_HIDDEN, {".hidden", "caf\xe9.txt", "song.mp3"}},
      {FILE_ATTRIBUTE_DIRECTORY, {".", "..", "caf\xe9.txt", "song.mp3", "sub"}},
      {FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, {"caf\xe9.txt", "song.mp3"}},  // not skip kinds
  };
  for (auto& c : cases) {
    auto got = listall(win + "\\*", c.attributes, end);
    std::vector<std::string> names;
    for (auto& [n, e] : got) names.push_back(n);
    EXPECT_EQ(names, c.want) << c.attributes;
  }
  // A pattern narrows the names.
  auto mp3 = listall(win + "\\*.MP3", 0, end);
  EXPECT_EQ(mp3.size(), 1u);
  EXPECT_TRUE(mp3.count("song.mp3"));
}

TEST_F(search, size_keeps_the_low_32_bits) {
  // A sparse file of 4 GiB + 5 bytes.
  fs::path big = dir / "big.bin";
  std::ofstream(big).close();
  fs::resize_file(big, 0x100000005ull);
  TSearchRec rec;
  ASSERT_EQ(win__findfirst(win + "\\big.bin", 0, rec), 0);
  EXPECT_EQ(rec.size, 5);
  EXPECT_EQ(rec.finddata.nFileSizeHigh, 1u);
  win__findclose(rec);
}

TEST_F(search, a_time_outside_dos_range_is_zero) {
  makefile(dir / "old.txt", 1, 86400 * 365);  // 1971
  makefile(dir / "new.txt", 1, when);
  TSearchRec rec;
  ASSERT_EQ(win__findfirst(win + "\\old.txt", 0, rec), 0);
  EXPECT_EQ(rec.time, 0);
  win__findclose(rec);
  // The record is reused: a fresh search overwrites the time.
  ASSERT_EQ(win__findfirst(win + "\\new.txt", 0, rec), 0);
  EXPECT_EQ(rec.time, localdos(when));
  win__findclose(rec);
}

TEST_F(search, failures_give_codes_and_close_the_search_once) {
  TSearchRec rec;
  EXPECT_EQ(win__findfirst(win + "\\nothing-*.xyz", 0x3F, rec), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(rec.handle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(win__findfirst(win + "\\missing\\*", 0x3F, rec), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(rec.handle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(win__findnext(rec), 1);  // no search

  // Only a hidden entry matches and hidden entries are not asked for: the search opened, found
  // nothing to give and was closed, exactly once.
  const int64_t closes = win__slotcalls(krowfindclose);
  EXPECT_EQ(win__findfirst(win + "\\.hid*", 0, rec), ERROR_NO_MORE_FILES);
  EXPECT_EQ(rec.handle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(win__slotcalls(krowfindclose), closes + 1);
  win__findclose(rec);
  win__findclose(rec);
  EXPECT_EQ(win__slotcalls(krowfindclose), closes + 1);

  // A finished search is closed by its owner once; later closes do nothing.
  ASSERT_EQ(win__findfirst(win + "\\song.mp3", 0, rec), 0);
  EXPECT_EQ(win__findnext(rec), ERROR_NO_MORE_FILES);
  win__findclose(rec);
  win__findclose(rec);
  EXPECT_EQ(win__slotcalls(krowfindclose), closes + 2);
  EXPECT_EQ(win__findnext(rec), 1);

  // A failure the layer reports is passed on.
  plat__testfail("FindFirstFileA", ERROR_ACCESS_DENIED);
  EXPECT_EQ(win__findfirst(win + "\\*", 0x3F, rec), ERROR_ACCESS_DENIED);
  EXPECT_EQ(rec.handle, INVALID_HANDLE_VALUE);
  plat__testfailreset();
}
