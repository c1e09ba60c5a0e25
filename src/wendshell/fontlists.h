// Screen and printer font names, enumerated once and kept for the run (a caller may ask for a
// rescan), the merged sorted list of font names, the printer lists, and points from pixels.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "wendroot/str8.h"

// Writes the merged list into the buffer: unique names (ASCII case ignored), sorted, each followed
// by LF; "$fontname" and "$fontname2" with placeholders. With screen or printer asked and no name
// found: "Arial", "Courier New" and "System".
void sys__fontlist(tstr8*& buffer, bool screen, bool printer, bool placeholders);
void sys__fontlistadd(std::vector<std::string>& list, const std::string& name);
void sys__fontlistaddall(std::vector<std::string>& list, const std::vector<std::string>& names);
bool sys__screenfonts(bool rescan);
bool sys__printerfonts(bool rescan);
int CALLBACK sys__screenfontproc(const LOGFONTA* lf, const TEXTMETRICA* tm, DWORD type, LPARAM data);
int CALLBACK sys__printerfontproc(const LOGFONTA* lf, const TEXTMETRICA* tm, DWORD type, LPARAM data);
// The face with every CR, LF, TAB and NUL byte removed.
void sys__screenfontname(const std::string& face, std::string& name);
void sys__printerfontname(const std::string& face, std::string& name);
// The lists as built ("Default" first in the screen list).
const std::vector<std::string>& sys__screenfontnames();
const std::vector<std::string>& sys__printerfontnames();

struct sys__printer {
  std::string name;
  std::string server;  // server (NT platforms) or port
  int32_t attributes = 0;
  int32_t notselectedtimeout = 0;  // 0 on NT platforms
  int32_t retrytimeout = 0;
};
int32_t sys__printerscan(bool rescan);
int32_t sys__printercount();
bool sys__hasprinters();
const std::vector<sys__printer>& sys__printers();
void sys__defaultprinter(std::string& name);

// |pixels| x 72 / the screen DPI (at least 1), at least 1.0; the DPI comes from the image library
// through sys__setscreendpi (96 until then).
double sys__pointsfrompixelsf(int32_t pixels);
int32_t sys__pointsfrompixels(int32_t pixels);
void sys__setscreendpi(int32_t (*dpi)());

// Frees every list (root unit stop).
void sys__fontlistsfree();
