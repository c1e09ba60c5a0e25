// The app menu every window offers from its header icon, its commands, the half-screen position
// presets, the once-a-second keeper that holds windows on the screen, the delayed snapshot of the
// window to the clipboard, and the two restore commands the menu, F2 and the Options window share.
#include <algorithm>

#include "wendgui/classes.h"
#include "wendgui/clipboard.h"
#include "wendgui/cursors.h"
#include "wendgui/gui.h"
#include "wendgui/looks.h"
#include "wendgui/menudata.h"
#include "wendgui/seams.h"
#include "wendgui/services.h"
#include "wendgui/syssettings.h"
#include "wendgui/system.h"
#include "wendimg/access.h"
#include "wendimg/areacopy.h"
#include "wendimg/image.h"
#include "wendio/folders.h"
#include "wendroot/clock.h"
#include "wendroot/num.h"
#include "wendroot/numtext.h"
#include "wendroot/str.h"
#include "wendroot/str8.h"
#include "wendroot/txt.h"
#include "wendroot/vars8.h"
#include "wendshell/info.h"
#include "wendshell/monitors.h"
#include "wendshell/rootservices.h"
#include "wendshell/storage.h"
#include "wendwin2/system.h"

namespace {

// The built-in icons of a chosen and an unchosen radio mark (the icon unit sits above this one).
int32_t radiomark(bool chosen) { return chosen ? 5 : 4; }

// One flag for the whole program, not one per window system: while any system shows the app menu,
// a request from another is ignored too.
bool appmenuopen = false;

// An empty result is how the menu builder and the address opener tell that there is nothing to
// offer or open.
std::string info(const std::string& key) {
  std::string v;
  gui__infovalue(key, v);
  return v;
}

// The app menu's items: image, caption, hint, code, enabled (value 100, no shortcut).
void item(tstr8* b, int32_t image, const std::string& caption, const std::string& hint, const std::string& code,
          bool enabled) {
  gui__menuitem(b, image, caption, app__hint(hint), code, 100, gui__menunoshortcut, enabled);
}

// Stores the opposite of the value the settings report now, then commits it. Without a settings
// store nothing changes.
void toggle(const std::string& key) {
  tvars8* store = gui__sysstore();
  if (!store) return;
  store->setbool(key, !gui__syssettingbool(key));
  gui__commitsettingsifloaded();
}

// A scrolling panel's shown header toolbar, or nil.
tbasiccontrol* shownheader(tbasiccontrol* window) {
  // The toolbar entry of the class table may be unset, and a toolbar that exists but is hidden
  // counts as none. The position keepers rely on this: they reserve room for a header only when it
  // can be seen.
  const gui__controlclasses& k = gui__classes();
  tbasiccontrol* t = k.toolbar ? k.toolbar(window, false) : nullptr;
  return t && t->visible ? t : nullptr;
}

bool isshownscroll(tbasiccontrol* c) {
  const gui__controlclasses& k = gui__classes();
  return c && c->visible && k.isscroll && k.isscroll(c);
}

}  // namespace

bool tbasicsystem::isnormal() { return showstate() == 'n'; }

// Fills b between menustart and menufinish. Each item's code is what appmenucommand later
// receives, so a new item needs a matching branch there. The windowitems flag governs the
// maximise, normalise and minimise entries; Close is offered either way.
void tbasicsystem::buildappmenu(tstr8* b, bool windowitems) {
  gui__menustart(b);
  gui__menuheading(b, 0, "Online Resources", "");
  const std::string web = "External Content|View webpage in browser";
  if (!info("url.software").empty())
    item(b, num__texttoint(info("software.tep")), "App Website", web, "url.software", true);
  if (!info("url.portal").empty())
    item(b, num__texttoint(info("portal.tep")), info("portal.name"), web, "url.portal", true);
  const struct {
    int32_t image;
    const char *caption, *code;
  } links[] = {{111, "GitHub", "url.github"},     {110, "Sourceforge", "url.sourceforge"},
               {108, "Mastodon", "url.mastodon"}, {107, "Facebook", "url.facebook"},
               {109, "X", "url.twitter"},         {106, "Instagram", "url.instagram"}};
  // The code doubles as the key of the address, so a link appears only when the program's
  // information has an address for it, and gui__openinfourl looks up the same key when it is
  // chosen.
  for (const auto& l : links)
    if (!info(l.code).empty()) item(b, l.image, l.caption, web, l.code, true);
  if (!info("url.contact").empty())
    item(b, 173, "Contact Us", "External Content|Contact us via our contact form", "url.contact", true);
  item(b, 34, "About", "About|About this app", "about", true);

  gui__menuheading(b, 0, "Settings and Information", "");
  item(b, 113, "Capture Snapshot", "Snapshot|Capture a snapshot of app and copy to Clipboard", "snapshot.program",
       true);
  item(b, radiomark(gui__syssettingbool("ontop")), "On Top", "On Top|Place app window above other windows",
       "toggle.ontop", true);
  item(b, radiomark(gui__syssettingbool("touch")), "Touch",
       "Touch|Toggle touch mode for larger control surfaces", "toggle.touch", true);
  item(b, radiomark(gui__syssettingbool("hint")), "Hints", "Hints | Toggle display of popup hints",
       "toggle.hint", true);
  item(b, radiomark(gui__syssettingbool("realtimehelp")), "Realtime Help",
       "Realtime Help | Toggle display of scrolling realtime help", "toggle.realtimehelp", true);
  item(b, 18, "Options", "App Options|Adjust app coloring, font size and other settings", "options", true);
  item(b, 30, "Help", "App Help|Toggle app help panel, or press the \"F1\" key to show", "help", true);
  if (gui__soundhooks.hassound && gui__soundhooks.hassound())
    item(b, 54, "Volume Mixer", "External App|Show Volume Mixer", "mixer", gui__hasmixer());
  // Offered while the scale mode is not the default: the scale itself differs from 1.0 on most
  // screens at the default mode, where restoring it would change nothing.
  item(b, 36, "Restore Default Scale", "Defaults|Restore default scale", "defaultscale",
       gui__syssettingint("scalemode") != 3);
  item(b, 36, "Restore Defaults...", "Defaults|Restore default settings or press the \"F2\" key", "defaults", true);

  // The state is read once, so the position presets and the maximise or normalise choice agree.
  // The presets stay listed but are disabled outside the normal state, where positionpreset would
  // do nothing with them.
  const bool normal = isnormal();
  gui__menuheading(b, 0, "Position", app__hint("Position app on screen"));
  item(b, 88, "Top of Screen", "App|Position app window at top of screen", "position.t", normal);
  item(b, 86, "Left of Screen", "App|Position app window at left of screen", "position.l", normal);
  item(b, 87, "Right of Screen", "App|Position app window at right of screen", "position.r", normal);
  item(b, 89, "Bottom of Screen", "App|Position app window at bottom of screen", "position.b", normal);

  gui__menuheading(b, 0, "Window", app__hint("Window options"));
  // At most one of these two appears. Minimise, by contrast, stays in the list and is only
  // disabled when it does not apply.
  if (windowitems && normal) item(b, 401, "Maximise", "App|Maximise app window", "win.max", true);
  if (windowitems && !normal) item(b, 402, "Normalise", "App|Normalise app window", "win.nor", true);
  item(b, 400, "Minimise", "App|Minimise app window", "win.min", windowitems && showstate() != '-');
  item(b, 403, "Close", "App|Close app", "win.clo", true);

  gui__menuheading(b, 0, "Additional", "");
  if (app__newinstance())
    item(b, 174, "New App Instance", "App|Launch a new instance of this app", "newinstance", true);
  item(b, 37, "Show App Folder", "App|Show the folder which contains this app", "folder", true);
  gui__menufinish(b);
}

void tbasicsystem::showappmenu(bool windowitems) {
  if (appmenuopen) return;  // a second request while the menu is open
  appmenuopen = true;
  // Declared outside the try block so that the text buffer is freed after an exception as well.
  tstr8* b = nullptr;
  try {
    b = str__new();
    buildappmenu(b, windowitems);
    int32_t value = 0, value2 = gui__nocolor;
    std::string code;
    // The menu seam may have no show entry; then no menu appears and the flag is simply cleared
    // again. The command runs only when show returns true, with the chosen code in code.
    const gui__popupmenuseam& p = gui__popupmenu();
    if (p.show && p.show(this, 0, 1, b, "app.menu", 0, value, code, value2))
      appmenucommand(nullptr, "", value, code, value2);
  } catch (...) {
  }
  if (b) obj__freeandnil(b);
  // Reached after an exception too; otherwise one failed menu would block every later request. The
  // flag is still set while the chosen command runs, so the menu cannot be opened again from
  // inside it.
  appmenuopen = false;
}

// Returns false only for a code that no branch knows. A command that throws still counts as
// handled, since the exception ends here and the function goes on to return true.
bool tbasicsystem::appmenucommand(tobjectex*, const std::string&, int32_t, const std::string& code, int32_t) {
  try {
    // The branches that test k accept any case. Those that test code itself, such as "url.",
    // "win." and "folder", need the exact lower-case spelling the menu uses.
    const std::string k = txt__lower(code);
    if (k == "about") {
      showabout();
    } else if (k == "toggle.ontop" || k == "toggle.touch" || k == "toggle.hint" || k == "toggle.realtimehelp") {
      // Cutting the 7 characters of "toggle." leaves the setting's key: "toggle.ontop" becomes
      // "ontop".
      toggle(k.substr(7));
    } else if (k == "snapshot.program") {
      requestsnapshot();
    } else if (k == "options") {
      showoptions();
    } else if (k == "mixer") {
      gui__runmixer();
    } else if (k == "help") {
      gui__togglehelp();
    } else if (k == "defaultscale") {
      restoredefaultscale();
    } else if (k == "defaults") {
      restoredefaults();
    } else if (code.compare(0, 4, "url.") == 0) {
      gui__openinfourl(code);
    } else if (k.compare(0, 9, "position.") == 0) {
      positionpreset(code);
    } else if (code == "win.max") {
      // The menu offers this only in the normal state, but from any other state the same code
      // returns the window to normal.
      setshowstate(showstate() == 'n' ? '+' : 'n');
    } else if (code == "win.nor") {
      setshowstate('n');
    } else if (code == "win.min") {
      setshowstate('-');
    } else if (code == "win.clo") {
      // Only the main system closes the program; for any other system the code is accepted and
      // nothing happens.
      if (ismain()) gui__closeapp(this);
    } else if (code == "newinstance") {
      // Settings are saved before the second instance is launched, so changes made here are not
      // still waiting when it starts.
      gui__saveallsettings();
      sys__shellopen(io__exepath(), "");
    } else if (code == "folder") {
      std::string folder;
      app__exefolder(false, folder);
      sys__shellopen(folder, "");
    } else {
      return false;
    }
  } catch (...) {
  }
  return true;
}

void tbasicsystem::positionpreset(const std::string& code) {
  try {
    const std::string k = txt__lower(code);
    // Handled ahead of the state test, so the position lock can be switched while the window is
    // maximised or minimised.
    if (k == "position.lt") {
      toggle("lockposition");
      return;
    }
    if (!isnormal()) return;
    tarea w;
    mon__workareaat(monitorindex(), w);
    // Area edges are inclusive, hence the + 1: a work area from 0 to 1039 is 1040 high. Its bottom
    // half then starts at 1039 + 1 - 520 = 520 and ends at 1039. With an odd height both halves
    // round down and one row between them stays uncovered.
    const int32_t width = w.right - w.left + 1, height = w.bottom - w.top + 1;
    // The right and bottom halves end on the work area's last pixel, flush with the edge.
    if (k == "position.t")
      setbounds(w.left, w.top, width, height / 2);
    else if (k == "position.b")
      setbounds(w.left, w.bottom + 1 - height / 2, width, height / 2);
    else if (k == "position.l")
      setbounds(w.left, w.top, width / 2, height);
    else if (k == "position.r")
      setbounds(w.right + 1 - width / 2, w.top, width / 2, height);
  } catch (...) {
  }
}

// Takes the first shown scrolling panel of window kind 1 in control order. On failure window is
// nil, so a caller never keeps an old pointer.
bool tbasicsystem::findmainwindow(tbasiccontrol*& window) {
  window = nullptr;
  for (int32_t i = 0; i < controlcount; ++i) {
    tbasiccontrol* c = controls[i];
    if (c && c->windowkind == 1 && isshownscroll(c)) {
      window = c;
      return true;
    }
  }
  return false;
}

void tbasicsystem::keepwindowinside(tbasiccontrol* window) {
  try {
    // Kind 1 is left out because keeponscreen handles that window by moving the whole system
    // window instead.
    if (!window || window->windowkind == 1) return;
    tarea c;
    clientarea(c);
    const int32_t g = window->borderwidth();
    tbasiccontrol* head = shownheader(window);
    // e is the strip that must stay inside the client area at the sides and the bottom: the border
    // plus 48 pixels. f is the limit at the top. With a header only the border may slip above the
    // edge, so the header stays within reach; without one, a strip as large as e must remain.
    const int32_t e = g + 48, f = head ? g : g + 48;
    int32_t a = window->area.left, b = window->area.top;
    const int32_t wd = window->width(), ht = window->height();
    // With the client area starting at 0, a border of 4 and a width of 300, e is 52. A window at
    // -280 gives -280 + 300 - 52 = -32, which is below 0, so it moves to 0 + 52 - 300 = -248 and
    // its last 52 columns stay in view.
    if (a + wd - e < c.left) a = c.left + e - wd;
    if (c.right < a + e) a = c.right - e;
    if (head) {
      if (b < c.top - f) b = c.top - f;
    } else if (b + ht - f < c.top) {
      b = c.top + f - ht;
    }
    // Tested last, so the bottom limit wins when the client area is too low to satisfy both
    // limits.
    if (c.bottom < b + e) b = c.bottom - e;
    // Nothing is touched unless the position really changed, and the contents are laid out again
    // only when setarea reports success. The size is passed on unchanged.
    if ((a != window->area.left || b != window->area.top) && window->setarea(a, b, wd, ht)) window->relayout();
  } catch (...) {
  }
}

void tbasicsystem::keeponscreen() {
  try {
    // While a mouse button is held the user may be dragging or sizing, and a correction now would
    // pull against the pointer. The next call after the release catches up.
    if (buttondown) return;
    // Moved onto another monitor, or its monitor's room changed, grown past it, or below its least
    // size (a new frame): the window fits its room again.
    if (visible()) {
      tarea r, room;
      windowrect(r);
      roomfor(r, room);
      int32_t lw = 0, lh = 0;
      leastsize(room, lw, lh);
      const int32_t w = r.right - r.left + 1, h = r.bottom - r.top + 1;
      // The least size is enforced only in the normal state, since a window in another state does
      // not have a size the user chose.
      if (!(room == lastroom) || w > room.right - room.left + 1 || h > room.bottom - room.top + 1 ||
          (showstatecode == 'n' && (w < lw || h < lh)))
        keepinroom();
    }
    if (gui__syssettingbool("safearea") || gui__syssettingbool("retainpos")) {
      tarea a;
      mon__allworkarea(a);
      tbasiccontrol* m = nullptr;
      int32_t g = 0, gg = 0;
      if (findmainwindow(m)) {
        // g is the border and gg the border plus any shown header's height. Without a main window
        // both stay 0, and the tests below ask for no strip beyond the window's bare extent.
        g = gg = m->borderwidth();
        if (tbasiccontrol* head = shownheader(m)) gg += head->height();
      }
      tarea r;
      // Read afresh, because keepinroom above may have moved or resized the window.
      windowrect(r);
      int32_t x = r.left, y = r.top;
      const int32_t w = clientwidth;
      // At least gg columns stay inside the area covering all monitors. With gg 40, a width of 800
      // and a left edge of 0, a window at -790 moves to 0 + 40 - 800 = -760. At the top only the
      // border may pass the edge, which keeps the header visible.
      if (x + w - gg < a.left) x = a.left + gg - w;
      if (a.right < x + gg) x = a.right - gg;
      if (y + g < a.top) y = a.top - g;
      if (a.bottom < y + gg) y = a.bottom - gg;
      if (x != r.left || y != r.top) setbounds(x, y, w, clientheight);
    }
    if (stackcount <= 0 && controlcount <= 0) return;
    if (showstate() == 'h') return;
    for (int32_t i = 0; i < controlcount; ++i) {
      tbasiccontrol* c = controls[i];
      // Window kinds 2 to 4 live inside the client area, so they are corrected against it one by
      // one, after the system window has its own final place.
      if (c && c->windowkind >= 2 && c->windowkind <= 4 && isshownscroll(c)) keepwindowinside(c);
    }
  } catch (...) {
  }
}

void tbasicsystem::capturesnapshot() {
  tbasicimage* image = nullptr;
  try {
    // The pixels come from the back buffer, not from the screen, so other programs' windows
    // covering this one do not show up in the picture.
    twinbmp* source = backbuffer();
    if (!source || clientwidth <= 0 || clientheight <= 0) return;
    image = img__new24(clientwidth, clientheight);
    if (!image) return;
    // The area's edges are inclusive while the drawing call takes a width and a height, so the
    // last pixel is at clientwidth - 1.
    const tarea all{0, 0, clientwidth - 1, clientheight - 1};
    img__draw(all, all, 0, 0, clientwidth, clientheight, source, image);
    // The notice comes after the copy is taken and therefore cannot appear in it. The image
    // belongs to this method and is freed below whether or not the clipboard accepted it.
    if (clip__setimage(image))
      shownotice("Snapshot copied to Clipboard", 2);
    else
      showinformation("", "The snapshot could not be copied to the Clipboard");
  } catch (...) {
  }
  if (image) obj__freeandnil(image);
}

// The level counts nested calls, so each beginplain needs its own endplain. It changes before the
// settings are applied, so that they are applied under the new level.
void tbasicsystem::beginplain(bool refresh) {
  ++plainlevel;
  gui__applysettings();
  if (refresh) refreshall();
}

void tbasicsystem::endplain(bool refresh) {
  // The lower bound keeps an unmatched call from pushing the level to -1, which would swallow the
  // next beginplain.
  plainlevel = std::max(plainlevel - 1, 0);
  gui__applysettings();
  if (refresh) refreshall();
}

void tbasicsystem::restoredefaults() {
  try {
    // The question is shown at the raised plain level, before the user has agreed to anything. The
    // inner try block makes sure endplain follows even if the question or the reset throws;
    // otherwise the level would stay raised.
    beginplain(true);
    bool ok = false;
    try {
      ok = queryfull("Restore Defaults",
                     "To restore default settings for appearance, background, font, settings etc, click the "
                     "\"Restore Defaults\" button below or press the \"Enter\" key.",
                     0, 60, 230, 380, "Restore Defaults", "");
      if (ok) {
        gui__usecursor("default", nullptr);
        // The reset happens before endplain, whose applying of the settings and full refresh then
        // work from the restored values.
        gui__setsyssettingstext(nullptr);
      }
    } catch (...) {
    }
    endplain(true);
  } catch (...) {
  }
}

void tbasicsystem::restoredefaultscale() {
  try {
    // 3 is the default scale mode, the same number buildappmenu tests to decide whether this
    // command is enabled; the two must change together. Applying and saving still run when there
    // is no store.
    if (tvars8* store = gui__sysstore()) store->setint("scalemode", 3);
    gui__applysettings();
    gui__savesyssettings();
  } catch (...) {
  }
}

void tbasicsystem::showoptions() {
  try {
    // The Options window is reached through its seam, so without an installed entry the command
    // does nothing.
    if (gui__options().showoptions) gui__options().showoptions(this);
  } catch (...) {
  }
}

void gui__togglehelp() {
  try {
    gui__showhelppanel(gui__syssettingint("help.show") == 0);
  } catch (...) {
  }
}

void gui__openinfourl(const std::string& code) {
  try {
    const std::string url = info(code);
    // The desktop's opener gets the address as one argument, never through a shell.
    if (!url.empty()) sys__shellopen(url, "");
  } catch (...) {
  }
}

void gui__installappmenu() {
  // This seam is built from scratch and replaces the whole placement seam, so both entries are set
  // here.
  gui__placementseam p;
  p.keeponscreen = [](tbasicsystem* s) {
    if (s) s->keeponscreen();
  };
  p.capturesnapshot = [](tbasicsystem* s) {
    if (s) s->capturesnapshot();
  };
  gui__setplacementseam(p);
  // Here the current seam is copied first and only one entry is changed. Starting from an empty
  // one would drop entries installed earlier, such as showoptions.
  gui__optionsseam o = gui__options();
  o.restoredefaults = [](tbasicsystem* s) {
    if (s) s->restoredefaults();
  };
  gui__setoptionsseam(o);
}
