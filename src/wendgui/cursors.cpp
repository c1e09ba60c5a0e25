// Cursor schemes: the pointer over the GUI's windows (cursor slot 2) as the standard arrow, a
// prepared cursor, an arrow painted in a colour name, or a cursor file of the user's; the colour
// cursors are made from the built-in arrow templates, and the scheme is reloaded when its name, its
// scheme-derived colours or the system's cursor size change.
#include "wendgui/cursors.h"

#include "wendgui/cursordata.inc"
#include "wendgui/gui.h"
#include "wendgui/looks.h"
#include "wendgui/seams.h"
#include "wendgui/syssettings.h"
#include "wendgui/system.h"
#include "wendimg/access.h"
#include "wendimg/alpha.h"
#include "wendimg/ani.h"
#include "wendimg/dispatch.h"
#include "wendimg/ico.h"
#include "wendio/files.h"
#include "wendio/paths.h"
#include "wendio/sniff.h"
#include "wendroot/clock.h"
#include "wendroot/num.h"
#include "wendroot/numtext.h"
#include "wendroot/str.h"
#include "wendroot/txt.h"
#include "wendshell/info.h"
#include "wendshell/storage.h"
#include "wendwin/binder.h"
#include "wendwin/wrappers_user32.h"
#include "wendwin2/system.h"
#include "wendzip/zip.h"

namespace {

// What the last reload was based on. gui__loadcursor compares the present name, colours and size
// with it to decide whether the cursor must be loaded again, and the size hook answers from it
// without reading the registry.
struct cache {
  std::string name;
  bool loaded = false;
  int32_t outline = 0, fill = 0, basesize = 0;
  int64_t nextcheck = 0;
} g_cache;

std::string settingsfile(const std::string& name) {
  std::string path;
  app__settingsfile(name, path);
  return path;
}

int32_t basesize() {
  std::string v;
  win__regread(0, "Control Panel\\Cursors\\CursorBaseSize", true, v);
  return num__texttoint(v);
}

// A failed write is dropped silently; the scheme read at the next load is then whatever the file
// still holds.
void writename(const std::string& name) {
  std::string err;
  io__writetextfile(settingsfile("sys-settings.cur.inf"), name, err);
}

bool oldwindows() {
  std::string v;
  app__info("windows.major", v);
  // An unknown version, given as empty text, counts as not old, so the larger template is used.
  return !v.empty() && num__texttoint(v) < 5;
}

void checksizeseam() { gui__checkschemecursorsize(); }
// Falls back to 32 while nothing is loaded or when the registry gave no positive size.
int32_t sizeseam() { return g_cache.basesize > 0 ? g_cache.basesize : 32; }
void refreshhook() { gui__refreshschemecursor(); }

}  // namespace

// Reads the template's colours as roles. Where red is the strongest channel it means transparency;
// elsewhere the brightness chooses between outline (dark) and fill (bright). The image is changed
// in place, and one that isn't 32-bit is left untouched.
void gui__cursorrecolour(tobjectex* image, int32_t outline, int32_t fill) {
  if (img__bits(image) != 32) return;
  const uint32_t o[3] = {uint32_t(outline) & 0xFF, (uint32_t(outline) >> 8) & 0xFF, (uint32_t(outline) >> 16) & 0xFF};
  const uint32_t f[3] = {uint32_t(fill) & 0xFF, (uint32_t(fill) >> 8) & 0xFF, (uint32_t(fill) >> 16) & 0xFF};
  const int32_t w = img__width(image), h = img__height(image);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = img__rowbytes(image, y);
    if (!row) continue;
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = row + size_t(x) * 4;  // blue, green, red, alpha
      const uint32_t r = p[2], g = p[1], b = p[0];
      uint32_t out[3];
      if (r > g && r > b) {
        // The outline colour is scaled down along with the alpha, giving premultiplied pixels. Red
        // 255 gives alpha 0 and black; red 55 gives alpha 200, and an outline channel of 255
        // becomes 255 * 200 >> 8 = 199.
        for (int k = 0; k < 3; ++k) out[k] = (o[k] * (255 - r)) >> 8;
        p[3] = uint8_t(255 - r);
      } else {
        const uint32_t m = r > g ? (r > b ? r : b) : (g > b ? g : b);
        // A blend by the strongest channel m: 0 gives the outline and 255 the fill, with greys
        // between them for smooth edges. The shift divides by 256, so a channel of 255 comes out
        // as 254.
        for (int k = 0; k < 3; ++k) out[k] = ((255 - m) * o[k] + m * f[k]) >> 8;
        p[3] = 255;
      }
      // The mixed channels are in red, green, blue order while the pixel starts with blue, hence
      // the crossed indexes.
      p[2] = uint8_t(out[0]);
      p[1] = uint8_t(out[1]);
      p[0] = uint8_t(out[2]);
    }
  }
}

tbasicimage* gui__cursortemplate(bool small) {
  return small ? gui__cursortemplatefrom(gui__cursortemplate32, sizeof(gui__cursortemplate32))
               : gui__cursortemplatefrom(gui__cursortemplate128, sizeof(gui__cursortemplate128));
}

// Returns a new image that the caller must free, or null if the data can't be unpacked or read.
// The temporary string is freed on every path, since exceptions are caught before that point.
tbasicimage* gui__cursortemplatefrom(const uint8_t* data, size_t len) {
  tstr8* s = str__newtext(std::string(reinterpret_cast<const char*>(data), len));
  tbasicimage* img = nullptr;
  try {
    std::string code;
    // A packed template inflates to what its stream holds; a template stored as it is loads directly.
    if (!(io__sniff(s, code) && code == "ZIP") || zip__decompress(s, int64_t(4) * 1024 * 1024)) {
      img = img__new32(1, 1);
      std::string error;
      // An image of another depth is refused here, because the recolouring would skip it and leave
      // the template's role colours visible.
      if (!img__fromdata(img, s, error) || img__bits(img) != 32) obj__freeandnil(img);
    }
  } catch (...) {
    if (img) obj__freeandnil(img);
  }
  obj__freeandnil(s);
  return img;
}

// Loads a fresh template for each cursor, so recolouring one doesn't affect the next. False means
// that data holds no usable cursor and must not be written.
bool gui__makecolorcursor(int32_t outline, int32_t fill, tstr8* data) {
  tbasicimage* img = gui__cursortemplate(oldwindows());
  if (!img) return false;
  gui__cursorrecolour(img, outline, fill);
  const bool ok = ico__fromimage(img, data);
  obj__freeandnil(img);
  return ok;
}

// Reads the stored scheme name and finds the file that goes with it. A missing name file or a name
// that no colour scheme knows becomes "default", whose file is empty. The colour schemes all share
// one file, so switching between them means writing it again.
void gui__cursorscheme(std::string& name, std::string& file) {
  std::string text, err;
  name = io__readtextfile(settingsfile("sys-settings.cur.inf"), text, err) ? txt__lower(txt__trim(text)) : "default";
  int32_t o = 0, f = 0;
  if (name != "default" && name != "temp" && name != "custom" && !color__cursorcolors(name, o, f)) name = "default";
  if (name == "custom")
    file = settingsfile("prg-settings.cur");
  else if (name == "temp")
    file = settingsfile("temp.cur");
  else if (name == "default")
    file.clear();
  else
    file = settingsfile("sys-settings.cur");
}

namespace {

// The cursor file chosen in the Open Cursor prompt becomes the custom cursor "prg-settings.cur":
// pictures are made into a cursor (an animated one from an animation's cells), and a cursor file
// is copied only once the cursor reader accepted it, since it is read again at every start.
void importcursor(tbasicsystem* system) {
  std::string file;
  int32_t format = 0;
  // Leaving the prompt without a choice ends here, with the present custom cursor file untouched.
  if (!system->opencursor(file, format, true, "")) return;
  const std::string ext = io__extlower(file);
  const std::string target = settingsfile("prg-settings.cur");
  std::string error;
  const bool picture = ext == "png" || ext == "gif" || ext == "san" || ext == "pic8" || ext == "tea" || ext == "img32";
  if (!picture) {
    if (!win____LoadCursorFromFileA(file.c_str())) {
      system->showerror("", "Not a cursor file \"" + io__filename(file) + "\"");
      return;
    }
    if (!io__copyfile(file, target, error)) system->showerror("", error);
    return;
  }
  trawimage* image = obj__make<trawimage>();
  tstr8* data = str__new();
  try {
    bool made = img__fromfile(image, file, error);
    // A PNG becomes a single still cursor; the other picture types go to the animated format with
    // the picture's own delay.
    if (made && ext == "png") {
      int32_t hx = 0, hy = 0, bits = 0;
      made = ico__makecursor(image, true, false, 0, 0, -1, -1, hx, hy, bits, data, error);
    } else if (made) {
      if (img__animinfo(image).transparent) {
        int32_t key = 0;
        img__makemask(image, nullptr, 0, -1, key);
      }
      made = ico__makefile(image, "ani", false, nullptr, 0, img__animinfo(image).delay, -1, -1, false, data, error);
    }
    // The target is written only after the conversion worked, so a picture that can't be converted
    // leaves the earlier custom cursor in place.
    if (made) made = io__writefile(target, data, error);
    if (!made) system->showerror("", error.empty() ? std::string("Task failed") : error);
  } catch (...) {
  }
  obj__freeandnil(image);
  str__free(data);
}

}  // namespace

// Stores the chosen scheme and, for a colour scheme, makes its cursor file first. Apart from the
// custom scheme, the new cursor isn't loaded here: that happens at the next gui__loadcursor, which
// notices the changed name or colours.
void gui__usecursor(const std::string& rawname, tbasicsystem* system) {
  try {
    std::string name = txt__lower(rawname);
    int32_t o = 0, f = 0;
    if (name == "custom" || name == "custom.prompt") {
      if (name == "custom.prompt" && system) importcursor(system);
      writename("custom");
      // Forced, because a newly imported file keeps the name "custom" and the comparison with the
      // cache would see no change.
      gui__loadcursor(true);
    } else if (name == "temp") {
      writename("temp");
    } else if (color__cursorcolors(name, o, f)) {
      // The scheme changes only with its cursor: a cursor that could not be made or written keeps
      // the scheme in use, so its name never points at an old file of another colour.
      tstr8* data = str__new();
      bool written = false;
      if (gui__makecolorcursor(o, f, data)) {
        std::string err;
        written = io__writefile(settingsfile("sys-settings.cur"), data, err);
      }
      obj__freeandnil(data);
      if (written) writename(name);
    } else {
      writename("default");
    }
    // Only a pointer that is showing the scheme's slot needs to be refreshed now.
    if (gui__cursorslot() == 2) gui__forcecursor();
  } catch (...) {
  }
}

void gui__loadcursor(bool force) {
  std::string name, file;
  gui__cursorscheme(name, file);
  int32_t o = 0, f = 0;
  color__cursorcolors(name, o, f);
  const int32_t size = basesize();
  bool change = false;
  // Three reasons to reload: the first load or another name, a "!" scheme whose colours have moved
  // since the last load, or a new cursor size or a forced call.
  if (!g_cache.loaded || name != g_cache.name) {
    change = true;
  } else if (!name.empty() && name[0] == '!' && (o != g_cache.outline || f != g_cache.fill)) {
    change = true;
  } else if (size != g_cache.basesize || force) {
    change = true;
  }
  if (change) {
    g_cache.name = name;
    g_cache.loaded = true;
    g_cache.outline = o;
    g_cache.fill = f;
    g_cache.basesize = size;
    // The next check falls due ten seconds after a reload: at clock 50000 this stores 60000.
    g_cache.nextcheck = time__ms64() + 10000;
    force = true;
  }
  gui__setappliedsetting("cursorname", name);
  if (force) {
    HCURSOR c = nullptr;
    if (!file.empty() && io__fileexists(file)) c = win____LoadCursorFromFileA(file.c_str());
    // The standard arrow serves the default scheme, which has no file, and also steps in when a
    // scheme's file is missing or Windows can't load it.
    if (!c) c = win____LoadCursorA(nullptr, IDC_ARROW);
    gui__setcursorhandle(2, c);
  }
  if (gui__cursorslot() == 2 && (force || gui__cursorforced())) {
    gui__forcecursor();
    gui__setcursorslot(2);
  }
}

void gui__checkschemecursorsize() {
  if (!g_cache.loaded || txt__lower(g_cache.name) == "default") return;
  // No force is needed, since gui__loadcursor compares the size with the cache itself and reloads
  // on the difference.
  if (basesize() != g_cache.basesize) gui__loadcursor(false);
}

int64_t gui__cursornextcheck() { return g_cache.nextcheck; }

// For a "!" scheme whose colours have changed, the cursor file is remade before loading. The order
// matters: loading first would put the new colours in the cache with the old file's cursor, and
// the comparison here would then find nothing to do.
void gui__refreshschemecursor() {
  if (g_cache.loaded && !g_cache.name.empty() && g_cache.name[0] == '!') {
    int32_t o = 0, f = 0;
    if (color__cursorcolors(g_cache.name, o, f) && (o != g_cache.outline || f != g_cache.fill))
      gui__usecursor(g_cache.name, nullptr);
  }
  gui__loadcursor(false);
}

// Connects this code to the window system: the size check, the size query and the refresh are
// reached through these hooks, so they take effect only after this call.
void gui__installcursors() {
  gui__cursorseam s;
  s.checksize = checksizeseam;
  s.size = sizeseam;
  gui__setcursorseam(s);
  gui__applyhooks.refreshcursor = refreshhook;
}

// Clears loaded as well, so the next gui__loadcursor reloads whatever the scheme is.
void gui__cursorstestreset() { g_cache = cache{}; }
