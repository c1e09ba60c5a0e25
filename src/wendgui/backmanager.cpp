// The background manager: selection, the picture cache, tinting, the animation step and the custom
// slots.
#include "wendgui/backmanager.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <cmath>
#include <typeinfo>

#include "wendgui/backstyles.h"
#include "wendgui/clipboard.h"
#include "wendgui/control.h"
#include "wendgui/gui.h"
#include "wendgui/looks.h"
#include "wendgui/seams.h"
#include "wendgui/services.h"
#include "wendgui/system.h"
#include "wendimg/access.h"
#include "wendimg/dispatch.h"
#include "wendimg/image.h"
#include "wendio/files.h"
#include "wendroot/clock.h"
#include "wendroot/num.h"
#include "wendroot/str.h"
#include "wendroot/track.h"
#include "wendroot/txt.h"
#include "wendshell/monitors.h"
#include "wendshell/shell.h"
#include "wendshell/storage.h"

// Keeps the chosen background style and turns its picture into a tinted layer ready for drawing,
// while a timed step scrolls, fades and changes it. A selection resolves to an effective style,
// and reload() reads that style's picture again whenever picturekey no longer matches.
// preparepaint() calls reload() first, then derives weight and position from the state step() has
// left, and tints just the cell to be shown. The need to repaint travels through the repaint and
// changed_ flags, which changed() reports and, on request, clears. The rest serves the option
// sliders and replaces or deletes the picture file of a custom slot.
gui__backgroundhooks gui__backhooks;

namespace {

constexpr int32_t trackkind = 129;

// False for null and for a derived type, so create() and destroy() keep the tracking count
// balanced for exact managers alone.
bool exactly(const tobjectex* o) { return o && typeid(*o) == typeid(tbackgroundmanager); }

// Round half to even.
int32_t rounde(double v) { return (int32_t)std::nearbyint(v); }

// The quotient rounded toward zero and the matching remainder, whatever the signs.
int32_t divz(int32_t a, int32_t b) { return b == 0 ? 0 : a / b; }

}  // namespace

// ---- pixels ----------------------------------------------------------------------------------------

void back__tintpixel(const uint8_t* in, uint8_t* out, int32_t e, int32_t hover, int32_t weight) {
  // Unsigned 32-bit throughout: the largest products come close to 2^32.
  const uint32_t d = ((uint32_t)in[3] * (uint32_t)weight) >> 8;
  // Byte 3 gets the inverse of the opacity d, and the colour bytes below come out already
  // multiplied by d. Opaque input at weight 100 gives d = 25500 >> 8 = 99, so byte 3 becomes 156.
  out[3] = (uint8_t)(255 - d);
  if (e >= 255) {
    for (int32_t i = 0; i < 3; ++i) out[i] = (uint8_t)(((uint32_t)in[i] * d) >> 8);
    return;
  }
  // The brightest channel serves as the grey level, so a pixel keeps its brightness while losing
  // its own colour.
  const uint32_t m = std::max({in[0], in[1], in[2]});
  if (e >= 0) {
    // Mixes grey and the pixel's colour in the ratio 255 - e to e. With input bytes 200, 100, 50,
    // d = 99 and e = 127, grey is 38 and the output is 76, 57, 47.
    const uint32_t ue = (uint32_t)e;
    const uint32_t grey = (d * m * (255 - ue)) >> 16;
    for (int32_t i = 0; i < 3; ++i) out[i] = (uint8_t)(grey + (((uint32_t)in[i] * d * ue) >> 16));
    return;
  }
  // e must be at least -255 here, or k would wrap round as an unsigned number. Grey falls with the
  // square of k while the hover colour rises with ne; at -255 the grey is gone and only the hover
  // colour, scaled by the pixel's brightness, is left.
  const uint32_t k = (uint32_t)(e + 255), ne = (uint32_t)(-e);
  const uint32_t grey = (d * m * k * k) >> 24;
  // The hover bytes are taken from the top down: 0x102030 gives 0x10 for byte 0 and 0x30 for byte
  // 2. tintcell() must keep the same order.
  const uint32_t h[3] = {(uint32_t)(hover >> 16) & 255, (uint32_t)(hover >> 8) & 255, (uint32_t)hover & 255};
  for (int32_t i = 0; i < 3; ++i) out[i] = (uint8_t)(grey + ((h[i] * d * m * ne) >> 24));
}

// Combines three 0 to 255 factors into one weight. A wobble of zero or less counts as 255, which
// means no dimming: strength 100 at full fade gives 100, and a wobble of 128 brings it down to 50.
int32_t back__layerweight(int32_t strength, int32_t fade, int32_t fwobble) {
  const double w = fwobble >= 1 ? fwobble : 255;
  return std::clamp(rounde(w / 255.0 * fade / 255.0 * strength), 0, 255);
}

// Brings an offset into 0 to tile, both ends included. With a tile of 64, 200 becomes 8 and -130
// becomes 62, while -128 becomes 64 rather than 0 and 64 itself stays as it is.
int32_t back__wrapoffset(int32_t v, int32_t tile) {
  if (tile < 1) return 0;
  if (v < 0) return v - divz(v, tile) * tile + tile;
  if (v > tile) return v - divz(v, tile) * tile;
  return v;
}

tbackgroundmanager* gui__backgroundof(tbasicsystem* system) { return system ? system->backgroundmanager : nullptr; }

// ---- life ------------------------------------------------------------------------------------------

tbackgroundmanager* tbackgroundmanager::create(tbasicsystem* owner) {
  tobjectex::create();
  if (!owner) app__showerror("Gui in tbackgroundmanager.create must not be nil.");
  system = owner;
  if (exactly(this)) track__add(trackkind, 1);
  gui__trackbusy(static_cast<tobjectex*>(this));
  // The style table has to be built before the saved name is looked up in it.
  back__buildstyles();
  selectname(gui__syssetting("backname"));
  repaint = true;
  return this;
}

// Errors while freeing are swallowed so that the tracking count and the base destroy() still
// follow.
void tbackgroundmanager::destroy() {
  try {
    obj__freeandnil(tinted);
    obj__freeandnil(picture);
    cellkeys.clear();
    gui__untrackbusy(static_cast<tobjectex*>(this));
  } catch (...) {
  }
  if (exactly(this)) track__add(trackkind, -1);
  tobjectex::destroy();
}

// ---- selection -------------------------------------------------------------------------------------

void tbackgroundmanager::selectname(const std::string& text) {
  select(indexof(text));
  // Only the first selection loads the picture at once; later ones leave it to the reload() in
  // preparepaint().
  if (firstload) {
    firstload = false;
    reload();
  }
}

// Returns 0 when the lookup does not write an index.
int32_t tbackgroundmanager::indexof(const std::string& text) {
  int32_t index = 0;
  back__findstyle(text, index);
  return index;
}

// The effective style is worked out on every selection, not only when the selected index moves:
// the first selection of "Default" keeps index 0 yet must show the style it stands for.
void tbackgroundmanager::select(int32_t index) {
  // Out-of-range indexes are pulled to the nearest end of the table instead of being refused.
  index = std::clamp(index, 0, capacity - 1);
  bool moved = index != selectedstyle;
  selectedstyle = index;
  std::string text;
  name(index, text);
  int32_t effective = txt__lower(text) == "default" ? indexof("default") : index;
  if (effective != effectivestyle) {
    effectivestyle = effective;
    // An emptied key differs from that of any named style, so the next reload() cannot return
    // early.
    picturekey.clear();
    moved = true;
  }
  if (moved) repaint = true;
}

// Gives the name that was selected, which can be "Default", not the name of the effective style
// behind it.
void tbackgroundmanager::selectedname(std::string& text) { name(selectedstyle, text); }

void tbackgroundmanager::name(int32_t index, std::string& text) {
  const tbackstyle* s = back__validindex(index) ? back__style(index) : nullptr;
  text = s ? s->name : std::string();
}

// Goes by the style's custom flag and the index given, whereas iscustom() looks for a file name on
// the effective style.
bool tbackgroundmanager::iscustomindex(int32_t index) {
  const tbackstyle* s = back__validindex(index) ? back__style(index) : nullptr;
  return s && s->custom;
}

int32_t tbackgroundmanager::count() { return back__count(); }

// ---- values ----------------------------------------------------------------------------------------

int32_t tbackgroundmanager::value(int32_t type, int32_t index) {
  bool adjustable = false;
  int32_t current = 0;
  back__getvalue(type, index, adjustable, current);
  return current;
}

bool tbackgroundmanager::hasvalues() { return back__hasvalues(effectivestyle); }

void tbackgroundmanager::savevalues() { back__writestyle(effectivestyle, gui__sysstore()); }

bool tbackgroundmanager::valuetype(const std::string& text, int32_t& type) { return back__valuetype(text, type); }

// Asked on every turn of the beat: the text is put together in place and only stored when asked to.
bool tbackgroundmanager::valueschanged(bool store) {
  char text[128];  // ten numbers of at most 11 characters, each with its bar
  char* end = text;
  // Each scroll or fade value is followed by its wobble. The text is only compared with an earlier
  // one built here, so the order matters only in staying the same.
  for (int32_t t : {0, 1, 2, 3, 6, 4, 7, 5, 8, 9}) {
    end = std::to_chars(end, text + sizeof text, value(t, effectivestyle)).ptr;
    *end++ = '|';
  }
  const std::string_view now(text, static_cast<size_t>(end - text));
  const bool differs = now != valuestext;
  if (store && differs) valuestext.assign(now);
  return differs;
}

bool tbackgroundmanager::changed(bool clear) {
  // The values are compared before the flags so that a clearing call stores the new text even when
  // a flag is already set. Otherwise the same change would be reported a second time.
  bool r = valueschanged(clear);
  r = r || changed_ || repaint;
  if (clear) changed_ = repaint = false;
  return r;
}

// ---- the picture -----------------------------------------------------------------------------------

void tbackgroundmanager::reload() {
  try {
    // The key names everything the picture depends on: the style, and where the style asks for it
    // the monitor size, the scale in thousandths (1.25 gives "|s_1250") and the change counter. A
    // change in any of these parts forces a new load.
    const tbackstyle* s = back__validindex(effectivestyle) ? back__style(effectivestyle) : nullptr;
    std::string key = s ? s->name : std::string();
    if (s && s->keymonitor)
      key += "|w_" + std::to_string(mon__appwidth()) + "|h_" + std::to_string(mon__appheight());
    if (s && s->keyscale) key += "|s_" + std::to_string(rounde(gui__scale() * 1000));
    if (s && s->keychange) key += "|a_" + std::to_string(changecounter);
    // An index outside the table has an empty key: it still drops a picture left from before.
    if (key == picturekey && !(key.empty() && picturevalid)) return;
    // Stored before loading, so a picture that fails to load is not tried again on every paint,
    // only once the key changes or is cleared.
    picturekey = key;
    if (!picture) picture = obj__make<trawimage>();
    if (!picture) return;
    bool ok = false;
    std::string error;
    // The first source the style has wins: a drawing spec, then the file of a custom slot, then
    // built-in data.
    if (s && !s->spec.empty()) {
      ok = back__renderspec(picture, s->spec);
    } else if (s && !s->filename.empty()) {
      ok = img__fromfile(picture, customfile(), error);
    } else if (s && s->data && s->datasize > 1) {
      tstr8* data = str__new();
      if (data && data->addbuf(s->data, s->datasize)) ok = img__fromdata(picture, data, error);
      obj__freeandnil(data);
    }
    // The composition reads 32-bit pixels: a picture read at another depth is converted.
    if (ok && picture->bits != 32) {
      trawimage* wide = obj__make<trawimage>();
      ok = wide && wide->setformat(32, picture->width, picture->height) && img__copyinto(picture, wide);
      if (ok) {
        // The cell layout has to be copied before the swap, while picture is still the source.
        // After the swap, wide holds the old picture and is freed below.
        img__copyaniminfo(picture, wide);
        std::swap(picture, wide);
      }
      obj__freeandnil(wide);
    }
    if (!ok) {
      // A failed load leaves a 1 by 1 picture, which fails the size test for picturevalid, so
      // preparepaint() then reports nothing to draw.
      picture->setformat(32, 1, 1);
      img__resetcellinfo(picture);
    }
    picturewidth = picture->width;
    pictureheight = picture->height;
    picturevalid = picture->bits == 32 && picturewidth > 1 && pictureheight > 1;
    cellcount = img__cellcount(picture);
    cell = 0;
    hoffset = voffset = hwobble_ = vwobble_ = fwobble_ = accumulator = 0;
    // The new id goes into every cell key, so cells tinted from the previous picture no longer
    // match.
    num__nextid(pictureid);
    // step() skips its animation part while this mark is set, so a newly loaded picture is first
    // given a schedule and only moves on a later step.
    nextstep = unscheduled;
  } catch (...) {
  }
}

void tbackgroundmanager::tintcell(int32_t frame, int32_t tilewidth, int32_t e, int32_t hover, int32_t weight) {
  ++tintpasses;
  // Cells lie side by side in one row of the image: frame 2 with a tile width of 64 starts at x =
  // 128. The span is cut to the narrower of the two images.
  const int32_t x0 = std::max(frame * tilewidth, 0);
  const int32_t n = std::min(x0 + tilewidth, std::min(picture->width, tinted->width)) - x0;
  const int32_t h = std::min(picture->height, tinted->height);
  const uint32_t w = (uint32_t)weight;
  // The same rules as back__tintpixel, with the choice of rule taken once per cell.
  const uint32_t ue = (uint32_t)std::max(e, 0), k = (uint32_t)(std::min(e, 0) + 255), ne = (uint32_t)std::max(-e, 0);
  const uint32_t hb = (uint32_t)(hover >> 16) & 255, hg = (uint32_t)(hover >> 8) & 255, hr = (uint32_t)hover & 255;
  for (int32_t y = 0; y < h && n > 0; ++y) {
    const uint8_t* s = picture->row(y) + x0 * 4;
    uint8_t* d = tinted->row(y) + x0 * 4;
    if (e >= 255) {
      for (int32_t i = 0; i < n; ++i, s += 4, d += 4) {
        const uint32_t c = (s[3] * w) >> 8;
        d[0] = (uint8_t)((s[0] * c) >> 8);
        d[1] = (uint8_t)((s[1] * c) >> 8);
        d[2] = (uint8_t)((s[2] * c) >> 8);
        d[3] = (uint8_t)(255 - c);
      }
    } else if (e >= 0) {
      for (int32_t i = 0; i < n; ++i, s += 4, d += 4) {
        const uint32_t c = (s[3] * w) >> 8, m = std::max({s[0], s[1], s[2]});
        const uint32_t grey = (c * m * (255 - ue)) >> 16, ce = c * ue;
        d[0] = (uint8_t)(grey + ((s[0] * ce) >> 16));
        d[1] = (uint8_t)(grey + ((s[1] * ce) >> 16));
        d[2] = (uint8_t)(grey + ((s[2] * ce) >> 16));
        d[3] = (uint8_t)(255 - c);
      }
    } else {
      for (int32_t i = 0; i < n; ++i, s += 4, d += 4) {
        const uint32_t c = (s[3] * w) >> 8, m = std::max({s[0], s[1], s[2]});
        const uint32_t cm = c * m, grey = (cm * k * k) >> 24, cmn = cm * ne;
        d[0] = (uint8_t)(grey + ((hb * cmn) >> 24));
        d[1] = (uint8_t)(grey + ((hg * cmn) >> 24));
        d[2] = (uint8_t)(grey + ((hr * cmn) >> 24));
        d[3] = (uint8_t)(255 - c);
      }
    }
  }
}

// Returns false when there is nothing to draw, as with zero strength, no usable picture or a
// weight that rounds to 0; the layer must not be used then.
bool tbackgroundmanager::preparepaint(tbackgroundlayer& layer) {
  try {
    // Has to come first, because it can replace the picture and reset the offsets that everything
    // below reads.
    reload();
    const int32_t current = strength();
    // With the "safestrength" setting on, strength is held to 100 whatever the slider says.
    const int32_t s = std::clamp(current, 0, gui__syssettingint("safestrength") != 0 ? 100 : 255);
    const int32_t weight = back__layerweight(s, fade, fwobble_);
    if (current < 1 || !picturevalid || weight < 1 || !picture) return false;
    // Scales -100..100 to -255..255, rounding toward zero: 50 gives 12750 / 100 = 127. The tint
    // rules rely on these limits.
    const int32_t e = std::clamp(divz(colorise() * 255, 100), -255, 255);
    const int32_t hover = standardset.hovercolor;
    if (!tinted) tinted = obj__make<trawimage>();
    if (!tinted) return false;
    // The cell keys need no clearing here, since a picture of another size also brings a new
    // pictureid.
    if (tinted->bits != 32 || tinted->width != picture->width || tinted->height != picture->height)
      if (!tinted->setformat(32, picture->width, picture->height)) return false;
    layer.width = tinted->width;
    layer.height = tinted->height;
    layer.bits = 32;
    layer.rows = tinted->rows8;
    layer.tilewidth = std::clamp(img__cellwidth(picture), 1, tinted->width);
    layer.tileheight = std::clamp(img__cellheight(picture), 1, tinted->height);
    layer.framecount = std::max(cellcount, 1);
    layer.frame = std::clamp(cell, 0, layer.framecount - 1);
    layer.weight = weight;
    // A growing offset lowers the start position: with a tile of 64, offset 0 gives 64 and offset
    // 10 gives 54.
    layer.x = std::clamp(layer.tilewidth - hoffset, 0, layer.tilewidth);
    layer.y = std::clamp(layer.tileheight - voffset, 0, layer.tileheight);
    layer.hwobble = hwobble_;
    layer.vwobble = vwobble_;
    // Wobble can push the position past either end, so it is wrapped again: 64 + 5 becomes 5, and
    // 4 - 10 becomes 58.
    if (hwobble_ != 0) layer.x = back__wrapoffset(layer.x + hwobble_, layer.tilewidth);
    if (vwobble_ != 0) layer.y = back__wrapoffset(layer.y + vwobble_, layer.tileheight);
    // A cell is tinted again only when the picture, the colorise level, the hover colour or the
    // weight changed since its last tinting.
    const std::string key = std::to_string(pictureid) + "|" + std::to_string(e) + "|" + std::to_string(hover) + "|" +
                            std::to_string(weight);
    if ((int32_t)cellkeys.size() < layer.framecount) cellkeys.resize((size_t)layer.framecount);
    // Scrolling does not touch the key and so costs no tinting. Fade and fade wobble alter the
    // weight, so each such step tints the shown cell again.
    if (cellkeys[(size_t)layer.frame] != key) {
      cellkeys[(size_t)layer.frame] = key;
      tintcell(layer.frame, layer.tilewidth, e, hover, weight);
    }
    return true;
  } catch (...) {
    return false;
  }
}

// ---- animation -------------------------------------------------------------------------------------

bool tbackgroundmanager::due() { return time__ms64() >= nextstep; }

// Does one animation step if one is due and then schedules the next. While a window is being moved
// it does nothing and leaves the schedule alone.
void tbackgroundmanager::step() {
  if (system && system->windowmoving()) return;
  if (!due()) return;
  const int32_t sp = speed(), fs = fstep(), hs = hstep(), vs = vstep();
  const int32_t hw = hwobble(), vw = vwobble(), fw = fwobble(), cr = crate();
  const bool empty = !picture || img__isempty(picture);
  // Without a schedule yet, the animation is skipped and only the timing at the end is set.
  if (nextstep != unscheduled) {
    const int32_t oldfade = fade, oldh = hoffset, oldv = voffset, oldhw = hwobble_, oldvw = vwobble_,
                  oldfw = fwobble_;
    bool fired = false, reset = false;
    const bool animated =
        strength() > 0 && sp > 0 && !empty && (fs > 0 || hs != 0 || vs != 0 || hw != 0 || vw != 0 || fw != 0 || cr != 0);
    if (animated) {
      if (cr >= 1) {
        // Speed is a factor on both sides, so it cancels out of the number of steps needed. Rate
        // 25 at speed 20 adds 500 towards 2000 and fires on the fourth step; the fifth only sets
        // the sum back to 0, which makes one change every five steps.
        const int32_t l = std::max(cr * sp, 1), m = sp * 100;
        if (accumulator < m) {
          accumulator += l;
          if (accumulator >= m) {
            // Styles with keychange have this counter in their picture key, so the next reload()
            // makes a new picture for them.
            num__incwrap(changecounter);
            changed_ = repaint = fired = true;
          }
        } else {
          accumulator = 0;
        }
      } else {
        accumulator = 0;
      }
      // Gives a random offset around zero: a setting of 10 yields -5 to 4, and a setting of 0
      // yields no wobble.
      auto wobble = [this](int32_t v) {
        return v != 0 ? (int32_t)(random() % (uint32_t)std::max(v, 1)) - v / 2 : 0;
      };
      hwobble_ = wobble(hw);
      vwobble_ = wobble(vw);
      fwobble_ = wobble(fw);
      if (fs <= 0) {
        if (fade != 255) reset = true;
        fade = 255;
        fadeup = true;
      } else {
        // Fade swings between 100 and 255 and turns round at each end, so the picture never fades
        // out completely.
        fade = std::clamp(fadeup ? fade + fs : fade - fs, 100, 255);
        if (fade > 254) fadeup = false;
        if (fade <= 100) fadeup = true;
      }
      // Moves an offset and wraps it at the cell size; a step of 0 puts it back to 0.
      auto scroll = [&reset](int32_t& offset, int32_t stepby, int32_t cellsize) {
        if (stepby == 0) {
          if (offset != 0) reset = true;
          offset = 0;
          return;
        }
        const int32_t t = std::max(cellsize, 1);
        offset += stepby;
        // A cell of 64 at offset 62 with step 5 gives 67 and wraps to 3.
        if (stepby > 0 && offset >= t) offset %= t;
        // Moving backwards, the offset stays in 1 to t: with a cell of 64, offset 0 and step -5
        // give 59, and landing exactly on 0 gives 64.
        if (stepby < 0 && offset <= 0) offset = offset - divz(offset, t) * t + t;
      };
      scroll(hoffset, hs, img__cellwidth(picture));
      scroll(voffset, vs, img__cellheight(picture));
    } else if (fade != 255 || hoffset != 0 || voffset != 0 || hwobble_ != 0 || vwobble_ != 0 || fwobble_ != 0 ||
               accumulator != 0) {
      // When animation is switched off, everything returns to its resting position and one last
      // repaint is requested, so the picture does not stay stuck halfway.
      fade = 255;
      fadeup = true;
      hoffset = voffset = hwobble_ = vwobble_ = fwobble_ = accumulator = 0;
      reset = true;
    }
    int32_t next = 0;
    if (cellcount >= 2 && sp > 0 && cr > 0) {
      // Cells advance only on a step where the change rate fired, and the last one wraps to the
      // first. Without speed or change rate, next stays 0 and the first cell is shown.
      next = fired ? cell + 1 : cell;
      if (next < 0 || next > cellcount - 1) next = 0;
    }
    if (next != cell) {
      cell = next;
      repaint = true;
    }
    // Steps that end with the same state request no repaint, unless a change is still waiting in
    // changed_ or something was reset.
    if (fade != oldfade || hoffset != oldh || voffset != oldv || hwobble_ != oldhw || vwobble_ != oldvw ||
        fwobble_ != oldfw || changed_ || reset)
      repaint = true;
  }
  const int64_t now = time__ms64();
  if (sp > 0 && !empty && (fs > 0 || hs != 0 || vs != 0 || hw != 0 || vw != 0 || fw != 0 || cr != 0 || cellcount > 1)) {
    if (sp > 10) app__keepbusy();
    // Speed is steps per second, limited to 60: 20 gives 50 ms and 60 gives 17 ms.
    nextstep = now + rounde(1000.0 / std::clamp(sp, 1, 60));
    resting_ = false;
  } else {
    // At rest the step still runs once a second, so that animation values turned on later are
    // noticed.
    nextstep = now + 1000;
    resting_ = true;
  }
}

// ---- options page ----------------------------------------------------------------------------------

namespace {

// Type 0 is also a real value type, so callers must go by the result and not by the type.
bool slidertype(tbasiccontrol* slider, int32_t& type) {
  type = 0;
  if (!slider || !slider->classis("tsimpleint")) return false;
  return back__valuetype(slider->valuename, type);
}

}  // namespace

// Makes the slider for one value type. The captions and help texts are indexed by that type, so
// their order must follow the type numbers.
tbasiccontrol* tbackgroundmanager::newslider(tbasiccontrol* parent, const std::string& valuename) {
  if (!parent) return nullptr;
  int32_t type = 0;
  // An unknown value name falls back to type 0 and gets the texts and range of the strength
  // slider.
  if (!back__valuetype(valuename, type)) type = 0;
  static const char* const captions[back__valuecount] = {
      "Strength", "Colorise", "Speed", "Horizontal Scroll", "Vertical Scroll", "Fade In/Out",
      "Horizontal Wobble", "Vertical Wobble", "Fade Wobble", "Change Rate"};
  static const char* const helps[back__valuecount] = {
      "Background Image Strength | Defines how much of the background image shows into the GUI | A strength over a "
      "100 is limited by default as the GUI may be hard to read | To remove this restriction unselect the \"Safe "
      "Background Strength\" option under the \"Settings\" tab | At anytime you can press the \"F2\" key to restore "
      "defaults",
      "Colorise | Adjust image coloring | Value range is from -100 (scheme color) to 100 (image colors)",
      "Speed | Background animation rate | Value range is from 0fps (static) to 60fps (fast)",
      "Background Animation | Scroll the background image left(-) or right(+) | Set a large scroll value for swift "
      "movement | Value range is from 0px (off) to +/-100px (fast)",
      "Background Animation | Scroll the background image up(-) or down(+) | Set a large scroll value for swift "
      "movement | Value range is from 0px (off) to +/-100px (fast)",
      "Background Animation | Fade the background image in and out of view | Set a large step value for swift "
      "change | Value range is from 0 (off) to 50 (fast)",
      "Adjust horizontal scroll wobble",
      "Adjust vertical scroll wobble",
      "Adjust fade in/out wobble",
      "Adjust change rate"};
  int32_t lo = 0, hi = 0;
  back__valuerange(type, lo, hi);
  // The start value is 0 where the range allows it, otherwise the end of the range nearest to 0.
  const int32_t start = std::clamp(0, lo, hi);
  tbasiccontrol* c = parent->newintex(captions[type], "", helps[type], lo, hi, start, start, "", "");
  if (!c) return nullptr;
  c->valuename = valuename;
  // The 100 passed here must agree with the tag syncsliders() compares against, or the slider will
  // not be found there.
  if (gui__backhooks.linkslider) gui__backhooks.linkslider(c, 100, this);
  return c;
}

// Shows or hides each linked slider according to whether the effective style lets its value be
// adjusted. The result is true only if some visibility was changed.
bool tbackgroundmanager::syncsliders(tbasiccontrol* panel) {
  if (!panel || !panel->system || !gui__backhooks.slidertag) return false;
  bool changed = false;
  for (int32_t i = 0; i < panel->children.count; ++i) {
    tbasiccontrol* c = nullptr;
    if (!panel->system->childat(panel->children, i, c) || !c || !c->classis("tsimpleint")) continue;
    int32_t type = 0;
    if (gui__backhooks.slidertag(c) != 100 || c->valuename.empty() || !back__valuetype(c->valuename, type)) continue;
    bool adjustable = false;
    int32_t current = 0;
    back__getvalue(type, effectivestyle, adjustable, current);
    if (c->visible != adjustable) {
      c->setvisible(adjustable);
      changed = true;
    }
  }
  return changed;
}

// Reads into v, or writes from it when set is true. A control that is not a value slider gets 0 in
// v and changes nothing.
void tbackgroundmanager::slidervalue(tbasiccontrol* slider, int32_t& v, bool set) {
  int32_t type = 0;
  if (!slidertype(slider, type)) {
    v = 0;
    return;
  }
  if (!set) {
    v = value(type, effectivestyle);
    return;
  }
  // Values are saved only when the style accepts the change. Above speed 5 no repaint is requested
  // here; a changed value still shows up in valueschanged().
  if (back__setvalue(type, effectivestyle, v, false)) {
    savevalues();
    if (speed() <= 5 && system) system->repaintall();
  }
}

// Gives 0 when the control is not a value slider.
void tbackgroundmanager::sliderdefault(tbasiccontrol* slider, int32_t& v) {
  int32_t type = 0;
  bool adjustable = false;
  int32_t current = 0, def = 0;
  if (slidertype(slider, type)) back__slotvalue(type, effectivestyle, adjustable, current, def);
  v = def;
}

bool tbackgroundmanager::iscustom() {
  const tbackstyle* s = back__validindex(effectivestyle) ? back__style(effectivestyle) : nullptr;
  return s && !s->filename.empty();
}

std::string tbackgroundmanager::customfile() {
  const tbackstyle* s = back__validindex(effectivestyle) ? back__style(effectivestyle) : nullptr;
  if (!s || s->filename.empty()) return std::string();
  std::string folder;
  app__storagefolder("settings", folder);
  // Folder and file name are joined as they are, so the folder has to end in its own separator.
  return folder + s->filename;
}

bool tbackgroundmanager::hascustomfile() { return iscustom() && io__fileexists(customfile()); }

// The custom picture is replaced only by an image the clipboard really gave: text that does not
// read as an image leaves the slot as it was.
bool tbackgroundmanager::pasteimage() {
  bool ok = false;
  trawimage* image = nullptr;
  try {
    if (!iscustom() || !clip__hasimage(true)) return false;
    image = obj__make<trawimage>();
    if (image && clip__getimage(image, true)) {
      std::string error;
      ok = img__tofile(image, customfile(), "img32", error);
    }
    if (ok) {
      // The file changes but its style name does not, so the key would still match and the old
      // picture would stay; clearing it makes reload() read the file again.
      picturekey.clear();
      if (system) system->repaintall();
    }
  } catch (...) {
    ok = false;
  }
  obj__freeandnil(image);
  return ok;
}

// The chosen picture goes through the image readers (with their size caps) and is kept in the
// slot as img32; a picture that cannot be read leaves the slot as it was.
bool tbackgroundmanager::openimage() {
  if (!iscustom() || !system) return false;
  bool ok = false;
  trawimage* image = nullptr;
  try {
    std::string file, folder;
    int32_t format = 0;
    app__imagesfolder(true, folder);
    // Leaving the dialog without a choice returns before any image is made, and shows no error.
    if (!system->openimage(file, format, folder)) return false;
    image = obj__make<trawimage>();
    std::string error;
    ok = image && img__fromfile(image, file, error) && img__tofile(image, customfile(), "img32", error);
    // Reading and writing share one error text, and a general message stands in when neither gave
    // any.
    if (!ok) system->showerror("", error.empty() ? std::string("Task failed") : error);
    if (ok) {
      picturekey.clear();
      system->repaintall();
    }
  } catch (...) {
    ok = false;
  }
  // Reached after success, failure and exceptions alike, so the image is released in each case.
  obj__freeandnil(image);
  return ok;
}

void tbackgroundmanager::clearcustom() {
  try {
    // The user is asked only when there is a file to delete.
    if (!hascustomfile() || !system || !system->query("Clear background slot?")) return;
    io__deletefile(customfile());
    // With the file gone, the forced reload() fails and leaves the 1 by 1 picture, so no
    // background is drawn.
    picturekey.clear();
    if (system) system->repaintall();
  } catch (...) {
  }
}
