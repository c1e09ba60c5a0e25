// The system settings: the key table with types, defaults and ranges, the normalisation that
// enforces it, loading and saving both settings files, the apply that turns the stored values into
// the GUI's state, the applied-value getter and the close request.
#include "wendgui/syssettings.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

#include "wendfast/frame.h"
#include "wendfast/font.h"
#include "wendfast/noise.h"
#include "wendfast/text.h"
#include "wendgui/app.h"
#include "wendgui/backstyles.h"
#include "wendgui/cursors.h"
#include "wendgui/gui.h"
#include "wendgui/looks.h"
#include "wendgui/seams.h"
#include "wendgui/services.h"
#include "wendgui/system.h"
#include "wendio/files.h"
#include "wendio/folders.h"
#include "wendio/saves.h"
#include "wendroot/numtext.h"
#include "wendroot/str.h"
#include "wendroot/txt.h"
#include "wendroot/vars8.h"
#include "wendshell/hooks.h"
#include "wendshell/fontlists.h"
#include "wendshell/info.h"
#include "wendshell/rootservices.h"
#include "wendshell/shell.h"
#include "wendshell/storage.h"

bool syssettingsloaded = false;
bool prgsettingsloaded = false;
bool settingsreplaced = false;
bool applyrunning = false;
bool closeinprogress = false;
int32_t applycount = 0;
int32_t applydonecount = 0;
int32_t reloadapplycount = 0;

namespace {

enum kind : char { ktext = 't', kint = 'i', kbool = 'b' };

struct keydef {
  const char* key;
  char type;
  const char* def;   // literal default ("" with info set: the information value)
  const char* info;  // information key of the default, or nullptr
  int32_t lo, hi;
};

// In this order the store is rebuilt, so the saved file follows it.
const keydef kkeys[] = {
    {"colorname", ktext, "?Default", nullptr, 0, 0},
    {"fontname", ktext, "", nullptr, 0, 0},
    {"fontname.c", ktext, "Arial", nullptr, 0, 0},
    {"fontname2", ktext, "", nullptr, 0, 0},
    {"fontname2.c", ktext, "", nullptr, 0, 0},
    {"bordersize", kint, "", "bordersize", 0, 72},
    {"fontsize", kint, "", "font.size", 6, 72},
    {"fontsize2", kint, "", "font2.size", 6, 72},
    {"framename", ktext, "default", nullptr, 0, 0},
    {"backname", ktext, "default", nullptr, 0, 0},
    {"startlink", kbool, "0", nullptr, 0, 0},
    {"desktoplink", kbool, "0", nullptr, 0, 0},
    {"startuplink", kbool, "0", nullptr, 0, 0},
    {"startstyle", kint, "0", nullptr, 0, 3},
    {"modern", kbool, "", "modern", 0, 0},
    {"touch", kbool, "0", nullptr, 0, 0},
    {"doubleclicks", kbool, "1", nullptr, 0, 0},
    {"round", kbool, "1", nullptr, 0, 0},
    {"multimonitor", kbool, "0", nullptr, 0, 0},
    {"headcenter", kbool, "", "head.center", 0, 0},
    {"headalign", kint, "", "head.align", 0, 2},
    {"buttonstyle", kint, "0", nullptr, 0, 2},
    {"dragfast", kbool, "0", nullptr, 0, 0},
    {"softclose", kbool, "1", nullptr, 0, 0},
    {"framemax", kbool, "", "frame.max", 0, 0},
    {"ecomode", kbool, "", "ecomode", 0, 0},
    {"32bit", kbool, "1", nullptr, 0, 0},
    {"winemode", kint, "0", nullptr, 0, 2},
    {"accessibility", kint, "0", nullptr, 0, 3},
    {"realtimehelp", kbool, "", "realtimehelp", 0, 0},
    {"hint", kbool, "", "hint", 0, 0},
    {"ontop", kbool, "0", nullptr, 0, 0},
    {"retainpos", kbool, "0", nullptr, 0, 0},
    {"mididevice", kint, "-1", nullptr, -2, 9},
    {"wavedevice", kint, "0", nullptr, 0, 99},
    {"help.bw", kbool, "0", nullptr, 0, 0},
    {"help.show", kbool, "0", nullptr, 0, 0},
    {"help.max", kbool, "0", nullptr, 0, 0},
    {"opensave.sort", kint, "0", nullptr, 0, 9},
    {"opensave.preview", kbool, "1", nullptr, 0, 0},
    {"folder.sort", kint, "0", nullptr, 0, 9},
    {"folder.preview", kbool, "1", nullptr, 0, 0},
    {"nav.sort", kint, "0", nullptr, 0, 9},
    {"specialcolors", kbool, "1", nullptr, 0, 0},
    {"sparkle", kint, "", "sparkle", 0, 20},
    {"focusedopacity", kint, "", "focused.opacity", 50, 255},
    {"unfocusedopacity", kint, "", "unfocused.opacity", 30, 255},
    {"opacityspeed", kint, "", "opacity.speed", 1, 10},
    {"brightness", kint, "", "brightness", 60, 130},
    {"scalemode", kint, "3", nullptr, 0, 7},
    {"safestrength", kbool, "1", nullptr, 0, 0},
    {"scrollsize", kint, "", "scroll.size", 5, 72},
    {"fontfeather", kint, "1", nullptr, 0, 4},
    {"emboss", kbool, "", "emboss", 0, 0},
    {"safearea", kbool, "1", nullptr, 0, 0},
    {"splash", kbool, "", "splash.show", 0, 0},
};

const char* const kslots[] = {"?custom0", "?custom1", "?custom2", "?custom3", "?custom4", "?custom5",
                              "?custom6", "?custom7", "?custom8", "?custom9", "?paste_and_use"};
const char* const kplacement[] = {"left", "top", "width", "height", "wh.scale"};

std::string info(const char* key) {
  std::string v;
  gui__infovalue(key, v);
  return v;
}

std::string defaultof(const keydef& k) {
  std::string fontname;
  if (!std::string(k.key).compare("fontname")) {
    fd__fontname(fontname);
    return fontname;
  }
  if (!std::string(k.key).compare("fontname2") || !std::string(k.key).compare("fontname2.c")) {
    fd__font2name(fontname);
    return fontname;
  }
  const std::string raw = k.info ? info(k.info) : std::string(k.def);
  if (k.type == kbool) return num__texttobool(raw) ? "1" : "0";
  if (k.type == kint) return std::to_string(std::clamp(num__texttoint(raw), k.lo, k.hi));
  return raw;
}

// The applied values the getter answers, and the ones it does not know.
std::map<std::string, std::string> g_applied;
bool g_everapplied = false;
// Counts the changes of the applied values (never back: a later value is always a new one).
uint64_t g_generation = 1;
gui__settingsseam g_startseam;  // the values before the first apply
int32_t g_framesize = 0, g_framesizeraw = 0, g_scrollsize = 0, g_scrollsizeraw = 0;
bool g_wine = false, g_touch = false;
int32_t g_touchmin = 20, g_accessibility = 0, g_winemode = 0;
int32_t g_lineheight = 0, g_headerheight = 0, g_dragbox = 20, g_movebox = 1, g_baserowheight = 20;
double g_fontfactor = 1.0;
tguiheights g_heights;
int32_t g_mididevice = -1, g_wavedevice = 0;
int32_t g_normalfontsize = 0, g_entryfontsize = 0;
bool g_firstapply = true;
bool g_kinetic = false;

constexpr std::string_view khidden[] = {"fontname.c",    "fontname2.c",      "dragfast",   "nav.sort",
                                        "folder.sort",   "folder.preview",   "opensave.sort", "opensave.preview",
                                        "mididevice",    "wavedevice",       "realtimehelp"};

// The getter runs several times on every beat (the opacity step, hints): a key already in lower
// case, as the program's own keys are, is taken as it is rather than copied.
std::string getter(const std::string& key) {
  const bool lower = std::none_of(key.begin(), key.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  std::string lowered;
  if (!lower) lowered = txt__lower(key);
  const std::string& k = lower ? key : lowered;
  if (!g_everapplied) return g_startseam.syssetting ? g_startseam.syssetting(k) : std::string();
  const std::string_view kv = k;
  for (std::string_view h : khidden)
    if (kv == h) return "";
  if (kv == "lockposition") return "0";
  auto it = g_applied.find(k);
  return it == g_applied.end() ? std::string() : it->second;
}
// Before the first apply the answers are the start seam's, which may change unannounced.
uint64_t generation() { return g_everapplied ? g_generation : 0; }
bool applying() { return applyrunning; }
int32_t framesize() { return g_everapplied ? g_framesize : (g_startseam.framesize ? g_startseam.framesize() : 0); }
bool fades() { return g_everapplied ? !g_wine : false; }

// A settings file far larger than any real one is damaged: kept aside, never read whole.
bool readfile(const std::string& file, tstr8* buffer) {
  std::string path, err;
  app__settingsfile(file, path);
  return io__readsettingsfile(path, buffer, err);
}

bool writestore(const std::string& file, tvars8* store) {
  if (!store) return false;
  std::string path, err;
  app__settingsfile(file, path);
  tstr8* t = store->astext();
  if (!t) return false;
  const bool ok = io__writefile(path, t, err);
  obj__freeandnil(t);
  return ok;
}

void seamload(tvars8*, tvars8*) {
  gui__loadsyssettings();
  gui__loadprgsettings();
}
bool seamsavesys(tvars8*) { return gui__savesyssettings(); }
bool seamsaveprg(tvars8*) { return gui__saveprgsettings(); }

void hooksettext(const std::string* text) {
  if (!text) {
    gui__setsyssettingstext(nullptr);
    return;
  }
  tstr8* b = str__newtext(*text);
  gui__setsyssettingstext(b);
  obj__freeandnil(b);
}

}  // namespace

gui__settingsoundhooks gui__soundhooks;

// ---- The store ------------------------------------------------------------------------------------------
namespace {

// What the normalisation reads besides the store: the defaults that come from the system or the
// drawing engine, the background styles' values, whether the scheme name names a scheme, the
// Z: drive. A store is only taken as normalised while all of these are as they were.
struct normalenv {
  std::vector<std::string> defaults;
  std::vector<int32_t> back;
  std::vector<std::string> backnames;
  bool schemeok = false;
  bool zdrive = false;
  bool operator==(const normalenv&) const = default;
};

normalenv envof(tvars8* store) {
  normalenv e;
  for (const keydef& k : kkeys)
    if (k.info || std::string_view(k.key).substr(0, 8) == "fontname") e.defaults.push_back(defaultof(k));
  const int32_t n = back__count();
  e.backnames.reserve(size_t(n));
  for (int32_t i = 0; i < n; ++i) {
    const tbackstyle* b = back__style(i);
    e.backnames.push_back(b->name);
    for (const tbackvalue& v : b->values) e.back.push_back(v.adjustable ? v.value : INT32_MIN);
  }
  e.schemeok = color__schemebyname(store->gettext("colorname"), nullptr, nullptr, nullptr);
  e.zdrive = gui__zdriveready();
  return e;
}

std::string corebytes(tvars8* store) {
  const tstr8* c = store->core;
  return c && c->data ? std::string(reinterpret_cast<const char*>(c->data), size_t(c->len64())) : std::string();
}

bool samebytes(tvars8* store, const std::string& bytes) {
  const tstr8* c = store->core;
  const size_t n = c && c->data ? size_t(c->len64()) : 0;
  return n == bytes.size() && (n == 0 || std::memcmp(c->data, bytes.data(), n) == 0);
}

// The last store the normalisation made, byte for byte, with what it read besides the store.
// Normalising a normalised store again changes nothing, so a store with these bytes, while the
// rest is as it was, is already what normalising it would make. The start normalises the loaded
// store and then the copies each apply takes of it: only the first does the work.
struct normalmemo {
  bool valid = false;
  std::string bytes;
  normalenv env;
};
normalmemo g_normalmemo;
bool g_normalreuse = true;
// A copy of the remembered store that an apply read, kept for the next apply of the same store
// (an apply only reads its copy).
tvars8* g_normalcopy = nullptr;

void dropnormalcopy() {
  try {
    if (g_normalcopy) obj__freeandnil(g_normalcopy);
  } catch (...) {
    g_normalcopy = nullptr;
  }
}

void forgetnormal() {
  g_normalmemo.valid = false;
  dropnormalcopy();
}

// The store is the remembered one, byte for byte, and the rest is as it was.
bool isnormalised(tvars8* store) {
  return g_normalreuse && g_normalmemo.valid && store->core && samebytes(store, g_normalmemo.bytes) &&
         g_normalmemo.env == envof(store);
}

}  // namespace

void gui__setnormalisereuse(bool on) {
  g_normalreuse = on;
  forgetnormal();
  g_normalmemo = normalmemo{};
}

bool gui__normalisesyssettings(tvars8* store) {
  if (!store) return false;
  if (isnormalised(store)) return false;
  forgetnormal();
  bool changed = false;
  tvars8* copy = nullptr;
  try {
    copy = vars__new(0);
    tstr8* text = store->astext();
    if (text) copy->fromtext(text);
    store->clear();
    for (const keydef& k : kkeys) {
      const bool present = copy->exists(k.key);
      const std::string v = present ? copy->gettext(k.key) : std::string();
      std::string out;
      if (!present) {
        out = defaultof(k);
        changed = true;
      } else if (k.type == kbool) {
        out = v;
      } else if (k.type == kint) {
        out = std::to_string(std::clamp(num__texttoint(v), k.lo, k.hi));
        if (out != v) changed = true;
      } else {
        out = v;
        const std::string key = k.key;
        if (key == "colorname") {
          if (!color__schemebyname(v, nullptr, nullptr, nullptr)) out = "?Default";
        } else if (key.compare(0, 8, "fontname") == 0 && v.empty()) {
          out = defaultof(k);
        }
        if (out != v) changed = true;
      }
      store->put(k.key, out);
    }
    back__writesettings(store);
    for (int32_t i = 0; i < back__count(); ++i) {
      const std::string key = "sysback." + back__style(i)->name;
      if (store->exists(key) && (!copy->exists(key) || copy->gettext(key) != store->gettext(key))) changed = true;
    }
    // The slots mostly hold one text (the default scheme's): each distinct text is made canonical once.
    std::string lastv, lastcanon;
    bool havelast = false;
    for (const char* slot : kslots) {
      const std::string v = copy->gettext(slot);
      std::string canon;
      if (havelast && v == lastv) {
        canon = lastcanon;
      } else {
        color__setschemevalue(v, -1, 0, canon);
        lastv = v;
        lastcanon = canon;
        havelast = true;
      }
      if (canon != v) changed = true;
      store->put(slot, canon);
    }
    // Put again, the feather moves to the end: normalising that store again would move it back,
    // so such a store is not remembered as normalised.
    bool moved = false;
    if (!copy->exists("winemode") && gui__zdriveready()) {
      store->put("fontfeather", "0");
      changed = true;
      moved = true;
    }
    for (const char* p : kplacement)
      if (copy->exists(p)) store->put(p, std::to_string(num__texttoint(copy->gettext(p))));
    if (g_normalreuse && store->core && !moved) {
      g_normalmemo.bytes = corebytes(store);
      g_normalmemo.env = envof(store);
      g_normalmemo.valid = true;
    }
  } catch (...) {
    forgetnormal();
  }
  try {
    obj__freeandnil(copy);
  } catch (...) {
  }
  return changed;
}

void gui__setsyssettingstext(tstr8* buffer) {
  tvars8* store = gui__sysstore();
  if (!store) return;
  std::string kept[11];
  if (!buffer)
    for (int i = 0; i < 11; ++i) kept[i] = store->gettext(kslots[i]);
  store->clear();
  if (buffer) store->fromtext(buffer);
  if (!buffer)
    for (int i = 0; i < 11; ++i) store->put(kslots[i], kept[i]);
  back__readsettings(store, true);
  gui__normalisesyssettings(store);
  settingsreplaced = true;
  gui__requestscalechange();
}

bool gui__loadsyssettings() {
  tstr8* b = str__new();
  bool ok = false;
  try {
    ok = readfile("sys-settings.ini", b);
    if (!ok) str__settext(b, "");
    if (gui__sysstore()) {
      gui__setsyssettingstext(b);
      syssettingsloaded = true;
    }
  } catch (...) {
  }
  obj__freeandnil(b);
  return ok;
}

bool gui__loadprgsettings() {
  tstr8* b = str__new();
  bool ok = false;
  try {
    ok = readfile("prg-settings.ini", b);
    if (!ok) str__settext(b, "");
    if (tvars8* p = gui__prgstore()) {
      p->fromtext(b);
      prgsettingsloaded = true;
      settingsreplaced = true;
      gui__requestscalechange();
    }
  } catch (...) {
  }
  obj__freeandnil(b);
  return ok;
}

bool gui__savesyssettings() {
  try {
    if (tbasicsystem* m = gui__mainsystem()) m->savewindowpos();
    return writestore("sys-settings.ini", gui__sysstore());
  } catch (...) {
    return false;
  }
}

bool gui__saveprgsettings() {
  try {
    return writestore("prg-settings.ini", gui__prgstore());
  } catch (...) {
    return false;
  }
}

void gui__saveallsettings() {
  try {
    if (auto* app = dynamic_cast<tbasicapp*>(gui__app()))
      app->savesettings();
    else
      gui__saveprgsettings();
  } catch (...) {
  }
  gui__savesyssettings();
}

bool gui__kineticscrolling() { return g_kinetic; }

void gui__commitsettings(bool force) {
  if (!force && !syssettingsloaded) return;
  gui__applysettings();
  gui__savesyssettings();
}
void gui__commitsettingsifloaded() { gui__commitsettings(false); }

// ---- The apply -----------------------------------------------------------------------------------------
namespace {

void setfonts(tvirtualinfo& st, tvirtualinfo& ti, const std::string& name, const tguifontsizes& sz, bool late,
              int32_t headerheight) {
  struct style {
    int32_t handle;
    int32_t size;
    bool bold;
  };
  const tfastdefaultfonts& d = fd__defaultfonts;
  auto apply = [&](int32_t handle, int32_t size, bool bold, int32_t& height) -> tresfont* {
    tresfont* f = fd__font(handle);
    if (f) {
      f->setfont(name, size, true, bold, false);
      height = f->height;
    }
    return f;
  };
  for (tvirtualinfo* s : {&st, &ti}) {
    s->fontname = name;
    if (!late) {
      s->normalfont = apply(d.normal, sz.normal, false, s->normalheight);
      s->normalhandle = d.normal;
      s->normalsize = sz.normal;
      s->boldfont = apply(d.bold, sz.normal, true, s->boldheight);
      s->boldhandle = d.bold;
      s->boldsize = sz.normal;
      s->smallfont = apply(d.small, sz.small, false, s->smallheight);
      s->smallhandle = s->smallhandle2 = d.small;
      s->smallsize = sz.small;
      s->smallboldfont = apply(d.smallbold, sz.small, true, s->smallboldheight);
      s->smallboldhandle = s->smallboldhandle2 = d.smallbold;
      s->smallboldsize = sz.small;
      s->tinyfont = apply(d.tiny, sz.tiny, false, s->tinyheight);
      s->tinyhandle = s->tinyhandle2 = d.tiny;
      s->tinysize = sz.tiny;
      s->fonthandle = d.normal;
      s->fontboldhandle = d.bold;
      const bool boldtaller = s->boldheight > s->normalheight;
      s->lineheight = std::max(s->normalheight, s->boldheight);
      s->linesize = boldtaller ? s->boldsize : s->normalsize;
    } else {
      s->headingfont = apply(d.heading, sz.normal, true, s->headingheight);
      s->headinghandle = d.heading;
      s->headingsize = sz.normal;
      const int32_t ts = sys__pointsfrompixels(headerheight);
      s->titlefont = apply(d.title, ts, true, s->titleheight);
      s->titlehandle = d.title;
      s->titlesize = ts;
    }
  }
}

}  // namespace

void gui__applysettings() {
  const bool replaced = settingsreplaced;
  settingsreplaced = false;
  if (applyrunning) return;
  applyrunning = true;
  // Only an apply with the main window system in place does all a beat's apply would.
  if (gui__mainsystem()) gui__settingsapplybegins();
  tvars8* t = nullptr;
  try {
    // 3 - 5: scale, plain look, a normalised copy of the store.
    gui__setscale(gui__systemscale());
    const int32_t intscale = gui__intscale();
    g_baserowheight = 20 * intscale;
    const bool plain = plainlevel > 0;
    tvars8* s = gui__sysstore();
    // The apply owns its copy while it runs: a normalisation from inside it may forget the kept one.
    if (g_normalcopy && s && isnormalised(s)) {
      t = g_normalcopy;
      g_normalcopy = nullptr;
    } else {
      t = vars__new(0);
      if (s) {
        tstr8* text = s->astext();
        if (text) t->fromtext(text);
      }
      gui__normalisesyssettings(t);
    }
    auto text = [&](const char* k) { return t->gettext(k); };
    auto integer = [&](const char* k, int32_t lo, int32_t hi) { return std::clamp(t->getint(k), lo, hi); };
    auto boolean = [&](const char* k) { return num__texttobool(t->gettext(k)); };
    std::map<std::string, std::string> a;

    // 6 - 7: accessibility and the compatibility layer.
    g_accessibility = integer("accessibility", 0, 3);
    a["accessibility"] = std::to_string(g_accessibility);
    if (!app__ispackaged()) {
      g_winemode = integer("winemode", 0, 2);
      g_wine = g_winemode == 1 || (g_winemode == 0 && gui__zdriveready());
    }
    a["winemode"] = std::to_string(g_winemode);
    a["wine"] = g_wine ? "1" : "0";

    // 8 - 9: the scheme name and the five fonts of the body text.
    const std::string schemename = text("colorname");
    if (g_firstapply) gui__calibratefonts();
    g_firstapply = false;
    const tguifontnames names =
        gui__fontnames(plain, text("fontname"), text("fontname.c"), text("fontname2"), text("fontname2.c"));
    const int32_t size1 = plain ? num__texttoint(info("font.size")) : t->getint("fontsize");
    const int32_t size2 = plain ? num__texttoint(info("font2.size")) : t->getint("fontsize2");
    const tguifontsizes sz = gui__fontsizes(size1, size2, gui__percentfactor(), gui__scale(), intscale);
    g_normalfontsize = sz.normal;
    g_entryfontsize = sz.entry;
    tvirtualinfo st = standardset, ti = titleset;
    setfonts(st, ti, names.guiname, sz, false, 0);

    // 10: the scheme's colours.
    color__schemebyname(schemename, &st, &ti, generatorcolors);

    // 11: pointer boxes, line and header heights, heading and title fonts.
    g_dragbox = 20 * intscale;
    g_movebox = intscale;
    g_lineheight = std::max({0, st.normalheight, st.boldheight});
    g_headerheight = gui__headerheightof(g_lineheight);
    g_fontfactor = g_lineheight * 0.0625;
    setfonts(st, ti, names.guiname, sz, true, g_headerheight);

    // 12 - 14: monochrome images, frame size, touch.
    a["modern"] = boolean("modern") ? "1" : "0";
    g_kinetic = true;
    g_framesizeraw = std::clamp(plain ? num__texttoint(info("bordersize")) : t->getint("bordersize"), 0, 72);
    g_framesize = gui__framesizeof(g_framesizeraw);
    g_touch = boolean("touch");
    g_touchmin = gui__touchminimum(gui__scale(), g_touch);
    a["touch"] = g_touch ? "1" : "0";

    // 15: the sets.
    gui__ensuresetcontrast(st);
    gui__ensuresetcontrast(ti);
    gui__copyset(st, standardset, plain);
    gui__copyset(ti, titleset, plain);
    gui__deriveshades(standardset);
    gui__deriveshades(titleset);

    // 16: the plain values.
    for (const char* k : {"doubleclicks", "round", "multimonitor", "softclose", "framemax", "ecomode", "32bit",
                          "headcenter", "safearea", "splash", "emboss", "hint", "specialcolors", "safestrength"})
      a[k] = boolean(k) ? "1" : "0";
    a["help"] = boolean("realtimehelp") ? "1" : "0";
    a["headalign"] = std::to_string(integer("headalign", 0, 2));
    a["buttonstyle"] = std::to_string(integer("buttonstyle", 0, 2));
    a["scalemode"] = std::to_string(integer("scalemode", 0, 7));
    a["fontfeather"] = std::to_string(integer("fontfeather", 0, 4));
    fd__setfeather(integer("fontfeather", 0, 4));
    a["focusedopacity"] = std::to_string(integer("focusedopacity", 50, 255));
    a["unfocusedopacity"] = std::to_string(integer("unfocusedopacity", 30, 255));
    a["opacityspeed"] = std::to_string(integer("opacityspeed", 1, 10));
    const int32_t sparkle = integer("sparkle", 0, 20);
    a["sparkle"] = std::to_string(sparkle);
    fd__setsparkle(sparkle);
    a["brightness"] = std::to_string(integer("brightness", 60, 130));

    // 17 - 18: frame style and background name.
    const std::string framename = text("framename");
    a["framename"] = framename;
    gui__buildframestyles();
    gui__applyframestyle(framename);
    framebestsize = gui__applyframeendsat(g_framesize);
    a["backname"] = text("backname");

    // 19: scroll bar size (5..100 as applied; the store keeps 5..72).
    g_scrollsizeraw = std::clamp(plain ? num__texttoint(info("scroll.size")) : t->getint("scrollsize"), 5, 100);
    g_scrollsize = gui__scrollsizeof(g_scrollsizeraw);
    a["bordersize"] = std::to_string(g_framesizeraw);
    a["scrollsize"] = std::to_string(g_scrollsizeraw);

    // 20 - 21: names and sizes, links, start and help states.
    a["colorname"] = schemename;
    a["fontnameraw"] = names.raw1;
    a["fontnameraw2"] = names.raw2;
    a["fontname"] = names.name1;
    a["fontname2"] = names.name2;
    fd__setguifontnames(names.name1, names.name2);
    a["fontsize"] = std::to_string(std::clamp(size1, 6, 72));
    a["fontsize2"] = std::to_string(std::clamp(size2, 6, 72));
    for (const char* k : {"startlink", "desktoplink", "startuplink", "ontop", "retainpos", "help.bw", "help.show",
                          "help.max"})
      a[k] = boolean(k) ? "1" : "0";
    a["startstyle"] = std::to_string(integer("startstyle", 0, 3));

    // 22: standard heights.
    g_heights = gui__heights(g_lineheight, g_touchmin, g_touch, g_baserowheight);

    // 23: sound devices, only when the value changed and an engine has another device.
    const int32_t midi = integer("mididevice", -2, 9);
    if (midi != g_mididevice) {
      g_mididevice = midi;
      if (gui__soundhooks.hasmidiengine && gui__soundhooks.hasmidiengine() &&
          gui__soundhooks.mididevice() != midi)
        gui__soundhooks.setmididevice(midi);
    }
    const int32_t wave = integer("wavedevice", 0, 99);
    if (wave != g_wavedevice) {
      g_wavedevice = wave;
      if (gui__soundhooks.haswaveplayer && gui__soundhooks.haswaveplayer() && gui__soundhooks.wavedevice() != wave)
        gui__soundhooks.setwavedevice(wave);
    }

    a["cursorname"] = g_applied.count("cursorname") ? g_applied["cursorname"] : std::string();
    g_applied = a;
    g_everapplied = true;
    ++g_generation;
    gui__installlooks();

    // 24: shortcuts on every apply.
    io__programslink(a["startlink"] == "1" ? 1 : 2);
    io__desktoplink(a["desktoplink"] == "1" ? 1 : 2);
    io__startuplink(a["startuplink"] == "1" ? 1 : 2);
    // 25 - 28: help panel, cursor scheme, topmost windows, main window background.
    if (gui__applyhooks.showhelppanel) gui__applyhooks.showhelppanel(a["help.show"] == "1");
    if (gui__applyhooks.refreshcursor) gui__applyhooks.refreshcursor();
    gui__settopmostall(a["ontop"] == "1");
    if (gui__mainsystem()) gui__mainsystem()->setbackgroundname(a["backname"]);

    // 29: counters.
    ++applycount;
    if (replaced) ++reloadapplycount;
  } catch (...) {
  }
  try {
    // Still the remembered store: kept for the next apply.
    if (t && g_normalreuse && g_normalmemo.valid && !g_normalcopy && samebytes(t, g_normalmemo.bytes))
      g_normalcopy = t;
    else if (t)
      obj__freeandnil(t);
  } catch (...) {
  }
  ++applydonecount;
  applyrunning = false;
}

gui__settingsapplyhooks gui__applyhooks;

void gui__setappliedsetting(const std::string& key, const std::string& value) {
  g_applied[txt__lower(key)] = value;
  ++g_generation;
}

// ---- Applied values -------------------------------------------------------------------------------------
int32_t gui__framesizeapplied() { return g_framesize; }
int32_t gui__scrollsizeapplied() { return g_scrollsize; }
int32_t gui__lineheight() { return g_lineheight; }
int32_t gui__headerheight() { return g_headerheight; }
double gui__appliedfontfactor() { return g_fontfactor; }
int32_t gui__touchmin() { return g_touchmin; }
bool gui__touchmode() { return g_touch; }
bool gui__wineflag() { return g_wine; }
int32_t gui__accessibilitymode() { return g_accessibility; }
int32_t gui__dragbox() { return g_dragbox; }
int32_t gui__movebox() { return g_movebox; }
const tguiheights& gui__standardheights() { return g_heights; }
int32_t gui__normalfontsize() { return g_normalfontsize; }
int32_t gui__entryfontsize() { return g_entryfontsize; }

bool gui__syssettingbool(std::string_view key) { return gui__syssettingint(key) != 0; }

// ---- Close -----------------------------------------------------------------------------------------------
void gui__closeapp(tbasicsystem* system) {
  if (apphalting || closeinprogress || !system) return;
  closeinprogress = true;
  try {
    bool go = true;
    if (gui__applyhooks.confirmclose) {
      std::string question;
      app__captiontext("Close app?", question);
      go = gui__applyhooks.confirmclose(system, question, "Close App");
    }
    if (go)
      app__setquit();
    else
      closeinprogress = false;
  } catch (...) {
    // Closing must stay possible: a failed question is a declined one.
    closeinprogress = false;
  }
}

int64_t gui__bufferlength(tstrvar buffer) { return str__len64(buffer); }

// The close question of a window system that wants closing confirmed, asked in a query window
// whose Cancel counts down.
static bool askclose(tbasicsystem* system, const std::string& question, const std::string& title) {
  if (!system->confirmclose) return true;
  return system->querytitled(title, question, false, false, "", "");
}

// ---- Installation ----------------------------------------------------------------------------------------
void gui__installsettings(app__hooktable& t) {
  if (!g_startseam.syssetting) g_startseam = gui__settings();
  gui__settingsseam s;
  s.syssetting = getter;
  s.generation = generation;
  s.applying = applying;
  s.framesize = framesize;
  s.fades = fades;
  s.load = seamload;
  s.savesys = seamsavesys;
  s.saveprg = seamsaveprg;
  gui__setsettingsseam(s);
  gui__installcursors();
  gui__applyhooks.confirmclose = &askclose;
  gui__applyhooks.showhelppanel = &gui__showhelppanel;
  t.guiapplysettings = &gui__applysettings;
  t.guisetsyssettingstext = &hooksettext;
  t.guicommitsettings = &gui__commitsettings;
  t.guiusecursor = [](const std::string& name, void* system) {
    gui__usecursor(name, static_cast<tbasicsystem*>(system));
  };
}

void gui__settingstestreset() {
  syssettingsloaded = prgsettingsloaded = settingsreplaced = applyrunning = closeinprogress = false;
  applycount = applydonecount = reloadapplycount = 0;
  g_applied.clear();
  g_everapplied = false;
  ++g_generation;
  g_startseam = gui__settingsseam{};
  g_firstapply = true;
  g_kinetic = false;
  g_mididevice = -1;
  g_wavedevice = 0;
  g_wine = false;
  gui__soundhooks = gui__settingsoundhooks{};
  gui__applyhooks = gui__settingsapplyhooks{};
  forgetnormal();
  g_normalmemo = normalmemo{};
  g_normalreuse = true;
}
