// The monitor table: the displays in the order the system lists them, their areas and work areas
// (inclusive rectangles), DPI and the primary mark, with the unions of all areas. Rebuilt at start
// and on every display or settings change. Also centring, the best monitor for a rectangle and
// window opacity. Main thread only.
#pragma once
#include <cstdint>

#include "platform/win32.h"
#include "wendroot/area.h"

constexpr int32_t mon__max = 100;

struct mon__entry {
  HMONITOR handle;  // 0 for the fallback entry
  tarea area;
  tarea workarea;
  bool primary;
  int32_t dpi;
};

// What the monitor code asks of the GUI above it. The GUI fills these at start.
struct mon__guihooks {
  // Index of the monitor holding the main window; default: the primary monitor.
  int32_t (*mainmonitorindex)() = nullptr;
  // The GUI system setting "multimonitor"; default: off.
  bool (*multimonitor)() = nullptr;
};
mon__guihooks mon__getguihooks();
void mon__setguihooks(const mon__guihooks& hooks);

void mon__scan();
BOOL CALLBACK mon__enumproc(HMONITOR monitor, HDC dc, LPRECT rect, LPARAM data);
bool mon__isdisplaychange(UINT message);
bool mon__multimonitor();

int32_t mon__count();
// The entry of a monitor (index clamped); a zeroed entry when the table is empty.
mon__entry mon__entryat(int32_t index);
int32_t mon__primary();
int32_t mon__dpi(int32_t index);
void mon__area(int32_t index, tarea& area);
void mon__workarea(int32_t index, tarea& area);
void mon__allarea(tarea& area);
void mon__allworkarea(tarea& area);
void mon__areaat(int32_t index, tarea& area);
void mon__workareaat(int32_t index, tarea& area);
int32_t mon__workwidth(int32_t index);
int32_t mon__workheight(int32_t index);
int32_t mon__appmonitor();
int32_t mon__appwidth();
int32_t mon__appheight();
int32_t mon__desktopwidth();
int32_t mon__desktopheight();
// A width x height rectangle centred on the monitor's area or work area (the unions in
// multimonitor mode). A failure leaves (0, 0, width - 1, height - 1).
void mon__center(int32_t width, int32_t height, int32_t index, tarea& area, bool usework);
// The monitor holding most of the rectangle (first on ties); the primary one for an empty rectangle
// or when nothing overlaps.
int32_t mon__bestfor(const tarea& area);
int32_t mon__undercursor();
bool mon__canopacity();
// Opacity 20..255 through the layered-window attributes; the layered style is added when missing
// and confirmed by reading the style back.
bool mon__setopacity(HWND window, int32_t alpha);
