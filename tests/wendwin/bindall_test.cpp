// Binds every row that has a wrapper against the real layer and compares the functions that
// fail to bind with the checked-in list of functions the layer does not provide (yet or on
// purpose). A misspelt export, or a function that went missing, shows up here instead of as a
// silent default somewhere far away.
//
// To rewrite the list after adding functions to the layer:
//   TW_WRITE_ABSENT=1 ./t_wendwin_bindall_test
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "wendwin/wendwin.h"

namespace {
const std::string kListFile = std::string(TW_SOURCE_DIR) + "/tests/wendwin/absent_functions.txt";
}

TEST(BindAll, FailuresMatchTheListOfAbsentFunctions) {
  win__apistart();
  std::set<std::string> failed;
  int wrapped = 0;
  for (int32_t n = 0; n < win__tablesize; ++n) {
    if (!win__apikind(n)) continue;
    ++wrapped;
    if (win__apiready(n)) continue;
    std::string name;
    win__apiname(n, name);
    failed.insert(name);
    // Only functions of modules without a Linux counterpart may fail as "DLL not loaded".
    std::string dll;
    int32_t d = 0, missing = 0;
    win__apilookup(n, d, missing, name);
    win__dllname(d, dll);
    if (win__slotstatus(n) == win__binddllnotloaded) {
      EXPECT_EQ(dll, "xinput1_4") << name;
    }
  }
  EXPECT_EQ(wrapped, 212);

  if (const char* w = std::getenv("TW_WRITE_ABSENT"); w && *w == '1') {
    std::ofstream out(kListFile, std::ios::binary | std::ios::trunc);
    for (auto& f : failed) out << f << "\n";
    GTEST_SKIP() << "wrote " << failed.size() << " names to " << kListFile;
  }

  std::ifstream in(kListFile);
  ASSERT_TRUE(in.good()) << "missing " << kListFile;
  std::set<std::string> listed;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) listed.insert(line);
  }
  std::string nowbinds, unlisted;
  for (auto& f : listed)
    if (!failed.count(f)) nowbinds += " " + f;
  for (auto& f : failed)
    if (!listed.count(f)) unlisted += " " + f;
  EXPECT_TRUE(nowbinds.empty()) << "listed as absent but the layer provides them (delete their lines):"
                                << nowbinds;
  EXPECT_TRUE(unlisted.empty()) << "fail to bind but are not listed as absent:" << unlisted;
}
