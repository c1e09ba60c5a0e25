// The save-option chooser of one image file type: a row of choices (the quality steps of one type,
// the colour depths of another) filled from the image library's catalogue, with the choice the user
// last made for each type remembered by the library across runs. The save prompt shows one under
// its name and format boxes and reads the chosen option's code when it closes.
#pragma once
#include <cstdint>
#include <string>

#include "wendctl/scroll.h"

class tbasicsel;

class tbasicimageexts : public tbasicscroll {
 public:
  int64_t nextoptioncheck = 0;
  std::string optionsignature;
  std::string formatkey;
  std::string chosenoption;  // code of the chosen option
  int32_t optioncolumns = 0;  // choices per row, 0 = all in one row
  tbasicsel* optionlist = nullptr;
  bool hidewhenempty = false;  // hide the choices while the type has none
  bool altcaption = false;

  const char* classname() const override { return "tbasicimageexts"; }
  tbasiccontrol* create(tobjectex* parent) override;
  tbasiccontrol* createex(tobjectex* parent, bool finish) override { return createpanelex(parent, finish); }
  virtual tbasicimageexts* createpanelex(tobjectex* parent, bool finish);
  void destroy() override;
  void controlgone(tbasiccontrol* c) override;
  void timer() override;
  int64_t timerdue(int64_t now) override;

  // Shows the options of the extension key (without its point); a new key refills at once.
  void setformat(const std::string& key);
  void setoptioncolumns(int32_t n);
  // Refills the choices when the columns, flags, key or caption changed since the last fill.
  void refreshoptions();
  // The choice list's click: remembers the chosen index for the type.
  void chooseoption(tobjectex* sender);
};

// Registers the chooser with the control factories (`newimageexts`).
void ctl__registerimageexts();
