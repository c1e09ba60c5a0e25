// tresfont: the record the engine's frame pools and hands out.
#include "wendfast/font.h"

#include "wendroot/track.h"

void tresfont::create() {
  tobjectex::create();
  track__add(track__resfont, 1);
  reset();
}

void tresfont::destroy() {
  track__add(track__resfont, -1);
  tobjectex::destroy();
}

void tresfont::reset() {
  name.clear();
  size = 2;
  smooth = bold = slant = false;
  height = ascent = minwidth = maxwidth = avgwidth = 1;
  for (int32_t i = 0; i < 256; ++i) advances[i] = rawwidths[i] = 0;
}

bool tresfont::setfont(const std::string& fontname, int32_t fontsize, bool fontsmooth, bool fontbold, bool fontslant) {
  if (fontname == name && fontsize == size && fontsmooth == smooth && fontbold == bold && fontslant == slant)
    return false;
  name = fontname;
  size = fontsize;
  smooth = fontsmooth;
  bold = fontbold;
  slant = fontslant;
  return true;
}
