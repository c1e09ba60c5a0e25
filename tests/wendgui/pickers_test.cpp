// The window system's file and picker dialogs on their own: the prompts the navigator dialog is
// asked with, the New Folder question, the static colours, the colour history and its file, and the
// colour picker's bookkeeping. The windows themselves are the controls unit's; here the seams
// answer in their place and record what they were asked.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "guitest.h"
#include "platform/core/pathmap.h"
#include "wendgui/dialogs.h"
#include "wendgui/menudata.h"
#include "wendgui/pickers.h"
#include "wendgui/services.h"
#include "wendio/files.h"
#include "wendroot/str.h"
#include "wendroot/str8.h"
#include "wendshell/storage.h"

namespace {

// ---- what the seams were asked and answer -----------------------------------------------------------

struct asked {
  // The strings as they stood when the prompt was called. The seam copies them before it writes
  // any answer, so a test can tell what was passed in from what came back.
  std::string file, caption, history, mode, folder, formats, options;
  int32_t format = 0;
  bool preview = false;
};
// The state shared by a test and the seams: the test sets the answers first, calls sys, then reads
// what was recorded. With the defaults every question is cancelled, so a test has to ask for
// acceptance.
struct answers {
  std::vector<asked> prompts;
  bool accept = false;
  std::string file;        // what an accepting prompt answers
  int32_t format = -1;     // the format index every prompt writes back (-1 leaves it)
  // popups: the items of the last one, and the code (with its second value) the user picks
  std::vector<tmenuitem> items;
  // Each popup appends its name and a semicolon, so one popup gives "popcolorstatic;" and a second
  // would show as a longer string.
  std::string names;       // popup memory names in order
  // The code of the item to pick; empty dismisses the popup.
  std::string pick;
  // Left at -1, the first item with the code in pick is taken. Otherwise code and position must
  // both match, and the position counts the heading as item 0.
  int32_t pickindex = -1;  // with "color": the item to pick
  // text questions and the text editor
  std::vector<std::string> queries;  // "title|label|text" as asked
  std::vector<std::string> typed;    // answers in turn; none left cancels
  std::vector<std::string> errors;
  std::string edited;  // the text editor's result
  bool editaccept = false;
  // the colour window
  int32_t pickruns = 0;
  bool pickaccept = false;
  int32_t pickedcolour = 0;
  std::string pagegiven, pageback = "static";
};
// The seam lambdas capture nothing, so they reach the shared answers through this function.
answers& A() {
  static answers a;
  return a;
}

// A test calls a method of sys, which reaches one of the three seams set in SetUp. The seam
// records its arguments in A() and answers from it, and the test then checks both the record and
// what sys made of the answer.
class Pickers : public SystemTest {
 protected:
  std::string settings;  // the settings folder (Linux form)
  void SetUp() override {
    SystemTest::SetUp();
    // The answers are static and outlive a test, so they are cleared here; otherwise prompts and
    // picks of one test would leak into the next.
    A() = answers{};
    std::string f;
    app__settingsfolder(true, f);
    // The folder comes back in Windows form; the tests open the file with the standard library,
    // which needs the Linux path.
    settings = plat__pathtolinuxlexical(f);
    // Each test starts without a history. The empty popup and the check that a cancelled pick
    // writes no file both depend on it.
    std::filesystem::remove(settings + "/colhis.txt");

    gui__pickerseam p;
    p.filedialog = [](tbasicsystem*, std::string& file, int32_t& format, int32_t, bool preview, std::string& options,
                      const std::string& caption, const std::string& history, const std::string& mode,
                      const std::string& folder, const std::string& formats) {
      A().prompts.push_back({file, caption, history, mode, folder, formats, options, format, preview});
      // The index is written before the accept check, so a cancelled prompt changes it too. The
      // file name and options change only on acceptance.
      if (A().format >= 0) format = A().format;
      if (!A().accept) return false;
      file = A().file;
      // The suffix shows that the caller's options went in and the changed ones came out: "keep"
      // becomes "keep|chosen".
      options += "|chosen";
      return true;
    };
    p.pickcolor = [](tbasicsystem*, int32_t& c, bool, std::string& page) {
      ++A().pickruns;
      // Recorded before page is overwritten below, so this is the page the caller offered.
      A().pagegiven = page;
      if (!A().pickaccept) return false;
      c = A().pickedcolour;
      page = A().pageback;
      return true;
    };
    gui__setpickerseam(p);

    gui__popupmenuseam pm;
    pm.show = [](tbasicsystem*, int32_t, int32_t, tstr8* data, const std::string& name, int32_t, int32_t& value,
                 std::string& code, int32_t& second) {
      A().names += name + ";";
      A().items.clear();
      // The packed menu data is unpacked into items before any pick is made, so a test can inspect
      // a dismissed popup as well.
      for (int32_t i = 0; i < gui__menucount(data); ++i) {
        tmenuitem it;
        gui__menureaditem(data, i, it);
        A().items.push_back(it);
      }
      if (A().pick.empty()) return false;
      for (int32_t i = 0; i < (int32_t)A().items.size(); ++i) {
        const tmenuitem& it = A().items[i];
        if (it.code == A().pick && (A().pickindex < 0 || A().pickindex == i)) {
          code = it.code;
          value = it.value;
          // The colour popups carry the colour itself in the second image, so this is the value
          // that their callers take as the picked colour.
          second = it.secondimage;
          return true;
        }
      }
      return false;
    };
    gui__setpopupmenuseam(pm);

    gui__dialogseam d;
    d.querytextex = [](tbasicsystem*, std::string& text, int32_t icon, bool, int32_t width, const std::string& ok,
                       const std::string&, const std::string& hint, const std::string& label, const std::string& title) {
      // The order is title, label, text, hint, OK caption, icon, width. An empty start text shows
      // as two bars side by side.
      A().queries.push_back(title + "|" + label + "|" + text + "|" + hint + "|" + ok + "|" + std::to_string(icon) +
                            "|" + std::to_string(width));
      if (A().typed.empty()) return false;
      text = A().typed.front();
      // Each answer serves one question. A caller that asks again after a failure gets the next
      // one, and is cancelled when none are left, so its loop ends.
      A().typed.erase(A().typed.begin());
      return true;
    };
    d.showmessagefull = [](tbasicsystem*, const std::string&, const std::string& text, bool, int32_t, int32_t, int32_t,
                           const std::string&, bool) {
      A().errors.push_back(text);
      return true;
    };
    d.editbuffer = [](tbasicsystem*, tstr8* buffer, int32_t, int32_t, int32_t, const std::string&, const std::string&,
                      const std::string& hint, const std::string& title, bool, bool, int32_t) {
      // Only title, hint and text are joined here, unlike the seven fields of a text question.
      A().queries.push_back(title + "|" + hint + "|" + buffer->text());
      if (!A().editaccept) return false;
      str__settext(buffer, A().edited);
      return true;
    };
    gui__setdialogseam(d);
  }
  // Reads in binary so that the tests can check the exact line ends. A file that cannot be opened
  // reads as an empty string.
  std::string historyfile() {
    std::ifstream f(settings + "/colhis.txt", std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next call reads it.
  void writehistory(const std::string& text) {
    std::ofstream(settings + "/colhis.txt", std::ios::binary) << text;
  }
};

// Red is the lowest byte and alpha the highest: rgba(10, 20, 30, 40) is 0x281E140A. The shifts are
// done unsigned because an alpha of 128 or more would not fit a signed shift.
int32_t rgba(int32_t r, int32_t g, int32_t b, int32_t a) {
  return (int32_t)((uint32_t)r | (uint32_t)g << 8 | (uint32_t)b << 16 | (uint32_t)a << 24);
}

// ---- file prompts -------------------------------------------------------------------------------------

TEST_F(Pickers, EachPromptAsksTheNavigatorDialogWithItsCaptionModeAndFormats) {
  // Calls below that give an empty folder are expected to open in these default folders; a folder
  // that is given is passed on as it is.
  std::string images, cursors;
  app__imagesfolder(true, images);
  app__cursorsfolder(true, cursors);
  std::string file = "C:\\pics\\x.gif", options = "keep";
  int32_t format = 7;
  A().format = 4;
  EXPECT_FALSE(sys->openimage(file, format, ""));
  EXPECT_EQ(format, 4);  // written back even when cancelled
  EXPECT_EQ(file, "C:\\pics\\x.gif");
  EXPECT_FALSE(sys->saveimagefull(file, "C:\\own\\", options, true, true, " Strip"));
  EXPECT_EQ(options, "keep");
  format = 0;
  // The flag switches both the format list and the preview: false asks for plain cursor files
  // without one, true for the image formats with one.
  sys->opencursor(file, format, false, "");
  sys->opencursor(file, format, true, "");
  sys->openfiletitled(file, format, "C:\\m\\", "m3u;", "Playlist");
  sys->savefile(file, "ycs;", options, "C:\\s\\");
  std::string fav = "C:\\start\\";
  sys->navigatefavourites(fav);
  struct want {
    std::string caption, mode, folder, formats;
    bool preview;
  };
  // One row for each call above, in call order, since the seam appends its prompts in that order.
  const std::vector<want> wants = {
      {"Open Image", "open", images, gui__openimageformats, true},
      {"Save Image Strip", "save", "C:\\own\\", "ani;gif;tj32;san;img32;", true},
      {"Open Cursor", "open", cursors, "cur+ani;cur;ani;", false},
      {"Open Cursor", "open", cursors, gui__opencursorimageformats, true},
      {"Open Playlist", "open", "C:\\m\\", "m3u;", false},
      {"Save", "save", "C:\\s\\", "ycs;", false},
      {"", "fav", "", "", false},
  };
  // Must stop the test on a mismatch, because the loop below indexes the prompts by the rows of
  // wants.
  ASSERT_EQ(A().prompts.size(), wants.size());
  for (size_t i = 0; i < wants.size(); ++i) {
    EXPECT_EQ(A().prompts[i].caption, wants[i].caption) << i;
    EXPECT_EQ(A().prompts[i].mode, wants[i].mode) << i;
    EXPECT_EQ(A().prompts[i].folder, wants[i].folder) << i;
    EXPECT_EQ(A().prompts[i].formats, wants[i].formats) << i;
    EXPECT_EQ(A().prompts[i].preview, wants[i].preview) << i;
  }
  // The 7 is what went in; the 4 written back afterwards does not touch the record.
  EXPECT_EQ(A().prompts[0].format, 7);
  // The favourites prompt gets its start path as the file, not as the folder, which is empty in
  // its row.
  EXPECT_EQ(A().prompts.back().file, "C:\\start\\");
  EXPECT_EQ(std::string(gui__openimageformats).substr(0, 12), "png+gif+jpg+");
  EXPECT_EQ(std::string(gui__openimageformats).substr(std::string(gui__openimageformats).size() - 10), "wmf;emf;*;");

  // Accepted: the name and the chosen option come back.
  A().accept = true;
  A().file = "C:\\out\\y.png";
  EXPECT_TRUE(sys->saveimage(file, "", options));
  EXPECT_EQ(file, "C:\\out\\y.png");
  EXPECT_EQ(options, "keep|chosen");
  EXPECT_EQ(A().prompts.back().formats, gui__saveimageformats);
  EXPECT_EQ(A().prompts.back().caption, "Save Image");

  // Without the navigator dialog every prompt is a cancelled one.
  gui__setpickerseam({});
  file = "same";
  EXPECT_FALSE(sys->openfile(file, format, "", "m3u;"));
  EXPECT_EQ(file, "same");
}

// ---- New Folder ---------------------------------------------------------------------------------------

TEST_F(Pickers, NewFolderCleansTheNameAndAsksAgainAfterAFailure) {
  const std::string base = tw__testdir("pickers_newfolder");
  // Removes what an earlier run left, so the folder found at the end was made by this one.
  std::filesystem::remove_all(base + "/a-b-c");
  std::ofstream(base + "/taken", std::ios::binary) << "a file";
  const std::string parent = plat__pathtowin(base);  // no trailing separator: one is added
  std::string made = "old";
  // A file of that name, then a name of dots alone, cannot be folders; the third try works.
  A().typed = {"taken", "..", "a:b*c"};
  // One call asks three times: "taken" fails on the plain file above, ".." fails as well, and
  // "a:b*c" is cleaned to "a-b-c", each forbidden character turned into a dash.
  ASSERT_TRUE(sys->newfolder(parent, made));
  EXPECT_EQ(made, parent + "\\a-b-c\\");
  EXPECT_TRUE(std::filesystem::is_directory(base + "/a-b-c"));
  EXPECT_EQ(A().errors, (std::vector<std::string>{"Failed to create folder \"taken\"",
                                                  "Failed to create folder \"..\""}));
  ASSERT_EQ(A().queries.size(), 3u);
  EXPECT_EQ(A().queries[0], "New Folder|Folder Name||Type a name for the folder|Create Folder|510|70");
  // The first 30 characters reach just past the start text, which is now the refused name instead
  // of the empty one.
  EXPECT_EQ(A().queries[1].substr(0, 30), "New Folder|Folder Name|taken|T");  // the name typed so far

  // Cancel, an empty name and an empty parent end with false and nothing made.
  A().queries.clear();
  // The three answers above are used up, so this question is cancelled; the name made before is
  // cleared too.
  EXPECT_FALSE(sys->newfolder(parent, made));
  EXPECT_EQ(made, "");
  A().typed = {""};
  EXPECT_FALSE(sys->newfolder(parent, made));
  EXPECT_FALSE(sys->newfolder("", made));
  // Three calls but two questions: the empty parent is turned down before anything is asked.
  EXPECT_EQ(A().queries.size(), 2u);
}

// ---- static colours -----------------------------------------------------------------------------------

TEST_F(Pickers, StaticColoursAreSeventyNamedColoursOffsetAndClamped) {
  const auto& t = gui__staticcolortable();
  ASSERT_EQ(t.size(), 70u);
  // Finds the nth entry of a name, counting from 0. The count goes down only on a matching name,
  // as the right side of the && is not evaluated otherwise. A missing name gives -1, which equals
  // none of the expected colours because their top byte is 0.
  auto find = [&](const std::string& name, int32_t nth = 0) {
    for (const auto& c : t)
      if (c.name == name && nth-- == 0) return c.colour;
    return -1;
  };
  const std::vector<std::pair<std::string, int32_t>> rows = {
      {"White", rgba(255, 255, 255, 0)},   {"Gray", rgba(128, 128, 128, 0)},
      {"Pastel Red", rgba(255, 100, 100, 0)}, {"Maroon 3", rgba(55, 0, 0, 0)},
      {"Pastel Orange", rgba(255, 228, 100, 0)}, {"Pink 4", rgba(128, 71, 128, 0)},
      {"Sea Blue", rgba(60, 188, 255, 0)}, {"Alternative Purple 3", rgba(78, 0, 205, 0)},
      {"Fuchisa 2", rgba(205, 0, 205, 0)},
  };
  for (const auto& [name, colour] : rows) EXPECT_EQ(find(name), colour) << name;
  EXPECT_EQ(find("Blue", 1), rgba(0, 0, 205, 0));  // the second "Blue"
  EXPECT_EQ(t.front().name, "White");
  EXPECT_EQ(t.back().name, "Alternative Purple 3");

  int32_t colour = 5;
  EXPECT_FALSE(sys->staticcolors(colour));
  EXPECT_EQ(colour, 5);
  // One heading and the 70 colours, so table entry n is item n + 1.
  ASSERT_EQ(A().items.size(), 71u);
  EXPECT_TRUE(A().items[0].heading);
  EXPECT_EQ(A().items[0].caption, "Static Colors");
  EXPECT_EQ(A().items[0].hint, "List of static colors");
  const tmenuitem& orange = A().items[1 + 40];
  EXPECT_EQ(orange.caption, "Pastel Orange");
  EXPECT_EQ(orange.image, 46);
  EXPECT_EQ(orange.secondimage, rgba(255, 228, 100, 0));
  EXPECT_EQ(orange.code, "color");
  EXPECT_EQ(orange.hint, "Click to use color");
  EXPECT_EQ(orange.value, 100);
  EXPECT_EQ(A().names, "popcolorstatic;");
  A().pick = "color";
  // Without the index the seam would take the first item with the code "color" instead of this
  // one.
  A().pickindex = 1 + 40;
  ASSERT_TRUE(sys->staticcolors(colour));
  EXPECT_EQ(colour, rgba(255, 228, 100, 0));
}

// ---- colour history -----------------------------------------------------------------------------------

TEST_F(Pickers, HistoryLinesAreReadLeniently) {
  struct row {
    std::string text;
    std::vector<gui__historycolour> want;
  };
  // Red and green are needed: "12" and "5," give nothing, while "10,20" gets blue 0 and alpha 255.
  // Values are clamped to 0..255, and text that is no number reads as 0. A lone CR, a lone LF and
  // a CR LF pair all end a line, empty lines are skipped, and a repeated colour is kept once.
  const std::vector<row> rows = {
      {"12", {}},
      {"10,20", {{10, 20, 0, 255}}},
      {"300,-5,7,9", {{255, 0, 7, 9}}},
      {"1,2,3\r4,5,6\n7,8,9\r\n\r\n1,2,3,255", {{1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}}},
      {" 1 , 2 ,x, 4", {{1, 2, 0, 4}}},
      {",,\n5,", {}},
  };
  for (const row& r : rows) {
    std::vector<gui__historycolour> t;
    gui__parsecolorhistory(r.text, t);
    EXPECT_EQ(t, r.want) << r.text;
  }
  std::string many;
  for (int32_t i = 0; i < 150; ++i) many += std::to_string(i) + ",0,0\n";
  std::vector<gui__historycolour> t;
  gui__parsecolorhistory(many, t);
  // Reading stops at a hundred colours and keeps the first ones, red 0 to 99, so the newest
  // survive in a file written newest first.
  ASSERT_EQ(t.size(), 100u);
  EXPECT_EQ(t.back().r, 99);
  // Written lines have one fixed form whatever was read: four numbers padded to three digits,
  // alpha included, and CR LF.
  EXPECT_EQ(gui__colorhistorytext({{1, 2, 3, 4}, {255, 0, 10, 255}}), "001,002,003,004\r\n255,000,010,255\r\n");
}

TEST_F(Pickers, AddingMovesAColourFirstAndTheFileKeepsAHundredLines) {
  std::string text;
  // Fills the history to its limit with distinct colours, so the next additions show whether a
  // line is moved or dropped.
  for (int32_t i = 0; i < 100; ++i) text += "1," + std::to_string(i) + ",3\r\n";
  writehistory(text);
  ASSERT_TRUE(sys->colorhistoryadd(rgba(1, 50, 3, 0), false));  // plain colours are kept opaque
  std::string got = historyfile();
  // A line is 15 characters and CR LF, so 34 characters are the first two lines: the moved colour,
  // then the one that was first.
  EXPECT_EQ(got.substr(0, 34), "001,050,003,255\r\n001,000,003,255\r\n");
  EXPECT_EQ(std::count(got.begin(), got.end(), '\n'), 100);
  // The search starts at 5 to skip the match at the very beginning of the file.
  EXPECT_EQ(got.find("001,050,003,255", 5), std::string::npos);  // its old line is gone
  // This colour is new, so 101 entries are cut back to 100 and the last line goes. The true flag
  // keeps the alpha of 6 instead of making it 255.
  ASSERT_TRUE(sys->colorhistoryadd(rgba(9, 8, 7, 6), true));
  got = historyfile();
  EXPECT_EQ(got.substr(0, 17), "009,008,007,006\r\n");
  EXPECT_EQ(std::count(got.begin(), got.end(), '\n'), 100);
  EXPECT_NE(got.find("001,098,003,255"), std::string::npos);
  EXPECT_EQ(got.find("001,099,003,255"), std::string::npos);  // the oldest fell off
  // The no-colour value adds nothing but still writes the file back.
  ASSERT_TRUE(sys->colorhistoryadd(0x1FFFFFFF, true));
  EXPECT_EQ(historyfile(), got);
}

TEST_F(Pickers, HistoryPopupOffersTheColoursThenEditHistory) {
  int32_t colour = 77;
  EXPECT_FALSE(sys->colorhistory(colour, false));
  ASSERT_EQ(A().items.size(), 2u);  // an empty history: the heading and the editor, no separator
  EXPECT_EQ(A().items[0].caption, "Color History");
  EXPECT_EQ(A().items[0].hint, "History of colors");
  EXPECT_EQ(A().items[1].caption, "Edit History...");
  EXPECT_EQ(A().items[1].image, 15);
  EXPECT_EQ(A().items[1].code, "edit");
  // The separator belongs to the last colour, so an empty history has none.
  EXPECT_FALSE(A().items[0].separator);
  EXPECT_EQ(A().names, "popcolorhistory;");

  writehistory("255,0,0\r\n10,20,30,40\r\n");
  sys->colorhistory(colour, false);
  ASSERT_EQ(A().items.size(), 4u);
  EXPECT_EQ(A().items[1].caption, "255r, 000g, 000b");
  EXPECT_EQ(A().items[1].image, 46);
  // Without alpha the item's top byte is 0, although the line was read with the default alpha of
  // 255.
  EXPECT_EQ(A().items[1].secondimage, rgba(255, 0, 0, 0));
  EXPECT_EQ(A().items[2].caption, "010r, 020g, 030b");
  EXPECT_TRUE(A().items[2].separator);
  // The same file, now with alpha: it appears in the caption as "040a" and in the top byte of the
  // colour.
  sys->colorhistory(colour, true);
  EXPECT_EQ(A().items[2].caption, "010r, 020g, 030b, 040a");
  EXPECT_EQ(A().items[2].secondimage, rgba(10, 20, 30, 40));
  EXPECT_EQ(colour, 77);

  A().pick = "color";
  // Item 0 is the heading and item 1 is red, so this picks the second line of the file.
  A().pickindex = 2;
  ASSERT_TRUE(sys->colorhistory(colour, true));
  EXPECT_EQ(colour, rgba(10, 20, 30, 40));

  // "Edit History..." runs the editor on the file's text; its text replaces the file's when accepted.
  A().pick = "edit";
  // Back to matching by code alone, as the editor's place depends on how many colours come before
  // it.
  A().pickindex = -1;
  EXPECT_FALSE(sys->colorhistory(colour, false));
  ASSERT_FALSE(A().queries.empty());
  // The editor gets the file's text as it was typed, not the padded form that a write would give.
  EXPECT_EQ(A().queries.back(),
            "Edit Color History|Type one red,green,blue number per line|255,0,0\r\n10,20,30,40\r\n");
  EXPECT_EQ(historyfile(), "255,0,0\r\n10,20,30,40\r\n");
  A().editaccept = true;
  A().edited = "1,2\n\n1,2,0,255\n3,4,5";
  EXPECT_TRUE(sys->colorhistory(colour, false));
  // The edited text goes through the same reading as the file: "1,2" becomes 1,2,0,255, the empty
  // line is skipped and the third line repeats the first, so two colours remain.
  EXPECT_EQ(historyfile(), "001,002,000,255\r\n003,004,005,255\r\n");
  // Accepting the editor returns true although no colour was picked, so a caller cannot take true
  // to mean that the colour changed.
  EXPECT_EQ(colour, rgba(10, 20, 30, 40));
}

// ---- colour picker ------------------------------------------------------------------------------------

TEST_F(Pickers, PickerCancelledChangesNothingAcceptedAddsToTheHistory) {
  int32_t colour = rgba(1, 2, 3, 0);
  EXPECT_FALSE(sys->pickcolor(colour));
  EXPECT_EQ(colour, rgba(1, 2, 3, 0));
  EXPECT_FALSE(std::filesystem::exists(settings + "/colhis.txt"));
  // The page offered before any pick has been accepted; the cancelled call leaves it as it was.
  EXPECT_EQ(A().pagegiven, "matrix");

  A().pickaccept = true;
  A().pickedcolour = rgba(200, 100, 50, 0);
  ASSERT_TRUE(sys->pickcolor(colour));
  EXPECT_EQ(colour, rgba(200, 100, 50, 0));
  // The plain picker stores the colour as opaque: alpha 0 went in and 255 is in the file.
  EXPECT_EQ(historyfile(), "200,100,050,255\r\n");
  // The page shown last is offered next time in this run.
  A().pickedcolour = rgba(1, 1, 1, 9);
  ASSERT_TRUE(sys->pickcolorex(colour, true));
  EXPECT_EQ(A().pagegiven, "static");
  // With alpha allowed the 9 is kept, and the newer colour stands first.
  EXPECT_EQ(historyfile(), "001,001,001,009\r\n200,100,050,255\r\n");

  // Without the colour window there is nothing to pick.
  gui__setpickerseam({});
  EXPECT_FALSE(sys->pickcolor(colour));
  std::string font = "Arial";
  // The font list depends on the same seam: with none set it returns false and leaves the name
  // alone.
  EXPECT_FALSE(sys->fontlist(font));
  EXPECT_EQ(font, "Arial");
}

}  // namespace
