// The page that presents the application: its name drawn large as a picture in the top third and
// the about rows (version, licence, type, codebase, an extra line, the rights notice) below it as a
// two-column table. Shown bare for two seconds as the start-up splash (or until another window
// takes the focus), or as the modal about dialog with a header and the buttons "App Website", "Web
// Portal" and "OK".
#pragma once
#include <cstdint>
#include <string>

#include "wendctl/scroll.h"

class tbasicimage;

class tbasicsplash : public tbasicscroll {
 public:
  int32_t picturewidth = 1;  // the name picture's width chosen by `wantedarea`
  int32_t margin = 1;        // the page margin chosen by `wantedarea`, unscaled
  tbasicimage* picture = nullptr;
  tbasiccontrol* picturecontrol = nullptr;
  int32_t savedfocus = -1;
  int32_t savedfocusid = 0;  // the identity of the control in that slot, which a later one may take
  int64_t endtime = 0;  // 0: not shown
  std::string renderkey;

  const char* classname() const override { return "tbasicsplash"; }
  tbasiccontrol* create(tobjectex* system) override;
  tbasicscroll* createwithex(tobjectex* parent, bool scrolling, bool finish) override;
  virtual tbasicsplash* createpanelex(tobjectex* parent, bool scrolling, bool finish);
  void destroy() override;
  void controlgone(tbasiccontrol* c) override;

  void showsplash();
  void showabout();
  bool splashdone();
  void wantedarea(tarea& out);
  void renderlogo(int32_t width, int32_t height);
  void paintpage();
  bool ignoremouse() { return false; }

 private:
  static int32_t textheight();
};

// Opens a web address of the program's information with the desktop's opener: only a plain
// "https://" address (no blanks, quotes or control characters) is handed over, as one argument.
bool ctl__openweblink(const std::string& url);
