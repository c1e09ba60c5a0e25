// The save-option chooser: a panel holding one choice list filled from the image library's
// catalogue for an extension key.
#include "wendctl/imageexts.h"

#include <algorithm>
#include <typeinfo>

#include "wendctl/choices.h"
#include "wendgui/factories.h"
#include "wendgui/gui.h"
#include "wendgui/system.h"
#include "wendimg/saveoptions.h"
#include "wendroot/clock.h"
#include "wendroot/track.h"

// Keeps one choice list in step with the chooser's settings and holds the code of the selected
// option. The setters and the timer all lead to refreshoptions, which compares a signature of its
// inputs with the last one and refills the list only when they differ. The timer's polling picks
// up a caption or flag written straight to its field. A click goes the other way, through
// chooseoption, from the list's index to chosenoption.
tbasiccontrol* tbasicimageexts::create(tobjectex* p) { return createpanelex(p, true); }

tbasicimageexts* tbasicimageexts::createpanelex(tobjectex* p, bool finish) {
  tbasicscroll::createwithex(p, false, false);
  if (typeid(*this) == typeid(tbasicimageexts)) track__add(92, 1);
  setbordersize(0);
  nextoptioncheck = time__ms64cached();
  optionsignature.clear();
  formatkey.clear();
  chosenoption.clear();
  optioncolumns = 0;
  hidewhenempty = altcaption = false;
  optionlist = dynamic_cast<tbasicsel*>(toppanel()->newsel("", "Select an option", 0));
  if (optionlist) optionlist->onclick = tnotifyevent::bind<&tbasicimageexts::chooseoption>(this);
  autoheight_ = true;
  if (finish) finishcreate();
  return this;
}

// The choice list lives in the top panel, not among the chooser's own children.
void tbasicimageexts::controlgone(tbasiccontrol* c) {
  // A list that is going away is forgotten here, so that later timer runs find null and return
  // instead of touching it.
  tbasicscroll::controlgone(c);
  if (optionlist && c == static_cast<tbasiccontrol*>(optionlist)) optionlist = nullptr;
}

void tbasicimageexts::destroy() {
  // Matches the +1 in createpanelex: an object of a derived class is counted by neither.
  const bool exact = typeid(*this) == typeid(tbasicimageexts);
  tbasicscroll::destroy();
  if (exact) track__add(92, -1);
}

int64_t tbasicimageexts::timerdue(int64_t now) {
  // One past the mark because timer needs now to be strictly greater: a check set for 1000 runs at
  // 1001.
  return std::min(tbasicscroll::timerdue(now), nextoptioncheck + 1);
}

void tbasicimageexts::timer() {
  tbasicscroll::timer();
  const int64_t now = time__ms64cached();
  if (now <= nextoptioncheck) return;
  nextoptioncheck = now + 250;
  refreshoptions();
}

void tbasicimageexts::setformat(const std::string& key) {
  if (key == formatkey) return;
  formatkey = key;
  refreshoptions();
}

void tbasicimageexts::setoptioncolumns(int32_t n) {
  n = std::max(n, 0);
  if (n == optioncolumns) return;
  optioncolumns = n;
  refreshoptions();
}

void tbasicimageexts::refreshoptions() {
  try {
    if (!optionlist) return;
    // Three columns, altcaption alone set, key "png" and caption "Quality" give
    // "3|10|png|Quality".
    const std::string sig = std::to_string(optioncolumns) + "|" + (altcaption ? "1" : "0") +
                            (hidewhenempty ? "1" : "0") + "|" + formatkey + "|" + caption;
    if (sig == optionsignature) return;
    // Stored before the fill, so a fill that throws is not repeated until an input changes.
    optionsignature = sig;
    // The remembered choice of the type, and with it the code of that option.
    int32_t choice = 0, count = 0;
    std::string text, help, options;
    img__saveoptions(true, true, formatkey, choice, count, text, help, options);
    chosenoption = count > 0 ? options : std::string();
    optionlist->clear();
    for (int32_t i = 0; i < count; ++i) {
      // The index goes in as a copy, which keeps the loop counter out of the call's reach.
      int32_t at = i, n = 0;
      std::string c, h, o;
      img__saveoptions(false, true, formatkey, at, n, c, h, o);
      optionlist->additem(c, o, h);
    }
    optionlist->setall(0, choice, optioncolumns);
    if (optionlist->caption != caption) optionlist->setcaption(caption);
    optionlist->captioncolor = altcaption;
    optionlist->repaint();
    optionlist->setvisible(!(hidewhenempty && count == 0));
    if (hidewhenempty && system) system->refreshall();
  } catch (...) {
  }
}

void tbasicimageexts::chooseoption(tobjectex*) {
  try {
    if (formatkey.empty() || !optionlist) return;
    int32_t at = optionlist->itemindex(), count = 0;
    std::string c, h, o;
    // Unlike the refill's calls, this one passes false second, making the library remember the
    // index.
    img__saveoptions(false, false, formatkey, at, count, c, h, o);
    chosenoption = count > 0 ? o : std::string();
  } catch (...) {
  }
}

void ctl__registerimageexts() {
  gui__registercontrolclass("tbasicimageexts", [](tbasiccontrol* parent, const tfactoryargs& a) -> tbasiccontrol* {
    auto* x = new tbasicimageexts();
    x->create(parent);
    // The list shows this caption from the next refresh, since the signature includes it.
    if (!a.caption.empty()) x->setcaption(a.caption);
    if (!a.hint.empty()) x->hint = a.hint;
    return x;
  });
}
