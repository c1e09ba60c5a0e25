// The splash and about page: its size, the name picture, the about rows, and the two ways it shows.
#include "wendctl/splash.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "wendctl/help.h"
#include "wendctl/look.h"
#include "wendctl/toolbar.h"
#include "wendctl/decor.h"
#include "wendfast/wendfast.h"
#include "wendgui/gui.h"
#include "wendgui/seams.h"
#include "wendgui/syssettings.h"
#include "wendgui/system.h"
#include "wendimg/access.h"
#include "wendimg/areacopy.h"
#include "wendimg/blur.h"
#include "wendimg/colours.h"
#include "wendimg/image.h"
#include "wendroot/clock.h"
#include "wendroot/num.h"
#include "wendroot/track.h"
#include "wendroot/txt.h"
#include "wendshell/info.h"
#include "wendshell/rootservices.h"
#include "wendwin2/system.h"

namespace {

int32_t rnd(double v) { return num__roundtoint(v); }

// The page's docks that take height from the page: the header and the bottom toolbar when shown.
int32_t barheights(tbasicsplash* s, int32_t width) {
  int32_t h = 0;
  if (s->toolbar_ && s->toolbar_->visible) h += s->toolbar_->wantedheight(width);
  if (s->bottomtoolbar_ && s->bottomtoolbar_->visible) h += s->bottomtoolbar_->wantedheight(width);
  return h;
}

// A dock pointer may still be null, and then there is nothing to hide.
void hidedock(tbasiccontrol* c) {
  if (c) c->setvisible(false);
}

}  // namespace

// Opens https links only and returns false for the rest. The size test asks for something after
// the 8 characters of the scheme, whose case does not matter. True means that the link was handed
// to the shell, not that a page opened.
bool ctl__openweblink(const std::string& url) {
  constexpr const char* scheme = "https://";
  if (url.size() <= 8 || !txt__equalnocase(url.substr(0, 8), scheme)) return false;
  // The unsigned char matters: as signed values, bytes from 128 up would be negative and fall
  // under c <= 32. Blanks, control characters, quotes, angle brackets and backslashes are refused
  // because the text goes to the shell.
  for (unsigned char c : url)
    if (c <= 32 || c == 127 || c == '"' || c == '\'' || c == '<' || c == '>' || c == '\\' || c == '`') return false;
  sys__shellopen(url, "");
  return true;
}

tbasiccontrol* tbasicsplash::create(tobjectex* s) { return createpanelex(s, false, true); }
tbasicscroll* tbasicsplash::createwithex(tobjectex* p, bool scrolling, bool finish) {
  return createpanelex(p, scrolling, finish);
}

// Where create() and createwithex() both end. The base is created with finish false, so the page
// is set up before finishcreate() runs.
tbasicsplash* tbasicsplash::createpanelex(tobjectex* p, bool scrolling, bool finish) {
  tbasicscroll::createwithex(p, scrolling, false);
  if (typeid(*this) == typeid(tbasicsplash)) track__add(106, 1);
  picturewidth = margin = 1;
  renderkey.clear();
  // -1 means that no focus is remembered, and destroy() then moves none.
  savedfocus = -1;
  // 0 means no time limit: splashdone() stays false until showsplash() or the end of showabout()
  // sets a time.
  endtime = 0;
  closeonescape = closeonenter = true;
  modalresult = 0;
  resultcode.clear();
  resultvalue = resultvalue2 = gui__nocolor;
  setbordersize(0);
  setwindowkind(4);
  setfit(true);
  tbasictoolbar* head = toolbar();
  head->setvisible(false);
  head->setcaption("About");
  hoverhelp()->sethintson(false);
  setstandardcolors(true);
  picturecontrol = newcontrol();
  if (picturecontrol) {
    picturecontrol->autoheight_ = true;
    picturecontrol->setstandardcolors(true);
    // The picture control has no drawing of its own here; the page paints it through paintpage().
    picturecontrol->onpaint = tpaintevent::bind<&tbasicsplash::paintpage>(this);
    picturecontrol->onmouse = tmouseevent::bind<&tbasicsplash::ignoremouse>(this);
  }
  // A placeholder that renderlogo() resizes. It has to be 32-bit, since renderlogo() turns away
  // other depths.
  picture = img__new32(1, 1);
  if (finish) finishcreate();
  return this;
}

// Clears the pointer when the picture control goes, so that paintpage() and renderlogo(), which
// test it for null, do not use a freed control.
void tbasicsplash::controlgone(tbasiccontrol* c) {
  tbasicscroll::controlgone(c);
  if (c == picturecontrol) picturecontrol = nullptr;
}

// The focus is handed back before the base teardown, while system and the saved slot are still at
// hand.
void tbasicsplash::destroy() {
  const bool exact = typeid(*this) == typeid(tbasicsplash);
  obj__freeandnil(picture);
  // The focus goes back to where it was before the page showed, unless the page has lost it
  // meanwhile: a window that took the focus (a message at start-up, the user's click) keeps it.
  // A control freed meanwhile is not replaced by one that took its slot.
  tbasiccontrol* saved = savedfocus >= 0 && system ? system->control(savedfocus) : nullptr;
  // The slot number alone is not enough: if slot 12 held control 40 and now holds control 57, the
  // ids differ and the focus stays where it is.
  if (saved && saved->controlid == savedfocusid) {
    tbasiccontrol* f = system->focused();
    tbasiccontrol* w = nullptr;
    if (!f || (f->getwindow(w) && w == this)) system->movefocus(savedfocus);
  }
  savedfocus = -1;
  tbasicscroll::destroy();
  if (exact) track__add(106, -1);
}

// Falls back to 14 when no usable line height is reported, so the row layout does not collapse.
int32_t tbasicsplash::textheight() {
  const int32_t h = gui__lineheight();
  return h > 0 ? h : 14;
}

// Besides the area, this sets picturewidth and margin, and paintpage() uses the margin. Bars count
// only while visible, so callers show or hide the docks first. Without a system the answer is a
// plain 300 by 100.
void tbasicsplash::wantedarea(tarea& out) {
  out = tarea{0, 0, 299, 99};
  if (!system) return;
  const int32_t W = std::max(system->clientwidth, 1);
  const int32_t bars = barheights(this, W);
  const int32_t H = std::max(system->clientheight - bars, 1);
  int32_t rows = 0;
  std::string c, t;
  // Rows may be absent, so those that exist among the ten are counted; paintpage() walks the same
  // ten.
  for (int32_t i = 0; i <= 9; ++i) rows += app__aboutrow(i, c, t) ? 1 : 0;
  const int32_t B = borderwidth();
  int32_t e = gui__scaledmin(1, 520), f = 15, w = 1, h = 1;
  for (;;) {
    w = std::max(e + 2 * f + 2 * B - 1, 1);
    h = std::max(f + rnd(e / 3.0) + f + 2 * B - 1, 1);
    // Shrinks the picture by 8 and its margin by 1 until the page fits, or gives up at 96. With B
    // 0 and a client width of 540, e 520 and f 15 need 549; the next try, 512 and 14, needs 539
    // and fits.
    if ((w <= W && h <= H) || e <= 96) break;
    e = std::max(e - 8, 32);
    f = std::max(f - 1, 2);
  }
  std::string name;
  gui__infovalue("name", name);
  const int32_t n = (int32_t)name.size();
  // Each byte of the name widens the page by 5, and each about row adds half a text line: 6 rows
  // of 14 add 42.
  out = tarea{0, 0, w + 5 * n - 1, h + rows * textheight() / 2 - 1 + bars};
  picturewidth = std::max(e, 1);
  margin = std::max(f, 1);
}

void tbasicsplash::showsplash() {
  try {
    if (!system) return;
    // Slot and id are noted before setfocus() below moves the focus; destroy() needs both to find
    // the same control again.
    savedfocus = std::max(system->focusslot, 0);
    tbasiccontrol* saved = system->control(savedfocus);
    savedfocusid = saved ? saved->controlid : 0;
    setwindowkind(3);
    borderstyle = 2;
    // Hidden before wantedarea() measures, or their heights would be added to the splash.
    hidedock(toolbar_);
    hidedock(bottomtoolbar_);
    hidedock(topgradient_);
    tarea a;
    wantedarea(a);
    setbounds(a);
    system->centrewindow(this);
    setvisible(true);
    system->raisewindow(this);
    system->setfocus(this);
    // The two seconds start once the page has been shown. splashdone() can end it sooner if the
    // focus leaves the page.
    endtime = time__ms64cached() + 2000;
    relayout();
  } catch (...) {
  }
}

void tbasicsplash::showabout() {
  try {
    if (!system) return;
    tbasicsystem* s = system;
    // Noted before the page takes the focus, because runmodal() is given the earlier state.
    tbasiccontrol* before = s->focused();
    const int32_t activebefore = s->activewindow;
    // Clears a limit left from use as a splash, so splashdone() does not end the page while it is
    // open.
    endtime = 0;
    setwindowkind(4);
    borderstyle = 1;
    toolbar()->setvisible(true);
    tbasictoolbar* bar = bottomtoolbar();
    bar->setvisible(true);
    bar->setstandardcolors(true);
    bar->autoheight_ = false;
    // The bar is filled once: when the page is shown again its count is already past
    // ctl__firstuserslot, and the buttons are not added twice.
    if (bar->count <= ctl__firstuserslot) {
      std::string url, caption, hint;
      auto add = [&](const char* c, int32_t image, int32_t tag, const char* code, const char* h, int32_t seconds) {
        app__captiontext(c, caption);
        app__hinttext(h, hint);
        bar->addtimedbutton(caption, image, tag, code, hint, seconds);
      };
      gui__infovalue("url.software", url);
      // A link button appears only if its address is known; OK is added either way.
      if (!url.empty()) add("App Website", 112, 0, "visit.program", "External Content|Visit app website", 0);
      gui__infovalue("url.portal", url);
      if (!url.empty()) add("Web Portal", 112, 0, "visit.portal", "External Content|Visit web portal", 0);
      add("OK", 5, 1, "dlg:", "App|Close window", 300);
    }
    topgradient()->setvisible(true);
    tarea a;
    wantedarea(a);
    setbounds(a);
    s->centrewindow(this);
    s->setfocus(this);
    // The page may be freed while the modal loop runs, so its slot is kept in a local. Afterwards
    // s and me are enough to test whether it is still there before a member is touched.
    const int32_t me = index;
    s->runmodal(this, before, activebefore);
    // The window system frees the page at its next look, once it is hidden and its time is over.
    if (s->control(me) == this) {
      setvisible(false);
      // One millisecond ahead and not 0, since 0 would mean no limit and splashdone() would keep
      // the hidden page.
      endtime = time__ms64cached() + 1;
      // runmodal() was given the earlier focus, so destroy() is kept from moving it again.
      savedfocus = -1;
    }
  } catch (...) {
  }
}

// True once the time is up, or earlier if nothing has the focus or the focus lies outside this
// page.
bool tbasicsplash::splashdone() {
  if (endtime == 0) return false;
  if (time__ms64cached() >= endtime) return true;
  tbasiccontrol* f = system ? system->focused() : nullptr;
  tbasiccontrol* w = nullptr;
  return !f || !f->getwindow(w) || w != this;
}

// Draws the name at a fixed size, enlarges and blurs it, cuts out the inked part, stretches that
// to width by height and tints it. paintpage() calls this on each paint, and the key makes
// repeated calls cheap.
void tbasicsplash::renderlogo(int32_t width, int32_t height) {
  int32_t bits = 0, pw = 0, ph = 0;
  if (!picture || !img__getinfo(picture, bits, pw, ph) || bits != 32) return;
  std::string name;
  gui__infovalue("name", name);
  const std::string key = std::to_string(width) + "|" + std::to_string(height) + "|" + name;
  if (key == renderkey) return;
  // Kept before the work: a rendering that fails is not tried again until the size or name changes.
  renderkey = key;
  width = std::max(width, 1);
  height = std::max(height, 1);
  trovovizacontext* saved = nullptr;
  // The current drawing context is remembered and put back at the end, whether or not the work
  // succeeds.
  fd__getselect(saved);
  int32_t ctx = 0, font = 0;
  tbasicimage* work = nullptr;
  try {
    font = fd__newfont();
    tresfont* f = fd__font(font);
    f->setfont("arial", gui__scaledmin(7, 68), false, true, false);
    const int32_t tw = std::max(fd__textwidth(font, name), 400) + 2, th = fd__fontheight(font) + 2;
    ctx = fd__create();
    fd__select(ctx);
    // A failure anywhere in the block is thrown to the catch below, so the clean-up is written
    // once.
    if (!img__setsize(picture, tw, th)) throw 0;
    const tarea whole{0, 0, tw - 1, th - 1};
    fd__setsurface(90, picture);
    fd__drawfill(whole, whole, 0);
    fd__textout(gui__nocolor, whole, whole, 1, 1, 0xFFFFFF, "", name, font, 0, gui__syssettingint("fontfeather"));
    // The name three times the size, softened.
    work = img__new32(3 * tw, 3 * th);
    if (!work) throw 0;
    img__draw(tarea{0, 0, 3 * tw - 1, 3 * th - 1}, whole, 0, 0, 3 * tw, 3 * th, picture, work);
    trows32 rows;
    if (!img__rows32(work, rows)) throw 0;
    // Opaque throughout: the blur passes over transparent pixels.
    for (int32_t y = 0; y < 3 * th; ++y)
      for (int32_t x = 0; x < 3 * tw; ++x) rows[y][x].a = 255;
    img__blur(work);
    // The ink box: from the first inked column to the right edge, over the inked rows.
    int32_t left = 3 * tw, top = -1, bottom = -1;
    // The inner loop stops at the first inked pixel of a row, which is enough to lower left and to
    // mark the row. Without ink, top stays -1.
    for (int32_t y = 0; y < 3 * th; ++y) {
      const tcolor32* r = rows[y];
      bool ink = false;
      for (int32_t x = 0; x < 3 * tw; ++x)
        if (std::max({r[x].r, r[x].g, r[x].b}) > 0) {
          ink = true;
          left = std::min(left, x);
          break;
        }
      if (ink) {
        if (top < 0) top = y;
        bottom = y;
      }
    }
    // The picture is reused for the result; the drawn name now lives in work.
    if (!img__setsize(picture, width, height)) throw 0;
    trows32 out;
    if (!img__rows32(picture, out)) throw 0;
    // Cleared to transparent first, so a name without ink leaves an empty picture and not old
    // pixels.
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) out[y][x] = tcolor32{0, 0, 0, 0};
    if (top >= 0 && left < 3 * tw) {
      const tarea box{left, top, 3 * tw - 1, bottom};
      img__draw(tarea{0, 0, width - 1, height - 1}, box, 0, 0, width, height, work, picture);
    }
    // Tinted with the page's text colour: full ink gives the colour itself, soft edges fade toward a
    // dark grey, and no ink stays black (and transparent, so the page shows through). Drawn text
    // and the blur stop a level or two short of full white, so the ink is counted from the
    // picture's own strongest pixel: the body of the name takes the text colour exactly.
    tpaintinfo pi;
    if (picturecontrol) picturecontrol->getpaintinfo(pi);
    ctl__colors lk;
    ctl__colorsof(pi, lk);
    const int32_t c = lk.textcolor;
    // The text colour carries red in its low byte: 0xFF8000 gives red 0, green 128 and blue 255.
    // The pixel below takes blue first.
    const int32_t cr = c & 0xFF, cg = (c >> 8) & 0xFF, cb = (c >> 16) & 0xFF;
    int32_t peak = 0;
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) peak = std::max<int32_t>({peak, out[y][x].r, out[y][x].g, out[y][x].b});
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        tcolor32& p = out[y][x];
        // With a peak of 250, a pixel of 250 becomes 255 and one of 125 becomes 127. A peak of 0
        // means no ink and skips the division.
        const int32_t v = peak > 0 ? std::max({p.r, p.g, p.b}) * 255 / peak : 0;
        if (v == 0) {
          p = tcolor32{0, 0, 0, 0};
        } else if (v == 255) {
          p = tcolor32{(uint8_t)cb, (uint8_t)cg, (uint8_t)cr, 255};
        } else {
          // Mixes the colour with grey 91 by the ink: at v 127 a channel of 255 gives 172 and a
          // channel of 0 gives 45. The result stays below 256, so the byte cannot wrap.
          auto tint = [v](int32_t ch) { return (uint8_t)((ch * v + 91 * (255 - v)) / 256); };
          p = tcolor32{tint(cb), tint(cg), tint(cr), 255};
        }
      }
  } catch (...) {
  }
  // The earlier context is selected again before ctx is freed, so a freed one is not left
  // selected.
  fd__setselect(saved);
  if (ctx) fd__free(ctx);
  if (font) fd__free(font);
  obj__freeandnil(work);
}

// Runs as the picture control's paint handler: the logo fills the upper third, and the about rows
// are centred in what remains.
void tbasicsplash::paintpage() {
  tbasiccontrol* pc = picturecontrol;
  if (!pc) return;
  tpaintinfo pi;
  pc->getpaintinfo(pi);
  ctl__colors lk;
  ctl__colorsof(pi, lk);
  pc->drawfill(pi.local, pi.back, false);
  const double scale = gui__scale();
  const int32_t w = pi.width, h = pi.height, third = rnd(h / 3.0);
  const int32_t b = std::max(rnd(margin * scale), 1);
  renderlogo(w - 2 * b + 1, third - b + 1);
  int32_t bits = 0, iw = 0, ih = 0;
  // The size is asked of the picture itself, since a rendering that failed may have left it at
  // another size.
  if (picture && img__getinfo(picture, bits, iw, ih))
    pc->drawimage(picture, tarea{0, 0, iw - 1, ih - 1}, b, b, iw, ih, lk.textcolor, 255,
                  gui__syssettingint("fontfeather"), false, false, 1);
  std::string rows[10];
  int32_t n = 0;
  for (int32_t i = 0; i <= 9; ++i) {
    std::string c, t;
    // Absent rows are skipped, so the rest close up without gaps. The tab parts caption from text
    // for the columns in drawtext().
    if (app__aboutrow(i, c, t)) rows[n++] = c + "\t" + t;
  }
  if (n == 0) return;
  const int32_t font = ctl__font(0);
  const int32_t L = rnd(textheight() * 1.25);
  const int32_t x = rnd(2 * scale) + b;
  // At scale 1 with h 240, a third of 80 and 4 rows of 20, the free 80 is halved and the first row
  // starts at 122.
  int32_t y = rnd(2 * scale) + third + (h - third - n * L) / 2;
  for (int32_t i = 0; i < n; ++i, y += L) pc->drawtext(gui__nocolor, pi.local, x, y, lk.textcolor, "L70;L500;", rows[i], font, 1);
}
