// The rich-text box: one text-engine document shown and edited inside a rectangle of a window,
// with its own scroll bars, edit menu, keyboard and pointer input and accessibility answers. The
// engine does the text work; the box feeds it input, keeps scroll bars, positions and colours in
// step on its timer, and paints the page. As a viewer (makeviewer) it is read-only and its arrows
// scroll.
#pragma once
#include <cstdint>
#include <string>

#include "wendgui/control.h"
#include "wendtext/textcore.h"

class tbasicscrollbar;

class tbasicywd : public tbasiccontrol {
 public:
  ttextcore* engine = nullptr;
  tbasicscrollbar* vbar = nullptr;
  tbasicscrollbar* hbar = nullptr;
  int64_t nexttick = 0, nextsync = 0;
  int32_t pendingcaret = -1, pendingselend = -1, pendingvscroll = -1, pendingtopline = -1, pendinghscroll = -1;
  int32_t quickticks = 0;
  int32_t marginleft = 2, marginright = 2, margintop = 0, marginbottom = 0;
  bool pagecolormargin = false;
  bool destroying = true;
  std::string statesignature;
  tstr8* reverttext = nullptr;
  int32_t wordcount = 0, wordsdone = 0, wordpos = 0, wordchange = 0;
  bool inword = false;
  bool shadeoutside = false;
  bool formatting = false;
  bool pixelscroll = true;
  bool countwords = false;

  const char* classname() const override { return "tbasicywd"; }
  tbasiccontrol* createex(tobjectex* parent, bool finish) override;
  void destroy() override;
  void childgone(tbasiccontrol* child) override;
  void getautoval(tautoval& v) override;
  void setautoval(tautoval& v) override;
  void fillpopup(const std::string& name, tstr8* data, int32_t& imageplacement, std::string& memoryname) override;
  bool popupcommand(tobjectex* sender, const std::string& name, int32_t value, const std::string& code,
                    int32_t value2) override;
  void timer() override;
  int64_t timerdue(int64_t now) override;
  void paint() override;
  void layout() override;
  bool keyboard() override;
  bool mouse() override;

  // Configuration.
  void applydefaults();
  void setfont(int32_t level, int32_t fontchoice, bool links);
  void setwrap(int32_t mode);
  void setkeepwrap(bool keep);
  void setsystemscheme(bool on);
  tbasicywd* makeviewer();
  bool readonly() const;
  void setreadonly(bool on);
  void setpagecolor(bool on);
  bool undoenabled() const;
  void setundo(bool on);
  void enableundo() { setundo(true); }
  void clearundo();
  void setoriginal(tstr8* text, bool keep);

  // Loading and saving.
  bool loaddatafull(tstr8* buffer, const std::string& format, int32_t vscroll, int32_t topline, int32_t hscroll,
                    int32_t caret, int32_t selend, bool ashelp, bool helpflag);
  bool loaddataex(tstr8* buffer, int32_t vscroll, int32_t topline, int32_t hscroll, int32_t caret, int32_t selend,
                  bool ashelp, bool helpflag) {
    return loaddatafull(buffer, "", vscroll, topline, hscroll, caret, selend, ashelp, helpflag);
  }
  bool loaddatapos(tstr8* buffer, int32_t vscroll, int32_t topline) {
    return loaddataex(buffer, vscroll, topline, -1, -1, -1, false, false);
  }
  bool loaddata(tstr8* buffer) { return loaddatapos(buffer, 0, -1); }
  bool savedata(tstr8* buffer, const std::string& format);
  bool savetext(tstr8* buffer) { return savedata(buffer, "txt"); }

  // Positions and scrolling.
  void setpending(int32_t vscroll, int32_t topline, int32_t hscroll, int32_t caret, int32_t selend, bool relayout);
  void scrolltopos(int32_t pos);
  int32_t topline() const;
  void settopline(int32_t line);
  int32_t themecolor(const std::string& name, int32_t def);

  void tick(bool force);
  void sync();
  void barchanged(tobjectex* bar);
  void barstep(tobjectex* bar, int32_t& step);
  // The page rectangle inside the control, in window-client pixels.
  tarea pagearea();
};

// Registers the class with the GUI's factories and its type test.
void ctl__registerywd();
