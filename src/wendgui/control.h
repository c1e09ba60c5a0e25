// The control base: every control and every window inside a window system. A control owns no
// native window: it sits in its window system's control table, keeps its children as a list of
// table indices, lays out and paints only when its window system asks (the recursions below) and
// draws into the window system's back buffer through the drawing engine.
//
// Built in two phases: `new T()` runs a trivial constructor, then `create`/`createex` runs with
// the final class's operations in place (a derived `createex` calls its parent's with finish =
// false, sets its own fields, then `finishcreate`). Freed only through obj__freeandnil or the
// parent's `freechildren`.
//
// What a handler may do (the whole rule is written where input is dispatched, dispatch.cpp): an
// event, timer, popup or command handler may free any control or window, its own included, and
// make new ones. A control freed while a dispatch holds it is out of the tree at once and
// destroyed when the last hold ends. A control's own code that fires a handler and then touches
// the control again holds it across the call (`tcontrolhold hold(this)`) and stops when
// `gone()`; a control that keeps pointers to its children forgets them in `childgone`, one that
// keeps pointers to other controls (links, parts living elsewhere) in `controlgone`.
//
// Field names that clash with operations of the same name carry a trailing underscore:
// `cornerset_`, `autoheight_`, `bevelcolor1_`, `bevelcolor2_`, `childcount_` (the panels' `childcount`).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "wendroot/area.h"
#include "wendroot/obj.h"

class tbasicsystem;
class tbasictoolbar;
class tbasiccontrol;
class tvars8;
class tstr8;
class tresfont;
struct tvirtualinfo;

constexpr int32_t gui__nocolor = 0x1FFFFFFF;
constexpr int32_t gui__maxcontrols = 1000;
constexpr uint16_t gui__freeentry = 0xFFFF;

// Up to 1000 control-table indices; 0xFFFF marks a free entry left by a freed child.
struct tchildlist {
  uint16_t items[gui__maxcontrols];
  int32_t count = 0;
};

// The question-and-action record between the accessibility bridge and a control. `kind` says
// which answer the control gave: 0 none, 1 bool, 2 integer, 3 text, 4 rectangle.
struct tautoval {
  int32_t code = 0;
  int32_t index = 0;
  uint8_t kind = 0;
  bool action = false;
  bool boolvalue = false;
  int32_t intvalue = 0;
  std::string text;
  tarea area{0, 0, -1, -1};
  bool answered() const { return kind != 0; }
  void answerbool(bool v) {
    boolvalue = v;
    kind = 1;
  }
  void answerint(int32_t v) {
    intvalue = v;
    kind = 2;
  }
  void answertext(const std::string& v) {
    text = v;
    kind = 3;
  }
  void answerrect(const tarea& v) {
    area = v;
    kind = 4;
  }
  void noanswer() { kind = 0; }
};

struct ttint {
  bool on = false;
  int32_t threshold = 0;
  int32_t color1 = 65280;
  int32_t color2 = 255;
  int32_t mode = 0;
};

// The per-paint snapshot a control's paint reads (the colour fields of the chosen set).
struct tpaintinfo {
  bool standard = true;
  // The appearance set the record was filled from (nil before the looks are first applied).
  const tvirtualinfo* colors = nullptr;
  tarea local{0, 0, -1, -1};
  tarea clientarea{0, 0, -1, -1};
  int32_t width = 0, height = 0;
  int32_t border = 0;
  uint8_t choice = 0;
  uint8_t rounded = 0;
  uint8_t rounded2 = 0;
  int32_t cornerstyle = 0;
  int32_t feather = 0;
  uint8_t enabled = 0;
  int32_t sparkle = 0;
  int32_t intscale = 1;
  int32_t outline = 0, back = 0, bordercolor = 0;
  int32_t frame1 = 0, frame2 = 0;  // the frame recipe's end colours
  // The set's shades (recomputed when the control overrides its back or outline colour) and fonts.
  int32_t shade2 = 0, shade3 = 0, shade4 = 0, shade5 = 0, shade6 = 0, shade7 = 0, shade8 = 0, shade9 = 0,
          shade10 = 0, shade11 = 0, shade12 = 0, shade14 = 0;
  std::string fontname;
  int32_t fonthandle = 0, fontboldhandle = 0, smallhandle2 = 0, smallboldhandle2 = 0, tinyhandle2 = 0;
  tresfont *normalfont = nullptr, *headingfont = nullptr, *titlefont = nullptr, *boldfont = nullptr,
           *smallfont = nullptr, *smallboldfont = nullptr, *tinyfont = nullptr;
  int32_t normalhandle = 0, boldhandle = 0, headinghandle = 0, titlehandle = 0, smallhandle = 0, smallboldhandle = 0,
          tinyhandle = 0;
  int32_t headingheight = 0, titleheight = 0, normalheight = 0, boldheight = 0, lineheight = 0, smallheight = 0,
          smallboldheight = 0, tinyheight = 0;
  int32_t headingsize = 0, titlesize = 0, normalsize = 0, boldsize = 0, linesize = 0, smallsize = 0,
          smallboldsize = 0, tinysize = 0;
};

using tnotifyevent = tdelegate<void(tobjectex*)>;
using tpaintevent = tdelegate<void()>;
using tmouseevent = tdelegate<bool()>;
using tdropfileevent = tdelegate<bool(tobjectex*, const std::string&, const std::string&, int32_t, int32_t)>;
using theightevent = tdelegate<int32_t(tobjectex*, int32_t)>;
using tpopupevent = tdelegate<void(tobjectex*, const std::string&, tstr8*, int32_t&, std::string&)>;
using tcommandevent = tdelegate<bool(tobjectex*, const std::string&, int32_t, const std::string&, int32_t)>;

class tbasiccontrol : public tobjectex {
 public:
  tbasicsystem* system = nullptr;
  tbasiccontrol* parent = nullptr;
  int32_t autoslot = -1;
  bool layoutpending = false, repaintpending = false, inlayout = false, inpaint = false, paintbusy = false,
       layoutbusy = false, created = false, timerbusy = false, enabled = false, visible = false,
       standardcolors = true;
  tarea area{0, 0, 7, 7};
  tarea cliparea{0, 0, 0, 0};
  // While a paint walks this control's children (paintchildren): its visiblebound as the paint
  // found it, which each child's own bound narrows.
  tarea paintbound{0, 0, -1, -1};
  bool paintchildren = false;
  // The parts of the control a pending repaint needs, in its own coordinates (repaintpart); none
  // while the whole control is asked for.
  static constexpr int32_t repaintpartmax = 4;
  tarea repaintparts[repaintpartmax];
  int32_t repaintpartcount = 0;
  // While a paint narrowed to parts paints the children: those parts in window coordinates. A
  // child painted because of it paints only where it meets them (none while not narrowed).
  tarea paintedparts[repaintpartmax];
  int32_t paintedpartcount = 0;
  std::string caption, accessname = "*", hint, hintoverride, hintextra, hintextraoverride;
  int32_t cornersetoverride = -1;
  int32_t noisepos = 0;
  int32_t momentum = 0;
  int32_t controlid = 0;
  int32_t boundscount = 0;
  int32_t windowkind = 0;
  int32_t parentindex = -1;
  int32_t index = -1;
  int32_t bordersize = 1;
  int64_t lastactive = 0;
  int64_t nextmomentumstep = 0;
  tnotifyevent ontimer, onclick, onlayout;
  tpaintevent onpaint;
  tmouseevent onmouse;
  tdropfileevent ondropfile;
  theightevent onheight;
  uint8_t state = 1;
  tstr8* popupdata = nullptr;
  tpopupevent onpopupbefore, onpopup, onpopupafter;
  tcommandevent oncommandbefore, oncommand, oncommandafter;
  tnotifyevent onpopupclosed;
  bool focusable = false;
  uint8_t toolbarflag = 0;      // toolbars set it
  std::string listaccesstext;   // what lists answer to accessibility queries for an item
  bool titleflag = false;       // read by titles
  int32_t shadeamount = 0;      // the rich-text control's shade
  int32_t slidertype = 0;
  bool popupallowed = false;
  uint8_t menutitleflag = 0;
  int32_t cornerstyle = 1;
  int32_t cornerset_ = 0;
  bool raiseonactivate = true;
  int32_t minheight = 0;
  int32_t minwidth = 0;
  bool autoheight_ = false;
  bool listflag = false;
  bool closeondeactivate = false;
  std::string pagename;
  int32_t indent = 0;
  int32_t toolbarvalue = 0;
  bool fullwidth = true;
  int32_t hgap = 0, vgap = 0;  // gaps before a control in a page's flow, and after a docked bar
  int32_t tintcolor = gui__nocolor;
  std::string tintname;
  ttint tint;
  int32_t backcolor = gui__nocolor;
  int32_t outlinecolor = gui__nocolor;
  int32_t bevelcolor1_ = gui__nocolor;
  int32_t bevelcolor2_ = gui__nocolor;
  int32_t borderstyle = 0;
  bool dragswindow = false;
  int32_t liststyle = 1;
  std::string tabcolumns;
  int32_t optionsvalue = 0;
  std::string valuename;
  tbasiccontrol *linkscroll = nullptr, *linkywd = nullptr, *linkcontrol1 = nullptr, *linkcontrol2 = nullptr;
  tchildlist children;
  int32_t childcount_ = 0;  // children ever added
  // Controls made on this one that no child list could take (its window system was missing or
  // full): freed with it. `strayowner` is the control or window system whose `strays` names this
  // control, while one does.
  std::vector<tbasiccontrol*> strays;
  tobjectex* strayowner = nullptr;
  int32_t modalresult = 0;
  std::string resultcode;
  int32_t resultvalue = gui__nocolor;
  int32_t resultvalue2 = gui__nocolor;
  bool closeonescape = false, closeonenter = false;
  int32_t paintcount = 0;

  const char* classname() const override { return "tbasiccontrol"; }

  // ---- the 43 operations, in slot order
  virtual void gethint(std::string& text);                                           // 0
  virtual void getaccessname(std::string& text);                                     // 1
  virtual tbasiccontrol* setstandardcolors(bool on);                                 // 2
  virtual tbasiccontrol* create(tobjectex* parent);                                  // 3
  virtual tbasiccontrol* createex(tobjectex* parent, bool finish);                   // 4
  virtual void freechildren();                                                       // 5
  virtual void cleanup();                                                            // 6
  virtual bool setbounds(const tarea& r);                                            // 7
  virtual bool fitclient();                                                          // 8
  virtual int32_t wantedheight(int32_t width);                                       // 9
  virtual int32_t wantedwidth();                                                     // 10
  virtual tbasiccontrol* ascontrol();                                                // 11
  virtual void dragwindow();                                                         // 12
  virtual bool autoheight();                                                         // 13
  virtual void getautoval(tautoval& v);                                              // 14
  virtual void setautoval(tautoval& v);                                              // 15
  virtual void click();                                                              // 16
  virtual void repaint();                                                            // 17
  // Asks to paint only `part` (the control's own coordinates) again: the rest of its picture
  // stays as last painted. Parts asked before the paint are kept beside it (joined where they
  // touch, or when there are too many); a whole repaint wins. The paint then runs once for each
  // part, clipped to it.
  void repaintpart(const tarea& part);
  virtual void focus();                                                              // 18
  virtual bool canpopup();                                                           // 19
  virtual void popup();                                                              // 20
  virtual void popupnamed(const std::string& name);                                  // 21
  virtual void fillpopup(const std::string& name, tstr8* data, int32_t& imageplacement,
                         std::string& memoryname);                                   // 22
  virtual bool popupcommand(tobjectex* sender, const std::string& name, int32_t value, const std::string& code,
                            int32_t value2);                                         // 23
  virtual bool readsettings(tobjectex* sender, tvars8* store, const std::string& prefix);   // 24
  virtual bool writesettings(tobjectex* sender, tvars8* store, const std::string& prefix);  // 25
  virtual int32_t topinset();                                                        // 26
  virtual void getclientrect(tbasiccontrol* child, tarea& r);                        // 27
  virtual bool canscroll();                                                          // 28
  virtual int32_t borderwidth();                                                     // 29
  virtual void timer();                                                              // 30
  virtual void paint();                                                              // 31
  virtual void layout();                                                             // 32
  virtual bool keyboard();                                                           // 33
  virtual bool mouse();                                                              // 34
  virtual void focuschanged(tobjectex* sender);                                      // 35
  virtual void filltoolbar(tbasictoolbar* toolbar);                                  // 36
  virtual bool synctoolbar(tbasictoolbar* toolbar);                                  // 37
  virtual bool toolbarclick(tbasictoolbar* toolbar);                                 // 38
  virtual int64_t idletime();                                                        // 39
  virtual void astopbar();                                                           // 40
  virtual void asbottombar();                                                        // 41
  virtual void asextrabar();                                                         // 42
  // When the timer next has timed work of its own (blinks, steps, counts) while nothing else
  // happens in the program: INT64_MAX for none, now or earlier for every beat. Checks that only
  // look for changes made elsewhere need no time here: after any activity every timer runs on the
  // heartbeat's beats for a while. A class whose timer does timed work overrides this.
  virtual int64_t timerdue(int64_t now);
  // Calls onmouse and answers its result; an exception from the handler is stopped here and answers false.
  bool callonmouse();
  // A child left this control's children: freed, or taken out while a dispatch held it. A control
  // that keeps a pointer to the child clears it here.
  virtual void childgone(tbasiccontrol* child);
  // A control of the same window system is freed (or taken out while a dispatch held it): a
  // control that keeps a pointer to it elsewhere than in its children's list (a link, a part
  // that lives in another control) clears it here. The base clears its four links.
  virtual void controlgone(tbasiccontrol* c);

  // ---- lifetime while dispatches run (see tcontrolhold)
  // Holds on this control and on the controls inside it.
  int32_t holds = 0;
  // 0 in the tree; 1 freed while held, out of the tree and waiting for its last hold to end;
  // 2 destroyed now that it has ended.
  uint8_t parkstate = 0;
  // The control was freed (or is being freed): nothing may be delivered to it any more.
  bool gone() const { return state == 2; }
  bool deferfree() override;
  void destroy() override;
  // Out of the `strays` of the control or window system it was made on.
  void leavestrayowner();

  // ---- life
  void finishcreate();
  bool iswindow() const { return windowkind > 0; }
  void setwindowkind(int32_t kind);
  void setcaption(const std::string& text);
  void clearaccessname() { accessname.clear(); }
  void runtimer();
  // The next kinetic scroll step while the control has momentum, else INT64_MAX.
  int64_t momentumdue() const { return momentum != 0 ? nextmomentumstep : INT64_MAX; }
  bool dropfile(tbasicsystem* s, const std::string& folder, const std::string& file, int32_t idx, int32_t count);
  bool acceptsdrop() const;
  void markactive();
  void keepbusy();
  void childadded();
  void boundschanged();
  // Empties the clip area of this control and of every control inside it (they moved with it).
  void forgetclip();

  // ---- geometry
  int32_t width() const { return area.right - area.left + 1; }
  int32_t height() const { return area.bottom - area.top + 1; }
  int32_t relleft() const;
  int32_t reltop() const;
  void localrect(tarea& r) const;
  void clientrect(tarea& r);
  bool setarea(int32_t left, int32_t top, int32_t w, int32_t h);
  void setheight(int32_t h);
  bool askheight(int32_t w, int32_t& h);
  void setbordersize(int32_t n);
  bool isshown() const;
  bool isusable() const;
  tbasiccontrol* topancestor();
  void visiblerect(const tarea& r, tarea& out);
  // What visiblerect clips a rectangle of this control to: its place in its parent's client
  // rectangle and its ancestors' places in theirs, up to the window (empty when one is hidden).
  void visiblebound(tarea& out);
  bool onscreen();
  void setvisible(bool on);
  void setenabled(bool on);
  bool getwindow(tbasiccontrol*& window);
  int32_t windowindex();
  // The control's window when that window is a scrolling panel (the panel every window is).
  bool getwindowscroll(tbasiccontrol*& scroll);

  // ---- requests
  void relayout();
  void relayoutall();
  void relayoutparent();
  void repaintall();
  void repaintparent();
  void refresh();
  void requestupdate(bool relayoutflag, bool repaintflag, int32_t w);

  // ---- pointer and hits (control-relative points)
  // Where the last press happened and where the pointer was last seen, from the window system's
  // input state.
  void downpoint(tpoint& p);
  void pointerpos(tpoint& p);
  // The pointer now, through the pointer tracker (so fine mode slows it).
  void cursorpos(tpoint& p);
  int32_t cursorx();
  int32_t cursory();
  bool containspoint(const tpoint& p) { return hittest(p.x, p.y); }
  bool pointerinside();
  void tocontrolpoint(const tpoint& screen, tpoint& p);
  bool hittest(int32_t x, int32_t y);
  bool hitclient(int32_t x, int32_t y);
  bool hasfocus();

  // ---- corners and colours
  bool isrounded() const;
  int32_t cornershape() const;
  int32_t cornerset() const;
  void setcornerset(int32_t n) { cornersetoverride = n; }
  void resetcornerset() { cornersetoverride = -1; }
  int32_t bevelcolor1();
  int32_t bevelcolor2();
  // The appearance set the control paints from: the standard set or the title set.
  const tvirtualinfo& colorset() const;
  void getpaintinfo(tpaintinfo& pi);
  void getpaintinfoex(tpaintinfo& pi, bool standard);

  // ---- recursions
  void layouttree();
  bool painttree();
  int32_t pendingrepaints();
  bool parentinlayout() const;
  bool parentinpaint() const;
  bool pushcorners();
  // Drawing used by the base paint: a fill of a rectangle (control-relative) in a colour, with the
  // control's corners when asked, clipped to the control's visible area.
  void drawfill(const tarea& r, int32_t color, bool rounded);
  void drawframe(const tarea& r, int32_t width, int32_t color1, int32_t color2, bool rounded);
  // The border as a thick frame round the whole control, and the focus outline round r (2 x the
  // integer scale one-pixel frames, each one pixel further in).
  void paintborder(const tpaintinfo& pi);
  void paintoutline(const tpaintinfo& pi, const tarea& r);

  // ---- drawing wrappers for a control's paint (controldraw.cpp): rectangles and points are
  // control-relative, the clip is `cliparea`; a rounded flag of 1 draws with the control's corners,
  // a noise flag keeps the texture at the control's `noisepos`, a full flag of 1 keeps an opacity
  // and any other value halves it.
  void fillrect(const tarea& r, int32_t color, int32_t unused1, int32_t unused2, int32_t rounded);
  void fillrectex(const tarea& r, int32_t color, int32_t unused, int32_t rounded);
  void fillrectdim(const tarea& r, int32_t color, int32_t asis, int32_t rounded);
  void drawframe(const tarea& r, int32_t color, int32_t rounded);
  void drawframeex(const tarea& r, int32_t color, int32_t rounded, bool noise, int32_t opacity);
  void drawthickframe(const tarea& r, int32_t width, int32_t color, int32_t opacity, bool noise, int32_t rounded);
  void drawbevel(const tarea& r, int32_t width, int32_t color1, int32_t color2, int32_t opacity, bool noise,
                 int32_t rounded);
  void drawgradient(const tarea& r, int32_t top, int32_t bottom, int32_t rounded);
  void drawgradientex(const tarea& r, int32_t color1, int32_t color2, int32_t color3, int32_t color4, int32_t percent,
                      int32_t opacity, int32_t rounded);
  void drawspectrum(const tarea& r, int32_t rounded);
  void drawhighlight(const tarea& r, int32_t rounded);
  void drawtext(int32_t shadow, const tarea& r, int32_t x, int32_t y, int32_t color, const std::string& spec,
                const std::string& text, int32_t font, int32_t full);
  void drawicon(int32_t slot, int32_t x, int32_t y, int32_t color, int32_t full);
  void drawiconcolors(int32_t slot, int32_t x, int32_t y, int32_t color1, int32_t color2, int32_t color3,
                      int32_t color4, int32_t opacity, int32_t full);
  void drawrle(tobjectex* image, int32_t x, int32_t y, int32_t color, int32_t opacity, int32_t full);
  void drawimage(tobjectex* image, const tarea& source, int32_t x, int32_t y, int32_t w, int32_t h, int32_t color,
                 int32_t opacity, int32_t feather, bool hflip, bool vflip, int32_t full);

  // ---- factories (factories.cpp): a child of the named kind on this control, registered, listed
  // and finished; nil when its class is not available or its construction failed.
  tbasiccontrol* newcontrol();
  tbasiccontrol* newimgview();
  tbasiccontrol* newnav();
  tbasiccontrol* newcolormatrix();
  tbasiccontrol* newcolormixer();
  tbasiccontrol* newcols();
  tbasiccontrol* newcolors();
  tbasiccontrol* newtea(const std::string& caption, const std::string& hint);
  tbasiccontrol* newmenutitle(const std::string& caption, const std::string& hint);
  tbasiccontrol* newimageexts(const std::string& caption, const std::string& hint);
  tbasiccontrol* newtitle(int32_t style, const std::string& caption, const std::string& hint);
  tbasiccontrol* newlisttitle(const std::string& caption, const std::string& hint);
  tbasiccontrol* newtoolbar(bool large, const std::string& title, const std::string& hint);
  tbasiccontrol* newplaintoolbar(const std::string& hint);
  tbasiccontrol* newscroll(const std::string& hint);
  tbasiccontrol* newscrollbar(const std::string& hint, bool fullwidth);
  tbasiccontrol* newjump(const std::string& caption, const std::string& hint, int32_t position, int32_t total);
  tbasiccontrol* newedit(const std::string& caption, const std::string& hint);
  tbasiccontrol* neweditex(const std::string& caption, const std::string& hint, bool fullwidth);
  tbasiccontrol* newcolor(const std::string& caption, const std::string& hint, int32_t swatch);
  tbasiccontrol* newcolorex(const std::string& caption, const std::string& hint, bool fullwidth, int32_t indent,
                            int32_t swatch);
  tbasiccontrol* newset(const std::string& caption, const std::string& hint, int32_t mode, int32_t tickset);
  tbasiccontrol* newsel(const std::string& caption, const std::string& hint, int32_t mode);
  tbasiccontrol* newselex(const std::string& caption, const std::string& hint, int32_t mode,
                          const std::string& settingname);
  tbasiccontrol* newint(const std::string& caption, const std::string& help1, const std::string& help2,
                        int32_t minimum, int32_t maximum, int32_t def, int32_t value);
  tbasiccontrol* newintex(const std::string& caption, const std::string& help1, const std::string& help2,
                          int32_t minimum, int32_t maximum, int32_t def, int32_t value, const std::string& tintname,
                          const std::string& settingname);
  tbasiccontrol* newintfull(const std::string& caption, const std::string& help1, const std::string& help2,
                            int32_t minimum, int32_t maximum, int32_t def, int32_t value,
                            const std::string& tintname, const std::string& settingname);
  tbasiccontrol* newwavevolume(const std::string* caption, const std::string* help);
  tbasiccontrol* newywd(const std::string& hint, tstr8* text);
  tbasiccontrol* newywdopts(const std::string& hint, tstr8* text, int32_t wrap, int32_t display, bool autoheight,
                            bool copy);
  tbasiccontrol* newywdex(const std::string& hint, tstr8* text, int32_t wrap, int32_t display, bool autoheight,
                          bool copy, int32_t load1, int32_t load2);
  tbasiccontrol* newywdfull(const std::string& hint, tstr8* text, int32_t wrap, int32_t display, bool autoheight,
                            bool copy, int32_t load1, int32_t load2, int32_t engine, bool fontflag,
                            int32_t fontkind, int32_t fontstep);
  tbasiccontrol* newmenu(const std::string& title, const std::string& hint, tstr8* data, int32_t rows);
  tbasiccontrol* newmenuex(const std::string& title, const std::string& hint, tstr8* data, int32_t rows,
                           const std::string& settingname);
  tbasiccontrol* newvirtuallist(const std::string& title, const std::string& hint, int32_t count, int32_t rows,
                                const void* itemprovider);
  tbasiccontrol* newvirtuallistex(const std::string& title, const std::string& hint, int32_t count, int32_t rows,
                                  const void* itemprovider, const std::string& settingname);

  // ---- protocols (protocols.cpp): popup menu, settings, toolbar links, accessibility questions
  bool popuprequested();
  void checkpopupnamed(const std::string& name);
  void checkpopup() { checkpopupnamed(""); }
  bool readsyssettings(const std::string& prefix);
  bool writesyssettings(const std::string& prefix);
  bool loadsettings(const std::string& prefix, tvars8* store);
  bool setlinks(tbasiccontrol* scroll, tbasiccontrol* ywd, tbasiccontrol* control1, tbasiccontrol* control2);
  bool linktoolbar(tbasictoolbar* toolbar);
  bool forwardtoolbarclick(tbasictoolbar* toolbar);
  static void putautoval(tbasiccontrol* control, int32_t code, int32_t index, bool value);
  bool queryautoval(int32_t code, int32_t index);
};

// A dispatch's hold on a control (and so on the controls around it and on its window system):
// while any hold lasts the control's memory stays, however it is freed meanwhile. Take one before
// calling out to a handler that may free the control, and check `gone()` once the handler returns.
// A nil control is allowed and is always gone.
class tcontrolhold {
 public:
  explicit tcontrolhold(tbasiccontrol* c);
  ~tcontrolhold();
  tcontrolhold(const tcontrolhold&) = delete;
  tcontrolhold& operator=(const tcontrolhold&) = delete;
  bool gone() const { return !c_ || c_->gone(); }
  // The control while it is in the tree, else nil.
  tbasiccontrol* alive() const { return gone() ? nullptr : c_; }

 private:
  tbasiccontrol* c_;
  tbasicsystem* s_;
};

// The frame recipe the bevel wrapper draws with (the frame style's bands). Start: none, so a bevel
// is the plain ramp between its two colours.
void gui__setframerecipehook(tstr8* (*recipe)());

// The built-in icons, drawn by the icon library above the GUI (which fills this while it runs).
// Without it the icon wrappers draw nothing.
struct gui__iconhooks {
  void (*drawmono)(const tarea& clip, int32_t slot, int32_t x, int32_t y, int32_t colour, int32_t opacity) = nullptr;
  void (*draw)(const tarea& clip, int32_t slot, int32_t x, int32_t y, int32_t colour1, int32_t colour2,
               int32_t colour3, int32_t colour4, int32_t opacity) = nullptr;
};
void gui__seticonhooks(const gui__iconhooks& h);

// Class name of a control for messages ("tbasiccontrol" for a missing one).
std::string gui__classnameof(const tobjectex* o);
// Frees every control of an owner's `strays`, last made first.
void gui__freestrays(std::vector<tbasiccontrol*>& list);
