// Small routines of the GUI unit shared by the dialogs, the histories, the appearance code and the
// controls: paths against a base folder, text slicing and casing, point-in-area tests, a
// percentage, screen capture and colour picking, the message and find relays, the eco-mode paint
// throttle and the rich-text type tests. Each catches its own exceptions and answers a neutral
// result (empty text, false, 0).
#pragma once
#include <cstdint>
#include <string>

#include "wendroot/area.h"
#include "wendroot/str8.h"

class tobjectex;
class tbasiccontrol;

// Paths. Only drive paths ("c:\..." or "c:/...") are handled as bases; comparisons ignore ASCII
// case. The relative form always uses backslashes.
void gui__relativepath(const std::string& path, const std::string& base, std::string& out);
// ".." and "." segments of the path are resolved in order against the base folder; a path that
// climbs above the base's drive stays as it is.
void gui__absolutepath(const std::string& path, const std::string& base, std::string& out);

// Texts (positions are 1-based).
void gui__midtext(const std::string& text, std::string& out, int64_t position, int64_t count);
uint8_t gui__charat64(const std::string& text, int64_t position);
bool gui__isalnum(uint8_t c);
void gui__namecase(const std::string& text, std::string& out);
void gui__textfrombuffer(const void* buffer, std::string& out, int64_t size);
bool gui__stripcontrolchars(const std::string& text, std::string& out);
void gui__firstline(const std::string& text, std::string& out);
void gui__firstnonemptyline(const std::string& text, std::string& out);
bool gui__nextnonemptyline(tstrvar source, tstrvar destination);
bool gui__setrefchanged(std::string& reference, const std::string& value);
bool gui__setrefchanged(int32_t& reference, int32_t value);

// The record that hands a built-in data table to its reader.
struct gui__blockref {
  int64_t size = 0;
  const void* address = nullptr;
};
void gui__makeblockref(const void* address, int64_t lastindex, gui__blockref& block);

// Geometry and numbers (areas inclusive).
bool gui__pointinrect(int32_t x, int32_t y, const tarea& area);
bool gui__pairinrect(const tpoint& point, const tarea& area);
void gui__extendarea(tarea& area, int32_t width, int32_t height);
double gui__percentof(int64_t position, int64_t count);

// Screen. A capture copies from the screen's device context; false when the copy fails (the
// screen can be read only where the display allows it, as on an X11 display).
bool gui__capturescreen(int32_t left, int32_t top, int32_t width, int32_t height, tobjectex* image);
bool gui__capturescreenarea(int32_t left, int32_t top, int32_t width, int32_t height, tobjectex* image);
int32_t gui__pickcolorat(int32_t x, int32_t y, bool usepointer);
int32_t gui__pickcolorfrom(int32_t x, int32_t y, bool usepointer, bool frombuffer, tbasiccontrol* window);
// gui__pickcolorat that tells whether anything was read: false (the colour unchanged) where neither
// a back buffer nor the screen holds the point.
bool gui__trypickcolorat(int32_t x, int32_t y, bool usepointer, int32_t& colour);

// Relays to the application's window system.
bool gui__showmessage(const std::string& title, const std::string& message);
bool gui__findrelay(tobjectex* target, std::string& text, int32_t& request);

// The eco-mode paint throttle: always true with "ecomode" off; with it on, true while the user has
// been idle at most ten minutes, then at 2 and past thirty minutes at 1 frame a second.
bool gui__ecomodeallows(int64_t& next);

// Rich-text control type tests. The controls unit installs the class test; until then nothing is
// a rich-text control.
void gui__setywdtest(bool (*isywd)(tobjectex* object));
bool gui__isywdcontrol(tobjectex* object);
tobjectex* gui__asywdcontrol(tobjectex* object);

// Installs the eco-mode throttle into the paint pipeline's seam.
void gui__startutils();
