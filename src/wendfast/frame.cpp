// The engine frame: unit life cycle, handle table, pools, statistics, errors and selection.
#include "wendfast/frame.h"

#include <vector>

#include "wendfast/context.h"
#include "wendfast/corner.h"
#include "wendfast/font.h"
#include "wendfast/noise.h"
#include "wendfast/rleconv.h"
#include "wendfast/text.h"
#include "wendroot/clock.h"
#include "wendroot/num.h"
#include "wendroot/numtext.h"
#include "wendroot/str8.h"
#include "wendroot/str9.h"
#include "wendroot/str.h"
#include "wendroot/track.h"
#include "wendroot/txt.h"
#include "wendimg/image.h"
#include "wendshell/info.h"

// Keeps the engine's shared state: a table of integer handles, the pools behind it, the selected
// context and the drawing statistics. A handle is a slot index; making one takes an object from a
// pool, and freeing it gives the object back for reuse. Lookups that fail answer a shared fallback
// object, so drawing code need not test for nil. Ops draw through the current context, a plain
// pointer that must be moved away before its object is recycled or freed. fd__start must run
// first, and fd__stop releases handles before the pools they return to.
bool fdblockmode = true;
bool fderrordisplay = false;
int32_t fdroutine = 0;
tfastdefaultfonts fd__defaultfonts;

namespace {

constexpr int32_t track__pooled = 129;

bool started = false;
std::string fontnamedefault = "arial", fontname1 = "arial", fontname2 = "courier new";

// Slot 0 is never handed out, so handle 0 can mean none.
tfasthandle slots[fd__slotcount];
int32_t slotsused = 0;
// Where the next search for a free slot begins: the slot last given out or last freed.
int32_t lastslot = 0;

int32_t tickslot = 0;
int64_t tickdue = 0;

tresfont* fallbackfont = nullptr;
trovovizaobj* fallbackobj = nullptr;
// Points into a context object without owning it; nil until something is selected.
trovovizacontext* current = nullptr;

// Pools: an object per entry (made on first use) and its in-use flag. Contexts given back from
// outside the pool are kept in `spare` (and handed out again before a new one is made) until stop.
struct fontpool {
  tresfont* objs[fd__fontpoolsize] = {};
  bool used[fd__fontpoolsize] = {};
  int32_t inuse = 0;
} fonts;

struct contextpool {
  trovovizaobj* objs[fd__contextpoolsize] = {};
  bool used[fd__contextpoolsize] = {};
  int32_t inuse = 0;
  // This list owns the objects, whereas spare only repeats some of its pointers, so only this one
  // is freed at stop.
  std::vector<trovovizaobj*> unpooled;  // every unpooled object made, alive until stop
  std::vector<trovovizaobj*> spare;     // the unpooled ones given back
} contexts;

// Statistics.
int64_t pixelcounter = 0;
int64_t pixeltotal = 0;
int32_t framecounter = 0;
int64_t framedue = 0, pixeldue = 0;
int64_t pixeltotallast = 0;
double framelast = 0, pixellast = 0;

double uiscale = 1.0;
int32_t feather = 1;

trovovizaobj* newcontextobject() { return obj__make<trovovizaobj>(); }

trovovizaobj* fallback() {
  if (!fallbackobj) fallbackobj = newcontextobject();
  return fallbackobj;
}

}  // namespace

// ---- Context objects ----------------------------------------------------------------------------
void trovovizaobj::create() {
  tobjectex::create();
  // Owned by the object and released in destroy().
  context.cornerstack = new trovovizacornerlevel[fd__cornerlevels];
  context.feather = 0;
  fd__contextreset(context);
}

void trovovizaobj::destroy() {
  delete[] context.cornerstack;
  context.cornerstack = nullptr;
  tobjectex::destroy();
}

// The indexes run over the pool, then the unpooled objects, then the fallback. With 3 unpooled
// objects and a pool of P, the fallback is index P + 3.
int32_t fd__contextcount() {
  return fd__contextpoolsize + static_cast<int32_t>(contexts.unpooled.size()) + 1;
}

trovovizaobj* fd__contextat(int32_t index) {
  if (index < 0) return nullptr;
  // Nil for a pool entry not made yet, so a caller walking the indexes must expect gaps.
  if (index < fd__contextpoolsize) return contexts.objs[index];
  index -= fd__contextpoolsize;
  if (index < static_cast<int32_t>(contexts.unpooled.size())) return contexts.unpooled[index];
  return index == static_cast<int32_t>(contexts.unpooled.size()) ? fallbackobj : nullptr;
}

// ---- Handle table -------------------------------------------------------------------------------
int32_t fd__allochandle(int32_t kind) {
  if (kind < fd__kindfont || kind > fd__kindother) return 0;
  int32_t p = lastslot;
  // One probe for each usable slot: the walk starts at lastslot and wraps from the end to 1, so a
  // full table ends in 0 after a single round.
  for (int32_t probe = 0; probe < fd__slotcount - 1; ++probe) {
    if (p <= 0) p = 1;
    if (slots[p].kind == fd__kindfree) {
      lastslot = p;
      slots[p].kind = static_cast<uint8_t>(kind);
      // Until an object is set, fd__handlevalid answers false for the new handle.
      slots[p].object = nullptr;
      ++slotsused;
      return p;
    }
    ++p;
    if (p >= fd__slotcount) p = 1;
  }
  return 0;
}

void fd__sethandleobject(int32_t handle, tobjectex* object) {
  if (handle < 1 || handle >= fd__slotcount || slots[handle].kind == fd__kindfree) return;
  // The object held before is not released here; the caller has to deal with it.
  slots[handle].object = object;
}

const tfasthandle* fd__handleslot(int32_t handle) {
  // Answers free slots and slot 0 too, so the caller must look at the kind.
  return handle >= 0 && handle < fd__slotcount ? &slots[handle] : nullptr;
}

int32_t fd__newfont() {
  const int32_t h = fd__allochandle(fd__kindfont);
  if (h) slots[h].object = fd__fontfrompool();
  return h;
}

int32_t fd__makefont(const std::string& name, int32_t size, bool smooth, bool bold, bool slant) {
  const int32_t h = fd__newfont();
  if (h) fd__font(h)->setfont(name, size, smooth, bold, slant);
  return h;
}

int32_t fd__newcontext() {
  const int32_t h = fd__allochandle(fd__kindcontext);
  if (!h) return 0;
  trovovizaobj* o = fd__contextfrompool();
  slots[h].object = o;
  // Contexts are not reset when they go back to the pool, so it happens here; fonts are reset on
  // their return instead.
  if (o) fd__contextreset(o->context);
  return h;
}

int32_t fd__new() { return fd__newcontext(); }
int32_t fd__create() { return fd__newcontext(); }

// The result is 0 on every path, which lets fd__freeandnil assign it straight back to the caller's
// handle.
int32_t fd__free(int32_t handle) {
  if (handle < 1 || handle >= fd__slotcount) return 0;
  tfasthandle& s = slots[handle];
  if (s.kind == fd__kindfree) return 0;
  if (tobjectex* o = s.object) {
    // Detached before the release, so the handle already reads as invalid while the object is
    // being given back.
    s.object = nullptr;
    switch (s.kind) {
      case fd__kindfont: {
        tresfont* f = static_cast<tresfont*>(o);
        fd__fonttopool(f);
        break;
      }
      case fd__kindcontext: {
        trovovizaobj* c = static_cast<trovovizaobj*>(o);
        fd__contexttopool(c);
        break;
      }
      case fd__kindbuffer: {
        tstr8* b = static_cast<tstr8*>(o);
        fd__buffertopool(b);
        break;
      }
      default:
        obj__freeandnil(o);
    }
  }
  // The freed slot is the first one tried by the next allocation.
  lastslot = handle;
  if (slotsused > 0) --slotsused;
  s.kind = fd__kindfree;
  return 0;
}

void fd__freeandnil(int32_t& handle) {
  if (handle != 0) handle = fd__free(handle);
}

bool fd__handlevalid(int32_t handle, int32_t kind) {
  return handle >= 1 && handle < fd__slotcount && slots[handle].kind == kind && slots[handle].object;
}

tresfont* fd__font(int32_t handle) {
  if (fd__handlevalid(handle, fd__kindfont)) return static_cast<tresfont*>(slots[handle].object);
  // One font serves every invalid handle, so a setting made through one such handle shows through
  // all of them.
  if (!fallbackfont) fallbackfont = obj__make<tresfont>();
  return fallbackfont;
}

trovovizaobj* fd__context(int32_t handle) {
  if (fd__handlevalid(handle, fd__kindcontext)) return static_cast<trovovizaobj*>(slots[handle].object);
  return fallback();
}

int32_t fd__handlelimit() { return fd__slotcount; }
int32_t fd__handlesused() { return slotsused; }

// ---- Pools --------------------------------------------------------------------------------------
tstr8* fd__bufferfrompool() { return fd__newbuffer(); }

bool fd__buffertopool(tstr8*& buffer) {
  fd__freebuffer(buffer);
  buffer = nullptr;
  return true;
}

void fd__freebufferobject(tstrbase*& buffer) {
  if (!buffer) return;
  // The 8-bit string kind has its own way back. The call clears only the local pointer, so the
  // caller's is cleared by hand.
  if (tstr8* s8 = dynamic_cast<tstr8*>(buffer)) {
    fd__buffertopool(s8);
    buffer = nullptr;
    return;
  }
  obj__freeandnil(buffer);
}

void fd__freetempbuffer(tstrbase*& buffer) {
  // A buffer that is still locked or not marked temporary stays with its owner.
  if (!buffer || !buffer->temporary || buffer->lockcount != 0) return;
  fd__freebufferobject(buffer);
}

void fd__unlockbuffer(tstrbase*& buffer) {
  if (!buffer) return;
  // The lock count has to fall first: both branches release only a temporary buffer whose count
  // has reached 0.
  buffer->unlock();
  if (dynamic_cast<tstr8*>(buffer))
    fd__freetempbuffer(buffer);
  else if (buffer->temporary && buffer->lockcount == 0)
    obj__freeandnil(buffer);
}

tresfont* fd__fontfrompool() {
  for (int32_t i = 0; i < fd__fontpoolsize; ++i) {
    if (fonts.used[i]) continue;
    if (!fonts.objs[i]) fonts.objs[i] = obj__make<tresfont>();
    if (!fonts.objs[i]) break;
    fonts.used[i] = true;
    ++fonts.inuse;
    track__add(track__pooled, 1);
    return fonts.objs[i];
  }
  // With the pool used up, the font stands alone and fd__fonttopool frees it instead of keeping
  // it.
  return obj__make<tresfont>();
}

void fd__fonttopool(tresfont*& font) {
  if (!font) return;
  for (int32_t i = 0; i < fd__fontpoolsize; ++i) {
    if (fonts.objs[i] != font) continue;
    font->reset();
    // Giving the same font back twice lowers the counts only once.
    if (fonts.used[i]) {
      fonts.used[i] = false;
      --fonts.inuse;
      track__add(track__pooled, -1);
    }
    font = nullptr;
    return;
  }
  obj__freeandnil(font);
}

// Tries the pool first, then an unpooled context given back earlier, and makes a new one last.
trovovizaobj* fd__contextfrompool() {
  for (int32_t i = 0; i < fd__contextpoolsize; ++i) {
    if (contexts.used[i]) continue;
    if (!contexts.objs[i]) {
      contexts.objs[i] = newcontextobject();
      if (!contexts.objs[i]) break;
      contexts.objs[i]->poolindex = i;
    }
    contexts.used[i] = true;
    ++contexts.inuse;
    track__add(track__pooled, 1);
    return contexts.objs[i];
  }
  if (!contexts.spare.empty()) {
    trovovizaobj* o = contexts.spare.back();
    contexts.spare.pop_back();
    return o;
  }
  trovovizaobj* o = newcontextobject();
  // Recorded when made, so that the object is found again on its return and freed at stop.
  if (o) contexts.unpooled.push_back(o);
  return o;
}

void fd__contexttopool(trovovizaobj*& object) {
  if (!object) return;
  // Without this the selection would stay on a context that the next caller may be given, and both
  // would write the same registers.
  if (current == &object->context) fd__selectfallback();
  const int32_t i = object->poolindex;
  // The index alone is not enough: the entry must also hold this very object before its flag is
  // touched.
  if (i >= 0 && i < fd__contextpoolsize && contexts.objs[i] == object) {
    if (contexts.used[i]) {
      contexts.used[i] = false;
      --contexts.inuse;
      track__add(track__pooled, -1);
    }
  } else if (object != fallbackobj) {
    bool known = false;
    for (trovovizaobj* o : contexts.unpooled) known = known || o == object;
    if (known)
      contexts.spare.push_back(object);
    else
      obj__freeandnil(object);
  }
  object = nullptr;
}

int32_t fd__fontpoolinuse() { return fonts.inuse; }
int32_t fd__contextpoolinuse() { return contexts.inuse; }

// ---- Unit ---------------------------------------------------------------------------------------
void fd__setting(const std::string& name, std::string& value) {
  value.clear();
  // A failing lookup counts as an empty setting, so callers fall back to their defaults.
  try {
    app__infochain(name, value);
  } catch (...) {
    value.clear();
  }
}

void fd__start() {
  if (started) return;
  // Set before the work, so a nested start returns at once, and an exception below still leaves
  // fd__stop able to release what was made.
  started = true;
  try {
    for (tfasthandle& s : slots) s = tfasthandle();
    slotsused = 0;
    lastslot = 0;
    tickslot = 0;
    tickdue = 0;
    fallbackfont = nullptr;
    fallbackobj = nullptr;
    // The pointers are dropped, not freed: fd__stop has already released the objects of an earlier
    // run.
    fonts = fontpool();
    for (int32_t i = 0; i < fd__contextpoolsize; ++i) contexts.objs[i] = nullptr, contexts.used[i] = false;
    contexts.inuse = 0;
    contexts.unpooled.clear();
    contexts.spare.clear();
    pixelcounter = pixeltotal = pixeltotallast = 0;
    framecounter = 0;
    framedue = pixeldue = 0;
    framelast = pixellast = 0;
    fdblockmode = true;
    fderrordisplay = false;
    fdroutine = 0;

    std::string v;
    fd__setting("font.name", v);
    fontname1 = v.empty() ? fontnamedefault : v;
    fontname2 = "courier new";
    fd__setting("font2.use", v);
    // The second font name is asked for only when its switch is on, and an empty answer keeps the
    // default.
    if (num__texttobool(v)) {
      fd__setting("font2.name", v);
      if (!v.empty()) fontname2 = v;
    }
    img__rowschangedhook = &fd__forget;
    fd__noiseinit();
    fd__installrlehooks();
    // The reset on the next line works on the current context, so one is selected first.
    fd__selectfallback();
    fd__reset();
    fd__cornersinit();
    // These use the built-in default name, not the configured fontname1. They need the cleared
    // slots and pools above.
    fd__defaultfonts.heading = fd__makefont(fontnamedefault, 14, true, true, false);
    fd__defaultfonts.title = fd__makefont(fontnamedefault, 16, true, true, false);
    fd__defaultfonts.normal = fd__makefont(fontnamedefault, 12, true, false, false);
    fd__defaultfonts.bold = fd__makefont(fontnamedefault, 12, true, true, false);
    fd__defaultfonts.small = fd__makefont(fontnamedefault, 8, true, false, false);
    fd__defaultfonts.smallbold = fd__makefont(fontnamedefault, 8, true, true, false);
    fd__defaultfonts.tiny = fd__makefont(fontnamedefault, 7, true, false, false);
  } catch (...) {
  }
}

void fd__stop() {
  if (!started) return;
  started = false;
  try {
    // Removed only while it is still this engine's hook, so one installed by someone else stays.
    if (img__rowschangedhook == &fd__forget) img__rowschangedhook = nullptr;
    fd__freeandnil(fd__defaultfonts.heading);
    fd__freeandnil(fd__defaultfonts.title);
    fd__freeandnil(fd__defaultfonts.normal);
    fd__freeandnil(fd__defaultfonts.bold);
    fd__freeandnil(fd__defaultfonts.small);
    fd__freeandnil(fd__defaultfonts.smallbold);
    fd__freeandnil(fd__defaultfonts.tiny);
    slotsused = 0;
    // Handles go before the pools, so objects return the usual way and the pooled count falls with
    // them.
    for (int32_t h = 1; h < fd__slotcount; ++h)
      if (slots[h].kind != fd__kindfree) fd__free(h);
    slotsused = 0;
    // Comes after the loop, since freeing the selected context there selects the fallback, which
    // is about to be freed.
    current = nullptr;
    obj__freeandnil(fallbackfont);
    obj__freeandnil(fallbackobj);
    fd__textstop();
    for (int32_t i = 0; i < fd__fontpoolsize; ++i) {
      // Objects taken from the pool without a handle are still marked used here, so their count is
      // settled now.
      if (fonts.used[i]) track__add(track__pooled, -1);
      obj__freeandnil(fonts.objs[i]);
      fonts.used[i] = false;
    }
    fonts.inuse = 0;
    for (int32_t i = 0; i < fd__contextpoolsize; ++i) {
      if (contexts.used[i]) track__add(track__pooled, -1);
      obj__freeandnil(contexts.objs[i]);
      contexts.used[i] = false;
    }
    contexts.inuse = 0;
    for (trovovizaobj*& o : contexts.unpooled) obj__freeandnil(o);
    contexts.unpooled.clear();
    contexts.spare.clear();
  } catch (...) {
  }
}

bool fd__started() { return started; }

void fd__unitinfo(const std::string& key, std::string& value) {
  value.clear();
  const std::string k = txt__lower(key);
  if (k.size() < 9 || k.compare(0, 9, "wendfast.") != 0) return;
  const std::string rest = k.substr(9);
  if (rest == "ver")
    value = "4.00.5811";
  else if (rest == "date")
    value = "01jul2026";
  else if (rest == "name")
    value = "RovoViza";
}

// At most every 100 ms, visits the next 100 slots and calls tick() on the fonts among them.
// tickslot carries over between rounds, so the work of a large table is spread over many calls.
void fd__tick() {
  const int64_t now = time__ms64cached();
  if (now < tickdue) return;
  if (slotsused > 0) {
    for (int32_t i = 0; i < 100; ++i) {
      const tfasthandle& s = slots[tickslot];
      if (s.kind == fd__kindfont && s.object) static_cast<tresfont*>(s.object)->tick();
      tickslot = tickslot >= fd__slotcount - 1 ? 0 : tickslot + 1;
    }
  }
  tickdue = now + 100;
}

double fd__uiscale() { return uiscale; }
int32_t fd__feather() { return feather; }
void fd__setuiscale(double scale) { uiscale = scale; }
// Held to 0..4: a level of 7 becomes 4 and -2 becomes 0.
void fd__setfeather(int32_t level) { feather = level < 0 ? 0 : level > 4 ? 4 : level; }
const std::string& fd__fontnamedefault() { return fontnamedefault; }
const std::string& fd__fontname1() { return fontname1; }
const std::string& fd__fontname2() { return fontname2; }

// ---- Statistics ---------------------------------------------------------------------------------
void fd__framecount() { framecounter = framecounter >= 2147483647 ? 1 : framecounter + 1; }

// Once the counter has reached 100 million, the next count replaces it instead of adding to it.
// The count is returned unchanged.
int32_t fd__addpixels(int32_t count) {
  if (pixelcounter >= 100000000)
    pixelcounter = count;
  else
    pixelcounter += count;
  return count;
}

// Gives the same counter as calling fd__addpixels(width) once per row, without the loop. From 0
// with width 30 million and 6 rows, four adds reach 120 million, the fifth restarts at 30 and the
// sixth ends at 60 million.
void fd__addpixelrows(int64_t width, int64_t rows) {
  if (rows <= 0) return;
  constexpr int64_t limit = 100000000;
  if (width <= 0) return;
  if (pixelcounter < limit) {
    // Rounded up, because the add that crosses the limit still belongs to the old run.
    const int64_t need = (limit - pixelcounter + width - 1) / width;  // adds until the limit
    const int64_t n = rows < need ? rows : need;
    pixelcounter += n * width;
    rows -= n;
    if (rows == 0) return;
  }
  // From here every cycle is a reset to `width` followed by adds until the limit.
  const int64_t cycle = (limit + width - 1) / width;
  // In that example 2 rows remain and the cycle is 4, so (1 % 4 + 1) x 30 million is 60 million.
  pixelcounter = ((rows - 1) % cycle + 1) * width;
}

// Moves the pending count into the running total; an op calls it after adding its pixels.
int32_t fd__pixelcommit() {
  if (pixeltotal >= 1000000000000000000LL)
    pixeltotal = pixelcounter;
  else
    pixeltotal += pixelcounter;
  pixelcounter = 0;
  return 0;
}

int64_t fd__pixeltotal() { return pixeltotal; }

double fd__framerate() {
  const int64_t now = time__ms64();
  if (now < framedue) return framelast;
  try {
    // framedue - 1000 is the time of the last measurement, so a late call divides by the time that
    // really passed.
    int64_t elapsed = now - (framedue - 1000);
    if (elapsed < 1) elapsed = 1;
    // Smoothed, with the old rate weighing twice the new one: 60 frames in 1000 ms after a rate of
    // 30 give (60 + 60) / 3 = 40.
    framelast = (double(framecounter) * 1000.0 / double(elapsed) + 2.0 * framelast) / 3.0;
    framecounter = 0;
  } catch (...) {
    framelast = 1.0;
  }
  framedue = now + 1000;
  return framelast;
}

double fd__pixelrate() {
  const int64_t now = time__ms64();
  if (now < pixeldue) return pixellast;
  try {
    // Pending pixels are committed first, so that they count in this interval.
    fd__pixelcommit();
    int64_t elapsed = now - (pixeldue - 1000);
    if (elapsed < 1) elapsed = 1;
    // In millions of pixels per second, smoothed like the frame rate: 30 million in 1000 ms after
    // a rate of 0 give 10.
    pixellast = (double(pixeltotal - pixeltotallast) * 0.000001 * 1000.0 / double(elapsed) + 2.0 * pixellast) / 3.0;
    pixeltotallast = pixeltotal;
  } catch (...) {
    pixellast = 1.0;
  }
  pixeldue = now + 1000;
  return pixellast;
}

// ---- Errors -------------------------------------------------------------------------------------
void fd__errorshow(const std::string& message, int64_t value) {
  if (!fderrordisplay) return;
  std::string text = "RovoViza Error: " + message;
  // A negative value means there is no code to show; 0 is shown.
  if (value >= 0) text += " for code (" + num__int64tothousands(value) + ")";
  app__showerror(text);
}

void fd__error(int32_t code, int64_t value) {
  if (!fderrordisplay) return;
  const char* message = code == fd__errmismatch      ? "Property mismatch"
                        : code == fd__errinvalidslot ? "Select used an invalid slot"
                                                     : "Undefined error";
  fd__errorshow(message, value);
}

// ---- Current context ----------------------------------------------------------------------------
trovovizacontext& fd__current() {
  if (!current) fd__selectfallback();
  return *current;
}

void fd__select(int32_t handle) {
  trovovizaobj* o = fd__context(handle);
  current = &o->context;
  // Handle 0 selects the fallback quietly; any other handle that ends there is reported as
  // invalid.
  if (handle != 0 && o == fallbackobj) fd__error(fd__errinvalidslot, -1);
}

void fd__selectfallback() { current = &fallback()->context; }

// Saves the bare pointer, possibly nil, for fd__setselect to restore after a temporary selection.
void fd__getselect(trovovizacontext*& saved) { saved = current; }

void fd__setselect(trovovizacontext*& saved) {
  // Nil was saved when nothing had been selected yet, so the fallback takes its place.
  if (saved)
    current = saved;
  else
    fd__selectfallback();
}

void fd__reset() { fd__contextreset(fd__current()); }

void fd__noisepos(int32_t position) {
  // Clamped before the narrowing to 16 bits, where -1 would otherwise turn into 65535.
  fd__noiseposition = static_cast<uint16_t>(position < 0 ? 0 : position > fd__noisesize - 1 ? fd__noisesize - 1 : position);
}
