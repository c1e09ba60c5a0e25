// The icon table: slots, lazy building with build stamps, fitting and enlargement, the run-length
// store, drawing through the engine, overrides and folder pictures.
#include "wendteps/teps.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <vector>

#include "wendfast/rle.h"
#include "wendfast/wendfast.h"
#include "wendgui/wendgui.h"
#include "wendimg/access.h"
#include "wendimg/areacopy.h"
#include "wendimg/dispatch.h"
#include "wendimg/imgtext.h"
#include "wendimg/tea.h"
#include "wendio/files.h"
#include "wendio/paths.h"
#include "wendio/scan.h"
#include "wendroot/clock.h"
#include "wendroot/numtext.h"
#include "wendgui/control.h"
#include "wendroot/txt.h"
#include "wendshell/hooks.h"
#include "wendshell/info.h"
#include "wendteps/iconart.inc"

namespace {

// One icon's sources, its finished picture and the stamps that say what it was built for. The slot
// owns picture, but destroying or overwriting a slot does not free it, so freepicture or
// clearpicture must run before a slot is dropped.
struct tepslot {
  trleimage* picture = nullptr;
  // teps__kindnone means that there is nothing to draw, even where picture still points to an
  // object.
  uint8_t kind = teps__kindnone;
  int32_t width = 0, height = 0;
  // The size after fitting but before the whole-number enlargement: a 20 x 20 icon at integer
  // scale 2 has width 40 and unscaledwidth 20.
  int32_t unscaledwidth = 0, unscaledheight = 0;
  uint8_t slotclass = 0;  // 0 built-in, 1 folder picture, 2 application
  // Build stamps: the look and the GUI scale of the last build (scale 0: never built) and the
  // integer scale it used.
  uint8_t modern = 0;
  double scale = 0;
  uint8_t intscale = 0;
  std::string source;    // folder slots: the companion picture's bytes
  std::string override;  // replaces every other source at the next build
  std::string path;      // folder slots: the folder path with its trailing backslash
  std::string pathkey;   // the path in lower case, for lookups
  int64_t lastuse = 0;   // folder slots: milliseconds, 0 = never used
};

struct tepsstate {
  bool started = false;
  std::vector<tepslot> slots;
  const ttepspicture* pictures[512] = {};  // by icon number; nil where the number has none
  // The "unknown" picture decoded once: about 800 numbers are built from it.
  const void* unknownblock = nullptr;
  // Owned here and freed by teps__stop; unknownblock says which block, mask or colour, it was
  // decoded from.
  tbasicimage* unknownimage = nullptr;
};

tepsstate g;

bool inrange(int32_t slot) { return slot >= 0 && slot <= teps__lastslot; }

bool modernlook() {
  try {
    // Read from the setting at each call, so a change of look is noticed at the next
    // teps__prepare. A failure counts as not modern.
    return num__texttobool(gui__syssetting("modern"));
  } catch (...) {
    return false;
  }
}

// Round half to even, as every fitted width is.
int32_t roundeven(double v) {
  const int saved = std::fegetround();
  std::fesetround(FE_TONEAREST);
  // nearbyint follows the current rounding mode, so the mode is set for this call and then put
  // back for the thread's other arithmetic. 2.5 gives 2 and 3.5 gives 4.
  const double r = std::nearbyint(v);
  std::fesetround(saved);
  return int32_t(r);
}

void freepicture(tepslot& s) {
  if (s.picture) obj__freeandnil(s.picture);
}

void clearpicture(tepslot& s) {
  freepicture(s);
  s.kind = teps__kindnone;
  s.width = s.height = 0;
  s.unscaledwidth = s.unscaledheight = 0;
}

// Clears a 32-bit image to transparent black.
void cleartransparent(tbasicimage* im) {
  if (im && im->pixels) std::memset(im->pixels->pbytes(), 0, size_t(im->pixels->len64()));
}

// A 32-bit copy of the source scaled into width x height; nil when it cannot be made.
tbasicimage* scaledcopy(tbasicimage* src, int32_t width, int32_t height) {
  tbasicimage* out = img__new32(width, height);
  if (!out) return nullptr;
  if (img__width(out) != width || img__height(out) != height) {
    obj__freeandnil(out);
    return nullptr;
  }
  cleartransparent(out);
  const tarea whole{0, 0, width - 1, height - 1};
  const tarea sarea{0, 0, img__width(src) - 1, img__height(src) - 1};
  // obj__freeandnil leaves out nil, so a failed drawing also returns nil. Otherwise the caller
  // owns the copy.
  if (!img__draw(whole, sarea, 0, 0, width, height, src, out)) obj__freeandnil(out);
  return out;
}

// The writer's own form: "TEA1#", "TEA2#" or "TEA3#".
bool teamagic(const void* data, int64_t length) {
  if (length < 5) return false;
  const char* p = static_cast<const char*>(data);
  return std::memcmp(p, "TEA", 3) == 0 && p[3] >= '1' && p[3] <= '3' && p[4] == '#';
}

// A folder picture in the writer's form: small, TEA, with a header of at most 20 x 20.
bool isfolderpicture(tstr8* s) {
  // The length and the five leading bytes are tested before the header is parsed, so foreign data
  // is turned away early.
  if (!s || s->len64() > teps__companionmax || !teamagic(s->pbytes(), s->len64())) return false;
  int32_t w = 0, h = 0, offset = 0, version = 0, ra = 0, rb = 0;
  bool transparent = false, flag2 = false;
  return tea__readheader(s, w, h, offset, version, ra, rb, transparent, flag2) && w >= 1 && h >= 1 && w <= 20 &&
         h <= 20;
}

// Loads a folder picture: TEA only, at most 20 x 20.
bool loadfolderpicture(tbasicimage* image, const std::string& bytes) {
  if (int64_t(bytes.size()) > teps__companionmax) return false;
  tstr8* s = str__newtext(bytes);
  if (!s) return false;
  bool ok = false;
  // The header is checked before tea__readex decodes the pixels, so a picture declared larger than
  // 20 x 20 is not decoded.
  if (isfolderpicture(s)) {
    int32_t w = 0, h = 0;
    std::string error;
    ok = tea__readex(image, s, true, w, h, error);
  }
  obj__freeandnil(s);
  return ok;
}

// One try at building a slot from a source: an override, a byte string or a memory block.
bool buildfrom(int32_t slot, int32_t iconsize, int32_t kind, const std::string* bytes, const void* block,
               int64_t length) {
  // iconsize is the greatest height, and kind picks the form to encode: 1 four-tone, 2 one-colour,
  // otherwise full colour. The steps are decode, shrink, enlarge and encode. When no picture can
  // be made the slot is left empty, not with its former picture.
  tepslot& s = g.slots[size_t(slot)];
  if ((!bytes || bytes->empty()) && (!block || length <= 0)) {
    clearpicture(s);
    return false;
  }
  tbasicimage* image = nullptr;
  tbasicimage* fitted = nullptr;
  tbasicimage* enlarged = nullptr;
  bool ok = false;
  try {
    image = img__new32(1, 1);
    std::string error;
    bool loaded = false;
    if (!s.override.empty()) {
      loaded = img__frommemory(image, s.override.data(), int64_t(s.override.size()), error);
    } else if (bytes && !bytes->empty()) {
      // A folder's picture comes from outside: only the writer's own small TEA form is read.
      loaded = s.slotclass == 1 ? loadfolderpicture(image, *bytes)
                                : img__frommemory(image, bytes->data(), int64_t(bytes->size()), error);
    } else if (g.pictures[1] && block && (block == g.pictures[1]->mask || block == g.pictures[1]->colour)) {
      // The "unknown" picture: decoded once, copied for every number that uses it.
      if (g.unknownblock != block || !g.unknownimage) {
        // Mask and colour are different blocks, so a switch between them replaces the cached
        // image. unknownblock is nil until the decoding succeeds, so a failed one is not taken for
        // a cached picture.
        if (g.unknownimage) obj__freeandnil(g.unknownimage);
        g.unknownblock = nullptr;
        g.unknownimage = img__new32(1, 1);
        if (g.unknownimage && img__frommemory(g.unknownimage, block, length, error))
          g.unknownblock = block;
        else if (g.unknownimage)
          obj__freeandnil(g.unknownimage);
      }
      // Copied, since image is freed at the end of this function while the cached one serves the
      // next number.
      loaded = g.unknownimage && img__copy(g.unknownimage, image);
    } else {
      loaded = img__frommemory(image, block, length, error);
    }
    int32_t w = loaded ? img__width(image) : 0, h = loaded ? img__height(image) : 0;
    if (loaded && w >= 1 && h >= 1) {
      tbasicimage* use = image;
      if (h > iconsize) {
        // Only taller pictures shrink, in proportion: 64 x 48 at iconsize 20 gives 20 / 48 * 64 =
        // 26.67, so 27 x 20. The width has no upper limit of its own, but it is held at 1 or more.
        const int32_t nw = std::max(roundeven(double(iconsize) / double(h) * double(w)), 1);
        fitted = scaledcopy(image, nw, iconsize);
        use = fitted;
      }
      if (use) {
        const int32_t uw = img__width(use), uh = img__height(use);
        // At integer scale 2 a 20 x 20 picture becomes 40 x 40. Slot 157 keeps its fitted size at
        // every scale.
        if (s.intscale > 1 && slot != 157) {
          enlarged = scaledcopy(use, uw * s.intscale, uh * s.intscale);
          use = enlarged;
        }
        if (use) {
          trleimage* keep = s.picture;
          const char* want = kind == 1 ? "tbasicrle6" : kind == 2 ? "tbasicrle8" : "tbasicrle32";
          // An object of the right class is encoded again in place, so its address survives a
          // rebuild. A change of form, as when the look changes from colour to mask, needs a new
          // object.
          if (keep && std::strcmp(keep->classname(), want) != 0) obj__freeandnil(s.picture);
          if (!s.picture) {
            if (kind == 1)
              s.picture = obj__make<tbasicrle6>();
            else if (kind == 2)
              s.picture = obj__make<tbasicrle8>();
            else
              s.picture = obj__make<tbasicrle32>();
          }
          if (kind == 1)
            static_cast<tbasicrle6*>(s.picture)->encode(use);
          else if (kind == 2)
            static_cast<tbasicrle8*>(s.picture)->encode(use);
          else
            static_cast<tbasicrle32*>(s.picture)->encode(use);
          // The kind must agree with the class made above, because the encoding here and
          // teps__drawtoimage later cast by this number without asking the object.
          s.kind = uint8_t(kind);
          s.width = s.picture->width;
          s.height = s.picture->height;
          s.unscaledwidth = uw;
          s.unscaledheight = uh;
          if (s.width < 1 || s.height < 1) s.kind = teps__kindnone;
          ok = true;
        }
      }
    }
  } catch (...) {
    ok = false;
  }
  if (image) obj__freeandnil(image);
  if (fitted) obj__freeandnil(fitted);
  if (enlarged) obj__freeandnil(enlarged);
  if (!ok) clearpicture(s);
  return ok;
}

bool buildslotsized(int32_t slot, int32_t iconsize, const void* mask, int64_t masklength, const void* colour,
                    int64_t colourlength, int32_t maskkind, int32_t colourkind) {
  if (!inrange(slot) || g.slots.empty()) return false;
  // The modern look prefers the mask and the other look the colour picture, each with the other
  // form as its fallback; the first success ends the expression. The look comes from the slot's
  // stamp, so the stamp has to be set before the build.
  if (g.slots[size_t(slot)].modern)
    return buildfrom(slot, iconsize, maskkind, nullptr, mask, masklength) ||
           buildfrom(slot, iconsize, colourkind, nullptr, colour, colourlength);
  return buildfrom(slot, iconsize, colourkind, nullptr, colour, colourlength) ||
         buildfrom(slot, iconsize, maskkind, nullptr, mask, masklength);
}

void buildicon(int32_t slot) {
  const ttepspicture* p = slot >= 0 && slot < 512 ? g.pictures[slot] : nullptr;
  if (!p) p = g.pictures[1];
  if (!p) {
    clearpicture(g.slots[size_t(slot)]);
    return;
  }
  // Slots 500 to 510 are built up to 24 high and the rest up to 20, so 505 uses 24 and 511 uses
  // 20. A mask stored without a kind is treated as one-colour, and the colour picture uses kind 3.
  buildslotsized(slot, slot >= 500 && slot <= 510 ? 24 : 20, p->mask, p->mask ? p->masklength : 0, p->colour,
                 p->colour ? p->colourlength : 0, p->maskkind ? p->maskkind : 2, 3);
}

// A folder picture is always a one-colour mask.
void buildsource(int32_t slot) {
  tepslot& s = g.slots[size_t(slot)];
  buildfrom(slot, 20, 2, &s.source, nullptr, 0);
}

// The application's icon hook is empty in this program: its slots stay empty.
void buildapp(int32_t slot) { clearpicture(g.slots[size_t(slot)]); }

void resetstamps(tepslot& s) {
  // Scale 0 stands for never built, so the next teps__prepare finds a difference and builds the
  // slot again.
  s.scale = 0;
  s.modern = 0;
  s.intscale = 0;
}

void stampnow(tepslot& s) {
  // Marks the slot as current, so teps__prepare does not build it a second time. It must come
  // before buildsource, which enlarges by the intscale set here.
  s.scale = gui__scale();
  s.modern = modernlook() ? 1 : 0;
  s.intscale = uint8_t(gui__intscale() & 255);
}

// The folder slot holding the path (ASCII case ignored), -1 when none.
int32_t slotofpath(const std::string& folder) {
  const std::string key = txt__lower(folder);
  for (int32_t i = teps__firstfolder; i <= teps__lastfolder; ++i) {
    const tepslot& s = g.slots[size_t(i)];
    if (!s.pathkey.empty() && s.pathkey == key) return i;
  }
  return -1;
}

// The slot a new folder takes: the first never used, else the least recently used.
int32_t freefolderslot() {
  int32_t best = teps__firstfolder;
  int64_t oldest = INT64_MAX;
  for (int32_t i = teps__firstfolder; i <= teps__lastfolder; ++i) {
    // With last uses of 500, 300 and 900 the slot with 300 is taken; a 0 ends the search at once.
    // Equal times keep the lower slot.
    const int64_t t = g.slots[size_t(i)].lastuse;
    if (t == 0) return i;
    if (t < oldest) {
      oldest = t;
      best = i;
    }
  }
  return best;
}

// Reads a folder's companion file when it is small enough to be one of ours and is in the TEA form.
bool readcompanion(const std::string& folder, std::string& bytes) {
  bytes.clear();
  std::string name;
  teps__companionname(folder, name);
  if (name.empty()) return false;
  tstr8* buffer = fd__bufferfrompool();
  if (!buffer) return false;
  bool ok = false;
  try {
    // One bounded read: a byte past the largest companion file shows that this one is larger,
    // however it grew since it was last looked at.
    std::string error;
    int64_t size = 0, pos = 0;
    double date = 0;
    if (io__readfilerange(name, buffer, error, size, pos, teps__companionmax + 1, date) &&
        buffer->len64() <= teps__companionmax && isfolderpicture(buffer)) {
      bytes.assign(buffer->pchars(), size_t(buffer->len64()));
      ok = true;
    }
  } catch (...) {
    ok = false;
  }
  // The catch above lets every path after the buffer was taken reach this line, so the buffer goes
  // back to the pool.
  fd__buffertopool(buffer);
  return ok;
}

}  // namespace

// ---- Unit ---------------------------------------------------------------------------------------------

void teps__start() {
  if (g.started) return;
  g.slots.assign(size_t(teps__slotcount), tepslot{});
  for (int32_t i = 0; i < teps__slotcount; ++i)
    g.slots[size_t(i)].slotclass = i < teps__firstfolder ? 0 : i < teps__firstapp ? 1 : 2;
  for (auto& p : g.pictures) p = nullptr;
  for (const auto& p : teps__artpictures)
    if (p.number >= 0 && p.number < 512) g.pictures[p.number] = &p;
  // The file system's listings show these icons for folders and files.
  io__listhooks h = io__getlisthooks();
  // The hook table is read first and written back with two entries changed, so hooks set by others
  // stay. The lambda turns the numeric load flag into a bool.
  h.folderslot = [](const std::string& path, int32_t load) { return teps__folderslot(path, load != 0); };
  h.iconforfile = &teps__iconforfile;
  io__setlisthooks(h);
  // Controls draw their icons through the GUI's icon hooks.
  gui__seticonhooks(gui__iconhooks{&teps__drawmono, &teps__draw});
  g.started = true;
}

void teps__stop() {
  if (!g.started) return;
  // The hooks go before the pictures, so that no listing or control asks for a slot while the
  // slots are being cleared.
  io__listhooks h = io__getlisthooks();
  h.folderslot = nullptr;
  h.iconforfile = nullptr;
  io__setlisthooks(h);
  gui__seticonhooks(gui__iconhooks{});
  // Clearing the vector alone would drop the pointers without freeing the pictures.
  for (auto& s : g.slots) freepicture(s);
  g.slots.clear();
  if (g.unknownimage) obj__freeandnil(g.unknownimage);
  g.unknownblock = nullptr;
  g.started = false;
}

bool teps__started() { return g.started; }

void teps__unitinfo(const std::string& key, std::string& value) {
  value.clear();
  const std::string k = txt__lower(key);
  if (k.rfind("wendteps.", 0) != 0) return;
  const std::string rest = k.substr(9);
  if (rest == "ver")
    value = "4.00.455";
  else if (rest == "date")
    value = "22nov2026";
  else if (rest == "name")
    value = "TEPs";
}

void teps__infovalue(const std::string& key, std::string& value) { app__infochain(key, value); }

bool teps__infoflag(const std::string& key) {
  std::string v;
  teps__infovalue(key, v);
  return num__texttobool(v);
}

// ---- Preparing and reading ----------------------------------------------------------------------------

bool teps__prepare(int32_t slot) {
  // True means that the slot can be read, not that it has a picture: slot 0 passes without a
  // build, and a failed build passes as an empty slot.
  if (!inrange(slot) || !g.started) return false;
  if (slot == 0) return true;
  tepslot& s = g.slots[size_t(slot)];
  const double scale = gui__scale();
  const uint8_t modern = modernlook() ? 1 : 0;
  if (s.scale == scale && s.modern == modern) return true;
  // The stamps are set before the build because buildslotsized reads modern and buildfrom reads
  // intscale. It also means that a failed build is not repeated at each paint but waits for a
  // change of scale or look, or for teps__rebuild.
  s.scale = scale;
  s.modern = modern;
  s.intscale = uint8_t(gui__intscale() & 255);
  try {
    if (s.slotclass == 0)
      buildicon(slot);
    else if (s.slotclass == 1)
      buildsource(slot);
    else
      buildapp(slot);
  } catch (...) {
    clearpicture(s);
  }
  return true;
}

int32_t teps__width(int32_t slot) { return teps__prepare(slot) ? g.slots[size_t(slot)].width : 0; }
int32_t teps__height(int32_t slot) { return teps__prepare(slot) ? g.slots[size_t(slot)].height : 0; }
int32_t teps__slotvalue3(int32_t slot) { return teps__prepare(slot) ? g.slots[size_t(slot)].unscaledwidth : 0; }
int32_t teps__slotvalue4(int32_t slot) { return teps__prepare(slot) ? g.slots[size_t(slot)].unscaledheight : 0; }

bool teps__size(int32_t slot, int32_t& width, int32_t& height) {
  int32_t kind = 0;
  return teps__info(slot, width, height, kind);
}

// Brings the slot up to date first, so the sizes belong to the current scale. False leaves the
// three results at 0; an empty slot gives true with zero sizes.
bool teps__info(int32_t slot, int32_t& width, int32_t& height, int32_t& kind) {
  width = height = kind = 0;
  if (!teps__prepare(slot)) return false;
  const tepslot& s = g.slots[size_t(slot)];
  width = s.width;
  height = s.height;
  kind = s.kind;
  return true;
}

bool teps__haspicture(int32_t slot) { return teps__height(slot) > 0; }

// The slot keeps ownership: callers must not free the picture, nor hold it past a rebuild, which
// may replace the object.
trleimage* teps__picture(int32_t slot) {
  if (!teps__prepare(slot)) return nullptr;
  const tepslot& s = g.slots[size_t(slot)];
  return s.kind != teps__kindnone ? s.picture : nullptr;
}

// ---- Drawing ------------------------------------------------------------------------------------------

void teps__draw(const tarea& area, int32_t slot, int32_t x, int32_t y, int32_t colour1, int32_t colour2,
                int32_t colour3, int32_t colour4, int32_t opacity) {
  trleimage* pic = teps__picture(slot);
  if (!pic) return;
  const uint8_t kind = g.slots[size_t(slot)].kind;
  fd__mode(78);
  fd__setrect(41, area);
  fd__setrect(40, area);
  fd__setint(7, opacity);
  fd__setsurface(91, pic);
  fd__setpos(43, x, y);
  // Four-tone pictures take four colours, coverage pictures take colour1 alone and full-colour
  // pictures take none. The settings must be in place before fd__op starts the drawing.
  if (kind == teps__kindrle6) {
    fd__setint(25, colour1);
    fd__setint(26, colour2);
    fd__setint(27, colour3);
    fd__setint(28, colour4);
    fd__op(114);
  } else if (kind == teps__kindrle8) {
    fd__setint(25, colour1);
    fd__op(115);
  } else {
    fd__op(116);
  }
}

void teps__drawmono(const tarea& area, int32_t slot, int32_t x, int32_t y, int32_t colour, int32_t opacity) {
  teps__draw(area, slot, x, y, colour, colour, colour, colour, opacity);
}

bool teps__drawtoimage(tobjectex* image, int32_t slot, int32_t colour1, int32_t colour2, int32_t colour3,
                       int32_t colour4) {
  int32_t bits = 0, w = 0, h = 0;
  if (!img__getinfo(image, bits, w, h) || (bits != 8 && bits != 24 && bits != 32)) return false;
  trleimage* pic = teps__picture(slot);
  if (!pic) return false;
  try {
    // The casts rely on buildfrom, which sets the kind and the class together.
    switch (g.slots[size_t(slot)].kind) {
      case teps__kindrle6:
        return static_cast<tbasicrle6*>(pic)->render(image, uint32_t(colour1), uint32_t(colour2), uint32_t(colour3),
                                                     uint32_t(colour4));
      case teps__kindrle8: return static_cast<tbasicrle8*>(pic)->render(image, uint32_t(colour1));
      case teps__kindrle32: return static_cast<tbasicrle32*>(pic)->render(image);
      default: return false;
    }
  } catch (...) {
    return false;
  }
}

bool teps__encodeicon(int32_t slot, int32_t colour1, int32_t colour2, int32_t colour3, int32_t colour4,
                      tstrvar buffer, const std::string& extension) {
  if (!teps__haspicture(slot)) return false;
  tbasicimage* image = img__new32(1, 1);
  if (!image) return false;
  bool ok = false;
  try {
    std::string error;
    ok = teps__drawtoimage(image, slot, colour1, colour2, colour3, colour4) &&
         img__todata(image, buffer, extension, error);
  } catch (...) {
    ok = false;
  }
  obj__freeandnil(image);
  return ok;
}

bool teps__encodeslot(int32_t slot, tstrvar buffer, const std::string& extension) {
  bool ok = false;
  try {
    trleimage* pic = teps__picture(slot);
    std::string error;
    ok = pic && img__todata(pic, buffer, extension, error);
  } catch (...) {
    ok = false;
  }
  if (!ok) str__clear(buffer);
  return ok;
}

// ---- Building -----------------------------------------------------------------------------------------

bool teps__buildslot(int32_t slot, const void* mask, int64_t masklength, const void* colour, int64_t colourlength,
                     int32_t maskkind, int32_t colourkind) {
  // The stamps are not changed. A slot whose stamps do not match the current scale and look is
  // built again from its usual source at the next read, which replaces this picture; calling
  // teps__prepare first avoids that until one of them changes.
  return buildslotsized(slot, 20, mask, masklength, colour, colourlength, maskkind, colourkind);
}

bool teps__buildslot24(int32_t slot, const void* mask, int64_t masklength, const void* colour,
                       int64_t colourlength, int32_t maskkind, int32_t colourkind) {
  return buildslotsized(slot, 24, mask, masklength, colour, colourlength, maskkind, colourkind);
}

void teps__setoverride(int32_t slot, tstrvar data) {
  if (!inrange(slot) || !g.started) return;
  tstrhold hold(data);
  std::string bytes;
  if (hold.held() && data.str()) bytes = data.str()->text();
  // The bytes are copied and the stamps left alone, so a new source shows after teps__rebuild or a
  // change of scale or look. Nil or empty data removes the override.
  g.slots[size_t(slot)].override = bytes;
}

void teps__setoverride(int32_t slot, const void* block, int64_t length) {
  if (!inrange(slot) || !g.started) return;
  std::string& o = g.slots[size_t(slot)].override;
  if (block && length > 0)
    o.assign(static_cast<const char*>(block), size_t(length));
  else
    o.clear();
}

void teps__clearoverride(int32_t slot) {
  if (inrange(slot) && g.started) g.slots[size_t(slot)].override.clear();
}

bool teps__rebuild(int32_t slot) {
  if (!inrange(slot) || !g.started) return false;
  // Without the reset teps__prepare would find matching stamps and keep the old picture.
  resetstamps(g.slots[size_t(slot)]);
  return teps__prepare(slot);
}

// ---- Folder pictures ----------------------------------------------------------------------------------

void teps__companionname(const std::string& folder, std::string& name) {
  name = folder.empty() ? std::string() : folder + ".ad.tea";
}

void teps__companionundoname(const std::string& folder, std::string& name) {
  name = folder.empty() ? std::string() : folder + ".ad.undo.tea";
}

// Answers with a folder slot that has a picture or else with an ordinary icon number, and both
// draw through the same functions. Without load it looks no further than the slots; with load it
// reads the companion file again even for a folder already held.
int32_t teps__folderslot(const std::string& folder, bool load) {
  const int32_t icon = teps__iconforfolder(folder);
  if (!g.started) return icon;
  try {
    const std::string path = io__asfolder(folder);
    if (path.size() < 3) return icon;
    int32_t slot = slotofpath(path);
    if (slot >= 0) g.slots[size_t(slot)].lastuse = time__ms64cached();
    if (!load) return slot >= 0 && g.slots[size_t(slot)].kind != teps__kindnone ? slot : icon;
    if (slot < 0) slot = freefolderslot();
    std::string bytes;
    // The chosen slot is not refilled until the file has been read and checked, so a folder
    // without a picture costs no other folder its slot.
    if (!readcompanion(path, bytes)) return icon;
    tepslot& s = g.slots[size_t(slot)];
    s.lastuse = time__ms64cached();
    s.path = path;
    s.pathkey = txt__lower(path);
    resetstamps(s);
    s.source = bytes;
    stampnow(s);
    buildsource(slot);
    return s.kind != teps__kindnone ? slot : icon;
  } catch (...) {
    return icon;
  }
}

bool teps__folderpicture(const std::string& folder, tstrvar data) {
  if (!g.started) return false;
  const std::string path = io__asfolder(folder);
  if (path.empty()) return false;
  std::string companion;
  teps__companionname(path, companion);
  tstrhold hold(data);
  const int64_t length = hold.held() && data.str() ? data.str()->len64() : 0;
  // Data of two bytes or fewer, nil included, asks for removal: the companion file is deleted and
  // the slot emptied. The call then returns false, as no picture was stored.
  if (length <= 2) {
    io__deletefile(companion);
    const int32_t slot = slotofpath(path);
    if (slot >= 0) {
      tepslot& s = g.slots[size_t(slot)];
      clearpicture(s);
      s.source.clear();
      // 0 makes this slot free again, so freefolderslot can hand it out before a slot in use is
      // given up.
      s.lastuse = 0;
      s.path.clear();
      s.pathkey.clear();
      resetstamps(s);
    }
    return false;
  }
  tbasicimage* image = img__new32(1, 1);
  tstr8* tea = str__new();
  bool ok = false;
  try {
    std::string error;
    // Each step needs the one before: decode, fit within 20 x 20, then encode as TEA, the form
    // that readcompanion accepts later.
    if (image && tea && img__fromdata(image, data, error) && teps__fitimage(image, 20) &&
        img__todata(image, tea, "tea", error)) {
      // The slot shows the picture only once the companion file holds it, so what is drawn now is
      // what the next run finds.
      if (io__writefile(companion, tea, error)) {
        int32_t slot = slotofpath(path);
        if (slot < 0) slot = freefolderslot();
        tepslot& s = g.slots[size_t(slot)];
        s.path = path;
        s.pathkey = txt__lower(path);
        s.lastuse = time__ms64();
        // The encoded bytes stay in the slot, so a build at another scale does not read the file
        // again.
        s.source = tea->text();
        resetstamps(s);
        stampnow(s);
        buildsource(slot);
        ok = true;
      }
    }
  } catch (...) {
    ok = false;
  }
  if (image) obj__freeandnil(image);
  if (tea) obj__freeandnil(tea);
  return ok;
}

bool teps__fitimage(tobjectex* image, int32_t size) {
  int32_t bits = 0, w = 0, h = 0;
  if (!img__getinfo(image, bits, w, h) || w < 1 || h < 1 || size < 1) return false;
  // The pixels are copied out because img__setsize changes image itself, and the scaled drawing
  // needs the original as its source.
  tbasicimage* copy = img__new32(1, 1);
  if (!copy) return false;
  bool ok = false;
  try {
    if (img__copy(image, copy)) {
      int32_t nw = 0, nh = 0;
      img__fitsize(size, size, w, h, nw, nh);
      nw = std::max(nw, 1);
      nh = std::max(nh, 1);
      if (img__setsize(image, nw, nh)) {
        // Each pixel is set to 0 before the drawing, so nothing of the old content shows through.
        // A failure after the resize returns false with image already changed.
        for (int32_t y = 0; y < nh; ++y)
          for (int32_t x = 0; x < nw; ++x) img__setpixel(image, y, x, 0);
        ok = img__draw(tarea{0, 0, nw - 1, nh - 1}, tarea{0, 0, w - 1, h - 1}, 0, 0, nw, nh, copy, image);
      }
    }
  } catch (...) {
    ok = false;
  }
  obj__freeandnil(copy);
  return ok;
}

// ---- Shell --------------------------------------------------------------------------------------------

void teps__installhooks(app__hooktable& t) {
  t.tepsstart = &teps__start;
  t.tepsstop = &teps__stop;
  t.tepsunitinfo = &teps__unitinfo;
}
