// The window system: one object per native top-level window of class "basicsystem". It owns the
// native window, the table of the controls drawn in it, the window stack, the back buffers and the
// drawing contexts, and registers its heartbeat in the timer table. The native window has no
// non-client area: frame, header and resize edges are drawn by the program and answered by hit
// tests. Field names that clash with operations carry a trailing underscore: `mainwindow_`,
// `scalecheck_`, `opacitystep_`.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "wendgui/backmanager.h"
#include "wendgui/control.h"
#include "wendgui/gui.h"
#include "wendroot/area.h"
#include "wendroot/obj.h"

class twinbmp;
class trawimage;
class tmask8;
class tstr8;

constexpr int32_t gui__stackmax = 255;
constexpr int32_t gui__dirtymax = 99;
constexpr int32_t gui__paintedmax = 100;

class tbasicsystem : public tobjectex {
 public:
  // native window
  HWND handle = nullptr;
  HDC paintdc = nullptr;
  int32_t clientwidth = 0, clientheight = 0;
  bool active = false;
  char showstatecode = 'h';
  bool fullscreen = false;
  bool insizemove = false;
  std::string captiontext;
  double scale = 1.0;
  int32_t scalecheck_ = 0;
  int32_t partialcount = 0;
  int32_t erasecount = 0;
  // life: 1 being made, 0 running, 2 being destroyed, 3 freed while a dispatch ran on it (closed:
  // hidden, off the system list and the timer table, destroyed once the last hold ends)
  int32_t lifestate = 1;
  // Holds of the dispatches running on the system: its heartbeat, its window procedure and every
  // hold on one of its controls (tsystemhold, tcontrolhold).
  int32_t holds = 0;
  bool closing() const { return lifestate == 3; }
  int32_t busycount = 0;
  int32_t modaldepth = 0;
  bool confirmclose = false;  // closing the app asks "Close app?" first
  int64_t createdtime = 0;
  // contents
  tbasiccontrol* controls[gui__maxcontrols] = {};
  int32_t controlcount = 0;
  // Controls freed while a dispatch held them, by the slot they had: out of the tree and of
  // `controls`, their slots kept from new controls until they are destroyed.
  tbasiccontrol* parkedslots[gui__maxcontrols] = {};
  tbasiccontrol* mainwindow_ = nullptr;
  tchildlist toplevel;  // controls made on the system itself
  // Controls made on the system that its full table refused: freed with it.
  std::vector<tbasiccontrol*> strays;
  int32_t addedcount = 0;
  int32_t focusslot = (int32_t)0x80000000;
  int32_t activewindow = -1, activepos = -1;
  int32_t hoverslot = -1;
  int32_t windowunderpointer = -1;
  bool helprequest = false, defaultsrequest = false;
  int32_t keycode = 100000;
  // Pointer and key state of the event being delivered; controls read it in their `mouse` slot.
  bool buttondown = false, pressdone = false, doubleclick = false, inmove = false;
  bool dragging = false, moved = false, draggedout = false;
  bool shiftdown = false, ctrldown = false, altdown = false;
  int32_t button = 0;  // 1 left, 2 middle, 3 right, 0 none
  int64_t presstime = 0;
  int32_t pressx = 0, pressy = 0, pointerx = 0, pointery = 0;  // client coordinates
  int32_t wheeldelta = 0;
  tbasiccontrol* splash = nullptr;
  tbackgroundmanager* backgroundmanager = nullptr;
  // window stack and drags
  uint16_t stack[gui__stackmax] = {};
  int32_t stackcount = 0;
  int32_t movingwindow = -1, movefirst = -1;
  tarea moverect{0, 0, -1, -1};
  int32_t resizingwindow = -1, resizefirst = -1, resizelevel = 0;
  int32_t replacecount = 0;
  // input and pointer state kept for the input handlers
  tpoint lastmouse{(int32_t)0x80000000, (int32_t)0x80000000};
  int32_t capturebutton = -1;
  int32_t hintdue = 0, hintseconds = 5;
  int32_t opacity = 25500, opacitystep_ = 1;  // opacity x 100 and the fade's step size
  std::string opacitykey;                       // the settings the step size was computed from (their bytes)
  int64_t splashdeadline = 0, lastpress = 0;
  // painting
  twinbmp* backbuffer1 = nullptr;  // the back buffer
  twinbmp* backbuffer2 = nullptr;  // the presentation buffer
  trawimage* cache = nullptr;      // the window cache for moves
  tmask8* mask = nullptr;
  int32_t ctxwindow = 0, ctxcorner = 0, ctxpaint = 0, ctxcompose = 0;
  int32_t repaintlevel = 0, relayoutlevel = 0;
  bool partialmode = false, painting = false, paintskipped = false, painted = false, maskinuse = false;
  int32_t paintingvalue = -1;  // mask value of the window being painted, -1 none
  tarea dirty[gui__dirtymax];
  int32_t dirtycount = 0;
  tarea paintedareas[gui__paintedmax];
  int32_t paintedcount = 0;
  struct snapshotentry {
    int32_t controlid, boundscount;
    bool visible, rounded;
  } snapshot[gui__stackmax] = {};
  int32_t snapshotcount = -1;
  std::string sizekey, regionkey;
  int64_t shrinktime = 0, cachetime = 0;
  int32_t paints = 0, fullpaints = 0, partialpaints = 0, relayouts = 0, resizes = 0;
  // composition
  struct composerecord {
    int32_t tag = 0;
    int32_t width = 0, height = 0, bits = 0;
    int32_t left = 0, right = 0, top = 0, bottom = 0;
    int32_t b = 255, binv = 256;
    uint8_t table[256] = {};
    tbackgroundlayer layer;  // the background laid under the controls
  } compose_;
  bool brightnesson = false, layeron = false, hintshown = false, plain = false, composing = false;
  // hint bubble (hint.cpp): the hint identity (4 bytes of control index, then the text), its
  // lines and title-line count, where the pointer was when it was armed and the last bubble drawn
  std::string hinttext;
  std::vector<std::string> hintlines;
  int32_t hinttitlelines = 0;
  tpoint hintpos{0, 0};
  tarea hintrect{0, 0, -1, -1};

  const char* classname() const override { return "tbasicsystem"; }
  virtual tbasicsystem* create(int32_t wantedwidth, int32_t wantedheight);
  void destroy() override;
  bool deferfree() override;
  // Taking and giving back a hold; giving back the last hold of a closed system destroys it.
  static void holdsystem(tbasicsystem* s);
  static void releasesystem(tbasicsystem* s);

  // life
  void savewindowpos();
  void createnativewindow();
  static LRESULT CALLBACK wndproc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
  void ontick(tobjectex* sender);
  // show state
  char showstate();
  void setshowstate(char code);
  bool visible();
  bool istopmost();
  void settopmost(bool on);
  // geometry (screen pixels, areas inclusive)
  void windowrect(tarea& r);
  void clientarea(tarea& r) const { r = tarea{0, 0, clientwidth - 1, clientheight - 1}; }
  void clientrect(tarea& r) const { r = tarea{0, 0, clientwidth, clientheight}; }
  int32_t getbound(char letter);
  int32_t left() { return getbound('l'); }
  int32_t top() { return getbound('t'); }
  void setbound(char letter, int32_t value);
  void setwidth(int32_t v) { setbound('w', v); }
  void setheight(int32_t v) { setbound('h', v); }
  void setbounds(int32_t left, int32_t top, int32_t width, int32_t height);
  void setboundsex(int32_t left, int32_t top, int32_t width, int32_t height, bool force);
  // As setbounds, and the whole window is brought onto the room its monitor has (a placement kept
  // from another run, another monitor or another work area).
  void setplacement(int32_t left, int32_t top, int32_t width, int32_t height);
  // The room a window at the rectangle may take: the work area of the monitor that holds most of
  // it (all monitors' work areas together when windows may span them), in full screen that
  // monitor's whole area.
  void roomfor(const tarea& r, tarea& out);
  // After a change of monitor, work area or display: a maximised or full-screen window takes its
  // monitor's new room; a normal one is brought within it, growing back toward the size last
  // asked of it.
  void keepinroom();
  // The size last asked of the window by the program, and the size that gave within the room it
  // had: while the window keeps the size it was given, a change of scale or room starts from
  // what was asked, so that a window held small by the room grows back when the room allows.
  int32_t askedwidth = 0, askedheight = 0, givenwidth = -1, givenheight = -1;
  tarea lastroom{0, 0, -1, -1};  // the room the window was last placed in
  void wantedsize(int32_t& width, int32_t& height);
  // The least size of the window in a room: two frame borders and the main window's minimum, at
  // most the room.
  void leastsize(const tarea& room, int32_t& width, int32_t& height);
  // setboundsex's work: `whole` brings the whole window onto its room; otherwise it is brought
  // there only when its size changes (a move alone keeps where it was asked to go).
  void placewithin(int32_t left, int32_t top, int32_t width, int32_t height, bool force, bool whole);
  int32_t frameborder();
  int32_t minwidth();
  int32_t minheight();
  void syncsize();
  // Fits the open windows into the client area after it changed from oldwidth x oldheight.
  void fitwindows(int32_t oldwidth, int32_t oldheight);
  void centreonmonitor(int32_t monitor);
  void toscreen(const tpoint& p, tpoint& out);
  int32_t dpi();
  bool scalecheck();
  void setcaption(const std::string& text);
  // Gives the background manager a new style name when it differs from the selected one.
  void setbackgroundname(const std::string& name);
  void invalidate();
  bool blittopaint(HDC source, const tarea& a);
  // The buffer the window shows: the composed one while brightness, a background picture or the
  // hint bubble is laid over the painted picture, else the painted one.
  twinbmp* backbuffer() { return composing && compose_.tag == 1234 && backbuffer2 ? backbuffer2 : backbuffer1; }
  tbasiccontrol* mainwindow();
  bool hasmainwindow() const { return mainwindow_ != nullptr; }
  tbasiccontrol* newmainwindow();
  int32_t cursorslot();
  void setcursorslot(int32_t slot);
  int32_t monitorindex();
  // window procedure steps
  void wmpaint();
  void wmsize();
  void wmactivate(WPARAM wp);
  void wmactivateapp(WPARAM wp);
  void wmsizing(LPARAM lp);
  void wmgetminmaxinfo(LPARAM lp);
  LRESULT setcursorhit(LPARAM lp);
  LRESULT nchittest();
  LRESULT edgezones(bool resize, bool drag);
  void minimisefade(bool restore);
  void restorefade(bool start);

  // repaint and relayout requests: levels 0 none, 1 some, 2 all
  void repaintsome();
  void repaintall();
  void relayoutsome();
  void relayoutall();

  // control table, child lists and focus
  bool registercontrol(tbasiccontrol* c, int32_t& index);
  bool unregister(int32_t index, bool free);
  tbasiccontrol* control(int32_t index);
  bool controlexists(int32_t index);
  bool controlvisible(int32_t index);
  bool istoplevel(tbasiccontrol* c);
  static bool rectvalid(const tarea& a) { return a.right >= a.left && a.bottom >= a.top; }
  bool checkchildlist(tchildlist& list);
  bool childlistfind(tchildlist& list, tbasiccontrol* c, int32_t& position);
  bool childlisthas(tchildlist& list, tbasiccontrol* c);
  bool childlistadd(tchildlist& list, tbasiccontrol* c);
  bool childat(tchildlist& list, int32_t position, tbasiccontrol*& c);
  bool freechildat(tchildlist& list, int32_t position);
  void addchild(tobjectex* parent, tbasiccontrol* c);
  // Removes the entry naming the control from its parent's (or the top-level) list and tells the
  // parent.
  void removechild(tbasiccontrol* c);
  // Takes a held control that is being freed out of the tree: out of its parent's list, and it and
  // every control inside it out of the table (their slots parked) with nothing stored naming them.
  void parkcontrol(tbasiccontrol* c);
  // A control being destroyed gives up its slot, live or parked, and every stored index naming it.
  void dropcontrol(tbasiccontrol* c);
  // Every control of the system forgets its pointers to a control that goes (controlgone), and
  // the find relay forgets it as its target.
  void forgetcontrol(tbasiccontrol* c);
  // Clears every stored slot index naming the slot (focus, hover, active window, window under
  // the pointer, moving and resizing, the window stack), so a control that takes the slot later
  // is never focused, hovered or moved without its own event.
  void forgetslot(int32_t index);
  tbasiccontrol* focused();
  void setfocus(tbasiccontrol* c);
  void movefocus(int32_t index);
  void setactivewindow(int32_t index);
  bool stackpos(int32_t index, int32_t& position);
  void sethover(int32_t index) { hoverslot = index; }
  // Enter or Escape closes the modal window on top when it is still the one given.
  void modalkeys(tbasiccontrol* ontop);
  void notefunctionkeys();
  bool globalkey() { return false; }
  // Pointer queries: true only while the press (isdown) or the release ending a click (clicked)
  // is being delivered.
  bool isdown() const { return buttondown && !pressdone; }
  bool clicked() const { return !buttondown && pressdone; }
  bool clickednodrag() const { return clicked() && !inmove; }
  bool isleftbutton() const { return button == 1; }
  bool isrightbutton() const { return button == 3; }
  int64_t holdtime() const;

  // window stack
  void restack(tbasiccontrol* window, char code);
  void raisewindow(tbasiccontrol* w) { restack(w, 't'); }
  void sortwindows(tbasiccontrol* w) { restack(w, 'n'); }
  bool topmodal(tbasiccontrol*& window);
  bool windowat(int32_t x, int32_t y, int32_t& index, int32_t& position);
  bool windowatalt(int32_t x, int32_t y, int32_t& index, int32_t& position) { return windowat(x, y, index, position); }
  bool controlat(int32_t x, int32_t y, tbasiccontrol*& c);
  bool windowmoving() const { return movingwindow >= 0; }

  // ---- window drags, the maximised fit and pointer speed (drags.cpp)
  // Smoothed pointer speed per axis (pixels per second, 0..speedceiling), its direction (1 right or
  // down or still, -1 left or up), the last sampled position and its time.
  static constexpr int32_t speedceiling = 5000;
  int32_t speedx = 0, speedy = 0, speeddirx = 1, speeddiry = 1;
  tpoint speedlast{0, 0};
  int64_t speedtime = 0;
  void startwindowmove(int32_t index);
  void stopwindowdrag();
  void startwindowresize(int32_t index);
  void stopwindowresize();
  bool inwindowdrag() const { return resizelevel > 0 || insizemove; }
  void fitmaximized();
  void pointerclient(tpoint& p);
  void trackspeed(int32_t x, int32_t y);
  static int32_t speedsample(int64_t delta, int64_t lasttime);
  double speedfractionx() const { return (double)speedx / speedceiling; }
  double speedfractiony() const { return (double)speedy / speedceiling; }
  int32_t speedpercentx() const;
  int32_t speedpercenty() const;
  int32_t speedvaluex(int32_t value, bool follow) const;
  int32_t speedvaluey(int32_t value, bool follow) const;

  // paint pipeline
  void paintall();
  void adddirty(const tarea& a);
  bool addpainted(const tarea& a);
  void clearpainted() { paintedcount = 0; }
  void presentarea(const tarea& a);
  void presentall();
  void presentpainted();
  void presentdirty();
  int32_t maskvalue() const { return maskinuse ? paintingvalue : -1; }
  bool maskstale();
  void setupcontexts();
  void updateregion();
  void paintwindowsto(int32_t index, bool inclusive);
  void paintwindowsfrom(int32_t index, bool inclusive);
  void preparecompose();
  void compose(const tarea& a);
  void composebrightness();
  // The background layer under the composed area, through the brightness table when it is on.
  void composelayer(bool brightness);
  void restorecache(const tarea& a, int32_t g, bool above);

  // hint bubble (hint.cpp)
  void hintprepare();
  void drawhint();
  int32_t hintfont(int32_t line);
  int32_t hintlineheight(int32_t line);
  int32_t hintwidthchars();
  void hintsplit(const std::string& text, int32_t width);
  void hintwrap(const std::string& part, int32_t width);
  static bool hintistitle(const std::string& part);
  // Where a bubble of the given size goes for a pointer at (x, y) in a client of w x h pixels.
  static tarea hintplace(int32_t x, int32_t y, int32_t width, int32_t height, int32_t cursorsize, int32_t clientwidth,
                         int32_t clientheight);
  // modal work in progress (counted by the busy count the timer poll waits on)
  void beginbusy();
  void endbusy();
  // Runs a control's event handler inside the busy bracket; an unassigned handler does nothing and
  // an exception from the handler stops here.
  void runevent(tbasiccontrol* c, const tnotifyevent& handler);

  // ---- input events and the queue (input.cpp): the window procedure's input messages become
  // queued events; the heartbeat's dispatcher empties the queue.
  static constexpr int32_t queuemax = 1000;
  uint8_t queuekind[queuemax] = {}, queuebutton[queuemax] = {};
  int32_t queuefirst[queuemax] = {}, queuesecond[queuemax] = {};
  int32_t queuecount = 0;
  bool heldshift = false, heldctrl = false, heldalt = false;  // from WM_KEYDOWN/UP
  int32_t keyflags = 0;                                       // flag byte of the last mapped key
  int32_t wheelrest = 0;                                      // wheel units not yet a whole step
  bool queueevent(char kind, int32_t button, int32_t first, int32_t second);
  bool dequeueevent(char& kind, int32_t& button, int32_t& first, int32_t& second);
  void mouseinput(char kind, int32_t button, LPARAM lp);
  void wmbuttondown(int32_t button, LPARAM lp);
  void wmbuttonup(int32_t button, LPARAM lp);
  void wmmousemove(LPARAM lp);
  void wmmousewheel(WPARAM wp);
  void wmkey(bool down, WPARAM wp, LPARAM lp);
  void wmchar(WPARAM wp, LPARAM lp);
  void wmdropfiles(WPARAM wp);
  void takeinput();
  bool ownsinput();

  // ---- dispatch (dispatch.cpp)
  tpoint pressscreen{0, 0}, pointerscreen{0, 0}, lastsignificant{0, 0};
  bool draggingx = false, draggingy = false, movedx = false, movedy = false;
  bool pointermoving = false;
  int64_t pointermovinguntil = 0;
  int32_t windowpos = -1;
  int32_t edgex = 0, edgey = 0;
  tarea pressrect{0, 0, -1, -1}, windowrectatpress{0, 0, -1, -1};
  std::string helptext;
  void dispatchevents();
  void deliverinput(char kind);
  void hittest(int32_t x, int32_t y, int32_t& focus, int32_t& hover, int32_t& ex, int32_t& ey);
  bool hitdescend(tbasiccontrol* c, bool enabled, int32_t x, int32_t y, int32_t& focus, int32_t& hover);
  void deliverchain(tbasiccontrol* c);
  void delivershortcut(tbasiccontrol* c);
  bool draggedoutside(int32_t dx, int32_t dy, const tarea& a, bool check, bool small);
  bool draggedoutside(const tarea& a, bool check, bool small) { return draggedoutside(0, 0, a, check, small); }
  bool draggedoutsidecontrol(tbasiccontrol* c, bool check, bool small);
  void resetpress();
  void clearkey() { keycode = 100000; }
  void suppresshint() { hintdue = -2; }
  static int32_t slotkind(int32_t slot, int32_t count);
  static int32_t slotofkind(int32_t kind);

  // ---- heartbeat (heartbeat.cpp)
  bool stopped = false, inheartbeat = false, intick = false;
  tnotifyevent tickhook;
  // When the tick next has work to do while nothing else happens (INT64_MAX: not before some
  // activity; now or earlier: on every beat). A tick hook without it runs on every beat.
  tdelegate<int64_t(int64_t)> tickduehook;
  int64_t bgstepat = 0;  // when the background last took a step
  bool rested = false;   // the last beat rested past its interval
  bool beatrests = false;  // the heartbeat's slot rests now (no wakebeat since the last beat)
  bool paintasked = false;  // the beat's end invalidated the window for the repaints asked
  bool firstframe = false;  // the first whole frame was just painted: the next turn beats
  void paintfollowup();
  // Frames on a fixed grid (a program's animation that steps every `gridms` from `gridat`; gridms
  // 0: none): work that only looks for changes takes its next time back onto the last frame at
  // or before it (ongrid), so it runs on a frame's wake, never later than its period says.
  int64_t gridat = 0, gridms = 0;
  void setframegrid(int64_t at, int64_t ms) {
    gridat = at;
    gridms = ms;
  }
  int64_t ongrid(int64_t due) const;
  // Ends the heartbeat's rest: the next turn after its interval beats, whatever was due.
  void wakebeat();
  int64_t duehint = 0, duequarter = 0, duesecond = 0, duefive = 0, dueopacity = 0;
  int32_t framespersecond = 0, framecount = 0;
  int32_t generationseen = 0;
  bool optionsrefresh = false;  // the Options window's controls are re-read at the next beat
  int64_t duesnapshot = 0;      // 0 when no snapshot is asked for
  void heartbeat();
  void heartbeatbody();
  void ontickguarded(tobjectex* sender);
  int64_t heartbeatinterval();
  // The time up to which the heartbeat may sleep past its beat, found at the end of a beat at
  // `now` (now or earlier: it may not). `controlsdue` is the controls' earliest timed work.
  int64_t idleuntil(int64_t now, int64_t controlsdue);
  void refreshall() { repaintlevel = relayoutlevel = 2; }
  // A normal window keeps its left and top edges and grows or shrinks by newscale / oldscale (from
  // the size last asked of it while it keeps the size that gave), as far as its room allows; the
  // main window's least size follows the scale too.
  void rescale(double newscale, double oldscale);
  // One step of the opacity fade toward the focused or unfocused opacity.
  void opacitystep();
  // Makes the splash page when there is none and shows it, as the start-up splash or as the modal
  // about page.
  void showsplash();
  void showabout();
  // The snapshot is taken by the heartbeat 500 ms from now.
  void requestsnapshot();

  // ---- window factory and modal loop (windows.cpp)
  tbasiccontrol* newwindow(const tarea& area, int32_t icon, const std::string& caption, bool withheader, bool fit);
  tbasiccontrol* newdialogex(const tarea& area, bool withheader, bool fit) {
    return newwindow(area, 0, "", withheader, fit);
  }
  tbasiccontrol* newdialog(const tarea& area, bool withheader) { return newdialogex(area, withheader, true); }
  // The colour-editing page as a dialog captioned "Color"; flag1 puts its commands in the header,
  // flag2 adds the alpha slider. Nil when the page class is not available.
  tbasiccontrol* newcolorwindow(const tarea& area, bool flag1, bool flag2);
  // ---- file dialogs (filedialogs.cpp): the navigator dialog in mode "open", "save" or "fav" and
  // the prompts built on it. True when the user confirmed; false, the file unchanged, when
  // cancelled. The format index is written back in every case.
  bool filedialog(std::string& file, int32_t& formatindex, int32_t parseflag, bool preview, std::string& options,
                  const std::string& caption, const std::string& historyname, const std::string& mode,
                  const std::string& folder, const std::string& formats);
  bool openimage(std::string& file, int32_t& formatindex, const std::string& folder);
  bool saveimage(std::string& file, const std::string& folder, std::string& options) {
    return saveimagetitled(file, folder, options, "");
  }
  bool saveimagetitled(std::string& file, const std::string& folder, std::string& options, const std::string& suffix) {
    return saveimagefull(file, folder, options, false, false, suffix);
  }
  bool saveimagefull(std::string& file, const std::string& folder, std::string& options, bool alpha, bool animated,
                     const std::string& suffix);
  bool opencursor(std::string& file, int32_t& formatindex, bool withimages, const std::string& folder);
  bool openfile(std::string& file, int32_t& formatindex, const std::string& folder, const std::string& formats) {
    return openfiletitled(file, formatindex, folder, formats, "");
  }
  bool openfiletitled(std::string& file, int32_t& formatindex, const std::string& folder, const std::string& formats,
                      const std::string& suffix) {
    return openfilefull(file, formatindex, folder, formats, suffix, false);
  }
  bool openfilefull(std::string& file, int32_t& formatindex, const std::string& folder, const std::string& formats,
                    const std::string& suffix, bool preview);
  bool savefile(std::string& file, const std::string& formats, std::string& options, const std::string& folder) {
    return savefiletitled(file, formats, options, folder, "");
  }
  bool savefiletitled(std::string& file, const std::string& formats, std::string& options, const std::string& folder,
                      const std::string& suffix) {
    return savefilefull(file, formats, options, folder, suffix, 0, false);
  }
  bool savefilefull(std::string& file, const std::string& formats, std::string& options, const std::string& folder,
                    const std::string& suffix, int32_t parseflag, bool preview);
  bool navigatefavourites(std::string& name);
  bool navigate(std::string& name, const std::string& folder, std::string& options, const std::string& mode) {
    return navigateex(name, folder, options, mode, "", "");
  }
  bool navigateex(std::string& name, const std::string& folder, std::string& options, const std::string& mode,
                  const std::string& caption, const std::string& historyname);
  // Asks for a name and makes the folder under the parent; true with the folder made.
  bool newfolder(const std::string& parent, std::string& made);
  // ---- picker dialogs (pickers.cpp): true when the user chose; false, nothing changed, when
  // cancelled.
  bool fontlist(std::string& fontname) { return fontlistex(fontname, true, false, true); }
  bool fontlistex(std::string& fontname, bool screen, bool placeholders, bool printer);
  bool pickcolor(int32_t& colour) { return pickcolorex(colour, false); }
  bool pickcolorex(int32_t& colour, bool alphamode);
  bool staticcolors(int32_t& colour);
  bool colorhistory(int32_t& colour, bool alphamode);
  bool colorhistoryadd(int32_t colour, bool alphamode);
  bool colorhistoryedit();
  bool colorhistorylist(int32_t& colour, bool add, bool alphamode, bool edit);
  // The folder picture editor; true when accepted and saved.
  bool editfolderimage(const std::string& folder);
  void filloptionlists();
  void fitplacement(int32_t& left, int32_t& top, int32_t& width, int32_t& height, int32_t alternativetop);
  bool showwindowat(tbasiccontrol* window, tbasiccontrol* anchor, int32_t activeafter, int32_t width,
                    int32_t height, bool centred);
  bool runmodal(tbasiccontrol* window, tbasiccontrol* focuscontrol, int32_t activeafter) {
    return runmodalex(window, focuscontrol, activeafter, 0);
  }
  bool runmodalex(tbasiccontrol* window, tbasiccontrol* focuscontrol, int32_t activeafter, int64_t timeout) {
    return modalloop(window, focuscontrol, activeafter, timeout, true);
  }
  bool modalloop(tbasiccontrol* window, tbasiccontrol* focuscontrol, int32_t activeafter, int64_t timeout, bool fit);
  void acceptwindowof(tbasiccontrol* c);
  // Centres a window panel in the client area, shrunk to fit it.
  void centrewindow(tbasiccontrol* window);
  // This is the program's main window system.
  bool ismain() { return gui__mainsystem() == this; }

  // ---- the app menu, placement, snapshot and the restore commands (appmenu.cpp)
  // The app menu from the header icon; the window items (maximise, normalise, minimise) only when
  // asked. A second request while the menu is open is ignored.
  void showappmenu(bool windowitems);
  void buildappmenu(tstr8* buffer, bool windowitems);
  // Runs one app-menu command code; false for a code it does not know.
  bool appmenucommand(tobjectex* sender, const std::string& extra, int32_t value, const std::string& code,
                      int32_t value2);
  void positionpreset(const std::string& code);
  bool isnormal();
  // Once a second: pulls the window back onto the work area and the overlapping windows into the
  // client area, so that enough of each stays in reach of the pointer.
  void keeponscreen();
  bool findmainwindow(tbasiccontrol*& window);
  void keepwindowinside(tbasiccontrol* window);
  // The back buffer as a picture on the clipboard, with a short notice.
  void capturesnapshot();
  // The plain-appearance level up or down by one, then the settings applied (and all repainted).
  void beginplain(bool refresh);
  void endplain(bool refresh);
  // Asks, then restores the default system settings and cursor (custom schemes are kept).
  void restoredefaults();
  void restoredefaultscale();
  // The Options window.
  void showoptions();

  // ---- message dialogs (dialogs.cpp): modal, freed before they return. The query family answers
  // true when OK closed the window; the information and error windows when Close or Enter did (a
  // time-out counts as Close). Empty captions keep the standard ones.
  bool query(const std::string& text) { return queryex(text, "", false, ""); }
  bool queryex(const std::string& text, const std::string& cancelcaption, bool wide, const std::string& okcaption);
  bool querytitled(const std::string& title, const std::string& text, bool okcountsdown, bool wide,
                   const std::string& okcaption, const std::string& cancelcaption);
  bool querysized(const std::string& text, const std::string& cancelcaption, int32_t okseconds, int32_t cancelseconds,
                  int32_t height, int32_t width, const std::string& okcaption) {
    return queryfull("", text, okseconds, cancelseconds, height, width, okcaption, cancelcaption);
  }
  bool queryfull(const std::string& title, const std::string& text, int32_t okseconds, int32_t cancelseconds,
                 int32_t height, int32_t width, const std::string& okcaption, const std::string& cancelcaption);
  bool showinformation(const std::string& title, const std::string& text) {
    return showinformationex(title, text, false, "");
  }
  bool showinformationex(const std::string& title, const std::string& text, bool wide, const std::string& caption);
  bool showinformationsized(const std::string& title, const std::string& text, int32_t closeseconds, int32_t height,
                            int32_t width, const std::string& caption) {
    return showmessagesized(title, text, true, closeseconds, height, width, caption);
  }
  bool showerror(const std::string& title, const std::string& text) { return showerrorex(title, text, false, ""); }
  bool showerrorex(const std::string& title, const std::string& text, bool wide, const std::string& caption);
  bool showerrorsized(const std::string& title, const std::string& text, int32_t closeseconds, int32_t height,
                      int32_t width, const std::string& caption) {
    return showmessagesized(title, text, false, closeseconds, height, width, caption);
  }
  bool showmessagesized(const std::string& title, const std::string& text, bool information, int32_t closeseconds,
                        int32_t height, int32_t width, const std::string& caption) {
    return showmessagefull(title, text, information, closeseconds, height, width, caption, true);
  }
  bool showmessagefull(const std::string& title, const std::string& text, bool information, int32_t closeseconds,
                       int32_t height, int32_t width, const std::string& caption, bool withicon);
  // A small window without buttons that closes itself after the seconds (0 is 2); true only when
  // Enter closed it.
  bool shownotice(const std::string& text, int32_t seconds);
  bool querytext(std::string& text, int32_t icon, int32_t widthpercent, const std::string& okcaption,
                 const std::string& cancelcaption, const std::string& hint, const std::string& label,
                 const std::string& title) {
    return querytextex(text, icon, false, widthpercent, okcaption, cancelcaption, hint, label, title);
  }
  bool querytextex(std::string& text, int32_t icon, bool password, int32_t widthpercent, const std::string& okcaption,
                   const std::string& cancelcaption, const std::string& hint, const std::string& label,
                   const std::string& title);
  bool edittext(std::string& text, int32_t extravalue, const std::string& hint, const std::string& title,
                bool secondfont) {
    return edittextex(text, extravalue, "", "", hint, title, secondfont, false, 0);
  }
  bool edittextex(std::string& text, int32_t extravalue, const std::string& okcaption, const std::string& cancelcaption,
                  const std::string& hint, const std::string& title, bool secondfont, bool readonly,
                  int32_t extraflag) {
    return edittextfull(text, extravalue, 1, 1, okcaption, cancelcaption, hint, title, secondfont, readonly,
                        extraflag);
  }
  // The text goes through a byte buffer of its own and comes back only when accepted.
  bool edittextfull(std::string& text, int32_t extravalue, int32_t widthfactor, int32_t heightfactor,
                    const std::string& okcaption, const std::string& cancelcaption, const std::string& hint,
                    const std::string& title, bool secondfont, bool readonly, int32_t extraflag);
  bool editbuffer(tstr8* buffer, int32_t extravalue, int32_t widthfactor, int32_t heightfactor,
                  const std::string& okcaption, const std::string& cancelcaption, const std::string& hint,
                  const std::string& title, bool secondfont, bool readonly, int32_t extraflag);
  bool finddialog(tobjectex* target, std::string& text);

};

// A dispatch's hold on a window system: while it lasts the system's memory stays, however it is
// freed meanwhile (it is closed at once and destroyed when the last hold ends). A nil system is
// allowed.
class tsystemhold {
 public:
  explicit tsystemhold(tbasicsystem* s) : s_(s) { tbasicsystem::holdsystem(s_); }
  ~tsystemhold() { tbasicsystem::releasesystem(s_); }
  tsystemhold(const tsystemhold&) = delete;
  tsystemhold& operator=(const tsystemhold&) = delete;
  // Freed while held (or never there): the dispatch touches no more of it than its own state.
  bool gone() const { return !s_ || s_->lifestate >= 2; }

 private:
  tbasicsystem* s_;
};

// The pointer tracker (process-wide): action "d", "m", "u", "f.on", "f.off"; the point in client
// coordinates of the system, or in screen coordinates without one. In fine mode the point moves
// at a fifth of the real pointer's speed from where fine mode began.
void gui__trackpointer(tbasicsystem* system, const std::string& action, tpoint& point);
void gui__finemode(bool on);
bool gui__isfinemode();
void gui__pointeranchor(tpoint& point);
bool gui__pointerpos(tpoint& point);
void gui__pointerposraw(tpoint& point);
// The position the tracker last read from the real pointer (screen coordinates), without reading it.
void gui__pointerlastseen(tpoint& point);
// Milliseconds since the tracked pointer last moved (each call reads it).
int64_t gui__pointeridletime();
bool gui__isshortcut(int32_t code);
// The process-wide blink phase the heartbeat toggles every 700 ms.
bool gui__blinkphase();
// The scale-changed request: the next beat applies the system settings again and rescales the
// window systems whose scale changed.
void gui__requestscalechange();
bool gui__scalechangerequested();
// Told by each apply of the system settings that begins with the main window system in place: a
// request made before it is answered.
void gui__settingsapplybegins();
// The find relay the heartbeat serves: a request ("find.pop" opens the Find dialog, "find.finished"
// shows that the search came to the end), the target it is for and the text to find.
void gui__setfindrequest(const std::string& request);
const std::string& gui__findrequest();
void gui__setfindtarget(tobjectex* target);
tobjectex* gui__findtarget();
std::string& gui__findtext();
// The bodies the window procedure's input messages and the heartbeat timer run.
void gui__inputmessage(tbasicsystem* system, UINT msg, WPARAM wp, LPARAM lp);
void gui__heartbeattick(tbasicsystem* system);
// Tests: the tracker, the idle state and the input owner; the blink phase.
void gui__resetinputstate();
void gui__resetbeatstate();

// Shows the main window's help panel when it is hidden and hides it when it is shown.
void gui__togglehelp();
// Opens the program-information value named by the code ("url.github", ...) when it is not empty.
void gui__openinfourl(const std::string& code);
// Fills the placement seam (keeper, snapshot) and the restore-defaults question of the options seam.
void gui__installappmenu();

// Moves a native window (sizes below 0 count as 0).
bool gui__movewindow(HWND window, int32_t left, int32_t top, int32_t width, int32_t height, bool repaint);
