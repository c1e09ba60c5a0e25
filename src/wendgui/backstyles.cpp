// Background styles: the table, its values and "sysback." texts, and the generated pictures.
#include "wendgui/backstyles.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <random>

#include "wendfast/context.h"
#include "wendfast/drawcalls.h"
#include "wendfast/frame.h"
#include "wendfast/ops.h"
#include "wendgui/gui.h"
#include "wendgui/texturedata.inc"
#include "wendimg/access.h"
#include "wendimg/colours.h"
#include "wendimg/ops.h"
#include "wendroot/numtext.h"
#include "wendroot/obj.h"
#include "wendroot/txt.h"
#include "wendroot/vars8.h"
#include "wendshell/monitors.h"

namespace {

// The name is both the key written in the settings text and the word looked up when it is read
// back; lo and hi are inclusive limits.
struct valuedef {
  const char* name;
  int32_t lo, hi;
};
// Rows are indexed by the value type number, so their order must match the back__strength to
// back__crate constants. A swapped row would clamp and store one value under another's name and
// range.
constexpr valuedef kvalues[back__valuecount] = {
    {"strength", 0, 220}, {"colorise", -100, 100}, {"speed", 0, 60},    {"hstep", -200, 200},
    {"vstep", -200, 200}, {"fstep", 0, 50},        {"hwobble", 0, 300}, {"vwobble", 0, 300},
    {"fwobble", 0, 200},  {"crate", 0, 100},
};

// A fixed array, so a pointer handed out by back__style keeps its address while more styles are
// registered. Only slots below g_count count as registered.
tbackstyle g_styles[back__slotcount];
int32_t g_count = 0;

// Generated pictures are as large as a screen at most; a spec asking for more is refused rather
// than allocated (16,384 per side, 256 MiB of 32-bit pixels).
constexpr int32_t kmaxside = 16384;
// This is 67,108,864 pixels. A picture 16,384 wide may therefore be at most 4,096 high, although
// each side alone may reach 16,384.
constexpr int64_t kmaxpixels = int64_t(256) * 1024 * 1024 / 4;

// Half-way cases go to the even neighbour.
int32_t roundhalfeven(double v) { return int32_t(std::nearbyint(v)); }

bool validtype(int32_t type) { return type >= 0 && type < back__valuecount; }

// A value given as a default: unset values are 0 and fixed.
struct v {
  int32_t value;
  bool adjustable;
};

// Takes the next free slot and wipes it before naming it. A full table gives -1, which setdefault
// ignores, so callers may pass the result on unchecked unless they index g_styles themselves.
int32_t registerstyle(const std::string& name) {
  if (g_count >= back__maxstyles) return -1;
  const int32_t i = g_count++;
  g_styles[i] = tbackstyle{};
  g_styles[i].name = name;
  return i;
}

// Current value and default both get the clamped number, so a later reset can't bring back an
// out-of-range one. The index must come from registerstyle, since only negative ones are filtered
// here.
void setdefault(int32_t index, int32_t type, int32_t value, bool adjustable) {
  if (index < 0 || !validtype(type)) return;
  tbackstyle& s = g_styles[index];
  const int32_t c = back__clampvalue(type, value);
  s.values[type].value = c;
  s.values[type].def = c;
  s.values[type].adjustable = adjustable;
  // The flag is only ever raised here; making a value fixed afterwards doesn't lower it.
  if (adjustable) s.hasvalues = true;
}

// The ten values in type order.
void setdefaults(int32_t index, std::initializer_list<v> list) {
  // Position in the list decides the type. A shorter list leaves the remaining values at 0 and
  // fixed; entries past the tenth are ignored by setdefault.
  int32_t type = 0;
  for (const v& x : list) setdefault(index, type++, x.value, x.adjustable);
}

struct texture {
  const char* name;
  const uint8_t* data;
  int32_t size;
};
// The argument must be the array itself: sizeof on a pointer would give the pointer's size instead
// of the picture's.
#define TEXTURE(n, a) texture{n, a, int32_t(sizeof(a))}

// Only the pointer and size are stored, not the bytes, so several styles can share one embedded
// picture and that array must outlive the table.
int32_t addtexture(const std::string& name, const texture& t) {
  const int32_t i = registerstyle(name);
  if (i >= 0) {
    g_styles[i].data = t.data;
    g_styles[i].datasize = t.size;
  }
  return i;
}

// A base texture: animated, slowly scrolling, tinted by the scheme.
void basetexture(const texture& t) {
  setdefaults(addtexture(t.name, t), {{55, true}, {-100, true}, {20, true}, {1, true}, {1, true}, {0, true},
                                      {0, true}, {0, true}, {0, true}, {0, false}});
}
// The static variants: "2" tinted by the scheme, "3" in the picture's own colours.
void statictexture(const texture& t, int32_t variant, int32_t strength) {
  // The variant number becomes part of the name, for example "Fuzz 2". Speed and the movement
  // values aren't set, so they stay 0 and fixed and the user can't animate these styles.
  const int32_t i = addtexture(std::string(t.name) + " " + std::to_string(variant), t);
  setdefault(i, back__strength, strength, true);
  setdefault(i, back__colorise, variant == 2 ? -100 : 100, false);
}
// Registers three neighbouring styles. The strength applies to the two static variants only; the
// base style keeps its own 55.
void texturefamily(const texture& t, int32_t strength) {
  basetexture(t);
  statictexture(t, 2, strength);
  statictexture(t, 3, strength);
}

struct colourdef {
  const char* name;
  int32_t r, g, b;
};
// "System" is recognised by its name in the builders below, which then set colorise to -100
// instead of 100. Renaming it here would lose that tint.
constexpr colourdef kcolours[] = {{"Pink", 255, 0, 128},   {"Red", 255, 0, 0},      {"Green", 0, 255, 0},
                                  {"Blue", 0, 0, 255},     {"Yellow", 255, 255, 0}, {"Orange", 255, 128, 0},
                                  {"Purple", 128, 0, 255}, {"System", 255, 255, 255}};

void buildrandom() {
  static const char* const kvariants[] = {"", " (Fade)", " (System)", " (System-Fade)"};
  for (int32_t n = 0; n < 4; ++n) {
    const int32_t i = registerstyle(std::string("Random Color") + kvariants[n]);
    if (i < 0) return;
    // The variants are numbered so that 2 and 3 follow the scheme colour and 1 and 3 fade.
    const bool system = n >= 2, fade = n == 1 || n == 3;
    // The doubled semicolon makes an empty field, which the field splitter skips. With no j field,
    // the band height falls back to h, here 10.
    g_styles[i].spec = "!random-color;w10;h10;k-1;;";
    g_styles[i].keymonitor = g_styles[i].keychange = true;
    setdefault(i, back__strength, 40, true);
    setdefault(i, back__colorise, system ? -100 : 100, false);
    setdefault(i, back__speed, 5, true);
    setdefault(i, back__crate, 2, true);
    if (fade) setdefault(i, back__fstep, 10, true);
  }
}

void buildgradients(int32_t mh) {
  struct variant {
    const char* name;
    double f, e;
  };
  // f scales the picture height and e the height of the gradient band inside it. On a monitor 1080
  // high, the narrow variant is 1620 rows with a band of 540, leaving 1080 rows in the fill
  // colour.
  static const variant kvariants[] = {
      {" (Static)", 1, 1}, {" (Fade)", 1, 1}, {" (Scrolling)", 1.5, 1}, {" (Scrolling-Narrow)", 1.5, 0.5}};
  for (const colourdef& col : kcolours) {
    // Colours are packed with red in the low byte: Orange (255, 128, 0) gives 255 + 128 * 256 =
    // 33023.
    const int32_t c = col.r | (col.g << 8) | (col.b << 16);
    const bool system = std::string(col.name) == "System";
    for (int32_t n = 0; n < 4; ++n) {
      const variant& va = kvariants[n];
      const int32_t i = registerstyle(std::string("Gradient ") + col.name + va.name);
      if (i < 0) return;
      g_styles[i].spec = "!gradient;w2;h" + std::to_string(roundhalfeven(mh * va.f)) + ";j" +
                         std::to_string(roundhalfeven(mh * va.e)) + ";k0;a0;b" + std::to_string(c) + ";c" +
                         std::to_string(c) + ";d0;p255;s50;";
      g_styles[i].keymonitor = true;
      setdefault(i, back__strength, 60, true);
      setdefault(i, back__colorise, system ? -100 : 100, false);
      // The static variant skips this and keeps speed 0 as a fixed value. Only the two scrolling
      // variants also get a vertical step.
      if (n >= 1) {
        setdefault(i, back__speed, 18, true);
        setdefault(i, back__fstep, 2, true);
      }
      if (n >= 2) setdefault(i, back__vstep, 5, true);
    }
  }
}

void buildlines(int32_t mw) {
  for (const colourdef& col : kcolours) {
    const int32_t c = col.r | (col.g << 8) | (col.b << 16);
    const int32_t d = rgb__mix(0, c, 0.35);
    const bool system = std::string(col.name) == "System";
    for (int32_t n = 0; n < 2; ++n) {
      const bool strobe = n == 1;
      const int32_t i = registerstyle(std::string("Gradient-Line ") + col.name + (strobe ? " (Strobe)" : ""));
      if (i < 0) return;
      g_styles[i].spec = "!v-line;w" + std::to_string(mw) + ";h2;k-1;a" + std::to_string(d) + ";b" +
                         std::to_string(c) + ";c" + std::to_string(c) + ";d" + std::to_string(d) + ";p255;s50;";
      // The scale belongs to the key because the line's thickness is computed from gui__scale() at
      // render time and doesn't appear in the spec text.
      g_styles[i].keymonitor = g_styles[i].keyscale = true;
      setdefault(i, back__strength, strobe ? 45 : 40, true);
      setdefault(i, back__colorise, system ? -100 : 100, false);
      setdefault(i, back__speed, 18, true);
      setdefault(i, back__hstep, 3, true);
      if (strobe) setdefault(i, back__fstep, 6, true);
    }
  }
}

// Splits a text into the fields each ended by ";" (the rest after the last ";" is dropped).
template <class F>
void eachfield(const std::string& text, F f) {
  // Empty fields are skipped, so a callback may read the first character without a test.
  // "a:1;;b:2;c" calls f with "a:1" and "b:2" only.
  size_t start = 0;
  for (size_t semi = text.find(';'); semi != std::string::npos; semi = text.find(';', start)) {
    if (semi > start) f(text.substr(start, semi - start));
    start = semi + 1;
  }
}

// Seeded once, on the first call, and kept for the process, so successive renders continue one
// sequence.
std::mt19937& randomsource() {
  static std::mt19937 r{std::random_device{}()};
  return r;
}

// Sets every byte of the picture to 0 (transparent black).
void cleartransparent(tobjectex* image, int32_t bits, int32_t w, int32_t h) {
  // Covers the pixels of one row: 10 pixels at 32 bits are 40 bytes, at 24 bits 30. Depths below 8
  // bits are counted as 8.
  const size_t rowbytes = size_t(w) * size_t(std::max(bits, 8) / 8);
  for (int32_t y = 0; y < h; ++y)
    if (uint8_t* r = img__rowbytes(image, y)) std::memset(r, 0, rowbytes);
}

}  // namespace

// ---- Value types -------------------------------------------------------------------------------------
const char* back__valuename(int32_t type) { return validtype(type) ? kvalues[type].name : ""; }

bool back__valuerange(int32_t type, int32_t& lo, int32_t& hi) {
  lo = hi = 0;
  if (!validtype(type)) return false;
  lo = kvalues[type].lo;
  hi = kvalues[type].hi;
  return true;
}

// On failure type is 0, which is also the number of strength, so callers must test the result and
// not the type.
bool back__valuetype(const std::string& name, int32_t& type) {
  type = 0;
  for (int32_t t = 0; t < back__valuecount; ++t)
    if (txt__equalnocase(name, kvalues[t].name)) {
      type = t;
      return true;
    }
  return false;
}

int32_t back__clampvalue(int32_t type, int32_t value) {
  if (!validtype(type)) return 0;
  return std::clamp(value, kvalues[type].lo, kvalues[type].hi);
}

// ---- The table ---------------------------------------------------------------------------------------
void back__buildstyles() {
  // A filled table makes further calls do nothing; back__testreset has to empty it before a
  // rebuild.
  if (g_count > 0) return;
  // The sizes are read once here and written into the spec texts as plain numbers.
  const int32_t mw = mon__appwidth(), mh = mon__appheight();
  const texture fuzz = TEXTURE("Fuzz", gui__texturefuzz), plaster = TEXTURE("Plaster", gui__textureplaster),
                stone = TEXTURE("Stone", gui__texturestone), balls = TEXTURE("Balls", gui__textureballs),
                pitted = TEXTURE("Pitted", gui__texturepitted), vain = TEXTURE("Vain", gui__texturevain),
                ivy = TEXTURE("Ivy", gui__textureivy), swell = TEXTURE("Swell", gui__textureswell),
                metal = TEXTURE("Metal", gui__texturemetal), clouds = TEXTURE("Clouds", gui__textureclouds);

  // Registration order fixes every index. "Default" must stay first, because back__findstyle
  // starts its search at 1 and uses 0 as its not-found index.
  registerstyle("Default");
  registerstyle("None");
  texturefamily(fuzz, 18);
  texturefamily(plaster, 18);
  texturefamily(stone, 18);
  basetexture(balls);
  setdefaults(addtexture("Balls 2", balls), {{100, true}, {-100, true}, {20, true}, {7, true}, {-3, true},
                                             {8, true}, {0, true}, {8, true}, {0, true}, {0, false}});
  buildrandom();
  buildgradients(mh);
  buildlines(mw);
  texturefamily(pitted, 10);
  // The strength is fixed, so this style has no adjustable value, reports no values and never gets
  // a settings text.
  setdefault(addtexture("Pitted 4", pitted), back__strength, 25, false);
  texturefamily(vain, 17);
  setdefaults(addtexture("Clouds", clouds), {{50, true}, {100, true}, {20, true}, {-5, true}, {-2, true},
                                             {0, true}, {0, true}, {0, true}, {0, true}, {0, false}});
  setdefaults(addtexture("Clouds 2", clouds), {{50, true}, {-100, true}, {20, true}, {3, true}, {1, true},
                                               {0, true}, {0, true}, {0, true}, {0, true}, {0, false}});
  texturefamily(ivy, 20);
  texturefamily(swell, 20);
  texturefamily(metal, 20);
  // With the table as built here these take indexes 83 to 92. All ten values are adjustable, and
  // speed starts at 0.
  for (int32_t n = 1; n <= 10; ++n) {
    const int32_t i = registerstyle("Custom " + std::to_string(n));
    if (i < 0) break;
    g_styles[i].custom = true;
    g_styles[i].filename = "background" + std::to_string(n) + ".img32";
    setdefaults(i, {{50, true}, {100, true}, {0, true}, {0, true}, {0, true}, {0, true}, {0, true}, {0, true},
                    {0, true}, {0, true}});
  }
}

void back__testreset() {
  for (tbackstyle& s : g_styles) s = tbackstyle{};
  g_count = 0;
}

// Works on any slot, registered or not, and leaves g_count alone. A cleared style still occupies
// its index, but its empty name can no longer be found.
void back__clearstyle(int32_t index) {
  if (index < 0 || index >= back__slotcount) return;
  g_styles[index] = tbackstyle{};
}

bool back__validindex(int32_t index) { return index >= 0 && index < g_count; }
int32_t back__count() { return g_count; }
const tbackstyle* back__style(int32_t index) { return back__validindex(index) ? &g_styles[index] : nullptr; }

bool back__findstyle(const std::string& name, int32_t& index) {
  index = 0;
  std::string n = name;
  // "default" is first replaced by the name configured under "back.name", and the search then runs
  // on that. If the result is empty or still "default", nothing matches and the caller gets false
  // with index 0.
  if (txt__equalnocase(n, "default")) gui__infovalue("back.name", n);
  if (n.empty()) return false;
  for (int32_t i = 1; i < g_count; ++i)
    if (txt__equalnocase(g_styles[i].name, n)) {
      index = i;
      return true;
    }
  return false;
}

// ---- Values ------------------------------------------------------------------------------------------
bool back__setvalue(int32_t type, int32_t index, int32_t value, bool force) {
  // The result tells whether the stored value changed, not whether the request was valid. With
  // speed at 60, setting 75 clamps to 60 and returns false. Force overrides the adjustable flag
  // but not the range.
  if (!back__validindex(index) || !validtype(type)) return false;
  tbackvalue& v = g_styles[index].values[type];
  if (!force && !v.adjustable) return false;
  const int32_t c = back__clampvalue(type, value);
  if (c == v.value) return false;
  v.value = c;
  return true;
}

bool back__getvalue(int32_t type, int32_t index, bool& adjustable, int32_t& current) {
  int32_t def = 0;
  return back__slotvalue(type, index, adjustable, current, def);
}

bool back__slotvalue(int32_t type, int32_t index, bool& adjustable, int32_t& current, int32_t& def) {
  adjustable = false;
  current = def = 0;
  if (!back__validindex(index) || !validtype(type)) return false;
  const tbackvalue& v = g_styles[index].values[type];
  adjustable = v.adjustable;
  current = v.value;
  def = v.def;
  return true;
}

bool back__hasvalues(int32_t index) { return back__validindex(index) && g_styles[index].hasvalues; }

// Fixed values are reset too, since a forced back__setvalue may have moved them.
void back__resetstyle(int32_t index) {
  if (!back__validindex(index)) return;
  for (tbackvalue& v : g_styles[index].values) v.value = v.def;
}

// An untouched "Fuzz" gives
// "strength:55;colorise:-100;speed:20;hstep:1;vstep:1;fstep:0;hwobble:0;vwobble:0;fwobble:0;". Its
// crate is fixed and so is left out.
std::string back__styletext(int32_t index) {
  std::string t;
  if (!back__validindex(index)) return t;
  const tbackstyle& s = g_styles[index];
  for (int32_t type = 0; type < back__valuecount; ++type)
    if (s.values[type].adjustable) {
      t += kvalues[type].name;
      t += ':';
      t += std::to_string(s.values[type].value);
      t += ';';
    }
  return t;
}

// ---- "sysback." texts --------------------------------------------------------------------------------
bool back__readstyle(int32_t index, tvars8* store, bool reset) {
  if (!store || !back__validindex(index)) return false;
  // The reset comes before the text is read, so values the text doesn't mention end at their
  // defaults. The function's result reports only changes made by the text, not those made by this
  // reset.
  if (reset) back__resetstyle(index);
  const std::string text = store->gettext("sysback." + g_styles[index].name);
  if (text.size() < 3) return false;
  bool changed = false;
  // Fields without a colon or with an unknown name are passed over. For "Fuzz",
  // "speed:75;crate:5;" sets speed to 60 through the clamp and leaves the fixed crate alone.
  eachfield(text, [&](const std::string& field) {
    const size_t colon = field.find(':');
    if (colon == std::string::npos) return;
    int32_t type = 0;
    if (!back__valuetype(txt__lower(field.substr(0, colon)), type)) return;
    if (back__setvalue(type, index, num__texttoint(field.substr(colon + 1)), false)) changed = true;
  });
  return changed;
}

bool back__readsettings(tvars8* store, bool reset) {
  if (!store) return false;
  bool changed = false;
  // With reset, every style is visited, so those without a stored text return to their defaults;
  // otherwise only styles with a stored text are touched.
  for (int32_t i = 0; i < g_count; ++i)
    if (reset || store->exists("sysback." + g_styles[i].name))
      if (back__readstyle(i, store, reset)) changed = true;
  return changed;
}

void back__writestyle(int32_t index, tvars8* store) {
  if (!store || !back__validindex(index)) return;
  const std::string t = back__styletext(index);
  // A style without adjustable values writes nothing, and an entry already in the store under its
  // name is left as it is.
  if (!t.empty()) store->put("sysback." + g_styles[index].name, t);
}

void back__writesettings(tvars8* store) {
  for (int32_t i = 0; i < g_count; ++i) back__writestyle(i, store);
}

// ---- Generated pictures ------------------------------------------------------------------------------
tbackspec back__parsespec(const std::string& spec) {
  tbackspec r;
  // The first character, in either case, selects the field and the rest is its value. Unknown
  // letters are ignored, and a repeated field keeps the last value.
  eachfield(spec, [&](const std::string& field) {
    const char key = char(std::tolower(static_cast<unsigned char>(field[0])));
    const std::string value = field.substr(1);
    int32_t* target = nullptr;
    switch (key) {
      case '!':
        r.generator = value;
        r.hasgenerator = true;
        return;
      case 'w': target = &r.w; break;
      case 'h': target = &r.h; break;
      case 'j': target = &r.j; break;
      case 'k': target = &r.k; break;
      case 'a': target = &r.a; break;
      case 'b': target = &r.b; break;
      case 'c': target = &r.c; break;
      case 'd': target = &r.d; break;
      case 'p': target = &r.p; break;
      case 's': target = &r.s; break;
      default: return;
    }
    *target = num__texttoint(value);
  });
  // Done after all fields are read, so that j can fall back to h wherever the two stand in the
  // text.
  if (r.j < 1) r.j = r.h;
  return r;
}

bool back__renderspec(tobjectex* image, const std::string& spec) {
  int32_t bits = 0, iw = 0, ih = 0;
  if (!img__getinfo(image, bits, iw, ih)) return false;
  const tbackspec sp = back__parsespec(spec);
  if (!sp.hasgenerator) return false;
  // Tested before the image is resized, so a refused size leaves it untouched.
  if (sp.w < 1 || sp.h < 1 || sp.w > kmaxside || sp.h > kmaxside || int64_t(sp.w) * sp.h > kmaxpixels) return false;

  // Drawing runs in a context of its own, so the caller's surfaces and rectangles aren't
  // disturbed; the caller's selection is put back at the end.
  trovovizacontext* saved = nullptr;
  fd__getselect(saved);
  int32_t ctx = fd__create();
  fd__select(ctx);
  tbasicimage* strip = nullptr;
  // Becomes true only once a known generator has drawn. By then the image has been resized and
  // perhaps filled, so false doesn't promise an unchanged picture.
  bool result = false;
  try {
    // Depth and size are read again after the resize, because the rectangles and row lengths below
    // depend on them.
    if (img__setsize(image, sp.w, sp.h) && img__getinfo(image, bits, iw, ih)) {
      const tarea whole{0, 0, iw - 1, ih - 1};
      fd__setsurface(90, image);
      bool filled = false;
      // k of 0 or more is a fill colour and -1 means transparent. Any lower number leaves the old
      // pixels, which filled records for the gradient below.
      if (sp.k >= 0) {
        fd__drawfill(whole, whole, sp.k);
        filled = true;
      } else if (sp.k == -1) {
        cleartransparent(image, bits, iw, ih);
        filled = true;
      }
      if (sp.generator == "gradient") {
        // A band shorter than the picture would otherwise leave old pixels in the rows beneath it.
        if (sp.j < ih && !filled) cleartransparent(image, bits, iw, ih);
        const tarea rows{0, 0, iw - 1, std::max(sp.j - 1, 0)};
        fd__drawgradient4(whole, rows, sp.a, sp.b, sp.c, sp.d, sp.s, sp.p, 60, 60, false);
        result = true;
      } else if (sp.generator == "v-line") {
        const int32_t n = roundhalfeven(gui__scale() * 100);
        // The strip is made lying down, ih wide and n high, so that turning it by 90 degrees gives
        // a piece n wide and as high as the picture. At scale 1.5, n is 150.
        strip = img__new24(ih, n);
        int32_t sb = 0, sw = 0, sh = 0;
        img__getinfo(strip, sb, sw, sh);
        const tarea sarea{0, 0, sw - 1, sh - 1};
        fd__setsurface(90, strip);
        fd__drawgradient4(sarea, sarea, sp.a, sp.b, sp.c, sp.d, sp.s, sp.p, 60, 60, false);
        img__rotate(strip, -90);
        // The turn swaps width and height, so the source rectangles need the new size.
        img__getinfo(strip, sb, sw, sh);
        // Surface 90 was pointed at the strip for the gradient and must return to the picture
        // before the strip is copied into it.
        fd__setsurface(90, image);
        fd__setsurface(91, strip);
        fd__mode(78);
        fd__setrect(41, whole);
        fd__setrectxywh(40, 0, 0, sw, sh);
        fd__setrectxywh(43, 0, 0, sw, sh);
        fd__op(109);
        result = true;
      } else if (sp.generator == "random-color") {
        // Channels start at 100, so the colour is never close to black.
        std::uniform_int_distribution<int32_t> channel(100, 255);
        const int32_t r = channel(randomsource()), g = channel(randomsource()), b = channel(randomsource());
        fd__drawfill(whole, whole, r | (g << 8) | (b << 16));
        result = true;
      }
    }
  } catch (...) {
    // Exceptions end here as a plain failure, so the clean-up below runs on every path once the
    // context exists.
    result = false;
  }
  img__resetcellinfo(image);
  // The old context is selected again before the temporary one is freed, so a freed context is
  // never the selected one.
  fd__setselect(saved);
  fd__free(ctx);
  if (strip) obj__freeandnil(strip);
  return result;
}
