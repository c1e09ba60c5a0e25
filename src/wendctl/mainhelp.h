// The built-in help panel: a page container beside the main window's pages holding a read-only
// rich-text viewer with the program's help document, a second toolbar (topics, menu, black and
// white, text size, hide) and a topics menu built from the document's title lines. The text size
// lives in the panel; the black-and-white and full-height modes are system settings.
#pragma once
#include <cstdint>
#include <string>

#include "wendctl/scroll.h"

class tbasicywd;
class tdynamicstring;

class tmainhelp : public tbasicscroll {
 public:
  int64_t nexttick = 0;
  tbasicywd* viewer = nullptr;
  tdynamicstring* topics = nullptr;
  bool building = true;
  int32_t minsize = 6, maxsize = 24, textsize = 10;

  const char* classname() const override { return "tmainhelp"; }
  tbasicscroll* createwithex(tobjectex* parent, bool scrolling, bool finish) override;
  void destroy() override;
  void childgone(tbasiccontrol* child) override;
  void fillpopup(const std::string& name, tstr8* data, int32_t& imageplacement, std::string& memoryname) override;
  bool popupcommand(tobjectex* sender, const std::string& name, int32_t value, const std::string& code,
                    int32_t value2) override;
  void timer() override;

  void reload();
  void changesize(int32_t delta);
  int32_t fontsize() const;
  void toolbarclick(tobjectex* sender);
  // Applies a text size to the whole document (and the font name when asked).
  void applysize(bool withname);
};

// The application's help document in its stored form (a compressed document whose text uses the
// help tags); the program sets it at start. Nil or empty: the panel shows no text of its own.
void ctl__sethelpdocument(const uint8_t* data, int64_t length);
// Fills the help-panel seam of the GUI: the main window's panel is made on first use and shown
// or hidden in its side panel.
void ctl__installhelppanel();
