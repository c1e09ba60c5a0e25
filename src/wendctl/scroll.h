// The scrolling panel every window's main area is: optional parts docked around its edges in one
// fixed order (header toolbar, hover-help strip, bottom gradient, bottom toolbar, second toolbar,
// top gradient, top and bottom panels, column set, list) and a side panel; the other children
// are pages flowing top to bottom, scrolled with the panel's own bar or fitted to it.
#pragma once
#include <string>

#include "wendgui/control.h"

class tbasictoolbar;
class tbasichelp;
class tbasicscrollbar;
class tbasicgradient;
class tbasicmenu;
class tbasiccols;

class tbasicscroll : public tbasiccontrol {
 public:
  int64_t nextlayoutcheck = 0;
  int64_t nextlookcheck = 0;
  int32_t sidegap = 0;
  int32_t sidekeep = -50;
  int32_t sidewidth = 350;
  int32_t dragstartpos = 0;
  std::string currentpage;
  std::string layoutsignature;
  std::string looksignature;
  tbasicscrollbar* scrollbar = nullptr;
  bool sidefullheight = false;
  bool fit = true;
  bool scroll = false;
  tbasictoolbar* toolbar_ = nullptr;
  tbasiccontrol* helppanel_ = nullptr;
  tbasictoolbar* secondtoolbar_ = nullptr;
  tbasictoolbar* bottomtoolbar_ = nullptr;
  tbasicgradient* topgradient_ = nullptr;
  tbasicgradient* bottomgradient_ = nullptr;
  tbasicscroll* toppanel_ = nullptr;
  tbasicscroll* bottompanel_ = nullptr;
  tbasiccontrol* cols_ = nullptr;
  tbasichelp* hoverhelp_ = nullptr;
  tbasicmenu* menu_ = nullptr;
  tbasicscroll* sidepanel_ = nullptr;
  int32_t linestep = 10;
  int32_t pagestep = 50;
  int32_t pendingscroll = (int32_t)0x80000000;
  int32_t topmargin = 0;
  int32_t contentheight = 0, pageheight = 0;  // of the last arrangement

  const char* classname() const override { return "tbasicscroll"; }
  tbasiccontrol* setstandardcolors(bool on) override;
  tbasiccontrol* create(tobjectex* parent) override;
  tbasiccontrol* createex(tobjectex* parent, bool finish) override;
  virtual tbasicscroll* createwithex(tobjectex* parent, bool scrolling, bool finish);
  void destroy() override;
  void freechildren() override;
  void cleanup() override;
  void childgone(tbasiccontrol* child) override;
  int32_t wantedheight(int32_t width) override;
  int32_t topinset() override;
  void getclientrect(tbasiccontrol* child, tarea& r) override;
  bool canscroll() override;
  int32_t borderwidth() override;
  void timer() override;
  int64_t timerdue(int64_t now) override;
  void layout() override;
  bool mouse() override;

  // ---- docks, made on first use
  tbasictoolbar* toolbar();
  bool hastoolbar() const { return toolbar_ != nullptr; }
  tbasichelp* hoverhelp();
  bool hashoverhelp() const { return hoverhelp_ != nullptr; }
  tbasictoolbar* secondtoolbar();
  tbasictoolbar* bottomtoolbar();
  bool hasbottomtoolbar() const { return bottomtoolbar_ != nullptr; }
  tbasicgradient* topgradient();
  tbasicgradient* bottomgradient();
  bool hasbottomgradient() const { return bottomgradient_ != nullptr; }
  tbasicscroll* toppanel();
  tbasicscroll* bottompanel();
  tbasicmenu* menu();
  tbasicscroll* sidepanel();
  bool hassidepanel() const { return sidepanel_ != nullptr; }
  bool sidepanelvisible() const;
  // The help panel (mainhelp.cpp), made in the side panel on first use.
  tbasiccontrol* helppanel();
  bool hashelppanel() const { return helppanel_ != nullptr; }
  tbasiccols* cols();
  tbasiccols* autoheightcols();

  // ---- pages
  tbasicscroll* addpageex(const std::string& name, const std::string& caption, const std::string& secondcaption,
                          const std::string& bottomcaption, const std::string& hint, int32_t image, int32_t margin,
                          bool fitpage);
  tbasicscroll* addpage(const std::string& name, const std::string& caption, const std::string& hint, int32_t image,
                        bool fitpage) {
    return addpageex(name, caption, "", "", hint, image, 0, fitpage);
  }
  // Shows the page of that name (lower case, "" is "user") and hides the children of other pages.
  void setpage(const std::string& name);

  // ---- scrolling
  int32_t scrollpos() const;
  void setscrollpos(int32_t n);
  void setscrollbar(bool on);
  void setfit(bool on);
  void setsidepanel(int32_t keep, int32_t width, bool show, bool fullheight, int32_t gap);
  void showsidepanel(bool show) { setsidepanel(sidekeep, sidewidth, show, sidefullheight, sidegap); }
  void setsidepanelside(bool fullheight) {
    setsidepanel(sidekeep, sidewidth, sidepanelvisible(), fullheight, sidegap);
  }
  // The entries of the panel's child list, and the child at an index clamped to the list (nil for
  // an empty list or a freed entry).
  int32_t childcount();
  tbasiccontrol* child(int32_t n);
  bool autosizewindow();
  tbasicscroll* asdialog(const tarea& r, int32_t icon, const std::string& caption, bool header, bool fitpage,
                         int32_t canceltime, int32_t oktime);

  // The arrangement: places the docks and pages (place) or measures the total height for a width.
  int32_t arrange(bool place, int32_t measurewidth);
  // The side panel's width for an inner width (0 without a visible side panel), gap included.
  int32_t sidereserve(int32_t inner);
  bool isdock(tbasiccontrol* c) const;
};
