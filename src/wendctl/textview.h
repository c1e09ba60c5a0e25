// A read-only view of plain text: lines broken at line ends and word-wrapped to the view's width,
// drawn with the drawing engine's text. The message windows show their text in it; it stands in
// for the read-only rich-text control, which takes its place once that control exists. It has no
// editing, selection or formats. It fills the room its panel gives it (it asks for one line) and
// a text longer than that scrolls by lines with the wheel and the arrow, page, Home and End keys.
#pragma once
#include <string>
#include <vector>

#include "wendgui/system/control.h"

class tbasictextview : public tbasiccontrol {
 public:
  std::string text;
  // The wrapped lines of the last layout and the width they were wrapped for.
  std::vector<std::string> lines;
  int32_t wrappedfor = -1;
  int32_t topline = 0;  // the first line shown

  const char* classname() const override { return "tbasictextview"; }
  tbasiccontrol* createex(tobjectex* parent, bool finish) override;
  int32_t wantedheight(int32_t width) override;
  void paint() override;
  bool mouse() override;

  void settext(const std::string& t);
  // Breaks the text into the lines that fit a content width in the font: at CR LF, LF or CR, then
  // at blanks, and inside a word only when the word alone is wider than the width.
  static void wraplines(const std::string& text, int32_t font, int32_t width, std::vector<std::string>& out);
  int32_t padding();
  int32_t contentwidth(int32_t width);
  // Wraps for the current width when it changed; the lines that fit the height; the last first line.
  void wrap();
  int32_t visiblelines();
  int32_t maxtopline();
  void settopline(int32_t n);
};
