// The engine's clipboard against another X11 program (xclip) on a private X server: copied text
// reaches it as plain text and as HTML with the picture as a PNG data address; RTF (written by hand
// and by an office program) and a PNG that it owns paste into the engine; HTML alone pastes nothing.
// Runs alone: other programs answer within time-outs, which a machine busy with other tests stretches.
#include <thread>

#include "platform/user32/clipboard_x11.h"
#include "support/started.h"
#include "support/xvfb.h"
#include "wendgui/clipboard.h"
#include "wendjpg/jpg.h"
#include "wendtext/texttest.h"

// SDL's x11 video start leaves an allocation of the session bus library behind.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {
const bool g_x = tw__xvfbforprogram();

class ClipX : public TextTest {
 protected:
  void SetUp() override {
    if (!tw__xvfbup()) GTEST_SKIP() << "no X server (Xvfb) could start";
    TextTest::SetUp();
    jpg__start();
    clip__registerformats();
  }
  // Another program owns the clipboard with this file under this type; waits until we see it.
  void xclipin(const std::string& file, const std::string& type, UINT format) {
    int rc = 0;
    // A first look at the clipboard starts the program's watch of its owner (nothing may have yet).
    clip__hasformat(format);
    const uint64_t before = clipx__ownerserial();
    tw__runpumping({"sh", "-c", "exec xclip -selection clipboard -i -t " + type + " " + file + " >/dev/null"}, "", rc);
    ASSERT_EQ(rc, 0);
    const uint64_t end = tw__nowms() + 20000;
    while ((clipx__ownerserial() == before || !clip__hasformat(format)) && tw__nowms() < end) tw__pumponce();
    ASSERT_TRUE(clip__hasformat(format)) << type;
  }
  std::string xclipout(const std::string& type) {
    int rc = 0;
    return tw__runpumping({"xclip", "-selection", "clipboard", "-o", "-t", type}, "", rc);
  }
};

struct tengine {
  ttextcore* t = doc__newtextcore();
  tengine() { t->level = 2; }
  ~tengine() { obj__freeandnil(t); }
  ttextcore* operator->() const { return t; }
};

TEST_F(ClipX, CopiedTextReachesAnotherProgramAsTextAndHtml) {
  tengine t;
  t->inserttext("Caf\xE9 ");
  tstr8* png = str__newtext(tw__capture("ppmmake rgb:ff/00/00 3 2 | pnmtopng"));
  t->insertimage(png);
  obj__freeandnil(png);
  t->typing.bold = 1;
  t->inserttext(" bold");
  t->selectall();
  ASSERT_TRUE(t->copyx(false));
  EXPECT_EQ(xclipout("text/plain;charset=utf-8"), "Caf\xC3\xA9  bold");
  const std::string html = xclipout("text/html");
  EXPECT_NE(html.find("data:image/png;base64,"), std::string::npos) << html;
  EXPECT_NE(html.find("bold"), std::string::npos) << html;
}

TEST_F(ClipX, RtfAndPngFromAnotherProgramPasteHtmlAloneDoesNot) {
  const std::string dir = tw__testdir("clipx_text");
  // An office program's RTF of a small page, made while the literal cases run (it is slow to start).
  tw__writeall(dir + "/page.html", "<html><body><p>Made <b>elsewhere</b> today</p></body></html>");
  std::thread office([&] {
    tw__startopts in;
    in.env = {"HOME=" + dir};
    in.dir = dir;
    tw__started lo("soffice --convert-to rtf",
                   {"soffice", "-env:UserInstallation=file://" + dir + "/lo", "--headless", "--norestore",
                    "--infilter=HTML (StarWriter)", "--convert-to", "rtf", "--outdir", dir + "/lo-out", "page.html"},
                   in);
    lo.waitend(tw__startlimit());
  });
  struct tcase {
    const char* rtf;
    const char* text;  // what lands between "<" and ">", and where bold starts and ends in it
    int bold, plain;
  };
  const tcase cases[] = {
      {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard \\b Strong\\b0  words\\par}", "Strong words\n", 0, 7},
      {"{\\rtf1\\ansi {\\b Strong} words}", "Strong words", 0, 7},  // no font table, no paragraph reset
  };
  const auto pasted = [&](const std::string& file, const tcase& c) {
    SCOPED_TRACE(file);
    xclipin(file, "text/rtf", clip__cfrtf());
    tengine t;
    t->setundo(true);
    t->inserttext("<>");
    t->setcaret(2);
    ASSERT_TRUE(t->paste());
    const std::string want = std::string("<") + c.text + ">";
    EXPECT_EQ(t->chars->text().substr(0, want.size()), want);
    EXPECT_TRUE(t->styles[t->slotat(2 + c.bold)].bold);
    EXPECT_FALSE(t->styles[t->slotat(2 + c.plain)].bold);
    ASSERT_TRUE(t->undo());
    EXPECT_EQ(t->chars->text(), "<>\n");
  };
  int n = 0;
  for (const tcase& c : cases) {
    const std::string file = dir + "/in" + std::to_string(n++) + ".rtf";
    tw__writeall(file, c.rtf);
    pasted(file, c);
  }
  office.join();
  const std::string made = dir + "/lo-out/page.rtf";
  ASSERT_EQ(tw__readall(made).compare(0, 6, "{\\rtf1"), 0) << "no RTF from the office program";
  pasted(made, {"", "Made elsewhere today\n", 5, 14});

  tw__capture("ppmmake rgb:10/80/f0 6 4 | pnmtopng > " + dir + "/in.png");
  xclipin(dir + "/in.png", "image/png", clip__cfpng());
  tengine p;
  ASSERT_TRUE(p->paste());
  ASSERT_EQ(p->len(), 2);
  EXPECT_EQ(p->chars->pbytes()[0], 0);  // a picture
  EXPECT_EQ(p->images[p->slotat(1)].width, 6);

  tw__writeall(dir + "/in.html", "<p>only <b>html</b></p>");
  xclipin(dir + "/in.html", "text/html", clip__cfhtml());
  tengine h;
  EXPECT_TRUE(h->canpaste());
  EXPECT_FALSE(h->paste());
  EXPECT_EQ(h->chars->text(), "\n");
}

}  // namespace
