// The Options window, its change handler, the colour-scheme menu and the slider sync.
#include "wendctl/options.h"

#include <algorithm>
#include <map>
#include <vector>

#include "wendctl/choices.h"
#include "wendctl/cols.h"
#include "wendctl/dialogs.h"
#include "wendctl/look.h"
#include "wendctl/menu.h"
#include "wendctl/schemeeditor.h"
#include "wendctl/scroll.h"
#include "wendctl/slider.h"
#include "wendctl/toolbar.h"
#include "wendgui/access.h"
#include "wendgui/backmanager.h"
#include "wendgui/clipboard.h"
#include "wendgui/cursors.h"
#include "wendgui/gui.h"
#include "wendgui/looks.h"
#include "wendgui/menudata.h"
#include "wendgui/pickers.h"
#include "wendgui/seams.h"
#include "wendgui/services.h"
#include "wendgui/syssettings.h"
#include "wendgui/system.h"
#include "wendio/files.h"
#include "wendio/filelist.h"
#include "wendio/scan.h"
#include "wendroot/clock.h"
#include "wendroot/num.h"
#include "wendroot/numtext.h"
#include "wendroot/str.h"
#include "wendroot/str8.h"
#include "wendroot/txt.h"
#include "wendroot/track.h"
#include "wendroot/vars8.h"
#include "wendshell/diag.h"
#include "wendshell/info.h"
#include "wendshell/monitors.h"
#include "wendshell/rootservices.h"
#include "wendshell/storage.h"
#include "wendwin/binder.h"
#include "wendwin2/system.h"

namespace {

// What one window system keeps of its Options window: the references while it is open, and for
// the run the scroll positions and the report lists' rows.
struct optionsstate {
  // True from just before the window is built until its references have been cleared.
  // ctl__showoptions returns at once while it is set, so one window system cannot have two Options
  // windows, and the entry is not erased from g_states meanwhile.
  bool open = false;
  HWND handle = nullptr;  // the window system's native window: never another's within a run
  // Times in milliseconds, on the clock of time__ms64cached, at which optionstimer next does its
  // colour check and its report pass. Opening sets both to the current time, so the first tick
  // does both.
  int64_t duecolor = 0, duereport = 0;
  // Doubles as the sign that the window exists: the timer, the list filling, the sync and the view
  // all stop when it is null. Like the pointers below it, it refers to a control inside the window
  // and has to be dropped before the window is freed.
  tbasicscroll* window = nullptr;
  tbasictoolbar *header = nullptr, *backbar = nullptr;
  tbasicmenu *colorlist = nullptr, *backlist = nullptr, *framelist = nullptr;
  tbasiccols *colorcols = nullptr, *backcols = nullptr;
  tbasicscroll* slidercol = nullptr;
  tbasiccolors* editor = nullptr;
  tbasicset* display = nullptr;
  tbasicscroll *colorpage = nullptr, *fontpage = nullptr, *settingspage = nullptr;
  tbasicmenu *statslist = nullptr, *snooplist = nullptr;
  // framesize and framesize2 both write "bordersize", and sparkle and sparkle2 both write
  // "sparkle"; the first of each pair sits on the Frame page, the second on the Settings page.
  // ctl__syncoptions keeps each pair in step. The two opacity sliders and speed stay null where
  // the monitors cannot show opacity.
  tsimpleint *framesize = nullptr, *framesize2 = nullptr, *sparkle = nullptr, *sparkle2 = nullptr,
             *brightness = nullptr, *focused = nullptr, *unfocused = nullptr, *speed = nullptr;
  // kept for the run
  int32_t fontscroll = 0, settingsscroll = 0;
  int32_t statstop = 0, statsitem = 0, snooptop = 0, snoopitem = 0;
  // The selected rows the timer saw last. A different row makes it refresh the reports at once
  // instead of waiting for duereport.
  int32_t statsseen = -1, snoopseen = -1;
  // First visible rows to restore once the lists know how many rows they show.
  int32_t statspending = -1, snooppending = -1;
  // Whether the background was a custom one at the last tick; a change also brings the report pass
  // forward.
  bool customseen = false;

  // Drops the control pointers and leaves the remembered scroll positions and rows alone. A
  // control pointer added to this struct must be cleared here too, or it would dangle after the
  // window closes.
  void clearreferences() {
    window = nullptr;
    header = backbar = nullptr;
    colorlist = backlist = framelist = nullptr;
    colorcols = backcols = nullptr;
    slidercol = nullptr;
    editor = nullptr;
    display = nullptr;
    colorpage = fontpage = settingspage = nullptr;
    statslist = snooplist = nullptr;
    framesize = framesize2 = sparkle = sparkle2 = brightness = focused = unfocused = speed = nullptr;
  }
};

// A std::map keeps its elements in place when others are added or erased. ctl__showoptions relies
// on that: it holds a reference to its entry for as long as the window runs, while a second window
// system may open its own Options window and change the map.
std::map<tbasicsystem*, optionsstate> g_states;
// Shared by the window systems, unlike the scroll positions in optionsstate: the page left open in
// one is the page first shown in the next. g_colorscroll is shared in the same way.
std::string g_lastpage;
int32_t g_colorscroll = 0;
std::string g_lastschemefile;

// Uses find rather than the index operator, so asking about a window system never creates an entry
// for it. A null system gives null as well, because ctl__showoptions turns null away before it
// adds anything.
optionsstate* stateof(tbasicsystem* s) {
  auto it = g_states.find(s);
  return it == g_states.end() ? nullptr : &it->second;
}

// The result of gui__infovalue is not looked at; a key that yields no text comes back as an empty
// string, which infoint turns into its fallback.
std::string info(const std::string& key) {
  std::string v;
  gui__infovalue(key, v);
  return v;
}

int32_t zoom() { return gui__intscale(); }

// ---- events ----------------------------------------------------------------------------------------------

void changed(void*, tobjectex* sender) {
  // The cast gives null for a sender that is not a control, and the event is then dropped. The
  // last argument tells ctl__optionsevent that this is a plain change, which by itself never opens
  // the font list.
  auto* c = dynamic_cast<tbasiccontrol*>(sender);
  if (c) ctl__optionsevent(c->system, c, "", false);
}
// Bound as onselected on the font name choosers, beside the usual onclick. Passing true is what
// lets ctl__optionsevent open the font list when "Custom" is picked a second time.
void reselected(void*, tobjectex* sender) {
  auto* c = dynamic_cast<tbasiccontrol*>(sender);
  if (c) ctl__optionsevent(c->system, c, "", true);
}
// Runs when the popup of the colour list closes. The fixed code makes ctl__optionsevent open the
// scheme menu, whatever the control itself holds.
void menuclosed(void*, tobjectex* sender) {
  auto* c = dynamic_cast<tbasiccontrol*>(sender);
  if (c) ctl__optionsevent(c->system, c, "options.menu", false);
}
void optionstimer(void*, tobjectex* sender);

const tnotifyevent onchanged = tnotifyevent::bindfn<&changed>();

// The setting a control writes: its value name.
void wire(tbasiccontrol* c, const std::string& setting, const std::string& tint, int32_t indent) {
  // The value name is what ctl__optionsevent reads to decide where to store the new value. A
  // tbasicset gets an empty one, because each of its options carries its own setting name.
  if (!c) return;
  c->valuename = setting;
  c->tintname = tint;
  c->indent = indent;
  c->onclick = onchanged;
}

// Each item is caption, value and an optional hint, so an item needs at least two strings.
// "writes" names the setting the change handler stores to, while "shows" goes to setallex as the
// value to display; they differ for the font names, which write "fontname" but show "fontnameraw".
tbasicsel* newchoices(tbasiccontrol* parent, const std::string& caption, const std::string& hint,
                      const std::string& writes, const std::string& shows, int32_t perrow, const std::string& tint,
                      int32_t indent, const std::vector<std::vector<std::string>>& items, bool clickfires = false) {
  auto* s = new tbasicsel();
  s->createwith(parent);
  s->caption = caption;
  s->showcaption = !caption.empty();
  s->hint = hint;
  for (const auto& it : items) s->additem(it[0], it[1], it.size() > 2 ? it[2] : std::string());
  s->setallex(0, 0, perrow, shows);
  s->clickfires = clickfires;
  // Wired last, so onclick is not yet bound to the change handler while the items and the
  // displayed value are being set up.
  wire(s, writes, tint, indent);
  return s;
}

// The same setting name goes to the slider's range setup and, through wire, to the change handler,
// so what is shown and what is stored stay tied together.
tsimpleint* newslider(tbasiccontrol* parent, const std::string& caption, const std::string& setting, int32_t lo,
                      int32_t hi, int32_t def, const std::string& hint, const std::string& tint, int32_t indent) {
  auto* s = new tsimpleint();
  s->createwith(parent);
  s->caption = caption;
  s->defaulthint = s->sliderhint = hint;
  s->tintname = tint;
  s->setrangeex(lo, hi, def, def, setting);
  wire(s, setting, tint, indent);
  return s;
}

// Gives the fallback when there is no text for the key, otherwise the text as a number. With no
// "bordersize" value, for example, infoint("bordersize", 7) gives 7; with the text "12" it gives
// 12.
int32_t infoint(const std::string& key, int32_t fallback) {
  const std::string v = info(key);
  return v.empty() ? fallback : num__texttoint(v);
}

tbasicmenu* newlist(tbasiccontrol* parent, const std::string& hint, const std::string& setting, int32_t rows) {
  auto* m = new tbasicmenu();
  m->create(parent);
  m->hint = hint;
  m->maxrows = rows;
  m->closeonclick = false;
  m->setliststyle();
  // The value name is where ctl__optionsevent stores the code of the clicked row, and the linked
  // setting carries the same name. A list for another setting also needs its name added to the
  // check in that handler, or clicks on it store nothing.
  m->valuename = setting;
  m->linkedsetting = setting;
  m->linkon = true;
  m->onlistclick = onchanged;
  // At least that many rows; the page or column gives the list the rest of its height.
  m->autoheight_ = true;
  return m;
}

// ---- pages -----------------------------------------------------------------------------------------------

void buildcolorpage(optionsstate& st, tbasicscroll* page) {
  st.colorpage = page;
  tbasiccols* cols = page->cols();
  st.colorcols = cols;
  tbasicscroll* c0 = cols->colbysize(0, 50, false);
  tbasicscroll* c1 = cols->colbysize(1, 50, true);
  st.colorlist = newlist(c0, "Select color scheme", "colorname", 8);
  st.colorlist->popupallowed = true;
  // Closing the list's popup leads through menuclosed to the scheme menu, the same menu the header
  // button opens.
  st.colorlist->onpopupclosed = tnotifyevent::bindfn<&menuclosed>();
  auto* e = new tbasiccolors();
  e->createwith(c1);
  e->buildlist();
  st.editor = e;
  // The editor column starts hidden. The first tick of optionstimer shows it if the current scheme
  // can be edited, so nothing here has to know which scheme is in use.
  cols->setcolvisible(1, false);
}

void buildbackgroundpage(optionsstate& st, tbasicscroll* page) {
  tbasiccols* cols = page->cols();
  st.backcols = cols;
  tbasicscroll* c0 = cols->colbysize(0, 50, true);
  tbasicscroll* c1 = cols->colbysize(1, 50, true);
  st.slidercol = c1;
  st.backlist = newlist(c0, "Select background", "backname", 4);
  auto* bar = new tbasictoolbar();
  bar->create(c1);
  bar->addbutton("File", 7, 3, "options.backfile",
                 app__hint("Custom Background | Select a custom background image from disk and apply"));
  bar->addbutton("Paste", 12, 3, "options.backpaste",
                 app__hint("Custom Background | Paste a custom background image from Clipboard and apply"));
  bar->addbutton("Clear", 14, 3, "options.backclear",
                 app__hint("Custom Background | Clear custom background image and apply"));
  bar->onbuttonclick = onchanged;
  // Hidden until ctl__optionsevent finds a background name that begins with "custom";
  // ctl__showoptions calls it once before the window runs. The timer separately enables and shows
  // the single buttons.
  bar->setvisible(false);
  st.backbar = bar;
  // Without a background manager the page still gets its list and button bar, but no sliders.
  tbackgroundmanager* m = gui__backgroundof(page->system);
  if (m) {
    // The manager creates each slider and may give none for a name, in which case that one is left
    // out. Their order on the page is the order of these names.
    for (const char* v : {"strength", "colorise", "speed", "hstep", "hwobble", "vstep", "vwobble", "fstep", "fwobble",
                          "crate"})
      if (tbasiccontrol* sl = m->newslider(c1, v)) sl->indent = 7 * zoom();
    m->syncsliders(c1);
  }
}

// Both sliders have a twin on the Settings page with the same setting, range and fallback. Change
// one and its twin must change with it, or the two would show different limits for one value.
void buildframepage(optionsstate& st, tbasicscroll* page) {
  st.framelist = newlist(page, "Select frame", "framename", 4);
  tbasicscroll* bottom = page->bottompanel();
  st.sparkle = newslider(bottom, "Sparkle", "sparkle", 0, 20, infoint("sparkle", 7), app__hint("Adjust Sparkle"), "",
                         5 * zoom());
  st.framesize = newslider(bottom, "Size", "bordersize", 0, 72, infoint("bordersize", 7),
                           app__hint("Adjust Frame Size"), "", 0);
}

// Each of the two lists is built on its first use and kept for the run, so the returned reference
// stays valid. They differ in the hint of the last item.
const std::vector<std::vector<std::string>>& fontlist(bool second) {
  static std::vector<std::vector<std::string>> one, two;
  std::vector<std::vector<std::string>>& l = second ? two : one;
  if (l.empty()) {
    for (const char* f : {"Arial", "MS Sans Serif", "Times New Roman", "Courier New", "System", "Segoe UI", "Tahoma",
                          "Verdana", "@MS Gothic", "DejaVu Sans", "DejaVu Serif", "Consolas", "Lucida Console"})
      l.push_back({f, f, "Select font name"});
    // "*" is the value ctl__optionsevent recognises as Custom; the other items use the font name
    // as both caption and value.
    l.push_back({"Custom", "*",
                 second ? "Select font name"
                        : "Select once to use custom font.  Select again to choose font from list of available fonts"});
  }
  return l;
}

void buildfontpage(optionsstate& st, tbasicscroll* page) {
  st.fontpage = page;
  const int32_t ind = 10 * zoom();
  // The order must match the table in ctl__fontsizepoints, because the handler stores points
  // looked up by row number and does not read these strings. Inserting a size here alone would
  // make the rows after it store the wrong size.
  std::vector<std::vector<std::string>> sizes;
  for (const char* n : {"6", "7", "8", "9", "10", "11", "12", "14", "16", "22", "24"})
    sizes.push_back({n, n, std::string(n) + "pt"});
  newchoices(page, "Font Size", "", "fontsize", "fontsize", 5, "green", ind, sizes);
  tbasicsel* name = newchoices(page, "Font Name", "", "fontname", "fontnameraw", 4, "green", ind, fontlist(false));
  // Added to the onclick that newchoices has set, so a pick can reach the handler by two routes.
  // For a named font both store the same name; for "*" only this route can open the font list.
  name->onselected = tnotifyevent::bindfn<&reselected>();
  // For a plain chooser like this one the handler stores the row number, not the value string. The
  // values therefore have to count up from 0 in row order: "High" is row 3 and has the value "3".
  newchoices(page, "Font Feathering", "", "fontfeather", "fontfeather", 0, "yellow", ind,
             {{"Off", "0", "No font feathering"},
              {"Low", "1", "Subtle font feathering"},
              {"Medium", "2", "Additional font feathering"},
              {"High", "3", "Significant font feathering"},
              {"Ultra", "4", "Extreme font feathering"}});
  // Read once, while the page is built, so switching the second font on or off shows here at the
  // next opening.
  if (num__texttobool(info("font2.use"))) {
    tbasicsel* name2 =
        newchoices(page, "Font Name 2 - Text Entry", "", "fontname2", "fontnameraw2", 4, "blue", ind, fontlist(true));
    name2->onselected = tnotifyevent::bindfn<&reselected>();
    newchoices(page, "Font Size 2 - Text Entry", "", "fontsize2", "fontsize2", 5, "blue", ind, sizes);
  }
}

void buildsettingspage(optionsstate& st, tbasicscroll* page) {
  st.settingspage = page;
  const int32_t ind = 10 * zoom();
  // 1. App links.
  auto* links = new tbasicset();
  links->createwith(page);
  links->caption = "App Links";
  links->setoptionex(0, "Start button link", "startlink",
                     "App Link | Create and maintain a link to this app on your Start button/menu | Un-select to "
                     "remove the link",
                     false, "startlink");
  links->setoptionex(1, "Desktop link", "desktoplink",
                     "App Link | Create and maintain a link to this app on your Desktop | Un-select to remove the link",
                     false, "desktoplink");
  links->setoptionex(2, "Automatic Startup link", "startuplink",
                     "App Link | Create and maintain a link to automatically start the app | Un-select to remove the "
                     "link",
                     false, "startuplink");
  links->tiesactive = true;
  // The empty setting name is deliberate: the handler walks the options of a set and stores each
  // one under its own name.
  wire(links, "", "red", ind);
  // 2. Start style.
  newchoices(page, "Start Style", "", "startstyle", "startstyle", 4, "green", ind,
             {{"Normal", "0", "Start Style | Start app normally (as a window - default)"},
              {"Minimised", "1", "Start Style | Start app minimised (hidden from view)"},
              {"Maximised", "2", "Start Style | Start app maximised (expand to use most of screen)"},
              {"Fullscreen", "3", "Start Style | Start app fullscreen"}});
  // 3. Scale.
  std::vector<std::vector<std::string>> scales;
  // Row number and mode number are the same by construction, which the handler depends on when it
  // stores the row as "scalemode".
  for (int32_t i = 0; i <= 7; ++i) {
    std::string caption, hint;
    gui__scalemodename(i, caption);
    gui__scalemodehint(i, hint);
    scales.push_back({caption, std::to_string(i), hint});
  }
  newchoices(page, "Scale", "Scale|Set app scale", "scalemode", "scalemode", 8, "yellow", ind, scales, true);
  // 4. Display.
  auto* d = new tbasicset();
  d->createwith(page);
  d->caption = "Display";
  // The setting read and the setting written are listed separately because they can differ:
  // "Realtime Help" shows "help" but writes "realtimehelp". The order here is shows before writes,
  // whereas setoptionex takes the written name first.
  const struct {
    const char *caption, *shows, *writes, *hint;
  } opts[] = {
      {"Show Splash", "splash", "splash", "Display | Display an artistic splash screen on app start"},
      {"Round Corners", "round", "round", "Display | Round corners for windows and controls"},
      {"Monochromatic Images", "modern", "modern", "Display | Use high-contrast, color-adaptive, monochromatic images"},
      {"Soft Close", "softclose", "softclose", "Display | Click outside dialog window to close"},
      {"Safe Area", "safearea", "safearea", "Display | Ensure main app window is always visible on screen"},
      {"Multi-Monitor", "multimonitor", "multimonitor",
       "Display | Span multiple monitors when maximised or in fullscreen mode"},
      {"Hints", "hint", "hint", "Display | Display an information popup bubble for the current control"},
      {"Realtime Help", "help", "realtimehelp",
       "Display | Scroll help information across the top of the current window or menu"},
      {"Double Clicks", "doubleclicks", "doubleclicks", "Display | Use traditional double clicks and taps"},
      {"Touch", "touch", "touch", "Display | Enlarge controls that are unconfortably small for touch access"},
      {"Economy", "ecomode", "ecomode",
       "Display | Reduce paint cycles and CPU usage during long periods of idleness | 2 fps when idle for 10min+ | 1 "
       "fps when idle for 30min+"},
      {"On Top", "ontop", "ontop", "Display | Set the app above all other windows"},
      {"Emboss Text", "emboss", "emboss",
       "Emboss Text | Emboss important GUI text.  Text appears clearer over a larger range of background colors and "
       "shades, making it easier to read."},
      {"Color Contrast", "specialcolors", "specialcolors",
       "Color Contrast | Color contrast important settings and input areas"},
      {"Center Title", "headcenter", "headcenter", "Window Title | Center name in window header"},
      {"Frame Maximised", "framemax", "framemax",
       "Display | Show app frame when maximised | The frame is always hidden during fullscreen mode"},
      {"Safe Background", "safestrength", "safestrength",
       "Safe Background Strength|Limit how much the background image can show through"},
      {"32bit Graphics", "32bit", "32bit",
       "Display | 32bit graphics is standard for best performance | Un-select to cater for old computers"},
      {"Retain Pos / Size", "retainpos", "retainpos", "Retain Pos / Size|Window position and size for next start"},
  };
  int32_t n = 0;
  // The options are numbered without gaps from 0. The handler stops at the first empty caption, so
  // a gap or an option without a caption would keep the later ones from being stored; it also goes
  // no further than ctl__cellcount.
  for (const auto& o : opts) d->setoptionex(n++, o.caption, o.writes, o.hint, false, o.shows);
  d->setcolumns(5);
  d->tiesactive = true;
  wire(d, "", "green", ind);
  st.display = d;
  // 5. Brightness and toolbar alignment.
  {
    auto* cols = new tbasiccols();
    cols->create(page);
    cols->indent = ind;
    cols->setautoheight();
    st.brightness = newslider(cols->colbysize(0, 50, false), "Brightness", "brightness", 60, 130, 100,
                              "Brightness | Adjust brightness from 60 (darker) to 130 (brighter)", "green", 0);
    newchoices(cols->colbysize(1, 50, false), "Toolbar Alignment", "Window toolbar alignment", "headalign",
               "headalign", 3, "green", 0,
               {{"Left", "0", "Window Toolbar | Left align toolbar links"},
                {"Center", "1", "Window Toolbar | Center toolbar links"},
                {"Right", "2", "Window Toolbar | Right align toolbar links"}},
               true);
  }
  // 6. Cursor.
  {
    const std::string builtin = "Built in Cursor | A built-in, static, scalable mouse pointer in ";
    std::vector<std::vector<std::string>> cursors = {
        {"Default", "default", "Cursor | Use the default mouse pointer"},
        {"Adaptive - Hover", "!hover", "Adaptive Cursor | A mouse pointer that color harmonises to the app's color scheme"},
        {"Adaptive - Title", "!title", "Adaptive Cursor | A mouse pointer that color harmonises to the app's color scheme"}};
    // The value is the colour name in lower case, "Red" giving "red". The cursor chooser hands
    // this name to gui__usecursor, so unlike the plain choosers its order can change freely.
    for (const char* c : {"Red", "Orange", "Pink", "Yellow", "Purple", "Aqua", "Blue", "Green", "Grey", "Black", "White"})
      cursors.push_back({c, txt__lower(c), builtin + c});
    cursors.push_back({"Custom", "custom",
                       "Custom Cursor | User definable mouse pointer. Select to use, and select again to choose a new "
                       "cursor."});
    // The final true sets clickfires. The handler has a case of its own for a click on "Custom"
    // when it is already the current cursor, and asks for a new cursor file then.
    newchoices(page, "Cursor", "", "cursorname", "cursorname", 5, "blue", ind, cursors, true);
  }
  // 7. Opacity, where the monitors can show it.
  if (mon__canopacity()) {
    auto* cols = new tbasiccols();
    cols->create(page);
    cols->indent = ind;
    cols->setautoheight();
    // The fallback is read from "unfocused.opacity", with a dot, while the slider writes
    // "unfocusedopacity", without one. The other two sliders of this row follow the same pattern,
    // so the two spellings are not interchangeable.
    st.unfocused = newslider(cols->col(0, 50, false), "Unfocused Opacity", "unfocusedopacity", 30, 255,
                             infoint("unfocused.opacity", 255),
                             "Unfocused Opacity | Set app opacity when not focused 30-255 | 30=App mostly transparent | "
                             "255=App fully opaque (completely visible)",
                             "green", 2 * zoom());
    st.speed = newslider(cols->col(1, 42, false), "Speed", "opacityspeed", 1, 10, infoint("opacity.speed", 5),
                         "Opacity Transition Speed | The speed by which to switch opacity between focused and "
                         "unfocused | Speed range 1-10 | 1=Slowest | 10=Fastest",
                         "green", 2 * zoom());
    st.focused = newslider(cols->col(2, 50, false), "Focused Opacity", "focusedopacity", 50, 255,
                           infoint("focused.opacity", 255),
                           "Focused Opacity | Set app opacity when focused 50-255 | 50=App semi-transparent | 255=App "
                           "fully opaque (completely visible)",
                           "green", 2 * zoom());
  }
  // 8. Frame size, sparkle and scroll bar size.
  {
    auto* cols = new tbasiccols();
    cols->create(page);
    cols->indent = ind;
    cols->setautoheight();
    // Twin of the Size slider on the Frame page. Keeping both pointers lets ctl__syncoptions move
    // one after the other has been used and put the same size note on both.
    st.framesize2 = newslider(cols->col(0, 50, false), "Frame Size", "bordersize", 0, 72, infoint("bordersize", 7),
                              "Frame Size | The app's frame size can be adjust from 0 (none) to 72 (large)", "green", 0);
    st.sparkle2 = newslider(cols->col(1, 42, false), "Frame Sparkle", "sparkle", 0, 20, infoint("sparkle", 7),
                            "Frame Sparkle | Set the intensity of the random texture in the frame and window header | "
                            "A range of 0 (off) to 20 (intense) is supported",
                            "green", 0);
    // No pointer is kept for this slider, so ctl__syncoptions does not touch it.
    newslider(cols->col(2, 50, false), "Scrollbar Size", "scrollsize", 5, 72, 20,
              "Scrollbar Size | Set the width or height of all scrollbars | Supports a range of 5 (thin/short) to 72 "
              "(wide/tall)",
              "green", 0);
  }
  // 9. Accessibility (when the bridge is built in) and the compatibility mode (unless packaged).
  const bool access = gui__accessibilitysupport, wine = !app__ispackaged();
  // With neither chooser to show, no empty row of columns is added to the page.
  if (access || wine) {
    auto* cols = new tbasiccols();
    cols->create(page);
    cols->indent = ind;
    cols->setautoheight();
    // Columns are handed out in the order the choosers are made, so the compatibility chooser
    // takes column 0 when it stands alone and column 1 beside the accessibility one.
    int32_t next = 0;
    if (access) {
      tbasicsel* a = newchoices(
          cols->colbysize(next++, 50, false), "", "Accessibility", "accessibility", "accessibility", 0, "red", 0,
          {{"Automatic", "0", "Accessibility | Automatically engage accessibility support when requested, i.e. by a screen reader"},
           {"Enable", "1", "Accessibility | Manually engage accessibility support"},
           {"Auto Hide", "2",
            "Accessibility | Manually engage accessibility support and automatically hide keyboard indicators after a "
            "short period of inactivity"},
           {"Disable", "3", "Accessibility | Disable accessibility support"}});
      // newchoices switched the caption off because it was given an empty one, so it has to be
      // switched on again here. The compatibility chooser below needs the same.
      a->showcaption = true;
      a->accessstatus = true;
      a->showaccessstatus();
    }
    if (wine) {
      const std::string hint =
          "Wine Compatibility | Allows for some operations to be specifically tweaked for operation on Linux and Mac. "
          "| One such operation is volume handling. | More about Wine at www.winehq.org. | Detection of Wine is based "
          "on the presence of drive \"Z:\\\".";
      tbasicsel* w = newchoices(cols->colbysize(next++, 50, false), "", hint, "winemode", "winemode", 0, "red", 0,
                                {{"Automatic", "0", "Wine Compatibility | Automatically detect and engage Wine support"},
                                 {"Enable", "1", "Wine Compatibility | Forceably engage Wine support"},
                                 {"Disable", "2", "Wine Compatibility | Disable Wine support"}});
      w->showcaption = true;
      w->seticon(84);
      w->winestatus = true;
      w->showwinestatus();
    }
  }
}

// The report lists' rows.
bool statsrow(void*, tobjectex*, int32_t n, tlistitem& it) {
  int32_t count = 0;
  bool heading = false;
  std::string c4, c3, c2, c1;
  // The texts come back with the last column first, hence the reversed names: c1, the last
  // argument, is the row's name.
  track__reportrow(n, false, count, heading, c4, c3, c2, c1);
  it.columns = "L200;R150;R150;R150;";
  // The name first, in the wide left column, then the values right-aligned.
  it.caption = c1 + "\t" + c2 + "\t" + c3 + "\t" + c4;
  it.image = 0;
  it.enabled = true;
  return true;
}

bool snooprow(void*, tobjectex*, int32_t n, tlistitem& it) {
  std::string name, status, calls, spare;
  bool heading = false;
  // A row the report no longer has is shown blank rather than refused. That can happen when the
  // report shrinks, until the timer has given the list its new count.
  if (win__reportrow(n, name, status, heading, spare, calls))
    it.caption = name + "\t" + status + "\t" + calls;
  else
    it.caption.clear();
  it.columns = "L260;L170;R150;";
  it.image = 0;
  it.enabled = true;
  return true;
}

tbasicmenu* newreport(tbasicscroll* page, const std::string& hint, int32_t count,
                      bool (*provider)(void*, tobjectex*, int32_t, tlistitem&)) {
  auto* m = new tbasicmenu();
  m->create(page);
  m->hint = hint;
  m->closeonclick = false;
  // The handler is a template argument, so the pointer passed in cannot be bound directly and is
  // only compared. Anything other than statsrow gets snooprow; a third report needs its own case
  // here.
  m->ongetitem = provider == &statsrow ? tgetitemevent::bindfn<&statsrow>() : tgetitemevent::bindfn<&snooprow>();
  // The list holds only a count and asks the provider for the text of a row when it needs it. The
  // count must follow the report: the timer renews it for the Snoop list, while the Stats list
  // keeps the one from opening.
  m->setvirtuallist(count);
  m->setvirtualpanel();
  // At least a few rows; the page gives the list the rest of its height.
  m->maxrows = 4;
  m->autoheight_ = true;
  return m;
}

// ---- list filling ----------------------------------------------------------------------------------------

void listitem(tstr8* b, int32_t image, const std::string& caption, const std::string& code, const std::string& hint) {
  // Takes the code before the hint, while gui__menuitemvalue wants the hint first. Swapping them
  // would store hints as settings.
  gui__menuitemvalue(b, image, caption, hint, code, 100, true);
}

// Rebuilds the whole list each time, unlike the background and frame lists, because the saved
// schemes come from a folder whose files can change while the window is open.
void fillcolorlist(optionsstate& st) {
  if (!st.colorlist) return;
  tstr8* b = str__new();
  try {
    gui__menustart(b);
    const std::string hint = app__hint("Select color scheme");
    // Counts the rows added so far, headings included, so that each numberfrom value is the row
    // just after its heading. With three schemes besides Default, the first heading is row 0 and
    // numberfrom is 1, "Paste and Use" is row 5, the Custom heading row 6 and numberfrom2 is 7;
    // the ten slots end at row 16, the Saved heading is row 17 and numberfrom3 is 18.
    int32_t index = 0;
    gui__menuheading(b, 0, "Built-In", "");
    ++index;
    st.colorlist->numberfrom = index;
    // The leading "?" marks a scheme that is not a saved file; editablescheme tells the kinds
    // apart by it.
    listitem(b, 38, "Default", "?Default", hint);
    ++index;
    std::vector<std::string> names;
    for (int32_t i = 0; i < color__schemecount(); ++i) {
      std::string n;
      // Default is left out here because it has already been added by hand at the top; otherwise
      // it would appear twice.
      if (color__schemename(i, n) && !n.empty() && !txt__equalnocase(n, "Default")) names.push_back(n);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      return txt__lower(a) < txt__lower(b);
    });
    for (const std::string& n : names) {
      listitem(b, 38, n, "?" + n, hint);
      ++index;
    }
    listitem(b, 38, "Paste and Use", "?paste_and_use", hint);
    ++index;
    gui__menuheading(b, 0, "Custom", "");
    ++index;
    st.colorlist->numberfrom2 = index;
    for (int32_t i = 0; i < 10; ++i) {
      // Captions count from 1 and codes from 0, so "Custom 1" stores "?custom0" and "Custom 10"
      // stores "?custom9".
      listitem(b, 38, "Custom " + std::to_string(i + 1), "?custom" + std::to_string(i), hint);
      ++index;
    }
    gui__menuheading(b, 0, "Saved", "");
    ++index;
    st.colorlist->numberfrom3 = index;
    std::string folder;
    app__schemesfolder(false, folder);
    tstr8* table = str__new();
    if (io__listfolderfiles(table, 0, folder, "*.ycs", "", false, false, true) && table) {
      int32_t crumbs = 0, folders = 0, files = 0, total = 0;
      io__filelistinfo(table, crumbs, folders, files, total);
      for (int32_t i = 0; i < total; ++i) {
        int32_t kind = 0, value = 0;
        int64_t size = 0;
        std::string name, text;
        if (!io__filelistget(table, i, kind, value, size, name, text)) continue;
        // The extension is checked again before it is cut off, and the length test comes first
        // because substr would throw on a name shorter than four characters. "Sea.ycs" becomes
        // "Sea"; a file called just ".ycs" becomes empty and is skipped below.
        if (name.size() < 4 || !txt__equalnocase(name.substr(name.size() - 4), ".ycs")) continue;
        name.resize(name.size() - 4);
        // Saved schemes use the bare name as their code, without "?", which is also what makes
        // them editable.
        if (!name.empty()) listitem(b, 38, name, name, hint);
      }
    }
    if (table) obj__freeandnil(table);
    gui__menufinish(b);
    st.colorlist->setitems(b);
    // Has to follow setitems, so that the row of the current setting is looked for among the new
    // rows.
    st.colorlist->syncsetting();
  } catch (...) {
  }
  // Stands after the catch so the buffer is freed whether or not the filling threw.
  obj__freeandnil(b);
}

void fillbacklist(optionsstate& st, tbasicsystem* s) {
  if (!st.backlist) return;
  // The rows are built once per window, while the list is still empty. Later calls only bring the
  // selection and the second column up to date, so a background added while the window is open is
  // not listed until the next opening.
  if (st.backlist->count <= 0) {
    tstr8* b = str__new();
    try {
      gui__menustart(b);
      const std::string hint = app__hint("Select background");
      int32_t index = 0;
      gui__menuheading(b, 0, "Built-In", "");
      ++index;
      st.backlist->numberfrom = index;
      listitem(b, 123, "Default", "Default", hint);
      listitem(b, 123, "None", "None", hint);
      index += 2;
      tbackgroundmanager* m = gui__backgroundof(s);
      std::vector<std::string> builtin, custom;
      if (m) {
        for (int32_t i = 0; i < m->count(); ++i) {
          std::string n;
          m->name(i, n);
          if (n.empty()) continue;
          // Tested before the names are compared, so a custom background goes under Custom
          // whatever it is called. Empty names have already been passed over, and "none" and
          // "default" were added by hand above.
          if (m->iscustomindex(i))
            custom.push_back(n);
          else if (!txt__equalnocase(n, "none") && !txt__equalnocase(n, "default"))
            builtin.push_back(n);
        }
      }
      // Only the built-in names are sorted; the custom ones keep the manager's order.
      std::sort(builtin.begin(), builtin.end(),
                [](const std::string& a, const std::string& b) { return txt__lower(a) < txt__lower(b); });
      for (const std::string& n : builtin) {
        listitem(b, 123, n, n, hint);
        ++index;
      }
      if (m && m->count() > 0) {
        gui__menuheading(b, 0, "Custom", "");
        ++index;
        // With five built-in backgrounds the first heading is row 0, Default and None are rows 1
        // and 2, the five are rows 3 to 7, the Custom heading is row 8, and this becomes 9.
        // Nothing after it needs the count, so the custom rows do not advance it.
        st.backlist->numberfrom2 = index;
        for (const std::string& n : custom) listitem(b, 123, n, n, hint);
      }
      gui__menufinish(b);
      st.backlist->setitems(b);
    } catch (...) {
    }
    obj__freeandnil(b);
  }
  st.backlist->syncsetting();
  tbackgroundmanager* m = gui__backgroundof(s);
  // The slider column is shown when the background has values to adjust or is a custom one, which
  // needs the column for its button bar. ctl__syncoptions applies the same rule after a change, so
  // keep the two alike.
  if (st.backcols && m) st.backcols->setcolvisible(1, m->hasvalues() || m->iscustom());
}

// Built once per window like the background list. Default comes first and the rest follow in
// alphabetical order regardless of case; with no headings, the numbering starts at row 0.
void fillframelist(optionsstate& st) {
  if (!st.framelist) return;
  if (st.framelist->count <= 0) {
    tstr8* b = str__new();
    try {
      gui__menustart(b);
      const std::string hint = app__hint("Select frame");
      listitem(b, 85, "Default", "Default", hint);
      std::vector<std::string> names;
      for (int32_t i = 0; i < gui__framestylecount(); ++i) {
        std::string n, recipe;
        if (gui__framestyle(i, n, recipe) && !n.empty() && !txt__equalnocase(n, "default")) names.push_back(n);
      }
      std::sort(names.begin(), names.end(),
                [](const std::string& a, const std::string& b) { return txt__lower(a) < txt__lower(b); });
      for (const std::string& n : names) listitem(b, 85, n, n, hint);
      gui__menufinish(b);
      st.framelist->numberfrom = 0;
      st.framelist->setitems(b);
    } catch (...) {
    }
    obj__freeandnil(b);
  }
  st.framelist->syncsetting();
}

// True for the custom slots, for saved schemes and for an empty name: "?custom3" and "Sea" can be
// edited, "?Default" cannot. The empty test comes before l[0] so that the first character is read
// only when there is one.
bool editablescheme(const std::string& name) {
  const std::string l = txt__lower(name);
  return l.compare(0, 7, "?custom") == 0 || l.empty() || l[0] != '?';
}

// ---- the timer -------------------------------------------------------------------------------------------

void optionstimer(void*, tobjectex* sender) {
  try {
    auto* w = dynamic_cast<tbasiccontrol*>(sender);
    tbasicsystem* s = w ? w->system : nullptr;
    // A tick can arrive with no state or with the references already cleared, for instance while
    // the window is being freed; it then does nothing.
    optionsstate* st = stateof(s);
    if (!st || !st->window) return;
    const int64_t now = time__ms64cached();
    if (now >= st->duecolor) {
      // Checked about ten times a second instead of on each click, so the column also follows a
      // scheme that was changed elsewhere.
      if (st->colorcols) st->colorcols->setcolvisible(1, editablescheme(gui__syssetting("colorname")));
      st->duecolor = now + 100;
    }
    // The remembered first rows, once the lists have been laid out.
    for (auto [list, pending] : {std::pair{st->statslist, &st->statspending}, std::pair{st->snooplist, &st->snooppending}})
      if (list && *pending >= 0 && list->pagerows() > 0 && list->maxtop() >= *pending) {
        // The wanted row is set only once the list can scroll that far. If the row was 40 and the
        // list can so far reach only 25, the request stays pending and is tried again on each
        // tick; after it succeeds, -1 keeps the timer from fighting the user's own scrolling.
        list->settopindex(*pending);
        *pending = -1;
      }
    // Any change noticed below brings the report pass forward; without one it runs every 500
    // milliseconds.
    bool look = false;
    if (st->statslist && st->statslist->itemindex != st->statsseen) {
      st->statsseen = st->statslist->itemindex;
      look = true;
    }
    if (st->snooplist && st->snooplist->itemindex != st->snoopseen) {
      st->snoopseen = st->snooplist->itemindex;
      look = true;
    }
    tbackgroundmanager* m = gui__backgroundof(s);
    // False when there is no manager, so m is not null wherever custom is true. The Clear button's
    // test below depends on that.
    const bool custom = m && m->iscustom();
    if (custom != st->customseen) {
      st->customseen = custom;
      look = true;
    }
    if (now >= st->duereport || look) {
      if (st->backbar) {
        st->backbar->setbuttonenabled("options.backfile", custom);
        st->backbar->setbuttonenabled("options.backpaste", custom);
        st->backbar->setbuttonenabled("options.backclear", custom && m->hascustomfile());
        for (const char* code : {"options.backfile", "options.backpaste", "options.backclear"})
          st->backbar->setbuttonvisible(code, custom);
      }
      if (st->statslist) st->statslist->repaint();
      if (st->snooplist) {
        const int32_t rows = win__reportrowcount();
        // Set only when the number differs, so an unchanged report is just repainted.
        if (rows != st->snooplist->count) st->snooplist->setcount(rows);
        st->snooplist->repaint();
      }
      st->duereport = now + 500;
    }
  } catch (...) {
  }
}

}  // namespace

// ---- opening ---------------------------------------------------------------------------------------------

void ctl__showoptions(tbasicsystem* s) {
  if (!s) return;
  // The states of window systems that are gone go too: a system made later at the same address
  // starts afresh.
  std::erase_if(g_states, [s](const auto& e) {
    tbasicsystem* live = nullptr;
    // An open entry must stay: the ctl__showoptions call that runs its window still holds a
    // reference to it.
    if (e.second.open) return false;
    // For the window system being opened, the handle alone decides, since s is known to be live.
    // Another entry goes when its handle no longer leads to a window system, or leads to one at a
    // different address.
    if (e.first == s) return e.second.handle != s->handle;
    return !gui__systemofhandle(e.second.handle, live) || live != e.first;
  });
  // Creates the entry on the first opening and finds the old one afterwards, with its remembered
  // rows and scroll positions.
  optionsstate& st = g_states[s];
  st.handle = s->handle;
  if (st.open) return;
  st.open = true;
  // Declared outside the try block so that the catch at the end can still free a half-built
  // window.
  tbasicscroll* w = nullptr;
  try {
    // Remembers the focused control without assuming it will survive the dialog; alive() is asked
    // again each time it is needed. It must be taken before newdialog, as must the active window
    // below.
    tcontrolhold focused(s->focused());
    const int32_t active = s->activewindow;
    st.duecolor = st.duereport = time__ms64cached();
    int32_t width = 0, height = 0;
    gui__dialogsizemin(800, 750, 580, 350, width, height);
    // Room for the frame on both sides, so the inside keeps the size asked for: a frame of 7 adds
    // 14 to the width and 14 to the height.
    width += 2 * gui__framesizeapplied();
    height += 2 * gui__framesizeapplied();
    // The area's right and bottom edges are inclusive, hence the minus one: a width of 800 runs
    // from 0 to 799.
    tbasiccontrol* c = s->newdialog(tarea{0, 0, width - 1, height - 1}, true);
    w = dynamic_cast<tbasicscroll*>(c);
    if (!w) {
      if (c) obj__freeandnil(c);
      // This early return skips the line at the end that resets the flag. Left set, it would stop
      // the Options window from opening again for this window system.
      st.open = false;
      return;
    }
    // Set before the pages are built and the lists filled, because ctl__filloptionlists, the timer
    // and the header update all do nothing while it is null.
    st.window = w;
    w->borderstyle = 2;
    w->setfit(true);
    w->ontimer = tnotifyevent::bindfn<&optionstimer>();
    tbasictoolbar* head = w->toolbar();
    std::string caption;
    app__captiontext("Options", caption);
    head->caption = caption;
    head->seticon(500);
    st.header = head;
    const int32_t menu = head->addbutton("Menu", 42, 3, "options.menu", app__hint("Color|Show color menu"));
    // Starts disabled. ctl__optionsevent enables it while the Color page is shown and disables it
    // again on the others.
    head->setenabledat(menu, false);
    head->onbuttonclick = onchanged;
    w->hoverhelp();
    // The pages.
    buildcolorpage(st, w->addpage("color", "Color", app__hint("Color|View and edit color schemes"), 38, true));
    buildbackgroundpage(st, w->addpage("background", "Background",
                                       app__hint("Background|View and edit background schemes"), 123, true));
    buildframepage(st, w->addpage("frame", "Frame", app__hint("Frame|View and adjust frame styles"), 85, true));
    tbasicscroll* fontpage =
        w->addpage("font", "Font", app__hint("Font|Adjust font settings and behaviour"), 39, false);
    fontpage->setscrollbar(true);
    fontpage->setfit(false);
    buildfontpage(st, fontpage);
    tbasicscroll* setpage = w->addpage("settings", "Settings", app__hint("Settings|Adjust app settings"), 33, false);
    setpage->setscrollbar(true);
    setpage->setfit(false);
    buildsettingspage(st, setpage);
    tbasicscroll* stats = w->addpage("stats", "Stats", app__hint("Stats|View realtime codebase statistics"), 80, true);
    // The count is taken here once and not renewed while the window is open; only the figures in
    // the rows change.
    st.statslist = newreport(stats, app__hint("Statistics"), track__rowcount(), &statsrow);
    tbasicscroll* snoop =
        w->addpage("snoop", "Snoop", app__hint("Snoop|View realtime Win32 API status and usage"), 73, true);
    st.snooplist = newreport(snoop, app__hint("Snoop Information"), win__reportrowcount(), &snooprow);
    // Decoration and the two closing buttons.
    w->topgradient();
    tbasictoolbar* bottom = w->bottomtoolbar();
    bottom->addbutton("Restore Defaults...", 36, 2, "defaults",
                      app__hint("Restore default settings | Click to restore defaults, or press the \"F2\" key"));
    // The change handler has no case for this code, so there it only sets optionsrefresh and
    // requests no scale change.
    bottom->addtimedbutton("OK", 5, 1, "dlg:", app__hint("Close window"), 300);
    bottom->onbuttonclick = onchanged;
    ctl__filloptionlists(s);
    // Where the last opening left off.
    w->setpage(g_lastpage.empty() ? "color" : g_lastpage);
    if (st.colorpage) st.colorpage->setscrollpos(g_colorscroll);
    // Font and Settings are given their positions as pending ones, while the Color page is
    // scrolled directly just above.
    if (st.fontpage) st.fontpage->pendingscroll = st.fontscroll;
    if (st.settingspage) st.settingspage->pendingscroll = st.settingsscroll;
    if (st.statslist) {
      st.statslist->keeptop = true;
      st.statslist->setitemindex(st.statsitem);
      // The selection can be set now, but the first visible row has to wait: the list does not yet
      // know how many rows fit, so optionstimer applies this value later. The Snoop list is
      // treated the same way.
      st.statspending = st.statstop;
    }
    if (st.snooplist) {
      st.snooplist->keeptop = true;
      st.snooplist->setitemindex(st.snoopitem);
      st.snooppending = st.snooptop;
    }
    ctl__optionsevent(s, nullptr, "", false);  // the header's menu button for the page shown
    s->centrewindow(w);
    bool freed = false;
    {
      tcontrolhold hold(w);  // a handler may free the window while it runs
      try {
        // Anything thrown while the window runs is swallowed here, so the remembering, the
        // settings commit and the cleanup below still take place.
        s->runmodal(w, focused.alive(), active);
      } catch (...) {
      }
      // Has to be asked while the hold still exists, since it ends with this block.
      freed = hold.gone();
    }
    try {
      // If the window was freed while it ran, w and the page and list pointers in st are all
      // stale. Nothing is read from them then, and the previously remembered page, positions and
      // rows stay in force.
      if (!freed) {
        g_lastpage = w->currentpage;
        if (st.colorpage) g_colorscroll = st.colorpage->scrollpos();
      }
      // Runs in both cases, so changes made in the window are committed even when it was freed
      // early.
      gui__commitsettingsifloaded();
      if (!freed) {
        if (st.fontpage) st.fontscroll = st.fontpage->scrollpos();
        if (st.settingspage) st.settingsscroll = st.settingspage->scrollpos();
        if (st.statslist) {
          st.statstop = st.statslist->topindex;
          st.statsitem = st.statslist->itemindex;
        }
        if (st.snooplist) {
          st.snooptop = st.snooplist->topindex;
          st.snoopitem = st.snooplist->itemindex;
        }
      }
    } catch (...) {
    }
    // Must come before the window is freed. Events raised while its controls are torn down then
    // find no window in the state and leave the dying controls alone.
    st.clearreferences();
    s->optionsrefresh = false;
    // Either way w ends up null, so an exception further down cannot make the catch block free the
    // window a second time.
    if (freed)
      w = nullptr;
    else
      obj__freeandnil(w);
    // Focus goes back only if the control still exists and does not already have it.
    if (tbasiccontrol* f = focused.alive(); f && s->focused() != f) s->setfocus(f);
  } catch (...) {
    st.clearreferences();
    if (w) obj__freeandnil(w);
  }
  // Cleared last, on the normal and the failing path alike, once no reference to the window is
  // left in the state.
  st.open = false;
}

// Also installed as the filloptionlists entry of the picker seam. With no Options window open for
// the window system it does nothing, so callers need not check first.
void ctl__filloptionlists(tbasicsystem* s) {
  optionsstate* st = stateof(s);
  if (!st || !st->window) return;
  try {
    fillcolorlist(*st);
    fillbacklist(*st, s);
    fillframelist(*st);
  } catch (...) {
  }
}

// ---- the change handler ----------------------------------------------------------------------------------

int32_t ctl__fontsizepoints(int32_t p) {
  // Must stay in the order of the Font Size rows in buildfontpage, since the row number is the
  // index.
  static const int32_t points[] = {6, 7, 8, 9, 10, 11, 12, 14, 16, 22, 24};
  // Row 3 gives 9 points and row 10 gives 24; a row outside 0 to 10, such as -1 for no selection,
  // gives 8.
  return p >= 0 && p <= 10 ? points[p] : 8;
}

// Sorts the event by its code and then by the type of the control, stores or runs what it asks
// for, and ends by bringing the header menu button and the background button bar up to date.
// "again" matters only for the Custom font item.
void ctl__optionsevent(tbasicsystem* s, tbasiccontrol* control, const std::string& rawcode, bool again) {
  try {
    const std::string code = txt__lower(rawcode);
    optionsstate* st = stateof(s);
    // acted means a setting was stored or a command was run, so the interface has to be rescaled.
    // step4 means nothing changed and the refresh is skipped; the last part of the function runs
    // in either case.
    bool acted = false, step4 = false;
    if (code == "options.menu") {
      ctl__schememenu(s, "");
      acted = true;
    } else if (!control) {
      // ctl__showoptions calls with no control just to get the header and button bar right for the
      // page being shown.
      step4 = true;
    } else {
      tvars8* store = gui__sysstore();
      const std::string setting = txt__lower(control->valuename);
      if (auto* m = dynamic_cast<tbasicmenu*>(control)) {
        if (setting == "colorname" || setting == "fontname" || setting == "fontname2" || setting == "framename" ||
            setting == "backname") {
          // Stores the code of the row and not its caption: the row "Custom 1" of the colour list
          // stores "?custom0".
          if (store) store->settext(setting, m->clickcode);
          acted = true;
        }
      } else if (auto* sl = dynamic_cast<tsimpleint*>(control)) {
        // A slider that only followed the applied settings (the twin on the other page) tells
        // nothing new: storing its value would undo a newer one the other slider just stored.
        if (!sl->fromsetting) {
          if (store && !setting.empty()) store->setint(setting, sl->value());
          acted = true;
        }
      } else if (auto* set = dynamic_cast<tbasicset*>(control)) {
        // Stores every option of the set, not just the one clicked, and stops at the first option
        // without a caption.
        for (int32_t i = 0; i < ctl__cellcount && !set->captionof(i).empty(); ++i)
          if (store && !set->name(i).empty()) store->setbool(set->name(i), set->checked(i));
        acted = true;
      } else if (auto* sel = dynamic_cast<tbasicsel*>(control)) {
        const int32_t p = sel->itemindex();
        if (setting == "fontsize" || setting == "fontsize2") {
          // Sizes are stored in points, so row 9 stores 22 and not 9.
          if (store) store->setint(setting, ctl__fontsizepoints(p));
          acted = true;
        } else if (setting == "fontname" || setting == "fontname2") {
          const std::string name = sel->itemname(p);
          if (name == "*") {
            // Custom: the first pick only selects it; picking it again opens the font list, and
            // only an accepted font stores anything.
            if (!again || !sel->clickedsame) {
              step4 = true;
            } else {
              // The chosen font is kept under its own name, such as "fontname.c", while the
              // setting itself holds "*". Picking a named font therefore leaves the last custom
              // font in place, and it is offered the next time the list opens.
              std::string font = store ? store->gettext(setting + ".c") : std::string();
              if (!s->fontlist(font)) {
                step4 = true;
              } else if (store) {
                store->settext(setting + ".c", font);
              }
            }
          }
          if (!step4) {
            // For Custom this stores "*", and it is reached only after the font list has been
            // accepted.
            if (store) store->settext(setting, name);
            acted = true;
          }
        } else if (setting == "cursorname") {
          std::string name = sel->itemname(p), current, file;
          gui__cursorscheme(current, file);
          // Picking Custom while it is already current asks for a new cursor file, but only after
          // a real click on the focused chooser. Without the last two tests, an event caused by
          // the chooser catching up with the setting could open the prompt.
          if (txt__equalnocase(name, "custom") && txt__equalnocase(name, current) && sel->hasfocus() &&
              s->clicked()) {
            name = "custom.prompt";
          } else if (txt__equalnocase(name, current)) {
            // The cursor is already in use, so applying it again would only cause a needless
            // refresh.
            step4 = true;
          }
          if (!step4) {
            // Cursors go through gui__usecursor, which gets the name and the window system,
            // instead of being written to the store here.
            gui__usecursor(name, s);
            acted = true;
          }
        } else if (!setting.empty()) {
          // The remaining choosers store their row number, so their items must be listed in the
          // order of the values they stand for.
          if (store) store->setint(setting, p);
          acted = true;
        }
      } else if (auto* bar = dynamic_cast<tbasictoolbar*>(control)) {
        const std::string c = txt__lower(bar->clickcode);
        tbackgroundmanager* m = gui__backgroundof(s);
        // Assumed true for the known buttons; the final branch takes it back for any other code.
        acted = true;
        if (c == "defaults")
          s->restoredefaults();
        else if (c == "options.menu")
          ctl__schememenu(s, "");
        else if (c == "options.copycols")
          ctl__schememenu(s, "copy");
        else if (c == "options.pastecols")
          ctl__schememenu(s, "pasteuse");
        else if (c == "options.pastecols2")
          ctl__schememenu(s, "pasteuse2");
        else if (c == "options.brighten")
          ctl__schememenu(s, "brighten");
        else if (c == "options.darken")
          ctl__schememenu(s, "darken");
        else if (c == "options.backpaste") {
          // The timer disables these buttons for a background that is not custom, but it can lag
          // behind by up to half a second, so the condition is tested again here.
          if (m && m->iscustom()) m->pasteimage();
        } else if (c == "options.backfile") {
          if (m && m->iscustom()) m->openimage();
        } else if (c == "options.backclear") {
          if (m && m->hascustomfile()) m->clearcustom();  // it asks before it deletes
        } else {
          acted = false;
        }
      }
    }
    if (!step4) {
      if (acted) gui__requestscalechange();
      // Set even when nothing was acted on, unless step4 skipped this block. ctl__showoptions
      // clears it again when the window closes.
      s->optionsrefresh = true;
    }
    // Step 4: the header's menu button and the background button bar.
    st = stateof(s);
    // The state was looked up afresh just above, because a menu or dialog opened by the code
    // before may have run long enough for the window to close.
    if (st && st->window && st->header) {
      const bool colour = txt__lower(st->window->currentpage) == "color";
      // A slot below 0 means the header has no such button. The button is touched only when its
      // state really differs.
      const int32_t slot = st->header->findcode("options.menu");
      if (slot >= 0 && st->header->enabledat(slot) != colour) st->header->setenabledat(slot, colour);
    }
    if (st && st->backbar) {
      // Goes by the first six letters, so "Custom 2" counts as custom as well as plain "custom".
      const bool custom = txt__lower(gui__syssetting("backname")).compare(0, 6, "custom") == 0;
      if (st->backbar->visible != custom) st->backbar->setvisible(custom);
    }
  } catch (...) {
  }
}

// ---- the colour-scheme menu ------------------------------------------------------------------------------

void ctl__schememenu(tbasicsystem* s, const std::string& rawcommand) {
  // Declared outside the try block so that the last line frees the menu data after an exception
  // too.
  tstr8* b = nullptr;
  try {
    if (!s) return;
    std::string command = txt__lower(rawcommand);
    // With no command the popup is shown and the code of the chosen item becomes the command. A
    // given command, as sent by the toolbar buttons, skips the menu and runs straight away.
    if (command.empty()) {
      b = str__new();
      gui__menustart(b);
      const bool text = clip__hastext();
      // "Paste as Custom..." writes into the selected scheme, so besides text on the Clipboard it
      // needs a scheme that can be edited. The other two paste items need only the text.
      const bool editable = editablescheme(gui__syssetting("colorname"));
      gui__menuheading(b, 0, "Color Schemes - Options", app__hint("Color options"));
      gui__menuitemvalue(b, 11, "Copy",
                         app__hint("Copy color scheme to Clipboard as plain text - safe to share with friends etc"),
                         "copy", 100, true);
      gui__menuitemvalue(b, 12, "Paste as Custom...",
                         app__hint("Paste color scheme from Clipboard into selected custom slot"), "paste", 100,
                         text && editable);
      gui__menuitemvalue(b, 12, "Paste New...", app__hint("Paste color scheme from Clipboard and save to file"),
                         "pastenew", 100, text);
      gui__menuadd(b, 12, gui__menunone, "Paste and Use",
                   app__hint("Paste color scheme from Clipboard and use immediately"), "pasteuse", 100,
                   gui__menunoshortcut, 0, false, text, false, true);
      gui__menuitemvalue(b, 36, "Refresh", app__hint("Refresh color schemes list"), "refresh", 100, true);
      gui__menuitemvalue(b, 8, "Save As...", app__hint("Save color scheme to file"), "save", 100, true);
      gui__menuitemvalue(b, 37, "Show Folder", app__hint("Show color schemes folder"), "folder", 100, true);
      gui__menufinish(b);
      int32_t value = 0, value2 = gui__nocolor;
      std::string code;
      const gui__popupmenuseam& p = gui__popupmenu();
      // If no popup has been installed, or the user dismisses it, there is no command to run.
      if (!p.show || !p.show(s, 0, 1, b, "", 0, value, code, value2)) {
        obj__freeandnil(b);
        return;
      }
      command = txt__lower(code);
    }
    // Looked up after the menu has closed, since the Options window may have gone while it was
    // showing. Without an editor the copy, paste, brighten and darken commands do nothing.
    optionsstate* st = stateof(s);
    tbasiccolors* editor = st ? st->editor : nullptr;
    if (command == "refresh") {
      s->filloptionlists();
    } else if (command == "copy") {
      if (editor) editor->command("?copy.hex", false);
    } else if (command == "pasteuse" || command == "pasteuse2" || command == "brighten" || command == "darken" ||
               command == "paste" || command == "pastenew") {
      // The editor gets its own form of the command: "brighten" becomes "?brighten.hex". Its
      // second argument is true here and false for the copy above.
      if (editor) editor->command("?" + command + ".hex", true);
    } else if (command == "folder") {
      std::string folder;
      app__schemesfolder(true, folder);
      sys__shellopen(folder, "");
    } else if (command == "save") {
      std::string folder;
      app__schemesfolder(true, folder);
      // The first save of the run suggests "Untitled.ycs" in the schemes folder, later ones the
      // file last saved.
      std::string file = g_lastschemefile.empty() ? folder + "Untitled.ycs" : g_lastschemefile;
      std::string options;
      if (s->savefile(file, "ycs;", options, folder)) {
        std::string text, error;
        // Written from the colour sets in memory, so the file holds the colours now in use,
        // whichever scheme is named in the settings.
        color__schemefromsets(&standardset, &titleset, generatorcolors, text);
        tstr8* data = str__newtext(text);
        const bool ok = io__writefile(file, data, error);
        obj__freeandnil(data);
        if (ok) {
          g_lastschemefile = file;  // offered next time only once it holds the scheme
          // Refills the lists so that the new file turns up under Saved without reopening the
          // window.
          s->filloptionlists();
        } else {
          s->showinformation("", error.empty() ? "Task failed" : error);
        }
      }
    }
  } catch (...) {
  }
  if (b) obj__freeandnil(b);
}

// ---- sync after an apply ---------------------------------------------------------------------------------

void ctl__syncoptions(tbasicsystem* s) {
  try {
    optionsstate* st = stateof(s);
    if (!st || !st->window) return;
    if (st->framesize && st->framesize2) {
      // Both twins re-read the setting, including the one the user has just moved. The handler
      // ignores changes that come from such a sync, so this does not store the value again.
      st->framesize->syncsetting();
      st->framesize2->syncsetting();
      const int32_t n = framebestsize;
      std::string note;
      // With a best size of 20 and an applied size of 7 the sliders show "  (Best viewed at 20+)".
      // At 20 or more, or when the frame gives no best size, the note stays empty and assigning it
      // removes the old one.
      if (n > 0 && gui__framesizeapplied() < n) note = "  (Best viewed at " + num__int64tothousands(n) + "+)";
      st->framesize->unit = note;
      st->framesize2->unit = note;
      st->framesize->repaint();
      st->framesize2->repaint();
    }
    if (st->sparkle && st->sparkle2) {
      st->sparkle->syncsetting();
      st->sparkle2->syncsetting();
    }
    if (st->brightness) st->brightness->syncsetting();
    tbackgroundmanager* m = gui__backgroundof(s);
    // Same rule as in fillbacklist, repeated here because the background may have changed with the
    // settings just applied.
    if (st->backcols && m) st->backcols->setcolvisible(1, m->hasvalues() || m->iscustom());
    if (st->slidercol && m) m->syncsliders(st->slidercol);
  } catch (...) {
  }
}

// Gives an untouched view when no Options window is open. The pointers in a filled view belong to
// the window and must not be kept after it closes.
ctl__optionsview ctl__optionsof(tbasicsystem* s) {
  ctl__optionsview v;
  optionsstate* st = stateof(s);
  if (!st || !st->window) return v;
  v.window = st->window;
  v.header = st->header;
  v.backbar = st->backbar;
  v.colorlist = st->colorlist;
  v.backlist = st->backlist;
  v.framelist = st->framelist;
  v.editor = st->editor;
  v.display = st->display;
  v.statslist = st->statslist;
  v.snooplist = st->snooplist;
  v.fontpage = st->fontpage;
  v.settingspage = st->settingspage;
  v.framesize = st->framesize;
  v.framesize2 = st->framesize2;
  v.sparkle = st->sparkle;
  v.sparkle2 = st->sparkle2;
  v.brightness = st->brightness;
  return v;
}

// Returns the variable itself, so a caller can also change which page the next opening shows;
// ctl__lastschemefile does the same for the suggested file name.
std::string& ctl__optionslastpage() { return g_lastpage; }
std::string& ctl__lastschemefile() { return g_lastschemefile; }

int32_t ctl__optionsstates() { return static_cast<int32_t>(g_states.size()); }

// Erases all the states, open ones included. It must not run while an Options window is up,
// because ctl__showoptions would be left with a reference to an erased entry.
void ctl__optionstestreset() {
  g_states.clear();
  g_lastpage.clear();
  g_colorscroll = 0;
  g_lastschemefile.clear();
}

void ctl__installoptions() {
  // Reads the present set of hooks, replaces its own and writes the set back, so hooks installed
  // by others are kept. The picker hooks below are handled the same way.
  gui__optionsseam o = gui__options();
  o.showoptions = &ctl__showoptions;
  o.syncoptions = &ctl__syncoptions;
  gui__setoptionsseam(o);
  gui__pickerseam p = gui__pickers();
  p.filloptionlists = &ctl__filloptionlists;
  gui__setpickerseam(p);
}
