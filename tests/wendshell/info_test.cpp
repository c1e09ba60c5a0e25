// The information chain, the start-up check of required keys, about rows and service tags.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/core/testing.h"
#include "wendshell/wendshell.h"

namespace {

// The tests feed app__info and the code built on it through a fake application hook and compare
// the text that comes out. Two pieces of shared state carry the data: answers holds what the
// application replies for each key, and boxes collects the message boxes that would have been
// shown. The fixture refills the first, empties the second and installs both hooks before each
// test. A test then edits answers, appmode or apppackaged directly and calls again, so the
// expected values depend on the order of the steps.
std::map<std::string, std::string> answers;
std::vector<plat__msgbox> boxes;

class Info : public ::testing::Test {
 protected:
  void SetUp() override {
    app__testreset();
    answers = {{"ver", "2.00.5"}, {"date", "01jan2026"}, {"name", "Probe"}, {"height", "980"}};
    boxes.clear();
    app__hooktable t;
    // The lambda captures nothing and looks in the namespace-level map on each call, so a test can
    // change answers after the hook is installed. A key that is absent yields an empty string,
    // which makes the chain go on to its next source: "width" is not in the map and still comes
    // out as 1500.
    t.infoapp = [](const std::string& key, std::string& v) {
      auto it = answers.find(key);
      v = it == answers.end() ? "" : it->second;
    };
    app__sethooks(t);
    // Returning IDOK answers the box at once, so no test waits for a user.
    plat__testmsgboxsink([](const plat__msgbox& b) {
      boxes.push_back(b);
      return IDOK;
    });
  }
  void TearDown() override {
    plat__testmsgboxsink({});
    app__sethooks(app__hooktable{});
    app__testreset();
  }
  static std::string info(const std::string& key) {
    std::string v;
    app__info(key, v);
    return v;
  }
};

// "service.name" is not in answers and comes out as the application's "name", Probe, while
// "service.displayname" stays empty instead of borrowing that name.
TEST_F(Info, ChainOrderDefaultsAndUnitAnswers) {
  struct row {
    const char* key;
    const char* want;
  };
  const row rows[] = {
      {"height", "980"},               // the application beats the default (830)
      {"WIDTH", "1500"},               // defaults ignore case
      {"width", "1500"},
      {"color.name", "black 8"},
      {"WENDROOT.VER", "4.00.7213"},   // root unit, any case
      {"wendroot.name", "Root"},
      {"wendgui.ver", "4.00.33841"},   // least-form unit answers
      {"wendaryl.build", "92150"},
      {"wendaryl.ver", "4.00.92150"},
      {"service.displayname", ""},     // the application answers no "service.name"
      {"service.name", "Probe"},
      {"no.such.key", ""},
  };
  for (const row& r : rows) {
    EXPECT_EQ(info(r.key), r.want) << r.key;
  }
  EXPECT_FALSE(info("wendwin.name").empty());
  EXPECT_FALSE(info("size").empty());
  // The size differs from build to build, so only its ending is compared.
  EXPECT_EQ(info("size").substr(info("size").size() - 2), " b");
}

TEST_F(Info, ModeKeysFollowTheApplicationMode) {
  EXPECT_EQ(info("mode"), "Console App");  // before the boot chose a mode
  // The mode is read afresh at each lookup, so assigning the global is enough to change the next
  // answer.
  appmode = app__modegui;
  EXPECT_EQ(info("mode"), "GUI App");
  EXPECT_EQ(info("mode.int"), "3");
  appmode = app__modeservice;
  EXPECT_EQ(info("MODE"), "Windows Service");
  appmode = app__modeconsole;
  EXPECT_EQ(info("mode.int"), "1");
}

// The build is the number after the second dot. With fewer parts or no digits it is 0, and reading
// stops at the first character that is no digit, so "1.2.3x" gives 3.
TEST_F(Info, VersionBuildNumbers) {
  EXPECT_EQ(app__verbuild("4.00.7213"), 7213);
  EXPECT_EQ(app__verbuild("4.00"), 0);
  EXPECT_EQ(app__verbuild("abc"), 0);
  EXPECT_EQ(app__verbuild(""), 0);
  EXPECT_EQ(app__verbuild("1.2.3x"), 3);
}

TEST_F(Info, StartCheckNamesOnlyTheFirstMissingKey) {
  app__checkparams();
  EXPECT_TRUE(boxes.empty());
  answers.erase("ver");
  answers.erase("name");
  // Both "ver" and "name" are gone now, yet a single box appears and it names "ver".
  app__checkparams();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "App parameter \"ver\" missing in \"info__app()\" procedure.");
  EXPECT_EQ(boxes[0].caption, "Error");
  EXPECT_EQ(boxes[0].type, MB_ICONERROR);
}

TEST_F(Info, AboutRows) {
  struct row {
    int32_t row;
    bool packaged;
    int32_t mode;
    const char* caption;
    const char* text;
  };
  const row rows[] = {
      {0, false, app__modegui, "Version", sizeof(void*) == 8 ? "2.00.5  ( 64 bit )" : "2.00.5  ( 32 bit )"},
      {2, false, app__modegui, "Type", "Desktop App (Standard Edition)"},
      {2, true, app__modegui, "Type", "Microsoft Store App (Standard Edition)"},
      {2, true, app__modeconsole, "Type", "Console App (Standard Edition)"},
      {3, false, app__modegui, "Codebase", "Wendaryl v4.00.92150"},
      {4, false, app__modegui, "", ""},  // no "splash.infoname"
      {1, false, app__modegui, "", ""},  // no licence declared
      {5, false, app__modegui, "", ""},
  };
  for (const row& r : rows) {
    apppackaged = r.packaged;
    appmode = r.mode;
    // Fresh strings for each row, so text left by the row before cannot satisfy a comparison.
    std::string c, t;
    const bool some = app__aboutrow(r.row, c, t);
    EXPECT_EQ(c, r.caption) << r.row;
    EXPECT_EQ(t, r.text) << r.row;
    // The result is true exactly when the caption or the text has something in it.
    EXPECT_EQ(some, !c.empty() || !t.empty()) << r.row;
  }
  apppackaged = false;
  answers["splash.infoname"] = "Extra";
  answers["splash.infoline"] = "line";
  answers["license"] = "Freeware";
  answers["copyright"] = "(c) Probe";
  std::string c, t;
  EXPECT_TRUE(app__aboutrow(4, c, t));
  EXPECT_EQ(c + "|" + t, "Extra|line");
  EXPECT_TRUE(app__aboutrow(1, c, t));
  EXPECT_EQ(c + "|" + t, "License|Freeware");
  EXPECT_TRUE(app__aboutrow(5, c, t));
  EXPECT_EQ(c + "|" + t, "Copyright|(c) Probe");
  answers["nocopyright"] = "Public domain";
  EXPECT_TRUE(app__aboutrow(5, c, t));
  EXPECT_EQ(c + "|" + t, "|Public domain");
  EXPECT_FALSE(app__aboutrow(6, c, t));
  EXPECT_FALSE(app__aboutrow(-1, c, t));
  std::string v;
  // With false, the part handed back is the caption of row 3, not its text.
  app__aboutpart(3, false, v);
  EXPECT_EQ(v, "Codebase");
}

TEST_F(Info, ServiceTags) {
  answers["msix.tags"] = "mm-";
  std::string r;
  // The tags "mm-" are reported in upper case with the repeat kept, and "-" adds no entry although
  // it is a known tag.
  app__msixtagsreport(r);
  EXPECT_EQ(r, "M=Midi, M=Midi");
  EXPECT_TRUE(app__hasmsixtag('m'));
  EXPECT_FALSE(app__tagsinclude("XQ", 'X'));  // not a known tag
  EXPECT_TRUE(app__knowntag('-'));
  // A packaged run without "M" complains once; an ordinary run never does.
  answers["msix.tags"] = "-";
  app__needmiditag(true);
  EXPECT_TRUE(boxes.empty());
  apppackaged = true;
  app__needmiditag(false);
  EXPECT_TRUE(boxes.empty());
  app__needmiditag(true);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "MSIX service tag missing from app__info('msix.tags'):\r\n\r\nService Tag: M\r\nFor Service: Midi");
  // Emptied so that index 0 below is the box of the next call.
  boxes.clear();
  app__msixtagmissing("", "");
  EXPECT_EQ(boxes[0].text,
            "MSIX service tag missing from app__info('msix.tags'):\r\n\r\nService Tag: <unspecified>\r\n"
            "For Service: <unspecified>");
  apppackaged = false;
}

}  // namespace
