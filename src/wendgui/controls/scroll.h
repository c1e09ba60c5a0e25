// The scrolling panel every window's main area is, with the parts the window system uses now: its
// header toolbar and hover-help strip, made on first use.
#pragma once
#include <string>

#include "wendgui/system/control.h"

class tbasictoolbar;
class tbasichelp;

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
  bool sidefullheight = false;
  bool fit = true;
  bool scroll = false;
  tbasictoolbar* toolbar_ = nullptr;
  tbasiccontrol* helppanel_ = nullptr;
  tbasictoolbar* secondtoolbar_ = nullptr;
  tbasictoolbar* bottomtoolbar_ = nullptr;
  tbasiccontrol* topgradient_ = nullptr;
  tbasiccontrol* bottomgradient_ = nullptr;
  tbasicscroll* toppanel_ = nullptr;
  tbasicscroll* bottompanel_ = nullptr;
  tbasiccontrol* cols_ = nullptr;
  tbasichelp* hoverhelp_ = nullptr;
  tbasiccontrol* menu_ = nullptr;
  tbasicscroll* sidepanel_ = nullptr;
  int32_t linestep = 10;
  int32_t pagestep = 50;
  int32_t pendingscroll = (int32_t)0x80000000;
  int32_t topmargin = 0;

  const char* classname() const override { return "tbasicscroll"; }
  tbasiccontrol* create(tobjectex* parent) override;
  tbasiccontrol* createex(tobjectex* parent, bool finish) override;
  virtual tbasicscroll* createwithex(tobjectex* parent, bool scrolling, bool finish);
  void destroy() override;

  tbasictoolbar* toolbar();
  bool hastoolbar() const { return toolbar_ != nullptr; }
  tbasichelp* hoverhelp();
  bool hashoverhelp() const { return hoverhelp_ != nullptr; }
  void cleanup() override;
  // Shows the page of that name (lower case, "" is "user") and hides the children of other pages.
  void setpage(const std::string& name);
};
