// Small routines of the GUI unit: paths, texts, geometry, screen capture, colour picking, relays
// and the eco-mode throttle. Every routine catches its own exceptions.
#include "wendgui/utils.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "wendgui/app.h"
#include "wendgui/control.h"
#include "wendgui/gui.h"
#include "wendgui/seams.h"
#include "wendgui/system.h"
#include "wendimg/access.h"
#include "wendimg/image.h"
#include "wendio/paths.h"
#include "wendroot/lines.h"
#include "wendroot/obj.h"
#include "wendroot/clock.h"
#include "wendshell/monitors.h"
#include "wendshell/rootservices.h"
#include "wendshell/wproc.h"
#include "wendwin/wrappers_user32.h"

namespace {

bool issep(char c) { return c == '\\' || c == '/'; }

char lowerascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool sametext(const std::string& a, size_t apos, const std::string& b, size_t count) {
  if (apos + count > a.size() || count > b.size()) return false;
  for (size_t i = 0; i < count; i++)
    if (lowerascii(a[apos + i]) != lowerascii(b[i])) return false;
  return true;
}

// "c:\" or "c:/" at the start.
bool isdrivepath(const std::string& p) { return p.size() >= 3 && p[1] == ':' && issep(p[2]); }

bool (*g_ywdtest)(tobjectex*) = nullptr;

// Whether a window system's back buffer answers colour picks over its client area. Every window
// system's does: the buffer holds exactly what the window shows, and the screen may not be
// readable at all.
bool allowsbufferpick(tbasicsystem*) { return true; }

}  // namespace

// ---- Paths -----------------------------------------------------------------------------------------

void gui__relativepath(const std::string& path, const std::string& base, std::string& out) {
  try {
    out = path;
    const std::string folder = io__folderpart(base);
    if (!isdrivepath(folder) || !sametext(path, 0, folder, 3)) return;
    if (sametext(path, 0, folder, folder.size())) {
      out = path.substr(folder.size());
      return;
    }
    // Walk the base back one separator at a time, from the one before its trailing separator.
    std::string prefix;
    size_t last = folder.size() - 1;  // the trailing separator
    for (size_t i = last; i-- > 0;) {
      if (!issep(folder[i])) continue;
      prefix += "..\\";
      if (sametext(path, 0, folder, i + 1)) {
        out = prefix + path.substr(i + 1);
        return;
      }
    }
  } catch (...) {
    out.clear();
  }
}

void gui__absolutepath(const std::string& path, const std::string& base, std::string& out) {
  try {
    out = path;
    const std::string folder = io__folderpart(base);
    if (!isdrivepath(folder)) return;
    const bool climbs = path.size() >= 3 && path[0] == '.' && path[1] == '.' && issep(path[2]);
    if (!climbs) {
      if (!isdrivepath(path)) out = folder + path;
      return;
    }
    // The base's folders (each ending at its separator) after the drive, kept as they are written.
    std::vector<size_t> ends;  // index just past each folder's separator
    for (size_t i = 3; i < folder.size(); i++)
      if (issep(folder[i])) ends.push_back(i + 1);
    size_t levels = ends.size();
    // The path's segments resolved in order: ".." climbs (first out of what the path itself added,
    // then out of the base), "." stays, others are kept with the separator that follows them.
    std::vector<std::string> kept;
    size_t pos = 0;
    while (pos < path.size()) {
      size_t end = pos;
      while (end < path.size() && !issep(path[end])) end++;
      const std::string seg = path.substr(pos, end - pos);
      const std::string withsep = path.substr(pos, std::min(end + 1, path.size()) - pos);
      pos = std::min(end + 1, path.size());
      if (seg == "..") {
        if (!kept.empty())
          kept.pop_back();
        else if (levels > 0)
          levels--;
        else
          return;  // above the drive: the path stays as it is
      } else if (seg == "." || (seg.empty() && end < path.size())) {
        continue;
      } else {
        kept.push_back(withsep);
      }
    }
    std::string r = folder.substr(0, levels > 0 ? ends[levels - 1] : 3);
    for (const auto& k : kept) r += k;
    out = r;
  } catch (...) {
    out.clear();
  }
}

// ---- Texts -----------------------------------------------------------------------------------------

void gui__midtext(const std::string& text, std::string& out, int64_t position, int64_t count) {
  try {
    out.clear();
    if (count < 1) return;
    if (position < 1) position = 1;
    const int64_t n = static_cast<int64_t>(text.size());
    if (position > n) return;
    out = text.substr(static_cast<size_t>(position - 1), static_cast<size_t>(std::min(count, n - position + 1)));
  } catch (...) {
    out.clear();
  }
}

uint8_t gui__charat64(const std::string& text, int64_t position) {
  if (position < 1) position = 1;
  if (position > static_cast<int64_t>(text.size())) return 0;
  return static_cast<uint8_t>(text[static_cast<size_t>(position - 1)]);
}

bool gui__isalnum(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

void gui__namecase(const std::string& text, std::string& out) {
  try {
    out = text;
    bool afteralnum = false;
    for (auto& ch : out) {
      uint8_t c = static_cast<uint8_t>(ch);
      if (c >= 'a' && c <= 'z' && !afteralnum) ch = static_cast<char>(c - 32);
      if (c >= 'A' && c <= 'Z' && afteralnum) ch = static_cast<char>(c + 32);
      afteralnum = gui__isalnum(c);
    }
  } catch (...) {
    out.clear();
  }
}

void gui__textfrombuffer(const void* buffer, std::string& out, int64_t size) {
  try {
    out.clear();
    if (!buffer || size < 1) return;
    const char* b = static_cast<const char*>(buffer);
    const void* z = std::memchr(b, 0, static_cast<size_t>(size));
    out.assign(b, z ? static_cast<size_t>(static_cast<const char*>(z) - b) : static_cast<size_t>(size));
  } catch (...) {
    out.clear();
  }
}

bool gui__stripcontrolchars(const std::string& text, std::string& out) {
  try {
    out.clear();
    for (char c : text)
      if (static_cast<uint8_t>(c) >= 32) out += c;
    return true;
  } catch (...) {
    out.clear();
    return false;
  }
}

void gui__firstline(const std::string& text, std::string& out) {
  try {
    out = text.substr(0, text.find_first_of("\r\n"));
  } catch (...) {
    out.clear();
  }
}

void gui__firstnonemptyline(const std::string& text, std::string& out) {
  try {
    out.clear();
    std::string line;
    int32_t pos = 1;
    const int32_t n = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
    while (txt__nextline(text, line, n, pos))
      if (!line.empty()) {
        out = line;
        return;
      }
  } catch (...) {
    out.clear();
  }
}

bool gui__nextnonemptyline(tstrvar source, tstrvar destination) {
  try {
    if (!source.valid() || !destination.valid()) return false;
    int32_t pos = 0;
    while (str__nextline(source, destination, pos))
      if (destination.str()->len64() > 0) return true;
    destination.str()->clear();
    return false;
  } catch (...) {
    return false;
  }
}

bool gui__setrefchanged(std::string& reference, const std::string& value) {
  try {
    if (reference == value) return false;
    reference = value;
    return true;
  } catch (...) {
    return false;
  }
}

bool gui__setrefchanged(int32_t& reference, int32_t value) {
  if (reference == value) return false;
  reference = value;
  return true;
}

void gui__makeblockref(const void* address, int64_t lastindex, gui__blockref& block) {
  block.size = lastindex + 1;
  block.address = address;
}

// ---- Geometry and numbers --------------------------------------------------------------------------

bool gui__pointinrect(int32_t x, int32_t y, const tarea& a) {
  return a.right >= a.left && a.bottom >= a.top && x >= a.left && x <= a.right && y >= a.top && y <= a.bottom;
}

bool gui__pairinrect(const tpoint& p, const tarea& a) { return gui__pointinrect(p.x, p.y, a); }

void gui__extendarea(tarea& a, int32_t width, int32_t height) {
  a.right = static_cast<int32_t>(std::max<int64_t>(a.right, int64_t{a.left} + std::max(width, 0)));
  a.bottom = static_cast<int32_t>(std::max<int64_t>(a.bottom, int64_t{a.top} + std::max(height, 0)));
}

double gui__percentof(int64_t position, int64_t count) {
  count = std::clamp<int64_t>(count, 0, INT32_MAX);
  position = std::clamp<int64_t>(position, 0, count);
  const double r = static_cast<double>(position) / static_cast<double>(std::max<int64_t>(count - 1, 1)) * 100.0;
  if (!(r >= 0)) return 0;
  return std::min(r, 100.0);
}

// ---- Screen ----------------------------------------------------------------------------------------

bool gui__capturescreen(int32_t left, int32_t top, int32_t width, int32_t height, tobjectex* image) {
  twinbmp* temp = nullptr;
  bool ok = false;
  try {
    int32_t bits = 0, iw = 0, ih = 0;
    if (!img__getinfo(image, bits, iw, ih) || (bits != 24 && bits != 32)) return false;
    tarea desk{};
    mon__allarea(desk);
    const int32_t dw = std::max(desk.right - desk.left + 1, 1), dh = std::max(desk.bottom - desk.top + 1, 1);
    if (width < 1) width = dw;
    if (height < 1) height = dh;
    width = std::clamp(width, 1, dw);
    height = std::clamp(height, 1, dh);
    if (iw != width || ih != height) {
      if (!img__setsize(image, 1, 1) || !img__setsize(image, width, height)) return false;
    }
    left = std::clamp(left, desk.left, desk.right - width + 1);
    top = std::clamp(top, desk.top, desk.bottom - height + 1);
    temp = new twinbmp();
    temp->create();
    if (temp->setformat(32, width, height)) {
      HWND desktop = win____GetDesktopWindow();
      HDC dc = win____GetWindowDC(desktop);
      if (dc) {
        // Only a copy that really happened counts: without a readable screen the image is not
        // filled and the caller must not take it for pixels.
        ok = temp->stretchfrom(tarea{0, 0, width - 1, height - 1}, tarea{left, top, left + width - 1, top + height - 1},
                               dc);
        win____ReleaseDC(desktop, dc);
      }
      if (ok) ok = img__copyinto(temp, image);
    }
  } catch (...) {
    ok = false;
  }
  obj__freeandnil(temp);
  return ok;
}

bool gui__capturescreenarea(int32_t left, int32_t top, int32_t width, int32_t height, tobjectex* image) {
  return gui__capturescreen(left, top, width, height, image);
}

namespace {

// The colour at a point, from the window's back buffer when asked or allowed and the point is over
// it, else from the screen; false when nothing could be read.
bool pickfrom(int32_t x, int32_t y, bool usepointer, bool frombuffer, tbasiccontrol* window, int32_t& colour) {
  tbasicimage* one = nullptr;
  bool ok = false;
  try {
    if (usepointer) {
      tpoint p{};
      gui__pointerpos(p);
      x = p.x;
      y = p.y;
    }
    tbasicsystem* s = window ? window->system : nullptr;
    if (s && (frombuffer || allowsbufferpick(s))) {
      const int32_t rx = x - s->left(), ry = y - s->top();
      twinbmp* b = s->backbuffer();
      int32_t bits = 0, bw = 0, bh = 0;
      if (rx >= 0 && ry >= 0 && rx < s->clientwidth && ry < s->clientheight && b && img__getinfo(b, bits, bw, bh) &&
          rx < bw && ry < bh) {
        colour = static_cast<int32_t>(img__pixela(b, ry, rx) & 0xFFFFFF);
        return true;
      }
    }
    one = img__new32(1, 1);
    if (one && gui__capturescreen(x, y, 1, 1, one)) {
      colour = static_cast<int32_t>(img__pixela(one, 0, 0) & 0xFFFFFF);
      ok = true;
    }
  } catch (...) {
    ok = false;
  }
  obj__freeandnil(one);
  return ok;
}

}  // namespace

bool gui__trypickcolorat(int32_t x, int32_t y, bool usepointer, int32_t& colour) {
  try {
    tbasicsystem* s = gui__mainsystem();
    if (gui__syssetting("wine") == "1" && s && s->hasmainwindow())
      return pickfrom(x, y, usepointer, true, s->mainwindow(), colour);
    return pickfrom(x, y, usepointer, false, nullptr, colour);
  } catch (...) {
    return false;
  }
}

int32_t gui__pickcolorat(int32_t x, int32_t y, bool usepointer) {
  int32_t colour = 0;
  return gui__trypickcolorat(x, y, usepointer, colour) ? colour : 0;
}

int32_t gui__pickcolorfrom(int32_t x, int32_t y, bool usepointer, bool frombuffer, tbasiccontrol* window) {
  int32_t colour = 0;
  return pickfrom(x, y, usepointer, frombuffer, window, colour) ? colour : 0;
}

// ---- Relays ----------------------------------------------------------------------------------------

namespace {
tbasicsystem* appsystem() {
  auto* app = dynamic_cast<tbasicapp*>(gui__app());
  return app ? app->system : nullptr;
}
}  // namespace

bool gui__showmessage(const std::string& title, const std::string& message) {
  try {
    if (tbasicsystem* s = appsystem())
      s->showinformation(title, message);
    else
      app__showinfo(title.empty() ? message : title + "\r\n\r\n" + message);
  } catch (...) {
  }
  return true;
}

// The find dialog takes the target and the text only: the request is the caller's to keep.
bool gui__findrelay(tobjectex* target, std::string& text, int32_t& /*request*/) {
  try {
    if (tbasicsystem* s = appsystem()) s->finddialog(target, text);
  } catch (...) {
  }
  return true;
}

// ---- Eco mode --------------------------------------------------------------------------------------

bool gui__ecomodeallows(int64_t& next) {
  try {
    if (gui__syssetting("ecomode") != "1") return true;
    const int64_t idle = idle__idletime();
    if (idle <= 600000) return true;
    const int64_t now = time__ms64();
    // A due time stored before the clock stepped back waits one period at most.
    if (now < time__keepnear(next, now, 1000)) return false;
    next = now + (idle <= 1800000 ? 500 : 1000);
    return true;
  } catch (...) {
    return true;
  }
}

// ---- Rich-text type tests --------------------------------------------------------------------------

void gui__setywdtest(bool (*isywd)(tobjectex*)) { g_ywdtest = isywd; }

bool gui__isywdcontrol(tobjectex* object) {
  try {
    return object && g_ywdtest && g_ywdtest(object);
  } catch (...) {
    return false;
  }
}

tobjectex* gui__asywdcontrol(tobjectex* object) { return gui__isywdcontrol(object) ? object : nullptr; }

namespace {
int64_t g_econext = 0;  // the paint pipeline's eco-mode schedule
}

void gui__startutils() {
  // Each start of the unit starts the schedule afresh.
  g_econext = 0;
  gui__setecoseam({[]() { return gui__ecomodeallows(g_econext); }});
}
