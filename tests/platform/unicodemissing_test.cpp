// Without the Unicode library (opened on the first name outside Windows-1252): names still get a
// Windows form, with '_' for what 1252 cannot hold, names in 1252 convert as before, and the
// standard error says once why. Its own program: the library is opened once a run.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/testing_files.h"
#include "platform/core/winnames.h"
#include "support/testutil.h"

namespace {

struct row {
  const char* linuxname;
  const char* windowsname;
  plat__namekind kind;
};

TEST(UnicodeMissing, NamesFallBackToUnderscoresAndTheReasonIsSaidOnce) {
  plat__testunicodelibrary("libtw-no-such-unicode-library.so");
  const std::string log = std::string(tw__builddir()) + "/unicodemissing-stderr.txt";
  std::fflush(stderr);
  const int saved = dup(2);
  const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  dup2(fd, 2);
  close(fd);

  const row rows[] = {
      {"\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE.mp3", "____.mp3", plat__namekind::other},   // Cyrillic: not transliterated
      {"Cafe\xCC\x81.mp3", "Cafe_.mp3", plat__namekind::other},                    // decomposed: not composed
      {"Caf\xC3\xA9.mp3", "Caf\xE9.mp3", plat__namekind::encoding},                // 1252 as before
      {"plain.mp3", "plain.mp3", plat__namekind::same},
  };
  for (const row& r : rows) {
    plat__namekind kind = plat__namekind::same;
    EXPECT_EQ(plat__namebase(r.linuxname, kind), r.windowsname) << r.linuxname;
    EXPECT_EQ(kind, r.kind) << r.linuxname;
  }
  bool used = false;
  EXPECT_EQ(plat__readable(U"\u041A\u0438\u043D\u043E \u00E9", '?', &used), "???? \xE9");
  EXPECT_TRUE(used);

  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  const std::string said = tw__readall(log);
  EXPECT_NE(said.find("names outside Windows-1252"), std::string::npos) << said;
  EXPECT_NE(said.find("libtw-no-such-unicode-library.so"), std::string::npos) << said;
  EXPECT_EQ(said.find("names outside Windows-1252"), said.rfind("names outside Windows-1252")) << said;
}

}  // namespace
