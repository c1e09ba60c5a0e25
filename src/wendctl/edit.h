// The single-line edit box: one line of text that grows and shrinks only at its end (typed
// characters are appended, Back removes the last one), a one-step undo that swaps the current and
// the saved text, clipboard and case commands on its menu and on Ctrl keys, a password mode with a
// show/hide button, a list mode in which the whole box is a drop-down button, an icon, a label row,
// a progress bar behind the text and a caret that blinks while the box has the focus.
#pragma once
#include <cstdint>
#include <string>

#include "wendgui/control.h"

// What made the last undo point.
constexpr int32_t edit__nochange = 0;
constexpr int32_t edit__typing = 1;
constexpr int32_t edit__deleting = 2;
constexpr int32_t edit__transform = 4;

class tbasicedit : public tbasiccontrol {
 public:
  int64_t caretholduntil = 0;
  int64_t nextblink = 0;
  int64_t nextstatecheck = 0;
  std::string undotext;
  std::string iconhint;
  std::string buttonhint;
  std::string text;
  std::string statesignature;
  std::string label;
  int32_t font = 0;  // own font while the zoom is not 1
  int32_t undokind = 0;
  int32_t icon = 0;
  int32_t buttonicon = 0;
  int32_t buttonalticon = 0;
  int32_t iconwidth = 0, iconheight = 0;
  int32_t buttoniconwidth = 0, buttoniconheight = 0;
  tarea iconrect{0, 0, -1, -1};
  tarea buttonrect{0, 0, -1, -1};
  float zoom = 1.0f;
  float progress = 0.0f;
  bool hasundo = false;
  bool clickanywhere = false;
  bool showpassword = false;
  bool blinkphase = false;
  tnotifyevent onenter;
  tnotifyevent onshowpassword;
  tnotifyevent onchange;
  tnotifyevent onbutton;
  tnotifyevent onicon;
  int32_t maxlength = 2147483647;
  bool readonly = false;
  bool password = false;
  bool hasbutton = false;
  bool casetools = true;
  bool searchtext = false;
  bool leftaligned = false;
  bool deleteclears = false;
  bool presslookonhover = false;
  std::string buttoncommand;
  bool edgeframe = true;

  const char* classname() const override { return "tbasicedit"; }
  tbasiccontrol* createex(tobjectex* parent, bool finish) override { return createwithex(parent, "", finish); }
  virtual tbasicedit* createwith(tobjectex* parent, const std::string& caption) {
    return createwithex(parent, caption, true);
  }
  virtual tbasicedit* createwithex(tobjectex* parent, const std::string& caption, bool finish);
  void destroy() override;
  int32_t wantedheight(int32_t width) override;
  void fillpopup(const std::string& name, tstr8* data, int32_t& imageplacement, std::string& memoryname) override;
  bool popupcommand(tobjectex* sender, const std::string& name, int32_t value, const std::string& code,
                    int32_t value2) override;
  void timer() override;
  int64_t timerdue(int64_t now) override;
  void paint() override;
  bool keyboard() override;
  bool mouse() override;

  // ---- modes
  void settextmode();
  void setpasswordmode();
  void setlistmode();
  void seticon(int32_t n);
  void setbuttonicon(int32_t n);
  void setbuttonalticon(int32_t n) { buttonalticon = n; }

  // ---- text
  void settext(const std::string& value);
  int32_t lineheight();
  // True with the text when it is a web address (begins with "http://" or "https://").
  bool geturl(std::string& url);

  // ---- undo
  bool canundo() const { return !readonly && hasundo; }
  void saveundo();
  bool beginchange(int32_t kind);
  void clearundo();
  void undo();

  // ---- password
  bool canclearpassword() const { return !readonly && password && (!text.empty() || hasundo); }
  void clearpassword();

  void firechange();
  void fireshowpassword();
  bool caretvisible();
  void holdcaret();
  void checkstate();

 private:
  // The text as drawn: stars in place of a hidden password.
  std::string shown();
  bool pressedonbutton();
  void runhandler(const tnotifyevent& handler);
};

// The shortcut key code of a Ctrl+letter command.
constexpr int32_t edit__ctrl(char letter) { return 100500 + letter; }

// A web address safe to hand to the desktop's opener as one argument: "http://" or "https://"
// (any case), a host, and no blank, quote, angle bracket, backslash or control character.
bool edit__wellformedurl(const std::string& url);

// Registers the edit box with the control factories (`newedit`, `neweditex`).
void ctl__registeredit();
