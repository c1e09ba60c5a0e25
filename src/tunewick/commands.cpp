// The player's commands: every button, list click, seek-bar jump and menu pick ends here. Commands
// only set requests and settings; the tick's playlist step carries out playing and stopping.
#include <algorithm>

#include "tunewick/player.h"
#include "tunewick/playlist.h"
#include "wendctl/choices.h"
#include "wendctl/cols.h"
#include "wendctl/jump.h"
#include "wendctl/menu.h"
#include "wendctl/nav.h"
#include "wendctl/scroll.h"
#include "wendctl/slider.h"
#include "wendctl/toolbar.h"
#include "wendgui/menudata.h"
#include "wendgui/seams.h"
#include "wendio/folders.h"
#include "wendgui/syssettings.h"
#include "wendgui/system.h"
#include "wendio/files.h"
#include "wendio/paths.h"
#include "wendroot/num.h"
#include "wendroot/txt.h"
#include "wendsnd/sound.h"
#include "wendwin2/system.h"

namespace {

// Turns a clicked control or a command code into a change of the player's state, then brings
// buttons, columns and panels in line with that state. Button clicks and menu picks both arrive in
// tapp::command, which runs one branch and then calls syncbuttons whatever happened. That refresh
// packs what the buttons depend on into a small record and touches them when the record differs
// from the last one. Menus are built on demand from the same fields, with item codes that lead
// back into tapp::command. The playlist commands share one table for toolbar and menu, and saving
// a copy of the current file comes last.
constexpr int32_t noshortcut = 100000;

// One playlist command as toolbar and menu show it. The name is the lower-case lookup key of
// listcmdinfo, the code is what tapp::command receives, and the query is a command put to the
// playlist model, whose result enables the item.
struct tlistcmd {
  const char* name;
  const char* caption;
  const char* hint;
  const char* code;
  const char* query;  // the model's can-query; empty: always
  int32_t image;
};

const tlistcmd listcmds[] = {
    {"new", "New", "Create new playlist", "list.new", "cannew", 2},
    {"edit", "Edit", "Show edit menu", "list.edit", "", 15},
    {"open", "Open", "Open playlist from file", "list.open", "canopen", 7},
    {"save as", "Save As", "Save playlist to file", "list.saveas", "cansave", 8},
    {"cut", "Cut", "Cut selected playlist item to Clipboard", "list.cut", "cancut", 10},
    {"copy", "Copy", "Copy selected playlist item to Clipboard", "list.copy", "cancopy", 11},
    {"copy all", "Copy All", "Copy entire playlist to Clipboard", "list.copyall", "cancopyall", 11},
    {"paste", "Paste", "Paste playlist from Clipboard at end of current playlist", "list.paste", "canpaste", 12},
    {"replace", "Replace", "Replace playlist with Clipboard playlist", "list.replace", "canreplace", 12},
    {"undo", "Undo", "Undo last playlist change", "list.undo", "canundo", 16},
};

// Toggle and choice images of the menus. The numbers read swapped against the icon table's names
// (5/4 are the radio marks there, 61/62 the tick marks); they are kept as given, so a toggle shows
// a filled or empty dot and a chosen item a tick, which reads well either way.
constexpr int32_t toggleon = 5, toggleoff = 4, chosen = 61, notchosen = 62;

void toggleitem(tstr8* data, const std::string& caption, bool on, const std::string& code, const std::string& hint) {
  gui__menuitemmarked(data, on ? toggleon : toggleoff, caption, hint, code, 100, noshortcut, false, true);
}
void choiceitem(tstr8* data, const std::string& caption, bool on, const std::string& code, const std::string& hint) {
  gui__menuitemmarked(data, on ? chosen : notchosen, caption, hint, code, 100, noshortcut, false, true);
}

}  // namespace

// ---- events -------------------------------------------------------------------------------------------

void tapp::onclick(tobjectex* sender) { command(sender, ""); }

bool tapp::menucommand(tobjectex* sender, const std::string&, int32_t, const std::string& code, int32_t) {
  (void)sender;
  // Navigator codes are declined with false and left to the caller. Everything else counts as
  // handled, even a code that matches no branch of command.
  if (txt__lower(code.substr(0, 4)) == "nav.") return false;
  command(nullptr, code);
  return true;
}

// Milliseconds for a "ff:" index; 0 and anything out of range give one second. The values must
// stay in step with the labels and seconds in fillmenu, where index 3 reads "10 secs" and here
// gives 10000.
int32_t tapp::jumpms(int32_t index) {
  switch (index) {
    case 1: return 2000;
    case 2: return 5000;
    case 3: return 10000;
    case 4: return 30000;
    default: return 1000;
  }
}

bool tapp::canprev() {
  // While something plays, listinuse answers with the list it was started from, even if the other
  // page is showing.
  tbasicmenu* l = listinuse();
  return l && l->itemindex > 0;
}

bool tapp::cannext() {
  tbasicmenu* l = listinuse();
  // An empty list gives false as well: with count 0 the index would have to be below -1.
  return l && l->itemindex < l->count - 1;
}

void tapp::command(tobjectex* sender, const std::string& rawcode) {
  // Stays true unless a playlist command or adding a file reports failure, so those are the
  // commands that can bring up the message at the end.
  bool ok = true;
  std::string error = "Task failed";
  std::string code = txt__lower(rawcode);
  try {
    bool done = false;
    if (auto* bar = dynamic_cast<tbasictoolbar*>(sender)) {
      // A toolbar click brings its own code, which replaces the one passed in. The navigator gets
      // the first look at it, except for "nav.refresh", which is handled below so that
      // currentfile_ is cleared too; codes it does not take go on to the branches below.
      code = txt__lower(bar->clickcode);
      if (code != "nav.refresh" && nav && nav->forwardtoolbarclick(bar)) done = true;
    } else if (sender && (sender == nav || sender == list)) {
      // A click in a list starts playback when it is a double click, the system setting allows it,
      // nothing is playing and a file is selected. Any other click ends here, with just the
      // buttons refreshed.
      if (system && system->doubleclick && gui__syssettingbool("doubleclicks") && !playing && hascurrentfile()) {
        playrequest = true;
        playsource = showinglist() ? 1 : 0;
      }
      done = true;
    } else if (sender && sender == jump) {
      // The seek bar's click leaves a percentage for the playlist step to pick up; no seek is made
      // here.
      pendingpercent = jump->jumppercent;
      done = true;
    }
    if (!done) {
      std::string rest;
      int32_t n = 0;
      if (code == "refresh" || code == "nav.refresh") {
        if (nav) nav->reload();
        // This field is not what the currentfile() method returns; that one reads the selection
        // from the visible page each time.
        currentfile_.clear();
      } else if (code == "home") {
        if (nav) nav->setfolder("");
        currentfile_.clear();
      } else if (txt__afterprefix(code, "intro:", rest, n)) {
        // The number in a code is brought into the menu's range, so a stray "intro:9" selects
        // entry 4 and the index stays valid for five-entry tables.
        introindex = std::clamp(n, 0, 4);
      } else if (txt__afterprefix(code, "ff:", rest, n)) {
        jumpindex = std::clamp(n, 0, 4);
      } else if (txt__afterprefix(code, "jumpstatus.", rest, n)) {
        statusmode = std::clamp(n, 0, 2);
      } else if (code == "list.showlinks") {
        // The toggles here and below just flip a field; syncbuttons at the end carries the new
        // state to the buttons, columns and panels.
        showlinks = !showlinks;
      } else if (code == "list.edit") {
        if (list) list->popupnamed("playlist");
      } else if (code.rfind("list.", 0) == 0 && code != "list.addfile") {
        // Maps button codes to the model's own command words; they are not always alike, as
        // "list.saveas" becomes "save". "list.addfile" is kept out by the test above because it
        // has a branch of its own further down. A "list." code without a row does nothing and
        // shows no message.
        static const char* const map[][2] = {{"list.undo", "undo"},   {"list.new", "new"},
                                             {"list.cut", "cut"},     {"list.copy", "copy"},
                                             {"list.copyall", "copyall"}, {"list.paste", "paste"},
                                             {"list.replace", "replace"}, {"list.open", "open"},
                                             {"list.saveas", "save"}};
        for (auto& m : map)
          if (code == m[0] && playlist) {
            ok = playlist->command(m[1], error);
            break;
          }
      } else if (code == "list.addfile") {
        // The file the information panel names (a folder or the playlist page gives none).
        if (playlist && canaddfile()) ok = playlist->addfile(currentfile(), error);
      } else if (code == "show.list") {
        showlist(true);
      } else if (code == "show.folder") {
        showlist(false);
      } else if (code == "nav.toggle") {
        shownav = !shownav;
      } else if (code == "bars.toggle") {
        showbars = !showbars;
      } else if (code == "info.toggle") {
        showinfo = !showinfo;
      } else if (code == "settings.toggle") {
        showsettings = !showsettings;
      } else if (code == "vol.up") {
        if (volume) volume->setvalue(volume->value() + 5);
      } else if (code == "vol.100") {
        if (volume) volume->setvalue(100);
      } else if (code == "vol.dn") {
        if (volume) volume->setvalue(volume->value() - 5);
      } else if (code == "menu") {
        // An empty menu name makes fillmenu build the full play menu, with the playlist section
        // added while the playlist page is showing.
        if (showinglist()) {
          if (list) list->popupnamed("");
        } else if (nav) {
          nav->popup();
        }
      } else if (code == "jump.menu") {
        // The progress bar's options pop up from the playlist's list control, whose popup event is
        // wired to fillmenu.
        if (list) list->popupnamed("jump.menu");
      } else if (code == "prev" || code == "next") {
        if (tbasicmenu* l = listinuse()) {
          // The list in use is either the playlist's own control or the file list inside the
          // navigator; in the second case the navigator is marked active as well.
          tbasiccontrol* owner = (l == list) ? (tbasiccontrol*)list : (tbasiccontrol*)nav;
          if (owner) owner->markactive();
          l->markactive();
          // Steps stop at the ends and do not wrap. In a playlist of 3 with the last row selected,
          // next gives min(3, 2) = 2 and the selection stays. Next in a folder goes through the
          // navigator with its own index, not through the inner file list.
          if (code == "prev")
            l->setitemindex(std::max(l->itemindex - 1, 0));
          else if (l == list)
            l->setitemindex(std::min(l->itemindex + 1, std::max(l->count - 1, 0)));
          else if (nav)
            nav->setitemindex(nav->itemindex() + 1);
        }
      } else if (code == "rewind") {
        // The target is held at 0: at 3000 ms with a 5000 ms step, rewind goes to the start and
        // not to -2000.
        if (canseek()) snd__seek(std::max(snd__position() - jumpmilliseconds(), 0));
      } else if (code == "fastforward") {
        if (canseek()) snd__seek(snd__position() + jumpmilliseconds());
      } else if (code == "stop") {
        stoprequest = true;
      } else if (code == "play") {
        // Play is a toggle, so during playback it asks for a stop.
        if (playing) {
          stoprequest = true;
        } else {
          playrequest = true;
          // 1 means the playlist and 0 the folder. Listinuse reads this while playing, so the
          // source holds even if the user turns to the other page.
          playsource = showinglist() ? 1 : 0;
        }
      } else if (code == "largejumptitle") {
        largejumptitle = !largejumptitle;
      } else if (code == "largejump") {
        largejump = !largejump;
      } else if (code == "autoplay") {
        autoplay = !autoplay;
      } else if (code == "saveas") {
        saveas();
      } else if (code == "folder") {
        if (nav) {
          const std::string f = nav->folder();
          if (!f.empty() && io__folderexists(f)) sys__shellopen(f, "");
        }
      }
    }
  } catch (...) {
  }
  // Outside the try block, so the buttons match the state even after a command that threw; the
  // message then appears over an up-to-date window.
  syncbuttons();
  if (!ok && system) system->showinformation("", error);
}

// ---- buttons ------------------------------------------------------------------------------------------

bool tapp::syncbuttons() {
  // Comes first and on every refresh, so that a change of the GUI's scale reaches the window's
  // minimum size even when no button input changed.
  syncminimum();
  bool changed = false;
  try {
    // Everything the toolbar buttons show follows from these inputs; the buttons are looked up
    // and set only when one of them changed (the refresh runs several times a second). Nothing
    // but this refresh sets these buttons, and the bars are filled once, so a bar's identity and
    // item count stand for its buttons as they were set.
    tbuttoninputs in;
    const bool onlist = showinglist();
    tbasictoolbar* h = nullptr;
    if (system)
      if (auto* main = dynamic_cast<tbasicscroll*>(system->mainwindow())) h = main->toolbar_;
    // The slots are header, list, folder, information and progress bar. Slot 1 is null without a
    // playlist model and slot 3 without a volume control, so the later tests of in.bars[1] and
    // in.bars[3] also guard the calls on playlist and volume.
    const tbasictoolbar* bars[5] = {h, listbar && playlist ? listbar : nullptr, folderbar,
                                    infobar && volume ? infobar : nullptr, progressbar};
    for (int32_t i = 0; i < 5; ++i) {
      in.bars[i] = bars[i];
      in.counts[i] = bars[i] ? bars[i]->count : 0;
    }
    uint32_t bits = 0;
    int32_t bit = 0;
    // Each call takes the next free bit, so the order of the calls is the layout. The first seven
    // are fixed; the rest depend on which bars exist. With all bars present the header takes bits
    // 7 to 10, the list bar 11 to 17, the folder bar 18 and the information bar 19 to 21. The
    // record has 32 bits, which is the limit for additions.
    auto put = [&](bool on) { bits |= (on ? 1u : 0u) << bit++; };
    put(onlist);
    put(playing);
    // The navigation column counts as shown whenever the information panel is hidden, so the two
    // can never both be missing.
    put(shownav || !showinfo);
    put(showinfo);
    put(showsettings);
    put(showbars);
    put(showlinks);
    if (h) {
      // Rewind and Fast Forward act on the file that plays or that Play would resume; with
      // nothing of the kind (an emptied list, another file selected) they have nothing to move.
      const bool seek = canseek();
      put(seek && snd__position() > 1);
      put(seek && snd__length() != 0);
      put(canprev());
      put(cannext());
    }
    // The list commands the list bar shows, by the model's own tests (the can-queries of the
    // command table, asked directly: the look runs several times a second).
    if (in.bars[1]) {
      put(playlist->canundo());
      put(playlist->canopen());
      put(playlist->cansave());
      put(playlist->cannew());
      put(playlist->cancut());
      put(playlist->cancopy());
      put(playlist->cancopyall());
    }
    if (folderbar) put(canaddfile());
    if (in.bars[3]) {
      const int32_t v = volume->value();
      put(v < volume->maximum);
      put(v != 100);
      put(v > volume->minimum);
    }
    in.bits = bits;
    // Bar pointers, item counts and bits are compared together, so a replaced bar or one that
    // gained buttons is set afresh even when no flag changed.
    if (!(in == buttonsshown)) {
      buttonsshown = in;
      changed = true;
      // Skips the seven fixed flags, which are used below through their variables. From here each
      // next() must mirror a put() above, in the same order and under the same condition; one
      // extra or missing call shifts the state of every button after it.
      bit = 7;
      auto next = [&] { return ((bits >> bit++) & 1u) != 0; };
      if (h) {
        h->setbuttonmarked("show.folder", !onlist);
        h->setbuttonmarked("show.list", onlist);
        h->setbuttonenabled("rewind", next());
        // Stop and Play follow the playing field directly and must not call next(), since playing
        // already sits among the fixed bits.
        h->setbuttonenabled("stop", playing);
        h->setbuttonmarked("play", playing);
        h->setbuttonflash("play", playing);
        h->setbuttonenabled("fastforward", next());
        h->setbuttonenabled("prev", next());
        h->setbuttonenabled("next", next());
        h->setbuttonmarked("nav.toggle", shownav || !showinfo);
      }
      if (in.bars[1]) {
        for (const char* c : {"list.undo", "list.open", "list.saveas", "list.new", "list.cut", "list.copy", "list.copyall"})
          listbar->setbuttonenabled(c, next());
        for (const char* c : {"list.undo", "list.open", "list.saveas", "list.new", "list.cut", "list.copy",
                              "list.copyall", "list.replace"})
          listbar->setbuttonvisible(c, showlinks);
        // Edit and Paste stay on the bar when the links are hidden; the Edit menu still reaches
        // the other commands.
        listbar->setbuttonvisible("list.edit", true);
        listbar->setbuttonvisible("list.paste", true);
      }
      if (folderbar) folderbar->setbuttonenabled("list.addfile", next());
      if (in.bars[3]) {
        infobar->setbuttonenabled("vol.up", next());
        infobar->setbuttonenabled("vol.100", next());
        infobar->setbuttonenabled("vol.dn", next());
      }
      if (progressbar) {
        progressbar->setbuttonmarked("nav.toggle", shownav || !showinfo);
        progressbar->setbuttonmarked("info.toggle", showinfo);
        progressbar->setbuttonmarked("settings.toggle", showsettings);
        progressbar->setbuttonmarked("bars.toggle", showbars);
      }
    }
    // The navigator's folder history: its own synchronisation keeps Back and Forward in step
    // when its commands are available; without them the buttons stay as they are.
    if (folderbar && nav) nav->linktoolbar(folderbar);
    // From here on the steps run on every refresh, outside the comparison above, and do not count
    // towards the returned value. Columns 0 and 3 are the level bars, 1 the navigation and 2 the
    // information.
    if (cols) {
      cols->setcolvisible(0, showbars);
      cols->setcolvisible(3, showbars);
      cols->setcolvisible(2, showinfo);
      cols->setcolvisible(1, shownav || !showinfo);
    }
    // Compared first, so that the costly refresh of the whole window happens on an actual switch
    // and not on each beat.
    if (settingspanel && settingspanel->visible != showsettings) {
      settingspanel->setvisible(showsettings);
      if (system) system->refreshall();
    }
    if (jump) {
      jump->setstatusmode(statusmode);
      // The parent is laid out again just when the bar's size setting changed.
      if (jump->large != largejump) {
        jump->large = largejump;
        jump->relayoutparent();
      }
    }
    if (progressbar && progressbar->largetitle != largejumptitle) {
      progressbar->largetitle = largejumptitle;
      progressbar->relayoutparent();
    }
  } catch (...) {
  }
  return changed;
}

// ---- the playlist command table -----------------------------------------------------------------------

bool tapp::listcmdinfo(const std::string& name, bool withdots, tplaylist* model, std::string& caption, bool& enabled,
                       int32_t& image, std::string& hint, std::string& code) {
  // Fills all outputs for one row of the table. Toolbar buttons ask without dots and menus with
  // them, so "open" reads "Open" on the bar and "Open..." in the menu.
  const std::string n = txt__lower(name);
  for (const tlistcmd& c : listcmds) {
    if (n != c.name) continue;
    caption = c.caption;
    if (withdots && (n == "new" || n == "open" || n == "save as")) caption += "...";
    hint = c.hint;
    code = c.code;
    image = c.image;
    std::string e;
    // A row without a query is enabled even when there is no model; one with a query needs a model
    // that answers yes. The error text of the query is dropped, since a refusal here just greys
    // the item.
    enabled = !*c.query || (model && model->command(c.query, e));
    return true;
  }
  // An unknown name leaves no stale text behind: callers that reuse their variables get empty
  // strings and a disabled item.
  caption.clear();
  hint.clear();
  code.clear();
  image = 0;
  enabled = false;
  return false;
}

// ---- menus --------------------------------------------------------------------------------------------

std::string tapp::intromenuhint(int32_t seconds) {
  if (seconds == 0) return "Select to play entire midi (no intro mode)";
  return "Select to play first " + std::to_string(seconds) + " seconds of midi";
}

std::string tapp::jumpmenuhint(int32_t seconds) {
  // One second stays singular: 1 gives "1 second" and 10 gives "10 seconds".
  return "Select to rewind and fast forward by " + std::to_string(seconds) + " second" + (seconds > 1 ? "s" : "");
}

void tapp::addlistmenuitem(tstr8* data, const std::string& name) {
  std::string caption, hint, code;
  bool enabled = false;
  int32_t image = 0;
  // A name missing from the table is reported and adds no item, so the names listed in fillmenu
  // must match the table's.
  if (!listcmdinfo(name, true, playlist, caption, enabled, image, hint, code)) {
    app__showerror("List command not found \"" + name + "\"");
    return;
  }
  gui__menuitem(data, image, caption, hint, code, 100, noshortcut, enabled);
}

// The name picks the menu: "jump.menu" gives the progress bar's options and returns, "playlist"
// gives the playlist section alone, and an empty name gives the play options, followed by the
// playlist section while that page is showing.
void tapp::fillmenu(tobjectex*, const std::string& name, tstr8* data, int32_t&, std::string& key) {
  if (!data) return;
  try {
    key = "history." + name;
    const std::string n = txt__lower(name);
    if (n == "jump.menu") {
      gui__menuheading(data, 0, "Playback Progress Bar", "Playback progress bar options");
      toggleitem(data, "Large Title", largejumptitle, "largejumptitle", "Ticked: Show large title/lyrics");
      toggleitem(data, "Large Bar", largejump, "largejump", "Ticked: Show large playback progress bar");
      gui__menuheading(data, 0, "Status", "Playback progress bar status");
      choiceitem(data, "Elapsed Time", statusmode == 1, "jumpstatus.1",
                 "Selected: Show elapsed time in playback progress bar");
      choiceitem(data, "Remaining Time", statusmode == 2, "jumpstatus.2",
                 "Selected: Show remaining time in playback progress bar");
      choiceitem(data, "Off", statusmode == 0, "jumpstatus.0", "Selected: Show no status in playback progress bar");
      return;
    }
    if (n.empty()) {
      gui__menuheading(data, 0, "Play Options", "Play options");
      // Offered for the folder page only, where a reload of the navigator has something to show.
      if (!showinglist()) gui__menuitem(data, 36, "Refresh", "Refresh list", "refresh", 100, noshortcut, true);
      gui__menuitem(data, 53, "Stop", "Stop playback", "stop", 100, noshortcut, playing);
      gui__menuitemmarked(data, 43, "Play", "Toggle playback", "play", 100, noshortcut, playing, true);
      gui__menuseparator(data);
      toggleitem(data, "Play on Start", autoplay, "autoplay", "Ticked: Commence play on program start");
      gui__menuitem(data, 8, "Save As...", "Save selected item to file", "saveas", 100, noshortcut, hascurrentfile());
      gui__menuheading(data, 0, "Intro Mode", "Play first # seconds of midi");
      // Label, seconds and code number share one index, so the two arrays must keep the same order
      // and length. Entry 3 reads "10 secs", sends "intro:3" and is ticked when introindex is 3.
      // The rewind entries below work alike, but their entry 0 is one second and not "Off".
      const char* intro[] = {"Off", "2 secs", "5 secs", "10 secs", "30 secs"};
      const int32_t introsecs[] = {0, 2, 5, 10, 30};
      for (int32_t i = 0; i < 5; ++i)
        choiceitem(data, intro[i], introindex == i, "intro:" + std::to_string(i), intromenuhint(introsecs[i]));
      gui__menuheading(data, 0, "Rewind / Fast Forward By", "Rewind / Fast Forward by # seconds");
      const char* ff[] = {"1 sec", "2 secs", "5 secs", "10 secs", "30 secs"};
      const int32_t ffsecs[] = {1, 2, 5, 10, 30};
      for (int32_t i = 0; i < 5; ++i)
        choiceitem(data, ff[i], jumpindex == i, "ff:" + std::to_string(i), jumpmenuhint(ffsecs[i]));
    }
    if (showinglist() || n == "playlist") {
      gui__menuheading(data, 95, "Play List Options", "Play List options");
      for (const char* c : {"new", "open", "save as"}) addlistmenuitem(data, c);
      gui__menuseparator(data);
      for (const char* c : {"cut", "copy", "copy all", "paste", "replace", "undo"}) addlistmenuitem(data, c);
      gui__menuseparator(data);
      toggleitem(data, "Show Links on Toolbar", showlinks, "list.showlinks", "Ticked: Show links on toolbar");
    }
  } catch (...) {
  }
}

// ---- save as ------------------------------------------------------------------------------------------

void tapp::saveas() {
  try {
    const std::string source = currentfile();
    if (source.empty() || !system) return;
    // Suggests the folder of the last save, or the source's own folder the first time, with the
    // source's file name. No separator is added between the two, so the folder part has to end
    // with one.
    std::string name = io__folderpart(lastsaveas.empty() ? source : lastsaveas) + io__filename(source);
    std::string options;
    if (!system->savefile(name, io__extlower(source), options, "")) return;  // cancelled
    // Kept before the copy is tried, so the chosen folder is suggested again even if the copy
    // fails.
    lastsaveas = name;
    std::string error;
    if (!saveasto(name, error)) system->showinformation("", error);
  } catch (...) {
  }
}

bool tapp::saveasto(const std::string& target, std::string& error) {
  // Set beforehand, so that the early return for an empty selection also leaves the caller a
  // message to show.
  error = "Task failed";
  const std::string source = currentfile();
  if (source.empty()) return false;
  // The copy compares the two names by the file they reach and writes beside the target first, so
  // no spelling of the source can truncate it.
  return io__copyfile(source, target, error);
}
