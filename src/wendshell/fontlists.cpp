/*
 * Collects font and printer names from Windows and caches them in three lists owned here. A scan
 * passes its list through the Win32 enumeration to a callback, which cleans each face name and
 * appends it. sys__fontlist rescans the requested sources and merges them into one text, while the
 * printer scan also decides whether printer fonts can be looked for at all. The pixel conversion
 * is separate and depends only on the installed DPI function.
 */
#include "wendshell/fontlists.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "wendroot/lines.h"
#include "wendroot/str.h"
#include "wendroot/txt.h"
#include "wendshell/rootservices.h"
#include "wendwin/wendwin.h"

namespace {

// A null pointer means not scanned yet; an empty list means scanned with nothing found, and is not
// scanned again unless asked.
std::unique_ptr<std::vector<std::string>> g_screen, g_printer;
std::unique_ptr<std::vector<sys__printer>> g_printers;
int32_t (*g_dpi)() = nullptr;
const std::vector<std::string> g_none;
const std::vector<sys__printer> g_noprinters;

// Folds only A to Z, so bytes above 127 must match exactly and the locale has no influence.
bool sameascii(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

void addface(std::vector<std::string>* list, const LOGFONTA* lf) {
  if (!list || !lf) return;
  // The face is the 32 bytes from byte 28, up to its first NUL.
  const char* face = lf->lfFaceName;
  // The length limit matters because a face filling all 32 bytes has no NUL to stop at.
  size_t n = 0;
  while (n < 32 && face[n]) ++n;
  std::string name;
  sys__screenfontname(std::string(face, n), name);
  // Compares with the previous entry only, which catches a face reported several times in a row
  // for different character sets. Repeats further apart remain until sys__fontlist merges the
  // names.
  if (!list->empty() && sameascii(list->back(), name)) return;
  list->push_back(name);
}

void enumfonts(HDC dc, FONTENUMPROCA proc, std::vector<std::string>* list) {
  const DWORD version = win____GetVersion();
  // The low byte of GetVersion is the major version; below 4 the older enumeration call is used.
  if ((version & 0xFF) < 4) {
    win____EnumFontsA(dc, nullptr, proc, (LPARAM)list);
  } else {
    LOGFONTA lf;
    std::memset(&lf, 0, sizeof lf);
    // DEFAULT_CHARSET with an empty face name asks for every face in every character set.
    lf.lfCharSet = DEFAULT_CHARSET;
    win____EnumFontFamiliesExA(dc, &lf, proc, (LPARAM)list, 0);
  }
}

// Printer records as the spooler lays them out (pointer-sized names on this build).
struct printerinfo4 {
  LPSTR name;
  LPSTR server;
  DWORD attributes;
};
struct printerinfo5 {
  LPSTR name;
  LPSTR port;
  DWORD attributes;
  DWORD notselected;
  DWORD retry;
};

constexpr DWORD kenumlocal = 2, kenumconnections = 4;

std::string safetext(const char* p) { return p ? std::string(p, strnlen(p, 4096)) : std::string(); }

}  // namespace

void sys__screenfontname(const std::string& face, std::string& name) {
  name.clear();
  for (char c : face)
    if (c != 13 && c != 10 && c != 9 && c != 0) name += c;
}

void sys__printerfontname(const std::string& face, std::string& name) { sys__screenfontname(face, name); }

// Receives the list through the LPARAM. Exceptions end here so that none unwinds through the
// Windows enumeration, and the result 1 asks for the next font.
int CALLBACK sys__screenfontproc(const LOGFONTA* lf, const TEXTMETRICA*, DWORD, LPARAM data) {
  try {
    addface(reinterpret_cast<std::vector<std::string>*>(data), lf);
  } catch (...) {
  }
  return 1;
}

int CALLBACK sys__printerfontproc(const LOGFONTA* lf, const TEXTMETRICA* tm, DWORD type, LPARAM data) {
  return sys__screenfontproc(lf, tm, type, data);
}

// A rescan empties and refills the same vector, so a reference to the built list stays bound to it
// until sys__fontlistsfree, though its strings are replaced.
bool sys__screenfonts(bool rescan) {
  try {
    if (g_screen && !rescan) return true;
    if (!g_screen) g_screen = std::make_unique<std::vector<std::string>>();
    g_screen->clear();
    g_screen->push_back("Default");
    HDC dc = win____GetDC(nullptr);
    enumfonts(dc, &sys__screenfontproc, g_screen.get());
    if (dc) win____ReleaseDC(nullptr, dc);
  } catch (...) {
  }
  return true;
}

bool sys__printerfonts(bool rescan) {
  try {
    if (g_printer && !rescan) return true;
    if (!g_printer) g_printer = std::make_unique<std::vector<std::string>>();
    g_printer->clear();
    // This test uses the cached printer list even when rescan is true; to notice a newly added
    // printer, call sys__printerscan(true) first.
    if (sys__hasprinters()) {
      std::string device;
      sys__defaultprinter(device);
      // An information context is enough for enumerating fonts, as nothing is drawn.
      HDC dc = device.empty() ? nullptr : win____CreateICA(nullptr, device.c_str(), nullptr, nullptr);
      if (dc) {
        enumfonts(dc, &sys__printerfontproc, g_printer.get());
        win____DeleteDC(dc);
      }
    }
  } catch (...) {
  }
  return true;
}

const std::vector<std::string>& sys__screenfontnames() { return g_screen ? *g_screen : g_none; }
const std::vector<std::string>& sys__printerfontnames() { return g_printer ? *g_printer : g_none; }

void sys__fontlistadd(std::vector<std::string>& list, const std::string& name) {
  if (!name.empty()) list.push_back(name);
}

void sys__fontlistaddall(std::vector<std::string>& list, const std::vector<std::string>& names) {
  for (const auto& n : names) sys__fontlistadd(list, n);
}

void sys__fontlist(tstr8*& buffer, bool screen, bool printer, bool placeholders) {
  if (!buffer) return;
  try {
    str__hold(buffer);
    buffer->setlen(0);
    std::vector<std::string> names;
    if (placeholders) {
      sys__fontlistadd(names, "$fontname");
      sys__fontlistadd(names, "$fontname2");
    }
    if (screen) {
      sys__screenfonts(true);
      sys__fontlistaddall(names, sys__screenfontnames());
    }
    if (printer) {
      sys__printerfonts(true);
      sys__fontlistaddall(names, sys__printerfontnames());
    }
    std::string joined;
    for (const auto& n : names) joined += n + "\r\n";
    const std::string unique = txt__uniquelines(joined, true, true, false);
    std::string line;
    std::string out;
    for (size_t i = 0; i < unique.size();) {
      size_t e = unique.find('\n', i);
      // A last line without LF runs to the end of the text; i then passes the size and the loop
      // stops.
      if (e == std::string::npos) e = unique.size();
      line = unique.substr(i, e - i);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) out += line + "\n";
      i = e + 1;
    }
    // Mainly reached by a printer-only request that finds no fonts: the screen list starts with
    // "Default", and placeholders also count as content.
    if (out.empty() && (screen || printer)) out = "Arial\nCourier New\nSystem\n";
    buffer->addtext(out);
    str__release(buffer);
  } catch (...) {
  }
}

// Asks the spooler twice, first for the buffer size and then for the records. The result is the
// number of printers held, which is 0 after a failed rescan because the old list is cleared first.
int32_t sys__printerscan(bool rescan) {
  try {
    if (g_printers && !rescan) return (int32_t)g_printers->size();
    if (!g_printers) g_printers = std::make_unique<std::vector<sys__printer>>();
    g_printers->clear();
    const bool nt = sys__version().platform == VER_PLATFORM_WIN32_NT;
    const DWORD flags = nt ? (kenumlocal | kenumconnections) : kenumlocal;
    const DWORD level = nt ? 4 : 5;
    DWORD needed = 0, count = 0;
    // Expected to fail for want of a buffer when there are printers; only the size it reports
    // matters.
    win____EnumPrintersA(flags, nullptr, level, nullptr, 0, &needed, &count);
    if (needed == 0 || needed > 16u * 1024 * 1024) return (int32_t)g_printers->size();
    std::vector<uint8_t> buf(needed);
    count = 0;
    if (!win____EnumPrintersA(flags, nullptr, level, buf.data(), needed, &needed, &count))
      return (int32_t)g_printers->size();
    const size_t recsize = level == 4 ? sizeof(printerinfo4) : sizeof(printerinfo5);
    // Limits the count to whole records that fit the buffer, so the copies below cannot read past
    // it. With 24-byte records, 240 bytes allow at most 10.
    count = (DWORD)std::min<size_t>(count, buf.size() / recsize);
    for (DWORD i = 0; i < count; ++i) {
      sys__printer p;
      if (level == 4) {
        printerinfo4 r;
        std::memcpy(&r, buf.data() + i * recsize, sizeof r);
        // The record's pointers lead into buf, so the texts must be copied while buf is alive.
        p.name = safetext(r.name);
        p.server = safetext(r.server);
        p.attributes = (int32_t)r.attributes;
      } else {
        printerinfo5 r;
        std::memcpy(&r, buf.data() + i * recsize, sizeof r);
        p.name = safetext(r.name);
        p.server = safetext(r.port);
        p.attributes = (int32_t)r.attributes;
        p.notselectedtimeout = (int32_t)r.notselected;
        p.retrytimeout = (int32_t)r.retry;
      }
      g_printers->push_back(std::move(p));
    }
    return (int32_t)g_printers->size();
  } catch (...) {
    return g_printers ? (int32_t)g_printers->size() : 0;
  }
}

int32_t sys__printercount() { return sys__printerscan(false); }
bool sys__hasprinters() { return sys__printercount() >= 1; }
const std::vector<sys__printer>& sys__printers() { return g_printers ? *g_printers : g_noprinters; }

void sys__defaultprinter(std::string& name) {
  name.clear();
  try {
    char buf[2048];
    DWORD size = sizeof buf;
    std::memset(buf, 0, sizeof buf);
    if (win____GetDefaultPrinterA(buf, &size)) name.assign(buf, strnlen(buf, sizeof buf));
  } catch (...) {
  }
}

void sys__setscreendpi(int32_t (*dpi)()) { g_dpi = dpi; }

// Negative heights, which Windows uses for character height, count by size alone: -16 pixels at 96
// DPI give 12.0 points, and 0 gives 1.0. Converting to double before fabs also covers the lowest
// 32-bit value.
double sys__pointsfrompixelsf(int32_t pixels) {
  int32_t dpi = 96;
  try {
    if (g_dpi) dpi = g_dpi();
  } catch (...) {
  }
  dpi = std::max(dpi, 1);
  const double v = std::fabs((double)pixels) * 72.0 / dpi;
  return std::max(v, 1.0);
}

// Halves go to the even number in the default rounding mode: at 96 DPI, 6 pixels are 4.5 points
// and give 4, while 10 are 7.5 and give 8.
int32_t sys__pointsfrompixels(int32_t pixels) { return (int32_t)std::nearbyint(sys__pointsfrompixelsf(pixels)); }

// References handed out by the accessors end here. The next scan call builds its list anew, and
// the DPI function stays installed.
void sys__fontlistsfree() {
  g_screen.reset();
  g_printer.reset();
  g_printers.reset();
}
