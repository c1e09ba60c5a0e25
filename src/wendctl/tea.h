// The small-image editor: one folder's own picture (shown in the file lists in place of the folder
// icon) beside six facts about it. The picture is kept as encoded bytes in the framework's TEA form,
// fitted into 20 x 20; commands choose a built-in icon, open or save a picture file, copy or paste
// through the clipboard, make the picture transparent by a corner pixel or solid again, restore the
// default, and undo the last change (a swap, so a second undo redoes). The picture and its undo copy
// live in two companion files inside the folder, written only by `save`.
#pragma once
#include <cstdint>
#include <string>

#include "wendgui/control.h"

class tbasictoolbar;
class tbasicimage;

class tbasictea : public tbasiccontrol {
 public:
  int64_t nextrefresh = 0;
  int32_t colorcount = 0;
  int32_t shadecount = 0;
  int32_t shownicon = 37;
  int32_t displayslot = 158;
  int32_t pictureslot = 157;
  int32_t boxwidth = 64, boxheight = 64;
  bool hasundo = false;
  bool cansolid = false;
  bool cantransparent = true;
  bool transparent = false;
  bool needrepaint = false;
  tstr8* picture = nullptr;
  tstr8* undopicture = nullptr;
  std::string folder;
  tbasictoolbar *toolbar1 = nullptr, *toolbar2 = nullptr, *toolbar3 = nullptr;
  std::string defaulttext;
  bool offerdefault = true;

  const char* classname() const override { return "tbasictea"; }
  tbasiccontrol* createex(tobjectex* parent, bool finish) override { return createwithex(parent, finish); }
  virtual tbasictea* createwith(tobjectex* parent) { return createwithex(parent, true); }  // 43
  virtual tbasictea* createwithex(tobjectex* parent, bool finish);                         // 44
  void destroy() override;
  int32_t wantedheight(int32_t width) override;
  void timer() override;
  void paint() override;
  bool mouse() override;

  void settoolbars(tbasictoolbar* t1, tbasictoolbar* t2, tbasictoolbar* t3);
  void cleartoolbars() { settoolbars(nullptr, nullptr, nullptr); }
  void load(const std::string& folder);
  // The picture and the undo copy written for the folder; false (after telling the user) when
  // either could not be written.
  bool save(const std::string& folder);
  void setpicture(tstr8* bytes);
  void saveundo();
  void undo();
  bool hasimage() const;
  bool canpaste() const;
  bool runcommand(int32_t value, const std::string& code);
  // The bars' button command event: the clicked item's code goes to `runcommand`.
  void toolbarcommand(tobjectex* sender, int32_t style, int32_t tag, const std::string& code, int32_t colour);
  // The picture shown (decoded, or the folder's standard icon drawn), as a new 32-bit image the
  // caller frees; nil on failure.
  tbasicimage* shownimage();

 private:
  void fillmenu(tobjectex* sender, const std::string& name, tstr8* data, int32_t& placement, std::string& memory);
  bool menucommand(tobjectex* sender, const std::string& name, int32_t value, const std::string& code, int32_t value2);
  void failed(const std::string& error);
  // Runs a change: the new TEA or other picture bytes become the picture, after the undo copy.
  void change(tstr8* bytes);
  bool owndecoded(tbasicimage* image, std::string& error);
  void refreshtoolbars();
};
