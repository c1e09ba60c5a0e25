// The paint pipeline: buffers, region, layout, full and partial repaints, the window mask, the
// move cache, composition and presenting the changed rectangles.
#include <algorithm>
#include <cstring>

#include "wendfast/copy.h"
#include "wendfast/frame.h"
#include "wendgui/draw.h"
#include "wendgui/gui.h"
#include "wendgui/seams.h"
#include "wendgui/system.h"
#include "wendimg/image.h"
#include "wendroot/clock.h"
#include "wendroot/fastvars.h"
#include "wendroot/track.h"
#include "wendshell/shell.h"
#include "wendwin/wendwin.h"

namespace {

bool valid(const tarea& a) { return a.right >= a.left && a.bottom >= a.top; }

tarea clampinto(tarea a, int32_t w, int32_t h) {
  a.left = std::min(std::max(a.left, 0), w - 1);
  a.top = std::min(std::max(a.top, 0), h - 1);
  a.right = std::min(std::max(a.right, a.left), w - 1);
  a.bottom = std::min(std::max(a.bottom, a.top), h - 1);
  return a;
}

}  // namespace

void tbasicsystem::adddirty(const tarea& a) {
  if (!valid(a)) return;
  for (int32_t i = 0; i < dirtycount; ++i)
    if (area__contains(dirty[i], a)) return;
  if (dirtycount < gui__dirtymax) dirty[dirtycount++] = a;
}

bool tbasicsystem::addpainted(const tarea& in) {
  if (paintedcount >= gui__paintedmax) return false;
  if (!valid(in) || clientwidth < 1 || clientheight < 1) return true;
  if (in.right < 0 || in.bottom < 0 || in.left >= clientwidth || in.top >= clientheight) return true;
  tarea a = clampinto(in, clientwidth, clientheight);
  for (int32_t i = 0; i < paintedcount; ++i)
    if (area__contains(paintedareas[i], a)) return true;
  paintedareas[paintedcount++] = a;
  return true;
}

void tbasicsystem::presentarea(const tarea& in) {
  if (!valid(in) || clientwidth < 1 || clientheight < 1) return;
  if (in.right < 0 || in.bottom < 0 || in.left >= clientwidth || in.top >= clientheight) return;
  tarea a = clampinto(in, clientwidth, clientheight);
  compose(a);
  adddirty(a);
}

void tbasicsystem::presentall() { presentarea(tarea{0, 0, clientwidth - 1, clientheight - 1}); }

void tbasicsystem::presentpainted() {
  for (int32_t i = 0; i < paintedcount; ++i) {
    if (gui__settings().applying()) {
      repaintall();
      return;
    }
    presentarea(paintedareas[i]);
  }
}

void tbasicsystem::presentdirty() {
  gui__hint().draw(this);
  if (dirtycount == 0 || !handle) return;
  area__mergelist(dirty, dirtycount);
  twinbmp* surface = backbuffer();
  if (!surface) return;
  for (int32_t i = 0; i < dirtycount; ++i) blittopaint(surface->dc, dirty[i]);
}

bool tbasicsystem::maskstale() {
  if (stackcount < 2) return false;
  if (!mask || !backbuffer1 || mask->width != backbuffer1->width || mask->height != backbuffer1->height) return true;
  if (stackcount != snapshotcount) return true;
  for (int32_t i = 0; i < stackcount; ++i) {
    tbasiccontrol* c = control(stack[i]);
    const snapshotentry& e = snapshot[i];
    if (!c) return true;
    if (c->controlid != e.controlid || c->boundscount != e.boundscount || c->visible != e.visible ||
        c->isrounded() != e.rounded)
      return true;
  }
  return false;
}

void tbasicsystem::setupcontexts() { gui__setupcontexts(this); }

// A region the native window refuses is freed here and its key kept, so a failing window is not
// asked again on every paint.
void tbasicsystem::updateregion() {
  int32_t w = std::max(clientwidth, 1), h = std::max(clientheight, 1);
  bool round = gui__syssettingint("round") != 0 && showstatecode == 'n';
  std::string key = std::to_string(round) + "|" + gui__syssetting("ontop") + "|" + std::to_string(w) + "|" +
                    std::to_string(h) + "|" + std::to_string(gui__intscale());
  if (key == regionkey) return;
  regionkey = key;
  HRGN r = gui__newregion(0, 0, w, h, round);
  if (r == (HRGN)1 || !handle) return;
  if (win____SetWindowRgn(handle, r, FALSE)) {
    track__add(80, -1);  // the window owns it now
    relayoutlevel = repaintlevel = 2;
  } else {
    gui__freeregion(r);
  }
}

void tbasicsystem::paintwindowsto(int32_t index, bool inclusive) {
  if (index < 0) return;
  for (int32_t i = 0; i < stackcount; ++i) {
    tbasiccontrol* c = control(stack[i]);
    bool last = stack[i] == index;
    if (last && !inclusive) return;
    if (c) {
      paintingvalue = i + 1;
      c->painttree();
    }
    if (last) return;
  }
}

void tbasicsystem::paintwindowsfrom(int32_t index, bool inclusive) {
  if (index < 0) index = 0;
  bool started = false;
  for (int32_t i = 0; i < stackcount; ++i) {
    if (!started) {
      if (stack[i] != index) continue;
      started = true;
      if (!inclusive) continue;
    }
    if (tbasiccontrol* c = control(stack[i])) {
      paintingvalue = i + 1;
      c->painttree();
    }
  }
}

void tbasicsystem::preparecompose() {
  dirtycount = 0;
  plain = gui__appearance().plainlevel() >= 1;
  int32_t b = plain ? 100 : gui__syssettingint("brightness");
  b = std::min(std::max(b, 60), 130);
  b = b * 255 / 100;
  brightnesson = b != 255;
  int32_t hs = gui__hint().state(this);
  hintshown = hs != -1 && hs != 0;
  compose_.layer = tbackgroundlayer{};
  layeron = !plain && backgroundmanager && backgroundmanager->preparepaint(compose_.layer);
  composing = brightnesson || hintshown || layeron;
  if (!composing || !backbuffer1 || !backbuffer2) return;
  compose_.width = backbuffer2->width;
  compose_.height = backbuffer2->height;
  compose_.bits = backbuffer2->bits;
  compose_.b = b;
  compose_.binv = 65280 / std::max(b, 1);
  for (int32_t i = 0; i < 256; ++i) compose_.table[i] = (uint8_t)std::min((i * b) >> 8, 255);
  compose_.tag = backbuffer1->width >= backbuffer2->width && backbuffer1->height >= backbuffer2->height &&
                         backbuffer1->bits == backbuffer2->bits
                     ? 1234
                     : 9;
}

void tbasicsystem::compose(const tarea& in) {
  if (compose_.tag != 1234 || !composing || compose_.width < 1 || compose_.height < 1 || !valid(in)) return;
  tarea a = clampinto(in, compose_.width, compose_.height);
  compose_.left = a.left;
  compose_.right = a.right;
  compose_.top = a.top;
  compose_.bottom = a.bottom;
  if (layeron) {
    composelayer(brightnesson);
  } else if (brightnesson) {
    composebrightness();
  } else {
    int32_t bpp = compose_.bits / 8;
    for (int32_t y = a.top; y <= a.bottom; ++y)
      std::memcpy(backbuffer2->rowat(y) + a.left * bpp, backbuffer1->rowat(y) + a.left * bpp,
                  (size_t)(a.right - a.left + 1) * bpp);
  }
  // Composed pixels count in the drawing engine's pixel rate like the ones its ops write.
  fd__addpixelrows(int64_t(a.right) - a.left + 1, int64_t(a.bottom) - a.top + 1);
  fd__pixelcommit();
}

// Every colour byte as the brightness table has it, min((v x b) >> 8, 255), a row at a time by the
// drawing engine; the alpha bytes of 32-bit pixels are kept.
void tbasicsystem::composebrightness() {
  int32_t bpp = compose_.bits / 8;
  if (bpp != 3 && bpp != 4) return;
  for (int32_t y = compose_.top; y <= compose_.bottom; ++y)
    fd__brightenrun(backbuffer2->rowat(y) + compose_.left * bpp, backbuffer1->rowat(y) + compose_.left * bpp,
                    compose_.right - compose_.left + 1, bpp, uint32_t(compose_.b));
}

namespace {

// One run of pixels over consecutive layer pixels: each colour byte becomes in * alpha / 256 +
// channel (through the brightness table when asked). The layer is made so that the sum stays
// within a byte; the clamp only guards against a layer from elsewhere.
template <int32_t bpp, bool brightness>
void layerrun(const uint8_t* s, uint8_t* d, const uint8_t* l, int32_t n, const uint8_t* t) {
  for (int32_t i = 0; i < n; ++i, s += bpp, d += bpp, l += 4) {
    const uint32_t a = l[3];
    const uint32_t v0 = std::min<uint32_t>(((s[0] * a) >> 8) + l[0], 255);
    const uint32_t v1 = std::min<uint32_t>(((s[1] * a) >> 8) + l[1], 255);
    const uint32_t v2 = std::min<uint32_t>(((s[2] * a) >> 8) + l[2], 255);
    d[0] = brightness ? t[v0] : (uint8_t)v0;
    d[1] = brightness ? t[v1] : (uint8_t)v1;
    d[2] = brightness ? t[v2] : (uint8_t)v2;
  }
}

// The 32-bit run without brightness, a whole pixel at a time: blue and red in two 16-bit lanes,
// green in a third, each sum saturated at 255 in its lane; the destination's alpha byte is kept.
template <>
void layerrun<4, false>(const uint8_t* s, uint8_t* d, const uint8_t* l, int32_t n, const uint8_t*) {
  for (int32_t i = 0; i < n; ++i, s += 4, d += 4, l += 4) {
    uint32_t sp, lp, dp;
    std::memcpy(&sp, s, 4);
    std::memcpy(&lp, l, 4);
    std::memcpy(&dp, d, 4);
    const uint32_t a = lp >> 24;
    uint32_t rb = ((((sp & 0x00FF00FFu) * a) >> 8) & 0x00FF00FFu) + (lp & 0x00FF00FFu);
    uint32_t g = ((((sp & 0x0000FF00u) * a) >> 8) & 0x0000FF00u) + (lp & 0x0000FF00u);
    const uint32_t orb = rb & 0x01000100u, og = g & 0x00010000u;
    rb = (rb | (orb - (orb >> 8))) & 0x00FF00FFu;
    g = (g | (og - (og >> 8))) & 0x0000FF00u;
    dp = (dp & 0xFF000000u) | rb | g;
    std::memcpy(d, &dp, 4);
  }
}

using layerrunproc = void (*)(const uint8_t*, uint8_t*, const uint8_t*, int32_t, const uint8_t*);

}  // namespace

// The background layer under every pixel of the composed area; the alpha bytes of 32-bit pixels
// are kept. Each row is laid in runs that end at the tile's right edge.
void tbasicsystem::composelayer(bool brightness) {
  const int32_t bpp = compose_.bits / 8;
  const tbackgroundlayer& l = compose_.layer;
  if ((bpp != 3 && bpp != 4) || !l.rows || l.bits != 32 || l.tilewidth < 1 || l.tileheight < 1) return;
  const int32_t tw = std::min(l.tilewidth, l.width), th = std::min(l.tileheight, l.height);
  const int32_t base = std::clamp(l.frame, 0, std::max(l.framecount - 1, 0)) * tw;
  if (tw < 1 || th < 1 || base + tw > l.width) return;
  const int32_t x0 = std::max(l.x, 0), y0 = std::max(l.y, 0);
  const layerrunproc run = bpp == 3 ? (brightness ? &layerrun<3, true> : &layerrun<3, false>)
                                    : (brightness ? &layerrun<4, true> : &layerrun<4, false>);
  for (int32_t y = compose_.top; y <= compose_.bottom; ++y) {
    const uint8_t* lrow = l.rows[(y + y0) % th] + (size_t)base * 4;
    const uint8_t* s = backbuffer1->rowat(y) + compose_.left * bpp;
    uint8_t* d = backbuffer2->rowat(y) + compose_.left * bpp;
    int32_t c = (compose_.left + x0) % tw;
    for (int32_t left = compose_.right - compose_.left + 1; left > 0;) {
      const int32_t n = std::min(left, tw - c);
      run(s, d, lrow + c * 4, n, compose_.table);
      s += n * bpp;
      d += n * bpp;
      left -= n;
      c = 0;
    }
  }
}

// Puts the cached background back over the area where the window mask says what lies there: below
// slot g (no mask: everywhere), or above it (no mask: nowhere), so a moving window can be painted on
// clean ground and the windows above it laid back on top.
void tbasicsystem::restorecache(const tarea& a, int32_t g, bool above) {
  const bool masked = maskinuse && mask;
  if (!cache || !backbuffer1 || !valid(a) || (above && !masked)) return;
  int32_t bpp = backbuffer1->bits / 8;
  if ((bpp != 3 && bpp != 4) || cache->bits != backbuffer1->bits) return;
  tarea c = clampinto(a, std::min(cache->width, backbuffer1->width), std::min(cache->height, backbuffer1->height));
  for (int32_t y = c.top; y <= c.bottom; ++y) {
    uint8_t* d = backbuffer1->rowat(y);
    const uint8_t* s = cache->row(y);
    const uint8_t* m = masked ? mask->rows[y] : nullptr;
    for (int32_t x = c.left; x <= c.right; ++x)
      if (!m || (above ? m[x] > g : m[x] < g)) std::memcpy(d + x * bpp, s + x * bpp, bpp);
  }
}

void tbasicsystem::paintall() {
  if (lifestate >= 2) return;
  char sc = showstate();
  if (sc != '+' && sc != 'f' && sc != 'n') return;
  if (painting) {
    repaintall();
    return;
  }
  painting = true;
  try {
    int64_t now = time__ms64cached();
    int32_t w = std::max(clientwidth, 1), h = std::max(clientheight, 1);
    if (!gui__ecomodeallows()) {
      paintskipped = true;
      repaintall();
      painting = false;
      paintfollowup();
      return;
    }
    gui__countframe();
    if (gui__settings().applying()) {
      repaintall();
      painting = false;
      paintfollowup();
      return;
    }
    int32_t rl = relayoutlevel, rp = repaintlevel;
    relayoutlevel = repaintlevel = 0;
    int32_t moving = movingwindow, first = movefirst;
    bool resizing = false;
    if (moving < 0) {
      moving = resizingwindow;
      first = resizefirst;
      resizing = moving >= 0;
    }
    int32_t visiblecount = 0, topvisible = -1, movingpos = -1;
    for (int32_t i = 0; i < stackcount; ++i) {
      tbasiccontrol* c = control(stack[i]);
      if (c && c->visible) {
        ++visiblecount;
        topvisible = i;
      }
      if (stack[i] == moving) movingpos = i;
    }
    bool full = rp >= 2;
    // Buffers grow at once with a margin, shrink only after a quiet spell.
    int32_t bits = gui__syssettingint("32bit") ? 32 : 24;
    if (backbuffer1 && backbuffer2) {
      if (backbuffer1->width < w || backbuffer1->height < h || backbuffer1->bits != bits) {
        int32_t nw = std::max(w + 100, backbuffer1->width), nh = std::max(h + 100, backbuffer1->height);
        backbuffer1->setformat(bits, nw, nh);
        backbuffer2->setformat(bits, nw, nh);
        if (cache) cache->setformat(bits, cache->width, cache->height);
        ++resizes;
        shrinktime = now + 5000;
        full = true;
      } else if (moving < 0 && now >= shrinktime && (backbuffer1->width != w || backbuffer1->height != h)) {
        backbuffer1->setformat(bits, w, h);
        backbuffer2->setformat(bits, w, h);
        ++resizes;
        shrinktime = now + 5000;
        full = true;
      }
    }
    updateregion();
    if (relayoutlevel >= 2) rl = 2;
    if (repaintlevel >= 2) full = true;
    relayoutlevel = repaintlevel = 0;
    std::string key = std::to_string(w) + "|" + std::to_string(h);
    if (key != sizekey) {
      sizekey = key;
      rl = 2;
      full = true;
    }
    if (rl > 0) {
      ++relayouts;
      track__add(rl >= 2 ? 26 : 25, 1);
      for (int32_t i = 0; i < controlcount; ++i)
        if (controls[i] && istoplevel(controls[i])) {
          // A full relayout (new fonts, sizes or scale) lays every window out again, down to its
          // last child, even where no size changed: what they hold now measures differently.
          if (rl >= 2) controls[i]->layoutpending = true;
          controls[i]->layouttree();
          if (controls[i]) controls[i]->layoutpending = false;  // no parent loop clears it
        }
    }
    bool animates = backgroundmanager && backgroundmanager->changed(true);
    if (maskstale()) full = true;
    bool moveframe = false, didfull = false, didpartial = false;
    tarea refresh{0, 0, -1, -1};
    if (clientwidth > 0 && clientheight > 0 && backbuffer1) {
      if (!full && rp == 1) {
        clearpainted();
        preparecompose();
        setupcontexts();
        int32_t pending = 0;
        for (int32_t i = 0; i < stackcount && pending <= 10; ++i) {
          tbasiccontrol* c = control(stack[i]);
          if (c && c->visible) pending += c->pendingrepaints();
        }
        if (pending > 10) {
          full = true;
        } else if (pending > 0) {
          track__add(23, 1);
          ++partialpaints;
          didpartial = true;
          partialmode = true;
          for (int32_t i = 0; i < stackcount; ++i) {
            tbasiccontrol* c = control(stack[i]);
            if (!c) continue;
            tcontrolhold hold(c);  // its paint handlers may free it
            if (c->visible) {
              paintingvalue = i + 1;
              c->painttree();
            }
            c->repaintpending = false;
          }
          partialmode = false;
        }
      }
      if (full) {
        didfull = true;
        ++fullpaints;
        clearpainted();
        preparecompose();
        adddirty(tarea{0, 0, clientwidth - 1, clientheight - 1});
        partialmode = false;
        if (visiblecount <= 1) {
          maskinuse = false;
        } else if ((moving < 0 && maskstale()) || (moving >= 0 && first >= 0)) {
          // The first frame of a move always claims afresh without the moving window: a mask
          // that still held its claim would keep its old picture from being restored.
          mask->setsize(backbuffer1->width, backbuffer1->height);
          track__add(22, 1);
          maskinuse = true;
          mask->fill(0);
          for (int32_t i = stackcount - 1; i >= 0; --i) {
            tbasiccontrol* c = control(stack[i]);
            if (!c || !c->visible || (first >= 0 && stack[i] == first)) continue;
            mask->claim(c->area, (uint8_t)(i + 1), c->isrounded() && c->windowkind != 1);
          }
          snapshotcount = stackcount;
          for (int32_t i = 0; i < stackcount; ++i) {
            tbasiccontrol* c = control(stack[i]);
            snapshot[i] = c ? snapshotentry{c->controlid, c->boundscount, c->visible, c->isrounded()}
                            : snapshotentry{0, 0, false, false};
          }
        }
        setupcontexts();
        if (moving >= 0 && maskinuse && first >= 0) {
          if (resizing)
            resizefirst = -1;
          else
            movefirst = -1;
          cachetime = now + 30000;
          if (cache) cache->setformat(backbuffer1->bits, backbuffer1->width, backbuffer1->height);
          paintwindowsto(moving, false);
          paintwindowsfrom(moving, false);
          if (cache) gui__copytocache(this);
          track__add(28, 1);
        }
        if (moving >= 0 && maskinuse && cache && cache->width >= w && cache->height >= h) {
          track__add(29, 1);
          moveframe = true;
          int32_t g = movingpos >= 0 ? movingpos + 1 : 255;
          refresh = first >= 0 || !valid(moverect) ? tarea{0, 0, clientwidth - 1, clientheight - 1}
                                                    : clampinto(moverect, clientwidth, clientheight);
          restorecache(refresh, g, false);
          tcontrolhold holdmoving(control(moving));
          if (tbasiccontrol* mw = holdmoving.alive()) {
            paintingvalue = -1;
            bool keep = maskinuse;
            maskinuse = false;
            mw->painttree();
            maskinuse = keep;
            tarea c = mw->cliparea;
            if (valid(c)) {
              refresh.left = std::min(refresh.left, c.left);
              refresh.top = std::min(refresh.top, c.top);
              refresh.right = std::max(refresh.right, c.right);
              refresh.bottom = std::max(refresh.bottom, c.bottom);
            }
            refresh = clampinto(refresh, clientwidth, clientheight);
            if (topvisible + 1 > g) restorecache(refresh, g, true);
            moverect = mw->area;
          }
        } else {
          track__add(24, 1);
          // The whole stack from the bottom, whichever control sits in slot 0.
          if (stackcount > 0) paintwindowsfrom(stack[0], true);
        }
      }
    }
    if (animates && !didfull && !didpartial && !moveframe && backbuffer1) preparecompose();
    if (!gui__settings().applying()) {
      if (animates)
        presentall();
      else if (moveframe) {
        presentarea(refresh);
        presentpainted();
      } else if (didfull)
        presentall();
      else if (didpartial)
        presentpainted();
    }
    presentdirty();
    if (didfull && !painted) painted = firstframe = true;
    if (moving < 0 && cache && cache->width > 1 && now >= cachetime) cache->setformat(cache->bits, 1, 1);
    if (!maskinuse && mask && (mask->width > 1 || mask->height > 1)) mask->setsize(1, 1);
    ++paints;
  } catch (...) {
  }
  partialmode = false;
  paintingvalue = -1;
  painting = false;
  paintfollowup();
}

// A paint leaves the heartbeat at rest unless it leaves work for a beat: a repaint still asked
// (asked while painting, or a paint held back), taken by the beat after the usual interval, and
// the first frame, which the steps that wait for a painted window look for.
void tbasicsystem::paintfollowup() {
  if (repaintlevel >= 1 || relayoutlevel >= 1 || firstframe) {
    firstframe = false;
    wakebeat();
  }
}
