/*
 * Keeps a table of the attached monitors and answers size, position and placement questions from
 * it. mon__scan empties the table, lets Windows call mon__enumproc once per monitor to fill it,
 * then works out the primary index and the areas that enclose all monitors. The other queries read
 * that shared table, so they are only as fresh as the last scan. GUI hooks decide whether the
 * monitors count as one large area and which one holds the main window. Window opacity is set here
 * as well, without using the table.
 */
#include "wendshell/monitors.h"

#include <algorithm>
#include <cstring>

#include "wendwin/wendwin.h"
#include "wendwin2/window.h"

namespace {

// Row numbers handed to win__apiready, which is asked before the matching Windows function is
// called.
constexpr int32_t krowgetmonitorinfo = 330;
constexpr int32_t krowenumdisplaymonitors = 331;
constexpr int32_t krowgetdpiformonitor = 332;
constexpr int32_t krowsetlayered = 333;

struct montable {
  mon__entry entries[mon__max] = {};
  int32_t count = 0;
  int32_t primary = 0;
  tarea all{0, 0, 0, 0};
  tarea allwork{0, 0, 0, 0};
};
montable g_mon;
mon__guihooks g_guihooks;

// Windows gives right and bottom one past the last pixel, while areas here include it: 0 to 1920
// becomes 0 to 1919. All size arithmetic below depends on this.
tarea inclusive(const RECT& r) { return tarea{r.left, r.top, r.right - 1, r.bottom - 1}; }

// Any index is brought into the filled range, so 9 with two monitors means 1. With an empty table
// it answers 0, which is still a valid array slot, and avoids std::clamp with an upper bound below
// the lower.
int32_t clampindex(int32_t index) {
  if (g_mon.count <= 0) return 0;
  return std::clamp(index, 0, g_mon.count - 1);
}

void grow(tarea& u, const tarea& a) {
  u.left = std::min(u.left, a.left);
  u.top = std::min(u.top, a.top);
  u.right = std::max(u.right, a.right);
  u.bottom = std::max(u.bottom, a.bottom);
}

// The added 1 matches the inclusive edges: 0 to 1919 is 1920 wide. An all-zero area therefore
// measures 1, not 0.
int32_t widthof(const tarea& a) { return a.right - a.left + 1; }
int32_t heightof(const tarea& a) { return a.bottom - a.top + 1; }

}  // namespace

mon__guihooks mon__getguihooks() { return g_guihooks; }
void mon__setguihooks(const mon__guihooks& hooks) { g_guihooks = hooks; }

bool mon__multimonitor() {
  try {
    return g_guihooks.multimonitor && g_guihooks.multimonitor();
  } catch (...) {
    return false;
  }
}

// Every path returns TRUE, because FALSE would end the enumeration and lose the remaining
// monitors. Exceptions are caught here so that none travels through the Windows code that made the
// call.
BOOL CALLBACK mon__enumproc(HMONITOR monitor, HDC, LPRECT, LPARAM) {
  try {
    if (!win__apiready(krowgetmonitorinfo)) return TRUE;
    MONITORINFOEXA info;
    std::memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    if (!win____GetMonitorInfoA(monitor, reinterpret_cast<LPMONITORINFO>(&info))) return TRUE;
    if (g_mon.count >= mon__max) return TRUE;
    mon__entry& e = g_mon.entries[g_mon.count];
    e.handle = monitor;
    e.area = inclusive(info.rcMonitor);
    e.workarea = inclusive(info.rcWork);
    e.primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
    UINT dx = 0, dy = 0;
    // Stays at 100 when the DPI function is unavailable, fails or reports 0.
    e.dpi = 100;
    if (win__apiready(krowgetdpiformonitor) &&
        win____GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dx, &dy) == S_OK && dx > 0)
      e.dpi = static_cast<int32_t>(std::min<UINT>(dx, 100000));
    // Raised only when the entry is complete, so a monitor that failed halfway is not counted and
    // its slot is used again.
    ++g_mon.count;
  } catch (...) {
  }
  return TRUE;
}

void mon__scan() {
  try {
    // Must be zero before the enumeration, since the callback appends at this position.
    g_mon.count = 0;
    g_mon.primary = 0;
    g_mon.all = tarea{0, 0, 0, 0};
    g_mon.allwork = tarea{0, 0, 0, 0};
    if (win__apiready(krowgetmonitorinfo) && win__apiready(krowenumdisplaymonitors))
      win____EnumDisplayMonitors(nullptr, nullptr, &mon__enumproc, 0);
    // Without a usable enumeration the table still gets one entry, the main screen by its system
    // metrics, so count is at least 1 after this.
    if (g_mon.count <= 0) {
      mon__entry& e = g_mon.entries[0];
      e.handle = nullptr;
      e.area = tarea{0, 0, win____GetSystemMetrics(SM_CXSCREEN) - 1, win____GetSystemMetrics(SM_CYSCREEN) - 1};
      RECT work{0, 0, 0, 0};
      if (win____SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0))
        e.workarea = inclusive(work);
      else
        e.workarea = e.area;
      e.primary = true;
      g_mon.count = 1;  // the DPI keeps its previous value
    }
    // The enclosing areas start from the first monitor and not from the zero rectangle, which
    // would pull the point 0,0 in even when no monitor covers it.
    g_mon.all = g_mon.entries[0].area;
    g_mon.allwork = g_mon.entries[0].workarea;
    for (int32_t i = 0; i < g_mon.count; ++i) {
      grow(g_mon.all, g_mon.entries[i].area);
      grow(g_mon.allwork, g_mon.entries[i].workarea);
      if (g_mon.entries[i].primary) g_mon.primary = i;
    }
  } catch (...) {
  }
}

bool mon__isdisplaychange(UINT message) { return message == WM_SETTINGCHANGE || message == WM_DISPLAYCHANGE; }

int32_t mon__count() { return g_mon.count; }

mon__entry mon__entryat(int32_t index) {
  if (g_mon.count <= 0) return mon__entry{};
  return g_mon.entries[clampindex(index)];
}

int32_t mon__primary() { return g_mon.primary; }
int32_t mon__dpi(int32_t index) { return g_mon.entries[clampindex(index)].dpi; }
void mon__area(int32_t index, tarea& area) { area = g_mon.entries[clampindex(index)].area; }
void mon__workarea(int32_t index, tarea& area) { area = g_mon.entries[clampindex(index)].workarea; }
void mon__allarea(tarea& area) { area = g_mon.all; }
void mon__allworkarea(tarea& area) { area = g_mon.allwork; }

// When the GUI treats all monitors as one, the index is ignored and the enclosing area is given.
void mon__areaat(int32_t index, tarea& area) {
  if (mon__multimonitor())
    mon__allarea(area);
  else
    mon__area(index, area);
}

void mon__workareaat(int32_t index, tarea& area) {
  if (mon__multimonitor())
    mon__allworkarea(area);
  else
    mon__workarea(index, area);
}

int32_t mon__workwidth(int32_t index) {
  tarea a;
  mon__workareaat(index, a);
  return widthof(a);
}

int32_t mon__workheight(int32_t index) {
  tarea a;
  mon__workareaat(index, a);
  return heightof(a);
}

int32_t mon__appmonitor() {
  try {
    // The GUI's index is clamped, as it may be older than the last scan. With no hook, or one that
    // throws, the primary monitor is used.
    if (g_guihooks.mainmonitorindex) return clampindex(g_guihooks.mainmonitorindex());
  } catch (...) {
  }
  return mon__primary();
}

int32_t mon__appwidth() {
  tarea a;
  mon__areaat(mon__appmonitor(), a);
  return widthof(a);
}

int32_t mon__appheight() {
  tarea a;
  mon__areaat(mon__appmonitor(), a);
  return heightof(a);
}

int32_t mon__desktopwidth() { return widthof(g_mon.all); }
int32_t mon__desktopheight() { return heightof(g_mon.all); }

void mon__center(int32_t width, int32_t height, int32_t index, tarea& area, bool usework) {
  area = tarea{0, 0, width - 1, height - 1};
  try {
    tarea base;
    if (usework)
      mon__workareaat(index, base);
    else
      mon__areaat(index, base);
    // An 800 by 600 window on a 1920 by 1080 base gets offsets 560 and 240, so it covers 560 to
    // 1359 and 240 to 839. A window wider than the base gets a negative offset and sticks out on
    // both sides.
    const int32_t dx = (widthof(base) - width) / 2;
    const int32_t dy = (heightof(base) - height) / 2;
    area.left = base.left + dx;
    area.top = base.top + dy;
    area.right = area.left + width - 1;
    area.bottom = area.top + height - 1;
  } catch (...) {
    area = tarea{0, 0, width - 1, height - 1};
  }
}

int32_t mon__bestfor(const tarea& area) {
  if (area.right < area.left || area.bottom < area.top) return mon__primary();
  int32_t best = -1;
  int64_t bestoverlap = 0;
  for (int32_t i = 0; i < g_mon.count; ++i) {
    const tarea& m = g_mon.entries[i].area;
    // For an area from 1800 to 2199, a monitor from 0 to 1919 shares 120 columns and its neighbour
    // from 1920 to 3839 shares 280, so at equal heights the neighbour wins. The 64-bit type keeps
    // the product from overflowing.
    const int64_t w = (int64_t)std::min(m.right, area.right) - std::max(m.left, area.left) + 1;
    const int64_t h = (int64_t)std::min(m.bottom, area.bottom) - std::max(m.top, area.top) + 1;
    const int64_t overlap = (w > 0 && h > 0) ? w * h : 0;
    // Strictly greater, so a tie stays with the lower index, and an area that touches no monitor
    // leaves best at -1 and falls back to the primary.
    if (overlap > bestoverlap) {
      bestoverlap = overlap;
      best = i;
    }
  }
  return best < 0 ? mon__primary() : best;
}

int32_t mon__undercursor() {
  POINT p{0, 0};
  win____GetCursorPos(&p);
  // With inclusive edges this is an area of one pixel, so the overlap is 1 on a monitor that
  // contains the cursor.
  return mon__bestfor(tarea{p.x, p.y, p.x, p.y});
}

bool mon__canopacity() { return win__apiready(krowsetlayered); }

bool mon__setopacity(HWND window, int32_t alpha) {
  try {
    // The lower limit of 20 keeps a window from becoming invisible: a request for 0 gives 20.
    alpha = std::clamp(alpha, 20, 255);
    if (!window || !mon__canopacity()) return false;
    const int64_t style = win__getwindowlong64(window, GWL_EXSTYLE);
    // The layered style has to be on the window before its alpha can be set. It is added once and
    // stays, even at 255.
    if (!(style & (int64_t)WS_EX_LAYERED)) {
      // The previous value that the setter answers may well be 0: judge by the style read back.
      win__setwindowlong(window, GWL_EXSTYLE, style | (int64_t)WS_EX_LAYERED);
      if (!(win__getwindowlong64(window, GWL_EXSTYLE) & (int64_t)WS_EX_LAYERED)) return false;
    }
    return win____SetLayeredWindowAttributes(window, 0, static_cast<BYTE>(alpha), LWA_ALPHA) != FALSE;
  } catch (...) {
    return false;
  }
}
