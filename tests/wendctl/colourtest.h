// Shared fixture of the colour-control tests: a board (a plain window of fixed place, so no page
// flow moves what a test puts on it), the popup menus' modal run answered by the test (it picks an
// item by code or cancels and records what was offered), and the picker dialogs answered by the
// test (each records that it was asked and answers with a prepared colour or file, or cancels);
// the static colours and the colour history are popups answered the same way.
#pragma once
#include "ctltest.h"
#include "platform/core/pathmap.h"
#include "wendshell/storage.h"
#include "wendgui/dialogs.h"
#include "wendgui/menudata.h"
#include "wendgui/pickers.h"
#include "wendroot/str.h"
#include "wendroot/vars8.h"

struct colourtest__menu {
  std::string pick;                  // the code the user picks; empty cancels
  int32_t runs = 0;                  // menus shown
  std::vector<tmenuitem> offered;    // the items of the last menu shown
};
inline colourtest__menu& colourtest__lastmenu() {
  static colourtest__menu m;
  return m;
}

// The message windows the controls show (information texts, and queries with their OK caption),
// answered by the test: a query answers `queryanswer`.
struct colourtest__messages {
  std::vector<std::string> shown;
  bool queryanswer = false;
};
inline colourtest__messages& colourtest__msg() {
  static colourtest__messages m;
  return m;
}

struct colourtest__dialogs {
  int32_t pickruns = 0, staticruns = 0, historyruns = 0, openruns = 0, saveruns = 0, savefileruns = 0;
  bool confirm = false;         // the picker dialogs confirm (else they cancel)
  int32_t colour = 0;           // the colour a confirming colour dialog answers
  bool alphaasked = false;      // the alpha flag the last colour dialog got
  std::string file;             // the file a confirming file prompt answers
  std::string formats;          // the formats the last save prompt got
  std::string offered;          // the file the last save prompt (of a file or an image) offered
};
inline colourtest__dialogs& colourtest__dlg() {
  static colourtest__dialogs d;
  return d;
}

class ColourTest : public CtlTest {
 protected:
  void SetUp() override {
    CtlTest::SetUp();
    ctl__popupforget();
    colourtest__lastmenu() = colourtest__menu{};
    colourtest__dlg() = colourtest__dialogs{};
    {
      std::string f;
      app__settingsfolder(true, f);
      tw__writeall(plat__pathtolinuxlexical(f) + "/colhis.txt", "001,002,003,255\r\n");
    }
    ctl__setmodalproc([](tbasicsystem*, tbasiccontrol* w, tbasiccontrol* focus, tbasiccontrol*) -> int32_t {
      colourtest__menu& m = colourtest__lastmenu();
      ++m.runs;
      m.offered.clear();
      auto* l = dynamic_cast<tbasicmenu*>(focus);
      if (!l) return 0;
      tstr8* data = l->data;
      const int32_t n = gui__menucount(data);
      // The static colours and the colour history: counted, and a confirmed pick of the first
      // colour gives the test's colour (the history holds one colour; its caption ends in the
      // alpha part when the list was asked with alpha).
      tmenuitem head, first;
      gui__menureaditem(data, 0, head);
      gui__menureaditem(data, 1, first);
      if (head.heading && (head.caption == "Static Colors" || head.caption == "Color History")) {
        auto& d = colourtest__dlg();
        if (head.caption == "Static Colors") {
          ++d.staticruns;
        } else {
          ++d.historyruns;
          d.alphaasked = !first.caption.empty() && first.caption.back() == 'a';
        }
        if (d.confirm && first.code == "color") {
          l->handleinput(l, 1);
          l->clickcolor = d.colour;
        }
        if (w->visible) w->setvisible(false);
        return w->modalresult;
      }
      int32_t chosen = -1;
      for (int32_t i = 0; i < n; ++i) {
        tmenuitem it;
        gui__menureaditem(data, i, it);
        if (!m.pick.empty() && it.code == m.pick && it.enabled) chosen = i;
        m.offered.push_back(it);
      }
      if (chosen >= 0) l->handleinput(l, chosen);
      if (w->visible) w->setvisible(false);
      return w->modalresult;
    });
    gui__pickerseam p = gui__pickers();
    p.pickcolor = [](tbasicsystem*, int32_t& c, bool alpha, std::string&) {
      auto& d = colourtest__dlg();
      ++d.pickruns;
      d.alphaasked = alpha;
      if (d.confirm) c = d.colour;
      return d.confirm;
    };
    // Every file prompt is the navigator dialog: counted by mode and caption.
    p.filedialog = [](tbasicsystem*, std::string& f, int32_t&, int32_t, bool, std::string&, const std::string& caption,
                      const std::string&, const std::string& mode, const std::string&, const std::string& formats) {
      auto& d = colourtest__dlg();
      if (mode == "open") ++d.openruns;
      if (mode == "save") d.offered = f;
      if (mode == "save" && caption.rfind("Save Image", 0) == 0) ++d.saveruns;
      if (mode == "save" && caption.rfind("Save Image", 0) != 0) {
        ++d.savefileruns;
        d.formats = formats;
      }
      if (d.confirm) f = d.file;
      return d.confirm;
    };
    gui__setpickerseam(p);
    colourtest__msg() = colourtest__messages{};
    gui__dialogseam d = gui__dialogs();
    d.showmessagefull = [](tbasicsystem*, const std::string&, const std::string& text, bool, int32_t, int32_t, int32_t,
                           const std::string&, bool) {
      colourtest__msg().shown.push_back(text);
      return true;
    };
    d.queryfull = [](tbasicsystem*, const std::string&, const std::string& text, int32_t, int32_t, int32_t, int32_t,
                     const std::string& ok, const std::string&) {
      colourtest__msg().shown.push_back(text + " [" + ok + "]");
      return colourtest__msg().queryanswer;
    };
    gui__setdialogseam(d);
  }
  void TearDown() override {
    ctl__installpickers();
    ctl__setmodalproc(nullptr);
    ctl__popupforget();
    CtlTest::TearDown();
  }
  // A plain window at a fixed place of the client area: what a test puts on it stays where the
  // test put it.
  tbasiccontrol* board(const tarea& a) {
    auto* b = new tbasiccontrol();
    b->create(sys);
    b->setwindowkind(3);
    b->bordersize = 0;
    b->setbounds(a);
    b->setvisible(true);
    return b;
  }
  // Picks of the colour under the pointer read the main window's back buffer. This driver has no
  // screen to read; the compatibility mode makes the picks read the buffer, as they do where the
  // screen holds another layer's windows.
  static void bufferpicks() {
    gui__sysstore()->settext("winemode", "1");
    gui__applysettings();
  }
  // The labels of the last menu shown, in order.
  static std::vector<std::string> menucodes() {
    std::vector<std::string> v;
    for (auto& it : colourtest__lastmenu().offered) v.push_back(it.code);
    return v;
  }
};
