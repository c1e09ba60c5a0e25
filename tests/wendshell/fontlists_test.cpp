// Font lists over a font configuration made for the test: three font files, two of them styles of
// one family. The system's own font tool reads the same configuration as a cross-check.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/testutil.h"
#include "wendroot/str.h"
#include "wendshell/fontlists.h"
#include "wendwin/wendwin.h"

namespace {

namespace fs = std::filesystem;

// Asks the fc-list tool for the first family name of each font, sorted and without duplicates. The
// child process inherits this one's environment, so FONTCONFIG_FILE must be set before the call.
// If the pipe can't be opened, the list is empty.
std::vector<std::string> fclist() {
  std::vector<std::string> out;
  if (FILE* f = popen("fc-list --format '%{family[0]}\\n' 2>/dev/null | sort -u", "r")) {
    char line[512];
    while (fgets(line, sizeof line, f)) {
      std::string s(line);
      while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
      if (!s.empty()) out.push_back(s);
    }
    pclose(f);
  }
  return out;
}

TEST(FontLists, FixtureConfigurationGivesOneNamePerFamily) {
  const char* files[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                         "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                         "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf"};
  for (const char* f : files)
    if (!fs::exists(f)) GTEST_SKIP() << "system font missing: " << f;
  const fs::path dir = tw__testdir("fontlists");
  fs::create_directories(dir / "fonts");
  fs::create_directories(dir / "cache");
  // Overwriting lets the test run again over a directory left from an earlier run.
  for (const char* f : files) fs::copy_file(f, dir / "fonts" / fs::path(f).filename(), fs::copy_options::overwrite_existing);
  const fs::path conf = dir / "fonts.conf";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before anything reads it.
  std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n<dir>"
                      << (dir / "fonts").string() << "</dir>\n<cachedir>" << (dir / "cache").string()
                      << "</cachedir>\n</fontconfig>\n";
  // Before anything in this process reads the font configuration.
  setenv("FONTCONFIG_FILE", conf.string().c_str(), 1);
  win__apistart();

  const std::vector<std::string> tool = fclist();
  // Three files give two names because the regular and bold DejaVu Sans share a family. This is an
  // assertion because the expected list below is built from the tool's answer.
  ASSERT_EQ(tool, (std::vector<std::string>{"DejaVu Sans", "Liberation Mono"}));

  sys__screenfonts(true);
  // The screen font list puts this entry ahead of the real families.
  std::vector<std::string> want = {"Default"};
  want.insert(want.end(), tool.begin(), tool.end());
  EXPECT_EQ(sys__screenfontnames(), want);

  // The test owns this buffer and frees it at the end; the check between doesn't abort on failure,
  // so the free is still reached.
  tstr8* buf = str__new();
  sys__fontlist(buf, true, true, false);
  EXPECT_EQ(buf->text(), "Default\nDejaVu Sans\nLiberation Mono\n");  // byte order
  obj__freeandnil(buf);
}

}  // namespace
