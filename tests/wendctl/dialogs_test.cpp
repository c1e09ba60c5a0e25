// Message windows run through the real modal loop under the fake clock: each heartbeat of the loop
// moves the clock on and may act on the open window. Checked: the window's make-up (caption, icon,
// size, buttons and their count-downs, text), the results of time-outs, buttons, Enter and Escape,
// and that after each window closes the control count, the focus, the active window and the timer
// table are what they were before.
#include <functional>

#include "ctltest.h"
#include "shot.h"
#include "platform/core/testing_user.h"
#include "wendctl/popup.h"
#include "wendfast/text.h"
#include "wendimg/access.h"
#include "wendimg/dispatch.h"
#include "wendroot/str.h"
#include "wendroot/str8.h"
#include "wendgui/menudata.h"
#include "wendgui/syssettings.h"
#include "wendshell/hooks.h"
#include "wendshell/shell.h"

namespace {

// What the window looked like on the loop's first heartbeat.
struct seen {
  bool open = false;
  std::string caption, textcaption, text;
  int32_t icon = 0, width = 0, height = 0, left = 0, top = 0, border = 0;
  bool header = false, hoverhelp = false;
  std::vector<std::string> buttons;  // "caption/image/tag/code/seconds"
};

// The codes of the last popup menu the editor's Edit button opened.
std::vector<std::string>& menucodes() {
  static std::vector<std::string> codes;
  return codes;
}

struct before {
  int32_t controls = 0, timers = 0, active = 0;
  tbasiccontrol* focus = nullptr;
};

class Dialogs : public CtlTest {
 protected:
  tbasiccontrol* field = nullptr;  // a focusable control of the main window
  int64_t opened = 0, closedafter = 0;
  seen shown;
  int32_t beats = 0;
  std::function<void(tbasicscroll*)> act;  // runs on every heartbeat with the open window
  int64_t step = 500;

  void SetUp() override {
    CtlTest::SetUp();
    field = gui__newprobe(main, "field");
    field->focusable = true;
    sys->setfocus(field);
    sys->tickhook = ctl__beathook();
    ctl__beat = [this] { beat(); };
  }
  void TearDown() override {
    ctl__beat = nullptr;
    sys->tickhook = {};
    CtlTest::TearDown();
  }
  tbasicscroll* openwindow() {
    tbasiccontrol* w = nullptr;
    return sys->topmodal(w) ? dynamic_cast<tbasicscroll*>(w) : nullptr;
  }
  void beat() {
    tbasicscroll* w = openwindow();
    if (w && beats++ == 0) {
      opened = clockms;
      record(w);
    }
    if (w && act) act(w);
    // A window that outlives every count-down here would hang the test: it is put away.
    if (w && clockms - opened > 700000) {
      ADD_FAILURE() << "the window stayed open";
      w->setvisible(false);
    }
    advance(step);
  }
  void record(tbasicscroll* w) {
    shown = seen{};
    shown.open = true;
    shown.width = w->width();
    shown.height = w->height();
    shown.left = w->area.left;
    shown.top = w->area.top;
    shown.border = w->borderstyle;
    shown.header = w->hastoolbar();
    shown.hoverhelp = w->hashoverhelp() && w->hoverhelp()->visible;
    if (w->hastoolbar()) {
      shown.caption = w->toolbar()->caption;
      shown.icon = w->toolbar()->icon;
    }
    if (w->hasbottomtoolbar()) {
      tbasictoolbar* b = w->bottomtoolbar();
      for (int32_t i = ctl__firstuserslot; i < b->count; ++i)
        if (b->visibleat(i))
          shown.buttons.push_back(b->items[i].caption + "/" + std::to_string(b->items[i].image) + "/" +
                                  std::to_string(b->items[i].tag) + "/" + b->items[i].code + "/" +
                                  std::to_string(b->items[i].autoclick));
    }
    for (int32_t i = 0; i < sys->controlcount; ++i)
      if (auto* v = dynamic_cast<tbasicywd*>(sys->control(i))) {
        shown.textcaption = v->caption;
        shown.text = v->engine->chars->text();
        shown.text.pop_back();  // the document's closing line feed
      }
  }
  before snapshot() {
    return before{sys->controlcount, gui__timercount(), sys->activewindow, sys->focused()};
  }
  // Runs one dialog and checks that everything it made is gone again.
  bool run(const std::function<bool()>& open) {
    beats = 0;
    shown = seen{};
    const before b = snapshot();
    const int64_t start = clockms;
    const bool result = open();
    closedafter = clockms - start;
    EXPECT_EQ(sys->controlcount, b.controls);
    EXPECT_EQ(gui__timercount(), b.timers);
    EXPECT_EQ(sys->activewindow, b.active);
    EXPECT_EQ(sys->focused(), b.focus);
    EXPECT_EQ(sys->modaldepth, 0);
    EXPECT_EQ(sys->busycount, 0);
    EXPECT_FALSE(openwindow());
    return result;
  }
  void key(int32_t vk) {
    win____SendMessageA(sys->handle, WM_KEYDOWN, vk, 1);
    win____SendMessageA(sys->handle, WM_KEYUP, vk, 1);
  }
  // The last run ended by a count-down of the seconds: the bar's first pass counts at once (the
  // buttons are seen after it), so the window closes within the last second.
  void expectcountdown(int32_t seconds) {
    EXPECT_GE(closedafter, (seconds - 1) * 1000);
    EXPECT_LE(closedafter, seconds * 1000 + step);
  }
  int32_t buttonslot(tbasicscroll* w, int32_t tag) {
    tbasictoolbar* b = w->bottomtoolbar();
    for (int32_t i = ctl__firstuserslot; i < b->count; ++i)
      if (b->visibleat(i) && b->items[i].tag == tag) return i;
    return -1;
  }
  // The first control of a class inside the window.
  template <class T>
  T* inside(tbasicscroll* w) {
    for (int32_t i = 0; i < sys->controlcount; ++i) {
      tbasiccontrol* c = sys->control(i), *owner = nullptr;
      if (auto* t = dynamic_cast<T*>(c); t && c != w && c->getwindow(owner) && owner == w) return t;
    }
    return nullptr;
  }
  // Pointer and typed keys as window messages: the window procedure queues them and the next
  // heartbeat dispatches them, as the program receives them.
  void pointer(UINT msg, tpoint p) {
    tpoint origin{0, 0};
    gui__clienttoscreen(sys, tpoint{0, 0}, origin);
    plat__testsetpointer(origin.x + p.x, origin.y + p.y);
    win____SendMessageA(sys->handle, msg, msg == WM_LBUTTONDOWN ? MK_LBUTTON : 0,
                        (LPARAM)(uint32_t)((uint16_t)p.x | ((uint32_t)(uint16_t)p.y << 16)));
  }
  void type(const std::string& text) {
    for (char c : text) win____SendMessageA(sys->handle, WM_CHAR, (WPARAM)(uint8_t)c, 1);
  }
  // Enter as the layer delivers it: the key, its character, the key let go.
  void enter() {
    win____SendMessageA(sys->handle, WM_KEYDOWN, VK_RETURN, 1);
    win____SendMessageA(sys->handle, WM_CHAR, '\r', 1);
    win____SendMessageA(sys->handle, WM_KEYUP, VK_RETURN, (LPARAM)0xC0000001u);
  }
  static tpoint middle(const tarea& a) { return tpoint{(a.left + a.right) / 2, (a.top + a.bottom) / 2}; }
  // The middle of a bar's button.
  static tpoint buttonat(tbasictoolbar* b, int32_t slot) {
    return middle(area__offset(b->items[slot].itemrect, b->area.left, b->area.top));
  }
  // Steps acted on the open window one heartbeat after another: a step that answers false is
  // tried again on the next heartbeat.
  void steps(std::vector<std::function<bool(tbasicscroll*)>> list) {
    auto at = std::make_shared<size_t>(0);
    act = [this, list = std::move(list), at](tbasicscroll* w) {
      if (*at < list.size() && list[*at](w)) ++*at;
    };
  }
  // A click as two beats: the press, then the release.
  std::vector<std::function<bool(tbasicscroll*)>> clickon(std::function<tpoint(tbasicscroll*)> where) {
    auto p = std::make_shared<tpoint>();
    return {[this, where, p](tbasicscroll* w) {
              *p = where(w);
              pointer(WM_LBUTTONDOWN, *p);
              return true;
            },
            [this, p](tbasicscroll*) {
              pointer(WM_LBUTTONUP, *p);
              return true;
            }};
  }
};

TEST_F(Dialogs, LeftAloneTheyCloseThemselvesWithTheirCountDownResult) {
  int32_t cw = sys->clientwidth, ch = sys->clientheight;
  ASSERT_GE(cw, 700);
  ASSERT_GE(ch, 500);
  struct row {
    const char* name;
    std::function<bool()> open;
    std::string caption, textcaption;
    int32_t icon, width, height;
    std::vector<std::string> buttons;
    bool result;
  };
  const std::vector<row> rows = {
      {"query", [&] { return sys->query("Go on?"); }, "Query", "Query message", 506, 380, 230,
       {"Cancel/14/0/dlg:/59", "OK/5/1/dlg:/0"}, false},
      {"wide query", [&] { return sys->queryex("Go on?", "Stop", true, "Go"); }, "Query", "Query message", 506, 550,
       320, {"Stop/14/0/dlg:/59", "Go/5/1/dlg:/0"}, false},
      {"OK counts down", [&] { return sys->querytitled("Restore", "Go on?", true, false, "", ""); }, "Restore",
       "Query message", 506, 380, 230, {"Cancel/14/0/dlg:/0", "OK/5/1/dlg:/59"}, true},
      {"information", [&] { return sys->showinformation("", "Go on?"); }, "Information", "Information", 505, 385,
       220, {"Close/5/1/dlg:/59"}, true},
      {"error", [&] { return sys->showerror("", "Go on?"); }, "Error", "Error message", 507, 385, 220,
       {"Close/5/1/dlg:/59"}, true},
      {"wide error", [&] { return sys->showerrorex("Saving", "Go on?", true, "Dismiss"); }, "Saving",
       "Error message", 507, 605, 352, {"Dismiss/5/1/dlg:/59"}, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(run(r.open), r.result);
    ASSERT_TRUE(shown.open);
    EXPECT_EQ(shown.caption, r.caption);
    EXPECT_EQ(shown.icon, r.icon);
    EXPECT_EQ(shown.textcaption, r.textcaption);
    EXPECT_EQ(shown.text, "Go on?");
    EXPECT_EQ(shown.buttons, r.buttons);
    EXPECT_EQ(shown.border, 2);
    EXPECT_TRUE(shown.header);
    EXPECT_EQ(shown.width, r.width);
    EXPECT_EQ(shown.height, r.height);
    EXPECT_EQ(shown.left, (cw - r.width) / 2);
    EXPECT_EQ(shown.top, (ch - r.height) / 2);
    expectcountdown(60);
  }
}

TEST_F(Dialogs, KeysAndButtonsGiveTheResult) {
  struct row {
    const char* name;
    std::function<bool()> open;
    std::function<void(tbasicscroll*)> act;
    bool result;
  };
  auto presskey = [&](int32_t vk) { return [this, vk](tbasicscroll*) { key(vk); }; };
  auto click = [&](int32_t tag) {
    return [this, tag](tbasicscroll* w) { w->bottomtoolbar()->clickitem(buttonslot(w, tag)); };
  };
  auto query = [&] { return sys->query("Go on?"); };
  auto error = [&] { return sys->showerror("Saving", "Disk full"); };
  auto info = [&] { return sys->showinformation("Note", "Done"); };
  const std::vector<row> rows = {
      {"query Enter", query, presskey(VK_RETURN), true},   {"query Escape", query, presskey(VK_ESCAPE), false},
      {"query OK", query, click(1), true},                 {"query Cancel", query, click(0), false},
      {"error Enter", error, presskey(VK_RETURN), true},   {"error Escape", error, presskey(VK_ESCAPE), false},
      {"error Close", error, click(1), true},              {"information Close", info, click(1), true},
      {"information Escape", info, presskey(VK_ESCAPE), false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    act = r.act;
    EXPECT_EQ(run(r.open), r.result);
    EXPECT_TRUE(shown.open);
    EXPECT_LT(closedafter, 5000);  // closed by the act, not by a count-down
  }
  act = nullptr;
}

TEST_F(Dialogs, NoticeClosesAfterItsSecondsAndOnlyEnterAccepts) {
  struct row {
    int32_t seconds;
    int64_t closes;
  };
  step = 100;
  for (const row& r : {row{0, 2000}, row{-4, 1000}, row{5, 5000}}) {
    SCOPED_TRACE(r.seconds);
    EXPECT_FALSE(run([&] { return sys->shownotice("Snapshot saved", r.seconds); }));
    EXPECT_GE(closedafter, r.closes);
    EXPECT_LE(closedafter, r.closes + 200);
  }
  // No header, no buttons, no help strip; one centred title as wide as its text with room around it.
  EXPECT_FALSE(shown.header);
  EXPECT_TRUE(shown.buttons.empty());
  EXPECT_FALSE(shown.hoverhelp);
  EXPECT_EQ(shown.border, 3);
  EXPECT_EQ(shown.left, (sys->clientwidth - shown.width) / 2);
  EXPECT_GE(shown.width, gui__scaled(300));
  const std::string longtext(25, 'W');
  act = [&](tbasicscroll* w) {
    tbasictitle* title = nullptr;
    for (int32_t i = 0; i < w->children.count; ++i) {
      tbasiccontrol* t = nullptr;
      if (sys->childat(w->children, i, t) && dynamic_cast<tbasictitle*>(t)) title = dynamic_cast<tbasictitle*>(t);
    }
    ASSERT_TRUE(title);
    EXPECT_EQ(title->caption, longtext);
    EXPECT_TRUE(title->centre);
    EXPECT_EQ(w->width(), fd__measuretext("", "WWW" + longtext + "WWW", ctl__font(0)) + 2 * w->borderwidth());
    EXPECT_EQ(w->height(), 2 * title->wantedheight(w->width()));
    // The title's alternative background: not the plain background of a list title.
    paint();
    tpaintinfo pi;
    title->getpaintinfo(pi);
    EXPECT_NE(back(title->area.left + 2, title->area.top + 2), rgb(pi.back));
    ctl__shot(sys, w->area, "messagedialogs", "notice");
    key(VK_RETURN);
  };
  EXPECT_TRUE(run([&] { return sys->shownotice(longtext, 10); }));
  act = [&](tbasicscroll*) { key(VK_ESCAPE); };
  EXPECT_FALSE(run([&] { return sys->shownotice("x", 10); }));
  act = nullptr;
}

// A control of the main window whose timer runs a step once, as an event handler would.
struct timed : probe {
  std::function<void()> once;
  void timer() override {
    if (!once) return;
    auto f = std::move(once);
    once = nullptr;
    f();
  }
};

TEST_F(Dialogs, DialogsOpenedFromADialogNestAndRestoreInTurn) {
  auto* opener = new timed();
  opener->name = "opener";
  opener->create(main);
  bool inner = false;
  int32_t depth = 0, outercontrols = 0;
  tbasicscroll* outer = nullptr;
  act = [&](tbasicscroll* w) {
    const std::string caption = w->toolbar()->caption;
    if (caption == "Outer" && !outer) {
      outer = w;
      opener->once = [&] {
        outercontrols = sys->controlcount;
        inner = sys->showinformation("Inner", "Two deep");
        EXPECT_EQ(sys->controlcount, outercontrols);
        EXPECT_EQ(openwindow(), outer);
        EXPECT_EQ(sys->modaldepth, 1);
        // the opener's own focus stays with the outer window's run
        act = [&](tbasicscroll*) { key(VK_RETURN); };
      };
    } else if (caption == "Inner") {
      depth = sys->modaldepth;
      key(VK_RETURN);
    }
  };
  EXPECT_TRUE(run([&] { return sys->querytitled("Outer", "Open another?", false, false, "", ""); }));
  EXPECT_TRUE(inner);
  EXPECT_EQ(depth, 2);
  act = nullptr;
}

// The painted window: the text in the viewer, wrapped in a 380-wide window, nothing drawn below
// the last line. The frame goes to dialogs/query.png in the build tree for a person to look at.
TEST_F(Dialogs, QueryWindowPaintsItsWrappedText) {
  const std::string text = "The playlist has changed.\nSave it before the program closes? Unsaved changes are lost.";
  int32_t ink = 0, below = -1, lines = 0;
  act = [&](tbasicscroll*) {
    paint();
    for (int32_t i = 0; i < sys->controlcount; ++i)
      if (auto* v = dynamic_cast<tbasicywd*>(sys->control(i))) {
        ttextcore* e = v->engine;
        lines = e->linecount;
        const tarea page = v->pagearea();
        const int32_t end = page.top + e->linetopof(e->linecount - 1) + e->lineheightof(e->linecount - 1);
        const uint32_t bg = back(page.left, page.bottom);
        auto area = [](const tarea& a) { return (a.right - a.left + 1) * (a.bottom - a.top + 1); };
        const tarea textrows{page.left, page.top, page.right, end - 1}, rest{page.left, end, page.right, page.bottom};
        ink = area(textrows) - countcolor(textrows, bg);
        below = area(rest) - countcolor(rest, bg);
      }
    tbasicimage* im = img__new32(sys->clientwidth, sys->clientheight);
    for (int32_t y = 0; y < sys->clientheight; ++y)
      for (int32_t x = 0; x < sys->clientwidth; ++x) img__setpixel(im, y, x, 0xFF000000u | back(x, y));
    tstr8* png = str__new();
    std::string error;
    EXPECT_TRUE(img__todata(im, png, "png", error)) << error;
    tw__writeall(tw__testdir("dialogs") + "/query.png", png->text());
    obj__freeandnil(png);
    obj__freeandnil(im);
    key(VK_ESCAPE);
  };
  EXPECT_FALSE(run([&] { return sys->querytitled("Playlist", text, false, false, "Save", "Discard"); }));
  EXPECT_GE(lines, 3);  // the second paragraph wraps
  EXPECT_GT(ink, 200);
  EXPECT_EQ(below, 0);  // nothing drawn past the last line
  act = nullptr;
}

TEST_F(Dialogs, LongTextScrollsInItsViewer) {
  std::string text;
  for (int i = 1; i <= 40; ++i) text += "Line " + std::to_string(i) + "\n";
  text.pop_back();
  std::vector<int32_t> tops;
  int32_t afterwheel = -1, lastline = -1, bottom = -1;
  bool focused = false;
  act = [&](tbasicscroll* w) {
    tbasicywd* v = nullptr;
    for (int32_t i = 0; i < sys->controlcount; ++i)
      if (auto* t = dynamic_cast<tbasicywd*>(sys->control(i))) v = t;
    ASSERT_TRUE(v);
    focused = sys->focused() == v;
    paint();
    ttextcore* e = v->engine;
    const auto step = [&](int32_t code) {
      CtlTest::key(v, code);
      v->tick(true);
      tops.push_back(e->topline());
    };
    EXPECT_LE(v->area.bottom, w->area.bottom);  // the viewer stays inside its window
    wheel(v, -1);
    afterwheel = e->vscroll();
    e->settopline(2);
    step(100023);  // down: the view moves a line, there is no caret
    step(100031);  // End
    lastline = e->lastline();
    bottom = e->bottomline();
    step(100030);  // Home
    step('x');     // typing changes nothing
    EXPECT_EQ(e->len(), (int32_t)text.size() + 1);
    key(VK_ESCAPE);
  };
  EXPECT_FALSE(run([&] { return sys->showerror("", text); }));
  EXPECT_TRUE(focused);
  EXPECT_GT(afterwheel, 0);
  EXPECT_EQ(lastline, 39);
  EXPECT_EQ(bottom, 39);
  EXPECT_EQ(tops, (std::vector<int32_t>{3, tops[1], 0, 0}));
  EXPECT_GT(tops[1], 10);
  act = nullptr;
}

// The control that had the focus may be freed while the dialog runs: nothing touches it after.
TEST_F(Dialogs, OpenerFreedDuringTheDialogIsLeftAlone) {
  tbasiccontrol* gone = gui__newprobe(main, "gone");
  gone->focusable = true;
  sys->setfocus(gone);
  act = [&](tbasicscroll*) {
    if (gone) obj__freeandnil(gone);
    key(VK_RETURN);
  };
  EXPECT_TRUE(sys->showinformation("", "The list was closed."));
  EXPECT_FALSE(gone);
  EXPECT_EQ(sys->modaldepth, 0);
  EXPECT_EQ(sys->busycount, 0);
  act = nullptr;
}

TEST_F(Dialogs, NothingShowsOnAMinimisedSystem) {
  sys->setshowstate('-');
  const before b = snapshot();
  EXPECT_FALSE(sys->query("Go on?"));
  EXPECT_FALSE(sys->showerror("", "Lost"));
  EXPECT_FALSE(sys->shownotice("Saved", 1));
  EXPECT_EQ(sys->controlcount, b.controls);
  EXPECT_EQ(sys->focused(), b.focus);
  EXPECT_EQ(beats, 0);
}

// The text query, the Find dialog and the text editor give back what was typed when confirmed and
// leave the text alone when cancelled.
TEST_F(Dialogs, EditingDialogsTakeTheTextWhenConfirmed) {
  const auto find = [&](auto* type) -> decltype(type) {
    for (int32_t i = 0; i < sys->controlcount; ++i)
      if (auto* c = dynamic_cast<decltype(type)>(sys->control(i))) return c;
    return nullptr;
  };
  std::string text = "keep";
  act = [&](tbasicscroll*) {
    if (auto* box = find((tbasicedit*)nullptr)) {
      box->settext("Folder 2");
      sys->acceptwindowof(box);
    }
  };
  EXPECT_TRUE(run([&] { return sys->querytext(text, 0, 0, "", "", "Name", "Name", "New Folder"); }));
  EXPECT_EQ(shown.caption, "New Folder");
  EXPECT_EQ(text, "Folder 2");
  gui__setfindrequest("");
  EXPECT_TRUE(run([&] { return sys->finddialog(field, text); }));
  EXPECT_EQ(shown.caption, "Find");
  EXPECT_EQ(gui__findrequest(), "find");
  gui__setfindrequest("");
  act = [&](tbasicscroll*) {
    if (auto* v = find((tbasicywd*)nullptr)) {
      v->engine->setcaret(1);
      v->engine->inserttext("more ");
      sys->acceptwindowof(v);
    }
  };
  text = "history";
  EXPECT_TRUE(run([&] { return sys->edittext(text, 0, "History", "Edit History", false); }));
  EXPECT_EQ(text, "more history");
  act = [&](tbasicscroll*) { key(VK_ESCAPE); };
  EXPECT_FALSE(run([&] { return sys->edittext(text, 0, "History", "Edit History", false); }));
  EXPECT_FALSE(run([&] { return sys->querytextex(text, 510, true, 50, "", "", "", "", ""); }));
  EXPECT_EQ(text, "more history");
  act = nullptr;
}

TEST_F(Dialogs, WithoutTheControlsNoWindowIsShown) {
  gui__setdialogseam({});
  std::string text;
  EXPECT_FALSE(sys->query("Go on?"));
  EXPECT_FALSE(sys->showinformation("", "x"));
  EXPECT_FALSE(sys->shownotice("x", 1));
  EXPECT_FALSE(sys->edittext(text, 0, "", "", false));
  EXPECT_EQ(beats, 0);
  ctl__installdialogs();
}

TEST_F(Dialogs, RelaysReachTheApplicationsWindowSystem) {
  auto* app = new tbasicapp();
  app->createapp(640, 480);
  ASSERT_EQ(gui__app(), app);
  tbasicsystem* own = sys;
  sys = app->system;
  sys->setshowstate('n');
  sys->tickhook = ctl__beathook();
  act = [&](tbasicscroll*) { key(VK_RETURN); };
  EXPECT_TRUE(run([&] { return gui__showmessage("Find", "Find complete"); }));
  EXPECT_EQ(shown.caption, "Find");
  EXPECT_EQ(shown.icon, 505);
  EXPECT_EQ(shown.text, "Find complete");
  std::string text = "needle";
  int32_t request = 0;
  gui__testerrors().clear();
  EXPECT_TRUE(gui__findrelay(field, text, request));  // the Find dialog, confirmed by Enter
  EXPECT_TRUE(gui__testerrors().empty());
  EXPECT_EQ(text, "needle");
  EXPECT_EQ(gui__findrequest(), "find");
  gui__setfindrequest("");
  act = nullptr;
  sys->tickhook = {};
  sys = own;
  obj__freeandnil(app);
}

TEST_F(Dialogs, CloseQuestionIsAskedOnlyWhenTheSystemWantsIt) {
  app__hooktable t;
  gui__installsettings(t);
  ASSERT_TRUE(gui__applyhooks.confirmclose);
  appquitrequest = false;
  gui__closeapp(sys);  // no confirmation wanted: closes without a window
  EXPECT_TRUE(appquitrequest);
  EXPECT_EQ(beats, 0);
  appquitrequest = false;
  closeinprogress = false;
  sys->confirmclose = true;
  act = [&](tbasicscroll*) { key(VK_ESCAPE); };
  gui__closeapp(sys);
  EXPECT_EQ(shown.caption, "Close App");
  EXPECT_EQ(shown.text, "Close app?");
  EXPECT_EQ(shown.buttons, (std::vector<std::string>{"Cancel/14/0/dlg:/59", "OK/5/1/dlg:/0"}));
  EXPECT_FALSE(appquitrequest);
  EXPECT_FALSE(closeinprogress);
  act = [&](tbasicscroll*) { key(VK_RETURN); };
  beats = 0;
  gui__closeapp(sys);
  EXPECT_TRUE(appquitrequest);
  appquitrequest = false;
  closeinprogress = false;
  gui__settingstestreset();
  act = nullptr;
}

// The text query comes up whole: its header, the box and the bottom bar each at their wanted
// height inside a window sized to them, 550 wide at 100 per cent (New Folder asks 70), centred.
// The box takes a click and typed keys, and OK takes what was typed. The frame goes to
// messagedialogs/newfolder.png in the build tree for a person to look at.
TEST_F(Dialogs, TextQueryComesUpWholeAndTakesWhatIsTyped) {
  struct row {
    const char* name;
    int32_t icon, percent, width, shownicon;
  };
  for (const row& r : {row{"New Folder", 510, 70, 385, 510}, row{"percent 0", 0, 0, 550, 506},
                       row{"percent 100", 0, 100, 550, 506}}) {
    SCOPED_TRACE(r.name);
    struct parts {
      tarea window, header, title, box, bottom;
      int32_t headerwant = 0, boxwant = 0, bottomwant = 0, border = 0;
      bool focused = false;
    } got;
    std::string text = "Music";
    std::vector<std::function<bool(tbasicscroll*)>> list;
    list.push_back([](tbasicscroll*) { return true; });  // the first heartbeat lays the window out
    list.push_back([&](tbasicscroll* w) {
      auto* box = inside<tbasicedit>(w);
      auto* title = inside<tbasictitle>(w);
      if (!box || !title || !w->hastoolbar() || !w->hasbottomtoolbar()) return true;
      got.window = w->area;
      got.header = w->toolbar()->area;
      got.title = title->area;
      got.box = box->area;
      got.bottom = w->bottomtoolbar()->area;
      got.headerwant = w->toolbar()->wantedheight(w->toolbar()->width());
      got.boxwant = box->wantedheight(box->width());
      got.bottomwant = w->bottomtoolbar()->wantedheight(w->bottomtoolbar()->width());
      got.border = w->borderwidth();
      got.focused = sys->focused() == box;
      if (r.icon == 510) {
        paint();
        ctl__shot(sys, w->area, "messagedialogs", "newfolder");
      }
      return true;
    });
    // The box is clicked (its end), emptied and typed into; OK is clicked.
    for (auto& f : clickon([&](tbasicscroll* w) {
           auto* box = inside<tbasicedit>(w);
           return tpoint{box->area.right - 10, (box->area.top + box->area.bottom) / 2};
         }))
      list.push_back(f);
    list.push_back([&](tbasicscroll*) {
      for (int i = 0; i < 8; ++i) key(VK_BACK);
      type("Songs");
      return true;
    });
    for (auto& f : clickon([&](tbasicscroll* w) { return buttonat(w->bottomtoolbar(), buttonslot(w, 1)); }))
      list.push_back(f);
    steps(list);
    step = 100;
    EXPECT_TRUE(run([&] {
      return sys->querytext(text, r.icon, r.percent, "Create Folder", "", "Type a name for the folder", "Folder Name",
                            "New Folder");
    }));
    step = 500;
    EXPECT_EQ(text, "Songs");
    EXPECT_EQ(shown.icon, r.shownicon);
    EXPECT_EQ(shown.caption, "New Folder");
    EXPECT_EQ(shown.buttons, (std::vector<std::string>{"Cancel/14/0/dlg:/119", "Create Folder/5/1/dlg:/0"}));
    EXPECT_TRUE(got.focused);
    // Sized to its parts: each at its wanted height, in order, none outside the window.
    const auto height = [](const tarea& a) { return a.bottom - a.top + 1; };
    EXPECT_EQ(shown.width, r.width);
    EXPECT_EQ(shown.left, (sys->clientwidth - shown.width) / 2);
    EXPECT_EQ(shown.top, (sys->clientheight - shown.height) / 2);
    EXPECT_GE(got.headerwant, 30);
    EXPECT_GE(got.bottomwant, 30);
    EXPECT_EQ(height(got.header), got.headerwant);
    EXPECT_EQ(height(got.box), got.boxwant);
    EXPECT_EQ(height(got.bottom), got.bottomwant);
    EXPECT_EQ(got.header.top, got.window.top + got.border);
    EXPECT_GT(got.title.top, got.header.bottom);
    EXPECT_GT(got.box.top, got.title.bottom);
    EXPECT_LT(got.box.bottom, got.bottom.top);
    EXPECT_EQ(got.bottom.bottom, got.window.bottom - got.border);
    EXPECT_GE(got.box.left, got.window.left);
    EXPECT_LE(got.box.right, got.window.right);
  }
  act = nullptr;
}

TEST_F(Dialogs, TextQueryCountsDownAndHidesAPasswordBehindItsRevealButton) {
  std::string text = "secret";
  bool password = false, reveal = false;
  act = [&](tbasicscroll* w) {
    if (auto* box = inside<tbasicedit>(w)) {
      password = box->password;
      reveal = box->hasbutton;
    }
  };
  EXPECT_FALSE(run([&] { return sys->querytextex(text, 0, true, 50, "", "", "Key", "Key", ""); }));
  EXPECT_TRUE(password);
  EXPECT_TRUE(reveal);
  EXPECT_EQ(text, "secret");
  EXPECT_EQ(shown.caption, "Query");
  EXPECT_EQ(shown.icon, 506);
  EXPECT_EQ(shown.width, 275);
  // Left alone the query closes itself as cancelled after 120 seconds.
  expectcountdown(120);
  act = nullptr;
}

// The Find dialog searches the target while it stays open: each click on Find asks the target to
// find the next match; Enter asks once more and closes it; Cancel counts down 600 seconds.
TEST_F(Dialogs, FindStaysOpenAndEachClickFindsTheNextMatch) {
  auto* doc = dynamic_cast<tbasicywd*>(main->newywd("document", nullptr));
  ASSERT_TRUE(doc && doc->engine);
  doc->engine->inserttextex("one needle, two needle, three needle", true);
  doc->engine->setcaret(1);
  ttextcore* target = doc->engine;
  gui__setfindrequest("find.finished");  // a stale request is cleared when the dialog opens
  std::string text = "old";
  std::vector<int32_t> found;  // the selection's start after each click
  bool open = false, textmode = false;
  std::string boxhint, findhint, request;
  std::vector<std::function<bool(tbasicscroll*)>> list;
  list.push_back([&](tbasicscroll* w) {
    auto* box = inside<tbasicedit>(w);
    request = gui__findrequest();
    textmode = box && box->searchtext;
    boxhint = box ? box->hint : "";
    const int32_t slot = buttonslot(w, 1);
    findhint = slot >= 0 ? w->bottomtoolbar()->items[slot].hint : "";
    for (int i = 0; i < 4; ++i) key(VK_BACK);
    type("NEEDLE");
    return true;
  });
  list.push_back([&](tbasicscroll* w) {
    paint();
    ctl__shot(sys, w->area, "messagedialogs", "find");
    return true;
  });
  for (int n = 0; n < 2; ++n) {
    for (auto& f : clickon([&](tbasicscroll* w) { return buttonat(w->bottomtoolbar(), buttonslot(w, 1)); }))
      list.push_back(f);
    list.push_back([&](tbasicscroll*) {  // the target searched on its next tick
      found.push_back(target->selstart());
      return true;
    });
  }
  list.push_back([&](tbasicscroll* w) {
    open = openwindow() == w;
    key(VK_RETURN);
    return true;
  });
  steps(list);
  step = 100;
  EXPECT_TRUE(run([&] { return sys->finddialog(target, text); }));
  step = 500;
  EXPECT_EQ(request, "");
  EXPECT_EQ(gui__findtarget(), target);
  EXPECT_TRUE(open);
  EXPECT_EQ(found, (std::vector<int32_t>{5, 17}));
  EXPECT_EQ(text, "NEEDLE");
  EXPECT_EQ(gui__findrequest(), "find");  // the third search, for the target's next tick
  EXPECT_EQ(shown.caption, "Find");
  EXPECT_EQ(shown.icon, 505);
  EXPECT_EQ(shown.buttons, (std::vector<std::string>{"Cancel/14/0/dlg:/599", "Find/48/1/sys:find/0"}));
  EXPECT_EQ(shown.width, 330);
  EXPECT_TRUE(textmode);
  EXPECT_EQ(boxhint, "Find Text");
  EXPECT_EQ(findhint, "Find text");
  // Left alone it closes after 600 seconds; the text stays.
  gui__setfindrequest("");
  act = nullptr;
  EXPECT_FALSE(run([&] { return sys->finddialog(target, text); }));
  EXPECT_EQ(text, "NEEDLE");
  expectcountdown(600);
  gui__setfindtarget(nullptr);
}

// The text editor: Enter starts a new line and the window stays open; only OK accepts. Its size,
// caption, icon, header Edit button (which opens the box's edit menu), count-down and the extra
// value and flag handed to the box are checked.
TEST_F(Dialogs, TextEditorEnterAddsALineAndOnlyOKAccepts) {
  ctl__setmodalproc([](tbasicsystem*, tbasiccontrol*, tbasiccontrol* focus, tbasiccontrol*) -> int32_t {
    auto* l = dynamic_cast<tbasicmenu*>(focus);
    for (int32_t i = 0; l && i < gui__menucount(l->data); ++i) {
      tmenuitem it;
      if (gui__menureaditem(l->data, i, it) && !it.code.empty()) menucodes().push_back(it.code);
    }
    return 0;
  });
  menucodes().clear();
  std::string text = "first";
  bool openafterenter = false, shaded = false;
  int32_t links = -1;
  std::string editbutton;
  std::vector<std::function<bool(tbasicscroll*)>> list;
  list.push_back([&](tbasicscroll* w) {
    auto* v = inside<tbasicywd>(w);
    if (!v) return true;
    shaded = v->shadeoutside;
    links = v->engine->links;
    int32_t slot = -1;
    if (w->toolbar()->hascode("edit", slot)) {
      const ttoolbaritem& it = w->toolbar()->items[slot];
      editbutton = it.caption + "/" + std::to_string(it.image) + "/" + std::to_string(it.tag) + "/" + it.hint;
    }
    v->engine->setcaret(6);
    enter();
    type("second");
    return true;
  });
  list.push_back([&](tbasicscroll* w) {
    openafterenter = openwindow() == w;
    paint();
    ctl__shot(sys, w->area, "messagedialogs", "editor");
    return true;
  });
  for (auto& f : clickon([&](tbasicscroll* w) {
         int32_t slot = -1;
         w->toolbar()->hascode("edit", slot);
         return buttonat(w->toolbar(), slot);
       }))
    list.push_back(f);
  list.push_back([&](tbasicscroll*) { return true; });
  for (auto& f : clickon([&](tbasicscroll* w) { return buttonat(w->bottomtoolbar(), buttonslot(w, 1)); }))
    list.push_back(f);
  steps(list);
  step = 100;
  EXPECT_TRUE(run([&] { return sys->edittextfull(text, 1, 1, 1, "", "", "Colours", "", false, false, 1); }));
  step = 500;
  ctl__setmodalproc(nullptr);
  EXPECT_TRUE(openafterenter);
  EXPECT_EQ(text, "first\nsecond");
  EXPECT_EQ(shown.caption, "Text");
  EXPECT_EQ(shown.icon, 500);
  EXPECT_EQ(shown.width, 605);
  EXPECT_EQ(shown.height, 495);
  EXPECT_EQ(shown.buttons, (std::vector<std::string>{"Cancel/14/0/dlg:/299", "OK/5/1/dlg:/0"}));
  EXPECT_EQ(editbutton, "Edit/15/0/Show edit menu");
  EXPECT_TRUE(shaded);
  EXPECT_EQ(links, 1);
  const std::vector<std::string>& codes = menucodes();
  EXPECT_NE(std::find(codes.begin(), codes.end(), "ywd.copy"), codes.end());
  // Escape cancels and leaves the text; left alone, Cancel closes it after 300 seconds.
  act = [&](tbasicscroll*) { key(VK_ESCAPE); };
  EXPECT_FALSE(run([&] { return sys->edittext(text, 0, "", "", false); }));
  act = nullptr;
  EXPECT_FALSE(run([&] { return sys->edittext(text, 0, "", "Colours", false); }));
  EXPECT_EQ(shown.caption, "Colours");
  expectcountdown(300);
  EXPECT_EQ(text, "first\nsecond");
}

// Long captions: the bottom bar's buttons never overlap. The window grows for them up to the
// client width; past it the captions are cut. A title wider than the header ends before the
// header's buttons. The frames go to messagedialogs/longcaptions_*.png for a person to look at.
TEST_F(Dialogs, LongCaptionsAndTitlesStayReadable) {
  const std::string okay = "Save every change and close the playlist",
                    cancel = "Discard every change made since the last save";
  std::string huge;
  for (int i = 0; i < 6; ++i) huge += "Save every change ";
  struct row {
    const char* name;
    std::string title, ok, cancel;
    bool whole;  // the captions fit without a cut
  };
  const std::vector<row> rows = {
      {"grows", "Playlist", okay, cancel, true},
      {"cut", "Playlist", huge + "now", huge + "later", false},
      {"title", "The playlist has changed since it was opened from the disk and saved last", "", "", true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    struct item {
      tarea rect, content;
      int32_t textwidth;
    };
    std::vector<item> buttons;
    tarea bar{0, 0, -1, -1}, title{0, 0, -1, -1}, closebutton{0, 0, -1, -1};
    int32_t titlewidth = 0;
    act = [&](tbasicscroll* w) {
      paint();
      tbasictoolbar* b = w->bottomtoolbar();
      bar = b->area;
      buttons.clear();
      for (int32_t i = ctl__firstuserslot; i < b->count; ++i)
        if (b->items[i].laidout)
          buttons.push_back({area__offset(b->items[i].itemrect, b->area.left, b->area.top),
                             area__offset(b->items[i].contentrect, b->area.left, b->area.top), b->items[i].textwidth});
      tbasictoolbar* h = w->toolbar();
      title = area__offset(h->items[1].itemrect, h->area.left, h->area.top);
      titlewidth = fd__textwidth(h->items[1].font, h->items[1].caption);
      if (h->items[6].laidout) closebutton = area__offset(h->items[6].itemrect, h->area.left, h->area.top);
      ctl__shot(sys, w->area, "messagedialogs", std::string("longcaptions_") + r.name);
      key(VK_ESCAPE);
    };
    EXPECT_FALSE(run([&] { return sys->querytitled(r.title, "Close the playlist?", false, false, r.ok, r.cancel); }));
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_LE(shown.width, sys->clientwidth);
    EXPECT_EQ(shown.left, (sys->clientwidth - shown.width) / 2);
    if (!r.ok.empty()) {
      EXPECT_GT(shown.width, 380);
    }
    if (!r.whole) {
      EXPECT_EQ(shown.width, sys->clientwidth);
    }
    // In order, apart, inside the bar, each caption inside its button.
    EXPECT_LT(buttons[0].rect.right, buttons[1].rect.left);
    for (const item& it : buttons) {
      EXPECT_GE(it.rect.left, bar.left);
      EXPECT_LE(it.rect.right, bar.right);
      EXPECT_GE(it.content.left, it.rect.left);
      EXPECT_LE(it.content.right, it.rect.right);
      EXPECT_LE(it.textwidth, it.content.right - it.content.left + 1);
    }
    // The title ends before the close button.
    ASSERT_GE(closebutton.right, closebutton.left);
    EXPECT_LT(title.right, closebutton.left);
    if (r.title.size() > 10) {
      EXPECT_GT(titlewidth, title.right - title.left + 1);
    }
  }
  act = nullptr;
}

}  // namespace
