// The playlist model on a real list control: the view filter, cut, copy and paste through the
// clipboard, the swapping undo, the commands by name, added and dropped files, the extended M3U
// text it writes, and the file prompts it asks for.
#include "tunewick/playlist.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/core/pathmap.h"
#include "wendctl/ctltest.h"
#include "wendgui/app.h"
#include "wendgui/clipboard.h"
#include "wendgui/dialogs.h"
#include "wendgui/pickers.h"
#include "wendgui/seams.h"
#include "wendroot/str.h"
#include "wendroot/track.h"
#include "wendsnd/m3u.h"

namespace {

struct item {
  int32_t length;
  std::string title, name;
  bool operator==(const item&) const = default;
};

class Playlist : public CtlTest {
 protected:
  tplaylist* pl = nullptr;
  tbasicmenu* list = nullptr;
  tbasicapp* app = nullptr;
  std::string err;

  void SetUp() override {
    CtlTest::SetUp();
    pl = obj__make<tplaylist>();
    pl->setaddmasks("*.mp3;*.ogg;*.wav;");
    list = new tbasicmenu();
    list->create(main);
    list->setbounds(tarea{10, 10, 309, 209});
    pl->bindlist(list);
  }
  void TearDown() override {
    obj__freeandnil(pl);
    if (app) {
      app->system = nullptr;
      obj__freeandnil(app);
    }
    CtlTest::TearDown();
  }
  // The window system the playlist asks its questions through.
  void withgui() {
    app = new tbasicapp();
    app->create();
    app->system = sys;
    gui__setapp(app);
  }
  void load(const std::string& text, bool replace = true) {
    tstr8* t = str__newtext(text);
    ASSERT_TRUE(pl->loadm3u(t, 0, "", replace));
    str__free(t);
  }
  std::vector<item> items(bool view = false) {
    std::vector<item> v;
    const int32_t n = view ? pl->viewcount() : pl->count();
    for (int32_t i = 0; i < n; ++i) {
      item e;
      EXPECT_TRUE(view ? pl->viewentry(i, e.length, e.title, e.name) : pl->entry(i, e.length, e.title, e.name));
      v.push_back(e);
    }
    return v;
  }
  std::vector<std::string> names(bool view = false) {
    std::vector<std::string> v;
    for (const item& e : items(view)) v.push_back(e.name);
    return v;
  }
  static std::string clip() {
    std::string t;
    clip__gettext(t);
    return t;
  }
};

using names_t = std::vector<std::string>;

TEST_F(Playlist, SavedTextNamesEntriesRelativeToTheListsFolder) {
  load("#EXTINF:215,Song A\r\nD:\\Music\\a\\x.mp3\r\nD:\\Other\\y.mp3\r\n#EXTINF:30,Z\r\nE:\\z.mp3\r\n");
  tstr8* out = str__new();
  ASSERT_TRUE(tplaylist::m3utext(pl->entries, 0, pl->count() - 1, "D:\\Music\\list.m3u", out));
  EXPECT_EQ(str__text(out),
            "#EXTM3U\r\n"
            "#EXTINF:215,Song A\r\na\\x.mp3\r\n\r\n"
            "#EXTINF:-1,y.mp3\r\n..\\Other\\y.mp3\r\n\r\n"
            "#EXTINF:30,Z\r\nE:\\z.mp3\r\n\r\n");
  const auto before = items();
  ASSERT_TRUE(pl->loadm3u(out, 0, "D:\\Music\\list.m3u", true));
  EXPECT_EQ(items(), before);
  str__free(out);

  // The same through a file on disk; a file that cannot be read changes nothing.
  const std::string dir = plat__pathtowin(tw__testdir("playlist_save")) + "\\";
  load("#EXTINF:3,t\r\n" + dir + "sub\\a.mp3\r\nC:\\elsewhere\\b.ogg\r\n");
  const auto saved = items();
  ASSERT_TRUE(pl->savetofile(dir + "list.m3u", false, err)) << err;
  std::string up;  // from the list's folder up to the drive
  for (size_t i = 3; i < dir.size(); ++i)
    if (dir[i] == '\\') up += "..\\";
  EXPECT_EQ(tw__readall(plat__pathtolinuxlexical(dir + "list.m3u")),
            "#EXTM3U\r\n#EXTINF:3,t\r\nsub\\a.mp3\r\n\r\n#EXTINF:-1,b.ogg\r\n" + up + "elsewhere\\b.ogg\r\n\r\n");
  load("");
  ASSERT_TRUE(pl->loadfromfile(dir + "list.m3u", 1, false, false, err)) << err;
  EXPECT_EQ(items(), saved);
  EXPECT_EQ(list->itemindex, 1);
  EXPECT_FALSE(pl->loadfromfile(dir + "missing.m3u", 0, false, false, err));
  EXPECT_EQ(pl->count(), 2);  // a failed load keeps the entries
}

TEST_F(Playlist, CutWithAFilterRemovesOnlyTheVisibleCurrentEntry) {
  load("C:\\m\\a.mp3\r\nC:\\m\\b.ogg\r\nC:\\m\\c.mp3\r\nC:\\m\\d.ogg\r\n");
  const int32_t changes = pl->changecounter;
  pl->setfilter("*.mp3;");
  EXPECT_EQ(pl->changecounter, changes + 1);
  pl->setfilter("*.mp3;");  // the same filter rebuilds nothing
  EXPECT_EQ(pl->changecounter, changes + 1);
  EXPECT_EQ(names(true), (names_t{"C:\\m\\a.mp3", "C:\\m\\c.mp3"}));
  EXPECT_EQ(list->count, 2);
  list->setitemindex(1);
  ASSERT_TRUE(pl->command("cut", err));
  EXPECT_EQ(clip(), "#EXTM3U\r\n#EXTINF:-1,c.mp3\r\nC:\\m\\c.mp3\r\n\r\n");
  EXPECT_EQ(names(), (names_t{"C:\\m\\a.mp3", "C:\\m\\b.ogg", "C:\\m\\d.ogg"}));
  EXPECT_EQ(names(true), (names_t{"C:\\m\\a.mp3"}));
  EXPECT_EQ(list->itemindex, 0);  // kept, clamped to the shorter view
  pl->setfilter("");
  EXPECT_EQ(names(true), names());
  // Undo brings the cut entry back in its place.
  ASSERT_TRUE(pl->command("undo", err));
  EXPECT_EQ(names(), (names_t{"C:\\m\\a.mp3", "C:\\m\\b.ogg", "C:\\m\\c.mp3", "C:\\m\\d.ogg"}));
}

TEST_F(Playlist, CopyTakesTheCurrentEntryAndCopyAllTakesHiddenOnesToo) {
  load("#EXTINF:5,A\r\nC:\\m\\a.mp3\r\nC:\\m\\b.ogg\r\nC:\\m\\c.mp3\r\n");
  pl->setfilter("*.mp3;");
  list->setitemindex(1);
  ASSERT_TRUE(pl->command("Copy", err));
  EXPECT_EQ(clip(), "#EXTM3U\r\n#EXTINF:-1,c.mp3\r\nC:\\m\\c.mp3\r\n\r\n");
  ASSERT_TRUE(pl->command("copyall", err));
  EXPECT_EQ(clip(),
            "#EXTM3U\r\n#EXTINF:5,A\r\nC:\\m\\a.mp3\r\n\r\n#EXTINF:-1,b.ogg\r\nC:\\m\\b.ogg\r\n\r\n"
            "#EXTINF:-1,c.mp3\r\nC:\\m\\c.mp3\r\n\r\n");
  EXPECT_EQ(pl->count(), 3);  // copying changes nothing
  EXPECT_FALSE(pl->canundo());
}

TEST_F(Playlist, UndoSwapsSoASecondUndoRedoes) {
  load("C:\\m\\a.mp3\r\nC:\\m\\b.mp3\r\nC:\\m\\c.mp3\r\n");
  EXPECT_FALSE(pl->command("canundo", err));
  list->setitemindex(2);
  ASSERT_TRUE(pl->command("clear", err));
  EXPECT_EQ(pl->count(), 0);
  EXPECT_EQ(list->count, 0);
  EXPECT_TRUE(pl->command("canundo", err));
  ASSERT_TRUE(pl->command("undo", err));
  EXPECT_EQ(pl->count(), 3);
  EXPECT_EQ(list->itemindex, 2);  // the position of the checkpoint comes back
  ASSERT_TRUE(pl->command("undo", err));
  EXPECT_EQ(pl->count(), 0);
  ASSERT_TRUE(pl->command("undo", err));
  EXPECT_EQ(pl->count(), 3);
  EXPECT_TRUE(pl->canundo());
}

TEST_F(Playlist, PasteAddsOnlyLocalFilesAtTheEndAndReplaceStartsOver) {
  load("C:\\m\\a.mp3\r\nC:\\m\\b.mp3\r\nC:\\m\\c.mp3\r\n");
  list->setitemindex(1);
  ASSERT_TRUE(clip__settext("#EXTM3U\r\n#EXTINF:10,Web\r\nhttp://example.org/s.mp3\r\n#EXTINF:20,Local\r\n"
                            "C:\\n\\d.mp3\r\n/home/ann/e.ogg\r\n"));
  EXPECT_TRUE(pl->command("canpaste", err));
  ASSERT_TRUE(pl->command("paste", err));
  EXPECT_EQ(items(), (std::vector<item>{{-1, "a.mp3", "C:\\m\\a.mp3"},
                                        {-1, "b.mp3", "C:\\m\\b.mp3"},
                                        {-1, "c.mp3", "C:\\m\\c.mp3"},
                                        {20, "Local", "C:\\n\\d.mp3"},
                                        {-1, "e.ogg", "C:\\home\\ann\\e.ogg"}}));
  EXPECT_EQ(list->itemindex, 1);
  list->setitemindex(3);
  ASSERT_TRUE(pl->command("replace", err));
  EXPECT_EQ(names(), (names_t{"C:\\n\\d.mp3", "C:\\home\\ann\\e.ogg"}));
  EXPECT_EQ(list->itemindex, 0);
  ASSERT_TRUE(pl->command("undo", err));
  EXPECT_EQ(pl->count(), 5);
}

// A name of 257 to 259 characters is a path the folder page lists and plays, but longer than a
// playlist entry holds (256): a paste adds the rest and says so, where it said nothing before.
TEST_F(Playlist, APasteSaysWhichNamesAreTooLongForAnEntry) {
  const std::string fits = "C:\\m\\" + std::string(256 - 9, 'f') + ".mp3";
  const std::string over = "C:\\m\\" + std::string(259 - 9, 'o') + ".mp3";
  ASSERT_EQ(fits.size(), 256u);
  ASSERT_EQ(over.size(), 259u);
  ASSERT_TRUE(clip__settext("#EXTM3U\r\n" + fits + "\r\n" + over + "\r\nC:\\m\\short.mp3\r\n"));
  err.clear();
  EXPECT_FALSE(pl->command("paste", err));
  EXPECT_NE(err.find("1 file was not added"), std::string::npos) << err;
  EXPECT_NE(err.find("256"), std::string::npos) << err;
  EXPECT_EQ(names(), (names_t{fits, "C:\\m\\short.mp3"}));
}

TEST_F(Playlist, NewAsksFirstAndCancelChangesNothing) {
  load("C:\\m\\a.mp3\r\n");
  ASSERT_TRUE(pl->command("new", err));  // no window system: nothing to ask with
  EXPECT_EQ(pl->count(), 1);
  withgui();
  static std::string asked;
  static bool answer = false;
  gui__dialogseam d;
  d.queryfull = [](tbasicsystem*, const std::string&, const std::string& text, int32_t, int32_t, int32_t, int32_t,
                   const std::string&, const std::string&) {
    asked = text;
    return answer;
  };
  gui__setdialogseam(d);
  EXPECT_TRUE(pl->command("new", err));
  EXPECT_EQ(asked, "Clear current playlist?");
  EXPECT_EQ(pl->count(), 1);
  EXPECT_FALSE(pl->canundo());
  answer = true;
  EXPECT_TRUE(pl->command("NEW", err));
  EXPECT_EQ(pl->count(), 0);
  EXPECT_TRUE(pl->canundo());
}

TEST_F(Playlist, QueriesFollowTheViewAndUnknownNamesAnswerTrue) {
  EXPECT_TRUE(pl->command("cannew", err));
  EXPECT_EQ(err, "Task failed");
  EXPECT_TRUE(pl->command("canopen", err));
  EXPECT_FALSE(pl->command("cancut", err));
  EXPECT_FALSE(pl->command("cansave", err));
  EXPECT_TRUE(pl->command("no.such.command", err));
  EXPECT_TRUE(pl->command("cut", err));  // nothing to cut: nothing happens
  load("C:\\m\\a.ogg\r\n");
  EXPECT_TRUE(pl->command("cansave", err));
  EXPECT_TRUE(pl->command("CanCut", err));
  pl->setfilter("*.mp3;");  // the only entry is hidden
  EXPECT_FALSE(pl->command("cancopy", err));
  EXPECT_FALSE(pl->command("cancopyall", err));
}

TEST_F(Playlist, ListAsksTheViewForItsRows) {
  load("#EXTINF:9,Title\r\nC:\\m\\a.mp3\r\nC:\\m\\b.ogg\r\n");
  ASSERT_EQ(list->count, 2);
  tlistitem it;
  ASSERT_TRUE(list->itemdataex(0, it));
  EXPECT_EQ(it.caption, "Title");
  EXPECT_EQ(it.value, "C:\\m\\a.mp3");
  EXPECT_EQ(it.image, teps__iconforfileex("a.mp3", 96));
  EXPECT_EQ(list->itemvalue(1), "C:\\m\\b.ogg");
  EXPECT_FALSE(pl->iteminfo(main, 0, it));  // only the bound list is answered
  // Unbinding leaves the list without rows or provider; the playlist is not bound any more.
  pl->bindlist(nullptr);
  EXPECT_FALSE(pl->bound());
  EXPECT_EQ(list->count, 0);
  EXPECT_FALSE(list->ongetitem.assigned());
  pl->bindlist(list);
  EXPECT_EQ(list->count, 2);
}

TEST_F(Playlist, AddFileNeedsAnExistingFile) {
  const std::string dir = tw__testdir("playlist_addfile");
  tw__writeall(dir + "/song.mp3", "x");
  const std::string win = plat__pathtowin(dir);
  EXPECT_FALSE(pl->addfile(win + "\\missing.mp3", err));
  EXPECT_EQ(err, "File not found");
  EXPECT_FALSE(pl->canundo());
  ASSERT_TRUE(pl->addfile(win + "\\song.mp3", err));
  EXPECT_EQ(items(), (std::vector<item>{{-1, "song.mp3", win + "\\song.mp3"}}));
  EXPECT_TRUE(pl->canundo());
}

TEST_F(Playlist, DroppedListsAddTheirEntriesAndOtherFilesWaitForTheRebuild) {
  const std::string dir = tw__testdir("playlist_drop");
  const std::string win = plat__pathtowin(dir);
  tw__writeall(dir + "/in.m3u", "#EXTM3U\r\n#EXTINF:7,Seven\r\nsub\\s.mp3\r\n../up.ogg\r\nnotes.txt\r\n");
  tw__writeall(dir + "/empty.m3u", "");
  load("C:\\m\\a.mp3\r\nC:\\m\\b.mp3\r\n");
  list->setitemindex(1);
  ASSERT_TRUE(pl->adddropped(-1, "", win + "\\in.m3u"));
  std::string parent = win.substr(0, win.rfind('\\') + 1);
  EXPECT_EQ(items(), (std::vector<item>{{-1, "a.mp3", "C:\\m\\a.mp3"},
                                        {-1, "b.mp3", "C:\\m\\b.mp3"},
                                        {7, "Seven", win + "\\sub\\s.mp3"},
                                        {-1, "up.ogg", parent + "up.ogg"}}));
  EXPECT_EQ(pl->lastrefused, 1);  // notes.txt
  EXPECT_EQ(list->itemindex, 1);
  EXPECT_FALSE(pl->adddropped(-1, "", win + "\\empty.m3u"));
  EXPECT_FALSE(pl->adddropped(-1, "", win + "\\gone.m3u"));
  EXPECT_EQ(pl->count(), 4);
  // Other files go to the end; the caller rebuilds the view after the batch.
  ASSERT_TRUE(pl->adddropped(12, "Dropped", "C:\\m\\c.wav"));
  EXPECT_FALSE(pl->adddropped(-1, "", "C:\\m\\c.txt"));
  EXPECT_EQ(pl->count(), 5);
  EXPECT_EQ(pl->viewcount(), 4);
  pl->rebuildview();
  EXPECT_EQ(pl->viewcount(), 5);
  EXPECT_EQ(items().back(), (item{12, "Dropped", "C:\\m\\c.wav"}));
}

TEST_F(Playlist, PromptsOpenAndSaveThroughTheFileDialog) {
  load("C:\\m\\a.mp3\r\n");
  // No window system: nothing to prompt with, nothing happens.
  EXPECT_TRUE(pl->command("open", err));
  EXPECT_TRUE(pl->command("save", err));
  withgui();

  // A prompt that is cancelled changes nothing and counts as success; a chosen name is used.
  const std::string dir = plat__pathtowin(tw__testdir("playlist_prompt"));
  static std::string chosen;
  static std::string offered;
  gui__pickerseam f = gui__pickers();
  f.filedialog = [](tbasicsystem*, std::string& file, int32_t& format, int32_t, bool, std::string&,
                    const std::string& caption, const std::string&, const std::string& mode, const std::string&,
                    const std::string& formats) {
    offered = file + "|" + formats + "|" + caption + "|" + mode;
    if (mode == "open") format = 3;
    if (chosen.empty()) return false;
    file = chosen;
    return true;
  };
  gui__setpickerseam(f);
  chosen.clear();
  EXPECT_TRUE(pl->command("save", err));
  EXPECT_EQ(offered, pl->savename + "|m3u;|Save|save");
  EXPECT_TRUE(pl->command("open", err));
  EXPECT_EQ(pl->openformatindex, 3);
  EXPECT_EQ(pl->count(), 1);
  chosen = dir + "\\mine.m3u";
  ASSERT_TRUE(pl->command("save", err)) << err;
  EXPECT_EQ(pl->savename, chosen);
  ASSERT_TRUE(pl->command("clear", err));
  ASSERT_TRUE(pl->command("open", err)) << err;
  EXPECT_EQ(pl->openname, chosen);
  EXPECT_EQ(names(), (names_t{"C:\\m\\a.mp3"}));
  ASSERT_TRUE(pl->command("undo", err));  // opening took a checkpoint
  EXPECT_EQ(pl->count(), 0);
}

// Every edit and undo, in the orders a user can take them, against a model that keeps whole
// copies: the entries, the rows the list shows and what undo brings back must be the model's,
// whichever edits came before (a checkpoint followed by appends, a cut, a clear, a load without a
// checkpoint, an undo of each, and each undone twice).
TEST_F(Playlist, EditsAndUndoKeepTheEntriesAndTheViewAsWholeCopiesWould) {
  struct step {
    const char* op;   // load, append (no checkpoint); paste, replace, drop, cut, clear; undo; filter
    const char* arg;  // names (one letter each, "o" for an .ogg), a view row, or the filter
  };
  struct sequence {
    const char* name;
    std::vector<step> steps;
  };
  const std::vector<sequence> table = {
      {"paste, undone, redone", {{"load", "abc"}, {"paste", "de"}, {"undo", ""}, {"undo", ""}, {"undo", ""}}},
      {"an empty paste", {{"load", "abc"}, {"paste", ""}, {"undo", ""}, {"paste", "d"}, {"undo", ""}}},
      {"cut in a filtered view",
       {{"load", "aobc"}, {"filter", "*.mp3;"}, {"cut", "1"}, {"undo", ""}, {"undo", ""}, {"filter", ""},
        {"undo", ""}}},
      {"cut of the first and of the last", {{"load", "abc"}, {"cut", "0"}, {"undo", ""}, {"cut", "2"}, {"undo", ""}}},
      {"a load without checkpoint after a cut", {{"load", "abc"}, {"cut", "1"}, {"load", "xy"}, {"undo", ""}, {"undo", ""}}},
      {"a load without checkpoint after an undone cut",
       {{"load", "abc"}, {"cut", "1"}, {"undo", ""}, {"load", "xy"}, {"undo", ""}, {"undo", ""}}},
      {"appends without checkpoint after a cut", {{"load", "abc"}, {"cut", "0"}, {"append", "de"}, {"undo", ""}, {"undo", ""}}},
      {"appends without checkpoint after an undone cut",
       {{"load", "abc"}, {"cut", "1"}, {"undo", ""}, {"append", "de"}, {"undo", ""}, {"undo", ""}}},
      {"a cut after a paste", {{"load", "abc"}, {"paste", "de"}, {"cut", "3"}, {"undo", ""}, {"undo", ""}}},
      {"clear and replace",
       {{"load", "abc"}, {"clear", ""}, {"undo", ""}, {"undo", ""}, {"paste", "d"}, {"replace", "xy"}, {"undo", ""},
        {"undo", ""}}},
      {"a clear after appends", {{"load", "ab"}, {"paste", "c"}, {"load", ""}, {"undo", ""}, {"undo", ""}}},
      {"a drop batch", {{"load", "ab"}, {"drop", "cd"}, {"undo", ""}, {"drop", "e"}, {"undo", ""}, {"undo", ""}}},
  };
  auto text = [](const std::string& letters) {
    std::string t = "#EXTM3U\r\n";
    for (char c : letters) t += std::string("#EXTINF:7,Title ") + c + "\r\nC:\\m\\" + c + (c == 'o' ? ".ogg" : ".mp3") + "\r\n";
    return t;
  };
  auto name = [](char c) { return std::string("C:\\m\\") + c + (c == 'o' ? ".ogg" : ".mp3"); };
  for (const sequence& seq : table) {
    SCOPED_TRACE(seq.name);
    std::vector<std::string> model, undone;  // whole copies
    std::string filter;
    pl->setfilter("");
    for (const step& st : seq.steps) {
      SCOPED_TRACE(std::string(st.op) + " " + st.arg);
      const std::string op = st.op, arg = st.arg;
      std::vector<std::string> added;
      for (char c : arg) added.push_back(name(c));
      if (op == "load") {
        load(text(arg));
        model = added;
      } else if (op == "paste" || op == "replace") {
        ASSERT_TRUE(clip__settext(text(arg)));
        ASSERT_TRUE(pl->command(op, err));
        undone = model;
        if (op == "replace") model.clear();
        model.insert(model.end(), added.begin(), added.end());
      } else if (op == "drop" || op == "append") {
        // A batch of dropped files as the player takes it (a checkpoint first); appended alone,
        // the undo is still the last edit's.
        if (op == "drop") {
          pl->checkpoint();
          undone = model;
        }
        for (const std::string& n : added) ASSERT_TRUE(pl->adddropped(7, "Title " + n.substr(5, 1), n));
        pl->rebuildview();
        model.insert(model.end(), added.begin(), added.end());
      } else if (op == "cut") {
        list->setitemindex(std::stoi(arg));
        const std::string gone = list->itemvalue(std::stoi(arg));
        ASSERT_TRUE(pl->command("cut", err));
        undone = model;
        model.erase(std::find(model.begin(), model.end(), gone));
      } else if (op == "clear") {
        ASSERT_TRUE(pl->command("clear", err));
        undone = model;
        model.clear();
      } else if (op == "undo") {
        ASSERT_TRUE(pl->command("undo", err));
        std::swap(model, undone);
      } else if (op == "filter") {
        filter = arg;
        pl->setfilter(filter);
      }
      ASSERT_EQ(names(), model);
      std::vector<std::string> shown;
      for (const std::string& n : model)
        if (filter.empty() || n.substr(n.size() - 4) == ".mp3") shown.push_back(n);
      EXPECT_EQ(names(true), shown);
      ASSERT_EQ(list->count, static_cast<int32_t>(shown.size()));
      for (int32_t i = 0; i < list->count; ++i) EXPECT_EQ(list->itemvalue(i), shown[static_cast<size_t>(i)]);
      // Every entry keeps its length and title, whatever moved it.
      for (const item& e : items()) EXPECT_EQ(e.title, "Title " + e.name.substr(5, 1));
    }
  }
}

// The own names kept for saves come back exactly as they were kept, however many: the shown name's
// bytes as a path on disk (kept as a mark), another case, another script, bytes of no UTF-8, a "\"
// inside a name where the shown name has a separator, none at all; a name not kept is not found.
TEST(PlaylistNames, TheCacheGivesBackEachOwnNameAsKept) {
  tplaylist::realnamecache cache;
  std::string real;
  EXPECT_FALSE(cache.find("C:\\m\\a.mp3", real));
  const std::vector<std::pair<std::string, std::string>> kept = {
      {"C:\\m\\a.mp3", "/m/a.mp3"},                                   // its own name
      {"C:\\m\\B.mp3", "/m/b.mp3"},                                   // found in another case
      {"C:\\m\\Kino.mp3", "/m/\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE.mp3"},  // another script
      {"C:\\m\\caf\xE9.mp3", "/m/caf\xE9.mp3"},                         // the same bytes, no UTF-8
      {"C:\\m\\x\\y.mp3", "/m/x\\y.mp3"},                               // one name holding a "\"
      {"C:\\m\\gone.mp3", ""},                                        // no file: none
      {"", ""},
  };
  for (const auto& [shown, own] : kept) cache.add(shown, own);
  cache.add("C:\\m\\a.mp3", "/other.mp3");  // the first answer stays
  for (int i = 0; i < 5000; ++i) cache.add("C:\\many\\" + std::to_string(i) + ".mp3", "/own/" + std::to_string(i));
  EXPECT_EQ(cache.size(), kept.size() + 5000);
  for (const auto& [shown, own] : kept) {
    real = "stale";
    ASSERT_TRUE(cache.find(shown, real)) << shown;
    EXPECT_EQ(real, own) << shown;
  }
  for (int i = 0; i < 5000; ++i) {
    ASSERT_TRUE(cache.find("C:\\many\\" + std::to_string(i) + ".mp3", real));
    EXPECT_EQ(real, "/own/" + std::to_string(i));
  }
  EXPECT_FALSE(cache.find("C:\\many\\5000.mp3", real));
  EXPECT_FALSE(cache.find("C:\\m\\a.mp", real));
  cache.clear();
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_FALSE(cache.find("C:\\m\\a.mp3", real));
}

TEST_F(Playlist, CountsItselfAndStartsWithAWritableUntitledName) {
  const int32_t before = track__count(track__playlist);
  tplaylist* other = obj__make<tplaylist>();
  EXPECT_EQ(track__count(track__playlist), before + 1);
  obj__freeandnil(other);
  EXPECT_EQ(track__count(track__playlist), before);

  namespace fs = std::filesystem;
  const char* oldhome = std::getenv("HOME");
  const std::string keep = oldhome ? oldhome : "";
  const std::string home = tw__testdir("playlist_home");
  setenv("HOME", home.c_str(), 1);
  EXPECT_EQ(playlist__defaultname(), plat__pathtowin(home) + "\\Untitled.m3u");
  fs::create_directories(home + "/Music");
  EXPECT_EQ(playlist__defaultname(), plat__pathtowin(home + "/Music") + "\\Untitled.m3u");
  if (oldhome)
    setenv("HOME", keep.c_str(), 1);
  else
    unsetenv("HOME");
  EXPECT_NE(pl->openname, "C:\\Untitled.m3u");
  EXPECT_EQ(pl->savename, pl->openname);
}

}  // namespace
